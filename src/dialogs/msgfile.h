// The message list and its text file, without a widget: reading a file's bytes (Shift-JIS or
// UTF-8) as the editor's text, the editor's text as the file's bytes, and the list's count and
// lines over the editor's document.
//
// The editor holds the file's text with every line end as "\n", a final line end included, so
// that a file loaded and saved unedited comes back byte for byte except that its line ends are
// CR LF. The count therefore leaves out the empty line after a final line end.
#pragma once

#include "text/msgencoding.h"

#include <QByteArray>
#include <QString>

class QTextDocument;

// At most this many bytes of a line reach a reader of the message list.
constexpr int MaxMessageLineBytes = 4096;

// The bytes with CR LF, a lone LF and a lone CR each turned into "\n". CR and LF never occur
// inside a Shift-JIS character, so this works on the bytes before decoding.
QByteArray normalizeLineEnds(QByteArray bytes);

// The editor's text for the file's bytes: line ends as "\n", decoded without loss.
QString messageTextFromBytes(QByteArray bytes);

// The file's bytes for the editor's document: its lines, encoded, separated by CR LF.
QByteArray messageFileBytes(const QTextDocument& document);

// The editor's text for a file's bytes in the given encoding (see text/msgencoding.h).
QString messageTextFromFile(QByteArray bytes, MessageEncoding encoding);

// The file's bytes for the editor's document in the given encoding.
QByteArray messageFileBytes(const QTextDocument& document, MessageEncoding encoding);

// Reads a message file's bytes. Throws EFileError naming the file when it cannot be read.
QByteArray readMessageFileBytes(const QString& path);

// Reads a message file as the editor's text, in the encoding its bytes show (stored in
// *encoding when given). Throws EFileError naming the file when it cannot be read.
QString readMessageFile(const QString& path, MessageEncoding* encoding = nullptr);

// An existing file here is a path that names a file: not a folder, not an empty path.
bool isExistingFile(const QString& path);

int messageCount(const QTextDocument& document);
QByteArray messageLine(const QTextDocument& document, int index);
