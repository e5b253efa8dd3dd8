// VEZIAssetRefreshCheck: notices when the files behind a project's assets change while the user
// works in another application. Each time the application becomes active again (for a project
// with a disc) a check is scheduled on the main thread's event loop: it snapshots every asset's
// saved file size and modification time (and the full identity of the file it last read),
// compares them with the files on disk on a background thread, and has every asset whose file
// differs (or that knows it will need a refresh anyway) refresh itself on the main thread. A missing file is skipped. A new activation cancels and joins
// a running check first, so there is at most one pending check and one thread.
//
// Threads: asset objects are touched on the main thread only (the snapshot, the refreshes); the
// thread reads the snapshot alone, which outlives it.
//
// A build cannot wait for the next activation: a file rewritten while the program stayed in front
// would be multiplexed from its old parse. refreshChangedAssetsNow makes the same comparison at once,
// on the main thread, and refreshes what differs before the build reads the project.
#pragma once

#include "DataObjects/DVDFileStamp.h"
#include "DataObjects/DVDObjectID.h"

#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class DVDApplicationActivityP;
class DVDProject;

class VEZIAssetRefreshCheck {
public:
    struct Entry {
        QString path;   // the asset's file, links resolved
        DVDOID assetID = 0;
        uint64_t size = 0;     // saved size
        uint32_t modDate = 0;  // saved modification time (whole seconds)
        bool willNeedRefresh = false;
        // The file as the asset last read it, when known: a rewrite of the same size within the
        // same second differs here.
        DVDFileStamp stamp;
    };

    // Observes the activity source (the application's by default; none: no activation is seen).
    explicit VEZIAssetRefreshCheck(DVDProject& project, DVDApplicationActivityP* activity);
    explicit VEZIAssetRefreshCheck(DVDProject& project);
    ~VEZIAssetRefreshCheck();
    VEZIAssetRefreshCheck(const VEZIAssetRefreshCheck&) = delete;
    VEZIAssetRefreshCheck& operator=(const VEZIAssetRefreshCheck&) = delete;

    // The application became active: with a disc, any check is stopped and a new one scheduled.
    void applicationDidBecomeActiveHandler();
    // Takes the snapshot and starts the thread (main thread).
    void run();
    // Cancels a scheduled check and a running thread (joined) and drops the snapshot.
    void stop();
    // Stops any check and refreshes, before answering, every asset whose file differs from what it
    // saved (or that knows it will need a refresh); the number refreshed (main thread).
    size_t refreshChangedAssetsNow();
    // Refreshes the asset of the id (main thread).
    void assetNeedsRefresh(DVDOID assetID);

    bool isScheduled() const { return m_pending.isActive(); }
    bool isRunning() const { return m_thread.joinable(); }
    // Waits for a running thread to end (its refresh requests are queued to the main thread).
    void waitForThread();
    const std::vector<Entry>& snapshot() const { return m_snapshot; }

    // Which entries need a refresh, read from the files (what the thread does).
    static std::vector<DVDOID> changedAssets(const std::vector<Entry>& snapshot, const std::atomic<bool>* cancel);

private:
    // Every asset's file, saved size and time, read from the assets (main thread).
    std::vector<Entry> takeSnapshot();

    DVDProject& m_project;
    DVDApplicationActivityP* m_activity = nullptr;
    uint64_t m_activityToken = 0;
    QTimer m_pending;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::vector<Entry> m_snapshot;
    // Refresh requests queued to the main thread check it, so none reaches a checker that is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
