#include "ChoiceListTestSupport.h"
#include "ModelTestSupport.h"

#include "DataObjects/DVDMarkerChoiceLists.h"
#include "Graphics/LayeredPicture.h"

#include "../../../Platform/tests/Graphics/LayeredPictureWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every item of a list as "name|pname|icon".
QStringList itemsOf(const DVDChoiceList& list)
{
    QStringList out;
    for (uint32_t i = 0; i < list.getNumItems(); ++i)
        out << QStringLiteral("%1|%2|%3").arg(list.getItemName(i), list.getPName(i)).arg(list.getItemIcon(i));
    return out;
}

// The end of every list: no name, value 0.
void expectPastEnd(const DVDChoiceList& list, const char* what)
{
    const uint32_t n = list.getNumItems();
    EXPECT_TRUE(list.getItemName(n).isNull()) << what;
    EXPECT_TRUE(list.getPName(n).isNull()) << what;
    EXPECT_EQ(list.getItemValue(n), 0u) << what;
}

TEST(DVDObjectChoiceLists, ScriptListNamesValuesAndIcons)
{
    ChoiceDiscFixture f;
    const ListObject* a = f.add(f.scripts, eDVDScript_CLASSID, "Intro");
    const ListObject* b = f.add(f.scripts, eDVDScript_CLASSID, "Loop");
    const ListObject* c = f.add(f.scripts, eDVDScript_CLASSID, "Exit");
    const auto list = std::make_shared<DVDScriptCL>(f.project.get());

    EXPECT_EQ(itemsOf(*list), (QStringList{"Intro|Script \"Intro\"|11", "Loop|Script \"Loop\"|11",
                                           "Exit|Script \"Exit\"|11"}));
    EXPECT_EQ(list->getItemValue(0), a->getID());
    EXPECT_EQ(list->getItemValue(1), b->getID());
    EXPECT_EQ(list->getItemValue(2), c->getID());
    EXPECT_EQ(list->findPName("Script \"Loop\"", false), 1u);
    EXPECT_EQ(list->getItemNameC(2), QByteArray("Exit"));
    EXPECT_TRUE(list->isJumpList());
    EXPECT_FALSE(list->isAssetList());
    expectPastEnd(*list, "scripts");

    // No copy is kept: the next call sees the folder as it is now.
    f.add(f.scripts, eDVDScript_CLASSID, "Later");
    EXPECT_EQ(list->getNumItems(), 4u);
    EXPECT_EQ(list->getItemName(3), "Later");
}

TEST(DVDObjectChoiceLists, FamilyListsReadTheirFolder)
{
    ChoiceDiscFixture f;
    f.add(f.groups, eDVDGroup_CLASSID, "G");
    f.add(f.tracks, eDVDTrack_CLASSID, "T");
    f.add(f.slideshows, eDVDSlideShow_CLASSID, "S");
    f.add(f.menus, eDVDMenu_CLASSID, "M");
    f.add(f.languages, eDVDLanguage_CLASSID, "English");
    DVDProject* p = f.project.get();
    struct Case {
        const char* what;
        std::shared_ptr<DVDChoiceList> list;
        QString item;
        bool jump;
    };
    const Case cases[] = {
        {"groups", std::make_shared<DVDGroupCL>(p), "G|Group \"G\"|10", false},
        {"tracks", std::make_shared<DVDTrackCL>(p, false), "T|Track \"T\"|0", false},
        {"slideshows", std::make_shared<DVDTrackCL>(p, true), "S|SlideShow \"S\"|0", false},
        {"menus", std::make_shared<DVDMenuCL>(p), "M|Menu \"M\"|0", false},
        {"languages", std::make_shared<DVDLanguageCL>(p), "English|Language \"English\"|0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(itemsOf(*c.list), QStringList{c.item}) << c.what;
        EXPECT_EQ(c.list->isJumpList(), c.jump) << c.what;
        expectPastEnd(*c.list, c.what);
    }
    EXPECT_EQ(std::make_shared<DVDGroupCL>(p)->getPNameC(0), QByteArray("Group \"G\""));

    // Without a project, or with a disc that lacks the folder, every list is empty.
    const auto none = std::make_shared<DVDScriptCL>(nullptr);
    EXPECT_EQ(none->getNumItems(), 0u);
    expectPastEnd(*none, "no project");
    f.project->setDVDDisk(nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(c.list->getNumItems(), 0u) << c.what;
}

TEST(DVDObjectChoiceLists, AssetListsTakeDirectChildrenOfOneKind)
{
    ChoiceDiscFixture f;
    const ListObject* video = f.add(f.assets, eDVDVideoAsset_CLASSID, "Movie");
    const ListObject* audio1 = f.add(f.assets, eDVDAudioAsset_CLASSID, "Song");
    f.add(f.assets, eDVDPictureAsset_CLASSID, "Still");
    ListObject* sub = f.add(f.assets, eDVDAssetFolder_CLASSID, "Folder");
    const ListObject* nested = f.add(sub, eDVDAudioAsset_CLASSID, "Nested");
    const ListObject* audio2 = f.add(f.assets, eDVDAudioAsset_CLASSID, "Speech");
    f.add(f.assets, eDVDSubtitleAsset_CLASSID, "Subs");
    f.add(f.assets, eDVDPatchAsset_CLASSID, "Patch");
    DVDProject* p = f.project.get();

    struct Case {
        int32_t type;
        QStringList names;
        uint32_t icon;
    };
    const Case cases[] = {
        {1, {"Movie"}, 17},           {2, {"Song", "Speech"}, 18}, {3, {"Still"}, 19}, {4, {"Patch"}, 19},
        {5, {"Subs"}, 20},            {99, {"Folder"}, 21},        {7, {}, 0},
    };
    for (const Case& c : cases) {
        const auto list = std::make_shared<DVDAssetCL>(p, c.type);
        QStringList names;
        for (uint32_t i = 0; i < list->getNumItems(); ++i) {
            names << list->getItemName(i);
            EXPECT_EQ(list->getItemIcon(i), c.icon) << c.type;
        }
        EXPECT_EQ(names, c.names) << c.type;
        EXPECT_TRUE(list->isAssetList());
        expectPastEnd(*list, "assets");
    }

    const auto audio = std::make_shared<DVDAssetCL>(p, 2);
    EXPECT_EQ(audio->getItemValue(1), audio2->getID());
    EXPECT_EQ(audio->getPName(0), "AudioAsset \"Song\"");
    EXPECT_EQ(audio->findValue(nested->getID()), DVDChoiceList::POS_NOTFOUND); // sub-folders are not listed
    EXPECT_TRUE(audio->valueIsInList(audio1->getID()));
    EXPECT_FALSE(audio->valueIsInList(video->getID()));
    EXPECT_FALSE(audio->valueIsInList(sub->getID()));
    EXPECT_FALSE(audio->valueIsInList(0x7777));
    EXPECT_FALSE(std::make_shared<DVDAssetCL>(p, 99)->valueIsInList(sub->getID()));
}

TEST(DVDObjectChoiceLists, ButtonListsAndRelativeButtons)
{
    ChoiceDiscFixture f;
    TestMenu* menu = f.addMenu("Main");
    const ListObject* play = menu->addButton("Play");
    menu->addButton("Caption", false); // a text object: not a real button
    const ListObject* extras = menu->addButton("Extras");
    menu->addButton("Credits");

    const auto list = std::make_shared<DVDButtonCL>(menu->buttons);
    EXPECT_EQ(itemsOf(*list), (QStringList{"Play|Button \"Play\" of Menu \"Main\"|15",
                                           "Extras|Button \"Extras\" of Menu \"Main\"|15",
                                           "Credits|Button \"Credits\" of Menu \"Main\"|15"}));
    EXPECT_TRUE(list->isButtonList());
    list->setUseShortNames(true);
    EXPECT_EQ(list->getItemName(0), "1");
    EXPECT_EQ(list->getItemName(2), "3");
    EXPECT_EQ(list->getItemNameC(1), QByteArray("2"));
    EXPECT_EQ(list->getItemValue(0), play->getID());
    EXPECT_EQ(list->getItemValue(1), extras->getID());
    expectPastEnd(*list, "buttons");
    EXPECT_EQ(std::make_shared<DVDButtonCL>(nullptr)->getNumItems(), 0u);

    const DVDRelativeButtonCL relative(menu->buttons, menu->buttons->getChildObj(0));
    EXPECT_EQ(relative.getNumItems(), 2u);
    EXPECT_EQ(relative.getItemValue(0), 0xFFFFFF04u);
    EXPECT_EQ(relative.getItemValue(1), 0xFFFFFF05u);
    EXPECT_EQ(relative.getPName(0), "buttonLink_PreviousButton");
    EXPECT_EQ(relative.getPName(1), "buttonLink_NextButton");
    EXPECT_EQ(relative.getItemIcon(0), 3u);
    EXPECT_EQ(relative.getItemIcon(1), 1u);
    EXPECT_EQ(relative.getItemName(0), "Previous Button");
    EXPECT_EQ(relative.getItemNameC(0), QByteArray("Previus Button"));
    EXPECT_TRUE(relative.isButtonList());
    EXPECT_TRUE(relative.getItemName(2).isNull());
    EXPECT_EQ(relative.getItemValue(2), 0u);
    EXPECT_EQ(relative.getItemIcon(2), 0u);
    // The same two items whatever the menu.
    EXPECT_EQ(DVDRelativeButtonCL(nullptr, nullptr).getItemValue(0), 0xFFFFFF04u);

    const DVDItemCL items(f.project.get());
    EXPECT_EQ(items.getNumItems(), 0u);
    EXPECT_TRUE(items.getItemNameC(0).isNull());
    EXPECT_EQ(items.getItemValue(0), 0u);
}

// ---- Markers and stories ----

TEST(DVDMarkerChoiceLists, MarkerListsOfATrack)
{
    ChoiceDiscFixture f;
    TestTrack* track = f.addTrack("Feature");
    track->addMarker("Start", false);
    const ListObject* chapter = track->addMarker("Chapter", true);
    track->addMarker("Highlight", false);

    const auto chapters = track->getChapterMarkerCL();
    const auto all = track->getMarkerCL(false);
    const auto only = track->getChapterMarkersOnlyCL();
    EXPECT_EQ(chapters, track->getMarkerCL(true)); // made once and kept
    EXPECT_EQ(chapters->getDefaultListNr(), 10007u);
    EXPECT_EQ(only->getDefaultListNr(), 10008u);

    EXPECT_EQ(itemsOf(*chapters), (QStringList{"Feature|Track \"Feature\"|9",
                                               "Feature::Chapter|Marker \"Chapter\" of Track \"Feature\"|10"}));
    EXPECT_EQ(all->getNumItems(), 4u);
    EXPECT_EQ(all->getItemName(3), "Feature::Highlight");
    EXPECT_EQ(only->getNumItems(), 1u);
    EXPECT_EQ(itemsOf(*only), QStringList{"Feature::Chapter|Marker \"Chapter\" of Track \"Feature\"|10"});
    EXPECT_EQ(only->getItemValue(0), chapter->getID());
    EXPECT_EQ(only->getItemValue(1), 0u);

    // Display name with the track, C name the marker's own, hierarchical name the short one.
    EXPECT_EQ(chapters->getItemValue(0), track->getID());
    EXPECT_EQ(chapters->getItemValue(1), chapter->getID());
    EXPECT_EQ(chapters->getItemNameC(1), QByteArray("Chapter"));
    EXPECT_EQ(chapters->getItemNameC(0), QByteArray("Feature"));
    EXPECT_EQ(chapters->getItemNameH(0), "[Track]");
    EXPECT_EQ(chapters->getItemNameH(1), "Chapter");
    EXPECT_EQ(only->getItemNameC(0), QByteArray("Chapter"));
    EXPECT_TRUE(chapters->isJumpList() && all->isJumpList() && only->isJumpList());
    expectPastEnd(*chapters, "chapters");
    expectPastEnd(*only, "chapters only");

    // A new chapter marker shows at the next call.
    track->addMarker("Second", true);
    EXPECT_EQ(chapters->getNumItems(), 3u);
    EXPECT_EQ(only->getNumItems(), 2u);

    TestTrack* show = f.addTrack("Photos", true);
    show->addMarker("Slide", false);
    const auto slides = show->getMarkerCL(false);
    EXPECT_EQ(slides->getItemIcon(0), 12u);
    EXPECT_EQ(slides->getItemIcon(1), 25u);
    EXPECT_EQ(slides->getItemNameH(0), "[Slideshow]");

    // Without a marker folder there is nothing, not even the track.
    TestTrack* bare = addListObject<TestTrack>(f.project.get(), f.tracks, eDVDTrack_CLASSID, "Bare").get();
    EXPECT_EQ(DVDMarkerCL(bare, false).getNumItems(), 0u);
    EXPECT_EQ(DVDChapterMarkerCL(bare).getNumItems(), 0u);
}

TEST(DVDMarkerChoiceLists, TrackMarkerListCoversEveryTrack)
{
    ChoiceDiscFixture f;
    TestTrack* one = f.addTrack("One");
    one->addMarker("A", true);
    one->addMarker("B", false);
    TestTrack* two = f.addTrack("Two");
    two->addMarker(QString(252, QLatin1Char('m')), true); // the C name runs past 255 bytes
    const DVDTrackMarkerCL list(f.project.get());

    EXPECT_EQ(list.getNumItems(), 5u);
    EXPECT_EQ(itemsOf(list).mid(0, 4), (QStringList{"One|Track \"One\"|9", "One::A|Marker \"A\" of Track \"One\"|9",
                                                   "One::B|Marker \"B\" of Track \"One\"|9", "Two|Track \"Two\"|9"}));
    EXPECT_EQ(list.getItemValue(3), two->getID());
    EXPECT_EQ(list.getItemNameC(1), QByteArray("One::A"));
    EXPECT_EQ(list.getItemNameC(0), QByteArray("One"));
    EXPECT_EQ(list.getItemNameC(4).size(), 255);
    EXPECT_TRUE(list.getItemNameC(4).startsWith("Two::mmm"));
    EXPECT_TRUE(list.isJumpList());
    expectPastEnd(list, "track markers");
}

TEST(DVDMarkerChoiceLists, StoryEntries)
{
    ChoiceDiscFixture f;
    TestTrack* track = f.addTrack("Feature");
    TestStory* story = track->addStory("Cut");
    const auto list = story->getStoryEntryCL();
    EXPECT_EQ(list, story->getStoryEntryCL());

    // A story without entries still offers itself.
    EXPECT_EQ(itemsOf(*list), QStringList{"Feature::Cut|Story \"Cut\" of Track \"Feature\"|23"});
    EXPECT_EQ(list->getItemValue(0), story->getID());

    const ListObject* entry = story->addEntry("Scene");
    EXPECT_EQ(list->getNumItems(), 2u);
    EXPECT_EQ(list->getItemName(1), "Cut::Scene");
    EXPECT_EQ(list->getItemNameC(1), QByteArray("Scene"));
    EXPECT_EQ(list->getItemNameH(0), "[Story]");
    EXPECT_EQ(list->getItemNameH(1), "Scene");
    EXPECT_EQ(list->getPName(1), "StoryEntry \"Scene\" of Story \"Cut\" of Track \"Feature\"");
    EXPECT_EQ(list->getItemIcon(1), 24u);
    EXPECT_EQ(list->getItemValue(1), entry->getID());
    EXPECT_FALSE(list->isJumpList());
    expectPastEnd(*list, "entries");
    EXPECT_EQ(DVDStoryEntriesCL(nullptr).getNumItems(), 0u);
}

// ---- Layers ----

QByteArray pictureWithLayers(const QStringList& names, bool unicodeNames = false)
{
    std::vector<TestFixtures::TestLayer> layers(names.size());
    for (int i = 0; i < names.size(); ++i) {
        layers[i].name = names[i];
        layers[i].unicodeName = unicodeNames;
        layers[i].rect = QRect(0, 0, 4, 4);
        layers[i].pixels = TestFixtures::solid(4, 4, qRgba(10 * i, 0, 0, 255));
    }
    return TestFixtures::writeLayeredPicture(8, 8, layers, TestFixtures::solid(8, 8, qRgba(0, 0, 255, 255)));
}

TEST(DVDMarkerChoiceLists, LayerListReadsTheLayeredPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("menu.psd");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pictureWithLayers({"Background", "-Guides", "Title"}));
    file.close();

    ChoiceDiscFixture f;
    TestPicture* picture = addListObject<TestPicture>(f.project.get(), f.assets, eDVDPictureAsset_CLASSID, "Art").get();
    QString error;
    ASSERT_TRUE(picture->readLayers(path, &error)) << error.toStdString();
    const auto layers = picture->getLayerChoiceList();
    EXPECT_EQ(layers, picture->getLayerChoiceList());

    EXPECT_EQ(itemsOf(*layers), (QStringList{"Background|Background|16", "-Guides|-Guides|16", "Title|Title|16"}));
    EXPECT_EQ(layers->getItemValue(2), 2u);
    EXPECT_FALSE(layers->isSeparator(0));
    EXPECT_TRUE(layers->isSeparator(1)); // a name that begins with "-"
    EXPECT_TRUE(layers->isSeparator(3));
    EXPECT_TRUE(layers->isLayerList());
    expectPastEnd(*layers, "layers");

    // A picture the reader refuses has no layers.
    TestPicture* flat = addListObject<TestPicture>(f.project.get(), f.assets, eDVDPictureAsset_CLASSID, "Flat").get();
    EXPECT_FALSE(flat->readLayers(dir.filePath("missing.psd")));
    EXPECT_EQ(flat->getLayerChoiceList()->getNumItems(), 0u);

    // A menu's background list goes through the picture the menu names.
    TestMenu* menu = f.addMenu("Main");
    menu->background = picture->getID();
    const auto background = menu->getActualLayerCL();
    const auto overlay = menu->getOverlayLayerCL();
    EXPECT_EQ(background->getDefaultListNr(), 10004u);
    EXPECT_EQ(overlay->getDefaultListNr(), 10005u);
    EXPECT_EQ(background->getNumItems(), 3u);
    EXPECT_EQ(background->getItemName(2), "Title");
    EXPECT_EQ(background->getPName(2), "\"Title\"");
    EXPECT_EQ(background->getPName(7), "\"\"");
    EXPECT_EQ(background->getItemValue(1), 1u);
    EXPECT_EQ(background->getItemIcon(0), 16u);
    EXPECT_TRUE(background->isSeparator(1));
    EXPECT_TRUE(background->isLayerList());
    // Without an overlay picture: no items, every index a separator; never a layer list.
    EXPECT_EQ(overlay->getNumItems(), 0u);
    EXPECT_TRUE(overlay->isSeparator(0));
    EXPECT_EQ(overlay->getItemValue(0), 0u);
    EXPECT_FALSE(overlay->isLayerList());
    menu->overlay = picture->getID();
    EXPECT_EQ(overlay->getNumItems(), 3u);
    // An id that names something without layers gives nothing.
    menu->background = menu->getID();
    EXPECT_EQ(background->getNumItems(), 0u);
}

TEST(DVDMarkerChoiceLists, LayerPersistentNameIsCutInItsCForm)
{
    ChoiceDiscFixture f;
    TestPicture* picture = addListObject<TestPicture>(f.project.get(), f.assets, eDVDPictureAsset_CLASSID, "Art").get();
    QString error;
    picture->setLayeredPicture(
        Platform::LayeredPicture::fromData(pictureWithLayers({QString(300, QChar(0x00E9))}, true), &error));
    ASSERT_EQ(picture->getNumLayers(), 1u) << error.toStdString();
    TestMenu* menu = f.addMenu("Main");
    menu->background = picture->getID();
    const auto list = menu->getActualLayerCL();
    EXPECT_EQ(list->getPName(0).size(), 302);
    EXPECT_EQ(list->getPNameC(0), QStringLiteral("\"%1\"").arg(QString(255, QChar(0x00E9))).toUtf8());
}

// ---- Stream numbers ----

TEST(DVDMarkerChoiceLists, StreamNumberLists)
{
    ChoiceDiscFixture f;
    f.tracks->audio = {0, 1};
    f.tracks->subtitles = {3};
    f.tracks->angles = {0};
    DVDProject* p = f.project.get();
    struct Case {
        const char* what;
        std::shared_ptr<DVDChoiceList> list;
        uint32_t count;
        uint32_t icon;
        QStringList firstNames; // items 0.. as far as given
    };
    const Case cases[] = {
        {"audio", std::make_shared<DVDAudioStreamCL>(p, false), 8, 0,
         {"Audio Stream 1", "Audio Stream 2", "3 (not set)"}},
        {"audio min", std::make_shared<DVDAudioStreamCL>(p, true), 2, 0, {"Audio Stream 1", "Audio Stream 2"}},
        {"subtitles", std::make_shared<DVDSubtitleStreamCL>(p, false), 32, 8, {"1 (not set)", "2 (not set)"}},
        {"subtitles min", std::make_shared<DVDSubtitleStreamCL>(p, true), 4, 8,
         {"1 (not set)", "2 (not set)", "3 (not set)", "Subtitle Stream 4"}},
        {"angles", std::make_shared<DVDAngleCL>(p, false), 9, 22, {"1", "2 (not set)"}},
        {"angles min", std::make_shared<DVDAngleCL>(p, true), 1, 22, {"Angle 1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.list->getNumItems(), c.count) << c.what;
        for (int i = 0; i < c.firstNames.size(); ++i)
            EXPECT_EQ(c.list->getItemName(i), c.firstNames[i]) << c.what << i;
        for (uint32_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(c.list->getItemValue(i), i + 1) << c.what;
            EXPECT_EQ(c.list->getPName(i), QString::number(i + 1)) << c.what;
            EXPECT_EQ(c.list->getItemIcon(i), c.icon) << c.what;
        }
        EXPECT_FALSE(c.list->isJumpList() || c.list->isAssetList()) << c.what;
    }

    const auto audio = std::make_shared<DVDAudioStreamCL>(p, false);
    EXPECT_EQ(audio->findPName("3", false), 2u);
    EXPECT_EQ(audio->getItemName(8), "");
    EXPECT_FALSE(audio->getItemName(8).isNull());
    {
        AssertionCapture log;
        EXPECT_EQ(DVDAngleCL(p, false).getPName(9), "0");
        EXPECT_EQ(log.count(), 1);
    }
    // More streams in use than the format has never index past the tables.
    f.tracks->angles = {12};
    EXPECT_EQ(DVDAngleCL(p, true).getNumItems(), 9u);
    // Without a track folder the flag-set lists are empty and nothing counts as in use.
    f.project->setDVDDisk(nullptr);
    EXPECT_EQ(DVDAudioStreamCL(p, true).getNumItems(), 0u);
    EXPECT_EQ(DVDAudioStreamCL(p, false).getItemName(0), "1 (not set)");
}

} // namespace
