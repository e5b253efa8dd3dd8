// Editing a subtitle in place in the track preview: choosing the subtitle opens the text view in the
// canvas's overlay window with the subtitle's text, typing reaches the subtitle, Ctrl with an arrow
// goes to the canvas, Enter closes the view, and nothing opens while rendering is off screen.
#include "../../DataObjects/ModelTestSupport.h"
#include "../../DataObjects/Tracks/TrackTestSupport.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DVDUtils/Rendering/QAViContentState.h"
#include "DVDUtils/Subtitles/CSubTitleImporter.h"
#include "DVDUtils/Subtitles/VEZISubtitleTextView.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "Runtime/NotificationCenter.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace track_test;

namespace {

// A canvas without OpenGL whose overlay window is a plain widget.
class OverlayCanvas : public QAVRenderCanvas {
public:
    QWidget* showSubviewInOverlayWindow(QWidget* view) override
    {
        view->setParent(&window);
        view->show();
        window.show();
        return &window;
    }
    void removeOverlayWindow() override { ++removed; }
    void selectAdjacentSubtitleClip(bool next) override { requests.push_back(next); }
    QWidget window;
    int removed = 0;
    std::vector<bool> requests;
};

// The script's subtitles imported into the track's first subtitle stream (which must then hold two).
void importTwoSubtitles(InterfaceFixture& f, const char* script)
{
    const QString path = f.dir.filePath(QStringLiteral("cues.stl"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
    }
    DVDStream* subtitles = f.track->getSubtitleStream(0);
    CSubTitleImporter importer(f.project.get(), 0);
    ASSERT_EQ(importer.ImportFromFile(path, subtitles->getID()), 0);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(subtitles->numberOfClips(), 2u);
}

TEST(SubtitleInPlaceEditing, TheTextViewEditsTheSubtitleAndEnterClosesIt)
{
    InterfaceFixture f(true);
    DVDStream* subtitles = f.track->getSubtitleStream(0);
    ASSERT_NO_FATAL_FAILURE(
        importTwoSubtitles(f, "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,Hello\n00:00:03:00,00:00:04:00,Next\n"));
    auto* clip = dynamic_cast<DVDSubtitleClip*>(subtitles->getClip(0));
    ASSERT_TRUE(clip && clip->getSubtitleProp());
    const DVDOID info = clip->getSubtitleProp()->getID();

    auto* canvas = new OverlayCanvas;
    const QAVRenderCanvasRef hold = QAVRenderCanvasRef::adopt(canvas);
    {
        VEZISubtitleEditorCompositor preview(canvas);
        preview.setProject(f.project.get());

        // Off screen, no view opens.
        preview.enableOnScreenRendering(false);
        preview.setSubtitleProperty(info);
        EXPECT_EQ(preview.currentEditor(), nullptr);
        preview.setSubtitleProperty(0);
        preview.enableOnScreenRendering(true);

        preview.setSubtitleProperty(info);
        EXPECT_EQ(preview.getSubtitleClip(), clip->getID());
        EXPECT_EQ(preview.track(), f.track->getID());
        VEZISubtitleTextView* view = preview.currentEditor();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->parentWidget(), &canvas->window);
        EXPECT_EQ(view->toPlainText(), QStringLiteral("Hello"));
        EXPECT_EQ(view->textCursor().position(), 5);

        QTest::keyClicks(view, QStringLiteral(" you"));
        DVDSubtitlePropInterface props(*f.project);
        EXPECT_EQ(props.getSubPropAttribString(info).string(), QStringLiteral("Hello you"));

        // Dragging the text: nothing until the pointer has gone 2 units, then the whole way.
        const QPointF before = props.getSubPropTextOffset(info);
        preview._moveSubtitleTextWithEvent({100, 100});
        preview._moveSubtitleTextDragged({101, 101});
        EXPECT_EQ(props.getSubPropTextOffset(info), before);
        preview._moveSubtitleTextDragged({103, 100});
        EXPECT_EQ(props.getSubPropTextOffset(info), before + QPointF(3, 0));
        preview._moveSubtitleTextDragged({103, 90}); // up on the screen is up in the offset
        preview._moveSubtitleTextEnded();
        preview._moveSubtitleTextDragged({200, 200});
        EXPECT_EQ(props.getSubPropTextOffset(info), before + QPointF(3, 10));

        QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(canvas->requests, (std::vector<bool> {true}));

        int notes = 0;
        auto token = Platform::NotificationCenter::defaultCenter().addObserver(
            nullptr, SubtitleEndEditingByEnterKeyNotification, nullptr,
            [&](const Platform::Notification&) { ++notes; });
        QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
        token.reset();
        EXPECT_EQ(notes, 1);
        EXPECT_EQ(preview.currentEditor(), nullptr);
        EXPECT_EQ(canvas->removed, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(props.getSubPropAttribString(info).string(), QStringLiteral("Hello you"));
    }
}

// A subtitle chosen while its track plays is shown over the track as it plays on: its state takes the
// play range, so the picture is not taken for past its end at the next frame (and erased).
TEST(SubtitleInPlaceEditing, ASubtitleChosenDuringPlaybackKeepsThePictureShowing)
{
    InterfaceFixture f(true);
    f.place(f.track->getVideoStream(0), {{0, 12}});
    DVDStream* subtitles = f.track->getSubtitleStream(0);
    ASSERT_NO_FATAL_FAILURE(
        importTwoSubtitles(f, "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,One\n00:00:05:00,00:00:06:00,Two\n"));
    const auto propOf = [&](uint32_t k) {
        auto* clip = dynamic_cast<DVDSubtitleClip*>(subtitles->getClip(k));
        return clip && clip->getSubtitleProp() ? clip->getSubtitleProp()->getID() : DVDOID(0);
    };

    VEZISubtitleEditorCompositor preview;
    preview.setProject(f.project.get());
    preview.setOID(f.track->getID(), 0);
    preview.playFromSCR(0);
    ASSERT_TRUE(preview.isPlaying());
    for (const uint32_t k : {0u, 1u}) {
        SCOPED_TRACE(k);
        preview.setSubtitleProperty(propOf(k));
        ASSERT_EQ(preview.contentState().getContentType(), 5) << "the subtitle over its track";
        const uint64_t t = (2 + 4 * k) * f.second;
        preview._updateTimeDuringPlayback(t);
        EXPECT_TRUE(preview.isPlaying());
        EXPECT_FALSE(preview.contentState().isPastEndOfVideo(t));
        EXPECT_FALSE(preview.contentState().isMarkedPastEndOfVideo()) << "the picture was erased";
    }
    preview.stop();
}

} // namespace
