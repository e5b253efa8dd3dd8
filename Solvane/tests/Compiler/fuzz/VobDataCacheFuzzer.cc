// libFuzzer target for the VOB data cache's reader: the input is the cache file. A file is either
// read whole or not at all; what is read must write back to a file that reads again the same.
#include "Compiler/CVobDataCache.h"
#include "CoreUtils/ToolSupport/CArchiver.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/VobDataCacheFuzzer.XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        return std::string(name);
    }();
    return folder;
}

uint32_t LoadTable(const std::string& path, CVobCheckSumTable& table)
{
    CArchiver archiver(path.c_str());
    if (archiver.OpenRead() != 0 || archiver.FileVersion() != CVobDataCache::kFileVersion)
        return 1;
    return table.Load(archiver);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = Folder() + "/VOB_DATA.LAY";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CVobCheckSumTable table;
    if (LoadTable(path, table) != 0) {
        if (table.Count() != 0)
            std::abort(); // never half-read
        return 0;
    }
    const std::string again = Folder() + "/again.LAY";
    {
        CArchiver archiver(again.c_str());
        if (archiver.OpenWrite(CVobDataCache::kFileVersion) != 0 || table.Save(archiver) != 0)
            std::abort();
    }
    CVobCheckSumTable reread;
    if (LoadTable(again, reread) != 0 || reread.Count() != table.Count())
        std::abort();
    for (uint32_t i = 0; i < table.Count(); ++i)
        if (!reread.At(i)->IsEqual(*table.At(i)) ||
            reread.At(i)->mVobuTable.GetNumVobus() != table.At(i)->mVobuTable.GetNumVobus())
            std::abort();
    return 0;
}
