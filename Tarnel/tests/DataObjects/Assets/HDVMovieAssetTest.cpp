// The HDV movie asset and its read stream over MPEG-2 movies made by ffmpeg and tagged as HDV: the
// header patches (checked byte by byte against ffmpeg's own copy of the stream, and with ffprobe), the
// 720-line 30 to 60 conversion, the kept and rewritten profile-and-level values, unchanged lengths,
// reading before the parse, and one sequential stream per reading thread.
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "../DiscTestSupport.h"
#include "DataObjects/DVDVimoHDVVideoAsset.h"
#include "DataObjects/Tools/VimoHDVFileReadStream.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <thread>

using namespace EncodingFixtures;

using TestFiles::fileBytes;
using TestFiles::writeBytes;

namespace {

// Offsets of every start code with that code byte.
std::vector<int> startCodes(const QByteArray& s, uint8_t code)
{
    std::vector<int> at;
    for (int i = s.indexOf(QByteArray("\0\0\1", 3)); i >= 0 && i + 3 < s.size(); i = s.indexOf(QByteArray("\0\0\1", 3), i + 3))
        if (uint8_t(s[i + 3]) == code)
            at.push_back(i);
    return at;
}

int bits(const QByteArray& s, int byteOffset, int firstBit, int count)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | uint8_t(byteOffset + i < s.size() ? s[byteOffset + i] : 0);
    return int((v >> (64 - firstBit - count)) & ((1ull << count) - 1));
}

QByteArray readAll(DVDVimoHDVVideoAsset& asset, uint64_t size)
{
    QByteArray all(int(size), 0);
    uint64_t got = 0;
    EXPECT_EQ(asset.read(all.data(), size, 0, &got), 0);
    all.resize(int(got));
    return all;
}

} // namespace

class HDVMovieAsset : public FixtureSuite<HDVMovieAsset> {
public:
    static bool makeFixtures()
    {
        auto hdv = [](const QString& size, int frames, const QStringList& extra, const QString& tag, const QString& out) {
            return ffmpeg(lavfi(QStringLiteral("testsrc=s=%1:r=30000/1001").arg(size)) +
                          QStringList{"-frames:v", QString::number(frames), "-c:v", "mpeg2video", "-b:v", "18M", "-g",
                                      "15", "-bf", "2", "-aspect", "16:9", "-maxrate", "25M", "-bufsize", "9M"} +
                          extra + QStringList{"-tag:v", tag, path(out)}) &&
                   ffmpeg({"-i", path(out), "-c", "copy", "-f", "mpeg2video", path(out + ".m2v")});
        };
        // 720 lines at 29.97 ("hdv1"); 1080 lines at profile-and-level 70 and 72 ("hdv3").
        return hdv("1280x720", 30, {}, "hdv1", "hdv720.mov") &&
               hdv("1440x1080", 20, {"-flags", "+ilme+ildct", "-top", "1"}, "hdv3", "hdv1080.mov") &&
               hdv("1440x1080", 20, {"-flags", "+ilme+ildct", "-top", "1", "-profile:v", "4", "-level:v", "8"}, "hdv3",
                   "hdv1080mm.mov");
    }

protected:
    void SetUp() override
    {
        FixtureSuite::SetUp();
        ASSERT_TRUE(f.disk->setNTSC(true));
        ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
        DVDErrorContext::currentErrorContext().clear();
    }
    std::shared_ptr<DVDVimoHDVVideoAsset> parsedAsset(const QString& name)
    {
        auto asset = DVDVimoHDVVideoAsset::createAsset(f.project.get(), f.disk, path(name));
        if (!asset)
            return nullptr;
        asset->doParse();
        asset->doParse();
        return asset->getParsingState() == DVDAsset::ePARSESTATE_PARSED ? asset : nullptr;
    }
    DiscFixture f;
};

TEST_F(HDVMovieAsset, Served720pAt30IsPatchedTo60InPlace)
{
    auto asset = parsedAsset("hdv720.mov");
    ASSERT_TRUE(asset);
    EXPECT_TRUE(asset->needToConvert30pTo60p());
    EXPECT_EQ(asset->_targetFrameRate(kFrameRate_2997i), kFrameRate_5994p);
    EXPECT_EQ(asset->_targetFrameRate(kFrameRate_30i), kFrameRate_60p);
    const auto target = asset->getTargetResolutionSpec();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->frameRate(), kFrameRate_5994p);
    EXPECT_EQ(target->height(), 720u);

    const QByteArray raw = fileBytes(path("hdv720.mov.m2v"));
    const QByteArray served = readAll(*asset, uint64_t(raw.size()));
    ASSERT_EQ(served.size(), raw.size()); // no byte inserted or removed
    char beyond = 0;
    uint64_t got = 0;
    EXPECT_EQ(asset->read(&beyond, 1, uint64_t(raw.size()), &got), int32_t(0x80001011));
    EXPECT_EQ(got, 0u);

    // Sequence headers: frame_rate_code 4 → 7 in the byte that ends with it (aspect code kept), vbv
    // 597 in the ten bits that end at bit 3 of their word; the bits around stay.
    const std::vector<int> sequences = startCodes(raw, 0xB3);
    ASSERT_EQ(sequences, startCodes(served, 0xB3));
    ASSERT_FALSE(sequences.empty());
    for (int at : sequences) {
        EXPECT_EQ(uint8_t(served[at + 7]), (uint8_t(raw[at + 7]) & 0xF0) | 7);
        EXPECT_EQ(bits(served, at + 8, 19, 10), 597);
        EXPECT_EQ(bits(served, at + 8, 0, 19), bits(raw, at + 8, 0, 19));
        EXPECT_EQ(bits(served, at + 8, 29, 3), bits(raw, at + 8, 29, 3));
    }
    // Every picture repeats its first field; profile-and-level 70 becomes 68.
    int pictures = 0, sequenceExtensions = 0;
    for (int at : startCodes(served, 0xB5)) {
        const int id = bits(served, at + 4, 0, 4);
        if (id == 8) {
            ++pictures;
            EXPECT_EQ(bits(served, at + 4, 30, 1), 1) << at; // repeat_first_field
        } else if (id == 1) {
            ++sequenceExtensions;
            EXPECT_EQ(bits(raw, at + 4, 4, 8), 70);
            EXPECT_EQ(bits(served, at + 4, 4, 8), 68);
        }
    }
    EXPECT_EQ(pictures, 30);
    EXPECT_EQ(sequenceExtensions, int(sequences.size()));

    // What ffmpeg reads from the served stream's headers.
    ASSERT_TRUE(writeBytes(path("served720.m2v"), served));
    QProcess trace;
    trace.start("ffmpeg", {"-hide_banner", "-loglevel", "debug", "-f", "mpegvideo", "-i", path("served720.m2v"), "-c", "copy",
                           "-bsf:v", "trace_headers", "-f", "null", "-"});
    ASSERT_TRUE(trace.waitForFinished(60000));
    const QString log = QString::fromUtf8(trace.readAllStandardError());
    auto values = [&](const QString& field) {
        QSet<QString> found;
        const QRegularExpression line("\\] \\d+\\s+" + field + "\\s+[01]+ = (\\d+)");
        for (auto it = line.globalMatch(log); it.hasNext();)
            found.insert(it.next().captured(1));
        return found;
    };
    EXPECT_EQ(values("frame_rate_code"), QSet<QString>{"7"});
    EXPECT_EQ(values("profile_and_level_indication"), QSet<QString>{"68"});
    EXPECT_EQ(values("vbv_buffer_size_value"), QSet<QString>{"597"});
    EXPECT_EQ(values("repeat_first_field"), QSet<QString>{"1"});
    const QJsonObject stream = probe(path("served720.m2v"))["streams"].toArray().at(0).toObject();
    EXPECT_EQ(stream["level"].toInt(), 4); // High
    EXPECT_EQ(stream["profile"].toString(), "Main");
}

TEST_F(HDVMovieAsset, ProfileAndLevelOf1080LinesIsMadeMainAtHighUnlessAllowed)
{
    struct Case {
        const char* file;
        int before;
        int after;
    };
    for (const Case& c : {Case{"hdv1080.mov", 70, 68}, Case{"hdv1080mm.mov", 72, 72}}) {
        SCOPED_TRACE(c.file);
        auto asset = parsedAsset(c.file);
        ASSERT_TRUE(asset);
        EXPECT_FALSE(asset->needToConvert30pTo60p());
        EXPECT_EQ(asset->getVideoAttributes()->frameRate, kFrameRate_2997i);
        const QByteArray raw = fileBytes(path(QString(c.file) + ".m2v"));
        const QByteArray served = readAll(*asset, uint64_t(raw.size()));
        ASSERT_EQ(served.size(), raw.size());
        int extensions = 0;
        for (int at : startCodes(served, 0xB5)) {
            if (bits(served, at + 4, 0, 4) != 1)
                continue;
            ++extensions;
            EXPECT_EQ(bits(raw, at + 4, 4, 8), c.before);
            EXPECT_EQ(bits(served, at + 4, 4, 8), c.after);
        }
        EXPECT_GT(extensions, 0);
        // Nothing else changes: 70 → 68 is one byte (the field's low nibble) per sequence extension.
        int differing = 0;
        for (int i = 0; i < raw.size(); ++i)
            differing += raw[i] != served[i];
        EXPECT_EQ(differing, c.before == c.after ? 0 : extensions);
    }
}

TEST_F(HDVMovieAsset, AStreamReadBeforeItsParseIsUnchanged)
{
    VimoHDVFileReadStream stream;
    ASSERT_EQ(stream.openFile(path("hdv720.mov"), 0), 0);
    EXPECT_TRUE(stream.needToConvert30pTo60p());
    const QByteArray raw = fileBytes(path("hdv720.mov.m2v"));
    QByteArray all(raw.size() + 10, 0);
    ASSERT_EQ(stream.read(all.data(), all.size()), raw.size());
    EXPECT_TRUE(all.left(raw.size()) == raw);
}

TEST_F(HDVMovieAsset, EveryReadingThreadHasItsOwnStream)
{
    auto asset = parsedAsset("hdv1080.mov");
    ASSERT_TRUE(asset);
    const QByteArray raw = fileBytes(path("hdv1080.mov.m2v"));
    std::atomic<bool> firstStarted{false}, secondStopped{false};
    bool firstKept = false, secondHad = false;
    std::thread first([&] {
        asset->startSequentialReadAtSCRTime(0);
        firstStarted = true;
        while (!secondStopped)
            std::this_thread::yield();
        firstKept = asset->hasReadStreamForThisThread();
        asset->stopSequentialRead();
    });
    std::thread second([&] {
        while (!firstStarted)
            std::this_thread::yield();
        secondHad = asset->hasReadStreamForThisThread();
        asset->startSequentialReadAtSCRTime(0);
        asset->stopSequentialRead();
        secondStopped = true;
    });
    first.join();
    second.join();
    EXPECT_FALSE(secondHad);
    EXPECT_TRUE(firstKept);
    EXPECT_FALSE(asset->hasReadStreamForThisThread());
    // A read without a stream of its own opens one for the read only.
    QByteArray piece(1000, 0);
    uint64_t got = 0;
    ASSERT_EQ(asset->read(piece.data(), 1000, 5000, &got), 0);
    EXPECT_EQ(got, 1000u);
    EXPECT_FALSE(asset->hasReadStreamForThisThread());
}

TEST_F(HDVMovieAsset, FrameRateCodesOfThirtyBecomeTheirSixtyHertzCodes)
{
    EXPECT_EQ(VimoHDVFileReadStream::sixtyHertzFrameRateCode(4), 7u); // 29.97 → 59.94
    EXPECT_EQ(VimoHDVFileReadStream::sixtyHertzFrameRateCode(5), 8u); // 30 → 60
    EXPECT_EQ(VimoHDVFileReadStream::sixtyHertzFrameRateCode(3), 3u);
}
