#include "feeds/headlines.h"

MessageSource MessageSourceFrom(int value)
{
    if (value == 1)
        return MessageSource::Feeds;
    if (value == 2)
        return MessageSource::Both;
    return MessageSource::File;
}

QList<Headline> CollectHeadlines(const QList<FeedContent>& feeds, int itemsPerFeed,
                                 bool withFeedTitle)
{
    Q_UNUSED(feeds);
    Q_UNUSED(itemsPerFeed);
    Q_UNUSED(withFeedTitle);
    return {};
}

SourcedMessageList::SourcedMessageList(std::unique_ptr<MessageList> file) : m_file(std::move(file))
{
}

SourcedMessageList::~SourcedMessageList() = default;

void SourcedMessageList::setSource(MessageSource source)
{
    m_source = source;
}

void SourcedMessageList::setHeadlines(QList<Headline> headlines)
{
    m_headlines = std::move(headlines);
}

int SourcedMessageList::MessageCount() const
{
    return m_file->MessageCount();
}

QByteArray SourcedMessageList::MessageLine(int index) const
{
    return m_file->MessageLine(index);
}

QString SourcedMessageList::MessageLink(int index) const
{
    Q_UNUSED(index);
    return {};
}
