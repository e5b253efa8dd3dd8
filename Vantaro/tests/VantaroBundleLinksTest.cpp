// A project bundle from someone else holds links in place of its files, leading to files of the user.
// The program opens it as from the command line, the project is changed and saved, and the program
// quits: nothing is ever written where a link leads, and the bundle's files become regular files of
// its own.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "VEZIProjectDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ProgramBundleLinks : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
};

struct Target {
    ino_t inode = 0;
    QByteArray bytes;
    bool operator==(const Target&) const = default;
};

Target targetOf(const QString& path)
{
    struct stat st {};
    QFile file(path);
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !file.open(QIODevice::ReadOnly))
        return {};
    return {st.st_ino, file.readAll()};
}

bool isRegularEntry(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST_F(ProgramBundleLinks, OpeningAndSavingNeverWritesWhereTheBundlesLinksLead)
{
    panels->savePath = home.filePath(QStringLiteral("Linked.qavproj"));
    ASSERT_TRUE(document->saveDocumentAs());
    const QString bundle = document->fileName();
    ASSERT_NO_FATAL_FAILURE(quit());

    const QStringList files{QStringLiteral("Contents/Resources/ObjectDataB"), QStringLiteral("Contents/Resources/ModuleDataB"),
                            QStringLiteral("Contents/Resources/Openers.plist"),
                            QStringLiteral("Contents/Resources/Thumbnails/ThumbnailCache.archive"),
                            QStringLiteral("Contents/Resources/Thumbnails/HiResPictureCache.archive")};
    QMap<QString, Target> before;
    for (int i = 0; i < files.size(); ++i) {
        const QString inBundle = bundle + QLatin1Char('/') + files[i];
        ASSERT_TRUE(isRegularEntry(inBundle)) << files[i].toStdString();
        // The object data's stand-in holds the project, so that it opens; the others hold the user's bytes.
        QFile original(inBundle);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = i == 0 ? original.readAll() : QByteArray("the user's own file ") + QByteArray::number(i);
        original.close();
        const QString users = home.filePath(QStringLiteral("users-file-%1").arg(i));
        QFile file(users);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_TRUE(QFile::remove(inBundle));
        ASSERT_EQ(::symlink(QFile::encodeName(users).constData(), QFile::encodeName(inBundle).constData()), 0);
        before.insert(users, targetOf(users));
    }

    ASSERT_NO_FATAL_FAILURE(launch({bundle}));
    ASSERT_EQ(QFileInfo(document->fileName()).canonicalFilePath(), QFileInfo(bundle).canonicalFilePath());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(targetOf(it.key()), it.value()) << "after the open: " << it.key().toStdString();

    DVDDiskInterface(*document->project()).newTrack(~0u, false);
    ASSERT_TRUE(document->saveDocument());
    ASSERT_NO_FATAL_FAILURE(quit());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(targetOf(it.key()), it.value()) << "after the save: " << it.key().toStdString();
    for (const QString& file : files)
        EXPECT_TRUE(isRegularEntry(bundle + QLatin1Char('/') + file)) << file.toStdString();
}

} // namespace
