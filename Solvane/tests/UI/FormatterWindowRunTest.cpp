// Runs from the formatter window: a built folder formatted into an image file and burned to a
// "stdio:" pseudo-recorder (the image read by isoinfo, udfinfo and lsdvd, its VIDEO_TS files equal
// to the folder's), mastered as DDP and CMF files into a tape-image folder (the master's image equal
// to the image file), the room a tape-image destination needs beyond the image, and the last
// questions of a run (erase warning, the layer-break question for single-layer recordable media,
// the reuse question of build and format, the question when writing is cancelled), answered by a
// timer.
#include "UDFBridge/UI/FormatterWindow.h"

#include "Burning/Devices/CFileOutputJob.h"
#include "Burning/Devices/COutputDevice.h"
#include "Burning/Devices/CTapeOutputJob.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"
#include "UDFBridge/UI/ModalProgressSheet.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "CoreUtils/PMR/Instruments/PMRVeskInstrument.h"
#include "CoreUtils/PMR/PMR.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBuilder/Formatter/CDVDFormatter.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"

#include "../Burning/Tape/TapeTestSupport.h"
#include "../DiscTestSupport.h"
#include "../ToolRunner.h"
#include "FormatterImageCompare.h"

#include "Runtime/UserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using DiscTest::FindTool;
using DiscTest::RunTool;

namespace {

// The recorder of the scripted device list writes into this file; empty: no recorder.
std::string gWindowRecorderPath;
// What the recorder says of its medium.
bool gRewritableWithContent = false;
// Whether the hard disk offers tape-master files besides the image file.
bool gTapeFolder = false;
// Whether the list starts with a tape drive; its tape, held in memory.
bool gTapeDrive = false;
TapeTest::MemoryTape* gTape = nullptr;

// A tape drive that holds its tape all the time: nothing to eject, no tape to ask for.
struct LoadedTapeDrive : CFormatterHardDevice {
    using CFormatterHardDevice::CFormatterHardDevice;
    bool IsEjectable() override { return false; }
};

struct ScriptedRecorder : CFormatterHardDevice {
    using CFormatterHardDevice::CFormatterHardDevice;
    bool IsRewritableMedia() override { return gRewritableWithContent || CFormatterHardDevice::IsRewritableMedia(); }
    bool RewritableMediaHasContent() override
    {
        return gRewritableWithContent || CFormatterHardDevice::RewritableMediaHasContent();
    }
};

void windowScriptedDevices(std::vector<CFormatterDevice*>& list)
{
    if (gTapeDrive) {
        gTape = new TapeTest::MemoryTape(kDeviceTypeTapeDrive);
        list.push_back(new LoadedTapeDrive(new CBlockOutputDevice(kDeviceKindTape, gTape), 0));
    }
    if (!gWindowRecorderPath.empty()) {
        auto* recorder =
            new CPyrelleOutputDevice(kDeviceTypeDVDRecorder, kBusUnknown, 0, "stdio", "BusType:unknown, ");
        recorder->SetURL("stdio:" + gWindowRecorderPath);
        list.push_back(new ScriptedRecorder(recorder, 0));
    }
    list.push_back(new CFormatterFileDevice(new CFileOutputDevice, 0));
    if (gTapeFolder)
        list.push_back(new CFormatterFileDevice(CBlockOutputDevice::CreateDummyBlockOutputDevice(), 0));
}

QString formatterText(const char* key) { return CDVDFormatter::FormattingString(key); }

// The folder panel of a tape-master destination: always the given folder; earlier masters there
// may be deleted.
class FolderChooser : public CDestinationChooser {
public:
    explicit FolderChooser(std::string folder) : mFolder(std::move(folder))
    {
        CFormatterDevice::SetDestinationChooser(this);
    }
    ~FolderChooser() override { CFormatterDevice::SetDestinationChooser(nullptr); }
    bool ChooseImageFile(const std::string&, const std::string&, const std::string&, std::string&,
                         bool& failed) override
    {
        failed = true;
        return false;
    }
    bool ChooseFolder(const std::string&, const std::string&, const std::string&, std::string& path) override
    {
        path = mFolder;
        return true;
    }
    bool ConfirmDelete(const std::string&, const std::string&) override { return true; }

private:
    std::string mFolder;
};

// The save panel of an image file: notes what it proposes and answers the given path.
class ProposalChooser : public CDestinationChooser {
public:
    explicit ProposalChooser(std::string path) : mPath(std::move(path)) { CFormatterDevice::SetDestinationChooser(this); }
    ~ProposalChooser() override { CFormatterDevice::SetDestinationChooser(nullptr); }
    bool ChooseImageFile(const std::string&, const std::string& name, const std::string& folder, std::string& path,
                         bool& failed) override
    {
        proposedName = name;
        proposedFolder = folder;
        failed = false;
        path = mPath;
        return true;
    }
    bool ChooseFolder(const std::string&, const std::string&, const std::string&, std::string&) override { return false; }
    bool ConfirmDelete(const std::string&, const std::string&) override { return true; }
    std::string proposedName;
    std::string proposedFolder;

private:
    std::string mPath;
};

// The tape-master job of a tape drive or tape-image folder with gRoom sectors of room.
uint32_t gRoom = 0;
struct RoomTapeJob : CTapeOutputJob {
    using CTapeOutputJob::CTapeOutputJob;
    uint32_t GetFreeSectors() override { return gRoom; }
};
COutputJob* makeRoomTapeJob(CFormatterDevice* device, CRingBufferTM* ring, CWritingActions* actions,
                            CThreadManager* threads, CFormatterRecord* record)
{
    const int type = device->GetDeviceType();
    if (type != kDeviceTypeTapeDrive && type != kDeviceTypeTapeFiles)
        return nullptr;
    if (type == kDeviceTypeTapeFiles && device->SelectDestination(true, record) != 0)
        return nullptr; // the factory's own job (and its own refusal)
    return new RoomTapeJob(ring, actions, threads);
}

// The tape-master job of a tape-image folder that is refused the medium of its second layer once,
// as when the author cancels the request for the next tape, or whose first opening fails once (a
// tape that cannot be written), before the first layer's first block.
bool gRefuseSecondLayer = false;
bool gFailFirstOpen = false;
struct SecondLayerRefusedJob : CTapeOutputJob {
    using CTapeOutputJob::CTapeOutputJob;
    bool askForMedia(int nth, int layer) override
    {
        if (layer == 1 && gRefuseSecondLayer) {
            gRefuseSecondLayer = false;
            return false;
        }
        return CTapeOutputJob::askForMedia(nth, layer);
    }
    void open() override
    {
        if (gFailFirstOpen) {
            gFailFirstOpen = false;
            throw LException(-36);
        }
        CTapeOutputJob::open();
    }
};
COutputJob* makeSecondLayerRefusedJob(CFormatterDevice* device, CRingBufferTM* ring, CWritingActions* actions,
                                      CThreadManager* threads, CFormatterRecord* record)
{
    if (device->GetDeviceType() != kDeviceTypeTapeFiles || device->SelectDestination(true, record) != 0)
        return nullptr;
    return new SecondLayerRefusedJob(ring, actions, threads);
}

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
                if (auto* sheet = dynamic_cast<ModalProgressSheet*>(widget);
                    sheet && cancelWhileWriting && sheet->isVisible() && sheet->isCancelEnabled()) {
                    cancelWhileWriting = false;
                    QTimer::singleShot(0, sheet, [sheet] { sheet->cancelProgress(); });
                    continue;
                }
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
    // Presses the progress sheet's Cancel once, as soon as it can be pressed.
    bool cancelWhileWriting = false;

private:
    QStringList mAnswers;
    QTimer mTimer;
};

using FormatterImageCompare::firstDifference;

class FormatterWindowRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gWindowRecorderPath.clear();
        gRewritableWithContent = false;
        gTapeFolder = false;
        FormatterDocument::setDeviceListSource(windowScriptedDevices);
    }
    void TearDown() override
    {
        FormatterDocument::setDeviceListSource(nullptr);
        COutputJob::SetCreateOutputHook(nullptr);
        gWindowRecorderPath.clear();
        gRewritableWithContent = false;
        gTapeFolder = false;
        gRefuseSecondLayer = false;
        gFailFirstOpen = false;
        gTapeDrive = false;
        gTape = nullptr;
    }
    static bool toolsMissing()
    {
        for (const char* tool : {"dvdauthor", "ffmpeg", "isoinfo"})
            if (FindTool(tool).empty())
                return true;
        return false;
    }
    // A windowed format-only document over a copy of the shared built fixture.
    std::string fixture()
    {
        std::string why;
        const std::string folder = DiscTest::CopyOfSharedDVDFixture(mFixtureCopy.path().toStdString(), why);
        if (folder.empty())
            ADD_FAILURE() << why;
        return folder;
    }
    QTemporaryDir mFixtureCopy;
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
    // Two layers on the parallel track path, broken at a candidate in the middle of the image (inside
    // the first title set's files) chosen in the pop-up; answers that sector (0 when there is none).
    // The window must have prepared the folder.
    static uint32_t chooseMiddleLayerBreak(FormatterDocument& doc)
    {
        const uint32_t total = doc.record()->discBlockCount();
        CLayerbreakArray& candidates = *doc.record()->layerbreakArray();
        const std::shared_ptr<CVOBLayout> layout = doc.formatter() ? doc.formatter()->GetVOBLayout() : nullptr;
        if (total <= 100 || !layout || layout->table.mVIDEO_TS_IFO_LSN >= total / 2) {
            ADD_FAILURE() << "no image to break in the middle";
            return 0;
        }
        doc.record()->addLayerbreakEntry(1, QStringLiteral("Movie"), total / 2 - layout->table.mVIDEO_TS_IFO_LSN,
                                         QStringLiteral("Middle"), false, false);
        doc.record()->setSelectedLayerbreakTag(int32_t(candidates.size()));
        const uint32_t sector = candidates.GetRealSector(candidates.size() - 1, layout.get());
        EXPECT_EQ(sector, total / 2) << "the candidate names a sector of the image";
        return sector;
    }
    static void twoLayers(FormatterDocument& doc)
    {
        doc.record()->setDiscMedia(FourCC("8_5G"));
        doc.record()->setDiscLayerCount(FourCC("TWO "));
        doc.record()->setDiscDirection(FourCC("PTP "));
    }
    // A DDP master of two layers (set with twoLayers before the window was made) into the chosen
    // tape-image folder, broken in the middle, that stops: at its second layer, which does not come
    // (the request for the next tape cancelled), or before its first block (the first tape cannot be
    // written). The window stays. Answers the break's sector, 0 when the run went otherwise. The jobs
    // stay scripted (and work from now on).
    static uint32_t stopTwoLayerRun(FormatterDocument& doc, FormatterWindow& window, bool atSecondLayer)
    {
        COutputJob::SetCreateOutputHook(makeSecondLayerRefusedJob);
        selectHardDisk(window, FormatterDocument::kFormatDDP);
        window.show();
        QApplication::processEvents();
        const uint32_t layer0 = chooseMiddleLayerBreak(doc);
        bool& stop = atSecondLayer ? gRefuseSecondLayer : gFailFirstOpen;
        stop = true;
        const int ended = burn(window);
        EXPECT_NE(ended, FormatterWindow::kRunSucceeded) << "the run stopped";
        EXPECT_NE(doc.lastResult(), 0);
        EXPECT_FALSE(stop) << "the run came where it stops";
        return ended != FormatterWindow::kRunSucceeded && !stop ? layer0 : 0;
    }
    // The hard disk with the output format of the tag.
    static void selectHardDisk(FormatterWindow& window, int formatTag)
    {
        window.doSelectOutputDevice(window.mOutputDeviceButton->count() - 1);
        const int format = indexOfData(window.mOutputFormatButton, formatTag);
        ASSERT_GE(format, 0) << "no output format " << formatTag;
        window.doSelectOutputFormat(format);
    }
    // Shows the window (which prepares the folder) and presses the burn button outside a modal run:
    // a failed run leaves the window open. Answers the window's result.
    static int burn(FormatterWindow& window)
    {
        window.show();
        QApplication::processEvents();
        window.mBurnButton->click();
        return window.result();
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
            EXPECT_EQ(firstDifference(inside, DiscTest::ReadFileText(entry.path().string())), std::string::npos)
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
    gWindowRecorderPath = dir / "burned.iso";
    const std::string image = dir / "window.img";

    {
        // A user who keeps his files to himself gets an image nobody else can read.
        struct PrivateUmask {
            mode_t previous = ::umask(077);
            ~PrivateUmask() { ::umask(previous); }
        } privateUmask;
        FormatterDocument doc;
        setUp(doc, folder);
        FormatterWindow window(doc);
        // The hard disk (after the recorder) with the disc-image format.
        window.doSelectOutputDevice(window.mOutputDeviceButton->count() - 1);
        const int format = indexOfData(window.mOutputFormatButton, FormatterDocument::kFormatImage);
        ASSERT_GE(format, 0);
        window.doSelectOutputFormat(format);
        EXPECT_EQ(window.mBurnButton->text(), formatterText("NimbrelStrBurnButtonnameF"));
        // The save panel proposes the disc's volume name beside the folder the disc is made from.
        ProposalChooser chooser(image);
        Answers answers;
        EXPECT_EQ(runWindow(window), FormatterWindow::kRunSucceeded);
        EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
        EXPECT_TRUE(answers.questions.isEmpty()) << answers.questions.join('|').toStdString();
        EXPECT_EQ(chooser.proposedName, "WINDOW_RUN.iso");
        EXPECT_EQ(fs::path(chooser.proposedFolder), fs::path(folder).parent_path());
        window.grab().save(QDir::temp().filePath(QStringLiteral("formatter-window-run.png")), "PNG");
    }
    expectImageOfFolder(image, folder);
    EXPECT_EQ(unsigned(fs::status(image).permissions() & fs::perms::all),
              unsigned(fs::perms::owner_read | fs::perms::owner_write));

    {
        FormatterDocument doc;
        setUp(doc, folder);
        FormatterWindow window(doc);
        window.doSelectOutputDevice(0);
        EXPECT_EQ(window.mBurnButton->text(), formatterText("NimbrelStrBurnButtonnameB"));
        Answers answers;
        EXPECT_EQ(runWindow(window), FormatterWindow::kRunSucceeded);
        EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
    }
    expectImageOfFolder(gWindowRecorderPath, folder);
    EXPECT_EQ(fs::file_size(gWindowRecorderPath), fs::file_size(image)) << "the same disc on both destinations";
}

// A run that failed on a file name no disc may carry, whose file the author then renames: the next
// Burn of the same window formats the folder; the failure of the run before is not held against it.
TEST_F(FormatterWindowRunTest, AfterARunFailedOnAFileNameTheNextBurnOfTheWindowFormatsTheMendedFolder)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = fixture();
    ASSERT_FALSE(folder.empty());
    const std::string stray = folder + "/VIDEO_TS/HVI12345.IFO";
    DiscTest::WriteFile(stray, "not a disc file");
    const std::string image = dir / "mended.img";
    FormatterDocument doc;
    setUp(doc, folder);
    FormatterWindow window(doc);
    selectHardDisk(window, FormatterDocument::kFormatImage);
    ProposalChooser chooser(image);
    Answers answers;
    burn(window);
    EXPECT_LT(doc.lastResult(), 0) << "the stray name stops the run";
    EXPECT_FALSE(fs::exists(image) && fs::file_size(image) > 0);

    ASSERT_TRUE(fs::remove(stray));
    burn(window);
    EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
    expectImageOfFolder(image, folder);
}

TEST_F(FormatterWindowRunTest, CancellingTheEraseWarningStopsWithTimingsRecorded)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = fixture();
    ASSERT_FALSE(folder.empty());
    gWindowRecorderPath = dir / "rewritable.iso";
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
    Answers answers({formatterText("CancelKey")});
    window.mBurnButton->click();
    PMRVeskInstrument::setMessageSink({});
    const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
    pmrInit(&off);

    EXPECT_EQ(doc.lastResult(), -27);
    EXPECT_EQ(answers.questions, QStringList{formatterText("NimbrelStrWritMediaWarningTitle")});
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
    gWindowRecorderPath = dir / "single.iso";
    FormatterDocument doc;
    setUp(doc, folder);
    doc.record()->setDiscMedia(FourCC("8_5G"));
    doc.record()->setDiscLayerCount(FourCC("TWO "));
    FormatterWindow window(doc);
    window.doSelectOutputDevice(0);
    Answers answers({formatterText("CancelKey")});
    window.mBurnButton->click();
    EXPECT_EQ(doc.lastResult(), -27);
    EXPECT_EQ(answers.questions, QStringList{formatterText("dual layer break point title")});
    EXPECT_FALSE(fs::exists(gWindowRecorderPath) && fs::file_size(gWindowRecorderPath) > 0) << "nothing written";
}

TEST_F(FormatterWindowRunTest, BuildAndFormatAsksWhetherToReuseTheBuiltFolderBeforeBuilding)
{
    const fs::path build = fs::path(dir / "build");
    fs::create_directories(build / "VIDEO_TS");
    std::ofstream(build / "VIDEO_TS" / "REUSED.layout") << "x";

    FormatterProjectInfo info;
    // A disc name is never a path: the layout file is looked for under its last part, as written.
    info.diskName = QStringLiteral("Box/REUSED");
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
    EXPECT_EQ(window.mBurnButton->text(), formatterText("NimbrelStrBurnButtonnameBF"));
    const int format = indexOfData(window.mOutputFormatButton, FormatterDocument::kFormatImage);
    ASSERT_GE(format, 0);
    window.doSelectOutputFormat(format);
    doc.getImageFileDevice()->SetCFURL(dir / "never.img");

    {
        Answers answers({formatterText("CancelKey")});
        window.mBurnButton->click();
        EXPECT_EQ(answers.questions, QStringList{formatterText("Same VIDEO_TS Exists")});
    }
    EXPECT_EQ(doc.lastResult(), -27);
    EXPECT_EQ(builds, 0);

    Answers answers({formatterText("Reuse")});
    window.mBurnButton->click();
    EXPECT_EQ(answers.questions, QStringList{formatterText("Same VIDEO_TS Exists")});
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(reused);
    EXPECT_EQ(doc.lastResult(), -60) << "the build failed";
    EXPECT_EQ(doc.lastResultText(), formatterText("kDVDStrFormatterErrBuilding"));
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
    EXPECT_EQ(doc.lastResultText(), formatterText("kDVDStrFormatterErrSpace"));
    EXPECT_TRUE(answers.results.empty()) << "a run without a window shows no alert";
    EXPECT_TRUE(doc.lastResultReport().contains(formatterText("kDVDStrFormatterErrSpace"))) << "it reports the failure";
    EXPECT_FALSE(fs::exists(image) && fs::file_size(image) > 0) << "nothing was written";
}

namespace {

// The 128-byte map record of an identification file that names the file, or nothing.
std::string mapRecordOf(const std::string& identification, const std::string& file)
{
    for (size_t at = 128; at + 128 <= identification.size(); at += 128) {
        const std::string record = identification.substr(at, 128);
        const size_t name = record.find(file);
        if (name != std::string::npos && (name + file.size() == record.size() || record[name + file.size()] == ' '))
            return record;
    }
    return {};
}

} // namespace

TEST_F(FormatterWindowRunTest, TheWindowMastersDDPAndCMFFilesHoldingTheImageFilesImage)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = fixture();
    ASSERT_FALSE(folder.empty());
    gTapeFolder = true;

    // The image-file job's image of the same settings.
    const std::string image = dir / "reference.img";
    {
        FormatterDocument doc;
        setUp(doc, folder);
        FormatterWindow window(doc);
        selectHardDisk(window, FormatterDocument::kFormatImage);
        doc.getImageFileDevice()->SetCFURL(image);
        Answers answers;
        ASSERT_EQ(burn(window), FormatterWindow::kRunSucceeded) << doc.lastResultText().toStdString();
    }
    const std::string bytes = DiscTest::ReadFileText(image);
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(bytes.size() % 2048, 0u);
    const auto sectors = uint32_t(bytes.size() / 2048);

    struct Case {
        int format;
        uint32_t tapeFormat;
        const char* imageFile;
        const char* identificationFile;
        const char* version;
        uintmax_t controlBytes; // 16 sectors: DDP 2.00 of 2054 bytes, CMF of 2048
    } cases[] = {{FormatterDocument::kFormatDDP, FourCC("DDP "), "MAIN.DAT", "DDPID", "DDP 2.00", 16 * 2054},
                 {FormatterDocument::kFormatCMF, FourCC("CMF "), "IMAGE.DAT", "DDVID.DAT", "DDV 1.00", 16 * 2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imageFile);
        const std::string master = dir / (std::string("master-") + c.imageFile);
        fs::create_directories(master);
        FolderChooser chooser(master);
        FormatterDocument doc;
        setUp(doc, folder);
        FormatterWindow window(doc);
        selectHardDisk(window, c.format);
        EXPECT_EQ(doc.record()->tapeFormat(), c.tapeFormat);
        EXPECT_EQ(doc.record()->deviceString(), QStringLiteral("Tape Output to Files"));
        EXPECT_EQ(window.mBurnButton->text(), formatterText("NimbrelStrBurnButtonnameF"));
        Answers answers;
        EXPECT_EQ(burn(window), FormatterWindow::kRunSucceeded);
        EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
        EXPECT_TRUE(answers.questions.isEmpty()) << answers.questions.join('|').toStdString();

        const std::string layer = master + "/Layer0/";
        // The same disc as the image file's: the bytes differ at most in the recording dates and the
        // volume's unique identifier, in front of the first file.
        const std::string inside = DiscTest::ReadFileText(layer + c.imageFile);
        EXPECT_EQ(inside.size(), bytes.size());
        std::string why;
        EXPECT_TRUE(FormatterImageCompare::sameFromTheFirstFile(inside, bytes, image, why)) << why;
        EXPECT_FALSE(fs::exists(master + "/Layer1")) << "one layer";
        std::string info;
        EXPECT_EQ(RunTool({"isoinfo", "-d", "-i", layer + c.imageFile}, &info, true), 0) << info;
        EXPECT_NE(info.find("Volume id: WINDOW_RUN"), std::string::npos) << info;
        EXPECT_NE(info.find("Volume size is: " + std::to_string(sectors)), std::string::npos) << info;

        // The identification file: its version, the image's map (length and first physical sector
        // 0x30000) and the control data's (16 sectors, as written).
        const std::string id = DiscTest::ReadFileText(layer + c.identificationFile);
        ASSERT_GE(id.size(), 3u * 128);
        EXPECT_EQ(id.size() % 128, 0u);
        EXPECT_EQ(id.substr(0, 8), c.version);
        char digits[20];
        std::snprintf(digits, sizeof digits, "%08u%08u", sectors, 0x30000u);
        const std::string imageMap = mapRecordOf(id, c.imageFile), controlMap = mapRecordOf(id, "CONTROL.DAT");
        ASSERT_FALSE(imageMap.empty() || controlMap.empty()) << id;
        EXPECT_EQ(imageMap.substr(14, 16), digits);
        EXPECT_EQ(controlMap.substr(14, 8), "00000016");
        ASSERT_TRUE(fs::exists(layer + "CONTROL.DAT"));
        EXPECT_EQ(fs::file_size(layer + "CONTROL.DAT"), c.controlBytes);
    }
}

TEST_F(FormatterWindowRunTest, TapeDestinationsNeedThirtyTwoOrFortyEightSectorsMoreThanTheImage)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = fixture();
    ASSERT_FALSE(folder.empty());
    gTapeFolder = true;
    COutputJob::SetCreateOutputHook(makeRoomTapeJob);

    // The room is the image (one layer; a tape-image folder of two layers) or the larger layer (a
    // tape drive of two layers, one tape per layer) and the margin; one sector less fails.
    struct Case {
        bool drive;
        bool twoLayers;
        uint32_t margin;
        int32_t result;
    } cases[] = {{false, false, 31, -34}, {false, false, 32, 0}, {false, true, 47, -34}, {false, true, 48, 0},
                 {true, false, 31, -34},  {true, false, 32, 0},  {true, true, 31, -34},  {true, true, 32, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drive ? "tape drive, " : "tape-image folder, ") +
                     (c.twoLayers ? "two layers, " : "one layer, ") + std::to_string(c.margin) + " more");
        const std::string master = dir / ("room-" + std::to_string(c.drive) + std::to_string(c.twoLayers) +
                                          std::to_string(c.margin));
        fs::create_directories(master);
        FolderChooser chooser(master);
        gTapeDrive = c.drive;
        gTape = nullptr;
        FormatterDocument doc;
        setUp(doc, folder);
        if (c.twoLayers)
            twoLayers(doc);
        FormatterWindow window(doc);
        if (c.drive) {
            ASSERT_NE(gTape, nullptr);
            window.doSelectOutputDevice(0);
            const int format = indexOfData(window.mOutputFormatButton, FormatterDocument::kFormatDDP);
            ASSERT_GE(format, 0);
            window.doSelectOutputFormat(format);
        } else {
            selectHardDisk(window, FormatterDocument::kFormatDDP);
        }
        window.show();
        QApplication::processEvents();
        const uint32_t total = doc.record()->discBlockCount();
        ASSERT_GT(total, 100u);
        const uint32_t layer0 = c.twoLayers ? chooseMiddleLayerBreak(doc) : total;
        ASSERT_GT(layer0, 0u);
        const uint32_t layer1 = total - layer0;
        gRoom = (c.drive && c.twoLayers ? std::max(layer0, layer1) : total) + c.margin;
        Answers answers;
        const int ended = burn(window);
        EXPECT_EQ(doc.lastResult(), c.result) << doc.lastResultText().toStdString();
        EXPECT_TRUE(answers.questions.isEmpty()) << answers.questions.join('|').toStdString();
        if (c.result != 0) {
            EXPECT_EQ(doc.lastResultText(), formatterText("kDVDStrFormatterErrSpace"));
            EXPECT_EQ(answers.results.size(), 1) << "the failure is shown once";
            EXPECT_NE(ended, FormatterWindow::kRunSucceeded) << "the window stays for another try";
            EXPECT_FALSE(fs::exists(master + "/Layer0/MAIN.DAT")) << "nothing was written";
            if (c.drive)
                EXPECT_TRUE(std::none_of(gTape->items.begin(), gTape->items.end(),
                                         [](const auto& item) { return item.kind == 'D'; }))
                    << "nothing was written";
            continue;
        }
        EXPECT_EQ(ended, FormatterWindow::kRunSucceeded);
        if (c.drive) {
            // The whole image went to tape (besides labels and the master's other files).
            size_t written = 0;
            for (const auto& item : gTape->items)
                if (item.kind == 'D')
                    written += item.bytes.size();
            EXPECT_GE(written, size_t(total) * 2048);
            continue;
        }
        ASSERT_TRUE(fs::exists(master + "/Layer0/MAIN.DAT"));
        EXPECT_EQ(fs::file_size(master + "/Layer0/MAIN.DAT"), uintmax_t(layer0) * 2048);
        if (c.twoLayers) {
            ASSERT_TRUE(fs::exists(master + "/Layer1/MAIN.DAT"));
            EXPECT_EQ(fs::file_size(master + "/Layer1/MAIN.DAT"), uintmax_t(layer1) * 2048);
        }
    }
    COutputJob::SetCreateOutputHook(nullptr);
}

// A two-layer master that stopped at its second layer (the request for the next tape cancelled), or
// before its first block: the window's next Burn masters both layers again from the first, each into
// its own folder, the same master as a first run's; or, once the author has chosen one layer, one
// layer holding the whole image (the stopped run's layer break is not the new run's).
TEST_F(FormatterWindowRunTest, AfterAStoppedTwoLayerRunTheNextBurnMastersFromTheFirstLayer)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = fixture();
    ASSERT_FALSE(folder.empty());
    gTapeFolder = true;

    // The identification and control files of a first run's master of two layers.
    const std::string reference = dir / "reference";
    fs::create_directories(reference);
    uint32_t referenceBreak = 0;
    {
        FolderChooser first(reference);
        FormatterDocument fresh;
        setUp(fresh, folder);
        twoLayers(fresh);
        FormatterWindow freshWindow(fresh);
        selectHardDisk(freshWindow, FormatterDocument::kFormatDDP);
        freshWindow.show();
        QApplication::processEvents();
        referenceBreak = chooseMiddleLayerBreak(fresh);
        Answers answers;
        ASSERT_EQ(burn(freshWindow), FormatterWindow::kRunSucceeded) << fresh.lastResultText().toStdString();
    }

    const struct {
        const char* name;
        bool atSecondLayer, oneLayer;
    } cases[] = {{"stopped at the second layer, then the same two layers", true, false},
                 {"stopped at the second layer, then one layer", true, true},
                 {"stopped before the first block, then one layer", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool oneLayer = c.oneLayer;
        const std::string master = dir / (std::string("master-") + std::to_string(&c - cases));
        fs::create_directories(master);
        FolderChooser chooser(master);
        FormatterDocument doc;
        setUp(doc, folder);
        twoLayers(doc);
        FormatterWindow window(doc);
        Answers answers;
        const uint32_t layer0 = stopTwoLayerRun(doc, window, c.atSecondLayer);
        ASSERT_EQ(layer0, referenceBreak);
        if (oneLayer) {
            window.mLayerOptionsButton->button(0)->click();
            ASSERT_EQ(doc.record()->discLayerCount(), FourCC("ONE "));
        }
        EXPECT_EQ(burn(window), FormatterWindow::kRunSucceeded) << doc.lastResultText().toStdString();
        EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
        const uint32_t total = doc.record()->discBlockCount();
        ASSERT_TRUE(fs::exists(master + "/Layer0/MAIN.DAT"));
        if (oneLayer) {
            EXPECT_EQ(fs::file_size(master + "/Layer0/MAIN.DAT"), uintmax_t(total) * 2048);
            EXPECT_FALSE(fs::exists(master + "/Layer1")) << "one layer";
            continue;
        }
        EXPECT_EQ(fs::file_size(master + "/Layer0/MAIN.DAT"), uintmax_t(layer0) * 2048);
        ASSERT_TRUE(fs::exists(master + "/Layer1/MAIN.DAT"));
        EXPECT_EQ(fs::file_size(master + "/Layer1/MAIN.DAT"), uintmax_t(total - layer0) * 2048);
        for (const char* file : {"Layer0/DDPID", "Layer0/CONTROL.DAT", "Layer1/DDPID", "Layer1/CONTROL.DAT"}) {
            const std::string made = DiscTest::ReadFileText(master + "/" + file);
            EXPECT_FALSE(made.empty()) << file;
            EXPECT_TRUE(made == DiscTest::ReadFileText(reference + "/" + file)) << file << " differs from a first run's";
        }
    }
}

TEST_F(FormatterWindowRunTest, ContinuingOnSingleLayerRecordableMediaTakesTheLayerBreakFromSectorZero)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = fixture();
    ASSERT_FALSE(folder.empty());
    gWindowRecorderPath = dir / "single.iso";

    // A two-layer opposite-track-path layout whose only candidate lies before the range that the
    // image's size allows for a break (the back half).
    auto twoLayers = [&](FormatterDocument& doc) {
        setUp(doc, folder);
        doc.record()->setDiscMedia(FourCC("8_5G"));
        doc.record()->setDiscLayerCount(FourCC("TWO "));
        doc.record()->setDiscDirection(FourCC("OTP "));
    };
    auto earlyCandidate = [](FormatterDocument& doc, FormatterWindow& window) {
        window.show();
        QApplication::processEvents();
        uint32_t low = 0, high = 0;
        doc.formatter()->GetLayerSwitchRange(low, high);
        doc.record()->addLayerbreakEntry(1, QStringLiteral("Movie"), 16, QStringLiteral("Early"), false, false);
        doc.record()->setSelectedLayerbreakTag(-1);
        const uint32_t sector =
            doc.record()->layerbreakArray()->GetRealSector(0, doc.formatter()->GetVOBLayout().get());
        EXPECT_GT(sector, 0u);
        EXPECT_LT(sector, low) << "the candidate lies before the allowed range";
        return low;
    };

    {
        FormatterDocument doc;
        twoLayers(doc);
        FormatterWindow window(doc);
        window.doSelectOutputDevice(0);
        const uint32_t low = earlyCandidate(doc, window);
        Answers answers({formatterText("ContinueKey")});
        EXPECT_EQ(burn(window), FormatterWindow::kRunSucceeded);
        EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
        EXPECT_EQ(answers.questions, QStringList{formatterText("dual layer break point title")});
        ASSERT_NE(doc.formatter(), nullptr);
        // The early candidate was taken (the run lays the image out again, so its sector may move).
        const uint32_t taken = doc.formatter()->GetRecord()->GetLayerSwitchSector();
        EXPECT_GT(taken, 16u);
        EXPECT_LT(taken, low) << "the recorder's range starts at sector 0";
        expectImageOfFolder(gWindowRecorderPath, folder);
    }
    // The same layout into an image file keeps the range: no candidate fits.
    {
        FormatterDocument doc;
        twoLayers(doc);
        FormatterWindow window(doc);
        selectHardDisk(window, FormatterDocument::kFormatImage);
        const std::string image = dir / "never.img";
        doc.getImageFileDevice()->SetCFURL(image);
        earlyCandidate(doc, window);
        Answers answers;
        EXPECT_NE(burn(window), FormatterWindow::kRunSucceeded);
        EXPECT_EQ(doc.lastResult(), -67);
        EXPECT_EQ(doc.lastResultText(), formatterText("kDVDStrFormatterErrLayer"));
        EXPECT_TRUE(answers.questions.isEmpty()) << answers.questions.join('|').toStdString();
        EXPECT_FALSE(fs::exists(image) && fs::file_size(image) > 0) << "nothing written";
    }
}

TEST_F(FormatterWindowRunTest, DontStopWhileARecorderWritesLetsTheRunFinish)
{
    if (toolsMissing())
        GTEST_SKIP() << "dvdauthor, ffmpeg or isoinfo is not installed";
    const std::string folder = fixture();
    ASSERT_FALSE(folder.empty());
    gWindowRecorderPath = dir / "kept.iso";
    FormatterDocument doc;
    setUp(doc, folder);
    FormatterWindow window(doc);
    window.doSelectOutputDevice(0);
    Answers answers({formatterText("Don't Stop")});
    answers.cancelWhileWriting = true;
    EXPECT_EQ(burn(window), FormatterWindow::kRunSucceeded);
    EXPECT_FALSE(answers.cancelWhileWriting) << "Cancel was pressed";
    EXPECT_EQ(answers.questions, QStringList{formatterText("Stopping disc writing")});
    EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
    expectImageOfFolder(gWindowRecorderPath, folder);
}
