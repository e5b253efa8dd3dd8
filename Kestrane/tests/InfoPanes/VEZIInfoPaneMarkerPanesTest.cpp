// The Marker category's General and User Operations tabs on a fixture track of three seconds of
// NTSC video (GOPs of 15 frames) with a chapter at the start and one a second in: typed times and
// GOP steppers move the marker onto GOP boundaries (never onto another marker), the kind boxes keep
// chapters, highlights and the disc's layer break on cells, PAL hides protection level 3, the
// thumbnail is written as a TIFF that ffprobe reads, and the operations outline prohibits all,
// toggles groups and greys while the marker follows its track. Each edit is one undo step.
#include "ColorPaneTestSupport.h"
#include "InfoPanePaneTestSupport.h"
#include "InfoPaneTimelineFixture.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/QAVXUOPList.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneMarkerViewModules.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Utilities/VEZIOutlineViewForPanels.h"
#include "Utilities/VEZIProjectItem.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

namespace {

class MarkerPanes : public InspectorTimelineFixture {
protected:
    void SetUp() override
    {
        InspectorTimelineFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        if (pal) {
            // A PAL disc takes PAL video only: the standard is chosen before the movie comes.
            ASSERT_TRUE(DVDDiskInterface(*project).setNTSC(0));
            const QString movie = path(movieFile ? QStringLiteral("pal.mp4") : QStringLiteral("pal.m2v"));
            if (movieFile)
                ASSERT_TRUE(MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-frames:v", "72",
                                                         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", movie}));
            else
                ASSERT_TRUE(MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-frames:v", "72",
                                                         "-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-flags", "+cgop",
                                                         "-sc_threshold", "1000000000", "-b:v", "4M", "-maxrate", "8M", "-bufsize", "1835k",
                                                         "-aspect", "4:3", movie}));
            DVDAsset* asset = MovieTestSupport::addParsedAsset(*project, movie);
            ASSERT_NE(asset, nullptr);
            DVDTrackInterface(*project).PopulateTrackWithVideoAsset(track, asset->getID(), true, false);
            drain();
        } else {
            ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(*project, path(QStringLiteral("movie.m2v")), 90));
        }
        DVDTrackInterface tracks(*project);
        ASSERT_GE(tracks.getNumTrackMarkers(track), 1u);
        first = tracks.getTrackMarkerID(track, 0);
        gop = pal ? 12 * 1080000 : 15 * 900900;
        second = tracks.newTrackMarkerAt(track, 2 * gop);
        ASSERT_TRUE(isValidOID(second));
        DVDMarkerInterface(*project).setMarkerName(second, QStringLiteral("Middle"));
        drain();
        steps()->removeAllActions();
    }
    void select(DVDOID marker)
    {
        VEZIProjectItem::postProjectSelectionDidChange(marker, 67, *project);
        drain();
    }
    VEZIInspectorMarkerViewModule* general(DVDOID marker)
    {
        select(marker);
        auto* pane = InspectorPaneTest::shownPane<VEZIInspectorMarkerViewModule>(*inspector);
        EXPECT_NE(pane, nullptr);
        EXPECT_EQ(pane ? pane->oid() : 0, marker);
        return pane;
    }
    VEZIInspectorMarkerViewUserOpsModule* userOps(DVDOID marker)
    {
        select(marker);
        return InspectorPaneTest::shownPane<VEZIInspectorMarkerViewUserOpsModule>(*inspector);
    }
    uint32_t bits(const std::shared_ptr<DVDBitset>& set) const
    {
        uint32_t value = 0;
        for (uint32_t bit = 0; set && bit < 32; ++bit)
            value |= set->get(bit) ? 1u << bit : 0;
        return value;
    }
    static void typeInto(QLineEdit* field, const QString& value)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, value);
        QTest::keyClick(field, Qt::Key_Return);
        drain();
    }
    // A time typed as the field writes it in its own format.
    static void typeTime(DVDTimecodeTextField* field, uint64_t time)
    {
        DVDTimecodeTextField writer;
        writer.setTimecodeFormat(field->getTimecodeFormat());
        writer.setFromSCR(time);
        typeInto(field, writer.text());
    }

    DVDOID first = 0, second = 0;
    uint64_t gop = 0;
    bool pal = false;
    // A movie file the build encodes itself rather than MPEG-2 video.
    bool movieFile = false;
};

class PALMarkerPanes : public MarkerPanes {
protected:
    PALMarkerPanes() { pal = true; }
};

class MovieFileMarkerPanes : public MarkerPanes {
protected:
    MovieFileMarkerPanes()
    {
        pal = true;
        movieFile = true;
    }
};

TEST_F(MarkerPanes, TypedTimesAndGOPSteppersMoveTheMarkerOntoGOPsButNeverOntoAnotherMarker)
{
    VEZIInspectorMarkerViewModule* pane = general(second);
    ASSERT_NE(pane, nullptr);
    VEZIInspectorMainCategoryViewModule* main = inspector->mainView();
    ASSERT_EQ(main->getCategoryID(), 4);
    ASSERT_EQ(main->tabView()->numberOfTabViewItems(), 2);
    EXPECT_EQ(main->tabView()->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(main->tabView()->tabText(1), QStringLiteral("User Operations"));
    DVDMarkerInterface markers(*project);
    DVDStreamInterface streams(*project);
    // Where the model put the marker asked for at the second GOP, and whether a time is a GOP boundary.
    const uint64_t start = markers.getMarkerPos(second);
    const auto onGOP = [&](uint64_t t) {
        uint64_t snapped = t;
        streams.getStreamGOPAdjustedSCR(video, &snapped, 0, false);
        return snapped == t;
    };
    ASSERT_TRUE(onGOP(start));
    EXPECT_EQ(pane->absoluteTimecode()->scrTime(), start);
    EXPECT_EQ(pane->absoluteStepper()->singleStep(), 900900.0) << "one NTSC frame";
    EXPECT_EQ(pane->firstStreamID(), video);
    EXPECT_FALSE(pane->thumbnailImage()->pixmap().isNull()) << "the picture at the marker";
    EXPECT_TRUE(pane->absoluteTimecode()->isEnabled());

    // Typed between GOPs further on: the marker lands on a GOP boundary, one undo step.
    typeTime(pane->absoluteTimecode(), start + 2 * gop + 2 * 900900);
    const uint64_t moved = markers.getMarkerPos(second);
    EXPECT_GT(moved, start + gop);
    EXPECT_TRUE(onGOP(moved)) << moved;
    EXPECT_EQ(pane->absoluteTimecode()->scrTime(), moved) << "the field follows the model";
    EXPECT_EQ(steps()->undoActionName(), QStringLiteral("Marker Change"));
    undo();
    EXPECT_EQ(markers.getMarkerPos(second), start);
    EXPECT_EQ(pane->absoluteTimecode()->scrTime(), start);

    // Onto the first marker: refused, the field shows the marker's time again.
    typeTime(pane->absoluteTimecode(), 0);
    EXPECT_EQ(markers.getMarkerPos(second), start);
    EXPECT_EQ(pane->absoluteTimecode()->scrTime(), start);
    EXPECT_FALSE(steps()->canUndo());

    // Past the movie's end: the track refuses it, the marker stays, and the window says why.
    panels->alerts.clear();
    typeTime(pane->absoluteTimecode(), DVDTrackInterface(*project).getPrimaryStreamLength(track) + 5 * gop);
    EXPECT_EQ(markers.getMarkerPos(second), start);
    EXPECT_EQ(pane->absoluteTimecode()->scrTime(), start);
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].message, QStringLiteral("A chapter or cell marker must lie before the end of the track's video."));
    EXPECT_EQ(panels->alerts[0].title, QStringLiteral("The marker could not be moved"));

    // The relative time at the track's relative start (0 here) leaves the marker alone.
    typeTime(pane->relativeTimecode(), 0);
    EXPECT_EQ(markers.getMarkerPos(second), start);

    // A press on the stepper's upper arrow steps one frame, but the marker goes to the next GOP.
    pane->absoluteStepper()->stepUp();
    drain();
    const uint64_t next = markers.getMarkerPos(second);
    EXPECT_GT(next, start + 900900) << "further than the stepper's one frame";
    EXPECT_TRUE(onGOP(next));
    EXPECT_EQ(pane->absoluteStepper()->value(), double(next)) << "the stepper shows where the marker stands";
    pane->relativeStepper()->stepDown();
    drain();
    EXPECT_EQ(markers.getMarkerPos(second), start) << "back to the GOP before";

    // The first marker can neither move nor stop being a chapter.
    ASSERT_EQ(general(first), pane);
    for (QWidget* control : std::initializer_list<QWidget*>{pane->absoluteTimecode(), pane->relativeTimecode(),
                                                            pane->absoluteStepper(), pane->relativeStepper(),
                                                            pane->thumbnailSlider(), pane->chapterButton()})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
}

// On a movie not yet encoded a typed time keeps its frame, as a marker set in the track editor does
// (the encoder starts a GOP at the marker), and a stepper moves the marker by one frame.
TEST_F(MovieFileMarkerPanes, ATypedTimeKeepsItsFrameAndAStepperMovesOneFrame)
{
    VEZIInspectorMarkerViewModule* pane = general(second);
    ASSERT_NE(pane, nullptr);
    DVDMarkerInterface markers(*project);
    const uint64_t frame = 1080000;
    const uint64_t start = markers.getMarkerPos(second);
    ASSERT_EQ(start, 24 * frame) << "the marker asked for at frame 24";
    for (uint64_t typedFrame : {31u, 29u, 43u}) {
        typeTime(pane->absoluteTimecode(), typedFrame * frame);
        EXPECT_EQ(markers.getMarkerPos(second), typedFrame * frame) << "typed frame " << typedFrame;
        EXPECT_EQ(pane->absoluteTimecode()->scrTime(), typedFrame * frame) << typedFrame;
    }
    typeTime(pane->relativeTimecode(), 31 * frame);
    EXPECT_EQ(markers.getMarkerPos(second), 31 * frame) << "the relative field alike";
    // A stepper press moves one frame either way.
    pane->absoluteStepper()->stepUp();
    drain();
    EXPECT_EQ(markers.getMarkerPos(second), 32 * frame) << "the next frame";
    EXPECT_EQ(pane->absoluteStepper()->value(), double(32 * frame));
    pane->relativeStepper()->stepDown();
    drain();
    EXPECT_EQ(markers.getMarkerPos(second), 31 * frame) << "the frame before";
}

TEST_F(MarkerPanes, KindBoxesKeepChaptersHighlightsAndTheLayerBreakOnCells)
{
    VEZIInspectorMarkerViewModule* pane = general(second);
    ASSERT_NE(pane, nullptr);
    DVDMarkerInterface markers(*project);
    DVDDiskInterface disc(*project);
    ASSERT_TRUE(markers.isMarkerChapter(second));
    markers.setMarkerButtonHighlight(second, true);
    drain();
    EXPECT_TRUE(pane->highlightButton()->isChecked());
    steps()->removeAllActions();

    // Cell off on a chapter with a highlight: all three go, in one step that undo takes back.
    clickBox(pane->cellButton());
    EXPECT_FALSE(markers.isMarkerCell(second));
    EXPECT_FALSE(markers.isMarkerChapter(second));
    EXPECT_FALSE(markers.isMarkerButtonHighlight(second));
    EXPECT_FALSE(pane->chapterButton()->isChecked());
    EXPECT_FALSE(pane->lintrelCheckbox()->isEnabled()) << "no web link without a cell";
    EXPECT_FALSE(pane->menuPopUp()->isEnabled()) << "no menu without a chapter";
    undo();
    EXPECT_TRUE(markers.isMarkerCell(second));
    EXPECT_TRUE(markers.isMarkerChapter(second));
    EXPECT_TRUE(markers.isMarkerButtonHighlight(second));
    EXPECT_TRUE(pane->chapterButton()->isChecked());
    EXPECT_FALSE(steps()->canUndo());

    // Layer break on a marker that is no cell makes it one and moves the disc's break to it.
    markers.setMarkerChapter(second, false);
    markers.setMarkerButtonHighlight(second, false);
    markers.setMarkerCell(second, false);
    drain();
    ASSERT_FALSE(pane->cellButton()->isChecked());
    clickBox(pane->dualLayerButton());
    EXPECT_TRUE(markers.isMarkerCell(second));
    EXPECT_EQ(disc.getDiskDualLayerBreakMarker(), second);
    EXPECT_TRUE(pane->dualLayerButton()->isChecked());
    EXPECT_TRUE(pane->cellButton()->isChecked());
    clickBox(pane->dualLayerButton());
    EXPECT_EQ(disc.getDiskDualLayerBreakMarker(), 0u) << "no break marker left";
    EXPECT_TRUE(markers.isMarkerCell(second));

    // Chapter on a non-cell makes it a cell first.
    markers.setMarkerCell(second, false);
    drain();
    clickBox(pane->chapterButton());
    EXPECT_TRUE(markers.isMarkerCell(second));
    EXPECT_TRUE(markers.isMarkerChapter(second));
    screenshot("marker-general.png");
}

TEST_F(MarkerPanes, AWebLinkTurnsTheDiscsTextOnAndItsNameKeeps128Characters)
{
    VEZIInspectorMarkerViewModule* pane = general(second);
    ASSERT_NE(pane, nullptr);
    DVDDiskInterface disc(*project);
    disc.setDiskTextInfo(false);
    drain();
    ASSERT_FALSE(pane->accessNameField()->isEnabled());
    clickBox(pane->lintrelCheckbox());
    EXPECT_TRUE(DVDMarkerInterface(*project).getMarkerAccessEnabled(second));
    EXPECT_TRUE(disc.isDiskTextInfo());
    ASSERT_TRUE(pane->accessNameField()->isEnabled());
    undo();
    EXPECT_FALSE(disc.isDiskTextInfo()) << "one step";
    EXPECT_FALSE(DVDMarkerInterface(*project).getMarkerAccessEnabled(second));

    clickBox(pane->lintrelCheckbox());
    typeInto(pane->accessNameField(), QString(140, QLatin1Char('n')));
    EXPECT_EQ(DVDMarkerInterface(*project).getMarkerAccessName(second), QString(128, QLatin1Char('n')));
    const QString url = QStringLiteral("https://example.org/") + QString(200, QLatin1Char('u'));
    typeInto(pane->accessURLField(), url);
    EXPECT_EQ(DVDMarkerInterface(*project).getMarkerAccessURL(second), url) << "no limit on the address";
}

// The protection pop-up of a marker: what it shows, the level the marker holds, and whether 3 is offered.
void expectLevel(VEZIProject& project, VEZIInspectorMarkerViewModule* pane, DVDOID marker, const char* shown, int32_t held,
    bool offersThree)
{
    DVDPopupButton* level = pane->macrovisionLevelPopUp();
    EXPECT_TRUE(level->isEnabled());
    EXPECT_EQ(level->title(), QString::fromLatin1(shown));
    EXPECT_EQ(DVDMarkerInterface(project).getMarkerMacrovisionLevel(marker), held);
    EXPECT_EQ(level->offersItemValue(3), offersThree);
    EXPECT_TRUE(level->offersItemValue(1));
}

void storeLevelThree(VEZIProject& project, DVDOID marker)
{
    DVDDiskInterface disc(project);
    disc.setDiskCSSProtection(1);
    disc.setDiskCopyGeneration(2);
    DVDMarkerInterface(project).setMarkerMacrovisionLevel(marker, 3);
}

TEST_F(PALMarkerPanes, OnPALLevelThreeIsLoweredToOneWithoutAnUndoStepAndCannotBeChosen)
{
    // A PAL marker that holds "Type 3" (as a project may come with it): the pane writes "Type 1"
    // back, so the disc is built with what the pane shows.
    storeLevelThree(*project, second);
    drain();
    steps()->removeAllActions();
    VEZIInspectorMarkerViewModule* pane = general(second);
    ASSERT_NE(pane, nullptr);
    ASSERT_FALSE(DVDDiskInterface(*project).isNTSC());
    drain();
    expectLevel(*project, pane, second, "Type 1", 1, false);
    // Not an undo step: undoing it would bring "Type 3" back, and the next refresh would lower it
    // again as a new step, so the author could never undo past it.
    EXPECT_FALSE(steps()->canUndo()) << "the lowering is not recorded for undo";
    // A level of 1 is then left as it is.
    pane->refreshAllControls();
    drain();
    project->clearDirtyFlag();
    pane->refreshAllControls();
    drain();
    expectLevel(*project, pane, second, "Type 1", 1, false);
    EXPECT_FALSE(project->isDirty()) << "a level of 1 is left as it is";
}

TEST_F(MarkerPanes, OnNTSCAllFourLevelsAreOffered)
{
    storeLevelThree(*project, second);
    drain();
    VEZIInspectorMarkerViewModule* pane = general(second);
    ASSERT_NE(pane, nullptr);
    project->clearDirtyFlag();
    pane->refreshAllControls();
    drain();
    expectLevel(*project, pane, second, "Type 3", 3, true);
    EXPECT_FALSE(project->isDirty()) << "refreshing the pane changed nothing";
}

TEST_F(MarkerPanes, TheThumbnailIsSavedAsATIFFNamedAfterTheMarkerAtTheFullPictureSize)
{
    VEZIInspectorMarkerViewModule* pane = general(second);
    ASSERT_NE(pane, nullptr);
    const QString file = path(QStringLiteral("Middle.tiff"));
    panels->filePanelResults.push_back({{file}, dir.path()});
    ColorPaneTest::click(pane->saveThumbnailButton());
    ASSERT_EQ(panels->filePanels.size(), 1u);
    EXPECT_EQ(panels->filePanels[0].kind, VEZIFilePanel::kSave);
    EXPECT_EQ(panels->filePanels[0].suggestedName, QStringLiteral("Middle.tiff"));
    EXPECT_EQ(panels->filePanels[0].types, QStringList{QStringLiteral("tiff")});
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(panels->beeps, 0);
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", file});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QStringLiteral("tiff,720,480"));

    // A folder that cannot be written: a beep, nothing else.
    EXPECT_FALSE(pane->saveThumbnailToPath(path(QStringLiteral("missing/folder/x.tiff"))));
    EXPECT_EQ(panels->beeps, 1);
}

TEST_F(MarkerPanes, TheOperationsOutlineProhibitsAllTogglesGroupsAndGreysWhileTheMarkerFollowsItsTrack)
{
    VEZIInspectorMarkerViewUserOpsModule* pane = userOps(second);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->oid(), second);
    DVDMarkerInterface markers(*project);
    markers.setMarkerUserOperationsSameAsTrack(second, false);
    markers.setMarkerUOPs(second, std::make_shared<DVDBitset>());
    drain();
    pane->refreshAllControls();
    steps()->removeAllActions();

    ColorPaneTest::click(pane->disableAllButton());
    EXPECT_EQ(bits(markers.getMarkerUOPs(second)), 0x1ffffffu);
    EXPECT_EQ(steps()->undoActionName(), QStringLiteral("User Operations"));
    ColorPaneTest::click(pane->enableAllButton());
    EXPECT_EQ(bits(markers.getMarkerUOPs(second)), 0u);

    // A group whose rows disagree: the first toggle prohibits them all, the second allows them all.
    QAVXUOPOutlineModel* model = pane->uopModel();
    const QModelIndex group = model->index(0, 1);
    ASSERT_GE(model->rowCount(model->index(0, 0)), 2);
    model->toggleRow(model->index(0, 1, model->index(0, 0)));
    drain();
    EXPECT_EQ(model->data(group, Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
    model->setData(group, Qt::Checked, Qt::CheckStateRole);
    drain();
    EXPECT_EQ(model->data(group, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    model->setData(group, Qt::Checked, Qt::CheckStateRole);
    drain();
    EXPECT_EQ(model->data(group, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(bits(markers.getMarkerUOPs(second)), 0u);

    // The space bar toggles the selected row.
    pane->uopOutline()->setCurrentIndex(model->index(0, 0, model->index(0, 0)));
    pane->uopOutline()->setFocus();
    QTest::keyClick(pane->uopOutline(), Qt::Key_Space);
    drain();
    EXPECT_NE(bits(markers.getMarkerUOPs(second)), 0u);
    undo();
    EXPECT_EQ(bits(markers.getMarkerUOPs(second)), 0u);

    // Same as track: cells and buttons grey, nothing toggles; unchecked they come back.
    clickBox(pane->sameAsTrackButton());
    EXPECT_TRUE(markers.isMarkerUserOperationsSameAsTrack(second));
    EXPECT_FALSE(pane->disableAllButton()->isEnabled());
    EXPECT_FALSE(pane->enableAllButton()->isEnabled());
    EXPECT_FALSE(model->flags(group).testFlag(Qt::ItemIsEnabled));
    model->toggleRow(group);
    EXPECT_EQ(bits(markers.getMarkerUOPs(second)), 0u);
    undo();
    EXPECT_FALSE(markers.isMarkerUserOperationsSameAsTrack(second));
    EXPECT_TRUE(pane->disableAllButton()->isEnabled());
    EXPECT_TRUE(model->flags(group).testFlag(Qt::ItemIsEnabled));
    screenshot("marker-user-operations.png");
}

TEST_F(MarkerPanes, TheTrackAndStoryTabsProhibitTheirOwnOperationsAndOtherObjectsNone)
{
    struct Case {
        int32_t subCategory;
        DVDOID object;
    };
    const DVDOID story = DVDTrackInterface(*project).newTrackStory(track);
    const DVDOID menu = DVDDiskInterface(*project).getDiskMenuID(0);
    for (const Case& c : {Case{7, track}, Case{35, story}}) {
        if (!isValidOID(c.object))
            continue;
        VEZIInspectorTrackViewModule2 pane(c.subCategory);
        VEZIInspectorSubCategoryViewModule& base = pane;
        base.setOID(c.object, project, nullptr);
        pane.view();
        pane.selectAll();
        const auto uops = c.subCategory == 7 ? DVDTrackInterface(*project).getTrackUOPs(track)
                                             : DVDStoryInterface(*project).getStoryUOPs(story);
        EXPECT_EQ(bits(uops), 0x1ffffffu) << c.subCategory;
        pane.deselectAll();
        base.setOID(0, nullptr, nullptr);
    }
    // A menu is none of the three: nothing is stored, nothing is undoable.
    steps()->removeAllActions();
    VEZIInspectorTrackViewModule2 other(7);
    VEZIInspectorSubCategoryViewModule& otherBase = other;
    otherBase.setOID(menu, project, nullptr);
    other.selectAll();
    EXPECT_FALSE(steps()->canUndo());
    EXPECT_EQ(other.getBitset(), nullptr);
    otherBase.setOID(0, nullptr, nullptr);
}

} // namespace
