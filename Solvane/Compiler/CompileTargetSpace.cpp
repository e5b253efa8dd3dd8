#include "Compiler/CompileTargetSpace.h"

#include "Compiler/DVDCompileProject.h"
#include "Compiler/CVobDataCache.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "CoreUtils/ToolSupport/CStdFile.h"

#include <QFile>
#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

uint32_t CompileTargetSpace::Check(DVDCompileProject& project, const QString& targetDir,
                                   const std::function<uint64_t()>& reusableBytes,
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
    const uint64_t reusable = reusableBytes ? reusableBytes() : 0;
    const uint64_t available = free > UINT64_MAX - reusable ? UINT64_MAX : free + reusable;
    return available >= size ? 0 : kNoDiskSpace;
}

uint64_t CompileTargetSpace::FolderBytes(const QString& folder)
{
    return CStdFile::GetFolderSize(QFile::encodeName(folder).constData());
}

namespace {
// Whether a hard link to file can be made in folder: the staged build links to the earlier build's
// files, which a file system without links (or another volume) refuses. The probe name goes at once.
bool linksWorkInto(const std::string& file, const std::string& folder)
{
    const std::string probe = folder + "/.VIDEO_TS.link-probe";
    ::unlink(probe.c_str());
    if (::link(file.c_str(), probe.c_str()) != 0)
        return false;
    ::unlink(probe.c_str());
    return true;
}
} // namespace

uint64_t CompileTargetSpace::ReusableLinkedBytes(DVDCompileProject& project, const QString& targetDir,
                                                 const QString& videoTS, bool rebuildAll)
{
    if (rebuildAll)
        return 0;
    CVobDataCache earlier(&project, videoTS, true, false); // the build reads it again, and reports damage then
    const uint32_t entries = std::min<uint32_t>(earlier.GetNumEntries(), project.numVideoTitleSets());
    if (entries == 0 ||
        !linksWorkInto(earlier.CacheFilePath(), QFile::encodeName(targetDir).toStdString()))
        return 0;
    uint64_t bytes = 0;
    for (uint32_t v = 0; v < entries && v < 99; ++v) {
        const DVDOID set = project.videoTitleSetAtIndex(v);
        const DVDOID track = project.numVideoTitleSetTracks(set) ? project.videoTitleSetTrackID(set, 0) : 0;
        const uint64_t checksum = track ? project.getTrackContentCheckSum(track) : 0;
        if (checksum != 0 && earlier.IsVOBUpToDate(uint8_t(v), checksum))
            bytes += earlier.GetVobFileSize(uint8_t(v));
    }
    return bytes;
}
