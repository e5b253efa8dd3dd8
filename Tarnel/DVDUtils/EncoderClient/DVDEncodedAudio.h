// One background audio export request: a movie's sound to an AIFF file through the audio encoder server.
#pragma once

#include "DVDUtils/EncoderClient/DVDEncodedRequest.h"

#include <QByteArray>

class DVDEncodedAudio : public DVDEncodedRequest {
public:
    using DVDEncodedRequest::DVDEncodedRequest;

    std::shared_ptr<DVDEncodedRequest> copyRequest() const override;
    // Sends the export request and waits for the outcome. A failure other than a cancel (-128, -2019)
    // also marks the asset invalid and records an incomplete-encode error (on the main thread).
    int16_t getEncodedInfo(SAudioEncodedInfo* info) override;
    QByteArray buildServerRequest() const;
};
