#include "text/msgencoding.h"

#include "text/cp932.h"
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>

namespace {

constexpr char16_t EscapeBase = 0xDC80;
constexpr char16_t EscapeLast = EscapeBase + 0xFF;
const QByteArray Bom("\xEF\xBB\xBF", 3);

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

// Characters that the editor's document cannot hold as they are: it turns U+2029, U+FDD0 and
// U+FDD1 into block breaks, and the message editor splits its lines at U+2028 and U+0085. In a
// UTF-8 file they are kept as the escapes of their bytes, so that they come back unchanged.
constexpr std::array<char32_t, 5> HeldAsBytes = {0x0085, 0x2028, 0x2029, 0xFDD0, 0xFDD1};

bool isHeldAsBytes(char32_t code)
{
    return std::find(HeldAsBytes.cbegin(), HeldAsBytes.cend(), code) != HeldAsBytes.cend();
}

bool holdsCharacterHeldAsBytes(const QByteArray& bytes)
{
    static const std::array<QByteArray, 5> sequences
        = {QByteArray("\xC2\x85"), QByteArray("\xE2\x80\xA8"), QByteArray("\xE2\x80\xA9"),
           QByteArray("\xEF\xB7\x90"), QByteArray("\xEF\xB7\x91")};
    return std::any_of(sequences.cbegin(), sequences.cend(),
                       [&](const QByteArray& sequence) { return bytes.contains(sequence); });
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
    if (!bytes.startsWith(Bom) && !holdsCharacterHeldAsBytes(bytes) && isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < size;) {
        const int length = Utf8SequenceAt(data, size, i);
        if (length == 0) {
            text.append(QChar(char16_t(EscapeBase + data[i])));
            ++i;
            continue;
        }
        const char32_t code = utf8CodePoint(data + i, length);
        if (isHeldAsBytes(code)) {
            for (int k = 0; k < length; ++k)
                text.append(QChar(char16_t(EscapeBase + data[i + k])));
        } else if (code >= 0x10000) {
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

// How plausible a reading of a file is as Japanese (or other) text, in quarter points per byte
// of the characters above ASCII, which both readings share. Kana, the symbols and full-width
// forms of Japanese text, the common kanji (JIS level 1) and letters score; rare kanji, the
// NEC and IBM extensions, the user-defined area and stray bytes cost.
constexpr int Good = 4; // per byte
constexpr int Fair = 2;
constexpr int Weak = 1;
constexpr int Bad = -2;
constexpr int Wrong = -4;

bool isCommonKanjiCode(int code)
{
    return code >= 0x889F && code <= 0x9872;
}

int cp932PairWeight(unsigned lead, unsigned trail)
{
    const int code = int(lead << 8 | trail);
    if (lead <= 0x83)
        return Good; // symbols, full-width letters and digits, kana
    if (lead == 0x84)
        return Weak; // Cyrillic, box drawing
    if (lead == 0x87)
        return Bad; // the NEC row: circled numbers, units
    if (isCommonKanjiCode(code))
        return Good;
    if (lead <= 0xEA)
        return Bad; // JIS level 2
    return Wrong; // NEC-selected and IBM extensions, user-defined area
}

// Half-width sound marks, small kana and the long vowel mark follow a kana; at the start of a
// run of half-width katakana they are no text.
bool followsKanaOnly(unsigned byte)
{
    return (byte >= 0xA7 && byte <= 0xB0) || byte == 0xDE || byte == 0xDF;
}

bool isHalfWidthKana(unsigned byte)
{
    return byte >= 0xA6 && byte <= 0xDF;
}

// The CP932 reading of bytes that are valid CP932.
int scoreCp932Reading(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    int pairs = 0;
    int pairScore = 0;
    int halfWidth = 0;
    int misplaced = 0; // half-width marks that follow no kana
    int stray = 0;
    unsigned previous = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned byte = data[i];
        if (byte >= 0xA1 && byte <= 0xDF) {
            ++halfWidth;
            if (followsKanaOnly(byte) && !isHalfWidthKana(previous))
                ++misplaced;
        } else if (byte >= 0x80) {
            if (((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC))
                && i + 1 < size) {
                pairScore += 2 * cp932PairWeight(byte, data[i + 1]);
                ++pairs;
                ++i;
            } else {
                ++stray;
            }
        }
        previous = byte;
    }
    // Half-width katakana alone is plausible text; beside double-byte characters it is what
    // UTF-8 read as Shift-JIS gives.
    const int halfWidthWeight = pairs == 0 ? Fair : -Weak;
    return pairScore + (halfWidth - misplaced) * halfWidthWeight + misplaced * Wrong
        + stray * Wrong;
}

struct WeightedRange {
    char32_t first;
    char32_t last;
    int weight;
};

// The classes of characters a UTF-8 reading may give, the first range that holds a character
// counting; kanji are weighed apart. Control characters, the private use area and the
// noncharacters are what Shift-JIS read as UTF-8 gives.
constexpr std::array<WeightedRange, 13> Utf8Weights = {{
    {0x3000, 0x30FF, Good}, // Japanese symbols, kana
    {0xFF01, 0xFF5E, Good}, // full-width forms
    {0xFF61, 0xFF9F, Fair}, // half-width katakana
    {0x0080, 0x009F, Wrong}, // control characters
    {0x0250, 0x036F, Weak}, // phonetic letters, combining marks
    {0x00A0, 0x07FF, Good}, // Latin-1 symbols; Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic
    {0x2010, 0x2027, Good}, // dashes, quotes, the ellipsis
    {0x2000, 0x2BFF, Fair}, // punctuation, arrows, mathematics, shapes
    {0xE000, 0xF8FF, Wrong}, // private use
    {0xFDD0, 0xFDEF, Wrong}, // noncharacters
    {0xFFFE, 0xFFFF, Wrong},
    {0x1F000, 0x1FAFF, Fair}, // emoji
    {0xF0000, 0x10FFFF, Wrong}, // private use planes
}};

int kanjiWeight(char32_t code)
{
    const int sjisCode = cp932Code(char16_t(code));
    return isCommonKanjiCode(sjisCode) ? Good : sjisCode > 0 ? Fair : Weak;
}

int utf8Weight(char32_t code)
{
    if (code >= 0x4E00 && code <= 0x9FFF)
        return kanjiWeight(code);
    if ((code & 0xFFFE) == 0xFFFE)
        return Wrong; // the noncharacters at the end of each plane
    for (const WeightedRange& range : Utf8Weights) {
        if (code >= range.first && code <= range.last)
            return range.weight;
    }
    return Weak;
}

// The UTF-8 reading of bytes that are valid UTF-8.
int scoreUtf8Reading(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    int score = 0;
    for (qsizetype i = 0; i < size;) {
        const int length = Utf8SequenceAt(data, size, i);
        if (length == 0)
            return score; // not valid: no reading
        if (length > 1)
            score += length * utf8Weight(utf8CodePoint(data + i, length));
        i += length;
    }
    return score;
}

} // namespace

int messageReadingScore(const QByteArray& bytes, MessageEncoding encoding)
{
    return encoding == MessageEncoding::ShiftJis ? scoreCp932Reading(bytes)
                                                 : scoreUtf8Reading(bytes);
}

bool isValidUtf8(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const int length = Utf8SequenceAt(data, size, i);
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
    if (isAscii(bytes) || !isValidUtf8(bytes))
        return MessageEncoding::ShiftJis;
    if (!isValidCp932(bytes))
        return MessageEncoding::Utf8;
    // Valid both ways (short UTF-8 Japanese often is): the reading that looks like text wins;
    // Shift-JIS, as the program always read, when neither does.
    return scoreUtf8Reading(bytes) > scoreCp932Reading(bytes) ? MessageEncoding::Utf8
                                                              : MessageEncoding::ShiftJis;
}

MessageEncoding chooseMessageEncoding(const QByteArray& bytes, MessageEncodingChoice choice)
{
    switch (choice) {
    case MessageEncodingChoice::ShiftJis:
        return MessageEncoding::ShiftJis;
    case MessageEncodingChoice::Utf8:
        return bytes.startsWith(Bom) ? MessageEncoding::Utf8Bom : MessageEncoding::Utf8;
    case MessageEncodingChoice::Automatic:
        break;
    }
    return detectMessageEncoding(bytes);
}

MessageEncoding followedMessageEncoding(const QByteArray& bytes, const QByteArray& previous,
                                        MessageEncoding current)
{
    // Bytes all ASCII told nothing about the encoding.
    if (isAscii(previous))
        return detectMessageEncoding(bytes);
    if (bytes.startsWith(Bom))
        return MessageEncoding::Utf8Bom;
    if (current != MessageEncoding::ShiftJis)
        return isValidUtf8(bytes) ? MessageEncoding::Utf8 : detectMessageEncoding(bytes);
    return isValidCp932(bytes) ? MessageEncoding::ShiftJis : detectMessageEncoding(bytes);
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

namespace {

// The length of the escapes at text[i] that spell one of the characters held as bytes, or 0.
qsizetype heldSequenceAt(const QString& text, qsizetype i)
{
    unsigned char bytes[4];
    qsizetype n = 0;
    while (n < 4 && i + n < text.size() && text.at(i + n).unicode() >= EscapeBase
           && text.at(i + n).unicode() <= EscapeLast) {
        bytes[n] = static_cast<unsigned char>(text.at(i + n).unicode() - EscapeBase);
        ++n;
    }
    const int length = n > 0 ? Utf8SequenceAt(bytes, n, 0) : 0;
    return length > 1 && isHeldAsBytes(utf8CodePoint(bytes, length)) ? length : 0;
}

} // namespace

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
        if (unit < EscapeBase || unit > EscapeLast)
            continue;
        // The escapes of a character that the editor cannot hold are no broken bytes.
        const qsizetype held = heldSequenceAt(text, i);
        if (held > 0) {
            i += held - 1;
            continue;
        }
        ++count;
    }
    return count;
}

QString withHeldCharactersShown(const QString& text)
{
    // Every held character starts with the escape of C2, E2 or EF.
    const auto startsHeld = [](QChar ch) {
        return ch == QChar(char16_t(EscapeBase + 0xC2)) || ch == QChar(char16_t(EscapeBase + 0xE2))
            || ch == QChar(char16_t(EscapeBase + 0xEF));
    };
    if (std::none_of(text.cbegin(), text.cend(), startsHeld))
        return text;
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype held = startsHeld(text.at(i)) ? heldSequenceAt(text, i) : 0;
        if (held > 0) {
            shown += u'?';
            i += held;
        } else {
            shown += text.at(i);
            ++i;
        }
    }
    return shown;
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
