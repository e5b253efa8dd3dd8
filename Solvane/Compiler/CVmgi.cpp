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
        mRecords.assign(size_t(n) * mLayout.recordSize, 0);
    } catch (const std::bad_alloc&) {
        FreeSpace();
        return kOutOfMemory;
    }
    for (uint16_t i = 0; i < n; ++i)
        std::memcpy(&mRecords[size_t(i) * mLayout.recordSize + 8], mLayout.defaults, mLayout.numDefaults);
    return 0;
}

void CVtsAtrt::FreeSpace()
{
    mStarts.clear();
    mRecords.clear();
}

void CVtsAtrt::CopyFromVTS(uint16_t index, const CVtsiMat* vtsiMat)
{
    CopyFromMat(index, vtsiMat ? vtsiMat->mMat : nullptr);
}

void CVtsAtrt::CopyFromMat(uint16_t index, const uint8_t* mat)
{
    TSAssert(index < mStarts.size() && mat && "index<numVTSs");
    if (index >= mStarts.size() || !mat)
        return;
    uint8_t* record = &mRecords[size_t(index) * mLayout.recordSize];
    std::memcpy(record + 4, mat + mLayout.categoryOffset, 4);
    std::memcpy(record + 8, mat + mLayout.attributesOffset, mLayout.attributesSize);
}

uint32_t CVtsAtrt::PreCompile()
{
    const uint32_t n = uint32_t(mStarts.size());
    const uint32_t size = mLayout.recordSize;
    for (uint32_t i = 0; i < n; ++i) {
        mStarts[i] = kHeaderSize + 4 * n + size * i;
        IfoBytes::Put32(&mRecords[size_t(i) * size], size - 1);
    }
    IfoBytes::Put32(mHeader + 4, kHeaderSize + (4 + size) * n - 1);
    return 0;
}

uint32_t CVtsAtrt::Size()
{
    return RoundRlbn(kHeaderSize + (4 + mLayout.recordSize) * uint32_t(mStarts.size()));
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
const ManagerFileLayout CVmgi::kLayout = {CVmgiMat::kLastSectorOfVMG, CVmgiMat::kLastSectorOfIFO, CVmgiMat::kVMGMVobs,
                                          kPointerOffsets};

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
    return ManagerFile::PreCompile(mVmgiMat, mVmgiMat.mMat, Tables(), kLayout, mVOBBlockLength);
}

uint32_t CVmgi::Size()
{
    return ManagerFile::Size(mVmgiMat, Tables());
}

uint32_t CVmgi::WriteTo(CStdFile& file)
{
    return ManagerFile::WriteTo(file, mVmgiMat, Tables());
}

uint32_t CVmgi::ReadFrom(CStdFile& file)
{
    return ManagerFile::ReadFrom(file, mVmgiMat, mVmgiMat.mMat, Tables(), kLayout);
}

// ---- A manager information file ----

uint32_t ManagerFile::PreCompile(CDVDClass& mat, uint8_t* matBytes, const std::vector<CDVDClass*>& tables,
                                 const ManagerFileLayout& layout, uint32_t vobBlockLength)
{
    uint32_t status = mat.PreCompile();
    for (CDVDClass* table : tables)
        if (table)
            if (const uint32_t result = table->PreCompile(); result && !status)
                status = result;

    const uint32_t first = mat.Size() / CDVDClass::kSectorSize;
    uint32_t last = 0;
    const std::vector<uint32_t> pointers = CDVDClass::LayOutMembers(first, tables, &last);
    for (size_t i = 0; i < pointers.size(); ++i)
        IfoBytes::Put32(matBytes + layout.pointerOffsets[i], pointers[i]);
    const uint32_t ifoSectors = last + 1;
    IfoBytes::Put32(matBytes + layout.lastSectorOfIFO, ifoSectors - 1);
    IfoBytes::Put32(matBytes + layout.menuVobs, vobBlockLength ? ifoSectors : 0);
    IfoBytes::Put32(matBytes + layout.lastSectorOfSet, vobBlockLength + 2 * ifoSectors - 1);
    return status;
}

uint32_t ManagerFile::Size(CDVDClass& mat, const std::vector<CDVDClass*>& tables)
{
    uint32_t size = mat.Size();
    for (CDVDClass* table : tables)
        if (table)
            size += table->Size();
    return CDVDClass::RoundRlbn(size);
}

uint32_t ManagerFile::WriteTo(CStdFile& file, CDVDClass& mat, const std::vector<CDVDClass*>& tables)
{
    if (const uint32_t result = mat.WriteTo(file))
        return result;
    if (const uint32_t result = CDVDClass::WriteMembers(file, tables))
        return result;
    return CDVDClass::WriteFillRlbn(file);
}

uint32_t ManagerFile::ReadFrom(CStdFile& file, CDVDClass& mat, const uint8_t* matBytes,
                               const std::vector<CDVDClass*>& tables, const ManagerFileLayout& layout)
{
    if (file.Seek(0) != 0)
        return CDVDClass::kFileWriteError;
    if (const uint32_t result = mat.ReadFrom(file))
        return result;
    for (size_t i = 0; i < tables.size(); ++i) {
        const uint32_t sector = IfoBytes::Get32(matBytes + layout.pointerOffsets[i]);
        if (sector == 0 || !tables[i])
            continue;
        if (file.Seek(uint64_t(sector) * CDVDClass::kSectorSize) != 0)
            return CDVDClass::kFileWriteError;
        if (const uint32_t result = tables[i]->ReadFrom(file))
            return result;
    }
    return 0;
}
