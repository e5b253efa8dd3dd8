// The HD DVD video manager information: "HV000I01.IFO" and its backup "HV000I01.BUP", the same bytes
// twice. CHDVmgiMat is the 1158-byte HD_VMGI_MAT with the first-play PGC right behind it; CHDVmgi
// adds the manager's tables in their file order (TT_SRPT, VMGM_PGCI_UT, PTL_MAIT, VTS_ATRT, TXTDT_MG,
// VMGM_C_ADT, VMGM_VOBU_ADMAP). The file is laid out, written and read back as the DVD-Video
// VIDEO_TS.IFO is (Compiler/CVmgi.h, ManagerFile): a table of Size 0 takes no sector and keeps start
// sector 0, the others follow one another on sector boundaries.
//
//     CHDVmgi vmgi;
//     vmgi.SetNumVTSs(1);  vmgi.mTTSrpt.SetNumSRPs(1);  vmgi.mTTSrpt.AllocSRPs();  ...
//     vmgi.PreCompile();
//     if (const uint32_t status = vmgi.WriteFiles(hvdvdTsPath)) ...   // IFO, then BUP
#pragma once

#include "HDCompiler/CHDTxtDtMg.h"
#include "HDCompiler/CHDVmgiTables.h"

#include <QString>

#include <cstdint>
#include <string>

class DVDResolutionSpec;

class CHDVmgiMat : public CHDDVDClass {
public:
    static constexpr uint32_t kImageSize = 1158;
    static constexpr uint32_t kLastSectorOfVMG = 0x00C, kLastSectorOfIFO = 0x01C, kVersion = 0x020,
                              kCategory = 0x022, kNumVolumes = 0x026, kVolume = 0x028, kSide = 0x02A,
                              kNumVTSs = 0x03E, kProviderID = 0x040, kProviderIDLength = 32, kEndAddress = 0x080,
                              kFirstPlayPGC = 0x084, kVMGMEvos = 0x0C0, kTTSrpt = 0x0C4, kVMGMPgciUT = 0x0C8,
                              kPtlMait = 0x0CC, kVTSAtrt = 0x0D0, kTxtDtMg = 0x0D4, kVMGMCAdt = 0x0E0,
                              kVMGMVobuAdmap = 0x0E4, kVMGMMarker = 0x0FC, kVMGMVideo = 0x0FE,
                              kVMGMNumAudio = 0x102, kVMGMAudio = 0x104, kVMGMNumSubpictures = 0x154,
                              kVMGMSubpicture = 0x156, kFlags = 0x47E;

    CHDVmgiMat();

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    // Side 0 of the disc is stored as 1, any other side as 2.
    void SetSide(uint32_t discSide) { mMat[kSide] = discSide == 0 ? 1 : 2; }
    // The first 32 bytes of the 8-bit text, zero-padded, not terminated when 32 bytes or longer.
    void SetProviderID(const std::string& text);
    // Region management: the HD DVD table stores no region mask (the category stays 0).
    void SetRMA(uint8_t) {}
    // The VMGM video attribute of the dummy menu video's resolution.
    void SetVideoAttribute(const DVDResolutionSpec* resolution);
    // At most one VMGM audio stream (the build declares none).
    void SetNumAudioTracks(uint8_t n);
    void SetAudioType(uint8_t index, uint8_t codingMode, uint8_t channels, uint32_t sampleRate, uint8_t bitsPerSample);
    void SetNumSubpictureStreams(uint16_t n) { IfoBytes::Put16(mMat + kVMGMNumSubpictures, n); }

    void SetField32(uint32_t offset, uint32_t value) { IfoBytes::Put32(mMat + offset, value); }
    uint32_t Field32(uint32_t offset) const { return IfoBytes::Get32(mMat + offset); }
    // Whether the first-play PGC goes to disc (its command table is not empty).
    bool HasFirstPlayPGC() { return mFirstPlayPGC.mCmdt.Size() != 0; }

    uint8_t mMat[kImageSize] = {};
    CHDPGCI mFirstPlayPGC;
};

class CHDVmgi : public CHDDVDClass {
public:
    static constexpr const char* kIfoName = "HV000I01.IFO";
    static constexpr const char* kBupName = "HV000I01.BUP";

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    // The first failure of a table's PreCompile (a text unit too large to address); the layout is
    // made all the same.
    uint32_t PreCompile() override;
    uint32_t Size() override;

    // The title-set count of the table and of the attribute table, whose records it allocates.
    uint32_t SetNumVTSs(uint16_t n);
    void SetVOBBlockLength(uint32_t sectors) { mVOBBlockLength = sectors; }
    uint32_t GetVOBBlockLength() const { return mVOBBlockLength; }
    // The VMG set in sectors (IFO, menu video, BUP): where title set 1 begins.
    uint32_t VMGSize() { return 2 * Size() / kSectorSize + mVOBBlockLength; }
    // Writes "HV000I01.IFO" and then "HV000I01.BUP" into the directory; the first write failure.
    uint32_t WriteFiles(const QString& directory);

    CHDVmgiMat mVmgiMat;
    CHDTTSrpt mTTSrpt;
    CHDVmgmPgciUT mVmgmPgciUT;
    CHDPtlMait mPtlMait;
    CHDVtsAtrt mVtsAtrt;
    CHDTxtDtMg mTxtDtMg;
    CHDVmgmCAdt mVmgmCAdt;
    CHDVmgmVobuAdmap mVmgmVobuAdmap;

private:
    std::vector<CDVDClass*> Tables();

    uint32_t mVOBBlockLength = 0;
};
