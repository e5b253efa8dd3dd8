// HD DVD menu transitions: the generator's HD rates, and a title set whose two menu buttons play one
// rendered transition before their title, built through the controller's title-set menu step with the
// real engine: one transition VOB after the menu's in "HV001M01.EVO" that ffmpeg decodes, two
// transition PGCs over it that our HD reader lists, and each button's command leading through its
// transition PGC.
#include "Compiler/CEncodeCheckSum.h"
#include "Compiler/DVDCompileProjectInMemory.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDCompiler/CHDDVDTransitionGenerator.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDMenuTestSupport.h"
#include "HDTestFiles.h"
#include "../Compiler/CompilerTestSupport.h"
#include "../Compiler/MenuTransitionTestSupport.h"
#include "../Compiler/NavCommandMachine.h"
#include "../Compiler/ToolProcess.h"

#include "../../../Tarnel/tests/DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "../../../Tarnel/tests/DVDUtils/MenuRenderer/TransitionTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace CompilerTest;

TEST(HDTransitionRates, HDSizedOrProgressiveTransitionsTripleTheRates)
{
    DVDCompileProjectInMemory project;
    CHDDVDMapper mapper;
    CDVDTransitionGenerator sd(&project, &mapper, nullptr, false, nullptr, nullptr, nullptr);
    CHDDVDTransitionGenerator hd(&project, &mapper, nullptr, false, nullptr, nullptr, nullptr);
    struct Case {
        const CDVDTransitionGenerator* generator;
        uint32_t width;
        bool progressive;
        int32_t average, maximum;
    };
    constexpr int32_t R = 6000000;
    for (const Case& c : {Case{&sd, 1920, true, R, R + 1000000}, Case{&hd, 720, false, R, R + 1000000},
                          Case{&hd, 1920, false, 3 * R, 3 * R + 3000000}, Case{&hd, 720, true, 3 * R, 3 * R + 3000000}}) {
        SCOPED_TRACE(c.width);
        int32_t average = 0, maximum = 0;
        c.generator->EncodeRates(R, c.width, c.progressive, average, maximum);
        EXPECT_EQ(average, c.average);
        EXPECT_EQ(maximum, c.maximum);
    }
}

namespace {

// Counts the reports of a finished item and answers a stop to the one numbered stopAt.
struct DoneReports {
    int done = 0;
    int stopAt = 0;
    static uint32_t callback(GeneralCallStruct* call)
    {
        auto* self = static_cast<DoneReports*>(call->context);
        if (call->progress != 100)
            return 0;
        return ++self->done == self->stopAt ? CDVDTransitionGenerator::kCompBuildCancelled : 0u;
    }
};

} // namespace

// A new export is reported done when it ends and again before its file is opened: a stop asked
// between the two ends the job; a file taken up is reported done once.
TEST(HDTransitionProgress, ANewExportIsReportedDoneTwiceAndAStopBetweenIsSeen)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    SolidTransitionPictures pictures;
    TransitionProject model{true, 27027000};
    VEZITransitionRenderer probe(VEZITransitionRenderer::kForExport);
    probe.setOIDWithLanguage(model.transition, model.project.get(), 0);
    if (probe.exportStillImage(0, 0).isNull())
        GTEST_SKIP() << "no headless OpenGL";
    QTemporaryDir dir;
    const QString videoTS = QDir(dir.path()).filePath(QStringLiteral("HVDVD_TS"));
    ASSERT_TRUE(QDir().mkpath(videoTS));
    DVDProjectCompileSource source{model.project};
    CHDDVDMapper mapper;
    CEncodeCheckSumTable table;

    struct Case {
        int stopAt;
        uint32_t status;
        int reports;
    };
    // The first run exports and is stopped at its second report; the second takes the file up.
    for (const Case c : {Case{2, CDVDTransitionGenerator::kCompBuildCancelled, 2}, Case{0, 0u, 1}}) {
        SCOPED_TRACE(c.stopAt);
        DoneReports reports;
        reports.stopAt = c.stopAt;
        GeneralCallStruct call;
        call.callback = &DoneReports::callback;
        call.context = &reports;
        CHDDVDTransitionGenerator generator(&source, &mapper, &table, false, nullptr, &call, nullptr);
        std::shared_ptr<DVDVideoAsset> asset;
        EXPECT_EQ(generator.GenerateTransitionAsset(videoTS, model.transition, 0, false, &asset), c.status);
        EXPECT_EQ(reports.done, c.reports);
        EXPECT_EQ(generator.DidEncode(), c.stopAt != 0);
        EXPECT_EQ(bool(asset), c.status == 0);
    }
    EXPECT_EQ(table.GetCount(), 1u);
}

namespace {

class HDMenuTransitionBuild : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        if (!EncodingFixtures::haveTools())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
        VEZITransitionRenderer probe(VEZITransitionRenderer::kForExport);
        probe.setOIDWithLanguage(model.transition, model.project.get(), 0);
        if (probe.exportStillImage(0, 0).isNull())
            GTEST_SKIP() << "no headless OpenGL";
        // Both buttons play the same transition: two transition PGCs, one VOB.
        project.sourceTransitions[menus.buttons[0]] = model.transition;
        project.sourceTransitions[menus.buttons[1]] = model.transition;
    }

    SolidTransitionPictures pictures;
    TransitionProject model{true, 27027000}; // one second: 30 frames
    RenderedTransitionProject project{model.project.get(), model.transition};
    TransitionMenus menus{project, 2};
    QTemporaryDir dir;
};

} // namespace

TEST_F(HDMenuTransitionBuild, ButtonsShareOneTransitionVOBAndPassThroughTheirOwnPGC)
{
    HDMovieTest::SetMenuSpec(project, 0);
    HDMenuStepController controller(&project, dir.path(), nullptr, 1);
    ASSERT_EQ(controller.prepare(), 0u);
    ASSERT_EQ(controller.CompileVTSMenus(0), 0u) << buildLog().toStdString();
    EXPECT_EQ(controller.TransitionCheckSums().GetCount(), 1u) << "one video rendered for both buttons";

    // The EVO holds the still menu and the 30 frames of the transition, and decodes cleanly.
    const QString evo = controller.HDVideoFolder() + QStringLiteral("/HV001M01.EVO");
    int decoded = -1;
    const QString errors =
        runToolMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-i", evo, "-map", "0:v", "-f", "null", "-"}, &decoded);
    EXPECT_EQ(decoded, 0);
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();
    const QString frames = runToolMerged(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                                                 "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", evo});
    EXPECT_GE(frames.trimmed().section(QLatin1Char(','), 0, 0).toInt(), 31) << frames.toStdString();

    // Our HD reader: two transition PGCs of one cell, both over VOB 2 (the menu's is 1) and the same
    // sectors; the cell address table has two VOBs.
    CHDVtsi& vtsi = controller.vtsi(0);
    const HDTest::ReaderResult read = HDMenuWriteAndReadIFO(vtsi, SOLVANE_HD_IFO_READ_CHECK);
    const std::string all = read.lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(read.exitCode, 0) << all;
    EXPECT_TRUE(read.lines.contains(QStringLiteral("vobs 2"))) << all;
    const uint32_t first = controller.Mapper().GetVTSFirstMenuTransitionPGC(0);
    std::map<QString, QStringList> pgcs = HDMenuPGCLines(read.lines);
    const QStringList& a = pgcs[QStringLiteral("0.%1").arg(first + 1)];
    const QStringList& b = pgcs[QStringLiteral("0.%1").arg(first + 2)];
    for (const QStringList* pgc : {&a, &b}) {
        EXPECT_TRUE(pgc->contains(QStringLiteral("cells 1"))) << all;
        EXPECT_TRUE(pgc->contains(QStringLiteral("cell_1_vob_id 2"))) << all;
    }
    EXPECT_GT(HDMenuReaderField(a, QStringLiteral("cell_1_first_sector")), 0) << all;
    EXPECT_EQ(HDMenuReaderField(a, QStringLiteral("cell_1_first_sector")),
              HDMenuReaderField(b, QStringLiteral("cell_1_first_sector")));
    EXPECT_EQ(HDMenuReaderField(a, QStringLiteral("cell_1_last_sector")),
              HDMenuReaderField(b, QStringLiteral("cell_1_last_sector")));

    // Each button's router leads into its own transition PGC, whose post-commands go on to the title.
    const CHDDVDMapper& mapper = controller.Mapper();
    for (uint32_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        NavTest::Machine m;
        m.hd = true;
        m.s[8] = uint16_t((k + 1) << 10);
        const auto exit = m.run(NavTest::post(*vtsi.mVtsmPgciUT.GetPGCI(0, uint16_t(mapper.GetMenuButtonPGC(0, 0)))));
        ASSERT_EQ(exit.form, NavTest::kLinkPGCN);
        EXPECT_EQ(exit.target, first + k + 1);
        NavTest::Machine on;
        on.hd = true;
        const auto onward = on.run(NavTest::post(*vtsi.mVtsmPgciUT.GetPGCI(0, uint16_t(first + k))));
        EXPECT_NE(onward.form, NavTest::kNop);
        EXPECT_NE(onward.form, NavTest::kLinkPGCN);
    }
}
