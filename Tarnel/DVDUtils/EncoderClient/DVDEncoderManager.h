// What the two background encoding managers share: a message client at a fixed id that assets ask for
// encodes, stops and cancels; a queue of waiting requests ordered by priority (0 to 3, smaller first);
// one worker thread that hands one request at a time to the manager's server and blocks until it
// answers; and the running request, which a more urgent one stops and sends back to the queue.
//
// Messages, notifications and the outcome's changes to assets run on the main thread; the worker only
// sends and waits.
#pragma once

#include "DVDUtils/EncoderClient/DVDEncodedRequest.h"
#include "DVDUtils/ServerAccess/ThreadSafeQueue.h"
#include "DataObjects/DVDMessageClient.h"
#include "Runtime/NotificationCenter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <sys/types.h>

class DVDAsset;
class DVDMessage;
class DVDProject;

// A queue item: one request with the state of its handling.
class MPEGThreadData {
public:
    explicit MPEGThreadData(std::shared_ptr<DVDEncodedRequest> request,
                            QDateTime creationDate = QDateTime::currentDateTime())
        : mEMaterial(std::move(request)), mCreationDate(std::move(creationDate))
    {
    }

    const std::shared_ptr<DVDEncodedRequest>& getEncodedMaterial() const { return mEMaterial; }
    int32_t getType() const { return mType; }
    QDateTime getCreationDate() const { return mCreationDate; }
    void setCreationDate(const QDateTime& date) { mCreationDate = date; }
    int16_t getError() const { return mErr; }
    void setError(int16_t error) { mErr = error; }
    float getPercentage() const { return mPercentage; }
    void setPercentage(float percentage) { mPercentage = percentage; }
    bool getFinished() const { return mFinished; }
    void setFinished(bool finished)
    {
        mFinished = finished;
        mPercentage = 1.0f;
    }
    uint64_t getIdentifier() const { return mEMaterial ? mEMaterial->getAssetId() : 0; }
    int32_t getPriority() const { return mEMaterial ? mEMaterial->getPriority() : 3; }
    // -1 when the first priority is smaller (unsigned), 1 when larger, 0 when equal.
    static int comparePriority1(int32_t first, int32_t second)
    {
        return uint32_t(first) < uint32_t(second) ? -1 : uint32_t(first) > uint32_t(second) ? 1 : 0;
    }
    int comparePriority(const MPEGThreadData& other) const { return comparePriority1(getPriority(), other.getPriority()); }

private:
    std::shared_ptr<DVDEncodedRequest> mEMaterial;
    QDateTime mCreationDate;
    int16_t mErr = 0;
    float mPercentage = 0;
    bool mFinished = false;
    int32_t mType = 0;
};
using AIFFThreadData = MPEGThreadData;

class DVDEncoderManager : public DVDMessageClient {
public:
    // The message types and server of one manager.
    struct Kind {
        uint32_t serial;
        QString serverPortName;
        int32_t encodeMessage, stopMessage, terminateMessage, cancelMessage, clearMessage, acceptOnMessage,
            acceptOffMessage;
        int32_t assetClassID;
    };

    explicit DVDEncoderManager(Kind kind);
    ~DVDEncoderManager() override;

    // Registers at the shared dispatcher under the fixed id, starts the worker, observes the project
    // closing and the encoding mode, and acts on the mode now (main thread).
    void init();
    // Ends the worker (and watcher) threads and the observations; the running request is stopped.
    void shutDown();

    bool handleDirectMessages(DVDMessage* message) override;

    // Queues a request and stops a less urgent running encode (main thread).
    void queueRequest(std::shared_ptr<DVDEncodedRequest> request);
    // Handles one request (worker thread).
    void generate(const std::shared_ptr<MPEGThreadData>& item);

    // The worker's report of a request to the main thread: 12 bytes, the request's reference (its
    // asset id's low 32 bits, never an address), the item's error as a signed 16-bit number, 2 bytes
    // not used, and the item's percentage as a 32-bit float, all in native order.
    struct PortHandOff {
        uint32_t requestReference = 0;
        int16_t error = 0;
        float percentage = 0;
    };
    static QByteArray packPortHandOff(const MPEGThreadData& item);
    // Posts the item's report with messageID to the main thread (any thread).
    void sendESMessageToMainThread(int32_t messageID, const MPEGThreadData& item);
    // Reads a report on the main thread and takes no further action; a report that is not exactly
    // 12 bytes long is logged as a fault and answers none.
    static std::optional<PortHandOff> handlePortMessage(int32_t messageID, const QByteArray& data);

    // A word of progress from this manager's server (any thread): the running encode is not stalled.
    void noteServerProgress();

    std::shared_ptr<DVDEncodedRequest> stopCurrentEncoding(bool wait);
    // YES when the asset is still being encoded after the time limit.
    bool waitForStoppedAsset(DVDOID assetID);
    void clearWaitingList(bool stop) { clearWaitingList(stop, true); }
    void clearWaitingList(bool stop, bool waitForStopTask);
    // The running request's asset, project and priority; all ones, 0 and 3 when none runs.
    void getCurrTaskAssetID(DVDOID* assetID, uint16_t* projectNumber, int32_t* priority) const;
    std::shared_ptr<DVDEncodedRequest> getCurrTaskCopy() const;
    int initCurrTask(const std::shared_ptr<DVDEncodedRequest>& request);
    void releaseCurrTask();
    // The asset's parsing priority when it is 0, 1 or 2; else (or without an asset) 3.
    static int32_t getQueueObjectPriorityOfAsset(const DVDAsset* asset);

    void encoderModeChanged();
    // Drops the waiting requests of that project, clears its assets' in-progress marks and stops its
    // running encode; other projects' work goes on.
    void projectIsClosing(DVDProject* project);
    void disableEncoderServer();
    void enableEncoderServer();
    void _acceptRequestsOff();
    void _acceptRequestsOn();
    void dontUseEncoderServerAnymore();

    // For tests and the shell.
    ThreadSafeQueue<MPEGThreadData>& queue() { return *m_EncoderQ; }
    uint32_t blockNewRequestsCounter() const { return m_BlockNewRequestsCounter; }
    bool usesBackgroundEncoder() const { return m_UseBackgroundEncoder; }
    int32_t previousEncodingMode() const { return m_PreviousEncodingMode; }
    const Kind& kind() const { return m_Kind; }

protected:
    // Whether a message's asset is one this manager encodes.
    virtual bool acceptsAsset(DVDAsset& asset) const;
    // Makes the request for an accepted asset (main thread); none drops it.
    virtual std::shared_ptr<DVDEncodedRequest> makeRequest(DVDAsset& asset, DVDProject& project, uint32_t bitRate) = 0;
    // Tells the asset the outcome (main thread); stillWaiting: a request for it waits again; seconds:
    // how long the request took on the worker, from taking it to the server's answer.
    virtual void reportOutcome(DVDAsset& asset, int16_t status, bool stillWaiting, double seconds) = 0;
    // The reply time-out of a stop that waits.
    virtual double stopReplyTimeoutWaiting() const = 0;
    // Clears the in-progress marks of this manager's assets in a project.
    virtual void clearInProgressMarks(DVDProject& project) = 0;
    virtual void terminateServer() = 0;
    // The server's process now (0: none) and its program's name, for the stall watch.
    virtual pid_t serverProcessID() const = 0;
    virtual QString serverProgramName() const = 0;
    virtual void startWatcher() {}
    virtual void stopWatcher() {}
    std::atomic<bool> m_UseBackgroundEncoder{true};

private:
    void workerLoop();
    // While a request runs: a server silent for longer than the stall limit is reported in the
    // request's project log and killed, which ends the request's wait with a failure.
    void watchForStall();
    void handleEncodeMessage(DVDMessage* message);
    void handleStopMessage(DVDMessage* message);
    void handleCancelMessage(DVDMessage* message);
    void handleTerminateMessage();
    // A stop or cancel of the asset's encode numbered encodeNumber (0: of its running encode).
    int32_t sendAssetCommand(int32_t messageID, DVDOID assetID, double replyTimeout, uint64_t encodeNumber);

    Kind m_Kind;
    std::shared_ptr<ThreadSafeQueue<MPEGThreadData>> m_EncoderQ;
    mutable std::recursive_mutex m_CurrTaskLock;
    std::shared_ptr<DVDEncodedRequest> m_CurrTask;
    // The running request's asset asked for its stop: the request ends for good.
    bool m_CurrTaskStoppedByAsset = false;
    std::timed_mutex m_EncoderLock;
    std::atomic<uint32_t> m_BlockNewRequestsCounter{0};
    int32_t m_PreviousEncodingMode = 1;
    std::thread m_Worker;
    // The stall watch: the time of the server's last word (steady clock, ns) and its thread.
    std::atomic<int64_t> m_LastServerWord{0};
    std::atomic<bool> m_StallReported{false};
    std::thread m_StallWatch;
    std::mutex m_StallLock;
    std::condition_variable m_StallWake;
    bool m_StallWatchStop = false;
    bool m_Initialised = false;
    Platform::ObserverGroup m_observers{this};
};
