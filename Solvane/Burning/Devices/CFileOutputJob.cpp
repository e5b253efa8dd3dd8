#include "Burning/Devices/CFileOutputJob.h"

#include "Burning/Devices/COutputDevice.h"
#include "NorvSupport/NorvCore/NorvFileManager.h"
#include "Support/LException.h"
#include "Support/LFile.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The image is written in chunks of up to this size (one write each), at most a quarter of the ring.
constexpr uint32_t kChunkSize = 1u << 20;
constexpr uint32_t kBlockSize = 2048;
constexpr uint32_t kCreatorCode = 0x6464736B; // 'ddsk'
constexpr uint32_t kTypeCode = 0x64657669;    // 'devi'
constexpr int32_t kCFileOutputJobUnexpectedErr = -20;

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

CFileOutputJob::CFileOutputJob(CRingBufferTM* ringBuffer, CWritingActions* actions, CThreadManager* threadManager)
    : CHardOutputJob(ringBuffer, actions, threadManager)
{
}

CFileOutputJob::~CFileOutputJob()
{
    // A writer that is still running holds this job: stop it before the job goes.
    if (mThread)
        FinishWriterThread(std::exchange(mThread, nullptr), true);
    DiscardTemporaryFile();
}

std::string CFileOutputJob::GetDestinationPath() const
{
    if (!mDevice)
        return {};
    std::string url = mDevice->GetCFURL();
    if (url.empty() && mDevice->GetDevice())
        url = mDevice->GetDevice()->GetURL();
    return url;
}

void CFileOutputJob::open()
{
    CHardOutputJob::open();
    mCommitted = false;
    mReachedEnd = false;
    mWriterFailed = false;
    mBlocksWritten = 0;
    mCurrentSector = mFirstSectorOfCurrentLayer;
    // Without a file to write nothing would drain the ring, and the image builder would wait for
    // space for ever once the image outgrows it: no destination is a failure.
    if (!mDevice || !dynamic_cast<CFileOutputDevice*>(mDevice->GetDevice()))
        throw LException(kNoDestinationErr);
    auto* thread = new CFileOutputJobThread(this);
    StartWriterThread(thread);
    mThread = thread;
    mWriteState = kWritingData;
    mState = kFormatWriting;
}

void CFileOutputJob::WriterFinished(bool reachedEnd, bool failed, const std::string& tempPath)
{
    mReachedEnd = reachedEnd;
    mWriterFailed = failed;
    mTempPath = tempPath;
}

void CFileOutputJob::close(int16_t code)
{
    // A copy closed with an error gets no more data: a writer still waiting for some would wait for ever.
    FinishWriterThread(std::exchange(mThread, nullptr), code != 0);
    // The image is put in place only when everything up to here went right.
    bool good = code == 0 && mReachedEnd && !mWriterFailed && !mAborting && NimbrelError_GetError() == 0;
    if (good && !mTempPath.empty()) {
        std::string destination = GetDestinationPath();
        if (::rename(mTempPath.c_str(), destination.c_str()) == 0) {
            mTempPath.clear();
            mCommitted = true;
        } else {
            NimbrelError_SetError(kIOErr);
        }
    }
    DiscardTemporaryFile();
    CHardOutputJob::close(code);
}

void CFileOutputJob::DiscardTemporaryFile()
{
    if (!mTempPath.empty())
        ::unlink(mTempPath.c_str());
    mTempPath.clear();
}

int32_t CFileOutputJob::getStatus(int& total, int& part, bool& done)
{
    total = int(mBlocksToWrite.load());
    part = int(mBlocksWritten.load());
    done = !mThreadRunning;
    return 0;
}

uint32_t CFileOutputJob::GetFreeSectors()
{
    std::string path = GetDestinationPath();
    return path.empty() ? 0 : FreeBlocksInFolder(folderOf(path));
}

int32_t CFileOutputJob::BrennGetBSDName(unsigned long size, char* name)
{
    if (size != 0 && name)
        name[0] = 0;
    return 0;
}

void CFileOutputJob::GetDevices(std::vector<COutputDevice*>& list) { list.push_back(new CFileOutputDevice); }

// ---- writer thread ----

CFileOutputJobThread::CFileOutputJobThread(CFileOutputJob* job) : CHardOutputJobWriterThread(job), mJob(job) {}

long CFileOutputJobThread::Run()
{
    std::string destination = mJob->GetDestinationPath();
    std::string tempPath;
    bool reachedEnd = false;
    bool failed = false;
    LRealFile* file = nullptr;
    try {
        if (destination.empty())
            throw LException(kFileNotFoundErr);
        // A fresh temporary file beside the destination, on the same file system for the rename.
        std::string pattern = folderOf(destination) + "/." + nameOf(destination) + ".partial-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        int fd = ::mkstemp(name.data());
        if (fd < 0)
            throw LException(errno == ENOSPC || errno == EDQUOT ? kDiskFullErr
                             : errno == ENOENT                   ? kFileNotFoundErr
                                                                 : kIOErr);
        // mkstemp makes it private; the image gets the mode of a data file made in place (LFile:
        // 0644), narrowed by the umask: who else may read the disc is the user's choice.
        ::fchmod(fd, mode_t(0644 & ~NorvFileManager::currentUmask()));
        ::close(fd);
        tempPath = name.data();
        file = new LRealFile;
        file->SetReference(tempPath);
        try {
            file->FSChangeCreatorType(kCreatorCode, kTypeCode);
        } catch (const LException&) {
            // File systems without extended attributes keep no type codes; the image is the same.
        }
        file->OpenDataFork(fsWrPerm);

        // A chunk the ring could not fill would be waited for for ever.
        const CRingBufferTM* ring = mJob->GetRingBuffer();
        const uint32_t chunk =
            ring ? std::clamp<uint32_t>(ring->capacity() / 4 / kBlockSize * kBlockSize, kBlockSize, kChunkSize)
                 : kChunkSize;
        uint64_t written = 0;
        bool endsInHole = false;
        for (;;) {
            uint32_t length = 0;
            uint8_t* data = NextChunk(chunk, length);
            if (!data) {
                reachedEnd = true;
                break;
            }
            for (uint32_t offset = 0; offset + kBlockSize <= length; offset += kBlockSize) {
                uint32_t sector = mJob->GetCurrentSector();
                mJob->FixupRMA(sector, data + offset);
                mJob->FixupMacrovision(sector, data + offset);
                mJob->FixupSwitchBits(sector, data + offset);
                mJob->IncBlocksWritten(1);
                mJob->SetCurrentSector(sector + 1);
            }
            // A chunk of zeros (the padding between the image's parts, the zeros of a DVD-ROM file) is
            // left as a hole: the file reads the same and takes no space for it.
            if (length != 0 && data[0] == 0 && std::memcmp(data, data + 1, length - 1) == 0) {
                written += length;
                file->SetDataMark(int64_t(written));
                endsInHole = true;
            } else {
                file->WriteSomeData(data, length);
                written += length;
                endsInHole = false;
            }
            Consumed(length);
        }
        if (endsInHole)
            file->SetDataLength(int64_t(written));
        file->Flush();
        file->CloseDataFork();
    } catch (const LException& e) {
        failed = true;
        // Code 1 is the ring buffer's cancel marker, never an error of the run.
        if (e.GetErrorCode() != kUserAbortErr && e.GetErrorCode() != 1)
            NimbrelError_SetError(e.GetErrorCode());
    } catch (...) {
        failed = true;
        NimbrelError_SetError(kCFileOutputJobUnexpectedErr);
    }
    delete file;
    // Nothing drains the ring any more: the image builder, perhaps waiting for space, must stop too.
    // Its copy then ends with the cancel marker, and the error recorded above is the run's.
    if (failed)
        if (CRingBufferTM* ring = mJob->GetRingBuffer())
            ring->DieYoung();
    mJob->WriterFinished(reachedEnd, failed, tempPath);
    return 0;
}
