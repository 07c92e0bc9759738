/*
 * Turns a feed's title markup into one line of plain text. The text goes twice through MarkupPass,
 * first with references decoded and then without, and OneLine then folds the blanks and cuts the
 * length. Within a pass a single position moves forward over the input: plain runs are copied
 * whole, and at each "<" or "&" the readers for references, CDATA and tags are tried in turn. A
 * reader that finds nothing leaves the position alone, and the character then counts as text.
 * Named references are looked up in a sorted table, so its order is part of the code's
 * correctness.
 */
#include "feeds/feedmarkup.h"

#include <algorithm>

namespace {

struct NamedEntity {
    const char* name;
    char16_t ch;
};

// Sorted by name (byte order) for a binary search: XML's five, the Latin-1 range of HTML 4 and
// the typographic ones that feeds use.
constexpr NamedEntity NamedEntities[] = {
    {"AElig", 0xC6},    {"Aacute", 0xC1},   {"Acirc", 0xC2},    {"Agrave", 0xC0},
    {"Aring", 0xC5},    {"Atilde", 0xC3},   {"Auml", 0xC4},     {"Ccedil", 0xC7},
    {"Dagger", 0x2021}, {"ETH", 0xD0},      {"Eacute", 0xC9},   {"Ecirc", 0xCA},
    {"Egrave", 0xC8},   {"Euml", 0xCB},     {"Iacute", 0xCD},   {"Icirc", 0xCE},
    {"Igrave", 0xCC},   {"Iuml", 0xCF},     {"Ntilde", 0xD1},   {"OElig", 0x152},
    {"Oacute", 0xD3},   {"Ocirc", 0xD4},    {"Ograve", 0xD2},   {"Oslash", 0xD8},
    {"Otilde", 0xD5},   {"Ouml", 0xD6},     {"Prime", 0x2033},  {"Scaron", 0x160},
    {"THORN", 0xDE},    {"Uacute", 0xDA},   {"Ucirc", 0xDB},    {"Ugrave", 0xD9},
    {"Uuml", 0xDC},     {"Yacute", 0xDD},   {"Yuml", 0x178},    {"aacute", 0xE1},
    {"acirc", 0xE2},    {"acute", 0xB4},    {"aelig", 0xE6},    {"agrave", 0xE0},
    {"amp", 0x26},      {"apos", 0x27},     {"aring", 0xE5},    {"atilde", 0xE3},
    {"auml", 0xE4},     {"bdquo", 0x201E},  {"brvbar", 0xA6},   {"bull", 0x2022},
    {"ccedil", 0xE7},   {"cedil", 0xB8},    {"cent", 0xA2},     {"circ", 0x2C6},
    {"copy", 0xA9},     {"curren", 0xA4},   {"dagger", 0x2020}, {"darr", 0x2193},
    {"deg", 0xB0},      {"divide", 0xF7},   {"eacute", 0xE9},   {"ecirc", 0xEA},
    {"egrave", 0xE8},   {"emsp", 0x2003},   {"ensp", 0x2002},   {"eth", 0xF0},
    {"euml", 0xEB},     {"euro", 0x20AC},   {"frac12", 0xBD},   {"frac14", 0xBC},
    {"frac34", 0xBE},   {"gt", 0x3E},       {"hellip", 0x2026}, {"iacute", 0xED},
    {"icirc", 0xEE},    {"iexcl", 0xA1},    {"igrave", 0xEC},   {"iquest", 0xBF},
    {"iuml", 0xEF},     {"laquo", 0xAB},    {"larr", 0x2190},   {"ldquo", 0x201C},
    {"lrm", 0x200E},    {"lsaquo", 0x2039}, {"lsquo", 0x2018},  {"lt", 0x3C},
    {"macr", 0xAF},     {"mdash", 0x2014},  {"micro", 0xB5},    {"middot", 0xB7},
    {"minus", 0x2212},  {"nbsp", 0xA0},     {"ndash", 0x2013},  {"not", 0xAC},
    {"ntilde", 0xF1},   {"oacute", 0xF3},   {"ocirc", 0xF4},    {"oelig", 0x153},
    {"ograve", 0xF2},   {"ordf", 0xAA},     {"ordm", 0xBA},     {"oslash", 0xF8},
    {"otilde", 0xF5},   {"ouml", 0xF6},     {"para", 0xB6},     {"permil", 0x2030},
    {"plusmn", 0xB1},   {"pound", 0xA3},    {"prime", 0x2032},  {"quot", 0x22},
    {"raquo", 0xBB},    {"rarr", 0x2192},   {"rdquo", 0x201D},  {"reg", 0xAE},
    {"rlm", 0x200F},    {"rsaquo", 0x203A}, {"rsquo", 0x2019},  {"sbquo", 0x201A},
    {"scaron", 0x161},  {"sect", 0xA7},     {"shy", 0xAD},      {"sup1", 0xB9},
    {"sup2", 0xB2},     {"sup3", 0xB3},     {"szlig", 0xDF},    {"thinsp", 0x2009},
    {"thorn", 0xFE},    {"tilde", 0x2DC},   {"times", 0xD7},    {"trade", 0x2122},
    {"uacute", 0xFA},   {"uarr", 0x2191},   {"ucirc", 0xFB},    {"ugrave", 0xF9},
    {"uml", 0xA8},      {"uuml", 0xFC},     {"yacute", 0xFD},   {"yen", 0xA5},
    {"yuml", 0xFF},
};

// The longest name in the table and then some: a longer run after "&" is no reference.
constexpr qsizetype MaxEntityName = 8;
constexpr qsizetype MaxNumericDigits = 8;
constexpr char32_t Replacement = 0xFFFD;

// Compares as strcmp does, with the end of either side counting as 0, so a name that begins
// another sorts before it. The table has to be sorted by this same order, in which capitals come
// before small letters ("ETH" before "Eacute").
int compareName(const char* name, QStringView text)
{
    for (qsizetype i = 0;; ++i) {
        const char16_t a = name[i] ? char16_t(name[i]) : 0;
        const char16_t b = i < text.size() ? text[i].unicode() : 0;
        if (a != b || a == 0)
            return int(a) - int(b);
    }
}

bool isAsciiAlnum(char16_t ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

bool isAsciiBlank(char16_t ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
}

// A character reference's code point as HTML reads it: nothing valid (0, a surrogate, beyond
// U+10FFFF, a control other than a blank) gives U+FFFD.
char32_t referencedCharacter(char32_t value)
{
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return Replacement;
    // Tabs and line breaks pass here because OneLine later folds them into a space.
    if ((value < 0x20 && !isAsciiBlank(char16_t(value))) || (value >= 0x7F && value < 0xA0))
        return Replacement;
    return value;
}

// QString holds UTF-16, so a character beyond U+FFFF takes two units: 0x1F600 goes in as 0xD83D,
// 0xDE00.
void appendCharacter(QString& out, char32_t ch)
{
    if (ch > 0xFFFF) {
        out.append(QChar::highSurrogate(ch));
        out.append(QChar::lowSurrogate(ch));
    } else {
        out.append(QChar(char16_t(ch)));
    }
}

int digitValue(char16_t ch, bool hex)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (hex && ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (hex && ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// "&#...;" at text[at], its "#" at text[at + 1].
qsizetype takeNumericReference(QStringView text, qsizetype at, QString& out)
{
    const qsizetype size = text.size();
    qsizetype i = at + 2;
    const bool hex = i < size && (text[i] == u'x' || text[i] == u'X');
    if (hex)
        ++i;
    const qsizetype digitsFrom = i;
    char32_t value = 0;
    // The bound lets a ninth digit in, one more than allowed, so that the check below can tell a
    // run that is too long. Eight hex digits reach at most 0xFFFFFFFF and still fit value; a ninth
    // may wrap it, but the reference is then refused and value is not used.
    for (int digit = 0; i < size && i - digitsFrom <= MaxNumericDigits; ++i) {
        if ((digit = digitValue(text[i].unicode(), hex)) < 0)
            break;
        value = value * (hex ? 16 : 10) + char32_t(digit);
    }
    const qsizetype digits = i - digitsFrom;
    if (digits == 0 || digits > MaxNumericDigits || i >= size || text[i] != u';')
        return 0;
    appendCharacter(out, referencedCharacter(value));
    // The length runs from "&" through ";": in "&#65;" at 0, i stops at 4 and 5 is returned.
    return i + 1 - at;
}

// The reference at text[at] ("&..."), appended to out; returns its length, or 0 when there is
// none (the "&" is then text of its own).
qsizetype takeReference(QStringView text, qsizetype at, QString& out)
{
    const qsizetype size = text.size();
    if (at + 1 < size && text[at + 1] == u'#')
        return takeNumericReference(text, at, out);
    const qsizetype nameFrom = at + 1;
    qsizetype i = nameFrom;
    while (i < size && i - nameFrom <= MaxEntityName && isAsciiAlnum(text[i].unicode()))
        ++i;
    // The ";" is required, so the "&" in "AT&T" or "a&b=1" stays text.
    if (i == nameFrom || i >= size || text[i] != u';')
        return 0;
    const char16_t ch = HtmlEntityCharacter(text.sliced(nameFrom, i - nameFrom));
    if (ch == 0)
        return 0;
    out.append(QChar(ch));
    return i + 1 - at;
}

// A "<" followed by a blank or a digit, as in "a < b" or "<3", opens no tag and is kept.
bool startsTag(QStringView text, qsizetype at)
{
    if (at + 1 >= text.size())
        return false;
    const char16_t next = text[at + 1].unicode();
    return (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/'
        || next == '!' || next == '?';
}

// Tags after which the text reads as a new line: a space stands for them.
bool breaksLine(QStringView tag)
{
    static const QStringView names[]
        = {u"br", u"p",  u"div", u"li", u"tr", u"td", u"th", u"h1",        u"h2",
           u"h3", u"h4", u"h5",  u"h6", u"hr", u"dd", u"dt", u"blockquote"};
    // The name ends at the first character that is no letter or digit, so "/p", "br/" and "p
    // class=x" give "p", "br" and "p". Closing tags therefore break the line as opening ones do.
    qsizetype from = tag.startsWith(u'/') ? 1 : 0;
    qsizetype to = from;
    while (to < tag.size() && isAsciiAlnum(tag[to].unicode()))
        ++to;
    const QStringView name = tag.sliced(from, to - from);
    return std::any_of(std::begin(names), std::end(names), [&](QStringView known) {
        return name.compare(known, Qt::CaseInsensitive) == 0;
    });
}

// One pass over the markup: tags dropped (a space for those that break a line), CDATA sections
// unwrapped, and references replaced when asked to. A "<" that opens no tag, or whose tag never
// closes, is text; once no ">" is left, none is searched for again, so the pass stays linear.
class MarkupPass {
public:
    // m_noCloseFrom starts past the end of the text, a place m_at never reaches, so tags are
    // searched for until a search fails.
    MarkupPass(QStringView text, bool decodeReferences)
        : m_text(text), m_decodeReferences(decodeReferences), m_noCloseFrom(text.size() + 1)
    {
        m_out.reserve(text.size());
    }

    QString run()
    {
        const qsizetype size = m_text.size();
        while (m_at < size) {
            takePlainRun();
            if (m_at >= size)
                break;
            // CDATA has to be tried before tags: its "<!" also passes startsTag, and takeTag would
            // drop everything up to the first ">", content included. When no reader takes
            // anything, one character is copied, so every round moves on and the loop ends.
            if (!takeReference() && !takeCdata() && !takeTag())
                m_out.append(m_text[m_at++]);
        }
        return m_out;
    }

private:
    bool special(QChar ch) const { return ch == u'<' || (ch == u'&' && m_decodeReferences); }

    // A run of plain text goes over at once.
    void takePlainRun()
    {
        qsizetype end = m_at;
        while (end < m_text.size() && !special(m_text[end]))
            ++end;
        m_out.append(m_text.sliced(m_at, end - m_at));
        m_at = end;
    }

    bool takeReference()
    {
        if (m_text[m_at] != u'&')
            return false;
        const qsizetype taken = ::takeReference(m_text, m_at, m_out);
        m_at += taken;
        return taken > 0;
    }

    bool takeCdata()
    {
        if (!m_text.sliced(m_at).startsWith(u"<![CDATA["))
            return false;
        const qsizetype from = m_at + 9;
        const qsizetype end = m_text.indexOf(u"]]>", from);
        // A section that is never closed runs to the end of the text. The content is copied as it
        // stands, without decoding references or dropping tags in this pass.
        const qsizetype to = end < 0 ? m_text.size() : end;
        m_out.append(m_text.sliced(from, to - from));
        m_at = end < 0 ? m_text.size() : end + 3;
        return true;
    }

    bool takeTag()
    {
        if (m_at >= m_noCloseFrom || !startsTag(m_text, m_at))
            return false;
        const qsizetype close = m_text.indexOf(u'>', m_at + 1);
        if (close < 0) {
            // No ">" follows this place, so each later "<" is refused at once instead of scanning
            // to the end again.
            m_noCloseFrom = m_at;
            return false;
        }
        if (breaksLine(m_text.sliced(m_at + 1, close - m_at - 1)))
            m_out.append(u' ');
        m_at = close + 1;
        return true;
    }

    const QStringView m_text;
    const bool m_decodeReferences;
    qsizetype m_noCloseFrom; // from here on no ">" is left
    qsizetype m_at = 0;
    QString m_out;
};

} // namespace

char16_t HtmlEntityCharacter(QStringView name)
{
    // lower_bound gives the first entry not below name, which may be a different entity or the end
    // of the table; hence the test for equality that follows.
    const auto found = std::lower_bound(std::begin(NamedEntities), std::end(NamedEntities), name,
                                        [](const NamedEntity& entity, QStringView key) {
                                            return compareName(entity.name, key) < 0;
                                        });
    if (found == std::end(NamedEntities) || compareName(found->name, name) != 0)
        return 0;
    return found->ch;
}

// Blanks are only noted when met and written as one space before the next character kept, so
// leading and trailing ones vanish. maxUnits counts UTF-16 units, and a negative value gives an
// empty string.
QString OneLine(QStringView text, qsizetype maxUnits)
{
    const qsizetype size = text.size();
    // The result can't outgrow the input: each unit kept writes one unit, and a space stands for
    // at least one blank skipped. The buffer is thus allocated once, filled through pointers and
    // shortened at the end.
    QString out(std::max<qsizetype>(0, std::min(size, maxUnits)), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* const end = begin + out.size();
    char16_t* to = begin;
    bool blankPending = false;
    for (qsizetype i = 0; i < size && to < end; ++i) {
        const char16_t ch = text[i].unicode();
        if (isAsciiBlank(ch) || ch == 0xA0 || ch == 0x85 || ch == 0x2028 || ch == 0x2029) {
            blankPending = to != begin;
            continue;
        }
        // Other controls disappear without a trace; a blank pending before them still counts.
        if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0))
            continue;
        if (blankPending) {
            *to++ = u' ';
            blankPending = false;
        }
        // A surrogate pair is written whole or, with fewer than two units left, not at all, so the
        // cut never splits a character. A surrogate without its partner becomes U+FFFD below.
        if (QChar::isHighSurrogate(ch) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            if (end - to < 2)
                break;
            *to++ = ch;
            *to++ = text[++i].unicode();
        } else if (to == end) {
            break;
        } else {
            *to++ = QChar::isSurrogate(ch) ? char16_t(Replacement) : ch;
        }
    }
    // The space may have gone out before the next character proved not to fit: "a b" with maxUnits
    // 2 has written "a " by then and gives "a".
    if (to != begin && to[-1] == u' ')
        --to;
    out.truncate(to - begin);
    return out;
}

QString PlainTitleCut(QStringView markup, qsizetype maxUnits)
{
    // The first pass gives escaped markup ("&lt;b&gt;") as tags, which the second drops; the
    // second leaves references alone, so "&amp;lt;" stays the text "&lt;".
    const QString decoded = MarkupPass(markup, true).run();
    // The cut comes last, so maxUnits measures the visible text and not the markup:
    // "&lt;b&gt;Hi&lt;/b&gt;" becomes "<b>Hi</b>", then "Hi", which counts as 2.
    return OneLine(MarkupPass(decoded, false).run(), maxUnits);
}
