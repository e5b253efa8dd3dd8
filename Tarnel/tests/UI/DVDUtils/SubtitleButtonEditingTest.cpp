// Editing a subtitle's subpicture buttons in the track preview through its facade, with scripted
// mouse gestures on a view that hands its input to the preview as the editors' views do: selecting,
// moving, resizing, drawing new buttons and rubber bands on a button-highlight marker, the click
// delay, keys, the button limit on duplication and the error on a marker without highlight; then the
// preview following the model (redraw counts) and letting go of the model when it goes.
#include "../../DataObjects/ModelTestSupport.h"
#include "../../DataObjects/Tracks/TrackTestSupport.h"
#include "UITestSupport.h"
#include "../../DVDUtils/MenuRenderer/TransitionTestSupport.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/Preview/QAVPreviewRenderer.h"
#include "DVDUtils/Preview/VEZIPreviewEditorServices.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DVDUtils/Subtitles/CSubTitleImporter.h"
#include "DVDUtils/Subtitles/VEZISubtitleObject.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Runtime/UserDefaults.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace track_test;

namespace {

// The application's dialogs, as lines "title|message".
class Dialogs : public OZRAppTextReporter {
public:
    void errorDialog(const QString& message) override { lines << message; }
    void errorDialog(const QString& message, const QString& title) override { lines << title + "|" + message; }
    void logString(const QString&, int32_t, int32_t) override {}
    void showError(const QString& message, const QString& title) override { lines << title + "|" + message; }
    int32_t openMissingAssetDialog(DVDOID, const QList<DVDOID>&) override { return 0; }
    QStringList lines;
};

struct Clicks : VEZIPreviewDelegate {
    void buttonClicked(DVDOID button) override { clicked.push_back(button); }
    std::vector<DVDOID> clicked;
};

// A view that hands its mouse input to the preview: presses and releases to the facade, drags to
// the compositor, in picture coordinates (the view is as large as the picture).
class PreviewView : public QWidget {
public:
    explicit PreviewView(QAVPreviewRenderer& preview) : m_preview(preview) { resize(720, 480); }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        m_down = true;
        m_preview.processMouse(e->position(), true, e->modifiers(), 1);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        m_down = true;
        m_preview.processMouse(e->position(), true, e->modifiers(), 2);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (m_down)
            m_preview.compositor()->mouseDragged(e->position(), e->modifiers());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        m_down = false;
        m_preview.processMouse(e->position(), false, e->modifiers(), 1);
    }

private:
    QAVPreviewRenderer& m_preview;
    bool m_down = false;
};

// A track whose subtitle at 11 s sits under a marker at 10 s with one button at (100, 50, 40, 30),
// edited in a preview in editor mode.
struct ButtonSession {
    explicit ButtonSession(uint32_t markerFlags = kChapterCell | kHighlight)
        : f(true), markers(*f.project), buttons(*f.project), model(*f.project), view(preview)
    {
        OZR::start();
        OZR::theContext()->setTextReporter(dialogs);
        marker = f.addMarker(10 * f.second, markerFlags)->getID();
        button = markers.newMarkerButton(marker, -1);
        buttons.setButtonRect(button, QRectF(100, 50, 40, 30));
        DVDStream* subtitles = f.track->getSubtitleStream(0);
        const QString script = f.dir.filePath(QStringLiteral("buttons.stl"));
        {
            QFile file(script);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("$TapeOffset = FALSE\n00:00:11:00,00:00:12:00,Choose\n");
        }
        CSubTitleImporter importer(f.project.get(), 0);
        EXPECT_EQ(importer.ImportFromFile(script, subtitles->getID()), 0);
        Platform::EndOfTurnQueue::instance().drain();
        clip = dynamic_cast<DVDSubtitleClip*>(subtitles->getClip(0));
        subtitle = clip && clip->getSubtitleProp() ? clip->getSubtitleProp()->getID() : 0;

        preview.setProject(f.project.get());
        preview.setRenderingState(0);
        preview.setSubtitleProperty(subtitle);
        view.show();
        spinUntil([&] { return view.isVisible(); });
        settle();
    }
    ~ButtonSession() { OZR::stop(); }

    void settle() { turnEventLoop(); }
    VEZISubtitleEditorCompositor& c() { return *preview.compositor(); }
    QRectF rect(DVDOID b) const { return buttons.getButtonRect(b); }
    bool selected(DVDOID b) const { return model.isSelected(b); }
    uint32_t count() const { return markers.getNumMarkerButtons(marker); }
    DVDOID buttonAt(uint32_t i) const { return markers.getMarkerButtonID(marker, i); }

    void press(QPointF p, Qt::KeyboardModifiers m = {}) { QTest::mousePress(&view, Qt::LeftButton, m, p.toPoint()); }
    void move(QPointF p, Qt::KeyboardModifiers m = {})
    {
        QMouseEvent e(QEvent::MouseMove, p, view.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, m);
        QCoreApplication::sendEvent(&view, &e);
    }
    // Drags and releases go straight to the view, as the window would deliver them to the widget
    // that took the press.
    void release(QPointF p, Qt::KeyboardModifiers m = {})
    {
        QMouseEvent e(QEvent::MouseButtonRelease, p, view.mapToGlobal(p), Qt::LeftButton, Qt::NoButton, m);
        QCoreApplication::sendEvent(&view, &e);
        settle();
    }
    void drag(std::initializer_list<QPointF> path, Qt::KeyboardModifiers m = {})
    {
        const QPointF* p = path.begin();
        press(*p, m);
        for (++p; p != path.end(); ++p)
            move(*p, m);
        release(*(path.end() - 1), m);
    }
    void key(int k, Qt::KeyboardModifiers m = {})
    {
        QKeyEvent e(QEvent::KeyPress, k, m);
        c().keyDown(&e);
        settle();
    }

    InterfaceFixture f;
    DVDMarkerInterface markers;
    DVDButtonInterface buttons;
    MethodsFromInterfaceLayer model;
    std::shared_ptr<Dialogs> dialogs = std::make_shared<Dialogs>();
    QAVPreviewRenderer preview;
    PreviewView view;
    DVDOID marker = 0;
    DVDOID button = 0;
    DVDSubtitleClip* clip = nullptr;
    DVDOID subtitle = 0;
};

TEST(SubtitleButtonEditing, SelectMoveAndResizeAButtonWithTheMouse)
{
    ButtonSession s;
    ASSERT_TRUE(s.subtitle);
    ASSERT_EQ(s.c().buttonObjects().size(), 1u);

    // A click on the button selects it and makes it the key button.
    s.press({120, 65});
    s.release({120, 65});
    EXPECT_TRUE(s.selected(s.button));
    EXPECT_EQ(s.preview.keyButtonOID(), s.button);
    EXPECT_TRUE(s.c().hasSelection());
    EXPECT_EQ(s.c().calcSelectionRect(), QRectF(100, 50, 40, 30));
    EXPECT_EQ(s.preview.buttonHit({120, 65}), s.button);
    EXPECT_EQ(s.preview.buttonHit({400, 300}), 0u);

    // A click on the video deselects everything.
    s.press({400, 200});
    s.release({400, 200});
    EXPECT_FALSE(s.selected(s.button));
    EXPECT_EQ(s.preview.keyButtonOID(), 0u);

    // Dragging the button moves it; the way up to the 2-unit threshold is not applied.
    s.drag({{120, 65}, {121, 65}, {125, 65}, {145, 75}});
    EXPECT_TRUE(s.selected(s.button));
    EXPECT_EQ(s.rect(s.button), QRectF(120, 60, 40, 30));

    // The bottom-right handle of the selected button resizes it from where the drag starts; no
    // minimum of the preview's own: below the model's smallest side the button stops there with
    // its top-left corner in place.
    s.drag({{160, 90}, {161, 91}, {131, 71}});
    EXPECT_EQ(s.rect(s.button), QRectF(120, 60, 10, 10));
    s.drag({{130, 70}, {131, 71}, {100, 40}});
    EXPECT_EQ(s.rect(s.button).topLeft(), QPointF(120, 60));
    EXPECT_EQ(s.rect(s.button).size(), QSizeF(DVDButton::kMinimumSide, DVDButton::kMinimumSide));
    EXPECT_EQ(s.c().currentGesture(), VEZISubtitleEditorCompositor::Gesture::None);
}

TEST(SubtitleButtonEditing, DrawingOnTheVideoMakesAButtonOrARubberBandPastEightUnits)
{
    ButtonSession s;
    ASSERT_EQ(s.count(), 1u);
    s.model.setSelected(s.button, true);
    s.settle();

    // 7 units and release: nothing changes, not even the selection.
    s.drag({{300, 100}, {303, 102}, {307, 107}});
    EXPECT_EQ(s.count(), 1u);
    EXPECT_TRUE(s.selected(s.button));

    // Past 8 units a new button spans from the press to the pointer, |dx| + 1 by |dy| + 1, selected
    // alone and the key button.
    s.drag({{300, 100}, {303, 100}, {310, 120}, {330, 140}});
    ASSERT_EQ(s.count(), 2u);
    const DVDOID drawn = s.buttonAt(1);
    EXPECT_EQ(s.rect(drawn), QRectF(300, 100, 31, 41));
    EXPECT_TRUE(s.selected(drawn));
    EXPECT_FALSE(s.selected(s.button));
    EXPECT_EQ(s.preview.keyButtonOID(), drawn);
    EXPECT_EQ(s.c().buttonObjects().size(), 2u);

    // With Shift the new button is square with the larger side (away from the subtitle's text,
    // whose press would move the text).
    s.drag({{520, 100}, {540, 110}, {560, 120}}, Qt::ShiftModifier);
    ASSERT_EQ(s.count(), 3u);
    EXPECT_EQ(s.rect(s.buttonAt(2)), QRectF(520, 100, 41, 41));

    // With Command a rubber band selects what it touches, and only that.
    s.press({90, 40}, Qt::ControlModifier);
    s.move({95, 45}, Qt::ControlModifier);
    s.move({150, 90}, Qt::ControlModifier);
    EXPECT_EQ(s.c().currentGesture(), VEZISubtitleEditorCompositor::Gesture::RubberBand);
    ASSERT_TRUE(s.c().rubberBandDrawings().first);
    EXPECT_EQ(s.c().rubberBandDrawings().first->stroke(), 1.0f);
    EXPECT_EQ(s.c().rubberBandDrawings().second->stroke(), 0.0f);
    EXPECT_NEAR(s.c().rubberBandDrawings().second->color().alphaF(), 0.12, 0.01);
    s.release({150, 90}, Qt::ControlModifier);
    EXPECT_FALSE(s.c().rubberBandDrawings().first);
    EXPECT_TRUE(s.selected(s.button));
    EXPECT_FALSE(s.selected(drawn));
    EXPECT_FALSE(s.selected(s.buttonAt(2)));

    // With Shift too, the earlier selection stays although the band does not touch it.
    s.drag({{290, 90}, {300, 100}, {320, 120}}, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(s.selected(s.button));
    EXPECT_TRUE(s.selected(drawn));
    EXPECT_FALSE(s.selected(s.buttonAt(2)));
    EXPECT_TRUE(s.dialogs->lines.isEmpty());
}

TEST(SubtitleButtonEditing, KeysNudgeDeleteAndTheButtonLimitAndMarkerKindAreEnforced)
{
    ButtonSession s;
    s.model.setSelected(s.button, true);
    s.settle();
    s.key(Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.rect(s.button), QRectF(100, 30, 40, 30));
    s.key(Qt::Key_Right, Qt::AltModifier);
    s.key(Qt::Key_Down);
    EXPECT_EQ(s.rect(s.button), QRectF(110, 31, 40, 30));

    // The facade's own key handling never reaches the compositor.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    s.preview.keyDown(&del);
    s.settle();
    EXPECT_EQ(s.count(), 1u);

    // Copies that would pass the track's limit: the error, and nothing copied.
    const DVDTrackSpecPtr spec = DVDTrackInterface(*s.f.project).getTrackSpec(s.f.track->getID());
    ASSERT_TRUE(spec);
    const uint32_t limit = spec->maxButtonCount();
    ASSERT_GT(limit, 2u);
    while (s.count() < limit / 2 + 1)
        s.markers.newMarkerButton(s.marker, -1);
    s.settle();
    s.preview.selectAllButtons();
    s.settle();
    const uint32_t before = s.count();
    EXPECT_FALSE(s.preview.duplicateSelection(true));
    s.settle();
    EXPECT_EQ(s.count(), before);
    ASSERT_EQ(s.dialogs->lines.size(), 1);
    // The track's aspect ratio names the limit that was reached.
    ASSERT_EQ(spec->displayAspectRatio(), 0);
    EXPECT_EQ(s.dialogs->lines[0], QStringLiteral("Cannot Duplicate Button|The aspect ratio 4:3 can't be used: a marker "
                                                  "has more buttons than it allows."));

    // Within the limit a copy is made, moved by 10 on both axes.
    s.preview.deselectAllButtons();
    s.model.setSelected(s.button, true);
    s.settle();
    ASSERT_TRUE(s.preview.duplicateSelection(true));
    s.settle();
    EXPECT_EQ(s.count(), before + 1);
    EXPECT_EQ(s.rect(s.buttonAt(before)), QRectF(120, 41, 40, 30));
    EXPECT_EQ(s.c().buttonObjects().size(), size_t(before + 1)); // one object per button

    // Delete removes the selection (the copy).
    s.key(Qt::Key_Delete);
    EXPECT_EQ(s.count(), before);
    EXPECT_EQ(s.c().buttonObjects().size(), size_t(before));
}

TEST(SubtitleButtonEditing, ANavigationLinkIsDrawnFromASocketAndDroppedOnEmptyVideoItIsCleared)
{
    ButtonSession s;
    const DVDOID other = s.markers.newMarkerButton(s.marker, -1);
    s.buttons.setButtonRect(other, QRectF(300, 100, 40, 30));
    s.settle();
    ASSERT_EQ(s.c().buttonObjects().size(), 2u);
    s.buttons.setButtonUp(s.button, 0); // the marker links new buttons by itself
    const Qt::KeyboardModifiers link = Qt::AltModifier | Qt::ControlModifier;
    const QPointF upSocket(120, 60);
    ASSERT_EQ(s.c().buttonObjects()[0]->getNavigationSocketFromPoint(upSocket), 1);

    // Released over the other button: the up link points at it; nothing was copied or moved.
    s.press(upSocket, link);
    EXPECT_EQ(s.c().currentGesture(), VEZISubtitleEditorCompositor::Gesture::NavigationDrag);
    s.move({200, 90}, link);
    s.move({320, 115}, link);
    s.release({320, 115}, link);
    EXPECT_EQ(s.buttons.getButtonUp(s.button), other);
    EXPECT_EQ(s.count(), 2u);
    EXPECT_EQ(s.rect(s.button), QRectF(100, 50, 40, 30));

    // Released over empty video: the link is cleared.
    s.drag({upSocket, {500, 300}}, link);
    EXPECT_EQ(s.buttons.getButtonUp(s.button), 0u);
}

// While a link is dragged the preview shows it: a black line with a thin line over it, green over
// a button the link can go to and light grey elsewhere, gone once the mouse is released.
TEST(SubtitleButtonEditing, TheDraggedNavigationLinkIsDrawnGreenOverAButtonAndGreyElsewhere)
{
    ButtonSession s;
    // A canvas that copies each frame into memory, where the test reads it.
    QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVSystemMemoryCanvas"), {{QStringLiteral("width"), 720}, {QStringLiteral("height"), 480}}));
    auto* memoryCanvas = dynamic_cast<QAVSystemMemoryCanvas*>(canvas.get());
    if (!memoryCanvas || !memoryCanvas->hasContext())
        GTEST_SKIP() << "no headless OpenGL";
    s.c().setCanvas(canvas.get());
    const DVDOID other = s.markers.newMarkerButton(s.marker, -1);
    s.buttons.setButtonRect(other, QRectF(300, 100, 40, 30));
    s.settle();
    const Qt::KeyboardModifiers link = Qt::AltModifier | Qt::ControlModifier;
    const QPointF upSocket(120, 60);
    const uint32_t green = qRgb(66, 249, 143), grey = qRgb(204, 209, 219);
    // The canvas memory's pixel in the middle of the line: the memory holds the framebuffer's bottom
    // row first, and the drawings are not turned over for it.
    const auto onLine = [&](QPointF a, QPointF b) {
        const QImage frame(memoryCanvas->memory(), 720, 480, int(memoryCanvas->rowBytes()),
                           QImage::Format_ARGB32_Premultiplied);
        // The thin line's pixels near the middle (the rasteriser may put a diagonal one pixel either
        // way); the video and the black edge around the line are black.
        const QPointF m = (a + b) / 2;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const uint32_t p = pixelAt(frame, int(m.x()) + dx, frame.height() - 1 - int(m.y()) - dy);
                if ((p & 0xFFFFFFu) != 0)
                    return p;
            }
        return pixelAt(frame, int(m.x()), frame.height() - 1 - int(m.y()));
    };

    s.press(upSocket, link);
    s.move({200, 160}, link); // empty video
    ASSERT_TRUE(s.c().navigationLinkDrawings().second);
    EXPECT_EQ(s.c().navigationLinkDrawings().first->stroke(), 3.0f);
    EXPECT_EQ(s.c().navigationLinkDrawings().second->stroke(), 1.0f);
    EXPECT_TRUE(nearColour(onLine(upSocket, {200, 160}), grey, 8)) << std::hex << onLine(upSocket, {200, 160});

    s.move({320, 115}, link); // the other button
    EXPECT_TRUE(nearColour(onLine(upSocket, {320, 115}), green, 8)) << std::hex << onLine(upSocket, {320, 115});

    s.release({320, 115}, link);
    EXPECT_EQ(s.c().navigationLinkDrawings().first, nullptr);
    EXPECT_EQ(s.c().navigationLinkDrawings().second, nullptr);
    EXPECT_FALSE(nearColour(onLine(upSocket, {320, 115}), green, 8));
    EXPECT_EQ(s.buttons.getButtonUp(s.button), other);
    s.c().setCanvas(nullptr);
}

TEST(SubtitleButtonEditing, DrawingUnderAMarkerWithoutHighlightShowsTheErrorAndChangesNothing)
{
    ButtonSession s(kChapterCell);
    ASSERT_TRUE(s.subtitle);
    s.drag({{300, 100}, {310, 110}, {330, 140}});
    EXPECT_EQ(s.count(), 1u);
    ASSERT_EQ(s.dialogs->lines.size(), 1);
    EXPECT_EQ(s.dialogs->lines[0], QStringLiteral("Cannot Create Button|Buttons can only be drawn on a subtitle whose "
                                                  "marker is a button highlight marker."));
}

TEST(SubtitleButtonEditing, AClickIsAnnouncedASecondLaterAndADoubleClickCancelsIt)
{
    ButtonSession s;
    Clicks clicks;
    s.preview.setDelegate(&clicks);
    s.press({120, 65});
    s.release({120, 65});
    EXPECT_TRUE(s.c().previewButtonClickPending());
    EXPECT_TRUE(clicks.clicked.empty());
    ASSERT_TRUE(spinUntil([&] { return !clicks.clicked.empty(); }, 20000));
    EXPECT_EQ(clicks.clicked, std::vector<DVDOID>{s.button});

    clicks.clicked.clear();
    s.press({120, 65});
    s.release({120, 65});
    ASSERT_TRUE(s.c().previewButtonClickPending());
    QTest::mouseDClick(&s.view, Qt::LeftButton, {}, QPoint(120, 65));
    EXPECT_FALSE(s.c().previewButtonClickPending());
    QTest::qWait(1200);
    EXPECT_TRUE(clicks.clicked.empty());
}

TEST(SubtitleButtonEditing, ModelChangesRedrawOrRebuildAsTheyShould)
{
    ButtonSession s;
    VEZISubtitleEditorCompositor& c = s.c();
    using Counts = VEZISubtitleEditorCompositor::RedrawCounts;
    auto delta = [&](const std::function<void()>& change) {
        const Counts before = c.redrawCounts();
        change();
        s.settle();
        const Counts& after = c.redrawCounts();
        return Counts {after.compositeOverlay - before.compositeOverlay, after.render - before.render,
                       after.layerGraphBuilds - before.layerGraphBuilds, after.buttonRebuilds - before.buttonRebuilds,
                       after.displayGeometry - before.displayGeometry, after.stills - before.stills};
    };

    // A button added in the model gets its object; one removed loses it.
    DVDOID added = 0;
    Counts d = delta([&] { added = s.markers.newMarkerButton(s.marker, -1); });
    EXPECT_EQ(c.buttonObjects().size(), 2u);
    EXPECT_GE(d.compositeOverlay, 1u);
    d = delta([&] { s.markers.deleteMarkerButton(s.marker, added); });
    EXPECT_EQ(c.buttonObjects().size(), 1u);
    EXPECT_GE(d.compositeOverlay, 1u);

    // The subtitle's text offset redraws the overlay; its fades do not (they count at the next switch).
    DVDSubtitlePropInterface subtitles(*s.f.project);
    d = delta([&] { subtitles.setSubPropTextOffset(s.subtitle, QPointF(4, 6)); });
    EXPECT_GE(d.compositeOverlay, 1u);
    EXPECT_EQ(d.layerGraphBuilds, 0u);
    d = delta([&] { subtitles.setSubPropFadeIn(s.subtitle, 3); });
    EXPECT_EQ(d.compositeOverlay, 0u);
    EXPECT_EQ(d.render, 0u);

    // A highlight colour makes the buttons read their colours again.
    const DVDOID highlight = c.getMenuHighlightInfoID();
    ASSERT_TRUE(highlight);
    d = delta([&] {
        DVDThemeInterface themes(*s.f.project);
        uint32_t info = 0;
        themes.getHighlightColorInfo(highlight, 0, &info);
        const uint32_t changed = info ^ 0x1u;
        themes.setHighlightColorInfo(highlight, 0, &changed);
    });
    EXPECT_GE(d.compositeOverlay, 1u);

    // The marker's kind: the button objects are built again from the marker.
    d = delta([&] { s.markers.setMarkerButtonHighlight(s.marker, false); });
    EXPECT_EQ(d.buttonRebuilds, 1u);
    EXPECT_TRUE(c.buttonObjects().empty());
    d = delta([&] { s.markers.setMarkerButtonHighlight(s.marker, true); });
    EXPECT_EQ(d.buttonRebuilds, 1u);
    EXPECT_EQ(c.buttonObjects().size(), 1u);

    // The single-field preference is followed.
    const bool single = VEZIUserPreferences().getShowSingleFieldPreview();
    d = delta([&] { VEZIUserPreferences().setShowSingleFieldPreview(!single); });
    EXPECT_EQ(c.showsSingleField(), !single);
    VEZIUserPreferences().setShowSingleFieldPreview(single);
    s.settle();
    EXPECT_EQ(c.showsSingleField(), single);

    // The disc's video standard rebuilds the layer graph and shows a still.
    d = delta([&] { DVDDiskInterface(*s.f.project).setNTSC(0); });
    EXPECT_GE(d.layerGraphBuilds, 1u);
    EXPECT_GE(d.stills, 1u);

    // Deleting the edited subtitle's clip ends the editing.
    d = delta([&] {
        s.model.sendDeleteChildWithOID(s.f.track->getSubtitleStream(0)->getClipFolder()->getID(), s.clip->getID());
    });
    EXPECT_EQ(c.getSubtitleProperty(), 0u);
}

TEST(SubtitleButtonEditing, NoNotificationReachesAPreviewThatWent)
{
    ButtonSession s;
    {
        QAVPreviewRenderer second;
        second.setProject(s.f.project.get());
        second.setSubtitleProperty(s.subtitle);
        ASSERT_EQ(second.compositor()->buttonObjects().size(), 1u);
    }
    // Under the address sanitizer a notification reaching the freed preview would stop the test.
    s.markers.newMarkerButton(s.marker, -1);
    s.buttons.setButtonRect(s.button, QRectF(10, 10, 20, 20));
    DVDSubtitlePropInterface(*s.f.project).setSubPropTextOffset(s.subtitle, QPointF(2, 2));
    VEZIUserPreferences().setShowSingleFieldPreview(VEZIUserPreferences().getShowSingleFieldPreview());
    s.settle();
    EXPECT_EQ(s.c().buttonObjects().size(), 2u);
}

} // namespace
