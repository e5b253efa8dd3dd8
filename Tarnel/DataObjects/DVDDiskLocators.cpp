#include "DataObjects/DVDDiskLocators.h"

#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDTrack.h"

namespace {
constexpr const char* kDVDDiskLocatorsSource = "DVDDiskLocators.cpp";

// The nearest ancestor (or the object itself) of one of the classes; none when there is none.
const Tarnelobject* ancestorOfClass(const Tarnelobject* object, std::initializer_list<int32_t> classIDs)
{
    for (const Tarnelobject* o = object; o; o = o->getParent())
        for (int32_t classID : classIDs)
            if (o->getClassID() == classID)
                return o;
    return nullptr;
}

uint32_t positionAmongSiblings(const Tarnelobject* object)
{
    const Tarnelobject* parent = object ? object->getParent() : nullptr;
    return parent ? parent->findChild(object) : 0;
}

// Titles are the tracks followed by the slideshows.
uint32_t titleIndex(const DVDDisk& disk, const Tarnelobject* title)
{
    if (!title)
        return 0;
    const Tarnelobject* tracks = disk.getDVDTrackArray();
    const Tarnelobject* slideshows = disk.getDVDSlideShowArray();
    if (title->getParent() == slideshows && slideshows)
        return slideshows->findChild(title) + (tracks ? tracks->getNumChildren() : 0);
    return positionAmongSiblings(title);
}

// The button's index among the DVD buttons of its folder (text objects and drop zones left out).
uint32_t buttonIndexInMenu(const Tarnelobject& button)
{
    const Tarnelobject* folder = button.getParent();
    uint32_t index = 0;
    for (uint32_t i = 0; folder && i < folder->getNumChildren(); ++i) {
        const Tarnelobject* child = folder->getChildObj(i);
        if (child == &button)
            return index;
        const auto* other = dynamic_cast<const DVDButton*>(child);
        if (other && other->isDVDButton())
            ++index;
    }
    return index;
}
} // namespace

DVDObjectLocatorPtr DVDLocateObjectOnDisk(const DVDDisk& disk, const Tarnelobject& object)
{
    auto locator = DVDObjectLocator::create(DVDObjectLocator::kNothing);
    const Tarnelobject* parent = object.getParent();
    switch (object.getClassID()) {
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID: {
        // A title is reached at its first chapter.
        const auto* track = dynamic_cast<const DVDTrack*>(&object);
        const DVDMarker* first = track ? track->markerAtIndex(0) : nullptr;
        return first ? DVDLocateObjectOnDisk(disk, *first) : locator;
    }
    case eDVDStory_CLASSID: {
        // A story is reached at its first entry.
        const auto* story = dynamic_cast<const DVDStory*>(&object);
        const Tarnelobject* entries = story ? story->getEntryFolder() : nullptr;
        const Tarnelobject* first = entries && entries->getNumChildren() ? entries->getChildObj(0) : nullptr;
        return first ? DVDLocateObjectOnDisk(disk, *first) : locator;
    }
    case eDVDMenu_CLASSID:
        if (parent && parent == disk.getDVDMenuArray()) {
            locator->setType(DVDObjectLocator::kMenu);
            locator->setMenuIndex(parent->findChild(&object));
        }
        break;
    case eDVDButton_CLASSID: {
        locator->setType(DVDObjectLocator::kButton);
        locator->setButtonIndex(buttonIndexInMenu(object));
        const Tarnelobject* menu = ancestorOfClass(parent, {eDVDMenu_CLASSID});
        locator->setMenuIndex(positionAmongSiblings(menu));
        break;
    }
    case eDVDScript_CLASSID:
        if (parent && parent == disk.getDVDScriptArray()) {
            locator->setType(DVDObjectLocator::kScript);
            locator->setScriptIndex(parent->findChild(&object));
        }
        break;
    case eDVDMarker_CLASSID: {
        const auto* track = dynamic_cast<const DVDTrack*>(ancestorOfClass(parent, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID}));
        DVDModelAssert(track, kDVDDiskLocatorsSource);
        const int32_t chapterIndex = track ? track->getChapterIndexWithMarker(dynamic_cast<const DVDMarker*>(&object)) : -1;
        DVDModelAssert(chapterIndex >= 0, kDVDDiskLocatorsSource);
        locator->setType(DVDObjectLocator::kChapter);
        locator->setTitleIndex(titleIndex(disk, track));
        locator->setChapterIndex(uint32_t(chapterIndex)); // a negative index is kept as it is
        locator->setNumChapters(track ? track->getNumChapters() : 0);
        break;
    }
    case eDVDStoryEntry_CLASSID: {
        const Tarnelobject* story = ancestorOfClass(parent, {eDVDStory_CLASSID});
        DVDModelAssert(story, kDVDDiskLocatorsSource);
        const Tarnelobject* track = ancestorOfClass(parent, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID});
        DVDModelAssert(track, kDVDDiskLocatorsSource);
        locator->setType(DVDObjectLocator::kStoryEntry);
        locator->setChapterIndex(positionAmongSiblings(&object));
        locator->setNumChapters(parent ? parent->getNumChildren() : 0);
        locator->setStoryIndex(positionAmongSiblings(story));
        locator->setTitleIndex(titleIndex(disk, track));
        break;
    }
    default: break;
    }
    return locator;
}
