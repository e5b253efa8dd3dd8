// The outline view of the user-operation lists in inspector panels. The inspector's windows are
// tool panels that do not take the keyboard on their own: a click in this view makes its panel
// the key window at once (no waiting for a possible drag) and gives the view the focus, so the
// list answers the keyboard from the first click. The pane that owns the view may take keys first
// (usurpKeyDown): a key it answers true for goes no further.
#pragma once

#include "Glaze/Glaze.h"

#include <functional>

class VEZIOutlineViewForPanels : public Glaze::OutlineView {
public:
    explicit VEZIOutlineViewForPanels(QWidget* parent = nullptr);

    bool needsPanelToBecomeKey() const { return true; }
    bool shouldDelayWindowOrderingForEvent(const QEvent*) const { return false; }
    void setUsurpKeyDown(std::function<bool(QKeyEvent*)> handler) { m_usurpKeyDown = std::move(handler); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<bool(QKeyEvent*)> m_usurpKeyDown;
};
