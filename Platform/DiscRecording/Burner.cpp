#include "DiscRecording/Burner.h"
#include "DiscRecording/LibburnInternal.h"

#include <algorithm>
#include <map>
#include <unistd.h>

using namespace burn;

namespace Platform::DiscRecording {

namespace {

// The service's codes for what the recorder layer decides itself.
constexpr int32_t kNoRecorderErr = int32_t(0x80020020u);  // the recorder cannot be had
constexpr int32_t kBusyErr = int32_t(0x80020021u);        // another erase or burn still runs
constexpr int32_t kUnsuitableErr = int32_t(0x80020022u);  // the medium takes no such burn
constexpr int32_t kBurnFailedErr = int32_t(0x80020023u);  // the burn ended badly without a message

std::mutex sHeldMutex;
std::map<std::string, Recorder*> sHeld;

// The track's data source: each read asks the producer for one quantum of libburn's.
struct SourceData {
    Producer producer;
    off_t fixedSize = 0;
    int32_t error = 0;
    bool ended = false;
};

int ReadSource(burn_source* source, unsigned char* buffer, int size)
{
    auto* data = static_cast<SourceData*>(source->data);
    if (data->ended || size <= 0)
        return 0;
    uint32_t total = 0;
    // libburn wants the whole buffer or the end: a short answer from the producer is asked again
    // until it fills the buffer or delivers nothing more.
    while (total < uint32_t(size)) {
        uint32_t produced = 0;
        int32_t error = data->producer(buffer + total, uint32_t(size) - total, produced);
        if (error != 0) {
            data->error = error;
            data->ended = true;
            return -1;
        }
        if (produced == 0) {
            data->ended = true;
            break;
        }
        total += std::min(produced, uint32_t(size) - total);
    }
    return int(total);
}

off_t SourceSize(burn_source* source) { return static_cast<SourceData*>(source->data)->fixedSize; }

int SetSourceSize(burn_source* source, off_t size)
{
    static_cast<SourceData*>(source->data)->fixedSize = size;
    return 1;
}

void FreeSource(burn_source* source) { static_cast<SourceData*>(source->data)->producer = nullptr; }

} // namespace

BurnState StateOfDrive(int driveStatus, bool running, bool wroteWell)
{
    switch (driveStatus) {
    case BURN_DRIVE_IDLE:
        if (!running)
            return BurnState::None;
        return wroteWell ? BurnState::Done : BurnState::Failed;
    case BURN_DRIVE_SPAWNING:
    case BURN_DRIVE_GRABBING:
    case BURN_DRIVE_READING:
    case BURN_DRIVE_READING_SYNC:
        return BurnState::Preparing;
    case BURN_DRIVE_WRITING_LEADIN:
    case BURN_DRIVE_WRITING_PREGAP:
        return BurnState::Preparing;
    case BURN_DRIVE_WRITING:
    case BURN_DRIVE_WRITING_SYNC:
        return BurnState::TrackWrite;
    case BURN_DRIVE_CLOSING_TRACK:
        return BurnState::TrackClose;
    case BURN_DRIVE_CLOSING_SESSION:
        return BurnState::SessionClose;
    case BURN_DRIVE_WRITING_LEADOUT:
        return BurnState::Finishing;
    case BURN_DRIVE_ERASING:
    case BURN_DRIVE_FORMATTING:
        return BurnState::Erasing;
    default:
        return BurnState::Preparing;
    }
}

struct Recorder::Impl {
    burn_drive_info* info = nullptr;
    burn_drive* drive = nullptr;
    // The objects of the burn that runs or ran last; freed when the next starts or at the end.
    burn_disc* disc = nullptr;
    burn_session* session = nullptr;
    burn_track* track = nullptr;
    burn_write_opts* opts = nullptr;
    SourceData* source = nullptr;
    bool running = false; // an erase or a burn was started and has not been seen idle yet
    bool erasing = false;
    bool finished = false;
    bool wroteWell = false;
    bool ejectWhenDone = false; // the running burn's completion action
    int32_t error = 0;

    void freeBurn()
    {
        if (opts)
            burn_write_opts_free(opts);
        if (track)
            burn_track_free(track);
        if (session)
            burn_session_free(session);
        if (disc)
            burn_disc_free(disc);
        delete source;
        opts = nullptr;
        track = nullptr;
        session = nullptr;
        disc = nullptr;
        source = nullptr;
    }
};

Recorder::Recorder(std::string address) : mImpl(std::make_unique<Impl>()), mAddress(std::move(address)) {}

std::unique_ptr<Recorder> Recorder::Acquire(const std::string& address, int32_t& error)
{
    error = 0;
    {
        std::lock_guard<std::mutex> lock(sHeldMutex);
        if (sHeld.count(address)) {
            error = kBusyErr;
            return nullptr;
        }
    }
    if (!InitializeLibburn()) {
        error = kNoRecorderErr;
        return nullptr;
    }
    std::unique_ptr<Recorder> recorder(new Recorder(address));
    std::string adr = address;
    if (burn_drive_scan_and_grab(&recorder->mImpl->info, adr.data(), 1) != 1 || !recorder->mImpl->info) {
        int32_t reported = TakeLastServiceError();
        error = reported ? reported : kNoRecorderErr;
        recorder->mImpl->info = nullptr;
        return nullptr;
    }
    recorder->mImpl->drive = recorder->mImpl->info[0].drive;
    std::lock_guard<std::mutex> lock(sHeldMutex);
    sHeld[address] = recorder.get();
    return recorder;
}

Recorder::~Recorder()
{
    {
        std::lock_guard<std::mutex> lock(sHeldMutex);
        sHeld.erase(mAddress);
    }
    if (!mImpl->drive)
        return;
    // A burn or erase still running is stopped and waited for: libburn reads from the producer
    // until then.
    if (burn_drive_get_status(mImpl->drive, nullptr) != BURN_DRIVE_IDLE) {
        burn_drive_cancel(mImpl->drive);
        while (burn_drive_get_status(mImpl->drive, nullptr) != BURN_DRIVE_IDLE)
            ::usleep(10000);
    }
    mImpl->freeBurn();
    burn_drive_release(mImpl->drive, 0);
    burn_drive_info_free(mImpl->info);
    TakeLastServiceError();
}

DriveStatus Recorder::status()
{
    std::lock_guard<std::mutex> lock(mMutex);
    DriveStatus status;
    if (burn_drive_get_status(mImpl->drive, nullptr) != BURN_DRIVE_IDLE) {
        // The medium cannot be asked while the recorder writes; it is there.
        status.mediaState = MediaState::Present;
        return status;
    }
    FillStatus(mImpl->drive, status, mAddress);
    return status;
}

DriveInfo Recorder::info()
{
    std::lock_guard<std::mutex> lock(mMutex);
    DriveInfo info;
    info.address = mAddress;
    if (mImpl->info) {
        info.vendor = mImpl->info[0].vendor;
        info.product = mImpl->info[0].product;
        info.revision = mImpl->info[0].revision;
        FillCapabilities(info, mImpl->info[0]);
    }
    return info;
}

uint32_t Recorder::maximumWriteSpeed()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mImpl->drive ? uint32_t(std::max(0, burn_drive_get_write_speed(mImpl->drive))) : 0;
}

int32_t Recorder::eject()
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (!mImpl->drive)
        return kNoRecorderErr;
    if (burn_drive_get_status(mImpl->drive, nullptr) != BURN_DRIVE_IDLE)
        return kBusyErr;
    // libburn ejects on release; the recorder is taken again without loading the tray.
    burn_drive_release(mImpl->drive, 1);
    burn_drive_info_free(mImpl->info);
    mImpl->info = nullptr;
    mImpl->drive = nullptr;
    std::string adr = mAddress;
    if (burn_drive_scan_and_grab(&mImpl->info, adr.data(), 0) != 1 || !mImpl->info) {
        mImpl->info = nullptr;
        lock.unlock();
        {
            std::lock_guard<std::mutex> held(sHeldMutex);
            sHeld.erase(mAddress);
        }
        int32_t reported = TakeLastServiceError();
        return reported ? reported : kNoRecorderErr;
    }
    mImpl->drive = mImpl->info[0].drive;
    lock.unlock();
    driveSource().mediumEjected(mAddress);
    return 0;
}

int32_t Recorder::startErase(bool quick)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mImpl->drive)
        return kNoRecorderErr;
    if (burn_drive_get_status(mImpl->drive, nullptr) != BURN_DRIVE_IDLE)
        return kBusyErr;
    TakeLastServiceError();
    mImpl->running = true;
    mImpl->erasing = true;
    mImpl->ejectWhenDone = false;
    mImpl->error = 0;
    burn_disc_erase(mImpl->drive, quick ? 1 : 0);
    return 0;
}

int32_t Recorder::startBurn(const BurnOptions& options, Producer producer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mImpl->drive)
        return kNoRecorderErr;
    if (burn_drive_get_status(mImpl->drive, nullptr) != BURN_DRIVE_IDLE)
        return kBusyErr;
    TakeLastServiceError();
    mImpl->freeBurn();
    Impl& b = *mImpl;
    b.source = new SourceData;
    b.source->producer = std::move(producer);
    b.source->fixedSize = off_t(options.blocks) * off_t(kBlockBytes);

    auto* source = static_cast<burn_source*>(calloc(1, sizeof(burn_source)));
    source->refcount = 1;
    source->read = ReadSource;
    source->get_size = SourceSize;
    source->set_size = SetSourceSize;
    source->free_data = FreeSource;
    source->data = b.source;

    b.disc = burn_disc_create();
    b.session = burn_session_create();
    burn_disc_add_session(b.disc, b.session, BURN_POS_END);
    b.track = burn_track_create();
    burn_track_define_data(b.track, 0, 0, 0, BURN_MODE1);
    burn_track_set_source(b.track, source);
    burn_source_free(source); // the track holds its own reference
    burn_session_add_track(b.session, b.track, BURN_POS_END);

    b.opts = burn_write_opts_new(b.drive);
    burn_write_opts_set_perform_opc(b.opts, 0);
    burn_write_opts_set_multi(b.opts, 0);
    burn_write_opts_set_simulate(b.opts, options.simulate ? 1 : 0);
    burn_write_opts_set_underrun_proof(b.opts, options.underrunProtection ? 1 : 0);
    burn_drive_set_speed(b.drive, 0, int(options.speedKBs));
    char reasons[BURN_REASONS_LEN] = {};
    if (burn_write_opts_auto_write_type(b.opts, b.disc, reasons, 0) == BURN_WRITE_NONE) {
        NoteErrorText(kUnsuitableErr, std::string("The disc cannot take this recording: ") + reasons);
        b.freeBurn();
        return kUnsuitableErr;
    }
    // Disc-at-once where the medium allows it; libburn falls back only where it must.
    b.running = true;
    b.erasing = false;
    b.ejectWhenDone = options.ejectWhenDone;
    b.error = 0;
    burn_disc_write(b.opts, b.disc);
    return 0;
}

BurnStatus Recorder::currentStatus()
{
    bool ejectNow = false;
    BurnStatus status = statusOfRun(ejectNow);
    // The completion action runs once, when the burn is first seen ended; a failed eject leaves
    // the burn's outcome as it is.
    if (ejectNow)
        eject();
    return status;
}

BurnStatus Recorder::statusOfRun(bool& ejectNow)
{
    std::lock_guard<std::mutex> lock(mMutex);
    BurnStatus status;
    if (!mImpl->drive) {
        // The recorder was lost (an eject could not take it again): a run that ended stays ended.
        if (mImpl->finished) {
            status.state = mImpl->wroteWell ? BurnState::Done : BurnState::Failed;
            status.hasError = !mImpl->wroteWell;
            status.error = mImpl->wroteWell ? 0 : mImpl->error;
        }
        return status;
    }
    burn_progress progress{};
    int drive = burn_drive_get_status(mImpl->drive, &progress);
    const bool ended = drive == BURN_DRIVE_IDLE && mImpl->running;
    const int32_t reported = ended ? TakeLastServiceError() : 0;
    // libburn reports an erase's outcome only through its messages: an erase it refused or that
    // failed has left one, and is never taken as done.
    const bool wroteWell = ended && (mImpl->erasing ? reported == 0 : burn_drive_wrote_well(mImpl->drive) != 0);
    status.state = StateOfDrive(drive, mImpl->running, wroteWell);
    if (progress.sectors > 0) {
        status.hasProgress = true;
        status.percentComplete = std::clamp(float(progress.sector) / float(progress.sectors), 0.0f, 1.0f);
    }
    if (status.state == BurnState::Done || status.state == BurnState::Failed) {
        mImpl->running = false;
        mImpl->finished = true;
        mImpl->wroteWell = status.state == BurnState::Done;
        ejectNow = mImpl->ejectWhenDone && !mImpl->erasing;
        mImpl->ejectWhenDone = false;
        if (status.state == BurnState::Failed) {
            int32_t producer = mImpl->source ? mImpl->source->error : 0;
            mImpl->error = producer ? producer : reported ? reported : kBurnFailedErr;
            if (mImpl->error == kBurnFailedErr)
                NoteErrorText(kBurnFailedErr, "The recorder did not finish the disc.");
        }
    }
    if (mImpl->finished && !mImpl->running) {
        status.state = mImpl->wroteWell ? BurnState::Done : BurnState::Failed;
        if (!mImpl->wroteWell) {
            status.hasError = true;
            status.error = mImpl->error;
        }
    }
    return status;
}

void Recorder::abort()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mImpl->drive && burn_drive_get_status(mImpl->drive, nullptr) != BURN_DRIVE_IDLE)
        burn_drive_cancel(mImpl->drive);
}

bool Recorder::busy()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mImpl->drive && burn_drive_get_status(mImpl->drive, nullptr) != BURN_DRIVE_IDLE;
}

namespace {

// Asks the holder of address, under the lock that keeps it from going away meanwhile.
template <typename Answer, typename Ask>
bool AskHolder(const std::string& address, Answer& answer, Ask ask)
{
    std::lock_guard<std::mutex> lock(sHeldMutex);
    auto it = sHeld.find(address);
    if (it == sHeld.end())
        return false;
    answer = ask(*it->second);
    return true;
}

} // namespace

bool HeldStatus(const std::string& address, DriveStatus& status)
{
    return AskHolder(address, status, [](Recorder& r) { return r.status(); });
}

bool HeldInfo(const std::string& address, DriveInfo& info)
{
    return AskHolder(address, info, [](Recorder& r) { return r.info(); });
}

} // namespace Platform::DiscRecording
