// Parse-info record files: slots by id, headers, the last unit, resource records, failed writes that
// keep a record from completing, structural validation and a randomised corruption run.
#include "DataObjects/AudioInfoRecord.h"
#include "Pellador/ResourceFile.h"
#include "Runtime/FileAccess.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <random>

using TestFiles::fileBytes;

namespace {

_VideoAccessUnitDescriptor videoUnit(uint64_t id)
{
    _VideoAccessUnitDescriptor d;
    d.auID = id;
    d.size = 1000 + id;
    d.pts = 3003 * id;
    d.FrameType = id % 3 + 1;
    d.gopInfo.gopStartPTS = 9000 + 3003 * (id / 3 * 3);
    d.gopInfo.gopDuration = 3 * 3003;
    d.gopInfo.gopHeaderID = id / 3 + 1;
    d.gopInfo.closed = 1;
    return d;
}

// A complete video record of n units at path.
void makeVideoRecord(const QString& path, uint64_t n)
{
    auto record = VideoInfoRecord::createWithPath(path);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->removeContent(), 0);
    for (uint64_t i = 0; i < n; ++i)
        ASSERT_EQ(record->addAUToRecord(VideoAccessUnit(videoUnit(i))), 0);
    _GeneralParamHeader g;
    g.assetType = 1;
    _VideoParamHeader v;
    v.videoAttributes.frameRate = 29.97002997002997;
    v.videoAttributes.totalFrames = n;
    ASSERT_EQ(record->completeRecord(g, v), 0);
}

class ParseInfoRecordTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ParseInfoRecordTest, SlotsLieAtTheirIdAndGapsStayZero)
{
    auto record = VideoInfoRecord::createForAsset(path("clip.m2v"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->getparFilePath(), path("clip.m2v.par"));
    // Nothing there yet: reads fail until the first write makes the file.
    _VideoAccessUnitDescriptor d;
    EXPECT_EQ(record->getAUDescFromRecord(0, &d), kParseInfoNotOpen);

    ASSERT_EQ(record->addAUToRecord(VideoAccessUnit(videoUnit(5))), 0);
    const QByteArray bytes = fileBytes(path("clip.m2v.par"));
    ASSERT_EQ(bytes.size(), 1224 + 6 * 264);
    EXPECT_EQ(bytes.left(1224 + 5 * 264), QByteArray(1224 + 5 * 264, '\0'));
    EXPECT_EQ(uint8_t(bytes[1224 + 5 * 264 + 27]), 5); // low byte of auID at descriptor offset 20

    ASSERT_EQ(record->addAUToRecord(VideoAccessUnit(videoUnit(10))), 0);
    EXPECT_EQ(uint8_t(fileBytes(path("clip.m2v.par"))[3864 + 27]), 10);
    EXPECT_EQ(record->getInfoRecordFileSize(), uint32_t(3864 + 264));

    ASSERT_EQ(record->getAUDescFromRecord(10, &d), 0);
    EXPECT_EQ(d.size, 1010u);
    EXPECT_EQ(record->getAUDescFromRecord(11, &d), kParseInfoShortRead);
    // A short read leaves the record usable.
    ASSERT_EQ(record->getAUDescFromRecord(5, &d), 0);
    EXPECT_EQ(d.auID, 5u);
    uint64_t last = 0;
    ASSERT_EQ(record->getLastAUDescFromRecord(&last, &d), 0);
    EXPECT_EQ(last, 10u);
    EXPECT_EQ(record->getAUFromRecord(10)->getSize(), 1010u);
    EXPECT_EQ(record->getAUFromRecord(12), nullptr);
}

TEST_F(ParseInfoRecordTest, LastUnitStartAndDuration)
{
    makeVideoRecord(path("a.par"), 6);
    auto record = VideoInfoRecord::createWithPath(path("a.par"));
    EXPECT_EQ(record->getLastAuID(), 5u);
    EXPECT_EQ(record->getStartPTS(), 9000u);
    EXPECT_EQ(record->getduration(), 3u * 3003 + 3u * 3003); // two groups of three
    EXPECT_TRUE(record->isClosedGOP());
    _GeneralParamHeader g;
    ASSERT_TRUE(record->getGeneralHeader(&g));
    EXPECT_EQ(g.tag, kParseInfoVideoTag);
    EXPECT_EQ(g.version, 31u);
    EXPECT_EQ(g.isComplete, 1);
    EXPECT_EQ(g.recordSize, 1224u + 6 * 264);
    _VideoParamHeader v;
    ASSERT_TRUE(record->getVideoInfoHeader(&v));
    EXPECT_EQ(v.videoAttributes.totalFrames, 6u);

    // Headers only, an empty file and a shorter one describe no unit.
    for (int size : {1224, 0, 700}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(TestFiles::writeBytes(path("h.par"), QByteArray(size, '\0')));
        auto headers = VideoInfoRecord::createWithPath(path("h.par"));
        _VideoAccessUnitDescriptor d;
        EXPECT_EQ(headers->getLastAUDescFromRecord(nullptr, &d), kParseInfoNoAccessUnit);
        EXPECT_EQ(headers->getLastAuID(), 0u);
        EXPECT_EQ(headers->getduration(), 0u);
        EXPECT_FALSE(headers->isClosedGOP());
    }
}

TEST_F(ParseInfoRecordTest, AudioFramesAndHeader)
{
    auto record = AudioInfoRecord::createForAsset(path("song.mpa"));
    for (uint64_t i = 0; i < 4; ++i) {
        _AudioAccessUnitDescriptor d;
        d.auID = i;
        d.pts = 100 + 2160 * i;
        d.duration = 2160;
        ASSERT_EQ(record->addAUToRecord(AudioAccessUnit(d)), 0);
    }
    const QByteArray bytes = fileBytes(path("song.mpa.par"));
    ASSERT_EQ(bytes.size(), 1240 + 4 * 64);
    EXPECT_EQ(uint8_t(bytes[1432 + 23]), 3); // frame 3 at 1432, its auID at +16
    EXPECT_EQ(record->getLastAuID(), 3u);
    EXPECT_EQ(record->getStartPTS(), 100u);
    EXPECT_EQ(record->getduration(), 4u * 2160);

    _AudioParamHeader h;
    h.audioAttributes.type = 0x107;
    h.audioAttributes.sampleRate = 48000;
    _GeneralParamHeader g;
    g.assetType = 2;
    ASSERT_EQ(record->completeRecord(g, h), 0);
    const QByteArray done = fileBytes(path("song.mpa.par"));
    EXPECT_EQ(done.left(4), QByteArray("APAR"));
    EXPECT_EQ(done.mid(1064, 4), QByteArray("\x02\x01\x00\x00", 4));
    EXPECT_EQ(uint8_t(done[1068 + 48]), 0x07);
    // The same bytes as another reader sees them.
    QProcess xxd;
    xxd.start("xxd", {"-s", "1064", "-l", "4", "-p", path("song.mpa.par")});
    ASSERT_TRUE(xxd.waitForFinished(30000));
    EXPECT_EQ(xxd.readAllStandardOutput().trimmed(), "02010000");
    _AudioParamHeader back;
    ASSERT_TRUE(record->getAudioInfoHeader(&back));
    EXPECT_EQ(back.audioAttributes.type, 7);
    EXPECT_EQ(back.audioAttributes.sampleRate, 48000u);
    QString error;
    EXPECT_EQ(record->validateStructure(&error), 0) << error.toStdString();

    ASSERT_TRUE(TestFiles::writeBytes(path("empty.par"), QByteArray(1240, '\0')));
    auto empty = AudioInfoRecord::createWithPath(path("empty.par"));
    EXPECT_EQ(empty->getLastAuID(), 0u);
    EXPECT_EQ(empty->getduration(), 0u);
}

TEST_F(ParseInfoRecordTest, ResourceRecordIsReadOnly)
{
    makeVideoRecord(path("src.par"), 2);
    const QString media = path("movie.m2v");
    ASSERT_TRUE(TestFiles::writeBytes(media, QByteArray(64, 'x')));
    EXPECT_EQ(VideoInfoRecord::createFromResourceFork(media), nullptr);
    ASSERT_EQ(QAVVimoAddResource(media, kParseInfoResourceType, fileBytes(path("src.par")), 0, 0), 0);

    auto record = VideoInfoRecord::createFromResourceFork(media);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isFromResourceFork());
    EXPECT_TRUE(record->getparFilePath().isEmpty());
    EXPECT_EQ(record->getInfoRecordFileSize(), uint32_t(1224 + 2 * 264));
    EXPECT_EQ(record->getLastAuID(), 1u);
    QString error;
    EXPECT_EQ(record->validateStructure(&error), 0);
    EXPECT_EQ(record->addAUToRecord(VideoAccessUnit(videoUnit(2))), kParseInfoReadOnly);
    EXPECT_EQ(record->removeContent(), kParseInfoReadOnly);
    _VideoAccessUnitDescriptor d;
    EXPECT_EQ(record->getAUDescFromRecord(2, &d), kParseInfoShortRead);
}

// A failed write is reported and keeps the completion flag from being set, so a record with lost
// descriptors never passes as complete.
TEST_F(ParseInfoRecordTest, FailedWritesKeepTheRecordIncomplete)
{
    _GeneralParamHeader g;
    _VideoParamHeader v;
    {
        // A full disk.
        Platform::WriteFailureInjection diskFull(ENOSPC, 0);
        auto record = VideoInfoRecord::createWithPath(path("full.par"));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->addAUToRecord(VideoAccessUnit(videoUnit(0))), kParseInfoWriteFailed);
        EXPECT_EQ(record->completeRecord(g, v), kParseInfoWriteFailed);
    }
    {
        // A folder that does not exist.
        auto record = VideoInfoRecord::createWithPath(path("missing/x.par"));
        EXPECT_EQ(record->addAUToRecord(VideoAccessUnit(videoUnit(0))), kParseInfoCannotOpen);
        EXPECT_EQ(record->completeRecord(g, v), kParseInfoCannotOpen);
    }
    {
        // A descriptor that cannot be stored: the later ones succeed, the record still refuses.
        auto record = VideoInfoRecord::createWithPath(path("lost.par"));
        _VideoAccessUnitDescriptor bad = videoUnit(0);
        bad.FrameType = 300;
        EXPECT_EQ(record->addAUToRecord(VideoAccessUnit(bad)), kParseInfoWriteFailed);
        EXPECT_EQ(record->addAUToRecord(VideoAccessUnit(videoUnit(1))), 0);
        EXPECT_EQ(record->completeRecord(g, v), kParseInfoWriteFailed);
        EXPECT_EQ(fileBytes(path("lost.par")).at(1065), 0);
        QString error;
        EXPECT_NE(record->validateStructure(&error), 0);
        // Emptying the record starts over.
        ASSERT_EQ(record->removeContent(), 0);
        EXPECT_EQ(record->addAUToRecord(VideoAccessUnit(videoUnit(0))), 0);
        EXPECT_EQ(record->completeRecord(g, v), 0);
        EXPECT_EQ(record->validateStructure(&error), 0) << error.toStdString();
    }
}

TEST_F(ParseInfoRecordTest, ValidationRejectsDamagedRecords)
{
    makeVideoRecord(path("good.par"), 3);
    const QByteArray good = fileBytes(path("good.par"));
    auto patched = [&](int at, QByteArray bytes) { return QByteArray(good).replace(at, bytes.size(), bytes); };
    auto extraUnit = [&] {
        QByteArray b = good + QByteArray(264, '\0');
        b[1224 + 3 * 264 + 27] = 3;
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        int32_t status;
    };
    const Case cases[] = {
        {"intact", good, 0},
        {"headers only", good.left(1224), kParseInfoNoAccessUnit},
        {"empty", QByteArray(), kParseInfoNoAccessUnit},
        {"cut inside the last unit", good.left(good.size() - 1), kParseInfoCorrupt},
        {"cut inside the general header", good.left(500), kParseInfoNoAccessUnit},
        {"another version", patched(4, QByteArray("\0\0\0\x1e", 4)), kParseInfoStale},
        {"never completed", patched(1065, QByteArray(1, '\0')), kParseInfoStale},
        {"an audio tag", patched(0, "APAR"), kParseInfoCorrupt},
        {"a unit added after completion", extraUnit(), kParseInfoCorrupt},
        {"last id not the count", patched(1224 + 2 * 264 + 27, QByteArray(1, '\x09')), kParseInfoCorrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(TestFiles::writeBytes(path("t.par"), c.bytes));
        auto record = VideoInfoRecord::createWithPath(path("t.par"));
        QString error;
        EXPECT_EQ(record->validateStructure(&error), c.status);
        if (c.status != 0)
            EXPECT_TRUE(error.contains(path("t.par"))) << error.toStdString();
    }
}

// Random damage to a valid record never makes a reader step outside its buffers, and whatever
// passes validation reads back completely.
TEST_F(ParseInfoRecordTest, RandomCorruptionIsRejectedOrReadable)
{
    makeVideoRecord(path("good.par"), 5);
    const QByteArray good = fileBytes(path("good.par"));
    std::mt19937 random(20261213);
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = good;
        switch (random() % 4) {
        case 0:
            bytes.truncate(int(random() % uint32_t(bytes.size() + 1)));
            break;
        case 1:
            for (int i = 0, n = 1 + int(random() % 8); i < n; ++i)
                bytes[int(random() % uint32_t(bytes.size()))] = char(random());
            break;
        case 2:
            bytes.append(QByteArray(int(random() % 600), char(random())));
            break;
        default:
            bytes[int(random() % 1224)] ^= char(1u << (random() % 8));
            break;
        }
        ASSERT_TRUE(TestFiles::writeBytes(path("r.par"), bytes));
        auto record = VideoInfoRecord::createWithPath(path("r.par"));
        QString error;
        const int32_t status = record->validateStructure(&error);
        _GeneralParamHeader g;
        record->getGeneralHeader(&g);
        _VideoParamHeader v;
        record->getVideoInfoHeader(&v);
        record->getLastAuID();
        record->getduration();
        if (status == 0) {
            ++accepted;
            const uint64_t last = record->getLastAuID();
            for (uint64_t i = 0; i <= last; ++i) {
                _VideoAccessUnitDescriptor d;
                ASSERT_EQ(record->getAUDescFromRecord(i, &d), 0) << "round " << round;
            }
        } else {
            ASSERT_FALSE(error.isEmpty());
        }
    }
    EXPECT_GT(accepted, 0); // flips inside descriptors that leave the structure alone still pass
}
