// What the DVD-Video and the HD DVD entry objects share: one controller made by initWithParams, a
// build on the controller's thread while the main thread runs the modal progress sheet, and the
// sheet's idle and cancel callbacks. The controller's progress reports go into a buffer that the
// sheet's idle tick applies on the main thread. Controller is CCompileController or
// CHDCompileController; makeController is the one difference between the two.
#pragma once

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CompilerInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "UDFBridge/UI/BufferedProgressDisplay.h"
#include "UDFBridge/UI/ModalProgressSheet.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <memory>
#include <thread>

template <class Controller>
class TBuildEntryObject : public CompilerInterface, public ModalProgressCallback {
public:
    static constexpr uint32_t kNoController = 13;

    ~TBuildEntryObject() override { mController.reset(); } // stops a running build first

    void initWithParams(std::shared_ptr<DVDCompileProject> project, const QString& targetDir, bool rebuildAll,
                        bool fixMarkers, FormatterDocument* formatterDoc) override
    {
        mController.reset();
        mProject = std::move(project);
        mController = makeController(mProject.get(), targetDir, rebuildAll);
        mProgress = nullptr;
        mIsCancelled = false;
        TSSetLogDetailLevelFromDefault(QStringLiteral("VEZI_CompilerMuxer"), QStringLiteral("VEZI_CompilerMuxer"));
        mController->SetFormatterDoc(formatterDoc);
        mController->SetFixMarkers(fixMarkers);
    }

    uint32_t doBuild() override
    {
        if (!mController)
            return kNoController;
        ModalProgressSheet sheet(nullptr);
        BufferedProgressDisplay reports;
        mProgress = &sheet;
        mReports = &reports;
        sheet.setTextOfField_1(CDVDCompileMessenger::GetLocString(QStringLiteral("DVDCompiler Initializing")));
        sheet.setProgress(0, 100);
        sheet.setCallback(this);
        // The sheet follows each report as soon as the main thread is free, not only at its idle tick
        // (twice a second): the bar moves through a transition frame by frame.
        reports.setChangeNotice([this, &sheet] {
            QMetaObject::invokeMethod(
                &sheet,
                [this] {
                    if (mProgress && mReports)
                        mReports->applyTo(*mProgress);
                },
                Qt::QueuedConnection);
        });
        mController->SetProgressSheet(&reports);
        // The build's end closes the sheet at once rather than at its next idle look, so a stopped build
        // is gone as soon as it has ended. The call is queued to the sheet, which drops it should the
        // sheet be gone; the notice comes before the build's done event, which the sheet waits for.
        mController->SetEndNotice([this, &sheet] {
            QMetaObject::invokeMethod(
                &sheet,
                [this] {
                    if (mController)
                        mController->WaitFinished(0.5);
                    idleProgress();
                },
                Qt::QueuedConnection);
        });

        const uint32_t started = mController->StartBuild(0);
        if (started == 0) {
            QWidget* window = mParentWindow ? mParentWindow : QApplication::activeWindow();
            sheet.runModalSession(window);
        }
        // The thread has finished (the sheet stops only then); nothing reports any more.
        mController->SetProgressSheet(nullptr);
        mController->SetEndNotice({});
        reports.setChangeNotice({});
        reports.applyTo(sheet);
        mReports = nullptr;
        mProgress = nullptr;

        // A build thread that could not start is a failure, not a success.
        if (started != 0)
            return started;
        if (const uint32_t error = mController->ErrorCode())
            return error;
        // Cancelled only when the build took the stop: a stop that came after the disc was in place
        // leaves a finished build, reported as one.
        if (mController->Status() == Controller::kStatusCancelled)
            return Controller::COMP_BUILD_CANCELLED_LOG_MSG;
        return 0;
    }

    void idleProgress() override
    {
        if (mProgress && mReports)
            mReports->applyTo(*mProgress);
        if (mController && mProgress) {
            // Cancel is offered while the build would still take it.
            mProgress->enableCancelButton(mController->Stoppable());
            if (mController->IsFinished())
                mProgress->stopModalSession();
        }
        OCThreadCommunicator::idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    int32_t cancelProgress() override
    {
        // A build past its point of no return refuses the stop and finishes.
        mIsCancelled = mController && !mController->SignalStop();
        return -1; // the sheet closes when the thread has finished
    }

    uint32_t startBuild(uint32_t buildOption) override
    {
        return mController ? mController->StartBuild(buildOption) : Controller::COMP_GENERAL_ERR;
    }
    uint32_t reset() override { return mController ? mController->Reset() : Controller::COMP_GENERAL_ERR; }
    uint32_t stop() override
    {
        if (!mController)
            return Controller::COMP_GENERAL_ERR;
        const uint32_t error = mController->Stop();
        if (error == 0 && mController->Status() == Controller::kStatusCancelled)
            return Controller::COMP_BUILD_CANCELLED_LOG_MSG;
        return error;
    }
    uint32_t getStatus() const override { return mController ? mController->Status() : Controller::kStatusFailed; }
    const char* getTargetDirectory() const override { return mController ? mController->TargetDirPath() : nullptr; }
    QString getSupplementalErrorString() const override
    {
        return mController ? mController->GetSupplementalErrorString() : QString();
    }
    QString getSupplementalErrorString2() const override
    {
        return mController ? mController->GetSupplementalErrorString2() : QString();
    }

    Controller* controller() const { return mController.get(); }
    // The sheet while doBuild runs, else null.
    ModalProgressSheet* progressSheet() const { return mProgress; }
    bool isCancelled() const { return mIsCancelled; }
    // The window the sheet is shown on (default: the application's active window).
    void setParentWindow(QWidget* window) override { mParentWindow = window; }

protected:
    virtual std::unique_ptr<Controller> makeController(DVDCompileProject* project, const QString& targetDir,
                                                       bool rebuildAll) = 0;

private:
    std::shared_ptr<DVDCompileProject> mProject;
    std::unique_ptr<Controller> mController;
    ModalProgressSheet* mProgress = nullptr;
    BufferedProgressDisplay* mReports = nullptr;
    bool mIsCancelled = false;
    QWidget* mParentWindow = nullptr;
};
