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

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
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
            QImage image(720, 480, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 70 % 360, 170, 190));
            QPainter painter(&image);
            QFont font = painter.font();
            font.setPixelSize(200);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i + 1));
            painter.end();
            const QString file = home.filePath(QStringLiteral("slide%1.png").arg(i + 1));
            EXPECT_TRUE(image.save(file));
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
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-ar",
                                            "48000", "-ac", "2", "-c:a", "ac3", "-b:a", "192k", tone});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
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
