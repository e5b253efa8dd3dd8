// The window in which the menu canvas shows a subview over itself: the renderer's in-place text
// field. It is a transparent child of the canvas covering the canvas's whole area; the subview is
// placed in menu pixels and shown at the canvas's zoom. The field's own undo is off, so that Undo
// and Redo travel on to the project's undo manager, which holds the text's every change (the
// field writes each change to the model). Main thread only.
#pragma once

#include <QPointer>
#include <QSizeF>
#include <QWidget>

class KorrelUndoManager;
class VEZIProject;
class VEZIOverlayWindow;

// Hands out the project's undo manager for what is typed in the overlay window: its Undo and Redo keys
// step it.
class VEZIOverlayWindowDelegate {
public:
    void setOverlayWindow(VEZIOverlayWindow* window, VEZIProject* project)
    {
        mOverlayWindow = window;
        m_Project = project;
    }
    VEZIOverlayWindow* overlayWindow() const { return mOverlayWindow; }
    // None without a project.
    KorrelUndoManager* windowWillReturnUndoManager() const;

private:
    VEZIOverlayWindow* mOverlayWindow = nullptr;
    VEZIProject* m_Project = nullptr;
};

class VEZIOverlayWindow : public QWidget {
public:
    // A child of the canvas; parentWindow is the canvas's window (not owned).
    explicit VEZIOverlayWindow(QWidget* canvas);
    void setParentWindow(QWidget* window) { _parentWindow = window; }
    QWidget* parentWindow() const { return _parentWindow; }
    void setDelegate(VEZIOverlayWindowDelegate* delegate) { m_delegate = delegate; }
    VEZIOverlayWindowDelegate* delegate() const { return m_delegate; }

    // The size of the content in menu pixels (the canvas's raster).
    void setContentBoundsSize(const QSizeF& size);
    QSizeF contentBoundsSize() const { return m_boundsSize; }
    // Adds the subview, placed at its own geometry in menu pixels, and makes it the focus.
    void setSubview(QWidget* view);
    QWidget* subview() const { return m_subview; }
    // Covers the canvas again and places the subview at the canvas's current zoom.
    void followCanvas();
    // The subview's rectangle in menu pixels.
    QRectF subviewMenuRect() const { return m_subviewRect; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeSubview();

    QPointer<QWidget> _parentWindow;
    VEZIOverlayWindowDelegate* m_delegate = nullptr;
    QPointer<QWidget> m_subview;
    QSizeF m_boundsSize;
    QRectF m_subviewRect;
    QRect m_placedGeometry;
    bool m_placing = false;
};
