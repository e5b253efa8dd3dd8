#include <QTemporaryDir>
#include <QTextEdit>

#include "ShellTestSupport.h"

#include "DataObjects/DVDPatchAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Runtime/Bundle.h"
#include "Runtime/Log.h"
#include "Utilities/QAVAdditionsModel.h"

namespace QA = QAVAdditions;

TEST(QAVAdditionsModelTest, SizeUnitsSwitchAtTheirThresholds)
{
    const QString kb = " " + Platform::Bundle::named("Kestrane").localizedString("KBString", "", "AssetBin");
    const QString mb = " " + Platform::Bundle::named("Kestrane").localizedString("MBString", "", "AssetBin");
    const QString gb = " " + Platform::Bundle::named("Kestrane").localizedString("GBString", "", "AssetBin");
    ASSERT_EQ(kb, " KB");
    const std::pair<uint64_t, QString> cases[] = {
        {0, "0"},
        {1023, "1023"},
        {1024, "1.00" + kb},
        {(1u << 20) - 1, "1024.00" + kb},
        {1u << 20, "1.00" + mb},
        {(uint64_t(1) << 30) - 1, "1024.00" + mb},
        {uint64_t(1) << 30, "1.00" + gb},
        {uint64_t(47) << 28, "11.75" + gb},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(QA::sizeValue(bytes), text) << bytes;
}

TEST(QAVAdditionsModelTest, DisplayTexts)
{
    EXPECT_EQ(QA::aspectStringForFrameSize(720, 480), "3:2");
    EXPECT_EQ(QA::aspectStringForFrameSize(1920, 1080), "16:9");
    EXPECT_EQ(QA::aspectStringForFrameSize(500, 500), "1:1");
    EXPECT_EQ(QA::aspectStringForFrameSize(0, 480), "");
    EXPECT_EQ(QA::frameSizeString(720, 576), QString("720 %1 576").arg(QChar(0x00D7)));
    EXPECT_EQ(QA::bitDepthString(3, 8), "RGB 8-bit");
    EXPECT_EQ(QA::bitDepthString(5, 16), "16-bit");
    EXPECT_EQ(QA::broadcastEncodingString(1), "PAL");
    EXPECT_EQ(QA::broadcastEncodingString(2), "NTSC");
    EXPECT_EQ(QA::broadcastEncodingString(0), "Unknown");
}

TEST(QAVAdditionsModelTest, StatusOrderAndClipSlices)
{
    EXPECT_EQ(QA::statusSortValue(QA::kStatusReady, 0), 1);
    EXPECT_EQ(QA::statusSortValue(QA::kStatusUnusable, 0), 4);
    EXPECT_EQ(QA::statusSortValue(QA::kStatusInProgress, 40), -41);
    for (const auto& [format, slice] : {std::pair{8, 4}, {7, 5}, {9, 5}, {11, 5}, {1, 3}, {0, 3}})
        EXPECT_EQ(QA::clipSliceForAudioFormat(format), slice) << format;
}

TEST(QAVAdditionsModelTest, SteppingStopsAtTheEnds)
{
    constexpr uint64_t frame = 1080000; // PAL
    constexpr uint64_t second = 27000000;
    const uint64_t duration = 10 * second;
    const uint64_t end = QA::endTimeForStepping(duration, frame);
    EXPECT_EQ(end, duration - frame);
    EXPECT_EQ(QA::endTimeForStepping(frame / 2, frame), 0u);
    // A second forward from inside the last second stops at the end; backwards from half a second
    // gives 0.
    EXPECT_EQ(QA::stepTime(duration - second / 2, second, true, end), end);
    EXPECT_EQ(QA::stepTime(second / 2, second, false, end), 0u);
    EXPECT_EQ(QA::stepTime(second, frame, true, end), second + frame);
    // Past the end already: a step forward does not move back.
    EXPECT_EQ(QA::stepTime(end + frame, frame, true, end), end + frame);
    EXPECT_EQ(QA::videoAssetStep(QA::kStepSecond, 900900, 29.97), 30u * 900900);
    EXPECT_EQ(QA::videoAssetStep(QA::kStepFrame, 900900, 29.97), 900900u);
    EXPECT_EQ(QA::videoAssetStep(QA::kStepGOP, 900900, 29.97), 900900u);
}

TEST(QAVAdditionsModelTest, ScriptRegisterNamesAreChecked)
{
    const QStringList cells{"GPRM 0", "GPRM 1", "Volume"};
    EXPECT_EQ(QA::validatedScriptCommandValue("AudioGPRM", "Bogus", cells, false).toString(), "");
    EXPECT_EQ(QA::validatedScriptCommandValue("AngleGPRM", "GPRM 1", cells, false).toString(), "GPRM 1");
    EXPECT_EQ(QA::validatedScriptCommandValue("SubtitleGPRM", "", cells, false).toString(), "");
    EXPECT_EQ(QA::validatedScriptCommandValue("Argument1", "Bogus", cells, true).toString(), "");
    EXPECT_EQ(QA::validatedScriptCommandValue("Argument1", "Bogus", cells, false).toString(), "Bogus");
    EXPECT_EQ(QA::validatedScriptCommandValue("Comment", "Bogus", cells, true).toString(), "Bogus");
    EXPECT_TRUE(QA::isArgumentOneUnpartitioned(2, 3));
    EXPECT_TRUE(QA::isArgumentOneUnpartitioned(2, 4));
    EXPECT_FALSE(QA::isArgumentOneUnpartitioned(2, 1));
    EXPECT_TRUE(QA::isArgumentOneUnpartitioned(6, 0));
    EXPECT_TRUE(QA::isArgumentOneUnpartitioned(9, 0));
    EXPECT_FALSE(QA::isArgumentOneUnpartitioned(1, 3));
}

class QAVAdditionsModelObjectTest : public ShellFixture {};

// Unknown keys and slices asked of an asset that has none answer empty and are logged: bindings
// ask such things and must not bring the program down.
TEST_F(QAVAdditionsModelObjectTest, UnknownRequestsAnswerEmptyAndLog)
{
    controller().newDocument();
    VEZIProjectDocument* document = controller().currentDocument();
    ASSERT_NE(document, nullptr);
    DVDDiskInterface disc(*document->project());
    const DVDOID track = disc.getDiskTrackID(0);
    ASSERT_TRUE(disc.setPropertyName(track, QStringLiteral("Feature")));
    const Tarnelobject* object = disc.getDataObject(track);
    ASSERT_NE(object, nullptr);

    QStringList logged;
    auto previous = Platform::setLogSink([&](const QString& text) { logged << text; });
    EXPECT_EQ(QA::valueForKey(*object, QStringLiteral("Name")).toString(), "Feature");
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_FALSE(QA::valueForKey(*object, QStringLiteral("NoSuchKey")).isValid());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("NoSuchKey")));

    DVDPatchAsset patch;
    EXPECT_FALSE(QA::clipSlice(patch).has_value());
    EXPECT_EQ(logged.size(), 2);
    EXPECT_EQ(QA::usabilityStatus(patch), QA::kStatusUnusable) << "no file";
    Platform::setLogSink(previous);
}
