// The background encoder of movie-file video assets: requests go to the video encoder server, which
// writes the MPEG-2 stream (continuing a partial one) with its parse-info record. A watcher starts the
// server again when it has died.
#pragma once

#include "DVDUtils/EncoderClient/DVDEncoderManager.h"

class DVDDisk;

class MPEGEncoderManager : public DVDEncoderManager {
public:
    MPEGEncoderManager();
    ~MPEGEncoderManager() override;

    // The disc's video standard and bit rate: 0, or -1 without a disc (both outputs then 0).
    static int32_t getEncodeBitrate(uint32_t* bitRate, bool* isNTSC, const DVDDisk* disk);
    static int32_t getEncodeBitrate(uint32_t* bitRate, bool* isNTSC, const DVDProject* project);
    static int32_t getEncodeBitrate(uint32_t* bitRate, bool* isNTSC, const DVDAsset* asset);

    // The watcher's body: while background encoding is on, relaunches a video server that was started
    // once and is no longer running, every watcher period.
    void checkEncoderServer();

protected:
    std::shared_ptr<DVDEncodedRequest> makeRequest(DVDAsset& asset, DVDProject& project, uint32_t bitRate) override;
    void reportOutcome(DVDAsset& asset, int16_t status, bool stillWaiting, double seconds) override;
    double stopReplyTimeoutWaiting() const override;
    void clearInProgressMarks(DVDProject& project) override;
    void terminateServer() override;
    pid_t serverProcessID() const override;
    QString serverProgramName() const override;
    void startWatcher() override;
    void stopWatcher() override;

private:
    std::mutex m_ServerCheckLock;
    std::condition_variable m_WatcherWake;
    bool m_WatcherStop = false;
    std::thread m_Watcher;
};
