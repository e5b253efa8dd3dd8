#include "VEZIMenuDropTargetManager.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Log.h"
#include "VEZIVideoAudioPair.h"

#include <QCoreApplication>
#include <QTimer>

std::shared_ptr<VEZIMenuDropTargetManager>
VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(DVDOID target, VEZIProject& project)
{
    return std::shared_ptr<VEZIMenuDropTargetManager>(new VEZIMenuDropTargetManager(target, project));
}

bool VEZIMenuDropTargetManager::makeMultipleMenus(const QMimeData& drag)
{
    setDraggedItemsArrayAndPayloadType(drag);
    m_DragType = determineDragTypeFromSender(drag, *m_Project);
    if (!hasDraggedItems())
        return false;
    if (m_PayloadType == eFILES) {
        QTimer::singleShot(kDelayedMakeMilliseconds, QCoreApplication::instance(),
                           [self = std::static_pointer_cast<VEZIMenuDropTargetManager>(shared_from_this())] {
                               self->_performDelayedMakeMultipleMenus();
                           });
        return true;
    }
    return m_PayloadType == ePROJECT_ITEMS && _makeMultipleMenus();
}

void VEZIMenuDropTargetManager::_performDelayedMakeMultipleMenus()
{
    if (!projectIsAlive())
        return;
    // The import and the menus are one undo step of their own.
    const uint32_t frame = openUndoFrame(QStringLiteral("Create Menus"));
    if (_importDraggedFilesAndReportErrors())
        _makeMultipleMenus();
    closeUndoFrame(frame);
}

bool VEZIMenuDropTargetManager::_makeMultipleMenus()
{
    TSAssert(m_PayloadType == ePROJECT_ITEMS);
    const QList<VEZIProjectItem>& items = draggedProjectItems();
    TSAssert(items.size() >= 1);
    postWillAddItems();
    bool made = true;
    for (const VEZIProjectItem& item : items)
        if (!(made = createMenuFromProjectItem(item)))
            break;
    postDidAddItems();
    return made;
}

bool VEZIMenuDropTargetManager::createMenuFromProjectItem(const VEZIProjectItem& item)
{
    TSAssert(m_Project);
    const int32_t classID = DVDMenuInterface(*m_Project).getClassID(item.itemOID());
    if (classID != eDVDPictureAsset_CLASSID && classID != eDVDVideoAsset_CLASSID)
        return false;
    return addMenuWithBackground(item.itemOID());
}

bool VEZIMenuDropTargetManager::createMenuFromPath(const QString& path)
{
    TSAssert(m_Project && !path.isEmpty());
    int32_t kind = DVDAsset::eASSETTYPE_UNKNOWN;
    if (VEZIDroppedFile::isPicture(path, *m_Project))
        kind = DVDAsset::eASSETTYPE_PICTURE;
    else if (VEZIDroppedFile::isVideo(path, *m_Project))
        kind = DVDAsset::eASSETTYPE_VIDEO;
    const DVDOID asset = kind ? VEZIDroppedFile::importAsset(path, *m_Project, kind, false) : kDVDInvalidChildOID;
    if (!isValidOID(asset)) {
        Platform::systemLog(QStringLiteral("VEZIMenuDropTargetManager: bad asset: error dialog goes here."));
        return false;
    }
    return addMenuWithBackground(asset);
}

bool VEZIMenuDropTargetManager::addMenuWithBackground(DVDOID asset)
{
    DVDMenuInterface menus(*m_Project);
    const DVDOID menu = menus.createMenu();
    if (!isValidOID(menu))
        return false;
    menus.setMenuVideoAssetID(menu, asset);
    menus.addCreatedMenu(menu, ~0u);
    oidWasAdded(menu);
    return true;
}
