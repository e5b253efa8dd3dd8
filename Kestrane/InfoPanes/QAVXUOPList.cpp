#include "InfoPanes/QAVXUOPList.h"

#include "DataObjects/Tools/DVDBitset.h"
#include "Runtime/Bundle.h"

#include <QKeyEvent>
#include <QTreeView>

namespace {

const char* const kOperationKeys[QAVXUOPList::kNumberOfOperations] = {
    "eCHS_VAL_UOP_TIME_SEARCH_PLAY",
    "eCHS_VAL_UOP_PTT_SEARCH_PLAY",
    "eCHS_VAL_UOP_TITLE_PLAY",
    "eCHS_VAL_UOP_STOP_PLAY",
    "eCHS_VAL_UOP_GO_UP",
    "eCHS_VAL_UOP_TIME_PTT_SEARCH",
    "eCHS_VAL_UOP_PREV_PROGRAM",
    "eCHS_VAL_UOP_NEXT_PROGRAM",
    "eCHS_VAL_UOP_FORWARD_SCAN",
    "eCHS_VAL_UOP_BACKWARD_SCAN",
    "eCHS_VAL_UOP_TITLE_MENU",
    "eCHS_VAL_UOP_ROOT_MENU",
    "eCHS_VAL_UOP_SUBPICTURE_MENU",
    "eCHS_VAL_UOP_AUDIO_MENU",
    "eCHS_VAL_UOP_ANGLE_MENU",
    "eCHS_VAL_UOP_PTT_MENU",
    "eCHS_VAL_UOP_RESUME_PLAY",
    "eCHS_VAL_UOP_BUTTON_SELECTION_ACTIVATION",
    "eCHS_VAL_UOP_STILL_OFF",
    "eCHS_VAL_UOP_PAUSE_ON_OFF",
    "eCHS_VAL_UOP_AUDIO_STREAM_CHANGE",
    "eCHS_VAL_UOP_SUBPICTURE_STREAM_CHANGE",
    "eCHS_VAL_UOP_ANGLE_CHANGE",
    nullptr, // karaoke audio mix mode change: no row
    "eCHS_VAL_UOP_VIDEO_PRESENTATION_MODE_CHANGE",
};

const char* const kHeaderKeys[] = {"Playback ControlUOPKey", "Stream SelectionUOPKey", "Menu CallUOPKey", "ButtonUOPKey"};

} // namespace

// ---- Headers ----

QAVXUOPHeader::QAVXUOPHeader(int32_t headerType, int32_t listType) : _name(_nameFromHeaderType(headerType))
{
    switch (headerType) {
    case kPlaybackControl: _setPlaybackControlItemsForListType(listType); break;
    case kStreamSelection: _setStreamSelectionItemsForListType(listType); break;
    case kMenuCall: _setMenuCallItemsForListType(listType); break;
    case kButton: _setButtonItemsForListType(listType); break;
    default: break;
    }
}

QAVXUOPHeader::~QAVXUOPHeader() = default;

QString QAVXUOPHeader::_locStringForKey(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, QStringLiteral("InfoPanes"));
}

QString QAVXUOPHeader::_nameFromHeaderType(int32_t headerType)
{
    if (headerType < 0 || headerType >= int32_t(std::size(kHeaderKeys)))
        return QString();
    const QString key = QString::fromLatin1(kHeaderKeys[headerType]);
    return _locStringForKey(key);
}

void QAVXUOPHeader::addChild(std::unique_ptr<QAVXUOPHeader> child)
{
    child->m_parent = this;
    _children.push_back(std::move(child));
}

void QAVXUOPHeader::addItems(std::initializer_list<int32_t> operations)
{
    for (int32_t operation : operations)
        addChild(std::make_unique<QAVXUOPItem>(operation));
}

void QAVXUOPHeader::_setPlaybackControlItemsForListType(int32_t listType)
{
    switch (listType) {
    case QAVXUOPList::kTrackList: addItems({2, 1, 0, 3, 5, 18, 19, 8, 9, 7, 6}); break;
    case QAVXUOPList::kStoryList: addItems({2, 3, 18, 19, 8, 9, 7, 6}); break;
    case QAVXUOPList::kMarkerList: addItems({3, 5, 18, 19, 8, 9, 7, 6}); break;
    case QAVXUOPList::kMenuList: addItems({2, 3, 16, 18, 19, 8, 9, 7, 6, 4}); break;
    default: break;
    }
}

void QAVXUOPHeader::_setStreamSelectionItemsForListType(int32_t listType)
{
    if (listType >= QAVXUOPList::kTrackList && listType <= QAVXUOPList::kMenuList)
        addItems({20, 21, 22, 24});
}

void QAVXUOPHeader::_setMenuCallItemsForListType(int32_t listType)
{
    if (listType >= QAVXUOPList::kTrackList && listType <= QAVXUOPList::kMenuList)
        addItems({11, 10, 12, 13, 14, 15});
}

void QAVXUOPHeader::_setButtonItemsForListType(int32_t listType)
{
    if (listType == QAVXUOPList::kTrackList || listType == QAVXUOPList::kStoryList || listType == QAVXUOPList::kMenuList)
        addItems({17});
}

QAVXUOPHeader* QAVXUOPHeader::childAtIndex(int index) const
{
    return index >= 0 && index < numberOfChildren() ? _children[size_t(index)].get() : nullptr;
}

int QAVXUOPHeader::indexInParent() const
{
    if (!m_parent)
        return 0;
    for (size_t i = 0; i < m_parent->_children.size(); ++i)
        if (m_parent->_children[i].get() == this)
            return int(i);
    return 0;
}

int QAVXUOPHeader::state(const DVDBitset& set) const
{
    if (_children.empty())
        return 0;
    const int first = _children.front()->state(set);
    for (size_t i = 1; i < _children.size(); ++i)
        if (_children[i]->state(set) != first)
            return -1;
    return first;
}

DVDBitset& QAVXUOPHeader::toggle(DVDBitset& set) const
{
    const bool on = state(set) != 1;
    for (const auto& child : _children) {
        if (auto* item = dynamic_cast<const QAVXUOPItem*>(child.get()))
            set.set(uint32_t(item->UOPEnumValue()), on);
        else if (child->state(set) != (on ? 1 : 0))
            child->toggle(set);
    }
    return set;
}

// ---- The list ----

QAVXUOPList::QAVXUOPList(int32_t listType)
{
    switch (listType) {
    case kTrackList:
    case kStoryList:
    case kMenuList:
        for (int32_t header : {kPlaybackControl, kStreamSelection, kMenuCall, kButton})
            addChild(std::make_unique<QAVXUOPHeader>(header, listType));
        break;
    case kMarkerList:
        for (int32_t header : {kPlaybackControl, kStreamSelection, kMenuCall})
            addChild(std::make_unique<QAVXUOPHeader>(header, listType));
        break;
    default: break;
    }
}

std::shared_ptr<DVDBitset> QAVXUOPList::everyOperation()
{
    auto set = DVDBitset::createDVDBitset();
    for (uint32_t bit = 0; bit < kNumberOfOperations; ++bit)
        set->set(bit, true);
    return set;
}

// ---- Items ----

QAVXUOPItem::QAVXUOPItem(int32_t operation) : _UOPEnumValue(operation)
{
    const QString key = _keyFromEnumType(operation);
    _name = key.isEmpty() ? QString() : _locStringForKey(key);
}

QString QAVXUOPItem::_keyFromEnumType(int32_t operation)
{
    if (operation < 0 || operation >= int32_t(QAVXUOPList::kNumberOfOperations) || !kOperationKeys[operation])
        return QString();
    return QString::fromLatin1(kOperationKeys[operation]);
}

int QAVXUOPItem::state(const DVDBitset& set) const
{
    return _UOPEnumValue >= 0 && set.get(uint32_t(_UOPEnumValue)) ? 1 : 0;
}

DVDBitset& QAVXUOPItem::toggle(DVDBitset& set) const
{
    if (_UOPEnumValue >= 0)
        set.toggle(uint32_t(_UOPEnumValue));
    return set;
}

// ---- Serving a list to an outline ----

QAVXUOPOutlineModel::QAVXUOPOutlineModel(const QAVXUOPList* list, Reader read, Writer write, QObject* parent)
    : QAbstractItemModel(parent), m_list(list), m_read(std::move(read)), m_write(std::move(write))
{
}

QAVXUOPHeader* QAVXUOPOutlineModel::rowAt(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<QAVXUOPHeader*>(index.internalPointer()) : nullptr;
}

QModelIndex QAVXUOPOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    const QAVXUOPHeader* owner = parent.isValid() ? rowAt(parent) : m_list;
    QAVXUOPHeader* child = owner && column >= 0 && column < 2 ? owner->childAtIndex(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex QAVXUOPOutlineModel::parent(const QModelIndex& child) const
{
    const QAVXUOPHeader* row = rowAt(child);
    QAVXUOPHeader* owner = row ? row->parent() : nullptr;
    if (!owner || owner == m_list)
        return QModelIndex();
    return createIndex(owner->indexInParent(), 0, owner);
}

int QAVXUOPOutlineModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const QAVXUOPHeader* owner = parent.isValid() ? rowAt(parent) : m_list;
    return owner ? owner->numberOfChildren() : 0;
}

int QAVXUOPOutlineModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant QAVXUOPOutlineModel::data(const QModelIndex& index, int role) const
{
    const QAVXUOPHeader* row = rowAt(index);
    if (!row)
        return QVariant();
    if (index.column() == 0 && role == Qt::DisplayRole)
        return row->name();
    if (index.column() == 1 && role == Qt::CheckStateRole) {
        const std::shared_ptr<DVDBitset> set = m_read ? m_read() : nullptr;
        const int state = set ? row->state(*set) : 0;
        return state == 1 ? Qt::Checked : state == -1 ? Qt::PartiallyChecked : Qt::Unchecked;
    }
    return QVariant();
}

QVariant QAVXUOPOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return QAVXUOPHeader::_locStringForKey(section == 0 ? QStringLiteral("Operation") : QStringLiteral("Disabled"));
}

Qt::ItemFlags QAVXUOPOutlineModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 1)
        flags = m_cellsEnabled ? flags | Qt::ItemIsUserCheckable : Qt::ItemIsSelectable;
    return flags;
}

bool QAVXUOPOutlineModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (index.column() != 1 || role != Qt::CheckStateRole || !rowAt(index))
        return false;
    toggleRow(index);
    return true;
}

void QAVXUOPOutlineModel::toggleRow(const QModelIndex& index)
{
    const QAVXUOPHeader* row = rowAt(index);
    std::shared_ptr<DVDBitset> set = m_read ? m_read() : nullptr;
    if (!row || !set || !m_write || !m_cellsEnabled)
        return;
    row->toggle(*set);
    m_write(set);
    refresh();
}

void QAVXUOPOutlineModel::setCellsEnabled(bool enabled)
{
    if (enabled == m_cellsEnabled)
        return;
    m_cellsEnabled = enabled;
    refresh();
}

void QAVXUOPOutlineModel::refresh()
{
    // Headers and their rows: a row's box can change a header's, and a header's every row's.
    for (int h = 0; h < m_list->numberOfChildren(); ++h) {
        const QModelIndex header = index(h, 1);
        emit dataChanged(header, header, {Qt::CheckStateRole});
        const int rows = rowCount(index(h, 0));
        if (rows > 0)
            emit dataChanged(index(0, 1, index(h, 0)), index(rows - 1, 1, index(h, 0)), {Qt::CheckStateRole});
    }
}

bool QAVXUOPOutlineModel::usurpKeyDown(QTreeView* outline, const QKeyEvent* event)
{
    if (!event || !event->text().startsWith(QLatin1Char(' ')))
        return false;
    const QModelIndexList selected = outline && outline->selectionModel() ? outline->selectionModel()->selectedRows() : QModelIndexList();
    if (!selected.isEmpty())
        toggleRow(selected.first());
    return true;
}
