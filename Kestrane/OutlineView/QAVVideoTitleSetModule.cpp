#include "OutlineView/QAVVideoTitleSetModule.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/DataCommand/DVDDataCommand.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DiscStructure/DSLDisk.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "OutlineView/QAVOutlineModule.h"
#include "DataObjects/Tarnelobject.h"
#include "Utilities/QAVAdditionsTarnelobject.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "VEZIProjectDocument.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>

#include <functional>

#include <utility>

namespace {

// The disc's folder of title sets.
DVDOID setFolderOID(const DVDVideoTitleSetInterface& vts)
{
    const DVDOID disc = vts.getDiskID();
    for (uint32_t i = 0, n = vts.getNumChildren(disc); i < n; ++i)
        if (const DVDOID child = vts.getNthChildID(disc, i); vts.getClassID(child) == eDVDVideoTitleSetFolder_CLASSID)
            return child;
    return 0;
}

} // namespace

QAVVideoTitleSetModule::QAVVideoTitleSetModule() : QAVProjectOutlineEditor(QStringLiteral("QAVVideoTitleSetModule"))
{
    registerAction(QStringLiteral("addVideoTitleSet:"), [this](QObject*) { addVideoTitleSet(); });
    registerAction(QStringLiteral("togglePinItem:"),
                   [this](QObject*) { setPinnedForSelectedItems(pinnedStateForSelectedItems() != 1); });
    registerAction(QStringLiteral("resetVideoTitleSet:"), [this](QObject*) { resetVideoTitleSet(); });
}

bool QAVVideoTitleSetModule::loadView()
{
    if (!QAVProjectOutlineEditor::loadView())
        return false;
    // The rows' menu: pin the selected items to their sets, reset a set from the selected menu.
    NorvExtendedOutlineView* view = outlineView();
    auto* menu = new QMenu(view);
    // The pin item's title follows the selection when the menu opens.
    const std::pair<const char*, const char*> items[] = {{"togglePinItem:", "PinVideoTitleSetItemPlural"},
                                                         {"resetVideoTitleSet:", "ResetVideoTitleSet"}};
    for (const auto& [action, titleKey] : items) {
        QAction* item = menu->addAction(localizedText(QStringLiteral("ProjectOutline"), QString::fromLatin1(titleKey)));
        NorvSetActionName(item, QString::fromLatin1(action));
        QObject::connect(item, &QAction::triggered, menu, [this, item] { performAction(NorvActionName(item), item); });
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        for (QAction* item : menu->actions())
            item->setEnabled(validateLocalUserInterfaceItem(item));
    });
    view->setMenu(menu);
    return true;
}

QList<int32_t> QAVVideoTitleSetModule::observedClassIDs() const
{
    return {eDVDDisk_CLASSID,  eDVDTrack_CLASSID,          eDVDSlideShow_CLASSID,         eDVDScript_CLASSID,
            eDVDStory_CLASSID, eDVDMenu_CLASSID,           eDVDStoryFolder_CLASSID,       eDVDVideoTitleSet_CLASSID,
            eDVDVideoTitleSetFolder_CLASSID, eDVDOIDReferenceFolder_CLASSID, eDVDOIDReference_CLASSID};
}

void QAVVideoTitleSetModule::projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document)
{
    DSLDisk::unregisterForVTSNotifications(m_vtsObservers);
    m_shownStruck.clear();
    QAVProjectOutlineEditor::projectDocumentDidChange(previous, document);
    if (document)
        DSLDisk::registerForVTSNotifications(m_vtsObservers,
                                             [this](const Platform::Notification& note) { videoTitleSetsDidChange(note); });
}

void QAVVideoTitleSetModule::videoTitleSetsDidChange(const Platform::Notification& note)
{
    VEZIProject* p = project();
    const int operation = note.userInfo.value(VideoTitleSetOperationKey).toInt();
    if (!p || operation < 0 || operation > 2)
        return;
    for (const QVariant& value : note.userInfo.value(VideoTitleSetSetKey).toList()) {
        // The centre is the process's: another project's sets are not ours.
        const auto* vts = static_cast<const DVDVideoTitleSet*>(value.value<void*>());
        if (!vts || vts->getProject() != p)
            continue;
        const DVDOID set = vts->getID();
        setNeedsReload(set);
        // Of the set's rows those shown struck through or not as they no longer should be: a set of
        // many menus is not measured again whole for every item it takes.
        std::function<void(const QAVOutlineNode&)> below = [&](const QAVOutlineNode& n) {
            for (const auto& c : n.children) {
                if (const auto shown = m_shownStruck.constFind(c->oid);
                    shown != m_shownStruck.cend() && *shown != isStruckThroughNow(*c))
                    setNeedsReload(c->oid);
                below(*c);
            }
        };
        // Rows put off are all read when they are made; otherwise the rows there now (asking for the
        // model does not rebuild it then, which matters in the middle of a change).
        if (QAVOutlineTreeModel* model = outlineView() && !isReloadPutOff() ? outlineModel() : nullptr)
            if (const QAVOutlineNode* node = model->nodeForIndex(model->indexForOID(set)))
                below(*node);
        if (operation == 0) {
            // Rows put off open the set from the folder's addition when they are made.
            if (!isReloadPutOff())
                setExpandedOID(set, true);
            return; // the one set that took the item
        }
    }
}

bool QAVVideoTitleSetModule::canAddVideoTitleSet() const
{
    VEZIProject* p = project();
    return p && DVDVideoTitleSetInterface(*p).canAddVideoTitleSet();
}

void QAVVideoTitleSetModule::buildTree(QAVOutlineNode& root)
{
    VEZIProject* p = project();
    if (!p)
        return;
    DVDVideoTitleSetInterface vts(*p);
    MethodsFromInterfaceLayer& ui = vts;
    root.addChild(vts.getDiskID(), eDVDDisk_CLASSID);
    for (uint32_t i = 0, n = vts.numVideoTitleSets(); i < n; ++i) {
        const DVDOID set = vts.videoTitleSetAtIndex(i);
        QAVOutlineNode* sn = root.addChild(set, eDVDVideoTitleSet_CLASSID);
        const DVDOID tracks = vts.trackOIDReferenceArrayForVideoTitleSet(set);
        // A set shows its track directly, with the track's stories.
        if (isValidOID(tracks) && ui.getNumChildren(tracks) > 0) {
            const DVDOID ref = vts.OIDReferenceOfArray(tracks, 0);
            const DVDOID track = vts.referenceOID(ref);
            QAVOutlineNode* tn = sn->addChild(ref, ui.getClassID(track), track);
            const DVDOID stories = ui.getClassID(track) == eDVDTrack_CLASSID ? DVDTrackInterface(*p).getStoryFolderID(track) : 0;
            for (uint32_t s = 0, m = isValidOID(stories) ? ui.getNumChildren(stories) : 0; s < m; ++s)
                tn->addChild(ui.getNthChildID(stories, s), eDVDStory_CLASSID);
        }
        for (const auto& [folder, key] : {std::pair{vts.menuOIDReferenceArrayForVideoTitleSet(set), "Menus"},
                                          std::pair{vts.scriptOIDReferenceArrayForVideoTitleSet(set), "Scripts"}}) {
            if (!isValidOID(folder) || ui.getNumChildren(folder) == 0)
                continue;
            QAVOutlineNode* fn = sn->addChild(folder, eDVDOIDReferenceFolder_CLASSID, 0,
                                              localizedText(QStringLiteral("ProjectOutline"), QString::fromLatin1(key)));
            for (uint32_t r = 0, m = ui.getNumChildren(folder); r < m; ++r) {
                const DVDOID ref = vts.OIDReferenceOfArray(folder, r);
                const DVDOID item = vts.referenceOID(ref);
                if (isValidOID(item))
                    fn->addChild(ref, ui.getClassID(item), item);
            }
        }
    }
}

QString QAVVideoTitleSetModule::displayName(const QAVOutlineNode& node) const
{
    VEZIProject* p = project();
    if (p && node.classID == eDVDVideoTitleSet_CLASSID)
        return QStringLiteral("VTS %1").arg(node.indexInParent()); // the disc is row 0: the first set is 1
    return QAVProjectOutlineEditor::displayName(node);
}

bool QAVVideoTitleSetModule::isVTSCompatibleWithItems(DVDOID vts, const QList<DVDOID>& items) const
{
    VEZIProject* p = project();
    auto* set = p ? dynamic_cast<DVDVideoTitleSet*>(p->getObjectByID(vts)) : nullptr;
    if (!set)
        return true;
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        if (!set->isCompatibleLockedItem(p->getObjectByID(*it)))
            return false;
    return true;
}

QPixmap QAVVideoTitleSetModule::iconForNode(const QAVOutlineNode& node) const
{
    VEZIProject* p = project();
    if (!p)
        return {};
    if (isIncompatibleWithDraggedItems(node))
        return imageForSlice(22);
    // A reference folder shows as the project's folder of what it holds; an empty one has no icon.
    if (node.classID == eDVDOIDReferenceFolder_CLASSID)
        return node.children.empty() ? QPixmap()
                                     : imageForItem(*p, MethodsFromInterfaceLayer(*p).getParentID(node.children.front()->dataOID));
    // A pinned item shows the pinned form of its icon.
    if (node.classID != eDVDOIDReferenceFolder_CLASSID && QAVAdditions::pinnedState(*p, node.dataOID) == 1) {
        switch (node.classID) {
        case eDVDTrack_CLASSID: return imageForSlice(28);
        case eDVDSlideShow_CLASSID: return imageForSlice(29);
        case eDVDScript_CLASSID: return imageForSlice(31);
        case eDVDMenu_CLASSID: return imageForSlice(DVDMenuInterface(*p).isLayeredMenu(node.dataOID) ? 33 : 27);
        case eDVDVideoTitleSet_CLASSID: return imageForSlice(26);
        default: break;
        }
    }
    return QAVProjectOutlineEditor::iconForNode(node);
}

bool QAVVideoTitleSetModule::isIncompatibleWithDraggedItems(const QAVOutlineNode& node) const
{
    if (node.classID != eDVDVideoTitleSet_CLASSID || m_draggedItems.isEmpty())
        return false;
    return !isVTSCompatibleWithItems(node.oid, m_draggedItems);
}

bool QAVVideoTitleSetModule::isStruckThrough(const QAVOutlineNode& node) const
{
    const bool struck = isStruckThroughNow(node);
    m_shownStruck.insert(node.oid, struck);
    return struck;
}

bool QAVVideoTitleSetModule::isStruckThroughNow(const QAVOutlineNode& node) const
{
    if (isIncompatibleWithDraggedItems(node))
        return true;
    // An item assigned to a set it does not fit (a menu whose format differs from the set's).
    VEZIProject* p = project();
    if (!p || !node.dataOID || node.oid == node.dataOID || node.classID == eDVDOIDReferenceFolder_CLASSID)
        return false;
    const DVDOID set = videoTitleSetOfNode(&node);
    return set && !DVDVideoTitleSetInterface(*p).isItemCompatibleWithVideoTitleSet(node.dataOID, set);
}

uint16_t QAVVideoTitleSetModule::actionMaskForOID(DVDOID oid, uint16_t wanted) const
{
    VEZIProject* p = project();
    if (!p || !isValidOID(oid))
        return 0;
    DVDVideoTitleSetInterface vts(*p);
    switch (vts.getClassID(oid)) {
    case eDVDVideoTitleSet_CLASSID: {
        uint16_t mask = (1u << QAVActionSelect) | (1u << QAVActionAddMenu) | (1u << QAVActionAddScript);
        if (vts.numVideoTitleSetTracks(oid) == 0)
            mask |= (1u << QAVActionAddTrack) | (1u << QAVActionAddSlideshow);
        const bool empty = vts.numVideoTitleSetTracks(oid) + vts.numVideoTitleSetMenus(oid) +
                               vts.numVideoTitleSetScripts(oid) == 0;
        mask |= empty ? (1u << QAVActionDelete) : (1u << QAVActionPinToTitleSet);
        return mask & wanted;
    }
    case eDVDOIDReference_CLASSID:
        return QAVProjectOutlineEditor::actionMaskForOID(vts.referenceOID(oid), wanted);
    default:
        return QAVProjectOutlineEditor::actionMaskForOID(oid, wanted);
    }
}

DVDOID QAVVideoTitleSetModule::videoTitleSetOfNode(const QAVOutlineNode* node) const
{
    for (const QAVOutlineNode* n = node; n; n = n->parent)
        if (n->classID == eDVDVideoTitleSet_CLASSID)
            return n->oid;
    return 0;
}

DVDOID QAVVideoTitleSetModule::addVideoTitleSet()
{
    VEZIProject* p = project();
    if (!p)
        return 0;
    DVDVideoTitleSetInterface vts(*p);
    DVDUndoManager* undo = p->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(localizedText(QStringLiteral("ProjectOutline"),
                                                                      QStringLiteral("AddVideoTitleSetAction")))
                                : 0;
    // At the standard's maximum the title-set folder refuses the new set and records which limit.
    const DVDOID set = vts.createVideoTitleSet();
    if (undo)
        undo->closeUndoFrame(frame);
    if (!isValidOID(set)) {
        // The project recorded why (the standard's maximum, say); without a reason the beep says it.
        DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
        if (DVDErrorPtr error = errors.currentError())
            DVDDialogManagerInterface::showError(
                error->message(), localizedText(QStringLiteral("ProjectOutline"), QStringLiteral("CannotAddVideoTitleSet")));
        else
            beep();
        errors.clear();
        return 0;
    }
    reloadNow();
    setExpandedOID(set, true);
    selectOIDs({set});
    if (QAVOutlineModule* outline = enclosingOutlineModule())
        outline->updateAddVTSButton();
    return set;
}

bool QAVVideoTitleSetModule::validateLocalUserInterfaceItem(QAction* item)
{
    const QString action = NorvActionName(item);
    // Enabled at the limit as well: the command's alert then says which limit (a greyed item would not).
    if (action == QStringLiteral("addVideoTitleSet:"))
        return project() != nullptr;
    if (action == QStringLiteral("resetVideoTitleSet:")) {
        const QList<DVDOID> selected = selectedObjects();
        return project() && selected.size() == 1 &&
               MethodsFromInterfaceLayer(*project()).getClassID(selected.first()) == eDVDMenu_CLASSID;
    }
    if (action != QStringLiteral("togglePinItem:"))
        return QAVProjectOutlineEditor::validateLocalUserInterfaceItem(item);
    VEZIProject* p = project();
    QList<DVDOID> counted;
    for (DVDOID oid : selectedObjects())
        if (canPerformAction(QAVActionPinToTitleSet, oid))
            counted << oid;
    if (!p || counted.isEmpty())
        return false;
    const int state = pinnedStateForSelectedItems();
    item->setCheckable(true);
    item->setChecked(state == 1); // a mixed selection shows unchecked, and the command pins it all
    const QString table = QStringLiteral("ProjectOutline");
    MethodsFromInterfaceLayer ui(*p);
    if (selectedObjects().size() == 1 && ui.getClassID(counted.first()) == eDVDVideoTitleSet_CLASSID)
        item->setText(localizedText(table, QStringLiteral("PinVideoTitleSet")));
    else if (selectedObjects().size() == 1)
        item->setText(localizedText(table, QStringLiteral("PinVideoTitleSetItem"))
                          .replace(QStringLiteral("%@"), ui.getDataObject(counted.first())->getClassName()));
    else
        item->setText(localizedText(table, QStringLiteral("PinVideoTitleSetItemPlural")));
    return true;
}

void QAVVideoTitleSetModule::resetVideoTitleSet()
{
    VEZIProject* p = project();
    const QList<DVDOID> selected = selectedObjects();
    if (!p || selected.isEmpty()) {
        beep();
        return;
    }
    // The set takes its attributes from the item again (only an item pinned to its set does that).
    DVDUndoManager* undo = p->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(localizedText(QStringLiteral("ProjectOutline"),
                                                                      QStringLiteral("ResetVideoTitleSetAction")))
                                : 0;
    DVDVideoTitleSetInterface(*p).resetVideoTitleSetWithObject(selected.first());
    if (undo)
        undo->closeUndoFrame(frame);
    setNeedsReload();
}

void QAVVideoTitleSetModule::setPinnedForSelectedItems(bool pinned)
{
    VEZIProject* p = project();
    if (!p)
        return;
    // One undo step for all the selected items, in row order.
    DVDUndoManager* undo = p->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(localizedText(QStringLiteral("ProjectOutline"),
                                                                      pinned ? QStringLiteral("PinItemsAction")
                                                                             : QStringLiteral("UnpinItemsAction")))
                                : 0;
    QList<QPair<int, DVDOID>> rows;
    if (NorvExtendedOutlineView* view = outlineView())
        for (const QModelIndex& i : view->selectedItems())
            if (const DVDOID oid = dataItemFromOutlineItem(i); isValidOID(oid))
                rows << qMakePair(view->rowForItem(i), oid);
    std::sort(rows.begin(), rows.end());
    for (const auto& [row, oid] : rows)
        if (canPerformAction(QAVActionPinToTitleSet, oid))
            QAVAdditions::setPinned(*p, oid, pinned);
    if (undo)
        undo->closeUndoFrame(frame);
}

int QAVVideoTitleSetModule::pinnedStateForSelectedItems() const
{
    VEZIProject* p = project();
    int state = -2;
    if (!p)
        return 0;
    for (DVDOID oid : selectedObjects()) {
        if (!canPerformAction(QAVActionPinToTitleSet, oid))
            continue;
        const int s = QAVAdditions::pinnedState(*p, oid);
        if (state == -2)
            state = s;
        else if (s != state)
            return -1;
    }
    return state == -2 ? 0 : state;
}

void QAVVideoTitleSetModule::outlineViewDraggingEntered(NorvExtendedOutlineView* view, QDragEnterEvent* event)
{
    VEZIProject* p = project();
    m_draggedItems.clear();
    if (!p || !event->mimeData())
        return;
    if (auto items = VEZIProjectItem::readFromMimeData(*event->mimeData(), *p))
        for (const VEZIProjectItem& item : *items)
            if (MethodsFromInterfaceLayer(*p).getClassID(item.itemOID()) != eDVDVideoTitleSet_CLASSID)
                m_draggedItems << item.itemOID();
    view->viewport()->update();
}

void QAVVideoTitleSetModule::outlineViewDraggingExited(NorvExtendedOutlineView* view, QDragLeaveEvent*)
{
    m_draggedItems.clear();
    view->viewport()->update();
}

int QAVVideoTitleSetModule::validateDrop(const QMimeData& data, QAVOutlineNode* node, int childIndex)
{
    VEZIProject* p = project();
    if (!p)
        return QAVDragNone;
    DVDVideoTitleSetInterface vts(*p);
    const auto items = VEZIProjectItem::readFromMimeData(data, *p);
    QList<DVDOID> dragged;
    bool sets = false, others = false;
    if (items)
        for (const VEZIProjectItem& item : *items) {
            const int32_t cls = vts.getClassID(item.itemOID());
            if (cls == eDVDVideoTitleSet_CLASSID)
                sets = true, dragged << item.itemOID();
            else if (cls == eDVDTrack_CLASSID || cls == eDVDSlideShow_CLASSID || cls == eDVDScript_CLASSID ||
                     cls == eDVDMenu_CLASSID)
                others = true, dragged << item.itemOID();
        }
    if (sets && others)
        return QAVDragNone;
    if (sets) {
        // Title sets go between title sets, never before the disc.
        int i = 0;
        if (!node)
            i = childIndex < 0 ? int(vts.numVideoTitleSets()) : std::max(childIndex - 1, 0);
        else if (const DVDOID set = videoTitleSetOfNode(node))
            i = int(vts.getChildIndexByID(setFolderOID(vts), set));
        else
            i = 0;
        for (DVDOID set : dragged) {
            const int e = int(vts.getChildIndexByID(setFolderOID(vts), set));
            if (e != i && e != i - 1)
                return QAVDragMove;
            if (e == i)
                ++i;
        }
        return QAVDragNone;
    }
    if (others) {
        uint32_t allowed = 0;
        if (!node) {
            if (!vts.canAddVideoTitleSet())
                return QAVDragNone;
            allowed = 0x1b0;
        } else if (node->classID == eDVDVideoTitleSet_CLASSID && childIndex < 0) {
            allowed = actionMaskForOID(node->oid);
        } else if (node->classID == eDVDOIDReferenceFolder_CLASSID) {
            allowed = vts.menuOIDReferenceArrayForVideoTitleSet(videoTitleSetOfNode(node)) == node->oid
                          ? (1u << QAVActionAddMenu)
                          : (1u << QAVActionAddScript);
        } else {
            return QAVDragNone;
        }
        for (DVDOID oid : dragged) {
            const int32_t cls = vts.getClassID(oid);
            const int action = addActionForDataObjectType(cls);
            if (!(allowed & (1u << action)))
                return QAVDragNone;
            // One track or slideshow per set.
            if (cls == eDVDTrack_CLASSID || cls == eDVDSlideShow_CLASSID)
                allowed &= ~((1u << QAVActionAddTrack) | (1u << QAVActionAddSlideshow));
        }
        return QAVDragMove;
    }
    // Files and other items: created at the disc level, then moved into the set.
    const int32_t type = VEZIDragNDropManager::determineDragTypeFromSender(data, *p, true);
    const DVDOID set = videoTitleSetOfNode(node);
    const auto in = [type](std::initializer_list<int32_t> types) { return std::find(types.begin(), types.end(), type) != types.end(); };
    // What a drop here can make: tracks of movie and audio files, menus of pictures, slideshows of
    // several pictures or a folder of them.
    const bool tracks = in({1, 9, 11, 16, 17}), menus = in({3, 5}), slideshows = in({12, 28});
    if (!set)
        return tracks || menus || slideshows ? QAVDragLink : QAVDragNone;
    if (tracks && canPerformAction(QAVActionAddTrack, set))
        return QAVDragLink;
    if (menus && canPerformAction(QAVActionAddMenu, set))
        return QAVDragLink;
    if (slideshows && canPerformAction(QAVActionAddSlideshow, set))
        return QAVDragLink;
    return QAVDragNone;
}

bool QAVVideoTitleSetModule::acceptDrop(const QMimeData& data, QAVOutlineNode* node, int childIndex)
{
    VEZIProject* p = project();
    if (!p)
        return false;
    DVDVideoTitleSetInterface vts(*p);
    DVDUndoManager* undo = p->getUndoManager();
    const auto items = VEZIProjectItem::readFromMimeData(data, *p);
    QList<DVDOID> dragged;
    bool sets = false;
    if (items)
        for (const VEZIProjectItem& item : *items) {
            const int32_t cls = vts.getClassID(item.itemOID());
            sets |= cls == eDVDVideoTitleSet_CLASSID;
            if (cls == eDVDVideoTitleSet_CLASSID || cls == eDVDTrack_CLASSID || cls == eDVDSlideShow_CLASSID ||
                cls == eDVDScript_CLASSID || cls == eDVDMenu_CLASSID)
                dragged << item.itemOID();
        }
    m_draggedItems.clear();
    const DVDOID setFolder = setFolderOID(vts);
    if (sets) {
        int i = 0;
        if (!node)
            i = childIndex < 0 ? int(vts.numVideoTitleSets()) : std::max(childIndex - 1, 0);
        else if (const DVDOID set = videoTitleSetOfNode(node))
            i = int(vts.getChildIndexByID(setFolder, set));
        const uint32_t frame = undo ? undo->openUndoFrame(localizedText(QStringLiteral("ProjectOutline"), QStringLiteral("MoveVideoTitleSetsAction"))) : 0;
        for (DVDOID set : dragged) {
            const int e = int(vts.getChildIndexByID(setFolder, set));
            vts.sendMoveChild(setFolder, uint32_t(e), uint32_t(e < i ? i - 1 : i));
            if (!(e < i))
                ++i;
        }
        if (undo)
            undo->closeUndoFrame(frame);
        return true;
    }
    if (!dragged.isEmpty()) {
        const uint32_t frame =
            undo ? undo->openUndoFrame(localizedText(QStringLiteral("ProjectOutline"),
                                                     dragged.size() == 1 ? QStringLiteral("MoveItemToVideoTitleSetSingular")
                                                                         : QStringLiteral("MoveItemToVideoTitleSetPlural")))
                 : 0;
        DVDOID set = videoTitleSetOfNode(node);
        if (!set && vts.canAddVideoTitleSet())
            set = vts.createVideoTitleSet();
        bool moved = false;
        if (isValidOID(set)) {
            auto run = std::make_shared<DVDMoveDataCommand>(projectDocument()->sharedProject(), 0, 0, 0);
            for (DVDOID oid : dragged)
                if (!vts.isItemMemberOfVideoTitleSet(oid, set))
                    run->addCommand(DVDMoveDataCommand::createMoveCommand(projectDocument()->sharedProject(), oid, set,
                                                                          UINT32_MAX));
            run->execute();
            moved = true;
        }
        if (undo)
            undo->closeUndoFrame(frame);
        return moved;
    }
    // Files: tracks or menus at the disc level first; the manager's added items then go into the set.
    m_dropTargetVTSOID = videoTitleSetOfNode(node);
    const int32_t type = VEZIDragNDropManager::determineDragTypeFromSender(data, *p, false);
    bool made = false;
    if (type == 1 || type == 11 || type == 16 || type == 17)
        made = makeMultipleTracks(data);
    else if (type == 3 || type == 5)
        made = makeMultipleMenus(data);
    else if (type == 9 || type == 12 || type == 28)
        // One audio file, pictures or a folder: the disc's drop manager makes the track or slideshow.
        made = performDropOnTarget(data, DVDDiskInterface(*p).getDiskID(), type);
    if (!made)
        beep();
    return made;
}

void QAVVideoTitleSetModule::dropManagerDidAddItems(const Platform::Notification& note)
{
    QAVProjectOutlineEditor::dropManagerDidAddItems(note);
    VEZIProject* p = project();
    const auto* manager = static_cast<const VEZIDragNDropManager*>(note.object);
    if (!p || !manager || !isValidOID(m_dropTargetVTSOID) || !p->getObjectByID(m_dropTargetVTSOID))
        return;
    auto run = std::make_shared<DVDMoveDataCommand>(projectDocument()->sharedProject(), 0, 0, 0);
    for (DVDOID oid : manager->addedItems())
        run->addCommand(
            DVDMoveDataCommand::createMoveCommand(projectDocument()->sharedProject(), oid, m_dropTargetVTSOID, UINT32_MAX));
    DVDUndoManager* undo = p->getUndoManager();
    const uint32_t frame =
        undo ? undo->openUndoFrame(localizedText(QStringLiteral("ProjectOutline"), QStringLiteral("MoveItemsAction"))) : 0;
    run->execute();
    if (undo)
        undo->closeUndoFrame(frame);
}
