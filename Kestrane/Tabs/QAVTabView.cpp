#include "Tabs/QAVTabView.h"

#include "QuadSplit/VEZIQuadSplitView.h"
#include "Tabs/QAVTabModule.h"
#include "Utilities/VEZIItemListLayout.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Drag-select state shared by every tab view: the drag it belongs to and the view that switches
// tabs for it.
struct DragSelectState {
    const void* drag = nullptr;
    QPointer<QAVTabView> owner;
};

DragSelectState& dragSelect()
{
    static DragSelectState s;
    return s;
}

QList<QAVTabView*>& allTabViews()
{
    static QList<QAVTabView*> views;
    return views;
}

QAVTabView* tabViewOfBar(QWidget* bar)
{
    return dynamic_cast<QAVTabView*>(bar->parentWidget());
}

// The tab view's header: the bar at the left and the selected tab's accessory at the right, as wide
// as it asks or half the room beside the bar, whichever is more. The bar always has its whole width where the header has it,
// so that every tab shows its whole label: an accessory that does not fit beside it at its least width
// goes onto a row of its own under the bar, and the tabs give way (eliding) only in a header narrower
// than the bar itself.
class QAVTabHeaderLayout : public VEZIItemListLayout {
public:
    static constexpr int kSpacing = 6;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    QSize sizeHint() const override
    {
        const QSize bar = barItem() ? barItem()->sizeHint() : QSize(0, 0);
        const QSize accessory = shownAccessory() ? shownAccessory()->sizeHint() : QSize(0, 0);
        return {bar.width() + (shownAccessory() ? kSpacing + accessory.width() : 0), std::max(bar.height(), accessory.height())};
    }
    QSize minimumSize() const override
    {
        const QSize bar = barItem() ? barItem()->minimumSize() : QSize(0, 0);
        const QSize accessory = shownAccessory() ? shownAccessory()->minimumSize() : QSize(0, 0);
        return {std::max(bar.width(), accessory.width()), std::max(bar.height(), accessory.height())};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int bar = barItem() ? barItem()->sizeHint().height() : 0;
        QLayoutItem* accessory = shownAccessory();
        if (!accessory)
            return bar;
        const int below = accessory->sizeHint().height();
        return sideBySide(width) ? std::max(bar, below) : bar + below;
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        QLayoutItem* bar = barItem();
        if (!bar)
            return;
        QLayoutItem* accessory = shownAccessory();
        const int barWidth = std::max(bar->minimumSize().width(), std::min(bar->sizeHint().width(), rect.width()));
        if (!accessory) {
            bar->setGeometry(QRect(rect.topLeft(), QSize(barWidth, rect.height())));
            return;
        }
        if (!sideBySide(rect.width())) {
            const int barHeight = bar->sizeHint().height();
            bar->setGeometry(QRect(rect.topLeft(), QSize(barWidth, barHeight)));
            accessory->setGeometry(QRect(rect.left(), rect.top() + barHeight, rect.width(), rect.height() - barHeight));
            return;
        }
        bar->setGeometry(QRect(rect.topLeft(), QSize(barWidth, rect.height())));
        const int rest = rect.width() - kSpacing - barWidth;
        const int wanted = accessory->sizeHint().width();
        const int width = std::min({std::max(wanted, rest / 2), rest, accessory->maximumSize().width()});
        accessory->setGeometry(QRect(QPoint(rect.right() + 1 - width, rect.top()), QSize(width, rect.height())));
    }

private:
    QLayoutItem* barItem() const { return itemAt(0); }
    QLayoutItem* shownAccessory() const
    {
        QLayoutItem* item = itemAt(1);
        return item && !item->isEmpty() ? item : nullptr;
    }
    // Whether the accessory at its least width fits beside the whole bar.
    bool sideBySide(int width) const
    {
        QLayoutItem* accessory = shownAccessory();
        const int bar = barItem() ? barItem()->sizeHint().width() : 0;
        return !accessory || bar + kSpacing + accessory->minimumSize().width() <= width;
    }
};

} // namespace

QPoint QAVSnappedToScreenEdges(const QWidget* window, const QPoint& topLeft, int gravity)
{
    const QRect frame(topLeft, window->frameGeometry().size());
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return topLeft;
    const QRect area = screen->availableGeometry();
    QPoint snapped = topLeft;
    if (std::abs(frame.left() - area.left()) <= gravity)
        snapped.setX(area.left());
    else if (std::abs(frame.right() - area.right()) <= gravity)
        snapped.setX(area.right() - frame.width() + 1);
    if (std::abs(frame.top() - area.top()) <= gravity)
        snapped.setY(area.top());
    else if (std::abs(frame.bottom() - area.bottom()) <= gravity)
        snapped.setY(area.bottom() - frame.height() + 1);
    return snapped;
}

void QAVFitWindowOnScreen(QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame keeps its margins; the content gives up what the area has no room for.
    const QSize margins = frame.size() - window->size();
    const QSize size = window->size().boundedTo(area.size() - margins).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    QRect placed(frame.topLeft(), size + margins);
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    if (placed.topLeft() != frame.topLeft())
        window->move(placed.topLeft());
}

// ---- Bar ----

QAVTabBar::QAVTabBar(QWidget* parent) : QTabBar(parent)
{
    setMovable(true);
    setDocumentMode(true);
    setDrawBase(false);
    setUsesScrollButtons(true);
    setExpanding(false);
    setElideMode(Qt::ElideRight);
    setAcceptDrops(true);
}

void QAVTabBar::mousePressEvent(QMouseEvent* event)
{
    QAVTabView* view = tabViewOfBar(this);
    const int before = currentIndex();
    m_pressIndex = event->button() == Qt::LeftButton ? tabAt(event->position().toPoint()) : -1;
    m_tearingOff = false;
    QTabBar::mousePressEvent(event);
    // A click on the tab that already was selected gives its content the focus.
    if (view && m_pressIndex >= 0 && m_pressIndex == before)
        if (NorvModule* module = view->moduleAt(m_pressIndex))
            if (QWidget* first = module->firstKeyView())
                first->setFocus(Qt::MouseFocusReason);
}

void QAVTabBar::mouseMoveEvent(QMouseEvent* event)
{
    QAVTabView* view = tabViewOfBar(this);
    const QPoint global = event->globalPosition().toPoint();
    if (m_tearingOff) {
        view->continueTearOff(global);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const bool offBar = pos.y() < -kTearOffDistance || pos.y() > height() + kTearOffDistance;
    if (view && m_pressIndex >= 0 && (event->buttons() & Qt::LeftButton) && offBar) {
        // The bar's own reordering ends first, as if the button went up where it went down.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(tabRect(m_pressIndex).center()),
                            mapToGlobal(QPointF(tabRect(m_pressIndex).center())), Qt::LeftButton, Qt::NoButton,
                            event->modifiers());
        QTabBar::mouseReleaseEvent(&release);
        m_tearingOff = true;
        view->beginTearOff(m_pressIndex, global);
        return;
    }
    QTabBar::mouseMoveEvent(event);
}

void QAVTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_tearingOff) {
        m_tearingOff = false;
        m_pressIndex = -1;
        if (QAVTabView* view = tabViewOfBar(this))
            view->endTearOff(event->globalPosition().toPoint());
        return;
    }
    m_pressIndex = -1;
    QTabBar::mouseReleaseEvent(event);
}

void QAVTabBar::contextMenuEvent(QContextMenuEvent* event)
{
    QAVTabView* view = tabViewOfBar(this);
    if (!view || !view->delegate())
        return;
    NorvModule* module = view->moduleAt(tabAt(event->pos()));
    if (QMenu* menu = view->delegate()->tabViewContextMenu(module)) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
}

void QAVTabBar::dragEnterEvent(QDragEnterEvent* event)
{
    QAVTabView* view = tabViewOfBar(this);
    const QMimeData* data = event->mimeData();
    bool selects = false;
    for (const QString& type : view ? view->dragSelectTypes() : QStringList())
        selects = selects || (data && data->hasFormat(type));
    if (!selects) {
        event->ignore();
        return;
    }
    DragSelectState& s = dragSelect();
    if (s.drag != data) { // a new drag: nobody owns it yet
        s.drag = data;
        s.owner = nullptr;
    }
    view->m_lastDragPos = QPoint(-1000, -1000);
    view->m_ownerTimer.stop();
    event->acceptProposedAction();
    view->dragSelectMoved(event->position().toPoint(), data);
}

void QAVTabBar::dragMoveEvent(QDragMoveEvent* event)
{
    if (QAVTabView* view = tabViewOfBar(this))
        view->dragSelectMoved(event->position().toPoint(), event->mimeData());
    // Tab views never take these drops; they only switch tabs.
    event->setDropAction(Qt::IgnoreAction);
    event->accept(rect());
}

void QAVTabBar::dragLeaveEvent(QDragLeaveEvent*)
{
    if (QAVTabView* view = tabViewOfBar(this))
        view->dragSelectLeft();
}

// ---- View ----

QAVTabView::QAVTabView(QWidget* parent) : QWidget(parent), m_bar(new QAVTabBar(this)), m_stack(new QStackedWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QAVTabHeaderLayout;
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->addWidget(m_bar);
    layout->addLayout(m_header);
    layout->addWidget(m_stack, 1);
    setAutoFillBackground(true);
    resize(300, 200);
    m_ownerTimer.setSingleShot(true);
    m_ownerTimer.setInterval(kDragSelectDelayMs);
    QObject::connect(&m_ownerTimer, &QTimer::timeout, this, [this] { becomeDragOwner(); });
    QObject::connect(m_bar, &QTabBar::currentChanged, this, [this](int index) { barCurrentChanged(index); });
    QObject::connect(m_bar, &QTabBar::tabMoved, this, [this](int from, int to) { barTabMoved(from, to); });
    allTabViews().append(this);
}

QAVTabView::~QAVTabView()
{
    allTabViews().removeAll(this);
    // The pages belong to their modules.
    while (m_stack->count())
        m_stack->widget(0)->setParent(nullptr);
    if (m_accessory)
        m_accessory->setParent(nullptr);
}

NorvModule* QAVTabView::moduleAt(int index) const
{
    return index >= 0 && index < m_modules.size() ? m_modules.at(index) : nullptr;
}

int QAVTabView::indexOfModule(const NorvModule* module) const
{
    return int(m_modules.indexOf(const_cast<NorvModule*>(module)));
}

void QAVTabView::insertTab(int index, NorvModule* module, QWidget* page, const QString& label, QWidget* accessory)
{
    index = std::clamp(index, 0, count());
    m_changingTabs = true;
    m_modules.insert(index, module);
    m_stack->insertWidget(index, page);
    m_bar->insertTab(index, label);
    m_bar->setTabData(index, QVariant::fromValue<QObject*>(accessory));
    m_changingTabs = false;
    // A page deleted with its module takes its tab along.
    QObject::connect(page, &QObject::destroyed, this, [this, module] {
        const int at = indexOfModule(module);
        if (at < 0)
            return;
        m_changingTabs = true;
        m_modules.removeAt(at);
        if (m_current == module)
            m_current = nullptr;
        m_bar->removeTab(at);
        m_changingTabs = false;
        barChanged();
    });
    if (count() == 1)
        barCurrentChanged(0);
    else
        m_stack->setCurrentIndex(m_bar->currentIndex());
    barChanged();
}

void QAVTabView::barChanged()
{
    // A bar changed while it is not shown (a window being built, a project reopened) tells no layout
    // of its new size; the header would keep the empty bar's height and show no tabs.
    m_bar->updateGeometry();
}

void QAVTabView::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    const bool wasSelected = index == selectedIndex();
    if (wasSelected && count() == 1 && m_delegate)
        m_delegate->tabViewWillSelect(nullptr);
    QWidget* page = m_stack->widget(index);
    QObject::disconnect(page, &QObject::destroyed, this, nullptr);
    m_changingTabs = true;
    NorvModule* module = m_modules.takeAt(index);
    if (m_current == module)
        m_current = nullptr;
    m_stack->removeWidget(page);
    page->setParent(nullptr); // back to its module
    if (m_accessory && m_accessory == m_bar->tabData(index).value<QObject*>())
        setSelectedAccessoryView(nullptr);
    m_bar->removeTab(index);
    m_changingTabs = false;
    if (wasSelected && count())
        barCurrentChanged(m_bar->currentIndex());
    barChanged();
}

int QAVTabView::selectedIndex() const
{
    return count() ? m_bar->currentIndex() : -1;
}

void QAVTabView::selectTab(int index)
{
    if (index < 0 || index >= count() || index == m_bar->currentIndex())
        return;
    m_bar->setCurrentIndex(index);
}

void QAVTabView::setTabLabel(int index, const QString& label)
{
    if (index >= 0 && index < count()) {
        m_bar->setTabText(index, label);
        barChanged();
    }
}

void QAVTabView::setSelectedAccessoryView(QWidget* accessory)
{
    if (m_accessory == accessory)
        return;
    if (m_accessory) {
        m_header->removeWidget(m_accessory);
        m_accessory->hide();
        m_accessory->setParent(nullptr);
    }
    m_accessory = accessory;
    if (accessory) {
        m_header->addWidget(accessory);
        accessory->show();
    }
}

QSize QAVTabView::minimumTabViewSize() const
{
    return QSize(std::max(60, m_bar->minimumSizeHint().width()), m_bar->sizeHint().height());
}

QSize QAVTabView::frameSizeForContentSize(const QSize& contentSize) const
{
    return QSize(contentSize.width(), contentSize.height() + m_bar->sizeHint().height());
}

QRect QAVTabView::contentRect() const
{
    return m_stack->geometry();
}

void QAVTabView::barCurrentChanged(int index)
{
    if (m_changingTabs)
        return;
    const QWidget* focus = window()->focusWidget();
    const QWidget* leaving = m_stack->currentWidget();
    m_keyboardLeftWithPage = !focus || (leaving && m_stack->indexOf(const_cast<QWidget*>(leaving)) != index &&
                                        (leaving == focus || leaving->isAncestorOf(focus)));
    m_stack->setCurrentIndex(index);
    NorvModule* module = moduleAt(index);
    if (module == m_current) {
        m_keyboardLeftWithPage = false;
        return;
    }
    if (m_delegate && m_current)
        m_delegate->tabViewWillSelect(m_current);
    m_current = module;
    const QPointer<QAVTabView> alive(this);
    if (m_delegate && module)
        m_delegate->tabViewDidSelect(module);
    if (alive)
        m_keyboardLeftWithPage = false;
}

void QAVTabView::barTabMoved(int from, int to)
{
    NorvModule* module = m_modules.takeAt(from);
    m_modules.insert(to, module);
    QWidget* page = m_stack->widget(from);
    m_changingTabs = true;
    m_stack->removeWidget(page);
    m_stack->insertWidget(to, page);
    m_changingTabs = false;
    m_stack->setCurrentIndex(m_bar->currentIndex());
    if (m_delegate)
        m_delegate->tabViewDidReorder(module, to);
}

// ---- Drag-select ----

bool QAVTabView::isDragOwner() const
{
    return dragSelect().owner == this;
}

void QAVTabView::dragSelectMoved(const QPoint& barPos, const void*)
{
    if (barPos == m_lastDragPos)
        return;
    m_lastDragPos = barPos;
    const int index = m_bar->tabAt(barPos);
    if (index < 0) {
        m_ownerTimer.stop();
        return;
    }
    if (isDragOwner())
        selectTab(index);
    else if (!m_ownerTimer.isActive())
        m_ownerTimer.start();
}

void QAVTabView::dragSelectLeft()
{
    m_ownerTimer.stop();
}

void QAVTabView::becomeDragOwner()
{
    dragSelect().owner = this;
    selectTab(m_bar->tabAt(m_lastDragPos));
}

// ---- Tearing off ----

void QAVTabView::beginTearOff(int index, const QPoint& globalPos)
{
    NorvModule* module = moduleAt(index);
    if (!module || !m_delegate)
        return;
    m_tornModule = module;
    m_followWindow = m_delegate->tabViewStartDragging(module);
    if (!m_followWindow)
        return;
    if (m_followWindow->isVisible()) {
        m_followOffset = m_followWindow->pos() - globalPos;
    } else {
        m_followOffset = QAVFloatingTearOffOffset;
        m_followWindow->move(globalPos + m_followOffset);
        m_followWindow->show();
    }
    trackTearOffOverlay(globalPos);
}

void QAVTabView::continueTearOff(const QPoint& globalPos)
{
    if (!m_tornModule)
        return;
    if (m_followWindow)
        m_followWindow->move(QAVSnappedToScreenEdges(m_followWindow, globalPos + m_followOffset));
    trackTearOffOverlay(globalPos);
}

QAVTabView* QAVTabView::tearOffTabViewTarget(const QPoint& globalPos) const
{
    const QAVTabView* exclude = nullptr;
    for (QAVTabView* view : allTabViews())
        if (m_followWindow && view->window() == m_followWindow)
            exclude = view;
    return tabViewAtGlobalPoint(globalPos, exclude);
}

// Highlights the quadrant under the mouse while no tab bar is there to take the tab; answers
// the overlay that would take a drop at globalPos.
VEZIQuadOverlayView* QAVTabView::trackTearOffOverlay(const QPoint& globalPos)
{
    VEZIQuadOverlayView* overlay =
        tearOffTabViewTarget(globalPos) ? nullptr : quadOverlayAtGlobalPoint(globalPos, m_followWindow);
    if (m_tearOffOverlay && m_tearOffOverlay != overlay)
        m_tearOffOverlay->draggingExited();
    if (!overlay) {
        m_tearOffOverlay = nullptr;
        return nullptr;
    }
    VEZIQuadSplitView* split = overlay->quadSplitView();
    const QPointF point = split->fromWidgetPoint(split->mapFromGlobal(QPointF(globalPos)));
    if (m_tearOffOverlay != overlay)
        overlay->draggingEntered(point);
    else
        overlay->draggingUpdated(point);
    m_tearOffOverlay = overlay;
    return overlay;
}

void QAVTabView::endTearOff(const QPoint& globalPos)
{
    NorvModule* module = m_tornModule;
    QAVTabModule* source = m_delegate;
    m_tornModule = nullptr;
    if (!module || !source)
        return;
    QAVTabView* target = tearOffTabViewTarget(globalPos);
    VEZIQuadOverlayView* overlay = trackTearOffOverlay(globalPos);
    const QPointer<QWidget> window = m_followWindow;
    m_tearOffOverlay = nullptr;
    m_followWindow = nullptr;
    bool docked = false;
    if (target && target->delegate() && target->delegate()->tabViewCanInsert(module)) {
        const int at = target->m_bar->tabAt(target->m_bar->mapFromGlobal(globalPos));
        target->delegate()->insertSubmodule(module, at < 0 ? target->count() : at);
        target->delegate()->makeSubmoduleVisible(module);
        docked = module->supermodule() == target->delegate();
    } else if (overlay) {
        VEZIQuadSplitView* split = overlay->quadSplitView();
        NorvModule* floating = module->supermodule();
        if (overlay->performDrop(split->fromWidgetPoint(split->mapFromGlobal(QPointF(globalPos))), module)) {
            NorvModule* quadrantModule = module->supermodule();
            docked = quadrantModule && quadrantModule != floating;
            if (auto* shown = dynamic_cast<QAVModule*>(quadrantModule); shown && docked)
                shown->makeSubmoduleVisible(module);
        }
    }
    source->tabViewStopDragging(module, docked);
    // Left in a window of its own: the window followed the mouse with the size of the tabs it came
    // from, and now lies wholly on the screen.
    if (!docked && window && window->isVisible() && module->isViewLoaded() && module->view()->window() == window)
        QAVFitWindowOnScreen(window);
}

VEZIQuadOverlayView* QAVTabView::quadOverlayAtGlobalPoint(const QPoint& globalPos, const QWidget* exclude)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == exclude || !top->isVisible())
            continue;
        // The overlay is no Q_OBJECT, so the search goes by widget and a dynamic cast.
        for (QWidget* child : top->findChildren<QWidget*>()) {
            auto* overlay = dynamic_cast<VEZIQuadOverlayView*>(child);
            if (overlay && overlay->isVisible() && overlay->rect().contains(overlay->mapFromGlobal(globalPos)))
                return overlay;
        }
    }
    return nullptr;
}

QAVTabView* QAVTabView::tabViewAtGlobalPoint(const QPoint& globalPos, const QAVTabView* exclude)
{
    for (QAVTabView* view : allTabViews()) {
        if (view == exclude || !view->isVisible() || !view->delegate())
            continue;
        // An empty bar has no height; its header still takes a tab.
        const int height = std::max(view->m_bar->height(), view->fontMetrics().height() + 8);
        const QRect header(view->mapToGlobal(QPoint(0, 0)), QSize(view->width(), height));
        if (header.contains(globalPos))
            return view;
    }
    return nullptr;
}
