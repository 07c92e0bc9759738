#include "text/msgencoding.h"

#include "text/cp932.h"

#include <array>
#include <cerrno>
#include <iconv.h>

namespace {

constexpr char16_t EscapeBase = 0xDC80;
constexpr char16_t EscapeLast = EscapeBase + 0xFF;
const QByteArray Bom("\xEF\xBB\xBF", 3);

// The length of the well-formed UTF-8 sequence at data[i] (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when the bytes there are none.
int utf8SequenceAt(const unsigned char* data, qsizetype size, qsizetype i)
{
    const unsigned lead = data[i];
    if (lead < 0x80)
        return 1;
    int length;
    unsigned low = 0x80, high = 0xBF; // the range of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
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
    } else {
        return 0;
    }
    if (i + length > size)
        return 0;
    if (data[i + 1] < low || data[i + 1] > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (data[i + k] < 0x80 || data[i + k] > 0xBF)
            return 0;
    }
    return length;
}

char32_t utf8CodePoint(const unsigned char* data, int length)
{
    switch (length) {
    case 1:
        return data[0];
    case 2:
        return char32_t(data[0] & 0x1F) << 6 | (data[1] & 0x3F);
    case 3:
        return char32_t(data[0] & 0x0F) << 12 | char32_t(data[1] & 0x3F) << 6 | (data[2] & 0x3F);
    default:
        return char32_t(data[0] & 0x07) << 18 | char32_t(data[1] & 0x3F) << 12
            | char32_t(data[2] & 0x3F) << 6 | (data[3] & 0x3F);
    }
}

bool isAscii(const QByteArray& bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    }
    return true;
}

QString decodeUtf8(const QByteArray& bytes)
{
    // Qt drops a leading byte order mark; one that follows the file's own mark is text.
    if (!bytes.startsWith(Bom) && isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < size;) {
        const int length = utf8SequenceAt(data, size, i);
        if (length == 0) {
            text.append(QChar(char16_t(EscapeBase + data[i])));
            ++i;
            continue;
        }
        const char32_t code = utf8CodePoint(data + i, length);
        if (code >= 0x10000) {
            const char32_t units[1] = {code};
            text.append(QString::fromUcs4(units, 1));
        } else {
            text.append(QChar(char16_t(code)));
        }
        i += length;
    }
    return text;
}

void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | code >> 6));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | code >> 12));
        out.append(char(0x80 | (code >> 6 & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | code >> 18));
        out.append(char(0x80 | (code >> 12 & 0x3F)));
        out.append(char(0x80 | (code >> 6 & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

QByteArray encodeUtf8(const QString& text)
{
    const qsizetype n = text.size();
    const auto* in = reinterpret_cast<const char16_t*>(text.constData());
    QByteArray out;
    out.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = in[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00
            && in[i + 1] <= 0xDFFF) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, in[i + 1]));
            ++i;
        } else if (unit >= EscapeBase && unit <= EscapeLast) {
            out.append(char(unit - EscapeBase));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A lone surrogate that no decoding made: UTF-8 cannot hold it.
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace

bool isValidUtf8(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const int length = utf8SequenceAt(data, size, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Valid as the system's CP932 converter reads it, the NEC and IBM duplicates included (the
// codec keeps those as escapes only so that they are written back unchanged).
bool isValidCp932(const QByteArray& bytes)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    // iconv_open's failure value is (iconv_t)-1.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    if (cd == reinterpret_cast<iconv_t>(-1))
        return countEscapedBytes(decodeCp932(bytes)) == 0; // the duplicates count as invalid
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    std::array<char, 16384> buffer;
    bool valid = true;
    while (inLeft > 0) {
        char* out = buffer.data();
        size_t outLeft = buffer.size();
        if (iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1) && errno != E2BIG) {
            valid = false; // EILSEQ, or EINVAL for a lead byte at the very end
            break;
        }
    }
    iconv_close(cd);
    return valid;
}

MessageEncoding detectMessageEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith(Bom))
        return MessageEncoding::Utf8Bom;
    if (!isAscii(bytes) && isValidUtf8(bytes) && !isValidCp932(bytes))
        return MessageEncoding::Utf8;
    return MessageEncoding::ShiftJis;
}

QString decodeMessageBytes(const QByteArray& bytes, MessageEncoding encoding)
{
    switch (encoding) {
    case MessageEncoding::Utf8Bom:
        return decodeUtf8(bytes.startsWith(Bom) ? bytes.mid(Bom.size()) : bytes);
    case MessageEncoding::Utf8:
        return decodeUtf8(bytes);
    case MessageEncoding::ShiftJis:
        break;
    }
    return decodeCp932(bytes);
}

QByteArray encodeMessageText(const QString& text, MessageEncoding encoding)
{
    switch (encoding) {
    case MessageEncoding::Utf8Bom:
        return Bom + encodeUtf8(text);
    case MessageEncoding::Utf8:
        return encodeUtf8(text);
    case MessageEncoding::ShiftJis:
        break;
    }
    return encodeCp932(text);
}

qsizetype countEscapedBytes(const QString& text)
{
    qsizetype count = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (unit >= EscapeBase && unit <= EscapeLast)
            ++count;
    }
    return count;
}

QString messageEncodingName(MessageEncoding encoding)
{
    switch (encoding) {
    case MessageEncoding::Utf8Bom:
        return QStringLiteral("UTF-8 (BOM)");
    case MessageEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case MessageEncoding::ShiftJis:
        break;
    }
    return QStringLiteral("Shift-JIS");
}
