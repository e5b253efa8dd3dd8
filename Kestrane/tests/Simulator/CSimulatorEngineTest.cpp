// The engine's starts, stops and scripts as its window and its log see them: the delegate's
// messages of a playback stop and of a full stop, the "Special" operands a script reads, a start
// without a first-play target, and the end of the simulation logged once.
#include "SimulatorTestSupport.h"

#include "DataObjects/adapter/DVDPreConditionInterface.h"
#include "Runtime/Bundle.h"

using namespace sim_test;

TEST(CSimulatorEngine, AScriptEndStopsTheSimulationAndTellsTheWindow)
{
    SimFixture f;
    const DVDOID script = f.newScript("Items");
    const DVDOID target = f.newScript("Target");
    f.add(script, [&](DVDOID id) { // the running script itself
        f.cmds.setScriptCmdType(id, Cmd::kSetGPRM);
        f.cmds.setScriptCmdArg1(id, f.cell(0));
        f.cmds.setScriptCmdArg2Type(id, Cmd::kArgSpecial);
        f.cmds.setScriptCmdArg2SpecialValue(id, NavArgument::kCurrentItem);
    });
    f.jump(script, target);
    f.add(target, [&](DVDOID id) { // what was current when this script started
        f.cmds.setScriptCmdType(id, Cmd::kSetGPRM);
        f.cmds.setScriptCmdArg1(id, f.cell(2));
        f.cmds.setScriptCmdArg2Type(id, Cmd::kArgSpecial);
        f.cmds.setScriptCmdArg2SpecialValue(id, NavArgument::kLastItem);
    });
    CSimulatorEngine& e = f.makeEngine();
    e.OnStartAtObject(script);
    EXPECT_TRUE(e.IsCurScript());
    EXPECT_EQ(f.runUntilStopped(), 3);
    EXPECT_EQ(f.gprm(0), 0xF801) << "script 0";
    EXPECT_EQ(f.gprm(2), 0) << "a finished script is no longer current when its jump starts the next";
    EXPECT_TRUE(e.IsSimulationStopped());
    EXPECT_EQ(e.GetCurObject(), 0u);
    // Each jump stops what plays (playback stop); the end of the script stops the simulation.
    EXPECT_EQ(f.delegate.calls, QStringList({"didStop:NO", "jacket", "scr:0",                        // start
                                             "didStop:NO", "jacket", "scr:0",                        // jump
                                             "didStop:NO", "jacket", "scr:0", "didStop:YES", "jacket"})); // end

    // Stop while stopped: the player initialises.
    f.delegate.calls.clear();
    f.logText.clear();
    e.OnStop();
    EXPECT_EQ(f.logText, "User action: System initialization\n");
    EXPECT_EQ(f.delegate.calls, QStringList({"didStop:YES", "jacket"}));

    // Neither an object nor a first-play target: the simulation stops at once, and the first-play key
    // does the same.
    for (const bool key : {false, true}) {
        f.logText.clear();
        if (key)
            e.OnFirstPlay();
        else
            e.OnStartAtObject(0);
        EXPECT_TRUE(e.IsSimulationStopped());
        // The player settings are written first (each register change is logged).
        EXPECT_TRUE(f.logText.startsWith("SPRM ")) << qPrintable(f.logText);
        EXPECT_TRUE(f.logText.endsWith("User action: System initialization\n")) << qPrintable(f.logText);
        EXPECT_FALSE(f.logText.contains("Beginning")) << qPrintable(f.logText);
    }

    // The first-play target is a script: a start without an object begins there (and says so); the
    // first-play key starts it again, with the general registers cleared first, without a new begin.
    f.disc.setDiskStartupAction(target);
    Platform::EndOfTurnQueue::instance().drain();
    f.logText.clear();
    e.OnStartAtObject(0);
    EXPECT_TRUE(f.logText.contains("Beginning from first play target")) << qPrintable(f.logText);
    e.GetRegisters()->SetGPRMWord(2, 77);
    f.logText.clear();
    e.OnFirstPlay();
    EXPECT_FALSE(f.logText.contains("Beginning")) << qPrintable(f.logText);
    EXPECT_FALSE(e.IsSimulationStopped());
    EXPECT_EQ(f.gprm(2), 0);
    f.runUntilStopped();
    EXPECT_EQ(f.gprm(2), 0) << "nothing was current before: Last Item reads 0";
}

TEST(CSimulatorEngine, LogTextsOfActionsStreamsAndObjects)
{
    SimFixture f;
    const DVDOID menu = f.disc.newMenu(~0u);
    MethodsFromInterfaceLayer(*f.project).setPropertyName(menu, "Main");
    Platform::EndOfTurnQueue::instance().drain();
    CSimulatorEngine& e = f.makeEngine();
    SimulatorLog& log = *e.GetLog();
    log.sendUserAction(0);
    log.sendUserAction(17);
    log.sendUserAction(18);
    log.sendStreamChanged(1, 2);
    log.sendStreamChanged(7, 0x10003);
    log.sendJumpToTarget(menu);
    log.sendMenuTimerExpired();
    log.sendIllegalTransitionIgnored();
    EXPECT_EQ(f.logText.toStdString(), "User action: Play\n"
                                       "User action: Chapter\n"
                                       "User action: "
                                       "Audio changed to stream 2\n"
                                       " changed to stream 3\n"
                                       "Jumping to Menu: Main\n"
                                       "Menu timeout expired\n"
                                       "Illegal Transition ignored\n");
    EXPECT_EQ(f.flags.last(), SimulatorLog::kWarning);
    EXPECT_EQ(f.flags.count(SimulatorLog::kWarning), 1);
    // Keys that end in line breaks are found in the table, not only shown as themselves.
    const Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Kestrane"));
    for (const char* key : {"Simulation finished\n\n", "Jumping to %@\n", "%d  %@\n", "GPRMValueDidChangeLogMessage"})
        EXPECT_TRUE(bundle.hasLocalizedString(QString::fromUtf8(key), QStringLiteral("Simulator"))) << key;

    // An aspect condition: 4:3 on the left for a left value of 0, 16:9 on the right whatever is stored.
    DVDPreConditionInterface conditions(*f.project);
    conditions.setPreCondition(menu, 5);
    conditions.setPreConditionRightValue(menu, 0);
    Platform::EndOfTurnQueue::instance().drain();
    f.logText.clear();
    log.sendDisplayConditionEvaluated(menu, 0, false);
    EXPECT_TRUE(f.logText.startsWith("Display condition evaluated to: False\n")) << qPrintable(f.logText);
    EXPECT_TRUE(f.logText.contains(" (4:3) ")) << qPrintable(f.logText);
    EXPECT_TRUE(f.logText.endsWith(" 16:9")) << qPrintable(f.logText);
    f.logText.clear();
    log.sendDisplayConditionEvaluated(menu, 0xC00, true);
    EXPECT_TRUE(f.logText.contains("True\n") && f.logText.contains(" (16:9) ")) << qPrintable(f.logText);

    // The engine going away ends the simulation in the log, once.
    f.logText.clear();
    f.engine.reset();
    EXPECT_EQ(f.logText, "Simulation finished\n\n");
    // Rows a table may still hold read nothing any more.
    ASSERT_FALSE(f.rows.isEmpty());
    EXPECT_EQ(f.rows[1]->value(), 0);
    f.rows[1]->setValue(3);
}
