#include "OutlineView/QAVProjectOutlineEditor.h"
#include "Controls/ImageAndTextCell.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DVDUI/DVDChoiceListMenu.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/DataCommand/DVDDataCommand.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "OutlineView/QAVOutlineModule.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/KestraneTheme.h"
#include "Utilities/QAVAdditionsObjects.h"
#include "Utilities/QAVViewAdditions.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"

#include <QAction>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>
#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <QMimeData>

namespace {

// Model messages that change what an outline shows.
constexpr int32_t kMsgPropertyChanged = 4;

// Runs its action when the view it watches is shown or resized.
class PutOffReloadTrigger : public QObject {
public:
    PutOffReloadTrigger(QObject* view, std::function<void()> action) : QObject(view), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
            m_action();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

} // namespace

// ---- Nodes ----

QAVOutlineNode* QAVOutlineNode::addChild(DVDOID childOID, int32_t cls, DVDOID data, const QString& text)
{
    auto node = std::make_unique<QAVOutlineNode>();
    node->oid = childOID;
    node->dataOID = data ? data : childOID;
    node->classID = cls;
    node->label = text;
    node->parent = this;
    children.push_back(std::move(node));
    return children.back().get();
}

int QAVOutlineNode::indexInParent() const
{
    if (!parent)
        return 0;
    const auto& siblings = parent->children;
    if (rowHint >= 0 && size_t(rowHint) < siblings.size() && siblings[size_t(rowHint)].get() == this)
        return rowHint;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return rowHint = int(i);
    return -1;
}

// ---- Model ----

namespace {
// A row's identity across rebuilds: the object it is and its class.
using RowKey = std::pair<DVDOID, int32_t>;

RowKey keyOf(const QAVOutlineNode& n)
{
    return {n.oid, n.classID};
}

// Whether every row of the list has a key of its own.
bool keysUnique(const std::vector<std::unique_ptr<QAVOutlineNode>>& rows, std::map<RowKey, size_t>* at)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (!at->emplace(keyOf(*rows[i]), i).second)
            return false;
    return true;
}
} // namespace

void QAVOutlineTreeModel::merge(QAVOutlineNode& node, QAVOutlineNode& fresh, const QSet<DVDOID>& changed,
                                bool everyChanged)
{
    const QModelIndex parentIndex = indexForNode(&node);
    auto& rows = node.children;
    auto& wanted = fresh.children;
    std::map<RowKey, size_t> wantedAt, rowAt;
    bool inPlace = keysUnique(wanted, &wantedAt) && keysUnique(rows, &rowAt);
    if (inPlace) {
        // The rows that stay must stand in the same order (a moved row is the rare case of a drag
        // within a folder: its list is then made again).
        size_t last = 0;
        bool first = true;
        for (const auto& row : rows) {
            const auto found = wantedAt.find(keyOf(*row));
            if (found == wantedAt.end())
                continue;
            if (!first && found->second < last) {
                inPlace = false;
                break;
            }
            last = found->second;
            first = false;
        }
    }
    if (!inPlace) {
        if (!rows.empty()) {
            beginRemoveRows(parentIndex, 0, int(rows.size()) - 1);
            rows.clear();
            endRemoveRows();
        }
        if (!wanted.empty()) {
            beginInsertRows(parentIndex, 0, int(wanted.size()) - 1);
            rows = std::move(wanted);
            for (size_t i = 0; i < rows.size(); ++i) {
                rows[i]->parent = &node;
                rows[i]->rowHint = int(i);
            }
            endInsertRows();
        }
        return;
    }
    // Rows gone, from the end so that the places of those before stay; each run told at once.
    for (size_t end = rows.size(); end > 0;) {
        if (wantedAt.count(keyOf(*rows[end - 1]))) {
            --end;
            continue;
        }
        size_t begin = end - 1;
        while (begin > 0 && !wantedAt.count(keyOf(*rows[begin - 1])))
            --begin;
        beginRemoveRows(parentIndex, int(begin), int(end) - 1);
        rows.erase(rows.begin() + long(begin), rows.begin() + long(end));
        endRemoveRows();
        end = begin;
    }
    // New rows put in: after the removals the kept rows are the wanted ones in order, so walking both
    // lists, each wanted row that is not the next kept one is new.
    for (size_t i = 0; i < wanted.size();) {
        if (i < rows.size() && keyOf(*rows[i]) == keyOf(*wanted[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < wanted.size() && !rowAt.count(keyOf(*wanted[end])))
            ++end;
        beginInsertRows(parentIndex, int(i), int(end) - 1);
        for (size_t k = i; k < end; ++k) {
            wanted[k]->parent = &node;
            rows.insert(rows.begin() + long(k), std::move(wanted[k]));
        }
        for (size_t k = i; k < rows.size(); ++k)
            rows[k]->rowHint = int(k);
        endInsertRows();
        i = end;
    }
    // The rows that stayed: those whose object changed are told of (each run of them at once: a view
    // measures every row it is told of again), and their own rows are merged in turn.
    size_t changedFrom = rows.size();
    const auto tell = [&](size_t end) {
        if (changedFrom < end)
            emit dataChanged(indexForNode(rows[changedFrom].get()), indexForNode(rows[end - 1].get()));
        changedFrom = rows.size();
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        QAVOutlineNode& row = *rows[i];
        bool shownChanged = false;
        if (wanted[i]) {
            shownChanged = everyChanged || changed.contains(row.oid) || changed.contains(wanted[i]->dataOID) ||
                           row.dataOID != wanted[i]->dataOID || row.label != wanted[i]->label;
            row.dataOID = wanted[i]->dataOID;
            row.label = wanted[i]->label;
        }
        if (shownChanged && changedFrom == rows.size())
            changedFrom = i;
        else if (!shownChanged)
            tell(i);
        if (wanted[i])
            merge(row, *wanted[i], changed, everyChanged);
    }
    tell(rows.size());
}

void QAVOutlineTreeModel::rebuild(const QSet<DVDOID>& changed, bool everyChanged)
{
    ++m_rebuilds;
    QAVOutlineNode fresh;
    m_editor.buildTree(fresh);
    merge(m_root, fresh, changed, everyChanged);
}

bool QAVOutlineTreeModel::addRowsInPlace(const std::vector<std::pair<DVDOID, DVDOID>>& folderAndChild,
                                         const QSet<DVDOID>& changed)
{
    VEZIProject* project = m_editor.project();
    if (!project || m_root.children.empty())
        return false;
    MethodsFromInterfaceLayer ui(*project);
    struct Put {
        QAVOutlineNode* folder;
        uint32_t at;
        std::unique_ptr<QAVOutlineNode> row;
    };
    std::vector<Put> puts;
    std::map<QAVOutlineNode*, size_t> addedTo;
    for (const auto& [folder, child] : folderAndChild) {
        QAVOutlineNode* folderRow = nullptr;
        for (const auto& row : m_root.children)
            if (row->oid == folder && !row->label.isEmpty())
                folderRow = row.get();
        if (!folderRow)
            return false;
        std::unique_ptr<QAVOutlineNode> row = m_editor.rowForAddedChild(folder, child);
        const uint32_t at = ui.getChildIndexByID(folder, child);
        if (!row || at == Tarnelobject::kNotFound)
            return false;
        puts.push_back({folderRow, at, std::move(row)});
        ++addedTo[folderRow];
    }
    // Every child of each folder is a row once the added ones are in, each added one at a place of its own.
    for (const auto& [folderRow, count] : addedTo)
        if (folderRow->children.size() + count != ui.getNumChildren(folderRow->oid))
            return false;
    std::sort(puts.begin(), puts.end(), [](const Put& a, const Put& b) {
        return a.folder != b.folder ? std::less<>()(a.folder, b.folder) : a.at < b.at;
    });
    for (size_t i = 1; i < puts.size(); ++i)
        if (puts[i].folder == puts[i - 1].folder && puts[i].at == puts[i - 1].at)
            return false;
    // In the order of their places, each row stands after the rows that stay before it and the added ones
    // already in.
    for (Put& put : puts) {
        auto& rows = put.folder->children;
        beginInsertRows(indexForNode(put.folder), int(put.at), int(put.at));
        put.row->parent = put.folder;
        rows.insert(rows.begin() + long(put.at), std::move(put.row));
        for (size_t k = put.at; k < rows.size(); ++k)
            rows[k]->rowHint = int(k);
        endInsertRows();
    }
    if (changed.isEmpty())
        return true;
    std::function<void(const QAVOutlineNode&)> tell = [&](const QAVOutlineNode& node) {
        for (const auto& row : node.children) {
            if (changed.contains(row->oid) || changed.contains(row->dataOID)) {
                const QModelIndex at = indexForNode(row.get());
                emit dataChanged(at, at);
            }
            tell(*row);
        }
    };
    tell(m_root);
    return true;
}

QAVOutlineNode* QAVOutlineTreeModel::nodeForIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<QAVOutlineNode*>(index.internalPointer()) : nullptr;
}

QModelIndex QAVOutlineTreeModel::indexForNode(const QAVOutlineNode* node) const
{
    if (!node || node == &m_root || !node->parent)
        return {};
    return createIndex(node->indexInParent(), 0, const_cast<QAVOutlineNode*>(node));
}

QModelIndex QAVOutlineTreeModel::indexForOID(DVDOID oid) const
{
    std::function<const QAVOutlineNode*(const QAVOutlineNode&)> find = [&](const QAVOutlineNode& n) -> const QAVOutlineNode* {
        for (const auto& c : n.children) {
            if (c->oid == oid)
                return c.get();
        }
        for (const auto& c : n.children) {
            if (c->dataOID == oid)
                return c.get();
            if (const QAVOutlineNode* f = find(*c))
                return f;
        }
        return nullptr;
    };
    if (!isValidOID(oid))
        return {};
    return indexForNode(find(m_root));
}

QModelIndex QAVOutlineTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const QAVOutlineNode* p = parent.isValid() ? nodeForIndex(parent) : &m_root;
    if (!p || column != 0 || row < 0 || size_t(row) >= p->children.size())
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex QAVOutlineTreeModel::parent(const QModelIndex& child) const
{
    const QAVOutlineNode* n = nodeForIndex(child);
    return n ? indexForNode(n->parent) : QModelIndex();
}

int QAVOutlineTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const QAVOutlineNode* p = parent.isValid() ? nodeForIndex(parent) : &m_root;
    return p ? int(p->children.size()) : 0;
}

QVariant QAVOutlineTreeModel::data(const QModelIndex& index, int role) const
{
    const QAVOutlineNode* n = nodeForIndex(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_editor.displayName(*n);
    case Qt::DecorationRole: {
        const QPixmap p = m_editor.iconForNode(*n);
        return p.isNull() ? QVariant() : QVariant(p);
    }
    case Qt::ToolTipRole: {
        VEZIProject* project = m_editor.project();
        return project && n->label.isEmpty() ? QVariant(QAVAdditions::toolTipForOID(*project, n->dataOID)) : QVariant();
    }
    case Qt::ForegroundRole: {
        VEZIProject* project = m_editor.project();
        if (project && n->label.isEmpty() && !MethodsFromInterfaceLayer(*project).isValid(n->dataOID))
            return QColor(Qt::red);
        return {};
    }
    case Qt::FontRole:
        if (m_editor.isStruckThrough(*n)) {
            QFont f;
            f.setStrikeOut(true);
            return f;
        }
        return {};
    case NorvItemIdentityRole:
        return QVariant::fromValue<qulonglong>(n->oid ? n->oid : qulonglong(n->classID));
    default:
        return {};
    }
}

bool QAVOutlineTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const QAVOutlineNode* n = nodeForIndex(index);
    if (!n || role != Qt::EditRole)
        return false;
    const bool renamed = m_editor.renameNode(*n, value.typeId() == QMetaType::QString ? value.toString() : QString());
    if (!renamed)
        emit dataChanged(index, index); // a refused name shows the old one again
    return renamed;
}

Qt::ItemFlags QAVOutlineTreeModel::flags(const QModelIndex& index) const
{
    const QAVOutlineNode* n = nodeForIndex(index);
    if (!n)
        return Qt::ItemIsDropEnabled;
    if (n->selectRename < 0 || n->selectRenameOf != n->dataOID) {
        ++m_flagsLookups;
        n->selectRename = int8_t((m_editor.shouldSelectItem(*n) ? 1 : 0) |
                                 (n->label.isEmpty() && m_editor.canPerformAction(QAVActionRename, n->dataOID) ? 2 : 0));
        n->selectRenameOf = n->dataOID;
    }
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (n->selectRename & 1)
        f |= Qt::ItemIsSelectable;
    if (n->selectRename & 2)
        f |= Qt::ItemIsEditable;
    return f;
}

Qt::DropActions QAVOutlineTreeModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::LinkAction | Qt::CopyAction;
}

Qt::DropActions QAVOutlineTreeModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::LinkAction | Qt::CopyAction;
}

QStringList QAVOutlineTreeModel::mimeTypes() const
{
    return {VEZIDragDropProjectItemsPboardType, QStringLiteral("text/uri-list")};
}

QMimeData* QAVOutlineTreeModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QAVOutlineNode*> nodes;
    for (const QModelIndex& i : indexes)
        if (QAVOutlineNode* n = nodeForIndex(i); n && !nodes.contains(n))
            nodes << n;
    // A drag carries its rows top to bottom, whichever was clicked last.
    const auto path = [](const QAVOutlineNode* n) {
        std::vector<int> p;
        for (; n && n->parent; n = n->parent)
            p.insert(p.begin(), n->indexInParent());
        return p;
    };
    std::stable_sort(nodes.begin(), nodes.end(), [&](const QAVOutlineNode* a, const QAVOutlineNode* b) { return path(a) < path(b); });
    return m_editor.writeItems(nodes);
}

bool QAVOutlineTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                          const QModelIndex& parent) const
{
    return data && m_editor.validateDrop(*data, nodeForIndex(parent), row) != QAVDragNone;
}

bool QAVOutlineTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent)
{
    if (!data || m_editor.validateDrop(*data, nodeForIndex(parent), row) == QAVDragNone)
        return false;
    m_editor.acceptDrop(*data, nodeForIndex(parent), row);
    // The model's own messages rebuild the rows; the view must not remove the dragged rows.
    return false;
}

// ---- Editor ----

QAVProjectOutlineEditor::QAVProjectOutlineEditor(const QString& moduleNibName) : QAVProjectEditorModule(moduleNibName)
{
    m_model = std::make_unique<QAVOutlineTreeModel>(*this);
    registerAction(QStringLiteral("renameItem:"), [this](QObject*) { renameItem(); });
    registerAction(QStringLiteral("makeFirstPlay:"), [this](QObject*) { makeFirstPlay(); });
}

QAVProjectOutlineEditor::~QAVProjectOutlineEditor()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    VEZISelectionCollector::cancelDeliveries(this);
    observeProject(nullptr, false);
    m_observers.clear();
    if (m_outlineView) {
        m_outlineView->setOutlineDelegate(nullptr);
        m_outlineView->setDataSource(nullptr);
        m_outlineView->setModel(nullptr);
    }
}

QString QAVProjectOutlineEditor::localizedText(const QString& table, const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, table);
}

void QAVProjectOutlineEditor::beep() const
{
    VEZIShellPanels::shared().beep();
}

QPixmap QAVProjectOutlineEditor::imageForSlice(int index)
{
    return index < 0 ? QPixmap() : KestraneTheme::image(KestraneTheme::kOutlineImages, index);
}

QPixmap QAVProjectOutlineEditor::imageForItem(VEZIProject& project, DVDOID oid)
{
    MethodsFromInterfaceLayer ui(project);
    switch (ui.getClassID(oid)) {
    case eDVDDisk_CLASSID: return imageForSlice(0);
    case eDVDLanguage_CLASSID: return imageForSlice(11);
    case eDVDTrack_CLASSID: return imageForSlice(4);
    case eDVDSlideShow_CLASSID: return imageForSlice(24);
    case eDVDScript_CLASSID: return imageForSlice(9);
    case eDVDStory_CLASSID: return imageForSlice(5);
    case eDVDLanguageFolder_CLASSID: return imageForSlice(10);
    case eDVDTrackFolder_CLASSID: return imageForSlice(3);
    case eDVDSlideShowFolder_CLASSID: return imageForSlice(6);
    case eDVDMenuContainer_CLASSID: return imageForSlice(1);
    case eDVDScriptFolder_CLASSID: return imageForSlice(8);
    case eDVDMenu_CLASSID: return imageForSlice(DVDMenuInterface(project).isLayeredMenu(oid) ? 17 : 2);
    case eDVDVideoTitleSet_CLASSID: return imageForSlice(26);
    default: return {};
    }
}

namespace {
constexpr int kFirstPlayMenuItemTag = 999;
} // namespace

bool QAVProjectOutlineEditor::loadView()
{
    m_outlineView = new NorvExtendedOutlineView;
    m_outlineView->setObjectName(moduleNibName());
    m_outlineView->setHeaderHidden(true);
    m_outlineView->setFrameShape(QFrame::NoFrame);
    m_outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outlineView->setDragDropMode(QAbstractItemView::DragDrop);
    m_outlineView->setDragEnabled(true);
    m_outlineView->setAcceptDrops(true);
    m_outlineView->setDropIndicatorShown(true);
    m_outlineView->setEditTriggers(QAbstractItemView::NoEditTriggers); // slow click and Return edit
    m_outlineView->setOptionClickCausesEditing(true);
    m_outlineView->setEndAllEditingWhenCellEndsEditing(true);
    m_outlineView->setAllowsItemDeletionByKeystroke(true);
    m_outlineView->setAllowsEditCancellation(true);
    m_outlineView->setTextElideMode(Qt::ElideRight);
    // The outline column's cell: the item's icon left of its editable, tail-truncated name, in the view's font.
    auto* cell = new ImageAndTextCell(m_outlineView);
    cell->setImageForRow([](const QModelIndex& index) { return index.data(Qt::DecorationRole).value<QPixmap>(); });
    m_outlineView->setItemDelegateForColumn(0, cell);
    m_outlineView->setModel(m_model.get());
    // A collapsed outline that opens (its divider dragged, the outlines swapped) makes its put-off rows
    // before it is painted.
    m_outlineView->installEventFilter(new PutOffReloadTrigger(m_outlineView, [this] {
        if (!isCollapsedInShownWindow())
            reloadIfPutOff();
    }));
    m_outlineView->setDataSource(this);
    m_outlineView->setOutlineDelegate(this);
    m_observers.add(NorvOutlineViewSelectionDidChangeNotification, m_outlineView,
                    [this](const Platform::Notification& note) {
                        selectionDidChange(note.userInfo.value(QStringLiteral("wasSelectedForContextMenu")).toBool());
                    });
    QObject::connect(m_outlineView, &QTreeView::expanded, m_outlineView, [this](const QModelIndex& i) {
        if (QAVOutlineNode* n = m_model->nodeForIndex(i))
            m_expanded.insert(n->oid);
    });
    QObject::connect(m_outlineView, &QTreeView::collapsed, m_outlineView, [this](const QModelIndex& i) {
        if (QAVOutlineNode* n = m_model->nodeForIndex(i))
            m_expanded.remove(n->oid);
    });
    // The rows' context menu: the outline's commands, each enabled as its own check answers when
    // the menu opens; the first-play item (tag 999) is fitted to the row by menuForEvent.
    auto* rowMenu = new QMenu(m_outlineView);
    const std::pair<const char*, const char*> rowItems[] = {
        {"OutlineOpenMenuItem", "editSelectedItem:"}, {nullptr, nullptr},
        {"OutlineRenameMenuItem", "renameItem:"},     {"OutlineDuplicateMenuItem", "duplicate:"},
        {"OutlineDeleteMenuItem", "delete:"},         {nullptr, nullptr},
        {"OutlineFirstPlayMenuItem", "makeFirstPlay:"},
    };
    for (const auto& [titleKey, action] : rowItems) {
        if (!titleKey) {
            rowMenu->addSeparator();
            continue;
        }
        QAction* item = rowMenu->addAction(localizedText(QStringLiteral("ProjectOutline"), QString::fromLatin1(titleKey)));
        NorvSetActionName(item, QString::fromLatin1(action));
        if (action == std::string_view("makeFirstPlay:"))
            item->setProperty("tag", kFirstPlayMenuItemTag);
        QObject::connect(item, &QAction::triggered, rowMenu, [this, item] {
            // The disc's item opens its choices instead.
            if (!item->menu())
                performAction(NorvActionName(item), item);
        });
    }
    QObject::connect(rowMenu, &QMenu::aboutToShow, rowMenu, [this, rowMenu] {
        for (QAction* item : rowMenu->actions())
            if (!item->isSeparator() && !item->menu())
                item->setEnabled(validateLocalUserInterfaceItem(item));
    });
    m_outlineView->setMenu(rowMenu);
    m_rowMenu = rowMenu;
    // A double click opens the clicked object in its editor (a track in the track editor).
    QObject::connect(m_outlineView, &QAbstractItemView::doubleClicked, m_outlineView,
                     [this](const QModelIndex&) { editSelectedItem(); });
    setView(m_outlineView);
    reloadNow();
    return true;
}

QString QAVProjectOutlineEditor::zoomMenuLabel() const
{
    return localizedText(QStringLiteral("ProjectOutline"), QStringLiteral("ZoomMenuLabel"));
}

QSize QAVProjectOutlineEditor::viewMinSize()
{
    // Three rows of width 100, the same for every outline.
    static const QSize size = [this] {
        const int row = m_outlineView ? std::max(m_outlineView->rowHeight(), 16) : 18;
        return QSize(100, 3 * row + 2);
    }();
    return size;
}

QString QAVProjectOutlineEditor::displayName(const QAVOutlineNode& node) const
{
    if (!node.label.isEmpty())
        return node.label;
    VEZIProject* p = project();
    return p ? MethodsFromInterfaceLayer(*p).getPropertyName(node.dataOID) : QString();
}

QPixmap QAVProjectOutlineEditor::iconForNode(const QAVOutlineNode& node) const
{
    VEZIProject* p = project();
    return p ? imageForItem(*p, node.dataOID) : QPixmap();
}

DVDOID QAVProjectOutlineEditor::dataItemFromOutlineItem(const QModelIndex& index) const
{
    const QAVOutlineNode* n = m_model->nodeForIndex(index);
    return n ? n->dataOID : 0;
}

std::optional<VEZIProjectItem> QAVProjectOutlineEditor::projectItemFromOutlineItem(const QModelIndex& index) const
{
    VEZIProject* p = project();
    const DVDOID oid = dataItemFromOutlineItem(index);
    if (!p || !isValidOID(oid))
        return std::nullopt;
    return VEZIProjectItem::projectItemFromOID(oid, *p);
}

bool QAVProjectOutlineEditor::shouldSelectItem(const QAVOutlineNode& node) const
{
    return canPerformAction(QAVActionSelect, node.dataOID);
}

QList<DVDOID> QAVProjectOutlineEditor::selectedObjects() const
{
    QList<DVDOID> oids;
    if (!m_outlineView)
        return oids;
    const_cast<QAVProjectOutlineEditor*>(this)->reloadIfPutOff();
    for (const QModelIndex& i : m_outlineView->selectedItems())
        if (const DVDOID oid = dataItemFromOutlineItem(i); isValidOID(oid))
            oids << oid;
    return oids;
}

QList<VEZIProjectItem> QAVProjectOutlineEditor::selectedProjectItems() const
{
    QList<VEZIProjectItem> items;
    if (!m_outlineView)
        return items;
    for (const QModelIndex& i : m_outlineView->selectedItems())
        if (auto item = projectItemFromOutlineItem(i))
            items << *item;
    return items;
}

QAVOutlineNode* QAVProjectOutlineEditor::selectedNode() const
{
    return m_outlineView ? m_model->nodeForIndex(m_outlineView->selectedItem()) : nullptr;
}

QAVOutlineModule* QAVProjectOutlineEditor::enclosingOutlineModule() const
{
    for (NorvModule* m = supermodule(); m; m = m->supermodule())
        if (auto* outline = dynamic_cast<QAVOutlineModule*>(m))
            return outline;
    return nullptr;
}

bool QAVProjectOutlineEditor::isActiveOutlineEditor() const
{
    QAVOutlineModule* outline = enclosingOutlineModule();
    return outline && outline->activeOutlineEditor() == this;
}

// ---- Commands ----

void QAVProjectOutlineEditor::renameItem()
{
    const DVDOID oid = selectedOID();
    if (!m_outlineView || !isValidOID(oid) || !canPerformAction(QAVActionRename, oid)) {
        beep();
        return;
    }
    m_outlineView->edit(m_outlineView->selectedItem());
}

void QAVProjectOutlineEditor::makeFirstPlay()
{
    VEZIProject* p = project();
    const DVDOID oid = selectedOID();
    if (p && canPerformAction(QAVActionFirstPlay, oid))
        DVDDiskInterface(*p).setDiskStartupAction(oid);
}

bool QAVProjectOutlineEditor::validateLocalUserInterfaceItem(QAction* item)
{
    const QString action = NorvActionName(item);
    if (action == QStringLiteral("makeFirstPlay:"))
        return canPerformAction(QAVActionFirstPlay, selectedOID());
    if (action == QStringLiteral("renameItem:"))
        return canPerformAction(QAVActionRename, selectedOID());
    if (action == QStringLiteral("duplicate:")) {
        for (DVDOID oid : selectedObjects())
            if (canPerformAction(QAVActionDuplicate, oid))
                return true;
        return false;
    }
    return QAVProjectEditorModule::validateLocalUserInterfaceItem(item);
}

bool QAVProjectOutlineEditor::renameNode(const QAVOutlineNode& node, const QString& name)
{
    VEZIProject* p = project();
    if (!p || name.isEmpty() || !node.label.isEmpty() || !canPerformAction(QAVActionRename, node.dataOID))
        return false;
    DVDUndoManager* undo = p->getUndoManager();
    if (undo)
        undo->splitIfNotInFrame();
    const bool renamed = MethodsFromInterfaceLayer(*p).setPropertyName(node.dataOID, name);
    if (undo)
        undo->splitIfNotInFrame();
    return renamed;
}

void QAVProjectOutlineEditor::deleteSelection()
{
    VEZIProject* p = project();
    const QList<DVDOID> oids = selectedObjects();
    if (!p || oids.isEmpty())
        return;
    // The batch is seeded before the rows go: the row that follows them takes the selection.
    selectionCollector();
    if (m_outlineView && m_outlineView->isEditing())
        m_outlineView->closePersistentEditor(m_outlineView->currentIndex());
    DVDUndoManager* undo = p->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(localizedText(QStringLiteral("ProjectOutline"), QStringLiteral("DeleteItemsAction"))) : 0;
    const int deleted = deleteObjects(oids);
    if (undo)
        undo->closeUndoFrame(frame);
    if (deleted == 0) {
        beep();
        return;
    }
    m_deletingSelection = true;
    reloadNow();
    m_deletingSelection = false;
}

bool QAVProjectOutlineEditor::deleteObject(DVDOID oid)
{
    VEZIProjectDocument* document = projectDocument();
    if (!document || !document->project() || !canPerformAction(QAVActionDelete, oid))
        return false;
    DVDDeleteDataCommand::createDeleteCommand(document->sharedProject(), oid)->execute();
    return document->project()->getObjectByID(oid) == nullptr;
}

// ---- Drags ----

QMimeData* QAVProjectOutlineEditor::writeItems(const QList<QAVOutlineNode*>& nodes) const
{
    VEZIProject* p = project();
    if (!p || nodes.isEmpty())
        return nullptr;
    QList<VEZIProjectItem> items;
    for (const QAVOutlineNode* n : nodes)
        if (auto item = VEZIProjectItem::projectItemFromOID(n->dataOID, *p))
            items << *item;
    if (items.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    VEZIProjectItem::writeToMimeData(*data, items);
    data->setData(QAVOutlineSourceMimeType, QByteArray::number(quintptr(this)));
    return data;
}

bool QAVProjectOutlineEditor::dragStartedHere(const QMimeData& data) const
{
    return data.data(QAVOutlineSourceMimeType) == QByteArray::number(quintptr(this));
}

// ---- Rebuilding ----

VEZISelectionCollector& QAVProjectOutlineEditor::selectionCollector()
{
    if (m_collector)
        return *m_collector;
    m_collector = VEZISelectionCollector::collectorWithParent(this);
    if (m_outlineView && !m_reloadPutOff) {
        QList<DVDOID> selected;
        for (const QModelIndex& i : m_outlineView->selectedItems())
            if (const QAVOutlineNode* n = m_model->nodeForIndex(i); n && isValidOID(n->dataOID))
                selected << n->dataOID;
        m_collector->addSelectedItemArray(selected);
        const auto allowed = [this](const QModelIndex& i) {
            const QAVOutlineNode* n = m_model->nodeForIndex(i);
            return n && shouldSelectItem(*n);
        };
        if (const QAVOutlineNode* next =
                m_model->nodeForIndex(QAVAdditions::itemToSelectAfterDeletingSelection(m_outlineView, allowed)))
            m_collector->setItemToSelectAfterDeleting(next->dataOID);
    }
    if (!isAutoselectionEnabled())
        m_collector->preventSelectionChanges(true);
    return *m_collector;
}

void QAVProjectOutlineEditor::updateWithSelectionCollector(VEZISelectionCollector& collector)
{
    // A batch the outline applied already (a reload asked for at once) is not applied twice.
    if (&collector == m_collector.get())
        reloadNow();
}

void QAVProjectOutlineEditor::disableAutoselection()
{
    QAVProjectEditorModule::disableAutoselection();
    selectionCollector().preventSelectionChanges(true);
}

void QAVProjectOutlineEditor::setNeedsReload(DVDOID changed)
{
    VEZISelectionCollector& collector = selectionCollector();
    if (isValidOID(changed))
        collector.addReloadItem(changed);
    else
        m_everyChanged = true;
}

bool QAVProjectOutlineEditor::isCollapsedInShownWindow() const
{
    const QWidget* window = m_outlineView ? m_outlineView->window() : nullptr;
    return window && window->isVisible() &&
           (!m_outlineView->isVisible() || m_outlineView->width() <= 0 || m_outlineView->height() <= 0);
}

void QAVProjectOutlineEditor::reloadNow()
{
    if (!m_outlineView) {
        m_collector.reset();
        return;
    }
    // Nobody sees the rows of a collapsed outline: they are made when it opens (what changed meanwhile
    // is kept), so a disc of many menus does not rebuild them at every change.
    if (isCollapsedInShownWindow()) {
        m_reloadPutOff = true;
        return;
    }
    reload();
}

void QAVProjectOutlineEditor::reloadIfPutOff()
{
    if (m_reloadPutOff && m_outlineView)
        reload();
}

void QAVProjectOutlineEditor::reload()
{
    m_reloadPutOff = false;
    const std::shared_ptr<VEZISelectionCollector> collector = std::exchange(m_collector, nullptr);
    const QSet<DVDOID> expanded = m_expanded;
    m_ignoreOutlineSelection = true;
    const QList<DVDOID> selection = selectedObjects();
    const QSet<DVDOID> changed = collector ? collector->reloadItems() : QSet<DVDOID>();
    const bool everyChanged = std::exchange(m_everyChanged, false);
    const auto addedRows = std::exchange(m_addedRows, {});
    // A turn that only added children to folders and changed objects' properties puts the new rows in
    // and tells the changed ones: the rows of a disc of a thousand menus are not made again for one more.
    const bool inPlace = !everyChanged && !m_structureChanged && rowsFollowChildLists() &&
                         m_model->addRowsInPlace(addedRows, changed);
    if (!inPlace)
        m_model->rebuild(changed, everyChanged);
    m_structureChanged = false;
    std::function<void(const QAVOutlineNode&)> expand = [&](const QAVOutlineNode& n) {
        for (const auto& c : n.children) {
            if (expanded.contains(c->oid))
                m_outlineView->expand(m_model->indexForNode(c.get()));
            expand(*c);
        }
    };
    expand(*m_model->root());
    m_expanded = expanded;
    // The project's selection heard while the rows were put off, followed now that they are there.
    if (auto note = std::exchange(m_putOffProjectSelection, std::nullopt))
        projectSelectionDidChange(*note);
    if (!collector) {
        if (m_outlineView->selectedItems().isEmpty() && !selection.isEmpty())
            selectOIDs(selection);
        m_ignoreOutlineSelection = false;
        return;
    }
    // The selection after the batch, in the outline the author works in (the one with its window's
    // keyboard, or whose own delete ran): what the turn added (unless a burst of changes holds the
    // selection), else the selection the turn began with less what it deleted, else the row that
    // followed the deleted ones, else the first row. An outline that only watched the changes keeps
    // what it shows selected. The project hears of a selection that differs from the one the turn
    // began with.
    const bool working = m_deletingSelection ||
                         (isActiveOutlineEditor() && m_outlineView->window()->focusWidget() == m_outlineView.data());
    const auto shown = [this](DVDOID oid) {
        const QAVOutlineNode* n = m_model->nodeForIndex(m_model->indexForOID(oid));
        return n && shouldSelectItem(*n);
    };
    // What the turn moved (a row dropped elsewhere in its folder, an item taken to another title set):
    // an outline that opens moved rows shows each of them (what holds it opens), and a moved row that
    // was selected as the turn began is the selection again, though its row was made anew elsewhere.
    QSet<DVDOID> moved;
    for (DVDOID oid : collector->movedItems()) {
        const QModelIndex i = m_model->indexForOID(oid);
        if (!i.isValid())
            continue;
        if (opensMovedRows())
            for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
                m_outlineView->expand(p);
        if (const DVDOID data = dataItemFromOutlineItem(i); isValidOID(data))
            moved.insert(data);
    }
    const bool held = collector->selectionChangesPrevented();
    QList<DVDOID> added;
    if (working && !held)
        for (DVDOID oid : collector->addedItems())
            if (shown(oid))
                added << oid;
    if (!added.isEmpty()) {
        std::sort(added.begin(), added.end(), [this](DVDOID a, DVDOID b) {
            return m_outlineView->rowForItem(m_model->indexForOID(a)) < m_outlineView->rowForItem(m_model->indexForOID(b));
        });
        selectOIDs(added);
    }
    const QList<DVDOID> selectedNow = selectedObjects();
    const QSet<DVDOID> began = collector->selectedItems();
    const bool movedLost = added.isEmpty() && std::any_of(began.begin(), began.end(), [&](DVDOID oid) {
                               return moved.contains(oid) && !selectedNow.contains(oid);
                           });
    if (movedLost) {
        // The selection the turn began with, less what it deleted; a row selected on the way (the
        // drop's target) is not kept.
        QList<DVDOID> kept;
        for (DVDOID oid : selection)
            if (began.contains(oid) && shown(oid))
                kept << oid;
        for (DVDOID oid : began)
            if (!kept.contains(oid) && shown(oid))
                kept << oid;
        m_outlineView->clearSelection();
        selectOIDs(kept);
    } else if (m_outlineView->selectedItems().isEmpty()) {
        // The rows made again (a folder reordered) lose their selection in the view: it is put back.
        QList<DVDOID> kept;
        for (DVDOID oid : selection)
            if (!collector->deletedItems().contains(oid))
                kept << oid;
        for (DVDOID oid : collector->selectedItems())
            if (!kept.contains(oid) && shown(oid))
                kept << oid;
        selectOIDs(kept);
    }
    if (working && m_outlineView->selectedItems().isEmpty()) {
        if (const DVDOID next = collector->itemToSelectAfterDeleting(); shown(next))
            selectOIDs({next});
        else if (m_outlineView->numberOfRows() > 0)
            m_outlineView->selectRows({0}, false, true);
    }
    m_ignoreOutlineSelection = false;
    if (!working || held)
        return;
    const QList<DVDOID> now = selectedObjects();
    if (QSet<DVDOID>(now.begin(), now.end()) == collector->originalSelectedItems())
        return;
    selectionDidChange(false);
    if (!now.isEmpty())
        if (const QModelIndex row = m_model->indexForOID(now.last()); row.isValid())
            m_outlineView->scrollTo(row, QAbstractItemView::PositionAtCenter);
}

bool QAVProjectOutlineEditor::isExpandedOID(DVDOID oid) const
{
    return m_expanded.contains(oid);
}

void QAVProjectOutlineEditor::setExpandedOID(DVDOID oid, bool expanded)
{
    if (expanded)
        m_expanded.insert(oid);
    else
        m_expanded.remove(oid);
    if (m_outlineView) {
        reloadIfPutOff();
        const QModelIndex i = m_model->indexForOID(oid);
        if (i.isValid())
            m_outlineView->setExpanded(i, expanded);
    }
}

// ---- Selection ----

void QAVProjectOutlineEditor::selectOIDs(const QList<DVDOID>& oids)
{
    if (!m_outlineView)
        return;
    reloadIfPutOff();
    // The last object becomes the selected row (the one clicked last).
    QList<int> rows;
    for (auto it = oids.cbegin(); it != oids.cend(); ++it) {
        QModelIndex i = m_model->indexForOID(*it);
        if (!i.isValid())
            continue;
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
            m_outlineView->expand(p);
        const int row = m_outlineView->rowForItem(i);
        if (row >= 0)
            rows << row;
    }
    const bool was = m_ignoreOutlineSelection;
    m_ignoreOutlineSelection = true;
    if (!rows.isEmpty())
        m_outlineView->selectRows(rows, false, true);
    m_ignoreOutlineSelection = was;
}

void QAVProjectOutlineEditor::selectionDidChange(bool forContextMenu)
{
    if (m_ignoreOutlineSelection && !forContextMenu)
        return;
    VEZIProjectDocument* document = projectDocument();
    if (!document)
        return;
    if (selectedObjects().isEmpty()) {
        if (m_outlineView && m_outlineView->numberOfRows() > 0)
            m_outlineView->selectRows({0}, false, false);
        return;
    }
    const QList<DVDOID> selection = selectedObjects();
    m_ignoreProjectSelection = true;
    if (selection.size() == 1 && !isValidObject(selection.first()))
        postSelectionChange(); // offers to relink missing files first
    else
        document->selectItems(selection, selection.last());
    m_ignoreProjectSelection = false;
}

void QAVProjectOutlineEditor::projectSelectionDidChange(const Platform::Notification& note)
{
    VEZIProject* p = project();
    if (m_ignoreProjectSelection || ignoreProjectSelectionDidChange() || !p)
        return;
    if (m_reloadPutOff) {
        m_putOffProjectSelection = note;
        return;
    }
    const QList<DVDOID> oids =
        VEZIProjectItem::oidsFromPropertyListRepresentation(note.userInfo.value(VEZISelectionArrayKey), *p);
    QList<DVDOID> shown;
    for (DVDOID oid : oids)
        if (isValidOID(oid) && m_model->indexForOID(oid).isValid())
            shown << oid;
    if (shown.isEmpty())
        return;
    selectOIDs(shown);
}

// ---- Outline view delegate ----

bool QAVProjectOutlineEditor::outlineViewShouldSelectItem(NorvExtendedOutlineView*, const QModelIndex& index)
{
    const QAVOutlineNode* n = m_model->nodeForIndex(index);
    return n && shouldSelectItem(*n);
}

QString QAVProjectOutlineEditor::outlineViewTooltipForItem(NorvExtendedOutlineView*, const QModelIndex& index)
{
    VEZIProject* p = project();
    const QAVOutlineNode* n = m_model->nodeForIndex(index);
    if (!p || !n || !n->label.isEmpty())
        return QString();
    return QAVAdditions::toolTipForOID(*p, n->dataOID);
}

void QAVProjectOutlineEditor::outlineViewHandleReturnKey(NorvExtendedOutlineView* view, QKeyEvent*, bool)
{
    if (view->isEditing())
        return; // the editor ends itself on Return
    renameItem();
}

void QAVProjectOutlineEditor::outlineViewDeleteItems(NorvExtendedOutlineView*, const QModelIndexList&)
{
    deleteSelection();
}

QMenu* QAVProjectOutlineEditor::menuForEvent(QContextMenuEvent* event, QMenu* menu)
{
    m_contextClickedOID = 0;
    if (event && m_outlineView)
        if (const QAVOutlineNode* n = m_model->nodeForIndex(m_outlineView->indexAt(event->pos())))
            m_contextClickedOID = n->dataOID;
    VEZIProject* p = project();
    const DVDOID oid = selectedOID();
    if (!menu || !p || !isValidOID(oid))
        return menu;
    QAction* firstPlay = nullptr;
    for (QAction* item : menu->actions())
        if (item->property("tag").toInt() == kFirstPlayMenuItemTag)
            firstPlay = item;
    if (!firstPlay)
        return menu;
    if (QMenu* old = firstPlay->menu()) {
        firstPlay->setMenu(nullptr);
        old->deleteLater();
    }
    MethodsFromInterfaceLayer ui(*p);
    if (ui.getClassID(oid) == eDVDDisk_CLASSID) {
        // The disc: its start-up action chosen from the list of targets.
        firstPlay->setCheckable(false);
        firstPlay->setEnabled(true);
        if (DVDProperty* property = ui.getPropertyByPersname(oid, QStringLiteral("StartupAction(JumpTo)"))) {
            auto* choices = new DVDChoiceListMenu(oid, p, property, DVDChoiceListMenu::Action(), {}, menu);
            choices->setTitle(firstPlay->text());
            firstPlay->setMenu(choices);
        }
    } else {
        firstPlay->setCheckable(true);
        firstPlay->setChecked(DVDDiskInterface(*p).getDiskStartupAction() == oid);
    }
    return menu;
}

void QAVProjectOutlineEditor::projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document)
{
    QAVProjectEditorModule::projectDocumentDidChange(previous, document);
    if (previous)
        previous->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
    observeProject(document ? document->project() : nullptr, true);
    if (document) {
        document->addProjectObserver(m_observers, VEZISelectionDidChangeNotification,
                                     [this](const Platform::Notification& note) { projectSelectionDidChange(note); });
        m_expanded.clear();
        documentAttached();
    }
    reloadNow();
}

void QAVProjectOutlineEditor::observeProject(VEZIProject* project, bool on)
{
    // The model observers are a group of their own: the module's other observers (the view's
    // selection, complex changes, drop managers) stay when the project changes.
    m_projectObservers.clear();
    m_observed = nullptr;
    m_structureChanged = true;
    m_addedRows.clear();
    if (!on || !project)
        return;
    m_observed = project;
    MethodsFromInterfaceLayer ui(*project);
    // A change of an object's own properties reads its rows again; a change of what a folder holds is
    // the rows' structure, which the rebuild finds by itself (an added child's row alone is put in,
    // where the editor's rows follow the folders' lists).
    const auto changed = [this](const Platform::Notification& note) {
        const DVDOID source = DVDMessageHelper::getSourceInNotification(note);
        setNeedsReload(isValidOID(source) ? source : DVDOID(0));
    };
    // A child deleted from, or moved within, a folder: the batch learns of it (an object deleted and
    // put back in one turn, as a drag within the outline does, was moved, not added).
    const auto childChanged = [this, changed](const Platform::Notification& note, bool moved) {
        m_structureChanged = true;
        changed(note);
        if (DVDMessageHelper::notificationHasChildPropertyType(note))
            if (const DVDOID child = DVDMessageHelper::getOIDFromChildPropertyInNotification(note); isValidOID(child)) {
                if (moved)
                    selectionCollector().itemWasMoved(child);
                else
                    selectionCollector().itemWasDeleted(child);
            }
    };
    // What is added to a folder shows: the folder (and what holds it) opens at the reload.
    const auto added = [this](const Platform::Notification& note) {
        VEZIProject* p = m_observed;
        const DVDOID folder = DVDMessageHelper::getSourceInNotification(note);
        if (p && isValidOID(folder) && MethodsFromInterfaceLayer(*p).isArray(folder)) {
            MethodsFromInterfaceLayer ui(*p);
            for (DVDOID at = folder; isValidOID(at); at = ui.getParentID(at))
                m_expanded.insert(at);
        }
        const DVDOID child = DVDMessageHelper::notificationHasChildPropertyType(note)
                                 ? DVDMessageHelper::getOIDFromChildPropertyInNotification(note)
                                 : DVDOID(0);
        if (isValidOID(folder) && isValidOID(child))
            m_addedRows.emplace_back(folder, child);
        else
            m_structureChanged = true;
        setNeedsReload(isValidOID(folder) ? folder : DVDOID(0));
        if (isValidOID(child))
            selectionCollector().itemWasAdded(child);
    };
    for (int32_t cls : observedClassIDs()) {
        for (int32_t msg : std::initializer_list<int32_t>{kMsgPropertyChanged, eMESSAGE_VALIDITY_CHANGED})
            ui.addDVDClassObserver(m_projectObservers, changed, msg, cls);
        ui.addDVDClassObserver(m_projectObservers, [childChanged](const Platform::Notification& note) { childChanged(note, true); },
                               eMESSAGE_CHILD_MOVED, cls);
        ui.addDVDClassObserver(m_projectObservers, [childChanged](const Platform::Notification& note) { childChanged(note, false); },
                               eMESSAGE_CHILD_DELETED, cls);
        ui.addDVDClassObserver(m_projectObservers, added, eMESSAGE_CHILD_ADDED, cls);
    }
}
