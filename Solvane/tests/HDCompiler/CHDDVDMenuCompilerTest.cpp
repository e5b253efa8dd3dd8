// The HD DVD menu compilers over in-memory projects: button routers and still times, the highlight
// record, subpicture units and PCI/GCI records as a recording engine receives them, the layered
// menu's cells and per-cell records, and menus built through the controller's title-set menu step
// with the real multiplexer engine, read back with ffprobe and ffmpeg.
#include "Compiler/DVDCompileProjectInMemory.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "HDCompiler/CHDCompileController.h"
#include "HDCompiler/CHDDVDLayeredMenuCompiler.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDCompiler/CHDDVDMenuCompiler.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDCompiler/CHDVtsi.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "HDMuxer/HDAuxDataFeed.h"
#include "HDMenuTestSupport.h"
#include "HDTestFiles.h"
#include "../Compiler/CompilerTestSupport.h"
#include "../Compiler/NavCommandMachine.h"
#include "../Compiler/SubpictureUnitReader.h"
#include "../ToolRunner.h"
#include "../../../Platform/tests/Graphics/LayeredPictureWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

using namespace CompilerTest;

namespace {

struct HDMenuFed {
    int kind; // 0 PCI, 1 GCI, 2 HLI, 3 subpicture, 4 graphic unit
    uint8_t stream;
    uint64_t time;
    uint8_t last;
    uint32_t cell;
    std::vector<uint8_t> bytes;
};

// Records what reaches the engine and the numbered messages; Mux feeds the records and writes a
// menu VOB of two VOBUs (15 frames each) per cell into the table instead of running the engine.
template <class Base>
class HDMenuRecording : public Base {
public:
    using Base::Base;
    std::vector<HDMenuFed> fed;
    std::vector<uint32_t> messages;
    uint32_t muxCalls = 0;
    uint32_t cellsPerVOB = 1;

    uint32_t Mux(const QString&, CHDVobuTable& table, unsigned char languageIndex) override
    {
        ++muxCalls;
        if (const uint32_t status = this->FeedMenuRecords(languageIndex))
            return status;
        const uint16_t vob = uint16_t(this->mInfo->numVOBs + 1);
        for (uint32_t c = 0; c < cellsPerVOB; ++c) {
            EXPECT_EQ(table.AppendVobu(60 * c, 30 * c, vob, uint16_t(c + 1), uint16_t(c + 1)), 0u);
            EXPECT_EQ(table.AppendVobu(60 * c + 30, 30 * c + 15, vob, uint16_t(c + 1), uint16_t(c + 1)), 0u);
        }
        table.SetTotalBlocks(60 * cellsPerVOB);
        table.SetTotalFrames(30 * cellsPerVOB);
        return 0;
    }
    std::vector<QString> texts;
    uint32_t SendMessageString(uint32_t code, const Platform::FormatArgList* args, eCompilerTypeMessage type) override
    {
        messages.push_back(code);
        return Base::SendMessageString(code, args, type);
    }
    uint32_t SendMessageString(const QString& format, const Platform::FormatArgList& args) override
    {
        texts.push_back(format);
        return Base::SendMessageString(format, args);
    }
    std::vector<const HDMenuFed*> ofKind(int kind) const
    {
        std::vector<const HDMenuFed*> out;
        for (const HDMenuFed& f : fed)
            if (f.kind == kind)
                out.push_back(&f);
        return out;
    }

protected:
    using FeedKind = typename Base::FeedKind;
    int32_t FeedRecord(CHDDVDMuxer*, FeedKind kind, HDAUX_DATA_FEED_STRUCT* feed) override
    {
        fed.push_back({int(kind), feed->streamID, feed->startPTS, feed->reserved2, feed->cellID,
                       std::vector<uint8_t>(feed->dataPtr, feed->dataPtr + feed->dataSize)});
        return 0;
    }
    uint32_t FeedMenuRecords(unsigned char languageIndex);
};

template <>
uint32_t HDMenuRecording<CHDDVDMenuCompiler>::FeedMenuRecords(unsigned char languageIndex)
{
    return FeedMenuStreamRecords(nullptr, languageIndex);
}

template <>
uint32_t HDMenuRecording<CHDDVDLayeredMenuCompiler>::FeedMenuRecords(unsigned char languageIndex)
{
    cellsPerVOB = mLayerMapper->GetNumCells();
    if (const uint32_t status = SetMenuPCI(nullptr, 0ull))
        return status;
    return SetMenuSubPicture(nullptr, 0, languageIndex);
}

using HDStillRecording = HDMenuRecording<CHDDVDMenuCompiler>;
using HDLayeredRecording = HDMenuRecording<CHDDVDLayeredMenuCompiler>;

// One title set holding the menus (and a one-chapter track), its HD mapper and its VTSM unit table
// sized for every disc language, as the navigation step leaves them.
struct HDMenuFixture {
    DVDCompileProjectInMemory project;
    std::vector<DVDOID> menus;
    DVDOID track = 0;
    std::unique_ptr<CHDDVDMapper> mapper;
    CHDVtsi vtsi;
    CHDVobuTable vobus{kTimeCode2997};
    HDMenuCompilerInfoStruct info;

    explicit HDMenuFixture(uint32_t numMenus, uint32_t languages = 1)
    {
        project.languages = languages;
        menus = addMenus(project, numMenus);
        track = addTrack(project, 1);
    }
    // `count` buttons on the menu, odd ones leading to `target`.
    std::vector<DVDOID> addButtons(DVDOID menu, uint32_t count, DVDOID target = 0)
    {
        std::vector<DVDOID> buttons;
        for (uint32_t b = 1; b <= count; ++b) {
            DVDCompileProjectInMemory::Object button;
            button.classID = eDVDButton_CLASSID;
            button.target = b % 2 ? target : 0;
            buttons.push_back(project.add(button));
        }
        project.object(menu)->buttonIDs = buttons;
        return buttons;
    }
    void map()
    {
        project.addTitleSet({track}, menus);
        mapper = std::make_unique<CHDDVDMapper>();
        ASSERT_EQ(mapper->BuildMap(&project, 1, 0), 0u);
        const uint16_t units = uint16_t(project.getNumDiskLanguages());
        vtsi.mVtsmPgciUT.SetNumLUs(units);
        for (uint16_t lu = 0; lu < units; ++lu)
            ASSERT_TRUE(vtsi.mVtsmPgciUT.SetNumPGCs(lu, uint16_t(mapper->GetNumVTSMPGCs(0)),
                                                    uint16_t(mapper->GetRootMenuPGC(0)), 0));
        info.AllocateMaps(98 * uint32_t(menus.size()) * units);
        info.vobuTable = &vobus;
        info.vtsi = &vtsi;
        info.vtsIndex = 0;
    }
    template <class Compiler>
    uint32_t compile(Compiler& compiler, uint32_t menuIndex, unsigned long* cells = nullptr)
    {
        unsigned long added = 0;
        const uint32_t status = compiler.DoCompileMenu(menuIndex, &info, added);
        if (cells)
            *cells = added;
        return status;
    }
    CHDPGCI& pgc(uint16_t lu, uint32_t index) { return *vtsi.mVtsmPgciUT.GetPGCI(lu, uint16_t(index)); }
    CHDPGCI& menuPGC(uint32_t menuIndex, uint16_t lu = 0) { return pgc(lu, mapper->GetVTSMenuPGC(menuIndex)); }
};

// The rectangle of a button record: x1, x2, y1, y2.
std::array<uint32_t, 4> HDMenuRect(const uint8_t* r)
{
    return {uint32_t((r[4] & 0x3F) << 5 | r[5] >> 3), uint32_t((r[5] & 7) << 8 | r[6]),
            uint32_t((r[7] & 0x3F) << 5 | r[8] >> 3), uint32_t((r[8] & 7) << 8 | r[9])};
}

const uint8_t* HDMenuRecord(const std::vector<uint8_t>& hli, uint32_t slot)
{
    return hli.data() + 6224 + 74 * slot;
}

uint64_t HDMenuCommand(const uint8_t* record)
{
    return NavCmd::FromBytes(record + 14);
}

} // namespace

TEST(HDMenuCompile, RoutersRefuseFortyNineAndSplitAtTwentyFive)
{
    struct Case {
        uint32_t buttons;
        uint32_t status;
    };
    for (const Case c : {Case{49, CHDDVDMenuCompiler::COMP_TOO_MANY_BUTTONS_ERR}, Case{48, 0}, Case{26, 0}, Case{25, 0}}) {
        SCOPED_TRACE(c.buttons);
        HDMenuFixture f(2);
        f.addButtons(f.menus[0], c.buttons, f.menus[1]);
        f.map();
        HDStillRecording compiler(&f.project, *f.mapper, 0, nullptr);
        ASSERT_EQ(f.compile(compiler, 0), c.status);
        if (c.status) {
            EXPECT_EQ(compiler.muxCalls, 0u); // refused before anything is multiplexed
            continue;
        }
        const uint32_t router1 = f.mapper->GetMenuButtonPGC(0, 0);
        const uint32_t router2 = f.mapper->GetMenuButtonPGC(0, 25);
        for (uint32_t b = 1; b <= c.buttons; ++b) {
            SCOPED_TRACE(b);
            // Activating button b enters router 1; buttons past 25 go on to router 2.
            NavTest::Machine m;
            m.hd = true;
            m.s[8] = uint16_t(b << 10);
            NavTest::Machine::Exit exit = m.run(NavTest::post(f.pgc(0, router1)));
            if (b > 25) {
                ASSERT_EQ(exit.form, NavTest::kLinkPGCN);
                ASSERT_EQ(exit.target, router2 + 1);
                exit = m.run(NavTest::post(f.pgc(0, router2)));
            }
            // Odd buttons lead to menu 2; a button without a target returns to its own menu.
            EXPECT_EQ(exit.form, NavTest::kLinkPGCN);
            EXPECT_EQ(exit.target, f.mapper->GetVTSMenuPGC(b % 2 ? 1 : 0) + 1);
        }
    }
}

TEST(HDMenuCompile, StillTimesFollowTimeOutAndLoop)
{
    struct Case {
        const char* name;
        bool timeout;
        bool loop;
        uint8_t still;
        bool postJump;
        bool loopCommand;
    };
    std::vector<uint64_t> plainPost;
    for (const Case c : {Case{"neither", false, false, 255, false, false}, Case{"time-out", true, false, 10, true, false},
                         Case{"loop", false, true, 0, false, true}}) {
        SCOPED_TRACE(c.name);
        HDMenuFixture f(1, 2);
        f.addButtons(f.menus[0], 2, f.track);
        auto& facts = f.project.menuCompileFacts[f.menus[0]];
        facts.validTimeout = c.timeout;
        facts.timeoutSeconds = 10;
        facts.validLoop = c.loop;
        if (c.timeout)
            f.project.object(f.menus[0])->timeoutTarget = f.track;
        f.map();
        HDStillRecording compiler(&f.project, *f.mapper, 0, nullptr);
        unsigned long cells = 0;
        ASSERT_EQ(f.compile(compiler, 0, &cells), 0u);
        // Two languages: two VOBs and a cell each.
        EXPECT_EQ(cells, 2u);
        EXPECT_EQ(f.info.numVOBs, 2u);
        for (uint16_t lu = 0; lu < 2; ++lu) {
            CHDPGCI& pgc = f.menuPGC(0, lu);
            ASSERT_EQ(pgc.NumCells(), 1u);
            const uint8_t* cell = pgc.mCPbit.Record(0);
            EXPECT_EQ(cell[2], c.still);
            // The menu PGC's post-commands may hold the inline button router; the time-out adds its jump.
            if (!c.timeout && !c.loop)
                plainPost = NavTest::post(pgc);
            EXPECT_EQ(NavTest::post(pgc) != plainPost, c.postJump);
            if (c.postJump) {
                NavTest::Machine m;
                m.hd = true;
                const auto exit = m.run(NavTest::post(pgc));
                EXPECT_NE(exit.form, NavTest::kNop) << "the time-out jump leaves the menu";
            }
            EXPECT_EQ(IfoBytes::Get16(cell + 24), c.loopCommand ? 0x1001 : 0);
            if (c.loopCommand) {
                ASSERT_GE(pgc.mCmdt.NumCell(), 1u);
                NavTest::Machine m;
                m.hd = true;
                const auto exit = m.run({NavCmd::FromBytes(pgc.mCmdt.mCell[0].data())});
                EXPECT_EQ(exit.form, NavTest::kLinkSIns);
                EXPECT_EQ(exit.target, 1u) << "link top of cell";
            }
        }
        EXPECT_EQ(f.info.vobIDMap[1], 2u);
        EXPECT_EQ(f.info.cellStartMap[1], 60u); // the second language's VOB follows the first
    }
}

TEST(HDMenuHighlight, RecordAndUnitsReachTheEngine)
{
    HDMenuFixture f(1);
    const DVDOID menu = f.menus[0];
    f.project.object(menu)->hd = true;
    f.project.menuCompileFacts[menu].aspectRatio = 3; // 16:9 with letterbox and pan-scan
    const DVDOID palette = f.project.add({});
    f.project.paletteColors[palette] = std::vector<uint32_t>(16, 0xFFFFFFu);
    f.project.menuCompileFacts[menu].palette = palette;
    auto& pictures = f.project.menuPictureFacts[menu];
    pictures.width = 1920;
    pictures.height = 1080;
    pictures.highlightInfo = f.project.add({});
    f.project.markerHighlights[f.track].info = pictures.highlightInfo;
    f.project.markerHighlights[f.track].colorSets[0][0] = 0x12;
    f.project.markerHighlights[f.track].colorSets[0][1] = 0x34;

    const std::vector<DVDOID> buttons = f.addButtons(menu, 4, f.track);
    const double bounds[4][4] = {{100, 100, 100, 50}, {900, 300, 120, 40}, {400, 0, 50, 50}, {600, 600, 100, 100}};
    for (size_t b = 0; b < 4; ++b)
        std::copy(bounds[b], bounds[b] + 4, f.project.movieButtons[buttons[b]].bounds);
    f.project.movieButtons[buttons[3]].invisible = true;
    f.project.movieButtons[buttons[0]].down = buttons[1];
    f.project.object(buttons[3])->target = 0xFFFFFF00u; // stop
    f.map();
    HDStillRecording compiler(&f.project, *f.mapper, 0, nullptr);
    ASSERT_EQ(f.compile(compiler, 0), 0u);

    // PCI (976), GCI (256) and highlight record (9780) at time 0, cell 0; one unit per stream.
    ASSERT_EQ(compiler.ofKind(0).size(), 1u);
    EXPECT_EQ(compiler.ofKind(0)[0]->bytes, std::vector<uint8_t>(976, 0));
    ASSERT_EQ(compiler.ofKind(1).size(), 1u);
    EXPECT_EQ(compiler.ofKind(1)[0]->bytes.size(), 256u);
    ASSERT_EQ(compiler.ofKind(2).size(), 1u);
    const std::vector<uint8_t>& hli = compiler.ofKind(2)[0]->bytes;
    ASSERT_EQ(hli.size(), 9780u);
    EXPECT_EQ(compiler.ofKind(2)[0]->cell, 0u);
    const auto units = compiler.ofKind(3);
    ASSERT_EQ(units.size(), 3u);
    for (uint8_t s = 0; s < 3; ++s) {
        EXPECT_EQ(units[s]->stream, s);
        EXPECT_EQ(units[s]->last, 1);
        EXPECT_EQ(units[s]->cell, 1u);
        EXPECT_FALSE(units[s]->bytes.empty());
    }

    EXPECT_EQ(hli[0], 0x48);
    EXPECT_EQ(hli[1], 0x4C);
    EXPECT_EQ(IfoBytes::Get16(&hli[2]), 1);
    EXPECT_EQ(IfoBytes::Get32(&hli[8]), 0xFFFFFFFFu);
    EXPECT_EQ(IfoBytes::Get32(&hli[12]), 0xFFFFFFFFu);
    EXPECT_EQ(hli[20], 0xB1); // HD, three representations, stream 0 wide
    EXPECT_EQ(hli[21], 0x24); // stream 1 letterbox, stream 2 pan-scan
    EXPECT_EQ(hli[23], 4);
    EXPECT_EQ(hli[24], 4); // every button selectable by number
    EXPECT_EQ(hli[28], 0x80);
    EXPECT_EQ(hli[60], 0x43); // colour set 1: the nibbles of each pair reversed
    EXPECT_EQ(hli[61], 0x21);

    using R = std::array<uint32_t, 4>;
    struct Expect {
        uint32_t slot;
        R rect;
    };
    // Groups of 16: 0-15 wide, 16-31 letterbox (off 135), 32-47 pan-scan (about the centre 960).
    for (const Expect& e : {Expect{0, R{100, 199, 100, 149}}, Expect{16, R{100, 199, 210, 246}},
                            Expect{32, R{0, 0, 100, 149}}, Expect{33, R{880, 1038, 300, 339}},
                            Expect{2, R{400, 449, 2, 49}}, Expect{3, R{2, 3, 2, 3}}, Expect{19, R{2, 3, 2, 3}},
                            Expect{35, R{2, 3, 2, 3}}}) {
        SCOPED_TRACE(e.slot);
        EXPECT_EQ(HDMenuRect(HDMenuRecord(hli, e.slot)), e.rect);
    }
    for (uint32_t group = 0; group < 3; ++group) {
        const uint8_t* first = HDMenuRecord(hli, 16 * group);
        EXPECT_EQ(first[4] >> 6, 1) << "colour set of group 0 + 1";
        EXPECT_EQ(first[10], 1) << "no up neighbour: the button itself";
        EXPECT_EQ(first[11], 2) << "down: button 2";
        // Button 1 leads to the track through its router PGC; the stopping button exits.
        const uint32_t router = f.mapper->GetMenuButtonPGC(0, 0);
        if (router == f.mapper->GetVTSMenuPGC(0))
            EXPECT_EQ(HDMenuCommand(first), 0x200100000000000Dull) << "link to the tail of the menu PGC";
        else
            EXPECT_EQ(HDMenuCommand(first), 0x2004000000000000ull | (router + 1));
        NavTest::Machine m;
        m.hd = true;
        EXPECT_EQ(m.run({HDMenuCommand(HDMenuRecord(hli, 16 * group + 3))}).form, NavTest::kExit);
    }
    EXPECT_EQ(HDMenuRecord(hli, 48), hli.data() + 9776) << "48 records end inside the record";

    // The palette's white as video levels.
    const uint8_t* entry = f.menuPGC(0).mGI.bytes + HD_PGC_GI::kPalette;
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + 4), (std::vector<uint8_t>{0, 235, 128, 128}));
    EXPECT_EQ(CHDDVDMenuCompiler::HighlightEndTime(270000000ull, kTimeCode2997), 897897u);
}

// A menu whose overlay is a layered picture shows the layer chosen for it, not the picture as a
// whole: the picture's two layers each hold the box of one button, its flattened image both; with
// the second layer chosen, the subpicture unit the compile feeds the engine has its box and not the
// first's.
TEST(HDMenuHighlight, ALayeredOverlayShowsTheChosenLayer)
{
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    HDMenuFixture f(1);
    const DVDOID menu = f.menus[0];
    const QRect boxes[2] = {QRect(80, 100, 200, 60), QRect(400, 300, 160, 80)};
    using TestFixtures::solid;
    const QRgb black = qRgb(0, 0, 0);
    const std::vector<TestFixtures::TestLayer> layers = {
        {QStringLiteral("First"), boxes[0], solid(boxes[0].width(), boxes[0].height(), black)},
        {QStringLiteral("Second"), boxes[1], solid(boxes[1].width(), boxes[1].height(), black)},
    };
    QImage flattened = solid(720, 480, qRgb(255, 255, 255));
    for (const QRect& box : boxes)
        QPainter(&flattened).fillRect(box, Qt::black);
    const QString file = media.filePath(QStringLiteral("overlay.psd"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(TestFixtures::writeLayeredPicture(720, 480, layers, flattened));
    }
    const DVDOID overlay = f.project.add({});
    f.project.pictures[overlay] = flattened;
    f.project.layeredPictureFiles[overlay] = file;
    f.project.menuOverlayLayers[menu] = 1;
    auto& pictures = f.project.menuPictureFacts[menu];
    pictures.overlay = overlay;
    pictures.width = 720;
    pictures.height = 480;
    const std::vector<DVDOID> buttons = f.addButtons(menu, 2, f.track);
    for (size_t b = 0; b < 2; ++b) {
        const double bounds[4] = {double(boxes[b].x()), double(boxes[b].y()), double(boxes[b].width()),
                                  double(boxes[b].height())};
        std::copy(bounds, bounds + 4, f.project.movieButtons[buttons[b]].bounds);
    }
    f.map();
    HDStillRecording compiler(&f.project, *f.mapper, 0, nullptr);
    ASSERT_EQ(f.compile(compiler, 0), 0u);

    const auto units = compiler.ofKind(3);
    ASSERT_EQ(units.size(), 1u);
    const QByteArray bytes(reinterpret_cast<const char*>(units[0]->bytes.data()), qsizetype(units[0]->bytes.size()));
    const std::optional<TestSubpictures::SubpictureUnit> unit = TestSubpictures::readSubpictureUnit(bytes);
    ASSERT_TRUE(unit) << "no subpicture unit";
    // The value of the chosen layer's box fills it, and is nowhere in the other box.
    const int boxValue = unit->at(boxes[1].center().x(), boxes[1].center().y());
    ASSERT_NE(boxValue, unit->at(650, 40));
    int inChosen = 0, inOther = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 720; ++x)
            if (unit->at(x, y) == boxValue)
                ++(boxes[1].contains(x, y) ? inChosen : inOther);
    EXPECT_GT(inChosen, boxes[1].width() * boxes[1].height() * 9 / 10);
    EXPECT_LT(inOther, 50) << "the other layer's box is in the overlay";
}

TEST(HDMenuGraphicUnit, ButtonsCommandsAndTimesOfTheUnit)
{
    HDMenuFixture f(1);
    const DVDOID menu = f.menus[0];
    f.project.object(menu)->hd = true;
    f.project.object(menu)->duration = 270000000ull; // 10 s
    auto& pictures = f.project.menuPictureFacts[menu];
    pictures.width = 1920;
    pictures.height = 1080;
    pictures.buttonOffset = 4;
    // Button 1 leads to the track, button 2 has neither target nor setting, button 3 stops.
    const std::vector<DVDOID> buttons = f.addButtons(menu, 3, f.track);
    f.project.object(buttons[2])->target = 0xFFFFFF00u;
    f.project.movieButtons[buttons[1]].autoAction = true;
    f.project.movieButtons[buttons[0]].down = buttons[1];
    f.project.movieButtons[buttons[1]].layoutID = 1;
    const double bounds[4] = {100, 100, 100, 50};
    std::copy(bounds, bounds + 4, f.project.movieButtons[buttons[0]].bounds);
    f.map();
    HDStillRecording compiler(&f.project, *f.mapper, 0, nullptr);
    ASSERT_EQ(f.compile(compiler, 0), 0u);

    ASSERT_EQ(compiler.ofKind(4).size(), 1u);
    const HDMenuFed& fed = *compiler.ofKind(4)[0];
    EXPECT_EQ(fed.stream, 0);
    EXPECT_EQ(fed.time, 0u);
    EXPECT_EQ(fed.cell, 1u);
    const std::vector<uint8_t>& u = fed.bytes;
    ASSERT_GT(u.size(), 14u + 3090 + 72 * 3);
    EXPECT_EQ(IfoBytes::Get32(&u[2]), u.size());
    EXPECT_EQ(IfoBytes::Get16(&u[6]), 14);
    EXPECT_EQ(IfoBytes::Get16(&u[8]), 14 + 3090 + 72 * 3) << "the masks follow the button records";
    const uint8_t* body = u.data() + 14;
    EXPECT_EQ(IfoBytes::Get32(body), 0u);
    EXPECT_EQ(IfoBytes::Get32(body + 4), 900000u) << "10 s in 90 kHz";
    EXPECT_EQ(body[12], 4) << "button offset";
    EXPECT_EQ(body[13], 3);
    EXPECT_EQ(body[14], 3) << "every button selectable by number";

    // Each record carries the button's highlight command; the inert button's is zero and only the
    // highlight record reports it.
    const std::vector<uint8_t>& hli = compiler.ofKind(2)[0]->bytes;
    for (uint32_t b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        const uint8_t* record = body + 3090 + 72 * b;
        EXPECT_EQ(NavCmd::FromBytes(record + 8), HDMenuCommand(HDMenuRecord(hli, b)));
        EXPECT_EQ(record[0], b == 1 ? 0x40 : 0) << "auto action";
    }
    EXPECT_EQ(NavCmd::FromBytes(body + 3090 + 72 + 8), 0u);
    EXPECT_EQ(body[3090 + 5], 2) << "down: the layout id of button 2, plus one";
    EXPECT_EQ(body[3090 + 4], 1) << "no up neighbour: the button itself";
    EXPECT_EQ(std::count(compiler.messages.begin(), compiler.messages.end(),
                         CHDDVDMenuCompiler::COMP_BUTTON_IS_INACTIVE_LOG_MSG),
              1);
}

TEST(HDMenuGraphicUnit, MenuOfMoreButtonsThanAUnitHoldsGetsNone)
{
    HDMenuFixture f(1);
    f.addButtons(f.menus[0], 25, f.track);
    f.map();
    HDStillRecording compiler(&f.project, *f.mapper, 0, nullptr);
    ASSERT_EQ(f.compile(compiler, 0), 0u);
    EXPECT_TRUE(compiler.ofKind(4).empty());
    EXPECT_TRUE(std::any_of(compiler.texts.begin(), compiler.texts.end(),
                            [](const QString& t) { return t.contains(QStringLiteral("graphic unit")); }));
    ASSERT_EQ(compiler.ofKind(2).size(), 1u);
    EXPECT_EQ(compiler.ofKind(2)[0]->bytes[23], 25) << "the highlight record keeps every button";
}

TEST(HDMenuHighlight, MoreButtonsThanAGroupHoldsOnlyWarn)
{
    HDMenuFixture f(1);
    f.project.menuCompileFacts[f.menus[0]].aspectRatio = 3;
    f.addButtons(f.menus[0], 20, f.track);
    f.map();
    HDStillRecording compiler(&f.project, *f.mapper, 0, nullptr);
    ASSERT_EQ(f.compile(compiler, 0), 0u);
    EXPECT_NE(std::find(compiler.messages.begin(), compiler.messages.end(), CHDDVDMenuCompiler::COMP_TOO_MANY_16x9_BUTTONS),
              compiler.messages.end());
    ASSERT_EQ(compiler.ofKind(2).size(), 1u);
    const std::vector<uint8_t>& hli = compiler.ofKind(2)[0]->bytes;
    EXPECT_EQ(hli[23], 16) << "the buttons that fit";
    // Button 17 is not written into the next group's first record: that one is button 1's.
    EXPECT_EQ(HDMenuCommand(HDMenuRecord(hli, 16)), HDMenuCommand(HDMenuRecord(hli, 0)));
}

namespace {

std::shared_ptr<DVDBitset> HDMenuLayers(std::initializer_list<uint32_t> bits)
{
    auto set = DVDBitset::createDVDBitset();
    for (const uint32_t bit : bits)
        set->set(bit, true);
    return set;
}

// Layered buttons: normal, selected and activated layer of each.
void HDMenuLayeredButtons(HDMenuFixture& f, DVDOID menu, const std::vector<std::array<uint32_t, 3>>& states)
{
    std::vector<DVDOID> buttons;
    for (const auto& s : states) {
        DVDCompileProjectInMemory::Object button;
        button.classID = eDVDButton_CLASSID;
        button.target = f.track;
        buttons.push_back(f.project.add(button));
        f.project.setButtonLayers(buttons.back(), HDMenuLayers({s[0]}), HDMenuLayers({s[1]}), HDMenuLayers({s[2]}));
    }
    f.project.object(menu)->buttonIDs = buttons;
    f.project.object(menu)->layered = true;
    f.project.menuBackgroundLayers[menu] = HDMenuLayers({0});
}

} // namespace

TEST(HDLayeredMenu, CellsOfTheButtonCases)
{
    struct Case {
        const char* name;
        std::vector<std::array<uint32_t, 3>> buttons;
        uint32_t cells;
    };
    for (const Case& c : {Case{"no buttons", {}, 1}, Case{"activated looks selected", {{1, 2, 2}}, 1},
                          Case{"every state its own picture", {{1, 2, 3}, {4, 5, 6}}, 4}}) {
        SCOPED_TRACE(c.name);
        HDMenuFixture f(1);
        HDMenuLayeredButtons(f, f.menus[0], c.buttons);
        f.map();
        HDLayeredRecording compiler(&f.project, *f.mapper, 0, nullptr);
        unsigned long cells = 0;
        ASSERT_EQ(f.compile(compiler, 0, &cells), 0u);
        EXPECT_EQ(cells, c.cells);
        CHDPGCI& pgc = f.menuPGC(0);
        EXPECT_EQ(pgc.NumCells(), c.cells);
        EXPECT_EQ(pgc.NumPrograms(), c.cells);
        // No cell is a pure action cell when activated looks selected: every still waits.
        for (uint16_t k = 0; k < c.cells; ++k)
            EXPECT_EQ(pgc.mCPbit.Record(k)[2], c.cells == 4 && k % 2 ? 0 : 255) << k;
        EXPECT_EQ(compiler.ofKind(2).size(), c.buttons.empty() ? 0u : c.cells) << "a highlight record per cell";
        EXPECT_EQ(compiler.ofKind(0).size(), c.cells);
    }
}

TEST(HDLayeredMenu, CellRecordsLeadToTheCellsThatShowTheButtons)
{
    // Button 1 has its own selected and activated looks, button 2 looks the same activated as
    // selected, button 3 the same selected as normal. Cells: 0 all normal (button 3 selected), 1 button
    // 1 selected, 2 button 1 activated, 3 button 2 selected, 4 button 3 activated. Three
    // representations: the patched records of groups 1 and 2 are slots 16-31 and 32-47.
    HDMenuFixture f(1);
    f.project.menuCompileFacts[f.menus[0]].aspectRatio = 3;
    HDMenuLayeredButtons(f, f.menus[0], {{1, 2, 3}, {4, 5, 5}, {6, 6, 7}});
    f.map();
    HDLayeredRecording compiler(&f.project, *f.mapper, 0, nullptr);
    ASSERT_EQ(f.compile(compiler, 0), 0u);
    const auto records = compiler.ofKind(2);
    ASSERT_EQ(records.size(), 5u);
    const uint64_t router = 0x2004000000000000ull | (f.mapper->GetMenuButtonPGC(0, 0) + 1);
    const auto linkPGN = [](uint32_t program, uint32_t button) {
        return 0x2006000000000000ull | uint64_t(button << 10 | program);
    };
    struct Expect {
        uint8_t cell;
        std::array<uint32_t, 3> autoAction;
        std::array<uint64_t, 3> commands;
    };
    const std::vector<Expect> expected = {
        {0, {1, 1, 0}, {linkPGN(2, 1), linkPGN(4, 2), linkPGN(5, 3)}},
        {1, {0, 1, 1}, {linkPGN(3, 1), linkPGN(4, 2), linkPGN(1, 3)}},
        {2, {0, 0, 0}, {linkPGN(2, 1), linkPGN(4, 2), linkPGN(1, 3)}}, // a pure action cell
        {3, {1, 0, 1}, {linkPGN(2, 1), router, linkPGN(1, 3)}},
        {4, {0, 0, 0}, {linkPGN(2, 1), linkPGN(4, 2), linkPGN(1, 3)}},
    };
    for (const Expect& e : expected) {
        const std::vector<uint8_t>& hli = records[e.cell]->bytes;
        EXPECT_EQ(records[e.cell]->cell, e.cell + 1u);
        EXPECT_EQ(records[e.cell]->time, e.cell * 10810800ull);
        const bool pure = e.cell == 2 || e.cell == 4;
        EXPECT_EQ(IfoBytes::Get32(&hli[8]), pure ? 0u : 0xFFFFFFFFu) << int(e.cell);
        for (uint32_t group = 0; group < 3; ++group)
            for (uint32_t j = 0; j < 3; ++j) {
                SCOPED_TRACE(testing::Message() << "cell " << int(e.cell) << " group " << group << " button " << j + 1);
                const uint8_t* record = HDMenuRecord(hli, 16 * group + j);
                EXPECT_EQ(uint32_t(record[7] >> 6), e.autoAction[j]);
                EXPECT_EQ(HDMenuCommand(record), e.commands[j]);
            }
    }
    // Pure action cells play on into the router; the others wait.
    CHDPGCI& pgc = f.menuPGC(0);
    for (uint16_t k = 0; k < 5; ++k)
        EXPECT_EQ(IfoBytes::Get16(pgc.mCPbit.Record(k) + 24), k == 2 || k == 4 ? 0x1002 : 0) << k;
    // The menu PGC's entry ends by starting at the highlighted button's selection cell: GPRM0 = SPRM8,
    // then a link for each button that looks different selected (buttons 1 and 2).
    const std::vector<uint64_t> pre = NavTest::pre(pgc);
    ASSERT_GE(pre.size(), 3u);
    HD_NAV_CMD copy{}, link1{}, link2{};
    CHDPGCI::SetCmdType26(copy, 0, 8);
    CHDPGCI::SetCmdType14(link1, 0, 1 << 10, 2, 0);
    CHDPGCI::SetCmdType14(link2, 0, 2 << 10, 4, 0);
    EXPECT_EQ(pre[pre.size() - 3], NavCmd::FromBytes(copy.data()));
    EXPECT_EQ(pre[pre.size() - 2], NavCmd::FromBytes(link1.data()));
    EXPECT_EQ(pre[pre.size() - 1], NavCmd::FromBytes(link2.data()));
}

TEST(HDLayeredMenu, MoreButtonsThanThePlanHoldsAreRefusedBeforeAnythingIsBuilt)
{
    HDMenuFixture f(1);
    std::vector<std::array<uint32_t, 3>> states(37);
    for (uint32_t i = 0; i < 37; ++i)
        states[i] = {1 + 3 * i, 2 + 3 * i, 3 + 3 * i};
    HDMenuLayeredButtons(f, f.menus[0], states);
    f.map();
    HDLayeredRecording compiler(&f.project, *f.mapper, 0, nullptr);
    EXPECT_EQ(f.compile(compiler, 0), CHDDVDMenuCompiler::COMP_TOO_MANY_BUTTONS_ERR);
    EXPECT_EQ(compiler.muxCalls, 0u);
    EXPECT_EQ(f.info.numMapCells, 0u);
    EXPECT_EQ(compiler.GetSupplementalErrorString(), QStringLiteral("Menu 1"));
}


// A six-button still menu with a time-out and a layered menu of two buttons on a two-language disc,
// through the real engine: one EVO that ffprobe reads as an MPEG program stream of the menu's size
// and ffmpeg decodes without a message, whose navigation packs are the title set's menu VOBU map,
// and whose buttons lead where the project says.
TEST(HDMenuBuild, StillAndLayeredMenusBuildIntoAnEVOThatDecodes)
{
    if (DiscTest::FindTool("ffprobe").empty() || DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffprobe and ffmpeg are needed";
    QTemporaryDir target, media;
    ASSERT_TRUE(target.isValid() && media.isValid());
    DVDCompileProjectInMemory project;
    project.languages = 2;
    const std::vector<DVDOID> menus = addMenus(project, 2);
    const DVDOID track = addTrack(project, 1);

    // Menu 1: a picture, an overlay of six boxes and six buttons; a 10-second time-out to the track.
    const DVDOID background = project.add({});
    const DVDOID overlay = project.add({});
    QImage picture(720, 480, QImage::Format_ARGB32);
    picture.fill(qRgb(30, 60, 120));
    std::vector<QRect> rects;
    for (int b = 0; b < 6; ++b)
        rects.emplace_back(60 + 300 * (b % 2), 60 + 120 * (b / 2), 240, 80);
    const QImage boxes = HDMenuFramedBoxes(720, 480, rects);
    std::vector<DVDOID> buttons;
    for (int b = 0; b < 6; ++b)
        buttons.push_back(HDMenuAddButton(project, b % 2 ? menus[1] : track, rects[size_t(b)]));
    project.pictures[background] = picture;
    project.pictures[overlay] = boxes;
    project.object(menus[0])->buttonIDs = buttons;
    project.object(menus[0])->timeoutTarget = track;
    project.menuCompileFacts[menus[0]].validTimeout = true;
    project.menuCompileFacts[menus[0]].timeoutSeconds = 10;
    project.menuPictureFacts[menus[0]].background = background;
    project.menuPictureFacts[menus[0]].overlay = overlay;

    // Menu 2: layered, two buttons with their own selected and activated layers.
    using TestFixtures::solid;
    const std::vector<TestFixtures::TestLayer> layers = {
        {QStringLiteral("Background"), QRect(0, 0, 720, 480), solid(720, 480, qRgb(0x40, 0x40, 0x40))},
        {QStringLiteral("1 normal"), QRect(80, 100, 200, 60), solid(200, 60, qRgb(0, 0, 200))},
        {QStringLiteral("1 selected"), QRect(80, 100, 200, 60), solid(200, 60, qRgb(220, 0, 0))},
        {QStringLiteral("1 activated"), QRect(80, 100, 200, 60), solid(200, 60, qRgb(0, 200, 0))},
        {QStringLiteral("2 normal"), QRect(80, 220, 200, 60), solid(200, 60, qRgb(0, 0, 200))},
        {QStringLiteral("2 selected"), QRect(80, 220, 200, 60), solid(200, 60, qRgb(220, 0, 0))},
        {QStringLiteral("2 activated"), QRect(80, 220, 200, 60), solid(200, 60, qRgb(0, 200, 0))},
    };
    const QString layeredFile = media.filePath(QStringLiteral("menu.psd"));
    {
        QFile out(layeredFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(TestFixtures::writeLayeredPicture(720, 480, layers, solid(720, 480, qRgb(0x40, 0x40, 0x40))));
    }
    std::vector<DVDOID> layeredButtons;
    for (uint32_t b = 0; b < 2; ++b) {
        DVDCompileProjectInMemory::Object button;
        button.classID = eDVDButton_CLASSID;
        button.target = b == 0 ? track : menus[0];
        layeredButtons.push_back(project.add(button));
        project.setButtonLayers(layeredButtons.back(), HDMenuLayers({1 + 3 * b}), HDMenuLayers({2 + 3 * b}),
                                HDMenuLayers({3 + 3 * b}));
        auto& facts = project.movieButtons[layeredButtons.back()];
        facts.bounds[0] = 80;
        facts.bounds[1] = 100 + 120 * b;
        facts.bounds[2] = 200;
        facts.bounds[3] = 60;
    }
    project.object(menus[1])->buttonIDs = layeredButtons;
    project.menuBackgroundLayers[menus[1]] = HDMenuLayers({0});
    project.setLayeredMenuPicture(menus[1], project.add({}), layeredFile);
    project.addTitleSet({track}, menus);
    HDMovieTest::SetMenuSpec(project, 0);

    HDMenuStepController controller(&project, target.path(), nullptr, 1);
    ASSERT_EQ(controller.prepare(), 0u);
    ASSERT_EQ(controller.CompileVTSMenus(0), 0u) << controller.GetSupplementalErrorString().toStdString();

    const QString evoPath = controller.HDVideoFolder() + QStringLiteral("/HV001M01.EVO");
    QFile evoFile(evoPath);
    ASSERT_TRUE(evoFile.open(QIODevice::ReadOnly));
    const QByteArray evo = evoFile.readAll();
    ASSERT_EQ(evo.size() % 2048, 0);
    std::string probe;
    EXPECT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-show_entries", "format=format_name:stream=codec_name,width,height",
                                 "-of", "csv=p=0", evoPath.toStdString()},
                                &probe, true),
              0)
        << probe;
    EXPECT_NE(probe.find("mpeg2video,720,480"), std::string::npos) << probe;
    EXPECT_NE(probe.find("mpeg"), std::string::npos) << probe;
    std::string decode;
    EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-hide_banner", "-v", "error", "-i", evoPath.toStdString(), "-f", "null", "-"},
                                &decode, true),
              0);
    EXPECT_EQ(decode, "");

    // The menu VOBU map: one entry per navigation pack, each at one; the cells of both menus in
    // both languages (1 + 4 cells each), no temporary still left behind.
    CHDVtsi& vtsi = controller.vtsi(0);
    std::vector<uint32_t> navBlocks;
    const uint32_t navs = HDMenuNavPacks(evo, &navBlocks);
    ASSERT_GT(navs, 0u);
    ASSERT_EQ(vtsi.mVtsmVobuAdmap.mNumVobus, navs);
    for (uint32_t i = 0; i < navs; ++i)
        EXPECT_EQ(vtsi.mVtsmVobuAdmap.GetVobuSA(i), navBlocks[i]) << i;
    EXPECT_EQ(vtsi.GetMenuVOBLength(), uint32_t(evo.size() / 2048));
    // A VOBU that carries highlight information names the distance to its first highlight pack in its
    // DSI's highlight sync address.
    uint32_t hliVobus = 0;
    for (uint32_t i = 0; i < navs; ++i) {
        const uint32_t end = i + 1 < navs ? navBlocks[i + 1] : uint32_t(evo.size() / 2048);
        const auto* nav = reinterpret_cast<const uint8_t*>(evo.constData()) + qint64(navBlocks[i]) * 2048;
        for (uint32_t b = navBlocks[i] + 1; b < end; ++b) {
            const uint8_t* pack = nav + qint64(b - navBlocks[i]) * 2048;
            if (pack[17] != 0xBF || pack[20] != 0x08)
                continue;
            const uint8_t* entry = nav + 1287 + 537 + 144;
            const uint32_t address = uint32_t(entry[0]) << 24 | uint32_t(entry[1]) << 16 | entry[2] << 8 | entry[3];
            EXPECT_EQ(address, b - navBlocks[i]) << "VOBU at " << navBlocks[i];
            ++hliVobus;
            break;
        }
    }
    EXPECT_GE(hliVobus, 4u) << "each menu in each language";
    EXPECT_EQ(vtsi.mVtsmCAdt.GetNumVobIDs(), 4u) << "two menus in two languages";
    const QStringList leftOver = QDir(controller.HDVideoFolder()).entryList(QStringList{QStringLiteral("TEMP*")});
    EXPECT_TRUE(leftOver.isEmpty()) << leftOver.join(QLatin1Char(' ')).toStdString();

#ifdef SOLVANE_HD_IFO_READ_CHECK
    // The title set's information file as the controller writes it after its menus, read back by our HD
    // reader: each language unit holds the menu PGCs over their own VOBs.
    {
        const HDTest::ReaderResult read = HDMenuWriteAndReadIFO(vtsi, SOLVANE_HD_IFO_READ_CHECK);
        const std::string all = read.lines.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(read.exitCode, 0) << all;
        EXPECT_TRUE(read.lines.contains(QStringLiteral("menu.units 2"))) << all;
        // The title EVO set starts where the menu EVO's sectors end.
        EXPECT_GT(HDMenuReaderField(read.lines, QStringLiteral("vtsm_evos")), 0) << all;
        EXPECT_EQ(HDMenuReaderField(read.lines, QStringLiteral("vts_evos")) -
                      HDMenuReaderField(read.lines, QStringLiteral("vtsm_evos")),
                  evo.size() / 2048)
            << all;
        std::map<QString, QStringList> pgcLines = HDMenuPGCLines(read.lines);
        const CHDDVDMapper& pgcMapper = controller.Mapper();
        for (uint32_t lu = 0; lu < 2; ++lu) {
            SCOPED_TRACE(lu);
            const QStringList& still = pgcLines[QStringLiteral("%1.%2").arg(lu).arg(pgcMapper.GetVTSMenuPGC(0) + 1)];
            EXPECT_TRUE(still.contains(QStringLiteral("cells 1"))) << all;
            EXPECT_TRUE(still.contains(QStringLiteral("cell_1_still_time 10"))) << all;
            EXPECT_TRUE(still.contains(QStringLiteral("cell_1_vob_id %1").arg(lu + 1))) << all;
            const QStringList& layered = pgcLines[QStringLiteral("%1.%2").arg(lu).arg(pgcMapper.GetVTSMenuPGC(1) + 1)];
            EXPECT_TRUE(layered.contains(QStringLiteral("cells 4"))) << all;
            EXPECT_TRUE(layered.contains(QStringLiteral("cell_4_vob_id %1").arg(lu + 3))) << all;
        }
    }
#endif

    // Each still-menu button's router lands on its target: the track's title or the layered menu.
    const CHDDVDMapper& mapper = controller.Mapper();
    for (uint16_t lu = 0; lu < 2; ++lu) {
        CHDPGCI& router = *vtsi.mVtsmPgciUT.GetPGCI(lu, uint16_t(mapper.GetMenuButtonPGC(0, 0)));
        for (uint32_t b = 1; b <= 6; ++b) {
            SCOPED_TRACE(b);
            NavTest::Machine m;
            m.hd = true;
            m.s[8] = uint16_t(b << 10);
            const auto exit = m.run(NavTest::post(router));
            if (b % 2 == 0) {
                // The jump to menu 2 links to its PGC or goes through a VMGM relay with the target in
                // the relay registers (the mapper's choice).
                if (exit.form == NavTest::kLinkPGCN) {
                    EXPECT_EQ(exit.target, mapper.GetVTSMenuPGC(1) + 1);
                } else {
                    EXPECT_EQ(int(exit.form), int(NavTest::kJumpSSVMGMPGC));
                    EXPECT_TRUE(std::any_of(std::begin(m.g), std::end(m.g), [](uint16_t g) { return g != 0; }));
                }
            } else {
                EXPECT_NE(exit.form, NavTest::kNop);
                EXPECT_NE(exit.form, NavTest::kLinkPGCN);
            }
        }
        // The still menu waits 10 s; the layered menu's cells follow its plan.
        CHDPGCI& still = *vtsi.mVtsmPgciUT.GetPGCI(lu, uint16_t(mapper.GetVTSMenuPGC(0)));
        EXPECT_EQ(still.mCPbit.Record(0)[2], 10);
        CHDPGCI& layered = *vtsi.mVtsmPgciUT.GetPGCI(lu, uint16_t(mapper.GetVTSMenuPGC(1)));
        EXPECT_EQ(layered.NumCells(), 4u);
    }
}
