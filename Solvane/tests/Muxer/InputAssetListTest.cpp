#include "Muxer/InputAssetList.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAsset.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr uint64_t kListToEnd = 0x7FFFFFFFFFFFFFFFull;

struct Attach {
    int asset; // index into the test's assets
    uint16_t angle;
    uint64_t start;
};

struct ProgramCase {
    const char* name;
    std::vector<Attach> attaches;
    uint16_t angles;
    std::vector<int> assetOfAngle; // which asset each angle of the program reads
};

class InputAssetList : public ::testing::TestWithParam<ProgramCase> {
protected:
    std::vector<std::shared_ptr<DVDAsset>> assets{std::make_shared<DVDAsset>(), std::make_shared<DVDAsset>(),
                                                  std::make_shared<DVDAsset>(), std::make_shared<DVDAsset>()};
};

TEST_P(InputAssetList, ProgramAnglesFromTheAttachedInputs)
{
    const ProgramCase& c = GetParam();
    CInputAssetList list;
    for (const Attach& a : c.attaches)
        EXPECT_EQ(list.Add(assets[a.asset].get(), a.start, 0, kListToEnd, a.angle), 0);
    EXPECT_EQ(list.GetNumAnglesInCurrProgram(), c.angles);
    for (uint16_t angle = 0; angle < c.assetOfAngle.size(); ++angle)
        EXPECT_EQ(list.GetCurrVideoInputAsset(angle), assets[c.assetOfAngle[angle]].get()) << "angle " << angle;
    EXPECT_EQ(list.GetCurrVideoInputAsset(c.angles), nullptr);
    // A program once found is fixed; without angle 0 the list stays open for a later one.
    EXPECT_EQ(list.Add(assets[3].get(), 0, 0, kListToEnd, 0), 0);
    if (c.angles)
        EXPECT_EQ(list.GetNumAnglesInCurrProgram(), c.angles);
    else
        EXPECT_EQ(list.GetCurrVideoInputAsset(0), assets[3].get());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, InputAssetList,
    ::testing::Values(
        // Angle 0 twice at start 0: the first asset stays.
        ProgramCase{"DuplicateAngle0", {{0, 0, 0}, {1, 0, 0}}, 1, {0}},
        // A gap at angle 2: angle 3 stays out of the program.
        ProgramCase{"GapAtAngle2", {{0, 0, 0}, {1, 1, 0}, {2, 3, 0}}, 2, {0, 1}},
        ProgramCase{"NoAngle0", {{1, 1, 0}, {2, 2, 0}}, 0, {}},
        // Each angle gives its earliest input.
        ProgramCase{"EarliestInputOfEachAngle", {{0, 0, 900}, {1, 0, 300}, {2, 1, 600}, {3, 1, 100}}, 2, {1, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputAssetListChecks, AngleAboveEightIsRefusedAndFilesNothing)
{
    auto asset = std::make_shared<DVDAsset>();
    CInputAssetList list;
    EXPECT_EQ(list.Add(asset.get(), 0, 0, kListToEnd, 9), int32_t(0xC1010001));
    TRACK_INPUT_DESC desc;
    desc.trackID = 9;
    desc.pAsset = asset.get();
    EXPECT_EQ(list.Add(&desc), int32_t(0xC1010001));
    EXPECT_EQ(list.GetNumAnglesInCurrProgram(), 0);
}

TEST(InputAssetListChecks, NonzeroRelativeOffsetThrowsInternalError)
{
    auto asset = std::make_shared<DVDAsset>();
    CInputAssetList list;
    try {
        list.Add(asset.get(), 0, 1, kListToEnd, 0);
        FAIL() << "no exception";
    } catch (CStdException& e) {
        EXPECT_EQ(e.ErrorCode(), int32_t(0xC107006B));
    }
    EXPECT_EQ(list.GetNumAnglesInCurrProgram(), 0);
}

TEST(InputAssetListChecks, StartTimesAndDescriptorsOfTheProgram)
{
    auto a = std::make_shared<DVDAsset>();
    auto b = std::make_shared<DVDAsset>();
    CInputAssetList list;
    ASSERT_EQ(list.Add(a.get(), 2700, 0, kListToEnd, 0), 0);
    TRACK_INPUT_DESC desc;
    desc.trackID = 1;
    desc.startSCR = 5400;
    desc.endSCR = 9000;
    desc.pAsset = b.get();
    ASSERT_EQ(list.Add(&desc), 0);

    // Before the program is filled the start times are not known.
    EXPECT_EQ(list.GetStartSCR(0), ~uint64_t(0));
    ASSERT_EQ(list.GetNumAnglesInCurrProgram(), 2);
    EXPECT_EQ(list.GetStartSCR(0), 2700u);
    EXPECT_EQ(list.GetStartSCR(1), 5400u);
    EXPECT_EQ(list.GetStartSCR(2), ~uint64_t(0));
    EXPECT_EQ(list.GetStartSCR(9), ~uint64_t(0));
    const TRACK_INPUT_DESC* copy = list.GetAngleVideoDesc(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &desc);
    EXPECT_EQ(copy->endSCR, 9000u);
    EXPECT_EQ(copy->pAsset, b.get());
    EXPECT_EQ(list.GetAngleVideoDesc(9), nullptr);
    EXPECT_FALSE(list.IsInputFileReplaced(0));
    EXPECT_FALSE(list.IsInputFileReplaced(200));
}

} // namespace
