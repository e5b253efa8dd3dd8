// Frames per second of the track preview's transition layer (its own scratch context, the picture
// handed to the canvas's final texture) against the export's stack info drawing the same Dissolve
// straight into the canvas, 720 x 480 on a headless canvas, in the same run.
//
//   transition-preview-bench [frames]
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MenuRenderer/VEZICompositeLayerTransition.h"
#include "DVDUtils/Preview/QAVTransitionLayer.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"

#include <QCoreApplication>
#include <QImage>

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// A red start and a blue end picture, each with a white band at its top.
class BenchPictures : public VEZITransitionPictureSource {
public:
    QImage getTransitionStartImage(DVDProject&, DVDOID, uint8_t, QSizeF size, bool, bool, bool) override
    {
        return picture(Qt::red, size);
    }
    QImage getTransitionEndImage(DVDProject&, DVDOID, uint8_t, QSizeF size, bool, bool, bool) override
    {
        return picture(Qt::blue, size);
    }

private:
    static QImage picture(QColor colour, QSizeF size)
    {
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        for (int y = 0; y < std::min(10, image.height()); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, 0xFFFFFFFFu);
        return image;
    }
};

constexpr int32_t kBenchSlideTransitionModeList = 50;

// Seconds for `frames` frames over the transition's duration; each frame is finished before the next.
template <typename Draw>
double timeFrames(QAVRenderCanvas& canvas, VEZICompositeLayerTransition& layer, uint64_t duration, int frames,
                  Draw&& draw)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        const uint64_t time = duration * uint64_t(i) / uint64_t(frames);
        canvas.beginFrame(time);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        layer.setCurrentTime(time);
        draw();
        glFinish();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    BenchPictures pictures;
    VEZITransitionPictureSource::setShared(&pictures);

    auto project = DVDProject::createProject();
    auto disk = DVDDisk::createDVDDisk(project.get());
    project->setDVDDisk(disk);
    DVDSlideTransition* transition = DVDTransition::addTransitionTo<DVDSlideTransition>(
        *disk, kBenchSlideTransitionModeList, DVDTransition::kModeStill);
    if (!transition) {
        std::fprintf(stderr, "transition-preview-bench: the transition could not be made\n");
        return 1;
    }
    transition->setTypeKey(QStringLiteral("Dissolve"), false);
    const uint64_t duration = 2 * DVDVisualContentInterface(*project).getDVDTimePerSecond();
    transition->setDurationForInterface(duration);

    QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVVideoMemoryCanvas"), {{QStringLiteral("width"), 720}, {QStringLiteral("height"), 480}}));
    auto* offscreen = dynamic_cast<QAVOffscreenCanvas*>(canvas.get());
    if (!offscreen || !offscreen->hasContext()) {
        std::fprintf(stderr, "transition-preview-bench: no headless OpenGL\n");
        return 1;
    }
    canvas->makeCurrent();
    VEZICompositeLayerTransition layer(transition->getID(), project.get());

    auto preview = QAVTransitionLayer::createStackInfo(&layer);
    layer.addStackInfo(preview);
    preview->setVisible(true);
    preview->setOutputRect(QAVRect {{0, 0}, {720, 480}});
    preview->redrawOnCanvas(canvas.get()); // textures and scratch context made outside the timing
    const double previewSeconds =
        timeFrames(*canvas.get(), layer, duration, frames, [&] { preview->redrawOnCanvas(canvas.get()); });
    const bool bound = preview->drawsIntoFinalTexture();
    preview->removeTexture();
    layer.removeStackInfo(preview.get());

    auto direct = VEZIOpenGLTransitionStackInfo::createStackInfo(&layer);
    direct->setVisible(true);
    direct->redraw();
    const double directSeconds = timeFrames(*canvas.get(), layer, duration, frames, [&] { direct->redraw(); });
    direct->removeTexture();

    const double previewRate = frames / previewSeconds;
    const double directRate = frames / directSeconds;
    std::printf("preview layer (%s): %.1f frames/s\n", bound ? "draws into the final texture" : "read back",
                previewRate);
    std::printf("export stack info, straight into the canvas: %.1f frames/s\n", directRate);
    std::printf("ratio preview / direct: %.2f\n", previewRate / directRate);
    VEZITransitionPictureSource::setShared(nullptr);
    return 0;
}
