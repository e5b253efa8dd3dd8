// Menus on a real disc: what a new menu holds, the per-language slots and audio, the timing rules,
// the size estimate, the picture format, number-pad buttons, guides, saving and reopening, and undo.
#include "../BuilderTestSupport.h"
#include "../PlistutilSupport.h"
#include "MenuTestSupport.h"

#include "DVDStandard/DVDResolutionNames.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDGuide.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Scripts/DVDRegisterSet.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/NotificationCenter.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
constexpr uint64_t kPALSecond = 27000000;

struct MenuFixture : stream_test::StreamFixture {
    MenuFixture() : ui(*project), disc(*project) {}

    DVDMenuArray* folder() const { return dynamic_cast<DVDMenuArray*>(disk->getDVDMenuArray()); }
    DVDMenu* newMenu()
    {
        return dynamic_cast<DVDMenu*>(project->getObjectByID(ui.sendAddChild(folder()->getID())));
    }
    uint64_t value(const Tarnelobject* o, const char* pname) const
    {
        const DVDProperty* p = o->getPropertyByNameC(Tarnelobject::kInspectList, pname);
        return p ? p->currentValueForMessage().toULongLong() : ~0ull;
    }
    bool set(const Tarnelobject* o, const char* pname, uint64_t v)
    {
        return ui.setSingleChoiceProperty(o->getID(), QString::fromLatin1(pname), v);
    }
    // Languages after the first one, appended.
    void addLanguages(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_TRUE(isValidOID(disc.newLanguage(disc.getNumDiskLanguages())));
    }
    std::shared_ptr<StandInAsset> video(uint64_t duration)
    {
        return asset(DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, duration);
    }
    std::shared_ptr<StandInAsset> audioAsset(uint64_t duration)
    {
        return asset(DVDAsset::eASSETTYPE_AUDIO, DVDAsset::eASSETFORMAT_AUDIO_AC3, duration);
    }
    std::shared_ptr<StandInAsset> picture()
    {
        return asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
    }

    ScopedDefaults defaults{{{QStringLiteral("VEZIMenuMotionDuration"), QVariant()},
                             {QStringLiteral("DefaultMenuCanvasBGColor"), QVariant()},
                             {QStringLiteral("SDProjectDisplayMode"), QVariant()},
                             {QStringLiteral("TransitionDefaultType"), QVariant()},
                             {QStringLiteral("TransitionDefaultDuration"), QVariant()}}};
    // The saved project read into this fixture's project.
    void open(const QString& bundle)
    {
        const auto data = DVDProjectStore::readProjectData(bundle);
        ASSERT_TRUE(data.has_value());
        DVDProjectStore store(*project);
        ASSERT_TRUE(store.loadProjectData(bundle, *data));
        disk = project->getDisk();
    }

    MethodsFromInterfaceLayer ui;
    DVDDiskInterface disc;
};

QVariantMap sub(const QVariantMap& dict, const char* name)
{
    return dict.value("Sub").toMap().value(name).toMap();
}

// The disc's record without its name (saving a project names the disc after its bundle).
std::string unnamedText(const QVariantMap& disc)
{
    QVariantMap d = disc;
    d.remove("Name");
    QVariantMap properties = d.value("Properties").toMap();
    properties.remove("Name");
    d["Properties"] = properties;
    return savedText(d);
}

QVariantMap propertiesOf(const QVariantMap& object)
{
    return object.value("Properties").toMap();
}
} // namespace

TEST(DVDMenu, NewMenusHoldTheirDefaultsAndChildren)
{
    MenuFixture f;
    f.disk->setNTSC(true);
    DVDMenu* first = f.newMenu();
    DVDMenu* second = f.newMenu();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(f.folder()->getClassID(), 31);
    EXPECT_EQ(f.folder()->getClassPersName(), "MenuContainer");
    EXPECT_EQ(first->getClassPersName(), "Menu");
    EXPECT_EQ(first->getName(), DVDObjectNameText("DefaultMenuName"));

    EXPECT_EQ(f.value(first, "IsMainMenu"), 1u);
    EXPECT_EQ(f.value(second, "IsMainMenu"), 0u);
    EXPECT_EQ(f.value(first, "MenuTimeout"), 1u);
    EXPECT_EQ(f.value(first, "MenuMaxDuration"), 8108100000ull);
    EXPECT_EQ(f.value(first, "BackgrondMotion"), 1u);
    EXPECT_EQ(f.value(first, "SimpleColorMapping"), 1u);
    EXPECT_EQ(f.value(first, "ShadowColor"), 0xFF000000u);
    EXPECT_EQ(f.value(first, "MenuBackgroundColor"), 0xFF33363Bu);
    const auto uops = first->getUOPs();
    ASSERT_NE(uops, nullptr);
    for (uint32_t bit = 0; bit < 32; ++bit)
        EXPECT_EQ(uops->get(bit), bit == 6 || bit == 7 || bit == 8 || bit == 9 || bit == 18 || bit == 19) << bit;

    // The children, each of its class, and an empty audio folder.
    for (const char* name : {"ColorPalette", "MenuColorInfo", "MenuHighlightInfo", "Precondition", "ViewInfo",
                             "ButtonFolder", "GuideFolder", "Transition", "AudioStreamArray"})
        EXPECT_NE(first->findChildByName(QString::fromLatin1(name)), Tarnelobject::kNotFound) << name;
    EXPECT_NE(first->getButtonArray(), nullptr);
    EXPECT_NE(first->getGuideArray(), nullptr);
    EXPECT_NE(first->getTransition(), nullptr);
    ASSERT_NE(first->getAudioStreamFolder(), nullptr);
    EXPECT_EQ(first->getAudioStreamFolder()->getClassID(), 66);
    EXPECT_EQ(first->getAudioStreamFolder()->getNumChildren(), 0u);
}

// A button's jump to another menu, to a button of it or to its own menu is found in the button's
// jump list: the link's position in the list holds that target, and the list finds the target there,
// also after the target menu was deleted and the deletion undone.
TEST(DVDMenu, AButtonsJumpToAnyMenuOrButtonIsFoundInItsJumpList)
{
    MenuFixture f;
    DVDMenu* first = f.newMenu();
    DVDMenu* second = f.newMenu();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    DVDMenuInterface menus(*f.project);
    const DVDOID button = menus.newMenuButton(first->getID(), -1);
    const DVDOID other = menus.newMenuButton(second->getID(), -1);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(isValidOID(button) && isValidOID(other));
    const auto* link = dynamic_cast<const DVDSingleChoiceProperty*>(
        f.project->getObjectByID(button)->getPropertyByNameC(Tarnelobject::kInspectList, "JumpWhenActivated"));
    ASSERT_NE(link, nullptr);
    const std::shared_ptr<DVDChoiceList> list = link->getChoiceList();
    for (const DVDOID target : {second->getID(), other, first->getID(), second->getID()}) {
        ASSERT_TRUE(f.set(f.project->getObjectByID(button), "JumpWhenActivated", target));
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_TRUE(list->valueIsInList(target)) << target;
        const uint32_t index = link->getSelectionIndex();
        EXPECT_NE(index, 0u) << target;
        EXPECT_EQ(list->getItemValue(index), target);
        EXPECT_EQ(list->findValue(target), index);
        EXPECT_FALSE(link->getNSStringValue().isEmpty()) << target;
    }
    // The target menu deleted and the deletion undone: the lists find it again.
    const DVDOID target = second->getID();
    menus.deleteMenu(target);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(list->findValue(target), DVDChoiceList::POS_NOTFOUND);
    f.undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_NE(f.project->getObjectByID(target), nullptr);
    const auto* restored = dynamic_cast<const DVDSingleChoiceProperty*>(
        f.project->getObjectByID(button)->getPropertyByNameC(Tarnelobject::kInspectList, "JumpWhenActivated"));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getChoiceList()->getItemValue(restored->getSelectionIndex()), target);
    EXPECT_NE(restored->getChoiceList()->findValue(target), DVDChoiceList::POS_NOTFOUND);
}

TEST(DVDMenu, MotionBelowOneVOBUIsRaisedToOne)
{
    struct Case {
        bool ntsc;
        uint64_t requested;
        uint64_t stored;
    };
    for (const Case& c : {Case{true, 1, 13513500}, Case{false, 1, 12960000}, Case{true, 0, 0},
                          Case{true, 20000000, 20000000}}) {
        MenuFixture f;
        f.disk->setNTSC(c.ntsc);
        DVDMenu* menu = f.newMenu();
        ASSERT_NE(menu, nullptr);
        f.ui.setDurationProperty(menu->getID(), "MotionDuration", c.requested);
        EXPECT_EQ(menu->getMotionDuration(), c.stored) << c.ntsc << " " << c.requested;
    }
}

TEST(DVDMenu, ActualLanguageMirrorsItsSlots)
{
    MenuFixture f;
    f.addLanguages(2);
    DVDMenu* menu = f.newMenu();
    auto a = f.picture();
    auto b = f.picture();
    f.disc.setCurrentLanguageIndex(2);
    EXPECT_EQ(menu->getActualLanguageIndex(), 2u);

    ASSERT_TRUE(menu->setVideoAsset(a->getID()));
    EXPECT_EQ(f.value(menu, "Asset2"), a->getID());
    EXPECT_EQ(f.value(menu, "Asset0"), 0u);
    ASSERT_TRUE(f.set(menu, "Asset2", b->getID()));
    EXPECT_EQ(menu->getActualPictureAsset(), b->getID());
    ASSERT_TRUE(f.set(menu, "Asset1", a->getID()));
    EXPECT_EQ(menu->getActualPictureAsset(), b->getID());
    ASSERT_TRUE(menu->setSubpictureAsset(a->getID()));
    EXPECT_EQ(f.value(menu, "OverlayAsset2"), a->getID());

    // Switching the language shows that language's slots.
    f.disc.setCurrentLanguageIndex(1);
    EXPECT_EQ(menu->getActualPictureAsset(), a->getID());
    EXPECT_EQ(menu->getOverlayPictureAsset(), 0u);
}

// Every menu follows the disc's current language, but the disc's other changes (its size at every
// menu added) reach none of them: the disc relays its language through one registration of its own.
TEST(DVDMenu, MenusFollowTheDiscsLanguageWithoutHearingItsOtherChanges)
{
    struct Registrations : Platform::NotificationRegistrationWatcher {
        QString name;
        int added = 0;
        void observerAdded(const void*, const QString& n, const void*) override { added += n == name ? 1 : 0; }
        void observerRemoved(const void*, const QString&, const void*) override {}
    } discChanges;
    Platform::NotificationCenter& center = MethodsFromInterfaceLayer::getProjectNotificationCenter();
    MenuFixture f;
    f.addLanguages(2);
    discChanges.name = MethodsFromInterfaceLayer::buildNotificationString(f.disk->getClassID(), eMESSAGE_PROPERTY_CHANGED);
    Platform::NotificationRegistrationWatcher* const before = center.registrationWatcher();
    center.setRegistrationWatcher(&discChanges);
    std::vector<DVDMenu*> menus;
    for (int i = 0; i < 6; ++i)
        menus.push_back(f.newMenu());
    center.setRegistrationWatcher(before);
    EXPECT_LE(discChanges.added, 1);

    f.disc.setCurrentLanguageIndex(2);
    for (const DVDMenu* menu : menus)
        EXPECT_EQ(menu->getActualLanguageIndex(), 2u);
    f.disc.setCurrentLanguageIndex(1);
    for (const DVDMenu* menu : menus)
        EXPECT_EQ(menu->getActualLanguageIndex(), 1u);
}

TEST(DVDMenu, SlotsFollowLanguagesAddedMovedAndDeleted)
{
    // Starting from three languages whose backgrounds are A, B, C (or one language with A).
    struct Case {
        const char* what;
        uint32_t languages;
        std::function<void(MenuFixture&)> change;
        std::vector<int> expected; // asset numbers per slot, -1 for none
    };
    const std::vector<Case> cases = {
        {"add at 1 of one", 1, [](MenuFixture& f) { f.disc.newLanguage(1); }, {0, 0, -1}},
        {"add at 0 of one", 1, [](MenuFixture& f) { f.disc.newLanguage(0); }, {0, 0, -1}},
        {"delete 0 of three", 3,
         [](MenuFixture& f) { f.disc.deleteLanguage(f.disk->getDVDLanguageArray()->getChildObj(0)->getID()); },
         {1, 2, -1}},
        {"move 0 to 2 of three", 3,
         [](MenuFixture& f) { f.ui.sendMoveChild(f.disk->getDVDLanguageArray()->getID(), 0, 2); }, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        MenuFixture f;
        f.addLanguages(c.languages - 1);
        DVDMenu* menu = f.newMenu();
        std::vector<std::shared_ptr<StandInAsset>> assets;
        for (uint32_t i = 0; i < c.languages; ++i) {
            assets.push_back(f.picture());
            ASSERT_TRUE(menu->setVideoAsset(assets.back()->getID(), uint8_t(i)));
        }
        c.change(f);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const uint64_t want = c.expected[i] < 0 ? 0 : assets[size_t(c.expected[i])]->getID();
            EXPECT_EQ(menu->getVideoAssetWithLanguageIndex(uint8_t(i)), want) << c.what << " slot " << i;
        }
        // The audio streams follow the languages too: never more than the languages.
        EXPECT_LE(menu->getAudioStreamFolder()->getNumChildren(), f.disc.getNumDiskLanguages()) << c.what;
    }
}

TEST(DVDMenu, AudioPerLanguageCopiesLanguageZeroAndNotifies)
{
    MenuFixture f;
    f.addLanguages(2);
    DVDMenu* menu = f.newMenu();
    auto a = f.audioAsset(10 * kPALSecond);
    auto b = f.audioAsset(5 * kPALSecond);
    auto c = f.audioAsset(4 * kPALSecond);
    ASSERT_TRUE(menu->addAudioAsset(a->getID(), -1, 0));
    ASSERT_TRUE(menu->addAudioAsset(b->getID(), -1, 0));
    EXPECT_EQ(menu->getAudioStreamFolder()->getNumChildren(), 1u);
    // Reading never makes a stream.
    EXPECT_EQ(menu->getNumAudioAssetsForLanguage(2), 0u);
    EXPECT_EQ(menu->getAudioStreamForLanguage_ReadOnly(2), 0u);
    EXPECT_EQ(menu->getAudioStreamFolder()->getNumChildren(), 1u);
    Platform::EndOfTurnQueue::instance().drain();

    int vts = 0, audio = 0;
    auto& center = Platform::NotificationCenter::defaultCenter();
    const void* object = static_cast<const DVDMessageClient*>(menu);
    auto vtsObservation = center.addObserver(&vts, "VTSMenuAudioChangedNotification", object,
                                             [&](const Platform::Notification&) { ++vts; });
    auto audioObservation =
        center.addObserver(&audio, "MenuAudioChanged", object, [&](const Platform::Notification&) { ++audio; });
    ASSERT_TRUE(menu->addAudioAsset(c->getID(), -1, 2));
    EXPECT_GE(vts, 1);
    EXPECT_EQ(audio, 0);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(audio, 1);
    vtsObservation.reset();
    audioObservation.reset();

    ASSERT_EQ(menu->getAudioStreamFolder()->getNumChildren(), 3u);
    for (uint32_t language : {1u, 2u}) {
        EXPECT_EQ(menu->getAudioAssetIDAtIndex(0, language), a->getID()) << language;
        EXPECT_EQ(menu->getAudioAssetIDAtIndex(1, language), b->getID()) << language;
    }
    EXPECT_EQ(menu->getNumAudioAssetsForLanguage(1), 2u);
    EXPECT_EQ(menu->getNumAudioAssetsForLanguage(2), 3u);
    EXPECT_EQ(menu->getAudioAssetIDAtIndex(2, 2), c->getID());
    EXPECT_TRUE(menu->removeAudioAssetAtIndex(2, 2));
    EXPECT_FALSE(menu->removeAudioAssetAtIndex(5, 2));
    EXPECT_EQ(menu->getNumAudioAssetsForLanguage(2), 2u);
}

TEST(DVDMenu, ModifiedAssetsOfDescendantsAreRelayedOnce)
{
    MenuFixture f;
    DVDMenu* menu = f.newMenu();
    auto* button = dynamic_cast<DVDButton*>(f.project->getObjectByID(menu->newButtonWithIndex(-1)));
    ASSERT_NE(button, nullptr);
    int heard = 0;
    auto& center = Platform::NotificationCenter::defaultCenter();
    const void* object = static_cast<const DVDMessageClient*>(menu);
    auto heardObservation = center.addObserver(&heard, "QAVAssociatedAssetWasModifiedNotification", object,
                                               [&](const Platform::Notification&) { ++heard; });
    center.postNotification("QAVAssociatedAssetWasModifiedNotification", static_cast<const DVDMessageClient*>(button));
    EXPECT_EQ(heard, 1);
    center.postNotification("QAVAssociatedAssetWasModifiedNotification", object);
    EXPECT_EQ(heard, 2); // the menu's own is heard, not relayed again
    heardObservation.reset();
}

TEST(DVDMenu, ChoosingABackgroundSetsTheTiming)
{
    MenuFixture f;
    f.disk->setNTSC(true);
    DVDMenu* menu = f.newMenu();
    // A 20 s video on a still menu: the motion takes it whole (below the 30 s default) and loops.
    auto clip = f.video(20 * kNTSCSecond);
    ASSERT_TRUE(menu->setVideoAsset(clip->getID()));
    EXPECT_EQ(menu->getMotionDuration(), 540540000u);
    EXPECT_EQ(menu->getPlaybackEndState(), uint32_t(DVDMenu::kEndLoop));
    EXPECT_EQ(menu->getLoopPoint(), 0u);
    EXPECT_EQ(menu->getMotionStart(), 0u);
    EXPECT_EQ(menu->getMaxDuration(), 540540000u);

    // A still picture on a motion menu keeps its timing.
    ASSERT_TRUE(menu->setVideoAsset(f.picture()->getID()));
    EXPECT_EQ(menu->getMotionDuration(), 540540000u);
    EXPECT_EQ(menu->getMaxDuration(), DVDMenu::kDefaultMaxDuration);

    // A still picture on a still menu that loops makes it a still one.
    DVDMenu* still = f.newMenu();
    ASSERT_TRUE(still->setPlaybackEndState(DVDMenu::kEndLoop));
    ASSERT_TRUE(still->setVideoAsset(f.picture()->getID()));
    EXPECT_EQ(still->getPlaybackEndState(), uint32_t(DVDMenu::kEndStill));
    EXPECT_EQ(still->getMotionDuration(), 0u);
}

TEST(DVDMenu, LoopAndTwoCellRules)
{
    MenuFixture f;
    f.disk->setNTSC(true);
    DVDMenu* menu = f.newMenu();
    const uint64_t s = kNTSCSecond;
    ASSERT_TRUE(menu->setMotionStartWithTime(2 * s));
    ASSERT_TRUE(menu->setLoopPointWithTime(10 * s));
    ASSERT_TRUE(menu->setMotionDurationWithTime(20 * s));
    EXPECT_EQ(menu->getLoopDuration(), 12 * s);
    EXPECT_TRUE(menu->is2Cell());
    ASSERT_TRUE(menu->setLoopPointWithTime(2 * s));
    EXPECT_FALSE(menu->is2Cell());

    // The motion always reaches the loop point.
    ASSERT_TRUE(menu->setMotionStartWithTime(0));
    ASSERT_TRUE(menu->setLoopPointWithTime(8 * s));
    ASSERT_TRUE(menu->setMotionDurationWithTime(5 * s));
    EXPECT_EQ(menu->getMotionDuration(), 8 * s);

    // A timeout needs its target.
    ASSERT_TRUE(menu->setPlaybackEndState(DVDMenu::kEndTimeout));
    EXPECT_FALSE(menu->isValidTimeout());
    ASSERT_TRUE(menu->setTimeoutTarget(f.newMenu()->getID()));
    EXPECT_TRUE(menu->isValidTimeout());
}

TEST(DVDMenu, ContentVideoOfAButtonGivesAStillMenuMotion)
{
    MenuFixture f;
    f.disk->setNTSC(true);
    DVDMenu* menu = f.newMenu();
    auto* button = dynamic_cast<DVDButton*>(f.project->getObjectByID(menu->newButtonWithIndex(-1)));
    ASSERT_NE(button, nullptr);
    auto longVideo = f.video(60 * kNTSCSecond);
    ASSERT_TRUE(f.set(button, "ButtonContentAsset", longVideo->getID()));
    EXPECT_EQ(menu->getMotionDuration(), 30 * kNTSCSecond);
    EXPECT_EQ(menu->getPlaybackEndState(), uint32_t(DVDMenu::kEndLoop));
    EXPECT_TRUE(button->getMotion());
    EXPECT_TRUE(menu->menuHasMotionButtons());
}

TEST(DVDMenu, DeletingTheButtonThatMadeAMenuRenderedRecomputesIt)
{
    MenuFixture f;
    f.disk->setNTSC(true);
    DVDMenu* menu = f.newMenu();
    const uint64_t stillSize = menu->getSize();
    ASSERT_FALSE(menu->isRenderedInAnyLanguage());
    auto* button = dynamic_cast<DVDButton*>(f.project->getObjectByID(menu->newButtonWithIndex(-1)));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(f.set(button, "ButtonContentAsset", f.video(60 * kNTSCSecond)->getID()));
    ASSERT_TRUE(menu->isRenderedInAnyLanguage());
    const uint64_t renderedSize = menu->getSize();
    ASSERT_NE(renderedSize, stillSize);

    int posted = 0;
    auto& center = Platform::NotificationCenter::defaultCenter();
    auto observation = center.addObserver(&posted, DVDMenuRenderedStateDidChangeNotification,
                                          static_cast<const DVDMessageClient*>(menu),
                                          [&](const Platform::Notification&) { ++posted; });
    ASSERT_TRUE(menu->getButtonArray()->removeChild(button));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(menu->getSize(), stillSize);
    observation.reset();
}

TEST(DVDMenu, SizeEstimate)
{
    {
        MenuFixture f;
        f.disk->setNTSC(true);
        f.addLanguages(1);
        DVDMenu* menu = f.newMenu();
        EXPECT_EQ(menu->getSizeForInterface(), 337115u);
        EXPECT_EQ(menu->getSize(), 337115u);
    }
    {
        MenuFixture f;
        f.disc.setDVDStandardVersion(2);
        DVDMenu* menu = f.newMenu();
        ASSERT_NE(menu->getResolutionSpec(), nullptr);
        ASSERT_TRUE(menu->getResolutionSpec()->isHD());
        ASSERT_TRUE(menu->setVideoAsset(f.video(2 * kPALSecond)->getID()));
        ASSERT_TRUE(f.ui.setDurationProperty(menu->getID(), "MotionDuration", 54000000));
        EXPECT_TRUE(menu->isRenderedWithLanguageIndex(0));
        EXPECT_EQ(menu->_backgroundSizeForLanguage(0), 5000000u);
    }
}

// A first background picture gives a menu of a high-definition disc its resolution: the valid one
// nearest the picture's size, or nearest the standard-definition frame for a smaller picture. A
// standard-definition disc keeps its menu's resolution.
TEST(DVDMenu, FirstBackgroundPictureSetsTheResolutionOfAHighDefinitionMenu)
{
    struct Case {
        uint32_t version;
        bool ntsc;
        const char* size;
        QString expected; // empty: the menu keeps the resolution it had
    };
    for (const Case& c : {Case{2, true, "1920x1080", DVDResolution1920x1080at2997i},
                          Case{2, false, "1920x1080", DVDResolution1920x1080at25i},
                          Case{2, true, "640x480", DVDResolution720x480at2997i},
                          Case{2, false, "640x480", DVDResolution720x576at25i}, Case{1, true, "1920x1080", {}}}) {
        SCOPED_TRACE(std::to_string(c.version) + (c.ntsc ? " NTSC " : " PAL ") + c.size);
        MenuFixture f;
        f.disk->setNTSC(c.ntsc);
        ASSERT_TRUE(f.disc.setDVDStandardVersion(c.version));
        const QString path = f.dir.filePath(QStringLiteral("background.png"));
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                QStringLiteral("color=c=0x336699:size=%1").arg(QLatin1String(c.size)), "-frames:v",
                                "1", path});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << "ffmpeg";
        auto* assets = dynamic_cast<DVDAssetArray*>(f.project->getMainAssetArray());
        auto picture = DVDPictureAsset::createAsset(f.project.get(), assets, path);
        ASSERT_TRUE(picture);
        assets->addCreatedChild(picture);

        DVDMenu* menu = f.newMenu();
        ASSERT_EQ(menu->numberOfBackgroundAssets(), 0u);
        // Start from a resolution the picture does not give, so that a change shows.
        if (c.version == 2)
            menu->setResolution(c.ntsc ? DVDResolution1280x720at5994p : DVDResolution1280x720at50p);
        const QString start = menu->getResolution();
        ASSERT_FALSE(start.isEmpty());
        ASSERT_NE(start, c.expected);
        ASSERT_TRUE(f.set(menu, "Asset0", picture->getID()));
        EXPECT_EQ(menu->getResolution().toStdString(), (c.expected.isEmpty() ? start : c.expected).toStdString());
    }
}

TEST(DVDMenu, SizeCorrectionForNonSquarePixels)
{
    struct Case {
        bool ntsc;
        uint32_t displayMode;
        QSizeF in, out;
    };
    for (const Case& c : {Case{true, 0, {720, 480}, {720, 431}}, Case{false, 2, {720, 576}, {506, 576}},
                          Case{true, 2, {720, 480}, {600, 480}}, Case{false, 0, {720, 576}, {675, 576}}}) {
        MenuFixture f;
        f.disk->setNTSC(c.ntsc);
        DVDMenu* menu = f.newMenu();
        ASSERT_TRUE(menu->setDisplayMode(c.displayMode));
        EXPECT_EQ(menu->correctSize(c.in), c.out) << c.ntsc << " " << c.displayMode;
    }
}

TEST(DVDMenu, AspectRatioIsRefusedForTooManyButtons)
{
    MenuFixture f;
    f.disk->setNTSC(true);
    DVDMenu* menu = f.newMenu();
    ASSERT_EQ(menu->getDisplayMode(), 0u);
    // A few buttons: 16:9 letterbox is fine.
    ASSERT_TRUE(isValidOID(menu->newButtonWithIndex(-1)));
    EXPECT_TRUE(menu->setAspectRatio(1));
    EXPECT_EQ(menu->getDisplayMode(), 2u);
    EXPECT_EQ(menu->getAspectRatio(), 1);
    ASSERT_TRUE(menu->setAspectRatio(0));
    // Twenty buttons do not fit a 16:9 menu (18 at most).
    while (menu->getNumDVDButtons() < 20)
        ASSERT_TRUE(isValidOID(menu->newButtonWithIndex(-1)));
    DVDErrorContext::currentErrorContext().clear();
    EXPECT_FALSE(menu->setAspectRatio(1));
    EXPECT_EQ(menu->getDisplayMode(), 0u);
    ASSERT_NE(DVDErrorContext::currentErrorContext().currentError(), nullptr);
    EXPECT_TRUE(DVDErrorContext::currentErrorContext().currentError()->description().contains("18"));
}

TEST(DVDMenu, ElementsDefaultButtonAndNumberPad)
{
    MenuFixture f;
    DVDMenu* menu = f.newMenu();
    const DVDOID text = menu->newTextObjectWithIndex(-1);
    ASSERT_TRUE(isValidOID(text));
    EXPECT_EQ(menu->getDefaultButton(), 0u);
    const DVDOID first = menu->newButtonWithIndex(-1);
    const DVDOID created = menu->createButton();
    menu->addCreatedButton(created, 0);
    EXPECT_EQ(menu->getButtonIndex(f.project->getObjectByID(created)), 0);
    const DVDOID zone = menu->newDropZoneWithIndex(-1);
    EXPECT_EQ(menu->getNumButtons(), 4u);
    EXPECT_EQ(menu->getNumDVDButtons(), 2u);
    EXPECT_EQ(menu->getNumTextObjects(), 1u);
    EXPECT_EQ(menu->getNumDropZones(), 1u);
    EXPECT_EQ(menu->getDVDButton(1)->getID(), first);
    EXPECT_EQ(menu->getDropZone(0)->getID(), zone);
    EXPECT_EQ(menu->getTextObjectIndexWithButton(f.project->getObjectByID(text)), 0);

}

TEST(DVDMenu, NumberPadButtonsReadBackAsWritten)
{
    MenuFixture f;
    DVDMenu* menu = f.newMenu();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(isValidOID(menu->newButtonWithIndex(-1)));
    struct Case {
        uint8_t count;
        uint64_t stored; // 0 "All", 1 "None", else the n-th button's id (2 for the second here)
        uint8_t readBack;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{3, 0, 3}, Case{2, 2, 2}, Case{1, 2, 1}, Case{9, 0, 3}}) {
        ASSERT_TRUE(menu->setNumPadEnabledButtonsWithNumButtons(c.count));
        const uint64_t stored = f.value(menu->getButtonArray(), "NumPadEnabled");
        if (c.stored < 2)
            EXPECT_EQ(stored, c.stored) << int(c.count);
        else
            EXPECT_EQ(stored, menu->getButton(c.count - 1)->getID()) << int(c.count);
        EXPECT_EQ(menu->getNumPadEnabledButtons(), c.readBack) << int(c.count);
    }
    // "NumPadEnabled" holding the third button's id reads 3.
    ASSERT_TRUE(f.set(menu->getButtonArray(), "NumPadEnabled", menu->getButton(2)->getID()));
    EXPECT_EQ(menu->getNumPadEnabledButtons(), 3);
}

TEST(DVDMenu, GuidesKeepUnitOffsets)
{
    MenuFixture f;
    f.disk->setNTSC(true);
    DVDMenu* menu = f.newMenu();
    DVDGuide* horizontal = menu->newGuideWithIndex(-1);
    ASSERT_NE(horizontal, nullptr);
    ASSERT_TRUE(horizontal->setType(1));
    ASSERT_TRUE(horizontal->setOffset(240));
    EXPECT_FLOAT_EQ(f.ui.getFloatProperty(horizontal->getID(), "GuideOffset"), 0.5f);
    EXPECT_FLOAT_EQ(horizontal->getOffset(), 240);
    EXPECT_TRUE(horizontal->isHorizontal());
    DVDGuide* vertical = menu->newGuideWithIndex(0);
    ASSERT_TRUE(vertical->setOffset(360));
    EXPECT_FLOAT_EQ(f.ui.getFloatProperty(vertical->getID(), "GuideOffset"), 0.5f);
    EXPECT_EQ(menu->guideIndex(vertical), 0);
    EXPECT_EQ(menu->numGuides(), 2u);
    // Outside a menu: the first standard's default resolution (720 x 480).
    auto loose = DVDGuide::createGuide(f.project.get(), "Guide", nullptr, true, 240);
    EXPECT_FLOAT_EQ(loose->getPropertyByNameC(Tarnelobject::kInspectList, "GuideOffset")->currentValueForMessage().toFloat(),
                    0.5f);
}

TEST(DVDMenu, EncodedFileNamesThatLeadNowhereAreForgotten)
{
    MenuFixture f;
    DVDMenu* menu = f.newMenu();
    for (const char* name : {"menu.m2v", "../ObjectDataB", "/etc/passwd"}) {
        menu->setMenuEncodedFileName(QString::fromLatin1(name));
        EXPECT_TRUE(menu->getMenuEncodedPath().isEmpty()) << name;
        EXPECT_TRUE(menu->getMenuEncodedFileName().isEmpty()) << name;
    }
    EXPECT_EQ(menu->startForeEncoding(), -4);
}

TEST(DVDMenu, AudioFolderMakesMenuStreamsAndTellsTheMenu)
{
    MenuFixture f;
    DVDMenu* menu = f.newMenu();
    DVDMenuAudioStreamArray* folder = menu->getAudioStreamFolder();
    auto stream = folder->createChild(nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getClassID(), 65);
    EXPECT_EQ(stream->getName(), DVDObjectNameText("DefaultAudioStreamName"));
    folder->addCreatedChild(stream);
    auto audio = f.audioAsset(12 * kPALSecond);
    dynamic_cast<DVDStream*>(stream.get())->newClipAtWithAsset(audio.get(), -1);
    menu->setDuration(0, false);
    folder->recalcDuration_recalcParent(false);
    EXPECT_EQ(menu->getMaxDuration(), 12 * kPALSecond);
}

TEST(DVDMenu, TwoMenusSaveReopenEqualAndUndoEveryStep)
{
    QTemporaryDir dir;
    QString bundle;
    QVariantMap saved;
    // Alive to the end: its folder holds the media files the reopened project refers to.
    MenuFixture f;
    {
        f.disk->setNTSC(true);
        f.addLanguages(1);
        Platform::EndOfTurnQueue::instance().drain();
        f.undo->removeAllActions();
        const std::string empty = unnamedText(f.disk->saveToDictionary());

        // Each step in its own turn, so each is one undo step.
        auto step = [&](const std::function<void()>& work) {
            work();
            Platform::EndOfTurnQueue::instance().drain();
        };
        DVDMenu* main = nullptr;
        DVDMenu* other = nullptr;
        auto back0 = f.picture();
        auto back1 = f.picture();
        auto sound = f.audioAsset(8 * kNTSCSecond);
        int steps = 0;
        step([&] { main = f.newMenu(); });
        ++steps;
        step([&] { other = f.newMenu(); });
        ++steps;
        step([&] { main->newButtonWithIndex(-1); });
        ++steps;
        step([&] { main->setVideoAsset(back0->getID(), 0); });
        ++steps;
        step([&] { main->setVideoAsset(back1->getID(), 1); });
        ++steps;
        step([&] { main->addAudioAsset(sound->getID(), -1, 1); });
        ++steps;
        step([&] { other->setTimeoutTarget(main->getID()); });
        ++steps;
        ASSERT_EQ(main->getNumAudioAssetsForLanguage(1), 1u);
        saved = f.disk->saveToDictionary();

        DVDProjectStore store(*f.project);
        ASSERT_TRUE(store.saveProjectData(dir.filePath("Menus")));
        bundle = store.getPath();

        // Title-set membership keeps undo entries of its own beside the steps.
        for (int i = 0; i < 10 * steps && f.undo->canUndo(); ++i)
            f.undo->undo();
        EXPECT_EQ(unnamedText(f.disk->saveToDictionary()), empty);
    }

    // plistutil reads the saved menus: two languages save only the first two slots.
    const QVariantMap disc = plistutilRead(bundle + "/Contents/Resources/ObjectDataB").toMap().value("Disk").toMap();
    const QVariantMap menus = sub(disc, "Menus");
    EXPECT_EQ(menus.value("Class").toString(), "MenuContainer");
    const QVariantList list = menus.value("Children").toList();
    ASSERT_EQ(list.size(), 2);
    const QVariantMap first = propertiesOf(list[0].toMap());
    EXPECT_EQ(list[0].toMap().value("Class").toString(), "Menu");
    EXPECT_TRUE(first.contains("Asset0"));
    EXPECT_TRUE(first.contains("Asset1"));
    EXPECT_FALSE(first.contains("Asset2"));
    EXPECT_TRUE(first.contains("OverlayAsset1"));
    EXPECT_FALSE(first.contains("OverlayAsset2"));
    EXPECT_EQ(first.value("MenuTimeout").toULongLong(), 1u);
    EXPECT_EQ(first.value("MenuMaxDuration").toULongLong(), 8108100000ull);
    // Unsigned 32-bit words are stored as signed integers.
    EXPECT_EQ(uint32_t(first.value("ShadowColor").toLongLong()), 0xFF000000u);
    EXPECT_EQ(uint32_t(first.value("MenuBackgroundColor").toLongLong()), 0xFF33363Bu);
    EXPECT_EQ(first.value("IsMainMenu").toULongLong(), 1u);
    EXPECT_EQ(propertiesOf(list[1].toMap()).value("IsMainMenu").toULongLong(), 0u);

    // Reopened: the same menus.
    MenuFixture again;
    ASSERT_NO_FATAL_FAILURE(again.open(bundle));
    EXPECT_EQ(withoutAssetLines(savedText(sub(again.disk->saveToDictionary(), "Menus"))),
              withoutAssetLines(savedText(sub(saved, "Menus"))));
    auto* reopened = dynamic_cast<DVDMenuArray*>(again.disk->getDVDMenuArray())->getChildMenu(0);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getNumAudioAssetsForLanguage(1), 1u);
    EXPECT_EQ(reopened->getNumDVDButtons(), 1u);
}

// A menu duplicated as the outline's Edit > Duplicate does (request 360 through the interface layer):
// its default button is its second real button, after a text object, and its buttons link to one
// another. The copy's default is the copy's own second button and its links stay among its own
// buttons; the original keeps its own. Saved and reopened, both keep them; one undo takes the copy
// away and leaves the original as it was.
TEST(DVDMenu, ADuplicatedMenusDefaultButtonIsItsOwnButtonAtTheSamePlace)
{
    QTemporaryDir dir;
    MenuFixture f;
    DVDMenu* menu = f.newMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(isValidOID(menu->newTextObjectWithIndex(-1)));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(isValidOID(menu->newButtonWithIndex(-1)));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(menu->getNumDVDButtons(), 3u);
    const DVDOID second = menu->getDVDButton(1)->getID();
    ASSERT_TRUE(menu->setDefaultButton(second));
    Platform::EndOfTurnQueue::instance().drain();
    f.undo->removeAllActions();
    const std::string original = unnamedText(menu->saveToDictionary());

    const auto ownButtons = [](const DVDMenu* m) {
        std::vector<DVDOID> ids;
        for (uint32_t i = 0; i < m->getNumDVDButtons(); ++i)
            ids.push_back(m->getDVDButton(i)->getID());
        return ids;
    };
    // Every link of every button of the menu names one of its own buttons.
    const auto linksStayInside = [&](const DVDMenu* m) {
        const std::vector<DVDOID> own = ownButtons(m);
        for (uint32_t i = 0; i < m->getNumDVDButtons(); ++i) {
            const DVDButton* b = m->getDVDButton(i);
            for (const DVDOID link : {b->getNavUp(), b->getNavDown(), b->getNavLeft(), b->getNavRight()})
                if (std::find(own.begin(), own.end(), link) == own.end())
                    return false;
        }
        return true;
    };
    ASSERT_TRUE(linksStayInside(menu));

    const DVDOID copyID = f.ui.duplicateObject(menu->getID());
    Platform::EndOfTurnQueue::instance().drain();
    auto* copy = dynamic_cast<DVDMenu*>(f.project->getObjectByID(copyID));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, menu);
    ASSERT_EQ(copy->getNumDVDButtons(), 3u);
    EXPECT_EQ(copy->getDefaultButton(), copy->getDVDButton(1)->getID()) << "the copy's own second button";
    EXPECT_NE(copy->getDefaultButton(), second);
    EXPECT_TRUE(linksStayInside(copy));
    EXPECT_EQ(menu->getDefaultButton(), second) << "the original keeps its own";
    EXPECT_EQ(unnamedText(menu->saveToDictionary()), original);

    DVDProjectStore store(*f.project);
    ASSERT_TRUE(store.saveProjectData(dir.filePath("Copied")));
    {
        MenuFixture again;
        ASSERT_NO_FATAL_FAILURE(again.open(store.getPath()));
        auto* menus = dynamic_cast<DVDMenuArray*>(again.disk->getDVDMenuArray());
        ASSERT_EQ(menus->getNumChildren(), 2u);
        for (uint32_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const DVDMenu* reopened = menus->getChildMenu(i);
            ASSERT_NE(reopened, nullptr);
            ASSERT_EQ(reopened->getNumDVDButtons(), 3u);
            EXPECT_EQ(reopened->getDefaultButton(), reopened->getDVDButton(1)->getID());
            EXPECT_TRUE(linksStayInside(reopened));
        }
    }

    ASSERT_TRUE(f.undo->canUndo());
    f.undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.folder()->getNumChildren(), 1u) << "one undo takes the copy away";
    EXPECT_EQ(f.project->getObjectByID(copyID), nullptr);
    EXPECT_EQ(menu->getDefaultButton(), second);
    EXPECT_EQ(unnamedText(menu->saveToDictionary()), original);
}

TEST(DVDMenu, MarkersHoldRealHighlightColours)
{
    MenuFixture f;
    auto marker = DVDMarker::createMarker(f.project.get(), "Marker", f.track.get(), 0);
    ASSERT_NE(marker, nullptr);
    auto* highlight = dynamic_cast<DVDHighlightInfo*>(marker->getHighlightInfo());
    ASSERT_NE(highlight, nullptr);
    EXPECT_NE(highlight->getColorSet(0), nullptr);
}

TEST(DVDMenu, MissingAssetsOfAMenuForTheAssetAdapter)
{
    MenuFixture f;
    DVDMenu* menu = f.newMenu();
    auto background = f.picture();
    ASSERT_TRUE(menu->setVideoAsset(background->getID()));
    DVDAssetInterface assets(*f.project);
    auto missing = assets.getMissingAssetsUsedBy(menu->getID());
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->isEmpty());
    EXPECT_FALSE(assets.getMissingAssetsUsedBy(f.disk->getDVDLanguageArray()->getChildObj(0)->getID()).has_value());
}

TEST(DVDMenu, LinksToMissingAssetsAreDroppedForAMenuAndATrack)
{
    MenuFixture f;
    DVDMenu* menu = f.newMenu();
    auto background = f.picture();
    auto kept = f.picture();
    ASSERT_TRUE(menu->setVideoAsset(background->getID()));
    // Two clips of one missing audio asset and one of a present asset in the track.
    auto lost = f.audioAsset(1000 * stream_test::S);
    auto present = f.audioAsset(1000 * stream_test::S);
    auto* stream0 = dynamic_cast<DVDStream*>(f.audio->getChildObj(0));
    auto* stream1 = dynamic_cast<DVDStream*>(f.audio->getChildObj(1));
    ASSERT_TRUE(f.newClip(stream0, lost->getID(), 0, 5 * stream_test::S));
    ASSERT_TRUE(f.newClip(stream0, present->getID(), 10 * stream_test::S, 5 * stream_test::S));
    ASSERT_TRUE(f.newClip(stream1, lost->getID(), 0, 5 * stream_test::S));

    // Nothing is missing yet: nothing changes.
    f.disc.deleteConnectionsToMissingAssetsForItem(menu->getID());
    f.disc.deleteConnectionsToMissingAssetsForItem(f.track->getID());
    EXPECT_EQ(f.value(menu, "Asset0"), background->getID());
    EXPECT_EQ(stream0->numberOfClips() + stream1->numberOfClips(), 3u);

    ASSERT_TRUE(QFile::remove(background->getAssetFileName()));
    ASSERT_TRUE(QFile::remove(lost->getAssetFileName()));
    // The assets find their files gone, as the missing-files check of an opened project does.
    background->checkValidity();
    lost->checkValidity();
    ASSERT_FALSE(background->isValid());
    ASSERT_FALSE(lost->isValid());
    // The menu's links to the missing picture are cut; the asset itself stays in the project.
    f.disc.deleteConnectionsToMissingAssetsForItem(menu->getID());
    EXPECT_EQ(f.value(menu, "Asset0"), 0u);
    EXPECT_EQ(f.value(menu, "Asset"), 0u);
    EXPECT_EQ(f.project->getObjectByID(background->getID()), background.get());
    EXPECT_EQ(f.project->getObjectByID(kept->getID()), kept.get());
    // The menu's drop leaves the track alone, and a language is no item to drop links of.
    EXPECT_EQ(stream0->numberOfClips() + stream1->numberOfClips(), 3u);
    f.disc.deleteConnectionsToMissingAssetsForItem(f.disk->getDVDLanguageArray()->getChildObj(0)->getID());
    EXPECT_EQ(stream0->numberOfClips() + stream1->numberOfClips(), 3u);
    f.disc.deleteConnectionsToMissingAssetsForItem(f.track->getID());
    ASSERT_EQ(stream0->numberOfClips(), 1u);
    EXPECT_EQ(stream0->getClip(0)->getActualAsset(), present->getID());
    EXPECT_EQ(stream1->numberOfClips(), 0u);
    DVDFileReferenceSet missing;
    f.track->getUsedMissingAssets(&missing);
    EXPECT_TRUE(missing.isEmpty());
}

TEST(DVDMenu, DisplayConditionCountsAsRegisterUsage)
{
    MenuFixture f;
    DVDMenu* menu = f.newMenu();
    auto* registers = dynamic_cast<DVDRegisterSet*>(f.disk->getDVDRegisterSet());
    ASSERT_NE(registers, nullptr);
    DVDRegisterCell* cell = registers->getRegister(4)->cellAtIndex(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->isInUse());
    ASSERT_TRUE(f.set(menu, "DisplayCondition", cell->getID()));
    EXPECT_TRUE(cell->isInUse());
    // Deleting the menu releases the cell.
    ASSERT_TRUE(f.ui.sendDeleteChildWithOID(f.folder()->getID(), menu->getID()));
    EXPECT_FALSE(cell->isInUse());
}

TEST(DVDMenu, TitleSetsHoldMenusAndReadTheirSpecs)
{
    MenuFixture f;
    f.disk->setNTSC(true);
    DVDMenu* menu = f.newMenu();
    auto* sets = dynamic_cast<DVDVideoTitleSetArray*>(f.disk->getDVDVideoTitleSetArray());
    ASSERT_NE(sets, nullptr);
    EXPECT_NE(sets->videoTitleSetForObject(menu), nullptr);
    const DVDVideoTitleSetMenuP* role = DVDVideoTitleSetMenuOf(menu);
    ASSERT_NE(role, nullptr);
    ASSERT_NE(role->getResolutionSpec(), nullptr);
    EXPECT_EQ(role->getResolutionSpec()->width(), 720u);
    EXPECT_NE(role->getMenuSpec(), nullptr);
    EXPECT_NE(role->getVideoCodecSpec(), nullptr);
    EXPECT_EQ(role->getAudioSpec(), nullptr);
    EXPECT_FALSE(role->hasValidAudio());
    EXPECT_EQ(role->getAspectRatio(), 0);
    ASSERT_TRUE(menu->setDisplayMode(1));
    EXPECT_EQ(role->getAspectRatio(), 2);
}
