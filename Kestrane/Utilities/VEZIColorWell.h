// A small colour well: a framed swatch button. Clicking a well makes it the active well of the one
// shared, non-modal colour panel (QColorDialog) and sends its action; a colour picked in the panel
// goes into the active well, which sends its action again, and the panel then posts
// VEZIColorPanelColorDidChangeNotification on the default centre (object: the panel).
//
// The shared colour and font panels serve one text receiver at a time (an inspector pane's view, the
// menu canvas): the last that took them. Taking them ends the previous receiver's connections to
// them; their other connections (colour wells, in-place text views) stay.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

class QColorDialog;
class QFontDialog;

inline const QString VEZIColorPanelColorDidChangeNotification = QStringLiteral("VEZIColorPanelColorDidChangeNotification");

class VEZIColorWell : public QAbstractButton {
public:
    explicit VEZIColorWell(QWidget* parent = nullptr);
    ~VEZIColorWell() override;

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // Wells that only show a colour never become active.
    void setDisplayOnly(bool on) { m_displayOnly = on; }
    bool isActive() const { return activeWell() == this; }
    void activate();
    void deactivate();
    // Sent on a click and on each colour the panel gives the active well.
    void setAction(std::function<void(VEZIColorWell*)> action) { m_action = std::move(action); }

    static QColorDialog* sharedColorPanel();
    static VEZIColorWell* activeWell();
    // The shared font panel, made (a tool window of owner's) on first use.
    static QFontDialog* sharedFontPanel(QWidget* owner);
    // The receiver becomes the one text receiver of both panels.
    static void takeSharedPanels(QObject* receiver);

    QSize sizeHint() const override { return QSize(36, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void clickedByUser();
    void takeColorFromPanel(const QColor& color);

    int m_tag = 0;
    QColor m_color = Qt::black;
    bool m_displayOnly = false;
    std::function<void(VEZIColorWell*)> m_action;
};
