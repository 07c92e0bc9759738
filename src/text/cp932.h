// Shift-JIS (code page 932) <-> Unicode without loss. Valid characters, the user-defined area
// and the NEC/IBM extensions included, convert as code page 932 defines them; bytes that are
// not valid Shift-JIS (a stray trail byte, a lead byte at the end, undefined codes, codes whose
// Unicode converts back to other bytes) decode to escape characters that encode back to the
// very same bytes. So decode followed by encode is the identity on every byte string.
//
// An escaped byte b becomes the lone low surrogate U+DC80 + b (a stray 80 decodes to U+DD00).
// A defined code whose character encodes to another code (the NEC and IBM duplicates, ED 40 and
// FA 54 among them) and an undefined code with a trail byte in range (85 40) are two escapes; a
// lead byte before a byte that cannot trail (82 0A) is one escape, and the next byte decodes on
// its own. Encoding also takes the code page's one-way forms (U+00A5 to 5C, U+301C to 81 60)
// and writes any other character it cannot hold as '?'.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

QString decodeCp932(const QByteArray& bytes);
QByteArray encodeCp932(const QString& text);

// The code of one character as encodeCp932 writes it: below 0x100 a single byte, otherwise the
// lead byte << 8 | the trail byte; -1 for a character written as '?'.
int cp932Code(char16_t ch);

// The characters that encodeCp932 writes as '?', each once, in the order they first occur: a
// lone surrogate that is no escape counts as a character of its own.
QList<char32_t> unencodableCp932(const QString& text);

// Shorthand for the program's own Japanese texts, written in UTF-8 in the source.
inline QByteArray sjis(const char* utf8)
{
    return encodeCp932(QString::fromUtf8(utf8));
}
