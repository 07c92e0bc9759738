#include "feeds/feedtext.h"

#include "text/cp932.h"

#include <QHash>
#include <QStringDecoder>
#include <iconv.h>

namespace {

constexpr char16_t EscapeBase = 0xDC80; // the CP932 codec's escape of a byte
constexpr char16_t Replacement = 0xFFFD;
// In the Shift-JIS made from EUC-JP or ISO-2022-JP: a byte the codec reads as no character,
// standing for a code that has no Shift-JIS form.
constexpr char NoCharacter = '\x80';

bool isLeadByte(unsigned byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool isTrailByte(unsigned byte)
{
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// Codes that the CP932 codec keeps as bytes because their character has another code (the
// duplicates of the NEC and IBM rows, ED 40 among them): a feed means the character. The
// system's converter gives them, once, the first time a feed holds one.
const QHash<quint16, char16_t>& duplicateCodes()
{
    static const QHash<quint16, char16_t> table = [] {
        QHash<quint16, char16_t> codes;
        iconv_t cd = iconv_open("UTF-16LE", "CP932");
        // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure value
        if (cd == reinterpret_cast<iconv_t>(-1))
            return codes;
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            for (unsigned trail = 0x40; isLeadByte(lead) && trail <= 0xFC; ++trail) {
                char in[2] = {char(lead), char(trail)};
                if (!isTrailByte(trail) || decodeCp932(QByteArray(in, 2)).size() != 2)
                    continue;
                char16_t out[2] = {0, 0};
                char* inPtr = in;
                char* outPtr = reinterpret_cast<char*>(out);
                size_t inLeft = 2, outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0
                    && outLeft == sizeof(char16_t))
                    codes.insert(quint16(lead << 8 | trail), out[0]);
            }
        }
        iconv_close(cd);
        return codes;
    }();
    return table;
}

bool isEscape(char16_t ch)
{
    return ch >= EscapeBase && ch <= EscapeBase + 0xFF;
}

// Shift-JIS as a feed's text: what the codec keeps as bytes is a duplicate code's character or,
// for no character, one U+FFFD for each code.
QString decodeShiftJis(const QByteArray& bytes)
{
    QString text = decodeCp932(bytes);
    qsizetype to = 0;
    const qsizetype size = text.size();
    for (qsizetype from = 0; from < size; ++from) {
        const char16_t ch = text[from].unicode();
        if (!isEscape(ch)) {
            text[to++] = QChar(ch);
            continue;
        }
        const unsigned byte = ch - EscapeBase;
        char16_t shown = Replacement;
        if (isLeadByte(byte) && from + 1 < size && isEscape(text[from + 1].unicode())
            && isTrailByte(text[from + 1].unicode() - EscapeBase)) {
            const unsigned trail = text[++from].unicode() - EscapeBase;
            shown = duplicateCodes().value(quint16(byte << 8 | trail), Replacement);
        }
        text[to++] = QChar(shown);
    }
    text.truncate(to);
    return text;
}

// JIS X 0208 row and cell bytes (0x21-0x7E each) as Shift-JIS: two rows share a lead byte.
void appendShiftJisOfJis(QByteArray& out, unsigned j1, unsigned j2)
{
    const unsigned lead = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    unsigned trail = 0;
    if (j1 & 1)
        trail = j2 + (j2 >= 0x60 ? 0x20 : 0x1F);
    else
        trail = j2 + 0x7E;
    out.append(char(lead));
    out.append(char(trail));
}

bool isJisByte(unsigned byte)
{
    return byte >= 0x21 && byte <= 0x7E;
}

bool isEucByte(unsigned byte)
{
    return byte >= 0xA1 && byte <= 0xFE;
}

// The charset names known here, lower case; an alias reads as its encoding.
bool knownEncoding(QByteArray name, FeedEncoding* encoding)
{
    name = name.trimmed().toLower();
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'')
        && name.back() == name.front())
        name = name.mid(1, name.size() - 2).trimmed();
    static const struct {
        const char* name;
        FeedEncoding encoding;
    } names[] = {
        {"utf-8", FeedEncoding::Utf8},
        {"utf8", FeedEncoding::Utf8},
        {"unicode-1-1-utf-8", FeedEncoding::Utf8},
        {"us-ascii", FeedEncoding::Utf8},
        {"ascii", FeedEncoding::Utf8},
        {"utf-16", FeedEncoding::Utf16Be},
        {"utf-16be", FeedEncoding::Utf16Be},
        {"utf-16le", FeedEncoding::Utf16Le},
        {"iso-8859-1", FeedEncoding::Latin1},
        {"iso8859-1", FeedEncoding::Latin1},
        {"latin1", FeedEncoding::Latin1},
        {"shift_jis", FeedEncoding::ShiftJis},
        {"shift-jis", FeedEncoding::ShiftJis},
        {"sjis", FeedEncoding::ShiftJis},
        {"x-sjis", FeedEncoding::ShiftJis},
        {"ms_kanji", FeedEncoding::ShiftJis},
        {"csshiftjis", FeedEncoding::ShiftJis},
        {"windows-31j", FeedEncoding::ShiftJis},
        {"cp932", FeedEncoding::ShiftJis},
        {"ms932", FeedEncoding::ShiftJis},
        {"euc-jp", FeedEncoding::EucJp},
        {"eucjp", FeedEncoding::EucJp},
        {"x-euc-jp", FeedEncoding::EucJp},
        {"eucjp-ms", FeedEncoding::EucJp},
        {"euc-jp-ms", FeedEncoding::EucJp},
        {"cp51932", FeedEncoding::EucJp},
        {"cseucpkdfmtjapanese", FeedEncoding::EucJp},
        {"iso-2022-jp", FeedEncoding::Iso2022Jp},
        {"csiso2022jp", FeedEncoding::Iso2022Jp},
        {"iso-2022-jp-2", FeedEncoding::Iso2022Jp},
    };
    for (const auto& known : names) {
        if (name == known.name) {
            *encoding = known.encoding;
            return true;
        }
    }
    return false;
}

// An encoding name as the server or the declaration gave it, or false when neither this file
// nor Qt's decoder knows it.
bool charsetOf(const QByteArray& name, FeedCharset* charset)
{
    if (name.trimmed().isEmpty())
        return false;
    if (knownEncoding(name, &charset->encoding))
        return true;
    const QByteArray trimmed = name.trimmed();
    if (QStringDecoder(trimmed.constData()).isValid()) {
        charset->encoding = FeedEncoding::Other;
        charset->name = trimmed;
        return true;
    }
    return false;
}

// The byte order mark's encoding and size, or 0.
qsizetype byteOrderMark(const QByteArray& bytes, FeedEncoding* encoding)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *encoding = FeedEncoding::Utf8;
        return 3;
    }
    if (bytes.startsWith("\xFF\xFE")) {
        *encoding = FeedEncoding::Utf16Le;
        return 2;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        *encoding = FeedEncoding::Utf16Be;
        return 2;
    }
    return 0;
}

// The encoding named in "<?xml ... encoding="..." ?>" at the very start, in ASCII.
QByteArray declaredEncoding(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0 || end > 256)
        return {};
    const QByteArray declaration = bytes.left(end);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    qsizetype i = at + 8;
    while (i < end && (declaration[i] == ' ' || declaration[i] == '\t' || declaration[i] == '='))
        ++i;
    if (i >= end || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    const char quote = declaration[i];
    const qsizetype close = declaration.indexOf(quote, i + 1);
    return close < 0 ? QByteArray() : declaration.mid(i + 1, close - i - 1);
}

} // namespace

FeedCharset DetectFeedCharset(const QByteArray& bytes, const QByteArray& charset)
{
    FeedCharset found;
    FeedEncoding marked = FeedEncoding::Utf8;
    const qsizetype bom = byteOrderMark(bytes, &marked);
    if (charsetOf(charset, &found)) {
        // A mark of the very encoding named is no text; "UTF-16" without an order takes the
        // mark's, else big-endian.
        const bool unordered = charset.trimmed().toLower() == "utf-16";
        if (bom > 0 && unordered && marked != FeedEncoding::Utf8)
            found.encoding = marked;
        if (bom > 0 && found.encoding == marked)
            found.bomSize = bom;
        return found;
    }
    if (bom > 0) {
        found.encoding = marked;
        found.bomSize = bom;
        return found;
    }
    if (bytes.startsWith(QByteArray("<\0?\0", 4))) {
        found.encoding = FeedEncoding::Utf16Le;
        return found;
    }
    if (bytes.startsWith(QByteArray("\0<\0?", 4))) {
        found.encoding = FeedEncoding::Utf16Be;
        return found;
    }
    FeedCharset declared;
    if (charsetOf(declaredEncoding(bytes), &declared)) {
        // A declaration read in ASCII cannot name UTF-16 rightly: those bytes would be ASCII.
        if (declared.encoding != FeedEncoding::Utf16Le
            && declared.encoding != FeedEncoding::Utf16Be)
            return declared;
    }
    return found;
}

QString DecodeFeedBytes(const QByteArray& bytes, const FeedCharset& charset)
{
    const QByteArray body = charset.bomSize > 0 ? bytes.sliced(charset.bomSize) : bytes;
    switch (charset.encoding) {
    case FeedEncoding::Utf8:
        return QStringDecoder(QStringDecoder::Utf8).decode(body);
    case FeedEncoding::Utf16Le:
        return QStringDecoder(QStringDecoder::Utf16LE).decode(body);
    case FeedEncoding::Utf16Be:
        return QStringDecoder(QStringDecoder::Utf16BE).decode(body);
    case FeedEncoding::Latin1:
        return QString::fromLatin1(body);
    case FeedEncoding::ShiftJis:
        return decodeShiftJis(body);
    case FeedEncoding::EucJp:
        return decodeShiftJis(ShiftJisFromEucJp(body));
    case FeedEncoding::Iso2022Jp:
        return decodeShiftJis(ShiftJisFromIso2022Jp(body));
    case FeedEncoding::Other:
        break;
    }
    QStringDecoder decoder(charset.name.constData());
    return decoder.isValid() ? decoder.decode(body)
                             : QStringDecoder(QStringDecoder::Utf8).decode(body);
}

QByteArray ShiftJisFromEucJp(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned byte = in[i];
        const unsigned next = i + 1 < size ? in[i + 1] : 0;
        if (byte < 0x80) {
            out.append(char(byte));
            ++i;
        } else if (byte == 0x8E && next >= 0xA1 && next <= 0xDF) {
            out.append(char(next)); // half-width katakana
            i += 2;
        } else if (byte == 0x8F && isEucByte(next) && i + 2 < size && isEucByte(in[i + 2])) {
            out.append(NoCharacter); // JIS X 0212
            i += 3;
        } else if (isEucByte(byte) && isEucByte(next)) {
            appendShiftJisOfJis(out, byte - 0x80, next - 0x80);
            i += 2;
        } else {
            out.append(NoCharacter);
            ++i;
        }
    }
    return out;
}

QByteArray ShiftJisFromIso2022Jp(const QByteArray& bytes)
{
    enum class Set { Ascii, Katakana, Jis0208, NoShiftJis };
    QByteArray out;
    out.reserve(bytes.size());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    Set set = Set::Ascii;
    Set beforeShiftOut = Set::Ascii;
    qsizetype i = 0;
    const auto escapeIs = [&](const char* sequence) {
        return QByteArrayView(bytes).sliced(i).startsWith(sequence);
    };
    while (i < size) {
        const unsigned byte = in[i];
        if (byte == 0x1B) {
            if (escapeIs("\x1B(B") || escapeIs("\x1B(J")) {
                set = Set::Ascii;
                i += 3;
            } else if (escapeIs("\x1B(I")) {
                set = Set::Katakana;
                i += 3;
            } else if (escapeIs("\x1B$@") || escapeIs("\x1B$B")) {
                set = Set::Jis0208;
                i += 3;
            } else if (escapeIs("\x1B$(B") || escapeIs("\x1B$(@")) {
                set = Set::Jis0208;
                i += 4;
            } else if (escapeIs("\x1B$A") || escapeIs("\x1B.A") || escapeIs("\x1B.F")) {
                set = Set::NoShiftJis; // ISO-2022-JP-2's other sets
                i += 3;
            } else if (escapeIs("\x1B$(C") || escapeIs("\x1B$(D")) {
                set = Set::NoShiftJis;
                i += 4;
            } else {
                out.append(NoCharacter);
                ++i;
            }
            continue;
        }
        if (byte == 0x0E || byte == 0x0F) { // shift out to katakana and back
            if (byte == 0x0E && set != Set::Katakana)
                beforeShiftOut = set;
            set = byte == 0x0E ? Set::Katakana : beforeShiftOut;
            ++i;
            continue;
        }
        if (byte >= 0xA1 && byte <= 0xDF) { // eight-bit katakana, as some mailers sent it
            out.append(char(byte));
            ++i;
            continue;
        }
        if (byte >= 0x80 || (set != Set::Ascii && !isJisByte(byte) && byte != 0x20)) {
            // A line end or control inside a double-byte run: the text goes on in ASCII.
            if (byte < 0x80)
                out.append(char(byte));
            else
                out.append(NoCharacter);
            ++i;
            continue;
        }
        switch (set) {
        case Set::Ascii:
            out.append(char(byte));
            ++i;
            break;
        case Set::Katakana:
            out.append(byte >= 0x21 && byte <= 0x5F ? char(byte + 0x80) : char(byte));
            ++i;
            break;
        case Set::Jis0208:
        case Set::NoShiftJis:
            if (i + 1 < size && isJisByte(byte) && isJisByte(in[i + 1])) {
                if (set == Set::Jis0208)
                    appendShiftJisOfJis(out, byte, in[i + 1]);
                else
                    out.append(NoCharacter);
                i += 2;
            } else {
                out.append(byte == 0x20 ? ' ' : NoCharacter);
                ++i;
            }
            break;
        }
    }
    return out;
}
