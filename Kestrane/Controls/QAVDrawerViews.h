// A view with a document area and a drawer along its right edge, separated by a divider whose
// affordance opens and closes the drawer. A click that ends outside the drawer and the divider asks
// the responder chain to inspect the edited object ("inspectEditedObject:").
#pragma once

#include <QWidget>

class QAVInspectableDrawerView : public QWidget {
public:
    static inline const QString kInspectAction = QStringLiteral("inspectEditedObject:");
    static constexpr int kDividerThickness = 9;

    explicit QAVInspectableDrawerView(QWidget* parent = nullptr);

    bool isOpen() const { return m_open; }
    void toggle();
    void setDrawerWidth(int width);

    // The three areas of the view in its coordinates (the drawer is empty while closed).
    virtual void getDocumentRect(QRect* document, QRect* drawer, QRect* divider) const;
    QRect affordanceRect() const;
    bool affordancePressed() const { return m_tracking && m_pointerInAffordance; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_drawerWidth = 200;
    bool m_open = true;
    bool m_tracking = false;
    bool m_pointerInAffordance = false;
};
