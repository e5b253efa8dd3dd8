// The disc adapter on a real disc: settings through the core (saved in the project bundle, read
// with plistutil, undone and redone), derived values, collections and jump-target locators.
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Tools/DVDBitset.h"

#include "../DiscTestSupport.h"
#include "../ModelTestSupport.h"
#include "../PlistutilSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The disc's saved properties in a bundle saved now.
QVariantMap savedDiscProperties(DVDProjectStore& store, const QString& bundle)
{
    EXPECT_TRUE(store.saveProjectData(bundle));
    return plistutilRead(store.getPath() + "/Contents/Resources/ObjectDataB")
        .toMap()
        .value("Disk")
        .toMap()
        .value("Properties")
        .toMap();
}

TEST(DVDDiskInterface, ASettingChangedThroughTheAdapterIsSavedUndoneAndRedone)
{
    DiscFixture f;
    DVDProjectStore store(*f.project);
    QTemporaryDir dir;
    const QString bundle = dir.filePath("Settings");
    DVDDiskInterface disc(*f.project);
    ASSERT_EQ(disc.getDiskID(), f.disk->getID());
    ASSERT_TRUE(disc.isNTSC());

    // Two changes that are to undo as one step go inside one undo frame.
    DVDUndoManager* undo = f.project->getUndoManager();
    const uint32_t frame = undo->openUndoFrame("Disc settings");
    disc.setDiskProviderID("ACME-42");
    EXPECT_TRUE(disc.setNTSC(0));
    undo->closeUndoFrame(frame);
    EXPECT_EQ(disc.getDiskProviderID(), "ACME-42");
    EXPECT_FALSE(disc.isNTSC());
    QVariantMap saved = savedDiscProperties(store, bundle);
    EXPECT_TRUE(saved.value("ProviderID").toString().contains("ACME-42"));
    const QString pal = saved.value("VideoStandard").toString();

    f.undoLastTurn();
    EXPECT_TRUE(disc.isNTSC());
    EXPECT_EQ(disc.getDiskProviderID(), "");
    saved = savedDiscProperties(store, bundle);
    EXPECT_NE(saved.value("VideoStandard").toString(), pal);
    EXPECT_FALSE(saved.value("ProviderID").toString().contains("ACME-42"));
    EXPECT_EQ(f.undo->undoCount(), 0u);

    f.undo->redo();
    EXPECT_FALSE(disc.isNTSC());
    EXPECT_EQ(disc.getDiskProviderID(), "ACME-42");
    saved = savedDiscProperties(store, bundle);
    EXPECT_EQ(saved.value("VideoStandard").toString(), pal);
    EXPECT_TRUE(saved.value("ProviderID").toString().contains("ACME-42"));
}

TEST(DVDDiskInterface, EachSetterOutsideAFrameIsItsOwnUndoStep)
{
    DiscFixture f;
    DVDDiskInterface disc(*f.project);
    disc.setDiskProviderID("ACME-42");
    EXPECT_TRUE(disc.setNTSC(0));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(f.undo->undoCount(), 2u);

    // The last change is taken back first, the provider with the next step.
    f.undo->undo();
    EXPECT_TRUE(disc.isNTSC());
    EXPECT_EQ(disc.getDiskProviderID(), "ACME-42");
    f.undo->undo();
    EXPECT_EQ(disc.getDiskProviderID(), "");
    f.undo->redo();
    f.undo->redo();
    EXPECT_EQ(disc.getDiskProviderID(), "ACME-42");
    EXPECT_FALSE(disc.isNTSC());
}

TEST(DVDDiskInterface, ValuesThatFollowTheVideoSystem)
{
    DiscFixture f;
    DVDDiskInterface disc(*f.project);
    struct Row {
        uint64_t standard;
        uint64_t ticks, vobu;
        uint32_t still;
    };
    for (const Row& r : {Row{1, 27027000, 13513500, 480}, Row{0, 27000000, 12960000, 576}}) {
        SCOPED_TRACE(r.standard);
        EXPECT_TRUE(disc.setNTSC(r.standard));
        EXPECT_TRUE(disc.setNTSC(r.standard)); // already so: still true
        EXPECT_EQ(disc.getDVDTimePerSecond(), r.ticks);
        EXPECT_EQ(disc.getDVDMinVOBUTime(), r.vobu);
        EXPECT_EQ(disc.getDiskVertStillImageSize(), r.still);
        EXPECT_EQ(disc.getFileVersion(), 0u);
        EXPECT_FALSE(disc.isDiskAccessTextData());
    }
    EXPECT_NE(disc.getDVDStandard(), nullptr);

    // A client of a project without a disc: defaults, and changes do nothing.
    auto empty = DVDProject::createProject();
    DVDDiskInterface none(*empty);
    EXPECT_EQ(none.getDiskID(), 0u);
    EXPECT_EQ(none.getDVDTimePerSecond(), 0u);
    EXPECT_FALSE(none.setNTSC(1));
    EXPECT_EQ(none.locateObject(DVDDiskInterface::kStopTarget), nullptr);
    none.setDiskProviderID("nobody");
}

TEST(DVDDiskInterface, LocatorsOfPseudoTargetsAndFolderChildren)
{
    DiscFixture f;
    DVDDiskInterface disc(*f.project);
    struct Row {
        DVDOID oid;
        int32_t type;
    };
    for (const Row& r : {Row{0, DVDObjectLocator::kNothing}, Row{0xFFFFFF00u, DVDObjectLocator::kStop},
                         Row{0xFFFFFF01u, DVDObjectLocator::kReturn},
                         Row{f.disk->getID() + 5000, DVDObjectLocator::kNothing},
                         Row{f.disk->getID(), DVDObjectLocator::kNothing}}) {
        const auto locator = disc.locateObject(r.oid);
        ASSERT_NE(locator, nullptr);
        EXPECT_EQ(locator->getType(), r.type) << std::hex << r.oid;
        EXPECT_EQ(locator->getMenuIndex(), 0u);
    }
    // A language is no jump target; the data object of a language sits in the language folder.
    const DVDOID language = disc.getDiskLanguageID(0);
    ASSERT_NE(language, 0u);
    EXPECT_EQ(disc.locateObject(language)->getType(), DVDObjectLocator::kNothing);
    EXPECT_EQ(disc.getCurrentLanguage(), language);
    uint32_t index = 99;
    EXPECT_EQ(disc.getCurrentLanguageAndIndex(&index), language);
    EXPECT_EQ(index, 0u);
}

TEST(DVDDiskInterface, TargetsAndTheItemsOfTheDisc)
{
    DiscFixture f;
    DVDDiskInterface disc(*f.project);
    const DVDOID language = disc.getDiskLanguageID(0);
    // Only objects are stored: the pseudo-targets and unknown ids clear the setting.
    disc.setDiskTitleTarget(language);
    EXPECT_EQ(disc.getDiskTitleTarget(), language);
    disc.setDiskTitleTarget(DVDDiskInterface::kStopTarget);
    EXPECT_EQ(disc.getDiskTitleTarget(), 0u);

    auto regions = DVDBitset::createDVDBitsetWithBits(0x5);
    disc.setDiskRegionCode(regions);
    const auto back = disc.getDiskRegionCode();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->get(0) && !back->get(1) && back->get(2));

    // An item without a parent, or one that is not there, is not deleted and nothing is sent.
    EXPECT_FALSE(disc.deleteItemWithOID(f.disk->getID()));
    EXPECT_FALSE(disc.deleteItemWithOID(f.disk->getID() + 5000));
    EXPECT_EQ(disc.getNumDiskTracks(), 0u);
    EXPECT_EQ(disc.getDiskGlobalTrackID(0), 0u);
}

TEST(DVDDiskInterface, TheFirstPlayStreamsTravelAsOneWord)
{
    DiscFixture f;
    DVDDiskInterface disc(*f.project);
    EXPECT_EQ(disc.getDiskInitialStreamSettings(), 0u);
    // Audio stream 2, subtitle stream 4 shown, angle 2; the bits above the word are dropped.
    disc.setDiskInitialStreamSettings(0x1E263u);
    EXPECT_EQ(disc.getDiskInitialStreamSettings(), 0xE263u);
    EXPECT_EQ(f.disk->getSetAudioStreamTo(), 2u);
    EXPECT_EQ(f.disk->getSetSubtitleStreamTo(), 4u);
    EXPECT_TRUE(f.disk->getSetSubtitleOnOff());
    EXPECT_EQ(f.disk->getSetAngleTo(), 2u);
    // Audio alone: the other streams are left as they are at first play.
    disc.setDiskInitialStreamSettings(0x4000u);
    EXPECT_EQ(disc.getDiskInitialStreamSettings(), 0x4000u);
    EXPECT_EQ(f.disk->getSetSubtitleStreamTo(), 0u);
    EXPECT_EQ(f.disk->getSetAngleTo(), 0u);
}

TEST(DVDDiskInterface, TheTitleLimitCountsTracksTheirStoriesAndSlideshows)
{
    DiscFixture f;
    DVDDiskInterface disc(*f.project);
    EXPECT_EQ(disc.getNumDiskTracksStoriesAndSlideshows(), 0u);
    const DVDOID track = disc.newTrack(~0u, false);
    ASSERT_TRUE(isValidOID(track));
    ASSERT_TRUE(isValidOID(disc.newTrack(~0u, false)));
    ASSERT_TRUE(isValidOID(disc.newTrack(~0u, true)));
    ASSERT_TRUE(isValidOID(DVDTrackInterface(*f.project).newTrackStory(track)));
    EXPECT_EQ(disc.getNumDiskTitles(), 3u);
    EXPECT_EQ(disc.getNumDiskTracksStoriesAndSlideshows(), 4u);
}

TEST(DVDDiskInterface, TheAssetFoldersOfTheDiscOrOfTheProject)
{
    DiscFixture f;
    DVDDiskInterface disc(*f.project);
    const auto* top = dynamic_cast<const DVDAssetArray*>(f.disk->getDVDAssetArray());
    ASSERT_NE(top, nullptr);
    struct Case {
        const char* folder;
        DVDOID (DVDDiskInterface::*get)(DVDOID) const;
        const Tarnelobject* expected;
    };
    const Case cases[] = {
        {"main", &DVDDiskInterface::getMainAssetFolder, top->getMainAssetArray()},
        {"program's shapes", &DVDDiskInterface::getCoreShapeAssetFolder, top->getCoreShapeAssetArray()},
        {"user's shapes", &DVDDiskInterface::getUserShapeAssetFolder, top->getUserShapeAssetArray()},
        {"project's shapes", &DVDDiskInterface::getProjectShapeAssetFolder, top->getProjectShapeAssetArray()},
        {"program's patches", &DVDDiskInterface::getPatchShapeAssetFolder, top->getCorePatchAssetArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_NE(c.expected, nullptr);
        EXPECT_EQ((disc.*c.get)(disc.getDiskID()), c.expected->getID());
        EXPECT_EQ((disc.*c.get)(f.project->getID()), c.expected->getID());
        // Any other object has no asset folders.
        EXPECT_EQ((disc.*c.get)(disc.getDiskLanguageID(0)), 0u);
        EXPECT_EQ((disc.*c.get)(0), 0u);
    }
    EXPECT_FALSE(disc.containsMissingAssetsInUse());
}

TEST(DVDDiskInterface, AnObjectMadeAndThenAddedIsOneUndoStep)
{
    // Each kind added at the end and, on another disc, moved to the front: one undo takes out
    // all of it, one redo puts the object back where it was added.
    struct Kind {
        const char* what;
        DVDOID (DVDDiskInterface::*create)();
        void (DVDDiskInterface::*add)(DVDOID, uint32_t);
        uint32_t (DVDDiskInterface::*count)() const;
        uint32_t (DVDDiskInterface::*index)(DVDOID) const;
    };
    const Kind kinds[] = {
        {"track", &DVDDiskInterface::createTrack, &DVDDiskInterface::addCreatedTrack,
         &DVDDiskInterface::getNumDiskTracks, &DVDDiskInterface::getDiskTrackOrSlideShowIndex},
        {"slideshow", &DVDDiskInterface::createSlideShow, &DVDDiskInterface::addCreatedSlideShow,
         &DVDDiskInterface::getNumDiskSlideShows, &DVDDiskInterface::getDiskTrackOrSlideShowIndex},
        {"menu", &DVDDiskInterface::createMenu, &DVDDiskInterface::addCreatedMenu,
         &DVDDiskInterface::getNumDiskMenus, &DVDDiskInterface::getDiskMenuIndex},
        {"script", &DVDDiskInterface::createScript, &DVDDiskInterface::addCreatedScript,
         &DVDDiskInterface::getNumDiskScripts, &DVDDiskInterface::getDiskScriptIndex},
    };
    for (const Kind& k : kinds) {
        for (const bool front : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (front ? " at the front" : " at the end"));
            DiscFixture f;
            DVDDiskInterface disc(*f.project);
            // One there already, so that the front is a move.
            const DVDOID first = (disc.*k.create)();
            ASSERT_TRUE(isValidOID(first));
            (disc.*k.add)(first, ~0u);
            Platform::EndOfTurnQueue::instance().drain();
            f.undo->removeAllActions();
            const uint32_t before = (disc.*k.count)();
            const uint32_t firstAt = (disc.*k.index)(first);

            const DVDOID made = (disc.*k.create)();
            ASSERT_TRUE(isValidOID(made));
            // A title gets its streams before it goes in, as the shell's commands do.
            if (k.count == &DVDDiskInterface::getNumDiskTracks || k.count == &DVDDiskInterface::getNumDiskSlideShows)
                DVDTrackInterface(*f.project).createEmptyStreamsForTrack(made);
            (disc.*k.add)(made, front ? 0 : ~0u);
            Platform::EndOfTurnQueue::instance().drain();
            ASSERT_EQ((disc.*k.count)(), before + 1);
            const uint32_t at = front ? 0 : before;
            ASSERT_EQ((disc.*k.index)(made), at);

            f.undo->undo();
            EXPECT_EQ((disc.*k.count)(), before);
            EXPECT_EQ((disc.*k.index)(made), Tarnelobject::kNotFound);
            EXPECT_EQ((disc.*k.index)(first), firstAt);
            EXPECT_FALSE(f.undo->canUndo());
            f.undo->redo();
            EXPECT_EQ((disc.*k.count)(), before + 1);
            EXPECT_EQ((disc.*k.index)(made), at);
        }
    }
}

} // namespace
