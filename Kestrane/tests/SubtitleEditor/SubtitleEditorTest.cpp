// The subtitle editor on a fixture track: pasting subpicture buttons onto a clip makes its marker a
// button-highlight marker (adding markers where needed, or refusing without changing anything), the
// buttons travel between clips with their offsets and undo, the editor's aligner snaps, hit-tests and
// outlines the subtitle's buttons as it does a menu's, and the editor lets go of a deleted clip.
// Its canvas takes the shape of the clip's track and never shows rulers, its display settings are the
// menu editor's preferences, Ctrl+Shift with the shortcut key auto-assigns the buttons' navigation,
// its transport commands ask the track editor for the play actions, and the viewer previews a subtitle
// clip in a subtitle editor of its own. A chosen subtitle shows over its track as its text (edited in
// place), its picture or nothing.
#include "../MenuEditor/MenuEditorTestSupport.h"
#include "../WorkspaceTestSupport.h"

#include "Application/VEZIAppDelegate.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditorDrawings.h"
#include "DVDUtils/Compositing/VEZICompositeLayerBase.h"
#include "DVDUtils/Preview/QAVPreviewRenderer.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DVDUtils/Rendering/QAViContentState.h"
#include "DVDUtils/Subtitles/VEZISubtitleObject.h"
#include "DVDUtils/Subtitles/VEZISubtitleTextView.h"
#include "MenuEditor/AlignmentRulerView.h"
#include "MenuEditor/ScrollView.h"
#include "MenuEditor/VEZIMenuEditorModule.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "MenuEditor/VEZIMenuEditorView.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "SubtitleEditor/VEZISubtitleEditorModule.h"
#include "Viewer/VEZIProjectPreviewModule.h"
#include "Utilities/VEZIColorWell.h"
#include "Utilities/VEZIPasteboard.h"

#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QKeyEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QWindow>

namespace {

class SubtitleEditorTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        VEZISubtitleEditorModule::registerModuleClass();
        VEZIProjectWorkspaceModule::setModuleClassDictionary(QVariantMap{
            {VEZISubtitleEditorModule::className(), QVariantMap{{"Tag", 15}, {"Quadrant", "TopRightQuadrant"}}}});
        project = document->project();
        MethodsFromInterfaceLayer(*project).setSingleChoiceProperty(DVDDiskInterface(*project).getDiskID(),
                                                                     QStringLiteral("VideoStandard"), 1);
        DVDTrackInterface tracks(*project);
        second = tracks.getDVDTimePerSecond();
        track = DVDDiskInterface(*project).getDiskGlobalTrackID(0);
        ASSERT_TRUE(isValidOID(track));
        if (tracks.getNumTrackVideoStreams(track, false) == 0)
            tracks.createEmptyStreamsForTrack(track);
        subtitles = tracks.getTrackSubtitleStreamID(track, 0);
        if (!isValidOID(subtitles))
            subtitles = tracks.newTrackSubtitleStream(track);
        ASSERT_TRUE(isValidOID(subtitles));
        QGuiApplication::clipboard()->clear();
    }
    DVDOID clipAt(DVDOID stream, uint64_t seconds, uint64_t length = 2)
    {
        const DVDOID clip = DVDStreamInterface(*project).newStreamClipAt(stream, 0, seconds * second, length * second);
        EXPECT_TRUE(isValidOID(clip));
        return clip;
    }
    DVDOID markerAt(uint64_t time, uint32_t type = 2)
    {
        const DVDOID marker = DVDTrackInterface(*project).newTrackMarkerAt(track, time, type);
        EXPECT_TRUE(isValidOID(marker)) << time;
        return marker;
    }
    VEZISubtitleEditorModule* openEditor(DVDOID clip)
    {
        if (!workspace)
            makeWorkspace(fourTabWorkspace());
        auto* editor = dynamic_cast<VEZISubtitleEditorModule*>(workspace->editorForID(clip, eDVDSubtitleClip_CLASSID, true));
        EXPECT_NE(editor, nullptr);
        if (editor && editor->subtitleClip() != clip)
            editor->setOID(clip);
        Platform::EndOfTurnQueue::instance().drain();
        return editor;
    }
    // The editor on clip in a shown window, once its canvas view is laid out (none shown on failure).
    struct ShownEditor {
        VEZISubtitleEditorModule* editor = nullptr;
        QWidget* window = nullptr;
        VEZIMenuEditorView* view = nullptr;
    };
    ShownEditor showEditor(DVDOID clip)
    {
        ShownEditor shown;
        shown.editor = openEditor(clip);
        if (!shown.editor)
            return {};
        shown.window = shown.editor->view()->window();
        shown.window->resize(1400, 950);
        shown.window->show();
        VEZIMenuEditorView* view = shown.editor->canvasView();
        const bool laidOut = menuEditorWaitFor([&] { return view->isVisible() && view->width() > 300; });
        EXPECT_TRUE(laidOut);
        shown.view = laidOut ? view : nullptr;
        return shown;
    }
    // A button on the marker for each rectangle.
    std::vector<DVDOID> buttonsOn(DVDOID marker, const std::vector<QRectF>& rects)
    {
        std::vector<DVDOID> made;
        for (const QRectF& rect : rects) {
            const DVDOID button = DVDMarkerInterface(*project).newMarkerButton(marker, -1);
            EXPECT_TRUE(isValidOID(button));
            DVDButtonInterface(*project).setButtonRect(button, rect);
            made.push_back(button);
        }
        return made;
    }
    std::vector<uint64_t> markerTimes() const
    {
        DVDTrackInterface tracks(*project);
        DVDMarkerInterface markers(*project);
        std::vector<uint64_t> times;
        for (uint32_t i = 0; i < tracks.getNumTrackMarkers(track); ++i)
            times.push_back(markers.getMarkerPos(tracks.getTrackMarkerID(track, i)));
        return times;
    }
    DVDOID markerAtTime(uint64_t time) const
    {
        DVDTrackInterface tracks(*project);
        for (uint32_t i = 0; i < tracks.getNumTrackMarkers(track); ++i)
            if (DVDMarkerInterface(*project).getMarkerPos(tracks.getTrackMarkerID(track, i)) == time)
                return tracks.getTrackMarkerID(track, i);
        return 0;
    }

    VEZIProject* project = nullptr;
    DVDOID track = 0;
    DVDOID subtitles = 0;
    uint64_t second = 0;
};

} // namespace

TEST_F(SubtitleEditorTest, TheEndMarkerMayLieUpToFourTenthsOfASecondAfterTheClip)
{
    EXPECT_EQ(VEZISubtitleEditorModule::endMarkerReach(27027000), 10810800u);
    EXPECT_EQ(VEZISubtitleEditorModule::endMarkerReach(27000000), 10800000u);
}

TEST_F(SubtitleEditorTest, MarkersAreMadeForAPasteOnlyWhereTheClipNeedsThem)
{
    DVDMarkerInterface markers(*project);
    struct Case {
        const char* what;
        bool markerAtStart;           // a marker stands at the clip's start (10 s)
        std::optional<double> nextAfterEnd; // a following marker this far after the clip's end (s)
        std::vector<uint64_t> added;  // markers made, in seconds ×1000 from the track's start
    };
    // The clip runs from 10 s to 12 s.
    const std::vector<Case> cases{
        {"marker at the start, next 0.2 s after the end: no end marker", true, 0.2, {}},
        {"marker at the start, no following marker: a cell marker at the end", true, std::nullopt, {12000}},
        {"marker at the start, next 0.5 s after the end: a cell marker at the end", true, 0.5, {12000}},
        {"marker before the start: a highlight marker at the start and a cell marker at the end", false, std::nullopt,
         {10000, 12000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DVDTrackInterface(*project).deleteAllTrackMarkers(track, true);
        DVDStreamInterface(*project).deleteStreamClipAtIndex(subtitles, 0);
        const DVDOID clip = clipAt(subtitles, 10);
        if (c.markerAtStart)
            markerAt(10 * second);
        if (c.nextAfterEnd)
            markerAt(12 * second + uint64_t(*c.nextAfterEnd * double(second)));
        const std::vector<uint64_t> before = markerTimes();
        VEZISubtitleEditorModule* editor = openEditor(clip);
        ASSERT_NE(editor, nullptr);
        editor->setAlertAnswerForTesting(1);
        ASSERT_TRUE(editor->_validatePasteAndAdjustMarkers());
        EXPECT_EQ(editor->alertsShown(), 0);
        std::vector<uint64_t> added;
        for (uint64_t t : markerTimes())
            if (std::find(before.begin(), before.end(), t) == before.end())
                added.push_back(t * 1000 / second);
        EXPECT_EQ(added, c.added);
        const DVDOID marker = DVDClipInterface(*project).getClipParentMarker(clip);
        EXPECT_TRUE(markers.isMarkerButtonHighlight(marker));
        EXPECT_EQ(markers.getMarkerPos(marker), 10 * second);
        // New markers: a cell at the end (type 2), cell and button highlight at the start (type 6).
        if (const DVDOID end = markerAtTime(12 * second); std::count(c.added.begin(), c.added.end(), 12000u)) {
            EXPECT_TRUE(markers.isMarkerCell(end));
            EXPECT_FALSE(markers.isMarkerButtonHighlight(end));
            EXPECT_FALSE(markers.isMarkerChapter(end));
        }
        if (!c.markerAtStart) {
            EXPECT_TRUE(markers.isMarkerCell(marker));
            EXPECT_FALSE(markers.isMarkerChapter(marker));
        }
        EXPECT_EQ(editor->needToReshowClip(), !c.added.empty());
        // Already a button-highlight marker: nothing more is made and nothing is asked.
        const std::vector<uint64_t> after = markerTimes();
        EXPECT_TRUE(editor->_validatePasteAndAdjustMarkers());
        EXPECT_EQ(markerTimes(), after);
    }
}

TEST_F(SubtitleEditorTest, APasteThatCannotOrShouldNotAddMarkersChangesNothing)
{
    DVDMarkerInterface markers(*project);
    const DVDOID clip = clipAt(subtitles, 10);
    markerAt(9 * second); // the clip's marker lies before it: a start marker is needed
    VEZISubtitleEditorModule* editor = openEditor(clip);
    ASSERT_NE(editor, nullptr);

    // A clip of another used subtitle stream that overlaps the clip: the author is asked; cancel.
    const DVDOID other = DVDTrackInterface(*project).getTrackSubtitleStreamID(track, 1);
    ASSERT_TRUE(isValidOID(other));
    const DVDOID overlapping = clipAt(other, 11, 3);
    editor->setAlertAnswerForTesting(1);
    const std::vector<uint64_t> before = markerTimes();
    const uint64_t start = DVDClipInterface(*project).getClipStartTime(clip);
    EXPECT_FALSE(editor->_validatePasteAndAdjustMarkers());
    EXPECT_EQ(editor->alertsShown(), 1);
    EXPECT_EQ(markerTimes(), before);
    // A clip of that stream elsewhere on the track does not count.
    DVDStreamInterface(*project).deleteStreamClip(other, overlapping);
    clipAt(other, 30);
    editor->setAlertAnswerForTesting(0);
    markers.setMarkerButtonHighlight(DVDClipInterface(*project).getClipParentMarker(clip), false);

    // No room for two more markers (254 on the track): the can't-create alert, and nothing moved.
    DVDTrackInterface tracks(*project);
    for (uint64_t i = 0; tracks.getNumTrackMarkers(track) < 254; ++i)
        markerAt(60 * second + i * second / 2);
    const std::vector<uint64_t> full = markerTimes();
    const int alerts = editor->alertsShown();
    EXPECT_FALSE(editor->_validatePasteAndAdjustMarkers());
    EXPECT_EQ(editor->alertsShown(), alerts + 1) << "only the can't-create alert";
    EXPECT_EQ(markerTimes(), full);
    EXPECT_EQ(DVDClipInterface(*project).getClipStartTime(clip), start);
    EXPECT_FALSE(markers.isMarkerButtonHighlight(DVDClipInterface(*project).getClipParentMarker(clip)));
    EXPECT_FALSE(editor->needToReshowClip());
}

TEST_F(SubtitleEditorTest, ButtonsCopiedFromOneClipPasteOntoAnotherAndUndoTakesThemAway)
{
    DVDMarkerInterface markers(*project);
    DVDButtonInterface buttons(*project);
    const DVDOID source = clipAt(subtitles, 4);
    const std::vector<DVDOID> copied = buttonsOn(markerAt(4 * second, 6), {QRectF(100, 50, 80, 30), QRectF(300, 80, 80, 30)});
    const DVDOID b1 = copied[0], b2 = copied[1];
    MethodsFromInterfaceLayer ui(*project);
    ui.setSelected(b1, true);
    ui.setSelected(b2, true);
    const DVDOID target = clipAt(subtitles, 20);
    const DVDOID targetMarker = markerAt(20 * second); // a plain cell marker

    VEZISubtitleEditorModule* editor = openEditor(source);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->validateClipboardItem("copy:"));
    editor->copy();
    EXPECT_EQ(VEZIPasteboard::generalPasteboard().dataTypeBitMask() & 0x40000000000ull, 0x40000000000ull);
    EXPECT_EQ(VEZIPasteboard::generalPasteboard().referenceOrigin(), QPointF(100, 50));

    editor->setOID(target);
    EXPECT_EQ(editor->subtitleClip(), target);
    editor->setAlertAnswerForTesting(0);
    const std::vector<uint64_t> before = markerTimes();
    ASSERT_TRUE(editor->validateClipboardItem("paste:"));
    editor->paste();
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID marker = DVDClipInterface(*project).getClipParentMarker(target);
    ASSERT_EQ(marker, targetMarker);
    ASSERT_TRUE(markers.isMarkerButtonHighlight(marker));
    EXPECT_EQ(markerTimes().size(), before.size() + 1) << "a cell marker at the clip's end";
    ASSERT_EQ(markers.getNumMarkerButtons(marker), 2u);
    std::vector<QPointF> origins;
    for (uint32_t i = 0; i < 2; ++i)
        origins.push_back(buttons.getButtonRect(markers.getMarkerButtonID(marker, i)).topLeft());
    std::sort(origins.begin(), origins.end(), [](QPointF l, QPointF r) { return l.x() < r.x(); });
    EXPECT_EQ(origins, (std::vector<QPointF>{QPointF(100, 50), QPointF(300, 80)})) << "no selection: where they were";
    EXPECT_FALSE(editor->needToReshowClip());
    EXPECT_EQ(editor->compositor()->compositor()->buttonObjects().size(), 2u)
        << "the canvas shows the buttons of the clip's new button-highlight marker";

    // One undo takes the buttons and the new markers away again.
    project->getUndoManager()->getKorrelUndoManager()->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(markerTimes(), before);
    EXPECT_FALSE(markers.isMarkerButtonHighlight(targetMarker));
    EXPECT_EQ(markers.getNumMarkerButtons(targetMarker), 0u);
}

TEST_F(SubtitleEditorTest, TheEditorLetsGoOfADeletedClipAndItsSubtitle)
{
    const DVDOID clip = clipAt(subtitles, 10);
    VEZISubtitleEditorModule* editor = openEditor(clip);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(isValidOID(editor->subtitleProp()));
    EXPECT_EQ(editor->canvasView()->editorObjectID(), editor->subtitleProp());
    DVDStreamInterface(*project).deleteStreamClip(subtitles, clip);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(editor->subtitleClip(), 0u);
    EXPECT_EQ(editor->subtitleProp(), 0u) << "no id of a deleted subtitle is kept";
    EXPECT_FALSE(editor->validateClipboardItem("paste:"));
}

TEST_F(SubtitleEditorTest, TheSubtitlesButtonsSnapAndAreHitTestedByTheEditorsAligner)
{
    DVDButtonInterface buttons(*project);
    DVDMarkerInterface markers(*project);
    const DVDOID clip = clipAt(subtitles, 4);
    const DVDOID marker = markerAt(4 * second, 6);
    const DVDOID button = markers.newMarkerButton(marker, -1);
    ASSERT_TRUE(isValidOID(button));
    buttons.setButtonRect(button, QRectF(100, 50, 80, 30));
    const DVDOID other = clipAt(subtitles, 20);
    markerAt(20 * second); // a plain cell marker: the other clip shows no buttons

    VEZISubtitleEditorModule* editor = openEditor(clip);
    ASSERT_NE(editor, nullptr);
    VEZIMenuEditorView* view = editor->canvasView();
    ASSERT_NE(view, nullptr);
    Aligner* aligner = view->aligner();
    ASSERT_NE(aligner, nullptr);
    EXPECT_EQ(editor->compositor()->getAlignmentController(), aligner) << "the view hands its aligner on";
    VEZISubtitleEditorCompositor* compositor = view->subtitleCompositor();
    ASSERT_NE(compositor, nullptr);
    ASSERT_EQ(compositor->buttonObjects().size(), 1u);
    VEZISubtitleEditorSPButtonObject* object = compositor->buttonObjects().front().get();
    ASSERT_TRUE(aligner->isAligned(object));

    // Points snap inside the track's picture.
    aligner->startMouseClickEvent(QPointF(10, 10), QRectF(), false, editor->subtitleProp(), project);
    const QPointF outside = aligner->alignPoint(QPointF(900, -20), editor->subtitleProp(), project);
    aligner->endMouseClickEvent(editor->subtitleProp(), project);
    EXPECT_LE(outside.x(), 720);
    EXPECT_GE(outside.y(), 0);

    buttons.setButtonRect(button, QRectF(200, 60, 90, 40));
    Platform::EndOfTurnQueue::instance().drain();
    // Handles and sockets are the aligner's: a corner is handle 1, the top edge's middle socket 1 (up).
    const QPointF corner(200, 60), topMiddle(245, 60), inside(230, 80);
    EXPECT_EQ(object->isOnResizeHandle(corner), aligner->alignedObjectSelectionHandleHitTest(object, corner));
    EXPECT_EQ(object->isOnResizeHandle(corner), 1);
    EXPECT_EQ(object->getNavigationSocketFromPoint(topMiddle), 1);
    EXPECT_EQ(object->isOnResizeHandle(inside), 0);

    // Another clip without buttons: the object leaves the aligner.
    editor->setOID(other);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(compositor->buttonObjects().empty());
    EXPECT_FALSE(aligner->isAligned(object));
}

TEST_F(SubtitleEditorTest, TheSubtitlesButtonsAreOutlinedOverThePictureInTheViewsPixels)
{
    MenuEditorSavedDefaults saved({"ShowButtonOutlines", "Rendering"});
    VEZIUserPreferences().setShowButtonOutlinesFlag(true);
    const DVDOID clip = clipAt(subtitles, 4);
    const DVDOID marker = markerAt(4 * second, 6);
    const std::vector<DVDOID> made = buttonsOn(marker, {QRectF(100, 60, 160, 60), QRectF(360, 240, 200, 100)});
    const ShownEditor opened = showEditor(clip);
    ASSERT_NE(opened.view, nullptr);
    QWidget* top = opened.window;
    VEZIMenuEditorView* view = opened.view;
    Platform::EndOfTurnQueue::instance().drain();
    Aligner* aligner = view->aligner();
    VEZISubtitleEditorCompositor* compositor = view->subtitleCompositor();
    ASSERT_NE(compositor, nullptr);
    ASSERT_EQ(compositor->buttonObjects().size(), 2u);
    MethodsFromInterfaceLayer(*project).setSelected(made[0], true);
    Platform::EndOfTurnQueue::instance().drain();

    // Each button's outline lies on its frame scaled from the picture to the view; the selected one has knobs.
    const VEZISize picture = compositor->size();
    const double sx = view->width() / picture.width, sy = view->height() / picture.height;
    std::vector<QRect> shown;
    for (const auto& object : compositor->buttonObjects()) {
        const VEZIMenuObjectOverlay* overlay = aligner->objectOverlay(object.get());
        ASSERT_NE(overlay, nullptr) << "the aligner draws over the subtitle";
        const QRectF f = object->alignedFrame();
        EXPECT_NEAR(overlay->bounds().x(), f.x() * sx, 1);
        EXPECT_NEAR(overlay->bounds().y(), f.y() * sy, 1);
        EXPECT_NEAR(overlay->bounds().width(), f.width() * sx, 1);
        EXPECT_NEAR(overlay->bounds().height(), f.height() * sy, 1);
        EXPECT_TRUE(overlay->outlineIsVisible());
        EXPECT_EQ(overlay->knobsVisible(), object->getOID() == made[0]);
        shown.push_back(overlay->bounds().toRect());
    }

    // With the outlines off the overlay hides them.
    compositor->setButtonOutlinesVisible(false);
    Platform::EndOfTurnQueue::instance().drain();
    for (const auto& object : compositor->buttonObjects())
        EXPECT_FALSE(aligner->objectOverlay(object.get())->outlineIsVisible());
    compositor->setButtonOutlinesVisible(true);
    Platform::EndOfTurnQueue::instance().drain();

    // What the screen shows (an OpenGL window needs a display): the outline's dashes along both
    // buttons' edges, nothing beside them.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        top->hide();
        return;
    }
    ASSERT_TRUE(menuEditorWaitFor([&] { return top->windowHandle() && top->windowHandle()->isExposed() && view->isValid(); }));
    QImage shot;
    const auto outlinePixels = [&](int y, int from, int to) {
        int count = 0;
        for (int x = from; x < to; ++x) {
            const QColor c = shot.pixelColor(x, y);
            for (const QColor& o : VEZIMenuObjectOverlay::kOutlineColors)
                count += std::abs(c.red() - o.red()) + std::abs(c.green() - o.green()) + std::abs(c.blue() - o.blue()) < 12;
        }
        return count;
    };
    // The frame is drawn when the compositor next renders; read until it shows the first outline.
    menuEditorWaitFor([&] {
        compositor->render();
        shot = view->QAVOpenGLView::readFrameBuffer().convertToFormat(QImage::Format_RGB32);
        return shot.size() == view->size() && outlinePixels(shown[0].top(), shown[0].left() + 12, shown[0].right() - 12) > 0;
    });
    if (const QByteArray out = qgetenv("SUBTITLE_EDITOR_SCREENSHOT"); !out.isEmpty())
        shot.save(QString::fromLocal8Bit(out));
    ASSERT_EQ(shot.size(), view->size());
    for (const QRect& r : shown) {
        const int inner = r.left() + 12, outer = r.right() - 12;
        EXPECT_GT(outlinePixels(r.top(), inner, outer), (outer - inner) / 2) << "the top edge at y " << r.top();
        EXPECT_GT(outlinePixels(r.bottom(), inner, outer), (outer - inner) / 2) << "the bottom edge at y " << r.bottom();
        EXPECT_LT(outlinePixels(r.top() - 6, inner, outer), 3) << "nothing above it";
    }
    top->hide();
}

// The overlay layer's pixels that are not clear.
static int coveredOverlayPixels(const VEZISubtitleEditorCompositor& preview, const QRect& area)
{
    const VEZICompositeLayerBase* overlay = preview.layerSet().mOverlay.get();
    if (!overlay || !overlay->getComposedMemory())
        return -1;
    const QImage image(overlay->getComposedMemory(), overlay->getPixelWidth(), overlay->getPixelHeight(),
                       overlay->getColorBytesPerRow(), QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

TEST_F(SubtitleEditorTest, ChosenSubtitlesShowOverTheirTrackAsTextPictureOrNothing)
{
    DVDClipInterface clips(*project);
    DVDSubtitlePropInterface props(*project);
    const DVDOID textClip = clipAt(subtitles, 2);
    const DVDOID pictureClip = clipAt(subtitles, 6);
    const DVDOID emptyClip = clipAt(subtitles, 10);
    const DVDOID textInfo = clips.getClipSubtitlePropID(textClip);
    const DVDOID pictureInfo = clips.getClipSubtitlePropID(pictureClip);
    const DVDOID emptyInfo = clips.getClipSubtitlePropID(emptyClip);
    ASSERT_TRUE(isValidOID(textInfo) && isValidOID(pictureInfo) && isValidOID(emptyInfo));
    props.setSubPropAttribString(textInfo, DVDStyledText(QStringLiteral("Hello")));
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 255));
    const QString file = path(QStringLiteral("subtitle.png"));
    ASSERT_TRUE(picture.save(file));
    props.setSubPropBitmapFileName(pictureInfo, file);
    props.setSubPropImageOffset(pictureInfo, QPointF(100, 50));
    Platform::EndOfTurnQueue::instance().drain();

    const ShownEditor opened = showEditor(textClip);
    ASSERT_NE(opened.view, nullptr);
    VEZISubtitleEditorModule* editor = opened.editor;
    QWidget* top = opened.window;
    VEZISubtitleEditorCompositor* compositor = opened.view->subtitleCompositor();
    ASSERT_NE(compositor, nullptr);

    const QRect pictureArea(100, 50, 40, 20);
    const struct {
        const char* name;
        DVDOID clip;
        QString text;
        bool pictureShown;
    } cases[] = {
        {"text", textClip, QStringLiteral("Hello"), false},
        {"picture", pictureClip, QString(), true},
        {"empty", emptyClip, QString(), false},
        {"text again", textClip, QStringLiteral("Hello"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setOID(c.clip);
        Platform::EndOfTurnQueue::instance().drain();
        // The preview shows the subtitle over its track: a subtitle's state, whose object is the track.
        EXPECT_EQ(compositor->contentState().getContentType(), 5);
        EXPECT_EQ(compositor->contentState().getOID(), track);
        EXPECT_EQ(compositor->contentState().getChildOID(), 0u);
        EXPECT_TRUE(compositor->_hasValidContent());
        EXPECT_EQ(compositor->getSubtitleClip(), c.clip);
        VEZISubtitleTextView* text = compositor->currentEditor();
        ASSERT_NE(text, nullptr) << "the chosen subtitle is edited in place";
        EXPECT_EQ(text->toPlainText(), c.text);
        const int covered = coveredOverlayPixels(*compositor, pictureArea);
        if (c.pictureShown)
            EXPECT_EQ(covered, pictureArea.width() * pictureArea.height());
        else
            EXPECT_EQ(covered, 0);
    }

    // Ending the editing keeps the subtitle's state; a subtitle chosen again is edited again.
    compositor->setSubtitleProperty(0);
    EXPECT_EQ(compositor->currentEditor(), nullptr);
    EXPECT_EQ(compositor->contentState().getContentType(), 5);
    compositor->setSubtitleProperty(pictureInfo);
    EXPECT_EQ(compositor->contentState().getContentType(), 5);
    EXPECT_EQ(coveredOverlayPixels(*compositor, pictureArea), pictureArea.width() * pictureArea.height());
    top->hide();
}

TEST_F(SubtitleEditorTest, TheViewerShowsAPreviewedSubtitleClipInASubtitleEditorOfItsOwn)
{
    const DVDOID clip = clipAt(subtitles, 6);
    // The program's own module classes: the viewer among them, the subtitle editor registering itself.
    VEZIRegisterApplicationModuleClasses();
    QVariantMap classes = VEZIProjectWorkspaceModule::moduleClassDictionary();
    classes.insert(VEZIProjectPreviewModuleClassName, QVariantMap{{"Tag", 16}, {"Quadrant", "BottomRightQuadrant"}});
    VEZIProjectWorkspaceModule::setModuleClassDictionary(classes);
    makeWorkspace(fourTabWorkspace());
    auto* viewer =
        dynamic_cast<VEZIProjectPreviewModule*>(workspace->moduleWithClass(VEZIProjectPreviewModuleClassName, true));
    ASSERT_NE(viewer, nullptr);
    QAVModule* shown = viewer->previewModuleForOID(clip, nullptr);
    auto* subtitleEditor = dynamic_cast<VEZISubtitleEditorModule*>(shown);
    ASSERT_NE(subtitleEditor, nullptr) << "a subtitle clip is previewed by the subtitle editor";
    EXPECT_EQ(subtitleEditor->subtitleClip(), clip);
    viewer->setCurrentModule(shown);
    EXPECT_EQ(viewer->currentModule(), shown);
    // A track goes back to the ordinary preview submodule.
    QAVModule* trackPreview = viewer->previewModuleForOID(track, nullptr);
    EXPECT_NE(trackPreview, shown);
    EXPECT_EQ(dynamic_cast<VEZISubtitleEditorModule*>(trackPreview), nullptr);
}

TEST_F(SubtitleEditorTest, TheCanvasFillsItsAreaInTheTracksShapeAndNeverShowsRulers)
{
    MenuEditorSavedDefaults saved({"ShowRulers"});
    VEZIUserPreferences().setShowRulersFlag(true);
    VEZISubtitleEditorModule* editor = openEditor(clipAt(subtitles, 10));
    ASSERT_NE(editor, nullptr);
    QWidget* top = editor->view()->window();
    top->resize(1400, 950);
    top->show();
    VEZIMenuEditorView* canvas = editor->canvasView();
    QScrollArea* area = nullptr;
    for (QWidget* w = canvas->parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(area, nullptr);
    const auto shape = [&] { return double(canvas->width()) / std::max(1, canvas->height()); };
    const auto fills = [&] {
        const QSize room = area->viewport()->size();
        return canvas->width() >= room.width() - 1 || canvas->height() >= room.height() - 1;
    };
    ASSERT_TRUE(menuEditorWaitFor([&] { return area->viewport()->width() > 200 && fills(); }))
        << canvas->width() << "x" << canvas->height() << " in " << area->viewport()->width() << "x" << area->viewport()->height();
    EXPECT_NEAR(shape(), 4.0 / 3.0, 0.02);

    // The track becomes 16:9: the canvas follows, and goes back with it.
    DVDTrackInterface tracks(*project);
    ASSERT_TRUE(tracks.setTrackAspectRatio(track, 1));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_NEAR(shape(), 16.0 / 9.0, 0.02);
    EXPECT_TRUE(fills());
    ASSERT_TRUE(tracks.setTrackAspectRatio(track, 0));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_NEAR(shape(), 4.0 / 3.0, 0.02);

    // A resized area gets a canvas that fills it again.
    top->resize(1000, 700);
    EXPECT_TRUE(menuEditorWaitFor(fills));
    EXPECT_EQ(dynamic_cast<ScrollView*>(area), nullptr) << "the canvas's area is no ruler view";
    // (The ruler class has no meta-object of its own: it is told apart by its C++ type.)
    const QList<QWidget*> inside = area->findChildren<QWidget*>();
    EXPECT_TRUE(std::none_of(inside.cbegin(), inside.cend(), [](QWidget* w) { return dynamic_cast<AlignmentRulerView*>(w); }))
        << "rulers are the menu editor's alone";
    top->hide();
}

TEST_F(SubtitleEditorTest, DisplaySettingsAreTheMenuEditorsPreferences)
{
    MenuEditorSavedDefaults saved({"DisplayState", "Rendering", "DisplaySquarePixels", "ShowTVSafeArea", "ShowButtonOutlines"});
    VEZISubtitleEditorModule* editor = openEditor(clipAt(subtitles, 10));
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->tabAccessoryView(), nullptr);
    for (int tag : {24, 25, 26, 28, 29, 30, 32, 33, 34, 35, 41})
        EXPECT_NE(editor->settingsItem(tag), nullptr) << tag;

    // The pop-up's "Selected": the preference, both pop-up and bar show it, the compositor draws it.
    editor->settingsItem(kMenuEditorButtonSelectedTag)->trigger();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(VEZIUserPreferences().getRenderingState(), 1);
    EXPECT_TRUE(editor->settingsItem(kMenuEditorButtonSelectedTag)->isChecked());
    EXPECT_FALSE(editor->settingsItem(kMenuEditorButtonNormalTag)->isChecked());
    EXPECT_TRUE(editor->buttonStateButton(1)->isChecked());
    EXPECT_FALSE(editor->buttonStateButton(0)->isChecked());
    EXPECT_EQ(editor->compositor()->getRenderingState(), 1);

    // What the menu editor sets reaches this editor too.
    VEZIMenuEditorModule::setMenuDisplayState(2);
    VEZIUserPreferences().setShowTVSafeArea(true);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(editor->settingsItem(kMenuEditorMenuOverlayTag)->isChecked());
    EXPECT_FALSE(editor->settingsItem(kMenuEditorMenuCompositeTag)->isChecked());
    EXPECT_TRUE(editor->settingsItem(kMenuEditorTitleSafeTag)->isChecked());
    EXPECT_EQ(editor->compositor()->getDisplayState(), 2);

    // Square pixels from the pop-up become the user default; writing the default is shown.
    editor->settingsItem(kMenuEditorSquarePixelsTag)->trigger();
    EXPECT_TRUE(Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey));
    EXPECT_FALSE(editor->settingsItem(kMenuEditorNonSquarePixelsTag)->isChecked());
    Platform::UserDefaults::standard().setBool(false, QAVDisplaySquarePixelsKey);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(editor->settingsItem(kMenuEditorSquarePixelsTag)->isChecked());
    EXPECT_TRUE(editor->settingsItem(kMenuEditorNonSquarePixelsTag)->isChecked());

    // The main menu's Display items go to the workspace: it sets the same preferences, which the editor
    // follows, and checks the items by them.
    const auto mainItem = [&](const char* action, bool perform) {
        auto item = std::make_unique<QAction>();
        NorvSetActionName(item.get(), QString::fromLatin1(action));
        if (perform)
            EXPECT_TRUE(workspace->performAction(QString::fromLatin1(action), item.get())) << action;
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_TRUE(workspace->validateLocalUserInterfaceItem(item.get())) << action;
        return item;
    };
    EXPECT_TRUE(mainItem("setButtonDisplayActivated:", true)->isChecked());
    EXPECT_EQ(VEZIUserPreferences().getRenderingState(), 2);
    EXPECT_TRUE(editor->settingsItem(kMenuEditorButtonActivatedTag)->isChecked());
    EXPECT_FALSE(mainItem("setButtonDisplaySelected:", false)->isChecked());
    EXPECT_EQ(editor->compositor()->getRenderingState(), 2);
    EXPECT_TRUE(mainItem("setMenuDisplayBackground:", true)->isChecked());
    EXPECT_EQ(VEZIUserPreferences().getDisplayState(), 1);
    EXPECT_TRUE(editor->settingsItem(kMenuEditorMenuBackgroundTag)->isChecked());
    EXPECT_FALSE(mainItem("setMenuDisplayOverlay:", false)->isChecked());
    VEZIUserPreferences().setShowButtonOutlinesFlag(true);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(mainItem("setButtonOutlines:", false)->isChecked());
    const auto outlines = mainItem("setButtonOutlines:", false);
    ASSERT_TRUE(workspace->performAction(QStringLiteral("setButtonOutlines:"), outlines.get()));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(VEZIUserPreferences().getShowButtonOutlinesFlag()) << "the item turns the outlines off";
    EXPECT_FALSE(editor->compositor()->getButtonOutlinesVisible());
}

TEST_F(SubtitleEditorTest, CtrlShiftWithTheShortcutKeyAutoAssignsTheButtonsAndOtherKeysDoNot)
{
    MenuEditorSavedDefaults saved({"DefaultMenuAutoAssignNavigation"});
    VEZIUserPreferences().setMenuAutoAssignNavigation(false);
    DVDMarkerInterface markers(*project);
    DVDButtonInterface buttons(*project);
    const DVDOID clip = clipAt(subtitles, 4);
    const std::vector<DVDOID> stacked = buttonsOn(markerAt(4 * second, 6), {QRectF(100, 50, 80, 30), QRectF(100, 250, 80, 30)});
    const DVDOID upper = stacked[0], lower = stacked[1];
    VEZISubtitleEditorModule* editor = openEditor(clip);
    ASSERT_NE(editor, nullptr);
    struct Case {
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool assigns;
    };
    const Case cases[] = {
        {Qt::ControlModifier | Qt::ShiftModifier, "A", true},
        {Qt::ControlModifier, "a", false},
        {Qt::ShiftModifier, "A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.modifiers));
        for (DVDOID b : {upper, lower}) {
            buttons.setButtonUp(b, 0);
            buttons.setButtonDown(b, 0);
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, c.modifiers, QString::fromLatin1(c.text));
        const bool taken = editor->performKeyEquivalent(&press);
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(buttons.getButtonDown(upper) == lower && buttons.getButtonUp(lower) == upper, c.assigns);
        if (c.assigns)
            EXPECT_TRUE(taken);
    }
    // The same through the command the menus send.
    for (DVDOID b : {upper, lower})
        buttons.setButtonDown(b, 0);
    ASSERT_TRUE(editor->performAction(QStringLiteral("doAutoAssign:")));
    EXPECT_EQ(buttons.getButtonDown(upper), lower);
}

// The canvas's pixel key reaches the subtitle editor as it reaches the menu editor: it flips the
// square-pixel display both follow.
TEST_F(SubtitleEditorTest, TheCanvasPixelKeyTogglesTheSquarePixelDisplay)
{
    MenuEditorSavedDefaults saved({"DisplaySquarePixels"});
    Platform::UserDefaults::standard().setBool(false, QAVDisplaySquarePixelsKey);
    const ShownEditor shown = showEditor(clipAt(subtitles, 10));
    ASSERT_NE(shown.view, nullptr);
    QTest::keyClick(shown.view, Qt::Key_X);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey));
    EXPECT_TRUE(shown.editor->settingsItem(kMenuEditorSquarePixelsTag)->isChecked());
    QTest::keyClick(shown.view, Qt::Key_X);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey));
    EXPECT_TRUE(shown.editor->settingsItem(kMenuEditorNonSquarePixelsTag)->isChecked());
    shown.window->hide();
}

// A double click on a subtitle button that jumps somewhere opens its target, as on a menu: the
// project's selection becomes the target (a chapter marker here).
TEST_F(SubtitleEditorTest, ADoubleClickOnAButtonWithATargetSelectsTheTarget)
{
    DVDButtonInterface buttons(*project);
    DVDMarkerInterface markers(*project);
    const DVDOID clip = clipAt(subtitles, 4);
    const DVDOID marker = markerAt(4 * second, 6);
    const DVDOID chapter = markerAt(30 * second, 1);
    const DVDOID button = markers.newMarkerButton(marker, -1);
    ASSERT_TRUE(isValidOID(button));
    buttons.setButtonRect(button, QRectF(100, 50, 120, 60));
    buttons.setButtonTarget(button, chapter);
    ASSERT_EQ(buttons.getButtonTarget(button), chapter);
    const ShownEditor shown = showEditor(clip);
    ASSERT_NE(shown.view, nullptr);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_FALSE(document->selectedItems().contains(chapter));

    const QAVViewingTransform* t = shown.view->viewViewingTransform();
    ASSERT_NE(t, nullptr);
    const QAVRect b = t->bounds();
    ASSERT_GT(b.size.width, 0);
    const QPoint at(int((160 - b.origin.x) * shown.view->width() / b.size.width),
                    int((80 - b.origin.y) * shown.view->height() / b.size.height));
    ASSERT_LE((shown.view->menuPointFromViewPoint(at) - QPointF(160, 80)).manhattanLength(), 4) << "inside the button";
    // As the window system delivers a double click: press, release, double click, release.
    QTest::mousePress(shown.view, Qt::LeftButton, {}, at);
    QTest::mouseRelease(shown.view, Qt::LeftButton, {}, at);
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(at), shown.view->mapToGlobal(QPointF(at)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown.view, &second);
    QTest::mouseRelease(shown.view, Qt::LeftButton, {}, at);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(document->selectedItems().contains(chapter)) << "the double click selected the button's target";
    shown.window->hide();
}

// The shared font panel reaches the subtitle's text as it reaches a menu's: with the canvas holding
// the keyboard, a font chosen in the panel becomes the font of the whole subtitle.
TEST_F(SubtitleEditorTest, AFontChosenInTheFontPanelBecomesTheSubtitlesFont)
{
    const DVDOID clip = clipAt(subtitles, 8);
    const DVDOID info = DVDClipInterface(*project).getClipSubtitlePropID(clip);
    ASSERT_TRUE(isValidOID(info));
    DVDSubtitlePropInterface props(*project);
    props.setSubPropString(info, QStringLiteral("Hello"));
    const ShownEditor shown = showEditor(clip);
    ASSERT_NE(shown.view, nullptr);
    VEZISubtitleEditorCompositor* compositor = shown.view->subtitleCompositor();
    ASSERT_NE(compositor, nullptr);
    ASSERT_TRUE(menuEditorWaitFor([&] { return compositor->currentEditor() != nullptr; })) << "the text is edited in place";

    QFontDialog* panel = VEZIColorWell::sharedFontPanel(shown.window);
    ASSERT_NE(panel, nullptr);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(shown.view, &in);
    const QString family = QFontDatabase::families().value(0);
    ASSERT_FALSE(family.isEmpty());
    panel->setCurrentFont(QFont(family, 37));
    Platform::EndOfTurnQueue::instance().drain();
    const QVariant font = props.getSubPropAttribString(info).attributesAt(0).value(kDVDFontAttribute);
    ASSERT_TRUE(font.canConvert<QFont>()) << "the subtitle's text has a font";
    EXPECT_DOUBLE_EQ(font.value<QFont>().pointSizeF(), 37.0);
    shown.window->hide();
}

// A right click on a subtitle button makes it the key object and selects it, as on a menu, so the
// context menu's jump target is that button's.
TEST_F(SubtitleEditorTest, ARightClickOnASubtitleButtonMakesItTheKeyObjectOfTheContextMenu)
{
    DVDButtonInterface buttons(*project);
    const DVDOID clip = clipAt(subtitles, 4);
    const std::vector<DVDOID> made = buttonsOn(markerAt(4 * second, 6), {QRectF(100, 50, 120, 60), QRectF(300, 250, 120, 60)});
    const DVDOID first = made[0], second = made[1];
    const ShownEditor shown = showEditor(clip);
    ASSERT_NE(shown.view, nullptr);
    VEZISubtitleEditorCompositor* compositor = shown.view->subtitleCompositor();
    ASSERT_NE(compositor, nullptr);
    compositor->setKeyButtonOID(first);
    buttons.setSelected(first, true);
    Platform::EndOfTurnQueue::instance().drain();

    const QAVViewingTransform* t = shown.view->viewViewingTransform();
    ASSERT_NE(t, nullptr);
    const QAVRect b = t->bounds();
    const QPointF at((360 - b.origin.x) * shown.view->width() / b.size.width,
                     (280 - b.origin.y) * shown.view->height() / b.size.height);
    std::unique_ptr<QMenu> menu = shown.view->menuForEvent(at);
    EXPECT_EQ(compositor->keyButtonOID(), second) << "the right-clicked button is the key object";
    EXPECT_TRUE(buttons.isSelected(second));
    EXPECT_FALSE(buttons.isSelected(first)) << "it replaced the selection";
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().front()->property("titleKey").toString(), QStringLiteral("JumpAction"));
    EXPECT_NE(menu->actions().front()->menu(), nullptr) << "the button's jump target is chosen in a submenu";

    // On the picture away from the buttons: nothing stays selected and there is no key object.
    const QPointF away((650 - b.origin.x) * shown.view->width() / b.size.width,
                       (450 - b.origin.y) * shown.view->height() / b.size.height);
    menu = shown.view->menuForEvent(away);
    EXPECT_FALSE(buttons.isSelected(second));
    shown.window->hide();
}

TEST_F(SubtitleEditorTest, StopAndResetStopsAndEveryTransportCommandHasItsPlayAction)
{
    struct Case {
        const char* action;
        int play; // 1 play, 2 stop, 3 pause, 4 step forward, 5 step backward
    };
    const Case cases[] = {{"start:", 1},       {"play:", 1},          {"toggleMenuPlayback:", 1}, {"stop:", 2},
                          {"stopAndReset:", 2}, {"pause:", 3},         {"stepForward:", 4},        {"stepBackward:", 5},
                          {"copy:", 0},         {"nextSubtitle:", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(VEZISubtitleEditorModule::transportPlayAction(QString::fromLatin1(c.action)), c.play) << c.action;
}
