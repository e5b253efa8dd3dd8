// Motion menus: the background clip laid out over the menu's motion duration (repeated from the motion
// start, or a picture held), and a PAL motion menu with a loop point and audio built into a VIDEO_TS
// folder whose menu PGC libdvdread reads with an intro and a loop cell, whose loop cell starts at the
// loop point in the navigation packs, and whose menu VOB ffprobe reads as MPEG-2 video with audio of
// the motion duration.
#include "Compiler/CCompileController.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/CDVDMotionMenuCompiler.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/DVDCompileProjectInMemory.h"
#include "CompilerTestSupport.h"
#include "MotionMenuTestSupport.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "Muxer/DVDMuxer.h"
#include "ToolProcess.h"
#include "../Muxer/MuxerClipFixtures.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

using namespace CompilerTest;

namespace {

constexpr uint64_t kSecond = 27000000; // PAL: DVD time per second
constexpr uint64_t kGop = kSecond * 12 / 25;

// A motion compiler set up for one menu as DoCompileMenu sets it up.
class MotionProbe : public CDVDMotionMenuCompiler {
public:
    using CDVDMotionMenuCompiler::CDVDMotionMenuCompiler;
    void prepare(uint32_t menuIndex, MenuCompilerInfoStruct* info)
    {
        mInfo = info;
        mMenuIndex = menuIndex;
        mMenuID = mMapper->GetSortedMenuID(menuIndex);
        InitAspectRepresentations();
    }
};

// Media shared by the tests: a 10 s PAL MPEG-2 clip in closed GOPs of 12 pictures, and 1.5 s of AC-3.
class MotionMedia {
public:
    static MotionMedia& get()
    {
        static MotionMedia media;
        return media;
    }
    QString clip, tone;
    // NTSC: 10 s of 29.97 pictures in closed GOPs of 15 (I and P pictures: with B pictures a closed GOP
    // of 15 is cut to 13), and 6.006 s of AC-3 (188 frames of 32 ms: its
    // last frame ends past the video of a 6 s menu).
    QString ntscClip, ntscTone;
    bool made = false;

private:
    MotionMedia()
    {
        if (!hasTool("ffmpeg"))
            return;
        clip = dir.filePath(QStringLiteral("background.m2v"));
        tone = dir.filePath(QStringLiteral("menu.ac3"));
        made = DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=720x576:rate=25", "-frames:v", "250", "-c:v", "mpeg2video", "-g",
                                  "12", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v", "4M",
                                  "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3",
                                  clip.toStdString()}) == 0 &&
               MuxerTest::makeTestTone(tone.toStdString(), 440, "1.5", "ac3", {"-b:a", "192k"}) == 0;
        ntscClip = dir.filePath(QStringLiteral("background-ntsc.m2v"));
        ntscTone = dir.filePath(QStringLiteral("menu-ntsc.ac3"));
        made = made &&
               DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=720x480:rate=30000/1001", "-frames:v", "300", "-c:v", "mpeg2video",
                                  "-g", "15", "-bf", "0", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v",
                                  "4M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3",
                                  ntscClip.toStdString()}) == 0 &&
               MuxerTest::makeTestTone(ntscTone.toStdString(), 440, "6.006", "ac3", {"-b:a", "192k"}) == 0;
    }
    QTemporaryDir dir;
};

// The in-memory project, with a background of its own for the second language when one is given.
struct LanguageProject : DVDCompileProjectInMemory {
    DVDOID secondLanguageBackground = 0;
    DVDOID getMenuVideoAssetID(DVDOID menu, uint32_t language) const override
    {
        return language == 1 && secondLanguageBackground ? secondLanguageBackground
                                                         : DVDCompileProjectInMemory::getMenuVideoAssetID(menu, language);
    }
};

// One PAL title set with a track and one motion menu over the clip.
struct MotionMenuProject {
    LanguageProject project;
    DVDOID menu = 0, track = 0, background = 0;
    std::unique_ptr<CDVDMapper> mapper;

    MotionMenuProject(uint64_t duration, uint64_t motionStart)
    {
        project.ntsc = false;
        menu = addMenus(project, 1).front();
        track = addTrack(project, 1, 1, kSecond * 5);
        project.object(menu)->motion = true;
        project.object(menu)->duration = duration;
        project.object(menu)->timePerFrame = kSecond / 25;
        background = project.add({});
        project.assetFiles[background] = MotionMedia::get().clip;
        project.menuPictureFacts[menu].background = background;
        project.menuCompileFacts[menu].motionStart = motionStart;
        project.addTitleSet({track}, {menu});
    }
    void map()
    {
        mapper = std::make_unique<CDVDMapper>();
        EXPECT_EQ(mapper->BuildMap(&project, 1, 0), 0u);
    }
};

class MotionMenu : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        if (!MotionMedia::get().made)
            GTEST_SKIP() << "ffmpeg missing or failed";
    }
};

} // namespace

TEST_F(MotionMenu, TheClipPlaysFromTheMotionStartAgainUntilTheDurationIsFilled)
{
    struct Case {
        const char* name;
        uint64_t duration, motionStart;
        std::vector<double> segmentStarts; // seconds on the menu's time line
    };
    const Case cases[] = {
        // A 10 s clip under a 25 s menu: 0-10, 10-20, 20-25.
        {"25 s menu from 0", 25 * kSecond, 0, {0, 10, 20}},
        // From 4 s on: the 6 s after the motion start, twice.
        {"12 s menu from 4 s", 12 * kSecond, 4 * kSecond, {0, 6}},
        // Shorter than the clip: one span.
        {"3 s menu from 2 s", 3 * kSecond, 2 * kSecond, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MotionMenuProject f(c.duration, c.motionStart);
        f.map();
        MotionProbe compiler(&f.project, *f.mapper, 0, nullptr);
        MenuCompilerInfoStruct info;
        compiler.prepare(0, &info);
        QTemporaryDir folder;
        CDVDMuxer muxer;
        ASSERT_EQ(compiler.AttachMenuVideoAsset(f.background, &muxer, folder.path()), 0u);
        const DVDVirtualVideoAsset* video = compiler.MenuVideo();
        ASSERT_NE(video, nullptr);
        const std::vector<_VirtualVideoSegment> laid = VirtualVideoSpans(*video);
        ASSERT_EQ(laid.size(), c.segmentStarts.size());
        for (size_t i = 0; i < c.segmentStarts.size(); ++i) {
            const _VirtualVideoSegment& s = laid[i];
            EXPECT_NEAR(double(s.startSCR), c.segmentStarts[i] * kSecond, double(kGop)) << i;
            // Every span begins at the GOP of the motion start, never before it by more than a GOP.
            EXPECT_LE(s.srcStartSCR, c.motionStart) << i;
            EXPECT_GT(s.srcStartSCR + kGop, c.motionStart) << i;
            // Whole GOPs: only the last span holds its last picture, for less than a GOP.
            if (i + 1 < c.segmentStarts.size())
                EXPECT_EQ(s.stillExpansionSCR, 0u) << i;
            else
                EXPECT_LT(s.stillExpansionSCR, kGop) << i;
        }
        // The menu is filled to the frame (one picture more when the clip was cut).
        EXPECT_LE(video->getDuration(), c.duration + kSecond / 25);
        EXPECT_GE(video->getDuration(), c.duration);
    }
}

TEST_F(MotionMenu, AMotionStartPastTheClipFailsWithTheMenuNamed)
{
    MotionMenuProject f(5 * kSecond, 12 * kSecond);
    f.map();
    MotionProbe compiler(&f.project, *f.mapper, 0, nullptr);
    MenuCompilerInfoStruct info;
    compiler.prepare(0, &info);
    QTemporaryDir folder;
    CDVDMuxer muxer;
    EXPECT_EQ(compiler.AttachMenuVideoAsset(f.background, &muxer, folder.path()), CDVDMenuCompiler::COMP_MENU_STILL_ERR);
    EXPECT_EQ(compiler.MenuVideo(), nullptr);
}

TEST_F(MotionMenu, APictureIsHeldForTheMotionDuration)
{
    MotionMenuProject f(6 * kSecond, 0);
    QImage picture(720, 576, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0x30, 0x50, 0x90));
    const DVDOID still = f.project.add({});
    f.project.pictures[still] = picture;
    f.project.menuPictureFacts[f.menu].background = still;
    f.map();
    MotionProbe compiler(&f.project, *f.mapper, 0, nullptr);
    MenuCompilerInfoStruct info;
    compiler.prepare(0, &info);
    QTemporaryDir folder;
    CDVDMuxer muxer;
    ASSERT_EQ(compiler.AttachMenuVideoAsset(still, &muxer, folder.path()), 0u);
    const DVDVirtualVideoAsset* video = compiler.MenuVideo();
    ASSERT_NE(video, nullptr);
    const std::vector<_VirtualVideoSegment> laid = VirtualVideoSpans(*video);
    ASSERT_EQ(laid.size(), 1u);
    const _VirtualVideoSegment& s = laid[0];
    // One picture shown, then held for the rest of the six seconds.
    EXPECT_NEAR(double(s.stillExpansionSCR), double(6 * kSecond - kSecond / 25), double(kSecond / 25));
    EXPECT_NEAR(double(video->getDuration()), double(6 * kSecond), double(kSecond / 25));
}

TEST_F(MotionMenu, TheSecondLanguageTakesTheFirstLanguagesClipWhenItsOwnIsAPicture)
{
    struct Probe : MotionProbe {
        using MotionProbe::MotionProbe;
        DVDOID background(unsigned char language) const { return MotionMenuBackground(*mProject, mMenuID, language); }
    };
    MotionMenuProject f(4 * kSecond, 0);
    const DVDOID picture = f.project.add({});
    f.project.pictures[picture] = QImage(720, 576, QImage::Format_ARGB32_Premultiplied);
    const DVDOID otherClip = f.project.add({});
    f.project.assetFiles[otherClip] = MotionMedia::get().clip;
    f.map();
    Probe compiler(&f.project, *f.mapper, 0, nullptr);
    MenuCompilerInfoStruct info;
    compiler.prepare(0, &info);
    EXPECT_EQ(compiler.background(0), f.background);
    f.project.secondLanguageBackground = picture;
    EXPECT_EQ(compiler.background(1), f.background);
    f.project.secondLanguageBackground = otherClip;
    EXPECT_EQ(compiler.background(1), otherClip);
}

namespace {

// The navigation-pack line of a block: its VOBU_S_PTM, -1 when there is none.
int64_t navPackTime(const QString& listing, uint32_t block)
{
    const QRegularExpression line(QStringLiteral("^nav %1 s_ptm (\\d+) ").arg(block),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(listing);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// 6 s of the clip, the loop from 2.88 s, 1.5 s of audio repeated (its last VOBU carries audio alone).
struct LoopingMenuWithAudio : MotionMenuProject {
    static constexpr uint64_t kLoop = kSecond * 72 / 25;
    LoopingMenuWithAudio() : MotionMenuProject(6 * kSecond, 0)
    {
        auto& facts = project.menuCompileFacts[menu];
        facts.twoCell = true;
        facts.validLoop = true;
        facts.loopPoint = kLoop;
        const DVDOID clip = project.add({});
        project.object(menu)->audioStreams.push_back({project.add({}), true, {{clip, 0, 0, false}}});
        project.assetFiles[clip] = MotionMedia::get().tone;
        facts.audioAsset = clip;
    }
};

// The menus of the project built into the folder (pre-compile, the title set's menus, link, write), and the
// disc's structure checked.
void buildMenus(DVDCompileProjectInMemory& project, const QString& folder)
{
    {
        CCompileController controller(&project, folder, nullptr, 0, 0);
        ASSERT_EQ(controller.PreCompile(), 0u);
        ASSERT_EQ(controller.CompileVTSMenus(0), 0u);
        ASSERT_EQ(controller.DoLink(), 0u);
        ASSERT_EQ(controller.DoWrite(), 0u);
    }
    expectSoundDiscStructure(folder);
}

} // namespace

TEST_F(MotionMenu, ALoopingMenuWithAudioBuildsAnIntroAndALoopCell)
{
    if (!hasTool("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    LoopingMenuWithAudio f;
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(buildMenus(f.project, dir.path()));
    const QString vob = dir.filePath(QStringLiteral("VIDEO_TS/VTS_01_0.VOB"));
    ASSERT_GT(QFileInfo(vob).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("VIDEO_TS/TEMP.VBS"))));

    // ffprobe: MPEG-2 video and AC-3 audio, both about the motion duration long.
    const QString streams = runToolMerged(QStringLiteral("ffprobe"),
                                      {"-v", "error", "-show_entries", "stream=codec_name,codec_type", "-of",
                                       "csv=p=0", vob});
    EXPECT_TRUE(streams.contains(QStringLiteral("mpeg2video,video"))) << streams.toStdString();
    EXPECT_TRUE(streams.contains(QStringLiteral("ac3,audio"))) << streams.toStdString();
    for (const char* kind : {"v", "a"}) {
        const QString packets = runToolMerged(QStringLiteral("ffprobe"),
                                          {"-v", "error", "-select_streams", QString::fromLatin1(kind), "-show_entries",
                                           "packet=pts_time,duration_time", "-of", "csv=p=0", vob});
        const QStringList rows = packets.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GT(rows.size(), 10) << kind << packets.toStdString();
        double first = 1e9, last = 0;
        for (const QString& row : rows) {
            const double pts = row.section(QLatin1Char(','), 0, 0).toDouble();
            first = std::min(first, pts);
            last = std::max(last, pts + row.section(QLatin1Char(','), 1, 1).toDouble());
        }
        EXPECT_NEAR(last - first, 6.0, 0.5) << kind;
    }

#if defined(SOLVANE_VTSI_READ_CHECK) && defined(SOLVANE_NAV_PACK_READ_CHECK)
    // libdvdread: the menu PGC has two programs and two cells, the second with the loop command.
    const ToolRun ifo = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QStringLiteral("1")});
    ASSERT_EQ(ifo.exitCode, 0) << ifo.output.toStdString();
    const QRegularExpressionMatch pgc =
        QRegularExpression(QStringLiteral("^menu_pgc (\\d+) programs 2 cells 2 "), QRegularExpression::MultilineOption)
            .match(ifo.output);
    ASSERT_TRUE(pgc.hasMatch()) << ifo.output.toStdString();
    const QString index = pgc.captured(1);
    const QRegularExpressionMatch loopCell =
        QRegularExpression(QStringLiteral("^menu_pgc_cell %1 1 seamless \\d+ stc \\d+ still 0 first (\\d+) ").arg(index),
                           QRegularExpression::MultilineOption)
            .match(ifo.output);
    ASSERT_TRUE(loopCell.hasMatch()) << ifo.output.toStdString();
    EXPECT_TRUE(ifo.output.contains(QStringLiteral("menu_pgc_cell_mode %1 1 vobu_still 0 command 1").arg(index)))
        << ifo.output.toStdString();
    EXPECT_TRUE(ifo.output.contains(QRegularExpression(QStringLiteral("menu_pgc_cell_command %1 0 ").arg(index))))
        << ifo.output.toStdString();

    // The loop cell begins with the VOBU of the loop point's GOP: at most a GOP before 2.88 s.
    const ToolRun navs = runTool(QStringLiteral(SOLVANE_NAV_PACK_READ_CHECK), {vob});
    ASSERT_EQ(navs.exitCode, 0) << navs.output.toStdString();
    const int64_t start = navPackTime(navs.output, 0);
    const int64_t loop = navPackTime(navs.output, loopCell.captured(1).toUInt());
    ASSERT_GE(start, 0) << navs.output.toStdString();
    ASSERT_GE(loop, 0) << navs.output.toStdString();
    EXPECT_LE(loop - start, int64_t(2.88 * 90000)) << navs.output.toStdString();
    EXPECT_GT(loop - start, int64_t(2.88 * 90000) - int64_t(kGop / 300)) << navs.output.toStdString();
#endif
}

TEST_F(MotionMenu, TheSecondLanguagesMenuVOBBeginsAtItsOwnNavigationPackAfterTheFirstOnesAudio)
{
    // Two menu languages of the looping menu with audio: the first language's VOB ends in a VOBU of its
    // audio alone (the audio outlasts the video), and the second language's VOB is appended after it.
    LoopingMenuWithAudio f;
    f.project.languages = 2;
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(buildMenus(f.project, dir.path()));

#if defined(SOLVANE_VTSI_READ_CHECK) && defined(SOLVANE_VOBU_WALK_CHECK)
    // libdvdread: every cell address of the menus is the navigation pack of its own VOB and cell, and
    // no VOBU ends before it starts.
    const ToolRun ifo = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QStringLiteral("1")});
    ASSERT_EQ(ifo.exitCode, 0) << ifo.output.toStdString();
    const ToolRun walk = runTool(QStringLiteral(SOLVANE_VOBU_WALK_CHECK), {dir.filePath(QStringLiteral("VIDEO_TS/VTS_01_0.VOB"))});
    ASSERT_EQ(walk.exitCode, 0) << walk.output.toStdString();
    std::map<uint32_t, std::pair<QString, QString>> packs; // block -> (vob, cell)
    static const QRegularExpression nav(QStringLiteral("^nav (\\d+) lbn \\d+ ea \\d+ s (\\d+) e (\\d+) vob (\\d+) cell (\\d+)"),
                                        QRegularExpression::MultilineOption);
    for (auto it = nav.globalMatch(walk.output); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        packs[m.captured(1).toUInt()] = {m.captured(4), m.captured(5)};
        EXPECT_GE(m.captured(3).toULongLong(), m.captured(2).toULongLong()) << m.captured(0).toStdString();
    }
    static const QRegularExpression entry(QStringLiteral("^menu_c_adt \\d+ vob (\\d+) cell (\\d+) (\\d+) \\d+$"),
                                          QRegularExpression::MultilineOption);
    std::set<QString> vobs;
    for (auto it = entry.globalMatch(ifo.output); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        vobs.insert(m.captured(1));
        const auto pack = packs.find(m.captured(3).toUInt());
        ASSERT_NE(pack, packs.end()) << m.captured(0).toStdString() << "\n" << walk.output.toStdString();
        EXPECT_EQ(pack->second, std::make_pair(m.captured(1), m.captured(2))) << m.captured(0).toStdString();
    }
    EXPECT_EQ(vobs.size(), 2u) << ifo.output.toStdString();
#endif
}

namespace {

// A playback time printed by the title set reader ("hh:mm:ss.ff", BCD, the frame byte's rate bits
// included) in 29.97 frames.
int64_t ntscFrames(const QString& time)
{
    const QStringList parts = time.split(QRegularExpression(QStringLiteral("[:.]")));
    if (parts.size() != 4)
        return -1;
    const auto bcd = [](const QString& hex, int mask) {
        const int v = hex.toInt(nullptr, 16) & mask;
        return (v >> 4) * 10 + (v & 0x0F);
    };
    return ((int64_t(bcd(parts[0], 0xFF)) * 60 + bcd(parts[1], 0xFF)) * 60 + bcd(parts[2], 0xFF)) * 30 +
           bcd(parts[3], 0x3F);
}

} // namespace

TEST_F(MotionMenu, ALoopCellLastsAsLongAsItsVideoWhenTheAudioOutlastsIt)
{
    // NTSC, 180 pictures (6.006 s) with its loop from the fifth GOP (2.002 s) on and 6.006 s of audio,
    // whose last frame ends past the video; a second language is appended after the first one's VOB.
    constexpr uint64_t kNTSCSecond = 27000000;
    MotionMenuProject f(6 * kNTSCSecond * 1001 / 1000, 0);
    f.project.ntsc = true;
    f.project.languages = 2;
    f.project.object(f.menu)->timePerFrame = kNTSCSecond * 1001 / 30000;
    f.project.assetFiles[f.background] = MotionMedia::get().ntscClip;
    auto& facts = f.project.menuCompileFacts[f.menu];
    facts.twoCell = true;
    facts.validLoop = true;
    facts.loopPoint = 2 * kNTSCSecond * 1001 / 1000;
    const DVDOID clip = f.project.add({});
    f.project.object(f.menu)->audioStreams.push_back({f.project.add({}), true, {{clip, 0, 0, false}}});
    f.project.assetFiles[clip] = MotionMedia::get().ntscTone;
    facts.audioAsset = clip;
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(buildMenus(f.project, dir.path()));

#ifdef SOLVANE_VTSI_READ_CHECK
    // libdvdread: in each language's menu the intro and the loop cell add up to the video's 180
    // pictures, and so does the PGC.
    const ToolRun ifo = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QStringLiteral("1")});
    ASSERT_EQ(ifo.exitCode, 0) << ifo.output.toStdString();
    static const QRegularExpression pgcLine(QStringLiteral("^menu_pgc \\d+ programs 2 cells 2 time (\\S+) "),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression cellLine(QStringLiteral("^menu_pgc_cell_time \\d+ (\\d+) (\\S+)$"),
                                             QRegularExpression::MultilineOption);
    int pgcs = 0;
    for (auto it = pgcLine.globalMatch(ifo.output); it.hasNext(); ++pgcs)
        EXPECT_NEAR(ntscFrames(it.next().captured(1)), 180, 1) << ifo.output.toStdString();
    EXPECT_EQ(pgcs, 2) << ifo.output.toStdString();
    std::vector<int64_t> cells;
    for (auto it = cellLine.globalMatch(ifo.output); it.hasNext();)
        cells.push_back(ntscFrames(it.next().captured(2)));
    ASSERT_EQ(cells.size(), 4u) << ifo.output.toStdString();
    for (size_t language = 0; language < 2; ++language) {
        SCOPED_TRACE(language);
        // 60 pictures of intro, 120 of loop.
        EXPECT_NEAR(cells[2 * language], 60, 1) << ifo.output.toStdString();
        EXPECT_NEAR(cells[2 * language + 1], 120, 1) << ifo.output.toStdString();
    }
#endif
}
