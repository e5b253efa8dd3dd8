// CUDFBuilder: writing the laid-out image, sector after sector, into the block sink.
#include "UDFBridge/UDFBuilder.h"

#include "Support/FileCache.h"
#include "Support/LException.h"
#include "Support/LFile.h"
#include "UDFBridge/BlockSink.h"
#include "UDFBridge/ByteFields.h"
#include "UDFBridge/FileNode.h"
#include "UDFBridge/Filesys.h"
#include "UDFBridge/UDFFileEntry.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned long kSector = 2048;
constexpr unsigned long kPiece = 16384;       // 8 sectors
constexpr unsigned long kPieceLimit = 18432;  // 9 sectors
constexpr unsigned long kStreamPiece = 65536; // streamed files

const uint8_t kZeroPiece[kPiece] = {};

struct TDataWalk {
    CUDFBuilder* builder;
    uint32_t currentBlock;
};

} // namespace

// ---- primitives ----

void CUDFBuilder::PerformDueLayerSwitch()
{
    if (!mLayerSwitchDue)
        return;
    mLayerSwitchDue = false;
    if (!mHost->DoLayerswitch())
        throw LException(kUserAbortErr);
}

unsigned long CUDFBuilder::reserveWriteBuffer(void*& pointer, unsigned long bytes)
{
    if (!mOutput)
        throw LException(kParamErr);
    uint32_t sectors = uint32_t((bytes + kSector - 1) / kSector);
    uint32_t c = mCurrentBlock;
    uint32_t s = mLayerSwitchSector;
    if (mLayerSwitchArmed && c <= s && uint64_t(s) < uint64_t(c) + sectors) {
        mLayerSwitchArmed = false;
        mLayerSwitchDue = true;
        if (s == c)
            PerformDueLayerSwitch(); // nothing of this request belongs to the first layer
        else
            bytes = (s - c) * kSector;
    }
    unsigned long granted = bytes;
    mOutput->getAndWaitForSpace(pointer, granted, bytes);
    return bytes;
}

void CUDFBuilder::releaseWriteBuffer(unsigned long bytes)
{
    mOutput->forwardWritePtr(bytes);
    mCurrentBlock += uint32_t(bytes / kSector);
    PerformDueLayerSwitch();
}

uint32_t CUDFBuilder::WriteBlock(const void* data, uint32_t length)
{
    if (length == 0)
        return 0;
    auto* source = static_cast<const uint8_t*>(data);
    unsigned long total = ((length + kSector - 1) / kSector) * kSector;
    unsigned long done = 0;
    while (done < total) {
        void* pointer = nullptr;
        unsigned long granted = reserveWriteBuffer(pointer, std::min(total - done, kPiece));
        auto* out = static_cast<uint8_t*>(pointer);
        unsigned long fromSource = done < length ? std::min<unsigned long>(granted, length - done) : 0;
        if (fromSource)
            std::memcpy(out, source + done, fromSource);
        if (fromSource < granted)
            std::memset(out + fromSource, 0, granted - fromSource);
        releaseWriteBuffer(granted);
        done += granted;
    }
    return uint32_t(total);
}

void CUDFBuilder::WriteZeroSectors(uint32_t sectors)
{
    unsigned long remaining = (unsigned long)sectors * kSector;
    while (remaining >= kPieceLimit) {
        WriteBlock(kZeroPiece, kPiece);
        remaining -= kPiece;
    }
    while (remaining) {
        unsigned long piece = std::min(remaining, kPiece);
        WriteBlock(kZeroPiece, uint32_t(piece));
        remaining -= piece;
    }
}

void CUDFBuilder::WriteEmptyBlock(uint32_t bytes) { WriteZeroSectors(uint32_t((bytes + kSector - 1) / kSector)); }

void CUDFBuilder::WriteMulti2048BlocksAtPos(const void* data, uint32_t length, uint32_t sector)
{
    if (sector > mCurrentBlock)
        WriteZeroSectors(sector - mCurrentBlock);
    auto* source = static_cast<const uint8_t*>(data);
    uint32_t whole = length / kSector * kSector;
    uint32_t done = 0;
    while (whole - done >= kPieceLimit) {
        WriteBlock(source + done, kPiece);
        done += kPiece;
    }
    if (whole > done)
        WriteBlock(source + done, whole - done);
    if (length > whole)
        WriteBlock(source + whole, length - whole);
}

void CUDFBuilder::WriteBlockAtPos(const void* data, uint32_t length, uint32_t sector)
{
    if (sector > mCurrentBlock)
        WriteZeroSectors(sector - mCurrentBlock);
    WriteBlock(data, length);
}

// ---- header ----

bool CUDFBuilder::WriteISODirectoryProc(CFileNode* node, void* context, int32_t, int32_t)
{
    auto* builder = static_cast<CUDFBuilder*>(context);
    if (builder->mCancel)
        return false;
    if (!node->IsDir())
        return true;
    TFileLayoutRecord* record = Record(node);
    C9660Directory directory(record->isoDirectorySize * 2048, record->isoDirectorySector);
    directory.SetValuesFromFiles(record->isoDirectorySector, builder->mParameter, static_cast<CDirNode*>(node));
    directory.WriteValues(builder);
    return true;
}

bool CUDFBuilder::WriteJolietDirectoryProc(CFileNode* node, void* context, int32_t, int32_t)
{
    auto* builder = static_cast<CUDFBuilder*>(context);
    if (builder->mCancel)
        return false;
    if (!node->IsDir())
        return true;
    TFileLayoutRecord* record = Record(node);
    C9660JolietDirectory directory(record->jolietDirectorySize * 2048, record->jolietDirectorySector);
    directory.SetValuesFromFiles(record->jolietDirectorySector, builder->mParameter, static_cast<CDirNode*>(node));
    directory.WriteValues(builder);
    return true;
}

bool CUDFBuilder::WriteFileEntry(CFileNode* node)
{
    TFileLayoutRecord* record = Record(node);
    if (!record)
        return true;
    const uint32_t P = mPartitionStart;
    const bool udf250 = mParameter.GetUDF250Flag();
    // UDF 2.50 metadata lives in the metadata partition, written block after block from its start.
    const uint32_t metadataBase = udf250 ? P + mMetadataStart : P;
    const bool inDVDFolder = node->IsVideoTS() || node->IsHVDVD_TS();
    const timestamp time = node->GetLastWriteTime();
    if (node->IsDir()) {
        auto* dir = static_cast<CDirNode*>(node);
        int32_t kind = !node->GetParent() ? kEntryRoot
                       : inDVDFolder      ? kEntryDVDFolderItem
                       : node->GetKind() == kFileSystemFileInfo ? kEntryDiskFolder
                                                                : kEntryOtherFolder;
        CUDFFileEntry entry(kind);
        entry.SetValuesFromFiles(metadataBase, record->fileEntryBlock, 0, &mParameter, true, false,
                                 uint16_t(dir->GetNumDirChildren()), record->dataStart, record->identifierAreaSize,
                                 time, node, 0, 0);
        entry.WriteValues(this);
        CUDFFileIdentifierDescriptor identifiers(record->identifierAreaSize);
        identifiers.SetValuesFromFiles(metadataBase + record->dataStart, record->dataStart, &mParameter, dir);
        identifiers.WriteValues(this);
        return true;
    }
    int32_t kind = inDVDFolder ? kEntryDVDFolderItem : kEntryOtherFile;
    std::string ext = node->GetFileExtC();
    bool copyright = strIcmp(ext.c_str(), "VOB") == 0 && strNIcmp(node->GetFileNameC(), "VIDEO_TS", 8) != 0;
    bool hasFork = record->resourceForkBlockCount != 0;
    if (!udf250) {
        CUDFFileEntry entry(kind);
        entry.SetValuesFromFiles(P, record->fileEntryBlock, 0, &mParameter, false, copyright, 0, record->dataStart,
                                 node->GetFileLength(), time, node, hasFork ? record->resourceForkEntryBlock : 0, 0);
        entry.WriteValues(this);
        if (hasFork) {
            CUDFFileEntry attributes(kEntryResourceForkEA);
            attributes.SetValuesFromFiles(P, record->resourceForkEntryBlock, 0, &mParameter, false, false, 0,
                                          record->resourceForkDataStart,
                                          uint64_t(record->resourceForkBlockCount) * 2048, time, node, 0,
                                          record->fileEntryBlock);
            attributes.WriteValues(this);
        }
        return true;
    }
    if (hasFork) {
        CUDFExtendedFileEntry entry(kind);
        entry.SetValuesFromFiles(metadataBase, record->fileEntryBlock, 0, &mParameter, false, copyright, 0,
                                 record->dataStart, node->GetFileLength(), time, node,
                                 record->resourceForkEntryBlock, 0);
        entry.WriteValues(this);
        CUDFFileEntry streams(kEntryStreamDirectory);
        streams.SetValuesFromFiles(metadataBase, record->resourceForkEntryBlock, 0, &mParameter, false, false, 0,
                                   record->resourceForkEntryBlock + 1, 0, time, node, 0, 0);
        streams.WriteValues(this);
        CUDFFileEntry fork(kEntryResourceForkStream);
        fork.SetValuesFromFiles(metadataBase, record->resourceForkEntryBlock + 1, 0, &mParameter, false, false, 0,
                                record->resourceForkDataStart, record->resourceForkLength, time, node, 0,
                                record->fileEntryBlock);
        fork.WriteValues(this);
    } else {
        CUDFFileEntry entry(kind);
        entry.SetValuesFromFiles(metadataBase, record->fileEntryBlock, 0, &mParameter, false, copyright, 0,
                                 record->dataStart, node->GetFileLength(), time, node, 0, 0);
        entry.WriteValues(this);
    }
    return true;
}

bool CUDFBuilder::WriteFileEntryProc(CFileNode* node, void* context, int32_t, int32_t)
{
    auto* builder = static_cast<CUDFBuilder*>(context);
    if (builder->mCancel)
        return false;
    return builder->WriteFileEntry(node);
}

bool CUDFBuilder::WriteDVDHeader(uint32_t& position)
{
    if (!mSourceRoot || !mUDFRoot || !mISORoot || !mLaidOut)
        return false;
    mProgressText = "Write UDF Header ...";
    mCurrentBlock = 0;
    const uint32_t P = mPartitionStart;

    mISOPrimary.WriteValues(this);
    if (mDoJoliet)
        mJolietSupplementary.WriteValues(this);
    mISOTerminator.WriteValues(this);
    mBEA.WriteValues(this);
    mNSR.WriteValues(this);
    mTEA.WriteValues(this);
    CUDFObject* sequences[] = {&mPVD, &mIUVD, &mPD, &mLVD, &mUSD, &mTD,
                               &mReservePVD, &mReserveIUVD, &mReservePD, &mReserveLVD, &mReserveUSD, &mReserveTD,
                               &mLVID, &mLVIDTerminator, &mAnchor1};
    for (CUDFObject* object : sequences)
        object->WriteValues(this);

    position = 257;
    {
        C9660PathTable typeL(mISOPathTableSize, 0), typeM(mISOPathTableSize, 1);
        typeL.SetValuesFromFiles(mISOPathTableL, 0, mISORoot);
        typeL.WriteValues(this);
        typeM.SetValuesFromFiles(mISOPathTableM, 1, mISORoot);
        typeM.WriteValues(this);
    }
    if (mDoJoliet) {
        C9660JolietPathTable typeL(mJolietPathTableSize, 0), typeM(mJolietPathTableSize, 1);
        typeL.SetValuesFromFiles(mJolietPathTableL, 0, mISORoot);
        typeL.WriteValues(this);
        typeM.SetValuesFromFiles(mJolietPathTableM, 1, mISORoot);
        typeM.WriteValues(this);
    }
    DoLogging("kDVDStrFormattingWritingISOStr");
    mISORoot->WalkTreeInDirectoryOrder(&CUDFBuilder::WriteISODirectoryProc, this);
    if (mCancel)
        return false;
    if (mDoJoliet) {
        DoLogging("kDVDStrFormattingWritingISOStr");
        mISORoot->WalkTreeInDirectoryOrder(&CUDFBuilder::WriteJolietDirectoryProc, this);
        if (mCancel)
            return false;
    }

    DoLogging("kDVDStrFormattingWritingUDFStr");
    position = 0;
    mFSD.SetValuesFromFiles(P, 0, &mParameter, 2);
    mFSDTerminator.SetValuesFromFiles(P + 1, 1);
    position = 2;
    mFSD.WriteValues(this);
    mFSDTerminator.WriteValues(this);
    mUDFRoot->WalkTreeInDirectoryOrderDepthFirst(&CUDFBuilder::WriteFileEntryProc, this);
    position = mEndOfMetadata - P;
    return !mCancel;
}

bool CUDFBuilder::WriteDVDHeader_UDF250(uint32_t& position)
{
    if (!mSourceRoot || !mUDFRoot || !mLaidOut)
        return false;
    mProgressText = "Write UDF Header ...";
    mCurrentBlock = 0;
    const uint32_t P = mPartitionStart;
    CUDFObject* structures[] = {&mBEA, &mNSR, &mTEA, &mPVD, &mIUVD, &mPD, &mLVD250, &mUSD, &mTD,
                                &mLVID250, &mLVIDTerminator, &mAnchor1};
    for (CUDFObject* object : structures)
        object->WriteValues(this);

    const timestamp now = CRecordingDate::GetRecordingDateAndTime();
    CUDFFileEntry metadata(kEntryMetadataFile);
    metadata.SetValuesFromFiles(P, mMetadataFileBlock, 0, &mParameter, false, false, 0, mMetadataStart,
                                uint64_t(mMetadataSize) * 2048, now, nullptr, 0, 0);
    metadata.WriteValues(this);

    DoLogging("kDVDStrFormattingWritingUDFStr250");
    position = 0;
    mFSD.SetValuesFromFiles(P + mMetadataStart, 0, &mParameter, 2);
    mFSDTerminator.SetValuesFromFiles(P + mMetadataStart + 1, 1);
    position = 2;
    mFSD.WriteValues(this);
    mFSDTerminator.WriteValues(this);
    mUDFRoot->WalkTreeInDirectoryOrderDepthFirst(&CUDFBuilder::WriteFileEntryProc, this);
    if (mCancel)
        return false;
    WriteZeroSectors(mEndOfMetadata > mCurrentBlock ? mEndOfMetadata - mCurrentBlock : 0);
    position = mEndOfMetadata - P;
    return !mCancel;
}

// ---- data ----

void CUDFBuilder::PadToBlock(uint32_t& currentBlock, uint32_t block)
{
    if (block > currentBlock) {
        WriteZeroSectors(block - currentBlock);
        currentBlock = block;
    }
}

void CUDFBuilder::CopyFork(CFileNode* node, bool resourceFork, uint64_t length)
{
    if (resourceFork)
        node->OpenResourceFork(fsRdPerm);
    else
        node->OpenDataFork(fsRdPerm);
    auto close = [&] {
        if (resourceFork)
            node->CloseResourceFork();
        else
            node->CloseDataFork();
    };
    // Read straight into the output, in pieces as large as the sink takes: one read and one hand-over
    // a piece.
    const unsigned long piece = std::max(kSector, (mOutput ? mOutput->largestPiece() : kPiece) / kSector * kSector);
    try {
        uint64_t remaining = length;
        while (remaining >= kSector) {
            unsigned long wanted = (unsigned long)std::min<uint64_t>(remaining / kSector * kSector, piece);
            void* pointer = nullptr;
            unsigned long granted = reserveWriteBuffer(pointer, wanted);
            uint32_t count = uint32_t(granted);
            node->ReadSomeData(pointer, count);
            if (count != granted)
                throw LException(kEOFErr);
            releaseWriteBuffer(granted);
            remaining -= granted;
        }
        if (remaining) {
            void* pointer = nullptr;
            unsigned long granted = reserveWriteBuffer(pointer, kSector);
            std::memset(pointer, 0, granted);
            uint32_t count = uint32_t(remaining);
            node->ReadSomeData(pointer, count);
            if (count != remaining)
                throw LException(kEOFErr);
            releaseWriteBuffer(granted);
        }
    } catch (...) {
        try {
            close();
        } catch (...) {
        }
        throw;
    }
    close();
}

bool CUDFBuilder::WriteFileData(CFileNode* node, uint32_t& currentBlock)
{
    TFileLayoutRecord* record = Record(node);
    if (!record)
        return true;
    const uint32_t before = mCurrentBlock;
    if (node->GetKind() == kMemoryFileInfo) {
        if (!record->dataBlockCount)
            return true;
        PadToBlock(currentBlock, record->dataStart);
        if (!mInput)
            throw LException(kParamErr);
        uint64_t remaining = uint64_t(record->dataStart + record->dataBlockCount - currentBlock) * kSector;
        while (remaining) {
            unsigned long wanted = (unsigned long)std::min<uint64_t>(remaining, kStreamPiece);
            unsigned char* input = nullptr;
            unsigned long available = 0;
            // The run's first error stops the file, whether the input reports it or another part
            // of the run recorded it meanwhile.
            if (const int result = mInput->getAndWaitForData(input, available, wanted); result != 0)
                NimbrelError_SetError(result);
            else if (std::min(available, wanted) < kSector)
                NimbrelError_SetError(kEOFErr);
            if (const long recorded = NimbrelError_GetError())
                throw LException(recorded);
            available = std::min(available, wanted) / kSector * kSector;
            unsigned long handed = 0;
            while (handed < available) {
                void* pointer = nullptr;
                unsigned long granted = reserveWriteBuffer(pointer, std::min(available - handed, kPiece));
                std::memcpy(pointer, input + handed, granted);
                releaseWriteBuffer(granted);
                handed += granted;
            }
            mInput->forwardReadPtr(available);
            remaining -= available;
            currentBlock += uint32_t(available / kSector);
        }
        return true;
    }
    if (node->GetKind() != kFileSystemFileInfo)
        return true;
    const bool udf250 = mParameter.GetUDF250Flag();
    if (record->resourceForkBlockCount) {
        PadToBlock(currentBlock, record->resourceForkDataStart);
        uint32_t start = mCurrentBlock;
        if (udf250) {
            CopyFork(node, true, record->resourceForkLength);
        } else {
            using namespace DiscBytes;
            uint8_t sector[2048];
            // Extended attribute space: header and free-space attribute, then the fork attribute.
            std::memset(sector, 0, sizeof sector);
            PutLE32(sector + 16, 24);
            PutLE32(sector + 20, record->resourceForkBlockCount * 2048);
            uint8_t* a = sector + 24;
            PutLE32(a, 2048);
            a[4] = 1;
            PutLE32(a + 8, 2024);
            PutLE32(a + 12, 1976);
            a[16] = 0;
            PutText(a + 17, "*UDF FreeEASpace");
            a[40] = 0x02;
            a[41] = 0x01;
            uint16_t sum = 0;
            for (int i = 24; i < 72; ++i)
                sum = uint16_t(sum + sector[i]);
            PutLE16(sector + 72, sum);
            CUDFDescriptor::SetDescriptorTag(sector, 262, 8, record->resourceForkDataStart, 2);
            WriteBlock(sector, 2048);
            node->OpenResourceFork(fsRdPerm);
            try {
                std::memset(sector, 0, sizeof sector);
                PutLE32(sector, 2048);
                sector[4] = 1;
                PutLE32(sector + 8, (record->resourceForkBlockCount - 1) * 2048);
                PutLE32(sector + 12, record->resourceForkLength + 2);
                PutText(sector + 17, "*UDF Mac ResourceFork");
                sector[40] = 0x02;
                sector[41] = 0x01;
                sum = 0;
                for (int i = 0; i < 48; ++i)
                    sum = uint16_t(sum + sector[i]);
                PutLE16(sector + 48, sum);
                uint32_t count = std::min<uint32_t>(record->resourceForkLength, 1998);
                if (count)
                    node->ReadSomeData(sector + 50, count);
                WriteBlock(sector, 2048);
                uint32_t rest = record->resourceForkLength - std::min<uint32_t>(record->resourceForkLength, 1998);
                std::vector<uint8_t> piece(kPiece);
                while (rest) {
                    uint32_t n = std::min<uint32_t>(rest, kPiece);
                    uint32_t got = n;
                    node->ReadSomeData(piece.data(), got);
                    WriteBlock(piece.data(), got);
                    rest -= n;
                }
            } catch (...) {
                try {
                    node->CloseResourceFork();
                } catch (...) {
                }
                throw;
            }
            node->CloseResourceFork();
        }
        currentBlock += mCurrentBlock - start;
    }
    if (record->dataBlockCount) {
        PadToBlock(currentBlock, record->dataStart);
        uint32_t start = mCurrentBlock;
        CopyFork(node, false, node->GetFileLength());
        currentBlock += mCurrentBlock - start;
    }
    (void)before;
    return true;
}

bool CUDFBuilder::WriteDVDDataProc(CFileNode* node, void* context, int32_t, int32_t)
{
    auto* walk = static_cast<TDataWalk*>(context);
    if (walk->builder->mCancel)
        return false;
    if (node->IsDir())
        return true;
    return walk->builder->WriteFileData(node, walk->currentBlock);
}

bool CUDFBuilder::WriteDVDData(uint32_t& position)
{
    if (!mUDFRoot || !mLaidOut)
        return false;
    mProgressText = "Write Files ...";
    DoLogging("kDVDStrFormattingWritingDataStr");
    TDataWalk walk{this, position};
    mUDFRoot->WalkTreeInDirectoryOrderDepthFirst(&CUDFBuilder::WriteDVDDataProc, &walk);
    position = walk.currentBlock;
    return !mCancel;
}

// ---- footer ----

bool CUDFBuilder::WriteDVDFooter(uint32_t& position)
{
    if (!mLaidOut)
        return false;
    DoLogging("kDVDStrFormattingWritingUDFDoneStr");
    const uint32_t P = mPartitionStart;
    if (position < mLastSector - P) {
        WriteZeroSectors(mLastSector - P - position);
        position = mLastSector - P;
    }
    mAnchor2.WriteValues(this);
    return !mCancel;
}

bool CUDFBuilder::WriteDVDFooter_UDF250(uint32_t& position)
{
    if (!mLaidOut)
        return false;
    DoLogging("kDVDStrFormattingWritingUDFDoneStr");
    const uint32_t P = mPartitionStart;
    const timestamp now = CRecordingDate::GetRecordingDateAndTime();
    CUDFFileEntry mirror(kEntryMetadataMirror);
    mirror.SetValuesFromFiles(P, mMetadataMirrorFileBlock, 0, &mParameter, false, false, 0, mMetadataMirrorStart,
                              uint64_t(mMetadataSize) * 2048, now, nullptr, 0, 0);
    mirror.WriteValues(this);
    // The mirror copy of the metadata: same blocks, written again from the mirror's start.
    const uint32_t saveStart = mMetadataStart;
    mMetadataStart = mMetadataMirrorStart;
    mFSD.SetValuesFromFiles(P + mMetadataStart, 0, &mParameter, 2);
    mFSDTerminator.SetValuesFromFiles(P + mMetadataStart + 1, 1);
    mFSD.WriteValues(this);
    mFSDTerminator.WriteValues(this);
    mUDFRoot->WalkTreeInDirectoryOrderDepthFirst(&CUDFBuilder::WriteFileEntryProc, this);
    mMetadataStart = saveStart;
    uint32_t mirrorEnd = P + mMetadataMirrorStart + mMetadataSize;
    if (mirrorEnd > mCurrentBlock)
        WriteZeroSectors(mirrorEnd - mCurrentBlock);
    mAnchor2.WriteValues(this);
    CUDFObject* reserve[] = {&mReservePVD, &mReserveIUVD, &mReservePD, &mReserveLVD250, &mReserveUSD, &mReserveTD,
                             &mAnchor3};
    for (CUDFObject* object : reserve)
        object->WriteValues(this);
    position = mCurrentBlock - P;
    return !mCancel;
}

bool CUDFBuilder::WriteImage()
{
    uint32_t position = 0;
    if (mParameter.GetUDF250Flag())
        return WriteDVDHeader_UDF250(position) && WriteDVDData(position) && WriteDVDFooter_UDF250(position);
    return WriteDVDHeader(position) && WriteDVDData(position) && WriteDVDFooter(position);
}
