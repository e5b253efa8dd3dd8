#include "Support/FileCache.h"

#include "Support/LException.h"
#include "Support/LFile.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

CFileCache* gFileCache = nullptr;

namespace {

// Navigation files and their backups are read at fixed places and never cached.
bool IsNavigationFileName(const std::u16string& name)
{
    if (name.size() != 12)
        return false;
    std::u16string tail = name.substr(8);
    return tail == u".IFO" || tail == u".BUP";
}

} // namespace

CFileCache::CFileCache(const std::string& cachePath) : mBuffer(new uint8_t[kCopyBufferSize])
{
    ::unlink(cachePath.c_str());
    FSRef ref;
    if (CreateFileUsingCFURL(ref, cachePath) != 0)
        return;
    mCacheFile = std::make_unique<LRealFile>(ref);
    try {
        mCacheFile->OpenDataFork(fsRdWrPerm);
        mUsable = true;
    } catch (const LException&) {
        mUsable = false;
    }
}

CFileCache::~CFileCache()
{
    if (mCacheFile) {
        try {
            mCacheFile->ThrowOut();
        } catch (const LException&) {
        }
    }
}

void CFileCache::StartCache(const std::string& folderPath)
{
    StopCache();
    std::string path = folderPath;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += "FileCache.tmp";
    gFileCache = new CFileCache(path);
}

void CFileCache::StopCache()
{
    delete gFileCache;
    gFileCache = nullptr;
}

void CFileCache::SetNumOfForks(uint32_t count)
{
    mNumOfForks = count;
    mForksOffered = 0;
}

bool CFileCache::FileIsInCache(const FSRef& ref, bool isResourceFork)
{
    FSCatalogInfo info;
    std::u16string name;
    if (FSGetCatalogInfo(ref, info, &name) != 0 || info.IsDirectory())
        return false;
    uint64_t size = isResourceFork ? info.rsrcLogicalSize : info.dataLogicalSize;
    if (size == 0 || size > kCopyBufferSize)
        return false;
    return !IsNavigationFileName(name);
}

bool CFileCache::CheckInFile(const FSRef& ref, bool isResourceFork)
{
    ++mForksOffered;
    if (!mUsable || mReadStarted || !FileIsInCache(ref, isResourceFork))
        return false;
    // A fork that cannot be read in full is answered false, so every fork answered true is in the
    // cache file whole and in the order of the answers.
    try {
        std::unique_ptr<LRealFile> source;
        if (isResourceFork) {
            auto* rsrc = new LResourceFile(ref);
            source.reset(rsrc);
            rsrc->OpenResourceFork(fsRdPerm);
        } else {
            source = std::make_unique<LRealFile>(ref);
            source->OpenDataFork(fsRdPerm);
        }
        int64_t length = source->GetDataLength();
        if (length <= 0 || length > int64_t(kCopyBufferSize))
            return false;
        uint32_t count = uint32_t(length);
        source->ReadSomeData(mBuffer.get(), count);
        if (isResourceFork)
            source->CloseResourceFork();
        else
            source->CloseDataFork();
        mCacheFile->SetDataMark(0, fsFromLEOF);
        mCacheFile->WriteSomeData(mBuffer.get(), count);
        return true;
    } catch (const LException&) {
        return false;
    }
}

uint32_t CFileCache::ReadSomeData(void* buffer, uint32_t& count)
{
    if (!mUsable) {
        count = 0;
        return 0;
    }
    if (!mReadStarted) {
        mReadStarted = true;
        mCacheFile->SetDataMark(0, fsFromStart);
    }
    mCacheFile->ReadSomeDataOSErr(buffer, count);
    return count;
}

uint32_t CFileCache::ReadSomeData(void* buffer, int32_t& count)
{
    uint32_t n = count < 0 ? 0 : uint32_t(count);
    ReadSomeData(buffer, n);
    count = int32_t(n);
    return n;
}
