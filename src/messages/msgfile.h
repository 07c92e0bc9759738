// The message list and its text file, without a widget: reading a file's bytes (Shift-JIS or
// UTF-8) as the editor's text, the editor's text as the file's bytes, the list's count and lines
// over the editor's document, and keeping every line of that document a block of its own.
//
// The editor holds the file's text with every line end as "\n", a final line end included, so
// that a file loaded and saved unedited comes back byte for byte: a Shift-JIS file with CR LF
// line ends, a UTF-8 one with the line ends it had. The count therefore leaves out the empty
// line after a final line end.
#pragma once

#include "text/msgencoding.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTextDocument;

// At most this many bytes of a line reach a reader of the message list.
constexpr int MaxMessageLineBytes = 4096;

// The bytes with CR LF, a lone LF and a lone CR each turned into "\n". CR and LF never occur
// inside a Shift-JIS character, so this works on the bytes before decoding.
QByteArray normalizeLineEnds(QByteArray bytes);

// The editor's text for the file's bytes: line ends as "\n", decoded without loss.
QString messageTextFromBytes(QByteArray bytes);

// How the lines of a file end. A Shift-JIS file is always written with CR LF; a UTF-8 file
// keeps the line ends it had: those most of its lines have (LF when it has none), and in a
// file of mixed line ends each line its own, as long as the line is there.
enum class LineEnd { CrLf, Lf, Cr };
LineEnd messageLineEnd(const QByteArray& bytes, MessageEncoding encoding);

// Notes in the document, just filled with the text of these bytes, the line end of each of its
// lines where they differ, and whether the text is a UTF-8 file's; the next fill with another
// text needs it again.
void keepLineEnds(QTextDocument& document, const QByteArray& bytes, MessageEncoding encoding);

// The file's text for the editor's document: its lines separated by the line end (or each
// by its own, as keepLineEnds noted them), not yet encoded.
QString messageFileText(const QTextDocument& document, LineEnd lineEnd = LineEnd::CrLf);

// The file's bytes for the editor's document: its lines, encoded, separated by CR LF.
QByteArray messageFileBytes(const QTextDocument& document);

// What a message file may hold. A larger file would take seconds and hundreds of megabytes to
// show in the editor; a longer line is laid out whole whenever it scrolls into view (a line of
// 256 KiB of double-byte text in half a second), and the display reads only its first 4,096
// bytes anyway. A save refuses what a load would, so that no file is written that the next
// start cannot read.
constexpr qint64 MaxMessageFileBytes = qint64(4) * 1024 * 1024;
constexpr qsizetype MaxMessageFileLineBytes = qsizetype(256) * 1024;

// Throws EFileError naming the file and the limit when these bytes, saved to it, would be
// beyond the limits above; a load refuses exactly such a file.
void checkSavedMessageFile(const QString& path, const QByteArray& bytes);

// The editor's text for a file's bytes in the given encoding (see text/msgencoding.h).
QString messageTextFromFile(QByteArray bytes, MessageEncoding encoding);

// The file's bytes for the editor's document in the given encoding and line end.
QByteArray messageFileBytes(const QTextDocument& document, MessageEncoding encoding,
                            LineEnd lineEnd = LineEnd::CrLf);

// Reads a message file's bytes. Only a regular file is read, and never one beyond the limits
// above; opening never waits for a writer or a device. Throws EFileError naming the file and the
// cause (the system's reason, or the limit) when it is refused or cannot be read.
QByteArray readMessageFileBytes(const QString& path);

// Reads a message file as the editor's text, in the encoding its bytes show (stored in
// *encoding when given). Throws EFileError naming the file when it cannot be read.
QString readMessageFile(const QString& path, MessageEncoding* encoding = nullptr);

// An existing file here is a path that names something other than a folder: a regular file,
// or a special file that a load then refuses with a message.
bool isExistingFile(const QString& path);

int messageCount(const QTextDocument& document);
QByteArray messageLine(const QTextDocument& document, int index);

// Whether the text holds a character that the editor would show as a line break inside a line,
// which MessageLineBreaks turns into a block break.
bool hasInlineBreak(const QString& text);
// The text with each such character as "\n".
QString withBlockBreaks(QString text);

// Keeps one line of the document one block, so that what the editor shows as a line is one
// message and one line of the file. A line separator U+2028 (what Shift+Enter inserts, and
// what pasted text may hold), which the editor shows as a line break inside a block, and a
// next-line character U+0085 become block breaks as they enter the document, whichever way
// they come (typed, pasted, dropped, set), in the same undo step. CR, LF and U+2029 already
// become block breaks; vertical tab and form feed stay, since the editor shows them inside
// the line and a file's 0B and 0C bytes must come back unchanged. Changes made by undo and
// redo are left as they are, so that undo steps back through what the user did. A document
// tells where it changed only while it has a layout, as an editor's document always has.
class MessageLineBreaks : public QObject {
public:
    explicit MessageLineBreaks(QTextDocument* document);

private:
    void noteChange(int position, int removed, int added);
    void splitNotedRange();

    QTextDocument* m_document;
    int m_from = -1; // the range that entered since the last split, or -1
    int m_to = -1;
    bool m_splitting = false;
};
