// The full identity of a file as the system reports it: its modification and status-change times to
// the nanosecond, its device and its inode. The size and whole seconds saved with a project miss a
// file rewritten at the same size within one second; this stamp does not (a rewrite in place moves
// the status-change time, a replacement by rename brings another inode).
#pragma once

#include <cstdint>
#include <sys/stat.h>

struct DVDFileStamp {
    int64_t modificationNs = 0;
    int64_t statusChangeNs = 0;
    uint64_t device = 0;
    uint64_t inode = 0;

    // All zero until a file has been examined.
    bool isKnown() const { return inode != 0 || modificationNs != 0 || statusChangeNs != 0; }
    bool operator==(const DVDFileStamp&) const = default;

    static DVDFileStamp of(const struct stat& st)
    {
        DVDFileStamp stamp;
        stamp.modificationNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
        stamp.statusChangeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + int64_t(st.st_ctim.tv_nsec);
        stamp.device = uint64_t(st.st_dev);
        stamp.inode = uint64_t(st.st_ino);
        return stamp;
    }
};
