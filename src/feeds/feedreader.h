// Reading a feed's bytes: RSS 2.0, RSS 1.0 (RDF) and Atom 1.0.
#pragma once

#include "feeds/feeditem.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

struct FeedRead {
    FeedContent content;
    // Empty when the bytes read as a feed; otherwise why not, in a few words for the user.
    QString error;
};

// The feed in these bytes, at most maxItems of its items. charset is the one the server named
// in its Content-Type (empty when none); the bytes' own byte order mark or XML declaration
// decides otherwise. Never fetches anything and never expands entities beyond a small limit.
FeedRead ReadFeed(const QByteArray& bytes, const QByteArray& charset, int maxItems);

// A title as one plain line: HTML tags dropped, entities replaced, line breaks and runs of
// blanks made one space, no blank at either end.
QString PlainTitle(QStringView markup);
