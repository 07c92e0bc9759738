// Prints how fast the feed reader reads: a 4 MiB feed (items of mixed Japanese titles) in each
// encoding, every item taken and 20 taken, a feed of 100,000 items with 20 taken, and the
// hostile cases that must be cheap (a 1 MB title, entities declared); with the peak memory the
// reading of the 4 MiB feed adds.
#include "feeds/feedreader.h"

#include "text/cp932.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Titles of some 20-60 characters: kanji, kana, half-width katakana, ASCII, an entity, a tag.
QString makeFeedText(qsizetype size, int* items)
{
    // Each piece has a code in all five encodings, so the same text survives each conversion and
    // the titles can be compared across them.
    const QStringList pieces
        = {QString::fromUtf8("東京都内で"),  QString::fromUtf8("新しい駅が開業"),
           QString::fromUtf8("ﾆｭｰｽ速報"),    QStringLiteral("Update 2.0 "),
           QString::fromUtf8("「話題」の"),  QStringLiteral("&amp; "),
           QString::fromUtf8("<b>注目</b>"), QString::fromUtf8("気象庁によると、"),
           QString::fromUtf8("①②③"),         QStringLiteral("12:34 ")};
    // The fixed seed yields the same feed on each run, which keeps the figures of two runs
    // comparable.
    QRandomGenerator random(20);
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"ENCODING\"?>\n"
                                  "<rss version=\"2.0\"><channel><title>")
        + QString::fromUtf8("ベンチマークのフィード") + QStringLiteral("</title>\n");
    *items = 0;
    // The size is counted in UTF-8; the other encodings come out a little smaller.
    qsizetype bytes = text.toUtf8().size();
    // Adding up item sizes avoids converting the whole growing text again each round. Stopping 400
    // bytes short leaves room for a last item and the closing tags, so the feed ends near the size
    // asked for, not exactly on it.
    while (bytes < size - 400) {
        QString title;
        const int count = 3 + random.bounded(6);
        for (int i = 0; i < count; ++i)
            title += pieces[random.bounded(int(pieces.size()))];
        // The title goes in twice: inside CDATA, where &amp; and <b> are plain characters to XML,
        // and bare in the description, where they are a reference and a child element. Pieces with
        // a tag must therefore stay balanced.
        const QString item = QStringLiteral("<item><title><![CDATA[") + title
            + QStringLiteral("]]></title><link>https://example.test/a/") + QString::number(*items)
            + QStringLiteral("</link><pubDate>Mon, 21 Dec 2026 10:00:00 +0900</pubDate>"
                             "<description>")
            + title + QStringLiteral("</description></item>\n");
        text += item;
        bytes += item.toUtf8().size();
        ++*items;
    }
    return text + QStringLiteral("</channel></rss>\n");
}

// ISO-2022-JP as Windows writes it (half-width katakana by ESC ( I, the NEC row 13 in JIS X
// 0208's escape), which the C library's converter cannot: from Shift-JIS bytes.
QByteArray iso2022JpOf(const QByteArray& shiftJis)
{
    QByteArray out;
    char set = 'B'; // ESC ( B
    // Writes an escape only when the character set changes, so a run of characters in one set
    // shares a single escape.
    const auto switchTo = [&](char wanted, const char* escape) {
        if (set != wanted) {
            out += escape;
            set = wanted;
        }
    };
    for (qsizetype i = 0; i < shiftJis.size(); ++i) {
        const auto lead = static_cast<unsigned char>(shiftJis[i]);
        if (lead < 0x80) {
            switchTo('B', "\x1B(B");
            out += char(lead);
        } else if (lead >= 0xA1 && lead <= 0xDF) {
            switchTo('I', "\x1B(I");
            // Half-width katakana drop the high bit to fit seven bits: 0xC6 becomes 0x46.
            out += char(lead - 0x80);
        } else if (i + 1 < shiftJis.size()) {
            const auto trail = static_cast<unsigned char>(shiftJis[++i]);
            // Each lead byte covers two JIS rows, and the trail byte picks one. For 0x93 0x8C,
            // (0x93 - 0x70) * 2 is 0x46; the trail is below 0x9F, so the row drops to 0x45 and the
            // cell is 0x8C - 0x20 = 0x6C.
            unsigned row = (lead <= 0x9F ? lead - 0x70 : lead - 0xB0) * 2;
            unsigned cell = trail;
            if (trail < 0x9F) {
                --row;
                // Shift-JIS skips 0x7F as a trail byte, so trails from 0x80 up subtract one more
                // to keep the cells contiguous.
                cell -= trail >= 0x80 ? 0x20 : 0x1F;
            } else {
                cell -= 0x7E;
            }
            switchTo('$', "\x1B$B");
            out += char(row);
            out += char(cell);
        }
    }
    // ISO-2022-JP text must end in ASCII; this adds nothing when the last character was ASCII
    // already.
    switchTo('B', "\x1B(B");
    return out;
}

// The name serves both as the declared encoding and as the choice of converter; a name not tested
// for below ends up as EUC-JP.
QByteArray encoded(const QString& text, const char* name)
{
    QString declared = text;
    declared.replace(QStringLiteral("ENCODING"), QString::fromLatin1(name));
    if (qstrcmp(name, "UTF-8") == 0)
        return declared.toUtf8();
    // QStringEncoder writes no byte order mark by default, so the little-endian one is put in
    // front by hand.
    if (qstrcmp(name, "UTF-16") == 0)
        return QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE).encode(declared);
    if (qstrcmp(name, "Shift_JIS") == 0)
        return encodeCp932(declared);
    if (qstrcmp(name, "ISO-2022-JP") == 0)
        return iso2022JpOf(encodeCp932(declared));
    // EUC-JP by the C library's converter, from the Shift-JIS bytes.
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"),
                {QStringLiteral("-f"), QStringLiteral("CP932"), QStringLiteral("-t"),
                 QStringLiteral("EUC-JP-MS")});
    iconv.waitForStarted();
    iconv.write(encodeCp932(declared));
    // iconv reads until its input ends; with the channel left open, the wait without a time limit
    // below would never return.
    iconv.closeWriteChannel();
    iconv.waitForFinished(-1);
    return iconv.readAllStandardOutput();
}

// Needs at least one run. With five the result is the third smallest time, so a single slow run
// does not shift it.
double medianMs(const std::function<void()>& run, int runs = 5)
{
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        run();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The process's peak resident memory in kB, or 0 where /proc does not provide it. A line such as
// "VmHWM:   5120 kB" gives 5120.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

} // namespace

int main()
{
    int items = 0;
    const QString text = makeFeedText(4 * 1024 * 1024, &items);
    const QByteArray utf8 = encoded(text, "UTF-8");

    // The peak only rises, so this pair must stay around the first read, ahead of the other
    // encodings. The difference is how far that read pushes the peak beyond what building the feed
    // had reached.
    const long before = peakKb();
    const FeedRead first = ReadFeed(utf8, {}, INT_MAX);
    const long after = peakKb();
    // The generator's own count is the reference; a feed read only in part would give meaningless
    // timings.
    if (!first.error.isEmpty() || first.content.items.size() != items) {
        std::printf("the feed did not read: %s\n", qPrintable(first.error));
        return 1;
    }

    std::printf("RSS 2.0 feed of %d items of mixed Japanese titles; median of 5 runs\n", items);
    std::printf("%-12s %9s %12s %10s %14s\n", "encoding", "MB", "all items", "MB/s", "20 items");
    for (const char* name : {"UTF-8", "UTF-16", "Shift_JIS", "EUC-JP", "ISO-2022-JP"}) {
        const QByteArray bytes = qstrcmp(name, "UTF-8") == 0 ? utf8 : encoded(text, name);
        const FeedRead check = ReadFeed(bytes, {}, INT_MAX);
        // Sizes are compared first, so last() is reached only when there are items. Matching last
        // titles show that the decoding held up to the end of the feed.
        if (check.content.items.size() != items
            || check.content.items.last().title != first.content.items.last().title) {
            std::printf("%s: did not read the same\n", name);
            return 1;
        }
        const double all = medianMs([&] { ReadFeed(bytes, {}, INT_MAX); });
        const double twenty = medianMs([&] { ReadFeed(bytes, {}, 20); });
        // MB here means a million bytes, and the time is in milliseconds: 4 MB in 20 ms prints as
        // 200 MB/s.
        std::printf("%-12s %9.2f %9.1f ms %10.1f %11.1f ms\n", name, bytes.size() / 1e6, all,
                    bytes.size() / 1e6 / all * 1e3, twenty);
    }
    std::printf("peak memory added by reading the UTF-8 feed, every item: %.1f MB\n",
                (after - before) / 1024.0);

    QByteArray many = "<rss version=\"2.0\"><channel><title>T</title>";
    for (int i = 0; i < 100000; ++i)
        many += "<item><title>Item " + QByteArray::number(i) + "</title></item>";
    many += "</channel></rss>";
    std::printf("\n%-48s %8.3f ms  (%.1f MB)\n", "100,000 items, 20 taken",
                medianMs([&] { ReadFeed(many, {}, 20); }), many.size() / 1e6);
    std::printf("%-48s %8.1f ms\n", "100,000 items, all taken",
                medianMs([&] { ReadFeed(many, {}, INT_MAX); }));

    // The item title repeats 11 bytes 102,400 times, about 1.1 MB, and its references decode to
    // <b> tags, so it exercises tag handling as well as length.
    const QByteArray hugeTitle = "<rss><channel><title>" + QByteArray(1024 * 1024, 'a')
        + "</title><item><title>" + QByteArray("&lt;b&gt;x ").repeated(100 * 1024)
        + "</title></item></channel></rss>";
    std::printf("%-48s %8.1f ms\n", "1 MB titles (text; escaped tags), cut",
                medianMs([&] { ReadFeed(hugeTitle, {}, 20); }));
    // Expanded in full, a million references to a 4,000-character entity would make 4 GB out of 3
    // MB of input.
    const QByteArray blowUp = "<!DOCTYPE rss [<!ENTITY x \"" + QByteArray(4000, 'x')
        + "\">]><rss><channel><item><title>" + QByteArray("&x;").repeated(1000000)
        + "</title></item></channel></rss>";
    std::printf("%-48s %8.3f ms\n", "3 MB of references to an entity, refused",
                medianMs([&] { ReadFeed(blowUp, {}, 20); }));
    // Timings are not judged; the exit status is 1 only when a feed reads wrongly above.
    return 0;
}
