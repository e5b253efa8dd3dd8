// The audio encoder server: exports the sound of movies as AIFF files for the application's background
// encoding.
#include "EncoderServer.h"

#include "DVDUtils/EncodingBridge/OutputFiles.h"

namespace {

EncoderServer::Job gJob;

int16_t exportSound(const QByteArray& message)
{
    const std::optional<ServerMessages::AudioExportRequest> request = ServerMessages::parseAudioExportRequest(message);
    if (!request)
        return -50;
    gJob.assetID = request->assetID;
    gJob.running = true;
    EncoderServer::ProgressReporter progress(request->assetID);
    // The stream and its side files are no more readable than the source.
    const SourceLimitedUmask limited(request->inPath);
    CAiffFileWrapper wrapper(request->inPath, request->outPath);
    const int16_t status = wrapper.encodeAiff([&](QAVVimoMovie, int16_t, int16_t, int32_t percent, intptr_t) -> int16_t {
        progress.report(double(percent) / 65536.0);
        return gJob.interrupt != EncoderServer::eRun ? int16_t(-128) : int16_t(0);
    });
    gJob.running = false;
    // An export cannot be continued: a stopped or cancelled one leaves no partial file.
    if (status != 0)
        QFile::remove(request->outPath);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    return EncoderServer::run(argc, argv, ServerMessages::kAudioEncoderServerPortName, gJob, &exportSound);
}
