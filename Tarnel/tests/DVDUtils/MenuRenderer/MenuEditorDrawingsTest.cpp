// What the menu editor draws over the renderer's picture and shows around it:
// - the safe-area bands (5 % and 10 % in from every edge, unrounded) and the object knobs' places and
//   hit test, as tables;
// - on the test menu: the selection's extent marked on a pair of recording rulers while it is
//   dragged, the pointer while a button is drawn, cleared at the release; hidden rulers get nothing;
// - every object's overlay (outline and knobs) following selection and moves;
// - the widget's cursor set by region as QTest moves the mouse over it;
// - drawn by the real video-output plug-in into a main-memory canvas: the safe areas' shading and
//   outlines, a selected button's knobs and stippled outline.
#include "MenuEditorTestSupport.h"
#include "MenuRendererTestFixture.h"
#include "MenuRendererTestProject.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/Compositing/VEZICompositeLayerBase.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererButton.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererCursors.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditorDrawings.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DVDUtils/Compositing/VEZICompositorStackInfo.h"
#include "Glaze/GlazeTheme.h"

#include "../../../../Stratel/tests/StratelFixture.h"
#include "../Compositing/CompositingTestSupport.h"

#include <QDir>
#include <QHelpEvent>
#include <QToolTip>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <set>

namespace {

using namespace menu_render_test;

TEST(MenuEditorDrawings, SafeAreaBandsLieFiveAndTenPercentInFromEveryEdgeUnrounded)
{
    const struct {
        QRectF area;
        double inset;
        std::array<QRectF, 4> bands;
        QRectF safe;
    } cases[] = {
        {QRectF(0, 0, 720, 480), TVSafeAreaDrawing::kActionSafeInset,
         {QRectF(0, 0, 720, 24), QRectF(0, 24, 36, 432), QRectF(0, 456, 720, 24), QRectF(684, 24, 36, 432)},
         QRectF(36, 24, 648, 432)},
        {QRectF(0, 0, 720, 480), TVSafeAreaDrawing::kTitleSafeInset,
         {QRectF(0, 0, 720, 48), QRectF(0, 48, 72, 384), QRectF(0, 432, 720, 48), QRectF(648, 48, 72, 384)},
         QRectF(72, 48, 576, 384)},
        // A 576-line area: the band height is 28.8, kept as it is.
        {QRectF(0, 0, 720, 576), TVSafeAreaDrawing::kActionSafeInset,
         {QRectF(0, 0, 720, 28.8f), QRectF(0, 28.8f, 36, 518.4f), QRectF(0, 547.2f, 720, 28.8f),
          QRectF(684, 28.8f, 36, 518.4f)},
         QRectF(36, 28.8f, 648, 518.4f)},
        // Insets beyond a half are a half.
        {QRectF(10, 10, 100, 100), 0.7,
         {QRectF(10, 10, 100, 50), QRectF(10, 60, 50, 0), QRectF(10, 60, 100, 50), QRectF(60, 60, 50, 0)},
         QRectF(60, 60, 0, 0)},
    };
    for (const auto& c : cases) {
        const auto bands = TVSafeAreaDrawing::bandRects(c.area, c.inset);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(bands[i].x(), c.bands[i].x(), 1e-3) << c.inset << " band " << i;
            EXPECT_NEAR(bands[i].y(), c.bands[i].y(), 1e-3) << c.inset << " band " << i;
            EXPECT_NEAR(bands[i].width(), c.bands[i].width(), 1e-3) << c.inset << " band " << i;
            EXPECT_NEAR(bands[i].height(), c.bands[i].height(), 1e-3) << c.inset << " band " << i;
        }
        const QRectF safe = TVSafeAreaDrawing::safeRect(bands);
        EXPECT_NEAR(safe.x(), c.safe.x(), 1e-3);
        EXPECT_NEAR(safe.y(), c.safe.y(), 1e-3);
        EXPECT_NEAR(safe.width(), c.safe.width(), 1e-3);
        EXPECT_NEAR(safe.height(), c.safe.height(), 1e-3);
    }
}

// Records what goes into and out of the overlay drawings.
class DrawingList : public QAVRendererImpl {
public:
    void insertOverlayDrawing(VEZICompositeDrawing* d, VEZICompositeDrawing*) override { drawings.push_back(d); }
    void removeOverlayDrawing(VEZICompositeDrawing* d) override { std::erase(drawings, d); }
    void refreshDrawing() override { ++refreshes; }
    // Overlay layers: one entry per insertion, as the compositor makes them.
    VEZICompositorStackInfo* insertOverlayLayer(VEZICompositeLayerBase* layer, VEZICompositeLayerBase*) override
    {
        entries.push_back(std::make_unique<VEZICompositorStackInfo>());
        layers.push_back(layer);
        return entries.back().get();
    }
    void removeOverlayLayerByHandler(VEZICompositorStackInfo* handler) override
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].get() == handler) {
                entries.erase(entries.begin() + std::ptrdiff_t(i));
                layers.erase(layers.begin() + std::ptrdiff_t(i));
                return;
            }
    }
    std::vector<VEZICompositeDrawing*> drawings;
    std::vector<std::unique_ptr<VEZICompositorStackInfo>> entries;
    std::vector<VEZICompositeLayerBase*> layers;
    int refreshes = 0;
};

// The program theme's knob pictures as the editor's theme gives them (7 x 7, a white face in a dark rim),
// registered under the theme's name for the tests that draw knobs.
void registerDrawingsTestKnobTheme()
{
    Glaze::Theme::registerTheme(VEZIMenuObjectOverlay::knobThemeName(), [](Glaze::Theme& theme) {
        for (int index : {0, 1, 2}) {
            QPixmap knob(7, 7);
            knob.fill(QColor(51, 56, 67));
            QPainter p(&knob);
            p.fillRect(1, 1, 5, 5, index == 0 ? QColor(Qt::white) : QColor(200, 222, 255));
            p.end();
            theme.setImage(VEZIMenuObjectOverlay::kKnobImageAtom, index, knob);
        }
    });
}

TEST(MenuEditorDrawings, KnobsSitOnCornersAndEdgeMiddlesAndAreHitInKnobOrder)
{
    DrawingList list;
    using O = VEZIMenuObjectOverlay;
    const QRectF r(10, 20, 100, 50);
    const std::vector<QPointF> knobs{{6, 16}, {106, 16}, {106, 66}, {6, 66}, {56, 16}, {106, 41}, {56, 66}, {6, 41}};
    EXPECT_EQ(O::knobCoordinates(r, VEZIMenuRendererButton::kSelectionButton), knobs);
    EXPECT_EQ(O::knobCoordinates(r, VEZIMenuRendererButton::kSelectionTextObject),
              (std::vector<QPointF>{{6, 41}, {106, 41}}));

    VEZICompositeLayerBase knob(7, 7);
    O button(&list, VEZIMenuRendererButton::kSelectionButton, r, QString(), false, true, &knob);
    EXPECT_TRUE(button.outlineIsVisible());
    EXPECT_EQ(list.drawings.size(), 3u); // the three stippled greys
    EXPECT_TRUE(list.entries.empty()) << "no knob entries before the knobs first show";
    EXPECT_EQ(button.selectionHandleHitTest({5, 15}), 0); // hidden knobs are not hit
    EXPECT_TRUE(button.selectionHandleRects().empty());
    EXPECT_TRUE(button.update(r, QString(), true, true));
    // Eight entries of the one shared knob layer, each at its knob's place.
    ASSERT_EQ(list.entries.size(), 8u);
    EXPECT_EQ(std::set<VEZICompositeLayerBase*>(list.layers.begin(), list.layers.end()),
              std::set<VEZICompositeLayerBase*>{&knob});
    EXPECT_TRUE(list.entries[0]->getVisible());
    EXPECT_EQ(list.drawings.size(), 3u);
    EXPECT_FALSE(button.update(r, QString(), true, true));
    // Hidden, moved and shown again: the same entries.
    EXPECT_TRUE(button.update(r, QString(), false, true));
    EXPECT_FALSE(list.entries[0]->getVisible());
    EXPECT_TRUE(button.update(r.translated(10, 0), QString(), true, true));
    EXPECT_EQ(list.entries.size(), 8u);
    EXPECT_TRUE(button.update(r, QString(), true, true));
    const struct {
        QPointF p;
        int32_t handle;
    } hits[] = {{{5, 15}, 1},   {{14, 24}, 0}, {{13, 23}, 1}, {{112, 72}, 8}, {{60, 70}, 7},
                {{112, 45}, 5}, {{5, 45}, 4},  {{60, 17}, 2}, {{110, 17}, 3}, {{7, 70}, 6}};
    for (const auto& h : hits)
        EXPECT_EQ(button.selectionHandleHitTest(h.p), h.handle) << h.p.x() << "," << h.p.y();
    EXPECT_EQ(button.selectionHandleRects().size(), 8u);
    EXPECT_EQ(button.selectionHandleRects()[0], QRectF(5, 15, 9, 9));

    // Overlapping knobs of a tiny object: a corner wins over an edge middle.
    O tiny(&list, VEZIMenuRendererButton::kSelectionButton, QRectF(0, 0, 4, 4), QString(), true, false);
    EXPECT_EQ(tiny.selectionHandleHitTest({0, 0}), 1);
    EXPECT_FALSE(tiny.outlineIsVisible());

    // A text object: two knobs (4 and 5), no outline; a drop zone: eight knobs, no outline.
    O text(&list, VEZIMenuRendererButton::kSelectionTextObject, QRectF(200.4, 60.6, 320, 60), QStringLiteral("Text"), true,
           true);
    EXPECT_EQ(text.bounds(), QRectF(200, 61, 320, 60));
    EXPECT_FALSE(text.outlineIsVisible());
    EXPECT_EQ(text.selectionHandleHitTest({197, 88}), 4);
    EXPECT_EQ(text.selectionHandleHitTest({517, 88}), 5);
    EXPECT_EQ(text.selectionHandleRects().size(), 2u);
    O zone(&list, VEZIMenuRendererButton::kSelectionDropZone, QRectF(560, 40, 120, 120), QString(), true, true);
    EXPECT_FALSE(zone.outlineIsVisible());
    EXPECT_EQ(zone.selectionHandleRects().size(), 8u);
}

TEST(MenuEditorDrawings, SafeAreasToggleSeparatelyAndTheActionOutlineStaysOnTop)
{
    DrawingList list;
    {
        TVSafeAreaDrawing safe(&list, QRectF(0, 0, 720, 480));
        EXPECT_TRUE(list.drawings.empty());
        safe.setVisible(true, true);
        EXPECT_EQ(list.drawings.size(), 5u);
        safe.setVisible(true, false);
        ASSERT_EQ(list.drawings.size(), 10u);
        // The last one in (drawn on top) is the action-safe outline, its line half a pixel inside.
        EXPECT_EQ(list.drawings.back()->region().origin.x, 36.5);
        EXPECT_GT(list.drawings.back()->stroke(), 0);
        const int refreshes = list.refreshes;
        safe.setVisible(true, false); // unchanged: nothing, not even a refresh
        EXPECT_EQ(list.refreshes, refreshes);
        safe.setBounds(QRectF(0, 0, 720, 576));
        EXPECT_EQ(list.drawings.size(), 10u);
        EXPECT_NEAR(list.drawings.back()->region().origin.y, 29.3, 1e-3);
        safe.setVisible(false, true);
        EXPECT_EQ(list.drawings.size(), 5u); // the title bands and outline
        EXPECT_FALSE(safe.isVisible(true));
        EXPECT_TRUE(safe.isVisible(false));
    }
    EXPECT_TRUE(list.drawings.empty()); // gone with the drawing
}

class RecordingRuler : public VEZIAlignmentRuler {
public:
    void highlightRect(const QRectF& rect) override { marks.push_back(rect); }
    bool isShown() const override { return shown; }
    std::vector<QRectF> marks;
    bool shown = true;
};

// A canvas on a plain widget (no OpenGL): the widget whose cursor the renderer sets.
class HostWidget : public QWidget, public QAVCanvasHostView {};
class WidgetCanvas : public RecordingCanvas {
public:
    WidgetCanvas() { widget.resize(720, 480); }
    QAVCanvasHostView* view() const override { return const_cast<HostWidget*>(&widget); }
    HostWidget widget;
};

class MenuEditorAids : public StratelTest {
protected:
    void SetUp() override
    {
        StratelTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(makeTestMenu(QDir(dir.path()), *disc.project, pictures, menu));
        VEZIUserPreferences().setEnableSnapFlag(false);
        canvas = new WidgetCanvas;
        renderer = std::make_unique<VEZIMenuRenderer>(canvas);
        canvas->release();
        renderer->setMenu(menu.menu, disc.project.get());
        ASSERT_EQ(renderer->getContents().size(), 5u);
        aligner = std::make_shared<Aligner>();
        renderer->setAlignmentController(aligner);
        aligner->setRulers(&horizontal, &vertical);
        view = std::make_unique<EditorView>(renderer.get());
    }
    void TearDown() override
    {
        view.reset();
        renderer.reset();
        StratelTest::TearDown();
    }
    VEZIMenuRendererButton* button(uint64_t id) const
    {
        for (const auto& b : renderer->getContents())
            if (b->getOID() == id)
                return b.get();
        return nullptr;
    }
    void press(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mousePress(view.get(), Qt::LeftButton, m, p); }
    // Through QTest, so that the application knows where the pointer is: a release away from the last
    // position it knows comes with a move there first, which would count as one more drag.
    void move(QPoint p) { QTest::mouseMove(view.get(), p); }
    void release(QPoint p) { QTest::mouseRelease(view.get(), Qt::LeftButton, {}, p); }
    // The canvas's widget shown at the screen's corner, so that QTest's moves reach it.
    bool showWidget()
    {
        canvas->widget.move(0, 0);
        canvas->widget.show();
        return QTest::qWaitForWindowExposed(&canvas->widget);
    }

    ScopedWidgetApplication app;
    ScopedDefaults defaults{{{QStringLiteral("DefaultMenuCanvasBGColor"), QVariant()},
                             {QStringLiteral("VEZIEnableButtonAlphaChannel"), QVariant()},
                             {QStringLiteral("EnableSnap"), QVariant()}}};
    QTemporaryDir dir;
    TestPictures pictures;
    DiscFixture disc;
    TestMenu menu;
    WidgetCanvas* canvas = nullptr;
    std::unique_ptr<VEZIMenuRenderer> renderer;
    std::shared_ptr<Aligner> aligner;
    std::unique_ptr<EditorView> view;
    RecordingRuler horizontal, vertical;
};

TEST_F(MenuEditorAids, TheRulersMarkTheDraggedSelectionThenThePointerAndAreClearedAtTheRelease)
{
    const uint64_t b0 = menu.buttons[0];
    press({140, 350});
    release({140, 350});
    ASSERT_TRUE(button(b0)->isSelected());
    EXPECT_TRUE(horizontal.marks.empty()); // a click marks nothing

    // Dragging the selection: its rectangle when the drag starts, after each move, then nothing.
    press({140, 350});
    move({143, 350});
    move({163, 354});
    release({163, 354});
    const std::vector<QRectF> dragged{QRectF(60, 300, 160, 100), QRectF(63, 300, 160, 100),
                                      QRectF(83, 304, 160, 100), QRectF()};
    EXPECT_EQ(horizontal.marks, dragged);
    EXPECT_EQ(vertical.marks, dragged);

    // Drawing a new button on empty space: the pointer as a 1 × 1 mark, cleared at the release.
    horizontal.marks.clear();
    vertical.shown = false; // a hidden ruler gets no marks
    vertical.marks.clear();
    press({100, 150});
    move({110, 160});
    move({150, 190});
    release({150, 190});
    ASSERT_GE(horizontal.marks.size(), 3u);
    EXPECT_EQ(horizontal.marks.front(), QRectF(100, 150, 1, 1));
    EXPECT_EQ(horizontal.marks[horizontal.marks.size() - 2], QRectF(150, 190, 1, 1));
    EXPECT_EQ(horizontal.marks.back(), QRectF());
    EXPECT_TRUE(vertical.marks.empty());
}

TEST_F(MenuEditorAids, EveryObjectHasAnOverlayWhoseKnobsFollowTheSelectionAndTheMoves)
{
    const uint64_t b0 = menu.buttons[0];
    for (const auto& b : renderer->getContents())
        ASSERT_NE(aligner->objectOverlay(b.get()), nullptr);
    const VEZIMenuObjectOverlay* o0 = aligner->objectOverlay(button(b0));
    EXPECT_EQ(o0->bounds(), QRectF(60, 300, 160, 100));
    EXPECT_TRUE(o0->outlineIsVisible());
    EXPECT_FALSE(o0->knobsVisible());
    EXPECT_FALSE(aligner->objectOverlay(button(menu.text))->outlineIsVisible());
    EXPECT_FALSE(aligner->objectOverlay(button(menu.dropZone))->outlineIsVisible());
    // A named button carries its name as a label; switching the outlines off hides outline and label.
    ASSERT_FALSE(button(b0)->getButtonDescription().isEmpty());
    ASSERT_NE(o0->label(), nullptr);
    // The name is written into the label's picture.
    const auto inked = [&] {
        const QImage& picture = o0->label()->getComposedImage();
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                count += qAlpha(picture.pixel(x, y)) > 0;
        return count;
    };
    const int named = inked();
    EXPECT_GT(named, 0);
    // A rename is the label's new text at once.
    DVDButtonInterface(*disc.project).setButtonName(b0, QStringLiteral("Play the whole film from its start"));
    EXPECT_EQ(button(b0)->getButtonDescription(), QStringLiteral("Play the whole film from its start"));
    ASSERT_NE(o0->label(), nullptr);
    EXPECT_GT(inked(), named) << "the longer name inks more of the label";
    EXPECT_EQ(aligner->objectOverlay(button(menu.text))->label(), nullptr);
    renderer->setButtonOutlinesVisible(false);
    EXPECT_FALSE(o0->outlineIsVisible());
    EXPECT_EQ(o0->label(), nullptr);
    renderer->setButtonOutlinesVisible(true);
    EXPECT_TRUE(o0->outlineIsVisible());

    press({140, 350});
    release({140, 350});
    EXPECT_TRUE(o0->knobsVisible());
    EXPECT_EQ(o0->selectionHandleHitTest({57, 297}), 1);
    QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(o0->bounds(), QRectF(70, 300, 160, 100));
    EXPECT_EQ(o0->selectionHandleHitTest({67, 297}), 1);

    // At twice the zoom the overlay is drawn in view pixels.
    aligner->setViewScale(2, 2);
    renderer->render();
    EXPECT_EQ(o0->bounds(), QRectF(140, 600, 320, 200));

    press({20, 20});
    release({20, 20});
    EXPECT_FALSE(o0->knobsVisible());
    EXPECT_TRUE(o0->selectionHandleRects().empty());

    // An object that leaves the menu takes its overlay with it.
    renderer->selectButton(button(b0), false);
    const VEZIMenuRendererButton* gone = button(b0);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(aligner->objectOverlay(gone), nullptr);
}

// Resting the mouse on a button shows its name and where it jumps; elsewhere nothing.
TEST_F(MenuEditorAids, AButtonsToolTipNamesItAndWhereItJumps)
{
    QWidget& widget = canvas->widget;
    ASSERT_TRUE(showWidget());
    const uint64_t b0 = menu.buttons[0];
    DVDButtonInterface(*disc.project).setButtonName(b0, QStringLiteral("Play"));
    const QString target = MethodsFromInterfaceLayer(*disc.project)
                               .getSelectedStringOfSingleChoiceProperty(b0, QStringLiteral("JumpWhenActivated"));
    const auto hover = [&](QPoint p) {
        QHelpEvent help(QEvent::ToolTip, p, widget.mapToGlobal(p));
        QCoreApplication::sendEvent(&widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hover({140, 350}), QStringLiteral("Play > ") + target);
    hover({20, 20});
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000)) << "no button there";
}

TEST_F(MenuEditorAids, TheWidgetsCursorFollowsTheRegionsAsTheMouseMoves)
{
    QWidget& widget = canvas->widget;
    ASSERT_NE(renderer->cursorTracker(), nullptr);
    EXPECT_EQ(renderer->cursorTracker()->view(), &widget);
    EXPECT_TRUE(widget.hasMouseTracking());
    // QTest moves the pointer over a shown widget (the platform then sends the moves).
    ASSERT_TRUE(showWidget());

    QTest::mouseMove(&widget, {20, 20});
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(&widget, {140, 350}); // over an unselected button
    EXPECT_EQ(widget.cursor().shape(), Qt::OpenHandCursor);
    QTest::mouseMove(&widget, {61, 301}); // its corner: no knob while unselected
    EXPECT_EQ(widget.cursor().shape(), Qt::OpenHandCursor);

    // Selecting it while the mouse rests on the corner sets the resize cursor there at once.
    renderer->selectButton(button(menu.buttons[0]), false);
    renderer->resetCursorRects();
    EXPECT_EQ(widget.cursor().shape(), Qt::SizeFDiagCursor);
    const struct {
        QPoint p;
        Qt::CursorShape shape;
    } regions[] = {{{218, 301}, Qt::SizeBDiagCursor}, {{61, 398}, Qt::SizeBDiagCursor}, {{218, 398}, Qt::SizeFDiagCursor},
                   {{140, 301}, Qt::SizeVerCursor},   {{140, 398}, Qt::SizeVerCursor},   {{61, 350}, Qt::SizeHorCursor},
                   {{218, 350}, Qt::SizeHorCursor},   {{140, 350}, Qt::OpenHandCursor},  {{700, 460}, Qt::ArrowCursor}};
    for (const auto& r : regions) {
        QTest::mouseMove(&widget, r.p);
        EXPECT_EQ(widget.cursor().shape(), r.shape) << r.p.x() << "," << r.p.y();
    }

    // Alt held: the copy cursor over a button, the cross over its sockets.
    renderer->flagsChanged(Qt::AltModifier);
    QTest::mouseMove(&widget, {360, 350});
    EXPECT_EQ(widget.cursor().shape(), Qt::DragCopyCursor);
    QTest::mouseMove(&widget, {285, 350}); // the left socket of the second button
    EXPECT_EQ(widget.cursor().shape(), Qt::CrossCursor);
    renderer->flagsChanged({});
    EXPECT_EQ(widget.cursor().shape(), Qt::OpenHandCursor);

    // A widget showing the menu at half its size: its points are scaled into the menu.
    widget.resize(360, 240);
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget.width() == 360; }, 20000)) << widget.width();
    QTest::mouseMove(&widget, {10, 10});
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(&widget, {70, 175});
    EXPECT_EQ(widget.cursor().shape(), Qt::OpenHandCursor);
}

// A button selected or moved through the model (the outline, the inspector, an undo) takes the cursor
// where the mouse rests at once, as a change made with the mouse does.
TEST_F(MenuEditorAids, TheCursorFollowsAButtonSelectedOrMovedThroughTheModelUnderAMouseAtRest)
{
    QWidget& widget = canvas->widget;
    ASSERT_TRUE(showWidget());
    const uint64_t b0 = menu.buttons[0];
    const auto settle = [] {
        Platform::EndOfTurnQueue::instance().drain();
        QCoreApplication::processEvents();
    };
    QTest::mouseMove(&widget, {61, 301}); // the first button's corner, unselected
    ASSERT_EQ(widget.cursor().shape(), Qt::OpenHandCursor);

    ASSERT_TRUE(MethodsFromInterfaceLayer(*disc.project).setSelected(b0, true));
    settle();
    ASSERT_TRUE(button(b0)->isSelected());
    EXPECT_EQ(widget.cursor().shape(), Qt::SizeFDiagCursor) << "the selected button's knob";

    DVDButtonInterface buttons(*disc.project);
    buttons.setButtonRect(b0, buttons.getButtonRect(b0).translated(0, 60));
    settle();
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor) << "the button went from under the mouse";
}

// ---- Pixels --------------------------------------------------------------------------------------------------

const QColor kBackground(0x30, 0x60, 0xa0);

class MenuEditorAidPixels : public MenuCanvasFixture {
protected:
    // The compositor's drawings run down from the framebuffer's top; this memory holds its bottom row
    // first.
    QImage drawn() const { return memory().mirrored(false, true); }
    // The test menu's background alone, with an alignment controller, drawn once.
    void loadMenu()
    {
        renderer = std::make_unique<VEZIMenuRenderer>(canvas);
        renderer->setMenu(menu.menu, disc.project.get());
        renderer->setDisplayState(QAVRendererImpl::kDisplayBackgroundOnly);
        registerDrawingsTestKnobTheme();
        aligner = std::make_shared<Aligner>();
        renderer->setAlignmentController(aligner);
        renderer->render();
    }
    void TearDown() override
    {
        if (renderer)
            renderer->setMenu(0, disc.project.get());
        renderer.reset();
        MenuCanvasFixture::TearDown();
    }
    static QColor shaded(const QColor& under, int times)
    {
        double r = under.redF(), g = under.greenF(), b = under.blueF();
        for (int i = 0; i < times; ++i)
            r = (r + 0.5) / 2, g = (g + 0.5) / 2, b = (b + 0.5) / 2;
        return QColor::fromRgbF(float(r), float(g), float(b));
    }

    std::unique_ptr<VEZIMenuRenderer> renderer;
    std::shared_ptr<Aligner> aligner;
};

TEST_F(MenuEditorAidPixels, TheSafeAreasShadeTheirBandsAndOutlineTheSafeRectangles)
{
    loadMenu();
    EXPECT_TRUE(regionIs(drawn(), QRect(2, 200, 60, 40), kBackground, 3, "plain"));

    aligner->setSafeAreaHighlightVisible(true, false);
    renderer->render();
    QImage frame = drawn();
    const QColor once = shaded(kBackground, 1), twice = shaded(kBackground, 2);
    const QColor guide = QColor::fromRgbF(0, 1.0f / 3.0f, 1);
    EXPECT_TRUE(regionIs(frame, QRect(2, 200, 60, 40), once, 3, "title-band-left"));
    EXPECT_TRUE(regionIs(frame, QRect(200, 2, 300, 40), once, 3, "title-band-top"));
    EXPECT_TRUE(regionIs(frame, QRect(200, 437, 300, 40), once, 3, "title-band-bottom"));
    EXPECT_TRUE(regionIs(frame, QRect(76, 200, 40, 40), kBackground, 3, "title-safe-inside"));
    EXPECT_TRUE(regionIs(frame, QRect(72, 150, 1, 100), guide, 3, "title-outline-left"));

    aligner->setSafeAreaHighlightVisible(true, true);
    renderer->render();
    frame = drawn();
    EXPECT_TRUE(regionIs(frame, QRect(2, 200, 30, 40), twice, 3, "both-bands"));
    EXPECT_TRUE(regionIs(frame, QRect(40, 200, 28, 40), once, 3, "title-band-only"));
    EXPECT_TRUE(regionIs(frame, QRect(36, 150, 1, 100), guide, 3, "action-outline-left"));
    EXPECT_TRUE(regionIs(frame, QRect(683, 150, 1, 100), guide, 3, "action-outline-right"));
    // The outline covers the safe rectangle's own edge pixels, none of the bands around it.
    EXPECT_TRUE(regionIs(frame, QRect(200, 24, 300, 1), guide, 3, "action-outline-top"));
    EXPECT_TRUE(regionIs(frame, QRect(200, 455, 300, 1), guide, 3, "action-outline-bottom"));
    EXPECT_TRUE(regionIs(frame, QRect(35, 150, 1, 100), twice, 3, "outside-action-left"));
    EXPECT_TRUE(regionIs(frame, QRect(200, 456, 300, 1), twice, 3, "outside-action-bottom"));

    aligner->setSafeAreaHighlightVisible(false, true);
    aligner->setSafeAreaHighlightVisible(false, false);
    renderer->render();
    EXPECT_TRUE(regionIs(drawn(), QRect(2, 200, 60, 40), kBackground, 3, "cleared"));
}

TEST_F(MenuEditorAidPixels, TheAuthorsGuidesAreLinesInTheGuideColourAcrossTheMenu)
{
    ScopedDefaults guidePrefs{{{QStringLiteral("ShowGuides"), QVariant()}, {QStringLiteral("GuideColor"), QVariant()}}};
    loadMenu();
    DVDMenuInterface menus(*disc.project);
    DVDThemeInterface themes(*disc.project);
    const DVDOID vertical = menus.newMenuGuide(menu.menu, -1);
    const DVDOID horizontal = menus.newMenuGuide(menu.menu, -1);
    themes.setGuideType(vertical, 0);
    themes.setGuideOffet(vertical, 400);
    themes.setGuideType(horizontal, 1);
    themes.setGuideOffet(horizontal, 200);
    aligner->updateOverlayForEditorObject(menu.menu, disc.project.get());
    renderer->selectButton(renderer->getContents()[0].get(), false);
    renderer->render();
    const QImage frame = drawn();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(folder);
    EXPECT_TRUE(frame.save(QDir(folder).absoluteFilePath(QStringLiteral("menu-editor-guides.png"))));
    // One column (row) next to the guide's position is the guide colour all along; two further away
    // the background shows.
    const QColor guide(238, 240, 5);
    const auto lineNear = [&](const QImage& image, bool vertical) {
        for (int at = 199; at <= 201; ++at) {
            const QRect line = vertical ? QRect(at + 200, 10, 1, 60) : QRect(2, at, 40, 1);
            if (regionIs(image, line, guide, 3, "guide"))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(lineNear(frame, true)) << "the vertical guide at x 400";
    EXPECT_TRUE(lineNear(frame, false)) << "the horizontal guide at y 200";
    EXPECT_TRUE(regionIs(frame, QRect(403, 10, 3, 60), kBackground, 3, "beside-the-guide"));

    // Switched off, the lines go from the picture.
    VEZIUserPreferences().setShowGuidesFlag(false);
    aligner->deleteOverlayLayersForEditorObject(menu.menu, disc.project.get());
    renderer->render();
    EXPECT_FALSE(lineNear(drawn(), true)) << "no guide line";
}

TEST_F(MenuEditorAidPixels, ASelectedButtonShowsItsKnobsAndEveryButtonItsStippledOutline)
{
    loadMenu();
    const QImage plain = drawn();
    // No knob over the unselected button's corner.
    EXPECT_FALSE(regionIs(plain, QRect(57, 297, 2, 2), Qt::white, 3, "no-knob"));

    // The outline along the top edge: of every 4 pixels a dark, a middle and a light grey.
    std::set<QRgb> greys;
    for (int x = 100; x < 140; ++x)
        for (int y = 299; y <= 300; ++y)
            greys.insert(plain.pixel(x, y) & 0xffffff);
    for (const QColor& c : VEZIMenuObjectOverlay::kOutlineColors)
        EXPECT_TRUE(greys.count(c.rgb() & 0xffffff)) << c.name().toStdString();

    renderer->selectButton(renderer->getContents()[0].get(), false);
    renderer->render();
    const QImage selected = drawn();
    // Knobs centred on the corners and the edge middles: a white face inside a dark rim.
    const QPoint centres[] = {{60, 300}, {220, 300}, {220, 400}, {60, 400}, {140, 300}, {220, 350}, {140, 400}, {60, 350}};
    for (const QPoint& c : centres)
        EXPECT_TRUE(regionIs(selected, QRect(c.x() - 2, c.y() - 2, 4, 4), Qt::white, 3, "knob-face"))
            << c.x() << "," << c.y();
    EXPECT_EQ(selected.pixel(300, 350), plain.pixel(300, 350)); // the second button untouched

    renderer->deselectAllButtons();
    renderer->render();
    EXPECT_EQ(drawn(), plain);
}

} // namespace
