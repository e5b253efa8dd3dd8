// The menu editor's alignment controller: guides and their adjustments, the drag protocol's snapping
// (within 5 screen pixels and not beyond, at two zooms), Shift's constraint, Ctrl's release from the
// guides and the canvas edge; then on the test menu: a dragged button, a resized button and a newly
// drawn one snapping to the guides, the aligned hit tests, the drop highlights shown and cleared, and
// the facade handing all of it to its renderer.
#include "MenuEditorTestSupport.h"
#include "MenuRendererTestProject.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditing.h"
#include "DVDUtils/Rendering/VEZICustomLayoutManager.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include "../../../../Stratel/tests/StratelFixture.h"
#include "../../DataObjects/DiscTestSupport.h"
#include "../../DataObjects/Menus/MenuTestSupport.h"
#include "../../DataObjects/ModelTestSupport.h"
#include "../../DataObjects/PlistutilSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

using namespace menu_render_test;

// Snapping preferences for one test, restored afterwards.
struct SnapPrefs {
    explicit SnapPrefs(bool enabled = true, int32_t type = 0)
    {
        VEZIUserPreferences prefs;
        prefs.setEnableSnapFlag(enabled);
        prefs.setSnapType(type);
    }
    ScopedDefaults restore{{{QStringLiteral("EnableSnap"), QVariant()}, {QStringLiteral("SnapType"), QVariant()}}};
};

VEZIMenuEvent dragAt(QPointF p, Qt::KeyboardModifiers modifiers = {})
{
    VEZIMenuEvent e;
    e.type = VEZIMenuEvent::kLeftMouseDragged;
    e.location = p;
    e.modifiers = modifiers;
    return e;
}

VEZIMenuEvent pressAt(QPointF p)
{
    VEZIMenuEvent e;
    e.location = p;
    return e;
}

// ---- Guides ---------------------------------------------------------------------------------------------

TEST(AlignmentGuides, PositionsRoundHalvesAwayFromZeroAndHitWithinTwoScreenPixels)
{
    AlignmentGuide h = AlignmentGuide::horizontalDynamicGuide();
    h.setCoordinatePoint({3, 10.5});
    EXPECT_EQ(h.location(), 11);
    h.setCoordinatePoint({3, -10.5});
    EXPECT_EQ(h.location(), -11);
    AlignmentGuide v = AlignmentGuide::verticalDynamicGuide();
    v.setCoordinatePoint({100.4, 7});
    EXPECT_EQ(v.location(), 100);

    // 2 screen pixels at zoom 1 and zoom 2: exactly 2 misses, 1.99 hits.
    for (double scale : {1.0, 2.0}) {
        EXPECT_FALSE(v.hitByPoint({100 + 2 / scale, 0}, {scale, scale})) << scale;
        EXPECT_TRUE(v.hitByPoint({100 + 1.99 / scale, 0}, {scale, scale})) << scale;
        EXPECT_TRUE(v.hitByPoint({100 - 1.99 / scale, 0}, {scale, scale})) << scale;
    }
}

TEST(AlignmentGuides, ARectangleAdjustsByItsNearerEdgeOrItsCentreAsTheSnapTypeSays)
{
    AlignmentGuide h = AlignmentGuide::horizontalDynamicGuide();
    h.setCoordinatePoint({0, 100});
    const double none = AlignmentGuide::kNoAdjustment;
    const struct {
        QRectF rect;
        bool snap;
        int32_t type;
        double expected;
    } cases[] = {
        // Top 90 and bottom 110 equally far: the bottom edge moves onto the guide (edges only).
        {QRectF(0, 90, 10, 20), true, 2, -10},
        // Edges and centres: the centre (100) lies on the guide.
        {QRectF(0, 90, 10, 20), true, 0, 0},
        // Top 97 (3 away) and centre 127: the edge.
        {QRectF(0, 97, 10, 60), true, 0, 3},
        // A centre exactly as far as the nearer edge wins: top 94 (6), centre 106 (−6).
        {QRectF(0, 94, 10, 24), true, 0, -6},
        // Centres only: the centre, however near an edge is.
        {QRectF(0, 99, 10, 60), true, 1, -29},
        // Neither edges nor centres.
        {QRectF(0, 99, 10, 60), true, 7, none},
        // Snapping off: no movement at all.
        {QRectF(0, 99, 10, 60), false, 0, 0},
    };
    for (const auto& c : cases) {
        const QSizeF a = h.adjustmentForRect(c.rect, c.snap, c.type);
        EXPECT_EQ(a.height(), c.expected) << c.rect.y() << " type " << c.type;
        EXPECT_EQ(a.width(), c.snap ? none : 0) << c.rect.y();
    }
}

TEST(AlignmentGuides, APointAdjustsOntoTheGuideOnlyInTheDirectionItConstrains)
{
    AlignmentGuide h = AlignmentGuide::horizontalDynamicGuide();
    h.setCoordinatePoint({0, 240});
    AlignmentGuide v = AlignmentGuide::verticalDynamicGuide();
    v.setCoordinatePoint({360, 0});
    for (const QPointF& p : {QPointF(1, 2), QPointF(-3, 0.5), QPointF(500, 700)}) {
        EXPECT_EQ(h.adjustmentForPoint(p), QPointF(p.x(), 240)) << p.x() << "," << p.y();
        EXPECT_EQ(v.adjustmentForPoint(p), QPointF(360, p.y())) << p.x() << "," << p.y();
    }
}

TEST(AlignmentGuides, EqualGuidesAbsorbEachOthersExtentAndTypesNeverCompare)
{
    AlignmentGuide a = AlignmentGuide::horizontalDynamicGuide();
    a.setStartPoint({10, 50});
    a.setEndPoint({20, 50});
    AlignmentGuide b = AlignmentGuide::horizontalDynamicGuide();
    b.setStartPoint({15, 50});
    b.setEndPoint({40, 50});
    ASSERT_TRUE(a.compareToGuide(b));
    a.absorbStartEndFrom(b);
    EXPECT_EQ(a.startPoint(), QPointF(10, 50));
    EXPECT_EQ(a.endPoint(), QPointF(40, 50));
    AlignmentGuide v = AlignmentGuide::verticalDynamicGuide();
    v.setStartPoint({10, 50});
    v.setEndPoint({20, 50});
    EXPECT_FALSE(a.compareToGuide(v));
    v.absorbStartEndFrom(a);
    EXPECT_EQ(v.startPoint(), QPointF(10, 50)); // another type: unchanged
}

// ---- The drag protocol on a bare canvas -----------------------------------------------------------------

class AlignerDrag : public ::testing::Test {
protected:
    void SetUp() override { aligner.setCanvasBounds(QRectF(0, 0, 720, 480)); }
    // A 50 × 50 selection at (300, 300) pressed at (320, 320), one other object at (100, 100, 100, 50).
    void start(const std::vector<QRectF>& contents = {QRectF(100, 100, 100, 50)})
    {
        aligner.startMouseClickEvent(pressAt(press), selection, contents, 0, nullptr);
    }
    QRectF dragBy(QPointF d, Qt::KeyboardModifiers modifiers = {})
    {
        return aligner.alignSelectionRect(selection, dragAt(press + d, modifiers), 0, nullptr);
    }

    Aligner aligner;
    const QPointF press{320, 320};
    const QRectF selection{300, 300, 50, 50};
};

TEST_F(AlignerDrag, TheDynamicGuidesAreTheCanvasCentreLinesAndEachObjectsSixLines)
{
    SnapPrefs prefs;
    start();
    // Centre lines (y 240, x 360), then the object's centres (y 125, x 150) and edges (y 100, 150;
    // x 100, 200).
    std::vector<std::pair<int32_t, double>> guides;
    for (const AlignmentGuide& g : aligner.dynamicGuides())
        guides.emplace_back(g.guideType(), g.location());
    const std::vector<std::pair<int32_t, double>> expected{{1, 240}, {0, 360}, {1, 125}, {0, 150},
                                                           {1, 100}, {1, 150}, {0, 100}, {0, 200}};
    EXPECT_EQ(guides, expected);
    // Lines that coincide are one guide: an object on the canvas centre adds fewer.
    start({QRectF(335, 215, 50, 50)});
    EXPECT_EQ(aligner.dynamicGuides().size(), 6u);
    // Centres only: the centre lines and the object's two centres.
    SnapPrefs centres(true, 1);
    start();
    EXPECT_EQ(aligner.dynamicGuides().size(), 4u);
}

TEST_F(AlignerDrag, ASelectionSnapsWithinFiveScreenPixelsAndNotBeyondAtAnyZoom)
{
    SnapPrefs prefs;
    start();
    // The selection's left edge towards the object's right edge (x 200); y stays far from every guide
    // (top 330 … bottom 380, centre 355).
    const struct {
        double scale;
        double left;    // where the unsnapped left edge would be
        double snapped; // where it ends (unsnapped: moved by whole pixels, ties to even)
    } cases[] = {
        {1, 204, 200}, {1, 205, 200}, {1, 195, 200}, {1, 205.5, 206}, {1, 206, 206}, {1, 194, 194},
        {2, 202.5, 200}, {2, 202.6, 203}, {2, 197.4, 197},
    };
    for (const auto& c : cases) {
        aligner.setViewScale(c.scale, c.scale);
        const QRectF r = dragBy({c.left - selection.x(), 30});
        EXPECT_EQ(r.x(), c.snapped) << "left " << c.left << " at zoom " << c.scale;
        EXPECT_EQ(r.y(), 330) << c.left;
        EXPECT_EQ(r.size(), selection.size());
        // A snapped drag shows the guide it met, reaching from the object to the selection.
        const bool onGuide = c.snapped == 200;
        ASSERT_EQ(aligner.renderableGuides().size(), onGuide ? 1u : 0u) << c.left;
        if (onGuide) {
            EXPECT_EQ(aligner.renderableGuides()[0].location(), 200);
            EXPECT_EQ(aligner.renderableGuides()[0].startPoint(), QPointF(200, 100));
            EXPECT_EQ(aligner.renderableGuides()[0].endPoint(), QPointF(200, 380));
        }
    }
    aligner.endMouseClickEvent(dragAt({}), 0, nullptr);
    EXPECT_TRUE(aligner.renderableGuides().empty());
}

TEST_F(AlignerDrag, CtrlFollowsTheMouseShiftKeepsToEightDirectionsAndTheCanvasHoldsTheSelection)
{
    SnapPrefs prefs;
    start();
    // Ctrl: 3 pixels from the guide and not snapped, no guide shown.
    EXPECT_EQ(dragBy({203 - 300, 30}, Qt::ControlModifier).x(), 203);
    EXPECT_TRUE(aligner.renderableGuides().empty());
    // And snapping again at the next event without it.
    EXPECT_EQ(dragBy({203 - 300, 30}).x(), 200);

    SnapPrefs off(false);
    start();
    const struct {
        QPointF movement, expected;
    } shifted[] = {{{10, 3}, {10, 0}},   {{-10, -9}, {-10, -10}}, {{3, 10}, {0, 10}},  {{-10, 9}, {-10, 10}},
                   {{9, 10}, {10, 10}},  {{10, -9}, {10, -10}},   {{-3, -10}, {0, -10}}, {{0, 0}, {0, 0}}};
    for (const auto& c : shifted)
        EXPECT_EQ(dragBy(c.movement, Qt::ShiftModifier).topLeft() - selection.topLeft(), c.expected)
            << c.movement.x() << "," << c.movement.y();
    // Snapping off still follows the mouse, keeps the selection inside the canvas and makes it whole.
    EXPECT_EQ(dragBy({0.4, 0.6}).topLeft(), QPointF(300, 301));
    EXPECT_EQ(dragBy({500, 0}), QRectF(670, 300, 50, 50));
    EXPECT_EQ(dragBy({-400, -400}), QRectF(0, 0, 50, 50));
    EXPECT_TRUE(aligner.renderableGuides().empty());
}

TEST_F(AlignerDrag, APointSnapsStrictlyWithinFiveScreenPixelsAndStaysOnTheCanvas)
{
    SnapPrefs prefs;
    start({}); // a resize or a new object: the canvas centre lines only
    const struct {
        QPointF point, expected;
    } cases[] = {
        {{364.9, 100}, {360, 100}}, {{355.1, 100}, {360, 100}}, {{365, 100}, {365, 100}},
        {{100, 244.9}, {100, 240}}, {{364, 236}, {360, 240}},   {{800, 100}, {720, 100}},
        {{-30, 600}, {0, 480}},     {{100.4, 100.5}, {100, 101}},
        // Near 0 the point stays: a guide never moves it along itself.
        {{1, 100}, {1, 100}},       {{100, 2}, {100, 2}},       {{2, 1}, {2, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aligner.alignPoint(c.point, 0, nullptr), c.expected) << c.point.x() << "," << c.point.y();
    // Snapping off leaves the point as it is, also off the canvas (only made whole).
    SnapPrefs off(false);
    EXPECT_EQ(aligner.alignPoint({800.2, 100}, 0, nullptr), QPointF(800, 100));
}

// ---- On the test menu -----------------------------------------------------------------------------------

class MenuAlignment : public StratelTest {
protected:
    void SetUp() override
    {
        StratelTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(makeTestMenu(QDir(dir.path()), *disc.project, pictures, menu));
        canvas = new RecordingCanvas;
        renderer = std::make_unique<VEZIMenuRenderer>(canvas);
        canvas->release();
        renderer->setMenu(menu.menu, disc.project.get());
        ASSERT_EQ(renderer->getContents().size(), 5u);
        aligner = std::make_shared<Aligner>();
        renderer->setAlignmentController(aligner);
        view = std::make_unique<EditorView>(renderer.get());
    }
    void TearDown() override
    {
        view.reset();
        renderer.reset();
        StratelTest::TearDown();
    }
    QRectF rectOf(uint64_t id) const { return DVDButtonInterface(*disc.project).getButtonRect(id); }
    VEZIMenuRendererButton* button(uint64_t id) const
    {
        for (const auto& b : renderer->getContents())
            if (b->getOID() == id)
                return b.get();
        return nullptr;
    }
    void undo()
    {
        disc.undoLastTurn();
        Platform::EndOfTurnQueue::instance().drain();
        renderer->reloadButtonsFromModel();
    }
    void press(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mousePress(view.get(), Qt::LeftButton, m, p); }
    void move(QPoint p, Qt::KeyboardModifiers m = {})
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), view->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton, m);
        QCoreApplication::sendEvent(view.get(), &e);
    }
    void release(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mouseRelease(view.get(), Qt::LeftButton, m, p); }
    // Presses the button's centre and drags it by (dx, 0) through the threshold.
    void dragButton(uint64_t id, int dx)
    {
        const QPoint c = rectOf(id).center().toPoint();
        press(c);
        move(c + QPoint(3, 0));
        move(c + QPoint(dx, 0));
        release(c + QPoint(dx, 0));
    }

    ScopedWidgetApplication app;
    ScopedDefaults defaults{{{QStringLiteral("DefaultMenuCanvasBGColor"), QVariant()},
                             {QStringLiteral("VEZIEnableButtonAlphaChannel"), QVariant()}}};
    SnapPrefs snap;
    QTemporaryDir dir;
    TestPictures pictures;
    DiscFixture disc;
    TestMenu menu;
    RecordingCanvas* canvas = nullptr;
    std::unique_ptr<VEZIMenuRenderer> renderer;
    std::shared_ptr<Aligner> aligner;
    std::unique_ptr<EditorView> view;
};

TEST_F(MenuAlignment, ADraggedButtonSnapsToItsNeighboursEdgeWithinTheSnapDistanceOnly)
{
    const auto b = menu.buttons;
    ASSERT_EQ(rectOf(b[0]), QRectF(60, 300, 160, 100));
    // 57 to the right: its right edge 3 pixels before the next button's left edge (280): it snaps.
    dragButton(b[0], 57);
    EXPECT_EQ(rectOf(b[0]), QRectF(120, 300, 160, 100));
    EXPECT_EQ(button(b[0])->rect(), (QAVRect{{120, 300}, {160, 100}}));
    EXPECT_FALSE(aligner->isTracking());
    EXPECT_TRUE(aligner->renderableGuides().empty()); // shown only while dragging
    undo();
    EXPECT_EQ(rectOf(b[0]), QRectF(60, 300, 160, 100));
    // 50: 10 pixels before it, nothing within 5: the button goes where the mouse took it.
    dragButton(b[0], 50);
    EXPECT_EQ(rectOf(b[0]), QRectF(110, 300, 160, 100));
    undo();
    // Without the controller the drag is not snapped (and the movement up to the threshold is not
    // applied: 57 − 3).
    renderer->setAlignmentController(nullptr);
    EXPECT_EQ(aligner->renderer(), nullptr);
    dragButton(b[0], 57);
    EXPECT_EQ(rectOf(b[0]), QRectF(114, 300, 160, 100));
}

// Pulling a handle only stretches the button's layers; its content bitmap is rebuilt once, at the
// new size, as the mouse goes up.
TEST_F(MenuAlignment, ALiveResizeRebuildsTheContentOnlyAsTheMouseGoesUp)
{
    const uint64_t b0 = menu.buttons[0];
    press({140, 350});
    release({140, 350});
    ASSERT_TRUE(button(b0)->isSelected());
    const qint64 before = button(b0)->contentImage().cacheKey();
    press({219, 350});
    bool rebuiltWhileDragging = false;
    for (int x : {240, 260, 277}) {
        move({x, 350});
        rebuiltWhileDragging = rebuiltWhileDragging || button(b0)->contentImage().cacheKey() != before;
    }
    EXPECT_EQ(rectOf(b0).width(), 217) << "the drag resized the button";
    EXPECT_FALSE(rebuiltWhileDragging);
    release({277, 350});
    EXPECT_NE(button(b0)->contentImage().cacheKey(), before) << "rebuilt at the new size";
}

TEST_F(MenuAlignment, AResizeAndANewButtonSnapTheirCornersToTheGuides)
{
    const auto b = menu.buttons;
    // Select the first button, then pull its right handle (5, the square (213 … 221, 346 … 354)). A
    // resize snaps to the author's guides and the canvas centre lines only: 357 goes to 360, 277 stays.
    press({140, 350});
    release({140, 350});
    ASSERT_TRUE(button(b[0])->isSelected());
    press({219, 350});
    move({240, 350});
    move({357, 350});
    release({357, 350});
    EXPECT_EQ(rectOf(b[0]), QRectF(60, 300, 300, 100)); // right edge on x 360
    undo();
    press({219, 350});
    move({240, 350});
    move({277, 350});
    release({277, 350});
    EXPECT_EQ(rectOf(b[0]), QRectF(60, 300, 217, 100));
    undo();

    // Drawing a new button on empty space: the press 2 pixels left of the centre line starts on it.
    const uint32_t before = DVDMenuInterface(*disc.project).getNumMenuButtons(menu.menu);
    press({358, 180});
    move({362, 184});
    move({420, 238});
    release({420, 238});
    ASSERT_EQ(DVDMenuInterface(*disc.project).getNumMenuButtons(menu.menu), before + 1);
    const uint64_t created = DVDMenuInterface(*disc.project).getMenuButtonID(menu.menu, before);
    // Anchor (360, 180); the corner (420, 238) snaps to the horizontal centre line (240).
    EXPECT_EQ(rectOf(created), QRectF(360, 180, 61, 61));
}

// Counts the names the buttons tell the controller again.
class NameCountingAligner : public Aligner {
public:
    void alignedObjectChangedName(VEZIAlignedObject* object) override
    {
        ++names[object];
        Aligner::alignedObjectChangedName(object);
    }
    std::map<const VEZIAlignedObject*, int> names;
};

TEST_F(MenuAlignment, ANewLinkOrNameOfAButtonTellsTheControllerItsNameAgain)
{
    const auto counting = std::make_shared<NameCountingAligner>();
    renderer->setAlignmentController(counting);
    VEZIMenuRendererButton* first = button(menu.buttons[0]);
    VEZIMenuRendererButton* second = button(menu.buttons[1]);
    ASSERT_TRUE(first && second);
    DVDButtonInterface buttons(*disc.project);
    const auto settle = [] {
        Platform::EndOfTurnQueue::instance().drain();
        QCoreApplication::processEvents();
    };

    buttons.setButtonTarget(menu.buttons[0], menu.menu);
    settle();
    ASSERT_EQ(buttons.getButtonTarget(menu.buttons[0]), menu.menu);
    EXPECT_EQ(counting->names[first], 1) << "the new link";
    EXPECT_EQ(counting->names[second], 0) << "another button's link";

    buttons.setButtonName(menu.buttons[1], QStringLiteral("Chapters"));
    settle();
    EXPECT_EQ(counting->names[second], 1) << "the new name";
    EXPECT_EQ(second->getButtonDescription(), QStringLiteral("Chapters"));
    EXPECT_EQ(counting->names[first], 1);
}

TEST_F(MenuAlignment, HandlesAndSocketsAreTheControllersAndATextObjectHasNone)
{
    const auto b = menu.buttons;
    VEZIMenuRendererButton* first = button(b[0]);
    VEZIMenuRendererButton* text = button(menu.text);
    ASSERT_TRUE(first && text);
    // (60, 300, 160, 100): handle 2 at the top centre, 7 bottom centre, 4 left middle, 5 right middle.
    const struct {
        QPointF point;
        int32_t handle, socket;
    } cases[] = {{{140, 301}, 2, 1}, {{140, 399}, 7, 2}, {{61, 350}, 4, 3}, {{219, 350}, 5, 4},
                 {{61, 301}, 1, 0},  {{140, 350}, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(aligner->alignedObjectSelectionHandleHitTest(first, c.point), c.handle) << c.point.x();
        EXPECT_EQ(first->getNavigationSocketFromPoint(c.point), c.socket) << c.point.x();
    }
    // Only a DVD button has sockets.
    const QAVRect t = text->rect();
    const QPointF top(t.origin.x + t.size.width / 2, t.origin.y + 1);
    EXPECT_EQ(aligner->alignedObjectNavigationHandleHitTest(text, top), 0);
    EXPECT_EQ(text->getNavigationSocketFromPoint(top), 0);
    EXPECT_TRUE(aligner->isAligned(first));
    EXPECT_TRUE(aligner->isAligned(text));
}

TEST_F(MenuAlignment, APressWhereASelectedTextObjectWouldHaveAHandleReachesTheButtonUnderIt)
{
    // The text object sits just right of the first button (60, 300, 160, 100; hit up to x = 223). Without
    // a drop shadow its text rectangle is its bounds.
    DVDMenuInterface(*disc.project).setShadowRadius(menu.menu, 0);
    DVDButtonInterface(*disc.project).setButtonRect(menu.text, QRectF(221, 320, 100, 40));
    Platform::EndOfTurnQueue::instance().drain();
    renderer->reloadButtonsFromModel();
    VEZIMenuRendererButton* text = button(menu.text);
    ASSERT_TRUE(text);
    renderer->selectButton(text, false);
    // Its hit area is its bounds grown by 3 pixels; the left-middle handle square of that area would
    // reach one pixel further out, onto the button.
    const QAVRect b = text->rect();
    const QAVRect area{{b.origin.x - 3, b.origin.y - 3}, {b.size.width + 6, b.size.height + 6}};
    const QPoint onSquare(int(std::floor(area.origin.x)) - 1, int(area.origin.y + area.size.height / 2));
    ASSERT_NE(VEZIMenuRendererButton::handleSquareAt(onSquare, area), 0);
    ASSERT_TRUE(QRectF(57, 297, 166, 106).contains(onSquare)) << onSquare.x() << "," << onSquare.y();
    const QAVRect t = text->textArea();
    ASSERT_FALSE(QRectF(t.origin.x, t.origin.y, t.size.width, t.size.height).contains(onSquare)) << "off the text";
    EXPECT_EQ(text->isOnResizeHandle(onSquare, text->rect()), 0) << "a text object has no handles";
    EXPECT_FALSE(text->pointInButton(onSquare));

    press(onSquare);
    release(onSquare);
    const MethodsFromInterfaceLayer ui(*disc.project);
    EXPECT_TRUE(ui.isSelected(menu.buttons[0])) << "the press fell through to the button";
    EXPECT_FALSE(ui.isSelected(menu.text));
    EXPECT_EQ(renderer->currentEditor(), nullptr);
}

TEST_F(MenuAlignment, DropHighlightsAreDrawnOnceAndClearedByIdAndByReset)
{
    EXPECT_FALSE(renderer->isDropHighlightShown());
    renderer->showDropHighlight(true);
    renderer->showDropHighlight(true); // shown again: still one outline
    EXPECT_TRUE(renderer->isDropHighlightShown());
    EXPECT_EQ(aligner->highlightCount(), 1u);

    renderer->showDropHighlightByOID(menu.buttons[1], true);
    renderer->showDropHighlightByOID(menu.dropZone, true);
    EXPECT_TRUE(button(menu.buttons[1])->isDropHighlightShown());
    EXPECT_TRUE(button(menu.dropZone)->isDropHighlightShown());
    EXPECT_FALSE(button(menu.buttons[0])->isDropHighlightShown());
    EXPECT_EQ(aligner->highlightCount(), 3u);

    renderer->showDropHighlightByOID(menu.buttons[1], false);
    EXPECT_FALSE(button(menu.buttons[1])->isDropHighlightShown());
    EXPECT_EQ(aligner->highlightCount(), 2u);
    renderer->showDropHighlightByOID(menu.menu, false); // the menu's own
    EXPECT_FALSE(renderer->isDropHighlightShown());
    EXPECT_EQ(aligner->highlightCount(), 1u);

    renderer->showDropHighlight(true);
    renderer->dropHighlightReset();
    EXPECT_FALSE(renderer->isDropHighlightShown());
    EXPECT_FALSE(button(menu.dropZone)->isDropHighlightShown());
    EXPECT_EQ(aligner->highlightCount(), 0u);

    // Loading another menu (here: none) takes the menu's highlight away; a renderer that goes lets go
    // of the controller's drawings.
    renderer->showDropHighlight(true);
    renderer->showDropHighlightByOID(menu.buttons[2], true);
    renderer->setMenu(0, disc.project.get());
    EXPECT_EQ(aligner->highlightCount(), 0u);
    renderer->setMenu(menu.menu, disc.project.get());
    renderer->showDropHighlight(true);
    renderer.reset();
    EXPECT_EQ(aligner->renderer(), nullptr);
    EXPECT_EQ(aligner->highlightCount(), 0u);
}

// The simulator's side of a menu (only to be handed back).
struct NoPreviewController : VEZIMenuPreviewController {
    void keyDown(QKeyEvent*) override {}
    void keyUp(QKeyEvent*) override {}
    void buttonClicked(uint64_t) override {}
};

TEST_F(MenuAlignment, TheFacadeHandsTheControllerHighlightsMouseAndTextToItsRenderer)
{
    // One renderer at a time here: a renderer that goes closes the layer engine it opened.
    view.reset();
    renderer.reset();
    QAVMenuRenderer facade;
    VEZIMenuRenderer* inner = facade.menuRenderer();
    ASSERT_TRUE(inner);
    facade.setMenu(menu.menu, disc.project.get());
    AssertionCapture log;
    auto own = std::make_shared<Aligner>();
    facade.setAlignmentController(own);
    EXPECT_EQ(facade.getAlignmentController(), own.get());
    EXPECT_EQ(own->renderer(), inner);
    EXPECT_TRUE(own->isAligned(inner->getContents()[0].get()));

    facade.showDropHighlight(true);
    EXPECT_TRUE(inner->isDropHighlightShown());
    facade.showDropHighlightByOID(menu.buttons[0], true);
    EXPECT_EQ(own->highlightCount(), 2u);
    facade.dropHighlightReset();
    EXPECT_EQ(own->highlightCount(), 0u);

    NoPreviewController controller;
    facade.setPreviewController(&controller);
    EXPECT_EQ(facade.getPreviewController(), &controller);
    facade.setPreviewController(nullptr);
    ASSERT_NE(facade.getTextLayoutManager(), nullptr);
    EXPECT_EQ(facade.getTextLayoutManager(), inner->getTextLayoutManager());
    facade.controlTextDidChange(nullptr); // nothing being edited: nothing happens

    // A release on empty space clears the selection, with or without the view's event.
    MethodsFromInterfaceLayer ui(*disc.project);
    ui.setSelected(menu.buttons[1], true);
    ASSERT_TRUE(inner->hasSelection());
    facade.mouseUp({10, 10}, nullptr);
    EXPECT_FALSE(inner->hasSelection());
    ui.setSelected(menu.buttons[1], true);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    facade.mouseUp({10, 10}, &up);
    EXPECT_FALSE(inner->hasSelection());
    // A press without a canvas view starts nothing.
    facade.mouseDown({10, 10}, nullptr);
    EXPECT_EQ(inner->currentGesture(), nullptr);
    EXPECT_EQ(log.count(), 0);
    facade.setMenu(0, disc.project.get());
}

} // namespace

namespace {

// The summed alpha of the picture inside the rectangle.
int64_t alphaIn(const QImage& image, const QRect& r)
{
    int64_t sum = 0;
    const QRect clipped = r.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

TEST_F(MenuAlignment, WhileATextIsEditedItsShadowIsDrawnLiveUnderTheField)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "another application object without widgets is running";
    DVDButtonInterface(*disc.project).setButtonHasTextShadow(menu.text, true);
    VEZIMenuRendererButton* text = button(menu.text);
    ASSERT_TRUE(text);
    ASSERT_NE(text->textShadowLayer(), nullptr);
    const QSize outside = text->textShadowImage().size(); // the text's own size when not editing
    ASSERT_LT(outside.width(), 720);

    ASSERT_NE(text->beginTextEditSessionWithSelection(false), nullptr);
    // The field shows the text; the shadow is a menu-sized picture right under it.
    EXPECT_EQ(text->textImageLayer(), nullptr);
    ASSERT_NE(text->textShadowLayer(), nullptr);
    EXPECT_EQ(text->textShadowImage().size(), QSize(720, 480));
    const QAVRect r = text->textArea();
    const QRect around(int(r.origin.x) - 10, int(r.origin.y) - 10, int(r.size.width) + 30, int(r.size.height) + 30);
    const int64_t before = alphaIn(text->textShadowImage(), around);
    EXPECT_GT(before, 0);
    EXPECT_EQ(alphaIn(text->textShadowImage(), QRect(0, 250, 720, 230)), 0); // nothing far from the text

    // Typing draws it again: more text, more shadow.
    auto* field = qobject_cast<QTextEdit*>(renderer->currentEditor());
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral(" WWWW"));
    EXPECT_EQ(DVDButtonInterface(*disc.project).getButtonText(menu.text).string(), QStringLiteral("Main menu WWWW"));
    ASSERT_NE(text->textShadowLayer(), nullptr);
    EXPECT_EQ(text->textShadowImage().size(), QSize(720, 480));
    EXPECT_GT(alphaIn(text->textShadowImage(), QRect(0, 0, 720, 250)), before);

    // Ending the session draws the text and its shadow at the text's size again.
    EXPECT_TRUE(renderer->endCurrentTextEditSession());
    EXPECT_NE(text->textImageLayer(), nullptr);
    ASSERT_NE(text->textShadowLayer(), nullptr);
    EXPECT_LT(text->textShadowImage().width(), 720);
}

// A text emptied and typed into again keeps the button's text style: the field types in the attributes
// the model gives the button's text, whether it was empty as the session began or became empty in it.
TEST_F(MenuAlignment, TypingIntoAnEmptyTextWritesItInTheButtonsTextAttributes)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "another application object without widgets is running";
    DVDButtonInterface buttons(*disc.project);
    const QColor colour(200, 30, 40);
    QVariantMap attributes = buttons.getButtonTextAttributes(menu.text);
    QFont font = attributes.value(kDVDFontAttribute).value<QFont>();
    font.setItalic(true);
    attributes.insert(kDVDFontAttribute, font);
    attributes.insert(kDVDForegroundColorAttribute, colour);
    buttons.setButtonTextAttributes(menu.text, attributes);
    const auto typedAs = [&](const QString& typed) {
        const DVDStyledText text = buttons.getButtonText(menu.text);
        EXPECT_EQ(text.string(), typed);
        const QVariantMap a = text.attributesAt(0);
        EXPECT_EQ(a.value(kDVDForegroundColorAttribute).value<QColor>(), colour) << typed.toStdString();
        EXPECT_TRUE(a.value(kDVDFontAttribute).value<QFont>().italic()) << typed.toStdString();
    };

    buttons.setButtonText(menu.text, DVDStyledText());
    Platform::EndOfTurnQueue::instance().drain();
    VEZIMenuRendererButton* text = button(menu.text);
    ASSERT_TRUE(text);
    ASSERT_NE(text->beginTextEditSessionWithSelection(false), nullptr);
    auto* field = qobject_cast<QTextEdit*>(renderer->currentEditor());
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("Go"));
    typedAs(QStringLiteral("Go"));

    // Emptied from elsewhere while the field is open (an undo of the typing, say).
    buttons.setButtonText(menu.text, DVDStyledText());
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(renderer->currentEditor(), field);
    QTest::keyClicks(field, QStringLiteral("Up"));
    typedAs(QStringLiteral("Up"));
    EXPECT_TRUE(renderer->endCurrentTextEditSession());
}

} // namespace

namespace {

// ---- The author's guides ------------------------------------------------------------------------------

// Records what the aligner puts into and takes out of the overlay drawings.
class GuideLineRecorder : public QAVRendererImpl {
public:
    void insertOverlayDrawing(VEZICompositeDrawing* d, VEZICompositeDrawing*) override { drawings.push_back(d); }
    void removeOverlayDrawing(VEZICompositeDrawing* d) override { std::erase(drawings, d); }
    void flushOverlay() override { ++flushes; }
    std::vector<VEZICompositeDrawing*> drawings;
    int flushes = 0;
};

// The line's two ends in overlay coordinates.
std::pair<QPointF, QPointF> guideLineEnds(const VEZICompositeLine* line)
{
    const QAVRect& r = line->region();
    return {QPointF(r.origin.x, r.origin.y), QPointF(r.origin.x + r.size.width, r.origin.y + r.size.height)};
}

class MenuGuides : public MenuAlignment {
protected:
    void SetUp() override
    {
        MenuAlignment::SetUp();
        if (HasFatalFailure())
            return;
        lines.setRenderer(&recorder);
        lines.setCanvasBounds(QRectF(0, 0, 720, 480));
        lines.setViewScale(2, 2);
        // A horizontal guide whose stored offset is not a whole pixel, and a vertical one.
        DVDMenuInterface menus(*disc.project);
        DVDThemeInterface themes(*disc.project);
        horizontal = menus.newMenuGuide(menu.menu, -1);
        vertical = menus.newMenuGuide(menu.menu, -1);
        ASSERT_TRUE(isValidOID(horizontal) && isValidOID(vertical));
        themes.setGuideType(horizontal, 1);
        themes.setGuideOffet(horizontal, 240.4f);
        themes.setGuideType(vertical, 0);
        themes.setGuideOffet(vertical, 180);
        Platform::EndOfTurnQueue::instance().drain();
    }
    void TearDown() override
    {
        lines.setRenderer(nullptr);
        MenuAlignment::TearDown();
    }
    std::pair<QPointF, QPointF> ends(DVDOID guide) const
    {
        const VEZICompositeLine* line = lines.guideLine(guide);
        return line ? guideLineEnds(line) : std::pair<QPointF, QPointF>{};
    }

    ScopedDefaults guidePrefs{{{QStringLiteral("ShowGuides"), QVariant()}, {QStringLiteral("GuideColor"), QVariant()}}};
    GuideLineRecorder recorder;
    Aligner lines;
    DVDOID horizontal = 0, vertical = 0;
};

TEST_F(MenuGuides, TheAuthorsGuidesAreDrawnAcrossTheCanvasAtTheZoomWithoutWritingTheModel)
{
    MethodsFromInterfaceLayer ui(*disc.project);
    const float storedUnit = ui.getFloatProperty(horizontal, QStringLiteral("GuideOffset"));
    const bool couldUndo = disc.undo->canUndo();
    lines.updateOverlayForEditorObject(menu.menu, disc.project.get());
    ASSERT_EQ(lines.guideLineCount(), 2u);
    // Zoom 2: y 240 (from 240.4) at 480 across the canvas's 1440 overlay pixels; x 180 at 360.
    EXPECT_EQ(ends(horizontal), std::make_pair(QPointF(0, 480), QPointF(1440, 480)));
    EXPECT_EQ(ends(vertical), std::make_pair(QPointF(360, 0), QPointF(360, 960)));
    EXPECT_EQ(recorder.drawings.size(), 2u);
    EXPECT_GT(recorder.flushes, 0);
    // The guide colour (the default 238, 240, 5), solid, one pixel.
    EXPECT_EQ(lines.guideLine(vertical)->color(), QColor(238, 240, 5));
    EXPECT_EQ(lines.guideLine(vertical)->linePattern(), 0);
    EXPECT_EQ(lines.guideLine(vertical)->stroke(), 1.0f);
    // Reading the guides (for drawing and for every snap) wrote nothing: the fraction is kept.
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(ui.getFloatProperty(horizontal, QStringLiteral("GuideOffset")), storedUnit);
    EXPECT_NEAR(storedUnit * 480, 240.4, 1e-3) << "the fraction of the height, as set";
    EXPECT_EQ(disc.undo->canUndo(), couldUndo);

    // Another zoom moves the same lines.
    lines.setViewScale(1, 1);
    lines.updateOverlayForEditorObject(menu.menu, disc.project.get());
    EXPECT_EQ(ends(vertical), std::make_pair(QPointF(180, 0), QPointF(180, 480)));
    EXPECT_EQ(recorder.drawings.size(), 2u);

    // "ShowGuides" off takes them away; on draws them again.
    VEZIUserPreferences().setShowGuidesFlag(false);
    lines.deleteOverlayLayersForEditorObject(menu.menu, disc.project.get());
    EXPECT_EQ(lines.guideLineCount(), 0u);
    EXPECT_TRUE(recorder.drawings.empty());
    lines.updateOverlayForEditorObject(menu.menu, disc.project.get());
    EXPECT_EQ(lines.guideLineCount(), 0u) << "not drawn while hidden";
    VEZIUserPreferences().setShowGuidesFlag(true);
    lines.createOverlayLayersForEditorObject(menu.menu, disc.project.get());
    EXPECT_EQ(lines.guideLineCount(), 2u);

    // A new guide colour recolours the author's lines at once.
    VEZIUserPreferences().setGuideColor(VEZIColor::fromRGB255(0, 0, 255));
    EXPECT_EQ(lines.guideLine(horizontal)->color(), QColor(0, 0, 255));
    EXPECT_EQ(lines.guideLine(vertical)->color(), QColor(0, 0, 255));
}

TEST_F(MenuGuides, GuideChangesOfTheMenuAndTheirUndoRedrawTheLinesAndOtherMenusDrawNothing)
{
    lines.updateOverlayForEditorObject(menu.menu, disc.project.get());
    ASSERT_EQ(lines.guideLineCount(), 2u);
    DVDThemeInterface themes(*disc.project);

    // A moved guide's line follows; undo puts it back.
    themes.setGuideOffet(vertical, 200);
    EXPECT_EQ(ends(vertical).first, QPointF(400, 0));
    undo();
    EXPECT_EQ(ends(vertical).first, QPointF(360, 0));

    // A deleted guide's line goes; undoing the deletion draws it again.
    std::vector<AlignmentGuide> guides = lines.persistentGuidesInEditorObject(menu.menu, disc.project.get());
    ASSERT_EQ(guides.size(), 2u);
    AlignmentGuide& stored = guides[1];
    ASSERT_EQ(stored.guideID(), vertical);
    EXPECT_FALSE(stored.deleteFromEditorObject(menu.menu + 1, disc.project.get())) << "another menu's request";
    ASSERT_TRUE(stored.deleteFromEditorObject(menu.menu, disc.project.get()));
    EXPECT_EQ(stored.guideID(), 0u);
    EXPECT_FALSE(stored.deleteFromEditorObject(menu.menu, disc.project.get())) << "deleted already";
    EXPECT_EQ(lines.guideLine(vertical), nullptr);
    EXPECT_EQ(recorder.drawings.size(), 1u);
    undo();
    ASSERT_NE(lines.guideLine(vertical), nullptr);
    EXPECT_EQ(ends(vertical).first, QPointF(360, 0));

    // A new guide starts at 0 (being pulled out of a ruler): no line until it is placed; undoing its
    // creation takes the line away.
    const std::optional<AlignmentGuide> added =
        AlignmentGuide::newGuideForEditorObject(menu.menu, disc.project.get(), true);
    ASSERT_TRUE(added);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(themes.getGuideType(added->guideID()), 1);
    EXPECT_EQ(lines.guideLine(added->guideID()), nullptr);
    AlignmentGuide placed = *added;
    placed.setPersistentCoordinatePoint({10, 99.5}, disc.project.get());
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_NEAR(themes.getGuideOffet(added->guideID()), 100, 1e-3);
    EXPECT_EQ(ends(added->guideID()).first, QPointF(0, 200));
    for (int step = 0; step < 4 && DVDMenuInterface(*disc.project).getNumMenuGuides(menu.menu) > 2; ++step)
        undo();
    ASSERT_EQ(DVDMenuInterface(*disc.project).getNumMenuGuides(menu.menu), 2u);
    EXPECT_EQ(lines.guideLine(added->guideID()), nullptr);

    // Guides of another menu draw nothing here, added or moved.
    DVDMenuInterface menus(*disc.project);
    const DVDOID other = menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(other));
    const DVDOID elsewhere = menus.newMenuGuide(other, -1);
    themes.setGuideOffet(elsewhere, 50);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(lines.guideLine(elsewhere), nullptr);
    EXPECT_EQ(lines.guideLineCount(), 2u);
    // Showing that menu takes this menu's lines away and draws its own.
    lines.updateOverlayForEditorObject(other, disc.project.get());
    EXPECT_EQ(lines.guideLineCount(), 1u);
    EXPECT_NE(lines.guideLine(elsewhere), nullptr);
    EXPECT_EQ(recorder.drawings.size(), 1u);
}

TEST_F(MenuGuides, TheAuthorsGuideWinsATieWithADynamicGuide)
{
    // The selection (300, 300, 50, 50) dragged so that its left edge lies at 203: the neighbour's
    // right edge (a dynamic guide at 200) and the author's vertical guide at 206 are both 3 away.
    DVDThemeInterface(*disc.project).setGuideOffet(vertical, 206);
    const QRectF selection(300, 300, 50, 50);
    const QPointF press(320, 320);
    const auto drag = [&] {
        lines.startMouseClickEvent(pressAt(press), selection, {QRectF(100, 100, 100, 50)}, menu.menu,
                                   disc.project.get());
        return lines.alignSelectionRect(selection, dragAt(press + QPointF(203 - 300, 10)), menu.menu,
                                        disc.project.get());
    };
    lines.setViewScale(1, 1);
    EXPECT_EQ(drag().x(), 206);
    // Without the author's guide the dynamic one catches it, and shows while snapped.
    DVDThemeInterface(*disc.project).setGuideOffet(vertical, 400);
    EXPECT_EQ(drag().x(), 200);
    EXPECT_EQ(lines.renderableGuides().size(), 1u);
}

TEST_F(MenuGuides, AHighlightWithoutAStrokeIsAThreePixelOutline)
{
    for (float stroke : {-1.0f, 0.0f, 2.0f}) {
        const auto highlight = lines.createHighlightForRect(QRectF(0, 0, 720, 480), true, stroke, std::nullopt);
        ASSERT_TRUE(highlight);
        EXPECT_EQ(highlight->stroke(), stroke > 0 ? stroke : 3.0f) << stroke;
        lines.removeHighlight(highlight);
    }
    EXPECT_TRUE(recorder.drawings.empty());
}

TEST_F(MenuGuides, PlistutilReadsTheSavedGuidesAsStored)
{
    MethodsFromInterfaceLayer ui(*disc.project);
    QTemporaryDir saveDir;
    DVDProjectStore store(*disc.project);
    ASSERT_TRUE(store.saveProjectData(saveDir.filePath(QStringLiteral("Guides"))));
    const QVariant tree = plistutilRead(store.getPath() + QStringLiteral("/Contents/Resources/ObjectDataB"));
    // Every saved object with a "GuideOffset" property, wherever it lies in the tree, by offset.
    std::vector<std::pair<double, QString>> saved;
    std::string seen;
    std::function<void(const QVariant&)> walk = [&](const QVariant& v) {
        if (v.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = v.toMap();
            const QVariantMap properties = map.value(QStringLiteral("Properties")).toMap();
            if (properties.contains(QStringLiteral("GuideOffset"))) {
                saved.emplace_back(properties.value(QStringLiteral("GuideOffset")).toDouble(),
                                   properties.value(QStringLiteral("GuideType")).toString());
                for (auto it = properties.cbegin(); it != properties.cend(); ++it)
                    seen += it.key().toStdString() + "=" + it.value().toString().toStdString() + " ";
                seen += "| ";
            }
            for (const QVariant& child : map)
                walk(child);
        } else if (v.typeId() == QMetaType::QVariantList) {
            for (const QVariant& child : v.toList())
                walk(child);
        }
    };
    walk(tree);
    ASSERT_EQ(saved.size(), 2u) << seen;
    std::sort(saved.begin(), saved.end());
    // Unit offsets, the fraction of the menu's width or height, as the model holds them: the vertical
    // guide at 180 of 720, the horizontal one at 240.4 of 480 (its fraction kept); the type by its
    // choice's name.
    EXPECT_NEAR(saved[0].first, ui.getFloatProperty(vertical, QStringLiteral("GuideOffset")), 1e-6) << seen;
    EXPECT_NEAR(saved[0].first, 180.0 / 720, 1e-4) << seen;
    EXPECT_EQ(saved[0].second, QStringLiteral("Vertical")) << seen;
    EXPECT_NEAR(saved[1].first, ui.getFloatProperty(horizontal, QStringLiteral("GuideOffset")), 1e-6) << seen;
    EXPECT_NEAR(saved[1].first, 240.4 / 480, 1e-4) << seen;
    EXPECT_EQ(saved[1].second, QStringLiteral("Horizontal")) << seen;
}

} // namespace
