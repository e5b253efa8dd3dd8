#include "DataObjects/DVDPropertyTracker.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <algorithm>

namespace {
constexpr int32_t kOrgFileSizeNr = 532;
constexpr int32_t kOrgFileModDateNr = 533;

bool isValid(DVDOID oid)
{
    return oid != 0 && oid != ~DVDOID(0);
}
} // namespace

// ---- The list ----

void DVDPropertyChangeDelegates::addDelegate(std::shared_ptr<DVDPropertyTracker> tracker)
{
    if (tracker)
        mPropertyTrackers.push_back(std::move(tracker));
}

void DVDPropertyChangeDelegates::removeDelegate(const DVDPropertyTracker* tracker)
{
    std::erase_if(mPropertyTrackers, [tracker](const auto& t) { return t.get() == tracker; });
}

void DVDPropertyChangeDelegates::propertyWillChange(DVDProperty* property)
{
    // A copy: a tracker may change the list while it is told.
    const auto trackers = mPropertyTrackers;
    for (const auto& t : trackers)
        t->propertyWillChange(property);
}

void DVDPropertyChangeDelegates::propertyDidChange(DVDProperty* property)
{
    const auto trackers = mPropertyTrackers;
    for (const auto& t : trackers)
        t->propertyDidChange(property);
}

// ---- Asset trackers ----

DVDPropertyTracker_Asset::DVDPropertyTracker_Asset(Tarnelobject* object, DVDProject* project,
                                                   int32_t propertyNameNumber)
    : DVDPropertyTracker(object, project), m_nameNumber(propertyNameNumber)
{
    startObserving();
}

DVDPropertyTracker_Asset::~DVDPropertyTracker_Asset()
{
    stopObserving();
}

void DVDPropertyTracker_Asset::propertyWillChange(DVDProperty* property)
{
    if (property && property->getPropertyNameNumber() == m_nameNumber)
        stopObserving();
}

void DVDPropertyTracker_Asset::propertyDidChange(DVDProperty* property)
{
    if (property && property->getPropertyNameNumber() == m_nameNumber)
        startObserving();
}

void DVDPropertyTracker_Asset::startObserving()
{
    stopObserving();
    Tarnelobject* o = object();
    if (!o)
        return;
    const uint32_t index = o->findPropertyByNameNr(Tarnelobject::kInspectList, m_nameNumber);
    const DVDProperty* p = index == Tarnelobject::kNotFound ? nullptr : o->getProperty(Tarnelobject::kInspectList, index);
    const DVDOID asset = p ? p->currentValueForMessage().toULongLong() : 0;
    if (!isValid(asset))
        return;
    MethodsFromInterfaceLayer ui(*o);
    const bool observing = ui.addDVDObserver(
        m_observers,
        [this](const Platform::Notification& n) {
            if (assetChangedPredicate(n))
                assetChanged(n);
        },
        eMESSAGE_PROPERTY_CHANGED, asset);
    if (observing)
        m_observed = asset;
}

void DVDPropertyTracker_Asset::stopObserving()
{
    m_observers.clear();
    m_observed = 0;
}

bool DVDPropertyTracker_AssetRefresh::assetChangedPredicate(const Platform::Notification& notification) const
{
    const auto message = notification.userInfo.value(QStringLiteral("DVDMessage")).value<DVDMessagePtr>();
    if (!message)
        return false;
    const int32_t nr = message->getPropertyNameNr();
    return nr == kOrgFileSizeNr || nr == kOrgFileModDateNr;
}

void DVDPropertyTracker_NotifyAssetModified::assetChanged(const Platform::Notification& notification)
{
    (void)notification;
    Platform::NotificationCenter::defaultCenter().postNotification(QAVAssociatedAssetWasModifiedNotification,
                                                                   object());
}
