// One background encode request: the source, the output, the asset it is for, its project and its
// priority. The video request (DVDEncodedMaterial) and the audio request (DVDEncodedAudio) add what
// their servers need. A request is made on the main thread and then sent from a manager's worker
// thread: everything the worker needs is taken when the request is made, and what the outcome changes
// in the model is handed back to the main thread.
#pragma once

#include "Media/DecodeDamage.h"

#include "DataObjects/DVDObjectID.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <cstdint>
#include <memory>

class DVDAsset;
class DVDProject;

// The outcome record of getEncodedInfo; its first byte is the done flag.
struct SEncodedInfo {
    uint8_t isDone = 0;
};
using SAudioEncodedInfo = SEncodedInfo;

class DVDEncodedRequest {
public:
    DVDEncodedRequest(const QString& inPath, const QString& outPath, DVDOID assetID, DVDProject* project,
                      int32_t priority);
    virtual ~DVDEncodedRequest() = default;
    DVDEncodedRequest(const DVDEncodedRequest&) = default;
    DVDEncodedRequest& operator=(const DVDEncodedRequest&) = delete;

    DVDOID getAssetId() const { return m_AssetId; }
    int32_t getPriority() const { return m_Priority; }
    const QString& getInPath() const { return m_InPath; }
    const QString& getOutPath() const { return m_OutPath; }
    bool isDone() const { return m_IsDone; }
    // The request's number, given when a manager queues it and kept by its copies (a stopped request
    // that waits again is the same request); 0 before.
    uint64_t getSerial() const { return m_Serial; }
    void setSerial(uint64_t serial) { m_Serial = serial; }
    // The request number its encode message goes out with (ServerManager::newRequestNumber), given anew
    // each time a manager hands the request to its server; the stops and cancels of that encode name it.
    // 0 before.
    uint64_t getEncodeNumber() const { return m_EncodeNumber; }
    void setEncodeNumber(uint64_t number) { m_EncodeNumber = number; }
    // The number of the project in its objects' ids: requests name their project by it.
    uint16_t getProjectNumber() const { return m_ProjectNumber; }
    // The project while it is open, else none (main thread).
    DVDProject* getDVDProject() const;

    // A copy of the request (same paths, asset, project and priority), not yet done.
    virtual std::shared_ptr<DVDEncodedRequest> copyRequest() const = 0;
    // Sends the request to its server and waits for the outcome (worker thread); 0 when the output
    // is complete (info's done flag then set), else the failure.
    virtual int16_t getEncodedInfo(SEncodedInfo* info) = 0;

    // Logs in the project that the server (program name, process) made no progress for that many
    // seconds while encoding this request's source and was stopped (any thread).
    void logStalledServer(const QString& server, int64_t process, int seconds) const;

    // The open project with that number, and the asset with that id in it (main thread).
    static DVDProject* projectWithNumber(uint16_t number);
    static DVDAsset* assetInProject(uint16_t projectNumber, DVDOID assetID);
    // That asset while the request numbered serial is the one it waits for, else none (main thread): a
    // request stopped and replaced by a later one for the same asset no longer speaks for it.
    static DVDAsset* assetAwaiting(uint16_t projectNumber, DVDOID assetID, uint64_t serial);

protected:
    // Runs fn with the request's asset on the main thread (without waiting), when the asset still exists
    // and waits for this request.
    void performWithAsset(std::function<void(DVDAsset&)> fn) const;
    // Sends an encode message (numbered by the encode number, when given) to the server's port and
    // waits for its reply: the send's failure, the reply's result, or -4 for an answer that is not a
    // 12-byte reply.
    // The encode's result; *damage (when given) receives what the encoder saw of the source's damage.
    int16_t sendEncodeRequest(QByteArray& message, const QString& portName,
                              Platform::DecodeDamage* damage = nullptr) const;
    // The project log's warning (or, for a failed encode, error) about the source's damaged frames:
    // the file, how many of its frames, and where.
    // The project log's word on what the encode with this status saw of its source: the frames missing
    // when they failed it, else the damaged frames (a warning, or the error that failed it).
    void logDecodeDamage(const Platform::DecodeDamage& damage, int16_t status) const;
    // Writes a line to the project's log (log 1), on the main thread.
    void logToProject(const QString& text, int32_t flag) const;

    QString m_InPath;
    QString m_OutPath;
    bool m_IsDone = false;
    DVDOID m_AssetId = 0;
    uint64_t m_Serial = 0;
    uint64_t m_EncodeNumber = 0;
    uint16_t m_ProjectNumber = 0;
    int32_t m_Priority = 3;
};

// The "EncoderLog" text of key formatted with the source's file name (and a result, when given).
// "h:mm:ss.mmm" of a time in 27 MHz units.
QString encoderLogTime(int64_t ticks);
QString encoderLogLine(const QString& key, const QString& inPath, const int32_t* result = nullptr);
