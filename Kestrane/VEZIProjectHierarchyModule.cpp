#include "VEZIProjectHierarchyModule.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "VEZIProjectDocument.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <algorithm>

namespace {

struct FolderInfo {
    int32_t classID;
    const char* key;       // its label in "ProjectOutline"
    const char* expansion; // its saved expansion
};
// In the order of the outline.
const FolderInfo kFolders[] = {
    {eDVDMenuContainer_CLASSID, "MenuFolderString", "MenuFolderExpansionState"},
    {eDVDTrackFolder_CLASSID, "TrackFolderString", "TrackFolderExpansionState"},
    {eDVDSlideShowFolder_CLASSID, "SlideshowFolderString", "SlideshowFolderExpansionState"},
    {eDVDScriptFolder_CLASSID, "ScriptFolderString", "ScriptFolderExpansionState"},
    {eDVDLanguageFolder_CLASSID, "LanguageFolderString", "LanguageFolderExpansionState"},
};

bool isValidChildClass(int32_t cls)
{
    return (cls >= eDVDDisk_CLASSID && cls <= eDVDScript_CLASSID) || cls == eDVDStory_CLASSID || cls == eDVDMenu_CLASSID;
}

} // namespace

VEZIProjectHierarchyModule::VEZIProjectHierarchyModule() : QAVProjectOutlineEditor(QStringLiteral("VEZIProjectHierarchyModule"))
{
    setLabel(localizedText(QStringLiteral("AppGeneral"), QStringLiteral("Project Module Label")));
    registerAction(QStringLiteral("expandTrackFolderAndTracks:"), [this](QObject*) { expandTrackFolderAndTracks(); });
}

bool VEZIProjectHierarchyModule::loadView()
{
    if (!QAVProjectOutlineEditor::loadView())
        return false;
    // The base's menu checks every item, this one too, as it opens.
    if (QMenu* menu = rowMenu()) {
        menu->addSeparator();
        QAction* item = menu->addAction(localizedText(QStringLiteral("ProjectOutline"), QStringLiteral("OutlineExpandTracksMenuItem")));
        NorvSetActionName(item, QStringLiteral("expandTrackFolderAndTracks:"));
        QObject::connect(item, &QAction::triggered, menu, [this, item] { performAction(NorvActionName(item), item); });
    }
    return true;
}

bool VEZIProjectHierarchyModule::validateLocalUserInterfaceItem(QAction* item)
{
    if (NorvActionName(item) != QStringLiteral("expandTrackFolderAndTracks:"))
        return QAVProjectOutlineEditor::validateLocalUserInterfaceItem(item);
    // The track folder's row cannot be selected: the menu opened on it offers the command.
    const DVDOID folder = folderOID(eDVDTrackFolder_CLASSID);
    return isValidOID(folder) && contextClickedOID() == folder;
}

void VEZIProjectHierarchyModule::expandTrackFolderAndTracks()
{
    VEZIProject* p = project();
    const DVDOID folder = folderOID(eDVDTrackFolder_CLASSID);
    if (!p || !isValidOID(folder))
        return;
    setExpandedOID(folder, true);
    MethodsFromInterfaceLayer ui(*p);
    for (uint32_t i = 0, n = ui.getNumChildren(folder); i < n; ++i)
        if (const DVDOID track = ui.getNthChildID(folder, i); ui.getClassID(track) == eDVDTrack_CLASSID)
            setExpandedOID(track, true);
}

QList<int32_t> VEZIProjectHierarchyModule::observedClassIDs() const
{
    return {eDVDDisk_CLASSID,         eDVDLanguage_CLASSID,     eDVDTrack_CLASSID,     eDVDSlideShow_CLASSID,
            eDVDScript_CLASSID,       eDVDStory_CLASSID,        eDVDMenu_CLASSID,      eDVDLanguageFolder_CLASSID,
            eDVDTrackFolder_CLASSID,  eDVDSlideShowFolder_CLASSID, eDVDMenuContainer_CLASSID, eDVDScriptFolder_CLASSID,
            eDVDStoryFolder_CLASSID};
}

DVDOID VEZIProjectHierarchyModule::folderOID(int32_t classID) const
{
    VEZIProject* p = project();
    if (!p)
        return 0;
    MethodsFromInterfaceLayer ui(*p);
    const DVDOID disc = DVDDiskInterface(*p).getDiskID();
    for (uint32_t i = 0, n = ui.getNumChildren(disc); i < n; ++i) {
        const DVDOID child = ui.getNthChildID(disc, i);
        if (ui.getClassID(child) == classID)
            return child;
    }
    return 0;
}

void VEZIProjectHierarchyModule::documentAttached()
{
    VEZIProject* p = project();
    if (!p)
        return;
    MethodsFromInterfaceLayer ui(*p);
    // Folders that hold something open up.
    for (const FolderInfo& f : kFolders)
        if (const DVDOID folder = folderOID(f.classID); folder && ui.getNumChildren(folder) > 0)
            setExpandedOID(folder, true);
}

void VEZIProjectHierarchyModule::buildTree(QAVOutlineNode& root)
{
    VEZIProject* p = project();
    if (!p)
        return;
    MethodsFromInterfaceLayer ui(*p);
    DVDDiskInterface disc(*p);
    root.addChild(disc.getDiskID(), eDVDDisk_CLASSID);
    for (const FolderInfo& f : kFolders) {
        const DVDOID folder = folderOID(f.classID);
        if (!folder)
            continue;
        QAVOutlineNode* fn = root.addChild(folder, f.classID, 0,
                                           localizedText(QStringLiteral("ProjectOutline"), QString::fromLatin1(f.key)));
        for (uint32_t i = 0, n = ui.getNumChildren(folder); i < n; ++i)
            addChildRow(*fn, ui.getNthChildID(folder, i));
    }
}

bool VEZIProjectHierarchyModule::addChildRow(QAVOutlineNode& folderRow, DVDOID child) const
{
    VEZIProject* p = project();
    if (!p)
        return false;
    MethodsFromInterfaceLayer ui(*p);
    const int32_t cls = ui.getClassID(child);
    if (!isValidChildClass(cls))
        return false;
    QAVOutlineNode* cn = folderRow.addChild(child, cls);
    if (cls != eDVDTrack_CLASSID)
        return true;
    const DVDOID stories = DVDTrackInterface(*p).getStoryFolderID(child);
    for (uint32_t s = 0, m = isValidOID(stories) ? ui.getNumChildren(stories) : 0; s < m; ++s) {
        const DVDOID story = ui.getNthChildID(stories, s);
        if (ui.getClassID(story) == eDVDStory_CLASSID)
            cn->addChild(story, eDVDStory_CLASSID);
    }
    return true;
}

std::unique_ptr<QAVOutlineNode> VEZIProjectHierarchyModule::rowForAddedChild(DVDOID folder, DVDOID child) const
{
    VEZIProject* p = project();
    if (!p)
        return nullptr;
    // Only the five folders have rows of their children.
    const int32_t folderClass = MethodsFromInterfaceLayer(*p).getClassID(folder);
    if (std::none_of(std::begin(kFolders), std::end(kFolders), [&](const FolderInfo& f) { return f.classID == folderClass; }) ||
        folderOID(folderClass) != folder)
        return nullptr;
    QAVOutlineNode folderRow;
    if (!addChildRow(folderRow, child))
        return nullptr;
    return std::move(folderRow.children.front());
}

QMimeData* VEZIProjectHierarchyModule::writeItems(const QList<QAVOutlineNode*>& nodes) const
{
    VEZIProject* p = project();
    if (!p)
        return nullptr;
    for (const QAVOutlineNode* n : nodes)
        if (!n->label.isEmpty() || !MethodsFromInterfaceLayer(*p).isValid(n->dataOID))
            return nullptr; // folders and unusable objects stay
    return QAVProjectOutlineEditor::writeItems(nodes);
}

int VEZIProjectHierarchyModule::validateDrop(const QMimeData& data, QAVOutlineNode* node, int childIndex)
{
    VEZIProject* p = project();
    if (!p)
        return QAVDragNone;
    MethodsFromInterfaceLayer ui(*p);
    if (dragStartedHere(data)) {
        // Reordering within one folder: every dragged object must share the folder.
        if (!node)
            return QAVDragNone;
        const DVDOID parent = !node->label.isEmpty() ? node->oid : ui.getParentID(node->dataOID);
        const auto items = VEZIProjectItem::readFromMimeData(data, *p);
        if (!isValidOID(parent) || !items || items->isEmpty())
            return QAVDragNone;
        for (const VEZIProjectItem& item : *items)
            if (ui.getParentID(item.itemOID()) != parent)
                return QAVDragNone;
        return QAVDragMove;
    }
    const int32_t type = VEZIDragNDropManager::determineDragTypeFromSender(data, *p, true);
    const DVDOID target = node ? node->dataOID : DVDOID(0);
    if (isValidOID(target) && !ui.isValid(target))
        return QAVDragNone;
    const int32_t cls = isValidOID(target) ? ui.getClassID(target) : 0;
    const auto in = [type](std::initializer_list<int32_t> types) { return std::find(types.begin(), types.end(), type) != types.end(); };
    if (!isValidOID(target) || cls == eDVDDisk_CLASSID)
        return in({1, 2, 3, 5, 9, 11, 12, 16, 17, 20, 28}) ? QAVDragLink : QAVDragNone;
    bool ok = false;
    switch (type) {
    case 1: case 2: case 9: case 16: case 17:
        ok = cls == eDVDTrack_CLASSID || cls == eDVDTrackFolder_CLASSID || cls == eDVDMenuContainer_CLASSID ||
             (cls == eDVDMenu_CLASSID && !DVDMenuInterface(*p).isLayeredMenu(target));
        break;
    case 3: case 5:
        ok = cls == eDVDTrack_CLASSID || cls == eDVDSlideShow_CLASSID || cls == eDVDTrackFolder_CLASSID ||
             cls == eDVDSlideShowFolder_CLASSID || cls == eDVDMenuContainer_CLASSID || cls == eDVDMenu_CLASSID;
        break;
    case 11:
        ok = cls == eDVDTrack_CLASSID || cls == eDVDTrackFolder_CLASSID || cls == eDVDMenuContainer_CLASSID;
        break;
    case 12:
        ok = cls == eDVDTrack_CLASSID || cls == eDVDSlideShow_CLASSID || cls == eDVDTrackFolder_CLASSID ||
             cls == eDVDSlideShowFolder_CLASSID || cls == eDVDMenuContainer_CLASSID;
        break;
    case 20:
        ok = cls == eDVDMenuContainer_CLASSID || cls == eDVDMenu_CLASSID;
        break;
    case 28:
        ok = cls == eDVDSlideShow_CLASSID || cls == eDVDSlideShowFolder_CLASSID;
        break;
    default:
        break;
    }
    return ok ? QAVDragLink : QAVDragNone;
}

bool VEZIProjectHierarchyModule::acceptDrop(const QMimeData& data, QAVOutlineNode* node, int childIndex)
{
    VEZIProject* p = project();
    if (!p)
        return false;
    MethodsFromInterfaceLayer ui(*p);
    if (dragStartedHere(data)) {
        if (!node)
            return false;
        // A drop on an object puts the dragged ones where it stands.
        const DVDOID parent = !node->label.isEmpty() ? node->oid : ui.getParentID(node->dataOID);
        if (node->label.isEmpty())
            childIndex = int(ui.getChildIndexByID(parent, node->dataOID));
        const auto items = VEZIProjectItem::readFromMimeData(data, *p);
        if (!items || !isValidOID(parent))
            return false;
        DVDUndoManager* undo = p->getUndoManager();
        const uint32_t frame = undo ? undo->openUndoFrame(localizedText(QStringLiteral("ProjectOutline"), QStringLiteral("MoveItemsAction"))) : 0;
        int i = childIndex < 0 ? int(ui.getNumChildren(parent)) : childIndex;
        for (const VEZIProjectItem& item : *items) {
            const DVDOID oid = item.itemOID();
            if (ui.getParentID(oid) != parent)
                continue;
            const int e = int(ui.getChildIndexByID(parent, oid));
            if (i != e) {
                if (i > e)
                    --i;
                ui.sendMoveChild(parent, uint32_t(e), uint32_t(i));
            }
            ++i;
        }
        if (undo)
            undo->closeUndoFrame(frame);
        return true;
    }
    const DVDOID target = node ? node->dataOID : DVDOID(0);
    const int32_t cls = isValidOID(target) ? ui.getClassID(target) : 0;
    const int32_t type = VEZIDragNDropManager::determineDragTypeFromSender(data, *p, false);
    if ((!isValidOID(target) || cls == eDVDTrackFolder_CLASSID || cls == eDVDDisk_CLASSID) && (type == 11 || type == 16))
        return makeMultipleTracks(data);
    if (cls == eDVDMenuContainer_CLASSID && (type == 11 || type == 12))
        return makeMultipleMenus(data);
    // A picture on the disc or the menus makes a menu of it; the menu editor has the menu's own drops.
    if ((!isValidOID(target) || cls == eDVDDisk_CLASSID || cls == eDVDMenuContainer_CLASSID) &&
        (type == eDT_GRAPHIC || type == eDT_LAYEREDGRAPHIC))
        return makeMultipleMenus(data);
    // Everything else goes to the drop manager of the target: clips on a track, slides on a
    // slideshow, and new tracks and slideshows for drops on their folders or the disc.
    if (type != eDT_NONE && cls != eDVDMenu_CLASSID && cls != eDVDMenuContainer_CLASSID &&
        performDropOnTarget(data, target, type))
        return true;
    beep();
    return false;
}

QVariantMap VEZIProjectHierarchyModule::contentConfigurationDictionary()
{
    QVariantMap d = QAVProjectOutlineEditor::contentConfigurationDictionary();
    for (const FolderInfo& f : kFolders)
        d.insert(QString::fromLatin1(f.expansion), isExpandedOID(folderOID(f.classID)));
    return d;
}

void VEZIProjectHierarchyModule::takeContentConfigurationFromDictionary(const QVariantMap& dictionary)
{
    VEZIProjectDocument* document = projectDocument();
    const bool wasDirty = document && document->isDocumentEdited();
    QAVProjectOutlineEditor::takeContentConfigurationFromDictionary(dictionary);
    for (const FolderInfo& f : kFolders) {
        const QString key = QString::fromLatin1(f.expansion);
        if (dictionary.contains(key))
            setExpandedOID(folderOID(f.classID), dictionary.value(key).toBool());
    }
    if (document)
        document->updateProjectDirtyStatus(wasDirty);
}
