#include "DataObjects/VEZIAssetRefreshCheck.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDBundleMarker.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "Runtime/MainThread.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

VEZIAssetRefreshCheck::VEZIAssetRefreshCheck(DVDProject& project)
    : VEZIAssetRefreshCheck(project, DVDBundleMarker::applicationActivity())
{
}

VEZIAssetRefreshCheck::VEZIAssetRefreshCheck(DVDProject& project, DVDApplicationActivityP* activity)
    : m_project(project), m_activity(activity)
{
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    QObject::connect(&m_pending, &QTimer::timeout, [this] { run(); });
    if (m_activity)
        m_activityToken = m_activity->addActivityObserver([this](bool active) {
            if (active)
                applicationDidBecomeActiveHandler();
        });
}

VEZIAssetRefreshCheck::~VEZIAssetRefreshCheck()
{
    if (m_activity)
        m_activity->removeActivityObserver(m_activityToken);
    stop();
}

void VEZIAssetRefreshCheck::applicationDidBecomeActiveHandler()
{
    if (DVDDiskInterface(m_project).getDiskID() == 0)
        return;
    stop();
    m_pending.start();
}

void VEZIAssetRefreshCheck::stop()
{
    m_pending.stop();
    if (m_thread.joinable()) {
        m_cancel = true;
        m_thread.join();
    }
    m_cancel = false;
    m_snapshot.clear();
}

std::vector<VEZIAssetRefreshCheck::Entry> VEZIAssetRefreshCheck::takeSnapshot()
{
    DVDAssetFolderInterface ui(m_project);
    std::vector<Entry> snapshot;
    for (DVDOID id : ui.getListOffAssetsInOrBelowDirectory(QStringLiteral("/"), ui.getMainAssetFolderID())) {
        DVDAsset* asset = ui.assetObj(id);
        if (!asset)
            continue;
        asset->checkAssetValidity();
        Entry entry;
        entry.assetID = id;
        entry.willNeedRefresh = asset->assetWillNeedRefresh();
        asset->getSavedFileInfo(&entry.size, &entry.modDate);
        entry.stamp = asset->readFileStamp();
        const QString file = ui.getAssetFileName(id);
        const QString resolved = QFileInfo(file).canonicalFilePath();
        entry.path = resolved.isEmpty() ? file : resolved;
        snapshot.push_back(entry);
    }
    return snapshot;
}

size_t VEZIAssetRefreshCheck::refreshChangedAssetsNow()
{
    stop();
    const std::vector<DVDOID> changed = changedAssets(takeSnapshot(), nullptr);
    for (DVDOID id : changed)
        assetNeedsRefresh(id);
    return changed.size();
}

void VEZIAssetRefreshCheck::run()
{
    stop();
    m_snapshot = takeSnapshot();
    if (m_snapshot.empty())
        return;
    const std::weak_ptr<int> alive = m_alive;
    m_thread = std::thread([this, alive] {
        for (DVDOID id : changedAssets(m_snapshot, &m_cancel))
            Platform::performOnMainThread([this, alive, id] {
                if (alive.lock())
                    assetNeedsRefresh(id);
            });
    });
}

void VEZIAssetRefreshCheck::waitForThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<DVDOID> VEZIAssetRefreshCheck::changedAssets(const std::vector<Entry>& snapshot,
                                                         const std::atomic<bool>* cancel)
{
    std::vector<DVDOID> changed;
    for (const Entry& entry : snapshot) {
        if (cancel && cancel->load())
            break;
        const QByteArray path = QFile::encodeName(entry.path);
        struct stat st {};
        // A missing or moved file is not reported here.
        if (path.isEmpty() || path.size() >= 4096 || ::stat(path.constData(), &st) != 0)
            continue;
        if (uint64_t(st.st_size) != entry.size || uint32_t(st.st_mtim.tv_sec) != entry.modDate ||
            (entry.stamp.isKnown() && DVDFileStamp::of(st) != entry.stamp) || entry.willNeedRefresh)
            changed.push_back(entry.assetID);
    }
    return changed;
}

void VEZIAssetRefreshCheck::assetNeedsRefresh(DVDOID assetID)
{
    if (DVDAsset* asset = DVDAssetInterface(m_project).assetObj(assetID))
        asset->refresh();
}
