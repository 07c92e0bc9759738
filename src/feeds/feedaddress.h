// Feed addresses as the user enters them.
#pragma once

#include <QString>
#include <QUrl>

// Why this text cannot be a feed's address (a few words for the user, in the interface's
// language), or empty when it can: an absolute http, https or file address with no space.
QString FeedAddressFault(const QString& text);
// The address as it may be shown or printed: without its password.
QString ShownFeedAddress(const QUrl& address);
