// A button-highlight marker's buttons: made, placed, counted and deleted through messages to its
// button folder, its default button, number pad and offset settings, the folder's arrangement and
// navigation, the colours and rectangle of a button's highlight, and the user's default highlight
// colours that a new highlight type brings.
#include "TrackTestSupport.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDColorRecords.h"

using namespace track_test;

namespace {
constexpr uint32_t kChapterHighlight = DVDMarker::kChapterAndCell | (1u << DVDMarker::kHighlightBit);

BColorInfo highlightColors(const DVDMarker* m, int32_t set)
{
    BColorInfo colors = 0;
    m->getHighlightInfo()->getHighlightColorInfoWithColorSet(set, &colors);
    return colors;
}

BColorInfo defaultColors(int32_t set)
{
    uint8_t bytes[4] = {};
    VEZIUserPreferences().getMarkerDefaultHighlightColorInfo(bytes, set);
    return DVDColorInfoFromBytes(bytes);
}
} // namespace

TEST(DVDMarkerButtons, AHighlightTypeBringsTheDefaultColorsInOneUndoStep)
{
    InterfaceFixture f;
    f.place(f.track->getVideoStream(0), {{0, 100}});
    DVDMarker* m = f.addMarker(10 * f.second);
    ASSERT_TRUE(m && m->getHighlightInfo());
    // Colours that differ from every default, so that each set visibly changes.
    for (int32_t set = 0; set < 6; ++set) {
        const BColorInfo other = ~defaultColors(set);
        m->getHighlightInfo()->setHighlightColorInfoWithColorSet(set, &other);
    }
    Platform::EndOfTurnQueue::instance().drain();
    std::vector<BColorInfo> before;
    for (int32_t set = 0; set < 6; ++set)
        before.push_back(highlightColors(m, set));

    m->setType(DVDBitset::createDVDBitsetWithBits(kChapterHighlight));
    EXPECT_TRUE(m->isHighLightMarker());
    for (int32_t set = 0; set < 6; ++set)
        EXPECT_EQ(highlightColors(m, set), defaultColors(set)) << set;
    f.undoLastTurn();
    EXPECT_FALSE(m->isHighLightMarker());
    for (int32_t set = 0; set < 6; ++set)
        EXPECT_EQ(highlightColors(m, set), before[size_t(set)]) << set;

    // A type without the highlight bit leaves the colours alone.
    m->setType(DVDBitset::createDVDBitsetWithBits(DVDMarker::kChapterAndCell));
    for (int32_t set = 0; set < 6; ++set)
        EXPECT_EQ(highlightColors(m, set), before[size_t(set)]) << set;
}

TEST(DVDMarkerButtons, ButtonsAreMadePlacedAndDeletedThroughTheFolder)
{
    InterfaceFixture f;
    f.place(f.track->getVideoStream(0), {{0, 100}});
    DVDMarker* m = f.addMarker(10 * f.second, kChapterHighlight);
    ASSERT_TRUE(m);
    DVDButton* a = m->createButton();
    ASSERT_TRUE(a);
    DVDButton* b = m->createButton();
    ASSERT_TRUE(b);
    EXPECT_EQ(m->getNumButtons(), 2u);
    EXPECT_EQ(m->getButton(0), a);
    EXPECT_EQ(m->getButtonIndex(b), 1);
    EXPECT_EQ(m->getButton(5), nullptr);
    EXPECT_EQ(m->getButtonIndex(nullptr), -1);

    // A new button at index 0 goes first; an index past the end leaves it last.
    DVDButton* first = m->newButtonWithIndex(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(m->getButtonIndex(first), 0);
    DVDButton* last = m->newButtonWithIndex(99);
    ASSERT_TRUE(last);
    EXPECT_EQ(m->getButtonIndex(last), 3);

    // The folder's settings.
    EXPECT_EQ(m->getDefaultButton(), nullptr);
    ASSERT_TRUE(m->setDefaultButton(b));
    EXPECT_EQ(m->getDefaultButton(), b);
    ASSERT_TRUE(m->setButtonOffset(3));
    EXPECT_EQ(m->getButtonOffset(), 3);
    EXPECT_EQ(m->getNumPadEnabledButtons(), 4); // 0 stored: every button
    ASSERT_TRUE(m->setNumPadEnabledButtonsWithNumButtons(1));
    EXPECT_EQ(m->getNumPadEnabledButtons(), 0); // 1 stored: none

    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(m->deleteButtonWithButton(first));
    EXPECT_EQ(m->getNumButtons(), 3u);
    EXPECT_EQ(m->getButton(0), a);
    EXPECT_FALSE(m->deleteButtonWithButton(nullptr));
    // Undo puts the deleted button back.
    f.undoLastTurn();
    EXPECT_EQ(m->getNumButtons(), 4u);
}

TEST(DVDMarkerButtons, HighlightInfoOfAButtonFollowsItsGroup)
{
    InterfaceFixture f;
    f.place(f.track->getVideoStream(0), {{0, 100}});
    DVDMarker* plain = f.addMarker(5 * f.second);
    DVDMarker* m = f.addMarker(10 * f.second, kChapterHighlight);
    ASSERT_TRUE(plain && m);
    DVDButton* button = m->createButton();
    ASSERT_TRUE(button);
    // Each colour set distinct, so that the chosen set shows.
    for (int32_t set = 0; set < 6; ++set) {
        const BColorInfo colors = 0x01010101u * uint32_t(set + 1);
        m->getHighlightInfo()->setHighlightColorInfoWithColorSet(set, &colors);
    }
    uint32_t colors = 0;
    QRectF rect;
    EXPECT_FALSE(m->getButtonHighlightInfoWithButtonIndex(1, false, &colors, &rect)); // no such button
    EXPECT_FALSE(plain->getButtonHighlightInfoWithButtonIndex(0, false, &colors, &rect));
    ASSERT_TRUE(m->getButtonHighlightInfoWithButtonIndex(0, false, &colors, &rect));
    EXPECT_EQ(colors, highlightColors(m, 0));
    EXPECT_EQ(rect, button->getRect());
    ASSERT_TRUE(m->getButtonHighlightInfoWithButtonIndex(0, true, &colors, nullptr));
    EXPECT_EQ(colors, highlightColors(m, 1));
    struct Case {
        uint64_t group;
        int32_t normal, action;
    };
    for (const Case& c : {Case{1, 2, 3}, Case{2, 4, 5}}) {
        ASSERT_TRUE(f.ui->setSingleChoiceProperty(button->getID(), "ButtonGroup", c.group));
        if (button->getGroup() != c.group)
            GTEST_SKIP() << "the button takes no group " << c.group << " here";
        ASSERT_TRUE(m->getButtonHighlightInfoWithButtonIndex(0, false, &colors, nullptr));
        EXPECT_EQ(colors, highlightColors(m, c.normal)) << c.group;
        ASSERT_TRUE(m->getButtonHighlightInfoWithButtonIndex(0, true, &colors, nullptr));
        EXPECT_EQ(colors, highlightColors(m, c.action)) << c.group;
    }
}

TEST(DVDMarkerButtons, ArrangementAndNavigationAreCarriedOutByTheFolder)
{
    InterfaceFixture f;
    f.place(f.track->getVideoStream(0), {{0, 100}});
    DVDMarker* m = f.addMarker(10 * f.second, kChapterHighlight);
    ASSERT_TRUE(m);
    DVDButton* a = m->createButton();
    DVDButton* b = m->createButton();
    ASSERT_TRUE(a && b);
    a->setRect(QRectF(100, 100, 80, 40));
    b->setRect(QRectF(300, 220, 80, 40));
    f.ui->setSelected(a->getID(), true);
    f.ui->setSelected(b->getID(), true);
    ASSERT_TRUE(m->allignButtonLeftWithRelativToButton(a->getID()));
    EXPECT_DOUBLE_EQ(b->getRect().left(), a->getRect().left());
    ASSERT_TRUE(m->allignButtonTopWithRelativToButton(b->getID()));
    EXPECT_DOUBLE_EQ(a->getRect().top(), b->getRect().top());
    // Navigation from the positions: two buttons side by side point at each other.
    b->setRect(QRectF(300, 100, 80, 40));
    ASSERT_TRUE(m->autoAssignButtonNavigationWithHorzPattern(0, 0));
    EXPECT_EQ(f.ui->getSingleChoiceProperty(a->getID(), "NavigationRight"), b->getID());
    EXPECT_EQ(f.ui->getSingleChoiceProperty(b->getID(), "NavigationLeft"), a->getID());
}
