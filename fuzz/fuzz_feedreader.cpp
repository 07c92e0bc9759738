// Fuzzes the feed reader with what a server may send: the first byte picks the charset the
// server names and how many items are asked for, the rest is the body. Whatever the bytes, the
// reader returns (an error and no items, or at most the items asked for), every title is one
// plain line within the longest a headline keeps, and the message list's lines of those
// headlines hold no line break and no more bytes than the display takes.
#include "feeds/feedmarkup.h"
#include "feeds/feedreader.h"
#include "feeds/headlines.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A broken property ends the run; libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, line, what);
    std::abort();
}
#define CHECK(condition) ((condition) ? void() : fail(#condition, __LINE__))

bool isOnePlainLine(const QString& text)
{
    if (text.size() > MaxTitleUnits || text.startsWith(u' ') || text.endsWith(u' ')
        || text.contains(QStringLiteral("  ")))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.unicode() < 0x20 || (ch.unicode() >= 0x7F && ch.unicode() < 0xA0))
            return false;
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            return false;
    }
    return true;
}

class NoLines : public MessageList {
public:
    int MessageCount() const override { return 0; }
    QByteArray MessageLine(int) const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const QByteArray charsets[]
        = {"", "", "utf-8", "UTF-16", "Shift_JIS", "EUC-JP", "ISO-2022-JP", "x-unknown"};
    const QByteArray charset = charsets[data[0] & 7];
    const int maxItems = (data[0] >> 3) & 7; // 0..7
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const FeedRead read = ReadFeed(bytes, charset, maxItems);
    CHECK(read.error.isEmpty() || read.content.items.isEmpty());
    CHECK(read.content.items.size() <= maxItems);
    CHECK(isOnePlainLine(read.content.title));
    for (const FeedItem& item : read.content.items)
        CHECK(isOnePlainLine(item.title));

    // The body taken as a title's markup, as a feed may give one.
    const QString markup = QString::fromUtf8(bytes);
    const QString plain = PlainTitle(markup);
    CHECK(isOnePlainLine(plain) || plain.size() > MaxTitleUnits);
    CHECK(OneLine(plain) == OneLine(OneLine(plain)));

    SourcedMessageList list(std::make_unique<NoLines>());
    list.setSource(MessageSource::Feeds);
    list.setHeadlines(CollectHeadlines({read.content}, maxItems, true));
    CHECK(list.MessageCount() <= maxItems);
    for (int i = 0; i < list.MessageCount(); ++i) {
        const QByteArray line = list.MessageLine(i);
        CHECK(!line.isEmpty() && line.size() <= 4096);
        CHECK(!line.contains('\n') && !line.contains('\r') && !line.contains('\0'));
    }
    return 0;
}
