#include "DataObjects/DataCommand/DVDDataCommand.h"

#include "../TitleSets/TitleSetTestSupport.h"
#include "DataObjects/Tracks/DVDStory.h"

#include <gtest/gtest.h>

namespace {
// Answers as told, one answer per question in order (the last one repeats), and notes the tracks.
struct ScriptedDelegate : DVDDeleteDataCommandDelegate {
    explicit ScriptedDelegate(std::vector<int32_t> a) : answers(std::move(a)) {}
    int32_t validateDeletion(DVDOID track) override
    {
        asked.push_back(track);
        return answers[std::min(asked.size() - 1, answers.size() - 1)];
    }
    std::vector<int32_t> answers;
    std::vector<DVDOID> asked;
};

struct CommandFixture : TitleSetFixture {
    std::shared_ptr<DVDProject> shared() const { return project; }
    DVDStory* addStory(DVDTrack* track)
    {
        return dynamic_cast<DVDStory*>(project->getObjectByID(ui.sendAddChild(track->getStories()->getID())));
    }
    bool exists(DVDOID oid) const { return project->getObjectByID(oid) != nullptr; }
    std::shared_ptr<DVDDeleteDataCommand> deleteRun(std::initializer_list<DVDOID> oids,
                                                    std::shared_ptr<DVDDeleteDataCommandDelegate> delegate = nullptr)
    {
        auto run = DVDDeleteDataCommand::createDeleteCommand(project, 0);
        for (DVDOID oid : oids)
            run->addCommand(DVDDeleteDataCommand::createDeleteCommand(project, oid));
        run->setDelegate(std::move(delegate));
        return run;
    }
    static int deletedCount(const std::optional<QVariantMap>& result)
    {
        return result ? result->value(kNumberOfObjectsDeletedKey).toInt() : -1;
    }
};
} // namespace

TEST(DVDDataCommand, DeletingTracksWithStoriesAsksWhenStoriesWouldGoUnasked)
{
    struct Case {
        const char* what;
        std::vector<int32_t> answers;
        int deleted;
        bool firstGone, secondGone, scriptGone;
        size_t asked;
    };
    const Case cases[] = {
        {"delete both", {0}, 3, true, true, true, 2},
        {"skip the first, delete the second", {2, 0}, 2, false, true, true, 2},
        {"cancel at the first stops the run", {1}, 0, false, false, false, 1},
        {"no delegate: nothing with stories goes", {}, 1, false, false, true, 0},
    };
    for (const Case& c : cases) {
        CommandFixture f;
        DVDTrack* first = f.newTrack();
        DVDTrack* second = f.newTrack();
        DVDScript* script = f.newScript();
        ASSERT_TRUE(f.addStory(first) && f.addStory(first) && f.addStory(second));
        const DVDOID ids[] = {first->getID(), second->getID(), script->getID()};
        auto delegate = c.answers.empty() ? nullptr : std::make_shared<ScriptedDelegate>(c.answers);
        auto run = f.deleteRun({ids[0], ids[1], ids[2]}, delegate);
        EXPECT_EQ(CommandFixture::deletedCount(run->execute()), c.deleted) << c.what;
        EXPECT_EQ(!f.exists(ids[0]), c.firstGone) << c.what;
        EXPECT_EQ(!f.exists(ids[1]), c.secondGone) << c.what;
        EXPECT_EQ(!f.exists(ids[2]), c.scriptGone) << c.what;
        EXPECT_EQ(delegate ? delegate->asked.size() : 0u, c.asked) << c.what;
    }
}

TEST(DVDDataCommand, ATrackDeletedWithAllItsStoriesAsksNothing)
{
    CommandFixture f;
    DVDTrack* track = f.newTrack();
    DVDStory* s1 = f.addStory(track);
    DVDStory* s2 = f.addStory(track);
    ASSERT_TRUE(s1 && s2);
    const DVDOID ids[] = {track->getID(), s1->getID(), s2->getID()};
    auto delegate = std::make_shared<ScriptedDelegate>(std::vector<int32_t>{1});
    auto run = f.deleteRun({ids[0], ids[1], ids[2]}, delegate);
    // Stories whose track went first are gone already and count all the same.
    EXPECT_EQ(CommandFixture::deletedCount(run->execute()), 3);
    EXPECT_TRUE(delegate->asked.empty());
    for (DVDOID oid : ids)
        EXPECT_FALSE(f.exists(oid));
    EXPECT_EQ(run->trackToStoryArrayMap().at(ids[0]).size(), 2u);
}

TEST(DVDDataCommand, ATitleSetGoesOnlyWithAllItsItems)
{
    CommandFixture f;
    // Scripts join the first set, made for them.
    DVDScript* a = f.newScript();
    DVDScript* b = f.newScript();
    DVDVideoTitleSet* v = f.sets()->videoTitleSetForObject(a);
    ASSERT_TRUE(v);
    ASSERT_EQ(f.sets()->videoTitleSetForObject(b), v);
    const DVDOID vts = v->getID(), ia = a->getID(), ib = b->getID();

    // B is not part of the run: the set stays (not counted), A goes.
    EXPECT_EQ(CommandFixture::deletedCount(f.deleteRun({vts, ia})->execute()), 1);
    EXPECT_TRUE(f.exists(vts));
    EXPECT_FALSE(f.exists(ia));
    // With all its items: they go in the run's order, then the set; B's own command then finds
    // nothing and counts.
    auto run = f.deleteRun({vts, ib});
    EXPECT_EQ(CommandFixture::deletedCount(run->execute()), 2);
    EXPECT_FALSE(f.exists(vts));
    EXPECT_FALSE(f.exists(ib));
    EXPECT_EQ(run->vtsToChildArrayMap().at(vts), std::vector<DVDOID>{ib});
}

TEST(DVDDataCommand, SingleCommandsAndTheKindsOfMacros)
{
    CommandFixture f;
    DVDScript* script = f.newScript();
    auto single = DVDDeleteDataCommand::createDeleteCommand(f.project, script->getID());
    // A command of the other kind is refused.
    single->addCommand(DVDMoveDataCommand::createMoveCommand(f.project, script->getID(), 1, 0));
    EXPECT_EQ(single->numCommands(), 0u);
    EXPECT_EQ(single->commandAtIndex(0), nullptr);
    const DVDOID oid = script->getID();
    EXPECT_FALSE(single->execute().has_value());
    EXPECT_FALSE(f.exists(oid));
    // An invalid id deletes nothing.
    EXPECT_FALSE(DVDDeleteDataCommand::createDeleteCommand(f.project, ~0ull)->execute().has_value());
    // A macro without sub-commands of its kind answers none.
    DVDMacroDataCommand plain(f.project);
    plain.addCommand(single);
    EXPECT_EQ(plain.numCommands(), 0u);
}

TEST(DVDDataCommand, MovingLocksIntoTheTargetAndReorderingCountsAlways)
{
    CommandFixture f;
    DVDVideoTitleSet* from = f.newSet();
    DVDVideoTitleSet* to = f.newSet();
    TestVTSMenu* a = f.newMenu();
    TestVTSMenu* b = f.newMenu();
    TestVTSMenu* c = f.newMenu();
    for (TestVTSMenu* m : {a, b, c})
        from->addItem(m);

    auto run = DVDMoveDataCommand::createMoveCommand(f.project, 0, 0, 0);
    run->addCommand(DVDMoveDataCommand::createMoveCommand(f.project, a->getID(), to->getID(), 0));
    run->addCommand(DVDMoveDataCommand::createMoveCommand(f.project, b->getID(), to->getID(), 1));
    run->addCommand(DVDDeleteDataCommand::createDeleteCommand(f.project, c->getID())); // refused
    ASSERT_EQ(run->numCommands(), 2u);
    const auto moved = run->execute();
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->value(kNumberOfObjectsMovedKey).toInt(), 2);
    for (TestVTSMenu* m : {a, b}) {
        EXPECT_EQ(f.sets()->videoTitleSetForObject(m), to);
        EXPECT_TRUE(DVDVideoTitleSetItem::isLockedToVideoTitleSet(m));
    }
    EXPECT_EQ(to->getDVDMenuAtIndex(0), a);
    EXPECT_EQ(to->getDVDMenuAtIndex(1), b);

    // Within one set: reordered, always counted.
    auto reorder = DVDMoveDataCommand::createMoveCommand(f.project, 0, 0, 0);
    reorder->addCommand(DVDMoveDataCommand::createMoveCommand(f.project, b->getID(), to->getID(), 0));
    EXPECT_EQ(reorder->execute()->value(kNumberOfObjectsMovedKey).toInt(), 1);
    EXPECT_EQ(to->getDVDMenuAtIndex(0), b);

    // A single move of c locks it into the target; ids of 0 move nothing.
    DVDMoveDataCommand::createMoveCommand(f.project, c->getID(), 0, 0)->execute();
    EXPECT_EQ(f.sets()->videoTitleSetForObject(c), from);
    EXPECT_FALSE(DVDMoveDataCommand::createMoveCommand(f.project, c->getID(), to->getID(), 2)->execute().has_value());
    EXPECT_EQ(f.sets()->videoTitleSetForObject(c), to);
    EXPECT_EQ(to->getDVDMenuAtIndex(2), c);
}
