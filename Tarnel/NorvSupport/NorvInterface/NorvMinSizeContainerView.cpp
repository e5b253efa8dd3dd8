#include "NorvSupport/NorvInterface/NorvMinSizeContainerView.h"

#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QResizeEvent>

NorvMinSizeContainerView::NorvMinSizeContainerView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void NorvMinSizeContainerView::setFrameSize(const QSize& size)
{
    resize(size);
    layoutSubview(); // a hidden widget gets its resize event only when shown
}

void NorvMinSizeContainerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSubview();
}

void NorvMinSizeContainerView::layoutSubview()
{
    const QList<QWidget*> subviews = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (subviews.size() > 1) {
        _TSAssertionFailureHandler(TSAssertionObject(this), "setFrameSize:", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                   QStringLiteral("NorvMinSizeContainerView can only have one subview"));
        return;
    }
    if (subviews.size() != 1)
        return;
    const QSize minimum = m_containedModule ? m_containedModule->viewMinSize() : m_minSize;
    subviews.first()->setGeometry(0, 0, std::max(width(), minimum.width()), std::max(height(), minimum.height()));
}
