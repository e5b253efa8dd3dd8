#include "MenuEditor/VEZIDropTargetManager.h"

#include "Utilities/VEZIProjectItem.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDropPaletteMinimumWellWidth = 176.0f;
constexpr float kDropPaletteTextMargin = 14.0f;
constexpr int kDropPaletteTargetHeight = 36;
constexpr int kDropPaletteTargetStep = 41;
constexpr int kDropPaletteTargetLeft = 11;
constexpr int kDropPaletteTargetTop = 7;
constexpr int kDropPaletteCheckMilliseconds = 200;
constexpr int kDropPaletteCloseDelayMilliseconds = 400;

QFont dropPaletteFont(qreal points)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// The palette takes the drags the menu editor takes: project items and files.
bool dropPaletteTakes(const QMimeData* data)
{
    return data && (data->hasFormat(VEZIDragDropProjectItemsPboardType) || data->hasUrls());
}

} // namespace

// ---- A target ----

VEZIDropTargetView::VEZIDropTargetView(VEZIDropTargetManager& manager, QWidget* parent)
    : QWidget(parent), m_manager(manager)
{
    setAcceptDrops(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

void VEZIDropTargetView::setHighlightState(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void VEZIDropTargetView::dragEntered()
{
    m_manager.noteDragEntered();
    m_manager.invalidateDestructionTimer();
    setHighlightState(true);
}

void VEZIDropTargetView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!dropPaletteTakes(event->mimeData())) {
        event->ignore();
        return;
    }
    dragEntered();
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

void VEZIDropTargetView::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

void VEZIDropTargetView::dragExited(const QPoint& globalPointer)
{
    QWidget* palette = window();
    if (!palette || !palette->frameGeometry().contains(globalPointer)) {
        m_manager.destroyTargetWindow();
        return;
    }
    setHighlightState(false);
    m_manager.closeUnlessEnteredAgain();
}

void VEZIDropTargetView::dragLeaveEvent(QDragLeaveEvent*)
{
    dragExited(QCursor::pos());
}

void VEZIDropTargetView::performDrop()
{
    // The palette goes first: the choice runs from the manager's delayed action, after the drop.
    const VEZIDropTargetChoice choice = m_choice;
    m_manager.destroyTargetWindow();
    if (const std::shared_ptr<VEZIDragNDropManager> target = choice.selectorTarget.lock(); target && choice.selector)
        target->setupDelayedAction(choice);
}

void VEZIDropTargetView::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::LinkAction);
    event->accept();
    performDrop();
}

void VEZIDropTargetView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 6, 6);
    // The default choice stands out; a highlighted one is filled with the selection colour.
    const QColor fill = m_highlighted ? palette().color(QPalette::Highlight)
                        : m_isDefault ? QColor(250, 250, 250, 235)
                                      : QColor(232, 232, 232, 235);
    painter.fillPath(shape, fill);
    painter.setPen(QColor(0, 0, 0, m_isDefault ? 140 : 80));
    painter.drawPath(shape);
    const QColor main = m_highlighted ? QColor(Qt::white) : QColor(Qt::black);
    const QColor sub = m_highlighted ? QColor(Qt::white) : QColor::fromRgbF(0, 0, 0, 0.8f);
    const QFont mainFont = dropPaletteFont(12), subFont = dropPaletteFont(9);
    const QFontMetricsF mainMetrics(mainFont), subMetrics(subFont);
    if (!m_highlighted) {
        // An embossed shadow one point below the main text.
        painter.setFont(mainFont);
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.3f));
        painter.drawText(QPointF(7, 3 + mainMetrics.ascent()), m_choice.mainText);
    }
    painter.setFont(mainFont);
    painter.setPen(main);
    painter.drawText(QPointF(7, 2 + mainMetrics.ascent()), m_choice.mainText);
    painter.setFont(subFont);
    painter.setPen(sub);
    painter.drawText(QPointF(7, 17 + subMetrics.ascent()), m_choice.subText);
}

// ---- The background ----

VEZIDropTargetWindowContentView::VEZIDropTargetWindowContentView(VEZIDropTargetManager& manager, QWidget* parent)
    : VEZIDropTargetView(manager, parent)
{
}

QRect VEZIDropTargetWindowContentView::leaveBounds(const QRect& windowFrame)
{
    // Inset by 3 left and right, 6 top and bottom, then 2 points up (y grows downwards here).
    return windowFrame.adjusted(3, 6, -3, -6).translated(0, -2);
}

void VEZIDropTargetWindowContentView::dragExited(const QPoint& globalPointer)
{
    QWidget* palette = window();
    if (!palette || !leaveBounds(palette->frameGeometry()).contains(globalPointer))
        m_manager.destroyTargetWindow();
    else
        m_manager.closeUnlessEnteredAgain();
}

void VEZIDropTargetWindowContentView::dragLeaveEvent(QDragLeaveEvent*)
{
    dragExited(QCursor::pos());
}

void VEZIDropTargetWindowContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    // A light brushed-metal look: a soft vertical gradient with a darker rim.
    QLinearGradient metal(0, 0, 0, height());
    metal.setColorAt(0, QColor(214, 214, 214, 240));
    metal.setColorAt(1, QColor(180, 180, 180, 240));
    painter.fillPath(shape, metal);
    painter.setPen(QColor(90, 90, 90, 200));
    painter.drawPath(shape);
}

// ---- The palette window ----

namespace {

// The palette's window: Escape while it is up closes it.
class VEZIDropTargetWindow : public QWidget {
public:
    explicit VEZIDropTargetWindow(VEZIDropTargetManager& manager)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_manager(manager)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAcceptDrops(true);
        qApp->installEventFilter(this);
    }
    ~VEZIDropTargetWindow() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            QTimer::singleShot(0, this, [manager = &m_manager] { manager->destroyTargetWindow(); });
            return false;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    VEZIDropTargetManager& m_manager;
};

} // namespace

VEZIDropTargetManager::VEZIDropTargetManager() : m_mouseButtons([] { return QGuiApplication::mouseButtons(); }) {}

VEZIDropTargetManager::~VEZIDropTargetManager()
{
    invalidateDestructionTimer();
    // Its targets refer to the manager: the window goes with it.
    delete m_window.data();
}

float VEZIDropTargetManager::_determineWellWidth(const QStringList& mainTexts)
{
    float width = kDropPaletteMinimumWellWidth;
    const QFontMetricsF metrics(dropPaletteFont(12));
    for (const QString& text : mainTexts)
        width = std::max(width, float(metrics.horizontalAdvance(text)) + kDropPaletteTextMargin);
    return width;
}

QSize VEZIDropTargetManager::paletteSize(float wellWidth, int choices)
{
    return QSize(int(std::ceil(wellWidth)) + 2 * kDropPaletteTargetLeft,
                 kDropPaletteTargetStep * std::max(choices, 1) + 2 * kDropPaletteTargetTop + 12);
}

QRect VEZIDropTargetManager::targetRect(float wellWidth, int index)
{
    return QRect(kDropPaletteTargetLeft, kDropPaletteTargetTop + kDropPaletteTargetStep * index, int(std::ceil(wellWidth)),
                 kDropPaletteTargetHeight);
}

void VEZIDropTargetManager::showDropTargetWindowWithLocation(const QPoint& location,
                                                             const std::vector<VEZIDropTargetChoice>& choices)
{
    if (m_window || choices.empty())
        return;
    QStringList mainTexts;
    for (const VEZIDropTargetChoice& choice : choices)
        mainTexts << choice.mainText;
    const float well = _determineWellWidth(mainTexts);
    auto* window = new VEZIDropTargetWindow(*this);
    window->setObjectName(QStringLiteral("VEZIDropTargetWindow"));
    window->resize(paletteSize(well, int(choices.size())));
    auto* content = new VEZIDropTargetWindowContentView(*this, window);
    content->setGeometry(window->rect());
    for (size_t i = 0; i < choices.size(); ++i) {
        auto* target = new VEZIDropTargetView(*this, content);
        target->setGeometry(targetRect(well, int(i)));
        target->setChoice(choices[i]);
        target->setIsDefault(i == 0);
    }
    m_window = window;
    // The pointer lies over the default choice: 30 points right of the left edge, 30 below the top.
    window->move(location - QPoint(30, 30));
    window->show();
    targets().front()->setHighlightState(true);
    invalidateDestructionTimer();
    m_destructionTimer = std::make_unique<QTimer>();
    m_destructionTimer->setInterval(kDropPaletteCheckMilliseconds);
    QObject::connect(m_destructionTimer.get(), &QTimer::timeout, [this] { destroyTargetWindowIfNotDragging(); });
    m_destructionTimer->start();
}

std::vector<VEZIDropTargetView*> VEZIDropTargetManager::targets() const
{
    std::vector<VEZIDropTargetView*> found;
    if (!m_window)
        return found;
    for (QObject* child : m_window->children())
        if (auto* content = dynamic_cast<VEZIDropTargetWindowContentView*>(child))
            for (QObject* grandchild : content->children())
                if (auto* target = dynamic_cast<VEZIDropTargetView*>(grandchild))
                    found.push_back(target);
    return found;
}

QRect VEZIDropTargetManager::dropTargetWindowFrame() const
{
    return m_window ? m_window->frameGeometry() : QRect();
}

void VEZIDropTargetManager::destroyTargetWindow()
{
    if (!m_window)
        return;
    QWidget* window = m_window;
    m_window = nullptr;
    window->hide();
    // A drop may be under way in one of its targets: the window goes once the event is done.
    window->deleteLater();
}

void VEZIDropTargetManager::invalidateDestructionTimer()
{
    if (!m_destructionTimer)
        return;
    m_destructionTimer->stop();
    // The check may be the one that stops it: the timer goes once its signal is done.
    m_destructionTimer.release()->deleteLater();
}

bool VEZIDropTargetManager::destructionTimerIsRunning() const
{
    return m_destructionTimer && m_destructionTimer->isActive();
}

void VEZIDropTargetManager::closeUnlessEnteredAgain()
{
    // Moving between targets, the leave of one and the enter of the next come together; a leave
    // that no enter follows once they are handled is the drag's end (cancelled, or let go where
    // nothing takes it) over the palette.
    if (QWidget* window = m_window)
        QTimer::singleShot(0, window, [this, alive = std::weak_ptr<char>(m_alive), entries = m_dragEntries] {
            if (!alive.expired() && m_dragEntries == entries)
                destroyTargetWindow();
        });
}

void VEZIDropTargetManager::destroyTargetWindowIfNotDragging()
{
    if (m_mouseButtons && m_mouseButtons() != Qt::NoButton)
        return;
    invalidateDestructionTimer();
    if (QWidget* window = m_window)
        QTimer::singleShot(kDropPaletteCloseDelayMilliseconds, window, [this] { destroyTargetWindow(); });
}
