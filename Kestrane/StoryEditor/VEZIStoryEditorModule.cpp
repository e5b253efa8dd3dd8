// The story editor module: its views, the two tables' data, drags, drops, copy and paste, what it
// follows of the model, the selection and the viewer.
#include "StoryEditor/VEZIStoryEditorModule.h"

#include "Controls/VEZIRefillingPopUpButton.h"
#include "DVDUI/DVDTimecodeFormatter.h"
#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "SimulatorModule/SimulatorModule.h"
#include "Utilities/VEZIProjectItem.h"
#include "Utilities/VEZIUndoStep.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"
#include "Viewer/QAVPreviewSubmodule.h"
#include "Viewer/VEZIPreviewView.h"
#include "Viewer/VEZIProjectPreviewModule.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int32_t kStoryEditorPropertyChanged = 4;
constexpr int32_t kStoryEditorChildAdded = 206;
constexpr int32_t kStoryEditorChildMoved = 208;
constexpr int32_t kStoryEditorChildDeleted = 209;
constexpr int32_t kStoryEditorUInt32 = 513;
constexpr int32_t kStoryEditorUInt64 = 514;
constexpr uint64_t kStoryEditorDroppableBits = kDVDMarker_ProjectItem | kDVDStoryEntry_ProjectItem;
const QString kStoryEditorLogAspect = QStringLiteral("StoryEditor");

QString storyEditorText(const QString& table, const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(), table);
}

// The child id that a child-added or child-deleted message names; 0 without one.
DVDOID storyEditorChildOfNote(const Platform::Notification& note)
{
    if (DVDMessageHelper::countValuesInNotification(note) < 2 ||
        DVDMessageHelper::getValueType(1, note) != kStoryEditorUInt64)
        return 0;
    return DVDMessageHelper::getUInt64Value(1, note);
}

const QStringList& storyEntryColumns()
{
    static const QStringList columns{QStringLiteral("storymarkerindex"), QStringLiteral("storymarkers"),
                                     QStringLiteral("runningtime")};
    return columns;
}

const QStringList& trackMarkerColumns()
{
    static const QStringList columns{QStringLiteral("trackmarkerindex"), QStringLiteral("trackmarkers"),
                                     QStringLiteral("markerduration")};
    return columns;
}

QString storyEditorColumnTitle(const QString& column)
{
    if (column.endsWith(QLatin1String("index")))
        return QStringLiteral("#");
    if (column == QLatin1String("storymarkers"))
        return QObject::tr("Story Entry");
    if (column == QLatin1String("trackmarkers"))
        return QObject::tr("Chapter Marker");
    if (column == QLatin1String("runningtime"))
        return QObject::tr("Running Time");
    return QObject::tr("Duration");
}

} // namespace

// ---- The tables' models: the editor answers as their data source ----

class VEZIStoryEditorTableModel : public QAbstractTableModel {
public:
    VEZIStoryEditorTableModel(VEZIStoryEditorModule* module, const QStringList& columns, QObject* parent)
        : QAbstractTableModel(parent), m_module(module), m_columns(columns)
    {
    }
    NorvExtendedTableView* table = nullptr;
    int32_t timecodeFormat = 0;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_module->numberOfRows(table);
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.column() >= m_columns.size())
            return QVariant();
        const QString& column = m_columns[index.column()];
        if (role == Qt::UserRole)
            return m_module->objectValue(table, column, index.row());
        if (role != Qt::DisplayRole)
            return QVariant();
        const QVariant value = m_module->objectValue(table, column, index.row());
        if (column == QLatin1String("runningtime") || column == QLatin1String("markerduration")) {
            DVDTimecodeFormatter formatter(timecodeFormat);
            return formatter.stringForObjectValue(value);
        }
        return value;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
            return QVariant();
        return storyEditorColumnTitle(m_columns[section]);
    }
    QStringList mimeTypes() const override { return {VEZIDragDropProjectItemsPboardType}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        QList<int> rows;
        for (const QModelIndex& i : indexes)
            if (!rows.contains(i.row()))
                rows << i.row();
        std::sort(rows.begin(), rows.end());
        return m_module->mimeDataForRows(rows, table);
    }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    void redrawRow(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

private:
    VEZIStoryEditorModule* m_module;
    QStringList m_columns;
};

// ---- Cells and the entry table ----

void VEZIStoryItemCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->font = NorvExtendedTableView::defaultTableFont();
}

VEZIStoryEntryTableView::VEZIStoryEntryTableView(QWidget* parent) : DVDAnimatedTableView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

QList<int> VEZIStoryEntryTableView::sortedSelectedRows() const
{
    QList<int> rows = selectedRows();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// ---- Module ----

QList<int32_t> VEZIStoryEditorModule::editableTypes()
{
    return {eDVDStory_CLASSID};
}

void VEZIStoryEditorModule::registerModuleClass()
{
    QAVModule::registerModuleClass(className(), [] { return new VEZIStoryEditorModule; }, {editableTypes(), true});
}

VEZIStoryEditorModule::VEZIStoryEditorModule() : QAVEditorModule(className())
{
    bool ok = false;
    const int level = qEnvironmentVariableIntValue("QuenvelLogLevel", &ok);
    TSSetLogDetailLevelForAspect(kStoryEditorLogAspect, ok ? level : 1);
    setLabel(name());
    registerAction(QStringLiteral("playPause:"), [this](QObject*) { playPause(); });
    buildEditorView();
    m_centreObservations.add(NorvWindowDidChangeFirstResponderNotification, nullptr,
                             [this](const Platform::Notification& note) { windowDidChangeFirstResponder(note); });
    m_centreObservations.add(QStringLiteral("QAVAssociatedAssetWasModifiedNotification"), nullptr,
                             [this](const Platform::Notification& note) { handleAssetWasModified(note); });
}

VEZIStoryEditorModule::~VEZIStoryEditorModule()
{
    if (m_delegatingView && m_delegatingView->delegate() == this)
        m_delegatingView->setDelegate(nullptr);
    Platform::EndOfTurnQueue::instance().cancel(this);
    m_centreObservations.clear();
    m_trackObservations.clear();
    m_storyObservations.clear();
    m_projectObservations.clear();
    if (m_observedDocument)
        m_observedDocument->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
    if (m_StoryMarkerTable) {
        m_StoryMarkerTable->setAnimatedDelegate(nullptr);
        m_StoryMarkerTable->setDropDataSource(nullptr);
        m_StoryMarkerTable->setDataSource(nullptr);
        m_StoryMarkerTable->setTableDelegate(nullptr);
    }
    if (m_TrackMarkerTable) {
        m_TrackMarkerTable->setDataSource(nullptr);
        m_TrackMarkerTable->setTableDelegate(nullptr);
    }
    delete m_tabAccessoryView.data();
}

QString VEZIStoryEditorModule::name() const
{
    return storyEditorText(QStringLiteral("AppGeneral"), QStringLiteral("Story Editor Label"));
}

QSize VEZIStoryEditorModule::viewMinSize() const
{
    // Seven rows of the marker table at a width of 100, widened to the header's minimum width.
    static QSize kept;
    if (kept.isEmpty() && m_TrackMarkerTable) {
        const int rows = 7 * m_TrackMarkerTable->verticalHeader()->defaultSectionSize() +
                         m_TrackMarkerTable->horizontalHeader()->sizeHint().height() + 2;
        const int header = m_tabAccessoryView ? m_tabAccessoryView->minimumSizeHint().width() : 0;
        kept = QSize(std::max(100, header), rows);
    }
    return kept;
}

void VEZIStoryEditorModule::buildEditorView()
{
    auto* editor = new QWidget;
    editor->setObjectName(className());
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: the track's name and the pop-up of its stories.
    m_tabAccessoryView = new QWidget(editor);
    auto* header = new QHBoxLayout(m_tabAccessoryView);
    header->setContentsMargins(4, 2, 4, 2);
    header->setSpacing(15);
    m_TrackTextField = new QLineEdit(m_tabAccessoryView);
    m_TrackTextField->setObjectName(QStringLiteral("m_TrackTextField"));
    m_TrackTextField->setReadOnly(true);
    m_TrackTextField->setFocusPolicy(Qt::NoFocus);
    m_TrackTextField->setMinimumWidth(120);
    header->addWidget(m_TrackTextField);
    // Filled again as it opens, so that stories added to or deleted from the track show.
    auto* storySelector = new VEZIRefillingPopUpButton(m_tabAccessoryView);
    storySelector->willPopUp = [this] { updateStorySelectorItems(); };
    m_StorySelectorPopup = storySelector;
    m_StorySelectorPopup->setObjectName(QStringLiteral("m_StorySelectorPopup"));
    m_StorySelectorPopup->setMinimumWidth(140);
    m_StorySelectorPopup->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_StorySelectorPopup, qOverload<int>(&QComboBox::activated), m_StorySelectorPopup,
                     [this](int index) { changeStory(index); });
    header->addWidget(m_StorySelectorPopup);
    header->addStretch(1);
    column->addWidget(m_tabAccessoryView);

    auto* split = new QSplitter(Qt::Horizontal, editor);
    m_TrackMarkerTable = new NorvExtendedTableView(split);
    m_TrackMarkerTable->setObjectName(QStringLiteral("m_TrackMarkerTable"));
    m_markerModel = new VEZIStoryEditorTableModel(this, trackMarkerColumns(), m_TrackMarkerTable);
    m_markerModel->table = m_TrackMarkerTable;
    m_TrackMarkerTable->setModel(m_markerModel);
    m_TrackMarkerTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_TrackMarkerTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_TrackMarkerTable->setDragEnabled(true);
    m_TrackMarkerTable->setDragDropMode(QAbstractItemView::DragOnly);
    m_TrackMarkerTable->setAcceptDrops(false);
    m_TrackMarkerTable->setDataSource(this);
    m_TrackMarkerTable->setTableDelegate(this);

    m_StoryMarkerTable = new VEZIStoryEntryTableView(split);
    m_StoryMarkerTable->setObjectName(QStringLiteral("m_StoryMarkerTable"));
    m_entryModel = new VEZIStoryEditorTableModel(this, storyEntryColumns(), m_StoryMarkerTable);
    m_entryModel->table = m_StoryMarkerTable;
    m_StoryMarkerTable->setModel(m_entryModel);
    m_StoryMarkerTable->setAnimatedDelegate(this);
    m_StoryMarkerTable->setDropDataSource(this);
    m_StoryMarkerTable->setDataSource(this);
    m_StoryMarkerTable->setTableDelegate(this);
    m_StoryMarkerTable->setAllowsItemDeletionByKeystroke(true);
    m_StoryMarkerTable->setItemDelegateForColumn(1, new VEZIStoryItemCell(m_StoryMarkerTable));
    for (NorvExtendedTableView* table : {static_cast<NorvExtendedTableView*>(m_TrackMarkerTable),
                                         static_cast<NorvExtendedTableView*>(m_StoryMarkerTable)}) {
        table->setFont(NorvExtendedTableView::defaultTableFont());
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        table->setColumnWidth(0, 34);
        table->setColumnWidth(1, 160);
        QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, table,
                         [this, table] { selectionStateDidChange(table); });
    }
    QObject::connect(m_StoryMarkerTable, &QAbstractItemView::doubleClicked, m_StoryMarkerTable,
                     [this] { displaySelectedItem(); });
    split->addWidget(m_TrackMarkerTable);
    split->addWidget(m_StoryMarkerTable);
    column->addWidget(split, 1);

    // The entry table's menu: the entry's marker (tag 10) and Simulate (tag 13).
    m_entryMenu = new QMenu(m_StoryMarkerTable);
    QAction* marker = m_entryMenu->addAction(QObject::tr("Marker"));
    marker->setData(kMarkerMenuItemTag);
    QAction* simulateItem = m_entryMenu->addAction(
        storyEditorText(QStringLiteral("AppGeneral"), QStringLiteral("SimulateStoryMenuTitle")));
    simulateItem->setData(kSimulateMenuItemTag);
    QObject::connect(simulateItem, &QAction::triggered, m_entryMenu,
                     [this, simulateItem] { simulate(simulateItem->property("representedObject").toString() == QLatin1String("story")); });
    m_StoryMarkerTable->setMenu(m_entryMenu);

    setFirstKeyView(m_StoryMarkerTable);
    setEditorView(editor);
    setEnabled(false);
}

bool VEZIStoryEditorModule::loadView()
{
    if (!QAVEditorModule::loadView())
        return false;
    setEnabled(isValidOID(oid()));
    return true;
}

void VEZIStoryEditorModule::setEnabled(bool enabled)
{
    m_enabled = enabled;
    for (QWidget* w : {static_cast<QWidget*>(m_StoryMarkerTable), static_cast<QWidget*>(m_TrackMarkerTable),
                       static_cast<QWidget*>(m_TrackTextField), static_cast<QWidget*>(m_StorySelectorPopup)})
        if (w)
            w->setEnabled(enabled);
    if (m_tabAccessoryView)
        m_tabAccessoryView->setEnabled(enabled);
    refreshTrackName();
    updateStorySelectorItems();
}

// ---- Document, story and track ----

void VEZIStoryEditorModule::projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document)
{
    QAVEditorModule::projectDocumentDidChange(previous, document);
    m_Project = document ? document->project() : nullptr;
    if (previous == document)
        return;
    if (previous && !document)
        releasePreviewModule();
    if (m_observedDocument)
        m_observedDocument->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
    m_observedDocument = document;
    m_projectObservations.clear();
    if (!document)
        return;
    document->addProjectObserver(m_observers, VEZISelectionDidChangeNotification,
                                 [this](const Platform::Notification& note) { projectSelectionChanged(note); });
    invalidateRunningTimeCache();
    reloadEntryTable();
    reloadMarkerTable();
}

void VEZIStoryEditorModule::observeStory(bool on)
{
    m_storyObservations.clear();
    if (!on || !m_Project || !isValidOID(oid()))
        return;
    MethodsFromInterfaceLayer ui(*m_Project);
    const DVDOID story = oid();
    ui.addDVDObserver(
        m_storyObservations, [this](const Platform::Notification& n) { receiveStoryPropertyChanged(n); },
        kStoryEditorPropertyChanged, story);
    const DVDOID folder = DVDStoryInterface(*m_Project).getStoryEntryFolderID(story);
    for (int32_t message : {kStoryEditorPropertyChanged, kStoryEditorChildAdded, kStoryEditorChildDeleted,
                            kStoryEditorChildMoved})
        ui.addDVDObserver(
            m_storyObservations,
            [this, message](const Platform::Notification& n) { updateStoryMarkerTableView(n, message); }, message,
            folder);
    // The viewer's playable story follows the track's first audio stream.
    const DVDOID audio = DVDTrackInterface(*m_Project).getTrackAudioStreamID(DVDTrackInterface(*m_Project).getParentTrackID(story), 0);
    if (isValidOID(audio))
        for (int32_t message : {kStoryEditorChildAdded, kStoryEditorChildDeleted})
            ui.addDVDObserver(
                m_storyObservations,
                [this](const Platform::Notification&) {
                    m_VirtualAssetNeedsUpdate = true;
                    performDelayedPreviewViewRefresh();
                },
                message, audio);
}

void VEZIStoryEditorModule::observeTrack(bool on)
{
    m_trackObservations.clear();
    if (!on || !m_Project || !isValidOID(m_TrackOID))
        return;
    MethodsFromInterfaceLayer ui(*m_Project);
    for (int32_t message : {kStoryEditorPropertyChanged, kStoryEditorChildAdded, kStoryEditorChildDeleted,
                            kStoryEditorChildMoved})
        ui.addDVDObserver(
            m_trackObservations,
            [this, message](const Platform::Notification& n) { updateTrackMarkerTableView(n, message); }, message,
            m_TrackOID);
    // The track's own deletion, told by its parent.
    ui.addDVDObserver(
        m_trackObservations,
        [this](const Platform::Notification& n) {
            if (storyEditorChildOfNote(n) == m_TrackOID && m_TrackOID != 0)
                setStoryOID(0);
        },
        kStoryEditorChildDeleted, ui.getParentID(m_TrackOID));
}

void VEZIStoryEditorModule::setStoryOID(DVDOID story)
{
    if (story != 0 && story == oid())
        return;
    observeStory(false);
    QAVEditorModule::setOID(story);
    DVDOID track = 0;
    if (m_Project && isValidOID(story)) {
        if (VEZIPreviewViewer* viewer = currentPreviewModule(); viewer && viewer->shownObject() != story) {
            viewer->previewObject(story, static_cast<QAVPreviewableModule*>(this));
            m_delegatingView = previewViewOfViewer();
            m_VirtualAssetNeedsUpdate = true;
            performDelayedPreviewViewRefresh();
        }
        observeStory(true);
        track = DVDTrackInterface(*m_Project).getParentTrackID(story);
    }
    invalidateRunningTimeCache();
    setTrackOID(isValidOID(track) ? track : 0);
    setEnabled(oid() != 0 && isValidOID(oid()));
    reloadEntryTable();
}

void VEZIStoryEditorModule::setTrackOID(DVDOID track)
{
    m_TrackOID = track;
    observeTrack(isValidOID(track));
    if (m_markerModel && m_Project && isValidOID(track))
        m_markerModel->timecodeFormat = m_entryModel->timecodeFormat =
            DVDTrackInterface(*m_Project).getTrackTimeCodeFormat(track);
    refreshTrackName();
    updateStorySelectorItems();
    reloadMarkerTable();
}

void VEZIStoryEditorModule::refreshTrackName()
{
    if (!m_TrackTextField)
        return;
    const bool show = m_Project && isValidOID(m_TrackOID) && m_TrackTextField->isEnabled();
    m_TrackTextField->setText(show ? MethodsFromInterfaceLayer(*m_Project).getPropertyName(m_TrackOID) : QString());
}

void VEZIStoryEditorModule::updateStorySelectorItems()
{
    if (!m_StorySelectorPopup)
        return;
    const QSignalBlocker quiet(m_StorySelectorPopup);
    m_StorySelectorPopup->clear();
    if (!m_StorySelectorPopup->isEnabled() || !m_Project || !isValidOID(m_TrackOID))
        return;
    DVDTrackInterface tracks(*m_Project);
    const uint32_t count = tracks.getNumTrackStories(m_TrackOID);
    for (uint32_t i = 0; i < count; ++i) {
        const DVDOID story = tracks.getTrackStoryID(m_TrackOID, i);
        m_StorySelectorPopup->addItem(tracks.getPropertyName(story), QVariant::fromValue<qulonglong>(story));
        if (story == oid())
            m_StorySelectorPopup->setCurrentIndex(int(i));
    }
}

void VEZIStoryEditorModule::changeStory(int index)
{
    if (index < 0 || !m_Project || !isValidOID(m_TrackOID))
        return;
    const DVDOID story = DVDTrackInterface(*m_Project).getTrackStoryID(m_TrackOID, uint32_t(index));
    if (story == 0 || story == oid())
        return;
    setStoryOID(story);
    invalidateRunningTimeCache();
    reloadEntryTable();
}

void VEZIStoryEditorModule::receiveStoryPropertyChanged(const Platform::Notification& note)
{
    if (DVDMessageHelper::getPropertyNameNrInNotification(note) != 101 || !m_StorySelectorPopup || !m_Project)
        return; // "Name"
    const int index = m_StorySelectorPopup->currentIndex();
    if (index >= 0)
        m_StorySelectorPopup->setItemText(index, MethodsFromInterfaceLayer(*m_Project).getPropertyName(oid()));
}

// ---- Tables ----

void VEZIStoryEditorModule::reloadEntryTable()
{
    if (!m_entryModel)
        return;
    const QSignalBlocker quiet(m_StoryMarkerTable->selectionModel());
    m_entryModel->reload();
}

void VEZIStoryEditorModule::reloadMarkerTable()
{
    if (!m_markerModel)
        return;
    const QSignalBlocker quiet(m_TrackMarkerTable->selectionModel());
    m_markerModel->reload();
}

void VEZIStoryEditorModule::entryTableReset()
{
    invalidateRunningTimeCache();
    m_VirtualAssetNeedsUpdate = true;
    reloadEntryTable();
}

void VEZIStoryEditorModule::invalidateRunningTimeCache()
{
    m_FirstVisibleStoryEntryRow = -1;
    m_RememberStorySoFarDuration = 0;
}

int VEZIStoryEditorModule::numberOfRows(const NorvExtendedTableView* table) const
{
    if (!m_Project)
        return 0;
    if (table == m_StoryMarkerTable)
        return isValidOID(oid()) ? int(DVDStoryInterface(*m_Project).getNumStoryEntries(oid())) : 0;
    if (table == m_TrackMarkerTable && isValidOID(m_TrackOID) && isValidOID(oid()))
        return int(DVDTrackInterface(*m_Project).getNumTrackChapters(m_TrackOID));
    return 0;
}

QVariant VEZIStoryEditorModule::objectValue(const NorvExtendedTableView* table, const QString& column, int row) const
{
    if (!m_Project || row < 0)
        return column;
    if (column == QLatin1String("storymarkerindex") || column == QLatin1String("trackmarkerindex"))
        return row + 1;
    if (column == QLatin1String("storymarkers") && table == m_StoryMarkerTable) {
        const DVDOID entry = DVDStoryInterface(*m_Project).getStoryEntryID(oid(), uint32_t(row));
        return isValidOID(entry) ? QVariant(MethodsFromInterfaceLayer(*m_Project).getPropertyName(entry)) : QVariant(column);
    }
    if (column == QLatin1String("runningtime") && table == m_StoryMarkerTable)
        return QVariant::fromValue<qulonglong>(const_cast<VEZIStoryEditorModule*>(this)->getRunningTime(row));
    if (column == QLatin1String("trackmarkers") && table == m_TrackMarkerTable) {
        const DVDOID marker = DVDTrackInterface(*m_Project).getTrackChapterID(m_TrackOID, row);
        return isValidOID(marker) ? QVariant(MethodsFromInterfaceLayer(*m_Project).getPropertyName(marker)) : QVariant(column);
    }
    if (column == QLatin1String("markerduration") && table == m_TrackMarkerTable)
        return QVariant::fromValue<qulonglong>(markerDurationForIndex(row));
    return column;
}

uint64_t VEZIStoryEditorModule::markerDurationForIndex(int row) const
{
    if (!m_Project || row < 0)
        return 0;
    DVDTrackInterface tracks(*m_Project);
    if (uint32_t(row) >= tracks.getNumTrackChapters(m_TrackOID) || tracks.getTrackChapterID(m_TrackOID, row) == 0)
        return 0;
    return tracks.getTrackChapterLength(m_TrackOID, uint32_t(row));
}

uint64_t VEZIStoryEditorModule::storyEntryDurationForIndex(int row) const
{
    if (!m_Project || row < 0)
        return 0;
    DVDStoryInterface stories(*m_Project);
    if (uint32_t(row) >= stories.getNumStoryEntries(oid()))
        return 0;
    const DVDOID entry = stories.getStoryEntryID(oid(), uint32_t(row));
    const DVDOID marker = entry ? stories.getEntryMarkerRef(entry) : 0;
    if (!isValidOID(marker))
        return 0;
    DVDTrackInterface tracks(*m_Project);
    if (tracks.getTrackMarkerIndex(m_TrackOID, marker) == -1)
        return 0;
    const int32_t chapter = tracks.getTrackChapterIndex(m_TrackOID, marker);
    return chapter == -1 ? 0 : tracks.getTrackChapterLength(m_TrackOID, uint32_t(chapter));
}

uint64_t VEZIStoryEditorModule::getRunningTime(int row)
{
    if (row <= 0)
        return row == 0 ? storyEntryDurationForIndex(0) : 0;
    int top = m_StoryMarkerTable ? m_StoryMarkerTable->rowAt(0) : 0;
    if (top < 0)
        top = 0;
    if (top != m_FirstVisibleStoryEntryRow) {
        int from = 0;
        if (m_FirstVisibleStoryEntryRow == -1 || m_FirstVisibleStoryEntryRow > top)
            m_RememberStorySoFarDuration = 0;
        else
            from = m_FirstVisibleStoryEntryRow;
        for (int r = from; r < top; ++r)
            m_RememberStorySoFarDuration += storyEntryDurationForIndex(r);
        m_FirstVisibleStoryEntryRow = top;
    }
    uint64_t sum = 0;
    if (row >= top) {
        sum = m_RememberStorySoFarDuration;
        for (int r = top; r <= row; ++r)
            sum += storyEntryDurationForIndex(r);
    } else {
        for (int r = 0; r <= row; ++r)
            sum += storyEntryDurationForIndex(r);
    }
    return sum;
}

qint64 VEZIStoryEditorModule::currentTime() const
{
    const QList<int> rows = m_StoryMarkerTable ? m_StoryMarkerTable->sortedSelectedRows() : QList<int>();
    if (rows.isEmpty() || rows.first() == 0)
        return 0;
    return qint64(const_cast<VEZIStoryEditorModule*>(this)->getRunningTime(rows.first() - 1));
}

// ---- Project items of the rows, drags and the clipboard ----

QList<VEZIProjectItem> VEZIStoryEditorModule::projectItemsFromRows(const QList<int>& rows,
                                                                   const NorvExtendedTableView* table) const
{
    QList<VEZIProjectItem> items;
    if (!m_Project || !isValidOID(m_TrackOID))
        return items;
    if (table != m_StoryMarkerTable && table != m_TrackMarkerTable) {
        TSAssert(table == m_StoryMarkerTable || table == m_TrackMarkerTable);
        return items;
    }
    for (int row : rows) {
        const DVDOID oid = table == m_StoryMarkerTable
                               ? DVDStoryInterface(*m_Project).getStoryEntryID(this->oid(), uint32_t(row))
                               : DVDTrackInterface(*m_Project).getTrackChapterID(m_TrackOID, row);
        if (std::optional<VEZIProjectItem> item = VEZIProjectItem::projectItemFromOID(oid, *m_Project))
            items << *item;
    }
    return items;
}

QMimeData* VEZIStoryEditorModule::mimeDataForRows(const QList<int>& rows, const NorvExtendedTableView* table)
{
    m_SelectedRow = table == m_StoryMarkerTable && !rows.isEmpty() ? rows.first() : -1;
    auto* data = new QMimeData;
    VEZIProjectItem::writeToMimeData(*data, projectItemsFromRows(rows, table));
    m_ProposedRow = -1;
    return data;
}

bool VEZIStoryEditorModule::tableViewPlaceRowsOntoPasteboard(NorvExtendedTableView* view, const QList<int>& rows,
                                                             QClipboard* pasteboard)
{
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QMimeData* data = mimeDataForRows(sorted, view);
    if (view == m_StoryMarkerTable && m_Project) {
        // Copied entries travel as their chapter markers: a paste makes the same entries again,
        // also after a cut has deleted the entries themselves.
        QList<VEZIProjectItem> markers;
        DVDStoryInterface stories(*m_Project);
        for (const VEZIProjectItem& entry : projectItemsFromRows(sorted, view))
            if (std::optional<VEZIProjectItem> marker =
                    VEZIProjectItem::projectItemFromOID(stories.getEntryMarkerRef(entry.itemOID()), *m_Project))
                markers << *marker;
        data->clear();
        VEZIProjectItem::writeToMimeData(*data, markers);
    }
    pasteboard->setMimeData(data);
    return true;
}

bool VEZIStoryEditorModule::tableViewCreateRowsFromPasteboard(NorvExtendedTableView* view, QClipboard* pasteboard)
{
    if (view != m_StoryMarkerTable)
        return false;
    const QList<int> selected = m_StoryMarkerTable->sortedSelectedRows();
    m_SelectedRow = selected.isEmpty() ? -1 : selected.first();
    m_ProposedRow = -1;
    const QMimeData* data = pasteboard->mimeData();
    if (data && data->hasFormat(VEZIDragDropProjectItemsPboardType)) {
        QVariantMap items;
        // The payload is read back through the project items' own reader (outside input).
        if (m_Project)
            if (std::optional<QList<VEZIProjectItem>> read = VEZIProjectItem::readFromMimeData(*data, *m_Project))
                items = VEZIProjectItem::propertyListRepresentationFromArray(*read);
        createRowsFromItems(items, true);
    }
    return true;
}

Qt::DropAction VEZIStoryEditorModule::dragChildOperation(const DVDTableDragInfo& info, int)
{
    if (!info.data || !VEZIProjectItem::mimeDataHasProjectItems(*info.data))
        return Qt::IgnoreAction;
    if (info.source && info.source == m_StoryMarkerTable)
        return info.modifiers & Qt::AltModifier ? Qt::CopyAction : Qt::MoveAction;
    if (info.source && info.source == m_TrackMarkerTable)
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

Qt::DropAction VEZIStoryEditorModule::tableViewValidateDrop(DVDAnimatedTableView* table, const DVDTableDragInfo& info,
                                                            int& proposedRow)
{
    if (table != m_StoryMarkerTable || !m_Project || !info.data || !isValidOID(oid()))
        return Qt::IgnoreAction;
    const std::optional<QList<VEZIProjectItem>> items = VEZIProjectItem::readFromMimeData(*info.data, *m_Project);
    if (!items || !(VEZIProjectItem::maskFromArray(*items) & kStoryEditorDroppableBits))
        return Qt::IgnoreAction;
    if (proposedRow < 0)
        proposedRow = numberOfRows(m_StoryMarkerTable);
    m_ProposedRow = proposedRow;
    return dragChildOperation(info, DVDTableViewDropAbove);
}

bool VEZIStoryEditorModule::tableViewAcceptDrop(DVDAnimatedTableView* table, const DVDTableDragInfo& info, int row)
{
    m_SelectedRow = -1;
    if (info.source == m_StoryMarkerTable) {
        const QList<int> selected = m_StoryMarkerTable->sortedSelectedRows();
        if (!selected.isEmpty())
            m_SelectedRow = selected.first();
    }
    m_ProposedRow = row;
    if (table != m_StoryMarkerTable || !m_Project || !info.data || dragChildOperation(info, DVDTableViewDropAbove) == Qt::IgnoreAction)
        return false;
    const std::optional<QList<VEZIProjectItem>> items = VEZIProjectItem::readFromMimeData(*info.data, *m_Project);
    if (!items)
        return false;
    return createRowsFromItems(VEZIProjectItem::propertyListRepresentationFromArray(*items),
                               bool(info.modifiers & Qt::AltModifier));
}

bool VEZIStoryEditorModule::createRowsFromItems(const QVariantMap& representation, bool copyMode)
{
    m_lastOmittedCount = 0;
    if (!m_Project || representation.isEmpty() || !isValidOID(oid())) {
        m_ProposedRow = -1;
        return false;
    }
    m_PostSelectionNotifications = false;
    const QList<VEZIProjectItem> items = VEZIProjectItem::arrayFromPropertyListRepresentation(representation, *m_Project);
    DVDStoryInterface stories(*m_Project);
    DVDTrackInterface tracks(*m_Project);
    const DVDOID story = oid();

    // The mode and the row the items go to.
    const bool paste = m_ProposedRow == -1;
    const bool copy = paste || copyMode;
    int insertion = paste ? m_SelectedRow : m_ProposedRow;
    bool downwards = false;
    if (!paste && m_SelectedRow != -1 && insertion >= m_SelectedRow) {
        downwards = true;
        if (!copy && insertion > 0)
            --insertion;
    }
    const int start = insertion;
    // A move is allowed for entries of this story, not onto their own gap.
    bool moveAllowed = false;
    if (!copy && !items.isEmpty()) {
        const int32_t first = stories.getStoryEntryIndex(story, items.first().itemOID());
        const int proposed = m_ProposedRow;
        moveAllowed = first != -1 && proposed != first && proposed != first + 1;
    }

    int made = 0;
    int omitted = 0;
    const QString entryUndo = QObject::tr("Add Story Entry");
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const VEZIProjectItem& item = *it;
        const uint64_t bits = item.dataTypeBitMask();
        if (!(bits & kStoryEditorDroppableBits)) {
            ++omitted;
            continue;
        }
        const int count = int(stories.getNumStoryEntries(story));
        if (insertion == -1 || insertion > count)
            insertion = count;
        bool done = false;
        if ((bits & kDVDMarker_ProjectItem) || copy) {
            // A new entry from the marker (or from the copied entry's marker), one undo step.
            const DVDOID marker = (bits & kDVDMarker_ProjectItem) ? item.itemOID() : stories.getEntryMarkerRef(item.itemOID());
            if (isValidOID(marker) && tracks.getTrackChapterIndex(m_TrackOID, marker) != -1) {
                DVDNotificationInterface(*m_Project).sendComplexChangeNotification();
                VEZIUndoStep step(m_Project, entryUndo);
                const DVDOID entry = stories.createStoryEntry(story);
                if (entry) {
                    stories.setEntryMarkerRef(entry, marker);
                    updateStoryEntryName(entry, marker);
                    stories.addCreatedStoryEntry(story, entry, insertion);
                    done = true;
                }
            }
        } else if (moveAllowed) {
            stories.moveStoryEntry(story, item.itemOID(), insertion);
            done = stories.getStoryEntryIndex(story, item.itemOID()) == insertion;
            if (downwards && insertion > 0)
                --insertion;
        }
        done ? ++made : ++omitted;
    }

    // The new (or moved) rows selected.
    if (start != -1 && m_StoryMarkerTable) {
        const int last = numberOfRows(m_StoryMarkerTable) - 1;
        const bool upwardsList = !copy && downwards;
        QItemSelection selection;
        for (int i = 0; i < items.size(); ++i) {
            const int row = upwardsList ? start - i : start + i;
            if (row < 0 || row > last)
                continue;
            selection.select(m_entryModel->index(row, 0), m_entryModel->index(row, m_entryModel->columnCount() - 1));
        }
        if (!selection.isEmpty())
            m_StoryMarkerTable->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    m_lastOmittedCount = omitted;
    if (omitted > 0)
        showOmittedMarkersSheet();
    m_PostSelectionNotifications = true;
    m_ProposedRow = -1;
    return made > 0;
}

void VEZIStoryEditorModule::showOmittedMarkersSheet()
{
    // The default button only; the count is not shown.
    VEZIShellPanels::shared().runAlert(
        VEZIAlert{storyEditorText(QStringLiteral("Timeline"), QStringLiteral("Warning Markers omitted")),
                  storyEditorText(QStringLiteral("Timeline"), QStringLiteral("Some Markers were omitted")),
                  {QObject::tr("OK")}});
}

// ---- Deleting entries ----

bool VEZIStoryEditorModule::deleteChildFromList(int row)
{
    if (!m_Project || row < 0 || !isValidOID(oid()))
        return false;
    DVDStoryInterface stories(*m_Project);
    const DVDOID entry = stories.getStoryEntryID(oid(), uint32_t(row));
    return entry && stories.deleteStoryEntry(oid(), entry);
}

void VEZIStoryEditorModule::tableViewDeleteRows(NorvExtendedTableView* view, const QList<int>& rows)
{
    if (view != m_StoryMarkerTable)
        return VEZIShellPanels::shared().beep();
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        m_PostSelectionNotifications = false;
        deleteChildFromList(*it);
        m_PostSelectionNotifications = true;
    }
}

// ---- Entry names and the track's markers ----

bool VEZIStoryEditorModule::updateStoryEntryName(DVDOID entry, DVDOID marker)
{
    if (!m_Project || !isValidOID(entry) || !isValidOID(marker))
        return false;
    MethodsFromInterfaceLayer ui(*m_Project);
    const QString name = QStringLiteral("%1 %2").arg(
        ui.getPropertyName(marker), storyEditorText(QStringLiteral("Timeline"), QStringLiteral("EntryLabel")));
    if (ui.getPropertyName(entry) == name)
        return false;
    return ui.setPropertyName(entry, name);
}

bool VEZIStoryEditorModule::updateStoryEntriesForMarker(DVDOID marker, bool wasDeleted)
{
    if (!m_Project || !isValidOID(oid()))
        return false;
    DVDStoryInterface stories(*m_Project);
    bool deleted = false;
    if (isValidOID(marker) && stories.objectIsReferenced(marker)) {
        for (DVDOID source : stories.getAllSourcesOfConnectionsWithTarget(marker)) {
            if (stories.getClassID(source) != eDVDStoryEntry_CLASSID)
                continue;
            if (!wasDeleted && DVDMarkerInterface(*m_Project).isMarkerChapter(marker))
                continue;
            if (stories.getStoryEntryIndex(oid(), source) != -1 && stories.deleteStoryEntry(oid(), source))
                deleted = true;
        }
    } else if (wasDeleted) {
        for (int32_t i = int32_t(stories.getNumStoryEntries(oid())) - 1; i >= 0; --i) {
            const DVDOID entry = stories.getStoryEntryID(oid(), uint32_t(i));
            if (stories.getEntryMarkerRef(entry) == marker && stories.deleteStoryEntry(oid(), entry))
                deleted = true;
        }
    }
    return deleted;
}

void VEZIStoryEditorModule::updateTrackMarkerTableView(const Platform::Notification& note, int32_t message)
{
    if (!m_Project)
        return;
    DVDTrackInterface tracks(*m_Project);
    switch (message) {
    case kStoryEditorChildAdded:
        reloadMarkerTable();
        break;
    case kStoryEditorChildDeleted: {
        const DVDOID child = storyEditorChildOfNote(note);
        bool entriesDeleted = false;
        if (child == m_TrackOID && child != 0) {
            setTrackOID(0);
        } else if (child != 0 && tracks.getClassID(child) == eDVDMarker_CLASSID) {
            // The marker is gone from the track: its entries go with it (the deletion of the
            // marker and of its entries is one undo step).
            entriesDeleted = updateStoryEntriesForMarker(child, true);
        }
        reloadMarkerTable();
        if (entriesDeleted)
            entryTableReset();
        break;
    }
    case kStoryEditorPropertyChanged: {
        const DVDOID source = DVDMessageHelper::getSourceInNotification(note);
        if (tracks.getClassID(source) != eDVDMarker_CLASSID)
            break;
        const int32_t property = DVDMessageHelper::getPropertyNameNrInNotification(note);
        if (!DVDMarkerInterface(*m_Project).isMarkerChapter(source)) {
            if (property == 58) // "MarkerType": no longer a chapter
                reloadMarkerTable();
            break;
        }
        switch (property) {
        case 101: { // "Name"
            for (DVDOID entry : tracks.getAllSourcesOfConnectionsWithTarget(source))
                if (tracks.getClassID(entry) == eDVDStoryEntry_CLASSID)
                    updateStoryEntryName(entry, source);
            const int32_t row = tracks.getTrackChapterIndex(m_TrackOID, source);
            if (row != -1 && m_markerModel)
                m_markerModel->redrawRow(row);
            break;
        }
        case 58:  // "MarkerType"
        case 139: // "TimePosition"
            reloadMarkerTable();
            entryTableReset();
            break;
        case 66: // "Duration"
            entryTableReset();
            break;
        case 555: // "Resolution"
            reloadMarkerTable();
            entryTableReset();
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

void VEZIStoryEditorModule::updateStoryMarkerTableView(const Platform::Notification& note, int32_t message)
{
    if (!m_Project)
        return;
    DVDStoryInterface stories(*m_Project);
    const int selected = m_StoryMarkerTable ? m_StoryMarkerTable->sortedSelectedRows().value(0, -1) : -1;
    switch (message) {
    case kStoryEditorPropertyChanged: {
        const DVDOID source = DVDMessageHelper::getSourceInNotification(note);
        if (isValidOID(source) && stories.getClassID(source) == eDVDStoryEntry_CLASSID) {
            if (DVDMessageHelper::getPropertyNameNrInNotification(note) == 251) // "Marker"
                updateStoryEntryName(source, stories.getEntryMarkerRef(source));
            if (selected >= 0 && stories.getStoryEntryID(oid(), uint32_t(selected)) == source)
                performDelayedPreviewViewRefresh();
        }
        m_VirtualAssetNeedsUpdate = true;
        // The names and times change in place: the selection stays.
        if (m_entryModel && m_entryModel->rowCount() > 0)
            emit m_entryModel->dataChanged(m_entryModel->index(0, 0),
                                           m_entryModel->index(m_entryModel->rowCount() - 1, m_entryModel->columnCount() - 1));
        break;
    }
    case kStoryEditorChildAdded:
    case kStoryEditorChildDeleted:
        m_VirtualAssetNeedsUpdate = true;
        performDelayedPreviewViewRefresh();
        entryTableReset();
        break;
    case kStoryEditorChildMoved:
        if (DVDMessageHelper::countValuesInNotification(note) >= 2 &&
            DVDMessageHelper::getValueType(0, note) == kStoryEditorUInt32 &&
            DVDMessageHelper::getValueType(1, note) == kStoryEditorUInt32) {
            const int from = int(DVDMessageHelper::getUInt32Value(0, note));
            const int to = int(DVDMessageHelper::getUInt32Value(1, note));
            if (from == selected || to == selected) {
                m_VirtualAssetNeedsUpdate = true;
                performDelayedPreviewViewRefresh();
            }
        }
        entryTableReset();
        break;
    default:
        break;
    }
}

// ---- Context menu ----

QMenu* VEZIStoryEditorModule::tableViewMenuForTableColumn(NorvExtendedTableView* table, int, int row)
{
    if (table != m_StoryMarkerTable || !m_entryMenu)
        return nullptr;
    m_SelectedStoryEntryOID = 0;
    if (m_Project && isValidOID(m_TrackOID) && isValidOID(oid()) && row >= 0)
        m_SelectedStoryEntryOID = DVDStoryInterface(*m_Project).getStoryEntryID(oid(), uint32_t(row));
    for (QAction* item : m_entryMenu->actions()) {
        if (item->data().toInt() == kMarkerMenuItemTag) {
            // The chapter markers of the track; choosing one sets the entry's marker and its name.
            delete item->menu();
            item->setMenu(nullptr);
            item->setEnabled(m_SelectedStoryEntryOID != 0);
            if (!m_SelectedStoryEntryOID)
                continue;
            auto* markers = new QMenu(m_entryMenu);
            DVDTrackInterface tracks(*m_Project);
            const DVDOID current = DVDStoryInterface(*m_Project).getEntryMarkerRef(m_SelectedStoryEntryOID);
            for (uint32_t i = 0; i < tracks.getNumTrackChapters(m_TrackOID); ++i) {
                const DVDOID marker = tracks.getTrackChapterID(m_TrackOID, int32_t(i));
                QAction* choice = markers->addAction(tracks.getPropertyName(marker));
                choice->setCheckable(true);
                choice->setChecked(marker == current);
                const DVDOID entry = m_SelectedStoryEntryOID;
                QObject::connect(choice, &QAction::triggered, markers, [this, entry, marker] {
                    if (!m_Project || !isValidOID(entry))
                        return;
                    VEZIUndoStep step(m_Project, QObject::tr("Change Story Entry Marker"));
                    DVDStoryInterface(*m_Project).setEntryMarkerRef(entry, marker);
                    updateStoryEntryName(entry, marker);
                    m_SelectedStoryEntryOID = 0;
                });
            }
            item->setMenu(markers);
        } else if (item->data().toInt() == kSimulateMenuItemTag) {
            item->setProperty("representedObject", m_SelectedStoryEntryOID ? QString() : QStringLiteral("story"));
            item->setEnabled(validateLocalUserInterfaceItem(item));
        }
    }
    return m_entryMenu;
}

void VEZIStoryEditorModule::tableViewRowWasClicked(NorvExtendedTableView* table, int)
{
    if (!isPlaying())
        selectionStateDidChange(table);
}

// ---- Commands ----

DVDOID VEZIStoryEditorModule::simulateOID() const
{
    // The simulator plays stories from their first entry: a selected entry simulates its story.
    if (!m_Project || !isValidOID(oid()))
        return 0;
    return DVDStoryInterface(*m_Project).getNumStoryEntries(oid()) > 0 ? oid() : 0;
}

void VEZIStoryEditorModule::simulate(bool story)
{
    (void)story; // the entry's own simulation plays its story too
    const DVDOID target = simulateOID();
    if (!isValidOID(target) || !SimulatorModule::simulateItemWithOID(target, projectDocument()))
        VEZIShellPanels::shared().beep();
}

bool VEZIStoryEditorModule::validateLocalUserInterfaceItem(QAction* item)
{
    if (!item)
        return false;
    const bool hasEntries = m_Project && isValidOID(oid()) && DVDStoryInterface(*m_Project).getNumStoryEntries(oid()) > 0;
    const QString action = item->property("action").toString();
    if (action == QLatin1String("playPause:") || action == QLatin1String("preview:"))
        return hasEntries && (action == QLatin1String("preview:") || QAVEditorModule::validateLocalUserInterfaceItem(item));
    if (item->data().toInt() == kSimulateMenuItemTag) {
        item->setText(storyEditorText(QStringLiteral("AppGeneral"), QStringLiteral("SimulateStoryMenuTitle")));
        return hasEntries;
    }
    return QAVEditorModule::validateLocalUserInterfaceItem(item);
}

// ---- Selection ----

void VEZIStoryEditorModule::postSelectionForOID(DVDOID target)
{
    VEZIProjectDocument* document = projectDocument();
    if (!document || !m_Project || !isValidOID(target))
        return;
    document->postProjectNotificationName(
        VEZISelectionDidChangeNotification,
        {{VEZISelectionArrayKey, VEZIProjectItem::propertyListRepresentationFromOIDs({target}, *m_Project)}});
}

void VEZIStoryEditorModule::selectionStateDidChange(NorvExtendedTableView* table)
{
    if (!m_Project || !table)
        return;
    const QList<int> rows = table->selectedRows();
    DVDOID selected = oid();
    if (!rows.isEmpty()) {
        const int row = *std::min_element(rows.cbegin(), rows.cend());
        selected = table == m_StoryMarkerTable ? DVDStoryInterface(*m_Project).getStoryEntryID(oid(), uint32_t(row))
                                               : DVDTrackInterface(*m_Project).getTrackChapterID(m_TrackOID, row);
        if (m_PostSelectionNotifications && isPreviewModuleVisible() && table == m_StoryMarkerTable &&
            table->hasFocus())
            performDelayedPreviewViewRefresh();
    }
    if (isValidOID(selected))
        postSelectionForOID(selected);
}

void VEZIStoryEditorModule::projectSelectionChanged(const Platform::Notification& note)
{
    if (!m_Project)
        return;
    const QList<DVDOID> items =
        VEZIProjectItem::oidsFromPropertyListRepresentation(note.userInfo.value(VEZISelectionArrayKey), *m_Project);
    if (items.size() != 1)
        return;
    const DVDOID item = items.first();
    const int32_t cls = MethodsFromInterfaceLayer(*m_Project).getClassID(item);
    if (cls == eDVDTrack_CLASSID) {
        if (item != m_TrackOID) {
            setStoryOID(0);
            setTrackOID(item);
        }
    } else if (cls == eDVDStory_CLASSID) {
        setStoryOID(item);
        updateStorySelectorItems();
    }
}

// ---- Viewer ----

VEZIPreviewView* VEZIStoryEditorModule::previewViewOfViewer() const
{
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(viewerModule(false));
    auto* submodule = viewer ? dynamic_cast<QAVPreviewSubmodule*>(viewer->currentModule()) : nullptr;
    return submodule && submodule->isViewLoaded() ? submodule->previewView() : nullptr;
}

VEZIPreviewViewer* VEZIStoryEditorModule::acquirePreviewModule()
{
    VEZIPreviewViewer* viewer = QAVEditorModule::acquirePreviewModule();
    if (viewer) {
        m_delegatingView = previewViewOfViewer();
        if (m_delegatingView)
            m_delegatingView->setDelegate(this);
    }
    return viewer;
}

void VEZIStoryEditorModule::performDelayedPreviewViewRefresh()
{
    VEZIPreviewViewer* viewer = currentPreviewModule();
    if (!viewer || viewer->isPlaying() || m_PreviewViewNeedsUpdate)
        return;
    m_PreviewViewNeedsUpdate = true;
    Platform::EndOfTurnQueue::instance().perform(
        [this] {
            updateViewerWithCurrentSelection(false);
            m_PreviewViewNeedsUpdate = false;
        },
        0, this, QStringLiteral("refreshViewerWithCurrentSelection:"));
}

bool VEZIStoryEditorModule::updateViewerWithCurrentSelection(bool acquire)
{
    if (!m_Project || !m_StoryMarkerTable)
        return false;
    const int row = m_StoryMarkerTable->sortedSelectedRows().value(0, -1);
    DVDStoryInterface stories(*m_Project);
    const DVDOID entry = row >= 0 ? stories.getStoryEntryID(oid(), uint32_t(row)) : 0;
    const DVDOID marker = entry ? stories.getEntryMarkerRef(entry) : 0;
    if (!isValidOID(marker))
        return false;
    TSAssert(DVDMarkerInterface(*m_Project).isMarkerChapter(marker));
    const qint64 start = currentTime();
    if (acquire && !currentPreviewModule())
        acquirePreviewModule();
    VEZIPreviewViewer* viewer = currentPreviewModule();
    if (!viewer)
        return false;
    if (viewer->shownObject() != oid())
        viewer->previewObject(oid(), static_cast<QAVPreviewableModule*>(this));
    if (m_VirtualAssetNeedsUpdate) {
        m_VirtualAssetNeedsUpdate = false;
        // The viewer makes the story's playable streams anew.
        if (VEZIPreviewView* view = previewViewOfViewer(); view && view->oid() == oid())
            view->setOID(oid());
    }
    updateViewerWithDVDTime(start);
    return isPreviewModuleVisible();
}

void VEZIStoryEditorModule::displaySelectedItem()
{
    if (!m_StoryMarkerTable || m_StoryMarkerTable->selectedRows().isEmpty())
        return VEZIShellPanels::shared().beep();
    m_VirtualAssetNeedsUpdate = true;
    if (!updateViewerWithCurrentSelection(true) && currentPreviewModule())
        if (QAVModule* module = viewerModule(false))
            module->orderFront();
}

void VEZIStoryEditorModule::playPause()
{
    VEZIPreviewViewer* viewer = acquirePreviewModule();
    if (!viewer)
        return;
    if (viewer->isPlaying())
        return viewer->pause();
    if (VEZIPreviewView* view = previewViewOfViewer())
        view->setStartTime(uint64_t(currentTime()));
    viewer->setCurrentTime(currentTime());
    viewer->play();
}

void VEZIStoryEditorModule::previewViewDidUpdate(VEZIPreviewView*, uint64_t time)
{
    if (!isPreviewModuleVisible())
        return;
    m_PostSelectionNotifications = false;
    setCurrentSelectionFromStartTime(time);
    m_PostSelectionNotifications = true;
}

void VEZIStoryEditorModule::windowDidChangeFirstResponder(const Platform::Notification& note)
{
    if (!m_StoryMarkerTable || !note.object || note.object != m_StoryMarkerTable->window())
        return;
    if (m_StoryMarkerTable->window()->focusWidget() != m_StoryMarkerTable || !isActive() ||
        !isPreviewModuleVisible() || isPlaying())
        return;
    m_VirtualAssetNeedsUpdate = true;
    updateViewerWithCurrentSelection(true);
}

void VEZIStoryEditorModule::handleAssetWasModified(const Platform::Notification& note)
{
    if (!m_Project || !m_StoryMarkerTable || !note.object || !isValidOID(m_TrackOID))
        return;
    const int row = m_StoryMarkerTable->sortedSelectedRows().value(0, -1);
    DVDStoryInterface stories(*m_Project);
    const DVDOID entry = row >= 0 ? stories.getStoryEntryID(oid(), uint32_t(row)) : 0;
    const DVDOID marker = isValidOID(entry) ? stories.getEntryMarkerRef(entry) : 0;
    if (!isValidOID(marker))
        return;
    // The clip that posted, among the video clips of the track's first video stream.
    const MethodsFromInterfaceLayer ui(*m_Project);
    DVDTrackInterface tracks(*m_Project);
    const DVDStreamInterface streams(*m_Project);
    const DVDOID video = tracks.getTrackVideoStreamID(m_TrackOID, 0);
    DVDOID clip = 0;
    for (uint32_t i = 0, n = isValidOID(video) ? streams.getNumStreamClips(video) : 0; i < n && !clip; ++i) {
        const DVDOID candidate = streams.getStreamClipID(video, i);
        const DVDMessageClient* object = ui.getObjectPtr(candidate);
        if (object && (static_cast<const void*>(object) == note.object || dynamic_cast<const void*>(object) == note.object))
            clip = candidate;
    }
    if (!clip || ui.getClassID(clip) != eDVDVideoClip_CLASSID)
        return;
    uint64_t offset = 0;
    const DVDOID asset = tracks.GetTrackMarkerClipAssetIDAndOffset(m_TrackOID, marker, &offset);
    if (!isValidOID(asset) || asset != DVDClipInterface(*m_Project).getClipAssetID(clip))
        return;
    m_VirtualAssetNeedsUpdate = true;
    performDelayedPreviewViewRefresh();
}

void VEZIStoryEditorModule::setCurrentSelectionFromStartTime(uint64_t time)
{
    if (!m_Project || !m_StoryMarkerTable || !isValidOID(oid()))
        return;
    DVDStoryInterface stories(*m_Project);
    const QList<int> selected = m_StoryMarkerTable->sortedSelectedRows();
    int row = 0;
    if (!selected.isEmpty()) {
        row = selected.first();
        const DVDOID entry = stories.getStoryEntryID(oid(), uint32_t(row));
        const uint64_t start = stories.getEntryMarkerPosition(entry);
        if (!(time >= start && time < start + storyEntryDurationForIndex(row)))
            row = stories.getStoryEntryIndex(oid(), stories.getStoryEntry(oid(), time));
    }
    if (row < 0 || row >= numberOfRows(m_StoryMarkerTable) || m_StoryMarkerTable->selectionModel()->isRowSelected(row))
        return;
    m_StoryMarkerTable->selectRow(row);
}
