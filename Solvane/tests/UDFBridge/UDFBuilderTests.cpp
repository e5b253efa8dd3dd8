// Layout and writing of the image builder on small trees, with the image kept in memory.
#include "Support/LException.h"
#include "UDFBridge/BlockSink.h"
#include "UDFBridge/ByteFields.h"
#include "UDFBridge/FileNode.h"
#include "UDFBridge/Filesys.h"
#include "UDFBridge/UDFBuilder.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "DiscTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace DiscBytes;

namespace {

using DiscTest::TempDir;

class MemorySink : public CBlockSink {
public:
    // Keeps the first `keep` bytes of the image and counts the rest.
    explicit MemorySink(size_t keep = SIZE_MAX) : keep(keep) {}
    unsigned long largestPiece() const override { return piece ? piece : CBlockSink::largestPiece(); }
    void getAndWaitForSpace(void*& pointer, unsigned long& granted, unsigned long requested) override
    {
        pending.assign(requested, 0xEE);
        pointer = pending.data();
        granted = requested;
    }
    void forwardWritePtr(unsigned long bytes) override
    {
        size_t room = image.size() < keep ? keep - image.size() : 0;
        image.insert(image.end(), pending.begin(), pending.begin() + long(std::min<size_t>(bytes, room)));
        handOvers.push_back(bytes);
        total += bytes;
    }
    const uint8_t* Sector(uint32_t n) const { return image.data() + size_t(n) * 2048; }
    std::vector<uint8_t> image;
    std::vector<uint8_t> pending;
    std::vector<unsigned long> handOvers;
    size_t keep;
    size_t total = 0;
    unsigned long piece = 0; // the largest piece it takes; 0: the sink's default
};

class RecordingHost : public CUDFBuilderHost {
public:
    explicit RecordingHost(MemorySink* sink = nullptr) : sink(sink) {}
    bool DoLayerswitch() override
    {
        switchedAt.push_back(sink ? sink->image.size() / 2048 : 0);
        return answer;
    }
    uint32_t GetLayer0Capacity() override { return capacity; }
    MemorySink* sink;
    std::vector<size_t> switchedAt;
    bool answer = true;
    uint32_t capacity = 0;
};

CFileNode* Find(CDirNode* dir, const char* name)
{
    for (CFileNode* c = dir->GetFirstChild(); c; c = c->GetNext())
        if (std::strcmp(c->GetFileNameC(), name) == 0)
            return c;
    return nullptr;
}

bool IsZero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

TEST(CUDFBuilderLayout, DescriptorSectorsWithAndWithoutJoliet)
{
    TempDir dir;
    DiscTest::WriteFile(dir / "src/file.txt", "abc");
    for (bool joliet : {false, true}) {
        MemorySink sink;
        CUDFBuilder builder(&sink);
        builder.SetDoJoliet(joliet);
        builder.AddContentOfFSRef(FSRef{dir / "src"}, false, true, false);
        builder.CreateDirectoryStructures();
        ASSERT_TRUE(builder.WriteImage());
        ASSERT_EQ(sink.image.size(), size_t(builder.GetMaxBlockPosition()) * 2048);
        uint32_t j = joliet ? 1 : 0;
        EXPECT_TRUE(IsZero(sink.Sector(0), 16 * 2048));
        EXPECT_EQ(sink.Sector(16)[0], 1);
        if (joliet) {
            EXPECT_EQ(sink.Sector(17)[0], 2);
        }
        EXPECT_EQ(sink.Sector(17 + j)[0], 255);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sink.Sector(18 + j) + 1), 5), "BEA01");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sink.Sector(19 + j) + 1), 5), "NSR02");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sink.Sector(20 + j) + 1), 5), "TEA01");
        const uint16_t tags[] = {1, 4, 5, 6, 7, 8};
        for (uint32_t s = 32; s <= 37; ++s) {
            EXPECT_EQ(GetLE16(sink.Sector(s)), tags[s - 32]);
            EXPECT_EQ(GetLE16(sink.Sector(s + 16)), GetLE16(sink.Sector(s)));
        }
        EXPECT_EQ(GetLE16(sink.Sector(64)), 9);
        EXPECT_EQ(GetLE16(sink.Sector(65)), 8);
        EXPECT_EQ(GetLE16(sink.Sector(256)), 2);
        uint32_t n = builder.GetMaxBlockPosition() - 1;
        EXPECT_EQ(n % 16, 15u);
        EXPECT_EQ(GetLE16(sink.Sector(n)), 2);
        EXPECT_EQ(GetLE32(sink.Sector(n) + 12), n);
        // An ISO path table of 10 bytes takes one sector: the root directory follows both tables.
        EXPECT_EQ(GetLE32(sink.Sector(16) + 140), 257u);
        EXPECT_EQ(GetBE32(sink.Sector(16) + 148), 258u);
        EXPECT_EQ(GetLE32(sink.Sector(16) + 158), joliet ? 261u : 259u);
        uint32_t p = builder.GetPartitionStart();
        EXPECT_EQ(GetLE16(sink.Sector(p)), 256);     // file set descriptor
        EXPECT_EQ(GetLE16(sink.Sector(p + 1)), 8);   // its terminator
        EXPECT_EQ(GetLE16(sink.Sector(p + 2)), 261); // root file entry
        EXPECT_EQ(GetLE16(sink.Sector(p + 3)), 257); // root identifiers
    }
}

TEST(CUDFBuilderLayout, MinimumSizeAndSmallFiles)
{
    TempDir dir;
    DiscTest::WriteFileOfSize(dir / "src/odd.bin", 2049, 9);
    DiscTest::WriteFile(dir / "src/empty.bin", "");
    MemorySink sink(2u << 20);
    CUDFBuilder builder(&sink);
    builder.SetMinSize(100000ULL * 2048);
    builder.AddContentOfFSRef(FSRef{dir / "src"}, false, true, false);
    builder.CreateDirectoryStructures();
    EXPECT_EQ(builder.GetMaxBlockPosition(), 100000u);
    EXPECT_EQ(builder.GetUDFSizeInSectors(), 100000u);
    ASSERT_TRUE(builder.WriteImage());
    EXPECT_EQ(sink.total, 100000u * 2048);

    CFileNode* empty = Find(builder.GetUDFRootDir(), "empty.bin");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(CUDFBuilder::Record(empty)->dataStart, 0u);
    EXPECT_EQ(CUDFBuilder::Record(empty)->dataStartAbsolute, 0u);
    CFileNode* odd = Find(builder.GetUDFRootDir(), "odd.bin");
    TFileLayoutRecord* record = CUDFBuilder::Record(odd);
    EXPECT_EQ(record->dataBlockCount, 2u);
    auto original = DiscTest::ReadFile(dir / "src/odd.bin");
    const uint8_t* data = sink.Sector(record->dataStartAbsolute);
    EXPECT_EQ(std::memcmp(data, original.data(), 2049), 0);
    EXPECT_TRUE(IsZero(data + 2049, 2047));
}

TEST(CUDFBuilderLayout, BackupAlignmentWithoutTitleTable)
{
    TempDir dir;
    // Not real IFOs: their title tables cannot be read, so the backups fall back to alignment.
    DiscTest::WriteFileOfSize(dir / "src/VIDEO_TS/VTS_01_0.IFO", 3 * 2048);
    DiscTest::WriteFileOfSize(dir / "src/VIDEO_TS/VTS_01_0.BUP", 3 * 2048);
    MemorySink sink;
    CUDFBuilder builder(&sink);
    builder.AddContentOfFSRef(FSRef{dir / "src"}, true, false, false);
    builder.CreateDirectoryStructures();
    CDirNode* video = builder.GetUDFRootDir()->GetFirstDirChild();
    auto* ifo = CUDFBuilder::Record(Find(video, "VTS_01_0.IFO"));
    auto* bup = CUDFBuilder::Record(Find(video, "VTS_01_0.BUP"));
    EXPECT_EQ(bup->dataStartAbsolute, ifo->dataStartAbsolute + 2 + 16);
    EXPECT_EQ(builder.GetMaxVideoTSBlockCount(), 6u);
    ASSERT_TRUE(builder.WriteImage());
    EXPECT_EQ(sink.image.size(), size_t(builder.GetMaxBlockPosition()) * 2048);
}

TEST(CUDFBuilderLayout, DVDROMLayerBreakCandidates)
{
    TempDir dir;
    DiscTest::WriteFileOfSize(dir / "src/big.bin", 40 * 2048);
    DiscTest::WriteFile(dir / "src/Sub/small.txt", "s");
    RecordingHost host;
    CUDFBuilder builder(nullptr, &host);
    builder.AddContentOfFSRef(FSRef{dir / "src"}, false, true, false);
    builder.CreateDirectoryStructures(); // a first layout to learn where big.bin lands
    uint32_t start = CUDFBuilder::Record(Find(builder.GetUDFRootDir(), "big.bin"))->dataStartAbsolute;
    host.capacity = start + 20 + 17;
    builder.CreateDirectoryStructures();
    auto& candidates = builder.DVDROMLayerBreakArray();
    ASSERT_EQ(candidates.size(), 3u);
    bool within = false;
    for (auto& c : candidates) {
        if (c.name == "big.bin(Within)") {
            within = true;
            EXPECT_EQ(c.sector, start + 20);
            EXPECT_EQ(c.path, "/");
        }
        if (c.name == "small.txt") {
            EXPECT_EQ(c.path, "/Sub");
        }
    }
    EXPECT_TRUE(within);
}

TEST(CUDFBuilderWriting, LayerSwitchRule)
{
    MemorySink sink;
    RecordingHost host(&sink);
    CUDFBuilder builder(&sink, &host);
    uint32_t sector = 32;
    std::vector<uint32_t> bits;
    builder.SetLayerSwitchPos(sector, bits); // nothing laid out: the image has no size
    std::vector<uint8_t> data(10 * 2048, 7);
    builder.WriteMulti2048BlocksAtPos(data.data(), 2048, 0);
    EXPECT_TRUE(host.switchedAt.empty());

    // Lay out a small image, arm a switch 3 sectors into a 10-sector write.
    TempDir dir;
    DiscTest::WriteFile(dir / "src/f", "x");
    builder.AddContentOfFSRef(FSRef{dir / "src"}, false, true, false);
    builder.SetMinSize(2000 * 2048); // room for switch sectors behind the data
    builder.CreateDirectoryStructures();
    sink.image.clear();
    sink.handOvers.clear();
    uint32_t position = 0;
    ASSERT_TRUE(builder.WriteDVDHeader(position));
    uint32_t at = builder.GetCurrentBlockPosition();
    uint32_t switchSector = (at + 16) / 16 * 16 + 3; // aligned down to a 16-sector group below
    uint32_t requested = switchSector;
    builder.SetLayerSwitchPos(requested, bits);
    EXPECT_EQ(requested % 16, 0u);
    EXPECT_EQ(requested, switchSector - 3);
    builder.WriteMulti2048BlocksAtPos(data.data(), 2048, requested - 3); // pads, then writes up to the switch
    size_t before = sink.handOvers.size();
    builder.WriteBlock(data.data(), 10 * 2048);
    ASSERT_EQ(host.switchedAt.size(), 1u);
    EXPECT_EQ(host.switchedAt[0], requested);
    ASSERT_GE(sink.handOvers.size(), before + 2);
    EXPECT_EQ(sink.handOvers[before], 2u * 2048);  // the two sectors left before the switch
    EXPECT_EQ(sink.handOvers[before + 1], 8u * 2048);

    // A switch sector equal to the current position switches before anything is handed over.
    uint32_t now = builder.GetCurrentBlockPosition();
    uint32_t aligned = (now + 15) / 16 * 16;
    builder.WriteMulti2048BlocksAtPos(data.data(), 0, aligned);
    ASSERT_EQ(builder.GetCurrentBlockPosition(), aligned);
    uint32_t same = aligned;
    builder.SetLayerSwitchPos(same, bits);
    size_t sizeBefore = sink.image.size();
    builder.WriteBlock(data.data(), 2048);
    ASSERT_EQ(host.switchedAt.size(), 2u);
    EXPECT_EQ(host.switchedAt[1], sizeBefore / 2048);

    // A refused media change stops the writing.
    host.answer = false;
    uint32_t next = (builder.GetCurrentBlockPosition() + 16) / 16 * 16;
    builder.SetLayerSwitchPos(next, bits);
    builder.WriteMulti2048BlocksAtPos(data.data(), 0, next - 1);
    try {
        builder.WriteBlock(data.data(), 4 * 2048);
        FAIL() << "writing went on";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), -27);
    }
}

TEST(CUDFBuilderWriting, PositionsAndPadding)
{
    MemorySink sink;
    CUDFBuilder builder(&sink);
    std::vector<uint8_t> data(40 * 2048, 3);
    builder.WriteMulti2048BlocksAtPos(data.data(), 5000, 2); // 2 zero sectors, then 3 sectors
    EXPECT_EQ(builder.GetCurrentBlockPosition(), 5u);
    EXPECT_TRUE(IsZero(sink.Sector(0), 4096));
    EXPECT_TRUE(IsZero(sink.Sector(4) + 904, 2048 - 904));
    builder.WriteMulti2048BlocksAtPos(data.data(), 2048, 1); // behind: written at the current position
    EXPECT_EQ(builder.GetCurrentBlockPosition(), 6u);
    EXPECT_EQ(sink.Sector(5)[0], 3);
    sink.handOvers.clear();
    builder.WriteMulti2048BlocksAtPos(data.data(), 40 * 2048, 6);
    for (unsigned long piece : sink.handOvers)
        EXPECT_LE(piece, 16384u);
    builder.WriteEmptyBlock(4096);
    EXPECT_EQ(builder.GetCurrentBlockPosition(), 48u);
    EXPECT_EQ(builder.WriteBlock(data.data(), 0), 0u);
}

TEST(CUDFBuilderWriting, LayerSwitchShiftsFiles)
{
    TempDir dir;
    DiscTest::WriteFileOfSize(dir / "src/a.bin", 100 * 2048);
    CUDFBuilder builder;
    builder.AddContentOfFSRef(FSRef{dir / "src"}, false, true, false);
    builder.CreateDirectoryStructures();
    auto* record = CUDFBuilder::Record(Find(builder.GetUDFRootDir(), "a.bin"));
    uint32_t start = record->dataStartAbsolute;
    uint32_t sector = start + 37; // 37 mod 16 = 5 plus the start's own remainder
    uint32_t r = sector % 16;
    std::vector<uint32_t> bits = {sector, sector + 100};
    builder.SetSimulatedLayerSwitchPos(sector, bits);
    EXPECT_EQ(sector % 16, 0u);
    EXPECT_EQ(record->dataStartAbsolute, start - r);
    EXPECT_EQ(bits[1], sector + 100);
    uint32_t aligned = sector;
    builder.SetSimulatedLayerSwitchPos(aligned, bits);
    EXPECT_EQ(record->dataStartAbsolute, start - r); // already aligned: nothing moves
    uint32_t beyond = builder.GetMaxBlockPosition() + 1;
    builder.GetLayerSwitchPosForNimbrel(beyond);
    EXPECT_EQ(beyond, builder.GetMaxBlockPosition() + 1);
}

class MemorySource : public CBlockSource {
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}
    int getAndWaitForData(unsigned char*& pointer, unsigned long& granted, unsigned long requested) override
    {
        if (offset >= data.size())
            return -39;
        granted = std::min<unsigned long>(requested, data.size() - offset);
        pointer = data.data() + offset;
        return 0;
    }
    void forwardReadPtr(unsigned long bytes) override { offset += bytes; }
    std::vector<uint8_t> data;
    size_t offset = 0;
};

TEST(CUDFBuilderWriting, StreamedFilesComeFromTheInput)
{
    std::vector<uint8_t> stream(5 * 2048);
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = uint8_t(i * 13);
    MemorySink sink;
    MemorySource source(stream);
    CUDFBuilder builder(&sink);
    builder.SetInputRingBuffer(&source);
    builder.AddArray({DVDFilePointer(u"VIDEO_TS.IFO", 0, 2), DVDFilePointer(u"VTS_01_1.VOB", 2, 3)});
    builder.CreateDirectoryStructures();
    ASSERT_TRUE(builder.WriteImage());
    CDirNode* video = builder.GetUDFRootDir()->GetFirstDirChild();
    auto* vob = CUDFBuilder::Record(Find(video, "VTS_01_1.VOB"));
    EXPECT_EQ(std::memcmp(sink.Sector(vob->dataStartAbsolute), stream.data() + 2 * 2048, 3 * 2048), 0);

    // Input that ends early stops the writing with its code.
    MemorySink sink2;
    MemorySource shorter(std::vector<uint8_t>(stream.begin(), stream.begin() + 3 * 2048));
    CUDFBuilder again(&sink2);
    again.SetInputRingBuffer(&shorter);
    again.AddArray({DVDFilePointer(u"VIDEO_TS.IFO", 0, 2), DVDFilePointer(u"VTS_01_1.VOB", 2, 3)});
    again.CreateDirectoryStructures();
    try {
        again.WriteImage();
        FAIL() << "short input accepted";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), -39);
    }
}

// A source that, on its second request, stands for another part of the run recording an error
// while the data still comes.
class SourceWithErrorMeanwhile : public MemorySource {
public:
    using MemorySource::MemorySource;
    int getAndWaitForData(unsigned char*& pointer, unsigned long& granted, unsigned long requested) override
    {
        if (++requests == 2)
            NimbrelError_SetError(-34);
        return MemorySource::getAndWaitForData(pointer, granted, requested);
    }
    int requests = 0;
};

TEST(CUDFBuilderWriting, StreamedFilesStopAtTheRunsFirstErrorAndRecordTheirOwn)
{
    struct Reset {
        Reset() { NimbrelError_Reset(); }
        ~Reset() { NimbrelError_Reset(); }
    } reset;
    // 40 sectors stream in pieces of 32: the second piece is asked for after the error.
    const std::vector<uint8_t> stream(40 * 2048, 0x5A);
    const auto write = [](CBlockSource& source) -> long {
        MemorySink sink;
        CUDFBuilder builder(&sink);
        builder.SetInputRingBuffer(&source);
        builder.AddArray({DVDFilePointer(u"VIDEO_TS.IFO", 0, 2), DVDFilePointer(u"VTS_01_1.VOB", 2, 38)});
        builder.CreateDirectoryStructures();
        try {
            builder.WriteImage();
        } catch (const LException& e) {
            return e.GetErrorCode();
        }
        return 0;
    };
    SourceWithErrorMeanwhile meanwhile(stream);
    EXPECT_EQ(write(meanwhile), -34);
    EXPECT_EQ(meanwhile.offset, 2u * 2048) << "nothing was taken after the error";
    EXPECT_EQ(NimbrelError_GetError(), -34);

    // The input's own failure is recorded as the run's error.
    NimbrelError_Reset();
    MemorySource shorter(std::vector<uint8_t>(stream.begin(), stream.begin() + 3 * 2048));
    EXPECT_EQ(write(shorter), -39);
    EXPECT_EQ(NimbrelError_GetError(), -39);
}

TEST(CUDFBuilderWriting, CancelStopsTheCalls)
{
    TempDir dir;
    DiscTest::WriteFile(dir / "src/a", "a");
    MemorySink sink;
    CUDFBuilder builder(&sink);
    builder.AddContentOfFSRef(FSRef{dir / "src"}, false, true, false);
    builder.CreateDirectoryStructures();
    builder.CancelCurrentOperation();
    uint32_t position = 0;
    EXPECT_FALSE(builder.WriteDVDHeader(position));
    CUDFBuilder empty(&sink);
    EXPECT_FALSE(empty.WriteDVDHeader(position)); // no tree
}

TEST(CUDFBuilderWriting, FileChangedOnDiskIsAnError)
{
    TempDir dir;
    DiscTest::WriteFileOfSize(dir / "src/shrinks.bin", 10 * 2048);
    MemorySink sink;
    CUDFBuilder builder(&sink);
    builder.AddContentOfFSRef(FSRef{dir / "src"}, false, true, false);
    builder.CreateDirectoryStructures();
    DiscTest::WriteFileOfSize(dir / "src/shrinks.bin", 3 * 2048);
    try {
        builder.WriteImage();
        FAIL() << "a shorter file went into the image";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), -39);
    }
}

} // namespace

#include "Support/FileCache.h"

namespace {

// A file copied from disk goes to the sink in pieces as large as the sink takes (whole sectors), its
// last sector padded with zeros: the same bytes whatever the piece.
TEST(CUDFBuilderWriting, FilesAreCopiedInTheSinksLargestPieces)
{
    TempDir dir;
    constexpr size_t kSize = 3 * (1u << 20) + 5000; // three whole pieces of 1 MiB and an odd tail
    DiscTest::WriteFileOfSize(dir / "src/VIDEO_TS/VTS_01_1.VOB", kSize, 7);
    const auto original = DiscTest::ReadFile(dir / "src/VIDEO_TS/VTS_01_1.VOB");
    const struct {
        unsigned long piece;
        unsigned long expected; // the largest hand-over seen
    } cases[] = {
        {0, 16384},                 // the default of a sink that says nothing
        {1u << 20, 1u << 20},       // the formatter ring's quarter of its spare area
        {5000, 4096},               // cut to whole sectors
        {100, 2048},                // never below one sector
    };
    for (const auto& c : cases) {
        MemorySink sink;
        sink.piece = c.piece;
        CUDFBuilder builder(&sink);
        builder.AddContentOfFSRef(FSRef{dir / "src"}, true, false, false);
        builder.CreateDirectoryStructures();
        ASSERT_TRUE(builder.WriteImage()) << c.piece;
        CFileNode* folder = Find(builder.GetUDFRootDir(), "VIDEO_TS");
        ASSERT_NE(folder, nullptr);
        CFileNode* vob = Find(static_cast<CDirNode*>(folder), "VTS_01_1.VOB");
        ASSERT_NE(vob, nullptr);
        // The hand-overs that carry the file's sectors.
        const size_t start = size_t(CUDFBuilder::Record(vob)->dataStartAbsolute) * 2048;
        const size_t end = start + (kSize + 2047) / 2048 * 2048;
        size_t at = 0, largest = 0, covered = 0;
        for (unsigned long bytes : sink.handOvers) {
            if (at >= start && at < end) {
                largest = std::max<size_t>(largest, bytes);
                covered += bytes;
            }
            at += bytes;
        }
        EXPECT_EQ(largest, c.expected) << c.piece;
        EXPECT_EQ(covered, end - start) << c.piece;
        const uint8_t* data = sink.Sector(CUDFBuilder::Record(vob)->dataStartAbsolute);
        EXPECT_EQ(std::memcmp(data, original.data(), kSize), 0) << c.piece;
        EXPECT_TRUE(IsZero(data + kSize, 2048 - kSize % 2048)) << c.piece;
    }
}

TEST(CUDFBuilderWriting, CachedSmallFilesGiveTheSameImage)
{
    TempDir dir;
    DiscTest::WriteFileOfSize(dir / "src/VIDEO_TS/VIDEO_TS.IFO", 3 * 2048, 1);
    DiscTest::WriteFileOfSize(dir / "src/VIDEO_TS/VIDEO_TS.VOB", 5000, 2);
    DiscTest::WriteFileOfSize(dir / "src/VIDEO_TS/VIDEO_TS.BUP", 3 * 2048, 3);
    DiscTest::WriteFileOfSize(dir / "src/Extras/a.txt", 100, 4);
    DiscTest::WriteFileOfSize(dir / "src/Extras/b.bin", 30000, 5);
    DiscTest::WriteFileOfSize(dir / "src/Extras/c.txt", 20480, 6);
    // The file data, from the first data sector to the end (the structures before it carry the
    // recording time, which may differ between the two runs).
    std::vector<uint8_t> images[2];
    for (int cached = 0; cached < 2; ++cached) {
        MemorySink sink;
        CUDFBuilder builder(&sink);
        builder.AddContentOfFSRef(FSRef{dir / "src"}, true, false, false);
        builder.AddContentOfFSRef(FSRef{dir / "src/Extras"}, false, true, false);
        builder.CreateDirectoryStructures();
        if (cached) {
            CFileCache::StartCache(dir / "");
            builder.CacheSmallFiles();
            // The files' contents change on disk: only the cache still has the old bytes.
            DiscTest::WriteFileOfSize(dir / "src/Extras/a.txt", 100, 99);
        }
        ASSERT_TRUE(builder.WriteImage());
        CFileCache::StopCache();
        uint32_t firstData = UINT32_MAX;
        for (CFileNode* node = builder.GetUDFRootDir(); node; node = node->GetNextRecursive())
            if (!node->IsDir() && CUDFBuilder::Record(node)->dataStartAbsolute)
                firstData = std::min(firstData, CUDFBuilder::Record(node)->dataStartAbsolute);
        ASSERT_LT(size_t(firstData) * 2048, sink.image.size());
        images[cached].assign(sink.image.begin() + long(firstData) * 2048, sink.image.end());
    }
    EXPECT_EQ(images[0], images[1]);
}

} // namespace

namespace {

// A VMG IFO with only what the layout reads: the title table's sector at byte 196 and the table.
std::string FakeVMGIFO(bool hd, const std::vector<std::pair<int, uint32_t>>& titleSetStarts, size_t sectors)
{
    std::string ifo(sectors * 2048, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            ifo[at + size_t(i)] = char(v >> (24 - 8 * i));
    };
    put32(196, 1);
    ifo[2048] = 0;
    ifo[2049] = char(titleSetStarts.size());
    size_t entry = 2048 + 8;
    for (auto [titleSet, start] : titleSetStarts) {
        if (hd) {
            ifo[entry + 11] = 1; // first title of its title set
            put32(entry + 12, start);
            entry += 16;
        } else {
            ifo[entry + 6] = char(titleSet);
            ifo[entry + 7] = 1;
            put32(entry + 8, start);
            entry += 12;
        }
    }
    return ifo;
}

TEST(CUDFBuilderLayout, BackupsEndWhereTheNextTitleSetStarts)
{
    TempDir dir;
    // Title set 2 listed before title set 1: the starts are kept by title-set number.
    DiscTest::WriteFile(dir / "sd/VIDEO_TS/VIDEO_TS.IFO", FakeVMGIFO(false, {{2, 60}, {1, 20}}, 2));
    DiscTest::WriteFileOfSize(dir / "sd/VIDEO_TS/VIDEO_TS.BUP", 2 * 2048);
    DiscTest::WriteFileOfSize(dir / "sd/VIDEO_TS/VTS_01_0.IFO", 2 * 2048);
    DiscTest::WriteFileOfSize(dir / "sd/VIDEO_TS/VTS_01_1.VOB", 10 * 2048);
    DiscTest::WriteFileOfSize(dir / "sd/VIDEO_TS/VTS_01_0.BUP", 2 * 2048);
    DiscTest::WriteFileOfSize(dir / "sd/VIDEO_TS/VTS_02_0.IFO", 2 * 2048);
    DiscTest::WriteFileOfSize(dir / "sd/VIDEO_TS/VTS_02_1.VOB", 4 * 2048);
    DiscTest::WriteFileOfSize(dir / "sd/VIDEO_TS/VTS_02_0.BUP", 2 * 2048);
    CUDFBuilder builder;
    builder.AddContentOfFSRef(FSRef{dir / "sd"}, true, false, false);
    builder.CreateDirectoryStructures();
    CDirNode* video = builder.GetUDFRootDir()->GetFirstDirChild();
    auto start = [&](const char* name) { return CUDFBuilder::Record(Find(video, name))->dataStartAbsolute; };
    uint32_t vmg = start("VIDEO_TS.IFO");
    EXPECT_EQ(start("VIDEO_TS.BUP"), vmg + 20 - 2);
    EXPECT_EQ(start("VTS_01_0.IFO"), vmg + 20);
    EXPECT_EQ(start("VTS_01_1.VOB"), vmg + 22);
    EXPECT_EQ(start("VTS_01_0.BUP"), vmg + 60 - 2);
    EXPECT_EQ(start("VTS_02_0.IFO"), vmg + 60);
    // The last backup has no next title set: it keeps clear of its IFO's 16-sector group.
    uint32_t lastIFOEnd = vmg + 61, expected = vmg + 66;
    if (expected / 16 == lastIFOEnd / 16)
        expected = (expected / 16 + 1) * 16;
    if (expected - lastIFOEnd <= 15)
        expected = lastIFOEnd + 16;
    EXPECT_EQ(start("VTS_02_0.BUP"), expected);

    // A table that would put a backup over placed data is not followed.
    DiscTest::WriteFile(dir / "bad/VIDEO_TS/VIDEO_TS.IFO", FakeVMGIFO(false, {{1, 1}}, 2));
    DiscTest::WriteFileOfSize(dir / "bad/VIDEO_TS/VIDEO_TS.BUP", 2 * 2048);
    DiscTest::WriteFileOfSize(dir / "bad/VIDEO_TS/VIDEO_TS.VOB", 40 * 2048);
    CUDFBuilder bad;
    bad.AddContentOfFSRef(FSRef{dir / "bad"}, true, false, false);
    bad.CreateDirectoryStructures();
    CDirNode* badVideo = bad.GetUDFRootDir()->GetFirstDirChild();
    auto* vob = CUDFBuilder::Record(Find(badVideo, "VIDEO_TS.VOB"));
    auto* bup = CUDFBuilder::Record(Find(badVideo, "VIDEO_TS.BUP"));
    EXPECT_GE(bup->dataStartAbsolute, vob->dataStartAbsolute + vob->dataBlockCount);

    // HD: the table's 16-byte entries, title-set number after "HV".
    DiscTest::WriteFile(dir / "hd/HVDVD_TS/HV000I01.IFO", FakeVMGIFO(true, {{1, 30}}, 2));
    DiscTest::WriteFileOfSize(dir / "hd/HVDVD_TS/HV000I01.BUP", 2 * 2048);
    DiscTest::WriteFileOfSize(dir / "hd/HVDVD_TS/HV001I01.IFO", 2 * 2048);
    DiscTest::WriteFileOfSize(dir / "hd/HVDVD_TS/HV001T01.EVO", 8 * 2048);
    CUDFBuilder hd;
    hd.AddContentOfFSRef(FSRef{dir / "hd"}, true, false, false);
    hd.CreateDirectoryStructures();
    CDirNode* hvdvd = hd.GetUDFRootDir()->GetFirstDirChild();
    uint32_t hdVMG = CUDFBuilder::Record(Find(hvdvd, "HV000I01.IFO"))->dataStartAbsolute;
    EXPECT_EQ(CUDFBuilder::Record(Find(hvdvd, "HV000I01.BUP"))->dataStartAbsolute, hdVMG + 28);
    EXPECT_EQ(CUDFBuilder::Record(Find(hvdvd, "HV001I01.IFO"))->dataStartAbsolute, hdVMG + 30);
    EXPECT_EQ(hd.GetMaxVideoTSBlockCount(), 14u);
}

} // namespace
