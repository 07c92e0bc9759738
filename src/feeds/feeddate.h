// The dates of feed items: RSS's (the e-mail form of RFC 822, "Mon, 21 Dec 2026 10:00:00 +0900")
// and those of Atom and Dublin Core (ISO 8601 as W3C profiles it, "2026-12-21T10:00:00+09:00").
#pragma once

#include <QDateTime>
#include <QStringView>

// The instant in UTC, or an invalid QDateTime when the text is no such date. The weekday and
// the seconds may be missing, a two-digit year is of 1950-2049, and a zone is an offset, "GMT",
// "UT", "Z", a North American zone or "JST"; another name reads as UTC.
QDateTime FeedDateFromRfc822(QStringView text);
// A full date with or without a time ("2026-12-21", "2026-12-21T10:00Z", fractions of a
// second), a year and month ("2026-12") or a year; a time without a zone is UTC.
QDateTime FeedDateFromIso8601(QStringView text);
