/*
 * Steps by the lead byte alone, so adding CharAt's length to a position moves on exactly as
 * CountChars does.
 */
#include "text/sjis.h"

bool IsLeadByte(std::uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::int32_t CountChars(const QByteArray& text)
{
    const qsizetype n = text.size();
    if (n < 1)
        return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.constData());
    std::int32_t count = 0;
    // Zero-based index here; a lead byte joins the next one only when one follows.
    for (qsizetype i = 0; i < n; ++count)
        i += (IsLeadByte(bytes[i]) && i + 1 < n) ? 2 : 1;
    return count;
}

CharAtResult CharAt(const QByteArray& text, std::int32_t position)
{
    const qsizetype n = text.size();
    if (position < 1 || position > n)
        return {};
    const qsizetype i = position - 1;
    // For the bytes 82 A0, position 1 gives both; position 2 gives A0 alone, since nothing checks
    // that a character starts there.
    if (IsLeadByte(static_cast<std::uint8_t>(text[i])) && position < n)
        return {text.mid(i, 2), 2};
    return {text.mid(i, 1), 1};
}
