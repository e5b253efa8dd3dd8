#include "NorvSupport/NorvCore/NorvPathUtilities.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QString standardized(const QString& path)
{
    return Norv_stringByStandardizingPath(path);
}

TEST(NorvPathUtilities, StandardisesWithoutLinks)
{
    const std::pair<QString, QString> cases[] = {
        {"/a//b/", "/a/b"},
        {"//", "/"},
        {"/", "/"},
        {"a/./././b", "a/b"},
        {"./a", "a"},
        {"././a", "a"},
        {"/a/.", "/a"},
        {"/.", "/."},
        {"/zz_no/b/..", "/zz_no"},
        {"/zz_no/..", "/"},
        {"/../zz_no", "/zz_no"},
        {"/zz_no/b/../../../c", "/c"},
        {"/zz_no/b/c/../../d", "/zz_no/d"},
        {"/zz_no//b/./c/../", "/zz_no/b"},
        {"a/../b", "a/../b"},
        {"../a", "../a"},
        {"./..", ".."},
        {"~/a/../b", "~/b"},
        {"~a/b/..", "~a"},
        {"/zz_no/.../b", "/zz_no/.../b"},
        {"/zz_no/..b/c", "/zz_no/..b/c"},
        {"/zz_no/b..", "/zz_no/b.."},
        {"C:/", "C:/"},
        {"C://", "C:/"},
        {"C:/a/", "C:/a"},
        {"C:/a/../b", "C:/a/../b"},
        {"\\\\srv//x/../y", "\\\\srv/x/../y"},
        {"\\\\srv/./x", "\\\\srv/x"},
        {"/private/var/x", "/var/x"},
        {"/private/zz_none/x", "/private/zz_none/x"},
        {"/private", "/private"},
        {"/private/", "/private"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(standardized(in), out) << in.toStdString();
}

TEST(NorvPathUtilities, HomePrefixIsARootForDotDot)
{
    // ".." must never climb out of a home prefix: "~/.." is not "~" followed by the next name,
    // which would name another user's home.
    const std::pair<QString, QString> cases[] = {
        {"~/../a", "~/a"},
        {"~/../../a", "~/a"},
        {"~/..", "~"},
        {"~/a/..", "~"},
        {"~/a/../../b", "~/b"},
        {"~/a/b/../../..", "~"},
        {"~bob/../a", "~bob/a"},
        {"~bob/..", "~bob"},
        {"~bob/x/../../y", "~bob/y"},
        {"~//..//a/", "~/a"},
        {"~/./../a", "~/a"},
        {"~", "~"},
        {"~bob", "~bob"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(standardized(in), out) << in.toStdString();
}

QString readlinkF(const QString& path)
{
    QProcess p;
    p.start("readlink", {"-f", path});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(NorvPathUtilities, ResolvesLinksLikeReadlink)
{
    QTemporaryDir tmp;
    // Compare against the real path of the temporary folder, which may sit behind a link itself.
    const QString root = readlinkF(tmp.path());
    QDir(root).mkpath("real/sub/deep");
    QDir(root).mkpath("b/x");
    QDir(root).mkpath("a");
    ASSERT_EQ(symlink("real/sub", qPrintable(root + "/rel")), 0);
    ASSERT_EQ(symlink(qPrintable(root + "/real"), qPrintable(root + "/abs")), 0);
    ASSERT_EQ(symlink("../b", qPrintable(root + "/a/l")), 0);
    ASSERT_EQ(symlink("rel", qPrintable(root + "/chain")), 0);

    const QString paths[] = {
        root + "/rel/deep",          root + "/abs/sub/../sub/deep", root + "/a/l/x",
        root + "/a/l/..",            root + "/chain/deep/..",       root + "//abs///sub/",
        root + "/abs/./sub/deep/..",
    };
    for (const QString& p : paths)
        EXPECT_EQ(Norv_stringByResolvingSymlinksInPath(p), readlinkF(p)) << p.toStdString();
    // Resolving the same paths again is served from the cache with the same answers.
    for (const QString& p : paths)
        EXPECT_EQ(Norv_stringByResolvingSymlinksInPath(p), readlinkF(p)) << p.toStdString();
    EXPECT_TRUE(_Norv_pathCacheStatsDescriptionWithMapDump(false).startsWith("Link resolution stat cache: size "));
    EXPECT_TRUE(_Norv_pathCacheStatsDescriptionWithMapDump(true).contains(root + "/rel = real/sub"));
}

TEST(NorvPathUtilities, LinkLoopsFailEveryTime)
{
    QTemporaryDir tmp;
    const QString root = readlinkF(tmp.path());
    ASSERT_EQ(symlink("p", qPrintable(root + "/q")), 0);
    ASSERT_EQ(symlink("q", qPrintable(root + "/p")), 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::u16string buf = (root + "/p/x").toStdU16String();
        buf.resize(1024);
        uint32_t len = uint32_t((root + "/p/x").size());
        EXPECT_FALSE(_NorvResolveSymlinksInPath(buf.data(), &len, 1024));
        EXPECT_EQ(len, uint32_t((root + "/p/x").size())); // left unchanged
    }
    // The full resolution falls back to standardising the unresolved path.
    EXPECT_EQ(Norv_stringByResolvingSymlinksInPath(root + "/p//x/"), root + "/p/x");
}

TEST(NorvPathUtilities, RelativePathsFollowTheWorkingDirectory)
{
    QTemporaryDir one, two;
    QDir(one.path()).mkpath("d/x");
    QDir(two.path()).mkpath("real/x");
    ASSERT_EQ(symlink("real", qPrintable(two.path() + "/d")), 0);
    const QString old = QDir::currentPath();
    auto resolve = [](const QString& p) {
        std::u16string buf = p.toStdU16String();
        buf.resize(1024);
        uint32_t len = uint32_t(p.size());
        EXPECT_TRUE(_NorvResolveSymlinksInPath(buf.data(), &len, 1024));
        return QString::fromStdU16String(buf.substr(0, len));
    };
    QDir::setCurrent(one.path());
    EXPECT_EQ(resolve("d/x"), "d/x");
    QDir::setCurrent(two.path());
    EXPECT_EQ(resolve("d/x"), "real/x"); // not the answer cached for the other folder
    QDir::setCurrent(old);
}

TEST(NorvPathUtilities, TildeAndExistence)
{
    const QString home = qEnvironmentVariable("HOME");
    std::u16string buf = u"~/docs";
    buf.resize(64);
    uint32_t len = 6;
    _NorvExpandTildeInPath(buf.data(), &len, 64);
    EXPECT_EQ(QString::fromStdU16String(buf.substr(0, len)), home + "/docs");

    buf = u"~zz_no_such_user/x";
    len = uint32_t(buf.size());
    _NorvExpandTildeInPath(buf.data(), &len, 64);
    EXPECT_EQ(QString::fromStdU16String(buf.substr(0, len)), "~zz_no_such_user/x");

    buf = u"~/x";
    len = 3;
    _NorvExpandTildeInPath(buf.data(), &len, 3); // no room: unchanged
    EXPECT_EQ(len, 3u);

    EXPECT_TRUE(_NorvFileExistsAtPath(u"/", 1, nullptr));
    EXPECT_FALSE(_NorvFileExistsAtPath(u"/zz_none", 8, nullptr));
    EXPECT_TRUE(_NorvIsAbsolutePath(u"~x", 2));
    EXPECT_FALSE(_NorvIsAbsolutePath(u"x", 1));
    EXPECT_FALSE(_NorvConvertPathToLongFileSystemName("/x"));
}

TEST(NorvPathUtilities, ComparisonAndPlatformNames)
{
    EXPECT_LT(comparePaths("a.txt", "B.txt"), 0);
    EXPECT_LT(comparePaths("x.c", "x.h"), 0);
    EXPECT_EQ(comparePaths("A.txt", "a.txt"), 0);
    EXPECT_GT(comparePaths("/z/b.txt", "/a/a.txt"), 0);
    EXPECT_EQ(stringByMakingPathPlatformSpecific("Tool-old.bundle", "x86"), "Tool-x86.bundle");
    EXPECT_EQ(stringByMakingPathPlatformSpecific("/x/Tool.bundle", "x86"), "/x/Tool-x86.bundle");
    EXPECT_EQ(stringByMakingPathPlatformGeneric("/x/Tool-x86.bundle"), "/x/Tool.bundle");
    EXPECT_EQ(stringByMakingPathPlatformGeneric("/x/Tool.bundle"), "/x/Tool.bundle");
    EXPECT_EQ(platformName("/x/Tool-x86.bundle"), "x86");
    EXPECT_TRUE(platformName("/x/Tool.bundle").isNull());
    EXPECT_EQ(platformName("/my-dir/Tool.bundle"), "dir/Tool"); // a "-" in a folder counts
}

} // namespace
