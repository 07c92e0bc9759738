#include "feeds/feedreader.h"

FeedRead ReadFeed(const QByteArray& bytes, const QByteArray& charset, int maxItems)
{
    Q_UNUSED(bytes);
    Q_UNUSED(charset);
    Q_UNUSED(maxItems);
    return {{}, QStringLiteral("not read yet")};
}

QString PlainTitle(QStringView markup)
{
    return markup.toString();
}
