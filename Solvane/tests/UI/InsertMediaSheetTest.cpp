// The media-insertion sheet opened from a worker thread: its texts for each request, the media
// actor's answer closing it, Cancel, and the visual stages; screenshots are kept for a look. Also
// the recorder job's request through the sheet, over a pseudo-drive with a scripted tray.
#include "UDFBridge/UI/InsertMediaSheet.h"

#include "Burning/Devices/COutputDevice.h"
#include "DiscRecording/DiscRecording.h"
#include "Glaze/Glaze.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"
#include "Runtime/Bundle.h"

#include "../Compiler/OpenProjectTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

QString Text(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(QString::fromUtf8(key), QStringLiteral(""), QStringLiteral("formatting"));
}

// Answers true from its nth question on; looks at the sheet on each question (main thread).
struct FakeActor : CMediaActor {
    bool mediaInsertionActor() override
    {
        ++asked;
        if (onAsk)
            onAsk();
        return answerTrueFrom > 0 && asked >= answerTrueFrom;
    }
    int asked = 0;
    int answerTrueFrom = 1;
    std::function<void()> onAsk;
};

struct Seen {
    QString title, message, button;
    bool visible = false;
    bool drawn = false;
    QWidget* window = nullptr; // the window the sheet is on
    bool windowModal = false;
};

// Asks on a worker thread while the main thread serves the communicator; the worker's answer.
bool AskFromWorker(InsertMediaSheetBridge& bridge)
{
    std::atomic<int> done{0};
    bool answer = false;
    std::thread worker([&] {
        answer = bridge.doMediaSheet();
        done = 1;
    });
    while (!done.load()) {
        OCThreadCommunicator::idle();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    worker.join();
    return answer;
}

// Runs a media request on a worker while the main thread serves the communicator.
bool RunRequest(FakeActor& actor, int nth, int layer, EFormatterDeviceType type, Seen& seen, const char* shot)
{
    InsertMediaSheetBridge bridge(&actor, nth, layer, type);
    actor.onAsk = [&] {
        ThreadInsertMediaSheet* sheet = bridge.sheet()->threadSheet();
        seen.title = sheet->titleText();
        seen.message = sheet->messageText();
        seen.button = sheet->cancelTitle();
        seen.visible = sheet->panel()->isVisible();
        seen.window = sheet->panel()->parentWidget();
        seen.windowModal = sheet->panel()->windowModality() == Qt::WindowModal;
        QImage image = sheet->panel()->grab().toImage();
        seen.drawn = !image.isNull() && image.width() > 100;
        if (shot)
            image.save(QDir::temp().filePath(QString::fromLatin1(shot)), "PNG");
    };
    bool answer = AskFromWorker(bridge);
    // The bridge's destructor sends its last call from here (the main thread) directly.
    actor.onAsk = nullptr;
    return answer;
}

struct InsertMediaSheetTest : ::testing::Test {
    InsertMediaSheetTest()
    {
        OCThreadCommunicator::start();
        window.resize(500, 300);
        window.show();
        // The sheets go on the application's main window: the last active document window.
        window.activateWindow();
        mainWindowReady = CompilerTest::turnUntil([this] { return Glaze::mainWindow() == &window; }, 10);
    }
    ~InsertMediaSheetTest() override
    {
        OCThreadCommunicator::stop();
    }
    QWidget window;
    bool mainWindowReady = false;
};

TEST_F(InsertMediaSheetTest, TextsOfEachRequest)
{
    ASSERT_TRUE(mainWindowReady) << "the window became main";
    const struct {
        const char* name;
        int nth, layer;
        EFormatterDeviceType type;
        const char *title, *message, *button;
    } cases[] = {
        {"first disc", 1, 0, kDeviceTypeDVDRecorder, "NimbrelStrWritTitle", "NimbrelStrWritPleaseInsert4",
         "NimbrelStrWritButton1"},
        {"second copy", 2, 0, kDeviceTypeDVDRecorder, "NimbrelStrWritTitle", "NimbrelStrWritPleaseInsert2",
         "NimbrelStrWritButton2"},
        {"first tape", 1, 0, kDeviceTypeTapeDrive, "NimbrelStrWritTitleTape", "NimbrelStrWritPleaseInsertTape",
         "NimbrelStrWritButton1"},
        {"second layer's tape", 1, 1, kDeviceTypeTapeDrive, "NimbrelStrWritTitleTape",
         "NimbrelStrWritPleaseInsertTape2", "NimbrelStrWritButton2"},
        {"authoring recorder, second copy", 2, 0, kDeviceTypeAuthoringRecorder, "NimbrelStrWritTitle",
         "NimbrelStrWritPleaseInsertDVDR2", "NimbrelStrWritButton2"},
    };
    int shot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeActor actor;
        Seen seen;
        std::string file = "insert-media-sheet-" + std::to_string(shot++) + ".png";
        EXPECT_TRUE(RunRequest(actor, c.nth, c.layer, c.type, seen, file.c_str()));
        EXPECT_EQ(actor.asked, 1) << "the first answer closes the sheet";
        EXPECT_TRUE(seen.visible);
        EXPECT_EQ(seen.window, &window) << "a sheet on the main window";
        EXPECT_TRUE(seen.windowModal);
        EXPECT_TRUE(seen.drawn);
        EXPECT_EQ(seen.title, Text(c.title));
        EXPECT_EQ(seen.message, Text(c.message));
        EXPECT_EQ(seen.button, Text(c.button));
        EXPECT_FALSE(seen.message.isEmpty());
    }
}

TEST_F(InsertMediaSheetTest, CancelAnswersNo)
{
    FakeActor actor;
    actor.answerTrueFrom = 0;
    InsertMediaSheetBridge bridge(&actor, 1, 0, kDeviceTypeDVDRecorder);
    actor.onAsk = [&] { bridge.sheet()->threadSheet()->panel()->findChild<QPushButton*>()->click(); };
    EXPECT_FALSE(AskFromWorker(bridge));
    EXPECT_EQ(actor.asked, 1);
}

TEST_F(InsertMediaSheetTest, VisualStagesFromTheActor)
{
    FakeActor actor;
    actor.answerTrueFrom = 2;
    InsertMediaSheetBridge bridge(&actor, 2, 0, kDeviceTypeDVDRecorder);
    QStringList messages, buttons;
    actor.onAsk = [&] {
        ThreadInsertMediaSheet* sheet = bridge.sheet()->threadSheet();
        // The actor runs on the main thread: its stages reach the sheet directly.
        for (EVisualStage stage : {kVisualNoDisc, kVisualWrongDisc, kVisualWaiting, EVisualStage(99)}) {
            bridge.visualActor(stage);
            messages << sheet->messageText();
            buttons << sheet->cancelTitle();
        }
        // A second timer tick after success must not answer again.
        if (actor.asked == 2) {
            EXPECT_TRUE(sheet->timerArmed());
        }
    };
    EXPECT_TRUE(AskFromWorker(bridge));
    ASSERT_EQ(messages.size(), 8);
    EXPECT_EQ(messages[0], Text("NimbrelStrWritInsertErrNoDisc3"));
    EXPECT_EQ(messages[1], Text("NimbrelStrWritInsertErr3"));
    EXPECT_EQ(messages[2], Text("NimbrelStrWritWaiting"));
    EXPECT_EQ(buttons[2], Text("NimbrelStrWritButton1")) << "waiting retitles the button even for a further disc";
    EXPECT_EQ(messages[3], QString());
    EXPECT_FALSE(bridge.sheet()->threadSheet()->timerArmed());
    actor.onAsk = nullptr;
}

} // namespace

namespace {

namespace DR = Platform::DiscRecording;

// One recorder over a libburn pseudo-drive with a tray: empty until its first eject, then open until
// the test puts a disc in; every eject takes the disc out again.
struct TrayDrive : DR::DriveSource {
    explicit TrayDrive(std::string address) : address(std::move(address)) {}
    std::vector<DR::DriveInfo> drives() override { return real->drives(); }
    DR::DriveStatus status(const std::string& at) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (at == address && !inserted) {
                DR::DriveStatus empty;
                empty.trayOpen = ejects > 0;
                return empty;
            }
        }
        return real->status(at);
    }
    void mediumEjected(const std::string& at) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (at != address)
            return;
        ++ejects;
        inserted = false;
    }
    // The user puts a disc into the open tray.
    bool insertIntoOpenTray()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (inserted || ejects == 0)
            return false;
        inserted = true;
        return true;
    }
    int Ejects()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ejects;
    }
    const std::string address;
    std::shared_ptr<DR::DriveSource> real = DR::MakeLibburnDriveSource();
    std::mutex mutex;
    bool inserted = false;
    int ejects = 0;
};

} // namespace

// The burn asks for a disc (the tray opens, the user puts one in), then cannot write it: the format
// the user chose needs what the system's burning library cannot do. The disc that was asked for
// comes out again when the run's job goes, although the formatter thread has ended the job (and
// released the recorder) before.
TEST_F(InsertMediaSheetTest, ADiscAskedForComesOutWhenTheBurnJobGoes)
{
    ASSERT_TRUE(mainWindowReady) << "the window became main";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("insert-media-burn-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "content");
    std::ofstream(dir / "content" / "a.bin", std::ios::binary) << std::string(8192, 'a');
    const std::string address = "stdio:" + (dir / "out.iso").string();
    auto drive = std::make_shared<TrayDrive>(address);
    DR::setDriveSource(drive);

    NimbrelError_Reset();
    int32_t status = 0;
    bool inserted = false;
    std::atomic<bool> done{false};
    {
        auto* output = new CPyrelleAuthoringDevice(kDeviceTypeDVDRecorder, kBusUnknown, 0, "authoring", "");
        output->SetURL(address);
        CFormatterHardDevice device(output, 0);
        CUDFDVDFormatter formatter(nullptr);
        formatter.SetDiscName("Asked For");
        formatter.SetTapeFormat(kTapeFormatCMF);
        formatter.ClearDirectoryStructure();
        formatter.AddContentOfFSRef((dir / "content").string(), false, true, false);
        std::thread worker([&] {
            formatter.Prepare();
            formatter.SetDevice(&device);
            if (formatter.InsertMedia(1)) {
                inserted = true;
                if (formatter.Start())
                    while (!formatter.writingIsFinished())
                        ::usleep(2000);
            }
            std::string message;
            status = formatter.FinishAndCopyMessage(message);
            formatter.SetDevice(nullptr);
            done = true;
        });
        while (!done.load()) {
            drive->insertIntoOpenTray();
            OCThreadCommunicator::idle();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        worker.join();
    }
    DR::setDriveSource(nullptr);
    NimbrelError_Reset();
    std::filesystem::remove_all(dir);

    EXPECT_TRUE(inserted) << "the sheet took the disc";
    EXPECT_EQ(status, -4) << "the burn was refused for its format";
    EXPECT_EQ(drive->Ejects(), 2) << "the tray opened for the disc, and the disc came out at the end";
}
