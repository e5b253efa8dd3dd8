// The identifier file that opens a master (DDPID, DDVID.DAT) with one map record per data stream, and
// the VOB location table of scrambled discs. Records are 128 bytes of ASCII, numbers as decimal
// digits with leading zeros, bytes without content spaces.
#include "Burning/Devices/CHardOutputJob.h"
#include "Burning/Devices/CSequentialAccessDevice.h"
#include "Burning/Tape/CTapeFormatWriter.h"
#include "Support/LException.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr size_t kRecordLength = 128;
using MasterRecord = std::array<uint8_t, kRecordLength>;

constexpr uint32_t kControlStartRed = 0x2F200;
constexpr uint32_t kControlStartBlue = 124928; // written as the digits 00124928
constexpr uint32_t kControlLength = 16;
constexpr uint32_t kDataStart = CTapeFormatWriter::kDataStartSector;

MasterRecord Spaces()
{
    MasterRecord r;
    r.fill(' ');
    return r;
}

void PutText(MasterRecord& r, size_t offset, size_t width, const char* text, size_t length)
{
    size_t n = std::min(width, length);
    std::memcpy(r.data() + offset, text, n);
    std::memset(r.data() + offset + n, ' ', width - n);
}

void PutText(MasterRecord& r, size_t offset, const char* text)
{
    PutText(r, offset, std::strlen(text), text, std::strlen(text));
}

void PutDigits(MasterRecord& r, size_t offset, size_t width, uint32_t value)
{
    for (size_t i = width; i-- > 0;) {
        r[offset + i] = uint8_t('0' + value % 10);
        value /= 10;
    }
}

char Digit(int value) { return char('0' + (value % 10 + 10) % 10); }

void PutHex(MasterRecord& r, size_t offset, uint8_t value)
{
    static const char kHex[] = "0123456789ABCDEF";
    r[offset] = uint8_t(kHex[value >> 4]);
    r[offset + 1] = uint8_t(kHex[value & 15]);
}

// Bytes 87-96 common to every identifier record; byte 95 by the format.
void PutDiscFields(MasterRecord& r, CHardOutputJob* job, char scrambling)
{
    PutText(r, 87, "DV");
    r[89] = uint8_t(Digit(job->GetNSide()));
    r[90] = uint8_t(Digit(job->GetSide()));
    r[91] = uint8_t(Digit(job->GetNLayer()));
    r[92] = uint8_t(Digit(job->GetLayer()));
    r[93] = job->GetLayer1Direction() == 'O' ? 'O' : 'I';
    r[94] = job->GetDiscSize() == 'A' ? 'A' : 'B';
    r[95] = uint8_t(scrambling);
    r[96] = '0';
}

// A map record: "VVVM", the stream type, "DV", "017" and the stream's file name (a counted string).
MasterRecord IDDPMS(const char* type, const unsigned char* name)
{
    MasterRecord r = Spaces();
    PutText(r, 0, "VVVM");
    PutText(r, 4, type);
    PutText(r, 38, "DV");
    PutText(r, 71, "017");
    PutText(r, 74, 17, reinterpret_cast<const char*>(name + 1), name[0]);
    return r;
}

void PutStream(MasterRecord& r, uint32_t length, uint32_t start, char storageMode, char scrambling)
{
    PutDigits(r, 14, 8, length);
    PutDigits(r, 22, 8, start);
    r[40] = uint8_t(storageMode);
    r[41] = uint8_t(scrambling);
}

uint32_t ControlStart(CHardOutputJob* job) { return job->GetIsBlueLaserMedia() ? kControlStartBlue : kControlStartRed; }

// Where the image's first sector lies in the physical addressing of its layer.
uint32_t ImageStart(CHardOutputJob* job)
{
    uint32_t first = job->GetFirstSectorOfCurrentLayer();
    if (job->GetLayer() == 1 && job->GetLayer1Direction() == 'O')
        return first + kDataStart - 1;
    return first + kDataStart;
}

MasterRecord ImageMap(CHardOutputJob* job, const unsigned char* name)
{
    MasterRecord r = IDDPMS("D0", name);
    bool storage = job->HasCopyrightMaterial() && job->Supports2054ByteBlocks();
    PutStream(r, job->GetNumberOfSectorsInLayer(), ImageStart(job), storage ? '1' : '0', '0');
    return r;
}

void WriteRecords(CSequentialAccessDevice* device, long recordLength, long blockLength, bool fixed,
                  std::initializer_list<const MasterRecord*> records)
{
    device->SetBlockSize(blockLength, fixed);
    // Each record is one block of its own, 128 bytes long.
    if (recordLength != long(kRecordLength))
        throw LException(kParamErr);
    for (const MasterRecord* r : records)
        device->WriteBlocks(long(kRecordLength), const_cast<uint8_t*>(r->data()), 1);
}

} // namespace

std::vector<tVOBLocation> VOBLocationsOfLayer(const CVOBLayout* layout, uint32_t first, uint32_t count)
{
    std::vector<tVOBLocation> out;
    if (count == 0 || !layout)
        return out;
    const uint32_t last = first + count - 1;
    for (const tVTSRecord& g : layout->array.GetVOBArrayVector()) {
        if (g.lastSector < first || g.firstSector > last)
            continue;
        out.push_back({g.titleSet, std::max(g.firstSector, first), std::min(g.lastSector, last)});
    }
    return out;
}

// ---- DDP 2.00: DDPID ----

void CTapeDDPFormatWriter::CDDPID_DATWriter::WriteSelf(EFilePart, long recordLength, long blockLength, bool fixed,
                                                       long)
{
    CHardOutputJob* job = Job();
    MasterRecord id = Spaces();
    PutText(id, 0, "DDP 2.00");
    PutDiscFields(id, job, job->HasSourceScrambling() ? '3' : '0');

    MasterRecord control = IDDPMS("D2", TapeFileName::kControl);
    PutStream(control, kControlLength, ControlStart(job), '1', '0');
    MasterRecord image = ImageMap(job, TapeFileName::kMain);
    WriteRecords(Device(), recordLength, blockLength, fixed, {&id, &control, &image});
}

// ---- CMF 1.00 and DDP 2.10: DDVID.DAT / DDPID ----

void CTapeCMFFormatWriter::CDDVID_DATWriter::IDDVID(uint8_t* record)
{
    CHardOutputJob* job = Job();
    MasterRecord r = Spaces();
    PutText(r, 0, "DDV 1.00");
    char scrambling = !job->HasSourceScrambling() ? '0' : job->Supports2054ByteBlocks() ? '5' : '4';
    PutDiscFields(r, job, scrambling);
    r[97] = 'V';
    PutHex(r, 98, job->GetLeadinCPR_MAI_byte1());
    PutHex(r, 100, job->GetLeadinCPR_MAI_byte6());
    std::memcpy(record, r.data(), kRecordLength);
}

void CTapeDDP_210_FormatWriter::CDDPIDWriter::IDDVID(uint8_t* record)
{
    CDDVID_DATWriter::IDDVID(record);
    std::memcpy(record, "DDP 2.10", 8);
    if (Job()->GetIsBlueLaserMedia())
        std::memcpy(record + 97, " 0000", 5);
}

void CTapeCMFFormatWriter::CDDVID_DATWriter::WriteSelf(EFilePart, long recordLength, long blockLength, bool fixed,
                                                       long)
{
    CHardOutputJob* job = Job();
    MasterRecord id;
    IDDVID(id.data());

    MasterRecord table = IDDPMS("D5", mCMFWriter->VOBTableFileName());
    // The table's size in bytes: its header and one entry per title set on this layer.
    size_t entries = VOBLocationsOfLayer(job->GetVOBLayout(), job->GetFirstSectorOfCurrentLayer(),
                                         job->GetNumberOfSectorsInLayer()).size();
    PutDigits(table, 14, 8, uint32_t(16 * (entries + 1)));

    MasterRecord control = IDDPMS("D2", TapeFileName::kControl);
    PutStream(control, kControlLength, ControlStart(job), job->HasCopyrightMaterial() ? '1' : '0', '0');
    MasterRecord image = ImageMap(job, TapeFileName::kImage);
    if (job->HasSourceScrambling())
        WriteRecords(Device(), recordLength, blockLength, fixed, {&id, &table, &control, &image});
    else
        WriteRecords(Device(), recordLength, blockLength, fixed, {&id, &control, &image});
}

// ---- VOB location table ----

void CTapeCMFFormatWriter::CVOBLocationTableWriter::WriteSelf(EFilePart, long recordLength, long blockLength,
                                                              bool fixed, long)
{
    constexpr size_t kEntry = 16;
    CSequentialAccessDevice* device = Device();
    device->SetBlockSize(blockLength, fixed);
    if (recordLength != long(kEntry) || blockLength < recordLength || blockLength % recordLength != 0)
        throw LException(kParamErr);
    CHardOutputJob* job = Job();
    const size_t perBlock = size_t(blockLength / recordLength);
    std::vector<uint8_t> block(size_t(blockLength), 0);
    size_t slot = 0;
    auto put = [&](const uint8_t* entry) {
        std::memcpy(block.data() + slot * kEntry, entry, kEntry);
        if (++slot == perBlock) {
            device->WriteBlocks(blockLength, block.data(), 1);
            std::fill(block.begin(), block.end(), 0);
            slot = 0;
        }
    };

    uint8_t header[kEntry] = {'V', 'O', 'B', 'L', 'T', '1', '.', '0'};
    put(header);

    const uint32_t first = job->GetFirstSectorOfCurrentLayer();
    const bool parallel = job->GetLayer1Direction() == 'I';
    uint32_t base = first + kDataStart;
    if (job->GetLayer() == 1 && !parallel)
        base = (base ^ 0xFFFFFF) + 1; // opposite track path: layer 1 addresses count down
    for (const tVOBLocation& v : VOBLocationsOfLayer(job->GetVOBLayout(), first, job->GetNumberOfSectorsInLayer())) {
        uint8_t entry[kEntry] = {};
        entry[0] = 1;
        entry[1] = uint8_t(v.titleSet);
        entry[2] = job->GetImageCPR_MAI_byte1();
        uint32_t start = parallel ? v.firstSector - first + kDataStart : base + (v.firstSector - first);
        uint32_t end = parallel ? v.lastSector - first + kDataStart : base + (v.lastSector - first);
        for (int i = 0; i < 4; ++i) {
            entry[8 + i] = uint8_t(start >> (24 - 8 * i));
            entry[12 + i] = uint8_t(end >> (24 - 8 * i));
        }
        put(entry);
    }
    if (slot > 0)
        device->WriteBlocks(blockLength, block.data(), 1);
}
