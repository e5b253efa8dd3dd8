// The build's layout file: layer-break candidates over title sets made from synthetic tables, the
// size warning, where a break position falls among the VIDEO_TS files, the diagnostic dump, and a
// fixture build whose layout file a windowless formatter document reads back and prepares.
#include "CompilerTestSupport.h"

#include "Compiler/BuildLayoutFile.h"
#include "Compiler/CPGCI.h"
#include "Compiler/CVtsi.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "IfoTestSupport.h"
#include "Runtime/UserDefaults.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBuilder/Formatter/CDVDFormatter.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"

#include <QFileInfo>
#include <cstdio>

using namespace CompilerTest;

namespace {

struct LayoutCell {
    uint32_t firstVobu;
    uint8_t blockMode = 0; // 0 none, 1 first, 2 middle, 3 last cell of an angle block
};

// A title set whose title PGC plays the cells; menus only when cells is empty.
std::unique_ptr<CVtsi> makeTitleSet(const std::vector<LayoutCell>& cells, uint32_t titleVOBSectors)
{
    auto vtsi = std::make_unique<CVtsi>();
    vtsi->mPTTSrpt.SetTTuSRPs(1);
    vtsi->mPTTSrpt.SetPttSRPs(0, 0, 1);
    vtsi->TitlePGCs().SetNumPGCs(1, 0, 0);
    CPGCI& pgc = *vtsi->TitlePGCs().GetPGCI(0);
    pgc.SetNumCells(uint16_t(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i) {
        uint8_t* record = pgc.mCPbit.Record(uint16_t(i));
        record[0] = uint8_t(cells[i].blockMode << 6);
        IfoBytes::Put32(record + 8, cells[i].firstVobu);
    }
    vtsi->TimeMaps().SetNumMaps(1);
    vtsi->SetTitleVOBLength(titleVOBSectors);
    EXPECT_EQ(vtsi->PreCompile(), 0u);
    return vtsi;
}

// A track of the project with one cell marker per name; the flagged ones are layer breaks.
DVDOID addTrackWithMarkers(DVDCompileProjectInMemory& project, const QString& name,
                           const std::vector<std::pair<QString, bool>>& markers)
{
    DVDCompileProjectInMemory::Object track;
    track.classID = DVDCompileProject::kTrackClassID;
    track.name = name;
    track.duration = 27027000ull * 5 * markers.size();
    track.videoStreams.push_back({project.add({}), true, {}});
    for (size_t i = 0; i < markers.size(); ++i) {
        DVDCompileProjectInMemory::Object marker;
        marker.classID = eDVDMarker_CLASSID;
        marker.name = markers[i].first;
        marker.pos = 27027000ull * 5 * i;
        const DVDOID id = project.add(marker);
        project.layerBreakMarkers[id] = markers[i].second;
        track.markers.push_back(id);
    }
    return project.add(track);
}

struct TmpController : CCompileController {
    TmpController(DVDCompileProject* project, const QString& target) : CCompileController(project, target, nullptr, 0, 0) {}
};

uint32_t vobs(CVtsi& vtsi) { return vtsi.mVtsiMat.Field32(CVtsiMat::kVTSVobs); }
uint32_t lastSector(CVtsi& vtsi) { return vtsi.mVtsiMat.Field32(CVtsiMat::kLastSectorOfVTS); }

class LayoutTest : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        FormatterDocument::setDeviceListSource([](std::vector<CFormatterDevice*>&) {});
        document = std::make_unique<FormatterDocument>();
    }
    void TearDown() override
    {
        document.reset();
        FormatterDocument::setDeviceListSource(nullptr);
        LogFixture::TearDown();
    }
    const CLayerbreakArray& candidates() const { return *document->record()->layerbreakArray(); }

    DVDCompileProjectInMemory project;
    std::unique_ptr<FormatterDocument> document;
};

} // namespace

TEST_F(LayoutTest, EveryCellStartOfATitleIsACandidateWithTheSeamlessFlagsOfItsBoundary)
{
    const DVDOID track = addTrackWithMarkers(project, QStringLiteral("Movie"),
                                             {{QStringLiteral("Chapter 1"), false},
                                              {QStringLiteral("Chapter 2"), false},
                                              {QStringLiteral("Chapter 3"), false}});
    auto vts = makeTitleSet({{0}, {400}, {900}}, 1200);
    const uint32_t vmgLast = 99;
    CCompileController::AddLayerbreakCandidates(*document, project, vmgLast, {{vts.get(), track}});

    ASSERT_EQ(candidates().size(), 3u);
    const uint32_t start = vmgLast + 1;
    const uint32_t expectedBlocks[] = {start, start + vobs(*vts) + 400, start + vobs(*vts) + 900};
    const char* names[] = {"Chapter 1", "Chapter 2", "Chapter 3"};
    for (size_t i = 0; i < 3; ++i) {
        const tLayerbreakRecord& r = candidates().GetRecord(i);
        EXPECT_EQ(r.kind, 1) << "title-set index 0 arrives as title set 1";
        EXPECT_EQ(r.block, expectedBlocks[i]) << i;
        EXPECT_EQ(r.trackName, QStringLiteral("Movie"));
        EXPECT_EQ(r.name, QString::fromLatin1(names[i]));
        EXPECT_FALSE(r.isDefault);
    }
    // The first cell starts the title: no flag to clear. The others carry the IFO and BUP address of
    // their boundary's seamless flag, counted from the title set's first bit in the volume.
    EXPECT_TRUE(candidates().GetRecord(0).switchBits.empty());
    for (uint8_t c = 1; c < 3; ++c) {
        std::vector<unsigned long long> expected;
        vts->FillSeamBits(c, expected, 100ull * 16384);
        ASSERT_EQ(expected.size(), 2u);
        EXPECT_EQ(candidates().GetRecord(c).switchBits, std::vector<uint64_t>(expected.begin(), expected.end())) << int(c);
    }
    EXPECT_EQ(document->record()->selectedLayerbreakTag(), -1);
}

TEST_F(LayoutTest, OnlyTheFirstFlaggedMarkerIsTheDefaultAndAngleBlocksGiveOneEntry)
{
    // Title set 1: the second marker is flagged. Title set 2: an angle block of two cells between two
    // plain cells; its flagged marker comes later and stays a plain candidate.
    const DVDOID first = addTrackWithMarkers(project, QStringLiteral("One"),
                                             {{QStringLiteral("A"), false}, {QStringLiteral("B"), true}});
    const DVDOID second = addTrackWithMarkers(project, QStringLiteral("Two"),
                                              {{QStringLiteral("C"), false},
                                               {QStringLiteral("Angles"), false},
                                               {QStringLiteral("D"), true}});
    auto vts1 = makeTitleSet({{0}, {300}}, 600);
    auto vts2 = makeTitleSet({{0}, {200, 1}, {260, 3}, {500}}, 800);
    CCompileController::AddLayerbreakCandidates(*document, project, 9, {{vts1.get(), first}, {vts2.get(), second}});

    ASSERT_EQ(candidates().size(), 5u);
    const uint32_t start2 = 10 + lastSector(*vts1) + 1;
    struct Expected {
        int32_t kind;
        const char* name;
        uint32_t block;
        bool isDefault;
    } expected[] = {
        {1, "A", 10, false},
        {1, "B", 10 + vobs(*vts1) + 300, true},
        {2, "C", start2, false},
        {2, "Angles", start2 + vobs(*vts2) + 200, false}, // the angle block's first cell only
        {2, "D", start2 + vobs(*vts2) + 500, false},      // flagged, but a default exists already
    };
    for (size_t i = 0; i < 5; ++i) {
        const tLayerbreakRecord& r = candidates().GetRecord(i);
        EXPECT_EQ(r.kind, expected[i].kind) << i;
        EXPECT_EQ(r.name, QString::fromLatin1(expected[i].name)) << i;
        EXPECT_EQ(r.block, expected[i].block) << i;
        EXPECT_EQ(r.isDefault, expected[i].isDefault) << i;
    }
    EXPECT_EQ(document->record()->selectedLayerbreakTag(), 2);
}

TEST_F(LayoutTest, AMenusOnlyTitleSetGivesNoEntryButMovesTheBlockCount)
{
    const DVDOID track = addTrackWithMarkers(project, QStringLiteral("Late"), {{QStringLiteral("Start"), false}});
    auto menusOnly = makeTitleSet({}, 0);
    auto titled = makeTitleSet({{0}}, 100);
    CCompileController::AddLayerbreakCandidates(*document, project, 20, {{menusOnly.get(), 0}, {titled.get(), track}});

    ASSERT_EQ(candidates().size(), 1u);
    EXPECT_EQ(candidates().GetRecord(0).kind, 2);
    EXPECT_EQ(candidates().GetRecord(0).block, 21 + lastSector(*menusOnly) + 1);
}

TEST_F(LayoutTest, AVolumeLargerThanTheDiscIsAWarningWithTheExcessInMegabytes)
{
    TmpController controller(&project, QDir::temp().filePath(QStringLiteral("unused")));
    const uint32_t capacity = CDVDFormatter::GetBlockSizeForMedia(FourCC("4.7G"));
    ASSERT_GT(capacity, 0u);

    document->record()->setDiscMedia(FourCC("4.7G"));
    document->record()->setDiscBlockCount(capacity);
    controller.CheckLayoutVolumeFits(*document);
    EXPECT_TRUE(log->texts().isEmpty());

    // 100 blocks over: 100 / 512 MiB, "%3.1f".
    document->record()->setDiscBlockCount(capacity + 100);
    controller.CheckLayoutVolumeFits(*document);
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].text, messageText(CCompileController::COMP_PROJ_TOO_LARGE_LOG_MSG, QStringLiteral("0.2")));
    EXPECT_EQ(log->lines()[0].flag, 1) << "a warning, not an error";

    // The caller's formatter document decides the medium: a single-layer disc's size check against a
    // two-layer medium passes.
    log->clear();
    FormatterDocument caller;
    caller.record()->setDiscMedia(FourCC("8_5G"));
    controller.SetFormatterDoc(&caller);
    controller.CheckLayoutVolumeFits(*document);
    EXPECT_TRUE(log->texts().isEmpty());
}

namespace {

// A VIDEO_TS folder of files of the given sizes (bytes 0, 1, 2, … in each, so a dump shows where it is).
void writeSizedFile(const QString& path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray data(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        data[i] = char(i & 0xFF);
    f.write(data);
}

void writeVmgi(const QString& path, uint32_t lastSector, uint16_t titleSets, qint64 size)
{
    QByteArray data(size, '\0');
    auto* b = reinterpret_cast<uint8_t*>(data.data());
    std::memcpy(b, "DVDVIDEO-VMG", 12);
    IfoBytes::Put32(b + 0x0C, lastSector);
    IfoBytes::Put16(b + 0x3E, titleSets);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST_F(LayoutTest, ABreakPositionIsFoundInItsFileAndRefusedInsideTheVMG)
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/out");
    TmpController controller(&project, target);
    QDir().mkpath(controller.VideoTSPath());
    const QDir v(controller.VideoTSPath());
    writeVmgi(v.filePath(QStringLiteral("VIDEO_TS.IFO")), 9, 1, 2048);
    writeSizedFile(v.filePath(QStringLiteral("VIDEO_TS.VOB")), 4096);
    writeSizedFile(v.filePath(QStringLiteral("VIDEO_TS.BUP")), 2048);
    writeSizedFile(v.filePath(QStringLiteral("VTS_01_0.IFO")), 4096);
    writeSizedFile(v.filePath(QStringLiteral("VTS_01_1.VOB")), 10240);
    writeSizedFile(v.filePath(QStringLiteral("VTS_01_2.VOB")), 2048);
    writeSizedFile(v.filePath(QStringLiteral("VTS_01_0.BUP")), 4096);
    const long long vmg = 2048 + 4096 + 2048;
    const BuildLayoutFile::Volume volume{BuildLayoutFile::kVideoTSFiles, controller.VideoTSPath(), 1};
    const auto locate = [&volume](long long offset, unsigned long long& fileOffset, QString* name) {
        return BuildLayoutFile::LocateInVolume(volume, offset, fileOffset, name);
    };

    struct Case {
        long long offset;
        uint32_t status;
        const char* file;
        unsigned long long fileOffset;
    } cases[] = {
        {0, CCompileController::GENERAL_ERR, nullptr, 0},
        {vmg - 1, CCompileController::GENERAL_ERR, nullptr, 0}, // the last byte of VIDEO_TS.BUP
        {vmg, 0, "VTS_01_0.IFO", 0},
        {vmg + 4096, 0, "VTS_01_1.VOB", 0},
        {vmg + 4096 + 10240 + 5, 0, "VTS_01_2.VOB", 5},
        {vmg + 4096 + 10240 + 2048 + 4095, 0, "VTS_01_0.BUP", 4095},
        {vmg + 4096 + 10240 + 2048 + 4096, CCompileController::GENERAL_ERR, nullptr, 0},
    };
    for (const Case& c : cases) {
        unsigned long long fileOffset = 12345;
        QString name;
        EXPECT_EQ(locate(c.offset, fileOffset, &name), c.status) << c.offset;
        if (c.file) {
            EXPECT_EQ(name, QString::fromLatin1(c.file)) << c.offset;
            EXPECT_EQ(fileOffset, c.fileOffset) << c.offset;
        }
    }
    unsigned long long fileOffset = 0;
    EXPECT_EQ(locate(vmg, fileOffset, nullptr), CCompileController::GENERAL_ERR);
    EXPECT_EQ(BuildLayoutFile::FileSize(volume.folder, QStringLiteral("VTS_01_1.VOB")), 10240u);
    EXPECT_EQ(BuildLayoutFile::FileSize(volume.folder, QStringLiteral("VTS_01_3.VOB")), ~uint64_t(0));

    // A missing BUP of the title set refuses every position after its IFO and VOBs.
    QFile::remove(v.filePath(QStringLiteral("VTS_01_0.BUP")));
    QString name;
    EXPECT_EQ(locate(vmg + 4096 + 10240 + 2048, fileOffset, &name),
              CCompileController::GENERAL_ERR);
    EXPECT_EQ(name, QStringLiteral("VTS_01_0.BUP"));

    // The dump: one record inside the VOB (printed with 8 lines of bytes), one inside the VMG (left out).
    writeSizedFile(v.filePath(QStringLiteral("VTS_01_0.BUP")), 4096);
    document->addLayerbreakEntry(0, QStringLiteral("Movie"), uint32_t((vmg + 4096 + 2048) / 2048),
                                 QStringLiteral("Chapter 2"), false, false);
    document->addLayerbreakEntry(0, QStringLiteral("Movie"), 1, QStringLiteral("In the VMG"), false, false);
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    controller.DumpLayerBreakInfo(document.get(), out);
    std::rewind(out);
    QByteArray printed;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, out))
        printed.append(buffer, qsizetype(n));
    std::fclose(out);
    const QString text = QString::fromLatin1(printed);
    EXPECT_TRUE(text.contains(QStringLiteral("-------Layer Break Dump Start---------")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nBreak #0 : Movie:Chapter 2\t File:VTS_01_1.VOB\t ByteOffset:2048 \t BlockOffset:1\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("In the VMG")));
    EXPECT_TRUE(text.contains(QStringLiteral("0000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ................\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("0070: 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F pqrstuvwxyz{|}~.\n")));
    EXPECT_TRUE(text.contains(QString(91, QLatin1Char('*'))));
}

namespace {

QByteArray writeTable(const QString& path, CDVDClass& table)
{
    {
        CStdFile out(path.toUtf8().constData(), CStdFile::kModeCreateTruncate);
        if (table.WriteTo(out) != 0)
            return {};
    }
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

} // namespace

// A built VIDEO_TS made by hand (the title set's IFO and BUP written by CVtsi, its VOB of the
// size the MAT gives): the build's layout step leaves a layout file that a windowless document
// reads back with the same candidates and prepares to the size the formatter computes.
TEST_F(LayoutTest, TheLayoutFileOfAFixtureBuildReadsBackAndPreparesToTheFormattersSize)
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/out");
    project.diskName = QStringLiteral("FIXTURE");
    auto info = std::make_shared<FormatterProjectInfo>();
    info->diskName = project.diskName;
    info->mediaIndex = 4;
    info->regionCode = 0xFF;
    project.formatterInfo = info;
    const DVDOID track = addTrackWithMarkers(project, QStringLiteral("Movie"),
                                             {{QStringLiteral("Chapter 1"), false},
                                              {QStringLiteral("Chapter 2"), true},
                                              {QStringLiteral("Chapter 3"), false}});
    project.addTitleSet({track});
    QDir().mkpath(target);
    TmpController controller(&project, target);
    ASSERT_EQ(controller.PreCompile(), 0u);
    ASSERT_EQ(controller.Mapper().GetTrackIDForVTS(0), track);

    const QDir v(controller.VideoTSPath());
    auto vts = makeTitleSet({{0}, {400}, {900}}, 1200);
    const QByteArray ifo = writeTable(v.filePath(QStringLiteral("VTS_01_0.IFO")), *vts);
    ASSERT_FALSE(ifo.isEmpty());
    ASSERT_FALSE(writeTable(v.filePath(QStringLiteral("VTS_01_0.BUP")), *vts).isEmpty());
    writeSizedFile(v.filePath(QStringLiteral("VTS_01_1.VOB")), qint64(vts->GetTitleVOBLength()) * 2048);
    writeVmgi(v.filePath(QStringLiteral("VIDEO_TS.IFO")), 1, 1, 2048);
    writeVmgi(v.filePath(QStringLiteral("VIDEO_TS.BUP")), 1, 1, 2048);

    log->clear();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(controller.WriteLayoutInfoFile(nullptr), 0u);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "no dump unless asked for";
    EXPECT_TRUE(log->texts().contains(messageText(CCompileController::COMP_WRITING_LAYOUT_INFO_LOG_MSG)));
    const QString layout = v.filePath(QStringLiteral("FIXTURE.layout"));
    ASSERT_TRUE(QFileInfo(layout).isFile());
    EXPECT_TRUE(FormatterDocumentRegistry::shared().documents().empty()) << "closing ends the document";

    // What the step should have offered: the same tables, the VMG ending at sector 1.
    FormatterDocument expected;
    CCompileController::AddLayerbreakCandidates(expected, project, 1, {{vts.get(), track}});

    FormatterDocument reader;
    ASSERT_TRUE(reader._doReadLayoutFile(target, false));
    const CLayerbreakArray& read = *reader.record()->layerbreakArray();
    const CLayerbreakArray& want = *expected.record()->layerbreakArray();
    ASSERT_EQ(read.size(), 3u);
    ASSERT_EQ(read.size(), want.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read.GetRecord(i).kind, want.GetRecord(i).kind) << i;
        EXPECT_EQ(read.GetRecord(i).block, want.GetRecord(i).block) << i;
        EXPECT_EQ(read.GetRecord(i).trackName, want.GetRecord(i).trackName) << i;
        EXPECT_EQ(read.GetRecord(i).name, want.GetRecord(i).name) << i;
        EXPECT_EQ(read.GetRecord(i).switchBits, want.GetRecord(i).switchBits) << i;
    }
    EXPECT_EQ(reader.record()->selectedLayerbreakTag(), 2) << "the flagged second chapter is the default";
    EXPECT_EQ(reader.record()->inputPath(), target);
    EXPECT_EQ(reader.record()->regionCodes(), 0u) << "the disc plays everywhere: no region excluded";

    // The seam-bit addresses name the seamless flags of PGC 1's cells in the IFO written.
    const tLayerbreakRecord& second = read.GetRecord(1);
    ASSERT_EQ(second.switchBits.size(), 2u);
    const uint64_t titleSetBit = uint64_t(1 + 1) * 16384;
    const uint64_t ifoByte = (second.switchBits[0] - titleSetBit) / 8;
    ASSERT_LT(ifoByte, uint64_t(ifo.size()));
    EXPECT_EQ(IfoBytes::Get32(reinterpret_cast<const uint8_t*>(ifo.constData()) + ifoByte + 8), 400u);

    // Asked for, the step prints the candidates with the bytes at each.
    Platform::UserDefaults::standard().setBool(true, QStringLiteral("VEZIDumpLayerBreakInfo"));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(controller.WriteLayoutInfoFile(nullptr), 0u);
    std::fflush(stdout);
    const std::string dump = ::testing::internal::GetCapturedStdout();
    Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("VEZIDumpLayerBreakInfo"));
    EXPECT_NE(dump.find("Break #1 : Movie:Chapter 2\t File:VTS_01_1.VOB\t ByteOffset:"), std::string::npos) << dump;

    // The size: what the formatter itself computes for the folder.
    CUDFDVDFormatter formatter(nullptr);
    formatter.SetDVDStandard(FourCC("SD  "));
    formatter.SetDiscMedia(FourCC("4.7G"));
    formatter.ClearDirectoryStructure();
    formatter.AddContentOfFSRef(target.toStdString(), true, false, false);
    formatter.Prepare();
    ASSERT_GT(formatter.GetDiscBlockCount(), 1200u);
    EXPECT_EQ(reader.record()->discBlockCount(), formatter.GetDiscBlockCount());
    EXPECT_EQ(reader.record()->videoTSBlockCount(), formatter.GetVideoTSBlockCount());
}
