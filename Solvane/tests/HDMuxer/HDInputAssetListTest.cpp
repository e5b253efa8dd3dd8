#include "HDMuxer/HDInputAssetList.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAsset.h"
#include "Runtime/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr uint64_t kHDListToEnd = 0x7FFFFFFFFFFFFFFFull;

struct HDAttach {
    int asset;
    uint16_t track;
    uint64_t start;
};

struct HDProgramCase {
    const char* name;
    std::vector<HDAttach> attaches;
    uint16_t angles;
    std::vector<int> assetOfAngle;   // which asset each angle of the program reads
    std::vector<uint64_t> startOfAngle;
};

class HDInputAssetListProgram : public ::testing::TestWithParam<HDProgramCase> {
protected:
    std::vector<std::shared_ptr<DVDAsset>> assets{std::make_shared<DVDAsset>(), std::make_shared<DVDAsset>(),
                                                  std::make_shared<DVDAsset>(), std::make_shared<DVDAsset>()};
};

TEST_P(HDInputAssetListProgram, AnglesOfTheCurrentProgram)
{
    const HDProgramCase& c = GetParam();
    CHDInputAssetList list;
    for (const HDAttach& a : c.attaches)
        EXPECT_EQ(list.Add(assets[a.asset].get(), a.start, 0, kHDListToEnd, a.track), 0);
    EXPECT_EQ(list.GetNumAnglesInCurrProgram(), c.angles);
    for (uint16_t t = 0; t < c.assetOfAngle.size(); ++t) {
        EXPECT_EQ(list.GetCurrVideoInputAsset(t), assets[c.assetOfAngle[t]].get()) << "track " << t;
        EXPECT_EQ(list.GetStartSCR(t), c.startOfAngle[t]) << "track " << t;
        ASSERT_NE(list.GetAngleVideoDesc(t), nullptr);
        EXPECT_EQ(list.GetAngleVideoDesc(t)->trackID, t);
    }
    // Tracks past the program answer nothing.
    EXPECT_EQ(list.GetCurrVideoInputAsset(c.angles), nullptr);
    EXPECT_EQ(list.GetStartSCR(c.angles), ~uint64_t(0));
    EXPECT_EQ(list.GetAngleVideoDesc(c.angles), nullptr);
    EXPECT_EQ(list.GetStartSCR(9), ~uint64_t(0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HDInputAssetListProgram,
    ::testing::Values(HDProgramCase{"OneTrack", {{0, 0, 0}}, 1, {0}, {0}},
                      // Track 2 is missing: track 3 is not taken.
                      HDProgramCase{"GapAfterTrack1", {{0, 0, 0}, {1, 1, 0}, {2, 3, 0}}, 2, {0, 1}, {0, 0}},
                      // The earliest input of a track is taken.
                      HDProgramCase{"EarliestOnTrack1", {{0, 0, 0}, {2, 1, 1000}, {1, 1, 0}}, 2, {0, 1}, {0, 0}},
                      // A second input at the same start is dropped; the first stays.
                      HDProgramCase{"RepeatedStartDropped", {{0, 0, 500}, {3, 0, 500}}, 1, {0}, {500}},
                      // Two angles, GetStartSCR(5) answers all ones.
                      HDProgramCase{"TwoAngles", {{0, 0, 0}, {1, 1, 27000}}, 2, {0, 1}, {0, 27000}}),
    [](const ::testing::TestParamInfo<HDProgramCase>& info) { return info.param.name; });

TEST(HDInputAssetList, NoTrackZeroGivesNoProgramUntilOneIsAdded)
{
    auto asset = std::make_shared<DVDAsset>();
    CHDInputAssetList list;
    EXPECT_EQ(list.Add(asset.get(), 0, 0, kHDListToEnd, 1), 0);
    EXPECT_EQ(list.GetNumAnglesInCurrProgram(), 0);
    EXPECT_EQ(list.GetCurrVideoInputAsset(0), nullptr);
    // The program is prepared at the next query once track 0 has an input.
    auto first = std::make_shared<DVDAsset>();
    EXPECT_EQ(list.Add(first.get(), 0, 0, kHDListToEnd, 0), 0);
    EXPECT_EQ(list.GetNumAnglesInCurrProgram(), 2);
    EXPECT_EQ(list.GetCurrVideoInputAsset(0), first.get());
    EXPECT_EQ(list.GetCurrVideoInputAsset(1), asset.get());
}

TEST(HDInputAssetList, LaterInputOfATrackStaysFiledAfterThePick)
{
    std::vector<std::shared_ptr<DVDAsset>> assets{std::make_shared<DVDAsset>(), std::make_shared<DVDAsset>(),
                                                  std::make_shared<DVDAsset>()};
    CHDInputAssetList list;
    list.Add(assets[0].get(), 0, 0, kHDListToEnd, 0);
    list.Add(assets[1].get(), 0, 0, kHDListToEnd, 1);
    list.Add(assets[2].get(), 1000, 0, kHDListToEnd, 1);
    EXPECT_EQ(list.GetNumAnglesInCurrProgram(), 2);
    // The program is chosen once: a further query does not take the input at 1000.
    EXPECT_EQ(list.GetNumAnglesInCurrProgram(), 2);
    EXPECT_EQ(list.GetCurrVideoInputAsset(1), assets[1].get());
    // Freed once each on destruction (the sanitizer's leak check covers the one left filed).
}

TEST(HDInputAssetList, RefusedAdds)
{
    auto asset = std::make_shared<DVDAsset>();
    CHDInputAssetList list;
    EXPECT_EQ(list.Add(asset.get(), 0, 0, kHDListToEnd, 9), int32_t(0xC1010001));
    HD_TRACK_INPUT_DESC desc;
    desc.trackID = 9;
    desc.pAsset = asset.get();
    EXPECT_EQ(list.Add(&desc), int32_t(0xC1010001));
    EXPECT_EQ(list.Add(nullptr), int32_t(0xC1010001));
    int32_t code = 0;
    try {
        list.Add(asset.get(), 0, 1, kHDListToEnd, 0);
    } catch (CStdException& e) {
        code = e.ErrorCode();
    }
    EXPECT_EQ(code, int32_t(0xC107006B));
    desc.trackID = 0;
    desc.relStartOffsetSCR = 5;
    code = 0;
    try {
        list.Add(&desc);
    } catch (CStdException& e) {
        code = e.ErrorCode();
    }
    EXPECT_EQ(code, int32_t(0xC107006B));
    // Nothing was filed.
    EXPECT_EQ(list.GetNumAnglesInCurrProgram(), 0);
}

// A query for a track past the last angle there can be reports both range checks, each that fails;
// one in range but past the program's angles reports only the second.
TEST(HDInputAssetList, EveryFailedCheckOfAQueryIsReported)
{
    int reports = 0;
    const Platform::LogSink old = Platform::setLogSink([&](const QString& line) {
        if (line.startsWith(QStringLiteral("TSAssert:")))
            ++reports;
    });
    auto asset = std::make_shared<DVDAsset>();
    CHDInputAssetList list;
    ASSERT_EQ(list.Add(asset.get(), 0, 0, kHDListToEnd, 0), 0);
    ASSERT_EQ(list.GetNumAnglesInCurrProgram(), 1);
    for (const uint16_t track : {uint16_t(9), uint16_t(12)}) {
        reports = 0;
        EXPECT_EQ(list.GetStartSCR(track), ~uint64_t(0));
        EXPECT_EQ(list.GetAngleVideoDesc(track), nullptr);
        EXPECT_EQ(reports, 4) << track;
    }
    reports = 0;
    EXPECT_EQ(list.GetStartSCR(3), ~uint64_t(0));
    EXPECT_EQ(reports, 1);
    Platform::setLogSink(old);
}

TEST(HDInputAssetList, DescriptorFormCopiesTheWholeRecord)
{
    auto asset = std::make_shared<DVDAsset>();
    CHDInputAssetList list;
    HD_TRACK_INPUT_DESC desc;
    desc.trackID = 0;
    desc.startSCR = 90;
    desc.endSCR = 12345;
    desc.words[2] = 77;
    desc.pAsset = asset.get();
    EXPECT_EQ(list.Add(&desc), 0);
    desc.endSCR = 0; // the list holds its own copy
    EXPECT_EQ(list.GetNumAnglesInCurrProgram(), 1);
    const HD_TRACK_INPUT_DESC* filed = list.GetAngleVideoDesc(0);
    ASSERT_NE(filed, nullptr);
    EXPECT_NE(filed, &desc);
    EXPECT_EQ(filed->endSCR, 12345u);
    EXPECT_EQ(filed->words[2], 77u);
    EXPECT_FALSE(list.IsInputFileReplaced(0));
}

} // namespace
