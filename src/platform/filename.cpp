#include "platform/filename.h"

#include "text/utf8.h"

namespace {

constexpr char16_t FirstKeptByte = 0xDC80; // stands for byte 0x80; 0xDCFF for 0xFF

bool isKeptByte(QChar c)
{
    return c.unicode() >= FirstKeptByte && c.unicode() <= 0xDCFF;
}

// The length of the valid UTF-8 sequence at i, or 0. Overlong forms, surrogates and values
// above U+10FFFF are not valid, so each byte string has exactly one decoding.
qsizetype validSequenceAt(const QByteArray& bytes, qsizetype i)
{
    return Utf8SequenceAt(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                          i);
}

} // namespace

QString DecodeFileName(const QByteArray& name)
{
    QString out;
    out.reserve(name.size());
    qsizetype i = 0;
    while (i < name.size()) {
        const qsizetype length = validSequenceAt(name, i);
        if (length == 0) {
            out += QChar(char16_t(0xDC00 + static_cast<unsigned char>(name.at(i))));
            ++i;
            continue;
        }
        out += QString::fromUtf8(name.constData() + i, length);
        i += length;
    }
    return out;
}

QByteArray EncodeFileName(const QString& name)
{
    QByteArray out;
    out.reserve(name.size());
    qsizetype start = 0; // of the run of ordinary text not yet encoded
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A low surrogate after a high one is the second half of a character, never a byte.
        if (!isKeptByte(c) || (i > 0 && name.at(i - 1).isHighSurrogate()))
            continue;
        out += QStringView(name).mid(start, i - start).toUtf8();
        out += char(c.unicode() - 0xDC00);
        start = i + 1;
    }
    out += QStringView(name).mid(start).toUtf8();
    return out;
}

bool HoldsRawBytes(const QString& name)
{
    return EncodeFileName(name) != name.toUtf8();
}

QString PrintableFileName(const QString& name)
{
    if (!HoldsRawBytes(name))
        return name;
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (isKeptByte(c) && !(i > 0 && name.at(i - 1).isHighSurrogate()))
            out += QStringLiteral("\\x") + QString::number(c.unicode() - 0xDC00, 16).toUpper();
        else
            out += c;
    }
    return out;
}
