// The MPEG video asset source and the multi-stream decoder adapter on ffmpeg-made assets of a test
// project: where a seek starts reading and which pictures it marks, the sizes and buffers of attached
// streams, the audio chain's filters, frame stepping with a recording target compared frame by frame
// with ffmpeg's decode, still frames compared with ffmpeg's picture of the same frame, and real time
// into the null audio device.
#include "../../DataObjects/DataObjectTestSupport.h"
#include "../EncodingBridge/EncodingFixtures.h"
#include "../MPLFilters/AudioRenderTestSupport.h"
#include "../MediaPipeline/MPLTestChain.h"
#include "../MediaPipeline/MPLTestWatchdog.h"
#include "DataObjects/DVDFixedFrameAudioAssets.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/DecoderUtils/MSDPipelineAdapter.h"
#include "DVDUtils/MPLFilters/DVDVideoAssetSourceFilter.h"
#include "DVDUtils/MediaPipeline/MPLTransformFilter.h"
#include "DVDUtils/MediaPipeline/QAVMediaPipeline.h"
#include "Runtime/UserDefaults.h"

#include <QFile>
#include <QImage>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

using namespace EncodingFixtures;

namespace {

constexpr uint64_t kFrame = 900900;

// A video asset whose attributes and access units the test writes.
class TableVideoAsset : public DVDVideoAsset {
public:
    int32_t getVideoAUDescAtauID(uint64_t auID, _VideoAccessUnitDescriptor* desc) override
    {
        if (auID >= units.size())
            return kVideoAssetBeyondEnd;
        *desc = units[auID];
        return 0;
    }
    int32_t getVideoAUDescAtScr(uint64_t time, _VideoAccessUnitDescriptor* desc) override
    {
        for (const auto& u : units)
            if (u.pts <= time && time < u.pts + u.duration) {
                *desc = u;
                return 0;
            }
        return kVideoAssetBeyondEnd;
    }
    int32_t getNthGOPDescriptor(uint64_t gop, _VideoAccessUnitDescriptor* desc) override
    {
        for (const auto& u : units)
            if (u.gopInfo.gopHeaderID == gop && u.auID == u.gopInfo.gopHeaderFirstPicID) {
                *desc = u;
                return 0;
            }
        return kVideoAssetBeyondEnd;
    }
    std::vector<_VideoAccessUnitDescriptor> units;
};

std::shared_ptr<TableVideoAsset> tableAsset(ProjectFixture& f, int32_t type, int32_t width, int32_t height,
                                            uint64_t duration, double frameRate = 30000.0 / 1001)
{
    auto asset = std::make_shared<TableVideoAsset>();
    if (!asset->init(f.project.get(), "table", f.disk.get(), QString(), "MPEG-2", 2))
        return nullptr;
    _VideoAttributes a;
    a.type = type;
    a.duration = duration;
    a.frameRate = frameRate;
    a.originalFrameWidth = width;
    a.originalFrameHeight = height;
    a.aspectRatio = 2;
    asset->getVideoSpec()->setAttributes(a);
    return asset;
}

// Two groups of coded order I P B B P B B (display I B B P B B P), each picture 900900 long; the
// second group's B pictures after its I refer back to the first group when the group is open.
void addGroups(TableVideoAsset& asset, bool secondClosed)
{
    const int types[] = { 1, 2, 3, 3, 2, 3, 3 };
    const int display[] = { 0, 3, 1, 2, 6, 4, 5 };
    for (uint64_t gop = 0; gop < 2; ++gop)
        for (uint64_t i = 0; i < 7; ++i) {
            _VideoAccessUnitDescriptor d;
            d.auID = gop * 7 + i;
            d.FrameType = types[i];
            d.duration = kFrame;
            // The second group starts with its leading B pictures shown before its I.
            d.pts = (gop * 7 + uint64_t(display[i])) * kFrame + (gop == 1 && types[i] != 3 ? 2 * kFrame : 0);
            if (gop == 1 && (i == 2 || i == 3))
                d.pts = (7 + i - 2) * kFrame;
            d.gopInfo.gopHeaderID = gop + 1;
            d.gopInfo.gopHeaderFirstPicID = gop * 7;
            d.gopInfo.closed = gop == 0 || secondClosed ? 1 : 0;
            asset.units.push_back(d);
        }
}

MPLParams assetConfig(Tarnelobject* asset)
{
    MPLParams c;
    void* pointer = asset;
    c.setPointer("DVDVideoAsset", pointer);
    return c;
}

TEST(DVDVideoAssetSourceFilter, ReadingStartsAtTheGroupThatDecodesTheWantedPicture)
{
    ProjectFixture f;
    struct Case {
        const char* what;
        bool secondClosed;
        uint64_t wanted;
        uint64_t start;
    } cases[] = {
        { "leading B of an open group", false, 9, 0 },
        { "leading B of a closed group", true, 9, 7 },
        { "P of an open group", false, 8, 7 },
        { "B after the I of an open group", false, 12, 7 },
        { "leading B of the first group", false, 2, 0 },
    };
    for (const Case& c : cases) {
        auto asset = tableAsset(f, 2, 720, 480, 14 * kFrame);
        ASSERT_TRUE(asset);
        addGroups(*asset, c.secondClosed);
        DVDVideoAssetSourceFilter filter;
        ASSERT_EQ(0, filter.configure(assetConfig(asset.get())));
        EXPECT_EQ(c.start, filter.outputPin()->gopStartFor(c.wanted)) << c.what;
    }
    // The first group counts as group 1: its leading B never reaches back before it.
    auto first = tableAsset(f, 2, 720, 480, 14 * kFrame);
    addGroups(*first, false);
    first->units[2].gopInfo.closed = 0;
    first->units[2].pts = 0;
    first->units[0].pts = kFrame;
    DVDVideoAssetSourceFilter filter;
    ASSERT_EQ(0, filter.configure(assetConfig(first.get())));
    EXPECT_EQ(0u, filter.outputPin()->gopStartFor(2));
}

TEST(DVDVideoAssetSourceFilter, SeekingInterfaceAndRefusals)
{
    ProjectFixture f;
    auto asset = tableAsset(f, 2, 720, 480, 27000000);
    ASSERT_TRUE(asset);
    DVDVideoAssetSourceFilter filter;
    EXPECT_EQ(-1, filter.configure(MPLParams()));
    auto notAnAsset = TestItem::makeFolder(f.project.get(), "folder");
    EXPECT_EQ(-1, filter.configure(assetConfig(notAnAsset.get())));
    ASSERT_EQ(0, filter.configure(assetConfig(asset.get())));
    struct Case {
        EMPLTimeFormat format;
        uint64_t duration;
    } cases[] = { { kMPLTimeFormat27MHz, 27000000 }, { kMPLTimeFormatMicroseconds, 1000000 }, { kMPLTimeFormatMilliseconds, 1000 } };
    for (const Case& c : cases) {
        filter.setTimeFormat(c.format);
        EXPECT_EQ(c.duration, filter.getDuration()) << c.format;
    }
    EXPECT_EQ(-1, filter.setPositions(0, 0, 0, 0)) << "only 27 MHz ticks seek";
    filter.setTimeFormat(kMPLTimeFormat27MHz);
    uint64_t current = 5, stop = 5;
    filter.getPositions(current, stop);
    EXPECT_EQ(0u, current);
    EXPECT_EQ(0u, stop);
    EXPECT_EQ(-1, filter.setPlaybackRate(2.0));
    EXPECT_EQ(0, filter.setPlaybackRate(1.0));
}

// ---- ffmpeg-made assets

class AdapterMedia : public FixtureSuite<AdapterMedia> {
public:
    static bool makeFixtures()
    {
        // 36 frames of 720x480 NTSC in groups of 12 with two B pictures; ffmpeg closes only the first group.
        return ffmpeg(lavfi("testsrc=size=720x480:rate=30000/1001") +
                      QStringList{ "-frames:v", "36", "-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-b:v", "6M",
                                   "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", path("clip.m2v") }) &&
               ffmpeg(lavfi("sine=frequency=440:sample_rate=48000:duration=1") +
                      QStringList{ "-ac", "2", "-c:a", "ac3", "-b:a", "192k", path("tone.ac3") }) &&
               ffmpeg(QStringList{ "-i", path("clip.m2v"), "-f", "rawvideo", "-pix_fmt", "uyvy422", path("clip.uyvy") });
    }

protected:
    std::shared_ptr<DVDMPEGVideoAsset> video(const QString& name = QStringLiteral("clip.m2v"))
    {
        auto asset = std::dynamic_pointer_cast<DVDMPEGVideoAsset>(
            DVDAsset::createAsset(f.project.get(), f.disk.get(), path(name)));
        if (!asset)
            return nullptr;
        f.disk->createAndAddChildProperty(asset);
        for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED && asset->getParsingLevel() != 0; ++i)
            asset->doParse();
        return asset->getParsingState() == DVDAsset::ePARSESTATE_PARSED ? asset : nullptr;
    }
    std::shared_ptr<DVDAudioAsset> audio()
    {
        return std::dynamic_pointer_cast<DVDAudioAsset>(DVDAC3AudioAsset::createAsset(f.project.get(), f.disk.get(), path("tone.ac3")));
    }
    // ffmpeg's '2vuy' picture of display frame n.
    static QByteArray referenceFrame(int n)
    {
        QFile file(path("clip.uyvy"));
        if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(n) * 720 * 480 * 2))
            return {};
        return file.read(720 * 480 * 2);
    }
    ProjectFixture f;
};

// Luma PSNR of two '2vuy' pictures of the same size.
double lumaPsnr(const uint8_t* a, const uint8_t* b, size_t bytes)
{
    double noise = 0;
    size_t count = 0;
    for (size_t i = 1; i < bytes; i += 2, ++count)
        noise += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
    if (noise == 0)
        return 100;
    return 10 * std::log10(255.0 * 255.0 / (noise / double(count)));
}

TEST_F(AdapterMedia, FirstSampleAfterASeekCarriesTheSequenceHeadersAndMarksLeadingPictures)
{
    Watchdog watchdog("asset source seek", 120);
    auto asset = video();
    ASSERT_TRUE(asset);
    // Display frame 13 lies in the second group, which ffmpeg leaves open: its first displayed
    // pictures are B pictures that refer to the first group.
    _VideoAccessUnitDescriptor wanted;
    ASSERT_EQ(0, asset->getVideoAUDescAtScr(13 * kFrame, &wanted));
    ASSERT_EQ(0u, wanted.gopInfo.closed) << "the fixture's second group must be open";

    MPLTestChain chain;
    chain.add("DVDVideoAssetSourceFilter", assetConfig(asset.get())).capture();
    ASSERT_EQ(0, chain.connect());
    auto* source = dynamic_cast<DVDVideoAssetSourceFilter*>(chain.filter(0));
    ASSERT_EQ(0, source->setPositions(int64_t(13 * kFrame), 0, 0, 0));
    const uint64_t start = source->outputPin()->currentIndex();
    ASSERT_TRUE(chain.runToCapture());
    const auto& received = chain.received();
    ASSERT_EQ(36u - start, received.size());
    ASSERT_FALSE(chain.capturePin().segments.empty());
    EXPECT_EQ(13 * kFrame, chain.capturePin().segments.front());

    // The first sample: the sequence headers, then the unit's bytes exactly as the file holds them.
    _VideoAccessUnitDescriptor first;
    ASSERT_EQ(0, asset->getVideoAUDescAtauID(start, &first));
    const QByteArray bytes(reinterpret_cast<const char*>(received[0].bytes.data()), qsizetype(received[0].bytes.size()));
    ASSERT_GE(bytes.size(), 4);
    EXPECT_EQ(QByteArray("\x00\x00\x01\xB3", 4), bytes.left(4));
    QFile file(path("clip.m2v"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(qint64(first.offset)));
    const QByteArray unit = file.read(qint64(first.picHeaderOffset + first.size - first.offset));
    EXPECT_TRUE(bytes.endsWith(unit));
    EXPECT_TRUE(received[0].properties.discontinuity);

    // Incomplete are exactly the pictures shown before the first I picture read.
    uint64_t firstIPTS = 0;
    for (size_t i = 0; i < received.size(); ++i) {
        _VideoAccessUnitDescriptor d;
        ASSERT_EQ(0, asset->getVideoAUDescAtauID(start + i, &d));
        if (d.FrameType == 1 && firstIPTS == 0)
            firstIPTS = d.pts;
        const bool incomplete = !(firstIPTS != 0 && (d.pts >= firstIPTS || d.gopInfo.closed));
        EXPECT_EQ(incomplete, received[i].properties.incomplete) << "unit " << start + i;
        EXPECT_EQ(d.pts - asset->getInitialDelay(), received[i].properties.cts) << "unit " << start + i;
        EXPECT_EQ(uint32_t(d.FrameType & 3) << 2 | (d.pictureStructure & 3), received[i].properties.typeSpecificFlags);
    }
}

// A stream cut out of a longer one at its second group: that group is open, so the B pictures coded
// right after its I picture refer to a group that is not there and can never decode completely.
TEST_F(AdapterMedia, PicturesThatReferToAGroupOutsideTheStreamAreMarkedIncomplete)
{
    Watchdog watchdog("asset source cut stream", 120);
    QFile whole(path("clip.m2v"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const qsizetype second = bytes.indexOf(QByteArray("\x00\x00\x01\xB3", 4), 4);
    ASSERT_GT(second, 0) << "the fixture repeats its sequence header at every group";
    QFile cut(path("cut.m2v"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    ASSERT_EQ(bytes.size() - second, cut.write(bytes.mid(second)));
    cut.close();
    auto asset = video(QStringLiteral("cut.m2v"));
    ASSERT_TRUE(asset);

    MPLTestChain chain;
    chain.add("DVDVideoAssetSourceFilter", assetConfig(asset.get())).capture();
    ASSERT_EQ(0, chain.connect());
    ASSERT_TRUE(chain.runToCapture());
    const auto& received = chain.received();
    // The second and third groups, and the two B pictures coded behind the second group's I picture
    // (shown before it, so they belong to its group): 26 pictures.
    ASSERT_EQ(26u, received.size());
    // Coded order I B B P B B P …: the two B pictures behind the first I picture, shown before it.
    for (size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(i == 1 || i == 2, received[i].properties.incomplete) << "unit " << i;
}

// The file shrinks under a parsed asset: the unit that can no longer be read whole ends the stream
// instead of going down padded with zeros.
TEST_F(AdapterMedia, AReadErrorEndsTheStreamAtTheUnitItHit)
{
    Watchdog watchdog("asset source read error", 120);
    ASSERT_TRUE(QFile::copy(path("clip.m2v"), path("shrinking.m2v")));
    auto asset = video(QStringLiteral("shrinking.m2v"));
    ASSERT_TRUE(asset);
    constexpr uint64_t kBroken = 20;
    _VideoAccessUnitDescriptor broken;
    ASSERT_EQ(0, asset->getVideoAUDescAtauID(kBroken, &broken));
    const uint64_t unitLength = broken.picHeaderOffset + broken.size - broken.offset;
    ASSERT_GT(unitLength, 8u);
    ASSERT_TRUE(QFile::resize(path("shrinking.m2v"), qint64(broken.offset + unitLength / 2)));

    MPLTestChain chain;
    chain.add("DVDVideoAssetSourceFilter", assetConfig(asset.get())).capture();
    ASSERT_EQ(0, chain.connect());
    ASSERT_TRUE(chain.runToCapture()) << "the stream must end downstream";
    const auto& received = chain.received();
    ASSERT_EQ(kBroken, received.size()) << "nothing from the broken unit on";
    QFile file(path("clip.m2v"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    _VideoAccessUnitDescriptor last;
    ASSERT_EQ(0, asset->getVideoAUDescAtauID(kBroken - 1, &last));
    ASSERT_TRUE(file.seek(qint64(last.offset)));
    const QByteArray unit = file.read(qint64(last.picHeaderOffset + last.size - last.offset));
    const QByteArray delivered(reinterpret_cast<const char*>(received.back().bytes.data()),
                               qsizetype(received.back().bytes.size()));
    EXPECT_EQ(unit, delivered) << "the units before the damage go down whole";
}

// Records processFrame with a copy and a checksum of stream 0's buffer, read as a renderer does: through
// the flat array taken after attaching, under the monitor mutex the adapter holds for the call.
class RecordingTarget : public MSDFrameTarget {
public:
    void processFrame(uint64_t scr) override
    {
        std::lock_guard lock(mutex);
        times.push_back(scr);
        if (stream) {
            frames.emplace_back(reinterpret_cast<const char*>(stream->buffer), stream->bufferSize);
            checksums.push_back(qChecksum(QByteArrayView(frames.back())));
        }
    }
    size_t count()
    {
        std::lock_guard lock(mutex);
        return times.size();
    }
    void watch(MSDPipelineAdapter& adapter)
    {
        const _StreamConfig* streams = nullptr;
        if (adapter.getStreamConfigArray(&streams) > 0)
            stream = streams;
    }
    std::mutex mutex;
    const _StreamConfig* stream = nullptr;
    std::vector<uint64_t> times;
    std::vector<QByteArray> frames;
    std::vector<uint16_t> checksums;
};

TEST_F(AdapterMedia, AttachedStreamsGetTheirSizesBuffersAndIndices)
{
    auto mpeg = video();
    ASSERT_TRUE(mpeg);
    auto movie = tableAsset(f, 3, 722, 480, 30 * kFrame);
    ASSERT_TRUE(movie);
    struct Case {
        std::shared_ptr<DVDVideoAsset> asset;
        QSize requested;
        uint32_t pixelFormat;
        int32_t displayMode;
        int32_t width, height, rowBytes;
        uint8_t fill;
    } cases[] = {
        { mpeg, QSize(180, 120), MSDPipelineAdapter::kPixelFormat2vuy, 0, 360, 240, 720, 128 },
        { mpeg, QSize(400, 300), 32, 0, 720, 480, 2880, 255 },
        { movie, QSize(361, 240), MSDPipelineAdapter::kPixelFormatYuvs, 0, 361, 240, 736, 128 },
        { movie, QSize(320, 240), 32, 2, 361, 240, 1456, 255 },
        { movie, QSize(320, 241), 32, 2, 722, 480, 2896, 255 },
    };
    for (const Case& c : cases) {
        MSDPipelineAdapter adapter(nullptr, MSDPipelineAdapter::kModeRealTime, 0);
        int32_t index = -1;
        EXPECT_EQ(0, adapter.AttachVideoStreamWithAttributes(c.asset, c.requested, false, c.pixelFormat, c.displayMode, &index));
        EXPECT_EQ(0, index);
        const _StreamConfig* streams = nullptr;
        ASSERT_EQ(1, adapter.getStreamConfigArray(&streams));
        EXPECT_EQ(c.width, streams[0].width) << c.requested.width();
        EXPECT_EQ(c.height, streams[0].height);
        EXPECT_EQ(c.rowBytes * c.height, streams[0].bufferSize);
        EXPECT_EQ(int32_t(c.pixelFormat == MSDPipelineAdapter::kPixelFormatYuvs ? MSDPipelineAdapter::kPixelFormat2vuy : c.pixelFormat),
                  streams[0].pixelFormat);
        EXPECT_EQ(c.asset->getVideoAttributes()->originalFrameWidth, streams[0].originalWidth);
        const std::vector<uint8_t> buffer(streams[0].buffer, streams[0].buffer + streams[0].bufferSize);
        EXPECT_EQ(std::vector<uint8_t>(buffer.size(), c.fill), buffer);
    }

    // Indices grow from 0; a detached top index is used again; detaching above the top is refused.
    MSDPipelineAdapter adapter(nullptr, MSDPipelineAdapter::kModeRealTime, 0);
    int32_t index = -1;
    for (int32_t expected = 0; expected < 3; ++expected) {
        ASSERT_EQ(0, adapter.AttachVideoStreamWithAttributes(mpeg, QSize(180, 120), false, 32, 0, &index));
        EXPECT_EQ(expected, index);
    }
    EXPECT_EQ(1, adapter.DetachVideoStream(3));
    EXPECT_EQ(0, adapter.DetachVideoStream(2));
    ASSERT_EQ(0, adapter.AttachVideoStreamWithAttributes(mpeg, QSize(180, 120), false, 32, 0, &index));
    EXPECT_EQ(2, index);
    EXPECT_EQ(0, adapter.DetachVideoStream(1));
    const _StreamConfig* streams = nullptr;
    ASSERT_EQ(2, adapter.getStreamConfigArray(&streams));
    EXPECT_EQ(0, streams[0].streamIndex);
    EXPECT_EQ(2, streams[1].streamIndex);
    // Three filters per MPEG stream, named after the stream and the asset.
    const QString graph = adapter.pipeline().graphRepresentation();
    EXPECT_TRUE(graph.contains(QString::asprintf("Video%08xAsset%pMPDecoder", 2u, static_cast<void*>(mpeg.get())))) << graph.toStdString();
    EXPECT_FALSE(graph.contains(QString::asprintf("Video%08xAsset%pMPDecoder", 1u, static_cast<void*>(mpeg.get()))));
}

TEST_F(AdapterMedia, AudioChainsFollowThePassThroughChoiceAndFailuresLeaveNothing)
{
    InstalledAudioSystem system;
    auto ac3 = audio();
    ASSERT_TRUE(ac3);
    {
        MSDPipelineAdapter adapter;
        ASSERT_EQ(0, adapter.AttachAudioStream(ac3));
        QString graph = adapter.pipeline().graphRepresentation();
        EXPECT_TRUE(graph.contains("AC3DecoderFilter")) << graph.toStdString();
        EXPECT_EQ(QStringLiteral("AudrelRenderFilter"), adapter.pipeline().referenceClock());
        EXPECT_EQ(0, adapter.DetachAudioStream());
        EXPECT_FALSE(adapter.pipeline().graphRepresentation().contains("AudrelRenderFilter"));
    }
    {
        // A render filter that is not there: the source and decoder made for it go again.
        MSDPipelineAdapter adapter;
        adapter.setMediaPipeline(nullptr, QStringLiteral("missing"));
        EXPECT_EQ(1, adapter.AttachAudioStream(ac3));
        const QString graph = adapter.pipeline().graphRepresentation();
        EXPECT_FALSE(graph.contains("DVDAudioAssetSourceFilter")) << graph.toStdString();
        EXPECT_FALSE(graph.contains("AC3DecoderFilter")) << graph.toStdString();
        EXPECT_EQ(1, adapter.AttachAudioStream(nullptr));
    }
    EXPECT_FALSE(MSDPipelineAdapter::hasSPDIF());
    system.addStandardDevices();
    EXPECT_TRUE(MSDPipelineAdapter::hasSPDIF()) << "the device list writes \"audioFormat\"";

    // A render filter the pipeline already has is reused, and stays when the sound is detached.
    {
        auto shared = std::make_shared<QAVMediaPipeline>();
        ASSERT_TRUE(shared->createFilter("AudrelRenderFilter", {}, "sharedAudio"));
        MSDPipelineAdapter adapter;
        adapter.setMediaPipeline(shared, QStringLiteral("sharedAudio"));
        EXPECT_EQ(0, adapter.AttachAudioStream(ac3));
        EXPECT_EQ(QStringLiteral("sharedAudio"), shared->referenceClock());
        const QString graph = shared->graphRepresentation();
        EXPECT_TRUE(graph.contains("AC3DecoderFilter(") && graph.contains("->sharedAudio(")) << graph.toStdString();
        EXPECT_FALSE(graph.contains("AudrelRenderFilter(")) << graph.toStdString();
        EXPECT_EQ(0, adapter.DetachAudioStream());
        EXPECT_FALSE(shared->graphRepresentation().contains("DVDAudioAssetSourceFilter"));
        EXPECT_TRUE(shared->destroyFilter(QStringLiteral("sharedAudio"))) << "the shared filter is still there";
    }

    // The preview device chosen is the digital output: AC-3 goes through undecoded to a render
    // filter set for S/PDIF.
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    const QVariant before = defaults.registeredDefaults().value(QStringLiteral("SimulationAudioDevice"), QString());
    defaults.registerDefaults({ { QStringLiteral("SimulationAudioDevice"), QStringLiteral("digital (cac3)") } });
    {
        MSDPipelineAdapter adapter;
        EXPECT_EQ(0, adapter.AttachAudioStream(ac3));
        const QString graph = adapter.pipeline().graphRepresentation();
        EXPECT_FALSE(graph.contains("AC3DecoderFilter")) << graph.toStdString();
        EXPECT_TRUE(graph.contains("AudrelRenderFilter")) << graph.toStdString();
    }
    defaults.registerDefaults({ { QStringLiteral("SimulationAudioDevice"), before } });
}

TEST_F(AdapterMedia, FrameSteppingSendsEveryFrameTimeWithItsDecodedPicture)
{
    Watchdog watchdog("frame stepping through the adapter", 300);
    auto asset = video();
    ASSERT_TRUE(asset);
    RecordingTarget target;
    auto adapter = MSDPipelineAdapter::createMultiStreamDecoder(0, &target, MSDPipelineAdapter::kModeFrameStepping, 0);
    int32_t index = -1;
    ASSERT_EQ(0, adapter->AttachVideoStreamWithAttributes(asset, QSize(720, 480), false, MSDPipelineAdapter::kPixelFormat2vuy, 0, &index));
    target.watch(*adapter);
    const auto resolution = DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i);
    ASSERT_TRUE(resolution);
    adapter->setPlaybackResolution(resolution.get(), 3 * kFrame);
    ASSERT_EQ(0, adapter->startDecoderAtSCR(0));
    ASSERT_EQ(0, adapter->configInitDone());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (target.count() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    adapter->StopDecoder();
    EXPECT_EQ((std::vector<uint64_t> { 0, kFrame, 2 * kFrame }), target.times);
    ASSERT_EQ(3u, target.frames.size());
    for (int n = 0; n < 3; ++n) {
        const QByteArray reference = referenceFrame(n);
        ASSERT_EQ(reference.size(), target.frames[size_t(n)].size());
        const double psnr = lumaPsnr(reinterpret_cast<const uint8_t*>(target.frames[size_t(n)].constData()),
                                     reinterpret_cast<const uint8_t*>(reference.constData()), size_t(reference.size()));
        EXPECT_GT(psnr, 50.0) << "frame " << n;
    }
    EXPECT_NE(target.checksums[0], target.checksums[1]);

    // Without any frame period, stepping is refused rather than stepping by zero.
    MSDPipelineAdapter none(&target, MSDPipelineAdapter::kModeFrameStepping, 0);
    auto still = tableAsset(f, 3, 720, 480, 3 * kFrame, 0);
    ASSERT_EQ(0, none.AttachVideoStreamWithAttributes(still, QSize(720, 480), false, 32, 0, &index));
    none.startDecoderAtSCR(0);
    EXPECT_EQ(-1, none.configInitDone());
}

TEST_F(AdapterMedia, StillFrameMatchesFfmpegsPictureAndReusesTheStream)
{
    Watchdog watchdog("still frames through the adapter", 300);
    auto asset = video();
    ASSERT_TRUE(asset);
    auto adapter = MSDPipelineAdapter::createThumbnailDecoder();
    for (int n : { 13, 20, 35 }) {
        std::shared_ptr<Platform::Image> image;
        ASSERT_EQ(0, adapter->getDisplayedImage(asset, uint64_t(n) * kFrame, QSize(720, 480), &image, 0, false)) << n;
        ASSERT_TRUE(image);
        const _StreamConfig* streams = nullptr;
        ASSERT_EQ(1, adapter->getStreamConfigArray(&streams)) << "the stream stays attached for the next call";
        const QImage ours(streams[0].buffer, streams[0].width, streams[0].height, streams[0].bufferSize / streams[0].height,
                          QImage::Format_ARGB32);
        const QString mine = path(QStringLiteral("ours%1.png").arg(n));
        const QString theirs = path(QStringLiteral("ffmpeg%1.png").arg(n));
        ASSERT_TRUE(ours.save(mine));
        ASSERT_TRUE(ffmpeg({ "-i", path("clip.m2v"), "-vf", QStringLiteral("select=eq(n\\,%1)").arg(n), "-frames:v", "1", theirs }));
        // The shared comparison reads luma: both pictures go to Y'CbCr first.
        ASSERT_TRUE(ffmpeg({ "-i", mine, "-pix_fmt", "yuv444p", mine + ".y4m" }));
        ASSERT_TRUE(ffmpeg({ "-i", theirs, "-pix_fmt", "yuv444p", theirs + ".y4m" }));
        QByteArray out;
        ASSERT_TRUE(run("/work/shared/tools/psnr", { mine + ".y4m", theirs + ".y4m" }, &out));
        // Neighbouring frames of the test pattern already compare at about 47 dB.
        const QByteArray value = out.trimmed();
        EXPECT_TRUE(value == "inf" || value.toDouble() > 50.0) << "frame " << n << " psnr " << value.toStdString();
    }
    // At or past the end the last frame is taken.
    std::shared_ptr<Platform::Image> image;
    EXPECT_EQ(0, adapter->getDisplayedImage(asset, 36 * kFrame, QSize(720, 480), &image, 0, false));
    // Another size detaches and attaches again.
    EXPECT_EQ(0, adapter->getDisplayedImage(asset, 0, QSize(180, 120), &image, 0, false));
    const _StreamConfig* streams = nullptr;
    ASSERT_EQ(1, adapter->getStreamConfigArray(&streams));
    EXPECT_EQ(360, streams[0].width);
}

TEST_F(AdapterMedia, RealTimeWithSoundAdvancesToTheEndThroughTheNullDevice)
{
    Watchdog watchdog("real time through the adapter", 300);
    InstalledAudioSystem system; // no devices: the null device plays the sound
    auto asset = video();
    auto ac3 = audio();
    ASSERT_TRUE(asset && ac3);
    RecordingTarget target;
    auto adapter = MSDPipelineAdapter::createMultiStreamDecoder(0, &target, MSDPipelineAdapter::kModeRealTime, 0);
    int32_t index = -1;
    ASSERT_EQ(0, adapter->AttachVideoStreamWithAttributes(asset, QSize(180, 120), false, 32, 0, &index));
    ASSERT_EQ(0, adapter->AttachAudioStream(ac3));
    target.watch(*adapter);
    ASSERT_EQ(0, adapter->startDecoderAtSCR(0));
    ASSERT_EQ(0, adapter->configInitDone());
    EXPECT_EQ(MSDPipelineAdapter::kStateRunning, adapter->getState());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!adapter->isEndOfStream() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(adapter->isEndOfStream());
    EXPECT_EQ(ac3->getAssetDuration(), adapter->getProgressInSCR());
    adapter->StopDecoder();
    EXPECT_EQ(MSDPipelineAdapter::kStateStopped, adapter->getState());
    std::lock_guard lock(target.mutex);
    ASSERT_GE(target.times.size(), 10u);
    EXPECT_TRUE(std::is_sorted(target.times.begin(), target.times.end()));
    EXPECT_LE(target.times.back(), ac3->getAssetDuration());
}

// Two pictures and no sound: nothing in the graph keeps time, so the pipeline's own clock ticks
// the frames.
TEST_F(AdapterMedia, RealTimeWithTwoPicturesAndNoSoundTicksOnThePipelinesOwnClock)
{
    Watchdog watchdog("real time with two pictures and no sound", 300);
    auto asset = video();
    ASSERT_TRUE(asset);
    RecordingTarget target;
    auto adapter = MSDPipelineAdapter::createMultiStreamDecoder(0, &target, MSDPipelineAdapter::kModeRealTime, 0);
    for (int k = 0; k < 2; ++k) {
        int32_t index = -1;
        ASSERT_EQ(0, adapter->AttachVideoStreamWithAttributes(asset, QSize(180, 120), false, 32, 0, &index));
    }
    ASSERT_EQ(0, adapter->startDecoderAtSCR(0));
    ASSERT_EQ(0, adapter->configInitDone());
    EXPECT_EQ(MSDPipelineAdapter::kStateRunning, adapter->getState());
    EXPECT_EQ(adapter->pipeline().referenceClock(), "DefaultReferenceClock");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (target.count() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    adapter->StopDecoder();
    EXPECT_EQ(MSDPipelineAdapter::kStateStopped, adapter->getState());
    std::lock_guard lock(target.mutex);
    ASSERT_GE(target.times.size(), 3u);
    EXPECT_TRUE(std::is_sorted(target.times.begin(), target.times.end()));
}

TEST_F(AdapterMedia, ADecoderThatCannotStartFailsPlaybackAndThumbnailsWithoutWaiting)
{
    Watchdog watchdog("starts whose decoder cannot start", 300);
    auto asset = video();
    ASSERT_TRUE(asset);
    // The system has no thread for the picture decoder (a transform filter); every other worker starts.
    struct Reset {
        ~Reset() { MPLWorkerThread::setStartCheck({}); }
    } reset;
    MPLWorkerThread::setStartCheck(
        [](const MPLWorkerThread& worker) { return dynamic_cast<const MPLTransformFilter*>(&worker) ? -1 : 0; });

    // Real-time playback: before, the start reported success and the target never heard of a frame.
    RecordingTarget target;
    MSDPipelineAdapter playing(&target, MSDPipelineAdapter::kModeRealTime, 0);
    int32_t index = -1;
    ASSERT_EQ(0, playing.AttachVideoStreamWithAttributes(asset, QSize(180, 120), false, 32, 0, &index));
    ASSERT_EQ(0, playing.startDecoderAtSCR(0));
    EXPECT_EQ(-1, playing.configInitDone());
    EXPECT_EQ(MSDPipelineAdapter::kStateStopped, playing.getState());
    EXPECT_EQ(-1, playing.configInitDonePlaceInPause());
    EXPECT_EQ(MSDPipelineAdapter::kStateStopped, playing.getState());

    // A thumbnail: before, the call waited for ever for the renderer's first picture.
    auto thumbnails = MSDPipelineAdapter::createThumbnailDecoder();
    std::shared_ptr<Platform::Image> image;
    EXPECT_EQ(1, thumbnails->getDisplayedImage(asset, 0, QSize(180, 120), &image, 0, false));
    EXPECT_FALSE(image);

    // Once decoders can start, the same adapters work.
    MPLWorkerThread::setStartCheck({});
    ASSERT_EQ(0, thumbnails->getDisplayedImage(asset, 0, QSize(180, 120), &image, 0, false));
    EXPECT_TRUE(image);
    ASSERT_EQ(0, playing.startDecoderAtSCR(0));
    ASSERT_EQ(0, playing.configInitDone());
    EXPECT_EQ(MSDPipelineAdapter::kStateRunning, playing.getState());
    playing.StopDecoder();
}

TEST_F(AdapterMedia, WithoutSoundThePicturesSetTheLength)
{
    auto asset = video();
    ASSERT_TRUE(asset);
    MSDPipelineAdapter adapter(nullptr, MSDPipelineAdapter::kModeRealTime, 0);
    int32_t index = -1;
    ASSERT_EQ(0, adapter.AttachVideoStreamWithAttributes(asset, QSize(180, 120), false, 32, 0, &index));
    adapter.startDecoderAtSCR(0);
    EXPECT_FALSE(adapter.isEndOfStream());
    // Clock positions only move forward and stop at the length.
    adapter.singleStreamClockCallback(10 * kFrame);
    adapter.singleStreamClockCallback(5 * kFrame);
    EXPECT_EQ(10 * kFrame, adapter.getProgressInSCR());
    EXPECT_FALSE(adapter.isEndOfStream());
    adapter.singleStreamClockCallback(100 * kFrame);
    EXPECT_EQ(36 * kFrame, adapter.getProgressInSCR());
    EXPECT_TRUE(adapter.isEndOfStream());
}

} // namespace
