// The inspector's "General" tabs of a story, a story entry and a group, reached by selecting the
// object: the story's enabled streams as check boxes (audio rows, then subtitle rows), the entry's
// read-only position in its track's timecode format and its marker pop-up, a group's members.
#include "../InfoPanes/InfoPanePaneTestSupport.h"
#include "StoryEditorFixture.h"

#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDGroupInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "InfoPanes/VEZIInfoPaneStoryViewModules.h"
#include "Controls/VEZISmallControls.h"
#include "DVDUI/DVDChoiceListMenu.h"

#include <QMenu>
#include <QStyle>

namespace {

class StoryPanesTest : public StoryEditorFixture {
protected:
    template <class Pane>
    Pane* paneOf(DVDOID oid)
    {
        VEZIProjectItem::postProjectSelectionDidChange(oid, 67, *project);
        drain();
        Pane* pane = InspectorPaneTest::shownPane<Pane>(*inspector);
        EXPECT_NE(pane, nullptr);
        EXPECT_EQ(pane ? pane->oid() : 0, oid);
        return pane;
    }
    uint32_t bitsOf(const std::shared_ptr<DVDBitset>& set) const
    {
        uint32_t value = 0;
        for (uint32_t bit = 0; set && bit < 32; ++bit)
            value |= set->get(bit) ? 1u << bit : 0;
        return value;
    }
};

} // namespace

TEST_F(StoryPanesTest, AStorysStreamsAreCheckBoxesThatToggleItsFlags)
{
    auto* pane = paneOf<VEZIInspectorStoryViewModule>(story);
    ASSERT_NE(pane, nullptr);
    VEZITableViewForPanels* table = pane->enabledStreamsTable();
    ASSERT_NE(table, nullptr);
    const int audioRows = int(DVDStoryInterface(*project).getStoryAudioStreamsEnabledList(story)->getNumItems());
    const int subtitleRows = int(DVDStoryInterface(*project).getStorySubtitleStreamsEnabledList(story)->getNumItems());
    // Every stream of the track: its eight audio streams, then its 32 subtitle streams.
    EXPECT_EQ(audioRows, int(DVDTrackInterface(*project).getNumTrackAudioStreams(track, false)));
    EXPECT_EQ(subtitleRows, 32);
    ASSERT_EQ(table->model()->rowCount(), audioRows + subtitleRows);
    EXPECT_EQ(table->model()->index(audioRows + 1, 0).data().toString(), QStringLiteral("Subtitle Stream 2"));
    const int row = audioRows + 1;
    // The "Stream" column is never editable; "Enabled" is a check box.
    EXPECT_FALSE(table->model()->flags(table->model()->index(row, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(table->model()->flags(table->model()->index(row, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(table->model()->flags(table->model()->index(row, 1)) & Qt::ItemIsUserCheckable);

    // A click in the check box of the second subtitle stream's row toggles bit 1 of the subtitle
    // flags, as one undo step.
    pane->view()->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane->view()->window()));
    const uint32_t before = bitsOf(DVDStoryInterface(*project).getStorySubtitleFlags(story));
    const uint32_t audioBefore = bitsOf(DVDStoryInterface(*project).getStoryAudioFlags(story));
    const QModelIndex cell = table->model()->index(row, 1);
    table->scrollTo(cell);
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.rect = table->visualRect(cell);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    table->itemDelegateForIndex(cell)->sizeHint(option, cell);
    const QRect square = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    const QPoint clickAt = square.isValid() ? square.center() : option.rect.center();
    ASSERT_EQ(table->indexAt(clickAt), cell);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, clickAt);
    drain();
    EXPECT_EQ(bitsOf(DVDStoryInterface(*project).getStorySubtitleFlags(story)), before ^ 0x2u);
    EXPECT_EQ(bitsOf(DVDStoryInterface(*project).getStoryAudioFlags(story)), audioBefore);
    EXPECT_EQ(table->model()->index(row, 1).data(Qt::CheckStateRole).toInt(), (before & 0x2u) ? Qt::Unchecked : Qt::Checked);
    undo();
    EXPECT_EQ(bitsOf(DVDStoryInterface(*project).getStorySubtitleFlags(story)), before);
    screenshot("story-general.png");
}

TEST_F(StoryPanesTest, AnEntryShowsWhereItsMarkerLiesAndNeverOffersItsTrack)
{
    ASSERT_NO_FATAL_FAILURE(addEntries({2, 0}));
    const DVDOID entry = DVDStoryInterface(*project).getStoryEntryID(story, 0);
    auto* pane = paneOf<VEZIInspectorStoryMarkerViewModule>(entry);
    ASSERT_NE(pane, nullptr);
    DVDTimecodeTextField* field = pane->absoluteTimecode();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_TRUE(pane->relativeTimecode()->isReadOnly());
    // The track's format (29.97 drop-frame on this NTSC track) and the marker's position.
    EXPECT_EQ(field->getTimecodeFormat(), DVDTrackInterface(*project).getTrackTimeCodeFormat(track));
    DVDTimecodeTextField expected;
    expected.setTimecodeFormat(DVDTrackInterface(*project).getTrackTimeCodeFormat(track));
    expected.setFromSCR(DVDMarkerInterface(*project).getMarkerPos(chapters[2]));
    EXPECT_EQ(field->text(), expected.text());
    EXPECT_TRUE(pane->trackMarkerPopUp()->title().endsWith(QStringLiteral("Market")))
        << pane->trackMarkerPopUp()->title().toStdString();
    pane->trackMarkerPopUp()->refreshMenu();
    const QString trackName = DVDTrackInterface(*project).getPropertyName(track);
    if (QMenu* menu = pane->trackMarkerPopUp()->menu()) {
        for (QAction* item : menu->actions()) {
            EXPECT_NE(item->text(), trackName) << "the entry's own track is not offered";
        }
    }

    // Moving the marker moves the position shown.
    DVDMarkerInterface(*project).setMarkerPos(chapters[2], 5 * gop);
    drain();
    expected.setFromSCR(DVDMarkerInterface(*project).getMarkerPos(chapters[2]));
    EXPECT_EQ(field->text(), expected.text());
}

TEST_F(StoryPanesTest, AGroupListsItsMembersAndAddingOneAddsARow)
{
    const DVDOID group = DVDDiskInterface(*project).newGroup(~0u);
    ASSERT_TRUE(isValidOID(group));
    DVDGroupInterface groups(*project);
    groups.addObjectToGroup(group, track);
    drain();
    auto* pane = paneOf<VEZIInspectorGroupViewModule>(group);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->membersTable()->model()->rowCount(), 1);
    EXPECT_EQ(pane->membersTable()->model()->index(0, 0).data().toString(), groups.getPropertyName(track));
    EXPECT_EQ(pane->membersTable()->model()->index(0, 1).data().toString(), classNameForClassID(eDVDTrack_CLASSID));
    groups.addObjectToGroup(group, story);
    drain();
    EXPECT_EQ(pane->membersTable()->model()->rowCount(), 2);
}
