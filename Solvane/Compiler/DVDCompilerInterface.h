// The DVD-Video compiler's entry object: makes one build controller for a project and target
// folder, runs the build on its thread while the main thread shows the modal progress sheet, and
// answers the sheet's idle and cancel callbacks (Compiler/BuildEntryObject.h).
#pragma once

#include "Compiler/BuildEntryObject.h"
#include "Compiler/CCompileController.h"

class DVDCompilerInterface : public TBuildEntryObject<CCompileController> {
public:
    DVDCompilerInterface();
    ~DVDCompilerInterface() override;

protected:
    std::unique_ptr<CCompileController> makeController(DVDCompileProject* project, const QString& targetDir,
                                                       bool rebuildAll) override;
};
