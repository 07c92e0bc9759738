// Fuzzes the integer reading rules of the settings store against a small reference written
// from the rules themselves, which compares digit strings instead of doing arithmetic: the two
// must agree on every input, and every 32-bit value written in decimal or in hexadecimal with
// "0x" or "$" reads back as itself.
#include "settings/inisettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

// A broken property ends the run; libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, line, what);
    std::abort();
}
#define CHECK(condition) ((condition) ? void() : fail(#condition, __LINE__))

std::string_view withoutLeadingZeros(std::string_view digits)
{
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    return digits;
}

// Digit strings of equal base compare by length, then as text.
bool notAbove(std::string_view digits, std::string_view limit)
{
    digits = withoutLeadingZeros(digits);
    return digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit);
}

std::optional<std::int32_t> referenceParse(std::string text)
{
    // "0x" or "0X" opening a string of more than two characters stands for "$".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.replace(0, 2, "$");
    std::string_view rest(text);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '$') {
        rest.remove_prefix(1);
        if (rest.empty() || rest.find_first_not_of("0123456789abcdefABCDEF") != rest.npos)
            return std::nullopt;
        std::string upper(withoutLeadingZeros(rest));
        for (char& c : upper)
            c = (c >= 'a' && c <= 'f') ? char(c - 'a' + 'A') : c;
        if (!notAbove(upper, "FFFFFFFF"))
            return std::nullopt;
        return std::int32_t(std::uint32_t(std::stoul(upper, nullptr, 16)));
    }
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty() || rest.find_first_not_of("0123456789") != rest.npos)
        return std::nullopt;
    if (!notAbove(rest, negative ? "2147483648" : "2147483647"))
        return std::nullopt;
    const long long magnitude = std::stoll(std::string(withoutLeadingZeros(rest)));
    return std::int32_t(negative ? -magnitude : magnitude);
}

std::string hex(std::uint32_t value, bool upper)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, upper ? "%X" : "%x", value);
    return buffer;
}

void checkReadsAs(const std::string& text, std::int32_t value)
{
    const std::optional<std::int32_t> parsed = ParseIniInt(QByteArray::fromStdString(text));
    CHECK(parsed.has_value() && *parsed == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> parsed = ParseIniInt(QByteArray::fromStdString(text));
    const std::optional<std::int32_t> expected = referenceParse(text);
    if (parsed != expected) {
        std::fprintf(stderr, "\"%s\": read %s%d, the rules give %s%d\n",
                     QByteArray::fromStdString(text).toPercentEncoding(" $+-").constData(),
                     parsed ? "" : "no number ", parsed.value_or(0), expected ? "" : "no number ",
                     expected.value_or(0));
        CHECK(parsed == expected);
    }

    if (size >= 4) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, data, sizeof bits);
        const auto value = std::int32_t(bits);
        checkReadsAs(std::to_string(value), value);
        checkReadsAs("0x" + hex(bits, true), value);
        checkReadsAs("0X" + hex(bits, false), value);
        checkReadsAs("$" + hex(bits, size % 2 == 0), value);
        checkReadsAs("   " + std::to_string(value), value);
    }
    return 0;
}
