// Resolution, picture aspect, display mode and displayed size of content, and pixel blocks sized
// for it, on a small project: menus, tracks and MPEG and still assets.
#include "DVDUtils/Rendering/QAVContentAdapter.h"
#include "DVDUtils/Rendering/QAVPixelArray.h"

#include "RenderingTestProject.h"

#include <gtest/gtest.h>

namespace {

TEST(QAVContentAdapter, InvalidOrGoneContentAnswersTheDiscDefault)
{
    RenderingTestProject p;
    for (DVDOID oid : {DVDOID(0), ~DVDOID(0), unknownID(*p.project)}) {
        AssertionCapture log;
        const QAVContentAdapter content(oid, p.project.get());
        const DVDResolutionSpecPtr spec = content.getResolutionSpec();
        ASSERT_TRUE(spec);
        EXPECT_EQ(spec->width(), 720u);
        EXPECT_EQ(spec->height(), 480u);
        EXPECT_EQ(content.getPictureAspectRatio(), 1);
        EXPECT_EQ(content.getPictureAspectRatioFloat(), 1.0);
        EXPECT_FALSE(content.displayIsEither() || content.displayIsPanScan() || content.displayIsLetterBox());
        // Only an id that should name something and does not is worth a report.
        EXPECT_EQ(log.count() > 0, isValidOID(oid)) << std::hex << oid;
    }
    const QAVContentAdapter noProject(1, nullptr);
    EXPECT_FALSE(noProject.getResolutionSpec());
    EXPECT_EQ(noProject.getPictureAspectRatio(), 1);
}

TEST(QAVContentAdapter, MenusTracksAndAssetsAnswerTheirAspect)
{
    RenderingTestProject p;
    const auto menu = [&](uint64_t mode) { return p.addMenu(mode, DVDResolution720x480at2997i)->getID(); };
    const auto video = [&](std::optional<int32_t> code) { return p.addVideoAsset(720, 480, code)->getID(); };
    const struct {
        const char* what;
        DVDOID oid;
        int32_t code;
        double number;
        bool either, panScan, letterBox;
    } cases[] = {
        {"4:3 menu", menu(kMode4x3), 2, 4.0 / 3.0, false, false, false},
        {"pan-scan menu", menu(kModePanScan), 3, 16.0 / 9.0, false, true, false},
        {"letterbox menu", menu(kModeLetterBox), 3, 16.0 / 9.0, false, false, true},
        {"either menu", menu(kModeEither), 3, 16.0 / 9.0, true, false, false},
        {"button of a pan-scan track",
         p.add(p.addTrack(kModePanScan, DVDResolution720x480at2997i), eDVDButton_CLASSID, "B")->getID(), 3,
         16.0 / 9.0, false, true, false},
        {"square video asset", video(1), 1, 1.0, false, false, false},
        {"4:3 video asset", video(2), 2, 4.0 / 3.0, false, false, false},
        {"wide video asset", video(3), 3, 16.0 / 9.0, false, false, false},
        {"video asset of another code", video(4), 0, 1.0, false, false, false},
        {"video asset without attributes", video(std::nullopt), 1, 1.0, false, false, false},
        {"still picture", p.addPictureAsset(640, 480)->getID(), 1, 1.0, false, false, false},
    };
    for (const auto& c : cases) {
        const QAVContentAdapter content(c.oid, p.project.get());
        EXPECT_EQ(content.getPictureAspectRatio(), c.code) << c.what;
        EXPECT_EQ(content.getPictureAspectRatioFloat(), c.number) << c.what;
        EXPECT_EQ(content.displayIsEither(), c.either) << c.what;
        EXPECT_EQ(content.displayIsPanScan(), c.panScan) << c.what;
        EXPECT_EQ(content.displayIsLetterBox(), c.letterBox) << c.what;
    }
}

TEST(QAVContentAdapter, ResolutionComesFromTheVisualObjectThenTheAssetThenTheDisc)
{
    RenderingTestProject p;
    ContentObject* menu = p.addMenu(kMode4x3, DVDResolution352x240at2997i);
    const struct {
        const char* what;
        DVDOID oid;
        uint32_t width, height;
    } cases[] = {
        {"menu", menu->getID(), 352, 240},
        {"button in the menu", p.add(menu, eDVDButton_CLASSID, "B")->getID(), 352, 240},
        {"half-width MPEG asset", p.addVideoAsset(352, 480, 2)->getID(), 352, 480},
        {"MPEG asset of no disc size", p.addVideoAsset(640, 360, 3)->getID(), 720, 480},
        {"still picture", p.addPictureAsset(640, 480)->getID(), 720, 480},
    };
    for (const auto& c : cases) {
        const DVDResolutionSpecPtr spec = QAVContentAdapter(c.oid, p.project.get()).getResolutionSpec();
        ASSERT_TRUE(spec) << c.what;
        EXPECT_EQ(spec->width(), c.width) << c.what;
        EXPECT_EQ(spec->height(), c.height) << c.what;
    }
}

TEST(QAVDisplayGeometry, OverlayRectOfStillsVideosAndTracks)
{
    RenderingTestProject ntsc;
    RenderingTestProject pal(false);
    const struct {
        const char* what;
        DVDProject* project;
        DVDOID oid;
        VEZISize size;
    } cases[] = {
        {"no project", nullptr, 1, {1, 1}},
        {"352 x 240 MPEG asset", ntsc.project.get(), ntsc.addVideoAsset(352, 240, 2)->getID(), {352, 240}},
        {"720 x 240 MPEG asset", ntsc.project.get(), ntsc.addVideoAsset(720, 240, 2)->getID(), {720, 480}},
        {"352 x 576 PAL MPEG asset at its own resolution", pal.project.get(), pal.addVideoAsset(352, 576, 2)->getID(), {352, 576}},
        {"half-width track", ntsc.project.get(), ntsc.addTrack(kMode4x3, DVDResolution352x480at2997i)->getID(),
         {720, 480}},
        {"PAL pan-scan track", pal.project.get(), pal.addTrack(kModePanScan, DVDResolution720x576at25i)->getID(),
         {720, 576}},
        {"quarter-size menu", ntsc.project.get(), ntsc.addMenu(kMode4x3, DVDResolution352x240at2997i)->getID(),
         {720, 480}},
        {"still picture", ntsc.project.get(), ntsc.addPictureAsset(1024, 768)->getID(), {1024, 768}},
        {"invalid id", ntsc.project.get(), 0, {720, 480}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QAVDisplayGeometry(c.oid, c.project).getOverlayRect(), (QAVRect{{0, 0}, c.size})) << c.what;
}

TEST(QAVPixelArray, SizedForTheContentAndKeptWhileTheSizeStays)
{
    RenderingTestProject ntsc;
    RenderingTestProject pal(false);
    const DVDOID menu = ntsc.addMenu(kMode4x3, DVDResolution720x480at2997i)->getID();
    const DVDOID otherMenu = ntsc.addMenu(kModeLetterBox, DVDResolution720x480at2997i)->getID();
    const DVDOID track = pal.addTrack(kModePanScan, DVDResolution720x576at25i)->getID();

    QAVPixelArray pixels;
    EXPECT_EQ(pixels.getPixels(), nullptr);
    EXPECT_EQ(pixels.getByteCount(), 0u);
    pixels.allocate(menu, ntsc.project.get());
    EXPECT_EQ(pixels.getWidth(), 720u);
    EXPECT_EQ(pixels.getHeight(), 480u);
    EXPECT_EQ(pixels.getRowBytes(), 2880u);
    EXPECT_EQ(pixels.getByteCount(), 2880u * 481u);
    ASSERT_NE(pixels.getPixels(), nullptr);
    // The spare row below the picture is ours to write.
    pixels.getPixels()[720 * 481 - 1] = 0xFF102030u;
    uint32_t* block = pixels.getPixels();
    pixels.allocate(otherMenu, ntsc.project.get());
    EXPECT_EQ(pixels.getPixels(), block);
    EXPECT_EQ(pixels.getPixels()[720 * 481 - 1], 0xFF102030u);

    pixels.allocate(track, pal.project.get());
    EXPECT_EQ(pixels.getHeight(), 576u);
    EXPECT_EQ(pixels.getByteCount(), 2880u * 577u);
    pixels.getPixels()[720 * 577 - 1] = 0;

    for (auto [oid, project] : {std::pair<DVDOID, DVDProject*>{0, ntsc.project.get()}, {menu, nullptr}}) {
        pixels.allocate(track, pal.project.get());
        pixels.allocate(oid, project);
        EXPECT_EQ(pixels.getPixels(), nullptr);
        EXPECT_EQ(pixels.getWidth() | pixels.getHeight() | pixels.getRowBytes(), 0u);
    }
}

} // namespace
