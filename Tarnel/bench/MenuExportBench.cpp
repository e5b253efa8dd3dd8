// Headless export of a 30 s NTSC motion menu (the test menu over a motion background clip, looped from
// 10 s): frames per second of rendering and reading back alone (the decoder in lock step, no encoder),
// then of the whole export into MPEG-2, each against real time (29.97 frames a second), and ffmpeg
// encoding the same number of 720 × 480 frames to MPEG-2 in the same run as the encoder's peer.
//
//   menu-export-bench clip.m2v background.png shape.png content1.png content2.png content3.png out.m2v
#include "../tests/DVDUtils/MenuRenderer/MenuRendererTestProject.h"

#include "BenchSupport.h"

#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DVDUtils/MenuRenderer/QAVMenuExportState.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

namespace {

constexpr double kRealTime = 30000.0 / 1001.0;

int fail(const QString& text)
{
    std::fprintf(stderr, "menu-export-bench: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 8) {
        std::fprintf(stderr, "usage: menu-export-bench clip.m2v background.png shape.png content1.png content2.png "
                             "content3.png out.m2v\n");
        return 2;
    }
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    auto project = DVDProject::createProject();
    project->createNewEmptyDisk();
    if (!project->getDisk())
        return fail(QStringLiteral("no disc"));
    const menu_render_test::TestMenu menu =
        menu_render_test::buildTestMenu(*project, arg(2), arg(3), {arg(4), arg(5), arg(6)});
    if (!menu.error.isEmpty())
        return fail(menu.error);
    DVDOID clip = 0, second = 0;
    DVDAssetFolderInterface(*project).newAssetInMainFolder(arg(1), &clip, &second, 0, 0, false);
    DVDVideoAsset* asset = isValidOID(clip) ? DVDAssetInterface(*project).videoAssetObj(clip) : nullptr;
    if (!asset)
        return fail(QStringLiteral("not a video: ") + arg(1));
    for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED && asset->getParsingLevel() != 0; ++i)
        asset->doParse();
    const uint64_t duration = 30ull * 27000000ull;
    DVDMenuInterface menus(*project);
    menus.setMenuVideoAssetID(menu.menu, clip);
    menus.setMenuMotionStart(menu.menu, 0);
    menus.setMenuMotionDuration(menu.menu, duration);
    menus.setMenuLoopPoint(menu.menu, 10ull * 27000000ull);
    Platform::EndOfTurnQueue::instance().drain();

    auto renderer = VEZIMenuRenderer::initWithForExport();
    renderer->setMenu(menu.menu, project.get());
    if (renderer->exportStillImage(uint8_t(0), uint64_t(0)).isNull())
        return fail(QStringLiteral("no picture: no OpenGL context or no video-output plug-in"));
    const long frames = long(duration / renderer->frameDuration());

    // Render and read back every frame into the "2vuy" world, as the encoder would ask for them.
    QAVMenuExportState* state = renderer->exportState();
    renderer->setOverlayVisible(false);
    state->allocateContextMemoryWith(renderer->size());
    state->createGWorldWith(renderer->size());
    QAVMenuRendererExportPlayback playback(*renderer);
    state->setFrameNumber(0);
    state->startPlaybackOfRenderer(&playback, 0);
    QElapsedTimer timer;
    timer.start();
    for (long n = 0; n < frames; ++n)
        renderer->renderFrame(n);
    const double renderSeconds = double(timer.nsecsElapsed()) / 1e9;
    state->stopPlaybackOfRenderer(&playback);
    state->clear();
    const double renderFps = double(frames) / renderSeconds;
    std::printf("render + read-back: %ld frames in %.2f s = %.1f fps (%.2f x real time)\n", frames, renderSeconds,
                renderFps, renderFps / kRealTime);

    // The whole export with the encoder.
    EncodingParams params = StandardMovieEncodingParams(true);
    timer.restart();
    const int16_t status = renderer->exportBackgroundVideoWithParams(params, arg(7), nullptr, 0);
    const double exportSeconds = double(timer.nsecsElapsed()) / 1e9;
    if (status != 0)
        return fail(QStringLiteral("the export answered %1").arg(status));
    const double exportFps = double(frames) / exportSeconds;
    std::printf("export with the encoder: %ld frames in %.2f s = %.1f fps (%.2f x real time)\n", frames,
                exportSeconds, exportFps, exportFps / kRealTime);

    // The peer: ffmpeg encoding as many frames of a test source to MPEG-2.
    const std::string peer = "ffmpeg -v error -y -f lavfi -i testsrc2=s=720x480:r=30000/1001 -frames:v " +
                             std::to_string(frames) + " -c:v mpeg2video -b:v 6M -f null - 2>&1";
    timer.restart();
    captureCommand(peer);
    const double peerSeconds = double(timer.nsecsElapsed()) / 1e9;
    const double peerFps = double(frames) / peerSeconds;
    std::printf("ffmpeg mpeg2video: %ld frames in %.2f s = %.1f fps; export / ffmpeg = %.2f\n", frames, peerSeconds,
                peerFps, exportFps / peerFps);
    return 0;
}
