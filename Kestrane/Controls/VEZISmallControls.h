// Small controls of the editors' panels.
#pragma once

#include "NorvSupport/NorvInterface/NorvExtendedTableView.h"

#include <QSlider>
#include <functional>

// A slider that reports its value on the press and on every drag step, so the play cursor follows
// while the author scrubs.
class VEZIScrubbingProSlider : public QSlider {
public:
    explicit VEZIScrubbingProSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
    void setAction(std::function<void(int value)> action) { m_action = std::move(action); }

private:
    std::function<void(int)> m_action;
};

// A table in a panel: a click in it makes the panel key at once.
class VEZITableViewForPanels : public NorvExtendedTableView {
public:
    explicit VEZITableViewForPanels(QWidget* parent = nullptr);
};
