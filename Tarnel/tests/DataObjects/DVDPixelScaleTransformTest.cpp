// Pixel scale factors of assets inside tracks, slideshows and menus.
#include "DataObjects/DVDPixelScaleTransform.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDConstantStrings.h"

#include "ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr DVDOID kAsset = 0x0001000100000101ull;
constexpr DVDOID kMenu = 0x0001000100000102ull;
constexpr DVDOID kButton = 0x0001000100000103ull; // inside the menu

// One asset in one container on one disc.
struct FakeProject : DVDPixelScaleSource {
    int32_t assetClass = eDVDVideoAsset_CLASSID;
    VEZISize assetSize;
    std::optional<int32_t> aspectCode; // of the video attributes
    int32_t containerClass = eDVDMenu_CLASSID;
    uint32_t containerWidth = 720, containerHeight = 480;
    int32_t containerAspect = 0;
    int version = 1;
    bool ntsc = true;

    int32_t getClassID(DVDOID oid) const override { return oid == kAsset ? assetClass : containerClass; }
    VEZISize getAssetEncodedImageSize(DVDOID) const override { return assetSize; }
    std::optional<_VideoAttributes> getAssetVideoAttributes(DVDOID) const override
    {
        if (!aspectCode)
            return std::nullopt;
        _VideoAttributes a;
        a.aspectRatio = *aspectCode;
        return a;
    }
    const DVDStandard* getDVDStandard() const override { return DVDStandard::standardForVersion(version, ntsc); }
    DVDOID visualObjectIDFor(DVDOID oid) const override { return oid == kButton ? kMenu : oid; }
    DVDResolutionSpecPtr getResolutionSpec(DVDOID) const override
    {
        return DVDResolutionSpec::initWithWidth(containerWidth, containerHeight,
                                                ntsc ? kFrameRate_2997i : kFrameRate_25i);
    }
    int32_t getAspectRatio(DVDOID) const override { return containerAspect; }
    bool isNTSC() const override { return ntsc; }
};

TEST(DVDPixelScaleTransform, FactorsOfCommonCases)
{
    struct Case {
        const char* what;
        bool video;
        float width, height;
        std::optional<int32_t> aspectCode;
        bool ntsc;
        uint32_t containerWidth, containerHeight;
        int32_t containerAspect;
        int version;
        float expectedWidth, expectedHeight;
    } cases[] = {
        {"SD video in its own menu", true, 720, 480, 2, true, 720, 480, 0, 1, 1.0f, 1.0f},
        {"square still in NTSC 4:3", false, 640, 480, {}, true, 720, 480, 0, 1, 1.0f, 0.8988764f},
        {"wide video in NTSC 4:3", true, 720, 480, 3, true, 720, 480, 0, 1, 1.2f, 0.8988764f},
        {"wide PAL video in wide menu", true, 720, 576, 3, false, 720, 576, 1, 1, 1.0f, 1.0f},
        {"wide PAL video in 4:3 menu", true, 720, 576, 3, false, 720, 576, 0, 1, 0.9375f * 1.4222223f, 1.0f},
        {"4:3 PAL video in wide menu", true, 720, 576, 2, false, 720, 576, 3, 1, 0.703125f * 1.0666667f, 1.0f},
        {"4:3 NTSC video in wide menu", true, 720, 480, 2, true, 720, 480, 2, 1, 0.8333333f, 1.1125f},
        {"HDV still in wide 1440 container", false, 1440, 1080, {}, true, 1440, 1080, 1, 1, 0.75f * 1.3333334f, 1.0f},
        {"HDV still on an HD disc", false, 1440, 1080, {}, true, 1440, 1080, 1, 2, 1.0f, 1.0f},
        {"1280 x 1080 still in wide 1440", false, 1280, 1080, {}, true, 1440, 1080, 1, 1, 0.75f * 1.5f, 1.0f},
        {"disc-size still anywhere", false, 352, 240, {}, true, 1920, 1080, 1, 1, 1.0f, 1.0f},
        {"scan-size still anywhere", false, 720, 486, {}, true, 720, 480, 0, 1, 1.0f, 1.0f},
        {"full HD video in NTSC 4:3", true, 1920, 1080, 3, true, 720, 480, 0, 1, 1080.0f * (16.0f / 9.0f) / 1920.0f,
         0.8988764f},
        {"video without attributes", true, 1024, 576, {}, true, 720, 480, 0, 1, 576.0f / 1024.0f, 0.8988764f},
    };
    for (const Case& c : cases) {
        FakeProject p;
        p.assetClass = c.video ? eDVDVideoAsset_CLASSID : eDVDPictureAsset_CLASSID;
        p.assetSize = {c.width, c.height};
        p.aspectCode = c.aspectCode;
        p.ntsc = c.ntsc;
        p.containerWidth = c.containerWidth;
        p.containerHeight = c.containerHeight;
        p.containerAspect = c.containerAspect;
        p.version = c.version;
        const VEZISize scale = DVDPixelScaleTransform::scalingForObject(kAsset, kMenu, &p);
        EXPECT_EQ(scale.width, c.expectedWidth) << c.what;
        EXPECT_EQ(scale.height, c.expectedHeight) << c.what;
    }
}

TEST(DVDPixelScaleTransform, ContainersAndBadCalls)
{
    FakeProject p;
    p.assetClass = eDVDPictureAsset_CLASSID;
    p.assetSize = {640, 480};
    // Only tracks, slideshows and menus have a display aspect; other containers count as square.
    p.containerClass = eDVDButton_CLASSID;
    p.containerAspect = 0;
    AssertionCapture log;
    EXPECT_EQ(DVDPixelScaleTransform::scalingForObject(kAsset, kMenu, &p), (VEZISize{1, 1}));
    EXPECT_EQ(log.count(), 0);
    // A container that is not itself visual is replaced by the menu that holds it, after a report.
    p.containerClass = eDVDMenu_CLASSID;
    EXPECT_EQ(DVDPixelScaleTransform::scalingForObject(kAsset, kButton, &p), (VEZISize{1, 0.8988764f}));
    EXPECT_EQ(log.count(), 1);
    EXPECT_EQ(DVDPixelScaleTransform::scalingForObject(0, kMenu, nullptr), (VEZISize{1, 1}));
    EXPECT_EQ(log.count(), 3);
}

} // namespace
