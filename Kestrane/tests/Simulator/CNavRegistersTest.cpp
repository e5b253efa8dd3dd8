// The register file and the engine's register operations: the initial system registers, cells of a
// general register, the clamp of the register table, the change announcements of the rows, counter
// mode on a clock moved by hand, and registers named by damaged project data.
#include "SimulatorTestSupport.h"

#include "tests/DataObjects/ModelTestSupport.h"

#include "Runtime/PropertyList.h"

#include <QTemporaryDir>

using namespace sim_test;

TEST(CNavRegisters, InitialSystemRegistersAndCells)
{
    CNavRegisters regs;
    const std::pair<uint32_t, uint16_t> initial[] = {{0, 0},  {1, 15},       {2, 62},  {3, 1},       {4, 1},
                                                     {5, 1},  {7, 1},        {8, 1},   {12, 0xFFFF}, {13, 15},
                                                     {15, 0x7000}, {16, 0xFFFF}, {18, 0xFFFF}, {20, 1}, {23, 0}};
    for (const auto& [n, v] : initial)
        EXPECT_EQ(regs.GetSPRMValue(n), v) << "SPRM " << n;

    struct Row {
        const char* what;
        VirtualRegID reg;
        uint32_t before, write, after, reads;
    };
    const Row rows[] = {
        {"4-bit cell at bit 4", MakeVirtualRegIDFromParts(0, 4, 4), 0x1234, 0x1F, 0x12F4, 0xF},
        {"whole register keeps all 32 bits", MakeVirtualRegIDFromParts(0, 16, 0), 0x1234, 0x12345, 0x12345, 0x12345},
        {"2-bit cell at bit 14", MakeVirtualRegIDFromParts(0, 2, 14), 0x0000, 3, 0xC000, 3},
        {"width 0: no register chosen", 0, 0x1234, 0xFFFF, 0x1234, 0},
        {"register 10 is outside the file", MakeVirtualRegIDFromParts(10, 16, 0), 0x1234, 5, 0x1234, 0},
        {"a cell past bit 31", MakeVirtualRegIDFromParts(0, 4, 30), 0x1234, 5, 0x1234, 0},
    };
    for (const Row& r : rows) {
        regs.SetGPRMWord(VirtualRegNumber(r.reg) < 10 ? VirtualRegNumber(r.reg) : 0, r.before);
        EXPECT_EQ(regs.GetGPRM(MakeVirtualRegIDFromParts(0, 4, 4)), (r.before >> 4) & 0xF) << r.what;
        regs.SetGPRM(r.reg, r.write);
        EXPECT_EQ(regs.GetGPRMWord(0), r.after) << r.what;
        EXPECT_EQ(regs.GetGPRM(r.reg), r.reads) << r.what;
    }
    regs.SetCounterMode(3, 1);
    regs.SetCounterMode(12, 1); // ignored
    regs.mSPRM[1] = 2;
    regs.ResetGPRMs();
    EXPECT_EQ(regs.GetGPRMWord(0), 0u);
    EXPECT_EQ(regs.GetCounterMode(3), 0);
    EXPECT_EQ(regs.GetSPRMValue(1), 2) << "system registers survive a restart";
    EXPECT_EQ(regs.GetSPRMValue(24), 0) << "SPRM 24 does not exist";
    regs.Reset();
    EXPECT_EQ(regs.GetSPRMValue(1), 15);
}

TEST(SimulatorEngineRegisters, CellWritesClampOnlyFromTheTableAndAnnounceTheirRow)
{
    SimFixture f;
    CSimulatorEngine& e = f.makeEngine();
    const DVDOID cell1 = f.cell(1, 1); // bits 4-7 of register 1
    e.GetRegisters()->SetGPRMWord(1, 0x1234);
    EXPECT_EQ(e.GetGPRMCellValue(cell1), 3);
    EXPECT_EQ(e.GetGPRMBitDepth(cell1), 4);

    const std::shared_ptr<SimulatorRegisterCell> row = e.GetGPRMInfo(cell1);
    ASSERT_TRUE(row);
    QStringList seen;
    row->addObserver([&](const SimulatorRegisterCell& r, const QString& key, bool prior) {
        seen << QStringLiteral("%1 %2 %3").arg(prior ? "will" : "did", key).arg(r.value());
    });

    e.SetGPRMCellValue(cell1, 0x1F, 0); // the interpreter's write keeps the low bits
    EXPECT_EQ(e.GetRegisters()->GetGPRMWord(1), 0x12F4u);
    EXPECT_EQ(seen, QStringList({"will value 3", "did value 15"}));
    EXPECT_TRUE(f.logText.endsWith("GPRM 1-2 (GPRM 1 Cell 2) register changed: 31\n")) << qPrintable(f.logText);

    f.logText.clear();
    e.SetGPRMCellValue(cell1, 0x1F, 1); // the table's write stores the largest value and logs it
    EXPECT_EQ(e.GetRegisters()->GetGPRMWord(1), 0x12F4u);
    EXPECT_EQ(f.logText, "GPRM 1-2 (GPRM 1 Cell 2) register changed: 15\n");

    // Renamed cells are logged with their name.
    row->setDisplayName(QStringLiteral("Lives"));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.regs.getRegisterCellName_OID(cell1), "Lives");
    f.logText.clear();
    row->setValue(2);
    EXPECT_EQ(f.logText, "GPRM 1-2 (Lives) register changed: 2\n");

    // Rows: 70000 into a 16-bit row keeps its low 16 bits, 9 into a 2-bit cell its largest value.
    const std::shared_ptr<SimulatorRegisterCell> whole = e.GetGPRMInfo(f.cell(0));
    const std::shared_ptr<SimulatorRegisterCell> twoBits = e.GetGPRMInfo(f.cell(3, 2));
    ASSERT_TRUE(whole && twoBits);
    f.logText.clear();
    whole->setValue(70000);
    EXPECT_EQ(whole->value(), 4464);
    EXPECT_EQ(f.logText, "GPRM 0 register changed: 4464\n") << "a cell with its generic name";
    twoBits->setValue(9);
    EXPECT_EQ(twoBits->value(), 3);
    EXPECT_EQ(e.GetRegisters()->GetGPRMWord(3), 0x30u);
    EXPECT_TRUE(whole->canRename());

    // System rows: names from the resource, writes through the engine, no renaming.
    ASSERT_EQ(e.GetSPRMInfos().size(), 24);
    const std::shared_ptr<SimulatorRegisterCell> angle = e.GetSPRMInfos()[3];
    EXPECT_EQ(angle->genericName(), "SPRM 3");
    EXPECT_EQ(angle->displayName(), "Angle Number");
    EXPECT_FALSE(angle->canRename());
    f.logText.clear();
    angle->setValue(0x10002);
    EXPECT_EQ(e.GetSPRM(3), 2);
    EXPECT_EQ(f.logText, "SPRM 3 (Angle Number) register changed: 2\n");
}

TEST(SimulatorEngineRegisters, CounterRegistersCountWholeSecondsOfTheClock)
{
    SimFixture f;
    CSimulatorEngine& e = f.makeEngine();
    e.GetRegisters()->SetGPRMWord(0, 0xFFFF);
    e.GetRegisters()->SetCounterMode(0, 1);
    e.GetRegisters()->SetGPRMWord(2, 7);
    e.GetRegisters()->SetCounterMode(2, 1);
    e.GetRegisters()->SetGPRMWord(9, 7);
    e.GetRegisters()->SetCounterMode(9, 1); // beyond the project's 8 registers: not counted

    f.clock->now += 0.6;
    EXPECT_FALSE(e.OnTimer());
    EXPECT_EQ(f.gprm(2), 7);
    f.clock->now += 0.6; // 1.2 s since the start: one whole second
    EXPECT_TRUE(e.OnTimer());
    EXPECT_EQ(f.gprm(0), 0) << "65535 wraps to 0 a second later";
    EXPECT_EQ(f.gprm(2), 8);
    EXPECT_EQ(f.gprm(9), 7);
    f.clock->now += 0.9; // the fraction went with the count: 0.9 s is nothing yet
    EXPECT_FALSE(e.OnTimer());
    f.clock->now += 3.0;
    EXPECT_TRUE(e.OnTimer());
    EXPECT_EQ(f.gprm(2), 11);
    // Only the low 16 bits count; the high half of the word stays.
    e.GetRegisters()->SetGPRMWord(2, 0x50000 | 0xFFFE);
    f.clock->now += 2.0;
    e.OnTimer();
    EXPECT_EQ(e.GetRegisters()->GetGPRMWord(2), 0x50000u);
    // Nothing plays: the keep-awake service is never asked.
    EXPECT_TRUE(f.activityCalls.isEmpty());
}

TEST(SimulatorEngineRegisters, NumbersFromDamagedDataNeverIndexOutsideTheFile)
{
    SimFixture f;
    CSimulatorEngine& e = f.makeEngine();
    AssertionCapture capture;
    f.logText.clear();
    e.SetSPRMValue(24, 5);
    e.SetSPRMValue(255, 5);
    EXPECT_EQ(e.GetSPRM(24), 0);
    EXPECT_EQ(e.GetSPRM(255), 0);
    e.SetGPRMValue(10, 5);
    e.SetGPRMCellValue(0, 5, 0);                // no cell
    e.SetGPRMCellValue(0xFFFFFFFFFFFFull, 5, 1); // no such object
    EXPECT_EQ(e.IsGPRMCounterMode(200), 0);
    EXPECT_TRUE(f.logText.isEmpty()) << qPrintable(f.logText);
    for (uint32_t r = 0; r < CNavRegisters::kNumGPRMs; ++r)
        EXPECT_EQ(e.GetRegisters()->GetGPRMWord(r), 0u);
}

TEST(SimulatorRegisterRows, TheRegisterResourceIsRequiredAndNamesTwentyFourRegisters)
{
    SimFixture f;
    CSimulatorEngine& e = f.makeEngine();
    // The real resource: 24 system rows, then one row per cell (8 registers: 1 + 4 + 1 + 8 + 1 × 4).
    EXPECT_EQ(f.rows.size(), 24 + 1 + 4 + 1 + 8 + 4);
    EXPECT_EQ(f.rows[24]->genericName(), "GPRM 0");
    EXPECT_EQ(f.rows[25]->genericName(), "GPRM 1-1");

    SimulatorRegisterRows rows;
    QString error;
    EXPECT_EQ(SimulatorBuildRegisterRows(&e, f.project.get(), rows, &error, QStringLiteral("/nonexistent/Registers.plist")),
              CSimulatorEngine::kStatusBadArgument);
    EXPECT_TRUE(error.contains("Registers")) << qPrintable(error);
    EXPECT_TRUE(rows.isEmpty());

    QTemporaryDir dir;
    const QString shortList = dir.filePath("Registers.plist");
    QVariantList entries;
    for (int i = 0; i < 23; ++i)
        entries << QVariantMap{{"name", QStringLiteral("SPRM %1").arg(i)}, {"description", "x"}};
    ASSERT_TRUE(Platform::writePropertyListFile(QVariantMap{{"registers", entries}}, shortList,
                                                Platform::PropertyListFormat::XML));
    error.clear();
    EXPECT_EQ(SimulatorBuildRegisterRows(&e, f.project.get(), rows, &error, shortList),
              CSimulatorEngine::kStatusBadArgument);
    EXPECT_TRUE(error.contains("23")) << qPrintable(error);
    EXPECT_TRUE(rows.isEmpty());

    // An engine given no system rows still takes writes: nothing indexes the missing rows.
    e.SetRegisterInfoArray({});
    AssertionCapture capture;
    e.SetSPRMValue(1, 3);
    EXPECT_EQ(e.GetSPRM(1), 3);
}

TEST(SimulatorRegisterRows, FilterAndHexadecimalFormatter)
{
    SimFixture f;
    f.makeEngine();
    QAVRegisterArrayController filter;
    EXPECT_TRUE(filter.arrangeObjects(f.rows).isEmpty());
    filter.setGPRMDisplayEnabled(true);
    const SimulatorRegisterRows general = filter.arrangeObjects(f.rows);
    ASSERT_EQ(general.size(), f.rows.size() - 24);
    EXPECT_EQ(general.first(), f.rows[24]);
    for (const auto& row : general)
        EXPECT_TRUE(row->valueForKey("isGPRM").toBool());
    filter.setSPRMDisplayEnabled(true);
    EXPECT_EQ(filter.arrangeObjects(f.rows), f.rows);
    filter.setGPRMDisplayEnabled(false);
    EXPECT_EQ(filter.arrangeObjects(f.rows), f.rows.mid(0, 24));

    QAVHexadecimalFormatter hex;
    hex.setDisplaysHexadecimal(true);
    EXPECT_EQ(hex.stringForObjectValue(255), "$ff");
    EXPECT_EQ(hex.stringForObjectValue(QStringLiteral("text")), "text");
    struct Parse {
        bool hex;
        const char* text;
        int32_t value;
        bool partialOK;
    };
    const Parse parses[] = {{true, "$1F", 31, true},  {true, "1f", 31, true},   {true, "", 0, true},
                            {true, "$", 0, true},     {true, "-1", 0, false},   {true, "1g", 1, false},
                            {true, "$$1", 0, false},  {false, "31", 31, true},  {false, "$31", 0, false},
                            {false, "3a", 3, false},  {false, "-5", 0, false}};
    for (const Parse& p : parses) {
        hex.setDisplaysHexadecimal(p.hex);
        QVariant value;
        EXPECT_TRUE(hex.getObjectValue(&value, QString::fromUtf8(p.text)));
        EXPECT_EQ(value.toInt(), p.value) << p.text;
        EXPECT_EQ(hex.isPartialStringValid(QString::fromUtf8(p.text)), p.partialOK) << p.text;
    }
    hex.setDisplaysHexadecimal(false);
    EXPECT_EQ(hex.stringForObjectValue(255), "255");
}

TEST(SimulatorActivity, WithoutASessionBusTheScreenSaverIsSkippedAndLoggedOnce)
{
    AssertionCapture capture;
    {
        auto activity = SimulatorActivity::createScreenSaverInhibitor(QStringLiteral("unix:path=/nonexistent/vantaro-bus"));
        activity->UpdateSystemActivity();
        activity->UpdateSystemActivity();
        activity->Release();
    }
    int lines = 0;
    for (const QString& l : capture.lines())
        if (l.contains("screen saver"))
            ++lines;
    EXPECT_EQ(lines, 1) << qPrintable(capture.lines().join('\n'));
}
