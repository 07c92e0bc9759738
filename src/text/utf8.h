// UTF-8 as the message files and the file names read it: one strict rule for where a sequence
// is well formed, so that every byte string has at most one decoding.
#pragma once

#include <QtGlobal>

// The length of the well-formed UTF-8 sequence at data[i] (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when the bytes there are none.
int Utf8SequenceAt(const unsigned char* data, qsizetype size, qsizetype i);
