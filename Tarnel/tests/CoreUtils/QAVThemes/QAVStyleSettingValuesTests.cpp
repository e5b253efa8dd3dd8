// Style setting values: reading each kind out of a setting, the display forms the palette shows,
// and the typed getters of button and text styles with the user's defaults behind "--default--".
#include "CoreUtils/QAVThemes/QAVStyle.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "../../DataObjects/Menus/MenuTestSupport.h"

#include <gtest/gtest.h>

namespace {

QAVStyleSetting setting(const QVariant& data, const QString& name = QStringLiteral("Any"))
{
    return QAVStyleSetting(QVariantMap{{QStringLiteral("Data"), data}}, name);
}


} // namespace

TEST(QAVStyleSettingValues, NumbersAndStringsReadAsTheirKind)
{
    // Colour sets, text positions and colours take numbers and decimal strings; a negative string
    // and any other kind read 0.
    struct Case {
        QVariant data;
        uint64_t expected;
    } cases[] = {
        {3, 3}, {QStringLiteral("3"), 3}, {QStringLiteral("-1"), 0}, {QStringLiteral(" 12abc"), 12},
        {QVariantList{1}, 0}, {QVariant(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setting(c.data).getTextPosSettings(), c.expected) << c.data.toString().toStdString();
        EXPECT_EQ(setting(c.data).getColorSetSettings(), uint32_t(c.expected));
    }
    // A colour set without any value reads 1; one whose value has no "Data" reads 0.
    EXPECT_EQ(QAVStyleSetting(QVariant(), QStringLiteral("ButtonStyle_HighlightSet")).getColorSetSettings(), 1u);
    EXPECT_EQ(QAVStyleSetting(QVariantMap(), QStringLiteral("ButtonStyle_HighlightSet")).getColorSetSettings(), 0u);

    EXPECT_TRUE(setting(true).getYesNoSettings());
    EXPECT_FALSE(QAVStyleSetting(QVariantMap(), QStringLiteral("x")).getYesNoSettings());
    EXPECT_FLOAT_EQ(setting(0.25).getAngleSettings(), 0.25f);
    EXPECT_EQ(setting(1).getMapTypeSettings(), 1u);
}

TEST(QAVStyleSettingValues, OffsetsFontsAndSizes)
{
    EXPECT_EQ(setting(QVariantMap{{"X", QStringLiteral("12.5")}, {"Y", -3}}).getOffsetSettings(), QPointF(12.5, -3));
    EXPECT_EQ(setting(QVariantMap{{"X", QVariantList{1}}, {"Y", 2}}).getOffsetSettings(), QPointF(0, 2));
    EXPECT_EQ(setting(QVariant()).getOffsetSettings(), QPointF(0, 0));

    const std::optional<QFont> font = setting(QVariantMap{{"Name", "Helvetica"}, {"Size", 24.0}}).getFontSettings();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family(), QStringLiteral("Helvetica"));
    EXPECT_DOUBLE_EQ(font->pointSizeF(), 24.0);
    EXPECT_FALSE(setting(QVariantMap()).getFontSettings());
    EXPECT_FALSE(QAVStyleSetting(QVariant(), QStringLiteral("f")).getFontSettings());

    // Size parts missing from the value come from the default button size.
    ScopedDefaults d({{"DefaultMenuButtonWidth", 200}, {"DefaultMenuButtonHeight", 100}});
    EXPECT_EQ(setting(QVariantMap{{"Width", 64}}).getSizeSettings(), QSizeF(64, 100));
    EXPECT_EQ(setting(QStringLiteral("x")).getSizeSettings(), QSizeF(200, 100));
}

TEST(QAVStyleSettingValues, ColoursPackAndUnpack)
{
    // Each component times 256, truncated; 256 clamps to 255.
    struct Case {
        QColor color;
        uint32_t packed;
    } cases[] = {
        {QColor::fromRgbF(1.0f, 0.5f, 0.0f), 0xFF8000},
        {QColor::fromRgbF(0.0f, 0.0f, 1.0f), 0x0000FF},
        {QColor::fromRgbF(0.25f, 0.75f, 0.5f), 0x40C080},
        {QColor(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QAVStyleSetting::packedColor(c.color), c.packed) << std::hex << c.packed;

    const QColor read = setting(0x80FF00).getColorSettings();
    EXPECT_NEAR(read.redF(), 128 / 255.0, 1e-4);
    EXPECT_NEAR(read.greenF(), 1.0, 1e-4);
    EXPECT_NEAR(read.blueF(), 0.0, 1e-4);
    EXPECT_NEAR(read.alphaF(), 1.0, 1e-4);
    EXPECT_EQ(setting(QStringLiteral("255")).getColorSettings(), QColor::fromRgbF(0, 0, 1.0f));
}

TEST(QAVStyleSettingValues, MotionAndShadowFillOnlyWhatTheValueHolds)
{
    uint64_t start = 7, loop = 7, duration = 7, state = 7;
    uint32_t timeout = 7;
    setting(QVariantMap{{"Start", 10}, {"State", 2}}).getMotionSettings(&start, &loop, &duration, &state, &timeout);
    EXPECT_EQ(start, 10u);
    EXPECT_EQ(loop, 7u);
    EXPECT_EQ(state, 2u);
    EXPECT_EQ(timeout, 7u);
    setting(QVariantMap{{"Start", 10}}).getMotionSettings(nullptr, nullptr, nullptr, nullptr, nullptr);

    float angle = 0, alpha = 0, diffusion = 0, distance = 9;
    uint32_t color = 0;
    setting(QVariantMap{{"Angle", 0.5}, {"Alpha", 0.75}, {"Diffusion", 3}, {"Color", 0x102030}})
        .getShadowSettings(&angle, &alpha, &diffusion, &distance, &color);
    EXPECT_FLOAT_EQ(angle, 0.5f);
    EXPECT_FLOAT_EQ(alpha, 0.75f);
    EXPECT_FLOAT_EQ(diffusion, 3.0f);
    EXPECT_FLOAT_EQ(distance, 9.0f);
    EXPECT_EQ(color, 0x102030u);
}

TEST(QAVStyleSettingValues, DisplayForms)
{
    using S = QAVStyleSetting;
    EXPECT_EQ(S::createAngleRep(0.25f), (QVariantList{"SettingFormat_Degrees", "90.0"}));
    EXPECT_EQ(S::createSizeRep(120.9f, 40.2f), (QVariantList{"SettingFormat_Size", 120, 40}));
    EXPECT_EQ(S::createYesNoRep(true), QStringLiteral("SettingFormat_Yes"));
    EXPECT_EQ(S::createMapTypeRep(1), QStringLiteral("SettingFormat_Chroma"));
    EXPECT_EQ(S::createMapTypeRep(2), QString(""));
    EXPECT_EQ(S::createTextPosRep(3), QStringLiteral("SettingFormat_Left"));
    EXPECT_EQ(S::createTextPosRep(7), QString(""));
    EXPECT_EQ(S::createIntRep(2), QStringLiteral("2"));
    EXPECT_EQ(S::createAssetRefRep(QStringLiteral("/media/clip.mov")), (QVariantList{"SettingFormat_Asset", "clip.mov"}));
    EXPECT_EQ(S::createAssetRefRep(QString()), (QVariantList{"SettingFormat_NotSet"}));
    EXPECT_EQ(S::createAssetArrayRefRep({}), (QVariantList{"SettingFormat_NotSet"}));
    EXPECT_EQ(S::createNButtonRep(4), (QVariantList{"SettingFormat_Buttons", "4"}));
    EXPECT_EQ(S::createListRep({"a", "b"}), QStringLiteral("a, b"));
    EXPECT_EQ(S::createQuotedListRep({"a", "b"}), QStringLiteral("\"a\", \"b\""));
    EXPECT_EQ(S::createMotionRep(0, 0, 0, 2, 5, true).first(), QVariant("SettingFormat_MotionLoop"));
    EXPECT_EQ(S::createMotionRep(0, 0, 0, 0, 5, true).first(), QVariant("SettingFormat_MotionStill"));
    EXPECT_EQ(S::createMotionRep(0, 0, 0, 1, 5, true).last(), QVariant("5"));
    const QVariantList shadow = S::createShadowRep(0.125f, 0.5f, 2.0f, 3.25f, 0x102030);
    EXPECT_EQ(shadow, (QVariantList{"SettingFormat_Shadow", "45.0", "0.5", "2.00", "3.25", "(16, 32, 48)"}));
    const QVariantList font = S::createFontRep(QFont(QStringLiteral("Helvetica"), 18));
    EXPECT_EQ(font, (QVariantList{"SettingFormat_Font", "18.0", "Helvetica"}));

    // The palette text of an angle value, through the "StyleNames" table.
    const QAVStyleSetting angle(QVariantMap{{"Data", 0.25}, {"RepLocFormat", S::createAngleRep(0.25f)}},
                                QStringLiteral("TextZoneStyle_Rotation"));
    EXPECT_TRUE(angle.getSettingStringRep().startsWith(QStringLiteral("90.0"))) << angle.getSettingStringRep().toStdString();
}

TEST(QAVStyleSettingValues, StyleGettersFallBackOnTheUsersDefaults)
{
    ScopedDefaults d({{"DefaultMenuButtonTextPosition", "Left"}, {"DefaultMenuButtonWidth", 150},
                {"DefaultMenuButtonHeight", 90}});
    const QVariantMap marker{{"ButtonStyle_TextPosition", "--default--"}, {"ButtonZoneStyle_Size", "--default--"}};
    const auto button = std::static_pointer_cast<QAVButtonStyle>(QAVStyle::createQAVStyleWithDictionary(marker, 103));
    EXPECT_EQ(button->getTextPosition(), QStringLiteral("Left"));
    EXPECT_EQ(button->getSize(), QSizeF(150, 90));

    // A text position code outside the list counts as the default; no setting reads code 0.
    const auto seven = std::static_pointer_cast<QAVButtonStyle>(QAVStyle::createQAVStyleWithDictionary(
        {{"ButtonStyle_TextPosition", QVariantMap{{"Data", 7}}}, {"ButtonZoneStyle_Size", "big"}}, 103));
    EXPECT_EQ(seven->getTextPosition(), QStringLiteral("Left"));
    EXPECT_EQ(seven->getSize(), QSizeF(8, 8));
    const auto empty = std::static_pointer_cast<QAVButtonStyle>(QAVStyle::createQAVStyleWithDictionary({}, 103));
    EXPECT_EQ(empty->getTextPosition(), QStringLiteral("Bottom"));
    EXPECT_EQ(empty->getHighlightSet(), 1u);
    const auto top = std::static_pointer_cast<QAVTextStyle>(
        QAVStyle::createQAVStyleWithDictionary({{"ButtonStyle_TextPosition", QVariantMap{{"Data", "1"}}}}, 102));
    EXPECT_EQ(top->getTextPosition(), QStringLiteral("Top"));

    // Fonts and colours: the style's own, else the default.
    const auto styled = std::static_pointer_cast<QAVButtonStyle>(QAVStyle::createQAVStyleWithDictionary(
        {{"ButtonTextStyle_Font", QVariantMap{{"Data", QVariantMap{{"Name", "Courier"}, {"Size", 30}}}}},
         {"ButtonTextStyle_Color", QVariantMap{{"Data", 0xFF0000}}},
         {"ButtonStyle_HighlightSet", QVariantMap{{"Data", 2}}}},
        103));
    EXPECT_EQ(styled->getFont().family(), QStringLiteral("Courier"));
    EXPECT_EQ(styled->getFontColor(), QColor::fromRgbF(1, 0, 0));
    EXPECT_EQ(styled->getHighlightSet(), 2u);
    const VEZIFont fallback = VEZIUserPreferences().getMenuButtonDefaultFont();
    EXPECT_EQ(empty->getFont().family(), fallback.name);

    // The text style's size: none without a value, 10 by 10 for a value that is no dictionary.
    const auto text = std::static_pointer_cast<QAVTextStyle>(QAVStyle::createQAVStyleWithDictionary({}, 102));
    EXPECT_EQ(text->getSize(), QSizeF(0, 0));
}
