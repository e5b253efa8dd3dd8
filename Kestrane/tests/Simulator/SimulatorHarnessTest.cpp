// The simulated player run headless on a fixture project: its scripts run on the engine with a
// clock moved by hand, the log lines travel the product's road to the project log's simulation
// channel, and the transcript with the register dump after each run is compared with golden text.
// Independently, every arithmetic script is assembled into the disc's commands and run on the
// compiler tests' command machine: the author's registers must end the same.
#include "SimulatorTestSupport.h"

#include "AssembledScriptCheck.h"
#include "DataObjects/OZRContext.h"
#include "QAVDialogManager.h"
#include "Runtime/NotificationCenter.h"

using namespace sim_test;

namespace {

// The fixture project: two arithmetic scripts over whole registers and cells, and one that jumps
// to another script that exits.
struct HarnessProject : SimFixture {
    HarnessProject()
    {
        arithmetic = newScript("Arithmetic");
        setImm(arithmetic, cell(0), kOpSetMov, 1000);
        setImm(arithmetic, cell(0), kOpSetAdd, 234);
        setReg(arithmetic, cell(2), kOpSetMov, cell(0));
        setImm(arithmetic, cell(2), kOpSetMul, 3);
        setImm(arithmetic, cell(2), kOpSetDiv, 7);
        setImm(arithmetic, cell(0), kOpSetSub, 34);
        setImm(arithmetic, cell(4), kOpSetMov, 528);
        setImm(arithmetic, cell(4), kOpSetMod, 10);
        setImm(arithmetic, cell(0), kOpSetAnd, 0x0FF0);
        setImm(arithmetic, cell(0), kOpSetOr, 0x8000);
        setImm(arithmetic, cell(5), kOpSetMov, 0x00FF);
        setImm(arithmetic, cell(5), kOpSetXor, 0x0F0F);
        setReg(arithmetic, cell(4), kOpSetSwp, cell(5));
        ifImm(setImm(arithmetic, cell(6), kOpSetMov, 1), cell(2), kCompOpEqual, 528);
        ifImm(setImm(arithmetic, cell(7), kOpSetMov, 1), cell(2), kCompOpGreater, 528);

        cells = newScript("Cells");
        setImm(cells, cell(1, 0), kOpSetMov, 0x1F); // the command keeps the cell's largest value, 15
        setImm(cells, cell(1, 1), kOpSetMov, 3);
        setImm(cells, cell(1, 1), kOpSetAdd, 4);
        setImm(cells, cell(1, 2), kOpSetMov, 9);
        setImm(cells, cell(1, 2), kOpSetDiv, 2);
        setReg(cells, cell(1, 3), kOpSetMov, cell(1, 1));
        setImm(cells, cell(1, 3), kOpSetMul, 2);
        setImm(cells, cell(3, 0), kOpSetMov, 2);
        setImm(cells, cell(3, 7), kOpSetMov, 3);
        setReg(cells, cell(3, 1), kOpSetMov, cell(3, 0));
        setReg(cells, cell(0), kOpSetMov, cell(1, 1));
        setReg(cells, cell(1, 0), kOpSetSwp, cell(1, 2));
        ifImm(setImm(cells, cell(2), kOpSetAdd, 1), cell(1, 3), kCompOpBitTest, 0x8);

        chain = newScript("Chain");
        finish = newScript("Finish");
        setImm(chain, cell(0), kOpSetMov, 7);
        jump(chain, finish);
        setImm(chain, cell(0), kOpSetMov, 99); // never runs
        setImm(finish, cell(2), kOpSetAdd, 5);
        plain(finish, Cmd::kExit);
        setImm(finish, cell(2), kOpSetAdd, 100); // never runs
    }
    DVDOID arithmetic = 0, cells = 0, chain = 0, finish = 0;
};

QString dump(const CSimulatorEngine& e)
{
    QString out;
    for (uint32_t r = 0; r < 8; ++r)
        out += QStringLiteral("GPRM %1 = $%2\n").arg(r).arg(e.GetRegisters()->GetGPRMWord(r), 4, 16, QLatin1Char('0'));
    for (uint32_t n : {1u, 2u, 3u, 8u})
        out += QStringLiteral("SPRM %1 = %2\n").arg(n).arg(e.GetSPRM(uint8_t(n)));
    return out;
}

} // namespace

class SimulatorHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        OZR::start();
        manager = QAVDialogManager::createQAVDialogManager();
        OZR::theContext()->setTextReporter(manager);
        m_observers.add(VEZISimulateDidProduceOutputNotification, nullptr, [this](const Platform::Notification& n) {
            transcript += n.userInfo.value(QStringLiteral("OutputText")).toString();
        });
    }
    void TearDown() override
    {
        m_observers.clear();
        OZR::stop();
        manager.reset();
    }
    std::shared_ptr<QAVDialogManager> manager;
    QString transcript;
    Platform::ObserverGroup m_observers{this};
};

TEST_F(SimulatorHarness, FixtureScriptsGiveTheGoldenTranscriptAndRegisters)
{
    auto f = std::make_unique<HarnessProject>();
    f->engine = std::make_unique<CSimulatorEngine>(f->project, f->clock,
                                                   std::make_unique<RecordingActivity>(&f->activityCalls));
    CSimulatorEngine& e = *f->engine;
    e.InitWithDelegate(&f->delegate);
    ASSERT_EQ(SimulatorBuildRegisterRows(&e, f->project.get(), f->rows, nullptr), 0u);
    e.SetRegisterInfoArray(f->rows);

    for (DVDOID script : {f->arithmetic, f->cells, f->chain}) {
        e.OnStartAtObject(script);
        f->runUntilStopped();
        transcript += dump(e);
    }
    f->engine.reset(); // the end of the simulation is logged once, by the engine going away

    const QString golden = QString::fromUtf8(R"(SPRM 14 (Player Video Configuration) register changed: 256
SPRM 0 (Menu Language Code) register changed: 0
SPRM 16 (Initial Audio Language Code) register changed: 0
SPRM 18 (Initial Subtitle Language Code) register changed: 0
SPRM 20 (Player Region Code) register changed: 0
Beginning from user specified target
Jumping to Script: Arithmetic
Executing Script: Arithmetic
1  mov GPRM 0, 1000
GPRM 0 register changed: 1000
2  add GPRM 0, 234
GPRM 0 register changed: 1234
3  mov GPRM 2, GPRM 0
GPRM 2 register changed: 1234
4  mul GPRM 2, 3
GPRM 2 register changed: 3702
5  div GPRM 2, 7
GPRM 2 register changed: 528
6  sub GPRM 0, 34
GPRM 0 register changed: 1200
7  mov GPRM 4, 528
GPRM 4 register changed: 528
8  mod GPRM 4, 10
GPRM 4 register changed: 8
9  and GPRM 0, 4080
GPRM 0 register changed: 1200
10  or GPRM 0, 32768
GPRM 0 register changed: 33968
11  mov GPRM 5, 255
GPRM 5 register changed: 255
12  xor GPRM 5, 3855
GPRM 5 register changed: 4080
13  swp GPRM 4, GPRM 5
GPRM 4 register changed: 4080
GPRM 5 register changed: 8
14  mov GPRM 6, 1 if (GPRM 2 = 528)
GPRM 6 register changed: 1
15  mov GPRM 7, 1 if (GPRM 2 > 528)
GPRM 0 = $84b0
GPRM 1 = $0000
GPRM 2 = $0210
GPRM 3 = $0000
GPRM 4 = $0ff0
GPRM 5 = $0008
GPRM 6 = $0001
GPRM 7 = $0000
SPRM 1 = 15
SPRM 2 = 62
SPRM 3 = 1
SPRM 8 = 1
SPRM 14 (Player Video Configuration) register changed: 256
SPRM 0 (Menu Language Code) register changed: 0
SPRM 16 (Initial Audio Language Code) register changed: 0
SPRM 18 (Initial Subtitle Language Code) register changed: 0
SPRM 20 (Player Region Code) register changed: 0
Beginning from user specified target
Jumping to Script: Cells
Executing Script: Cells
1  mov GPRM 1 Cell 1, 15
GPRM 1-1 (GPRM 1 Cell 1) register changed: 15
2  mov GPRM 1 Cell 2, 3
GPRM 1-2 (GPRM 1 Cell 2) register changed: 3
3  add GPRM 1 Cell 2, 4
GPRM 1-2 (GPRM 1 Cell 2) register changed: 7
4  mov GPRM 1 Cell 3, 9
GPRM 1-3 (GPRM 1 Cell 3) register changed: 9
5  div GPRM 1 Cell 3, 2
GPRM 1-3 (GPRM 1 Cell 3) register changed: 4
6  mov GPRM 1 Cell 4, GPRM 1 Cell 2
GPRM 1-4 (GPRM 1 Cell 4) register changed: 7
7  mul GPRM 1 Cell 4, 2
GPRM 1-4 (GPRM 1 Cell 4) register changed: 14
8  mov GPRM 3 Cell 1, 2
GPRM 3-1 (GPRM 3 Cell 1) register changed: 2
9  mov GPRM 3 Cell 8, 3
GPRM 3-8 (GPRM 3 Cell 8) register changed: 3
10  mov GPRM 3 Cell 2, GPRM 3 Cell 1
GPRM 3-2 (GPRM 3 Cell 2) register changed: 2
11  mov GPRM 0, GPRM 1 Cell 2
GPRM 0 register changed: 7
12  swp GPRM 1 Cell 1, GPRM 1 Cell 3
GPRM 1-1 (GPRM 1 Cell 1) register changed: 4
GPRM 1-3 (GPRM 1 Cell 3) register changed: 15
13  add GPRM 2, 1 if (GPRM 1 Cell 4 & 8)
GPRM 2 register changed: 1
GPRM 0 = $0007
GPRM 1 = $ef74
GPRM 2 = $0001
GPRM 3 = $c00a
GPRM 4 = $0000
GPRM 5 = $0000
GPRM 6 = $0000
GPRM 7 = $0000
SPRM 1 = 15
SPRM 2 = 62
SPRM 3 = 1
SPRM 8 = 1
SPRM 14 (Player Video Configuration) register changed: 256
SPRM 0 (Menu Language Code) register changed: 0
SPRM 16 (Initial Audio Language Code) register changed: 0
SPRM 18 (Initial Subtitle Language Code) register changed: 0
SPRM 20 (Player Region Code) register changed: 0
Beginning from user specified target
Jumping to Script: Chain
Executing Script: Chain
1  mov GPRM 0, 7
GPRM 0 register changed: 7
2  Jump Finish
Jumping to Script: Finish
Executing Script: Finish
1  add GPRM 2, 5
GPRM 2 register changed: 5
2  Exit
GPRM 0 = $0007
GPRM 1 = $0000
GPRM 2 = $0005
GPRM 3 = $0000
GPRM 4 = $0000
GPRM 5 = $0000
GPRM 6 = $0000
GPRM 7 = $0000
SPRM 1 = 15
SPRM 2 = 62
SPRM 3 = 1
SPRM 8 = 1
Simulation finished

)");
    EXPECT_EQ(transcript.toStdString(), golden.toStdString());
    std::printf("%s", qPrintable(transcript));
}

// The arithmetic scripts assembled as the disc carries them and run on an independent command
// machine: the author's registers 0-7 (the machine's GPRM 8-15) end as the simulator left them.
TEST_F(SimulatorHarness, AssembledArithmeticScriptsEndWithTheSameRegisters)
{
    HarnessProject f;
    CSimulatorEngine& e = f.makeEngine();
    for (DVDOID script : {f.arithmetic, f.cells}) {
        e.OnStartAtObject(script);
        f.runUntilStopped();
        expectAssembledScriptAgrees(f, script, MethodsFromInterfaceLayer(*f.project).getPropertyName(script).toStdString());
    }
}
