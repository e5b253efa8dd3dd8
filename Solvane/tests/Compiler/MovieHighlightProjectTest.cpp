// The project side of buttons over a track's video: a cell is read from the project and the map
// (when there is something to show, its times, the look and the buttons' commands) and its record
// reaches the multiplexer with the cell number.
#include "CompilerTestSupport.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/MovieHighlightInfo.h"
#include "Muxer/DVDMuxer.h"

#include <cstring>

using namespace CompilerTest;
using Object = DVDCompileProjectInMemory::Object;

namespace {

constexpr uint64_t kSecond = 27027000ull;

DVDOID newButton(DVDCompileProjectInMemory& project, DVDOID target, DVDStreamSettingWord systemSetting = {})
{
    Object button;
    button.classID = eDVDButton_CLASSID;
    button.target = target;
    button.systemSetting = systemSetting;
    return project.add(button);
}

// One track of three 10-second cells (chapters), a menu, and a subtitle clip over the first cell
// and into the second; the first cell carries three buttons: to chapter 3 of its own title, to the
// menu, and one without a target that only sets streams.
struct HighlightProject {
    HighlightProject()
    {
        menu = addMenus(project, 1)[0];
        track = addTrack(project, 3, 1, 10 * kSecond);
        project.addTitleSet({track}, {menu});
        markers = project.object(track)->markers;
        project.addSubtitleClip(track, 0, 0, 12 * kSecond, {});
        buttons = {newButton(project, markers[2]), newButton(project, menu), newButton(project, 0, DVDStreamSettingWord(0x4041))};
        project.object(markers[0])->buttonIDs = buttons;
        DVDCompileProjectInMemory::MarkerHighlight h;
        h.info = project.add({});
        h.buttonOffset = 2;
        h.numPadButtons = 3;
        h.defaultButton = buttons[1];
        for (int s = 0; s < 3; ++s)
            for (int b = 0; b < 8; ++b)
                h.colorSets[s][b] = uint8_t(0x10 * s + b);
        project.markerHighlights[markers[0]] = h;
        for (size_t i = 0; i < buttons.size(); ++i) {
            DVDCompileProjectInMemory::MovieButton b;
            b.bounds[0] = 100.7 + 100 * double(i);
            b.bounds[1] = 0.5;
            b.bounds[2] = 50.9;
            b.bounds[3] = 20.2;
            b.group = uint32_t(i % 3);
            b.layoutID = int32_t(i);
            b.right = i + 1 < buttons.size() ? buttons[i + 1] : 0;
            project.movieButtons[buttons[i]] = b;
        }
        EXPECT_EQ(map.BuildMap(&project, 1, 0), 0u);
    }

    DVDCompileProjectInMemory project;
    CDVDMapper map;
    DVDOID menu = 0, track = 0;
    std::vector<DVDOID> markers, buttons;
};

std::vector<uint8_t> commandBytes(const NAV_CMD& c)
{
    std::vector<uint8_t> out(sizeof(NAV_CMD));
    std::memcpy(out.data(), &c, sizeof(NAV_CMD));
    return out;
}

} // namespace

TEST(MovieHighlightProject, ReadsTheCellTheLookAndTheButtonCommands)
{
    HighlightProject p;
    MovieHighlight::Cell cell;
    bool callsManager = false;
    ASSERT_TRUE(MovieHighlight::ReadCell(p.project, p.map, 0, 0, cell, callsManager));
    EXPECT_TRUE(callsManager);
    EXPECT_EQ(cell.aspect, 0u);
    EXPECT_TRUE(cell.ntsc);
    EXPECT_EQ(cell.markerPos, 0u);
    EXPECT_EQ(cell.cellLength, 10 * kSecond);
    EXPECT_FALSE(cell.still);
    // The subtitle still shows at the next cell's start: the highlight lasts to the cell's end.
    EXPECT_FALSE(cell.endWithSubtitle);
    EXPECT_EQ(cell.buttonOffset, 2);
    EXPECT_EQ(cell.numPadButtons, 3);
    EXPECT_EQ(cell.defaultButton, 1);
    EXPECT_EQ(cell.colorSets[2][7], 0x27);
    ASSERT_EQ(cell.buttons.size(), 3u);
    EXPECT_DOUBLE_EQ(cell.buttons[1].x, 200.7);
    EXPECT_EQ(cell.buttons[0].right, 1);
    EXPECT_EQ(cell.buttons[2].right, -1);
    EXPECT_EQ(cell.buttons[2].group, 2u);

    // Chapter 3 of this title: a link to program 3; the menu: a call of the button's manager PGC
    // resuming at cell 1; no target: the stream setting alone.
    NAV_CMD link{}, call{}, streams{};
    CPGCI::SetCmdType30(link, 3, 0);
    CPGCI::SetCmdType13(call, uint16_t(p.map.GetVMGMMovieButtonPGC(0, 0, 1) + 1), 1);
    CPGCI::SetSystemCmdType(streams, 0x4041);
    EXPECT_EQ(commandBytes(cell.buttons[0].command), commandBytes(link));
    EXPECT_EQ(commandBytes(cell.buttons[1].command), commandBytes(call));
    EXPECT_EQ(commandBytes(cell.buttons[2].command), commandBytes(streams));
}

TEST(MovieHighlightProject, CellsWithNothingToShowAreNotRead)
{
    HighlightProject p;
    MovieHighlight::Cell cell;
    bool callsManager = true;
    // A cell without buttons; a cell past the track's cells.
    EXPECT_FALSE(MovieHighlight::ReadCell(p.project, p.map, 0, 1, cell, callsManager));
    EXPECT_FALSE(callsManager);
    EXPECT_FALSE(MovieHighlight::ReadCell(p.project, p.map, 0, 7, cell, callsManager));
    // Buttons on the last cell, where no subtitle clip shows: nothing to feed.
    p.project.object(p.markers[2])->buttonIDs = {p.buttons[0]};
    EXPECT_FALSE(MovieHighlight::ReadCell(p.project, p.map, 0, 2, cell, callsManager));
    // With a clip there, the last cell's highlight ends with its subtitle; a still cell never ends.
    p.project.addSubtitleClip(p.track, 0, 20 * kSecond, 5 * kSecond, {});
    p.project.markerStillTimes[p.markers[2]] = 5 * kSecond;
    ASSERT_TRUE(MovieHighlight::ReadCell(p.project, p.map, 0, 2, cell, callsManager));
    EXPECT_TRUE(cell.endWithSubtitle);
    EXPECT_TRUE(cell.still);
    EXPECT_FALSE(callsManager); // a link within the title
}

TEST_F(LogFixture, MovieHighlightRecordReachesTheMultiplexerWithTheCellNumber)
{
    HighlightProject p;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CCompileController controller(&p.project, dir.path(), nullptr, 0, 0);
    // The controller numbers the project in its pre-compile; a fresh map of the same project agrees.
    CDVDMapper& map = const_cast<CDVDMapper&>(controller.Mapper());
    ASSERT_EQ(map.BuildMap(&p.project, 1, 0), 0u);
    CDVDMuxer muxer;
    EXPECT_EQ(controller.InsertMovieHighlightInfo(&muxer, 0, 0), 1u);
    EXPECT_EQ(controller.InsertMovieHighlightInfo(&muxer, 0, 1), 0u);
    PCI_STRUCT* fed = muxer.m_PCIFeedMap.count(1) ? muxer.m_PCIFeedMap[1] : nullptr;
    ASSERT_NE(fed, nullptr);
    EXPECT_EQ(muxer.m_PCIFeedMap.size(), 1u);
    EXPECT_EQ(fed->bytes[MovieHighlight::kBTN_MD], 0x10);
    EXPECT_EQ(fed->bytes[MovieHighlight::kBTN_Ns], 3);
    EXPECT_EQ(fed->bytes[MovieHighlight::kFOSL_BTNN], 2);
    // Button 1 at x 100-149, y 2-19.
    const uint8_t* e = fed->bytes + MovieHighlight::kBTNI;
    EXPECT_EQ(((e[0] & 0x3F) << 4) | (e[1] >> 4), 100);
    EXPECT_EQ(((e[1] & 0x03) << 8) | e[2], 149);
    EXPECT_EQ(((e[3] & 0x3F) << 4) | (e[4] >> 4), 2);
    EXPECT_EQ(((e[4] & 0x03) << 8) | e[5], 19);

    // More buttons than a 16:9 letterbox-and-pan-scan group holds: the warning names the track.
    std::vector<DVDOID> many;
    for (int i = 0; i < 13; ++i)
        many.push_back(p.buttons[0]);
    p.project.object(p.markers[0])->buttonIDs = many;
    p.project.facts(p.track).aspectRatio = 3;
    CDVDMuxer second;
    controller.InsertMovieHighlightInfo(&second, 0, 0);
    EXPECT_TRUE(log->texts().contains(messageText(MovieHighlight::kTooMany16x9Buttons, QStringLiteral("Movie"))))
        << log->texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(second.m_PCIFeedMap.count(1), 1u);
    EXPECT_EQ(second.m_PCIFeedMap[1]->bytes[MovieHighlight::kBTN_Ns], 12);
}
