// The split view of editor panes: 9-point dividers painted as five bands across their length,
// dark edge, light edge, the pane background, light edge, dark edge.
#pragma once

#include <QSplitter>
#include <QSplitterHandle>

class QAVSplitView : public QSplitter {
public:
    static constexpr int kDividerThickness = 9;
    static QColor darkEdgeColor();  // (120, 125, 138)
    static QColor lightEdgeColor(); // (182, 187, 198)

    explicit QAVSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);
    int dividerThickness() const { return kDividerThickness; }

protected:
    QSplitterHandle* createHandle() override;
};

class QAVSplitViewDivider : public QSplitterHandle {
public:
    QAVSplitViewDivider(Qt::Orientation orientation, QSplitter* parent);
    // Paints the bands of a divider of rect's size; the thickness runs across the orientation's
    // length (left to right for side-by-side panes, top to bottom for stacked ones).
    static void drawDivider(QPainter& painter, const QRect& rect, Qt::Orientation orientation);

protected:
    void paintEvent(QPaintEvent* event) override;
};
