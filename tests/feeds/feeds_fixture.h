// What the feeds' transfer and service tests share: their fixture files and the small bounds
// under which a slow server ends a transfer within a second or two.
#pragma once

#include "feeds/feedlimits.h"

#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(PIMMSG_FIXTURES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline FeedLimits smallLimits()
{
    FeedLimits limits;
    limits.maxBytes = qint64(64) * 1024;
    limits.stallMs = 300;
    limits.transferMs = 1500;
    return limits;
}
