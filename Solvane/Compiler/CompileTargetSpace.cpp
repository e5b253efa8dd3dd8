#include "Compiler/CompileTargetSpace.h"

#include "Compiler/DVDCompileProject.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "CoreUtils/ToolSupport/CStdFile.h"

#include <QFile>
#include <string>
#include <sys/stat.h>

uint32_t CompileTargetSpace::Check(DVDCompileProject& project, const QString& targetDir, const QString& earlierOutput,
                                   const std::function<uint64_t(const char*)>& freeBytes, bool* madeTarget)
{
    const std::string target = QFile::encodeName(targetDir).toStdString();
    struct stat info;
    if (::lstat(target.c_str(), &info) != 0) {
        if (::mkdir(target.c_str(), 0777) != 0)
            return kFileError;
        if (madeTarget)
            *madeTarget = true;
    }
    // The size the disc has now, every part counted again: a size some part has not passed on
    // yet would make the answer depend on when it was asked.
    auto* source = dynamic_cast<DVDProjectCompileSource*>(&project);
    const uint64_t size = source ? source->settleDiskSize() : project.getDiskSize();
    const uint64_t free = freeBytes(target.c_str());
    const uint64_t reusable = CStdFile::GetFolderSize(QFile::encodeName(earlierOutput).constData());
    const uint64_t available = free > UINT64_MAX - reusable ? UINT64_MAX : free + reusable;
    return available >= size ? 0 : kNoDiskSpace;
}
