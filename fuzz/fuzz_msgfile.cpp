// Fuzzes the message file's line splitting: a file's bytes, put into a text document the way
// the message editor gets them, give the lines that CR LF, LF and CR line ends cut (one line
// end at the very end adds no line), each line's bytes unchanged up to 4,096 of them; saving
// gives the same bytes with every line end as CR LF, and loading that again changes nothing.
#include "dialogs/msgfile.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QTextDocument>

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

struct ReferenceFile {
    QList<QByteArray> lines;
    QByteArray savedBytes; // every line end as CR LF
};

ReferenceFile referenceSplit(const QByteArray& bytes)
{
    ReferenceFile file;
    QByteArray line;
    bool open = false; // a line has begun that no line end has closed yet
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            file.lines.append(line);
            file.savedBytes += line + "\r\n";
            line.clear();
            open = false;
        } else {
            line += c;
            open = true;
        }
    }
    if (open) {
        file.lines.append(line);
        file.savedBytes += line;
    }
    return file;
}

void checkDocument(const QTextDocument& document, const ReferenceFile& reference)
{
    const int count = messageCount(document);
    CHECK(count == reference.lines.size());
    for (int i = 0; i < count; ++i) {
        const QByteArray line = messageLine(document, i);
        if (line != reference.lines[i].left(MaxMessageLineBytes)) {
            std::fprintf(stderr, "line %d: \"%s\", expected \"%s\"\n", i,
                         line.toPercentEncoding().constData(),
                         reference.lines[i].toPercentEncoding().constData());
            CHECK(line == reference.lines[i].left(MaxMessageLineBytes));
        }
    }
    CHECK(messageLine(document, -1).isEmpty());
    CHECK(messageLine(document, count).isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Text documents want the GUI application's fonts; nothing is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_msgfile";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ReferenceFile reference = referenceSplit(bytes);

    QTextDocument document;
    document.setPlainText(messageTextFromBytes(bytes));
    checkDocument(document, reference);

    const QByteArray saved = messageFileBytes(document);
    if (saved != reference.savedBytes) {
        std::fprintf(stderr, "saved \"%s\", expected \"%s\"\n",
                     saved.toPercentEncoding().constData(),
                     reference.savedBytes.toPercentEncoding().constData());
        CHECK(saved == reference.savedBytes);
    }

    QTextDocument reloaded;
    reloaded.setPlainText(messageTextFromBytes(saved));
    checkDocument(reloaded, reference);
    CHECK(messageFileBytes(reloaded) == saved);
    return 0;
}
