#include "VEZIWindowFitting.h"
#include <algorithm>

#include "Modules/QAVWindowFrames.h"
#include "SeamDragger.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// Watches a window for its frame (see VEZIKeepFrameOnScreenOnceFramed); armed at each showing.
class FrameOnScreenWatch : public QObject {
public:
    explicit FrameOnScreenWatch(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("VEZIFrameOnScreenWatch"));
        connect(&m_looks, &QTimer::timeout, this, [this] { look(); });
        if (window->isVisible())
            arm();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show: arm(); break;
        case QEvent::Move:
        case QEvent::Resize: look(); break;
        case QEvent::Hide:
            m_armed = false;
            m_looks.stop();
            break;
        default: break;
        }
        return false;
    }

    // A window manager frames a window by reparenting it, which the window itself hears nothing of
    // when its content stays where it was: while armed, the frame is looked for a few times a second
    // as well, for up to five seconds.
    void arm()
    {
        m_armed = true;
        m_armedFor.start();
        if (!m_looks.isActive())
            m_looks.start(50);
        look();
    }

    void look()
    {
        if (!m_armed)
            return;
        if (framed()) {
            m_armed = false;
            m_looks.stop();
            VEZIFitFrameIntoScreen(m_window);
        } else if (m_armedFor.hasExpired(5000)) {
            m_looks.stop();
        }
    }

private:
    bool framed() const
    {
        const QRect frame = m_window->frameGeometry();
        const QRect content = m_window->geometry();
        return m_window->isVisible() && frame != content && frame.contains(content);
    }

    QWidget* m_window;
    bool m_armed = false;
    QElapsedTimer m_armedFor;
    QTimer m_looks;
};

} // namespace

void VEZIKeepFrameOnScreenOnceFramed(QWidget* window)
{
    if (!window)
        return;
    if (auto* watch = window->findChild<FrameOnScreenWatch*>(QStringLiteral("VEZIFrameOnScreenWatch"), Qt::FindDirectChildrenOnly)) {
        watch->arm();
        return;
    }
    window->installEventFilter(new FrameOnScreenWatch(window));
}

void VEZIFitFrameIntoScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QRect content = window->geometry();
    if (room.contains(frame))
        return;
    const QMargins decoration(content.left() - frame.left(), content.top() - frame.top(), frame.right() - content.right(),
                              frame.bottom() - content.bottom());
    QSize size = content.size();
    const bool resizable = window->minimumSize() != window->maximumSize();
    if (resizable && (frame.width() > room.width() || frame.height() > room.height()))
        size = size.boundedTo(room.size().shrunkBy(decoration)).expandedTo(window->minimumSize());
    QRect placed(frame.topLeft(), size.grownBy(decoration));
    placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() + 1 - placed.width())));
    placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() + 1 - placed.height())));
    if (size != content.size())
        window->resize(size);
    if (placed.topLeft() != frame.topLeft())
        window->move(placed.topLeft());
}

void VEZIFitWindowsToScreen(const QList<QWidget*>& windows)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || windows.isEmpty())
        return;
    const QRect primary = screen->geometry();
    QList<SeamDragger::SeamWindow> records;
    QList<QMargins> decorations;
    for (QWidget* window : windows) {
        const QRect frame = window->frameGeometry();
        const QRect content = window->geometry();
        decorations << QMargins(content.left() - frame.left(), content.top() - frame.top(),
                                frame.right() - content.right(), frame.bottom() - content.bottom());
        records.append({QRectF(QAVWindowFrames::flipped(frame, primary)),
                        window->minimumSize() != window->maximumSize(), 0});
    }
    SeamDragger dragger(records);
    dragger.resizeToScreen(QRectF(QAVWindowFrames::flipped(screen->availableGeometry(), primary)),
                           [&](int index, const QRectF& frame) {
                               const QRect qtFrame = QAVWindowFrames::flipped(frame.toRect(), primary);
                               windows[index]->setGeometry(qtFrame.marginsRemoved(decorations[index]));
                           });
    // Fitted before a window manager framed them, they are fitted again with their frames.
    for (QWidget* window : windows)
        VEZIKeepFrameOnScreenOnceFramed(window);
}

bool VEZIPlaceBesideWindow(QWidget* panel, const QWidget* projectWindow, int gap)
{
    if (!panel || !projectWindow || !projectWindow->isVisible())
        return false;
    const QRect frame = projectWindow->frameGeometry();
    QScreen* screen = projectWindow->screen();
    const QRect room = screen ? screen->availableGeometry() : frame;
    const QSize size = panel->frameGeometry().size().expandedTo(panel->sizeHint());
    QPoint at(frame.right() + 1 + gap, frame.top());
    if (at.x() + size.width() > room.right() + 1) {
        at.setX(frame.left() - gap - size.width());
        if (at.x() < room.left()) {
            const QWidget* content = projectWindow;
            if (const auto* main = qobject_cast<const QMainWindow*>(projectWindow); main && main->centralWidget())
                content = main->centralWidget();
            at = QPoint(frame.right() - size.width() - gap, content->mapToGlobal(QPoint(0, 0)).y() + gap);
        }
    }
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    panel->move(at);
    return true;
}
