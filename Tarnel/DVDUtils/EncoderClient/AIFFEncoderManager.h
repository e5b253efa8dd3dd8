// The background exporter of movie-file audio assets: requests go to the audio encoder server, which
// writes the sound as an AIFF file; the asset then makes its PCM audio asset from it.
#pragma once

#include "DVDUtils/EncoderClient/DVDEncoderManager.h"

// Cancels an asset's audio export, or drops its waiting request and deletes its output file.
inline constexpr int32_t eMESSAGE_AIFFSERVER_CANCELENCODING = 3401;

class AIFFEncoderManager : public DVDEncoderManager {
public:
    AIFFEncoderManager();
    ~AIFFEncoderManager() override;

protected:
    bool acceptsAsset(DVDAsset& asset) const override;
    std::shared_ptr<DVDEncodedRequest> makeRequest(DVDAsset& asset, DVDProject& project, uint32_t bitRate) override;
    void reportOutcome(DVDAsset& asset, int16_t status, bool stillWaiting, double seconds) override;
    double stopReplyTimeoutWaiting() const override;
    void clearInProgressMarks(DVDProject& project) override;
    void terminateServer() override;
    pid_t serverProcessID() const override;
    QString serverProgramName() const override;
};
