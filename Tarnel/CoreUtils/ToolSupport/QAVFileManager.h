// The managed file-descriptor table: small integer handles for files, with at most a budget of real
// descriptors open at once (40 by default). When the budget is spent, the least recently used file is
// parked (its descriptor closed); a parked file is reopened on its next use and moved back to the
// position it had. Callers never see the parking.
//
// Every call returns -1 on failure (QAVFM_close may return the error of the system's close), and
// leaves the table consistent. Any thread may call any function: one table lock guards the
// bookkeeping, each record's lock serialises the I/O on its file, and the table lock is always
// taken first and released before the I/O itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>

// One record per handle; the handle is the record's index in the table.
struct QAVFileInfo {
    std::mutex lock;          // held for the duration of one I/O call; parking and closing wait for it
    int index = 0;            // the handle
    int descriptor = -2;      // >= 0 open, -1 not open (parked), -2 free
    int flags = 0;            // after the first open only the access mode, O_NONBLOCK and O_APPEND
    uint16_t mode = 0;
    uint64_t savedPosition = 0;
    std::string path;
    int previous = 0;         // towards the least recently used end; in a free record, the next free record
    int next = 0;             // towards the most recently used end
};

constexpr int kQAVFMMaximumRecords = 65536;
constexpr int kQAVFMCapacityStep = 128;
constexpr int kQAVFMDefaultBudget = 40;

// The exported calls.
int QAVFM_open(const char* path, int flags, uint16_t mode);
int QAVFM_close(int handle);
ssize_t QAVFM_read(int handle, void* buffer, size_t count);
ssize_t QAVFM_write(int handle, const void* data, size_t count);

// The library's own calls.
int64_t QAVFM_lseek(int handle, int64_t offset, int whence); // the new position, -1 on failure
ssize_t QAVFM_pread(int handle, void* buffer, size_t count, int64_t offset);
// Starts writing the file's bytes from offset on (length of them) to the disk without waiting for
// it (a writer of large files keeps the page cache from holding gigabytes for the next sync); 0, or
// -1 when the file is not open or the system refuses (the bytes are written later as ever).
int QAVFM_startWriteBack(int handle, int64_t offset, int64_t length);
int QAVFM_unlink(const char* path);
int QAVFM_remove(const char* path);

// Initialises the table with the given descriptor budget: 0, or -1 when it was already initialised.
int QAVFM_createFileManagerInfo(int budget);
// The record of an open or parked handle; null when out of range, never created or free. The pointer
// stays valid for the life of the process (records are reused, never freed).
QAVFileInfo* QAVFM_getFileInfoFromFileDes(int handle);
// A record's lock is taken only inside the table's own calls: a caller that held it and then read
// or wrote the file would wait for itself, so it is not handed out.
// Makes a handle's descriptor open (reopening a parked file) and marks it most recently used: 0 or -1.
int QAVFM_activateFile(int handle);
// Parks one handle: -1 out of range, 0 when not open or parked, else the close result.
int QAVFM_deactivateFile(int handle);

// Descriptors of the table that are open right now (not parked).
int QAVFM_openDescriptorCount();

// Entry points that exist for callers of the old interface and do nothing useful.
int QAVFM_touchFile(int handle);
QAVFileInfo* QAVFM_getFileInfoFromPath(const char* path);
int QAVFM_fcntl(int handle, int command, long argument);
int QAVFM_makeFileStatic(int handle);
int QAVFM_makeFileDynamic(int handle);
ssize_t QAVFM_pwrite(int handle, const void* data, size_t count, int64_t offset);
