#include "DVDUtils/EncoderClient/DVDEncoderManager.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/ServerAccess/ServerManager.h"
#include "DVDUtils/ServerAccess/ServerMessages.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <unistd.h>
#include <optional>

DVDEncoderManager::DVDEncoderManager(Kind kind)
    : m_Kind(std::move(kind))
    , m_EncoderQ(ThreadSafeQueue<MPEGThreadData>::instance())
{
}

DVDEncoderManager::~DVDEncoderManager()
{
    shutDown();
}

void DVDEncoderManager::init()
{
    if (m_Initialised)
        return;
    m_Initialised = true;
    setID(DVDMakeOID(0, kDVDApplicationDispatcherGroup, m_Kind.serial));
    registerAtDispatcher(DVDMessageDispatcher::sharedInstance());
    m_Worker = std::thread([this] { workerLoop(); });
    {
        std::lock_guard lock(m_StallLock);
        m_StallWatchStop = false;
    }
    m_StallWatch = std::thread([this] { watchForStall(); });
    startWatcher();
    m_observers.add(DVDProjectWillCloseNotification, nullptr, [this](const Platform::Notification& note) {
        // The project posts itself as the notification's object.
        for (DVDProject* project : DVDProject::openProjects())
            if (static_cast<const void*>(project) == note.object)
                projectIsClosing(project);
    });
    m_observers.add(VEZIPreferenceNotifications::EncodingModeChanged, nullptr,
                    [this](const Platform::Notification&) { encoderModeChanged(); });
    const int32_t mode = VEZIUserPreferences().getEncodingMode();
    if (mode == VEZIUserPreferences::kEncodeWhenBuilt)
        disableEncoderServer();
    m_PreviousEncodingMode = mode;
}

void DVDEncoderManager::shutDown()
{
    if (!m_Initialised)
        return;
    m_Initialised = false;
    m_observers.clear();
    m_UseBackgroundEncoder = false;
    stopWatcher();
    {
        std::lock_guard lock(m_StallLock);
        m_StallWatchStop = true;
    }
    m_StallWake.notify_all();
    if (m_StallWatch.joinable())
        m_StallWatch.join();
    m_EncoderQ->removeAllItems();
    m_EncoderQ->close();
    // A worker blocked in its server's answer is released by the stop.
    if (getCurrTaskCopy())
        stopCurrentEncoding(false);
    if (m_Worker.joinable())
        m_Worker.join();
    releaseCurrTask();
    unRegister();
}

// ===================================================================================== messages

bool DVDEncoderManager::handleDirectMessages(DVDMessage* message)
{
    const int32_t type = message->getMessageType();
    if (type == m_Kind.encodeMessage)
        handleEncodeMessage(message);
    else if (type == m_Kind.stopMessage)
        handleStopMessage(message);
    else if (type == m_Kind.terminateMessage)
        handleTerminateMessage();
    else if (type == m_Kind.cancelMessage)
        handleCancelMessage(message);
    else if (type == m_Kind.clearMessage)
        clearWaitingList(true);
    else if (type == m_Kind.acceptOnMessage)
        _acceptRequestsOn();
    else if (type == m_Kind.acceptOffMessage)
        _acceptRequestsOff();
    else
        return DVDMessageClient::handleDirectMessages(message);
    return true;
}

bool DVDEncoderManager::acceptsAsset(DVDAsset& asset) const
{
    return asset.getClassID() == m_Kind.assetClassID && !asset.getAssetIsEncoded() &&
           !asset.getIsAssetEncodingInProgress();
}

void DVDEncoderManager::handleEncodeMessage(DVDMessage* message)
{
    if (!m_UseBackgroundEncoder || message->getCountValues() < 2 || message->getValueType(1) != eDATATYPE_UINT32 ||
        message->getUInt32Value(1) == 0 || message->getValueType(0) != eDATATYPE_UINT64)
        return;
    const uint32_t bitRate =
        message->getCountValues() > 2 && message->getValueType(2) == eDATATYPE_UINT32 ? message->getUInt32Value(2) : 0;
    const DVDOID assetID = message->getUInt64Value(0);
    // The project travels as the number in its objects' ids.
    DVDProject* project = DVDEncodedRequest::projectWithNumber(uint16_t(message->getUInt32Value(1)));
    DVDAsset* asset = project ? dynamic_cast<DVDAsset*>(project->getObjectByID(assetID)) : nullptr;
    if (!asset)
        return;
    if (m_BlockNewRequestsCounter > 0 && !asset->isForcedToEncode())
        return;
    if (!acceptsAsset(*asset))
        return;
    asset->setIsAssetEncodingInProgress(true);
    std::shared_ptr<DVDEncodedRequest> request = makeRequest(*asset, *project, bitRate);
    if (!request) {
        asset->setIsAssetEncodingInProgress(false);
        return;
    }
    queueRequest(std::move(request));
}

void DVDEncoderManager::queueRequest(std::shared_ptr<DVDEncodedRequest> request)
{
    if (request->getSerial() == 0) {
        // A new request: from now on its asset hears only from it, not from one stopped before it
        // whose outcome is still on its way.
        static uint64_t lastSerial = 0;
        request->setSerial(++lastSerial);
        if (DVDAsset* asset = DVDEncodedRequest::assetInProject(request->getProjectNumber(), request->getAssetId()))
            asset->setEncodeRequestSerial(request->getSerial());
    }
    const int32_t priority = request->getPriority();
    m_EncoderQ->insertItemByPriority(std::make_shared<MPEGThreadData>(std::move(request)));
    DVDOID running = 0;
    int32_t runningPriority = 3;
    getCurrTaskAssetID(&running, nullptr, &runningPriority);
    if (running != kDVDInvalidChildOID && MPEGThreadData::comparePriority1(priority, runningPriority) < 0) {
        // The stopped encode waits again behind everything as urgent or more; it names the same
        // files, so it continues its partial output when its turn comes. It is queued before the stop
        // goes out, so that the worker, told of the stop, sees it waiting and keeps its mark. One its
        // asset stopped is ending for good: it is not put back.
        std::shared_ptr<DVDEncodedRequest> stopped;
        {
            std::lock_guard lock(m_CurrTaskLock);
            if (!m_CurrTaskStoppedByAsset)
                stopped = getCurrTaskCopy();
        }
        if (stopped) {
            m_EncoderQ->insertItemByPriority(std::make_shared<MPEGThreadData>(std::move(stopped)));
            stopCurrentEncoding(false);
        }
    }
}

namespace {

// Value 0 of a stop or cancel message: an asset id other than all ones; with a project, value 1 is a
// project number other than 0.
std::optional<DVDOID> assetOfCommand(DVDMessage* message, bool withProject)
{
    const uint16_t needed = withProject ? 2 : 1;
    if (message->getCountValues() < needed || message->getValueType(0) != eDATATYPE_UINT64)
        return std::nullopt;
    if (withProject && (message->getValueType(1) != eDATATYPE_UINT32 || message->getUInt32Value(1) == 0))
        return std::nullopt;
    const DVDOID assetID = message->getUInt64Value(0);
    return assetID == kDVDInvalidChildOID ? std::nullopt : std::optional<DVDOID>(assetID);
}

} // namespace

void DVDEncoderManager::handleStopMessage(DVDMessage* message)
{
    const std::optional<DVDOID> asset = assetOfCommand(message, false);
    if (!asset)
        return;
    const DVDOID assetID = *asset;
    // The asset wants no encode any more: every request of it goes, the running one and any waiting
    // (a running encode stopped for a more urgent one waits again under the same asset).
    while (m_EncoderQ->findAndRemoveItemWithResultUInt64(assetID)) {
    }
    bool running = false;
    {
        std::lock_guard lock(m_CurrTaskLock);
        running = m_CurrTask && m_CurrTask->getAssetId() == assetID;
        if (running)
            m_CurrTaskStoppedByAsset = true;
    }
    if (running)
        stopCurrentEncoding(false);
}

void DVDEncoderManager::handleCancelMessage(DVDMessage* message)
{
    const std::optional<DVDOID> asset = assetOfCommand(message, true);
    if (!asset)
        return;
    const DVDOID assetID = *asset;
    const std::shared_ptr<DVDEncodedRequest> running = getCurrTaskCopy();
    if (running && running->getAssetId() == assetID) {
        sendAssetCommand(eSERVER_CANCEL, assetID, ServerManager::Timing::current().cancelReplyTimeout,
                         running->getEncodeNumber());
        return;
    }
    m_EncoderQ->findAndRemoveItemWithResultUInt64(assetID);
    if (DVDAsset* asset = DVDEncodedRequest::assetInProject(uint16_t(message->getUInt32Value(1)), assetID)) {
        const QString encoded = asset->getAssetEncodedPath();
        if (!encoded.isEmpty())
            DVDVimoAssetUtils::removeEncodedFile(encoded);
    }
}

void DVDEncoderManager::handleTerminateMessage()
{
    releaseCurrTask();
    m_EncoderQ->removeAllItems();
    QByteArray quit(ServerMessages::kHeaderSize, '\0');
    ServerManager::sendDVDServerRequest(quit, quit.size(), m_Kind.serverPortName, eSERVER_QUIT, 0,
                                        ServerManager::Timing::current().quitReplyTimeout);
}

int32_t DVDEncoderManager::sendAssetCommand(int32_t messageID, DVDOID assetID, double replyTimeout,
                                            uint64_t encodeNumber)
{
    QByteArray command = ServerMessages::buildAssetCommandRequest(assetID, encodeNumber);
    return ServerManager::sendDVDServerRequest(command, command.size(), m_Kind.serverPortName, messageID,
                                               ServerManager::Timing::current().sendTimeout, replyTimeout);
}

// ===================================================================================== the worker

void DVDEncoderManager::workerLoop()
{
    for (;;) {
        std::shared_ptr<MPEGThreadData> item = m_EncoderQ->headItem();
        if (!item)
            return; // the queue was closed
        generate(item);
    }
}

void DVDEncoderManager::generate(const std::shared_ptr<MPEGThreadData>& item)
{
    const std::shared_ptr<DVDEncodedRequest>& request = item->getEncodedMaterial();
    if (!request)
        return;
    QElapsedTimer timer;
    timer.start();
    std::lock_guard encoding(m_EncoderLock);
    // The encode's own number: a stop sent for it reaches its server on a connection of its own, maybe
    // before the encode message, maybe after the encode ended, and the server stops only this encode
    // with it (never a later one of the same asset).
    request->setEncodeNumber(ServerManager::newRequestNumber());
    initCurrTask(request);
    SEncodedInfo info;
    const int16_t status = request->getEncodedInfo(&info);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // An asset whose request was put back after a stop keeps its in-progress state.
    const bool stillWaiting = m_EncoderQ->isItemInQueueWithResultUInt64(request->getAssetId());
    Platform::performOnMainThread(
        [this, project = request->getProjectNumber(), id = request->getAssetId(), serial = request->getSerial(), status,
         stillWaiting, seconds, alive = std::weak_ptr<DVDMessageClient>(weak_from_this())] {
            if (alive.expired())
                return;
            // The outcome of a request that a later one replaced (stopped, then asked for again before
            // its answer came) is not the asset's: the later request's outcome is.
            if (DVDAsset* asset = DVDEncodedRequest::assetAwaiting(project, id, serial)) {
                reportOutcome(*asset, status, stillWaiting, seconds);
                DVDAssetFolderInterface::encodeOutcomeArrived();
            }
        });
    releaseCurrTask();
    item->setError(status);
    item->setFinished(true);
    // The encode counts as finished only now, after its outcome went to the main thread.
    DVDAssetFolderInterface::encodeOutcomeArrived();
}

QByteArray DVDEncoderManager::packPortHandOff(const MPEGThreadData& item)
{
    QByteArray data(12, '\0');
    const uint32_t reference = uint32_t(item.getIdentifier());
    const int16_t error = item.getError();
    const float percentage = item.getPercentage();
    std::memcpy(data.data(), &reference, 4);
    std::memcpy(data.data() + 4, &error, 2);
    std::memcpy(data.data() + 8, &percentage, 4);
    return data;
}

void DVDEncoderManager::sendESMessageToMainThread(int32_t messageID, const MPEGThreadData& item)
{
    // The main thread's queue always takes the message, so the sender never has to try again.
    Platform::performOnMainThread([messageID, data = packPortHandOff(item)] { handlePortMessage(messageID, data); });
}

std::optional<DVDEncoderManager::PortHandOff> DVDEncoderManager::handlePortMessage(int32_t messageID,
                                                                                  const QByteArray& data)
{
    if (data.size() != 12) {
        Platform::systemLog(QStringLiteral("Encoder hand-off %1 of %2 bytes ignored (12 expected).")
                                .arg(messageID)
                                .arg(data.size()));
        return std::nullopt;
    }
    PortHandOff handOff;
    std::memcpy(&handOff.requestReference, data.constData(), 4);
    std::memcpy(&handOff.error, data.constData() + 4, 2);
    std::memcpy(&handOff.percentage, data.constData() + 8, 4);
    return handOff;
}

// ===================================================================================== running request

void DVDEncoderManager::getCurrTaskAssetID(DVDOID* assetID, uint16_t* projectNumber, int32_t* priority) const
{
    std::lock_guard lock(m_CurrTaskLock);
    if (assetID)
        *assetID = m_CurrTask ? m_CurrTask->getAssetId() : kDVDInvalidChildOID;
    if (projectNumber)
        *projectNumber = m_CurrTask ? m_CurrTask->getProjectNumber() : 0;
    if (priority)
        *priority = m_CurrTask ? m_CurrTask->getPriority() : 3;
}

std::shared_ptr<DVDEncodedRequest> DVDEncoderManager::getCurrTaskCopy() const
{
    std::lock_guard lock(m_CurrTaskLock);
    return m_CurrTask ? m_CurrTask->copyRequest() : nullptr;
}

namespace {

int64_t encoderManagerClockNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void DVDEncoderManager::noteServerProgress()
{
    m_LastServerWord.store(encoderManagerClockNow());
}

void DVDEncoderManager::watchForStall()
{
    std::unique_lock lock(m_StallLock);
    while (!m_StallWatchStop) {
        const double limit = ServerManager::Timing::current().stallLimit;
        const auto period = std::chrono::duration<double>(std::clamp(limit / 4, 0.05, 1.0));
        m_StallWake.wait_for(lock, period, [this] { return m_StallWatchStop; });
        if (m_StallWatchStop)
            break;
        const std::shared_ptr<DVDEncodedRequest> running = getCurrTaskCopy();
        if (!running || m_StallReported.load())
            continue;
        const double silent = double(encoderManagerClockNow() - m_LastServerWord.load()) / 1e9;
        const pid_t server = serverProcessID();
        // (A server that is this process, a stand-in of a test, is never killed.)
        if (silent < limit || server <= 0 || server == ::getpid())
            continue;
        // A stopped or hung server never answers: its encode fails now, with the reason, instead of
        // holding the build for good. The watcher starts the server again.
        m_StallReported.store(true);
        running->logStalledServer(serverProgramName(), server, int(silent));
        ::kill(server, SIGKILL);
    }
}

int DVDEncoderManager::initCurrTask(const std::shared_ptr<DVDEncodedRequest>& request)
{
    std::lock_guard lock(m_CurrTaskLock);
    // The server's silence is counted from the request's start.
    m_LastServerWord.store(encoderManagerClockNow());
    m_StallReported.store(false);
    releaseCurrTask();
    m_CurrTask = request ? request->copyRequest() : nullptr;
    m_CurrTaskStoppedByAsset = false;
    return m_CurrTask ? 0 : -1;
}

void DVDEncoderManager::releaseCurrTask()
{
    std::lock_guard lock(m_CurrTaskLock);
    m_CurrTask.reset();
}

std::shared_ptr<DVDEncodedRequest> DVDEncoderManager::stopCurrentEncoding(bool wait)
{
    std::shared_ptr<DVDEncodedRequest> copy = getCurrTaskCopy();
    if (!copy || copy->getAssetId() == kDVDInvalidChildOID)
        return copy;
    const ServerManager::Timing& timing = ServerManager::Timing::current();
    sendAssetCommand(eSERVER_STOP, copy->getAssetId(),
                     wait ? stopReplyTimeoutWaiting() : timing.stopReplyTimeoutNotWaiting, copy->getEncodeNumber());
    if (wait)
        waitForStoppedAsset(copy->getAssetId());
    return copy;
}

bool DVDEncoderManager::waitForStoppedAsset(DVDOID assetID)
{
    const ServerManager::Timing& timing = ServerManager::Timing::current();
    for (int i = 0; i < timing.stoppedAssetTries; ++i) {
        DVDOID running = 0;
        getCurrTaskAssetID(&running, nullptr, nullptr);
        if (running != assetID)
            return false;
        if (m_EncoderLock.try_lock_for(std::chrono::duration<double>(timing.stoppedAssetTry))) {
            m_EncoderLock.unlock();
            return false;
        }
    }
    return true;
}

void DVDEncoderManager::clearWaitingList(bool stop, bool waitForStopTask)
{
    m_EncoderQ->removeAllItems();
    for (DVDProject* project : DVDProject::openProjects())
        clearInProgressMarks(*project);
    if (stop)
        stopCurrentEncoding(waitForStopTask);
}

int32_t DVDEncoderManager::getQueueObjectPriorityOfAsset(const DVDAsset* asset)
{
    if (!asset)
        return 3;
    const int32_t priority = asset->getParsingPriority();
    return priority >= 0 && priority <= 2 ? priority : 3;
}

// ===================================================================================== modes

void DVDEncoderManager::encoderModeChanged()
{
    const int32_t mode = VEZIUserPreferences().getEncodingMode();
    if (mode == VEZIUserPreferences::kEncodeWhenBuilt) {
        if (m_PreviousEncodingMode == VEZIUserPreferences::kEncodeInTheBackground) {
            disableEncoderServer();
            m_PreviousEncodingMode = VEZIUserPreferences::kEncodeWhenBuilt;
        }
    } else if (m_PreviousEncodingMode == VEZIUserPreferences::kEncodeWhenBuilt) {
        enableEncoderServer();
        m_PreviousEncodingMode = mode;
    }
}

void DVDEncoderManager::projectIsClosing(DVDProject* project)
{
    if (!project)
        return;
    const uint16_t number = DVDOIDProjectPart(project->getOIDBase());
    m_EncoderQ->removeItemsIf([number](const MPEGThreadData& item) {
        return item.getEncodedMaterial() && item.getEncodedMaterial()->getProjectNumber() == number;
    });
    clearInProgressMarks(*project);
    uint16_t running = 0;
    DVDOID runningID = 0;
    getCurrTaskAssetID(&runningID, &running, nullptr);
    if (runningID != kDVDInvalidChildOID && running == number)
        stopCurrentEncoding(true);
}

void DVDEncoderManager::_acceptRequestsOff()
{
    ++m_BlockNewRequestsCounter;
}

void DVDEncoderManager::_acceptRequestsOn()
{
    uint32_t now = m_BlockNewRequestsCounter;
    while (now > 0 && !m_BlockNewRequestsCounter.compare_exchange_weak(now, now - 1)) {
    }
}

void DVDEncoderManager::disableEncoderServer()
{
    _acceptRequestsOff();
    clearWaitingList(true, false);
}

void DVDEncoderManager::enableEncoderServer()
{
    _acceptRequestsOn();
}

void DVDEncoderManager::dontUseEncoderServerAnymore()
{
    m_UseBackgroundEncoder = false;
    DVDOID running = 0;
    uint16_t project = 0;
    getCurrTaskAssetID(&running, &project, nullptr);
    terminateServer();
    if (running != kDVDInvalidChildOID) {
        if (DVDAsset* asset = DVDEncodedRequest::assetInProject(project, running)) {
            const QString encoded = asset->getAssetEncodedPath();
            if (!encoded.isEmpty())
                DVDVimoAssetUtils::removeEncodedFile(encoded);
        }
    }
    releaseCurrTask();
    clearWaitingList(false);
    stopWatcher();
}
