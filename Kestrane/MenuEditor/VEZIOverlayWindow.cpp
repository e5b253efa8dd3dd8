#include "MenuEditor/VEZIOverlayWindow.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "Utilities/QAVViewAdditions.h"

#include <QEvent>
#include <QKeyEvent>
#include <algorithm>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QTextEdit>

KorrelUndoManager* VEZIOverlayWindowDelegate::windowWillReturnUndoManager() const
{
    if (!m_Project || !m_Project->getUndoManager())
        return nullptr;
    return m_Project->getUndoManager()->getKorrelUndoManager();
}

VEZIOverlayWindow::VEZIOverlayWindow(QWidget* canvas) : QWidget(canvas)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    followCanvas();
}

void VEZIOverlayWindow::setContentBoundsSize(const QSizeF& size)
{
    m_boundsSize = size;
    placeSubview();
}

void VEZIOverlayWindow::setSubview(QWidget* view)
{
    if (m_subview)
        m_subview->removeEventFilter(this);
    m_subview = view;
    if (!view)
        return;
    m_subviewRect = QRectF(view->geometry());
    view->setParent(this);
    // What is typed undoes with the project, not inside the field.
    if (auto* text = qobject_cast<QTextEdit*>(view))
        text->setUndoRedoEnabled(false);
    view->installEventFilter(this);
    placeSubview();
    view->show();
    raise();
    show();
    view->setFocus(Qt::OtherFocusReason);
}

void VEZIOverlayWindow::followCanvas()
{
    if (QWidget* canvas = parentWidget())
        setGeometry(canvas->rect());
    placeSubview();
}

void VEZIOverlayWindow::placeSubview()
{
    if (!m_subview || m_placing)
        return;
    const double sx = m_boundsSize.width() > 0 ? width() / m_boundsSize.width() : 1.0;
    const double sy = m_boundsSize.height() > 0 ? height() / m_boundsSize.height() : 1.0;
    const QRectF r = m_subviewRect;
    m_placing = true;
    // The field draws its text at the text's own size whatever the canvas's zoom: zoomed out, a field
    // of the zoomed size would show only part of its text (it scrolls its first letters away). It keeps
    // its menu size then, centred on its zoomed place and kept inside the canvas where it fits.
    const QRectF zoomed(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    QRectF placed = zoomed;
    if (zoomed.width() < r.width() || zoomed.height() < r.height()) {
        placed.setSize(QSizeF(std::max(zoomed.width(), r.width()), std::max(zoomed.height(), r.height())));
        placed.moveCenter(zoomed.center());
        placed.moveLeft(std::max(0.0, std::min(placed.left(), width() - placed.width())));
        placed.moveTop(std::max(0.0, std::min(placed.top(), height() - placed.height())));
    }
    m_placedGeometry = placed.toRect();
    m_subview->setGeometry(m_placedGeometry);
    m_placing = false;
}

bool VEZIOverlayWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The field's own undo is off but it still claims the Undo and Redo keys, before any menu
    // shortcut sees them: they take back and do again the project's steps, the delegate's.
    if (watched == m_subview && m_delegate
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool redo = false;
        if (QAVAdditions::isUndoKey(key, &redo)) {
            if (event->type() == QEvent::KeyPress)
                QAVAdditions::takeUndoStep(m_delegate->windowWillReturnUndoManager(), redo);
            key->accept();
            return true;
        }
    }
    // The renderer places and sizes its field in menu pixels (as the text grows, for one): take
    // what it changed as the field's menu rectangle and show that at the canvas's zoom.
    if (watched == m_subview && !m_placing) {
        if (event->type() == QEvent::Move) {
            const QPoint pos = static_cast<QMoveEvent*>(event)->pos();
            if (pos != m_placedGeometry.topLeft()) {
                m_subviewRect.moveTopLeft(QPointF(pos));
                placeSubview();
            }
        } else if (event->type() == QEvent::Resize) {
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            if (size != m_placedGeometry.size()) {
                m_subviewRect.setSize(QSizeF(size));
                placeSubview();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
