// The menu editor in a project document: the canvas's size arithmetic and drop-palette rest, the
// dispatch of registered hits, the editor's view options with no defaults stored, and the playback
// controller looping a motion menu through a recording client.
#include <QTemporaryDir>

#include "../WorkspaceTestSupport.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "MenuEditor/VEZIMenuEditorPlaybackController.h"
#include "MenuEditor/VEZIMenuEditorView.h"
#include "Palettes/VEZIThemePaletteController.h"
#include "Runtime/UserDefaults.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr uint64_t kMenuEditorFrame = 1080000; // PAL, 27 MHz

// Defaults the editor reads, taken away for the test and put back after it.
class MenuEditorDefaults {
public:
    MenuEditorDefaults()
    {
        auto& d = Platform::UserDefaults::standard();
        for (const QString& key : keys()) {
            m_saved.insert(key, d.objectForKey(key));
            d.removeObjectForKey(key);
        }
    }
    ~MenuEditorDefaults()
    {
        auto& d = Platform::UserDefaults::standard();
        for (const QString& key : keys()) {
            if (m_saved.value(key).isValid())
                d.setObject(m_saved.value(key), key);
            else
                d.removeObjectForKey(key);
        }
    }
    static QStringList keys()
    {
        return {"DisplayState", "Rendering", "ShowTVSafeArea", "ShowActionSafeArea", "ShowButtonOutlines",
                "ShowGuides", "DefaultMenuAutoAssignNavigation", "DisplaySquarePixels", "DropTargetPaletteDelay",
                "GuideColor"};
    }

private:
    QVariantMap m_saved;
};

class MenuEditorTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        VEZIMenuEditorModule::registerModuleClass();
        VEZIProjectWorkspaceModule::setModuleClassDictionary(QVariantMap{
            {VEZIMenuEditorModuleClassName, QVariantMap{{"Tag", 5}, {"Quadrant", "BottomLeftQuadrant"}}}});
        project = document->project();
        MethodsFromInterfaceLayer(*project).setSingleChoiceProperty(DVDDiskInterface(*project).getDiskID(),
                                                                     QStringLiteral("VideoStandard"), 0);
        DVDMenuInterface menus(*project);
        menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
        ASSERT_TRUE(isValidOID(menu));
    }
    // Makes the menu 16:9 (or 4:3); false when no aspect code gives it.
    bool setWide(bool wide)
    {
        DVDMenuInterface menus(*project);
        for (int32_t code = 0; code < 4; ++code)
            if (menus.setMenuAspectRatio(menu, code) && menus.isMenuAspectRatio16x9(menu) == wide)
                return true;
        return false;
    }

    MenuEditorDefaults defaults;
    VEZIProject* project = nullptr;
    DVDOID menu = 0;
};

// What the playback controller told its client.
class RecordingClient : public VEZIMenuPlaybackClient {
public:
    struct Call {
        QString what;
        uint64_t time = 0;
        uint64_t end = 0;
        bool operator==(const Call&) const = default;
    };
    void setCurrentTime(uint64_t time, uint64_t endTime) override { calls.push_back({"range", time, endTime}); }
    void setCurrentTime(uint64_t time) override { calls.push_back({"time", time, 0}); }
    void play() override { calls.push_back({"play"}); }
    void pause() override { calls.push_back({"pause"}); }
    bool isAtEndOfStream() override { return atEnd; }
    std::vector<Call> calls;
    bool atEnd = false;
};

void PrintTo(const RecordingClient::Call& c, std::ostream* os)
{
    *os << c.what.toStdString() << "(" << c.time << ", " << c.end << ")";
}

template <class Done>
bool menuEditorWaitFor(Done done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

TEST_F(MenuEditorTest, TheCanvasConfinesRectanglesToTheMenusDisplayShape)
{
    ASSERT_TRUE(setWide(true));
    VEZIMenuEditorView view;
    view.setMenu(menu, project);
    ASSERT_EQ(view._viewSize(), QSizeF(720, 576)) << "a PAL menu's raster";
    // 16:9 without square pixels: the far edge rounded up.
    EXPECT_EQ(view.confineRectToMaximumVideoRect(QRectF(0, 0, 1000, 100)), QRect(0, 0, 178, 100));
    EXPECT_EQ(view.confineRectToMaximumVideoRect(QRectF(0, 0, 100, 1000)), QRect(0, 0, 100, 57));
    EXPECT_EQ(view.confineRectToMaximumVideoRect(QRectF(0, 0, 4000, 3000)), QRect(0, 0, 1024, 576))
        << "16:9 is capped by the raster's height";
    ASSERT_TRUE(setWide(false));
    EXPECT_EQ(view.confineRectToMaximumVideoRect(QRectF(0, 0, 4000, 3000)), QRect(0, 0, 720, 540))
        << "4:3 is capped by the raster's width";
    // Square pixels never exceed the raster.
    view.setSquarePixelDisplay(true);
    for (const QRectF& r : {QRectF(0, 0, 5000, 5000), QRectF(0, 0, 3000, 200), QRectF(0, 0, 721, 577)}) {
        const QRect fitted = view.confineRectToMaximumVideoRect(r);
        EXPECT_LE(fitted.width(), 720) << r.width() << "x" << r.height();
        EXPECT_LE(fitted.height(), 576) << r.width() << "x" << r.height();
    }
    EXPECT_EQ(view.confineRectToMaximumVideoRect(QRectF(0, 0, 5000, 5000)), QRect(0, 0, 720, 576));
    EXPECT_EQ(view.confineRectToMaximumVideoRect(QRectF(0, 0, 360, 1000)), QRect(0, 0, 360, 288));
}

TEST_F(MenuEditorTest, TheDropPaletteWaitsForARestLongerThanTheDelay)
{
    auto& d = Platform::UserDefaults::standard();
    struct Case {
        QVariant preference;
        uint64_t delay;
    };
    for (const Case& c : {Case{QVariant(50000), 100000}, Case{QVariant(), 250000}, Case{QVariant(400000), 400000}}) {
        SCOPED_TRACE(c.preference.toString().toStdString());
        if (c.preference.isValid())
            d.setInteger(c.preference.toInt(), QStringLiteral("DropTargetPaletteDelay"));
        else
            d.removeObjectForKey(QStringLiteral("DropTargetPaletteDelay"));
        VEZIMenuEditorView view;
        const QPointF at(40, 30);
        view.startDragRest(at, 1000);
        EXPECT_EQ(uint64_t(view.dropTargetPaletteDelay()), c.delay);
        EXPECT_FALSE(view.dragRestedAt(at, 1000 + c.delay)) << "exactly the delay is not enough";
        EXPECT_TRUE(view.dragRestedAt(at, 1000 + c.delay + 1));
        // A move by one point starts the rest again.
        view.startDragRest(at, 1000);
        EXPECT_FALSE(view.dragRestedAt(at + QPointF(1, 0), 1000 + c.delay / 2));
        EXPECT_FALSE(view.dragRestedAt(at + QPointF(1, 0), 1000 + c.delay + 1));
        EXPECT_TRUE(view.dragRestedAt(at + QPointF(1, 0), 1000 + c.delay / 2 + c.delay + 1));
    }
}

TEST_F(MenuEditorTest, HitsGoToTheHandlerOfTheirClassAndEventAndTheListEmptiesAfterEveryPress)
{
    QAVEventDispatchTable table;
    int first = 0, second = 0;
    table.registerSelector([&](const MEVHitInfo&) { ++first; }, 7, 1);
    table.registerSelector([&](const MEVHitInfo&) { ++second; }, 7, 1);
    EXPECT_EQ(table.size(), 1u) << "a second handler for (7, 1) replaces the first";
    table.selectorForObjectType(7, 1)(MEVHitInfo(1, nullptr));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(table.selectorForObjectType(7, 0));

    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, at, at, Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent right(QEvent::MouseButtonDblClick, at, at, at, Qt::RightButton, Qt::RightButton, {});
    EXPECT_FALSE(QAVMenuEventFactory::newEventFrom(&press));
    EXPECT_FALSE(QAVMenuEventFactory::newEventFrom(&right));
    ASSERT_TRUE(QAVMenuEventFactory::newEventFrom(&twice));
    EXPECT_EQ(QAVMenuEventFactory::newEventFrom(&twice)->eventType(), QAVMenuLeftMouseDoubleClick::type());

    // The canvas: a button's double click reaches the handler registered last for (7, 1); a hit
    // without a handler is dropped; either way the list is empty after the press.
    VEZIMenuEditorView view;
    view.setMenu(menu, project);
    const DVDOID button = DVDMenuInterface(*project).newMenuButton(menu, -1);
    ASSERT_TRUE(isValidOID(button));
    std::vector<DVDOID> handled;
    view.mouseHandlerTable().registerSelector([&](const MEVHitInfo&) { handled.push_back(0); }, 7, 1);
    view.mouseHandlerTable().registerSelector([&](const MEVHitInfo& hit) { handled.push_back(hit.oid()); }, 7, 1);
    view.registerHitFor(button, &twice);
    view.registerHitFor(button, &press);
    view.registerHitFor(menu, &twice);
    QCoreApplication::sendEvent(&view, &press);
    EXPECT_EQ(handled, std::vector<DVDOID>{button});
    EXPECT_EQ(view.hitCount(), 0u);
}

TEST_F(MenuEditorTest, WithNoDefaultsStoredTheEditorOpensCompositeWithSelectedButtonsGuidesAndOutlines)
{
    makeWorkspace(fourTabWorkspace());
    auto* editor = dynamic_cast<VEZIMenuEditorModule*>(workspace->editorForID(menu, eDVDMenu_CLASSID, true));
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->view(), nullptr);
    EXPECT_EQ(editor->currentMenu(), menu);
    EXPECT_EQ(VEZIThemePaletteController::sharedThemePaletteController().currentMenu(), menu)
        << "the theme palette hears of the menu";
    QAVMenuRenderer* renderer = editor->menuRenderer();
    EXPECT_EQ(renderer->menu(), menu) << "the first menu is loaded even while the editor is hidden";
    EXPECT_EQ(renderer->getDisplayState(), 0) << "composite";
    EXPECT_EQ(renderer->getRenderingState(), 1) << "selected buttons";
    EXPECT_TRUE(editor->buttonStateButton(1)->isChecked());
    EXPECT_FALSE(editor->buttonStateButton(0)->isChecked());
    for (const auto& [tag, on] : std::initializer_list<std::pair<int, bool>>{
             {kMenuEditorMenuCompositeTag, true}, {kMenuEditorMenuBackgroundTag, false},
             {kMenuEditorButtonSelectedTag, true}, {kMenuEditorNonSquarePixelsTag, true},
             {kMenuEditorSquarePixelsTag, false}, {kMenuEditorTitleSafeTag, false},
             {kMenuEditorActionSafeTag, false}, {kMenuEditorContinuousAutoAssignTag, true}}) {
        ASSERT_NE(editor->settingsItem(tag), nullptr) << tag;
        EXPECT_EQ(editor->settingsItem(tag)->isChecked(), on) << tag;
    }
    EXPECT_TRUE(renderer->getButtonOutlinesVisible());
    EXPECT_TRUE(editor->buttonOutlinesCheckBox()->isChecked());
    EXPECT_TRUE(editor->gridCheckBox()->isChecked());
    EXPECT_FALSE(editor->safeTitleCheckBox()->isChecked());
    EXPECT_FALSE(editor->safeActionCheckBox()->isChecked());
    EXPECT_FALSE(editor->displaysSquarePixels());
    EXPECT_TRUE(editor->startStopButton()->isEnabled());

    // The display keys cycle the states through the defaults; the overlay alone cannot play.
    VEZIMenuEditorModule::toggleViewDisplayState();
    EXPECT_EQ(renderer->getDisplayState(), 1);
    VEZIMenuEditorModule::toggleViewDisplayState();
    EXPECT_EQ(renderer->getDisplayState(), 2);
    EXPECT_TRUE(editor->settingsItem(kMenuEditorMenuOverlayTag)->isChecked());
    EXPECT_FALSE(editor->_canPlay());
    EXPECT_FALSE(editor->startStopButton()->isEnabled());
    editor->toggleMenuPlayback();
    EXPECT_FALSE(editor->isPlaying()) << "state 2 does not play";
    VEZIMenuEditorModule::toggleButtonDisplayState();
    EXPECT_EQ(renderer->getRenderingState(), 2);
    EXPECT_TRUE(editor->buttonStateButton(2)->isChecked());
    VEZIMenuEditorModule::setMenuDisplayState(0);
    EXPECT_TRUE(editor->startStopButton()->isEnabled());
}

// A window's widgets go before the modules they show: the editor must not reach into its canvas,
// controls or the canvas's context afterwards (AddressSanitizer sees any such touch).
TEST_F(MenuEditorTest, AnEditorWhoseViewWentFirstLetsGoOfTheCanvasAndItsControls)
{
    auto editor = std::make_unique<VEZIMenuEditorModule>();
    editor->setProjectDocument(document);
    editor->setOID(menu);
    ASSERT_NE(editor->view(), nullptr);
    ASSERT_NE(editor->canvasView(), nullptr);
    QAVMenuRenderer* renderer = editor->menuRenderer();
    ASSERT_NE(renderer->canvas(), nullptr);
    editor->toggleMenuPlayback();
    ASSERT_TRUE(editor->isPlaying());

    delete editor->view();
    EXPECT_EQ(editor->canvasView(), nullptr);
    EXPECT_EQ(renderer->canvas(), nullptr) << "the renderer let go of the view";
    EXPECT_FALSE(editor->isPlaying());
    // The preferences the controls reflected change; nothing is left to reflect them.
    VEZIMenuEditorModule::setMenuDisplayState(1);
    VEZIUserPreferences().setShowButtonOutlinesFlag(false);
    Platform::UserDefaults::standard().setBool(true, QAVDisplaySquarePixelsKey);
    editor->setOID(0);
    editor.reset();
}

TEST_F(MenuEditorTest, PlaybackLoopsAtTheLoopPointAndStopsThere)
{
    DVDMenuInterface menus(*project);
    menus.setMenuMotionStart(menu, 10 * kMenuEditorFrame);
    menus.setMenuMotionDuration(menu, 90 * kMenuEditorFrame);
    menus.setMenuLoopPoint(menu, 40 * kMenuEditorFrame);
    Platform::EndOfTurnQueue::instance().drain();
    const uint64_t duration = menus.getMenuMotionDuration(menu);
    const uint64_t restart = menus.getMenuLoopPoint(menu) - menus.getMenuMotionStart(menu);
    ASSERT_GT(duration, 0u);
    ASSERT_GT(restart, 0u);
    using Call = RecordingClient::Call;

    RecordingClient client;
    VEZIMenuEditorPlaybackController controller(project, &client);
    controller.setMenu(menu);
    EXPECT_EQ(client.calls, (std::vector<Call>{{"range", 0, duration}}));
    client.calls.clear();

    controller.start();
    controller.start();
    ASSERT_TRUE(controller.hasTimer());
    EXPECT_EQ(controller.timer()->interval(), 30);
    EXPECT_TRUE(controller.isPlaying());
    EXPECT_EQ(client.calls, (std::vector<Call>{{"play"}, {"play"}}));
    client.calls.clear();

    // At the end of the range the poll plays on from the loop point.
    client.atEnd = true;
    ASSERT_TRUE(menuEditorWaitFor([&] { return controller.isLooping(); }));
    client.atEnd = false;
    ASSERT_GE(client.calls.size(), 2u);
    EXPECT_EQ(client.calls[0], (Call{"time", restart, 0}));
    EXPECT_EQ(client.calls[1], (Call{"play"}));

    // Moving the loop point while playing starts again from the motion start.
    client.calls.clear();
    menus.setMenuLoopPoint(menu, 20 * kMenuEditorFrame);
    Platform::EndOfTurnQueue::instance().drain();
    const uint64_t moved = menus.getMenuLoopPoint(menu) - menus.getMenuMotionStart(menu);
    EXPECT_FALSE(controller.isLooping());
    EXPECT_TRUE(controller.hasTimer());
    ASSERT_FALSE(client.calls.empty());
    EXPECT_EQ(client.calls.back(), (Call{"range", 0, duration}));

    // Stop leaves the renderer at the loop point, with no timer.
    client.calls.clear();
    controller.stop();
    EXPECT_FALSE(controller.isPlaying());
    EXPECT_FALSE(controller.hasTimer());
    EXPECT_EQ(client.calls, (std::vector<Call>{{"pause"}, {"time", moved, 0}}));

    // With the loop point on the motion start every loop restarts at 0.
    menus.setMenuLoopPoint(menu, menus.getMenuMotionStart(menu));
    Platform::EndOfTurnQueue::instance().drain();
    controller.start();
    client.calls.clear();
    controller.loop();
    EXPECT_EQ(client.calls, (std::vector<Call>{{"time", 0, 0}, {"play"}}));
    controller.stop();

    // A menu without motion plays without a timer and never loops. (The model keeps a motion menu's
    // duration reaching its loop point, so a still menu is taken, not this one cut to 0.)
    const DVDOID still = menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(still));
    ASSERT_EQ(menus.getMenuMotionDuration(still), 0u);
    controller.setMenu(still);
    EXPECT_EQ(controller.menuDuration(), 0u);
    client.calls.clear();
    controller.start();
    EXPECT_FALSE(controller.hasTimer());
    EXPECT_EQ(client.calls, (std::vector<Call>{{"play"}}));
    controller.stop();
}

TEST_F(MenuEditorTest, TheGuidesCheckBoxAndTheGuideColourReachTheLinesOfTheMenusGuides)
{
    DVDMenuInterface menus(*project);
    DVDThemeInterface themes(*project);
    const DVDOID guide = menus.newMenuGuide(menu, -1);
    ASSERT_TRUE(isValidOID(guide));
    themes.setGuideType(guide, 1);
    themes.setGuideOffet(guide, 100);
    Platform::EndOfTurnQueue::instance().drain();
    makeWorkspace(fourTabWorkspace());
    auto* editor = dynamic_cast<VEZIMenuEditorModule*>(workspace->editorForID(menu, eDVDMenu_CLASSID, true));
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->canvasView(), nullptr);
    Aligner* aligner = editor->canvasView()->aligner();
    ASSERT_NE(aligner, nullptr);
    ASSERT_TRUE(menuEditorWaitFor([&] { return aligner->guideLineCount() == 1; })) << "the menu's guide is drawn";
    EXPECT_EQ(aligner->editorObjectID(), menu);

    // The bar's Guides box switches "ShowGuides", and the lines go and come with it.
    ASSERT_TRUE(editor->gridCheckBox()->isChecked());
    editor->gridCheckBox()->click();
    EXPECT_FALSE(VEZIUserPreferences().getShowGuidesFlag());
    EXPECT_EQ(aligner->guideLineCount(), 0u);
    editor->gridCheckBox()->click();
    EXPECT_TRUE(VEZIUserPreferences().getShowGuidesFlag());
    ASSERT_EQ(aligner->guideLineCount(), 1u);

    // A new guide colour recolours the line; a guide added later and placed gets one too.
    VEZIUserPreferences().setGuideColor(VEZIColor::fromRGB255(255, 0, 0));
    EXPECT_EQ(aligner->guideLine(guide)->color(), QColor(255, 0, 0));
    const DVDOID second = menus.newMenuGuide(menu, -1);
    themes.setGuideOffet(second, 50);
    EXPECT_EQ(aligner->guideLineCount(), 2u);
}
