// The simulated player's moves through menus and buttons, display conditions, time-outs and the
// stream registers: a disc of menus and scripts built through the adapters, walked key by key with
// a clock moved by hand and view doubles that record what they are told.
#include "SimulatorTestSupport.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDPreConditionInterface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace sim_test;

namespace {

class RecordingMenuView : public SimulatorMenuOutput {
public:
    void setMenu(DVDOID menu, uint32_t, DVDOID) override { shown = menu; }
    void startPlayback(uint64_t t) override
    {
        ++starts;
        time = t;
        paused = false;
    }
    uint64_t currentTime() const override { return time; }
    void pause() override { paused = true; }
    void setCurrentTime(uint64_t t) override
    {
        time = t;
        ++seeks;
    }
    void setButtonSelect(DVDOID button) override { selected = button; }
    void setButtonActive(DVDOID button) override { active = button; }
    void removeTrackingRects() override { tracking.clear(); }
    void addTrackingRect(const QRectF&, DVDOID button) override { tracking.append(button); }
    QList<DVDOID> tracking;
    DVDOID shown = 0, selected = 0, active = 0;
    int starts = 0, seeks = 0;
    uint64_t time = 0;
    bool paused = false;
};

// A disc with menus of buttons; every button's target and the menus' settings are written by the
// tests before the engine is made (the player numbers the disc once, when it starts).
struct NavFixture : SimFixture {
    NavFixture() : menus(*project), buttons(*project), conditions(*project) {}
    DVDOID newMenu(int buttonCount, QList<DVDOID>* made)
    {
        const DVDOID menu = disc.newMenu(~0u);
        for (int i = 0; i < buttonCount; ++i)
            made->append(menus.newMenuButton(menu, -1));
        Platform::EndOfTurnQueue::instance().drain();
        return menu;
    }
    CSimulatorEngine& start(DVDOID from)
    {
        Platform::EndOfTurnQueue::instance().drain();
        CSimulatorEngine& e = makeEngine();
        e.SetViews(&video, &menu);
        e.OnStartAtObject(from);
        return e;
    }
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            clock->now += 0.03;
            engine->OnTimer();
        }
    }
    DVDMenuInterface menus;
    DVDButtonInterface buttons;
    DVDPreConditionInterface conditions;
    RecordingMenuView menu;
    FakeVideoView video;
};

} // namespace

TEST(CSimulatorNavigation, SystemSettingWordsSetTheStreamRegisters)
{
    struct Row {
        uint16_t word;
        uint16_t sprm1, sprm2, sprm3;
    };
    // From the start values (SPRM 1 = 15, SPRM 2 = 62, SPRM 3 = 1).
    const Row rows[] = {
        {0x4080, 2, 62, 1},  // audio stream 2
        {0x2021, 15, 65, 1}, // subtitle stream 1, shown
        {0x2001, 15, 1, 1},  // subtitle stream 1, hidden
        {0x9200, 15, 62, 1}, // angle 10 does not exist: ignored
        {0x8400, 15, 62, 3}, // angle 3
        {0xE0C2, 3, 2, 1},   // all three at once: audio 3, subtitle 2 hidden, angle 1
        {0x0000, 15, 62, 1}, // nothing
    };
    for (const Row& row : rows) {
        NavFixture f;
        CSimulatorEngine& e = f.makeEngine();
        e.SetViews(&f.video, &f.menu);
        e.SetSystemSetting(row.word);
        EXPECT_EQ(e.GetSPRM(1), row.sprm1) << std::hex << row.word;
        EXPECT_EQ(e.GetSPRM(2), row.sprm2) << std::hex << row.word;
        EXPECT_EQ(e.GetSPRM(3), row.sprm3) << std::hex << row.word;
        if (row.word & 0x2000) {
            EXPECT_EQ(f.video.hidden, !(row.word & 0x20)) << std::hex << row.word;
        }
    }
}

TEST(CSimulatorNavigation, DisplayModeAndDiscLanguagesFillThePlayerSettings)
{
    VEZIUserPreferences prefs;
    const int32_t saved = prefs.getSimulatorDisplayMode();
    const std::pair<int32_t, uint16_t> modes[] = {{0, 0x100}, {1, 0x200}, {2, 0xC00}};
    for (const auto& [mode, sprm14] : modes) {
        prefs.setSimulatorDisplayMode(mode);
        NavFixture f;
        const DVDOID script = f.newScript("Start");
        f.plain(script, Cmd::kExit);
        CSimulatorEngine& e = f.start(script);
        EXPECT_EQ(e.GetSPRM(14), sprm14) << "display mode " << mode;
    }
    prefs.setSimulatorDisplayMode(saved);
}

TEST(CSimulatorNavigation, PreSelectByAudioStreamAndTheButtonRegister)
{
    // SPRM 1 = 2 picks the third button; 15 (no audio stream) the default button.
    for (const auto& [sprm1, expectedButton] : {std::pair<uint16_t, int>{2, 2}, {15, 1}}) {
        NavFixture f;
        QList<DVDOID> b;
        const DVDOID menu = f.newMenu(3, &b);
        f.menus.setMenuPreSelectSource(menu, 1);
        f.menus.setMenuDefaultButton(menu, b[1]);
        const DVDOID script = f.newScript("Start");
        f.jump(script, menu);
        CSimulatorEngine& e = f.start(script);
        e.SetSPRMValue(1, sprm1);
        f.tick();
        ASSERT_TRUE(e.IsCurMenu());
        EXPECT_EQ(e.GetCurButton(), b[expectedButton]) << "SPRM 1 = " << sprm1;
        EXPECT_EQ(f.menu.selected, b[expectedButton]);
        EXPECT_EQ(e.GetSPRM(8), (expectedButton + 1) * 1024);
        EXPECT_EQ(f.menu.shown, menu);
    }
    // Without a default button the first is taken, and the log says so.
    NavFixture f;
    QList<DVDOID> b;
    const DVDOID menu = f.newMenu(2, &b);
    f.start(menu);
    EXPECT_EQ(f.engine->GetCurButton(), b[0]);
    EXPECT_TRUE(f.logText.contains("Default button selected")) << qPrintable(f.logText);
}

TEST(CSimulatorNavigation, ArrowsSelectAndEnterJumpsOnceTheHighlightHasShown)
{
    NavFixture f;
    QList<DVDOID> b, other;
    const DVDOID menu = f.newMenu(3, &b);
    const DVDOID next = f.newMenu(1, &other);
    // New buttons come routed in a ring; these two moves are the test's own.
    f.buttons.setButtonUp(b[0], b[2]);
    f.buttons.setButtonDown(b[2], b[1]);
    f.buttons.setButtonTarget(b[1], next);
    f.menus.setMenuDefaultButton(menu, b[0]);
    CSimulatorEngine& e = f.start(menu);
    ASSERT_EQ(e.GetCurButton(), b[0]);
    EXPECT_EQ(e.GetSPRM(8), 1024);

    f.logText.clear();
    e.OnUp();
    EXPECT_EQ(e.GetCurButton(), b[2]);
    EXPECT_EQ(f.menu.selected, b[2]);
    EXPECT_EQ(e.GetSPRM(8), 3072) << "the third button";
    EXPECT_TRUE(f.logText.contains("selected")) << qPrintable(f.logText);
    e.OnDown();
    EXPECT_EQ(e.GetCurButton(), b[1]);
    EXPECT_EQ(e.GetSPRM(8), 2048);

    // The activated highlight shows for 70 ms of the simulator's clock before the jump.
    e.OnEnter();
    EXPECT_EQ(f.menu.active, b[1]);
    EXPECT_TRUE(e.IsActivationPending());
    EXPECT_EQ(e.GetCurMenu(), menu) << "the jump waits for the activated highlight";
    f.clock->now += 0.068;
    e.OnTimer();
    EXPECT_EQ(e.GetCurMenu(), menu);
    f.clock->now += 0.004;
    e.OnTimer();
    EXPECT_FALSE(e.IsActivationPending());
    EXPECT_EQ(e.GetCurMenu(), next);
    EXPECT_EQ(e.GetCurButton(), other[0]);
    EXPECT_EQ(e.GetSPRM(8), 1024);

    // Enter on a button without a target only selects it again.
    e.OnEnter();
    EXPECT_FALSE(e.IsActivationPending());
    f.tick(5);
    EXPECT_EQ(e.GetCurMenu(), next);
    EXPECT_EQ(e.GetCurButton(), other[0]);
    EXPECT_FALSE(e.IsSimulationStopped());
}

TEST(CSimulatorNavigation, AutoActionButtonsActivateWhenTheArrowsSelectThem)
{
    NavFixture f;
    QList<DVDOID> b, other;
    const DVDOID menu = f.newMenu(2, &b);
    const DVDOID next = f.newMenu(1, &other);
    f.buttons.setButtonRight(b[0], b[1]);
    f.buttons.setButtonAutoAction(b[1], true);
    f.buttons.setButtonTarget(b[1], next);
    f.menus.setMenuDefaultButton(menu, b[0]);
    CSimulatorEngine& e = f.start(menu);
    e.OnRight();
    f.tick(3);
    EXPECT_EQ(e.GetCurMenu(), next);
}

TEST(CSimulatorNavigation, StillMenuTimeOutOfZeroJumpsAtTheFirstTick)
{
    NavFixture f;
    QList<DVDOID> b, other;
    const DVDOID menu = f.newMenu(1, &b);
    const DVDOID next = f.newMenu(1, &other);
    f.menus.setMenuTimeoutValue(menu, 0);
    f.menus.setMenuTimeoutTarget(menu, next);
    f.menus.setMenuPlaybackEndState(menu, 1);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(f.menus.getMenuPlaybackEndState(menu), 1);
    ASSERT_EQ(f.menus.getMenuMotionDuration(menu), 0u);
    CSimulatorEngine& e = f.start(menu);
    EXPECT_EQ(e.GetCurMenu(), menu);
    f.tick();
    EXPECT_EQ(e.GetCurMenu(), next);
    EXPECT_TRUE(f.logText.contains("Menu timeout expired")) << qPrintable(f.logText);

    // A time-out of 2 s waits 2 s of the clock.
    NavFixture g;
    QList<DVDOID> c, d;
    const DVDOID m2 = g.newMenu(1, &c);
    const DVDOID n2 = g.newMenu(1, &d);
    g.menus.setMenuPlaybackEndState(m2, 1);
    g.menus.setMenuTimeoutValue(m2, 2);
    g.menus.setMenuTimeoutTarget(m2, n2);
    CSimulatorEngine& e2 = g.start(m2);
    g.tick(60); // 1.8 s
    EXPECT_EQ(e2.GetCurMenu(), m2);
    g.tick(10);
    EXPECT_EQ(e2.GetCurMenu(), n2);
}

TEST(CSimulatorNavigation, MotionMenusHoldLoopOrTimeOutAtTheirEnd)
{
    constexpr uint64_t kSecond = 27000000;
    constexpr uint64_t kDuration = 4 * kSecond, kLoop = kSecond;
    for (const int32_t endState : {0, 1, 2}) {
        SCOPED_TRACE(endState);
        NavFixture f;
        QList<DVDOID> b, other;
        const DVDOID menu = f.newMenu(1, &b);
        const DVDOID next = f.newMenu(1, &other);
        f.menus.setMenuMotionDuration(menu, kDuration);
        f.menus.setMenuLoopPoint(menu, kLoop);
        f.menus.setMenuTimeoutValue(menu, 1);
        f.menus.setMenuTimeoutTarget(menu, next);
        f.menus.setMenuPlaybackEndState(menu, endState);
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_EQ(f.menus.getMenuMotionDuration(menu), kDuration);
        ASSERT_EQ(f.menus.getMenuPlaybackEndState(menu), endState);
        CSimulatorEngine& e = f.start(menu);
        ASSERT_EQ(f.menu.starts, 1);
        EXPECT_EQ(f.menu.time, 0u);

        // More than 0.05 s before the end the motion plays on.
        f.menu.time = kDuration - kSecond / 10;
        f.tick();
        EXPECT_EQ(f.menu.seeks, 0);
        EXPECT_TRUE(f.delegate.calls.contains(QStringLiteral("scr:%1").arg(kDuration - kSecond / 10)));
        // Within 0.05 s of the end the end state takes over.
        f.menu.time = kDuration - kSecond / 25;
        f.tick();
        if (endState == 2) {
            EXPECT_EQ(f.menu.time, kLoop) << "back to the loop point";
            EXPECT_FALSE(f.menu.paused);
            f.tick(100);
            EXPECT_EQ(e.GetCurMenu(), menu);
            continue;
        }
        EXPECT_TRUE(f.menu.paused);
        EXPECT_EQ(f.menu.time, kDuration) << "the end picture holds";
        // Only the time-out end state leaves, one second later.
        f.tick(30);
        EXPECT_EQ(e.GetCurMenu(), menu);
        f.tick(5);
        EXPECT_EQ(e.GetCurMenu(), endState == 1 ? next : menu);
    }
}

// Stopping in a motion menu pauses the menu's playback and drops its buttons' areas: nothing plays
// on behind the stop picture and a hover there highlights nothing.
TEST(CSimulatorNavigation, StopInAMotionMenuPausesItAndForgetsItsButtons)
{
    NavFixture f;
    QList<DVDOID> b;
    const DVDOID menu = f.newMenu(2, &b);
    f.menus.setMenuMotionDuration(menu, 4 * 27000000ull);
    f.menus.setMenuPlaybackEndState(menu, 2);
    Platform::EndOfTurnQueue::instance().drain();
    CSimulatorEngine& e = f.start(menu);
    f.menu.time = 27000000;
    f.tick();
    ASSERT_FALSE(f.menu.paused);
    EXPECT_EQ(f.menu.tracking, b);

    e.OnStop();
    EXPECT_TRUE(e.IsSimulationStopped());
    EXPECT_TRUE(f.menu.paused);
    EXPECT_TRUE(f.menu.tracking.isEmpty());
    EXPECT_TRUE(f.delegate.calls.contains("didStop:YES"));
}

// A chapter change to what is no chapter of a title stops before any playback starts.
TEST(CSimulatorNavigation, AChapterChangeToNoTitlesChapterStartsNoPlayback)
{
    NavFixture f;
    QList<DVDOID> b;
    const DVDOID menu = f.newMenu(1, &b);
    CSimulatorEngine& e = f.start(menu);
    ASSERT_TRUE(e.IsCurMenu());
    f.delegate.calls.clear();
    e.ChangeChapter(b[0]);
    EXPECT_TRUE(f.video.isStopped());
    EXPECT_FALSE(f.delegate.calls.contains("didStartVideo")) << qPrintable(f.delegate.calls.join(' '));
    EXPECT_FALSE(e.IsCurTrack() || e.IsCurStory());
}

TEST(CSimulatorNavigation, DisplayConditionOnARegisterCellComparesTheWholeRegister)
{
    // Register 1 is cut in 4-bit cells. The menu shows when cell 0 equals 5, else the other menu.
    struct Row {
        uint16_t cell0, cell1;
        bool shown;
    };
    const Row rows[] = {{5, 0, true}, {4, 0, false}, {5, 1, false}};
    for (const Row& row : rows) {
        NavFixture f;
        QList<DVDOID> b, other;
        const DVDOID menu = f.newMenu(1, &b);
        const DVDOID elseMenu = f.newMenu(1, &other);
        f.conditions.setPreCondition(menu, f.cell(1, 0));
        f.conditions.setPreConditionCompareOperator(menu, 1);
        f.conditions.setPreConditionRightValue(menu, 5);
        f.conditions.setPreConditionElseTarget(menu, elseMenu);
        f.conditions.setPreConditionEnabled(menu, true);
        const DVDOID script = f.newScript("Start");
        f.setImm(script, f.cell(1, 0), kOpSetMov, row.cell0);
        f.setImm(script, f.cell(1, 1), kOpSetMov, row.cell1);
        f.jump(script, menu);
        CSimulatorEngine& e = f.start(script);
        f.tick(3);
        EXPECT_TRUE(e.IsDisplayConditionPending());
        f.tick();
        EXPECT_FALSE(e.IsDisplayConditionPending());
        EXPECT_EQ(e.GetCurMenu(), row.shown ? menu : elseMenu) << row.cell0 << "/" << row.cell1;
        EXPECT_TRUE(f.logText.contains("ondition")) << qPrintable(f.logText);
    }
}

TEST(CSimulatorNavigation, MenuTitleAndReturnKeysFollowTheDiscTargets)
{
    NavFixture f;
    QList<DVDOID> a, b, c;
    const DVDOID first = f.newMenu(1, &a);
    const DVDOID second = f.newMenu(1, &b);
    const DVDOID third = f.newMenu(1, &c);
    f.disc.setDiskMenuTarget(second);
    f.menus.setMenuGoUpTarget(second, third);
    CSimulatorEngine& e = f.start(first);
    e.OnTitle(); // no title target: the first disc menu
    EXPECT_EQ(e.GetCurMenu(), first);
    e.OnReturn(); // no go-up target and no disc return target: nothing
    EXPECT_EQ(e.GetCurMenu(), first);
    EXPECT_TRUE(f.logText.contains("Return")) << qPrintable(f.logText);
    f.engine->JumpTo(second, false);
    e.OnReturn();
    EXPECT_EQ(e.GetCurMenu(), third);
}

TEST(CSimulatorNavigation, AMenusWebLinkOpensAFileInsideTheDiscsContentOrAWebAddress)
{
    QTemporaryDir content;
    ASSERT_TRUE(QDir(content.path()).mkpath(QStringLiteral("web")));
    const QString page = content.filePath(QStringLiteral("web/index.html"));
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Row {
        const char* url;
        bool enabled;
        QString opened; // empty: nothing opens
    };
    const Row rows[] = {
        {"FILE:///MYDISC/web/index.html", true, QUrl::fromLocalFile(page).toString()},
        {"file:///MyDisc//web/index.html", true, QUrl::fromLocalFile(page).toString()},
        {"file:///MyDisc/web/missing.html", true, QString()},
        {"file:///OtherDisc/web/index.html", true, QString()},
        {"file:///MyDisc", true, QString()},
        {"file:///MyDisc/web/../web/index.html", true, QUrl::fromLocalFile(page).toString()},
        // Leaving the content folder is refused (and logged).
        {"file:///MyDisc/../../x", true, QString()},
        {"file:///MyDisc/web/../../index.html", true, QString()},
        {"http://example.com/menu", true, QStringLiteral("http://example.com/menu")},
        {"HTTPS://example.com/a", true, QStringLiteral("https://example.com/a")},
        // Only web addresses go to the browser.
        {"a.html", true, QString()},
        {"ftp://example.com/a", true, QString()},
        {"javascript:alert(1)", true, QString()},
        {"http://example.com/menu", false, QString()},
        {"", true, QString()},
    };
    VEZIUserPreferences prefs;
    const bool saved = prefs.getSimulatorEnableDVDWebAccess();
    prefs.setSimulatorEnableDVDWebAccess(true);
    for (const Row& row : rows) {
        NavFixture f;
        QList<DVDOID> b;
        const DVDOID menu = f.newMenu(1, &b);
        f.menus.setMenuAccessURL(menu, QString::fromLatin1(row.url));
        f.menus.setMenuAccessEnabled(menu, row.enabled);
        MethodsFromInterfaceLayer(*f.project).setPropertyName(f.disc.getDiskID(), QStringLiteral("MyDisc"));
        f.disc.setDVDROMContentPath(content.path());
        f.start(menu);
        ASSERT_TRUE(f.engine->IsCurMenu()) << row.url;
        const bool refused = f.logText.contains(QStringLiteral("Web link refused: ") + QString::fromLatin1(row.url));
        EXPECT_EQ(refused, QByteArray(row.url).contains("/../../") || QByteArray(row.url).contains("a.html") ||
                               QByteArray(row.url).contains("ftp:") || QByteArray(row.url).contains("javascript:"))
            << row.url;
        if (row.opened.isEmpty()) {
            EXPECT_TRUE(f.delegate.links.isEmpty()) << row.url;
        } else {
            ASSERT_EQ(f.delegate.links.size(), 1) << row.url;
            EXPECT_EQ(f.delegate.links[0].toString(), row.opened) << row.url;
        }
    }
    // Without a DVD-ROM content folder a file of the disc does not open.
    {
        NavFixture f;
        QList<DVDOID> b;
        const DVDOID menu = f.newMenu(1, &b);
        f.menus.setMenuAccessURL(menu, QStringLiteral("file:///MyDisc/web/index.html"));
        f.menus.setMenuAccessEnabled(menu, true);
        MethodsFromInterfaceLayer(*f.project).setPropertyName(f.disc.getDiskID(), QStringLiteral("MyDisc"));
        f.start(menu);
        EXPECT_TRUE(f.delegate.links.isEmpty());
    }
    // With the preference off nothing opens.
    prefs.setSimulatorEnableDVDWebAccess(false);
    {
        NavFixture f;
        QList<DVDOID> b;
        const DVDOID menu = f.newMenu(1, &b);
        f.menus.setMenuAccessURL(menu, QStringLiteral("http://example.com/menu"));
        f.menus.setMenuAccessEnabled(menu, true);
        f.start(menu);
        EXPECT_TRUE(f.delegate.links.isEmpty());
    }
    prefs.setSimulatorEnableDVDWebAccess(saved);
}
