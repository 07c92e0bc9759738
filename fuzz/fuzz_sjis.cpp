// Fuzzes the Shift-JIS character stepping: walking a string with CharAt from position 1 must
// yield exactly CountChars characters that tile the string, and CharAt anywhere gives a
// character of 0 to 2 bytes that is the string's own bytes at that position.
#include "text/sjis.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A broken property ends the run; libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, line, what);
    std::abort();
}
#define CHECK(condition) ((condition) ? void() : fail(#condition, __LINE__))

bool inLeadRange(std::uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// What CharAt must return at a position, told from the bytes alone.
std::int32_t expectedLength(const QByteArray& text, std::int32_t position)
{
    if (position < 1 || position > text.size())
        return 0;
    const auto byte = static_cast<std::uint8_t>(text[position - 1]);
    return inLeadRange(byte) && position < text.size() ? 2 : 1;
}

void checkAt(const QByteArray& text, std::int32_t position)
{
    const CharAtResult result = CharAt(text, position);
    const std::int32_t length = expectedLength(text, position);
    CHECK(result.length == length);
    CHECK(result.chr.size() == length);
    if (length > 0)
        CHECK(result.chr == text.mid(position - 1, length));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool leadBytesChecked = [] {
        for (int byte = 0; byte < 256; ++byte)
            CHECK(IsLeadByte(std::uint8_t(byte)) == inLeadRange(std::uint8_t(byte)));
        return true;
    }();
    (void)leadBytesChecked;

    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::int32_t count = CountChars(text);
    CHECK(count >= 0 && count <= text.size());
    CHECK(count >= (text.size() + 1) / 2);

    std::int32_t position = 1;
    std::int32_t walked = 0;
    QByteArray rebuilt;
    for (;;) {
        const CharAtResult result = CharAt(text, position);
        CHECK(result.length >= 0 && result.length <= 2 && result.chr.size() == result.length);
        if (result.length == 0)
            break;
        rebuilt += result.chr;
        position += result.length;
        ++walked;
        CHECK(walked <= count);
    }
    CHECK(walked == count);
    CHECK(position == text.size() + 1);
    CHECK(rebuilt == text);

    // Positions anywhere, trail bytes and out-of-range ones included.
    for (std::int32_t p = -1; p <= text.size() + 1 && p < 64; ++p)
        checkAt(text, p);
    if (size >= 4) {
        std::int32_t position = 0;
        std::memcpy(&position, data, sizeof position);
        checkAt(text, position);
        checkAt(text, std::int32_t(std::uint32_t(position) % std::uint32_t(size + 2)));
    }
    return 0;
}
