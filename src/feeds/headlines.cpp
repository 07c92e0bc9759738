#include "feeds/headlines.h"

#include "text/cp932.h"

#include <QSet>

namespace {

// The display's longest line, as the message file's lines are cut.
constexpr qsizetype MaxLineBytes = 4096;

// The text with what must not reach the codec as it is: a lone surrogate (which the codec
// would write as the byte it escapes, a line break among them) as "?", a control as a space.
QString safeForCodec(QString text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            text[i] = u'?';
        else if (ch.unicode() < 0x20)
            text[i] = u' ';
    }
    return text;
}

// A headline as the display's bytes: CP932, a character it lacks as "?", cut where a file's line
// is. Every character takes one byte at least and two units at most, so the first 2 x 4,096
// units give the first 4,096 bytes whenever the headline is that long.
QByteArray lineBytes(const QString& text)
{
    QByteArray bytes = encodeCp932(safeForCodec(text.left(2 * MaxLineBytes)));
    bytes.truncate(MaxLineBytes);
    return bytes;
}

} // namespace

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
    QList<Headline> headlines;
    QSet<QString> links;
    QSet<QString> titles;
    for (const FeedContent& feed : feeds) {
        const QString prefix = withFeedTitle && !feed.title.isEmpty()
            ? QStringLiteral("[%1] ").arg(feed.title)
            : QString();
        int taken = 0;
        for (const FeedItem& item : feed.items) {
            if (taken >= itemsPerFeed)
                break;
            if (item.title.isEmpty() || titles.contains(item.title)
                || (!item.link.isEmpty() && links.contains(item.link)))
                continue;
            titles.insert(item.title);
            if (!item.link.isEmpty())
                links.insert(item.link);
            headlines.append({prefix + item.title, item.link});
            ++taken;
        }
    }
    return headlines;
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
    m_keptIndex = -1;
}

int SourcedMessageList::fileCount() const
{
    return m_source == MessageSource::Feeds ? 0 : m_file->MessageCount();
}

int SourcedMessageList::headlineCount() const
{
    return m_source == MessageSource::File ? 0 : int(m_headlines.size());
}

int SourcedMessageList::MessageCount() const
{
    return fileCount() + headlineCount();
}

QByteArray SourcedMessageList::MessageLine(int index) const
{
    const int files = fileCount();
    if (index < 0)
        return {};
    if (index < files)
        return m_file->MessageLine(index);
    const int headline = index - files;
    if (headline >= headlineCount())
        return {};
    if (headline != m_keptIndex) {
        m_keptLine = lineBytes(m_headlines[headline].text);
        m_keptIndex = headline;
    }
    return m_keptLine;
}

QString SourcedMessageList::MessageLink(int index) const
{
    const int headline = index - fileCount();
    if (index < 0 || headline < 0 || headline >= headlineCount())
        return {};
    return m_headlines[headline].link;
}
