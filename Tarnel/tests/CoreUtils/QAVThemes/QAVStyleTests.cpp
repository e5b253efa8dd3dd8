// Styles: kinds and names, which keys each kind takes, check states, merging and display texts.
#include "CoreUtils/QAVThemes/QAVStyle.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

QVariantMap value(const QString& data)
{
    return {{QStringLiteral("Data"), data}};
}

QStringList settingKeys(const QAVStyle& style)
{
    QStringList keys;
    for (uint32_t i = 0; i < style.getNumOfSettings(); ++i)
        keys << style.getSetting(i)->getPersistentName();
    return keys;
}

} // namespace

TEST(QAVStyle, KindsNamesAndSettingNumbers)
{
    struct Case {
        int32_t type;
        const char* persistent;
    } cases[] = {
        {102, "StyleName_Text"}, {103, "StyleName_Button"}, {104, "StyleName_DropZone"},
        {105, "StyleName_Menu"}, {106, "StyleName_Guide"},  {107, "StyleName_Layout"},
    };
    for (const Case& c : cases) {
        const QAVStylePtr style = QAVStyle::createQAVStyleWithDictionary(QVariantMap(), c.type);
        ASSERT_TRUE(style) << c.type;
        EXPECT_EQ(style->getType(), c.type);
        EXPECT_EQ(style->getPersistentName(), QString::fromLatin1(c.persistent));
    }
    for (const int32_t type : {0, 100, 101, 108})
        EXPECT_EQ(QAVStyle::createQAVStyleWithDictionary(QVariantMap(), type), nullptr) << type;
    EXPECT_EQ(QAVStylePersistentNameForType(100), "Unknown Style");

    EXPECT_EQ(getSettingNameForEnum(0), "unknown");
    EXPECT_EQ(getSettingNameForEnum(1), "ButtonZoneStyle_Size");
    EXPECT_EQ(getSettingNameForEnum(10), "ButtonTextStyle_AutoFillText");
    EXPECT_EQ(getSettingNameForEnum(11), "ButtonTextStyle_AutoFillTextArchived");
    EXPECT_EQ(getSettingNameForEnum(17), "ButtonStyle_TextInHighlight");
    EXPECT_EQ(getSettingNameForEnum(18), "unknown");
}

TEST(QAVStyle, KindFromNameDependsOnVersion)
{
    struct Case {
        const char* name;
        float version;
        int32_t type; // 0: no style
    } cases[] = {
        {"Menu", 0.4f, 105},           {"Menu", 0.8f, 0},  {"stylename_menu", 0.4f, 105},
        {"stylename_menu", 0.8f, 105}, {"button", 0.49f, 103}, {"Button", 0.5f, 0},
        {"", 0.4f, 0},                 {"Nothing", 0.4f, 0},
    };
    for (const Case& c : cases) {
        const QAVStylePtr style = QAVStyle::createQAVStyleWithDictionary(QVariantMap(), QString::fromLatin1(c.name), c.version);
        EXPECT_EQ(style ? style->getType() : 0, c.type) << c.name << " " << c.version;
        if (style) {
            EXPECT_FLOAT_EQ(style->version(), c.version);
        }
    }
}

TEST(QAVStyle, EachKindTakesOnlyItsKeys)
{
    const QVariantMap both{{"ButtonTextStyle_AutoFillTextArchived", value("a")},
                           {"ButtonTextStyle_AutoFillText", value("p")},
                           {"ButtonTextStyle_Font", value("f")},
                           {"Unrelated", value("u")}};
    const QAVStylePtr text = QAVStyle::createQAVStyleWithDictionary(both, kQAVStyleText);
    EXPECT_EQ(settingKeys(*text), (QStringList{"ButtonTextStyle_AutoFillTextArchived", "ButtonTextStyle_Font"}));
    const QAVStylePtr button = QAVStyle::createQAVStyleWithDictionary(both, kQAVStyleButton);
    EXPECT_EQ(settingKeys(*button), (QStringList{"ButtonTextStyle_AutoFillText", "ButtonTextStyle_AutoFillTextArchived",
                                                 "ButtonTextStyle_Font"}));

    const QVariantMap menuish{{"MenuStyle_Overlay", value("o")}, {"Unrelated", value("u")}};
    EXPECT_EQ(settingKeys(*QAVStyle::createQAVStyleWithDictionary(menuish, kQAVStyleMenu)), QStringList{"MenuStyle_Overlay"});
    EXPECT_EQ(settingKeys(*QAVStyle::createQAVStyleWithDictionary(menuish, kQAVStyleGuide)),
              (QStringList{"MenuStyle_Overlay", "Unrelated"}));

    // The button style marks its colour setting by class.
    const QAVStylePtr colored = QAVStyle::createQAVStyleWithDictionary({{"ButtonTextStyle_Color", value("c")}}, kQAVStyleButton);
    EXPECT_TRUE(std::dynamic_pointer_cast<QAVColorSetting>(colored->getSetting(0)));
    const QAVStylePtr plain = QAVStyle::createQAVStyleWithDictionary({{"ButtonTextStyle_Color", value("c")}}, kQAVStyleText);
    EXPECT_FALSE(std::dynamic_pointer_cast<QAVColorSetting>(plain->getSetting(0)));
}

TEST(QAVStyle, CheckStatesDecideWhatTakesPart)
{
    const QAVStylePtr menu = QAVStyle::createQAVStyleWithDictionary(
        {{"MenuStyle_BackgroundAsset", value("b")}, {"MenuStyle_Overlay", value("o")},
         {"MenuStyle_AudioAsset", value("a")}, {"MenuStyle_FieldFlag", value("f")}},
        kQAVStyleMenu);
    EXPECT_EQ(menu->getCheckState(), 1);
    menu->setCheckStateOfSetting(1, false);
    EXPECT_EQ(menu->getCheckState(), -1);
    EXPECT_EQ(menu->getDictionary().keys(),
              (QStringList{"MenuStyle_AudioAsset", "MenuStyle_BackgroundAsset", "MenuStyle_FieldFlag"}));
    menu->setCheckState(false);
    EXPECT_EQ(menu->getCheckState(), 0);
    EXPECT_FALSE(menu->getCheckStateOfSetting(99));
    menu->setCheckStateOfSetting(99, true); // out of range: nothing
    EXPECT_EQ(menu->getCheckState(), 0);
    EXPECT_EQ(QAVStyle::createQAVStyleWithDictionary(QVariantMap(), kQAVStyleMenu)->getCheckState(), 0);
    EXPECT_EQ(menu->getSetting(4), nullptr);
    EXPECT_EQ(menu->findSettingByPersistentName("menustyle_overlay"), nullptr); // exact match only
}

TEST(QAVStyle, MergeReplacesValuesAndAppendsNewKeys)
{
    const QAVStylePtr mine = QAVStyle::createQAVStyleWithDictionary(
        {{"MenuStyle_BackgroundAsset", value("mine")}, {"MenuStyle_FieldFlag", value("kept")}}, kQAVStyleMenu);
    mine->setCheckStateOfSetting(0, false);
    const QAVStylePtr theirs = QAVStyle::createQAVStyleWithDictionary(
        {{"MenuStyle_BackgroundAsset", value("theirs")}, {"MenuStyle_Overlay", value("new")},
         {"MenuStyle_AudioAsset", value("unchecked")}},
        kQAVStyleMenu);
    theirs->setCheckStateOfSetting(2, false);
    mine->applyStyle(*theirs);

    ASSERT_EQ(mine->getNumOfSettings(), 3u);
    EXPECT_EQ(mine->getSetting(0)->getSettingDictionaryRep(), QVariant(value("theirs")));
    EXPECT_FALSE(mine->getCheckStateOfSetting(0)); // a replaced value keeps its own check state
    EXPECT_EQ(mine->getSetting(2)->getPersistentName(), "MenuStyle_Overlay");
    EXPECT_TRUE(mine->getCheckStateOfSetting(2));

    const QAVStylePtr text = QAVStyle::createQAVStyleWithDictionary({{"ButtonTextStyle_Font", value("x")}}, kQAVStyleText);
    mine->applyStyle(*text); // another kind: nothing
    EXPECT_EQ(mine->getNumOfSettings(), 3u);
}

TEST(QAVStyleSetting, DisplayTexts)
{
    struct Case {
        QVariant value;
        QString text;
    } cases[] = {
        {QVariantMap{{"Rep", "shown"}, {"RepFormat", QVariantList{"ignored"}}}, "shown"},
        {QVariantMap{{"RepFormat", QVariantList{"%@ and %@", "one", "two"}}}, "one and two"},
        {QVariantMap{{"RepFormat", QVariantList{"just this"}}}, "just this"},
        {QVariantMap{{"RepFormat", "plain"}, {"RepImage", QVariantList{0xFF0000}}}, "plain"},
        {QVariantMap{{"RepFormat", QVariantList{"%d %d %d %d %d|%d", 1, 2, 3, 4, 5, 6}}}, "1 2 3 4 5|0"},
        {QVariantMap{{"RepImage", QVariantList{0xFF0000, 0x00FF00}}}, "(255, 0, 0) (0, 255, 0)"},
        {QVariantMap{{"Rep", "Shadow"}, {"RepImage", QVariantList{0x102030}}}, "Shadow (16, 32, 48)"},
        {QVariantMap{{"RepImage", QVariantList{}}}, "RepImage:()  "},
        {QVariantMap{{"RepImage", QVariantList{}}, {"Size", 3}}, "RepImage:()  Size:3  "},
        {QVariantMap{{"Rep", "Edge"}, {"RepImage", QVariantList{}}}, "Edge"},
        {QVariantMap{{"A", 1}, {"B", "x"}}, "A:1  B:x  "},
        {QVariantMap{{"RepLoc", "StyleName_Menu"}}, "Menu"},
        {QVariantMap{{"RepLocFormat", "SettingFormat_Yes"}}, "Yes"},
        {QString("--default--"), "Default"},
        {QString("as is"), "as is"},
        {QVariant(qlonglong(42)), "42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QAVStyleSetting(c.value, "Key").getSettingStringRep(), c.text) << c.text.toStdString();

    // The swatch text is computed once per value.
    QAVStyleSetting setting(QVariantMap{{"Rep", "A"}, {"RepImage", QVariantList{0xFFFFFF}}}, "Key");
    EXPECT_EQ(setting.getSettingStringRep(), "A (255, 255, 255)");
    setting.setSettingDictionaryRep(QVariantMap{{"Rep", "B"}, {"RepImage", QVariantList{0}}});
    EXPECT_EQ(setting.getSettingStringRep(), "B (0, 0, 0)");

    QAVDefaultSetting byDefault(QString("--default--"), "Key",
                                [](const QVariant& param) { return QStringLiteral("from source ") + param.toString(); },
                                QString("p"));
    EXPECT_EQ(byDefault.getSettingStringRep(), "from source p");
    EXPECT_EQ(byDefault.copy()->getSettingStringRep(), "from source p");
    byDefault.setSettingDictionaryRep(QString("own"));
    EXPECT_EQ(byDefault.getSettingStringRep(), "own");
}

TEST(QAVLayoutStyle, ButtonNamesFromPlacement)
{
    const QVariantList entries{QVariantMap{{"Name", "One"}, {"ButtonStyle", QVariantMap()}},
                               QVariantMap{{"Name", "_Next_"}, {"ButtonStyle", QVariantMap()}},
                               QVariantMap{{"Name", "_half"}, {"ButtonStyle", QVariantMap()}}};
    const QAVStylePtr style = QAVStyle::createQAVStyleWithDictionary(
        {{"LayoutStyle_ButtonPlacement", QVariantMap{{"LayoutStyle_ButtonPlacement", entries}}}}, kQAVStyleLayout);
    const auto* layout = dynamic_cast<QAVLayoutStyle*>(style.get());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->getAllButtonNames(), (QStringList{"One", "_Next_", "_half"}));
    EXPECT_EQ(layout->getNormalButtonNames(), (QStringList{"One", "_half"}));
    EXPECT_EQ(layout->getSpecialButtonNames(), QStringList{"_Next_"});
    EXPECT_EQ(layout->getNumOfNonActiveButtons(), 0u);

    const QAVStylePtr empty = QAVStyle::createQAVStyleWithDictionary({{"LayoutStyle_ButtonPlacement", QVariantMap()}},
                                                                      kQAVStyleLayout);
    EXPECT_EQ(dynamic_cast<QAVLayoutStyle*>(empty.get())->getNumOfAllButtons(), 0u);
}

TEST(QAVTextStyle, ThumbnailShowsTheTextOnAContrastingGround)
{
    static int argc = 1;
    static char name[] = "TarnelTests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "another test made a non-GUI application object";

    struct Case {
        uint32_t color;
        QRgb ground;
    } cases[] = {{0xFFFFFF, qRgb(0, 0, 0)}, {0x000000, qRgb(255, 255, 255)}, {0xFFFF00, qRgb(0, 0, 0)}};
    for (const Case& c : cases) {
        const QAVStylePtr style = QAVStyle::createQAVStyleWithDictionary(
            {{"ButtonTextStyle_Color", QVariantMap{{"Data", c.color}}}, {"ButtonTextStyle_AutoFillText", value("Chapter")}},
            kQAVStyleText);
        const QImage image = style->createStyleThumbnail();
        ASSERT_EQ(image.size(), QSize(120, 80));
        EXPECT_EQ(image.pixel(0, 0), c.ground) << std::hex << c.color;
        // Some pixels carry the text colour.
        bool drawn = false;
        for (int y = 0; y < 80 && !drawn; ++y)
            for (int x = 0; x < 120 && !drawn; ++x)
                drawn = image.pixel(x, y) == (0xFF000000u | c.color);
        EXPECT_TRUE(drawn) << std::hex << c.color;
    }
    // Only the first three characters are drawn.
    auto thumbnail = [](const QString& text) {
        return QAVStyle::createQAVStyleWithDictionary({{"ButtonTextStyle_AutoFillText", value(text)}}, kQAVStyleText)
            ->createStyleThumbnail();
    };
    EXPECT_EQ(thumbnail("Chapter"), thumbnail("Cha"));
    EXPECT_NE(thumbnail("Chapter"), thumbnail("Chx"));
    EXPECT_TRUE(QAVStyle::createQAVStyleWithDictionary(QVariantMap(), kQAVStyleMenu)->createStyleThumbnail().isNull());
}
