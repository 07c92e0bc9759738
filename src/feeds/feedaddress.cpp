#include "feeds/feedaddress.h"

QString FeedAddressFault(const QString& text)
{
    Q_UNUSED(text);
    return {};
}

QString ShownFeedAddress(const QUrl& address)
{
    return address.toString(QUrl::RemovePassword);
}
