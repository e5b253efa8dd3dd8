// The viewer's transport in the program's window: a track plays from the play cursor on Space in its
// editor; the viewer's play/pause button pauses it where playback has got to (the next play goes on
// from there), and its stop button takes it back to the start of the viewer's range.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DVDUtils/Preview/QAVPreviewRenderer.h"
#include "DataObjects/VEZIProject.h"
#include "Timeline/VEZIProjectTimelineEditorModule.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "Viewer/QAVPreviewSubmodule.h"
#include "Viewer/VEZIPreviewView.h"
#include "Viewer/VEZIProjectPreviewModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QAbstractButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

constexpr uint64_t kViewerSecond = 27000000;

class ProgramViewerTransportTest : public ProgramWindowFixture {};

} // namespace

TEST_F(ProgramViewerTransportTest, PlayPausePausesWherePlaybackIsAndStopGoesBackToItsStart)
{
    const DVDOID track = movieTrack(250, true); // 10 s
    ASSERT_TRUE(isValidOID(track));
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(track));
    auto* editor = dynamic_cast<VEZIProjectTimelineEditorModule*>(
        workspace->moduleWithClass(VEZIProjectTimelineEditorModuleClassName));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return editor->isViewLoaded() && editor->view()->isVisible(); }));
    VEZIVideoStreamView* row = editor->primaryRow();
    ASSERT_TRUE(programWaitFor([&] { return row->window()->focusWidget() == row; }));

    // The play cursor at 1 s; Space plays the track from there in the window's viewer.
    const uint64_t from = kViewerSecond;
    editor->_acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(from);
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(
        QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, false));
    ASSERT_NE(viewer, nullptr);
    QAVPreviewSubmodule* submodule = viewer->previewSubmodule();
    ASSERT_NE(submodule, nullptr);
    VEZIPreviewView* view = submodule->previewView();
    QAbstractButton* playPause = submodule->transportButton(3);
    QAbstractButton* stop = submodule->transportButton(2);
    ASSERT_TRUE(playPause && stop);
    QTest::keyClick(row->window()->windowHandle(), Qt::Key_Space);
    ASSERT_TRUE(programWaitFor([&] { return viewer->isPlaying(); })) << "Space plays";
    const uint64_t rangeStart = view->startTime();
    ASSERT_LT(rangeStart, from);

    // Well into the track the play/pause button pauses: the viewer stays where playback got to.
    ASSERT_TRUE(programWaitFor([&] { return view->currentTime() > from + kViewerSecond; }, 60000));
    ASSERT_TRUE(playPause->isChecked());
    QTest::mouseClick(playPause, Qt::LeftButton);
    ASSERT_TRUE(programWaitFor([&] { return !viewer->isPlaying(); })) << "the button pauses";
    EXPECT_TRUE(view->isPaused());
    const uint64_t paused = view->currentTime();
    EXPECT_GT(paused, from + kViewerSecond) << "a pause keeps the place, it does not go back to the start";
    EXPECT_EQ(view->playbackStreamer()->currentTime(), paused) << "the picture shown is the paused one";
    EXPECT_FALSE(playPause->isChecked());

    // The button again plays on from there; stop takes the viewer back to where playback started.
    QTest::mouseClick(playPause, Qt::LeftButton);
    ASSERT_TRUE(programWaitFor([&] { return viewer->isPlaying(); })) << "the button plays again";
    ASSERT_TRUE(programWaitFor([&] { return view->currentTime() > paused; }, 60000)) << "on from the pause";
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(programWaitFor([&] { return !viewer->isPlaying(); })) << "the stop button stops";
    EXPECT_EQ(view->currentTime(), rangeStart) << "a stop goes back to the start of the range";
}
