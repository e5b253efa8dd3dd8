// The DVD-Video compiler's entry object: makes one build controller for a project and target
// folder, runs the build on its thread while the main thread shows the modal progress sheet, and
// answers the sheet's idle and cancel callbacks.
#pragma once

#include "Compiler/CompilerInterface.h"
#include "UDFBridge/UI/ModalProgressSheet.h"

#include <memory>

class CCompileController;
class QWidget;

class DVDCompilerInterface : public CompilerInterface, public ModalProgressCallback {
public:
    DVDCompilerInterface();
    ~DVDCompilerInterface() override;

    void initWithParams(std::shared_ptr<DVDCompileProject> project, const QString& targetDir, bool rebuildAll,
                        bool fixMarkers, FormatterDocument* formatterDoc) override;
    uint32_t doBuild() override;
    uint32_t startBuild(uint32_t buildOption) override;
    uint32_t reset() override;
    uint32_t stop() override;
    uint32_t getStatus() const override;
    const char* getTargetDirectory() const override;
    QString getSupplementalErrorString() const override;
    QString getSupplementalErrorString2() const override;

    void idleProgress() override;
    int32_t cancelProgress() override;

    CCompileController* controller() const { return mDVDCompiler.get(); }
    // The sheet while doBuild runs, else null.
    ModalProgressSheet* progressSheet() const { return mProgress; }
    bool isCancelled() const { return mIsCancelled; }
    // The window the sheet is shown on (default: the application's active window).
    void setParentWindow(QWidget* window) { mParentWindow = window; }

private:
    std::shared_ptr<DVDCompileProject> mProject;
    std::unique_ptr<CCompileController> mDVDCompiler;
    ModalProgressSheet* mProgress = nullptr;
    bool mIsCancelled = false;
    QWidget* mParentWindow = nullptr;
};
