// The project's links to the disc's folders, duplicating through the project, the reference task
// and the shell's project with its path.
#include "DiscTestSupport.h"
#include "FolderTestSupport.h"

#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/VEZIProject.h"

#include <algorithm>
#include <cmath>

TEST(DVDProject, FolderLinksAreTheDiscsOwnAndNoneWithoutADisc)
{
    using Accessor = DVDChildProperty* (DVDDiskAndProjectControlling::*)() const;
    const struct {
        Accessor accessor;
        DVDDisk::ChildIndex index;
    } cases[] = {
        {&DVDDiskAndProjectControlling::getVTSFolderAsProperty, DVDDisk::kVTSFolder},
        {&DVDDiskAndProjectControlling::getRegisterFolderAsProperty, DVDDisk::kRegisterSet},
        {&DVDDiskAndProjectControlling::getGroupFolderAsProperty, DVDDisk::kGroupFolder},
        {&DVDDiskAndProjectControlling::getAssetFolderAsProperty, DVDDisk::kAssetFolder},
        {&DVDDiskAndProjectControlling::getTrackFolderAsProperty, DVDDisk::kTrackFolder},
        {&DVDDiskAndProjectControlling::getScriptFolderAsProperty, DVDDisk::kScriptFolder},
        {&DVDDiskAndProjectControlling::getLanguageFolderAsProperty, DVDDisk::kLanguageFolder},
    };
    DiscFixture f;
    // Callers find the interface without knowing they hold the project.
    auto* controlling = dynamic_cast<DVDDiskAndProjectControlling*>(static_cast<DVDMessageClient*>(f.project.get()));
    ASSERT_NE(controlling, nullptr);
    auto* disc = dynamic_cast<DVDDiskAndProjectControlling*>(static_cast<Tarnelobject*>(f.disk));
    ASSERT_NE(disc, nullptr);
    std::vector<DVDOID> linked;
    for (const auto& c : cases) {
        const DVDChildProperty* link = (controlling->*c.accessor)();
        ASSERT_NE(link, nullptr) << c.index;
        EXPECT_EQ(link, f.disk->getChildAsProperty(c.index)) << c.index;
        EXPECT_EQ((disc->*c.accessor)(), link) << c.index;
        EXPECT_EQ(link->getChildObjectID(), f.disk->getChild(c.index)->getID()) << c.index;
        linked.push_back(link->getChildObjectID());
    }
    ASSERT_NE(f.project->getMenuFolderAsProperty(), nullptr);
    EXPECT_EQ(f.project->getMenuFolderAsProperty()->getChildObjectID(), f.project->getDVDMenuArray()->getID());
    linked.push_back(f.project->getMenuFolderAsProperty()->getChildObjectID());
    std::sort(linked.begin(), linked.end());
    EXPECT_EQ(std::unique(linked.begin(), linked.end()), linked.end()) << "two accessors share a folder";

    auto bare = DVDProject::createProject();
    for (const auto& c : cases)
        EXPECT_EQ((bare.get()->*c.accessor)(), nullptr) << c.index;
    EXPECT_EQ(bare->getMenuFolderAsProperty(), nullptr);
    Platform::EndOfTurnQueue::instance().drain();
}

namespace {
// Notes whether the project says it is duplicating while a copy is being made.
class SpyFolder : public TestFolder {
public:
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* m) override
    {
        duplicatingSeen.push_back(getProject()->isDuplicating());
        return TestFolder::createChild(m);
    }
    std::vector<bool> duplicatingSeen;
};
} // namespace

TEST(DVDProject, DuplicatesAnswerTheCopysIdWhileMarkedAsDuplicating)
{
    FolderFixture f(1, 2);
    auto spy = std::make_shared<SpyFolder>();
    ASSERT_TRUE(spy->init(f.project.get(), "Spy", f.shelf.get(), eDVDTrack_CLASSID, "Leaf", true, true));
    f.shelf->addCreatedChild(spy);
    spy->addCreatedChild(TestLeaf::make(f.project.get(), "Original", spy.get(), 10));
    Tarnelobject* original = spy->getChildObj(0);
    spy->duplicatingSeen.clear();

    // Beside itself.
    const DVDOID beside = f.project->duplicateObject(original->getID());
    ASSERT_EQ(spy->getNumChildren(), 2u);
    EXPECT_EQ(beside, spy->getChildObj(1)->getID());
    EXPECT_NE(beside, original->getID());
    EXPECT_EQ(spy->duplicatingSeen, std::vector<bool>{true});
    EXPECT_FALSE(f.project->isDuplicating());

    // Into another folder of the same kind.
    TestFolder* other = f.folder(0);
    const uint32_t before = other->getNumChildren();
    const DVDOID into = f.project->duplicateObject(original->getID(), other->getID());
    ASSERT_EQ(other->getNumChildren(), before + 1);
    EXPECT_EQ(into, other->getChildObj(before)->getID());
    EXPECT_EQ(other->getChildObj(before)->getName().left(8), QStringLiteral("Original"));
    EXPECT_FALSE(f.project->isDuplicating());

    // Nothing to copy, or nowhere to put it: all ones, and the mark is gone all the same.
    const DVDOID missing = original->getID() + 1000;
    EXPECT_EQ(f.project->duplicateObject(missing), kDVDInvalidChildOID);
    EXPECT_EQ(f.project->duplicateObject(original->getID(), missing), kDVDInvalidChildOID);
    EXPECT_EQ(spy->getNumChildren(), 2u);
    EXPECT_FALSE(f.project->isDuplicating());
}

TEST(DVDProject, ReferenceTaskBuildsItsListsAndAnswersADuration)
{
    auto project = DVDProject::createProject();
    const float ms = project->timeOfOneReferenceTask();
    EXPECT_TRUE(std::isfinite(ms));
    EXPECT_GE(ms, 0.f);
    for (const int32_t nr : {25, 26}) {
        const auto list = project->getChoiceList(nr);
        EXPECT_NE(list, nullptr) << nr; // asked and built, empty while the project has no disc
    }
    Platform::EndOfTurnQueue::instance().drain();
}

TEST(VEZIProject, MadeWithABaseAndKeepsItsPath)
{
    const DVDOID base = DVDProject::getNextProjID();
    auto project = VEZIProject::createEmptyProjectWithProjectBase(base);
    EXPECT_EQ(DVDOIDProjectPart(project->getOIDBase()), DVDOIDProjectPart(base));
    EXPECT_EQ(project->getID(), project->getOIDBase() + 1);
    const auto open = DVDProject::openProjects();
    EXPECT_EQ(std::count(open.begin(), open.end(), project.get()), 1);
    EXPECT_EQ(project->getUndoManager()->getKorrelUndoManager()->undoCount(), 0u);
    EXPECT_TRUE(project->path().isNull());
    EXPECT_TRUE(project->absolutePath().isNull());
    EXPECT_FALSE(project->needsArchive());
    EXPECT_FALSE(project->needsRevert());
    EXPECT_EQ(project->fileReferenceForPath("/a"), nullptr);

    const struct {
        const char* path;
        QString absolute;
        const char* name;
        const char* directory;
    } cases[] = {
        {"~/Discs/My Disc.dvdproj", qEnvironmentVariable("HOME") + "/Discs/My Disc.dvdproj", "My Disc", "~/Discs"},
        {"/srv/a.b.dvdproj/", "/srv/a.b.dvdproj/", "a.b", "/srv"},
        {"/Holiday", "/Holiday", "Holiday", "/"},
        {"Loose.dvdproj", "Loose.dvdproj", "Loose", ""},
    };
    for (const auto& c : cases) {
        project->setPath(c.path);
        EXPECT_EQ(project->path(), c.path);
        EXPECT_EQ(project->absolutePath(), c.absolute) << c.path;
        EXPECT_EQ(project->name(), c.name) << c.path;
        EXPECT_EQ(project->projectDirectory(), c.directory) << c.path;
    }
    project->setPath(QString());
    EXPECT_TRUE(project->absolutePath().isNull());
    Platform::EndOfTurnQueue::instance().drain();
}
