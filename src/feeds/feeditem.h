// What a feed says, as read from its bytes: its own title and its items in the feed's order.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

struct FeedItem {
    QString title; // plain text on one line: no markup, no line break, no run of blanks
    QString link; // as the feed gives it; may be empty or any scheme
    QDateTime date; // invalid when the feed gives none or one that does not read
};

struct FeedContent {
    QString title;
    QList<FeedItem> items;
};
