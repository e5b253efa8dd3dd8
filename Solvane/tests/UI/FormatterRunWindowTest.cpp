// A whole formatter run into an image file as the author sees it: the progress sheet steps aside
// for the media-insertion sheet, shows the writing progress and ends with the final message. The
// image is then read by isoinfo.
#include "Burning/Devices/CFileOutputJob.h"
#include "Burning/Devices/COutputDevice.h"
#include "Runtime/Bundle.h"
#include "UDFBridge/UI/FormatterProgress.h"
#include "UDFBridge/UI/InsertMediaSheet.h"
#include "Glaze/Glaze.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "../Compiler/OpenProjectTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

#include <cstdio>
#include <fstream>

namespace {

FormatterProgress* sProgress = nullptr;

// The image-file job, but asking for its "medium" through the sheet as a recorder job does.
struct AskingFileJob : CFileOutputJob, CMediaActor {
    using CFileOutputJob::CFileOutputJob;
    bool askForMedia(int nth, int layer) override
    {
        if (sProgress)
            sProgress->suspendProgress();
        InsertMediaSheetBridge bridge(this, nth, layer, kDeviceTypeDVDRecorder);
        mBridge = &bridge;
        bool ready = bridge.doMediaSheet();
        mBridge = nullptr;
        if (sProgress)
            sProgress->resumeProgress();
        return ready;
    }
    bool mediaInsertionActor() override
    {
        ++asked;
        ThreadInsertMediaSheet* sheet = mBridge->sheet()->threadSheet();
        sheetShown = sheet->panel()->isVisible();
        sheetMessage = sheet->messageText();
        progressHidden = sProgress && !sProgress->isVisible();
        sheet->panel()->grab().save(QDir::temp().filePath(QStringLiteral("formatter-run-media-sheet.png")), "PNG");
        return true;
    }
    InsertMediaSheetBridge* mBridge = nullptr;
    int asked = 0;
    bool sheetShown = false;
    bool progressHidden = false;
    QString sheetMessage;
};

AskingFileJob* sJob = nullptr;

COutputJob* MakeAskingJob(CFormatterDevice* device, CRingBufferTM* ring, CWritingActions* actions,
                          CThreadManager* threads, CFormatterRecord*)
{
    if (COutputDevice* output = device->GetDevice())
        output->SetURL(device->GetCFURL());
    sJob = new AskingFileJob(ring, actions, threads);
    return sJob;
}

std::string shellOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

TEST(FormatterRunWindow, MediaSheetProgressAndFinalMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    QDir().mkpath(dir.filePath(QStringLiteral("DATA")));
    std::ofstream(root + "/DATA/README.TXT") << std::string(300000, 'r');
    std::ofstream(root + "/DATA/NOTES.TXT") << "notes";
    const std::string image = root + "/disc.img";

    OCThreadCommunicator::start();
    NimbrelError_Reset();
    QWidget window;
    window.resize(640, 420);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(CompilerTest::turnUntil([&] { return Glaze::mainWindow() == &window; }, 10)) << "the sheet's window is main";
    FormatterProgress progress;
    progress.show(&window);
    sProgress = &progress;
    COutputJob::SetCreateOutputHook(MakeAskingJob);

    {
        CFormatterFileDevice device(new CFileOutputDevice, 0);
        device.SetCFURL(image);
        CUDFDVDFormatter formatter(nullptr);
        formatter.SetDiscName("RUNTEST");
        formatter.ClearDirectoryStructure();
        formatter.AddContentOfFSRef(root + "/DATA", false, true, false);
        formatter.Prepare();
        formatter.SetDevice(&device);

        ASSERT_TRUE(formatter.InsertMedia(1));
        ASSERT_NE(sJob, nullptr);
        EXPECT_EQ(sJob->asked, 1);
        EXPECT_TRUE(sJob->sheetShown);
        EXPECT_TRUE(sJob->progressHidden) << "the progress sheet steps aside for the media sheet";
        EXPECT_FALSE(sJob->sheetMessage.isEmpty());
        EXPECT_TRUE(progress.isVisible()) << "and comes back";

        ASSERT_TRUE(formatter.Start());
        int part = 0, total = 0, state = 0;
        std::string text;
        while (!formatter.writingIsFinished()) {
            formatter.GetStatus(part, total, text, state);
            progress.setProgress(part, total);
            progress.setTextOfField_1(QString::fromStdString(text));
            progress.runSession();
        }
        formatter.GetStatus(part, total, text, state);
        progress.setProgress(part, total);
        std::string message;
        EXPECT_EQ(formatter.FinishAndCopyMessage(message), 0);
        progress.setTextOfField_1(QString::fromStdString(message));
        QCoreApplication::processEvents();
        EXPECT_EQ(QString::fromStdString(message),
                  Platform::Bundle::named(QStringLiteral("Solvane"))
                      .localizedString(QStringLiteral("kDVDStrFormattingWasFineStr"), QString(),
                                       QStringLiteral("formatting")));
        EXPECT_EQ(progress.percentText(), QStringLiteral("100.0"));
        EXPECT_EQ(progress.textOfField_1().toStdString(), message);
        QImage shot = progress.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        shot.save(QDir::temp().filePath(QStringLiteral("formatter-run-finished.png")), "PNG");
        formatter.SetDevice(nullptr);
    }
    progress.closeProgress();
    COutputJob::SetCreateOutputHook(nullptr);
    sProgress = nullptr;
    sJob = nullptr;
    OCThreadCommunicator::stop();
    NimbrelError_Reset();

    // An independent reader lists what was formatted.
    std::string listing = shellOutput("isoinfo -l -i '" + image + "' 2>&1");
    EXPECT_NE(listing.find("README.TXT"), std::string::npos) << listing;
    EXPECT_NE(listing.find("NOTES.TXT"), std::string::npos) << listing;
    EXPECT_NE(listing.find("300000"), std::string::npos) << listing;
    std::string descriptor = shellOutput("isoinfo -d -i '" + image + "' 2>&1");
    EXPECT_NE(descriptor.find("Volume id: RUNTEST"), std::string::npos) << descriptor;
    EXPECT_NE(descriptor.find("Application id: " + CUDFDVDFormatter::LongApplicationIdentifier().substr(0, 40)),
              std::string::npos)
        << descriptor;
}

} // namespace
