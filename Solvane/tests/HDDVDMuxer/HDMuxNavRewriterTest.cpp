// The navigation pack rewriter over hand-made packs: a recording I/O manager keeps a copy of every
// rewrite, so each test sees what would go to disc and when. Times are 90 kHz, VOBUs of exactly half
// a second unless a test says otherwise.
#include "HDDVDMuxer/NavRewriter.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDDVDMuxer/MuxIOManager.h"
#include "HDDVDMuxer/NavPackFiles/NavPack.h"
#include "HDMuxTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t kUnit = 45000;
constexpr uint32_t kNo = 0x3FFFFFFF;
constexpr uint32_t kExist = 0x80000000;
constexpr uint32_t kSecondSriFlag = 0x40000000;
constexpr uint32_t kBlocksPerVobu = 10;

struct PackSpec {
    uint32_t lbn = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    uint16_t vob = 1;
    uint16_t cell = 1;
    bool video = true;
    bool hd = false;
    bool endMarker = false;
    uint16_t angle = 0;
    uint32_t ilvu = 0;
};

std::unique_ptr<CNavPack> MakePack(const PackSpec& s)
{
    std::unique_ptr<CNavPack> p;
    if (s.hd)
        p = std::make_unique<CHDNavPack>();
    else
        p = std::make_unique<CSDNavPack>();
    p->SetLBN(s.lbn);
    p->SetVobuStartTime(s.start);
    p->SetVobuEndTime(s.end);
    p->SetVobIDN(s.vob);
    p->SetCellID(s.cell);
    p->m_bHasVideo = s.video ? 1 : 0;
    p->m_bEndMarker = s.endMarker ? 1 : 0;
    p->m_nAngleNo = s.angle;
    p->m_nILVUCount = s.ilvu;
    return p;
}

// VOBU k of a run of half-second VOBUs of 10 blocks.
PackSpec Regular(uint32_t k, uint16_t cell = 1)
{
    PackSpec s;
    s.lbn = k * kBlocksPerVobu;
    s.start = k * kUnit;
    s.end = (k + 1) * kUnit;
    s.cell = cell;
    return s;
}

// Keeps a copy of every pack it is asked to rewrite; answers `failWith`.
class RecordingIOManager : public CMuxIOManager {
public:
    int32_t ReWriteNavPack(const CNavPack* pack) override
    {
        auto copy = std::make_unique<CSDNavPack>();
        if (pack->m_bIsHD) {
            auto hd = std::make_unique<CHDNavPack>();
            *hd = static_cast<const CHDNavPack&>(*pack);
            rewrites.push_back(std::move(hd));
        } else {
            *copy = static_cast<const CSDNavPack&>(*pack);
            rewrites.push_back(std::move(copy));
        }
        return failWith;
    }
    std::vector<uint32_t> Blocks() const
    {
        std::vector<uint32_t> blocks;
        for (const auto& p : rewrites)
            blocks.push_back(p->GetPCILBN());
        return blocks;
    }
    const CNavPack* At(uint32_t lbn) const
    {
        for (const auto& p : rewrites)
            if (p->GetPCILBN() == lbn)
                return p.get();
        return nullptr;
    }
    std::vector<std::unique_ptr<CNavPack>> rewrites;
    int32_t failWith = 0;
};

int32_t AddPack(CNavRewriter& rewriter, const PackSpec& s)
{
    return rewriter.Add(MakePack(s).get());
}

CVobuSri& Sri(const CNavPack* p)
{
    return p->GetNavDSI().GetVobuSri();
}

TEST(HDMuxNavRewriterTest, FirstPackIsWrittenOnceTwoMinutesOfLaterPacksCompleteIt)
{
    RecordingIOManager io;
    CNavRewriter rewriter(&io);
    // Pack 0's 240-unit forward entry is found with pack 239, its backward entries are released by
    // pack 241 (the first whose 240-unit backward time lies in the stream), and pack 242 is the first
    // that starts 0xA5A5A5 ticks or more after it.
    for (uint32_t k = 0; k <= 241; ++k)
        ASSERT_EQ(AddPack(rewriter, Regular(k)), 0);
    EXPECT_TRUE(io.rewrites.empty());
    ASSERT_EQ(AddPack(rewriter, Regular(242)), 0);
    ASSERT_EQ(io.Blocks(), std::vector<uint32_t>{0});
    ASSERT_EQ(AddPack(rewriter, Regular(243)), 0);
    EXPECT_EQ(io.Blocks(), (std::vector<uint32_t>{0, 10}));
    EXPECT_EQ(rewriter.GetNumStored(), 242u);

    const CNavPack* first = io.At(0);
    CVobuSri& sri = Sri(first);
    EXPECT_EQ(sri.GetBackwardAddr(-1), kNo);
    EXPECT_EQ(sri.GetBackwardAddr(0), 0xBFFFFFFF);
    for (int32_t n : {1, 2, 15, 20, 60, 120, 240})
        EXPECT_EQ(sri.GetBackwardAddr(n), kNo) << n;
    EXPECT_EQ(first->GetVobuEA(), kBlocksPerVobu - 1);
    EXPECT_EQ(sri.GetForwardAddr(-1), kExist | 10);
    EXPECT_EQ(sri.GetForwardAddr(0), kExist | 10);
    // The forward searches take the VOBU that ends at the target time: the pack's own VOBU for one
    // unit, the VOBU n − 1 places on for n units.
    for (uint32_t n = 1; n <= 15; ++n)
        EXPECT_EQ(sri.GetForwardAddr(int32_t(n)), kExist | ((n - 1) * kBlocksPerVobu)) << n;
    for (uint32_t n : {20u, 60u, 120u, 240u})
        EXPECT_EQ(sri.GetForwardAddr(int32_t(n)), kExist | kSecondSriFlag | ((n - 1) * kBlocksPerVobu)) << n;
}

TEST(HDMuxNavRewriterTest, BackwardEntriesPointNVobusBack)
{
    RecordingIOManager io;
    CNavRewriter rewriter(&io);
    for (uint32_t k = 0; k <= 300; ++k)
        ASSERT_EQ(AddPack(rewriter, Regular(k)), 0);
    // Pack 250 is complete: its own 240-unit search reaches pack 10.
    PackSpec marker = Regular(301);
    marker.endMarker = true;
    ASSERT_EQ(AddPack(rewriter, marker), 0);
    const CNavPack* p = io.At(250 * kBlocksPerVobu);
    ASSERT_NE(p, nullptr);
    CVobuSri& sri = Sri(p);
    EXPECT_EQ(sri.GetBackwardAddr(-1), kExist | kBlocksPerVobu);
    EXPECT_EQ(sri.GetBackwardAddr(0), kExist | kBlocksPerVobu);
    for (uint32_t n = 1; n <= 15; ++n)
        EXPECT_EQ(sri.GetBackwardAddr(int32_t(n)), kExist | (n * kBlocksPerVobu)) << n;
    for (uint32_t n : {20u, 60u, 120u, 240u})
        EXPECT_EQ(sri.GetBackwardAddr(int32_t(n)), kExist | kSecondSriFlag | (n * kBlocksPerVobu)) << n;
}

TEST(HDMuxNavRewriterTest, ChangeOfCellWritesEveryStoredPackAndStartsANewPool)
{
    RecordingIOManager io;
    CNavRewriter rewriter(&io);
    for (uint32_t k = 0; k < 10; ++k)
        ASSERT_EQ(AddPack(rewriter, Regular(k, 1)), 0);
    EXPECT_TRUE(io.rewrites.empty());
    EXPECT_TRUE(rewriter.IsCommitable(MakePack(Regular(10, 2)).get()));
    EXPECT_FALSE(rewriter.IsCommitable(MakePack(Regular(10, 1)).get()));
    ASSERT_EQ(AddPack(rewriter, Regular(10, 2)), 0);

    std::vector<uint32_t> expected;
    for (uint32_t k = 0; k < 10; ++k)
        expected.push_back(k * kBlocksPerVobu);
    EXPECT_EQ(io.Blocks(), expected);
    ASSERT_EQ(rewriter.GetNumStored(), 1u);
    EXPECT_EQ(rewriter.GetLastStoredNavPack()->GetPCILBN(), 100u);

    // Pack 5 reaches pack 9 with 5 units; 6 units and more lie in the next cell.
    CVobuSri& sri5 = Sri(io.At(50));
    EXPECT_EQ(sri5.GetForwardAddr(5), kExist | 40);
    for (int32_t n : {6, 7, 15, 20, 60, 120, 240})
        EXPECT_EQ(sri5.GetForwardAddr(n), kNo) << n;
    // The cell's last pack has no next VOBU; its own VOBU still ends one unit on.
    CVobuSri& sri9 = Sri(io.At(90));
    EXPECT_EQ(sri9.GetForwardAddr(-1), kNo);
    EXPECT_EQ(sri9.GetForwardAddr(0), 0xBFFFFFFF);
    EXPECT_EQ(sri9.GetForwardAddr(1), kExist | 0);
    EXPECT_EQ(sri9.GetForwardAddr(2), kNo);
    EXPECT_EQ(io.At(90)->GetVobuEA(), 9u);
    // Another VOB is a change too.
    PackSpec otherVob = Regular(11, 2);
    otherVob.vob = 2;
    ASSERT_EQ(AddPack(rewriter, otherVob), 0);
    EXPECT_EQ(io.rewrites.size(), 11u);
}

TEST(HDMuxNavRewriterTest, EndMarkerWritesEverythingAndIsNeverWritten)
{
    RecordingIOManager io;
    CNavRewriter rewriter(&io);
    for (uint32_t k = 0; k < 4; ++k)
        ASSERT_EQ(AddPack(rewriter, Regular(k)), 0);
    PackSpec marker = Regular(4);
    marker.lbn = 37; // the last VOBU ends at block 36
    marker.endMarker = true;
    ASSERT_EQ(AddPack(rewriter, marker), 0);
    EXPECT_EQ(io.Blocks(), (std::vector<uint32_t>{0, 10, 20, 30}));
    EXPECT_EQ(io.At(30)->GetVobuEA(), 6u);
    EXPECT_EQ(rewriter.GetNumStored(), 0u);
    EXPECT_EQ(rewriter.GetLastStoredNavPack(), nullptr);
}

TEST(HDMuxNavRewriterTest, NextVideoEntriesWaitForALaterVobuWithVideo)
{
    RecordingIOManager io;
    CNavRewriter rewriter(&io);
    // 0 video, 1 and 2 without, 3 video: pack 0's next VOBU is 1, its next VOBU with video 3, while
    // its time entries go on from where they stopped in between.
    for (uint32_t k = 0; k < 6; ++k) {
        PackSpec s = Regular(k);
        s.video = k != 1 && k != 2;
        ASSERT_EQ(AddPack(rewriter, s), 0);
    }
    PackSpec marker = Regular(6);
    marker.endMarker = true;
    ASSERT_EQ(AddPack(rewriter, marker), 0);
    CVobuSri& sri = Sri(io.At(0));
    EXPECT_EQ(sri.GetForwardAddr(-1), 10u); // no video: exist flag clear
    EXPECT_EQ(sri.GetForwardAddr(0), kExist | 30);
    EXPECT_EQ(sri.GetForwardAddr(1), kExist | 0);
    EXPECT_EQ(sri.GetForwardAddr(2), 10u);
    EXPECT_EQ(sri.GetForwardAddr(3), 20u);
    EXPECT_EQ(sri.GetForwardAddr(4), kExist | 30);
    EXPECT_EQ(sri.GetForwardAddr(6), kExist | 50);
    // Pack 3 looks back past the two VOBUs without video for its previous VOBU with video.
    CVobuSri& sri3 = Sri(io.At(30));
    EXPECT_EQ(sri3.GetBackwardAddr(-1), 10u);
    EXPECT_EQ(sri3.GetBackwardAddr(0), kExist | 30);
    EXPECT_EQ(sri3.GetBackwardAddr(1), 10u);
    EXPECT_EQ(sri3.GetBackwardAddr(2), 20u);
    EXPECT_EQ(sri3.GetBackwardAddr(3), kNo); // three units back is the stream's start: nothing before it
}

TEST(HDMuxNavRewriterTest, HDRulesClearTheExistFlags)
{
    RecordingIOManager io;
    CNavRewriter rewriter(&io);
    for (uint32_t k = 0; k < 40; ++k) {
        PackSpec s = Regular(k);
        s.hd = true;
        auto pack = MakePack(s);
        pack->m_bApplyFwdSRIRule = k == 5;
        pack->m_bApplyBwdSRIRule = k == 30;
        ASSERT_EQ(rewriter.Add(pack.get()), 0);
    }
    PackSpec marker = Regular(40);
    marker.hd = true;
    marker.endMarker = true;
    ASSERT_EQ(AddPack(rewriter, marker), 0);
    ASSERT_EQ(io.rewrites.size(), 40u);
    ASSERT_TRUE(io.At(50)->m_bIsHD);

    CVobuSri& ruled = Sri(io.At(50));
    EXPECT_EQ(ruled.GetForwardAddr(-1), kNo);
    EXPECT_EQ(ruled.GetForwardAddr(0), kExist | 10); // the next VOBU with video keeps its flag
    for (int32_t n = 1; n <= 15; ++n)
        EXPECT_EQ(ruled.GetForwardAddr(n), uint32_t(n - 1) * 10) << n;
    for (int32_t n : {20, 60, 120, 240})
        EXPECT_EQ(ruled.GetForwardAddr(n) & kExist, 0u) << n;
    EXPECT_EQ(Sri(io.At(60)).GetForwardAddr(-1), kExist | 10);
    EXPECT_EQ(Sri(io.At(60)).GetForwardAddr(1), kExist | 0);

    CVobuSri& back = Sri(io.At(300));
    EXPECT_EQ(back.GetBackwardAddr(-1), kNo);
    EXPECT_EQ(back.GetBackwardAddr(0), kExist | 10);
    for (int32_t n = 1; n <= 15; ++n)
        EXPECT_EQ(back.GetBackwardAddr(n), uint32_t(n) * 10) << n;
    EXPECT_EQ(Sri(io.At(290)).GetBackwardAddr(1), kExist | 10);
}

TEST(HDMuxNavRewriterTest, FailedRewriteEndsWithTheWriteCode)
{
    RecordingIOManager io;
    io.failWith = CStdFile::kWriteError;
    CNavRewriter rewriter(&io);
    for (uint32_t k = 0; k < 3; ++k)
        ASSERT_EQ(AddPack(rewriter, Regular(k)), 0);
    EXPECT_EQ(AddPack(rewriter, Regular(3, 2)), CStdFile::kWriteError);
    EXPECT_EQ(rewriter.GetStatus(), CStdFile::kWriteError);
    // Writing stopped at the first failure.
    EXPECT_EQ(io.rewrites.size(), 1u);

    // Through the manager's own path: an output opened read-only.
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("VTS_01_1.VOB")).toStdString();
    {
        CStdFile made(path.c_str(), CStdFile::kModeCreateTruncate);
    }
    CStdFile readOnly(path.c_str(), CStdFile::kModeRead);
    CMuxIOManager manager;
    manager.AttachOutputFile(&readOnly, 0);
    CNavRewriter onDisk(&manager);
    ASSERT_EQ(AddPack(onDisk, Regular(0)), 0);
    PackSpec marker = Regular(1);
    marker.endMarker = true;
    EXPECT_NE(AddPack(onDisk, marker), 0);
    EXPECT_NE(onDisk.GetStatus(), 0);
}

TEST(HDMuxNavRewriterTest, CopyThatCannotBeMadeThrows)
{
    CNavRewriter rewriter(nullptr);
    HDMuxTest::FailingAllocation fail(1);
    EXPECT_EQ(HDMuxTest::thrownCode([&] { AddPack(rewriter, Regular(0)); }), kHDMuxOutOfMemory);
    EXPECT_EQ(rewriter.GetNumStored(), 0u);
}

// ---- Interleaved blocks (two angles unless said otherwise) ----

PackSpec AnglePack(uint32_t lbn, uint16_t angle, uint32_t ilvu)
{
    PackSpec s;
    s.lbn = lbn;
    s.start = ilvu * kUnit;
    s.end = s.start + kUnit;
    s.angle = angle;
    s.ilvu = ilvu;
    return s;
}

CSmlPbi& Sml(CNavPack* p) { return p->GetNavDSI().GetSmlPbi(); }
CSmlAgli& Agli(CNavPack* p) { return p->GetNavDSI().GetSmlAgli(); }

TEST(HDMuxNavRewriterTest, OtherAnglesUnitEndsTheStoredUnit)
{
    RecordingIOManager io;
    CNavRewriter first(&io);
    ASSERT_EQ(AddPack(first, AnglePack(100, 0, 1)), 0);
    ASSERT_EQ(AddPack(first, AnglePack(110, 0, 1)), 0);
    first.PatchAngleInfo(MakePack(AnglePack(120, 1, 1)).get(), 2, 0);
    for (size_t i = 0; i < 2; ++i) {
        CNavPack* p = first.GetStored(i);
        EXPECT_EQ(Sml(p).GetILVUEndAddr(), 120 - p->GetPCILBN() - 1);
        EXPECT_TRUE(Sml(p).GetCategory() & CSmlPbi::kInterleavedUnit);
    }

    // The own angle's next unit: next-unit address and the angle destination; another angle's next
    // unit then gives the next unit's size.
    first.PatchAngleInfo(MakePack(AnglePack(140, 0, 2)).get(), 2, 0);
    EXPECT_EQ(first.GetCurrILVUStart(), 140u);
    EXPECT_EQ(Sml(first.GetStored(0)).GetNextILVUStartAddr(), 40u);
    EXPECT_EQ(Agli(first.GetStored(0)).GetAngleCDestAddress(0), 40u);
    first.PatchAngleInfo(MakePack(AnglePack(165, 1, 2)).get(), 2, 0);
    EXPECT_EQ(Sml(first.GetStored(1)).GetNextILVUSize(), 25u);
    EXPECT_EQ(Agli(first.GetStored(1)).GetAngleCDestAddress(1), 55u);
    // Destination sizes: angle 1's next unit fills slot 0.
    first.PatchDestILVUSize(MakePack(AnglePack(165, 1, 2)).get(), 2, 33);
    EXPECT_EQ(Agli(first.GetStored(0)).GetAngleCDestILVUSize(0), 33u);
    first.PatchDestILVUSize(MakePack(AnglePack(165, 1, 2)).get(), 2, 44); // already set
    EXPECT_EQ(Agli(first.GetStored(0)).GetAngleCDestILVUSize(0), 33u);

    // The second angle's rewriter: angle 0's next unit ends its unit (the last angle wraps).
    CNavRewriter second(&io);
    second.SetOwnerIndex(1);
    ASSERT_EQ(AddPack(second, AnglePack(120, 1, 1)), 0);
    second.PatchAngleInfo(MakePack(AnglePack(140, 0, 2)).get(), 2, 0);
    EXPECT_EQ(Sml(second.GetStored(0)).GetILVUEndAddr(), 19u);
    EXPECT_EQ(Agli(second.GetStored(0)).GetAngleCDestAddress(0), 20u);
    second.PatchDestILVUSize(MakePack(AnglePack(180, 0, 3)).get(), 2, 20);
    EXPECT_EQ(Agli(second.GetStored(0)).GetAngleCDestILVUSize(1), 20u);
    EXPECT_EQ(second.GetAnglePatchStart(), 1u);
}

TEST(HDMuxNavRewriterTest, LastUnitStatusSaveAndFinalise)
{
    RecordingIOManager io;
    CNavRewriter rewriter(&io);
    ASSERT_EQ(AddPack(rewriter, AnglePack(100, 0, 1)), 0);
    ASSERT_EQ(AddPack(rewriter, AnglePack(110, 0, 2)), 0);
    ASSERT_EQ(AddPack(rewriter, AnglePack(120, 0, 2)), 0);

    struct Row {
        uint16_t vob;
        uint16_t cell;
        bool endMarker;
        uint8_t expected;
    };
    for (const Row& row : {Row{1, 1, false, 0}, Row{1, 2, false, 1}, Row{2, 1, false, 2}, Row{0xFFFF, 1, false, 2},
                           Row{1, 1, true, 4}}) {
        PackSpec s = AnglePack(130, 0, 3);
        s.vob = row.vob;
        s.cell = row.cell;
        s.endMarker = row.endMarker;
        EXPECT_EQ(rewriter.CheckLastILVUPatchStat(MakePack(s).get(), 2), row.expected) << row.vob << " " << row.cell;
    }
    // The stored VOB number is the new one plus the number of angles.
    PackSpec lower = AnglePack(130, 0, 3);
    CNavRewriter vob3(&io);
    PackSpec three = AnglePack(100, 0, 1);
    three.vob = 3;
    ASSERT_EQ(AddPack(vob3, three), 0);
    EXPECT_EQ(vob3.CheckLastILVUPatchStat(MakePack(lower).get(), 2), 3);
    EXPECT_EQ(CNavRewriter(&io).CheckLastILVUPatchStat(MakePack(lower).get(), 2), 0);

    rewriter.SaveLastILVUBlocks(MakePack(AnglePack(130, 0, 3)).get());
    EXPECT_EQ(rewriter.SavedILVUBlocks(), (std::deque<uint32_t>{110, 120}));

    rewriter.FinalizeLastILVUBlocks(MakePack(AnglePack(130, 0, 3)).get(), 2, 0);
    for (size_t i : {1, 2}) {
        CNavPack* p = rewriter.GetStored(i);
        EXPECT_EQ(Sml(p).GetNextILVUStartAddr(), 0xFFFFFFFFu);
        EXPECT_EQ(Sml(p).GetNextILVUSize(), 0xFFFF);
        EXPECT_TRUE(Sml(p).GetCategory() & CSmlPbi::kPreUnit);
        for (uint16_t a = 0; a < 2; ++a) {
            EXPECT_EQ(Agli(p).GetAngleCDestAddress(a), 0x7FFFFFFFu);
            EXPECT_EQ(Agli(p).GetAngleCDestILVUSize(a), 0);
        }
        EXPECT_EQ(Agli(p).GetAngleCDestAddress(2), 0u);
    }
    EXPECT_EQ(Sml(rewriter.GetStored(0)).GetNextILVUStartAddr(), 0u);

    // An end marker without video of another angle finalises the newest stored unit.
    CNavRewriter keep(&io);
    ASSERT_EQ(AddPack(keep, AnglePack(100, 1, 4)), 0);
    PackSpec marker = AnglePack(110, 1, 9);
    marker.endMarker = true;
    marker.video = false;
    keep.FinalizeLastILVUBlocks(MakePack(marker).get(), 2, 1);
    EXPECT_EQ(Sml(keep.GetStored(0)).GetNextILVUSize(), 0xFFFF);
    EXPECT_FALSE(Sml(keep.GetStored(0)).GetCategory() & CSmlPbi::kPreUnit);
}

TEST(HDMuxNavRewriterTest, PreUnitMarksTheLastThreePacks)
{
    RecordingIOManager io;
    for (uint32_t count : {4u, 2u}) {
        CNavRewriter rewriter(&io);
        for (uint32_t k = 0; k < count; ++k)
            ASSERT_EQ(AddPack(rewriter, Regular(k)), 0);
        rewriter.MarkLastILVUAsPREU();
        std::vector<uint16_t> cats;
        for (size_t i = 0; i < count; ++i)
            cats.push_back(Sml(rewriter.GetStored(i)).GetCategory());
        if (count == 4)
            EXPECT_EQ(cats, (std::vector<uint16_t>{0, 0xA000, 0x8000, 0x9000}));
        else
            EXPECT_EQ(cats, (std::vector<uint16_t>{0x8000, 0x9000}));
    }
}

} // namespace
