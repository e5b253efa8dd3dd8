// The H.264 parse-info record: the 116-byte descriptor layout, slots by id, the mapping onto the
// generic video descriptor, the last unit, and the GOVU collector writing into a record.
#include "../Assets/ParseInfoLayoutSupport.h"
#include "DataObjects/AVC/AVCVideoAUDescCollector.h"
#include "DataObjects/AVC/AVCVideoInfoRecord.h"
#include "Runtime/FileAccess.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using TestFiles::fileBytes;

namespace {

using AV = _AVCVideoAccessUnitDescriptor;

AVCAccessUnit unit(uint64_t id, uint8_t type = 2)
{
    AVCAccessUnit u;
    u.setauID(id);
    u.setauSize(uint32_t(500 + id));
    u.setauType(type);
    u.setgovuStartPTS(9000);
    u.setgovuEndPTS(9000 + 900900 * (id + 1));
    return u;
}

} // namespace

TEST(AVCVideoInfoRecord, DescriptorFields)
{
    const std::vector<Field<AV>> fields = {
        LAYOUT_FIELD(AV, auID, 0, 8, r.auID),
        LAYOUT_FIELD(AV, auSize, 8, 4, r.auSize),
        LAYOUT_FIELD(AV, auOffset, 12, 8, r.auOffset),
        LAYOUT_FIELD(AV, auDTS, 20, 8, r.auDTS),
        LAYOUT_FIELD(AV, auPTS, 28, 8, r.auPTS),
        LAYOUT_FIELD(AV, auDuration, 36, 8, r.auDuration),
        LAYOUT_FIELD(AV, nal_ref_idc_value, 44, 1, r.nal_ref_idc_value),
        LAYOUT_FIELD(AV, auType, 45, 1, r.auType),
        LAYOUT_FIELD(AV, numberOfFields, 46, 2, r.numberOfFields),
        LAYOUT_FIELD(AV, embeddedTC, 48, 8, r.embeddedTC),
        LAYOUT_FIELD(AV, govuSize, 56, 4, r.govuSize),
        LAYOUT_FIELD(AV, govuBitrate, 60, 4, r.govuBitrate),
        LAYOUT_FIELD(AV, govu1stDisplayAUID, 64, 8, r.govu1stDisplayAUID),
        LAYOUT_FIELD(AV, govu1stEncodedAUID, 72, 8, r.govu1stEncodedAUID),
        LAYOUT_FIELD(AV, govuStartOffset, 80, 8, r.govuStartOffset),
        LAYOUT_FIELD(AV, govuStartPTS, 88, 8, r.govuStartPTS),
        LAYOUT_FIELD(AV, govuEndPTS, 96, 8, r.govuEndPTS),
        LAYOUT_FIELD(AV, govuHeaderID, 104, 8, r.govuHeaderID),
        LAYOUT_FIELD(AV, isEOSFrame, 112, 1, r.isEOSFrame),
        LAYOUT_FIELD(AV, isGOVUStartableAU, 113, 1, r.isGOVUStartableAU),
        LAYOUT_FIELD(AV, repeatField, 114, 1, r.repeatField),
    };
    checkLayout<AV>(
        fields, AVCVIDEOACCESSUNITDESCRIPTOR_SIZE,
        [](const AV& r, uint8_t* b) { writeAVCVideoAUDescriptorToBuffer(r, b); return AVCVIDEOACCESSUNITDESCRIPTOR_SIZE; },
        [](AV& r, const uint8_t* b) { readAVCVideoAUDescriptorFromBuffer(&r, b); return AVCVIDEOACCESSUNITDESCRIPTOR_SIZE; });
}

TEST(AVCVideoInfoRecord, MappingOntoTheGenericDescriptor)
{
    struct Case {
        uint8_t auType;
        int32_t frameType;
    };
    for (const Case& c : {Case{2, 1}, Case{4, 1}, Case{7, 1}, Case{9, 1}, Case{0, 2}, Case{3, 2}, Case{5, 2}, Case{8, 2},
                          Case{1, 3}, Case{6, 3}, Case{10, 0}, Case{255, 0}}) {
        _VideoAccessUnitDescriptor d;
        d.temporalRef = 7; // cleared by the mapping
        AVCVideoInfoRecord::mapAVCAccessUnit(unit(0, c.auType), &d);
        EXPECT_EQ(d.FrameType, c.frameType) << int(c.auType);
        EXPECT_EQ(d.temporalRef, 0);
    }
    AVCAccessUnit u = unit(4);
    u.setisEOSFrame(true);
    u.setisGOVUStartableAU(true);
    u.setnal_ref_idc_value(3);
    u.setauOffset(7777);
    u.setgovuStartOffset(7000);
    u.setgovuHeaderID(2);
    u.setgovu1stEncodedAUID(3);
    u.setgovu1stDisplayAUID(5);
    u.setembeddedTC(42);
    _VideoAccessUnitDescriptor d;
    AVCVideoInfoRecord::mapAVCAccessUnit(u, &d);
    EXPECT_EQ(d.userData, 0x30101u);
    EXPECT_EQ(d.size, 504u);
    EXPECT_EQ(d.offset, 7777u);
    EXPECT_EQ(d.picHeaderOffset, 7777u);
    EXPECT_EQ(d.timeCode, 42u);
    EXPECT_EQ(d.tempRefZeroID, 5u);
    EXPECT_EQ(d.gopInfo.gopHeaderOffset, 7000u);
    EXPECT_EQ(d.gopInfo.seqHeaderOffset, 7000u);
    EXPECT_EQ(d.gopInfo.gopHeaderID, 2u);
    EXPECT_EQ(d.gopInfo.seqHeaderID, 2u);
    EXPECT_EQ(d.gopInfo.gopHeaderFirstPicID, 3u);
    EXPECT_EQ(d.gopInfo.closed, 0);
}

TEST(AVCVideoInfoRecord, SlotsLastUnitAndCompletion)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("movie.par");
    EXPECT_EQ(AVCVideoInfoRecord::createForAsset(dir.filePath("movie.mov")), nullptr);
    EXPECT_EQ(AVCVideoInfoRecord::createFromResourceFork(dir.filePath("movie.mov")), nullptr);
    auto record = AVCVideoInfoRecord::createWithPath(path);
    ASSERT_TRUE(record);
    EXPECT_EQ(AVCVideoInfoRecord::currentInfoRecordVersionID(), 33u);

    record->addAU(unit(10));
    const QByteArray bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), 1224 + 11 * 116);
    EXPECT_EQ(bytes.left(2384), QByteArray(2384, '\0')); // unit 10 at 1224 + 10 × 116
    EXPECT_EQ(uint8_t(bytes[2384 + 7]), 10);
    for (uint64_t id = 0; id < 10; ++id)
        record->addAU(unit(id));

    std::shared_ptr<AVCAccessUnit> read;
    ASSERT_EQ(record->getAU(&read, 3), 0);
    EXPECT_EQ(read->auSize(), 503u);
    EXPECT_EQ(record->getAU(&read, 11), kParseInfoShortRead);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(record->getLastAuID(), 10u);
    EXPECT_EQ(record->getStartPTS(), 9000u);
    EXPECT_EQ(record->getduration(), 900900u * 11);
    EXPECT_TRUE(record->isClosedGOP());
    uint64_t last = 0;
    _VideoAccessUnitDescriptor generic;
    ASSERT_EQ(record->getLastAUDescFromRecord(&last, &generic), 0);
    EXPECT_EQ(last, 10u);
    EXPECT_EQ(generic.FrameType, 1);
    // Only the H.264 forms read by id.
    VideoInfoRecord& base = *record;
    EXPECT_EQ(base.getAUDescFromRecord(0, &generic), kParseInfoNotSupported);
    EXPECT_EQ(base.getAUFromRecord(0), nullptr);

    _GeneralParamHeader g;
    g.assetType = 1;
    ASSERT_EQ(record->completeRecord(g, _VideoParamHeader()), 0);
    QString error;
    EXPECT_EQ(record->validateStructure(&error), 0) << error.toStdString();
    _GeneralParamHeader back;
    ASSERT_TRUE(record->getGeneralHeader(&back));
    EXPECT_EQ(back.version, 33u);

    // An MPEG record does not pass as an H.264 one.
    auto mpeg = VideoInfoRecord::createWithPath(dir.filePath("mpeg.par"));
    _VideoAccessUnitDescriptor d;
    mpeg->addAUToRecord(VideoAccessUnit(d));
    ASSERT_EQ(mpeg->completeRecord(g, _VideoParamHeader()), 0);
    EXPECT_EQ(AVCVideoInfoRecord::createWithPath(dir.filePath("mpeg.par"))->validateStructure(&error), kParseInfoStale);

    // Headers only.
    QFile headers(dir.filePath("h.par"));
    ASSERT_TRUE(headers.open(QIODevice::WriteOnly));
    headers.write(QByteArray(1224, '\0'));
    headers.close();
    auto empty = AVCVideoInfoRecord::createWithPath(dir.filePath("h.par"));
    EXPECT_EQ(empty->getduration(), 0u);
    EXPECT_EQ(empty->getLastAuID(), 0u);
    EXPECT_EQ(empty->getLastAUFromRecord(&read), kParseInfoNoAccessUnit);
}

TEST(AVCVideoInfoRecord, CollectorFillsTheRecordAndAFailedWriteBlocksCompletion)
{
    QTemporaryDir dir;
    auto record = AVCVideoInfoRecord::createWithPath(dir.filePath("c.par"));
    {
        AVCVideoAUDescCollector collector(record);
        uint64_t offset = 0;
        for (uint64_t id = 0; id < 6; ++id) {
            if (id > 0)
                ASSERT_TRUE(collector.auFinished(id - 1, offset));
            collector.auStarted(id, offset, id % 3 == 0);
            collector.setCurrentAUDuration(900900, 900900 * id, 900900 * (id + 1));
            collector.setCurrentAUNalRefIdc(3, id % 3 == 0 ? 2 : 0);
            collector.setCurrentAUNumberOfFields(2, false);
            offset += 1000;
        }
        collector.lastAUFinishedAtByteOffset(offset);
    }
    EXPECT_EQ(record->getLastAuID(), 5u);
    std::shared_ptr<AVCAccessUnit> u;
    ASSERT_EQ(record->getAU(&u, 4), 0);
    EXPECT_EQ(u->govuHeaderID(), 2u);
    EXPECT_EQ(u->govu1stEncodedAUID(), 3u);
    ASSERT_EQ(record->getAU(&u, 5), 0);
    EXPECT_TRUE(u->isEOSFrame());
    EXPECT_EQ(record->completeRecord(_GeneralParamHeader(), _VideoParamHeader()), 0);

    // A full disk: the unit is lost, and the record will not claim to be complete.
    Platform::WriteFailureInjection diskFull(ENOSPC, 0);
    auto full = AVCVideoInfoRecord::createWithPath(dir.filePath("full.par"));
    full->addAU(unit(0));
    EXPECT_EQ(full->completeRecord(_GeneralParamHeader(), _VideoParamHeader()), kParseInfoWriteFailed);
}
