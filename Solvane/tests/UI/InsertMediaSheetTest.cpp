// The media-insertion sheet opened from a worker thread: its texts for each request, the media
// actor's answer closing it, Cancel, and the visual stages; screenshots are kept for a look.
#include "UDFBridge/UI/InsertMediaSheet.h"

#include "Glaze/Glaze.h"
#include "Runtime/Bundle.h"

#include "../Compiler/OpenProjectTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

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
