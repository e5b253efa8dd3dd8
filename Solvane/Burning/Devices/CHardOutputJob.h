// The common base of every job that writes a real image (image file, recorders, tape masters): it
// stores the disc parameters the formatter thread sets before each open, and patches three things
// into each 2048-byte block as the writers pass it on: the region mask of the video manager's
// information files, the analogue-protection bits of navigation packs for destinations that cannot
// carry them, and the layer-switch bits.
#pragma once

#include "Burning/Devices/COutputJob.h"

class CHardOutputJob : public COutputJob {
public:
    CHardOutputJob(CRingBufferTM* ringBuffer, CWritingActions* actions, CThreadManager* threadManager);
    ~CHardOutputJob() override;

    bool IsDiscInserted() override { return mMediaPresent; }
    bool ShouldMediaBeLocked() override { return mMediaPresent && !mOpened; }
    void begin(int layer) override;
    void open() override;
    void close(int16_t code) override;
    void end() override;

    static void GetDevices(std::vector<COutputDevice*>& list) { COutputJob::GetHardwareDevices(list); }
    // The free 2048-byte blocks of the volume that holds folder, less the 10 kept back: 0 when there
    // are no more than 10 or the volume cannot be read (never a count wrapped below 0).
    static uint32_t FreeBlocksInFolder(const std::string& folder);

    void SetFormatSpecification(EFormatSpecification v) override { mFormatSpecification = v; }
    void SetSimulationMode(bool v) override { mSimulationMode = v; }
    void SetBufferUnderrunFree(bool v) override { mBufferUnderrunFree = v; }
    void ClearVIDEO_TSFiles() override { mVIDEO_TSFiles.clear(); }
    void AddVIDEO_TSFile(uint32_t sector) override { mVIDEO_TSFiles.push_back(sector); }
    void SetFirstSectorOfCurrentLayer(uint32_t v) override { mFirstSectorOfCurrentLayer = v; }
    void SetNumberOfSectors(uint32_t v) override { mNumberOfSectors = v; }
    void SetNumberOfSectorsInCurrentLayer(uint32_t v) override { mNumberOfSectorsInCurrentLayer = v; }
    void SetVolumeInUse(int16_t v) override { mVolumeInUse = v; }
    void SetDVDStandard(EFormatterDVDStandard v) override { mDVDStandard = v; }
    void SetImageOutputPath(const std::string& v) override { mImageOutputPath = v; }
    void SetTapeReelID(std::string v) override { mTapeReelID = std::move(v); }
    void SetOwnerID(std::string v) override { mOwnerID = std::move(v); }
    void SetFileSetID(std::string v) override { mFileSetID = std::move(v); }
    void SetNSide(int v) override { mNSide = v; }
    void SetSide(int v) override { mSide = v; }
    void SetNLayer(int v) override { mNLayer = v; }
    void SetLayer(int v) override { mLayer = v; }
    void SetLayer1Direction(char v) override { mLayer1Direction = v; }
    void SetDiscSize(char v) override { mDiscSize = v; }
    void SetMediaDiscLaserType(bool v) override { mBlueLaserMedia = v; }
    void SetHasHDDVDContent(bool v) override { mHasHDDVDContent = v; }
    void SetTXT(std::string v) override { mTXT = std::move(v); }
    void SetDSL(uint32_t v) override { mDSL = v; }
    void SetLeadinFilename(std::string v) override { mLeadinFilename = std::move(v); }
    void SetImageFilename(std::string v) override { mImageFilename = std::move(v); }
    void SetLeadinSSM(uint8_t v) override { mLeadinSSM = v; }
    void SetImageSSM(uint8_t v) override { mImageSSM = v; }
    void SetDSI(std::string v) override { mDSI = std::move(v); }
    void SetCopyrightMaterial(bool v) override { mCopyrightMaterial = v; }
    void SetHasCSS(bool v) override { mHasCSS = v; }
    void SetLeadinCPR_MAI(uint8_t byte1, uint8_t byte6) override
    {
        mLeadinCPR_MAI_byte1 = byte1;
        mLeadinCPR_MAI_byte6 = byte6;
    }
    void SetImageCPR_MAI(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;
    void SetSwitchBitSectors(const std::vector<uint32_t>& list) override;
    void SetSwitchBitOffsets(const std::vector<uint32_t>& list) override;
    void FixupVIDEO_TSFileSectors(int32_t delta);
    void PrepareVOBFiles() {}

    virtual EFormatSpecification GetFormatSpecification() { return mFormatSpecification; }
    virtual uint32_t GetFirstSectorOfCurrentLayer() { return mFirstSectorOfCurrentLayer; }
    virtual uint32_t GetNumberOfSectors() { return mNumberOfSectors; }
    virtual uint32_t GetNumberOfSectorsInLayer() { return mNumberOfSectorsInCurrentLayer; }
    virtual std::string GetTapeReelID() { return mTapeReelID; }
    virtual std::string GetOwnerID() { return mOwnerID; }
    virtual std::string GetFileSetID() { return mFileSetID; }
    virtual std::string GetImageOutputPath() { return mImageOutputPath; }
    virtual int GetNSide() { return mNSide; }
    virtual int GetSide() { return mSide; }
    virtual int GetNLayer() { return mNLayer; }
    virtual int GetLayer() { return mLayer; }
    virtual char GetLayer1Direction() { return mLayer1Direction; }
    virtual char GetDiscSize() { return mDiscSize; }
    virtual bool GetIsBlueLaserMedia() { return mBlueLaserMedia; }
    virtual bool GetHasHDDVDContent() { return mHasHDDVDContent; }
    virtual bool HasCopyrightMaterial() { return mCopyrightMaterial; }
    virtual bool HasSourceScrambling() { return mHasCSS; }
    virtual uint8_t GetLeadinCPR_MAI_byte1() { return mLeadinCPR_MAI_byte1; }
    virtual uint8_t GetLeadinCPR_MAI_byte6() { return mLeadinCPR_MAI_byte6; }
    virtual uint8_t GetImageCPR_MAI_byte1() { return mImageCPR_MAI_byte1; }
    virtual bool GetSimulationMode() { return mSimulationMode; }
    virtual bool GetDoBufferUnderrunFree() { return mBufferUnderrunFree; }
    virtual void FixupRMA(uint32_t sector, void* block);
    virtual void FixupMacrovision(uint32_t sector, void* block);
    virtual void FixupSwitchBits(uint32_t sector, void* block);
    virtual std::string GetLeadinFilename() { return mLeadinFilename; }
    virtual std::string GetImageFilename() { return mImageFilename; }
    virtual std::string GetTXT() { return mTXT; }
    virtual uint8_t GetLeadinSSM() { return mLeadinSSM; }
    virtual uint8_t GetImageSSM() { return mImageSSM; }
    virtual uint32_t GetDSL() { return mDSL; }
    virtual std::string GetDSI() { return mDSI; }
    virtual bool mediaInsertionActor() = 0;
    virtual bool EjectTray(bool) { return false; }

    const std::vector<uint32_t>& GetVIDEO_TSFiles() const { return mVIDEO_TSFiles; }
    EFormatterDVDStandard GetDVDStandard() const { return mDVDStandard; }
    uint32_t GetCurrentSector() const { return mCurrentSector; }
    void SetCurrentSector(uint32_t sector) { mCurrentSector = sector; }

protected:
    // The destructor's implicit end: once, only for a begun job.
    void EndOnDestruction();
    // Starts the job's writer thread, the thread-running flag raised first so that nobody sees the
    // writing finished before it began; a failed start deletes the thread and throws -619.
    void StartWriterThread(CThreadManagerThread* thread);
    // Waits for the writer thread to end (told to die first when stop) and deletes it.
    void FinishWriterThread(CThreadManagerThread* thread, bool stop);

    EFormatSpecification mFormatSpecification = kFormatStandardImage;
    uint32_t mFirstSectorOfCurrentLayer = 0;
    uint32_t mNumberOfSectors = 0;
    uint32_t mNumberOfSectorsInCurrentLayer = 0;
    std::string mImageOutputPath;
    std::string mTapeReelID, mOwnerID, mFileSetID;
    int mNSide = 0, mSide = 0, mNLayer = 0, mLayer = 0;
    char mLayer1Direction = 0;
    char mDiscSize = 0;
    std::string mTXT, mDSI;
    uint32_t mDSL = 0;
    std::string mLeadinFilename, mImageFilename;
    uint8_t mLeadinSSM = 0, mImageSSM = 0;
    bool mCopyrightMaterial = false;
    bool mHasCSS = false;
    uint8_t mLeadinCPR_MAI_byte1 = 0;
    uint8_t mLeadinCPR_MAI_byte6 = 0;
    uint8_t mImageCPR_MAI_byte1 = 0;
    bool mSimulationMode = false;
    bool mBufferUnderrunFree = false;
    bool mBlueLaserMedia = false;
    bool mHasHDDVDContent = false;
    EFormatterDVDStandard mDVDStandard = 0;
    std::vector<uint32_t> mVIDEO_TSFiles;
    int16_t mVolumeInUse = 0;
    bool mOpened = false;
    bool mMediaPresent = false;
    int mMediaInsertionState = 0;
    std::vector<uint32_t> mSwitchBitSectors;
    std::vector<uint32_t> mSwitchBitOffsets;
};

// The writer thread of a job that drains the ring buffer: dying also releases the ring's waiters.
class CHardOutputJobWriterThread : public CThreadManagerThread {
public:
    explicit CHardOutputJobWriterThread(COutputJob* job)
        : CThreadManagerThread(job->GetThreadManager(), job), mOutputJob(job)
    {
    }
    void DieYoung() override;

protected:
    // The next chunk of the image from the ring buffer (wanted bytes, fewer only at the end), null
    // at its end; -36 without a ring.
    uint8_t* NextChunk(uint32_t wanted, uint32_t& length);
    // Releases n bytes of the chunk taken.
    void Consumed(uint32_t n);

    COutputJob* mOutputJob;
};
