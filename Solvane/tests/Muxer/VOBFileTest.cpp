#include "Muxer/VOBFile.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Muxer/DVDMuxer.h"
#include "MuxerFakeAssets.h"
#include "MuxerFileBytes.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const uint8_t* data, size_t size)
{
    return Bytes(data, data + size);
}

// The SCR of a pack header decoded as ISO/IEC 13818-1 lays it out, checking every marker bit.
struct DecodedSCR {
    uint64_t base;
    uint32_t extension;
};
DecodedSCR decodeSCR(const uint8_t* s)
{
    EXPECT_EQ(s[0] >> 6, 1) << "'01' prefix";
    EXPECT_TRUE(s[0] & 0x04);
    EXPECT_TRUE(s[2] & 0x04);
    EXPECT_TRUE(s[4] & 0x04);
    EXPECT_TRUE(s[5] & 0x01);
    const uint64_t base = (uint64_t((s[0] >> 3) & 7) << 30) | (uint64_t(s[0] & 3) << 28) | (uint64_t(s[1]) << 20) |
                          (uint64_t(s[2] >> 3) << 15) | (uint64_t(s[2] & 3) << 13) | (uint64_t(s[3]) << 5) |
                          uint64_t(s[4] >> 3);
    const uint32_t extension = (uint32_t(s[4] & 3) << 7) | uint32_t(s[5] >> 1);
    return {base, extension};
}

using MuxerTest::codeOf;
using MuxerTest::readAt;
using MuxerTest::sizeOf;

// A writer over "VTS_01_<digit>.VOB" in a temporary folder, with the angle-0 record that carries
// the byte clock.
class VOBFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        muxer.m_pVideoMuxInfoArray[0] = new VIDEO_MUXINFO_STRUCT;
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    std::unique_ptr<CVOBFile> open(const char* name = "VTS_01_1.VOB", uint64_t initPos = 0)
    {
        file = std::make_unique<CStdFile>(path(name).c_str(), CStdFile::kModeCreateTruncate);
        EXPECT_TRUE(file->IsOpen());
        return std::make_unique<CVOBFile>(file.get(), &muxer, initPos);
    }
    void setClock(uint64_t clock) { muxer.m_pVideoMuxInfoArray[0]->nNumBytesWritten = clock; }

    QTemporaryDir dir;
    CDVDMuxer muxer;
    std::unique_ptr<CStdFile> file;
};

TEST_F(VOBFileTest, PackHeaderAtTheByteClock)
{
    auto vob = open();
    setClock(0);
    EXPECT_EQ(vob->CreatePackHeader(0), 0.0);
    EXPECT_EQ(bytesOf(vob->GetPackHeader(), 14),
              (Bytes{0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8}));

    // One pack at 1,260,000 bytes per second: 43,885.71 ticks of 27 MHz.
    setClock(2048);
    EXPECT_NEAR(vob->CreatePackHeader(1), 43885.714, 0.001);
    DecodedSCR scr = decodeSCR(vob->GetPackHeader() + 4);
    EXPECT_EQ(scr.base, 146u);
    EXPECT_EQ(scr.extension, 86u);
    EXPECT_EQ(bytesOf(vob->GetDSIData(0), 4), (Bytes{0, 0, 0, 146})) << "NV_PCK_SCR of a navigation pack";
    EXPECT_EQ(bytesOf(vob->GetPackHeader() + 10, 4), (Bytes{0x01, 0x89, 0xC3, 0xF8}));

    // A large clock fills every SCR bit field: 10 GB at 1,000,000 bytes per second.
    vob->SetMuxRateBytes(1000000.0);
    const uint64_t clock = 10000000000ull;
    setClock(clock);
    const double t = vob->CreatePackHeader(0);
    EXPECT_DOUBLE_EQ(t, double(clock) * 27.0);
    scr = decodeSCR(vob->GetPackHeader() + 4);
    EXPECT_EQ(scr.base, uint64_t(t / 300));
    EXPECT_EQ(scr.extension, 0u);
}

TEST_F(VOBFileTest, TheSCROfAnAngleMustGrow)
{
    auto vob = open();
    setClock(2048);
    vob->CreatePackHeader(0);
    EXPECT_EQ(codeOf([&] { vob->CreatePackHeader(0); }), int32_t(0xC1070031));
    setClock(0);
    EXPECT_EQ(codeOf([&] { vob->CreatePackHeader(0); }), 0) << "a base of 0 always passes";

    // Under a VOB offset the clock restarts; a clock below the offset is refused.
    vob->SetVOBOffset(4096, 0);
    setClock(6144);
    vob->CreatePackHeader(0);
    EXPECT_EQ(decodeSCR(vob->GetPackHeader() + 4).base, 146u);
    setClock(2048);
    EXPECT_EQ(codeOf([&] { vob->CreatePackHeader(0); }), int32_t(0xC1070031));

    uint8_t pack[14] = {};
    vob->SetVOBOffset(0, 0);
    vob->ModifySCRField(2048, pack);
    EXPECT_EQ(decodeSCR(pack + 4).base, 146u);
    EXPECT_EQ(decodeSCR(pack + 4).extension, 86u);
}

TEST_F(VOBFileTest, SystemHeaderCarriesTheAudioBound)
{
    auto vob = open();
    Bytes expected{0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x00, 0xE1, 0x7F,
                   0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
    EXPECT_EQ(bytesOf(vob->GetSystemHeader(), 24), expected);
    vob->SetSysHdrAudioBound(3);
    expected[9] = 0x0C;
    EXPECT_EQ(bytesOf(vob->GetSystemHeader(), 24), expected);
    // audio_bound is the upper six bits; fixed_flag and CSPS_flag stay clear.
    EXPECT_EQ(vob->GetSystemHeader()[9] >> 2, 3);
}

TEST_F(VOBFileTest, PaddingPacketsAndPacks)
{
    auto vob = open();
    setClock(0);
    vob->WritePaddingPack();
    EXPECT_EQ(vob->GetOutFilePos(), 2048u);
    EXPECT_EQ(vob->GetVOBU_LB_Counter(), 1u);
    const Bytes pack = readAt(path("VTS_01_1.VOB"), 0, 2048);
    ASSERT_EQ(pack.size(), 2048u);
    EXPECT_EQ(Bytes(pack.begin() + 14, pack.begin() + 20), (Bytes{0x00, 0x00, 0x01, 0xBE, 0x07, 0xEC}));
    EXPECT_EQ(std::count(pack.begin() + 20, pack.end(), 0xFF), 2028);
    EXPECT_EQ(muxer.m_pVideoMuxInfoArray[0]->nNumBytesWritten, 0u) << "the byte clock is the multiplexer's";

    // A short padding packet ending a pack, with its copy.
    vob->SetOutFilePos(4096 - 8);
    uint8_t copy[8] = {};
    vob->WritePaddingPacket(8, copy);
    const Bytes eight{0x00, 0x00, 0x01, 0xBE, 0x00, 0x02, 0xFF, 0xFF};
    EXPECT_EQ(bytesOf(copy, 8), eight);
    EXPECT_EQ(readAt(path("VTS_01_1.VOB"), 4096 - 8, 8), eight);
    EXPECT_EQ(vob->GetOutFilePos(), 4096u);

    // A packet that leaves the position inside a pack, or one shorter than its own header.
    EXPECT_EQ(codeOf([&] { vob->WritePaddingPacket(10, nullptr); }), int32_t(0xC107006B));
    EXPECT_EQ(codeOf([&] { vob->WritePaddingPacket(4, nullptr); }), int32_t(0xC107006B));
}

TEST_F(VOBFileTest, SplitsAtTheBoundaryAndPatchesReachTheFirstFile)
{
    muxer.m_bSplitVobFile = 1;
    auto vob = open();
    uint8_t pack[2048];
    std::memset(pack, 0x11, sizeof(pack));
    // The last pack of the first file, then the first of the second (the file stays sparse).
    vob->Write(pack, 2048, kVOBSplitSize - 2048, 1);
    EXPECT_EQ(vob->GetNumVOBFiles(), 1u);
    std::memset(pack, 0x22, sizeof(pack));
    vob->Write(pack, 2048, kVOBSplitSize, 1);
    ASSERT_EQ(vob->GetNumVOBFiles(), 2u);
    EXPECT_TRUE(vob->IsFileSplit());
    EXPECT_EQ(vob->GetNextSplitPos(), 2 * kVOBSplitSize);
    EXPECT_EQ(std::string(vob->GetVOBFileHandle(1)->GetPath()), path("VTS_01_2.VOB"));
    EXPECT_EQ(std::string(vob->GetVOBFileHandle(0)->GetPath()), path("VTS_01_1.VOB")) << "the first path is kept";
    EXPECT_EQ(sizeOf(path("VTS_01_1.VOB")), kVOBSplitSize);
    EXPECT_EQ(readAt(path("VTS_01_2.VOB"), 0, 2048), Bytes(2048, 0x22));

    // Later writes and patches go by position: the second file's next pack, and a patch of the
    // first file's last pack.
    const uint8_t patch[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    vob->Write(patch, 4, kVOBSplitSize + 2048, 1);
    vob->Write(patch, 4, kVOBSplitSize - 2048 + 45, 0);
    EXPECT_EQ(vob->GetNumVOBFiles(), 2u);
    EXPECT_EQ(readAt(path("VTS_01_2.VOB"), 2048, 4), bytesOf(patch, 4));
    EXPECT_EQ(readAt(path("VTS_01_1.VOB"), kVOBSplitSize - 2048 + 45, 4), bytesOf(patch, 4));
    EXPECT_EQ(sizeOf(path("VTS_01_1.VOB")), kVOBSplitSize);

    // A position past the files made is an internal error.
    EXPECT_EQ(codeOf([&] { vob->Write(patch, 4, 3 * kVOBSplitSize, 0); }), int32_t(0xC107006B));

    // Continuation files are plain data: readable and writable, never executable.
    struct stat st {};
    ASSERT_EQ(::stat(path("VTS_01_2.VOB").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);

    // At the end the first file is reopened read-only; the writer's own files close with it.
    EXPECT_EQ(vob->ReopenAsReadOnly(), 0);
    EXPECT_FALSE(file->IsWritable());
    EXPECT_TRUE(file->IsOpen());
}

TEST_F(VOBFileTest, SplittingOffStopsAtTheBoundary)
{
    muxer.m_bSplitVobFile = 0;
    auto vob = open();
    uint8_t pack[2048] = {};
    vob->Write(pack, 2048, kVOBSplitSize - 2048, 1);
    EXPECT_EQ(codeOf([&] { vob->Write(pack, 2048, kVOBSplitSize, 1); }), int32_t(0xC1070030));
    EXPECT_EQ(vob->GetNumVOBFiles(), 1u);
    EXPECT_EQ(sizeOf(path("VTS_01_1.VOB")), kVOBSplitSize) << "nothing of the refused pack is written";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("VTS_01_2.VOB"))));
}

TEST_F(VOBFileTest, NextFileNames)
{
    struct Case {
        const char* name;
        int32_t code;
        const char* next;
    };
    const Case cases[] = {
        {"VTS_01_1.VOB", 0, "VTS_01_2.VOB"},
        {"VTS_07_8.VOB", 0, "VTS_07_9.VOB"},
        {"VTS_01_9.VOB", int32_t(0xC107006C), nullptr}, // past digit 9
        {"VTS_01_-.VOB", 123, nullptr},                 // no digit before the extension
        {"VOB", 123, nullptr},                          // shorter than a digit and ".VOB"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto vob = open("VTS_01_1.VOB");
        const std::string from = path(c.name);
        CStdFile* next = nullptr;
        EXPECT_EQ(codeOf([&] { next = vob->CreateNewVOBFile(c.name[3] ? from.c_str() : c.name); }), c.code);
        if (c.next) {
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(std::string(next->GetPath()), path(c.next));
            EXPECT_EQ(vob->GetNumVOBFiles(), 2u);
        } else {
            EXPECT_EQ(vob->GetNumVOBFiles(), 1u);
        }
    }

    // A split from the file of digit 9 fails with the 9 GB limit and writes nothing.
    muxer.m_bSplitVobFile = 1;
    auto vob = open("VTS_01_9.VOB");
    uint8_t pack[2048] = {};
    EXPECT_EQ(codeOf([&] { vob->Write(pack, 2048, kVOBSplitSize, 1); }), int32_t(0xC107006C));
    EXPECT_EQ(sizeOf(path("VTS_01_9.VOB")), 0u);
}

TEST_F(VOBFileTest, MissingFileOrMultiplexer)
{
    CStdFile f(path("x.VOB").c_str(), CStdFile::kModeCreateTruncate);
    EXPECT_EQ(codeOf([&] { CVOBFile vob(nullptr, &muxer, 0); }), int32_t(0xC10C0004));
    EXPECT_EQ(codeOf([&] { CVOBFile vob(&f, nullptr, 0); }), int32_t(0xC10C0004));
    CVOBFile vob(&f, &muxer, 4096);
    EXPECT_EQ(vob.GetOutFilePos(), 4096u);
    EXPECT_EQ(codeOf([&] { vob.Write(nullptr, 4, 0, 0); }), int32_t(0xC107006B));
}

// A session gathers the packs in memory and writes them a megabyte at a time; whatever order the
// writes come in (packs one after another, patches of gathered and of written bytes, writes across the
// gathered start, packs past the gathered size, a split), the files hold what writing each at once gave.
TEST_F(VOBFileTest, GatheredPacksReachTheFilesAsIfWrittenAtOnce)
{
    muxer.m_bSplitVobFile = 1;
    constexpr uint64_t kBase = kVOBSplitSize - 3 * 1024 * 1024; // a split three megabytes in
    struct Step {
        uint64_t position; // from kBase
        uint32_t length;
        uint8_t value;
        uint32_t after = 0; // a patch: written after this pack
    };
    const std::vector<Step> patches = {
        {4096 + 17, 4, 0xA1, 900},              // a pack written out long before
        {1500 * 2048 + 45, 8, 0xA2, 1510},      // gathered bytes (after the split)
        {1598 * 2048 - 2, 8, 0xA3, 1598},       // across two gathered packs
        {3 * 1024 * 1024 - 4, 8, 0xA4, 1540},   // across the split: the first file's end, the second's start
    };
    std::vector<Step> order;
    for (uint32_t p = 0; p < 1600; ++p) { // 3.1 MB of packs: gathered sizes filled and a split crossed
        order.push_back({uint64_t(p) * 2048, 2048, uint8_t(p)});
        for (const Step& patch : patches)
            if (patch.after == p)
                order.push_back(patch);
    }
    // A write over the start of what is gathered: after 1000 packs the gathering started at a
    // megabyte boundary; write across it.
    const Step straddle{1024 * 1024 - 10, 20, 0xB5};
    std::vector<uint8_t> expected(1600 * 2048);
    auto vob = open("VTS_01_1.VOB", kBase);
    vob->SetGathering(true);
    for (size_t i = 0; i < order.size(); ++i) {
        const Step& w = order[i];
        const std::vector<uint8_t> bytes(w.length, w.value);
        // Patches across the split go to the first file (no split check), packs with it.
        const bool patch = w.length != 2048;
        if (patch && w.position < 3 * 1024 * 1024 && w.position + w.length > 3 * 1024 * 1024) {
            const uint32_t first = uint32_t(3 * 1024 * 1024 - w.position);
            vob->Write(bytes.data(), first, kBase + w.position, 0);
            vob->Write(bytes.data(), w.length - first, kBase + w.position + first, 0);
        } else {
            vob->Write(bytes.data(), w.length, kBase + w.position, patch ? 0 : 1);
        }
        std::fill_n(expected.begin() + std::ptrdiff_t(w.position), w.length, w.value);
        if (!patch && w.position == 600 * 2048) {
            vob->Write(std::vector<uint8_t>(straddle.length, straddle.value).data(), straddle.length,
                       kBase + straddle.position, 0);
            std::fill_n(expected.begin() + std::ptrdiff_t(straddle.position), straddle.length, straddle.value);
        }
    }
    ASSERT_EQ(vob->GetNumVOBFiles(), 2u);
    vob->SetGathering(false); // flushes
    const Bytes first = readAt(path("VTS_01_1.VOB"), kBase, 3 * 1024 * 1024);
    const Bytes second = readAt(path("VTS_01_2.VOB"), 0, uint32_t(expected.size() - 3 * 1024 * 1024));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), expected.begin())) << "the first file";
    EXPECT_TRUE(std::equal(second.begin(), second.end(), expected.begin() + 3 * 1024 * 1024)) << "the second file";
    EXPECT_EQ(first.size() + second.size(), expected.size());
}

// Patches that reach back into the megabytes handed to the writing thread land as if each were
// written in its turn, whether the megabyte still waits (the patch then changes it there) or is
// written already: patches over patches, one across two megabytes, one across a waiting megabyte
// and the gathered bytes, and a pack rewritten whole.
TEST_F(VOBFileTest, PatchesOfWaitingMegabytesLandInTheirTurn)
{
    constexpr uint32_t kPacks = 3584; // 7 MB
    constexpr uint64_t kMB = 1024 * 1024;
    struct Patch {
        uint32_t after; // written after this pack
        uint64_t position;
        uint32_t length;
        uint8_t value;
    };
    std::vector<Patch> patches;
    for (uint32_t p = 1100; p < kPacks; p += 97) {
        const uint64_t end = uint64_t(p + 1) * 2048;
        patches.push_back({p, end - 3 * kMB / 2 + 4, 16, uint8_t(p)});          // a megabyte or two back
        patches.push_back({p, end - 3 * kMB / 2 + 12, 16, uint8_t(p + 1)});     // over the one before
        patches.push_back({p, (end / kMB) * kMB - kMB - 6, 12, uint8_t(p + 2)}); // across two megabytes
        patches.push_back({p, end - 2048 * 40, 2048, uint8_t(p + 3)});          // a pack anew
    }
    // Across a waiting megabyte and the gathered bytes (gathered from 4 MB on).
    patches.push_back({2100, 4 * kMB - 8, 16, 0xEE});
    std::stable_sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) { return a.after < b.after; });
    std::vector<uint8_t> expected(size_t(kPacks) * 2048);
    auto vob = open();
    vob->SetGathering(true);
    size_t next = 0;
    for (uint32_t p = 0; p < kPacks; ++p) {
        const Bytes pack(2048, uint8_t(p * 7));
        vob->Write(pack.data(), 2048, uint64_t(p) * 2048, 1);
        std::fill_n(expected.begin() + std::ptrdiff_t(p) * 2048, 2048, uint8_t(p * 7));
        for (; next < patches.size() && patches[next].after == p; ++next) {
            const Patch& w = patches[next];
            const Bytes bytes(w.length, w.value);
            vob->Write(bytes.data(), w.length, w.position, 0);
            std::fill_n(expected.begin() + std::ptrdiff_t(w.position), w.length, w.value);
        }
    }
    vob->SetGathering(false);
    const Bytes written = readAt(path("VTS_01_1.VOB"), 0, uint32_t(expected.size()));
    ASSERT_EQ(written.size(), expected.size());
    for (size_t at = 0; at < expected.size(); at += 2048)
        ASSERT_TRUE(std::equal(expected.begin() + std::ptrdiff_t(at), expected.begin() + std::ptrdiff_t(at + 2048),
                               written.begin() + std::ptrdiff_t(at)))
            << "pack " << at / 2048;
}

// A write that fails when the gathered packs are written is a write error of the flush, and the end
// of the writer (reopening the file read-only) reports it instead of passing it over.
TEST_F(VOBFileTest, AFailedWriteOfGatheredPacksIsAnError)
{
    CStdFile full("/dev/full", CStdFile::kModeReadWrite);
    if (!full.IsOpen())
        GTEST_SKIP() << "no /dev/full";
    {
        CVOBFile vob(&full, &muxer, 0);
        vob.SetGathering(true);
        uint8_t pack[2048] = {};
        EXPECT_EQ(codeOf([&] { vob.Write(pack, 2048, 0, 1); }), 0) << "gathered, not written yet";
        EXPECT_EQ(codeOf([&] { vob.Flush(); }), 29);
        EXPECT_EQ(codeOf([&] { vob.Write(pack, 2048, 2048, 1); }), 0);
        EXPECT_EQ(vob.ReopenAsReadOnly(), 29);
    }
}

// The gathered megabytes are written on the writer's own thread: a write that fails there is not
// passed over. A file open for reading refuses every write, so each megabyte handed over fails; the
// failures reach the session (a later write or the flush), and the flush of the last one fails.
TEST_F(VOBFileTest, AFailedWriteOnTheWritingThreadReachesTheSession)
{
    { CStdFile made(path("VTS_01_1.VOB").c_str(), CStdFile::kModeCreateTruncate); }
    CStdFile readOnly(path("VTS_01_1.VOB").c_str(), CStdFile::kModeRead);
    ASSERT_TRUE(readOnly.IsOpen());
    CVOBFile vob(&readOnly, &muxer, 0);
    vob.SetGathering(true);
    const Bytes pack(2048, 0x5A);
    for (uint32_t p = 0; p < 1600; ++p) { // three megabytes handed over, a fourth gathered
        const int32_t code = codeOf([&] { vob.Write(pack.data(), 2048, uint64_t(p) * 2048, 1); });
        ASSERT_TRUE(code == 0 || code == 29) << code;
    }
    EXPECT_EQ(codeOf([&] { vob.Flush(); }), 29);
    EXPECT_EQ(codeOf([&] { vob.Flush(); }), 0) << "reported once";
    EXPECT_EQ(sizeOf(path("VTS_01_1.VOB")), 0u);
}

TEST(VOBFileTimeStamps, NinetyKilohertzFields)
{
    struct Case {
        uint8_t prefix;
        uint64_t v;
        Bytes expected;
    };
    const Case cases[] = {
        {0x21, 0, {0x21, 0x00, 0x01, 0x00, 0x01}},
        {0x21, 3003, {0x21, 0x00, 0x01, 0x17, 0x77}},
        {0x11, 0xFFFFFFFFu, {0x17, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x31, 0x12345678u, {0x31, 0x48, 0xD1, 0xAC, 0xF1}},
    };
    for (const Case& c : cases) {
        uint8_t field[5] = {c.prefix, 0x00, 0x01, 0x00, 0x01};
        CVOBFile::FillTimeStamp(field, c.v);
        EXPECT_EQ(bytesOf(field, 5), c.expected) << c.v;
    }
}

} // namespace
