#include "GraphView/VEZIProjectGraphModule.h"

#include "Commands/VEZIDocumentCommands.h"
#include "ConnectionModule/ConnectionModule.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/DVDViewInfo.h"
#include "DataObjects/DataCommand/DVDDataCommand.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDGroupInterface.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDViewInfoInterface.h"
#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Glaze/Glaze.h"
#include "GraphView/DVDGraphView.h"
#include "GraphView/PlinthMacroView.h"
#include "GraphView/QAVAutoLayoutGraph.h"
#include "GraphView/QAVGraphGroupTile.h"
#include "GraphView/QAVGraphScrollView.h"
#include "GraphView/QAVGraphTile.h"
#include "GraphView/QAVGraphUserDefaults.h"
#include "GraphView/TarnelobjectConnectionModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/PropertyList.h"
#include "Runtime/UserDefaults.h"
#include "SimulatorModule/SimulatorModule.h"
#include "QuadSplit/VEZIQuadSplitView.h"
#include "Tabs/QAVTabAccessoryView.h"
#include "Tabs/QAVTabModule.h"
#include "Utilities/KestraneTheme.h"
#include "Utilities/QAVAdditionsObjects.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <cmath>

namespace {

const QString kGraphModuleLogAspect = QStringLiteral("VEZIProjectGraphModule");
constexpr int kGraphTileTypeCount = 6;
// Groups have no tile type: their bit is always shown.
constexpr uint32_t kGraphGroupTileBit = 1u << 31;
// The project selection kinds the graph shows: menus, tracks, slideshows, scripts and stories.
constexpr uint64_t kGraphSelectableDataTypes = 0x7C;
// Property numbers the graph follows.
constexpr int32_t kGraphDisplayModeNr = 53;
constexpr int32_t kGraphAssetNr = 7;
constexpr int32_t kGraphLayersNr = 95;
constexpr int32_t kGraphNameNr = 101;
constexpr int32_t kGraphStartupActionNr = 125;
constexpr int32_t kGraphTransitionModeNr = 544;
constexpr int32_t kGraphDurationNr = 66;
constexpr int32_t kGraphSelectedStateNr = 116;
constexpr std::initializer_list<int32_t> kGraphScriptCommandLinkNrs = {293, 294, 299, 310, 359, 364, 490, 491};

QString graphPointToString(QPointF p)
{
    return QStringLiteral("{%1, %2}").arg(p.x()).arg(p.y());
}

std::optional<QPointF> graphPointFromString(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool okX = false, okY = false;
    const double x = match.captured(1).toDouble(&okX), y = match.captured(2).toDouble(&okY);
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    return QPointF(x, y);
}

void graphModuleAssertion(const char* condition)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, "VEZIProjectGraphModule", "GraphView/VEZIProjectGraphModule", 0,
                      QStringLiteral("Assertion failed: %s"), condition);
}

QString graphText(const QString& table, const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, table);
}

// One undo step for the writes of a command, named as the command.
class GraphUndoFrame {
public:
    GraphUndoFrame(VEZIProject* project, const QString& name)
        : m_undo(project ? project->getUndoManager() : nullptr), m_frame(m_undo ? m_undo->openUndoFrame(name) : 0)
    {
    }
    ~GraphUndoFrame()
    {
        if (m_undo)
            m_undo->closeUndoFrame(m_frame);
    }
    GraphUndoFrame(const GraphUndoFrame&) = delete;
    GraphUndoFrame& operator=(const GraphUndoFrame&) = delete;

private:
    DVDUndoManager* m_undo;
    uint32_t m_frame;
};

// Asks the module before a track whose stories are not all deleted goes.
class GraphDeletionDelegate : public DVDDeleteDataCommandDelegate {
public:
    explicit GraphDeletionDelegate(VEZIProjectGraphModule& module) : m_module(module) {}
    int32_t validateDeletion(DVDOID track) override { return m_module.validateDeletion(track); }

private:
    VEZIProjectGraphModule& m_module;
};

// Tells the module when the overview window closes.
class GraphOverviewCloseWatcher : public QObject {
public:
    GraphOverviewCloseWatcher(QObject* parent, std::function<void()> closed) : QObject(parent), m_closed(std::move(closed)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            m_closed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_closed;
};

} // namespace

void VEZIProjectGraphModule::registerModuleClass()
{
    QAVModule::registerModuleClass(VEZIProjectGraphModuleClassName, [] { return new VEZIProjectGraphModule; });
}

VEZIProjectGraphModule::VEZIProjectGraphModule() : QAVProjectEditorModule(QString())
{
    static const bool logLevelRead = [] {
        TSSetLogDetailLevelForAspect(kGraphModuleLogAspect,
                                     int32_t(Platform::UserDefaults::standard().integerForKey(
                                         QStringLiteral("VEZIProjectGraphModuleDebugLevel"))));
        return true;
    }();
    (void)logLevelRead;
    setLabel(graphText(QStringLiteral("AppGeneral"), QStringLiteral("Graph Module Label")));
    registerGraphActions();
}

VEZIProjectGraphModule::~VEZIProjectGraphModule()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    if (m_moveFrame && m_observedProject && m_observedProject->getUndoManager())
        m_observedProject->getUndoManager()->closeUndoFrame(m_moveFrame);
    observeModel(false);
    m_observers.clear();
    if (m_macroViewWindow)
        delete m_macroViewWindow.data();
    if (m_canvas) {
        m_canvas->setDelegate(nullptr);
        m_canvas->setItems({});
    }
    delete m_tabAccessoryView.data();
}

QString VEZIProjectGraphModule::graphString(const QString& key) const
{
    return graphText(QStringLiteral("GraphView"), key);
}

void VEZIProjectGraphModule::registerGraphAction(const QString& action, ActionHandler handler)
{
    // The window's menus send only these; the rest come from the module's own buttons and menus.
    static const QStringList kSentByTheMenus{QStringLiteral("delete:"), QStringLiteral("deleteForward:"),
                                             QStringLiteral("deleteBackward:"), QStringLiteral("duplicate:"),
                                             QStringLiteral("simulate:")};
    m_graphActions.insert(action, handler);
    if (kSentByTheMenus.contains(action))
        registerAction(action, std::move(handler));
}

void VEZIProjectGraphModule::runGraphAction(const QString& action, QObject* sender)
{
    if (const ActionHandler handler = m_graphActions.value(action))
        handler(sender);
}

void VEZIProjectGraphModule::registerGraphActions()
{
    const auto tagOf = [](QObject* sender) {
        auto* action = qobject_cast<QAction*>(sender);
        return action ? action->data().toInt() : 0;
    };
    const auto isOn = [](QObject* sender) {
        auto* action = qobject_cast<QAction*>(sender);
        return action && action->isChecked();
    };
    for (const char* action : {"delete:", "deleteForward:", "deleteBackward:"})
        registerGraphAction(QString::fromLatin1(action), [this](QObject*) { deleteSelection(); });
    registerGraphAction(QStringLiteral("duplicate:"), [this](QObject*) {
        if (m_canvas)
            m_canvas->endEditing();
        duplicateSelection();
    });
    registerGraphAction(QStringLiteral("newGroup:"), [this](QObject*) { newGroup(); });
    registerGraphAction(QStringLiteral("group:"), [this](QObject*) { group(); });
    registerGraphAction(QStringLiteral("resolveGroup:"), [this](QObject*) { resolveGroup(); });
    registerGraphAction(QStringLiteral("deleteGroup:"), [this](QObject*) { deleteGroup(); });
    registerGraphAction(QStringLiteral("toggleTileFlag:"), [this, isOn](QObject* sender) { toggleTileFlag(isOn(sender)); });
    registerGraphAction(QStringLiteral("makeFirstPlay:"), [this](QObject* sender) {
        auto* action = qobject_cast<QAction*>(sender);
        const DVDOID oid = action ? action->property("representedObject").toULongLong() : 0;
        makeFirstPlay(oid ? itemWithOID(oid) : nullptr);
    });
    registerGraphAction(QStringLiteral("simulate:"), [this](QObject* sender) {
        auto* action = qobject_cast<QAction*>(sender);
        VEZIProjectDocument* document = projectDocument();
        if (!document || !document->project())
            return;
        const bool disc = action && action->property("representedObject").toString() == QStringLiteral("disc");
        const DVDOID oid = disc ? DVDDiskInterface(*document->project()).getDiskID() : simulateOID();
        if (!SimulatorModule::simulateItemWithOID(oid, document))
            Glaze::beep();
    });
    registerGraphAction(QStringLiteral("reloadProject:"), [this](QObject*) { reloadProject(); });
    // The canvas's arrange commands, run on the canvas as it is.
    const auto onCanvas = [this](auto method) {
        return [this, method](QObject*) {
            if (m_canvas)
                (m_canvas->*method)();
        };
    };
    registerGraphAction(QStringLiteral("autoLayout:"), onCanvas(&DVDGraphView::autoLayout));
    registerGraphAction(QStringLiteral("changeAlignment:"), [this, tagOf](QObject* sender) {
        if (m_canvas)
            m_canvas->changeAlignment(tagOf(sender));
    });
    registerGraphAction(QStringLiteral("distributeHorizontally:"), onCanvas(&DVDGraphView::distributeHorizontally));
    registerGraphAction(QStringLiteral("distributeVertically:"), onCanvas(&DVDGraphView::distributeVertically));
    registerGraphAction(QStringLiteral("alignSelectionWithGrid:"), onCanvas(&DVDGraphView::alignSelectionWithGrid));
    registerGraphAction(QStringLiteral("distributeByType:"), onCanvas(&DVDGraphView::distributeByType));
    registerGraphAction(QStringLiteral("displayMacroView:"), [this](QObject*) { displayMacroView(); });
    registerGraphAction(QStringLiteral("changeDisplayedTiles:"),
                   [this, tagOf, isOn](QObject* sender) { changeDisplayedTiles(tagOf(sender), isOn(sender)); });
    registerGraphAction(QStringLiteral("changeConnectionDisplayMode:"),
                   [this, tagOf](QObject* sender) { changeConnectionDisplayMode(tagOf(sender)); });
    registerGraphAction(QStringLiteral("changeConnectionMask:"),
                   [this, tagOf](QObject* sender) { changeConnectionMask(tagOf(sender)); });
    registerGraphAction(QStringLiteral("changeTileSize:"), [this, tagOf](QObject* sender) { changeTileSize(tagOf(sender)); });
    registerGraphAction(QStringLiteral("toggleTileSize:"), [this](QObject*) { toggleTileSize(); });
    registerGraphAction(QStringLiteral("fitToWindow:"), [this](QObject*) {
        if (m_canvas)
            m_canvas->zoomToFit();
    });
    registerGraphAction(QStringLiteral("toggleSnapToGrid:"), [this](QObject*) { toggleSnapToGrid(); });
    registerGraphAction(QStringLiteral("lockSelection:"), [this](QObject*) { lockSelection(); });
    registerGraphAction(QStringLiteral("showConnections:"), [this](QObject*) {
        if (m_canvas)
            displayConnectionViewForTile(m_canvas->selectedItem());
    });
}

QStringList VEZIProjectGraphModule::localModuleActions() const
{
    return {QStringLiteral("newGroup:"), QStringLiteral("group:"), QStringLiteral("resolveGroup:"),
            QStringLiteral("deleteGroup:")};
}

// ---- View ----

bool VEZIProjectGraphModule::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(VEZIProjectGraphModuleClassName);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollView = new QAVGraphScrollView(view);
    layout->addWidget(m_scrollView);
    m_canvas = m_scrollView->graphView();
    m_canvas->setObjectName(QStringLiteral("GraphCanvas"));
    m_canvas->setDelegate(this);
    m_canvas->setFocusPolicy(Qt::StrongFocus);
    m_canvas->setAcceptDrops(true);
    m_view = view;
    setView(view);
    buildAccessoryView();
    return true;
}

void VEZIProjectGraphModule::buildAccessoryView()
{
    auto* accessory = new QAVTabAccessoryView;
    accessory->setObjectName(QStringLiteral("GraphAccessory"));
    auto* row = new QHBoxLayout(accessory);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);
    const auto makeButton = [&](const QString& name, const QString& text, bool checkable) {
        auto* button = new QToolButton(accessory);
        button->setObjectName(name);
        button->setText(text);
        button->setCheckable(checkable);
        button->setAutoRaise(true);
        row->addWidget(button);
        return button;
    };
    static const char* const kFilterLabels[kGraphTileTypeCount] = {"Menus", "Layered", "Slideshows",
                                                                   "Tracks", "Stories", "Scripts"};
    m_tileFilter.clear();
    for (int type = 0; type < kGraphTileTypeCount; ++type) {
        QToolButton* cell = makeButton(QStringLiteral("GraphTileFilter%1").arg(type),
                                       graphString(QStringLiteral("TileFilter%1").arg(kFilterLabels[type])), true);
        // Menus and layered menus are one choice: the second cell is not shown.
        cell->setVisible(type != 1);
        QObject::connect(cell, &QToolButton::clicked, cell, [this] {
            if (m_canvas)
                m_canvas->endEditing();
            uint32_t mask = QAVGraphUserDefaults::getGraphViewTileDisplayFlags() & ~0x3Fu;
            mask |= displayedItemMask();
            setDisplayedItemMask(mask);
            QAVGraphUserDefaults::setGraphViewTileDisplayFlags(mask);
        });
        m_tileFilter.push_back(cell);
    }
    row->addStretch(1);
    m_settingsPopup = makeButton(QStringLiteral("GraphSettings"), graphString(QStringLiteral("SettingsMenuTitle")), false);
    m_settingsPopup->setPopupMode(QToolButton::InstantPopup);
    auto* settings = new QMenu(m_settingsPopup);
    const auto addItem = [&](QMenu* menu, const QString& action, const QString& key, int tag, bool checkable) {
        QAction* item = menu->addAction(graphString(key));
        item->setObjectName(action);
        item->setData(tag);
        item->setCheckable(checkable);
        QObject::connect(item, &QAction::triggered, item, [this, item, action] { runGraphAction(action, item); });
        return item;
    };
    addItem(settings, QStringLiteral("toggleTileSize:"), QStringLiteral("SmallTileItemTitle"), 0, false);
    addItem(settings, QStringLiteral("toggleSnapToGrid:"), QStringLiteral("SnapToGridItemTitle"), 0, true);
    addItem(settings, QStringLiteral("autoLayout:"), QStringLiteral("AutoLayoutItemTitle"), 0, false);
    // Arranging the selection (alignment tags: 1 left, 2 centre, 4 right; 8 bottom, 16 middle, 32 top).
    QMenu* arrange = settings->addMenu(graphString(QStringLiteral("ArrangeMenuTitle")));
    for (const auto& [key, tag] : std::initializer_list<std::pair<const char*, int>>{
             {"AlignLeftItemTitle", 1}, {"AlignCenterItemTitle", 2}, {"AlignRightItemTitle", 4},
             {"AlignTopItemTitle", 32}, {"AlignMiddleItemTitle", 16}, {"AlignBottomItemTitle", 8}})
        addItem(arrange, QStringLiteral("changeAlignment:"), QString::fromLatin1(key), tag, false);
    arrange->addSeparator();
    addItem(arrange, QStringLiteral("distributeHorizontally:"), QStringLiteral("DistributeHorizontallyItemTitle"), 0, false);
    addItem(arrange, QStringLiteral("distributeVertically:"), QStringLiteral("DistributeVerticallyItemTitle"), 0, false);
    addItem(arrange, QStringLiteral("alignSelectionWithGrid:"), QStringLiteral("AlignToGridItemTitle"), 0, false);
    addItem(arrange, QStringLiteral("distributeByType:"), QStringLiteral("ArrangeByTypeItemTitle"), 0, false);
    QObject::connect(arrange, &QMenu::aboutToShow, arrange, [this, arrange] {
        for (QAction* item : arrange->actions())
            if (!item->isSeparator())
                item->setEnabled(validateLocalUserInterfaceItem(item));
    });
    settings->addSeparator();
    for (int mode = 0; mode < 3; ++mode)
        addItem(settings, QStringLiteral("changeConnectionDisplayMode:"),
                QStringLiteral("ConnectionDisplayMode%1").arg(mode), kConnectionModeTagBase + mode, true);
    settings->addSeparator();
    addItem(settings, QStringLiteral("changeDisplayedTiles:"), QStringLiteral("ShowAllTilesItemTitle"), kShowAllTilesTag, false);
    addItem(settings, QStringLiteral("changeDisplayedTiles:"), QStringLiteral("HideAllTilesItemTitle"), kHideAllTilesTag, false);
    QObject::connect(settings, &QMenu::aboutToShow, settings, [this, settings] {
        for (QAction* item : settings->actions())
            if (!item->isSeparator())
                item->setEnabled(validateLocalUserInterfaceItem(item));
    });
    m_settingsPopup->setMenu(settings);
    m_macroViewButton = makeButton(QStringLiteral("GraphOverviewButton"), graphString(QStringLiteral("OverviewButtonTitle")), true);
    QObject::connect(m_macroViewButton, &QToolButton::clicked, m_macroViewButton, [this] { displayMacroView(); });
    m_fitButton = makeButton(QStringLiteral("GraphFitButton"), graphString(QStringLiteral("FitButtonTitle")), false);
    QObject::connect(m_fitButton, &QToolButton::clicked, m_fitButton, [this] {
        if (m_canvas)
            m_canvas->zoomToFit();
    });
    m_lockButton = makeButton(QStringLiteral("GraphLockButton"), graphString(QStringLiteral("LockButtonTitle")), true);
    QObject::connect(m_lockButton, &QToolButton::clicked, m_lockButton, [this] { lockSelection(); });
    m_fitButton->setToolTip(m_fitButton->text());
    initializeButtonIcons();
    m_tabAccessoryView = accessory;
}

void VEZIProjectGraphModule::initializeButtonIcons()
{
    // The theme's image by the filter cell's tile type: both kinds of menu share the menu icon.
    static constexpr int kFilterIconIndex[kGraphTileTypeCount] = {3, 3, 6, 4, 5, 7};
    const auto setIcon = [](QToolButton* button, int index) {
        const QPixmap image = KestraneTheme::image(KestraneTheme::kGraphModuleButtons, index);
        if (!button || image.isNull())
            return; // without the artwork the button keeps its title
        button->setIcon(QIcon(image));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    };
    for (size_t type = 0; type < m_tileFilter.size(); ++type)
        setIcon(qobject_cast<QToolButton*>(m_tileFilter[type]), kFilterIconIndex[type]);
    setIcon(m_fitButton, 0);
    setIcon(m_macroViewButton, 1);
    setIcon(m_lockButton, 2);
}

void VEZIProjectGraphModule::viewDidLoad()
{
    QAVProjectEditorModule::viewDidLoad();
    revertUserDefaults();
    m_observers.add(GraphViewTileDisplayFlagsChangedNotification, nullptr, [this](const Platform::Notification&) {
        if (m_canvas)
            m_canvas->setDisplayedItemMask(QAVGraphUserDefaults::joinedTileDisplayFlags() | kGraphGroupTileBit);
        updateFilterButtons();
    });
    m_observers.add(GraphViewConnectionDisplayModeChangedNotification, nullptr, [this](const Platform::Notification&) {
        if (m_canvas)
            m_canvas->setConnectionDisplayMode(int(QAVGraphUserDefaults::graphViewConnectionDisplayMode()));
    });
    m_observers.add(GraphViewConnectionMaskChangedNotification, nullptr, [this](const Platform::Notification&) {
        if (m_canvas)
            m_canvas->setConnectionMask(QAVGraphUserDefaults::graphViewConnectionMask());
    });
    m_observers.add(QAVTabModuleDidActivateNotification, nullptr,
                    [this](const Platform::Notification& note) { handleModuleActivation(note, true); });
    m_observers.add(QAVTabModuleWillDeactivateNotification, nullptr,
                    [this](const Platform::Notification& note) { handleModuleActivation(note, false); });
    m_observers.add(VEZIQuadSplitViewDidResizeSubviewsNotification, nullptr,
                    [this](const Platform::Notification& note) { quadSplitViewDidResizeSubviews(note); });
    m_observers.add(QAVAssociatedAssetWasModifiedNotification, nullptr,
                    [this](const Platform::Notification& note) { handleAssetWasModified(note); });
    // The tiles draw movie thumbnails at the preferred offset over the preferred backgrounds.
    m_observers.add(Platform::kUserDefaultsDidChangeNotification, nullptr, [this](const Platform::Notification& note) {
        static const QStringList kRedrawingKeys{QStringLiteral("VideoThumbnailOffset"), QStringLiteral("DefaultMenuCanvasBGColor"),
                                                QStringLiteral("SlideShowBackgroundColor")};
        if (m_canvas && kRedrawingKeys.contains(note.userInfo.value(QStringLiteral("key")).toString()))
            m_canvas->update();
    });
    resetUserInterface();
}

void VEZIProjectGraphModule::handleAssetWasModified(const Platform::Notification& note)
{
    // A story's thumbnail is a picture of the media it starts in: the track tells its stories when
    // that media changed.
    VEZIProject* proj = project();
    if (!proj || !note.object || !m_canvas)
        return;
    const MethodsFromInterfaceLayer ui(*proj);
    for (const auto& tile : m_canvas->items()) {
        if (ui.getClassID(tile->oid()) != eDVDStory_CLASSID)
            continue;
        const DVDMessageClient* object = ui.getObjectPtr(tile->oid());
        if (object && static_cast<const void*>(object) == note.object) {
            redisplay(tile.get(), false);
            return;
        }
    }
}

void VEZIProjectGraphModule::handleModuleActivation(const Platform::Notification& note, bool activated)
{
    const auto* tabs = dynamic_cast<const QAVTabModule*>(supermodule());
    if (!tabs || note.object != static_cast<const void*>(tabs)
        || note.userInfo.value(QAVTabModuleSubmoduleKey).value<quintptr>() != quintptr(static_cast<NorvModule*>(this)))
        return;
    if (activated) {
        // Once the activation has finished: the overview shows again when its button is on.
        if (m_macroViewButton)
            QMetaObject::invokeMethod(m_macroViewButton, [this] { displayMacroView(); }, Qt::QueuedConnection);
        // The first look at a graph nobody has looked at: the tiles the program placed on it
        // meanwhile (each new one beside the last) are laid out anew.
        if (m_canvas && std::exchange(m_awaitingFirstLook, false))
            QMetaObject::invokeMethod(m_canvas, [this] { layOutForFirstLook(); }, Qt::QueuedConnection);
    } else {
        m_awaitingFirstLook = false;
        if (m_macroViewWindow)
            m_macroViewWindow->setOverviewVisible(false);
    }
}

void VEZIProjectGraphModule::quadSplitViewDidResizeSubviews(const Platform::Notification& note)
{
    const auto* split = static_cast<const VEZIQuadSplitView*>(note.object);
    if (!split || !m_canvas || !m_macroViewWindow || split->window() != m_canvas->window())
        return;
    // A quadrant closed down to nothing leaves no room for the overview.
    // The canvas as far as its enclosing views show it: the quadrant's new frame is set at once,
    // the views inside it follow on the next layout pass.
    const auto globalRect = [](const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
    QRect canvas = globalRect(m_canvas);
    for (const QWidget* each = m_canvas->parentWidget(); each && each != split; each = each->parentWidget())
        canvas &= globalRect(each);
    m_macroViewWindow->setForcedInvisibility(!canvas.intersects(globalRect(split)));
}

QWidget* VEZIProjectGraphModule::tabAccessoryView()
{
    return m_tabAccessoryView;
}

QWidget* VEZIProjectGraphModule::firstKeyView()
{
    return m_canvas;
}

QSize VEZIProjectGraphModule::viewMinSize() const
{
    const int width = m_tabAccessoryView ? m_tabAccessoryView->minimumSizeHint().width() : 0;
    return QSize(width, 122);
}

void VEZIProjectGraphModule::projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document)
{
    if (previous && !document) {
        m_startupOID = 0;
        m_currentGroupTile = nullptr;
        if (m_canvas)
            m_canvas->abortEditing();
    }
    observeModel(false);
    QAVProjectEditorModule::projectDocumentDidChange(previous, document);
    if (document) {
        resetUserInterface();
    } else {
        if (m_macroViewWindow)
            delete m_macroViewWindow.data();
        if (m_canvas)
            m_canvas->setItems({});
    }
}

// ---- Lookup ----

QAVGraphViewP* VEZIProjectGraphModule::graphView() const
{
    return m_canvas;
}

QAVGraphTile* VEZIProjectGraphModule::itemWithOID(DVDOID oid) const
{
    if (!m_canvas)
        return nullptr;
    const auto& items = m_canvas->items();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->oid() == oid)
            return it->get();
    return nullptr;
}

QAVGraphTile* VEZIProjectGraphModule::itemOrAncestorWithOID(DVDOID oid) const
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(oid) || !proj->getObjectByID(oid))
        return nullptr;
    const MethodsFromInterfaceLayer ui(*proj);
    switch (ui.getClassID(oid)) {
    case eDVDDisk_CLASSID:
        return nullptr;
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID:
    case eDVDScript_CLASSID:
    case eDVDStory_CLASSID:
    case eDVDMenu_CLASSID:
        return itemWithOID(oid);
    default:
        return itemWithOID(ui.getParentIDOfType(
            oid, {eDVDStory_CLASSID, eDVDTrack_CLASSID, eDVDSlideShow_CLASSID, eDVDMenu_CLASSID, eDVDScript_CLASSID}));
    }
}

std::vector<QAVGraphTile*> VEZIProjectGraphModule::selectedTiles() const
{
    return m_canvas ? m_canvas->selectedItems() : std::vector<QAVGraphTile*>{};
}

QList<DVDOID> VEZIProjectGraphModule::selectedObjects() const
{
    QList<DVDOID> oids;
    for (QAVGraphTile* tile : selectedTiles())
        oids << tile->oid();
    if (oids.isEmpty() && project())
        oids << DVDDiskInterface(*project()).getDiskID();
    return oids;
}

DVDOID VEZIProjectGraphModule::selectedOID() const
{
    QAVGraphTile* selected = m_canvas ? m_canvas->selectedItem() : nullptr;
    return selected ? selected->oid() : 0;
}

DVDOID VEZIProjectGraphModule::simulateOID() const
{
    if (isValidOID(selectedOID()))
        return QAVProjectEditorModule::simulateOID();
    return project() ? DVDDiskInterface(*project()).getDiskID() : 0;
}

std::vector<QAVGraphTile*> VEZIProjectGraphModule::tilesInGroup(DVDOID group) const
{
    std::vector<QAVGraphTile*> tiles;
    if (!m_canvas)
        return tiles;
    const auto& items = m_canvas->items();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->groupOID() == group)
            tiles.push_back(it->get());
    return tiles;
}

void VEZIProjectGraphModule::setCurrentGroup(QAVGraphGroupTile* group)
{
    if (group == m_currentGroupTile)
        return;
    m_currentGroupTile = group;
    if (m_canvas) {
        m_canvas->updateContentBounds();
        if (group)
            m_canvas->setNeedsDisplayForItem(group);
    }
}

// ---- Building the graph ----

void VEZIProjectGraphModule::resetUserInterface()
{
    if (!project() || !m_view)
        return;
    if (!m_canvas) {
        graphModuleAssertion("_graphicEditor != nil");
        return;
    }
    reloadProject();
    m_awaitingFirstLook = !discSetting(kCenterPointProperty, QStringLiteral("CenterPoint")).isValid();
    VEZIProjectDocument* document = projectDocument();
    if (document && document->needsGraphAutolayout()) {
        m_canvas->autoLayout();
        document->setNeedsGraphAutolayout(false);
        m_awaitingFirstLook = false; // the automatic layout stands
    } else {
        placeTilesWithoutPlace();
    }
    if (QAVGraphUserDefaults::graphViewPinsTopLeftCorner()) {
        m_canvas->setTopLeftCorner(QPointF(0, 0));
        m_canvas->moveContentIntoCanvas();
    }
    observeModel(true);
    displayMacroView();
}

void VEZIProjectGraphModule::placeTilesWithoutPlace()
{
    const DVDViewInfoInterface views(*project());
    std::vector<QAVGraphTile*> unplaced;
    QRectF placed;
    for (const auto& tile : m_canvas->items()) {
        if (dynamic_cast<QAVGraphGroupTile*>(tile.get()))
            continue;
        if (!views.isViewInfoSet(tile->oid()))
            unplaced.push_back(tile.get());
        else
            placed = placed.isNull() ? tile->drawingBounds() : placed.united(tile->drawingBounds());
    }
    if (unplaced.empty())
        return;
    if (placed.isNull())
        layOutTilesInGrid(unplaced, QPointF(0, 0));
    else
        layOutTilesInGrid(unplaced, QPointF(placed.left(), placed.top() - double(QAVItemSpacing) - unplaced.front()->drawingBounds().height()));
}

void VEZIProjectGraphModule::layOutForFirstLook()
{
    if (!m_canvas || !project())
        return;
    std::vector<QAVGraphTile*> tiles;
    for (const auto& tile : m_canvas->items()) {
        if (dynamic_cast<QAVGraphGroupTile*>(tile.get()))
            return; // groups are the author's arrangement
        tiles.push_back(tile.get());
    }
    if (tiles.empty())
        return;
    layOutTilesInGrid(tiles, QPointF(0, 0));
    showTilesFromTopLeft();
}

void VEZIProjectGraphModule::layOutTilesInGrid(std::vector<QAVGraphTile*> tiles, QPointF topLeft)
{
    // By type and name. The places are stored with the project as the author's would be, but
    // finding them is no edit: no undo step, and the project's changed state stays as it was.
    std::stable_sort(tiles.begin(), tiles.end(), [](const QAVGraphTile* a, const QAVGraphTile* b) { return a->orderByTypeAndName(b); });
    QAVGraphTile* first = tiles.front();
    const QPointF offset = first->location() - first->drawingBounds().topLeft();
    const int previous = beginDocumentNonModifierOperation();
    m_canvas->distributeItems(tiles, topLeft + offset, false, false);
    endDocumentNonModifierOperation(previous);
}

void VEZIProjectGraphModule::showTilesFromTopLeft()
{
    QRectF tiles;
    for (const auto& tile : m_canvas->items())
        tiles = tiles.isNull() ? tile->drawingBounds() : tiles.united(tile->drawingBounds());
    if (tiles.isNull())
        return;
    // The top left corner stays where it is when the canvas takes its size.
    QRectF visible = m_canvas->visibleRect();
    visible.moveLeft(tiles.left() - double(QAVItemSpacing));
    visible.moveTop(tiles.bottom() + double(QAVItemSpacing) - visible.height());
    m_canvas->setVisibleRect(visible);
}

void VEZIProjectGraphModule::addItemsFromFolder(DVDOID folder, std::vector<std::shared_ptr<QAVGraphTile>>& tiles)
{
    VEZIProject& proj = *project();
    const MethodsFromInterfaceLayer ui(proj);
    const int32_t folderClass = ui.getClassID(folder);
    for (uint32_t i = 0, n = ui.getNumChildren(folder); i < n; ++i) {
        const DVDOID child = ui.getNthChildID(folder, i);
        std::shared_ptr<QAVGraphTile> tile = QAVGraphTile::tileWithOID(child, proj, this);
        if (!tile)
            continue;
        tiles.push_back(tile);
        if (folderClass == eDVDTrackFolder_CLASSID)
            addItemsFromFolder(DVDTrackInterface(proj).getStoryFolderID(child), tiles);
    }
}

void VEZIProjectGraphModule::reloadProject()
{
    VEZIProject* proj = project();
    if (!proj || !m_canvas)
        return;
    setLocked(isGraphViewLocked(), this);
    m_canvas->setTileSizeAdjustLocation(getGraphViewTileSize(), false);
    const MethodsFromInterfaceLayer ui(*proj);
    const DVDOID disc = DVDDiskInterface(*proj).getDiskID();
    std::vector<std::shared_ptr<QAVGraphTile>> tiles;
    for (int32_t folderClass : {eDVDGroupArray_CLASSID, eDVDTrackFolder_CLASSID, eDVDSlideShowFolder_CLASSID,
                                eDVDMenuContainer_CLASSID, eDVDScriptFolder_CLASSID})
        for (uint32_t i = 0, n = ui.getNumChildren(disc); i < n; ++i)
            if (const DVDOID folder = ui.getNthChildID(disc, i); ui.getClassID(folder) == folderClass)
                addItemsFromFolder(folder, tiles);
    m_currentGroupTile = nullptr;
    m_lastAddedItem = nullptr;
    m_canvas->setItems(tiles);
    for (const auto& tile : tiles) {
        tile->setTileSize(m_canvas->tileSize());
        tile->setLocked(m_canvas->isLocked());
        if (tile->groupOID())
            if (auto* group = dynamic_cast<QAVGraphGroupTile*>(itemWithOID(tile->groupOID())))
                group->addTile(tile.get());
    }
    for (const auto& tile : tiles)
        tile->updateConnectionList();
    m_startupOID = 0;
    setStartupOID(DVDDiskInterface(*proj).getDiskStartupAction());
    // The saved zoom and centre apply once the first layout has given the canvas its size.
    m_visibleRectApplied = false;
    m_observers.remove(kPlinthMacroSourceBoundsDidChangeNotification);
    Platform::EndOfTurnQueue::instance().perform([this] { resetVisibleRectFromDefaults(); }, 500, this,
                                                 QStringLiteral("resetVisibleRect"));
}

void VEZIProjectGraphModule::observeModel(bool on)
{
    m_projectObservers.clear();
    m_observedProject = nullptr;
    if (m_observedDocument) {
        m_observedDocument->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
        m_observedDocument = nullptr;
    }
    if (!on || !project())
        return;
    m_observedProject = project();
    m_observedDocument = projectDocument();
    const MethodsFromInterfaceLayer ui(*m_observedProject);
    const DVDOID disc = DVDDiskInterface(*m_observedProject).getDiskID();
    for (uint32_t i = 0, n = ui.getNumChildren(disc); i < n; ++i) {
        const DVDOID folder = ui.getNthChildID(disc, i);
        const int32_t cls = ui.getClassID(folder);
        if (cls != eDVDScriptFolder_CLASSID && cls != eDVDMenuContainer_CLASSID && cls != eDVDSlideShowFolder_CLASSID &&
            cls != eDVDTrackFolder_CLASSID && cls != eDVDGroupArray_CLASSID)
            continue;
        for (int32_t msg : {eMESSAGE_CHILD_DELETED, eMESSAGE_CHILD_ADDED})
            ui.addDVDObserver(
                m_projectObservers, [this](const Platform::Notification& note) { itemArrayChanged(note); }, msg,
                folder);
    }
    for (int32_t msg : {eMESSAGE_CHILD_ADDED, eMESSAGE_CHILD_DELETED}) {
        ui.addDVDClassObserver(
            m_projectObservers, [this](const Platform::Notification& note) { connectionArrayChanged(note, false); },
            msg, eDVDMenu_CLASSID);
        ui.addDVDClassObserver(
            m_projectObservers, [this](const Platform::Notification& note) { storyArrayChanged(note); }, msg,
            eDVDStoryFolder_CLASSID);
        ui.addDVDClassObserver(
            m_projectObservers, [this](const Platform::Notification& note) { connectionArrayChanged(note, true); }, msg,
            eDVDScriptCommandArray_CLASSID);
    }
    for (int32_t msg : {eMESSAGE_CHILD_ADDED, eMESSAGE_CHILD_DELETED, eMESSAGE_CHILD_MOVED})
        ui.addDVDClassObserver(
            m_projectObservers, [this](const Platform::Notification& note) { storyEntryArrayChanged(note); }, msg,
            eDVDStoryEntryFolder_CLASSID);
    for (int32_t cls : {eDVDGroup_CLASSID, eDVDStory_CLASSID, eDVDScript_CLASSID, eDVDMenu_CLASSID,
                        eDVDSlideShow_CLASSID, eDVDTrack_CLASSID}) {
        ui.addDVDClassObserver(
            m_projectObservers, [this](const Platform::Notification& note) { projectItemDidChange(note); },
            eMESSAGE_PROPERTY_CHANGED, cls);
        ui.addDVDClassObserver(
            m_projectObservers,
            [this](const Platform::Notification& note) {
                if (m_canvas)
                    redisplay(itemWithOID(DVDMessageHelper::getSourceInNotification(note)), false);
            },
            eMESSAGE_VALIDITY_CHANGED, cls);
    }
    ui.addDVDClassObserver(
        m_projectObservers, [this](const Platform::Notification& note) { discDidChange(note); },
        eMESSAGE_PROPERTY_CHANGED, eDVDDisk_CLASSID);
    for (int32_t cls : {eDVDButton_CLASSID, eDVDMarker_CLASSID, eDVDStoryEntryFolder_CLASSID, eDVDVideoClip_CLASSID,
                        eDVDVideoStream_CLASSID, eDVDScriptCommand_CLASSID})
        ui.addDVDClassObserver(
            m_projectObservers, [this](const Platform::Notification& note) { connectionPropertyDidChange(note); },
            eMESSAGE_PROPERTY_CHANGED, cls);
    if (m_observedDocument)
        m_observedDocument->addProjectObserver(
            m_observers, VEZISelectionDidChangeNotification,
            [this](const Platform::Notification& note) { projectSelectionDidChange(note); });
}

void VEZIProjectGraphModule::redisplay(QAVGraphTile* tile, bool withConnections)
{
    if (tile && m_canvas)
        m_canvas->setNeedsDisplayForItem(tile, withConnections);
}

// ---- Model notifications ----

void VEZIProjectGraphModule::itemArrayChanged(const Platform::Notification& note)
{
    if (note.userInfo.isEmpty())
        return;
    const DVDOID child = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    switch (DVDMessageHelper::getMessageTypeInNotification(note)) {
    case eMESSAGE_CHILD_ADDED:
        m_flags.useDuplicateLocation = project() && project()->isDuplicating();
        if (m_addedItemOIDs) {
            m_addedItemOIDs->push_back(child);
        } else {
            addItemForOID(child);
            m_flags.useDuplicateLocation = false;
        }
        break;
    case eMESSAGE_CHILD_DELETED:
        removeItemWithOID(child);
        break;
    default:
        break;
    }
}

void VEZIProjectGraphModule::storyArrayChanged(const Platform::Notification& note)
{
    VEZIProject* proj = project();
    if (!proj)
        return;
    const DVDOID folder = DVDMessageHelper::getSourceInNotification(note);
    const MethodsFromInterfaceLayer ui(*proj);
    const DVDOID track = ui.getParentID(folder);
    if (ui.getClassID(ui.getParentID(track)) != eDVDTrackFolder_CLASSID)
        return;
    itemArrayChanged(note);
}

// A story's tile shows its first entry: a change of which entry is first redraws it.
void VEZIProjectGraphModule::storyEntryArrayChanged(const Platform::Notification& note)
{
    VEZIProject* proj = project();
    if (!proj || !m_canvas)
        return;
    const DVDOID folder = DVDMessageHelper::getSourceInNotification(note);
    const MethodsFromInterfaceLayer ui(*proj);
    if (ui.getClassID(folder) != eDVDStoryEntryFolder_CLASSID || !isFirstStoryEntryChange(note, folder))
        return;
    redisplay(itemOrAncestorWithOID(folder), false);
}

bool VEZIProjectGraphModule::isFirstStoryEntryChange(const Platform::Notification& note, DVDOID folder) const
{
    const MethodsFromInterfaceLayer ui(*project());
    const uint16_t values = DVDMessageHelper::countValuesInNotification(note);
    const auto isFirstIndex = [&](uint16_t i) {
        return i < values && DVDMessageHelper::getValueType(i, note) == eDATATYPE_UINT32 &&
               DVDMessageHelper::getUInt32Value(i, note) == 0;
    };
    switch (DVDMessageHelper::getMessageTypeInNotification(note)) {
    case eMESSAGE_CHILD_DELETED:
        return ui.getNumChildren(folder) == 0 || isFirstIndex(0);
    case eMESSAGE_CHILD_MOVED:
        return values >= 2 && DVDMessageHelper::getValueType(0, note) == eDATATYPE_UINT32 &&
               DVDMessageHelper::getValueType(1, note) == eDATATYPE_UINT32 && (isFirstIndex(0) || isFirstIndex(1));
    default: {
        const DVDOID child = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
        return isValidOID(child) && ui.getClassID(child) == eDVDStoryEntry_CLASSID && ui.getNumChildren(folder) > 0 &&
               ui.getNthChildID(folder, 0) == child;
    }
    }
}

void VEZIProjectGraphModule::connectionArrayChanged(const Platform::Notification& note, bool commands)
{
    VEZIProject* proj = project();
    if (!proj || !m_canvas)
        return;
    const DVDOID source = DVDMessageHelper::getSourceInNotification(note);
    QAVGraphTile* tile = commands ? itemWithOID(MethodsFromInterfaceLayer(*proj).getParentIDOfType(source, eDVDScript_CLASSID))
                                  : itemOrAncestorWithOID(source);
    if (!tile)
        return;
    if (m_addedItemOIDs) {
        m_changedItems.insert(tile);
        return;
    }
    tile->updateConnectionList();
    redisplay(tile, true);
}

void VEZIProjectGraphModule::projectItemDidChange(const Platform::Notification& note)
{
    VEZIProject* proj = project();
    if (m_flags.ignoreProjectItemChanges || !m_canvas || !proj)
        return;
    // The view info's changes (position, size, group, flag) come as the owning item's.
    DVDOID source = DVDMessageHelper::getSourceInNotification(note);
    const MethodsFromInterfaceLayer ui(*proj);
    if (ui.getClassID(source) == eDVDViewInfo_CLASSID) {
        viewInfoDidChange(note);
        return;
    }
    // A marker's changes come as its track's: its links and its type are its track tile's connections.
    if (ui.getClassID(source) == eDVDMarker_CLASSID) {
        connectionPropertyDidChange(note);
        return;
    }
    QAVGraphTile* tile = itemWithOID(source);
    if (!tile)
        return;
    if (tile->isEditing())
        m_canvas->abortEditing();
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case kGraphDisplayModeNr:
        tile->updateAspectRatio();
        redisplay(tile, false);
        break;
    case kGraphAssetNr:
    case kGraphLayersNr:
    case DVDViewInfo::kColorNr:
        redisplay(tile, false);
        break;
    case kGraphNameNr:
        tile->setLabelTextWidth(tile->calculateLabelTextWidth());
        redisplay(tile, false);
        break;
    case kGraphTransitionModeNr:
        tile->updateHasTransition();
        break;
    case kGraphDurationNr:
    case kGraphSelectedStateNr:
    case DVDViewInfo::kThumbframeTimeNr:
        break;
    default:
        if (!isConnectionChange(note))
            break;
        if (m_addedItemOIDs) {
            m_changedItems.insert(tile);
            break;
        }
        tile->updateConnectionList();
        redisplay(tile, true);
        break;
    }
}

void VEZIProjectGraphModule::viewInfoDidChange(const Platform::Notification& note)
{
    VEZIProject* proj = project();
    if (m_flags.ignoreProjectItemChanges || !proj || !m_canvas)
        return;
    const DVDOID owner = MethodsFromInterfaceLayer(*proj).getParentID(DVDMessageHelper::getSourceInNotification(note));
    QAVGraphTile* tile = itemWithOID(owner);
    if (!tile)
        return;
    DVDViewInfoInterface views(*proj);
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case DVDViewInfo::kPositionNr: {
        const QPointF now = views.getViewScreenPosition(owner);
        const QPointF offset = now - tile->location();
        redisplay(tile, true);
        tile->setLocation(now);
        // The members move with their group; an undo or redo brings their own positions back itself.
        DVDUndoManager* undo = proj->getUndoManager();
        const bool replaying = undo && undo->isUndoingOrRedoing();
        if (auto* group = dynamic_cast<QAVGraphGroupTile*>(tile); group && !offset.isNull() && !replaying) {
            for (QAVGraphTile* member : group->getChildren())
                views.setViewScreenPosition(member->oid(), member->location() + offset);
        }
        m_canvas->updateContentBounds();
        redisplay(tile, true);
        break;
    }
    case DVDViewInfo::kGroupNr: {
        const DVDOID group = views.getViewGroupID(owner);
        if (auto* old = dynamic_cast<QAVGraphGroupTile*>(itemWithOID(tile->groupOID())))
            old->removeTile(tile);
        tile->setGroupOID(group);
        if (auto* now = dynamic_cast<QAVGraphGroupTile*>(itemWithOID(group)))
            now->addTile(tile);
        redisplay(tile, false);
        break;
    }
    case DVDViewInfo::kSizeNr: {
        const QPointF size = views.getViewSize(owner);
        redisplay(tile, false);
        tile->setViewSize(QSizeF(size.x(), size.y()));
        m_canvas->updateContentBounds();
        redisplay(tile, false);
        break;
    }
    case DVDViewInfo::kAttentionLevelNr:
        tile->updateIsFlagged();
        break;
    default:
        break;
    }
}

void VEZIProjectGraphModule::discDidChange(const Platform::Notification& note)
{
    if (m_flags.ignoreProjectItemChanges || !project())
        return;
    if (DVDMessageHelper::getPropertyNameNrInNotification(note) == kGraphStartupActionNr)
        setStartupOID(DVDDiskInterface(*project()).getDiskStartupAction());
}

bool VEZIProjectGraphModule::isConnectionChange(const Platform::Notification& note) const
{
    VEZIProject* proj = project();
    const auto property = DVDMessageHelper::getPropertyInNotification(note);
    const auto* changed = dynamic_cast<const DVDProperty*>(property.get());
    if (!proj)
        return false;
    // A marker's type decides whether its end jump is a link, so its change gains or loses one.
    if (DVDMessageHelper::getPropertyNameNrInNotification(note) == DVDMarker::kMarkerTypeNr)
        return true;
    return changed && ConnectionAnswers::isConnectionProperty(*proj, *changed);
}

void VEZIProjectGraphModule::connectionPropertyDidChange(const Platform::Notification& note)
{
    VEZIProject* proj = project();
    if (!proj || !m_canvas)
        return;
    const DVDOID source = DVDMessageHelper::getSourceInNotification(note);
    const int32_t name = DVDMessageHelper::getPropertyNameNrInNotification(note);
    if (MethodsFromInterfaceLayer(*proj).getClassID(source) == eDVDScriptCommand_CLASSID) {
        if (std::find(kGraphScriptCommandLinkNrs.begin(), kGraphScriptCommandLinkNrs.end(), name) ==
            kGraphScriptCommandLinkNrs.end())
            return;
        if (QAVGraphTile* tile = itemWithOID(MethodsFromInterfaceLayer(*proj).getParentIDOfType(source, eDVDScript_CLASSID))) {
            tile->updateConnectionList();
            redisplay(tile, true);
        }
        return;
    }
    QAVGraphTile* tile = itemOrAncestorWithOID(source);
    if (!tile)
        return;
    if (name == kGraphTransitionModeNr) {
        tile->updateHasTransition();
        redisplay(tile, false);
        return;
    }
    if (!isConnectionChange(note))
        return;
    if (m_addedItemOIDs) {
        m_changedItems.insert(tile);
        return;
    }
    tile->updateConnectionList();
    redisplay(tile, true);
}

// ---- Complex changes ----

void VEZIProjectGraphModule::complexChangeDidBegin()
{
    m_addedItemOIDs.emplace();
    m_changedItems.clear();
    m_deletedItems.clear();
}

void VEZIProjectGraphModule::flushComplexChanges()
{
    if (!m_addedItemOIDs)
        return;
    ++m_flushCount;
    const std::vector<DVDOID> added = std::exchange(*m_addedItemOIDs, {});
    // Added tiles are made outside the bracket, so that their own changes apply at once.
    std::optional<std::vector<DVDOID>> bracket = std::move(m_addedItemOIDs);
    m_addedItemOIDs.reset();
    for (DVDOID oid : added)
        addItemForOID(oid);
    m_addedItemOIDs = std::move(bracket);
    const QSet<QAVGraphTile*> changed = std::exchange(m_changedItems, {});
    for (QAVGraphTile* tile : changed) {
        tile->updateConnectionList();
        redisplay(tile, true);
    }
    for (const auto& tile : std::as_const(m_deletedItems))
        tile->removeAllConnections();
    m_deletedItems.clear();
    if (project())
        setStartupOID(DVDDiskInterface(*project()).getDiskStartupAction());
}

void VEZIProjectGraphModule::complexChangeDidEnd()
{
    flushComplexChanges();
    m_addedItemOIDs.reset();
    m_changedItems.clear();
    m_deletedItems.clear();
    m_flags.useLastAddedItem = m_flags.useAddLocation = m_flags.useDuplicateLocation = false;
}

// ---- Tiles ----

QAVGraphTile* VEZIProjectGraphModule::addItemForOID(DVDOID oid)
{
    VEZIProject* proj = project();
    if (!proj || !m_canvas)
        return nullptr;
    if (QAVGraphTile* existing = itemWithOID(oid))
        return existing;
    std::shared_ptr<QAVGraphTile> tile = QAVGraphTile::tileWithOID(oid, *proj, this);
    if (!tile)
        return nullptr;
    tile->setTileSize(m_canvas->tileSize());
    tile->setLocked(m_canvas->isLocked());
    DVDViewInfoInterface views(*proj);
    if (auto* group = dynamic_cast<QAVGraphGroupTile*>(tile.get())) {
        m_flags.ignoreProjectItemChanges = true;
        const QSizeF size = group->calcMinGroupSize();
        views.setViewSize(oid, QPointF(size.width(), size.height()));
        group->setViewSize(size);
        m_flags.ignoreProjectItemChanges = false;
    }
    if (const auto it = m_deletedItems.find(oid); it != m_deletedItems.end()) {
        tile->addItemConnections(it->get());
        m_deletedItems.erase(it);
    }
    VEZIProjectDocument* document = projectDocument();
    if (views.isViewInfoSet(oid) || (document && document->needsGraphAutolayout())) {
        if (m_flags.useDuplicateLocation)
            m_canvas->addItemRelativeTo(tile, tile.get());
        else
            m_canvas->addItem(tile);
    } else if (m_flags.useAddLocation) {
        tile->setLocation(m_canvas->constrainLocationForItem(m_addLocation, tile.get()));
        m_canvas->addItem(tile);
        // The place is the tile's own from now on.
        m_flags.ignoreProjectItemChanges = true;
        views.setViewScreenPosition(oid, tile->location());
        m_flags.ignoreProjectItemChanges = false;
        m_flags.useAddLocation = false;
        m_flags.useLastAddedItem = true;
    } else {
        m_canvas->addItemRelativeTo(tile, m_flags.useLastAddedItem ? m_lastAddedItem : m_canvas->selectedItem());
    }
    if (dynamic_cast<QAVGraphGroupTile*>(tile.get())) {
        // A group's area lies under every tile.
        std::vector<QAVGraphTile*> others;
        for (const auto& held : m_canvas->items())
            if (!dynamic_cast<QAVGraphGroupTile*>(held.get()))
                others.push_back(held.get());
        m_canvas->orderFrontItems(others);
    }
    if (tile->groupOID())
        if (auto* group = dynamic_cast<QAVGraphGroupTile*>(itemWithOID(tile->groupOID())))
            group->addTile(tile.get());
    tile->updateConnectionList();
    if (MethodsFromInterfaceLayer(*proj).getClassID(oid) == eDVDTrack_CLASSID) {
        const DVDTrackInterface tracks(*proj);
        const DVDOID stories = tracks.getStoryFolderID(oid);
        const MethodsFromInterfaceLayer ui(*proj);
        for (uint32_t i = ui.getNumChildren(stories); i-- > 0;)
            addItemForOID(ui.getNthChildID(stories, i));
    }
    m_lastAddedItem = tile.get();
    return tile.get();
}

void VEZIProjectGraphModule::removeItemWithOID(DVDOID oid)
{
    QAVGraphTile* tile = itemWithOID(oid);
    if (!tile || !m_canvas)
        return;
    m_changedItems.remove(tile);
    if (m_startupOID == oid)
        m_startupOID = 0;
    if (m_currentGroupTile == tile)
        m_currentGroupTile = nullptr;
    if (m_lastAddedItem == tile)
        m_lastAddedItem = nullptr;
    if (auto* group = dynamic_cast<QAVGraphGroupTile*>(itemWithOID(tile->groupOID())))
        group->removeTile(tile);
    if (auto* group = dynamic_cast<QAVGraphGroupTile*>(tile))
        for (QAVGraphTile* member : group->getChildren())
            member->setGroupOID(0);
    // A track's stories go with it.
    if (VEZIProject* proj = project(); proj && dynamic_cast<QAVGraphTrackTile*>(tile)) {
        std::vector<DVDOID> stories;
        for (const auto& other : m_canvas->items())
            if (dynamic_cast<QAVStoryTile*>(other.get()) &&
                (!proj->getObjectByID(other->oid()) || DVDTrackInterface(*proj).getParentTrackID(other->oid()) == oid ||
                 !isValidOID(DVDTrackInterface(*proj).getParentTrackID(other->oid()))))
                stories.push_back(other->oid());
        for (auto it = stories.rbegin(); it != stories.rend(); ++it)
            removeItemWithOID(*it);
    }
    const auto& items = m_canvas->items();
    const auto held = std::find_if(items.begin(), items.end(), [tile](const auto& t) { return t.get() == tile; });
    if (m_addedItemOIDs && held != items.end())
        m_deletedItems.insert(oid, *held);
    else
        tile->removeAllConnections();
    m_canvas->removeItem(tile);
}

void VEZIProjectGraphModule::setStartupOID(DVDOID oid)
{
    VEZIProject* proj = project();
    if (oid == m_startupOID || !proj)
        return;
    const MethodsFromInterfaceLayer ui(*proj);
    while (isValidOID(oid) && proj->getObjectByID(oid) && !itemWithOID(oid))
        oid = ui.getParentID(oid);
    if (!isValidOID(oid) || !proj->getObjectByID(oid))
        oid = 0;
    if (oid == m_startupOID)
        return;
    if (QAVGraphTile* old = itemWithOID(m_startupOID)) {
        old->setStartupItem(false);
        redisplay(old, false);
    }
    if (QAVGraphTile* now = itemWithOID(oid)) {
        now->setStartupItem(true);
        redisplay(now, false);
    }
    m_startupOID = oid;
}

void VEZIProjectGraphModule::deleteItem(QAVGraphTile* tile)
{
    VEZIProject* proj = project();
    if (!tile || !proj)
        return;
    DVDDiskInterface disc(*proj);
    switch (tile->themeTileIndex()) {
    case 0:
    case 1:
        disc.deleteMenu(tile->oid());
        break;
    case 2:
        disc.deleteSlideShow(tile->oid());
        break;
    case 3:
        disc.deleteTrack(tile->oid());
        break;
    case 4: {
        DVDTrackInterface tracks(*proj);
        tracks.deleteTrackStory(tracks.getParentTrackID(tile->oid()), tile->oid());
        break;
    }
    case 5:
        disc.deleteScript(tile->oid());
        break;
    default:
        break;
    }
}

void VEZIProjectGraphModule::setFlagForItems(bool flag, const std::vector<QAVGraphTile*>& tiles)
{
    VEZIProject* proj = project();
    if (!proj)
        return;
    DVDViewInfoInterface views(*proj);
    m_flags.ignoreProjectItemChanges = true;
    for (auto it = tiles.rbegin(); it != tiles.rend(); ++it) {
        if ((*it)->isFlagged() == flag)
            continue;
        (*it)->setFlagged(flag);
        views.setViewAttentionLevel((*it)->oid(), flag ? 1 : 0);
    }
    m_flags.ignoreProjectItemChanges = false;
}

int VEZIProjectGraphModule::flaggedStateForItems(const std::vector<QAVGraphTile*>& tiles)
{
    if (tiles.empty())
        return 0;
    const auto flagged = std::count_if(tiles.begin(), tiles.end(), [](QAVGraphTile* t) { return t->isFlagged(); });
    if (size_t(flagged) == tiles.size())
        return 1;
    return flagged == 0 ? 0 : -1;
}

bool VEZIProjectGraphModule::canSelectionBeGrouped() const
{
    const auto selected = selectedTiles();
    return !selected.empty() && std::all_of(selected.begin(), selected.end(), [](QAVGraphTile* t) { return t->canBeGrouped(); });
}

void VEZIProjectGraphModule::addTilesToGroup(const std::vector<QAVGraphTile*>& tiles, QAVGraphGroupTile* group)
{
    if (!group || !project())
        return;
    DVDGroupInterface groups(*project());
    for (auto it = tiles.rbegin(); it != tiles.rend(); ++it)
        if ((*it)->canBeGrouped())
            groups.addObjectToGroup(group->oid(), (*it)->oid());
}

void VEZIProjectGraphModule::removeTilesFromGroup(const std::vector<QAVGraphTile*>& tiles, QAVGraphGroupTile* group)
{
    if (!group || !project())
        return;
    DVDGroupInterface groups(*project());
    for (auto it = tiles.rbegin(); it != tiles.rend(); ++it)
        if ((*it)->canBeGrouped())
            groups.removeObjectFromGroup(group->oid(), (*it)->oid());
}

void VEZIProjectGraphModule::displayEditorForTile(QAVGraphTile* tile)
{
    VEZIProjectDocument* document = projectDocument();
    if (!tile || !document)
        return;
    if (auto* workspace = workspaceModule(); workspace && workspace->isMaximized(this))
        workspace->toggleMaximization(this);
    VEZIDocumentCommands(*document, workspaceModule()).editOID(tile->oid());
}

void VEZIProjectGraphModule::displayConnectionViewForTile(QAVGraphTile* tile)
{
    if (!tile)
        return;
    VEZIProjectWorkspaceModule* workspace = workspaceModule();
    if (!workspace)
        return;
    if (workspace->isMaximized(this))
        workspace->toggleMaximization(this);
    if (NorvModule* connections = workspace->moduleWithClass(ConnectionModule::kClassName, true))
        workspace->showModule(workspace->tagForModule(connections));
}

QString VEZIProjectGraphModule::localizedStringForAction(const QString& action) const
{
    const auto selected = selectedTiles();
    if (selected.size() == 1)
        return graphString(action + QStringLiteral("OneTileActionName")).replace(QStringLiteral("%@"), selected.front()->title());
    return graphString(action + QStringLiteral("ManyTilesActionName"));
}

// ---- Commands ----

void VEZIProjectGraphModule::lowDeleteGroup(QAVGraphGroupTile* group)
{
    VEZIProject* proj = project();
    if (!proj)
        return;
    const DVDOID groupID = group->oid();
    const std::vector<QAVGraphTile*> members = group->getChildren();
    std::vector<DVDOID> memberIDs;
    for (QAVGraphTile* member : members)
        memberIDs.push_back(member->oid());
    for (DVDOID member : memberIDs)
        if (QAVGraphTile* tile = itemWithOID(member))
            deleteItem(tile);
    DVDDiskInterface(*proj).deleteGroup(groupID);
}

void VEZIProjectGraphModule::deleteSelection()
{
    VEZIProjectDocument* document = projectDocument();
    VEZIProject* proj = project();
    if (!document || !proj)
        return;
    const std::vector<QAVGraphTile*> selected = selectedTiles();
    if (selected.empty()) {
        Glaze::beep();
        return;
    }
    if (selected.size() > 1)
        MethodsFromInterfaceLayer(*proj).sendComplexChangeNotification();
    GraphUndoFrame step(proj, graphString(QStringLiteral("DeleteMenuTitle")));
    std::vector<DVDOID> groups;
    auto run = DVDDeleteDataCommand::createDeleteCommand(document->sharedProject(), 0);
    run->setDelegate(std::make_shared<GraphDeletionDelegate>(*this));
    for (QAVGraphTile* tile : selected) {
        if (dynamic_cast<QAVGraphGroupTile*>(tile))
            groups.push_back(tile->oid());
        else
            run->addCommand(DVDDeleteDataCommand::createDeleteCommand(document->sharedProject(), tile->oid()));
    }
    int deleted = 0;
    for (DVDOID groupID : groups)
        if (auto* group = dynamic_cast<QAVGraphGroupTile*>(itemWithOID(groupID))) {
            lowDeleteGroup(group);
            ++deleted;
        }
    if (run->numCommands() > 0)
        if (const auto result = run->execute())
            deleted += result->value(QStringLiteral("NumberOfObjectsDeleted")).toInt();
    if (deleted == 0)
        Glaze::beep();
    broadcastSelectionChange();
}

void VEZIProjectGraphModule::newGroup()
{
    VEZIProject* proj = project();
    if (!proj)
        return;
    if (!isValidOID(DVDDiskInterface(*proj).newGroup(~0u)))
        graphModuleAssertion("[[self project] newGroup:-1]");
}

void VEZIProjectGraphModule::group()
{
    VEZIProject* proj = project();
    if (!proj || !m_canvas)
        return;
    if (!canSelectionBeGrouped()) {
        QMessageBox box(QMessageBox::Warning, graphString(QStringLiteral("SelectionCannotBeGroupedTitle")),
                        graphString(QStringLiteral("SelectionCannotBeGrouped")), QMessageBox::Ok, m_canvas->window());
        box.setObjectName(QStringLiteral("SelectionCannotBeGroupedAlert"));
        box.setWindowModality(Qt::WindowModal);
        box.exec();
        return;
    }
    const std::vector<QAVGraphTile*> selected = selectedTiles();
    const QRectF bounds = m_canvas->selectedBounds();
    GraphUndoFrame step(proj, graphString(QStringLiteral("GroupMenuTitle")));
    const DVDOID groupID = DVDDiskInterface(*proj).newGroup(~0u);
    auto* group = dynamic_cast<QAVGraphGroupTile*>(itemWithOID(groupID));
    if (!group) {
        graphModuleAssertion("[[self project] newGroup:-1]");
        return;
    }
    addTilesToGroup(selected, group);
    DVDViewInfoInterface views(*proj);
    // The group sits where the selection did; its members stack inside it.
    const QPointF origin(std::rint(bounds.x()), std::rint(bounds.y()));
    views.setViewScreenPosition(groupID, origin);
    QPointF place = origin + QPointF(20, 20);
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        (*it)->setDrawingBoundsTopLeftPoint(QPointF(place.x(), place.y() + (*it)->drawingBounds().height()));
        views.setViewScreenPosition((*it)->oid(), (*it)->location());
        place += QPointF(20, 20);
    }
    const QSizeF size = group->calcMinGroupSize();
    views.setViewSize(groupID, QPointF(size.width(), size.height()));
    m_canvas->updateContentBounds();
    m_canvas->setNeedsDisplay();
    broadcastSelectionChange();
}

void VEZIProjectGraphModule::resolveGroup()
{
    const auto selected = selectedTiles();
    auto* group = selected.size() == 1 ? dynamic_cast<QAVGraphGroupTile*>(selected.front()) : nullptr;
    VEZIProject* proj = project();
    if (!group || !proj)
        return;
    const DVDOID groupID = group->oid();
    const std::vector<QAVGraphTile*> members = group->getChildren();
    GraphUndoFrame step(proj, graphString(QStringLiteral("UngroupMenuTitle")));
    DVDGroupInterface groups(*proj);
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        groups.removeObjectFromGroup(groupID, (*it)->oid());
    DVDDiskInterface(*proj).deleteGroup(groupID);
}

void VEZIProjectGraphModule::deleteGroup()
{
    const auto selected = selectedTiles();
    auto* group = selected.size() == 1 ? dynamic_cast<QAVGraphGroupTile*>(selected.front()) : nullptr;
    if (!group || !project())
        return;
    MethodsFromInterfaceLayer(*project()).sendComplexChangeNotification();
    GraphUndoFrame step(project(), graphString(QStringLiteral("DeleteGroupMenuTitle")));
    lowDeleteGroup(group);
}

void VEZIProjectGraphModule::toggleTileFlag(bool senderIsOn)
{
    flagAsOneStep(!senderIsOn, selectedTiles());
}

void VEZIProjectGraphModule::toggleFlagOfTile(QAVGraphTile* tile)
{
    if (tile)
        flagAsOneStep(!tile->isFlagged(), {tile});
}

void VEZIProjectGraphModule::flagAsOneStep(bool flag, const std::vector<QAVGraphTile*>& tiles)
{
    VEZIProject* proj = project();
    if (!proj)
        return;
    DVDUndoManager* undo = proj->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(localizedStringForAction(QStringLiteral("Flag"))) : 0;
    setFlagForItems(flag, tiles);
    if (undo)
        undo->closeUndoFrame(frame);
}

void VEZIProjectGraphModule::makeFirstPlay(QAVGraphTile* tile)
{
    if (!tile || !project()) {
        Glaze::beep();
        return;
    }
    DVDDiskInterface(*project()).setDiskStartupAction(tile->oid());
}

// ---- Selection ----

void VEZIProjectGraphModule::graphViewSelectionDidChange(DVDGraphView*)
{
    VEZIProjectDocument* document = projectDocument();
    if (m_flags.disableSelectionPosting || m_flags.broadcastSelectionPending ||
        (document && document->projectNotificationsStopped()))
        return;
    m_flags.broadcastSelectionPending = true;
    Platform::EndOfTurnQueue::instance().perform([this] { broadcastSelectionChange(); }, 0, this,
                                                 QStringLiteral("broadcastSelection"));
}

void VEZIProjectGraphModule::broadcastSelectionChange()
{
    if (m_flags.broadcastSelectionPending) {
        Platform::EndOfTurnQueue::instance().cancel(this, QStringLiteral("broadcastSelection"));
        m_flags.broadcastSelectionPending = false;
    }
    if (!m_flags.disableSelectionPosting)
        postSelectionChange();
}

void VEZIProjectGraphModule::projectSelectionDidChange(const Platform::Notification& note)
{
    VEZIProject* proj = project();
    if (ignoreProjectSelectionDidChange() || !proj || !m_canvas)
        return;
    flushComplexChanges();
    const QVariant representation = note.userInfo.value(VEZISelectionArrayKey);
    const QList<DVDOID> oids = VEZIProjectItem::oidsFromPropertyListRepresentation(representation, *proj);
    const uint64_t mask = VEZIProjectItem::maskFromPropertyListRepresentation(representation.toMap());
    if (oids.isEmpty() || !(mask & kGraphSelectableDataTypes))
        return;
    m_flags.disableSelectionPosting = true;
    m_canvas->deselectAll();
    QRectF shown;
    for (auto it = oids.rbegin(); it != oids.rend(); ++it) {
        QAVGraphTile* tile = itemWithOID(*it);
        if (!tile)
            continue;
        if (!tile->isSelected())
            m_canvas->selectItem(tile, true);
        shown = shown.isNull() ? tile->drawingBounds() : shown.united(tile->drawingBounds());
    }
    m_flags.disableSelectionPosting = false;
    if (!shown.isNull() && m_canvas->isVisible() && m_canvas->window()->isActiveWindow())
        m_canvas->scrollRectToVisibleCenter(shown);
}

// ---- Delegate ----

void VEZIProjectGraphModule::graphViewWillMoveToWindow(DVDGraphView* view, QWidget* window)
{
    Platform::NotificationCenter::defaultCenter().postNotification(
        PlinthMacroViewSourceWillMoveToWindowNotification, static_cast<PlinthMacroSourceView*>(view),
        {{QStringLiteral("NSWindow"), QVariant::fromValue(static_cast<QObject*>(window))}});
}

void VEZIProjectGraphModule::graphViewDidMoveToWindow(DVDGraphView* view)
{
    Platform::NotificationCenter::defaultCenter().postNotification(PlinthMacroViewSourceDidMoveToWindowNotification,
                                                                   static_cast<PlinthMacroSourceView*>(view));
}

void VEZIProjectGraphModule::graphViewNeedsDisplayInRect(const QRectF& rect)
{
    if (m_macroViewWindow)
        m_macroViewWindow->setNeedsDisplaySourceRect(rect);
}

QString VEZIProjectGraphModule::graphViewToolTipForItem(DVDGraphView*, QAVGraphTile* item)
{
    return item && project() ? QAVAdditions::toolTipForOID(*project(), item->oid()) : QString();
}

void VEZIProjectGraphModule::graphViewDidMoveItem(DVDGraphView*, QAVGraphTile* item, QPointF location)
{
    if (!item || !project())
        return;
    // The moves of one gesture (all tiles let go together) are one undo step.
    if (DVDUndoManager* undo = project()->getUndoManager(); undo && !m_moveFrame && !undo->isInFrame()) {
        m_moveFrame = undo->openUndoFrame();
        // Closed at the end of the turn whatever became of the view meanwhile: a frame left open
        // would take in everything the author does next.
        Platform::EndOfTurnQueue::instance().perform(
            [this, manager = undo->weak_from_this()] {
                const uint32_t frame = std::exchange(m_moveFrame, 0);
                if (const std::shared_ptr<DVDUndoManager> alive = manager.lock())
                    alive->closeUndoFrame(frame);
            },
            0, this, QStringLiteral("closeMoveFrame"));
    }
    m_flags.ignoreProjectItemChanges = true;
    DVDViewInfoInterface(*project()).setViewScreenPosition(item->oid(), location);
    m_flags.ignoreProjectItemChanges = false;
}

bool VEZIProjectGraphModule::graphViewWriteItems(DVDGraphView*, const std::vector<QAVGraphTile*>& tiles, QMimeData& data)
{
    VEZIProject* proj = project();
    if (!proj)
        return false;
    QList<VEZIProjectItem> items;
    for (QAVGraphTile* tile : tiles)
        if (const auto item = VEZIProjectItem::projectItemFromOID(tile->oid(), *proj))
            items << *item;
    if (items.isEmpty())
        return false;
    const std::optional<QByteArray> bytes = Platform::dataFromPropertyList(
        VEZIProjectItem::propertyListRepresentationFromArray(items), Platform::PropertyListFormat::Binary);
    if (!bytes)
        return false;
    data.setData(VEZIDragDropProjectItemsPboardType, *bytes);
    return true;
}

bool VEZIProjectGraphModule::graphViewDroppedTilesOnGroup(DVDGraphView* view, const std::vector<QAVGraphTile*>& tiles,
                                                          QAVGraphTile* target)
{
    auto* group = dynamic_cast<QAVGraphGroupTile*>(target);
    VEZIProject* proj = project();
    if (!group || !proj)
        return false;
    // Their places and their joining the group are one step; the area grows to hold them.
    GraphUndoFrame step(proj, graphString(QStringLiteral("GroupMenuTitle")));
    for (auto it = tiles.rbegin(); it != tiles.rend(); ++it)
        graphViewDidMoveItem(view, *it, (*it)->location());
    addTilesToGroup(tiles, group);
    const QSizeF needed = group->calcMinGroupSize();
    const QSizeF now = group->groupSize();
    const QSizeF size(std::max(needed.width(), now.width()), std::max(needed.height(), now.height()));
    if (size != now)
        DVDViewInfoInterface(*proj).setViewSize(group->oid(), QPointF(size.width(), size.height()));
    if (m_canvas) {
        m_canvas->updateContentBounds();
        m_canvas->setNeedsDisplay();
    }
    return true;
}

bool VEZIProjectGraphModule::graphViewRenameItem(DVDGraphView*, QAVGraphTile* item, const QString& title)
{
    VEZIProject* proj = project();
    if (!proj || !item)
        return false;
    GraphUndoFrame step(proj, graphString(QStringLiteral("RenameTileActionName")));
    item->setTitle(title);
    return true;
}

bool VEZIProjectGraphModule::graphViewKeyWasPressed(DVDGraphView*, QKeyEvent& event, QAVGraphTile* item)
{
    const QString key = event.text();
    if (key == QStringLiteral("f")) {
        if (event.isAutoRepeat())
            return true;
        std::vector<QAVGraphTile*> tiles = (!item || item->isSelected()) ? selectedTiles() : std::vector{item};
        if (tiles.empty())
            Glaze::beep();
        else
            setFlagForItems(flaggedStateForItems(tiles) != 1, tiles);
        return true;
    }
    if (key == QStringLiteral("m")) {
        if (event.isAutoRepeat())
            m_flags.toggleMacroViewPressed = true;
        else if (m_macroViewButton)
            m_macroViewButton->click();
        return true;
    }
    if (key == QStringLiteral("Z")) {
        if (!event.isAutoRepeat() && m_fitButton)
            m_fitButton->click();
        return true;
    }
    return false;
}

void VEZIProjectGraphModule::graphViewKeyWasReleased(DVDGraphView*, QKeyEvent& event)
{
    if (event.isAutoRepeat() || !m_flags.toggleMacroViewPressed)
        return;
    m_flags.toggleMacroViewPressed = false;
    if (m_macroViewButton)
        m_macroViewButton->click();
}

QMenu* VEZIProjectGraphModule::graphViewWillDisplayMenu(DVDGraphView*, QMenu* menu, QAVGraphTile* item)
{
    if (m_flags.broadcastSelectionPending)
        broadcastSelectionChange();
    VEZIProject* proj = project();
    const auto addItem = [&](const QString& action, const QString& key, int tag = 0) {
        QAction* entry = menu->addAction(graphString(key));
        entry->setObjectName(action);
        entry->setData(tag);
        QObject::connect(entry, &QAction::triggered, entry, [this, entry, action] { runGraphAction(action, entry); });
        return entry;
    };
    if (item) {
        QAction* flag = addItem(QStringLiteral("toggleTileFlag:"), QStringLiteral("FlagMenuTitle"));
        flag->setCheckable(true);
        flag->setChecked(flaggedStateForItems(selectedTiles()) == 1);
        flag->setText(localizedStringForAction(QStringLiteral("Flag")));
    }
    QAction* firstPlay = addItem(QStringLiteral("makeFirstPlay:"), QStringLiteral("FirstPlayMenuTitle"), kFirstPlayMenuItemTag);
    if (item || !proj) {
        firstPlay->setCheckable(true);
        firstPlay->setChecked(item && item->isStartupItem());
        firstPlay->setProperty("representedObject", QVariant::fromValue(qulonglong(item ? item->oid() : 0)));
    } else {
        // The empty canvas: the disc's first play chosen among the tiles.
        auto* choices = new QMenu(menu);
        for (const auto& tile : m_canvas->items()) {
            if (tile->themeTileIndex() < 0)
                continue;
            QAction* choice = choices->addAction(tile->title());
            choice->setCheckable(true);
            choice->setChecked(tile->isStartupItem());
            const DVDOID oid = tile->oid();
            QObject::connect(choice, &QAction::triggered, choice, [this, oid] {
                if (project())
                    DVDDiskInterface(*project()).setDiskStartupAction(oid);
            });
        }
        firstPlay->setMenu(choices);
        firstPlay->setProperty("representedObject", QVariant());
    }
    QAction* simulate = addItem(QStringLiteral("simulate:"), QStringLiteral("SimulateMenuTitle"), kSimulateMenuItemTag);
    simulate->setProperty("representedObject", item ? QVariant() : QVariant(QStringLiteral("disc")));
    if (!item)
        simulate->setText(graphText(QStringLiteral("AppGeneral"), QStringLiteral("SimulateDiscMenuTitle")));
    if (item && item->themeTileIndex() >= 0)
        addItem(QStringLiteral("showConnections:"), QStringLiteral("ShowConnectionsMenuTitle"));
    menu->addSeparator();
    addItem(QStringLiteral("newGroup:"), QStringLiteral("NewGroupMenuTitle"));
    addItem(QStringLiteral("group:"), QStringLiteral("GroupMenuTitle"));
    addItem(QStringLiteral("resolveGroup:"), QStringLiteral("UngroupMenuTitle"));
    addItem(QStringLiteral("deleteGroup:"), QStringLiteral("DeleteGroupMenuTitle"));
    if (item) {
        menu->addSeparator();
        addItem(QStringLiteral("delete:"), QStringLiteral("DeleteMenuTitle"));
    }
    for (QAction* entry : menu->actions())
        if (!entry->isSeparator() && !entry->menu())
            entry->setEnabled(validateLocalUserInterfaceItem(entry));
    return menu;
}

Qt::DropAction VEZIProjectGraphModule::graphViewValidateDrop(DVDGraphView*, const QMimeData& drag, QAVGraphTile* item)
{
    VEZIProject* proj = project();
    if (!proj)
        return Qt::IgnoreAction;
    const int32_t type = VEZIDragNDropManager::determineDragTypeFromSender(drag, *proj, true);
    const bool known = type >= 0 && type <= 28 && ((kAcceptedDragTypeMask >> type) & 1u);
    if (known && (!item || item->acceptsDropForDragType(type)))
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

bool VEZIProjectGraphModule::graphViewAcceptDrop(DVDGraphView*, const QMimeData& drag, QPointF point, QAVGraphTile* item)
{
    VEZIProject* proj = project();
    if (!proj || !m_canvas)
        return false;
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    const DVDErrorPtr marker = errors.currentError();
    bool accepted = false;
    if (item) {
        accepted = item->performDragOperation(drag);
    } else {
        m_addLocation = point;
        m_flags.useAddLocation = true;
        m_flags.useLastAddedItem = false;
        const int32_t type = VEZIDragNDropManager::determineDragTypeFromSender(drag, *proj);
        switch (type) {
        case 11:
        case 16:
            accepted = makeMultipleTracks(drag);
            break;
        case 1: case 2: case 9: case 17: case 3: case 5: case 20: case 12: case 28:
            accepted = performDropOnTarget(drag, 0, type);
            break;
        default:
            accepted = false;
            break;
        }
        if (!accepted)
            m_flags.useAddLocation = false;
    }
    if (accepted)
        return true;
    if (errors.currentError() != marker) {
        const QString title = graphText(QStringLiteral("ErrorMessages"), QStringLiteral("DragOperationError"));
        errors.coalesceErrorsSinceError(marker.get(), DVDError::errorWithFormat(QStringLiteral("%@"), title));
        if (const DVDErrorPtr combined = errors.currentError()) {
            const auto& each = combined->coalescedErrors();
            if (!each.empty() && each.size() <= 2 && each.front())
                DVDDialogManagerInterface::showError(each.front()->message(), title);
            else
                DVDDialogManagerInterface::showError(combined->message());
        }
        errors.clear();
    }
    return false;
}

void VEZIProjectGraphModule::dropManagerDidAddItems(const Platform::Notification& note)
{
    if (!inComplexChange())
        m_flags.useLastAddedItem = m_flags.useAddLocation = false;
    QAVProjectEditorModule::dropManagerDidAddItems(note);
}

// ---- Overview ----

void VEZIProjectGraphModule::displayMacroView()
{
    if (!m_macroViewButton || !m_canvas || !m_macroViewButton->isEnabled())
        return;
    const bool on = m_macroViewButton->isChecked();
    if (on && !m_macroViewWindow) {
        m_macroViewWindow = new PlinthMacroViewWindow(m_canvas, true);
        m_macroViewWindow->setObjectName(QStringLiteral("GraphOverview"));
        m_macroViewWindow->installEventFilter(new GraphOverviewCloseWatcher(m_macroViewWindow, [this] {
            if (m_macroViewButton) {
                m_macroViewButton->setEnabled(true);
                m_macroViewButton->setChecked(false);
            }
        }));
        m_observers.add(PlinthMacroViewWindowVisibilityIsForcedToChangeNotification, nullptr,
                        [this](const Platform::Notification& note) {
                            if (m_macroViewWindow && note.object == m_macroViewWindow.data() && m_macroViewButton)
                                m_macroViewButton->setEnabled(!m_macroViewWindow->hasForcedInvisibility());
                        });
    }
    if (m_macroViewWindow)
        m_macroViewWindow->setOverviewVisible(on);
    m_macroViewButton->setToolTip(graphString(on ? QStringLiteral("HideMacroViewToolTip") : QStringLiteral("ShowMacroViewToolTip")));
}

// ---- Validation ----

bool VEZIProjectGraphModule::validateLocalUserInterfaceItem(QAction* item)
{
    const QString action = NorvActionName(item);
    const int tag = item->data().toInt();
    const bool locked = m_canvas && m_canvas->isLocked();
    if (action == QStringLiteral("displayMacroView:"))
        return !m_macroViewWindow || !m_macroViewWindow->hasForcedInvisibility();
    if (action == QStringLiteral("newGroup:"))
        return project() != nullptr;
    if (action == QStringLiteral("group:"))
        return m_canvas && m_canvas->hasSelectedItems();
    if (action == QStringLiteral("resolveGroup:") || action == QStringLiteral("deleteGroup:")) {
        const auto selected = selectedTiles();
        return selected.size() == 1 && dynamic_cast<QAVGraphGroupTile*>(selected.front());
    }
    if (action == QStringLiteral("toggleTileFlag:")) {
        const auto selected = selectedTiles();
        if (item->isCheckable())
            item->setChecked(flaggedStateForItems(selected) == 1);
        item->setText(localizedStringForAction(QStringLiteral("Flag")));
        return !selected.empty();
    }
    if (action == QStringLiteral("makeFirstPlay:"))
        return project() != nullptr;
    if (action == QStringLiteral("showConnections:"))
        return m_canvas && m_canvas->selectedItem();
    if (action == QStringLiteral("delete:") || action == QStringLiteral("deleteForward:") ||
        action == QStringLiteral("deleteBackward:"))
        return !selectedTiles().empty();
    if (action == QStringLiteral("simulate:")) {
        if (tag == kSimulateMenuItemTag && item->property("representedObject").toString() == QStringLiteral("disc")) {
            item->setText(graphText(QStringLiteral("AppGeneral"), QStringLiteral("SimulateDiscMenuTitle")));
            return project() != nullptr;
        }
        return isValidOID(simulateOID());
    }
    if (action == QStringLiteral("changeDisplayedTiles:")) {
        if (item->isCheckable())
            item->setChecked(tag >= 0 && ((QAVGraphUserDefaults::joinedTileDisplayFlags() >> tag) & 1u));
        return true;
    }
    if (action == QStringLiteral("changeConnectionDisplayMode:")) {
        item->setChecked(uint32_t(tag - kConnectionModeTagBase) == QAVGraphUserDefaults::graphViewConnectionDisplayMode());
        return true;
    }
    if (action == QStringLiteral("changeConnectionMask:")) {
        item->setChecked(uint32_t(tag) == QAVGraphUserDefaults::graphViewConnectionMask());
        return true;
    }
    if (action == QStringLiteral("changeTileSize:")) {
        item->setChecked((tag == kSmallTileSizeTag && getGraphViewTileSize() == 1) ||
                         (tag == kLargeTileSizeTag && getGraphViewTileSize() == 0));
        return !locked;
    }
    if (action == QStringLiteral("autoLayout:") || action == QStringLiteral("distributeByType:"))
        return !locked && m_canvas && m_canvas->hasDisplayedItemCount(2);
    if (action == QStringLiteral("changeAlignment:") || action == QStringLiteral("distributeHorizontally:")
        || action == QStringLiteral("distributeVertically:"))
        return !locked && m_canvas && m_canvas->hasSelectedItemCount(2);
    if (action == QStringLiteral("alignSelectionWithGrid:"))
        return !locked && m_canvas && m_canvas->hasSelectedItems();
    if (action == QStringLiteral("toggleTileSize:")) {
        item->setText(graphString(getGraphViewTileSize() == 1 ? QStringLiteral("LargeTileItemTitle")
                                                                  : QStringLiteral("SmallTileItemTitle")));
        return !locked;
    }
    if (action == QStringLiteral("toggleSnapToGrid:")) {
        item->setChecked(m_canvas && m_canvas->snapsToGrid());
        return true;
    }
    if (action == QStringLiteral("lockSelection:")) {
        item->setChecked(locked);
        return true;
    }
    if (action == QStringLiteral("reloadProject:") || action == QStringLiteral("fitToWindow:"))
        return true;
    return QAVProjectEditorModule::validateLocalUserInterfaceItem(item);
}

// ---- Settings saved with the project ----

QVariant VEZIProjectGraphModule::discSetting(const QString& property, const QString& key) const
{
    VEZIProject* proj = project();
    if (!proj)
        return {};
    return MethodsFromInterfaceLayer(*proj)
        .getExtendedProperty(DVDDiskInterface(*proj).getDiskID(), property, {})
        .value(key);
}

void VEZIProjectGraphModule::setDiscSetting(const QString& property, const QString& key, const QVariant& value)
{
    // Saved with the project, never on the undo stack.
    if (VEZIProject* proj = project())
        MethodsFromInterfaceLayer(*proj).setExtendedProperty(DVDDiskInterface(*proj).getDiskID(), property,
                                                             {{key, value}}, true, false);
}

double VEZIProjectGraphModule::getGraphViewZoomLevel() const
{
    bool ok = false;
    const double zoom = discSetting(kZoomLevelProperty, QStringLiteral("ZoomLevel")).toDouble(&ok);
    return ok && std::isfinite(zoom) && zoom > 0 ? zoom : 1.0;
}

void VEZIProjectGraphModule::setGraphViewZoomLevel(double zoom)
{
    setDiscSetting(kZoomLevelProperty, QStringLiteral("ZoomLevel"), zoom);
}

QPointF VEZIProjectGraphModule::getGraphViewVisibleCenterPoint() const
{
    return graphPointFromString(discSetting(kCenterPointProperty, QStringLiteral("CenterPoint")).toString())
        .value_or(QPointF());
}

void VEZIProjectGraphModule::setGraphViewVisibleCenterPoint(QPointF point)
{
    setDiscSetting(kCenterPointProperty, QStringLiteral("CenterPoint"), graphPointToString(point));
}

bool VEZIProjectGraphModule::isGraphViewLocked() const
{
    return discSetting(kLockedProperty, QStringLiteral("Locked")).toBool();
}

void VEZIProjectGraphModule::setGraphViewLocked(bool locked)
{
    setDiscSetting(kLockedProperty, QStringLiteral("Locked"), locked);
}

int32_t VEZIProjectGraphModule::getGraphViewTileSize() const
{
    bool ok = false;
    const int size = discSetting(kTileSizeProperty, QStringLiteral("TileSize")).toInt(&ok);
    return ok && (size == 0 || size == 1) ? size : 0;
}

void VEZIProjectGraphModule::setGraphViewTileSize(int32_t size)
{
    setDiscSetting(kTileSizeProperty, QStringLiteral("TileSize"), size);
}

// ---- Settings of the user ----

uint32_t VEZIProjectGraphModule::displayedItemMask() const
{
    uint32_t mask = 0;
    for (size_t type = 0; type < m_tileFilter.size(); ++type)
        if (m_tileFilter[type]->isChecked())
            mask |= 1u << type;
    // The layered-menu cell is hidden: the menu cell stands for both.
    if (!m_tileFilter.empty())
        mask = m_tileFilter[0]->isChecked() ? (mask | 3u) : (mask & ~3u);
    return QAVGraphUserDefaults::joinMenuBits(mask);
}

void VEZIProjectGraphModule::setDisplayedItemMask(uint32_t mask)
{
    mask = QAVGraphUserDefaults::joinMenuBits(mask);
    for (size_t type = 0; type < m_tileFilter.size(); ++type) {
        const bool on = (mask >> type) & 1u;
        m_tileFilter[type]->setChecked(on);
        m_tileFilter[type]->setToolTip(graphString(on ? QStringLiteral("HideItemToolTip") : QStringLiteral("ShowItemToolTip"))
                                           .replace(QStringLiteral("%@"), m_tileFilter[type]->text()));
    }
}

void VEZIProjectGraphModule::updateFilterButtons()
{
    setDisplayedItemMask(QAVGraphUserDefaults::getGraphViewTileDisplayFlags());
}

void VEZIProjectGraphModule::revertUserDefaults()
{
    if (m_canvas) {
        m_canvas->setConnectionDisplayMode(int(QAVGraphUserDefaults::graphViewConnectionDisplayMode()));
        m_canvas->setConnectionMask(QAVGraphUserDefaults::graphViewConnectionMask());
        m_canvas->setSnapsToGrid(QAVGraphUserDefaults::graphViewSnapsToGrid());
        m_canvas->setDisplayedItemMask(QAVGraphUserDefaults::joinedTileDisplayFlags() | kGraphGroupTileBit);
    }
    updateFilterButtons();
}

void VEZIProjectGraphModule::changeDisplayedTiles(int tag, bool on)
{
    if (m_canvas)
        m_canvas->endEditing();
    uint32_t mask = QAVGraphUserDefaults::getGraphViewTileDisplayFlags();
    if (tag == kShowAllTilesTag) {
        mask = 0xFFFFFFFFu;
    } else if (tag == kHideAllTilesTag) {
        mask = 0;
    } else if (tag >= 0 && tag < 31) {
        const uint32_t bits = tag <= 1 ? 3u : (1u << tag);
        mask = on ? (mask & ~bits) : (mask | bits);
    } else {
        return;
    }
    QAVGraphUserDefaults::setGraphViewTileDisplayFlags(mask);
}

void VEZIProjectGraphModule::changeConnectionDisplayMode(int tag)
{
    if (tag < kConnectionModeTagBase || tag > kConnectionModeTagBase + 2)
        return;
    const uint32_t mode = uint32_t(tag - kConnectionModeTagBase);
    if (mode != QAVGraphUserDefaults::graphViewConnectionDisplayMode())
        QAVGraphUserDefaults::setGraphViewConnectionDisplayMode(mode);
}

void VEZIProjectGraphModule::changeConnectionMask(int tag)
{
    if (uint32_t(tag) != QAVGraphUserDefaults::graphViewConnectionMask())
        QAVGraphUserDefaults::setGraphViewConnectionMask(uint32_t(tag));
}

void VEZIProjectGraphModule::changeTileSize(int tag)
{
    if ((m_canvas && m_canvas->isLocked()) || (tag != kSmallTileSizeTag && tag != kLargeTileSizeTag)) {
        Glaze::beep();
        return;
    }
    setTileSize(tag == kSmallTileSizeTag ? 1 : 0, true);
}

void VEZIProjectGraphModule::toggleTileSize()
{
    if (!m_canvas || m_canvas->isLocked()) {
        Glaze::beep();
        return;
    }
    setTileSize(m_canvas->tileSize() == 1 ? 0 : 1, true);
}

void VEZIProjectGraphModule::setTileSize(int32_t size, bool adjustLocation)
{
    VEZIProject* proj = project();
    if (!m_canvas || !proj || size == m_canvas->tileSize())
        return;
    const int32_t old = m_canvas->tileSize();
    // One step: the size and the tiles' new places. Undo restores the size the project kept before
    // without moving tiles again (their places come back by their own records); redo likewise.
    GraphUndoFrame step(proj, graphString(size == 1 ? QStringLiteral("SmallTileItemTitle")
                                                        : QStringLiteral("LargeTileItemTitle")));
    setGraphViewTileSize(size);
    m_canvas->setTileSizeAdjustLocation(size, adjustLocation);
    if (DVDUndoManager* undo = proj->getUndoManager()) {
        QPointer<QWidget> alive = m_view;
        undo->addAction([this, alive, old] {
            if (alive)
                setTileSize(old, false);
        });
    }
}

void VEZIProjectGraphModule::toggleSnapToGrid()
{
    if (!m_canvas)
        return;
    const bool snaps = !m_canvas->snapsToGrid();
    m_canvas->setSnapsToGrid(snaps);
    QAVGraphUserDefaults::setGraphViewSnapsToGrid(snaps);
}

void VEZIProjectGraphModule::lockSelection()
{
    VEZIProject* proj = project();
    if (!m_canvas || !proj)
        return;
    GraphUndoFrame step(proj, graphString(QStringLiteral("LockGraphicalViewActionName")));
    setLocked(!m_canvas->isLocked(), nullptr);
    if (DVDUndoManager* undo = proj->getUndoManager()) {
        QPointer<QWidget> alive = m_view;
        undo->addAction([this, alive] {
            if (alive)
                lockSelection();
        });
    }
}

void VEZIProjectGraphModule::setLocked(bool locked, const void* sender)
{
    if (sender != this)
        setGraphViewLocked(locked);
    if (m_canvas && sender != m_canvas) {
        m_canvas->setLocked(locked);
        for (const auto& tile : m_canvas->items())
            tile->setLocked(locked);
    }
    updateLockButton();
}

void VEZIProjectGraphModule::updateLockButton()
{
    if (!m_lockButton || !m_canvas)
        return;
    const bool locked = m_canvas->isLocked();
    m_lockButton->setChecked(locked);
    m_lockButton->setToolTip(graphString(locked ? QStringLiteral("UnlockLocationsToolTip") : QStringLiteral("LockLocationsToolTip")));
}

void VEZIProjectGraphModule::saveVisibleRect()
{
    // What a canvas nobody has seen shows is no view to keep.
    if (!m_canvas || !m_visibleRectApplied || m_awaitingFirstLook)
        return;
    const QRectF visible = m_canvas->visibleRect();
    setGraphViewZoomLevel(m_canvas->zoomValue());
    setGraphViewVisibleCenterPoint(visible.center());
}

void VEZIProjectGraphModule::resetVisibleRectFromDefaults()
{
    if (!m_canvas || !project())
        return;
    m_observers.remove(kPlinthMacroSourceBoundsDidChangeNotification);
    m_canvas->setZoomValue(getGraphViewZoomLevel());
    QRectF visible = m_canvas->visibleRect();
    visible.moveCenter(getGraphViewVisibleCenterPoint());
    m_canvas->setVisibleRect(visible);
    // Never looked at: the tiles, from the top left corner; a canvas in sight now is looked at.
    if (m_awaitingFirstLook)
        showTilesFromTopLeft();
    if (m_canvas->isVisible())
        m_awaitingFirstLook = false;
    m_visibleRectApplied = true;
    m_observers.add(kPlinthMacroSourceBoundsDidChangeNotification, static_cast<PlinthMacroSourceView*>(m_canvas),
                    [this](const Platform::Notification&) { saveVisibleRect(); });
}
