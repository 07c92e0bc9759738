/*
 * Reads the RFC 822 form by hand and leaves most of the ISO form to Qt. The first is split at
 * spaces, and small helpers read the month, time and zone from one field each, reporting failure
 * as 0, an invalid QTime or a cleared flag, which the caller turns into an invalid QDateTime. Both
 * routes take the clock reading first and bring it to UTC last.
 */
#include "feeds/feeddate.h"

#include <QStringList>

namespace {

// Only the first three letters count, so "December" gives 12 as "Dec" does; 0 means no month.
int monthOf(QStringView name)
{
    static const QStringView months[] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                         u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
    const QStringView head = name.left(3);
    for (int i = 0; i < 12; ++i) {
        if (head.compare(months[i], Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

// The zone's offset from UTC in seconds; a name not known reads as UTC, as RFC 822 asks.
int zoneOffset(QStringView zone, bool* ok)
{
    *ok = true;
    if (zone.size() == 5 && (zone[0] == u'+' || zone[0] == u'-')) {
        bool digits = false;
        const int value = zone.sliced(1).toInt(&digits);
        // Hours and minutes are packed in one number: "0330" reads as 330, so 3 and 30, which make
        // 12600 seconds.
        const int hours = value / 100, minutes = value % 100;
        if (!digits || minutes >= 60 || hours >= 24) {
            *ok = false;
            return 0;
        }
        return (zone[0] == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    static const struct {
        QStringView name;
        int hours;
    } names[] = {{u"EST", -5}, {u"EDT", -4}, {u"CST", -6}, {u"CDT", -5}, {u"MST", -7},
                 {u"MDT", -6}, {u"PST", -8}, {u"PDT", -7}, {u"JST", 9}};
    for (const auto& known : names) {
        if (zone.compare(known.name, Qt::CaseInsensitive) == 0)
            return known.hours * 3600;
    }
    return 0;
}

QTime timeOf(QStringView text)
{
    const auto parts = text.split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    bool ok = true;
    int values[3] = {0, 0, 0};
    // An empty part, a part longer than two characters or one that is no number ends the loop with
    // ok false; missing seconds stay 0. QTime checks the ranges, so 25:00 comes out invalid.
    for (qsizetype i = 0; i < parts.size() && ok; ++i)
        values[i] = parts[i].size() <= 2 ? parts[i].toInt(&ok) : (ok = false, 0);
    return ok ? QTime(values[0], values[1], values[2]) : QTime();
}

} // namespace

QDateTime FeedDateFromRfc822(QStringView text)
{
    QList<QStringView> fields;
    for (QStringView field : text.trimmed().split(u' ', Qt::SkipEmptyParts))
        fields.append(field);
    // "Mon," or "Mon" before the day.
    if (!fields.isEmpty() && !fields.first().isEmpty() && !fields.first()[0].isDigit())
        fields.removeFirst();
    // Day, month, year and time must be left; only the zone after them is optional.
    if (fields.size() < 4)
        return {};
    bool ok = false;
    const int day = fields[0].toInt(&ok);
    const int month = monthOf(fields[1]);
    if (!ok || month == 0 || fields[1].size() < 3)
        return {};
    int year = fields[2].toInt(&ok);
    if (!ok || (fields[2].size() != 2 && fields[2].size() != 4))
        return {};
    // 49 becomes 2049 and 50 becomes 1950.
    if (fields[2].size() == 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, month, day);
    const QTime time = timeOf(fields[3]);
    if (!date.isValid() || !time.isValid())
        return {};
    int offset = 0;
    if (fields.size() > 4) {
        offset = zoneOffset(fields[4], &ok);
        if (!ok)
            return {};
    }
    // A zone ahead of UTC is subtracted: 10:00 at +0900 is 01:00 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

QDateTime FeedDateFromIso8601(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    QString full = trimmed;
    if (trimmed.size() == 4)
        full += QStringLiteral("-01-01");
    else if (trimmed.size() == 7)
        full += QStringLiteral("-01");
    if (full.size() == 10) {
        const QDate date = QDate::fromString(full, Qt::ISODate);
        return date.isValid() ? QDateTime(date, QTime(0, 0), Qt::UTC) : QDateTime();
    }
    QDateTime read = QDateTime::fromString(full, Qt::ISODateWithMs);
    if (!read.isValid())
        return {};
    // Without a zone Qt reads local time. The clock reading is relabelled, not converted, so 10:00
    // stays 10:00 in UTC.
    if (read.timeSpec() == Qt::LocalTime)
        read = QDateTime(read.date(), read.time(), Qt::UTC);
    return read.toUTC();
}
