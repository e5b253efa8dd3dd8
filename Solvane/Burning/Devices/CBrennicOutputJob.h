// The output job that burns the formatted image onto a recorder of the platform's disc-recording
// service: it holds the recorder for itself, asks for a usable disc through the media sheet,
// quick-erases a rewritable disc with content, and burns one disc-at-once data track that the
// service pulls from the ring buffer, with the region, copy-protection and layer-switch fix-ups
// applied per block. Its statics list the recorders and answer questions about them and their
// discs. A recorder is named by its service address (kept as the output device's URL).
#pragma once

#include "Burning/Devices/CHardOutputJob.h"
#include "Burning/Devices/CMediaActor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class COutputDevice;
class InsertMediaSheetBridge;
namespace Platform::DiscRecording {
class Recorder;
struct BurnStatus;
} // namespace Platform::DiscRecording

class CBrennicOutputJob : public CHardOutputJob, public CMediaActor {
public:
    CBrennicOutputJob(CRingBufferTM* ringBuffer, CWritingActions* actions, CThreadManager* threadManager);
    ~CBrennicOutputJob() override;

    int32_t BrennGetBSDName(unsigned long, char*) override { return 0; }
    void GetCurrentMediaInformation(unsigned char& type, bool& blank, bool& erasable, bool& twoLayer) override;
    bool IsDVDDoubleLayerRecordableDevice() override;
    bool IsTovarinShippingDrive() override;
    uint32_t GetFreeSectors() override;
    uint32_t GetEstimatedTimeInSeconds(unsigned long sizeMB) override;
    void begin(int layer) override;
    bool askForMedia(int nth, int layer) override;
    void open() override;
    void close(int16_t code) override;
    int32_t getStatus(int& total, int& part, bool& done) override;
    void end() override;
    void abort() override;
    bool writingIsFinished() override;
    void SetDualLayerSwitchSector(uint32_t sector) override { mDualLayerSwitchSector = sector; }
    bool mediaInsertionActor() override;
    bool EjectTray(bool) override;
    virtual void EraseMedia(bool quick);

    // The track's producer, on the service's thread: fills up to request bytes from the ring buffer.
    int32_t Produce(uint8_t* destination, uint32_t request, uint32_t& produced);
    // The service's 'pre ' and 'post' messages.
    void ProducerStarted();
    void ProducerFinished();

    // The error a burn or erase status carries (sense data translated first), recorded; 0 for none.
    static int32_t CheckStatusError(const Platform::DiscRecording::BurnStatus& status);
    // Seconds to burn sizeMB megabytes (1000 kB each) at speed kB/s.
    static uint32_t EstimateSeconds(unsigned long sizeMB, uint32_t speed);
    // Why a burn with these settings cannot be made on this platform, or "" when it can.
    std::string UnsupportedSettings();

    // The status of the burn or erase now running (none without one).
    Platform::DiscRecording::BurnStatus CurrentServiceStatus();
    bool BurnRunning() const { return mRecorder && mBurnStarted; }
    bool ImageTruncated() const { return mImageTruncated; }
    uint32_t WriteBufferBlocks() const { return mWriteBufferBlocks; }
    uint32_t TrackBlocks() const { return mTrackBlocks; }

    // The recorders' lists and queries.
    // The authoring recorder's description, exactly as the service reports it.
    static constexpr const char* kAuthoringRecorderDescription = "PIONEER DVD-R   DVR-S201";

    // Appends one output device per recorder that can write DVDs, in the service's order; the
    // caller owns them.
    static void GetDevices(std::vector<COutputDevice*>& list);

    // Information of the recorder.
    static bool Can_Write_DVDPlusR_DoubleLayer_Media(const std::string& device);
    static bool Can_Write_Any_DVD_Media(const std::string& device);
    static bool Is_DVDBurner(const std::string& device) { return Can_Write_Any_DVD_Media(device); }
    static bool Can_Device_Open(const std::string& device);
    static bool Can_Write_Any_Media(const std::string& device);
    static bool Can_Write_Any_CD_Media(const std::string& device);
    static bool Can_Write_To_CDR_Media(const std::string& device);
    static bool Can_Write_To_CDRW_Media(const std::string& device);
    static bool Can_Write_To_DVDR_Media(const std::string& device);
    static bool Can_Write_To_DVDRW_Media(const std::string& device);
    static bool Can_Write_To_DVDRAM_Media(const std::string& device);
    static bool Is_Tovarin_Shipping_Drive(const std::string& device);
    static bool Is_OS_Supported_Drive(const std::string& device);
    static bool Can_Test_Write_DVD_Media(const std::string& device);
    static uint32_t Device_Write_Buffer_Size(const std::string& device);

    // Status of the recorder and its disc (every disc check is false without a disc).
    static bool Device_Is_Becoming_Ready(const std::string& device);
    static bool Device_Is_Any_Media_Present(const std::string& device);
    static bool Device_Contains_Blank_Media(const std::string& device);
    static bool Device_Contains_Erasable_Media(const std::string& device);
    static bool Device_Contains_Overwritable_Media(const std::string& device);
    static bool Device_Contains_DVD_Media(const std::string& device);
    static bool Device_Contains_DVDPlusR_Media(const std::string& device);
    static bool Device_Contains_DVDPlusR_DoubleLayer_Media(const std::string& device);
    static bool Device_Contains_DVDPlusRW_Media(const std::string& device);
    static bool Device_Is_Media_Reserved_For_Our_Use(const std::string& device);
    static bool Device_Tray_Open(const std::string& device);
    static int Device_Get_Media_Type(const std::string& device); // 10 with a DVD, else 255
    static uint32_t Device_Current_Write_Speed(const std::string& device);
    static uint32_t Device_Media_Blocks_Free(const std::string& device);
    static uint32_t Device_Media_Blocks_Used(const std::string& device);
    static uint32_t Device_Media_Blocks_Overwritable(const std::string& device);
    static uint32_t Device_DVDPlusR_DoubleLayer_Layer0_Media_Blocks_Free(const std::string& device);

private:
    std::string Address() const;
    void RecordAndThrow(int32_t error);
    void WaitWhileInTransition();
    // The "Premastering" measurements: the track's size when the burn starts, its time and mean
    // speed once the producer is done.
    void LogBurnSize(uint32_t blocks);
    void LogBurnTime();

    std::unique_ptr<Platform::DiscRecording::Recorder> mRecorder;
    bool mBurnStarted = false;
    std::atomic<bool> mErasing{false}; // set by the erasing thread, read by the status poll
    bool mImageTruncated = false;
    uint32_t mWriteBufferBlocks = 2000;
    uint32_t mTrackBlocks = 0;
    uint32_t mDualLayerSwitchSector = 0;
    bool mInsertedOnRequest = false;
    int mInsertionStage = 0;
    InsertMediaSheetBridge* mBridge = nullptr;
    // The samples are taken by the status poll and read when the producer ends, on another thread.
    std::mutex mStatisticsLock;
    std::vector<float> mSpeedSamples;
    int64_t mBurnStartSeconds = 0;
    bool mBurnTimeLogged = true;
};
