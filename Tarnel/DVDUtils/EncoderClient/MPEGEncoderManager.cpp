#include "DVDUtils/EncoderClient/MPEGEncoderManager.h"

#include "DVDUtils/EncoderClient/DVDMovieEncodingSource.h"
#include "DVDUtils/ServerAccess/ServerManager.h"
#include "DVDUtils/ServerAccess/ServerMessages.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDEncodedMaterial.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "Runtime/MainThread.h"

#include <QVariantMap>

namespace {

DVDEncoderManager::Kind videoKind()
{
    return {kDVDMPEGEncoderManagerSerial,
            ServerMessages::kEncoderServerPortName,
            eMESSAGE_MPEGSERVER_VIMOVIDEO_FILE,
            eMESSAGE_MPEGSERVER_STOPENCODING,
            eMESSAGE_MPEGSERVER_TERMINATE,
            eMESSAGE_MPEGSERVER_CANCELENCODING,
            eMESSAGE_MPEGSERVER_CLEARWAITINGLIST,
            eMESSAGE_MPEGSERVER_ACCEPT_REQUESTS_ON,
            eMESSAGE_MPEGSERVER_ACCEPT_REQUESTS_OFF,
            DVDVideoAsset::kClassID};
}

// A movie-file video asset: the video class id, and the encode interface the manager needs.
bool isMovieVideoAsset(const DVDAsset& asset)
{
    return asset.getClassID() == DVDVideoAsset::kClassID && dynamic_cast<const DVDMovieEncodingSource*>(&asset);
}

} // namespace

MPEGEncoderManager::MPEGEncoderManager()
    : DVDEncoderManager(videoKind())
{
}

MPEGEncoderManager::~MPEGEncoderManager()
{
    shutDown();
}

int32_t MPEGEncoderManager::getEncodeBitrate(uint32_t* bitRate, bool* isNTSC, const DVDDisk* disk)
{
    if (bitRate)
        *bitRate = 0;
    if (isNTSC)
        *isNTSC = false;
    if (!disk || !disk->getPropertyByNameNS(Tarnelobject::kInspectList, QStringLiteral("VideoStandard")) ||
        !disk->getPropertyByNameNS(Tarnelobject::kInspectList, QStringLiteral("BitRate")))
        return -1;
    if (isNTSC)
        *isNTSC = disk->isNTSC();
    if (bitRate)
        *bitRate = disk->getBitRate();
    return 0;
}

int32_t MPEGEncoderManager::getEncodeBitrate(uint32_t* bitRate, bool* isNTSC, const DVDProject* project)
{
    return getEncodeBitrate(bitRate, isNTSC, project ? project->getDisk() : nullptr);
}

int32_t MPEGEncoderManager::getEncodeBitrate(uint32_t* bitRate, bool* isNTSC, const DVDAsset* asset)
{
    return getEncodeBitrate(bitRate, isNTSC, asset ? asset->getProject() : nullptr);
}

std::shared_ptr<DVDEncodedRequest> MPEGEncoderManager::makeRequest(DVDAsset& asset, DVDProject& project, uint32_t)
{
    if (!isMovieVideoAsset(asset))
        return nullptr;
    uint32_t bitRate = 0;
    bool ntsc = false;
    if (getEncodeBitrate(&bitRate, &ntsc, &asset) != 0) {
        // Without the disc's settings nothing can be encoded: say so instead of leaving the asset
        // marked as being encoded.
        asset.setDVDAssetError(DVDAssetArray::kEncodeNotTaken);
        return nullptr;
    }
    return std::make_shared<DVDEncodedMaterial>(asset.getAssetFileName(), asset.getAssetEncodedPath(), asset.getID(),
                                                &project, getQueueObjectPriorityOfAsset(&asset));
}

void MPEGEncoderManager::reportOutcome(DVDAsset& asset, int16_t status, bool stillWaiting, double seconds)
{
    if (status == 0)
        DVDAsset::recordElapsed(QStringLiteral("Encode"), asset.getClassName(), asset.getAssetFileName(), seconds);
    QVariantMap info;
    info.insert(QStringLiteral("isEncoded"), status == 0);
    if (!stillWaiting)
        info.insert(QStringLiteral("inProgress"), false);
    if (auto* source = dynamic_cast<DVDMovieEncodingSource*>(&asset))
        source->encoderDidFinishEncoding(info);
}

double MPEGEncoderManager::stopReplyTimeoutWaiting() const
{
    return ServerManager::Timing::current().stopReplyTimeoutWaiting;
}

void MPEGEncoderManager::clearInProgressMarks(DVDProject& project)
{
    if (auto* assets = dynamic_cast<DVDAssetArray*>(project.getDVDAssetArray()))
        assets->setIsAssetEncodingInProgress(false, [](const DVDAsset& a) { return isMovieVideoAsset(a); });
}

void MPEGEncoderManager::terminateServer()
{
    if (ServerManager::_isEncoderServerRunning())
        ServerManager::_brutalTerminateEncoderServer();
}

void MPEGEncoderManager::startWatcher()
{
    {
        std::lock_guard lock(m_ServerCheckLock);
        m_WatcherStop = false;
    }
    m_Watcher = std::thread([this] { checkEncoderServer(); });
}

void MPEGEncoderManager::stopWatcher()
{
    {
        std::lock_guard lock(m_ServerCheckLock);
        m_WatcherStop = true;
    }
    m_WatcherWake.notify_all();
    if (m_Watcher.joinable() && m_Watcher.get_id() != std::this_thread::get_id())
        m_Watcher.join();
}

void MPEGEncoderManager::checkEncoderServer()
{
    std::unique_lock lock(m_ServerCheckLock);
    while (m_UseBackgroundEncoder && !m_WatcherStop) {
        // Child processes belong to the main thread; one relaunch at a time.
        if (ServerManager::_wasEncoderServerLaunched() && !ServerManager::_isEncoderServerRunning() &&
            ServerManager::_markEncoderServerRelaunching())
            Platform::performOnMainThread([] { ServerManager::_launchEncoderServer(); });
        const auto period = std::chrono::duration<double>(ServerManager::Timing::current().watcherPeriod);
        m_WatcherWake.wait_for(lock, period, [this] { return m_WatcherStop || !m_UseBackgroundEncoder; });
    }
}

pid_t MPEGEncoderManager::serverProcessID() const
{
    return ServerManager::encoderServerPID();
}

QString MPEGEncoderManager::serverProgramName() const
{
    return ServerManager::gEncoderServerName;
}
