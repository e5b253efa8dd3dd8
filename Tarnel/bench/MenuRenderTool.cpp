// Loads a test menu made through the model (a background picture, three shaped buttons with content
// pictures and drop shadows, a text object, a drop zone) into an offscreen export renderer, prints the
// layer stack it built and writes the menu as a PNG.
//
//   menu-render background.png shape.png content1.png content2.png content3.png out.png
//
// Each stack line: role, engine index, rectangle in engine units, shown or hidden.
//
//   menu-render --motion clip.m2v background.png shape.png content1.png content2.png content3.png out.png
//
// makes the clip the menu's motion background (its whole length, the loop point at a third), plays the
// menu for 2 s into an offscreen canvas, logs the frame times and refresh counts it sees, and writes the
// canvas at 0.5 s and 1.5 s as out-0.png and out-1.png.
#include "ToolArguments.h"

#include "../tests/DVDUtils/MenuRenderer/MenuRendererTestProject.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <cstdio>

namespace {

int fail(const QString& text)
{
    std::fprintf(stderr, "menu-render: %s\n", qPrintable(text));
    return 1;
}

// Plays the menu with the clip as its motion background; 0 when it played and both frames were written.
int playMotion(DVDProject& project, const menu_render_test::TestMenu& menu, const QString& clip, const QString& out)
{
    DVDOID clipID = 0, second = 0;
    DVDAssetFolderInterface(project).newAssetInMainFolder(clip, &clipID, &second, 0, 0, false);
    DVDVideoAsset* asset = isValidOID(clipID) ? DVDAssetInterface(project).videoAssetObj(clipID) : nullptr;
    if (!asset)
        return fail(QStringLiteral("not a video: ") + clip);
    for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED && asset->getParsingLevel() != 0; ++i)
        asset->doParse();
    if (asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED)
        return fail(QStringLiteral("the clip could not be read: ") + clip);
    const uint64_t duration = asset->getAssetDuration();
    DVDMenuInterface menus(project);
    menus.setMenuVideoAssetID(menu.menu, clipID);
    menus.setMenuMotionStart(menu.menu, 0);
    menus.setMenuMotionDuration(menu.menu, duration);
    menus.setMenuLoopPoint(menu.menu, duration / 3);
    Platform::EndOfTurnQueue::instance().drain();

    const auto spec = DVDVisualContentInterface(project).getResolutionSpec(menu.menu);
    if (!spec)
        return fail(QStringLiteral("the menu has no resolution"));
    const VEZISize size{float(spec->width()), float(spec->height())};
    auto* canvas = dynamic_cast<QAVSystemMemoryCanvas*>(QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVSystemMemoryCanvas"),
        {{QStringLiteral("width"), int(size.width)}, {QStringLiteral("height"), int(size.height)}}));
    if (!canvas)
        return fail(QStringLiteral("no offscreen canvas"));
    int status = 0;
    {
        VEZIMenuRenderer renderer(canvas);
        renderer.setMenu(menu.menu, &project);
        std::printf("motion %.3f s, loop point %.3f s, %zu streams\n", double(duration) / 27e6,
                    double(duration / 3) / 27e6, renderer.streamCount());
        renderer.startPlayback();
        if (!renderer.isPlaying())
            status = fail(QStringLiteral("playback did not start"));
        QElapsedTimer clock;
        clock.start();
        uint64_t lastTime = ~uint64_t(0);
        int written = 0;
        const qint64 shots[2] = {500, 1500};
        while (status == 0 && clock.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const uint64_t now = renderer.currentTime();
            if (now != lastTime) {
                std::printf("%6lld ms: frame time %.4f s, frames %llu, refreshes %llu, highlights %s\n",
                            static_cast<long long>(clock.elapsed()), double(now) / 27e6,
                            static_cast<unsigned long long>(renderer.frameCount()),
                            static_cast<unsigned long long>(renderer.refreshCount()),
                            renderer.overlayLayer() && renderer.overlayLayer()->isVisible() ? "shown" : "hidden");
                lastTime = now;
            }
            if (written < 2 && clock.elapsed() >= shots[written]) {
                renderer.lock();
                const QImage frame = QImage(canvas->memory(), int(size.width), int(size.height), int(canvas->rowBytes()),
                                            QImage::Format_ARGB32_Premultiplied)
                                         .convertToFormat(QImage::Format_RGB32);
                renderer.unlock();
                QString name = out;
                if (name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
                    name.chop(4);
                name += QStringLiteral("-%1.png").arg(written);
                if (!frame.save(name))
                    status = fail(QStringLiteral("cannot write ") + name);
                else
                    std::printf("wrote %s at frame time %.4f s\n", qPrintable(name), double(renderer.currentTime()) / 27e6);
                ++written;
            }
            QThread::msleep(2);
        }
        renderer.stop();
        std::printf("stopped: %llu frames, %llu refreshes\n", static_cast<unsigned long long>(renderer.frameCount()),
                    static_cast<unsigned long long>(renderer.refreshCount()));
    }
    canvas->release();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QString motion;
    if (argc == 9 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--motion")) {
        motion = QString::fromLocal8Bit(argv[2]);
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    if (argc != 7) {
        std::fprintf(stderr, "usage: menu-render [--motion clip.m2v] background.png shape.png content1.png "
                             "content2.png content3.png out.png\n");
        return 2;
    }
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    if (ToolArguments::refusesOutputs("menu-render", {arg(1), arg(2), arg(3), arg(4), arg(5), motion}, {arg(6)}))
        return 2;
    auto project = DVDProject::createProject();
    project->createNewEmptyDisk();
    if (!project->getDisk())
        return fail(QStringLiteral("no disc"));
    const menu_render_test::TestMenu menu =
        menu_render_test::buildTestMenu(*project, arg(1), arg(2), {arg(3), arg(4), arg(5)});
    if (!menu.error.isEmpty())
        return fail(menu.error);

    if (!motion.isEmpty())
        return playMotion(*project, menu, motion, arg(6));

    int status = 0;
    {
        auto renderer = VEZIMenuRenderer::initWithForExport();
        renderer->setMenu(menu.menu, project.get());
        if (renderer->menu() != menu.menu)
            return fail(QStringLiteral("the menu did not load"));
        const auto layers = menu_render_test::layersOf(*renderer);
        std::printf("menu %gx%g, %zu layers\n", double(renderer->size().width), double(renderer->size().height),
                    layers.size());
        for (const auto& layer : layers)
            std::printf("%s: %s\n", layer.name.c_str(), menu_render_test::describePlacement(layer.layer).c_str());
        const QImage still = renderer->exportStillImage(0);
        if (still.isNull())
            status = fail(QStringLiteral("no picture: no OpenGL context or no video-output plug-in"));
        else if (!still.convertToFormat(QImage::Format_RGB32).save(arg(6)))
            status = fail(QStringLiteral("cannot write ") + arg(6));
        else
            std::printf("wrote %s\n", argv[6]);
    }
    return status;
}
