// Video title sets: the folder's limit, where items go, the menu-domain size against the
// standard's limit, the shared menu attributes, the lock question and the member moves.
#include "TitleSetTestSupport.h"

#include "DataObjects/DVDModelTexts.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"

#include <gtest/gtest.h>

namespace {
constexpr uint64_t kSDMenuDomain = 1042284544ull;
} // namespace

TEST(DVDVideoTitleSet, TheFolderHoldsNinetyNineSets)
{
    TitleSetFixture f;
    for (int i = 0; i < 98; ++i)
        ASSERT_NE(f.newSet(), nullptr) << i;
    EXPECT_EQ(lastError(), QString());
    ASSERT_NE(f.newSet(), nullptr); // the 99th
    EXPECT_EQ(f.sets()->getNumChildren(), 99u);
    EXPECT_EQ(f.newSet(), nullptr); // the 100th
    EXPECT_EQ(f.sets()->getNumChildren(), 99u);
    EXPECT_EQ(lastError(), DVDErrorMessageText("MaxNumberVideoTitleSets99"));
    // An item that needs a new set gets none.
    EXPECT_EQ(f.sets()->getCompatibleVideoTitleSetForObject(f.newMenu(kSDMenuDomain)), nullptr);
}

TEST(DVDVideoTitleSet, ANewSetTakesTheLayersLogLevelFromTheDefaults)
{
    TitleSetFixture f;
    const QString key = QStringLiteral("QAVVTSDebugLevel"), aspect = QStringLiteral("DSLDisk");
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    const QVariant before = defaults.objectForKey(key);
    const int32_t levelBefore = TSGetLogDetailLevelForAspect(aspect);
    // The default changed while the project is open reaches the log with the next set made.
    for (int level : {3, 0}) {
        defaults.setObject(level, key);
        ASSERT_NE(f.newSet(), nullptr);
        EXPECT_EQ(TSGetLogDetailLevelForAspect(aspect), level);
    }
    if (before.isValid())
        defaults.setObject(before, key);
    else
        defaults.removeObjectForKey(key);
    TSSetLogDetailLevelForAspect(aspect, levelBefore);
}

TEST(DVDVideoTitleSet, TracksScriptsAndReferences)
{
    TitleSetFixture f;
    DVDTrack* first = f.newTrack();
    DVDTrack* second = f.newTrack();
    // A track goes to the first set without tracks or that holds it; a second track starts a new set.
    DVDVideoTitleSet* a = f.sets()->getCompatibleVideoTitleSetForObject(first);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isVideoTitleSetAutoCreated());
    a->addItem(first);
    EXPECT_EQ(f.sets()->getCompatibleVideoTitleSetForObject(first), a);
    DVDVideoTitleSet* b = f.sets()->getCompatibleVideoTitleSetForObject(second);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    b->addItem(second);
    EXPECT_EQ(f.sets()->videoTitleSetForObject(second), b);
    EXPECT_EQ(b->getDVDTrackAtIndex(0), second);

    // A script made in the script folder joins the first set.
    DVDScript* script = f.newScript();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(f.sets()->videoTitleSetForObject(script), a);
    EXPECT_EQ(a->getDVDScriptAtIndex(0), script);

    // Adding an item again reuses its reference; an index past the end appends.
    a->insertItem(first, 7);
    EXPECT_EQ(a->numberOfTracks(), 1u);
    EXPECT_EQ(a->compatibilityLevel(first), 8);

    // Deleting the script takes it out of its set.
    ASSERT_TRUE(f.ui.sendDeleteChildWithOID(f.disk->getDVDScriptArray()->getID(), script->getID()));
    EXPECT_EQ(a->numberOfScripts(), 0u);
    EXPECT_FALSE(a->isEmpty());
}

TEST(DVDVideoTitleSet, MenuDomainSizeIsComparedStrictly)
{
    TitleSetFixture f;
    DVDVideoTitleSet* v = f.newSet();
    TestVTSMenu* big = f.newMenu(kSDMenuDomain); // exactly the limit
    v->addItem(big);
    EXPECT_EQ(v->menuDomainSize(), kSDMenuDomain);
    // Its own set holds it alone: it stays there although the domain is not below the limit.
    EXPECT_EQ(f.sets()->getCompatibleVideoTitleSetForObject(big), v);
    // With a second menu there, a new set is made for it.
    TestVTSMenu* small = f.newMenu(10);
    v->addItem(small);
    EXPECT_EQ(v->menuDomainSize(), kSDMenuDomain + 10);
    DVDVideoTitleSet* fresh = f.sets()->getCompatibleVideoTitleSetForObject(big);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, v);
    EXPECT_TRUE(fresh->isVideoTitleSetAutoCreated());
    // A small menu does not fit a set whose domain would reach the limit.
    v->removeItem(small);
    EXPECT_EQ(v->menuDomainSize(), kSDMenuDomain);
    EXPECT_EQ(f.sets()->getCompatibleVideoTitleSetForObject(small), fresh);

    // Moving within its own set keeps the size; a delta below zero stores 0.
    v->addItem(small);
    v->moveItem(small, v, 0);
    EXPECT_EQ(v->getDVDMenuAtIndex(0), small);
    EXPECT_EQ(v->menuDomainSize(), kSDMenuDomain + 10);
    v->updateMenuDomainSizeWithDelta(-int64_t(kSDMenuDomain) * 2);
    EXPECT_EQ(v->menuDomainSize(), 0u);
    v->updateMenuDomainSize();
    EXPECT_EQ(v->menuDomainSize(), kSDMenuDomain + 10);
}

TEST(DVDVideoTitleSet, AMemberMenuThatGrowsIsRecounted)
{
    TitleSetFixture f;
    DVDVideoTitleSet* v = f.newSet();
    TestVTSMenu* menu = f.newMenu(100);
    v->addItem(menu);
    ASSERT_EQ(v->menuDomainSize(), 100u);
    menu->setSize(kSDMenuDomain - 50);
    // The set heard the size change: another menu of 60 bytes no longer fits.
    EXPECT_EQ(v->menuDomainSize(), kSDMenuDomain - 50);
    EXPECT_NE(f.sets()->getCompatibleVideoTitleSetForObject(f.newMenu(60)), v);
}

TEST(DVDVideoTitleSet, MenusShareTheirAttributes)
{
    TitleSetFixture f;
    DVDVideoTitleSet* v = f.newSet();
    EXPECT_TRUE(v->vtsDictionary().isEmpty());
    TestVTSMenu* pcm = f.newMenu();
    pcm->audio = audioSpec(6);
    v->addItem(pcm);
    // The first menu writes every attribute it defines (no codec: that one stays open).
    const QVariantMap stored = v->vtsDictionary();
    EXPECT_EQ(stored.value("VTSMenuVideoDisplayModeKey").toMap().value("VTSDisplayModeKey").toULongLong(), 0u);
    EXPECT_EQ(stored.value("VTSMenuAudioCodecKey").toMap().value("VTSAudioCodecKey").toULongLong(), 6u);
    EXPECT_EQ(stored.value("VTSMenuAudioSampleRateKey").toMap().value("VTSAudioSampleRateKey").toULongLong(), 48000u);
    EXPECT_TRUE(stored.contains("VTSMenuVideoResolutionKey"));
    EXPECT_FALSE(stored.contains("VTSMenuVideoCodecKey"));

    struct Case {
        const char* what;
        int32_t format; // 0: no audio
        uint32_t rate;
        uint64_t displayMode;
        uint16_t level;
    };
    const Case cases[] = {
        {"format 12 is stored as PCM", 12, 48000, 0, 8},
        {"no audio never conflicts on audio", 0, 0, 0, 8},
        {"other sample rate", 6, 96000, 0, 7},
        {"16:9 and AC-3", 7, 48000, 2, 6},
    };
    for (const Case& c : cases) {
        TestVTSMenu* m = f.newMenu(1000, c.displayMode);
        if (c.format)
            m->audio = audioSpec(c.format, c.rate);
        EXPECT_EQ(v->compatibilityLevel(m), c.level) << c.what;
        EXPECT_EQ(v->isCompatibleItem(m), c.level == 8) << c.what;
    }

    // Removing the last member drops the entries it defined.
    v->removeItem(pcm);
    EXPECT_TRUE(v->vtsDictionary().isEmpty());
}

TEST(DVDVideoTitleSet, AnIncompatibleLockedMenuAsksAndCancelRestores)
{
    TitleSetFixture f;
    ScriptedQuestions questions;
    DVDVideoTitleSet* v = f.newSet();
    TestVTSMenu* locked = f.newMenu();
    ASSERT_TRUE(DVDVideoTitleSetItem::setLockedToVideoTitleSet(locked, true));
    v->addItem(locked);
    TestVTSMenu* free = f.newMenu();
    v->addItem(free);

    std::vector<int> numbers;
    auto numbersObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        &numbers, VTSMenuPropertyChangeNotification, nullptr, [&](const Platform::Notification& n) {
            numbers.push_back(n.userInfo.value(VTSMenuPropertyNumberKey).toInt());
        });

    // An unlocked menu's change is posted and asks nothing.
    free->setDisplayMode(2);
    EXPECT_EQ(questions.asked, 0);
    // The locked menu becomes incompatible: asked, cancelled, the display mode comes back.
    locked->setDisplayMode(2);
    EXPECT_EQ(questions.asked, 1);
    EXPECT_EQ(locked->displayMode(), 0u);
    EXPECT_EQ(v->vtsDictionary().value("VTSMenuVideoDisplayModeKey").toMap().value("VTSDisplayModeKey").toULongLong(), 0u);
    // Answered "update the set": the change stays and the set follows the menu.
    questions.answer = DVDVideoTitleSetQuestions::kUpdateTitleSet;
    locked->setDisplayMode(2);
    EXPECT_EQ(locked->displayMode(), 2u);
    EXPECT_EQ(v->vtsDictionary().value("VTSMenuVideoDisplayModeKey").toMap().value("VTSDisplayModeKey").toULongLong(), 1u);
    // Locking posts without a question.
    DVDVideoTitleSetItem::setLockedToVideoTitleSet(free, true);
    EXPECT_EQ(questions.asked, 2);
    numbersObservation.reset();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 53), 4);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 561), 1);
}

TEST(DVDVideoTitleSet, MoveAndLockThatIsCancelledChangesNothing)
{
    TitleSetFixture f;
    ScriptedQuestions questions;
    DVDVideoTitleSet* from = f.newSet();
    DVDVideoTitleSet* to = f.newSet();
    TestVTSMenu* wide = f.newMenu(1000, 2);
    TestVTSMenu* anchor = f.newMenu();
    DVDVideoTitleSetItem::setLockedToVideoTitleSet(anchor, true);
    to->addItem(anchor);
    from->addItem(wide);

    // The target's locked menu is 4:3: the author is asked and cancels.
    EXPECT_FALSE(from->userMoveItemAndLock(wide, to, 0));
    EXPECT_EQ(questions.asked, 1);
    EXPECT_EQ(f.sets()->videoTitleSetForObject(wide), from);
    EXPECT_FALSE(DVDVideoTitleSetItem::isLockedToVideoTitleSet(wide));
    // Answered "add anyway": moved and locked.
    questions.answer = DVDVideoTitleSetQuestions::kNoConflict;
    EXPECT_TRUE(from->userMoveItemAndLock(wide, to, 0));
    EXPECT_EQ(f.sets()->videoTitleSetForObject(wide), to);
    EXPECT_EQ(to->getDVDMenuAtIndex(0), wide);
    EXPECT_TRUE(DVDVideoTitleSetItem::isLockedToVideoTitleSet(wide));
    EXPECT_EQ(from->menuDomainSize(), 0u);
    EXPECT_EQ(to->menuDomainSize(), 2000u);
    // A missing target is refused.
    EXPECT_FALSE(to->userMoveItemAndLock(wide, nullptr, 0));
}

TEST(DVDVideoTitleSet, AResolutionThatCannotBe4x3MakesTheMenuLetterbox)
{
    TitleSetFixture f;
    ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
    const DVDStandard* hd = f.disk->getDVDStandard();
    const auto list = f.project->getChoiceList(126);
    uint64_t wide = 0;
    for (uint32_t i = 0; i < list->getNumItems() && !wide; ++i)
        if (!hd->canResolutionBe4x3(list->getPName(i)))
            wide = list->getItemValue(i);
    ASSERT_NE(wide, 0u);
    struct Case {
        uint64_t before, after;
    };
    for (const Case& c : {Case{0, 2}, Case{1, 1}}) { // "4:3" becomes "16:9 Letterbox"; "16:9 Pan Scan" stays
        TestVTSMenu* m = f.newMenu(1000, c.before);
        ASSERT_TRUE(f.ui.setSingleChoiceProperty(m->getID(), "Resolution", wide));
        EXPECT_EQ(m->displayMode(), c.after) << c.before;
    }
}

TEST(DVDVideoTitleSet, MoveAndLockIntoASetWithoutACompatibleLockedMenuIsRefused)
{
    TitleSetFixture f;
    ScriptedQuestions questions;
    DVDVideoTitleSet* from = f.newSet();
    DVDVideoTitleSet* to = f.newSet();
    TestVTSMenu* anchor = f.newMenu();
    DVDVideoTitleSetItem::setLockedToVideoTitleSet(anchor, true);
    to->addItem(anchor);
    // The anchor turns 16:9 behind the set's back: the set's only locked menu no longer fits it.
    auto* mode = dynamic_cast<DVDDynSingleChoiceProperty*>(anchor->getPropertyByNameNr(Tarnelobject::kInspectList, 53));
    ASSERT_TRUE(mode->setSelectedValue(2));
    ASSERT_TRUE(to->arrayOfLockedItems(false).empty());
    TestVTSMenu* wide = f.newMenu(1000, 3);
    from->addItem(wide);
    EXPECT_FALSE(from->userMoveItemAndLock(wide, to, 0));
    EXPECT_EQ(questions.asked, 0);
    EXPECT_EQ(f.sets()->videoTitleSetForObject(wide), from);
    EXPECT_FALSE(DVDVideoTitleSetItem::isLockedToVideoTitleSet(wide));
    EXPECT_EQ(from->menuDomainSize(), 1000u);
}
