// A font and a colour for text the user interface draws or edits (inspector fields, subtitle and text
// defaults), remembered in the user defaults under keys made from a prefix P: "P.fontName",
// "P.fontSize" and "P.color". Hands out the matching attribute dictionary (the CSS-like keys of
// NorvAttributedString: "font-family", "font-size", "color") and attributed strings with it.
#pragma once

#include "NorvSupport/NorvCore/NorvAttributedString.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace Platform {
class UserDefaults;
}

class VEZITextAttributes {
public:
    // Over the application's defaults, or another store (tests, tools).
    explicit VEZITextAttributes(Platform::UserDefaults* defaults = nullptr);

    // A null string: no prefix, and no keys.
    void setDefaultsKeyPrefixString(const QString& prefix) { m_prefix = prefix; }
    const QString& defaultsKeyPrefixString() const { return m_prefix; }

    // A different value marks the dictionary out of date; the same value again changes nothing.
    void setFont(const std::optional<QFont>& font);
    const std::optional<QFont>& font() const { return m_font; }
    void setColor(const std::optional<QColor>& color);
    const std::optional<QColor>& color() const { return m_color; }
    void copyAttributesFrom(const VEZITextAttributes& other);

    const QVariantMap& attributeDictionary();
    NorvAttributedString attributedStringWithAttributes(const QString& string);

    // Stores the font and the colour that are set; without a prefix nothing is stored.
    void saveAttributesToDefaults();
    // Only with a prefix: the stored colour (the default when what is stored is no colour) and the
    // stored font (size 10 when no size is stored; the default font when no font name is stored).
    void retreiveFromDefaultsWithDefaultFont(const QFont& defaultFont, const QColor& defaultColor);
    // As above, but a given subtitle font wins over the stored one.
    void retreiveFromDefaultsWithDefaultSubtitleFont(const std::optional<QFont>& subtitleFont,
                                                     const QColor& defaultColor);

    QString _fontNameDefaultsKey() const { return key(".fontName"); }
    QString _fontSizeDefaultsKey() const { return key(".fontSize"); }
    QString _colorDefaultsKey() const { return key(".color"); }
    bool isAttributeDictionaryValid() const { return m_attributeDictionaryValid; }

private:
    QString key(const char* suffix) const;
    void _validateAttributeDictionary();
    void _invalidateAttributeDictionary() { m_attributeDictionaryValid = false; }
    QColor storedColor(const QColor& defaultColor) const;
    std::optional<QFont> storedFont() const;

    Platform::UserDefaults* m_defaults;
    QString m_prefix;
    std::optional<QFont> m_font;
    std::optional<QColor> m_color;
    QVariantMap m_attributeDictionary;
    bool m_attributeDictionaryValid = false;
};
