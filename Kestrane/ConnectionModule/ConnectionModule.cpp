#include "ConnectionModule/ConnectionModule.h"

#include "ConnectionModule/DVDChoiceListItem.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Glaze/Glaze.h"
#include "GraphView/TarnelobjectConnectionModule.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Runtime/PropertyList.h"
#include "Runtime/UserDefaults.h"
#include "Utilities/KestraneTheme.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIProjectDocument.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace CA = ConnectionAnswers;

namespace {

// Message types and property-name numbers the tab follows.
constexpr int32_t kConnectionTabPropertyChanged = 4;
constexpr int32_t kConnectionTabChildAdded = 206;
constexpr int32_t kConnectionTabChildChanged = 207;
constexpr int32_t kConnectionTabChildMoved = 208;
constexpr int32_t kConnectionTabChildDeleted = 209;
constexpr int32_t kConnectionTabNameProperty = 101;
constexpr int32_t kConnectionTabMarkerTypeProperty = 58;
// The complete jump-target list of the project.
constexpr int32_t kConnectionTabCompleteTargetList = 40;
// Fixed targets whose icons are those of the disc and of a track.
constexpr uint64_t kConnectionTabSameAsDisc = 0xFFFFFF03ull;
constexpr uint64_t kConnectionTabSameAsTrack = 0xFFFFFF08ull;
// The Connections tab reloads its table and targets once at the end of a turn that changed them.
constexpr int kReloadOrder = 100;
// The orientation buttons' theme images.
// The accessory view's spacing (see layoutTabRodAccessoryView).
constexpr int kConnectionTabLabelMinWidth = 100;
constexpr int kConnectionTabRightMargin = 15;

const QString kConnectionTabBasic = QStringLiteral("_isBasicProperty:");
const QString kConnectionTabStandard = QStringLiteral("_isStandardProperty:");
const QString kConnectionTabAdvanced = QStringLiteral("_isAdvancedProperty:");
const QString kConnectionTabSet = QStringLiteral("_isSetProperty:");
const QString kConnectionTabUnset = QStringLiteral("_isUnsetProperty:");

// The accessory view lays itself out through the module after every size change.
class ConnectionModuleTabRodAccessoryView : public QWidget {
public:
    explicit ConnectionModuleTabRodAccessoryView(ConnectionModule& module) : m_module(module) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_module.layoutTabRodAccessoryView();
    }
    QSize sizeHint() const override { return QSize(400, 24); }
    QSize minimumSizeHint() const override { return QSize(0, 24); }

private:
    ConnectionModule& m_module;
};

} // namespace

bool ConnectionModule::s_debug = false;
bool ConnectionModule::s_timeLoading = false;

void ConnectionModule::registerModuleClass()
{
    QAVModule::registerModuleClass(kClassName, [] { return new ConnectionModule; });
}

ConnectionModule::ConnectionModule() : QAVModule(QString())
{
    static const bool classInitialised = [] {
        const auto& defaults = Platform::UserDefaults::standard();
        s_debug = defaults.boolForKey(QStringLiteral("ConnectionModule.debug"));
        s_timeLoading = defaults.boolForKey(QStringLiteral("ConnectionModule.timeLoading"));
        if (s_debug)
            Platform::systemLog(QStringLiteral("ConnectionModule.debug YES"));
        return true;
    }();
    (void)classInitialised;
    setLabel(localizedStringForKey(QStringLiteral("label")));
    m_targetHierarchy = std::make_unique<Hierarchy>(*this);
    m_outlineState = std::make_unique<OutlineState>(this);
    m_outlineState->setDebugEnabled(s_debug);
    m_shouldSortProperties = Platform::UserDefaults::standard().boolForKey(QStringLiteral("ConnectionModule.sortProperties"));
    m_propertyTargetMenu = new QMenu;
}

ConnectionModule::~ConnectionModule()
{
    *m_alive = false;
    Platform::EndOfTurnQueue::instance().cancel(this);
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
    observeProject(false);
    observeSelections(false);
    if (m_observedDocument)
        m_observedDocument->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
    delete m_propertyTargetMenu.data();
    delete m_tabAccessoryView.data();
    // The views may outlive the module inside their window: nothing of theirs may call it again,
    // and the models, which are the module's, leave them first.
    if (m_propertyTable) {
        m_propertyTable->setViewDelegate(nullptr);
        m_propertyTable->setItemDelegate(new QStyledItemDelegate(m_propertyTable));
        m_propertyTable->setModel(nullptr);
    }
    if (m_hierarchyOutline) {
        m_hierarchyOutline->setViewDelegate(nullptr);
        m_hierarchyOutline->setDoubleAction({});
        m_hierarchyOutline->setItemDelegate(new QStyledItemDelegate(m_hierarchyOutline));
        m_hierarchyOutline->setModel(nullptr);
    }
    if (m_splitView)
        m_splitView->setOrientationObserver({});
}

// ---- View ----

bool ConnectionModule::loadView()
{
    auto* split = new ConnectionModuleSplitView;
    split->setObjectName(kClassName);
    m_splitView = split;

    m_hierarchyDataSource = std::make_unique<HierarchyOutlineDataSource>(*m_targetHierarchy);
    m_hierarchyDataSource->setMimeTypes({VEZIDragDropProjectItemsPboardType});
    m_hierarchyDataSource->setSelectableTest([this](HierarchyNode& node) {
        return shouldSelectOutlineItem(m_hierarchyDataSource->indexForNode(&node));
    });
    m_hierarchyOutline = new HierarchyOutlineView;
    m_hierarchyOutline->setObjectName(QStringLiteral("ConnectionModuleTargets"));
    m_hierarchyOutline->setHeaderHidden(true);
    m_hierarchyOutline->setModel(m_hierarchyDataSource.get());
    m_hierarchyOutline->setViewDelegate(this);
    m_hierarchyOutline->setItemDelegate(
        new IconAndTextCell([this](const QModelIndex& i) { return iconForOutlineItem(i); }, m_hierarchyOutline));
    m_hierarchyOutline->setDoubleAction([this] { targetDoubleClicked(); });
    m_hierarchyOutline->setSelectionMode(QAbstractItemView::SingleSelection);
    m_hierarchyOutline->setDragEnabled(true);
    m_hierarchyOutline->setDragDropMode(QAbstractItemView::DragOnly);
    m_hierarchyOutline->setDefaultDropAction(Qt::LinkAction);
    m_hierarchyOutline->setTextElideMode(Qt::ElideRight);
    m_hierarchyOutline->setMinimumSize(3, 3);

    m_propertyDataSource = std::make_unique<DragAndDropEnabledArrayTableDataSource>(
        QStringList{kNameColumn, kValueColumn},
        QStringList{localizedStringForKey(QStringLiteral("NameColumnTitle")),
                    localizedStringForKey(QStringLiteral("TargetColumnTitle"))});
    m_propertyDataSource->setDelegate(this);
    m_propertyDataSource->setMimeTypes({VEZIDragDropProjectItemsPboardType});
    m_propertyDataSource->setFilter([this](const QString& key) { return isPropertyToDisplay(key); });
    m_propertyTable = new ConnectionModuleTable;
    m_propertyTable->setObjectName(QStringLiteral("ConnectionModuleLinks"));
    m_propertyTable->setModel(m_propertyDataSource.get());
    m_propertyTable->setViewDelegate(this);
    m_propertyTable->setItemDelegate(
        new IconAndTextCell([this](const QModelIndex& i) { return iconForTableCell(i); }, m_propertyTable));
    m_propertyTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_propertyTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_propertyTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_propertyTable->verticalHeader()->hide();
    m_propertyTable->horizontalHeader()->setStretchLastSection(true);
    m_propertyTable->horizontalHeader()->resizeSection(0, 200);
    m_propertyTable->setShowGrid(false);
    m_propertyTable->setDragEnabled(true);
    m_propertyTable->setAcceptDrops(true);
    m_propertyTable->setDragDropMode(QAbstractItemView::DragDrop);
    m_propertyTable->setDragDropOverwriteMode(true);
    m_propertyTable->setDropIndicatorShown(true);
    m_propertyTable->setDefaultDropAction(Qt::LinkAction);
    m_propertyTable->setTextElideMode(Qt::ElideRight);
    m_propertyTable->setMinimumSize(3, 3);
    m_propertyTable->setContextMenuPolicy(Qt::CustomContextMenu);
    m_connections << QObject::connect(m_propertyTable, &QWidget::customContextMenuRequested, m_propertyTable, [this](const QPoint& p) {
        const QModelIndex index = m_propertyTable->indexAt(p);
        if (index.isValid() && m_propertyDataSource->columnIdentifier(index.column()) == kValueColumn)
            popUpTargetMenuForRow(index.row(), m_propertyTable->viewport()->mapToGlobal(p));
    });
    // Control-click in the name column's header turns sorting on or off.
    m_connections << QObject::connect(m_propertyTable->horizontalHeader(), &QHeaderView::sectionPressed, m_propertyTable, [this](int section) {
        if (m_propertyDataSource->columnIdentifier(section) == kNameColumn &&
            (QApplication::keyboardModifiers() & Qt::ControlModifier))
            setShouldSortProperties(!m_shouldSortProperties);
    });
    m_connections << QObject::connect(m_propertyTable->selectionModel(), &QItemSelectionModel::selectionChanged, m_propertyTable,
                     [this] {
                         if (!m_loadingTable)
                             propertySelected();
                     });
    m_connections << QObject::connect(m_hierarchyOutline->selectionModel(), &QItemSelectionModel::selectionChanged, m_hierarchyOutline,
                     [this] {
                         if (!m_loadingOutline)
                             targetSelected();
                     });

    split->addWidget(m_hierarchyOutline);
    split->addWidget(m_propertyTable);
    split->setSizes({220, 320});
    split->setOrientationObserver([this] {
        if (m_verticalButton && m_horizontalButton) {
            m_verticalButton->setChecked(isVertical());
            m_horizontalButton->setChecked(!isVertical());
        }
    });
    makeAccessoryView();
    setView(split);
    // Focus moves between the two views change what the toggle button offers.
    m_connections << QObject::connect(qApp, &QApplication::focusChanged, split, [this](QWidget*, QWidget*) { refreshToggleButton(); });
    m_hierarchyDataSource->reload();
    refreshToggleButton();
    return true;
}

void ConnectionModule::makeAccessoryView()
{
    auto* accessory = new ConnectionModuleTabRodAccessoryView(*this);
    m_tabAccessoryView = accessory;
    const auto addFilterItems = [this](QComboBox* popUp, const QList<std::pair<QString, QString>>& items) {
        for (const auto& [key, selector] : items)
            popUp->addItem(localizedStringForKey(key), selector);
    };
    m_propertyFilterAPopUpButton = new QComboBox(accessory);
    addFilterItems(m_propertyFilterAPopUpButton, {{QStringLiteral("AllTypesFilter"), QString()},
                                                  {QStringLiteral("BasicFilter"), kConnectionTabBasic},
                                                  {QStringLiteral("StandardFilter"), kConnectionTabStandard},
                                                  {QStringLiteral("AdvancedFilter"), kConnectionTabAdvanced}});
    m_propertyFilterBPopUpButton = new QComboBox(accessory);
    addFilterItems(m_propertyFilterBPopUpButton, {{QStringLiteral("AllStatesFilter"), QString()},
                                                  {QStringLiteral("SetFilter"), kConnectionTabSet},
                                                  {QStringLiteral("NotSetFilter"), kConnectionTabUnset}});
    for (QComboBox* popUp : {m_propertyFilterAPopUpButton.data(), m_propertyFilterBPopUpButton.data()}) {
        popUp->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        popUp->adjustSize();
    }
    QObject::connect(m_propertyFilterAPopUpButton, &QComboBox::activated, accessory,
                     [this] { propertyFilterChanged(m_propertyFilterAPopUpButton, m_propertyFilterSelectorA); });
    QObject::connect(m_propertyFilterBPopUpButton, &QComboBox::activated, accessory,
                     [this] { propertyFilterChanged(m_propertyFilterBPopUpButton, m_propertyFilterSelectorB); });
    m_propertyFilterSelectorA = m_propertyFilterAPopUpButton->currentData().toString();
    m_propertyFilterSelectorB = m_propertyFilterBPopUpButton->currentData().toString();

    m_projectSelectionLabel = new QLabel(accessory);
    m_projectSelectionLabel->setTextFormat(Qt::PlainText);
    m_toggleButton = new QPushButton(accessory);
    m_toggleButton->setObjectName(QStringLiteral("ConnectionModuleToggle"));
    m_toggleButton->setFocusPolicy(Qt::NoFocus); // clicking it keeps the focus where the author works
    // Wide enough for either title.
    const QFontMetrics metrics(m_toggleButton->font());
    const int titleWidth = std::max(metrics.horizontalAdvance(localizedStringForKey(QStringLiteral("connectToggleButtonLabel"))),
                                    metrics.horizontalAdvance(localizedStringForKey(QStringLiteral("disconnectToggleButtonLabel"))));
    m_toggleButton->setFixedWidth(titleWidth + 24);
    QObject::connect(m_toggleButton, &QPushButton::clicked, accessory, [this] { toggleButtonClicked(); });

    m_splitViewButtonMatrix = new QWidget(accessory);
    m_verticalButton = new QToolButton(m_splitViewButtonMatrix);
    m_horizontalButton = new QToolButton(m_splitViewButtonMatrix);
    int x = 0;
    for (auto [button, image, vertical] : {std::tuple{m_verticalButton.data(), 9, true},
                                           std::tuple{m_horizontalButton.data(), 10, false}}) {
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(QIcon(KestraneTheme::image(KestraneTheme::kConnectionSplitButtons, image)));
        button->setGeometry(x, 0, 22, 22);
        x += 22;
        QObject::connect(button, &QToolButton::clicked, accessory, [this, vertical = vertical] { setVertical(vertical); });
    }
    m_splitViewButtonMatrix->resize(44, 22);
    m_verticalButton->setChecked(isVertical());
    m_horizontalButton->setChecked(!isVertical());
    m_toggleButton->adjustSize();
    layoutTabRodAccessoryView();
}

void ConnectionModule::layoutTabRodAccessoryView()
{
    QWidget* accessory = m_tabAccessoryView;
    if (!accessory || !m_propertyFilterAPopUpButton || !m_propertyFilterBPopUpButton)
        return;
    const int height = accessory->height() > 0 ? accessory->height() : 24;
    const auto centred = [height](QWidget* w) { return std::max(0, (height - w->height()) / 2); };
    m_propertyFilterAPopUpButton->move(0, centred(m_propertyFilterAPopUpButton));
    m_propertyFilterBPopUpButton->move(m_propertyFilterAPopUpButton->geometry().right() + 5,
                                       centred(m_propertyFilterBPopUpButton));
    const int W = accessory->width();
    const int L = m_propertyFilterBPopUpButton->geometry().right() + 1 + 5;
    const int T = m_toggleButton->width();
    const int M = m_splitViewButtonMatrix->width();
    const bool showLabel = W >= L + kConnectionTabLabelMinWidth + kConnectionTabRightMargin;
    const bool showToggle = W >= L + kConnectionTabLabelMinWidth + 9 + T + kConnectionTabRightMargin;
    const bool showMatrix = W >= L + kConnectionTabLabelMinWidth + 9 + T + 12 + M + kConnectionTabRightMargin;
    m_projectSelectionLabel->setVisible(showLabel);
    m_toggleButton->setVisible(showToggle);
    m_splitViewButtonMatrix->setVisible(showMatrix);
    if (showMatrix)
        m_splitViewButtonMatrix->move(W - (M + kConnectionTabRightMargin), centred(m_splitViewButtonMatrix));
    if (showToggle)
        m_toggleButton->move(W - (T + kConnectionTabRightMargin) - (showMatrix ? M + 12 : 0), centred(m_toggleButton));
    if (showLabel) {
        int width = W - kConnectionTabRightMargin - L;
        if (showToggle)
            width -= T + 9;
        if (showMatrix)
            width -= M + 12;
        m_projectSelectionLabel->setGeometry(L, 0, width, height);
    }
}

QWidget* ConnectionModule::tabAccessoryView()
{
    view();
    return m_tabAccessoryView;
}

QWidget* ConnectionModule::firstKeyView()
{
    view();
    return m_propertyTable;
}

void ConnectionModule::setVertical(bool vertical)
{
    view();
    m_splitView->setVertical(vertical);
}

bool ConnectionModule::isVertical() const
{
    return m_splitView ? m_splitView->isVertical() : true;
}

// ---- Document and observation ----

void ConnectionModule::projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document)
{
    if (s_debug)
        Platform::systemLog(QStringLiteral("ConnectionModule document %1").arg(document ? document->displayName() : QStringLiteral("nil")));
    observeProject(false);
    observeSelections(false);
    if (!document || !document->project())
        return;
    m_observedDocument = document;
    m_observedProject = document->project();
    observeProject(true);
    observeSelections(true);
    // The first document's selection comes with the saved configuration or the next selection
    // change; failing both, the tab loads it when it is first shown.
    m_selectionDidChange = true;
    if (previous && !isDeferring())
        processRememberedChanges();
}

void ConnectionModule::observeProject(bool on)
{
    if (!on) {
        m_projectObservers.clear();
        return;
    }
    VEZIProject& project = *m_observedProject;
    const MethodsFromInterfaceLayer ui(project);
    const auto changed = [this](const Platform::Notification& note) { projectDidChange(note); };
    for (int32_t cls : {eDVDButton_CLASSID, eDVDDisk_CLASSID, eDVDMarker_CLASSID, eDVDMenu_CLASSID, eDVDScript_CLASSID,
                        eDVDSlideShow_CLASSID, eDVDStory_CLASSID, eDVDStoryFolder_CLASSID, eDVDStoryEntryFolder_CLASSID,
                        eDVDTrack_CLASSID})
        for (int32_t msg : {kConnectionTabChildAdded, kConnectionTabChildDeleted, kConnectionTabChildMoved,
                            kConnectionTabPropertyChanged})
            ui.addDVDClassObserver(m_projectObservers, changed, msg, cls);
    const DVDOID disc = DVDDiskInterface(project).getDiskID();
    for (uint32_t i = 0, n = ui.getNumChildren(disc); i < n; ++i) {
        const DVDOID folder = ui.getNthChildID(disc, i);
        const int32_t cls = ui.getClassID(folder);
        if (cls != eDVDTrackFolder_CLASSID && cls != eDVDSlideShowFolder_CLASSID && cls != eDVDMenuContainer_CLASSID &&
            cls != eDVDScriptFolder_CLASSID)
            continue;
        for (int32_t msg : {kConnectionTabChildAdded, kConnectionTabChildDeleted, kConnectionTabChildChanged,
                            kConnectionTabChildMoved})
            ui.addDVDObserver(m_projectObservers, changed, msg, folder);
    }
    DVDNotificationInterface(project).addObserverForComplexChangeNotification(
        m_projectObservers, [this](const Platform::Notification&) { complexChangeDidBegin(); });
}

void ConnectionModule::observeSelections(bool on)
{
    if (!on) {
        if (m_observedDocument)
            m_observedDocument->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
        m_observedDocument = nullptr;
        m_observedProject = nullptr;
        m_projectSelection = 0;
        m_loadedTargetChoiceList.reset();
        if (m_propertyDataSource) {
            m_propertyDataSource->setContent({});
            m_propertyDataSource->rearrangeObjects();
        }
        return;
    }
    m_observedDocument->addProjectObserver(m_observers, VEZISelectionDidChangeNotification,
                                           [this](const Platform::Notification&) { selectionDidChange(); });
}

void ConnectionModule::moduleViewWasInstalled(NorvModule* module)
{
    QAVModule::moduleViewWasInstalled(module);
    updateVisibility();
}

void ConnectionModule::moduleViewWillBeRemoved(NorvModule* module)
{
    QAVModule::moduleViewWillBeRemoved(module);
    if (module == this)
        m_isVisible = false;
}

void ConnectionModule::updateVisibility()
{
    const bool visible = isViewInstalled();
    if (visible == m_isVisible)
        return;
    m_isVisible = visible;
    if (s_debug)
        Platform::systemLog(QStringLiteral("ConnectionModule visible %1").arg(visible ? "YES" : "NO"));
    if (visible && !m_isComplexChangeInProgress)
        processRememberedChanges();
}

void ConnectionModule::complexChangeDidBegin()
{
    if (m_isComplexChangeInProgress || !m_observedProject)
        return;
    m_isComplexChangeInProgress = true;
    std::weak_ptr<bool> alive = m_alive;
    DVDNotificationInterface(*m_observedProject)
        .requestForEndOfComplexChangeNotification(this, QStringLiteral("_complexChangeDidEnd:"), nullptr,
                                                  [this, alive](const void*) {
                                                      if (alive.lock())
                                                          complexChangeDidEnd();
                                                  });
}

void ConnectionModule::complexChangeDidEnd()
{
    m_isComplexChangeInProgress = false;
    if (m_isVisible)
        processRememberedChanges();
}

void ConnectionModule::processRememberedChanges()
{
    if (m_observedDocument && m_propertyTable) {
        const bool selectionMoved = m_selectionDidChange && effectiveSelectionOfDocument() != m_projectSelection;
        if (selectionMoved || m_projectDidChange)
            setProjectSelection(effectiveSelectionOfDocument(), selectedLinkKey(), true);
    }
    m_selectionDidChange = false;
    m_projectDidChange = false;
}

void ConnectionModule::selectionDidChange()
{
    if (isDeferring() || !m_propertyTable) {
        m_selectionDidChange = true;
        return;
    }
    const DVDOID selection = effectiveSelectionOfDocument();
    if (selection != m_projectSelection)
        setProjectSelection(selection, selectedLinkKey(), false);
}

void ConnectionModule::projectDidChange(const Platform::Notification& note)
{
    if (!m_observedProject)
        return;
    const int32_t type = DVDMessageHelper::getMessageTypeInNotification(note);
    bool relevant = type != kConnectionTabPropertyChanged;
    if (!relevant) {
        if (CA::isSelectionEventNotification(note))
            return;
        const int32_t name = DVDMessageHelper::getPropertyNameNrInNotification(note);
        relevant = name == kConnectionTabNameProperty || name == kConnectionTabMarkerTypeProperty;
        if (!relevant) {
            const auto property = DVDMessageHelper::getPropertyInNotification(note);
            const auto* changed = dynamic_cast<const DVDProperty*>(property.get());
            relevant = changed && CA::isConnectionProperty(*m_observedProject, *changed);
        }
    }
    if (s_debug)
        Platform::systemLog(QStringLiteral("ConnectionModule change %1 %2%3")
                                .arg(type)
                                .arg(relevant ? "YES" : "NO", relevant && isDeferring() ? "*" : ""));
    if (!relevant)
        return;
    if (isDeferring() || !m_propertyTable) {
        m_projectDidChange = true;
        return;
    }
    const DVDOID changed = type == kConnectionTabPropertyChanged ? DVDMessageHelper::getSourceInNotification(note)
                                                                  : DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    if (changed == m_projectSelection && type == kConnectionTabChildDeleted) {
        setProjectSelection(0, QString(), true);
        refreshToggleButton();
        return;
    }
    // Once at the end of the turn, however many changes it made: a reload asks every link of the
    // selection for its targets, which grow with the disc, so a reload per change made adding the
    // thousandth item cost many times the first (and a burst of them, quadratic time).
    Platform::EndOfTurnQueue::instance().perform(
        [this] {
            if (isDeferring() || !m_propertyTable) {
                m_projectDidChange = true;
                return;
            }
            reloadProjectSelection(true);
            refreshToggleButton();
        },
        kReloadOrder, this, QStringLiteral("reload"));
}

DVDOID ConnectionModule::effectiveSelectionOfDocument() const
{
    if (!m_observedDocument || !m_observedProject)
        return 0;
    return CA::effectiveConnectionModuleSelection(*m_observedProject, m_observedDocument->lastSelectedItem());
}

// ---- Loading ----

QStringList ConnectionModule::linkKeysOf(DVDOID oid) const
{
    QStringList keys;
    if (!m_observedProject || !isValidOID(oid))
        return keys;
    for (const DVDConnectionProperty* link : CA::connectionProperties(*m_observedProject, oid))
        keys << keyForLink(*link);
    if (m_shouldSortProperties) {
        std::stable_sort(keys.begin(), keys.end(), [this](const QString& a, const QString& b) {
            return scopedNameLessThan(displayedNameOfLink(a), displayedNameOfLink(b));
        });
    }
    return keys;
}

void ConnectionModule::setProjectSelection(DVDOID oid, const QString& keepKey, bool reloadTargets)
{
    if (!m_propertyTable)
        return;
    QElapsedTimer timer;
    if (s_timeLoading) {
        timer.start();
        Platform::systemLog(isValidOID(oid) ? QStringLiteral("%1...").arg(oid) : QStringLiteral("nil"));
    }
    const DVDConnectionProperty* keep = linkForKey(keepKey);
    const QString keepName = keep ? CA::name(*keep) : QString();
    // An object that went away is no selection.
    if (!m_observedProject || !isValidOID(oid) || !m_observedProject->getObjectByID(oid))
        oid = 0;
    m_projectSelection = oid;
    m_propertyDataSource->setContent(linkKeysOf(oid));
    loadPropertyTable(keepKey, keepName);
    loadTargets(reloadTargets);
    const QString name = oid ? MethodsFromInterfaceLayer(*m_observedProject).getPropertyName(oid) : QString();
    m_projectSelectionLabel->setText(name.isNull() ? QString("") : name);
    if (s_timeLoading)
        Platform::systemLog(QStringLiteral("...%1").arg(timer.elapsed() / 1000.0, 0, 'f', 2));
}

void ConnectionModule::loadPropertyTable(const QString& keepKey, const QString& keepName)
{
    m_loadingTable = true;
    m_propertyDataSource->rearrangeObjects();
    const QStringList& rows = m_propertyDataSource->arrangedObjects();
    int row = keepKey.isEmpty() ? -1 : int(rows.indexOf(keepKey));
    if (row < 0 && !keepName.isEmpty())
        for (int r = 0; r < rows.size() && row < 0; ++r)
            if (const DVDConnectionProperty* link = linkForKey(rows.at(r)); link && CA::name(*link) == keepName)
                row = r;
    if (row >= 0)
        ConnectionModuleTableSupport::selectRow(*m_propertyTable, m_propertyDataSource->index(row, 0));
    else
        m_propertyTable->selectionModel()->clear();
    m_loadingTable = false;
    propertySelected();
}

std::shared_ptr<DVDChoiceList> ConnectionModule::rootTargetList() const
{
    if (const DVDConnectionProperty* link = selectedLink(); link && link->getChoiceList())
        return link->getChoiceList();
    return m_observedProject ? m_observedProject->getChoiceList(kConnectionTabCompleteTargetList) : nullptr;
}

void ConnectionModule::loadTargets(bool reload)
{
    const auto root = rootTargetList();
    if (!reload && root == m_loadedTargetChoiceList) {
        m_hierarchyOutline->viewport()->update();
        return;
    }
    loadTargetOutline();
    dropStaleTargetMenu();
    m_loadedTargetChoiceList = root;
}

void ConnectionModule::loadTargetOutline()
{
    const bool sameRoot = rootTargetList() == m_loadedTargetChoiceList;
    // Items added after the shown ones (a new menu, title, script...) go in as new rows, so the
    // outline keeps its rows, their expansion, selection and scrolling; anything else is rebuilt.
    if (sameRoot && m_loadedTargetChoiceList) {
        m_loadingOutline = true;
        const bool inPlace = m_hierarchyDataSource->appendInPlace([](const HierarchyObject& a, const HierarchyObject& b) {
            const auto* x = dynamic_cast<const DVDChoiceListItem*>(&a);
            const auto* y = dynamic_cast<const DVDChoiceListItem*>(&b);
            return x && y && x->value() == y->value() && x->choiceList() == y->choiceList() && x->name() == y->name();
        });
        m_loadingOutline = false;
        if (inPlace) {
            m_outlineClipRectBoundsOriginToReload = QPoint();
            refreshToggleButton();
            return;
        }
    }
    rebuildTargetOutline();
}

void ConnectionModule::rebuildTargetOutline()
{
    const bool restore = !m_outlineClipRectBoundsOriginToReload.isNull() && rootTargetList() == m_loadedTargetChoiceList;
    m_loadingOutline = true;
    m_outlineState->setToOutline(*m_hierarchyOutline);
    m_hierarchyDataSource->reload();
    m_outlineState->applyToOutline(*m_hierarchyOutline);
    m_loadingOutline = false;
    if (restore) {
        m_hierarchyOutline->horizontalScrollBar()->setValue(m_outlineClipRectBoundsOriginToReload.x());
        m_hierarchyOutline->verticalScrollBar()->setValue(m_outlineClipRectBoundsOriginToReload.y());
    }
    m_outlineClipRectBoundsOriginToReload = QPoint();
    refreshToggleButton();
}

QList<std::shared_ptr<DVDChoiceListItem>> ConnectionModule::itemsInChoiceList(const std::shared_ptr<DVDChoiceList>& list,
                                                                             bool forMenu) const
{
    QList<std::shared_ptr<DVDChoiceListItem>> items;
    if (!list || !m_observedProject)
        return items;
    const auto asker = forMenu ? CA::ChoiceListAsker::Menu : CA::ChoiceListAsker::Tree;
    for (uint32_t i = 0, n = list->getNumItemsH(); i < n; ++i) {
        auto item = std::make_shared<DVDChoiceListItem>(*m_observedProject, list, int32_t(i));
        if (!item->isSuppressedForObject(asker))
            items << item;
    }
    return items;
}

// ---- Target menu ----

void ConnectionModule::dropStaleTargetMenu()
{
    // The target menu lists every menu, title and script of the disc, and it is seen only when a row
    // pops it up, which fills it afresh: filling it on every change of the targets made each added
    // item cost as much as all the items before it. A stale menu is only emptied, so that none of its
    // entries outlives the item it names.
    if (m_propertyTargetMenu && !m_propertyTargetMenu->isEmpty())
        m_propertyTargetMenu->clear();
}

void ConnectionModule::rebuildTargetMenu()
{
    if (!m_propertyTargetMenu)
        return;
    const DVDConnectionProperty* link = selectedLink();
    m_propertyTargetMenu->clear();
    fillMenu(*m_propertyTargetMenu, rootTargetList(), link ? CA::value(*link) : 0);
}

void ConnectionModule::fillMenu(QMenu& menu, const std::shared_ptr<DVDChoiceList>& list, uint64_t linkValue)
{
    for (const auto& item : itemsInChoiceList(list, true)) {
        if (const auto sub = item->choiceList()) {
            QMenu* submenu = menu.addMenu(item->name());
            fillMenu(*submenu, sub, linkValue);
            continue;
        }
        QAction* action = menu.addAction(item->name());
        const uint64_t value = item->value();
        action->setData(QVariant::fromValue<qulonglong>(value));
        action->setCheckable(true);
        action->setChecked(value == linkValue && linkValue != 0);
        QObject::connect(action, &QAction::triggered, &menu, [this, value] { choiceListMenuItemSelected(value); });
    }
}

void ConnectionModule::popUpTargetMenuForRow(int row, const QPoint& globalPosition)
{
    ConnectionModuleTableSupport::selectRow(*m_propertyTable, m_propertyDataSource->index(row, 0));
    rebuildTargetMenu();
    m_propertyTargetMenu->popup(globalPosition);
}

void ConnectionModule::choiceListMenuItemSelected(uint64_t value)
{
    setPropertyValue(value);
    refreshToggleButton();
}

// ---- Links ----

QString ConnectionModule::keyForLink(const DVDConnectionProperty& link)
{
    return QString::number(link.getObjectID()) + QLatin1Char('.') + link.getPersistenceNameNS();
}

DVDConnectionProperty* ConnectionModule::linkForKey(const QString& key) const
{
    if (!m_observedProject || key.isEmpty())
        return nullptr;
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return nullptr;
    bool ok = false;
    // The owner's id: decimal, or hexadecimal after 0x, or octal after a leading 0.
    const DVDOID owner = key.left(dot).toULongLong(&ok, 0);
    const QString name = key.mid(dot + 1);
    if (!ok || !isValidOID(owner) || !m_observedProject->getObjectByID(owner))
        return nullptr;
    const MethodsFromInterfaceLayer ui(*m_observedProject);
    for (uint32_t i = 0, n = ui.getNumProperties(owner); i < n; ++i)
        if (DVDProperty* property = ui.getNthProperty(owner, i); property && property->persistenceNameMatches(name, Qt::CaseSensitive))
            return dynamic_cast<DVDConnectionProperty*>(property);
    return dynamic_cast<DVDConnectionProperty*>(CA::propertyWithName(*m_observedProject, owner, name));
}

DVDConnectionProperty* ConnectionModule::selectedLink() const
{
    return linkForKey(selectedLinkKey());
}

QString ConnectionModule::selectedLinkKey() const
{
    if (!m_propertyTable)
        return {};
    const int row = ConnectionModuleTableSupport::selectedRow(*m_propertyTable);
    return row >= 0 ? m_propertyDataSource->arrangedObjects().value(row) : QString();
}

QStringList ConnectionModule::displayedLinkKeys() const
{
    return m_propertyDataSource ? m_propertyDataSource->arrangedObjects() : QStringList();
}

void ConnectionModule::selectLinkWithKey(const QString& key)
{
    view();
    const int row = int(m_propertyDataSource->arrangedObjects().indexOf(key));
    if (row >= 0)
        ConnectionModuleTableSupport::selectRow(*m_propertyTable, m_propertyDataSource->index(row, 0));
    else
        m_propertyTable->selectionModel()->clear();
}

QString ConnectionModule::displayedNameOfLink(const QString& key) const
{
    const DVDConnectionProperty* link = linkForKey(key);
    if (!link)
        return {};
    const QString scoped = CA::scopedNameInProject(*link, *m_observedProject);
    const QString own = isValidOID(m_projectSelection) ? CA::propertyPath(*m_observedProject, m_projectSelection) : QString();
    const QString prefix = own + QLatin1Char(':');
    if (!own.isNull() && scoped.startsWith(prefix))
        return scoped.mid(prefix.size());
    return scoped;
}

bool ConnectionModule::scopedNameLessThan(const QString& a, const QString& b)
{
    const QStringList atomsA = a.split(QLatin1Char(':'));
    const QStringList atomsB = b.split(QLatin1Char(':'));
    const bool ownerA = atomsA.size() > 1, ownerB = atomsB.size() > 1;
    if (ownerA != ownerB)
        return !ownerA;
    if (ownerA) {
        // Owners that differ only in case count as one owner, so that the order stays a strict one.
        const QString pathA = atomsA.mid(0, atomsA.size() - 1).join(QLatin1Char(':'));
        const QString pathB = atomsB.mid(0, atomsB.size() - 1).join(QLatin1Char(':'));
        if (const int order = QString::compare(pathA, pathB, Qt::CaseInsensitive); order != 0)
            return order < 0;
    }
    return QString::compare(atomsA.last(), atomsB.last(), Qt::CaseInsensitive) < 0;
}

void ConnectionModule::setShouldSortProperties(bool on)
{
    m_shouldSortProperties = on;
    if (!m_propertyTable)
        return;
    const QString keep = selectedLinkKey();
    const DVDConnectionProperty* link = linkForKey(keep);
    m_propertyDataSource->setContent(linkKeysOf(m_projectSelection));
    loadPropertyTable(keep, link ? CA::name(*link) : QString());
}

// ---- Filters ----

bool ConnectionModule::linkPassesFilter(const QString& selector, const DVDConnectionProperty& link) const
{
    const int32_t type = link.getConnectionType();
    if (selector == kConnectionTabBasic)
        return type == 1;
    if (selector == kConnectionTabStandard)
        return type == 1 || type == 2;
    if (selector == kConnectionTabAdvanced)
        return type >= 1 && type <= 3;
    if (selector == kConnectionTabSet)
        return CA::isSet(link);
    if (selector == kConnectionTabUnset)
        return !CA::isSet(link);
    return true;
}

bool ConnectionModule::isPropertyToDisplay(const QString& key) const
{
    const DVDConnectionProperty* link = linkForKey(key);
    if (!link)
        return false;
    return linkPassesFilter(m_propertyFilterSelectorA, *link) && linkPassesFilter(m_propertyFilterSelectorB, *link);
}

void ConnectionModule::propertyFilterChanged(QComboBox* popUp, QString& selector)
{
    selector = popUp->currentData().toString();
    if (!m_propertyTable)
        return;
    const QString keep = selectedLinkKey();
    const DVDConnectionProperty* link = linkForKey(keep);
    loadPropertyTable(keep, link ? CA::name(*link) : QString());
}

void ConnectionModule::choosePropertyFilter(QComboBox* popUp, QString& filter, const QString& selector)
{
    const int index = popUp->findData(selector);
    if (index < 0)
        return;
    popUp->setCurrentIndex(index);
    propertyFilterChanged(popUp, filter);
}

void ConnectionModule::setPropertyFilterA(const QString& selector)
{
    view();
    choosePropertyFilter(m_propertyFilterAPopUpButton, m_propertyFilterSelectorA, selector);
}

void ConnectionModule::setPropertyFilterB(const QString& selector)
{
    view();
    choosePropertyFilter(m_propertyFilterBPopUpButton, m_propertyFilterSelectorB, selector);
}

// ---- Selections of the two views ----

void ConnectionModule::propertySelected()
{
    loadTargets(false);
    refreshToggleButton();
    // Filled when a row pops it up (popUpTargetMenuForRow): filled here, every reload of the table,
    // and so every added menu, title or script, walked every target of the disc.
    dropStaleTargetMenu();
}

void ConnectionModule::targetSelected()
{
    refreshToggleButton();
}

const DVDChoiceListItem* ConnectionModule::itemOfIndex(const QModelIndex& index) const
{
    if (!index.isValid() || !m_hierarchyDataSource)
        return nullptr;
    HierarchyNode* node = m_hierarchyDataSource->nodeForIndex(index);
    return node ? dynamic_cast<const DVDChoiceListItem*>(node->object().get()) : nullptr;
}

const DVDChoiceListItem* ConnectionModule::selectedTarget() const
{
    return m_hierarchyOutline ? itemOfIndex(m_hierarchyOutline->selectedItem()) : nullptr;
}

bool ConnectionModule::selectTargetWithIdentifier(const QString& identifier)
{
    view();
    for (const QModelIndex& row : ConnectionModuleTableSupport::outlineRows(*m_hierarchyOutline))
        if (const DVDChoiceListItem* item = itemOfIndex(row); item && item->identifier() == identifier) {
            ConnectionModuleTableSupport::selectRow(*m_hierarchyOutline, row);
            return true;
        }
    return false;
}

// ---- Connecting ----

void ConnectionModule::setValueForProperty(uint64_t value, const DVDConnectionProperty& link)
{
    if (!m_observedProject)
        return;
    const DVDOID owner = link.getObjectID();
    if (!isValidOID(owner) || !m_observedProject->getObjectByID(owner))
        return;
    MethodsFromInterfaceLayer(*m_observedProject).setUInt64Property(owner, link.getPersistenceNameNS(), value);
}

void ConnectionModule::setPropertyValue(uint64_t value)
{
    if (const DVDConnectionProperty* link = selectedLink())
        setValueForProperty(value, *link);
}

void ConnectionModule::connectProperty()
{
    const DVDChoiceListItem* target = selectedTarget();
    if (!target || !selectedLink()) {
        Glaze::beep();
        return;
    }
    setPropertyValue(target->value());
    m_propertyDataSource->redisplay();
    refreshToggleButton();
}

void ConnectionModule::disconnectProperty()
{
    setPropertyValue(0);
    refreshToggleButton();
}

void ConnectionModule::targetDoubleClicked()
{
    if (selectedTarget())
        connectProperty();
    else
        Glaze::beep();
}

void ConnectionModule::toggleButtonClicked()
{
    if (m_toggleDisconnects)
        disconnectProperty();
    else
        connectProperty();
}

void ConnectionModule::refreshToggleButton()
{
    if (!m_toggleButton)
        return;
    const QWidget* focus = QApplication::focusWidget();
    const DVDConnectionProperty* link = selectedLink();
    const DVDChoiceListItem* target = selectedTarget();
    const uint64_t linkValue = link ? CA::value(*link) : 0;
    bool disconnect = false;
    bool enabled = false;
    if (focus == m_propertyTable || (focus == m_hierarchyOutline && !target)) {
        if (!link) {
        } else if (linkValue != 0) {
            disconnect = !(target && target->value() != linkValue);
            enabled = true;
        } else {
            enabled = target != nullptr;
        }
    } else if (focus == m_hierarchyOutline && target) {
        disconnect = target->value() == linkValue;
        enabled = link != nullptr; // there is nothing to connect without a link
    }
    m_toggleDisconnects = disconnect;
    m_toggleButton->setText(localizedStringForKey(disconnect ? QStringLiteral("disconnectToggleButtonLabel")
                                                             : QStringLiteral("connectToggleButtonLabel")));
    m_toggleButton->setEnabled(enabled);
}

QAbstractButton* ConnectionModule::defaultButton() const
{
    return m_toggleButton;
}

// ---- Keys ----

bool ConnectionModule::performKeyEquivalentInTable(QKeyEvent& event, QAbstractItemView& view)
{
    if (event.type() != QEvent::KeyPress || !m_propertyTable || !m_hierarchyOutline)
        return false;
    using namespace ConnectionModuleTableSupport;
    const char16_t character = characterOfKeyEvent(event);
    QAbstractItemView* other = &view == m_propertyTable.data() ? static_cast<QAbstractItemView*>(m_hierarchyOutline)
                                                                : static_cast<QAbstractItemView*>(m_propertyTable);
    const bool control = event.modifiers() & Qt::ControlModifier;
    if (control && character == kDownArrowCharacter) {
        selectNextRowInTable(*other, this);
        return true;
    }
    if (control && character == kUpArrowCharacter) {
        selectPreviousRowInTable(*other, this);
        return true;
    }
    if (&view == m_propertyTable.data() && (character == kDeleteCharacter || character == kForwardDeleteCharacter)) {
        disconnectProperty();
        return true;
    }
    if (character == kEnterCharacter) {
        if (m_toggleButton && m_toggleButton->isEnabled())
            m_toggleButton->click();
        selectNextRowInTable(*other, this);
        return true;
    }
    return false;
}

bool ConnectionModule::shouldSelectOutlineItem(const QModelIndex& item)
{
    if (!item.isValid())
        return false;
    HierarchyNode* node = m_hierarchyDataSource->nodeForIndex(item);
    const auto* target = node ? dynamic_cast<const DVDChoiceListItem*>(node->object().get()) : nullptr;
    if (!target)
        return false;
    if (const auto list = target->objectList())
        return CA::isTarget(*list);
    return true; // an object of the project, or a fixed target (return, stop ...)
}

// ---- Hierarchy source ----

QList<HierarchyObjectPtr> ConnectionModule::childrenOf(const HierarchyObject* object, Hierarchy&)
{
    std::shared_ptr<DVDChoiceList> list;
    if (!object)
        list = rootTargetList();
    else if (const auto* item = dynamic_cast<const DVDChoiceListItem*>(object))
        list = item->choiceList();
    QList<HierarchyObjectPtr> children;
    for (auto& item : itemsInChoiceList(list, false))
        children << item;
    return children;
}

unsigned ConnectionModule::optionalQuestions() const
{
    return kHasChildren | kShouldDragItem | kValueForObject | kWriteObjects;
}

bool ConnectionModule::hasChildren(const HierarchyObject& object, Hierarchy&)
{
    const auto* item = dynamic_cast<const DVDChoiceListItem*>(&object);
    const auto list = item ? item->objectList() : nullptr;
    return list && CA::hasChildren(*list);
}

QVariant ConnectionModule::valueForObject(const HierarchyObject& object, Hierarchy&)
{
    const auto* item = dynamic_cast<const DVDChoiceListItem*>(&object);
    return item ? item->name() : QString();
}

bool ConnectionModule::shouldDragItem(const HierarchyObject& object, Hierarchy&)
{
    const auto* item = dynamic_cast<const DVDChoiceListItem*>(&object);
    if (!item)
        return false;
    const auto list = item->objectList();
    return !list || CA::isTarget(*list);
}

bool ConnectionModule::writeObjects(const QList<HierarchyObjectPtr>& objects, Hierarchy&, QMimeData& data)
{
    if (objects.size() != 1)
        return false;
    const auto* item = dynamic_cast<const DVDChoiceListItem*>(objects.first().get());
    if (!item)
        return false;
    VEZIProjectItem target;
    target.setItemOID(item->value());
    target.setDataTypeBitMask(kDVDConnection_ProjectItem);
    VEZIProjectItem::writeToMimeData(data, {target});
    return true;
}

// ---- Outline state ----

QString ConnectionModule::keyForOutlineItem(const QModelIndex& item)
{
    const DVDChoiceListItem* target = itemOfIndex(item);
    return target ? target->identifier() : QString();
}

QString ConnectionModule::debugStringForOutlineItem(const QModelIndex& item)
{
    const DVDChoiceListItem* target = itemOfIndex(item);
    return target ? target->name() : QString();
}

// ---- Table cells, drags and drops ----

QVariant ConnectionModule::valueForObject(const QString& object, int, const QString& column, int role)
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (column == kNameColumn)
        return displayedNameOfLink(object);
    const DVDConnectionProperty* link = linkForKey(object);
    return link ? CA::stringValue(*link) : QString();
}

int ConnectionModule::iconImageIndexForNonObjectValue(uint64_t value)
{
    if (value == kConnectionTabSameAsDisc)
        return 1;
    if (value == kConnectionTabSameAsTrack)
        return 5;
    return 0;
}

std::pair<uint32_t, int> ConnectionModule::iconForTableCell(const QModelIndex& index) const
{
    const uint32_t atom = CA::iconAtom();
    const DVDConnectionProperty* link = linkForKey(m_propertyDataSource->arrangedObjects().value(index.row()));
    if (!link || !m_observedProject)
        return {atom, 0};
    if (m_propertyDataSource->columnIdentifier(index.column()) == kNameColumn)
        return {atom, CA::iconImageIndex(*m_observedProject, link->getObjectID())};
    if (!CA::isSet(*link))
        return {atom, 0};
    const uint64_t value = CA::value(*link);
    if (isValidOID(value) && m_observedProject->getObjectByID(value))
        return {atom, CA::iconImageIndex(*m_observedProject, value)};
    return {atom, iconImageIndexForNonObjectValue(value)};
}

std::pair<uint32_t, int> ConnectionModule::iconForOutlineItem(const QModelIndex& index) const
{
    const uint32_t atom = CA::iconAtom();
    const DVDChoiceListItem* item = itemOfIndex(index);
    if (!item)
        return {atom, 0};
    if (const auto list = item->objectList())
        return {atom, CA::iconImageIndex(*list)};
    if (const Tarnelobject* object = item->objectInProject())
        return {atom, CA::iconImageIndex(*m_observedProject, object->getID())};
    return {atom, iconImageIndexForNonObjectValue(item->value())};
}

QMimeData* ConnectionModule::writeRows(const QList<int>& rows)
{
    // Only the target column's value is dragged, of exactly one link that has one.
    if (rows.size() != 1 || !m_propertyTable ||
        m_propertyDataSource->columnIdentifier(m_propertyTable->dragStartColumn()) != kValueColumn)
        return nullptr;
    const DVDConnectionProperty* link = linkForKey(m_propertyDataSource->arrangedObjects().value(rows.first()));
    if (!link || !CA::isSet(*link))
        return nullptr;
    VEZIProjectItem target;
    target.setItemOID(CA::value(*link));
    target.setDataTypeBitMask(kDVDConnection_ProjectItem);
    auto* data = new QMimeData;
    VEZIProjectItem::writeToMimeData(*data, {target});
    return data;
}

std::pair<QPixmap, QPoint> ConnectionModule::dragImageForRows(const QList<int>& rows, const QPoint& mouse)
{
    if (rows.isEmpty() || !m_propertyTable)
        return {};
    const int column = m_propertyDataSource->columnWithIdentifier(kValueColumn);
    const QModelIndex cell = m_propertyDataSource->index(rows.last(), column);
    const QRect rect = m_propertyTable->visualRect(cell);
    if (rect.isEmpty())
        return {};
    QPixmap image(rect.size());
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(m_propertyTable->viewport());
    option.rect = QRect(QPoint(0, 0), rect.size());
    option.state &= ~QStyle::State_Selected;
    option.widget = m_propertyTable;
    m_propertyTable->itemDelegateForIndex(cell)->paint(&painter, option, cell);
    painter.end();
    // The image lies exactly over the cell.
    return {image, mouse - rect.topLeft()};
}

Qt::DropAction ConnectionModule::validateDrop(const QMimeData& data, int row)
{
    const QStringList& rows = m_propertyDataSource->arrangedObjects();
    if (row < 0 || row >= rows.size())
        return Qt::IgnoreAction;
    const std::optional<QVariant> plist = Platform::propertyListFromData(data.data(VEZIDragDropProjectItemsPboardType));
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return Qt::IgnoreAction;
    const QVariantMap representation = plist->toMap();
    if (!(VEZIProjectItem::maskFromPropertyListRepresentation(representation) & kDVDConnection_ProjectItem))
        return Qt::IgnoreAction;
    const auto items = VEZIProjectItem::arrayFromPropertyListRepresentation(representation);
    if (!items || items->size() != 1)
        return Qt::IgnoreAction;
    const DVDConnectionProperty* link = linkForKey(rows.at(row));
    if (!link || !link->getChoiceList() || !link->getChoiceList()->valueIsInList(items->first().itemOID()))
        return Qt::IgnoreAction;
    m_outlineClipRectBoundsOriginToReload = QPoint(m_hierarchyOutline->horizontalScrollBar()->value(),
                                                   m_hierarchyOutline->verticalScrollBar()->value());
    return Qt::LinkAction;
}

bool ConnectionModule::acceptDrop(const QMimeData& data, int row)
{
    const std::optional<QVariant> plist = Platform::propertyListFromData(data.data(VEZIDragDropProjectItemsPboardType));
    const auto items = plist ? VEZIProjectItem::arrayFromPropertyListRepresentation(plist->toMap()) : std::nullopt;
    const DVDConnectionProperty* link = linkForKey(m_propertyDataSource->arrangedObjects().value(row));
    if (!items || items->isEmpty() || !link)
        return false;
    setValueForProperty(items->last().itemOID(), *link);
    return true;
}

// ---- Saved state ----

QVariantMap ConnectionModule::contentConfigurationDictionary()
{
    QVariantMap d = QAVModule::contentConfigurationDictionary();
    if (!m_propertyFilterSelectorA.isEmpty())
        d.insert(QStringLiteral("propertyFilterA"), m_propertyFilterSelectorA);
    if (!m_propertyFilterSelectorB.isEmpty())
        d.insert(QStringLiteral("propertyFilterB"), m_propertyFilterSelectorB);
    if (const QString key = selectedLinkKey(); !key.isEmpty())
        d.insert(QStringLiteral("selectedProperty"), key);
    if (m_hierarchyOutline) {
        m_outlineState->setToOutline(*m_hierarchyOutline);
        d.insert(QStringLiteral("outlineState"), m_outlineState->dictionary());
    }
    return d;
}

void ConnectionModule::takeContentConfigurationFromDictionary(const QVariantMap& dictionary)
{
    QAVModule::takeContentConfigurationFromDictionary(dictionary);
    view();
    const auto takeFilter = [&](const QString& key, QComboBox* popUp, QString& selector) {
        if (!dictionary.contains(key))
            return;
        selector = dictionary.value(key).toString();
        if (const int index = popUp->findData(selector); index >= 0)
            popUp->setCurrentIndex(index);
    };
    takeFilter(QStringLiteral("propertyFilterA"), m_propertyFilterAPopUpButton, m_propertyFilterSelectorA);
    takeFilter(QStringLiteral("propertyFilterB"), m_propertyFilterBPopUpButton, m_propertyFilterSelectorB);
    QString keep = dictionary.value(QStringLiteral("selectedProperty")).toString();
    if (!linkForKey(keep))
        keep = selectedLinkKey();
    setProjectSelection(effectiveSelectionOfDocument(), keep, true);
    m_selectionDidChange = false;
    if (dictionary.contains(QStringLiteral("outlineState"))) {
        m_outlineState->setToDictionary(dictionary.value(QStringLiteral("outlineState")).toMap());
        m_loadingOutline = true;
        m_outlineState->applyToOutline(*m_hierarchyOutline);
        m_loadingOutline = false;
        refreshToggleButton();
    }
}

QVariantMap ConnectionModule::geometryConfigurationDictionary()
{
    QVariantMap d = QAVModule::geometryConfigurationDictionary();
    if (!m_splitView)
        return d;
    d.insert(QStringLiteral("propertyTableScrollViewFrame"), NorvStringFromRect(m_propertyTable->geometry()));
    d.insert(QStringLiteral("targetHierarchyViewFrame"), NorvStringFromRect(m_hierarchyOutline->geometry()));
    d.insert(QStringLiteral("propertyTable"), m_propertyTable->configurationArray());
    d.insert(QStringLiteral("isVertical"), isVertical() ? QStringLiteral("YES") : QStringLiteral("NO"));
    return d;
}

void ConnectionModule::takeGeometryConfigurationFromDictionary(const QVariantMap& dictionary)
{
    QAVModule::takeGeometryConfigurationFromDictionary(dictionary);
    view();
    if (dictionary.contains(QStringLiteral("isVertical")))
        setVertical(dictionary.value(QStringLiteral("isVertical")).toString() == QStringLiteral("YES"));
    const auto table = NorvRectFromString(dictionary.value(QStringLiteral("propertyTableScrollViewFrame")).toString());
    const auto outline = NorvRectFromString(dictionary.value(QStringLiteral("targetHierarchyViewFrame")).toString());
    if (table && outline) {
        const bool vertical = isVertical();
        m_splitView->setSizes({vertical ? outline->width() : outline->height(), vertical ? table->width() : table->height()});
    }
    if (dictionary.contains(QStringLiteral("propertyTable")))
        m_propertyTable->setConfigurationFromArray(dictionary.value(QStringLiteral("propertyTable")).toList());
}
