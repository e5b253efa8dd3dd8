#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDDiskItems.h"
#include "DataObjects/DVDDiskThumbnails.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Menus/ButtonTestSupport.h"

#include <gtest/gtest.h>

namespace {
struct DiscItemsFixture : ButtonFixture {
    DiscItemsFixture() : ui(*project) {}
    DVDTrack* newTitle(bool slideshow)
    {
        const DVDOID folder = (slideshow ? disk->getDVDSlideShowArray() : disk->getDVDTrackArray())->getID();
        return dynamic_cast<DVDTrack*>(
            project->getObjectByID(slideshow ? ui.sendAddSlideShowChild(folder) : ui.sendAddChild(folder)));
    }
    Tarnelobject* addChild(const Tarnelobject* folder) { return project->getObjectByID(ui.sendAddChild(folder->getID())); }

    MethodsFromInterfaceLayer ui;
};

// Counts lookups and answers a fixed picture.
struct CountingCache : DVDDiskThumbnailCacheP {
    CountingCache() { setDefaultCache(this); }
    ~CountingCache() override { setDefaultCache(nullptr); }
    QImage findThumbnail(uint64_t time, DVDOID objectID, uint64_t checksum, QSizeF) override
    {
        lookups.push_back({time, objectID, checksum});
        return picture;
    }
    QImage addThumbnail(const QImage& image, uint64_t, DVDOID, uint64_t, QSizeF) override { return image; }
    struct Key {
        uint64_t time;
        DVDOID object;
        uint64_t checksum;
    };
    std::vector<Key> lookups;
    QImage picture = QImage(4, 3, QImage::Format_ARGB32);
};
} // namespace

TEST(DVDDiskInterfaceLayer, TimeBaseFollowsTheVideoSystem)
{
    DiscFixture f;
    struct Row {
        bool ntsc;
        uint64_t perSecond, minVOBU;
        uint16_t still;
    };
    for (const Row& r : {Row{true, 27027000, 13513500, 480}, Row{false, 27000000, 12960000, 576}}) {
        ASSERT_TRUE(f.disk->setNTSC(r.ntsc));
        EXPECT_EQ(f.disk->getDVDTimePerSecond(), r.perSecond);
        EXPECT_EQ(f.disk->getDVDMinVOBUTime(), r.minVOBU);
        EXPECT_EQ(f.disk->getVertStillImageSize(), r.still);
    }
}

TEST(DVDDiskInterfaceLayer, SettingsTheDiscDoesNotHaveAreRefusedAndChangeNothing)
{
    DiscFixture f;
    const MethodsFromInterfaceLayer ui(*f.project);
    const uint32_t properties = ui.getNumProperties(f.disk->getID());
    Tarnelobject* language = f.disk->getDVDLanguageArray()->getChildObj(0);
    EXPECT_FALSE(f.disk->setOkTarget(language));
    EXPECT_FALSE(f.disk->setUpTarget(language));
    EXPECT_FALSE(f.disk->setDownTarget(language));
    EXPECT_FALSE(f.disk->setLeftTarget(language));
    EXPECT_FALSE(f.disk->setRightTarget(language));
    EXPECT_FALSE(f.disk->setAspectRatio(1));
    EXPECT_FALSE(f.disk->setSettingByPersistentName("NoSuchSetting", 1));
    EXPECT_EQ(f.disk->getOkTarget(), nullptr);
    EXPECT_EQ(f.disk->getAspectRatio(), 0);
    EXPECT_EQ(ui.getNumProperties(f.disk->getID()), properties);
    EXPECT_FALSE(f.undo->canUndo());

    // Settings the disc has travel as changes: CSS on and copy generation 2 means Macrovision.
    EXPECT_TRUE(f.disk->setSettingByPersistentName("CSSProtection", 1));
    EXPECT_TRUE(f.disk->setSettingByPersistentName("CGMS", 1));
    EXPECT_FALSE(f.disk->isMacrovisionEnabled());
    EXPECT_TRUE(f.disk->setSettingByPersistentName("CGMS", 2));
    EXPECT_TRUE(f.disk->isMacrovisionEnabled());
    EXPECT_EQ(f.disk->getSettingByPersistentName("CGMS"), 2u);
    EXPECT_TRUE(f.disk->setTargetByPersistentName("Title", language));
    EXPECT_EQ(f.disk->getTargetByPersistentName("Title"), language);
}

TEST(DVDDiskInterfaceLayer, TitlesAreTracksThenSlideshows)
{
    DiscItemsFixture f;
    DVDTrack* t0 = f.newTitle(false);
    DVDTrack* t1 = f.newTitle(false);
    DVDTrack* s0 = f.newTitle(true);
    ASSERT_TRUE(t0 && t1 && s0);
    EXPECT_EQ(f.disk->getNumTitles(), 3u);
    EXPECT_EQ(f.disk->getGlobalTrack(2), s0);
    EXPECT_EQ(f.disk->getGlobalTrack(1), t1);
    EXPECT_EQ(f.disk->getGlobalTrack(3), nullptr);
    EXPECT_EQ(f.disk->getTitleIndex(s0), 2u);
    EXPECT_EQ(f.disk->getTitleIndex(t1), 1u);
}

TEST(DVDDiskInterfaceLayer, LocatorsNameTargetsByPosition)
{
    DiscItemsFixture f;
    DVDTrack* t0 = f.newTitle(false);
    DVDTrack* t1 = f.newTitle(false);
    DVDTrack* slideshow = f.newTitle(true);
    ASSERT_TRUE(t0 && t1 && slideshow);
    ASSERT_GE(t1->getNumMarkers(), 1u);

    // A track is reached at its first chapter.
    auto l = f.disk->locateObject(t1);
    EXPECT_EQ(l->getType(), DVDObjectLocator::kChapter);
    EXPECT_EQ(l->getTitleIndex(), 1u);
    EXPECT_EQ(l->getChapterIndex(), 0u);
    EXPECT_EQ(l->getNumChapters(), t1->getNumChapters());
    if (slideshow->getNumMarkers()) {
        EXPECT_EQ(f.disk->locateObject(slideshow)->getTitleIndex(), 2u); // after both tracks
    }

    // The third of five entries of the second story of the first track.
    f.addChild(t0->getStories());
    DVDStory* story = dynamic_cast<DVDStory*>(f.addChild(t0->getStories()));
    ASSERT_TRUE(story);
    std::vector<Tarnelobject*> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back(f.addChild(story->getEntryFolder()));
    ASSERT_TRUE(entries[2]);
    l = f.disk->locateObject(entries[2]);
    EXPECT_EQ(l->getType(), DVDObjectLocator::kStoryEntry);
    EXPECT_EQ(l->getChapterIndex(), 2u);
    EXPECT_EQ(l->getNumChapters(), 5u);
    EXPECT_EQ(l->getStoryIndex(), 1u);
    EXPECT_EQ(l->getTitleIndex(), 0u);
    // A story is reached at its first entry.
    l = f.disk->locateObject(story);
    EXPECT_EQ(l->getType(), DVDObjectLocator::kStoryEntry);
    EXPECT_EQ(l->getChapterIndex(), 0u);

    // A button's index counts the menu's DVD buttons only; its menu is named by position.
    f.add(QRectF(0, 0, 10, 10));
    f.add(QRectF(20, 0, 10, 10), ButtonFixture::kText);
    DVDButton* third = f.add(QRectF(40, 0, 10, 10));
    ASSERT_TRUE(third);
    l = f.disk->locateObject(third);
    EXPECT_EQ(l->getType(), DVDObjectLocator::kButton);
    EXPECT_EQ(l->getButtonIndex(), 1u);
    EXPECT_EQ(l->getMenuIndex(), f.disk->findChild(f.menu.get()));

    // A script; anything else and nothing at all locate as type 0.
    Tarnelobject* script = f.addChild(f.disk->getDVDScriptArray());
    Tarnelobject* script2 = f.addChild(f.disk->getDVDScriptArray());
    EXPECT_EQ(f.disk->locateObject(script2)->getType(), DVDObjectLocator::kScript);
    EXPECT_EQ(f.disk->locateObject(script2)->getScriptIndex(), f.disk->getDVDScriptArray()->findChild(script) + 1);
    EXPECT_EQ(f.disk->locateObject(f.disk->getDVDLanguageArray()->getChildObj(0))->getType(), DVDObjectLocator::kNothing);
    EXPECT_EQ(f.disk->locateObject(nullptr)->getType(), DVDObjectLocator::kNothing);
    // Through the adapter, with the pseudo-targets.
    DVDDiskInterface disc(*f.project);
    EXPECT_EQ(disc.locateObject(story->getID())->getType(), DVDObjectLocator::kStoryEntry);
}

TEST(DVDDiskInterfaceLayer, ThumbnailKeysCoverEveryInput)
{
    DiscItemsFixture f;
    DVDTrack* track = f.newTitle(false);
    const QSizeF size(160, 90);
    const uint64_t base = f.disk->getObjectImageChecksum(track, 0, size, false, false, 0, std::nullopt, nullptr);
    EXPECT_EQ(base, f.disk->getObjectImageChecksum(track, 0, size, false, false, 0, VEZIColor{0, 0, 0, 1}, nullptr));
    const auto layers = DVDBitset::createDVDBitsetWithBits(0x3);
    const uint64_t variants[] = {
        f.disk->getObjectImageChecksum(track, 1, size, false, false, 0, std::nullopt, nullptr),
        f.disk->getObjectImageChecksum(track, 0, QSizeF(160, 91), false, false, 0, std::nullopt, nullptr),
        f.disk->getObjectImageChecksum(track, 0, size, true, false, 0, std::nullopt, nullptr),
        f.disk->getObjectImageChecksum(track, 0, size, false, true, 0, std::nullopt, nullptr),
        f.disk->getObjectImageChecksum(track, 0, size, false, false, 1, std::nullopt, nullptr),
        f.disk->getObjectImageChecksum(track, 0, size, false, false, 0, VEZIColor{0, 0, 0.5, 1}, nullptr),
        f.disk->getObjectImageChecksum(track, 0, size, false, false, 0, std::nullopt, layers.get()),
        f.disk->getObjectImageChecksum(f.menu.get(), 0, size, false, false, 0, std::nullopt, nullptr),
    };
    for (size_t i = 0; i < std::size(variants); ++i)
        EXPECT_NE(variants[i], base) << i;

    // An item with nothing to show gives its background colour alone, looked up nowhere; a menu
    // drawn in full is never looked up either.
    CountingCache cache;
    const QImage plain = f.disk->getObjectThumbnailWithOffset(track, 0, size, false, false, 5, false, false, true);
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(plain.size(), QSize(160, 90));
    EXPECT_EQ(plain.pixelColor(80, 45), QColor(Qt::black));
    f.disk->getObjectThumbnailWithOffset(f.menu.get(), 0, size, false, false, 0, false, true, true);
    EXPECT_TRUE(cache.lookups.empty());
}

TEST(DVDDiskInterfaceLayer, WebAccessOfAnyMenuTitleOrMarker)
{
    DiscItemsFixture f;
    DVDTrack* track = f.newTitle(false);
    DVDTrack* slideshow = f.newTitle(true);
    auto* menu = dynamic_cast<DVDMenu*>(f.addChild(f.disk->getDVDMenuArray()));
    ASSERT_TRUE(track && slideshow && menu);
    ASSERT_GT(track->getNumMarkers(), 0u);
    EXPECT_FALSE(DVDDiskItems::isLintrelEnabled(*f.disk));

    struct Case {
        const char* what;
        std::function<bool(bool)> set;
    };
    const Case cases[] = {
        {"a menu", [&](bool on) { return menu->setAccessEnabledWithValue(on); }},
        {"a track", [&](bool on) { return track->setAccessEnabledWithValue(on); }},
        {"a slideshow", [&](bool on) { return slideshow->setAccessEnabledWithValue(on); }},
        {"only one marker of a track",
         [&](bool on) { return track->markerAtIndex(track->getNumMarkers() - 1)->setAccessEnabledWithValue(on); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.set(true)) << c.what;
        EXPECT_TRUE(DVDDiskItems::isLintrelEnabled(*f.disk)) << c.what;
        ASSERT_TRUE(c.set(false)) << c.what;
        EXPECT_FALSE(DVDDiskItems::isLintrelEnabled(*f.disk)) << c.what;
    }
}

TEST(DVDDiskInterfaceLayer, NewMenusTakeTheUsersMenuDefaults)
{
    DiscItemsFixture f;
    ScopedDefaults defaults{{{QStringLiteral("DefaultMenuPaletteColor0"), 0x123456},
                             {QStringLiteral("MenuDefaultSimpleColorMapModeString"), false}}};
    const Tarnelobject* folder = f.disk->getDVDMenuArray();
    const uint32_t menus = folder->getNumChildren();

    DVDMenu* plain = DVDDiskItems::createMenu(*f.disk);
    ASSERT_TRUE(plain);
    EXPECT_EQ(folder->getNumChildren(), menus); // made, not inserted
    EXPECT_EQ(folder->findChild(plain), Tarnelobject::kNotFound);
    EXPECT_FALSE(plain->isLayered());
    EXPECT_FALSE(plain->isSimpleColorMapping());
    ASSERT_TRUE(plain->getPalette());
    EXPECT_EQ(plain->getPalette()->getColorAtIndex(0), 0x123456u);

    DVDMenu* layered = DVDDiskItems::createLayeredMenu(*f.disk);
    ASSERT_TRUE(layered);
    EXPECT_TRUE(layered->isLayered());

    // The adapter's createMenu is the disc's.
    auto* viaAdapter = dynamic_cast<DVDMenu*>(f.project->getObjectByID(DVDDiskInterface(*f.project).createMenu()));
    ASSERT_TRUE(viaAdapter);
    EXPECT_FALSE(viaAdapter->isSimpleColorMapping());
    EXPECT_EQ(folder->getNumChildren(), menus);
}

TEST(DVDDiskInterfaceLayer, NewScriptsHoldOneCommandOfTypeZero)
{
    DiscItemsFixture f;
    const Tarnelobject* folder = f.disk->getDVDScriptArray();
    DVDScript* last = DVDDiskItems::newScript(*f.disk, -1);
    DVDScript* first = DVDDiskItems::newScript(*f.disk, 0);
    DVDScript* beyond = DVDDiskItems::newScript(*f.disk, 99);
    ASSERT_TRUE(last && first && beyond);
    EXPECT_EQ(folder->findChild(first), 0u);
    EXPECT_EQ(folder->findChild(beyond), folder->getNumChildren() - 1);
    for (const DVDScript* script : {last, first, beyond}) {
        ASSERT_EQ(script->getNumCommands(), 1u);
        ASSERT_TRUE(script->getCommand(0));
        EXPECT_EQ(script->getCommand(0)->getType(), 0);
    }
    // The adapter's newScript is the disc's.
    auto* viaAdapter = dynamic_cast<DVDScript*>(f.project->getObjectByID(DVDDiskInterface(*f.project).newScript(0)));
    ASSERT_TRUE(viaAdapter);
    EXPECT_EQ(folder->findChild(viaAdapter), 0u);
    EXPECT_EQ(viaAdapter->getNumCommands(), 1u);
}
