// The packetizer's pack layouts (pack header, PES header with time stamps and P-STD extension,
// private headers, stuffing and padding, highlight packs), its output start block, and the navigation
// pack side: packs written through the I/O manager, stored with the angle's rewriter, entered into
// the VOBU table, the split request, the last interleaved unit's patch and the sync addresses.
#include "DiscTestSupport.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDDVDMuxer/DVDAngleManager.h"
#include "HDDVDMuxer/DVDAudioInput.h"
#include "HDDVDMuxer/DVDPacketizer.h"
#include "HDDVDMuxer/DVDSubPicInput.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "HDDVDMuxer/MuxIOManager.h"
#include "HDDVDMuxer/NavPackFiles/NavPack.h"
#include "HDDVDMuxer/NavRewriter.h"
#include "HDDVDMuxer/VobFilePool.h"
#include "HDDVDMuxer/NavPackFiles/NavDSI.h"
#include "HDMuxTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using HDMuxTest::thrownCode;

uint32_t BE16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t BE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// The 33-bit SCR base, its extension and the 22-bit mux rate of a pack header, decoded as a
// demultiplexer reads them.
struct PackHeaderFields {
    uint64_t base;
    uint32_t extension;
    uint32_t muxRate;
    bool markers;
};
PackHeaderFields Decode(const uint8_t* h)
{
    const uint8_t* s = h + 4;
    PackHeaderFields f{};
    f.base = (uint64_t(s[0] & 0x38) << 27) | (uint64_t(s[0] & 0x03) << 28) | (uint64_t(s[1]) << 20) |
             (uint64_t(s[2] & 0xF8) << 12) | (uint64_t(s[2] & 0x03) << 13) | (uint64_t(s[3]) << 5) | (s[4] >> 3);
    f.extension = (uint32_t(s[4] & 0x03) << 7) | (s[5] >> 1);
    f.muxRate = (uint32_t(h[10]) << 14) | (uint32_t(h[11]) << 6) | (h[12] >> 2);
    f.markers = (s[0] & 0xC4) == 0x44 && (s[2] & 0x04) && (s[4] & 0x04) && (s[5] & 0x01) && (h[12] & 0x03) == 0x03 &&
                h[13] == 0xF8;
    return f;
}

uint64_t TimeStamp(const uint8_t* f)
{
    return (uint64_t(f[0] & 0x0E) << 29) | (uint64_t(f[1]) << 22) | (uint64_t(f[2] & 0xFE) << 14) | (uint64_t(f[3]) << 7) |
           (f[4] >> 1);
}

// Lays out one pack with chosen values, without an angle manager, through the packetizer's own steps.
template <class Base> class Probe : public Base {
public:
    struct Spec {
        uint8_t streamID;
        uint32_t payload;
        uint16_t leftover;
        bool pts = false, dts = false, ext = false;
        uint16_t privateSize = 0;
    };
    const uint8_t* Build(const Spec& s, uint64_t pts90 = 900000, uint64_t dts90 = 896997)
    {
        std::memset(this->m_PackBuffer, 0, sizeof(this->m_PackBuffer));
        this->m_pAngleManager = nullptr;
        this->m_nPayloadSize = s.payload;
        this->m_PaddingSize = s.leftover;
        this->m_StuffingSize = s.leftover <= 7 ? s.leftover : 0;
        this->m_nPrivateHeaderSize = 0;
        CDVDPacketizer::FillPackHeader(this->m_PackBuffer, 27000000.0, 25200);
        this->PacketHeaderInit();
        this->m_PackBuffer[17] = s.streamID;
        if (s.pts)
            this->SetPacketPTS(double(pts90) * 300, s.dts);
        if (s.dts)
            this->SetPacketDTS(double(dts90) * 300);
        if (s.ext)
            this->SetPESExtensionHeader(232);
        this->m_nPrivateHeaderSize = s.privateSize;
        for (uint16_t i = 0; i < s.privateSize; ++i)
            this->PrivateHeader()[i] = uint8_t(0xA0 + i);
        this->ProcessPadding();
        std::memset(this->m_PackBuffer + this->m_nPayloadOffset, 0x5A, s.payload);
        return this->m_PackBuffer;
    }
    uint16_t PayloadOffset() const { return this->m_nPayloadOffset; }
    const uint8_t* BuildHLI(uint32_t available)
    {
        std::memset(this->m_PackBuffer, 0, sizeof(this->m_PackBuffer));
        this->m_nPayloadSize = CDVDPacketizer::HLIPayloadSize(available, this->m_PaddingSize);
        this->m_StuffingSize = 0;
        CDVDPacketizer::FillPackHeader(this->m_PackBuffer, 27000000.0, 75600);
        this->ProcessHLIPacketHeader();
        this->ProcessPaddingForHLI();
        this->m_PackBuffer[20] = CDVDPacketizer::kHLISubStreamID;
        std::memset(this->m_PackBuffer + 21, 0x77, this->m_nPayloadSize);
        return this->m_PackBuffer;
    }
    uint32_t Payload() const { return this->m_nPayloadSize; }
    void SetTotalLBN(uint32_t lbn) { this->m_nTotalLBN = lbn; }
    void StampPTS(CDVDAngleManager* manager, double time27)
    {
        this->m_pAngleManager = manager;
        this->SetPacketPTS(time27, false);
    }
    // A pack buffer holding a subpicture PES header with the PTS (90 kHz).
    void SetBufferPTS(uint64_t pts90)
    {
        std::memset(this->m_PackBuffer, 0, sizeof(this->m_PackBuffer));
        this->PacketHeaderInit();
        this->m_pAngleManager = nullptr;
        this->SetPacketPTS(double(pts90) * 300, false);
    }
};

// Walks a pack as a demultiplexer does: pack header, one PES packet, then an optional padding packet;
// answers the bytes the packets cover (2048 for a sound pack).
uint32_t Covered(const uint8_t* p)
{
    uint32_t at = 14;
    at += 6 + BE16(p + 18);
    if (at < 2048) {
        EXPECT_EQ(BE32(p + at), 0x000001BEu) << at;
        at += 6 + BE16(p + at + 4);
    }
    return at;
}

TEST(HDMuxPacketizerTest, PackHeaderMuxRateAndSCR)
{
    struct Row {
        double scr27;
        uint32_t rate;
        uint64_t base;
        uint32_t extension;
    };
    const Row rows[] = {
        {0.0, 25200, 0, 0},
        {27000000.0 + 150.0, 75600, 90000, 150},
        {300.0 * 1234567.0 + 299.4, 25200, 1234567, 299},
        // Past 32 bits: base 2^32 + 5 is written with bit 32 clear.
        {300.0 * ((uint64_t(1) << 32) + 5), 75600, 5, 0},
    };
    for (const Row& r : rows) {
        uint8_t h[14] = {};
        CDVDPacketizer::FillPackHeader(h, r.scr27, r.rate);
        EXPECT_EQ(BE32(h), 0x000001BAu);
        const PackHeaderFields f = Decode(h);
        EXPECT_TRUE(f.markers) << r.scr27;
        EXPECT_EQ(f.base, r.base) << r.scr27;
        EXPECT_EQ(f.extension, r.extension) << r.scr27;
        EXPECT_EQ(f.muxRate, r.rate);
    }
}

TEST(HDMuxPacketizerTest, PESLayoutsByKind)
{
    using P = Probe<CDVDSDPacketizer>;
    struct Row {
        const char* name;
        P::Spec spec;
        uint8_t headerLength;
        uint8_t flags;
        uint16_t payloadOffset;
    };
    // Payload sizes fill the pack exactly, less the leftover.
    auto fit = [](uint16_t header, uint16_t priv, uint16_t leftover) { return uint32_t(2048 - 23 - header - priv - leftover); };
    const Row rows[] = {
        {"video PTS+DTS", {0xE0, fit(10, 0, 0), 0, true, true}, 10, 0xC0, 33},
        {"video PTS+DTS+ext", {0xE0, fit(13, 0, 0), 0, true, true, true}, 13, 0xC1, 36},
        {"video none", {0xE0, fit(0, 0, 0), 0}, 0, 0x00, 23},
        {"AVC video", {0xE2, fit(10, 0, 0), 0, true, true}, 10, 0xC0, 33},
        {"HD other video", {0xFD, fit(0, 0, 0), 0}, 0, 0x00, 23},
        {"AC-3 PTS", {0xBD, fit(5, 4, 0), 0, true, false, false, 4}, 5, 0x80, 32},
        {"DTS PTS+ext", {0xBD, fit(8, 4, 0), 0, true, false, true, 4}, 8, 0x81, 35},
        {"LPCM SD", {0xBD, fit(5, 7, 0), 0, true, false, false, 7}, 5, 0x80, 35},
        {"LPCM HD", {0xBD, fit(5, 9, 0), 0, true, false, false, 9}, 5, 0x80, 37},
        {"subpicture", {0xBD, fit(5, 1, 0), 0, true, false, false, 1}, 5, 0x80, 29},
        {"MPEG audio", {0xC0, fit(0, 0, 0), 0}, 0, 0x00, 23},
    };
    P probe;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const uint8_t* p = probe.Build(r.spec);
        EXPECT_EQ(BE32(p + 14), 0x00000100u | r.spec.streamID);
        EXPECT_EQ(p[20], 0x81);
        EXPECT_EQ(p[21], r.flags);
        EXPECT_EQ(p[22], r.headerLength);
        EXPECT_EQ(probe.PayloadOffset(), r.payloadOffset);
        EXPECT_EQ(BE16(p + 18), 2028u);
        EXPECT_EQ(Covered(p), 2048u);
        for (uint16_t i = 0; i < r.spec.privateSize; ++i)
            EXPECT_EQ(p[r.payloadOffset - r.spec.privateSize + i], 0xA0 + i);
        if (r.spec.pts) {
            EXPECT_EQ(p[23] >> 4, r.spec.dts ? 0x3 : 0x2);
            EXPECT_EQ(TimeStamp(p + 23), 900000u);
        }
        if (r.spec.dts) {
            EXPECT_EQ(p[28] >> 4, 0x1);
            EXPECT_EQ(TimeStamp(p + 28), 896997u);
        }
        if (r.spec.ext) {
            const uint8_t* e = p + 23 + (r.spec.pts ? 5 : 0) + (r.spec.dts ? 5 : 0);
            EXPECT_EQ(e[0], 0x1E);
            EXPECT_EQ(e[1] >> 5, 0x3); // '01' and buffer scale 1
            EXPECT_EQ(((e[1] & 0x1F) << 8) | e[2], 232);
        }
    }
}

// 1-7 bytes left: PES stuffing inside the header, the packet covers the pack; from 8 a padding packet
// follows the payload and the PES packet stops at the payload's end.
TEST(HDMuxPacketizerTest, LeftoversBecomeStuffingUpToSevenAndPaddingFromEight)
{
    Probe<CDVDHDPacketizer> probe;
    for (uint16_t left = 1; left <= 12; ++left) {
        SCOPED_TRACE(left);
        const uint32_t payload = 2048 - 23 - 5 - 4 - left; // AC-3 with a PTS
        const uint8_t* p = probe.Build({0xBD, payload, left, true, false, false, 4});
        EXPECT_EQ(Covered(p), 2048u);
        if (left <= 7) {
            EXPECT_EQ(p[22], 5 + left);
            EXPECT_EQ(BE16(p + 18), 2028u);
            for (uint16_t i = 0; i < left; ++i)
                EXPECT_EQ(p[28 + i], 0xFF);
            EXPECT_EQ(p[28 + left], 0xA0); // the private header follows the stuffing
            EXPECT_EQ(probe.PayloadOffset(), 32 + left);
        } else {
            EXPECT_EQ(p[22], 5);
            const uint32_t end = 32 + payload;
            EXPECT_EQ(BE16(p + 18), end - 20);
            EXPECT_EQ(BE32(p + end), 0x000001BEu);
            EXPECT_EQ(BE16(p + end + 4), left - 6u);
            for (uint32_t i = end + 6; i < 2048; ++i)
                ASSERT_EQ(p[i], 0xFF);
        }
    }
}

// Highlight packs: stream 0xBF, byte 20 the sub-stream id 0x08, data from 21; a leftover of 1 to 5
// bytes (too small for a padding packet) is never produced.
TEST(HDMuxPacketizerTest, HighlightPacksAlwaysAddUpTo2048)
{
    struct Row {
        uint32_t available, payload, padding;
    };
    const Row rows[] = {{9780, 2027, 0}, {2027, 2027, 0}, {2026, 2021, 6}, {2022, 2021, 6}, {2021, 2021, 6},
                        {2020, 2020, 7}, {100, 100, 1927}, {0, 0, 2027}};
    Probe<CDVDHDPacketizer> probe;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.available);
        const uint8_t* p = probe.BuildHLI(r.available);
        EXPECT_EQ(probe.Payload(), r.payload);
        EXPECT_EQ(BE32(p + 14), 0x000001BFu);
        EXPECT_EQ(p[20], 0x08);
        EXPECT_EQ(BE16(p + 18), 1 + r.payload);
        EXPECT_EQ(Covered(p), 2048u);
        if (r.padding) {
            EXPECT_EQ(BE32(p + 21 + r.payload), 0x000001BEu);
        }
    }
}

struct HDMuxPacketizerFileTest : ::testing::Test {
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)).toStdString(); }
    std::vector<uint8_t> ReadAll(const std::string& path)
    {
        return DiscTest::ReadFile(path);
    }
};

TEST_F(HDMuxPacketizerFileTest, OutputStartBlockAndAppendBoundary)
{
    CStdFile file(Path("VTS_01_1.VOB").c_str(), CStdFile::kModeCreateTruncate);
    CDVDSDPacketizer packetizer;
    packetizer.AttachOutputFile(&file, 4096);
    EXPECT_EQ(packetizer.GetStartOffsetLBN(), 2u);
    packetizer.Initialize();
    EXPECT_EQ(packetizer.GetTotalLBN(), 2u);
    for (uint64_t bad : {uint64_t(1000), uint64_t(2049), uint64_t(1) << 43})
        EXPECT_EQ(thrownCode([&] { packetizer.AttachOutputFile(&file, bad); }), INVALID_VOB_APPEND_BOUNDARY_ERR) << bad;
}

// Navigation packs of a single-angle title: each is written at the running block, stored with the main
// rewriter (no angle patching) and entered into the VOBU table with its start relative to the first;
// the closing marker writes nothing but closes the table.
TEST_F(HDMuxPacketizerFileTest, SingleAngleNavPacksStoredAndEnteredIntoTheVOBUTable)
{
    for (bool hd : {false, true}) {
        SCOPED_TRACE(hd);
        const std::string path = Path(hd ? "HV001T01.EVO" : "VTS_01_1.VOB");
        CStdFile file(path.c_str(), CStdFile::kModeCreateTruncate);
        std::unique_ptr<CDVDPacketizer> packetizer;
        if (hd)
            packetizer = std::make_unique<CDVDHDPacketizer>();
        else
            packetizer = std::make_unique<CDVDSDPacketizer>();
        packetizer->AttachOutputFile(&file, 0);
        packetizer->Initialize();
        CHDVobuTable table;
        packetizer->SetVobuTable(&table);
        CDVDAngleManager manager(hd);
        manager.SetMuxRateBytes(hd ? 3780000.0 : 1260000.0);
        CNavPack* nav = manager.GetNavPack();
        HDMuxTest::AssertionCount asserts;
        const uint32_t starts[] = {90000, 135045, 180090};
        for (int v = 0; v < 3; ++v) {
            nav->SetLBN(packetizer->GetTotalLBN());
            nav->SetVobuStartTime(starts[v]);
            nav->SetVobuEndTime(starts[v] + 45045);
            nav->SetVobIDN(1);
            nav->SetCellID(1);
            nav->m_nProgramNo = uint16_t(1 + v / 2);
            EXPECT_EQ(packetizer->WriteNAVPack(&manager), 0);
            manager.NavPackWritten();
        }
        nav->m_bEndMarker = 1;
        nav->SetLBN(packetizer->GetTotalLBN());
        nav->SetVobuEndTime(225135);
        EXPECT_EQ(packetizer->WriteNAVPack(&manager), 0);

        ASSERT_EQ(table.GetNumVobus(), 3u);
        for (uint32_t v = 0; v < 3; ++v) {
            EXPECT_EQ(table.GetVobuStartBlock(v), v);
            EXPECT_EQ(table.GetVobuStartSCR(v), uint64_t(starts[v] - starts[0]) * 300);
            EXPECT_EQ(table.GetVobuProgramNum(v), v / 2);
        }
        EXPECT_EQ(table.GetTotalBlocks(), 3u);
        EXPECT_EQ(table.GetEndSCR(), uint64_t(225135 - 90000) * 300);
        EXPECT_EQ(packetizer->GetNumNavRewriters(), 1u);
        EXPECT_EQ(asserts.count, 0);

        EXPECT_EQ(packetizer->GetNavRewriter(0)->GetNumStored(), 0u); // all written at the marker
        // The packs are on disc at blocks 0, 1 and 2, each a navigation pack with the pack header.
        file.Close();
        const std::vector<uint8_t> bytes = ReadAll(path);
        ASSERT_EQ(bytes.size(), size_t(3 * 2048));
        for (int v = 0; v < 3; ++v) {
            const uint8_t* p = bytes.data() + v * 2048;
            EXPECT_EQ(BE32(p), 0x000001BAu);
            EXPECT_EQ(Decode(p).muxRate, hd ? 75600u : 25200u);
            EXPECT_EQ(BE32(p + 14), 0x000001BBu);
        }
    }
}

// The split request: with the split flag, only a navigation pack whose position reaches the pool's
// limit (no video here, so the VOBU estimate is 0) opens the next VOB file, which then starts with it.
TEST_F(HDMuxPacketizerFileTest, OnlyANavPackAtTheSplitLimitOpensTheNextFile)
{
    const std::string first = Path("VTS_01_1.VOB");
    CStdFile file(first.c_str(), CStdFile::kModeCreateTruncate);
    CDVDSDPacketizer packetizer;
    const uint64_t limit = CVobFilePool::kDefaultSplitLimit;
    packetizer.AttachOutputFile(&file, limit - 2 * 2048);
    packetizer.Initialize();
    packetizer.SetSplit1GBVobFile(true);
    ASSERT_EQ(packetizer.GetIOManager()->FilePool().GetSplitLimit(), limit);
    CDVDAngleManager manager(false);
    manager.SetMuxRateBytes(1260000.0);
    CNavPack* nav = manager.GetNavPack();
    for (int v = 0; v < 3; ++v) {
        nav->SetLBN(packetizer.GetTotalLBN());
        nav->SetVobuStartTime(90000 + 3003 * v);
        EXPECT_EQ(packetizer.WriteNAVPack(&manager), 0);
        EXPECT_EQ(packetizer.GetIOManager()->FilePool().GetNumFiles(), v < 2 ? 1u : 2u) << v;
    }
    file.Close();
    packetizer.DeleteAllNavRewriter(); // nothing is rewritten into the files from here on
    EXPECT_EQ(std::filesystem::file_size(first), limit);
    const std::vector<uint8_t> second = ReadAll(Path("VTS_01_2.VOB"));
    ASSERT_EQ(second.size(), 2048u);
    EXPECT_EQ(BE32(second.data()), 0x000001BAu);
    EXPECT_EQ(BE32(second.data() + 14), 0x000001BBu);
}

// The last interleaved unit of every angle in a cell: each saved block gets the address of its own
// angle's first unit in the next cell and that unit's size at SML_PBI + 6, and an SML_AGLI of "no
// destination" for the title's angles, in SD and HD layouts.
TEST_F(HDMuxPacketizerFileTest, LastInterleavedUnitPatchedOnDisc)
{
    struct Row {
        bool hd;
        uint32_t pbi, agli;
    };
    for (const Row& r : {Row{false, 1063, 1211}, Row{true, 1326, 1602}}) {
        SCOPED_TRACE(r.hd);
        const std::string path = Path(r.hd ? "HV001T01.EVO" : "VTS_01_1.VOB");
        {
            std::ofstream out(path, std::ios::binary);
            const std::vector<char> zeros(6 * 2048, 0);
            out.write(zeros.data(), std::streamsize(zeros.size()));
        }
        CStdFile file(path.c_str(), CStdFile::kModeReadWrite);
        std::unique_ptr<CDVDPacketizer> packetizer;
        if (r.hd)
            packetizer = std::make_unique<CDVDHDPacketizer>();
        else
            packetizer = std::make_unique<CDVDSDPacketizer>();
        packetizer->AttachOutputFile(&file, 0);
        packetizer->Initialize();
        packetizer->CreateNavRewriterForAngle();
        ASSERT_EQ(packetizer->GetNumNavRewriters(), 2u);
        EXPECT_EQ(packetizer->GetNavRewriter(1)->GetOwnerIndex(), 1u);
        // The last units of a cell: angle 0's at blocks 0 and 1, angle 1's at block 2. The next cell's
        // first units (the rewriters' first stored packs): angle 0's at blocks 3 and 4, angle 1's at
        // block 5; the round ends at block 6.
        const uint32_t firsts[2] = {3, 5};
        for (int a = 0; a < 2; ++a) {
            std::unique_ptr<CNavPack> pack;
            if (r.hd)
                pack = std::make_unique<CHDNavPack>();
            else
                pack = std::make_unique<CSDNavPack>();
            pack->SetLBN(firsts[a]);
            packetizer->GetNavRewriter(a)->Add(pack.get());
        }
        packetizer->GetNavRewriter(0)->SavedILVUBlocks() = {0, 1};
        packetizer->GetNavRewriter(1)->SavedILVUBlocks() = {2};
        packetizer->PatchLastILVUStored(6);
        EXPECT_TRUE(packetizer->GetNavRewriter(0)->SavedILVUBlocks().empty());
        EXPECT_TRUE(packetizer->GetNavRewriter(1)->SavedILVUBlocks().empty());
        file.Close();
        const std::vector<uint8_t> bytes = ReadAll(path);
        ASSERT_EQ(bytes.size(), 6u * 2048);
        struct Expect {
            uint32_t block, address, size;
        };
        for (const Expect& e : {Expect{0, 3, 2}, Expect{1, 2, 2}, Expect{2, 3, 1}}) {
            const uint8_t* p = bytes.data() + e.block * 2048;
            EXPECT_EQ(BE32(p + r.pbi + 6), e.address) << e.block;
            EXPECT_EQ(BE16(p + r.pbi + 10), e.size) << e.block;
            for (int a = 0; a < 9; ++a) {
                EXPECT_EQ(BE32(p + r.agli + 6 * a), a < 2 ? 0x7FFFFFFFu : 0u) << e.block << " angle " << a;
                EXPECT_EQ(BE16(p + r.agli + 6 * a + 4), 0u);
            }
        }
        // Nothing else was written: blocks 3, 4 and 5 stay zero, and so do the bytes around the fields.
        for (uint32_t b : {3u, 4u, 5u})
            for (uint32_t i = 0; i < 2048; ++i)
                ASSERT_EQ(bytes[b * 2048 + i], 0) << b;
        EXPECT_EQ(bytes[r.pbi + 5], 0);
        EXPECT_EQ(bytes[r.agli + 54], 0);
    }
}

// Subpicture sync addresses: a pack whose PTS lies before the VOBU start (with no later frame) gives
// none; the first at or after it gives the block distance from the navigation pack. HD highlight
// entries follow the navigation pack's HLI start time.
TEST(HDMuxPacketizerTest, SubpictureAndHighlightSyncAddresses)
{
    Probe<CDVDHDPacketizer> probe;
    CDVDAngleManager manager(true);
    CNavPack* nav = manager.GetNavPack();
    nav->SetLBN(10);
    nav->SetVobuStartTime(90000);
    CSynci* synci = nav->GetNavDSI().GetSynci();
    probe.SetTotalLBN(13);
    probe.SetBufferPTS(89000);
    probe.UpdateSubPicSyncAddress(&manager, 32);
    EXPECT_EQ(synci->GetSubPicSyncAddr(0), 0u);
    probe.SetBufferPTS(90000);
    probe.UpdateSubPicSyncAddress(&manager, 32);
    EXPECT_EQ(synci->GetSubPicSyncAddr(0), 3u); // the pack about to be written at block 13
    probe.SetTotalLBN(20); // the first address stays
    probe.UpdateSubPicSyncAddress(&manager, 32);
    EXPECT_EQ(synci->GetSubPicSyncAddr(0), 3u);

    auto* hd = static_cast<CHDSynci*>(synci);
    nav->SetHLIStartPTM(80000);
    probe.UpdateHLISyncAddress(&manager);
    EXPECT_EQ(hd->GetHLISyncAddr(), 0u);
    nav->SetHLIStartPTM(95000);
    probe.UpdateHLISyncAddress(&manager);
    EXPECT_EQ(hd->GetHLISyncAddr(), 20u - 10u);
}

// After a new VOB the VOBU start is a time within that VOB: a subpicture pack before it gets no sync
// address, even though the stream's last frame, counted from the title's start, lies after it.
TEST(HDMuxPacketizerTest, SubpictureSyncAddressComparesTimesWithinTheVOB)
{
    Probe<CDVDSDPacketizer> probe;
    CDVDAngleManager manager(false);
    manager.SetMuxRateBytes(1260000.0);
    manager.SetSCROffsetForNewVOB(1260000); // the VOB starts 1 s (90000 ticks at 90 kHz) in
    CDVDSubPicInput sub(nullptr);
    ASSERT_EQ(manager.AttachSubPicInput(&sub, false), 0);
    sub.GetReaderInfoObj()->SetCurrFramePTS(170000.0 * 300); // 80000 within the VOB
    CNavPack* nav = manager.GetNavPack();
    nav->SetLBN(10);
    nav->SetVobuStartTime(90000);
    CSynci* synci = nav->GetNavDSI().GetSynci();
    probe.SetTotalLBN(13);
    probe.SetBufferPTS(85000);
    probe.UpdateSubPicSyncAddress(&manager, 32);
    EXPECT_EQ(synci->GetSubPicSyncAddr(0), 0u);
    probe.SetBufferPTS(90000);
    probe.UpdateSubPicSyncAddress(&manager, 32);
    EXPECT_EQ(synci->GetSubPicSyncAddr(0), 3u);
}

// Audio sync address: the first pack of the VOBU in which a frame starts at or after the VOBU's
// start. A pack whose frames all start before it gets none, even when the next frame (the next
// pack's first) starts after it.
TEST(HDMuxPacketizerTest, AudioSyncAddressGoesToThePackWithTheFirstFrameAfterTheVOBUStart)
{
    Probe<CDVDSDPacketizer> probe;
    CDVDAngleManager manager(false);
    CDVDAudioInput audio(nullptr);
    ASSERT_EQ(manager.AttachAudioInput(&audio), 0);
    CNavPack* nav = manager.GetNavPack();
    nav->SetLBN(10);
    nav->SetVobuStartTime(87087);
    for (uint64_t pts90 : {78621u, 81501u, 84381u, 87261u}) { // AC-3 frames, 2880 ticks apart
        _AudioAccessUnitDescriptor frame;
        frame.size = 768;
        frame.duration = 2880 * 300;
        frame.pts = pts90 * 300;
        ASSERT_NE(audio.AddToVobuSequence(&frame), nullptr);
    }
    // Sends n bytes of the stream as a pack's payload read does, frame after frame.
    auto send = [&](uint32_t n) {
        while (n > 0) {
            CAUDesc* frame = audio.GetCurrentAUDescInVOBU(true);
            ASSERT_NE(frame, nullptr);
            const uint32_t part = std::min(n, frame->GetCurrSize());
            audio.UpdatePayloadReadAmount(part);
            n -= part;
        }
        audio.GetCurrentAUDescInVOBU(true);
    };
    // The pack at block 13: frames 78621 and 81501 whole, 84381 begun; the next pack starts 87261.
    send(768 * 2 + 100);
    probe.SetTotalLBN(13);
    probe.UpdateAudioSyncAddress(&manager, 16);
    EXPECT_EQ(nav->GetAudioSyncAddr(0), 0u);
    // The pack at block 14 ends 84381 and begins 87261, the VOBU's first frame after its start.
    send(668 + 100);
    probe.SetTotalLBN(14);
    probe.UpdateAudioSyncAddress(&manager, 16);
    EXPECT_EQ(nav->GetAudioSyncAddr(0), 4u);
}

TEST_F(HDMuxPacketizerFileTest, VOBUTableListingGoesToTheGivenPath)
{
    CDVDSDPacketizer packetizer;
    EXPECT_FALSE(packetizer.DumpVobuTable(Path("none.txt"))); // no table
    CHDVobuTable table;
    table.AppendVobu(0, uint64_t(0), 1, 1, 0);
    table.AppendVobu(40, uint64_t(45045 * 300), 1, 2, 1);
    packetizer.SetVobuTable(&table);
    ASSERT_TRUE(packetizer.DumpVobuTable(Path("vobus.txt")));
    const std::vector<uint8_t> bytes = ReadAll(Path("vobus.txt"));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text, "VOBU\tVOBID\tCellID\tProgID\tStart Block\tStart Frame\tStart SCR\n"
                    "0\t1\t1\t0\t0\t0\t0\n"
                    "1\t1\t2\t1\t40\t15\t45045\n");
    EXPECT_FALSE(packetizer.DumpVobuTable(Path("missing/folder/vobus.txt")));
}

// Angle switches in a two-angle block: a pack stored right after a switch measures the distance from
// the previous unit's first pack, only the main angle counts units, each pack keeps its angle and unit;
// an angle without a rewriter is refused.
TEST_F(HDMuxPacketizerFileTest, StoreBookkeepingAcrossAngleSwitches)
{
    CStdFile file(Path("VTS_01_1.VOB").c_str(), CStdFile::kModeCreateTruncate);
    CDVDSDPacketizer packetizer;
    packetizer.AttachOutputFile(&file, 0);
    packetizer.Initialize();
    packetizer.CreateNavRewriterForAngle();
    struct Step {
        uint16_t angle;
        uint32_t lbn;
        uint32_t unitIndex, prevOffset;
    };
    const Step steps[] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 3, 0, 3}, {1, 4, 0, 3}, {0, 6, 1, 6}, {1, 9, 1, 9}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.lbn);
        CSDNavPack pack;
        pack.SetLBN(st.lbn);
        pack.SetVobIDN(1);
        pack.SetCellID(1);
        pack.SetVobuStartTime(90000 + 3003 * st.lbn);
        pack.SetVobuEndTime(90000 + 3003 * (st.lbn + 1));
        packetizer.SetCurrAngleID(st.angle);
        ASSERT_EQ(packetizer.StoreNavPackToPatchPool(&pack, false), 0);
        EXPECT_EQ(pack.m_nAngleNo, st.angle);
        EXPECT_EQ(pack.m_nILVUCount, st.unitIndex);
        EXPECT_EQ(packetizer.GetPrevILVUOffset(), st.prevOffset);
        ASSERT_NE(packetizer.GetLastStoredNavPack(), nullptr);
        EXPECT_EQ(packetizer.GetLastStoredNavPack()->GetLBN(), st.lbn);
    }
    EXPECT_EQ(packetizer.GetILVUCount(), 1u);
    CSDNavPack pack;
    packetizer.SetCurrAngleID(2);
    EXPECT_EQ(packetizer.StoreNavPackToPatchPool(&pack, false), OBJECT_NOT_FOUND_ERR);
    packetizer.DeleteAllNavRewriter();
}

// A time stamp must lie after the pack's SCR: one at or before it means the mux rate cannot carry the
// streams.
TEST(HDMuxPacketizerTest, PTSNotAfterTheSCRIsRefused)
{
    CDVDAngleManager manager(false);
    manager.SetMuxRateBytes(1260000.0);
    manager.SetSCR(1260000); // one second
    const double scr = manager.GetCurrVOBSCR();
    ASSERT_GT(scr, 0.0);
    Probe<CDVDSDPacketizer> probe;
    HDMuxTest::AssertionCount asserts;
    EXPECT_EQ(thrownCode([&] { probe.StampPTS(&manager, scr); }), MUX_BITRATE_TOO_HIGH);
    EXPECT_EQ(thrownCode([&] { probe.StampPTS(&manager, scr - 300); }), MUX_BITRATE_TOO_HIGH);
    EXPECT_EQ(asserts.count, 2);
    EXPECT_EQ(thrownCode([&] { probe.StampPTS(&manager, scr + 300); }), 0);
}

} // namespace
