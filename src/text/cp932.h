// Shift-JIS (code page 932) <-> Unicode without loss. Valid characters, the user-defined area
// and the NEC/IBM extensions included, convert as code page 932 defines them; bytes that are
// not valid Shift-JIS (a stray trail byte, a lead byte at the end, undefined codes, codes whose
// Unicode converts back to other bytes) decode to escape characters that encode back to the
// very same bytes. So decode followed by encode is the identity on every byte string.
#pragma once

#include <QByteArray>
#include <QString>

QString decodeCp932(const QByteArray& bytes);
QByteArray encodeCp932(const QString& text);

// Shorthand for the program's own Japanese texts, written in UTF-8 in the source.
inline QByteArray sjis(const char* utf8) { return encodeCp932(QString::fromUtf8(utf8)); }
