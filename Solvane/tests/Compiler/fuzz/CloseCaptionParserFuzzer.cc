// libFuzzer target for the closed-caption parser: the first byte picks the time-code format, the
// second the caption start (in seconds), the rest is the caption file. Parsing must end with a
// status, and the user data of every GOP must stay inside a buffer of exactly the size asked for.
#include "Compiler/CCloseCaptionParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto format = ETimeCodeFormat(data[0] % 11);
    const uint64_t start = uint64_t(data[1] % 8) * 27000000;
    CCloseCaptionParser parser(nullptr);
    parser.SetData(data + 2, size - 2);
    if (parser.DoParse(format, start, 600ull * 27000000) != 0)
        return 0;
    const uint32_t first = parser.GetStartFrame();
    for (uint32_t gop = 0; gop < 8; ++gop) {
        const uint32_t count = 2 * (gop % 3 ? 15 : 18);
        uint32_t needed = 0;
        parser.BuildUserData(first + gop * 15, uint8_t(gop & 1), count, nullptr, 0, needed);
        std::vector<uint8_t> buffer(needed);
        uint32_t written = 0;
        if (parser.BuildUserData(first + gop * 15, uint8_t(gop & 1), count, buffer.data(), needed, written) != 0 ||
            written != needed)
            std::abort();
    }
    return 0;
}
