#include "DataObjects/DVDFileReference.h"

#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"

#include "DataObjectTestSupport.h"
#include "ModelTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int32_t kFileNr = 67; // "File"

// A single choice over an asset list, reduced to what the asset walk asks of it.
class AssetSelection : public DVDProperty {
public:
    explicit AssetSelection(DVDOID asset)
        : DVDProperty(PROPERTYTYPE_SINGLECHOICE, 0, 0, true, "Asset", "AssetSelection"), m_asset(asset)
    {
    }
    QVariant currentValueForMessage() const override { return QVariant::fromValue<qulonglong>(m_asset); }
    DVDOID getUsedAssetOID() const override { return isValidOID(m_asset) ? m_asset : 0; }

private:
    DVDOID m_asset;
};

struct AssetFixture : ProjectFixture {
    std::shared_ptr<TestItem> addAsset(const QString& name, const QString& path)
    {
        auto asset = TestItem::make(project.get(), name, disk.get(), true, true, eDVDVideoAsset_CLASSID, "Asset 1");
        asset->addStringInspPropertyNr(kFileNr, true, path);
        disk->createAndAddChildProperty(asset);
        return asset;
    }
    static void uses(Tarnelobject& user, DVDOID asset)
    {
        user.addProperty(Tarnelobject::kInspectList, std::make_shared<AssetSelection>(asset));
    }
};

TEST(DVDFileReference, EqualityAndSets)
{
    AssetFixture f;
    auto asset = f.addAsset("clip", "/media/clip.m2v");
    auto item = f.addItem("sub");
    item->addStringInspProperty("Bitmap", "Bitmap", true, "/media/clip.m2v");
    DVDProject* p = f.project.get();

    DVDFileReferenceSet set;
    EXPECT_TRUE(set.insert(DVDFileReferenceForAsset::fileReferenceForAsset(asset->getID(), p)));
    EXPECT_FALSE(set.insert(DVDFileReferenceForAsset::fileReferenceForAsset(asset->getID(), p)));
    // Same path, other place: a different reference that hashes alike.
    const auto onProperty = DVDFileReferenceForProperty::fileReferenceOnObject(item->getID(), "Bitmap", p);
    const auto onAsset = DVDFileReferenceForAsset::fileReferenceForAsset(asset->getID(), p);
    EXPECT_EQ(onProperty->hash(), onAsset->hash());
    EXPECT_FALSE(onProperty->isEqual(*onAsset));
    EXPECT_TRUE(set.insert(onProperty));
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(onAsset->description(), "DVDFileReferenceForAsset{File='/media/clip.m2v'}");
    EXPECT_EQ(onProperty->description(),
              "DVDFileReferenceForProperty{File='/media/clip.m2v',Property='Bitmap' on object 'sub'}");
}

TEST(DVDFileReference, ValidityOfAssetAndPropertyReferences)
{
    AssetFixture f;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto asset = f.addAsset("clip", dir.filePath("clip.m2v"));
    DVDProject* p = f.project.get();
    const auto ref = DVDFileReferenceForAsset::fileReferenceForAsset(asset->getID(), p);

    // The recorded validity, and a fresh check through the asset's own validity test.
    EXPECT_TRUE(ref->valid());
    asset->nextValidity = false;
    EXPECT_TRUE(ref->valid());
    EXPECT_FALSE(ref->checkValidity());
    EXPECT_FALSE(ref->valid());

    // An asset that has left the project: nothing to re-link, yet the check fails.
    const DVDOID gone = asset->getID();
    f.disk->getRealChildProperties()->deleteItem(f.disk->findChild(asset.get()));
    asset->deleteRecursive();
    asset->unRegister();
    const auto goneRef = DVDFileReferenceForAsset::fileReferenceForAsset(gone, p);
    EXPECT_TRUE(goneRef->valid());
    EXPECT_FALSE(goneRef->checkValidity());
    DVDFileReferenceSet all;
    all.insert(goneRef);
    const auto invalid = DVDFileReferenceSet::invalidSubsetOf(all);
    ASSERT_TRUE(invalid.has_value());
    EXPECT_EQ(invalid->size(), 1u);

    // A property naming a folder that exists is valid whether or not folders are allowed.
    auto item = f.addItem("rom");
    item->addStringInspProperty("Content", "Content", true, dir.path());
    const auto folder = DVDFileReferenceForProperty::fileReferenceOnObject(item->getID(), "Content", p);
    EXPECT_TRUE(folder->valid());
    folder->setAllowsDirectory(true);
    EXPECT_TRUE(folder->valid());
    EXPECT_FALSE(DVDFileReferenceSet::invalidSubsetOf([&] {
                     DVDFileReferenceSet s;
                     s.insert(folder);
                     return s;
                 }())
                     .has_value());
}

TEST(DVDFileReference, LinksMissingAndGoneInOneCheck)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("clip.m2v");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
    }
    ASSERT_TRUE(QFile::link(file, dir.filePath("alias.m2v")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone.m2v"), dir.filePath("dangling.m2v")));

    AssetFixture f;
    DVDProject* p = f.project.get();
    auto good = f.addAsset("good", file);
    auto missing = f.addAsset("missing", dir.filePath("gone.m2v"));
    missing->nextValidity = false;
    auto holder = f.addItem("Disc settings");
    holder->addStringInspProperty("Last build", "LastBuildPath", true, dir.filePath("alias.m2v"));
    holder->addStringInspProperty("Broken", "Broken", true, dir.filePath("dangling.m2v"));

    // A link counts by what it points at.
    const auto aliasRef = DVDFileReferenceForProperty::fileReferenceOnObject(holder->getID(), "LastBuildPath", p);
    EXPECT_TRUE(aliasRef->checkValidity());
    const auto danglingRef = DVDFileReferenceForProperty::fileReferenceOnObject(holder->getID(), "Broken", p);
    EXPECT_FALSE(danglingRef->checkValidity());

    // An id that names no asset has no file at all.
    const auto goneRef = DVDFileReferenceForAsset::fileReferenceForAsset(0x7777, p);
    EXPECT_TRUE(goneRef->filename().isNull());

    DVDFileReferenceSet all;
    for (const DVDFileReferenceSet::Item& r :
         {DVDFileReferenceSet::Item(DVDFileReferenceForAsset::fileReferenceForAsset(good->getID(), p)),
          DVDFileReferenceSet::Item(DVDFileReferenceForAsset::fileReferenceForAsset(missing->getID(), p)),
          DVDFileReferenceSet::Item(aliasRef), DVDFileReferenceSet::Item(danglingRef),
          DVDFileReferenceSet::Item(goneRef)})
        all.insert(r);
    const auto invalid = DVDFileReferenceSet::invalidSubsetOf(all);
    ASSERT_TRUE(invalid.has_value());
    EXPECT_EQ(invalid->size(), 3u);
    EXPECT_FALSE(invalid->contains(*aliasRef));
    EXPECT_TRUE(invalid->contains(*danglingRef));
}

TEST(DVDFileReference, SetFilenameIsAnUndoableChange)
{
    // The undo manager is the dispatcher's listener here (no recorder in its place).
    auto project = DVDProject::createProject();
    auto disk = TestItem::makeFolder(project.get(), "Disc");
    project->setDVDDisk(disk);
    auto asset = TestItem::make(project.get(), "clip", disk.get(), true, true, eDVDVideoAsset_CLASSID, "Asset 1");
    asset->addStringInspPropertyNr(kFileNr, true, "/old/clip.m2v");
    disk->createAndAddChildProperty(asset);
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    undo->removeAllActions();
    Platform::EndOfTurnQueue::instance().drain();

    const auto ref = DVDFileReferenceForAsset::fileReferenceForAsset(asset->getID(), project.get());
    ref->setFilename("/new/clip.m2v");
    EXPECT_EQ(ref->filename(), "/new/clip.m2v");
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(ref->filename(), "/old/clip.m2v");
}

TEST(Tarnelobject, UsedAssetsOfASubtree)
{
    AssetFixture f;
    auto clip = f.addAsset("clip", "/media/clip.m2v");
    auto music = f.addAsset("music", "/media/music.ac3");
    auto track = f.addItem("track");
    auto story = f.addItem("story", track.get());
    auto entry = f.addItem("entry", story.get());

    EXPECT_FALSE(f.disk->getUsedAssets(nullptr));
    DVDFileReferenceSet none;
    EXPECT_FALSE(f.disk->getUsedAssets(&none));

    // Three levels down is found without a set.
    AssetFixture::uses(*entry, clip->getID());
    EXPECT_TRUE(f.disk->getUsedAssets(nullptr));
    EXPECT_TRUE(track->getUsedAssets(nullptr));
    EXPECT_FALSE(clip->getUsedAssets(nullptr));

    // One reference per used asset: a second use of the same asset adds nothing.
    AssetFixture::uses(*story, clip->getID());
    AssetFixture::uses(*track, music->getID());
    AssetFixture::uses(*track, 0); // no selection
    DVDFileReferenceSet used;
    EXPECT_TRUE(f.disk->getUsedAssets(&used));
    ASSERT_EQ(used.size(), 2u);
    QStringList names;
    for (const auto& r : used)
        names << r->filename();
    names.sort();
    EXPECT_EQ(names, (QStringList{"/media/clip.m2v", "/media/music.ac3"}));

    // Missing: the assets whose recorded validity is false.
    EXPECT_FALSE(f.disk->getUsedMissingAssets(nullptr));
    music->setLocalValid(false);
    EXPECT_TRUE(f.disk->getUsedMissingAssets(nullptr));
    DVDFileReferenceSet missing;
    EXPECT_TRUE(f.disk->getUsedMissingAssets(&missing));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ((*missing.begin())->oid(), music->getID());
    EXPECT_FALSE(story->getUsedMissingAssets(nullptr));
}

} // namespace
