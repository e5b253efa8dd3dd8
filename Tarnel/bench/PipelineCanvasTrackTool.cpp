// Plays a track through the media-pipeline canvas into a file: a project of one NTSC track holding the
// given MPEG-2 stream, drawn by the track preview into a 720 x 480 pipeline canvas whose source filter
// feeds the pipeline's file dump. Playing stops once the preview reaches the given number of seconds;
// the file then holds the raw frames, 720 x 480 host-order ARGB words (ffmpeg's "bgra" on this byte
// order), rows from the bottom of the picture up as OpenGL reads them.
//
//   pipeline-canvas-track clip.m2v out.raw seconds
//
// Prints the number of frames written and the frame size.
#include "DVDUtils/Canvases/QAVMediaPipelineCanvas.h"
#include "DVDUtils/MediaPipeline/MPLFileDumpFilter.h"
#include "DVDUtils/MediaPipeline/QAVMediaPipeline.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace {

constexpr uint32_t kWidth = 720;
constexpr uint32_t kHeight = 480;

int fail(const char* text)
{
    std::fprintf(stderr, "pipeline-canvas-track: %s\n", text);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: pipeline-canvas-track clip.m2v out.raw seconds\n");
        return 2;
    }
    const QString clipPath = QString::fromLocal8Bit(argv[1]);
    const QString outPath = QString::fromLocal8Bit(argv[2]);
    bool ok = false;
    const double seconds = QByteArray(argv[3]).toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 3600)
        return fail("the length is not a number of seconds");

    auto project = DVDProject::createProject();
    project->createNewEmptyDisk();
    DVDDisk* disk = project->getDisk();
    if (!disk)
        return fail("no disc");
    DVDDiskInterface(*project).setNTSC(1);
    auto* assets = dynamic_cast<DVDAssetArray*>(project->getMainAssetArray());
    auto* tracks = dynamic_cast<DVDTrackArray*>(disk->getDVDTrackArray());
    if (!assets || !tracks)
        return fail("the project has no asset or track folder");
    auto asset = DVDAsset::createAsset(project.get(), assets, clipPath);
    if (!asset)
        return fail("the clip is no asset");
    assets->addCreatedChild(asset);
    for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        asset->doParse();
    if (asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED)
        return fail("the clip does not parse");
    MethodsFromInterfaceLayer ui(*project);
    auto* track = dynamic_cast<DVDTrack*>(project->getObjectByID(ui.sendAddChild(tracks->getID())));
    if (!track)
        return fail("no track");
    track->createEmptyStreamsFor();
    Platform::EndOfTurnQueue::instance().drain();
    DVDStream* video = track->getVideoStream(0);
    if (!video)
        return fail("the track has no video stream");
    auto add = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, video->getClipFolder()->getID());
    add->appendUInt64Value(asset->getID());
    add->appendUInt64Value(0);
    project->getDataDispatcher()->sendMessage(add.get());
    Platform::EndOfTurnQueue::instance().drain();
    if (video->numberOfClips() != 1)
        return fail("the clip was not placed");

    QAVMediaPipeline pipeline;
    if (!pipeline.createFilter(QStringLiteral("MPLFileDumpFilter"), {{QStringLiteral("fileName"), outPath}},
                               QStringLiteral("dump")))
        return fail("no file dump");
    QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVMediaPipelineCanvas"),
        {{QStringLiteral("width"), kWidth},
         {QStringLiteral("height"), kHeight},
         {QStringLiteral("pipeline"), QVariant::fromValue(static_cast<void*>(&pipeline))},
         {QStringLiteral("connectToFilter"), QStringLiteral("dump")}}));
    auto* pipelineCanvas = dynamic_cast<QAVMediaPipelineCanvas*>(canvas.get());
    if (!pipelineCanvas || !pipelineCanvas->hasFrames())
        return fail("no pipeline canvas (no headless OpenGL?)");
    auto* dump = dynamic_cast<MPLFileDumpFilter*>(pipeline.graph().getFilter("dump"));
    if (!dump || !pipeline.graph().getFilter("QAVMediaPipelineCanvasSourceFilter"))
        return fail("the canvas's source filter is not in the pipeline");

    bool ended = false;
    {
        VEZISubtitleEditorCompositor preview(canvas.get());
        preview.setProject(project.get());
        preview.setOID(track->getID(), 0);
        if (!pipeline.setPlayState(QAVMediaPipeline::kRunning))
            return fail("the pipeline does not run");
        const uint64_t end = uint64_t(seconds * 27000000.0);
        preview.playFromSCR(0);
        QElapsedTimer timer;
        timer.start();
        // Generous: the drawing runs under the sanitizers too.
        while (preview.currentTime() < end && timer.elapsed() < 60000 + qint64(seconds * 20000)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        // Stopping the preview ends the canvas's stream after the frames queued so far.
        preview.stop();
        ended = dump->inputPin()->waitForEndOfStream(60000);
    }
    pipeline.setPlayState(QAVMediaPipeline::kStopped);
    Platform::EndOfTurnQueue::instance().drain();
    if (!ended)
        return fail("the stream did not end");
    const qint64 bytes = QFileInfo(outPath).size();
    const qint64 frameBytes = qint64(kWidth) * kHeight * 4;
    std::printf("frames %lld\nframe %ux%u bgra\n", bytes / frameBytes, kWidth, kHeight);
    return bytes % frameBytes == 0 ? 0 : fail("the file holds a partial frame");
}
