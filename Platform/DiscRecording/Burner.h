// Burning through the disc-recording service: exclusive access to one recorder, its media, quick or
// complete erase, and one disc-at-once data track whose bytes a producer supplies on the service's
// own thread. On Linux this is libburn; "stdio:" pseudo-drives write into a file.
#pragma once

#include "DiscRecording/DiscRecording.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform::DiscRecording {

// The states a burn or an erase passes through, as the service reports them.
enum class BurnState { None, Preparing, TrackWrite, TrackClose, SessionClose, Finishing, Erasing, Done, Failed };

// libburn's drive state (enum burn_drive_status) as a burn state; busy says the job has not yet
// been seen idle after it was started.
BurnState StateOfDrive(int driveStatus, bool running, bool wroteWell);

// A burn's or an erase's status at one moment.
struct BurnStatus {
    BurnState state = BurnState::None;
    float percentComplete = 0;   // 0 … 1
    bool hasProgress = false;
    float currentKPS = 0;        // kB/s delivered to the recorder, 0 when unknown
    bool hasError = false;
    int32_t error = 0;           // the service's code (0x8002xxxx) or a job's own
    std::vector<uint8_t> sense;  // SCSI sense bytes of the failing command, when the service has them
};

struct BurnOptions {
    uint64_t blocks = 0;             // the track's length in 2048-byte blocks
    bool simulate = false;
    bool underrunProtection = false;
    uint32_t speedKBs = 0;           // 0: the fastest the recorder offers
    bool ejectWhenDone = false;      // the completion action: eject the disc once the burn has ended
};

// Supplies up to request bytes into buffer (always a whole number of 2048-byte blocks until the
// end): answers 0 with produced set, or an error that ends the burn. Runs on the service's thread.
using Producer = std::function<int32_t(uint8_t* buffer, uint32_t request, uint32_t& produced)>;

// The block the image is made of.
constexpr uint32_t kBlockBytes = 2048;

class Recorder {
public:
    // Takes the recorder at address for exclusive use; null with error set when it cannot be had.
    static std::unique_ptr<Recorder> Acquire(const std::string& address, int32_t& error);
    ~Recorder(); // releases the recorder (and stops a burn still running)
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    const std::string& address() const { return mAddress; }
    DriveStatus status();
    DriveInfo info();
    uint32_t maximumWriteSpeed();

    // Ejects the medium and keeps the recorder held; 0 on success. The drive source is told.
    int32_t eject();

    int32_t startErase(bool quick);
    int32_t startBurn(const BurnOptions& options, Producer producer);
    BurnStatus currentStatus();
    void abort();
    // True while an erase or a burn runs.
    bool busy();

private:
    explicit Recorder(std::string address);
    // The status of the erase or burn; ejectNow says that a burn has just ended with the
    // completion action to eject.
    BurnStatus statusOfRun(bool& ejectNow);
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    std::string mAddress;
    std::mutex mMutex;
};

// The status of a recorder this process holds through a Recorder, or false when none holds it
// (status queries then go to the drive directly).
bool HeldStatus(const std::string& address, DriveStatus& status);
// The same for what the service knows of the recorder (a scan must not run while one is held).
bool HeldInfo(const std::string& address, DriveInfo& info);

// The newest service error libburn reported since the last call (its text kept for ErrorText),
// or 0.
int32_t TakeLastServiceError();

} // namespace Platform::DiscRecording
