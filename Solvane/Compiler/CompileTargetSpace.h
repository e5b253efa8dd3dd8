// The free-space test that opens every build, DVD-Video and HD DVD alike: the target folder is made
// when it is missing, and the volume's free bytes plus the bytes of the earlier build that the new
// build need not write again must hold the project's disc size. What those are is the build's to say:
// an HD DVD build cleans its output folder in place (all of it counts), a DVD-Video build writes
// beside the earlier one and takes over only the title VOBs it reuses (ReusableLinkedBytes).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class DVDCompileProject;

struct CompileTargetSpace {
    static constexpr uint32_t kFileError = 0xC1030005u;   // COMP_FILE_ERR: the target cannot be made
    static constexpr uint32_t kNoDiskSpace = 0xC1030025u; // COMP_NO_DISK_SPACE

    // freeBytes answers the free bytes of the volume of a folder path (0 when it cannot be asked);
    // reusableBytes the earlier build's bytes the new build need not write (asked once the target
    // folder exists); madeTarget is set when the target folder was made here. The disc's size is
    // settled (every part counted again) first, so that the same disc on the same volume gets the
    // same answer.
    static uint32_t Check(DVDCompileProject& project, const QString& targetDir,
                          const std::function<uint64_t()>& reusableBytes,
                          const std::function<uint64_t(const char*)>& freeBytes, bool* madeTarget);

    // The bytes of an output folder and everything in it (an HD DVD build's earlier output).
    static uint64_t FolderBytes(const QString& folder);

    // The bytes of the earlier DVD-Video build in videoTS that a build staged beside it takes over
    // as they are: the title VOBs of each title set whose entry in the earlier build's VOB data cache
    // matches the track's content checksum now (those the multiplexing skips), and only when the
    // target folder's file system lets the staged build link to them. 0 with rebuildAll.
    static uint64_t ReusableLinkedBytes(DVDCompileProject& project, const QString& targetDir, const QString& videoTS,
                                        bool rebuildAll);
};
