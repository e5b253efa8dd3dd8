// CUDFBuilder: trees and layout.
#include "UDFBridge/UDFBuilder.h"

#include "Support/FileCache.h"
#include "Support/LException.h"
#include "Support/LFile.h"
#include "UDFBridge/BlockSink.h"
#include "UDFBridge/ByteFields.h"
#include "UDFBridge/DVDLogging.h"
#include "UDFBridge/FileNode.h"
#include "UDFBridge/Filesys.h"
#include "UDFBridge/UDFFileEntry.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <cstring>

namespace {

uint32_t BlocksOf(uint64_t bytes) { return uint32_t((bytes + 2047) / 2048); }

bool EndsWithIgnoringCase(const char* name, const char* suffix)
{
    size_t n = std::strlen(name), m = std::strlen(suffix);
    return n >= m && strIcmp(name + n - m, suffix) == 0;
}

bool IsBuilderDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

struct CUDFBuilder::TCreateDirectoryStructureRecord {
    uint32_t lastIFOEnd = 0;
    uint32_t nextMetadataBlock = 0;
    uint32_t nextDataBlock = 0;
    uint32_t videoTSBlockTotal = 0;
    CUDFBuilder* builder = nullptr;
    uint32_t vmgDataStart = 0;
    std::vector<uint32_t> sdTitleSetStarts;
    std::vector<uint32_t> hdTitleSetStarts;
};

CUDFBuilder::CUDFBuilder(CBlockSink* output, CUDFBuilderHost* host)
    : mOutput(output), mHost(host ? host : &mDefaultHost)
{
    CUDFObject* objects[] = {&mISOPrimary, &mJolietSupplementary, &mISOTerminator, &mBEA, &mNSR, &mTEA,
                             &mPVD, &mReservePVD, &mIUVD, &mReserveIUVD, &mPD, &mReservePD, &mLVD, &mReserveLVD,
                             &mLVD250, &mReserveLVD250, &mUSD, &mReserveUSD, &mTD, &mReserveTD, &mLVID, &mLVID250,
                             &mLVIDTerminator, &mAnchor1, &mFSD, &mFSDTerminator, &mAnchor2, &mAnchor3};
    for (CUDFObject* object : objects)
        object->SetParameter(&mParameter);
}

CUDFBuilder::~CUDFBuilder()
{
    InitAllTrees();
}

TFileLayoutRecord* CUDFBuilder::Record(CFileNode* node)
{
    return node ? static_cast<TFileLayoutRecord*>(node->GetData()) : nullptr;
}

// ---- trees ----

void CUDFBuilder::InitSecondaryTrees()
{
    delete mUDFRoot;
    mUDFRoot = nullptr;
    delete mISORoot;
    mISORoot = nullptr;
    mLaidOut = false;
}

void CUDFBuilder::InitAllTrees()
{
    if (mSourceRoot)
        mSourceRoot->FreeDataArea();
    InitSecondaryTrees();
    delete mSourceRoot;
    mSourceRoot = nullptr;
    DVDROMLayerBreakArray().clear();
}

void CUDFBuilder::CreateEmptyRootDir()
{
    InitAllTrees();
    // A new image has no layer break until its run asks for one: a run that stopped before it
    // reached its break left the switch armed, and the next image would switch layers there.
    mLayerSwitchArmed = false;
    mLayerSwitchDue = false;
    mLayerSwitchSector = 2147483647;
    CRecordingDate::InitRecordingDate();
    mSourceRoot = new CDirNode(kPlainFileInfo);
    mSourceRoot->IDirNode(std::u16string(), true);
}

void CUDFBuilder::EnsureRoot()
{
    if (!mSourceRoot)
        CreateEmptyRootDir();
}

CDirNode* CUDFBuilder::InitTreeFromRootDir()
{
    InitAllTrees();
    if (!UFilesys::existsFSRef(mInputDir))
        return nullptr;
    mSourceRoot = UFilesys::getTree(mInputDir);
    return mSourceRoot;
}

void CUDFBuilder::AddFSRef(const FSRef& item, bool includeDVDFolders, bool includeOtherItems)
{
    EnsureRoot();
    InitSecondaryTrees();
    UFilesys::addChild(item, includeDVDFolders, includeOtherItems, mSourceRoot);
}

void CUDFBuilder::AddContentOfFSRef(const FSRef& folder, bool dvdFolderContent, bool dvdROMContent, bool logWarnings)
{
    EnsureRoot();
    InitSecondaryTrees();
    UFilesys::addContentOfChild(folder, dvdFolderContent, dvdROMContent, mSourceRoot, this, logWarnings);
}

void CUDFBuilder::AddArray(const std::vector<DVDFilePointer>& files)
{
    EnsureRoot();
    InitSecondaryTrees();
    UMemsys::addVideoTSStructure(files, mSourceRoot);
}

void CUDFBuilder::AddNode(const std::u16string& path, const FSRef* ref)
{
    if (!mSourceRoot)
        return;
    InitSecondaryTrees();
    UNodesys::addFilenode(path, ref, mSourceRoot);
}

bool CUDFBuilder::ContainsVIDEO_TSFolder(const std::string& path) { return UFilesys::ContainsVIDEO_TSFolder(path); }

bool CUDFBuilder::ContainsDVDFolderContent(const std::string& path, bool& hasVideoTS, bool& hasHVDVD_TS)
{
    return UFilesys::ContainsDVDFolderContent(path, hasVideoTS, hasHVDVD_TS);
}

void CUDFBuilder::DieYoung()
{
    if (mInput)
        mInput->DieYoung();
}

// ---- layout ----

void CUDFBuilder::PrepareRecords(bool udf250)
{
    mNumForks = 0;
    for (CFileNode* node = mSourceRoot; node && !mCancel; node = node->GetNextRecursive()) {
        node->CreateDataArea(sizeof(TFileLayoutRecord));
        TFileLayoutRecord* record = Record(node);
        *record = TFileLayoutRecord();
        record->node = node;
        if (node->IsDir())
            continue;
        record->dataBlockCount = BlocksOf(node->GetFileLength());
        if (node->HasResourceFork() && !node->IsVideoTS() && !node->IsHVDVD_TS()) {
            uint64_t fork = node->GetResourceforkLength();
            record->resourceForkLength = uint32_t(fork);
            record->resourceForkBlockCount = udf250 ? BlocksOf(fork) : uint32_t((fork + 2097) / 2048 + 1);
            ++mNumForks;
        }
    }
}

void CUDFBuilder::MakeSortedCopies(bool withISOCopy)
{
    mUDFRoot = static_cast<CDirNode*>(mSourceRoot->TreeCopy());
    mSourceRoot->SortDirRecursive(kSortUDF);
    mSourceRoot->GenerateLevelDirectoryLinks();
    mUDFRoot->SortDirRecursive(kSortLocation);
    mUDFRoot->GenerateLevelDirectoryLinks();
    if (withISOCopy) {
        mISORoot = static_cast<CDirNode*>(mSourceRoot->TreeCopy());
        mISORoot->SortDirRecursive(kSortISO);
        mISORoot->GenerateLevelDirectoryLinks();
    }
    mNumFiles = uint32_t(CDirNode::GetTotalNumFileChildren(mSourceRoot));
    mNumDirectories = uint32_t(CDirNode::GetTotalNumDirChildren(mSourceRoot));
}

uint32_t CUDFBuilder::IdentifierBlocks()
{
    uint32_t total = 0;
    for (CDirNode* dir = mSourceRoot; dir; dir = dir->GetNextDirRecursive()) {
        TFileLayoutRecord* record = Record(dir);
        record->identifierAreaSize = CUDFFileIdentifierDescriptor::calcFileIdentifierSize(dir);
        record->dataBlockCount = BlocksOf(record->identifierAreaSize);
        total += record->dataBlockCount;
    }
    return total;
}

namespace {

struct TDirectoryWalk {
    uint32_t nextSector;
};

} // namespace

bool CUDFBuilder::AssignISODirectoryProc(CFileNode* node, void* context, int32_t, int32_t)
{
    if (!node->IsDir())
        return true;
    auto* walk = static_cast<TDirectoryWalk*>(context);
    TFileLayoutRecord* record = Record(node);
    record->isoDirectorySector = walk->nextSector;
    record->isoDirectorySize = C9660Directory::calcDirectoryRecordSize(static_cast<CDirNode*>(node));
    walk->nextSector += record->isoDirectorySize;
    return true;
}

bool CUDFBuilder::AssignJolietDirectoryProc(CFileNode* node, void* context, int32_t, int32_t)
{
    if (!node->IsDir())
        return true;
    auto* walk = static_cast<TDirectoryWalk*>(context);
    TFileLayoutRecord* record = Record(node);
    record->jolietDirectorySector = walk->nextSector;
    record->jolietDirectorySize = C9660Directory::calcJolietDirectoryRecordSize(static_cast<CDirNode*>(node));
    walk->nextSector += record->jolietDirectorySize;
    return true;
}

void CUDFBuilder::ReadTitleSetStarts(CFileNode* ifo, bool hd, std::vector<uint32_t>& starts)
{
    if (ifo->GetKind() != kFileSystemFileInfo)
        return;
    using namespace DiscBytes;
    try {
        LRealFile file(ifo->GetFileRef());
        file.OpenDataFork(fsRdPerm);
        uint8_t header[1158];
        uint32_t count = hd ? 1158 : 1024;
        file.ReadSomeData(header, count);
        uint32_t tableSector = GetBE32(header + 196);
        file.SetDataMark(int64_t(tableSector) * 2048, fsFromStart);
        uint8_t tableHeader[8];
        count = 8;
        file.ReadSomeData(tableHeader, count);
        uint32_t titles = GetBE16(tableHeader);
        // A title search table holds at most 99 titles.
        if (titles > 99) {
            TSLog(QStringLiteral("VEZI_Formatter"), 0, QStringLiteral("title table of %u titles clamped to 99"), titles);
            titles = 99;
        }
        uint32_t entrySize = hd ? 16 : 12;
        std::vector<uint8_t> entries(size_t(titles) * entrySize);
        count = uint32_t(entries.size());
        if (count)
            file.ReadSomeData(entries.data(), count);
        for (uint32_t t = 0; t < titles; ++t) {
            const uint8_t* e = entries.data() + size_t(t) * entrySize;
            if (hd) {
                if (GetBE16(e + 10) == 1)
                    starts.push_back(GetBE32(e + 12));
            } else if (e[7] == 1 && e[6] >= 1) {
                // Keep the start of title set n at index n - 1, whatever the order of the titles.
                size_t index = size_t(e[6]) - 1;
                if (starts.size() <= index)
                    starts.resize(index + 1, 0);
                starts[index] = GetBE32(e + 8);
            }
        }
    } catch (const LException&) {
        // An unreadable IFO leaves the list short; the backup files then fall back to alignment.
    }
}

void CUDFBuilder::PlaceNode(CFileNode* node, TCreateDirectoryStructureRecord& w)
{
    TFileLayoutRecord* record = Record(node);
    const bool udf250 = mParameter.GetUDF250Flag();
    const uint32_t P = mPartitionStart;
    if (node->IsDir()) {
        record->fileEntryBlock = w.nextMetadataBlock++;
        record->dataStart = w.nextMetadataBlock;
        record->dataStartAbsolute = udf250 ? P + mMetadataStart + w.nextMetadataBlock : P + w.nextMetadataBlock;
        w.nextMetadataBlock += record->dataBlockCount;
        return;
    }
    char name[256] = {};
    std::strncpy(name, node->GetFileNameC(), sizeof name - 1);
    const bool inVideoTS = node->IsVideoTS();
    const bool inHVDVD_TS = node->IsHVDVD_TS();
    const bool isBUP = EndsWithIgnoringCase(name, ".BUP");

    if (inVideoTS && strIcmp(name, "VIDEO_TS.IFO") == 0) {
        ReadTitleSetStarts(node, false, w.sdTitleSetStarts);
        w.vmgDataStart = w.nextDataBlock;
    } else if (inHVDVD_TS && strIcmp(name, "HV000I01.IFO") == 0) {
        ReadTitleSetStarts(node, true, w.hdTitleSetStarts);
        w.vmgDataStart = w.nextDataBlock;
    }

    if (isBUP && (inVideoTS || inHVDVD_TS)) {
        int index = -1;
        const std::vector<uint32_t>* list = nullptr;
        if (inVideoTS) {
            list = &w.sdTitleSetStarts;
            if (strNIcmp(name, "VIDEO_TS", 8) == 0)
                index = 0;
            else if (strNIcmp(name, "VTS_", 4) == 0 && IsBuilderDigit(name[4]) && IsBuilderDigit(name[5]) && name[6] == '_' &&
                     IsBuilderDigit(name[7]))
                index = (name[4] - '0') * 10 + (name[5] - '0');
        } else {
            list = &w.hdTitleSetStarts;
            if (strNIcmp(name, "HV000I01", 8) == 0)
                index = 0;
            else if (strNIcmp(name, "HV", 2) == 0 && IsBuilderDigit(name[2]) && IsBuilderDigit(name[3]) && IsBuilderDigit(name[4]) &&
                     name[5] == 'I' && IsBuilderDigit(name[6]) && IsBuilderDigit(name[7]))
                index = (name[2] - '0') * 100 + (name[3] - '0') * 10 + (name[4] - '0');
        }
        bool placed = false;
        if (index >= 0 && size_t(index) < list->size() && (*list)[size_t(index)] != 0) {
            uint64_t target = uint64_t((*list)[size_t(index)]) + w.vmgDataStart;
            // A table that disagrees with the files would make the backup overwrite data already
            // placed: such a backup keeps the alignment rule instead.
            if (target >= uint64_t(w.nextDataBlock) + record->dataBlockCount) {
                w.nextDataBlock = uint32_t(target - record->dataBlockCount);
                placed = true;
            } else {
                TSLog(QStringLiteral("VEZI_Formatter"), 0,
                      QStringLiteral("%s: title set table does not match the files; backup aligned instead"), name);
            }
        }
        if (!placed) {
            uint32_t absolute = w.nextDataBlock + P;
            if (w.lastIFOEnd && absolute / 16 == w.lastIFOEnd / 16)
                absolute = (absolute / 16 + 1) * 16;
            if (w.lastIFOEnd && absolute - w.lastIFOEnd <= 15)
                absolute = w.lastIFOEnd + 16;
            w.nextDataBlock = absolute - P;
        }
    }

    record->fileEntryBlock = w.nextMetadataBlock++;
    if (record->resourceForkBlockCount) {
        record->resourceForkEntryBlock = w.nextMetadataBlock;
        w.nextMetadataBlock += udf250 ? 2 : 1;
        record->resourceForkDataStart = w.nextDataBlock;
        w.nextDataBlock += record->resourceForkBlockCount;
    }
    if (record->dataBlockCount) {
        record->dataStart = w.nextDataBlock;
        record->dataStartAbsolute = w.nextDataBlock + P;
        w.nextDataBlock += record->dataBlockCount;
    } else {
        record->dataStart = 0;
        record->dataStartAbsolute = 0;
    }
    if ((inVideoTS || inHVDVD_TS) && EndsWithIgnoringCase(name, ".IFO"))
        w.lastIFOEnd = w.nextDataBlock + P - 1;
    if (inVideoTS || inHVDVD_TS) {
        w.videoTSBlockTotal += record->dataBlockCount + record->resourceForkBlockCount;
    } else {
        // DVD-ROM data: a layer-break candidate at the file's first sector.
        std::string folderPath;
        std::vector<std::string> folders;
        for (CDirNode* dir = node->GetParent(); dir && dir->GetParent(); dir = dir->GetParent())
            folders.push_back(UTF16ToUTF8(dir->GetFileName()));
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
            folderPath.push_back('/');
            folderPath.append(*it);
        }
        if (folderPath.empty())
            folderPath.assign(1, '/');
        std::string fileName = UTF16ToUTF8(node->GetFileName());
        auto& candidates = DVDROMLayerBreakArray();
        candidates.push_back({-1, folderPath, record->dataStartAbsolute, fileName, false, false});
        uint32_t capacity = mHost->GetLayer0Capacity();
        if (capacity > 17 && record->dataBlockCount) {
            uint32_t s = capacity - 17;
            if (record->dataStartAbsolute < s && record->dataStartAbsolute + record->dataBlockCount >= s)
                candidates.push_back({-1, folderPath, s, fileName + "(Within)", false, false});
        }
    }
}

bool CUDFBuilder::PlaceNodeProc(CFileNode* node, void* context, int32_t, int32_t)
{
    auto* walk = static_cast<TCreateDirectoryStructureRecord*>(context);
    if (walk->builder->mCancel)
        return false;
    walk->builder->PlaceNode(node, *walk);
    return true;
}

namespace {

// A cancel request holds until the layout it stopped has returned.
struct CancelReset {
    std::atomic<bool>& flag;
    ~CancelReset() { flag = false; }
};

} // namespace

bool CUDFBuilder::BeginLayout(bool udf250)
{
    EnsureRoot();
    mLaidOut = false;
    mLastSector = 0;
    mParameter.SetUDF250Flag(udf250);
    if (mProgress)
        mProgress->Idle(1);
    InitSecondaryTrees();
    PrepareRecords(udf250);
    if (mCancel)
        return false;
    MakeSortedCopies(!udf250);
    DVDROMLayerBreakArray().clear();
    return true;
}

bool CUDFBuilder::PlaceFiles(TCreateDirectoryStructureRecord& walk)
{
    if (mProgress)
        mProgress->Idle(4);
    if (mCancel)
        return false;
    if (CFileNode* first = mUDFRoot->GetFirstChild())
        first->WalkSubtreeInDirectoryOrderDepthFirst(&CUDFBuilder::PlaceNodeProc, &walk);
    if (mCancel)
        return false;
    mVideoTSBlockTotal = walk.videoTSBlockTotal;
    if (mProgress)
        mProgress->Idle(5);
    return true;
}

void CUDFBuilder::CreateDirectoryStructures()
{
    CancelReset cancelReset{mCancel};
    if (!BeginLayout(false))
        return;

    // Path tables and ISO 9660 / Joliet directories.
    mISOPathTableSize = C9660PathTable::CalcPathTableSize(mISORoot);
    mJolietPathTableSize = mDoJoliet ? C9660JolietPathTable::CalcPathTableSize(mISORoot) : 0;
    uint32_t tp = BlocksOf(mISOPathTableSize), tj = BlocksOf(mJolietPathTableSize);
    mISOPathTableL = 257;
    mISOPathTableM = 257 + tp;
    mJolietPathTableL = 257 + 2 * tp;
    mJolietPathTableM = 257 + 2 * tp + tj;
    TDirectoryWalk directories{257 + 2 * tp + 2 * tj};
    if (mProgress)
        mProgress->Idle(2);
    if (mCancel)
        return;
    mISORoot->WalkTreeInDirectoryOrder(&CUDFBuilder::AssignISODirectoryProc, &directories);
    if (mProgress)
        mProgress->Idle(3);
    if (mDoJoliet)
        mISORoot->WalkTreeInDirectoryOrder(&CUDFBuilder::AssignJolietDirectoryProc, &directories);

    // The partition: file set descriptor, its terminator, then file entries and identifiers.
    mPartitionStart = directories.nextSector;
    const uint32_t P = mPartitionStart;
    uint32_t d = IdentifierBlocks();
    uint32_t c = mNumFiles + mNumDirectories + mNumForks + d;
    mEndOfMetadata = c + P + 2;
    TCreateDirectoryStructureRecord walk;
    walk.builder = this;
    walk.nextDataBlock = c + 18;
    TFileLayoutRecord* root = Record(mSourceRoot);
    root->fileEntryBlock = 2;
    root->dataStart = 3;
    root->dataStartAbsolute = 3 + P;
    walk.nextMetadataBlock = 3 + root->dataBlockCount;
    if (!PlaceFiles(walk))
        return;

    // The last sector ends a 16-sector group.
    uint32_t n = (P + walk.nextDataBlock) | 15;
    uint32_t m = uint32_t(mMinSize / 2048);
    if (n < m)
        n = ((m + 15) / 16) * 16 - 1;
    if (mHost->ShouldAddExtraSectors())
        n += 51200;
    mLastSector = n;
    mNextUniqueID = walk.nextMetadataBlock + 16;

    const uint32_t j = mDoJoliet ? 1 : 0;
    mISOPrimary.SetValuesFromFiles(16, mParameter, n + 1, mISOPathTableSize, mISOPathTableL, mISOPathTableM,
                                   root->isoDirectorySector, root->isoDirectorySize * 2048);
    if (mDoJoliet)
        mJolietSupplementary.SetValuesFromFiles(17, mParameter, n + 1, mJolietPathTableSize, mJolietPathTableL,
                                                mJolietPathTableM, root->jolietDirectorySector,
                                                root->jolietDirectorySize * 2048);
    mISOTerminator.SetValuesFromFiles(17 + j);
    mBEA.SetValuesFromFiles(18 + j, "BEA01");
    mNSR.SetValuesFromFiles(19 + j, "NSR02");
    mTEA.SetValuesFromFiles(20 + j, "TEA01");
    mPVD.SetValuesFromFiles(32, &mParameter, 0);
    mIUVD.SetValuesFromFiles(33, &mParameter, 1);
    mPD.SetValuesFromFiles(34, &mParameter, 2, P, n - P);
    mLVD.SetValuesFromFiles(35, &mParameter, 3, mIntegritySequence);
    mUSD.SetValuesFromFiles(36, 4);
    mTD.SetValuesFromFiles(37);
    mReservePVD.SetValuesFromFiles(48, &mParameter, 0);
    mReserveIUVD.SetValuesFromFiles(49, &mParameter, 1);
    mReservePD.SetValuesFromFiles(50, &mParameter, 2, P, n - P);
    mReserveLVD.SetValuesFromFiles(51, &mParameter, 3, mIntegritySequence);
    mReserveUSD.SetValuesFromFiles(52, 4);
    mReserveTD.SetValuesFromFiles(53);
    mLVID.SetValuesFromFiles(64, &mParameter, mNextUniqueID, n - P, mNumFiles, mNumDirectories);
    mLVIDTerminator.SetValuesFromFiles(65);
    mAnchor1.SetValuesFromFiles(256, mMainSequence, mReserveSequence);
    mAnchor2.SetValuesFromFiles(n, mMainSequence, mReserveSequence);

    mLaidOut = true;
    mHost->LayoutFinished(mUDFRoot);
}

void CUDFBuilder::CreateDirectoryStructures_UDF250()
{
    CancelReset cancelReset{mCancel};
    if (!BeginLayout(true))
        return;
    if (mProgress)
        mProgress->Idle(2);
    if (mProgress)
        mProgress->Idle(3);

    mPartitionStart = 288;
    const uint32_t P = mPartitionStart;
    mMetadataFileBlock = 0;
    mMetadataBitmap = 0xFFFFFFFF;
    mMetadataStart = 32;
    uint32_t d = IdentifierBlocks();
    uint32_t raw = mNumFiles + mNumDirectories + 2 * mNumForks + d + 2;
    uint32_t a = ((raw + 31) / 32) * 32;
    mMetadataPadding = a - raw;
    mMetadataSize = a;
    mEndOfMetadata = a + 32 + P;
    TCreateDirectoryStructureRecord walk;
    walk.builder = this;
    walk.nextDataBlock = a + 64;
    TFileLayoutRecord* root = Record(mSourceRoot);
    root->fileEntryBlock = 2;
    root->dataStart = 3;
    root->dataStartAbsolute = P + 32 + 3;
    walk.nextMetadataBlock = 3 + root->dataBlockCount;
    if (!PlaceFiles(walk))
        return;

    mMetadataMirrorFileBlock = walk.nextDataBlock;
    mMetadataMirrorStart = ((mMetadataMirrorFileBlock + 1 + 31) / 32) * 32;
    uint32_t mirrorEnd = mMetadataMirrorStart + a;
    uint32_t n = ((mirrorEnd + P + 62) / 32) * 32 - 1;
    uint32_t m = uint32_t(mMinSize / 2048);
    if (n < m)
        n = ((m + 31) / 32) * 32 - 1;
    if (mHost->ShouldAddExtraSectors())
        n += 51200;
    mLastSector = n;
    mReserveSequence250 = n + 33;
    mLastAnchor = n + 256;
    mNextUniqueID = walk.nextMetadataBlock + 16;

    mBEA.SetValuesFromFiles(16, "BEA01");
    mNSR.SetValuesFromFiles(17, "NSR03");
    mTEA.SetValuesFromFiles(18, "TEA01");
    mPVD.SetValuesFromFiles(32, &mParameter, 0);
    mIUVD.SetValuesFromFiles(33, &mParameter, 1);
    mPD.SetValuesFromFiles(34, &mParameter, 2, P, n - P);
    mLVD250.SetValuesFromFiles(35, &mParameter, 3, mIntegritySequence, mMetadataFileBlock, mMetadataMirrorFileBlock,
                               a, mMetadataBitmap);
    mUSD.SetValuesFromFiles(36, 4);
    mTD.SetValuesFromFiles(37);
    mReservePVD.SetValuesFromFiles(n + 33, &mParameter, 0);
    mReserveIUVD.SetValuesFromFiles(n + 34, &mParameter, 1);
    mReservePD.SetValuesFromFiles(n + 35, &mParameter, 2, P, n - P);
    mReserveLVD250.SetValuesFromFiles(n + 36, &mParameter, 3, mIntegritySequence, mMetadataFileBlock,
                                      mMetadataMirrorFileBlock, a, mMetadataBitmap);
    mReserveUSD.SetValuesFromFiles(n + 37, 4);
    mReserveTD.SetValuesFromFiles(n + 38);
    mLVID250.SetValuesFromFiles(64, &mParameter, mNextUniqueID, n - P, a, mNumFiles, mNumDirectories);
    mLVIDTerminator.SetValuesFromFiles(65);
    mAnchor1.SetValuesFromFiles(256, mMainSequence, mReserveSequence250);
    mAnchor2.SetValuesFromFiles(n, mMainSequence, mReserveSequence250);
    mAnchor3.SetValuesFromFiles(n + 256, mMainSequence, mReserveSequence250);

    mLaidOut = true;
    mHost->LayoutFinished(mUDFRoot);
}

uint32_t CUDFBuilder::GetMaxBlockPosition() const
{
    if (!mLaidOut || mLastSector == 0)
        return 0;
    return mParameter.GetUDF250Flag() ? mLastSector + 256 + 1 : mLastSector + 1;
}

uint32_t CUDFBuilder::GetUDFSizeInSectors() const
{
    uint32_t last = mParameter.GetUDF250Flag() ? mLastSector + 256 : mLastSector;
    return last == 0 ? 0 : last + 1;
}

// ---- queries ----

namespace {

CDirNode* FirstDirectoryNamed(CDirNode* root, const char* name)
{
    if (!root)
        return nullptr;
    for (CDirNode* dir = root->GetFirstDirChild(); dir; dir = dir->GetNextDir())
        if (strIcmp(dir->GetFileNameC(), name) == 0)
            return dir;
    return nullptr;
}

} // namespace

std::vector<CUDFBuilder::TFormatterFile> CUDFBuilder::GetFileList()
{
    std::vector<TFormatterFile> files;
    CDirNode* video = FirstDirectoryNamed(mISORoot, "VIDEO_TS");
    if (!video)
        return files;
    for (CFileNode* child = video->GetFirstChild(); child; child = child->GetNext()) {
        if (child->IsDir())
            continue;
        std::string name = child->GetFileNameC();
        if (name.size() != 12 || name[8] != '.')
            continue;
        const char* ext = name.c_str() + 9;
        if (strIcmp(ext, "VOB") != 0 && strIcmp(ext, "IFO") != 0 && strIcmp(ext, "BUP") != 0)
            continue;
        const char* s = name.c_str();
        bool vmg = strNIcmp(s, "VIDEO_TS", 8) == 0;
        bool vts = strNIcmp(s, "VTS_", 4) == 0 && IsBuilderDigit(s[4]) && IsBuilderDigit(s[5]) && s[6] == '_' && IsBuilderDigit(s[7]);
        if (!vmg && !vts)
            continue;
        TFileLayoutRecord* record = Record(child);
        uint32_t first = record ? record->dataStartAbsolute : 0;
        uint32_t blocks = record ? record->dataBlockCount : 0;
        files.push_back({name, first, first + blocks - 1});
    }
    return files;
}

std::vector<uint32_t> CUDFBuilder::CreateVIDEO_TSAndHVDVD_TSList()
{
    std::vector<uint32_t> sectors;
    auto collect = [&](const char* folder, const char* bup, const char* ifo) {
        CDirNode* dir = FirstDirectoryNamed(mUDFRoot, folder);
        if (!dir)
            return;
        for (CFileNode* child = dir->GetFirstChild(); child; child = child->GetNext()) {
            const char* name = child->GetFileNameC();
            if (strIcmp(name, bup) == 0 || strIcmp(name, ifo) == 0)
                if (TFileLayoutRecord* record = Record(child))
                    sectors.push_back(record->dataStartAbsolute);
        }
    };
    collect("VIDEO_TS", "VIDEO_TS.BUP", "VIDEO_TS.IFO");
    collect("HVDVD_TS", "HV000I01.BUP", "HV000I01.IFO");
    return sectors;
}

bool CUDFBuilder::CacheCountProc(CFileNode* node, void* context, int32_t, int32_t)
{
    if (!node->IsDir())
        *static_cast<uint32_t*>(context) += 2;
    return true;
}

bool CUDFBuilder::CacheCheckInProc(CFileNode* node, void* context, int32_t, int32_t)
{
    if (node->IsDir() || !gFileCache)
        return true;
    FSRef ref = node->GetFileRef();
    if (gFileCache->CheckInFile(ref, true))
        node->SetResourceForkIsCached(true);
    if (gFileCache->CheckInFile(ref, false))
        node->SetDataForkIsCached(true);
    return true;
}

void CUDFBuilder::CacheSmallFiles()
{
    if (!gFileCache || !mUDFRoot)
        return;
    uint32_t forks = 0;
    mUDFRoot->WalkTreeInDirectoryOrderDepthFirst(&CUDFBuilder::CacheCountProc, &forks);
    gFileCache->SetNumOfForks(forks);
    mUDFRoot->WalkTreeInDirectoryOrderDepthFirst(&CUDFBuilder::CacheCheckInProc, nullptr);
}

// ---- layer switch ----

void CUDFBuilder::ShiftLayout(uint32_t delta)
{
    if (!mUDFRoot || delta == 0)
        return;
    for (CFileNode* node = mUDFRoot; node; node = node->GetNextRecursive()) {
        if (node->IsDir())
            continue;
        TFileLayoutRecord* record = Record(node);
        if (!record)
            continue;
        if (record->dataStart)
            record->dataStart -= delta;
        if (record->dataStartAbsolute)
            record->dataStartAbsolute -= delta;
        if (record->resourceForkBlockCount && record->resourceForkDataStart)
            record->resourceForkDataStart -= delta;
    }
}

void CUDFBuilder::SetLayerSwitchPos(uint32_t& sector, std::vector<uint32_t>& switchBitSectors)
{
    if (sector > GetMaxBlockPosition())
        return;
    mLayerSwitchArmed = true;
    SetSimulatedLayerSwitchPos(sector, switchBitSectors);
}

void CUDFBuilder::SetSimulatedLayerSwitchPos(uint32_t& sector, std::vector<uint32_t>& switchBitSectors)
{
    if (sector > GetMaxBlockPosition())
        return;
    uint32_t g = mParameter.GetUDF250Flag() ? 32 : 16;
    uint32_t r = sector % g;
    if (r) {
        sector -= r;
        for (uint32_t& s : switchBitSectors)
            s -= r;
        ShiftLayout(r);
    }
    mLayerSwitchSector = sector;
}

void CUDFBuilder::GetLayerSwitchPosForNimbrel(uint32_t& sector)
{
    if (sector > GetMaxBlockPosition())
        return;
    uint32_t g = mParameter.GetUDF250Flag() ? 32 : 16;
    uint32_t r = sector % g;
    if (r) {
        sector -= r;
        ShiftLayout(r);
    }
}
