#include "Compiler/CVmgi.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <cstring>
#include <new>

// ---- VTS_ATRT ----

uint32_t CVtsAtrt::AllocSpace()
{
    const uint16_t n = GetNumVTSs();
    try {
        mStarts.assign(n, 0);
        mRecords.assign(size_t(n) * kRecordSize, 0);
    } catch (const std::bad_alloc&) {
        FreeSpace();
        return kOutOfMemory;
    }
    // Until a title set's attributes are copied: MPEG-2, 525/60, 4:3, neither pan-scan nor letterbox.
    for (uint16_t i = 0; i < n; ++i)
        mRecords[size_t(i) * kRecordSize + 8] = 0x43;
    return 0;
}

void CVtsAtrt::FreeSpace()
{
    mStarts.clear();
    mRecords.clear();
}

void CVtsAtrt::CopyFromVTS(uint16_t index, const CVtsiMat* vtsiMat)
{
    TSAssert(index < mStarts.size() && vtsiMat && "index<numVTSs");
    if (index >= mStarts.size() || !vtsiMat)
        return;
    uint8_t* record = &mRecords[size_t(index) * kRecordSize];
    std::memcpy(record + 4, vtsiMat->mMat + CVtsiMat::kCategory, 4);
    std::memcpy(record + 8, vtsiMat->mMat + CVtsiMat::kAttributesStart, CVtsiMat::kAttributesSize);
}

uint32_t CVtsAtrt::PreCompile()
{
    const uint32_t n = uint32_t(mStarts.size());
    for (uint32_t i = 0; i < n; ++i) {
        mStarts[i] = kHeaderSize + 4 * n + kRecordSize * i;
        IfoBytes::Put32(&mRecords[size_t(i) * kRecordSize], kRecordSize - 1);
    }
    IfoBytes::Put32(mHeader + 4, kHeaderSize + (4 + kRecordSize) * n - 1);
    return 0;
}

uint32_t CVtsAtrt::Size()
{
    return RoundRlbn(kHeaderSize + (4 + kRecordSize) * uint32_t(mStarts.size()));
}

uint32_t CVtsAtrt::WriteTo(CStdFile& file)
{
    if (const uint32_t result = WriteBytes(file, mHeader, kHeaderSize))
        return result;
    for (uint32_t start : mStarts) {
        uint8_t bytes[4];
        IfoBytes::Put32(bytes, start);
        if (const uint32_t result = WriteBytes(file, bytes, 4))
            return result;
    }
    if (!mRecords.empty())
        if (const uint32_t result = WriteBytes(file, mRecords.data(), uint32_t(mRecords.size())))
            return result;
    return WriteFillRlbn(file);
}

uint32_t CVtsAtrt::ReadFrom(CStdFile& file)
{
    if (const uint32_t result = ReadBytes(file, mHeader, kHeaderSize))
        return result;
    if (GetNumVTSs() > 99)
        return kFileWriteError;
    if (const uint32_t result = AllocSpace())
        return result;
    for (uint32_t& start : mStarts) {
        uint8_t bytes[4];
        if (const uint32_t result = ReadBytes(file, bytes, 4))
            return result;
        start = IfoBytes::Get32(bytes);
    }
    return mRecords.empty() ? 0 : ReadBytes(file, mRecords.data(), uint32_t(mRecords.size()));
}

// ---- VMGI ----

const uint32_t CVmgi::kPointerOffsets[7] = {CVmgiMat::kTTSrpt, CVmgiMat::kVMGMPgciUT, CVmgiMat::kPtlMait,
                                            CVmgiMat::kVTSAtrt, CVmgiMat::kTxtDtMg, CVmgiMat::kVMGMCAdt,
                                            CVmgiMat::kVMGMVobuAdmap};

CVmgi::CVmgi() = default;
CVmgi::~CVmgi() = default;

std::vector<CDVDClass*> CVmgi::Tables()
{
    return {&mTTSrpt, mVmgmPgciUT.get(), &mPtlMait, &mVtsAtrt, &mTxtDtMg, &mVmgmCAdt, &mVmgmVobuAdmap};
}

uint32_t CVmgi::SetNumVTSs(uint16_t n)
{
    mVmgiMat.SetNumVTSs(n);
    mVtsAtrt.SetNumVTSs(n);
    return mVtsAtrt.AllocSpace();
}

uint32_t CVmgi::PreCompile()
{
    uint32_t status = mVmgiMat.PreCompile();
    for (CDVDClass* table : Tables())
        if (table)
            if (const uint32_t result = table->PreCompile(); result && !status)
                status = result;

    const uint32_t first = mVmgiMat.Size() / kSectorSize;
    uint32_t last = 0;
    const std::vector<uint32_t> pointers = LayOutMembers(first, Tables(), &last);
    for (size_t i = 0; i < pointers.size(); ++i)
        mVmgiMat.SetField32(kPointerOffsets[i], pointers[i]);
    const uint32_t ifoSectors = last + 1;
    mVmgiMat.SetField32(CVmgiMat::kLastSectorOfIFO, ifoSectors - 1);
    mVmgiMat.SetField32(CVmgiMat::kVMGMVobs, mVOBBlockLength ? ifoSectors : 0);
    mVmgiMat.SetField32(CVmgiMat::kLastSectorOfVMG, mVOBBlockLength + 2 * ifoSectors - 1);
    return status;
}

uint32_t CVmgi::Size()
{
    uint32_t size = mVmgiMat.Size();
    for (CDVDClass* table : Tables())
        if (table)
            size += table->Size();
    return RoundRlbn(size);
}

uint32_t CVmgi::WriteTo(CStdFile& file)
{
    if (const uint32_t result = mVmgiMat.WriteTo(file))
        return result;
    if (const uint32_t result = WriteMembers(file, Tables()))
        return result;
    return WriteFillRlbn(file);
}

uint32_t CVmgi::ReadFrom(CStdFile& file)
{
    if (file.Seek(0) != 0)
        return kFileWriteError;
    if (const uint32_t result = mVmgiMat.ReadFrom(file))
        return result;
    const std::vector<CDVDClass*> tables = Tables();
    for (size_t i = 0; i < tables.size(); ++i) {
        const uint32_t sector = mVmgiMat.Field32(kPointerOffsets[i]);
        if (sector == 0 || !tables[i])
            continue;
        if (file.Seek(uint64_t(sector) * kSectorSize) != 0)
            return kFileWriteError;
        if (const uint32_t result = tables[i]->ReadFrom(file))
            return result;
    }
    return 0;
}
