// A chapter whose end action is Stop: two tracks, the first ending into the second and the second
// ending with Stop. The written title PGCs and VMGM end PGCs, walked by the command machine, must
// leave the second title with an Exit, and a libdvdnav player must stop there rather than play the
// second title again.
#include "Compiler/CCompileControllerLink.h"
#include "Compiler/CDVDMapper.h"
#include "CompilerTestSupport.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "IfoTestSupport.h"
#include "NavCommandMachine.h"
#include "ToolProcess.h"
#include "../Muxer/MuxerClipFixtures.h"

#include <QRegularExpression>

using namespace CompilerTest;
using namespace NavTest;

namespace {

class StopEndAction : public LogFixture {
protected:
    DVDCompileProjectInMemory project;
    QTemporaryDir media;

    // Two tracks of `chapters` one-second chapters in title sets of their own: the first track's
    // last chapter plays on into the second track, the second track's last chapter stops.
    void addTracks(DVDCompileProjectInMemory& into, uint32_t chapters, bool withMedia)
    {
        into.diskName = QStringLiteral("STOP FIXTURE");
        const DVDOID first = withMedia ? addMediaTrack(into, chapters, QStringLiteral("First"))
                                       : addTrack(into, chapters, 1, 27027000ull, QStringLiteral("First"));
        const DVDOID second = withMedia ? addMediaTrack(into, chapters, QStringLiteral("Second"))
                                        : addTrack(into, chapters, 1, 27027000ull, QStringLiteral("Second"));
        into.object(into.object(first)->markers.back())->endTarget = into.object(second)->markers.front();
        into.object(into.object(second)->markers.back())->endTarget = DVDCompileProject::kStopTarget;
        into.addTitleSet({first});
        into.addTitleSet({second});
    }

    // A track over ffmpeg-made MPEG-2 video and an AC-3 tone, one second per chapter.
    DVDOID addMediaTrack(DVDCompileProjectInMemory& into, uint32_t chapters, const QString& name)
    {
        const QString m2v = media.filePath(name + QStringLiteral(".m2v"));
        const QString ac3 = media.filePath(name + QStringLiteral(".ac3"));
        const std::string frames = std::to_string(30 * chapters);
        const std::string seconds = std::to_string(chapters) + ".002";
        EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=720x480:rate=30000/1001", "-frames:v", frames, "-c:v", "mpeg2video",
                                     "-g", "15", "-bf", "2", "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k",
                                     "-aspect", "4:3", "-f", "mpeg2video", m2v.toStdString()}),
                  0);
        EXPECT_EQ(MuxerTest::makeTestTone(ac3.toStdString(), 440, seconds, "ac3", {"-b:a", "192k"}), 0);
        const DVDOID track = addTrack(into, chapters, 1, 27027000ull, name);
        const DVDOID videoClip = into.add({});
        into.object(track)->videoStreams[0].clips.push_back({videoClip, 0, 0, false});
        into.assetFiles[videoClip] = m2v;
        const DVDOID audioClip = into.add({});
        const DVDOID audioStream = into.add({});
        into.object(track)->audioStreams.push_back({audioStream, true, {{audioClip, 0, 0, false}}});
        into.assetFiles[audioClip] = ac3;
        return track;
    }
};

// The program chains of a written folder, and where a title's end leads.
struct WrittenChains : IfoTest::WrittenDisc {
    // Where the end of a title set's title leaves: the given cell command (or, with cell 0, the
    // post commands) run, and any VMGM PGC it calls followed until a title jump, an exit or a
    // chain without commands. "title N", "exit", "vmgm pgc P" or what stopped the walk.
    std::string endOf(uint32_t vts, uint16_t cell)
    {
        CPGCI* title = vtsi.at(vts - 1)->TitlePGCs().GetPGCI(0);
        if (!title)
            return "no title pgc";
        Machine machine;
        std::vector<uint64_t> commands =
            cell ? area(title->mCmdt.mCell + (cell - 1), cell <= title->mCmdt.NumCell() ? 1 : 0) : post(*title);
        for (int hop = 0; hop < 16; ++hop) {
            if (commands.empty())
                return "no commands";
            const Machine::Exit exit = machine.run(commands);
            switch (exit.form) {
            case kJumpSSVMGMPGC:
            case kCallSSVMGMPGC: {
                CPGCI* chain = vmgm->GetPGCI(0, uint16_t(exit.target - 1));
                if (!chain)
                    return "missing vmgm pgc " + std::to_string(exit.target);
                commands = pre(*chain);
                if (commands.empty())
                    return "vmgm pgc " + std::to_string(exit.target);
                break;
            }
            case kJumpTT: return "title " + std::to_string(exit.target);
            case kExit: return "exit";
            default: return "stopped at form " + std::string(Spec(exit.form).name);
            }
        }
        return "no end after 16 program chains";
    }
};

} // namespace

TEST_F(StopEndAction, StopEndCompilesIntoAnExitAndThePlayOnEndIntoTheNextTitle)
{
    // One chapter each (the end is the only end action) and three (cell commands and post command).
    // The title PGCs are written with the title VOBs, so the tracks need real media.
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    for (const uint32_t chapters : {1u, 3u}) {
        SCOPED_TRACE(chapters);
        DVDCompileProjectInMemory fixture;
        addTracks(fixture, chapters, true);

        QTemporaryDir dir;
        CCompileController controller(&fixture, dir.path(), nullptr, 0, 1);
        ASSERT_EQ(doBuild(controller), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
        const CDVDMapper& mapper = controller.Mapper();
        ASSERT_EQ(mapper.GetNumTitles(), 2u);

        // The manager holds one end PGC per distinct target: title 2 and the exit, the exit
        // without the numbers of the target before it.
        ASSERT_EQ(mapper.GetNumVMGMTargetPGCs(), 2u);
        uint16_t kind = 0xAAAA, number = 0xAAAA, element = 0xAAAA;
        mapper.GetVMGMTargetPGC(0, kind, number, element);
        EXPECT_EQ(std::vector<uint16_t>({kind, number, element}), std::vector<uint16_t>({CDVDMapper::kTargetTitle, 1, 0}));
        mapper.GetVMGMTargetPGC(1, kind, number, element);
        EXPECT_EQ(std::vector<uint16_t>({kind, number, element}), std::vector<uint16_t>({CDVDMapper::kTargetExit, 0, 0}));
        EXPECT_EQ(mapper.GetVMGMPGCOffset(1, CDVDMapper::kTargetExit, 0, 0, 0), 1u);

        WrittenChains chains;
        ASSERT_TRUE(chains.read(dir.path() + QStringLiteral("/VIDEO_TS"), 2));
        // The last chapter's cell command and the post command lead to the same place.
        EXPECT_EQ(chains.endOf(1, 0), "title 2");
        EXPECT_EQ(chains.endOf(2, 0), "exit");
        EXPECT_EQ(chains.endOf(1, 1), "title 2");
        EXPECT_EQ(chains.endOf(2, 1), "exit");
        // The two ends call different VMGM PGCs: 9 (into title 2) and 10 (the exit), resuming at cell 1.
        const CPGCI* end1 = chains.vtsi[0]->TitlePGCs().GetPGCI(0);
        const CPGCI* end2 = chains.vtsi[1]->TitlePGCs().GetPGCI(0);
        ASSERT_TRUE(end1 && end2);
        ASSERT_EQ(post(*end2).size(), 1u);
        Machine machine;
        const Machine::Exit call1 = machine.run(post(*end1)), call2 = machine.run(post(*end2));
        EXPECT_EQ(call1.form, kCallSSVMGMPGC);
        EXPECT_EQ(call1.target, 9u);
        EXPECT_EQ(call2.form, kCallSSVMGMPGC);
        EXPECT_EQ(call2.target, 10u);
    }
}

TEST_F(StopEndAction, AnExitBeforeATitleTargetKeepsOneEndPGCEach)
{
    // The exit first, then a title target, then the exit again: the second exit must not carry the
    // title's numbers along, and shares the first exit's PGC.
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    const DVDOID a = addMediaTrack(project, 2, QStringLiteral("A"));
    const DVDOID b = addMediaTrack(project, 1, QStringLiteral("B"));
    project.object(project.object(a)->markers[0])->endTarget = DVDCompileProject::kStopTarget;
    project.object(project.object(a)->markers[1])->endTarget = project.object(b)->markers.front();
    project.object(project.object(b)->markers[0])->endTarget = DVDCompileProject::kStopTarget;
    project.addTitleSet({a});
    project.addTitleSet({b});

    QTemporaryDir dir;
    CCompileController controller(&project, dir.path(), nullptr, 0, 1);
    ASSERT_EQ(doBuild(controller), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(controller.Mapper().GetNumVMGMTargetPGCs(), 2u);
    WrittenChains chains;
    ASSERT_TRUE(chains.read(dir.path() + QStringLiteral("/VIDEO_TS"), 2));
    EXPECT_EQ(chains.endOf(1, 1), "exit");
    EXPECT_EQ(chains.endOf(1, 2), "title 2");
    EXPECT_EQ(chains.endOf(1, 0), "title 2");
    EXPECT_EQ(chains.endOf(2, 0), "exit");
}

#ifdef SOLVANE_DVDNAV_PLAY
TEST_F(StopEndAction, APlayerStopsAtTheEndOfTheSecondTitle)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    ASSERT_TRUE(media.isValid());
    addTracks(project, 2, true);
    QTemporaryDir dir;
    {
        CCompileController controller(&project, dir.path(), nullptr, 0, 1);
        ASSERT_EQ(doBuild(controller), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    }

    int code = -1;
    const QString second = runToolMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), {QStringLiteral("--title"), QStringLiteral("2"), dir.path()}, &code);
    EXPECT_EQ(code, 0) << second.toStdString();
    const QStringList lines = second.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("stop"))) << second.toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith(QLatin1String("landed"))) << second.toStdString();

    // The first title still plays on into the second.
    const QString firstRun = runToolMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), {QStringLiteral("--title"), QStringLiteral("1"), dir.path()}, &code);
    EXPECT_EQ(code, 0) << firstRun.toStdString();
    EXPECT_TRUE(firstRun.contains(QRegularExpression(QStringLiteral("^landed domain=VTS vts=2 title=2 chapter=1 "),
                                                     QRegularExpression::MultilineOption)))
        << firstRun.toStdString();
}
#endif
