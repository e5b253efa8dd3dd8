// The slideshow editor module with a project: slides as rows with their values, the rows following
// the model (a slideshow without streams, added slides), the audio-column selection, the pause
// check boxes writing through the adapter (undo restores them), the row that follows the viewer's
// time, grouped edits, and the audio well taking audio and giving it up (dragged out, or through its
// context menu).
#include "SlideShowEditorFixture.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Runtime/MainThread.h"
#include "SlideShow/BackgroundWell.h"
#include "SlideShow/DVDSlide.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDPictureAsset.h"
#include "SlideShow/DVDSlideShowTableView.h"
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"
#include "Utilities/VEZIDragNDropManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

class SlideShowEditorModuleTest : public SlideShowEditorFixture {};

} // namespace

TEST(SlideShowTableCells, TextIsCentredByTheFloorOfHalfTheSpareHeight)
{
    const struct {
        float row, font, offset;
    } cases[] = {{17, 13, 2}, {13, 13, 0}, {14, 13, 1}, {37, 10, 14}, {10, 13, -1}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(TextCellCenterClass::calcVerticalOffsetForRowHeight(c.row, c.font), c.offset) << c.row << "/" << c.font;
}

TEST_F(SlideShowEditorModuleTest, SlidesAreRowsWithTheirValuesAndThumbnailsAreAskedOncePerSize)
{
    const DVDOID slideshow = slideshowWithSlides(3);
    editor->setOID(slideshow);
    ASSERT_EQ(editor->numberOfRows(), 3);
    EXPECT_EQ(editor->tableView()->model()->rowCount(), 3);
    EXPECT_EQ(editor->objectValue("number", 0).toInt(), 1);
    EXPECT_EQ(editor->objectValue("file", 1).toString(), QStringLiteral("still1.png"));
    const uint64_t first = editor->objectValue("duration", 0).toULongLong();
    EXPECT_GT(first, 0u);
    EXPECT_EQ(editor->objectValue("time", 1).toULongLong(), first) << "the second slide starts where the first ends";
    EXPECT_FALSE(editor->objectValue("pause", 0).toBool());
    EXPECT_FALSE(editor->objectValue("audio", 0).isValid()) << "no own audio outside a clip per slide";
    EXPECT_FALSE(editor->objectValue("image", 0).value<QPixmap>().isNull());
    for (const char* column : {"number", "image", "file", "audio", "time", "duration", "pause", "other"})
        EXPECT_FALSE(editor->objectValue(column, 3).isValid()) << "a row past the slides answers nothing: " << column;
    EXPECT_EQ(editor->getDuration(), editor->objectValue("time", 2).toULongLong() + first);

    // The thumbnail of the cached size is the same picture; another size or a regeneration asks anew.
    const std::shared_ptr<DVDSlide> slide = editor->slideItemAtRow(0);
    ASSERT_TRUE(slide);
    const QPixmap small = slide->getThumbnailWithSize(QSizeF(44, 33));
    ASSERT_FALSE(small.isNull());
    EXPECT_EQ(slide->getThumbnailWithSize(QSizeF(44, 33)).cacheKey(), small.cacheKey());
    const QPixmap large = slide->getThumbnailWithSize(QSizeF(60, 45));
    EXPECT_NE(large.cacheKey(), small.cacheKey());
    EXPECT_EQ(large.size(), QSize(60, 45));
    EXPECT_NE(slide->regenerateThumbnailWithSize(QSizeF(60, 45)).cacheKey(), large.cacheKey());
    EXPECT_TRUE(slide->getImagePath().endsWith(QStringLiteral("still0.png")));
    DVDSlide gone(~DVDOID(0), slide->getClipID(), project, slideshow);
    EXPECT_TRUE(gone.getImagePath().isEmpty()) << "an asset id of all ones has no path";
}

// A slide's thumbnail shows the photo at its shape on the background: a portrait pillarboxed, a wide
// one letterboxed, never squeezed to the thumbnail's shape.
TEST_F(SlideShowEditorModuleTest, ThumbnailsShowEachPhotoAtItsShape)
{
    const DVDOID slideshow = slideshowWithSlides(0);
    DVDTrackInterface tracks(*project);
    const struct {
        const char* name;
        int width, height;
    } photos[] = {{"portrait.png", 1080, 1440}, {"wide.png", 1920, 1080}};
    uint64_t at = 0;
    for (const auto& photo : photos) {
        QImage image(photo.width, photo.height, QImage::Format_RGB32);
        image.fill(QColor(230, 200, 40));
        const QString file = path(QString::fromLatin1(photo.name));
        ASSERT_TRUE(image.save(file));
        DVDOID asset = 0, unused = 0;
        DVDAssetFolderInterface(*project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
        const DVDOID clip = tracks.newSlideshowClip(slideshow, asset, at);
        ASSERT_TRUE(isValidOID(clip));
        at = DVDClipInterface(*project).getClipEndTime(clip);
        slideEditorDrain();
    }
    editor->setOID(slideshow);
    ASSERT_EQ(editor->numberOfRows(), 2);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(photos[row].name);
        const QImage thumbnail = editor->slideItemAtRow(row)->getThumbnailWithSize(QSizeF(60, 45)).toImage();
        ASSERT_EQ(thumbnail.size(), QSize(60, 45));
        QRect box;
        for (int y = 0; y < thumbnail.height(); ++y)
            for (int x = 0; x < thumbnail.width(); ++x)
                if (qRed(thumbnail.pixel(x, y)) > 128 && qGreen(thumbnail.pixel(x, y)) > 128)
                    box |= QRect(x, y, 1, 1);
        const double shape = double(photos[row].width) / photos[row].height;
        if (shape < 60.0 / 45.0) {
            EXPECT_GE(box.height(), 44);
            EXPECT_NEAR(box.width(), box.height() * shape, 2.0) << box.width() << " x " << box.height();
        } else {
            EXPECT_GE(box.width(), 59);
            EXPECT_NEAR(box.height(), box.width() / shape, 2.0) << box.width() << " x " << box.height();
        }
    }
}

// With the program's picture source (the shared cache, which makes a picture not cached yet in the
// background), a slide's first thumbnail is made in the background: the editor asks nothing again,
// and the row's picture is redrawn with it once it is ready.
TEST_F(SlideShowEditorModuleTest, AThumbnailMadeInTheBackgroundAppearsInItsRowWithoutAnotherRequest)
{
    const auto cache = std::make_shared<ThumbnailCache>(ThumbnailCache::kHiResMaxCapacity,
                                                        ThumbnailCache::kHiResMaxThumbnailPixelCount);
    DVDPictureThumbnailSource::install(std::make_shared<ThumbnailCachePictureSource>(cache));
    struct Restore {
        ~Restore() { DVDPictureThumbnailSource::install(nullptr); }
    } restore;
    const DVDOID slideshow = slideshowWithSlides(2);
    editor->setOID(slideshow);
    ASSERT_EQ(editor->numberOfRows(), 2);
    QAbstractItemModel* model = editor->tableView()->model();
    const int imageColumn = editor->tableView()->columnWithIdentifier(QStringLiteral("image"));
    ASSERT_GE(imageColumn, 0);
    QSet<int> redrawn;
    QObject::connect(model, &QAbstractItemModel::dataChanged, model, [&](const QModelIndex& from, const QModelIndex& to) {
        for (int row = from.row(); row <= to.row(); ++row)
            if (from.column() <= imageColumn && imageColumn <= to.column())
                redrawn.insert(row);
    });
    const std::shared_ptr<DVDSlide> slide = editor->slideItemAtRow(1);
    ASSERT_TRUE(slide);
    const QSizeF size(editor->thumbnailSize());
    EXPECT_TRUE(slide->getThumbnailWithSize(size).isNull()) << "the picture is being made";

    // Nothing but the event loop from here.
    QElapsedTimer waited;
    waited.start();
    while (!redrawn.contains(1) && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        Platform::EndOfTurnQueue::instance().drain();
    }
    ASSERT_TRUE(redrawn.contains(1)) << "the row's picture was redrawn; cached: " << cache->entryCount();
    const QPixmap shown = editor->objectValue("image", 1).value<QPixmap>();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), size.toSize());
    // The slide's own colour, from the second picture.
    const QColor centre = shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2);
    EXPECT_NEAR(centre.hsvHue(), 47, 3);
}

TEST_F(SlideShowEditorModuleTest, TheEditorFollowsTheModelFromASlideshowWithoutStreams)
{
    // The first slideshow made while the editor is empty opens in it.
    ASSERT_FALSE(isValidOID(editor->trackOID()));
    EXPECT_TRUE(editor->isRegisteredForNewSlideshows());
    DVDTrackInterface tracks(*project);
    const DVDOID slideshow = DVDDiskInterface(*project).newTrack(~0u, true);
    slideEditorDrain();
    ASSERT_EQ(editor->trackOID(), slideshow) << "a new slideshow opens in the empty editor";
    EXPECT_FALSE(editor->isRegisteredForNewSlideshows());
    EXPECT_EQ(editor->numberOfRows(), 0) << "no video stream: an empty table";
    EXPECT_EQ(editor->previewOID(), 0u);

    // Stream 0 appears: its slides are followed from then on.
    tracks.createEmptyStreamsForTrack(slideshow);
    ASSERT_EQ(editor->streamID(), tracks.getTrackVideoStreamID(slideshow, 0));
    appendSlides(slideshow, 2);
    EXPECT_EQ(editor->numberOfRows(), 2);
    EXPECT_EQ(editor->tableView()->model()->rowCount(), 2);
    EXPECT_EQ(editor->previewOID(), slideshow);

    // The same id again changes nothing: the same wrappers.
    DVDSlide* kept = editor->contentObjects().front().get();
    editor->setOID(slideshow);
    EXPECT_EQ(editor->contentObjects().front().get(), kept);

    // A slide deleted from the model leaves the table.
    ASSERT_TRUE(tracks.deleteSlideshowClip(slideshow, 0));
    slideEditorDrain();
    EXPECT_EQ(editor->numberOfRows(), 1);
    EXPECT_EQ(editor->objectValue("file", 0).toString(), QStringLiteral("still1.png"));
}

TEST_F(SlideShowEditorModuleTest, AGroupedEditHoldsRefreshesAndLeavingItCancelsItsDelivery)
{
    const DVDOID one = slideshowWithSlides(1);
    const DVDOID two = slideshowWithSlides(2);
    editor->setOID(one);
    DVDNotificationInterface notes(*project);
    notes.sendComplexChangeNotification();
    ASSERT_TRUE(editor->isComplexTaskInProgress());
    appendSlides(one, 1); // drains: the end arrives at the end of the turn
    EXPECT_FALSE(editor->isComplexTaskInProgress());
    EXPECT_EQ(editor->tableView()->model()->rowCount(), 2) << "the table reloads once the change is over";

    notes.sendComplexChangeNotification();
    ASSERT_TRUE(editor->isComplexTaskInProgress());
    editor->setOID(two);
    EXPECT_FALSE(editor->isComplexTaskInProgress());
    EXPECT_FALSE(notes.hasRequestForEndOfComplexChangeNotification(editor.get(), QStringLiteral("receiveComplexTaskEnd:"), nullptr))
        << "the pending end of the old slideshow's change is cancelled";
    EXPECT_EQ(editor->tableView()->model()->rowCount(), 2) << "the new slideshow starts with refreshes on";
    slideEditorDrain();
}

// A chapter added where a slide begins takes the slide's name; one added inside a slide, or a marker
// that is no chapter, keeps its own.
TEST_F(SlideShowEditorModuleTest, ANewChapterAtTheStartOfASlideIsNamedAfterIt)
{
    const DVDOID slideshow = slideshowWithSlides(3);
    editor->setOID(slideshow);
    DVDClipInterface clips(*project);
    DVDTrackInterface tracks(*project);
    DVDMarkerInterface markers(*project);
    const DVDOID second = editor->contentObjects()[1]->getClipID();
    ASSERT_TRUE(MethodsFromInterfaceLayer(*project).setPropertyName(second, QStringLiteral("Harbour")));
    const uint64_t start = clips.getClipStartTime(second);
    const uint64_t inside = start + clips.getClipDuration(second) / 2;
    for (const DVDOID old : tracks.getTrackChapterMarkerArray(slideshow))
        if (markers.getMarkerPos(old) != 0)
            tracks.deleteTrackMarker(slideshow, old);
    slideEditorDrain();

    const DVDOID cellOnly = tracks.newTrackMarkerAt(slideshow, start, 2);
    ASSERT_TRUE(isValidOID(cellOnly));
    const QString cellName = markers.getMarkerName(cellOnly);
    ASSERT_TRUE(tracks.deleteTrackMarker(slideshow, cellOnly));
    const DVDOID chapter = tracks.newTrackMarkerAt(slideshow, start, 1);
    const DVDOID within = tracks.newTrackMarkerAt(slideshow, inside, 1);
    ASSERT_TRUE(isValidOID(chapter) && isValidOID(within));
    slideEditorDrain();
    EXPECT_EQ(markers.getMarkerName(chapter), QStringLiteral("Harbour"));
    EXPECT_NE(markers.getMarkerName(within), QStringLiteral("Harbour"));
    EXPECT_NE(cellName, QStringLiteral("Harbour")) << "a cell marker is no chapter";
}

// While the project imports into itself, an editor opened on a slideshow holds its refreshes as it
// does inside a grouped change, until the end of the change comes.
TEST_F(SlideShowEditorModuleTest, AnEditorOpenedDuringAnImportIntoTheProjectHoldsItsRefreshes)
{
    const DVDOID slideshow = slideshowWithSlides(1);
    const DVDOID other = slideshowWithSlides(1);
    DVDNotificationInterface notes(*project);
    // The import's grouped change began before the editor listened.
    project->setWhileImportingIntoProject();
    notes.sendComplexChangeNotification();
    editor->setOID(slideshow);
    EXPECT_TRUE(editor->isComplexTaskInProgress());
    project->clearWhileImportingIntoProject(slideshow);
    slideEditorDrain();
    EXPECT_FALSE(editor->isComplexTaskInProgress()) << "held until the end of the change";
    EXPECT_EQ(editor->tableView()->model()->rowCount(), 1);

    notes.sendComplexChangeNotification();
    editor->setOID(other);
    EXPECT_FALSE(editor->isComplexTaskInProgress()) << "outside an import a change begun earlier holds nothing";
    slideEditorDrain();
}

// Tab and Backtab take the typed duration and open the same row's duration again, its text selected,
// instead of walking to another cell.
TEST_F(SlideShowEditorModuleTest, TabAndBacktabTakeTheDurationAndReopenItOnTheSelectedRow)
{
    editor->setOID(slideshowWithSlides(3));
    editor->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->view()));
    DVDSlideShowTableView* table = editor->tableView();
    const uint64_t second = DVDDiskInterface(*project).getDVDTimePerSecond();
    table->selectRow(1, false);
    const QModelIndex cell = table->model()->index(1, table->columnWithIdentifier("duration"));
    // The open editor (closed ones wait hidden for their deletion).
    const auto openEditor = [&]() -> QLineEdit* {
        for (QLineEdit* line : table->viewport()->findChildren<QLineEdit*>())
            if (line->isVisible())
                return line;
        return nullptr;
    };
    struct Case {
        Qt::Key key;
        const char* typed;
        uint64_t seconds;
    };
    for (const Case& c : {Case{Qt::Key_Tab, "00:00:06:00", 6}, Case{Qt::Key_Backtab, "00:00:08:00", 8}}) {
        SCOPED_TRACE(c.typed);
        table->setCurrentIndex(cell);
        table->edit(cell);
        QPointer<QLineEdit> typedInto = openEditor();
        ASSERT_NE(typedInto, nullptr);
        typedInto->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(typedInto, c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        slideEditorDrain();
        EXPECT_EQ(editor->objectValue("duration", 1).toULongLong(), c.seconds * second);
        EXPECT_EQ(table->currentIndex(), cell) << "the same row's duration again";
        QLineEdit* reopened = openEditor();
        ASSERT_NE(reopened, nullptr) << "an editor is open again";
        EXPECT_NE(reopened, typedInto.data());
        EXPECT_EQ(reopened->text(), QString::fromLatin1(c.typed)) << "it shows the stored duration";
        EXPECT_EQ(reopened->selectedText(), reopened->text()) << "its text selected";
        EXPECT_EQ(table->selectedRow(), 1);
        QTest::keyClick(reopened, Qt::Key_Escape);
        slideEditorDrain();
        ASSERT_EQ(openEditor(), nullptr);
    }
}

TEST_F(SlideShowEditorModuleTest, APressInTheAudioColumnSelectsOnlyTheAudioCell)
{
    editor->setOID(slideshowWithSlides(3));
    editor->view()->show();
    DVDSlideShowTableView* table = editor->tableView();
    QWidget* port = table->viewport();
    QTest::mouseClick(port, Qt::LeftButton, {}, cellCentre("file", 0));
    QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, cellCentre("file", 1));
    ASSERT_EQ(table->selectedRows().size(), 2);
    EXPECT_FALSE(table->isAudioSelected());

    const auto* audio = dynamic_cast<QStyledItemDelegate*>(table->itemDelegateForColumn(table->columnWithIdentifier("audio")));
    const auto* number = dynamic_cast<QStyledItemDelegate*>(table->itemDelegateForColumn(table->columnWithIdentifier("number")));
    ASSERT_TRUE(audio && number);
    EXPECT_TRUE(table->canHighlightCell(number));

    QTest::mouseClick(port, Qt::LeftButton, {}, cellCentre("audio", 2));
    EXPECT_TRUE(table->isAudioSelected());
    EXPECT_EQ(table->audioSelectedRow(), 2);
    EXPECT_EQ(table->selectedRows(), QList<int>{2}) << "the ordinary selection was cleared first";
    EXPECT_TRUE(table->canHighlightCell(audio));
    EXPECT_FALSE(table->canHighlightCell(number)) << "only the audio column shows the selection";

    QTest::mouseClick(port, Qt::LeftButton, {}, cellCentre("number", 1));
    EXPECT_FALSE(table->isAudioSelected());
    EXPECT_EQ(table->selectedRows(), QList<int>{1});
    EXPECT_TRUE(table->canHighlightCell(number)) << "back to whole-row highlighting";
}

TEST_F(SlideShowEditorModuleTest, APauseCheckBoxWritesTheSlideThroughTheAdapterAndUndoRestoresIt)
{
    const DVDOID slideshow = slideshowWithSlides(2);
    editor->setOID(slideshow);
    editor->view()->show();
    DVDSlideShowTableView* table = editor->tableView();
    table->layoutSwitchButtons();
    QList<SlideShowSwitchButton*> boxes = table->viewport()->findChildren<SlideShowSwitchButton*>();
    ASSERT_EQ(boxes.size(), 2) << "a real check box per row";
    SlideShowSwitchButton* box = nullptr;
    for (SlideShowSwitchButton* b : boxes)
        if (b->slideItem() && b->slideItem()->getClipID() == editor->slideItemAtRow(1)->getClipID())
            box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(table->visualRect(table->model()->index(1, table->columnWithIdentifier("pause"))).contains(box->geometry().center()))
        << "over its cell";
    DVDSlideshowInterface slideshows(*project);
    const DVDOID clip = editor->slideItemAtRow(1)->getClipID();
    ASSERT_FALSE(slideshows.getPauseForSlide(slideshow, clip));
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    slideEditorDrain();
    EXPECT_TRUE(slideshows.getPauseForSlide(slideshow, clip));
    EXPECT_TRUE(editor->objectValue("pause", 1).toBool());
    undo().undo();
    slideEditorDrain();
    EXPECT_FALSE(slideshows.getPauseForSlide(slideshow, clip)) << "undo restores the pause";
    editor->refreshTableView();
    for (SlideShowSwitchButton* b : table->viewport()->findChildren<SlideShowSwitchButton*>()) {
        if (b->slideItem() && b->slideItem()->getClipID() == clip) {
            EXPECT_FALSE(b->isChecked()) << "the box shows the stored flag";
        }
    }
}

TEST_F(SlideShowEditorModuleTest, ReturnEndsADurationEditOnItsRowAndTheNewLengthIsAnUndoStep)
{
    editor->setOID(slideshowWithSlides(3));
    editor->view()->show();
    DVDSlideShowTableView* table = editor->tableView();
    const QModelIndex cell = table->model()->index(1, table->columnWithIdentifier("duration"));
    ASSERT_TRUE(cell.flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(table->model()->index(1, table->columnWithIdentifier("time")).flags() & Qt::ItemIsEditable)
        << "only the duration takes values through the table";
    const uint64_t before = editor->objectValue("duration", 1).toULongLong();
    const uint64_t second = DVDDiskInterface(*project).getDVDTimePerSecond();
    table->setCurrentIndex(cell);
    table->edit(cell);
    const QPointer<QLineEdit> line = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("00:00:07:00"));
    QTest::keyClick(line, Qt::Key_Return);
    slideEditorDrain();
    EXPECT_TRUE(!line || !line->isVisible()) << "the edit is over";
    EXPECT_EQ(table->currentIndex().row(), 1) << "Return does not move on to the next row";
    EXPECT_EQ(editor->objectValue("duration", 1).toULongLong(), 7 * second);
    EXPECT_EQ(editor->objectValue("time", 2).toULongLong(), editor->objectValue("time", 1).toULongLong() + 7 * second)
        << "the next slide follows";
    undo().undo();
    slideEditorDrain();
    EXPECT_EQ(editor->objectValue("duration", 1).toULongLong(), before);
}

TEST_F(SlideShowEditorModuleTest, TheViewerTimeSelectsTheSlideOnScreenAndShowsTheNext)
{
    editor->setOID(slideshowWithSlides(6));
    editor->view()->resize(900, 150);
    editor->view()->show();
    DVDSlideShowTableView* table = editor->tableView();
    EXPECT_EQ(editor->_selectRowAtTime(editor->getDuration() + 1000), 5) << "past the end: the last row";
    EXPECT_EQ(table->selectedRows(), QList<int>{5});
    table->scrollToTop();
    const uint64_t inside = editor->objectValue("time", 3).toULongLong() + 10;
    EXPECT_EQ(editor->_selectRowAtTime(inside), 3);
    EXPECT_EQ(table->selectedRows(), QList<int>{3});
    const QRect next = table->visualRect(table->model()->index(4, 0));
    EXPECT_TRUE(table->viewport()->rect().intersects(next)) << "the next row is in view";
    EXPECT_EQ(editor->currentTime(), qint64(editor->objectValue("time", 3).toULongLong()));
    editor->setOID(0);
    EXPECT_EQ(editor->_selectRowAtTime(0), -1) << "an empty table";
}

TEST_F(SlideShowEditorModuleTest, TheWellTakesAudioOnlyAndGivesItUpWhenItsPictureIsDraggedOut)
{
    const DVDOID slideshow = slideshowWithSlides(2);
    editor->setOID(slideshow);
    BackgroundWell* well = editor->audioWell();
    for (int32_t type = 0; type <= 33; ++type)
        EXPECT_EQ(BackgroundWell::acceptsDragType(type), type == 9 || type == 16 || type == 17) << type;
    EXPECT_EQ(well->glyphIndex(), 0) << "no audio clip: the empty glyph";

    const auto picture = fileDrag({path(QStringLiteral("still0.png"))});
    EXPECT_EQ(well->draggingEntered(*picture), Qt::IgnoreAction);
    EXPECT_FALSE(well->isHighlighted()) << "a picture shows no highlight";

    const auto audio = fileDrag({tone()});
    EXPECT_EQ(well->draggingEntered(*audio), Qt::CopyAction);
    EXPECT_TRUE(well->isHighlighted());
    well->draggingExited();
    EXPECT_FALSE(well->isHighlighted());
    ASSERT_EQ(well->draggingEntered(*audio), Qt::CopyAction);
    ASSERT_TRUE(well->performDragOperation(Qt::CopyAction));
    well->concludeDragOperation(*audio, Qt::CopyAction);
    slideEditorDrain();
    DVDTrackInterface tracks(*project);
    ASSERT_EQ(tracks.numSlideshowAudioClips(slideshow), 1u) << "the drop became the overall audio";
    EXPECT_FALSE(well->isHighlighted());
    EXPECT_TRUE(well->getFile().endsWith(QStringLiteral("tone.ac3")));
    EXPECT_EQ(well->glyphIndex(), 1) << "one audio clip: the filled glyph";
    EXPECT_TRUE(well->canDragOut());

    // Dragged out and dropped back: nothing changes.
    int actions = 0;
    well->setAction([&](BackgroundWell* w) {
        ++actions;
        editor->setBackgroundAudio(w);
    });
    // The picture carried: the well half transparent, the glyph over it.
    const QImage dragged = well->dragPicture();
    ASSERT_EQ(dragged.size(), well->size());
    EXPECT_NEAR(qAlpha(dragged.pixel(1, 1)), 128, 2);
    well->draggedImageEndedAt(well->mapToGlobal(QPoint(5, 5)), Qt::IgnoreAction);
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(well->getFile().isEmpty());
    EXPECT_EQ(tracks.numSlideshowAudioClips(slideshow), 1u);
    // Dropped outside: the audio goes, once.
    well->draggedImageEndedAt(well->mapToGlobal(QPoint(well->width() + 200, -200)), Qt::IgnoreAction);
    slideEditorDrain();
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(well->getFile().isEmpty());
    EXPECT_EQ(tracks.numSlideshowAudioClips(slideshow), 0u);
    EXPECT_EQ(well->glyphIndex(), 0);
    EXPECT_FALSE(well->canDragOut());
}

// A right click on the well offers Remove Audio while the slideshow has an overall audio; chosen
// from the keyboard, it takes the audio away in one undo step (the slides then keep their own
// durations), and it is off once there is none.
TEST_F(SlideShowEditorModuleTest, TheWellsContextMenuRemovesTheOverallAudioInOneUndoStep)
{
    const DVDOID slideshow = slideshowWithSlides(2);
    editor->setOID(slideshow);
    editor->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->view()));
    BackgroundWell* well = editor->audioWell();
    const auto audio = fileDrag({tone()});
    ASSERT_EQ(well->draggingEntered(*audio), Qt::CopyAction);
    well->concludeDragOperation(*audio, Qt::CopyAction);
    slideEditorDrain();
    DVDTrackInterface tracks(*project);
    DVDSlideshowInterface slideshows(*project);
    ASSERT_EQ(tracks.numSlideshowAudioClips(slideshow), 1u);
    ASSERT_NE(slideshows.getSlideShowAudioMode(slideshow), 3);

    const auto rightClick = [&]() -> QMenu* {
        const QPoint at = well->rect().center();
        QContextMenuEvent context(QContextMenuEvent::Mouse, at, well->mapToGlobal(at));
        QCoreApplication::sendEvent(well, &context);
        QCoreApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    QMenu* menu = rightClick();
    ASSERT_NE(menu, nullptr) << "the well has a context menu";
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* remove = menu->actions().front();
    EXPECT_EQ(remove->text(), QStringLiteral("Remove Audio"));
    EXPECT_TRUE(remove->isEnabled());
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    slideEditorDrain();
    EXPECT_EQ(tracks.numSlideshowAudioClips(slideshow), 0u) << "the overall audio went";
    EXPECT_EQ(slideshows.getSlideShowAudioMode(slideshow), 3);
    EXPECT_TRUE(well->getFile().isEmpty());
    EXPECT_FALSE(well->canDragOut());

    menu = rightClick();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions().front()->isEnabled()) << "nothing left to remove";
    menu->close();

    undo().undo();
    slideEditorDrain();
    EXPECT_EQ(tracks.numSlideshowAudioClips(slideshow), 1u) << "one undo brings it back";
    EXPECT_NE(slideshows.getSlideShowAudioMode(slideshow), 3);
}

TEST_F(SlideShowEditorModuleTest, TheWellDrawsTextIconsAndCentresSmallIcons)
{
    BackgroundWell* well = editor->audioWell();
    well->setDisplayStringFromNumAudioClips(3);
    const QImage icon = well->currentFileIcon().toImage();
    EXPECT_EQ(icon.size(), QSize(well->width() - 8, well->height() - 2));
    int left = icon.width();
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) > 0)
                left = std::min(left, x);
    EXPECT_GE(left, 7) << "the text starts 7 points in";
    EXPECT_LT(left, 12);
    EXPECT_EQ(BackgroundWell::iconOrigin(QSizeF(96, 40), QSizeF(28, 30)), QPointF(34, 5));
    EXPECT_EQ(BackgroundWell::iconOrigin(QSizeF(96, 40), QSizeF(96, 20)), QPointF(0, 0)) << "as wide as the well: at the origin";
}
