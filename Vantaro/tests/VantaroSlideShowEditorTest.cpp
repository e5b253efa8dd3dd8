// The slideshow editor in the program's own window, as an author uses it: a double click on a
// slideshow in the project outline opens it; two rows are selected with Shift-click, a pause check
// box is toggled and undone, the slideshow plays in the window's viewer while the selected row
// follows the slide on screen, and an audio file dropped on the well becomes the slideshow's audio.
// A picture of the window goes to the test output folder.
#include "ProgramWindowFixture.h"
#include "ColourSlideshow.h"

#include "DataObjects/Menus/DVDTransition.h"

#include "Application/VEZIAppDelegate.h"
#include "DVDUtils/Preview/QAVPreviewRenderer.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DVDUI/DVDChoiceListMenu.h"
#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Glaze/Glaze.h"
#include "Controls/VEZISmallControls.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneSlideshowViewModules.h"
#include "InfoPanes/VEZIInfoPaneTransitionModules.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "OutlineView/QAVOutlineModule.h"
#include "OutlineView/QAVProjectOutlineEditor.h"
#include "Runtime/UserDefaults.h"
#include "SlideShow/BackgroundWell.h"
#include "SlideShow/DVDSlide.h"
#include "SlideShow/DVDSlideShowTableView.h"
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectHierarchyModule.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIShellPanels.h"
#include "Viewer/QAVPreviewSubmodule.h"
#include "Viewer/VEZIPreviewView.h"
#include "Viewer/VEZIProjectPreviewModule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QDrag>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

#include <iostream>

namespace {

class ProgramSlideShowEditorTest : public ProgramWindowFixture {
protected:
    // A slideshow of n numbered pictures, one second each.
    DVDOID fixtureSlideshow(int n)
    {
        VEZIProject& project = *document->project();
        DVDTrackInterface tracks(project);
        const DVDOID slideshow = DVDDiskInterface(project).newTrack(~0u, true);
        tracks.createEmptyStreamsForTrack(slideshow);
        DVDClipInterface clips(project);
        uint64_t at = 0;
        std::vector<DVDOID> slides;
        for (int i = 0; i < n; ++i) {
            const QString file = home.filePath(QStringLiteral("slide%1.png").arg(i + 1));
            EXPECT_TRUE(savePicture(file, QColor::fromHsv(i * 70 % 360, 170, 190), QString::number(i + 1)));
            DVDOID asset = 0, unused = 0;
            DVDAssetFolderInterface(project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
            const DVDOID clip = tracks.newSlideshowClip(slideshow, asset, at);
            EXPECT_TRUE(isValidOID(clip));
            slides.push_back(clip);
            at = clips.getClipEndTime(clip);
        }
        DVDSlide::setDurations(DVDDiskInterface(project).getDVDTimePerSecond(), slides, slideshow, &project);
        programRunUntilIdle();
        return slideshow;
    }
    // An AC-3 sine tone made by ffmpeg.
    static bool makeTone(const QString& file, int frequency, int seconds)
    {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds),
                                                "-ar", "48000", "-ac", "2", "-c:a", "ac3", "-b:a", "192k", file});
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    }
    // A 720 x 480 picture of the colour with the text large in its middle.
    static bool savePicture(const QString& file, const QColor& colour, const QString& text)
    {
        QImage image(720, 480, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        QFont font = painter.font();
        font.setPixelSize(200);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
        painter.end();
        return image.save(file);
    }
    QPoint cell(DVDSlideShowTableView* table, const char* column, int row) const
    {
        return table->visualRect(table->model()->index(row, table->columnWithIdentifier(QString::fromLatin1(column)))).center();
    }

};

} // namespace

TEST_F(ProgramSlideShowEditorTest, AnAuthorOpensSelectsPausesPlaysAndGivesASlideshowItsAudio)
{
    const DVDOID slideshow = fixtureSlideshow(4);
    VEZIProject* project = document->project();
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(slideshow));
    auto* editor = dynamic_cast<VEZIProjectSlideShowEditorModule*>(
        workspace->moduleWithClass(VEZIProjectSlideShowEditorModuleClassName));
    ASSERT_NE(editor, nullptr) << "a double click opens the slideshow editor";
    EXPECT_EQ(editor->trackOID(), slideshow);
    ASSERT_TRUE(programWaitFor([&] { return editor->isViewLoaded() && editor->view()->isVisible(); }))
        << "in the window, where it can be seen";
    EXPECT_EQ(editor->view()->window(), window) << "in a quadrant of the project's window, not a window of its own";
    EXPECT_TRUE(editor->slideShowSelectorPopup()->isVisible()) << "its header shows in the tab bar";
    EXPECT_EQ(editor->slideShowSelectorPopup()->currentText(), DVDDiskInterface(*project).getPropertyName(slideshow));
    DVDSlideShowTableView* table = editor->tableView();
    ASSERT_EQ(table->model()->rowCount(), 4);
    ASSERT_TRUE(programWaitFor([&] { return table->viewport()->isVisible() && table->visualRect(table->model()->index(3, 0)).isValid(); }));

    // Two rows with a click and a Shift-click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(table, "file", 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(table, "file", 1));
    programRunUntilIdle();
    EXPECT_EQ(table->selectedRows().size(), 2);

    // The pause check box of the second slide, and undo.
    DVDSlideshowInterface slideshows(*project);
    const DVDOID second = editor->slideItemAtRow(1)->getClipID();
    SlideShowSwitchButton* box = nullptr;
    for (SlideShowSwitchButton* b : table->viewport()->findChildren<SlideShowSwitchButton*>())
        if (b->slideItem() && b->slideItem()->getClipID() == second)
            box = b;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    programRunUntilIdle();
    EXPECT_TRUE(slideshows.getPauseForSlide(slideshow, second)) << "the click paused after the slide";
    project->getUndoManager()->getKorrelUndoManager()->undo();
    programRunUntilIdle();
    EXPECT_FALSE(slideshows.getPauseForSlide(slideshow, second)) << "undo restores it";

    // Played in the viewer from the first slide with Space on the table: the selected row follows the
    // slide on screen; Space again stops it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(table, "file", 0));
    QTest::keyClick(table, Qt::Key_Space);
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(
        QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, false));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(programWaitFor([&] { return viewer->isPlaying(); })) << "the viewer plays";
    EXPECT_EQ(viewer->shownObject(), slideshow);
    // However slowly frames come under load, the selection has moved on with the picture by the third slide.
    EXPECT_TRUE(programWaitFor([&] { return table->selectedRows().size() == 1 && table->selectedRows().front() >= 2; }, 30000))
        << "the row of the slide on screen is selected while it plays";
    if (viewer->isPlaying())
        QTest::keyClick(table, Qt::Key_Space);
    EXPECT_TRUE(programWaitFor([&] { return !viewer->isPlaying(); }));

    // An audio file dropped on the well becomes the slideshow's audio.
    const QString tone = home.filePath(QStringLiteral("tone.ac3"));
    ASSERT_TRUE(makeTone(tone, 440, 4));
    BackgroundWell* well = editor->audioWell();
    QMimeData drag;
    drag.setUrls({QUrl::fromLocalFile(tone)});
    const QPoint at = well->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, {});
    QApplication::sendEvent(well, &enter);
    EXPECT_TRUE(enter.isAccepted()) << "the well takes audio";
    EXPECT_TRUE(well->isHighlighted());
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, {});
    QApplication::sendEvent(well, &drop);
    programRunUntilIdle();
    EXPECT_EQ(DVDTrackInterface(*project).numSlideshowAudioClips(slideshow), 1u);
    EXPECT_TRUE(well->getFile().endsWith(QStringLiteral("tone.ac3")));
    EXPECT_EQ(well->glyphIndex(), 1);

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(table, "file", 1));
    editor->displaySelectedItem();
    EXPECT_TRUE(programWaitForStillPicture(window)) << "the editor showing the slide is drawn";
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(dir);
    const QString png = QDir(dir).absoluteFilePath(QStringLiteral("vantaro-slideshow-editor.png"));
    EXPECT_TRUE(window->grab().toImage().save(png));
    std::cout << "screenshot: " << png.toStdString() << std::endl;
}

// The viewer plays the slideshow as it is now: every slide lengthened in the editor's project makes the
// viewer's slideshow that much longer, without the slideshow being shown anew.
TEST_F(ProgramSlideShowEditorTest, TheViewerPlaysTheSlidesAtTheirNewLengths)
{
    const DVDOID slideshow = fixtureSlideshow(3);
    VEZIProject* project = document->project();
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(slideshow));
    auto* editor = dynamic_cast<VEZIProjectSlideShowEditorModule*>(
        workspace->moduleWithClass(VEZIProjectSlideShowEditorModuleClassName));
    ASSERT_NE(editor, nullptr);
    DVDSlideShowTableView* table = editor->tableView();
    ASSERT_TRUE(programWaitFor([&] { return table->viewport()->isVisible() && table->visualRect(table->model()->index(2, 0)).isValid(); }));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(table, "file", 0));
    editor->displaySelectedItem();
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(
        QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, false));
    ASSERT_NE(viewer, nullptr);
    VEZIPreviewView* view = viewer->previewSubmodule() ? viewer->previewSubmodule()->previewView() : nullptr;
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return view->oid() == slideshow; })) << "the viewer shows the slideshow";
    ASSERT_NE(view->playbackStreamer(), nullptr);
    VEZISubtitleEditorCompositor* preview = view->playbackStreamer()->compositor();
    ASSERT_NE(preview, nullptr);
    const auto played = [&]() -> uint64_t {
        const auto& video = preview->virtualVideoAsset();
        return video ? video->getDuration() : 0;
    };
    const uint64_t before = played();
    ASSERT_GT(before, 0u);

    DVDClipInterface clips(*project);
    const DVDOID last = editor->slideItemAtRow(2)->getClipID();
    const uint64_t second = DVDDiskInterface(*project).getDVDTimePerSecond();
    clips.setClipDuration(last, clips.getClipDuration(last) + 2 * second);
    programRunUntilIdle();
    EXPECT_TRUE(programWaitFor([&] { return played() >= before + 2 * second; }))
        << "the viewer still plays the old length: " << played() << " after " << before;
}

// A saved project that was left with its slideshow in the editor opens with that slideshow's slides in the
// editor, and a double click on the slideshow in the outline shows them too (the editor read the slideshow
// from the project it had before, none at all, and kept showing an empty table).
TEST_F(ProgramSlideShowEditorTest, AReopenedProjectShowsItsSlideshowsSlides)
{
    const DVDOID slideshow = fixtureSlideshow(3);
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(slideshow));
    auto* editor = dynamic_cast<VEZIProjectSlideShowEditorModule*>(
        workspace->moduleWithClass(VEZIProjectSlideShowEditorModuleClassName));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return editor->isViewLoaded() && editor->view()->isVisible(); }));
    ASSERT_EQ(editor->tableView()->model()->rowCount(), 3);
    const QString name = DVDDiskInterface(*document->project()).getPropertyName(slideshow);
    panels->savePath = home.filePath(QStringLiteral("Reopened.qavproj"));
    ASSERT_TRUE(document->saveDocumentAs());
    const QString path = document->fileName();

    VEZIDocumentController& controller = VEZIDocumentController::sharedDocumentController();
    ASSERT_TRUE(controller.closeAllQAVDocuments());
    programRunUntilIdle();
    VEZIProjectDocument* reopened = controller.openDocumentWithContentsOfFile(path, true);
    ASSERT_NE(reopened, nullptr);
    ASSERT_NO_FATAL_FAILURE(adopt(reopened));
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDOID opened = 0;
    for (uint32_t i = 0; i < disc.getNumDiskTitles() && !opened; ++i)
        if (const DVDOID t = disc.getDiskGlobalTrackID(i); disc.getPropertyName(t) == name)
            opened = t;
    ASSERT_TRUE(isValidOID(opened));
    ASSERT_EQ(DVDStreamInterface(project).getNumStreamClips(DVDTrackInterface(project).getTrackVideoStreamID(opened, 0)), 3u);

    auto* again = dynamic_cast<VEZIProjectSlideShowEditorModule*>(
        workspace->moduleWithClass(VEZIProjectSlideShowEditorModuleClassName));
    if (again && again->isViewLoaded() && again->trackOID() == opened)
        EXPECT_EQ(again->tableView()->model()->rowCount(), 3) << "the editor the window opens with shows the slides";
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(opened));
    again = dynamic_cast<VEZIProjectSlideShowEditorModule*>(
        workspace->moduleWithClass(VEZIProjectSlideShowEditorModuleClassName));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return again->isViewLoaded() && again->view()->isVisible(); }));
    EXPECT_EQ(again->trackOID(), opened);
    EXPECT_EQ(again->tableView()->model()->rowCount(), 3) << "a double click shows the slides";
}

// An author builds a slideshow by drag and drop in the program's window and edits it: a folder of
// pictures dropped on the empty editor (a text/uri-list drag) makes the slideshow; two rows are
// dragged with the mouse below the third; a duration is typed, a pause set, a transition picked from
// the table's context menu; an audio file dropped on the well and the slides fitted to it; the saved
// project read with plistutil; the slideshow converted to a track. Undo walks every step back by
// its name.
TEST_F(ProgramSlideShowEditorTest, AnAuthorBuildsASlideshowByDragAndDropAndUndoesEachStep)
{
    const bool plistutil = !QStandardPaths::findExecutable(QStringLiteral("plistutil")).isEmpty();
    VEZIProject* project = document->project();
    KorrelUndoManager& undo = *project->getUndoManager()->getKorrelUndoManager();
    auto* editor = dynamic_cast<VEZIProjectSlideShowEditorModule*>(
        workspace->moduleWithClass(VEZIProjectSlideShowEditorModuleClassName, true));
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(isValidOID(editor->trackOID())) << "the editor starts empty";
    ASSERT_TRUE(editor->view() != nullptr);
    DVDSlideShowTableView* table = editor->tableView();
    MethodsFromInterfaceLayer ui(*project);
    const DVDOID slideshowFolder = ui.getSlideshowFolder(DVDDiskInterface(*project).getDiskID());
    const uint32_t slideshowsBefore = ui.getNumChildren(slideshowFolder);

    // The folder of pictures, dropped on the empty table as the file manager drags it.
    const QString folder = home.filePath(QStringLiteral("pictures"));
    QDir().mkpath(folder);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(savePicture(QDir(folder).filePath(QStringLiteral("pic%1.png").arg(i + 1)),
                                QColor::fromHsv(i * 80 % 360, 170, 190), QString(QChar('A' + i))));
    {
        QMimeData drag;
        drag.setUrls({QUrl::fromLocalFile(folder)});
        const QPoint at(20, 10);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, {});
        QApplication::sendEvent(table->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted()) << "the empty editor takes a folder of pictures";
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, {});
        QApplication::sendEvent(table->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    programRunUntilIdle();
    const DVDOID slideshow = editor->trackOID();
    ASSERT_TRUE(isValidOID(slideshow)) << "the drop made a slideshow";
    ASSERT_EQ(table->model()->rowCount(), 4);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Add Slideshow"));
    const auto files = [&] {
        QStringList names;
        for (int row = 0; row < editor->numberOfRows(); ++row)
            names << editor->objectValue("file", row).toString();
        return names;
    };
    EXPECT_EQ(files(), (QStringList{"pic1.png", "pic2.png", "pic3.png", "pic4.png"}));

    // The editor in the window, as the outline opens it.
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(slideshow));
    ASSERT_TRUE(programWaitFor([&] { return editor->view()->isVisible() && table->viewport()->isVisible(); }));
    EXPECT_EQ(editor->view()->window(), window);
    ASSERT_TRUE(programWaitFor([&] { return table->visualRect(table->model()->index(3, 0)).isValid(); }));

    // Rows 1 and 2 dragged with the mouse into the gap between rows 3 and 4.
    QWidget* port = table->viewport();
    QTest::mouseClick(port, Qt::LeftButton, {}, cell(table, "file", 0));
    QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, cell(table, "file", 1));
    ASSERT_EQ(table->selectedRows().size(), 2);
    const QRect fourth = table->visualRect(table->model()->index(3, table->columnWithIdentifier("file")));
    const QPoint from = cell(table, "file", 0);
    const QPoint to(fourth.center().x(), fourth.top() + 3);
    bool dragRan = false;
    // The drag runs its own loop: the moves and the release come from inside it; Escape ends it if
    // nothing else does.
    // Looked for from the drag's own loop, once the drag has begun.
    QTimer mover;
    mover.setInterval(20);
    QObject::connect(&mover, &QTimer::timeout, port, [&] {
        if (!table->window()->findChild<QDrag*>())
            return;
        mover.stop();
        dragRan = true;
        // The drag follows the window's pointer events.
        QWindow* handle = port->window()->windowHandle();
        const auto inWindow = [&](QPoint p) { return port->mapTo(port->window(), p); };
        for (int step = 1; step <= 6; ++step) {
            QTest::mouseMove(handle, inWindow(from + (to - from) * step / 6));
            programRunUntilIdle();
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, inWindow(to));
    });
    QTimer escape;
    escape.setSingleShot(true);
    QObject::connect(&escape, &QTimer::timeout, port, [] {
        if (QWidget* focus = QApplication::focusWidget())
            QTest::keyClick(focus, Qt::Key_Escape);
    });
    escape.start(20000);
    mover.start();
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    QTest::mouseMove(port, from + QPoint(0, QApplication::startDragDistance() + 4));
    QTest::mouseMove(port, from + QPoint(0, 2 * QApplication::startDragDistance() + 8));
    programWaitFor([&] { return dragRan; }, 5000);
    programRunUntilIdle();
    escape.stop();
    EXPECT_EQ(files(), (QStringList{"pic3.png", "pic1.png", "pic2.png", "pic4.png"})) << "the mouse drag moved the two rows";
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Reorder Slides"));

    // A duration typed for the selected slide.
    QTest::mouseClick(port, Qt::LeftButton, {}, cell(table, "file", 0));
    QComboBox* duration = editor->slideDurationComboBox();
    ASSERT_TRUE(duration->isVisible() && duration->isEnabled());
    QTest::mouseClick(duration->lineEdit(), Qt::LeftButton);
    duration->lineEdit()->selectAll();
    QTest::keyClicks(duration->lineEdit(), QStringLiteral("2.5"));
    QTest::keyClick(duration->lineEdit(), Qt::Key_Return);
    programRunUntilIdle();
    EXPECT_EQ(duration->currentText(), QStringLiteral("2.5 seconds"));
    EXPECT_EQ(editor->slideItemAtRow(0)->getDuration(), editor->calculateSCRForSlideDuration(2.5f));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Slide Duration"));

    // The pause after it.
    QAbstractButton* pause = editor->defaultPauseSwitchButton();
    QTest::mouseClick(pause, Qt::LeftButton, {}, QPoint(6, pause->height() / 2));
    programRunUntilIdle();
    EXPECT_TRUE(editor->slideItemAtRow(0)->getPause());
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Pause After Slide"));

    // A transition from the table's context menu.
    const auto [menu, transitions] = openTransitionMenu(port, cell(table, "file", 0));
    ASSERT_TRUE(menu && transitions);
    QAction* type = nullptr;
    for (QAction* item : transitions->menu()->actions())
        if (item->data().toInt() >= 1 && !type)
            type = item;
    ASSERT_NE(type, nullptr) << "the transition types are offered";
    menu->hide();
    type->trigger();
    programRunUntilIdle();
    EXPECT_EQ(DVDClipInterface(*project).getSlideTransitionMode(editor->slideItemAtRow(0)->getClipID()),
              VEZIProjectSlideShowEditorModule::kTransitionOwnType);
    EXPECT_TRUE(editor->transitionColumnText(0).startsWith(type->text() + QStringLiteral(" - ")));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Apply Transition"));

    // An audio file on the well, then the slides fitted to it.
    const QString tone = home.filePath(QStringLiteral("tone.ac3"));
    ASSERT_TRUE(makeTone(tone, 440, 8));
    BackgroundWell* well = editor->audioWell();
    const auto dropOnWell = [&](const QString& file) {
        QMimeData drag;
        drag.setUrls({QUrl::fromLocalFile(file)});
        const QPoint at = well->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, {});
        QApplication::sendEvent(well, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, {});
        QApplication::sendEvent(well, &drop);
        programRunUntilIdle();
    };
    dropOnWell(tone);
    DVDSlideshowInterface slideshows(*project);
    ASSERT_EQ(DVDTrackInterface(*project).numSlideshowAudioClips(slideshow), 1u);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Add Slideshow Audio"));
    QAbstractButton* fit = editor->durationOptionsRadioButtons()->button(0);
    ASSERT_TRUE(fit->isEnabled());
    QTest::mouseClick(fit, Qt::LeftButton, {}, QPoint(6, fit->height() / 2));
    programRunUntilIdle();
    EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), 2);
    EXPECT_FALSE(duration->isEnabled()) << "fitted to the audio, the durations are the model's";
    EXPECT_TRUE(pause->isEnabled());
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Slideshow Audio Mode"));
    // A second file dropped in fit mode follows the first; the slides are fitted to both.
    const QString tone2 = home.filePath(QStringLiteral("tone2.ac3"));
    ASSERT_TRUE(makeTone(tone2, 660, 4));
    const uint64_t fitted = editor->getDuration();
    dropOnWell(tone2);
    EXPECT_EQ(DVDTrackInterface(*project).numSlideshowAudioClips(slideshow), 2u);
    EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), 2) << "still fitted";
    EXPECT_GT(editor->getDuration(), fitted + 27000000u) << "the slides now cover the twelve seconds of audio";
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Add Slideshow Audio"));

    // The picture of the editor.
    programRunUntilIdle();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(dir);
    const QString png = QDir(dir).absoluteFilePath(QStringLiteral("vantaro-slideshow-editing.png"));
    EXPECT_TRUE(window->grab().toImage().save(png));
    std::cout << "screenshot: " << png.toStdString() << std::endl;

    // What plistutil reads of a copy saved now.
    int saves = 0;
    const auto savedObjects = [&]() -> QString {
        const QString bundle = home.filePath(QStringLiteral("Slides%1.qavproj").arg(++saves));
        if (!document->saveToFile(bundle, document->fileType(), VEZIProjectDocument::kSaveToOperation))
            return QString();
        QProcess reader;
        reader.start(QStringLiteral("plistutil"), {"-i", bundle + QStringLiteral("/Contents/Resources/ObjectDataB"), "-f", "xml"});
        if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
            return QString();
        return QString::fromUtf8(reader.readAllStandardOutput());
    };
    // The class of the saved object named as the slideshow.
    const auto savedClass = [](const QString& xml) {
        const QRegularExpression name(QStringLiteral("<key>Name</key>\\s*<string>Untitled Slideshow</string>"));
        const int settings = int(xml.indexOf(name));
        const int key = settings < 0 ? -1 : int(xml.lastIndexOf(QStringLiteral("<key>Class</key>"), settings));
        const QRegularExpression value(QStringLiteral("<key>Class</key>\\s*<string>([^<]*)</string>"));
        const QRegularExpressionMatch match = key < 0 ? QRegularExpressionMatch() : value.match(xml, key);
        return match.hasMatch() ? match.captured(1) : QString();
    };
    if (plistutil) {
        const QString xml = savedObjects();
        ASSERT_FALSE(xml.isEmpty());
        EXPECT_TRUE(xml.contains(QStringLiteral("<key>SlideshowAudioMode</key>"))) << "the audio mode is saved";
        EXPECT_TRUE(xml.contains(QStringLiteral("<string>Fit To Audio</string>")));
        EXPECT_EQ(savedClass(xml), QStringLiteral("SlideShow"));
    }

    // Converted to a track from the table's menu: the track editor takes it.
    QAction* convert = nullptr;
    for (QAction* item : editor->tableMenu()->actions())
        if (item->objectName() == QLatin1String("convertToTrack:"))
            convert = item;
    ASSERT_NE(convert, nullptr);
    convert->trigger();
    programRunUntilIdle();
    EXPECT_EQ(MethodsFromInterfaceLayer(*project).getClassID(slideshow), int32_t(eDVDTrack_CLASSID));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Convert to Track"));
    if (plistutil)
        EXPECT_EQ(savedClass(savedObjects()), QStringLiteral("Track")) << "saved as a track (class id 3)";

    // Undo walks every step back by its name.
    const QStringList steps{"Convert to Track", "Add Slideshow Audio", "Slideshow Audio Mode", "Add Slideshow Audio", "Apply Transition",
                            "Pause After Slide", "Slide Duration", "Reorder Slides", "Add Slideshow"};
    for (const QString& step : steps) {
        EXPECT_EQ(undo.undoActionName(), step);
        undo.undo();
        programRunUntilIdle();
        if (step == QLatin1String("Convert to Track"))
            EXPECT_EQ(MethodsFromInterfaceLayer(*project).getClassID(slideshow), int32_t(eDVDSlideShow_CLASSID));
        if (step == QLatin1String("Slideshow Audio Mode"))
            EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), 0) << "keeping the durations again";
        if (step == QLatin1String("Reorder Slides") && editor->trackOID() == slideshow)
            EXPECT_EQ(files(), (QStringList{"pic1.png", "pic2.png", "pic3.png", "pic4.png"}));
    }
    EXPECT_EQ(ui.getNumChildren(slideshowFolder), slideshowsBefore) << "the slideshow made by the drop is gone again";
}

// The inspector's slideshow, slide and transition tabs in the program's window: a click on the slideshow
// in the outline shows its tabs; an audio file dropped on the audio list becomes its overall audio and
// the loop box loops it; a transition is chosen from the Transition tab's pop-up and its duration slider
// dragged with the mouse; a slide clicked in the slideshow editor gets a transition of its own, previewed
// in its tab, and a copy is saved; the overall audio removed, the slide gets its own audio from its
// tab's pop-up. Saved and opened again, the project and the copy have the same settings; every edit
// undoes. Pictures of the inspector go to the test output folder.
TEST_F(ProgramSlideShowEditorTest, TheInspectorEditsTheSlideshowItsTransitionAndASlidesOwnAudio)
{
    const DVDOID slideshow = fixtureSlideshow(3);
    VEZIProject* project = document->project();
    DVDTrackInterface tracks(*project);
    DVDSlideshowInterface slideshows(*project);
    DVDTransitionInterface transitions(*project);
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    const size_t startSteps = undo->undoCount();
    const QString tone = home.filePath(QStringLiteral("overall.ac3"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-ar", "48000",
                                            "-ac", "2", "-c:a", "ac3", "-b:a", "192k", tone});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

    // Window > Inspector, then the slideshow clicked in the outline.
    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    if (!inspector.isVisible())
        inspector.toggleWindow();
    ASSERT_TRUE(programWaitFor([&] { return inspector.isVisible(); }));
    VEZIInspectorMainCategoryViewModule* main = inspector.mainView();
    ASSERT_NO_FATAL_FAILURE(clickInOutline(slideshow, false));
    ASSERT_TRUE(programWaitFor([&] { return main->oid() == slideshow; })) << "the inspector follows the click";
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(folder);
    const auto shoot = [&](const char* name) {
        // The panel takes the size of the shown category first.
        programWaitFor([&] { return inspector.window()->size() == inspector.window()->sizeHint(); }, 3000);
        programRunUntilIdle();
        const QString shot = QDir(folder).absoluteFilePath(QString::fromLatin1(name));
        EXPECT_TRUE(inspector.window()->grab().toImage().save(shot));
        std::cout << "screenshot: " << shot.toStdString() << std::endl;
    };
    const auto tabOf = [&]<class Pane>(Pane*) -> Pane* {
        VEZIInspectorTabView* tabs = main->tabView();
        for (int i = 0; i < tabs->numberOfTabViewItems(); ++i)
            if (auto* p = dynamic_cast<Pane*>(tabs->tabViewItemAtIndex(i).module())) {
                tabs->selectTabViewItemAtIndex(i);
                programRunUntilIdle();
                return p;
            }
        return nullptr;
    };
    // A pop-up's menu item chosen with the pointer (the menu runs its own loop).
    const auto chooseInMenu = [&](DVDPopupButton* popUp, const std::function<bool(QAction*)>& wanted) {
        bool chosen = false;
        // Answered once the list is up, from its own loop.
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, qApp, [&] {
            auto* list = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!list || !list->isVisible())
                return;
            answer.stop();
            for (QAction* item : list->actions())
                if (!item->isSeparator() && item->isEnabled() && wanted(item)) {
                    QTest::mouseClick(list, Qt::LeftButton, {}, list->actionGeometry(item).center());
                    chosen = true;
                    return;
                }
            list->close();
        });
        answer.start();
        QTest::mouseClick(popUp, Qt::LeftButton);
        programAwait("the list is answered", [&] { return !answer.isActive(); }, 5000);
        answer.stop();
        programRunUntilIdle();
        return chosen;
    };

    // General: the file dropped below the rows of the audio list.
    auto* general = tabOf(static_cast<VEZIInspectorSlideshowViewModule*>(nullptr));
    ASSERT_NE(general, nullptr);
    VEZITableViewForPanels* list = general->audioTable();
    ASSERT_TRUE(programWaitFor([&] { return list->isVisible(); }));
    {
        QMimeData drag;
        drag.setUrls({QUrl::fromLocalFile(tone)});
        const QPoint at(list->viewport()->width() / 2, list->viewport()->height() - 4);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &move);
        EXPECT_TRUE(move.isAccepted()) << "the list takes audio";
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &drop);
        programRunUntilIdle();
    }
    ASSERT_EQ(tracks.numSlideshowAudioClips(slideshow), 1u) << "the drop became overall audio";
    const DVDOID toneAsset = DVDClipInterface(*project).getClipAssetID(tracks.getSlideshowAudioClipID(slideshow, 0));
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("overall.ac3"));
    QTest::mouseClick(general->loopAudioCheckbox(), Qt::LeftButton, {}, QPoint(8, general->loopAudioCheckbox()->height() / 2));
    programRunUntilIdle();
    EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), 1) << "loop audio";
    shoot("vantaro-inspector-slideshow-general.png");

    // The n-th transition of a Transition tab's type list (not none, not same-as-parent) chosen
    // with the mouse.
    const auto chooseTransition = [&](VEZIInspectorSlideshowTransitionModule* tab, int choiceList, int nth) {
        QComboBox* types = tab->typePopUp();
        ASSERT_TRUE(programWaitFor([&] { return types->isVisible() && types->count() > 2; }));
        auto typeList = project->getChoiceList(choiceList);
        int typed = -1;
        for (int i = 0; i < types->count() && typed < 0; ++i)
            if (types->itemData(i).isValid()) {
                const uint64_t value = typeList->getItemValue(types->itemData(i).toUInt());
                if (value != 0 && value != VEZIInspectorTransitionModule::kModeSameAs && nth-- == 0)
                    typed = i;
            }
        ASSERT_GE(typed, 0);
        QTest::mouseClick(types, Qt::LeftButton, {}, types->rect().center());
        QAbstractItemView* typeView = types->view();
        ASSERT_TRUE(programWaitFor([&] { return typeView->isVisible(); }));
        const QModelIndex item = typeView->model()->index(typed, 0);
        typeView->scrollTo(item);
        // Across another row first, so the pointer leaves the opening point, then to the item.
        for (const QModelIndex& over : {typeView->model()->index(typed == 0 ? 1 : typed - 1, 0), item}) {
            const QPoint at = typeView->visualRect(over).center();
            QMouseEvent hover(QEvent::MouseMove, at, typeView->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(typeView->viewport(), &hover);
        }
        QTest::mouseClick(typeView->viewport(), Qt::LeftButton, {}, typeView->visualRect(item).center());
        programRunUntilIdle();
    };

    // Transition: the first transition of the list, its duration slider dragged to the end.
    auto* transitionTab = tabOf(static_cast<VEZIInspectorSlideshowTransitionModule*>(nullptr));
    ASSERT_NE(transitionTab, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseTransition(transitionTab, 119, 0));
    const DVDOID transition = transitionTab->transitionID();
    ASSERT_EQ(transitions.getTransitionMode(transition), VEZIInspectorTransitionModule::kModeTyped) << "the chosen transition plays";
    ASSERT_NE(transitionTab->parameterView(), nullptr);
    QSlider* slider = transitionTab->parameterView()->durationSlider();
    ASSERT_NE(slider, nullptr);
    uint64_t min = 0, max = 0;
    transitions.getValidTransitionDurationBoundaries(transitions.getMasterTransitionID(transition), &min, &max, nullptr);
    if (min != max) {
        ASSERT_TRUE(programWaitFor([&] { return slider->isVisible() && slider->isEnabled(); }));
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->value();
        option.sliderValue = slider->value();
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
        for (int x = handle.center().x(); x <= slider->width() + 20; x += 10)
            QTest::mouseMove(slider, QPoint(x, handle.center().y()));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() + 20, handle.center().y()));
        programRunUntilIdle();
        EXPECT_EQ(transitions.getTransitionDuration(transition), max) << "dragged to the end: the longest it may be";
    }
    // Previewed in the tab's small view.
    ASSERT_TRUE(transitionTab->previewButton()->isEnabled());
    QTest::mouseClick(transitionTab->previewButton(), Qt::LeftButton);
    EXPECT_TRUE(programWaitFor([&] { return transitionTab->previewView() != nullptr; })) << "the preview plays in the tab";
    shoot("vantaro-inspector-slideshow-transition.png");

    // A slide clicked in the slideshow editor: its own transition, the second of the list, chosen in
    // its Transition tab and previewed there.
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(slideshow));
    auto* editor = dynamic_cast<VEZIProjectSlideShowEditorModule*>(workspace->moduleWithClass(VEZIProjectSlideShowEditorModuleClassName));
    ASSERT_NE(editor, nullptr);
    DVDSlideShowTableView* table = editor->tableView();
    ASSERT_TRUE(programWaitFor([&] { return table->viewport()->isVisible() && table->visualRect(table->model()->index(1, 0)).isValid(); }));
    const DVDOID slide = editor->slideItemAtRow(1)->getClipID();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(table, "file", 1));
    programRunUntilIdle();
    ASSERT_TRUE(programWaitFor([&] { return main->oid() == slide; })) << "the inspector shows the clicked slide";
    auto* slideTransitionTab = tabOf(static_cast<VEZIInspectorSlideshowTransitionModule*>(nullptr));
    ASSERT_NE(slideTransitionTab, nullptr);
    ASSERT_TRUE(slideTransitionTab->isSlide());
    ASSERT_NO_FATAL_FAILURE(chooseTransition(slideTransitionTab, 120, 1));
    const DVDOID slideTransition = slideTransitionTab->transitionID();
    ASSERT_EQ(transitions.getTransitionMode(slideTransition), VEZIInspectorTransitionModule::kModeTyped) << "the slide's own transition";
    const QString slideType = transitions.getTransitionTypeKey(slideTransition);
    EXPECT_NE(slideType, transitions.getTransitionTypeKey(transition)) << "not the slideshow's";
    ASSERT_TRUE(programWaitFor([&] { return slideTransitionTab->previewButton()->isEnabled(); }));
    QTest::mouseClick(slideTransitionTab->previewButton(), Qt::LeftButton);
    EXPECT_TRUE(programWaitFor([&] { return slideTransitionTab->previewView() != nullptr; })) << "the slide's transition plays in its tab";
    shoot("vantaro-inspector-slide-transition.png");

    // A copy saved now keeps the overall audio with its loop and both transitions.
    const QString withOverallAudio = home.filePath(QStringLiteral("OverallAudio.qavproj"));
    ASSERT_TRUE(document->saveToFile(withOverallAudio, document->fileType(), VEZIProjectDocument::kSaveToOperation));
    const uint64_t slideshowDuration = transitions.getTransitionDuration(transition);
    const uint64_t slideDuration = transitions.getTransitionDuration(slideTransition);

    // The overall audio removed: each slide may carry its own again. (The outline still has the
    // slideshow selected: the disc's menu is clicked first.)
    const DVDOID firstMenu = DVDDiskInterface(*project).getDiskMenuID(0);
    ASSERT_TRUE(isValidOID(firstMenu));
    ASSERT_NO_FATAL_FAILURE(clickInOutline(firstMenu, false));
    ASSERT_TRUE(programWaitFor([&] { return main->oid() == firstMenu; }));
    ASSERT_NO_FATAL_FAILURE(clickInOutline(slideshow, false));
    ASSERT_TRUE(programWaitFor([&] { return main->oid() == slideshow; }));
    general = tabOf(static_cast<VEZIInspectorSlideshowViewModule*>(nullptr));
    ASSERT_NE(general, nullptr);
    list->selectAll();
    QTest::mouseClick(general->removeAudioButton(), Qt::LeftButton);
    programRunUntilIdle();
    ASSERT_EQ(slideshows.getSlideShowAudioMode(slideshow), 3);

    // The slide clicked again in the slideshow editor; its own audio chosen from its tab's pop-up.
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(slideshow));
    ASSERT_TRUE(programWaitFor([&] { return table->viewport()->isVisible() && table->visualRect(table->model()->index(1, 0)).isValid(); }));
    ASSERT_EQ(editor->slideItemAtRow(1)->getClipID(), slide);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(table, "file", 1));
    programRunUntilIdle();
    ASSERT_TRUE(programWaitFor([&] { return main->oid() == slide; })) << "the inspector shows the clicked slide";
    auto* slideTab = tabOf(static_cast<VEZIInspectorSlideViewModule*>(nullptr));
    ASSERT_NE(slideTab, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return slideTab->audioAssetPopUp()->isVisible() && slideTab->audioAssetPopUp()->isEnabled(); }));
    QString offered;
    const bool chosen = chooseInMenu(slideTab->audioAssetPopUp(), [&](QAction* action) {
        offered += action->text() + QLatin1Char('|');
        return action->data().isValid() && DVDChoiceListMenu::valueOfItem(action) == toneAsset;
    });
    EXPECT_TRUE(chosen) << "the pop-up offers the audio file; offered: " << offered.toStdString();
    programRunUntilIdle();
    EXPECT_TRUE(tracks.hasAudioAssetAtSlideshowClip(slideshow, slide)) << "the slide has its own audio";
    shoot("vantaro-inspector-slide.png");

    // Every edit undoes (the tabs follow), and redoes.
    const uint64_t editedDuration = transitions.getTransitionDuration(transition);
    EXPECT_GE(undo->undoCount(), startSteps + 5);
    while (undo->undoCount() > startSteps)
        undo->undo();
    programRunUntilIdle();
    EXPECT_EQ(tracks.numSlideshowAudioClips(slideshow), 0u);
    EXPECT_FALSE(tracks.hasAudioAssetAtSlideshowClip(slideshow, slide));
    EXPECT_NE(transitions.getTransitionMode(transition), VEZIInspectorTransitionModule::kModeTyped);
    EXPECT_FALSE(slideTab->audioAssetPopUp()->isEnabled() && tracks.hasAudioAtSlideshowClip(slideshow, slide));
    while (undo->redoCount() > 0)
        undo->redo();
    programRunUntilIdle();
    EXPECT_TRUE(tracks.hasAudioAssetAtSlideshowClip(slideshow, slide));
    EXPECT_EQ(transitions.getTransitionDuration(transition), editedDuration);

    // Saved and opened again: the same settings.
    panels->savePath = home.filePath(QStringLiteral("Inspected.qavproj"));
    ASSERT_TRUE(document->saveDocumentAs());
    const uint64_t savedDuration = transitions.getTransitionDuration(transition);
    const QString savedType = transitions.getTransitionTypeKey(transition);
    const QString path = document->fileName();
    const QString slideshowName = DVDDiskInterface(*project).getPropertyName(slideshow);
    const int slideRow = 1;
    // Every document closed, the bundle opened; objects get new ids when a project opens: the
    // slideshow is found by its name.
    const auto reopenSlideshow = [&](const QString& bundle, DVDOID* opened) {
        ASSERT_TRUE(VEZIDocumentController::sharedDocumentController().closeAllQAVDocuments());
        programRunUntilIdle();
        VEZIProjectDocument* reopened = VEZIDocumentController::sharedDocumentController().openDocumentWithContentsOfFile(bundle, true);
        ASSERT_NE(reopened, nullptr);
        adopt(reopened);
        project = document->project();
        DVDDiskInterface disc(*project);
        *opened = 0;
        for (uint32_t i = 0; i < disc.getNumDiskTitles() && !*opened; ++i)
            if (const DVDOID t = disc.getDiskGlobalTrackID(i); disc.getPropertyName(t) == slideshowName)
                *opened = t;
        ASSERT_TRUE(isValidOID(*opened));
    };
    {
        DVDOID opened = 0;
        ASSERT_NO_FATAL_FAILURE(reopenSlideshow(path, &opened));
        DVDTrackInterface again(*project);
        DVDTransitionInterface transitionsAgain(*project);
        const DVDOID transitionAgain = transitionsAgain.getTransitionID(opened);
        EXPECT_EQ(DVDSlideshowInterface(*project).getSlideShowAudioMode(opened), 3);
        EXPECT_EQ(transitionsAgain.getTransitionMode(transitionAgain), VEZIInspectorTransitionModule::kModeTyped);
        EXPECT_EQ(transitionsAgain.getTransitionTypeKey(transitionAgain), savedType);
        EXPECT_EQ(transitionsAgain.getTransitionDuration(transitionAgain), savedDuration);
        const DVDOID slideAgain = DVDStreamInterface(*project).getStreamClipID(again.getTrackVideoStreamID(opened, 0), slideRow);
        EXPECT_TRUE(again.hasAudioAssetAtSlideshowClip(opened, slideAgain)) << "the slide kept its own audio";
        const DVDOID slideTransitionAgain = transitionsAgain.getTransitionID(slideAgain);
        EXPECT_EQ(transitionsAgain.getTransitionMode(slideTransitionAgain), VEZIInspectorTransitionModule::kModeTyped);
        EXPECT_EQ(transitionsAgain.getTransitionTypeKey(slideTransitionAgain), slideType);
    }

    // The copy saved with the overall audio: looped, the same file, both transitions as they were.
    {
        DVDOID opened = 0;
        ASSERT_NO_FATAL_FAILURE(reopenSlideshow(withOverallAudio, &opened));
        DVDTrackInterface again(*project);
        EXPECT_EQ(DVDSlideshowInterface(*project).getSlideShowAudioMode(opened), 1) << "loop audio";
        ASSERT_EQ(again.numSlideshowAudioClips(opened), 1u);
        const DVDOID overall = DVDClipInterface(*project).getClipAssetID(again.getSlideshowAudioClipID(opened, 0));
        EXPECT_EQ(QFileInfo(DVDAssetInterface(*project).getAssetFileName(overall)).fileName(), QStringLiteral("overall.ac3"));
        DVDTransitionInterface transitionsAgain(*project);
        const DVDOID transitionAgain = transitionsAgain.getTransitionID(opened);
        EXPECT_EQ(transitionsAgain.getTransitionTypeKey(transitionAgain), savedType);
        EXPECT_EQ(transitionsAgain.getTransitionDuration(transitionAgain), slideshowDuration);
        const DVDOID slideAgain = DVDStreamInterface(*project).getStreamClipID(again.getTrackVideoStreamID(opened, 0), slideRow);
        const DVDOID slideTransitionAgain = transitionsAgain.getTransitionID(slideAgain);
        EXPECT_EQ(transitionsAgain.getTransitionMode(slideTransitionAgain), VEZIInspectorTransitionModule::kModeTyped);
        EXPECT_EQ(transitionsAgain.getTransitionTypeKey(slideTransitionAgain), slideType);
        EXPECT_EQ(transitionsAgain.getTransitionDuration(slideTransitionAgain), slideDuration);
        EXPECT_FALSE(again.hasAudioAssetAtSlideshowClip(opened, slideAgain)) << "no slide has audio of its own yet";
    }
    inspector.toggleWindow();
    programRunUntilIdle();
}

// Disc > Build of a saved project whose slideshow cross-fades from slide to slide (the transitions are
// rendered during the build): the project is as it was saved, with nothing to undo, and the window
// on the screen shows what it showed before (not a black window).
TEST_F(ProgramSlideShowEditorTest, ABuildThatRendersTransitionsLeavesTheProjectAndTheWindowAsTheyWere)
{
    VEZIProject& project = *document->project();
    DVDTrackInterface tracks(project);
    // The new project's empty track would stop the build.
    ASSERT_TRUE(DVDDiskInterface(project).deleteTrack(tracks.getDiskTrackID(0)));
    const DVDOID slideshow = fixtureSlideshow(3);
    DVDClipInterface clips(project);
    DVDTransitionInterface transitions(project);
    DVDStreamInterface streams(project);
    const DVDOID slides = tracks.getTrackVideoStreamID(slideshow, 0);
    ASSERT_EQ(streams.getNumStreamClips(slides), 3u);
    for (uint32_t k = 0; k + 1 < 3; ++k) {
        const DVDOID slide = streams.getStreamClipID(slides, k);
        clips.setSlideTransitionMode(slide, DVDTransition::kModeStill);
        programRunUntilIdle();
        transitions.setTransitionTypeKey(clips.getSlideTransitionID(slide), QStringLiteral("Dissolve"), false);
        programRunUntilIdle();
        ASSERT_TRUE(transitions.isActualTransitionActive(clips.getSlideTransitionID(slide)));
        transitions.setTransitionDuration(clips.getSlideTransitionID(slide), DVDDiskInterface(project).getDVDTimePerSecond() / 2);
        programRunUntilIdle();
    }
    DVDDiskInterface(project).setDiskStartupAction(slideshow);
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(slideshow));
    panels->savePath = home.filePath(QStringLiteral("Transitions.qavproj"));
    ASSERT_TRUE(document->saveDocumentAs());
    KorrelUndoManager* undo = project.getUndoManager()->getKorrelUndoManager();
    undo->removeAllActions();
    programRunUntilIdle();
    ASSERT_FALSE(document->isDocumentEdited());
    // What the screen shows of the window, and how much of it is black.
    const auto onScreen = [&] { return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32); };
    const auto blackShare = [](const QImage& image) {
        qint64 black = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                black += qRed(line[x]) < 8 && qGreen(line[x]) < 8 && qBlue(line[x]) < 8;
        }
        return double(black) / (double(image.width()) * image.height());
    };
    const double blackBefore = blackShare(onScreen());

    const QString target = home.filePath(QStringLiteral("Build"));
    ASSERT_NO_FATAL_FAILURE(build(target));
    ASSERT_TRUE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
    // What the build's end set off in the window is drawn: the screen's picture of it holds still.
    QImage last;
    int alike = 0;
    ASSERT_TRUE(programAwait("the window's picture on the screen holds still after the build", [&] {
        programRunUntilIdle();
        const QImage now = onScreen();
        alike = !last.isNull() && now == last ? alike + 1 : 0;
        last = now;
        return alike >= 2;
    }));

    EXPECT_FALSE(document->isDocumentEdited()) << "a build is no edit";
    EXPECT_FALSE(undo->canUndo()) << "nothing to undo after a build: " << undo->undoActionName().toStdString();
    const QImage after = onScreen();
    const QString shot = programTestOutputFolder() + QStringLiteral("/slideshow-after-build.png");
    EXPECT_TRUE(after.save(shot));
    std::cout << "window: " << shot.toStdString() << std::endl;
    EXPECT_LT(blackShare(after), blackBefore + 0.05) << "the window paints after the build";
}
