// libFuzzer target: HD subpicture units read back from arbitrary bytes. Any outcome but a crash, a
// hang or a sanitizer report is fine; a unit that reads writes itself again, and those bytes read
// back to the same unit.
#include "DVDUtils/RLEncoder/CHDSPUnit.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CHDSPUnit unit(1);
    size_t consumed = 0;
    if (unit.ReadFrom(data, size, &consumed) != 0) {
        if (!unit.Sequences().empty() || unit.GetPixelDataLength() != 0)
            __builtin_trap(); // a refused unit keeps nothing
        return 0;
    }
    if (consumed > size || unit.Sequences().empty() || unit.GetPixelDataLength() == 0)
        __builtin_trap();
    const std::vector<uint8_t> written = unit.Bytes();
    if (written.empty() || written.size() != unit.Size())
        __builtin_trap();
    CHDSPUnit again(0);
    if (again.ReadFrom(written.data(), written.size()) != 0 || again.Bytes() != written)
        __builtin_trap();
    return 0;
}
