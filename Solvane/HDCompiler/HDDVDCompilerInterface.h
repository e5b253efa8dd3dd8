// The HD DVD compiler's entry object, made by the user interface by class name
// ("HDDVDCompilerInterface"): one HD build controller for a project and target folder, its build
// on the controller's thread under the modal progress sheet (Compiler/BuildEntryObject.h).
#pragma once

#include "Compiler/BuildEntryObject.h"
#include "HDCompiler/CHDCompileController.h"

class HDDVDCompilerInterface : public TBuildEntryObject<CHDCompileController> {
public:
    HDDVDCompilerInterface();
    ~HDDVDCompilerInterface() override;

protected:
    std::unique_ptr<CHDCompileController> makeController(DVDCompileProject* project, const QString& targetDir,
                                                         bool rebuildAll) override;
};
