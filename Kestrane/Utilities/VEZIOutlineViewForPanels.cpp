#include "Utilities/VEZIOutlineViewForPanels.h"

#include <QKeyEvent>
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

void VEZIOutlineViewForPanels::keyPressEvent(QKeyEvent* event)
{
    if (m_usurpKeyDown && m_usurpKeyDown(event)) {
        event->accept();
        return;
    }
    Glaze::OutlineView::keyPressEvent(event);
}
