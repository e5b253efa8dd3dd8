// libFuzzer target for the VOB data caches' reader: the input is the cache file, read as the
// DVD-Video cache (version 0x1001) or the HD DVD one (0x2010) by its version. A DVD-Video file is
// either read whole or not at all; an HD DVD file keeps the records before a damaged one. What is
// read must write back to a file that reads again the same, whole.
#include "Compiler/CVobDataCache.h"
#include "CoreUtils/ToolSupport/CArchiver.h"
#include "HDCompiler/CHDVobDataCache.h"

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

template <class Table>
uint32_t LoadTable(const std::string& path, uint32_t version, Table& table)
{
    CArchiver archiver(path.c_str());
    if (archiver.OpenRead() != 0 || archiver.FileVersion() != version)
        return 1;
    return table.Load(archiver);
}

template <class Table>
void CheckTable(const std::string& path, uint32_t version, bool keepsLoadedRecords)
{
    Table table;
    if (LoadTable(path, version, table) != 0 && !keepsLoadedRecords) {
        if (table.Count() != 0)
            std::abort(); // never half-read
        return;
    }
    const std::string again = Folder() + "/again.LAY";
    {
        CArchiver archiver(again.c_str());
        if (archiver.OpenWrite(version) != 0 || table.Save(archiver) != 0)
            std::abort();
    }
    Table reread;
    if (LoadTable(again, version, reread) != 0 || reread.Count() != table.Count())
        std::abort();
    for (uint32_t i = 0; i < table.Count(); ++i)
        if (!reread.At(i)->IsEqual(*table.At(i)) ||
            reread.At(i)->mVobuTable.GetNumVobus() != table.At(i)->mVobuTable.GetNumVobus())
            std::abort();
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

    uint32_t version = 0;
    {
        CArchiver archiver(path.c_str());
        if (archiver.OpenRead() == 0)
            version = archiver.FileVersion();
    }
    if (version == CHDVobDataCache::kFileVersion)
        CheckTable<CHDVobCheckSumTable>(path, version, true);
    else
        CheckTable<CVobCheckSumTable>(path, CVobDataCache::kFileVersion, false);
    return 0;
}
