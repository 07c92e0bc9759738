// The last good copy of each feed, kept between runs so that a start without a network shows
// its headlines at once: the body as the server sent it (after decompression) and what a
// conditional request and the reader need again (ETag, Last-Modified, the charset).
//
// One file per feed in the cache folder, named after a hash of its address. The folder is
// made readable by the user only; one that is not the user's, or that others may write, is
// refused, and a file in it that is a link or is not the user's is never read.
#pragma once

#include <QByteArray>
#include <QString>

struct FeedCopy {
    QByteArray bytes;
    QByteArray etag;
    QByteArray lastModified;
    QByteArray charset;
};

// The cache file of this address in folder.
QString FeedCacheFile(const QString& folder, const QString& address);
// The copy kept for address; false when there is none that may be read (missing, larger than
// maxBytes, not a regular file of the user's own, or not written by WriteFeedCopy).
bool ReadFeedCopy(const QString& folder, const QString& address, qint64 maxBytes, FeedCopy& copy);
// Keeps copy for address, making the folder where it is missing; empty when written, otherwise
// why not, for the user.
QString WriteFeedCopy(const QString& folder, const QString& address, const FeedCopy& copy);
