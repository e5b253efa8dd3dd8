// The menu canvas's rulers and guides: the tick arithmetic, the units (percent per resolution), the
// help tip's text in each unit, the highlight, the knob and guide cursor areas, the tab stops' click
// cycle and drag-off removal; and, in a project's menu editor, the rulers following the preferences
// (set directly and through the preferences window's Alignment pane), the canvas kept at the video's
// shape on whole pixels, guide presses near and beside a guide, drops on and beyond the edge, and a
// guide pulled out of a ruler that lands in the model as one undo step.
#include "../WorkspaceTestSupport.h"
#include "MenuEditorTestSupport.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "MenuEditor/AlignmentRulerView.h"
#include "MenuEditor/QAVRulerMarker.h"
#include "MenuEditor/ScrollView.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "MenuEditor/VEZIMenuEditorView.h"
#include "MenuEditor/VEZIMenuGuideTracker.h"
#include "Preferences/VEZIPreferences.h"
#include "Preferences/VEZIPrefsModules.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>

namespace {

// The ruler and guide preferences, taken away for the test and put back after it; numbers in the C
// locale.
class RulerDefaults : public MenuEditorSavedDefaults {
public:
    RulerDefaults()
        : MenuEditorSavedDefaults({"ShowRulers", "RulerUnit", "CenterRulerOrigin", "ShowGuides", "ShowHelpTags",
                                   "EnableSnap", "SnapType", "GuideColor", "DisplayState", "Rendering",
                                   "DisplaySquarePixels"})
    {
        QLocale::setDefault(QLocale::c());
    }
};

std::vector<int> rulerTickIndexes(const std::vector<AlignmentRulerTick>& ticks, bool labelledOnly)
{
    std::vector<int> out;
    for (const AlignmentRulerTick& t : ticks)
        if (!labelledOnly || t.labelled)
            out.push_back(t.index);
    return out;
}

} // namespace

TEST(MenuEditorRulers, TicksStartOnALabelledTickAndCoverTheRedrawnRange)
{
    RulerDefaults defaults;
    AlignmentRulerTickParameters p;
    p.spacing = 10;
    p.conversion = 1;
    p.labelInterval = 5;
    // 3.7 rounds to 4, lowered to 0; 12.3 rounds to 12.
    const auto ticks = AlignmentRulerView::ticksInRange(0, p, 37, 123);
    EXPECT_EQ(rulerTickIndexes(ticks, false), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(rulerTickIndexes(ticks, true), (std::vector<int>{0, 5, 10}));
    EXPECT_EQ(ticks[3].position, 30);
    // A centred origin at 400: a redraw from tick −7 starts at tick −10, whose labels are negative.
    const auto centred = AlignmentRulerView::ticksInRange(400, p, 330, 420);
    ASSERT_FALSE(centred.empty());
    EXPECT_EQ(centred.front().index, -10);
    EXPECT_EQ(centred.front().position, 300);
    EXPECT_LT(centred.front().value, 0) << "drawn dim";
    // Halves round to even: 2.5 → 2, then no label interval leaves the first tick where it is.
    p.labelInterval = 0;
    const auto plain = AlignmentRulerView::ticksInRange(0, p, 25, 35);
    EXPECT_EQ(rulerTickIndexes(plain, false), (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(rulerTickIndexes(plain, true).empty());
}

TEST(MenuEditorRulers, UnitsCountPercentPerResolutionAndUnknownNamesArePixels)
{
    RulerDefaults defaults;
    ScrollView::registerRulerUnits();
    struct Case {
        const char* name;
        double pixelsPerHundred;
    };
    for (const Case& c : {Case{"DVDResolution720x480at5994pWidth", 720}, Case{"DVDResolution720x480at5994pHeight", 480},
                          Case{"DVDResolution720x480at2997iWidth", 720}, Case{"DVDResolution1920x1080at25iHeight", 1080},
                          Case{"Pixels", 100}, Case{"Inches", 7200}, Case{"Centimeters", 2835}, Case{"Furlongs", 100}}) {
        const AlignmentRulerUnit unit = AlignmentRulerView::unitNamed(QString::fromLatin1(c.name));
        EXPECT_NEAR(unit.menuPixelsPerUnit * 100, c.pixelsPerHundred, 1e-9) << c.name;
    }
    EXPECT_EQ(AlignmentRulerView::unitNamed(QStringLiteral("Furlongs")).name, QStringLiteral("Pixels"));
    // Pixels at zoom 1: labels every 50 (the step-up cycle 1, 2, 5, 10, 20, 50), ticks halving down.
    const AlignmentRulerTickParameters pixels =
        AlignmentRulerView::tickParametersForUnit(AlignmentRulerView::unitNamed(QStringLiteral("Pixels")), 1.0);
    EXPECT_NEAR(pixels.spacing * pixels.labelInterval, 50, 1e-9);
    EXPECT_GE(pixels.spacing, AlignmentRulerView::kMinimumTickSpacing);
    // Percent of a 720-pixel width: a label every 10 % = 72 pixels.
    const AlignmentRulerTickParameters percent = AlignmentRulerView::tickParametersForUnit(
        AlignmentRulerView::unitNamed(QStringLiteral("DVDResolution720x480at5994pWidth")), 1.0);
    EXPECT_NEAR(percent.spacing * percent.labelInterval / percent.conversion, 10, 1e-9);
    EXPECT_EQ(percent.cycle.size(), size_t(percent.labelInterval));
}

TEST(MenuEditorRulers, TheHelpTipShowsThePositionInTheRulerUnit)
{
    RulerDefaults defaults;
    const QRectF menu(0, 0, 720, 480);
    struct Case {
        const char* unit;
        bool centred;
        QPointF point;
        const char* text;
    };
    for (const Case& c : {Case{"Percentage", false, {360, 120}, "{50.0, 25.0}"},
                          Case{"Percentage", true, {360, 120}, "{0.0, -25.0}"},
                          Case{"Centimeters", false, {283.5, 0}, "{10.00, 0.00}"},
                          Case{"Inches", false, {72, 144}, "{1.00, 2.00}"},
                          Case{"Pixels", false, {10.5, 3.2}, "{11, 3}"},
                          Case{"Pixels", true, {10, 3}, "{-350, -237}"},
                          Case{"Nonsense", false, {10.5, 0}, "{11, 0}"}})
        EXPECT_EQ(VEZIMenuGuideTracker::convertedUnitString(c.point, menu, QString::fromLatin1(c.unit), c.centred),
                  QString::fromLatin1(c.text))
            << c.unit << " centred " << c.centred;
    // Through the preferences: rounded away from zero and kept inside the menu.
    VEZIUserPreferences prefs;
    prefs.setDefaultRulerUnit(QStringLiteral("Pixels"));
    prefs.setCenterRulerOriginFlag(false);
    EXPECT_EQ(VEZIMenuGuideTracker::helpTipStringFromPoint({-4.5, 900}, menu), QStringLiteral("{0, 480}"));
    prefs.setDefaultRulerUnit(QStringLiteral("Percentage"));
    EXPECT_EQ(VEZIMenuGuideTracker::helpTipStringFromPoint({360, 240}, menu), QStringLiteral("{50.0, 50.0}"));
}

TEST(MenuEditorRulers, GuidesDroppedOnTheEdgeStayAndOnePixelBeyondGo)
{
    const QRectF menu(0, 0, 720, 480);
    struct Case {
        double location;
        int32_t type;
        bool out;
    };
    for (const Case& c : {Case{0, AlignmentGuide::kHorizontal, false}, Case{480, AlignmentGuide::kHorizontal, false},
                          Case{481, AlignmentGuide::kHorizontal, true}, Case{-1, AlignmentGuide::kHorizontal, true},
                          Case{720, AlignmentGuide::kVertical, false}, Case{721, AlignmentGuide::kVertical, true},
                          Case{600, AlignmentGuide::kHorizontal, true}, Case{600, AlignmentGuide::kVertical, false},
                          Case{-5, 7, false}})
        EXPECT_EQ(VEZIMenuGuideTracker::isLocationOutOfBounds(c.location, menu, c.type), c.out)
            << c.location << " type " << c.type;
}

TEST(MenuEditorRulers, ASelectedButtonGetsEightKnobAreasOrFourArrowsAndATextObjectNone)
{
    // Knobs in overlay order: corners TL, TR, BR, BL, then edges top, right, bottom, left; at zoom 2.
    std::vector<QRectF> knobs;
    for (QPointF p : {QPointF(0, 0), QPointF(200, 0), QPointF(200, 100), QPointF(0, 100), QPointF(100, 0),
                      QPointF(200, 50), QPointF(100, 100), QPointF(0, 50)})
        knobs.emplace_back(p, QSizeF(8, 8));
    const auto areas = VEZIMenuGuideTracker::knobCursorAreas(knobs, QSizeF(2, 2), false);
    std::vector<int> cursors;
    for (const auto& a : areas)
        cursors.push_back(a.themeCursor);
    EXPECT_EQ(cursors, (std::vector<int>{19, 19, 18, 18, 21, 21, 20, 20}));
    ASSERT_EQ(areas.size(), 8u);
    EXPECT_EQ(areas[0].rect, QRectF(100, 25, 4, 4)) << "the right knob, back in menu pixels";
    const auto arrows = VEZIMenuGuideTracker::knobCursorAreas(knobs, QSizeF(2, 2), true);
    cursors.clear();
    for (const auto& a : arrows)
        cursors.push_back(a.themeCursor);
    EXPECT_EQ(cursors, (std::vector<int>{27, 26, 28, 29}));
    EXPECT_TRUE(VEZIMenuGuideTracker::knobCursorAreas({knobs[7], knobs[5]}, QSizeF(2, 2), false).empty());
}

TEST(MenuEditorRulers, TabStopsCycleOnAClickAndLeaveWhenDraggedOffTheRuler)
{
    QWidget window;
    window.resize(400, 60);
    auto* ruler = new AlignmentRulerView(AlignmentRulerView::Horizontal, &window);
    ruler->setGeometry(0, 0, 400, AlignmentRulerView::kRuleThickness);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(QAVRulerMarker::markerOfKind(QAVRulerMarker::LeftTab, nullptr, 10), nullptr);
    AlignmentRulerView vertical(AlignmentRulerView::Vertical);
    EXPECT_EQ(QAVRulerMarker::markerOfKind(QAVRulerMarker::LeftTab, &vertical, 10), nullptr) << "no tabs on a vertical ruler";

    ruler->addMarker(QAVRulerMarker::markerOfKind(QAVRulerMarker::LeftTab, ruler, 100));
    const auto kindOfOnly = [&] { return ruler->markers().size() == 1 ? ruler->markers()[0]->kind() : QAVRulerMarker::LeftIndent; };
    const auto clickIt = [&] {
        const QPoint at = ruler->markers()[0]->imageRectInRuler().center().toPoint();
        QTest::mouseClick(ruler, Qt::LeftButton, {}, at);
    };
    for (QAVRulerMarker::Kind next : {QAVRulerMarker::CenterTab, QAVRulerMarker::RightTab, QAVRulerMarker::DecimalTab,
                                      QAVRulerMarker::LeftTab}) {
        clickIt();
        EXPECT_EQ(kindOfOnly(), next);
        EXPECT_DOUBLE_EQ(ruler->markers()[0]->markerLocation(), 100) << "at the same place";
    }
    // The tab menu checks the marker's own kind.
    const auto menu = ruler->makeTabMenu(ruler->markers()[0].get());
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_EQ(menu->actions()[2]->data().toInt(), 1) << "Right Tab has tag 1";

    // Dragged along the ruler, it moves; dragged below the ruler and released, it goes.
    const QPoint grip = ruler->markers()[0]->imageRectInRuler().center().toPoint();
    QTest::mousePress(ruler, Qt::LeftButton, {}, grip);
    QMouseEvent along(QEvent::MouseMove, QPointF(grip + QPoint(40, 0)), ruler->mapToGlobal(QPointF(grip + QPoint(40, 0))),
                      Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(ruler, &along);
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, grip + QPoint(40, 0));
    ASSERT_EQ(ruler->markers().size(), 1u);
    EXPECT_DOUBLE_EQ(ruler->markers()[0]->markerLocation(), 140);
    EXPECT_EQ(kindOfOnly(), QAVRulerMarker::LeftTab) << "a drag does not cycle";
    const QPoint moved = ruler->markers()[0]->imageRectInRuler().center().toPoint();
    QTest::mousePress(ruler, Qt::LeftButton, {}, moved);
    QMouseEvent below(QEvent::MouseMove, QPointF(moved + QPoint(0, 40)), ruler->mapToGlobal(QPointF(moved + QPoint(0, 40))),
                      Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(ruler, &below);
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, moved + QPoint(0, 40));
    EXPECT_TRUE(ruler->markers().empty());
    EXPECT_EQ(ruler->reservedThicknessForMarkers(), 0);
}

class MenuEditorRulersTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        project = document->project();
        // NTSC: a 720 × 480 menu.
        MethodsFromInterfaceLayer(*project).setSingleChoiceProperty(DVDDiskInterface(*project).getDiskID(),
                                                                     QStringLiteral("VideoStandard"), 1);
        DVDMenuInterface menus(*project);
        menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
        ASSERT_TRUE(isValidOID(menu));
        editor = std::make_unique<VEZIMenuEditorModule>();
        editor->setProjectDocument(document);
        editor->setOID(menu);
        ASSERT_NE(editor->view(), nullptr);
        editor->view()->resize(1000, 760);
        editor->view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->view()));
        canvas = editor->canvasView();
        ASSERT_NE(canvas, nullptr);
        rulers = dynamic_cast<ScrollView*>(editor->scrollArea());
        ASSERT_NE(rulers, nullptr);
        ASSERT_TRUE(menuEditorWaitFor([&] { return canvas->width() > 100 && editor->menuRenderer()->menu() == menu; }));
    }
    void TearDown() override
    {
        if (editor) {
            editor->setOID(0);
            delete editor->view();
            editor.reset();
        }
        WorkspaceFixture::TearDown();
    }
    KorrelUndoManager* undo() const { return project->getUndoManager()->getKorrelUndoManager(); }

    RulerDefaults defaults;
    VEZIProject* project = nullptr;
    DVDOID menu = 0;
    std::unique_ptr<VEZIMenuEditorModule> editor;
    VEZIMenuEditorView* canvas = nullptr;
    ScrollView* rulers = nullptr;
};

TEST_F(MenuEditorRulersTest, TheRulersFollowThePreferencesAndTheCanvasKeepsTheVideoShape)
{
    EXPECT_TRUE(rulers->rulersVisible());
    EXPECT_TRUE(rulers->horizontalRulerView()->isVisible());
    AlignmentRulerView* h = rulers->horizontalRulerView();
    AlignmentRulerView* v = rulers->verticalRulerView();
    // The canvas sits right of the vertical ruler and below the horizontal one, the rulers' zero on
    // its corner.
    EXPECT_NEAR(h->rulerFromClient(0), v->width(), 1.0);
    EXPECT_NEAR(v->rulerFromClient(0), 0, 1.0);
    // 4:3 at whole pixels, centred in the editor's area.
    const QRect frame = rulers->geometry();
    EXPECT_NEAR(double(canvas->width()) / canvas->height(), 4.0 / 3.0, 0.01);
    EXPECT_NEAR(frame.width(), canvas->width() + AlignmentRulerView::kRuleThickness, 1);
    EXPECT_NEAR(frame.height(), canvas->height() + AlignmentRulerView::kRuleThickness, 1);
    const QWidget* area = rulers->parentWidget();
    EXPECT_LE(std::abs(frame.x() - (area->width() - frame.width()) / 2), 1);
    // A larger window keeps it centred at the shape.
    editor->view()->resize(1200, 900);
    ASSERT_TRUE(menuEditorWaitFor([&] { return rulers->geometry() != frame || area->width() > 1100; }));
    QCoreApplication::processEvents();
    EXPECT_NEAR(double(canvas->width()) / canvas->height(), 4.0 / 3.0, 0.01);
    EXPECT_LE(std::abs(rulers->geometry().center().x() - area->width() / 2), 1);

    VEZIUserPreferences prefs;
    // Percentage: 100 units across 720 menu pixels and across 480.
    prefs.setDefaultRulerUnit(QStringLiteral("Percentage"));
    EXPECT_TRUE(h->measurementUnits().endsWith(QLatin1String("Width"))) << h->measurementUnits().toStdString();
    EXPECT_NEAR(AlignmentRulerView::unitNamed(h->measurementUnits()).menuPixelsPerUnit * 100, 720, 1e-9);
    EXPECT_NEAR(AlignmentRulerView::unitNamed(v->measurementUnits()).menuPixelsPerUnit * 100, 480, 1e-9);
    prefs.setDefaultRulerUnit(QStringLiteral("Furlongs"));
    EXPECT_EQ(h->measurementUnits(), QStringLiteral("Pixels"));
    // The centred origin moves both zeros to the middle at once, and back.
    prefs.setCenterRulerOriginFlag(true);
    EXPECT_DOUBLE_EQ(h->originOffset(), 360);
    EXPECT_DOUBLE_EQ(v->originOffset(), 240);
    prefs.setCenterRulerOriginFlag(false);
    EXPECT_DOUBLE_EQ(h->originOffset(), 0);
    // "ShowRulers" off hides them and gives their room to the canvas.
    const int withRulers = canvas->width();
    prefs.setShowRulersFlag(false);
    EXPECT_FALSE(h->isVisible());
    EXPECT_FALSE(v->isVisible());
    EXPECT_GE(canvas->width(), withRulers);
    prefs.setShowRulersFlag(true);
    EXPECT_TRUE(h->isVisible());
}

// The author sets the rulers' unit and origin and switches snapping off in the preferences window's
// Alignment pane; Apply reaches the open editor's rulers, and the menu is held from drawing for the
// batch of changes.
TEST_F(MenuEditorRulersTest, TheAlignmentPaneSetsTheOpenEditorsRulersAndSnapping)
{
    AlignmentRulerView* h = rulers->horizontalRulerView();
    AlignmentRulerView* v = rulers->verticalRulerView();
    ASSERT_EQ(h->measurementUnits(), QStringLiteral("Pixels"));
    VEZIUserPreferences().setEnableSnapFlag(true);

    VEZIPreferences::showSharedPreferences();
    VEZIPreferences* window = VEZIPreferences::sharedPreferences();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QWidget* item = nullptr;
    for (int i = 0; i < window->paneCount(); ++i)
        if (window->pane(i)->identifier() == QLatin1String("VEZIAlignmentPrefsModule"))
            item = window->toolbar()->widgetForAction(window->toolbarItem(i));
    ASSERT_NE(item, nullptr) << "the preferences window has the Alignment pane";
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    QCoreApplication::processEvents();
    auto* pane = dynamic_cast<VEZIAlignmentPrefsModule*>(window->selectedPane());
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->showRulersCheckBox()->isChecked());
    EXPECT_TRUE(pane->snapCheckBox()->isChecked());

    // Inches, two steps down the units from the keyboard; the centred origin; no snapping.
    QComboBox* units = pane->rulerUnitPopup();
    ASSERT_EQ(units->currentIndex(), 0);
    units->setFocus();
    QTest::keyClick(units, Qt::Key_Down);
    QTest::keyClick(units, Qt::Key_Down);
    ASSERT_EQ(units->currentData().toString(), QStringLiteral("Inches"));
    for (QCheckBox* box : {pane->centerOriginCheckBox(), pane->snapCheckBox()})
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(h->measurementUnits(), QStringLiteral("Pixels")) << "nothing applies before Apply";
    ASSERT_TRUE(window->applyButton()->isEnabled());
    // Meanwhile the guides go off elsewhere (View > Hide Guides): Apply leaves that as it is.
    VEZIUserPreferences().setShowGuidesFlag(false);

    int unitNotes = 0;
    bool heldOff = false;
    int observer = 0;
    Platform::ObserverToken unitObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        &observer, VEZIPreferenceNotifications::AlignmentRulersUnitPrefChanged, nullptr, [&](const Platform::Notification&) {
            ++unitNotes;
            heldOff = editor->menuRenderer()->suspendRefresh();
        });
    QTest::mouseClick(window->applyButton(), Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_EQ(unitNotes, 1);
    EXPECT_TRUE(heldOff) << "the menu waits for the whole batch";
    EXPECT_FALSE(editor->menuRenderer()->suspendRefresh()) << "and draws again after it";
    EXPECT_EQ(h->measurementUnits(), QStringLiteral("Inches"));
    EXPECT_EQ(v->measurementUnits(), QStringLiteral("Inches"));
    EXPECT_DOUBLE_EQ(h->originOffset(), 360);
    EXPECT_DOUBLE_EQ(v->originOffset(), 240);
    const VEZIUserPreferences prefs;
    EXPECT_EQ(prefs.getDefaultRulerUnit(), QStringLiteral("Inches"));
    EXPECT_TRUE(prefs.getCenterRulerOriginFlag());
    EXPECT_FALSE(prefs.getEnableSnapFlag());
    EXPECT_TRUE(prefs.getShowRulersFlag()) << "what the author left alone stays";
    EXPECT_FALSE(prefs.getShowGuidesFlag()) << "a setting changed elsewhere is not put back";
    EXPECT_FALSE(window->applyButton()->isEnabled());
    VEZIPreferences::releaseSharedPreferences();
}

// The vertical ruler's labels read downward, a digit below the other. Drawn at the editor's sizes
// (the canvas fits the editor, so each gives another zoom), in pixels and percent, from the corner
// and from the centre: every label that the ruler's length holds shows each of its digits as a
// block of ink of its own, in the label column, ending before the next label's tick.
TEST_F(MenuEditorRulersTest, TheVerticalRulersLabelsShowEveryDigitApartAtEveryZoom)
{
    AlignmentRulerView* v = rulers->verticalRulerView();
    VEZIUserPreferences prefs;
    struct Case {
        QSize editor;
        const char* unit;
        bool centred;
    };
    const Case cases[] = {{{1000, 760}, "Pixels", false}, {{520, 420}, "Pixels", false}, {{1600, 1150}, "Pixels", false},
                          {{2400, 1900}, "Pixels", true}, {{1000, 760}, "Percentage", false}, {{700, 560}, "Pixels", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.editor.width() << "x" << c.editor.height() << " " << c.unit
                                        << (c.centred ? " centred" : ""));
        prefs.setDefaultRulerUnit(QString::fromLatin1(c.unit));
        prefs.setCenterRulerOriginFlag(c.centred);
        const int before = v->height();
        editor->view()->resize(c.editor);
        menuEditorWaitFor([&] { return v->height() != before; }, 2000);
        QCoreApplication::processEvents();
        const QImage image = v->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        const auto ticks = AlignmentRulerView::ticksInRange(v->rulerOrigin(), v->tickParameters(), 0, v->height());
        std::vector<AlignmentRulerTick> labelled;
        for (const AlignmentRulerTick& t : ticks)
            if (t.labelled)
                labelled.push_back(t);
        ASSERT_GE(labelled.size(), 3u);
        // Ink: a pixel much darker than the ruler's background, in the label column (left of where
        // the short ticks start).
        const auto inked = [&](int y) {
            for (int x = 2; x < AlignmentRulerView::kRuleThickness - 9; ++x)
                if (qGray(image.pixel(x, y)) < 150)
                    return true;
            return false;
        };
        int checked = 0;
        for (size_t i = 0; i < labelled.size(); ++i) {
            const AlignmentRulerTick& t = labelled[i];
            const qsizetype digits = QString::number(std::lround(std::abs(t.value))).size();
            const int top = t.position + 1;
            const int end = i + 1 < labelled.size() ? labelled[i + 1].position : image.height();
            if (t.position < 0 || top + AlignmentRulerView::verticalLabelLength(digits) > image.height())
                continue; // begins before the ruler or runs past its end
            int blocks = 0, last = -1;
            for (int y = top; y < end; ++y)
                if (inked(y)) {
                    if (last != y - 1)
                        ++blocks;
                    last = y;
                }
            EXPECT_EQ(blocks, digits) << "label " << std::lround(t.value) << " at " << t.position;
            EXPECT_LT(last, end - 1) << "label " << std::lround(t.value) << " runs into the next one";
            ++checked;
        }
        EXPECT_GE(checked, 2);
    }
}

TEST_F(MenuEditorRulersTest, TheSelectionsExtentIsMarkedOnceAndClearedOnTheRulers)
{
    AlignmentRulerView* h = rulers->horizontalRulerView();
    Aligner* aligner = canvas->aligner();
    const int before = h->highlightRedrawCount();
    aligner->updateRulerTickMarksForSelectionRect(QRectF(100, 50, 200, 80));
    EXPECT_EQ(h->highlightRedrawCount(), before + 1);
    aligner->updateRulerTickMarksForSelectionRect(QRectF(100, 50, 200, 80));
    EXPECT_EQ(h->highlightRedrawCount(), before + 1) << "the same highlight redraws nothing";
    const QRect marked = h->currentHighlight();
    EXPECT_NEAR(marked.left(), h->rulerFromClient(100), 1.0);
    EXPECT_NEAR(marked.right() + 1, h->rulerFromClient(300), 1.0);
    EXPECT_EQ(marked.height(), h->height());
    aligner->clearRulerTickMarks();
    EXPECT_TRUE(h->currentHighlight().isNull());
    // Hidden rulers get no marks.
    VEZIUserPreferences().setShowRulersFlag(false);
    aligner->updateRulerTickMarksForMousePoint(QPointF(10, 10));
    EXPECT_TRUE(h->currentHighlight().isNull());
}

TEST_F(MenuEditorRulersTest, PressesBesideAGuideDragItOnlyWithinTwoScreenPixels)
{
    DVDThemeInterface themes(*project);
    const DVDOID guide = DVDMenuInterface(*project).newMenuGuide(menu, -1);
    ASSERT_TRUE(isValidOID(guide));
    themes.setGuideType(guide, AlignmentGuide::kVertical);
    themes.setGuideOffet(guide, 300);
    VEZIMenuGuideTracker* tracker = canvas->guideTracker();
    const double sx = canvas->aligner()->viewScale().width();
    ASSERT_GT(sx, 0);
    // 2 screen pixels away the press goes to the renderer; 1.9 drags the guide.
    EXPECT_FALSE(tracker->canvasMousePress(QPointF(300 + 2.0 / sx, 100), QPointF()));
    EXPECT_FALSE(tracker->isDragging());
    EXPECT_TRUE(tracker->canvasMousePress(QPointF(300 + 1.9 / sx, 100), QPointF()));
    EXPECT_TRUE(tracker->isDragging());
    // Dragged along, nothing is written; dropped on the right edge it stays there.
    tracker->mouseDragged(QPointF(500.4, 100), QPointF());
    EXPECT_DOUBLE_EQ(tracker->draggedGuide()->location(), 500);
    EXPECT_FLOAT_EQ(themes.getGuideOffet(guide), 300);
    EXPECT_FALSE(tracker->mouseReleased(QPointF(720, 100), QPointF()));
    EXPECT_FLOAT_EQ(themes.getGuideOffet(guide), 720);
    // Its cursor area is the theme's vertical-guide cursor 19.
    bool found = false;
    for (const auto& area : tracker->cursorAreas())
        found = found || (area.themeCursor == 19 && area.rect.contains(QPointF(720, 10)));
    EXPECT_TRUE(found);
    // One pixel beyond, it is deleted, with the poof since it had been over the menu.
    ASSERT_TRUE(tracker->canvasMousePress(QPointF(720, 100), QPointF()));
    EXPECT_TRUE(tracker->mouseReleased(QPointF(721, 100), QPointF()));
    EXPECT_TRUE(tracker->lastDropPoofed());
    EXPECT_TRUE(canvas->aligner()->persistentGuidesInEditorObject(menu, project).empty());
    // With "ShowGuides" off, neither presses nor cursor areas.
    const DVDOID other = DVDMenuInterface(*project).newMenuGuide(menu, -1);
    themes.setGuideType(other, AlignmentGuide::kHorizontal);
    themes.setGuideOffet(other, 100);
    VEZIUserPreferences().setShowGuidesFlag(false);
    EXPECT_FALSE(tracker->canvasMousePress(QPointF(200, 100), QPointF()));
    for (const auto& area : tracker->cursorAreas())
        EXPECT_NE(area.themeCursor, 18);
}

TEST_F(MenuEditorRulersTest, AGuidePulledFromTheRulerLandsInTheMenuAsOneUndoStep)
{
    AlignmentRulerView* h = rulers->horizontalRulerView();
    Aligner* aligner = canvas->aligner();
    ASSERT_TRUE(aligner->persistentGuidesInEditorObject(menu, project).empty());
    QCoreApplication::processEvents();
    undo()->endAutoGroup();
    const size_t steps = undo()->undoCount();
    // Pressed on the horizontal ruler over x 200, dragged down to menu y 150 on the canvas.
    const QPoint press(int(h->rulerFromClient(200)), h->height() / 2);
    QTest::mousePress(h, Qt::LeftButton, {}, press);
    VEZIMenuGuideTracker* tracker = canvas->guideTracker();
    ASSERT_TRUE(tracker->isDragging());
    ASSERT_NE(tracker->helpTip(), nullptr);
    const QPoint target = h->mapFrom(h->window(), canvas->mapTo(h->window(), QPoint(int(200 * canvas->width() / 720.0),
                                                                                  int(150 * canvas->height() / 480.0))));
    QMouseEvent drag(QEvent::MouseMove, QPointF(target), h->mapToGlobal(QPointF(target)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(h, &drag);
    EXPECT_EQ(tracker->draggedGuide()->guideType(), AlignmentGuide::kHorizontal);
    EXPECT_NEAR(tracker->draggedGuide()->location(), 150, 2);
    EXPECT_TRUE(tracker->helpTip()->text().startsWith(QLatin1String("{"))) << tracker->helpTip()->text().toStdString();
    QTest::mouseRelease(h, Qt::LeftButton, {}, target);
    EXPECT_FALSE(tracker->isDragging());
    EXPECT_EQ(tracker->helpTip(), nullptr);
    const auto guides = aligner->persistentGuidesInEditorObject(menu, project);
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_EQ(guides[0].guideType(), AlignmentGuide::kHorizontal);
    EXPECT_NEAR(guides[0].location(), 150, 2);
    EXPECT_FALSE(tracker->lastDropPoofed());
    // Undo takes the whole pull away.
    QCoreApplication::processEvents();
    undo()->endAutoGroup();
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    undo()->undo();
    EXPECT_TRUE(aligner->persistentGuidesInEditorObject(menu, project).empty());
    // Released above the menu without ever being over it: deleted, without the poof.
    QTest::mousePress(h, Qt::LeftButton, {}, press);
    ASSERT_TRUE(tracker->isDragging());
    QTest::mouseRelease(h, Qt::LeftButton, {}, press);
    EXPECT_TRUE(tracker->lastDropDeleted());
    EXPECT_FALSE(tracker->lastDropPoofed());
    EXPECT_TRUE(aligner->persistentGuidesInEditorObject(menu, project).empty());
}

TEST_F(MenuEditorRulersTest, TheParagraphEditedInPlaceShowsItsIndentsAndTabStopsAndTakesTheirChanges)
{
    // A text field over the canvas at x 100 (menu pixels), 300 wide, its paragraph indented 10 with the
    // first line at 30, 20 from the right, and a left tab stop at 40.
    QTextEdit field(canvas);
    field.setGeometry(100, 50, 300, 60);
    field.document()->setDocumentMargin(4);
    field.setLineWrapMode(QTextEdit::NoWrap);
    field.setPlainText(QStringLiteral("Chapter\t1"));
    QTextBlockFormat format;
    format.setLeftMargin(10);
    format.setTextIndent(20);
    format.setRightMargin(20);
    format.setTabPositions({QTextOption::Tab(40, QTextOption::LeftTab)});
    QTextCursor cursor(field.document());
    cursor.mergeBlockFormat(format);
    rulers->setTextEditor(&field);
    AlignmentRulerView* h = rulers->horizontalRulerView();
    const auto find = [&](QAVRulerMarker::Kind kind) -> QAVRulerMarker* {
        for (const auto& m : h->markers())
            if (m->kind() == kind)
                return m.get();
        return nullptr;
    };
    ASSERT_EQ(h->markers().size(), 4u);
    EXPECT_EQ(h->markers()[0]->kind(), QAVRulerMarker::FirstLineIndent) << "drawn first, under the others";
    ASSERT_NE(find(QAVRulerMarker::LeftIndent), nullptr);
    EXPECT_DOUBLE_EQ(find(QAVRulerMarker::LeftIndent)->markerLocation(), 114);
    EXPECT_DOUBLE_EQ(find(QAVRulerMarker::FirstLineIndent)->markerLocation(), 134);
    EXPECT_DOUBLE_EQ(find(QAVRulerMarker::LeftTab)->markerLocation(), 144);
    // The right indent is a right indent: 20 in from the text's right edge (104 + 292).
    ASSERT_NE(find(QAVRulerMarker::RightIndent), nullptr);
    EXPECT_DOUBLE_EQ(find(QAVRulerMarker::RightIndent)->markerLocation(), 376);

    // A click's kind change reaches the paragraph; so does a moved right indent.
    ASSERT_TRUE(h->replaceTabMarker(find(QAVRulerMarker::LeftTab), QAVRulerMarker::kCenterTabType));
    QTextBlockFormat now = field.textCursor().blockFormat();
    ASSERT_EQ(now.tabPositions().size(), 1);
    EXPECT_EQ(now.tabPositions()[0].type, QTextOption::CenterTab);
    EXPECT_DOUBLE_EQ(now.tabPositions()[0].position, 40);
    EXPECT_DOUBLE_EQ(now.leftMargin(), 10);
    EXPECT_DOUBLE_EQ(now.textIndent(), 20);
    find(QAVRulerMarker::RightIndent)->setMarkerLocation(346);
    rulers->rulerMarkersChanged(h);
    now = field.textCursor().blockFormat();
    EXPECT_DOUBLE_EQ(now.rightMargin(), 50);
    EXPECT_DOUBLE_EQ(now.leftMargin(), 10) << "the left margin stays";
    rulers->setTextEditor(nullptr);
    EXPECT_TRUE(h->markers().empty());
}

TEST_F(MenuEditorRulersTest, TheCursorShowsTheGuideAndKnobShapesAndTheArrowsWhileCtrlAndAltAreHeld)
{
    DVDMenuInterface menus(*project);
    const DVDOID button = menus.newMenuButton(menu, -1);
    ASSERT_TRUE(isValidOID(button));
    DVDButtonInterface(*project).setButtonRect(button, QRectF(100, 100, 160, 80));
    const DVDOID guide = menus.newMenuGuide(menu, -1);
    DVDThemeInterface(*project).setGuideType(guide, AlignmentGuide::kVertical);
    DVDThemeInterface(*project).setGuideOffet(guide, 500);
    editor->menuRenderer()->selectAllButtons();
    // Select All is one complex change: the buttons take their selection as the turn ends.
    Platform::EndOfTurnQueue::instance().drain();
    const auto image = [](const QCursor& c) { return c.pixmap().toImage(); };
    const auto moveTo = [&](QPointF menuPoint, Qt::KeyboardModifiers modifiers) {
        const QPoint at(int(menuPoint.x() * canvas->width() / 720.0), int(menuPoint.y() * canvas->height() / 480.0));
        QMouseEvent move(QEvent::MouseMove, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(canvas, &move);
        return image(canvas->cursor());
    };
    VEZIMenuGuideTracker* tracker = canvas->guideTracker();
    ASSERT_FALSE(image(VEZIMenuGuideTracker::themeCursor(19)).isNull()) << "the theme has the cursors";
    ASSERT_NE(image(VEZIMenuGuideTracker::themeCursor(19)), image(VEZIMenuGuideTracker::themeCursor(21)));
    ASSERT_NE(image(VEZIMenuGuideTracker::themeCursor(19)), image(VEZIMenuGuideTracker::themeCursor(27)));
    // Over the guide: the theme's vertical-guide cursor; over the right edge knob the same shape,
    // over the top-left corner knob cursor 21.
    EXPECT_EQ(moveTo({500, 300}, {}), image(VEZIMenuGuideTracker::themeCursor(19)));
    EXPECT_EQ(moveTo({260, 140}, {}), image(VEZIMenuGuideTracker::themeCursor(19)));
    EXPECT_EQ(moveTo({100, 100}, {}), image(VEZIMenuGuideTracker::themeCursor(21)));
    // Ctrl and Alt: the arrows over the edge knobs only.
    EXPECT_EQ(moveTo({260, 140}, Qt::ControlModifier | Qt::AltModifier), image(VEZIMenuGuideTracker::themeCursor(27)));
    EXPECT_TRUE(tracker->showNavigationCursor());
    int arrows = 0;
    for (const auto& area : tracker->cursorAreas())
        arrows += area.themeCursor >= 26 && area.themeCursor <= 29;
    EXPECT_EQ(arrows, 4);
    moveTo({500, 300}, {});
    EXPECT_FALSE(tracker->showNavigationCursor());
}
