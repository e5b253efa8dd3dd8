// DSLDisk: keeps the allocation of menus, tracks, slideshows and scripts to video title sets in
// step with the project while the author edits. New items join a title set that suits them,
// removed items leave theirs, a title set whose shared attributes change is checked again (its
// unlocked items move to a set that suits them), automatically created title sets are deleted once
// empty, and every change of title sets is announced by "VideoTitleSetChangeNotification".
//
// One layer per disc, owned by the disc root. Two exchangeable states steer it: the observation
// state (present while the layer follows edits) and the evaluation state, which carries out a
// requested evaluation at once, collects it until a grouped change ends, or drops it after the
// project announced that it closes.
//
//   DSLDisk* layer = disk->getDVDSpecificationLayerDisk();
//   layer->stopObserving();   // while a converter applies the disc's own settings
//   ...
//   layer->startObserving();
#pragma once

#include "Runtime/NotificationCenter.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class DSLDisk;
class DVDDisk;
class DVDOIDReferenceArray;
class DVDProject;
class DVDVideoTitleSet;
class DVDVideoTitleSetArray;
class Tarnelobject;

// The change notification: no sender, posted on the project notification centre.
extern const QString DVDVideoTitleSetChangeNotification; // "VideoTitleSetChangeNotification"
extern const QString VideoTitleSetOperationKey;          // 0 item added, 1 item removed, 2 title sets updated
extern const QString VideoTitleSetItemKey;               // the item (Tarnelobject*, as void*)
extern const QString VideoTitleSetSetKey;                // list of title sets (DVDVideoTitleSet*, as void*)
extern const QString VideoTitleSetReferenceArrayKey;     // the title set's reference folder of the item's kind
// Names of notifications the layer follows besides the title sets' own (their posters may keep
// constants of their own with the same texts).
namespace DSLDiskObserved {
extern const QString VTSMenuAudioChangedNotification;          // "MenuAudioObjectKey" = the menu
extern const QString VTSRecalculationNotification;             // "VideoTitleSetItemKey" = the item
extern const QString DVDMenuRenderedStateDidChangeNotification; // sender: the menu
extern const QString MenuAudioObjectKey;
} // namespace DSLDiskObserved

// What a requested evaluation becomes.
class DSLDiskEvaluationState {
public:
    virtual ~DSLDiskEvaluationState() = default;
    // An item or none, a title set or none.
    virtual void evaluate(Tarnelobject* item, DVDVideoTitleSet* vts) = 0;
    // The state is being replaced: deferred work is carried out now.
    virtual void finish() {}
};

// What attaching and detaching an item does while the layer observes.
class DSLDiskObservationState {
public:
    virtual ~DSLDiskObservationState() = default;
    virtual void assignToVTS(Tarnelobject* item) = 0;
    virtual void dismissFromVTS(Tarnelobject* item) = 0;
};

class DSLDiskImmediateEvaluationState : public DSLDiskEvaluationState {
public:
    explicit DSLDiskImmediateEvaluationState(DSLDisk* dslDisk) : _dslDisk(dslDisk) {}
    void evaluate(Tarnelobject* item, DVDVideoTitleSet* vts) override;

private:
    DSLDisk* _dslDisk;
};

// Collects items and title sets (by object id, so that an object deleted meanwhile is skipped) and
// evaluates each once when it is replaced.
class DSLDiskDeferEvaluationState : public DSLDiskEvaluationState {
public:
    explicit DSLDiskDeferEvaluationState(DSLDisk* dslDisk) : _dslDisk(dslDisk) {}
    void evaluate(Tarnelobject* item, DVDVideoTitleSet* vts) override;
    void finish() override;
    size_t numberOfModifiedObjects() const { return _modifiedObjects.size(); }
    size_t numberOfModifiedVTSs() const { return _modifiedVTSs.size(); }

private:
    std::vector<uint64_t> _modifiedObjects; // in order of first request
    std::vector<uint64_t> _modifiedVTSs;
    DSLDisk* _dslDisk;
};

class DSLDiskDiscardEvaluationState : public DSLDiskEvaluationState {
public:
    void evaluate(Tarnelobject*, DVDVideoTitleSet*) override {}
};

// The only observation state: registers the layer's handlers when made, removes them when destroyed.
class DSLDiskObserving : public DSLDiskObservationState {
public:
    explicit DSLDiskObserving(DSLDisk* dslDisk);
    ~DSLDiskObserving() override;
    DSLDiskObserving(const DSLDiskObserving&) = delete;
    DSLDiskObserving& operator=(const DSLDiskObserving&) = delete;
    void assignToVTS(Tarnelobject* item) override;
    void dismissFromVTS(Tarnelobject* item) override;
    size_t numberOfRegistrations() const { return m_observers.count(); }

private:
    DSLDisk* _dslDisk;
    Platform::ObserverGroup m_observers;
};

// Process-wide counters of one walk over title sets, logged to the instrument "VTS Allocation".
class UnlockedObjectCounter {
public:
    static void startMeasurement();
    static void increaseObjectMovedCount();
    static void increaseObjectEvaluatedCount();
    static void endMeasurement();
    static uint32_t objectsMoved();
    static uint32_t objectsEvaluated();
};

class DSLDisk {
public:
    // Keeps the disc's project; without one the layer has no states and does nothing.
    explicit DSLDisk(DVDDisk* disk);
    ~DSLDisk();
    DSLDisk(const DSLDisk&) = delete;
    DSLDisk& operator=(const DSLDisk&) = delete;

    DVDProject* project() const { return _project; }
    void startObserving();
    void stopObserving();
    bool isObserving() const { return _observationState != nullptr; }
    DSLDiskEvaluationState* evaluationState() const { return _evaluationState.get(); }
    // The old state finishes its work after the new one is in place, so that evaluations that
    // work requests reach the new state.
    void setEvaluationState(std::unique_ptr<DSLDiskEvaluationState> state);

    // ---- Allocation (no effect while not observing) ----
    void assignToVTS(Tarnelobject* item);
    void dismissFromVTS(Tarnelobject* item);

    // ---- Evaluation and questions ----
    void evaluateObject(Tarnelobject* item, DVDVideoTitleSet* vts);
    // After a property of a locked item changed: 0 title set updated, 1 unlocked, 2 cancelled
    // (the caller restores the value), 3 nothing to do.
    int32_t evaluatePropertyChanged(Tarnelobject* item);
    // The item-moved question: 0 move, lock and update the target, 2 leave it, 3 move and lock.
    int32_t evaluateItemMoved(Tarnelobject* item, DVDVideoTitleSet* target = nullptr);
    void standardChangedTo(int32_t standard);
    void buildVideoTitleSetHierarchyForOldProject();
    DVDVideoTitleSet* vtsForObject(const Tarnelobject* item) const;
    void addObject(Tarnelobject* item, DVDVideoTitleSet* vts);
    void removeObjectFromMap(Tarnelobject* item);

    // ---- Notifications ----
    // None: nothing; a list (maybe empty): the operation-2 notification now.
    void postUpdateVideoTitleSetNotificationWithSet(const std::vector<DVDVideoTitleSet*>* sets);
    // The same at the end of the current turn.
    void postUpdateVTSNotificationWithSetAtEndOfEventLoop(const std::vector<DVDVideoTitleSet*>* sets);
    static void registerForVTSNotifications(Platform::ObserverGroup& observers, Platform::NotificationHandler handler);
    static void unregisterForVTSNotifications(Platform::ObserverGroup& observers);
    void objectAdded(Tarnelobject* item);
    void objectRemoved(Tarnelobject* item);
    void handleChildAdded(const Platform::Notification& note);
    void handleChildDeleted(const Platform::Notification& note);

    // ---- Handlers (registered by the observing state) ----
    void _slideshowWillBeConverted(const Platform::Notification& note);
    void handleMenuAudioChanged(const Platform::Notification& note);
    void handleMenuPropertyChanged(const Platform::Notification& note);
    void handleForcedRecalculation(const Platform::Notification& note);
    void handleProjectWillClose(const Platform::Notification& note);
    void handleBeginComplexChange(const Platform::Notification& note);
    void handleEndComplexChange();
    void _handleMenuValidityChanged(const Platform::Notification& note);
    void handleMenuRenderStateChange(const Platform::Notification& note);

    // ---- The algorithm's steps ----
    void _evaluateObject(Tarnelobject* item, DVDVideoTitleSet* vts);
    std::vector<DVDVideoTitleSet*> _evaluateUnlockedItem(Tarnelobject* item, DVDVideoTitleSet* vts);
    std::vector<DVDVideoTitleSet*> _evaluateUnlockedItemsInVideoTitleSet(DVDVideoTitleSet* vts);
    std::vector<DVDVideoTitleSet*> _evaluateUnlockedItemsWithVTSRange(uint32_t start, uint32_t length);
    std::vector<DVDVideoTitleSet*> _evaluateUnlockedItemsInSetOfVideoTitleSets(
        const std::vector<DVDVideoTitleSet*>& sets);
    std::vector<DVDVideoTitleSet*> _deleteEmptyAutoCreatedVideoTitleSets(const std::vector<DVDVideoTitleSet*>& sets);
    std::vector<Tarnelobject*> _arrayOfLockedObjectsWithExtendedCompatibilityInVTS(DVDVideoTitleSet* vts) const;
    Tarnelobject* _objectWithHighestCompatibilityInVTS(DVDVideoTitleSet* vts) const;

    DVDVideoTitleSetArray* videoTitleSetFolder() const;

    // Queues the operation-0 (added) or operation-1 (removed, with the set that held the item)
    // notification for the end of the turn.
    void postItemNotificationAtEndOfEventLoop(int32_t operation, Tarnelobject* item, DVDVideoTitleSet* vts);

private:
    void _postVTSChangeNotification(int32_t operation, uint64_t itemID, uint64_t vtsID);
    bool ignoresChanges() const;
    Tarnelobject* itemOfProject(const void* sender) const;
    Tarnelobject* itemOfProject(Tarnelobject* item) const;
    Tarnelobject* userInfoItem(const Platform::Notification& note, const QString& key) const;

    DVDProject* _project = nullptr;
    std::unique_ptr<DSLDiskEvaluationState> _evaluationState;
    std::unique_ptr<DSLDiskObservationState> _observationState;
};
