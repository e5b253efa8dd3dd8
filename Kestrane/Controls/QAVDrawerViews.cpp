#include "QAVDrawerViews.h"

#include "NorvSupport/NorvInterface/NorvResponderChain.h"

#include <QMouseEvent>

QAVInspectableDrawerView::QAVInspectableDrawerView(QWidget* parent) : QAVDrawerView(parent) {}

void QAVInspectableDrawerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isTrackingMouse())
        return QAVDrawerView::mouseReleaseEvent(event);
    // The areas before the base toggles the drawer: the release is judged where the press began.
    const QPointF at = event->position();
    QRectF drawer, divider;
    getDocumentRect(nullptr, &drawer, &divider);
    const bool inAffordance = QRectF(toWidget(affordanceRect())).contains(at);
    QAVDrawerView::mouseReleaseEvent(event);
    if (!inAffordance && !drawer.contains(at) && !divider.contains(at))
        NorvSendAction(kInspectAction, nullptr, window());
}
