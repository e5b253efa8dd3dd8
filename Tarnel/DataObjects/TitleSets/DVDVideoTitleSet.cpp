#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/DVDChoiceListNumbers.h"

#include "DiscStructure/DSLDisk.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/TitleSets/DVDVideoTitleSetAttribute.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"

#include <algorithm>

const QString VTSMenuPropertyChangeNotification = QStringLiteral("VTSMenuPropertyChangeNotification");
const QString VTSMenuObjectKey = QStringLiteral("VTSMenuObjectKey");
const QString VTSMenuPropertyNumberKey = QStringLiteral("VTSMenuPropertyNumberKey");

namespace {
constexpr const char* kDVDVideoTitleSetSource = "DataObjects/DVDVideoTitleSet";
constexpr int32_t kVideoTitleSetSizeNr = 124;
const QString kAttributesName = QStringLiteral("VTSSpecAttributes");
const QString kAutoCreatedName = QStringLiteral("VTSAutoCreated");
const QString kDomainSizeName = QStringLiteral("VTSMenuDomainSize");

DVDVideoTitleSetQuestions* sQuestions = nullptr;

bool isMenu(const Tarnelobject* item)
{
    return item && item->getClassID() == eDVDMenu_CLASSID;
}

bool isLocked(const Tarnelobject* item)
{
    return DVDVideoTitleSetItem::isLockedToVideoTitleSet(item);
}

uint64_t maxMenuDomainSize(const Tarnelobject* onDisc)
{
    const auto* disk = dynamic_cast<const DVDDisk*>(onDisc ? onDisc->getDVDDisk() : nullptr);
    const DVDStandard* standard = disk ? disk->getDVDStandard() : nullptr;
    return standard ? standard->maxMenuDomainSize() : 0;
}
} // namespace

// ---- Questions ----

DVDVideoTitleSetQuestions* DVDVideoTitleSetQuestions::shared()
{
    return sQuestions;
}

void DVDVideoTitleSetQuestions::setShared(DVDVideoTitleSetQuestions* questions)
{
    sQuestions = questions;
}

// ---- DVDVideoTitleSet: life cycle ----

const QString DVDVideoTitleSet::kTrackFolderName = QStringLiteral("VTSTrackFolder");
const QString DVDVideoTitleSet::kMenuFolderName = QStringLiteral("VTSMenuFolder");
const QString DVDVideoTitleSet::kScriptFolderName = QStringLiteral("VTSScriptFolder");

DVDVideoTitleSet::DVDVideoTitleSet()
{
    buildAttributes();
}

DVDVideoTitleSet::~DVDVideoTitleSet() = default;

std::shared_ptr<DVDVideoTitleSet> DVDVideoTitleSet::createVideoTitleSet(DVDProject* project, const QString& name,
                                                                        Tarnelobject* parent)
{
    auto s = std::make_shared<DVDVideoTitleSet>();
    return s->init(project, name, parent) ? s : nullptr;
}

bool DVDVideoTitleSet::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, false, false))
        return false;
    disableBroadcastMessagesRecursive(false);
    using F = DVDOIDReferenceArray;
    createAndAddChildProperty(F::createReferenceFolder(project, kTrackFolderName, this, F::kTracks));
    createAndAddChildProperty(F::createReferenceFolder(project, kMenuFolderName, this, F::kMenus));
    createAndAddChildProperty(F::createReferenceFolder(project, kScriptFolderName, this, F::kScripts));
    addDictionaryPropertyNr(560, QVariantMap());             // "VTSSpecAttributes"
    addDynSCInspPropertyNr(562, 0, getChoiceList(kYesNoList)); // "VTSAutoCreated"
    addULIntegerInspPropertyNr(563, 0);                      // "VTSMenuDomainSize"
    enableBroadcastMessagesRecursive(false);
    observeMenuChanges();
    return true;
}

QString DVDVideoTitleSet::getBaseName() const
{
    return DVDObjectNameText("DefaultVideoTitleSetName");
}

void DVDVideoTitleSet::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    buildAttributes();
    observeMenuChanges();
}

void DVDVideoTitleSet::unRegister()
{
    m_menuChangeToken.reset();
    m_sizeObservers.clear();
    Tarnelobject::unRegister();
}

void DVDVideoTitleSet::buildAttributes()
{
    _attributesArray.clear();
    for (VideoTitleSetAttribute::Type type : VideoTitleSetAttribute::kOrder)
        _attributesArray.push_back(VideoTitleSetAttribute::createAttributeForType(type, this));
}

void DVDVideoTitleSet::observeMenuChanges()
{
    if (!m_menuChangeToken.isActive())
        m_menuChangeToken = Platform::NotificationCenter::defaultCenter().addObserver(
            this, VTSMenuPropertyChangeNotification, nullptr,
            [this](const Platform::Notification& n) { menuPropertyChanged(n); });
    // Nothing else tells a set that a member menu's size changed: the set hears the menus'
    // property-changed broadcasts and passes size changes on as its own notification.
    if (m_sizeObservers.isEmpty() && getProject()) {
        MethodsFromInterfaceLayer ui(*this);
        ui.addDVDClassObserver(
            m_sizeObservers,
            [this](const Platform::Notification& n) {
                const auto m = n.userInfo.value(QStringLiteral("DVDMessage")).value<DVDMessagePtr>();
                if (!m || m->getPropertyNameNr() != kVideoTitleSetSizeNr)
                    return;
                const DVDOID source = n.userInfo.value(QStringLiteral("NotificationSrcKey")).toULongLong();
                Tarnelobject* menu = getProject() ? getProject()->getObjectByID(source) : nullptr;
                if (!menu || !containsItem(menu))
                    return;
                Platform::NotificationCenter::defaultCenter().postNotification(
                    VTSMenuPropertyChangeNotification, nullptr,
                    {{VTSMenuObjectKey, QVariant::fromValue<void*>(menu)},
                     {VTSMenuPropertyNumberKey, kVideoTitleSetSizeNr}});
            },
            eMESSAGE_PROPERTY_CHANGED, eDVDMenu_CLASSID);
    }
}

void DVDVideoTitleSet::menuPropertyChanged(const Platform::Notification& notification)
{
    const auto* menu = static_cast<const Tarnelobject*>(notification.userInfo.value(VTSMenuObjectKey).value<void*>());
    if (menu && notification.userInfo.value(VTSMenuPropertyNumberKey).toInt() == kVideoTitleSetSizeNr && containsItem(menu))
        updateMenuDomainSize();
}

bool DVDVideoTitleSet::postProcess()
{
    const bool done = Tarnelobject::postProcess();
    for (uint32_t i = 0; i < numberOfMenus(); ++i) {
        Tarnelobject* menu = getDVDMenuAtIndex(i);
        if (!menu)
            continue;
        for (const auto& a : _attributesArray)
            a->buildAttributeWithObject(menu);
        if (isLocked(menu))
            DVDVideoTitleSetItem::setExtCompatibilityWithVideoTitleSet(menu, isCompatibleItem(menu));
    }
    updateMenuDomainSize();
    return done;
}

bool DVDVideoTitleSet::isBusy() const
{
    return getProject() && getProject()->isUndoingRedoingOrLoading();
}

// ---- Membership ----

DVDOIDReferenceArray* DVDVideoTitleSet::folderNamed(const QString& name) const
{
    return dynamic_cast<DVDOIDReferenceArray*>(getChildObj(findChildByName(name)));
}

DVDOIDReferenceArray* DVDVideoTitleSet::menuOIDReferenceArray() const { return folderNamed(kMenuFolderName); }
DVDOIDReferenceArray* DVDVideoTitleSet::trackOIDReferenceArray() const { return folderNamed(kTrackFolderName); }
DVDOIDReferenceArray* DVDVideoTitleSet::scriptOIDReferenceArray() const { return folderNamed(kScriptFolderName); }

DVDOIDReferenceArray* DVDVideoTitleSet::oidReferenceArrayForClassID(int32_t classID) const
{
    switch (classID) {
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID: return trackOIDReferenceArray();
    case eDVDScript_CLASSID: return scriptOIDReferenceArray();
    case eDVDMenu_CLASSID: return menuOIDReferenceArray();
    default: return nullptr;
    }
}

uint32_t DVDVideoTitleSet::numberOfMenus() const
{
    const auto* f = menuOIDReferenceArray();
    return f ? f->getNumChildren() : 0;
}

uint32_t DVDVideoTitleSet::numberOfTracks() const
{
    const auto* f = trackOIDReferenceArray();
    return f ? f->getNumChildren() : 0;
}

uint32_t DVDVideoTitleSet::numberOfScripts() const
{
    const auto* f = scriptOIDReferenceArray();
    return f ? f->getNumChildren() : 0;
}

Tarnelobject* DVDVideoTitleSet::memberAt(const DVDOIDReferenceArray* folder, uint32_t index) const
{
    const DVDOIDReference* r = folder ? folder->referenceAt(index) : nullptr;
    return r ? r->baseobject() : nullptr;
}

Tarnelobject* DVDVideoTitleSet::getDVDMenuAtIndex(uint32_t i) const { return memberAt(menuOIDReferenceArray(), i); }
Tarnelobject* DVDVideoTitleSet::getDVDTrackAtIndex(uint32_t i) const { return memberAt(trackOIDReferenceArray(), i); }
Tarnelobject* DVDVideoTitleSet::getDVDScriptAtIndex(uint32_t i) const { return memberAt(scriptOIDReferenceArray(), i); }

QSet<Tarnelobject*> DVDVideoTitleSet::setOfAllItems() const
{
    QSet<Tarnelobject*> items;
    for (const DVDOIDReferenceArray* f : {trackOIDReferenceArray(), menuOIDReferenceArray(), scriptOIDReferenceArray()})
        for (uint32_t i = 0; f && i < f->getNumChildren(); ++i)
            if (Tarnelobject* member = memberAt(f, i))
                items.insert(member);
    return items;
}

DVDOIDReference* DVDVideoTitleSet::oidReferenceForItem(const Tarnelobject* item) const
{
    const DVDOIDReferenceArray* f = item ? oidReferenceArrayForClassID(item->getClassID()) : nullptr;
    return f ? f->findOIDReferenceWithValue(item->getID()) : nullptr;
}

bool DVDVideoTitleSet::containsItem(const Tarnelobject* item) const
{
    return oidReferenceForItem(item) != nullptr;
}

void DVDVideoTitleSet::insertItem(Tarnelobject* item, uint32_t index)
{
    if (item && !isBusy()) {
        DVDOIDReferenceArray* folder = oidReferenceArrayForClassID(item->getClassID());
        DVDModelAssert(folder, kDVDVideoTitleSetSource);
        if (folder) {
            folder->addOIDReferenceObject(item, std::min(index, folder->getNumChildren()));
            addToAttributes(item);
            if (isMenu(item))
                _incrMenuDomainSizeBy(item);
        }
    }
    // Also while loading, undoing or redoing (the references come back by themselves then): the
    // views of the title sets read this set again at the end of the turn.
    if (DSLDisk* layer = DVDVideoTitleSetArray::structureLayerOf(this)) {
        const std::vector<DVDVideoTitleSet*> sets{this};
        layer->postUpdateVTSNotificationWithSetAtEndOfEventLoop(&sets);
    }
}

void DVDVideoTitleSet::removeItem(Tarnelobject* item)
{
    if (!item || (getProject() && getProject()->isUndoingOrRedoing()))
        return;
    removeFromAttributes(item);
    DVDOIDReferenceArray* folder = oidReferenceArrayForClassID(item->getClassID());
    DVDModelAssert(folder, kDVDVideoTitleSetSource);
    if (folder)
        folder->removeOIDReferenceObject(item->getID());
    if (isMenu(item))
        _decrMenuDomainSizeBy(item);
}

void DVDVideoTitleSet::moveItem(Tarnelobject* item, DVDVideoTitleSet* target, uint32_t index)
{
    if (!item || !target || isBusy())
        return;
    auto* folder = DVDVideoTitleSetArray::folderOf(this);
    DVDVideoTitleSet* current = folder ? folder->videoTitleSetForObject(item) : this;
    if (!current)
        current = this;
    const int32_t classID = item->getClassID();
    DVDOIDReferenceArray* fs = current->oidReferenceArrayForClassID(classID);
    DVDOIDReferenceArray* ft = target->oidReferenceArrayForClassID(classID);
    DVDOIDReference* reference = current->oidReferenceForItem(item);
    if (!fs || !ft || !reference)
        return;
    if (target != current) {
        if (isMenu(item))
            current->_decrMenuDomainSizeBy(item);
        current->removeFromAttributes(item);
        target->addToAttributes(item);
        if (isMenu(item))
            target->_incrMenuDomainSizeBy(item);
    }
    const uint32_t from = fs->findChild(reference);
    const uint32_t count = ft->getNumChildren() - (fs == ft ? 1 : 0);
    DVDProjectAdapterOf(this).sendMoveChild(fs->getID(), from, std::min(index, count), ft->getID());
}

// ---- Stored values ----

QVariantMap DVDVideoTitleSet::vtsDictionary() const
{
    const DVDProperty* p = getPropertyByNameNr(kInspectList, 560);
    return p ? p->currentValueForMessage().toMap() : QVariantMap();
}

bool DVDVideoTitleSet::setVtsDictionary(const QVariantMap& dictionary)
{
    return DVDProjectAdapterOf(this).setDictionaryProperty(getID(), kAttributesName, dictionary);
}

bool DVDVideoTitleSet::isVideoTitleSetAutoCreated() const
{
    return DVDProjectAdapterOf(this).getSingleChoiceProperty(getID(), kAutoCreatedName) != 0;
}

bool DVDVideoTitleSet::setVideoTitleSetAutoCreated(bool on)
{
    return DVDProjectAdapterOf(this).setSingleChoiceProperty(getID(), kAutoCreatedName, on ? 1 : 0);
}

uint64_t DVDVideoTitleSet::menuDomainSize() const
{
    const DVDProperty* p = getPropertyByNameNr(kInspectList, 563);
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

uint64_t DVDVideoTitleSet::sizeOf(const Tarnelobject* menu)
{
    return menu ? menu->getSize() : 0;
}

void DVDVideoTitleSet::updateMenuDomainSize()
{
    uint64_t sum = 0;
    for (uint32_t i = 0; i < numberOfMenus(); ++i)
        sum += sizeOf(getDVDMenuAtIndex(i));
    if (sum != menuDomainSize())
        DVDProjectAdapterOf(this).setUInt64Property(getID(), kDomainSizeName, sum);
}

void DVDVideoTitleSet::updateMenuDomainSizeWithDelta(int64_t delta)
{
    const uint64_t now = menuDomainSize();
    uint64_t next = now + uint64_t(delta);
    if (delta < 0 && uint64_t(-delta) > now)
        next = 0;
    if (next != now)
        DVDProjectAdapterOf(this).setUInt64Property(getID(), kDomainSizeName, next);
}

// ---- Attributes ----

VideoTitleSetAttribute* DVDVideoTitleSet::_attributeOfType(int32_t type) const
{
    for (const auto& a : _attributesArray)
        if (a && a->type() == type)
            return a.get();
    return nullptr;
}

bool DVDVideoTitleSet::isCompatibleItem(const Tarnelobject* item) const
{
    if (!isMenu(item))
        return true;
    return std::all_of(_attributesArray.begin(), _attributesArray.end(),
                       [&](const auto& a) { return a->isCompatibleWithObject(item); });
}

bool DVDVideoTitleSet::isCompatibleLockedItem(const Tarnelobject* item) const
{
    return arrayOfLockedItems(true).empty() || isCompatibleItem(item);
}

uint16_t DVDVideoTitleSet::compatibilityLevel(const Tarnelobject* item) const
{
    if (!isMenu(item))
        return 8;
    return uint16_t(std::count_if(_attributesArray.begin(), _attributesArray.end(),
                                  [&](const auto& a) { return a->isCompatibleWithObject(item); }));
}

uint16_t DVDVideoTitleSet::equalityLevel(const Tarnelobject* item) const
{
    if (!isMenu(item))
        return 8;
    return uint16_t(std::count_if(_attributesArray.begin(), _attributesArray.end(),
                                  [&](const auto& a) { return a->isEqualToObject(item); }));
}

bool DVDVideoTitleSet::addToAttributes(Tarnelobject* item)
{
    if (!DVDVideoTitleSetMenuOf(item))
        return false;
    bool any = false;
    for (const auto& a : _attributesArray)
        any = a->addObjectToAttribute(item) || any;
    return any;
}

bool DVDVideoTitleSet::removeFromAttributes(Tarnelobject* item)
{
    if (!DVDVideoTitleSetMenuOf(item))
        return false;
    bool any = false;
    for (const auto& a : _attributesArray)
        any = a->removeObjectFromAttribute(item) || any;
    return any;
}

void DVDVideoTitleSet::lockPropertyChangedForObject(Tarnelobject* item)
{
    bool any = false;
    for (const auto& a : _attributesArray)
        if (a->appliesToObject(item))
            any = a->lockPropertyChangedForObject(item) || any;
    if (any) {
        const std::vector<Tarnelobject*> locked = arrayOfLockedItems(false);
        if (locked.size() == 1)
            resetAttributesWithObject(locked.front());
    }
    DVDVideoTitleSetItem::setExtCompatibilityWithVideoTitleSet(item, isCompatibleItem(item));
}

bool DVDVideoTitleSet::evaluateVideoTitleSetAttributesWithObject(Tarnelobject* item)
{
    bool result = false;
    for (const auto& a : _attributesArray)
        if (a->appliesToObject(item))
            result = a->evaluateAttributeWithObject(item) || result;
    const std::vector<Tarnelobject*> lockedCompatible = arrayOfLockedItems(false);
    if (!isLocked(item)) {
        if (arrayOfUnlockedItems().size() < 2 && lockedCompatible.empty()) {
            resetAttributesWithObject(item);
            result = true;
        }
    } else if (lockedCompatible.empty() || (lockedCompatible.size() == 1 && lockedCompatible.front() == item)) {
        resetAttributesWithObject(item);
        result = true;
    }
    DVDVideoTitleSetItem::setExtCompatibilityWithVideoTitleSet(item, isCompatibleItem(item));
    return result;
}

void DVDVideoTitleSet::resetAttributesWithObject(Tarnelobject* item)
{
    for (const auto& a : _attributesArray)
        if (a->appliesToObject(item))
            a->resetAttributeWithObject(item);
    for (Tarnelobject* menu : arrayOfLockedItems(true))
        DVDVideoTitleSetItem::setExtCompatibilityWithVideoTitleSet(menu, isCompatibleItem(menu));
}

std::vector<Tarnelobject*> DVDVideoTitleSet::arrayOfLockedItems(bool all) const
{
    std::vector<Tarnelobject*> items;
    for (uint32_t i = 0; i < numberOfMenus(); ++i)
        if (Tarnelobject* menu = getDVDMenuAtIndex(i); menu && isLocked(menu) && (all || isCompatibleItem(menu)))
            items.push_back(menu);
    return items;
}

std::vector<Tarnelobject*> DVDVideoTitleSet::arrayOfUnlockedItems() const
{
    std::vector<Tarnelobject*> items;
    for (uint32_t i = 0; i < numberOfMenus(); ++i)
        if (Tarnelobject* menu = getDVDMenuAtIndex(i); menu && !isLocked(menu))
            items.push_back(menu);
    return items;
}

std::shared_ptr<DVDVTSSpec> DVDVideoTitleSet::videoTitleSetSpec() const
{
    auto choose = [](const std::vector<Tarnelobject*>& menus) -> const DVDVideoTitleSetMenuP* {
        const DVDVideoTitleSetMenuP* last = nullptr;
        const DVDVideoTitleSetMenuP* lastWithAudio = nullptr;
        for (const Tarnelobject* m : menus)
            if (const DVDVideoTitleSetMenuP* role = DVDVideoTitleSetMenuOf(m)) {
                last = role;
                if (role->hasValidAudio())
                    lastWithAudio = role;
            }
        return lastWithAudio ? lastWithAudio : last;
    };
    const DVDVideoTitleSetMenuP* chosen = choose(arrayOfLockedItems(false));
    if (!chosen)
        chosen = choose(arrayOfUnlockedItems());
    // The title set compiles with the track description of its first track; a set without tracks has none.
    const auto* track = dynamic_cast<const DVDTrack*>(getDVDTrackAtIndex(0));
    return std::make_shared<DVDVTSSpec>(chosen ? chosen->getMenuSpec() : nullptr,
                                        track ? track->getTrackSpec() : nullptr);
}

void DVDVideoTitleSet::handleVideoStandardChange()
{
    const VideoTitleSetAttribute* resolution = _attributeOfType(VideoTitleSetAttribute::kResolution);
    if (!resolution || !resolution->isAttributeDefined())
        return;
    const Tarnelobject* menu = resolution->_getDefiningObject();
    const DVDVideoTitleSetMenuP* role = DVDVideoTitleSetMenuOf(menu);
    const auto* disk = dynamic_cast<const DVDDisk*>(getDVDDisk());
    const DVDStandard* standard = disk ? disk->getDVDStandard() : nullptr;
    const DVDMenuSpecPtr spec = role ? role->getMenuSpec() : nullptr;
    if (!standard || !spec)
        return;
    QVariantMap dictionary = vtsDictionary();
    dictionary.insert(QStringLiteral("VTSMenuVideoResolutionKey"),
                      QVariantMap{{QStringLiteral("VTSResolutionKey"),
                                   standard->resolutionWithResolutionSpec(spec->resolutionSpec().get())}});
    setVtsDictionary(dictionary);
}

// ---- Interface layer ----

// After a move by the author the disc-structure layer judges the item in its new set: unlocked
// items that no longer fit go where they fit, an automatic set the move emptied is deleted, and the
// views hear of the sets that changed. Without the layer the set only takes the item's values.
void DVDVideoTitleSet::evaluateMovedItem(Tarnelobject* item)
{
    if (DSLDisk* layer = DVDVideoTitleSetArray::structureLayerOf(this))
        layer->evaluateObject(item, this);
    else
        evaluateVideoTitleSetAttributesWithObject(item);
}

void DVDVideoTitleSet::evaluateVideoTitleSet()
{
    if (DSLDisk* layer = DVDVideoTitleSetArray::structureLayerOf(this))
        layer->evaluateObject(nullptr, this);
}

void DVDVideoTitleSet::userMoveItem(Tarnelobject* item, DVDVideoTitleSet* target, uint32_t index)
{
    if (isBusy())
        return;
    moveItem(item, target, index);
    if (target && item)
        target->evaluateMovedItem(item);
}

bool DVDVideoTitleSet::userMoveItemAndLock(Tarnelobject* item, DVDVideoTitleSet* target, uint32_t index)
{
    if (!item || !target) {
        DVDModelAssertText("(item != nil) && (toVts != nil)", kDVDVideoTitleSetSource);
        return false;
    }
    auto* folder = DVDVideoTitleSetArray::folderOf(this);
    DVDVideoTitleSet* current = folder ? folder->videoTitleSetForObject(item) : nullptr;
    if (!current)
        current = this;
    auto moveAndLock = [&] {
        current->moveItem(item, target, index);
        DVDVideoTitleSetItem::setLockedToVideoTitleSet(item, true);
    };
    if (target == current || !isMenu(item)) {
        moveAndLock();
        return true;
    }
    if (target->isCompatibleLockedItem(item)) {
        moveAndLock();
        target->evaluateMovedItem(item);
        return true;
    }
    // The target's locked menus are all incompatible with the target itself: there is no value to
    // move the menu towards. The move is not carried out, so the answer is false and nothing
    // changes (the menu is not locked where it stands, and its set is not reset from it).
    if (target->arrayOfLockedItems(false).empty())
        return false;
    // The target's locked menus fix values the menu does not share: the author decides.
    DVDVideoTitleSetQuestions* questions = DVDVideoTitleSetQuestions::shared();
    const int32_t answer = questions ? questions->evaluateItemMoved(item, target) : DVDVideoTitleSetQuestions::kCancel;
    if (answer == DVDVideoTitleSetQuestions::kUpdateTitleSet) {
        moveAndLock();
        target->resetAttributesWithObject(item);
        target->evaluateMovedItem(item);
        return true;
    }
    if (answer == DVDVideoTitleSetQuestions::kNoConflict) {
        moveAndLock();
        target->evaluateMovedItem(item);
        return true;
    }
    return false;
}

// ---- DVDVideoTitleSetArray ----

std::shared_ptr<DVDVideoTitleSetArray> DVDVideoTitleSetArray::createVideoTitleSetFolder(DVDProject* project,
                                                                                        const QString& name,
                                                                                        Tarnelobject* parent)
{
    auto f = std::make_shared<DVDVideoTitleSetArray>();
    return f->init(project, name, parent) ? f : nullptr;
}

bool DVDVideoTitleSetArray::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return TarnelobjectArray::init(project, name, parent, eDVDVideoTitleSet_CLASSID,
                                   getClassNameOfClassWithID(eDVDVideoTitleSet_CLASSID), false, true);
}

bool DVDVideoTitleSetArray::roomForSet() const
{
    if (getNumChildren() < kMaxVideoTitleSets)
        return true;
    DVDRecordModelError("MaxNumberVideoTitleSets99");
    return false;
}

std::shared_ptr<Tarnelobject> DVDVideoTitleSetArray::createChild(DVDMessage*)
{
    if (!roomForSet())
        return nullptr;
    return DVDVideoTitleSet::createVideoTitleSet(getProject(), DVDObjectNameText("DefaultVideoTitleSetName"), this);
}

uint32_t DVDVideoTitleSetArray::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                                               QPointF offset)
{
    if (!child || !roomForSet())
        return kNotFound;
    return TarnelobjectArray::createAndAddChildPropertyAtPos(pos, child, offset);
}

DVDVideoTitleSet* DVDVideoTitleSetArray::videoTitleSetAt(uint32_t index) const
{
    return dynamic_cast<DVDVideoTitleSet*>(getChildObj(index));
}

DVDVideoTitleSet* DVDVideoTitleSetArray::videoTitleSetForObject(const Tarnelobject* item) const
{
    for (uint32_t i = 0; item && i < getNumChildren(); ++i)
        if (DVDVideoTitleSet* set = videoTitleSetAt(i); set && set->containsItem(item))
            return set;
    return nullptr;
}

DVDVideoTitleSet* DVDVideoTitleSetArray::newVideoTitleSet()
{
    DVDMessageClient* client = getProject();
    if (!client)
        return nullptr;
    const DVDOID oid = MethodsFromInterfaceLayer(*client).sendAddChild(getID());
    auto* set = isValidOID(oid) ? dynamic_cast<DVDVideoTitleSet*>(getProject()->getObjectByID(oid)) : nullptr;
    if (set)
        set->setVideoTitleSetAutoCreated(true);
    return set;
}

DVDVideoTitleSet* DVDVideoTitleSetArray::getCompatibleVideoTitleSetForObject(Tarnelobject* item)
{
    DVDModelAssert(item, kDVDVideoTitleSetSource);
    if (!item)
        return nullptr;
    switch (item->getClassID()) {
    case eDVDMenu_CLASSID: return _getCompatibleVideoTitleSetForMenu(item);
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID: return _getAvailableVTSForTrack(item);
    case eDVDScript_CLASSID: return _getAvailableVTSForScript();
    default: return nullptr;
    }
}

DVDVideoTitleSet* DVDVideoTitleSetArray::_getCompatibleVideoTitleSetForMenu(Tarnelobject* menu)
{
    DVDVideoTitleSet* current = videoTitleSetForObject(menu);
    const uint64_t max = maxMenuDomainSize(this);
    const uint64_t size = menu->getSize();
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        DVDVideoTitleSet* v = videoTitleSetAt(i);
        if (!v || !v->isCompatibleItem(menu))
            continue;
        // Strictly less: a domain of exactly the limit does not fit. The sum cannot wrap: both
        // parts stay far below 2^63 for any real menu.
        const uint64_t domain = v == current ? v->menuDomainSize() : v->menuDomainSize() + size;
        if (domain < max)
            return v;
    }
    if (size >= max && current && current->numberOfMenus() <= 1)
        return current;
    return newVideoTitleSet();
}

DVDVideoTitleSet* DVDVideoTitleSetArray::_getAvailableVTSForTrack(const Tarnelobject* track)
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (DVDVideoTitleSet* v = videoTitleSetAt(i); v && (v->numberOfTracks() == 0 || v->containsItem(track)))
            return v;
    return newVideoTitleSet();
}

DVDVideoTitleSet* DVDVideoTitleSetArray::_getAvailableVTSForScript()
{
    if (DVDVideoTitleSet* first = videoTitleSetAt(0))
        return first;
    return newVideoTitleSet();
}

void DVDVideoTitleSetArray::removeVideoTitleSetObject(DVDOID oid)
{
    Tarnelobject* object = getProject() && isValidOID(oid) ? getProject()->getObjectByID(oid) : nullptr;
    if (DVDVideoTitleSet* set = videoTitleSetForObject(object))
        set->removeItem(object);
}

void DVDVideoTitleSetArray::handleVideoStandardChange()
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (DVDVideoTitleSet* set = videoTitleSetAt(i))
            set->handleVideoStandardChange();
}

DSLDisk* DVDVideoTitleSetArray::structureLayerOf(const Tarnelobject* item)
{
    const DVDProject* project = item ? item->getProject() : nullptr;
    const DVDDisk* disk = project ? project->getDisk() : nullptr;
    return disk ? disk->getDVDSpecificationLayerDisk() : nullptr;
}

DVDVideoTitleSetArray* DVDVideoTitleSetArray::folderOf(const Tarnelobject* item)
{
    const DVDProject* project = item ? item->getProject() : nullptr;
    return project ? dynamic_cast<DVDVideoTitleSetArray*>(project->getDiskFolder(eDVDVideoTitleSetFolder_CLASSID))
                   : nullptr;
}

void DVDVideoTitleSetArray::assignToVTS(Tarnelobject* item)
{
    DVDProject* project = item ? item->getProject() : nullptr;
    // Only items of the live tree; undo, redo and loading restore membership from the references.
    if (!project || project->isUndoingRedoingOrLoading() || project->isDuplicating() ||
        item->getObjectStatus() != kStatusAttached)
        return;
    DVDVideoTitleSetArray* folder = folderOf(item);
    if (!folder || folder->videoTitleSetForObject(item))
        return;
    // The disc's disc-structure layer allocates while it observes the project.
    if (DSLDisk* layer = structureLayerOf(item)) {
        layer->assignToVTS(item);
        return;
    }
    if (DVDVideoTitleSet* set = folder->getCompatibleVideoTitleSetForObject(item))
        set->addItem(item);
}

void DVDVideoTitleSetArray::dismissFromVTS(Tarnelobject* item)
{
    DVDProject* project = item ? item->getProject() : nullptr;
    if (!project || project->isUndoingOrRedoing())
        return;
    if (DSLDisk* layer = structureLayerOf(item)) {
        layer->dismissFromVTS(item);
        return;
    }
    DVDVideoTitleSetArray* folder = folderOf(item);
    if (DVDVideoTitleSet* set = folder ? folder->videoTitleSetForObject(item) : nullptr)
        set->removeItem(item);
}

void DVDRegisterTitleSetArchiveClasses()
{
    DVDRegisterDataObjectArchiveClass<DVDVideoTitleSetArray>(QStringLiteral("DVDVideoTitleSetArray"));
    DVDRegisterDataObjectArchiveClass<DVDVideoTitleSet>(QStringLiteral("DVDVideoTitleSet"));
    DVDRegisterDataObjectArchiveClass<DVDOIDReferenceArray>(QStringLiteral("DVDOIDReferenceArray"));
    DVDRegisterDataObjectArchiveClass<DVDOIDReference>(QStringLiteral("DVDOIDReference"));
}
