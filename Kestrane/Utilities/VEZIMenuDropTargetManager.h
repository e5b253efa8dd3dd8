// Drops that make menus. makeMultipleMenus makes one new menu at the end of the disc per dragged
// picture or video, with that asset as its background, stopping at the first item that is neither:
// menus made so far stay. Dropped files are imported first, 0.01 s later.
#pragma once

#include "VEZIDragNDropManager.h"

class VEZIMenuDropTargetManager : public VEZIDragNDropManager {
public:
    // Target 0: no menu.
    static std::shared_ptr<VEZIMenuDropTargetManager> menuDropTargetManagerWithTargetOID(DVDOID target,
                                                                                         VEZIProject& project);
    static constexpr int kDelayedMakeMilliseconds = 10;

    // A drop of the drag type on the menu or on one of its objects: accepted (Qt::CopyAction) or refused (0).
    // A standard menu takes every type, a layered menu and its buttons the layered set; a text object only
    // text styles, a drop zone videos, pictures, shapes and drop-zone styles, a standard button all but
    // audio, several videos, layout and drop-zone styles.
    int validateDrop(int32_t dragType, DVDOID proposedTarget, bool layered) override;
    // The drag types a layered menu or a layered button takes.
    static bool takesOnLayeredMenu(int32_t dragType);

    // True when the menus were made, or when dropped files are to be made into menus later.
    bool makeMultipleMenus(const QMimeData& drag);
    bool createMenuFromProjectItem(const VEZIProjectItem& item);
    // Imports the picture or video file and makes a menu of it.
    bool createMenuFromPath(const QString& path);

protected:
    using VEZIDragNDropManager::VEZIDragNDropManager;

private:
    void _performDelayedMakeMultipleMenus();
    bool _makeMultipleMenus();
    bool addMenuWithBackground(DVDOID asset);
};
