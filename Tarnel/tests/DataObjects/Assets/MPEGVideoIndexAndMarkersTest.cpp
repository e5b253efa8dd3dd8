// Streams from this system's own encoder: the record made from the index it appends (compared with a
// parse of the same stream and with ffprobe), its chapter markers, the encoder-signature check, the
// video inspector properties, archives of the MPEG video asset and a project saved and opened again.
#include "../../M2V/M2VTestSupport.h"
#include "../DiscTestSupport.h"
#include "../PlistutilSupport.h"
#include "DataObjects/AssetInfoRecord.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAssetScheduler.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDStringProperty.h"
#include "DataObjects/MPEGVideoParser.h"
#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/FileReadStream.h"
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "M2V/Encoder.h"
#include "M2V/EncoderParams.h"
#include "M2V/IndexInfo.h"
#include "MPEGVideoStreamSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

constexpr int kWidth = 352, kHeight = 480, kFrames = 40;

class IndexedClient : public M2VTest::CapturingClient {
public:
    void writeSequenceIndexInfo(unsigned long size, unsigned char* bytes) override { index.assign(bytes, bytes + size); }
    std::vector<uint8_t> index;
};

// A stream of our encoder with chapter markers at frames 0 and 17 and its sequence index. With
// `announced` the end code is inside the last GOP; without it the pass appends it on its own.
struct EncodedStream {
    std::vector<uint8_t> stream, index;
};
EncodedStream encode(const M2VTest::TempDir& dir, bool announced)
{
    M2V::EncoderParamsInternal p;
    p.setFrameDimensions(kWidth, kHeight);
    p.setFeatureFlags(M2V::kFeatureSequenceIndex);
    p.setGopPattern(12, M2V::GopSpacing(3), M2V::kGopOpen);
    p.setBitRate(4000000, 6000000);
    M2V::MarkerInfo markers[2];
    markers[0].frame = 0;
    markers[0].name = std::make_shared<const std::string>("Opening");
    markers[1].frame = 17;
    markers[1].name = std::make_shared<const std::string>("Part two");
    p.setMarkers(markers, 2);
    IndexedClient client;
    const auto frames = M2VTest::makeFrames(dir, "testsrc=size=352x480:rate=30000/1001", kWidth, kHeight, kFrames);
    M2VTest::encodeFrames(client, p, frames, announced ? kFrames : 0);
    return {client.stream, client.index};
}

std::vector<_VideoAccessUnitDescriptor> parseStream(const std::filesystem::path& stream, const std::filesystem::path& par)
{
    auto file = std::make_shared<FileReadStream>();
    EXPECT_EQ(file->openFile(stream.c_str(), 0), -1);
    auto record = VideoInfoRecord::createWithPath(QString::fromStdString(par.string()));
    auto parser = MPEGVideoParser::parserFromBitStreamWithInfoRecord(BitStream::bitStreamWithStream(file), record);
    for (int guard = 0; guard < 100000 && parser->parseAU() == 0; ++guard) {
    }
    std::vector<_VideoAccessUnitDescriptor> units;
    for (uint64_t id = 0; id < parser->getNumFrames(); ++id) {
        _VideoAccessUnitDescriptor d;
        EXPECT_EQ(record->getAUDescFromRecord(id, &d), 0);
        units.push_back(d);
    }
    return units;
}

// Every descriptor field a parse derives, except the bit positions kept for rewriting HDV streams.
std::string describe(const _VideoAccessUnitDescriptor& d)
{
    const _GOPInfo& g = d.gopInfo;
    std::ostringstream s;
    s << "id " << d.auID << " size " << d.size << " dur " << d.duration << " fields " << d.numberOfFields << " type "
      << d.FrameType << " pts " << d.pts << " dts " << d.dts << " tref " << d.temporalRef << " off " << d.offset
      << " prevOff " << d.prevOffset << " prevPts " << d.prevPTS << " pic " << d.picHeaderOffset << " rff "
      << int(d.repeatField) << " zero " << d.tempRefZeroID << " struct " << int(d.pictureStructure) << " user "
      << d.userData << " | gop " << g.gopHeaderID << " size " << g.gopSize << " first " << g.gopHeaderFirstPicID
      << " start " << g.gopStartPTS << " end " << g.gopEndPTS << " dur " << g.gopDuration << " rate " << g.gopBitRate
      << " seq " << g.seqHeaderID << "@" << g.seqHeaderOffset << "+" << g.seqHeaderSize << "/" << g.seqHeadersFullSize
      << " gophdr " << g.gopHeaderOffset << " prev " << g.prevGOPHeaderOffset << " closed " << int(g.closed);
    return s.str();
}

std::shared_ptr<DVDMPEGVideoAsset> importMPEGVideo(DVDProject* project, DVDAssetArray* folder, const std::filesystem::path& path)
{
    auto asset = std::dynamic_pointer_cast<DVDMPEGVideoAsset>(
        DVDAsset::createAsset(project, folder, QString::fromStdString(path.string())));
    if (asset)
        folder->addCreatedChild(asset);
    return asset;
}

} // namespace

TEST(DVDMPEGVideoAsset, IndexFooterGivesTheRecordAParseGivesAndMarkersWhereTheyWerePut)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    M2VTest::TempDir dir;
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "end code inside the last GOP" : "end code after the last GOP");
        const EncodedStream e = encode(dir, announced);
        ASSERT_FALSE(e.index.empty());
        // Files of their own for each round: a record kept beside an earlier file of the same name and
        // size would spare the parse.
        const std::string round = announced ? "announced" : "after";
        const auto plain = dir.path / ("plain-" + round + ".m2v"), indexed = dir.path / ("indexed-" + round + ".m2v");
        writeStreamFile(plain, e.stream);
        writeStreamFile(indexed, e.stream, e.index);
        ASSERT_TRUE(DVDMPEGVideoAsset::hasIndexInfo(QString::fromStdString(indexed.string())));
        const auto reference = parseStream(plain, dir.path / "reference.par");
        ASSERT_EQ(reference.size(), size_t(kFrames));

        const auto timed = [] {
            return QAVAssetPerformanceRecorder::shared().info("Parse From Index", "DVDMPEGVideoAsset").m_numberOfMeasurements;
        };
        const uint64_t timedBefore = timed();
        DiscFixture f;
        auto asset = importMPEGVideo(f.project.get(), mainFolder(*f.project), indexed);
        ASSERT_TRUE(asset);
        parseFully(*asset);
        ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
        EXPECT_EQ(timed(), timedBefore + 1) << "the parse from the index is timed as such";
        // A parse of the indexed file would count the index into the last picture when no end code
        // stops it; the record from the index ends that picture where the stream ends.
        for (uint64_t id = 0; id < reference.size(); ++id) {
            _VideoAccessUnitDescriptor d;
            ASSERT_EQ(asset->getVideoAUDescAtauID(id, &d), 0);
            EXPECT_EQ(describe(d), describe(reference[id]));
        }
        const _VideoParamHeader* h = asset->getVideoParamHeader();
        EXPECT_EQ(h->videoAttributes.totalFrames, uint64_t(kFrames));
        EXPECT_EQ(h->numSeqEndCode, 1u);
        EXPECT_EQ(h->numGOPHeaders, h->numSeqHeaders);
        EXPECT_EQ(asset->getAssetDuration(), uint64_t(kFrames) * 900900);

        // ffprobe sees the same pictures in display order.
        std::vector<std::string> types;
        std::istringstream probe(M2VTest::runCapture(
            "ffprobe -v error -show_frames -show_entries frame=pict_type -of csv=p=0 '" + plain.string() + "'"));
        // One line per frame, its type first; side-data lines ("GOP timecode,…") start otherwise.
        for (std::string line; std::getline(probe, line);)
            if (!line.empty() && std::string("IPB").find(line[0]) != std::string::npos)
                types.push_back(line.substr(0, 1));
        ASSERT_EQ(types.size(), size_t(kFrames));
        for (uint64_t n = 0; n < uint64_t(kFrames); ++n) {
            _VideoAccessUnitDescriptor d;
            ASSERT_EQ(asset->getClosestAU(n * 900900, &d), 0);
            EXPECT_EQ(std::string(1, " IPB"[d.FrameType]), types[n]) << "display " << n;
        }

        // The markers, and the chapter point starts a closed group shown from its first picture.
        auto* mpeg2 = dynamic_cast<DVDMPEG2VideoAsset*>(asset.get());
        ASSERT_NE(mpeg2, nullptr);
        const auto markers = mpeg2->markerArray();
        ASSERT_TRUE(markers);
        ASSERT_EQ(markers->count(), 2);
        EXPECT_EQ(markers->nameOfMarkerAtIndex(0), "Opening");
        EXPECT_EQ(markers->nameOfMarkerAtIndex(1), "Part two");
        EXPECT_EQ(markers->markerAtIndex(1)->mOffset, 17);
        EXPECT_EQ(markers->scrtimeOfMarkerAtIndex(0), 0u);
        EXPECT_EQ(markers->scrtimeOfMarkerAtIndex(1), 17u * 900900);
        _VideoAccessUnitDescriptor at;
        ASSERT_EQ(asset->getClosestAU(markers->scrtimeOfMarkerAtIndex(1), &at), 0);
        EXPECT_EQ(at.tempRefZeroID, at.auID);
        EXPECT_EQ(at.gopInfo.closed, 1);
        EXPECT_EQ(at.gopInfo.gopStartPTS, at.pts);
        asset.reset();
    }
}

TEST(DVDMPEGVideoAsset, DamagedIndexFallsBackToTheParse)
{
    M2VTest::TempDir dir;
    EncodedStream e = encode(dir, true);
    const auto plain = dir.path / "plain.m2v";
    writeStreamFile(plain, e.stream);
    const auto reference = parseStream(plain, dir.path / "reference.par");
    struct Damage {
        const char* what;
        size_t at;    // byte of the index
        uint8_t flip; // bits changed there
        bool footerStillValid;
    };
    const size_t footer = e.index.size() - 32;
    for (const Damage& d : {Damage{"picture word without its marker bits", 8 + 3, 0x06, true},
                            Damage{"picture size off", 8 + 0, 0x10, true},
                            Damage{"footer total off", footer + 15, 0x01, false}}) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> index = e.index;
        index[d.at] ^= d.flip;
        // A file of its own for each case: a record kept beside an earlier file of the same name and
        // size would spare the parse.
        const auto path = dir.path / ("damaged-" + std::to_string(d.at) + ".m2v");
        writeStreamFile(path, e.stream, index);
        EXPECT_EQ(DVDMPEGVideoAsset::hasIndexInfo(QString::fromStdString(path.string())), d.footerStillValid);
        const auto timed = [](const char* what) {
            return QAVAssetPerformanceRecorder::shared().info(what, "DVDMPEGVideoAsset").m_numberOfMeasurements;
        };
        const uint64_t indexedBefore = timed("Parse From Index"), parsedBefore = timed("Parse");
        DiscFixture f;
        auto asset = importMPEGVideo(f.project.get(), mainFolder(*f.project), path);
        ASSERT_TRUE(asset);
        parseFully(*asset);
        ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
        EXPECT_EQ(timed("Parse From Index"), indexedBefore) << "no parse from the index";
        EXPECT_EQ(timed("Parse"), parsedBefore + 1) << "the stream's own parse is timed";
        EXPECT_EQ(asset->getVideoTotalFrames(), reference.size());
        // The stream's own parse: every picture where the stream has it.
        for (uint64_t id = 0; id + 1 < reference.size(); ++id) {
            _VideoAccessUnitDescriptor u;
            ASSERT_EQ(asset->getVideoAUDescAtauID(id, &u), 0);
            EXPECT_EQ(describe(u), describe(reference[id]));
        }
        asset.reset();
    }
}

TEST(DVDMPEGVideoAsset, UnfinishedEncodeOfOurEncoderIsRefused)
{
    M2VTest::TempDir dir;
    MPEGVideoTest::StreamShape s;
    s.gops = MPEGVideoTest::ibbpGroups(2, 6);
    const std::string signature = std::string(DVDMPEGVideoAsset::kEncoderSignature) + " pass 1";
    s.userData.assign(signature.begin(), signature.end());
    DiscFixture f;
    for (const bool ended : {false, true}) {
        s.endCode = ended;
        const auto path = dir.path / (ended ? "done.m2v" : "partial.m2v");
        writeStreamFile(path, MPEGVideoTest::makeStream(s));
        bool completed = !ended;
        EXPECT_TRUE(DVDMPEGVideoAsset::fileHasInternalEncodeResourceSignature(QString::fromStdString(path.string()),
                                                                              &completed));
        EXPECT_EQ(completed, ended);
        EXPECT_EQ(importMPEGVideo(f.project.get(), mainFolder(*f.project), path) != nullptr, ended);
    }
    // Streams of other encoders carry no signature.
    s.userData.clear();
    s.endCode = false;
    writeStreamFile(dir.path / "other.m2v", MPEGVideoTest::makeStream(s));
    EXPECT_FALSE(DVDMPEGVideoAsset::fileHasInternalEncodeResourceSignature(
        QString::fromStdString((dir.path / "other.m2v").string()), nullptr));
    EXPECT_TRUE(importMPEGVideo(f.project.get(), mainFolder(*f.project), dir.path / "other.m2v"));
}

namespace {
template <class P>
P* inspected(const Tarnelobject& o, const char* pname)
{
    return dynamic_cast<P*>(o.getPropertyByNameNS(Tarnelobject::kInspectList, QString::fromLatin1(pname)));
}

// The five video properties as the inspector shows them.
std::string videoProperties(const Tarnelobject& o)
{
    std::ostringstream s;
    for (const char* name : {"Bits/Secod(Avg.)", "Width", "Height"})
        if (auto* p = inspected<DVDUIntegerProperty>(o, name))
            s << name << "=" << p->getValue() << " ";
    if (auto* p = inspected<DVDFloatProperty>(o, "PictureRate"))
        s << "PictureRate=" << p->getValue() << " ";
    if (auto* p = inspected<DVDTextProperty>(o, "AspectRatio"))
        s << "AspectRatio=" << p->getNSStringValue().toStdString();
    return s.str();
}

// The video parameter header as the asset archives it: its fields, without the padding between them.
QByteArray archivedVideoParamHeader(const _VideoParamHeader* header)
{
    QByteArray bytes(VIDEOPARAMHEADER_SIZE, '\0');
    uint32_t size = VIDEOPARAMHEADER_SIZE;
    writeVideoParamHeaderToBuffer(header, reinterpret_cast<uint8_t*>(bytes.data()), &size);
    return bytes;
}
} // namespace

TEST(DVDMPEGVideoAsset, PropertiesArchivesAndFormatValidity)
{
    M2VTest::TempDir dir;
    MPEGVideoTest::StreamShape s;
    s.aspect = 3;
    s.gops = MPEGVideoTest::ibbpGroups(3, 6);
    const std::string marker = "KAVRO_MARKER_INFO 1.0\n1\n6 18018 5 Scene\n";
    s.userData.assign(marker.begin(), marker.end());
    const auto path = dir.path / "wide.m2v";
    writeStreamFile(path, MPEGVideoTest::makeStream(s));
    DiscFixture f;
    DVDRegisterModelArchiveClasses();
    auto asset = importMPEGVideo(f.project.get(), mainFolder(*f.project), path);
    ASSERT_TRUE(asset);
    parseFully(*asset);
    ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    const std::string shown = videoProperties(*asset);
    EXPECT_EQ(shown, "Bits/Secod(Avg.)=" + std::to_string(asset->getVideoBitRate()) +
                         " Width=720 Height=480 PictureRate=29.97 AspectRatio=16:9");
    auto* mpeg2 = dynamic_cast<DVDMPEG2VideoAsset*>(asset.get());
    ASSERT_TRUE(mpeg2 && mpeg2->markerArray());

    // Format validity: YES until set, kept out of project files and undo.
    EXPECT_TRUE(mpeg2->getAssetFormatValidity());
    mpeg2->setAssetFormatValidity(false);
    EXPECT_FALSE(mpeg2->getAssetFormatValidity());
    mpeg2->setAssetFormatValidity(true);
    EXPECT_TRUE(mpeg2->getAssetFormatValidity());
    auto* validity = asset->getPropertyByNameNS(Tarnelobject::kExtendedList, "DVDAssetFormatValidityPropertyKey");
    ASSERT_NE(validity, nullptr);
    EXPECT_FALSE(validity->isPersistent());
    EXPECT_FALSE(validity->isUndoable());

    // An undo archive and a clipboard archive give the same asset with the same record.
    for (const bool clipboard : {false, true}) {
        SCOPED_TRACE(clipboard ? "clipboard" : "undo");
        struct Ids : DVDArchiveCustomData {
            void addOldOID(DVDOID) override {}
            DVDOID translateJump(DVDOID oid) override { return oid; }
        } ids;
        const QByteArray data = clipboard ? DVDArchiver::archivedDataWithRootObjectForClipBoard(asset.get(), true, &ids)
                                          : DVDArchiver::archivedDataWithRootObject(asset.get(), true);
        auto copy = std::dynamic_pointer_cast<DVDMPEG2VideoAsset>(
            clipboard ? DVDUnarchiver::unarchiveObjectWithDataForClipboard(data, f.project.get(), mainFolder(*f.project),
                                                                           true, &ids)
                      : DVDUnarchiver::unarchiveObjectWithDataForUndo(data, f.project.get(), mainFolder(*f.project)));
        ASSERT_TRUE(copy);
        EXPECT_EQ(videoProperties(*copy), shown);
        ASSERT_TRUE(copy->videoInfoRecord());
        EXPECT_EQ(copy->videoInfoRecord()->getparFilePath(), asset->videoInfoRecord()->getparFilePath());
        EXPECT_EQ(archivedVideoParamHeader(copy->getVideoParamHeader()),
                  archivedVideoParamHeader(asset->getVideoParamHeader()));
        EXPECT_EQ(copy->getVideoAttributes()->bitRate, asset->getVideoAttributes()->bitRate);
        EXPECT_EQ(copy->getUserDataFileOffset(), asset->getUserDataFileOffset());
        EXPECT_EQ(copy->getUserDataSize(), asset->getUserDataSize());
        EXPECT_EQ(copy->getMarkerInfoFileOffset(), asset->getMarkerInfoFileOffset());
        EXPECT_EQ(copy->getUserDataSizeForMarkerInfo(), marker.size());
        ASSERT_TRUE(copy->markerArray());
        ASSERT_EQ(copy->markerArray()->count(), 1);
        EXPECT_EQ(copy->markerArray()->nameOfMarkerAtIndex(0), "Scene");
        EXPECT_EQ(copy->markerArray()->scrtimeOfMarkerAtIndex(0), mpeg2->markerArray()->scrtimeOfMarkerAtIndex(0));
        _VideoAccessUnitDescriptor a, b;
        ASSERT_EQ(copy->getVideoAUDescAtauID(7, &a), 0);
        ASSERT_EQ(asset->getVideoAUDescAtauID(7, &b), 0);
        EXPECT_EQ(a.pts, b.pts);
    }
}

TEST(DVDMPEGVideoAsset, SavedProjectReopensTheAssetWithItsRecord)
{
    M2VTest::TempDir dir;
    MPEGVideoTest::StreamShape s;
    s.gops = MPEGVideoTest::ibbpGroups(2, 12);
    const auto path = dir.path / "saved.m2v";
    writeStreamFile(path, MPEGVideoTest::makeStream(s));
    QString bundle, par;
    uint64_t frames = 0;
    {
        DiscFixture f;
        auto store = std::make_unique<DVDProjectStore>(*f.project);
        auto asset = importMPEGVideo(f.project.get(), mainFolder(*f.project), path);
        ASSERT_TRUE(asset);
        parseFully(*asset);
        ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
        par = asset->videoInfoRecord()->getparFilePath();
        frames = asset->getVideoTotalFrames();
        ASSERT_TRUE(store->saveProjectData(QString::fromStdString((dir.path / "Show").string())));
        bundle = store->getPath();
        store.reset();
        asset.reset();
        f.project->getDVDDisk()->deleteRecursive();
    }
    // The file as plistutil reads it names the asset's kind by its format text.
    const QVariantMap top = plistutilRead(bundle + "/Contents/Resources/ObjectDataB").toMap();
    QStringList found;
    std::function<void(const QVariant&)> walk = [&](const QVariant& v) {
        const QVariantMap m = v.toMap();
        if (m.contains("AssetFileType"))
            found << m.value("Class").toString() + " " + m.value("AssetFileType").toString();
        for (const QVariant& child : m)
            walk(child);
        for (const QVariant& child : v.toList())
            walk(child);
    };
    walk(top);
    ASSERT_EQ(found.size(), 1) << found.join(", ").toStdString();
    EXPECT_TRUE(found[0].endsWith(" video_mpeg2")) << found[0].toStdString();

    DiscFixture again;
    auto store = std::make_unique<DVDProjectStore>(*again.project);
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    const auto deserialized = [] {
        return QAVAssetPerformanceRecorder::shared().info("Asset Deserialize", "DVDMPEG2VideoAsset").m_numberOfMeasurements;
    };
    const uint64_t deserializedBefore = deserialized();
    ASSERT_TRUE(store->loadProjectData(bundle, *data));
    EXPECT_EQ(deserialized(), deserializedBefore + 1) << "the asset's making while loading is timed";
    // The opened project's background parse would check the same record on its own thread meanwhile.
    auto* assets = dynamic_cast<DVDAssetArray*>(again.project->getDVDAssetArray());
    ASSERT_TRUE(assets && assets->getAssetScheduler());
    ASSERT_TRUE(assets->getAssetScheduler()->stopAssetProcessing());
    DVDAssetArray* main = mainFolder(*again.project);
    ASSERT_TRUE(main && main->getNumChildren() == 1);
    auto* asset = dynamic_cast<DVDMPEG2VideoAsset*>(main->getChildObj(0));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->getAssetFileName(), QString::fromStdString(path.string()));
    EXPECT_EQ(asset->validateParseInfo(), 0);
    ASSERT_TRUE(asset->videoInfoRecord());
    EXPECT_EQ(asset->videoInfoRecord()->getparFilePath(), par);
    EXPECT_EQ(asset->getVideoTotalFrames(), frames);
    EXPECT_EQ(inspected<DVDUIntegerProperty>(*asset, "Width")->getValue(), 720u);
    store.reset();
}

TEST(DVDMPEGVideoAsset, RefreshDiscoveredFileSettlesOnlyAnUnchangedFile)
{
    M2VTest::TempDir dir;
    MPEGVideoTest::StreamShape s;
    s.gops = MPEGVideoTest::ibbpGroups(2, 6);
    const auto path = dir.path / "found.m2v";
    const auto bytes = MPEGVideoTest::makeStream(s);
    writeStreamFile(path, bytes);
    DiscFixture f;
    auto asset = importMPEGVideo(f.project.get(), mainFolder(*f.project), path);
    ASSERT_TRUE(asset);
    parseFully(*asset);
    ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    EXPECT_FALSE(asset->refreshDiscoveredAssetFile()) << "an asset that knows its file needs nothing";

    // An asset that knows nothing of its file yet (no size) is settled from the file and its record.
    auto forget = [&] {
        _VideoAttributes a = *asset->getVideoAttributes();
        a.originalFileSize = 0;
        asset->getVideoSpec()->setAttributes(a);
    };
    forget();
    ASSERT_TRUE(asset->assetWillNeedRefresh());
    EXPECT_TRUE(asset->refreshDiscoveredAssetFile());
    EXPECT_EQ(asset->getFileSize(), bytes.size());
    EXPECT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    EXPECT_EQ(asset->getDVDAssetError(), 0);

    // A file that changed since it was saved is refused.
    forget();
    writeStreamFile(path, bytes, {0, 0, 1, 0xB2});
    EXPECT_FALSE(asset->refreshDiscoveredAssetFile());
    EXPECT_EQ(asset->getDVDAssetError(), int32_t(0x80001006));
    asset.reset();
}
