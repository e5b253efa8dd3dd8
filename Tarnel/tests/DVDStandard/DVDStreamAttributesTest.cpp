// Stream attribute records: whole-record copies, and the typed value they travel as in archives.
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

namespace {

// Values that fill every byte of each field, so a swapped or narrowed field shows.
_VideoAttributes sampleVideo()
{
    _VideoAttributes v;
    v.type = -2;
    v.tvSystem = 1;
    v.duration = 0x0123456789ABCDEFull;
    v.bitRate = 9800000;
    v.frameWidth = 720;
    v.frameHeight = 480;
    v.frameRate = kFrameRate_2997i;
    v.dvdSizeFormat = 3;
    v.aspectRatio = 3;
    v.timeCodeFormat = 0;
    v.startTimeCode = 0xFEDCBA9876543210ull;
    v.encodedFileSize = 1ull << 40;
    v.totalFrames = 123456789;
    v.closedGop = true;
    v.originalFileSize = 0xFFFFFFFFFFFFFFFFull;
    v.originalFrameWidth = -1920;
    v.originalFrameHeight = 1080;
    v.originalFrameRate = kFrameRate_23976p;
    return v;
}

_AudioAttributes sampleAudio()
{
    _AudioAttributes a;
    a.type = 7;
    a.duration = 0x1122334455667788ull;
    a.sampleRate = 48000;
    a.samplePerFrame = 1536;
    a.samplePerPESPacket = 6144;
    a.channels = 6;
    a.mode = -7;
    a.bitsPerSample = 24;
    a.bitRate = 448000;
    a.bytesPerFrame = 1792;
    a.durationPerFrame = 864000;
    a.startTimeCode = 0x8000000000000001ull;
    a.encodedFileSize = 42;
    a.wordSwap = true;
    a.startOffset = 2048;
    a.totalFrames = 99;
    a.originalFileSize = 43;
    a.originalSampleRate = 0xFFFFFFFFu;
    a.originalBitsPerSample = 16;
    return a;
}

TEST(DVDStreamAttributes, RecordsCopyInAndOutWhole)
{
    DVDVideoSpec video;
    EXPECT_EQ(*video.attributes(nullptr), _VideoAttributes{}); // a new object is all zeros
    EXPECT_EQ(video.codecSpec(), nullptr);
    video.setAttributes(sampleVideo());
    _VideoAttributes out;
    const _VideoAttributes* own = video.attributes(&out);
    EXPECT_EQ(out, sampleVideo());
    EXPECT_EQ(own, video.attributes(nullptr)); // null copies nothing and still answers the record
    EXPECT_TRUE(video.closedGop());
    EXPECT_EQ(video.originalFrameWidth(), -1920);
    EXPECT_EQ(video.frameRate(), kFrameRate_2997i);

    const auto audio = DVDAudioSpec::initWithAttributes(sampleAudio());
    _AudioAttributes a;
    audio->attributes(&a);
    EXPECT_EQ(a, sampleAudio());
    EXPECT_TRUE(audio->wordSwap());
    EXPECT_EQ(audio->codingMode(), -7);
    EXPECT_EQ(audio->originalSampleRate(), 0xFFFFFFFFu);
    audio->setWordSwap(false);
    EXPECT_FALSE(audio->attributes(nullptr)->wordSwap);

    // Setting the same codec object again keeps it.
    auto codec = std::make_shared<MPEG2SDCodecSpec>();
    video.setCodecSpec(codec);
    video.setCodecSpec(video.codecSpec());
    EXPECT_EQ(video.codecSpec(), codec);
}

template <class T>
std::shared_ptr<T> roundTrip(const T& object)
{
    // The model's archive classes include the stream records, so undo and clipboard reads know them.
    DVDRegisterModelArchiveClasses();
    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(&object);
    return std::dynamic_pointer_cast<T>(Platform::SequentialUnarchiver::unarchiveObjectWithData(data));
}

TEST(DVDStreamAttributes, ArchivesKeepEveryFieldAndTheCodecClass)
{
    struct Case {
        std::shared_ptr<DVDVideoCodecSpec> codec;
        const char* className; // "" for none
    } cases[] = {{nullptr, ""},
                 {std::make_shared<MPEG2SDContentInHDCodecSpec>(), "MPEG2SDContentInHDCodecSpec"},
                 {std::make_shared<H264HDCodecSpec>(), "H264HDCodecSpec"}};
    for (const Case& c : cases) {
        DVDVideoSpec video(sampleVideo());
        video.setCodecSpec(c.codec);
        const auto back = roundTrip(video);
        ASSERT_TRUE(back) << c.className;
        EXPECT_EQ(*back->attributes(nullptr), sampleVideo());
        if (!c.codec)
            EXPECT_EQ(back->codecSpec(), nullptr);
        else
            EXPECT_EQ(back->codecSpec()->archiveClassName(), c.className);
    }
    const auto audio = roundTrip(DVDAudioSpec(sampleAudio()));
    ASSERT_TRUE(audio);
    EXPECT_EQ(*audio->attributes(nullptr), sampleAudio());
}

// The byte form is the type description, then each field in order with its tag; a record of
// another shape is refused, never read as this one.
TEST(DVDStreamAttributes, AudioRecordBytes)
{
    _AudioAttributes a;
    a.type = 1;
    a.sampleRate = 48000;
    a.wordSwap = true;
    const DVDAudioSpec spec(a);
    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(&spec);
    const QByteArray description = QByteArrayLiteral("{_AudioAttributes=iQIQQQiQQQQQQcQQQIQ}");
    const qsizetype at = data.indexOf(description);
    ASSERT_GT(at, 0);
    const QByteArray head = QByteArray::fromHex("2400000026"); // '$', length 38
    EXPECT_EQ(data.mid(at - 5, 5), head);
    const QByteArray fields = data.mid(at + description.size());
    EXPECT_EQ(fields.left(20).toHex(), QByteArray("6900000001" "510000000000000000" "490000bb80" "51"));
    // type, duration, sampleRate, then 3 Q, i, 6 Q: the word-swap flag is the 14th field.
    const qsizetype wordSwapAt = 5 + 9 + 5 + 3 * 9 + 5 + 6 * 9;
    EXPECT_EQ(fields.mid(wordSwapAt, 2).toHex(), QByteArray("6301"));
    EXPECT_EQ(fields.size(), 5 + 9 + 5 + 3 * 9 + 5 + 6 * 9 + 2 + 3 * 9 + 5 + 9);

    QByteArray other = data;
    other.replace(description, QByteArrayLiteral("{_AudioAttributes=iQIQQQiQQQQQQcQQQIi}"));
    DVDRegisterModelArchiveClasses();
    EXPECT_THROW(Platform::SequentialUnarchiver::unarchiveObjectWithData(other), Platform::Exception);
    EXPECT_THROW(Platform::SequentialUnarchiver::unarchiveObjectWithData(data.left(data.size() - 3)),
                 Platform::Exception);
}

} // namespace
