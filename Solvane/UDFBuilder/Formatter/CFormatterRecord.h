// The settings and progress status of one formatting run, shared by the formatter, its builder
// thread and the output job. Besides plain values it derives the disc capacity from disc size,
// media and device, the copy-management bytes from the four-character codes, and the volume
// identifier from the disc name; copy-management changes go to the image builder at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CUDFBuilder;
class CUDFDVDFormatter;

constexpr uint32_t FourCC(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

constexpr uint32_t kTapeFormatNone = FourCC("    ");
constexpr uint32_t kTapeFormatDDP = FourCC("DDP ");
constexpr uint32_t kTapeFormatDDP2 = FourCC("DDP2");
constexpr uint32_t kTapeFormatDDP3 = FourCC("DDP3");
constexpr uint32_t kTapeFormatCMF = FourCC("CMF ");
constexpr uint32_t kTapeFormatCMF2 = FourCC("CMF2");
constexpr uint32_t kCodeOn = FourCC("ON  ");
constexpr uint32_t kCodeOff = FourCC("OFF ");

class CFormatterRecord {
public:
    enum EStatus : int32_t {
        kStatusCreated = 0,
        kStatusBuilderAttached = 1,
        kStatusPreparing = 2,
        kStatusSettingUp = 3,
        kStatusOpened = 4,
        kStatusPrepared = 5,
        kStatusWriting = 6,
        kStatusWritten = 7,
        kStatusAborted = 8,
        kStatusFinished = 9,
        kStatusFailed = 10,
        kStatusDestroying = 11,
    };

    explicit CFormatterRecord(CUDFDVDFormatter* formatter);
    virtual ~CFormatterRecord() = default;

    void SetUDFBuilder(CUDFBuilder* builder) { mUDFBuilder = builder; }
    void SetStatus(EStatus status) { mStatus = status; }
    EStatus GetStatus() const { return mStatus; }
    void SetStatusText(const std::string& text) { mStatusText = text; }
    const std::string& GetStatusText() const { return mStatusText; }
    void ClearStatus();

    static bool IsBlueLaserMedia(uint32_t media);
    void SetDiscSize(uint32_t size);
    void SetDiscSizePhase1(uint32_t size);
    void SetDiscSizePhase2();
    void SetDiscSide(uint32_t count, uint32_t number);
    void SetDiscDirection(uint32_t code) { mDiscDirection = code; }
    void SetRMA(uint32_t mask) { mRMA = mask; }
    void SetTapeFormat(uint32_t code) { mTapeFormat = code; }
    void SetSimulationMode(uint32_t code) { mSimulationMode = code; }
    void SetBufferUnderrunFree(bool on) { mBufferUnderrunFree = on; }
    void SetDoJoliet(bool on) { mJoliet = on; }
    void SetUDF250Flag(bool on) { mUDF250 = on; }
    void SetHasHDDVDContentFlag(bool on) { mHasHDContent = on; }
    void SetVolumeInUse(int16_t volume) { mVolumeInUse = volume; }
    void SetCopyrightedMaterial(bool on) { mCopyrighted = on; }
    void SetCGMS(uint32_t code);
    void SetCSSPhase1(uint32_t code);
    void SetCSSPhase2();
    void SetCSS(uint32_t code);
    void SetDiscName(const std::string& name);
    void SetImagePath(const std::string& path) { mImagePath = path; }
    // The folder the disc is made from (the build's output); an image is proposed beside it.
    void SetSourceFolder(const std::string& path) { mSourceFolder = path; }
    void SetDVDStandard(uint32_t code) { mDVDStandard = code; }
    void SetDiscMedia(uint32_t code) { mDiscMedia = code; }
    void SetLayerBreak(bool twoLayerMaster, bool recorderLayerSwitch, uint32_t sector,
                       const std::vector<uint32_t>& switchBitSectors, const std::vector<uint32_t>& switchBitOffsets);

    uint32_t GetDVDStandard() const { return mDVDStandard; }
    uint32_t GetDiscMedia() const { return mDiscMedia; }
    char GetDiscSize() const { return mDiscSize; }
    int32_t GetSideCount() const { return mSideCount; }
    int32_t GetSideNumber() const { return mSideNumber; }
    uint32_t GetDiscDirection() const { return mDiscDirection; }
    uint32_t GetRMA() const { return mRMA; }
    bool GetCopyrightedMaterial() const { return mCopyrighted; }
    uint8_t GetCGMS() const { return mCGMS; }
    bool GetCSS() const { return mCSS; }
    const std::string& GetDiscName() const { return mDiscName; }
    const std::string& GetImagePath() const { return mImagePath; }
    const std::string& GetSourceFolder() const { return mSourceFolder; }
    uint32_t GetTapeFormat() const { return mTapeFormat; }
    uint32_t GetSimulationMode() const { return mSimulationMode; }
    bool GetBufferUnderrunFree() const { return mBufferUnderrunFree; }
    bool GetDoJoliet() const { return mJoliet; }
    bool GetUDF250Flag() const { return mUDF250; }
    bool GetHasHDDVDContentFlag() const { return mHasHDContent; }
    int16_t GetVolumeInUse() const { return mVolumeInUse; }
    bool GetTwoLayerMaster() const { return mTwoLayerMaster; }
    bool GetRecorderLayerSwitch() const { return mRecorderLayerSwitch; }
    uint32_t GetLayerSwitchSector() const { return mLayerSwitchSector; }
    void SetLayerSwitchSector(uint32_t sector) { mLayerSwitchSector = sector; }
    std::vector<uint32_t>& GetSwitchBitSectors() { return mSwitchBitSectors; }
    std::vector<uint32_t>& GetSwitchBitOffsets() { return mSwitchBitOffsets; }
    uint32_t GetCapacity() const { return mCapacity; }
    uint32_t GetLayer0Max() const { return mLayer0Max; }
    uint32_t GetLayer1Max() const { return mLayer1Max; }
    CUDFDVDFormatter* GetFormatter() const { return mFormatter; }

private:
    void PassCopyManagement();

    std::string mStatusText;
    std::atomic<EStatus> mStatus{kStatusCreated};
    uint32_t mDVDStandard = FourCC("SD  ");
    uint32_t mDiscMedia = FourCC("4.7G");
    char mDiscSize = 'B';
    int32_t mSideCount = 1;
    int32_t mSideNumber = 0;
    uint32_t mDiscDirection = FourCC("OTP ");
    uint32_t mRMA = 0;
    bool mCopyrighted = false;
    uint8_t mCGMS = 0;
    bool mCSS = false;
    std::string mDiscName;
    std::string mImagePath;
    std::string mSourceFolder;
    uint32_t mTapeFormat = kTapeFormatNone;
    uint32_t mSimulationMode = kCodeOff;
    bool mBufferUnderrunFree = true;
    bool mJoliet = false;
    bool mUDF250 = false;
    bool mHasHDContent = false;
    int16_t mVolumeInUse = 0;
    bool mTwoLayerMaster = false;      // the layer-break flag
    bool mRecorderLayerSwitch = false; // the simulated layer break
    uint32_t mLayerSwitchSector = 0;
    std::vector<uint32_t> mSwitchBitSectors;
    std::vector<uint32_t> mSwitchBitOffsets;
    uint32_t mCapacity = 0;
    uint32_t mLayer0Max = 0;
    uint32_t mLayer1Max = 0;
    CUDFDVDFormatter* mFormatter;
    CUDFBuilder* mUDFBuilder = nullptr;
};
