#include "QAVViewAdditions.h"

#include "DataObjects/KorrelUndoManager.h"
#include "GraphView/QAVLayoutManager.h"


#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>

#include <cmath>
#include <memory>

namespace QAVAdditions {

namespace {
constexpr char kDraggedTypesProperty[] = "QAVRegisteredDraggedTypes";
constexpr char kKeyOnlyIfNeededProperty[] = "QAVBecomesKeyOnlyIfNeeded";
constexpr char kCursorTimerName[] = "QAVCursorRectsTimer";

// Views that must not make their window key; made when the first view joins, dropped when the last
// one leaves.
std::unique_ptr<QSet<const QWidget*>> s_viewsNotBecomingKey;
} // namespace

// ---- Drag destinations ----

void registerForDraggedTypes(QWidget* view, const QStringList& types)
{
    view->setProperty(kDraggedTypesProperty, types);
    view->setAcceptDrops(!types.isEmpty());
}

QStringList registeredDraggedTypes(const QWidget* view)
{
    return view->property(kDraggedTypesProperty).toStringList();
}

namespace {
QWidget* hitTestInView(QWidget* view, QPointF pointInView, const QStringList& draggedTypes)
{
    if (!view->isVisible() || !QRectF(view->rect()).contains(pointInView))
        return nullptr;
    // Children in stacking order: the last one is on top and is asked first.
    const QObjectList& children = view->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* child = qobject_cast<QWidget*>(*it);
        if (!child || child->isWindow())
            continue;
        if (QWidget* hit = hitTestInView(child, pointInView - QPointF(child->pos()), draggedTypes))
            return hit;
    }
    const QStringList registered = registeredDraggedTypes(view);
    const bool typesMeet = std::any_of(draggedTypes.cbegin(), draggedTypes.cend(),
                                       [&](const QString& type) { return registered.contains(type); });
    if (!typesMeet)
        return nullptr;
    if (auto* refining = dynamic_cast<QAVDragHitTesting*>(view))
        return refining->hitTestWithDraggingInfo(pointInView, draggedTypes);
    return view;
}
} // namespace

QWidget* hitTestForDrag(QWidget* view, QPointF point, const QStringList& draggedTypes)
{
    if (!view)
        return nullptr;
    const QPointF inView = view->isWindow() ? point : point - QPointF(view->pos());
    return hitTestInView(view, inView, draggedTypes);
}

// ---- Cursor areas ----

void invalidateCursorRects(QWidget* view)
{
    auto* timer = view->findChild<QTimer*>(QLatin1String(kCursorTimerName), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(view);
        timer->setObjectName(QLatin1String(kCursorTimerName));
        timer->setSingleShot(true);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, view, [view] { rebuildCursorRects(view); });
    }
    timer->start(); // a pending request is replaced, so a burst gives one rebuild
}

bool rebuildCursorRects(QWidget* view)
{
    if (!view->isVisible())
        return false;
    if (auto* areas = dynamic_cast<QAVCursorRects*>(view))
        areas->resetCursorRects();
    // Qt applies a changed cursor to the widget under the mouse by itself.
    return true;
}

// ---- Activation ----

void setWantsWindowToBecomeKey(QWidget* view, bool wants)
{
    if (!wants) {
        if (!s_viewsNotBecomingKey)
            s_viewsNotBecomingKey = std::make_unique<QSet<const QWidget*>>();
        if (!s_viewsNotBecomingKey->contains(view)) {
            s_viewsNotBecomingKey->insert(view);
            QObject::connect(view, &QObject::destroyed, [view] { setWantsWindowToBecomeKey(view, true); });
        }
        return;
    }
    if (!s_viewsNotBecomingKey)
        return;
    s_viewsNotBecomingKey->remove(view);
    if (s_viewsNotBecomingKey->isEmpty())
        s_viewsNotBecomingKey.reset();
}

void drawPendingWindowUpdates()
{
    static bool drawing = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (drawing || !app || QThread::currentThread() != app->thread())
        return;
    drawing = true;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    drawing = false;
}

bool wantsWindowToBecomeKey(const QWidget* view)
{
    return !s_viewsNotBecomingKey || !s_viewsNotBecomingKey->contains(view);
}

int viewsNotBecomingKeyCount()
{
    return s_viewsNotBecomingKey ? int(s_viewsNotBecomingKey->size()) : 0;
}

void setBecomesKeyOnlyIfNeeded(QWidget* window, bool flag)
{
    window->setProperty(kKeyOnlyIfNeededProperty, flag);
    window->setAttribute(Qt::WA_ShowWithoutActivating, flag);
}

bool becomesKeyOnlyIfNeeded(const QWidget* window)
{
    return window->property(kKeyOnlyIfNeededProperty).toBool();
}

bool tableHeaderAcceptsFirstMouse(const QHeaderView* header)
{
    return becomesKeyOnlyIfNeeded(header->window());
}

// ---- Pixel alignment ----

namespace {
bool rotatedOrScaled(const QTransform& toWindow)
{
    return toWindow.type() > QTransform::TxTranslate;
}
} // namespace

QRectF integralCenterScanRect(const QTransform& toWindow, const QRectF& rect)
{
    if (rect.isEmpty() || !rotatedOrScaled(toWindow) || !toWindow.isInvertible())
        return rect;
    const QRectF inWindow = toWindow.mapRect(rect);
    const QRectF integral(QPointF(std::floor(inWindow.left()), std::floor(inWindow.top())),
                          QPointF(std::ceil(inWindow.right()), std::ceil(inWindow.bottom())));
    return toWindow.inverted().mapRect(integral);
}

QRectF roundIntegralCenterScanRect(const QTransform& toWindow, const QRectF& rect)
{
    if (rect.isEmpty() || !rotatedOrScaled(toWindow) || !toWindow.isInvertible())
        return rect;
    const auto rounded = [&](QPointF p) {
        const QPointF w = toWindow.map(p);
        return toWindow.inverted().map(QPointF(std::floor(w.x() + 0.5), std::floor(w.y() + 0.5)));
    };
    return QRectF(rounded(rect.topLeft()), rounded(rect.bottomRight())).normalized();
}

// ---- Outline views ----

bool isItemShown(const QTreeView* outline, const QModelIndex& index)
{
    for (QModelIndex parent = index.parent(); parent.isValid() && parent != outline->rootIndex();
         parent = parent.parent()) {
        if (!outline->isExpanded(parent))
            return false;
    }
    return index.isValid();
}

void selectItems(QTreeView* outline, const QModelIndexList& items, bool extend)
{
    QItemSelection selection;
    for (const QModelIndex& item : items) {
        if (isItemShown(outline, item))
            selection.select(item, item);
    }
    const auto mode = (extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                      QItemSelectionModel::Rows;
    outline->selectionModel()->select(selection, mode);
}

QModelIndex itemToSelectAfterDeletingSelection(const QTreeView* outline, const ShouldSelectItem& shouldSelect)
{
    const QItemSelectionModel* selection = outline->selectionModel();
    const QAbstractItemModel* model = outline->model();
    if (!selection || !model)
        return {};
    // The rows as shown, top to bottom.
    QModelIndexList rows;
    for (QModelIndex row = model->index(0, 0, outline->rootIndex()); row.isValid(); row = outline->indexBelow(row))
        rows.append(row);
    int lastSelected = -1;
    int selectedCount = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (selection->isRowSelected(rows[i].row(), rows[i].parent())) {
            lastSelected = i;
            ++selectedCount;
        }
    }
    if (selectedCount == 0 || selectedCount == rows.size())
        return {};
    const auto allowed = [&](const QModelIndex& row) { return !shouldSelect || shouldSelect(row); };
    if (lastSelected + 1 < rows.size() && allowed(rows[lastSelected + 1]))
        return rows[lastSelected + 1];
    for (int i = lastSelected - 1; i >= 0; --i) {
        if (!selection->isRowSelected(rows[i].row(), rows[i].parent()) && allowed(rows[i]))
            return rows[i];
    }
    return {};
}

void expandItemToRoot(QTreeView* outline, const QModelIndex& item)
{
    QModelIndexList collapsed;
    for (QModelIndex parent = item.parent(); parent.isValid() && parent != outline->rootIndex();
         parent = parent.parent()) {
        if (outline->isExpanded(parent))
            break;
        collapsed.prepend(parent);
    }
    for (const QModelIndex& parent : collapsed)
        outline->expand(parent);
}

// ---- Toolbars and buttons ----

QAction* itemForIdentifier(const QToolBar* toolbar, const QString& identifier)
{
    const QList<QAction*> actions = toolbar->actions();
    for (QAction* action : actions) {
        if (action->objectName() == identifier)
            return action;
    }
    return nullptr;
}

void setThemeImageSource(QAbstractButton* button, const QIcon& images)
{
    button->setText(QString(""));
    button->setIcon(images);
}

// ---- Undo keys ----

void takeUndoStep(KorrelUndoManager* steps, bool redo)
{
    if (!steps)
        return;
    if (redo && steps->canRedo())
        steps->redo();
    else if (!redo && steps->canUndo())
        steps->undo();
}

bool isUndoKey(const QKeyEvent* key, bool* redo)
{
    const bool isRedo = key && key->matches(QKeySequence::Redo);
    if (redo)
        *redo = isRedo;
    return isRedo || (key && key->matches(QKeySequence::Undo));
}

// ---- Panels ----

void compatibleIncludeNewFolderButton(QFileDialog* panel, bool include)
{
    panel->setOption(QFileDialog::ReadOnly, !include);
}

void compatibleSetRequiredFileTypes(QFileDialog* panel, const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    panel->setNameFilters(patterns.isEmpty() ? QStringList() : QStringList{patterns.join(QLatin1Char(' '))});
}

// ---- Drawing ----

void drawAtPoint(QPainter* painter, const QString& text, QPointF point, QSizeF size,
                 const std::optional<TextAttributes>& attributes)
{
    TextAttributes use;
    if (attributes) {
        use = *attributes;
    } else {
        use.font = QApplication::font();
        use.font.setBold(true);
        use.font.setPointSizeF(9);
        use.colour = QApplication::palette().color(QPalette::ButtonText);
    }
    QAVTextAttributes laid{use.font, use.colour, Qt::AlignLeft, true};
    const QAVLayoutManager& layout = QAVLayoutManager::layoutAttributedString(text, laid, size);
    painter->save();
    painter->setClipRect(QRectF(point, size), Qt::IntersectClip);
    drawLayoutManagerAtPointWithSize(*painter, layout, point);
    painter->restore();
}

QString charactersIgnoringModifiers(const QKeyEvent& event)
{
    QString text = event.text();
    if (text.isEmpty() || !text.at(0).isPrint()) {
        const int key = event.key();
        text = key > 0 && key < 0x110000 && QChar::isPrint(char32_t(key)) ? QString(QChar(char16_t(key))) : QString();
    }
    return text.toLower();
}

} // namespace QAVAdditions
