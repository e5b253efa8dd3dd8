// Runs from the formatter window: a built folder formatted into an image file and burned to a
// "stdio:" pseudo-recorder (the image read by isoinfo, udfinfo and lsdvd, its VIDEO_TS files equal
// to the folder's), and the last questions of a run (erase warning, the layer-break question for
// single-layer recordable media, the reuse question of build and format), answered by a timer.
#include "UDFBridge/UI/FormatterWindow.h"

#include "Burning/Devices/CFileOutputJob.h"
#include "Burning/Devices/COutputDevice.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "CoreUtils/PMR/Instruments/PMRVeskInstrument.h"
#include "CoreUtils/PMR/PMR.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBuilder/Formatter/CDVDFormatter.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"

#include "../DiscTestSupport.h"
#include "../ToolRunner.h"
#include "FormatterImageCompare.h"

#include "Runtime/UserDefaults.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using DiscTest::FindTool;
using DiscTest::RunTool;

namespace {

// The recorder of the scripted device list writes into this file; empty: no recorder.
std::string gRecorderPath;
// What the recorder says of its medium.
bool gRewritableWithContent = false;

struct ScriptedRecorder : CFormatterHardDevice {
    using CFormatterHardDevice::CFormatterHardDevice;
    bool IsRewritableMedia() override { return gRewritableWithContent || CFormatterHardDevice::IsRewritableMedia(); }
    bool RewritableMediaHasContent() override
    {
        return gRewritableWithContent || CFormatterHardDevice::RewritableMediaHasContent();
    }
};

void scriptedDevices(std::vector<CFormatterDevice*>& list)
{
    if (!gRecorderPath.empty()) {
        auto* recorder =
            new CPyrelleOutputDevice(kDeviceTypeDVDRecorder, kBusUnknown, 0, "stdio", "BusType:unknown, ");
        recorder->SetURL("stdio:" + gRecorderPath);
        list.push_back(new ScriptedRecorder(recorder, 0));
    }
    list.push_back(new CFormatterFileDevice(new CFileOutputDevice, 0));
}

QString text(const char* key) { return CDVDFormatter::FormattingString(key); }

// The image-file job with a disk that has room for the image minus one sector.
const FormatterDocument* gShortOfRoom = nullptr;
struct ShortOfRoomJob : CFileOutputJob {
    using CFileOutputJob::CFileOutputJob;
    uint32_t GetFreeSectors() override { return gShortOfRoom->formatter()->GetDiscBlockCount() - 1; }
};
COutputJob* makeShortOfRoomJob(CFormatterDevice* device, CRingBufferTM* ring, CWritingActions* actions,
                               CThreadManager* threads, CFormatterRecord*)
{
    if (COutputDevice* output = device->GetDevice())
        output->SetURL(device->GetCFURL());
    return new ShortOfRoomJob(ring, actions, threads);
}

// Answers the window's alerts in order with the given buttons, and every final result with OK.
class Answers {
public:
    explicit Answers(QStringList answers = {}) : mAnswers(std::move(answers))
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible())
                    continue;
                if (box->objectName() == QLatin1String("FinalResultsAlert")) {
                    results << box->informativeText();
                    box->accept();
                } else if (box->objectName() == QLatin1String("FormatterAlert")) {
                    questions << box->text();
                    const QString answer = mAnswers.isEmpty() ? QString() : mAnswers.takeFirst();
                    QAbstractButton* chosen = box->buttons().front();
                    for (QAbstractButton* button : box->buttons())
                        if (button->text() == answer)
                            chosen = button;
                    chosen->click();
                }
            }
        });
        mTimer.start(10);
    }
    QStringList questions;
    QStringList results;

private:
    QStringList mAnswers;
    QTimer mTimer;
};

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using FormatterImageCompare::firstDifference;

class FormatterWindowRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gRecorderPath.clear();
        gRewritableWithContent = false;
        FormatterDocument::setDeviceListSource(scriptedDevices);
    }
    void TearDown() override
    {
        FormatterDocument::setDeviceListSource(nullptr);
        gRecorderPath.clear();
        gRewritableWithContent = false;
    }
    static bool toolsMissing()
    {
        for (const char* tool : {"dvdauthor", "ffmpeg", "isoinfo"})
            if (FindTool(tool).empty())
                return true;
        return false;
    }
    // A windowed format-only document over the shared built fixture.
    std::string fixture()
    {
        std::string why;
        const std::string folder = DiscTest::SharedDVDFixture(why);
        if (folder.empty())
            ADD_FAILURE() << why;
        return folder;
    }
    static void setUp(FormatterDocument& doc, const std::string& folder)
    {
        doc.setWithUI(true);
        doc.setDoOnlyFormat(true);
        doc.record()->setInputPath(QString::fromStdString(folder));
        doc.record()->setDiscName(QStringLiteral("WINDOW_RUN"));
    }
    static int indexOfData(QComboBox* box, int tag)
    {
        for (int i = 0; i < box->count(); ++i)
            if (box->itemData(i).toInt() == tag)
                return i;
        return -1;
    }
    // Presses the burn button inside the window's modal run; answers the run's end code.
    static int runWindow(FormatterWindow& window)
    {
        // Shown first: the first showing prepares the folder.
        window.show();
        QApplication::processEvents();
        QTimer::singleShot(0, &window, [&window] { window.mBurnButton->click(); });
        return window.exec();
    }
    // The image holds the folder's VIDEO_TS files byte for byte; isoinfo, udfinfo and lsdvd read it.
    static void expectImageOfFolder(const std::string& image, const std::string& folder)
    {
        ASSERT_TRUE(fs::exists(image));
        int files = 0;
        for (const auto& entry : fs::directory_iterator(fs::path(folder) / "VIDEO_TS")) {
            std::string inside;
            const std::string name = "/VIDEO_TS/" + entry.path().filename().string() + ";1";
            EXPECT_EQ(RunTool({"isoinfo", "-i", image, "-x", name}, &inside), 0) << name;
            EXPECT_EQ(firstDifference(inside, readAll(entry.path().string())), std::string::npos)
                << name << " differs from the built folder's";
            ++files;
        }
        EXPECT_GE(files, 3);
        std::string info;
        EXPECT_EQ(RunTool({"isoinfo", "-d", "-i", image}, &info, true), 0) << info;
        EXPECT_NE(info.find("Volume id: WINDOW_RUN"), std::string::npos) << info;
        if (!FindTool("udfinfo").empty()) {
            std::string udf;
            EXPECT_EQ(RunTool({"udfinfo", image}, &udf, true), 0) << udf;
        }
        if (!FindTool("lsdvd").empty()) {
            std::string listing;
            EXPECT_EQ(RunTool({"lsdvd", image}, &listing, true), 0) << listing;
            EXPECT_NE(listing.find("Title: 01"), std::string::npos) << listing;
        }
    }

    DiscTest::TempDir dir;
};

} // namespace

TEST_F(FormatterWindowRunTest, TheWindowFormatsToAnImageFileAndBurnsTheSameDiscToARecorder)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = fixture();
    ASSERT_FALSE(folder.empty());
    gRecorderPath = dir / "burned.iso";
    const std::string image = dir / "window.img";

    {
        FormatterDocument doc;
        setUp(doc, folder);
        FormatterWindow window(doc);
        // The hard disk (after the recorder) with the disc-image format.
        window.doSelectOutputDevice(window.mOutputDeviceButton->count() - 1);
        const int format = indexOfData(window.mOutputFormatButton, FormatterDocument::kFormatImage);
        ASSERT_GE(format, 0);
        window.doSelectOutputFormat(format);
        EXPECT_EQ(window.mBurnButton->text(), text("NimbrelStrBurnButtonnameF"));
        doc.getImageFileDevice()->SetCFURL(image);
        Answers answers;
        EXPECT_EQ(runWindow(window), FormatterWindow::kRunSucceeded);
        EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
        EXPECT_TRUE(answers.questions.isEmpty()) << answers.questions.join('|').toStdString();
        window.grab().save(QDir::temp().filePath(QStringLiteral("formatter-window-run.png")), "PNG");
    }
    expectImageOfFolder(image, folder);

    {
        FormatterDocument doc;
        setUp(doc, folder);
        FormatterWindow window(doc);
        window.doSelectOutputDevice(0);
        EXPECT_EQ(window.mBurnButton->text(), text("NimbrelStrBurnButtonnameB"));
        Answers answers;
        EXPECT_EQ(runWindow(window), FormatterWindow::kRunSucceeded);
        EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
    }
    expectImageOfFolder(gRecorderPath, folder);
    EXPECT_EQ(fs::file_size(gRecorderPath), fs::file_size(image)) << "the same disc on both destinations";
}

TEST_F(FormatterWindowRunTest, CancellingTheEraseWarningStopsWithTimingsRecorded)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = fixture();
    ASSERT_FALSE(folder.empty());
    gRecorderPath = dir / "rewritable.iso";
    gRewritableWithContent = true;

    const QVariantMap vesk{{QStringLiteral("Premastering"), QStringLiteral("Vesk")},
                           {QStringLiteral("Export"), QStringLiteral("Vesk")}};
    const QVariantMap on{{QStringLiteral("enable"), QStringLiteral("YES")},
                         {QStringLiteral("applicationName"), QStringLiteral("FormatterRun")},
                         {QStringLiteral("logPath"), QString::fromStdString(dir.path())},
                         {QStringLiteral("instruments"), vesk}};
    pmrInit(&on);
    QList<QVariantMap> measurements;
    PMRVeskInstrument::setMessageSink([&](const QVariantMap& m) { measurements << m; });

    FormatterDocument doc;
    setUp(doc, folder);
    FormatterWindow window(doc);
    window.doSelectOutputDevice(0);
    Answers answers({text("CancelKey")});
    window.mBurnButton->click();
    PMRVeskInstrument::setMessageSink({});
    const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
    pmrInit(&off);

    EXPECT_EQ(doc.lastResult(), -27);
    EXPECT_EQ(answers.questions, QStringList{text("NimbrelStrWritMediaWarningTitle")});
    EXPECT_TRUE(answers.results.isEmpty()) << "a stop shows no result";
    EXPECT_NE(window.result(), FormatterWindow::kRunSucceeded) << "the window stays for another try";
    QStringList keys;
    for (const QVariantMap& m : measurements)
        keys << m.value(QStringLiteral("instrument")).toString() + QLatin1Char('/') + m.value(QStringLiteral("key")).toString();
    EXPECT_EQ(keys, (QStringList{"Premastering/Build and Format Time", "Premastering/Build Time",
                                 "Premastering/Format Time", "Export/Build and Format Time", "Export/Build Time",
                                 "Export/Format Time"}));
}

TEST_F(FormatterWindowRunTest, TwoLayersOnSingleLayerRecordableMediaAskFirst)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = fixture();
    ASSERT_FALSE(folder.empty());
    gRecorderPath = dir / "single.iso";
    FormatterDocument doc;
    setUp(doc, folder);
    doc.record()->setDiscMedia(FourCC("8_5G"));
    doc.record()->setDiscLayerCount(FourCC("TWO "));
    FormatterWindow window(doc);
    window.doSelectOutputDevice(0);
    Answers answers({text("CancelKey")});
    window.mBurnButton->click();
    EXPECT_EQ(doc.lastResult(), -27);
    EXPECT_EQ(answers.questions, QStringList{text("dual layer break point title")});
    EXPECT_FALSE(fs::exists(gRecorderPath) && fs::file_size(gRecorderPath) > 0) << "nothing written";
}

TEST_F(FormatterWindowRunTest, BuildAndFormatAsksWhetherToReuseTheBuiltFolderBeforeBuilding)
{
    const fs::path build = fs::path(dir / "build");
    fs::create_directories(build / "VIDEO_TS");
    std::ofstream(build / "VIDEO_TS" / "REUSED.layout") << "x";

    FormatterProjectInfo info;
    info.diskName = QStringLiteral("REUSED");
    info.lastBuildPath = QString::fromStdString(build.string());
    FormatterDocument doc;
    doc.setWithUI(true);
    doc.setDoOnlyFormat(false);
    doc.setFromProject(info);
    int builds = 0;
    bool reused = false;
    doc.setDoFormattingCallback(
        [&](void*, const QString&, bool reuse, bool, FormatterDocument*) {
            ++builds;
            reused = reuse;
            return false;
        },
        nullptr);
    FormatterWindow window(doc);
    EXPECT_EQ(window.mBurnButton->text(), text("NimbrelStrBurnButtonnameBF"));
    const int format = indexOfData(window.mOutputFormatButton, FormatterDocument::kFormatImage);
    ASSERT_GE(format, 0);
    window.doSelectOutputFormat(format);
    doc.getImageFileDevice()->SetCFURL(dir / "never.img");

    {
        Answers answers({text("CancelKey")});
        window.mBurnButton->click();
        EXPECT_EQ(answers.questions, QStringList{text("Same VIDEO_TS Exists")});
    }
    EXPECT_EQ(doc.lastResult(), -27);
    EXPECT_EQ(builds, 0);

    Answers answers({text("Reuse")});
    window.mBurnButton->click();
    EXPECT_EQ(answers.questions, QStringList{text("Same VIDEO_TS Exists")});
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(reused);
    EXPECT_EQ(doc.lastResult(), -60) << "the build failed";
    EXPECT_EQ(doc.lastResultText(), text("kDVDStrFormatterErrBuilding"));
    EXPECT_FALSE(fs::exists(dir / "never.img"));
}

TEST_F(FormatterWindowRunTest, ADiskWithoutRoomForTheImageFailsWithTheSpaceError)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = fixture();
    ASSERT_FALSE(folder.empty());
    const std::string image = dir / "short.img";
    FormatterDocument doc;
    setUp(doc, folder);
    doc.setWithUI(false);
    doc.setTransientParameters({{QStringLiteral("device"), QStringLiteral("Hard Drive")},
                                {QStringLiteral("outputFormat"), QStringLiteral("Image")},
                                {QStringLiteral("image"), QString::fromStdString(image)}});
    Platform::UserDefaults::standard().setString(QString::fromStdString(folder), QStringLiteral("CompilerDirectory"));
    gShortOfRoom = &doc;
    COutputJob::SetCreateOutputHook(makeShortOfRoomJob);
    Answers answers;
    doc.doBurn(nullptr);
    COutputJob::SetCreateOutputHook(nullptr);
    gShortOfRoom = nullptr;
    Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("CompilerDirectory"));
    EXPECT_EQ(doc.lastResult(), -34);
    EXPECT_EQ(doc.lastResultText(), text("kDVDStrFormatterErrSpace"));
    EXPECT_EQ(answers.results.size(), 1) << "the failure is shown once";
    EXPECT_FALSE(fs::exists(image) && fs::file_size(image) > 0) << "nothing was written";
}
