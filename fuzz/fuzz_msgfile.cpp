// Fuzzes the message file's line splitting: a file's bytes, put into a text document the way
// the message editor gets them, give the lines that CR LF, LF and CR line ends cut (one line
// end at the very end adds no line), each line's bytes unchanged up to 4,096 of them; saving
// gives the same bytes with every line end as CR LF, and loading that again changes nothing.
// The same bytes read as UTF-16 text typed into the editor's document: every line break,
// line separators included, cuts a line, none stays inside one, and the characters named as
// lost on saving are exactly those that the file gets as "?".
#include "messages/msgfile.h"

#include "text/cp932.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The lines of a typed text: the editor breaks at CR LF, CR, LF, the paragraph separator and
// its frame marks, and at the line separator and next-line character too.
QList<QString> referenceTypedLines(const QString& text)
{
    QList<QString> lines {QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch == u'\r' || ch == u'\n' || ch == 0x2029 || ch == 0x2028 || ch == 0x0085
            || ch == 0xFDD0 || ch == 0xFDD1) {
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines.append(QString());
        } else {
            lines.last().append(text[i]);
        }
    }
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A layout that lays out nothing: the editor's document has a layout, without which a document
// does not tell where it changed, and shaping text here would only slow the run down.
class NoLayout : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter*, const PaintContext&) override { }
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override { }
};

void checkTypedText(const QString& text)
{
    QTextDocument document;
    document.setDocumentLayout(new NoLayout(&document));
    new MessageLineBreaks(&document);
    QTextCursor(&document).insertText(text);
    const QString raw = document.toRawText();
    CHECK(!raw.contains(QChar(0x2028)) && !raw.contains(QChar(0x0085)));

    const QList<QString> lines = referenceTypedLines(text);
    CHECK(messageCount(document) == lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        CHECK(messageLine(document, int(i)) == encodeCp932(lines[i]).left(MaxMessageLineBytes));

    const QString fileText = messageFileText(document);
    const QList<char32_t> lost = unencodableCp932(fileText);
    const QSet<char32_t> lostSet(lost.cbegin(), lost.cend());
    CHECK(lostSet.size() == lost.size());
    QString replaced;
    for (qsizetype i = 0; i < fileText.size(); ++i) {
        const bool pair = fileText[i].isHighSurrogate() && i + 1 < fileText.size()
            && fileText[i + 1].isLowSurrogate();
        const char32_t ch = pair ? QChar::surrogateToUcs4(fileText[i], fileText[i + 1])
                                 : char32_t(fileText[i].unicode());
        if (lostSet.contains(ch))
            replaced.append(u'?');
        else
            replaced.append(fileText.mid(i, pair ? 2 : 1));
        if (pair)
            ++i;
    }
    CHECK(unencodableCp932(replaced).isEmpty());
    CHECK(encodeCp932(replaced) == encodeCp932(fileText));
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

    QString typed(qsizetype(size / 2), Qt::Uninitialized); // the input need not be aligned
    std::memcpy(typed.data(), data, size_t(typed.size()) * sizeof(QChar));
    checkTypedText(typed);
    return 0;
}
