// Menu transitions: which buttons and time-outs get a transition PGC and how identical videos share
// one VOB (the transition mapper over an in-memory project), and a built disc whose menu buttons play
// a rendered transition before their title: libdvdread reads the transition PGCs, their shared VOB
// and the jumps into and out of them, the libdvdnav player passes through them into the title, ffmpeg
// decodes every VOB; a second build takes the encoded transition up again instead of rendering it; a
// transition's audio becomes the menu domain's audio stream.
#include "Compiler/CCompileController.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/CDVDMenuTransitionCompiler.h"
#include "Compiler/CDVDMenuTransitionMapper.h"
#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/DVDCompileProjectInMemory.h"
#include "CompilerTestSupport.h"
#include "MenuTransitionTestSupport.h"
#include "ToolProcess.h"
#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"
#include "DataObjects/adapter/DVDChecksumInterface.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"

#include "../../../Tarnel/tests/DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "../../../Tarnel/tests/DVDUtils/MenuRenderer/TransitionTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace CompilerTest;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(MenuTransitionMapper, EntriesPerSourceAndOneVOBPerDistinctVideo)
{
    DVDCompileProjectInMemory project;
    project.addLanguage(QStringLiteral("English"), 0x656E);
    project.addLanguage(QStringLiteral("French"), 0x6672);
    TransitionMenus m(project, 5);
    const DVDOID a = m.addTransition(), b = m.addTransition(), inactive = m.addTransition(false);
    const DVDOID timeoutTransition = m.addTransition();
    // Buttons 1 and 2 show the same video in English; in French button 2's differs.
    project.sourceTransitions[m.buttons[0]] = a;
    project.sourceTransitions[m.buttons[1]] = b;
    project.transitionCheckSums[{a, 0}] = 0x111;
    project.transitionCheckSums[{b, 0}] = 0x111;
    project.transitionCheckSums[{a, 1}] = 0x111;
    project.transitionCheckSums[{b, 1}] = 0x222;
    // Button 3's transition is inactive, button 4's target is no object, button 5 has none.
    project.sourceTransitions[m.buttons[2]] = inactive;
    project.sourceTransitions[m.buttons[3]] = a;
    project.object(m.buttons[3])->target = 0;
    // The menu's time-out has a transition, but the menu has no valid time-out.
    project.sourceTransitions[m.menu] = timeoutTransition;

    CDVDMapper mapper;
    ASSERT_EQ(mapper.BuildMap(&project, 1, 0), 0u);
    const CDVDMenuTransitionMapper& transitions = mapper.TransitionMapper();
    ASSERT_EQ(transitions.GetNumEntries(0), 2u);
    const MenuTransitionEntry& first = transitions.GetEntries(0)[0];
    const MenuTransitionEntry& second = transitions.GetEntries(0)[1];
    EXPECT_EQ(first.sourceID, m.buttons[0]);
    EXPECT_EQ(first.transitionID, a);
    EXPECT_EQ(second.sourceID, m.buttons[1]);
    // The second language found each button's entry and only added its checksum and VOB.
    EXPECT_EQ(first.checkSum[0], 0x111u);
    EXPECT_EQ(second.checkSum[1], 0x222u);
    ASSERT_EQ(transitions.GetNumVOBEntries(0), 2u);
    const auto& vobs = transitions.GetVOBEntries(0);
    EXPECT_EQ(vobs[0].checkSum, 0x111u);
    EXPECT_EQ(vobs[0].transitionID, a);
    EXPECT_EQ(vobs[0].languageIndex, 0u);
    EXPECT_EQ(vobs[1].checkSum, 0x222u);
    EXPECT_EQ(vobs[1].transitionID, b);
    EXPECT_EQ(vobs[1].languageIndex, 1u);
    EXPECT_EQ(first.vobEntryIndex[0], 0u);
    EXPECT_EQ(second.vobEntryIndex[0], 0u);
    EXPECT_EQ(first.vobEntryIndex[1], 0u);
    EXPECT_EQ(second.vobEntryIndex[1], 1u);

    // Each entry is a PGC between the menus and the command sequences.
    const uint32_t f = mapper.GetVTSFirstMenuTransitionPGC(0);
    EXPECT_EQ(mapper.GetNumMenuTransitions(0), 2u);
    EXPECT_EQ(mapper.GetVTSFirstCmdSeqPGC(0), f + 2);
    EXPECT_EQ(mapper.GetTransitionPGC(m.buttons[0], 0), f);
    EXPECT_EQ(mapper.GetTransitionPGC(m.buttons[1], 0), f + 1);
    for (DVDOID none : {m.buttons[2], m.buttons[3], m.buttons[4], m.menu, DVDOID(0)})
        EXPECT_EQ(mapper.GetTransitionPGC(none, 0), 0u);
    EXPECT_EQ(transitions.FindEntryIndexByObjectID(0, 0), -1);

    // With a valid time-out the menu itself becomes a source; a rebuilt map starts from nothing.
    project.menuCompileFacts[m.menu].validTimeout = true;
    project.transitionCheckSums[{timeoutTransition, 0}] = 0x111;
    ASSERT_EQ(mapper.BuildMap(&project, 1, 0), 0u);
    ASSERT_EQ(transitions.GetNumEntries(0), 3u);
    EXPECT_EQ(transitions.GetEntries(0)[2].sourceID, m.menu);
    EXPECT_EQ(transitions.GetNumVOBEntries(0), 3u) << "0x111, 0x222 and the time-out's French video";
    EXPECT_EQ(transitions.GetEntries(0)[2].vobEntryIndex[0], 0u) << "shares the buttons' English video";
    EXPECT_EQ(mapper.GetTransitionPGC(m.menu, 0), f + 2);

    // A map built without the menu space has no transitions.
    ASSERT_EQ(mapper.BuildMap(&project, 1, 1), 0u);
    EXPECT_EQ(transitions.GetNumEntries(0), 0u);
    EXPECT_EQ(mapper.GetTransitionPGC(m.buttons[0], 0), 0u);
}

namespace {

class MenuTransitionDisc : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        if (!EncodingFixtures::haveTools())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
        ASSERT_TRUE(dir.isValid());
        VEZITransitionRenderer probe(VEZITransitionRenderer::kForExport);
        probe.setOIDWithLanguage(model.transition, model.project.get(), 0);
        if (probe.exportStillImage(0, 0).isNull())
            GTEST_SKIP() << "no headless OpenGL";
        project.diskName = QStringLiteral("TRANSITIONS");
        // Both buttons play the same transition: two transition PGCs, one VOB.
        project.sourceTransitions[menus.buttons[0]] = model.transition;
        project.sourceTransitions[menus.buttons[1]] = model.transition;
        project.startupAction = menus.menu;
    }
    uint32_t build()
    {
        CCompileController controller(&project, dir.path(), nullptr, 0, 0);
        const uint32_t status = doBuild(controller);
        firstTransitionPGC = controller.Mapper().GetVTSFirstMenuTransitionPGC(0);
        menuPGC = controller.Mapper().GetVTSMenuPGC(0);
        checkSums = controller.TransitionCheckSums().GetCount();
        return status;
    }
    QString videoTs(const QString& name) const { return QDir(dir.path()).filePath(QStringLiteral("VIDEO_TS/") + name); }
    // One second of ffmpeg-made video in the title, so that a player can read the whole disc.
    void addTitleVideo()
    {
        const QString m2v = media.filePath(QStringLiteral("title.m2v"));
        int exit = -1;
        const QString made = runToolMerged(QStringLiteral("ffmpeg"),
                                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                        QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=720x480:rate=30000/1001"),
                                        QStringLiteral("-frames:v"), QStringLiteral("30"), QStringLiteral("-c:v"), QStringLiteral("mpeg2video"),
                                        QStringLiteral("-g"), QStringLiteral("15"), QStringLiteral("-bf"), QStringLiteral("2"),
                                        QStringLiteral("-b:v"), QStringLiteral("5M"), QStringLiteral("-maxrate"), QStringLiteral("8M"),
                                        QStringLiteral("-bufsize"), QStringLiteral("1835k"), QStringLiteral("-aspect"), QStringLiteral("4:3"),
                                        QStringLiteral("-f"), QStringLiteral("mpeg2video"), m2v},
                                       &exit);
        ASSERT_EQ(exit, 0) << made.toStdString();
        const DVDOID clip = project.add({});
        project.object(menus.track)->videoStreams[0].clips.push_back({clip, 0, 0, false});
        project.assetFiles[clip] = m2v;
    }
    // A second of 48 kHz stereo AC-3 as the transition's audio.
    void addTransitionAudio()
    {
        const QString ac3 = media.filePath(QStringLiteral("transition.ac3"));
        int exit = -1;
        const QString made = runToolMerged(QStringLiteral("ffmpeg"),
                                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                        QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1"),
                                        QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("ac3"),
                                        QStringLiteral("-b:a"), QStringLiteral("192k"), ac3},
                                       &exit);
        ASSERT_EQ(exit, 0) << made.toStdString();
        const DVDOID sound = project.add({});
        project.assetFiles[sound] = ac3;
        project.transitionAudioAssets[model.transition] = sound;
    }
    // ffmpeg's complaints about every VOB of the disc, each with its file's name.
    QString decodeErrors() const
    {
        QString errors;
        const QDir folder(videoTs(QString()));
        for (const QString& vob : folder.entryList({QStringLiteral("*.VOB")}, QDir::Files)) {
            const QString said = runToolMerged(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                                      folder.filePath(vob), QStringLiteral("-f"), QStringLiteral("null"),
                                                                      QStringLiteral("-")});
            if (!said.trimmed().isEmpty())
                errors += vob + QStringLiteral(": ") + said;
        }
        return errors;
    }
    QString encodedFile() const
    {
        const uint64_t sum = DVDChecksumInterface(*model.project).generateTransitionCheckSum(model.transition, 0);
        return videoTs(QStringLiteral("Transition Data/") + CDVDTransitionGenerator::EncodedFileName(sum));
    }

    SolidTransitionPictures pictures;
    TransitionProject model{true, 27027000}; // one second: 30 frames
    RenderedTransitionProject project{model.project.get(), model.transition};
    TransitionMenus menus{project, 2};
    QTemporaryDir dir;
    QTemporaryDir media;
    uint32_t firstTransitionPGC = 0;
    uint32_t menuPGC = 0;
    size_t checkSums = 0;
};

} // namespace

TEST_F(MenuTransitionDisc, ButtonsPlayTheirSharedTransitionBeforeTheTitle)
{
    ASSERT_EQ(build(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(checkSums, 1u) << "one video rendered for both buttons";
    ASSERT_TRUE(QFileInfo::exists(encodedFile())) << encodedFile().toStdString();

    // The menu VOB holds the still menu and the 30 frames of the transition, and decodes cleanly.
    const QString vob = videoTs(QStringLiteral("VTS_01_0.VOB"));
    const QString errors = runToolMerged(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), vob,
                                                                QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-f"),
                                                                QStringLiteral("null"), QStringLiteral("-")});
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();
    const QString frames = runToolMerged(QStringLiteral("ffprobe"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                      QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                      QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), vob});
    EXPECT_GE(frames.trimmed().section(QLatin1Char(','), 0, 0).toInt(), 31) << frames.toStdString();

#ifdef SOLVANE_VTSI_READ_CHECK
    const ToolRun ifo = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QStringLiteral("1")});
    ASSERT_EQ(ifo.exitCode, 0) << ifo.output.toStdString();
    const QString& out = ifo.output;
    // Two transition PGCs of one cell each, both in VOB 2 (the menu's VOB is 1) over the same sectors.
    const auto cellOf = [&](uint32_t pgc) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("menu_pgc_cell %1 0 seamless \\d+ stc \\d+ still 0 first (\\d+) last_first \\d+ last (\\d+) vob (\\d+) cell 1\n")
                                   .arg(pgc))
                .match(out);
        return m.hasMatch() ? m.captured(1) + "-" + m.captured(2) + " vob " + m.captured(3) : QString();
    };
    for (uint32_t k = 0; k < 2; ++k)
        EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("menu_pgc %1 programs 1 cells 1 time 00:00:01\\.").arg(firstTransitionPGC + k))))
            << out.toStdString();
    const QString cell = cellOf(firstTransitionPGC);
    EXPECT_TRUE(cell.endsWith(QStringLiteral(" vob 2"))) << cell.toStdString() << "\n" << out.toStdString();
    EXPECT_EQ(cellOf(firstTransitionPGC + 1), cell);
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("menu_c_adt 1 vob 2 cell 1 "))) ) << out.toStdString();
    EXPECT_FALSE(out.contains(QRegularExpression(QStringLiteral("menu_c_adt \\d+ vob 3 ")))) << "no second transition VOB";

    // Each transition PGC ends with the button's own jump to title 1, chapter 1 (GPRM3 = 0x0101, then
    // JumpSS to the manager's movie relay PGC); the menu's button commands link to the transition PGCs
    // (LinkPGCN), not to the title.
    for (uint32_t k = 0; k < 2; ++k)
        EXPECT_TRUE(out.contains(QStringLiteral("menu_pgc_post %1 0 71 00 00 03 01 01 00 00\nmenu_pgc_post %1 1 30 06 00 02 00 c0 00 00\n")
                                     .arg(firstTransitionPGC + k)))
            << out.toStdString();
    for (uint32_t k = 0; k < 2; ++k) {
        const QString link = QStringLiteral("menu_pgc_post %1 %2 20 04 00 00 00 00 00 %3\n")
                                 .arg(menuPGC).arg(4 * k + 4).arg(firstTransitionPGC + k + 1, 2, 16, QLatin1Char('0'));
        EXPECT_TRUE(out.contains(link)) << link.toStdString() << out.toStdString();
    }
#endif

}

TEST_F(MenuTransitionDisc, ASecondBuildTakesTheEncodedTransitionUp)
{
    ASSERT_EQ(build(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    const QString encoded = encodedFile();
    ASSERT_TRUE(QFileInfo::exists(encoded));
    {
        QFile file(encoded);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }
    const QDateTime before = QFileInfo(encoded).lastModified();
    const qint64 firstSize = QFileInfo(videoTs(QStringLiteral("VTS_01_0.VOB"))).size();

    ASSERT_EQ(build(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QFileInfo(encoded).lastModified(), before) << "not rendered again";
    EXPECT_EQ(QFileInfo(videoTs(QStringLiteral("VTS_01_0.VOB"))).size(), firstSize);
}

TEST_F(MenuTransitionDisc, ATimeOutPlaysItsTransitionBeforeItsTarget)
{
    // The menu times out after two seconds into the track, through the buttons' transition: three
    // transition PGCs (two buttons and the menu), still one VOB.
    project.object(menus.menu)->timeoutTarget = menus.track;
    project.object(menus.menu)->playbackEndState = 1;
    project.menuCompileFacts[menus.menu].validTimeout = true;
    project.menuCompileFacts[menus.menu].timeoutSeconds = 2;
    project.sourceTransitions[menus.menu] = model.transition;
    ASSERT_EQ(build(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(checkSums, 1u);

#ifdef SOLVANE_VTSI_READ_CHECK
    const ToolRun ifo = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QStringLiteral("1")});
    ASSERT_EQ(ifo.exitCode, 0) << ifo.output.toStdString();
    const QString& out = ifo.output;
    const uint32_t timeoutPGC = firstTransitionPGC + 2;
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("menu_pgc_cell %1 0 .* vob 2 cell 1\n").arg(timeoutPGC))))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QRegularExpression(QStringLiteral("menu_c_adt \\d+ vob 3 ")))) << out.toStdString();
    // The menu's time-out links to the transition PGC; the transition PGC jumps on to title 1.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("menu_pgc_post %1 1 20 04 00 00 00 00 00 %2\n")
                                                    .arg(menuPGC).arg(timeoutPGC + 1, 2, 16, QLatin1Char('0')))))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("menu_pgc_post %1 1 71 00 00 03 01 01 00 00\nmenu_pgc_post %1 2 30 06 00 02 00 c0 00 00\n")
                                 .arg(timeoutPGC)))
        << out.toStdString();
#endif
}

#ifdef SOLVANE_DVDNAV_PLAY
TEST_F(MenuTransitionDisc, LibdvdnavPassesThroughEachButtonsTransitionIntoTheTitle)
{
    addTitleVideo();
    ASSERT_EQ(build(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(decodeErrors().isEmpty()) << decodeErrors().toStdString();

    // From first play into the menu; each button leads into a menu-domain PGC that is no still (the
    // transition), and from its end into title 1.
    for (int button = 1; button <= 2; ++button) {
        int code = -1;
        const QString keys = QStringLiteral("activate:%1,end").arg(button);
        const QString played =
            runToolMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), {QStringLiteral("--keys"), keys, dir.path()}, &code);
        EXPECT_EQ(code, 0) << played.toStdString();
        const QStringList lines = played.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList expected = {QStringLiteral("landed domain=VTSM vts=1 "), QStringLiteral("key activate:%1").arg(button),
                                      QStringLiteral("landed domain=VTSM vts=1 "), QStringLiteral("key end"),
                                      QStringLiteral("landed domain=VTS vts=1 title=1 chapter=1 cell=1")};
        qsizetype at = 0;
        for (const QString& step : expected) {
            while (at < lines.size() && !lines[at].startsWith(step))
                ++at;
            ASSERT_LT(at, lines.size()) << step.toStdString() << " missing in\n" << played.toStdString();
            ++at;
        }
        EXPECT_FALSE(played.contains(QStringLiteral("still seconds=255"))) << played.toStdString();
    }

    // A second build encodes nothing again: no transition rendered, the title not multiplexed again.
    const QString encoded = encodedFile();
    const QDateTime rendered = QFileInfo(encoded).lastModified();
    const QByteArray before = readFile(encoded);
    const QString title = videoTs(QStringLiteral("VTS_01_1.VOB"));
    const QDateTime titleWritten = QFileInfo(title).lastModified();
    log->clear();
    ASSERT_EQ(build(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    const QString second = log->texts().join(QLatin1Char('\n'));
    EXPECT_FALSE(second.contains(QStringLiteral("Rendering the transition"))) << second.toStdString();
    EXPECT_EQ(QFileInfo(encoded).lastModified(), rendered);
    EXPECT_EQ(readFile(encoded), before);
    EXPECT_EQ(QFileInfo(title).lastModified(), titleWritten) << second.toStdString();
    EXPECT_TRUE(decodeErrors().isEmpty()) << decodeErrors().toStdString();
}
#endif

TEST_F(MenuTransitionDisc, ATransitionWithAudioGivesTheMenuDomainItsAudioStream)
{
    addTitleVideo();
    addTransitionAudio();
    ASSERT_EQ(build(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    const QString streams = runToolMerged(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                                                 QStringLiteral("stream=codec_name,channels"), QStringLiteral("-of"),
                                                                 QStringLiteral("csv=p=0"), videoTs(QStringLiteral("VTS_01_0.VOB"))});
    EXPECT_TRUE(streams.contains(QStringLiteral("ac3,2"))) << streams.toStdString();
    EXPECT_TRUE(decodeErrors().isEmpty()) << decodeErrors().toStdString();

#ifdef SOLVANE_VTSI_READ_CHECK
    const ToolRun ifo = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QStringLiteral("1")});
    ASSERT_EQ(ifo.exitCode, 0) << ifo.output.toStdString();
    const QString& out = ifo.output;
    // The menus have no audio, so the transitions' AC-3 (format 0), two channels at 48 kHz (0), is the
    // domain's stream; the transition PGCs have it, the menu does not.
    EXPECT_TRUE(out.contains(QStringLiteral("menu_audio_streams 1 format 0 channels 2 frequency 0\n"))) << out.toStdString();
    for (uint32_t k = 0; k < 2; ++k)
        EXPECT_TRUE(out.contains(QStringLiteral("menu_pgc_audio %1 8000\n").arg(firstTransitionPGC + k))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("menu_pgc_audio %1 0000\n").arg(menuPGC))) << out.toStdString();
#endif

    // Menus whose audio is two-channel PCM: the transition's AC-3 does not suit the domain's one stream.
    _AudioAttributes pcm;
    pcm.type = 6;
    pcm.channels = 2;
    pcm.sampleRate = 48000;
    pcm.bitsPerSample = 16;
    project.titleSetMenuSpecs[project.videoTitleSetAtIndex(0)] = std::make_shared<DVDMenuSpec>(
        720, 480, 0, 30000.0 / 1001.0, 36, DVDAudioSpec::initWithAttributes(pcm), std::make_shared<MPEG2SDCodecSpec>());
    EXPECT_EQ(build(), CDVDMenuTransitionCompiler::COMP_MENU_AUDIO_MISMATCH);
}
