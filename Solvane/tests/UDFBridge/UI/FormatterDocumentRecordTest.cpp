#include "UDFBridge/UI/FormatterDocumentRecord.h"

#include "Runtime/SequentialArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Platform::SequentialArchiver;

// How the 32-bit "long" items were written: as "long" or, in some files, as "int".
enum class LongCode { Long, Int };

namespace {

struct Candidate {
    int32_t kind;
    uint32_t block;
    const char* name;
    std::vector<uint64_t> bits;
};

// A layout stream written by hand, for versions and encodings our writer does not produce.
QByteArray handWrittenLayout(uint32_t version, LongCode longCode, const std::vector<Candidate>& candidates,
                             int32_t selection, uint32_t magic = FormatterDocumentRecord::kLayoutFileMagic)
{
    SequentialArchiver w;
    LayoutFileItems objects(w);
    auto putLong = [&](uint32_t v) {
        if (longCode == LongCode::Long)
            w.encodeUnsignedLong(v);
        else
            w.encodeUnsignedInt(v);
    };
    putLong(version);
    putLong(magic);
    for (const char* s : {"Project", "DISC", "PROV"})
        objects.encodeString(QString::fromLatin1(s));
    objects.encodeDate(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC));
    objects.encodeString(QStringLiteral("/in"));
    objects.encodeString(QString());
    objects.encodeString(QStringLiteral("Image File"));
    w.encodeChar(1);
    w.encodeChar(0);
    w.encodeChar(0);
    for (uint32_t v : {FourCC("8_5G"), FourCC("TWO "), FourCC("PTP "), FourCC("ONE "), FourCC("A   "), FourCC("12CM")})
        w.encodeInt(int32_t(v));
    putLong(0xFE);
    w.encodeChar(1);
    for (uint32_t v : {FourCC("ONE "), FourCC("ON  "), FourCC("TYP2"), FourCC("DDP "), FourCC("OFF "), FourCC("OFF ")})
        w.encodeInt(int32_t(v));
    putLong(uint32_t(candidates.size()));
    for (const Candidate& c : candidates) {
        w.encodeInt(c.kind);
        putLong(c.block);
        objects.encodeString(QStringLiteral("Track"));
        objects.encodeString(QString::fromLatin1(c.name));
        putLong(uint32_t(c.bits.size()));
        for (uint64_t b : c.bits)
            w.encodeUnsignedLongLong(b);
    }
    w.encodeInt(selection);
    if (version >= 11)
        w.encodeChar(1);
    if (version >= 12)
        w.encodeInt(int32_t(FourCC("HD  ")));
    return w.archiverData();
}

TEST(FormatterDocumentRecord, DefaultsOfANewRun)
{
    FormatterDocumentRecord r;
    EXPECT_EQ(r.discName(), QStringLiteral("DVD_VIDEO"));
    EXPECT_EQ(r.dvdStandard(), FourCC("SD  "));
    EXPECT_EQ(r.discMedia(), FourCC("4.7G"));
    EXPECT_EQ(r.regionCodes(), 0x40u);
    EXPECT_EQ(r.losslessLinking(), FourCC("ON  "));
    EXPECT_EQ(r.tapeFormat(), FourCC("    "));
    EXPECT_TRUE(r.withJolietExtensions());
    EXPECT_EQ(r.selectedLayerbreakTag(), -1);
    EXPECT_FALSE(r.discNameSet());
}

TEST(FormatterDocumentRecord, SettersWithSideEffects)
{
    QTemporaryDir dir;
    FormatterDocumentRecord r;
    r.setDiscName(QStringLiteral("/projects/My Movie.qavproj"));
    EXPECT_EQ(r.discName(), QStringLiteral("My Movie"));
    EXPECT_EQ(r.projectName(), QStringLiteral("My Movie"));
    EXPECT_TRUE(r.discNameSet());

    r.setVideoTSBlockCount(77);
    r.setInputPath(dir.path());
    EXPECT_EQ(r.inputPath(), dir.path());
    EXPECT_EQ(r.videoTSBlockCount(), 77u);
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    r.setInputPath(file.fileName()); // a file, not a folder
    EXPECT_TRUE(r.inputPath().isEmpty());
    EXPECT_EQ(r.videoTSBlockCount(), 0u);

    r.setDiscBlockCount(5000);
    r.setWithData(false);
    EXPECT_EQ(r.videoTSBlockCount(), 5000u);

    r.addLayerbreakEntry(0, QStringLiteral("T"), 10, QStringLiteral("m1"), false, false);
    EXPECT_EQ(r.selectedLayerbreakTag(), -1);
    r.addLayerbreakEntry(0, QStringLiteral("T"), 20, QStringLiteral("m2"), true, false);
    EXPECT_EQ(r.selectedLayerbreakTag(), 2); // the new count
}

TEST(FormatterDocumentRecord, LayoutFileRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VIDEO_TS/Movie.layout"));
    QDir().mkpath(dir.filePath(QStringLiteral("VIDEO_TS")));

    FormatterDocumentRecord r;
    r.setDiscName(QStringLiteral("Movie"));
    r.setProviderIdentifier(QStringLiteral("Provider"));
    r.setVolumeCreationTime(QDateTime(QDate(2026, 12, 13), QTime(8, 0, 0), Qt::UTC));
    r.setInputPath(dir.path());
    r.setDataInputPath(QStringLiteral("/data"));
    r.setDiscMedia(FourCC("8_5G"));
    r.setDiscLayerCount(FourCC("TWO "));
    r.setDiscCGMS(FourCC("PROH"));
    r.setMacrovisionLevel(FourCC("TYP1"));
    r.setRegionCodes(0xFE);
    r.setSeamlessLayerBreak(true);
    r.setDVDStandard(FourCC("SD  "));
    r.addLayerbreakEntry(1, QStringLiteral("Track A"), 1000, QStringLiteral("Ch 2"), true, false);
    r.addLayerbreakEntryBit(1, 1000, (uint64_t(3) << 14) | 99);
    r.addLayerbreakEntry(-1, QStringLiteral("data"), 9999, QStringLiteral("file"), false, false);
    r.setImageFilePath(QStringLiteral("/image.img"));
    r.setDiscBlockCount(123);
    ASSERT_TRUE(r.writeToFile(path, QStringLiteral("Layout")));
    EXPECT_EQ(r.layerbreakArray()->size(), 1u); // DVD-ROM candidates never reach the file

    FormatterDocumentRecord back;
    back.setImageFilePath(QStringLiteral("/kept.img"));
    back.setDiscBlockCount(42);
    ASSERT_TRUE(back.readFromFile(path, QString(), false));
    EXPECT_EQ(back.discName(), QStringLiteral("Movie"));
    EXPECT_EQ(back.providerIdentifier(), QStringLiteral("Provider"));
    EXPECT_EQ(back.volumeCreationTime(), r.volumeCreationTime());
    EXPECT_EQ(back.inputPath(), dir.path());
    EXPECT_EQ(back.dataInputPath(), QStringLiteral("/data"));
    EXPECT_EQ(back.discMedia(), FourCC("8_5G"));
    EXPECT_EQ(back.discLayerCount(), FourCC("TWO "));
    EXPECT_EQ(back.discCGMS(), FourCC("PROH"));
    EXPECT_EQ(back.macrovisionLevel(), FourCC("TYP1"));
    EXPECT_EQ(back.regionCodes(), 0xFEu);
    EXPECT_TRUE(back.seamlessLayerBreak());
    EXPECT_EQ(back.dvdStandard(), FourCC("SD  "));
    EXPECT_TRUE(back.discNameSet());
    // Not saved: kept as they were.
    EXPECT_EQ(back.imageFilePath(), QStringLiteral("/kept.img"));
    EXPECT_EQ(back.discBlockCount(), 42u);
    ASSERT_EQ(back.layerbreakArray()->size(), 1u);
    const tLayerbreakRecord& c = back.layerbreakArray()->GetRecord(0);
    EXPECT_EQ(c.kind, 1);
    EXPECT_EQ(c.block, 1000u);
    EXPECT_EQ(c.trackName, QStringLiteral("Track A"));
    EXPECT_FALSE(c.isDefault); // default flags are not stored
    EXPECT_EQ(c.switchBits, (std::vector<uint64_t>{(uint64_t(3) << 14) | 99}));
    EXPECT_EQ(back.selectedLayerbreakTag(), 1);
}

TEST(FormatterDocumentRecord, OlderVersionsAndTheOtherIntegerEncoding)
{
    struct Case {
        uint32_t version;
        LongCode code;
        bool seamless;
        uint32_t standard;
    } cases[] = {
        {12, LongCode::Int, true, FourCC("HD  ")},
        {11, LongCode::Long, true, FourCC("UNK ")},
        {10, LongCode::Long, false, FourCC("UNK ")},
    };
    for (const Case& c : cases) {
        FormatterDocumentRecord r;
        ASSERT_TRUE(r.readLayoutData(handWrittenLayout(c.version, c.code, {{2, 50, "m", {1, 2}}}, -2), true))
            << c.version;
        EXPECT_EQ(r.seamlessLayerBreak(), c.seamless);
        EXPECT_EQ(r.dvdStandard(), c.standard);
        EXPECT_EQ(r.regionCodes(), 0xFEu);
        EXPECT_EQ(r.selectedLayerbreakTag(), -1); // a stored -2 reads back as -1
        ASSERT_EQ(r.layerbreakArray()->size(), 1u);
        EXPECT_TRUE(r.layerbreakArray()->GetRecord(0).isHD);
    }
}

TEST(FormatterDocumentRecord, DamagedOrForeignFilesChangeNothing)
{
    const QByteArray good = handWrittenLayout(12, LongCode::Long, {{1, 5, "m", {}}}, 1);
    const QByteArray cases[] = {
        handWrittenLayout(9, LongCode::Long, {}, 1),                       // too old
        handWrittenLayout(12, LongCode::Long, {}, 1, 0x12345678),          // wrong magic
        QByteArray("definitely not a layout file"),
        good.left(good.size() - 40),                                          // cut short
    };
    for (const QByteArray& bad : cases) {
        FormatterDocumentRecord r;
        r.setProviderIdentifier(QStringLiteral("mine"));
        r.addLayerbreakEntry(3, QStringLiteral("T"), 7, QStringLiteral("keep"), true, false);
        EXPECT_FALSE(r.readLayoutData(bad, false));
        EXPECT_FALSE(r.readMarkersFromLayoutData(bad, false, true, false, false));
        EXPECT_EQ(r.providerIdentifier(), QStringLiteral("mine"));
        EXPECT_EQ(r.layerbreakArray()->size(), 1u);
        EXPECT_EQ(r.selectedLayerbreakTag(), 1);
    }
    FormatterDocumentRecord r;
    EXPECT_FALSE(r.readFromFile(QStringLiteral("/nonexistent/x.layout"), QString(), false));
}

TEST(FormatterDocumentRecord, MarkersOfAnHDFileFollowTheSDOnes)
{
    FormatterDocumentRecord r;
    r.addLayerbreakEntry(1, QStringLiteral("SD"), 10, QStringLiteral("sd1"), false, false);
    r.addLayerbreakEntry(1, QStringLiteral("SD"), 20, QStringLiteral("sd2"), false, false);
    r.setSelectedLayerbreakTag(1);
    r.setMacrovisionLevel(FourCC("OFF "));
    const QByteArray hd = handWrittenLayout(12, LongCode::Long, {{1, 5, "hd1", {}}, {1, 6, "hd2", {}}}, 2);
    ASSERT_TRUE(r.readMarkersFromLayoutData(hd, /*H*/ true, /*C*/ false, /*P*/ true, /*D*/ false));
    ASSERT_EQ(r.layerbreakArray()->size(), 4u);
    EXPECT_EQ(r.layerbreakArray()->GetRecord(3).name, QStringLiteral("hd2 (HVDVD_TS)"));
    EXPECT_TRUE(r.layerbreakArray()->GetRecord(3).isHD);
    EXPECT_EQ(r.selectedLayerbreakTag(), 2 + 2); // base (two SD candidates) + stored 2
    EXPECT_EQ(r.macrovisionLevel(), FourCC("TYP2")); // the only setting taken
    EXPECT_EQ(r.discMedia(), FourCC("4.7G"));       // others are not
}

TEST(FormatterDocumentRecord, MarkerSelectionTable)
{
    struct Case {
        bool C;
        int32_t S;
        bool D, P, H;
        int32_t F;
        int32_t want;
        int markedIndex; // 0-based index of the marked candidate, -1 for none
    } cases[] = {
        {false, -1, true, true, false, 1, -1, -1},
        {false, -2, true, false, false, 1, 2 + 1, 2},
        {false, -2, true, false, false, -1, -1, -1},
        {false, -2, false, true, false, 2, 2 + 2, 3},
        {false, -2, false, true, false, -2, -2, -1},
        {false, -2, false, false, false, 1, -2, -1},
        {false, 2, false, true, false, 1, 2 + 1, -1},
        {false, 2, false, false, false, 1, 2, -1},
        {true, -1, true, false, false, 2, -1, -1},
        {true, 3, true, false, false, 2, 2, -1},
        {true, -2, false, false, false, 1, 1, 0},
        {true, -2, false, true, false, 1, -2, -1},
        {true, -2, false, true, true, 2, 2, 1},
        {true, 5, false, false, false, 1, 1, -1},
        {true, 5, false, true, false, 1, 5, -1},
    };
    for (const Case& c : cases) {
        FormatterDocumentRecord r;
        r.addLayerbreakEntry(1, QStringLiteral("SD"), 10, QStringLiteral("a"), false, false);
        r.addLayerbreakEntry(1, QStringLiteral("SD"), 20, QStringLiteral("b"), false, false);
        r.setSelectedLayerbreakTag(c.S);
        const QByteArray file = handWrittenLayout(12, LongCode::Long, {{1, 5, "x", {}}, {1, 6, "y", {}}}, c.F);
        ASSERT_TRUE(r.readMarkersFromLayoutData(file, c.H, c.C, c.P, c.D));
        EXPECT_EQ(r.selectedLayerbreakTag(), c.want) << "C=" << c.C << " S=" << c.S << " D=" << c.D << " P=" << c.P;
        for (size_t i = 0; i < r.layerbreakArray()->size(); ++i)
            EXPECT_EQ(r.layerbreakArray()->GetRecord(i).isDefault, int(i) == c.markedIndex)
                << "C=" << c.C << " S=" << c.S << " index " << i;
    }
}

TEST(FormatterDocumentRecord, LayerbreakPosition)
{
    CVOBLayout layout;
    layout.table.GenerateVOBTableForVIDEO_TS(
        {{"VIDEO_TS.IFO", 300, 10}, {"VTS_01_0.IFO", 400, 10}, {"VTS_01_1.VOB", 410, 5000}});
    layout.array.BuildVOBArray(layout.table);
    const CVOBLayout* l = &layout;

    FormatterDocumentRecord r;
    r.addLayerbreakEntry(1, QStringLiteral("T"), 1000, QStringLiteral("m"), false, false);
    r.addLayerbreakEntryBit(1, 1000, (uint64_t(2) << 14) | 5);
    std::vector<uint32_t> locs, offs;
    EXPECT_EQ(r.getLayerbreakPos(0, 10000, locs, offs, l), 1300);
    EXPECT_EQ(locs, std::vector<uint32_t>{302});
    EXPECT_EQ(offs, std::vector<uint32_t>{5});

    r.setSelectedLayerbreakTag(0);
    locs.clear();
    EXPECT_EQ(r.getLayerbreakPos(0, 10000, locs, offs, l), -1);
    r.setSelectedLayerbreakTag(1);
    r.setSeamlessLayerBreak(true);
    locs.clear();
    offs.clear();
    EXPECT_EQ(r.getLayerbreakPos(0, 10000, locs, offs, l), 1300);
    EXPECT_TRUE(locs.empty() && offs.empty());
    r.setSelectedLayerbreakTag(7); // beyond the candidates
    EXPECT_EQ(r.getLayerbreakPos(0, 10000, locs, offs, l), -1);
}

} // namespace
