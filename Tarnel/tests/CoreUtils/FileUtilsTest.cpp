#include "CoreUtils/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The folder itself may sit behind a link (/tmp on some systems): compare canonical paths.
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        m_file = path("movie.m2v");
        QFile f(m_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("frames");
    }
    QString path(const char* name) const { return m_root + QLatin1Char('/') + QLatin1String(name); }
    static bool link(const QString& target, const QString& at) { return QFile::link(target, at); }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_file;
};

} // namespace

TEST_F(FileUtilsTest, NoPathIsAParameterError)
{
    FileUtils::FSSpec spec;
    spec.path = QStringLiteral("untouched");
    EXPECT_EQ(FileUtils::getFSSpec(&spec, QString(), true), FileUtils::paramErr);
    EXPECT_EQ(spec.path, QStringLiteral("untouched"));
    FileUtils::FSRef ref;
    EXPECT_EQ(FileUtils::getFSRef(&ref, QString(), false), FileUtils::paramErr);
    EXPECT_EQ(FileUtils::resolveAliasPath(QString()), QString());
}

TEST_F(FileUtilsTest, SpecsKeepPathAndIdentity)
{
    FileUtils::FSSpec spec;
    ASSERT_EQ(FileUtils::getFSSpec(&spec, m_file, false), FileUtils::noErr);
    EXPECT_EQ(spec.path, m_file);
    EXPECT_TRUE(spec.exists);
    EXPECT_FALSE(spec.isAlias);
    EXPECT_EQ(spec.size, 6);
    EXPECT_NE(spec.inode, 0u);

    FileUtils::FSSpec missing;
    EXPECT_EQ(FileUtils::getFSSpec(&missing, path("new.m2v"), false), FileUtils::fnfErr);
    EXPECT_EQ(missing.path, path("new.m2v")); // a spec may name a file still to be made
    EXPECT_FALSE(missing.exists);
    FileUtils::FSSpec nowhere;
    EXPECT_EQ(FileUtils::getFSSpec(&nowhere, path("nofolder/new.m2v"), false), FileUtils::dirNFErr);

    FileUtils::FSRef ref;
    EXPECT_EQ(FileUtils::getFSRef(&ref, path("new.m2v"), false), FileUtils::fnfErr);
}

TEST_F(FileUtilsTest, LinksStandInForAliases)
{
    const QString alias1 = path("alias1");
    const QString alias2 = path("alias2");
    const QString alias3 = path("alias3");
    ASSERT_TRUE(link(m_file, alias1));
    ASSERT_TRUE(link(QStringLiteral("alias1"), alias2)); // relative to the link's folder
    ASSERT_TRUE(link(alias2, alias3));

    FileUtils::FSSpec spec;
    ASSERT_EQ(FileUtils::getFSSpec(&spec, alias2, false), FileUtils::noErr);
    EXPECT_TRUE(spec.isAlias);
    ASSERT_EQ(FileUtils::resolveAlias(spec, &spec), FileUtils::noErr); // in and out the same
    EXPECT_EQ(spec.path, alias1); // one level
    ASSERT_EQ(FileUtils::getFSSpec(&spec, alias2, true), FileUtils::noErr);
    EXPECT_EQ(spec.path, alias1);

    FileUtils::FSRef ref;
    ASSERT_EQ(FileUtils::getFSRef(&ref, alias3, false), FileUtils::noErr);
    EXPECT_EQ(ref.path, m_file);

    // Every level of link is resolved by the path resolution.
    for (const QString& p : {m_file, alias1, alias2, alias3})
        EXPECT_EQ(FileUtils::resolveAliasPath(p), m_file) << p.toStdString();
    // A path through a linked folder.
    ASSERT_TRUE(QDir(m_root).mkdir(QStringLiteral("real")));
    ASSERT_TRUE(QFile::copy(m_file, path("real/clip.m2v")));
    ASSERT_TRUE(link(path("real"), path("linked")));
    EXPECT_EQ(FileUtils::resolveAliasPath(path("linked/clip.m2v")), path("real/clip.m2v"));

    // A plain file resolves to itself.
    FileUtils::FSSpec plain;
    ASSERT_EQ(FileUtils::getFSSpec(&plain, m_file, false), FileUtils::noErr);
    FileUtils::FSSpec out;
    EXPECT_EQ(FileUtils::resolveAlias(plain, &out), FileUtils::noErr);
    EXPECT_EQ(out.path, m_file);
}

TEST_F(FileUtilsTest, DanglingLinks)
{
    const QString dangling = path("dangling");
    ASSERT_TRUE(link(path("gone.m2v"), dangling));
    FileUtils::FSSpec spec;
    ASSERT_EQ(FileUtils::getFSSpec(&spec, dangling, false), FileUtils::noErr);
    FileUtils::FSSpec out;
    out.path = QStringLiteral("as it was");
    EXPECT_EQ(FileUtils::resolveAlias(spec, &out), FileUtils::fnfErr);
    EXPECT_EQ(out.path, QStringLiteral("as it was"));
    EXPECT_EQ(FileUtils::getFSSpec(&spec, dangling, true), FileUtils::fnfErr);
    EXPECT_EQ(FileUtils::resolveAliasPath(dangling), dangling);
}

TEST_F(FileUtilsTest, FindsARenamedFileAgain)
{
    FileUtils::FSRef ref;
    ASSERT_EQ(FileUtils::getFSRef(&ref, m_file, false), FileUtils::noErr);
    QString found;
    EXPECT_EQ(FileUtils::locateFile(ref, &found), FileUtils::noErr);
    EXPECT_EQ(found, m_file);

    ASSERT_TRUE(QFile::rename(m_file, path("renamed.m2v")));
    EXPECT_EQ(FileUtils::locateFile(ref, &found), FileUtils::noErr);
    EXPECT_EQ(found, path("renamed.m2v"));

    ASSERT_TRUE(QFile::remove(path("renamed.m2v")));
    EXPECT_EQ(FileUtils::locateFile(ref, &found), FileUtils::fnfErr);
}
