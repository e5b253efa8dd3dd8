// CUDFBuilder turns the tree of files the formatter collected into a disc image: a UDF 1.02 bridge
// with ISO 9660 (and optionally Joliet) or a UDF 2.50 image. The layout gives every structure and
// every file its 2048-byte sector (VIDEO_TS and HVDVD_TS files contiguous and in the order the IFO
// files expect); the writing emits the sectors in ascending order into a block sink.
#pragma once

#include "Support/FileRef.h"
#include "UDFBridge/ISO9660.h"
#include "UDFBridge/UDFDescriptor.h"
#include "UDFBridge/UDFParameter.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CBlockSink;
class CBlockSource;
class CDirNode;
class CDVDLogging;
class CFileNode;
class CProgressIdler;
class CUDFDVDFormatterThread;
class DVDFilePointer;

// The placement record the layout attaches to every node (shared by the three trees).
struct TFileLayoutRecord {
    uint32_t isoDirectorySector;
    uint32_t jolietDirectorySector;
    uint32_t fileEntryBlock;
    uint32_t dataStart;          // partition block; a directory's first identifier block
    uint32_t dataStartAbsolute;  // image sector, 0 for an empty file
    uint32_t dataBlockCount;     // a directory's identifier blocks
    uint32_t identifierAreaSize; // bytes (directories)
    uint32_t isoDirectorySize;   // sectors
    uint32_t jolietDirectorySize;
    uint32_t resourceForkEntryBlock;
    uint32_t resourceForkDataStart;
    uint32_t resourceForkLength;
    uint32_t resourceForkBlockCount;
    CFileNode* node;
};

// What the builder needs of the formatter that drives it. Every answer has a neutral default so a
// builder can run on its own (tests, image files).
class CUDFBuilderHost {
public:
    virtual ~CUDFBuilderHost() = default;
    // Changes media at a layer break; false stops the writing with -27.
    virtual bool DoLayerswitch() { return true; }
    // The 51200 extra sectors on a recent drive of the maker, writing to disc (not tape).
    virtual bool ShouldAddExtraSectors() { return false; }
    // The formatter record's layer-0 capacity in sectors (0 when unknown).
    virtual uint32_t GetLayer0Capacity() { return 0; }
    // Called once a layout is complete, with the UDF copy of the tree (the VOB tables are built here).
    virtual void LayoutFinished(CDirNode* udfRoot) {}
};

class CUDFBuilder {
public:
    // A layer-break candidate inside DVD-ROM data.
    struct TLayerbreakEntry {
        int kind;
        std::string path;
        uint32_t sector;
        std::string name;
        bool isDefault;
        bool isHD;
    };
    // A DVD-Video file with its first and last image sector.
    struct TFormatterFile {
        std::string name;
        uint32_t firstSector;
        uint32_t lastSector;
    };

    explicit CUDFBuilder(CBlockSink* output = nullptr, CUDFBuilderHost* host = nullptr);
    virtual ~CUDFBuilder();
    CUDFBuilder(const CUDFBuilder&) = delete;
    CUDFBuilder& operator=(const CUDFBuilder&) = delete;

    // Tree building.
    void CreateEmptyRootDir();
    void InitAllTrees();
    void InitSecondaryTrees();
    void SetInputDir(const FSRef& folder) { mInputDir = folder; }
    CDirNode* InitTreeFromRootDir();
    void AddFSRef(const FSRef& item, bool includeDVDFolders, bool includeOtherItems);
    void AddContentOfFSRef(const FSRef& folder, bool dvdFolderContent, bool dvdROMContent, bool logWarnings);
    void AddArray(const std::vector<DVDFilePointer>& files);
    void AddNode(const std::u16string& path, const FSRef* ref);
    static bool ContainsVIDEO_TSFolder(const std::string& path);
    static bool ContainsDVDFolderContent(const std::string& path, bool& hasVideoTS, bool& hasHVDVD_TS);
    CDirNode* GetRootDir() const { return mSourceRoot; }
    CDirNode* GetUDFRootDir() const { return mUDFRoot; }
    CDirNode* GetISORootDir() const { return mISORoot; }

    // Settings.
    void SetDoJoliet(bool value) { mDoJoliet = value; }
    void SetUDF250Flag(bool value) { mParameter.SetUDF250Flag(value); }
    bool GetUDF250Flag() const { return mParameter.GetUDF250Flag(); }
    void SetMinSize(uint64_t bytes) { mMinSize = bytes; }
    void SetLogging(CDVDLogging* logger) { mLogger = logger; }
    void SetProgressCallback(CProgressIdler* progress) { mProgress = progress; }
    void SetOutput(CBlockSink* output) { mOutput = output; }
    void SetInputRingBuffer(CBlockSource* input) { mInput = input; }
    void SetHost(CUDFBuilderHost* host) { mHost = host; }
    void SetDoFileCaching(bool value) { mDoFileCaching = value; }
    bool DoFileCaching() const { return mDoFileCaching; }
    void SetFormatterThread(CUDFDVDFormatterThread* thread) { mFormatterThread = thread; }
    void GetStatusText(unsigned char*) {}
    void CancelCurrentOperation() { mCancel = true; }
    // A new request starts uncancelled: a cancel that came after the previous run ended must not
    // stop the next one.
    void ClearCancel() { mCancel = false; }
    void Abort() { mAborted = true; }
    void DieYoung();
    CUDFParameter& GetParameter() { return mParameter; }

    // Layout and queries.
    void CreateDirectoryStructures();
    void CreateDirectoryStructures_UDF250();
    uint32_t GetMaxBlockPosition() const;
    uint32_t GetUDFSizeInSectors() const;
    uint32_t GetMaxVideoTSBlockCount() const { return mVideoTSBlockTotal; }
    uint32_t GetCurrentBlockPosition() const { return mCurrentBlock; }
    uint32_t GetPartitionStart() const { return mPartitionStart; }
    std::vector<TFormatterFile> GetFileList();
    // The absolute first sectors of the VMG files (VIDEO_TS.BUP/IFO, HV000I01.BUP/IFO).
    std::vector<uint32_t> CreateVIDEO_TSAndHVDVD_TSList();
    void CacheSmallFiles();
    void SetLayerSwitchPos(uint32_t& sector, std::vector<uint32_t>& switchBitSectors);
    void SetSimulatedLayerSwitchPos(uint32_t& sector, std::vector<uint32_t>& switchBitSectors);
    void GetLayerSwitchPosForNimbrel(uint32_t& sector);
    // This builder's layer-break candidates inside DVD-ROM data, made by its last layout.
    std::vector<TLayerbreakEntry>& DVDROMLayerBreakArray() { return m_DVDROM_LayerBreak_Array; }

    // Writing (header, data, footer), each false when cancelled.
    bool WriteDVDHeader(uint32_t& position);
    bool WriteDVDHeader_UDF250(uint32_t& position);
    bool WriteDVDData(uint32_t& position);
    bool WriteDVDFooter(uint32_t& position);
    bool WriteDVDFooter_UDF250(uint32_t& position);
    // Header, data and footer in the form the volume parameters select.
    bool WriteImage();

    // Write primitives.
    uint32_t WriteBlock(const void* data, uint32_t length);
    void WriteMulti2048BlocksAtPos(const void* data, uint32_t length, uint32_t sector);
    void WriteBlockAtPos(const void* data, uint32_t length, uint32_t sector);
    void WriteEmptyBlock(uint32_t bytes);
    unsigned long reserveWriteBuffer(void*& pointer, unsigned long bytes);
    void releaseWriteBuffer(unsigned long bytes);

    // Logging.
    void DoLogging(const char* key);
    void DoWarningLogging(const char* key, const std::string& text);
    // The "formatting" table's text for key, its %@ places filled with the arguments in order.
    static std::string FormattingText(const char* key, std::initializer_list<std::string> arguments);

    static TFileLayoutRecord* Record(CFileNode* node);

private:
    struct TCreateDirectoryStructureRecord;
    static bool PlaceNodeProc(CFileNode* node, void* context, int32_t, int32_t);
    static bool AssignISODirectoryProc(CFileNode* node, void* context, int32_t, int32_t);
    static bool AssignJolietDirectoryProc(CFileNode* node, void* context, int32_t, int32_t);
    static bool WriteISODirectoryProc(CFileNode* node, void* context, int32_t, int32_t);
    static bool WriteJolietDirectoryProc(CFileNode* node, void* context, int32_t, int32_t);
    static bool WriteFileEntryProc(CFileNode* node, void* context, int32_t, int32_t);
    static bool WriteDVDDataProc(CFileNode* node, void* context, int32_t, int32_t);
    static bool CacheCountProc(CFileNode* node, void* context, int32_t, int32_t);
    static bool CacheCheckInProc(CFileNode* node, void* context, int32_t, int32_t);

    void PrepareRecords(bool udf250);
    // The steps both layouts begin and end their file placement with; false when cancelled.
    bool BeginLayout(bool udf250);
    bool PlaceFiles(TCreateDirectoryStructureRecord& walk);
    void MakeSortedCopies(bool withISOCopy);
    uint32_t IdentifierBlocks();
    void PlaceNode(CFileNode* node, TCreateDirectoryStructureRecord& walk);
    void ReadTitleSetStarts(CFileNode* ifo, bool hd, std::vector<uint32_t>& starts);
    void FinishLayout();
    bool WriteFileEntry(CFileNode* node);
    bool WriteFileData(CFileNode* node, uint32_t& currentBlock);
    void PadToBlock(uint32_t& currentBlock, uint32_t block);
    void CopyFork(CFileNode* node, bool resourceFork, uint64_t length);
    void WriteZeroSectors(uint32_t sectors);
    void ShiftLayout(uint32_t delta);
    void ArmLayerSwitchRule(unsigned long& bytes);
    void PerformDueLayerSwitch();
    void EnsureRoot();

    CUDFParameter mParameter;
    std::string mProgressText;

    C9660PrimaryVolumeDescriptor mISOPrimary;
    C9660PrimaryVolumeDescriptorJoliet mJolietSupplementary;
    C9660VDSTerminator mISOTerminator;
    CExtendedAreaDescriptor mBEA, mNSR, mTEA;
    CUDFPrimaryVolumeDescriptor mPVD, mReservePVD;
    CUDFImpUseVolumeDescriptor mIUVD, mReserveIUVD;
    CUDFPartitionDescriptor mPD, mReservePD;
    CUDFLogicalVolumeDescriptor mLVD, mReserveLVD;
    CUDFLogicalVolumeDescriptor_250 mLVD250, mReserveLVD250;
    CUDFUnallocatedSpaceDescriptor mUSD, mReserveUSD;
    CUDFTerminatingDescriptor mTD, mReserveTD;
    CUDFLVIntegrityDescriptor mLVID;
    CUDFLVIntegrityDescriptor_250 mLVID250;
    CUDFTerminatingDescriptor mLVIDTerminator;
    CUDFAnchorVolumeDescriptor mAnchor1;
    CUDFFileSetDescriptor mFSD;
    CUDFTerminatingDescriptor mFSDTerminator;
    CUDFAnchorVolumeDescriptor mAnchor2, mAnchor3;

    CBlockSink* mOutput = nullptr;
    CBlockSource* mInput = nullptr;
    CUDFBuilderHost* mHost = nullptr;
    CUDFBuilderHost mDefaultHost;
    CUDFDVDFormatterThread* mFormatterThread = nullptr;
    FSRef mInputDir;

    CDirNode* mSourceRoot = nullptr;
    CDirNode* mUDFRoot = nullptr;
    CDirNode* mISORoot = nullptr;
    uint32_t mNumFiles = 0;
    uint32_t mNumDirectories = 0;
    uint32_t mNumForks = 0;

    bool mDoJoliet = false;
    bool mDoFileCaching = false;
    std::atomic<bool> mCancel{false};  // set from the thread that cancels a preparation
    std::atomic<bool> mAborted{false};
    bool mLayerSwitchArmed = false;
    bool mLayerSwitchDue = false;
    bool mLaidOut = false;

    CDVDLogging* mLogger = nullptr;
    CProgressIdler* mProgress = nullptr;

    uint32_t mISOPathTableSize = 0;
    uint32_t mJolietPathTableSize = 0;
    uint32_t mISOPathTableL = 0, mISOPathTableM = 0, mJolietPathTableL = 0, mJolietPathTableM = 0;
    uint32_t mPartitionStart = 0;
    uint32_t mEndOfMetadata = 0;
    uint32_t mFirstAnchor = 256;
    uint32_t mLastSector = 0; // N
    uint32_t mLastAnchor = 0;
    uint32_t mReserveSequence250 = 0;
    uint32_t mMetadataFileBlock = 0;
    uint32_t mMetadataMirrorFileBlock = 0;
    uint32_t mMetadataStart = 32;
    uint32_t mMetadataMirrorStart = 0;
    uint32_t mMetadataSize = 0;
    uint32_t mMetadataPadding = 0;
    uint32_t mMetadataBitmap = 0xFFFFFFFF;
    uint32_t mMainSequence = 32, mReserveSequence = 48, mIntegritySequence = 64, mFirstISODescriptor = 16;
    uint32_t mVideoTSBlockTotal = 0;
    uint64_t mMinSize = 0;
    uint32_t mNextUniqueID = 0;

    uint32_t mCurrentBlock = 0;
    uint32_t mLayerSwitchSector = 2147483647;

    std::vector<TLayerbreakEntry> m_DVDROM_LayerBreak_Array;
};
