#include "Tabs/QAVTabAccessoryView.h"

#include "NorvSupport/NorvInterface/NorvResponderChain.h"

#include <QChildEvent>
#include <QLayout>
#include <QMouseEvent>

namespace {
const char* const kFlexibleWidth = "qavFlexibleWidth";
const char* const kFlexibleLeftMargin = "qavFlexibleLeftMargin";
} // namespace

QAVTabAccessoryView::QAVTabAccessoryView(QWidget* parent) : QWidget(parent) {}

void QAVTabAccessoryView::setFlexibleWidth(QWidget* subview, bool flexible)
{
    subview->setProperty(kFlexibleWidth, flexible);
    if (auto* accessory = dynamic_cast<QAVTabAccessoryView*>(subview->parentWidget()))
        accessory->invalidateMinWidth();
}

void QAVTabAccessoryView::setFlexibleLeftMargin(QWidget* subview, bool flexible)
{
    subview->setProperty(kFlexibleLeftMargin, flexible);
    if (auto* accessory = dynamic_cast<QAVTabAccessoryView*>(subview->parentWidget()))
        accessory->invalidateMinWidth();
}

void QAVTabAccessoryView::setMinSeparatorWidth(qreal width)
{
    m_minSeparatorWidth = width;
    invalidateMinWidth();
}

qreal QAVTabAccessoryView::minWidth()
{
    // Subviews that a layout arranges stand where the view's last width put them: their least width
    // is the layout's, and the separator between the groups comes on top.
    if (QLayout* arranged = layout())
        return arranged->minimumSize().width() + m_minSeparatorWidth;
    if (m_minWidth != -1)
        return m_minWidth;
    QRect left, right;
    for (QObject* child : children()) {
        auto* subview = qobject_cast<QWidget*>(child);
        if (!subview || subview->property(kFlexibleWidth).toBool())
            continue;
        QRect& group = subview->property(kFlexibleLeftMargin).toBool() ? right : left;
        group = group.isNull() ? subview->geometry() : group.united(subview->geometry());
    }
    // Extents in exclusive coordinates: a group that starts at 0 and is 60 wide extends 60.
    const qreal leftExtent = left.isNull() ? 0 : (left.x() + left.width()) - rect().x();
    const qreal rightExtent = right.isNull() ? 0 : (rect().x() + rect().width()) - right.x();
    m_minWidth = leftExtent + rightExtent + m_minSeparatorWidth;
    return m_minWidth;
}

void QAVTabAccessoryView::setFrameSize(const QSize& size)
{
    resize(std::max(size.width(), int(std::ceil(minWidth()))), size.height());
}

QSize QAVTabAccessoryView::minimumSizeHint() const
{
    const qreal width = const_cast<QAVTabAccessoryView*>(this)->minWidth();
    return QSize(int(std::ceil(width)), QWidget::minimumSizeHint().height());
}

void QAVTabAccessoryView::childEvent(QChildEvent* event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
        invalidateMinWidth();
    QWidget::childEvent(event);
}

void QAVTabAccessoryView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!NorvSendAction(QStringLiteral("inspectEditedObject:"), nullptr, window()))
        QWidget::mouseDoubleClickEvent(event);
}
