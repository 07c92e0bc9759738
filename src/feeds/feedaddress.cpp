#include "feeds/feedaddress.h"

#include <algorithm>

QString FeedAddressFault(const QString& text)
{
    if (text.isEmpty())
        return QString::fromUtf8("アドレスがありません");
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
        return QString::fromUtf8("空白は使えません");
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid() || address.isRelative())
        return QString::fromUtf8("アドレスではありません");
    const QString scheme = address.scheme();
    if (scheme == QLatin1String("file")) {
        if (!address.host().isEmpty() && address.host() != QLatin1String("localhost"))
            return QString::fromUtf8("他のコンピュータのファイルは使えません");
        if (!address.path().startsWith(QLatin1Char('/')))
            return QString::fromUtf8("ファイルのパスがありません");
        return QString();
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QString::fromUtf8("http、https、file のアドレスだけが使えます");
    if (address.host().isEmpty())
        return QString::fromUtf8("ホスト名がありません");
    return QString();
}

QString ShownFeedAddress(const QUrl& address)
{
    return address.toString(QUrl::RemovePassword);
}
