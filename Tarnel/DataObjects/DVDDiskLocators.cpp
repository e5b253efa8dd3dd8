#include "DataObjects/DVDDiskLocators.h"

#include "DataObjects/DVDDisk.h"

DVDObjectLocatorPtr DVDLocateObjectOnDisk(const DVDDisk& disk, const Tarnelobject& object)
{
    auto locator = DVDObjectLocator::create(DVDObjectLocator::kNothing);
    const Tarnelobject* parent = object.getParent();
    switch (object.getClassID()) {
    case eDVDMenu_CLASSID:
        if (parent && parent == disk.getDVDMenuArray()) {
            locator->setType(DVDObjectLocator::kMenu);
            locator->setMenuIndex(parent->findChild(&object));
        }
        break;
    case eDVDScript_CLASSID:
        if (parent && parent == disk.getDVDScriptArray()) {
            locator->setType(DVDObjectLocator::kScript);
            locator->setScriptIndex(parent->findChild(&object));
        }
        break;
    default: break;
    }
    return locator;
}
