// Stand-ins for the menu editor around a renderer in the editing tests: a canvas without a screen that
// records what the renderer tells its view, a window that hands its mouse and key events to the
// renderer, and a widget application (in-place editing puts a text view over the canvas).
#pragma once

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariantList>
#include <QWindow>

#include <vector>

namespace menu_render_test {

class RecordingCanvas : public QAVRenderCanvas {
public:
    QAVRect frame() const override { return QAVRect{{0, 0}, {720, 480}}; }
    void selectionChanged(const QVariantList& selection) override { selections.push_back(selection); }
    void registerHitFor(uint64_t oid, QInputEvent*) override { hits.push_back(oid); }
    QWidget* showSubviewInOverlayWindow(QWidget* view) override { return view; }
    std::vector<QVariantList> selections;
    std::vector<uint64_t> hits;
};

class EditorView : public QWindow {
public:
    explicit EditorView(VEZIMenuRenderer* renderer) : m_renderer(renderer) { resize(720, 480); }

protected:
    void mousePressEvent(QMouseEvent* e) override { m_renderer->handleMouseEvent(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { m_renderer->handleMouseEvent(e); }
    void mouseMoveEvent(QMouseEvent* e) override { m_renderer->handleMouseEvent(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { m_renderer->handleMouseEvent(e); }
    void keyPressEvent(QKeyEvent* e) override { m_renderer->keyDown(e); }

private:
    VEZIMenuRenderer* m_renderer;
};

// None is made when another kind of application object is already there.
class ScopedWidgetApplication {
public:
    ScopedWidgetApplication()
    {
        if (!QCoreApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            m_app = new QApplication(m_argc, m_argv);
        }
    }
    ~ScopedWidgetApplication() { delete m_app; }
    bool hasWidgets() const { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

private:
    char m_name[16] = "TarnelTests";
    char* m_argv[2] = {m_name, nullptr};
    int m_argc = 1;
    QApplication* m_app = nullptr;
};

} // namespace menu_render_test
