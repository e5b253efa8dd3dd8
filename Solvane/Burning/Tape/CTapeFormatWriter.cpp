#include "Burning/Tape/CTapeFormatWriter.h"

#include "Burning/Devices/CHardOutputJob.h"
#include "Burning/Devices/CSequentialAccessDevice.h"
#include "Burning/Tape/CANSITape.h"
#include "Support/LException.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr long kCTapeFormatWriterIdentifierRecord = 128;
constexpr long kControlRecord = 2054;     // DDP 2.00: sectors with their 6-byte header
constexpr long kControlBlock = 16 * 2054; // one tape block of 16 sectors
constexpr long kLocationRecord = 16;
constexpr long kLocationBlock = 1024;
constexpr size_t kSectorHeader = 6;

void PutBigEndian(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

} // namespace

CFormatWriter::~CFormatWriter() = default;

CTapeFormatWriter::CTapeFormatWriter(CSequentialAccessDevice* device, CHardOutputJob* job, int32_t imageRecordSize,
                                     int32_t imageBlockSize)
    : mDevice(device), mJob(job), mImageRecordSize(imageRecordSize), mImageBlockSize(imageBlockSize)
{
    if (!device || !job)
        throw LException(kParamErr);
}

CTapeFormatWriter::~CTapeFormatWriter() = default;

std::unique_ptr<CTapeFormatWriter> CTapeFormatWriter::CreateFormatWriter(CSequentialAccessDevice* device,
                                                                         CHardOutputJob* job,
                                                                         int32_t imageRecordSize,
                                                                         int32_t imageBlockSize)
{
    if (!job)
        throw LException(kParamErr);
    switch (job->GetFormatSpecification()) {
    case kFormatCMF:
        return std::make_unique<CTapeCMFFormatWriter>(device, job, imageRecordSize, imageBlockSize);
    case kFormatDDP210:
    case kFormatDDP300:
    case kFormatCMF200:
        return std::make_unique<CTapeDDP_210_FormatWriter>(device, job, imageRecordSize, imageBlockSize);
    case kFormatStandardImage:
    case kFormatDDP:
    default:
        return std::make_unique<CTapeDDPFormatWriter>(device, job, imageRecordSize, imageBlockSize);
    }
}

void CTapeFormatWriter::BeginVolume(const std::string& reelID, const std::string& ownerID)
{
    mLabels = std::make_unique<CANSITape>(*mDevice);
    mLabels->WriteTapeBegin(reelID, ownerID);
}

void CTapeFormatWriter::OpenImageFile(const unsigned char* name)
{
    CImageDATWriter(this).WriteFile(kFileOpen, name, mImageRecordSize, mImageBlockSize, true, 0);
}

void CTapeFormatWriter::EndVolume(const unsigned char* name)
{
    CImageDATWriter(this).WriteFile(kFileClose, name, mImageRecordSize, mImageBlockSize, true, 0);
    mDevice->WriteFilemark(false);
    mLabels->WriteTapeEnd();
}

void CTapeFormatWriter::IPhysInfo(CHardOutputJob* job, EFormatterDeviceType deviceClass,
                                  uint8_t out[kPhysInfoLength])
{
    std::memset(out, 0, kPhysInfoLength);
    const bool blue = job->GetIsBlueLaserMedia();
    const bool twoLayers = job->GetNLayer() >= 2;
    const bool opposite = twoLayers && job->GetLayer1Direction() == 'O';

    out[0] = blue ? 0x43 : 0x01;
    out[1] = uint8_t((job->GetDiscSize() == 'A' ? 0x10 : 0x00) | (blue ? 4 : job->GetHasHDDVDContent() ? 3 : 2));
    out[2] = uint8_t((twoLayers ? 1 << 5 : 0) | (opposite ? 0x10 : 0) | 0x01);
    switch (deviceClass) {
    case kDeviceTypeDVDRecorder: out[3] = 0x01; break;
    case kDeviceTypeDVDRAMRecorder: out[3] = 0x22; break;
    case kDeviceTypeAuthoringRecorder:
    case kDeviceTypeTapeDrive:
    case kDeviceTypeTapeFiles: out[3] = blue ? 0x53 : twoLayers ? 0x10 : 0x00; break;
    default: out[3] = 0x00; break;
    }
    PutBigEndian(out + 4, kDataStartSector);

    const uint32_t total = job->GetNumberOfSectors();
    uint32_t endSector = kDataStartSector + total - 1;
    if (twoLayers) {
        const uint32_t layer0 =
            job->GetLayer() == 1 ? job->GetFirstSectorOfCurrentLayer() : job->GetNumberOfSectorsInLayer();
        const uint32_t layer1 = total - layer0;
        const uint32_t endOfLayer0 = kDataStartSector + layer0 - 1;
        if (opposite) {
            // Layer 1 counts down from the 24-bit complement of layer 0's end.
            endSector = (endOfLayer0 ^ 0xFFFFFF) + layer1 - 1;
            PutBigEndian(out + 12, endOfLayer0);
        } else {
            endSector = job->GetLayer() == 1 ? kDataStartSector + layer1 - 1 : endOfLayer0;
        }
        std::printf("CTapeFormatWriter::CControlDATWriter::WriteSelf dsl_layer0=%ld dsl_layer1=%ld endSector=0x%lx\n",
                    long(layer0), long(layer1), (unsigned long)endSector);
    }
    PutBigEndian(out + 8, endSector);
    const EFormatSpecification format = job->GetFormatSpecification();
    out[16] = format == kFormatDDP300 || format == kFormatCMF200 ? 0x80 : 0x00;
    if (blue) {
        out[27] = 0x11;
        out[32] = 0x0A;
    }
}

// ---- one tape file ----

CTapeFormatWriter::CFileWriter::~CFileWriter() = default;

void CTapeFormatWriter::CFileWriter::WriteFile(EFilePart part, const unsigned char* name, long recordLength,
                                               long blockLength, bool fixed, long extra)
{
    CANSITape* labels = mFormatWriter->GetLabels();
    // Files live inside a volume: its header makes the labels.
    if (!labels)
        throw LException(kParamErr);
    CSequentialAccessDevice* device = Device();
    if (part == kFileOpen || part == kFileWhole) {
        device->StartFileAccess(name, int16_t(Job()->GetLayer()));
        labels->WriteFileBegin(name, blockLength, recordLength, fixed);
        device->WriteFilemark(false);
        WriteSelf(part, recordLength, blockLength, fixed, extra);
    }
    if (part == kFileWhole || part == kFileClose) {
        device->WriteFilemark(false);
        labels->WriteFileEnd();
        device->WriteFilemark(false);
        device->StopFileAccess();
    }
}

void CTapeFormatWriter::CControlDATWriter::WriteSelf(EFilePart, long recordLength, long blockLength, bool fixed,
                                                     long)
{
    Device()->SetBlockSize(blockLength, fixed);
    const bool withHeaders = recordLength == kControlRecord;
    // The block must hold the physical format information where it goes.
    if (blockLength < long(kPhysInfoLength + (withHeaders ? kSectorHeader : 0)))
        throw LException(kParamErr);
    std::vector<uint8_t> block(size_t(blockLength), 0);
    uint8_t info[kPhysInfoLength];
    IPhysInfo(Job(), Device()->GetClassID(), info);
    if (withHeaders) {
        uint8_t header[kSectorHeader] = {};
        if (!Job()->GetIsBlueLaserMedia()) {
            if (Job()->HasCopyrightMaterial())
                header[0] = Job()->GetLeadinCPR_MAI_byte1();
            header[5] = Job()->GetLeadinCPR_MAI_byte6();
        }
        for (long r = 2; r < blockLength / kControlRecord; ++r)
            std::memcpy(block.data() + r * kControlRecord, header, kSectorHeader);
        std::memcpy(block.data() + kSectorHeader, info, kPhysInfoLength);
    } else {
        std::memcpy(block.data(), info, kPhysInfoLength);
    }
    Device()->WriteBlocks(blockLength, block.data(), 1);
}

void CTapeFormatWriter::CImageDATWriter::WriteSelf(EFilePart part, long, long blockLength, bool fixed, long)
{
    if (part == kFileOpen || part == kFileWhole)
        Device()->SetBlockSize(blockLength, fixed);
}

// ---- DDP 2.00 ----

void CTapeDDPFormatWriter::WriteVolumeHeader(const std::string& reelID, const std::string& ownerID)
{
    BeginVolume(reelID, ownerID);
    const long twoLayers = mJob->GetNLayer() >= 2;
    CDDPID_DATWriter(this).WriteFile(kFileWhole, TapeFileName::kDDPID, kCTapeFormatWriterIdentifierRecord, kCTapeFormatWriterIdentifierRecord, true,
                                     twoLayers);
    CControlDATWriter(this).WriteFile(kFileWhole, TapeFileName::kControl, kControlRecord, kControlBlock, true, 0);
    OpenImageFile(TapeFileName::kMain);
}

void CTapeDDPFormatWriter::WriteVolumeFooter() { EndVolume(TapeFileName::kMain); }

// ---- CMF 1.00 and DDP 2.10 ----

const unsigned char* CTapeCMFFormatWriter::IdentifierFileName() const { return TapeFileName::kDDVID; }
const unsigned char* CTapeCMFFormatWriter::VOBTableFileName() const { return TapeFileName::kVOBTBL; }

std::unique_ptr<CTapeFormatWriter::CFileWriter> CTapeCMFFormatWriter::NewIdentifierWriter()
{
    return std::make_unique<CDDVID_DATWriter>(this);
}

void CTapeCMFFormatWriter::WriteVolumeHeader(const std::string& reelID, const std::string& ownerID)
{
    BeginVolume(reelID, ownerID);
    const long twoLayers = mJob->GetNLayer() >= 2;
    NewIdentifierWriter()->WriteFile(kFileWhole, IdentifierFileName(), kCTapeFormatWriterIdentifierRecord, kCTapeFormatWriterIdentifierRecord, true,
                                     twoLayers);
    if (mJob->HasSourceScrambling())
        CVOBLocationTableWriter(this).WriteFile(kFileWhole, VOBTableFileName(), kLocationRecord, kLocationBlock,
                                                true, 0);
    CControlDATWriter(this).WriteFile(kFileWhole, TapeFileName::kControl, mImageRecordSize, mImageBlockSize, true, 0);
    OpenImageFile(TapeFileName::kImage);
}

void CTapeCMFFormatWriter::WriteVolumeFooter() { EndVolume(TapeFileName::kImage); }

const unsigned char* CTapeDDP_210_FormatWriter::IdentifierFileName() const { return TapeFileName::kDDPID; }
const unsigned char* CTapeDDP_210_FormatWriter::VOBTableFileName() const { return TapeFileName::kVOBTABLE; }

std::unique_ptr<CTapeFormatWriter::CFileWriter> CTapeDDP_210_FormatWriter::NewIdentifierWriter()
{
    return std::make_unique<CDDPIDWriter>(this);
}
