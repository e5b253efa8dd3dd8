#include "GraphView/QAVLayoutManager.h"

#include <QPainter>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace {
constexpr QChar kLayoutEllipsis(0x2026);
// The cut lies this far inside the box's right edge.
constexpr double kLayoutCutInset = 4.0;
} // namespace

QAVLayoutManager& QAVLayoutManager::layoutAttributedString(const QString& text, const QAVTextAttributes& attributes,
                                                           QSizeF size)
{
    // One text system for the program, made on first use and kept.
    static QAVLayoutManager* shared = new QAVLayoutManager;
    shared->m_text = text;
    shared->m_attributes = attributes;
    shared->m_size = size;
    shared->relayout();
    if (attributes.truncateTail) {
        // As a tail-truncating paragraph would: cut before the glyph at the cut point until it fits.
        while (shared->m_layout.lineCount() && shared->m_layout.lineAt(0).naturalTextWidth() > size.width()) {
            GlyphRange range;
            shared->getStringWidth(nullptr, &range);
            const int cut = std::min(range.last, int(shared->m_text.size()) - 1);
            if (cut < 1 || (cut == 1 && shared->m_text.size() <= 1))
                break;
            const QString before = shared->m_text;
            shared->truncateAtGlyphIndex(cut);
            if (shared->m_text == before)
                break;
        }
    }
    return *shared;
}

void QAVLayoutManager::relayout()
{
    m_layout.clearLayout();
    m_layout.setText(m_text);
    m_layout.setFont(m_attributes.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft);
    m_layout.setTextOption(option);
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(m_size.width());
        line.setPosition(QPointF(0, 0));
    }
    m_layout.endLayout();
}

double QAVLayoutManager::lineX() const
{
    if (!m_layout.lineCount())
        return 0;
    const double natural = m_layout.lineAt(0).naturalTextWidth();
    // A line wider than its box starts at the left edge whatever the alignment: its tail is cut.
    if (natural >= m_size.width())
        return 0;
    if (m_attributes.alignment & Qt::AlignHCenter)
        return (m_size.width() - natural) / 2;
    if (m_attributes.alignment & Qt::AlignRight)
        return m_size.width() - natural;
    return 0;
}

double QAVLayoutManager::ascent() const
{
    return m_layout.lineCount() ? m_layout.lineAt(0).ascent() : 0;
}

void QAVLayoutManager::getStringWidth(float* width, GlyphRange* glyphRange) const
{
    const bool hasLine = m_layout.lineCount() > 0 && !m_text.isEmpty();
    if (width) {
        const double used = hasLine ? std::min(m_layout.lineAt(0).naturalTextWidth(), m_size.width()) : 0;
        *width = std::ceil(float(used));
    }
    if (glyphRange) {
        *glyphRange = GlyphRange();
        if (hasLine) {
            const QTextLine line = m_layout.lineAt(0);
            const double x = m_size.width() - kLayoutCutInset - lineX();
            int glyph = line.xToCursor(std::max(0.0, x), QTextLine::CursorOnCharacter);
            glyph = std::clamp(glyph, 0, int(m_text.size()) - 1);
            glyphRange->first = 0;
            glyphRange->last = glyph;
        }
    }
}

void QAVLayoutManager::truncateAtGlyphIndex(int g)
{
    const int from = std::max(g, 1) - 1;
    if (from >= m_text.size())
        return;
    // Never split a surrogate pair.
    int cut = from;
    if (cut > 0 && m_text.at(cut).isLowSurrogate())
        --cut;
    m_text = m_text.left(cut) + kLayoutEllipsis;
    relayout();
}

void drawLayoutManagerAtPointWithSize(QPainter& painter, const QAVLayoutManager& layout, QPointF point)
{
    if (layout.string().isEmpty() || !layout.layout().lineCount())
        return;
    QAVLayoutManager::GlyphRange range;
    layout.getStringWidth(nullptr, &range);
    const QTextLine line = layout.layout().lineAt(0);
    const double x = layout.lineX();
    const double right = x + line.cursorToX(range.last + 1);
    painter.save();
    painter.setPen(layout.attributes().colour);
    painter.setClipRect(QRectF(point.x() + x, point.y(), right - x, std::max(line.height(), layout.containerSize().height())),
                        Qt::IntersectClip);
    layout.layout().draw(&painter, point + QPointF(x, 0));
    painter.restore();
}
