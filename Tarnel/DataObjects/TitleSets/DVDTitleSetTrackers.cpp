#include "DataObjects/TitleSets/DVDTitleSetTrackers.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"

namespace {
constexpr uint64_t kDisplayMode4x3 = 0;
constexpr uint64_t kDisplayMode16x9Letterbox = 2;

bool isSingleChoice(const DVDProperty* p)
{
    return p && p->getPropertyType() == PROPERTYTYPE_SINGLECHOICE;
}
} // namespace

// ---- Title set ----

bool DVDPropertyTracker_VideoTitleSet::isWatched(int32_t nr)
{
    return nr == kDisplayModeNr || nr == kResolutionNr || (nr >= kFirstAssetNr && nr <= kLastAssetNr);
}

void DVDPropertyTracker_VideoTitleSet::propertyWillChange(DVDProperty* property)
{
    if (isSingleChoice(property) && isWatched(property->getPropertyNameNumber()))
        _oldValue = property->currentValueForMessage().toULongLong();
}

void DVDPropertyTracker_VideoTitleSet::post(int32_t nr) const
{
    Platform::NotificationCenter::defaultCenter().postNotification(
        VTSMenuPropertyChangeNotification, nullptr,
        {{VTSMenuObjectKey, QVariant::fromValue<void*>(object())}, {VTSMenuPropertyNumberKey, nr}});
}

void DVDPropertyTracker_VideoTitleSet::propertyDidChange(DVDProperty* property)
{
    if (!property)
        return;
    const int32_t nr = property->getPropertyNameNumber();
    if (nr == kMotionDurationNr || nr == kLockedNr) {
        post(nr);
        return;
    }
    if (!isWatched(nr))
        return;
    Tarnelobject* menu = object();
    if (menu && DVDVideoTitleSetItem::isLockedToVideoTitleSet(menu)) {
        const DVDVideoTitleSetArray* folder = DVDVideoTitleSetArray::folderOf(menu);
        DVDVideoTitleSet* set = folder ? folder->videoTitleSetForObject(menu) : nullptr;
        if (set && !set->isCompatibleLockedItem(menu)) {
            DVDVideoTitleSetQuestions* questions = DVDVideoTitleSetQuestions::shared();
            const int32_t answer =
                questions ? questions->evaluatePropertyChanged(menu) : DVDVideoTitleSetQuestions::kNoConflict;
            if (answer == DVDVideoTitleSetQuestions::kCancel && isSingleChoice(property))
                DVDProjectAdapterOf(menu).setSingleChoiceProperty(menu->getID(),
                                                                        getPropertyStringWithNumber(nr), _oldValue);
            else if (answer == DVDVideoTitleSetQuestions::kUpdateTitleSet)
                set->resetAttributesWithObject(menu);
            else if (answer == DVDVideoTitleSetQuestions::kUnlockMenu)
                DVDVideoTitleSetItem::setLockedToVideoTitleSet(menu, false);
        }
    }
    post(nr);
}

// ---- Resolution ----

void DVDPropertyTracker_Resolution::propertyDidChange(DVDProperty* property)
{
    if (!isSingleChoice(property) || property->getPropertyNameNumber() != DVDPropertyTracker_VideoTitleSet::kResolutionNr)
        return;
    Tarnelobject* o = object();
    const int32_t classID = o ? o->getClassID() : 0;
    if (classID != eDVDMenu_CLASSID && classID != eDVDTrack_CLASSID && classID != eDVDSlideShow_CLASSID)
        return;
    const auto* disk = dynamic_cast<const DVDDisk*>(o->getDVDDisk());
    const DVDStandard* standard = disk ? disk->getDVDStandard() : nullptr;
    const auto* resolution = dynamic_cast<const DVDSingleChoiceProperty*>(property);
    const DVDProperty* mode = o->getPropertyByNameNr(Tarnelobject::kInspectList, DVDPropertyTracker_VideoTitleSet::kDisplayModeNr);
    if (!standard || !resolution || !mode || standard->canResolutionBe4x3(resolution->getSelectedItemPName()))
        return;
    if (mode->currentValueForMessage().toULongLong() == kDisplayMode4x3)
        DVDProjectAdapterOf(o).setSingleChoiceProperty(o->getID(), QStringLiteral("DisplayMode"),
                                                              kDisplayMode16x9Letterbox);
}
