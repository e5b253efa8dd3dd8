// libFuzzer target for the HD VOBU table's reader: the input is an archive file whose first chunk is
// read as a table. A chunk is read whole or not at all (a table that fails to load is either as it was,
// for another chunk, or empty); what is read saves and loads again the same, and the lookups stay
// inside the entries.
#include "CoreUtils/ToolSupport/CArchiver.h"
#include "HDDVDMuxer/HDVobuTable.h"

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
        char name[] = "/tmp/HDVobuTableFuzzer.XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        return std::string(name);
    }();
    return folder;
}

uint32_t LoadTable(const std::string& path, CHDVobuTable& table)
{
    CArchiver archiver(path.c_str());
    if (archiver.OpenRead() != 0)
        return 1;
    return table.Load(archiver);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = Folder() + "/table.lay";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CHDVobuTable table(kTimeCode25);
    for (uint32_t i = 0; i < 3; ++i)
        table.AppendVobu(i * 10, uint64_t(i) * 1080000, 1, 1, 1);
    if (LoadTable(path, table) != 0) {
        if (table.GetNumVobus() != 0 && table.GetNumVobus() != 3)
            std::abort(); // never half-read
        return 0;
    }
    const uint32_t n = table.GetNumVobus();
    if (n > table.GetAllocVobus())
        std::abort();
    for (uint32_t i = 0; i < n && i < 64; ++i) {
        (void)table.GetVobuEndBlock(i);
        (void)table.GetVobuSCRLength(i);
        (void)table.GetVobuEndFrame(i);
        if (table.GetIndexAtBlock(table.GetVobuStartBlock(i)) >= n)
            std::abort();
        const uint32_t at = table.GetIndexAtSCR(table.GetVobuStartSCR(i));
        if (at != CHDVobuTable::kNoIndex && at >= n)
            std::abort();
    }
    if (n)
        (void)table.GetStopIndexAtSCR(table.GetEndSCR() / 2);

    const std::string again = Folder() + "/again.lay";
    {
        CArchiver archiver(again.c_str());
        if (archiver.OpenWrite(1) != 0 || table.Save(archiver) != 0)
            std::abort();
    }
    CHDVobuTable reread(kTimeCode2997);
    if (LoadTable(again, reread) != 0 || reread.GetNumVobus() != n || reread.GetEndSCR() != table.GetEndSCR() ||
        reread.GetTotalBlocks() != table.GetTotalBlocks() || reread.GetTCFormat() != table.GetTCFormat())
        std::abort();
    for (uint32_t i = 0; i < n; ++i)
        if (reread.GetVobuStartBlock(i) != table.GetVobuStartBlock(i) ||
            reread.GetVobuStartSCR(i) != table.GetVobuStartSCR(i) || reread.GetVobuCellID(i) != table.GetVobuCellID(i))
            std::abort();
    return 0;
}
