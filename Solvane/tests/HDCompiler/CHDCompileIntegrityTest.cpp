// The HD DVD build controller's integrity checks over the HD map of in-memory projects, run on a thread
// of their own while this thread serves the main thread's queue (the marker repair is carried out
// there): the title, part-of-title, angle, story and marker limits as a table, and the marker repair
// with and without the user's leave, and the menu check's test of every menu sound.
#include "../Compiler/CompilerTestSupport.h"

#include "../Muxer/MuxerTestSupport.h"

#include "Compiler/CompileIntegrity.h"
#include "HDCompiler/CHDCompileController.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

using namespace CompilerTest;
using HDIntegrityObject = DVDCompileProjectInMemory::Object;

namespace {

constexpr uint64_t kHDIntegritySecond = 27027000ull; // NTSC
constexpr uint64_t kHDIntegrityFrame = 900900ull;

class HDIntegrityController : public CHDCompileController {
public:
    HDIntegrityController(DVDCompileProject* project, const QString& target)
        : CHDCompileController(project, target, nullptr, 0)
    {
    }
    uint32_t map() { return mMapper.BuildMap(mProject, 1, 0); }
    // The checks of title set 0's track, in the pre-compile's order, after the title checks.
    uint32_t checkAll()
    {
        for (const auto& check : std::initializer_list<std::function<uint32_t()>>{
                 [&] { return CheckPlayerIntegrity(); }, [&] { return CheckLanguageIntegrity(); },
                 [&] { return CheckMenuCompileIntegrity(); }, [&] { return CheckMovieClipAssets(0); },
                 [&] { return AdjustMovieCompileIntegrity(0); }, [&] { return CheckMovieCompileIntegrity(0); },
                 [&] { return CheckMovieAudioIntegrity(0); }})
            if (const uint32_t status = check())
                return status;
        return 0;
    }
    uint32_t checkMenus() { return CheckMenuCompileIntegrity(); }
    // Every title set's track checks, as the HD pre-compile runs them.
    uint32_t checkTitleSets() { return CCompileIntegrity(mProject, mMapper, *this, false).CheckTitleSetIntegrity(); }
};

// Menus with sounds per disc language; the sounds read are counted.
class HDIntegrityMenuSounds : public DVDCompileProjectInMemory {
public:
    DVDOID getMenuAudioAssetID(DVDOID menu, uint32_t index, uint32_t language) const override
    {
        const auto it = sounds.find({menu, language});
        return it != sounds.end() && index < it->second.size() ? it->second[index] : 0;
    }
    uint32_t getNumMenuAudioAssets(DVDOID menu, uint32_t language) const override
    {
        const auto it = sounds.find({menu, language});
        return it != sounds.end() ? uint32_t(it->second.size()) : 0;
    }
    std::shared_ptr<DVDAsset> getObjectPtr(DVDOID asset) const override
    {
        const auto it = assets.find(asset);
        if (it == assets.end())
            return nullptr;
        ++reads[asset];
        return it->second;
    }
    std::map<std::pair<DVDOID, uint32_t>, std::vector<DVDOID>> sounds;
    std::map<DVDOID, std::shared_ptr<DVDAsset>> assets;
    mutable std::map<DVDOID, int> reads;
};

class HDIntegrityTest : public LogFixture {
protected:
    // The checks on a thread of their own, this thread serving the main thread's queue meanwhile.
    uint32_t check(bool fixMarkers = false)
    {
        HDIntegrityController controller(&project, folder.path() + QStringLiteral("/out"));
        controller.SetFixMarkers(fixMarkers);
        if (const uint32_t status = controller.map())
            return status;
        std::atomic<bool> done{false};
        uint32_t status = 0;
        std::thread checks([&] {
            status = controller.checkAll();
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        checks.join();
        supplemental = controller.GetSupplementalErrorString();
        supplemental2 = controller.GetSupplementalErrorString2();
        return status;
    }
    QStringList warnings() const
    {
        QStringList out;
        for (const LogLine& line : log->lines())
            if (line.flag == 1)
                out << line.text;
        return out;
    }
    // A 10 s track in title set 0 with GOPs of 0.2 s and markers named "Chapter 1" on.
    DVDOID trackWithMarkers(const std::vector<uint64_t>& times, bool mixedAngle = false)
    {
        const DVDOID track = addTrackWithMarkerTimes(project, times, 10 * kHDIntegritySecond);
        project.object(track)->gopLength = kHDIntegritySecond / 5;
        project.object(track)->mixedAngle = mixedAngle;
        project.addTitleSet({track});
        return track;
    }
    QStringList markerNames(DVDOID track)
    {
        QStringList out;
        for (const DVDOID m : project.object(track)->markers)
            out << project.getMarkerName(m);
        return out;
    }
    std::vector<uint64_t> markerTimes(DVDOID track)
    {
        std::vector<uint64_t> out;
        for (const DVDOID m : project.object(track)->markers)
            out.push_back(project.getMarkerPos(m));
        return out;
    }

    QTemporaryDir folder;
    DVDCompileProjectInMemory project;
    QString supplemental;
    QString supplemental2;
};

} // namespace

TEST_F(HDIntegrityTest, LimitsOfTitlesPartsAnglesAndStories)
{
    struct {
        const char* name;
        uint32_t chapters, cellsPerChapter, angles, endActions, stories, storyEntries;
        bool dropLastCell;
        uint32_t code;
        const char* first;  // the supplemental strings
        const char* second;
    } const table[] = {
        // The story's title: its entries + 21 (it passes with 106, then fails the story limit of 99).
        {"106 story entries + 21", 1, 1, 1, 0, 1, 106, false, CCompileIntegrity::COMP_TOO_MANY_CHAPTERS_ERR, "Story", ""},
        {"107 story entries + 21", 1, 1, 1, 0, 1, 107, false, CCompileIntegrity::COMP_CHAPTER_END_LIMIT_ERR, "Movie", ""},
        {"86 chapters + 20 end commands + 21", 86, 1, 1, 20, 0, 0, false, 0, "", ""},
        {"87 chapters + 20 end commands + 21", 87, 1, 1, 20, 0, 0, false, CCompileIntegrity::COMP_CHAPTER_END_LIMIT_ERR,
         "Movie", ""},
        {"999 parts of title", 9, 1, 1, 0, 10, 99, false, 0, "", ""},
        {"1000 parts of title", 10, 1, 1, 0, 10, 99, false, CCompileIntegrity::COMP_MAX_PTT_EXCEEDED, "", "1000"},
        {"2 angles x 127 cells", 64, 2, 2, 0, 0, 0, true, 0, "", ""},
        {"2 angles x 128 cells", 64, 2, 2, 0, 0, 0, false, CCompileIntegrity::COMP_ANGLE_CHAPTER_LIMIT, "", ""},
        {"3 angles x 85 chapters", 85, 1, 3, 0, 0, 0, false, 0, "", ""},
        {"3 angles x 86 chapters", 86, 1, 3, 0, 0, 0, false, CCompileIntegrity::COMP_ANGLE_CHAPTER_LIMIT, "", ""},
        {"a story of 99 entries", 2, 1, 1, 0, 1, 99, false, 0, "", ""},
        {"a story of 100 entries", 2, 1, 1, 0, 1, 100, false, CCompileIntegrity::COMP_TOO_MANY_CHAPTERS_ERR, "Story", ""},
        {"an empty story", 2, 1, 1, 0, 1, 0, false, CCompileIntegrity::COMP_EMPTY_PLAYLIST_ERR, "Story", ""},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        project = DVDCompileProjectInMemory();
        const DVDOID track = addTrack(project, row.chapters, row.cellsPerChapter, kHDIntegritySecond * 2);
        HDIntegrityObject& t = *project.object(track);
        for (uint32_t a = 1; a < row.angles; ++a)
            t.videoStreams.push_back({project.add({}), true, {}});
        if (row.dropLastCell)
            t.markers.pop_back();
        const std::vector<DVDOID> markers = t.markers;
        for (uint32_t i = 0; i < row.endActions; ++i)
            project.object(markers[i])->endTarget = DVDCompileProject::kStopTarget;
        for (uint32_t s = 0; s < row.stories; ++s)
            addStory(project, track, std::vector<DVDOID>(row.storyEntries, markers[0]));
        project.addTitleSet({track});
        EXPECT_EQ(check(), row.code);
        if (row.code) {
            EXPECT_EQ(supplemental, QString::fromLatin1(row.first));
            if (*row.second)
                EXPECT_EQ(supplemental2, QString::fromLatin1(row.second));
        }
    }
}

TEST_F(HDIntegrityTest, MarkersAreRepairedOnlyWithLeave)
{
    struct {
        const char* name;
        std::vector<uint64_t> markers;
        bool mixedAngle;
        uint32_t withoutFixing;
        uint32_t withFixing;
        std::vector<uint64_t> repaired; // the markers after a check with fixing
    } const table[] = {
        {"off a GOP start", {0, 5 * kHDIntegritySecond + kHDIntegrityFrame}, false,
         CCompileIntegrity::COMP_INVALID_MARKER_IN_MOVIE, 0, {0, 5 * kHDIntegritySecond}},
        {"at the end", {0, 5 * kHDIntegritySecond, 10 * kHDIntegritySecond}, false,
         CCompileIntegrity::COMP_INVALID_MARKER_IN_MOVIE, 0, {0, 5 * kHDIntegritySecond}},
        {"near the end", {0, 5 * kHDIntegritySecond, 10 * kHDIntegritySecond - kHDIntegritySecond / 5}, false,
         CCompileIntegrity::COMP_INVALID_MARKER_POSITION, 0, {0, 5 * kHDIntegritySecond}},
        // The distance check measures from the start: repairing only the distance ahead would leave
        // this marker to fail it.
        {"0.2 s after the start", {0, kHDIntegritySecond / 5, 5 * kHDIntegritySecond}, false,
         CCompileIntegrity::COMP_INVALID_MARKER_POSITION, 0, {0, 5 * kHDIntegritySecond}},
        {"1 s apart, one angle", {0, kHDIntegritySecond, 5 * kHDIntegritySecond}, false, 0, 0,
         {0, kHDIntegritySecond, 5 * kHDIntegritySecond}},
        {"1 s apart, mixed angles", {0, kHDIntegritySecond, 5 * kHDIntegritySecond}, true,
         CCompileIntegrity::COMP_INVALID_MIXANGLE_MARKER_POS, CCompileIntegrity::COMP_INVALID_MIXANGLE_MARKER_POS,
         {0, kHDIntegritySecond, 5 * kHDIntegritySecond}},
    };
    for (const auto& row : table) {
        for (const bool fix : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (fix ? ", fixing" : ""));
            project = DVDCompileProjectInMemory();
            log->clear();
            const DVDOID track = trackWithMarkers(row.markers, row.mixedAngle);
            EXPECT_EQ(check(fix), fix ? row.withFixing : row.withoutFixing);
            const bool repaired = fix && row.withoutFixing != row.withFixing;
            EXPECT_EQ(warnings().contains(messageText(CCompileIntegrity::COMP_ILLEGAL_MARKER_LOG_MSG,
                                                      QStringLiteral("Movie"))),
                      repaired);
            EXPECT_EQ(markerTimes(track), repaired ? row.repaired : row.markers);
        }
    }
}

// Of several markers at one time the first stays: each later one is compared with it and goes in
// the first pass, before the distance check could take the first one instead.
TEST_F(HDIntegrityTest, OfMarkersAtOneTimeTheFirstStays)
{
    const DVDOID track =
        trackWithMarkers({0, 5 * kHDIntegritySecond, 5 * kHDIntegritySecond, 5 * kHDIntegritySecond});
    EXPECT_EQ(check(true), 0u);
    EXPECT_EQ(markerNames(track), (QStringList{QStringLiteral("Chapter 1"), QStringLiteral("Chapter 2")}));
    EXPECT_EQ(markerTimes(track), (std::vector<uint64_t>{0, 5 * kHDIntegritySecond}));
}

TEST_F(HDIntegrityTest, StreamsPastATitlesLimitAreNamedWithTheTrackAndTheCount)
{
    struct {
        uint32_t angles, audio, subtitles;
        uint32_t code;
        const char* count;
    } const table[] = {
        {10, 1, 0, CCompileIntegrity::COMP_TOO_MANY_ANGLES_ERR, "10"},
        {1, 9, 0, CCompileIntegrity::COMP_TOO_MANY_AUDIO_STREAMS_ERR, "9"},
        {1, 0, 33, CCompileIntegrity::COMP_TOO_MANY_SUBTITLE_STREAMS_ERR, "33"},
        {9, 8, 32, 0, ""},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.count);
        project = DVDCompileProjectInMemory();
        addTrackWithStreams(project, row.angles, row.audio, row.subtitles);
        HDIntegrityController controller(&project, folder.path() + QStringLiteral("/out"));
        ASSERT_EQ(controller.map(), 0u);
        const uint32_t status = controller.checkTitleSets();
        if (!row.code) {
            EXPECT_TRUE(status < CCompileIntegrity::COMP_TOO_MANY_ANGLES_ERR ||
                        status > CCompileIntegrity::COMP_TOO_MANY_SUBTITLE_STREAMS_ERR)
                << std::hex << status;
            continue;
        }
        EXPECT_EQ(status, row.code);
        EXPECT_EQ(controller.GetSupplementalErrorString(), QStringLiteral("Movie"));
        EXPECT_EQ(controller.GetSupplementalErrorString2(), QString::fromLatin1(row.count));
    }
}

TEST_F(HDIntegrityTest, EveryMenuSoundOfEveryLanguageIsTestedAgainstAFreshTitleSetTable)
{
    // A fresh table holds no menu audio, so it takes any sound: only a menu that does not suit its
    // title set is refused.
    HDIntegrityMenuSounds sounds;
    sounds.languages = 2;
    const std::vector<DVDOID> menus = addMenus(sounds, 3);
    sounds.object(menus[2])->compatible = false;
    const DVDOID ac3 = 9001, pcm = 9002, ac3Low = 9003;
    sounds.assets[ac3] = MuxerTest::makeAudio(7, 448000);
    sounds.assets[pcm] = MuxerTest::makeAudio(6, 4608000, 96000);
    sounds.assets[ac3Low] = MuxerTest::makeAudio(7, 192000);
    sounds.sounds[{menus[0], 0}] = {ac3, 0, pcm}; // an empty slot is skipped
    sounds.sounds[{menus[0], 1}] = {ac3Low};
    sounds.sounds[{menus[1], 1}] = {pcm};
    sounds.addTitleSet({addTrack(sounds, 1)}, menus);
    HDIntegrityController controller(&sounds, folder.path() + QStringLiteral("/out"));
    ASSERT_EQ(controller.map(), 0u);
    EXPECT_EQ(controller.checkMenus(), CCompileIntegrity::COMP_MENU_VTS_MISMATCH);
    EXPECT_EQ(sounds.reads, (std::map<DVDOID, int>{{ac3, 1}, {pcm, 2}, {ac3Low, 1}}));
    QStringList errors;
    for (const LogLine& line : log->lines())
        if (line.flag == 2)
            errors << line.text;
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Menu 3"))) << errors[0].toStdString();
    for (const QString& error : errors)
        EXPECT_FALSE(error.contains(QStringLiteral("Menu 1")) || error.contains(QStringLiteral("Menu 2")))
            << error.toStdString();
}
