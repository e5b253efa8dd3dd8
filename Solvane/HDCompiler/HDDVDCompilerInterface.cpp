#include "HDCompiler/HDDVDCompilerInterface.h"

HDDVDCompilerInterface::HDDVDCompilerInterface() = default;

HDDVDCompilerInterface::~HDDVDCompilerInterface() = default;

std::unique_ptr<CHDCompileController> HDDVDCompilerInterface::makeController(DVDCompileProject* project,
                                                                             const QString& targetDir, bool rebuildAll)
{
    return std::make_unique<CHDCompileController>(project, targetDir, nullptr, rebuildAll ? 1 : 0);
}
