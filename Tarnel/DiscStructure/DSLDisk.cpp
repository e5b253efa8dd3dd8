#include "DiscStructure/DSLDisk.h"

#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/PMR/PMRContext.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/MainThread.h"

#include <QElapsedTimer>
#include <algorithm>
#include <utility>

const QString DVDVideoTitleSetChangeNotification = QStringLiteral("VideoTitleSetChangeNotification");
const QString VideoTitleSetOperationKey = QStringLiteral("VideoTitleSetOperationKey");
const QString VideoTitleSetItemKey = QStringLiteral("VideoTitleSetItemKey");
const QString VideoTitleSetSetKey = QStringLiteral("VideoTitleSetSetKey");
const QString VideoTitleSetReferenceArrayKey = QStringLiteral("VideoTitleSetReferenceArrayKey");
namespace DSLDiskObserved {
const QString VTSMenuAudioChangedNotification = QStringLiteral("VTSMenuAudioChangedNotification");
const QString VTSRecalculationNotification = QStringLiteral("VTSRecalculationNotification");
const QString DVDMenuRenderedStateDidChangeNotification = QStringLiteral("DVDMenuRenderedStateDidChangeNotification");
const QString MenuAudioObjectKey = QStringLiteral("MenuAudioObjectKey");
} // namespace DSLDiskObserved

using namespace DSLDiskObserved;

namespace {
constexpr const char* kDSLDiskSource = "DSLDisk.cpp";
const QString kAspect = QStringLiteral("DSLDisk");
const QString kInstrument = QStringLiteral("VTS Allocation");
const QString kSlideshowWillBeConverted = QStringLiteral("DVDSlideshowWillBeConvertedNotification");
constexpr int kEndComplexChangeOrder = 1000;
constexpr int kChangeNotificationOrder = 2015;
constexpr int32_t kLockPropertyNr = 561;
constexpr int32_t kValidityChangedMessage = 602;
constexpr uint32_t kNoPosition = ~0u;

using SetList = std::vector<DVDVideoTitleSet*>;

void join(SetList& into, const SetList& more)
{
    for (DVDVideoTitleSet* vts : more)
        if (vts && std::find(into.begin(), into.end(), vts) == into.end())
            into.push_back(vts);
}

void addUnique(std::vector<uint64_t>& into, uint64_t oid)
{
    if (std::find(into.begin(), into.end(), oid) == into.end())
        into.push_back(oid);
}

bool isMenu(const Tarnelobject* item) { return item && item->getClassID() == eDVDMenu_CLASSID; }

QVariant pointerValue(const void* p) { return QVariant::fromValue(const_cast<void*>(p)); }

// The item's reference folder in the title set: menus, tracks and slideshows, or scripts.
DVDOIDReferenceArray* referenceFolderFor(const DVDVideoTitleSet* vts, const Tarnelobject* item)
{
    return vts && item ? vts->oidReferenceArrayForClassID(item->getClassID()) : nullptr;
}

QVariantMap dictionaryWithOperationValue(int32_t operation, const DVDVideoTitleSet* vts, const Tarnelobject* item,
                                         const DVDOIDReferenceArray* references)
{
    QVariantMap info;
    info.insert(VideoTitleSetOperationKey, operation);
    if (vts)
        info.insert(VideoTitleSetSetKey, QVariantList{pointerValue(vts)});
    if (item)
        info.insert(VideoTitleSetItemKey, pointerValue(item));
    if (references)
        info.insert(VideoTitleSetReferenceArrayKey, pointerValue(references));
    return info;
}

void logToInstrument(const QString& key, double seconds)
{
    pmrInstrument_logDouble(PMRContext::sharedInstance().instrument(kInstrument), key, seconds,
                            QStringLiteral("seconds"));
}

uint32_t g_objectsMoved = 0;
uint32_t g_objectsEvaluated = 0;
} // namespace

// ---- Counters ----

void UnlockedObjectCounter::startMeasurement()
{
    g_objectsMoved = 0;
    g_objectsEvaluated = 0;
}

void UnlockedObjectCounter::increaseObjectMovedCount() { ++g_objectsMoved; }
void UnlockedObjectCounter::increaseObjectEvaluatedCount() { ++g_objectsEvaluated; }
uint32_t UnlockedObjectCounter::objectsMoved() { return g_objectsMoved; }
uint32_t UnlockedObjectCounter::objectsEvaluated() { return g_objectsEvaluated; }

void UnlockedObjectCounter::endMeasurement()
{
    PMRInstrument* instrument = PMRContext::sharedInstance().instrument(kInstrument);
    pmrInstrument_logUInt32(instrument, QStringLiteral("VTS Child Objects Evaluated Count"), g_objectsEvaluated,
                            QString());
    pmrInstrument_logUInt32(instrument, QStringLiteral("VTS Child Objects Moved Count"), g_objectsMoved, QString());
}

// ---- Evaluation states ----

void DSLDiskImmediateEvaluationState::evaluate(Tarnelobject* item, DVDVideoTitleSet* vts)
{
    _dslDisk->_evaluateObject(item, vts);
}

void DSLDiskDeferEvaluationState::evaluate(Tarnelobject* item, DVDVideoTitleSet* vts)
{
    if (item)
        addUnique(_modifiedObjects, item->getID()); // the title set is looked up again at the end
    else if (vts)
        addUnique(_modifiedVTSs, vts->getID());
}

void DSLDiskDeferEvaluationState::finish()
{
    DVDProject* project = _dslDisk->project();
    const std::vector<uint64_t> objects = std::exchange(_modifiedObjects, {});
    const std::vector<uint64_t> sets = std::exchange(_modifiedVTSs, {});
    if (!project)
        return;
    // Objects are looked up now: one deleted during the grouped change is skipped.
    for (uint64_t oid : objects)
        if (Tarnelobject* item = project->getObjectByID(oid))
            if (DVDVideoTitleSet* vts = _dslDisk->vtsForObject(item))
                _dslDisk->_evaluateObject(item, vts);
    for (uint64_t oid : sets)
        if (auto* vts = dynamic_cast<DVDVideoTitleSet*>(project->getObjectByID(oid)))
            _dslDisk->_evaluateObject(nullptr, vts);
}

// ---- Observation ----

DSLDiskObserving::DSLDiskObserving(DSLDisk* dslDisk) : _dslDisk(dslDisk), m_observers(dslDisk)
{
    DVDProject* project = dslDisk->project();
    auto& center = MethodsFromInterfaceLayer::getProjectNotificationCenter();
    const auto on = [dslDisk](void (DSLDisk::*handler)(const Platform::Notification&)) {
        return [dslDisk, handler](const Platform::Notification& note) { (dslDisk->*handler)(note); };
    };
    m_observers.add(center, kSlideshowWillBeConverted, nullptr, on(&DSLDisk::_slideshowWillBeConverted));
    m_observers.add(center, VTSMenuAudioChangedNotification, nullptr, on(&DSLDisk::handleMenuAudioChanged));
    m_observers.add(center, VTSMenuPropertyChangeNotification, nullptr, on(&DSLDisk::handleMenuPropertyChanged));
    m_observers.add(center, VTSRecalculationNotification, nullptr, on(&DSLDisk::handleForcedRecalculation));
    m_observers.add(center, DVDProjectWillCloseNotification, project, on(&DSLDisk::handleProjectWillClose));
    const MethodsFromInterfaceLayer ui(*project);
    ui.addDVDObserver(m_observers, on(&DSLDisk::handleBeginComplexChange), eMESSAGE_START_COMPLEX_CHANGE,
                      project->getID());
    ui.addDVDClassObserver(m_observers, on(&DSLDisk::_handleMenuValidityChanged), kValidityChangedMessage,
                           eDVDMenu_CLASSID);
    m_observers.add(center, DVDMenuRenderedStateDidChangeNotification, nullptr,
                    on(&DSLDisk::handleMenuRenderStateChange));
}

DSLDiskObserving::~DSLDiskObserving() = default;

void DSLDiskObserving::assignToVTS(Tarnelobject* item)
{
    DVDVideoTitleSetArray* folder = DVDVideoTitleSetArray::folderOf(item);
    DVDVideoTitleSet* vts = folder ? folder->getCompatibleVideoTitleSetForObject(item) : nullptr;
    if (!vts)
        return;
    vts->addItem(item);
    _dslDisk->postItemNotificationAtEndOfEventLoop(0, item, vts);
}

void DSLDiskObserving::dismissFromVTS(Tarnelobject* item)
{
    DVDVideoTitleSet* vts = _dslDisk->vtsForObject(item);
    if (!vts)
        return;
    _dslDisk->postItemNotificationAtEndOfEventLoop(1, item, vts);
    vts->removeItem(item);
    vts->evaluateVideoTitleSet();
}

// ---- The layer ----

DSLDisk::DSLDisk(DVDDisk* disk)
{
    _project = disk ? disk->getProject() : nullptr;
    if (!_project)
        return;
    _observationState = std::make_unique<DSLDiskObserving>(this);
    _evaluationState = std::make_unique<DSLDiskImmediateEvaluationState>(this);
}

DSLDisk::~DSLDisk()
{
    setEvaluationState(nullptr); // a defer state carries out its work
    _observationState.reset();
    Platform::EndOfTurnQueue::instance().cancel(this);
}

void DSLDisk::startObserving()
{
    if (!_project)
        return;
    _observationState.reset(); // the old handlers go before the new ones come
    _observationState = std::make_unique<DSLDiskObserving>(this);
}

void DSLDisk::stopObserving() { _observationState.reset(); }

void DSLDisk::setEvaluationState(std::unique_ptr<DSLDiskEvaluationState> state)
{
    std::unique_ptr<DSLDiskEvaluationState> old = std::exchange(_evaluationState, std::move(state));
    if (old)
        old->finish();
}

void DSLDisk::assignToVTS(Tarnelobject* item)
{
    if (_observationState && item)
        _observationState->assignToVTS(item);
}

void DSLDisk::dismissFromVTS(Tarnelobject* item)
{
    if (_observationState && item)
        _observationState->dismissFromVTS(item);
}

DVDVideoTitleSetArray* DSLDisk::videoTitleSetFolder() const
{
    return _project ? dynamic_cast<DVDVideoTitleSetArray*>(_project->getDiskFolder(eDVDVideoTitleSetFolder_CLASSID))
                    : nullptr;
}

DVDVideoTitleSet* DSLDisk::vtsForObject(const Tarnelobject* item) const
{
    const DVDVideoTitleSetArray* folder = videoTitleSetFolder();
    return folder && item ? folder->videoTitleSetForObject(item) : nullptr;
}

void DSLDisk::addObject(Tarnelobject* item, DVDVideoTitleSet* vts)
{
    // Membership is kept by the title sets' references; the map follows them.
    if (item && vts && vtsForObject(item) != vts)
        vts->addItem(item);
}

void DSLDisk::removeObjectFromMap(Tarnelobject* item)
{
    if (DVDVideoTitleSet* vts = vtsForObject(item))
        vts->removeItem(item);
}

bool DSLDisk::ignoresChanges() const { return !_project || _project->isUndoingRedoingOrLoading(); }

// ---- Evaluation ----

void DSLDisk::evaluateObject(Tarnelobject* item, DVDVideoTitleSet* vts)
{
    if (_evaluationState)
        _evaluationState->evaluate(item, vts);
}

std::vector<Tarnelobject*> DSLDisk::_arrayOfLockedObjectsWithExtendedCompatibilityInVTS(DVDVideoTitleSet* vts) const
{
    DVDModelAssert(vts, kDSLDiskSource);
    std::vector<Tarnelobject*> out;
    if (!vts)
        return out;
    for (Tarnelobject* item : vts->arrayOfLockedItems(true))
        if (DVDVideoTitleSetItem::getExtCompatibilityWithVideoTitleSet(item))
            out.push_back(item);
    return out;
}

Tarnelobject* DSLDisk::_objectWithHighestCompatibilityInVTS(DVDVideoTitleSet* vts) const
{
    DVDModelAssert(vts, kDSLDiskSource);
    if (!vts)
        return nullptr;
    Tarnelobject* candidate = nullptr;
    uint16_t candidateLevel = 0;
    for (Tarnelobject* item : vts->arrayOfLockedItems(true)) {
        if (!isMenu(item))
            continue;
        const uint16_t equality = vts->equalityLevel(item);
        if (vts->compatibilityLevel(item) != 0) {
            candidate = item;
            candidateLevel = equality;
        } else if (equality > candidateLevel) {
            candidate = item;
            candidateLevel = equality;
        }
    }
    return candidate;
}

void DSLDisk::_evaluateObject(Tarnelobject* item, DVDVideoTitleSet* vts)
{
    DVDModelAssert(vts, kDSLDiskSource);
    if (!vts || !_project)
        return;
    QElapsedTimer timer;
    timer.start();
    TSLog(kAspect, 1, QStringLiteral("evaluate %@ in %@"), item ? item->getName() : QStringLiteral("-"), vts->getName());
    SetList changed;
    bool attributesChanged = false;
    if (item) {
        attributesChanged = vts->evaluateVideoTitleSetAttributesWithObject(item);
        join(changed, _evaluateUnlockedItem(item, vts));
    }
    bool walk = attributesChanged;
    if (vts->isEmpty()) {
        join(changed, {vts});
    } else {
        const std::vector<Tarnelobject*> locked = vts->arrayOfLockedItems(true);
        if (_arrayOfLockedObjectsWithExtendedCompatibilityInVTS(vts).empty() && !locked.empty()) {
            if (Tarnelobject* best = _objectWithHighestCompatibilityInVTS(vts)) {
                vts->resetAttributesWithObject(best);
                join(changed, {vts});
                for (Tarnelobject* menu : locked)
                    vts->evaluateVideoTitleSetAttributesWithObject(menu);
                walk = true;
            }
        }
    }
    if (walk) {
        // The title set and every one after it.
        if (const DVDVideoTitleSetArray* folder = videoTitleSetFolder()) {
            const uint32_t count = folder->getNumChildren();
            const uint32_t position = folder->findChild(vts);
            if (position != kNoPosition && count > position)
                join(changed, _evaluateUnlockedItemsWithVTSRange(position, count - position));
        }
    }
    if (!changed.empty()) {
        const SetList deleted = _deleteEmptyAutoCreatedVideoTitleSets(changed);
        std::erase_if(changed, [&](DVDVideoTitleSet* s) {
            return std::find(deleted.begin(), deleted.end(), s) != deleted.end();
        });
        postUpdateVideoTitleSetNotificationWithSet(&changed);
    }
    logToInstrument(QStringLiteral("VTS Evaluation Time"), double(timer.nsecsElapsed()) / 1e9);
}

std::vector<DVDVideoTitleSet*> DSLDisk::_evaluateUnlockedItem(Tarnelobject* item, DVDVideoTitleSet* vts)
{
    SetList out;
    if (!item || !vts || DVDVideoTitleSetItem::isLockedToVideoTitleSet(item))
        return out;
    DVDVideoTitleSetArray* folder = videoTitleSetFolder();
    DVDVideoTitleSet* compatible = folder ? folder->getCompatibleVideoTitleSetForObject(item) : nullptr;
    if (compatible && compatible != vts) {
        TSLog(kAspect, 1, QStringLiteral("move %@ from %@ to %@"), item->getName(), vts->getName(),
              compatible->getName());
        vts->moveItem(item, compatible, kNoPosition);
        out = {vts, compatible};
        UnlockedObjectCounter::increaseObjectMovedCount();
    }
    return out;
}

std::vector<DVDVideoTitleSet*> DSLDisk::_evaluateUnlockedItemsInVideoTitleSet(DVDVideoTitleSet* vts)
{
    SetList out;
    if (!vts)
        return out;
    const std::vector<Tarnelobject*> menus = vts->arrayOfUnlockedItems();
    // Ids, not pointers: each move changes the set's reference folders.
    std::vector<uint64_t> work;
    for (Tarnelobject* menu : menus)
        work.push_back(menu->getID());
    for (uint32_t i = 0; i < vts->numberOfTracks(); ++i)
        if (Tarnelobject* track = vts->getDVDTrackAtIndex(i); track && !DVDVideoTitleSetItem::isLockedToVideoTitleSet(track))
            work.push_back(track->getID());
    for (uint64_t oid : work) {
        if (Tarnelobject* item = _project->getObjectByID(oid))
            join(out, _evaluateUnlockedItem(item, vts));
        UnlockedObjectCounter::increaseObjectEvaluatedCount();
    }
    if (menus.empty())
        join(out, {vts});
    return out;
}

std::vector<DVDVideoTitleSet*> DSLDisk::_evaluateUnlockedItemsWithVTSRange(uint32_t start, uint32_t length)
{
    SetList out;
    if (length == 0)
        return out;
    UnlockedObjectCounter::startMeasurement();
    const DVDVideoTitleSetArray* folder = videoTitleSetFolder();
    DVDModelAssert(folder && folder->getNumChildren() > start, kDSLDiskSource);
    // Positions fixed before the walk: sets made during it are not visited.
    std::vector<uint64_t> sets;
    for (uint32_t p = start; folder && p < start + length; ++p)
        if (const DVDVideoTitleSet* vts = folder->videoTitleSetAt(p))
            sets.push_back(vts->getID());
    for (uint64_t oid : sets)
        if (auto* vts = dynamic_cast<DVDVideoTitleSet*>(_project->getObjectByID(oid)))
            join(out, _evaluateUnlockedItemsInVideoTitleSet(vts));
    UnlockedObjectCounter::endMeasurement();
    return out;
}

std::vector<DVDVideoTitleSet*> DSLDisk::_evaluateUnlockedItemsInSetOfVideoTitleSets(const SetList& sets)
{
    const DVDVideoTitleSetArray* folder = videoTitleSetFolder();
    if (sets.empty() || !folder)
        return {};
    const uint32_t count = folder->getNumChildren();
    uint32_t start = count;
    for (const DVDVideoTitleSet* vts : sets)
        start = std::min(start, folder->findChild(vts));
    return _evaluateUnlockedItemsWithVTSRange(start, count - start);
}

std::vector<DVDVideoTitleSet*> DSLDisk::_deleteEmptyAutoCreatedVideoTitleSets(const SetList& sets)
{
    SetList deleted;
    const DVDVideoTitleSetArray* folder = videoTitleSetFolder();
    if (!folder)
        return deleted;
    MethodsFromInterfaceLayer ui(*_project);
    for (DVDVideoTitleSet* vts : sets) {
        if (!vts->isEmpty() || !vts->isVideoTitleSetAutoCreated())
            continue;
        TSLog(kAspect, 1, QStringLiteral("delete empty %@"), vts->getName());
        // Recorded before the message destroys the set; the pointer is only compared afterwards.
        deleted.push_back(vts);
        if (!ui.sendDeleteChildWithOID(folder->getID(), vts->getID()))
            deleted.pop_back();
    }
    return deleted;
}

int32_t DSLDisk::evaluatePropertyChanged(Tarnelobject* item)
{
    DVDVideoTitleSet* vts = vtsForObject(item);
    if (!item || !vts || !DVDVideoTitleSetItem::isLockedToVideoTitleSet(item) || vts->isCompatibleLockedItem(item) ||
        !DVDVideoTitleSetItem::getExtCompatibilityWithVideoTitleSet(item))
        return DVDVideoTitleSetQuestions::kNoConflict;
    if (vts->arrayOfLockedItems(false).empty()) {
        vts->resetAttributesWithObject(item);
        return DVDVideoTitleSetQuestions::kNoConflict;
    }
    DVDVideoTitleSetQuestions* questions = DVDVideoTitleSetQuestions::shared();
    const int32_t answer = questions ? questions->evaluatePropertyChanged(item) : DVDVideoTitleSetQuestions::kCancel;
    switch (answer) {
    case DVDVideoTitleSetQuestions::kUnlockMenu:
        DVDVideoTitleSetItem::setLockedToVideoTitleSet(item, false);
        return answer;
    case DVDVideoTitleSetQuestions::kUpdateTitleSet:
        vts->resetAttributesWithObject(item);
        evaluateObject(item, vts);
        return answer;
    default:
        return DVDVideoTitleSetQuestions::kCancel;
    }
}

int32_t DSLDisk::evaluateItemMoved(Tarnelobject* item, DVDVideoTitleSet* target)
{
    DVDVideoTitleSetQuestions* questions = DVDVideoTitleSetQuestions::shared();
    const int32_t answer = questions ? questions->evaluateItemMoved(item, target) : DVDVideoTitleSetQuestions::kCancel;
    return answer == DVDVideoTitleSetQuestions::kUnlockMenu ? DVDVideoTitleSetQuestions::kCancel : answer;
}

void DSLDisk::standardChangedTo(int32_t)
{
    const DVDVideoTitleSetArray* folder = videoTitleSetFolder();
    if (!folder)
        return;
    SetList changed = _evaluateUnlockedItemsWithVTSRange(0, folder->getNumChildren());
    const SetList deleted = _deleteEmptyAutoCreatedVideoTitleSets(changed);
    std::erase_if(changed, [&](DVDVideoTitleSet* s) {
        return std::find(deleted.begin(), deleted.end(), s) != deleted.end();
    });
    if (!changed.empty())
        postUpdateVideoTitleSetNotificationWithSet(&changed);
}

void DSLDisk::buildVideoTitleSetHierarchyForOldProject()
{
    DVDVideoTitleSetArray* folder = videoTitleSetFolder();
    if (!folder)
        return;
    DVDModelAssert(folder->getNumChildren() == 0, kDSLDiskSource);
    // Title sets present already: the hierarchy exists; items are not added a second time.
    if (folder->getNumChildren() != 0)
        return;
    QElapsedTimer timer;
    timer.start();
    for (Tarnelobject* items : {_project->getDVDTrackArray(), _project->getDVDSlideShowArray(),
                                _project->getDVDScriptArray(), _project->getDVDMenuArray()}) {
        for (uint32_t i = 0; items && i < items->getNumChildren(); ++i) {
            Tarnelobject* item = items->getChildObj(i);
            if (DVDVideoTitleSet* vts = item ? folder->getCompatibleVideoTitleSetForObject(item) : nullptr)
                vts->addItem(item);
        }
    }
    logToInstrument(QStringLiteral("VTS Structure Build Time"), double(timer.nsecsElapsed()) / 1e9);
}

// ---- Notifications ----

void DSLDisk::postUpdateVideoTitleSetNotificationWithSet(const SetList* sets)
{
    if (!sets)
        return;
    QVariantList list;
    for (const DVDVideoTitleSet* vts : *sets)
        list.push_back(pointerValue(vts));
    TSLog(kAspect, 2, QStringLiteral("title sets updated: %d"), int32_t(list.size()));
    MethodsFromInterfaceLayer::getProjectNotificationCenter().postNotification(
        DVDVideoTitleSetChangeNotification, nullptr,
        QVariantMap{{VideoTitleSetOperationKey, 2}, {VideoTitleSetSetKey, list}});
}

void DSLDisk::postUpdateVTSNotificationWithSetAtEndOfEventLoop(const SetList* sets)
{
    if (!sets || !_project)
        return;
    // By id: a set deleted before the turn ends is left out.
    std::vector<uint64_t> ids;
    for (const DVDVideoTitleSet* vts : *sets)
        ids.push_back(vts->getID());
    Platform::EndOfTurnQueue::instance().perform(
        [this, ids] {
            SetList live;
            for (uint64_t oid : ids)
                if (auto* vts = dynamic_cast<DVDVideoTitleSet*>(_project->getObjectByID(oid)))
                    live.push_back(vts);
            postUpdateVideoTitleSetNotificationWithSet(&live);
        },
        kChangeNotificationOrder, this);
}

void DSLDisk::registerForVTSNotifications(Platform::ObserverGroup& observers, Platform::NotificationHandler handler)
{
    observers.add(MethodsFromInterfaceLayer::getProjectNotificationCenter(), DVDVideoTitleSetChangeNotification,
                  nullptr, std::move(handler));
}

void DSLDisk::unregisterForVTSNotifications(Platform::ObserverGroup& observers)
{
    observers.remove(DVDVideoTitleSetChangeNotification);
}

void DSLDisk::postItemNotificationAtEndOfEventLoop(int32_t operation, Tarnelobject* item, DVDVideoTitleSet* vts)
{
    if (!item || !_project)
        return;
    const uint64_t itemID = item->getID();
    const uint64_t vtsID = vts ? vts->getID() : 0;
    Platform::EndOfTurnQueue::instance().perform(
        [this, operation, itemID, vtsID] { _postVTSChangeNotification(operation, itemID, vtsID); },
        kChangeNotificationOrder, this);
}

void DSLDisk::_postVTSChangeNotification(int32_t operation, uint64_t itemID, uint64_t vtsID)
{
    DVDVideoTitleSetArray* folder = videoTitleSetFolder();
    Tarnelobject* item = _project->getObjectByID(itemID);
    if (!folder)
        return;
    QVariantMap info;
    if (operation == 0) {
        DVDVideoTitleSet* vts = item ? folder->videoTitleSetForObject(item) : nullptr;
        if (!vts)
            return;
        info = dictionaryWithOperationValue(0, vts, item, referenceFolderFor(vts, item));
    } else if (operation == 1) {
        // The set that held the item when it was removed; it may have been deleted since.
        auto* vts = dynamic_cast<DVDVideoTitleSet*>(_project->getObjectByID(vtsID));
        if (!vts || folder->findChild(vts) == kNoPosition)
            return;
        // A removed item may be gone by now: its id stands for it then.
        info = dictionaryWithOperationValue(1, vts, item, nullptr);
        if (!item)
            info.insert(VideoTitleSetItemKey, QVariant::fromValue<qulonglong>(itemID));
    } else {
        return;
    }
    MethodsFromInterfaceLayer::getProjectNotificationCenter().postNotification(DVDVideoTitleSetChangeNotification,
                                                                               nullptr, info);
}

void DSLDisk::objectAdded(Tarnelobject* item)
{
    DVDVideoTitleSetArray* folder = videoTitleSetFolder();
    if (DVDVideoTitleSet* vts = folder && item ? folder->getCompatibleVideoTitleSetForObject(item) : nullptr)
        vts->addItem(item);
}

void DSLDisk::objectRemoved(Tarnelobject* item)
{
    DVDVideoTitleSet* vts = vtsForObject(item);
    if (!vts)
        return;
    vts->removeItem(item);
    postItemNotificationAtEndOfEventLoop(1, item, vts);
    _deleteEmptyAutoCreatedVideoTitleSets({vts});
}

void DSLDisk::handleChildAdded(const Platform::Notification& note)
{
    if (!_project)
        return;
    if (Tarnelobject* child = _project->getObjectByID(DVDMessageHelper::getOIDFromChildPropertyInNotification(note)))
        postItemNotificationAtEndOfEventLoop(0, child, nullptr);
}

void DSLDisk::handleChildDeleted(const Platform::Notification& note)
{
    if (!_project)
        return;
    if (Tarnelobject* child = _project->getObjectByID(DVDMessageHelper::getOIDFromChildPropertyInNotification(note)))
        postItemNotificationAtEndOfEventLoop(1, child, vtsForObject(child));
}

// ---- Handlers ----

Tarnelobject* DSLDisk::itemOfProject(const void* sender) const
{
    // The model posts these with its objects as message clients.
    auto* client = static_cast<DVDMessageClient*>(const_cast<void*>(sender));
    return itemOfProject(dynamic_cast<Tarnelobject*>(client));
}

Tarnelobject* DSLDisk::itemOfProject(Tarnelobject* item) const
{
    return item && item->getProject() == _project ? item : nullptr;
}

Tarnelobject* DSLDisk::userInfoItem(const Platform::Notification& note, const QString& key) const
{
    // User-info objects travel as data objects (Tarnelobject*, as void*).
    return note.userInfo.contains(key) ? itemOfProject(static_cast<Tarnelobject*>(note.userInfo.value(key).value<void*>()))
                                       : nullptr;
}

void DSLDisk::_slideshowWillBeConverted(const Platform::Notification& note)
{
    auto* track = itemOfProject(note.object);
    if (!track || (track->getClassID() != eDVDTrack_CLASSID && track->getClassID() != eDVDSlideShow_CLASSID))
        return;
    if (DVDVideoTitleSet* vts = vtsForObject(track))
        vts->removeItem(track);
}

void DSLDisk::handleMenuAudioChanged(const Platform::Notification& note)
{
    if (ignoresChanges() || !note.userInfo.contains(MenuAudioObjectKey))
        return;
    Tarnelobject* menu = userInfoItem(note, MenuAudioObjectKey);
    if (DVDVideoTitleSet* vts = menu ? vtsForObject(menu) : nullptr)
        evaluateObject(menu, vts);
}

void DSLDisk::handleMenuPropertyChanged(const Platform::Notification& note)
{
    if (ignoresChanges() || !note.userInfo.contains(VTSMenuObjectKey))
        return;
    Tarnelobject* item = userInfoItem(note, VTSMenuObjectKey);
    if (!item)
        return;
    DVDVideoTitleSet* vts = vtsForObject(item);
    if (!vts)
        return; // an item outside every title set has nothing to be checked against
    if (note.userInfo.value(VTSMenuPropertyNumberKey).toInt() == kLockPropertyNr)
        vts->lockPropertyChangedForObject(item);
    evaluateObject(item, vts);
}

void DSLDisk::handleForcedRecalculation(const Platform::Notification& note)
{
    if (ignoresChanges())
        return;
    Tarnelobject* item = userInfoItem(note, VideoTitleSetItemKey);
    if (DVDVideoTitleSet* vts = item ? vtsForObject(item) : nullptr)
        evaluateObject(item, vts);
}

void DSLDisk::handleProjectWillClose(const Platform::Notification&)
{
    setEvaluationState(std::make_unique<DSLDiskDiscardEvaluationState>());
    _observationState.reset();
}

void DSLDisk::handleBeginComplexChange(const Platform::Notification&)
{
    if (ignoresChanges())
        return;
    DVDUndoManager* undo = _project->getUndoManager();
    KorrelUndoManager* korrel = undo ? undo->getKorrelUndoManager() : nullptr;
    if (korrel)
        korrel->beginUndoGrouping();
    setEvaluationState(std::make_unique<DSLDiskDeferEvaluationState>(this));
    // Each start queues its own end, so nested starts stay balanced.
    auto& queue = Platform::EndOfTurnQueue::instance();
    queue.perform([this] { handleEndComplexChange(); }, kEndComplexChangeOrder, this);
    // The group opened above is closed whatever happened meanwhile, even when this layer is gone by
    // then (its own entries go with it): a group left open would join every later step to this one.
    // The entry is the undo manager's, which takes its entries back when it goes.
    if (korrel)
        queue.perform([korrel] { korrel->endUndoGrouping(); }, kEndComplexChangeOrder, undo);
}

void DSLDisk::handleEndComplexChange()
{
    // After the project closed, collected work still runs once, and the layer stays discarding.
    if (dynamic_cast<DSLDiskDiscardEvaluationState*>(_evaluationState.get()))
        return;
    if (ignoresChanges()) {
        // Undo and loading restore the title sets themselves: the collected work is dropped.
        _evaluationState = std::make_unique<DSLDiskImmediateEvaluationState>(this);
        return;
    }
    setEvaluationState(std::make_unique<DSLDiskImmediateEvaluationState>(this));
}

void DSLDisk::_handleMenuValidityChanged(const Platform::Notification& note)
{
    if (!_project)
        return;
    Tarnelobject* menu = _project->getObjectByID(DVDMessageHelper::getSourceInNotification(note));
    if (DVDVideoTitleSet* vts = menu ? vtsForObject(menu) : nullptr)
        evaluateObject(menu, vts);
}

void DSLDisk::handleMenuRenderStateChange(const Platform::Notification& note)
{
    if (ignoresChanges())
        return;
    Tarnelobject* menu = itemOfProject(note.object);
    if (DVDVideoTitleSet* vts = menu ? vtsForObject(menu) : nullptr)
        evaluateObject(menu, vts);
}
