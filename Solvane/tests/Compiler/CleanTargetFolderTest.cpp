#include "CompilerTestSupport.h"

#include "Compiler/CVobDataCache.h"

using namespace CompilerTest;

namespace {

// An earlier build's VIDEO_TS with every kind of entry the cleaning tells apart.
const QStringList kFixtureFiles = {
    QStringLiteral("VIDEO_TS.IFO"), QStringLiteral("VIDEO_TS.BUP"), QStringLiteral("VIDEO_TS.VOB"),
    QStringLiteral("VTS_01_0.IFO"), QStringLiteral("VTS_01_0.BUP"), QStringLiteral("VTS_01_0.VOB"),
    QStringLiteral("VTS_01_1.VOB"), QStringLiteral("VTS_01_2.VOB"), QStringLiteral("VTS_02_0.VOB"),
    QStringLiteral("VTS_02_1.VOB"), QStringLiteral("VTS_99_1.VOB"), QStringLiteral("vts_01_1.vob"),
    QStringLiteral("VOB_DATA.LAY"), QStringLiteral("Disc.layout"), QStringLiteral("VTS_01_1.VOBX"),
};

void makeFixture(const QString& folder)
{
    writeOutputFolderFixture(folder, kFixtureFiles);
}

class CleanTest : public LogFixture {
protected:
    QTemporaryDir dir;
    DVDCompileProjectInMemory project;
};

} // namespace

TEST_F(CleanTest, EachModeKeepsExactlyItsFiles)
{
    struct {
        int8_t mode;
        uint32_t result;
        QStringList remaining; // sorted by name
    } const table[] = {
        {-1, 0xC1030005, {"FULL", "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_02_1.VOB", "VTS_99_1.VOB"}},
        {0, 0xC1030005, {"FULL", "VIDEO_TS.VOB", "VTS_01_0.VOB", "VTS_02_0.VOB", "VTS_02_1.VOB", "VTS_99_1.VOB"}},
        {1, 0xC1030005,
         {"FULL", "VIDEO_TS.VOB", "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_02_0.VOB", "VTS_99_1.VOB"}},
        {98, 0xC1030005,
         {"FULL", "VIDEO_TS.VOB", "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_02_0.VOB", "VTS_02_1.VOB"}},
        // Everything goes but the non-empty folder, so the folder itself stays.
        {-2, 0xC1030005, {"FULL"}},
    };
    for (const auto& row : table) {
        QTemporaryDir folder;
        makeFixture(folder.path());
        CCompileController controller(&project, dir.path(), nullptr, 0, 0);
        EXPECT_EQ(controller.CleanDirectory(folder.path(), row.mode), row.result) << int(row.mode);
        EXPECT_EQ(entries(folder.path()), row.remaining) << int(row.mode);
    }
}

TEST_F(CleanTest, EmptyAndMissingFoldersAndManyStaleFiles)
{
    CCompileController controller(&project, dir.path(), nullptr, 0, 0);
    const QString empty = dir.path() + QStringLiteral("/empty");
    QDir().mkpath(empty);
    EXPECT_EQ(controller.CleanDirectory(empty, -1), 0u); // removed by the first attempt
    EXPECT_FALSE(QDir(empty).exists());
    EXPECT_EQ(controller.CleanDirectory(dir.path() + QStringLiteral("/absent"), -2), 0u);

    // Whatever order the listing gives, every stale file goes.
    const QString many = dir.path() + QStringLiteral("/many");
    QDir().mkpath(many);
    for (int i = 0; i < 300; ++i)
        writeFile(many + QStringLiteral("/VTS_%1_0.IFO").arg(i % 99 + 1, 2, 10, QLatin1Char('0')) + QString::number(i));
    EXPECT_EQ(controller.CleanDirectory(many, -2), 0u);
    EXPECT_FALSE(QDir(many).exists());
}

TEST_F(CleanTest, PreparationEmptiesVideoTSAndRecreatesAudioTS)
{
    fillStubProject(project, 1);
    for (const bool rebuildAll : {false, true}) {
        QTemporaryDir target;
        makeFixture(target.path() + QStringLiteral("/VIDEO_TS"));
        QDir().mkpath(target.path() + QStringLiteral("/JACKET_P/sub"));
        QDir().mkpath(target.path() + QStringLiteral("/AUDIO_TS"));
        writeFile(target.path() + QStringLiteral("/AUDIO_TS/stale"));
        writeFile(target.path() + QStringLiteral("/other.txt"));
        CCompileController controller(&project, target.path(), nullptr, 0, rebuildAll ? 1 : 0);
        EXPECT_EQ(controller.PrepareTargetFolders(), 0u);
        EXPECT_EQ(entries(target.path()), (QStringList{"AUDIO_TS", "VIDEO_TS", "other.txt"}));
        EXPECT_TRUE(entries(target.path() + QStringLiteral("/AUDIO_TS")).isEmpty());
        // Without the option a non-empty subfolder survives (only empty folders are removed) and the
        // build goes on; with it everything goes.
        EXPECT_EQ(entries(target.path() + QStringLiteral("/VIDEO_TS")),
                  rebuildAll ? QStringList() : QStringList{"FULL"})
            << rebuildAll;
    }
}

// With the VOB data cache of an earlier build the title VOBs of the title sets still in the project
// stay for the movie compile to judge; those of a title set the project no longer has go with the
// menus and the information files.
TEST_F(CleanTest, ACachedRebuildKeepsTheTitleVOBsOfItsTitleSetsOnly)
{
    fillStubProject(project, 0, 1);
    QTemporaryDir target;
    const QString videoTS = target.path() + QStringLiteral("/VIDEO_TS");
    QDir().mkpath(videoTS);
    for (const char* name :
         {"VIDEO_TS.IFO", "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_02_0.VOB", "VTS_02_1.VOB", "VTS_02_2.VOB"})
        writeFile(videoTS + QLatin1Char('/') + QLatin1String(name));
    {
        CVobuTable table{kTimeCode2997};
        table.AppendVobu(0, 0, 1, 1, 1);
        table.SetTotalBlocks(1);
        CVobDataCache cache(&project, videoTS, false);
        ASSERT_EQ(cache.SetVOBTableAndChecksum(0, table, 0x1111), 0u);
        ASSERT_EQ(cache.Write(), 0u);
    }
    CCompileController controller(&project, target.path(), nullptr, 0, 0);
    ASSERT_EQ(controller.PreCompile(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(controller.Mapper().GetNumVTS(), 1u);
    EXPECT_EQ(entries(videoTS), QStringList{QStringLiteral("VTS_01_1.VOB")});
}
