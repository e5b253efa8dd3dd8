// A disc with two title sets, scripts and divided registers: a member move undone, saved, read by
// plistutil and reopened unchanged.
#include "../BuilderTestSupport.h"
#include "../PlistutilSupport.h"
#include "TitleSetTestSupport.h"

#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Scripts/DVDRegisterSet.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QVariantMap savedTitleSetSub(const QVariantMap& disc, const char* name)
{
    return disc.value("Sub").toMap().value(name).toMap();
}
} // namespace

TEST(DVDVideoTitleSetSaving, TwoSetsScriptsAndRegistersSaveReopenAndUndo)
{
    QTemporaryDir dir;
    QString bundle;
    QVariantMap before;
    {
        TitleSetFixture f;
        auto* registers = dynamic_cast<DVDRegisterSet*>(f.disk->getDVDRegisterSet());
        ASSERT_TRUE(registers->getRegister(2)->setRegisterCellWidth(4));
        DVDTrack* first = f.newTrack();
        DVDTrack* second = f.newTrack();
        DVDVideoTitleSet* a = f.sets()->getCompatibleVideoTitleSetForObject(first);
        a->addItem(first);
        DVDVideoTitleSet* b = f.sets()->getCompatibleVideoTitleSetForObject(second);
        b->addItem(second);
        DVDScript* script = f.newScript();
        DVDScriptCommand* command = script->newCommandWithIndex(-1);
        command->setArg1WithValue(registers->getRegister(2)->cellAtIndex(1));
        command->setType(DVDScriptCommand::kSetGPRM);
        ASSERT_EQ(f.sets()->getNumChildren(), 2u);
        Platform::EndOfTurnQueue::instance().drain();
        before = f.disk->saveToDictionary();

        // A member move, undone: the sets are as they were.
        b->moveItem(second, a, 0);
        EXPECT_EQ(f.sets()->videoTitleSetForObject(second), a);
        EXPECT_EQ(b->numberOfTracks(), 0u);
        f.undoLastTurn();
        EXPECT_EQ(f.sets()->videoTitleSetForObject(second), b);
        EXPECT_EQ(savedText(f.disk->saveToDictionary()), savedText(before));

        DVDProjectStore store(*f.project);
        ASSERT_TRUE(store.saveProjectData(dir.filePath("Sets")));
        bundle = store.getPath();
    }

    // The records, read by plistutil.
    const QVariantMap disc = plistutilRead(bundle + "/Contents/Resources/ObjectDataB").toMap().value("Disk").toMap();
    const QVariantMap folder = savedTitleSetSub(disc, "Video Title Sets");
    EXPECT_EQ(folder.value("Class").toString(), "VideoTitleSetFolder");
    const QVariantList sets = folder.value("Children").toList();
    ASSERT_EQ(sets.size(), 2);
    const QVariantMap set = sets[0].toMap();
    EXPECT_EQ(set.value("Class").toString(), "VideoTitleSet");
    EXPECT_TRUE(set.value("Properties").toMap().contains("VTSSpecAttributes"));
    EXPECT_EQ(set.value("Sub").toMap().value("VTSTrackFolder").toMap().value("Children").toList().size(), 1);
    EXPECT_EQ(set.value("Sub").toMap().value("VTSScriptFolder").toMap().value("Children").toList().size(), 1);
    EXPECT_EQ(savedTitleSetSub(disc, "Scripts").value("Class").toString(), "ScriptFolder");
    EXPECT_EQ(savedTitleSetSub(disc, "RegisterSet").value("Class").toString(), "RegisterSet");

    // Reopened: the same records, the members found again, the register usage counted again.
    TitleSetFixture again;
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    DVDProjectStore store(*again.project);
    ASSERT_TRUE(store.loadProjectData(bundle, *data));
    again.disk = again.project->getDisk();
    const QVariantMap reopened = again.disk->saveToDictionary();
    for (const char* name : {"Video Title Sets", "Scripts", "RegisterSet", "Tracks"})
        EXPECT_EQ(savedText(savedTitleSetSub(reopened, name)), savedText(savedTitleSetSub(before, name))) << name;
    DVDVideoTitleSet* b = again.set(1);
    ASSERT_NE(b, nullptr);
    auto* tracks = dynamic_cast<DVDTrackArray*>(again.disk->getDVDTrackArray());
    EXPECT_EQ(b->getDVDTrackAtIndex(0), tracks->getChildTrack(1));
    auto* registers = dynamic_cast<DVDRegisterSet*>(again.disk->getDVDRegisterSet());
    EXPECT_TRUE(registers->getRegister(2)->cellAtIndex(1)->isInUse());
    EXPECT_FALSE(registers->canPartitionRegister(2));
}
