// Property trackers: the list tells its trackers in order, and the asset-refresh tracker follows
// the asset its property names, posting the asset-modified notification only when that asset is
// refreshed from a changed file.
#include "DataObjects/DVDPropertyTracker.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Tracks/ClipTestSupport.h"

namespace {

// A data object that keeps a tracker list, as menus and tracks do: "Asset" holds an asset id.
class TrackedObject : public Tarnelobject {
public:
    bool init(DVDProject* project, Tarnelobject* parent)
    {
        if (!Tarnelobject::init(project, QStringLiteral("Tracked"), parent, true, true))
            return false;
        addULIntegerInspPropertyNr(DVDClip::kAssetNr, 0);
        return true;
    }
    bool changeProperty(DVDProperty* property, DVDMessage* message) override
    {
        delegates.propertyWillChange(property);
        const bool changed = Tarnelobject::changeProperty(property, message);
        if (changed)
            delegates.propertyDidChange(property);
        return changed;
    }
    DVDPropertyChangeDelegates delegates;
};

class RecordingTracker : public DVDPropertyTracker {
public:
    RecordingTracker(std::vector<std::string>& log, std::string name)
        : DVDPropertyTracker(nullptr, nullptr), m_log(log), m_name(std::move(name))
    {
    }
    void propertyWillChange(DVDProperty*) override { m_log.push_back(m_name + " will"); }
    void propertyDidChange(DVDProperty*) override { m_log.push_back(m_name + " did"); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

} // namespace

TEST(DVDPropertyChangeDelegates, TellsTrackersInOrderAndForgetsRemovedOnes)
{
    std::vector<std::string> log;
    DVDPropertyChangeDelegates list;
    auto a = std::make_shared<RecordingTracker>(log, "a");
    auto b = std::make_shared<RecordingTracker>(log, "b");
    list.addDelegate(a);
    list.addDelegate(b);
    list.addDelegate(a);
    list.propertyWillChange(nullptr);
    list.propertyDidChange(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a will", "b will", "a will", "a did", "b did", "a did"}));
    list.removeDelegate(a.get());
    EXPECT_EQ(list.count(), 1u);
}

TEST(DVDPropertyTracker, AssetRefreshFollowsTheAssetTheProperyNames)
{
    ClipFixture f;
    auto tracked = std::make_shared<TrackedObject>();
    ASSERT_TRUE(tracked->init(f.project.get(), f.disk));
    f.disk->createAndAddChildProperty(tracked);
    auto first = f.asset(DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 1000);
    auto second = f.asset(DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 1000);
    MethodsFromInterfaceLayer ui(*f.project);
    ASSERT_TRUE(ui.setUInt64Property(tracked->getID(), QStringLiteral("Asset"), first->getID()));

    auto tracker = std::make_shared<DVDPropertyTracker_NotifyAssetModified>(tracked.get(), f.project.get(),
                                                                           DVDClip::kAssetNr);
    tracked->delegates.addDelegate(tracker);
    EXPECT_EQ(tracker->observedAsset(), first->getID());
    int notes = 0;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        &notes, QAVAssociatedAssetWasModifiedNotification, tracked.get(),
        [&](const Platform::Notification&) { ++notes; });
    const auto refresh = [&](DVDAsset* asset, uint64_t size) {
        ASSERT_TRUE(ui.setUInt64Property(asset->getID(), QStringLiteral("OrgFileSize"), size));
        Platform::EndOfTurnQueue::instance().drain();
    };

    refresh(first.get(), 10);
    EXPECT_EQ(notes, 1);
    // Another property of the asset (its name) is no refresh.
    first->setNameForInterface(QStringLiteral("Renamed"));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(notes, 1);

    // Now the property names the second asset: the first one's refreshes are no concern.
    ASSERT_TRUE(ui.setUInt64Property(tracked->getID(), QStringLiteral("Asset"), second->getID()));
    EXPECT_EQ(tracker->observedAsset(), second->getID());
    refresh(first.get(), 20);
    EXPECT_EQ(notes, 1);
    refresh(second.get(), 30);
    EXPECT_EQ(notes, 2);

    // No asset: nothing observed.
    ASSERT_TRUE(ui.setUInt64Property(tracked->getID(), QStringLiteral("Asset"), 0));
    EXPECT_EQ(tracker->observedAsset(), 0u);
    refresh(second.get(), 40);
    EXPECT_EQ(notes, 2);
    token.reset();
}
