// The slideshow editor's editing: durations typed in seconds and snapped to frames, the pause
// switch, the audio modes (fit, loop, keep), transitions from the pop-up and the context menu and
// the transition column, rows reordered by drag, pictures and folders dropped as slides (the
// 99-slide limit, a new slideshow on an empty editor), audio dropped on a slide, deletion and the
// conversion to a track. Each change is one named undo step.
#include "SlideShowEditorFixture.h"

#include "CoreUtils/QAVThemes/QAVTransitionManager.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "Glaze/Glaze.h"
#include "SlideShow/DVDSlide.h"
#include "Utilities/VEZIProjectItem.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

class SlideShowEditingTest : public SlideShowEditorFixture {
protected:
    void SetUp() override
    {
        SlideShowEditorFixture::SetUp();
        // The new project's undo history starts after its first turn.
        slideEditorDrain();
    }
    void selectRows(std::initializer_list<int> rows)
    {
        bool first = true;
        for (int row : rows) {
            editor->tableView()->selectRow(row, !first);
            first = false;
        }
    }
    void typeDuration(const QString& text)
    {
        QComboBox* box = editor->slideDurationComboBox();
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        slideEditorDrain();
    }
    uint64_t durationOf(int row) const { return editor->slideItemAtRow(row)->getDuration(); }
    QString undoName() const { return undo().undoActionName(); }
    // Pictures written to a folder of their own; the paths in name order.
    QStringList writePictures(const QString& folder, int n, QSize size = QSize(64, 48))
    {
        QDir().mkpath(path(folder));
        QStringList files;
        for (int i = 0; i < n; ++i) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 31) % 360, 150, 210));
            const QString file = path(QStringLiteral("%1/pic%2.png").arg(folder).arg(i, 3, 10, QLatin1Char('0')));
            EXPECT_TRUE(image.save(file));
            files << file;
        }
        return files;
    }
    // A drop on the table as the window system delivers it: enter, move and drop at the point.
    bool dropOnTable(const QMimeData& data, QPoint at)
    {
        QWidget* port = editor->tableView()->viewport();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(port, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(port, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(port, &drop);
        slideEditorDrain();
        return drop.isAccepted();
    }
    // Rows dragged within the table and dropped above the row (the table's own drag data).
    bool moveRows(const QList<int>& rows, int dropRow)
    {
        std::unique_ptr<QMimeData> data(editor->tableViewWriteRows(rows));
        if (!data)
            return false;
        const SlideShowDropTarget target = editor->tableViewValidateDrop(*data, Qt::MoveAction, true, dropRow);
        if (target.action != Qt::MoveAction)
            return false;
        const bool moved = editor->tableViewAcceptDrop(*data, true, target.row);
        slideEditorDrain();
        return moved;
    }
    QStringList fileNames() const
    {
        QStringList names;
        for (int row = 0; row < editor->numberOfRows(); ++row)
            names << editor->objectValue("file", row).toString();
        return names;
    }
    void setVideoStandard(int standard)
    {
        MethodsFromInterfaceLayer(*project).setSingleChoiceProperty(DVDDiskInterface(*project).getDiskID(),
                                                                     QStringLiteral("VideoStandard"), standard);
    }
    QAction* menuItem(QMenu* menu, const QString& title) const
    {
        for (QAction* item : menu->actions())
            if (item->text() == title)
                return item;
        return nullptr;
    }
    // A transition type with a name, as the menus offer it.
    QString firstTransitionKey() const
    {
        for (const QString& key : QAVTransitionManager::sharedInstance().arrayOfTransitionKeys(DVDDiskInterface(*project).isNTSC()))
            if (!editor->_nameForTransitionTypeKey(key).isEmpty())
                return key;
        return QString();
    }
};

} // namespace

TEST_F(SlideShowEditingTest, SecondsBecomeDVDTimeSnappedToTheSlideshowsFrames)
{
    const struct {
        int standard;
        float seconds;
        uint64_t time;
    } cases[] = {
        {1, 5.0f, 135135000}, // NTSC: the single-precision 135,135,008 is absorbed by the snapping
        {0, 0.5f, 14040000},  // PAL, 25 fps: 12.5 frames round up to 13
        {0, 0.01f, 0},        // under half a frame
        {1, 1.0f, 27027000},
    };
    for (const auto& c : cases) {
        setVideoStandard(c.standard);
        ASSERT_EQ(DVDDiskInterface(*project).isNTSC(), c.standard == 1);
        editor->setOID(slideshowWithSlides(1));
        EXPECT_EQ(editor->calculateSCRForSlideDuration(c.seconds), c.time) << c.seconds << " s, standard " << c.standard;
    }
    EXPECT_FLOAT_EQ(editor->calculateSlideDurationFromSCR(27027000 * 3), 3.0f) << "the last project is NTSC";
}

TEST_F(SlideShowEditingTest, ATypedDurationGoesToTheSelectedSlidesAsOneNamedUndoStep)
{
    setVideoStandard(1);
    editor->setOID(slideshowWithSlides(3));
    editor->view()->show();
    QComboBox* box = editor->slideDurationComboBox();
    EXPECT_FALSE(box->isEnabled()) << "nothing selected";
    EXPECT_FALSE(editor->defaultPauseSwitchButton()->isEnabled());

    selectRows({0, 1});
    ASSERT_TRUE(box->isEnabled());
    EXPECT_EQ(box->currentText(), QStringLiteral("5.0 seconds")) << "both slides have the default length";
    const uint64_t before = durationOf(0);
    typeDuration(QStringLiteral("3"));
    EXPECT_EQ(box->currentText(), QStringLiteral("3.0 seconds"));
    EXPECT_EQ(durationOf(0), 81081000u) << "3 s on the 29.97 frame grid";
    EXPECT_EQ(durationOf(1), 81081000u);
    EXPECT_EQ(durationOf(2), before) << "an unselected slide keeps its length";
    EXPECT_EQ(undoName(), QStringLiteral("Slide Duration"));

    // Only exactly 1.0 takes the singular.
    typeDuration(QStringLiteral("1"));
    EXPECT_EQ(box->currentText(), QStringLiteral("1.0 second"));
    typeDuration(QStringLiteral("1.04"));
    EXPECT_EQ(box->currentText(), QStringLiteral("1.0 seconds"));
    EXPECT_EQ(durationOf(0), 27927900u) << "31 frames: the value typed, not the one decimal shown";

    // Slides of different lengths show an empty box; slides of one length show it.
    selectRows({1, 2});
    EXPECT_TRUE(box->currentText().isEmpty());
    selectRows({0, 1});
    EXPECT_FALSE(box->currentText().isEmpty());

    undo().undo();
    undo().undo();
    undo().undo();
    slideEditorDrain();
    EXPECT_EQ(durationOf(0), before) << "each typed duration was one step";
    EXPECT_EQ(durationOf(1), before);

    // Nothing under half a frame, and nothing that is no number.
    const QString name = undoName();
    typeDuration(QStringLiteral("0.01"));
    typeDuration(QStringLiteral("abc"));
    EXPECT_EQ(durationOf(0), before);
    EXPECT_EQ(undoName(), name);
}

TEST_F(SlideShowEditingTest, ThePauseSwitchSetsTheSelectedSlidesInOneStep)
{
    editor->setOID(slideshowWithSlides(3));
    editor->view()->show();
    selectRows({0, 2});
    QAbstractButton* pause = editor->defaultPauseSwitchButton();
    ASSERT_TRUE(pause->isEnabled());
    EXPECT_FALSE(pause->isChecked());
    pause->click();
    slideEditorDrain();
    EXPECT_TRUE(editor->slideItemAtRow(0)->getPause());
    EXPECT_FALSE(editor->slideItemAtRow(1)->getPause());
    EXPECT_TRUE(editor->slideItemAtRow(2)->getPause());
    EXPECT_EQ(editor->numberOfSelectedRowsPaused(), 2);
    EXPECT_EQ(undoName(), QStringLiteral("Pause After Slide"));
    undo().undo();
    slideEditorDrain();
    EXPECT_FALSE(editor->slideItemAtRow(0)->getPause());
    EXPECT_FALSE(editor->slideItemAtRow(2)->getPause());
}

TEST_F(SlideShowEditingTest, AudioModesFitLoopAndKeepTheDurations)
{
    const DVDOID slideshow = slideshowWithSlides(3);
    editor->setOID(slideshow);
    editor->view()->show();
    DVDSlideshowInterface slideshows(*project);
    DVDTrackInterface tracks(*project);
    ASSERT_TRUE(editor->addSlideShowAudioFromWell(*fileDrag({tone()}), Qt::CopyAction));
    slideEditorDrain();
    ASSERT_EQ(tracks.numSlideshowAudioClips(slideshow), 1u);
    const DVDOID audio = tracks.getTrackAudioStreamID(slideshow, 0);
    DVDStreamInterface streams(*project);

    // Looping repeats the two-second tone under the fifteen seconds of slides; turning it off removes
    // the repeats and keeps the real clip.
    editor->loopAudioCheckbox()->click();
    slideEditorDrain();
    EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), 1);
    EXPECT_GT(streams.getNumStreamClips(audio), 1u) << "the model added the repeats";
    EXPECT_EQ(tracks.numSlideshowAudioClips(slideshow), 1u);
    EXPECT_EQ(undoName(), QStringLiteral("Slideshow Audio Mode"));
    editor->loopAudioCheckbox()->click();
    slideEditorDrain();
    EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), 0);
    EXPECT_EQ(streams.getNumStreamClips(audio), 1u) << "only the repeats went";

    // Fitted to the audio: the model sets the durations; the box is off, the pause switch is not.
    editor->durationOptionsRadioButtons()->button(0)->click();
    slideEditorDrain();
    EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), 2);
    EXPECT_FALSE(editor->loopAudioCheckbox()->isEnabled());
    selectRows({1});
    EXPECT_FALSE(editor->slideDurationIsApplicable());
    EXPECT_FALSE(editor->slideDurationComboBox()->isEnabled());
    EXPECT_FALSE(editor->slideDurationLabel()->isEnabled());
    EXPECT_TRUE(editor->defaultPauseSwitchButton()->isEnabled());
    EXPECT_FALSE(editor->shouldEditColumn("duration", 1));

    // Back to keeping durations, and the mode survives a save as "SlideshowAudioMode".
    editor->durationOptionsRadioButtons()->button(1)->click();
    slideEditorDrain();
    EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), 0);
    EXPECT_TRUE(editor->slideDurationComboBox()->isEnabled());
    undo().undo();
    slideEditorDrain();
    EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), 2);
    EXPECT_TRUE(editor->durationOptionsRadioButtons()->button(0)->isChecked()) << "the controls follow the undone mode";
}

// Removing the audio the slides were fitted to gives every slide the default length again (one
// undo step with the removal) and the duration box shows that length while no slide is selected.
TEST_F(SlideShowEditingTest, RemovingTheFittedAudioGivesTheSlidesTheDefaultLength)
{
    const DVDOID slideshow = slideshowWithSlides(3);
    editor->setOID(slideshow);
    editor->view()->show();
    DVDSlideshowInterface slideshows(*project);
    ASSERT_TRUE(editor->addSlideShowAudioFromWell(*fileDrag({tone()}), Qt::CopyAction));
    slideEditorDrain();
    editor->durationOptionsRadioButtons()->button(0)->click();
    slideEditorDrain();
    ASSERT_EQ(slideshows.getSlideShowAudioMode(slideshow), 2);
    ASSERT_LT(durationOf(0), editor->calculateSCRForSlideDuration(1.0f)) << "three slides share two seconds";
    QComboBox* box = editor->slideDurationComboBox();
    box->setEditText(QString());

    editor->removeOverallAudio();
    slideEditorDrain();
    EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(durationOf(row), editor->calculateSCRForSlideDuration(5.0f)) << row;
    EXPECT_EQ(box->currentText(), QStringLiteral("5.0 seconds"));
    EXPECT_EQ(undoName(), QStringLiteral("Remove Slideshow Audio"));
    undo().undo();
    slideEditorDrain();
    EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), 2);
    EXPECT_LT(durationOf(0), editor->calculateSCRForSlideDuration(1.0f)) << "one undo brings back the fitted lengths";
}

// The header's settings pop-up: the pause of the selected slides (checked when all are paused) and
// the three duration options, checked by the slideshow's audio mode and offered only with an
// overall audio.
TEST_F(SlideShowEditingTest, SettingsPopUpPausesSlidesAndChoosesTheDurationOption)
{
    const DVDOID slideshow = slideshowWithSlides(3);
    editor->setOID(slideshow);
    editor->view()->show();
    DVDSlideshowInterface slideshows(*project);
    QMenu* settings = editor->settingsMenu();
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(editor->settingsPopup(), nullptr);
    EXPECT_TRUE(editor->settingsPopup()->isVisibleTo(editor->view())) << "in the editor's header";
    QAction* pause = menuItem(settings, QStringLiteral("Pause After Slide"));
    QAction* fit = menuItem(settings, QStringLiteral("Fit Slides to Audio"));
    QAction* loop = menuItem(settings, QStringLiteral("Loop Audio"));
    QAction* keep = menuItem(settings, QStringLiteral("Keep Slide Durations"));
    ASSERT_TRUE(pause && fit && loop && keep);
    const auto open = [&] { emit settings->aboutToShow(); };

    open();
    EXPECT_FALSE(pause->isEnabled()) << "no slide selected";
    EXPECT_FALSE(fit->isEnabled()) << "no overall audio";
    selectRows({0, 1});
    editor->slideItemAtRow(1)->setPause(true);
    slideEditorDrain();
    open();
    ASSERT_TRUE(pause->isEnabled());
    EXPECT_FALSE(pause->isChecked()) << "one of two paused";
    pause->trigger();
    slideEditorDrain();
    EXPECT_TRUE(editor->slideItemAtRow(0)->getPause());
    EXPECT_TRUE(editor->slideItemAtRow(1)->getPause());
    EXPECT_FALSE(editor->slideItemAtRow(2)->getPause()) << "not selected";
    open();
    EXPECT_TRUE(pause->isChecked());
    pause->trigger();
    slideEditorDrain();
    EXPECT_EQ(editor->numberOfSelectedRowsPaused(), 0) << "all paused: the item unpauses them";

    ASSERT_TRUE(editor->addSlideShowAudioFromWell(*fileDrag({tone()}), Qt::CopyAction));
    slideEditorDrain();
    struct Step {
        QAction* item;
        int32_t mode;
    } steps[] = {{fit, 2}, {loop, 1}, {keep, 0}};
    for (const Step& step : steps) {
        open();
        ASSERT_TRUE(step.item->isEnabled()) << step.item->text().toStdString();
        step.item->trigger();
        slideEditorDrain();
        EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), step.mode) << step.item->text().toStdString();
        open();
        for (QAction* option : {fit, loop, keep})
            EXPECT_EQ(option->isChecked(), option == step.item) << option->text().toStdString();
    }
    EXPECT_EQ(undoName(), QStringLiteral("Slideshow Audio Mode"));
}

TEST_F(SlideShowEditingTest, TransitionsFromTheContextMenuAndThePopUp)
{
    const QString key = firstTransitionKey();
    ASSERT_FALSE(key.isEmpty()) << "the transition library offers types";
    const QString name = editor->_nameForTransitionTypeKey(key);
    const DVDOID slideshow = slideshowWithSlides(3);
    editor->setOID(slideshow);
    editor->view()->show();
    DVDClipInterface clips(*project);
    DVDTrackInterface tracks(*project);
    const auto modeOf = [&](int row) { return clips.getSlideTransitionMode(editor->slideItemAtRow(row)->getClipID()); };

    // The context menu has "Same as Slideshow", the pop-up does not; both start with "No Transition".
    QMenu* context = editor->transitionContextMenu();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->actions().first()->text(), QStringLiteral("No Transition"));
    ASSERT_NE(menuItem(context, QStringLiteral("Same as Slideshow")), nullptr);
    QComboBox* popup = editor->transitionPopup();
    EXPECT_EQ(popup->itemText(0), QStringLiteral("No Transition"));
    EXPECT_EQ(popup->findText(QStringLiteral("Same as Slideshow")), -1);
    EXPECT_EQ(popup->currentText(), QStringLiteral("No Transition")) << "a new slideshow has none";

    selectRows({0, 1});
    menuItem(context, QStringLiteral("No Transition"))->trigger();
    EXPECT_EQ(modeOf(0), VEZIProjectSlideShowEditorModule::kTransitionNone);
    EXPECT_EQ(editor->transitionColumnText(0), QStringLiteral("None"));
    EXPECT_EQ(undoName(), QStringLiteral("Apply Transition"));
    menuItem(context, QStringLiteral("Same as Slideshow"))->trigger();
    EXPECT_EQ(modeOf(0), VEZIProjectSlideShowEditorModule::kTransitionSameAsParent);
    EXPECT_EQ(modeOf(1), VEZIProjectSlideShowEditorModule::kTransitionSameAsParent);
    EXPECT_EQ(editor->transitionColumnText(1), QStringLiteral("Same as Slideshow"));

    // A type of its own: the name and the effective length as a timecode.
    selectRows({1});
    menuItem(context, name)->trigger();
    slideEditorDrain();
    EXPECT_EQ(modeOf(1), VEZIProjectSlideShowEditorModule::kTransitionOwnType);
    EXPECT_EQ(DVDTransitionInterface(*project).getTransitionTypeKey(clips.getSlideTransitionID(editor->slideItemAtRow(1)->getClipID())), key);
    const QString column = editor->transitionColumnText(1);
    EXPECT_TRUE(column.startsWith(name + QStringLiteral(" - "))) << column.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" - \\d\\d:\\d\\d:\\d\\d:\\d\\d$")).match(column).hasMatch()) << column.toStdString();
    EXPECT_EQ(modeOf(0), VEZIProjectSlideShowEditorModule::kTransitionSameAsParent) << "only the selection changed";

    // The pop-up sets the slideshow's own transition; from none it first switches the mode on.
    ASSERT_EQ(tracks.getTrackTransitionMode(slideshow), VEZIProjectSlideShowEditorModule::kTransitionNone);
    const int index = popup->findText(name);
    ASSERT_GE(index, 0);
    popup->setCurrentIndex(index);
    emit popup->activated(index);
    slideEditorDrain();
    EXPECT_EQ(tracks.getTrackTransitionMode(slideshow), VEZIProjectSlideShowEditorModule::kTransitionOwnType);
    EXPECT_EQ(DVDTransitionInterface(*project).getTransitionTypeKey(tracks.getTrackTransitionID(slideshow)), key);
    EXPECT_EQ(editor->_localizedTitleOfTransitionForOID(slideshow), name);
    undo().undo();
    slideEditorDrain();
    EXPECT_EQ(tracks.getTrackTransitionMode(slideshow), VEZIProjectSlideShowEditorModule::kTransitionNone)
        << "switching the mode on and setting the type were one step";
    EXPECT_EQ(popup->currentText(), QStringLiteral("No Transition"));
}

TEST_F(SlideShowEditingTest, ShortSlidesAskFirstUnlessTheSlidesAreFittedToTheAudio)
{
    const QString key = firstTransitionKey();
    ASSERT_FALSE(key.isEmpty());
    const DVDOID slideshow = slideshowWithSlides(2);
    editor->setOID(slideshow);
    editor->view()->show();
    selectRows({0, 1});
    typeDuration(QStringLiteral("0.1")); // the model keeps its shortest slide
    DVDClipInterface clips(*project);
    const uint64_t before = clips.getSlideTransitionMode(editor->slideItemAtRow(0)->getClipID());

    panels->answers = {1}; // Cancel
    EXPECT_FALSE(editor->applyTransitionToSelectedSlides(key));
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts.back().message.contains(QStringLiteral("Some slides")), true);
    EXPECT_EQ(clips.getSlideTransitionMode(editor->slideItemAtRow(0)->getClipID()), before) << "cancelled: nothing changed";

    // Fitted to an overall audio, the model sets the lengths: no question.
    ASSERT_TRUE(editor->addSlideShowAudioFromWell(*fileDrag({tone()}), Qt::CopyAction));
    editor->setSlideShowDurationOption(2);
    slideEditorDrain();
    ASSERT_EQ(DVDSlideshowInterface(*project).getSlideShowAudioMode(slideshow), 2);
    panels->alerts.clear();
    EXPECT_TRUE(editor->applyTransitionToSelectedSlides(key));
    EXPECT_TRUE(panels->alerts.empty());
}

TEST_F(SlideShowEditingTest, DraggedRowsMoveAsABlockAndADropBesideTheFirstChangesNothing)
{
    editor->setOID(slideshowWithSlides(6));
    editor->view()->show();
    const QStringList start = fileNames();
    const auto order = [&](std::initializer_list<int> rows) {
        QStringList names;
        for (int r : rows)
            names << start[r];
        return names;
    };

    // Rows 1 and 2 (0 and 1 here) dropped between rows 4 and 5 become rows 3 and 4, in order.
    ASSERT_TRUE(moveRows({0, 1}, 4));
    EXPECT_EQ(fileNames(), order({2, 3, 0, 1, 4, 5}));
    EXPECT_EQ(editor->tableView()->selectedRows(), (QList<int>{2, 3})) << "the moved rows stay selected";
    EXPECT_EQ(undoName(), QStringLiteral("Reorder Slides"));
    uint64_t time = 0;
    for (int row = 0; row < editor->numberOfRows(); ++row) {
        EXPECT_EQ(editor->slideItemAtRow(row)->getTime(), time) << "no gaps after the move, row " << row;
        time += editor->slideItemAtRow(row)->getDuration();
    }
    undo().undo();
    slideEditorDrain();
    EXPECT_EQ(fileNames(), start) << "one step";

    // Rows 3 and 4 dropped before row 1 become rows 1 and 2.
    ASSERT_TRUE(moveRows({2, 3}, 0));
    EXPECT_EQ(fileNames(), order({2, 3, 0, 1, 4, 5}));
    undo().undo();
    slideEditorDrain();

    // To the end of the table.
    ASSERT_TRUE(moveRows({1}, -1));
    EXPECT_EQ(fileNames(), order({0, 2, 3, 4, 5, 1}));
    undo().undo();
    slideEditorDrain();

    // Just above or just below the first dragged row: nothing moves.
    const QString name = undoName();
    EXPECT_FALSE(moveRows({2, 3}, 2));
    EXPECT_FALSE(moveRows({2, 3}, 3));
    EXPECT_EQ(fileNames(), start);
    EXPECT_EQ(undoName(), name);

    // With the slides' own audio selected, rows do not drag.
    QTest::mouseClick(editor->tableView()->viewport(), Qt::LeftButton, {}, cellCentre("audio", 1));
    ASSERT_TRUE(editor->tableView()->isAudioSelected());
    EXPECT_EQ(editor->tableViewWriteRows({1}), nullptr);
}

TEST_F(SlideShowEditingTest, PicturesDroppedOnAnEmptyEditorMakeASlideshowInOneStep)
{
    editor->view()->show();
    const QStringList files = writePictures(QStringLiteral("drop"), 3);
    ASSERT_FALSE(isValidOID(editor->trackOID()));
    DVDDiskInterface disc(*project);
    MethodsFromInterfaceLayer ui(*project);
    const DVDOID slideshows = ui.getSlideshowFolder(disc.getDiskID());
    const uint32_t slideshowsBefore = ui.getNumChildren(slideshows);
    // Reversed on purpose: files from outside come in the order of their names.
    ASSERT_TRUE(dropOnTable(*fileDrag({files[2], files[0], files[1]}), QPoint(20, 10)));
    ASSERT_TRUE(isValidOID(editor->trackOID())) << "the drop made a slideshow and the editor shows it";
    EXPECT_EQ(MethodsFromInterfaceLayer(*project).getClassID(editor->trackOID()), int32_t(eDVDSlideShow_CLASSID));
    EXPECT_EQ(fileNames(), (QStringList{"pic000.png", "pic001.png", "pic002.png"}));
    EXPECT_EQ(editor->tableView()->selectedRows().size(), 3) << "the new slides are selected";
    EXPECT_EQ(undoName(), QStringLiteral("Add Slideshow"));

    undo().undo();
    slideEditorDrain();
    EXPECT_EQ(ui.getNumChildren(slideshows), slideshowsBefore)
        << "the slideshow and its slides went in one step";
}

TEST_F(SlideShowEditingTest, PicturesAndFoldersDropWhereTheyAreDroppedAndOtherFilesAreRefused)
{
    const DVDOID slideshow = slideshowWithSlides(2);
    editor->setOID(slideshow);
    editor->view()->show();
    const QStringList folder = writePictures(QStringLiteral("folder"), 2);
    QFile hidden(path(QStringLiteral("folder/.hidden.png")));
    ASSERT_TRUE(QFile::copy(folder[0], hidden.fileName()));
    QFile text(path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    // A text file, or a picture mixed with one, is refused at validation.
    EXPECT_EQ(editor->tableViewValidateDrop(*fileDrag({text.fileName()}), Qt::CopyAction, false, 0).action, Qt::IgnoreAction);
    EXPECT_EQ(editor->tableViewValidateDrop(*fileDrag({folder[0], text.fileName()}), Qt::CopyAction, false, 0).action,
              Qt::IgnoreAction);
    EXPECT_EQ(editor->tableViewValidateDrop(*fileDrag({folder[0]}), Qt::MoveAction, false, 0).action, Qt::IgnoreAction)
        << "a drag that allows neither linking nor copying";

    // The folder's pictures (hidden files skipped) dropped above row 0 start at time 0.
    const QRect first = editor->tableView()->visualRect(editor->tableView()->model()->index(0, 0));
    ASSERT_TRUE(dropOnTable(*fileDrag({path(QStringLiteral("folder"))}), first.topLeft() + QPoint(5, 2)));
    EXPECT_EQ(fileNames(), (QStringList{"pic000.png", "pic001.png", "still0.png", "still1.png"}));
    EXPECT_EQ(editor->slideItemAtRow(0)->getTime(), 0u);
    EXPECT_EQ(editor->tableView()->selectedRows(), (QList<int>{0, 1}));
    EXPECT_EQ(undoName(), QStringLiteral("Add Slides"));
    undo().undo();
    slideEditorDrain();
    EXPECT_EQ(fileNames(), (QStringList{"still0.png", "still1.png"}));

    // A file that only looks like a picture: validation lets it through, nothing becomes a slide, and
    // the drop fails without selecting anything.
    QFile broken(path(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG\r\n\x1a\n but nothing after");
    broken.close();
    const auto bad = fileDrag({broken.fileName()});
    const SlideShowDropTarget badTarget = editor->tableViewValidateDrop(*bad, Qt::CopyAction, false, 0);
    ASSERT_EQ(badTarget.action, Qt::CopyAction);
    EXPECT_FALSE(editor->tableViewAcceptDrop(*bad, false, badTarget.row));
    slideEditorDrain();
    EXPECT_EQ(editor->numberOfRows(), 2);
    EXPECT_TRUE(editor->tableView()->selectedRows().isEmpty());

    // Pictures from the bin (project items) dropped below the last row go at the end.
    DVDOID asset = 0, unused = 0;
    DVDAssetFolderInterface(*project).newAssetInMainFolder(folder[1], &asset, &unused, 0, 0, true);
    ASSERT_TRUE(isValidOID(asset));
    QMimeData items;
    const std::optional<VEZIProjectItem> item = VEZIProjectItem::projectItemFromOID(asset, *project);
    ASSERT_TRUE(item.has_value());
    VEZIProjectItem::writeToMimeData(items, {*item});
    const SlideShowDropTarget target = editor->tableViewValidateDrop(items, Qt::CopyAction, false, -1);
    ASSERT_EQ(target.action, Qt::CopyAction);
    EXPECT_EQ(target.row, 2);
    ASSERT_TRUE(editor->tableViewAcceptDrop(items, false, target.row));
    slideEditorDrain();
    EXPECT_EQ(fileNames(), (QStringList{"still0.png", "still1.png", "pic001.png"}));
}

TEST_F(SlideShowEditingTest, TheNinetyNineSlideLimitAsksOnceAndAddsWhatFits)
{
    const DVDOID slideshow = slideshowWithSlides(0);
    editor->setOID(slideshow);
    editor->view()->show();
    const QStringList many = writePictures(QStringLiteral("many"), 120, QSize(16, 12));

    panels->answers = {1}; // Cancel: nothing is added
    EXPECT_FALSE(dropOnTable(*fileDrag(many), QPoint(10, 10)));
    EXPECT_EQ(editor->numberOfRows(), 0);
    ASSERT_EQ(panels->alerts.size(), 1u);

    panels->answers = {0}; // Continue
    ASSERT_TRUE(dropOnTable(*fileDrag(many), QPoint(10, 10)));
    EXPECT_EQ(editor->numberOfRows(), 99);
    EXPECT_EQ(panels->alerts.size(), 2u) << "one question per drop";

    // With 95 slides, ten more add four.
    DVDTrackInterface(*project).deleteSlideshowClips(slideshow, {95, 96, 97, 98});
    slideEditorDrain();
    ASSERT_EQ(editor->numberOfRows(), 95);
    panels->answers = {0};
    ASSERT_TRUE(dropOnTable(*fileDrag(many.mid(0, 10)), QPoint(10, 10)));
    EXPECT_EQ(editor->numberOfRows(), 99);
    EXPECT_EQ(panels->alerts.size(), 3u);
}

TEST_F(SlideShowEditingTest, AudioDroppedOnASlideBecomesItsOwnAudioUnderAClipPerSlide)
{
    const DVDOID slideshow = slideshowWithSlides(3);
    editor->setOID(slideshow);
    editor->view()->show();
    DVDSlideshowInterface slideshows(*project);
    ASSERT_EQ(slideshows.getSlideShowAudioMode(slideshow), 3) << "a new slideshow has no overall audio";
    const auto drag = fileDrag({tone()});
    const SlideShowDropTarget target = editor->tableViewValidateDrop(*drag, Qt::CopyAction, false, 1);
    ASSERT_EQ(target.action, Qt::CopyAction);
    EXPECT_TRUE(target.on) << "audio goes on the row";
    EXPECT_EQ(editor->tableViewValidateDrop(*drag, Qt::CopyAction, false, -1).action, Qt::IgnoreAction)
        << "below the last row there is no slide";
    ASSERT_TRUE(editor->tableViewAcceptDrop(*drag, false, target.row));
    slideEditorDrain();
    DVDTrackInterface tracks(*project);
    EXPECT_TRUE(tracks.hasAudioAssetAtSlideshowClip(slideshow, editor->slideItemAtRow(1)->getClipID()));
    EXPECT_FALSE(tracks.hasAudioAssetAtSlideshowClip(slideshow, editor->slideItemAtRow(0)->getClipID()));
    EXPECT_EQ(editor->objectValue("audio", 1).toString(), QStringLiteral("tone.ac3"));
    EXPECT_EQ(undoName(), QStringLiteral("Add Audio to Slide"));

    // Deleting the slide's own audio (the audio column selected) gives it the default length again.
    QTest::mouseClick(editor->tableView()->viewport(), Qt::LeftButton, {}, cellCentre("audio", 1));
    ASSERT_TRUE(editor->tableView()->isAudioSelected());
    editor->tableView()->deleteRows();
    slideEditorDrain();
    EXPECT_FALSE(tracks.hasAudioAssetAtSlideshowClip(slideshow, editor->slideItemAtRow(1)->getClipID()));
    EXPECT_EQ(editor->numberOfRows(), 3) << "the slide stays";
    EXPECT_EQ(durationOf(1), editor->calculateSCRForSlideDuration(5.0f));
    EXPECT_EQ(undoName(), QStringLiteral("Remove Slide Audio"));

    // With an overall audio the slides carry none of their own: audio is refused on them.
    ASSERT_TRUE(editor->addSlideShowAudioFromWell(*fileDrag({tone()}), Qt::CopyAction));
    slideEditorDrain();
    ASSERT_NE(slideshows.getSlideShowAudioMode(slideshow), 3);
    EXPECT_EQ(editor->tableViewValidateDrop(*drag, Qt::CopyAction, false, 1).action, Qt::IgnoreAction);
}

// Under a clip per slide a selected slide with its own audio has no editable length; when its audio
// clip loses its asset in the model, the duration box and its label come on at once, and back off
// when the asset returns, without a change of selection.
TEST_F(SlideShowEditingTest, TheDurationBoxFollowsTheAssetOfTheSelectedSlidesOwnAudio)
{
    const DVDOID slideshow = slideshowWithSlides(2);
    editor->setOID(slideshow);
    editor->view()->show();
    const auto drag = fileDrag({tone()});
    ASSERT_EQ(editor->tableViewValidateDrop(*drag, Qt::CopyAction, false, 1).action, Qt::CopyAction);
    ASSERT_TRUE(editor->tableViewAcceptDrop(*drag, false, 1));
    slideEditorDrain();
    DVDTrackInterface tracks(*project);
    const DVDOID slide = editor->slideItemAtRow(1)->getClipID();
    ASSERT_TRUE(tracks.hasAudioAssetAtSlideshowClip(slideshow, slide));
    selectRows({1});
    ASSERT_FALSE(editor->slideDurationComboBox()->isEnabled());
    ASSERT_FALSE(editor->slideDurationLabel()->isEnabled());

    DVDClipInterface clips(*project);
    const DVDOID audio = DVDStreamInterface(*project).getClipAtTime(tracks.getTrackAudioStreamID(slideshow, 0),
                                                                      clips.getClipStartTime(slide));
    const DVDOID asset = clips.getClipAssetID(audio);
    ASSERT_TRUE(isValidOID(asset));
    clips.setClipAssetID(audio, 0);
    slideEditorDrain();
    ASSERT_FALSE(tracks.hasAudioAssetAtSlideshowClip(slideshow, slide));
    EXPECT_TRUE(editor->slideDurationComboBox()->isEnabled());
    EXPECT_TRUE(editor->slideDurationLabel()->isEnabled());
    clips.setClipAssetID(audio, asset);
    slideEditorDrain();
    EXPECT_FALSE(editor->slideDurationComboBox()->isEnabled());
    EXPECT_FALSE(editor->slideDurationLabel()->isEnabled());
}

TEST_F(SlideShowEditingTest, DeletingTheLastSlidesSelectsTheNewLastRow)
{
    editor->setOID(slideshowWithSlides(5));
    editor->view()->show();
    selectRows({3, 4});
    editor->tableView()->deleteRows();
    slideEditorDrain();
    EXPECT_EQ(fileNames(), (QStringList{"still0.png", "still1.png", "still2.png"}));
    EXPECT_EQ(editor->tableView()->selectedRows(), QList<int>{2});
    undo().undo();
    slideEditorDrain();
    EXPECT_EQ(editor->numberOfRows(), 5);
}

TEST_F(SlideShowEditingTest, ConvertingMakesTheSlideshowATrack)
{
    const DVDOID slideshow = slideshowWithSlides(2);
    editor->setOID(slideshow);
    editor->convertToTrack();
    slideEditorDrain();
    MethodsFromInterfaceLayer ui(*project);
    EXPECT_EQ(ui.getClassID(slideshow), int32_t(eDVDTrack_CLASSID));
    EXPECT_EQ(undoName(), QStringLiteral("Convert to Track"));
    undo().undo();
    slideEditorDrain();
    EXPECT_EQ(ui.getClassID(slideshow), int32_t(eDVDSlideShow_CLASSID));
}
