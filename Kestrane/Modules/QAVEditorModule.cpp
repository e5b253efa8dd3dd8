#include "Modules/QAVEditorModule.h"
#include "DataObjects/DVDMessage.h"

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "Commands/VEZIDocumentCommands.h"
#include "Utilities/VEZISelectionCollector.h"
#include "Utilities/VEZIMenuDropTargetManager.h"
#include "Utilities/VEZITrackDropTargetManager.h"
#include "VEZIProjectDocument.h"
#include "VEZIMissingAssetsAlert.h"
#include "VEZIShellPanels.h"
#include "Utilities/VEZIProjectItem.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int32_t kValidityChangedMessage = 602;
constexpr int32_t kComplexChangeMessage = 3400;
constexpr int32_t kUInt32ValueType = 513;
const QString kComplexChangeEndKey = QStringLiteral("complexChangeEnd");

QString localized(const QString& table, const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, table);
}

// The folder of the disc that holds objects of the class; 0 for other classes.
DVDOID folderForObjectType(const DVDDiskInterface& disc, int32_t classID)
{
    const DVDOID diskID = disc.getDiskID();
    switch (classID) {
    case eDVDLanguage_CLASSID:
        return disc.getLanguageFolder(diskID);
    case eDVDTrack_CLASSID:
        return disc.getTrackFolder(diskID);
    case eDVDSlideShow_CLASSID:
        return disc.getSlideshowFolder(diskID);
    case eDVDScript_CLASSID:
        return disc.getScriptFolder(diskID);
    case eDVDMenu_CLASSID:
        return disc.getMenuFolder(diskID);
    default:
        return 0;
    }
}

// Observes the project's complex changes in observers; ends the observation when project is none.
void observeComplexChanges(Platform::ObserverGroup& observers, VEZIProject* previous, VEZIProject* project,
                           std::function<void()> didBegin)
{
    if (previous)
        MethodsFromInterfaceLayer::removeDVDObserver(observers, kComplexChangeMessage, previous->getID());
    if (project)
        MethodsFromInterfaceLayer(*project).addDVDObserver(
            observers, [didBegin = std::move(didBegin)](const Platform::Notification&) { didBegin(); },
            kComplexChangeMessage, project->getID());
}

// Opens the owner's complex-change bracket once; it closes at the end of the turn (the owner's
// destructor cancels what is pending).
void beginComplexChangeBracket(const void* owner, bool& inChange, const std::function<void()>& didBegin,
                               std::function<void()> didEnd)
{
    if (inChange)
        return;
    inChange = true;
    didBegin();
    Platform::EndOfTurnQueue::instance().perform(
        [&inChange, didEnd = std::move(didEnd)] {
            if (!inChange)
                return;
            inChange = false;
            didEnd();
        },
        QAVComplexChangeEndOrder, owner, kComplexChangeEndKey);
}

} // namespace

// ---- Editor of one object ----

void QAVEditorModule::setUpLogDetailLevel()
{
    static const bool done = [] {
        TSSetLogDetailLevelForAspect(
            QAVEditorModuleLogAspect,
            int32_t(Platform::UserDefaults::standard().integerForKey(QAVEditorModuleDebugLevelKey)));
        return true;
    }();
    (void)done;
}

QAVEditorModule::QAVEditorModule(const QString& moduleNibName) : QAVModule(moduleNibName)
{
    setUpLogDetailLevel();
    registerAction(QStringLiteral("inspectEditedObject:"), [this](QObject*) { inspectEditedObject(); });
    for (auto& [action, command] : viewerActions())
        registerAction(action, [command = std::move(command)](QObject*) { command(); });
}

bool QAVEditorModule::validateLocalUserInterfaceItem(QAction* item)
{
    if (const std::optional<bool> viewer = validateViewerItem(item))
        return *viewer;
    return QAVModule::validateLocalUserInterfaceItem(item);
}

void QAVEditorModule::inspectEditedObject()
{
    VEZIProjectDocument* document = projectDocument();
    if (!document || !isValidObject(m_oid))
        return;
    const QVariantMap form = VEZIProjectItem::propertyListRepresentationFromOIDs({m_oid}, *document->project());
    document->postProjectNotificationName(VEZISelectionDidChangeNotification, {{VEZISelectionArrayKey, form}});
}

QAVEditorModule::~QAVEditorModule()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    m_observers.clear();
    // The view that is not shown is still ours.
    for (QWidget* view : {m_editorView.data(), m_emptyView.data()})
        if (view && !view->parentWidget())
            delete view;
}

void QAVEditorModule::observe(DVDOID oid, bool on)
{
    VEZIProject* proj = on ? project() : m_observedProject;
    if (!isValidOID(oid) || !proj || !proj->getObjectByID(oid))
        return;
    MethodsFromInterfaceLayer ui(*proj);
    const DVDOID parent = ui.getParentID(oid);
    if (on) {
        if (isValidOID(parent))
            ui.addDVDObserver(
                m_observers, [this](const Platform::Notification& note) { editedObjectWasDeleted(note); },
                eMESSAGE_CHILD_DELETED, parent);
        ui.addDVDObserver(
            m_observers, [this](const Platform::Notification&) { editedObjectValidityDidChange(); },
            kValidityChangedMessage, oid);
        // The label names the object: a rename renames it (the Window menu's item, a floating window).
        ui.addDVDObserver(
            m_observers, [this](const Platform::Notification&) { setLabel(editorLabel()); },
            eMESSAGE_PROPERTY_CHANGED, oid);
        m_observedProject = proj;
    } else {
        if (isValidOID(parent))
            ui.removeDVDObserver(m_observers, eMESSAGE_CHILD_DELETED, parent);
        ui.removeDVDObserver(m_observers, kValidityChangedMessage, oid);
        ui.removeDVDObserver(m_observers, eMESSAGE_PROPERTY_CHANGED, oid);
    }
}

void QAVEditorModule::setOID(DVDOID newOID)
{
    QWidget* previous = isViewLoaded() ? currentView() : nullptr;
    observe(m_oid, false);
    m_oid = newOID;
    observe(newOID, true);
    setLabel(editorLabel());
    if (previous)
        swapInCurrentView(previous);
}

void QAVEditorModule::swapInCurrentView(QWidget* previous)
{
    QWidget* current = currentView();
    if (!current || current == previous || current->parentWidget())
        return;
    QWidget* container = previous ? previous->parentWidget() : nullptr;
    if (!container || !container->layout())
        return;
    delete container->layout()->replaceWidget(previous, current);
    previous->hide();
    previous->setParent(nullptr);
    current->show();
}

QString QAVEditorModule::editorLabel() const
{
    VEZIProject* proj = project();
    if (!isValidObject(m_oid) || !proj)
        return name();
    return QStringLiteral("%1 %2 %3").arg(name(), QChar(0x2014), MethodsFromInterfaceLayer(*proj).getPropertyName(m_oid));
}

DVDOID QAVEditorModule::firstEditableOID()
{
    VEZIProject* proj = project();
    const QList<int32_t> types = moduleClassInfo(moduleClassName()).editableTypes;
    if (!proj || types.isEmpty())
        return 0;
    DVDDiskInterface disc(*proj);
    const DVDOID folder = folderForObjectType(disc, types.first());
    if (!isValidOID(folder))
        return 0;
    const uint32_t count = disc.getNumChildren(folder);
    for (uint32_t i = 0; i < count; ++i)
        if (const DVDOID child = disc.getNthChildID(folder, i); isValidObject(child))
            return child;
    return 0;
}

void QAVEditorModule::resetOIDIfNeeded()
{
    if (isValidObject(m_oid))
        return;
    if (isViewLoaded())
        setOID(firstEditableOID());
}

void QAVEditorModule::editFirstEditableOID()
{
    setOID(m_inComplexChange || !isVisible() ? 0 : firstEditableOID());
}

void QAVEditorModule::editedObjectWasDeleted(const Platform::Notification& note)
{
    if (!isValidOID(m_oid) || DVDMessageHelper::countValuesInNotification(note) < 2)
        return;
    if (DVDMessageHelper::getValueType(0, note) != kUInt32ValueType ||
        DVDMessageHelper::getValueType(1, note) != eDATATYPE_UINT64)
        return;
    if (DVDMessageHelper::getUInt64Value(1, note) == m_oid)
        editFirstEditableOID();
}

void QAVEditorModule::editedObjectValidityDidChange()
{
    if (!isValidObject(m_oid))
        editFirstEditableOID();
}

void QAVEditorModule::setEditorView(QWidget* view)
{
    if (view == m_editorView)
        return;
    QWidget* previous = isViewLoaded() ? currentView() : nullptr;
    if (m_editorView && !m_editorView->parentWidget())
        delete m_editorView.data();
    m_editorView = view;
    if (previous && previous != currentView())
        swapInCurrentView(previous);
}

void QAVEditorModule::setEmptyView(QWidget* view)
{
    if (m_emptyView && !m_emptyView->parentWidget())
        delete m_emptyView.data();
    m_emptyView = view;
}

QString QAVEditorModule::emptyMessage() const
{
    return VEZIProjectDocument::appGeneral(QStringLiteral("EmptyStringMessage"));
}

QWidget* QAVEditorModule::emptyView()
{
    if (!m_emptyView) {
        auto* view = new QWidget;
        auto* layout = new QVBoxLayout(view);
        auto* text = new QLabel(emptyMessage(), view);
        text->setAlignment(Qt::AlignCenter);
        QFont font = text->font();
        font.setBold(true);
        font.setPointSize(18);
        text->setFont(font);
        layout->addStretch(1);
        layout->addWidget(text);
        layout->addStretch(1);
        m_emptyView = view;
    }
    return m_emptyView;
}

QWidget* QAVEditorModule::currentView()
{
    return isValidObject(m_oid) && m_editorView ? m_editorView.data() : emptyView();
}

bool QAVEditorModule::loadView()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(currentView());
    view->resize(400, 300);
    setView(view);
    installKeyHandling(view);
    return true;
}

QWidget* QAVEditorModule::firstKeyView()
{
    QWidget* current = isViewLoaded() ? currentView() : nullptr;
    if (!m_firstKeyView || !current || !current->isAncestorOf(m_firstKeyView) ||
        m_firstKeyView->focusPolicy() == Qt::NoFocus)
        return nullptr;
    return m_firstKeyView;
}

void QAVEditorModule::projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document)
{
    if (shouldManageComplexChange())
        observeComplexChanges(m_observers, previous ? previous->project() : nullptr,
                              document ? document->project() : nullptr, [this] {
                                  beginComplexChangeBracket(
                                      this, m_inComplexChange, [this] { complexChangeDidBegin(); },
                                      [this] { complexChangeDidEnd(); });
                              });
    if (document)
        resetOIDIfNeeded();
}

void QAVEditorModule::moduleViewWasInstalled(NorvModule* module)
{
    QAVModule::moduleViewWasInstalled(module);
    if (module == this)
        resetOIDIfNeeded();
}

// ---- Editor of the project ----

QAVProjectEditorModule::QAVProjectEditorModule(const QString& moduleNibName) : QAVModule(moduleNibName)
{
    QAVEditorModule::setUpLogDetailLevel();
    registerAction(QStringLiteral("duplicate:"), [this](QObject*) { duplicateSelection(); });
    for (const char* action : {"delete:", "deleteForward:", "deleteBackward:"})
        registerAction(QString::fromLatin1(action), [this](QObject*) { deleteSelection(); });
    registerAction(QStringLiteral("editSelectedItem:"), [this](QObject*) { editSelectedItem(); });
    registerAction(QStringLiteral("addStory:"), [this](QObject*) { addStory(); });
    for (const char* action : {"addSubmenuWithMenuButton:", "addTrackWithMenuButton:", "addSlideshowWithMenuButton:"})
        registerAction(QString::fromLatin1(action),
                       [this, action = QString::fromLatin1(action)](QObject*) { forwardToMenuEditor(action); });
    // Outlines stop following additions while a burst of changes holds the selection.
    m_observers.add(kVEZIStartPreventingSelectionChanges, nullptr,
                    [this](const Platform::Notification&) { disableAutoselection(); });
    m_observers.add(kVEZIStopPreventingSelectionChanges, nullptr,
                    [this](const Platform::Notification&) { enableAutoselection(); });
    for (auto& [action, command] : viewerActions())
        registerAction(action, [command = std::move(command)](QObject*) { command(); });
}

QAVProjectEditorModule::~QAVProjectEditorModule()
{
    m_observers.clear();
    Platform::EndOfTurnQueue::instance().cancel(this);
}

DVDOID QAVProjectEditorModule::selectedOID() const
{
    const QList<DVDOID> selection = selectedObjects();
    return selection.isEmpty() ? 0 : selection.last();
}

uint32_t QAVProjectEditorModule::numberOfDiscLanguages() const
{
    VEZIProject* proj = project();
    return proj ? DVDDiskInterface(*proj).getNumDiskLanguages() : 0;
}

uint32_t QAVProjectEditorModule::numberOfTrackStories(DVDOID track) const
{
    VEZIProject* proj = project();
    if (!proj || !proj->getObjectByID(track))
        return 0;
    MethodsFromInterfaceLayer ui(*proj);
    if (ui.getClassID(track) != eDVDTrack_CLASSID)
        return 0;
    uint32_t stories = 0;
    for (uint32_t i = 0, n = ui.getNumChildren(track); i < n; ++i) {
        const DVDOID child = ui.getNthChildID(track, i);
        if (ui.getClassID(child) == eDVDStory_CLASSID)
            ++stories;
        else if (ui.isArray(child))
            for (uint32_t j = 0, m = ui.getNumChildren(child); j < m; ++j)
                stories += ui.getClassID(ui.getNthChildID(child, j)) == eDVDStory_CLASSID ? 1 : 0;
    }
    return stories;
}

uint16_t QAVProjectEditorModule::actionMaskForOID(DVDOID oid, uint16_t wanted) const
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(oid) || !proj->getObjectByID(oid))
        return 0;
    MethodsFromInterfaceLayer ui(*proj);
    uint16_t mask = 0;
    switch (ui.getClassID(oid)) {
    case eDVDDisk_CLASSID: {
        const bool manyLanguages = numberOfDiscLanguages() >= 16;
        if (canAddVideoTitleSet())
            mask = manyLanguages ? 0x25B2 : 0x27B2;
        else
            mask = manyLanguages ? 0x21B2 : 0x23B2;
        break;
    }
    case eDVDLanguage_CLASSID:
        mask = numberOfDiscLanguages() >= 2 ? 0x1806 : 0x1006;
        break;
    case eDVDTrack_CLASSID:
        mask = 0xF84E;
        break;
    case eDVDSlideShow_CLASSID:
    case eDVDScript_CLASSID:
    case eDVDMenu_CLASSID:
        mask = 0xF80E;
        break;
    case eDVDStory_CLASSID:
        mask = 0x784E;
        break;
    default:
        break;
    }
    mask &= wanted;
    if ((mask & (1u << QAVActionSimulate)) && !ui.isValid(oid))
        mask &= ~uint16_t(1u << QAVActionSimulate);
    return mask;
}

int QAVProjectEditorModule::addActionForDataObjectType(int32_t classID)
{
    switch (classID) {
    case eDVDLanguage_CLASSID:
        return QAVActionAddLanguage;
    case eDVDTrack_CLASSID:
        return QAVActionAddTrack;
    case eDVDSlideShow_CLASSID:
        return QAVActionAddSlideshow;
    case eDVDScript_CLASSID:
        return QAVActionAddScript;
    case eDVDStory_CLASSID:
        return QAVActionAddStory;
    case eDVDMenu_CLASSID:
        return QAVActionAddMenu;
    default:
        return 0;
    }
}

int QAVProjectEditorModule::validateAction(const QString& action, DVDOID oid) const
{
    return action == QStringLiteral("delete:") && !canPerformAction(QAVActionDelete, oid) ? QAVSkipObject
                                                                                          : QAVDeleteObject;
}

int QAVProjectEditorModule::validateDeletion(DVDOID oid)
{
    VEZIProject* proj = project();
    if (!canPerformAction(QAVActionDelete, oid))
        return QAVSkipObject;
    const uint32_t stories = proj ? numberOfTrackStories(oid) : 0;
    if (stories == 0)
        return QAVDeleteObject;
    const QString name = MethodsFromInterfaceLayer(*proj).getPropertyName(oid);
    const QString titleKey = stories == 1 ? QStringLiteral("DeleteTrackWillDeleteOneStoryTitle")
                                          : QStringLiteral("DeleteTrackWillDeleteManyStoriesTitle");
    QString title = localized(QStringLiteral("GraphView"), titleKey);
    title = title.replace(QStringLiteral("%@"), name).replace(QStringLiteral("%d"), QString::number(stories));
    return runDeletionAlert(title, localized(QStringLiteral("GraphView"),
                                                              QStringLiteral("DeleteTrackWillDeleteStoryMessage")));
}

int QAVProjectEditorModule::runDeletionAlert(const QString& title, const QString& message)
{
    const auto text = [](const char* key) {
        return localized(QStringLiteral("GraphView"), QLatin1String(key));
    };
    // Buttons in the order of the answers: Delete, Cancel, Skip.
    const int answer = VEZIShellPanels::shared().runAlert(
        VEZIAlert{title, message, {text("DeleteActionLabel"), text("CancelActionLabel"), text("SkipActionLabel")}});
    return answer < 0 ? QAVCancelDeletion : answer;
}

int QAVProjectEditorModule::deleteObjects(const QList<DVDOID>& oids)
{
    int deleted = 0;
    for (DVDOID oid : oids) {
        const int answer = validateDeletion(oid);
        if (answer == QAVCancelDeletion)
            break;
        if (answer == QAVDeleteObject && deleteObject(oid))
            ++deleted;
    }
    return deleted;
}

void QAVProjectEditorModule::duplicateSelection()
{
    VEZIProject* proj = project();
    if (!proj)
        return;
    MethodsFromInterfaceLayer ui(*proj);
    const QList<DVDOID> selection = selectedObjects();
    if (selection.size() > 1)
        ui.sendComplexChangeNotification();
    const DVDOID disc = DVDDiskInterface(*proj).getDiskID();
    for (DVDOID oid : selection) {
        if (!isValidObject(oid) || oid == disc || ui.isArray(oid) || !canPerformAction(QAVActionDuplicate, oid))
            continue;
        if (isValidOID(ui.duplicateObject(oid)))
            continue;
        DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
        if (DVDErrorPtr error = errors.currentError())
            DVDDialogManagerInterface::showError(
                error->message(), localized(QStringLiteral("ProjectOutline"), QStringLiteral("DuplicationError")));
        errors.clear();
        break;
    }
}

void QAVProjectEditorModule::editSelectedItem()
{
    VEZIProjectDocument* document = projectDocument();
    const DVDOID selected = selectedOID();
    if (document && isValidObject(selected))
        VEZIDocumentCommands(*document, workspaceModule()).editOID(selected);
}

void QAVProjectEditorModule::addStory()
{
    VEZIProjectDocument* document = projectDocument();
    if (!document || !document->project())
        return;
    VEZIDocumentCommands commands(*document, workspaceModule());
    const DVDOID selected = selectedOID();
    if (isValidOID(selected) && document->project()->getObjectByID(selected) &&
        MethodsFromInterfaceLayer(*document->project()).getClassID(selected) == eDVDTrack_CLASSID)
        commands.addStoryToTrackOID(selected);
    else
        commands.addStory();
}

void QAVProjectEditorModule::forwardToMenuEditor(const QString& action)
{
    auto* editor = dynamic_cast<QAVModule*>(documentModuleWithClass(VEZIMenuEditorModuleClassName, true));
    if (!editor) {
        // No menu editor in this installation: say so rather than do nothing.
        VEZIShellPanels::shared().beep();
        return;
    }
    editor->makeKeyAndOrderFront();
    editor->performAction(action);
}

bool QAVProjectEditorModule::validateLocalUserInterfaceItem(QAction* item)
{
    const QString action = NorvActionName(item);
    const DVDOID selected = selectedOID();
    if (action == QStringLiteral("editSelectedItem:")) {
        VEZIProject* proj = project();
        return proj && isValidObject(selected) && selected != DVDDiskInterface(*proj).getDiskID();
    }
    if (action == QStringLiteral("addSubmenuWithMenuButton:") || action == QStringLiteral("addTrackWithMenuButton:") ||
        action == QStringLiteral("addSlideshowWithMenuButton:")) {
        VEZIProject* proj = project();
        return proj && isValidOID(selected) && proj->getObjectByID(selected) &&
               MethodsFromInterfaceLayer(*proj).getClassID(selected) == eDVDMenu_CLASSID;
    }
    if (action == QStringLiteral("addStory:")) {
        VEZIProjectDocument* document = projectDocument();
        return document && VEZIDocumentCommands(*document, workspaceModule()).validateAction(action, item);
    }
    if (action == QStringLiteral("delete:") || action == QStringLiteral("deleteForward:") ||
        action == QStringLiteral("deleteBackward:"))
        return canPerformAction(QAVActionDelete, selected);
    if (action == QStringLiteral("duplicate:"))
        return canPerformAction(QAVActionDuplicate, selected);
    if (action == QStringLiteral("renameItem:"))
        return canPerformAction(QAVActionRename, selected);
    if (const std::optional<bool> viewer = validateViewerItem(item))
        return *viewer;
    return QAVModule::validateLocalUserInterfaceItem(item);
}

DVDOID QAVProjectEditorModule::simulateOID() const
{
    const DVDOID selected = selectedOID();
    return canPerformAction(QAVActionSimulate, selected) ? selected : 0;
}

DVDOID QAVProjectEditorModule::previewOID() const
{
    VEZIProject* proj = project();
    const DVDOID selected = selectedOID();
    if (!proj || !isValidOID(selected) || !proj->getObjectByID(selected))
        return 0;
    const int32_t classID = MethodsFromInterfaceLayer(*proj).getClassID(selected);
    return classID == eDVDTrack_CLASSID || classID == eDVDSlideShow_CLASSID || classID == eDVDStory_CLASSID ? selected
                                                                                                          : 0;
}

bool QAVProjectEditorModule::makeMultipleTracks(const QMimeData& drag)
{
    VEZIProjectDocument* document = projectDocument();
    if (!document || !document->project())
        return false;
    auto manager = VEZITrackDropTargetManager::trackDropTargetManagerWithTargetOID(0, *document->project());
    return makeWithDropManager(QStringLiteral("Create Tracks"), manager,
                               [&] { return manager->makeMultipleTracks(drag); });
}

bool QAVProjectEditorModule::makeMultipleMenus(const QMimeData& drag)
{
    VEZIProjectDocument* document = projectDocument();
    if (!document || !document->project())
        return false;
    auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(0, *document->project());
    return makeWithDropManager(QStringLiteral("Create Menus"), manager,
                               [&] { return manager->makeMultipleMenus(drag); });
}

bool QAVProjectEditorModule::performDropOnTarget(const QMimeData& drag, DVDOID target, int32_t dragType)
{
    VEZIProjectDocument* document = projectDocument();
    if (!document || !document->project())
        return false;
    const auto manager = VEZIDragNDropManager::dragAndDropManagerForTargetOID(target, dragType, document->project());
    if (!manager)
        return false;
    m_observers.add(QAVDropManagerDidAddItemsNotification, manager.get(),
                    [this](const Platform::Notification& note) { dropManagerDidAddItems(note); });
    const bool accepted = manager->performDefaultDragOperation(drag, 0, QPointF(), this);
    // A refused drop announces nothing: stop listening to a manager that is about to go.
    if (!accepted)
        m_observers.remove(QAVDropManagerDidAddItemsNotification, manager.get());
    return accepted;
}

bool QAVProjectEditorModule::makeWithDropManager(const QString& undoNameKey,
                                                 const std::shared_ptr<VEZIDragNDropManager>& manager,
                                                 const std::function<bool()>& make)
{
    DVDUndoManager* undo = manager->project()->getUndoManager();
    const VEZIProjectDocument::NotificationsPause pause(projectDocument());
    const uint32_t frame = undo ? undo->openUndoFrame(localized(QStringLiteral("DropTarget"), undoNameKey)) : 0;
    m_observers.add(QAVDropManagerDidAddItemsNotification, manager.get(),
                    [this](const Platform::Notification& note) { dropManagerDidAddItems(note); });
    const bool made = make();
    if (undo)
        undo->closeUndoFrame(frame);
    return made;
}

void QAVProjectEditorModule::dropManagerDidAddItems(const Platform::Notification& note)
{
    m_observers.remove(QAVDropManagerDidAddItemsNotification, note.object);
}

bool QAVProjectEditorModule::postSelectionChange()
{
    VEZIProjectDocument* document = projectDocument();
    const QList<DVDOID> selection = selectedObjects();
    if (!document || !document->project() || selection.isEmpty())
        return false;
    // An object made unusable by missing files first offers to relink them; one that is unusable
    // for other reasons is not posted either, but gets no question about files.
    if (selection.size() == 1 && !isValidObject(selection.first())) {
        const Tarnelobject* object = document->project()->getObjectByID(selection.first());
        if (!object || !object->getUsedMissingAssets(nullptr))
            return false;
        VEZIMissingAssetsAlert::runAlertForProject(*document->project(), selection.first());
        if (!isValidObject(selection.first()))
            return false;
    }
    const QVariantMap form = VEZIProjectItem::propertyListRepresentationFromOIDs(selection, *document->project());
    m_ignoreSelectionChange = true;
    document->postProjectNotificationName(VEZISelectionDidChangeNotification, {{VEZISelectionArrayKey, form}});
    m_ignoreSelectionChange = false;
    return true;
}

void QAVProjectEditorModule::projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document)
{
    if (previous)
        Platform::EndOfTurnQueue::instance().cancel(this);
    observeComplexChanges(m_observers, previous ? previous->project() : nullptr,
                          document ? document->project() : nullptr, [this] {
                              beginComplexChangeBracket(
                                  this, m_inComplexChange, [this] { complexChangeDidBegin(); },
                                  [this] { complexChangeDidEnd(); });
                          });
}
