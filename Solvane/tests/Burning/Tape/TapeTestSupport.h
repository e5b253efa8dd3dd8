// Shared pieces of the tape master tests: a tape held in memory (labels, marks and data blocks in
// the order they were written, readable again) and a hardware job whose disc values a test sets.
#pragma once

#include "Burning/Devices/CHardOutputJob.h"
#include "Burning/Devices/COutputDevice.h"
#include "Burning/Devices/CSequentialAccessDevice.h"
#include "Burning/Devices/CTapeOutputJob.h"
#include "Support/LException.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "UDFBuilder/Formatter/CThreadManager.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace TapeTest {

// A run of n spaces (the padding of the tape labels' text fields).
inline std::string Sp(size_t n)
{
    return std::string(n, ' ');
}

// What lies on the tape, in order: 'L' a label (WriteBlock), 'M' a tape mark, 'D' data written with
// WriteBlocks or WriteRecord. Files opened and closed are listed in `files` ("+NAME", "-").
class MemoryTape : public CSequentialAccessDevice {
public:
    struct Item {
        char kind;
        std::string bytes;
    };

    explicit MemoryTape(EFormatterDeviceType classId = kDeviceTypeTapeDrive)
        : CSequentialAccessDevice(nullptr, classId)
    {
    }

    void StartDeviceAccess(int16_t = 0, int = 0) override {}
    void StopDeviceAccess() override {}
    void StartFileAccess(const unsigned char* name, int16_t) override
    {
        files.push_back("+" + std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    }
    void StopFileAccess() override { files.push_back("-"); }
    void WriteFilemark(bool) override { items.push_back({'M', {}}); }
    void WriteBlock(long length, void* data, long, bool) override
    {
        items.push_back({'L', std::string(static_cast<const char*>(data), size_t(length))});
    }
    void WriteBlocks(long length, void* data, unsigned long) override
    {
        items.push_back({'D', std::string(static_cast<const char*>(data), size_t(length))});
    }
    void WriteRecord(long length, void* data) override { WriteBlocks(length, data, 1); }
    void SetBlockSize(long size, bool fixed) override { blockSizes.push_back(fixed ? size : -size); }
    void Rewind() override { readPosition = 0; }
    void Eject(bool) override {}
    void DoCompress(bool) override {}
    bool IsReady() override { return true; }
    int TestUnitReady() override { return 0; }
    bool CanCompress() override { return false; }

    eConditionFlags ReadBlock(long& length, void* data) override
    {
        if (readPosition >= items.size())
            return kCondEndOfData;
        const Item& item = items[readPosition++];
        if (item.kind == 'M')
            return kCondFilemark;
        length = long(std::min(size_t(length), item.bytes.size()));
        std::memcpy(data, item.bytes.data(), size_t(length));
        return kCondNone;
    }
    eConditionFlags ReadRecord(long& length, void* data) override { return ReadBlock(length, data); }
    void ReadFilemark() override
    {
        while (readPosition < items.size() && items[readPosition++].kind != 'M') {
        }
    }

    // The kinds of the items in order, e.g. "LLMDMLLM".
    std::string Shape() const
    {
        std::string s;
        for (const Item& i : items)
            s += i.kind;
        return s;
    }
    // The data blocks only.
    std::vector<std::string> Data() const
    {
        std::vector<std::string> out;
        for (const Item& i : items)
            if (i.kind == 'D')
                out.push_back(i.bytes);
        return out;
    }

    std::vector<Item> items;
    std::vector<std::string> files;
    std::vector<long> blockSizes; // negative: variable-length blocks
    size_t readPosition = 0;
};

// A hardware job with the disc values of a single-layer 12 cm red-laser DVD, unscrambled.
class MasterJob : public CHardOutputJob {
public:
    MasterJob() : CHardOutputJob(nullptr, nullptr, nullptr)
    {
        SetNSide(1);
        SetNLayer(1);
        SetLayer(0);
        SetLayer1Direction('I');
        SetDiscSize('B');
        SetNumberOfSectors(2000000);
        SetNumberOfSectorsInCurrentLayer(2000000);
        SetFirstSectorOfCurrentLayer(0);
        SetTapeReelID("REEL01");
        SetOwnerID("VANTARO");
    }
    int32_t BrennGetBSDName(unsigned long, char*) override { return 0; }
    bool mediaInsertionActor() override { return false; }
    bool Supports2054ByteBlocks() override { return supports2054; }

    bool supports2054 = true;
};

inline std::string Hex(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

inline std::string PStr(const std::string& text) { return std::string(1, char(text.size())) + text; }

inline const unsigned char* U(const std::string& counted)
{
    return reinterpret_cast<const unsigned char*>(counted.data());
}

// The layout of a volume with these VOB files, as a formatter hands it to its output job.
inline std::shared_ptr<CVOBLayout> VOBLayoutOf(const std::vector<tVOBFileRecord>& files)
{
    auto layout = std::make_shared<CVOBLayout>();
    for (const tVOBFileRecord& f : files)
        layout->table.AddVOBFile(f);
    layout->array.BuildVOBArray(layout->table);
    return layout;
}

// The error code a step raises, 0 when it raises none.
inline int32_t ErrorOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const LException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

// Formats folder into a disc-image file through the formatter; keeps the VOB table of the laid-out
// volume in vobs when given (the run's end lets the layout go).
inline int32_t FormatIntoImage(const std::string& folder, const std::string& image, const std::string& discName,
                               std::vector<tVOBFileRecord>* vobs = nullptr)
{
    NimbrelError_Reset();
    CUDFDVDFormatter formatter(nullptr);
    CFormatterFileDevice device(new CFileOutputDevice, 0);
    device.SetCFURL(image);
    formatter.SetDiscName(discName);
    formatter.GetRecord()->SetDVDStandard(FourCC("SD  "));
    formatter.ClearDirectoryStructure();
    formatter.AddContentOfFSRef(folder, true, false, false);
    formatter.Prepare();
    formatter.SetDevice(&device);
    if (formatter.InsertMedia(1) && formatter.Start())
        while (!formatter.writingIsFinished())
            ::usleep(20000);
    if (vobs)
        if (const std::shared_ptr<CVOBLayout> layout = formatter.GetVOBLayout())
            *vobs = layout->table.Records();
    std::string message;
    int32_t status = formatter.FinishAndCopyMessage(message);
    EXPECT_EQ(status, 0) << message;
    formatter.SetDevice(nullptr);
    return status;
}

// Streams sectors [first, first + count) of the image file into the ring, then ends the stream.
inline void FeedImage(CRingBufferTM& ring, const std::string& image, uint32_t first, uint32_t count)
{
    std::ifstream in(image, std::ios::binary);
    in.seekg(std::streamoff(first) * 2048);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* p = nullptr;
        uint32_t n = 0;
        ring.getAndWaitForSpace(p, n, 2048);
        in.read(reinterpret_cast<char*>(p), 2048);
        ring.forwardWritePtr(2048);
    }
    ring.EORB();
}

// Writes the image as a master of the given layers (first sector of each) with the tape job.
inline void WriteMaster(CTapeOutputJob& job, CRingBufferTM& ring, const std::string& image, uint32_t sectors,
                 const std::vector<uint32_t>& layerStarts)
{
    job.SetNSide(1);
    job.SetNLayer(int(layerStarts.size()));
    job.SetLayer1Direction('O');
    job.SetDiscSize('B');
    job.SetTapeReelID("REEL01");
    job.SetOwnerID("VANTARO");
    job.SetNumberOfSectors(sectors);
    job.begin(0);
    for (size_t layer = 0; layer < layerStarts.size(); ++layer) {
        const uint32_t first = layerStarts[layer];
        const uint32_t next = layer + 1 < layerStarts.size() ? layerStarts[layer + 1] : sectors;
        ASSERT_TRUE(job.askForMedia(1, int(layer)));
        job.SetLayer(int(layer));
        job.SetFirstSectorOfCurrentLayer(first);
        job.SetNumberOfSectorsInCurrentLayer(next - first);
        job.SetBlocksToWrite(next - first);
        job.open();
        ASSERT_EQ(job.GetState(), kFormatWriting);
        std::thread feeder(FeedImage, std::ref(ring), image, first, next - first);
        feeder.join();
        while (!job.writingIsFinished())
            COutputJob::IdleAndYield(1);
        EXPECT_EQ(job.GetBlocksWritten(), next - first);
        job.close(0);
    }
    job.end();
}

// Writes the image as a DDP master of the given layers into a tape-image folder (which exists); the
// sticky error of the run stays for the caller to check.
inline void WriteFolderMaster(const std::string& folder, const std::string& image, uint32_t sectors,
                              const std::vector<uint32_t>& layerStarts, bool copyright = false)
{
    CRingBufferTM ring(1 << 20, 0x54617065);
    CThreadManager manager;
    CFormatterFileDevice destination(CBlockOutputDevice::CreateDummyBlockOutputDevice(), 0);
    destination.SetCFURL(folder);
    destination.GetDevice()->SetURL(folder);
    CTapeOutputJob job(&ring, nullptr, &manager);
    job.SetDevice(&destination);
    job.SetFormatSpecification(kFormatDDP);
    job.SetCopyrightMaterial(copyright);
    NimbrelError_Reset();
    WriteMaster(job, ring, image, sectors, layerStarts);
    job.SetDevice(nullptr);
}

} // namespace TapeTest
