#include "VEZICustomLayoutManager.h"

#include <QPainter>
#include <QTextLayout>

namespace {

constexpr int kLargestShadowString = 256;

} // namespace

std::optional<VEZICustomLayoutManager::ShadowStyle> VEZICustomLayoutManager::parseShadowParameterString(
    const QString& shadow)
{
    const QByteArray bytes = shadow.toLatin1().left(kLargestShadowString);
    std::optional<QPointF> offset;
    QColor color;
    for (const QByteArray& word : bytes.simplified().split(' ')) {
        const int equals = word.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray name = word.left(equals);
        const QByteArray value = word.mid(equals + 1);
        if (name == "offset") {
            const QList<QByteArray> parts = value.split(',');
            bool okX = false, okY = false;
            const double dx = parts.size() == 2 ? parts[0].toDouble(&okX) : 0;
            const double dy = parts.size() == 2 ? parts[1].toDouble(&okY) : 0;
            if (okX && okY)
                offset = QPointF(dx, dy);
        } else if (name == "color") {
            color = QColor::fromString(QLatin1String(value));
        }
    }
    if (!offset || !color.isValid())
        return std::nullopt;
    return ShadowStyle{*offset, color};
}

void VEZICustomLayoutManager::setShadowParameterString(const QString& shadow)
{
    m_shadowParameterString = shadow;
    m_style.reset();
    if (!shadow.isNull())
        m_style = parseShadowParameterString(shadow);
}

void VEZICustomLayoutManager::showPackedGlyphs(QPainter* painter, const QTextLayout& layout,
                                               const QPointF& position) const
{
    if (!painter)
        return;
    painter->save();
    if (m_style) {
        // The glyphs alone, recoloured: the layout's own formats would keep their colours.
        painter->save();
        painter->setPen(m_style->color);
        for (const QGlyphRun& run : layout.glyphRuns())
            painter->drawGlyphRun(position + m_style->offset, run);
        painter->restore();
    }
    layout.draw(painter, position);
    painter->restore();
}
