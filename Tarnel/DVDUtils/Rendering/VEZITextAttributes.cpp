#include "VEZITextAttributes.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "Runtime/UserDefaults.h"

namespace {

constexpr double kDefaultFontSize = 10.0;

} // namespace

VEZITextAttributes::VEZITextAttributes(Platform::UserDefaults* defaults)
    : m_defaults(defaults ? defaults : &Platform::UserDefaults::standard())
{
}

QString VEZITextAttributes::key(const char* suffix) const
{
    return m_prefix.isNull() ? QString() : m_prefix + QLatin1String(suffix);
}

void VEZITextAttributes::setFont(const std::optional<QFont>& font)
{
    if (font == m_font)
        return;
    _invalidateAttributeDictionary();
    m_font = font;
}

void VEZITextAttributes::setColor(const std::optional<QColor>& color)
{
    if (color == m_color)
        return;
    _invalidateAttributeDictionary();
    m_color = color;
}

void VEZITextAttributes::copyAttributesFrom(const VEZITextAttributes& other)
{
    setFont(other.m_font);
    setColor(other.m_color);
}

void VEZITextAttributes::_validateAttributeDictionary()
{
    if (m_attributeDictionaryValid)
        return;
    m_attributeDictionary.clear();
    if (m_font) {
        m_attributeDictionary.insert(QStringLiteral("font-family"), m_font->family());
        m_attributeDictionary.insert(QStringLiteral("font-size"), QStringLiteral("%1pt").arg(m_font->pointSizeF()));
    }
    if (m_color)
        m_attributeDictionary.insert(QStringLiteral("color"),
                                     m_color->name(m_color->alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
    m_attributeDictionaryValid = true;
}

const QVariantMap& VEZITextAttributes::attributeDictionary()
{
    _validateAttributeDictionary();
    return m_attributeDictionary;
}

NorvAttributedString VEZITextAttributes::attributedStringWithAttributes(const QString& string)
{
    _validateAttributeDictionary();
    return NorvAttributedString(string, m_attributeDictionary);
}

void VEZITextAttributes::saveAttributesToDefaults()
{
    if (m_prefix.isNull())
        return;
    VEZIUserPreferences preferences(*m_defaults);
    if (m_font)
        preferences.setFontForDefaultsNameKey(_fontNameDefaultsKey(), _fontSizeDefaultsKey(),
                                              VEZIFont{m_font->family(), m_font->pointSizeF()});
    if (m_color) {
        const QColor rgb = m_color->toRgb();
        preferences.setColorForDefaultsKey(_colorDefaultsKey(),
                                           VEZIColor{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()});
    }
}

QColor VEZITextAttributes::storedColor(const QColor& defaultColor) const
{
    const std::optional<VEZIColor> stored = VEZIUserPreferences(*m_defaults).getFontColorForDefaultsKey(_colorDefaultsKey());
    if (!stored)
        return defaultColor;
    return QColor::fromRgbF(float(stored->red), float(stored->green), float(stored->blue), float(stored->alpha));
}

std::optional<QFont> VEZITextAttributes::storedFont() const
{
    // The preferences answer their own font when no name is stored; here that means none.
    if (m_defaults->objectForKey(_fontNameDefaultsKey()).typeId() != QMetaType::QString)
        return std::nullopt;
    const VEZIFont stored = VEZIUserPreferences(*m_defaults)
                                .getFontForDefaultsNameKey(_fontNameDefaultsKey(), _fontSizeDefaultsKey(), kDefaultFontSize);
    QFont font(stored.name);
    if (stored.pointSize > 0)
        font.setPointSizeF(stored.pointSize);
    return font;
}

void VEZITextAttributes::retreiveFromDefaultsWithDefaultFont(const QFont& defaultFont, const QColor& defaultColor)
{
    if (m_prefix.isNull())
        return;
    setColor(storedColor(defaultColor));
    setFont(storedFont().value_or(defaultFont));
}

void VEZITextAttributes::retreiveFromDefaultsWithDefaultSubtitleFont(const std::optional<QFont>& subtitleFont,
                                                                     const QColor& defaultColor)
{
    if (m_prefix.isNull())
        return;
    setColor(storedColor(defaultColor));
    if (subtitleFont) {
        setFont(subtitleFont);
        return;
    }
    if (std::optional<QFont> font = storedFont())
        setFont(font);
    else
        setFont(QFont(VEZIUserPreferences::userFontName(), int(kDefaultFontSize)));
}
