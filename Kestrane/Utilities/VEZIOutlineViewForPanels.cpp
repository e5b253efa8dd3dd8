#include "Utilities/VEZIOutlineViewForPanels.h"

#include <QMouseEvent>

VEZIOutlineViewForPanels::VEZIOutlineViewForPanels(QWidget* parent) : Glaze::OutlineView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void VEZIOutlineViewForPanels::mousePressEvent(QMouseEvent* event)
{
    if (needsPanelToBecomeKey()) {
        QWidget* panel = window();
        if (!shouldDelayWindowOrderingForEvent(event))
            panel->raise();
        panel->activateWindow();
        setFocus(Qt::MouseFocusReason);
    }
    Glaze::OutlineView::mousePressEvent(event);
}
