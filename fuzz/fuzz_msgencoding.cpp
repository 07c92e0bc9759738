// Fuzzes the message file encodings: whatever encoding the rules give a byte string, decoding
// then encoding in it gives the bytes back, and so does the same string read as UTF-8 behind a
// byte order mark (broken sequences and all); a text decoded from UTF-8 survives another round.
// Whatever encoding a followed file had or the user chose, its bytes come back too.
#include "text/msgencoding.h"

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
    const MessageEncoding detected = detectMessageEncoding(bytes);
    if (detected == MessageEncoding::Utf8)
        CHECK(isValidUtf8(bytes));
    CHECK(encodeMessageText(decodeMessageBytes(bytes, detected), detected) == bytes);

    for (const MessageEncoding current :
         {MessageEncoding::ShiftJis, MessageEncoding::Utf8, MessageEncoding::Utf8Bom}) {
        const MessageEncoding followed = followedMessageEncoding(bytes, "\x82\xA0", current);
        CHECK(encodeMessageText(decodeMessageBytes(bytes, followed), followed) == bytes);
    }
    const MessageEncoding chosen = chooseMessageEncoding(bytes, MessageEncodingChoice::Utf8);
    CHECK(encodeMessageText(decodeMessageBytes(bytes, chosen), chosen) == bytes);

    const QByteArray marked = QByteArray("\xEF\xBB\xBF", 3) + bytes;
    CHECK(detectMessageEncoding(marked) == MessageEncoding::Utf8Bom);
    const QString text = decodeMessageBytes(marked, MessageEncoding::Utf8Bom);
    CHECK(encodeMessageText(text, MessageEncoding::Utf8Bom) == marked);
    CHECK((countEscapedBytes(text) == 0) == isValidUtf8(bytes));
    CHECK(decodeMessageBytes(encodeMessageText(text, MessageEncoding::Utf8), MessageEncoding::Utf8)
          == text);
    return 0;
}
