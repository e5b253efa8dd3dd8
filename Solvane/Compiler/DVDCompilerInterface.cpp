#include "Compiler/DVDCompilerInterface.h"

#include "HDCompiler/HDDVDCompilerInterface.h"

#include <functional>
#include <vector>

namespace {

struct RegisteredCompiler {
    const char* className;
    std::function<std::unique_ptr<CompilerInterface>()> make;
};

const std::vector<RegisteredCompiler>& registry()
{
    static const std::vector<RegisteredCompiler> entries{
        {"DVDCompilerInterface", [] { return std::make_unique<DVDCompilerInterface>(); }},
        {"HDDVDCompilerInterface", [] { return std::make_unique<HDDVDCompilerInterface>(); }},
    };
    return entries;
}

} // namespace

std::unique_ptr<CompilerInterface> CompilerInterface::createByClassName(const QString& className)
{
    for (const RegisteredCompiler& entry : registry())
        if (className == QLatin1String(entry.className))
            return entry.make();
    return nullptr;
}

QStringList CompilerInterface::registeredClassNames()
{
    QStringList names;
    for (const RegisteredCompiler& entry : registry())
        names << QString::fromLatin1(entry.className);
    return names;
}

DVDCompilerInterface::DVDCompilerInterface() = default;

DVDCompilerInterface::~DVDCompilerInterface() = default;

std::unique_ptr<CCompileController> DVDCompilerInterface::makeController(DVDCompileProject* project,
                                                                         const QString& targetDir, bool rebuildAll)
{
    return std::make_unique<CCompileController>(project, targetDir, nullptr, 0, rebuildAll ? 1 : 0);
}
