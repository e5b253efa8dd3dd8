// Scripts, script commands and the register set: command defaults and field packing, cell ids,
// keeping one register whole, the 16-bit validator and the register-usage lists.
#include "../TitleSets/TitleSetTestSupport.h"

#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/Scripts/DVDRegisterSet.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"

#include <gtest/gtest.h>

namespace {
struct ScriptFixture : TitleSetFixture {
    DVDRegisterSet* registers() const { return dynamic_cast<DVDRegisterSet*>(disk->getDVDRegisterSet()); }
    DVDRegisterCell* cell(uint32_t reg, uint32_t n) const { return registers()->getRegister(reg)->cellAtIndex(n); }
    bool partition(uint32_t reg, uint32_t width) const { return registers()->getRegister(reg)->setRegisterCellWidth(width); }
    DVDScriptCommand* newCommand()
    {
        if (!script)
            script = newScript();
        return script->newCommandWithIndex(-1);
    }
    uint64_t raw(const DVDScriptCommand* c, const char* pname) const
    {
        return c->getPropertyByNameC(Tarnelobject::kInspectList, pname)->currentValueForMessage().toULongLong();
    }
    DVDScript* script = nullptr;
};
} // namespace

TEST(DVDRegisterSet, CellIds)
{
    struct Case {
        uint32_t width, reg, pos;
        bool valid;
    };
    const Case cases[] = {
        {8, 2, 8, true}, {8, 0, 12, true}, {16, 7, 0, true}, {1, 0, 15, true},
        {3, 0, 0, false}, {8, 0, 16, false}, {8, 8, 0, false}, {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        uint32_t reg = 99, pos = 99, width = 99;
        const uint32_t id = c.width << 16 | c.reg << 8 | c.pos;
        EXPECT_EQ(DVDRegisterSet::getRegisterCellParts(id, &reg, &pos, &width), c.valid) << std::hex << id;
        EXPECT_EQ(reg, c.reg); // stored whether valid or not
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(width, c.width);
    }
    EXPECT_TRUE(DVDRegisterSet::getRegisterCellParts(0x080208, nullptr, nullptr, nullptr));
}

TEST(DVDRegisterSet, OneRegisterStaysWhole)
{
    ScriptFixture f;
    DVDRegisterSet* set = f.registers();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->getNumChildren(), 8u);
    EXPECT_EQ(set->getChildObj(5)->getName(), "Register5");
    for (uint32_t r = 0; r < 8; ++r)
        EXPECT_TRUE(set->canPartitionRegister(r)) << r;
    for (uint32_t r = 0; r < 7; ++r)
        ASSERT_TRUE(f.partition(r, r % 2 ? 4 : 8)) << r;
    // Register 7 is the last whole one: held in use and never divided.
    EXPECT_EQ(set->lastUnpartitionedCell(), f.cell(7, 0));
    EXPECT_TRUE(set->isRegisterInUse(7));
    EXPECT_FALSE(set->canPartitionRegister(7));
    EXPECT_FALSE(f.partition(7, 8));
    EXPECT_TRUE(set->isRegisterCellInUse(0x100700));
    EXPECT_FALSE(set->isRegisterCellInUse(0x040304));
    // A second whole register drops the protection.
    ASSERT_TRUE(f.partition(3, 16));
    EXPECT_EQ(set->lastUnpartitionedCell(), nullptr);
    EXPECT_FALSE(set->isRegisterInUse(7));
    EXPECT_EQ(set->findRegisterCellByName(f.cell(2, 1)->getName()), f.cell(2, 1)->getID());
    EXPECT_EQ(set->findRegisterCellByName("no such cell"), 0u);
}

TEST(DVDScriptCommand, NewCommandDefaults)
{
    ScriptFixture f;
    DVDScriptCommand* c = f.newCommand();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getType(), DVDScriptCommand::kNop);
    EXPECT_EQ(c->getCompOPType(), 1); // "="
    EXPECT_EQ(c->getGotoTarget(), 1);
    EXPECT_EQ(f.raw(c, "AudioValue"), 1u);
    EXPECT_EQ(f.raw(c, "SubtitleValue"), 1u);
    EXPECT_EQ(f.raw(c, "AngleValue"), 1u);
    EXPECT_TRUE(c->getSytemImmediate());
    for (const char* cellField : {"Argument1", "Script2ndArgumentGPRMRegister", "CompareArgument1",
                                  "Script2ndCompareArgumentGPRMRegister", "SubtitleGPRM", "AudioGPRM", "AngleGPRM"})
        EXPECT_EQ(f.raw(c, cellField), f.cell(0, 0)->getID()) << cellField;
}

TEST(DVDScriptCommand, FieldPacking)
{
    ScriptFixture f;
    DVDScriptCommand* c = f.newCommand();
    c->setSubtitleStreamWithValue(3);
    c->setSubtitleVisibleWithValue(true);
    EXPECT_EQ(c->getSubtitleValue(), 67);
    struct Subtitle {
        uint16_t value, stream;
        bool visible;
    };
    for (const Subtitle& s : {Subtitle{0x45, 5, true}, Subtitle{0x85, 5, false}, Subtitle{0x1F, 31, false}}) {
        ASSERT_TRUE(c->setSubtitleValue(s.value));
        EXPECT_EQ(c->getSubtitleStream(), s.stream) << s.value;
        EXPECT_EQ(c->getSubtitleVisible(), s.visible) << s.value;
    }
    // Stream properties hold number + 1.
    for (auto [stored, read] : {std::pair<uint64_t, uint16_t>{0, 0}, {1, 0}, {4, 3}}) {
        ASSERT_TRUE(f.ui.setSingleChoiceProperty(c->getID(), "AudioValue", stored));
        EXPECT_EQ(c->getAudioValue(), read) << stored;
    }
    c->setAudioValue(3);
    EXPECT_EQ(f.raw(c, "AudioValue"), 4u);
    // The accessors read the low bits of what the property holds.
    auto* immediate = dynamic_cast<DVDNumericProperty<uint32_t, PROPERTYTYPE_UINTEGER>*>(
        c->getPropertyByNameC(Tarnelobject::kInspectList, "Script2ndArgumentImmediateValue"));
    ASSERT_NE(immediate, nullptr);
    immediate->setValue(70000);
    EXPECT_EQ(c->getArg2ImmediateValue(), 4464);
    dynamic_cast<DVDNumericProperty<uint32_t, PROPERTYTYPE_UINTEGER>*>(
        c->getPropertyByNameC(Tarnelobject::kInspectList, "GotoTarget"))
        ->setValue(300);
    EXPECT_EQ(c->getGotoTarget(), 44);
    c->setTargetButtonIndex(5);
    EXPECT_EQ(f.raw(c, "ButtonIndex"), 5u);
    EXPECT_EQ(c->getTargetButtonIndex(), 5);
    c->setComment(QString());
    EXPECT_EQ(c->getComment(), "");
}

TEST(DVDScriptCommand, ScriptCommandOrder)
{
    ScriptFixture f;
    DVDScriptCommand* a = f.newCommand();
    DVDScript* s = f.script;
    EXPECT_EQ(s->getChildObj(0)->getName(), "ScriptCommandFolder");
    EXPECT_EQ(s->getChildObj(1)->getName(), "ViewInfo");
    EXPECT_EQ(f.ui.getUInt32Property(s->getID(), "CommandsFree"), 120u);
    EXPECT_FALSE(s->getExtCompatibilityWithVideoTitleSet());
    DVDScriptCommand* b = s->newCommandWithIndex(1); // equal to the new count: appended
    DVDScriptCommand* first = s->newCommandWithIndex(0);
    ASSERT_EQ(s->getNumCommands(), 3u);
    EXPECT_EQ(s->getCommandWithIndex(0), first);
    EXPECT_EQ(s->getCommandWithIndex(1), a);
    EXPECT_EQ(s->getCommandWithIndex(2), b);
    EXPECT_EQ(s->moveCommandWithCmd(a, 3), -1);
    EXPECT_EQ(s->moveCommandWithCmd(a, 2), 1);
    EXPECT_EQ(s->getCommandIndex(a), 2);
    EXPECT_TRUE(s->deleteCommandWithCmd(first));
    EXPECT_EQ(s->getNumCommands(), 2u);
    EXPECT_EQ(s->getCommandIndex(nullptr), 0);
}

TEST(DVDScriptCommand, ValidatorMovesOperandsToAWholeRegister)
{
    ScriptFixture f;
    ASSERT_TRUE(f.partition(0, 4));
    ASSERT_TRUE(f.partition(1, 8));
    DVDScriptCommand* c = f.newCommand();
    DVDRegisterCell* narrow = f.cell(1, 1);
    ASSERT_TRUE(c->setArg1WithValue(narrow));
    ASSERT_TRUE(c->setType(DVDScriptCommand::kSetGPRM));
    EXPECT_TRUE(narrow->isInUse());

    // A kind that needs whole registers: "Argument1" goes to register 2, the lowest whole one, and
    // the usage lists follow within the same change.
    ASSERT_TRUE(c->setType(DVDScriptCommand::kJumpIndirect));
    EXPECT_EQ(c->getArg1(), f.cell(2, 0));
    EXPECT_TRUE(f.cell(2, 0)->isInUse());
    EXPECT_FALSE(narrow->isInUse());
    // Undoing the kind change leaves the validator out: kind and operand come back together.
    f.undoLastTurn();
    EXPECT_EQ(c->getType(), DVDScriptCommand::kSetGPRM);
    EXPECT_EQ(c->getArg1(), narrow);

    // The immediate operand follows the width of the cell.
    ASSERT_TRUE(c->setArg1WithValue(f.cell(0, 3)));
    auto* slave = dynamic_cast<DVDNumericProperty<uint32_t, PROPERTYTYPE_UINTEGER>*>(
        c->getPropertyByNameC(Tarnelobject::kInspectList, "Script2ndArgumentImmediateValue"));
    EXPECT_EQ(slave->getMax(), 15u);

    // "Set System Stream" replaces only the narrow register operands.
    DVDScriptCommand* s = f.newCommand();
    s->setAudioGPRMValue(f.cell(0, 1));
    s->setAngleGPRMValue(f.cell(5, 0));
    s->setType(DVDScriptCommand::kSetSystemStream);
    EXPECT_EQ(s->getAudioGPRMValue(), f.cell(2, 0));
    EXPECT_EQ(s->getAngleGPRMValue(), f.cell(5, 0));
    // The first cell of register 0 went when register 0 was divided: no cell counts as narrow.
    EXPECT_EQ(s->getSubtitleGPRMValue(), f.cell(2, 0));
}

TEST(DVDScriptCommand, RegisterUsage)
{
    ScriptFixture f;
    DVDScriptCommand* c = f.newCommand();
    // An immediate "Set System Stream" uses no register for its streams.
    c->setAudioEnabledWithValue(true);
    c->setAudioGPRMValue(f.cell(4, 0));
    c->setType(DVDScriptCommand::kSetSystemStream);
    EXPECT_FALSE(f.cell(4, 0)->isInUse());
    c->setSytemImmediateWithValue(false);
    EXPECT_TRUE(f.cell(4, 0)->isInUse());
    EXPECT_FALSE(f.registers()->canPartitionRegister(4));

    // A cell that left the register set is repaired to register 0, cell 0 when counted.
    DVDScriptCommand* d = f.newCommand();
    ASSERT_TRUE(f.partition(6, 8));
    d->setArg1WithValue(f.cell(6, 1));
    ASSERT_TRUE(f.partition(6, 4)); // unused: its cells are made anew
    d->setType(DVDScriptCommand::kGPRMMode);
    EXPECT_NE(d->getArg1(), nullptr);
    EXPECT_TRUE(f.cell(0, 0)->isInUse());

    // A command changed while another one changes still tells its trackers: its usage follows.
    DVDScriptCommand* e = f.newCommand();
    e->setArg1WithValue(f.cell(5, 0));
    const auto token = c->addValueObserver(&f, QStringLiteral("Comment"), [&](Tarnelobject&, const QString&, bool prior) {
        if (!prior)
            e->setType(DVDScriptCommand::kSetGPRM);
    });
    c->setComment("go");
    c->removeValueObserver(token);
    EXPECT_TRUE(f.cell(5, 0)->isInUse());

    // Deleting a command releases its cells.
    ASSERT_TRUE(f.script->deleteCommandWithCmd(c));
    EXPECT_FALSE(f.cell(4, 0)->isInUse());
}

TEST(DVDPrecondition, TracksAndStoriesCarryOne)
{
    ScriptFixture f;
    DVDTrack* t = f.newTrack();
    ASSERT_NE(t, nullptr);
    const uint32_t at = t->findChildByName("Precondition");
    ASSERT_NE(at, Tarnelobject::kNotFound);
    EXPECT_EQ(t->getChildObj(at)->getClassID(), eDVDPrecondition_CLASSID);
    EXPECT_EQ(t->getChildObj(at + 1)->getName(), "ViewInfo");
    auto* story = t->getStories()->getChildObj(0);
    if (!story) {
        f.ui.sendAddChild(t->getStories()->getID());
        story = t->getStories()->getChildObj(0);
    }
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->getChildObj(0)->getName(), "StoryPrecondition");
    EXPECT_EQ(f.ui.getSingleChoiceProperty(story->getChildObj(0)->getID(), "PreconditionEnabled"), 0u);
}
