// libFuzzer target: thumbnail cache archives from arbitrary bytes. A cache read from them must archive
// and read again with the same entries; any other outcome but a crash, a hang or a sanitizer report
// is fine.
#include "DVDUtils/Thumbnails/ThumbnailCache.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto cache =
        ThumbnailCache::cacheWithArchivedData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!cache)
        return 0;
    if (cache->getCapacity() > cache->getMaxCapacity())
        __builtin_trap();
    const auto again = ThumbnailCache::cacheWithArchivedData(cache->archivedData());
    if (!again || again->entryCount() != cache->entryCount())
        __builtin_trap();
    return 0;
}
