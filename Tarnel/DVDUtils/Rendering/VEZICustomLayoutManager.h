// The text layout drawing of the menu renderer and of in-place button text editing: draws a laid-out
// text as QTextLayout does, optionally under a shadow style. No part of the program sets a style yet;
// without one the drawing is exactly the plain layout's.
//
// Shadow notation (at most 256 Latin-1 bytes; unknown words are ignored, a string without an offset
// or a colour gives no style): "offset=<dx>,<dy> color=#AARRGGBB", in pixels, y downwards.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <optional>

class QPainter;
class QTextLayout;

class VEZICustomLayoutManager {
public:
    struct ShadowStyle {
        QPointF offset;
        QColor color;
    };

    // A null string removes the style.
    void setShadowParameterString(const QString& shadow);
    const QString& shadowParameterString() const { return m_shadowParameterString; }
    const std::optional<ShadowStyle>& shadowStyle() const { return m_style; }

    // Draws the layout at the position: with a style, the shadow first (the glyphs in the shadow
    // colour at the offset), then the glyphs as the layout draws them. The painter's state is as it
    // was afterwards.
    void showPackedGlyphs(QPainter* painter, const QTextLayout& layout, const QPointF& position) const;

    static std::optional<ShadowStyle> parseShadowParameterString(const QString& shadow);

private:
    QString m_shadowParameterString;
    std::optional<ShadowStyle> m_style;
};
