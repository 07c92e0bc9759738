// The lines the display shows when feeds are on: the message file's lines, the feeds'
// headlines, or both (the file's lines first), as MSGSRC chooses.
#pragma once

#include "engine/messagelist.h"
#include "feeds/feeditem.h"

#include <QList>
#include <QString>
#include <memory>

// MSGSRC: what the ticker shows. Any value other than 1 or 2 reads as File.
enum class MessageSource { File = 0, Feeds = 1, Both = 2 };
MessageSource MessageSourceFrom(int value);

struct Headline {
    QString text; // as it came (CP932 may not hold all of it)
    QString link; // the item's link, empty when none
};

// The headlines of these feeds in their order: at most itemsPerFeed of each, with
// "[feed title] " before each when withFeedTitle (none for a feed without a title), an item
// whose link (when it has one) or title (the item's own, without the feed's) came before left
// out, and so is an item without a title; an item left out does not count.
QList<Headline> CollectHeadlines(const QList<FeedContent>& feeds, int itemsPerFeed,
                                 bool withFeedTitle);

class SourcedMessageList : public MessageList {
public:
    explicit SourcedMessageList(std::unique_ptr<MessageList> file);
    ~SourcedMessageList() override;

    void setSource(MessageSource source);
    MessageSource source() const { return m_source; }
    void setHeadlines(QList<Headline> headlines);
    const QList<Headline>& headlines() const { return m_headlines; }

    int MessageCount() const override;
    // A headline in CP932, what it cannot hold as "?".
    QByteArray MessageLine(int index) const override;
    QString MessageLink(int index) const override;

private:
    int fileCount() const;
    int headlineCount() const;

    std::unique_ptr<MessageList> m_file;
    MessageSource m_source = MessageSource::File;
    QList<Headline> m_headlines;
    // The headline read last, as the display's bytes: the engine asks for the same line at
    // every character it takes. -1: none kept.
    mutable int m_keptIndex = -1;
    mutable QByteArray m_keptLine;
};
