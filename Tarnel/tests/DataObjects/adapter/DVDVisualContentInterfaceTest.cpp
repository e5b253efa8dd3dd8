// The content questions of the renderers, asked through the adapter of a project whose tracks,
// menus and assets carry the model's properties.
#include "DataObjects/adapter/DVDVisualContentInterface.h"

#include "../../DVDUtils/Rendering/RenderingTestProject.h"

#include <gtest/gtest.h>

namespace {

TEST(DVDVisualContentInterface, DisplayModeAndResolutionOfTracksAndMenus)
{
    RenderingTestProject p;
    DVDVisualContentInterface ui(*p.project);
    // The model numbers pan-and-scan 1 and letterbox 2; the renderers' codes are the other way round.
    const struct {
        uint64_t displayMode;
        int32_t aspect;
    } cases[] = {{kMode4x3, 0}, {kModePanScan, 2}, {kModeLetterBox, 1}, {kModeEither, 3}};
    AssertionCapture log;
    for (const auto& c : cases) {
        const ContentObject* menu = p.addMenu(c.displayMode, DVDResolution352x240at2997i);
        const ContentObject* track = p.addTrack(c.displayMode, DVDResolution720x480at2997i);
        EXPECT_EQ(ui.getAspectRatio(menu->getID()), c.aspect) << c.displayMode;
        EXPECT_EQ(ui.getAspectRatio(track->getID()), c.aspect) << c.displayMode;
        const DVDResolutionSpecPtr menuSpec = ui.getResolutionSpec(menu->getID());
        ASSERT_TRUE(menuSpec);
        EXPECT_EQ(menuSpec->width(), 352u);
        EXPECT_EQ(menuSpec->height(), 240u);
        EXPECT_EQ(ui.getResolutionSpec(track->getID())->width(), 720u);
    }
    EXPECT_EQ(log.count(), 0);

    // Under PAL the same choice names the PAL resolution of that index.
    RenderingTestProject pal(false);
    DVDVisualContentInterface palUI(*pal.project);
    const ContentObject* palTrack = pal.addTrack(kModePanScan, DVDResolution720x576at25i);
    EXPECT_EQ(palUI.getResolutionSpec(palTrack->getID())->height(), 576u);
    EXPECT_EQ(palUI.getDefaultResolutionSpec()->height(), 576u);
}

TEST(DVDVisualContentInterface, VisualObjectsAndLengths)
{
    RenderingTestProject p;
    DVDVisualContentInterface ui(*p.project);
    ContentObject* menu = p.addMenu(kMode4x3, DVDResolution720x480at2997i);
    ContentObject* track = p.addTrack(kModeLetterBox, DVDResolution720x480at2997i, 900900);
    const ContentObject* button = p.add(menu, eDVDButton_CLASSID, "Button");
    const ContentObject* story = p.add(track, eDVDStory_CLASSID, "Story", 450450);
    const ContentObject* transition = p.add(menu, eDVDMenuTransition_CLASSID, "Transition", 27000000);
    const ContentObject* asset = p.addVideoAsset(352, 240, 2, 1234);

    EXPECT_EQ(ui.visualObjectIDFor(button->getID()), menu->getID());
    EXPECT_EQ(ui.visualObjectIDFor(menu->getID()), menu->getID());
    EXPECT_EQ(ui.visualObjectIDFor(story->getID()), track->getID());
    EXPECT_EQ(ui.visualObjectIDFor(asset->getID()), 0u);
    EXPECT_EQ(ui.visualObjectIDFor(0), 0u);

    AssertionCapture log;
    EXPECT_EQ(ui.getPrimaryStreamLength(track->getID()), 900900u);
    EXPECT_EQ(ui.getStoryLength(story->getID()), 450450u);
    EXPECT_EQ(ui.getStoryParentTrack(story->getID()), track->getID());
    EXPECT_EQ(ui.getActualEffectiveTransitionDuration(transition->getID()), 27000000u);
    EXPECT_EQ(ui.getAssetDuration(asset->getID()), 1234u);
    EXPECT_EQ(log.count(), 0);
    // Invalid ids are neutral without a report.
    EXPECT_EQ(ui.getPrimaryStreamLength(0), 0u);
    EXPECT_EQ(ui.getAspectRatio(~0ull), 0);
    EXPECT_EQ(log.count(), 0);
}

TEST(DVDVisualContentInterface, ContentOfAnotherKindOrGoneIsNeutralAndReported)
{
    RenderingTestProject p;
    DVDVisualContentInterface ui(*p.project);
    ContentObject* menu = p.addMenu(kMode4x3, DVDResolution720x480at2997i);
    const ContentObject* button = p.add(menu, eDVDButton_CLASSID, "Button");
    const ContentObject* asset = p.addVideoAsset(720, 480, 3);
    // A menu made without a display mode.
    const ContentObject* bare = p.add(p.menus, eDVDMenu_CLASSID, "Bare");
    const DVDOID gone = unknownID(*p.project);

    const struct {
        const char* what;
        std::function<bool()> neutral;
    } cases[] = {
        {"aspect of a button", [&] { return ui.getAspectRatio(button->getID()) == 0; }},
        {"aspect of an asset", [&] { return ui.getAspectRatio(asset->getID()) == 0; }},
        {"aspect without a display mode", [&] { return ui.getAspectRatio(bare->getID()) == 0; }},
        {"aspect of a deleted object", [&] { return ui.getAspectRatio(gone) == 0; }},
        {"resolution of a button", [&] { return !ui.getResolutionSpec(button->getID()); }},
        {"resolution without a choice", [&] { return !ui.getResolutionSpec(bare->getID()); }},
        {"resolution of a deleted object", [&] { return !ui.getResolutionSpec(gone); }},
        {"story length of a track", [&] { return ui.getStoryLength(menu->getID()) == 0; }},
        {"asset size of a menu", [&] { return ui.getAssetOriginalImageSize(menu->getID()) == VEZISize{}; }},
        {"attributes of a deleted object", [&] { return !ui.getAssetVideoAttributes(gone, nullptr); }},
    };
    for (const auto& c : cases) {
        AssertionCapture log;
        EXPECT_TRUE(c.neutral()) << c.what;
        EXPECT_GE(log.count(), 1) << c.what;
    }

    _VideoAttributes copy;
    ASSERT_TRUE(ui.getAssetVideoAttributes(asset->getID(), &copy));
    EXPECT_EQ(copy.aspectRatio, 3);
    EXPECT_EQ(ui.getAssetEncodedImageSize(asset->getID()), (VEZISize{720, 480}));
}

} // namespace
