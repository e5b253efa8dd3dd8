// The assets bin as a drag source and a drop destination: its rows drag out as project items (a
// folder alone as its ready pictures), move into other folders of the bin, and take files from the
// file manager, which are imported into the folder under the drop after the drop has returned.
#include "VEZIProjectBinModule.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/DVDChildProperty.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/PropertyList.h"
#include "Utilities/QAVAdditionsTarnelobject.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIProjectItem.h"

#include <QApplication>
#include <QDialog>
#include <QMimeData>
#include <QSet>

namespace {

bool binDragDropIsFolder(VEZIProject& project, DVDOID oid)
{
    const Tarnelobject* object = isValidOID(oid) ? MethodsFromInterfaceLayer(project).getDataObject(oid) : nullptr;
    return object && object->isArray();
}

bool binDragDropIsReadyAsset(VEZIProject& project, DVDOID oid)
{
    auto* asset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(oid));
    return asset && asset->isReadyForUse();
}

} // namespace

QList<VEZIProjectItem> VEZIProjectBinModule::projectItemsFromObjectArray(const QList<DVDOID>& objects) const
{
    QList<VEZIProjectItem> items;
    if (!m_Project)
        return items;
    MethodsFromInterfaceLayer ui(*m_Project);
    for (DVDOID oid : objects) {
        const Tarnelobject* object = ui.getDataObject(oid);
        if (!object)
            continue;
        const Tarnelobject* parent = object->getParent();
        const Tarnelobject* named = nullptr;
        if (parent && parent->isArray()) {
            named = object;
        } else if (parent && parent->getParent() && parent->getParent()->isArray()) {
            // A part inside a container asset (a stream of a movie file): the container is named.
            named = parent;
        } else {
            _TSAssertionToLog(TSAssertionObject(), __func__, __func__, __FILE__, __LINE__,
                              QStringLiteral("an object of the bin without a folder above it"));
            continue;
        }
        const std::shared_ptr<DVDChildProperty> property = QAVAdditions::childProperty(*named);
        if (!property)
            continue;
        VEZIProjectItem item = VEZIProjectItem::projectItemFromProperty(property.get());
        if (!object->isArray())
            item.setPath(ui.getAssetFileName(oid));
        items << item;
    }
    return items;
}

bool VEZIProjectBinModule::outlineViewWriteItems(const QList<DVDOID>& objects, QMimeData& pasteboard)
{
    if (!m_Project || objects.isEmpty())
        return false;
    for (DVDOID oid : objects)
        if (!binDragDropIsFolder(*m_Project, oid) && !binDragDropIsReadyAsset(*m_Project, oid))
            return false;
    m_savedDragObjects = objects;
    QList<DVDOID> written = objects;
    if (objects.size() == 1 && binDragDropIsFolder(*m_Project, objects.first())) {
        // One folder drags its ready pictures, in the order the bin shows them.
        written.clear();
        MethodsFromInterfaceLayer ui(*m_Project);
        for (DVDOID child : childrenOfFolder(objects.first()))
            if (dynamic_cast<DVDPictureAsset*>(ui.getDataObject(child)) && binDragDropIsReadyAsset(*m_Project, child))
                written << child;
    }
    // The representation goes on the pasteboard as it stands (an empty one for no items); files
    // named by the items stay inside it and are not offered as file names.
    const QVariantMap representation =
        VEZIProjectItem::propertyListRepresentationFromArray(projectItemsFromObjectArray(written));
    const std::optional<QByteArray> bytes =
        Platform::dataFromPropertyList(representation, Platform::PropertyListFormat::Binary);
    if (!bytes)
        return false;
    pasteboard.setData(VEZIDragDropProjectItemsPboardType, *bytes);
    return true;
}

Qt::DropAction VEZIProjectBinModule::outlineViewValidateDrop(const QMimeData& drag, bool fromThisTable, DVDOID proposed,
                                                             int)
{
    if (QApplication::activeModalWidget() || !m_Project)
        return Qt::IgnoreAction;
    if (isValidOID(proposed) && !binDragDropIsFolder(*m_Project, proposed))
        return Qt::IgnoreAction;
    const DVDOID target = isValidOID(proposed) ? proposed : _rootAssetOID;
    if (!fromThisTable)
        return VEZIDragNDropManager::pathsFromDrag(drag).isEmpty() ? Qt::IgnoreAction : Qt::LinkAction;
    if (m_savedDragObjects.isEmpty())
        return Qt::IgnoreAction;
    // A folder cannot go into itself or into one of its sub-folders.
    MethodsFromInterfaceLayer ui(*m_Project);
    QSet<DVDOID> lineage;
    for (DVDOID oid = target; isValidOID(oid); oid = ui.getParentID(oid))
        lineage.insert(oid);
    for (DVDOID dragged : m_savedDragObjects)
        if (lineage.contains(dragged))
            return Qt::IgnoreAction;
    if (isValidOID(proposed) && proposed == ui.getParentID(m_savedDragObjects.first()))
        return Qt::IgnoreAction;
    return Qt::MoveAction;
}

bool VEZIProjectBinModule::outlineViewAcceptDrop(const QMimeData& drag, bool fromThisTable, DVDOID item, int childIndex,
                                                 Qt::KeyboardModifiers modifiers)
{
    if (!m_Project)
        return true;
    const DVDOID targetOID = isValidOID(item) ? item : _rootAssetOID;
    MethodsFromInterfaceLayer ui(*m_Project);
    if (fromThisTable) {
        auto* target = dynamic_cast<DVDAssetArray*>(ui.getDataObject(targetOID));
        uint32_t position = childIndex < 0 ? 0 : uint32_t(childIndex);
        for (DVDOID oid : m_savedDragObjects) {
            Tarnelobject* object = ui.getDataObject(oid);
            auto* parent = object ? dynamic_cast<DVDAssetArray*>(object->getParent()) : nullptr;
            if (!parent || !target)
                continue;
            parent->moveAssetAtPos(parent->findChild(object), target, position);
            ++position;
        }
        reloadAll();
        if (targetOID != _rootAssetOID)
            if (const QModelIndex index = indexForOID(targetOID); index.isValid() && m_assetBinOutlineView)
                m_assetBinOutlineView->expand(index);
        return true;
    }
    const QStringList paths = VEZIDragNDropManager::pathsFromDrag(drag);
    const int32_t type = VEZIDragNDropManager::determineDragTypeFromSender(drag, *m_Project, true);
    if (type == eDT_VIDEO || type == eDT_VIDEOS)
        m_FindMatchingAudio = VEZIUserPreferences().getFindMatchingAudio() != bool(modifiers & Qt::ControlModifier);
    else
        m_FindMatchingAudio = false;
    importFiles(paths, targetOID);
    return true;
}

bool VEZIProjectBinModule::isOwnDrag(const QMimeData* drag) const
{
    return drag && drag == m_ownDrag.data();
}
