// The inspector's panes of the disc, languages, title sets, tracks and clips, reached by selecting
// their objects: the disc's General tab asks before HD DVD, keeps the video standard of a project that
// holds video and writes sizes with grouped thousands;
// a language is renamed; a title set's header follows its place at once; a track's display
// condition gives each left operand its right operand's range; the Other tab hides protection level
// 3 on PAL; clip offsets and lengths stay within the asset; a clip's tab follows its asset when the
// file changes and the program refreshes it. Fixture media are made with ffmpeg.
#include "ColorPaneTestSupport.h"
#include "InfoPanePaneTestSupport.h"
#include "InfoPaneTimelineFixture.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDPreConditionInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/VEZIAssetRefreshCheck.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/VEZIInfoPaneClipViewModules.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneProjectViewModules.h"
#include "InfoPanes/VEZIInfoPaneTrackViewModules.h"
#include "InfoPanes/VEZIInfoPaneVideoTitleSetModules.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Utilities/QAVAdditions.h"
#include "Utilities/VEZIInfoPaneUtilities.h"
#include "Utilities/VEZIProjectItem.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QStandardItemModel>
#include <QStandardPaths>

namespace {

class InspectorObjectPanes : public InspectorTimelineFixture {
protected:
    void SetUp() override
    {
        InspectorTimelineFixture::SetUp();
        if (!HasFatalFailure())
            steps()->removeAllActions();
    }
    template <class Pane>
    Pane* show(DVDOID object)
    {
        VEZIProjectItem::postProjectSelectionDidChange(object, 67, *project);
        drain();
        Pane* pane = InspectorPaneTest::shownPane<Pane>(*inspector);
        EXPECT_NE(pane, nullptr);
        return pane;
    }
    DVDOID movieAsset(int frames)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            return 0;
        const QString file = path(QStringLiteral("clip%1.m2v").arg(frames));
        if (!MovieTestSupport::makeMPEG2(file, frames))
            return 0;
        DVDAsset* asset = MovieTestSupport::addParsedAsset(*project, file);
        drain();
        return asset ? asset->getID() : 0;
    }
};

TEST(InspectorByteCounts, ThousandsAreGroupedAndZeroIsALoneZero)
{
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {4700000000ull, "4,700,000,000"}};
    for (const auto& c : cases)
        EXPECT_EQ(VEZIInspectorUtilities::formatByteCount(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    EXPECT_TRUE(VEZIInspectorProjectViewModule::sizeText(0, 1234567).endsWith(QStringLiteral("(1,234,567 bytes)")));
}

TEST_F(InspectorObjectPanes, TheDiscTabAsksBeforeHDDVDAndShowsTheDVDROMFolder)
{
    auto* pane = show<VEZIInspectorProjectViewModule>(DVDDiskInterface(*project).getDiskID());
    ASSERT_NE(pane, nullptr);
    DVDDiskInterface disc(*project);
    ASSERT_EQ(disc.getDVDStandardVersion(), 1);
    ASSERT_TRUE(pane->dvdStandardMatrix()->button(0)->isChecked());

    // Cancelled: the disc stays standard definition, its cell chosen again once the turn is over.
    panels->answers = {1};
    ColorPaneTest::click(pane->dvdStandardMatrix()->button(1));
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].title, QStringLiteral("Switch to HD DVD?"));
    EXPECT_EQ(disc.getDVDStandardVersion(), 1);
    EXPECT_TRUE(pane->dvdStandardMatrix()->button(0)->isChecked());
    EXPECT_FALSE(steps()->canUndo());

    // Confirmed: HD DVD, and the matrix is off for good.
    panels->answers = {0};
    ColorPaneTest::click(pane->dvdStandardMatrix()->button(1));
    EXPECT_EQ(disc.getDVDStandardVersion(), 2);
    EXPECT_TRUE(pane->dvdStandardMatrix()->button(1)->isChecked());
    EXPECT_FALSE(pane->dvdStandardMatrix()->button(0)->isEnabled());
    undo();
    EXPECT_EQ(disc.getDVDStandardVersion(), 1);
    EXPECT_TRUE(pane->dvdStandardMatrix()->button(0)->isEnabled());

    // DVD-ROM content: off disables its controls; on, a folder of 1,234,567 bytes shows its size.
    disc.setDiskDVDLayout(0);
    drain();
    for (QWidget* control : std::initializer_list<QWidget*>{pane->chooseDVDROMPathButton(), pane->allowUnicodeButton(),
                                                            pane->dvdROMContentPathTextField(), pane->dvdROMContentSizeTextField()})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    clickBox(pane->dvdROMContentCheckbox());
    EXPECT_EQ(disc.getDiskDVDLayout(), 1u);
    EXPECT_TRUE(pane->chooseDVDROMPathButton()->isEnabled());
    QDir(dir.path()).mkpath(QStringLiteral("rom"));
    QFile content(path(QStringLiteral("rom/data.bin")));
    ASSERT_TRUE(content.open(QIODevice::WriteOnly));
    content.write(QByteArray(1234567, 'x'));
    content.close();
    panels->filePanelResults.push_back({{path(QStringLiteral("rom"))}, dir.path()});
    ColorPaneTest::click(pane->chooseDVDROMPathButton());
    ASSERT_EQ(panels->filePanels.size(), 1u);
    EXPECT_EQ(panels->filePanels[0].kind, VEZIFilePanel::kFolder);
    EXPECT_EQ(disc.getDVDROMContentPath(), path(QStringLiteral("rom")));
    EXPECT_TRUE(pane->dvdROMContentSizeTextField()->text().endsWith(QStringLiteral("(1,234,567 bytes)")))
        << pane->dvdROMContentSizeTextField()->text().toStdString();
    EXPECT_NE(pane->dvdROMContentPathTextField()->palette().color(QPalette::Text), QAVAdditions::invalidTextColor());
    // A file where a folder belongs is shown in the invalid colour.
    ColorPaneTest::typeInto(pane->dvdROMContentPathTextField(), path(QStringLiteral("rom/data.bin")));
    EXPECT_EQ(pane->dvdROMContentPathTextField()->palette().color(QPalette::Text), QAVAdditions::invalidTextColor());
    screenshot("disc-general.png");
}

// Video in the project was made for its standard: choosing the other one in the disc's General tab
// is refused with the reason, and the tab shows the standard the disc kept; without video it switches.
TEST_F(InspectorObjectPanes, TheVideoStandardStaysOnceTheProjectHoldsVideo)
{
    auto* pane = show<VEZIInspectorProjectViewModule>(DVDDiskInterface(*project).getDiskID());
    ASSERT_NE(pane, nullptr);
    DVDDiskInterface disc(*project);
    ASSERT_TRUE(disc.isNTSC());
    QAbstractButton* ntsc = pane->videoStandardMatrix()->button(1);
    QAbstractButton* pal = pane->videoStandardMatrix()->button(0);
    ASSERT_TRUE(ntsc->isChecked());
    // A radio cell takes a click on its round indicator (its short label leaves the cell's middle bare).
    const auto clickCell = [](QAbstractButton* cell) {
        QStyleOptionButton option;
        option.initFrom(cell);
        const QPoint point = cell->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, cell).center();
        QTest::mouseClick(cell, Qt::LeftButton, {}, point);
        drainTurn();
    };

    // Analog protection "Type 3" exists on NTSC discs only: the switch to PAL takes it to "Type 1" in
    // the same step, whether the Copyright tab is shown or not.
    // The disc's own level and those its titles and their markers keep of their own.
    DVDTrackInterface tracks(*project);
    DVDMarkerInterface markers(*project);
    const DVDOID marker = tracks.getTrackMarkerID(track, 0);
    ASSERT_TRUE(isValidOID(marker));
    disc.setDiskCSSProtection(1);
    disc.setDiskCopyGeneration(2);
    disc.setDiskMacrovisionLevel(3);
    tracks.setTrackMacrovisionLevel(track, 3);
    markers.setMarkerMacrovisionLevel(marker, 3);
    drain();
    steps()->removeAllActions();
    clickCell(pal);
    EXPECT_FALSE(disc.isNTSC());
    EXPECT_EQ(disc.getDiskMacrovisionLevel(), 1u);
    EXPECT_EQ(tracks.getTrackMacrovisionLevel(track), 1);
    EXPECT_EQ(markers.getActualMarkerMacrovisionLevel(marker), 1) << "what the build writes";
    EXPECT_TRUE(panels->alerts.empty());
    undo();
    ASSERT_TRUE(disc.isNTSC());
    EXPECT_EQ(disc.getDiskMacrovisionLevel(), 3u) << "one undo step";
    EXPECT_EQ(tracks.getTrackMacrovisionLevel(track), 3);
    EXPECT_EQ(markers.getMarkerMacrovisionLevel(marker), 3);
    EXPECT_FALSE(steps()->canUndo());
    drain();

    if (!movieAsset(15))
        GTEST_SKIP() << "ffmpeg could not make the movie";
    steps()->removeAllActions();
    clickCell(pal);
    drain();
    EXPECT_TRUE(disc.isNTSC());
    EXPECT_TRUE(ntsc->isChecked());
    EXPECT_FALSE(steps()->canUndo());
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].title, QStringLiteral("The video standard could not be changed"));
    EXPECT_TRUE(panels->alerts[0].message.contains(QLatin1String("already holds video"))) << panels->alerts[0].message.toStdString();
}

// The disc's "16:9 menus" choice reaches no part of the disc (each menu's own display mode does): the
// pane says so beside it, where it is chosen.
TEST_F(InspectorObjectPanes, TheWideMenuChoiceSaysItIsNotWrittenToTheDisc)
{
    auto* pane = show<VEZIInspectorProjectViewModule>(DVDDiskInterface(*project).getDiskID());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->wideMenuDisplayNote(), nullptr);
    const QString note = pane->wideMenuDisplayNote()->text();
    EXPECT_TRUE(note.startsWith(QStringLiteral("Not written to the disc"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("Display mode"))) << note.toStdString();
    EXPECT_FALSE(pane->wideMenuDisplayNote()->isHidden());
    EXPECT_EQ(pane->wideMenuDisplayPopUp()->toolTip(), note);
}

TEST_F(InspectorObjectPanes, ALanguageIsRenamedInItsTabAsOneStep)
{
    const DVDOID language = DVDDiskInterface(*project).newLanguage(~0u);
    ASSERT_TRUE(isValidOID(language));
    drain();
    steps()->removeAllActions();
    auto* pane = show<VEZIInspectorLanguageViewModule>(language);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->languageCodePopup()->parentID(), language);
    const QString before = DVDLanguageInterface(*project).getLanguageName(language);
    ColorPaneTest::typeInto(pane->languageName(), QStringLiteral("Deutsch"));
    EXPECT_EQ(DVDLanguageInterface(*project).getLanguageName(language), QStringLiteral("Deutsch"));
    undo();
    EXPECT_EQ(DVDLanguageInterface(*project).getLanguageName(language), before);
    EXPECT_EQ(pane->languageName()->text(), before) << "the field follows the model";
}

TEST_F(InspectorObjectPanes, ATitleSetsHeaderFollowsItsPlaceAtOnce)
{
    DVDVideoTitleSetInterface sets(*project);
    if (sets.numVideoTitleSets() == 0) {
        ASSERT_TRUE(isValidOID(sets.createVideoTitleSet()));
    }
    const DVDOID second = sets.createVideoTitleSet();
    ASSERT_TRUE(isValidOID(second));
    drain();
    const uint32_t place = sets.numVideoTitleSets();
    auto* general = show<QAVVideoTitleSetInspector>(second);
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->videoTitleSet(), second);
    auto* header = dynamic_cast<VEZIInspectorVideoTitleSetHeaderModule*>(inspector->mainView()->headerSubModule());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->nameTextField()->text(), QStringLiteral("VTS %1").arg(place));
    EXPECT_FALSE(header->menuDomainSizeText()->text().isEmpty());
    ASSERT_TRUE(sets.moveVideoTitleSet(second, 0));
    EXPECT_EQ(header->nameTextField()->text(), QStringLiteral("VTS 1")) << "renamed in the move's own turn";
    screenshot("title-set.png");
}

// The General tab names the title set's resolution by its size and rate, not by its identifier.
TEST_F(InspectorObjectPanes, ATitleSetsGeneralTabNamesItsResolution)
{
    DVDVideoTitleSetInterface sets(*project);
    ASSERT_GT(sets.numVideoTitleSets(), 0u);
    auto* general = show<QAVVideoTitleSetInspector>(sets.videoTitleSetAtIndex(0));
    ASSERT_NE(general, nullptr);
    drain();
    const QString resolution = general->shownText(QStringLiteral("resolution"));
    EXPECT_TRUE(resolution == QStringLiteral("720 x 480 (NTSC, 29.97i)") || resolution == QStringLiteral("720 x 576 (PAL, 25i)"))
        << resolution.toStdString();
}

TEST_F(InspectorObjectPanes, EachLeftOperandGivesTheRightOperandItsRange)
{
    DVDPreConditionInterface conditions(*project);
    conditions.setPreConditionEnabled(track, true);
    conditions.setPreCondition(track, 3);
    drain();
    auto* pane = show<VEZIInspectorTrackViewModule1>(track);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->displayConditionCheckBox()->isChecked());
    EXPECT_EQ(pane->rParamTabView()->currentIndex(), 0) << "a stream number is chosen from a list";
    EXPECT_TRUE(pane->rParamPopUp()->isEnabled());
    EXPECT_TRUE(pane->applyToStoriesCheckbox()->isEnabled());

    // The aspect ratio can only be compared for equality with 16:9; a stored comparison is replaced.
    conditions.setPreConditionCompareOperator(track, 3);
    conditions.setPreCondition(track, VEZIInspectorDisplayConditionModule::kAspectRatioCondition);
    drain();
    EXPECT_EQ(pane->rParamTabView()->currentIndex(), 1);
    EXPECT_EQ(pane->rParamText()->text(), QStringLiteral("16:9"));
    EXPECT_FALSE(pane->rParamText()->isEnabled());
    EXPECT_FALSE(pane->relationPopUp()->isEnabled());
    EXPECT_EQ(conditions.getPreConditionCompareOperator(track), 1);

    // Typed right operands: within the range stored, outside refused.
    const DVDStandard* standard = DVDDiskInterface(*project).getDVDStandard();
    const struct {
        uint64_t left;
        qint64 minimum, maximum;
    } cases[] = {{VEZIInspectorDisplayConditionModule::kLastTrackCondition, 1, qint64(standard->maxTrackStorySlideshowCount())},
                 {11, 0, 65535},
                 {12, 0, 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        conditions.setPreCondition(track, c.left);
        drain();
        ASSERT_EQ(pane->rParamTabView()->currentIndex(), 1);
        ASSERT_TRUE(pane->rParamText()->isEnabled());
        auto* formatter = dynamic_cast<VEZIInspectorIntegerFormatter*>(pane->rParamText()->formatter());
        ASSERT_NE(formatter, nullptr);
        EXPECT_EQ(formatter->minimum(), c.minimum);
        EXPECT_EQ(formatter->maximum(), c.maximum);
        ColorPaneTest::typeInto(pane->rParamText(), QString::number(c.maximum));
        EXPECT_EQ(conditions.getPreConditionRightValue(track), uint64_t(c.maximum));
        ColorPaneTest::typeInto(pane->rParamText(), QString::number(c.maximum + 1));
        EXPECT_EQ(conditions.getPreConditionRightValue(track), uint64_t(c.maximum)) << "refused";
        EXPECT_EQ(pane->rParamText()->text(), QString::number(c.maximum));
    }

    // Switching the condition off greys the operands and the stories box.
    clickBox(pane->displayConditionCheckBox());
    EXPECT_FALSE(conditions.isPreConditionEnabled(track));
    EXPECT_FALSE(pane->lParamPopUp()->isEnabled());
    EXPECT_FALSE(pane->applyToStoriesCheckbox()->isEnabled());
    undo();
    EXPECT_TRUE(conditions.isPreConditionEnabled(track));

    // A standard-definition disc shows the resolution as text.
    EXPECT_TRUE(pane->resolutionPopUp()->isHidden());
    EXPECT_FALSE(pane->resolutionTextField()->isHidden());
    EXPECT_FALSE(pane->resolutionTextField()->text().isEmpty());
    screenshot("track-general.png");
}

TEST_F(InspectorObjectPanes, TheResolutionPopUpOffersOnlyTheCurrentResolutionOnceTheTrackHoldsAMovie)
{
    const DVDOID asset = movieAsset(30);
    if (!asset)
        GTEST_SKIP() << "ffmpeg could not make the movie";
    DVDDiskInterface disc(*project);
    DVDTrackInterface tracks(*project);
    DVDStreamInterface streams(*project);
    ASSERT_TRUE(disc.setDVDStandardVersion(2));
    drain();
    // The track takes the movie's resolution and keeps it once the clip is gone again, empty.
    const DVDOID first = clipAt(video, asset, 0, 15 * 900900);
    ASSERT_TRUE(isValidOID(first));
    const QString resolution = tracks.getTrackResolutionString(track);
    ASSERT_TRUE(streams.deleteStreamClip(video, first));
    drain();
    ASSERT_EQ(tracks.getTrackResolutionString(track), resolution);
    ASSERT_TRUE(tracks.canChangeResolutionOfTrack(track, 0));

    auto* pane = show<VEZIInspectorTrackViewModule1>(track);
    ASSERT_NE(pane, nullptr);
    QComboBox* popUp = pane->resolutionPopUp();
    ASSERT_FALSE(popUp->isHidden());
    ASSERT_GT(popUp->count(), 1);
    const auto enabledItems = [popUp] {
        QStringList enabled;
        auto* model = qobject_cast<QStandardItemModel*>(popUp->model());
        for (int i = 0; model && i < popUp->count(); ++i)
            if (model->item(i) && model->item(i)->isEnabled())
                enabled << popUp->itemData(i).toString();
        return enabled;
    };
    EXPECT_EQ(enabledItems().size(), popUp->count()) << "an empty track may take any resolution";

    // The movie goes in behind the pane's back (the timeline's drop): the resolution stays as it was,
    // so the pane reads nothing, and the pop-up checks its items as it opens.
    ASSERT_TRUE(isValidOID(clipAt(video, asset, 0, 15 * 900900)));
    ASSERT_EQ(tracks.getTrackResolutionString(track), resolution);
    ASSERT_FALSE(tracks.canChangeResolutionOfTrack(track, 0));
    QTest::mouseClick(popUp, Qt::LeftButton, {}, popUp->rect().center());
    drain();
    EXPECT_TRUE(popUp->view()->isVisible());
    EXPECT_EQ(enabledItems(), QStringList{resolution});
    popUp->hidePopup();
    drain();
}

TEST_F(InspectorObjectPanes, OnPALTheOtherTabLowersLevelThreeToOneWithoutAnUndoStep)
{
    // A PAL track that holds "Type 3" (as a project may come with it): the tab writes "Type 1"
    // back, so the disc is built with what the tab shows.
    DVDDiskInterface disc(*project);
    disc.setDiskCSSProtection(1);
    disc.setDiskCopyGeneration(2);
    ASSERT_TRUE(disc.setNTSC(0));
    DVDTrackInterface(*project).setTrackMacrovisionLevel(track, 3);
    drain();
    steps()->removeAllActions();
    auto* pane = show<VEZIInspectorTrackViewModule3>(track);
    ASSERT_NE(pane, nullptr);
    drain();
    EXPECT_EQ(pane->macrovisionLevelPopUp()->title(), QStringLiteral("Type 1"));
    EXPECT_EQ(DVDTrackInterface(*project).getTrackMacrovisionLevel(track), 1);
    EXPECT_FALSE(pane->macrovisionLevelPopUp()->offersItemValue(3));
    // Not an undo step: undoing it would bring "Type 3" back, and the next refresh would lower it
    // again as a new step, so the author could never undo past it.
    EXPECT_FALSE(steps()->canUndo()) << "the lowering is not recorded for undo";
    // A level of 1 is then left as it is.
    pane->refreshAllControls();
    drain();
    project->clearDirtyFlag();
    pane->refreshAllControls();
    drain();
    EXPECT_EQ(DVDTrackInterface(*project).getTrackMacrovisionLevel(track), 1);
    EXPECT_FALSE(project->isDirty()) << "a level of 1 is left as it is";

    // The track offset: typed, reset, each one step.
    const uint64_t second = disc.getDVDTimePerSecond();
    DVDTimecodeTextField writer;
    writer.setTimecodeFormat(pane->trackOffset()->getTimecodeFormat());
    writer.setFromSCR(2 * second);
    ColorPaneTest::typeInto(pane->trackOffset(), writer.text());
    EXPECT_EQ(DVDTrackInterface(*project).getTrackOffset(track), 2 * second);
    pane->resetTrackOffset();
    drain();
    EXPECT_EQ(DVDTrackInterface(*project).getTrackOffset(track), 0u);
    undo();
    EXPECT_EQ(DVDTrackInterface(*project).getTrackOffset(track), 2 * second);
    screenshot("track-other.png");
}

TEST_F(InspectorObjectPanes, ClipOffsetsAndLengthsStayWithinTheAsset)
{
    const DVDOID asset = movieAsset(90);
    if (!asset)
        GTEST_SKIP() << "ffmpeg could not make the movie";
    DVDAssetInterface assets(*project);
    DVDClipInterface clips(*project);
    const uint64_t duration = assets.getAssetDuration(asset);
    const uint64_t gop = 15 * 900900;
    ASSERT_GE(duration, 6 * gop);
    const DVDOID clip = clipAt(video, asset, 0, 2 * gop);
    ASSERT_TRUE(isValidOID(clip));
    steps()->removeAllActions();
    auto* pane = show<VEZIInspectorVideoClipViewModule>(clip);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->streamNumberText()->text(), QStringLiteral("1"));
    EXPECT_TRUE(pane->frameSlider()->isEnabled());

    // An offset whose clip would run past the asset's end: the length is cut to what is left.
    pane->clipOffsetField()->setFromSCR(4 * gop + 7 * 900900);
    pane->clipOffsetField()->setModified(true);
    pane->setClipOffset(pane->clipOffsetField());
    drain();
    const uint64_t offset = clips.getClipAssetOffset(clip);
    EXPECT_GE(offset, 4 * gop);
    EXPECT_LE(offset + clips.getClipDuration(clip), duration);
    EXPECT_LT(clips.getClipDuration(clip), 2 * gop);
    undo();
    EXPECT_EQ(clips.getClipAssetOffset(clip), 0u);
    EXPECT_EQ(clips.getClipDuration(clip), 2 * gop);

    // Past the asset altogether: the offset is at most the duration.
    pane->clipOffsetField()->setFromSCR(duration + 10 * gop);
    pane->setClipOffset(pane->clipOffsetField());
    drain();
    EXPECT_LE(clips.getClipAssetOffset(clip), duration);
    EXPECT_LE(clips.getClipAssetOffset(clip) + clips.getClipDuration(clip), duration);
    undo();

    // Longer than the asset: cut to the asset's duration.
    pane->clipLengthField()->setFromSCR(duration + 10 * gop);
    pane->setClipLength(pane->clipLengthField());
    drain();
    EXPECT_LE(clips.getClipDuration(clip), duration);
    screenshot("video-clip.png");

    // An audio clip lengthened beyond what follows its in-point: panned earlier by the shortfall.
    const DVDOID tone = importPCM(QStringLiteral("tone"), 6);
    ASSERT_TRUE(isValidOID(tone));
    const uint64_t toneLength = assets.getAssetDuration(tone);
    const DVDOID audio = DVDTrackInterface(*project).getTrackAudioStreamID(track, 0);
    const DVDOID sound = clipAt(audio, tone, 0, second);
    ASSERT_TRUE(isValidOID(sound));
    clips.panClip(sound, 4 * second);
    drain();
    const uint64_t inPoint = clips.getClipAssetOffset(sound);
    ASSERT_GT(inPoint, 3 * second);
    auto* audioPane = show<VEZIInspectorAudioClipViewModule>(sound);
    ASSERT_NE(audioPane, nullptr);
    const uint64_t asked = toneLength - inPoint + second; // a second more than follows the in-point
    audioPane->clipLengthField()->setFromSCR(asked);
    audioPane->setClipLength(audioPane->clipLengthField());
    drain();
    EXPECT_NEAR(double(clips.getClipDuration(sound)), double(asked), double(second / 10)) << "to an audio frame";
    EXPECT_LT(clips.getClipAssetOffset(sound), inPoint) << "panned earlier";
    EXPECT_LE(clips.getClipAssetOffset(sound) + clips.getClipDuration(sound), toneLength);
    EXPECT_EQ(audioPane->clipLengthField()->scrTime(), clips.getClipDuration(sound)) << "the field follows the model";
    undo();
    EXPECT_EQ(clips.getClipAssetOffset(sound), inPoint) << "one step";
}

// A clip's tab shows what its asset's file holds now: when the file is replaced by another movie
// and the program refreshes the asset (as it does when it becomes active again), the tab reads the
// asset again without being selected anew.
TEST_F(InspectorObjectPanes, AClipsTabFollowsItsAssetWhenTheFileChangesAndIsRefreshed)
{
    const DVDOID asset = movieAsset(90);
    if (!asset)
        GTEST_SKIP() << "ffmpeg could not make the movie";
    const uint64_t gop = 15 * 900900;
    const DVDOID clip = clipAt(video, asset, 0, 2 * gop);
    ASSERT_TRUE(isValidOID(clip));
    auto* pane = show<VEZIInspectorVideoClipViewModule>(clip);
    ASSERT_NE(pane, nullptr);
    QLabel* bitrate = pane->view()->findChild<QLabel*>(QStringLiteral("m_StreamBitrateText"));
    ASSERT_NE(bitrate, nullptr);
    const QString before = bitrate->text();

    // The same name, another movie: another bit rate, a later modification time.
    const QString file = path(QStringLiteral("clip90.m2v"));
    const QString other = path(QStringLiteral("other.m2v"));
    ASSERT_TRUE(MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", "color=c=blue:size=720x480:rate=30000/1001", "-frames:v", "90",
                                             "-c:v", "mpeg2video", "-g", "15", "-b:v", "2M", "-maxrate", "2M", "-bufsize", "1835k",
                                             "-aspect", "4:3", other}));
    QFile::remove(file);
    ASSERT_TRUE(QFile::rename(other, file));
    QFile moved(file);
    ASSERT_TRUE(moved.open(QIODevice::ReadWrite));
    ASSERT_TRUE(moved.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    moved.close();

    VEZIAssetRefreshCheck* check = project->getAssetRefreshCheck();
    ASSERT_NE(check, nullptr);
    check->applicationDidBecomeActiveHandler();
    drain();
    check->waitForThread();
    drain();
    EXPECT_NE(bitrate->text(), before);

    // Bytes that are no movie: the refresh comes back, the parse having failed.
    {
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        ASSERT_TRUE(damaged.write(QByteArray(int(damaged.size()), '\x5a')) > 0);
        ASSERT_TRUE(damaged.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
    }
    check->applicationDidBecomeActiveHandler();
    drain();
    check->waitForThread();
    drain();
    EXPECT_FALSE(MethodsFromInterfaceLayer(*project).isValid(asset)) << "the asset is marked";
}

} // namespace
