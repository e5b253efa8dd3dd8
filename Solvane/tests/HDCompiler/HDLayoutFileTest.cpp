// The HD build's layout file: a fixture HVDVD_TS (the information files written by the HD tables,
// the EVOs as files of the sizes the tables give) over which the controller's layout step runs on a
// worker thread, as the build thread runs it. A windowless formatter document reads the layout file
// back; the candidates' blocks and seam bits are checked against the files themselves, the dump
// against the bytes at each break. Then the break positions among the files, the size check, the
// layout file's name from the project's, and a layout file that cannot be written.
#include "../Compiler/CompilerTestSupport.h"

#include "Compiler/BuildLayoutFile.h"
#include "HDCompiler/CHDCompileController.h"
#include "HDCompiler/CHDVmgi.h"
#include "HDCompiler/CHDVtsi.h"
#include "HDTestFiles.h"
#include "Runtime/UserDefaults.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBuilder/Formatter/CDVDFormatter.h"

#include <QFileInfo>

using namespace CompilerTest;

namespace {

struct HDLayoutCell {
    uint32_t firstVobu;
    uint8_t blockMode = 0; // 0 none, 1 first, 2 middle, 3 last cell of an angle block
};

// A file of size bytes, byte i holding i & 0xFF, so that a dump shows where it is.
void hdLayoutWriteFile(const QString& path, qint64 size)
{
    QByteArray data(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        data[i] = char(i & 0xFF);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), size);
}

// A track with one cell marker per name; the flagged ones are layer-break markers.
DVDOID hdLayoutTrack(DVDCompileProjectInMemory& project, const QString& name,
                     const std::vector<std::pair<QString, bool>>& markers)
{
    constexpr uint64_t kFiveSeconds = 900900ull * 150;
    DVDCompileProjectInMemory::Object track;
    track.classID = DVDCompileProject::kTrackClassID;
    track.name = name;
    track.duration = kFiveSeconds * markers.size();
    track.videoStreams.push_back({project.add({}), true, {}});
    for (size_t i = 0; i < markers.size(); ++i) {
        DVDCompileProjectInMemory::Object marker;
        marker.classID = eDVDMarker_CLASSID;
        marker.name = markers[i].first;
        marker.pos = kFiveSeconds * i;
        const DVDOID id = project.add(marker);
        project.layerBreakMarkers[id] = markers[i].second;
        track.markers.push_back(id);
    }
    return project.add(track);
}

// The controller's layout step over the tables that the test makes and writes, as the write step
// leaves them.
class HDLayoutController : public CHDCompileController {
public:
    using CHDCompileController::CHDCompileController;

    uint32_t map() { return mMapper.BuildMap(mProject, 1, 0); }

    // The manager's set: its IFO and BUP, and a menu EVO that makes the set `sectors` long.
    void writeManager(uint16_t titleSets, uint32_t sectors)
    {
        CHDVmgi& vmgi = *mVmgi;
        ASSERT_EQ(vmgi.SetNumVTSs(titleSets), 0u);
        ASSERT_EQ(vmgi.PreCompile(), 0u);
        const uint32_t ifoSectors = vmgi.mVmgiMat.Field32(CHDVmgiMat::kLastSectorOfIFO) + 1;
        ASSERT_LT(2 * ifoSectors, sectors);
        vmgi.SetVOBBlockLength(sectors - 2 * ifoSectors);
        ASSERT_EQ(vmgi.PreCompile(), 0u);
        ASSERT_EQ(vmgi.WriteFiles(HDVideoFolder()), 0u);
        hdLayoutWriteFile(folder().filePath(QStringLiteral("HV000M02.EVO")), qint64(vmgi.GetVOBBlockLength()) * 2048);
    }

    // A title set whose PGC 1 plays the cells, its title EVOs starting at sector titleStart of the set and
    // written as parts of the given sectors.
    CHDVtsi& writeTitleSet(const std::vector<HDLayoutCell>& cells, uint32_t titleStart,
                           const std::vector<uint32_t>& parts)
    {
        auto vtsi = std::make_unique<CHDVtsi>();
        vtsi->mPTTSrpt.SetTTuSRPs(1);
        vtsi->mPTTSrpt.SetPttSRPs(0, 0, 1);
        vtsi->mVtsPgcit.SetNumPGCs(1, 0, 0);
        CHDPGCI& pgc = *vtsi->mVtsPgcit.GetPGCI(0);
        pgc.SetNumPrograms(1);
        pgc.SetNumCells(uint16_t(cells.size()));
        pgc.mPgmap.SetMapEntry(0, 1);
        for (size_t i = 0; i < cells.size(); ++i) {
            uint8_t* record = pgc.mCPbit.Record(uint16_t(i));
            record[0] = uint8_t(cells[i].blockMode << 6);
            IfoBytes::Put32(record + 8, cells[i].firstVobu);
        }
        uint32_t titleSectors = 0;
        for (const uint32_t part : parts)
            titleSectors += part;
        vtsi->SetTitleVOBLength(titleSectors);
        vtsi->SetHasMenu(true);
        vtsi->PreCompile();
        const uint32_t ifoSectors = vtsi->mVtsiMat.Field32(CHDVtsiMat::kLastSectorOfIFO) + 1;
        EXPECT_LT(ifoSectors, titleStart);
        vtsi->SetMenuVOBLength(titleStart - ifoSectors);
        EXPECT_EQ(vtsi->PreCompile(), 0u);
        EXPECT_EQ(vtsi->mVtsiMat.Field32(CHDVtsiMat::kVTSEvos), titleStart);

        const uint32_t n = uint32_t(mVtsi.size()) + 1;
        EXPECT_EQ(vtsi->WriteFiles(HDVideoFolder(), n), 0u);
        hdLayoutWriteFile(folder().filePath(QString::asprintf("HV%03uM01.EVO", n)),
                          qint64(vtsi->GetMenuVOBLength()) * 2048);
        for (size_t k = 0; k < parts.size(); ++k)
            hdLayoutWriteFile(folder().filePath(QString::asprintf("HV%03uT%02u.EVO", n, unsigned(k + 1))),
                              qint64(parts[k]) * 2048);
        mVtsi.push_back(std::move(vtsi));
        return *mVtsi.back();
    }

    QDir folder() const { return QDir(HDVideoFolder()); }
    CHDVtsi& vtsi(size_t i) { return *mVtsi[i]; }
};

class HDLayoutFileTest : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        FormatterDocument::setDeviceListSource([](std::vector<CFormatterDevice*>&) {});
        info = std::make_shared<FormatterProjectInfo>();
        info->diskName = QStringLiteral("FIXTURE");
        info->dvdStandardVersion = 2;
        info->mediaIndex = 4;
        project.formatterInfo = info;
        QDir().mkpath(target() + QStringLiteral("/HVDVD_TS"));
    }
    void TearDown() override
    {
        FormatterDocument::setDeviceListSource(nullptr);
        LogFixture::TearDown();
    }
    QString target() const { return dir.path() + QStringLiteral("/out"); }

    // Two title sets: "Movie" with four chapters, the third of three angles, its title EVOs in two
    // parts, and "Extra" of one chapter; the manager's set ends at sector 199, the first set's title
    // EVOs start at its sector 7. The second and third markers of "Movie" and the one of "Extra"
    // are flagged as layer breaks.
    void makeFixture(HDLayoutController& controller)
    {
        movie = hdLayoutTrack(project, QStringLiteral("Movie"),
                              {{QStringLiteral("Chapter 1"), false},
                               {QStringLiteral("Chapter 2"), true},
                               {QStringLiteral("Angles"), true},
                               {QStringLiteral("Chapter 4"), false}});
        extra = hdLayoutTrack(project, QStringLiteral("Extra"), {{QStringLiteral("Start"), true}});
        project.addTitleSet({movie});
        project.addTitleSet({extra});
        ASSERT_EQ(controller.map(), 0u);
        ASSERT_EQ(controller.Mapper().GetNumVTS(), 2u);
        controller.writeManager(2, 200);
        controller.writeTitleSet({{0}, {1000}, {1500, 1}, {1600, 2}, {1700, 3}, {1800}}, 7, {600, 1400});
        controller.writeTitleSet({{0}}, 5, {50});
    }

    QTemporaryDir dir;
    DVDCompileProjectInMemory project;
    std::shared_ptr<FormatterProjectInfo> info;
    DVDOID movie = 0, extra = 0;
};

uint32_t hdLayoutSetSectors(CHDVtsi& vtsi) { return vtsi.mVtsiMat.Field32(CHDVtsiMat::kLastSectorOfVTS) + 1; }

} // namespace

TEST_F(HDLayoutFileTest, TheBuildStepWritesOneCandidatePerChapterThatTheFormatterReadsBack)
{
    HDLayoutController controller(&project, target(), nullptr, 0);
    makeFixture(controller);
    const QDir folder = controller.folder();

    // On a worker thread, as the build runs it: the document is made and closed on this thread.
    Platform::UserDefaults::standard().setBool(true, QStringLiteral("VEZIDumpLayerBreakInfo"));
    ::testing::internal::CaptureStdout();
    uint32_t status = 1;
    onWorker([&] { status = controller.WriteLayoutInfoFile(); });
    std::fflush(stdout);
    const std::string dump = ::testing::internal::GetCapturedStdout();
    Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("VEZIDumpLayerBreakInfo"));
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(log->texts().contains(messageText(CHDCompileController::COMP_WRITING_LAYOUT_INFO_LOG_MSG)));
    EXPECT_FALSE(buildLog().contains(QLatin1String("could not be written"))) << buildLog().toStdString();
    ASSERT_TRUE(QFileInfo(folder.filePath(QStringLiteral("FIXTURE.layout"))).isFile());
    EXPECT_TRUE(FormatterDocumentRegistry::shared().documents().empty()) << "closing ends the document";

    FormatterDocument reader;
    ASSERT_TRUE(reader._doReadLayoutFile(target(), false));
    const CLayerbreakArray& read = *reader.record()->layerbreakArray();
    const uint32_t start2 = 200 + hdLayoutSetSectors(controller.vtsi(0));
    struct Expected {
        int32_t kind;
        const char* name;
        uint32_t block;
    } const expected[] = {
        {1, "Chapter 1", 200},
        {1, "Chapter 2", 200 + 7 + 1000},
        {1, "Angles", 200 + 7 + 1500}, // one candidate for the three angles
        {1, "Chapter 4", 200 + 7 + 1800},
        {2, "Start", start2},
    };
    ASSERT_EQ(read.size(), std::size(expected));
    for (size_t i = 0; i < read.size(); ++i) {
        const tLayerbreakRecord& r = read.GetRecord(i);
        EXPECT_EQ(r.kind, expected[i].kind) << i;
        EXPECT_EQ(r.name, QString::fromLatin1(expected[i].name)) << i;
        EXPECT_EQ(r.trackName, i < 4 ? QStringLiteral("Movie") : QStringLiteral("Extra")) << i;
        EXPECT_EQ(r.block, expected[i].block) << i;
        EXPECT_TRUE(r.isHD) << i;
        EXPECT_EQ(r.switchBits.empty(), i == 0 || i == 4) << "a title's first cell switches nothing";
    }
    // The file keeps the default as the selected candidate: each default entry selects itself, so
    // Chapter 2's tag means that neither "Angles" nor "Start", flagged after it, became one.
    EXPECT_EQ(reader.record()->selectedLayerbreakTag(), 2);
    EXPECT_EQ(reader.record()->inputPath(), target());

    // Chapter 2's switch bits name the seamless flag of PGC 1's second cell entry, in the IFO and in the
    // BUP, as volume bit positions (the first title set starts at block 200).
    const std::vector<uint8_t> ifo = HDTest::FileBytes(folder.filePath(QStringLiteral("HV001I01.IFO")));
    const std::vector<uint8_t> bup = HDTest::FileBytes(folder.filePath(QStringLiteral("HV001I01.BUP")));
    const uint64_t beforeBup = ifo.size() + QFileInfo(folder.filePath(QStringLiteral("HV001M01.EVO"))).size() +
                               (600 + 1400) * 2048ull;
    const std::vector<uint64_t>& bits = read.GetRecord(1).switchBits;
    ASSERT_EQ(bits.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const uint64_t inSet = bits[k] - 200ull * 16384;
        EXPECT_EQ(inSet % 8, 3u) << "the flag is bit 3 of the entry's first byte";
        const std::vector<uint8_t>& file = k == 0 ? ifo : bup;
        const uint64_t byte = inSet / 8 - (k == 0 ? 0 : beforeBup);
        ASSERT_LT(byte + 12, file.size()) << k;
        EXPECT_EQ(HDTest::At32(file, size_t(byte + 8)), 1000u) << "the entry's first VOBU, " << k;
    }

    // The dump: Chapter 2 (block 1207) lies 400 sectors into HV001T02.EVO, after the manager's set,
    // HV001I01.IFO, HV001M01.EVO and the 600 sectors of HV001T01.EVO.
    EXPECT_NE(dump.find("*************************-------Layer Break Dump Start---------****************************"),
              std::string::npos);
    EXPECT_NE(dump.find("\nBreak #1 : Movie:Chapter 2\t File:HV001T02.EVO\t ByteOffset:819200 \t BlockOffset:400\n"
                        "0000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ................\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("0040: 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F @ABCDEFGHIJKLMNO\n"), std::string::npos);
    EXPECT_NE(dump.find("\nBreak #0 : Movie:Chapter 1\t File:HV001I01.IFO\t ByteOffset:0 \t BlockOffset:0\n"),
              std::string::npos);
    EXPECT_NE(dump.find("\nBreak #4 : Extra:Start\t File:HV002I01.IFO\t ByteOffset:0 \t BlockOffset:0\n"),
              std::string::npos);
}

TEST_F(HDLayoutFileTest, ABreakPositionIsFoundInItsFileAfterEveryFileBeforeIt)
{
    HDLayoutController controller(&project, target(), nullptr, 0);
    makeFixture(controller);
    const QDir folder = controller.folder();
    const auto size = [&](const char* name) { return QFileInfo(folder.filePath(QString::fromLatin1(name))).size(); };
    const long long manager = 200ll * 2048;
    ASSERT_EQ(size("HV000I01.IFO") + size("HV000M02.EVO") + size("HV000I01.BUP"), manager);
    const long long set1 = manager + size("HV001I01.IFO") + size("HV001M01.EVO");
    const long long part2 = set1 + 600 * 2048;
    const long long bup1 = part2 + 1400 * 2048;
    const long long set2 = bup1 + size("HV001I01.BUP");
    const long long end = set2 + size("HV002I01.IFO") + size("HV002M01.EVO") + size("HV002T01.EVO") +
                          size("HV002I01.BUP");
    // The folder as the build's layer-break dump places positions in it.
    const BuildLayoutFile::Volume volume{BuildLayoutFile::kHVDVDTSFiles, controller.HDVideoFolder(),
                                         controller.Mapper().GetNumVTS()};
    const auto locate = [&volume](long long offset, unsigned long long& fileOffset, QString* name) {
        return BuildLayoutFile::LocateInVolume(volume, offset, fileOffset, name);
    };

    struct Case {
        long long offset;
        const char* file; // nullptr: GENERAL_ERR
        unsigned long long fileOffset;
    } const cases[] = {
        {0, nullptr, 0},
        {manager - 1, nullptr, 0}, // the last byte of HV000I01.BUP
        {manager, "HV001I01.IFO", 0},
        {set1 - 1, "HV001M01.EVO", unsigned(size("HV001M01.EVO") - 1)},
        {set1, "HV001T01.EVO", 0},
        {part2 + 5, "HV001T02.EVO", 5},
        {bup1, "HV001I01.BUP", 0},
        {set2 + 3, "HV002I01.IFO", 3},
        {end - 1, "HV002I01.BUP", unsigned(size("HV002I01.BUP") - 1)},
        {end, nullptr, 0},
    };
    for (const Case& c : cases) {
        unsigned long long fileOffset = 12345;
        QString name;
        EXPECT_EQ(locate(c.offset, fileOffset, &name),
                  c.file ? 0u : CHDCompileController::GENERAL_ERR)
            << c.offset;
        if (c.file) {
            EXPECT_EQ(name, QString::fromLatin1(c.file)) << c.offset;
            EXPECT_EQ(fileOffset, c.fileOffset) << c.offset;
        }
    }
    unsigned long long fileOffset = 0;
    EXPECT_EQ(locate(manager, fileOffset, nullptr), CHDCompileController::GENERAL_ERR);
    EXPECT_EQ(BuildLayoutFile::FileSize(volume.folder, QStringLiteral("HV001T02.EVO")), 1400u * 2048);
    EXPECT_EQ(BuildLayoutFile::FileSize(volume.folder, QStringLiteral("HV001T03.EVO")), ~uint64_t(0));

    // A title set's menu EVO must be there: without it no position past its IFO is placed.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("HV001M01.EVO"))));
    QString name;
    EXPECT_EQ(locate(part2, fileOffset, &name), CHDCompileController::GENERAL_ERR);
    EXPECT_EQ(name, QStringLiteral("HV001M01.EVO"));

    // Bytes past a file's end print nothing and answer the read failure.
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_NE(BuildLayoutFile::PrintFileData(folder.filePath(QStringLiteral("HV002T01.EVO")), 50 * 2048 - 64, out), 0u);
    EXPECT_EQ(std::ftell(out), 0);
    std::fclose(out);
}

TEST_F(HDLayoutFileTest, AVolumeLargerThanTheDiscIsAWarningInMegabytes)
{
    // The capacity: the medium's blocks, or a recordable disc's free sectors less the 100 MB pad.
    struct CapacityCase {
        bool recordable, pad;
        uint32_t expected;
    } const capacities[] = {{false, true, 2294912}, {true, false, 2000000}, {true, true, 1948800}};
    for (const CapacityCase& c : capacities)
        EXPECT_EQ(BuildLayoutFile::VolumeCapacity(2294912, c.recordable, 2000000, c.pad), c.expected);
    EXPECT_EQ(BuildLayoutFile::VolumeCapacity(0, true, 51200, true), 0u) << "no pad below nothing";

    HDLayoutController controller(&project, target(), nullptr, 0);
    FormatterDocument document;
    ASSERT_EQ(CDVDFormatter::GetBlockSizeForMedia(FourCC("4.7G")), 2294912u);
    document.record()->setDiscMedia(FourCC("4.7G"));
    document.record()->setDiscBlockCount(2294912);
    controller.CheckLayoutVolumeFits(document);
    EXPECT_TRUE(log->texts().isEmpty());

    document.record()->setDiscBlockCount(2295424);
    controller.CheckLayoutVolumeFits(document);
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].text,
              messageText(CHDCompileController::COMP_PROJ_TOO_LARGE_LOG_MSG, QStringLiteral("1.0")));
    EXPECT_EQ(log->lines()[0].flag, 1) << "a warning, not an error";

    // The build's own formatter document decides the medium: a two-layer disc holds the volume.
    log->clear();
    FormatterDocument caller;
    caller.record()->setDiscMedia(FourCC("8_5G"));
    controller.SetFormatterDoc(&caller);
    controller.CheckLayoutVolumeFits(document);
    EXPECT_TRUE(log->texts().isEmpty());
}

TEST_F(HDLayoutFileTest, TheLayoutFileIsNamedAfterTheProjectInsideHVDVD_TS)
{
    struct Case {
        const char* projectPath;
        const char* diskName;
        const char* file;
    } const cases[] = {
        {"", "../../Escape", "Escape.layout"},
        {"", "Disc/One", "One.layout"},
        {"", "..", "Untitled Project.layout"},
        {"/projects/..", "Disc", "Untitled Project.layout"},
        {"/projects/Vol.2.vantaro", "Disc", "Vol.2.layout"},
    };
    for (const Case& c : cases) {
        QTemporaryDir caseDir;
        const QString caseTarget = caseDir.path() + QStringLiteral("/build/out");
        QDir().mkpath(caseTarget + QStringLiteral("/HVDVD_TS"));
        info->projectPath = QString::fromLatin1(c.projectPath);
        info->diskName = QString::fromLatin1(c.diskName);
        HDLayoutController controller(&project, caseTarget, nullptr, 0);
        EXPECT_EQ(controller.WriteLayoutInfoFile(), 0u);
        QStringList written;
        QDirIterator it(caseDir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            written << QDir(caseDir.path()).relativeFilePath(it.next());
        EXPECT_EQ(written, QStringList{QStringLiteral("build/out/HVDVD_TS/") + QString::fromLatin1(c.file)})
            << c.projectPath << " " << c.diskName;
    }
}

TEST_F(HDLayoutFileTest, ALayoutFileThatCannotBeWrittenIsReported)
{
    HDLayoutController controller(&project, target(), nullptr, 0);
    // A folder where the layout file would go.
    const QString layout = controller.folder().filePath(QStringLiteral("FIXTURE.layout"));
    ASSERT_TRUE(QDir().mkpath(layout));
    EXPECT_EQ(controller.WriteLayoutInfoFile(), 0u) << "the build goes on";
    EXPECT_TRUE(log->texts().contains(
        Platform::formatString(CDVDCompileMessenger::GetLocString(QStringLiteral("Layout File Not Written")),
                               Platform::FormatArgList{Platform::FormatArg(QDir::toNativeSeparators(layout))})))
        << buildLog().toStdString();
    EXPECT_TRUE(QFileInfo(layout).isDir());
}
