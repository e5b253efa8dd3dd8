// The four standard objects: resolution names both ways, limits, nearest valid sizes, codecs and the
// specifications they make.
#include "DVDStandard/DVDStandard.h"
#include "DVDStandard/DVDStreamAttributes.h"

#include "../DataObjects/ModelTestSupport.h"

#include <gtest/gtest.h>
#include <set>

namespace {

const QString kInvalid = QStringLiteral("DVDResolutionInvalid");

const DVDStandard* standard(int version, bool ntsc)
{
    return version == 2 ? DVDStandardVersion2::sharedInstance(ntsc) : DVDStandardVersion1::sharedInstance(ntsc);
}

struct NamedResolution {
    const char* name;
    uint32_t width, height;
    double rate;
};

// Index order of each system; version 1 has the first four.
const NamedResolution kNTSCNames[] = {
    {"DVDResolution352x240at2997i", 352, 240, kFrameRate_2997i},
    {"DVDResolution352x480at2997i", 352, 480, kFrameRate_2997i},
    {"DVDResolution704x480at2997i", 704, 480, kFrameRate_2997i},
    {"DVDResolution720x480at2997i", 720, 480, kFrameRate_2997i},
    {"DVDResolution720x480at5994p", 720, 480, kFrameRate_5994p},
    {"DVDResolution1280x720at5994p", 1280, 720, kFrameRate_5994p},
    {"DVDResolution1440x1080at2997i", 1440, 1080, kFrameRate_2997i},
    {"DVDResolution1920x1080at2997i", 1920, 1080, kFrameRate_2997i},
};
const NamedResolution kPALNames[] = {
    {"DVDResolution352x288at25i", 352, 288, kFrameRate_25i},
    {"DVDResolution352x576at25i", 352, 576, kFrameRate_25i},
    {"DVDResolution704x576at25i", 704, 576, kFrameRate_25i},
    {"DVDResolution720x576at25i", 720, 576, kFrameRate_25i},
    {"DVDResolution720x576at50p", 720, 576, kFrameRate_50p},
    {"DVDResolution1280x720at50p", 1280, 720, kFrameRate_50p},
    {"DVDResolution1440x1080at25i", 1440, 1080, kFrameRate_25i},
    {"DVDResolution1920x1080at25i", 1920, 1080, kFrameRate_25i},
};

TEST(DVDStandard, SharedInstancesAreFourAndStable)
{
    EXPECT_EQ(DVDStandard::sharedInstance(true), nullptr);
    std::set<const DVDStandard*> seen;
    for (int version : {1, 2})
        for (bool ntsc : {true, false}) {
            const DVDStandard* s = standard(version, ntsc);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s, standard(version, ntsc));
            EXPECT_EQ(s->version(), version);
            EXPECT_EQ(s->isNTSC(), ntsc);
            seen.insert(s);
        }
    EXPECT_EQ(seen.size(), 4u);
    // Any version but 2 is standard definition.
    EXPECT_EQ(DVDStandard::standardForVersion(7, false), standard(1, false));
    EXPECT_EQ(DVDStandard::standardForVersion(2, true), standard(2, true));
}

// Every resolution of every standard resolves to its size and rate and back to its name, and
// through a DVDResolutionSpec as well.
TEST(DVDStandard, EveryResolutionResolvesBothWays)
{
    for (int version : {1, 2})
        for (bool ntsc : {true, false}) {
            const DVDStandard* s = standard(version, ntsc);
            const NamedResolution* names = ntsc ? kNTSCNames : kPALNames;
            ASSERT_EQ(s->resolutionCount(), version == 1 ? 4 : 8);
            for (int i = 0; i < s->resolutionCount(); ++i) {
                SCOPED_TRACE(testing::Message() << "version " << version << (ntsc ? " NTSC " : " PAL ") << i);
                const QString name = s->resolutionAtIndex(i);
                EXPECT_EQ(name, QString::fromLatin1(names[i].name));
                EXPECT_EQ(s->sizeOfResolution(name), (VEZISize{float(names[i].width), float(names[i].height)}));
                EXPECT_EQ(s->frameRateOfResolution(name), names[i].rate);
                EXPECT_EQ(s->resolutionWithWidth(names[i].width, names[i].height, names[i].rate), name);
                const DVDResolutionSpecPtr spec = s->resolutionSpecWithResolution(name);
                ASSERT_TRUE(spec);
                EXPECT_EQ(s->resolutionWithResolutionSpec(spec.get()), name);
            }
            EXPECT_TRUE(s->resolutionAtIndex(-1).isNull());
            EXPECT_TRUE(s->resolutionAtIndex(s->resolutionCount()).isNull());
        }
}

TEST(DVDStandard, ResolutionWithWidthHeightAndRate)
{
    struct Case {
        int version;
        uint32_t width, height;
        double rate;
        const char* expected;
    } cases[] = {
        {1, 352, 576, 25.0, "DVDResolution352x576at25i"},
        {1, 352, 288, 25.0, "DVDResolution352x288at25i"},
        {1, 352, 576, kFrameRate_2997i, "DVDResolutionInvalid"},
        {1, 352, 288, kFrameRate_2997i, "DVDResolutionInvalid"},
        {1, 720, 480, 30.0, "DVDResolutionInvalid"},  // 30 is not 30000/1001
        {1, 720, 480, 29.97, "DVDResolutionInvalid"}, // nor is the decimal
        {1, 720, 480, kFrameRate_5994p, "DVDResolutionInvalid"},
        {1, 1920, 1080, kFrameRate_2997i, "DVDResolutionInvalid"},
        {2, 704, 123, 0.0, "DVDResolution704x576at25i"},
        {2, 352, 100, 60.0, "DVDResolution352x288at25i"},
        {2, 720, 576, kFrameRate_50p, "DVDResolution720x576at50p"},
        {2, 720, 576, kFrameRate_2997i, "DVDResolutionInvalid"},
        {2, 1280, 720, kFrameRate_2997i, "DVDResolutionInvalid"},
        {2, 1440, 1080, kFrameRate_25i, "DVDResolution1440x1080at25i"},
        {2, 1920, 1080, kFrameRate_5994p, "DVDResolutionInvalid"},
        {2, 640, 480, kFrameRate_2997i, "DVDResolutionInvalid"},
    };
    for (const Case& c : cases) {
        // The TV system of the instance does not matter for lookups by size.
        for (bool ntsc : {true, false})
            EXPECT_EQ(standard(c.version, ntsc)->resolutionWithWidth(c.width, c.height, c.rate),
                      QString::fromLatin1(c.expected))
                << c.version << " " << c.width << "x" << c.height << " @" << c.rate;
    }
}

TEST(DVDStandard, FixedLimits)
{
    struct Case {
        int version;
        uint16_t buttons[6]; // aspect codes -1, 0, 1, 2, 3, 4
        uint64_t menuDomain;
    } cases[] = {
        {1, {0, 36, 18, 18, 12, 0}, 1042284544ull},
        {2, {0, 48, 24, 24, 16, 0}, 106300440576ull},
    };
    for (const Case& c : cases)
        for (bool ntsc : {true, false}) {
            const DVDStandard* s = standard(c.version, ntsc);
            for (int code = -1; code <= 4; ++code)
                EXPECT_EQ(s->maxButtonCountForAspectRatio(code), c.buttons[code + 1]) << c.version << " code " << code;
            EXPECT_EQ(s->maxMenuDomainSize(), c.menuDomain);
            EXPECT_EQ(s->maxTrackStorySlideshowCount(), 99u);
            EXPECT_EQ(s->maxTrackChapterCount(), 99u);
            EXPECT_EQ(s->maxTrackCellCount(), 255u);
            EXPECT_EQ(s->maxLanguageCount(), 16u);
            EXPECT_EQ(s->maxVTSCount(), 99u);
        }
    EXPECT_EQ(standard(1, true)->maxPictureSize(), (VEZISize{720, 480}));
    EXPECT_EQ(standard(1, false)->maxPictureSize(), (VEZISize{720, 576}));
    EXPECT_EQ(standard(2, false)->maxPictureSize(), (VEZISize{1920, 1080}));
}

TEST(DVDStandard, NearestValidResolutions)
{
    enum Kind { Plain, WithRate, Encoding };
    struct Case {
        int version;
        bool ntsc;
        Kind kind;
        uint32_t width, height;
        double rate;
        const char* expected;
    } cases[] = {
        {1, true, Encoding, 352, 240, kFrameRate_2997i, "DVDResolution720x480at2997i"},
        {1, true, WithRate, 352, 240, kFrameRate_2997i, "DVDResolution352x240at2997i"},
        {1, true, Plain, 352, 480, 0, "DVDResolution352x480at2997i"},
        {1, false, Plain, 352, 500, 0, "DVDResolution352x288at25i"},
        {1, false, WithRate, 704, 1, 60.0, "DVDResolution704x576at25i"},
        {1, false, Plain, 1920, 1080, 0, "DVDResolution720x576at25i"},
        {2, false, WithRate, 960, 720, 25.0, "DVDResolution1280x720at50p"},
        {2, false, WithRate, 1000, 720, 25.0, "DVDResolution720x576at25i"},
        {2, true, Encoding, 1280, 1080, kFrameRate_2997i, "DVDResolution1440x1080at2997i"},
        {2, true, WithRate, 2000, 1200, kFrameRate_2997i, "DVDResolution1920x1080at2997i"},
        {2, true, WithRate, 1600, 1100, kFrameRate_2997i, "DVDResolution1440x1080at2997i"},
        {2, true, WithRate, 352, 240, kFrameRate_2997i, "DVDResolution352x240at2997i"},
        {2, true, Encoding, 352, 240, kFrameRate_2997i, "DVDResolution720x480at2997i"},
        {2, true, WithRate, 1300, 800, kFrameRate_5994p, "DVDResolution1280x720at5994p"},
        {2, false, WithRate, 640, 480, 50.0, "DVDResolution720x576at50p"},
        {2, true, Plain, 352, 480, 0, "DVDResolution352x480at2997i"},
        {2, true, Plain, 1280, 700, 0, "DVDResolution720x480at2997i"},
        {2, true, Plain, 1439, 1080, 0, "DVDResolution1280x720at5994p"},
        {2, false, Plain, 1919, 1080, 0, "DVDResolution1440x1080at25i"},
        {2, false, Plain, 1920, 1080, 0, "DVDResolution1920x1080at25i"},
    };
    for (const Case& c : cases) {
        const DVDStandard* s = standard(c.version, c.ntsc);
        const QString got = c.kind == Plain      ? s->validResolutionNearestWidth(c.width, c.height)
                            : c.kind == WithRate ? s->validResolutionNearestWidth(c.width, c.height, c.rate)
                                                 : s->validEncodingResolutionNearestWidth(c.width, c.height, c.rate);
        EXPECT_EQ(got, QString::fromLatin1(c.expected)) << c.version << " " << c.width << "x" << c.height;
    }
    // Version 2 switches to progressive above 40 frames per second; version 1 never does.
    EXPECT_EQ(standard(2, true)->validNearestFrameRate(40.0), kFrameRate_2997i);
    EXPECT_EQ(standard(2, true)->validNearestFrameRate(40.5), kFrameRate_5994p);
    EXPECT_EQ(standard(2, false)->validNearestFrameRate(40.5), kFrameRate_50p);
    EXPECT_EQ(standard(1, false)->validNearestFrameRate(60.0), kFrameRate_25i);
}

TEST(DVDStandard, UnknownNamesAndLowerBounds)
{
    const DVDStandard* sd = standard(1, true);
    {
        AssertionCapture log;
        EXPECT_EQ(sd->sizeOfResolution(kInvalid), (VEZISize{720, 0}));
        EXPECT_EQ(sd->frameRateOfResolution(kInvalid), 0.0);
        // A high-definition name is unknown to version 1.
        EXPECT_EQ(sd->resolutionSpecWithResolution(DVDResolution1920x1080at2997i), nullptr);
        const DVDMenuSpecPtr menu = sd->menuSpecWithResolution(kInvalid, 0, nullptr, nullptr);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->resolutionSpec(), nullptr);
        EXPECT_EQ(menu->width(), 0u);
        EXPECT_EQ(menu->frameDuration(), 0.0);
        EXPECT_GE(log.count(), 4);
    }
    const DVDStandard* hd = standard(2, true);
    const DVDResolutionSpecPtr full = DVDResolutionSpec::initWithWidth(1920, 1080, kFrameRate_2997i);
    EXPECT_EQ(hd->resolutionSpecWithD1LowerBounds(full), full);
    const DVDResolutionSpecPtr small = hd->resolutionSpecWithD1LowerBounds(
        DVDResolutionSpec::initWithWidth(352, 240, kFrameRate_2997i));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 720u);
    EXPECT_EQ(small->height(), 480u);
    EXPECT_EQ(hd->resolutionSpecDefault()->width(), 1280u);
    EXPECT_EQ(standard(2, false)->resolutionSpecDefault()->frameRate(), kFrameRate_50p);
    EXPECT_EQ(standard(1, false)->resolutionSpecDefault()->height(), 576u);
}

TEST(DVDStandard, FourByThreeAndCodecs)
{
    const DVDStandard* hd = standard(2, false);
    for (const NamedResolution& r : kPALNames)
        EXPECT_EQ(hd->canResolutionBe4x3(QString::fromLatin1(r.name)), r.width <= 720 && r.rate != kFrameRate_50p)
            << r.name;
    EXPECT_TRUE(hd->canResolutionBe4x3(QStringLiteral("anything else")));
    EXPECT_TRUE(standard(1, true)->canResolutionBe4x3(DVDResolution1920x1080at2997i));

    const auto hdSpec = DVDResolutionSpec::initWithWidth(1280, 720, kFrameRate_50p);
    const auto sdSpec = DVDResolutionSpec::initWithWidth(720, 576, kFrameRate_25i);
    EXPECT_TRUE(std::dynamic_pointer_cast<MPEG2HDCodecSpec>(hd->videoCodecSpecForResolutionSpec(hdSpec.get())));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<MPEG2SDContentInHDCodecSpec>(hd->videoCodecSpecForResolutionSpec(sdSpec.get())));
    EXPECT_EQ(standard(1, false)->videoCodecSpecForResolutionSpec(hdSpec.get())->archiveClassName(), "MPEG2SDCodecSpec");
    EXPECT_EQ(standard(1, false)->mpeg2CodecSpec()->archiveClassName(), "MPEG2SDCodecSpec");
    EXPECT_EQ(hd->mpeg2CodecSpec()->archiveClassName(), "MPEG2HDCodecSpec");
}

TEST(DVDStandard, MenuAndTrackSpecificationsCarryTheBudget)
{
    const DVDStandard* s = standard(2, true);
    auto audio = std::make_shared<DVDAudioSpec>();
    auto codec = s->mpeg2CodecSpec();
    const DVDMenuSpecPtr menu =
        s->menuSpecWithResolution(DVDResolution1280x720at5994p, kDVDDisplayAspect16x9PanScanAndLetterbox, audio, codec);
    ASSERT_TRUE(menu && menu->resolutionSpec());
    EXPECT_EQ(menu->width(), 1280u);
    EXPECT_EQ(menu->frameRate(), kFrameRate_5994p);
    EXPECT_EQ(menu->maxButtonCount(), 16);
    EXPECT_EQ(menu->audioSpec(), audio);
    EXPECT_EQ(menu->videoCodecSpec(), codec);

    const DVDTrackSpecPtr track = s->trackSpecWithResolution(DVDResolution720x480at2997i, kDVDDisplayAspect4x3,
                                                             {audio, std::make_shared<DVDAudioSpec>()}, codec);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->maxButtonCount(), 48);
    EXPECT_EQ(track->audioSpec(0), audio);
    AssertionCapture log;
    EXPECT_EQ(track->audioSpec(2), nullptr);
    EXPECT_EQ(log.count(), 1);
}

} // namespace
