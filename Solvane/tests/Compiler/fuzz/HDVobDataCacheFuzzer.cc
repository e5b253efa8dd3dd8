// libFuzzer target for the HD DVD build cache's reader: the input is "VOB_DATA.LAY". A damaged record
// ends the table there with the records before it kept; what is read must write back to a file that
// reads again the same, whole.
#include "CoreUtils/ToolSupport/CArchiver.h"
#include "HDCompiler/CHDVobDataCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& HDFolder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/HDVobDataCacheFuzzer.XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        return std::string(name);
    }();
    return folder;
}

uint32_t LoadHDTable(const std::string& path, CHDVobCheckSumTable& table)
{
    CArchiver archiver(path.c_str());
    if (archiver.OpenRead() != 0 || archiver.FileVersion() != CHDVobDataCache::kFileVersion)
        return 1;
    return table.Load(archiver);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = HDFolder() + "/VOB_DATA.LAY";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CHDVobCheckSumTable table;
    LoadHDTable(path, table);
    const std::string again = HDFolder() + "/again.LAY";
    {
        CArchiver archiver(again.c_str());
        if (archiver.OpenWrite(CHDVobDataCache::kFileVersion) != 0 || table.Save(archiver) != 0)
            std::abort();
    }
    CHDVobCheckSumTable reread;
    if (LoadHDTable(again, reread) != 0 || reread.Count() != table.Count())
        std::abort();
    for (uint32_t i = 0; i < table.Count(); ++i)
        if (!reread.At(i)->IsEqual(*table.At(i)) ||
            reread.At(i)->mVobuTable.GetNumVobus() != table.At(i)->mVobuTable.GetNumVobus())
            std::abort();
    return 0;
}
