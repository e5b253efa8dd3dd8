// HD DVD buttons over a track's video: the highlight record's layout (button limits per aspect, the
// rectangle and neighbours of an entry, the colour order, the end of the last cell's highlight) and the
// controller's step that reads a cell from the project and the HD map and feeds its PCI, GCI and
// highlight records to the engine under the cell's number.
#include "../Compiler/CompilerTestSupport.h"

#include "HDCompiler/CHDCompileController.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDCompiler/HDMovieHighlightInfo.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDMuxer/HDAuxDataFeed.h"

#include <QTemporaryDir>

#include <cstring>
#include <vector>

using namespace CompilerTest;

namespace {

constexpr uint64_t kHDHighlightSecond = 27027000ull;

MovieHighlight::Cell hdHighlightCell(uint32_t aspect, uint32_t buttons)
{
    MovieHighlight::Cell cell;
    cell.aspect = aspect;
    cell.markerPos = 10 * kHDHighlightSecond;
    cell.cellLength = 300 * 900900ull;
    for (uint32_t b = 0; b < buttons; ++b) {
        MovieHighlight::Button button;
        button.x = 10 * b;
        button.y = 20;
        button.width = 8;
        button.height = 8;
        button.group = b % 3;
        cell.buttons.push_back(button);
    }
    return cell;
}

// The coordinates of an HD button entry: start x, end x, start y, end y.
std::vector<uint32_t> hdEntryRect(const uint8_t* e)
{
    return {uint32_t((e[0] & 0x3F) << 5 | e[1] >> 3), uint32_t((e[1] & 7) << 8 | e[2]),
            uint32_t((e[3] & 0x3F) << 5 | e[4] >> 3), uint32_t((e[4] & 7) << 8 | e[5])};
}

uint32_t hdBig32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// An engine that keeps what it is fed instead of multiplexing it.
class RecordingHDMuxer : public CHDDVDMuxer {
public:
    struct Fed {
        char kind;
        uint64_t time;
        uint32_t cell;
        std::vector<uint8_t> bytes;
    };
    std::vector<Fed> fed;
    int32_t FeedPCIData(HDAUX_DATA_FEED_STRUCT* f) override { return keep('P', f); }
    int32_t FeedGCIData(HDAUX_DATA_FEED_STRUCT* f) override { return keep('G', f); }
    int32_t FeedHLIData(HDAUX_DATA_FEED_STRUCT* f) override { return keep('H', f); }

private:
    int32_t keep(char kind, const HDAUX_DATA_FEED_STRUCT* f)
    {
        fed.push_back({kind, f->startPTS, f->cellID, std::vector<uint8_t>(f->dataPtr, f->dataPtr + f->dataSize)});
        return 0;
    }
};

} // namespace

TEST(HDMovieHighlight, ButtonsAtMostAsTheAspectsRepresentationsLeaveRoomFor)
{
    struct {
        uint32_t aspect, buttons;
        bool fits;
    } const table[] = {{0, 48, true}, {0, 49, false}, {1, 24, true}, {2, 25, false},
                       {3, 16, true}, {3, 17, false}, {4, 1, false}};
    std::vector<uint8_t> hli(HDMovieHighlight::kHLISize);
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << row.aspect << " " << row.buttons);
        EXPECT_EQ(HDMovieHighlight::BuildHLI(hdHighlightCell(row.aspect, row.buttons), hli.data()),
                  row.fits ? 0u : HDMovieHighlight::COMP_TOO_MANY_BUTTONS_ERR);
        if (row.fits)
            EXPECT_EQ(hli[23], row.buttons);
    }
}

TEST(HDMovieHighlight, TheRecordsLayout)
{
    MovieHighlight::Cell cell = hdHighlightCell(3, 2);
    cell.hd = true;
    cell.endWithSubtitle = true; // the track's last cell, 300 NTSC frames
    cell.buttons[0].x = 100;
    cell.buttons[0].y = 0;
    cell.buttons[0].width = 50;
    cell.buttons[0].height = 1;
    cell.buttons[0].right = 1;
    cell.colorSets[0][0] = 0x12;
    cell.colorSets[0][1] = 0x34;
    cell.numPadButtons = -1;
    cell.defaultButton = 1;
    std::vector<uint8_t> hli(HDMovieHighlight::kHLISize);
    ASSERT_EQ(HDMovieHighlight::BuildHLI(cell, hli.data()), 0u);
    const uint8_t* p = hli.data();
    EXPECT_EQ(p[0], 0x48);
    EXPECT_EQ(p[1], 0x4C);
    EXPECT_EQ(hdBig32(p + 4), uint32_t(cell.markerPos));
    EXPECT_EQ(hdBig32(p + 16), uint32_t(cell.markerPos));
    EXPECT_EQ(hdBig32(p + 8), uint32_t(cell.markerPos / 300 + 897024));
    EXPECT_EQ(hdBig32(p + 12), hdBig32(p + 8));
    EXPECT_EQ(p[20], 0x80 | 3 << 4 | 1); // HD, three representations, stream 0 wide
    EXPECT_EQ(p[21], 2 << 4 | 4);        // letterbox, pan-scan
    EXPECT_EQ(p[24], 2);                 // all buttons by number
    EXPECT_EQ(p[26], 2);                 // the second button selected
    EXPECT_EQ(p[28], 0x80);
    EXPECT_EQ(p[60], 0x41);
    EXPECT_EQ(p[61], 0x23);

    const uint8_t* first = p + HDMovieHighlight::kButtonTable;
    EXPECT_EQ(hdEntryRect(first), (std::vector<uint32_t>{100, 149, 2, 2}));
    EXPECT_EQ(first[0] >> 6, 1);           // colour set 1
    EXPECT_EQ(first[6], 1);                // no button above: itself
    EXPECT_EQ(first[9], 2);                // the second to the right
    const uint8_t* second = first + HDMovieHighlight::kButtonSize;
    EXPECT_EQ(second[0] >> 6, 2);
    // Three representations: each entry also at 16 + b and 32 + b.
    for (const size_t copy : {16, 32})
        EXPECT_EQ(std::memcmp(first, first + copy * HDMovieHighlight::kButtonSize, HDMovieHighlight::kButtonSize), 0);

    // A still cell's highlight never ends.
    cell.still = true;
    ASSERT_EQ(HDMovieHighlight::BuildHLI(cell, hli.data()), 0u);
    EXPECT_EQ(hdBig32(p + 8), 0xFFFFFFFFu);
    EXPECT_EQ(hdBig32(p + 12), 0xFFFFFFFFu);
}

TEST_F(LogFixture, HDMovieHighlightRecordsReachTheEngineUnderTheCellsNumber)
{
    // One track of three 10-second chapters and a menu; a subtitle clip over the first cell and into
    // the second; the first cell shows two buttons: chapter 3 of its own title, and the menu.
    DVDCompileProjectInMemory project;
    const DVDOID menu = addMenus(project, 1)[0];
    const DVDOID track = addTrack(project, 3, 1, 10 * kHDHighlightSecond);
    project.addTitleSet({track}, {menu});
    const std::vector<DVDOID> markers = project.object(track)->markers;
    project.addSubtitleClip(track, 0, 0, 12 * kHDHighlightSecond, {});
    std::vector<DVDOID> buttons;
    for (const DVDOID target : {markers[2], menu}) {
        DVDCompileProjectInMemory::Object button;
        button.classID = eDVDButton_CLASSID;
        button.target = target;
        buttons.push_back(project.add(button));
        project.movieButtons[buttons.back()].layoutID = int32_t(buttons.size() - 1);
    }
    project.object(markers[0])->buttonIDs = buttons;
    project.markerHighlights[markers[0]].info = project.add({});

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CHDCompileController controller(&project, dir.path(), nullptr, 0);
    ASSERT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
    RecordingHDMuxer muxer;
    uint8_t usesVMGMJump = 9;
    EXPECT_EQ(controller.InsertMovieHighlightInfo(&muxer, 0, 1, usesVMGMJump), 0u);
    EXPECT_EQ(usesVMGMJump, 0);
    EXPECT_TRUE(muxer.fed.empty()) << "a cell without buttons";
    EXPECT_EQ(controller.InsertMovieHighlightInfo(&muxer, 0, 0, usesVMGMJump), 0u);
    EXPECT_EQ(usesVMGMJump, 1) << "the menu button calls the manager menus";
    ASSERT_EQ(muxer.fed.size(), 3u);
    const std::string order{muxer.fed[0].kind, muxer.fed[1].kind, muxer.fed[2].kind};
    EXPECT_EQ(order, "PGH");
    for (const auto& f : muxer.fed) {
        EXPECT_EQ(f.cell, 1u);
        EXPECT_EQ(f.time, 0u);
    }
    EXPECT_EQ(muxer.fed[0].bytes, std::vector<uint8_t>(HDMovieHighlight::kPCISize, 0));
    EXPECT_EQ(muxer.fed[1].bytes, std::vector<uint8_t>(HDMovieHighlight::kGCISize, 0));
    const std::vector<uint8_t>& hli = muxer.fed[2].bytes;
    ASSERT_EQ(hli.size(), HDMovieHighlight::kHLISize);
    EXPECT_EQ(hli[23], 2);
    // Chapter 3 of this title links to its program; the menu is a call of the button's manager PGC.
    HD_NAV_CMD link{}, call{};
    CHDPGCI::SetCmdType30(link, 3, 0);
    CHDPGCI::SetCmdType13(call, uint16_t(controller.Mapper().GetVMGMMovieButtonPGC(0, 0, 1) + 1), 1);
    const uint8_t* entries = hli.data() + HDMovieHighlight::kButtonTable;
    EXPECT_EQ(std::memcmp(entries + 10, link.data(), 8), 0);
    EXPECT_EQ(std::memcmp(entries + HDMovieHighlight::kButtonSize + 10, call.data(), 8), 0);

    // Too many buttons for a 4:3 track: refused, nothing fed.
    project.object(markers[0])->buttonIDs = std::vector<DVDOID>(49, buttons[0]);
    muxer.fed.clear();
    EXPECT_EQ(controller.InsertMovieHighlightInfo(&muxer, 0, 0, usesVMGMJump),
              HDMovieHighlight::COMP_TOO_MANY_BUTTONS_ERR);
    EXPECT_TRUE(muxer.fed.empty());
}
