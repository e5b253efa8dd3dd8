// A project bundle from someone else names files of the user's as its movie's encoded files, and a
// private movie lies beside an "MPEG" folder of another user's. The program opens the bundle as from
// the command line, parses the movie with background encoding off, then encodes it in the background:
// the user's files stay as they were, nothing is written into the other user's folder, and the encoded
// copies (in the cache folder) are no more readable than the movie.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDVimoAudioAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/VEZIProject.h"
#include "Runtime/PropertyList.h"
#include "VEZIProjectDocument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ProgramEncodedPaths : public ProgramWindowFixture {
protected:
    bool startsEncoderServers() const override { return true; }
};

// Every name below folder (links not followed): its inode, mode, size and a digest of its bytes.
QStringList contentsOf(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QFile file(path);
        const QByteArray bytes = S_ISREG(st.st_mode) && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        found << QStringLiteral("%1 inode %2 mode %3 size %4 %5")
                     .arg(QDir(folder).relativeFilePath(path))
                     .arg(qulonglong(st.st_ino))
                     .arg(st.st_mode, 0, 8)
                     .arg(qlonglong(st.st_size))
                     .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12)));
    }
    found.sort();
    return found;
}

std::string listed(const QStringList& entries) { return entries.join(QStringLiteral("; ")).toStdString(); }

// The object tree with every asset's stored encoded file replaced by what name gives for its class.
QVariant withEncodedFiles(const QVariant& value, const std::function<QString(const QString&)>& name, int* replaced)
{
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant& item : list)
            item = withEncodedFiles(item, name, replaced);
        return list;
    }
    if (value.typeId() != QMetaType::QVariantMap)
        return value;
    QVariantMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        it.value() = withEncodedFiles(it.value(), name, replaced);
    QVariantMap properties = map.value(QStringLiteral("Properties")).toMap();
    if (properties.contains(QStringLiteral("EncodedFile"))) {
        const QString path = name(map.value(QStringLiteral("Class")).toString());
        if (!path.isEmpty()) {
            properties.insert(QStringLiteral("EncodedFile"), QStringLiteral("\"%1\"").arg(path));
            map.insert(QStringLiteral("Properties"), properties);
            ++*replaced;
        }
    }
    return map;
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST_F(ProgramEncodedPaths, AnEditedBundleNeitherRemovesNorWritesTheUsersFilesAndCopiesStayPrivate)
{
    // A private movie with sound; beside it an "MPEG" folder another user owns (when the test may
    // give one away), which must receive nothing.
    const QString media = home.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(media));
    const QString movie = media + QStringLiteral("/private.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001:duration=1",
                                            "-f", "lavfi", "-i", "sine=f=440:r=48000:d=1", "-c:v", "libx264", "-pix_fmt",
                                            "yuv420p", "-c:a", "aac", "-shortest", movie});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(movie).constData(), 0600), 0);
    const QString foreign = media + QStringLiteral("/MPEG");
    ASSERT_TRUE(QDir().mkdir(foreign));
    const bool otherUser = ::geteuid() == 0;
    if (otherUser)
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    else
        ASSERT_EQ(::chmod(QFile::encodeName(foreign).constData(), 01777), 0); // writable by all: not the user's alone

    ASSERT_EQ(VEZIUserPreferences().getEncodingMode(), 1) << "encoding when the disc is built, by default";
    ASSERT_NE(importFile(movie), 0u);
    panels->savePath = home.filePath(QStringLiteral("Edited.qavproj"));
    ASSERT_TRUE(document->saveDocumentAs());
    const QString bundle = document->fileName();
    ASSERT_NO_FATAL_FAILURE(quit());

    // The user's files, named as the movie's encoded video and sound in the bundle.
    const QString victims = home.filePath(QStringLiteral("victims"));
    ASSERT_TRUE(QDir().mkpath(victims));
    const QString video = victims + QStringLiteral("/thesis.m2v"), sound = victims + QStringLiteral("/letter.aiff");
    for (const QString& file : {video, sound}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own words in " + QFileInfo(file).fileName().toUtf8());
    }
    const QString data = DVDProjectBundle::resourceItemPath(bundle, DVDProjectBundle::kObjectDataB);
    const std::optional<QVariant> tree = Platform::readPropertyListFile(data);
    ASSERT_TRUE(tree.has_value());
    int replaced = 0;
    const QVariant edited = withEncodedFiles(
        *tree, [&](const QString& kind) { return kind.contains(QStringLiteral("Audio")) ? sound : video; }, &replaced);
    ASSERT_GE(replaced, 2) << "the movie's video and sound assets";
    ASSERT_TRUE(Platform::writePropertyListFile(edited, data, Platform::PropertyListFormat::Binary));
    const auto before = contentsOf(victims);
    const auto foreignBefore = contentsOf(foreign);

    // Opened, parsed, with background encoding off.
    ASSERT_NO_FATAL_FAILURE(launch({bundle}));
    ASSERT_EQ(QFileInfo(document->fileName()).canonicalFilePath(), QFileInfo(bundle).canonicalFilePath());
    auto* assets = dynamic_cast<DVDAssetArray*>(document->project()->getDVDAssetArray());
    ASSERT_NE(assets, nullptr);
    auto* videoAsset = dynamic_cast<DVDVimoVideoAsset*>(assets->findAsset(movie, 1));
    auto* soundAsset = dynamic_cast<DVDVimoAudioAsset*>(assets->findAsset(movie, 2));
    ASSERT_NE(videoAsset, nullptr);
    ASSERT_NE(soundAsset, nullptr);
    // Their parse is where an encode would be asked for: once both are parsed, and the turn that
    // hands their results over has ended, nothing more comes.
    ASSERT_TRUE(programWaitFor([&] { return videoAsset->isReadyForUse() && soundAsset->isReadyForUse(); }, 120000))
        << "the opened project's movie was not parsed";
    programRunUntilIdle();
    EXPECT_EQ(contentsOf(victims), before) << "encoding off: " << listed(contentsOf(victims)) << " instead of " << listed(before);
    EXPECT_NE(videoAsset->getAssetEncodedPath().toStdString(), video.toStdString());
    EXPECT_NE(soundAsset->getAssetEncodedPath().toStdString(), sound.toStdString());

    // Background encoding on: both are encoded, elsewhere.
    VEZIUserPreferences().setEncodingMode(0);
    const bool encoded = programWaitFor([&] { return videoAsset->getAssetIsEncoded() && soundAsset->getAssetIsEncoded(); }, 240000);
    VEZIUserPreferences().setEncodingMode(1);
    ASSERT_TRUE(encoded) << "the background encodes did not end";
    programRunUntilIdle();
    EXPECT_EQ(contentsOf(victims), before) << "encoding on: " << listed(contentsOf(victims)) << " instead of " << listed(before);
    EXPECT_EQ(contentsOf(foreign), foreignBefore) << "nothing goes into a folder that is not the user's own: "
                                                  << listed(contentsOf(foreign));
    const QString cache = home.filePath(QStringLiteral("cache/Vantaro Files"));
    for (const QString& copy : {videoAsset->getAssetEncodedPath(), soundAsset->getAssetEncodedPath()}) {
        SCOPED_TRACE(copy.toStdString());
        EXPECT_EQ(QFileInfo(copy).path().toStdString(), cache.toStdString());
        EXPECT_GT(QFileInfo(copy).size(), 0);
        EXPECT_EQ(modeOf(copy) & 0077, 0u) << "as private as the movie: " << std::oct << modeOf(copy);
    }
    document->setDocumentEdited(false);
}
