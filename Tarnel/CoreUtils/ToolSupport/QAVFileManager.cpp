#include "CoreUtils/ToolSupport/QAVFileManager.h"
#include "Runtime/FileAccess.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

struct FileTable {
    std::mutex lock;
    std::atomic<bool> ready{false};
    int maximum = 0;
    int capacity = 0;
    int budget = 0;
    int openCount = 0;
    std::vector<std::unique_ptr<QAVFileInfo>> records;
    int leastRecentlyUsed = -1;
    int mostRecentlyUsed = -1;
    int freeHead = 0;
};

FileTable& fileTable()
{
    static FileTable table;
    return table;
}

void ensureReady()
{
    if (!fileTable().ready.load(std::memory_order_acquire))
        QAVFM_createFileManagerInfo(kQAVFMDefaultBudget);
}

// The record at a handle, whatever its state; null when none was ever created there.
QAVFileInfo* recordAt(FileTable& t, int handle)
{
    if (handle < 0 || handle >= t.capacity || handle >= int(t.records.size()))
        return nullptr;
    return t.records[size_t(handle)].get();
}

void removeFromUseList(FileTable& t, QAVFileInfo* r)
{
    if (t.leastRecentlyUsed == r->index && t.mostRecentlyUsed == r->index) {
        t.leastRecentlyUsed = t.mostRecentlyUsed = -1;
    } else if (t.leastRecentlyUsed == r->index) {
        t.leastRecentlyUsed = r->next;
        t.records[size_t(r->next)]->previous = -1;
    } else if (t.mostRecentlyUsed == r->index) {
        t.mostRecentlyUsed = r->previous;
        t.records[size_t(r->previous)]->next = -1;
    } else {
        t.records[size_t(r->previous)]->next = r->next;
        t.records[size_t(r->next)]->previous = r->previous;
    }
    r->previous = r->next = 0;
}

void appendToUseList(FileTable& t, QAVFileInfo* r)
{
    r->next = -1;
    r->previous = t.mostRecentlyUsed;
    if (t.mostRecentlyUsed >= 0)
        t.records[size_t(t.mostRecentlyUsed)]->next = r->index;
    else
        t.leastRecentlyUsed = r->index;
    t.mostRecentlyUsed = r->index;
}

int closeDescriptor(int fd)
{
    // Linux releases the descriptor even when close reports an error: never retry it.
    return ::close(fd) == 0 ? 0 : -1;
}

// Closes an open record's descriptor; the caller holds the table lock and the record's lock.
int parkLocked(FileTable& t, QAVFileInfo* r)
{
    int result = closeDescriptor(r->descriptor);
    r->descriptor = -1;
    t.openCount--;
    removeFromUseList(t, r);
    return result;
}

// Parks the least recently used file that is not busy; when every open file is in the middle of an
// operation, waits for the least recently used one. A descriptor is never closed under a running
// read or write.
void parkOneLocked(FileTable& t)
{
    for (int i = t.leastRecentlyUsed; i >= 0; i = t.records[size_t(i)]->next) {
        QAVFileInfo* r = t.records[size_t(i)].get();
        if (r->lock.try_lock()) {
            parkLocked(t, r);
            r->lock.unlock();
            return;
        }
    }
    if (t.leastRecentlyUsed >= 0) {
        QAVFileInfo* r = t.records[size_t(t.leastRecentlyUsed)].get();
        std::lock_guard<std::mutex> guard(r->lock);
        parkLocked(t, r);
    }
}

QAVFileInfo* addFileInfoLocked(FileTable& t, const char* path, int flags, uint16_t mode)
{
    if (t.freeHead >= t.maximum)
        return nullptr;
    try {
        if (t.freeHead >= t.capacity) {
            t.records.resize(size_t(t.capacity + kQAVFMCapacityStep));
            t.capacity += kQAVFMCapacityStep;
        }
        const int index = t.freeHead;
        auto& slot = t.records[size_t(index)];
        if (!slot) {
            slot = std::make_unique<QAVFileInfo>();
            slot->previous = index + 1;
        }
        QAVFileInfo* r = slot.get();
        r->path = path;
        t.freeHead = r->previous;
        r->index = index;
        r->descriptor = -1;
        r->flags = flags;
        r->mode = mode;
        r->savedPosition = 0;
        r->previous = r->next = 0;
        return r;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int activateLocked(FileTable& t, int handle)
{
    QAVFileInfo* r = recordAt(t, handle);
    if (!r || r->descriptor == -2)
        return -1;
    if (r->descriptor >= 0) {
        if (t.mostRecentlyUsed != handle) {
            removeFromUseList(t, r);
            appendToUseList(t, r);
        }
        return 0;
    }
    if (t.openCount >= t.budget)
        parkOneLocked(t);
    int fd;
    for (;;) {
        fd = Platform::openRegularFile(QByteArray(r->path.c_str()), r->flags, mode_t(r->mode), true);
        if (fd >= 0)
            break;
        if (errno == EINTR)
            continue;
        // Out of descriptors below the budget (a low process limit): park another file and retry.
        if ((errno == EMFILE || errno == ENFILE) && t.leastRecentlyUsed >= 0) {
            parkOneLocked(t);
            continue;
        }
        return -1;
    }
    r->descriptor = fd;
    t.openCount++;
    off_t position = ::lseek(fd, off_t(r->savedPosition), SEEK_SET);
    if (position >= 0)
        r->savedPosition = uint64_t(position);
    appendToUseList(t, r);
    return 0;
}

// Closes and frees a record; the caller holds the table lock.
int removeFileInfoLocked(FileTable& t, QAVFileInfo* r)
{
    int result = 0;
    if (r->descriptor >= 0) {
        std::lock_guard<std::mutex> guard(r->lock);
        result = parkLocked(t, r);
    }
    if (r->descriptor == -1) {
        r->descriptor = -2;
        r->previous = t.freeHead;
        r->next = 0;
        t.freeHead = r->index;
        r->savedPosition = 0;
        r->path.clear();
        r->path.shrink_to_fit();
    }
    return result;
}

// The shared frame of read, write, pread and seek: activates the file under the table lock, then
// runs the operation under the record's lock only.
template <typename Result, typename Operation>
Result withActiveFile(int handle, Operation operation)
{
    ensureReady();
    FileTable& t = fileTable();
    std::unique_lock<std::mutex> tableLock(t.lock);
    if (activateLocked(t, handle) != 0)
        return -1;
    QAVFileInfo* r = t.records[size_t(handle)].get();
    std::unique_lock<std::mutex> recordLock(r->lock);
    tableLock.unlock();
    return operation(*r);
}

} // namespace

int QAVFM_createFileManagerInfo(int budget)
{
    FileTable& t = fileTable();
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.ready.load(std::memory_order_relaxed))
        return -1;
    try {
        t.records.clear();
        t.records.resize(size_t(kQAVFMCapacityStep));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    t.maximum = kQAVFMMaximumRecords;
    t.capacity = kQAVFMCapacityStep;
    t.budget = budget > 0 ? budget : 1;
    t.openCount = 0;
    t.leastRecentlyUsed = t.mostRecentlyUsed = -1;
    t.freeHead = 0;
    t.ready.store(true, std::memory_order_release);
    return 0;
}

int QAVFM_open(const char* path, int flags, uint16_t mode)
{
    if (!path)
        return -1;
    ensureReady();
    FileTable& t = fileTable();
    std::unique_lock<std::mutex> tableLock(t.lock);
    QAVFileInfo* r = addFileInfoLocked(t, path, flags, mode);
    if (!r)
        return -1;
    if (activateLocked(t, r->index) != 0) {
        int savedErrno = errno;
        removeFileInfoLocked(t, r);
        errno = savedErrno;
        return -1;
    }
    std::unique_lock<std::mutex> recordLock(r->lock);
    tableLock.unlock();
    // A reopening after parking must never create or truncate the file again.
    r->flags &= (O_ACCMODE | O_NONBLOCK | O_APPEND);
    off_t position = ::lseek(r->descriptor, 0, SEEK_CUR);
    r->savedPosition = position >= 0 ? uint64_t(position) : 0;
    return r->index;
}

int QAVFM_close(int handle)
{
    if (handle < 0)
        return -1;
    ensureReady();
    FileTable& t = fileTable();
    std::lock_guard<std::mutex> guard(t.lock);
    QAVFileInfo* r = recordAt(t, handle);
    if (!r)
        return -1;
    return removeFileInfoLocked(t, r);
}

ssize_t QAVFM_read(int handle, void* buffer, size_t count)
{
    return withActiveFile<ssize_t>(handle, [&](QAVFileInfo& r) -> ssize_t {
        size_t done = 0;
        while (done < count) {
            ssize_t n = ::read(r.descriptor, static_cast<char*>(buffer) + done, count - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (done == 0)
                    return -1;
                break;
            }
            if (n == 0)
                break;
            done += size_t(n);
        }
        r.savedPosition += done;
        return ssize_t(done);
    });
}

ssize_t QAVFM_write(int handle, const void* data, size_t count)
{
    return withActiveFile<ssize_t>(handle, [&](QAVFileInfo& r) -> ssize_t {
        size_t done = 0;
        while (done < count) {
            int injected = 0;
            const qint64 allowed = Platform::writeAllowance(qint64(count - done), &injected);
            ssize_t n = -1;
            if (allowed > 0)
                n = ::write(r.descriptor, static_cast<const char*>(data) + done, size_t(allowed));
            else
                errno = injected ? injected : EIO;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (done == 0)
                    return -1;
                break; // a full disk after a partial write: the caller sees the short count
            }
            if (n == 0)
                break;
            done += size_t(n);
        }
        r.savedPosition += done;
        return ssize_t(done);
    });
}

ssize_t QAVFM_pread(int handle, void* buffer, size_t count, int64_t offset)
{
    if (offset < 0)
        return -1;
    return withActiveFile<ssize_t>(handle, [&](QAVFileInfo& r) -> ssize_t {
        size_t done = 0;
        while (done < count) {
            ssize_t n = ::pread(r.descriptor, static_cast<char*>(buffer) + done, count - done, off_t(offset) + off_t(done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (done == 0)
                    return -1;
                break;
            }
            if (n == 0)
                break;
            done += size_t(n);
        }
        // The file goes on after the bytes just read, whether or not it is parked in between.
        r.savedPosition = uint64_t(offset) + done;
        ::lseek(r.descriptor, off_t(r.savedPosition), SEEK_SET);
        return ssize_t(done);
    });
}

int QAVFM_startWriteBack(int handle, int64_t offset, int64_t length)
{
    if (offset < 0 || length <= 0)
        return -1;
    return withActiveFile<int>(handle, [&](QAVFileInfo& r) -> int {
        return ::sync_file_range(r.descriptor, off_t(offset), off_t(length), SYNC_FILE_RANGE_WRITE) == 0 ? 0 : -1;
    });
}

int64_t QAVFM_lseek(int handle, int64_t offset, int whence)
{
    return withActiveFile<int64_t>(handle, [&](QAVFileInfo& r) -> int64_t {
        off_t position = ::lseek(r.descriptor, off_t(offset), whence);
        if (position < 0)
            return -1;
        r.savedPosition = uint64_t(position);
        return int64_t(position);
    });
}

int QAVFM_unlink(const char* path) { return ::unlink(path); }

int QAVFM_remove(const char* path) { return ::remove(path); }

QAVFileInfo* QAVFM_getFileInfoFromFileDes(int handle)
{
    ensureReady();
    FileTable& t = fileTable();
    std::lock_guard<std::mutex> guard(t.lock);
    QAVFileInfo* r = recordAt(t, handle);
    return (r && r->descriptor != -2) ? r : nullptr;
}

int QAVFM_activateFile(int handle)
{
    ensureReady();
    FileTable& t = fileTable();
    std::lock_guard<std::mutex> guard(t.lock);
    return activateLocked(t, handle);
}

int QAVFM_deactivateFile(int handle)
{
    ensureReady();
    FileTable& t = fileTable();
    std::lock_guard<std::mutex> guard(t.lock);
    QAVFileInfo* r = recordAt(t, handle);
    if (!r)
        return -1;
    if (r->descriptor < 0)
        return 0;
    std::lock_guard<std::mutex> recordGuard(r->lock);
    return parkLocked(t, r);
}

int QAVFM_openDescriptorCount()
{
    ensureReady();
    FileTable& t = fileTable();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.openCount;
}

int QAVFM_touchFile(int) { return -1; }

QAVFileInfo* QAVFM_getFileInfoFromPath(const char*) { return nullptr; }

int QAVFM_fcntl(int, int, long)
{
    ensureReady();
    return -1;
}

int QAVFM_makeFileStatic(int)
{
    ensureReady();
    return -1;
}

int QAVFM_makeFileDynamic(int)
{
    ensureReady();
    return -1;
}

ssize_t QAVFM_pwrite(int, const void*, size_t, int64_t)
{
    ensureReady();
    std::lock_guard<std::mutex> guard(fileTable().lock);
    return -1;
}
