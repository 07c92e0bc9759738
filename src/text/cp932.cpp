#include "text/cp932.h"

#include <QSet>
#include <QtGlobal>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>

namespace {

constexpr char16_t EscapeBase = 0xDC80;
constexpr char16_t EscapeLast = EscapeBase + 0xFF;
constexpr char16_t NoChar = 0xFFFF; // decode tables: no character here
constexpr std::uint16_t NoCode = 0xFFFF; // encode table: 0xFF is never a lead byte
constexpr char Unmappable = '?';

bool isLead(unsigned byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The 60 lead bytes, numbered 0..59, so the double-byte table stays small (30 KB).
constexpr int LeadCount = 60;
int leadIndex(unsigned lead)
{
    return lead <= 0x9F ? int(lead - 0x81) : int(lead - 0xE0 + 31);
}

struct Tables {
    std::array<char16_t, 256> single; // NoChar: byte is a lead byte or invalid alone
    std::array<char16_t, std::size_t(LeadCount) * 256> pair; // NoChar: no canonical character
    // Encoding: < 0x100 a single byte, otherwise lead << 8 | trail; NoCode when unmappable.
    std::array<std::uint16_t, 0x10000> code;
};

class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) { }
    ~Iconv()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open's failure value is (iconv_t)-1.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of the input in one go; returns the number of output bytes, or -1.
    int convert(const void* in, size_t inSize, void* out, size_t outSize)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = static_cast<char*>(const_cast<void*>(in));
        char* outPtr = static_cast<char*>(out);
        size_t outLeft = outSize;
        if (iconv(m_cd, &inPtr, &inSize, &outPtr, &outLeft) == size_t(-1) || inSize != 0)
            return -1;
        // Flush any shift state; CP932 has none, but be exact.
        if (iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1))
            return -1;
        return int(outSize - outLeft);
    }

private:
    iconv_t m_cd;
};

// One BMP character from a CP932 byte sequence, or NoChar.
char16_t decodeOne(Iconv& decoder, const unsigned char* bytes, size_t size)
{
    char16_t out[4];
    if (decoder.convert(bytes, size, out, sizeof out) != int(sizeof(char16_t)))
        return NoChar;
    return out[0];
}

// The CP932 bytes of one BMP character packed as in Tables::code, or NoCode.
std::uint16_t encodeOne(Iconv& encoder, char16_t ch)
{
    unsigned char out[4];
    const int size = encoder.convert(&ch, sizeof ch, out, sizeof out);
    if (size == 1)
        return out[0];
    if (size == 2 && isLead(out[0]))
        return std::uint16_t(out[0] << 8 | out[1]);
    return NoCode;
}

// A mapping is taken only when it converts back to the same bytes, so that decoding then
// encoding is the identity. The duplicate codes of the NEC and IBM rows fail that test and are
// left to the escapes.
// A decoded character goes into the tables when it is a real one, not one of the escapes, and
// encodes back to the same bytes (where there is a converter to ask).
bool acceptable(std::uint16_t packed, char16_t ch, Iconv* encoder)
{
    if (ch == NoChar || (ch >= EscapeBase && ch <= EscapeLast))
        return false;
    return !encoder || encodeOne(*encoder, ch) == packed;
}

// The single bytes; without converters ASCII and half-width katakana only.
void fillSingleBytes(Tables& tables, Iconv* decoder, Iconv* encoder)
{
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (isLead(byte))
            continue;
        char16_t ch = NoChar;
        if (decoder) {
            const unsigned char in = byte;
            ch = decodeOne(*decoder, &in, 1);
        } else if (byte < 0x80) {
            ch = char16_t(byte);
        } else if (byte >= 0xA1 && byte <= 0xDF) {
            ch = char16_t(0xFF61 + byte - 0xA1);
        }
        if (acceptable(std::uint16_t(byte), ch, encoder)) {
            tables.single[byte] = ch;
            tables.code[ch] = std::uint16_t(byte);
        }
    }
}

void fillPairs(Tables& tables, Iconv& decoder, Iconv& encoder)
{
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLead(lead))
            continue;
        for (unsigned trail = 0; trail < 256; ++trail) {
            const unsigned char in[2]
                = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            const std::uint16_t packed = std::uint16_t(lead << 8 | trail);
            const char16_t ch = decodeOne(decoder, in, 2);
            if (acceptable(packed, ch, &encoder)) {
                tables.pair[leadIndex(lead) * 256 + trail] = ch;
                tables.code[ch] = packed;
            }
        }
    }
}

// Characters that encode one way only (best-fit forms) still encode as iconv does.
void fillOneWayCodes(Tables& tables, Iconv& encoder)
{
    for (unsigned ch = 0x80; ch < 0x10000; ++ch) {
        if ((ch >= 0xD800 && ch <= 0xDFFF) || tables.code[ch] != NoCode)
            continue;
        tables.code[ch] = encodeOne(encoder, char16_t(ch));
    }
}

std::unique_ptr<Tables> buildTables()
{
    auto tables = std::make_unique<Tables>();
    tables->single.fill(NoChar);
    tables->pair.fill(NoChar);
    tables->code.fill(NoCode);

    Iconv decoder("UTF-16LE", "CP932");
    Iconv encoder("CP932", "UTF-16LE");
    const bool haveIconv = decoder.valid() && encoder.valid();
    if (!haveIconv)
        qWarning("CP932 conversion is not available; only ASCII and half-width katakana decode");

    fillSingleBytes(*tables, haveIconv ? &decoder : nullptr, haveIconv ? &encoder : nullptr);
    if (haveIconv) {
        fillPairs(*tables, decoder, encoder);
        fillOneWayCodes(*tables, encoder);
    }
    for (unsigned byte = 0; byte < 256; ++byte)
        tables->code[EscapeBase + byte] = std::uint16_t(byte);
    return tables;
}

const Tables& tables()
{
    static const std::unique_ptr<Tables> instance = buildTables();
    return *instance;
}

} // namespace

QString decodeCp932(const QByteArray& bytes)
{
    const Tables& t = tables();
    const qsizetype n = bytes.size();
    QString text(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    char16_t* const begin = out;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    qsizetype i = 0;
    while (i < n) {
        const unsigned byte = in[i];
        if (byte < 0x80) {
            *out++ = char16_t(byte);
            ++i;
            continue;
        }
        if (isLead(byte)) {
            if (i + 1 < n) {
                const unsigned trail = in[i + 1];
                const char16_t ch = t.pair[leadIndex(byte) * 256 + trail];
                if (ch != NoChar) {
                    *out++ = ch;
                    i += 2;
                    continue;
                }
                // A defined code that encodes to other bytes stays two escapes, so that its
                // trail byte is not read as a character of its own.
                if (trail >= 0x40 && trail <= 0xFC && trail != 0x7F) {
                    *out++ = char16_t(EscapeBase + byte);
                    *out++ = char16_t(EscapeBase + trail);
                    i += 2;
                    continue;
                }
            }
            *out++ = char16_t(EscapeBase + byte);
            ++i;
            continue;
        }
        const char16_t ch = t.single[byte];
        *out++ = ch != NoChar ? ch : char16_t(EscapeBase + byte);
        ++i;
    }
    text.truncate(out - begin);
    return text;
}

QByteArray encodeCp932(const QString& text)
{
    const Tables& t = tables();
    const qsizetype n = text.size();
    QByteArray bytes(2 * n, Qt::Uninitialized);
    char* out = bytes.data();
    char* const begin = out;
    const auto* in = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = in[i];
        if (ch < 0x80) {
            *out++ = char(ch);
            continue;
        }
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00
            && in[i + 1] <= 0xDFFF) {
            // A character beyond the BMP: code page 932 has none.
            *out++ = Unmappable;
            ++i;
            continue;
        }
        const std::uint16_t code = t.code[ch];
        if (code == NoCode) {
            *out++ = Unmappable;
        } else if (code < 0x100) {
            *out++ = char(code);
        } else {
            *out++ = char(code >> 8);
            *out++ = char(code & 0xFF);
        }
    }
    bytes.truncate(out - begin);
    return bytes;
}

int cp932Code(char16_t ch)
{
    const std::uint16_t code = tables().code[ch];
    return code == NoCode ? -1 : int(code);
}

QList<char32_t> unencodableCp932(const QString& text)
{
    const Tables& t = tables();
    QList<char32_t> found;
    QSet<char32_t> seen;
    const auto note = [&](char32_t ch) {
        if (!seen.contains(ch)) {
            seen.insert(ch);
            found.append(ch);
        }
    };
    const qsizetype n = text.size();
    const auto* in = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = in[i];
        if (ch < 0x80)
            continue;
        if (QChar::isHighSurrogate(ch) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            note(QChar::surrogateToUcs4(ch, in[i + 1]));
            ++i;
        } else if (t.code[ch] == NoCode) {
            note(ch);
        }
    }
    return found;
}
