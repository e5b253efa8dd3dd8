// libFuzzer target for the HD caption parser: the first byte picks the time-code format, the second
// the movie's start (in seconds), the rest is the caption file. Parsing must end with a status; after a
// successful parse every GOP's user data must fit the video input's 256-byte buffer when it says so,
// and words outside the table must read as empty.
#include "Compiler/CHDCloseCaptionParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto format = ETimeCodeFormat(data[0] % 11);
    const uint64_t start = uint64_t(data[1] % 8) * 27000000;
    CHDCloseCaptionParser parser(nullptr);
    parser.SetData(data + 2, size - 2);
    const int32_t status = parser.DoParse(format, start, 600ull * 27000000);
    if (status != 0)
        return 0;
    if (parser.GetField0Data(parser.GetTableStopFrame()) != 0x8080 || parser.GetField1Data(0) != 0x8080)
        std::abort();
    uint8_t buffer[256];
    const uint32_t first = parser.GetTableStartFrame();
    for (uint32_t gop = 0; gop < 8; ++gop) {
        const uint32_t fields = 1 + (gop * 37) % 90; // up to 90 fields: more than the buffer takes
        uint32_t written = 0;
        const int32_t built = parser.BuildUserData(first + gop * 15, uint8_t(gop & 1), fields, buffer, sizeof buffer, written);
        const bool fits = 9 + 3 * fields <= sizeof buffer;
        if ((built == 0) != fits || written != 9 + 3 * fields)
            std::abort();
    }
    return 0;
}
