// The video manager information, the content of VIDEO_TS.IFO and VIDEO_TS.BUP: the VMGI_MAT with the
// first-play program chain and the manager's tables in their file order (TT_SRPT, VMGM_PGCI_UT,
// PTL_MAIT, VTS_ATRT, TXTDT_MG, VMGM_C_ADT, VMGM_VOBU_ADMAP). The compile steps fill the tables,
// PreCompile lays them out on sectors and fills the MAT's addresses, WriteTo writes the file (once
// for the IFO, once for the BUP).
//
// The menu PGCI unit table is built elsewhere and handed in as a table of any kind.
#pragma once

#include "Compiler/CAddressTables.h"
#include "Compiler/CDVDClass.h"
#include "Compiler/CIfoMat.h"
#include "Compiler/CTitleSearchTables.h"
#include "Compiler/CTxtDtMg.h"

#include <cstdint>
#include <memory>
#include <vector>

// VTS_ATRT: the attributes of every title set, copied from the title sets' VTSI_MAT.
class CVtsAtrt : public CDVDClass {
public:
    static constexpr uint32_t kHeaderSize = 8, kRecordSize = 776;

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    void SetNumVTSs(uint16_t n) { IfoBytes::Put16(mHeader, n); }
    uint16_t GetNumVTSs() const { return IfoBytes::Get16(mHeader); }
    // Start addresses and default records for the stored count; 8 when memory runs out.
    uint32_t AllocSpace();
    void FreeSpace();
    // Copies the category and the attributes of title set index (nothing for an index past the
    // count or without a table).
    void CopyFromVTS(uint16_t index, const CVtsiMat* vtsiMat);
    const uint8_t* Record(uint16_t i) const { return i < mStarts.size() ? &mRecords[size_t(i) * kRecordSize] : nullptr; }
    uint32_t StartAddress(uint16_t i) const { return i < mStarts.size() ? mStarts[i] : 0; }

    uint8_t mHeader[kHeaderSize] = {};

private:
    std::vector<uint32_t> mStarts;
    std::vector<uint8_t> mRecords;
};

class CVmgi : public CDVDClass {
public:
    CVmgi();
    ~CVmgi() override;

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    // The first failure of a table's PreCompile (the layout is made all the same).
    uint32_t PreCompile() override;
    uint32_t Size() override;

    uint32_t SetNumVTSs(uint16_t n);
    void SetVOBBlockLength(uint32_t sectors) { mVOBBlockLength = sectors; }
    uint32_t GetVOBBlockLength() const { return mVOBBlockLength; }
    // The sectors of IFO, BUP and menu VOB together: where the title sets begin on the volume.
    uint32_t VMGSize() { return 2 * Size() / kSectorSize + mVOBBlockLength; }

    // The menu PGCI unit table (owned); none leaves its pointer 0.
    void SetVmgmPgciUT(std::unique_ptr<CDVDClass> table) { mVmgmPgciUT = std::move(table); }
    CDVDClass* VmgmPgciUT() { return mVmgmPgciUT.get(); }

    CVmgiMat mVmgiMat;
    CTTSrpt mTTSrpt;
    CPtlMait mPtlMait;
    CVtsAtrt mVtsAtrt;
    CTxtDtMg mTxtDtMg;
    CVmgmCAdt mVmgmCAdt;
    CVmgmVobuAdmap mVmgmVobuAdmap;

private:
    // The tables after the MAT in file order, with their pointer offsets in the MAT.
    std::vector<CDVDClass*> Tables();
    static const uint32_t kPointerOffsets[7];

    std::unique_ptr<CDVDClass> mVmgmPgciUT;
    uint32_t mVOBBlockLength = 0;
};
