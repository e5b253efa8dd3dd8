// The target folder: the free-space test that opens a build, and the preparation of AUDIO_TS,
// JACKET_P and VIDEO_TS before anything is written.
#include "Compiler/CCompileController.h"

#include "Compiler/CVobDataCache.h"
#include "Compiler/CompileTargetSpace.h"
#include "Compiler/OutputFolderCleaning.h"
#include "Compiler/DVDCompileProject.h"
#include "CoreUtils/ToolSupport/CStdFile.h"

#include <QFile>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string fsPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Removes a folder with everything in it, without following links; true when it is gone.
bool removeTree(const std::string& path)
{
    return OutputFolder::RemoveTree(QFile::decodeName(QByteArray::fromStdString(path)));
}

bool makeFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0777) == 0;
}

// Gives to every file of from under the same name a hard link; sub-folders likewise, other entries
// are left out. A file that cannot be linked (a file system without links) is left out too rather
// than copied: what the staged build misses it makes again, and a copy of the earlier build would
// need the room the free-space test does not count.
bool linkTree(const std::string& from, const std::string& to)
{
    if (!makeFolder(to))
        return false;
    DIR* dir = ::opendir(from.c_str());
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string source = from + "/" + name;
        const std::string target = to + "/" + name;
        struct stat info;
        if (::lstat(source.c_str(), &info) != 0)
            return false;
        if (S_ISDIR(info.st_mode)) {
            if (!linkTree(source, target))
                return false;
        } else if (S_ISREG(info.st_mode)) {
            ::link(source.c_str(), target.c_str());
        }
    }
    return true;
}

} // namespace

uint64_t CCompileController::DiskFreeBytes(const char* path) const
{
    return CStdFile::GetDiskFree(path);
}

uint32_t CCompileController::CheckDiskFreeSpace()
{
    // The build is staged beside the earlier one, which stays until the new one is complete: only
    // the title VOBs it takes over by link need no room of their own.
    return CompileTargetSpace::Check(
        *mProject, mTargetDir,
        [this] { return CompileTargetSpace::ReusableLinkedBytes(*mProject, mTargetDir, mFinalVideoTSPath, mRebuildAll); },
        [this](const char* path) { return DiskFreeBytes(path); }, &mMadeTarget);
}

uint32_t CCompileController::PrepareTargetFolders()
{
    const std::string target = fsPath(mTargetDir);
    if (!mStaging && !removeTree(target + "/JACKET_P"))
        return COMP_FILE_ERR;
    const std::string audio = target + "/AUDIO_TS";
    mMadeAudioTS = mMadeAudioTS || !exists(audio);
    if (!removeTree(audio) || !makeFolder(audio))
        return COMP_FILE_ERR;
    return CleanVideoTS();
}

uint32_t CCompileController::LockTargetFolder()
{
    return LockOutputFolder(mFolderLock, mTargetDir) ? 0 : COMP_GENERAL_ERR;
}

// ---- Staged output ----

uint32_t CCompileController::BeginStagedOutput()
{
    if (mStaging)
        return 0;
    const std::string staging = fsPath(mTargetDir) + "/VIDEO_TS.building";
    // One left by a build that ended without cleaning up (a crash, a power cut) is of no use.
    if (!removeTree(staging))
        return COMP_FILE_ERR;
    const std::string final = fsPath(mFinalVideoTSPath);
    struct stat info;
    if (!mRebuildAll && ::lstat(final.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && !linkTree(final, staging)) {
        removeTree(staging);
        return COMP_FILE_ERR;
    }
    mVobDataCache.reset(); // read again from the staged folder
    mVideoTSPath = QFile::decodeName(QByteArray::fromStdString(staging));
    mStaging = true;
    return 0;
}

uint32_t CCompileController::CommitStagedOutput()
{
    if (!mStaging)
        return 0;
    const std::string staging = fsPath(mVideoTSPath);
    const std::string final = fsPath(mFinalVideoTSPath);
    mVobDataCache.reset();
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, final.c_str(), RENAME_EXCHANGE) == 0) {
        removeTree(staging); // now the earlier build
    } else if (exists(final)) {
        // No atomic exchange here: the earlier build moves aside, then the new one takes its name.
        const std::string previous = fsPath(mTargetDir) + "/VIDEO_TS.previous";
        if (!removeTree(previous) || ::rename(final.c_str(), previous.c_str()) != 0)
            return COMP_FILE_ERR;
        if (::rename(staging.c_str(), final.c_str()) != 0) {
            ::rename(previous.c_str(), final.c_str());
            return COMP_FILE_ERR;
        }
        removeTree(previous);
    } else if (::rename(staging.c_str(), final.c_str()) != 0) {
        return COMP_FILE_ERR;
    }
    mVideoTSPath = mFinalVideoTSPath;
    mStaging = false;
    mMadeTarget = false;
    mMadeAudioTS = false;
    // The earlier build's jacket pictures went with it; this build makes its own.
    removeTree(fsPath(mTargetDir) + "/JACKET_P");
    return 0;
}

void CCompileController::DiscardStagedOutput()
{
    if (mStaging) {
        mVobDataCache.reset();
        removeTree(fsPath(mVideoTSPath));
        mVideoTSPath = mFinalVideoTSPath;
        mStaging = false;
    }
    // The folder is free for the next build once this one's output is gone.
    mFolderLock.release();
    // Folders this build made go again when nothing else is in them.
    const std::string target = fsPath(mTargetDir);
    if (mMadeAudioTS)
        ::rmdir((target + "/AUDIO_TS").c_str());
    if (mMadeTarget)
        ::rmdir(target.c_str());
    mMadeAudioTS = false;
    mMadeTarget = false;
}

uint32_t CCompileController::CleanVideoTS()
{
    // Title VOBs of an earlier build are kept while the VOB data cache describes them (it is read
    // here, before the cleaning removes it) and their title set is still in the map; whether they are
    // up to date takes the track checksums, so the movie compile cleans each title set it remakes.
    const bool selective = !mRebuildAll && VobDataCache().GetNumEntries() != 0;
    const int titleSets = int(mDVDMapper.GetNumVTS());
    return OutputFolder::Clean(mVideoTSPath, mRebuildAll, selective, OutputFolder::kDVDNames,
                               [selective, titleSets](int n) { return selective && n < titleSets; });
}

uint32_t CCompileController::CleanDirectory(const QString& folder, int8_t mode)
{
    return OutputFolder::CleanDirectory(folder, mode, OutputFolder::kDVDNames);
}
