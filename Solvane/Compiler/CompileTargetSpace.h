// The free-space test that opens every build, DVD-Video and HD DVD alike: the target folder is made
// when it is missing, and the volume's free bytes plus the size of the earlier build's output folder
// (which the new build replaces) must hold the project's disc size.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class DVDCompileProject;

struct CompileTargetSpace {
    static constexpr uint32_t kFileError = 0xC1030005u;   // COMP_FILE_ERR: the target cannot be made
    static constexpr uint32_t kNoDiskSpace = 0xC1030025u; // COMP_NO_DISK_SPACE

    // freeBytes answers the free bytes of the volume of a folder path (0 when it cannot be asked);
    // madeTarget is set when the target folder was made here. The disc's size is settled (every
    // part counted again) first, so that the same disc on the same volume gets the same answer.
    static uint32_t Check(DVDCompileProject& project, const QString& targetDir, const QString& earlierOutput,
                          const std::function<uint64_t(const char*)>& freeBytes, bool* madeTarget);
};
