// Exports a two-second Dissolve between two pictures as an NTSC MPEG-2 elementary stream, headless, and
// writes the frame at advance 0.5 as a PNG.
//
//   transition-export start.png end.png out.m2v middle.png
#include "ToolArguments.h"

#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DVDUtils/MenuRenderer/VEZICompositeLayerTransition.h"
#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>

namespace {

// The two pictures, scaled to the size asked.
class PictureFiles : public VEZITransitionPictureSource {
public:
    PictureFiles(QImage start, QImage end) : m_start(std::move(start)), m_end(std::move(end)) {}
    QImage getTransitionStartImage(DVDProject&, DVDOID, uint8_t, QSizeF size, bool, bool, bool) override
    {
        return m_start.scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage getTransitionEndImage(DVDProject&, DVDOID, uint8_t, QSizeF size, bool, bool, bool) override
    {
        return m_end.scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

private:
    QImage m_start;
    QImage m_end;
};

constexpr int32_t kSlideTransitionModeList = 50;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const auto arg = [argv](int i) { return QString::fromLocal8Bit(argv[i]); };
    if (argc == 5 && ToolArguments::refusesOutputs("transition-export", {arg(1), arg(2)}, {arg(3), arg(4)}))
        return 2;
    if (argc != 5) {
        std::fprintf(stderr, "usage: transition-export start-picture end-picture out.m2v middle.png\n");
        return 2;
    }
    const QImage start(QString::fromLocal8Bit(argv[1]));
    const QImage end(QString::fromLocal8Bit(argv[2]));
    if (start.isNull() || end.isNull()) {
        std::fprintf(stderr, "transition-export: %s is not a picture\n", start.isNull() ? argv[1] : argv[2]);
        return 1;
    }
    PictureFiles pictures(start.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                          end.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    VEZITransitionPictureSource::setShared(&pictures);

    // An NTSC disc that owns one still transition: the stock Dissolve, two seconds.
    auto project = DVDProject::createProject();
    auto disk = DVDDisk::createDVDDisk(project.get());
    project->setDVDDisk(disk);
    DVDSlideTransition* transition =
        DVDTransition::addTransitionTo<DVDSlideTransition>(*disk, kSlideTransitionModeList, DVDTransition::kModeStill);
    if (!transition) {
        std::fprintf(stderr, "transition-export: the transition could not be made\n");
        return 1;
    }
    transition->setTypeKey(QStringLiteral("Dissolve"), false);
    transition->setDurationForInterface(2 * DVDVisualContentInterface(*project).getDVDTimePerSecond());
    const DVDOID oid = transition->getID();

    VEZITransitionRenderer renderer(VEZITransitionRenderer::kForExport);
    renderer.setOIDWithLanguage(oid, project.get(), 0);
    EncodingParams params = StandardMovieEncodingParams(true);
    const int16_t status = renderer.exportVideoWithParams(params, QString::fromLocal8Bit(argv[3]), nullptr, 0);
    if (status != 0) {
        std::fprintf(stderr, "transition-export: the export answered %d\n", int(status));
        return 1;
    }
    std::printf("%d frames of %llu\n", renderer.totalFrames(), static_cast<unsigned long long>(renderer.frameDuration()));

    // Advance 0.5: halfway through the duration less one frame.
    const uint64_t middle = renderer.transitionLayer()->duration() / 2;
    const QImage still = renderer.exportStillImage(0, middle);
    if (still.isNull() || !still.save(QString::fromLocal8Bit(argv[4]))) {
        std::fprintf(stderr, "transition-export: the still could not be written to %s\n", argv[4]);
        return 1;
    }
    VEZITransitionPictureSource::setShared(nullptr);
    return 0;
}
