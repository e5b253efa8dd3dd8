// The resolution list (project list 126) and the size-format codes of video specs.
#include "DiscTestSupport.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDResolutionCL.h"
#include "ModelTestSupport.h"

TEST(DVDResolutionCL, ListsTheDiscStandardsResolutionsAndSDNTSCWithoutADisc)
{
    auto project = DVDProject::createProject();
    auto list = std::dynamic_pointer_cast<DVDResolutionCL>(project->getChoiceList(126));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->getDefaultListNr(), 126u);
    const DVDStandard* sdNtsc = DVDStandardVersion1::sharedInstance(true);
    ASSERT_EQ(list->getNumItems(), uint32_t(sdNtsc->resolutionCount()));
    for (uint32_t i = 0; i < list->getNumItems(); ++i) {
        EXPECT_EQ(list->getPName(i), sdNtsc->resolutionAtIndex(int32_t(i)));
        EXPECT_EQ(list->getItemValue(i), i);
        EXPECT_FALSE(list->getItemName(i).isEmpty());
    }
    // Without a disc the list is standard-definition NTSC, whose default is always 720 x 480.
    EXPECT_EQ(list->getPName(list->defaultIndex()), QStringLiteral("DVDResolution720x480at2997i"));

    AssertionCapture assertions;
    const uint32_t past = list->getNumItems();
    EXPECT_TRUE(list->getPName(past).isNull());
    EXPECT_TRUE(list->getItemName(past).isNull());
    EXPECT_EQ(list->getItemValue(past), 0u);
    EXPECT_EQ(assertions.count(), 3);
    Platform::EndOfTurnQueue::instance().drain();
}

TEST(DVDResolutionCL, DefaultFollowsTheDiscsVideoSystem)
{
    DiscFixture f;
    auto list = std::dynamic_pointer_cast<DVDResolutionCL>(f.project->getChoiceList(126));
    ASSERT_TRUE(list);
    list->setDisk(f.disk);
    ASSERT_EQ(f.disk->getDVDStandardVersion(), 1);
    // The list rebuilds when the video system changes, and its default changes with it.
    for (const auto& [ntsc, wanted] : {std::pair{false, "DVDResolution720x576at25i"}, std::pair{true, "DVDResolution720x480at2997i"},
                                       std::pair{false, "DVDResolution720x576at25i"}}) {
        ASSERT_TRUE(f.disk->setNTSC(ntsc));
        const uint32_t index = list->defaultIndex();
        ASSERT_LT(index, list->getNumItems());
        EXPECT_EQ(list->getPName(index), QString::fromLatin1(wanted)) << "NTSC " << ntsc;
    }
}

TEST(SizeFormatResolutionConverter, SizesToCodesAndBack)
{
    const struct {
        uint32_t width, height, code;
    } sizes[] = {{720, 480, 0},  {720, 576, 0},  {704, 480, 1},   {704, 576, 1},   {352, 480, 2},
                 {352, 576, 2},  {352, 240, 3},  {352, 288, 3},   {1280, 720, 4},  {1280, 1080, 4},
                 {1440, 1080, 6}, {1920, 1080, 7}, {720, 720, 5},  {720, 240, 5},   {704, 288, 5},
                 {640, 480, 5},  {0, 0, 5}};
    for (const auto& s : sizes)
        EXPECT_EQ(SizeFormatResolutionConverter::sizeFormatFromWidth(s.width, s.height), s.code)
            << s.width << "x" << s.height;

    // Code 0 asks for 576 lines only at exactly 25 or 50 frames per second; the standard answers
    // (an SD disc has no 720 x 480 at 24).
    const struct {
        uint32_t code;
        double rate;
        uint32_t width, height;
        bool hd, valid;
    } codes[] = {{0, kFrameRate_25i, 720, 576, false, true},     {0, kFrameRate_2997i, 720, 480, false, true},
                 {0, kFrameRate_24p, 720, 480, false, false},    {3, kFrameRate_25i, 352, 288, false, true},
                 {4, kFrameRate_5994p, 1280, 720, true, true},   {7, kFrameRate_2997i, 1920, 1080, true, true},
                 {5, kFrameRate_25i, 0, 0, false, false},        {99, kFrameRate_25i, 0, 0, false, false}};
    for (const auto& c : codes) {
        const bool ntsc = c.rate != kFrameRate_25i && c.rate != kFrameRate_50p;
        const DVDStandard* standard = DVDStandard::standardForVersion(c.hd ? 2 : 1, ntsc);
        const QString name = SizeFormatResolutionConverter::resolutionFromSizeFormat(c.code, c.rate, standard);
        EXPECT_EQ(name, standard->resolutionWithWidth(c.width, c.height, c.rate)) << c.code << " " << c.rate;
        EXPECT_EQ(name != "DVDResolutionInvalid", c.valid) << c.code << " " << c.rate;
        if (c.valid)
            EXPECT_EQ(SizeFormatResolutionConverter::sizeFormatFromResolution(name, standard), c.code) << c.code;
    }
    EXPECT_TRUE(SizeFormatResolutionConverter::resolutionFromSizeFormat(0, 25.0, nullptr).isNull());
}

// Every resolution a standard lists is shown by its size and frame rate, never by its identifier (the
// title set's General tab and the Resolution pop-ups show these names).
TEST(DVDResolutionCL, EveryResolutionHasADisplayNameOfItsSize)
{
    const DVDStandard* standards[] = {DVDStandardVersion1::sharedInstance(true), DVDStandardVersion1::sharedInstance(false),
                                      DVDStandardVersion2::sharedInstance(true), DVDStandardVersion2::sharedInstance(false)};
    for (const DVDStandard* standard : standards) {
        for (int32_t i = 0; i < standard->resolutionCount(); ++i) {
            const QString identifier = standard->resolutionAtIndex(i);
            SCOPED_TRACE(identifier.toStdString());
            const QString name = DVDResolutionCL::localizedName(identifier);
            const VEZISize size = standard->sizeOfResolution(identifier);
            EXPECT_NE(name, identifier);
            EXPECT_TRUE(name.startsWith(QStringLiteral("%1 x %2 (").arg(int(size.width)).arg(int(size.height))))
                << name.toStdString();
        }
    }
}
