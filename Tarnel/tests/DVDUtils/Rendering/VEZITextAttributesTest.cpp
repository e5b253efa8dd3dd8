// Text attributes through a private defaults store, and the custom layout drawing against the plain
// layout's.
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Rendering/VEZICustomLayoutManager.h"
#include "DVDUtils/Rendering/VEZITextAttributes.h"
#include "Runtime/UserDefaults.h"
#include "../../support/ScopedGuiApplication.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class TextAttributesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_defaults = std::make_unique<Platform::UserDefaults>(m_folder.filePath("defaults.plist"));
    }

    QTemporaryDir m_folder;
    std::unique_ptr<Platform::UserDefaults> m_defaults;
};

QFont font(const char* family, double size)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(size);
    return f;
}

} // namespace

TEST_F(TextAttributesTest, KeysComeFromThePrefix)
{
    VEZITextAttributes attributes(m_defaults.get());
    EXPECT_TRUE(attributes._fontNameDefaultsKey().isNull());
    EXPECT_TRUE(attributes._colorDefaultsKey().isNull());
    attributes.setDefaultsKeyPrefixString("SubtitleFontName");
    EXPECT_EQ("SubtitleFontName.fontName", attributes._fontNameDefaultsKey());
    EXPECT_EQ("SubtitleFontName.fontSize", attributes._fontSizeDefaultsKey());
    EXPECT_EQ("SubtitleFontName.color", attributes._colorDefaultsKey());
}

TEST_F(TextAttributesTest, DictionaryFollowsFontAndColour)
{
    VEZITextAttributes attributes(m_defaults.get());
    EXPECT_TRUE(attributes.attributeDictionary().isEmpty());
    attributes.setFont(font("Serif", 12));
    EXPECT_FALSE(attributes.isAttributeDictionaryValid());
    EXPECT_EQ((QVariantMap{{"font-family", "Serif"}, {"font-size", "12pt"}}), attributes.attributeDictionary())
        << "a font and no colour: the font entries only";
    attributes.setFont(font("Serif", 12));
    EXPECT_TRUE(attributes.isAttributeDictionaryValid()) << "the same font again changes nothing";
    attributes.setColor(QColor(255, 0, 0));
    EXPECT_EQ("#ff0000", attributes.attributeDictionary().value("color"));
    attributes.setFont(std::nullopt);
    EXPECT_EQ((QVariantMap{{"color", "#ff0000"}}), attributes.attributeDictionary());

    VEZITextAttributes copy(m_defaults.get());
    attributes.setFont(font("Mono", 9));
    copy.copyAttributesFrom(attributes);
    const NorvAttributedString string = copy.attributedStringWithAttributes("Chapter 1");
    EXPECT_EQ("Chapter 1", string.string());
    EXPECT_EQ(attributes.attributeDictionary(), string.attributesAtIndex(0));
}

TEST_F(TextAttributesTest, SavedAttributesComeBackFromTheDefaults)
{
    VEZITextAttributes saved(m_defaults.get());
    saved.setDefaultsKeyPrefixString("SubtitleFontName");
    saved.setFont(font("Serif", 18.5));
    saved.setColor(QColor(10, 20, 30));
    saved.saveAttributesToDefaults();

    VEZITextAttributes restored(m_defaults.get());
    restored.setDefaultsKeyPrefixString("SubtitleFontName");
    restored.retreiveFromDefaultsWithDefaultFont(font("Mono", 9), Qt::white);
    ASSERT_TRUE(restored.font() && restored.color());
    EXPECT_EQ("Serif", restored.font()->family());
    EXPECT_DOUBLE_EQ(18.5, restored.font()->pointSizeF());
    EXPECT_EQ(QColor(10, 20, 30), restored.color()->toRgb());

    // A given subtitle font wins; the colour still comes from the defaults.
    VEZITextAttributes subtitle(m_defaults.get());
    subtitle.setDefaultsKeyPrefixString("SubtitleFontName");
    subtitle.retreiveFromDefaultsWithDefaultSubtitleFont(font("Mono", 30), Qt::white);
    EXPECT_EQ("Mono", subtitle.font()->family());
    EXPECT_EQ(QColor(10, 20, 30), subtitle.color()->toRgb());
}

TEST_F(TextAttributesTest, MissingOrWrongDefaultsGiveTheDefaults)
{
    // Nothing stored: the default font; a stored colour that is no colour: the default colour.
    m_defaults->setObject(QByteArray("not a colour"), "Inspector.color");
    VEZITextAttributes attributes(m_defaults.get());
    attributes.setDefaultsKeyPrefixString("Inspector");
    attributes.retreiveFromDefaultsWithDefaultFont(font("Mono", 9), Qt::green);
    ASSERT_TRUE(attributes.font() && attributes.color());
    EXPECT_EQ("Mono", attributes.font()->family());
    EXPECT_EQ(QColor(Qt::green), *attributes.color());

    // A name without a size: size 10.
    m_defaults->setObject(QString("Serif"), "Inspector.fontName");
    attributes.retreiveFromDefaultsWithDefaultFont(font("Mono", 9), Qt::green);
    EXPECT_EQ("Serif", attributes.font()->family());
    EXPECT_DOUBLE_EQ(10.0, attributes.font()->pointSizeF());

    // Without a prefix nothing is read or stored.
    VEZITextAttributes unnamed(m_defaults.get());
    unnamed.setFont(font("Serif", 14));
    unnamed.saveAttributesToDefaults();
    unnamed.retreiveFromDefaultsWithDefaultFont(font("Mono", 9), Qt::green);
    EXPECT_EQ("Serif", unnamed.font()->family());
    EXPECT_FALSE(unnamed.color());
    EXPECT_FALSE(m_defaults->hasValue(".fontName"));
}

// Nothing in the program sets a shadow string: the drawing must then be the plain layout's, pixel
// for pixel. With a style the shadow lies under the glyphs at its offset.
TEST(VEZICustomLayoutManager, DrawsAsThePlainLayoutWithoutAShadow)
{
    ScopedGuiApplication application;
    QTextLayout layout(QStringLiteral("Menu 1 – Chapter"), font("Sans Serif", 20));
    layout.beginLayout();
    layout.createLine().setLineWidth(300);
    layout.endLayout();
    const auto draw = [&](const std::function<void(QPainter&)>& body) {
        QImage image(320, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        body(painter);
        painter.end();
        return image;
    };
    const QImage plain = draw([&](QPainter& p) { layout.draw(&p, QPointF(4, 10)); });
    VEZICustomLayoutManager manager;
    const QImage managed = draw([&](QPainter& p) { manager.showPackedGlyphs(&p, layout, QPointF(4, 10)); });
    EXPECT_EQ(plain, managed);
    EXPECT_NE(plain, draw([](QPainter&) {})) << "the text drew something";

    manager.setShadowParameterString(QStringLiteral("offset=3,3 color=#ffff0000"));
    ASSERT_TRUE(manager.shadowStyle());
    const QImage shadowed = draw([&](QPainter& p) { manager.showPackedGlyphs(&p, layout, QPointF(4, 10)); });
    EXPECT_NE(plain, shadowed);
    bool red = false;
    for (int y = 0; y < shadowed.height() && !red; ++y)
        for (int x = 0; x < shadowed.width() && !red; ++x)
            red = shadowed.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(red) << "the shadow shows in its colour";

    for (const char* unusable : {"", "offset=3 color=#ffff0000", "color=#ff0000", "offset=1,1 color=nothing"}) {
        manager.setShadowParameterString(QString::fromLatin1(unusable));
        EXPECT_FALSE(manager.shadowStyle()) << unusable;
    }
    manager.setShadowParameterString(QString());
    EXPECT_EQ(plain, draw([&](QPainter& p) { manager.showPackedGlyphs(&p, layout, QPointF(4, 10)); }));
}
