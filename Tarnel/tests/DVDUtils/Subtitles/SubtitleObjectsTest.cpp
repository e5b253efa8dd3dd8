// The subpicture-button objects of a highlight marker (geometry of body, handles and sockets, colour
// sets, tooltip, model messages, resizing that never reaches a zero size), the subtitle layout
// manager's colours and the preview's fade rule.
#include "../../DataObjects/ModelTestSupport.h"
#include "../../DataObjects/Tracks/TrackTestSupport.h"

#include "DVDUtils/MenuRenderer/VEZISubpictureOverlayManager.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DVDUtils/Subtitles/VEZISubtitleLayoutManager.h"
#include "DVDUtils/Subtitles/VEZISubtitleObject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>

using namespace track_test;

namespace {

// Records what the objects tell the alignment controller and answers fixed handle and socket numbers.
struct RecordingAligner : VEZIAlignmentController {
    void alignedObjectChangedStatus(VEZIAlignedObject*) override { calls.push_back("status"); }
    void alignedObjectChangedBounds(VEZIAlignedObject* o) override
    {
        calls.push_back("bounds");
        lastFrame = o->alignedFrame();
    }
    void alignedObjectChangedName(VEZIAlignedObject* o) override
    {
        calls.push_back("name");
        lastName = o->getButtonDescription();
    }
    void alignedObjectChangedOutlineVisibility(VEZIAlignedObject*) override { calls.push_back("outline"); }
    void alignedObjectRemoved(VEZIAlignedObject*) override { calls.push_back("removed"); }
    int32_t alignedObjectSelectionHandleHitTest(const VEZIAlignedObject*, const QPointF&) const override { return 7; }
    int32_t alignedObjectNavigationHandleHitTest(const VEZIAlignedObject*, const QPointF&) const override { return 4; }
    QPointF alignPoint(QPointF point, DVDOID, DVDProject*) override { return {std::round(point.x() / 10) * 10, point.y()}; }
    void startMouseClickEvent(QPointF, const QRectF&, bool, DVDOID, DVDProject*) override { calls.push_back("start"); }
    void endMouseClickEvent(DVDOID, DVDProject*) override { calls.push_back("end"); }
    std::vector<std::string> calls;
    QRectF lastFrame;
    QString lastName;
};

struct Host : VEZISubtitleObjectHost {
    VEZIAlignmentController* getAlignmentController() const override { return aligner; }
    DVDProject* project() const override { return p; }
    QSizeF hostOverlaySize() const override { return {720, 480}; }
    int32_t getRenderingState() const override { return state; }
    DVDOID getMenuHighlightInfoID() const override { return highlight; }
    DVDOID getSubtitleProperty() const override { return 0; }
    void setKeyButtonOID(DVDOID oid) override { key = oid; }
    void tintOverlay() override { ++tints; }
    void compositeOverlay() override { ++composites; }
    void deselectAllButtons() override { ++deselects; }
    DVDProject* p = nullptr;
    VEZIAlignmentController* aligner = nullptr;
    int32_t state = 0;
    DVDOID highlight = 0;
    DVDOID key = 0;
    int tints = 0, composites = 0, deselects = 0;
};

struct ButtonFixture : InterfaceFixture {
    ButtonFixture() : buttons(*project), markers(*project)
    {
        marker = addMarker(10 * second, kChapterCell | kHighlight);
        button = markers.newMarkerButton(marker->getID(), -1);
        host.p = project.get();
        host.highlight = markers.getMarkerHighlightInfoID(marker->getID());
        buttons.setButtonRect(button, QRectF(100, 50, 40, 30));
        Platform::EndOfTurnQueue::instance().drain();
    }
    DVDButtonInterface buttons;
    DVDMarkerInterface markers;
    DVDMarker* marker = nullptr;
    DVDOID button = 0;
    Host host;
};

TEST(VEZISubtitleEditorSPButtonObject, HitTestsOfBodyHandlesAndSockets)
{
    ButtonFixture f;
    ASSERT_TRUE(f.button);
    VEZISubtitleEditorSPButtonObject object(&f.host, f.button, f.project.get());
    ASSERT_EQ(object.rect(), QRectF(100, 50, 40, 30));

    // The body is grown by 3; the grown rectangle's right and bottom edges are outside.
    const struct {
        QPointF p;
        bool in;
    } body[] = {{{97, 47}, true}, {{142.9, 82.9}, true}, {{143, 60}, false}, {{120, 83}, false}, {{96.9, 60}, false}};
    for (const auto& c : body)
        EXPECT_EQ(object.pointInButton(c.p), c.in) << c.p.x() << "," << c.p.y();
    EXPECT_TRUE(object.pointInObject({100, 50}));
    EXPECT_FALSE(object.pointInObject({140, 60}));

    // Handles: 8 × 8 squares; on a button smaller than 12 × 12 they overlap and the order decides.
    EXPECT_EQ(object.isOnResizeHandle({99, 49}), 1);
    EXPECT_EQ(object.isOnResizeHandle({138, 78}), 8);
    EXPECT_EQ(object.isOnResizeHandle({120, 52}), 2);
    EXPECT_EQ(object.isOnResizeHandle({120, 65}), 0);
    f.buttons.setButtonRect(f.button, QRectF(0, 0, 8, 8));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(object.rect(), QRectF(0, 0, 8, 8));
    // On a tiny button the squares overlap; the test order 1, 6, 4, 5, 3, 8, 7, 2 decides.
    const struct {
        QPointF p;
        int32_t handle;
    } tiny[] = {{{0, 0}, 1}, {{6.5, 6.5}, 1}, {{0, 8}, 6}, {{8, 0.5}, 5}, {{8.5, -0.5}, 3}, {{8, 8}, 8}, {{10, 10}, 0}};
    for (const auto& c : tiny)
        EXPECT_EQ(object.isOnResizeHandle(c.p), c.handle) << c.p.x() << "," << c.p.y();

    // Sockets 10 × 20: left 3, right 4, up 1, down 2.
    f.buttons.setButtonRect(f.button, QRectF(100, 50, 60, 60));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(object.getNavigationSocketFromPoint({101, 80}), 3);
    EXPECT_EQ(object.getNavigationSocketFromPoint({158, 80}), 4);
    EXPECT_EQ(object.getNavigationSocketFromPoint({130, 51}), 1);
    EXPECT_EQ(object.getNavigationSocketFromPoint({130, 108}), 2);
    EXPECT_EQ(object.getNavigationSocketFromPoint({130, 80}), 0);
    // Cursor rectangles flipped into an upward view of height 480: top 70 goes to 480 − 70 − 20.
    EXPECT_EQ(object.addButtonNavigationCursorRects(480).front(), QRectF(100, 390, 10, 20));
    // The highlight rectangle is bottom-up in the overlay.
    EXPECT_EQ(object.getHighlightRect(), QRectF(100, 480 - 110, 60, 60));
}

TEST(VEZISubtitleEditorSPButtonObject, ColourSetsFollowTheGroupAndTheTooltipNamesTheJump)
{
    ButtonFixture f;
    DVDThemeInterface themes(*f.project);
    for (int32_t set = 0; set < 6; ++set) {
        const BColorInfo info = 0x11111111u * uint32_t(set + 1);
        themes.setHighlightColorInfo(f.host.highlight, set, &info);
    }
    Platform::EndOfTurnQueue::instance().drain();
    VEZISubtitleEditorSPButtonObject object(&f.host, f.button, f.project.get());
    for (uint8_t group : {0, 1, 2}) {
        f.buttons.setButtonGroup(f.button, group);
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(object.buttonGroup(), group);
        EXPECT_EQ(object.selectionColorInfo(), 0x11111111u * uint32_t(2 * group + 1)) << int(group);
        EXPECT_EQ(object.actionColorInfo(), 0x11111111u * uint32_t(2 * group + 2)) << int(group);
    }
    f.buttons.setButtonName(f.button, QStringLiteral("Play"));
    Platform::EndOfTurnQueue::instance().drain();
    const QString tip = object.stringForToolTip();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Play > "))) << tip.toStdString();
    EXPECT_EQ(object.tooltipRect(), object.rect());
    f.host.state = 3;
    EXPECT_TRUE(object.tooltipRect().isNull());
}

TEST(VEZISubtitleEditorSPButtonObject, FollowsTheModelAndDrawsOnlyWhenItShould)
{
    ButtonFixture f;
    VEZISubtitleEditorSPButtonObject object(&f.host, f.button, f.project.get());
    EXPECT_FALSE(object.isSelected());
    MethodsFromInterfaceLayer(*f.project).setSelected(f.button, true);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(object.isSelected());
    const int tints = f.host.tints;
    MethodsFromInterfaceLayer(*f.project).setSelected(f.button, true); // the same value again: no redraw
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.host.tints, tints);

    VEZISubpictureOverlayManager overlay(f.track->getID(), f.project.get());
    const struct {
        int32_t state;
        bool invisible;
        bool ignore;
        bool drawn;
    } cases[] = {{0, false, false, false}, {1, false, false, true}, {2, false, false, true},
                 {3, false, false, true},  {4, false, false, false}, {1, true, false, false},
                 {1, false, true, false}};
    for (const auto& c : cases) {
        f.host.state = c.state;
        f.buttons.setButtonInvisible(f.button, c.invisible);
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(object.renderIntoOverlayContext(c.ignore, &overlay), c.drawn)
            << c.state << " " << c.invisible << " " << c.ignore;
    }
    object.forceOff();
    f.host.state = 1;
    EXPECT_FALSE(object.renderIntoOverlayContext(false, &overlay));
}

TEST(VEZISubtitleEditorSPButtonObject, ResizingByHandleNeverReachesAZeroSize)
{
    const QRectF start(100, 100, 40, 20);
    const QPointF s(140, 120); // the drag began on the bottom-right corner
    const struct {
        int32_t handle;
        QPointF p;
        bool shift, option;
        QRectF expected;
    } cases[] = {
        {8, {150, 125}, false, false, {100, 100, 50, 25}},
        {1, {150, 125}, false, false, {110, 105, 30, 15}},
        {5, {150, 120}, false, true, {90, 100, 60, 20}},   // about the centre, twice as fast
        {8, {150, 120}, true, false, {100, 100, 50, 50}},  // farther from X0 than from Y0: h = max(w, h)
        {7, {140, 130}, true, false, {105, 100, 30, 30}},  // squared on the height, centred
        {1, {200, 125}, false, false, {132, 105, 8, 15}},  // past the right edge: the smallest width, right edge kept
        {2, {140, 150}, false, false, {100, 112, 40, 8}},  // past the bottom: the smallest height, bottom kept
        {8, {90, 70}, false, false, {100, 100, 8, 8}},
    };
    for (const auto& c : cases) {
        const QRectF r = VEZISubtitleEditorSPButtonObject::resizedRect(c.handle, start, s, c.p, c.shift, c.option);
        EXPECT_EQ(r, c.expected) << c.handle << " to " << c.p.x() << "," << c.p.y();
        EXPECT_GT(r.width(), 0);
        EXPECT_GT(r.height(), 0);
    }

    // Through the mouse: only a selected button resizes; the model never sees an empty rectangle.
    ButtonFixture f;
    VEZISubtitleEditorSPButtonObject object(&f.host, f.button, f.project.get());
    f.host.state = 1;
    ASSERT_TRUE(object.processMouseDown({99, 49}, false, false, false, 1));
    EXPECT_FALSE(object.isResizing()); // an unselected button has no handles: the click selects it
    object.mouseUp();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.buttons.getButtonRect(f.button), QRectF(100, 50, 40, 30));
    ASSERT_TRUE(object.isSelected());
    ASSERT_TRUE(object.processMouseDown({99, 49}, false, false, false, 1));
    EXPECT_TRUE(object.isResizing());
    object.mouseDragged({99, 49}, false, false, false);
    object.mouseDragged({300, 300}, false, false, false);
    object.mouseUp();
    Platform::EndOfTurnQueue::instance().drain();
    const QRectF after = f.buttons.getButtonRect(f.button);
    EXPECT_EQ(after.width(), 8);
    EXPECT_EQ(after.height(), 8);
    EXPECT_EQ(after.right(), 140);
    EXPECT_EQ(after.bottom(), 80);
}

TEST(VEZISubtitleLayoutManager, ColoursUnpackFromWordsAndAlphaCodes)
{
    VEZISubtitleLayoutManager manager;
    manager.setTextRGB(0xFF8000u, 15);
    manager.setOutline1RGB(0x0000FFu, 0x10F); // only the low 8 bits of the code count
    manager.setOutline2RGB(0x336699u, 0);
    EXPECT_FLOAT_EQ(manager.m_TextRed, 1.0f);
    EXPECT_FLOAT_EQ(manager.m_TextGreen, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(manager.m_TextAlpha, 1.0f);
    EXPECT_FLOAT_EQ(manager.m_Outline1Blue, 1.0f);
    EXPECT_FLOAT_EQ(manager.m_Outline1Alpha, 1.0f);
    EXPECT_FLOAT_EQ(manager.m_Outline2Green, 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(manager.m_Outline2Alpha, 0.0f);
}

TEST(VEZISubtitleEditorCompositor, FadeStepsInSixtyTwoThousandths)
{
    constexpr uint64_t F = 900900; // one NTSC frame
    SEC_SubtitleParams p;
    p.mCurrentSubtitleFadeInStartTime = 10 * F;
    p.mCurrentSubtitleFadeInEndTime = 13 * F;
    p.mCurrentSubtitleFadeOutStartTime = 100 * F;
    p.mCurrentSubtitleFadeOutEndTime = 104 * F;
    const struct {
        uint64_t s;
        float fade;
    } cases[] = {
        {10 * F, 0.0f},
        {11 * F, 0.31033f},  // 333.33 less 333 % 62 = 23
        {12 * F, 0.62067f},  // 666.67 less 666 % 62 = 46
        {13 * F, 1.0f},      // the fade-in is over
        {50 * F, 1.0f},
        {101 * F, 0.744f},   // 750 less 750 % 62 = 6
        {103 * F, 0.248f},   // 250 less 250 % 62 = 2
        {104 * F, 1.0f},     // the clip has ended
        {5 * F, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(VEZISubtitleEditorCompositor::computeFade(c.s, p), c.fade, 1e-5) << c.s / F;
    // No fades at all.
    EXPECT_FLOAT_EQ(VEZISubtitleEditorCompositor::computeFade(5, SEC_SubtitleParams {}), 1.0f);
}

TEST(VEZISubtitleEditorSPButtonObject, TintFillsOnlyWherePixelsAreAndRestoresThePainter)
{
    struct Case {
        uint32_t tint, contrast;
        int alpha;
    } cases[] = {{0x336699, 15, 255}, {0x336699, 0x1F, 255}, {0xFF0000, 7, 119}, {0x00FF00, 0, 0}};
    for (const Case& c : cases) {
        // Left half opaque white, right half empty.
        QImage image(8, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(0, 0, 4, 4, Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_Xor);
        VEZISubtitleEditorSPButtonObject::_tintContext(&painter, c.tint, c.contrast, QRectF(0, 0, 6, 4));
        EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_Xor);
        painter.end();
        const QColor inside = QColor::fromRgba(image.pixel(1, 1)); // unpremultiplied
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), c.alpha) << std::hex << c.tint;
        if (c.alpha == 255)
            EXPECT_EQ(inside.rgb() & 0xFFFFFF, c.tint);
        EXPECT_EQ(qAlpha(image.pixel(5, 1)), 0);   // nothing where nothing was
        EXPECT_EQ(image.pixel(7, 1), 0u);           // outside the rectangle
    }
}

} // namespace

TEST(VEZISubtitleEditorSPButtonObject, ReportsToTheAlignmentControllerAndLetsItAnswerTheHandles)
{
    ButtonFixture f;
    RecordingAligner aligner;
    f.host.aligner = &aligner;
    {
        VEZISubtitleEditorSPButtonObject object(&f.host, f.button, f.project.get());
        EXPECT_EQ(aligner.calls, (std::vector<std::string>{"status", "outline"})) << "told once it has read the button";
        aligner.calls.clear();

        // Each model change the controller shows reaches it; a change it does not show does not.
        f.buttons.setButtonName(f.button, QStringLiteral("Chapter 2"));
        MethodsFromInterfaceLayer(*f.project).setSelected(f.button, true);
        f.buttons.setButtonRect(f.button, QRectF(120, 60, 50, 40));
        f.buttons.setButtonInvisible(f.button, true);
        Platform::EndOfTurnQueue::instance().drain();
        object.setOutlineVisible(true);
        EXPECT_EQ(aligner.calls, (std::vector<std::string>{"name", "status", "bounds", "outline"}));
        EXPECT_EQ(aligner.lastName, QStringLiteral("Chapter 2"));
        EXPECT_EQ(aligner.lastFrame, QRectF(120, 60, 50, 40));

        // Handles and sockets are the controller's answers, whatever the object's own geometry says.
        EXPECT_EQ(object.isOnResizeHandle(QPointF(0, 0)), 7);
        EXPECT_EQ(object.getNavigationSocketFromPoint(QPointF(0, 0)), 4);

        // A resize drag is snapped by the controller and framed by its start and end.
        aligner.calls.clear();
        f.host.aligner = nullptr; // the press itself uses the object's own geometry: bottom-right handle
        ASSERT_TRUE(object.processMouseDown(QPointF(168, 98), false, false, false, 1));
        f.host.aligner = &aligner;
        object.mouseDragged(QPointF(168, 98), false, false, false);
        object.mouseDragged(QPointF(183, 108), false, false, false);
        object.mouseUp();
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(aligner.calls.front(), "start");
        EXPECT_EQ(aligner.calls.back(), "end");
        EXPECT_EQ(f.buttons.getButtonRect(f.button), QRectF(120, 60, 62, 50)) << "x snapped to 180 (+12), y as dragged (+10)";
        aligner.calls.clear();
    }
    EXPECT_EQ(aligner.calls, (std::vector<std::string>{"removed"})) << "the object leaves the controller when it goes";
}
