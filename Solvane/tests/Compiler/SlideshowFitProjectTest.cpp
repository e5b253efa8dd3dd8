// A slideshow fitted to its music: four PAL pictures that cross-fade into each other share 10 s of
// music, and the title built from them keeps every slide's time: libdvdread reads its cells with the
// times of their VOBUs, none of them 0, together the music's length (the structural check of the build
// compares each cell with its VOBUs as well).
#include "CompilerTestSupport.h"
#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../Muxer/MuxerClipFixtures.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"
#include "DVDUtils/Thumbnails/QAVTransitionPreviewServices.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"

#include <QColor>
#include <QImage>
#include <QRegularExpression>

using namespace CompilerTest;

namespace {

class SlideshowFitProject : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        if (!hasTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg missing";
        QAVTransitionPreviewServices::installShared();
    }
    void TearDown() override
    {
        DVDTransitionPreviewServices::setShared(nullptr);
        LogFixture::TearDown();
    }
};

// The seconds of a libdvdread playback time "hh:mm:ss.ff" (BCD bytes in hexadecimal; the frame byte with
// the rate in its top bits) at 25 frames.
double palSeconds(const QString& time)
{
    const QStringList parts = time.split(QRegularExpression(QStringLiteral("[:.]")));
    if (parts.size() != 4)
        return -1;
    const int frames = parts[3].toInt(nullptr, 16) & 0x3F;
    return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt() + ((frames >> 4) * 10 + (frames & 0xF)) / 25.0;
}

} // namespace

TEST_F(SlideshowFitProject, APALSlideshowFittedToItsMusicWithCrossFadesKeepsEverySlidesTime)
{
    DiscFixture f;
    DVDProject& p = *f.project;
    DVDDiskInterface disc(p);
    disc.setNTSC(0);
    endTurn();

    QTemporaryDir media;
    std::vector<DVDOID> pictures;
    const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int k = 0; k < 4; ++k) {
        QImage picture(720, 576, QImage::Format_RGB32);
        picture.fill(colours[k]);
        const QString png = media.filePath(QStringLiteral("slide%1.png").arg(k));
        ASSERT_TRUE(picture.save(png));
        pictures.push_back(importAsset(p, png));
    }
    const QString music = media.filePath(QStringLiteral("music.ac3"));
    ASSERT_EQ(MuxerTest::makeTestTone(music.toStdString(), 440, "10", "ac3", {"-b:a", "192k"}), 0);
    const DVDOID sound = importAsset(p, music);

    MethodsFromInterfaceLayer model(p);
    auto* folder = dynamic_cast<DVDTrackArray*>(f.disk->getDVDSlideShowArray());
    ASSERT_NE(folder, nullptr);
    auto* show = dynamic_cast<DVDTrack*>(p.getObjectByID(model.sendAddSlideShowChild(folder->getID())));
    ASSERT_NE(show, nullptr);
    show->createEmptyStreamsFor();
    endTurn();
    for (const DVDOID picture : pictures) {
        ASSERT_TRUE(show->newSlideshowClipWithAsset(dynamic_cast<DVDAsset*>(model.getDataObject(picture)),
                                                    show->getFirstVideoStream()->getLength()));
        endTurn();
    }
    ASSERT_TRUE(show->setAudioMode(DVDTrack::kFitToAudio));
    ASSERT_TRUE(show->newSlideshowAudioClipWithAudioAsset(dynamic_cast<DVDAsset*>(model.getDataObject(sound)), -1));
    endTurn();
    // Each slide cross-fades into the next for half a second.
    DVDClipInterface clips(p);
    DVDTransitionInterface transitions(p);
    const DVDStream* slides = show->getFirstVideoStream();
    ASSERT_EQ(slides->numberOfClips(), 4u);
    for (uint32_t k = 0; k + 1 < slides->numberOfClips(); ++k) {
        const DVDOID slide = slides->getClip(k)->getID();
        clips.setSlideTransitionMode(slide, DVDTransition::kModeStill);
        endTurn();
        transitions.setTransitionDuration(clips.getSlideTransitionID(slide), disc.getDVDTimePerSecond() / 2);
        endTurn();
    }
    {
        VEZITransitionRenderer probe(VEZITransitionRenderer::kForExport);
        probe.setOIDWithLanguage(clips.getSlideTransitionID(slides->getClip(0)->getID()), &p, 0);
        if (probe.exportStillImage(0, 0).isNull())
            GTEST_SKIP() << "no headless OpenGL";
    }
    disc.setDiskStartupAction(show->getID());
    endTurn();

    DVDProjectCompileSource source(f.project);
    QTemporaryDir target;
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }

#ifdef SOLVANE_VTSI_READ_CHECK
    // libdvdread: every cell of the title holds time, and together they last the music's 10 s.
    const ToolRun set = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {target.path(), QStringLiteral("1")});
    ASSERT_EQ(set.exitCode, 0) << set.output.toStdString();
    static const QRegularExpression cell(QStringLiteral("^pgc_cell_time 0 (\\d+) (\\S+)$"),
                                         QRegularExpression::MultilineOption);
    double total = 0;
    int cells = 0;
    for (auto it = cell.globalMatch(set.output); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double seconds = palSeconds(m.captured(2));
        EXPECT_GT(seconds, 0) << m.captured(0).toStdString();
        total += seconds;
        ++cells;
    }
    EXPECT_GE(cells, 4) << set.output.toStdString();
    EXPECT_NEAR(total, 10.0, 0.2) << set.output.toStdString();
#endif
}
