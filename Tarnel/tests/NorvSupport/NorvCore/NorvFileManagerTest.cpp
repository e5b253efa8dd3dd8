#include "NorvSupport/NorvCore/NorvCachedFileManager.h"
#include "NorvSupport/NorvCore/NorvFileManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets the file-creation mask for one test and restores it.
struct ScopedUmask {
    explicit ScopedUmask(mode_t m) : old(umask(m)) {}
    ~ScopedUmask() { umask(old); }
    mode_t old;
};

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(NorvFileManager, UmaskHelpers)
{
    {
        ScopedUmask mask(022);
        EXPECT_EQ(NorvFileManager::currentUmask(), 022u);
        EXPECT_EQ(NorvFileManager::chmodStringByAppendingUmask(""), "g-w,o-w");
        EXPECT_EQ(NorvFileManager::chmodStringByAppendingUmask("u+rw"), "u+rw,g-w,o-w");
        EXPECT_EQ(NorvFileManager::permissionsByApplyingUmask(0644, true), 0644u);
        EXPECT_EQ(NorvFileManager::permissionsByApplyingUmask(0777, false), 0755u);
        EXPECT_EQ(NorvFileManager::permissionsByApplyingUmask(0044, true), 0644u);
    }
    {
        ScopedUmask mask(077);
        EXPECT_EQ(NorvFileManager::chmodStringByAppendingUmask("a+r"), "a+r,g-rwx,o-rwx");
    }
    {
        ScopedUmask mask(0);
        EXPECT_EQ(NorvFileManager::chmodStringByAppendingUmask("u+x"), "u+x");
    }
}

TEST(NorvFileManager, ChmodStringsMatchCoreutils)
{
    ScopedUmask mask(022);
    QTemporaryDir tmp;
    const QString file = tmp.filePath("f");
    writeFile(file, "x");
    const QString strings[] = {"g+w", "u+rw,g-w,o-rwx", "a=r", "=rw", "+x", "u=rwx,go=rx", "o=u", "755",
                               "go-r", "a+X", "u+x,a+X", "g=u,o=", "u-w+x", "0"};
    const uint32_t starts[] = {0644, 0600, 0751, 0};
    for (const uint32_t start : starts) {
        for (const QString& s : strings) {
            ASSERT_EQ(chmod(qPrintable(file), start), 0);
            ASSERT_TRUE(run("chmod", {s, file}).isEmpty());
            const uint32_t expected = run("stat", {"-c", "%a", file}).toUInt(nullptr, 8);
            EXPECT_EQ(NorvFileManager::defaultManager().posixPermissionsByApplyingChmodString(s, start), expected)
                << s.toStdString() << " on " << std::oct << start;
        }
    }
    EXPECT_EQ(NorvFileManager::defaultManager().posixPermissionsByApplyingChmodString("g+w", 0644), 0664u);
    EXPECT_EQ(NorvFileManager::defaultManager().posixPermissionsByApplyingChmodString("q+z", 0644), 0644u);
    EXPECT_EQ(NorvFileManager::defaultManager().posixPermissionsByApplyingChmodString("u+", 0644), 0644u);
}

TEST(NorvFileManager, CreateDirectoryWithParents)
{
    QTemporaryDir tmp;
    NorvFileManager& fm = NorvFileManager::defaultManager();
    EXPECT_TRUE(fm.createDirectoryAtPath(tmp.filePath("a/b/c"), {}, true));
    EXPECT_TRUE(fm.isDirectoryAtPath(tmp.filePath("a/b/c"), false));
    EXPECT_TRUE(fm.createDirectoryAtPath(tmp.filePath("a/b"), {}, true)); // existing: YES
    writeFile(tmp.filePath("file"), "x");
    EXPECT_FALSE(fm.createDirectoryAtPath(tmp.filePath("file/d/e"), {}, true));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("file/d")));
    EXPECT_FALSE(fm.createDirectoryAtPath(tmp.filePath("file"), {}, true));
}

struct RecordingDelegate : NorvFileManagerCopyDelegate {
    QStringList copied;
    QString skipName;
    QString destinationPath(const QString& proposed, const QString& source, const QString&, NorvFileManager&) override
    {
        return source.endsWith("/" + skipName) ? QString() : proposed;
    }
    void didCopyFile(NorvFileManager&, const QString&, const QString& source, const QString&) override
    {
        copied.append(QFileInfo(source).fileName());
    }
};

TEST(NorvFileManager, RecursiveCopyKeepsDatesLinksAndModes)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath("src");
    QDir().mkpath(src + "/sub");
    writeFile(src + "/sub/data", "payload");
    writeFile(src + "/skip", "no");
    ASSERT_EQ(chmod(qPrintable(src + "/sub/data"), 0640), 0);
    ASSERT_EQ(symlink("sub/data", qPrintable(src + "/link")), 0);
    const QDateTime past = QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC);
    NorvFileManager& fm = NorvFileManager::defaultManager();
    ASSERT_TRUE(fm.changeFileAttributes({{NorvFileModificationDate, past}}, src + "/sub"));
    ASSERT_TRUE(fm.changeFileAttributes({{NorvFileModificationDate, past}}, src));

    RecordingDelegate delegate;
    delegate.skipName = "skip";
    const QString dst = tmp.filePath("dst");
    ASSERT_TRUE(fm.copyPath(src, dst, &delegate, QString(), QString(), "o+r"));
    EXPECT_EQ(QFileInfo(dst + "/sub").lastModified().toUTC(), past);
    EXPECT_EQ(QFileInfo(dst).lastModified().toUTC(), past);
    EXPECT_EQ(QFileInfo(dst + "/link").symLinkTarget(), QFileInfo(dst + "/sub/data").absoluteFilePath());
    EXPECT_EQ(fm.pathContentOfSymbolicLinkAtPath(dst + "/link"), "sub/data");
    EXPECT_FALSE(QFileInfo::exists(dst + "/skip"));
    QFile copied(dst + "/sub/data");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "payload");
    EXPECT_EQ(fm.fileAttributesAtPath(dst + "/sub/data", false).value(NorvFilePosixPermissions).toUInt(), 0644u);
    // Directories are told after their contents, entries in plain name order.
    EXPECT_EQ(delegate.copied, (QStringList{"link", "data", "sub", "src"}));
}

// Sends one entry to a place where nothing can be created (below a regular file).
struct BlockingDelegate : NorvFileManagerCopyDelegate {
    QString blockedName, impossible;
    QString destinationPath(const QString& proposed, const QString& source, const QString&, NorvFileManager&) override
    {
        return source.endsWith("/" + blockedName) ? impossible : proposed;
    }
};

TEST(NorvFileManager, FailedCopyIsReportedAndMoveKeepsItsSource)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath("src");
    QDir().mkpath(src);
    writeFile(src + "/ok", "1");
    writeFile(src + "/secret", "2");
    writeFile(tmp.filePath("plainfile"), "");
    BlockingDelegate blocking;
    blocking.blockedName = "secret";
    blocking.impossible = tmp.filePath("plainfile/secret");
    NorvFileManager& fm = NorvFileManager::defaultManager();
    EXPECT_FALSE(fm.copyPath(src, tmp.filePath("copy"), &blocking));
    EXPECT_FALSE(fm.movePath(src, tmp.filePath("partial"), &blocking));
    EXPECT_TRUE(QFileInfo::exists(src + "/ok"));
    EXPECT_TRUE(QFileInfo::exists(src + "/secret"));

    EXPECT_TRUE(fm.movePath(src, tmp.filePath("moved"), nullptr));
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("moved/secret")));
    EXPECT_FALSE(fm.copyPath(tmp.filePath("missing"), tmp.filePath("x"), nullptr));
    // An existing destination is never overwritten by the creating steps.
    EXPECT_FALSE(fm.copyPath(tmp.filePath("moved"), tmp.filePath("moved"), nullptr));
    writeFile(tmp.filePath("keep"), "precious");
    EXPECT_FALSE(fm.copyPath(tmp.filePath("moved/ok"), tmp.filePath("keep"), nullptr));
    QFile kept(tmp.filePath("keep"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "precious");
}

TEST(NorvFileManager, OwnerGroupAndModeChanges)
{
    QTemporaryDir tmp;
    const QString a = tmp.filePath("a"), b = tmp.filePath("b");
    writeFile(a, "a");
    writeFile(b, "b");
    ASSERT_EQ(chmod(qPrintable(a), 0604), 0);
    NorvFileManager& fm = NorvFileManager::defaultManager();
    EXPECT_TRUE(fm.copyOwnerGroupAndPermissionsFromPath(a, b));
    EXPECT_EQ(fm.fileAttributesAtPath(b, false).value(NorvFilePosixPermissions).toUInt(), 0604u);
    const QString me = fm.fileAttributesAtPath(a, false).value(NorvFileOwnerAccountName).toString();
    EXPECT_TRUE(fm.changeOwnerName(me, QString(), "g+r", b));
    EXPECT_EQ(run("stat", {"-c", "%a", b}), "644");
    EXPECT_TRUE(fm.changeOwnerName(QString(), QString(), QString(), b));
    EXPECT_FALSE(fm.changeOwnerName(QString(), QString(), "u+x", tmp.filePath("none")));
    EXPECT_FALSE(fm.copyOwnerGroupAndPermissionsFromPath(tmp.filePath("none"), b));
    if (geteuid() != 0)
        EXPECT_FALSE(fm.changeOwnerName("root", QString(), QString(), b));
    EXPECT_FALSE(fm.isAliasFileAtPath(a));
    EXPECT_TRUE(fm.pathContentOfAliasAtPath(a).isNull());
    EXPECT_TRUE(fm.copyVistrelInfoFromPath(a, b));
    EXPECT_FALSE(fm.copyResourceForkFromPath(tmp.filePath("none"), b));
}

} // namespace
