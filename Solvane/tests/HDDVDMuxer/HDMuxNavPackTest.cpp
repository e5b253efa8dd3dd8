// The engine's navigation packs: the bytes of fresh DVD-Video and HD DVD packs, every setter by its
// pack offset, the hand-over of the patched DSI fields, copies made by assignment, fed PCI, GCI and
// highlight records, and the accessors that do not apply to a pack's kind.
#include "HDDVDMuxer/NavPackFiles/HliData.h"
#include "HDDVDMuxer/NavPackFiles/NavPack.h"

#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "HDMuxTestSupport.h"
#include "HDMuxer/HDAuxDataFeed.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using HDMuxTest::AssertionCount;
using HDMuxTest::thrownCode;
using Bytes = std::vector<uint8_t>;
using Pack = std::array<uint8_t, 2048>;

// Pack offsets of the records.
namespace SD {
constexpr size_t PCI = 38, PCI_GI = 45, HLI = 141, DSI = 1024, DSI_GI = 1031, SML_PBI = 1063, SML_AGLI = 1211,
                 VOBU_SRI = 1265, SYNCI = 1433;
}
namespace HD {
constexpr size_t GCI = 41, GCI_DATA = 48, PCI = 304, PCI_GI = 311, HD_BLOCK = 407, DSI = 1287, DSI_GI = 1294,
                 SML_PBI = 1326, SML_AGLI = 1602, VOBU_SRI = 1656, SYNCI = 1824;
}

Pack dump(const CNavPack& pack)
{
    Pack out;
    out.fill(0xEE);
    EXPECT_EQ(pack.Dump(out.data()), out.data() + out.size());
    return out;
}

Bytes at(const Pack& p, size_t offset, size_t n)
{
    return Bytes(p.begin() + offset, p.begin() + offset + n);
}

void put(Pack& p, size_t offset, const Bytes& bytes)
{
    std::copy(bytes.begin(), bytes.end(), p.begin() + offset);
}

std::unique_ptr<CNavPack> freshPack(bool hd)
{
    std::unique_ptr<CNavPack> pack;
    if (hd)
        pack = std::make_unique<CHDNavPack>();
    else
        pack = std::make_unique<CSDNavPack>();
    pack->SystemHeaderInit(0);
    return pack;
}

// The VOBU_SRI of a fresh pack: no VOBU anywhere, the two video entries with their flag.
void putFreshSRI(Pack& p, size_t sri)
{
    for (size_t off = 0; off < 168; off += 4)
        put(p, sri + off, {0x3F, 0xFF, 0xFF, 0xFF});
    put(p, sri, {0xBF, 0xFF, 0xFF, 0xFF});
    put(p, sri + 164, {0xBF, 0xFF, 0xFF, 0xFF});
}

TEST(HDMuxNavPackTest, FreshPacksAreTheDiscLayout)
{
    {
        CSDNavPack sd;
        sd.SystemHeaderInit(12345);
        sd.SetAudioBound(2);
        Pack want{};
        put(want, 14, {0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x08, 0xE1, 0x7F,
                       0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02});
        put(want, SD::PCI, {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00});
        put(want, SD::DSI, {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01});
        put(want, SD::DSI_GI + 24, {0x00, 0x01, 0x00, 0x01}); // VOB 1, cell 1
        putFreshSRI(want, SD::VOBU_SRI);
        EXPECT_EQ(dump(sd), want);
        EXPECT_EQ(sd.Size(), 2048u);
        EXPECT_EQ(sd.GetSML_PBI_StructOffset(), SD::SML_PBI);
        EXPECT_EQ(sd.GetSML_AGLI_StructOffset(), SD::SML_AGLI);
        EXPECT_EQ(sd.m_bIsHD, 0);
    }
    {
        CHDNavPack hd;
        hd.SystemHeaderInit(0);
        hd.SetAudioBound(2);
        Pack want{};
        put(want, 14, {0x00, 0x00, 0x01, 0xBB, 0x00, 0x15, 0x82, 0x4E, 0xA1, 0x08, 0xE1, 0x7F, 0xB9, 0xE7,
                       0x10, 0xB8, 0xC0, 0x40, 0xBD, 0xE6, 0x20, 0xBF, 0xE0, 0x0E, 0xFD, 0xE7, 0x10});
        put(want, HD::GCI, {0x00, 0x00, 0x01, 0xBF, 0x01, 0x01, 0x04});
        put(want, HD::PCI, {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD1, 0x00});
        put(want, HD::DSI, {0x00, 0x00, 0x01, 0xBF, 0x02, 0xF3, 0x01});
        put(want, HD::DSI_GI + 24, {0x00, 0x01, 0x00, 0x01});
        putFreshSRI(want, HD::VOBU_SRI);
        EXPECT_EQ(dump(hd), want);
        EXPECT_EQ(hd.Size(), 2048u);
        EXPECT_EQ(hd.GetSML_PBI_StructOffset(), HD::SML_PBI);
        EXPECT_EQ(hd.GetSML_AGLI_StructOffset(), HD::SML_AGLI);
        EXPECT_EQ(hd.m_bIsHD, 1);
    }
}

TEST(HDMuxNavPackTest, PacketAndRecordSizes)
{
    AssertionCount asserts;
    CNavPCI sdPCI;
    CHDNavPCI hdPCI;
    CNavDSI sdDSI;
    CHDNavDSI hdDSI;
    CHDNavGCI gci;
    EXPECT_EQ(sdPCI.Size(), 979u);
    EXPECT_EQ(sdPCI.PacketSize(), 986u);
    EXPECT_EQ(hdPCI.Size(), 976u);
    EXPECT_EQ(hdPCI.PacketSize(), 983u);
    EXPECT_EQ(sdDSI.Size(), 1024u);
    EXPECT_EQ(hdDSI.Size(), 761u);
    EXPECT_EQ(gci.Size(), 263u);
    EXPECT_EQ(sdDSI.GetResevedBlockSize(), 471);
    EXPECT_EQ(hdDSI.GetResevedBlockSize(), 56);
    EXPECT_EQ(asserts.count, 0);

    // Each record writes its size and answers the position behind it.
    std::vector<uint8_t> buffer(1100);
    EXPECT_EQ(sdPCI.Dump(buffer.data()), buffer.data() + 986);
    EXPECT_EQ(hdPCI.Dump(buffer.data()), buffer.data() + 983);
    EXPECT_EQ(sdDSI.Dump(buffer.data()), buffer.data() + 1024);
    EXPECT_EQ(hdDSI.Dump(buffer.data()), buffer.data() + 761);
    EXPECT_EQ(gci.Dump(buffer.data()), buffer.data() + 263);
    // The SML_AGLI of an HD DSI follows SML_PBI and its 128 reserved bytes.
    hdDSI.GetSmlAgli().SetAngleCDestILVUSize(0, 0x1234);
    hdDSI.Dump(buffer.data());
    EXPECT_EQ(Bytes(buffer.begin() + 315 + 4, buffer.begin() + 315 + 6), (Bytes{0x12, 0x34}));
}

// One setter call and the bytes it must leave at a pack offset (an empty expectation: the pack must
// dump exactly as before the call).
struct SetterCase {
    const char* what;
    bool hd;
    std::function<void(CNavPack&)> call;
    size_t offset;
    Bytes want;
    int asserts = 0;
};

CSynci& synci(CNavPack& p)
{
    return *p.GetNavDSI().GetSynci();
}
CVobuSri& sri(CNavPack& p)
{
    return p.GetNavDSI().GetVobuSri();
}

TEST(HDMuxNavPackTest, SettersWriteTheirFields)
{
    const CTimeCode eltm = [] {
        CTimeCode t(kTimeCode2997);
        t.hours = 1, t.minutes = 2, t.seconds = 3, t.frames = 4;
        return t;
    }();
    const SetterCase cases[] = {
        {"HD cell 0x123", true, [](CNavPack& p) { p.SetCellID(0x123); }, HD::DSI_GI + 26, {0x01, 0x23}},
        {"SD cell 0x123", false, [](CNavPack& p) { p.SetCellID(0x123); }, SD::DSI_GI + 26, {0x00, 0x23}},
        {"VOB 0x0203", false, [](CNavPack& p) { p.SetVobIDN(0x0203); }, SD::DSI_GI + 24, {0x02, 0x03}},
        {"SCR end marker", true, [](CNavPack& p) { p.SetSCR(0xFFFFFFFF); }, HD::DSI_GI, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"LBN in PCI_GI", false, [](CNavPack& p) { p.SetLBN(0x10203); }, SD::PCI_GI, {0x00, 0x01, 0x02, 0x03}},
        {"LBN in DSI_GI", false, [](CNavPack& p) { p.SetLBN(0x10203); }, SD::DSI_GI + 4, {0x00, 0x01, 0x02, 0x03}},
        {"UOP", true, [](CNavPack& p) { p.SetVobuUopCtl(0x01FFFFFF); }, HD::PCI_GI + 8, {0x01, 0xFF, 0xFF, 0xFF}},
        // VOBU_SRI by index.
        {"next video VOBU", false, [](CNavPack& p) { sri(p).SetForwardAddr(0, 5, 0, 0); }, SD::VOBU_SRI,
         {0x80, 0x00, 0x00, 0x05}},
        {"next VOBU", false, [](CNavPack& p) { sri(p).SetForwardAddr(-1, 5, 0, 1); }, SD::VOBU_SRI + 80,
         {0x00, 0x00, 0x00, 0x05}},
        {"forward 16 units", false, [](CNavPack& p) { sri(p).SetForwardAddr(16, 5, 1, 1); }, 0, {}},
        {"forward 1 unit", false, [](CNavPack& p) { sri(p).SetForwardAddr(1, 9, 1, 1); }, SD::VOBU_SRI + 76,
         {0xC0, 0x00, 0x00, 0x09}},
        {"forward 240 units", true, [](CNavPack& p) { sri(p).SetForwardAddr(240, 9, 1, 0); }, HD::VOBU_SRI + 4,
         {0x80, 0x00, 0x00, 0x09}},
        {"backward 240 units", false, [](CNavPack& p) { sri(p).SetBackwardAddr(240, 7, 1, 0); },
         SD::VOBU_SRI + 160, {0x80, 0x00, 0x00, 0x07}},
        {"backward 1 unit", false, [](CNavPack& p) { sri(p).SetBackwardAddr(1, 7, 0, 0); }, SD::VOBU_SRI + 88,
         {0x00, 0x00, 0x00, 0x07}},
        {"previous video VOBU", false, [](CNavPack& p) { sri(p).SetBackwardAddr(0, 7, 0, 1); },
         SD::VOBU_SRI + 164, {0x80, 0x00, 0x00, 0x07}},
        {"HD forward rule", true,
         [](CNavPack& p) {
             sri(p).SetForwardAddr(3, 4, 1, 0);
             sri(p).SetForwardAddr(0, 4, 1, 0);
             p.ApplyNewForwardSRIRuleForHDDSI();
         },
         HD::VOBU_SRI + 20 + 4 * 12, {0x00, 0x00, 0x00, 0x04}},
        // System header.
        {"audio bound 17", false, [](CNavPack& p) { p.SetAudioBound(17); }, 14 + 9, {0x04}},
        {"HD audio bound 3", true, [](CNavPack& p) { p.SetAudioBound(3); }, 14 + 9, {0x0C}},
        // Times with the VOB's offset.
        {"start below offset", false,
         [](CNavPack& p) {
             p.m_nTimeOffset = 1000;
             p.SetVobuStartTime(900);
         },
         0, {}, 1},
        {"end less offset", false,
         [](CNavPack& p) {
             p.m_nTimeOffset = 1000;
             p.SetVobuEndTime(4000);
         },
         SD::PCI_GI + 16, {0x00, 0x00, 0x0B, 0xB8}},
        {"sequence end below offset", false,
         [](CNavPack& p) {
             p.m_nTimeOffset = 1000;
             p.SetVobuSeqEndTime(900);
         },
         SD::PCI_GI + 20, {0x00, 0x00, 0x03, 0x84}},
        {"VOB start less offset", true,
         [](CNavPack& p) {
             p.m_nTimeOffset = 1000;
             p.SetVOBStartTime(1001);
         },
         HD::SML_PBI + 12, {0x00, 0x00, 0x00, 0x01}},
        {"VOB end without offset", false, [](CNavPack& p) { p.SetVOBEndTime(90000); }, SD::SML_PBI + 16,
         {0x00, 0x01, 0x5F, 0x90}},
        // Reference end addresses, relative to the pack's block.
        {"2nd ref", false,
         [](CNavPack& p) {
             p.SetLBN(100);
             p.Set2ndRefEndAddr(105);
         },
         SD::DSI_GI + 16, {0x00, 0x00, 0x00, 0x05}},
        {"1st ref at own block", false,
         [](CNavPack& p) {
             p.SetLBN(100);
             p.Set3rdRefEndAddr(103);
             p.Set1stRefEndAddr(100);
             p.ResetRefEndAddresses();
             p.Set1stRefEndAddr(100);
         },
         SD::DSI_GI + 12, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},
        // VOBU category.
        {"VOBU_CAT 6 over 0x3F", false,
         [](CNavPack& p) {
             p.GetNavPCI().GetPciGi().Bytes()[4] = 0x3F;
             p.SetVobuCat(6);
         },
         SD::PCI_GI + 4, {0xBF}},
        {"unit start, interleaved", true, [](CNavPack& p) { p.SetVOBUCatUnitStartFlag(1); }, HD::SML_PBI,
         {0x20, 0x00}},
        {"unit start, not interleaved", false,
         [](CNavPack& p) {
             p.m_bInterleaved = 0;
             p.SetVOBUCatUnitStartFlag(1);
         },
         0, {}},
        {"pre-unit and unit end, then pre-unit off", false,
         [](CNavPack& p) {
             p.SetVOBUCatPreUnitFlag(1);
             p.SetVOBUCatUnitEndFlag(1);
             p.SetVOBUCatPreUnitFlag(0);
         },
         SD::SML_PBI, {0x10, 0x00}},
        // Highlight values of a DVD-Video pack live in its PCI.
        {"SD HLI status 7", false, [](CNavPack& p) { p.SetHLIStatus(7); }, SD::HLI, {0x00, 0x03}},
        {"SD HLI times", false,
         [](CNavPack& p) {
             p.SetHLIStartPTM(0x01020304);
             p.SetHLIEndPTM(0x05060708);
             p.SetButtonSelectEndPTM(0x090A0B0C);
             p.SetHLICmdChangeStartPTM(0x11111111);
         },
         SD::HLI + 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"HD highlight values stay out of the pack", true,
         [](CNavPack& p) {
             p.SetHLIStatus(6);
             p.SetHLIStartPTM(77);
         },
         0, {}},
        // Cell elapsed time in both general informations.
        {"SD C_ELTM in DSI_GI", false, [&](CNavPack& p) { p.SetCellElapsedTime(&eltm); }, SD::DSI_GI + 28,
         {0x01, 0x02, 0x03, 0xC4}},
        {"SD C_ELTM in PCI_GI", false, [&](CNavPack& p) { p.SetCellElapsedTime(&eltm); }, SD::PCI_GI + 24,
         {0x01, 0x02, 0x03, 0xC4}},
        {"HD C_ELTM in DSI_GI", true, [&](CNavPack& p) { p.SetCellElapsedTime(&eltm); }, HD::DSI_GI + 28,
         {0x01, 0x02, 0x83, 0x84}},
        {"HD C_ELTM in PCI_GI", true, [&](CNavPack& p) { p.SetCellElapsedTime(&eltm); }, HD::PCI_GI + 24,
         {0x01, 0x02, 0x83, 0x84}},
        {"no C_ELTM", false, [](CNavPack& p) { p.SetCellElapsedTime(nullptr); }, 0, {}},
        // SYNCI.
        {"audio sync after", false, [](CNavPack& p) { synci(p).SetAudioSyncAddr(1, 0x8020, 1); }, SD::SYNCI + 2,
         {0x00, 0x20}},
        {"audio sync before", false, [](CNavPack& p) { synci(p).SetAudioSyncAddr(7, 0x20, 0); }, SD::SYNCI + 14,
         {0x80, 0x20}},
        {"audio stream 8", false, [](CNavPack& p) { synci(p).SetAudioSyncAddr(8, 0x20, 1); }, 0, {}},
        {"subpicture sync distance", false, [](CNavPack& p) { synci(p).SetSubPicSyncAddr(3, 12, 1); },
         SD::SYNCI + 16 + 12, {0x00, 0x00, 0x00, 0x0C}},
        {"subpicture sync before", true, [](CNavPack& p) { synci(p).SetSubPicSyncAddr(31, 12, 0); },
         HD::SYNCI + 16 + 124, {0x80, 0x00, 0x00, 0x0C}},
        {"subpicture sync without distance", false, [](CNavPack& p) { synci(p).SetSubPicSyncAddr(0, 0, 1); },
         SD::SYNCI + 16, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"subpicture stream 32", false, [](CNavPack& p) { synci(p).SetSubPicSyncAddr(32, 12, 1); }, 0, {}},
        {"highlight sync distance", true,
         [](CNavPack& p) { static_cast<CHDSynci&>(synci(p)).SetHLISyncAddr(9, 1); }, HD::SYNCI + 144,
         {0x00, 0x00, 0x00, 0x09}},
        // SML_AGLI.
        {"angle destination", false,
         [](CNavPack& p) {
             CSmlAgli& agli = p.GetNavDSI().GetSmlAgli();
             agli.SetAngleCDestAddress(8, 0x80000010);
             agli.SetAngleCDestILVUSize(8, 0x0203);
             agli.SetAngleCDestAddress(9, 1);
             agli.SetAngleCDestILVUSize(9, 1);
         },
         SD::SML_AGLI + 48, {0x00, 0x00, 0x00, 0x10, 0x02, 0x03}},
        {"angle location off", true,
         [](CNavPack& p) {
             p.GetNavDSI().GetSmlAgli().SetAngleCDestAddress(0, 0x10);
             p.GetNavDSI().GetSmlAgli().SetAngleCLocation(0, 0);
         },
         HD::SML_AGLI, {0x80, 0x00, 0x00, 0x10}},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto pack = freshPack(c.hd);
        const Pack before = dump(*pack);
        AssertionCount asserts;
        c.call(*pack);
        const Pack after = dump(*pack);
        if (c.want.empty()) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(at(after, c.offset, c.want.size()), c.want);
            // Nothing outside the field (and the other field a call names) changes.
            size_t changedOutside = 0;
            for (size_t i = 0; i < after.size(); ++i)
                changedOutside += (i < c.offset || i >= c.offset + c.want.size()) && after[i] != before[i];
            EXPECT_LE(changedOutside, 4u);
        }
        EXPECT_EQ(asserts.count, c.asserts);
    }
}

TEST(HDMuxNavPackTest, GettersReadWhatTheSettersStored)
{
    CHDNavPack hd;
    hd.SetCellID(0x123);
    EXPECT_EQ(hd.GetNavDSI().GetCellID(), 0x123);
    CSDNavPack sd;
    sd.SetCellID(0x123);
    EXPECT_EQ(sd.GetNavDSI().GetCellID(), 0x23);

    sd.GetNavPCI().GetPciGi().Bytes()[4] = 0x3F;
    sd.SetVobuCat(6);
    EXPECT_EQ(sd.GetVobuCat(), 2);
    sd.SetHLIStatus(7);
    EXPECT_EQ(sd.GetHLIStatus(), 3);
    sd.SetHLIStartPTM(500);
    EXPECT_EQ(sd.GetHLIStartPTM(), 500u);
    EXPECT_EQ(sd.GetHLICmdChangeStartPTM(), 0u);

    hd.SetHLIStatus(6);
    hd.SetHLIStartPTM(900);
    hd.SetHLIEndPTM(1900);
    hd.SetButtonSelectEndPTM(1500);
    EXPECT_EQ(hd.GetHLIStatus(), 2);
    EXPECT_EQ(hd.GetHLIStartPTM(), 900u);
    EXPECT_EQ(hd.GetHLICmdChangeStartPTM(), 900u);
    EXPECT_EQ(hd.GetHLIEndPTM(), 1900u);
    EXPECT_EQ(hd.GetButtonSelectEndPTM(), 1500u);

    CSynci& s = *sd.GetNavDSI().GetSynci();
    s.SetAudioSyncAddr(2, 0x8123, 0);
    EXPECT_EQ(sd.GetAudioSyncAddr(2), 0x0123);
    EXPECT_EQ(s.GetAudioSyncAddr(8), 0xFFFF);
    s.SetSubPicSyncAddr(4, 40, 0);
    EXPECT_EQ(s.GetSubPicSyncAddr(4), 40u);
    EXPECT_EQ(s.GetSubPicSyncAddr(32), 0xFFFFFFFFu);

    CSmlAgli& agli = sd.GetNavDSI().GetSmlAgli();
    agli.SetAngleCDestAddress(2, 0x80000010);
    agli.SetAngleCLocation(2, 0);
    EXPECT_EQ(agli.GetAngleCDestAddress(2), 0x80000010u);
    agli.SetAngleCLocation(2, 1);
    EXPECT_EQ(agli.GetAngleCDestAddress(2), 0x10u);
    EXPECT_EQ(agli.GetAngleCDestAddress(9), 0x7FFFFFFFu);
    EXPECT_EQ(agli.GetAngleCDestILVUSize(9), 0);

    CVobuSri& v = sd.GetNavDSI().GetVobuSri();
    v.SetBackwardAddr(60, 33, 1, 0);
    EXPECT_EQ(v.GetBackwardAddr(60), 0x80000021u);
    EXPECT_EQ(v.GetForwardAddr(60), CVobuSri::kNoVOBU);
    EXPECT_EQ(v.GetForwardAddr(7), CVobuSri::kNoVOBU);
    EXPECT_EQ(v.GetForwardAddr(16), CVobuSri::kNoVOBU);
}

TEST(HDMuxNavPackTest, SearchTimeIndexSteps)
{
    const std::pair<uint32_t, uint32_t> next[] = {{0, 0},    {1, 1},     {15, 15},   {16, 20},   {20, 20},
                                                  {21, 60},  {60, 60},   {61, 120},  {120, 120}, {121, 240},
                                                  {240, 240}, {241, 241}, {100000, 241}};
    for (auto [n, want] : next)
        EXPECT_EQ(CVobuSri::GetNextSRISearchTimeIndex(n), want) << n;
    const std::pair<uint32_t, uint32_t> prev[] = {{0, 0x3FFFFFFF}, {1, 0},     {15, 14},   {16, 15},
                                                  {20, 15},        {21, 20},   {60, 20},   {61, 60},
                                                  {121, 120},      {240, 120}, {241, 0x3FFFFFFF}};
    for (auto [n, want] : prev)
        EXPECT_EQ(CVobuSri::GetPrevSRISearchTimeIndex(n), want) << n;
    // Stepping down from 240 visits every time entry once and ends at the marker.
    std::vector<uint32_t> visited;
    for (uint32_t i = 240; i != 0x3FFFFFFF; i = CVobuSri::GetPrevSRISearchTimeIndex(i))
        visited.push_back(i);
    EXPECT_EQ(visited.size(), 20u); // 240, 120, 60, 20, 15 ... 1, 0
}

TEST(HDMuxNavPackTest, AccessorsOfTheOtherKindThrowOrAreIgnored)
{
    CHDNavPack hd;
    EXPECT_EQ(uint32_t(thrownCode([&] { hd.SetVobuCat(1); })), 0xC10C0001u);
    EXPECT_EQ(uint32_t(thrownCode([&] { hd.GetVobuCat(); })), 0xC10C0001u);
    CPciGi& hdGi = hd.GetNavPCI().GetPciGi();
    EXPECT_EQ(uint32_t(thrownCode([&] { hdGi.SetVobuCat(1); })), 0xC10C0001u);
    CPciData& hdData = hd.GetNavPCI().GetPciData();
    const std::function<void()> hdHighlight[] = {
        [&] { hdData.SetHLIStatus(1); },         [&] { hdData.GetHLIStatus(); },
        [&] { hdData.SetHLIStartPTM(1); },       [&] { hdData.GetHLIStartPTM(); },
        [&] { hdData.SetHLIEndPTM(1); },         [&] { hdData.GetHLIEndPTM(); },
        [&] { hdData.SetButtonSelectEndPTM(1); }, [&] { hdData.GetButtonSelectEndPTM(); },
    };
    for (const auto& call : hdHighlight)
        EXPECT_EQ(uint32_t(thrownCode(call)), 0xC10C0001u);

    // Null buffers and sources are logged and answered with null.
    AssertionCount asserts;
    CSDNavPack sd;
    CHliData hli;
    CGciData gci;
    EXPECT_EQ(sd.Dump(nullptr), nullptr);
    EXPECT_EQ(hd.Dump(nullptr), nullptr);
    EXPECT_EQ(sd.GetNavDSI().Dump(nullptr), nullptr);
    EXPECT_EQ(hd.GetNavPCI().GetPciData().CopyFrom(nullptr), nullptr);
    EXPECT_EQ(sd.GetNavPCI().GetPciData().CopyFrom(nullptr), nullptr);
    EXPECT_EQ(hli.CopyFrom(nullptr), nullptr);
    EXPECT_EQ(gci.CopyFrom(nullptr), nullptr);
    EXPECT_EQ(asserts.count, 7);
    // Null records change nothing.
    const Pack before = dump(hd);
    hd.CopyPCIData(nullptr);
    hd.CopyGCIData(nullptr);
    hd.CopyDSIPatchedFields(nullptr);
    EXPECT_EQ(dump(hd), before);
}

// A pack with every kind of field set, as the engine leaves it after a VOBU.
void fillPack(CNavPack& p, uint32_t lbn)
{
    p.SystemHeaderInit(0);
    p.SetAudioBound(2);
    for (int i = 0; i < 14; ++i)
        p.GetPackHeader()[i] = uint8_t(0xA0 + i);
    p.SetLBN(lbn);
    p.SetSCR(lbn * 10);
    p.SetVobuStartTime(3003);
    p.SetVobuEndTime(6006);
    p.SetCellID(0x102);
    p.Set1stRefEndAddr(lbn + 3);
    p.SetVOBUCatUnitStartFlag(1);
    p.GetNavDSI().GetVobuSri().SetForwardAddr(2, 20, 1, 0);
    p.GetNavDSI().GetVobuSri().m_nSearchCursor = 4;
    p.GetNavDSI().GetSmlAgli().SetAngleCDestAddress(1, 77);
    p.GetNavDSI().GetSynci()->SetAudioSyncAddr(0, 5, 1);
    p.GetNavDSI().GetSynci()->SetSubPicSyncAddr(1, 6, 1);
    p.SetHLIStatus(1);
    p.SetHLIEndPTM(9999);
    p.m_nILVUCount = 3;
    p.m_nAngleNo = 1;
    p.m_nProgramNo = 4;
    p.m_bEndMarker = 1;
    p.m_bApplyBwdSRIRule = 1;
}

TEST(HDMuxNavPackTest, AssignedCopyDumpsTheSameBytes)
{
    {
        CSDNavPack sd;
        fillPack(sd, 40);
        CSDNavPack copy;
        copy = sd;
        EXPECT_EQ(dump(copy), dump(sd));
        EXPECT_EQ(copy.GetNavDSI().GetVobuSri().m_nSearchCursor, 4u);
        EXPECT_EQ(copy.m_nILVUCount, 3u);
        EXPECT_EQ(copy.m_nAngleNo, 1);
        EXPECT_EQ(copy.m_nProgramNo, 4);
        EXPECT_EQ(copy.m_bEndMarker, 1);
        EXPECT_EQ(copy.m_bApplyBwdSRIRule, 1);
    }
    {
        CHDNavPack hd;
        fillPack(hd, 50);
        static_cast<CHDSynci*>(hd.GetNavDSI().GetSynci())->SetHLISyncAddr(8, 1);
        std::vector<uint8_t> gci(256), pci(976);
        std::iota(gci.begin(), gci.end(), uint8_t(1));
        std::iota(pci.begin(), pci.end(), uint8_t(7));
        HDAUX_DATA_FEED_STRUCT gciFeed, pciFeed;
        gciFeed.dataPtr = gci.data(), gciFeed.dataSize = 256;
        pciFeed.dataPtr = pci.data(), pciFeed.dataSize = 976;
        const CGciData gciData(&gciFeed);
        const CHDPciData pciData(&pciFeed);
        hd.CopyGCIData(&gciData);
        hd.CopyPCIData(&pciData);
        CHDNavPack copy;
        copy = hd;
        EXPECT_EQ(dump(copy), dump(hd));
        EXPECT_EQ(copy.GetHLIStatus(), 1);
        EXPECT_EQ(copy.GetHLIEndPTM(), 9999u);
        EXPECT_EQ(static_cast<CHDSynci*>(copy.GetNavDSI().GetSynci())->GetHLISyncAddr(), 8u);
        EXPECT_EQ(copy.m_bIsHD, 1);
    }
}

TEST(HDMuxNavPackTest, PatchedDSIFieldsMoveToTheStoredPack)
{
    for (bool hd : {false, true}) {
        SCOPED_TRACE(hd ? "HD" : "SD");
        const size_t gi = hd ? HD::DSI_GI : SD::DSI_GI;
        const size_t sy = hd ? HD::SYNCI : SD::SYNCI;
        auto working = freshPack(hd);
        fillPack(*working, 100);
        working->SetVobuEA(9);
        if (hd)
            static_cast<CHDSynci*>(working->GetNavDSI().GetSynci())->SetHLISyncAddr(3, 1);

        for (uint32_t storedEA : {7u, 0u}) {
            auto stored = freshPack(hd);
            fillPack(*stored, 60);
            stored->SetVobuEA(storedEA);
            const Pack storedBefore = dump(*stored);
            stored->CopyDSIPatchedFields(working.get());
            const Pack got = dump(*stored);
            const Pack from = dump(*working);
            // The working pack's DSI_GI, except a VOBU_EA the stored pack had already.
            EXPECT_EQ(at(got, gi, 8), at(from, gi, 8));
            EXPECT_EQ(at(got, gi + 8, 4), (Bytes{0, 0, 0, uint8_t(storedEA ? storedEA : 9)}));
            EXPECT_EQ(at(got, gi + 12, 20), at(from, gi + 12, 20));
            EXPECT_EQ(at(got, sy, hd ? 148 : 144), at(from, sy, hd ? 148 : 144));
            // Everything else of the stored pack stays.
            EXPECT_EQ(at(got, 0, gi), at(storedBefore, 0, gi));
            EXPECT_EQ(at(got, gi + 32, sy - gi - 32), at(storedBefore, gi + 32, sy - gi - 32));
        }

        // The working pack then starts the next VOBU with fresh DSI_GI and SYNCI.
        working->ResetDSIPatchedFields();
        working->ResetForReuse();
        const Pack next = dump(*working);
        EXPECT_EQ(at(next, gi, 32), at(dump(*freshPack(hd)), gi, 32));
        Bytes wantSynci(hd ? 168 : 144, 0);
        if (hd) {
            // Subpicture and highlight entries that were set read as set, without an address.
            std::fill_n(wantSynci.begin() + 16 + 4, 4, 0xFF);
            wantSynci[16 + 4] = 0x7F;
            std::fill_n(wantSynci.begin() + 144, 4, 0xFF);
            wantSynci[144] = 0x7F;
        }
        EXPECT_EQ(at(next, sy, wantSynci.size()), wantSynci);
        EXPECT_EQ(working->m_nFwdSRIIndex, 0u);
        EXPECT_EQ(working->m_bFwdSRIDone, 0);
    }
}

TEST(HDMuxNavPackTest, FedPCIAndGCIRecords)
{
    for (bool hd : {false, true}) {
        SCOPED_TRACE(hd ? "HD" : "SD");
        const uint32_t size = hd ? 976 : 979;
        std::vector<uint8_t> fed(size);
        for (size_t i = 0; i < fed.size(); ++i)
            fed[i] = uint8_t(i * 7 + 1);
        HDAUX_DATA_FEED_STRUCT feed;
        feed.dataPtr = fed.data();
        feed.dataSize = size;
        std::unique_ptr<CPciData> data;
        if (hd)
            data = std::make_unique<CHDPciData>(&feed);
        else
            data = std::make_unique<CPciData>(&feed);
        // The data part only: the fed PCI_GI is the compiler's, each pack has the engine's own.
        std::vector<uint8_t> out(size - 60);
        EXPECT_EQ(data->Dump(out.data()), out.data() + out.size());
        EXPECT_EQ(out, Bytes(fed.begin() + 60, fed.end()));

        auto pack = freshPack(hd);
        pack->SetLBN(5);
        pack->CopyPCIData(data.get());
        const Pack p = dump(*pack);
        const size_t gi = hd ? HD::PCI_GI : SD::PCI_GI;
        EXPECT_EQ(at(p, gi, 4), (Bytes{0, 0, 0, 5}));
        EXPECT_EQ(at(p, gi + 60, size - 60), Bytes(fed.begin() + 60, fed.end()));

        // Items that cannot hold a record leave the data part as fresh.
        AssertionCount asserts;
        feed.dataSize = 100;
        std::unique_ptr<CPciData> shortOne;
        if (hd)
            shortOne = std::make_unique<CHDPciData>(&feed);
        else
            shortOne = std::make_unique<CPciData>(&feed);
        feed.dataPtr = nullptr;
        const CPciData noPayload(&feed);
        const CPciData noItem(nullptr);
        std::fill(out.begin(), out.end(), 0xEE);
        shortOne->Dump(out.data());
        EXPECT_EQ(out, Bytes(out.size(), 0));
        EXPECT_EQ(asserts.count, 1);
    }

    std::vector<uint8_t> gci(256);
    std::iota(gci.begin(), gci.end(), uint8_t(0));
    HDAUX_DATA_FEED_STRUCT feed;
    feed.dataPtr = gci.data();
    feed.dataSize = 256;
    const CGciData data(&feed);
    CHDNavPack pack;
    pack.CopyGCIData(&data);
    EXPECT_EQ(at(dump(pack), HD::GCI_DATA, 256), gci);
    EXPECT_EQ(at(dump(pack), HD::GCI, 7), (Bytes{0x00, 0x00, 0x01, 0xBF, 0x01, 0x01, 0x04}));
    pack.Init();
    EXPECT_EQ(at(dump(pack), HD::GCI_DATA, 256), Bytes(256, 0));
}

std::vector<uint8_t> highlightRecord()
{
    std::vector<uint8_t> rec(9780);
    for (size_t i = 0; i < rec.size(); ++i)
        rec[i] = uint8_t(i * 13);
    // Colour block 0, table 0, entry 0: below range; entry 1: at the limits.
    rec[84] = 0x05, rec[85] = 0xF8, rec[86] = 0xF8;
    rec[87] = 0x10, rec[88] = 0xEB, rec[89] = 0xF0;
    // Block 2, table 1, last entry: above range.
    const size_t last = 84 + 2 * 2048 + 1024 + 255 * 3;
    rec[last] = 0xFF, rec[last + 1] = 0x00, rec[last + 2] = 0xF1;
    // The bytes after a table are not colours.
    rec[84 + 768] = 0x01;
    return rec;
}

TEST(HDMuxNavPackTest, HighlightRecordColoursAndReadOut)
{
    std::vector<uint8_t> fed = highlightRecord();
    HDAUX_DATA_FEED_STRUCT feed;
    feed.dataPtr = fed.data();
    feed.dataSize = 9780;
    feed.startPTS = 27000000;
    feed.cellID = 0x10002;
    CHliData hli(&feed);
    const uint8_t* b = hli.Bytes();
    EXPECT_EQ(Bytes(b + 84, b + 90), (Bytes{0x10, 0xF0, 0xF0, 0x10, 0xEB, 0xF0}));
    const size_t last = 84 + 2 * 2048 + 1024 + 255 * 3;
    EXPECT_EQ(Bytes(b + last, b + last + 3), (Bytes{0xEB, 0x10, 0xF0}));
    EXPECT_EQ(b[84 + 768], 0x01);
    EXPECT_EQ(b[0], fed[0]);
    EXPECT_EQ(hli.GetStartPTS(), 27000000u);
    EXPECT_EQ(hli.GetCellID(), 2);

    // Read out in highlight-pack pieces, the pieces make up the record.
    std::vector<uint8_t> whole;
    std::vector<uint32_t> pieces;
    uint8_t buf[2027];
    for (int i = 0; i < 7; ++i) {
        uint32_t n = 1234;
        EXPECT_EQ(hli.Read(buf, sizeof(buf), n), 0);
        pieces.push_back(n);
        whole.insert(whole.end(), buf, buf + n);
        if (i == 1) {
            // A copy continues where the original stands.
            CHliData copy;
            copy = hli;
            uint32_t m = 0;
            uint8_t other[2027];
            copy.Read(other, sizeof(other), m);
            ASSERT_EQ(m, 2027u);
            EXPECT_EQ(Bytes(other, other + m), Bytes(copy.Bytes() + 2 * 2027, copy.Bytes() + 3 * 2027));
        }
    }
    EXPECT_EQ(pieces, (std::vector<uint32_t>{2027, 2027, 2027, 2027, 1672, 0, 0}));
    EXPECT_EQ(whole, Bytes(b, b + 9780));

    // Nothing to read before data was fed; an item that claims more than a record reads one record.
    CHliData empty;
    uint32_t n = 1;
    empty.Read(buf, sizeof(buf), n);
    EXPECT_EQ(n, 0u);
    std::vector<uint8_t> longer = highlightRecord();
    longer.resize(12000);
    feed.dataPtr = longer.data();
    feed.dataSize = 12000;
    AssertionCount asserts;
    CHliData big(&feed);
    uint32_t total = 0;
    while (big.Read(buf, sizeof(buf), n) == 0 && n)
        total += n;
    EXPECT_EQ(total, 9780u);
    EXPECT_EQ(asserts.count, 1);
    // A short item is refused.
    feed.dataSize = 100;
    CHliData shortOne(&feed);
    shortOne.Read(buf, sizeof(buf), n);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(asserts.count, 2);
}

} // namespace
