// HD DVD motion menus: the background clip laid out over the menu's motion duration (repeated from the
// GOP of the motion start, or a picture held), and a looping motion menu with audio and buttons built
// through the controller's title-set menu step with the real engine: ffprobe reads its EVO as MPEG-2
// video with AC-3 audio of the motion duration, ffmpeg decodes it without a message, our HD reader
// lists the menu PGC's intro and loop cells, and the loop cell begins with the GOP of the loop point.
#include "Compiler/DVDCompileProjectInMemory.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDCompiler/CHDDVDMotionMenuCompiler.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDMenuTestSupport.h"
#include "HDTestFiles.h"
#include "../Compiler/CompilerTestSupport.h"
#include "../Compiler/MotionMenuTestSupport.h"
#include "../Compiler/ToolProcess.h"
#include "../Muxer/MuxerClipFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace CompilerTest;

namespace {

constexpr uint64_t kHDMotionSecond = 27000000;
constexpr uint64_t kHDMotionFrame = 900900;               // 29.97
constexpr uint64_t kHDMotionGop = 15 * kHDMotionFrame;    // the clip's longest GOP

// A motion compiler set up for one menu as DoCompileMenu sets it up.
class HDMotionProbe : public CHDDVDMotionMenuCompiler {
public:
    using CHDDVDMotionMenuCompiler::CHDDVDMotionMenuCompiler;
    void prepare(uint32_t menuIndex, HDMenuCompilerInfoStruct* info)
    {
        mInfo = info;
        mMenuIndex = menuIndex;
        mMenuID = mMapper->GetSortedMenuID(menuIndex);
        InitAspectRepresentations();
    }
};

// Media shared by the tests: a 4 s NTSC MPEG-2 clip in closed GOPs of 15 pictures, and 1.5 s of AC-3.
class HDMotionMedia {
public:
    static HDMotionMedia& get()
    {
        static HDMotionMedia media;
        return media;
    }
    QString clip, tone;
    bool made = false;

private:
    HDMotionMedia()
    {
        if (!hasTool("ffmpeg"))
            return;
        clip = dir.filePath(QStringLiteral("background.m2v"));
        tone = dir.filePath(QStringLiteral("menu.ac3"));
        made = DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=720x480:rate=30000/1001", "-frames:v", "120", "-c:v", "mpeg2video",
                                  "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v",
                                  "4M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", clip.toStdString()}) == 0 &&
               MuxerTest::makeTestTone(tone.toStdString(), 440, "1.5", "ac3", {"-b:a", "192k"}) == 0;
    }
    QTemporaryDir dir;
};

// One NTSC title set with a track and one motion menu over the clip.
struct HDMotionMenuProject {
    DVDCompileProjectInMemory project;
    DVDOID menu = 0, track = 0, background = 0;
    std::unique_ptr<CHDDVDMapper> mapper;

    HDMotionMenuProject(uint64_t duration, uint64_t motionStart)
    {
        menu = addMenus(project, 1).front();
        track = addTrack(project, 1);
        project.object(menu)->motion = true;
        project.object(menu)->duration = duration;
        project.object(menu)->timePerFrame = kHDMotionFrame;
        background = project.add({});
        project.assetFiles[background] = HDMotionMedia::get().clip;
        project.menuPictureFacts[menu].background = background;
        project.menuCompileFacts[menu].motionStart = motionStart;
    }
    void map()
    {
        project.addTitleSet({track}, {menu});
        mapper = std::make_unique<CHDDVDMapper>();
        EXPECT_EQ(mapper->BuildMap(&project, 1, 0), 0u);
    }
};

class HDMotionMenu : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        if (!HDMotionMedia::get().made)
            GTEST_SKIP() << "ffmpeg missing or failed";
    }
};

} // namespace

TEST_F(HDMotionMenu, TheBackgroundFillsTheMotionDuration)
{
    struct Case {
        const char* name;
        uint64_t duration, motionStart;
        bool picture;
        size_t spans;
    };
    const Case cases[] = {
        // A 4 s clip under a 10 s menu: played three times from its start.
        {"10 s menu from 0", 10 * kHDMotionSecond, 0, false, 3},
        // From 1 s on: the GOP that holds 1 s to the end, twice.
        {"6 s menu from 1 s", 6 * kHDMotionSecond, kHDMotionSecond, false, 2},
        // Inside the clip: one span.
        {"2 s menu from 1 s", 2 * kHDMotionSecond, kHDMotionSecond, false, 1},
        // A picture: the one still, held.
        {"6 s picture", 6 * kHDMotionSecond, 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDMotionMenuProject f(c.duration, c.motionStart);
        DVDOID background = f.background;
        if (c.picture) {
            QImage picture(720, 480, QImage::Format_ARGB32_Premultiplied);
            picture.fill(QColor(0x30, 0x50, 0x90));
            background = f.project.add({});
            f.project.pictures[background] = picture;
            f.project.menuPictureFacts[f.menu].background = background;
        }
        f.map();
        HDMotionProbe compiler(&f.project, *f.mapper, 0, nullptr);
        HDMenuCompilerInfoStruct info;
        compiler.prepare(0, &info);
        QTemporaryDir folder;
        CHDDVDMuxer muxer;
        ASSERT_EQ(compiler.AttachMenuVideoAsset(background, &muxer, folder.path()), 0u);
        const DVDVirtualVideoAsset* video = compiler.MenuVideo();
        ASSERT_NE(video, nullptr);
        const std::vector<_VirtualVideoSegment> laid = VirtualVideoSpans(*video);
        ASSERT_EQ(laid.size(), c.spans);
        for (size_t i = 0; i < laid.size(); ++i) {
            const _VirtualVideoSegment& s = laid[i];
            if (c.picture) {
                // One picture shown, then held for the rest of the duration.
                EXPECT_NEAR(double(s.stillExpansionSCR), double(c.duration - kHDMotionFrame), double(kHDMotionFrame));
                continue;
            }
            // Every span begins at the GOP of the motion start; only the last holds its last picture,
            // for less than a GOP (whole GOPs end it short of the duration).
            EXPECT_LE(s.srcStartSCR, c.motionStart) << i;
            EXPECT_GT(s.srcStartSCR + kHDMotionGop, c.motionStart) << i;
            if (i + 1 < laid.size())
                EXPECT_EQ(s.stillExpansionSCR, 0u) << i;
            else
                EXPECT_LT(s.stillExpansionSCR, kHDMotionGop) << i;
        }
        EXPECT_GE(video->getDuration() + kHDMotionFrame, c.duration);
        EXPECT_LE(video->getDuration(), c.duration + kHDMotionFrame);
        // A still menu file goes with the background.
        compiler.AttachMenuVideoAsset(f.background, nullptr, folder.path());
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("TEMP.VBS"))));
    }
}

// A 6 s motion menu from the clip's start with a loop from 2.002 s (picture 60), 1.5 s of
// audio repeated and two buttons, through the controller with the real engine.
TEST_F(HDMotionMenu, ALoopingMenuWithAudioBuildsAnIntroAndALoopCell)
{
    if (!hasTool("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    constexpr uint64_t kLoop = 60 * kHDMotionFrame;
    HDMotionMenuProject f(6 * kHDMotionSecond, 0);
    auto& facts = f.project.menuCompileFacts[f.menu];
    facts.twoCell = true;
    facts.validLoop = true;
    facts.loopPoint = kLoop;
    const DVDOID tone = f.project.add({});
    f.project.object(f.menu)->audioStreams.push_back({f.project.add({}), true, {{tone, 0, 0, false}}});
    f.project.assetFiles[tone] = HDMotionMedia::get().tone;
    facts.audioAsset = tone;
    std::vector<DVDOID> buttons;
    for (int b = 0; b < 2; ++b) {
        DVDCompileProjectInMemory::Object button;
        button.classID = eDVDButton_CLASSID;
        button.target = f.track;
        buttons.push_back(f.project.add(button));
        const double bounds[4] = {100, 100.0 + 120 * b, 200, 60};
        std::copy(bounds, bounds + 4, f.project.movieButtons[buttons.back()].bounds);
    }
    f.project.object(f.menu)->buttonIDs = buttons;
    f.project.addTitleSet({f.track}, {f.menu});
    HDMovieTest::SetMenuSpec(f.project, 0);

    QTemporaryDir target;
    HDMenuStepController controller(&f.project, target.path(), nullptr, 1);
    ASSERT_EQ(controller.prepare(), 0u);
    ASSERT_EQ(controller.CompileVTSMenus(0), 0u) << buildLog().toStdString();
    const QString evo = controller.HDVideoFolder() + QStringLiteral("/HV001M01.EVO");
    ASSERT_GT(QFileInfo(evo).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(controller.HDVideoFolder() + QStringLiteral("/TEMP.VBS")));

    // ffprobe: MPEG-2 video and AC-3 audio, both about the motion duration long; ffmpeg decodes all.
    const QString streams =
        runToolMerged(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_name,codec_type", "-of", "csv=p=0", evo});
    EXPECT_TRUE(streams.contains(QStringLiteral("mpeg2video,video"))) << streams.toStdString();
    EXPECT_TRUE(streams.contains(QStringLiteral("ac3,audio"))) << streams.toStdString();
    int decoded = -1;
    const QString decode =
        runToolMerged(QStringLiteral("ffmpeg"), {"-hide_banner", "-v", "error", "-i", evo, "-f", "null", "-"}, &decoded);
    EXPECT_EQ(decoded, 0);
    EXPECT_TRUE(decode.trimmed().isEmpty()) << decode.toStdString();
    struct Packet {
        double pts, end;
        long long pos;
    };
    std::vector<Packet> video;
    for (const char* kind : {"v", "a"}) {
        const QString packets = runToolMerged(QStringLiteral("ffprobe"),
                                          {"-v", "error", "-select_streams", QString::fromLatin1(kind), "-show_entries",
                                           "packet=pts_time,duration_time,pos", "-of", "csv=p=0", evo});
        const QStringList rows = packets.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GT(rows.size(), 10) << kind << packets.toStdString();
        double first = 1e9, last = 0;
        for (const QString& row : rows) {
            bool timed = false;
            const double pts = row.section(QLatin1Char(','), 0, 0).toDouble(&timed);
            if (!timed)
                continue; // a packet without a time of its own
            const double end = pts + row.section(QLatin1Char(','), 1, 1).toDouble();
            first = std::min(first, pts);
            last = std::max(last, end);
            if (kind[0] == 'v')
                video.push_back({pts, end, row.section(QLatin1Char(','), 2, 2).toLongLong()});
        }
        EXPECT_NEAR(last - first, 6.0, 0.5) << kind;
    }

    // Our HD reader: the menu PGC has an intro and a loop cell, the loop cell's first sector starts
    // with the GOP that holds the loop point.
    CHDVtsi& vtsi = controller.vtsi(0);
    const HDTest::ReaderResult read = HDMenuWriteAndReadIFO(vtsi, SOLVANE_HD_IFO_READ_CHECK);
    const std::string all = read.lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(read.exitCode, 0) << all;
    const QStringList menuPGC =
        HDMenuPGCLines(read.lines)[QStringLiteral("0.%1").arg(controller.Mapper().GetVTSMenuPGC(0) + 1)];
    EXPECT_TRUE(menuPGC.contains(QStringLiteral("programs 2"))) << all;
    EXPECT_TRUE(menuPGC.contains(QStringLiteral("cells 2"))) << all;
    const long long loopSector = HDMenuReaderField(menuPGC, QStringLiteral("cell_2_first_sector"));
    ASSERT_GT(loopSector, 0) << all;
    double start = 1e9;
    for (const Packet& p : video)
        start = std::min(start, p.pts);
    double loopStart = -1;
    for (const Packet& p : video)
        if (p.pos >= loopSector * 2048 && (loopStart < 0 || p.pts < loopStart))
            loopStart = p.pts;
    // It begins with the GOP that holds the loop point: at most a GOP before it.
    const double loop = double(kLoop) / kHDMotionSecond, gop = double(kHDMotionGop) / kHDMotionSecond;
    EXPECT_LE(loopStart - start, loop + 0.001) << loopSector;
    EXPECT_GT(loopStart - start, loop - gop) << loopSector;

    // The loop cell links back to its top.
    EXPECT_TRUE(menuPGC.contains(QStringLiteral("cell_2_menu_command 1001"))) << all;
}
