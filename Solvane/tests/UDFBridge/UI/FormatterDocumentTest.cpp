// The formatter document without a window: filling from a project, closing (the layout file),
// reading the layout files of a build folder, preparation, the destination's medium, the
// destinations with a scripted device list, the size texts, the registry and the entry shim.
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBridge/UI/QAVFormatterShim.h"

#include "Runtime/UserDefaults.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A destination that answers what the test gives it.
struct FakeDevice : CFormatterDevice {
    struct Caps {
        bool cmf = false, ddp = false, ddp3 = false, cmf2 = false, simulation = false, lossless = false,
             standard = false;
    };
    FakeDevice(EFormatterDeviceType type, std::string description, Caps caps)
        : CFormatterDevice(nullptr, 0), type(type), description(std::move(description)), caps(caps)
    {
    }
    EFormatterDeviceType GetDeviceType() override { return type; }
    std::string GetDescription() override { return description; }
    bool SupportsCMF() override { return caps.cmf; }
    bool SupportsDDP() override { return caps.ddp; }
    bool SupportsDDP3() override { return caps.ddp3; }
    bool SupportsCMF2() override { return caps.cmf2; }
    bool CanDoSimulationMode() override { return caps.simulation; }
    bool CanDoLosslessLinking() override { return caps.lossless; }
    bool CanDoStandardDVD() override { return caps.standard; }

    EFormatterDeviceType type;
    std::string description;
    Caps caps;
};

// The destinations of a workstation with a DVD-R recorder, an authoring recorder, a tape drive and
// the two hard-disk destinations.
void scriptedDevices(std::vector<CFormatterDevice*>& list)
{
    list.push_back(new FakeDevice(kDeviceTypeDVDRecorder, "DVD-R Recorder", {.simulation = true, .lossless = true,
                                                                              .standard = true}));
    list.push_back(new FakeDevice(kDeviceTypeImageFile, "Disc Image File", {.cmf = true, .ddp = true,
                                                                            .standard = true}));
    list.push_back(new FakeDevice(kDeviceTypeTapeDrive, "DLT Drive", {.cmf = true, .ddp = true}));
    list.push_back(new FakeDevice(kDeviceTypeTapeFiles, "Master Files", {.cmf = true, .ddp = true, .ddp3 = true,
                                                                         .cmf2 = true}));
    list.push_back(new FakeDevice(kDeviceTypeAuthoringRecorder, "Authoring Recorder", {.cmf = true, .ddp = true,
                                                                                       .standard = true}));
}

class FormatterDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FormatterDocument::setDeviceListSource(scriptedDevices);
        // Documents without a build folder prepare the compiler folder: an empty one here.
        QDir().mkpath(dir.path() + QStringLiteral("/scratch"));
        Platform::UserDefaults::standard().setString(dir.path() + QStringLiteral("/scratch"),
                                                     QStringLiteral("CompilerDirectory"));
    }
    void TearDown() override
    {
        FormatterDocument::setDeviceListSource(nullptr);
        Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("CompilerDirectory"));
    }

    // A build folder with an empty VIDEO_TS.
    QString buildFolder()
    {
        const QString folder = dir.path() + QStringLiteral("/build");
        QDir().mkpath(folder + QStringLiteral("/VIDEO_TS"));
        return folder;
    }

    QTemporaryDir dir;
};

QStringList titles(const FormatterPopUp& popUp)
{
    QStringList out;
    for (const auto& item : popUp.items)
        out << QStringLiteral("%1=%2").arg(item.title).arg(item.tag);
    return out;
}

} // namespace

TEST_F(FormatterDocumentTest, FillingFromAProjectMapsEverySetting)
{
    struct Case {
        uint32_t mediaIndex;
        uint32_t media;
    } media[] = {{0, FourCC("1.4G")}, {3, FourCC("3.65")}, {4, FourCC("4.7G")}, {5, FourCC("8_5G")},
                 {9, FourCC("30_G")}, {10, FourCC("4.7G")}, {0xFFFFFFFF, FourCC("4.7G")}};
    for (const Case& c : media) {
        FormatterDocument doc;
        FormatterProjectInfo info;
        info.mediaIndex = c.mediaIndex;
        doc.setFromProject(info);
        EXPECT_EQ(doc.record()->discMedia(), c.media) << c.mediaIndex;
    }

    FormatterDocument doc;
    FormatterProjectInfo info;
    info.projectPath = QStringLiteral("/projects/Summer Holiday.vproj");
    info.diskName = QStringLiteral("HOLIDAY");
    info.lastBuildPath = buildFolder();
    info.regionCode = 0x12345601; // plays in region 1 only
    info.dvdStandardVersion = 2;
    info.layerType = 1;
    info.physicalSize = 0;
    info.trackPathDirection = 1;
    info.numberOfSides = 2;
    info.diskSide = 1;
    info.copyGeneration = 2;
    info.copyrightProtection = 0; // "Format for CSS"
    info.macrovisionLevel = 3;
    info.cssProtection = true;
    info.seamlessLayerBreak = true;
    doc.setFromProject(info);
    const FormatterDocumentRecord& r = *doc.record();
    EXPECT_EQ(r.projectName(), QStringLiteral("Summer Holiday"));
    EXPECT_EQ(r.discName(), QStringLiteral("HOLIDAY"));
    EXPECT_EQ(r.inputPath(), info.lastBuildPath);
    EXPECT_EQ(r.regionCodes(), 0x123456FEu) << "the low byte inverted, the rest unchanged";
    EXPECT_EQ(r.dvdStandard(), FourCC("HD  "));
    EXPECT_EQ(r.discLayerCount(), FourCC("TWO "));
    EXPECT_EQ(r.discSize(), FourCC("8CM "));
    EXPECT_EQ(r.discDirection(), FourCC("PTP "));
    EXPECT_EQ(r.discSideCount(), FourCC("TWO "));
    EXPECT_EQ(r.discSideNum(), FourCC("B   "));
    EXPECT_EQ(r.discCGMS(), FourCC("PROH"));
    EXPECT_EQ(r.discCSS(), FourCC("ON  "));
    EXPECT_EQ(r.macrovisionLevel(), FourCC("TYP3"));
    EXPECT_TRUE(r.discCopyrightManagement());
    EXPECT_TRUE(r.seamlessLayerBreak());
    EXPECT_TRUE(doc.isProjectHD());
    EXPECT_TRUE(doc.weHaveLegitProjectInfo());

    // CSS is formatted for "Format for CSS" (0) only with copyright management on and no copy permitted;
    // a new disc's "Don't Format for CSS" (1) is no CSS whatever else is set.
    const struct {
        uint32_t copyrightProtection;
        bool management;
        uint32_t copyGeneration;
        uint32_t css;
    } protections[] = {{1, false, 0, FourCC("OFF ")}, {1, true, 2, FourCC("OFF ")}, {0, true, 2, FourCC("ON  ")},
                       {0, false, 2, FourCC("OFF ")}, {0, true, 1, FourCC("OFF ")}, {0, false, 0, FourCC("OFF ")}};
    for (const auto& c : protections) {
        FormatterDocument protectedDoc;
        FormatterProjectInfo protectedInfo;
        protectedInfo.copyrightProtection = c.copyrightProtection;
        protectedInfo.cssProtection = c.management;
        protectedInfo.copyGeneration = c.copyGeneration;
        protectedDoc.setFromProject(protectedInfo);
        EXPECT_EQ(protectedDoc.record()->discCSS(), c.css)
            << c.copyrightProtection << " " << c.management << " " << c.copyGeneration;
    }

    // No last build path: the compiler folder of the user defaults.
    const QString compilerFolder = dir.path() + QStringLiteral("/compiler");
    QDir().mkpath(compilerFolder);
    Platform::UserDefaults::standard().setString(compilerFolder, QStringLiteral("CompilerDirectory"));
    FormatterDocument fallback;
    fallback.setFromProject(FormatterProjectInfo{});
    EXPECT_EQ(fallback.record()->inputPath(), compilerFolder);
}

TEST_F(FormatterDocumentTest, ClosingWritesTheLayoutFileUnlessCancelledOrBothFoldersArePresent)
{
    const QString build = buildFolder();
    FormatterProjectInfo info;
    info.projectPath = QStringLiteral("/projects/Trip.vproj");
    info.lastBuildPath = build;

    // Closing through the registry writes VIDEO_TS/Trip.layout, with the compiler's kind + 1.
    FormatterDocumentRegistry& registry = FormatterDocumentRegistry::shared();
    FormatterDocument* doc = registry.openUntitledDocumentOfType(QStringLiteral("VantaroFormatter"), false);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(registry.openUntitledDocumentOfType(QStringLiteral("Other"), false), nullptr);
    doc->setFromProject(info);
    EXPECT_EQ(registry.documentForProject(info.projectPath), doc);
    doc->addLayerbreakEntry(0, QStringLiteral("Movie"), 500, QStringLiteral("Chapter 2"), true, false);
    doc->addLayerbreakEntryBit(0, 500, 123456);
    EXPECT_EQ(doc->record()->layerbreakArray()->GetRecord(0).kind, 1);
    EXPECT_TRUE(doc->close());
    EXPECT_TRUE(registry.documents().empty());
    const QString layout = build + QStringLiteral("/VIDEO_TS/Trip.layout");
    ASSERT_TRUE(QFileInfo(layout).isFile());

    FormatterDocumentRecord back;
    ASSERT_TRUE(back.readFromFile(layout, QString(), false));
    ASSERT_EQ(back.layerbreakArray()->size(), 1u);
    EXPECT_EQ(back.layerbreakArray()->GetRecord(0).switchBits, std::vector<uint64_t>{123456});
    QFile::remove(layout);

    // After a cancel: nothing.
    {
        FormatterDocument cancelled;
        cancelled.setFromProject(info);
        cancelled.setWasCanceled(true);
        EXPECT_TRUE(cancelled.close());
        EXPECT_FALSE(QFileInfo::exists(layout));
    }
    // A folder with both VIDEO_TS and HVDVD_TS content: refused, and nothing written.
    {
        QFile(build + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")).open(QIODevice::WriteOnly);
        QDir().mkpath(build + QStringLiteral("/HVDVD_TS"));
        QFile(build + QStringLiteral("/HVDVD_TS/HV000I01.IFO")).open(QIODevice::WriteOnly);
        FormatterDocument both;
        both.setFromProject(info);
        both.record()->setDVDStandard(FourCC("UNK "));
        int stops = 0;
        both.showBothFoldersStopError = [&] { ++stops; };
        EXPECT_FALSE(both.validateDVDStandard());
        EXPECT_EQ(stops, 1);
        EXPECT_TRUE(both.close());
        EXPECT_FALSE(QFileInfo::exists(layout));
        QDir(build + QStringLiteral("/HVDVD_TS")).removeRecursively();
    }
    // A failed write is reported: a plain file stands where the VIDEO_TS folder was.
    {
        FormatterDocument failing;
        failing.setFromProject(info);
        QDir(build + QStringLiteral("/VIDEO_TS")).removeRecursively();
        QFile blocker(build + QStringLiteral("/VIDEO_TS"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        EXPECT_FALSE(failing.close());
    }
}

// The record's project name (as a layout file read back may carry it) names a file in the volume
// folder and nothing else.
TEST_F(FormatterDocumentTest, TheLayoutFileStaysInTheVolumeFolderWhateverTheProjectName)
{
    const QString build = buildFolder();
    FormatterProjectInfo info;
    info.projectPath = QStringLiteral("/projects/Trip.vproj");
    info.lastBuildPath = build;
    FormatterDocument doc;
    doc.setFromProject(info);
    const struct {
        const char* projectName;
        const char* file;
    } cases[] = {{"../../outside", "outside.layout"},   {"/etc/x.layout", "x.layout"}, {"sub/..", "Untitled Project.layout"},
                 {"", "Untitled Project.layout"},       {"Vol.2", "Vol.2.layout"}, {"Ready.layout", "Ready.layout"}};
    for (const auto& c : cases) {
        doc.record()->setProjectName(QString::fromLatin1(c.projectName));
        EXPECT_EQ(doc.layoutFilePath(), build + QStringLiteral("/VIDEO_TS/") + QString::fromLatin1(c.file))
            << c.projectName;
    }
}

TEST_F(FormatterDocumentTest, LayoutFilesAreTriedOldestFirstAndAnUnreadableOneChangesNothing)
{
    const QString build = buildFolder();
    const QString older = build + QStringLiteral("/VIDEO_TS/a_newer_name.layout");
    const QString newer = build + QStringLiteral("/VIDEO_TS/nested/b.layout");
    QDir().mkpath(build + QStringLiteral("/VIDEO_TS/nested"));
    const auto writeLayout = [&](const QString& path, const QString& disc, const QDateTime& modified) {
        FormatterDocumentRecord record;
        record.setDiscName(disc);
        record.addLayerbreakEntry(1, QStringLiteral("Movie"), 77, disc, false, false);
        ASSERT_TRUE(record.writeToFile(path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    writeLayout(older, QStringLiteral("OLDER"), now.addSecs(-3600));
    writeLayout(newer, QStringLiteral("NEWER"), now);

    const auto entries = FormatterDocument::layoutFilesIn(build + QStringLiteral("/VIDEO_TS"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path(), older);
    EXPECT_EQ(entries[1].path(), newer);

    FormatterDocument doc;
    ASSERT_TRUE(doc._doReadLayoutFile(build, false));
    EXPECT_EQ(doc.record()->discName(), QStringLiteral("OLDER"));
    EXPECT_EQ(doc.record()->inputPath(), build);

    // The older one damaged: the newer one is read.
    {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("damaged");
        f.close();
        QFile g(older);
        ASSERT_TRUE(g.open(QIODevice::ReadWrite));
        g.setFileTime(now.addSecs(-3600), QFileDevice::FileModificationTime);
    }
    FormatterDocument second;
    ASSERT_TRUE(second._doReadLayoutFile(build, false));
    EXPECT_EQ(second.record()->discName(), QStringLiteral("NEWER"));

    // Only unreadable files: NO, and the record as it was.
    QFile::remove(newer);
    FormatterDocument third;
    third.record()->setDiscName(QStringLiteral("UNTOUCHED"));
    third.record()->addLayerbreakEntry(1, QStringLiteral("Kept"), 5, QStringLiteral("Kept"), false, false);
    EXPECT_FALSE(third._doReadLayoutFile(build, false));
    EXPECT_FALSE(third._doReadLayoutFile(build, true));
    EXPECT_EQ(third.record()->discName(), QStringLiteral("UNTOUCHED"));
    ASSERT_EQ(third.record()->layerbreakArray()->size(), 1u);
    EXPECT_EQ(third.record()->layerbreakArray()->GetRecord(0).name, QStringLiteral("Kept"));
    EXPECT_FALSE(third._doReadLayoutFile(dir.path() + QStringLiteral("/none"), false));
}

TEST_F(FormatterDocumentTest, PreparationSizesTheFolderOrLeavesZeroWithoutOne)
{
    FormatterDocument doc;
    doc.record()->setDiscBlockCount(99);
    doc.record()->setVideoTSBlockCount(99);
    doc.prepareInformationNoUI(false, QString());
    EXPECT_EQ(doc.record()->discBlockCount(), 0u);
    EXPECT_EQ(doc.record()->videoTSBlockCount(), 0u);
    ASSERT_NE(doc.formatter(), nullptr) << "the formatter is made by the first preparation";
    CUDFDVDFormatter* formatter = doc.formatter();

    const QString build = buildFolder();
    QFile ifo(build + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"));
    ASSERT_TRUE(ifo.open(QIODevice::WriteOnly));
    ifo.write(QByteArray(2048 * 3, '\0'));
    ifo.close();
    doc.prepareInformationNoUI(false, build);
    EXPECT_EQ(doc.formatter(), formatter) << "and reused by the later ones";
    EXPECT_EQ(doc.record()->discBlockCount(), formatter->GetDiscBlockCount());
    EXPECT_GT(doc.record()->discBlockCount(), 3u);

    EXPECT_TRUE(FormatterDocument::hasVIDEO_TSfolder(build));
    EXPECT_FALSE(FormatterDocument::hasVIDEO_TSfolder(build + QStringLiteral("/VIDEO_TS")));
    EXPECT_TRUE(FormatterDocument::_isDualLayerSize(FourCC("8_5G")));
    EXPECT_FALSE(FormatterDocument::_isDualLayerSize(FourCC("4.7G")));
}

TEST_F(FormatterDocumentTest, TheMediumQueriesFollowTheFormattersDevice)
{
    FormatterDocument doc;
    EXPECT_FALSE(doc.isDVDRecordableMedia()) << "no formatter yet";
    EXPECT_EQ(doc.getFreeSectorsOnDVDRMedia(), 0u);
    doc.prepareInformationNoUI(false, QString());

    FakeDevice authoring(kDeviceTypeAuthoringRecorder, "Authoring", {});
    FakeDevice dvdr(kDeviceTypeDVDRecorder, "DVD-R", {});
    FakeDevice image(kDeviceTypeImageFile, "Image", {});
    struct Case {
        CFormatterDevice* device;
        uint32_t tapeFormat;
        bool recordable;
    } cases[] = {{&authoring, FourCC("DDP "), false}, {&authoring, FourCC("    "), true},
                 {&dvdr, FourCC("DDP "), true},        {&image, FourCC("    "), false}};
    for (const Case& c : cases) {
        doc.formatter()->SetDevice(c.device);
        doc.record()->setTapeFormat(c.tapeFormat);
        EXPECT_EQ(doc.isDVDRecordableMedia(), c.recordable) << c.device->GetDescription();
    }
    doc.formatter()->SetDevice(&dvdr);
    doc.formatter()->SetAdd100MBToGeneralDiscs(true);
    EXPECT_TRUE(doc.isDVDRecordableMediaWith100MegPad());
    doc.formatter()->SetAdd100MBToGeneralDiscs(false);
    EXPECT_FALSE(doc.isDVDRecordableMediaWith100MegPad());
    doc.formatter()->SetDevice(nullptr);
}

TEST_F(FormatterDocumentTest, TheDestinationPopUpListsDrivesThenTheHardDisk)
{
    FormatterDocument doc;
    ASSERT_EQ(doc.getDeviceListSize(), 3u) << "the recorders and the tape drive";
    EXPECT_EQ(doc.getDeviceAt(1)->GetDescription(), "DLT Drive");
    EXPECT_EQ(doc.getDeviceAt(3), nullptr);
    EXPECT_EQ(doc.getImageFileDevice()->GetDescription(), "Disc Image File");
    EXPECT_EQ(doc.getImageTapeDevice()->GetDescription(), "Master Files");
    EXPECT_EQ(doc.getFirstDVD_RDevice()->GetDescription(), "DVD-R Recorder");

    doc.generateDeviceMenu();
    EXPECT_EQ(titles(doc.destinationPopUp()),
              (QStringList{QStringLiteral("DVD-R Recorder=0"), QStringLiteral("DLT Drive=1"),
                           QStringLiteral("Authoring Recorder=2"), QStringLiteral("Hard Disk=3")}));
    // The DVD-R recorder writes standard DVDs only: the output format is fixed and shows no choice.
    EXPECT_TRUE(doc.isRealDevice());
    EXPECT_EQ(titles(doc.outputFormatPopUp()), QStringList{QStringLiteral("--=3")});
    EXPECT_FALSE(doc.outputFormatPopUp().enabled);
    EXPECT_TRUE(doc.simulationEnabled());
    EXPECT_EQ(doc.record()->tapeFormat(), FourCC("    "));
    EXPECT_EQ(doc.record()->deviceString(), QStringLiteral("DVD-R Recorder"));
    EXPECT_EQ(doc.getWhereToRecord(doc.destinationPopUp().selectedItem())->GetDescription(), "DVD-R Recorder");

    // The authoring recorder with DDP chosen, then the hard disk: DDP stays chosen and the master
    // files receive it.
    doc.doSelectOutputDevice(2);
    EXPECT_EQ(titles(doc.outputFormatPopUp()),
              (QStringList{QStringLiteral("Standard DVD=3"), QStringLiteral("DDP 2.0=0"), QStringLiteral("CMF 1.0=1"),
                           QStringLiteral("DDP 2.1=4")}));
    EXPECT_TRUE(doc.outputFormatPopUp().enabled);
    doc.doSelectOutputFormat(doc.outputFormatPopUp().indexOfItemWithTag(FormatterDocument::kFormatDDP));
    EXPECT_EQ(doc.record()->tapeFormat(), FourCC("DDP "));
    doc.doSelectOutputDevice(3);
    EXPECT_FALSE(doc.isRealDevice());
    EXPECT_EQ(doc.outputFormatPopUp().selectedItem()->tag, FormatterDocument::kFormatDDP);
    EXPECT_EQ(doc.record()->tapeFormat(), FourCC("DDP "));
    EXPECT_EQ(doc.record()->deviceString(), QStringLiteral("Master Files"));
    EXPECT_EQ(doc.getWhereToRecord(doc.destinationPopUp().selectedItem())->GetDescription(), "Master Files");
    doc.doSelectOutputFormat(doc.outputFormatPopUp().indexOfItemWithTag(FormatterDocument::kFormatImage));
    EXPECT_EQ(doc.record()->tapeFormat(), FourCC("    "));
    EXPECT_EQ(doc.record()->deviceString(), QStringLiteral("Disc Image File"));
    EXPECT_EQ(doc.getWhereToRecord(doc.destinationPopUp().selectedItem())->GetDescription(), "Disc Image File");
}

// Choosing a destination that links losslessly turns lossless linking on, even after the author
// turned it off; one that cannot leaves the setting alone (its box is disabled).
TEST_F(FormatterDocumentTest, ADestinationWithLosslessLinkingTurnsItOn)
{
    FormatterDocument doc;
    doc.generateDeviceMenu();
    for (int index : {0, 1, 3}) {
        doc.record()->setLosslessLinking(FourCC("OFF "));
        doc.doSelectOutputDevice(index);
        const bool lossless = index == 0; // only the DVD-R recorder
        EXPECT_EQ(doc.losslessEnabled(), lossless) << index;
        EXPECT_EQ(doc.record()->losslessLinking(), lossless ? FourCC("ON  ") : FourCC("OFF ")) << index;
    }
}

TEST_F(FormatterDocumentTest, AnHDProjectHidesTapeDrivesAndOffersTheHDMasterFormats)
{
    FormatterDocument doc;
    doc.record()->setDVDStandard(FourCC("HD  "));
    doc.record()->setDiscMedia(FourCC("15_G"));
    doc.generateDeviceMenu();
    EXPECT_EQ(titles(doc.destinationPopUp()),
              (QStringList{QStringLiteral("DVD-R Recorder=0"), QStringLiteral("Authoring Recorder=2"),
                           QStringLiteral("Hard Disk=3")}));
    doc.doSelectOutputDevice(2); // the hard disk
    EXPECT_EQ(titles(doc.outputFormatPopUp()),
              (QStringList{QStringLiteral("Disc Image=2"), QStringLiteral("--=3"), QStringLiteral("DDP 3.0=5"),
                           QStringLiteral("CMF 2.0=6")}));
    doc.doSelectOutputFormat(doc.outputFormatPopUp().indexOfItemWithTag(FormatterDocument::kFormatCMF2));
    EXPECT_EQ(doc.record()->tapeFormat(), FourCC("CMF2"));
    EXPECT_EQ(doc.record()->deviceString(), QStringLiteral("Master Files"));
}

TEST(FormatterSizeText, BytesBecomeKilobytesMegabytesOrGigabytes)
{
    struct Case {
        uint64_t bytes;
        const char* text;
    } cases[] = {{0, "--"},
                 {999, "0.999 KB"},
                 {1000, "0.001 MB"},
                 {4700000000ull, "4.7 GB"},
                 {8500000000ull, "8.5 GB"}};
    for (const Case& c : cases)
        EXPECT_EQ(UDVDResources::CreateNumToSizeStr(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST_F(FormatterDocumentTest, TheShimReusesAnOpenDocumentAndClosesItsOwnAfterEachRequest)
{
    const QString build = buildFolder();
    auto shim = QAVFormatterShim::createDocument(nullptr, QStringLiteral("/projects/Shim.vproj"), false);
    ASSERT_NE(shim, nullptr);
    EXPECT_FALSE(shim->doOnlyFormat());

    // While a request runs, a second request gets the running document's shim.
    std::shared_ptr<QAVFormatterShim> during;
    bool burned = false;
    QAVFormatterShim::setBurnRun([&](FormatterDocument& document) {
        burned = true;
        EXPECT_FALSE(document.withUI());
        EXPECT_FALSE(document.doOnlyFormat());
        EXPECT_EQ(document.formatterShim(), shim.get());
        during = QAVFormatterShim::createDocument(nullptr, QString(), true);
        document.record()->setInputPath(build);
    });
    shim->doFormatting(nullptr, nullptr, false);
    QAVFormatterShim::setBurnRun(nullptr);
    EXPECT_TRUE(burned);
    EXPECT_EQ(during, shim);
    EXPECT_FALSE(during->doOnlyFormat()) << "with the running shim's own setting";
    EXPECT_EQ(shim->formatterDocument(), nullptr);
    EXPECT_TRUE(FormatterDocumentRegistry::shared().documents().empty());
    EXPECT_TRUE(QFileInfo(build + QStringLiteral("/VIDEO_TS/Shim.layout")).isFile());

    // A document without a shim: the request does nothing.
    FormatterDocument* orphan = FormatterDocumentRegistry::shared().openUntitledDocumentOfType(
        QStringLiteral("VantaroFormatter"), false);
    EXPECT_EQ(QAVFormatterShim::createDocument(nullptr, QString(), true), nullptr);
    FormatterDocumentRegistry::shared().removeDocument(orphan);
}

TEST_F(FormatterDocumentTest, CancelAsksTheFormatterToStopWithoutWaitingForThePreparation)
{
    const QString build = buildFolder();
    QFile ifo(build + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"));
    ASSERT_TRUE(ifo.open(QIODevice::WriteOnly));
    ifo.write(QByteArray(2048, '\0'));
    ifo.close();

    FormatterDocument doc;
    doc.prepareInformationNoUI(false, build);
    ASSERT_GT(doc.record()->discBlockCount(), 0u);

    // While the preparation runs the cancel answers at once and leaves the window to the thread.
    doc.setPreparationRunning(true);
    EXPECT_FALSE(doc.cancelCalledInProgress(nullptr));
    EXPECT_TRUE(doc.cancelCalled());
    doc.setPreparationRunning(false);
    EXPECT_TRUE(doc.cancelCalledInProgress(nullptr)) << "nothing left to wait for";

    // A cancelled preparation reports no size.
    doc.prepareInformationNoUI(false, build);
    EXPECT_EQ(doc.record()->discBlockCount(), 0u);
    EXPECT_EQ(doc.record()->videoTSBlockCount(), 0u);
}
