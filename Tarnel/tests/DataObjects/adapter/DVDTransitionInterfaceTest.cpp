// The transition adapter on a real disc: the shortest length of a transition type from the
// library, a track's transition changed by id and undone, a menu transition's start medium, and
// the answers for ids that name no transition.
#include "DataObjects/adapter/DVDTransitionInterface.h"

#include "CoreUtils/QAVThemes/QAVTransitionManager.h"

#include "../ModelTestSupport.h"
#include "../Tracks/TrackTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace track_test;

namespace {

// A transition definition of the library whose shortest length is half a second.
const char* const kHalfSecondType = "VantaroTest.HalfSecondMinimum";

void addHalfSecondType()
{
    static QTemporaryDir folder;
    static bool added = false;
    if (added)
        return;
    QFile file(folder.filePath("HalfSecond.plist"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>%1</key><dict>
<key>InternalName</key><string>%1</string><key>LocalizedName</key><string>Half</string>
<key>Duration</key><dict><key>Min</key><real>0.5</real><key>Max</key><real>4</real><key>Default</key><real>1</real></dict>
</dict></dict></plist>
)")
                   .arg(kHalfSecondType)
                   .toUtf8());
    file.close();
    QAVTransitionManager::sharedInstance()._addTransitionsFromFileArrayToGlobalDictionary(folder.path());
    added = true;
}

TEST(DVDTransitionInterface, ShortestLengthOfATransitionType)
{
    addHalfSecondType();
    struct Case {
        bool ntsc;
        const char* type;
        uint64_t expected;
    };
    for (const Case& c : {Case{false, kHalfSecondType, 13500000}, Case{true, kHalfSecondType, 13513500},
                          Case{false, "VantaroTest.NoSuchType", 0}, Case{false, "", 0}}) {
        InterfaceFixture f(c.ntsc);
        DVDTransitionInterface transitions(*f.project);
        EXPECT_EQ(transitions.getTransitionMinDurationForType(c.type), c.expected) << c.type << " " << c.ntsc;
    }
}

TEST(DVDTransitionInterface, ATracksTransitionChangedByIdIsUndoneAndRedone)
{
    addHalfSecondType();
    InterfaceFixture f;
    DVDTransitionInterface transitions(*f.project);
    const DVDOID transition = transitions.getTransitionID(f.track->getID());
    ASSERT_TRUE(isValidOID(transition));
    EXPECT_TRUE(transitions.isSlideTransition(transition));
    EXPECT_FALSE(transitions.isMenuTransition(transition));

    transitions.setTransitionTypeKey(transition, kHalfSecondType, true);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(transitions.getTransitionTypeKey(transition), kHalfSecondType);
    uint64_t least = 0, most = 0, usual = 0;
    transitions.getTransitionDurationBoundaries(transition, &least, &most, &usual);
    EXPECT_EQ(least, f.second / 2);
    EXPECT_EQ(most, 4 * f.second);
    EXPECT_EQ(transitions.getTransitionMinDuration(transition), f.second / 2);
    const uint64_t before = transitions.getTransitionDuration(transition);
    f.undo->removeAllActions();

    // A length past the type's longest is brought back to it.
    transitions.setTransitionDuration(transition, 9 * f.second);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(transitions.getTransitionDuration(transition), 4 * f.second);
    transitions.setTransitionDuration(transition, 2 * f.second);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(transitions.getTransitionDuration(transition), 2 * f.second);
    f.undo->undo();
    EXPECT_EQ(transitions.getTransitionDuration(transition), 4 * f.second);
    f.undo->undo();
    EXPECT_EQ(transitions.getTransitionDuration(transition), before);
    f.undo->redo();
    f.undo->redo();
    EXPECT_EQ(transitions.getTransitionDuration(transition), 2 * f.second);
}

TEST(DVDTransitionInterface, AMenuTransitionsStartMediumKeepsTheNumberItIsGiven)
{
    InterfaceFixture f;
    DVDTransitionInterface transitions(*f.project);
    const DVDOID menu = DVDDiskInterface(*f.project).newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    const DVDOID transition = transitions.getTransitionID(menu);
    ASSERT_TRUE(transitions.isMenuTransition(transition));
    const DVDOID media = transitions.getMenuTransitionStartMedia(transition);
    ASSERT_TRUE(isValidOID(media));
    Platform::EndOfTurnQueue::instance().drain();
    f.undo->removeAllActions();

    // A number that names no asset is stored as it is.
    transitions.setTransitionMediaAssetID(media, 0x123456789ull);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(transitions.getTransitionMediaAssetID(media), 0x123456789ull);
    transitions.setTransitionMediaColorRef(media, 0x00102030);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(transitions.getTransitionMediaColorRef(media), 0x00102030u);
    EXPECT_EQ(transitions.getTransitionMediaColor(media), QColor(0x10, 0x20, 0x30));
    const uint32_t colour = transitions.getTransitionMediaColorRef(media);
    f.undo->undo();
    EXPECT_NE(transitions.getTransitionMediaColorRef(media), colour);
    f.undo->undo();
    EXPECT_NE(transitions.getTransitionMediaAssetID(media), 0x123456789ull);
    f.undo->redo();
    f.undo->redo();
    EXPECT_EQ(transitions.getTransitionMediaColorRef(media), colour);
}

TEST(DVDTransitionInterface, IdsThatNameNoTransition)
{
    InterfaceFixture f;
    DVDTransitionInterface transitions(*f.project);
    AssertionCapture log;
    const DVDOID gone = 0x7777777;
    EXPECT_EQ(transitions.getTransitionDuration(gone), 0u);
    EXPECT_EQ(transitions.getTransitionStartImage(gone, QSizeF(72, 48), true, true, false), nullptr);
    uint64_t least = 11;
    transitions.getTransitionDurationBoundaries(gone, &least, nullptr, nullptr);
    EXPECT_EQ(least, 11u);
    transitions.setTransitionDuration(gone, 5);
    EXPECT_EQ(transitions.getTransitionMediaAssetID(gone), 0u);
    EXPECT_EQ(log.count(), 0);
    // A track is no transition: reported, and answered as none.
    EXPECT_EQ(transitions.getTransitionDuration(f.track->getID()), 0u);
    EXPECT_EQ(log.count(), 1);
    EXPECT_EQ(transitions.getTransitionID(gone), 0u);
}

} // namespace
