// The bounds that one fetch of a feed keeps, whatever the server does.
#pragma once

#include <QtGlobal>

// The bounds a fetch keeps; tests make them small.
struct FeedLimits {
    qint64 maxBytes = qint64(4) << 20; // the body, counted after decompression
    int stallMs = 30 * 1000; // no byte for this long abandons the transfer
    int transferMs = 120 * 1000; // the whole transfer, however slowly it trickles
    int maxRedirects = 5;
};
