#include "VEZISmallControls.h"

VEZIScrubbingProSlider::VEZIScrubbingProSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
    setTracking(true);
    connect(this, &QSlider::sliderPressed, this, [this] {
        if (m_action)
            m_action(value());
    });
    connect(this, &QSlider::sliderMoved, this, [this](int v) {
        if (m_action)
            m_action(v);
    });
}

VEZITableViewForPanels::VEZITableViewForPanels(QWidget* parent) : NorvExtendedTableView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}
