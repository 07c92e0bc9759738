// The text of a feed's titles: HTML's named and numeric character references, tags dropped,
// and the one-line form a headline takes. No XML here: the reader hands over what the XML
// parser made of an element.
#pragma once

#include <QString>
#include <QStringView>

// The longest title kept, in UTF-16 units: the display shows at most 4,096 bytes of a line and
// a character takes at least one byte and at most two units, so this never cuts what it shows.
constexpr qsizetype MaxTitleUnits = 2 * 4096;

// The character of an HTML named reference without its "&" and ";" ("amp", "eacute"), or 0 for
// a name not in the table. The table holds XML's five, Latin-1's and the typographic ones.
char16_t HtmlEntityCharacter(QStringView name);

// The text with runs of ASCII blanks, line breaks and no-break spaces as one space, control
// characters dropped, a lone surrogate as U+FFFD, no space at either end, and cut to at most
// maxUnits (a pair of surrogates is never split). The ideographic space is text and stays.
QString OneLine(QStringView text, qsizetype maxUnits = MaxTitleUnits);

// PlainTitle (feedreader.h) with a bound on the result; the work stays linear in the
// markup's length.
QString PlainTitleCut(QStringView markup, qsizetype maxUnits);
