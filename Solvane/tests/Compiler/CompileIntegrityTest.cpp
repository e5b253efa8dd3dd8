#include "CompilerTestSupport.h"

#include "Compiler/CompileIntegrity.h"
#include "Runtime/Bundle.h"

using namespace CompilerTest;
using Object = DVDCompileProjectInMemory::Object;

namespace {

constexpr uint64_t kIntegritySecond = 27027000ull; // NTSC
constexpr uint64_t kIntegrityFrame = 900900ull;
constexpr uint32_t kIntegritySuccess = 0x41030007;
constexpr uint32_t kMarkersRepaired = 0x41030037;

class IntegrityTest : public LogFixture {
protected:
    // Runs a build of the project into a fresh folder; its end code.
    uint32_t build(bool fixMarkers = false)
    {
        QTemporaryDir folder;
        CCompileController controller(&project, folder.path() + QStringLiteral("/out"), nullptr, 0, 0);
        controller.SetFixMarkers(fixMarkers);
        return runBuild(controller);
    }
    // The log lines with that flag.
    QStringList lines(int32_t flag) const
    {
        QStringList out;
        for (const LogLine& line : log->lines())
            if (line.flag == flag)
                out << line.text;
        return out;
    }
    // A 10-second track named "Movie" with cell and chapter markers at the given times.
    DVDOID trackWithMarkers(const std::vector<uint64_t>& times, uint64_t length = 10 * kIntegritySecond)
    {
        return addTrackWithMarkerTimes(project, times, length);
    }
    std::vector<uint64_t> markerTimes(DVDOID track)
    {
        std::vector<uint64_t> out;
        for (const DVDOID m : project.object(track)->markers)
            out.push_back(project.getMarkerPos(m));
        return out;
    }

    DVDCompileProjectInMemory project;
};

} // namespace

TEST_F(IntegrityTest, ChaptersAndEndCommandsOfATitleMustFitItsProgramChain)
{
    struct {
        uint32_t trackChapters;
        uint32_t endActions;   // chapters of the track with an end action
        uint32_t storyEntries; // 0: no story
        uint32_t code;
    } const table[] = {
        {1, 0, 107, 0xC1030011}, // the story's title: 107 + 21 = 128
        {1, 0, 106, 0xC1030009}, // passes here, then fails the story's own limit of 99 entries
        {87, 20, 0, 0xC1030011},
        {86, 20, 0, 0},
    };
    for (const auto& row : table) {
        project = DVDCompileProjectInMemory();
        log->clear();
        const DVDOID track = addTrack(project, row.trackChapters, 1, kIntegritySecond);
        const std::vector<DVDOID> markers = project.object(track)->markers;
        for (uint32_t i = 0; i < row.endActions; ++i)
            project.object(markers[i])->endTarget = DVDCompileProject::kStopTarget;
        if (row.storyEntries)
            addStory(project, track, std::vector<DVDOID>(row.storyEntries, markers[0]), QStringLiteral("Long"));
        project.addTitleSet({track});
        EXPECT_EQ(build(), row.code) << row.trackChapters << " " << row.storyEntries;
        if (row.code == 0xC1030011)
            EXPECT_TRUE(lines(2).contains(messageText(row.code, QStringLiteral("Movie"))));
    }
}

TEST_F(IntegrityTest, MenusAndCommandSequencesBeyondTheReachOfJumpsAreRefusedByName)
{
    const auto reachText = [](const char* key) {
        return Platform::Bundle::named(QStringLiteral("Solvane"))
            .localizedString(QString::fromLatin1(key), QStringLiteral(""), QStringLiteral("CompilerNonLegacyErrors"));
    };
    // 1535 menus are in reach: the pre-compile (which refuses what is not) takes them.
    project.addTitleSet({addTrack(project, 1)}, addMenus(project, 1535));
    {
        QTemporaryDir folder;
        ASSERT_TRUE(QDir().mkpath(folder.path() + QStringLiteral("/out")));
        CCompileController controller(&project, folder.path() + QStringLiteral("/out"), nullptr, 0, 0);
        EXPECT_EQ(controller.PreCompile(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    }

    project = DVDCompileProjectInMemory();
    log->clear();
    project.addTitleSet({addTrack(project, 1)}, addMenus(project, 1000));
    project.addTitleSet({}, addMenus(project, 536, QStringLiteral("Extra")));
    EXPECT_EQ(build(), CCompileController::COMP_TOO_MANY_MENUS_ERR);
    const QString menuLine = Platform::stringWithFormat(reachText("Menu_Beyond_Jump_Reach"),
                                                        QStringLiteral("Extra 536"),
                                                        QStringLiteral("1536"));
    EXPECT_TRUE(menuLine.contains(QLatin1String("Extra 536")));
    EXPECT_EQ(lines(2), (QStringList{menuLine, messageText(CCompileController::COMP_TOO_MANY_MENUS_ERR)}));

    project = DVDCompileProjectInMemory();
    log->clear();
    project.addTitleSet({addTrack(project, 1)}, {}, 2031);
    EXPECT_EQ(build(), 0u);
    // The track's pre-script becomes the 2032nd command sequence.
    project.object(project.titleSets[0].tracks[0])->preScript = project.getDiskScriptID(0);
    log->clear();
    EXPECT_EQ(build(), CCompileController::COMP_PGC_LIMIT_ERR);
    const QString seqLine = Platform::stringWithFormat(reachText("Command_Sequence_Beyond_Jump_Reach"),
                                                       QStringLiteral("Movie"), QStringLiteral("2032"));
    EXPECT_TRUE(seqLine.contains(QLatin1String("\"Movie\"")));
    EXPECT_EQ(lines(2).first(), seqLine);
}

TEST_F(IntegrityTest, DiscLanguagesNeedDistinctCodes)
{
    project.addTitleSet({addTrack(project, 1)});
    project.addLanguage(QStringLiteral("English"), 0x656E);
    project.addLanguage(QStringLiteral("French"), 0x6672);
    EXPECT_EQ(build(), 0u);
    project.addLanguage(QStringLiteral("Anglais"), 0x656E);
    EXPECT_EQ(build(), CCompileController::COMP_DUPLICATE_LANGUAGES_ERR);
    EXPECT_TRUE(lines(2).contains(messageText(CCompileController::COMP_DUPLICATE_LANGUAGES_ERR,
                                              QStringLiteral("English"), QStringLiteral("Anglais"))));
}

TEST_F(IntegrityTest, EveryMenuThatDoesNotSuitItsTitleSetIsListedBeforeTheBuildStops)
{
    const std::vector<DVDOID> menus = addMenus(project, 4);
    for (const size_t i : {0, 2, 3})
        project.object(menus[i])->compatible = false;
    project.addTitleSet({addTrack(project, 1)});
    project.addTitleSet({}, menus);
    EXPECT_EQ(build(), CCompileController::COMP_MENU_VTS_MISMATCH);
    const QStringList errors = lines(2);
    ASSERT_EQ(errors.size(), 4);
    EXPECT_EQ(errors[0], messageText(CCompileController::COMP_MENU_INCOMPATIBLE_LOG_MSG, QStringLiteral("Menu 1"),
                                     QStringLiteral("2")));
    EXPECT_EQ(errors[2], messageText(CCompileController::COMP_MENU_INCOMPATIBLE_LOG_MSG, QStringLiteral("Menu 4"),
                                     QStringLiteral("2")));
    EXPECT_EQ(errors[3], messageText(CCompileController::COMP_MENU_VTS_MISMATCH));
}

TEST_F(IntegrityTest, TrackLimits)
{
    struct {
        uint32_t chapters, cellsPerChapter, angles, storyEntries, stories;
        bool dropLastCell;
        uint32_t code;
    } const table[] = {
        {64, 2, 2, 0, 0, false, 0xC1030017}, // 2 angles x 128 cells
        {64, 2, 2, 0, 0, true, 0},           // 2 x 127
        {10, 1, 1, 99, 10, false, 0xC103002F}, // 10 + 990 chapters in the title set
        {9, 1, 1, 99, 10, false, 0},
        {2, 1, 1, 0, 1, false, 0xC1030022}, // a story without entries
    };
    for (const auto& row : table) {
        project = DVDCompileProjectInMemory();
        log->clear();
        const DVDOID track = addTrack(project, row.chapters, row.cellsPerChapter, kIntegritySecond * 2);
        Object& t = *project.object(track);
        for (uint32_t a = 1; a < row.angles; ++a)
            t.videoStreams.push_back({project.add({}), true, {}});
        if (row.dropLastCell)
            t.markers.pop_back();
        const std::vector<DVDOID> markers = t.markers;
        for (uint32_t s = 0; s < row.stories; ++s)
            addStory(project, track, std::vector<DVDOID>(row.storyEntries, markers[0]));
        project.addTitleSet({track});
        EXPECT_EQ(build(), row.code) << row.chapters << " " << row.storyEntries;
        if (row.code == 0xC103002F)
            EXPECT_TRUE(lines(2).contains(messageText(row.code, QStringLiteral("Movie"), QStringLiteral("1000"))));
    }
}

TEST_F(IntegrityTest, StreamsPastATitlesLimitFailTheBuildNamingTheTrackAndTheCount)
{
    struct {
        uint32_t angles, audio, subtitles;
        uint32_t code;
        const char* count;
    } const table[] = {
        {9, 8, 32, 0, ""},
        {10, 1, 0, CCompileIntegrity::COMP_TOO_MANY_ANGLES_ERR, "10"},
        {1, 9, 0, CCompileIntegrity::COMP_TOO_MANY_AUDIO_STREAMS_ERR, "9"},
        {1, 0, 33, CCompileIntegrity::COMP_TOO_MANY_SUBTITLE_STREAMS_ERR, "33"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.count);
        project = DVDCompileProjectInMemory();
        log->clear();
        addTrackWithStreams(project, row.angles, row.audio, row.subtitles);
        const uint32_t status = build();
        if (!row.code) {
            // At the limits the stand-in streams may fail later checks, never these.
            EXPECT_TRUE(status < CCompileIntegrity::COMP_TOO_MANY_ANGLES_ERR ||
                        status > CCompileIntegrity::COMP_TOO_MANY_SUBTITLE_STREAMS_ERR)
                << std::hex << status;
        } else {
            EXPECT_EQ(status, row.code) << buildLog().toStdString();
            // The build stops with the line that names the track and what it holds.
            EXPECT_TRUE(lines(2).contains(messageText(row.code, QStringLiteral("Movie"), QString::fromLatin1(row.count))))
                << lines(2).join(u'\n').toStdString();
        }
    }
}

TEST_F(IntegrityTest, MarkerRepairWithAndWithoutFixing)
{
    struct {
        const char* name;
        std::vector<uint64_t> markers;
        uint32_t withoutFixing;
        std::vector<uint64_t> repaired; // the markers after a build with fixing
    } const table[] = {
        {"off a GOP start", {0, 5 * kIntegritySecond + kIntegrityFrame}, 0xC103001E, {0, 5 * kIntegritySecond}},
        {"two at one time", {0, 5 * kIntegritySecond, 5 * kIntegritySecond}, 0xC103001E, {0, 5 * kIntegritySecond}},
        {"past the end", {0, 5 * kIntegritySecond, 11 * kIntegritySecond}, 0xC103001E, {0, 5 * kIntegritySecond}},
        {"near the end", {0, 5 * kIntegritySecond, 10 * kIntegritySecond - kIntegritySecond / 5}, 0xC1030034, {0, 5 * kIntegritySecond}},
        {"just after the start", {0, kIntegritySecond / 5, 5 * kIntegritySecond}, 0xC1030034, {0, 5 * kIntegritySecond}},
        {"two close in the middle", {0, 5 * kIntegritySecond, 5 * kIntegritySecond + kIntegritySecond / 5}, 0xC1030034,
         {0, 5 * kIntegritySecond + kIntegritySecond / 5}}, // the earlier of the two goes
        {"legal", {0, 5 * kIntegritySecond}, 0, {0, 5 * kIntegritySecond}},
    };
    for (const auto& row : table) {
        for (const bool fix : {false, true}) {
            project = DVDCompileProjectInMemory();
            log->clear();
            const DVDOID track = trackWithMarkers(row.markers);
            project.object(track)->gopLength = kIntegritySecond / 5; // every marker above but one sits on a GOP start
            project.addTitleSet({track});
            const uint32_t expected = fix ? 0 : row.withoutFixing;
            EXPECT_EQ(build(fix), expected) << row.name << (fix ? " fixing" : "");
            const bool repaired = fix && row.withoutFixing != 0;
            EXPECT_EQ(lines(1).contains(messageText(kMarkersRepaired, QStringLiteral("Movie"))), repaired) << row.name;
            EXPECT_EQ(markerTimes(track), fix ? row.repaired : row.markers) << row.name;
        }
    }
}

TEST_F(IntegrityTest, MixedAngleMarkersNeedOneAndAHalfSecondsEvenWhenFixing)
{
    const DVDOID track = trackWithMarkers({0, kIntegritySecond, 5 * kIntegritySecond});
    project.object(track)->mixedAngle = true;
    project.addTitleSet({track});
    EXPECT_EQ(build(true), CCompileController::COMP_INVALID_MIXANGLE_MARKER_POS);
    project.object(track)->mixedAngle = false;
    EXPECT_EQ(build(true), 0u);
}

TEST_F(IntegrityTest, ClipsWithoutAssetsAndAudioThatNTSCPlayersMayNotPlay)
{
    const DVDOID track = addTrack(project, 1);
    Object mpegAudio;
    mpegAudio.assetFormat = 2;
    const DVDOID asset = project.add(mpegAudio);
    DVDCompileProjectInMemory::VideoStream audio{project.add({}), true, {}};
    audio.clips.push_back({project.add({}), 0, asset});
    project.object(track)->audioStreams.push_back(audio);
    project.addTitleSet({track});
    project.startupAction = track;

    // NTSC with MPEG audio only: a warning, and the build goes on. PAL: no warning. (The title set's
    // lack of menus is the menu step's own warning.)
    const QString noMenus = messageText(0x41030027);
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(lines(1),
              (QStringList{messageText(CCompileController::COMP_AUDIO_NOT_COMPATIBLE, QStringLiteral("Movie")), noMenus}));
    log->clear();
    project.ntsc = false;
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(lines(1), QStringList{noMenus});

    // A clip without asset fails even in an audio stream that nothing uses.
    DVDCompileProjectInMemory::VideoStream unused{project.add({}), false, {}};
    unused.clips.push_back({project.add({}), 0, 0, true});
    project.object(track)->audioStreams.push_back(unused);
    EXPECT_EQ(build(), CCompileController::COMP_NO_ASSET_IN_CLIP);
}

TEST_F(IntegrityTest, AnEmptyTitleSetOnlyWarns)
{
    project.startupAction = addTrack(project, 1);
    project.addTitleSet({project.startupAction});
    project.addTitleSet();
    project.addTitleSet({}, {}, 1);
    EXPECT_EQ(build(), 0u);
    // Besides the menu step's notice for each of the three menu-less title sets.
    const QString noMenus = messageText(0x41030027);
    EXPECT_EQ(lines(1), (QStringList{messageText(CCompileController::COMP_EMPTY_VTS_LOG_MSG, QStringLiteral("2")),
                                     noMenus, noMenus, noMenus}));
    EXPECT_EQ(log->texts().last(), messageText(kIntegritySuccess));
}
