#include "VEZIMenuDropTargetManager.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Log.h"
#include "VEZIVideoAudioPair.h"

#include <QCoreApplication>
#include <algorithm>
#include <iterator>
#include <QTimer>

std::shared_ptr<VEZIMenuDropTargetManager>
VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(DVDOID target, VEZIProject& project)
{
    return std::shared_ptr<VEZIMenuDropTargetManager>(new VEZIMenuDropTargetManager(target, project));
}

bool VEZIMenuDropTargetManager::takesOnLayeredMenu(int32_t dragType)
{
    static constexpr int32_t kLayered[] = {eDT_VIDEO,     eDT_GRAPHIC,  eDT_LAYEREDGRAPHIC, eDT_TRACK,
                                           eDT_MENU,      eDT_SLIDESHOW, eDT_GRAPHICS,      eDT_VIDEOAUDIOPAIR,
                                           eDT_SCRIPT,    eDT_STORY,    eDT_DIRECTORY};
    return std::find(std::begin(kLayered), std::end(kLayered), dragType) != std::end(kLayered);
}

int VEZIMenuDropTargetManager::validateDrop(int32_t dragType, DVDOID proposedTarget, bool layered)
{
    if (dragType == eDT_NONE || !isValidOID(proposedTarget))
        return 0;
    MethodsFromInterfaceLayer ui(*m_Project);
    bool accept = false;
    switch (ui.getClassID(proposedTarget)) {
    case eDVDMenu_CLASSID: accept = !layered || takesOnLayeredMenu(dragType); break;
    case eDVDButton_CLASSID: {
        DVDButtonInterface buttons(*m_Project);
        if (layered)
            accept = takesOnLayeredMenu(dragType);
        else if (buttons.getButtonIsTextOnly(proposedTarget))
            accept = dragType == eDT_TEXTSTYLE;
        else if (buttons.getButtonIsDropZone(proposedTarget))
            accept = dragType == eDT_VIDEO || dragType == eDT_GRAPHIC || dragType == eDT_SHAPE ||
                     dragType == eDT_LAYEREDGRAPHIC || dragType == eDT_DROPZONESTYLE;
        else if (buttons.getButtonIsDVDButton(proposedTarget))
            accept = dragType != eDT_AUDIO && dragType != eDT_VIDEOS && dragType != eDT_AUDIOS &&
                     dragType != eDT_LAYOUTSTYLE && dragType != eDT_DROPZONESTYLE;
        break;
    }
    default: break;
    }
    return accept ? Qt::CopyAction : 0;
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
