#include "DataObjects/DVDAssetScheduler.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Runtime/MainThread.h"

#include <QFileInfo>
#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// How often a pause asks a running stage to stop while it waits for the worker to rest.
constexpr std::chrono::milliseconds kPausePoll{10};
// The idle worker looks again this often even without a signal (a parse level can come back
// without the folder telling the scheduler).
constexpr std::chrono::seconds kIdleRecheck{1};

QString removedLogLine(const QString& path)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString text = bundle.localizedString(QStringLiteral("AssetRemovedAfterParseError"), QString(),
                                                QStringLiteral("ErrorMessages"));
    return Platform::formatString(text, {Platform::FormatArg(path)});
}
} // namespace

std::shared_ptr<DVDAssetScheduler> DVDAssetScheduler::createWithAssetArray(Tarnelobject* superFolder)
{
    auto scheduler = std::make_shared<DVDAssetScheduler>();
    scheduler->m_superFolder = superFolder;
    return scheduler;
}

DVDAssetScheduler::~DVDAssetScheduler()
{
    interruptWorker(requestStop());
    if (m_thread.joinable())
        m_thread.join();
}

std::shared_ptr<DVDAsset> DVDAssetScheduler::requestStop()
{
    std::lock_guard lock(m_stateMutex);
    m_stop = true;
    cancelHandoffLocked();
    return m_currentAsset.lock();
}

void DVDAssetScheduler::interruptWorker(std::shared_ptr<DVDAsset> current)
{
    m_wake.notify_all();
    // The running stage ends at its next pause point.
    if (current)
        current->pauseParsing();
}

// ---- The list ----

void DVDAssetScheduler::addToList(DVDAsset* asset)
{
    if (!asset || dynamic_cast<DVDStillAsset*>(asset))
        return;
    {
        std::unique_lock lock(m_mainMutex, kListLimit);
        if (!lock.owns_lock())
            return;
        const bool listed = std::any_of(m_list.begin(), m_list.end(), [asset](const std::weak_ptr<DVDAsset>& e) {
            return e.lock().get() == asset;
        });
        if (listed)
            return;
        m_list.push_back(std::dynamic_pointer_cast<DVDAsset>(asset->shared_from_this()));
    }
    updateAssetPriority();
}

void DVDAssetScheduler::removeFromList(DVDAsset* asset)
{
    if (!asset || dynamic_cast<DVDStillAsset*>(asset))
        return;
    pauseAssetProcessing();
    {
        std::unique_lock lock(m_mainMutex, kListLimit);
        if (lock.owns_lock()) {
            // Assets that went away meanwhile leave the list as well.
            std::erase_if(m_list, [asset](const std::weak_ptr<DVDAsset>& entry) {
                const auto listed = entry.lock();
                return !listed || listed.get() == asset;
            });
        }
    }
    resumeAssetProcessing();
    updateAssetPriority();
}

bool DVDAssetScheduler::isListed(const DVDAsset* asset) const
{
    std::unique_lock lock(m_mainMutex, kListLimit);
    if (!lock.owns_lock())
        return false;
    return std::any_of(m_list.begin(), m_list.end(),
                       [asset](const std::weak_ptr<DVDAsset>& entry) { return entry.lock().get() == asset; });
}

std::vector<DVDAsset*> DVDAssetScheduler::list() const
{
    std::unique_lock lock(m_mainMutex, kListLimit);
    std::vector<DVDAsset*> assets;
    if (!lock.owns_lock())
        return assets;
    for (const auto& entry : m_list)
        if (const auto asset = entry.lock())
            assets.push_back(asset.get());
    return assets;
}

void DVDAssetScheduler::sortList()
{
    // Priorities are read once, so a priority changed by another thread meanwhile cannot make
    // the order inconsistent during the sort.
    struct Entry {
        std::weak_ptr<DVDAsset> asset;
        int32_t priority;
    };
    std::vector<Entry> entries;
    entries.reserve(m_list.size());
    for (auto& weak : m_list)
        if (const auto asset = weak.lock())
            entries.push_back({weak, asset->getParsingPriority()});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
    m_list.clear();
    for (auto& e : entries)
        m_list.push_back(std::move(e.asset));
}

std::shared_ptr<DVDAsset> DVDAssetScheduler::getNextDVDAssetToParse()
{
    std::unique_lock lock(m_mainMutex, kListLimit);
    if (!lock.owns_lock())
        return nullptr;
    sortList();
    for (const auto& entry : m_list)
        if (auto asset = entry.lock(); asset && asset->getParsingLevel() != DVDAsset::ePARSELEVEL_NONE && asset->isValid())
            return asset;
    return nullptr;
}

void DVDAssetScheduler::updateAssetPriority()
{
    const std::shared_ptr<DVDAsset> next = getNextDVDAssetToParse();
    if (!next)
        return;
    std::shared_ptr<DVDAsset> current;
    {
        std::lock_guard lock(m_stateMutex);
        current = m_currentAsset.lock();
    }
    if (!current || current == next || current->getParsingPriority() == 0 ||
        current->getParsingLevel() == DVDAsset::ePARSELEVEL_NONE) {
        wakeWorker();
        return;
    }
    // The worker leaves its asset at the next pause point and picks the more urgent one.
    pauseAssetProcessing();
    resumeAssetProcessing();
}

DVDAsset* DVDAssetScheduler::getCurrentAsset() const
{
    std::lock_guard lock(m_stateMutex);
    return m_threadRunning.load() ? m_currentAsset.lock().get() : nullptr;
}

// ---- Start, stop, pause ----

void DVDAssetScheduler::startAssetProcessing()
{
    std::unique_lock lock(m_mainMutex, kStartStopLimit);
    if (!lock.owns_lock() || m_threadRunning.load())
        return;
    // A worker that ended after a stop that timed out is collected here.
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard state(m_stateMutex);
        m_stop = false;
        m_paused = false;
        m_pauseRequested = m_pauseDepth > 0;
        m_threadRunning = true;
    }
    m_thread = std::thread([this] { mainLoop(); });
}

bool DVDAssetScheduler::stopAssetProcessing()
{
    std::shared_ptr<DVDAsset> current;
    {
        std::unique_lock lock(m_mainMutex, kStartStopLimit);
        if (!lock.owns_lock())
            return false;
        if (!m_threadRunning.load()) {
            if (m_thread.joinable())
                m_thread.join();
            return true;
        }
        current = requestStop();
    }
    interruptWorker(std::move(current));
    std::unique_lock state(m_stateMutex);
    const bool ended = m_stateCV.wait_for(state, kStartStopLimit, [this] { return !m_threadRunning.load(); });
    state.unlock();
    if (ended && m_thread.joinable())
        m_thread.join();
    return ended;
}

bool DVDAssetScheduler::pauseAssetProcessing()
{
    // Every pause is counted and every resume uncounts one, however long another pauser holds the
    // lock (at most kStartStopLimit, while it waits for the worker): a resume given up after a time
    // left the worker paused for good, and a synchronous parse then waited for it for ever.
    std::lock_guard lock(m_pauseMutex);
    ++m_pauseDepth;
    return requestPauseLocked();
}

bool DVDAssetScheduler::requestPauseLocked()
{
    const auto deadline = std::chrono::steady_clock::now() + kStartStopLimit;
    {
        std::lock_guard state(m_stateMutex);
        // While the worker waits for the main thread to handle a failed asset, waiting for it
        // here would deadlock: the pause passes.
        if (!m_threadRunning.load() || m_skipPause.load())
            return true;
        m_pauseRequested = true;
    }
    for (;;) {
        std::shared_ptr<DVDAsset> current;
        {
            std::lock_guard state(m_stateMutex);
            if (m_paused.load() || !m_threadRunning.load() || m_skipPause.load())
                return true;
            current = m_currentAsset.lock();
        }
        if (current) {
            // Another thread's pause of the same asset answers busy: ask again shortly.
            for (int attempt = 0; attempt < 3 && current->pauseParsing() == kAssetPauseBusy; ++attempt)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        current.reset();
        std::unique_lock state(m_stateMutex);
        if (m_stateCV.wait_for(state, kPausePoll, [this] {
                return m_paused.load() || !m_threadRunning.load() || m_skipPause.load();
            }))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

void DVDAssetScheduler::resumeAssetProcessing()
{
    std::lock_guard lock(m_pauseMutex);
    if (m_pauseDepth > 0)
        --m_pauseDepth;
    if (m_pauseDepth > 0)
        return;
    {
        std::lock_guard state(m_stateMutex);
        m_pauseRequested = false;
    }
    wakeWorker();
}

void DVDAssetScheduler::wakeWorker()
{
    {
        std::lock_guard state(m_stateMutex);
        ++m_wakeCount;
    }
    m_wake.notify_all();
}

void DVDAssetScheduler::cancelHandoffLocked()
{
    if (!m_handoff)
        return;
    std::lock_guard lock(m_handoff->mutex);
    m_handoff->cancelled = true;
    m_handoff->changed.notify_all();
}

void DVDAssetScheduler::handOffFailedAsset(std::shared_ptr<DVDAsset> asset, int32_t status)
{
    auto handoff = std::make_shared<Handoff>();
    handoff->asset = std::move(asset);
    {
        std::lock_guard state(m_stateMutex);
        if (m_stop.load())
            return;
        m_handoff = handoff;
    }
    // Not a blocking hand-off: a main thread that stops the scheduler meanwhile cancels the wait
    // instead of waiting for a worker that waits for it.
    Platform::performOnMainThread([handoff, status] {
        std::shared_ptr<DVDAsset> failed;
        {
            std::lock_guard lock(handoff->mutex);
            if (handoff->cancelled)
                return;
            failed = std::move(handoff->asset);
        }
        if (failed)
            cleanupAfterParserError(*failed, status);
        // The asset's last reference, if this was it, goes here on the main thread.
        failed.reset();
        std::lock_guard lock(handoff->mutex);
        handoff->done = true;
        handoff->changed.notify_all();
    });
    {
        std::unique_lock lock(handoff->mutex);
        handoff->changed.wait(lock, [&] { return handoff->done || handoff->cancelled; });
    }
    std::lock_guard state(m_stateMutex);
    m_handoff.reset();
}

// ---- The worker ----

void DVDAssetScheduler::mainLoop()
{
    // Best effort: parsing yields to the user interface. Linux applies nice values per thread.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), std::min(19, nice + 10));

    while (!m_stop.load()) {
        uint64_t seen;
        {
            std::lock_guard state(m_stateMutex);
            seen = m_wakeCount;
        }
        std::shared_ptr<DVDAsset> asset;
        if (!m_pauseRequested.load())
            asset = getNextDVDAssetToParse();
        {
            std::unique_lock state(m_stateMutex);
            if (m_stop.load())
                break;
            if (!asset || m_pauseRequested.load()) {
                // Idle: no asset is held while the main thread edits.
                asset.reset();
                m_paused = true;
                m_stateCV.notify_all();
                m_wake.wait_for(state, kIdleRecheck, [this, seen] {
                    return m_stop.load() || (!m_pauseRequested.load() && m_wakeCount != seen);
                });
                // A new pause may come at once: stay paused until the loop looks again.
                m_paused = m_pauseRequested.load();
                continue;
            }
            m_currentAsset = asset;
        }
        const int32_t status = asset->doParse();
        if (m_stageObserver)
            m_stageObserver(*asset, status);
        if (status == kAssetParserBusy) {
            // Another run (a synchronous parse) holds the asset: look again shortly.
            asset.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (status != 0 && status != kAssetParseRunEnded) {
            // A synchronous parse waiting on the main thread gives up its wait on this, so that the
            // main thread comes to take the asset over.
            asset->noteFailedParse(status);
            {
                std::lock_guard state(m_stateMutex);
                if (!m_pauseRequested.load() && !m_stop.load())
                    m_skipPause = true;
            }
            if (m_skipPause.load()) {
                handOffFailedAsset(std::move(asset), status);
                std::lock_guard state(m_stateMutex);
                m_skipPause = false;
                m_stateCV.notify_all();
            }
        }
        asset.reset();
    }
    std::lock_guard state(m_stateMutex);
    m_currentAsset.reset();
    m_paused = false;
    m_threadRunning = false;
    m_stateCV.notify_all();
}

// ---- Failed parses ----

bool DVDAssetScheduler::isFileAccessFailure(const DVDAsset& asset, int32_t status)
{
    if (status == kAssetFileOpenFailed || status == kAssetFileReadFailed)
        return true;
    const QFileInfo file(asset.getAssetFileName());
    return !file.isFile() || !file.isReadable();
}

void DVDAssetScheduler::cleanupAfterParserError(DVDAsset& asset, int32_t status)
{
    DVDProject* project = asset.getProject();
    // Only while the project still holds this very asset (it may have been deleted meanwhile).
    if (!project || project->getObjectByID(asset.getID()) != &asset)
        return;
    if (isFileAccessFailure(asset, status)) {
        // A file that is away or unreadable for now keeps its asset: the user can bring the file
        // back or relink it. The parse it still needs stays due (an invalid asset is not taken), so
        // it runs once the asset is valid again instead of leaving an asset nothing will parse.
        asset.setValidFlag(false);
        if (asset.getParsingState() != DVDAsset::ePARSESTATE_PARSED &&
            asset.getParsingLevel() == DVDAsset::ePARSELEVEL_NONE) {
            asset._setParseProgress(0);
            asset._setParsingLevel(asset.getParsingState() == DVDAsset::ePARSESTATE_LEVEL1DONE
                                       ? DVDAsset::ePARSELEVEL_SECOND
                                       : DVDAsset::ePARSELEVEL_FIRST);
        }
        return;
    }
    Tarnelobject* parent = asset.getParent();
    const QString path = asset.getAssetFileName();
    MethodsFromInterfaceLayer ui(*project);
    // Deleted through a message: one undo step that puts the asset back.
    if (parent && ui.sendDeleteChildWithOID(parent->getID(), asset.getID())) {
        DVDDialogManagerInterface::sendLogStringForProject(removedLogLine(path), project, DVDDialogManagerInterface::kImportLog, 0);
        return;
    }
    // Kept (its folder refused): out of the rotation, so the failing parse is not run again and again.
    asset.setValidFlag(false);
}
