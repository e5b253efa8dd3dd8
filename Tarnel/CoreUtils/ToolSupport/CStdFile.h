// A file with 64-bit positions over the managed file-descriptor table (QAVFileManager.h), so that any
// number of them can be open at once. Calls return 0 or one of the small codes below (these are not
// status codes); the code is also kept as the last error. Nothing here throws.
#pragma once

#include <cstdint>
#include <string>

class CStdFile {
public:
    enum : int32_t {
        kNoError = 0,
        kNoPath = 2,          // open with a null path; FileDelete of a file that cannot be opened
        kFolderError = 3,     // DeleteFolder failed
        kDeleteFailed = 5,    // FileDelete could not remove the file
        kNotOpen = 6,         // the file is not open; closing the handle failed
        kPositionError = 25,  // a position query or seek failed
        kWriteError = 29,     // a write failed or wrote fewer bytes than asked (full disk)
        kReadError = 30,      // a read failed
        kOpenError = 110,     // the open failed
    };

    // Open modes: 0 read-only; 3 read-write, created when missing, contents kept; any other
    // non-zero value read-write, created and truncated to length 0.
    enum : uint8_t { kModeRead = 0, kModeCreateTruncate = 1, kModeReadWrite = 3 };

    CStdFile(const char* path, uint8_t openMode);
    virtual ~CStdFile();
    virtual int32_t GetLastError();
    virtual void SetLastError(long error);

    CStdFile(const CStdFile&) = delete;
    CStdFile& operator=(const CStdFile&) = delete;

    int32_t Open(const char* path, uint8_t openMode);
    int32_t Close();
    bool IsOpen() const { return m_Handle >= 0; }
    bool IsWritable() const { return m_Writable != 0; }
    const char* GetPath() const { return m_Path.c_str(); }

    // A short read (fewer bytes, 0 at the end of the file) is success; the count tells.
    int32_t Read(void* buffer, uint32_t count, uint32_t* outCount = nullptr);
    // Writing fewer bytes than asked (a full disk) is the write error 29; outCount holds what was written.
    int32_t Write(const void* data, uint32_t count, uint32_t* outCount = nullptr);
    int32_t Seek(uint64_t position);
    // Starts writing the bytes already written from position on (length of them) to the disk,
    // without waiting; advisory: nothing changes when the system does not.
    void StartWriteBack(uint64_t position, uint64_t length);
    int32_t GetPos(uint64_t* outPosition);
    uint64_t GetPos();
    int32_t Advance(uint32_t count);
    int32_t Size(uint64_t* outSize);
    uint64_t Size();
    int32_t ReopenAsReadOnly();
    int32_t ReopenAsReadWrite();

    static int32_t FileExists(const char* path);
    static int32_t DirExists(const char* path);
    static int32_t FileInUse(const char* path);
    static int32_t FileDelete(const char* path);
    static int32_t DeleteFolder(const char* path, uint8_t ignored);
    static uint64_t GetDiskFree(const char* path);
    static int32_t GetCurrFolderSize(const char* path, uint64_t* outSize);
    static uint64_t GetFolderSize(const char* path);
    static int32_t SplitPath(const char* path, std::string& outFolder, std::string& outName);
    static int32_t SplitPath(const char* path, std::string& outFolder, std::string& outName, std::string& outExtension);
    static int32_t MakePath(std::string& outPath, const char* folder, const char* name, const char* extension);
    static int32_t FullPath(std::string& outPath, const char* folder, const char* path);

protected:
    // For derived classes that open later: no file, no path.
    CStdFile();
    void StorePath(const char* path) { m_Path = path ? path : ""; }

private:
    int32_t m_LastError = 0;
    int m_Handle = -1;
    uint8_t m_Writable = 0;
    std::string m_Path; // any length: long paths are not cut
};
