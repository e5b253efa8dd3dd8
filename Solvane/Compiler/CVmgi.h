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

// VTS_ATRT: the attributes of every title set, copied from the title sets' VTSI_MAT. The HD DVD
// table (HDCompiler/CHDVmgiTables.h) is this one with its own record: a record is its end address,
// the title set's category and a copy of the attribute area of its management table.
struct VtsAtrtLayout {
    uint32_t recordSize;
    uint32_t categoryOffset;              // of the 4-byte category in the management table
    uint32_t attributesOffset, attributesSize; // of the attribute area copied to record byte 8
    uint8_t defaults[5];                  // record bytes 8.. until the copy
    uint8_t numDefaults;
};

class CVtsAtrt : public CDVDClass {
public:
    static constexpr uint32_t kHeaderSize = 8, kRecordSize = 776;
    // Until a title set's attributes are copied: MPEG-2, 525/60, 4:3, neither pan-scan nor letterbox.
    static constexpr VtsAtrtLayout kDVDLayout = {kRecordSize, CVtsiMat::kCategory, CVtsiMat::kAttributesStart,
                                                 CVtsiMat::kAttributesSize, {0x43}, 1};

    CVtsAtrt() : CVtsAtrt(kDVDLayout) {}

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
    const uint8_t* Record(uint16_t i) const
    {
        return i < mStarts.size() ? &mRecords[size_t(i) * mLayout.recordSize] : nullptr;
    }
    uint32_t StartAddress(uint16_t i) const { return i < mStarts.size() ? mStarts[i] : 0; }

    uint8_t mHeader[kHeaderSize] = {};

protected:
    explicit CVtsAtrt(const VtsAtrtLayout& layout) : mLayout(layout) {}
    // The copy from a management table's bytes (null: nothing).
    void CopyFromMat(uint16_t index, const uint8_t* mat);

private:
    VtsAtrtLayout mLayout;
    std::vector<uint32_t> mStarts;
    std::vector<uint8_t> mRecords;
};

// A manager information file (the DVD-Video VIDEO_TS.IFO, the HD DVD HV000I01.IFO): its MAT, with
// whatever shares the MAT's sectors, and behind it the tables in file order, each at the sector its
// pointer in the MAT names. The layout gives the MAT offsets of the last sector of the set, the last
// sector of the IFO, the start sector of the menu video and the tables' pointers.
struct ManagerFileLayout {
    uint32_t lastSectorOfSet, lastSectorOfIFO, menuVobs;
    const uint32_t* pointerOffsets; // one per table
};

namespace ManagerFile {
// Pre-compiles the MAT and the tables (absent ones null), lays the present tables out on sectors
// behind the MAT and fills the MAT's sector fields; vobBlockLength is the menu video's sectors. The
// first failure of a PreCompile (the layout is made all the same).
uint32_t PreCompile(CDVDClass& mat, uint8_t* matBytes, const std::vector<CDVDClass*>& tables,
                    const ManagerFileLayout& layout, uint32_t vobBlockLength);
uint32_t Size(CDVDClass& mat, const std::vector<CDVDClass*>& tables);
uint32_t WriteTo(CStdFile& file, CDVDClass& mat, const std::vector<CDVDClass*>& tables);
// Reads the MAT from byte 0, then every table whose pointer is not 0 from its sector.
uint32_t ReadFrom(CStdFile& file, CDVDClass& mat, const uint8_t* matBytes, const std::vector<CDVDClass*>& tables,
                  const ManagerFileLayout& layout);
} // namespace ManagerFile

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
    static const ManagerFileLayout kLayout;

    std::unique_ptr<CDVDClass> mVmgmPgciUT;
    uint32_t mVOBBlockLength = 0;
};
