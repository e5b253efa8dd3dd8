// The formatter document's windowless burn run: a scripted "Hard Drive" request writes the disc
// image at the path it names, a request without parameters burns into the first recorder (a
// "stdio:" pseudo-drive here), a build-and-burn request without a recorder fails before touching a
// device, refused image paths, an image too big for its medium, and which destinations scan for
// drives. The images are compared with the image-file job's own image and read by isoinfo and lsdvd.
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBridge/UI/QAVFormatterShim.h"
#include "UDFBridge/UI/ModalProgressSheet.h"

#include "Burning/Devices/COutputDevice.h"
#include "Glaze/Glaze.h"
#include "DiscRecording/DiscRecording.h"
#include "Runtime/UserDefaults.h"
#include "UDFBuilder/Formatter/CDVDFormatter.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "../Compiler/CompilerTestSupport.h"
#include "../Compiler/OpenProjectTestSupport.h"
#include "../DiscTestSupport.h"
#include "../ToolRunner.h"
#include "MainWindowSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using DiscTest::FindTool;
using DiscTest::RunTool;

namespace {

// Where the scripted device list puts its recorder; empty: no recorder.
std::string gRecorderPath;

void scriptedDevices(std::vector<CFormatterDevice*>& list)
{
    if (!gRecorderPath.empty()) {
        auto* recorder =
            new CPyrelleOutputDevice(kDeviceTypeDVDRecorder, kBusUnknown, 0, "stdio", "BusType:unknown, ");
        recorder->SetURL("stdio:" + gRecorderPath);
        list.push_back(new CFormatterHardDevice(recorder, 0));
    }
    list.push_back(new CFormatterFileDevice(new CFileOutputDevice, 0));
}

// The image-file job's image of folder, made by the formatter directly.
int32_t referenceImage(const std::string& folder, const std::string& image, std::string& message)
{
    NimbrelError_Reset();
    CUDFDVDFormatter formatter(nullptr);
    CFormatterFileDevice file(new CFileOutputDevice, 0);
    file.SetCFURL(image);
    // The settings a default record gives the formatter.
    formatter.SetDiscName("BURN_TEST");
    formatter.SetRMA(FormatterDocumentRecord().regionCodes());
    formatter.GetRecord()->SetDVDStandard(FourCC("SD  "));
    formatter.ClearDirectoryStructure();
    formatter.AddContentOfFSRef(folder, true, false, false);
    formatter.Prepare();
    formatter.SetDevice(&file);
    if (formatter.InsertMedia(1) && formatter.Start())
        while (!formatter.writingIsFinished())
            ::usleep(2000);
    const int32_t status = formatter.FinishAndCopyMessage(message);
    formatter.SetDevice(nullptr);
    return status;
}

// Answers every final-result alert with OK and keeps what it said.
class ResultAlerts {
public:
    ResultAlerts()
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box && box->isVisible() && box->objectName() == QLatin1String("FinalResultsAlert")) {
                    shown << box->informativeText();
                    box->accept();
                }
            }
        });
        mTimer.start(20);
    }
    QStringList shown;

private:
    QTimer mTimer;
};

class FormatterBurnRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gRecorderPath.clear();
        FormatterDocument::setDeviceListSource(scriptedDevices);
    }
    void TearDown() override
    {
        FormatterDocument::setDeviceListSource(nullptr);
        Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("CompilerDirectory"));
        gRecorderPath.clear();
    }

    // A copy of the fixture as the build folder of a windowless format-only document.
    std::string useFixture()
    {
        std::string why;
        const std::string folder = DiscTest::CopyOfSharedDVDFixture(mFixtureCopy.path().toStdString(), why);
        if (folder.empty())
            ADD_FAILURE() << why;
        Platform::UserDefaults::standard().setString(QString::fromStdString(folder),
                                                     QStringLiteral("CompilerDirectory"));
        return folder;
    }
    QTemporaryDir mFixtureCopy;
    static void setUp(FormatterDocument& doc, const std::string& folder)
    {
        doc.setDoOnlyFormat(true);
        doc.record()->setInputPath(QString::fromStdString(folder));
        doc.record()->setDiscName(QStringLiteral("BURN_TEST"));
    }
    static QVariantMap imageRequest(const std::string& path, const QString& format = QStringLiteral("Image"))
    {
        return {{QStringLiteral("device"), QStringLiteral("Hard Drive")},
                {QStringLiteral("outputFormat"), format},
                {QStringLiteral("image"), QString::fromStdString(path)}};
    }
    static bool toolsMissing()
    {
        for (const char* tool : {"dvdauthor", "ffmpeg", "isoinfo"})
            if (FindTool(tool).empty())
                return true;
        return false;
    }
    // Same size and the same video files as the reference image; isoinfo and lsdvd read it.
    static void expectSameDisc(const std::string& made, const std::string& reference)
    {
        ASSERT_TRUE(fs::exists(made));
        EXPECT_EQ(fs::file_size(made), fs::file_size(reference));
        for (const char* name : {"/VIDEO_TS/VIDEO_TS.IFO", "/VIDEO_TS/VTS_01_0.IFO", "/VIDEO_TS/VTS_01_1.VOB"}) {
            std::string a, b;
            // Without DVD-ROM data the volume has no Joliet names: the ISO 9660 ones carry ";1".
            const std::string iso = std::string(name) + ";1";
            RunTool({"isoinfo", "-i", made, "-x", iso}, &a);
            RunTool({"isoinfo", "-i", reference, "-x", iso}, &b);
            EXPECT_FALSE(a.empty()) << name;
            EXPECT_TRUE(a == b) << name << " differs from the image-file job's";
        }
        std::string info;
        EXPECT_EQ(RunTool({"isoinfo", "-d", "-i", made}, &info), 0);
        EXPECT_NE(info.find("Volume id: BURN_TEST"), std::string::npos) << info;
        if (!FindTool("udfinfo").empty()) {
            std::string udf;
            EXPECT_EQ(RunTool({"udfinfo", made}, &udf), 0) << udf;
        }
        if (!FindTool("lsdvd").empty()) {
            std::string listing;
            EXPECT_EQ(RunTool({"lsdvd", made}, &listing), 0) << listing;
            EXPECT_NE(listing.find("Title: 02"), std::string::npos) << listing;
        }
    }

    DiscTest::TempDir dir;
    ResultAlerts alerts;
};

} // namespace

TEST_F(FormatterBurnRunTest, ScriptedHardDriveImageWritesTheImageAtTheGivenPathEvenWithARecorder)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = useFixture();
    ASSERT_FALSE(folder.empty());
    gRecorderPath = dir / "never.iso";
    const std::string reference = dir / "reference.img";
    std::string message;
    ASSERT_EQ(referenceImage(folder, reference, message), 0) << message;

    // An earlier image at the path is replaced by the finished one.
    const std::string image = dir / "scripted.img";
    DiscTest::WriteFile(image, "an older image");
    FormatterDocument doc;
    setUp(doc, folder);
    doc.setTransientParameters(imageRequest(image));
    // The run's notes and its result go to the project's log, not to standard output.
    auto log = std::make_shared<CompilerTest::RecordingLog>();
    OZR::start();
    OZR::theContext()->setTextReporter(log);
    testing::internal::CaptureStdout();
    doc.doBurn(nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    Platform::EndOfTurnQueue::instance().drain();
    QCoreApplication::processEvents();
    OZR::stop();
    EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
    ASSERT_FALSE(doc.lastResultReport().isEmpty());
    EXPECT_TRUE(log->texts().contains(doc.lastResultReport())) << log->texts().join('\n').toStdString();
    EXPECT_EQ(printed.find(doc.lastResultReport().toStdString()), std::string::npos) << printed;
    EXPECT_EQ(doc.record()->deviceString(), QStringLiteral("output to file"));
    expectSameDisc(image, reference);
    EXPECT_FALSE(fs::exists(gRecorderPath)) << "the recorder was not used";
    ASSERT_NE(doc.formatter(), nullptr);
    EXPECT_EQ(doc.formatter()->GetDevice(), doc.getImageFileDevice()) << "the formatter keeps its destination";

    // Any other hard-disk format is no destination.
    FormatterDocument other;
    setUp(other, folder);
    other.setTransientParameters(imageRequest(dir / "ddp.img", QStringLiteral("DDP")));
    other.doBurn(nullptr);
    EXPECT_EQ(other.lastResult(), -60);
    EXPECT_FALSE(other.lastResultText().isEmpty());
    EXPECT_FALSE(fs::exists(dir / "ddp.img"));
}

// A scripted request through the entry shim runs without a window: nothing waits for a person, and
// the result (with the texts an alert would have shown) goes back to the caller.
TEST_F(FormatterBurnRunTest, AWindowlessRequestShowsNoAlertAndAnswersItsResultToTheCaller)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = useFixture(); // the compiler folder of a project never built
    ASSERT_FALSE(folder.empty());
    const std::string image = dir / "shim.img";
    auto shim = QAVFormatterShim::createDocument(nullptr, QString::fromStdString(dir / "Project.vproj"), true);
    ASSERT_NE(shim, nullptr);
    const QAVFormatterShim::Outcome done = shim->doFormatting(nullptr, nullptr, false, imageRequest(image));
    EXPECT_EQ(done.result, 0) << done.report.toStdString();
    EXPECT_FALSE(done.title.isEmpty());
    EXPECT_FALSE(done.report.isEmpty());
    EXPECT_TRUE(fs::exists(image));
    EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.shown.join(u'|').toStdString();

    const QAVFormatterShim::Outcome refused =
        shim->doFormatting(nullptr, nullptr, false, imageRequest("relative.img"));
    EXPECT_EQ(refused.result, -60);
    EXPECT_TRUE(refused.report.contains(QLatin1String("relative.img"))) << refused.report.toStdString();
    EXPECT_TRUE(alerts.shown.isEmpty());
}

// A windowless run (Burn from the menu, a script) shows its progress as a sheet of the application's
// main window, also while a window that cannot be main (a floating module) is the active one.
TEST_F(FormatterBurnRunTest, AWindowlessRunShowsItsProgressOnTheMainWindow)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = useFixture();
    ASSERT_FALSE(folder.empty());
    MainWindowTest::MainAndFloatingWindows windows;
    ASSERT_TRUE(windows.open());
    // Where each progress sheet of the run appears, as it appears.
    MainWindowTest::SheetParents<ModalProgressSheet> watch;
    const std::string image = dir / "menu.img";
    FormatterDocument doc;
    setUp(doc, folder);
    doc.setTransientParameters(imageRequest(image));
    doc.doBurn(nullptr);
    EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
    EXPECT_TRUE(fs::exists(image));
    ASSERT_FALSE(watch.parents.isEmpty()) << "the run showed its progress";
    for (QWidget* parent : watch.parents)
        EXPECT_EQ(parent, &windows.main) << "the sheet belongs to the main window, not the active floating one";
}

// Format… on a project whose build folder holds no layout file says so as the request fills its
// document, before the window opens (the window then treats the settings as not the build's).
TEST_F(FormatterBurnRunTest, AFormatRequestWithoutALayoutFileSaysSoBeforeItsWindow)
{
    const std::string folder = useFixture(); // the compiler folder of a project never built
    ASSERT_FALSE(folder.empty());
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        ASSERT_NE(entry.path().extension(), ".layout") << "the fixture has no layout file";
    QStringList alertTitles;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible() && box->objectName() == QLatin1String("FormatterAlert")) {
                alertTitles << box->text();
                box->buttons().front()->click();
            }
        }
    });
    answer.start(10);
    bool windowRan = false;
    bool settingsAreTheBuilds = true;
    QStringList titlesBeforeWindow;
    QAVFormatterShim::setWindowRun([&](FormatterDocument& document) {
        windowRan = true;
        titlesBeforeWindow = alertTitles;
        settingsAreTheBuilds = document.weHaveLegitProjectInfo();
    });
    auto shim = QAVFormatterShim::createDocument(nullptr, QString::fromStdString(dir / "Project.vproj"), true);
    ASSERT_NE(shim, nullptr);
    shim->doFormatting(nullptr, nullptr, true);
    QAVFormatterShim::setWindowRun(nullptr);
    EXPECT_TRUE(windowRan);
    EXPECT_EQ(titlesBeforeWindow, QStringList{CDVDFormatter::FormattingString("layout file not found")});
    EXPECT_FALSE(settingsAreTheBuilds);
}

// Cancel while a windowless run writes to a recorder asks whether to stop in a sheet of the
// application's main window, where the run's progress is, also while a floating window is active.
TEST_F(FormatterBurnRunTest, AWindowlessRunAsksAboutStoppingOnTheMainWindow)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = useFixture();
    ASSERT_FALSE(folder.empty());
    MainWindowTest::MainAndFloatingWindows windows;
    ASSERT_TRUE(windows.open());

    // Cancel once as soon as it can be pressed; note where the question appears and keep writing.
    struct Question {
        QString text;
        QWidget* parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        bool sheet = false;
    };
    QList<Question> questions;
    bool cancelled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* progress = dynamic_cast<ModalProgressSheet*>(widget);
                progress && !cancelled && progress->isVisible() && progress->isCancelEnabled()) {
                cancelled = true;
                QTimer::singleShot(0, progress, [progress] { progress->cancelProgress(); });
                continue;
            }
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible() && box->objectName() == QLatin1String("FormatterAlert")) {
                questions << Question{box->text(), box->parentWidget(), box->windowModality(),
                                      box->windowFlags().testFlag(Qt::Sheet)};
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == CDVDFormatter::FormattingString("Don't Stop"))
                        button->click();
            }
        }
    });
    watch.start(10);
    gRecorderPath = dir / "kept.iso";
    FormatterDocument doc;
    setUp(doc, folder);
    doc.doBurn(nullptr);
    watch.stop();
    EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
    EXPECT_TRUE(cancelled) << "Cancel was pressed";
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].text, CDVDFormatter::FormattingString("Stopping disc writing"));
    EXPECT_EQ(questions[0].parent, &windows.main) << "a sheet of the main window, not of the active floating one";
    EXPECT_EQ(questions[0].modality, Qt::WindowModal);
    EXPECT_TRUE(questions[0].sheet);
}

TEST_F(FormatterBurnRunTest, ARequestWithoutParametersBurnsTheFirstRecorder)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = useFixture();
    ASSERT_FALSE(folder.empty());
    const std::string reference = dir / "reference.img";
    std::string message;
    ASSERT_EQ(referenceImage(folder, reference, message), 0) << message;

    gRecorderPath = dir / "burned.iso";
    FormatterDocument doc;
    setUp(doc, folder);
    doc.doBurn(nullptr);
    EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
    expectSameDisc(gRecorderPath, reference);
}

TEST_F(FormatterBurnRunTest, BuildAndBurnWithoutARecorderFailsBeforeTouchingADevice)
{
    // Through the entry shim, as the scripting interface asks.
    bool built = false;
    auto shim = QAVFormatterShim::createDocument(nullptr, QString::fromStdString(dir / "Project.vproj"), false);
    ASSERT_NE(shim, nullptr);
    FormatterDocument* seen = nullptr;
    int32_t result = 0;
    QString text;
    QAVFormatterShim::setBurnRun([&](FormatterDocument& document) {
        seen = &document;
        document.doBurn(nullptr);
        result = document.lastResult();
        text = document.lastResultText();
        EXPECT_TRUE(document.formatter() == nullptr || document.formatter()->GetDevice() == nullptr)
            << "no device was given to the formatter";
    });
    shim->doFormatting(
        [&](void*, const QString&, bool, bool, FormatterDocument*) {
            built = true;
            return true;
        },
        nullptr, false);
    QAVFormatterShim::setBurnRun(nullptr);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(result, -60);
    EXPECT_FALSE(text.isEmpty()) << "the building-error text";
    EXPECT_FALSE(built) << "nothing is built without a destination";
}

TEST_F(FormatterBurnRunTest, ScriptedImagePathsThatCannotBeWrittenAreRefusedNamingThePath)
{
    const std::string folder = dir / "folder";
    fs::create_directories(folder);
    const std::string fifo = dir / "pipe.img";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(dir / "elsewhere.img", dir / "link.img");
    const std::string readOnly = dir / "readonly";
    fs::create_directories(readOnly);
    ::chmod(readOnly.c_str(), 0555);

    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {"relative/out.img", "not absolute"},
        {dir / "missing/out.img", "does not exist"},
        {folder, "something other than a regular file"},
        {fifo, "something other than a regular file"},
        {dir / "link.img", "something other than a regular file"},
        {readOnly + "/out.img", "not writable"},
    };
    for (const Case& c : cases) {
        if (std::string(c.why) == "not writable" && ::geteuid() == 0)
            continue; // the superuser writes into any folder
        const QString why = FormatterDocument::checkImageFilePath(QString::fromStdString(c.path));
        EXPECT_TRUE(why.contains(QString::fromStdString(c.path))) << c.path << ": " << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << c.path << ": " << why.toStdString();

        FormatterDocument doc;
        doc.setTransientParameters(imageRequest(c.path));
        doc.doBurn(nullptr);
        EXPECT_EQ(doc.lastResult(), -60) << c.path;
        EXPECT_EQ(doc.lastResultText(), why);
        EXPECT_TRUE(doc.lastResultReport().contains(why)) << "the refusal is reported to the caller";
        EXPECT_TRUE(doc.formatter() == nullptr || doc.formatter()->GetDevice() == nullptr) << c.path;
    }
    EXPECT_TRUE(alerts.shown.isEmpty()) << "a run without a window shows no alert";
    EXPECT_FALSE(fs::exists(dir / "elsewhere.img")) << "the link was not followed";
    EXPECT_TRUE(FormatterDocument::checkImageFilePath(QString::fromStdString(dir / "new.img")).isEmpty());
    EXPECT_TRUE(FormatterDocument::checkImageFilePath(QString::fromStdString(dir / "folder/../new.img")).isEmpty());
    ::chmod(readOnly.c_str(), 0755);
}

TEST_F(FormatterBurnRunTest, AnImageBiggerThanItsMediumFailsAndKeepsTheEarlierImage)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = useFixture();
    ASSERT_FALSE(folder.empty());
    const std::string image = dir / "scripted.img";
    DiscTest::WriteFile(image, "an older image");

    FormatterDocument doc;
    setUp(doc, folder);
    doc.record()->setDiscMedia(FourCC("CD  ")); // no disc medium: capacity 0
    doc.setTransientParameters(imageRequest(image));
    doc.doBurn(nullptr);
    EXPECT_EQ(doc.lastResult(), -67) << doc.lastResultText().toStdString();
    EXPECT_FALSE(doc.lastResultText().isEmpty());
    EXPECT_EQ(DiscTest::ReadFileText(image), "an older image");
    EXPECT_TRUE(alerts.shown.isEmpty()) << "a run without a window shows no alert";
    EXPECT_FALSE(doc.lastResultReport().isEmpty());
}

// A folder holding HD content and no layout file to say so is imaged as HD: what it holds decides the
// standard, so the DVD-Video region fix-up (byte 35 of the video manager's first block) leaves the HD
// manager and its backup as they were built.
TEST_F(FormatterBurnRunTest, AnHDFolderWithoutALayoutFileIsImagedAsHDWithItsManagerAsBuilt)
{
    if (FindTool("7z").empty())
        GTEST_SKIP() << "7z is not installed";
    const std::string folder = dir / "hd-build";
    fs::create_directories(folder + "/HVDVD_TS");
    // A manager of four sectors that says so (its last IFO sector 3, the set's 7: the IFO and its
    // backup), with no title sets and no menu video: a folder the formatter's check takes as whole.
    std::string manager(4 * 2048, '\0');
    manager.replace(0, 12, "HVDVD-VMG100");
    manager[0x0F] = 7;
    manager[0x1F] = 3;
    for (size_t i = 2048; i < manager.size(); ++i)
        manager[i] = char(i * 7);
    for (const char* name : {"HV000I01.IFO", "HV000I01.BUP"})
        DiscTest::WriteFile(folder + "/HVDVD_TS/" + name, manager);
    // A windowless run formats the compiler folder.
    Platform::UserDefaults::standard().setString(QString::fromStdString(folder), QStringLiteral("CompilerDirectory"));

    const std::string image = dir / "hd.img";
    FormatterDocument doc;
    setUp(doc, folder);
    ASSERT_EQ(doc.record()->dvdStandard(), FourCC("SD  ")) << "a new record starts as DVD-Video";
    doc.setTransientParameters(imageRequest(image));
    doc.doBurn(nullptr);
    ASSERT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
    EXPECT_EQ(doc.record()->dvdStandard(), FourCC("HD  "));
    const std::string files = dir / "hd-files";
    std::string out;
    ASSERT_EQ(RunTool({"7z", "x", "-tudf", "-y", "-o" + files, image}, &out, true), 0) << out;
    for (const char* name : {"HVDVD_TS/HV000I01.IFO", "HVDVD_TS/HV000I01.BUP"}) {
        const std::string imaged = DiscTest::ReadFileText(files + "/" + name);
        ASSERT_EQ(imaged.size(), manager.size()) << name << "\n" << out;
        EXPECT_EQ(int(uint8_t(imaged[35])), 0) << name << ": the region byte is the built one";
        EXPECT_TRUE(imaged == manager) << name << " differs from the built file";
    }
}

namespace {

// The disc-recording service's drives as a script, counting how often it is asked for them.
struct CountedDrives : Platform::DiscRecording::DriveSource {
    std::vector<Platform::DiscRecording::DriveInfo> drives() override
    {
        ++scans;
        return list;
    }
    Platform::DiscRecording::DriveStatus status(const std::string&) override { return {}; }
    std::vector<Platform::DiscRecording::DriveInfo> list;
    int scans = 0;
};

} // namespace

// Without a scripted device list the document lists the real destinations, and it scans for drives
// only when a drive may be the destination: never for an image file or a document that only writes
// its layout file; once for a recorder request or the window's destination menu, however often the
// list is then read.
TEST_F(FormatterBurnRunTest, OnlyADriveDestinationScansForDrives)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = useFixture();
    ASSERT_FALSE(folder.empty());
    FormatterDocument::setDeviceListSource(nullptr);
    auto drives = std::make_shared<CountedDrives>();
    Platform::DiscRecording::DriveInfo recorder;
    recorder.address = "/dev/sr7";
    recorder.vendor = "ACME";
    recorder.product = "DVD-R 16x";
    recorder.interconnect = "ATAPI";
    recorder.canWrite = recorder.canWriteDVD = true;
    drives->list = {recorder};
    Platform::DiscRecording::setDriveSource(drives);

    const std::string image = dir / "unscanned.img";
    const struct {
        const char* what;
        std::function<void(FormatterDocument&)> use;
        int scans;
    } cases[] = {
        {"a document made and closed (the compiler's layout file)", [](FormatterDocument&) {}, 0},
        {"an image-file request",
         [&](FormatterDocument& doc) {
             doc.setTransientParameters(imageRequest(image));
             doc.doBurn(nullptr);
             EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
             EXPECT_TRUE(fs::exists(image));
             EXPECT_NE(doc.getImageFileDevice(), nullptr);
         },
         0},
        {"the window's destination menu, read twice",
         [](FormatterDocument& doc) {
             doc.generateDeviceMenu();
             doc.generateDeviceMenu();
             const auto& items = doc.destinationPopUp().items;
             ASSERT_GE(items.size(), 2u) << "the recorder first, the hard disk last";
             EXPECT_TRUE(items[0].title.contains(QLatin1String("ACME"))) << items[0].title.toStdString();
             EXPECT_GE(doc.getDeviceListSize(), 1u);
             EXPECT_NE(doc.getImageFileDevice(), nullptr) << "the file destinations are still listed";
         },
         1},
        {"an image file's device, then the drives",
         [](FormatterDocument& doc) {
             CFormatterDevice* file = doc.getImageFileDevice();
             ASSERT_NE(file, nullptr);
             EXPECT_NE(doc.getFirstDVD_RDevice(), nullptr);
             EXPECT_EQ(doc.getImageFileDevice(), file) << "the file destination is kept, not listed again";
         },
         1},
    };
    for (const auto& c : cases) {
        drives->scans = 0;
        {
            FormatterDocument doc;
            setUp(doc, folder);
            c.use(doc);
        }
        EXPECT_EQ(drives->scans, c.scans) << c.what;
    }
    Platform::DiscRecording::setDriveSource(nullptr);
}
