// Small file objects over the file system: locate, create, open and close the forks of a file
// (LRefFile, LFile), read, write, size and position its data fork (LRealFile), or do the same on its
// resource fork (LResourceFile). Every failure is raised as LException with a platform error number.
// A location is a POSIX path (the "URL"). Linux files have no resource fork: it opens as an empty fork.
#pragma once

#include "Support/FileRef.h"

#include <cstdint>
#include <string>

// Fork permissions and positioning modes as the file manager numbers them.
enum : int16_t { fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3 };
enum : uint16_t { fsAtMark = 0, fsFromStart = 1, fsFromLEOF = 2, fsFromMark = 3 };

class LRefFile {
public:
    LRefFile();
    explicit LRefFile(const FSRef& ref);
    virtual ~LRefFile();
    LRefFile(const LRefFile&) = delete;
    LRefFile& operator=(const LRefFile&) = delete;

    virtual void SetReference(const FSRef& ref);
    virtual void SetReference(const std::string& url);
    virtual void CreateNewDataFile(uint32_t catalogInfoBitmap = 0, const FSCatalogInfo* info = nullptr);
    virtual int16_t OpenDataFork(int16_t permission);
    virtual void CloseDataFork();
    virtual int16_t OpenResourceFork(int16_t permission);
    virtual void CloseResourceFork();

    bool ReferenceExists() const;
    const std::string& GetURL() const { return mURL; }
    static bool EqualFileRef(const FSRef& a, const FSRef& b);

protected:
    void CloseFork(int& fork);

    std::string mURL;          // empty when none
    int mDataForkRefNum = -1;  // -1 when closed
    int mResourceForkRefNum = -1;
};

// A fork reference that stands for an empty resource fork (there is no file behind it).
constexpr int kEmptyForkRefNum = -2;

class LRealFile : public LRefFile {
public:
    LRealFile() = default;
    explicit LRealFile(const FSRef& ref) : LRefFile(ref) {}

    virtual void ThrowOut();
    virtual void SetDataLength(int64_t length);
    virtual int64_t GetDataLength();
    virtual void GetDataLength(int64_t& length) { length = GetDataLength(); }
    virtual void SetDataMark(int64_t offset, uint16_t mode = fsFromStart);
    virtual int64_t GetDataMark();
    virtual int32_t ReadSomeDataOSErr(void* buffer, uint32_t& count);
    virtual void ReadSomeData(void* buffer, uint32_t& count);
    virtual int32_t WriteSomeDataOSErr(const void* buffer, uint32_t count);
    virtual void WriteSomeData(const void* buffer, uint32_t count);
    virtual void Flush();
    virtual void FSChangeCreatorType(uint32_t creator, uint32_t type);
};

class LResourceFile : public LRealFile {
public:
    LResourceFile() = default;
    explicit LResourceFile(const FSRef& ref) : LRealFile(ref) {}

    int16_t OpenDataFork(int16_t permission) override;
    void CloseDataFork() override;
    int16_t OpenResourceFork(int16_t permission) override;
    void CloseResourceFork() override;
};

// The twin of LRefFile that the tape code uses for its layer files.
class LFile : public LRefFile {
public:
    LFile() = default;
    explicit LFile(const FSRef& ref) : LRefFile(ref) {}
};

// Creates an empty file at the location; 0 and the new file's reference, or an error number.
int32_t CreateFileUsingCFURL(FSRef& ref, const std::string& url, uint32_t catalogInfoBitmap = 0,
                             const FSCatalogInfo* info = nullptr);
