// The video encoder server: encodes movies into MPEG-2 streams with their parse-info records for the
// application's background encoding, continuing an encode that was stopped or killed.
#include "EncoderServer.h"

#include "DVDUtils/EncodingBridge/OutputFileWrapper.h"
#include "DVDUtils/EncodingBridge/OutputFiles.h"
#include "Pellador/ResourceFile.h"

namespace {

EncoderServer::Job gJob;

// A cancelled encode leaves nothing to continue; a stopped one leaves its output as it is.
void removeIfCancelled(const QString& outPath)
{
    if (gJob.interrupt != EncoderServer::eCancel)
        return;
    QFile::remove(outPath);
    QFile::remove(QAVVimoResourceSidePath(outPath));
}

int16_t encodeMovie(const QByteArray& message)
{
    const std::optional<ServerMessages::MovieEncodeRequest> request = ServerMessages::parseMovieEncodeRequest(message);
    if (!request)
        return -50;
    EncodingParams params = StandardMovieEncodingParams(request->params.isNTSC != 0);
    const EncodingParams& sent = request->params;
    params.isNTSC = sent.isNTSC;
    params.isDropFrame = sent.isDropFrame;
    params.is4x3 = sent.is4x3;
    params.bitRate = sent.bitRate;
    params.fieldOrderMode = sent.fieldOrderMode;
    params.startTimeCode = sent.startTimeCode;
    params.isVBR = sent.isVBR;
    params.maxBitRate = sent.maxBitRate;
    params.isTwoPass = sent.isTwoPass;
    params.motionEstQuality = sent.motionEstQuality;
    params.isProgressive = sent.isProgressive;
    params.width = sent.width;
    params.height = sent.height;
    params.frameRate = sent.frameRate;
    params.gopSize = sent.isNTSC ? 15 : 12;
    std::vector<MovieMarkerEntry> markers;
    for (const ServerMessages::RequestMarker& m : request->markers)
        if (m.isChapter)
            markers.push_back(MovieMarkerEntry{m.time, m.name});
    if (!COutputFileWrapper::movieNeedsEncoding(request->inPath, request->outPath, &params))
        return 0;
    // Stopped or cancelled before it began (the message that says so came first): nothing is coded.
    if (gJob.interrupt != EncoderServer::eRun) {
        removeIfCancelled(request->outPath);
        return -128;
    }
    // The stream and its side files are no more readable than the source.
    const SourceLimitedUmask limited(request->inPath);
    COutputFileWrapper wrapper(request->inPath, request->outPath, request->parPath, request->plugInPath, &params);
    if (!wrapper.isValid())
        return -43;
    gJob.assetID = request->assetID;
    gJob.running = true;
    EncoderServer::ProgressReporter progress(request->assetID);
    const int16_t status = wrapper.encodeMPEG(
        [&](int32_t, int32_t done, int32_t total) -> int16_t {
            if (total > 0)
                progress.report(double(done) / total);
            return gJob.interrupt != EncoderServer::eRun ? int16_t(-128) : int16_t(0);
        },
        markers.data(), uint32_t(markers.size()), true);
    gJob.running = false;
    gJob.damage = wrapper.decodeDamage();
    if (status == -128)
        removeIfCancelled(request->outPath);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    return EncoderServer::run(argc, argv, ServerMessages::kEncoderServerPortName, gJob, &encodeMovie);
}
