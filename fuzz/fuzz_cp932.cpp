// Fuzzes the CP932 codec: decoding then encoding gives back every byte string unchanged, the
// decoded text survives another encode and decode, and encoding any UTF-16 text (lone
// surrogates and escape characters included) gives bytes that round-trip in turn.
#include "text/cp932.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A broken property ends the run; libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, line, what);
    std::abort();
}
#define CHECK(condition) ((condition) ? void() : fail(#condition, __LINE__))

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = decodeCp932(bytes);
    CHECK(text.size() <= bytes.size());
    CHECK(encodeCp932(text) == bytes);
    CHECK(decodeCp932(encodeCp932(text)) == text);

    // The same bytes taken as UTF-16 text.
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        utf16[qsizetype(i / 2)] = QChar(char16_t(data[i] | data[i + 1] << 8));
    const QByteArray encoded = encodeCp932(utf16);
    CHECK(encoded.size() <= 2 * utf16.size());
    CHECK(encodeCp932(decodeCp932(encoded)) == encoded);
    return 0;
}
