// Editing the test menu in the renderer's view: the grid, the resize handles and their constraint,
// a scripted session of QTest mouse and key events (create, marquee, move, reorder, duplicate,
// delete) with the model checked after each step and undo restoring it, the button limit's error,
// and the highlight tags and overlay stamps checked on the bitmaps' bytes.
#include "MenuEditorTestSupport.h"
#include "MenuRendererTestProject.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditing.h"
#include "DVDUtils/MenuRenderer/VEZISubpictureOverlayManager.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "ErrorManagement/DVDErrorContext.h"

#include "../../../../Stratel/tests/StratelFixture.h"
#include "../../DataObjects/DiscTestSupport.h"
#include "../../DataObjects/Menus/MenuTestSupport.h"

#include <QApplication>
#include <QFont>
#include <QTextEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

using namespace menu_render_test;

QAVRect R(float x, float y, float w, float h) { return QAVRect{{x, y}, {w, h}}; }

TEST(MenuEditingGeometry, GridSnapsTruncatedCoordinatesToTheNearerMultipleOf20)
{
    const std::pair<float, float> cases[] = {{10, 0}, {11, 20}, {29.9f, 20}, {31, 40}, {0, 0}, {20, 20}, {-11, 0}};
    for (const auto& [in, out] : cases) {
        const VEZIPoint p = VEZIMenuRenderer::alignCoordinateToGrid(VEZIPoint{in, in});
        EXPECT_EQ(p.x, out) << in;
        EXPECT_EQ(p.y, out) << in;
    }
}

TEST(MenuEditingGeometry, HandlesAreEightPixelSquaresTestedCornersFirst)
{
    const QAVRect r = R(100, 50, 60, 40);
    // Each handle's 6 × 6 square grown by 1: its inside corner and the pixel just outside it.
    const struct {
        QPointF point;
        int32_t handle;
    } cases[] = {{{99, 49}, 1},   {{106, 56}, 1},   {{99, 83}, 6},   {{99, 66}, 4},   {{159, 66}, 5},
                 {{153, 49}, 3},  {{159, 89}, 8},   {{126, 89}, 7},  {{126, 49}, 2},  {{130, 70}, 0},
                 {{98, 49}, 0},   {{107, 57}, 0},   {{161, 91}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(VEZIMenuRendererButton::handleSquareAt(c.point, r), c.handle)
            << c.point.x() << "," << c.point.y();
    // On a rectangle so small that the squares overlap, the order decides: 1, 6, 4, 5, 3, 8, 7, 2.
    const QAVRect tiny = R(0, 0, 8, 8);
    EXPECT_EQ(VEZIMenuRendererButton::handleSquareAt({1, 1}, tiny), 1);
    EXPECT_EQ(VEZIMenuRendererButton::handleSquareAt({1, 7}, tiny), 6);
    EXPECT_EQ(VEZIMenuRendererButton::handleSquareAt({7, 4}, tiny), 5);
    EXPECT_EQ(VEZIMenuRendererButton::handleSquareAt({8, 1}, tiny), 5); // 5 before 3
    EXPECT_EQ(VEZIMenuRendererButton::handleSquareAt({8, -1}, tiny), 3);
    EXPECT_EQ(VEZIMenuRendererButton::handleSquareAt({8, 8}, tiny), 8); // below 5's square

    const QPointF locations[] = {{100, 50}, {130, 50}, {160, 50}, {100, 70}, {160, 70}, {100, 90}, {130, 90}, {160, 90}};
    for (int h = 1; h <= 8; ++h)
        EXPECT_EQ(VEZIMenuRendererButton::selectionHandleLocation(h, r), locations[h - 1]) << h;
    EXPECT_EQ(VEZIMenuRendererButton::selectionHandleLocation(9, r), QPointF(0, 0));
}

TEST(MenuEditingGeometry, TheResizeConstraintKeepsEightPixelsAndTheEastOrSouthEdge)
{
    const QRectF current(60, 300, 160, 100);
    const struct {
        bool west, north;
        QRectF target, expected;
    } cases[] = {
        {false, false, QRectF(60, 300, 100, 50), QRectF(60, 300, 100, 50)},
        {false, false, QRectF(60, 300, 3, -20), QRectF(60, 300, 8, 8)},
        {true, false, QRectF(250, 300, -30, 50), QRectF(212, 300, 8, 50)},
        {false, true, QRectF(60, 420, 50, 2), QRectF(60, 392, 50, 8)},
        {true, true, QRectF(300, 450, -80, -50), QRectF(212, 392, 8, 8)},
        // Exactly 8 wide from the west also keeps the east edge.
        {true, false, QRectF(90, 300, 8, 50), QRectF(212, 300, 8, 50)},
    };
    ButtonResizeConstraint constraint;
    for (const auto& c : cases) {
        constraint.setFromWest(c.west, c.north);
        EXPECT_EQ(constraint.validRectFromTarget(c.target, current), c.expected);
    }
}

TEST(MenuEditingGeometry, HighlightTagsEncodeTheColourCodeInBlue)
{
    const int blue[4] = {6, 4, 2, 8};
    for (int code = 0; code < 4; ++code) {
        const std::optional<QColor> tag = VEZIMenuRendererButton::highlightTagColor(code);
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->rgba(), qRgba(255, 0, blue[code], 255)) << code;
    }
    EXPECT_FALSE(VEZIMenuRendererButton::highlightTagColor(4));
    EXPECT_FALSE(VEZIMenuRendererButton::highlightTagColor(-1));
}

class AppText : public OZRAppTextReporter {
public:
    void errorDialog(const QString& message, const QString& title) override { dialogs << title + "|" + message; }
    QStringList dialogs;
};

class MenuEditing : public StratelTest {
protected:
    void SetUp() override
    {
        StratelTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(makeTestMenu(QDir(dir.path()), *disc.project, pictures, menu));
        OZR::start();
        OZR::theContext()->setTextReporter(text);
        canvas = new RecordingCanvas;
        renderer = std::make_unique<VEZIMenuRenderer>(canvas);
        canvas->release(); // the renderer keeps it
        renderer->setMenu(menu.menu, disc.project.get());
        ASSERT_EQ(renderer->getContents().size(), 5u);
        view = std::make_unique<EditorView>(renderer.get());
    }
    void TearDown() override
    {
        view.reset();
        renderer.reset();
        OZR::stop();
        StratelTest::TearDown();
    }

    // The model's buttons in order, each as "name" plus its rectangle and an asterisk when selected.
    std::vector<uint64_t> order() const
    {
        const DVDMenuInterface menus(*disc.project);
        std::vector<uint64_t> ids;
        for (uint32_t i = 0; i < menus.getNumMenuButtons(menu.menu); ++i)
            ids.push_back(menus.getMenuButtonID(menu.menu, i));
        return ids;
    }
    std::vector<uint64_t> rendererOrder() const
    {
        std::vector<uint64_t> ids;
        for (const auto& b : renderer->getContents())
            ids.push_back(b->getOID());
        return ids;
    }
    std::vector<uint64_t> selected() const
    {
        const MethodsFromInterfaceLayer ui(*disc.project);
        std::vector<uint64_t> ids;
        for (uint64_t id : order())
            if (ui.isSelected(id))
                ids.push_back(id);
        return ids;
    }
    QRectF rectOf(uint64_t id) const { return DVDButtonInterface(*disc.project).getButtonRect(id); }
    void endTurn() { Platform::EndOfTurnQueue::instance().drain(); }
    // Each button's layers lie above those of the button before it, all under the overlay.
    void expectStackedInModelOrder(const char* when) const
    {
        const auto& contents = renderer->getContents();
        for (size_t i = 1; i < contents.size(); ++i)
            EXPECT_GT(contents[i]->getButtonBottomMostLayer(), contents[i - 1]->getButtonTopMostLayer())
                << when << ", button " << i;
        for (const auto& button : contents)
            EXPECT_LT(button->getButtonTopMostLayer(), renderer->overlayLayer()->getLayerIndex()) << when;
        EXPECT_EQ(renderer->overlayLayer()->getLayerIndex(), renderer->getMaxLayerIndex()) << when;
    }
    void undo()
    {
        disc.undoLastTurn();
        endTurn();
        renderer->reloadButtonsFromModel();
    }

    void press(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mousePress(view.get(), Qt::LeftButton, m, p); }
    void move(QPoint p, Qt::KeyboardModifiers m = {})
    {
        // QTest's move carries no modifiers: the event is sent by hand with the button held.
        QMouseEvent e(QEvent::MouseMove, QPointF(p), view->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton, m);
        QCoreApplication::sendEvent(view.get(), &e);
    }
    void release(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mouseRelease(view.get(), Qt::LeftButton, m, p); }

    ScopedWidgetApplication app;
    ScopedDefaults defaults{{{QStringLiteral("DefaultMenuCanvasBGColor"), QVariant()},
                             {QStringLiteral("VEZIEnableButtonAlphaChannel"), QVariant()}}};
    QTemporaryDir dir;
    TestPictures pictures;
    DiscFixture disc;
    TestMenu menu;
    std::shared_ptr<AppText> text = std::make_shared<AppText>();
    RecordingCanvas* canvas = nullptr;
    std::unique_ptr<VEZIMenuRenderer> renderer;
    std::unique_ptr<EditorView> view;
};

TEST_F(MenuEditing, AScriptedSessionCreatesSelectsMovesReordersDuplicatesAndDeletes)
{
    const auto b = menu.buttons;
    const std::vector<uint64_t> initial = order();
    ASSERT_EQ(initial, (std::vector<uint64_t>{b[0], b[1], b[2], menu.text, menu.dropZone}));
    endTurn();

    // Create: a drag on empty space draws a button once it has moved 8 points on both axes.
    press({100, 150});
    move({104, 152});
    move({180, 151}); // far in x, not in y: still nothing
    EXPECT_EQ(order().size(), 5u);
    move({180, 230});
    release({180, 230});
    ASSERT_EQ(order().size(), 6u);
    const uint64_t created = order().back();
    EXPECT_EQ(rectOf(created), QRectF(100, 150, 81, 81)); // the 1 × 1 squares at both corners
    EXPECT_EQ(selected(), std::vector<uint64_t>{created});
    EXPECT_EQ(renderer->keyButtonOID(), created);
    EXPECT_EQ(rendererOrder(), order());
    undo();
    EXPECT_EQ(order(), initial);
    EXPECT_EQ(rendererOrder(), initial);

    // Marquee: a Ctrl-drag over the first two buttons selects them; the last one it added is the key.
    press({40, 280}, Qt::ControlModifier);
    move({60, 300}, Qt::ControlModifier);
    move({300, 420}, Qt::ControlModifier);
    release({300, 420}, Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<uint64_t>{b[0], b[1]}));
    EXPECT_EQ(renderer->keyButtonOID(), b[1]);
    ASSERT_FALSE(canvas->selections.empty());
    endTurn();

    // Move: pressing a selected button and dragging moves the whole selection, from the 2-point threshold on.
    press({350, 350});
    move({353, 350});
    move({363, 360});
    release({363, 360});
    EXPECT_EQ(rectOf(b[0]), QRectF(70, 310, 160, 100));
    EXPECT_EQ(rectOf(b[1]), QRectF(290, 310, 160, 100));
    EXPECT_EQ(rectOf(b[2]), QRectF(500, 300, 160, 100));
    EXPECT_EQ(renderer->getContents()[0]->rect(), R(70, 310, 160, 100));
    undo();
    EXPECT_EQ(rectOf(b[0]), QRectF(60, 300, 160, 100));
    EXPECT_EQ(rectOf(b[1]), QRectF(280, 300, 160, 100));

    // Keys: the arrows nudge by 1, 10 with Shift, 20 with Shift and Alt.
    QTest::keyClick(view.get(), Qt::Key_Right);
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_Left, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(rectOf(b[0]), QRectF(60 + 1 - 20, 310, 160, 100));
    undo();
    EXPECT_EQ(rectOf(b[0]), QRectF(60, 300, 160, 100));

    // Reorder: to the front keeps the selected buttons' relative order; undo puts them back.
    endTurn();
    renderer->sendSelectionToFront();
    const std::vector<uint64_t> front{b[2], menu.text, menu.dropZone, b[0], b[1]};
    EXPECT_EQ(order(), front);
    EXPECT_EQ(rendererOrder(), front);
    // The layers follow: every button lies above the one before it, the overlay on top.
    for (size_t i = 1; i < renderer->getContents().size(); ++i)
        EXPECT_GT(renderer->getContents()[i]->getButtonBottomMostLayer(),
                  renderer->getContents()[i - 1]->getButtonTopMostLayer());
    EXPECT_EQ(renderer->overlayLayer()->getLayerIndex(), renderer->getMaxLayerIndex());
    undo();
    EXPECT_EQ(order(), initial);
    EXPECT_EQ(rendererOrder(), initial);

    // Duplicate: Alt-drag on a selected button copies the selection 10 points along the drag and moves the copies.
    press({140, 350}, Qt::AltModifier);
    move({143, 351}, Qt::AltModifier); // within 4 points: nothing yet
    EXPECT_EQ(order().size(), 5u);
    move({146, 356}, Qt::AltModifier);
    move({156, 366}, Qt::AltModifier);
    release({156, 366});
    ASSERT_EQ(order().size(), 7u);
    std::vector<uint64_t> copies;
    for (uint64_t id : order())
        if (std::find(initial.begin(), initial.end(), id) == initial.end())
            copies.push_back(id);
    ASSERT_EQ(copies.size(), 2u);
    std::sort(copies.begin(), copies.end(), [&](uint64_t a, uint64_t c) { return rectOf(a).x() < rectOf(c).x(); });
    const uint64_t copy0 = copies[0], copy1 = copies[1];
    std::vector<uint64_t> selectedCopies = selected();
    std::sort(selectedCopies.begin(), selectedCopies.end(),
              [&](uint64_t a, uint64_t c) { return rectOf(a).x() < rectOf(c).x(); });
    EXPECT_EQ(selectedCopies, (std::vector<uint64_t>{copy0, copy1}));
    EXPECT_EQ(rectOf(copy0), QRectF(80, 320, 160, 100)); // 10 by the duplicate, 10 by the drag
    EXPECT_EQ(rectOf(copy1), QRectF(300, 320, 160, 100));
    EXPECT_EQ(rectOf(b[0]), QRectF(60, 300, 160, 100));
    EXPECT_TRUE(renderer->keyButtonOID() == copy0 || renderer->keyButtonOID() == copy1);
    EXPECT_EQ(rendererOrder(), order());
    endTurn();
    expectStackedInModelOrder("the copies' layers");

    // Delete: the delete key removes the selection (the copies) from the model and the stack.
    endTurn();
    QTest::keyClick(view.get(), Qt::Key_Delete);
    endTurn(); // a deletion is one complex change, taken in as the turn ends
    EXPECT_EQ(order(), initial);
    EXPECT_EQ(rendererOrder(), initial);
    EXPECT_EQ(renderer->keyButtonOID(), 0u);
    undo();
    EXPECT_EQ(order().size(), 7u);
    EXPECT_EQ(rendererOrder(), order());

    // A plain click on empty space clears the selection.
    press({20, 20});
    release({20, 20});
    EXPECT_TRUE(selected().empty());

    // Ctrl-Shift adds what the marquee touches to the selection; Ctrl alone replaces it.
    // (The copies are back after the undo: the click goes left of the first copy.)
    press({70, 310});
    release({70, 310});
    EXPECT_EQ(selected(), std::vector<uint64_t>{b[0]});
    press({480, 280}, Qt::ControlModifier | Qt::ShiftModifier);
    move({520, 320}, Qt::ControlModifier | Qt::ShiftModifier);
    release({520, 320}, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<uint64_t>{b[0], b[2]}));
    press({480, 280}, Qt::ControlModifier);
    move({520, 320}, Qt::ControlModifier);
    release({520, 320}, Qt::ControlModifier);
    EXPECT_EQ(selected(), std::vector<uint64_t>{b[2]});

    // The end of the session: the stack in the model's order under the overlay, and in the selected
    // view the selected button's bounds carry its group's selection colour in the overlay.
    expectStackedInModelOrder("at the end of the session");
    renderer->setRenderingState(1);
    const QImage* overlay = renderer->overlayManager()->getUserImageCacheContext();
    const auto at = [overlay](int x, int y) { return reinterpret_cast<const uint32_t*>(overlay->constScanLine(y))[x]; };
    const auto& tint = renderer->overlayManager()->tintTable();
    EXPECT_EQ(at(501, 350), tint[4 + 3]);
    EXPECT_EQ(at(61, 350), tint[3]);
    EXPECT_EQ(at(20, 20), tint[3]);

    // The whole end state against its tables: the model's buttons in order with their rectangles
    // and selection, the stack in the same order, and the overlay's colour indices (3 the
    // background's, + 4 where group 0's selected button is stamped).
    const struct {
        uint64_t id;
        QRectF rect;
        bool selected;
    } modelTable[] = {{b[0], QRectF(60, 300, 160, 100), false},  {b[1], QRectF(280, 300, 160, 100), false},
                      {b[2], QRectF(500, 300, 160, 100), true},  {menu.text, kTextRect, false},
                      {menu.dropZone, kDropZoneRect, false},     {copy0, QRectF(80, 320, 160, 100), false},
                      {copy1, QRectF(300, 320, 160, 100), false}};
    const std::vector<uint64_t> endOrder = order();
    ASSERT_EQ(endOrder.size(), std::size(modelTable));
    const MethodsFromInterfaceLayer ui(*disc.project);
    for (size_t i = 0; i < endOrder.size(); ++i) {
        EXPECT_EQ(endOrder[i], modelTable[i].id) << i;
        EXPECT_EQ(rectOf(endOrder[i]), modelTable[i].rect) << i;
        EXPECT_EQ(ui.isSelected(endOrder[i]), modelTable[i].selected) << i;
    }
    EXPECT_EQ(rendererOrder(), endOrder);
    EXPECT_EQ(renderer->keyButtonOID(), b[2]);
    const struct {
        QPoint p;
        int index;
    } overlayTable[] = {{{501, 350}, 4 + 3}, {{655, 395}, 4 + 3}, {{61, 350}, 3}, {{281, 350}, 3},
                        {{81, 370}, 3},      {{301, 370}, 3},     {{20, 20}, 3},  {{700, 20}, 3}};
    for (const auto& o : overlayTable)
        EXPECT_EQ(at(o.p.x(), o.p.y()), tint[o.index]) << o.p.x() << "," << o.p.y();
}

TEST_F(MenuEditing, NavigationLinksAreDrawnFromASocketToAnotherButton)
{
    DVDButtonInterface buttons(*disc.project);
    const auto b = menu.buttons;
    const Qt::KeyboardModifiers link = Qt::AltModifier | Qt::ControlModifier;
    // The right socket of the first button (10 × 20 at its right edge) to the second button.
    press({215, 350}, link);
    move({300, 350}, link);
    move({360, 350}, link);
    release({360, 350}, link);
    EXPECT_EQ(buttons.getButtonRight(b[0]), b[1]);
    EXPECT_EQ(order().size(), 5u) << "no copy was made";
    // Onto the drop zone (no DVD button) or empty space: the link is cleared.
    press({215, 350}, link);
    move({600, 100}, link);
    release({600, 100}, link);
    EXPECT_EQ(buttons.getButtonRight(b[0]), 0u);
    // The top socket links upwards.
    press({140, 305}, link);
    move({580, 330}, link);
    release({580, 330}, link);
    EXPECT_EQ(buttons.getButtonUp(b[0]), b[2]);
}

TEST_F(MenuEditing, ZOrderCommandsMoveTheSelectionOneStepOrAllTheWay)
{
    const auto b = menu.buttons;
    const uint64_t t = menu.text, d = menu.dropZone;
    MethodsFromInterfaceLayer ui(*disc.project);
    struct Case {
        const char* name;
        std::vector<uint64_t> select;
        void (VEZIMenuRenderer::*command)();
        std::vector<uint64_t> expected;
    };
    const Case cases[] = {
        {"forward with the front-most", {b[1], d}, &VEZIMenuRenderer::sendSelectionForward, {b[0], b[2], b[1], t, d}},
        {"forward, two at the front", {t, d}, &VEZIMenuRenderer::sendSelectionForward, {b[0], b[1], b[2], d, t}},
        {"backward with the back-most", {b[0], t}, &VEZIMenuRenderer::sendSelectionBackward, {b[0], b[1], t, b[2], d}},
        {"to back keeps the order", {b[2], d}, &VEZIMenuRenderer::sendSelectionToBack, {b[2], d, b[0], b[1], t}},
        {"to front keeps the order", {b[0], b[2]}, &VEZIMenuRenderer::sendSelectionToFront, {b[1], t, d, b[0], b[2]}},
    };
    for (const Case& c : cases) {
        renderer->deselectAllButtons();
        for (uint64_t id : c.select)
            ui.setSelected(id, true);
        (renderer.get()->*c.command)();
        EXPECT_EQ(order(), c.expected) << c.name;
        EXPECT_EQ(rendererOrder(), c.expected) << c.name;
        undo();
        EXPECT_EQ(order(), (std::vector<uint64_t>{b[0], b[1], b[2], t, d})) << c.name;
    }
}

TEST_F(MenuEditing, SelectionKeyButtonPassesToTheNearestSelectedButton)
{
    const auto b = menu.buttons;
    auto* b0 = renderer->getContents()[0].get();
    auto* b1 = renderer->getContents()[1].get();
    auto* b2 = renderer->getContents()[2].get();
    renderer->selectButton(b0, false);
    renderer->selectButton(b2, true);
    renderer->selectButton(b1, true);
    EXPECT_EQ(renderer->keyButtonOID(), b[1]);
    renderer->deselectButton(b1); // behind it: b0
    EXPECT_EQ(renderer->keyButtonOID(), b[0]);
    renderer->deselectButton(b0); // nothing behind: the one in front
    EXPECT_EQ(renderer->keyButtonOID(), b[2]);
    renderer->deselectButton(b2);
    EXPECT_EQ(renderer->keyButtonOID(), 0u);
    EXPECT_FALSE(renderer->hasSelection());
    renderer->selectAllButtons();
    endTurn(); // Select All is one complex change, taken in as the turn ends
    EXPECT_EQ(selected().size(), 5u);
    EXPECT_EQ(renderer->keyButtonOID(), b[0]);
    EXPECT_EQ(renderer->buttonHit({300, 320}), b[1]);
    EXPECT_EQ(renderer->buttonHit({10, 10}), 0u);
    // The selection rectangle spans the selected buttons.
    renderer->deselectAllButtons();
    renderer->selectButton(b0, false);
    renderer->selectButton(b1, true);
    EXPECT_EQ(renderer->calcSelectionRect(), R(60, 300, 380, 100));
}

TEST_F(MenuEditing, ResizingByAHandleStopsAtEightPixelsKeepingTheOppositeEdges)
{
    const uint64_t id = menu.buttons[0];
    // A click on a handle of an unselected button does nothing.
    press({62, 302});
    move({100, 330});
    release({100, 330});
    EXPECT_EQ(rectOf(id), QRectF(60, 300, 160, 100));

    renderer->selectButton(renderer->getContents()[0].get(), false);
    // The top-left handle dragged past the opposite corner: 8 × 8 at the bottom-right corner.
    press({60, 300});
    move({300, 450});
    release({300, 450});
    EXPECT_EQ(rectOf(id), QRectF(212, 392, 8, 8));
    undo();
    EXPECT_EQ(rectOf(id), QRectF(60, 300, 160, 100));

    // The right edge dragged beyond the menu is clamped to it.
    renderer->selectButton(renderer->getContents()[0].get(), false);
    press({218, 347});
    move({800, 350});
    release({800, 350});
    EXPECT_EQ(rectOf(id), QRectF(60, 300, 660, 100));
    undo();

    // With Alt a corner grows about the centre at twice the movement.
    renderer->selectButton(renderer->getContents()[0].get(), false);
    press({219, 399}, Qt::AltModifier);
    move({230, 405}, Qt::AltModifier);
    release({230, 405}, Qt::AltModifier);
    // From the handle at (220, 400): 10 and 5 points, twice that in size, the centre (140, 350) kept.
    EXPECT_EQ(rectOf(id), QRectF(50, 295, 180, 110));
    undo();

    // With Shift a corner keeps the shape's proportions, led by the larger movement (here the width).
    renderer->selectButton(renderer->getContents()[0].get(), false);
    const float ratio = renderer->getContents()[0]->shapeAspectRatio();
    ASSERT_GT(ratio, 0);
    press({219, 399}, Qt::ShiftModifier);
    move({260, 410}, Qt::ShiftModifier);
    release({260, 410}, Qt::ShiftModifier);
    const QRectF kept = rectOf(id);
    EXPECT_EQ(kept.topLeft(), QPointF(60, 300));
    EXPECT_NEAR(kept.width(), 200, 0.01);
    EXPECT_NEAR(kept.height(), 200 * ratio, 1.0); // the model keeps whole pixels
}

TEST_F(MenuEditing, DoubleClickOnATargetlessButtonSelectsIt)
{
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, QPoint(140, 350));
    EXPECT_EQ(selected(), std::vector<uint64_t>{menu.buttons[0]});
    EXPECT_TRUE(canvas->hits.empty());
}

TEST_F(MenuEditing, AFullMenuRefusesToDuplicateWithTheButtonLimitText)
{
    DVDMenuInterface menus(*disc.project);
    const DVDMenuSpecPtr spec = menus.getMenuSpec(menu.menu);
    ASSERT_TRUE(spec);
    const uint32_t limit = spec->maxButtonCount();
    while (menus.getNumMenuDVDButtons(menu.menu) < limit && isValidOID(menus.newMenuButton(menu.menu, -1))) {
    }
    ASSERT_EQ(menus.getNumMenuDVDButtons(menu.menu), limit);
    endTurn();
    renderer->reloadButtonsFromModel();
    DVDErrorContext::currentErrorContext().clear();

    renderer->selectButton(renderer->getContents()[0].get(), false);
    const size_t before = order().size();
    EXPECT_FALSE(renderer->duplicateSelection(true));
    EXPECT_EQ(order().size(), before);
    // The selection stays as it was.
    EXPECT_EQ(selected(), std::vector<uint64_t>{menu.buttons[0]});
    QCoreApplication::processEvents();
    ASSERT_EQ(text->dialogs.size(), 1);
    EXPECT_EQ(text->dialogs[0], QStringLiteral("Cannot Duplicate Button|A menu with the aspect ratio 4:3 holds at most %1 buttons.").arg(limit));
    EXPECT_FALSE(DVDErrorContext::currentErrorContext().currentError());

    // Drawing a new button on the full menu shows the model's refusal under its own title.
    const QPoint from(700, 440), to(715, 470);
    ASSERT_EQ(renderer->buttonHit(from), 0u);
    press(from);
    move(to);
    release(to);
    EXPECT_EQ(order().size(), before);
    QCoreApplication::processEvents();
    ASSERT_EQ(text->dialogs.size(), 2);
    EXPECT_EQ(text->dialogs[1], QStringLiteral("Cannot Create Button|A menu with the aspect ratio 4:3 holds at most %1 buttons.").arg(limit));

    // Text objects and drop zones do not count: duplicating one still works.
    renderer->deselectAllButtons();
    MethodsFromInterfaceLayer(*disc.project).setSelected(menu.text, true);
    EXPECT_TRUE(renderer->duplicateSelection(false));
    EXPECT_EQ(order().size(), before + 1);
}

TEST_F(MenuEditing, HighlightImagesAreTaggedAndTheOverlayIsStampedPerGroup)
{
    DVDButtonInterface buttons(*disc.project);
    const uint64_t id = menu.buttons[0];
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    buttons.setButtonText(id, DVDStyledText(QStringLiteral("Play"), {{kDVDFontAttribute, font}}));
    buttons.setIsTextPartOfHighlight(id, true);
    const int blue[4] = {6, 4, 2, 8};
    for (int code = 0; code < 4; ++code) {
        buttons.setTextHighlightColorCode(id, code);
        buttons.setButtonHighlightColorCode(id, code);
        endTurn();
        const VEZIMenuRendererButton* button = renderer->getContents()[0].get();
        const QImage textHighlight = button->textHighlightImage();
        ASSERT_FALSE(textHighlight.isNull());
        int opaque = 0, other = 0;
        for (int y = 0; y < textHighlight.height(); ++y)
            for (int x = 0; x < textHighlight.width(); ++x) {
                const QRgb p = textHighlight.pixel(x, y);
                if (p == qRgba(255, 0, blue[code], 255))
                    ++opaque;
                else if (p != 0)
                    ++other;
            }
        EXPECT_GT(opaque, 50) << code;
        EXPECT_EQ(other, 0) << "two levels only, code " << code;
        // The shape's highlight picture (the fixture's is half transparent): every drawn pixel keeps its
        // coverage and takes the tag, premultiplied (red = alpha, green 0, blue = tag × alpha / 255).
        const QImage shapeHighlight = button->highlightImage();
        int tagged = 0;
        for (int y = 0; y < shapeHighlight.height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(shapeHighlight.constScanLine(y));
            for (int x = 0; x < shapeHighlight.width(); ++x) {
                const uint32_t p = row[x];
                const int a = int(p >> 24), r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), bl = int(p & 0xFF);
                if (a == 0)
                    continue;
                ++tagged;
                ASSERT_TRUE(r == a && g == 0 && std::abs(bl - (blue[code] * a + 127) / 255) <= 1)
                    << x << "," << y << " code " << code << " pixel " << std::hex << p;
            }
        }
        EXPECT_GT(tagged, 1000) << code;
    }

    // Stamps: group × 8 + 4 selected, + 8 activated, added to the index byte inside the bounds only.
    buttons.setButtonGroup(menu.buttons[1], 2);
    buttons.setButtonInvisible(menu.buttons[2], true);
    endTurn();
    renderer->setRenderingState(1);
    const int W = 720, H = 480, stride = 4 * 720;
    std::vector<uint32_t> overlay(size_t(W) * H, 0);
    VEZISubpictureOverlayManager manager(menu.menu, disc.project.get());
    manager.configureWithOutputContext(overlay.data(), W, H, stride, nullptr);
    struct Case {
        const char* name;
        size_t button;
        bool activated;
        uint32_t index; // at the button's centre
    };
    const Case cases[] = {{"group 0 selected", 0, false, 127 + 4},
                          {"group 2 selected", 1, false, 127 + 16 + 4},
                          {"group 2 activated", 1, true, 127 + 16 + 8},
                          {"invisible", 2, false, 127}};
    for (const Case& c : cases) {
        std::fill(overlay.begin(), overlay.end(), VEZISubpictureOverlayManager::keyWord(3));
        VEZIMenuRendererButton* button = renderer->getContents()[c.button].get();
        if (c.activated)
            button->forceActivated();
        else
            button->forceSelected();
        QPainter painter(manager.getUserImageCacheContext());
        button->renderIntoOverlayContext(&painter, false, &manager);
        painter.end();
        const QAVRect r = button->rect();
        const int cx = int(r.origin.x + r.size.width / 2), cy = int(r.origin.y + r.size.height / 2);
        // Away from any highlight picture: the middle of the left edge, inside the bounds.
        const int ex = int(r.origin.x) + 1;
        EXPECT_EQ(overlay[size_t(cy) * W + size_t(ex)] & 0xFF, c.index) << c.name;
        EXPECT_EQ(overlay[size_t(cy) * W + size_t(ex)] >> 24, 3u) << c.name;
        EXPECT_EQ(overlay[size_t(int(r.origin.y) - 2) * W + size_t(cx)] & 0xFF, 127u) << c.name << " above";
        EXPECT_EQ(overlay[size_t(cy) * W + size_t(r.origin.x + r.size.width + 1)] & 0xFF, 127u) << c.name << " right";
        button->forceOff();
    }
    // Rendering state 0 stamps nothing.
    renderer->setRenderingState(0);
    std::fill(overlay.begin(), overlay.end(), VEZISubpictureOverlayManager::keyWord(3));
    VEZIMenuRendererButton* first = renderer->getContents()[0].get();
    first->forceSelected();
    QPainter painter(manager.getUserImageCacheContext());
    first->renderIntoOverlayContext(&painter, false, &manager);
    painter.end();
    EXPECT_EQ(overlay[size_t(350) * W + 61] & 0xFF, 127u);

    // Through the renderer: a selected button in the selected view shows its group's selection tint.
    renderer->setRenderingState(1);
    renderer->selectButton(first, false);
    renderer->compositeOverlay();
    const QImage* target = renderer->overlayManager()->getUserImageCacheContext();
    ASSERT_TRUE(target && !target->isNull());
    const uint32_t inside = reinterpret_cast<const uint32_t*>(target->constScanLine(350))[61];
    const uint32_t outside = reinterpret_cast<const uint32_t*>(target->constScanLine(20))[20];
    EXPECT_EQ(inside, renderer->overlayManager()->tintTable()[4 + 3]);
    EXPECT_EQ(outside, renderer->overlayManager()->tintTable()[3]);
}

TEST_F(MenuEditing, TheTextOfATextObjectIsEditedInPlaceAndAnEmptiedObjectIsDeleted)
{
    if (!app.hasWidgets())
        GTEST_SKIP() << "another application object without widgets is running";
    DVDButtonInterface buttons(*disc.project);
    const QAVRect textRect = renderer->getContents()[3]->textArea();
    const QPoint onText(int(textRect.origin.x + textRect.size.width / 2), int(textRect.origin.y + textRect.size.height / 2));
    // The first click selects the text object, the second opens its editor with the whole text selected.
    press(onText);
    release(onText);
    EXPECT_EQ(selected(), std::vector<uint64_t>{menu.text});
    EXPECT_EQ(renderer->currentEditor(), nullptr);
    press(onText);
    release(onText);
    auto* field = qobject_cast<QTextEdit*>(renderer->currentEditor());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(renderer->currentTextEditingButton(), renderer->getContents()[3].get());
    EXPECT_EQ(field->textCursor().selectedText(), QStringLiteral("Main menu"));
    EXPECT_EQ(renderer->getContents()[3]->textImageLayer(), nullptr) << "the field shows the text meanwhile";

    // Typing replaces the selection and every change reaches the model.
    QTest::keyClicks(field, QStringLiteral("Go"));
    EXPECT_EQ(buttons.getButtonText(menu.text).string(), QStringLiteral("Go"));
    // The keypad's Enter ends the session; the text is drawn again.
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(renderer->currentEditor(), nullptr);
    ASSERT_EQ(renderer->getContents().size(), 5u);
    EXPECT_NE(renderer->getContents()[3]->textImageLayer(), nullptr);

    // Emptied and left by a click elsewhere, the text object goes from the model and the stack.
    QTest::keyClick(view.get(), Qt::Key_Return);
    field = qobject_cast<QTextEdit*>(renderer->currentEditor());
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(buttons.getButtonText(menu.text).isEmpty());
    press({20, 460});
    release({20, 460});
    QCoreApplication::processEvents();
    EXPECT_EQ(renderer->currentEditor(), nullptr);
    const std::vector<uint64_t> rest{menu.buttons[0], menu.buttons[1], menu.buttons[2], menu.dropZone};
    EXPECT_EQ(order(), rest);
    EXPECT_EQ(rendererOrder(), rest);
}

} // namespace
