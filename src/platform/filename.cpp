#include "platform/filename.h"

namespace {

constexpr char16_t FirstKeptByte = 0xDC80; // stands for byte 0x80; 0xDCFF for 0xFF

bool isKeptByte(QChar c)
{
    return c.unicode() >= FirstKeptByte && c.unicode() <= 0xDCFF;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at i, or 0. Overlong forms, surrogates and values
// above U+10FFFF are not valid, so each byte string has exactly one decoding.
qsizetype validSequenceAt(const QByteArray& bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) {
        return static_cast<unsigned char>(bytes.at(k));
    };
    const unsigned char lead = at(i);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else
        return 0;
    if (i + length > bytes.size() || at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (qsizetype k = 2; k < length; ++k) {
        if (!isContinuation(at(i + k)))
            return 0;
    }
    return length;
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
