// The movie calls over real ffmpeg output: tracks and their times, the sound export, and the
// side-file resources.
#include "../Media/MediaFixtures.h"

#include "Pellador/ResourceFile.h"
#include "Pellador/Vimo.h"
#include "Runtime/FileAccess.h"

#include <QDir>

#include <QDataStream>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using Platform::fourCC;

namespace {

struct FileStamp {
    uint64_t inode = 0;
    uint64_t born = 0;
};

FileStamp stampOf(const QString& path)
{
    struct statx info {};
    FileStamp stamp;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME, &info) == 0) {
        stamp.inode = info.stx_ino;
        if (info.stx_mask & STATX_BTIME)
            stamp.born = uint64_t(info.stx_btime.tv_sec) * 1000000000u + info.stx_btime.tv_nsec;
    }
    return stamp;
}

} // namespace

TEST(PelladorVimo, TracksOffsetsAndTwoTrackMix)
{
    ASSERT_TRUE(TestFixtures::haveFfmpeg());
    QTemporaryDir dir;
    const QString movie = dir.filePath("two.mov");
    // Video for 2 s, a tone from 0 to 1 s and a second one from 1 s to 1.5 s (both enabled).
    ASSERT_TRUE(TestFixtures::runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=s=32x32:r=25:d=2", "-f", "lavfi", "-i", "sine=f=300:r=48000:d=1", "-itsoffset",
         "1", "-f", "lavfi", "-i", "sine=f=500:r=48000:d=0.5", "-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4",
         "-c:a", "pcm_s16le", "-disposition:a:0", "default", "-disposition:a:1", "default", movie}));
    QAVVimoMovie handle = nullptr;
    ASSERT_EQ(QAVVimoNewMovieFromFile(movie, &handle), 0);
    const int32_t scale = QAVVimoGetMovieTimeScale(handle);
    ASSERT_GT(scale, 0);
    EXPECT_EQ(QAVVimoGetMovieTrackCount(handle), 3);
    QAVVimoTrack video = QAVVimoGetMovieIndTrackType(handle, 1, fourCC("vfrr"));
    ASSERT_TRUE(video);
    EXPECT_EQ(QAVVimoGetMediaSampleCount(video), 50);
    EXPECT_EQ(QAVVimoGetTrackDuration(video), 2 * scale);
    QAVVimoTrack second = QAVVimoGetMovieIndTrackType(handle, 2, fourCC("soun"));
    ASSERT_TRUE(second);
    EXPECT_EQ(QAVVimoGetMediaTimeScale(second), 48000);
    EXPECT_EQ(QAVVimoGetTrackOffset(second), scale);
    EXPECT_EQ(QAVVimoGetTrackDuration(second), scale * 3 / 2);
    EXPECT_TRUE(QAVVimoGetTrackEnabled(handle, second));

    const QString aiff = dir.filePath("mix.aif");
    int calls = 0;
    ASSERT_EQ(QAVVimoExportMovieSoundToAIFF(handle, 0, 2 * scale, aiff, [&calls](int32_t) -> int16_t {
                  ++calls;
                  return 0;
              }),
              0);
    EXPECT_GT(calls, 0);
    const QByteArray bytes = TestFixtures::readFile(aiff);
    ASSERT_EQ(bytes.size(), 54 + 96000 * 4);
    auto quiet = [&bytes](int from, int to) {
        for (int i = 54 + from * 4 + 400; i < 54 + to * 4 - 400; ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    };
    EXPECT_FALSE(quiet(0, 48000));
    EXPECT_FALSE(quiet(48000, 72000));
    EXPECT_TRUE(quiet(72000, 96000));

    // Cancelling deletes the file; a disabled sound leaves nothing to export.
    EXPECT_EQ(QAVVimoExportMovieSoundToAIFF(handle, 0, 2 * scale, aiff, [](int32_t) -> int16_t { return 1; }), -2019);
    EXPECT_FALSE(QFileInfo::exists(aiff));
    QAVVimoSetTrackEnabled(handle, QAVVimoGetMovieIndTrackType(handle, 1, fourCC("soun")), false);
    QAVVimoSetTrackEnabled(handle, second, false);
    EXPECT_EQ(QAVVimoExportMovieSoundToAIFF(handle, 0, scale, aiff, nullptr), -2055);
    EXPECT_FALSE(QFileInfo::exists(aiff));
    QAVVimoDisposeMovie(handle);

    EXPECT_EQ(QAVVimoNewMovieFromFile(dir.filePath("none.mov"), &handle), -43);
    EXPECT_EQ(handle, nullptr);
}

TEST(PelladorVimo, AiffHeaderLayout)
{
    const QByteArray header = Platform::aiffHeader(2, 48000, 16, 48000);
    EXPECT_EQ(header.toHex(), QByteArray("464f524d"
                                         "0002ee2e"
                                         "41494646"
                                         "434f4d4d00000012"
                                         "0002"
                                         "0000bb80"
                                         "0010"
                                         "400ebb80000000000000"
                                         "53534e44"
                                         "0002ee08"
                                         "0000000000000000"));
}

TEST(PelladorResources, SideFileFollowsTheFileItBelongsTo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.aif");
    ASSERT_TRUE(TestFixtures::writeFile(file, "data"));
    EXPECT_EQ(QAVVimoGet1Resource(file, fourCC("AnER"), nullptr), kResFileNotOpen);
    ASSERT_EQ(QAVVimoAddResource(file, fourCC("AnER"), "one", fourCC("ZIDO"), fourCC("AIFF")), 0);
    ASSERT_EQ(QAVVimoAddResource(file, fourCC("maIn"), "two", 0, 0), 0);
    ASSERT_EQ(QAVVimoAddResource(file, fourCC("AnER"), "three", 0, 0), 0);
    QByteArray data;
    ASSERT_EQ(QAVVimoGet1Resource(file, fourCC("AnER"), &data), 0);
    EXPECT_EQ(data, QByteArray("three"));
    EXPECT_EQ(QAVVimoGet1Resource(file, fourCC("inWo"), nullptr), kResNotFound);
    uint32_t type = 0, creator = 0;
    ASSERT_TRUE(QAVVimoGetFileTypeAndCreator(file, &type, &creator));
    EXPECT_EQ(type, fourCC("AIFF"));
    EXPECT_EQ(creator, fourCC("ZIDO"));

    // A damaged side file reads as none.
    ASSERT_TRUE(TestFixtures::writeFile(QAVVimoResourceSidePath(file), "VRSF garbage"));
    EXPECT_EQ(QAVVimoGet1Resource(file, fourCC("AnER"), nullptr), kResFileNotOpen);

    // A side file that is a link (a bundle from someone else) is replaced; what it leads to keeps its bytes.
    const QString users = dir.filePath("users-file");
    ASSERT_TRUE(TestFixtures::writeFile(users, "the user's"));
    ASSERT_TRUE(QFile::remove(QAVVimoResourceSidePath(file)));
    ASSERT_TRUE(QFile::link(users, QAVVimoResourceSidePath(file)));
    ASSERT_EQ(QAVVimoAddResource(file, fourCC("AnER"), "linked", 0, 0), 0);
    EXPECT_FALSE(QFileInfo(QAVVimoResourceSidePath(file)).isSymLink());
    QFile kept(users);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's"));

    // Rewriting the file in place keeps its resources.
    ASSERT_EQ(QAVVimoAddResource(file, fourCC("AnER"), "four", 0, 0), 0);
    ASSERT_TRUE(TestFixtures::writeFile(file, "rewritten"));
    ASSERT_EQ(QAVVimoGet1Resource(file, fourCC("AnER"), &data), 0);
    EXPECT_EQ(data, QByteArray("four"));

    // A new file under the old name inherits nothing, even where the filesystem hands it the deleted
    // file's inode (ext4 usually does). File times advance by clock ticks, hence the pause.
    const FileStamp before = stampOf(file);
    ASSERT_TRUE(QFile::remove(file));
    QThread::msleep(30);
    ASSERT_TRUE(TestFixtures::writeFile(file, "new data"));
    const FileStamp after = stampOf(file);
    if (after.inode == before.inode && (after.born == 0 || after.born == before.born))
        GTEST_SKIP() << "this filesystem keeps no birth times: a reused inode cannot be told from the old file";
    EXPECT_EQ(QAVVimoGet1Resource(file, fourCC("AnER"), nullptr), kResFileNotOpen);
}

// A file whose name is as long as the file system takes, or nearly, gets its side file: the side file's
// name and the temporary it is written through fit the limit, a long one shortened the same way each
// time; a name with room keeps the plain ".rsrc".
TEST(PelladorResources, FilesOfEveryNameLengthGetTheirSideFiles)
{
    QTemporaryDir dir;
    const qsizetype limit = Platform::fileNameLimit(dir.path());
    ASSERT_GE(limit, 64);
    const auto nameOf = [](qsizetype bytes, const QString& unit) {
        QString name;
        while (QFile::encodeName(name + unit).size() <= bytes)
            name += unit;
        while (QFile::encodeName(name).size() < bytes)
            name += u'x';
        return name;
    };
    struct Case {
        const char* what;
        qsizetype bytes;
        QString unit;
    };
    const Case cases[] = {
        {"room for the addition", limit - 5, QStringLiteral("a")},
        {"room for the addition, not for the temporary", limit - 14, QStringLiteral("a")},
        {"no room", limit - 4, QStringLiteral("a")},
        {"the longest name", limit, QStringLiteral("a")},
        {"the longest name, wide characters", limit, QStringLiteral("\u00e9\u6620")},
    };
    QStringList sides;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = nameOf(c.bytes, c.unit);
        ASSERT_EQ(QFile::encodeName(name).size(), c.bytes);
        const QString file = dir.filePath(name);
        ASSERT_TRUE(TestFixtures::writeFile(file, "data"));
        const QString side = QAVVimoResourceSidePath(file);
        EXPECT_EQ(QAVVimoResourceSidePath(file), side);
        const QString sideName = QFileInfo(side).fileName();
        EXPECT_LE(QFile::encodeName(sideName).size(), limit);
        EXPECT_EQ(QFileInfo(side).path(), QFileInfo(file).path());
        if (c.bytes + 5 <= limit)
            EXPECT_EQ(sideName, name + QStringLiteral(".rsrc"));
        else
            EXPECT_TRUE(sideName.endsWith(QStringLiteral(".rsrc")) && sideName.contains(u'~')) << sideName.toStdString();
        // Whole characters: the shortened name reads back as it was made.
        EXPECT_EQ(QFile::decodeName(QFile::encodeName(sideName)), sideName);
        // A temporary an interrupted write left under the side file's name goes with the next write.
        const QString stale = dir.filePath(u'.' + Platform::fittedFileName(sideName, QString(), limit - 14) +
                                           QStringLiteral(".0123abcd.tmp"));
        ASSERT_TRUE(TestFixtures::writeFile(stale, "stale"));
        ASSERT_EQ(QAVVimoAddResource(file, fourCC("AnER"), c.what, fourCC("ZIDO"), fourCC("AIFF")), 0);
        QByteArray data;
        ASSERT_EQ(QAVVimoGet1Resource(file, fourCC("AnER"), &data), 0);
        EXPECT_EQ(data, QByteArray(c.what));
        EXPECT_FALSE(QFileInfo::exists(stale));
        QStringList expected{name, sideName}, listed = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        expected.sort();
        listed.sort();
        EXPECT_EQ(listed, expected) << "no temporary is left";
        sides << sideName;
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::remove(side));
    }
    sides.removeDuplicates();
    EXPECT_EQ(sides.size(), std::size(cases));
}

// Side files written before birth times were recorded are still read by device and inode.
TEST(PelladorResources, SideFileWithoutBirthTimeStillReads)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("b.m2v");
    ASSERT_TRUE(TestFixtures::writeFile(file, "data"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint32(0x56525346) << quint16(1) << fourCC("MPG2") << fourCC("ZIDO") << quint64(info.st_dev)
        << quint64(info.st_ino) << quint32(1) << fourCC("AnER") << qint16(128) << quint32(3);
    out.writeRawData("old", 3);
    ASSERT_TRUE(TestFixtures::writeFile(QAVVimoResourceSidePath(file), bytes));
    QByteArray data;
    ASSERT_EQ(QAVVimoGet1Resource(file, fourCC("AnER"), &data), 0);
    EXPECT_EQ(data, QByteArray("old"));
    // Adding to it rewrites it in the present layout (version 2, with the birth time) and keeps what it held.
    ASSERT_EQ(QAVVimoAddResource(file, fourCC("maIn"), "new", 0, 0), 0);
    EXPECT_EQ(TestFixtures::readFile(QAVVimoResourceSidePath(file)).mid(4, 2).toHex(), QByteArray("0002"));
    ASSERT_EQ(QAVVimoGet1Resource(file, fourCC("AnER"), &data), 0);
    EXPECT_EQ(data, QByteArray("old"));
    uint32_t type = 0, creator = 0;
    ASSERT_TRUE(QAVVimoGetFileTypeAndCreator(file, &type, &creator));
    EXPECT_EQ(type, fourCC("MPG2"));
}
