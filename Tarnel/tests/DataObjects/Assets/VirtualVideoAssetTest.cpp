// The virtual video asset over ffmpeg-made MPEG-2 streams: segments and the rewritten numbering
// (ids, GOPs, sequence-end flags, the gap's nil picture), refused appends, reads across segments
// against the source bytes, and the export, which ffmpeg must decode cleanly with the frame count
// the segments give. A stand-in source built on the movie GOP model covers movie-file spans and
// the parse state over several sources.
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "../DiscTestSupport.h"
#include "DataObjects/DVDVimoGOPModel.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstring>
#include <sys/stat.h>

using namespace EncodingFixtures;

using TestFiles::fileBytes;

namespace {

constexpr uint64_t T = 900900; // NTSC frame

std::shared_ptr<DVDVideoAsset> importParsed(DiscFixture& f, const QString& path)
{
    auto asset = std::dynamic_pointer_cast<DVDVideoAsset>(DVDAsset::createAsset(f.project.get(), f.disk, path));
    if (!asset)
        return nullptr;
    f.disk->createAndAddChildProperty(asset);
    for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED && asset->getParsingLevel() != 0;
         ++i)
        asset->doParse();
    return asset->getParsingState() == DVDAsset::ePARSESTATE_PARSED ? asset : nullptr;
}

// What ffmpeg says while decoding the file (nothing for a clean stream).
QByteArray decodeMessages(const QString& file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f", "null", "-"});
    if (!p.waitForFinished(120000))
        return "ffmpeg did not finish";
    QByteArray said = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        said += "\nffmpeg failed";
    return said;
}

// A source without a file: the GOP model's units, of a chosen format and parse state.
class ModelVideoAsset : public DVDVideoAsset {
public:
    ModelVideoAsset(uint64_t frames, int32_t format, int32_t state) : m_Model(frames, true, T), m_State(state)
    {
        m_AssetFormat = format;
        m_AssetType = eASSETTYPE_VIDEO;
        _VideoAttributes a{};
        a.frameWidth = 720;
        a.frameHeight = 480;
        a.frameRate = 30000.0 / 1001.0;
        a.tvSystem = 2;
        a.totalFrames = frames;
        a.duration = frames * T;
        _videoSpec->setAttributes(a);
        m_VideoParamHeader.startPTS = 3 * T;
    }
    int32_t getVideoAUDescAtauID(uint64_t id, _VideoAccessUnitDescriptor* d) override
    {
        m_Model.describe(id, d);
        return 0;
    }
    int32_t getNthGOPDescriptor(uint64_t gop, _VideoAccessUnitDescriptor* d) override
    {
        if (gop == 0 || gop > m_Model.gopCount())
            return int32_t(0x8000100E);
        return getVideoAUDescAtauID(m_Model.firstAUIDOfGOP(gop), d);
    }
    int32_t getClosestAU(uint64_t time, _VideoAccessUnitDescriptor* d) override
    {
        return getVideoAUDescAtauID(m_Model.closestAUID(time), d);
    }
    int32_t getParsingState() const override { return m_State; }

protected:
    DVDVimoGOPModel m_Model;
    int32_t m_State;
};

// A stand-in source whose units are 10,000 bytes each; every read of its bytes calls onRead first.
class BytesVideoAsset : public ModelVideoAsset {
public:
    static constexpr uint64_t kUnit = 10000;
    BytesVideoAsset() : ModelVideoAsset(45, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 2) {}
    int32_t getVideoAUDescAtauID(uint64_t id, _VideoAccessUnitDescriptor* d) override
    {
        m_Model.describe(id, d);
        d->offset = d->picHeaderOffset = id * kUnit;
        d->size = kUnit;
        return 0;
    }
    int32_t read(void* buffer, uint64_t n, uint64_t pos, uint64_t* got, bool) override
    {
        if (onRead)
            onRead();
        std::memset(buffer, int(pos & 0x7F), n);
        *got = n;
        return 0;
    }
    std::function<void()> onRead;
};

} // namespace

class VirtualVideo : public FixtureSuite<VirtualVideo> {
public:
    static bool makeFixtures()
    {
        // Closed GOPs with a sequence header before each: a.m2v three GOPs of 15 pictures (no B
        // pictures), b.m2v reordered GOPs with B pictures.
        auto clip = [](const char* source, int frames, const char* bFrames, const QString& out) {
            return ffmpeg(lavfi(QString::fromLatin1(source)) +
                          QStringList{"-frames:v", QString::number(frames), "-c:v", "mpeg2video", "-g", "15", "-bf",
                                      bFrames, "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v", "5M",
                                      "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", out});
        };
        return clip("testsrc=size=720x480:rate=30000/1001", 45, "0", path("a.m2v")) &&
               clip("smptebars=size=720x480:rate=30000/1001", 30, "2", path("b.m2v"));
    }

protected:
    void SetUp() override
    {
        FixtureSuite::SetUp();
        a = importParsed(f, path("a.m2v"));
        b = importParsed(f, path("b.m2v"));
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->getVideoParamHeader()->numGOPHeaders, 3u);
    }
    DiscFixture f;
    std::shared_ptr<DVDVideoAsset> a, b;
};

TEST_F(VirtualVideo, SpanAndGapGetTheirOwnNumbering)
{
    const auto v = DVDVirtualVideoAsset::createDVDVirtualVideoAsset();
    EXPECT_EQ(v->getVideoTotalFrames(), 0u);
    EXPECT_EQ(v->getVideoParamHeader()->numSeqHeaders, 0u);
    EXPECT_EQ(v->getVideoParamHeader()->numGOPHeaders, 0u);
    EXPECT_EQ(v->getDuration(), 0u);

    ASSERT_EQ(v->appendDVDVideoAsset(a.get(), 1, 3, 0, 0), 0);
    ASSERT_EQ(v->appendDVDVideoAsset(nullptr, 0, 0, 0, 54000000), 0);
    ASSERT_EQ(v->segmentCount(), 3u);

    _VirtualVideoSegment span, gap;
    ASSERT_EQ(v->getVideoSegmentAtIndex(1, &span), 0);
    ASSERT_EQ(v->getVideoSegmentAtIndex(2, &gap), 0);
    EXPECT_EQ(span.firstAUID, 0u);
    EXPECT_EQ(span.endAUID, 30u);
    EXPECT_EQ(span.firstGOPID, 1u);
    EXPECT_EQ(span.endGOPID, 3u);
    EXPECT_EQ(span.endSCR, 30 * T);
    EXPECT_EQ(gap.stillExpansionSCR, 52252200u); // 59 whole frames less the nil picture
    EXPECT_EQ(gap.endSCR - gap.startSCR, 59 * T);
    EXPECT_EQ(v->getVideoTotalFrames(), 31u);
    EXPECT_EQ(v->getVideoParamHeader()->numGOPHeaders, 3u);
    EXPECT_EQ(v->getVideoParamHeader()->numSeqEndCode, 1u);

    _VideoAccessUnitDescriptor last, nil, gop2;
    ASSERT_EQ(v->getVideoAUDescAtauID(29, &last), 0);
    EXPECT_EQ(last.auID, 29u);
    EXPECT_TRUE(last.userData & DVDVirtualVideoAsset::kSequenceEndCodeUserData) << "the gap follows";
    ASSERT_EQ(v->getVideoAUDescAtauID(30, &nil), 0);
    EXPECT_EQ(nil.auID, 30u);
    EXPECT_EQ(nil.FrameType, 0);
    EXPECT_EQ(nil.userData & 0xE0000000u, 0xE0000000u);
    EXPECT_EQ(nil.gopInfo.gopHeaderID, 3u);
    EXPECT_EQ(nil.pts, gap.startSCR + v->getInitialDelay());
    ASSERT_EQ(v->getNthGOPDescriptor(2, &gop2), 0);
    EXPECT_EQ(gop2.auID, 15u);
    EXPECT_EQ(gop2.gopInfo.gopHeaderID, 2u);
    EXPECT_EQ(v->getNthGOPDescriptor(4, &gop2), int32_t(kVirtualVideoNoSegment));

    // Every unit of the span keeps its source's picture, renumbered.
    for (uint64_t id = 0; id < 30; ++id) {
        _VideoAccessUnitDescriptor virt, src;
        ASSERT_EQ(v->getVideoAUDescAtauID(id, &virt), 0);
        ASSERT_EQ(a->getVideoAUDescAtauID(id, &src), 0);
        EXPECT_EQ(virt.temporalRef, src.temporalRef) << id;
        EXPECT_EQ(virt.FrameType, src.FrameType) << id;
        EXPECT_EQ(virt.size, src.size) << id;
        EXPECT_EQ(virt.pts, src.pts) << id << ": the span starts at 0 with the source's delay";
    }
}

TEST_F(VirtualVideo, RefusedAndShortAppends)
{
    const auto v = DVDVirtualVideoAsset::createDVDVirtualVideoAsset();
    ASSERT_EQ(v->appendDVDVideoAsset(a.get(), 1, 2, 0, 0), 0);
    const uint64_t end = v->getDuration();
    EXPECT_EQ(v->appendDVDVideoAsset(b.get(), 1, 2, end - T, 0), int32_t(kVirtualVideoBadRequest)) << "before the end";
    EXPECT_EQ(v->appendDVDVideoAsset(b.get(), 2, 2, end, 0), int32_t(kVirtualVideoBadRequest)) << "empty range";
    EXPECT_EQ(v->appendDVDVideoAsset(nullptr, 0, 0, 0, 2 * T - 1), 0);
    EXPECT_EQ(v->segmentCount(), 2u) << "a hold shorter than two frames adds nothing";
    EXPECT_EQ(v->InsertDVDVideoAsset(b.get(), 0, 1, 2), int32_t(kVirtualVideoBadRequest));

    // A later start puts a gap of whole frames first; the span starts exactly where asked.
    const uint64_t at = end + 10 * T + T / 2;
    ASSERT_EQ(v->appendDVDVideoAsset(b.get(), 1, 2, at, 0), 0);
    ASSERT_EQ(v->segmentCount(), 4u);
    _VirtualVideoSegment gap, span;
    v->getVideoSegmentAtIndex(2, &gap);
    v->getVideoSegmentAtIndex(3, &span);
    EXPECT_FALSE(gap.asset);
    EXPECT_EQ(gap.endSCR - gap.startSCR, 10 * T);
    EXPECT_EQ(span.startSCR, at);
    EXPECT_EQ(span.firstAUID, 16u);
    EXPECT_EQ(v->originalAssetAtTime(at + T), b.get());
    EXPECT_EQ(v->originalAssetAtTime(gap.startSCR), nullptr);
    EXPECT_EQ(v->originalAssetAtTime(v->getDuration()), nullptr);
    EXPECT_TRUE(v->containsOriginalAsset(a.get()));
}

TEST_F(VirtualVideo, ReadsCrossSegmentsAndExportDecodes)
{
    const auto v = DVDVirtualVideoAsset::createDVDVirtualVideoAsset();
    ASSERT_EQ(v->appendDVDVideoAsset(a.get(), 2, 4, 0, 0), 0);
    ASSERT_EQ(v->appendDVDVideoAsset(nullptr, 0, 0, 0, 27000000), 0);
    ASSERT_EQ(v->appendDVDVideoAsset(b.get(), 1, 3, v->getDuration(), 0), 0);
    ASSERT_EQ(v->segmentCount(), 4u);

    _VirtualVideoSegment first, second;
    v->getVideoSegmentAtIndex(1, &first);
    v->getVideoSegmentAtIndex(3, &second);
    const QByteArray aBytes = fileBytes(path("a.m2v")), bBytes = fileBytes(path("b.m2v"));
    const QByteArray expected = aBytes.mid(int(first.srcStartOffset), int(first.endOffset - first.startOffset)) +
                                bBytes.mid(int(second.srcStartOffset), int(second.endOffset - second.startOffset));
    ASSERT_EQ(uint64_t(expected.size()), v->getVideoAttributes()->encodedFileSize);

    // One read across the boundary between the two spans.
    const uint64_t from = first.endOffset - 1000;
    QByteArray straddle(3000, 0);
    uint64_t got = 0;
    ASSERT_EQ(v->read(straddle.data(), 3000, from, &got), 0);
    EXPECT_EQ(got, 3000u);
    EXPECT_EQ(straddle, expected.mid(int(from), 3000));
    EXPECT_EQ(v->read(straddle.data(), 10, uint64_t(expected.size()), &got), int32_t(kVirtualVideoNoSegment));
    EXPECT_EQ(got, 0u);

    // The sequence header a unit of the second span names is read from the second source.
    for (const _VirtualVideoSegment* span : {&first, &second}) {
        _VideoAccessUnitDescriptor d, src;
        ASSERT_EQ(v->getVideoAUDescAtauID(span->firstAUID + 1, &d), 0);
        ASSERT_EQ(span->asset->getVideoAUDescAtauID(span->srcFirstAUID + 1, &src), 0);
        uint8_t header[512] = {}, expectedHeader[512] = {};
        uint64_t size = sizeof(header), expectedSize = sizeof(expectedHeader);
        ASSERT_EQ(v->getSequenceHeaderForAUDesc(&d, header, &size), 0);
        ASSERT_EQ(span->asset->getSequenceHeaderForAUDesc(&src, expectedHeader, &expectedSize), 0);
        ASSERT_EQ(size, expectedSize);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(header), int(size)),
                  QByteArray(reinterpret_cast<char*>(expectedHeader), int(expectedSize)));
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(header), 4), QByteArray("\x00\x00\x01\xB3", 4));
    }

    const QString out = path("out.m2v");
    ASSERT_EQ(v->writeVirtualVideoAssetToFile(out), 0);
    EXPECT_EQ(fileBytes(out), expected);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u) << "a stream is not a program";

    const QByteArray messages = decodeMessages(out);
    EXPECT_TRUE(messages.trimmed().isEmpty()) << messages.toStdString();
    QByteArray frames;
    ASSERT_TRUE(run("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames", "-of", "csv=p=0", out},
                    &frames));
    // ffprobe may end the value with a separator.
    EXPECT_EQ(frames.trimmed().split(',').value(0).toULongLong(),
              (first.endAUID - first.firstAUID) + (second.endAUID - second.firstAUID));
}

TEST_F(VirtualVideo, FailedExportLeavesNoFile)
{
    const QString copy = path("short.m2v");
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(path("b.m2v"), copy));
    auto source = importParsed(f, copy);
    ASSERT_TRUE(source);
    const auto v = DVDVirtualVideoAsset::createDVDVirtualVideoAsset();
    ASSERT_EQ(v->appendDVDVideoAsset(source.get(), 1, 3, 0, 0), 0);

    EXPECT_EQ(v->writeVirtualVideoAssetToFile(path("no-such-folder/out.m2v")), int32_t(kVirtualVideoExportCannotOpen));

    // The source loses its end after the asset was built: the read fails and nothing is left.
    ASSERT_TRUE(QFile::resize(copy, QFileInfo(copy).size() / 2));
    source->_resetAssetFileHandle();
    const QString out = path("partial.m2v");
    EXPECT_NE(v->writeVirtualVideoAssetToFile(out), 0);
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST(VirtualVideoSources, CancelledExportLeavesNoFile)
{
    QTemporaryDir dir;
    BytesVideoAsset source;
    const auto v = DVDVirtualVideoAsset::createDVDVirtualVideoAsset();
    ASSERT_EQ(v->appendDVDVideoAsset(&source, 1, 4, 0, 0), 0);
    ASSERT_EQ(v->getVideoAttributes()->encodedFileSize, 45 * BytesVideoAsset::kUnit) << "more than one chunk";

    const QString whole = dir.filePath("whole.m2v");
    ASSERT_EQ(v->writeVirtualVideoAssetToFile(whole), 0);
    EXPECT_EQ(QFileInfo(whole).size(), qint64(45 * BytesVideoAsset::kUnit));

    // Cancelled while the first chunk is read: the export stops and its file goes.
    const QString cancelled = dir.filePath("cancelled.m2v");
    source.onRead = [&] { v->cancelExport(); };
    EXPECT_EQ(v->writeVirtualVideoAssetToFile(cancelled), int32_t(kVirtualVideoExportCancelled));
    EXPECT_FALSE(QFileInfo::exists(cancelled));
    EXPECT_EQ(v->getExportToFileProgress(), 0u);
}

TEST(VirtualVideoSources, MovieSpansAndParseStateOverSources)
{
    // Without movie video, a movie-file span is a gap of its length plus the hold.
    ModelVideoAsset movie(40, DVDAsset::eASSETFORMAT_VIDEO_VIMO, 2);
    const auto without = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(false);
    ASSERT_EQ(without->appendDVDVideoAsset(&movie, 1, 3, 0, 5 * T), 0);
    _VirtualVideoSegment gap;
    ASSERT_EQ(without->getLastVideoSegment(&gap), 0);
    EXPECT_FALSE(gap.asset);
    EXPECT_EQ(gap.endSCR - gap.startSCR, (15 + 13 + 5) * T);
    EXPECT_EQ(without->getVideoTotalFrames(), 1u);
    EXPECT_FALSE(without->isReadyForUse()) << "no source at all";

    // With movie video the model's units are the span's; the preview waits for the encode.
    const auto with = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(true);
    ASSERT_EQ(with->appendDVDVideoAsset(&movie, 1, 3, 0, 0), 0);
    EXPECT_EQ(with->getVideoTotalFrames(), 28u);
    EXPECT_FALSE(with->isReadyForPreview());

    struct Case {
        std::vector<int32_t> states;
        int32_t combined;
    };
    const Case cases[] = {{{2}, 2}, {{2, 1}, 1}, {{2, 1, 0}, 0}, {{}, 2}};
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<ModelVideoAsset>> sources;
        const auto v = DVDVirtualVideoAsset::createDVDVirtualVideoAsset();
        for (int32_t state : c.states) {
            sources.push_back(std::make_unique<ModelVideoAsset>(15, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, state));
            ASSERT_EQ(v->appendDVDVideoAsset(sources.back().get(), 1, 2, v->getDuration(), 0), 0);
        }
        EXPECT_EQ(v->getParsingState(), c.combined) << c.states.size();
    }

    // TV system: NTSC, PAL, and nothing else.
    const auto v = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(false, 1);
    EXPECT_EQ(v->getVideoSpec()->tvSystem(), 1);
    EXPECT_EQ(v->getVideoSpec()->timeCodeFormat(), 4);
    EXPECT_EQ(v->getVideoSpec()->frameHeight(), 576);
    v->setTVSystem(0);
    EXPECT_EQ(v->getVideoSpec()->tvSystem(), 1);
    v->setTVSystem(2);
    EXPECT_EQ(v->getVideoSpec()->timeCodeFormat(), 1);
}
