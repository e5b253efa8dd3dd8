#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDStringProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjectTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An asset as file references see it: a "File" property and a recorded validity.
class TestAsset : public TestItem, public DVDAssetFileP {
public:
    static std::shared_ptr<TestAsset> make(DVDProject* project, Tarnelobject* parent, const QString& path)
    {
        auto a = std::make_shared<TestAsset>();
        if (!a->init(project, "Asset", parent, true, false))
            return nullptr;
        a->addFilenameInspPropertyNr(67, path);
        return a;
    }
    QString getAssetFileName() const override
    {
        return getPropertyByNameNS(kInspectList, "File")->getNSStringValue();
    }
    bool isValid() const override { return recorded; }
    bool checkAssetValidity() override
    {
        ++checks;
        recorded = QFile::exists(getAssetFileName());
        return recorded;
    }
    bool recorded = true;
    int checks = 0;
};

TEST(DVDFileReference, EqualityAndSets)
{
    ProjectFixture f;
    auto asset = TestAsset::make(f.project.get(), f.disk.get(), "/nowhere/a.m2v");
    f.disk->createAndAddChildProperty(asset);
    auto holder = f.addItem("Subtitle");
    holder->addFilenameInspPropertyNr(275, "/nowhere/a.m2v");

    DVDFileReference::Set set;
    set.insert(DVDFileReferenceForAsset::fileReferenceForAsset(asset->getID(), f.project.get()));
    set.insert(DVDFileReferenceForAsset::fileReferenceForAsset(asset->getID(), f.project.get()));
    EXPECT_EQ(set.size(), 1u);
    auto byProperty = DVDFileReferenceForProperty::fileReferenceOnObject(holder->getID(), "BitmapFilename",
                                                                         f.project.get());
    EXPECT_EQ(byProperty->filename(), "/nowhere/a.m2v");
    EXPECT_EQ(byProperty->hash(), (*set.begin())->hash()); // same path, same hash
    EXPECT_FALSE(byProperty->isEqual(**set.begin()));      // but another class
    set.insert(byProperty);
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ((*set.begin())->oid() == asset->getID() || (*set.begin())->oid() == holder->getID(), true);
    EXPECT_EQ(byProperty->description(),
              "DVDFileReferenceForProperty{File='/nowhere/a.m2v',Property='BitmapFilename' on object 'Subtitle'}");
}

TEST(DVDFileReference, ValidityChecks)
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

    ProjectFixture f;
    auto good = TestAsset::make(f.project.get(), f.disk.get(), file);
    auto missing = TestAsset::make(f.project.get(), f.disk.get(), dir.filePath("gone.m2v"));
    f.disk->createAndAddChildProperty(good);
    f.disk->createAndAddChildProperty(missing);
    auto holder = f.addItem("Disc settings");
    holder->addFilenameInspPropertyNr(469, dir.path()); // a folder
    holder->addFilenameInspPropertyNr(470, dir.filePath("alias.m2v"));

    auto goodRef = DVDFileReferenceForAsset::fileReferenceForAsset(good->getID(), f.project.get());
    auto missingRef = DVDFileReferenceForAsset::fileReferenceForAsset(missing->getID(), f.project.get());
    EXPECT_TRUE(goodRef->checkValidity());
    EXPECT_TRUE(missingRef->valid()); // recorded validity, no fresh look
    EXPECT_FALSE(missingRef->checkValidity());
    EXPECT_FALSE(missingRef->valid());

    auto folderRef = DVDFileReferenceForProperty::fileReferenceOnObject(holder->getID(), "DVDROMContentPath",
                                                                        f.project.get());
    EXPECT_FALSE(folderRef->allowsDirectory());
    EXPECT_TRUE(folderRef->valid()); // a folder that exists is valid either way
    auto aliasRef = DVDFileReferenceForProperty::fileReferenceOnObject(holder->getID(), "LastBuildPath",
                                                                       f.project.get());
    EXPECT_TRUE(aliasRef->checkValidity());

    // An asset that has left the project: valid (nothing to re-link) but fails the check.
    auto goneRef = DVDFileReferenceForAsset::fileReferenceForAsset(0x7777, f.project.get());
    EXPECT_TRUE(goneRef->valid());
    EXPECT_FALSE(goneRef->checkValidity());
    EXPECT_TRUE(goneRef->filename().isNull());

    const auto invalid = DVDFileReference::invalidSubsetOf(
        std::vector<std::shared_ptr<DVDFileReference>>{goodRef, missingRef, folderRef, goneRef});
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->size(), 2u);
    EXPECT_FALSE(DVDFileReference::invalidSubsetOf(std::vector<std::shared_ptr<DVDFileReference>>{goodRef}));
}

TEST(DVDFileReference, SetFilenameIsAnUndoableChange)
{
    auto project = DVDProject::createProject(); // with its undo manager listening
    auto disk = TestItem::makeFolder(project.get(), "Disc");
    project->setDVDDisk(disk);
    auto asset = TestAsset::make(project.get(), disk.get(), "/old/path.m2v");
    disk->createAndAddChildProperty(asset);
    KorrelUndoManager* korrel = project->getUndoManager()->getKorrelUndoManager();
    korrel->removeAllActions();

    auto ref = DVDFileReferenceForAsset::fileReferenceForAsset(asset->getID(), project.get());
    ref->setFilename("/new/path.m2v");
    EXPECT_EQ(ref->filename(), "/new/path.m2v");
    ASSERT_EQ(korrel->undoCount(), 1u);
    korrel->undo();
    EXPECT_EQ(ref->filename(), "/old/path.m2v");
    Platform::EndOfTurnQueue::instance().drain();
}

} // namespace
