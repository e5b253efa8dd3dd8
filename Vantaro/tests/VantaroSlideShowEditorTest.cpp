// The slideshow editor in the program's own window, as an author uses it: a double click on a
// slideshow in the project outline opens it; two rows are selected with Shift-click, a pause check
// box is toggled and undone, the slideshow plays in the window's viewer while the selected row
// follows the slide on screen, and an audio file dropped on the well becomes the slideshow's audio.
// A picture of the window goes to the test output folder.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Glaze/Glaze.h"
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
#include "Viewer/VEZIProjectPreviewModule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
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
        programRunLoop();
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
    programRunLoop(100);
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
    programRunLoop(100);
    EXPECT_TRUE(slideshows.getPauseForSlide(slideshow, second)) << "the click paused after the slide";
    project->getUndoManager()->getKorrelUndoManager()->undo();
    programRunLoop(100);
    EXPECT_FALSE(slideshows.getPauseForSlide(slideshow, second)) << "undo restores it";

    // Played in the viewer from the first slide: the selected row follows the slide on screen.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(table, "file", 0));
    editor->togglePlayStop(false);
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(
        QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, false));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(programWaitFor([&] { return viewer->isPlaying(); })) << "the viewer plays";
    EXPECT_EQ(viewer->shownObject(), slideshow);
    // However slowly frames come under load, the selection has moved on with the picture by the third slide.
    EXPECT_TRUE(programWaitFor([&] { return table->selectedRows().size() == 1 && table->selectedRows().front() >= 2; }, 30000))
        << "the row of the slide on screen is selected while it plays";
    if (viewer->isPlaying())
        editor->togglePlayStop(false);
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
    programRunLoop();
    EXPECT_EQ(DVDTrackInterface(*project).numSlideshowAudioClips(slideshow), 1u);
    EXPECT_TRUE(well->getFile().endsWith(QStringLiteral("tone.ac3")));
    EXPECT_EQ(well->glyphIndex(), 1);

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(table, "file", 1));
    editor->displaySelectedItem();
    programRunLoop(500);
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(dir);
    const QString png = QDir(dir).absoluteFilePath(QStringLiteral("vantaro-slideshow-editor.png"));
    EXPECT_TRUE(window->grab().toImage().save(png));
    std::cout << "screenshot: " << png.toStdString() << std::endl;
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
    programRunLoop();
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
    QTimer::singleShot(300, port, [&] {
        dragRan = true;
        // The drag follows the window's pointer events.
        QWindow* handle = port->window()->windowHandle();
        const auto inWindow = [&](QPoint p) { return port->mapTo(port->window(), p); };
        for (int step = 1; step <= 6; ++step) {
            QTest::mouseMove(handle, inWindow(from + (to - from) * step / 6));
            programRunLoop(50);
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
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    QTest::mouseMove(port, from + QPoint(0, QApplication::startDragDistance() + 4));
    QTest::mouseMove(port, from + QPoint(0, 2 * QApplication::startDragDistance() + 8));
    programWaitFor([&] { return dragRan; }, 5000);
    programRunLoop();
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
    programRunLoop();
    EXPECT_EQ(duration->currentText(), QStringLiteral("2.5 seconds"));
    EXPECT_EQ(editor->slideItemAtRow(0)->getDuration(), editor->calculateSCRForSlideDuration(2.5f));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Slide Duration"));

    // The pause after it.
    QAbstractButton* pause = editor->defaultPauseSwitchButton();
    QTest::mouseClick(pause, Qt::LeftButton, {}, QPoint(6, pause->height() / 2));
    programRunLoop();
    EXPECT_TRUE(editor->slideItemAtRow(0)->getPause());
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Pause After Slide"));

    // A transition from the table's context menu.
    {
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, cell(table, "file", 0), port->mapToGlobal(cell(table, "file", 0)));
        QApplication::sendEvent(port, &menuEvent);
    }
    ASSERT_TRUE(programWaitFor([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* transitions = nullptr;
    for (QAction* item : menu->actions())
        if (item->data().toInt() == 99)
            transitions = item;
    ASSERT_TRUE(transitions && transitions->menu());
    QAction* type = nullptr;
    for (QAction* item : transitions->menu()->actions())
        if (item->data().toInt() >= 1 && !type)
            type = item;
    ASSERT_NE(type, nullptr) << "the transition types are offered";
    menu->hide();
    type->trigger();
    programRunLoop();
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
        programRunLoop();
    };
    dropOnWell(tone);
    DVDSlideshowInterface slideshows(*project);
    ASSERT_EQ(DVDTrackInterface(*project).numSlideshowAudioClips(slideshow), 1u);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Add Slideshow Audio"));
    QAbstractButton* fit = editor->durationOptionsRadioButtons()->button(0);
    ASSERT_TRUE(fit->isEnabled());
    QTest::mouseClick(fit, Qt::LeftButton, {}, QPoint(6, fit->height() / 2));
    programRunLoop();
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
    programRunLoop(300);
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
    programRunLoop();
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
        programRunLoop();
        if (step == QLatin1String("Convert to Track"))
            EXPECT_EQ(MethodsFromInterfaceLayer(*project).getClassID(slideshow), int32_t(eDVDSlideShow_CLASSID));
        if (step == QLatin1String("Slideshow Audio Mode"))
            EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), 0) << "keeping the durations again";
        if (step == QLatin1String("Reorder Slides") && editor->trackOID() == slideshow)
            EXPECT_EQ(files(), (QStringList{"pic1.png", "pic2.png", "pic3.png", "pic4.png"}));
    }
    EXPECT_EQ(ui.getNumChildren(slideshowFolder), slideshowsBefore) << "the slideshow made by the drop is gone again";
}
