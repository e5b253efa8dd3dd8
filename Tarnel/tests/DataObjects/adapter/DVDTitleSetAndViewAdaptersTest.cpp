// The small adapters over a real disc: a tile's view info, title sets and their members, the owner
// that shows an object, groups, complex-change requests at the end of the turn, and checksums.
#include "DataObjects/adapter/DVDChecksumInterface.h"
#include "DataObjects/adapter/DVDGroupInterface.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"
#include "DataObjects/adapter/DVDViewInfoInterface.h"
#include "DataObjects/adapter/DVDVisualInterface.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDViewInfo.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DiscStructure/DSLDisk.h"

#include "../ModelTestSupport.h"
#include "../Tracks/TrackTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace track_test;

namespace {

DVDOID childOfClass(const MethodsFromInterfaceLayer& ui, DVDOID parent, int32_t classID)
{
    for (uint32_t i = 0; i < ui.getNumChildren(parent); ++i)
        if (ui.getClassID(ui.getNthChildID(parent, i)) == classID)
            return ui.getNthChildID(parent, i);
    return 0;
}

TEST(DVDViewInfoInterface, SettersMarkTheViewInfoSetExceptTheImage)
{
    InterfaceFixture f;
    DVDViewInfoInterface view(*f.project);
    const DVDOID track = f.track->getID();
    const DVDOID info = view.getViewInfoChildID(track);
    ASSERT_NE(info, 0u);
    EXPECT_FALSE(view.isViewInfoSet(track));

    view.setViewImage(track, QVariant(QStringLiteral("picture")));
    EXPECT_FALSE(view.isViewInfoSet(track));

    view.setViewScreenPosition(track, QPointF(40, 80));
    EXPECT_TRUE(view.isViewInfoSet(track));
    view.setViewSize(track, QPointF(120, 90));
    view.setViewColor(track, 0x00FF8040u);
    view.setViewThumbframeTime(track, 5 * f.second);
    view.setViewAttentionLevel(track, 2);
    EXPECT_EQ(view.getViewScreenPosition(track), QPointF(40, 80));
    EXPECT_EQ(view.getViewSize(track), QPointF(120, 90));
    EXPECT_EQ(view.getViewColor(track), 0x00FF8040u);
    EXPECT_EQ(view.getViewThumbframeTime(track), 5 * f.second);
    EXPECT_EQ(view.getViewAttentionLevel(track), 2u);

    // Only exactly 1 counts as set: a value 2 (from a list that knows it) does not.
    static const SChoiceList kThree[] = {
        {0, "No", "No", 0}, {1, "Yes", "Yes", 0}, {2, "Other", "Other", 0}, {0, nullptr, nullptr, 0}};
    auto* isSet = dynamic_cast<DVDSingleChoiceProperty*>(f.ui->getPropertyByPersname(info, "ViewInfoIsSet"));
    ASSERT_TRUE(isSet);
    isSet->setChoiceList(DVDConstChoiceList::create(kThree, true), 2);
    ASSERT_EQ(isSet->getSelectedItemValue(), 2u);
    EXPECT_FALSE(view.isViewInfoSet(track));
    view.setViewColor(track, 7);
    EXPECT_TRUE(view.isViewInfoSet(track));

    // An item without a view info answers the defaults and takes no change.
    const DVDOID marker = f.track->getMarker(0)->getID();
    ASSERT_EQ(view.getViewInfoChildID(marker), 0u);
    view.setViewColor(marker, 9);
    EXPECT_EQ(view.getViewColor(marker), 0u);
    EXPECT_EQ(view.getViewScreenPosition(marker), QPointF());
    EXPECT_FALSE(view.isViewInfoSet(marker));
}

TEST(DVDGroupInterface, MembersJoinAndLeaveThroughTheirViewInfo)
{
    InterfaceFixture f;
    DVDGroupInterface groups(*f.project);
    DVDViewInfoInterface view(*f.project);
    const DVDOID group = DVDDiskInterface(*f.project).newGroup(~0u);
    ASSERT_NE(group, 0u);
    DVDTrack* second = f.newTrack();
    EXPECT_EQ(groups.getNumGroupObjects(group), 0u);

    groups.addObjectToGroup(group, f.track->getID());
    groups.addObjectToGroup(group, second->getID());
    ASSERT_EQ(groups.getNumGroupObjects(group), 2u);
    EXPECT_EQ(groups.getGroupObjectID(group, 0), view.getViewInfoChildID(f.track->getID()));
    EXPECT_EQ(groups.getGroupObjectID(group, 1), view.getViewInfoChildID(second->getID()));
    EXPECT_EQ(groups.getGroupObjectID(group, 2), 0u);
    EXPECT_EQ(view.getViewGroupID(second->getID()), group);

    groups.removeObjectFromGroup(group, f.track->getID());
    EXPECT_EQ(groups.getNumGroupObjects(group), 1u);
    EXPECT_EQ(view.getViewGroupID(f.track->getID()), 0u);
    // Through the view info's own group setting the same.
    view.setViewGroupID(f.track->getID(), group);
    EXPECT_EQ(groups.getNumGroupObjects(group), 2u);

    // Not a group: nothing, after a report.
    AssertionCapture log;
    EXPECT_EQ(groups.getNumGroupObjects(f.track->getID()), 0u);
    groups.addObjectToGroup(f.track->getID(), second->getID());
    EXPECT_EQ(log.count(), 2);
    EXPECT_EQ(groups.getNumGroupObjects(0), 0u);
}

TEST(DVDVideoTitleSetInterface, MembershipCreationMovesAndLocking)
{
    InterfaceFixture f;
    DVDVideoTitleSetInterface vts(*f.project);
    const DVDOID track = f.track->getID();
    const DVDOID set = vts.videoTitleSetForItem(track);
    ASSERT_NE(set, 0u);
    EXPECT_EQ(vts.numVideoTitleSets(), 1u);
    EXPECT_EQ(vts.videoTitleSetAtIndex(0), set);
    EXPECT_EQ(vts.videoTitleSetIndexForItem(track), 0u);
    EXPECT_TRUE(vts.isItemMemberOfVideoTitleSet(track, set));
    EXPECT_EQ(vts.numVideoTitleSetTracks(set), 1u);
    EXPECT_EQ(vts.videoTitleSetTrackID(set, 0), track);
    EXPECT_EQ(vts.videoTitleSetTrackArray(set), std::vector<DVDOID>{track});
    EXPECT_EQ(vts.numVideoTitleSetMenus(set), 0u);
    // The reference folder holds a reference that names the track.
    const DVDOID references = vts.trackOIDReferenceArrayForVideoTitleSet(set);
    ASSERT_NE(references, 0u);
    EXPECT_EQ(vts.referenceOID(vts.OIDReferenceOfArray(references, 0)), track);
    EXPECT_EQ(vts.OIDReferenceOfArray(references, 1), 0u);
    EXPECT_EQ(vts.referenceOID(track), 0u);
    EXPECT_TRUE(vts.videoTitleSetSpec(set));
    // The set compiles with its track's description.
    const DVDTrackSpecPtr trackSpec = vts.videoTitleSetTrackSpec(set);
    const DVDTrackSpecPtr ownSpec = f.track->getTrackSpec();
    ASSERT_TRUE(trackSpec);
    ASSERT_TRUE(ownSpec);
    EXPECT_EQ(trackSpec->displayAspectRatio(), ownSpec->displayAspectRatio());
    EXPECT_EQ(trackSpec->audioSpecArray().size(), ownSpec->audioSpecArray().size());

    // A second set, moved to the front.
    ASSERT_TRUE(vts.canAddVideoTitleSet());
    const DVDOID added = vts.createVideoTitleSet();
    ASSERT_NE(added, 0u);
    EXPECT_EQ(vts.numVideoTitleSets(), 2u);
    EXPECT_TRUE(vts.moveVideoTitleSet(added, 0));
    EXPECT_EQ(vts.videoTitleSetAtIndex(0), added);
    EXPECT_EQ(vts.videoTitleSetIndexForItem(track), 1u);
    EXPECT_FALSE(vts.isItemMemberOfVideoTitleSet(track, added));
    EXPECT_TRUE(vts.videoTitleSetSpec(added));
    EXPECT_FALSE(vts.videoTitleSetTrackSpec(added)) << "a set without tracks has no track spec";

    // Sets up to the standard's maximum, then no more.
    while (vts.canAddVideoTitleSet())
        ASSERT_NE(vts.createVideoTitleSet(), 0u) << vts.numVideoTitleSets();
    EXPECT_EQ(vts.numVideoTitleSets(), f.disk->getDVDStandard()->maxVTSCount());
    EXPECT_EQ(vts.createVideoTitleSet(), 0u);
    Platform::EndOfTurnQueue::instance().drain();
    DVDErrorContext::currentErrorContext().clear();

    // A missing set answers nothing.
    EXPECT_EQ(vts.numVideoTitleSetTracks(0), 0u);
    EXPECT_EQ(vts.videoTitleSetTrackID(track, 0), 0u);
    EXPECT_FALSE(vts.videoTitleSetSpec(0));
    EXPECT_EQ(vts.getMenuDomainSize(0), 0u);

    // Locking, and the recalculation asked for a locked item only.
    int posted = 0;
    const void* poster = nullptr;
    auto postedObservation = MethodsFromInterfaceLayer::getProjectNotificationCenter().addObserver(
        &posted, DVDVTSRecalculationNotifcation, nullptr, [&](const Platform::Notification& note) {
            ++posted;
            poster = note.userInfo.value(VideoTitleSetItemKey).value<void*>();
        });
    EXPECT_FALSE(vts.isItemLockedToVideoTitleSet(track));
    vts.resetVideoTitleSetWithObject(track);
    EXPECT_EQ(posted, 0);
    vts.lockItemToVideoTitleSet(track, true);
    EXPECT_TRUE(vts.isItemLockedToVideoTitleSet(track));
    vts.resetVideoTitleSetWithObject(track);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(poster, static_cast<const void*>(static_cast<Tarnelobject*>(f.track)));
    postedObservation.reset();
}

TEST(DVDVisualInterface, OwnerByClass)
{
    InterfaceFixture f;
    DVDVisualInterface visual(*f.project);
    DVDDiskInterface disc(*f.project);
    const DVDOID track = f.track->getID();
    const DVDOID slideshow = disc.newTrack(~0u, true);
    ASSERT_EQ(f.ui->getClassID(slideshow), eDVDSlideShow_CLASSID);
    const DVDOID menu = disc.newMenu(~0u);
    ASSERT_NE(menu, 0u);
    const DVDOID buttons = childOfClass(*f.ui, menu, eDVDButtonFolder_CLASSID);
    const DVDOID language = disc.getDiskLanguageID(0);
    DVDTrackInterface tracks(*f.project);
    const DVDOID story = tracks.newTrackStory(track);
    ASSERT_NE(story, 0u);

    const struct {
        DVDOID oid;
        DVDOID owner;
    } cases[] = {
        {track, track},
        {slideshow, slideshow},
        {menu, menu},
        {buttons, menu},
        {f.track->getMarker(0)->getID(), track},
        {tracks.getTrackAudioStreamID(track, 0), track},
        {tracks.getTrackVideoStreamID(track, 0), track},
        {tracks.getSubtitleStreamFolderID(track), track},
        {story, track},
        {tracks.getVideoStreamFolderID(slideshow), slideshow},
        {language, 0},
        {0, 0},
        {~0ull, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(visual.visualObjectIDFor(c.oid), c.owner) << c.oid << " class " << f.ui->getClassID(c.oid);
    EXPECT_NE(buttons, 0u);

    AssertionCapture log;
    ASSERT_TRUE(tracks.setTrackAspectRatio(track, 2));
    EXPECT_EQ(visual.getAspectRatio(track), 2);
    EXPECT_EQ(log.count(), 0);
    // An object that shows nothing: 0 after a report.
    EXPECT_EQ(visual.getAspectRatio(f.track->getMarker(0)->getID()), 0);
    EXPECT_EQ(log.count(), 1);
    EXPECT_EQ(visual.getAspectRatio(0), 0);
}

TEST(DVDNotificationInterface, EndOfComplexChangeRequestsRunOnceInOrderUnlessCancelled)
{
    InterfaceFixture f;
    DVDNotificationInterface notes(*f.project);
    std::vector<std::string> ran;
    int target = 0, other = 0;
    const int argument = 7;
    // Later work of the same turn (the project's own end of a complex change is order 1001).
    Platform::EndOfTurnQueue::instance().perform([&] { ran.push_back("late"); }, 1001);
    Platform::EndOfTurnQueue::instance().perform([&] { ran.push_back("untargeted"); }, 1002);
    notes.requestForEndOfComplexChangeNotification(&target, "update", &argument, [&](const void* a) {
        ran.push_back(a == &argument ? "update(7)" : "update(?)");
    });
    // The same request again is not queued twice.
    notes.requestForEndOfComplexChangeNotification(&target, "update", &argument, [&](const void*) { ran.push_back("twice"); });
    notes.requestForEndOfComplexChangeNotification(&target, "cancelled", nullptr, [&](const void*) { ran.push_back("cancelled"); });
    notes.requestForEndOfComplexChangeNotification(&other, "all", nullptr, [&](const void*) { ran.push_back("other"); });
    notes.requestForEndOfComplexChangeNotification(&other, "gone", nullptr, [&](const void*) { ran.push_back("other2"); });
    EXPECT_TRUE(notes.hasRequestForEndOfComplexChangeNotification(&target, "update", &argument));
    EXPECT_FALSE(notes.hasRequestForEndOfComplexChangeNotification(&target, "update", nullptr));
    notes.cancelRequestForEndOfComplexChangeNotification(&target, "cancelled", nullptr);
    notes.cancelAllRequests(&other);
    // No target names no request: work queued without one stays.
    notes.cancelAllRequests(nullptr);
    EXPECT_TRUE(ran.empty());
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"update(7)", "late", "untargeted"}));
    EXPECT_FALSE(notes.hasRequestForEndOfComplexChangeNotification(&target, "update", &argument));
}

TEST(DVDNotificationInterface, ObserversHearTheProjectsComplexChange)
{
    InterfaceFixture f;
    DVDNotificationInterface notes(*f.project);
    int heard = 0;
    Platform::ObserverGroup heardObservers(&heard);
    ASSERT_NE(
        notes.addObserverForComplexChangeNotification(heardObservers, [&](const Platform::Notification&) { ++heard; }),
        0u);
    notes.sendComplexChangeNotification();
    Platform::EndOfTurnQueue::instance().drain();
    notes.sendComplexChangeNotification(f.track->getID());
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(heard, 2);
    notes.removeObserverForComplexChangeNotification(heardObservers);
    notes.sendComplexChangeNotification();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(heard, 2);
}

TEST(DVDChecksumInterface, ChangesWithWhatTheTrackShowsOnly)
{
    InterfaceFixture f;
    DVDChecksumInterface checksums(*f.project);
    DVDTrackInterface tracks(*f.project);
    const DVDOID track = f.track->getID();
    const uint64_t before = checksums.generateTrackCheckSum(track);
    EXPECT_EQ(checksums.generateTrackCheckSum(track), before);
    // Name and web link are not shown.
    tracks.setTrackName(track, "Renamed");
    tracks.setTrackAccessName(track, "Site");
    EXPECT_EQ(checksums.generateTrackCheckSum(track), before);
    // Caption fields and markers are.
    tracks.setLine21TopFieldSwitch(track, !tracks.getLine21TopFieldSwitch(track));
    const uint64_t captions = checksums.generateTrackCheckSum(track);
    EXPECT_NE(captions, before);
    ASSERT_NE(f.addMarker(10 * f.second), nullptr);
    EXPECT_NE(checksums.generateTrackCheckSum(track), captions);

    // Generic lists: equal content equal sums.
    const QVariantList list{1, QStringLiteral("two"), 3.5};
    EXPECT_EQ(checksums.generateGenericCheckSum(list), checksums.generateGenericCheckSum(QVariantList{1, "two", 3.5}));
    EXPECT_NE(checksums.generateGenericCheckSum(list), checksums.generateGenericCheckSum(QVariantList{1, "two", 3.25}));
    // A file's sum follows its content's identity.
    const QString path = f.dir.filePath("sum.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    const uint64_t fileSum = DVDChecksumInterface::generateFilePathCheckSum(path);
    EXPECT_EQ(DVDChecksumInterface::generateFilePathCheckSum(path), fileSum);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("defg");
    file.close();
    EXPECT_NE(DVDChecksumInterface::generateFilePathCheckSum(path), fileSum);
}

} // namespace
