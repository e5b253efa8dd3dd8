// A temporary file into which the image builder copies the small forks of the source tree before the
// image is written, so that the writing phase reads them one after another from one file.
#pragma once

#include "Support/FileRef.h"

#include <cstdint>
#include <memory>

class LRealFile;

class CFileCache {
public:
    static constexpr uint32_t kCopyBufferSize = 20480;

    // Makes the cache in the folder ("FileCache.tmp") and installs it as gFileCache.
    static void StartCache(const std::string& folderPath);
    // Deletes the current cache and its file, if any.
    static void StopCache();

    virtual bool WasCancelled() { return false; }
    virtual void SetNumOfForks(uint32_t count);
    virtual bool CheckInFile(const FSRef& ref, bool isResourceFork);
    virtual bool FileIsInCache(const FSRef& ref, bool isResourceFork);
    virtual uint32_t ReadSomeData(void* buffer, uint32_t& count);
    virtual uint32_t ReadSomeData(void* buffer, int32_t& count);
    virtual ~CFileCache();

private:
    explicit CFileCache(const std::string& cachePath);

    std::unique_ptr<LRealFile> mCacheFile; // its data fork is open while the cache lives
    bool mReadStarted = false;
    std::unique_ptr<uint8_t[]> mBuffer;
    uint32_t mNumOfForks = 0;
    uint32_t mForksOffered = 0;
    bool mUsable = false;
};

extern CFileCache* gFileCache;
