#include "DVDUtils/EncoderClient/AIFFEncoderManager.h"

#include "DVDUtils/EncoderClient/DVDEncodedAudio.h"
#include "DVDUtils/ServerAccess/ServerManager.h"
#include "DVDUtils/ServerAccess/ServerMessages.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVimoAudioAsset.h"

namespace {

DVDEncoderManager::Kind audioKind()
{
    return {kDVDAIFFEncoderManagerSerial,
            ServerMessages::kAudioEncoderServerPortName,
            eMESSAGE_AIFFSERVER_ENCODE_VIMOAUDIO_FILE,
            eMESSAGE_AIFFSERVER_STOPENCODING,
            eMESSAGE_AIFFSERVER_TERMINATE,
            eMESSAGE_AIFFSERVER_CANCELENCODING,
            eMESSAGE_AIFFSERVER_CLEARWAITINGLIST,
            eMESSAGE_AIFFSERVER_ACCEPT_REQUESTS_ON,
            eMESSAGE_AIFFSERVER_ACCEPT_REQUESTS_OFF,
            eDVDAudioAsset_CLASSID};
}

bool isMovieAudioAsset(const DVDAsset& asset)
{
    return asset.getClassID() == eDVDAudioAsset_CLASSID && dynamic_cast<const DVDVimoAudioAsset*>(&asset);
}

} // namespace

AIFFEncoderManager::AIFFEncoderManager()
    : DVDEncoderManager(audioKind())
{
}

AIFFEncoderManager::~AIFFEncoderManager()
{
    shutDown();
}

bool AIFFEncoderManager::acceptsAsset(DVDAsset& asset) const
{
    return isMovieAudioAsset(asset) && DVDEncoderManager::acceptsAsset(asset);
}

std::shared_ptr<DVDEncodedRequest> AIFFEncoderManager::makeRequest(DVDAsset& asset, DVDProject& project, uint32_t)
{
    return std::make_shared<DVDEncodedAudio>(asset.getAssetFileName(), asset.getAssetEncodedPath(), asset.getID(),
                                             &project, getQueueObjectPriorityOfAsset(&asset));
}

void AIFFEncoderManager::reportOutcome(DVDAsset& asset, int16_t status, bool stillWaiting, double)
{
    asset.setAssetIsEncoded(status == 0);
    if (!stillWaiting)
        asset.setIsAssetEncodingInProgress(false);
    if (auto* movieAudio = dynamic_cast<DVDVimoAudioAsset*>(&asset))
        movieAudio->generatePCMAssetFromEncodedFile();
    // Whatever the outcome, the scheduler picks again: a failed or stopped sound must not hold its place.
    if (auto* folder = dynamic_cast<DVDAssetArrayP*>(asset.getParent()))
        folder->updateSchedulerPriority(&asset);
}

double AIFFEncoderManager::stopReplyTimeoutWaiting() const
{
    return ServerManager::Timing::current().audioStopReplyTimeoutWaiting;
}

void AIFFEncoderManager::clearInProgressMarks(DVDProject& project)
{
    if (auto* assets = dynamic_cast<DVDAssetArray*>(project.getDVDAssetArray()))
        assets->setIsAssetEncodingInProgress(false, [](const DVDAsset& a) { return isMovieAudioAsset(a); });
}

void AIFFEncoderManager::terminateServer()
{
    if (ServerManager::_isAEncoderServerRunning())
        ServerManager::_brutalTerminateAEncoderServer();
}

pid_t AIFFEncoderManager::serverProcessID() const
{
    return ServerManager::audioEncoderServerPID();
}

QString AIFFEncoderManager::serverProgramName() const
{
    return ServerManager::gAEncoderServerName;
}
