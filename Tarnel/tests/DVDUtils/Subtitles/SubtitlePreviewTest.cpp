// Subtitles in the track preview, headless: a fixture script imported into a track over an ffmpeg-made
// clip shows at its fade step over the decoder's picture (the picture above it checked against
// ffmpeg's own frame through the shared PSNR tool), a forced subtitle still shows while the stream is
// hidden, and undoing the import takes the subtitle away again.
#include "../../DataObjects/ModelTestSupport.h"
#include "../../DataObjects/Tracks/TrackTestSupport.h"
#include "../../support/ScopedGuiApplication.h"
#include "../EncodingBridge/EncodingFixtures.h"
#include "../MenuRenderer/TransitionTestSupport.h"
#include "../Preview/PreviewTestSupport.h"

#include "DVDUtils/Compositing/VEZICompositeLayerBase.h"
#include "DVDUtils/Compositing/VEZICompositorStackInfo.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DVDUtils/Subtitles/CSubTitleImporter.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using namespace track_test;

namespace {

constexpr uint64_t kPreviewNTSCFrame = 900900;

// The overlay layer's pixels (premultiplied ARGB, top row first).
QImage overlayPixels(const VEZISubtitleEditorCompositor& preview)
{
    const VEZICompositeLayerBase* overlay = preview.layerSet().mOverlay.get();
    if (!overlay || !overlay->getComposedMemory())
        return {};
    return QImage(overlay->getComposedMemory(), overlay->getPixelWidth(), overlay->getPixelHeight(),
                  overlay->getColorBytesPerRow(), QImage::Format_ARGB32_Premultiplied)
        .copy();
}

// Opaque-ish pixels of rows [top, bottom).
int coveredPixels(const QImage& image, int top, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

struct PreviewImport : InterfaceFixture {
    PreviewImport() : InterfaceFixture(true) {}
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    ScopedGuiApplication app;
};

TEST(SubtitlePreview, ImportedSubtitleShowsAtItsFadeStepAndUndoTakesItAway)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg missing";
    PreviewImport f;
    DVDMPEGVideoAsset* clip = f.importStream(90); // 3 s of NTSC
    ASSERT_TRUE(clip);
    ASSERT_TRUE(f.placeAsset(f.track->getVideoStream(0), clip, 0));
    DVDStream* subtitles = f.track->getSubtitleStream(0);

    // An earlier subtitle at the very start, which the import replaces.
    CSubTitleImporter first(f.project.get(), 0);
    ASSERT_EQ(first.ImportFromFile(f.write("earlier.stl", "00:00:00:02,00:00:00:20,earlier\n"), subtitles->getID()), 0)
        << first.messages().join(u'\n').toStdString();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(subtitles->numberOfClips(), 1u);
    const DVDOID earlier = subtitles->getClip(0)->getID();
    f.undo->removeAllActions();

    // The fixture script: tape times of the clip (its time code starts at 0), a 3-frame fade-in.
    CSubTitleImporter importer(f.project.get(), 0);
    const QString script = f.write("fixture.stl", "/ fixture\n$FontName = DejaVu Sans\n$FontSize = 40\n"
                                                  "$FadeIn = 3\n$FadeOut = 3\n$ForceDisplay = TRUE\n"
                                                  "00:00:01:00,00:00:02:15,Hello|^Bworld^B\n");
    ASSERT_EQ(importer.ImportFromFile(script, subtitles->getID()), 0) << importer.messages().join(u'\n').toStdString();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(subtitles->numberOfClips(), 1u);
    const DVDClip* imported = subtitles->getClip(0);
    EXPECT_EQ(imported->getStartTime(), 30 * kPreviewNTSCFrame);

    QAVRenderCanvasRef canvas = currentHeadlessCanvas();
    if (!canvas)
        GTEST_SKIP() << "no headless OpenGL";
    VEZISubtitleEditorCompositor preview(canvas.get());
    preview.setProject(f.project.get());
    preview.setOID(f.track->getID(), 0);
    ASSERT_EQ(preview.streamInfo().m_SubtitleStreamID, subtitles->getID());

    // One frame into the fade-in.
    const uint64_t at = 31 * kPreviewNTSCFrame;
    preview.beginScrubbing();
    preview.setCurrentTime(at);
    const QImage frame = settledPreviewPicture(preview, QPoint(360, 100)); // above the subtitle
    preview.endScrubbing();

    EXPECT_EQ(preview.getSubtitleClip(), imported->getID());
    ASSERT_TRUE(preview.layerSet().mOverlayStackInfo);
    EXPECT_TRUE(preview.layerSet().mOverlayStackInfo->getVisible());
    EXPECT_NEAR(preview.layerSet().mOverlayStackInfo->fade(), 0.31033f, 1e-5);

    // The overlay holds the subtitle in the lower part of the picture and nothing in the upper third;
    // written out as it is shown, at its fade step.
    const QImage overlay = overlayPixels(preview);
    ASSERT_FALSE(overlay.isNull());
    EXPECT_EQ(coveredPixels(overlay, 0, overlay.height() / 3), 0);
    EXPECT_GT(coveredPixels(overlay, overlay.height() / 2, overlay.height()), 200);
    QImage faded = overlay.convertToFormat(QImage::Format_ARGB32);
    const float fade = preview.layerSet().mOverlayStackInfo->fade();
    for (int y = 0; y < faded.height(); ++y)
        for (int x = 0; x < faded.width(); ++x) {
            const QRgb p = faded.pixel(x, y);
            faded.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), int(qAlpha(p) * fade + 0.5f)));
        }
    const QString overlayPNG = f.dir.filePath("overlay.png");
    ASSERT_TRUE(faded.save(overlayPNG));
    const QImage reread(overlayPNG);
    int maxAlpha = 0;
    for (int y = 0; y < reread.height(); ++y)
        for (int x = 0; x < reread.width(); ++x)
            maxAlpha = std::max(maxAlpha, qAlpha(reread.pixel(x, y)));
    EXPECT_EQ(maxAlpha, int(255 * fade + 0.5f));

    // The picture above the subtitle is the decoder's frame 31 (ffmpeg's own), the subtitle rows are not.
    ASSERT_FALSE(frame.isNull());
    const QImage upright = frame.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
    const QString theirsPath = f.dir.filePath("ffmpeg.png");
    ASSERT_TRUE(EncodingFixtures::ffmpeg({"-i", QString::fromStdString(f.m2vPath), "-vf", "select=eq(n\\,31)",
                                          "-frames:v", "1", theirsPath}));
    const QImage theirs = QImage(theirsPath).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(theirs.size(), upright.size());
    const QString topMine = f.dir.filePath("top-preview.png"), topTheirs = f.dir.filePath("top-ffmpeg.png");
    upright.copy(0, 0, 720, 160).save(topMine);
    theirs.copy(0, 0, 720, 160).save(topTheirs);
    const double db = EncodingFixtures::picturePSNR(topMine, topTheirs);
    EXPECT_GT(db, 30.0);
    int differing = 0;
    for (int y = 240; y < 480; ++y)
        for (int x = 0; x < 720; ++x)
            differing += !nearColour(upright.pixel(x, y), theirs.pixel(x, y), 24);
    EXPECT_GT(differing, 100) << "the subtitle is not in the picture";
    if (db <= 30.0 || differing <= 100) {
        const QString kept = QDir::temp().filePath(QStringLiteral("SubtitlePreview-frame.png"));
        QFile::remove(kept);
        upright.save(kept);
        ADD_FAILURE() << "the preview's frame is saved as " << kept.toStdString();
    }

    // A forced subtitle shows while the stream is hidden.
    preview.hideSubtitleStream(true);
    EXPECT_EQ(preview.getSubtitleClip(), imported->getID());
    EXPECT_GT(coveredPixels(overlayPixels(preview), 240, 480), 200);
    preview.hideSubtitleStream(false);

    // Undo: the earlier subtitle is back and nothing shows at that time any more.
    ASSERT_EQ(f.undo->undoCount(), 1u);
    f.undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(subtitles->numberOfClips(), 1u);
    EXPECT_EQ(subtitles->getClip(0)->getID(), earlier);
    preview.setCurrentTime(at);
    EXPECT_EQ(preview.getSubtitleClip(), 0u);
    EXPECT_FALSE(preview.layerSet().mOverlayStackInfo->getVisible());
    EXPECT_EQ(coveredPixels(overlayPixels(preview), 0, 480), 0);
}

TEST(SubtitlePreview, HiddenStreamLeavesANonForcedSubtitleOut)
{
    PreviewImport f;
    DVDStream* subtitles = f.track->getSubtitleStream(0);
    CSubTitleImporter importer(f.project.get(), 0);
    ASSERT_EQ(importer.ImportFromFile(f.write("plain.stl", "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,plain\n"),
                                      subtitles->getID()),
              0);
    Platform::EndOfTurnQueue::instance().drain();
    VEZISubtitleEditorCompositor preview;
    preview.setProject(f.project.get());
    preview.setOID(f.track->getID(), 0);
    preview.setCurrentTime(40 * kPreviewNTSCFrame);
    EXPECT_EQ(preview.getSubtitleClip(), subtitles->getClip(0)->getID());
    EXPECT_EQ(preview.subtitleParams().mSubtitleStreamSwitchTime, subtitles->getClip(0)->getStartTime() +
                                                                      subtitles->getClip(0)->getDurationForInterface());
    preview.hideSubtitleStream(true);
    // The subtitle is still the current one: the layer stays visible, but empty.
    EXPECT_NE(preview.getSubtitleProperty(), 0u);
    EXPECT_TRUE(preview.layerSet().mOverlayStackInfo && preview.layerSet().mOverlayStackInfo->getVisible());
    EXPECT_EQ(coveredPixels(overlayPixels(preview), 0, 480), 0);
    // Before the subtitle nothing is current, and the lookup comes again at its start.
    preview.hideSubtitleStream(false);
    preview.setCurrentTime(5 * kPreviewNTSCFrame);
    EXPECT_EQ(preview.getSubtitleProperty(), 0u);
    EXPECT_EQ(preview.subtitleParams().mSubtitleStreamSwitchTime, subtitles->getClip(0)->getStartTime());
}

} // namespace
