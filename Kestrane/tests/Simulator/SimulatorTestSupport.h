// Shared pieces of the simulator tests: a disc with scripts written through the adapters, a clock
// moved by hand, a recording delegate and keep-awake service, and an engine bound to them with the
// register rows of the real "Registers" resource.
#pragma once

#include "tests/DataObjects/DiscTestSupport.h"

#include "DataObjects/DVDRegister.h"
#include "DataObjects/Scripts/DVDRegisterSet.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Graphics/ImageRep.h"
#include "Simulator/CNavRegisters.h"
#include "Simulator/CScriptSimulator.h"
#include "Simulator/CSimulatorEngine.h"
#include "Simulator/SimulatorActivity.h"
#include "Simulator/SimulatorClock.h"
#include "Simulator/SimulatorLog.h"
#include "Simulator/SimulatorRegisterCell.h"

#include <QStringList>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace sim_test {

class FakeClock : public SimulatorClock {
public:
    double Seconds() const override { return now; }
    uint64_t Microseconds() const override { return uint64_t(now * 1e6) + micros; }
    double now = 1000.0;
    uint64_t micros = 0;
};

class RecordingActivity : public SimulatorActivity {
public:
    explicit RecordingActivity(QStringList* calls) : m_calls(calls) {}
    void UpdateSystemActivity() override { m_calls->append(QStringLiteral("update")); }
    void Release() override { m_calls->append(QStringLiteral("release")); }

private:
    QStringList* m_calls;
};

class RecordingDelegate : public CSimulatorEngineDelegate {
public:
    void showVideoView() override { calls << QStringLiteral("showVideoView"); }
    void showMenuView() override { calls << QStringLiteral("showMenuView"); }
    void simulatorDidStartVideoPlayback() override { calls << QStringLiteral("didStartVideo"); }
    void simulatorWillStartMenuPlayback() override { calls << QStringLiteral("willStartMenu"); }
    void simulatorDidPause() override { calls << QStringLiteral("didPause"); }
    void simulatorDidStop(bool all) override { calls << (all ? QStringLiteral("didStop:YES") : QStringLiteral("didStop:NO")); }
    QImage jacketPictureImage() override
    {
        calls << QStringLiteral("jacket");
        return QImage();
    }
    void setTimecodeSCR(uint64_t scr) override { calls << QStringLiteral("scr:%1").arg(scr); }
    void setTimecodeFormat(int32_t f) override { calls << QStringLiteral("format:%1").arg(f); }
    void simulatorSelectionChanged(DVDOID) override { calls << QStringLiteral("selection"); }
    void simulatorTrackAngleError() override { calls << QStringLiteral("angleError"); }
    void showMissingAssetsAlertPanel() override { calls << QStringLiteral("missingAssets"); }
    void handleUserOperations(uint32_t prohibited, bool isTrack) override
    {
        calls << QStringLiteral("uops:%1:%2").arg(prohibited, 0, 16).arg(isTrack ? "track" : "menu");
        lastProhibited = prohibited;
    }
    void setSubtitleState(bool on) override { calls << (on ? QStringLiteral("subtitles:on") : QStringLiteral("subtitles:off")); }
    int32_t simulatorDisplayMode() override { return displayMode; }
    void setJacketPictureImage(const std::shared_ptr<Platform::Image>& image) override
    {
        calls << QStringLiteral("setJacket");
        jacket = image;
    }
    // Links are recorded, never opened.
    void openWebLink(const QUrl& url) override { links << url; }
    QStringList calls;
    uint32_t lastProhibited = 0;
    int32_t displayMode = 0;
    std::shared_ptr<Platform::Image> jacket;
    QList<QUrl> links;
};

using Cmd = DVDScriptCommand;

// A disc with scripts; register 0 and 2 whole, register 1 in 4-bit cells, register 3 in 2-bit cells.
struct SimFixture : DiscFixture {
    SimFixture() : cmds(*project), regs(*project), disc(*project)
    {
        EXPECT_TRUE(registerObj(1)->setRegisterCellWidth(4));
        EXPECT_TRUE(registerObj(3)->setRegisterCellWidth(2));
        Platform::EndOfTurnQueue::instance().drain();
    }
    ~SimFixture()
    {
        engine.reset();
        Platform::EndOfTurnQueue::instance().drain();
    }
    DVDRegister* registerObj(uint32_t n) const
    {
        return dynamic_cast<DVDRegisterSet*>(disk->getDVDRegisterSet())->getRegister(n);
    }
    DVDOID cell(uint32_t reg, uint32_t n = 0) const { return regs.getOIDofRegisterCell(reg, n); }
    DVDOID newScript(const QString& name)
    {
        const DVDOID id = disc.newScript(~0u);
        MethodsFromInterfaceLayer(*project).setPropertyName(id, name);
        // A new script comes with one empty command: the tests write every command themselves.
        DVDScriptInterface scripts(*project);
        while (scripts.getNumScriptCommands(id))
            scripts.deleteScriptCommand(id, scripts.getScriptCommandID(id, 0));
        Platform::EndOfTurnQueue::instance().drain();
        return id;
    }
    DVDScript* scriptObj(DVDOID id) const { return dynamic_cast<DVDScript*>(project->getObjectByID(id)); }
    DVDOID add(DVDOID script, const std::function<void(DVDOID)>& fill)
    {
        const DVDScriptCommand* c = scriptObj(script)->newCommandWithIndex(-1);
        EXPECT_TRUE(c);
        fill(c->getID());
        Platform::EndOfTurnQueue::instance().drain();
        return c->getID();
    }

    // ---- Commands ----
    DVDOID setImm(DVDOID script, DVDOID dest, int32_t op, uint16_t value)
    {
        return add(script, [&](DVDOID id) {
            cmds.setScriptCmdType(id, Cmd::kSetGPRM);
            cmds.setScriptCmdOPType(id, op);
            cmds.setScriptCmdArg1(id, dest);
            cmds.setScriptCmdArg2Type(id, Cmd::kArgImmediate);
            cmds.setScriptCmdArg2ImmediateValue(id, value);
        });
    }
    DVDOID setReg(DVDOID script, DVDOID dest, int32_t op, DVDOID source)
    {
        return add(script, [&](DVDOID id) {
            cmds.setScriptCmdType(id, Cmd::kSetGPRM);
            cmds.setScriptCmdOPType(id, op);
            cmds.setScriptCmdArg1(id, dest);
            cmds.setScriptCmdArg2Type(id, Cmd::kArgGPRM);
            cmds.setScriptCmdArg2GPRMValue(id, source);
        });
    }
    void ifImm(DVDOID command, DVDOID left, int32_t op, uint16_t right)
    {
        cmds.setScriptCmdIsCompare(command, true);
        cmds.setScriptCmdCompArg1(command, left);
        cmds.setScriptCmdCompOPType(command, op);
        cmds.setScriptCmdCompArg2Type(command, Cmd::kArgImmediate);
        cmds.setScriptCmdCompArg2ImmediateValue(command, right);
        Platform::EndOfTurnQueue::instance().drain();
    }
    DVDOID gotoLine(DVDOID script, uint8_t line)
    {
        return add(script, [&](DVDOID id) {
            cmds.setScriptCmdType(id, Cmd::kGoto);
            cmds.setScriptCmdGotoTarget(id, line);
        });
    }
    DVDOID jump(DVDOID script, DVDOID target)
    {
        return add(script, [&](DVDOID id) {
            cmds.setScriptCmdType(id, Cmd::kJump);
            cmds.setScriptCmdJumpTarget(id, target);
        });
    }
    DVDOID plain(DVDOID script, int32_t type)
    {
        return add(script, [&](DVDOID id) { cmds.setScriptCmdType(id, type); });
    }

    // ---- The engine ----
    CSimulatorEngine& makeEngine()
    {
        auto activity = std::make_unique<RecordingActivity>(&activityCalls);
        engine = std::make_unique<CSimulatorEngine>(project, clock, std::move(activity));
        engine->InitWithDelegate(&delegate);
        QString error;
        EXPECT_EQ(SimulatorBuildRegisterRows(engine.get(), project.get(), rows, &error), 0u) << qPrintable(error);
        engine->SetRegisterInfoArray(rows);
        engine->GetLog()->setLineSink([this](const QString& line, int32_t flag) {
            logText += line;
            flags.append(flag);
        });
        return *engine;
    }
    // Ticks until the simulation stops (at most limit ticks of 0.03 s); the number of ticks.
    int runUntilStopped(int limit = 2000)
    {
        int ticks = 0;
        while (!engine->IsSimulationStopped() && ticks < limit) {
            clock->now += 0.03;
            engine->OnTimer();
            ++ticks;
        }
        return ticks;
    }
    uint16_t gprm(uint32_t r) const { return uint16_t(engine->GetRegisters()->GetGPRMWord(r)); }

    DVDScriptCmdInterface cmds;
    DVDRegisterInterface regs;
    DVDDiskInterface disc;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    QStringList activityCalls;
    RecordingDelegate delegate;
    SimulatorRegisterRows rows;
    std::unique_ptr<CSimulatorEngine> engine;
    QString logText;
    QList<int32_t> flags;
};

// A video view that only remembers what the engine told it: its play state, time, object and streams.
class FakeVideoView : public SimulatorVideoOutput {
public:
    void start() override { state = 1; }
    void stop() override { state = 0; }
    void pause() override { state = 2; }
    bool isPlaying() const override { return state == 1; }
    bool isPaused() const override { return state == 2; }
    bool isStopped() const override { return state == 0; }
    uint64_t currentTime() const override { return time; }
    void setCurrentTime(uint64_t t) override { time = t; }
    void setFinishTime(uint64_t) override {}
    void setPlaybackRange(uint64_t from, uint64_t) override { time = from; }
    void setStreams(int32_t v, int32_t a, int32_t s) override
    {
        if (v != kKeepStream)
            video = v;
        if (a != kKeepStream)
            audio = a;
        if (s != kKeepStream)
            subtitle = s;
    }
    void hideSubtitleStream(bool hide) override { hidden = hide; }
    DVDOID oid() const override { return object; }
    void setOID(DVDOID o, uint32_t) override { object = o; }
    void setButtonSelect(DVDOID button) override { selected = button; }
    void setButtonActive(DVDOID button) override { active = button; }
    void removeTrackingRects() override { tracking.clear(); }
    void addTrackingRect(const QRectF& rect, DVDOID button) override { tracking.append({rect, button}); }
    void stepForward() override { ++steps; }
    void stepBackward() override { --steps; }
    int state = 0;
    uint64_t time = 0;
    DVDOID selected = 0, active = 0;
    QList<QPair<QRectF, DVDOID>> tracking;
    int steps = 0;
    int32_t video = -1, audio = -1, subtitle = -1;
    bool hidden = true;
    DVDOID object = 0;
};

// A menu view that shows nothing and counts activations.
class FakeMenuView : public SimulatorMenuOutput {
public:
    void setMenu(DVDOID, uint32_t, DVDOID) override {}
    void startPlayback(uint64_t) override {}
    uint64_t currentTime() const override { return 0; }
    void pause() override {}
    void setCurrentTime(uint64_t) override {}
    void setButtonSelect(DVDOID) override {}
    void setButtonActive(DVDOID) override { ++activations; }
    void removeTrackingRects() override { tracking.clear(); }
    void addTrackingRect(const QRectF& rect, DVDOID button) override { tracking.append({rect, button}); }
    QRectF canvasFrame() const override { return canvas; }
    int activations = 0;
    QList<QPair<QRectF, DVDOID>> tracking;
    QRectF canvas{0, 0, 720, 480};
};

} // namespace sim_test

