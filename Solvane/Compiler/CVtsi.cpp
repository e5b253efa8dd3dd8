#include "Compiler/CVtsi.h"

#include "Compiler/CVobuTable.h"
#include "Compiler/TitleSetTimeMaps.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "HDCompiler/CHDVtsiMat.h"

#include <new>

std::vector<CDVDClass*> CVtsi::Tables()
{
    return {&mPTTSrpt, &mVtsPgcit, &mVtsmPgciUT, &mVtsTmapt, &mVtsmCAdt, &mVtsmVobuAdmap, &mVtsCAdt, &mVtsVobuAdmap};
}

// ---- The title-set file of either disc ----

template <class Mat>
uint32_t TTitleSetFile<Mat>::PreCompile()
{
    uint32_t status = mVtsiMat.PreCompile();
    const std::vector<CDVDClass*> tables = Tables();
    for (CDVDClass* table : tables)
        if (const uint32_t result = table->PreCompile(); result && !status)
            status = result;

    const uint32_t first = mVtsiMat.Size() / kSectorSize;
    uint32_t last = 0;
    const std::vector<uint32_t> pointers = LayOutMembers(first, tables, &last);
    for (size_t i = 0; i < pointers.size(); ++i)
        mVtsiMat.SetField32(kPointerOffsets[i], pointers[i]);
    const uint32_t ifoSectors = last + 1;
    mVtsiMat.SetField32(kLastSectorOfIFO, ifoSectors - 1);
    mVtsiMat.SetField32(kMenuVobs, MenuVobsPresent() ? ifoSectors : 0);
    mVtsiMat.SetField32(kTitleVobs, ifoSectors + mMenuVOBLength);
    mVtsiMat.SetField32(kLastSectorOfVTS, mMenuVOBLength + 2 * ifoSectors + mTitleVOBLength - 1);
    return status;
}

template <class Mat>
uint32_t TTitleSetFile<Mat>::Size()
{
    uint32_t size = mVtsiMat.Size();
    for (CDVDClass* table : Tables())
        size += table->Size();
    return RoundRlbn(size);
}

template <class Mat>
uint32_t TTitleSetFile<Mat>::WriteTo(CStdFile& file)
{
    if (const uint32_t result = mVtsiMat.WriteTo(file))
        return result;
    if (const uint32_t result = WriteMembers(file, Tables()))
        return result;
    return WriteFillRlbn(file);
}

template <class Mat>
uint32_t TTitleSetFile<Mat>::ReadFrom(CStdFile& file)
{
    if (file.Seek(0) != 0)
        return kFileWriteError;
    if (const uint32_t result = mVtsiMat.ReadFrom(file))
        return result;
    const std::vector<CDVDClass*> tables = Tables();
    for (size_t i = 0; i < tables.size(); ++i) {
        const uint32_t sector = mVtsiMat.Field32(kPointerOffsets[i]);
        if (sector == 0)
            continue;
        if (tables[i] == MenuUnitTable())
            mHasMenu = true;
        if (file.Seek(uint64_t(sector) * kSectorSize) != 0)
            return kFileWriteError;
        if (const uint32_t result = tables[i]->ReadFrom(file))
            return result;
    }
    const uint32_t ifoSectors = mVtsiMat.Field32(kLastSectorOfIFO) + 1;
    const uint32_t menuStart = mVtsiMat.Field32(kMenuVobs);
    const uint32_t titleStart = mVtsiMat.Field32(kTitleVobs);
    const uint32_t lastSector = mVtsiMat.Field32(kLastSectorOfVTS);
    mMenuVOBLength = menuStart && titleStart > menuStart ? titleStart - menuStart : 0;
    // A menu VOB set start also tells of a menu domain.
    mHasMenu = mHasMenu || menuStart != 0;
    const uint64_t used = uint64_t(2) * ifoSectors + mMenuVOBLength;
    mTitleVOBLength = uint64_t(lastSector) + 1 > used ? uint32_t(uint64_t(lastSector) + 1 - used) : 0;
    return 0;
}

template <class Mat>
unsigned long long TTitleSetFile<Mat>::BupDistanceBits() const
{
    const uint32_t lastTitleSet = mVtsiMat.Field32(kLastSectorOfVTS);
    const uint32_t lastIfo = mVtsiMat.Field32(kLastSectorOfIFO);
    const uint32_t sectors = lastTitleSet > lastIfo ? lastTitleSet - lastIfo : 0;
    return static_cast<unsigned long long>(sectors) * CDVDClass::kSectorSize * 8;
}

template class TTitleSetFile<CVtsiMat>;
template class TTitleSetFile<CHDVtsiMat>;

uint32_t CVtsi::SetupVobuAdmap(const CVobuTable* vobuTable)
{
    return vobuTable ? TitleSetTimeMaps::SetupVobuAdmap(mVtsVobuAdmap, *vobuTable) : kOutOfMemory;
}

void CVtsi::SetupPlaceholderMenu(bool pal, const PGC_SP_PLTSET_STRUCT& palette)
{
    const uint32_t sectors = pal ? kPlaceholderMenuSectorsPAL : kPlaceholderMenuSectorsNTSC;
    mMenuVOBLength = sectors;
    IfoBytes::Put16(mVtsiMat.mMat + CVtsiMat::kVTSMNumSubpictures, 1);
    mVtsiMat.SetVTSMTVSystem(pal);

    const uint32_t firstVobu = 0;
    mVtsmVobuAdmap.SetVobuMap(&firstVobu, 1);
    const uint32_t start = 0, lastSector = sectors - 1, vobID = 1;
    mVtsmCAdt.SetCellMap(&start, &lastSector, &vobID, 1);
    mVtsmCAdt.SetNumVobIDs(1);

    CTimeCode time(pal ? kTimeCode25 : kTimeCode2997);
    time.SetFromTotalFrames(15);
    PB_TIME_STRUCT pb;
    time.FillPBTimeStruct(&pb);
    for (uint16_t lu = 0; lu < mVtsmPgciUT.GetNumLUs(); ++lu)
        if (CPGCI* pgc = mVtsmPgciUT.GetPGCI(lu, 0))
            pgc->SetupStill(palette, pb, 0, lastSector, 1, 255);
}
