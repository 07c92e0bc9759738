/*
 * Derives the length and the second byte's range from the lead byte, then checks the bytes that
 * follow.
 */
#include "text/utf8.h"

int Utf8SequenceAt(const unsigned char* data, qsizetype size, qsizetype i)
{
    // Read before any bounds check, so i must lie within size.
    const unsigned lead = data[i];
    if (lead < 0x80)
        return 1;
    int length;
    unsigned low = 0x80, high = 0xBF; // the range of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 80 80 would be an overlong U+0000, and ED A0 80 the surrogate U+D800.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > size)
        return 0;
    if (data[i + 1] < low || data[i + 1] > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (data[i + k] < 0x80 || data[i + k] > 0xBF)
            return 0;
    }
    return length;
}
