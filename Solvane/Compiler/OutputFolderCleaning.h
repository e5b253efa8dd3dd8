// The cleaning of a disc's video folder before a build writes into it, shared by the DVD-Video build
// ("VIDEO_TS": VTS_nn_0.VOB menus, VTS_nn_m.VOB titles, VIDEO_TS.VOB) and the HD DVD build
// ("HVDVD_TS": HVnnnMmm.EVO menus, HVnnnTmm.EVO titles, HV000Mmm.EVO). What tells the kinds of video
// file apart is the folder's name table; everything else is the same: an earlier build's title
// files are kept while the build cache vouches for them, the rest goes, and only empty sub-folders
// are removed (a folder a user put there with content in it stays, and so does the video folder).
//
//     OutputFolder::Clean(hvdvdTs, rebuildAll, selective, OutputFolder::kHDNames,
//                         [&](int n) { return n < titleSets && cache.IsVOBUpToDate(n); });
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace OutputFolder {

// What the cleaning tells apart in a video folder.
enum class Kind { TitleVideo, TitleSetMenuVideo, ManagerMenuVideo, Other };

struct Names {
    // The kind of a file from its base name and extension (case as they stand).
    Kind (*classify)(const std::string& base, const std::string& extension);
    // printf form, with a title set's 1-based number, of the start its title files' base names share.
    const char* titleSetPrefix;
    // Whether the selective cleaning keeps the title sets' menu video besides the title video.
    bool selectiveKeepsTitleSetMenus;
};

extern const Names kDVDNames; // VIDEO_TS
extern const Names kHDNames;  // HVDVD_TS

// Modes of CleanDirectory besides a 0-based title-set index 0-98, which removes that title set's
// title files and every file that is not video.
constexpr int8_t kCleanAll = -2;
constexpr int8_t kCleanAllButTitleFiles = -1;
constexpr int kMaxTitleSets = 99;

constexpr uint32_t kFileError = 0xC1030005u;

// Removes the folder when it is empty (0; 0 also when it does not exist), else removes its entries
// as the mode says. kCleanAll then removes the folder itself (0, or kFileError when something stayed);
// every other mode answers kFileError to say that the folder is still there. A file that cannot be
// unlinked, or a folder that cannot be listed, is kFileError at once.
uint32_t CleanDirectory(const QString& folder, int8_t mode, const Names& names);

// The whole preparation of the video folder: with rebuildAll it goes with everything in it; else
// CleanDirectory keeps the title files (and, per the table, the title-set menus) when selective, and
// removes everything otherwise; when the folder is still there, each title set index 0-98 for which
// titleSetStays answers false has its title files removed. The folder exists afterwards (kFileError
// when it cannot be made or removed).
uint32_t Clean(const QString& folder, bool rebuildAll, bool selective, const Names& names,
               const std::function<bool(int titleSet)>& titleSetStays);

// Removes a folder with everything in it, without following links; true when it is gone (or was
// never there).
bool RemoveTree(const QString& folder);

} // namespace OutputFolder

namespace OutputFolder {

// One build at a time writes into an output folder, whatever program or window runs it: a build
// holds an exclusive lock (flock) on the folder's lock file kLockFileName from before it writes
// anything until it has ended, and a second build that finds the lock held is refused. The file
// holds the holder's process id (for whoever looks), and goes when the lock is released. A lock file left
// by a build that was killed is not held (the kernel drops the lock with the process): it is taken over.
class BuildLock {
public:
    static constexpr const char* kLockFileName = ".build-lock";

    BuildLock() = default;
    BuildLock(const BuildLock&) = delete;
    BuildLock& operator=(const BuildLock&) = delete;
    ~BuildLock() { release(); }

    enum class Result { Taken, HeldByAnother, Failed };
    // Takes the lock of folder (which must exist); Failed with *error.
    Result acquire(const QString& folder, QString* error);
    void release();
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    QByteArray m_path;
};

} // namespace OutputFolder
