#include "DataObjects/DVDDiskItems.h"

#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackUndoFrame.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

namespace {
DVDMenu* makeMenu(DVDDisk& disk, bool layered)
{
    DVDProject* project = disk.getProject();
    const Tarnelobject* folder = disk.getDVDMenuArray();
    if (!project || !folder)
        return nullptr;
    MethodsFromInterfaceLayer ui(*project);
    const DVDOID oid = ui.sendCreateChild(folder->getID());
    auto* menu = isValidOID(oid) ? dynamic_cast<DVDMenu*>(ui.getDataObject(oid)) : nullptr;
    if (!menu)
        return nullptr;
    // A menu takes its palette, its normal colours and its six highlight colour sets from the
    // user's menu defaults as it is made; the layered flag and the colour mapping are set here.
    if (layered)
        menu->setLayered(true);
    menu->setSimpleColorMappingWithEnable(VEZIUserPreferences().getMenuDefaultSimpleColorMapMode());
    // A plain menu starts with the default button style of the disc's video system.
    if (!layered)
        if (const QAVThemePtr style = QAVThemeManager::getSharedThemeManager().getDefaultButtonStyle(disk.isNTSC()))
            DVDThemeInterface(*project).applyTheme(oid, *style);
    return menu;
}
} // namespace

DVDMenu* DVDDiskItems::createMenu(DVDDisk& disk)
{
    return makeMenu(disk, false);
}

DVDMenu* DVDDiskItems::createLayeredMenu(DVDDisk& disk)
{
    return makeMenu(disk, true);
}

DVDScript* DVDDiskItems::newScript(DVDDisk& disk, int32_t index)
{
    DVDProject* project = disk.getProject();
    const Tarnelobject* folder = disk.getDVDScriptArray();
    if (!project || !folder)
        return nullptr;
    MethodsFromInterfaceLayer ui(*project);
    // The insertion, the move to the index and the first command are one undo step.
    const DVDTrackUndoFrame frame(*folder);
    const DVDOID oid = ui.sendAddChild(folder->getID());
    auto* script = isValidOID(oid) ? dynamic_cast<DVDScript*>(ui.getDataObject(oid)) : nullptr;
    if (!script)
        return nullptr;
    const uint32_t at = folder->findChild(script);
    if (index >= 0 && uint32_t(index) < folder->getNumChildren() && at != Tarnelobject::kNotFound &&
        at != uint32_t(index))
        ui.sendMoveChild(folder->getID(), at, uint32_t(index));
    if (DVDScriptCommand* command = script->newCommandWithIndex(0))
        command->setType(0);
    return script;
}

bool DVDDiskItems::isLintrelEnabled(const DVDDisk& disk)
{
    if (const Tarnelobject* menus = disk.getDVDMenuArray())
        for (uint32_t i = 0; i < menus->getNumChildren(); ++i)
            if (const auto* menu = dynamic_cast<const DVDMenu*>(menus->getChildObj(i)); menu && menu->getAccessEnabled())
                return true;
    for (uint32_t t = 0, titles = disk.getNumTitles(); t < titles; ++t) {
        const auto* title = dynamic_cast<const DVDTrack*>(disk.getGlobalTrack(t));
        if (!title)
            continue;
        if (title->getAccessEnabled())
            return true;
        for (uint32_t m = 0; m < title->getNumMarkers(); ++m)
            if (const DVDMarker* marker = title->markerAtIndex(m); marker && marker->getAccessEnabled())
                return true;
    }
    return false;
}
