// The encodings a message file may be in, and how a file's bytes are told apart: a file that
// starts with the UTF-8 byte order mark is UTF-8; so is one that is valid UTF-8, holds a byte
// above ASCII and is not valid Shift-JIS (code page 932), and one valid in both whose UTF-8
// reading is the more plausible text (kana, common kanji, letters against rare kanji mixed
// with half-width katakana); every other file is Shift-JIS, as the program has always read
// them. Line ends are not handled here.
//
// Decoding loses nothing in either encoding: a byte that is not part of a valid character
// becomes the same escape the CP932 codec uses (the lone surrogate U+DC80 + byte), and
// encoding writes an escape back as that very byte. So a UTF-8 file with a broken sequence
// (EF BB BF 41 FF 42) reads as "A", U+DD7F, "B" and is written back byte for byte. The five
// characters that the editor's document cannot hold as they are (U+0085, U+2028, U+2029,
// U+FDD0, U+FDD1) decode from UTF-8 as the escapes of their bytes too.
#pragma once

#include <QByteArray>
#include <QString>

enum class MessageEncoding { ShiftJis, Utf8, Utf8Bom };

MessageEncoding detectMessageEncoding(const QByteArray& bytes);

// What the user chose for the file (stored as MSGTXENC): the rules above, or one encoding.
enum class MessageEncodingChoice { Automatic = 0, ShiftJis = 1, Utf8 = 2 };
MessageEncoding chooseMessageEncoding(const QByteArray& bytes, MessageEncodingChoice choice);

// The encoding of a followed file's new bytes: the one it had (previous were its bytes then)
// as long as the new bytes can be read so, since a short change may look like the other one.
MessageEncoding followedMessageEncoding(const QByteArray& bytes, const QByteArray& previous,
                                        MessageEncoding current);

// The text of the bytes, a byte order mark left out.
QString decodeMessageBytes(const QByteArray& bytes, MessageEncoding encoding);

// The bytes of the text; UTF-8 with a byte order mark starts with one. Shift-JIS encodes as
// the CP932 codec does; UTF-8 holds every character.
QByteArray encodeMessageText(const QString& text, MessageEncoding encoding);

// The escapes in a decoded text: the bytes that were no valid character (the escapes of a
// character held as bytes not counted).
qsizetype countEscapedBytes(const QString& text);

// The text with each character held as the escapes of its bytes as "?", as the display shows
// a character that Shift-JIS lacks; the text itself when it holds none.
QString withHeldCharactersShown(const QString& text);

// What the settings dialog shows beside the path: "Shift-JIS", "UTF-8" or "UTF-8 (BOM)".
QString messageEncodingName(MessageEncoding encoding);

// The rules' parts, for the tests and the detector benchmark.
bool isValidUtf8(const QByteArray& bytes);
bool isValidCp932(const QByteArray& bytes);
// How plausible the reading of the bytes in the encoding is, higher the more; only the two
// readings of the same valid bytes compare.
int messageReadingScore(const QByteArray& bytes, MessageEncoding encoding);
