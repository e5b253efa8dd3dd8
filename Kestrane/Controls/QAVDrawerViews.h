// The drawer view of the editors whose document can be inspected: a QAVDrawerView (document area
// above a strip of controls and a divider with the affordance) whose mouse handling adds one
// gesture. A press and release on the affordance toggles the drawer as in the base; a release that
// ends outside the affordance, the drawer and the divider asks the responder chain to inspect the
// edited object ("inspectEditedObject:").
#pragma once

#include "Controls/QAVDrawerView.h"

class QAVInspectableDrawerView : public QAVDrawerView {
public:
    static inline const QString kInspectAction = QStringLiteral("inspectEditedObject:");

    explicit QAVInspectableDrawerView(QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
