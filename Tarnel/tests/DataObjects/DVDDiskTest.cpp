// The disc root: its ten children, the defaults of every setting, the saved form read back by
// plistutil, the standard and video-system switches with their undo and refusals, the dual-layer
// break marker, the disc size and the DVD-ROM content folder.
#include "DiscTestSupport.h"
#include "PlistutilSupport.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QTemporaryDir>
#include <functional>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct ChildCase {
    const char* name;
    int32_t classID;
    const char* persistentClass;
};
const ChildCase kChildren[] = {
    {"Assets", eDVDAssetFolder_CLASSID, "AssetFolder"},
    {"Languages", eDVDLanguageFolder_CLASSID, "LanguageFolder"},
    {"Scripts", eDVDScriptFolder_CLASSID, "ScriptFolder"},
    {"Menus", eDVDMenuContainer_CLASSID, "MenuContainer"},
    {"Tracks", eDVDTrackFolder_CLASSID, "TrackFolder"},
    {"Slideshows", eDVDSlideShowFolder_CLASSID, "SlideShowFolder"},
    {"Groups", eDVDGroupArray_CLASSID, "GroupArray"},
    {"RegisterSet", eDVDRegisterSet_CLASSID, "RegisterSet"},
    {"ViewInfo", eDVDViewInfo_CLASSID, "ViewInfo"},
    {"Video Title Sets", eDVDVideoTitleSetFolder_CLASSID, "VideoTitleSetFolder"},
};

// Settings whose defaults do not depend on the user's preferences (persistent name, value).
struct DefaultCase {
    const char* pname;
    uint64_t value;
};
const DefaultCase kDefaults[] = {
    {"DisplayMode", 0},          {"SeamlessLayerBreak", 0},   {"SetAudioStreamTo", 0},
    {"SetSubtitleStreamTo", 0},  {"SetSubtitle", 0},          {"SetAngleTo", 0},
    {"JacketPicture", 0},        {"StartupAction(JumpTo)", 0}, {"Title", 0},
    {"Menu", 0},                 {"Angle", 0},                {"Chapter", 0},
    {"Audio", 0},                {"Subtitle", 0},             {"Return", 0},
    {"DVDLayout", 0},            {"DiscMediaType", 4},        {"LayerType", 0},
    {"DiscSide", 0},             {"NumberDiscSides", 1},      {"DualLayerBreak", 0},
    {"BitRate", 8000000},        {"AbstractVTSAllocation", 1}, {"RatingLevel", 0},
    {"TextInfo", 0},             {"DiskTextLanguage", 0},     {"TimeSearch/TimePlay", 0},
    {"CSSProtection", 0},        {"CGMS", 0},                 {"CopyrightProtection", 1},
    {"MacrovisionLevel", 0},     {"UseMotionMenues", 0},      {"DiscVolume", 0},
    {"PhysicalDiscSize", 1},     {"MenuAspectRatioPanScan", 1}, {"RatingLevelGlobal", 0},
    {"AllowUnicode", 0},         {"TrackPathDirection", 0},   {"DefaultShape", 0},
};

const char* const kPropertyOrder[] = {
    "RegionCode", "DisplayMode", "VideoStandard", "SeamlessLayerBreak", "SetAudioStreamTo",
    "SetSubtitleStreamTo", "SetSubtitle", "SetAngleTo", "JacketPicture", "StartupAction(JumpTo)", "Title", "Menu",
    "Angle", "Chapter", "Audio", "Subtitle", "Return", "DVDLayout", "DiscMediaType", "LayerType", "DiscSide",
    "NumberDiscSides", "DualLayerBreak", "BitRate", "AbstractVTSAllocation", "RatingLevel", "TextInfo",
    "DiskTextLanguage", "TimeSearch/TimePlay", "CSSProtection", "CGMS", "CopyrightProtection", "MacrovisionLevel",
    "CurrentLanguage", "DVDStandardVersion", "UseMotionMenues", "DiscVolume", "PhysicalDiscSize", "ProviderID",
    "MenuAspectRatioPanScan", "RatingLevelGlobal", "AllowUnicode", "DVDROMContentPath", "TrackPathDirection",
    "LastBuildPath", "DefaultShape"};

int32_t expectedVersion()
{
    const int32_t v = VEZIUserPreferences().getDefaultDVDStandardVersion();
    return v == 0 ? 1 : v;
}

} // namespace

TEST(DVDDisk, NewDiscHoldsTenChildrenInOrderAndEverySettingWithItsDefault)
{
    DiscFixture f;
    ASSERT_NE(f.disk, nullptr);
    EXPECT_EQ(f.disk->getClassID(), eDVDDisk_CLASSID);
    EXPECT_EQ(f.disk->getClassPersName(), "Disk");
    EXPECT_TRUE(f.disk->isAttached());
    ASSERT_EQ(f.disk->getNumChildren(), 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        const Tarnelobject* child = f.disk->getChildObj(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getName(), kChildren[i].name) << i;
        EXPECT_EQ(child->getClassID(), kChildren[i].classID) << i;
        EXPECT_EQ(child->getClassPersName(), kChildren[i].persistentClass) << i;
        EXPECT_EQ(f.disk->getChildProperty(i)->getChildObjectID(), child->getID()) << i;
        EXPECT_EQ(f.project->getDiskFolder(kChildren[i].classID), child) << i;
    }

    // Every setting, in list order, right after the base properties.
    const uint32_t first = f.disk->findPropertyByNameNS(Tarnelobject::kInspectList, "RegionCode");
    ASSERT_NE(first, Tarnelobject::kNotFound);
    for (uint32_t i = 0; i < std::size(kPropertyOrder); ++i) {
        const DVDProperty* p = f.disk->getProperty(Tarnelobject::kInspectList, first + i);
        ASSERT_NE(p, nullptr) << kPropertyOrder[i];
        EXPECT_EQ(p->getPersistenceNameNS(), kPropertyOrder[i]);
    }
    EXPECT_EQ(f.disk->getProperty(Tarnelobject::kInspectList, first + std::size(kPropertyOrder)), nullptr);
    for (const char* absent : {"AspectRatio", "Ok", "NavigationUp", "NavigationDown", "NavigationLeft"})
        EXPECT_EQ(f.property(absent), nullptr) << absent;

    for (const DefaultCase& c : kDefaults)
        EXPECT_EQ(f.value(c.pname), c.value) << c.pname;
    const auto regions = f.property("RegionCode")->currentValueForMessage().value<std::shared_ptr<DVDBitset>>();
    ASSERT_TRUE(regions);
    EXPECT_EQ(regions->get32BitValue(), 0xBFu); // regions 1-6 and 8
    EXPECT_EQ(f.property("ProviderID")->currentValueForMessage().toString(), "");
    EXPECT_EQ(f.property("DVDROMContentPath")->currentValueForMessage().toString(), "");
    EXPECT_EQ(f.disk->isNTSC(), VEZIUserPreferences().isNTSC());
    EXPECT_EQ(f.disk->getDVDStandardVersion(), expectedVersion());
    EXPECT_EQ(f.disk->getBitRate(), 8000000u);

    // One language, and it is the current one.
    ASSERT_EQ(f.disk->getNumLanguages(), 1u);
    EXPECT_EQ(f.disk->getCurrentLanguage(), f.disk->getDVDLanguageArray()->getChildObj(0)->getID());
    // The project holds the disc through its child property "DVD".
    ASSERT_NE(f.project->getChildDiskProperty(), nullptr);
    EXPECT_EQ(f.project->getChildDiskProperty()->getChildObjectID(), f.disk->getID());
    EXPECT_EQ(f.project->getChildDiskProperty()->getPersistenceNameNS(), "DVD");

    auto bare = DVDDisk::createDVDDiskNoLanguage(f.project.get(), "Read");
    EXPECT_EQ(bare->getNumLanguages(), 0u);
    EXPECT_EQ(bare->getCurrentLanguage(), 0u);
    bare->deleteRecursive();
}

TEST(DVDDisk, BitRateStaysWithinItsBounds)
{
    DiscFixture f;
    MethodsFromInterfaceLayer ui(*f.project);
    const struct {
        uint32_t asked, kept;
    } cases[] = {{2000000, 2000000}, {9000000, 9000000}, {1999999, 2000000}, {9000001, 9000000}, {0, 2000000}};
    for (const auto& c : cases) {
        ui.setUInt32Property(f.disk->getID(), "BitRate", c.asked);
        EXPECT_EQ(f.disk->getBitRate(), c.kept) << c.asked;
    }
}

TEST(DVDDisk, SavedFormReadByPlistutilShowsDefaultsAndChildren)
{
    DiscFixture f;
    QVariantMap saved;
    ASSERT_TRUE(f.disk->saveToDictionary(saved));
    const QVariantMap read = throughPlistutil(saved);
    EXPECT_EQ(read.value("Class").toString(), "Disk");
    EXPECT_EQ(read.value("Name").toString(), f.disk->getName());

    // Every saved setting comes back as written; the numbers and texts as their defaults, each
    // choice as its list's persistent name of the default value.
    const QVariantMap props = read.value("Properties").toMap();
    const QVariantMap written = saved.value("Properties").toMap();
    EXPECT_EQ(props.keys(), written.keys());
    for (const QString& key : written.keys())
        if (written.value(key).typeId() == QMetaType::QString)
            EXPECT_EQ(props.value(key).toString(), written.value(key).toString()) << key.toStdString();
    EXPECT_EQ(props.value("BitRate").toString(), "8000000");
    EXPECT_EQ(props.value("DiscVolume").toString(), "0");
    EXPECT_EQ(props.value("ProviderID").toString(), "\"\""); // texts are saved quoted
    for (const DefaultCase& c : kDefaults) {
        const auto* choice = dynamic_cast<const DVDSingleChoiceProperty*>(f.property(c.pname));
        const auto list = choice ? choice->getChoiceList() : nullptr;
        if (!list || list->isJumpList())
            continue;
        const uint32_t pos = list->findValue(c.value);
        ASSERT_NE(pos, DVDChoiceList::POS_NOTFOUND) << c.pname;
        EXPECT_EQ(props.value(c.pname).toString(), list->getPName(pos)) << c.pname;
    }

    // "Sub" is keyed by name, so the file keeps the children, not their order (the disc's
    // initialiser makes them in order again when it is read).
    const QVariantMap sub = read.value("Sub").toMap();
    ASSERT_EQ(sub.size(), 10);
    for (const ChildCase& c : kChildren)
        EXPECT_EQ(sub.value(c.name).toMap().value("Class").toString(), c.persistentClass) << c.name;
    EXPECT_EQ(sub.value("Languages").toMap().value("Children").toList().size(), 1);
}

namespace {

// An asset that forbids one standard version and counts the switches it heard of.
class VersionBoundAsset : public Tarnelobject, public DVDStandardVersionFollowerP {
public:
    int32_t getClassID() const override { return eDVDVideoAsset_CLASSID; }
    bool forbidsStandardVersion(int32_t version) const override { return version == forbidden; }
    void standardDidChange(Tarnelobject*) override { ++switches; }
    static std::shared_ptr<VersionBoundAsset> make(DVDProject* project, const QString& name, Tarnelobject* folder,
                                                   int32_t forbidden)
    {
        auto a = std::make_shared<VersionBoundAsset>();
        a->init(project, name, folder, true, true);
        a->forbidden = forbidden;
        folder->createAndAddChildProperty(a);
        return a;
    }
    int32_t forbidden = 0;
    int switches = 0;
};

QStringList resolutionNames(const DVDChoiceList& list)
{
    QStringList names;
    for (uint32_t i = 0; i < list.getNumItems(); ++i)
        names << list.getPName(i);
    return names;
}

QStringList standardNames(const DVDStandard* standard)
{
    QStringList names;
    for (int32_t i = 0; i < standard->resolutionCount(); ++i)
        names << standard->resolutionAtIndex(i);
    return names;
}

} // namespace

TEST(DVDDisk, StandardAndVideoSystemSwitchesAreUndoneWithEverythingTheyChanged)
{
    DiscFixture f;
    auto resolutions = f.project->getChoiceList(126);
    ASSERT_TRUE(std::dynamic_pointer_cast<DVDResolutionCL>(resolutions));
    auto asset = VersionBoundAsset::make(f.project.get(), "Clip", f.disk->getDVDAssetArray(), 0);
    if (f.disk->getDVDStandardVersion() != 1) { // start from SD whatever the preferences say
        ASSERT_TRUE(f.disk->setDVDStandardVersion(1));
        Platform::EndOfTurnQueue::instance().drain();
    }
    const bool ntsc = f.disk->isNTSC();
    const QStringList sd = resolutionNames(*resolutions);
    EXPECT_EQ(sd, standardNames(DVDStandardVersion1::sharedInstance(ntsc)));
    const int switchesBefore = asset->switches;

    struct Step {
        const char* what;
        std::function<bool()> change;
        int32_t version;
        bool ntsc;
    };
    const Step steps[] = {
        {"SD to HD", [&] { return f.disk->setDVDStandardVersion(2); }, 2, ntsc},
        {"video system", [&] { return f.disk->setNTSC(!ntsc); }, 1, !ntsc},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(s.change()) << s.what;
        EXPECT_EQ(f.disk->getDVDStandardVersion(), s.version) << s.what;
        EXPECT_EQ(f.disk->isNTSC(), s.ntsc) << s.what;
        EXPECT_EQ(f.disk->getDVDStandard(), DVDStandard::standardForVersion(s.version, s.ntsc)) << s.what;
        EXPECT_EQ(resolutionNames(*resolutions), standardNames(f.disk->getDVDStandard())) << s.what;
        EXPECT_NE(resolutionNames(*resolutions), sd) << s.what;
        f.undoLastTurn();
        EXPECT_EQ(f.disk->getDVDStandardVersion(), 1) << s.what;
        EXPECT_EQ(f.disk->isNTSC(), ntsc) << s.what;
        EXPECT_EQ(resolutionNames(*resolutions), sd) << s.what;
    }
    // The asset heard of the version switch and of its undo.
    EXPECT_EQ(asset->switches, switchesBefore + 2);
    EXPECT_TRUE(DVDErrorContext::currentErrorContext().errors().isEmpty());
}

// The disc's media follows its standard: a new HD DVD disc is an HD DVD-15, and a switch of the
// standard turns the other standard's media into the same size and layers of its own (one undo takes
// both back); the media no row pairs are kept.
TEST(DVDDisk, TheDiscsMediaFollowsItsStandard)
{
    const int32_t preference = VEZIUserPreferences().getDefaultDVDStandardVersion();
    for (const int32_t version : {1, 2}) {
        VEZIUserPreferences().setDefaultDVDStandardVersion(version);
        DiscFixture f;
        EXPECT_EQ(f.disk->getDVDStandardVersion(), version);
        EXPECT_EQ(f.value("DiscMediaType"), version == 2 ? 8u : 4u) << "a new disc of version " << version;
    }
    VEZIUserPreferences().setDefaultDVDStandardVersion(1);
    DiscFixture f;
    MethodsFromInterfaceLayer ui(*f.project);
    const struct {
        uint64_t dvd, hd;
    } pairs[] = {{4, 8}, {5, 9}, {0, 6}, {1, 7}, {2, 2}, {3, 3}};
    for (const auto& c : pairs) {
        SCOPED_TRACE(testing::Message() << "DVD media " << c.dvd << ", HD DVD media " << c.hd);
        ASSERT_TRUE(ui.setSingleChoiceProperty(f.disk->getID(), "DiscMediaType", c.dvd));
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
        EXPECT_EQ(f.value("DiscMediaType"), c.hd);
        f.undoLastTurn();
        EXPECT_EQ(f.disk->getDVDStandardVersion(), 1);
        EXPECT_EQ(f.value("DiscMediaType"), c.dvd) << "undone with the switch";
        ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_TRUE(f.disk->setDVDStandardVersion(1));
        EXPECT_EQ(f.value("DiscMediaType"), c.dvd) << "back on DVD";
        Platform::EndOfTurnQueue::instance().drain();
    }
    // An HD DVD on DVD media (chosen after the switch) stays so until the standard changes again.
    ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
    ASSERT_TRUE(ui.setSingleChoiceProperty(f.disk->getID(), "DiscMediaType", 5));
    EXPECT_EQ(f.value("DiscMediaType"), 5u);
    VEZIUserPreferences().setDefaultDVDStandardVersion(preference);
}

TEST(DVDDisk, RefusedStandardSwitchRecordsOneErrorNamingTheAssetAndChangesNothing)
{
    const struct {
        int32_t from, to;
    } cases[] = {{1, 2}, {2, 1}};
    for (const auto& c : cases) {
        DiscFixture f;
        if (f.disk->getDVDStandardVersion() != c.from) {
            ASSERT_TRUE(f.disk->setDVDStandardVersion(c.from));
            Platform::EndOfTurnQueue::instance().drain();
        }
        VersionBoundAsset::make(f.project.get(), "Allowed", f.disk->getDVDAssetArray(), 0);
        VersionBoundAsset::make(f.project.get(), "Bound", f.disk->getDVDAssetArray(), c.to);
        Platform::EndOfTurnQueue::instance().drain();
        const size_t undoSteps = f.undo->undoCount();
        EXPECT_FALSE(f.disk->setDVDStandardVersion(c.to));
        EXPECT_EQ(f.disk->getDVDStandardVersion(), c.from);
        const auto& errors = DVDErrorContext::currentErrorContext().errors();
        ASSERT_EQ(errors.size(), 1) << c.to;
        EXPECT_TRUE(errors[0]->message().contains("\"Bound\"")) << errors[0]->message().toStdString();
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(f.undo->undoCount(), undoSteps);
    }
}

TEST(DVDDisk, OnlyTheMarkerChosenAsLayerBreakCarriesTheBreakBit)
{
    DiscFixture f;
    // Markers as far as the disc needs them: an object with a "MarkerType" bit set.
    auto makeMarker = [&](const QString& name) {
        auto m = Tarnelobject::create(f.project.get(), name, f.disk->getDVDTrackArray(), true, false, false);
        m->addMultiChoiceInspProperty("MarkerType", "MarkerType", DVDBitset::createDVDBitsetWithBits(1), nullptr);
        f.disk->getDVDTrackArray()->createAndAddChildProperty(m);
        return m;
    };
    auto a = makeMarker("A"), b = makeMarker("B");
    auto bits = [](const std::shared_ptr<Tarnelobject>& m) {
        return m->getPropertyByNameC(Tarnelobject::kInspectList, "MarkerType")
            ->currentValueForMessage()
            .value<std::shared_ptr<DVDBitset>>()
            ->get32BitValue();
    };
    MethodsFromInterfaceLayer ui(*f.project);
    const struct {
        uint64_t choice;
        uint32_t a, b;
    } steps[] = {{a->getID(), 0x9, 0x1}, {b->getID(), 0x1, 0x9}, {0, 0x1, 0x1}};
    for (const auto& s : steps) {
        ASSERT_TRUE(ui.setUInt64Property(f.disk->getID(), "DualLayerBreak", s.choice));
        EXPECT_EQ(bits(a), s.a) << s.choice;
        EXPECT_EQ(bits(b), s.b) << s.choice;
    }
}

TEST(DVDDisk, ContentFolderCountsWholeBlocksAndNeverLeavesTheFolder)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "rom";
    const fs::path outside = fs::path(tmp.path().toStdString()) / "outside";
    fs::create_directories(root / "sub" / "deeper");
    fs::create_directories(outside);
    auto write = [](const fs::path& p, size_t bytes) { std::ofstream(p, std::ios::binary) << std::string(bytes, 'x'); };
    write(root / "one", 1);
    write(root / "block", 2048);
    write(root / "sub" / "more", 2049);
    write(root / "sub" / "deeper" / "empty", 0);
    write(outside / "big", 100000);
    fs::create_directory_symlink("..", root / "sub" / "deeper" / "loop"); // back up to sub
    fs::create_directory_symlink(root, root / "sub" / "top");            // back to the root
    fs::create_directory_symlink(outside, root / "away");                // out of the folder
    fs::create_symlink(outside / "big", root / "bigLink");               // a file outside
    fs::create_symlink(root / "missing", root / "dangling");

    const DVDContentFolderSize size = DVDDisk::measureContentFolder(root);
    EXPECT_EQ(size.bytes, 1u + 2048u + 2049u);
    EXPECT_EQ(size.bytesOnDisk, 2048u + 2048u + 4096u);
    for (const fs::path& none : {root / "nothing", root / "one"})
        EXPECT_EQ(DVDDisk::measureContentFolder(none).bytes, 0u) << none;

    // The disc measures it when the path is set and counts it only with the DVD-ROM layout.
    DiscFixture f;
    MethodsFromInterfaceLayer ui(*f.project);
    ASSERT_TRUE(ui.setNSStringProperty(f.disk->getID(), "DVDROMContentPath", QString::fromStdString(root.string())));
    EXPECT_EQ(f.disk->getDVDROMContentSize(), 4098u);
    EXPECT_EQ(f.disk->getDVDROMContentEstimatedSizeOnDisk(), 8192u);
    EXPECT_EQ(f.disk->getSize(), 0u);
    ASSERT_TRUE(ui.setUInt64Property(f.disk->getID(), "DVDLayout", 1));
    EXPECT_EQ(f.disk->getSize(), 8192u);
    DVDFileReferenceSet used;
    EXPECT_TRUE(f.disk->getUsedAssets(&used));
    ASSERT_TRUE(ui.setUInt64Property(f.disk->getID(), "DVDLayout", 0));
    EXPECT_EQ(f.disk->getSize(), 0u);
}

// A DVD-Video disc's jumps reach its first 1535 menus and 2031 scripts: a new one past them is refused
// with the reason (the window shows it), while undoing a deletion at the limit puts the deleted one
// back.
TEST(DVDDisk, MenusAndScriptsPastTheJumpsReachAreRefusedWithTheReason)
{
    DiscFixture f;
    ASSERT_EQ(f.disk->getDVDStandardVersion(), 1);
    DVDDiskInterface disc(*f.project);
    struct {
        const char* what;
        uint32_t limit;
        const char* says;
        std::function<uint32_t()> count;
        std::function<DVDOID()> add;
        Tarnelobject* folder;
    } const cases[] = {
        {"menus", 1535, "A DVD-Video disc holds at most 1535 menus: its jumps reach no menu past them.",
         [&] { return disc.getNumDiskMenus(); },
         [&] {
             const DVDOID menu = disc.createMenu();
             if (isValidOID(menu))
                 disc.addCreatedMenu(menu, ~0u);
             return menu;
         },
         f.disk->getDVDMenuArray()},
        {"scripts", 2031, "A DVD-Video disc holds at most 2031 scripts: its jumps reach no script past them.",
         [&] { return disc.getNumDiskScripts(); }, [&] { return disc.newScript(~0u); }, f.disk->getDVDScriptArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        while (c.count() < c.limit)
            ASSERT_TRUE(isValidOID(c.add())) << c.count();
        DVDErrorContext::currentErrorContext().clear();
        EXPECT_FALSE(isValidOID(c.add()));
        EXPECT_EQ(c.count(), c.limit);
        const auto& errors = DVDErrorContext::currentErrorContext().errors();
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.back()->message(), QString::fromLatin1(c.says));

        Platform::EndOfTurnQueue::instance().drain(); // the additions are a step of their own
        MethodsFromInterfaceLayer model(*f.project);
        ASSERT_TRUE(model.sendDeleteChild(c.folder->getID(), 0));
        EXPECT_EQ(c.count(), c.limit - 1);
        f.undoLastTurn();
        EXPECT_EQ(c.count(), c.limit);
    }
}
