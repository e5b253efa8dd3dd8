// The in-memory tree of the items that go onto the disc image: what an item is (CFileInfo and its
// kinds), the nodes (CFileNode, CDirNode) with their links, edits, pre-order navigation and fork
// access, the three child orders (UDF, ISO 9660, location), level links, ISO 9660 directory numbers
// and the walks in directory order. Copies share the file information and data area of the source.
#pragma once

#include "Support/FileRef.h"
#include "Support/RecordingDate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDirNode;
class CFileNode;
class LRealFile;
class UniqueNameGenerator;

enum EFileInfoKind : int32_t {
    kPlainFileInfo = 0,
    kFileSystemFileInfo = 1,
    kMemoryFileInfo = 2,
};

enum EDirectorySortType : int32_t {
    kSortUDF = 0,
    kSortISO = 1,
    kSortLocation = 2,
};

// A 16-byte file-manager record (file or folder information, or their extended forms).
struct FinderRecord {
    uint8_t bytes[16] = {};
};

// The walk callback: node, context, the parent's directory number, the node's own (0 for files).
using TNodeWalkProc = bool (*)(CFileNode* node, void* context, int32_t parentNumber, int32_t ownNumber);

class CFileInfo {
public:
    CFileInfo(const std::u16string& name, bool resetISONames, bool isDirectory);
    virtual ~CFileInfo();

    virtual CFileInfo* CopyRef() { return this; }
    virtual const std::u16string& GetFileName();
    virtual const std::u16string& GetISOName() { return mISOName; }
    virtual FSRef GetFileRef() { return FSRef(); }
    virtual uint64_t GetFileLength() { return 0; }
    virtual uint64_t GetResourceforkLength() { return 0; }
    virtual timestamp GetCreationTime() { return mTimestamp; }
    virtual timestamp GetLastWriteTime() { return mTimestamp; }
    virtual bool HasResourceFork() { return false; }
    virtual bool IsLocked() { return false; }
    virtual bool HasFilesystemInformation() { return false; }
    virtual FinderRecord GetFInfo() { return {}; }
    virtual FinderRecord GetFXInfo() { return {}; }
    virtual FinderRecord GetDInfo() { return {}; }
    virtual FinderRecord GetDXInfo() { return {}; }

    void CloneFileInfo(const CFileInfo& other);
    // The characters after the display name's last ".", at most four; empty when there is none.
    const char* GetFileExtC();

    bool mIsVideoTS = false;
    bool mIsHVDVD_TS = false;

    // The one generator of ISO 9660 level 1 names (scheme "ISO1").
    static std::unique_ptr<UniqueNameGenerator> sISONameGenerator;

protected:
    std::u16string mItemName;
    std::u16string mDisplayName;
    std::u16string mISOName;
    char mExtension[5] = {};
    timestamp mTimestamp;
};

class CZVLFileInfo : public CFileInfo {
public:
    CZVLFileInfo(const std::u16string& name, bool resetISONames, bool isDirectory);
    CZVLFileInfo(const std::u16string& name, const FSRef& ref, const FSCatalogInfo& info, bool resetISONames,
                 bool isDirectory);

    FSRef GetFileRef() override { return mFileRef; }
    uint64_t GetFileLength() override { return mCatalogInfo.dataLogicalSize; }
    uint64_t GetResourceforkLength() override { return mCatalogInfo.rsrcLogicalSize; }
    timestamp GetCreationTime() override;
    timestamp GetLastWriteTime() override;
    bool HasResourceFork() override { return mCatalogInfo.rsrcPhysicalSize != 0; }
    bool IsLocked() override { return false; }
    bool HasFilesystemInformation() override { return mHasFileSystemInfo; }
    FinderRecord GetFInfo() override;
    FinderRecord GetFXInfo() override;
    FinderRecord GetDInfo() override { return GetFInfo(); }
    FinderRecord GetDXInfo() override { return GetFXInfo(); }

    void CloneZVLFileInfo(const CZVLFileInfo& other);

private:
    timestamp TimestampOfDate(const UTCDateTime& date);

    FSRef mFileRef;
    bool mHasFileSystemInfo = false;
    FSCatalogInfo mCatalogInfo;
};

class CMemoryFileInfo : public CFileInfo {
public:
    CMemoryFileInfo(const std::u16string& name, uint32_t firstSector, uint32_t sectorCount, bool resetISONames);
    uint64_t GetFileLength() override { return uint64_t(mSectorCount) * 2048; }

    uint32_t mFirstSector;
    uint32_t mSectorCount;
};

class CFileNode {
public:
    explicit CFileNode(EFileInfoKind kind);
    CFileNode(const CFileNode& source);
    CFileNode& operator=(const CFileNode&) = delete;
    virtual ~CFileNode();

    virtual bool IsDir() const { return false; }
    virtual int32_t GetNumChildren() { return 0; }
    virtual CFileNode* GetChild() { return nullptr; }
    virtual CFileNode* GetNextRecursive();
    virtual CFileNode* TreeCopy();
    virtual void FreeDataArea();

    const std::u16string& GetFileName();
    const std::u16string& GetISOName();
    // 8-bit forms in buffers shared by all nodes (the next call overwrites them); empty when the
    // name does not fit 255 bytes.
    const char* GetFileNameC();
    const char* GetISONameC();
    const char* GetFileExtC();
    uint64_t GetFileLength();
    uint64_t GetResourceforkLength();
    timestamp GetCreationTime();
    timestamp GetLastWriteTime();
    bool HasResourceFork();
    bool IsLocked();
    FinderRecord GetFInfo();
    FinderRecord GetFXInfo();
    FinderRecord GetDInfo();
    FinderRecord GetDXInfo();

    int16_t OpenDataFork(int16_t permission);
    void CloseDataFork();
    int16_t OpenResourceFork(int16_t permission);
    void CloseResourceFork();
    void GetDataLength(int64_t& length);
    void SetDataMark(int64_t offset, uint16_t mode);
    void ReadSomeData(void* buffer, uint32_t& count);

    void IFileNode(const std::u16string& name, uint32_t firstSector, uint32_t sectorCount, bool resetISONames);
    void IFileNode(const FSRef& ref, const std::u16string& name, const FSCatalogInfo& info, bool resetISONames);
    void I_FileNode(EFileInfoKind kind);
    void ReplaceFileInfoWith(EFileInfoKind kind, CFileInfo* info);

    bool IsVideoTS() const { return mFileInfo && mFileInfo->mIsVideoTS; }
    bool IsHVDVD_TS() const { return mFileInfo && mFileInfo->mIsHVDVD_TS; }
    void SetIsVideoTS(bool value);
    void SetIsHVDVD_TS(bool value);
    FSRef GetFileRef() { return mFileInfo ? mFileInfo->GetFileRef() : FSRef(); }
    CFileInfo* GetFileInfo() const { return mFileInfo; }
    EFileInfoKind GetKind() const { return mKind; }

    void CreateDataArea(uint32_t size);
    void* GetData() const { return mData; }
    void SetDataForkIsCached(bool value) { mDataForkIsCached = value; }
    void SetResourceForkIsCached(bool value) { mResourceForkIsCached = value; }

    CFileNode* GetNextHorizontal();
    CFileNode* GetNext() const { return mNext; }
    CFileNode* GetPrev() const { return mPrev; }
    CDirNode* GetParent() const { return mParent; }
    CFileNode* GetLevelLink() const { return mLevelLink; }

    void GenerateLevelLink(std::vector<CFileNode*>& table, int depth);
    bool WalkSubtreeInDirectoryOrder(TNodeWalkProc proc, void* context);
    bool WalkSubtreeInDirectoryOrderDepthFirst(TNodeWalkProc proc, void* context);

protected:
    friend class CDirNode;

    CFileNode* mNext = nullptr;
    CFileNode* mPrev = nullptr;
    CFileNode* mLevelLink = nullptr;
    CDirNode* mParent = nullptr;
    void* mData = nullptr;
    EFileInfoKind mKind;
    CFileInfo* mFileInfo = nullptr;
    bool mFileInfoIsShared = false;
    bool mDataForkIsCached = false;
    bool mResourceForkIsCached = false;
    bool mReadFromCache = false;
    std::unique_ptr<LRealFile> mOpenFile;
};

class CDirNode : public CFileNode {
public:
    explicit CDirNode(EFileInfoKind kind);
    CDirNode(const CDirNode& source);
    ~CDirNode() override;

    bool IsDir() const override { return true; }
    CFileNode* GetNextRecursive() override;
    CFileNode* TreeCopy() override;
    void FreeDataArea() override;

    void IDirNode(const std::u16string& name, bool resetISONames);
    void IDirNode(const FSRef& ref, const std::u16string& name, const FSCatalogInfo& info, bool resetISONames);
    void I_DirNode();

    int32_t GetNumDirChildren() const;
    int32_t GetNumFileChildren() const;
    CFileNode* GetFirstChild() const { return mFirstChild; }
    CFileNode* GetLastChild() const { return mLastChild; }
    CDirNode* GetNextDir() const { return mNextDir; }
    CDirNode* GetPrevDir() const { return mPrevDir; }
    CDirNode* GetFirstDirChild() const { return mFirstDirChild; }
    int32_t GetDirectoryNumber() const { return mDirectoryNumber; }

    void AddChild(CFileNode* child);
    void RemoveChild(CFileNode* child);
    void SwapChildren(CFileNode* a, CFileNode* b, int flags);
    CDirNode* GetNextDirHorizontal();
    CDirNode* GetNextDirRecursive();
    static int32_t GetTotalNumFileChildren(CDirNode* dir);
    static int32_t GetTotalNumDirChildren(CDirNode* dir);

    virtual int SortFuncUDF(CFileNode* a, CFileNode* b);
    virtual int SortFuncISO(CFileNode* a, CFileNode* b);
    virtual int SortFuncLocation(CFileNode* a, CFileNode* b);
    int SortFunc(CFileNode* a, CFileNode* b, EDirectorySortType type);
    void SortDir(EDirectorySortType type);
    void SortDirRecursive(EDirectorySortType type);
    bool BubbleUP(CFileNode*& first, CFileNode*& last, EDirectorySortType type);
    bool BubbleDOWN(CFileNode*& first, CFileNode*& last, EDirectorySortType type);
    int GetMaxDirectoryDepth(int level);
    void GenerateLevelDirectoryLinks();
    bool WalkTreeInDirectoryOrder(TNodeWalkProc proc, void* context);
    bool WalkTreeInDirectoryOrderDepthFirst(TNodeWalkProc proc, void* context);
    static bool GenerateDirectoryIDs(CFileNode* node, void* context, int32_t parentNumber, int32_t ownNumber);

private:
    friend class CFileNode;

    int32_t mDirectoryNumber = 0;
    CFileNode* mFirstChild = nullptr;
    CFileNode* mLastChild = nullptr;
    CDirNode* mFirstDirChild = nullptr;
    CDirNode* mLastDirChild = nullptr;
    CDirNode* mNextDir = nullptr;
    CDirNode* mPrevDir = nullptr;
};

bool IsAVideoTSDir(CFileNode* node);
bool IsAHVDVD_TSDir(CFileNode* node);

// Case-insensitive order of two display names (ASCII and Latin-1 letters folded, no locale).
int CompareNamesIgnoringCase(const std::u16string& a, const std::u16string& b);
