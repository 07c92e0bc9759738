#include "feeds/feedaddress.h"

#include <QCoreApplication>

#include <algorithm>

QString FeedAddressFault(const QString& text)
{
    if (text.isEmpty())
        return QCoreApplication::translate("FeedAddress", "アドレスがありません");
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
        return QCoreApplication::translate("FeedAddress", "空白は使えません");
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid() || address.isRelative())
        return QCoreApplication::translate("FeedAddress", "アドレスではありません");
    const QString scheme = address.scheme();
    if (scheme == QLatin1String("file")) {
        if (!address.host().isEmpty() && address.host() != QLatin1String("localhost"))
            return QCoreApplication::translate("FeedAddress",
                                               "他のコンピュータのファイルは使えません");
        if (!address.path().startsWith(QLatin1Char('/')))
            return QCoreApplication::translate("FeedAddress", "ファイルのパスがありません");
        return QString();
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QCoreApplication::translate("FeedAddress",
                                           "http、https、file のアドレスだけが使えます");
    if (address.host().isEmpty())
        return QCoreApplication::translate("FeedAddress", "ホスト名がありません");
    return QString();
}

QString ShownFeedAddress(const QUrl& address)
{
    return address.toString(QUrl::RemovePassword);
}
