// The project's table of shared lists, cached lists, the grouped language list and the transitions.
#include "ChoiceListTestSupport.h"
#include "DataObjects/DVDCachedChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDMarkerChoiceLists.h"
#include "DataObjects/DVDProjectChoiceLists.h"
#include "DataObjects/DVDRegister.h"
#include "Runtime/NotificationCenter.h"
#include "DiscTestSupport.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Runtime/MainThread.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// What a list is, as the table describes it.
QString kindOf(const std::shared_ptr<DVDChoiceList>& l)
{
    if (!l)
        return "none";
    const DVDChoiceList* p = l.get();
    if (dynamic_cast<const DVDCachedChoiceList*>(p))
        return "cached";
    if (dynamic_cast<const DVDHierarchicalChoiceList*>(p))
        return "node";
    if (dynamic_cast<const DVDConstHChoiceList*>(p))
        return "grouped";
    if (dynamic_cast<const DVDCompChoiceList*>(p))
        return "comp";
    if (dynamic_cast<const DVDConstChoiceList_Short*>(p))
        return "short";
    if (dynamic_cast<const DVDConstChoiceList*>(p))
        return "const";
    if (dynamic_cast<const DVDRegisterCL*>(p))
        return "registers";
    if (dynamic_cast<const DVDTransitionCL*>(p))
        return "transitions";
    if (dynamic_cast<const DVDStreamNumberCL*>(p))
        return "streams";
    if (dynamic_cast<const DVDAssetHCL*>(p))
        return "assets";
    return "objects";
}

class ThreeTransitions : public DVDTransitionSource {
public:
    QStringList arrayOfTransitionKeys(bool ntsc) const override
    {
        return ntsc ? QStringList{"Cube", "Dissolve", "Push", "NtscOnly"} : QStringList{"Cube", "Dissolve", "Push"};
    }
    QString localizedNameForKey(const QString& key) const override { return key == "Cube" ? "Cube Spin" : QString(); }
};

// Installs a transition source for one test, whatever way the test ends.
struct InstalledTransitions {
    explicit InstalledTransitions(DVDTransitionSource* source) { DVDTransitionSource::setSharedSource(source); }
    ~InstalledTransitions() { DVDTransitionSource::setSharedSource(nullptr); }
};

class StandardDisk : public ListObject, public DVDVideoStandardP {
public:
    bool isNTSC() const override { return ntsc; }
    bool ntsc = false;
};

// A disc with a little of everything the lists show: two tracks (one with two chapter markers, a
// cell marker and a story with one entry), a slideshow, a menu with two buttons, a script, a
// language, assets (video, audio, still, and a folder with video and subtitle) and eight registers,
// register 2 divided into 4-bit cells.
struct SmallDisc : ChoiceDiscFixture {
    SmallDisc()
    {
        DVDProject* p = project.get();
        TestTrack* t1 = addTrack("T1");
        t1->addMarker("C1", true);
        t1->addMarker("C2", true);
        t1->addMarker("Cell", false);
        t1->addStory("St1")->addEntry("E1");
        addTrack("T2");
        addTrack("S1", true);
        TestMenu* m = addMenu("M1");
        m->addButton("B1");
        m->addButton("B2");
        add(scripts, eDVDScript_CLASSID, "Sc1");
        add(languages, eDVDLanguage_CLASSID, "English");
        add(assets, eDVDVideoAsset_CLASSID, "V1");
        add(assets, eDVDAudioAsset_CLASSID, "A1");
        add(assets, eDVDPictureAsset_CLASSID, "P1");
        auto* sub = addListObject<TestAssetFolder>(p, assets, eDVDAssetFolder_CLASSID, "Sub").get();
        add(sub, eDVDVideoAsset_CLASSID, "V2");
        add(sub, eDVDSubtitleAsset_CLASSID, "Su1");
        registers = add(disk.get(), eDVDRegisterSet_CLASSID, "Registers");
        for (int r = 0; r < 8; ++r) {
            auto reg = DVDRegister::create(p, QStringLiteral("Register%1").arg(r), registers);
            registers->createAndAddChildProperty(reg);
        }
        static_cast<DVDRegister*>(registers->getChildObj(2))->setRegisterCellWidth(4);
    }
    Tarnelobject* registers = nullptr;
};

} // namespace

TEST(DVDProjectChoiceLists, EveryNumberResolvesAsTheTableGivesIt)
{
    ThreeTransitions transitions;
    InstalledTransitions installed(&transitions);
    SmallDisc f;
    struct Row {
        int32_t nr;
        const char* kind;
        uint32_t count;
    };
    // Counts on the small disc; composites with separators count one item per separator.
    const Row rows[] = {
        {0, "short", 2},    {1, "const", 1},    {2, "const", 1},     {3, "short", 2},     {4, "const", 2},
        {5, "const", 2},    {6, "comp", 4},     {7, "short", 2},     {8, "const", 8},     {9, "grouped", 186},
        {10, "comp", 188},  {11, "short", 16},  {12, "short", 16},   {13, "const", 5},    {14, "const", 4},
        {15, "short", 4},   {16, "comp", 6},    {17, "const", 4},    {18, "const", 5},    {19, "short", 9},
        {20, "short", 5},   {21, "short", 3},   {22, "short", 2},    {23, "node", 6},     {24, "node", 1},
        {25, "cached", 5},  {26, "node", 3},    {27, "objects", 1},  {28, "node", 1},     {29, "cached", 2},
        {30, "cached", 1},  {31, "assets", 0},  {32, "cached", 1},   {33, "cached", 1},   {34, "comp", 14},
        {35, "comp", 16},   {36, "comp", 18},   {37, "comp", 18},    {38, "comp", 18},    {39, "comp", 18},
        {40, "comp", 20},   {41, "comp", 7},    {42, "comp", 4},     {43, "comp", 3},     {44, "comp", 2},
        {45, "comp", 3},    {46, "comp", 5},    {47, "comp", 7},     {48, "comp", 4},     {49, "comp", 6},
        {50, "short", 2},   {51, "comp", 4},    {52, "comp", 4},     {53, "comp", 3},     {54, "streams", 8},
        {55, "streams", 32}, {56, "streams", 9}, {57, "comp", 10},   {58, "comp", 34},    {59, "comp", 11},
        {60, "registers", 11}, {61, "registers", 7}, {62, "objects", 1}, {63, "short", 5}, {64, "short", 7},
        {65, "short", 5},   {66, "short", 5},   {67, "short", 5},    {68, "short", 10},   {69, "short", 2},
        {70, "short", 2},   {71, "short", 24},  {72, "short", 2},    {73, "short", 4},    {74, "short", 4},
        {75, "short", 3},   {76, "short", 5},   {77, "short", 10},   {78, "short", 11},   {79, "short", 7},
        {80, "none", 0},    {81, "short", 24},  {82, "short", 3},    {83, "short", 5},    {84, "short", 19},
        {85, "short", 9},   {86, "objects", 0}, {87, "comp", 2},     {88, "short", 4},    {89, "short", 2},
        {90, "short", 2},   {91, "short", 3},   {92, "short", 2},    {93, "comp", 8},     {94, "short", 36},
        {95, "short", 13},  {96, "short", 4},   {97, "comp", 6},     {98, "comp", 1},     {99, "short", 2},
        {100, "objects", 2}, {101, "comp", 23}, {102, "short", 2},   {103, "short", 3},   {104, "short", 4},
        {105, "comp", 20},  {106, "short", 0},  {107, "comp", 21},   {108, "short", 2},   {109, "comp", 1},
        {110, "short", 2},  {111, "short", 3},  {112, "short", 3},   {113, "short", 2},   {114, "none", 0},
        {115, "comp", 7},   {116, "const", 8},  {117, "const", 32},  {118, "transitions", 3}, {119, "comp", 5},
        {120, "comp", 7},   {121, "comp", 7},   {122, "comp", 9},    {123, "comp", 5},    {124, "comp", 7},
        {125, "short", 3},  {126, "objects", 4}, {127, "comp", 4},    {128, "cached", 1},
    };
    ASSERT_EQ(std::size(rows), 129u);
    for (const Row& r : rows) {
        const auto list = f.project->getChoiceList(r.nr);
        EXPECT_EQ(kindOf(list), r.kind) << "list " << r.nr;
        if (!list)
            continue;
        EXPECT_EQ(list->getNumItems(), r.count) << "list " << r.nr;
        EXPECT_EQ(list->getDefaultListNr(), uint32_t(r.nr)) << "list " << r.nr;
    }
    for (int32_t nr : {-1, 129, 200, 10001})
        EXPECT_EQ(f.project->getChoiceList(nr), nullptr) << nr;
}

TEST(DVDProjectChoiceLists, SharedPartsAndKinds)
{
    SmallDisc f;
    DVDProject& p = *f.project;
    auto comp = [&](int32_t nr) { return std::dynamic_pointer_cast<DVDCompChoiceList>(p.getChoiceList(nr)); };
    // Asking again gives the same objects; composites hold the numbered lists themselves.
    EXPECT_EQ(p.getChoiceList(35), p.getChoiceList(35));
    EXPECT_EQ(comp(36)->getSubChoiceList(4), p.getChoiceList(34)->getSubChoiceList(0));
    // 23 is a node over a cached list; both carry 23.
    auto node23 = std::dynamic_pointer_cast<DVDHierarchicalChoiceList>(p.getChoiceList(23));
    ASSERT_TRUE(node23);
    EXPECT_EQ(node23->subChoiceList()->getDefaultListNr(), 23u);
    EXPECT_EQ(node23->getItemNameH(0), "Tracks and Stories");
    // List 40 says no to every kind although it holds jump targets.
    const auto l40 = p.getChoiceList(40);
    EXPECT_FALSE(l40->isJumpList() || l40->isAssetList() || l40->isLayerList() || l40->isButtonList());
    EXPECT_TRUE(p.getChoiceList(35)->isJumpList());
    EXPECT_TRUE(p.getChoiceList(42)->isAssetList()); // asset policy 0: yes
    EXPECT_TRUE(p.getChoiceList(46)->isAssetList()); // from its asset part
    // The separator of a short list of type 0 is named by its value, all ones.
    const auto l19 = p.getChoiceList(19);
    EXPECT_EQ(l19->getPName(2), "18446744073709551615");
    EXPECT_TRUE(l19->isSeparator(2));
    EXPECT_EQ(p.getChoiceList(13)->getPName(1), "-");
    // The disc items: no number.
    EXPECT_EQ(p.getItemChoiceList(), p.getItemChoiceList());
    EXPECT_EQ(p.getItemChoiceList()->getDefaultListNr(), DVDChoiceList::kNoListNumber);
    EXPECT_EQ(p.getLayerChoiceList(), nullptr);
}

TEST(DVDProjectChoiceLists, ReportedChangesResetTheCachedListsOfTheirType)
{
    SmallDisc f;
    DVDProject& p = *f.project;
    const auto l46 = p.getChoiceList(46);
    const auto l105 = p.getChoiceList(105);
    const auto scripts = p.getChoiceList(28);
    ASSERT_EQ(l46->getNumItems(), 5u);
    // Before the caches are on every answer is fresh.
    f.add(f.assets, eDVDVideoAsset_CLASSID, "V3");
    EXPECT_EQ(l46->getNumItems(), 6u);
    p.activateAllTargetChange();
    EXPECT_EQ(l46->getNumItems(), 6u);
    EXPECT_EQ(scripts->getNumItems(), 1u);
    f.add(f.assets, eDVDPictureAsset_CLASSID, "P2");
    f.add(f.scripts, eDVDScript_CLASSID, "Sc2");
    EXPECT_EQ(l46->getNumItems(), 6u); // held until a change is reported
    // Lists 46 and 105 share one cached asset list: the still-picture report resets both.
    p.triggerTargetChange(kTargetChangeStillAssets);
    EXPECT_EQ(l46->getNumItems(), 7u);
    EXPECT_EQ(l105->getNumItems(), 22u);
    // The scripts list registered for scripts only.
    EXPECT_EQ(scripts->getNumItems(), 1u);
    p.triggerTargetChange(kTargetChangeMenus);
    EXPECT_EQ(scripts->getNumItems(), 1u);
    p.triggerTargetChange(kTargetChangeScripts);
    EXPECT_EQ(scripts->getNumItems(), 2u);
    // Types outside 0..15 are ignored.
    p.triggerTargetChange(16);
    p.triggerTargetChange(-1);
    EXPECT_EQ(DVDTargetChangeTypesForAssetType(kDVDAssetTypeFolder),
              std::vector<int32_t>({kTargetChangeVideoAssets, kTargetChangeAudioAssets, kTargetChangeStillAssets}));
    EXPECT_TRUE(DVDTargetChangeTypesForAssetType(kDVDAssetTypeSubtitle).empty());
}

namespace {

// A list whose items the test edits directly.
class EditableList : public DVDChoiceList {
public:
    struct Item {
        uint64_t value;
        QString pname;
    };
    uint32_t getNumItems() const override { return uint32_t(items.size()); }
    QString getItemName(uint32_t i) const override { return i < items.size() ? items[i].pname : QString(); }
    QString getPName(uint32_t i) const override { return i < items.size() ? items[i].pname : QString(); }
    uint64_t getItemValue(uint32_t i) const override { return i < items.size() ? items[i].value : 0; }
    std::vector<Item> items;
};

} // namespace

// Whatever is asked, a cached list answers as the list it wraps, as long as every change is reported.
TEST(DVDCachedChoiceList, AnswersExactlyAsTheWrappedList)
{
    std::mt19937 rng(20261213);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    // Few values and names, so duplicates are common; 5 and 1005 share a slot; 0 is a value too.
    const uint64_t values[] = {0, 5, 1005, 2005, 7, 0xFFFFFFFFFFFFFFFFull};
    const QString names[] = {"a", "A", "b", "", "Menu \"x\"", QString()};
    auto plain = std::make_shared<EditableList>();
    auto cached = DVDCachedChoiceList::createDVDCachedChoiceList(plain);
    auto project = DVDProject::createProject();
    project->initChoiceListCache();
    project->registerForTargetChange(cached, kTargetChangeTracks);
    project->activateAllTargetChange();
    ASSERT_TRUE(cached->isCachingFindValue() && cached->isCachingPName() && cached->isCachingNumItems());

    for (int round = 0; round < 3000; ++round) {
        if (pick(8) == 0) {
            // An edit, reported as the folders do.
            if (!plain->items.empty() && pick(3) == 0)
                plain->items.erase(plain->items.begin() + pick(int(plain->items.size())));
            else
                plain->items.insert(plain->items.begin() + pick(int(plain->items.size()) + 1),
                                    {values[pick(6)], names[pick(6)]});
            project->triggerTargetChange(kTargetChangeTracks);
        }
        const uint64_t v = values[pick(6)];
        const QString& n = names[pick(6)];
        const uint32_t start = uint32_t(pick(int(plain->items.size()) + 2));
        const bool caseless = pick(2);
        ASSERT_EQ(cached->getNumItems(), plain->getNumItems());
        ASSERT_EQ(cached->findValue(v, start), plain->findValue(v, start)) << round << " " << v << " from " << start;
        ASSERT_EQ(cached->findValue(v), plain->findValue(v)) << round;
        ASSERT_EQ(cached->valueIsInList(v), plain->valueIsInList(v)) << round;
        ASSERT_EQ(cached->findPName(n, start, caseless), plain->findPName(n, start, caseless))
            << round << " " << n.toStdString() << " from " << start;
    }
}

TEST(DVDCachedChoiceList, SharedSlotsAskTheWrappedListAgain)
{
    auto plain = std::make_shared<EditableList>();
    plain->items = {{5, "five"}, {1005, "thousand five"}};
    auto cached = DVDCachedChoiceList::createDVDCachedChoiceList(plain);
    cached->cacheFindValue(true);
    const auto before = DVDCachedChoiceList::turnCounters();
    EXPECT_EQ(cached->findValue(5), 0u);
    EXPECT_EQ(cached->findValue(1005), 1u);
    EXPECT_EQ(cached->findValue(5), 0u);
    EXPECT_EQ(cached->findValue(5), 0u);
    const auto after = DVDCachedChoiceList::turnCounters();
    EXPECT_EQ(after.findMisses - before.findMisses, 3u);
    EXPECT_EQ(after.findHits - before.findHits, 1u);
    // Name caching over an empty list: an empty index and nothing found.
    auto empty = DVDCachedChoiceList::createDVDCachedChoiceList(std::make_shared<EditableList>());
    empty->cachePName(true);
    EXPECT_EQ(empty->findPName("x", false), DVDChoiceList::POS_NOTFOUND);
    ASSERT_NE(empty->choiceDict(), nullptr);
    EXPECT_TRUE(empty->choiceDict()->isEmpty());
    // The wrapped list carries the number.
    cached->setDefaultListNr(42);
    EXPECT_EQ(plain->getDefaultListNr(), 42u);
}

TEST(DVDConstHChoiceList, LanguagesGroupedByCategory)
{
    // The codes, first letter high.
    uint32_t n = 0;
    for (const SChoiceList* e = S_CL_LANGUAGE_NEW; e->name; ++e, ++n) {
        if (QString(e->pname) == "\"English\"") {
            EXPECT_EQ(e->value, 0x656Eu);
        }
    }
    EXPECT_EQ(n, kLanguageTableSize);

    const auto languages = DVDCreateTempChoiceListForLanguage();
    ASSERT_EQ(languages->getNumItems(), kLanguageTableSize);
    // Categories are nodes in case-insensitive order, their languages sorted by name.
    QStringList categories;
    for (uint32_t h = 0; h < languages->getNumItemsH(); ++h) {
        ASSERT_TRUE(languages->isHierarchItem(h));
        categories << languages->getItemNameH(h);
        const auto sub = languages->getSubChoiceList(h);
        for (uint32_t i = 1; i < sub->getNumItems(); ++i)
            EXPECT_LE(sub->getItemName(i - 1).compare(sub->getItemName(i), Qt::CaseInsensitive), 0);
    }
    QStringList sorted = categories;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(categories, sorted);
    EXPECT_GT(categories.size(), 1);
    const uint32_t en = languages->findValue(0x656E);
    ASSERT_NE(en, DVDChoiceList::POS_NOTFOUND);
    EXPECT_EQ(languages->getItemName(en), "English");
    EXPECT_EQ(languages->getPName(en), "\"English\"");

    const auto withNS = DVDCreateTempChoiceListForLanguageWithNS();
    EXPECT_EQ(withNS->getNumItems(), kLanguageTableSize + 1);
    EXPECT_EQ(withNS->getPName(0), "notSet");
}

TEST(DVDConstHChoiceList, MissingOrOddTextsStayFlat)
{
    // Without the category texts: one flat list named by the keys, sorted case-insensitively.
    DVDConstHChoiceList flat(S_CL_LANGUAGE_NEW, [](const QString& key) { return key; });
    EXPECT_EQ(flat.getNumItemsH(), kLanguageTableSize);
    EXPECT_FALSE(flat.isHierarchItem(0));
    EXPECT_EQ(flat.getItemName(0), "Abkhazian_cat");
    for (uint32_t i = 1; i < flat.getNumItems(); ++i)
        EXPECT_LE(flat.getItemName(i - 1).compare(flat.getItemName(i), Qt::CaseInsensitive), 0);

    const SChoiceList table[] = {{1, "k1", "p1", 0}, {2, "k2", "p2", 0}, {3, "k3", "p3", 0},
                                 {4, "k4", "p4", 0}, {5, "k5", "p5", 0}, {0, nullptr, nullptr, 0}};
    const QHash<QString, QString> texts = {{"k1", "b:Zed"},   {"k2", "a:x:y"}, {"k3", "B:alpha"},
                                           {"k4", ":no cat"}, {"k5", "A:one"}};
    DVDConstHChoiceList grouped(table, [&](const QString& k) { return texts.value(k); });
    // Categories A and b (the first spelling wins, order ignores case), then the flat rest:
    // ":no cat" and "a:x:y" (two colons) are not split.
    ASSERT_EQ(grouped.getNumItemsH(), 4u);
    EXPECT_EQ(grouped.getItemNameH(0), "A");
    EXPECT_EQ(grouped.getItemNameH(1), "b");
    EXPECT_EQ(grouped.getPNameH(1), "b");
    QStringList names;
    for (uint32_t i = 0; i < grouped.getNumItems(); ++i)
        names << grouped.getItemName(i);
    EXPECT_EQ(names, QStringList({"one", "alpha", "Zed", ":no cat", "a:x:y"}));
    EXPECT_EQ(grouped.getItemValue(1), 3u);
    EXPECT_EQ(grouped.getPName(4), "p2");
}

TEST(DVDTransitionCL, FollowsTheDiscsStandard)
{
    ThreeTransitions source;
    InstalledTransitions installed(&source);
    auto project = DVDProject::createProject();
    auto disk = std::make_shared<StandardDisk>();
    disk->classID = eDVDDisk_CLASSID;
    disk->init(project.get(), "Disc", nullptr, false, false);
    project->setDVDDisk(disk);
    const auto list = project->getChoiceList(118);
    ASSERT_EQ(list->getNumItems(), 3u);
    EXPECT_EQ(list->getItemValue(0), 0xFFFFF000u);
    EXPECT_EQ(list->getItemName(0), "Cube Spin");
    EXPECT_EQ(list->getItemName(1), "Dissolve"); // no localised name: the key
    EXPECT_EQ(list->getPName(2), "Push");
    disk->ntsc = true;
    ASSERT_EQ(list->getNumItems(), 4u);
    EXPECT_EQ(list->getItemValue(3), 0xFFFFF003u);
    EXPECT_EQ(list->getItemValue(4), 0u);
    EXPECT_TRUE(list->getItemName(4).isNull());
    Platform::EndOfTurnQueue::instance().drain();
}

// The project's own disc answers its television standard: the list follows a change of it.
TEST(DVDTransitionCL, FollowsTheStandardOfTheProjectsDisc)
{
    ThreeTransitions source;
    InstalledTransitions installed(&source);
    DiscFixture f;
    for (const bool ntsc : {true, false, true}) {
        ASSERT_TRUE(f.disk->setNTSC(ntsc) || f.disk->isNTSC() == ntsc);
        EXPECT_EQ(f.project->getChoiceList(118)->getNumItems(), ntsc ? 4u : 3u) << (ntsc ? "NTSC" : "PAL");
    }
}

TEST(DVDProjectChoiceLists, MediaTypeSixKeepsItsOwnName)
{
    auto project = DVDProject::createProject();
    const auto media = project->getChoiceList(68);
    // Files name media type 4 "4.7 Gigabytes"; type 6 has a name of its own.
    EXPECT_EQ(media->getItemValue(media->findPName("4.7 Gigabytes", false)), 4u);
    const uint32_t six = media->findValue(6);
    ASSERT_NE(six, DVDChoiceList::POS_NOTFOUND);
    EXPECT_NE(media->getPName(six), "4.7 Gigabytes");
    for (uint64_t type = 0; type < 10; ++type) {
        auto saved = DVDProperty::createDVDSingleChoicePropertyWithValue(1, 0, true, "DiscMediaType", "DiscMediaType",
                                                                         media, type);
        auto loaded = DVDProperty::createDVDSingleChoicePropertyWithValue(1, 0, true, "DiscMediaType", "DiscMediaType",
                                                                          media, 0);
        ASSERT_TRUE(loaded->setWithDictValueRepresentation(saved->getDictValueRepresentation()));
        EXPECT_EQ(loaded->getSelectedItemValue(), type);
    }
    // A name no item has keeps the value and is reported.
    auto p = DVDProperty::createDVDSingleChoicePropertyWithValue(1, 0, true, "DiscMediaType", "DiscMediaType", media, 5);
    QStringList posted;
    auto& center = Platform::NotificationCenter::defaultCenter();
    auto token = center.addObserver(
        nullptr, kPropertyInvalidSelectionNotification, static_cast<const void*>(static_cast<DVDProperty*>(p.get())),
        [&](const Platform::Notification& n) { posted << n.userInfo.value("InvalidSelection").toString(); });
    EXPECT_TRUE(p->setWithDictValueRepresentation(QString("5.2 Gigabytes")));
    token.reset();
    EXPECT_EQ(p->getSelectedItemValue(), 5u);
    EXPECT_EQ(posted, QStringList({"5.2 Gigabytes"}));
}

TEST(DVDProjectChoiceLists, UserOperationsAreBitNumbers)
{
    QList<uint64_t> bits;
    for (const SChoiceListShort* e = S_CL_USER_OPERATIONS; e->name; ++e)
        bits << e->value;
    std::sort(bits.begin(), bits.end());
    QList<uint64_t> expected;
    for (uint64_t b = 0; b <= 24; ++b)
        if (b != 23)
            expected << b;
    EXPECT_EQ(bits, expected);
    uint32_t regions = 0;
    for (const SChoiceList* e = S_CL_REGIONCODE; e->name; ++e, ++regions)
        EXPECT_EQ(QString(e->pname), QString::number(e->value));
    EXPECT_EQ(regions, 8u);
}

// ---- Language codes through a save and reopening ----
// Every ISO 639-1 language code a stream is given is kept through the project's own save and
// reopening; the older and newer forms of one language are one language; a code the language list
// does not hold is refused when it is set.

namespace language_round_trip {

// ISO 639-1, every code.
const char* const kCodes[] = {
    "aa", "ab", "ae", "af", "ak", "am", "an", "ar", "as", "av", "ay", "az", "ba", "be", "bg", "bh", "bi", "bm", "bn",
    "bo", "br", "bs", "ca", "ce", "ch", "co", "cr", "cs", "cu", "cv", "cy", "da", "de", "dv", "dz", "ee", "el", "en",
    "eo", "es", "et", "eu", "fa", "ff", "fi", "fj", "fo", "fr", "fy", "ga", "gd", "gl", "gn", "gu", "gv", "ha", "he",
    "hi", "ho", "hr", "ht", "hu", "hy", "hz", "ia", "id", "ie", "ig", "ii", "ik", "io", "is", "it", "iu", "ja", "jv",
    "ka", "kg", "ki", "kj", "kk", "kl", "km", "kn", "ko", "kr", "ks", "ku", "kv", "kw", "ky", "la", "lb", "lg", "li",
    "ln", "lo", "lt", "lu", "lv", "mg", "mh", "mi", "mk", "ml", "mn", "mr", "ms", "mt", "my", "na", "nb", "nd", "ne",
    "ng", "nl", "nn", "no", "nr", "nv", "ny", "oc", "oj", "om", "or", "os", "pa", "pi", "pl", "ps", "pt", "qu", "rm",
    "rn", "ro", "ru", "rw", "sa", "sc", "sd", "se", "sg", "si", "sk", "sl", "sm", "sn", "so", "sq", "sr", "ss", "st",
    "su", "sv", "sw", "ta", "te", "tg", "th", "ti", "tk", "tl", "tn", "to", "tr", "ts", "tt", "tw", "ty", "ug", "uk",
    "ur", "uz", "ve", "vi", "vo", "wa", "wo", "xh", "yi", "yo", "za", "zh", "zu",
};

uint16_t code(const char* c)
{
    return uint16_t((uint8_t(c[0]) << 8) | uint8_t(c[1]));
}

QString text(uint16_t c)
{
    return c ? QString(QChar(c >> 8)) + QChar(c & 0xFF) : QStringLiteral("not set");
}

void drainTurn()
{
    Platform::EndOfTurnQueue::instance().drain();
}

// The audio and subtitle streams of `tracks` new tracks.
std::vector<DVDOID> streamsOf(DVDProject& project, int tracks)
{
    DVDDiskInterface disc(project);
    DVDTrackInterface trackOf(project);
    std::vector<DVDOID> streams;
    for (int t = 0; t < tracks; ++t) {
        const DVDOID track = disc.createTrack();
        trackOf.createEmptyStreamsForTrack(track);
        disc.addCreatedTrack(track, ~0u);
        drainTurn();
        for (uint32_t a = 0; a < 8; ++a)
            streams.push_back(trackOf.getTrackAudioStreamID(track, a));
        for (uint32_t s = 0; s < 32; ++s)
            streams.push_back(trackOf.getTrackSubtitleStreamID(track, s));
    }
    return streams;
}

// The language of every stream of the project's tracks, in their order, after a save and reopening.
std::vector<uint16_t> reopenedLanguages(DVDProject& project, size_t count)
{
    QTemporaryDir dir;
    DVDProjectStore store(project);
    EXPECT_TRUE(store.saveProjectData(dir.filePath(QStringLiteral("Languages"))));
    const QString bundle = store.getPath();
    auto reopened = DVDProject::createProject();
    disc_test::installMissingLists(*reopened);
    DVDProjectStore reader(*reopened);
    const auto data = DVDProjectStore::readProjectData(bundle);
    EXPECT_TRUE(data && reader.loadProjectData(bundle, *data));
    drainTurn();
    DVDDiskInterface disc(*reopened);
    DVDTrackInterface trackOf(*reopened);
    DVDStreamInterface streamOf(*reopened);
    std::vector<uint16_t> languages;
    for (uint32_t t = 0; languages.size() < count && t < disc.getNumDiskTracks(); ++t) {
        const DVDOID track = disc.getDiskTrackID(t);
        for (uint32_t a = 0; a < 8; ++a)
            languages.push_back(streamOf.getStreamLanguage(trackOf.getTrackAudioStreamID(track, a)));
        for (uint32_t s = 0; s < 32; ++s)
            languages.push_back(streamOf.getStreamLanguage(trackOf.getTrackSubtitleStreamID(track, s)));
    }
    drainTurn();
    reopened->getDVDDisk()->deleteRecursive();
    drainTurn();
    return languages;
}

} // namespace language_round_trip

using namespace language_round_trip;

TEST(LanguageCodeRoundTrip, EveryIsoCodeIsKeptThroughASaveAndReopening)
{
    DiscFixture f;
    const size_t n = std::size(kCodes);
    const std::vector<DVDOID> streams = streamsOf(*f.project, int((n + 39) / 40));
    DVDStreamInterface streamOf(*f.project);
    for (size_t i = 0; i < n; ++i)
        streamOf.setStreamLanguage(streams[i], code(kCodes[i]));
    drainTurn();
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(text(streamOf.getStreamLanguage(streams[i])).toStdString(), kCodes[i]) << "before the save";
    const std::vector<uint16_t> reopened = reopenedLanguages(*f.project, n);
    ASSERT_GE(reopened.size(), n);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(text(reopened[i]).toStdString(), kCodes[i]) << "after reopening";
}

TEST(LanguageCodeRoundTrip, OlderFormsAreTheLanguageOfTheirNewerCodeAndUnknownCodesAreRefused)
{
    DiscFixture f;
    const std::vector<DVDOID> streams = streamsOf(*f.project, 1);
    DVDStreamInterface streamOf(*f.project);
    // Hebrew, Indonesian, Yiddish, Javanese: set by their older codes, they are their newer ones.
    const struct {
        const char *older, *newer;
    } aliases[] = {{"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}};
    for (size_t i = 0; i < std::size(aliases); ++i) {
        streamOf.setStreamLanguage(streams[i], code(aliases[i].older));
        drainTurn();
        EXPECT_EQ(text(streamOf.getStreamLanguage(streams[i])).toStdString(), aliases[i].newer);
    }
    // A code of no language leaves the stream's language as it was.
    streamOf.setStreamLanguage(streams[5], code("en"));
    drainTurn();
    for (const char* bad : {"qq", "xx", "e1"}) {
        streamOf.setStreamLanguage(streams[5], code(bad));
        drainTurn();
        EXPECT_EQ(text(streamOf.getStreamLanguage(streams[5])).toStdString(), "en") << bad;
    }
    const std::vector<uint16_t> reopened = reopenedLanguages(*f.project, 6);
    ASSERT_GE(reopened.size(), 6u);
    for (size_t i = 0; i < std::size(aliases); ++i)
        EXPECT_EQ(text(reopened[i]).toStdString(), aliases[i].newer);
    EXPECT_EQ(text(reopened[5]).toStdString(), "en");
}
