// Property trackers keep derived state of a data object in step with its own properties: the
// object's changeProperty tells its DVDPropertyChangeDelegates list before and after a change,
// and each tracker decides by the property whether it has anything to do.
//
// The asset trackers watch one property whose value is an asset's object id: they observe that
// asset's property-changed messages while the property names it (not during its change) and react
// when a message passes their predicate. DVDPropertyTracker_NotifyAssetModified posts
// "QAVAssociatedAssetWasModifiedNotification" with the tracked object when the asset was
// refreshed from a changed file ("OrgFileSize" 532 or "OrgFileModDate" 533 changed).
//
// Trackers never refuse a change. They hold the object and project without counting them (the
// object owns the list that owns them). Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Runtime/NotificationCenter.h"

#include <cstdint>
#include <memory>
#include <vector>

class DVDProject;
class DVDProperty;
class Tarnelobject;

class DVDPropertyTracker {
public:
    DVDPropertyTracker(Tarnelobject* object, DVDProject* project) : mObject(object), mProject(project) {}
    virtual ~DVDPropertyTracker() = default;
    DVDPropertyTracker(const DVDPropertyTracker&) = delete;
    DVDPropertyTracker& operator=(const DVDPropertyTracker&) = delete;

    Tarnelobject* object() const { return mObject; }
    DVDProject* project() const { return mProject; }
    virtual void propertyWillChange(DVDProperty* property) { (void)property; }
    virtual void propertyDidChange(DVDProperty* property) { (void)property; }

private:
    Tarnelobject* mObject;
    DVDProject* mProject;
};

class DVDPropertyChangeDelegates {
public:
    void addDelegate(std::shared_ptr<DVDPropertyTracker> tracker);
    // Every occurrence.
    void removeDelegate(const DVDPropertyTracker* tracker);
    // Every tracker, in the order they were added.
    void propertyWillChange(DVDProperty* property);
    void propertyDidChange(DVDProperty* property);
    size_t count() const { return mPropertyTrackers.size(); }

private:
    std::vector<std::shared_ptr<DVDPropertyTracker>> mPropertyTrackers;
};

// Watches the property with that name number; its value is an asset id.
class DVDPropertyTracker_Asset : public DVDPropertyTracker {
public:
    DVDPropertyTracker_Asset(Tarnelobject* object, DVDProject* project, int32_t propertyNameNumber);
    ~DVDPropertyTracker_Asset() override;

    void propertyWillChange(DVDProperty* property) override;
    void propertyDidChange(DVDProperty* property) override;
    int32_t watchedProperty() const { return m_nameNumber; }
    // The asset observed now; 0 for none.
    DVDOID observedAsset() const { return m_observed; }

protected:
    // Whether a property-changed notification of the asset calls for assetChanged.
    virtual bool assetChangedPredicate(const Platform::Notification& notification) const
    {
        (void)notification;
        return true;
    }
    virtual void assetChanged(const Platform::Notification& notification) { (void)notification; }

private:
    void startObserving();
    void stopObserving();

    int32_t m_nameNumber;
    DVDOID m_observed = 0;
    Platform::ObserverGroup m_observers{this};
};

class DVDPropertyTracker_AssetRefresh : public DVDPropertyTracker_Asset {
public:
    using DVDPropertyTracker_Asset::DVDPropertyTracker_Asset;

protected:
    // The message names "OrgFileSize" (532) or "OrgFileModDate" (533).
    bool assetChangedPredicate(const Platform::Notification& notification) const override;
};

class DVDPropertyTracker_NotifyAssetModified : public DVDPropertyTracker_AssetRefresh {
public:
    using DVDPropertyTracker_AssetRefresh::DVDPropertyTracker_AssetRefresh;

protected:
    void assetChanged(const Platform::Notification& notification) override;
};
