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
    const qsizetype size = text.size();
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* to = begin;
    for (qsizetype from = 0; from < size; ++from) {
        const char16_t ch = begin[from];
        if (!isEscape(ch)) {
            *to++ = ch;
            continue;
        }
        const unsigned byte = ch - EscapeBase;
        char16_t shown = Replacement;
        if (isLeadByte(byte) && from + 1 < size && isEscape(begin[from + 1])
            && isTrailByte(begin[from + 1] - EscapeBase)) {
            const unsigned trail = begin[++from] - EscapeBase;
            shown = duplicateCodes().value(quint16(byte << 8 | trail), Replacement);
        }
        *to++ = shown;
    }
    text.truncate(to - begin);
    return text;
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

// Text in one of the JIS encodings, made of Shift-JIS bytes where JIS X 0208 and the half-width
// katakana are concerned, and of the system's converter for JIS X 0212 (which has no Shift-JIS
// form; EUC-JP as Windows and the web write it also keeps the IBM extensions there).
class JisText {
public:
    // The Shift-JIS made of a JIS encoding's bytes is never longer than those bytes.
    explicit JisText(qsizetype inputSize)
        : m_shiftJis(inputSize, Qt::Uninitialized), m_begin(m_shiftJis.data()), m_out(m_begin),
          m_end(m_begin + inputSize)
    {
        m_text.reserve(inputSize);
    }
    ~JisText()
    {
        if (m_jisX0212Open)
            iconv_close(m_jisX0212);
    }
    JisText(const JisText&) = delete;
    JisText& operator=(const JisText&) = delete;

    void byte(unsigned value)
    {
        Q_ASSERT(m_out < m_end);
        *m_out++ = char(value);
    }
    void none() { byte(static_cast<unsigned char>(NoCharacter)); }

    // JIS X 0208 row and cell bytes (0x21-0x7E each) as Shift-JIS: two rows share a lead byte.
    void jisX0208(unsigned j1, unsigned j2)
    {
        const unsigned lead = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
        const unsigned trail = (j1 & 1) ? j2 + (j2 >= 0x60 ? 0x20 : 0x1F) : j2 + 0x7E;
        byte(lead);
        byte(trail);
    }

    void jisX0212(unsigned j1, unsigned j2)
    {
        flush();
        m_text.append(QChar(jisX0212Character(j1, j2)));
    }

    QString finish()
    {
        flush();
        return m_text;
    }

private:
    void flush()
    {
        if (m_out != m_begin) {
            m_text.append(decodeShiftJis(QByteArray::fromRawData(m_begin, m_out - m_begin)));
            m_out = m_begin;
        }
    }

    char16_t jisX0212Character(unsigned j1, unsigned j2)
    {
        if (!m_jisX0212Open) {
            m_jisX0212 = iconv_open("UTF-16LE", "EUC-JP-MS");
            // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure value
            m_jisX0212Open = m_jisX0212 != reinterpret_cast<iconv_t>(-1);
            if (!m_jisX0212Open)
                return Replacement;
        }
        char in[3] = {char(0x8F), char(j1 | 0x80), char(j2 | 0x80)};
        char16_t out[2] = {0, 0};
        char* inPtr = in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = sizeof in, outLeft = sizeof out;
        iconv(m_jisX0212, nullptr, nullptr, nullptr, nullptr);
        const bool converted = iconv(m_jisX0212, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1);
        return converted && inLeft == 0 && outLeft == sizeof(char16_t) ? out[0] : Replacement;
    }

    QByteArray m_shiftJis;
    char* const m_begin;
    char* m_out;
    char* const m_end;
    QString m_text;
    iconv_t m_jisX0212 {};
    bool m_jisX0212Open = false;
};

bool isJisByte(unsigned byte)
{
    return byte >= 0x21 && byte <= 0x7E;
}

bool isEucByte(unsigned byte)
{
    return byte >= 0xA1 && byte <= 0xFE;
}

QString decodeEucJp(const QByteArray& bytes)
{
    JisText text(bytes.size());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned byte = in[i];
        const unsigned next = i + 1 < size ? in[i + 1] : 0;
        if (byte < 0x80) {
            text.byte(byte);
            ++i;
        } else if (byte == 0x8E && next >= 0xA1 && next <= 0xDF) {
            text.byte(next); // half-width katakana
            i += 2;
        } else if (byte == 0x8F && isEucByte(next) && i + 2 < size && isEucByte(in[i + 2])) {
            text.jisX0212(next & 0x7F, in[i + 2] & 0x7F);
            i += 3;
        } else if (isEucByte(byte) && isEucByte(next)) {
            text.jisX0208(byte & 0x7F, next & 0x7F);
            i += 2;
        } else {
            text.none();
            ++i;
        }
    }
    return text.finish();
}

// ISO-2022-JP (RFC 1468) and what mailers and sites add to it: JIS X 0201 katakana by ESC ( I,
// by shifting out or as eight-bit bytes, and JIS X 0212 (ESC $ ( D). The other sets of
// ISO-2022-JP-2 read as U+FFFD.
class Iso2022JpDecoder {
public:
    explicit Iso2022JpDecoder(const QByteArray& bytes) : m_bytes(bytes), m_text(bytes.size()) { }

    QString decode()
    {
        const qsizetype size = m_bytes.size();
        while (m_at < size) {
            const unsigned byte = at(0);
            if (byte == 0x1B)
                takeEscape();
            else if (byte == 0x0E || byte == 0x0F)
                shift(byte == 0x0E);
            else if (isSameInEverySet(byte))
                takeByte(byte);
            else if (byte >= 0x80)
                takeNone();
            else
                takeInSet(byte);
        }
        return m_text.finish();
    }

private:
    enum class Set { Ascii, Katakana, JisX0208, JisX0212, Other };

    // A blank, a line end or a control, and eight-bit katakana (as some mailers sent it).
    static bool isSameInEverySet(unsigned byte)
    {
        return byte < 0x21 || byte == 0x7F || (byte >= 0xA1 && byte <= 0xDF);
    }

    unsigned at(qsizetype offset) const
    {
        const qsizetype i = m_at + offset;
        return i < m_bytes.size() ? static_cast<unsigned char>(m_bytes[i]) : 0;
    }

    bool escapeIs(const char* sequence) const
    {
        return QByteArrayView(m_bytes).sliced(m_at).startsWith(sequence);
    }

    void takeEscape()
    {
        static const struct {
            const char* sequence;
            Set set;
        } escapes[] = {
            {"\x1B(B", Set::Ascii},     {"\x1B(J", Set::Ascii},     {"\x1B(I", Set::Katakana},
            {"\x1B$@", Set::JisX0208},  {"\x1B$B", Set::JisX0208},  {"\x1B$(B", Set::JisX0208},
            {"\x1B$(@", Set::JisX0208}, {"\x1B$(D", Set::JisX0212}, {"\x1B$A", Set::Other},
            {"\x1B$(C", Set::Other},    {"\x1B.A", Set::Other},     {"\x1B.F", Set::Other},
        };
        for (const auto& escape : escapes) {
            if (escapeIs(escape.sequence)) {
                m_set = escape.set;
                m_at += qsizetype(qstrlen(escape.sequence));
                return;
            }
        }
        takeNone();
    }

    void shift(bool out)
    {
        if (out && m_set != Set::Katakana)
            m_beforeShift = m_set;
        m_set = out ? Set::Katakana : m_beforeShift;
        ++m_at;
    }

    void takeByte(unsigned byte)
    {
        m_text.byte(byte);
        ++m_at;
    }

    void takeNone()
    {
        m_text.none();
        ++m_at;
    }

    void takeInSet(unsigned byte)
    {
        switch (m_set) {
        case Set::Ascii:
            takeByte(byte);
            return;
        case Set::Katakana:
            takeByte(byte <= 0x5F ? byte + 0x80 : byte);
            return;
        case Set::JisX0208:
        case Set::JisX0212:
        case Set::Other:
            break;
        }
        if (!isJisByte(at(1))) {
            takeNone();
            return;
        }
        if (m_set == Set::JisX0208)
            m_text.jisX0208(byte, at(1));
        else if (m_set == Set::JisX0212)
            m_text.jisX0212(byte, at(1));
        else
            m_text.none();
        m_at += 2;
    }

    const QByteArray& m_bytes;
    qsizetype m_at = 0;
    Set m_set = Set::Ascii;
    Set m_beforeShift = Set::Ascii;
    JisText m_text;
};

} // namespace

FeedCharset DetectFeedCharset(const QByteArray& bytes, const QByteArray& charset)
{
    FeedCharset found;
    // A byte order mark is never wrong; a server's charset often is its default for every file.
    const qsizetype bom = byteOrderMark(bytes, &found.encoding);
    if (bom > 0) {
        found.bomSize = bom;
        return found;
    }
    if (charsetOf(charset, &found)) {
        // "UTF-16" without a mark is big-endian, unless its first character says otherwise.
        if (found.encoding == FeedEncoding::Utf16Be && bytes.startsWith(QByteArray("<\0", 2))
            && charset.trimmed().compare("utf-16", Qt::CaseInsensitive) == 0)
            found.encoding = FeedEncoding::Utf16Le;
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
        return decodeEucJp(body);
    case FeedEncoding::Iso2022Jp:
        return Iso2022JpDecoder(body).decode();
    case FeedEncoding::Other:
        break;
    }
    QStringDecoder decoder(charset.name.constData());
    return decoder.isValid() ? decoder.decode(body)
                             : QStringDecoder(QStringDecoder::Utf8).decode(body);
}
