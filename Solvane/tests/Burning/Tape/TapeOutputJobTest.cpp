// The tape output job: records of 16 blocks through its writer thread, the CPR_MAI bytes and the
// scrambling marks of a CSS master, the end of the last record, the footer only for a good copy,
// the free room of a DLT tape through the scripted transport, and a formatted disc mastered into a
// tape-image folder as one or two layers.
#include "Burning/Devices/COutputDevice.h"
#include "Burning/Devices/CTapeOutputJob.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "../Devices/ScriptedTransport.h"
#include "DiscTestSupport.h"
#include "TapeTestSupport.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace TapeTest;

namespace {

// A tape job on a tape in memory (or any tape device), with the destination's 2054-byte support set.
class MemoryTapeJob : public CTapeOutputJob {
public:
    MemoryTapeJob(CRingBufferTM* ring, CThreadManager* manager) : CTapeOutputJob(ring, nullptr, manager)
    {
        SetNSide(1);
        SetNLayer(1);
        SetLayer1Direction('I');
        SetDiscSize('B');
        SetTapeReelID("REEL01");
        SetOwnerID("VANTARO");
    }
    bool Supports2054ByteBlocks() override { return supports2054; }
    bool supports2054 = true;
};

// The image blocks: sector number in bytes 0-3, the stream identifier in byte 17, fill elsewhere.
std::vector<uint8_t> Sector(uint32_t sector, uint8_t stream)
{
    std::vector<uint8_t> block(2048, uint8_t(0xA0 + sector % 16));
    std::memcpy(block.data(), &sector, 4);
    block[17] = stream;
    block[20] = 0x81; // PES flags with scrambling control 00
    return block;
}

void Feed(CRingBufferTM& ring, const std::vector<std::vector<uint8_t>>& blocks)
{
    for (const auto& b : blocks) {
        uint8_t* p = nullptr;
        uint32_t n = 0;
        ring.getAndWaitForSpace(p, n, uint32_t(b.size()));
        std::memcpy(p, b.data(), b.size());
        ring.forwardWritePtr(uint32_t(b.size()));
    }
    ring.EORB();
}

void WaitForWriter(COutputJob& job)
{
    while (!job.writingIsFinished())
        COutputJob::IdleAndYield(1);
}

// A layout of one SD title set (VTS 1) and one HD title set.
std::shared_ptr<CVOBLayout> VOBs(uint32_t sdFirst, uint32_t sdLast, uint32_t hdFirst, uint32_t hdLast)
{
    return VOBLayoutOf({{"VTS_01_1.VOB", sdFirst, sdLast, 5, false}, {"HV001M01.EVO", hdFirst, hdLast, 6, true}});
}

struct MemoryRun {
    MemoryRun() : ring(1 << 20, 0x54617065), job(&ring, &manager) { job.SetTapeDevice(&tape); NimbrelError_Reset(); }
    ~MemoryRun() { NimbrelError_Reset(); }
    // One copy of blocks, closed with code.
    void Write(const std::vector<std::vector<uint8_t>>& blocks, int16_t code = 0)
    {
        job.SetNumberOfSectors(uint32_t(blocks.size()));
        job.SetNumberOfSectorsInCurrentLayer(uint32_t(blocks.size()));
        job.begin(0);
        ASSERT_TRUE(job.askForMedia(1, 0));
        job.open();
        ASSERT_EQ(job.GetState(), kFormatWriting);
        std::thread producer(Feed, std::ref(ring), std::cref(blocks));
        producer.join();
        WaitForWriter(job);
        job.close(code);
        job.end();
    }
    // The image records: the data blocks written after the image file was opened.
    std::vector<std::string> ImageRecords() const
    {
        std::vector<std::string> out;
        size_t labelsSeen = 0;
        for (const auto& item : tape.items) {
            if (item.kind == 'L')
                ++labelsSeen;
            // VOL1, four labels each around DDPID and CONTROL.DAT, the two header labels of MAIN.DAT.
            else if (item.kind == 'D' && labelsSeen == 11)
                out.push_back(item.bytes);
        }
        return out;
    }
    MemoryTape tape;
    CThreadManager manager;
    CRingBufferTM ring;
    MemoryTapeJob job;
};

} // namespace

TEST(TapeOutputJob, CSSMasterMarksEverySixthVideoSector)
{
    // Sectors 10-29 are VTS 1 (13 a navigation pack), 30-39 an HD title set; 40 sectors in all.
    std::vector<std::vector<uint8_t>> blocks;
    for (uint32_t s = 0; s < 40; ++s)
        blocks.push_back(Sector(s, s >= 10 && s != 13 ? 0xE0 : s == 13 ? 0xBB : 0x00));
    MemoryRun run;
    run.job.SetVOBLayout(VOBs(10, 29, 30, 39));
    run.job.SetFormatSpecification(kFormatDDP);
    run.job.SetCopyrightMaterial(true);
    run.job.SetHasCSS(true);
    run.job.SetImageCPR_MAI(1, 0, 0, 0); // byte 0 = 0x80
    run.Write(blocks);
    ASSERT_EQ(NimbrelError_GetError(), 0);

    std::vector<std::string> records = run.ImageRecords();
    ASSERT_EQ(records.size(), 3u) << run.tape.Shape();
    EXPECT_EQ(run.job.GetRecordSize(), 16u * 2054);
    std::string all;
    for (const std::string& r : records) {
        EXPECT_EQ(r.size(), 16u * 2054) << "a drive gets whole records";
        all += r;
    }
    // The video sectors of the title set, in order: 10, 11, 12, 14, ..., 29; the 1st, 7th, 13th
    // and 19th are marked.
    const std::set<uint32_t> marked{10, 17, 23, 29};
    for (uint32_t s = 0; s < 40; ++s) {
        SCOPED_TRACE(s);
        const auto* header = reinterpret_cast<const uint8_t*>(all.data() + s * 2054);
        const uint8_t* data = header + 6;
        uint32_t number;
        std::memcpy(&number, data, 4);
        EXPECT_EQ(number, s);
        if (s < 10 || s >= 30) {
            // Outside any VOB, and HD content, carry six zero bytes.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(header), 6), std::string(6, '\0'));
            EXPECT_EQ(data[20], 0x81);
            continue;
        }
        const bool mark = marked.count(s) != 0;
        EXPECT_EQ(header[0], mark ? 0x80 | 0x08 | 0x40 : 0x80 | 0x08);
        EXPECT_EQ(header[1], 1) << "the title set number of a CSS DDP master";
        EXPECT_EQ(data[20] & 0x30, mark ? 0x10 : 0x00) << "PES scrambling control";
    }
    // Past the image's 40th block the last record is zeros, not what the buffer held before.
    EXPECT_EQ(records[2].substr(8 * 2054), std::string(8 * 2054, '\0'));
}

TEST(TapeOutputJob, CopyrightBlocksWithoutDeviceSupportKeepZeroHeaders)
{
    std::vector<std::vector<uint8_t>> blocks;
    for (uint32_t s = 0; s < 20; ++s)
        blocks.push_back(Sector(s, 0xE0));
    MemoryRun run;
    run.job.SetVOBLayout(VOBs(0, 19, 100, 110));
    run.job.supports2054 = false;
    run.job.SetFormatSpecification(kFormatDDP);
    run.job.SetCopyrightMaterial(true);
    run.job.SetHasCSS(true);
    run.job.SetImageCPR_MAI(1, 0, 0, 0);
    run.Write(blocks);
    std::string all;
    for (const std::string& r : run.ImageRecords())
        all += r;
    ASSERT_EQ(all.size(), 2u * 16 * 2054);
    for (uint32_t s = 0; s < 20; ++s) {
        EXPECT_EQ(all.substr(s * 2054, 6), std::string(6, '\0')) << s;
        EXPECT_EQ(all.substr(s * 2054 + 6, 2048), std::string(blocks[s].begin(), blocks[s].end())) << s;
    }
}

TEST(TapeOutputJob, FooterOnlyForAGoodCopy)
{
    std::vector<std::vector<uint8_t>> blocks(5, std::vector<uint8_t>(2048, 7));
    for (int16_t code : {int16_t(0), int16_t(-34)}) {
        SCOPED_TRACE(code);
        MemoryRun run;
        run.job.SetFormatSpecification(kFormatDDP);
        run.Write(blocks, code);
        std::string shape = run.tape.Shape();
        // The image data, then a mark, EOF1 and EOF2, a mark, and the closing mark of the volume.
        const bool footer = shape.size() >= 5 && shape.substr(shape.size() - 5) == "MLLMM";
        EXPECT_EQ(footer, code == 0) << shape;
        EXPECT_EQ(run.tape.files.back(), "-") << "the image file is closed either way";
    }
}

TEST(TapeOutputJob, FreeRoomByDestination)
{
    using namespace DeviceTest;
    // A DLT drive: MODE SENSE answers the medium type.
    struct Case {
        uint8_t mediumType;
        uint32_t blocks;
    } cases[] = {{131, 4882800}, {132, 7324208}, {0x99, 9765616}};
    for (const Case& c : cases) {
        ScopedScript scripted;
        CFormatterHardDevice drive(CBlockOutputDevice::CreateBlockOutputDevice("/dev/sgT", "QUANTUM", "DLT8000",
                                                                               "0100", "SCSI", 1), 0);
        CTapeOutputJob job(nullptr, nullptr, nullptr);
        job.SetDevice(&drive);
        ASSERT_NE(job.GetTapeDevice(), nullptr);
        Reply sense;
        sense.dataIn = {11, c.mediumType, 0, 8, 0x7F, 0, 0, 0, 0, 0, 0x80, 0};
        job.begin(0);
        scripted.script->replies.push_back(sense);
        EXPECT_EQ(job.GetFreeSectors(), c.blocks) << int(c.mediumType);
        ASSERT_FALSE(scripted.script->sent.empty());
        EXPECT_EQ(scripted.script->sent.back().cdb[0], 0x1A) << "MODE SENSE(6)";
        job.end();
        job.SetDevice(nullptr);
    }
    // Tape-image files: the volume's room less ten blocks; a folder that is not there has none.
    DiscTest::TempDir dir;
    CFormatterFileDevice folder(CBlockOutputDevice::CreateDummyBlockOutputDevice(), 0);
    CTapeOutputJob job(nullptr, nullptr, nullptr);
    job.SetDevice(&folder);
    folder.SetCFURL(dir.path());
    EXPECT_GT(job.GetFreeSectors(), 0u);
    folder.SetCFURL("/nonexistent-folder/x/y");
    EXPECT_EQ(job.GetFreeSectors(), 0u);
    job.SetDevice(nullptr);
}
