// The time maps of a title set over a synthetic VOBU table and a numbered project: time units and
// entry counts, the VOBU each entry points at, the discontinuity flags, stories that play chapters
// out of order, and a title set's maps read back by libdvdread.
#include "Compiler/CCellManager.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/CVtsi.h"
#include "CompilerTestSupport.h"
#include "CoreUtils/ToolSupport/CStdFile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr uint32_t kSectorsPerVobu = 10;

// The in-memory project, counting how often the title set's track is asked for: in a build each
// question to the project waits for the main thread.
struct CountingProject : DVDCompileProjectInMemory {
    DVDOID videoTitleSetTrackID(DVDOID titleSet, uint32_t index) const override
    {
        ++trackQuestions;
        return DVDCompileProjectInMemory::videoTitleSetTrackID(titleSet, index);
    }
    mutable uint64_t trackQuestions = 0;
};

// One title set whose track has a cell per entry of cellSeconds (a chapter where chapter[i] is set),
// and the VOBU table the multiplexer would have made of it: VOBUs of half a second (NTSC) or a second
// (PAL), kSectorsPerVobu sectors each, the program number changing at every cell.
struct TimeMapFixture {
    TimeMapFixture(const std::vector<uint32_t>& cellSeconds, const std::vector<bool>& chapter, bool pal = false)
        : pal(pal), vobus(pal ? kTimeCode25 : kTimeCode2997)
    {
        project.ntsc = !pal;
        const uint64_t perSecond = pal ? 27000000u : 27027000u;
        const uint32_t labelRate = pal ? 25 : 30;
        const uint32_t vobuFrames = pal ? 25 : 15;
        DVDCompileProjectInMemory::Object trackObject;
        trackObject.classID = DVDCompileProject::kTrackClassID;
        trackObject.name = QStringLiteral("Feature");
        trackObject.videoStreams.push_back({project.add({}), true, {}});
        uint64_t seconds = 0;
        uint32_t frame = 0, vobu = 0;
        for (size_t c = 0; c < cellSeconds.size(); ++c) {
            DVDCompileProjectInMemory::Object marker;
            marker.classID = eDVDMarker_CLASSID;
            marker.name = QStringLiteral("Cell %1").arg(c + 1);
            marker.pos = seconds * perSecond;
            marker.chapter = c == 0 || chapter[c];
            trackObject.markers.push_back(project.add(marker));
            for (uint32_t f = 0; f < cellSeconds[c] * labelRate; f += vobuFrames, ++vobu)
                EXPECT_EQ(vobus.AppendVobuAtFrame(kSectorsPerVobu * vobu, frame + f, 1, uint16_t(c + 1), uint16_t(c + 1)), 0u);
            frame += cellSeconds[c] * labelRate;
            seconds += cellSeconds[c];
        }
        trackObject.duration = seconds * perSecond;
        markers = trackObject.markers;
        track = project.add(trackObject);
        project.addTitleSet({track});
        vobus.SetTotalBlocks(kSectorsPerVobu * vobu);
        vobus.SetTotalFrames(frame);
    }

    // Numbers the project and cuts the cells; call after the stories are added.
    void map()
    {
        ASSERT_EQ(mapper.BuildMap(&project, 1, 0), 0u);
        cells = std::make_unique<CCellManager>(vobus);
        ASSERT_EQ(cells->size(), markers.size());
    }

    uint32_t setupMaps() { return vtsi.SetupPlaylistTMap(&project, *cells, 0, &mapper, pal ? kTimeCode25 : kTimeCode30, &vobus); }

    // The map's entries as written: sector, with 0x80000000 for a flagged entry.
    std::vector<uint32_t> rawEntries(uint16_t map)
    {
        std::vector<uint32_t> out;
        CVtsTmap* tmap = vtsi.TimeMaps().GetMap(map);
        for (uint16_t j = 0; tmap && j < tmap->GetNumMapEntries(); ++j)
            out.push_back(tmap->GetRawMapEntry(j));
        return out;
    }

    bool pal;
    CountingProject project;
    DVDOID track = 0;
    std::vector<DVDOID> markers;
    CVobuTable vobus;
    CDVDMapper mapper;
    std::unique_ptr<CCellManager> cells;
    CVtsi vtsi;
};

constexpr uint32_t kFlag = CVtsTmap::kDiscontinuity;

} // namespace

TEST(VtsiTimeMaps, TimeUnitAndEntryCountFollowThePlaylistLength)
{
    struct Case {
        uint32_t seconds;
        bool pal;
        uint8_t tmu;
        uint16_t entries;
    };
    for (const Case& c : {Case{3600, false, 2, 1799}, Case{2048, false, 2, 1023}, Case{2047, false, 1, 2046},
                          Case{3600, true, 2, 1799}, Case{2, false, 1, 1}, Case{1, false, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s" << (c.pal ? " PAL" : " NTSC"));
        TimeMapFixture f({c.seconds}, {true}, c.pal);
        f.map();
        ASSERT_EQ(f.setupMaps(), 0u);
        ASSERT_EQ(f.vtsi.TimeMaps().GetNumMaps(), 1u);
        EXPECT_EQ(f.vtsi.TimeMaps().GetMap(0)->GetTMU(), c.tmu);
        const std::vector<uint32_t> entries = f.rawEntries(0);
        ASSERT_EQ(entries.size(), c.entries);
        if (entries.empty())
            continue;
        // Entry j points at the VOBU starting U x (j + 1) seconds in; only the last entry is flagged in
        // a one-cell title.
        const uint32_t vobusPerSecond = c.pal ? 1 : 2;
        for (uint16_t j = 0; j < c.entries; ++j) {
            const uint32_t sector = kSectorsPerVobu * vobusPerSecond * c.tmu * (j + 1u);
            ASSERT_EQ(entries[j], sector | (j + 1u == c.entries ? kFlag : 0u)) << "entry " << j;
        }
    }
}

TEST(VtsiTimeMaps, ThreeThousandSixHundredSecondsFlagTheEntryBeforeEachCellChange)
{
    // Two chapters of 1800 s, the second in two cells of 900 s.
    TimeMapFixture f({1800, 900, 900}, {true, true, false});
    f.map();
    ASSERT_EQ(f.setupMaps(), 0u);
    const std::vector<uint32_t> entries = f.rawEntries(0);
    ASSERT_EQ(entries.size(), 1799u);
    EXPECT_EQ(f.vtsi.TimeMaps().GetMap(0)->GetTMU(), 2);
    // Entries at 1798 s (cell 1), 1800 s (cell 2), 2698 s (cell 2), 2700 s (cell 3).
    std::vector<uint16_t> flagged;
    for (uint16_t j = 0; j < entries.size(); ++j)
        if (entries[j] & kFlag)
            flagged.push_back(j);
    EXPECT_EQ(flagged, (std::vector<uint16_t>{898, 1348, 1798}));
    EXPECT_EQ(entries[899], kSectorsPerVobu * 3600u);
    // The table as written: 8 + 4 header, 4 + 4 x 1799 entries.
    f.vtsi.TimeMaps().PreCompile();
    EXPECT_EQ(f.vtsi.TimeMaps().EndAddress() + 1, 8u + 4 + 4 + 4 * 1799);
}

TEST(VtsiTimeMaps, TheProjectIsAskedPerChapterNotPerEntry)
{
    // Ten chapters, of 100 s and of 200 s: twice the entries (999 and 1,999), the same questions. The
    // maps once asked the title set's track for every entry and every chapter before it.
    std::vector<uint64_t> questions;
    for (const uint32_t seconds : {100u, 200u}) {
        TimeMapFixture f(std::vector<uint32_t>(10, seconds), std::vector<bool>(10, true));
        CompilerTest::addStory(f.project, f.track, {f.markers[3], f.markers[1], f.markers[7]}, QStringLiteral("Three"));
        f.map();
        f.project.trackQuestions = 0;
        ASSERT_EQ(f.setupMaps(), 0u);
        ASSERT_EQ(f.rawEntries(0).size(), 10 * seconds - 1);
        questions.push_back(f.project.trackQuestions);
    }
    EXPECT_EQ(questions[0], questions[1]);
    EXPECT_LT(questions[1], 200u);
}

TEST(VtsiTimeMaps, StoryPlayingChaptersOutOfOrderMapsEachEntryIntoItsChapter)
{
    // Chapters of 10 s; the story plays chapter 2, then chapter 1; a second story is one second long.
    TimeMapFixture f({10, 10, 1}, {true, true, true});
    CompilerTest::addStory(f.project, f.track, {f.markers[1], f.markers[0]}, QStringLiteral("Reversed"));
    CompilerTest::addStory(f.project, f.track, {f.markers[2]}, QStringLiteral("Short"));
    f.map();
    ASSERT_EQ(f.setupMaps(), 0u);
    ASSERT_EQ(f.vtsi.TimeMaps().GetNumMaps(), 3u);

    // The track: 21 s, unit 1, 20 entries; cell changes after 9 s and 19 s.
    const std::vector<uint32_t> track = f.rawEntries(0);
    ASSERT_EQ(track.size(), 20u);
    for (uint16_t j = 0; j < 20; ++j)
        EXPECT_EQ(track[j], kSectorsPerVobu * 2 * (j + 1u) | (j == 8 || j == 18 || j == 19 ? kFlag : 0u)) << j;

    // The reversed story: 1 s … 9 s lie in cell 2 (VOBUs from 20 on), 10 s … 19 s in cell 1.
    const std::vector<uint32_t> reversed = f.rawEntries(1);
    ASSERT_EQ(reversed.size(), 19u);
    for (uint16_t j = 0; j < 19; ++j) {
        const uint32_t vobu = j < 9 ? 20 + 2 * (j + 1u) : 2 * (j + 1u - 10);
        EXPECT_EQ(reversed[j], kSectorsPerVobu * vobu | (j == 8 || j == 18 ? kFlag : 0u)) << j;
    }

    // The one-second story has no map entries and no time unit; the others are as above.
    EXPECT_EQ(f.vtsi.TimeMaps().GetMap(2)->GetTMU(), 0);
    EXPECT_EQ(f.vtsi.TimeMaps().GetNumMapEntries(2), 0u);
    EXPECT_EQ(f.vtsi.TimeMaps().GetMap(0)->GetTMU(), 1);
}

TEST(VtsiTimeMaps, EntryTimesPastTheTitleAndTitlesWithoutChapters)
{
    TimeMapFixture f({10, 10}, {true, true});
    CompilerTest::addStory(f.project, f.track, {f.markers[0]}, QStringLiteral("First chapter"));
    f.map();
    unsigned long vobu = 0, cell = 0;
    CTimeCode time(kTimeCode2997);

    // 15 s into the story of chapter 1 (10 s): the walk goes on into the title set's next cell.
    time.SetFromTotalFrames(15 * 30);
    ASSERT_EQ(f.vtsi.GetTmapVobuEntry(&f.project, &f.mapper, *f.cells, 0, &time, &f.vobus, 1, vobu, cell), 0u);
    EXPECT_EQ(cell, 1u);
    EXPECT_EQ(vobu, 30u);
    // 25 s into the 20-second track: the last cell, and the last VOBU rather than one past the table.
    time.SetFromTotalFrames(25 * 30);
    ASSERT_EQ(f.vtsi.GetTmapVobuEntry(&f.project, &f.mapper, *f.cells, 0, &time, &f.vobus, 0, vobu, cell), 0u);
    EXPECT_EQ(cell, 1u);
    EXPECT_EQ(vobu, f.vobus.GetNumVobus() - 1);

    // A track without chapter markers has no chapters to walk.
    TimeMapFixture bare({}, {});
    ASSERT_EQ(bare.mapper.BuildMap(&bare.project, 1, 0), 0u);
    CVobuTable one(kTimeCode2997);
    one.AppendVobuAtFrame(0, 0, 1, 1, 1);
    one.SetTotalFrames(15);
    CCellManager cells(one);
    time.SetFromTotalFrames(30);
    EXPECT_EQ(bare.vtsi.GetTmapVobuEntry(&bare.project, &bare.mapper, cells, 0, &time, &one, 0, vobu, cell),
              0xC1030002u);
}

TEST(VtsiTimeMaps, TitleSetWithoutTrackGetsOneEmptyMap)
{
    DVDCompileProjectInMemory project;
    project.addTitleSet();
    CDVDMapper mapper;
    ASSERT_EQ(mapper.BuildMap(&project, 1, 0), 0u);
    CVobuTable vobus(kTimeCode2997);
    for (uint32_t i = 0; i < 200; ++i)
        vobus.AppendVobuAtFrame(i, 15 * i, 1, 1, 1);
    vobus.SetTotalFrames(3000);
    CCellManager cells(vobus);
    CVtsi vtsi;
    ASSERT_EQ(vtsi.SetupPlaylistTMap(&project, cells, 0, &mapper, kTimeCode30, &vobus), 0u);
    ASSERT_EQ(vtsi.TimeMaps().GetNumMaps(), 1u);
    EXPECT_EQ(vtsi.TimeMaps().GetMap(0)->GetTMU(), 0);
    EXPECT_EQ(vtsi.TimeMaps().GetNumMapEntries(0), 0u);
}

TEST(VtsiTimeMaps, SingleMapOverTheWholeVobuTable)
{
    // 60 s in two cells of 30 s: 29.97 counts 29 whole frames a second, so 1800 frames are 62 s.
    TimeMapFixture f({30, 30}, {true, true});
    f.map();
    ASSERT_EQ(f.vtsi.SetupTMap(f.cells.get(), &f.project, f.track, kTimeCode2997, &f.vobus), 0u);
    ASSERT_EQ(f.vtsi.TimeMaps().GetNumMaps(), 1u);
    const std::vector<uint32_t> entries = f.rawEntries(0);
    ASSERT_EQ(entries.size(), 61u);
    // Entry j at j + 1 real seconds: VOBU floor((j + 1) x 29.97 / 15); cell 2 starts at VOBU 60.
    for (uint16_t j = 0; j < entries.size(); ++j) {
        const uint32_t vobu = std::min<uint32_t>(uint32_t((j + 1) * 30000.0 / 1001 / 15), 119);
        const bool flag = j + 1u == entries.size() || (vobu < 60 && uint32_t((j + 2) * 30000.0 / 1001 / 15) >= 60);
        EXPECT_EQ(entries[j], kSectorsPerVobu * vobu | (flag ? kFlag : 0u)) << j;
    }
}

TEST(VtsiTimeMaps, CoarseVobuTableFromTheAddressMap)
{
    CVtsi vtsi;
    CVobuTable full(kTimeCode2997);
    for (uint32_t i = 0; i < 4; ++i)
        full.AppendVobuAtFrame(100 * i, 15 * i, 2, 3, 4);
    ASSERT_EQ(vtsi.SetupVobuAdmap(&full), 0u);
    vtsi.TimeMaps().SetNumMaps(1);
    vtsi.TimeMaps().SetNumMapEntries(0, 2);
    vtsi.TimeMaps().SetMapEntry(0, 0, 200, 0);
    vtsi.TimeMaps().SetMapEntry(0, 1, 450, 1);

    CVobuTable coarse(kTimeCode2997);
    vtsi.GenerateVobuTable(coarse);
    ASSERT_EQ(coarse.GetNumVobus(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(coarse.GetVobuStartBlock(i), 100 * i);
        EXPECT_EQ(coarse.GetVobuStartFrame(i), 15 * i);
        EXPECT_EQ(coarse.GetVobuVobID(i), 1);
        EXPECT_EQ(coarse.GetVobuCellID(i), 1);
        EXPECT_EQ(coarse.GetVobuProgramNum(i), 1);
    }
    // The last time-map entry, without its flag, is the table's end; the frames run 15 per VOBU.
    EXPECT_EQ(coarse.GetTotalBlocks(), 450u);
    EXPECT_EQ(coarse.GetTotalFrames(), 60u);

    // A last entry before the last VOBU's start would end that VOBU before it starts.
    vtsi.TimeMaps().SetMapEntry(0, 1, 250, 1);
    CVobuTable early(kTimeCode2997);
    vtsi.GenerateVobuTable(early);
    EXPECT_EQ(early.GetTotalBlocks(), 301u);
    EXPECT_EQ(early.GetVobuEndBlock(3), 300u);
}

#ifdef SOLVANE_VTSI_READ_CHECK
TEST(VtsiTimeMaps, MapsOfTrackAndStoryReadBackThroughLibdvdread)
{
    TimeMapFixture f({3, 2}, {true, true});
    CompilerTest::addStory(f.project, f.track, {f.markers[1], f.markers[0]}, QStringLiteral("Reversed"));
    f.map();
    ASSERT_EQ(f.setupMaps(), 0u);
    CVtsi& vtsi = f.vtsi;
    vtsi.mPTTSrpt.SetTTuSRPs(2);
    vtsi.mPTTSrpt.SetPttSRPs(0, 0, 1);
    vtsi.mPTTSrpt.SetPttSRPs(1, 0, 1);
    ASSERT_TRUE(vtsi.TitlePGCs().SetNumPGCs(2, 0, 0));
    for (uint16_t p = 0; p < 2; ++p) {
        CPGCI& pgc = *vtsi.TitlePGCs().GetPGCI(p);
        pgc.SetNumPrograms(1);
        pgc.SetNumCells(1);
        ASSERT_EQ(pgc.InitCell(0, 0, 0, &f.vobus, 0, f.vobus.GetEndSCR(), kTimeCode2997, 0), 0u);
    }
    vtsi.mVtsCAdt.SetNumCells(1);
    vtsi.mVtsCAdt.SetCellData(0, 1, 1, 0, f.vobus.GetTotalBlocks() - 1);
    vtsi.mVtsCAdt.SetNumVobIDs(1);
    ASSERT_EQ(vtsi.SetupVobuAdmap(&f.vobus), 0u);
    vtsi.SetTitleVOBLength(f.vobus.GetTotalBlocks());
    ASSERT_EQ(vtsi.PreCompile(), 0u);

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("VIDEO_TS")));
    for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
        CStdFile out((dir.path() + QStringLiteral("/VIDEO_TS/") + QLatin1String(name)).toUtf8().constData(),
                     CStdFile::kModeCreateTruncate);
        ASSERT_EQ(vtsi.WriteTo(out), 0u);
    }
    const CompilerTest::ToolRun run = CompilerTest::runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QStringLiteral("1")});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    QStringList maps;
    for (const QString& line : run.output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("tmap")))
            maps << line;
    // 5 s: entries at 1 … 4 s, the change from the first cell to the second after 2 s. The story
    // plays the second cell (VOBUs 6-9), then the first: 1 s lies in the second, 2 s to 4 s in the first.
    EXPECT_EQ(maps.join(QLatin1Char('\n')).toStdString(),
              QStringLiteral("tmapt 2 55\n"
                             "tmap 0 offset 16 tmu 1 entries 4 00000014 80000028 0000003c 80000050\n"
                             "tmap 1 offset 36 tmu 1 entries 4 80000050 00000000 00000014 80000028")
                  .toStdString());
}
#endif
