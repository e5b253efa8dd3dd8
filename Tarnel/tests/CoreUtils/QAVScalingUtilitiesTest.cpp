// Unit and pixel geometry, text scaling and pixel shapes of resolutions.
#include "CoreUtils/QAVScalingUtilities.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDStyledTextProperty.h"

#include "../DataObjects/ModelTestSupport.h"

#include <QFont>
#include <gtest/gtest.h>

namespace {

DVDResolutionSpecPtr res(uint32_t w, uint32_t h, double rate = kFrameRate_2997i)
{
    return DVDResolutionSpec::initWithWidth(w, h, rate);
}

QVariantMap fontAttributes(double size)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(size);
    return {{kDVDFontAttribute, QVariant::fromValue(font)}, {kDVDParagraphAlignmentAttribute, 2}};
}

double fontSize(const QVariantMap& attributes)
{
    return attributes.value(kDVDFontAttribute).value<QFont>().pointSizeF();
}

TEST(QAVScalingUtilities, UnitAndPixelGeometry)
{
    QAVScalingUtilities& s = QAVScalingUtilities::sharedInstance();
    EXPECT_EQ(&s, &QAVScalingUtilities::sharedInstance());
    const auto sd = res(720, 480), hd = res(1920, 1080), cif = res(352, 240);
    const QAVRect pixels = s.pixelRectFromUnitRect({{0.5f, 0.5f}, {0.25f, 0.25f}}, sd.get());
    EXPECT_EQ(pixels, (QAVRect{{360, 240}, {180, 120}}));
    EXPECT_EQ(s.mapPixelRect(pixels, sd.get(), hd.get()), (QAVRect{{960, 540}, {480, 270}}));

    const VEZIPoint third = s.pixelPointFromUnitPoint({1.0f / 3.0f, 0.5f}, cif.get());
    EXPECT_EQ(third, (VEZIPoint{117, 120}));
    EXPECT_NEAR(s.unitPointFromPixelPoint(third, cif.get()).x, 0.3324, 0.0001);
    // Halves round away from zero.
    EXPECT_EQ(s.pixelPointFromUnitPoint({0.0625f, -0.0625f}, res(24, 40).get()), (VEZIPoint{2, -3}));
    EXPECT_EQ(s.unitRectFromPixelRect({{360, 240}, {180, 120}}, sd.get()), (QAVRect{{0.5f, 0.5f}, {0.25f, 0.25f}}));

    AssertionCapture log;
    const auto flat = res(0, 0);
    EXPECT_EQ(s.unitPointFromPixelPoint({7, 9}, flat.get()), (VEZIPoint{7, 9})); // divided by 1
    EXPECT_EQ(s.unitRectFromPixelRect({{1, 2}, {3, 4}}, nullptr), (QAVRect{{1, 2}, {3, 4}}));
    EXPECT_EQ(log.count(), 4);
    EXPECT_TRUE(log.mentions("canvasWidth"));
}

TEST(QAVScalingUtilities, TextFactorsAndFontScaling)
{
    QAVScalingUtilities& s = QAVScalingUtilities::sharedInstance();
    struct Case {
        uint32_t height;
        double rate;
        float factor;
    } cases[] = {{576, kFrameRate_25i, 1.2f}, {720, kFrameRate_5994p, 1.5f}, {1080, kFrameRate_2997i, 2.25f},
                 {480, kFrameRate_2997i, 1.0f}, {288, kFrameRate_25i, 1.0f}, {240, kFrameRate_2997i, 1.0f}};
    for (const Case& c : cases)
        for (bool ntsc : {true, false}) // the TV system flag is not looked at
            EXPECT_EQ(s._resolutionFactor(ntsc, res(720, c.height, c.rate).get()), c.factor) << c.height;
    EXPECT_EQ(s.palTextScaleFactor(), 1.2f);

    const auto pal = res(720, 576, kFrameRate_25i), ntsc = res(720, 480);
    const QVariantMap up = s.scaledAttributes(fontAttributes(20), true, false, pal.get());
    EXPECT_EQ(fontSize(up), 24.0);
    EXPECT_EQ(up.value(kDVDParagraphAlignmentAttribute).toInt(), 2);
    EXPECT_EQ(fontSize(s.scaledAttributes(fontAttributes(24), false, false, pal.get())), 20.0);
    EXPECT_EQ(fontSize(s.scaledAttributes(fontAttributes(20), true, true, ntsc.get())), 20.0);
    EXPECT_EQ(fontSize(s.scaledAttributes(fontAttributes(10), true, true, res(1920, 1080).get())), 22.5);
    const QVariantMap plain{{kDVDParagraphAlignmentAttribute, 1}};
    EXPECT_EQ(s.scaledAttributes(plain, true, false, pal.get()), plain);
}

TEST(QAVScalingUtilities, StyledTextScalesEveryRun)
{
    QAVScalingUtilities& s = QAVScalingUtilities::sharedInstance();
    DVDStyledText text(QStringLiteral("Play all chapters"));
    text.setAttributes(0, 4, fontAttributes(20));
    text.setAttributes(5, 3, fontAttributes(30));
    text.setAttributes(9, 8, {{kDVDParagraphAlignmentAttribute, 1}});
    const auto pal = res(720, 576, kFrameRate_25i);
    const DVDStyledText up = s.scaledText(text, true, false, pal.get());
    EXPECT_EQ(up.string(), text.string());
    EXPECT_EQ(fontSize(up.attributesAt(0)), 24.0);
    EXPECT_EQ(fontSize(up.attributesAt(6)), 36.0);
    EXPECT_FALSE(up.attributesAt(4).contains(kDVDFontAttribute));
    EXPECT_EQ(up.attributesAt(10).value(kDVDParagraphAlignmentAttribute).toInt(), 1);
    const DVDStyledText down = s.scaledText(up, false, false, pal.get());
    EXPECT_EQ(fontSize(down.attributesAt(0)), 20.0);
    EXPECT_NEAR(fontSize(down.attributesAt(6)), 30.0, 1e-5);
    EXPECT_EQ(down.runs().size(), text.runs().size());
    EXPECT_EQ(s.scaledText(text, true, true, res(720, 480).get()), text);
    EXPECT_TRUE(s.scaledText(DVDStyledText(), true, false, pal.get()).isEmpty());
}

TEST(QAVScalingUtilities, HorizontalPixelShape)
{
    QAVScalingUtilities& s = QAVScalingUtilities::sharedInstance();
    struct Case {
        uint32_t width, height;
        double rate;
        bool wide;
        float factor;
    } cases[] = {
        {720, 480, kFrameRate_2997i, true, 5.0f / 6.0f},  {720, 576, kFrameRate_25i, true, 45.0f / 64.0f},
        {720, 480, kFrameRate_2997i, false, 10.0f / 9.0f}, {720, 576, kFrameRate_25i, false, 15.0f / 16.0f},
        {1440, 1080, kFrameRate_25i, true, 0.75f},         {1440, 1080, kFrameRate_2997i, false, 1.0f},
        {704, 480, kFrameRate_2997i, true, 1.0f},          {1920, 1080, kFrameRate_2997i, true, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.horizontalScaleFactorForResolution(res(c.width, c.height, c.rate).get(), c.wide), c.factor)
            << c.width << "x" << c.height << (c.wide ? " 16:9" : " 4:3");
}

} // namespace
