#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/DVDChoiceListNumbers.h"
#include "DataObjects/Tracks/DVDStillAfterPlayback.h"

#include "DataObjects/DVDCachedChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMarkerChoiceLists.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDViewInfo.h"
#include "DataObjects/Scripts/DVDGPRMTrackers.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <optional>

namespace {
const char* const kDVDStorySource = "DataObjects/DVDStory";
constexpr int32_t kSameAsTrackTargetList = 39;
constexpr int32_t kAudioStreamsList = 116;
constexpr int32_t kSubtitleStreamsList = 117;

std::shared_ptr<DVDBitset> allBits()
{
    auto bits = DVDBitset::createDVDBitset();
    bits->opNot();
    return bits;
}

bool isTrackOrSlideshow(const Tarnelobject* o)
{
    return o && (o->getClassID() == eDVDTrack_CLASSID || o->getClassID() == eDVDSlideShow_CLASSID);
}

// The chapter the marker starts in its track: [time, next chapter or end of the main video).
uint64_t chapterLength(const DVDMarker* marker)
{
    const DVDMarkerArray* folder = marker ? marker->getMarkerFolder() : nullptr;
    if (!folder || !marker->isChapter())
        return 0;
    const auto* track = dynamic_cast<const DVDTrack*>(marker->getParentTrack());
    const int32_t chapter = folder->chapterIndexOfMarker(marker);
    if (!track || chapter < 0)
        return 0;
    return track->rangeOfChapter(uint32_t(chapter)).second;
}
} // namespace

const QString DVDStory::kEntryFolderName = QStringLiteral("StoryEntryArray");

// ---- DVDStory ----

std::shared_ptr<DVDStory> DVDStory::createDVDStory(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    auto s = std::make_shared<DVDStory>();
    return s->init(project, name, parent) ? s : nullptr;
}

bool DVDStory::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, true))
        return false;
    disableBroadcastMessagesRecursive(false);
    createAndAddChildProperty(DVDPrecondition::createPrecondition(project, QStringLiteral("StoryPrecondition"), this));
    m_ViewInfoChildID = createAndAddChildProperty(DVDViewInfo::createViewInfo(project, QStringLiteral("ViewInfo"), this));
    m_EntryFolderChildID =
        createAndAddChildProperty(DVDStoryEntryArray::createStoryEntryFolder(project, kEntryFolderName, this));
    auto cl = [this](int32_t nr) { return getChoiceList(nr); };
    addDynSCInspPropertyNr(335, 0, cl(kTargetList));                                      // "StoryNextTarget"
    addDynSCInspPropertyNr(336, 0, cl(kTargetList));                                      // "StoryPrevTarget"
    addConnectionInspPropertyNr(337, 0, cl(kScriptList), 2);                              // "StoryPrescriptTarget"
    addMultiChoiceInspPropertyNr(339, DVDBitset::createDVDBitset(), cl(kUserOperationsList)); // "StoryUserOperations"
    addDynSCInspPropertyNr(463, 0, cl(kYesNoList));                                       // "WaitAfterPlayback"
    addDynSCInspPropertyNr(464, 0, cl(kYesNoList));                                       // "InfiniteWaitAfterPlayback"
    addUIntegerInspPropertyNr(465, 1, 1, 254);                                            // "WaitAfterPlaybackTime"
    addConnectionInspPropertyNr(99, kSameAsTrack, cl(kSameAsTrackTargetList), 1);         // "Menu"
    addConnectionInspPropertyNr(83, kSameAsTrack, cl(kSameAsTrackTargetList), 1);         // "JumpWhenFinished"
    addMultiChoiceInspPropertyNr(525, allBits(), cl(kSubtitleStreamsList));               // "EnabledSubtitleStreams"
    addMultiChoiceInspPropertyNr(526, allBits(), cl(kAudioStreamsList));                  // "EnabledAudioStreams"
    addDisplayConditionProperties();
    enableBroadcastMessagesRecursive(false);
    return true;
}

QString DVDStory::getBaseName() const
{
    return DVDObjectNameText("DefaultStoryName");
}

QString DVDStory::getRelRefName() const
{
    const Tarnelobject* track = getParentTrack();
    const QString own = QStringLiteral("Story \"%1\"").arg(getName());
    return track ? QStringLiteral("%1 of %2").arg(own, track->getRelRefName()) : own;
}

QString DVDStory::getShortRelRefName(uint32_t depth) const
{
    const Tarnelobject* track = getParentTrack();
    if (depth < 2 || !track)
        return getName();
    return QStringLiteral("%1::%2").arg(track->getShortRelRefName(depth - 1), getName());
}

void DVDStory::namesOfChildrenFollow()
{
    if (!getProject())
        return;
    for (uint32_t i = 0; i < getNumEntries(); ++i)
        if (const DVDStoryEntry* e = getEntry(i))
            getProject()->targetNameChanged(e->getID());
}

bool DVDStory::changeProperty(DVDProperty* property, DVDMessage* message)
{
    DVDProject* project = getProject();
    std::optional<DVDPropertyTracker_GPRMUsage> registers;
    if (project && getObjectStatus() == kStatusAttached)
        registers.emplace(this, project);
    if (registers)
        registers->propertyWillChange(property);
    const bool changed = Tarnelobject::changeProperty(property, message);
    if (registers)
        registers->propertyDidChange(property);
    if (changed && property && property->getPropertyNameNumber() == 0) // "Name"
        namesOfChildrenFollow();
    return changed;
}

void DVDStory::_postAttach(Tarnelobject* parent)
{
    Tarnelobject::_postAttach(parent);
    if (getProject())
        DVDPropertyTracker_GPRMUsage(this, getProject())._lockGPRMUsage();
}

void DVDStory::_preDetach(Tarnelobject* parent)
{
    if (getProject())
        DVDPropertyTracker_GPRMUsage(this, getProject())._releaseGPRMUsage();
    Tarnelobject::_preDetach(parent);
}

bool DVDStory::postProcess()
{
    const bool done = Tarnelobject::postProcess();
    // The display condition was read after the story was attached: count its cell now.
    if (getProject()) {
        DVDPropertyTracker_GPRMUsage usage(this, getProject());
        usage._releaseGPRMUsage();
        usage._lockGPRMUsage();
    }
    return done;
}

Tarnelobject* DVDStory::getStoryEntryFolder() const
{
    return getEntryFolder();
}

DVDStoryEntryArray* DVDStory::getEntryFolder() const
{
    return dynamic_cast<DVDStoryEntryArray*>(getChildObj(findChildByName(kEntryFolderName)));
}

Tarnelobject* DVDStory::getParentTrack() const
{
    const Tarnelobject* folder = getParent();
    return folder ? folder->getParent() : nullptr;
}

MethodsFromInterfaceLayer DVDStory::adapter() const
{
    return MethodsFromInterfaceLayer(*const_cast<DVDStory*>(this));
}

// ---- Settings ----

uint64_t DVDStory::getMenuTargetAsIntegerWithUltimateTarget(bool ultimate) const
{
    uint64_t target = adapter().getSingleChoiceProperty(getID(), QStringLiteral("Menu"));
    if (!ultimate)
        return target;
    const Tarnelobject* track = getParentTrack();
    if (target == kSameAsTrack)
        target = track ? adapter().getSingleChoiceProperty(track->getID(), QStringLiteral("Menu")) : 0;
    if (target == kSameAsDisc) {
        const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
        target = disk ? adapter().getSingleChoiceProperty(disk->getID(), QStringLiteral("Menu")) : 0;
    }
    return target;
}

bool DVDStory::setMenuTargetAsInteger(uint64_t target)
{
    return adapter().setSingleChoiceProperty(getID(), QStringLiteral("Menu"), target);
}

uint64_t DVDStory::getEndTargetAsIntegerWithUltimateTarget(bool ultimate) const
{
    const uint64_t target = adapter().getSingleChoiceProperty(getID(), QStringLiteral("JumpWhenFinished"));
    if (!ultimate || target != kSameAsTrack)
        return target;
    const Tarnelobject* track = getParentTrack();
    return track ? adapter().getSingleChoiceProperty(track->getID(), QStringLiteral("JumpWhenFinished")) : 0;
}

bool DVDStory::setEndTargetAsInteger(uint64_t target)
{
    return adapter().setSingleChoiceProperty(getID(), QStringLiteral("JumpWhenFinished"), target);
}

Tarnelobject* DVDStory::getMenuTargetWithUltimateTarget(bool ultimate) const
{
    const uint64_t id = getMenuTargetAsIntegerWithUltimateTarget(ultimate);
    return id ? adapter().getDataObject(id) : nullptr;
}

bool DVDStory::setMenuTarget(const Tarnelobject* target)
{
    return setMenuTargetAsInteger(target ? target->getID() : 0);
}

Tarnelobject* DVDStory::getEndTargetWithUltimateTarget(bool ultimate) const
{
    const uint64_t id = getEndTargetAsIntegerWithUltimateTarget(ultimate);
    return id ? adapter().getDataObject(id) : nullptr;
}

bool DVDStory::setEndTarget(const Tarnelobject* target)
{
    return setEndTargetAsInteger(target ? target->getID() : 0);
}

namespace {
std::shared_ptr<DVDChoiceList> choiceListOf(const Tarnelobject& object, const char* pname)
{
    const auto* p = dynamic_cast<const DVDMultipleChoiceProperty*>(object.getPropertyByNameC(Tarnelobject::kInspectList, pname));
    DVDModelAssert(p, "DataObjects/DVDStory");
    return p ? p->getChoiceList() : nullptr;
}
} // namespace

std::shared_ptr<DVDChoiceList> DVDStory::getAudioStreamsEnabledList() const
{
    return choiceListOf(*this, "EnabledAudioStreams");
}

std::shared_ptr<DVDChoiceList> DVDStory::getSubtitleStreamsEnabledList() const
{
    return choiceListOf(*this, "EnabledSubtitleStreams");
}

std::shared_ptr<DVDBitset> DVDStory::getAudioFlags() const
{
    return adapter().getMultiChoiceProperty(getID(), QStringLiteral("EnabledAudioStreams"));
}

bool DVDStory::setAudioFlags(const std::shared_ptr<DVDBitset>& flags)
{
    return flags && adapter().setMultiChoiceProperty(getID(), QStringLiteral("EnabledAudioStreams"), flags);
}

std::shared_ptr<DVDBitset> DVDStory::getSubtitleFlags() const
{
    return adapter().getMultiChoiceProperty(getID(), QStringLiteral("EnabledSubtitleStreams"));
}

bool DVDStory::setSubtitleFlags(const std::shared_ptr<DVDBitset>& flags)
{
    return flags && adapter().setMultiChoiceProperty(getID(), QStringLiteral("EnabledSubtitleStreams"), flags);
}

std::shared_ptr<DVDBitset> DVDStory::getUOPs() const
{
    return adapter().getMultiChoiceProperty(getID(), QStringLiteral("StoryUserOperations"));
}

bool DVDStory::setUOPs(const std::shared_ptr<DVDBitset>& uops)
{
    return uops && adapter().setMultiChoiceProperty(getID(), QStringLiteral("StoryUserOperations"), uops);
}

// ---- Entries ----

uint32_t DVDStory::getNumEntries() const
{
    const Tarnelobject* folder = getEntryFolder();
    return folder ? folder->getNumChildren() : 0;
}

DVDStoryEntry* DVDStory::getEntry(uint32_t index) const
{
    const Tarnelobject* folder = getEntryFolder();
    return folder && index < folder->getNumChildren() ? dynamic_cast<DVDStoryEntry*>(folder->getChildObj(index))
                                                      : nullptr;
}

int32_t DVDStory::getEntryIndex(const DVDStoryEntry* entry) const
{
    const Tarnelobject* folder = getEntryFolder();
    const uint32_t i = folder && entry ? folder->findChild(entry) : kNotFound;
    return i == kNotFound ? -1 : int32_t(i);
}

uint64_t DVDStory::lengthOfEntry(const DVDStoryEntry* entry) const
{
    return entry ? chapterLength(entry->getMarkerRef()) : 0;
}

uint64_t DVDStory::getLength() const
{
    uint64_t sum = 0;
    for (uint32_t i = 0; i < getNumEntries(); ++i)
        if (const DVDStoryEntry* e = getEntry(i); e && isValidOID(e->getID()))
            sum += lengthOfEntry(e);
    return sum;
}

DVDStoryEntry* DVDStory::getEntryForTime(uint64_t time) const
{
    uint64_t end = 0;
    for (uint32_t i = 0; i < getNumEntries(); ++i) {
        DVDStoryEntry* e = getEntry(i);
        if (!e || !isValidOID(e->getID()))
            continue;
        end += lengthOfEntry(e);
        if (end > time)
            return e;
    }
    return nullptr;
}

uint64_t DVDStory::startOfEntry(const DVDStoryEntry* entry) const
{
    uint64_t start = 0;
    for (uint32_t i = 0; i < getNumEntries(); ++i) {
        const DVDStoryEntry* e = getEntry(i);
        if (e == entry)
            return start;
        start += lengthOfEntry(e);
    }
    return start;
}

std::shared_ptr<DVDStoryEntry> DVDStory::createEntry()
{
    DVDStoryEntryArray* folder = getEntryFolder();
    if (!folder || getNumEntries() >= kMaxEntries)
        return nullptr;
    return std::dynamic_pointer_cast<DVDStoryEntry>(folder->createChild(nullptr));
}

bool DVDStory::addCreatedEntryWithStoryEntry(const std::shared_ptr<DVDStoryEntry>& entry, int32_t index)
{
    const DVDStoryEntryArray* folder = getEntryFolder();
    if (!entry || !folder || !getProject())
        return false;
    MethodsFromInterfaceLayer ui(*getProject());
    const uint32_t before = folder->getNumChildren();
    ui.sendAddCreatedChild(entry->getID(), folder->getID());
    if (folder->getNumChildren() == before)
        return false;
    const uint32_t landed = folder->findChild(entry.get());
    if (index >= 0 && uint32_t(index) < folder->getNumChildren() && landed != kNotFound && landed != uint32_t(index))
        ui.sendMoveChild(folder->getID(), landed, uint32_t(index));
    return true;
}

DVDStoryEntry* DVDStory::newEntryWithIndex(int32_t index)
{
    const DVDStoryEntryArray* folder = getEntryFolder();
    if (!folder || !getProject())
        return nullptr;
    MethodsFromInterfaceLayer ui(*getProject());
    const DVDOID id = ui.sendAddChild(folder->getID());
    auto* entry = isValidOID(id) ? dynamic_cast<DVDStoryEntry*>(folder->getChildObjByOID(id)) : nullptr;
    if (!entry)
        return nullptr;
    const uint32_t landed = folder->findChild(entry);
    if (index >= 0 && uint32_t(index) < folder->getNumChildren() && landed != uint32_t(index))
        ui.sendMoveChild(folder->getID(), landed, uint32_t(index));
    return entry;
}

bool DVDStory::deleteEntryWithEntry(const DVDStoryEntry* entry)
{
    const int32_t i = getEntryIndex(entry);
    const Tarnelobject* folder = getEntryFolder();
    return i >= 0 && getProject() && MethodsFromInterfaceLayer(*getProject()).sendDeleteChild(folder->getID(), uint32_t(i));
}

int32_t DVDStory::moveEntry(const DVDStoryEntry* entry, int32_t index)
{
    const Tarnelobject* folder = getEntryFolder();
    const int32_t from = getEntryIndex(entry);
    if (!getID() || !folder || from < 0 || index < 0 || uint32_t(index) >= getNumEntries() || !getProject())
        return -1;
    if (from != index)
        MethodsFromInterfaceLayer(*getProject()).sendMoveChild(folder->getID(), uint32_t(from), uint32_t(index));
    return from;
}

std::vector<DVDStory::WindowPiece> DVDStory::windowPieces(uint64_t at, uint64_t duration) const
{
    std::vector<WindowPiece> pieces;
    const uint64_t length = getLength();
    if (duration == 0)
        duration = length > at ? length - at : 0;
    const uint64_t windowEnd = at + duration;
    uint64_t pos = 0;
    for (uint32_t i = 0; i < getNumEntries() && pos < windowEnd; ++i) {
        const DVDStoryEntry* e = getEntry(i);
        DVDModelAssert(e && isValidOID(e->getID()), kDVDStorySource);
        if (!e)
            continue;
        const DVDMarker* marker = e->getMarkerRef();
        uint64_t source = marker ? marker->getTimePosition() : 0;
        uint64_t len = lengthOfEntry(e);
        const uint64_t entryEnd = pos + len;
        if (entryEnd > at && len > 0) {
            uint64_t start = pos;
            if (start < at) {
                source += at - start;
                len -= at - start;
                start = at;
            }
            pieces.push_back({e, source, len, start - at});
        }
        pos = entryEnd;
    }
    return pieces;
}

// ---- DVDStoryArray ----

std::shared_ptr<DVDStoryArray> DVDStoryArray::createStoryFolder(DVDProject* project, const QString& name,
                                                                Tarnelobject* parent)
{
    auto f = std::make_shared<DVDStoryArray>();
    return f->init(project, name, parent) ? f : nullptr;
}

bool DVDStoryArray::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return TarnelobjectArray::init(project, name, parent, eDVDStory_CLASSID,
                                   Tarnelobject::getClassNameOfClassWithID(eDVDStory_CLASSID), false, true);
}

std::shared_ptr<Tarnelobject> DVDStoryArray::createChild(DVDMessage* request)
{
    (void)request;
    if (!DVDTrackArray::roomForTitles(this, 1))
        return nullptr;
    return DVDStory::createDVDStory(getProject(), DVDObjectNameText("DefaultStoryName"), this);
}

uint32_t DVDStoryArray::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                                       QPointF offset)
{
    if (!child)
        return kNotFound;
    // A story of a track that is not on the disc yet (being built, duplicated or put back) is
    // counted with its track.
    // Undo and redo put back what was there.
    const bool onDisc = isTrackOrSlideshow(getParent()) && getParent()->isAttached() &&
                        !(getProject() && getProject()->isUndoingOrRedoing());
    if (onDisc && !DVDTrackArray::roomForTitles(this, 1))
        return kNotFound;
    if (getProject())
        getProject()->triggerTargetChange(kTargetChangeStories);
    return TarnelobjectArray::createAndAddChildPropertyAtPos(pos, child, offset);
}

void DVDStoryArray::childChanged(int32_t classID)
{
    if (getProject())
        getProject()->triggerTargetChange(kTargetChangeStories);
    TarnelobjectArray::childChanged(classID);
}

// ---- DVDStoryEntry ----

std::shared_ptr<DVDStoryEntry> DVDStoryEntry::createStoryEntry(DVDProject* project, const QString& name,
                                                               Tarnelobject* parent)
{
    auto e = std::make_shared<DVDStoryEntry>();
    return e->init(project, name, parent) ? e : nullptr;
}

bool DVDStoryEntry::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, true))
        return false;
    disableBroadcastMessagesRecursive(false);
    addConnectionInspPropertyNr(250, 0, getChoiceList(kTargetList), 2); // "MenuKey"
    addConnectionInspPropertyNr(kMarkerNr, 0, getChoiceList(kChapterMarkersOnlyList)); // "Marker"
    addConnectionInspPropertyNr(249, 0, getChoiceList(kTargetList), 2); // "EndJump"
    enableBroadcastMessagesRecursive(false);
    return true;
}

QString DVDStoryEntry::getBaseName() const
{
    return DVDObjectNameText("DefaultStoryEntryName");
}

QString DVDStoryEntry::getRelRefName() const
{
    const DVDStory* story = getParentStory();
    const QString own = QStringLiteral("MarkerRef \"%1\"").arg(getName());
    return story ? QStringLiteral("%1 of %2").arg(own, story->getRelRefName()) : own;
}

QString DVDStoryEntry::getShortRelRefName(uint32_t depth) const
{
    const DVDStory* story = getParentStory();
    if (depth < 2 || !story)
        return getName();
    return QStringLiteral("%1::%2").arg(story->getShortRelRefName(depth - 1), getName());
}

std::shared_ptr<DVDChoiceList> DVDStoryEntry::getChoiceList(int32_t nr) const
{
    if (nr != kChapterMarkersOnlyList)
        return Tarnelobject::getChoiceList(nr);
    auto* track = dynamic_cast<DVDTrackP*>(getParentTrack());
    return track ? track->getChapterMarkersOnlyCL() : nullptr;
}

DVDStory* DVDStoryEntry::getParentStory() const
{
    const Tarnelobject* folder = getParent();
    return folder ? dynamic_cast<DVDStory*>(folder->getParent()) : nullptr;
}

Tarnelobject* DVDStoryEntry::getParentTrack() const
{
    const DVDStory* story = getParentStory();
    Tarnelobject* track = story ? story->getParentTrack() : nullptr;
    return isTrackOrSlideshow(track) ? track : nullptr;
}

MethodsFromInterfaceLayer DVDStoryEntry::adapter() const
{
    return MethodsFromInterfaceLayer(*const_cast<DVDStoryEntry*>(this));
}

DVDMarker* DVDStoryEntry::getMarkerRef() const
{
    const DVDProperty* p = getPropertyByNameNr(kInspectList, kMarkerNr);
    const DVDOID id = p ? p->currentValueForMessage().toULongLong() : 0;
    return isValidOID(id) && getProject() ? dynamic_cast<DVDMarker*>(getProject()->getObjectByID(id)) : nullptr;
}

bool DVDStoryEntry::setMarkerRef(const Tarnelobject* marker)
{
    return adapter().setSingleChoiceProperty(getID(), QStringLiteral("Marker"), marker ? marker->getID() : 0);
}

uint64_t DVDStoryEntry::getMenuKeyTarget() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("MenuKey"));
}

bool DVDStoryEntry::setMenuKeyTarget(uint64_t target)
{
    return adapter().setSingleChoiceProperty(getID(), QStringLiteral("MenuKey"), target);
}

uint64_t DVDStoryEntry::getEndTarget() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("EndJump"));
}

bool DVDStoryEntry::setEndTarget(uint64_t target)
{
    return adapter().setSingleChoiceProperty(getID(), QStringLiteral("EndJump"), target);
}

uint64_t DVDStoryEntry::getMarkerPosition() const
{
    const DVDStory* story = getParentStory();
    return story ? story->startOfEntry(this) : 0;
}

namespace {
// The chapter marker of the track with the number the marker has in its own track; none when the
// track has no such chapter or the marker is no chapter.
Tarnelobject* sameChapterOfTrack(const Tarnelobject* track, const DVDMarker* marker)
{
    const DVDMarkerArray* folder = marker ? marker->getMarkerFolder() : nullptr;
    const int32_t chapter = folder ? folder->chapterIndexOfMarker(marker) : -1;
    const auto* owner = dynamic_cast<const DVDTrackP*>(track);
    const auto* markers = owner ? dynamic_cast<const DVDMarkerArray*>(owner->getMarkerFolder()) : nullptr;
    return chapter >= 0 && markers ? markers->getNthChapterMarker(uint32_t(chapter)) : nullptr;
}
} // namespace

bool DVDStoryEntry::changeProperty(DVDProperty* property, DVDMessage* message)
{
    if (!Tarnelobject::changeProperty(property, message))
        return false;
    if (!property || property->getPropertyNameNumber() != kMarkerNr || (getProject() && getProject()->isLoading()))
        return true;
    const DVDMarker* marker = getMarkerRef();
    const Tarnelobject* own = getParentTrack();
    const DVDMarkerArray* folder = marker ? marker->getMarkerFolder() : nullptr;
    if (!own || !folder || folder->getParent() == own)
        return true;
    if (Tarnelobject* same = sameChapterOfTrack(own, marker))
        setMarkerRef(same);
    return true;
}

void DVDStoryEntry::copyEntryValuesTo(DVDStoryEntry* target) const
{
    if (!target)
        return;
    target->setMenuKeyTarget(getMenuKeyTarget());
    target->setEndTarget(getEndTarget());
    const DVDMarker* marker = getMarkerRef();
    const DVDMarkerArray* folder = marker ? marker->getMarkerFolder() : nullptr;
    if (!folder || folder->chapterIndexOfMarker(marker) < 0) {
        target->setMarkerRef(nullptr);
        return;
    }
    Tarnelobject* same = sameChapterOfTrack(target->getParentTrack(), marker);
    DVDModelAssert(same, kDVDStorySource);
    if (same)
        target->setMarkerRef(same);
}

// ---- DVDStoryEntryArray ----

std::shared_ptr<DVDStoryEntryArray> DVDStoryEntryArray::createStoryEntryFolder(DVDProject* project,
                                                                               const QString& name,
                                                                               Tarnelobject* parent)
{
    auto f = std::make_shared<DVDStoryEntryArray>();
    return f->init(project, name, parent) ? f : nullptr;
}

bool DVDStoryEntryArray::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return TarnelobjectArray::init(project, name, parent, eDVDStoryEntry_CLASSID,
                                   Tarnelobject::getClassNameOfClassWithID(eDVDStoryEntry_CLASSID), false, true);
}

std::shared_ptr<Tarnelobject> DVDStoryEntryArray::createChild(DVDMessage* request)
{
    (void)request;
    return DVDStoryEntry::createStoryEntry(getProject(), DVDObjectNameText("DefaultStoryEntryName"), this);
}

uint32_t DVDStoryEntryArray::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                                            QPointF offset)
{
    if (!child)
        return kNotFound;
    if (getNumChildren() >= DVDStory::kMaxEntries) {
        DVDRecordModelError("MaxNumberStoryEntries99");
        return kNotFound;
    }
    if (getProject())
        getProject()->triggerTargetChange(kTargetChangeStoryEntries);
    return TarnelobjectArray::createAndAddChildPropertyAtPos(pos, child, offset);
}

void DVDStoryEntryArray::childChanged(int32_t classID)
{
    if (getProject())
        getProject()->triggerTargetChange(kTargetChangeStoryEntries);
    TarnelobjectArray::childChanged(classID);
}
