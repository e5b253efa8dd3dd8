// A tab header's accessory view (zoom buttons, pop-ups). Its subviews of fixed width form a left
// group and a right group (those marked with setFlexibleLeftMargin, which stay at the right edge);
// the view never becomes narrower than both groups plus the separator between them (when a layout
// arranges the subviews, than the layout's least width plus the separator). A double click
// asks the responder chain to inspect the edited object.
#pragma once

#include <QWidget>

class QAVTabAccessoryView : public QWidget {
public:
    explicit QAVTabAccessoryView(QWidget* parent = nullptr);

    // How a subview follows the accessory's width.
    static void setFlexibleWidth(QWidget* subview, bool flexible);
    static void setFlexibleLeftMargin(QWidget* subview, bool flexible);

    qreal minSeparatorWidth() const { return m_minSeparatorWidth; }
    void setMinSeparatorWidth(qreal width);
    qreal minWidth();
    void invalidateMinWidth() { m_minWidth = -1; }
    // Never below minWidth.
    void setFrameSize(const QSize& size);
    QSize minimumSizeHint() const override;

protected:
    void childEvent(QChildEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    qreal m_minWidth = -1;
    qreal m_minSeparatorWidth = 10;
};
