// Transitions rendered into checksum-named MPEG-2 files: a second generation of an unchanged transition
// takes the file up untouched, a rebuild encodes it again, the space check's figure, and the clean-up
// of the render folder, which removes only the checksum files this project's builds wrote and the
// table does not name (the user's files and other projects' files in a shared folder survive).
#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/CEncodeCheckSum.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/adapter/DVDChecksumInterface.h"

#include "../../../Tarnel/tests/DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "../../../Tarnel/tests/DVDUtils/MenuRenderer/TransitionTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool writeTransitionFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ageFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
}

TEST(EncodeCheckSum, NamesSpaceAndTheTable)
{
    EXPECT_EQ(CDVDTransitionGenerator::EncodedFileName(0xABC), "TX_ABC.M2V");
    EXPECT_EQ(CDVDTransitionGenerator::EncodedFileName(0xFEDCBA9876543210ull), "TX_FEDCBA9876543210.M2V");
    EXPECT_EQ(CDVDTransitionGenerator::RequiredEncodeSpace(5000000, 3), 1875000u + 187500u);
    EXPECT_EQ(CDVDTransitionGenerator::RequiredEncodeSpace(5000000, 0), 0u);

    struct Case {
        const char* name;
        bool transition; // TX_…​.M2V
        bool menu;       // …​.M2V
    } cases[] = {{"TX_ABC.M2V", true, false},        {"ABC.M2V", false, true},
                 {"TX_abc.M2V", false, false},       {"TX_.M2V", false, false},
                 {"TX_12345678901234567.M2V", false, false}, {"notes.txt", false, false},
                 {"TX_ABC.M2V.par", false, false},   {"0123456789ABCDEF.M2V", false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.transition, CEncodeWrittenRecord::IsCheckSumName(c.name, "TX_", ".M2V")) << c.name;
        EXPECT_EQ(c.menu, CEncodeWrittenRecord::IsCheckSumName(c.name, "", ".M2V")) << c.name;
    }

    CEncodeCheckSumTable table;
    for (int i = 0; i < 3; ++i) {
        auto record = std::make_unique<CEncodeCheckSum>();
        record->SetCheckSum(uint64_t(i));
        record->SetEncodedFileName(QStringLiteral("/r/TX_%1.M2V").arg(i));
        record->SetEncodedPrmFileName(QStringLiteral("/r/PAR/TX_%1.M2V.par").arg(i));
        table.Add(std::move(record));
    }
    EXPECT_EQ(table.FindEncodedFileName("/r/TX_2.M2V"), 2);
    EXPECT_EQ(table.FindEncodedPrmFileName("/r/PAR/TX_1.M2V.par"), 1);
    EXPECT_EQ(table.FindEncodedFileName("/r/TX_9.M2V"), -1);
    table.EraseContents();
    EXPECT_TRUE(table.IsEmpty());
}

TEST(EncodeCheckSum, TheWrittenRecordKeepsEachProjectsListAndSurvivesDamage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        CEncodeWrittenRecord mine(dir.path(), "/projects/a");
        ASSERT_TRUE(mine.Add("/x/TX_1.M2V"));
        CEncodeWrittenRecord theirs(dir.path(), "/projects/b");
        ASSERT_TRUE(theirs.Add("/x/TX_2.M2V"));
    }
    CEncodeWrittenRecord mine(dir.path(), "/projects/a");
    EXPECT_TRUE(mine.Contains("/x/TX_1.M2V"));
    EXPECT_FALSE(mine.Contains("/x/TX_2.M2V"));
    ASSERT_TRUE(mine.Remove("/x/TX_1.M2V"));
    EXPECT_TRUE(CEncodeWrittenRecord(dir.path(), "/projects/b").Contains("/x/TX_2.M2V"));

    ASSERT_TRUE(writeTransitionFile(QDir(dir.path()).filePath(CEncodeWrittenRecord::kRecordFileName), "{ not json"));
    EXPECT_TRUE(CEncodeWrittenRecord(dir.path(), "/projects/b").Paths().isEmpty()) << "a damaged record names nothing";
}

class TransitionGenerator : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!EncodingFixtures::haveTools())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
        ASSERT_TRUE(folder.isValid());
        videoTS = QDir(folder.path()).filePath("VIDEO_TS");
        ASSERT_TRUE(QDir().mkpath(videoTS));
        VEZITransitionRenderer probe(VEZITransitionRenderer::kForExport);
        probe.setOIDWithLanguage(p.transition, p.project.get(), 0);
        if (probe.exportStillImage(0, 0).isNull())
            GTEST_SKIP() << "no headless OpenGL";
    }
    uint32_t generate(bool reEncode, std::shared_ptr<DVDVideoAsset>* asset, bool* encoded)
    {
        CDVDTransitionGenerator generator(&source, nullptr, &table, reEncode, nullptr, nullptr, nullptr);
        const uint32_t status = generator.GenerateTransitionAsset(videoTS, p.transition, 0, false, asset);
        *encoded = generator.DidEncode();
        return status;
    }
    QString renderFolder() const { return QDir(videoTS).filePath("Transition Data"); }

    SolidTransitionPictures pictures;
    TransitionProject p{true, 27027000}; // one second: 30 frames
    DVDProjectCompileSource source{p.project};
    CEncodeCheckSumTable table;
    QTemporaryDir folder;
    QString videoTS;
};

TEST_F(TransitionGenerator, ASecondGenerationReusesTheFileAndARebuildEncodesAgain)
{
    const uint64_t checkSum = DVDChecksumInterface(*p.project).generateTransitionCheckSum(p.transition, 0);
    const QString encodedPath = QDir(renderFolder()).filePath(CDVDTransitionGenerator::EncodedFileName(checkSum));

    std::shared_ptr<DVDVideoAsset> asset;
    bool encoded = false;
    ASSERT_EQ(0u, generate(false, &asset, &encoded));
    EXPECT_TRUE(encoded);
    ASSERT_TRUE(asset);
    ASSERT_TRUE(QFileInfo::exists(encodedPath)) << encodedPath.toStdString();
    ASSERT_EQ(table.GetCount(), 1u);
    EXPECT_EQ(table.Get(0)->GetCheckSum(), checkSum);
    EXPECT_EQ(table.Get(0)->GetEncodedFileName(), QFileInfo(encodedPath).absoluteFilePath());
    EXPECT_EQ(table.Get(0)->GetName(), "Transition");
    const QJsonObject probe = EncodingFixtures::probe(encodedPath);
    EXPECT_EQ(probe.value("streams").toArray().at(0).toObject().value("codec_name").toString(), "mpeg2video");

    // Unchanged: the file is taken up as it is.
    ageFile(encodedPath);
    const QDateTime before = QFileInfo(encodedPath).lastModified();
    const QByteArray bytes = readFile(encodedPath);
    asset.reset();
    ASSERT_EQ(0u, generate(false, &asset, &encoded));
    EXPECT_FALSE(encoded);
    EXPECT_TRUE(asset);
    EXPECT_EQ(QFileInfo(encodedPath).lastModified(), before);
    EXPECT_EQ(readFile(encodedPath), bytes);

    // Rebuild all, a build of its own with a table of its own: encoded again.
    table.EraseContents();
    ASSERT_EQ(0u, generate(true, &asset, &encoded));
    EXPECT_TRUE(encoded);
    EXPECT_GT(QFileInfo(encodedPath).lastModified(), before);
}

TEST_F(TransitionGenerator, TheCleanUpRemovesOnlyThisProjectsUnusedChecksumFiles)
{
    std::shared_ptr<DVDVideoAsset> asset;
    bool encoded = false;
    ASSERT_EQ(0u, generate(false, &asset, &encoded));
    ASSERT_EQ(table.GetCount(), 1u);
    const QString ours = table.Get(0)->GetEncodedFileName();

    // The user's file, another project's transition (in its own list of the record) and a checksum-named
    // file nobody recorded share the folder.
    const QDir render(renderFolder());
    const QString notes = render.filePath("notes.txt");
    const QString otherProject = render.filePath("TX_1234.M2V");
    const QString unrecorded = render.filePath("TX_5678.M2V");
    ASSERT_TRUE(writeTransitionFile(notes, "keep me"));
    ASSERT_TRUE(writeTransitionFile(otherProject, "another project's"));
    ASSERT_TRUE(writeTransitionFile(unrecorded, "nobody's"));
    ASSERT_TRUE(CEncodeWrittenRecord(renderFolder(), "/elsewhere/other.qavproj").Add(otherProject));

    // The table names ours: nothing goes.
    ASSERT_EQ(0u, CDVDTransitionGenerator::RemoveUnusedIntermediateFiles(p.project.get(), videoTS, table));
    for (const QString& path : {ours, notes, otherProject, unrecorded})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();

    // A build that no longer uses it: ours goes, everything else stays.
    CEncodeCheckSumTable empty;
    ASSERT_EQ(0u, CDVDTransitionGenerator::RemoveUnusedIntermediateFiles(p.project.get(), videoTS, empty));
    EXPECT_FALSE(QFileInfo::exists(ours));
    for (const QString& path : {notes, otherProject, unrecorded})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_FALSE(CEncodeWrittenRecord(renderFolder(), CDVDTransitionGenerator::ProjectKey(p.project.get(), videoTS))
                     .Contains(ours));
    EXPECT_TRUE(CEncodeWrittenRecord(renderFolder(), "/elsewhere/other.qavproj").Contains(otherProject));
}

TEST_F(TransitionGenerator, UpdatingTheTableRendersNothing)
{
    ASSERT_EQ(0u, CDVDTransitionGenerator(&source, nullptr, &table, false, nullptr, nullptr, nullptr)
                      .UpdateEncodeTable(videoTS, p.transition, 0));
    ASSERT_EQ(table.GetCount(), 1u);
    EXPECT_FALSE(QFileInfo::exists(table.Get(0)->GetEncodedFileName()));
    EXPECT_TRUE(table.Get(0)->GetEncodedFileName().endsWith(".M2V"));
}

} // namespace
