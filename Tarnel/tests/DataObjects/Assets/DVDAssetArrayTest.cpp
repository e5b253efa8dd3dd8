// The asset folder tree: the super folder and its seven special folders, saving and reloading
// nested folders with their assets, the counters, and the stock/user folders filled from disk.
#include "../DiscTestSupport.h"
#include "../PlistutilSupport.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDPatchAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/adapter/DVDPathInterface.h"
#include "support/ScopedElementFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The program's own shapes, which every project lists under "Core Shapes".
int coreShapeFiles()
{
    return int(QDir(DVDPathInterface::applicationResourcePath(DVDPathInterface::kShapes))
                   .entryList({"*.psd", "*.PSD"}, QDir::Files)
                   .size());
}

const QStringList kSpecialNames = {"Project Assets", "Core Shapes",  "User Shapes",    "Project Shapes",
                                   "Stock Patches",  "User Patches", "Project Patches"};

DVDAssetArray* superFolder(DVDProject& project)
{
    return dynamic_cast<DVDAssetArray*>(project.getDVDAssetArray());
}

// A patch bundle (a folder with the patch extension) with a size record.
QString makeArrayPatch(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    QDir().mkpath(path + "/Contents");
    QFile f(path + "/Contents/PatchProperties");
    if (f.open(QIODevice::WriteOnly))
        f.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Width</key><real>64</real>"
                "<key>Height</key><real>48</real></dict></plist>");
    return path;
}

std::shared_ptr<DVDAsset> addAsset(DVDProject* project, DVDAssetArray* folder, int32_t kind, int32_t format,
                                   const QString& name, const QString& file)
{
    auto asset = format == DVDAsset::eASSETFORMAT_PATCHFILE ? std::make_shared<DVDPatchAsset>()
                                                             : std::make_shared<DVDAsset>();
    if (!asset->init(project, name, folder, true, file, "", kind, format))
        return nullptr;
    folder->addCreatedChild(asset);
    return asset;
}

// What the tree looks like: each folder's name and each asset's name and kind, depth first.
QStringList treeText(const Tarnelobject* folder, const QString& indent = QString())
{
    QStringList lines;
    for (uint32_t i = 0; i < folder->getNumChildren(); ++i) {
        const Tarnelobject* child = folder->getChildObj(i);
        if (const auto* asset = dynamic_cast<const DVDAsset*>(child))
            lines << indent + child->getName() + QStringLiteral(" kind %1 format %2").arg(asset->getAssetType()).arg(asset->getAssetFormat());
        else {
            lines << indent + child->getName() + "/";
            lines << treeText(child, indent + "  ");
        }
    }
    return lines;
}

using ElementFolders = ScopedElementFolders;

// A disc whose project assets folder holds "Outer" holding "Inner", and a file to import.
struct NestedFolders : DiscFixture {
    NestedFolders()
    {
        main = dynamic_cast<DVDAssetArray*>(project->getMainAssetArray());
        file = dir.filePath("x.bin");
        QFile(file).open(QIODevice::WriteOnly);
        outer = DVDAssetArray::createSubAssetsFolder(project.get(), "Outer", main);
        main->addCreatedChild(outer);
        inner = DVDAssetArray::createSubAssetsFolder(project.get(), "Inner", outer.get());
        outer->addCreatedChild(inner);
    }
    std::shared_ptr<DVDAsset> add(DVDAssetArray* folder, int32_t kind, int32_t format, const QString& name)
    {
        return addAsset(project.get(), folder, kind, format, name, file);
    }
    DVDAssetArray* main = nullptr;
    QTemporaryDir dir;
    QString file;
    std::shared_ptr<DVDAssetArray> outer, inner;
};

} // namespace

TEST(DVDAssetArray, SuperFolderHoldsTheSevenSpecialFoldersInOrder)
{
    ElementFolders elements;
    DiscFixture f;
    DVDAssetArray* assets = superFolder(*f.project);
    ASSERT_NE(assets, nullptr);
    EXPECT_TRUE(assets->isSuperArray());
    EXPECT_EQ(assets->getName(), "Assets");
    ASSERT_EQ(assets->getNumChildren(), 7u);
    for (int32_t type = 1; type <= 7; ++type) {
        auto* folder = dynamic_cast<DVDAssetArray*>(assets->getChildObj(type - 1));
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->getName(), kSpecialNames[type - 1]);
        EXPECT_EQ(folder->getFolderType(), type);
        EXPECT_EQ(assets->getSpecialFolder(type), folder);
        EXPECT_EQ(assets->getSpecialFolderChildID(type), uint32_t(type - 1));
        EXPECT_EQ(folder->getSuperAssetArray(), assets);
        // Only the super folder answers for the special folders.
        EXPECT_EQ(folder->getMainAssetArray(), nullptr);
        EXPECT_EQ(folder->getSpecialFolder(type), nullptr);
    }
    EXPECT_EQ(f.project->getMainAssetArray(), assets->getChildObj(0));
    EXPECT_EQ(assets->getSpecialFolder(0), nullptr);
    EXPECT_EQ(assets->getSpecialFolder(8), nullptr);
}

TEST(DVDAssetArray, CountersPerKindDirectAndBelow)
{
    NestedFolders f;
    DVDAssetArray* main = f.main;
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(f.add(main, 1, 2, "v"));
    ASSERT_TRUE(f.add(main, 2, 7, "a"));
    ASSERT_TRUE(f.add(f.outer.get(), 2, 6, "a2"));
    ASSERT_TRUE(f.add(f.inner.get(), 5, 18, "s"));

    struct Row {
        int32_t kind;
        uint32_t direct, sum;
    };
    for (const Row& r : {Row{1, 1, 1}, Row{2, 1, 2}, Row{3, 0, 0}, Row{5, 0, 1}, Row{DVDAssetArray::kFolderCounterKey, 1, 2}})
        EXPECT_EQ(std::make_pair(main->getNumOfChildType(r.kind), main->getSumOfChildType(r.kind)),
                  std::make_pair(r.direct, r.sum))
            << "kind " << r.kind;

    // A move keeps the counters in step with the tree.
    ASSERT_TRUE(f.outer->moveChildFromPos(0, uint32_t(-1), main));
    EXPECT_EQ(main->getNumOfChildType(DVDAssetArray::kFolderCounterKey), 2u);
    EXPECT_EQ(f.outer->getNumOfChildType(DVDAssetArray::kFolderCounterKey), 0u);
    EXPECT_EQ(main->getSumOfChildType(5), 1u);
}

TEST(DVDAssetArray, FormatsRestoredFromAProjectFile)
{
    DiscFixture f;
    auto* main = dynamic_cast<DVDAssetArray*>(f.project->getMainAssetArray());
    ASSERT_NE(main, nullptr);
    struct Row {
        int32_t format;
        int32_t kind; // 0: not restored
    };
    // 14 is the sound of a movie that also has video: an audio asset.
    for (const Row& r : {Row{1, 1}, Row{3, 1}, Row{5, 1}, Row{6, 2}, Row{12, 2}, Row{15, 3}, Row{17, 3}, Row{20, 4}, Row{10, 0},
                         Row{11, 0}, Row{14, 2}, Row{18, 5}, Row{19, 5}, Row{0, 0}}) {
        auto asset = main->createChildAssetWithFormat(r.format, "restored");
        if (!r.kind) {
            EXPECT_EQ(asset, nullptr) << "format " << r.format;
            continue;
        }
        ASSERT_NE(asset, nullptr) << "format " << r.format;
        EXPECT_EQ(asset->getAssetType(), r.kind);
        EXPECT_EQ(asset->getAssetFormat(), r.format);
        EXPECT_EQ(asset->getName(), "restored");
        EXPECT_EQ(r.format == 20, dynamic_cast<DVDPatchAsset*>(asset.get()) != nullptr);
        // HDV and H.264 movies are movies of their own kinds of the same family.
        EXPECT_EQ(r.format >= 3 && r.format <= 5, dynamic_cast<DVDVimoVideoAsset*>(asset.get()) != nullptr);
    }
    EXPECT_EQ(main->createChildOfClass("", "video_mpeg2", "x"), nullptr);
    EXPECT_EQ(main->createChildOfClass("Menu", "", "x"), nullptr);
}

TEST(DVDAssetArray, UserPatchesComeFromDiskAndAreNeverSaved)
{
    ElementFolders elements;
    const QString patches = elements.machine("Patches");
    for (const char* name : {"b.zph", "a.ZPH", "c.Zph", ".hidden.zph", "d.txt"})
        makeArrayPatch(patches, name);

    DiscFixture f;
    DVDAssetArray* user = superFolder(*f.project)->getUserPatchAssetArray();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(treeText(user), QStringList({"a.ZPH kind 4 format 20", "b.zph kind 4 format 20"}));
    const QVariantMap saved = user->saveToDictionary();
    EXPECT_FALSE(saved.contains("Children"));
}

TEST(DVDAssetArray, NestedFoldersSaveAndReloadWithTheSameTreeAndCounters)
{
    ElementFolders elements;
    makeArrayPatch(elements.machine("Patches"), "glow.zph");
    QTemporaryDir dir;
    const QString patch = makeArrayPatch(dir.path(), "star.zph");
    const QString still = dir.filePath("still.png");
    {
        QFile s(still);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("\x89PNG");
    }

    QStringList before;
    QString bundle;
    uint32_t sumsBefore[3] = {};
    {
        DiscFixture f;
        auto store = std::make_unique<DVDProjectStore>(*f.project);
        DVDAssetArray* assets = superFolder(*f.project);
        auto* main = assets->getMainAssetArray() ? dynamic_cast<DVDAssetArray*>(assets->getMainAssetArray()) : nullptr;
        ASSERT_NE(main, nullptr);
        auto outer = DVDAssetArray::createSubAssetsFolder(f.project.get(), "Outer", main);
        main->addCreatedChild(outer);
        auto inner = DVDAssetArray::createSubAssetsFolder(f.project.get(), "Inner", outer.get());
        outer->addCreatedChild(inner);
        ASSERT_TRUE(addAsset(f.project.get(), inner.get(), 3, 17, "still", still));
        ASSERT_TRUE(addAsset(f.project.get(), outer.get(), 4, 20, "star", patch));
        ASSERT_TRUE(addAsset(f.project.get(), assets->getProjectPatchAssetArray(), 4, 20, "star copy", patch));
        before = treeText(assets);
        sumsBefore[0] = main->getSumOfChildType(DVDAssetArray::kFolderCounterKey);
        sumsBefore[1] = main->getSumOfChildType(3);
        sumsBefore[2] = main->getSumOfChildType(4);
        ASSERT_TRUE(store->saveProjectData(dir.filePath("Show")));
        bundle = store->getPath();
        store.reset();
        f.project->getDVDDisk()->deleteRecursive();
    }
    EXPECT_EQ(before.size(), 13 + coreShapeFiles()); // with "glow" from the user patches, and the core shapes

    // The file as an independent reader sees it: seven special folders, stock and user folders
    // without children, the nested folders with theirs.
    const QVariantMap top = plistutilRead(bundle + "/Contents/Resources/ObjectDataB").toMap();
    QVariantMap assetFolder;
    for (const QVariant& child : top.value("Disk").toMap().value("Sub").toMap())
        if (child.toMap().value("Class").toString() == "AssetFolder")
            assetFolder = child.toMap();
    const QVariantMap sub = assetFolder.value("Sub").toMap();
    EXPECT_EQ(QStringList(sub.keys()).size(), 7);
    for (const QString& name : kSpecialNames) {
        ASSERT_TRUE(sub.contains(name)) << name.toStdString();
        const bool fromDisk = name.startsWith("Core") || name.startsWith("User") || name.startsWith("Stock");
        EXPECT_EQ(sub.value(name).toMap().contains("Children"), !fromDisk && name != "Project Shapes") << name.toStdString();
    }
    const QVariantList outerSaved = sub.value("Project Assets").toMap().value("Children").toList();
    ASSERT_EQ(outerSaved.size(), 1);
    EXPECT_EQ(outerSaved[0].toMap().value("Class").toString(), "AssetFolder");
    EXPECT_EQ(outerSaved[0].toMap().value("Children").toList().size(), 2);

    // Reloaded into a new project: the same tree and counters.
    DiscFixture again;
    auto store = std::make_unique<DVDProjectStore>(*again.project);
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    ASSERT_TRUE(store->loadProjectData(bundle, *data));
    DVDAssetArray* assets = superFolder(*again.project);
    ASSERT_NE(assets, nullptr);
    EXPECT_EQ(treeText(assets), before);
    auto* main = dynamic_cast<DVDAssetArray*>(assets->getMainAssetArray());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->getSumOfChildType(DVDAssetArray::kFolderCounterKey), sumsBefore[0]);
    EXPECT_EQ(main->getSumOfChildType(3), sumsBefore[1]);
    EXPECT_EQ(main->getSumOfChildType(4), sumsBefore[2]);
    store.reset();
}

TEST(DVDAssetArray, FindingByPathNameAndStem)
{
    DiscFixture f;
    DVDAssetArray* assets = superFolder(*f.project);
    auto* main = dynamic_cast<DVDAssetArray*>(assets->getMainAssetArray());
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("b"));
    const QString a = dir.filePath("movie.mov"), b = dir.filePath("b/movie.mov");
    for (const QString& p : {a, b})
        QFile(p).open(QIODevice::WriteOnly);
    auto sub = DVDAssetArray::createSubAssetsFolder(f.project.get(), "Sub", main);
    main->addCreatedChild(sub);
    auto inSub = addAsset(f.project.get(), sub.get(), 2, 12, "audio b", b); // first in folder order
    auto video = addAsset(f.project.get(), main, 1, 3, "video a", a);
    auto audio = addAsset(f.project.get(), main, 2, 12, "audio a", a);
    ASSERT_TRUE(inSub && video && audio);
    const QString fa = video->getAssetFileName(), fb = inSub->getAssetFileName();

    EXPECT_EQ(assets->findAsset(fa), video.get());
    EXPECT_EQ(assets->findAsset(fa, 2), audio.get());
    EXPECT_EQ(assets->findAsset(fa, 3, 2), audio.get());
    EXPECT_EQ(assets->findAsset(fa, 3), nullptr);
    EXPECT_EQ(assets->findAsset(dir.filePath("none")), nullptr);
    EXPECT_EQ(assets->findAssetByFilename("movie.mov"), inSub.get());
    EXPECT_EQ(assets->findAssetByFilename(""), nullptr);
    EXPECT_EQ(assets->collectAllAssets().size(), 3u + coreShapeFiles()); // and the core shapes
    EXPECT_EQ(assets->collectAllAssetsInPathAndBelow(QFileInfo(fb).path()), std::vector<DVDOID>{inSub->getID()});
    EXPECT_EQ(assets->collectAllAssetsInPathAndBelow(QFileInfo(fa).path()).size(), 3u);
    // The audio of the same file wins over the first of the same stem.
    EXPECT_EQ(main->findMatchingAudioAsset(*video), audio.get());
    EXPECT_EQ(sub->findMatchingAudioAsset(*video), nullptr); // same stem, another directory

    // A stream of the same stem takes no other movie's sound; a sound file of the stem it does take.
    const QString m2v = dir.filePath("movie.m2v"), ac3 = dir.filePath("movie.ac3");
    for (const QString& p : {m2v, ac3})
        QFile(p).open(QIODevice::WriteOnly);
    auto stream = addAsset(f.project.get(), main, 1, 3, "stream", m2v);
    ASSERT_TRUE(stream);
    EXPECT_EQ(main->findMatchingAudioAsset(*stream), nullptr) << "movie.mov's sound stays with movie.mov";
    auto sound = addAsset(f.project.get(), main, 2, 12, "sound", ac3);
    ASSERT_TRUE(sound);
    EXPECT_EQ(main->findMatchingAudioAsset(*stream), sound.get());
    EXPECT_EQ(main->findMatchingAudioAsset(*video), audio.get()) << "a movie keeps its own sound";
}

TEST(DVDAssetArray, ShortNamesForAssetPaths)
{
    struct Row {
        const char* path;
        const char* shortName;
    };
    for (const Row& r : {Row{"/m/clip_NTSC_a_PAL_b.m2v", "clip_NTSC_a"}, Row{"/m/clip_PAL_1.m2v", "clip"},
                         Row{"/m/clip_NTSC_1.ac3", "clip"}, Row{"/m/plain.name.m2v", "plain.name"},
                         Row{"/m/plain", "plain"}})
        EXPECT_EQ(DVDAssetArray::shortNameForAssetPath(r.path), r.shortName) << r.path;
    EXPECT_TRUE(DVDAssetArray::shortNameForAssetPath(QString()).isNull());
}

TEST(DVDAssetArray, FolderIfNotExistSkipsNamesThatAssetsBear)
{
    NestedFolders f;
    DVDAssetArray* main = f.main;
    auto asset = f.add(main, 2, 7, "Music");
    ASSERT_TRUE(asset);
    asset->setName("Music");
    ASSERT_EQ(asset->getName(), "Music");
    DVDAssetArray* made = main->addFolderIfNotExist("Music");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getName(), "Music 2");
    const uint32_t children = main->getNumChildren();
    EXPECT_EQ(main->addFolderIfNotExist("Music"), made); // found again, nothing made
    EXPECT_EQ(main->getNumChildren(), children);
    DVDAssetArray* plain = main->addFolderIfNotExist("Stills");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(main->addFolderIfNotExist("Stills"), plain);
    EXPECT_EQ(main->addFolderIfNotExist(""), nullptr);
}

TEST(DVDAssetArray, MovesKeepFilesAndRefuseCycles)
{
    NestedFolders f;
    DVDAssetArray* main = f.main;
    auto asset = f.add(main, 2, 7, "a");
    ASSERT_TRUE(asset);
    const QString file = f.file;
    auto inner = f.inner;
    auto outer = f.outer;
    const DVDOID id = asset->getID();

    ASSERT_TRUE(main->moveAssetAtPos(main->findChildByOID(id), inner.get()));
    EXPECT_EQ(inner->getChildObj(0), asset.get());
    EXPECT_EQ(asset->getID(), id);
    EXPECT_EQ(main->getSumOfChildType(2), 1u);
    EXPECT_EQ(main->getNumOfChildType(2), 0u);
    EXPECT_TRUE(QFile::exists(file));
    // A folder cannot go into its own subtree.
    EXPECT_FALSE(main->moveAssetAtPos(main->findChildByOID(outer->getID()), inner.get()));
    EXPECT_FALSE(main->moveAssetAtPos(99, inner.get()));
    EXPECT_FALSE(main->moveAssetAtPos(0, nullptr));

    // The generic move message between asset folders is the same move.
    auto move = [&](DVDAssetArray* from, uint32_t pos, DVDAssetArray* to) {
        DVDMessagePtr m = DVDMessage::createDVDMessage(eMESSAGE_MOVE_CHILD, from->getID(), from->getID());
        m->appendUInt32Value(pos);
        m->appendUInt32Value(0);
        m->appendUInt64Value(to->getID());
        EXPECT_TRUE(from->handleDirectMessages(m.get()));
        return m->getBoolValue(m->getCountValues() - 1);
    };
    EXPECT_FALSE(move(main, main->findChildByOID(outer->getID()), inner.get()));
    EXPECT_NE(main->findChildByOID(outer->getID()), Tarnelobject::kNotFound);
    EXPECT_TRUE(move(inner.get(), inner->findChildByOID(id), main));
    EXPECT_EQ(asset->getParent(), main);
    EXPECT_EQ(main->getNumOfChildType(2), 1u);
    EXPECT_TRUE(QFile::exists(file));
}

TEST(DVDAssetArray, FolderMessagesAnswerInTheMessage)
{
    NestedFolders f;
    DVDAssetArray* main = f.main;
    const DVDOID self = main->getID();
    auto send = [&](int32_t type, std::function<void(DVDMessage&)> fill) {
        DVDMessagePtr m = DVDMessage::createDVDMessage(type, self, self);
        fill(*m);
        EXPECT_TRUE(main->handleDirectMessages(m.get()));
        const DVDOID answer = m->getUInt64Value(m->getCountValues() - 1);
        DVDMessage::freeDVDMessageAndRelease(m);
        return answer;
    };
    const DVDOID made = send(eMESSAGE_ADD_ASSETFOLDER, [](DVDMessage& m) { m.appendNSStringValue("Clips"); });
    ASSERT_NE(made, kDVDInvalidChildOID);
    EXPECT_EQ(main->getChildObj(main->findChildByOID(made))->getName(), "Clips");
    EXPECT_EQ(send(eMESSAGE_ADD_ASSETFOLDER_IF_NOT_EXISTS, [](DVDMessage& m) { m.appendNSStringValue("Clips"); }), made);
    EXPECT_EQ(send(eMESSAGE_ADD_ASSETFOLDER_IF_NOT_EXISTS, [](DVDMessage& m) { m.appendUInt32Value(3); }),
              kDVDInvalidChildOID);
    EXPECT_EQ(send(eMESSAGE_ADD_ASSETFOLDER, [](DVDMessage& m) { m.appendUInt32Value(3); }), kDVDInvalidChildOID);
    const uint32_t before = main->getNumChildren();
    EXPECT_NE(send(eMESSAGE_ADD_ASSETFOLDER, [](DVDMessage&) {}), kDVDInvalidChildOID); // the default name
    EXPECT_EQ(main->getNumChildren(), before + 1);
}

TEST(DVDAssetArray, TheSuperFolderTakesNoNewChildren)
{
    DiscFixture f;
    DVDAssetArray* assets = superFolder(*f.project);
    EXPECT_EQ(assets->addChild(nullptr), kDVDInvalidChildOID);
    EXPECT_EQ(assets->getNumChildren(), 7u);
    auto* main = dynamic_cast<DVDAssetArray*>(assets->getMainAssetArray());
    const DVDOID made = main->addChild(nullptr);
    ASSERT_NE(made, kDVDInvalidChildOID);
    EXPECT_FALSE(main->getChildObj(main->findChildByOID(made))->getName().isEmpty());
}
