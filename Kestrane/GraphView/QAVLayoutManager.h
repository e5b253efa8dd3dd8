// One shared text layout for one-line labels: a string with its attributes is laid out in a box of
// a given size, and only the glyphs of its first line up to the one 4 units inside the box's right
// edge are drawn, so a long label is cut at the box's width and never wraps. The workspace's text
// drawing (QAVAdditions::drawAtPoint) and the graph tiles' labels draw through it.
//
//   QAVLayoutManager& layout = QAVLayoutManager::layoutAttributedString(title, attributes, box.size());
//   float width = 0;
//   layout.getStringWidth(&width, nullptr);
//   drawLayoutManagerAtPointWithSize(painter, layout, box.topLeft());
//
// Main thread only: the shared layout is not guarded, and every layout call replaces its text.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;

// The attributes of a laid-out string: font, colour and the paragraph's alignment; with
// truncateTail the string is cut at the tail with an ellipsis when it is wider than its box.
struct QAVTextAttributes {
    QFont font;
    QColor colour = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool truncateTail = false;
};

class QAVLayoutManager {
public:
    // Glyphs first through last, inclusive; empty (last < first) for an empty string.
    struct GlyphRange {
        int first = 0;
        int last = -1;
    };

    // The shared layout with the whole text replaced by text and its box set to size.
    static QAVLayoutManager& layoutAttributedString(const QString& text, const QAVTextAttributes& attributes,
                                                    QSizeF size);

    // The glyph under (box width - 4, box height / 2) ends the drawn range; the width is the used
    // width of the layout, rounded up. Either output may be null.
    void getStringWidth(float* width, GlyphRange* glyphRange) const;
    // Replaces the characters of glyphs g - 1 to the last by one ellipsis (U+2026); g is at least 1.
    void truncateAtGlyphIndex(int g);

    QString string() const { return m_text; }
    QSizeF containerSize() const { return m_size; }
    const QAVTextAttributes& attributes() const { return m_attributes; }
    // Where the first line sits in the box: its left edge (by the alignment) and its ascent.
    double lineX() const;
    double ascent() const;
    const QTextLayout& layout() const { return m_layout; }

private:
    QAVLayoutManager() = default;
    void relayout();

    QString m_text;
    QAVTextAttributes m_attributes;
    QSizeF m_size;
    QTextLayout m_layout;
};

// Draws the glyph range of getStringWidth with the box's top-left corner at point (the first line's
// baseline one ascent below it); nothing for an empty string.
void drawLayoutManagerAtPointWithSize(QPainter& painter, const QAVLayoutManager& layout, QPointF point);
