// Shift-JIS (code page 932) character stepping over byte strings: a character is one byte,
// or a lead byte (0x81-0x9F, 0xE0-0xFC) and whatever byte follows it. Trail bytes are not
// checked; a lead byte in the last position is a one-byte character. Positions count from 1.
#pragma once

#include <QByteArray>
#include <cstdint>

bool IsLeadByte(std::uint8_t byte);
std::int32_t CountChars(const QByteArray& text);

struct CharAtResult {
    QByteArray chr; // one or two bytes; empty when no character starts at the position
    std::int32_t length = 0;
};
CharAtResult CharAt(const QByteArray& text, std::int32_t position);
