// The column of stream rows of one table of the track editor (video, audio or subtitle), with the
// play-cursor overlay: a transparent widget above the rows, a child of the window while shown,
// that draws one play-cursor line across every row of the table.
#pragma once

#include "Timeline/QAVStreamColumn.h"

#include <QPointer>

class VEZIStreamView;

class VEZIPlayCursorView : public QWidget {
public:
    explicit VEZIPlayCursorView(const QRect& frame, QWidget* parent = nullptr);
    void setClientView(VEZIStreamView* client) { m_ClientView = client; }
    VEZIStreamView* clientView() const { return m_ClientView; }
    // The client's marker rectangle at x, moved by the client's visible x, this view's height.
    QRectF markerRectForLocation(float x) const;
    void movePlayCursorFrom(float oldX, float newX);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<VEZIStreamView> m_ClientView;
};

class VEZISubViewContainer : public QAVStreamColumn {
public:
    explicit VEZISubViewContainer(QWidget* parent = nullptr);
    ~VEZISubViewContainer() override;

    void setClientView(VEZIStreamView* client);
    VEZIPlayCursorView* playCursorView() const { return m_PlayCursorView; }
    void setIncludeClientViewRect(bool on) { m_IncludeClientViewRect = on; }
    bool includeClientViewRect() const { return m_IncludeClientViewRect; }
    void resizePlayCursorWindow();
    void showPlayCursorWindow();
    void hidePlayCursorWindow();
    // The overlay is shown over a window.
    bool orderedIn() const;
    void setShouldOrderIn(bool on) { m_shouldOrderIn = on; }
    bool shouldOrderIn() const { return m_shouldOrderIn; }
    // Forwarded to the last row (its stream view).
    bool zoomToWidth(float width);
    void peerZoomChanged(VEZIStreamView* peer);

    void viewWillMoveToWindow(QWidget* newWindow);
    void viewDidMoveToWindow();
    // Observes the window the container is in now, when that is not the one observed.
    void followWindow();
    void windowDidResize(QWidget* window);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    VEZIStreamView* lastStreamView() const;
    QRect visibleRectInWindow(const QWidget* view) const;

    VEZIPlayCursorView* m_PlayCursorView = nullptr; // owned; a child of the window while shown
    bool m_IncludeClientViewRect = false;
    bool m_shouldOrderIn = false;
    QPointer<QWidget> m_observedWindow;
};
