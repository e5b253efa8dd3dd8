// DVDAssetScheduler: the background parse of a project's assets, owned by the super asset folder.
// Folders put every asset of a project-asset folder on the list and take it off when it leaves; the
// list is kept in parse-priority order (most urgent first, stable among equals). One worker thread
// picks the first listed asset that is valid and still has a parse level to work through and runs
// one doParse stage of it per pass; it sleeps while nothing is left.
//
// Threads: the list, start and stop are guarded by the main mutex (taken with a limit of 300 ms for
// list work and 2000 ms for start and stop; an entry point that cannot have it in time gives up);
// pause and resume are serialised by the pause mutex (250 ms). The flags the worker shares are
// atomics; the worker sleeps on a condition variable. Editing code on the main thread pauses the
// worker around list changes: a pause asks the current asset to stop its stage and waits until the
// worker is idle.
//
// A stage that fails is noted on the asset (a synchronous parse waiting for it on the main thread
// then ends with that status, rather than wait for a worker that waits for the main thread) and hands
// the asset to the main thread (the worker waits for it): an asset whose
// file is missing or cannot be read is marked invalid and kept, any other failure removes the asset
// through an undoable delete with a project-log line naming its file.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DVDAsset;
class Tarnelobject;

class DVDAssetScheduler {
public:
    static constexpr std::chrono::milliseconds kStartStopLimit{2000};
    static constexpr std::chrono::milliseconds kListLimit{300};
    // A failure status: the mutex could not be had in time.
    static constexpr int32_t kTimedOut = int32_t(0x80004001);

    // The scheduler of a super folder (not retained: the folder owns the scheduler).
    static std::shared_ptr<DVDAssetScheduler> createWithAssetArray(Tarnelobject* superFolder);
    DVDAssetScheduler() = default;
    DVDAssetScheduler(const DVDAssetScheduler&) = delete;
    DVDAssetScheduler& operator=(const DVDAssetScheduler&) = delete;
    // Stops the worker and waits for it.
    ~DVDAssetScheduler();

    // ---- The list ----
    // Each asset is listed once; adding a listed asset changes nothing. Still assets (pictures,
    // subtitles) never need parsing and are not listed.
    void addToList(DVDAsset* asset);
    void removeFromList(DVDAsset* asset);
    bool isListed(const DVDAsset* asset) const;
    // The listed assets still alive, in list order.
    std::vector<DVDAsset*> list() const;
    // Re-sorts the list by the assets' parse priorities and makes the worker pick again: an asset
    // that became more urgent than the one being parsed takes its place at the next pause point
    // (an asset of priority 0 being parsed is never preempted).
    void updateAssetPriority();

    // ---- The worker ----
    void startAssetProcessing();
    // Asks the worker to end and waits for it up to kStartStopLimit; true when it has ended (or
    // never ran). The destructor waits without a limit.
    bool stopAssetProcessing();
    bool isProcessing() const { return m_threadRunning.load(); }
    // Pause requests nest: the worker resumes when every pause has been resumed. Answers false
    // when the worker could not be brought to rest in time (the pause stays requested).
    bool pauseAssetProcessing();
    void resumeAssetProcessing();
    bool isPaused() const { return m_paused.load(); }
    // Pauses for the lifetime of the scope (none: nothing).
    class PauseScope {
    public:
        explicit PauseScope(DVDAssetScheduler* scheduler) : m_scheduler(scheduler)
        {
            if (m_scheduler)
                m_scheduler->pauseAssetProcessing();
        }
        ~PauseScope()
        {
            if (m_scheduler)
                m_scheduler->resumeAssetProcessing();
        }
        PauseScope(const PauseScope&) = delete;
        PauseScope& operator=(const PauseScope&) = delete;

    private:
        DVDAssetScheduler* m_scheduler;
    };
    // The asset being parsed (or last picked); none while no worker runs. Main thread only.
    DVDAsset* getCurrentAsset() const;
    // The first listed asset that is valid and has a parse level left; none when there is none.
    std::shared_ptr<DVDAsset> getNextDVDAssetToParse();

    // Called on the worker thread after each stage with the asset and the stage's status (for
    // progress displays and tests). Set it while the worker is stopped.
    using StageObserver = std::function<void(DVDAsset& asset, int32_t status)>;
    void setStageObserver(StageObserver observer) { m_stageObserver = std::move(observer); }

    // What happens to an asset whose stage failed (main thread): kept as invalid when its file is
    // missing or unreadable, else deleted from the project through an undoable step and logged.
    static void cleanupAfterParserError(DVDAsset& asset, int32_t status);
    // Whether a failed stage's status means the file could not be read (rather than bad contents).
    static bool isFileAccessFailure(const DVDAsset& asset, int32_t status);

private:
    void mainLoop();
    void sortList();
    // Pause without the nesting count (the pause mutex held by the caller).
    bool requestPauseLocked();
    void wakeWorker();
    // Sets the stop flag (and cancels a hand-off); answers the asset being parsed.
    std::shared_ptr<DVDAsset> requestStop();
    // Wakes the idle worker and cuts the running stage short.
    void interruptWorker(std::shared_ptr<DVDAsset> current);
    // A failed asset handed to the main thread; the worker waits until it was handled or the
    // scheduler stops (m_stateMutex guards m_handoff).
    struct Handoff {
        std::mutex mutex;
        std::condition_variable changed;
        std::shared_ptr<DVDAsset> asset;
        bool done = false;
        bool cancelled = false;
    };
    void handOffFailedAsset(std::shared_ptr<DVDAsset> asset, int32_t status);
    void cancelHandoffLocked();

    Tarnelobject* m_superFolder = nullptr;
    std::thread m_thread;
    mutable std::timed_mutex m_mainMutex; // the list, start and stop
    std::timed_mutex m_pauseMutex; // pause and resume
    // Guards the worker's state changes below for the condition variables.
    mutable std::mutex m_stateMutex;
    std::condition_variable m_wake;   // the idle worker sleeps on it
    std::condition_variable m_stateCV; // paused / stopped reached
    std::vector<std::weak_ptr<DVDAsset>> m_list;
    std::weak_ptr<DVDAsset> m_currentAsset;
    std::atomic<bool> m_stop{true};
    std::atomic<bool> m_threadRunning{false};
    std::atomic<bool> m_pauseRequested{false};
    std::atomic<bool> m_paused{false};
    // The worker is handing a failed asset to the main thread: pause requests pass meanwhile.
    std::atomic<bool> m_skipPause{false};
    int m_pauseDepth = 0;      // under m_pauseMutex
    uint64_t m_wakeCount = 0;  // under m_stateMutex
    std::shared_ptr<Handoff> m_handoff;
    StageObserver m_stageObserver;
};
