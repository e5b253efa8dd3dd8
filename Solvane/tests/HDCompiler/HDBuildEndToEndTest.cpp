// A whole HD DVD build through the controller's own thread: a project with menus, a movie, a script,
// two languages and two title sets becomes an "HVDVD_TS" that our HD reader walks table by table and
// PGC by PGC, whose title sets start where the ones before them end, whose every IFO has an equal
// backup, and whose UDF 2.50 image udfinfo reads; a second build reuses the multiplexed movie.
#include "../Compiler/CompilerTestSupport.h"
#include "HDMenuTestSupport.h"
#include "HDMovieTestSupport.h"

#include "DiscTestSupport.h"
#include "HDCompiler/CHDCompileController.h"
#include "Support/FileRef.h"
#include "UDFBridge/BlockSink.h"
#include "UDFBridge/UDFBuilder.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

using namespace CompilerTest;

namespace {

class HDEndToEnd : public LogFixture {
protected:
    QTemporaryDir media;
    QTemporaryDir target;
    DVDCompileProjectInMemory project;

    // Title set 1: the movie and a still menu of two buttons (play the movie, go to the other menu);
    // title set 2: a still menu that plays the movie and a script. Two disc languages; the disc starts
    // with the first menu.
    void makeFixture()
    {
        project.diskName = QStringLiteral("HD_E2E");
        project.addLanguage(QStringLiteral("English"), uint16_t('e' << 8 | 'n'));
        project.addLanguage(QStringLiteral("French"), uint16_t('f' << 8 | 'r'));
        const DVDOID track = HDMovieTest::AddMediaTrack(project, media.path());
        const std::vector<DVDOID> first = addMenus(project, 1, QStringLiteral("Main"));
        const std::vector<DVDOID> second = addMenus(project, 1, QStringLiteral("Extras"));
        addStillMenu(first[0], {track, second[0]}, qRgb(30, 60, 120));
        addStillMenu(second[0], {track}, qRgb(120, 60, 30));
        project.addTitleSet({track}, first);
        project.addTitleSet({}, second, 1);
        HDMenuSetTitleSetSpec(project, 0);
        HDMenuSetTitleSetSpec(project, 1);
        project.titleTarget = first[0];
    }

    void addStillMenu(DVDOID menu, const std::vector<DVDOID>& targets, QRgb colour)
    {
        const DVDOID background = project.add({});
        const DVDOID overlay = project.add({});
        QImage picture(720, 480, QImage::Format_ARGB32);
        picture.fill(colour);
        std::vector<QRect> rects;
        for (size_t b = 0; b < targets.size(); ++b)
            rects.emplace_back(60, 60 + 120 * int(b), 240, 80);
        std::vector<DVDOID> buttons;
        for (size_t b = 0; b < targets.size(); ++b)
            buttons.push_back(HDMenuAddButton(project, targets[b], rects[b]));
        project.pictures[background] = picture;
        project.pictures[overlay] = HDMenuFramedBoxes(720, 480, rects);
        project.object(menu)->buttonIDs = buttons;
        project.menuPictureFacts[menu].background = background;
        project.menuPictureFacts[menu].overlay = overlay;
    }
};

} // namespace

TEST_F(HDEndToEnd, FixtureBuildsIntoACompleteHVDVDTSThatReadersWalkAndASecondBuildReusesTheMovie)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg is needed for the fixture's media";
    ASSERT_TRUE(media.isValid() && target.isValid());
    makeFixture();
    const QString folder = target.filePath(QStringLiteral("HVDVD_TS"));
    {
        CHDCompileController controller(&project, target.path(), nullptr, 0);
        ASSERT_EQ(runThreadBuild(controller), 0u)
            << buildLog().toStdString() << "\n" << controller.GetSupplementalErrorString().toStdString();
        EXPECT_EQ(controller.Status(), CHDCompileController::kStatusFinished);
    }
    const QStringList files = entries(folder);
    for (const char* name : {"HV000I01.IFO", "HV000I01.BUP", "HV001I01.IFO", "HV001I01.BUP", "HV001M01.EVO",
                             "HV001T01.EVO", "HV002I01.IFO", "HV002I01.BUP", "HV002M01.EVO", "HV002T01.EVO"})
        EXPECT_TRUE(files.contains(QLatin1String(name))) << name << "\n" << files.join(' ').toStdString();
    for (const QString& file : files)
        EXPECT_FALSE(file.endsWith(QLatin1String(".tmp"))) << file.toStdString();

    // Every IFO equals its backup.
    for (const char* base : {"HV000I01", "HV001I01", "HV002I01"}) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(base);
        const std::vector<uint8_t> ifo = HDTest::FileBytes(path + QStringLiteral(".IFO"));
        EXPECT_FALSE(ifo.empty()) << base;
        EXPECT_EQ(ifo, HDTest::FileBytes(path + QStringLiteral(".BUP"))) << base;
    }

    // Our HD reader walks the manager (its tables, first play and menu PGCs), then every title set (its
    // tables, title and menu PGCs); each title set starts where the one before it ends.
    const HDTest::ReaderResult vmg =
        HDTest::ReadBack(SOLVANE_HD_IFO_READ_CHECK, "vmgi", folder + QStringLiteral("/HV000I01.IFO"), 0);
    ASSERT_EQ(vmg.exitCode, 0) << vmg.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(HDMenuReaderField(vmg.lines, QStringLiteral("vts")), 2);
    EXPECT_EQ(HDMenuReaderField(vmg.lines, QStringLiteral("tt.count")), 2);
    long long start = HDMenuReaderField(vmg.lines, QStringLiteral("last_sector_vmg")) + 1;
    ASSERT_GT(start, 0);
    for (int v = 1; v <= 2; ++v) {
        const QString ifo = folder + QLatin1Char('/') + CHDVtsi::IfoName(uint32_t(v));
        const HDTest::ReaderResult vts = HDTest::ReadBack(SOLVANE_HD_IFO_READ_CHECK, "vtsi", ifo, 0);
        EXPECT_EQ(vts.exitCode, 0) << v << "\n" << vts.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_GE(HDMenuReaderField(vts.lines, QStringLiteral("title.pgcs")), 1) << v;
        const QStringList titles = vmg.lines.filter(QStringLiteral(" vts %1 title ").arg(v));
        ASSERT_FALSE(titles.isEmpty()) << v;
        for (const QString& title : titles)
            EXPECT_TRUE(title.endsWith(QStringLiteral(" start %1").arg(start))) << title.toStdString();
        const long long lastSector = HDMenuReaderField(vts.lines, QStringLiteral("last_sector_vts"));
        ASSERT_GT(lastSector, 0) << v;
        start += lastSector + 1;
    }

    // The landed image builder makes a UDF 2.50 image of the target folder, and udfinfo reads it.
    if (!DiscTest::FindTool("udfinfo").empty()) {
        const std::string image = target.filePath(QStringLiteral("disc.udf")).toStdString();
        {
            CFileBlockSink sink(image);
            CUDFBuilder builder;
            builder.SetOutput(&sink);
            builder.GetParameter().SetVolumeIdentifier_char("HD_E2E");
            builder.CreateEmptyRootDir();
            builder.AddContentOfFSRef(FSRef{folder.toStdString()}, true, false, false);
            builder.CreateDirectoryStructures_UDF250();
            ASSERT_TRUE(builder.WriteImage());
            sink.Finish();
        }
        std::string out;
        EXPECT_EQ(DiscTest::RunTool({"udfinfo", image}, &out, true), 0) << out;
        for (const char* expected : {"udfrev=2.50", "integrity=closed", "vid=HD_E2E"})
            EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
        QFile::remove(QString::fromStdString(image));
    }

    // A second build multiplexes nothing again: the title EVO stays as it was.
    const QString evo = folder + QStringLiteral("/HV001T01.EVO");
    const QDateTime written = QFileInfo(evo).lastModified();
    const std::vector<uint8_t> bytes = HDTest::FileBytes(evo);
    log->clear();
    {
        CHDCompileController controller(&project, target.path(), nullptr, 0);
        ASSERT_EQ(runThreadBuild(controller), 0u) << buildLog().toStdString();
    }
    EXPECT_TRUE(log->texts().contains(messageText(0x4103003Cu))) << buildLog().toStdString();
    EXPECT_FALSE(log->texts().contains(messageText(0x41030014u, QStringLiteral("HV001T01.EVO"))));
    EXPECT_EQ(QFileInfo(evo).lastModified(), written);
    EXPECT_EQ(HDTest::FileBytes(evo), bytes);
    EXPECT_EQ(HDTest::FileBytes(folder + QStringLiteral("/HV001I01.IFO")),
              HDTest::FileBytes(folder + QStringLiteral("/HV001I01.BUP")));
}
