// Widescreen in the simulator, in the running program: after a 16:9 first launch the new menu and a
// track holding a 16:9 movie are 16:9 letterbox. Simulated on the simulator's default set (4:3
// pan-scan), each shows letterboxed: black bands above and below, the picture 16:9 wide in between;
// on the 16:9 set it fills the picture. The picture is a flat colour (the menus' background colour, a
// white movie), so the measure is where the colour is, not what a font draws. A slideshow's photos
// keep their shape there as the disc's stills hold them. A phone's turned movie and an EXIF-turned photo
// show upright in the viewer and the simulator.
#include "ProgramWindowFixture.h"
#include "../../Platform/tests/Media/ExifJpeg.h"

#include "Application/VEZIAppDelegate.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "SimulatorModule/SimulatorModule.h"
#include "SimulatorModule/SimulatorOutputViews.h"
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"
#include "Timeline/VEZIProjectTimelineEditorModule.h"
#include "Viewer/QAVPreviewSubmodule.h"
#include "Viewer/VEZIPreviewView.h"
#include "Viewer/VEZIProjectPreviewModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <map>
#include <string>

namespace {

class ProgramSimulatorShape : public ProgramWindowFixture {
protected:
    int firstLaunchPictureShape() const override { return 1; }
};

// Where a picture of a flat colour shows in a grab of the simulator's view: the rows and columns
// through the middle whose pixels are near the colour.
struct PictureArea {
    int top = -1, bottom = -1, left = -1, right = -1; // inclusive; -1 when the colour is nowhere
    int height() const { return top < 0 ? 0 : bottom - top + 1; }
    int width() const { return left < 0 ? 0 : right - left + 1; }
};

bool near(QRgb pixel, QRgb colour)
{
    return std::abs(qRed(pixel) - qRed(colour)) < 24 && std::abs(qGreen(pixel) - qGreen(colour)) < 24 &&
           std::abs(qBlue(pixel) - qBlue(colour)) < 24;
}

bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 12 && qGreen(pixel) < 12 && qBlue(pixel) < 12;
}

PictureArea pictureArea(const QImage& grab, QRgb colour)
{
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    PictureArea area;
    const int midX = image.width() / 2, midY = image.height() / 2;
    for (int y = 0; y < image.height(); ++y)
        if (near(image.pixel(midX, y), colour)) {
            if (area.top < 0)
                area.top = y;
            area.bottom = y;
        }
    for (int x = 0; x < image.width(); ++x)
        if (near(image.pixel(x, midY), colour)) {
            if (area.left < 0)
                area.left = x;
            area.right = x;
        }
    return area;
}

// Whether the band of rows [from, to) is black across the middle column and a quarter in.
bool blackRows(const QImage& grab, int from, int to)
{
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    for (int y = std::max(0, from); y < std::min(image.height(), to); ++y)
        for (int x : {image.width() / 4, image.width() / 2, 3 * image.width() / 4})
            if (!isBlack(image.pixel(x, y)))
                return false;
    return true;
}

// Opens Project > Simulate on the object, waits until the view that plays shows the colour, runs the
// check inside the running window and closes it as the user does.
void simulate(VEZIProjectDocument& document, DVDOID oid, bool video,
              const std::function<void(SimulatorModule&, QWidget& view)>& check)
{
    bool checked = false;
    // Looked for from the simulator's own event loop, however long its start takes (a wait nested in an
    // event its start handles would hold that start up).
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        SimulatorModule* module = SimulatorModule::runningModule();
        QWidget* view = !module ? nullptr : video ? static_cast<QWidget*>(module->videoView()) : module->menuView();
        if (!view || !view->isVisible())
            return;
        watch.stop();
        check(*module, *view);
        checked = true;
        module->window()->close();
    });
    watch.start(50);
    EXPECT_TRUE(SimulatorModule::simulateItemWithOID(oid, &document));
    watch.stop();
    EXPECT_TRUE(checked) << "the simulator showed no view";
}

// The grab once the view's picture shows the colour (the first pictures of a view may be empty).
QImage grabShowing(QWidget& view, QRgb colour)
{
    QImage shot;
    programWaitFor([&] {
        shot = view.grab().toImage();
        return pictureArea(shot, colour).height() > shot.height() / 4;
    });
    return shot;
}

// A 4:3 set shows a 16:9 picture letterboxed: its full width, 9/16 of it high, centred, black above
// and below; a 16:9 set shows it whole.
void expectLetterboxed(const QImage& shot, QRgb colour, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_FALSE(shot.isNull());
    const PictureArea area = pictureArea(shot, colour);
    const double expected = shot.width() * 9.0 / 16.0;
    EXPECT_NEAR(area.height(), expected, 3) << "a 16:9 picture's height on a 4:3 set, " << shot.width() << " x "
                                            << shot.height();
    EXPECT_NEAR(area.width(), shot.width(), 3);
    const int band = int((shot.height() - expected) / 2);
    EXPECT_NEAR(area.top, band, 3) << "centred";
    EXPECT_TRUE(blackRows(shot, 0, band - 2)) << "black above";
    EXPECT_TRUE(blackRows(shot, shot.height() - band + 2, shot.height())) << "black below";
}

void expectWhole(const QImage& shot, QRgb colour, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_FALSE(shot.isNull());
    const PictureArea area = pictureArea(shot, colour);
    EXPECT_NEAR(area.height(), shot.height(), 3) << "a 16:9 picture on a 16:9 set";
    EXPECT_NEAR(area.width(), shot.width(), 3);
    EXPECT_NEAR(double(shot.width()) / shot.height(), 16.0 / 9.0, 0.02) << "the 16:9 set's picture";
}

// The display-mode pop-up's item for the mode (0 4:3 pan-scan, 1 4:3 letterbox, 2 16:9).
int displayModeIndex(SimulatorModule& module, int mode)
{
    return module.displayModePopUpButton()->findData(mode);
}

// Simulates the 16:9 content (the menu's view or the video's) on the default 4:3 set, where it is
// letterboxed, and on the 16:9 set, where it fills the picture; the grabs are saved by name.
void expectOnBothSets(VEZIProjectDocument& document, DVDOID oid, bool video, QRgb colour, const QString& name)
{
    simulate(document, oid, video, [&](SimulatorModule& module, QWidget& view) {
        EXPECT_EQ(module.displayModePopUpButton()->currentData().toInt(), 0) << "the default set is 4:3 pan-scan";
        const QImage onFourByThree = grabShowing(view, colour);
        onFourByThree.save(programTestOutputFolder() + QStringLiteral("/simulator-wide-%1-4x3.png").arg(name));
        expectLetterboxed(onFourByThree, colour, qPrintable(name + QStringLiteral(" on a 4:3 set")));

        module.setSimulatorDisplayMode(displayModeIndex(module, 2));
        programRunUntilIdle();
        QImage onWide;
        programWaitFor([&] {
            onWide = view.grab().toImage();
            return pictureArea(onWide, colour).height() > onWide.height() - 4;
        });
        onWide.save(programTestOutputFolder() + QStringLiteral("/simulator-wide-%1-16x9.png").arg(name));
        expectWhole(onWide, colour, qPrintable(name + QStringLiteral(" on a 16:9 set")));
        module.setSimulatorDisplayMode(displayModeIndex(module, 0));
    });
}

} // namespace

TEST_F(ProgramSimulatorShape, AWidescreenMenuAndTitleAreLetterboxedOnAFourByThreeSet)
{
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDMenuInterface menus(project);
    DVDTrackInterface tracks(project);
    disc.setNTSC(1);
    ASSERT_GE(disc.getNumDiskMenus(), 1u);
    const DVDOID menu = disc.getDiskMenuID(0);
    ASSERT_EQ(menus.getMenuAspectRatio(menu), 1) << "a 16:9 first launch makes a 16:9 letterbox menu";
    // The menu's picture is the menus' default background colour, white here.
    VEZIUserPreferences().setMenuDefaultBackgroundColor(VEZIColor::fromRGB255(250, 250, 250));
    programRunUntilIdle();
    const QRgb white = qRgb(250, 250, 250);

    expectOnBothSets(*document, menu, false, white, QStringLiteral("menu"));

    // A white 16:9 movie on the track: the title is 16:9 letterbox.
    const QString movie = home.filePath(QStringLiteral("wide.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0xfafafa:size=320x180:rate=30000/1001",
                                            "-frames:v", "60", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                            "yuv420p", movie});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    const DVDOID video = importFile(movie);
    ASSERT_TRUE(isValidOID(video));
    const DVDOID track = tracks.getDiskTrackID(0);
    if (tracks.getNumTrackVideoStreams(track, false) == 0)
        tracks.createEmptyStreamsForTrack(track);
    tracks.PopulateTrackWithVideoAsset(track, video, true, false);
    programRunUntilIdle();
    ASSERT_EQ(tracks.getTrackAspectRatio(track), 1) << "the 16:9 movie's track is 16:9 letterbox";

    expectOnBothSets(*document, track, true, white, QStringLiteral("title"));
    document->setDocumentEdited(false);
}

// A slideshow's photo plays in the simulator at its shape, as the disc's still holds it: a 3:1
// panorama and a square photo (a flat colour on the black slide background) in NTSC and PAL, 4:3 and
// 16:9 slideshows, each simulated on the set that shows the slideshow's picture whole.
TEST_F(ProgramSimulatorShape, ASlideshowsPhotosKeepTheirShape)
{
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDTrackInterface tracks(project);
    VEZIUserPreferences().setSlideShowDefaultBackgroundColor(VEZIColor::fromRGB255(0, 0, 0));
    const QRgb colour = qRgb(230, 200, 40);
    const struct {
        const char* name;
        int width, height;
    } photos[] = {{"panorama", 1800, 600}, {"square", 800, 800}};
    std::map<std::string, DVDOID> assets;
    for (const auto& photo : photos) {
        QImage image(photo.width, photo.height, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = home.filePath(QString::fromLatin1(photo.name) + QStringLiteral(".png"));
        ASSERT_TRUE(image.save(file));
        assets[photo.name] = importFile(file);
        ASSERT_TRUE(isValidOID(assets[photo.name])) << photo.name;
    }
    const struct {
        const char* name;
        bool ntsc, wide;
    } discs[] = {{"NTSC 4:3", true, false}, {"NTSC 16:9", true, true}, {"PAL 4:3", false, false}, {"PAL 16:9", false, true}};
    for (const auto& kind : discs) {
        disc.setNTSC(kind.ntsc ? 1 : 0);
        programRunUntilIdle();
        for (const auto& photo : photos) {
            const QString name = QStringLiteral("%1 %2").arg(QString::fromLatin1(kind.name), QString::fromLatin1(photo.name));
            SCOPED_TRACE(qPrintable(name));
            const DVDOID slideshow = disc.newTrack(~0u, true);
            ASSERT_TRUE(isValidOID(slideshow));
            tracks.createEmptyStreamsForTrack(slideshow);
            ASSERT_TRUE(isValidOID(tracks.newSlideshowClip(slideshow, assets[photo.name], 0)));
            ASSERT_TRUE(tracks.setTrackAspectRatio(slideshow, kind.wide ? 1 : 0));
            programRunUntilIdle();
            simulate(*document, slideshow, true, [&](SimulatorModule& module, QWidget& view) {
                if (kind.wide) {
                    module.setSimulatorDisplayMode(displayModeIndex(module, 2));
                    programRunUntilIdle();
                }
                QImage shot;
                programWaitFor([&] {
                    shot = view.grab().toImage();
                    const PictureArea area = pictureArea(shot, colour);
                    return area.height() > shot.height() / 5 && area.width() > shot.width() / 5;
                });
                shot.save(programTestOutputFolder() + QStringLiteral("/simulator-slide-%1.png").arg(name).replace(' ', '-').replace(':', 'x'));
                ASSERT_FALSE(shot.isNull());
                EXPECT_NEAR(double(shot.width()) / shot.height(), kind.wide ? 16.0 / 9.0 : 4.0 / 3.0, 0.02)
                    << "the set shows the slideshow's picture whole";
                // The box the disc's still holds the photo in (its frame's pixel shape, which ffmpeg
                // reads on the built disc in the slideshow build tests), as the set shows the frame.
                const QSizeF frame(720, kind.ntsc ? 480 : 576);
                const QRectF box = DVDAssetInterface::scaledPictureRect(QSizeF(photo.width, photo.height), frame,
                                                                        false, kind.wide, kind.ntsc, 720);
                const double width = box.width() * shot.width() / frame.width();
                const double height = box.height() * shot.height() / frame.height();
                const PictureArea area = pictureArea(shot, colour);
                EXPECT_NEAR(area.width(), width, 3) << area.width() << " x " << area.height();
                EXPECT_NEAR(area.height(), height, 3) << area.width() << " x " << area.height();
                const double shape = double(photo.width) / photo.height;
                EXPECT_NEAR(double(area.width()) / area.height() / shape, 1.0, 0.025) << "the photo's own shape";
                if (box.height() < frame.height() - 2) // bars above and below
                    EXPECT_TRUE(blackRows(shot, 0, area.top - 2) && blackRows(shot, area.bottom + 3, shot.height()))
                        << "black above and below";
                if (kind.wide)
                    module.setSimulatorDisplayMode(displayModeIndex(module, 0));
            });
        }
    }
    document->setDocumentEdited(false);
}

// ---- Turned pictures ----
// A phone's portrait movie (stored landscape, its display matrix turning it a quarter clockwise) and a
// portrait photo (stored landscape, EXIF orientation 6) are shown upright wherever the program shows
// them: in the viewer and in the simulator as on the disc. Each shows, upright, a red top half over a
// blue bottom half, so the picture as stored (red left, blue right, landscape) and a turn the wrong way
// (blue over red) both show; in the 4:3 frame the portrait picture is pillarboxed in black.
namespace {

class ProgramTurnedPicture : public ProgramWindowFixture {};

bool isRed(QRgb p) { return qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90; }
bool isBlue(QRgb p) { return qBlue(p) > 150 && qRed(p) < 90 && qGreen(p) < 90; }

// What a picture of the 4:3 frame (within `area` of the image) shows along its middle row and column.
struct TurnedLayout {
    double width = 0;       // the share of the frame's width that is not black, along the middle row
    double height = 0;      // the same down the middle column
    bool redOverBlue = false; // red a quarter down the middle column, blue three quarters down
    bool blackSides = false;  // black an eighth in from either side
};

TurnedLayout turnedLayout(const QImage& grab, QRect area)
{
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    area = area.intersected(image.rect());
    TurnedLayout layout;
    if (area.isEmpty())
        return layout;
    const int midX = area.center().x(), midY = area.center().y();
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        if (!isBlack(image.pixel(x, midY))) {
            left = left < 0 ? x : left;
            right = x;
        }
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (!isBlack(image.pixel(midX, y))) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    layout.width = left < 0 ? 0 : double(right - left + 1) / area.width();
    layout.height = top < 0 ? 0 : double(bottom - top + 1) / area.height();
    layout.redOverBlue = isRed(image.pixel(midX, area.top() + area.height() / 4)) &&
                         isBlue(image.pixel(midX, area.top() + 3 * area.height() / 4));
    layout.blackSides = isBlack(image.pixel(area.left() + area.width() / 8, midY)) &&
                        isBlack(image.pixel(area.right() - area.width() / 8, midY));
    return layout;
}

// Whether the picture shows the red or blue content anywhere along the rows a quarter and three
// quarters down (it is drawn, turned or not).
bool showsContent(const QImage& grab, QRect area)
{
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    area = area.intersected(image.rect());
    for (int y : {area.top() + area.height() / 4, area.top() + 3 * area.height() / 4})
        for (int x = area.left(); x <= area.right(); ++x)
            if (isRed(image.pixel(x, y)) || isBlue(image.pixel(x, y)))
                return true;
    return false;
}

// The picture `read` gives once it shows the content and has held still for three reads running (the
// first pictures of a view may be empty or a moment old); null when it never did within a minute.
QImage settledPicture(const std::function<QImage()>& read, const std::function<bool(const QImage&)>& shows)
{
    QImage picture, last;
    int alike = 0;
    const bool settled = programWaitFor([&] {
        picture = read();
        alike = !picture.isNull() && picture == last ? alike + 1 : 0;
        last = picture;
        return alike >= 3 && shows(picture);
    }, 60000);
    if (!settled && !picture.isNull()) // what it showed instead, to look at
        picture.save(programTestOutputFolder() + QStringLiteral("/turned-unsettled.png"));
    return settled ? picture : QImage();
}

void expectUpright(const QImage& shot, QRect area, double width, const QString& name)
{
    SCOPED_TRACE(qPrintable(name));
    ASSERT_FALSE(shot.isNull());
    shot.save(programTestOutputFolder() + QStringLiteral("/turned-%1.png").arg(name).replace(' ', '-'));
    const TurnedLayout layout = turnedLayout(shot, area);
    EXPECT_NEAR(layout.width, width, 0.025) << "the portrait picture's width in the 4:3 frame";
    EXPECT_NEAR(layout.height, 1.0, 0.02) << "the portrait picture's full height";
    EXPECT_TRUE(layout.redOverBlue) << "shown upright: red over blue";
    EXPECT_TRUE(layout.blackSides) << "pillarboxed";
}

// Where the frame is in a read-back of the viewer: the rows and columns through the middle that are not
// the view's own background around it (the colour of its corner).
QRect frameIn(const QImage& read)
{
    if (read.isNull())
        return {};
    const QRgb around = read.pixel(0, 0);
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int x = 0; x < read.width(); ++x)
        if (read.pixel(x, read.height() / 2) != around) {
            left = left < 0 ? x : left;
            right = x;
        }
    for (int y = 0; y < read.height(); ++y)
        if (read.pixel(read.width() / 2, y) != around) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    return left < 0 || top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The viewer's picture of the object as the window shows it once its editor is open (a track's at the
// play cursor put at `time`, a slideshow's as it plays), read back once it shows the content and holds
// still; the picture's rectangle in it goes to `area`.
QImage viewerPicture(VEZIProjectWorkspaceModule& workspace, VEZIProjectDocument& document, DVDOID oid, bool slideshow,
                     uint64_t time, QRect& area)
{
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(
        QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, &document, false));
    if (!viewer || !viewer->previewSubmodule()) {
        ADD_FAILURE() << "no viewer";
        return {};
    }
    if (slideshow) {
        auto* editor = dynamic_cast<VEZIProjectSlideShowEditorModule*>(
            workspace.moduleWithClass(VEZIProjectSlideShowEditorModuleClassName, true));
        if (!editor || !programWaitFor([&] { return editor->view()->isVisible(); })) {
            ADD_FAILURE() << "no slideshow editor";
            return {};
        }
        editor->togglePlayStop(false);
        EXPECT_TRUE(programWaitFor([&] { return viewer->isPlaying(); })) << "the viewer plays the slideshow";
    } else {
        auto* editor = dynamic_cast<VEZIProjectTimelineEditorModule*>(
            workspace.moduleWithClass(VEZIProjectTimelineEditorModuleClassName));
        if (!editor || !programWaitFor([&] { return editor->isViewLoaded() && editor->view()->isVisible(); })) {
            ADD_FAILURE() << "no track editor";
            return {};
        }
        editor->_acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(time);
    }
    EXPECT_TRUE(programWaitFor([&] { return viewer->shownObject() == oid; })) << "the viewer shows the object";
    VEZIPreviewView* view = viewer->previewSubmodule()->previewView();
    const QImage picture = settledPicture(
        [&] {
            const QImage read = view->readFrameBuffer().convertToFormat(QImage::Format_RGB32);
            area = frameIn(read);
            return read;
        },
        [&](const QImage& read) { return showsContent(read, area); });
    EXPECT_FALSE(picture.isNull()) << "the viewer shows the picture";
    if (slideshow && viewer->isPlaying())
        viewer->pause();
    programRunUntilIdle();
    return picture;
}

// The simulator's picture of the title or slideshow, once it shows the content and holds still.
void expectUprightInTheSimulator(VEZIProjectDocument& document, DVDOID oid, double width, const QString& name)
{
    simulate(document, oid, true, [&](SimulatorModule& module, QWidget& view) {
        EXPECT_EQ(module.displayModePopUpButton()->currentData().toInt(), 0) << "the default set is 4:3";
        const QImage shot = settledPicture([&] { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); },
                                           [&](const QImage& read) { return showsContent(read, read.rect()); });
        EXPECT_FALSE(shot.isNull()) << "the simulator shows the picture";
        expectUpright(shot, shot.rect(), width, name + QStringLiteral(" in the simulator"));
    });
}

} // namespace

TEST_F(ProgramTurnedPicture, APhonesPortraitMovieShowsUprightInTheViewerAndTheSimulator)
{
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDTrackInterface tracks(project);
    disc.setNTSC(1);
    programRunUntilIdle();
    // Stored 320 x 180, red left and blue right; the matrix (ffprobe: -90) turns it a quarter clockwise
    // to a 180 x 320 picture, red over blue. The tag is written by a stream copy (an encode leaves it).
    const QString plain = home.filePath(QStringLiteral("plain.mp4")), movie = home.filePath(QStringLiteral("portrait.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:size=320x180:rate=30000/1001", "-vf",
                  "drawbox=x=160:y=0:w=160:h=180:color=blue:t=fill", "-frames:v", "30", "-c:v", "libx264", "-preset",
                  "ultrafast", "-pix_fmt", "yuv420p", plain});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=270", movie});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    const DVDOID video = importFile(movie);
    ASSERT_TRUE(isValidOID(video));
    const DVDOID track = populateFirstTrack(video);
    ASSERT_TRUE(tracks.setTrackAspectRatio(track, 0));
    programRunUntilIdle();
    // A 9:16 picture in the 4:3 frame: 27/64 of its width.
    const double width = (9.0 / 16.0) / (4.0 / 3.0);

    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(track));
    QRect area;
    const QImage viewed = viewerPicture(*workspace, *document, track, false, DVDDiskInterface(project).getDVDTimePerSecond() / 2, area);
    expectUpright(viewed, area, width, QStringLiteral("movie in the viewer"));

    expectUprightInTheSimulator(*document, track, width, QStringLiteral("movie"));
    document->setDocumentEdited(false);
}

TEST_F(ProgramTurnedPicture, AnExifTurnedPhotoShowsUprightInTheViewerAndTheSimulator)
{
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDTrackInterface tracks(project);
    disc.setNTSC(1);
    VEZIUserPreferences().setSlideShowDefaultBackgroundColor(VEZIColor::fromRGB255(0, 0, 0));
    programRunUntilIdle();
    // Stored 800 x 600, red left and blue right, orientation 6: shown 600 x 800, red over blue.
    QImage stored(800, 600, QImage::Format_RGB32);
    stored.fill(Qt::red);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = stored.width() / 2; x < stored.width(); ++x)
            stored.setPixel(x, y, qRgb(0, 0, 255));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(stored.save(&buffer, "jpeg", 95));
    }
    const QString photo = home.filePath(QStringLiteral("portrait.jpg"));
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = jpegWithExifOrientation(jpeg, 6);
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    const DVDOID asset = importFile(photo);
    ASSERT_TRUE(isValidOID(asset));
    const DVDOID slideshow = disc.newTrack(~0u, true);
    ASSERT_TRUE(isValidOID(slideshow));
    tracks.createEmptyStreamsForTrack(slideshow);
    ASSERT_TRUE(isValidOID(tracks.newSlideshowClip(slideshow, asset, 0)));
    ASSERT_TRUE(tracks.setTrackAspectRatio(slideshow, 0));
    programRunUntilIdle();
    // The box the disc's still holds the 3:4 photo in, as a share of the frame's width.
    const QRectF box = DVDAssetInterface::scaledPictureRect(QSizeF(600, 800), QSizeF(720, 480), false, false, true, 720);
    const double width = box.width() / 720.0;

    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(slideshow));
    QRect area;
    const QImage viewed = viewerPicture(*workspace, *document, slideshow, true, 0, area);
    expectUpright(viewed, area, width, QStringLiteral("photo in the viewer"));

    expectUprightInTheSimulator(*document, slideshow, width, QStringLiteral("photo"));
    document->setDocumentEdited(false);
}
