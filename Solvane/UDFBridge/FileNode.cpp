#include "UDFBridge/FileNode.h"

#include "Support/DiscFileNames.h"
#include "Support/FileCache.h"
#include "Support/LException.h"
#include "Support/LFile.h"
#include "UDFBridge/UDFParameter.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

std::unique_ptr<UniqueNameGenerator> CFileInfo::sISONameGenerator;

namespace {

// Per thread: a name converted on the formatter thread is never overwritten by another thread's.
thread_local char sFileNameC[256];
thread_local char sISONameC[256];

// The 8-bit (UTF-8) form into a 256-byte buffer; empty when it does not fit.
const char* ToCBuffer(const std::u16string& name, char* buffer)
{
    std::string utf8 = UTF16ToUTF8(name);
    if (utf8.size() > 255) {
        buffer[0] = 0;
    } else {
        std::memcpy(buffer, utf8.c_str(), utf8.size() + 1);
    }
    return buffer;
}

bool EqualsIgnoringASCIICase(const std::u16string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = a[i];
        if (c >= 'a' && c <= 'z')
            c = char16_t(c - 32);
        char d = b[i];
        if (d >= 'a' && d <= 'z')
            d = char(d - 32);
        if (c != char16_t(d))
            return false;
    }
    return true;
}

} // namespace

// ---- CFileInfo ----

CFileInfo::CFileInfo(const std::u16string& name, bool resetISONames, bool isDirectory) : mItemName(name)
{
    if (!name.empty()) {
        if (resetISONames || !sISONameGenerator)
            sISONameGenerator = std::make_unique<UniqueNameGenerator>(u"ISO1");
        mISOName = sISONameGenerator->ProcessFilename(ISOLevelOneName::GenerateFromCFString(name, isDirectory),
                                                      nullptr);
    }
    mTimestamp = CRecordingDate::GetRecordingDateAndTime();
}

CFileInfo::~CFileInfo() = default;

const std::u16string& CFileInfo::GetFileName()
{
    mDisplayName = mItemName;
    for (char16_t& c : mDisplayName)
        if (c == ':')
            c = '-';
    return mDisplayName;
}

void CFileInfo::CloneFileInfo(const CFileInfo& other)
{
    mIsVideoTS = other.mIsVideoTS;
    mIsHVDVD_TS = other.mIsHVDVD_TS;
    mTimestamp = other.mTimestamp;
    std::memcpy(mExtension, other.mExtension, sizeof mExtension);
}

const char* CFileInfo::GetFileExtC()
{
    std::memset(mExtension, 0, sizeof mExtension);
    char buffer[256];
    ToCBuffer(GetFileName(), buffer);
    const char* dot = std::strrchr(buffer, '.');
    if (dot)
        std::strncpy(mExtension, dot + 1, 4);
    return mExtension;
}

// ---- CZVLFileInfo ----

CZVLFileInfo::CZVLFileInfo(const std::u16string& name, bool resetISONames, bool isDirectory)
    : CFileInfo(name, resetISONames, isDirectory)
{
}

CZVLFileInfo::CZVLFileInfo(const std::u16string& name, const FSRef& ref, const FSCatalogInfo& info,
                           bool resetISONames, bool isDirectory)
    : CFileInfo(name, resetISONames, isDirectory), mFileRef(ref), mHasFileSystemInfo(true), mCatalogInfo(info)
{
    mIsVideoTS = EqualsIgnoringASCIICase(name, "AUDIO_TS") || EqualsIgnoringASCIICase(name, "VIDEO_TS") ||
                 EqualsIgnoringASCIICase(name, "JACKET_P");
    mIsHVDVD_TS = EqualsIgnoringASCIICase(name, "HVDVD_TS");
}

timestamp CZVLFileInfo::TimestampOfDate(const UTCDateTime& date)
{
    if (date.IsZero())
        return timestamp();
    time_t utc = time_t(date.Seconds() - kSecondsFrom1904To1970);
    struct tm local;
    if (!localtime_r(&utc, &local))
        throw LException(kParamErr);
    long long localSeconds = (long long)utc + local.tm_gmtoff + kSecondsFrom1904To1970;
    return LongToTimestamp(uint32_t(localSeconds));
}

timestamp CZVLFileInfo::GetCreationTime()
{
    return mHasFileSystemInfo ? TimestampOfDate(mCatalogInfo.createDate) : mTimestamp;
}

timestamp CZVLFileInfo::GetLastWriteTime()
{
    return mHasFileSystemInfo ? TimestampOfDate(mCatalogInfo.contentModDate) : mTimestamp;
}

FinderRecord CZVLFileInfo::GetFInfo()
{
    FinderRecord r;
    std::memcpy(r.bytes, mCatalogInfo.finderInfo, 16);
    return r;
}

FinderRecord CZVLFileInfo::GetFXInfo()
{
    FinderRecord r;
    std::memcpy(r.bytes, mCatalogInfo.extFinderInfo, 16);
    return r;
}

void CZVLFileInfo::CloneZVLFileInfo(const CZVLFileInfo& other)
{
    CloneFileInfo(other);
    mFileRef = other.mFileRef;
    mHasFileSystemInfo = other.mHasFileSystemInfo;
    mCatalogInfo = other.mCatalogInfo;
}

// ---- CMemoryFileInfo ----

CMemoryFileInfo::CMemoryFileInfo(const std::u16string& name, uint32_t firstSector, uint32_t sectorCount,
                                 bool resetISONames)
    : CFileInfo(name, resetISONames, false), mFirstSector(firstSector), mSectorCount(sectorCount)
{
}

// ---- CFileNode ----

CFileNode::CFileNode(EFileInfoKind kind) : mKind(kind) {}

CFileNode::CFileNode(const CFileNode& source)
    : mKind(source.mKind), mFileInfo(source.mFileInfo ? source.mFileInfo->CopyRef() : nullptr),
      mFileInfoIsShared(true)
{
}

CFileNode::~CFileNode()
{
    if (!mFileInfoIsShared)
        delete mFileInfo;
    mFileInfo = nullptr;
    // The sibling chain after this node goes with it; walk it instead of recursing along it.
    CFileNode* next = mNext;
    mNext = nullptr;
    mPrev = nullptr;
    while (next) {
        CFileNode* following = next->mNext;
        next->mNext = nullptr;
        next->mPrev = nullptr;
        delete next;
        next = following;
    }
}

CFileNode* CFileNode::GetNextHorizontal()
{
    for (CFileNode* node = this; node; node = node->mParent)
        if (node->mNext)
            return node->mNext;
    return nullptr;
}

CFileNode* CFileNode::GetNextRecursive()
{
    if (mNext)
        return mNext;
    return mParent ? mParent->GetNextHorizontal() : nullptr;
}

CFileNode* CFileNode::TreeCopy()
{
    auto* copy = new CFileNode(*this);
    copy->mData = mData;
    return copy;
}

void CFileNode::FreeDataArea()
{
    for (CFileNode* node = this; node; node = node->mNext) {
        if (node->IsDir())
            if (CFileNode* child = static_cast<CDirNode*>(node)->mFirstChild)
                child->FreeDataArea();
        std::free(node->mData);
        node->mData = nullptr;
    }
}

const std::u16string& CFileNode::GetFileName()
{
    static const std::u16string empty;
    return mFileInfo ? mFileInfo->GetFileName() : empty;
}

const std::u16string& CFileNode::GetISOName()
{
    static const std::u16string empty;
    return mFileInfo ? mFileInfo->GetISOName() : empty;
}

const char* CFileNode::GetFileNameC() { return ToCBuffer(GetFileName(), sFileNameC); }
const char* CFileNode::GetISONameC() { return ToCBuffer(GetISOName(), sISONameC); }
const char* CFileNode::GetFileExtC() { return mFileInfo ? mFileInfo->GetFileExtC() : ""; }
uint64_t CFileNode::GetFileLength() { return mFileInfo ? mFileInfo->GetFileLength() : 0; }
uint64_t CFileNode::GetResourceforkLength() { return mFileInfo ? mFileInfo->GetResourceforkLength() : 0; }
timestamp CFileNode::GetCreationTime() { return mFileInfo ? mFileInfo->GetCreationTime() : timestamp(); }
timestamp CFileNode::GetLastWriteTime() { return mFileInfo ? mFileInfo->GetLastWriteTime() : timestamp(); }
bool CFileNode::HasResourceFork() { return mFileInfo && mFileInfo->HasResourceFork(); }
bool CFileNode::IsLocked() { return mFileInfo && mFileInfo->IsLocked(); }
FinderRecord CFileNode::GetFInfo() { return mFileInfo ? mFileInfo->GetFInfo() : FinderRecord(); }
FinderRecord CFileNode::GetFXInfo() { return mFileInfo ? mFileInfo->GetFXInfo() : FinderRecord(); }
FinderRecord CFileNode::GetDInfo() { return mFileInfo ? mFileInfo->GetDInfo() : FinderRecord(); }
FinderRecord CFileNode::GetDXInfo() { return mFileInfo ? mFileInfo->GetDXInfo() : FinderRecord(); }

int16_t CFileNode::OpenDataFork(int16_t permission)
{
    if (mDataForkIsCached) {
        mReadFromCache = true;
        return 1;
    }
    mOpenFile = std::make_unique<LRealFile>(GetFileRef());
    return mOpenFile->OpenDataFork(permission);
}

int16_t CFileNode::OpenResourceFork(int16_t permission)
{
    if (mResourceForkIsCached) {
        mReadFromCache = true;
        return 1;
    }
    auto* file = new LResourceFile(GetFileRef());
    mOpenFile.reset(file);
    return file->OpenResourceFork(permission);
}

void CFileNode::CloseDataFork()
{
    if (!mDataForkIsCached && mOpenFile) {
        std::unique_ptr<LRealFile> file = std::move(mOpenFile);
        file->CloseDataFork();
    }
    mReadFromCache = false;
}

void CFileNode::CloseResourceFork()
{
    if (!mResourceForkIsCached && mOpenFile) {
        std::unique_ptr<LRealFile> file = std::move(mOpenFile);
        file->CloseResourceFork();
    }
    mReadFromCache = false;
}

void CFileNode::GetDataLength(int64_t& length)
{
    if (!mOpenFile)
        throw LException(kParamErr);
    mOpenFile->GetDataLength(length);
}

void CFileNode::SetDataMark(int64_t offset, uint16_t mode)
{
    if (!mOpenFile)
        throw LException(kParamErr);
    mOpenFile->SetDataMark(offset, mode);
}

void CFileNode::ReadSomeData(void* buffer, uint32_t& count)
{
    if (mReadFromCache && gFileCache) {
        gFileCache->ReadSomeData(buffer, count);
        return;
    }
    if (!mOpenFile)
        throw LException(kParamErr);
    mOpenFile->ReadSomeData(buffer, count);
}

void CFileNode::IFileNode(const std::u16string& name, uint32_t firstSector, uint32_t sectorCount, bool resetISONames)
{
    CFileInfo* info = nullptr;
    switch (mKind) {
    case kPlainFileInfo:
        info = new CFileInfo(name, resetISONames, IsDir());
        break;
    case kFileSystemFileInfo:
        info = new CZVLFileInfo(name, resetISONames, IsDir());
        break;
    case kMemoryFileInfo:
        info = new CMemoryFileInfo(name, firstSector, sectorCount, resetISONames);
        break;
    }
    ReplaceFileInfoWith(mKind, info);
}

void CFileNode::IFileNode(const FSRef& ref, const std::u16string& name, const FSCatalogInfo& catalog,
                          bool resetISONames)
{
    CFileInfo* info = nullptr;
    switch (mKind) {
    case kPlainFileInfo:
        info = new CFileInfo(name, resetISONames, IsDir());
        break;
    case kFileSystemFileInfo:
        info = new CZVLFileInfo(name, ref, catalog, resetISONames, IsDir());
        break;
    case kMemoryFileInfo:
        info = new CMemoryFileInfo(name, 0, 0, resetISONames);
        break;
    }
    ReplaceFileInfoWith(mKind, info);
}

void CFileNode::I_FileNode(EFileInfoKind kind)
{
    mNext = mPrev = mLevelLink = nullptr;
    mParent = nullptr;
    mData = nullptr;
    mKind = kind;
    mDataForkIsCached = mResourceForkIsCached = mReadFromCache = false;
}

void CFileNode::ReplaceFileInfoWith(EFileInfoKind kind, CFileInfo* info)
{
    if (!mFileInfoIsShared)
        delete mFileInfo;
    mFileInfo = info;
    mFileInfoIsShared = false;
    mKind = kind;
}

void CFileNode::SetIsVideoTS(bool value)
{
    if (mFileInfo)
        mFileInfo->mIsVideoTS = value;
}

void CFileNode::SetIsHVDVD_TS(bool value)
{
    if (mFileInfo)
        mFileInfo->mIsHVDVD_TS = value;
}

void CFileNode::CreateDataArea(uint32_t size)
{
    std::free(mData);
    mData = std::calloc(1, size < 4 ? 4 : size);
}

// ---- CDirNode ----

CDirNode::CDirNode(EFileInfoKind kind) : CFileNode(kind) {}

CDirNode::CDirNode(const CDirNode& source) : CFileNode(source) {}

CDirNode::~CDirNode()
{
    CFileNode* first = mFirstChild;
    mFirstChild = mLastChild = nullptr;
    mFirstDirChild = mLastDirChild = nullptr;
    delete first;
}

CFileNode* CDirNode::GetNextRecursive()
{
    if (mFirstChild)
        return mFirstChild;
    return CFileNode::GetNextRecursive();
}

CFileNode* CDirNode::TreeCopy()
{
    auto* copy = new CDirNode(*this);
    copy->mData = mData;
    for (CFileNode* child = mFirstChild; child; child = child->mNext)
        copy->AddChild(child->TreeCopy());
    return copy;
}

void CDirNode::FreeDataArea() { CFileNode::FreeDataArea(); }

void CDirNode::IDirNode(const std::u16string& name, bool resetISONames) { IFileNode(name, 0, 0, resetISONames); }

void CDirNode::IDirNode(const FSRef& ref, const std::u16string& name, const FSCatalogInfo& info, bool resetISONames)
{
    IFileNode(ref, name, info, resetISONames);
}

void CDirNode::I_DirNode()
{
    I_FileNode(mKind);
    mDirectoryNumber = 0;
    mFirstChild = mLastChild = nullptr;
    mFirstDirChild = mLastDirChild = nullptr;
    mNextDir = mPrevDir = nullptr;
}

int32_t CDirNode::GetNumDirChildren() const
{
    int32_t n = 0;
    for (CDirNode* d = mFirstDirChild; d; d = d->mNextDir)
        ++n;
    return n;
}

int32_t CDirNode::GetNumFileChildren() const
{
    int32_t n = 0;
    for (CFileNode* c = mFirstChild; c; c = c->mNext)
        n += c->IsDir() ? 0 : 1;
    return n;
}

void CDirNode::AddChild(CFileNode* child)
{
    if (!child)
        return;
    child->mParent = this;
    if (mFileInfo && !child->IsDir()) {
        if (mFileInfo->mIsVideoTS)
            child->SetIsVideoTS(true);
        if (mFileInfo->mIsHVDVD_TS)
            child->SetIsHVDVD_TS(true);
    }
    child->mNext = nullptr;
    child->mPrev = mLastChild;
    if (mLastChild)
        mLastChild->mNext = child;
    else
        mFirstChild = child;
    mLastChild = child;
    if (child->IsDir()) {
        auto* dir = static_cast<CDirNode*>(child);
        dir->mNextDir = nullptr;
        dir->mPrevDir = mLastDirChild;
        if (mLastDirChild)
            mLastDirChild->mNextDir = dir;
        else
            mFirstDirChild = dir;
        mLastDirChild = dir;
    }
}

void CDirNode::RemoveChild(CFileNode* child)
{
    if (!child || child->mParent != this)
        return;
    if (child->mPrev)
        child->mPrev->mNext = child->mNext;
    else
        mFirstChild = child->mNext;
    if (child->mNext)
        child->mNext->mPrev = child->mPrev;
    else
        mLastChild = child->mPrev;
    if (child->IsDir()) {
        auto* dir = static_cast<CDirNode*>(child);
        if (dir->mPrevDir)
            dir->mPrevDir->mNextDir = dir->mNextDir;
        else
            mFirstDirChild = dir->mNextDir;
        if (dir->mNextDir)
            dir->mNextDir->mPrevDir = dir->mPrevDir;
        else
            mLastDirChild = dir->mPrevDir;
        dir->mNextDir = dir->mPrevDir = nullptr;
    }
    child->mNext = child->mPrev = nullptr;
    child->mParent = nullptr;
    delete child;
}

namespace {

// Exchanges the places of a and b in a doubly linked list given by its link members and ends.
template <typename Node, typename Base>
void SwapInList(Node* a, Node* b, Base* Node::*next, Base* Node::*prev, Base*& first, Base*& last)
{
    if (a == b)
        return;
    if (static_cast<Node*>(b->*next) == a)
        std::swap(a, b); // make a the earlier of two neighbours
    Node* pa = static_cast<Node*>(a->*prev);
    Node* na = static_cast<Node*>(a->*next);
    Node* pb = static_cast<Node*>(b->*prev);
    Node* nb = static_cast<Node*>(b->*next);
    if (na == b) {
        // pa a b nb -> pa b a nb
        b->*prev = pa;
        b->*next = a;
        a->*prev = b;
        a->*next = nb;
        if (pa)
            pa->*next = b;
        if (nb)
            nb->*prev = a;
    } else {
        b->*prev = pa;
        b->*next = na;
        a->*prev = pb;
        a->*next = nb;
        if (pa)
            pa->*next = b;
        if (na)
            na->*prev = b;
        if (pb)
            pb->*next = a;
        if (nb)
            nb->*prev = a;
    }
    if (first == a)
        first = b;
    else if (first == b)
        first = a;
    if (last == a)
        last = b;
    else if (last == b)
        last = a;
}

} // namespace

void CDirNode::SwapChildren(CFileNode* a, CFileNode* b, int flags)
{
    if (!a || !b || !(flags & 1) || a == b || a->mParent != this || b->mParent != this)
        return;
    SwapInList<CFileNode, CFileNode>(a, b, &CFileNode::mNext, &CFileNode::mPrev, mFirstChild, mLastChild);
    if (a->IsDir() && b->IsDir())
        SwapInList<CDirNode, CDirNode>(static_cast<CDirNode*>(a), static_cast<CDirNode*>(b), &CDirNode::mNextDir,
                                       &CDirNode::mPrevDir, mFirstDirChild, mLastDirChild);
}

CDirNode* CDirNode::GetNextDirHorizontal()
{
    for (CDirNode* dir = this; dir; dir = dir->mParent)
        if (dir->mNextDir)
            return dir->mNextDir;
    return nullptr;
}

CDirNode* CDirNode::GetNextDirRecursive()
{
    if (mFirstDirChild)
        return mFirstDirChild;
    if (mNextDir)
        return mNextDir;
    return mParent ? mParent->GetNextDirHorizontal() : nullptr;
}

int32_t CDirNode::GetTotalNumFileChildren(CDirNode* dir)
{
    int32_t n = 0;
    for (CFileNode* node = dir ? dir->GetNextRecursive() : nullptr; node; node = node->GetNextRecursive())
        n += node->IsDir() ? 0 : 1;
    return n;
}

int32_t CDirNode::GetTotalNumDirChildren(CDirNode* dir)
{
    if (!dir)
        return 0;
    int32_t n = 1;
    for (CFileNode* node = dir->GetNextRecursive(); node; node = node->GetNextRecursive())
        n += node->IsDir() ? 1 : 0;
    return n;
}
