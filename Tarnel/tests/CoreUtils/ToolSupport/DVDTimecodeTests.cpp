#include "CoreUtils/ToolSupport/DVDTimecode.h"

#include <gtest/gtest.h>

#include "DataObjects/Tools/DVDIDList.h"
#include "DataObjects/Tools/DVDToolsArchiving.h"
#include "Runtime/Exception.h"

#include <QByteArray>

namespace {

TEST(DVDTimecode, FrameDurationsInDVDTime)
{
    const struct {
        int format;
        uint64_t unitsPerFrame;
    } rates[] = {{0, 900900}, {1, 900900}, {2, 900000}, {3, 900000}, {4, 1080000}, {5, 1125000},
                 {6, 450450}, {7, 450450}, {8, 450000}, {9, 450000}, {10, 540000}};
    for (const auto& r : rates)
        for (int64_t frames : {int64_t(1), int64_t(7), int64_t(1001), int64_t(107892), int64_t(3000000)}) {
            auto tc = DVDTimecode::initNumFrames(r.format, frames);
            ASSERT_EQ(tc->getSCR(), r.unitsPerFrame * uint64_t(frames)) << "format " << r.format << ", " << frames;
            DVDTimecode back(r.format, tc->getSCR());
            ASSERT_EQ(back.getTotalFrames(), frames);
        }
    EXPECT_EQ(DVDTimecode(0, 0, 0, 1, 0).getSCR(), 27027000u);
    EXPECT_EQ(DVDTimecode(4, 0, 0, 1, 0).getSCR(), 27000000u);
    EXPECT_EQ(DVDTimecode(42, 0, 0, 1, 0).getSCR(), 27027000u) << "unknown formats run at 29.97";
}

TEST(DVDTimecode, SettingFromDVDTime)
{
    DVDTimecode tc(kTimeCode2997Drop);
    tc.setFromSCR(uint64_t(27027000) * 60);
    EXPECT_EQ(tc.stringValue(), "00:01:00;02");

    DVDTimecode rounding(kTimeCode2997);
    rounding.setFromSCR(900899, false);
    EXPECT_EQ(rounding.getTotalFrames(), 0);
    rounding.setFromSCR(900899, true);
    EXPECT_EQ(rounding.getTotalFrames(), 1);
    rounding.setFromSCR(uint64_t(-27027000), true);
    EXPECT_EQ(rounding.getTotalFrames(), 0) << "a time read as negative gives timecode 0";
}

TEST(DVDTimecode, ArithmeticAndComparison)
{
    DVDTimecode a(kTimeCode25, 0, 0, 10, 0);
    DVDTimecode b(kTimeCode2997, 0, 0, 1, 0);
    a.addFromTimeCode(b);
    EXPECT_EQ(a.stringValue(), "00:00:11:00") << "DVD times add: 1.001 s more is 25.025 frames, rounded";
    a.subtractFromSCRTime(uint64_t(27000000) * 100);
    EXPECT_EQ(a.stringValue(), "00:00:00:00");
    a.addFromFrames(30);
    EXPECT_EQ(a.stringValue(), "00:00:01:05");
    a.subtractFromFrames(31);
    EXPECT_EQ(a.getSCR(), 0u);
    a.addFromSCRTime(1080000 * 3);
    EXPECT_EQ(a.getTotalFrames(), 3);
    DVDTimecode same(a);
    same.subtractFromTimeCode(a);
    EXPECT_EQ(same.getSCR(), 0u);

    DVDTimecode stored(kTimeCode25, 0, 0, 90, 0);
    DVDTimecode normal(kTimeCode25, 0, 1, 30, 0);
    EXPECT_EQ(stored.compare(normal), 0);
    EXPECT_TRUE(stored.isEqual(&normal));
    EXPECT_FALSE(stored.isEqual(nullptr));
    auto copy = stored.copy();
    EXPECT_EQ(copy->getSeconds(), 30);
    EXPECT_EQ(copy->getMinutes(), 1);
    EXPECT_EQ(DVDTimecode(kTimeCode25, 0, 0, 1, 0).compare(DVDTimecode(kTimeCode2997, 0, 0, 1, 0)), -1);
    EXPECT_EQ(DVDTimecode(kTimeCode2997, 0, 0, 1, 0).compare(DVDTimecode(kTimeCode25, 0, 0, 1, 0)), 1);
}

TEST(DVDTimecode, TextAndFormats)
{
    DVDTimecode tc(kTimeCode2997, 1, 2, 3, 4);
    EXPECT_EQ(tc.stringValue(), "01:02:03:04");
    const QString noBreak = tc.stringValueNoBreak();
    EXPECT_EQ(noBreak.length(), 14);
    EXPECT_EQ(noBreak, QString::fromUtf8("01:\u206002:\u206003:\u206004"));
    EXPECT_EQ(DVDTimecode(kTimeCode60Drop, 0, 1, 0, 0).description(), "00:01:00;02");
    EXPECT_TRUE(DVDTimecode(kTimeCode5994Drop).isDropFrame());
    EXPECT_FALSE(DVDTimecode(kTimeCode5994).isDropFrame());
    EXPECT_DOUBLE_EQ(DVDTimecode(kTimeCode5994).getFramesPerSecond(), 60000.0 / 1001.0);

    const struct {
        double rate;
        int format;
    } rates[] = {{24, 5}, {25, 4}, {29.97002997002997, 0}, {30, 2}, {50, 10}, {59.94005994005994, 6}, {60, 8}, {29.97, 11}};
    for (const auto& r : rates)
        EXPECT_EQ(DVDTimecode::formatFromFrameRate(r.rate), r.format) << r.rate;

    EXPECT_EQ(DVDTimecode::initTimeCodeBCD(kTimeCode25, 0x01020304)->stringValue(), "01:02:03:04");
    EXPECT_EQ(DVDTimecode::initTotalSeconds(kTimeCode25, 3661)->stringValue(), "01:01:01:00");
    EXPECT_EQ(DVDTimecode::createTimecode(kTimeCode25, 27000000)->stringValue(), "00:00:01:00");
}

TEST(DVDTimecode, ArchiveFormIsAnUnsignedShortAndAnUnsignedLongLong)
{
    DVDTimecode::registerArchiveClass();
    DVDTimecode original(kTimeCode5994Drop, 1, 2, 3, 4);
    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(&original);
    // The body of the timecode's record: 'S' and the format, 'Q' and the DVD time, big-endian.
    const uint64_t scr = original.getSCR();
    QByteArray body = QByteArray::fromHex("530007") + QByteArray(1, 'Q');
    for (int shift = 56; shift >= 0; shift -= 8)
        body.append(char((scr >> shift) & 0xFF));
    ASSERT_EQ(body.size(), 12);
    EXPECT_TRUE(data.endsWith(body)) << data.toHex().constData();
    EXPECT_TRUE(data.contains("DVDTimecode"));

    auto decoded = std::dynamic_pointer_cast<DVDTimecode>(Platform::SequentialUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(&original));
    EXPECT_EQ(decoded->getTimeCodeFormat(), kTimeCode5994Drop);

    for (qsizetype cut = 0; cut < data.size(); ++cut)
        EXPECT_THROW(Platform::SequentialUnarchiver::unarchiveObjectWithData(data.left(cut)), Platform::Exception)
            << cut;
}

TEST(DVDTimecode, TimecodesTravelInsideContainerArchives)
{
    DVDRegisterToolsArchiveClasses();
    DVDIDList<Platform::SequentialCodable> list;
    auto shared = std::make_shared<DVDTimecode>(kTimeCode25, 0, 1, 30, 12);
    list.addItem(shared);
    list.addItem(std::make_shared<DVDTimecode>(kTimeCode2997Drop, 1, 0, 0, 2));
    list.addItem(nullptr);
    list.addItem(shared);
    // 90 seconds stored directly come back normalised through DVD time.
    list.addItem(std::make_shared<DVDTimecode>(kTimeCode25, 0, 0, 90, 0));

    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(&list);
    auto back = DVDIDList<DVDTimecode>::fromArchivedObject(Platform::SequentialUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count(), 5u);
    EXPECT_EQ(back->getItem(0)->stringValue(), "00:01:30:12");
    EXPECT_EQ(back->getItem(0)->getTimeCodeFormat(), kTimeCode25);
    EXPECT_EQ(back->getItem(1)->stringValue(), "01:00:00;02");
    EXPECT_FALSE(back->getItem(2));
    EXPECT_EQ(back->getItem(3), back->getItem(0)) << "one timecode shared, as it was written";
    EXPECT_EQ(back->getItem(4)->stringValue(), "00:01:30:00");
}

} // namespace
