// Layered menus: the cells the layer mapper assigns for the button cases, the highlight records
// patched per cell, and a layered menu built from a layered picture written here, read back by
// libdvdread (cells, still times, cell commands, the buttons of every cell) and decoded by ffmpeg
// (each cell shows the button state it stands for).
#include "Compiler/CCompileController.h"
#include "Compiler/CCompileControllerLink.h"
#include "Compiler/CDVDLayeredMenuCompiler.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/CLayeredMenuMapper.h"
#include "Compiler/CPGCI.h"
#include "Compiler/CPGCITables.h"
#include "Compiler/CVtsi.h"
#include "Compiler/DVDCompileProjectInMemory.h"
#include "CompilerTestSupport.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "ToolProcess.h"
#include "../../../Platform/tests/Graphics/LayeredPictureWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

using namespace CompilerTest;

namespace {

std::shared_ptr<DVDBitset> Layers(const std::vector<uint32_t>& bits)
{
    auto set = DVDBitset::createDVDBitset();
    for (const uint32_t bit : bits)
        set->set(bit, true);
    return set;
}

// Layers of a button: normal, selected, activated.
struct ButtonStates {
    std::vector<uint32_t> normal, selected, activated;
};

// One menu whose buttons show the given layer sets over background layer 0.
DVDOID AddLayeredButtons(DVDCompileProjectInMemory& project, DVDOID menu, const std::vector<ButtonStates>& states)
{
    std::vector<DVDOID> buttons;
    for (const ButtonStates& s : states) {
        DVDCompileProjectInMemory::Object button;
        button.classID = eDVDButton_CLASSID;
        const DVDOID id = project.add(button);
        project.setButtonLayers(id, Layers(s.normal), Layers(s.selected), Layers(s.activated));
        buttons.push_back(id);
    }
    project.object(menu)->buttonIDs = buttons;
    project.object(menu)->layered = true;
    project.menuBackgroundLayers[menu] = Layers({0});
    return menu;
}

struct CellCase {
    const char* name;
    std::vector<ButtonStates> buttons;
    bool normalCell;
    uint32_t cells;
    std::vector<std::pair<uint8_t, uint8_t>> selectionAndAction; // per button
    std::vector<uint8_t> pureActionCells;
};

} // namespace

TEST(LayeredMenuMapper, CellsForTheButtonCases)
{
    const std::vector<CellCase> cases = {
        {"every state its own picture", {{{1}, {2}, {3}}, {{4}, {5}, {6}}}, false, 4, {{0, 1}, {2, 3}}, {1, 3}},
        {"selected looks normal", {{{1}, {1}, {3}}, {{4}, {5}, {6}}}, true, 4, {{0, 1}, {2, 3}}, {1, 3}},
        {"activated looks selected", {{{1}, {2}, {2}}, {{4}, {5}, {5}}}, false, 2, {{0, 0}, {1, 1}}, {}},
        {"one look for every state", {{{1}, {1}, {1}}}, true, 1, {{0, 0}}, {}},
        {"activated looks normal", {{{1}, {2}, {1}}}, false, 2, {{0, 1}}, {1}},
        {"no buttons", {}, true, 1, {}, {}},
        {"mixed", {{{1}, {2}, {3}}, {{4}, {5}, {5}}, {{6}, {6}, {7}}}, true, 5, {{1, 2}, {3, 3}, {0, 4}}, {2, 4}},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        DVDCompileProjectInMemory project;
        const DVDOID menu = AddLayeredButtons(project, addMenus(project, 1).front(), c.buttons);
        CLayeredMenuMapper mapper(&project, menu);
        EXPECT_EQ(mapper.NeedsNormalCell(), c.normalCell);
        EXPECT_EQ(mapper.GetNumCells(), c.cells);
        for (uint8_t i = 0; i < c.selectionAndAction.size(); ++i) {
            EXPECT_EQ(mapper.GetSelectionCell(i), c.selectionAndAction[i].first) << "button " << int(i);
            EXPECT_EQ(mapper.GetActionCell(i), c.selectionAndAction[i].second) << "button " << int(i);
        }
        for (uint8_t cell = 0; cell < c.cells; ++cell) {
            const bool pure = std::find(c.pureActionCells.begin(), c.pureActionCells.end(), cell) !=
                              c.pureActionCells.end();
            EXPECT_EQ(mapper.IsPureActionStateCell(cell), pure) << "cell " << int(cell);
        }
        EXPECT_EQ(mapper.GetActionButtonNumByCell(uint8_t(c.cells)), -1);
    }
}

TEST(LayeredMenuMapper, ThirtySixButtonsFillSeventyTwoCellsOfPointFourSeconds)
{
    DVDCompileProjectInMemory project;
    std::vector<ButtonStates> states;
    // Three layers per button: 1 + 3i normal, 2 + 3i selected, 3 + 3i activated.
    std::vector<std::array<uint32_t, 3>> bits(36);
    for (uint32_t i = 0; i < 36; ++i)
        bits[i] = {1 + 3 * i, 2 + 3 * i, 3 + 3 * i};
    const DVDOID menu = addMenus(project, 1).front();
    std::vector<DVDOID> buttons;
    for (uint32_t i = 0; i < 36; ++i) {
        DVDCompileProjectInMemory::Object button;
        button.classID = eDVDButton_CLASSID;
        buttons.push_back(project.add(button));
        project.setButtonLayers(buttons.back(), Layers({bits[i][0]}), Layers({bits[i][1]}), Layers({bits[i][2]}));
    }
    project.object(menu)->buttonIDs = buttons;
    CLayeredMenuMapper mapper(&project, menu);
    EXPECT_FALSE(mapper.NeedsNormalCell());
    EXPECT_EQ(mapper.GetNumCells(), 72u);
    EXPECT_EQ(mapper.GetSelectionCell(35), 70);
    EXPECT_EQ(mapper.GetActionCell(35), 71);
    EXPECT_EQ(mapper.GetCellLength(), 10810800u); // 12 NTSC frames
    project.ntsc = false;
    EXPECT_EQ(mapper.GetCellLength(), 10800000u); // 10 PAL frames
}

namespace {

constexpr QRgb kNormal = qRgb(0, 0, 200), kSelected = qRgb(220, 0, 0), kActivated = qRgb(0, 200, 0);

// A layered menu of three buttons, one of each kind, over a layered picture written as a file:
// button 1 has its own selected and activated layers, button 2 looks the same activated as
// selected, button 3 the same selected as normal. Cells: 0 all normal (button 3 selected), 1 button
// 1 selected, 2 button 1 activated, 3 button 2 selected, 4 button 3 activated.
class LayeredMenuBuild : public LogFixture {
protected:
    DVDCompileProjectInMemory project;
    QTemporaryDir dir;
    QTemporaryDir media;
    DVDOID menu = 0;
    DVDOID track = 0;
    DVDOID picture = 0;
    QString pictureFile;
    const QRect boxes[3] = {QRect(80, 100, 200, 60), QRect(80, 220, 200, 60), QRect(400, 300, 200, 60)};

    void SetUp() override
    {
        LogFixture::SetUp();
        menu = addMenus(project, 1, QStringLiteral("Layers")).front();
        track = addTrack(project, 1);
        using TestFixtures::solid;
        const auto box = [&](int b, QRgb colour, const char* name) {
            return TestFixtures::TestLayer{QString::fromLatin1(name), boxes[b],
                                           solid(boxes[b].width(), boxes[b].height(), colour)};
        };
        const std::vector<TestFixtures::TestLayer> layers = {
            {QStringLiteral("Background"), QRect(0, 0, 720, 480), solid(720, 480, qRgb(0x40, 0x40, 0x40))},
            box(0, kNormal, "1 normal"),   box(0, kSelected, "1 selected"), box(0, kActivated, "1 activated"),
            box(1, kNormal, "2 normal"),   box(1, kSelected, "2 selected"), box(2, kNormal, "3 normal"),
            box(2, kActivated, "3 activated"),
        };
        pictureFile = media.filePath(QStringLiteral("menu.psd"));
        QFile out(pictureFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(TestFixtures::writeLayeredPicture(720, 480, layers, solid(720, 480, qRgb(0x40, 0x40, 0x40))));
        out.close();

        AddLayeredButtons(project, menu, {{{1}, {2}, {3}}, {{4}, {5}, {5}}, {{6}, {6}, {7}}});
        picture = project.add({});
        project.setLayeredMenuPicture(menu, picture, pictureFile);
        const std::vector<DVDOID>& buttons = project.object(menu)->buttonIDs;
        for (int i = 0; i < 3; ++i) {
            project.object(buttons[size_t(i)])->target = i == 0 ? track : 0;
            auto& b = project.movieButtons[buttons[size_t(i)]];
            b.bounds[0] = boxes[i].x();
            b.bounds[1] = boxes[i].y();
            b.bounds[2] = boxes[i].width();
            b.bounds[3] = boxes[i].height();
            b.down = buttons[size_t(i + 1) % 3];
            b.up = buttons[size_t(i + 2) % 3];
        }
        project.addTitleSet({track}, {menu});
    }

    void setTimeout(uint8_t seconds)
    {
        project.object(menu)->timeoutTarget = track;
        project.object(menu)->playbackEndState = 1;
        project.menuCompileFacts[menu].validTimeout = true;
        project.menuCompileFacts[menu].timeoutSeconds = seconds;
    }

    QString videoTs(const QString& name) const { return dir.path() + QStringLiteral("/VIDEO_TS/") + name; }

    uint32_t build(CCompileController& controller)
    {
        if (const uint32_t status = controller.PreCompile())
            return status;
        if (const uint32_t status = controller.CompileVTSMenus(0))
            return status;
        if (const uint32_t status = controller.DoLink())
            return status;
        const uint32_t status = controller.DoWrite();
        if (status == 0)
            expectPlayableBuild(controller);
        return status;
    }
};

// A layered compiler set up for the fixture's menu as DoCompileMenu sets it up.
class ProbeLayeredCompiler : public CDVDLayeredMenuCompiler {
public:
    using CDVDLayeredMenuCompiler::CDVDLayeredMenuCompiler;
    void prepare(uint32_t menuIndex, MenuCompilerInfoStruct* info)
    {
        mInfo = info;
        mMenuIndex = menuIndex;
        mMenuID = mMapper->GetSortedMenuID(menuIndex);
        InitAspectRepresentations();
        mLayerMapper = std::make_unique<CLayeredMenuMapper>(mProject, mMenuID);
    }
};

std::array<uint8_t, 8> LinkPGN(uint16_t program, uint8_t button)
{
    const uint16_t v = uint16_t(button << 10 | program);
    return {0x20, 0x06, 0, 0, 0, 0, uint8_t(v >> 8), uint8_t(v)};
}

std::array<uint8_t, 8> LinkPGCN(uint32_t pgc)
{
    return {0x20, 0x04, 0, 0, 0, 0, uint8_t((pgc + 1) >> 8), uint8_t(pgc + 1)};
}

} // namespace

TEST_F(LayeredMenuBuild, EachCellsButtonsLeadToTheCellsThatShowThem)
{
    CDVDMapper mapper;
    ASSERT_EQ(mapper.BuildMap(&project, 1, 0), 0u);
    ProbeLayeredCompiler compiler(&project, mapper, 0, nullptr);
    MenuCompilerInfoStruct info;
    compiler.prepare(0, &info);
    HLI_STRUCT hli;
    ASSERT_EQ(compiler.GetHLIStruct(hli), 0u);
    const uint32_t router = compiler.GetMenuPostPGC();
    EXPECT_NE(router, mapper.GetVTSMenuPGC(0));

    struct Expect {
        uint8_t cell;
        std::array<uint32_t, 3> autoAction;
        std::array<std::array<uint8_t, 8>, 3> commands;
    };
    const std::vector<Expect> expected = {
        // All normal: button 3 is selected here; the others are one move away from their cells.
        {0, {1, 1, 0}, {LinkPGN(2, 1), LinkPGN(4, 2), LinkPGN(5, 3)}},
        // Button 1 selected: activating it shows its activated cell.
        {1, {0, 1, 1}, {LinkPGN(3, 1), LinkPGN(4, 2), LinkPGN(1, 3)}},
        // Button 1 activated (a pure action cell): moves show the other cells without auto action.
        {2, {0, 0, 0}, {LinkPGN(2, 1), LinkPGN(4, 2), LinkPGN(1, 3)}},
        // Button 2 selected, which is also its activated look: the action itself.
        {3, {1, 0, 1}, {LinkPGN(2, 1), LinkPGCN(router), LinkPGN(1, 3)}},
        {4, {0, 0, 0}, {LinkPGN(2, 1), LinkPGN(4, 2), LinkPGN(1, 3)}},
    };
    for (const Expect& e : expected) {
        HLI_STRUCT copy = hli;
        compiler.PatchButtons(copy, e.cell);
        for (int j = 0; j < 3; ++j) {
            const uint8_t* entry = copy.bytes + 46 + 18 * j;
            std::array<uint8_t, 8> cmd;
            std::copy(entry + 10, entry + 18, cmd.begin());
            EXPECT_EQ(uint32_t(entry[3] >> 6), e.autoAction[size_t(j)]) << "cell " << int(e.cell) << " button " << j + 1;
            EXPECT_EQ(cmd, e.commands[size_t(j)]) << "cell " << int(e.cell) << " button " << j + 1;
            // Everything but the auto-action bits and the command stays as the menu's HLI has it.
            EXPECT_TRUE(std::equal(entry, entry + 3, hli.bytes + 46 + 18 * j));
            EXPECT_TRUE(std::equal(entry + 4, entry + 10, hli.bytes + 46 + 18 * j + 4));
        }
    }
}

TEST_F(LayeredMenuBuild, MenuCellsShowEachButtonStateAndLeadWhereTheButtonsSay)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    CCompileController controller(&project, dir.path(), nullptr, 0, 0);
    ASSERT_EQ(build(controller), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    const QString vob = videoTs(QStringLiteral("VTS_01_0.VOB"));
    ASSERT_GT(QFileInfo(vob).size(), 0);
    // The cell stills are gone.
    for (const QString& name : QDir(videoTs(QString())).entryList(QDir::Files))
        EXPECT_FALSE(name.startsWith(QStringLiteral("TEMP"))) << name.toStdString();

    // The entry program starts at the cell that shows the highlighted button selected: only
    // buttons 1 and 2 look different when selected.
    const CDVDMapper& mapper = controller.Mapper();
    CPGCI* pgc = controller.BuildTables().vtsi[0]->MenuPGCs().GetPGCI(0, uint16_t(mapper.GetVTSMenuPGC(0)));
    ASSERT_NE(pgc, nullptr);
    const uint16_t pre = pgc->mCmdt.NumPre();
    ASSERT_GE(pre, 3);
    EXPECT_EQ(pgc->mCmdt.mPre[pre - 3], (NAV_CMD{0x61, 0x00, 0x00, 0x00, 0x00, 0x88, 0x00, 0x00}));
    EXPECT_EQ(pgc->mCmdt.mPre[pre - 2], (NAV_CMD{0x20, 0xA6, 0x00, 0x00, 0x04, 0x00, 0x00, 0x02}));
    EXPECT_EQ(pgc->mCmdt.mPre[pre - 1], (NAV_CMD{0x20, 0xA6, 0x00, 0x00, 0x08, 0x00, 0x00, 0x04}));

    // ffmpeg decodes five pictures, one per cell in order, each showing its button state.
    const QString frames = media.filePath(QStringLiteral("f%03d.png"));
    int exit = -1;
    const QString decoded = runToolMerged(QStringLiteral("ffmpeg"),
                                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), vob,
                                       QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-fps_mode"),
                                       QStringLiteral("passthrough"), frames},
                                      &exit);
    ASSERT_EQ(exit, 0) << decoded.toStdString();
    const auto state = [&](const QImage& image, int b) {
        const QRgb p = image.pixel(boxes[b].center());
        if (qRed(p) > 150 && qGreen(p) < 80 && qBlue(p) < 80)
            return 'S';
        if (qGreen(p) > 150 && qRed(p) < 80 && qBlue(p) < 80)
            return 'A';
        if (qBlue(p) > 150 && qRed(p) < 80 && qGreen(p) < 80)
            return 'N';
        return '?';
    };
    QStringList shown;
    for (const QString& name : QDir(media.path()).entryList({QStringLiteral("f*.png")}, QDir::Files, QDir::Name)) {
        const QImage image(media.filePath(name));
        ASSERT_FALSE(image.isNull());
        EXPECT_LT(qGray(image.pixel(20, 20)), 100); // the grey background layer
        QString look;
        for (int b = 0; b < 3; ++b)
            look += QLatin1Char(state(image, b));
        if (shown.isEmpty() || shown.back() != look)
            shown << look;
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("NNN"), QStringLiteral("SNN"), QStringLiteral("ANN"),
                                  QStringLiteral("NSN"), QStringLiteral("NNA")}));

#ifdef SOLVANE_VTSI_READ_CHECK
    // libdvdread: five cells and programs; the pure action cells (2 and 4) hold no time and run
    // cell command 2, the router of the highlighted button; the others are endless stills.
    const ToolRun ifo = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QStringLiteral("1")});
    ASSERT_EQ(ifo.exitCode, 0) << ifo.output.toStdString();
    const QString menuPGC = QString::number(mapper.GetVTSMenuPGC(0));
    EXPECT_TRUE(ifo.output.contains(QStringLiteral("menu_pgc %1 programs 5 cells 5 ").arg(menuPGC)))
        << ifo.output.toStdString();
    for (int c = 0; c < 5; ++c) {
        const bool pure = c == 2 || c == 4;
        EXPECT_TRUE(ifo.output.contains(QRegularExpression(
            QStringLiteral("menu_pgc_cell %1 %2 seamless 0 stc \\d still %3 .* cell %4\\n").arg(menuPGC).arg(c).arg(pure ? 0 : 255).arg(c + 1))))
            << c << "\n" << ifo.output.toStdString();
        EXPECT_EQ(ifo.output.contains(QStringLiteral("menu_pgc_cell_mode %1 %2 vobu_still 0 command 2").arg(menuPGC).arg(c)), pure)
            << c;
    }
    const uint32_t router = mapper.GetMenuButtonPGC(0, 0) + 1;
    EXPECT_TRUE(ifo.output.contains(QStringLiteral("menu_pgc_cell_command %1 0 20 01 00 00 00 00 00 0d").arg(menuPGC)))
        << ifo.output.toStdString();
    EXPECT_TRUE(ifo.output.contains(QStringLiteral("menu_pgc_cell_command %1 1 20 04 00 00 00 00 %2 %3")
                                        .arg(menuPGC)
                                        .arg(router >> 8, 2, 16, QLatin1Char('0'))
                                        .arg(router & 0xFF, 2, 16, QLatin1Char('0'))))
        << ifo.output.toStdString();
#endif

#ifdef SOLVANE_MENU_CELL_HLI_CHECK
    // libdvdread's PCI parser: each cell carries its own buttons; from cell 2 (button 1 selected)
    // activating button 1 goes to program 3, its activated picture.
    const ToolRun hli = runTool(QStringLiteral(SOLVANE_MENU_CELL_HLI_CHECK), {vob});
    ASSERT_EQ(hli.exitCode, 0) << hli.output.toStdString();
    for (int c = 1; c <= 5; ++c)
        EXPECT_TRUE(hli.output.contains(QStringLiteral("cell %1 btn_ns 3\n").arg(c))) << c << hli.output.toStdString();
    EXPECT_TRUE(hli.output.contains(QStringLiteral("cell 1 button 1 auto 1 cmd 20 06 00 00 00 00 04 02")))
        << hli.output.toStdString();
    EXPECT_TRUE(hli.output.contains(QStringLiteral("cell 2 button 1 auto 0 cmd 20 06 00 00 00 00 04 03")))
        << hli.output.toStdString();
    EXPECT_TRUE(hli.output.contains(QStringLiteral("cell 3 button 2 auto 0 cmd 20 06 00 00 00 00 08 04")))
        << hli.output.toStdString();
    EXPECT_TRUE(hli.output.contains(QStringLiteral("cell 4 button 2 auto 0 cmd 20 04 00 00 00 00")))
        << hli.output.toStdString();
#endif
}

TEST_F(LayeredMenuBuild, TimeOutHoldsTheShowingCellsAndActionCellsStillAct)
{
    setTimeout(7);
    CCompileController controller(&project, dir.path(), nullptr, 0, 0);
    ASSERT_EQ(build(controller), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    const CDVDMapper& mapper = controller.Mapper();
    CPGCI* pgc = controller.BuildTables().vtsi[0]->MenuPGCs().GetPGCI(0, uint16_t(mapper.GetVTSMenuPGC(0)));
    ASSERT_NE(pgc, nullptr);
    ASSERT_EQ(pgc->NumCells(), 5);
    EXPECT_EQ(pgc->mCmdt.NumCell(), 2);
    EXPECT_EQ(pgc->mCmdt.mCell[0], (NAV_CMD{0x20, 0x01, 0, 0, 0, 0, 0, 0x0D}));
    EXPECT_GT(pgc->mCmdt.NumPost(), 0); // the time-out jump
    for (uint16_t c = 0; c < 5; ++c) {
        const uint8_t* cell = pgc->mCPbit.Record(c);
        ASSERT_NE(cell, nullptr);
        const bool pure = c == 2 || c == 4;
        EXPECT_EQ(cell[2], pure ? 0 : 7) << c;   // still time
        EXPECT_EQ(cell[3], pure ? 2 : 1) << c;   // cell command
    }
}

TEST_F(LayeredMenuBuild, UnreadableLayeredPictureFailsNamingTheMenuAndFile)
{
    // A cell picture that cannot be had never becomes an empty cell.
    QFile::resize(pictureFile, 100);
    CCompileController controller(&project, dir.path(), nullptr, 0, 0);
    EXPECT_EQ(build(controller), CDVDMenuCompiler::COMP_MENU_STILL_ERR);
    const QString all = log->texts().join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("\"Layers 1\""))) << all.toStdString();
    EXPECT_TRUE(all.contains(QDir::toNativeSeparators(pictureFile))) << all.toStdString();
    EXPECT_FALSE(QFileInfo::exists(videoTs(QStringLiteral("TEMP0.VBS"))));
}

#ifdef SOLVANE_DVDNAV_PLAY
TEST_F(LayeredMenuBuild, APlayerMovingOverTheButtonsShowsEachSelectedCellAndTheActivatedOneBeforeTheAction)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    // The title gets one second of ffmpeg-made video, so that the player can read the whole disc;
    // the disc starts at the menu.
    const QString m2v = media.filePath(QStringLiteral("title.m2v"));
    int exit = -1;
    const QString made = runToolMerged(
        QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v", "30", "-c:v",
         "mpeg2video", "-g", "15", "-bf", "2", "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3",
         "-f", "mpeg2video", m2v},
        &exit);
    ASSERT_EQ(exit, 0) << made.toStdString();
    const DVDOID clip = project.add({});
    project.object(track)->videoStreams[0].clips.push_back({clip, 0, 0, false});
    project.assetFiles[clip] = m2v;
    project.startupAction = menu;
    CCompileController controller(&project, dir.path(), nullptr, 0, 0);
    ASSERT_EQ(doBuild(controller), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();

    // The cells (1-based) show: 1 every button normal (button 3 selected looks so), 2 button 1
    // selected, 3 button 1 activated, 4 button 2 selected (and activated), 5 button 3 activated.
    // The menu opens on button 1 selected; each move jumps to the cell that shows the button it
    // reaches selected; activating button 1 shows its activated cell, whose command then runs the
    // button's action: the title.
    const QString played = runToolMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY),
                                     {"--keys", "down,down,down,up,up,up,activate,end", dir.path()}, &exit);
    ASSERT_EQ(exit, 0) << played.toStdString();
    static const QRegularExpression place(
        QStringLiteral("^(landed|cell) domain=(\\w+) vts=\\d+ title=(\\d+) chapter=\\d+ cell=(\\d+)"));
    QStringList walk;
    for (const QString& line : played.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = place.match(line);
        if (m.hasMatch() && m.captured(2) != QLatin1String("FP"))
            walk << QStringLiteral("%1 %2 title %3 cell %4").arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4));
        else if (line.startsWith(QLatin1String("key ")) || line.startsWith(QLatin1String("selected ")))
            walk << line.trimmed();
    }
    EXPECT_EQ(walk, (QStringList{"landed VTSM title 0 cell 2",
                                 "key down", "selected button=2", "cell VTSM title 0 cell 4",
                                 "key down", "selected button=3", "cell VTSM title 0 cell 1",
                                 "key down", "selected button=1", "cell VTSM title 0 cell 2",
                                 "key up", "selected button=3", "cell VTSM title 0 cell 1",
                                 "key up", "selected button=2", "cell VTSM title 0 cell 4",
                                 "key up", "selected button=1", "cell VTSM title 0 cell 2",
                                 "key activate", "landed VTSM title 0 cell 3",
                                 "key end", "landed VTS title 1 cell 1"}))
        << played.toStdString();
}
#endif
