// A feed's bytes as text, before any XML is read: which encoding they are in and their decoding
// to a QString, so that the XML parser never decides an encoding itself.
//
// The encoding is the one a byte order mark shows (UTF-8, UTF-16LE or UTF-16BE), else the one
// the server named in its Content-Type ("UTF-16" alone is big-endian), else UTF-16 when the
// first characters are "<?" in it, else the one the XML declaration names, else UTF-8. A name
// not known here is passed over for the next of these.
//
// How each is decoded: UTF-8, UTF-16 (LE, BE) and ISO-8859-1 with Qt's own decoders; Shift_JIS
// (and its aliases, Windows-31J and CP932 among them) with the program's CP932 codec, the
// duplicate codes of the NEC and IBM rows (which the codec keeps as bytes) as their characters;
// EUC-JP and ISO-2022-JP turned into Shift-JIS bytes by the arithmetic that maps JIS X 0208's
// rows onto Shift-JIS, then decoded with the same codec, so that a character reads the same in
// all three (the NEC row 13 and the rows 89-92 of Windows' EUC-JP included). JIS X 0212, which
// has no Shift-JIS form (EUC-JP's three-byte codes, where eucJP-ms also keeps the IBM
// extensions; ISO-2022-JP's ESC $ ( D), goes through the C library's EUC-JP-MS converter, one
// character at a time. Other names Qt's decoder knows are left to it. Bytes that are no
// character in the encoding read as U+FFFD.
#pragma once

#include <QByteArray>
#include <QString>

enum class FeedEncoding { Utf8, Utf16Le, Utf16Be, Latin1, ShiftJis, EucJp, Iso2022Jp, Other };

struct FeedCharset {
    FeedEncoding encoding = FeedEncoding::Utf8;
    QByteArray name; // for Other: the name Qt's decoder takes
    qsizetype bomSize = 0; // the byte order mark at the start, left out of the text
};

// The encoding of the bytes by the rules above; charset is the Content-Type's (may be empty).
FeedCharset DetectFeedCharset(const QByteArray& bytes, const QByteArray& charset);

// The text of the bytes in that encoding, its byte order mark left out.
QString DecodeFeedBytes(const QByteArray& bytes, const FeedCharset& charset);
