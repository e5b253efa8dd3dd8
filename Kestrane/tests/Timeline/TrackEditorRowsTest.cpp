// The rows of the track editor and the time ruler, through the product's own operations: the time
// base, ruler units and labels, the ruler's click handling, the drops that the video, audio and
// subtitle rows accept, marker spacing and editing, and the export of a video stream.
#include "TimelineTestSupport.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "Timeline/VEZIAudioStreamView.h"
#include "Timeline/VEZITimeBaseHelper.h"
#include "Timeline/VEZITimescaleView.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIProjectItem.h"

#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QTest>

namespace {

class TrackEditorRows : public TimelineFixture {
protected:
    DVDOID importSound(const QString& name, int seconds, int channels)
    {
        const QString file = path(name + QStringLiteral(".wav"));
        if (!MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                                          "-ar", "48000", "-ac", QString::number(channels), "-c:a", "pcm_s16le", file}))
            return 0;
        DVDAsset* asset = MovieTestSupport::addParsedAsset(*project, file);
        drain();
        return asset ? asset->getID() : 0;
    }
    DVDOID importAC3(const QString& name, int seconds)
    {
        const QString file = path(name + QStringLiteral(".ac3"));
        if (!MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                                          "-ar", "48000", "-ac", "2", "-c:a", "ac3", "-b:a", "192k", file}))
            return 0;
        DVDAsset* asset = MovieTestSupport::addParsedAsset(*project, file);
        drain();
        return asset ? asset->getID() : 0;
    }
};

TEST(TrackEditorTimeBase, FrameBoundariesUnitsAndLabels)
{
    struct Case {
        int32_t format;
        uint64_t frame;
    } cases[] = {{kTimeCode2997, 900900}, {kTimeCode25, 1080000}, {kTimeCode24, 1125000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(VEZITimeBaseHelper::dvdTimePerFrame(c.format), c.frame);
        EXPECT_EQ(VEZITimeBaseHelper::gridDVDTimeToFrameBoundary(c.frame / 2, c.format), c.frame) << "half a frame";
        EXPECT_EQ(VEZITimeBaseHelper::gridDVDTimeToFrameBoundary(c.frame / 2 - 1, c.format), 0u);
        EXPECT_EQ(VEZITimeBaseHelper::floorDVDTimeToFrameBoundary(c.frame - 1, c.format), 0u) << "a frame less one";
        EXPECT_EQ(VEZITimeBaseHelper::floorDVDTimeToFrameBoundary(3 * c.frame + 7, c.format), 3 * c.frame);
        EXPECT_EQ(VEZITimeBaseHelper::convertFramesToDVDTime(10, c.format), 10 * c.frame);
    }
    EXPECT_EQ(VEZITimeBaseHelper::gridDVDTimeToFrameBoundary(12345, DVDTimecode::kUnknownFormat), 12345u)
        << "no frame: the time as it is";
    EXPECT_EQ(VEZITimeBaseHelper::convertSecondsToDVDTime(2, kTimeCode25), 54000000u);

    EXPECT_EQ(VEZITimeBaseHelper::rulerUnitNameForTimeCodeFormat(kTimeCode2997Drop), "Timecode 2997Drop");
    EXPECT_EQ(VEZITimeBaseHelper::rulerUnitNameForTimeCodeFormat(kTimeCode25), "Timecode 25");
    EXPECT_EQ(VEZITimeBaseHelper::rulerUnitNameForTimeCodeFormat(kTimeCode2997), "Timecode 2997");
    // Each rate counts its own seconds: 24, 30, 50 and 60 fps are not 29.97.
    EXPECT_EQ(VEZITimeBaseHelper::rulerUnitNameForTimeCodeFormat(kTimeCode24), "Timecode 24");
    EXPECT_EQ(VEZITimeBaseHelper::rulerUnitNameForTimeCodeFormat(kTimeCode30), "Timecode 30");
    EXPECT_EQ(VEZITimeBaseHelper::rulerUnitNameForTimeCodeFormat(kTimeCode50), "Timecode 25");
    for (const VEZIRulerUnit& unit : VEZITimeBaseHelper::rulerUnits()) {
        SCOPED_TRACE(unit.name.toStdString());
        EXPECT_EQ(unit.stepUpCycle, (std::vector<double>{5, 2, 3, 2}));
        EXPECT_EQ(unit.minimumLabelSpacing, 70);
        EXPECT_EQ(unit.minimumHashSpacing, 7);
        // The smallest step is one frame of the unit's rate.
        const double frame = VEZITimeBaseHelper::rulerSteps(unit).front();
        EXPECT_NEAR(1.0 / frame, unit.name == "Timecode 25" ? 25 : unit.name == "Timecode 24" ? 24 : 30, 1e-9);
    }
    EXPECT_DOUBLE_EQ(VEZITimeBaseHelper::rulerUnitNamed("Timecode 2997").pointsPerUnit, 1.001);
    EXPECT_DOUBLE_EQ(VEZITimeBaseHelper::rulerUnitNamed("Timecode 25").pointsPerUnit, 1.0);
}

// The primary row drives the ruler: units by the track's rate, points per second by the zoom, and
// labels that name the timecode of each second (a 24 fps track 1000 timecode seconds as 00:16:40:00).
TEST_F(TrackEditorRows, RulerUnitsScaleAndLabelsFollowTheTrack)
{
    VEZIVideoStreamView* row = nullptr;
    auto area = host(row, video);
    VEZITimescaleView ruler;
    row->setTimescaleView(&ruler);
    EXPECT_EQ(ruler.clientView(), row);
    EXPECT_EQ(ruler.ownerTrackID(), track);
    const int32_t format = row->timeCodeFormat();
    EXPECT_EQ(ruler.measurementUnits(), VEZITimeBaseHelper::rulerUnitNameForTimeCodeFormat(format));
    const double perSecond = 27000000.0 * ruler.unit().pointsPerUnit;
    EXPECT_NEAR(ruler.conversionFactor(), perSecond / row->scrPerPixel(), 1e-3);
    // Zooming in and out keeps the ruler on the row's scale; labels stay at least 70 points apart.
    const DVDOID picture = importPicture(QStringLiteral("still"));
    clipAt(video, picture, 0, 60 * second);
    row->zoomToFit();
    EXPECT_NEAR(ruler.conversionFactor(), perSecond / row->scrPerPixel(), 1e-3);
    EXPECT_GE(ruler.labelStep() * ruler.conversionFactor(), 70);
    EXPECT_GE(ruler.hashStep() * ruler.conversionFactor(), 7);
    row->zoomToValue(0);
    EXPECT_LT(ruler.labelStep(), 1.0) << "zoomed in, labels fall on frames";

    // A label names the timecode of its second: 1000 timecode seconds in are 00:16:40:00.
    EXPECT_EQ(row->rulerObjectValueForHashLocation(1000), QStringLiteral("00:16:40:00"));
    EXPECT_EQ(row->rulerObjectValueForHashLocation(0), QStringLiteral("00:00:00:00"));
}

// A click in the time-scale area released within 4 points posts the beginning (-1) and the end of
// play-cursor tracking and no scrubbing; a double click does nothing at all.
TEST_F(TrackEditorRows, RulerClicksPostOnlyTheTrackingNotifications)
{
    const DVDOID picture = importPicture(QStringLiteral("still"));
    clipAt(video, picture, 0, 20 * second);
    VEZIVideoStreamView* row = nullptr;
    auto area = host(row, video);
    VEZITimescaleView ruler;
    ruler.resize(600, int(VEZITimescaleView::kRulerHeight));
    row->setTimescaleView(&ruler);
    row->zoomToFit();
    const int y = int(VEZITimescaleView::kRulerHeight) - 5;
    {
        NotificationLog log({VEZIPlayCursorLocationChangedNotification, VEZIBeginTrackScrubbingNotification,
                             VEZIEndTrackScrubbingNotification});
        QTest::mousePress(&ruler, Qt::LeftButton, {}, QPoint(200, y));
        QTest::mouseMove(&ruler, QPoint(203, y));
        QTest::mouseRelease(&ruler, Qt::LeftButton, {}, QPoint(203, y));
        std::vector<Platform::Notification> fromRuler;
        for (const auto& note : log.seen)
            if (note.object == &ruler)
                fromRuler.push_back(note);
        ASSERT_EQ(fromRuler.size(), 2u);
        EXPECT_EQ(fromRuler[0].name, VEZIPlayCursorLocationChangedNotification);
        EXPECT_EQ(fromRuler[0].userInfo.value(kDVDPlayCursorLocationKey).toFloat(), -1.0f);
        EXPECT_EQ(fromRuler[1].name, VEZIPlayCursorLocationChangedNotification);
        EXPECT_NE(fromRuler[1].userInfo.value(kDVDPlayCursorLocationKey).toFloat(), -1.0f);
        for (const auto& note : log.seen)
            EXPECT_TRUE(note.name == VEZIPlayCursorLocationChangedNotification) << note.name.toStdString();
        EXPECT_NEAR(row->playCursorLocation(), 200, 1.0) << "the click moved the play cursor";
    }
    {
        // The second press of a double click arrives as a double-click event: it does nothing.
        const uint64_t cursor = row->playCursorDVDTime();
        const uint32_t markers = DVDTrackInterface(*project).getNumTrackMarkers(track);
        NotificationLog log({VEZIPlayCursorLocationChangedNotification, VEZIBeginTrackScrubbingNotification,
                             VEZIEndTrackScrubbingNotification});
        for (const QPointF at : {QPointF(400, 5), QPointF(300, y)}) {
            QMouseEvent dbl(QEvent::MouseButtonDblClick, at, ruler.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
            QApplication::sendEvent(&ruler, &dbl);
        }
        drain();
        EXPECT_TRUE(log.seen.empty());
        EXPECT_EQ(row->playCursorDVDTime(), cursor);
        EXPECT_EQ(DVDTrackInterface(*project).getNumTrackMarkers(track), markers);
    }
}

// Angles: a still on the primary row is refused where angle 1 holds video and accepted where it
// holds a picture; a picture on an angle row is refused.
TEST_F(TrackEditorRows, PrimaryAndAngleRowsCheckPicturesAgainstEachOther)
{
    DVDTrackInterface tracks(*project);
    const DVDOID movie = importMPEG2(QStringLiteral("movie"), 90);
    const DVDOID picture = importPicture(QStringLiteral("still"));
    ASSERT_TRUE(isValidOID(movie) && isValidOID(picture));
    DVDOID angle = tracks.getTrackVideoStreamID(track, 1);
    if (!isValidOID(angle))
        angle = tracks.newTrackVideoStream(track);
    ASSERT_EQ(tracks.getTrackVideoStreamIndex(track, angle), 1) << "angle 1";
    ASSERT_TRUE(isValidOID(angle));
    VEZIVideoStreamView* primaryRow = nullptr;
    VEZIVideoStreamView* angleRow = nullptr;
    auto a = host(primaryRow, video);
    auto b = host(angleRow, angle);
    ASSERT_TRUE(primaryRow->isPrimaryVideoStreamView());
    ASSERT_FALSE(angleRow->isPrimaryVideoStreamView());

    // Drag types: pictures and pairs only on the primary row.
    EXPECT_TRUE(primaryRow->canHandleDragType(eDT_GRAPHIC));
    EXPECT_TRUE(primaryRow->canHandleDragType(eDT_VIDEOAUDIOPAIR));
    EXPECT_FALSE(angleRow->canHandleDragType(eDT_GRAPHIC));
    EXPECT_FALSE(angleRow->canHandleDragType(eDT_VIDEOAUDIOPAIR));
    EXPECT_TRUE(angleRow->canHandleDragType(eDT_VIDEO));
    EXPECT_FALSE(primaryRow->canHandleDragType(eDT_AUDIO));

    // Angle 1: a picture from 0 to 10 s and a video from 10 s.
    clipAt(video, picture, 0, 10 * second);
    clipAt(video, picture, 10 * second, 10 * second);
    const DVDOID pictureAngle = clipAt(angle, picture, 0, 10 * second);
    const DVDOID movieAngle = clipAt(angle, movie, 10 * second, DVDAssetInterface(*project).getAssetDuration(movie));
    ASSERT_TRUE(isValidOID(pictureAngle) && isValidOID(movieAngle));
    ASSERT_EQ(DVDClipInterface(*project).getClipStartTime(movieAngle), 10 * second);
    ASSERT_EQ(DVDStreamInterface(*project).getStreamClipIndexAtTime(angle, 11 * second, 2), 1);
    ASSERT_EQ(DVDAssetInterface(*project).getAssetType(movie), int32_t(DVDAsset::eASSETTYPE_VIDEO));
    EXPECT_TRUE(primaryRow->checkIfAssetIsLegalAsPrimaryVideo(picture, 2 * second)) << "over the angle's picture";
    EXPECT_FALSE(primaryRow->checkIfAssetIsLegalAsPrimaryVideo(picture, 11 * second)) << "over the angle's video";
    std::unique_ptr<QMimeData> drag(dragOf(picture));
    EXPECT_FALSE(angleRow->acceptsDrag(*drag, QPointF(5, 5))) << "a picture on an angle row";
    EXPECT_FALSE(angleRow->checkIfAssetIsLegalAsAngle(picture, 0));
}

// Markers: the first clip of the primary row gets a marker at its start; a new marker needs the
// minimum chapter spacing after the previous one (10810800 units at 27027000 a second).
TEST_F(TrackEditorRows, MarkerSpacingAndTheFirstClipsMarker)
{
    DVDTrackInterface tracks(*project);
    VEZIVideoStreamView* row = nullptr;
    auto area = host(row, video);
    const DVDOID picture = importPicture(QStringLiteral("still"));
    tracks.deleteAllTrackMarkers(track, false);
    drain();
    const DVDOID first = row->addClipForAsset(picture, 0);
    drain();
    ASSERT_TRUE(isValidOID(first));
    EXPECT_EQ(lastUndoName(), QStringLiteral("Add Video Clip"));
    ASSERT_EQ(tracks.getNumTrackMarkers(track), 1u);
    EXPECT_EQ(DVDMarkerInterface(*project).getMarkerPos(tracks.getTrackMarkerID(track, 0)), 0u);
    row->addClipForAsset(picture, DVDClipInterface(*project).getClipEndTime(first));
    drain();

    const uint64_t spacing = row->minimumChapterSpacing();
    ASSERT_EQ(second, 27027000u) << "an NTSC disc";
    EXPECT_EQ(spacing, 10810800u);
    EXPECT_FALSE(row->spaceForMinChapterDurationAtTime(spacing - 1));
    EXPECT_TRUE(row->spaceForMinChapterDurationAtTime(spacing));
    uint64_t legal = 0;
    EXPECT_FALSE(row->spaceForMarker(0, 0, &legal)) << "a marker stands there";
    // Against the next marker too, and the marker itself never counts.
    const DVDOID third = row->addMarkerOfType(1, 3 * second);
    ASSERT_TRUE(isValidOID(third));
    const uint64_t at = DVDMarkerInterface(*project).getMarkerPos(third);
    EXPECT_FALSE(row->spaceForMinChapterDurationAtTime(at - spacing + 1));
    EXPECT_TRUE(row->spaceForMinChapterDurationAtTime(at - spacing));
    EXPECT_TRUE(row->spaceForMarker(third, at + 1, nullptr)) << "the marker itself is no neighbour";
    // A marker past the primary stream would play nothing: the track refuses it and the row
    // says why.
    const uint64_t past = DVDTrackInterface(*project).getPrimaryStreamLength(track) + 12345;
    const uint32_t markers = tracks.getNumTrackMarkers(track);
    EXPECT_FALSE(isValidOID(row->addMarkerOfType(0, past)));
    EXPECT_EQ(tracks.getNumTrackMarkers(track), markers);
    QMessageBox* said = nullptr;
    for (QMessageBox* box : row->window()->findChildren<QMessageBox*>())
        said = box;
    ASSERT_NE(said, nullptr) << "the row says why";
    EXPECT_EQ(said->windowTitle(), QStringLiteral("Marker not placed"));
    EXPECT_EQ(said->text(), QStringLiteral("A chapter or cell marker must lie before the end of the track's video."));
    said->close();
}

// Audio: the first file lands at 0 unless its timecode places it; a clip of another format (AC-3
// against PCM) is
// refused by the row, its own clips always match.
TEST_F(TrackEditorRows, AudioRowsPlaceTheFirstFileAndKeepOneFormat)
{
    DVDTrackInterface tracks(*project);
    const DVDOID audio = tracks.getTrackAudioStreamID(track, 0);
    const DVDOID other = tracks.getTrackAudioStreamID(track, 1);
    const DVDOID stereo = importSound(QStringLiteral("stereo"), 4, 2);
    const DVDOID mono = importAC3(QStringLiteral("other"), 4);
    ASSERT_TRUE(isValidOID(audio) && isValidOID(other) && isValidOID(stereo) && isValidOID(mono));
    clipAt(video, importPicture(QStringLiteral("still")), 0, 30 * second);
    VEZIAudioStreamView* row = nullptr;
    VEZIAudioStreamView* otherRow = nullptr;
    auto a = host(row, audio);
    auto b = host(otherRow, other);
    row->zoomToFit();
    otherRow->zoomToFit();

    std::unique_ptr<QMimeData> drag(dragOf(stereo));
    const DVDOID first = row->performDrop(*drag, QPointF(300, 10), false);
    drain();
    ASSERT_TRUE(isValidOID(first));
    EXPECT_EQ(DVDClipInterface(*project).getClipStartTime(first), 0u) << "the first file of an empty row";
    EXPECT_EQ(lastUndoName(), QStringLiteral("Add Audio Clip"));
    const DVDOID later = row->performDrop(*drag, QPointF(300, 10), false);
    drain();
    ASSERT_TRUE(isValidOID(later));
    EXPECT_GT(DVDClipInterface(*project).getClipStartTime(later), 0u) << "later files land where dropped";
    // Without a recorded timecode the default stands.
    EXPECT_EQ(row->constrainAssetToSMPTETime(stereo, 777), 777u);

    const DVDOID monoClip = clipAt(other, mono, 0, 2 * second);
    ASSERT_TRUE(isValidOID(monoClip));
    EXPECT_TRUE(row->checkIfClipMatchesExistingClips(first, 5 * second)) << "within its own stream";
    EXPECT_FALSE(row->checkIfClipMatchesExistingClips(monoClip, 20 * second)) << "an AC-3 clip onto PCM";
    EXPECT_FALSE(otherRow->checkIfClipMatchesExistingClips(first, 10 * second)) << "a PCM clip onto AC-3";
    std::unique_ptr<QMimeData> monoDrag(dragOf(mono));
    EXPECT_FALSE(row->acceptsDrag(*monoDrag, QPointF(500, 10)));
}

// Subtitles: a picture on empty row space makes a clip ("Add Subtitle Clip"); on a clip it becomes
// that clip's image ("Set Subtitle Image"), one undo step that undo takes back.
TEST_F(TrackEditorRows, PicturesOnSubtitleRows)
{
    DVDTrackInterface tracks(*project);
    const DVDOID subtitles = tracks.getTrackSubtitleStreamID(track, 0);
    ASSERT_TRUE(isValidOID(subtitles));
    clipAt(video, importPicture(QStringLiteral("still")), 0, 30 * second);
    const DVDOID first = importPicture(QStringLiteral("first"), Qt::red);
    const DVDOID replacement = importPicture(QStringLiteral("second"), Qt::blue);
    VEZISubtitleStreamView* row = nullptr;
    auto area = host(row, subtitles);
    row->zoomToFit();
    EXPECT_TRUE(row->canHandleDragType(eDT_GRAPHIC));
    EXPECT_FALSE(row->canHandleDragType(eDT_VIDEO));

    std::unique_ptr<QMimeData> drag(dragOf(first));
    const DVDOID clip = row->performDrop(*drag, QPointF(row->convertDVDTimeToPixel(2 * second), 10), false);
    drain();
    ASSERT_TRUE(isValidOID(clip));
    EXPECT_EQ(lastUndoName(), QStringLiteral("Add Subtitle Clip"));
    DVDSubtitlePropInterface props(*project);
    const DVDOID info = DVDClipInterface(*project).getClipSubtitlePropID(clip);
    EXPECT_EQ(props.getSubPropBitmapFileName(info), DVDAssetInterface(*project).getAssetFileName(first));
    const uint32_t clips = DVDStreamInterface(*project).getNumStreamClips(subtitles);

    std::unique_ptr<QMimeData> replacementDrag(dragOf(replacement));
    const QPointF onClip(row->convertDVDTimeToPixel(DVDClipInterface(*project).getClipStartTime(clip) + 1000000), 10);
    ASSERT_TRUE(row->acceptsDrag(*replacementDrag, onClip));
    EXPECT_EQ(row->performDrop(*replacementDrag, onClip, false), clip);
    drain();
    EXPECT_EQ(DVDStreamInterface(*project).getNumStreamClips(subtitles), clips) << "no new clip";
    EXPECT_EQ(props.getSubPropBitmapFileName(info), DVDAssetInterface(*project).getAssetFileName(replacement));
    EXPECT_EQ(lastUndoName(), QStringLiteral("Set Subtitle Image"));
    project->getUndoManager()->getKorrelUndoManager()->undo();
    drain();
    EXPECT_EQ(props.getSubPropBitmapFileName(info), DVDAssetInterface(*project).getAssetFileName(first));

    // A double click on the clip shows it in the viewer; on empty space it adds a clip first.
    gCachedPlayCursor = 0;
    row->doubleClickAtPoint(onClip, {});
    drain();
    EXPECT_EQ(DVDStreamInterface(*project).getNumStreamClips(subtitles), clips);
    row->doubleClickAtPoint(QPointF(row->convertDVDTimeToPixel(20 * second), 10), {});
    drain();
    EXPECT_EQ(DVDStreamInterface(*project).getNumStreamClips(subtitles), clips + 1);
    // A head trimmed before 0 stops at 0.
    row->resizeMediaClipHead(clip, -5);
    drain();
    EXPECT_EQ(DVDClipInterface(*project).getClipStartTime(clip), 0u);
}

// Export: the stream becomes "<name>.mpg" that ffprobe reads as MPEG-2 video of the stream's
// length; stills disable it.
TEST_F(TrackEditorRows, VideoStreamExportsToAnMPEGFile)
{
    const DVDOID movie = importMPEG2(QStringLiteral("movie"), 90);
    ASSERT_TRUE(isValidOID(movie));
    VEZIVideoStreamView* row = nullptr;
    auto area = host(row, video);
    EXPECT_FALSE(row->canExportMPEGFile()) << "an empty stream";
    const DVDOID clip = clipAt(video, movie, 0, DVDAssetInterface(*project).getAssetDuration(movie));
    ASSERT_TRUE(isValidOID(clip));
    ASSERT_TRUE(row->canExportMPEGFile());
    const QString file = path(MethodsFromInterfaceLayer(*project).getPropertyName(video) + QStringLiteral(".mpg"));
    ASSERT_TRUE(row->saveStreamToMPEGFilePath(file));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".partial")));
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                            "stream=codec_name,nb_read_frames,r_frame_rate", "-of", "default=nw=1", file});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("codec_name=mpeg2video"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("r_frame_rate=30000/1001"))) << out.toStdString();
    // The stream's length: its 90 frames at 29.97 a second (an elementary stream states no duration).
    const QRegularExpressionMatch frames = QRegularExpression(QStringLiteral("nb_read_frames=([0-9]+)")).match(out);
    ASSERT_TRUE(frames.hasMatch()) << out.toStdString();
    EXPECT_EQ(frames.captured(1).toInt(), 90);
    EXPECT_EQ(uint64_t(frames.captured(1).toInt()) * 900900,
              DVDTrackInterface(*project).getPrimaryStreamLength(track));

    // A failed export answers so and leaves nothing behind.
    const QString blocked = path(QStringLiteral("missing-folder/out.mpg"));
    EXPECT_FALSE(row->saveStreamToMPEGFilePath(blocked));
    EXPECT_FALSE(QFile::exists(blocked + QStringLiteral(".partial")));

    clipAt(video, importPicture(QStringLiteral("still")), DVDClipInterface(*project).getClipEndTime(clip), 5 * second);
    EXPECT_FALSE(row->canExportMPEGFile()) << "a still in the stream";
}

// An H.264 movie as the first clip disables the export (its video is not MPEG-2).
TEST_F(TrackEditorRows, ExportIsDisabledForAnH264FirstClip)
{
    ASSERT_TRUE(DVDDiskInterface(*project).setDVDStandardVersion(2)); // H.264 movies need an HD DVD project
    drain();
    const QString file = path(QStringLiteral("avc.mp4"));
    ASSERT_TRUE(MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", "testsrc=s=1920x1080:r=30000/1001", "-frames:v", "8",
                                             "-an", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                                             "-x264-params", "keyint=8:min-keyint=8:scenecut=0", "-bf", "2", file}));
    DVDAsset* movie = MovieTestSupport::addParsedAsset(*project, file);
    ASSERT_NE(movie, nullptr);
    drain();
    const DVDOID stream = DVDTrackInterface(*project).getTrackVideoStreamID(track, 0);
    const DVDOID clip = clipAt(stream, movie->getID(), 0, DVDAssetInterface(*project).getAssetDuration(movie->getID()));
    ASSERT_TRUE(isValidOID(clip)) << "the movie is on the stream";
    VEZIVideoStreamView* row = nullptr;
    auto area = host(row, stream);
    EXPECT_FALSE(row->canExportMPEGFile());
}

// The chapters embedded in an MPEG-2 file land on the track at the clip's start; a clip cut short at
// its tail leaves out the chapters past its end (they would fall on later clips); kept chapters stand
// on a group of pictures.
TEST_F(TrackEditorRows, EmbeddedChaptersOfATailTrimmedClip)
{
    const QString plain = path(QStringLiteral("plain.m2v"));
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(plain, 90));
    QFile in(plain);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const qsizetype gop = bytes.indexOf(QByteArray("\0\0\1\xB8", 4));
    ASSERT_GT(gop, 0);
    // Chapters at 0, 1 s and 2.5 s.
    const QString file = path(QStringLiteral("chapters.m2v"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(gop) + QByteArray("\0\0\1\xB2", 4) +
              QByteArray("KAVRO_MARKER_INFO 1.0\n3\n0 0 7 Opening\n30 90090 3 One\n75 225225 4 Late\n") +
              bytes.mid(gop));
    out.close();
    DVDAsset* movie = MovieTestSupport::addParsedAsset(*project, file);
    ASSERT_NE(movie, nullptr);
    drain();
    const DVDOID clip = clipAt(video, movie->getID(), 0, 60 * 900900); // the first two seconds
    ASSERT_TRUE(isValidOID(clip));
    VEZIVideoStreamView* row = nullptr;
    auto area = host(row, video);
    bool cancelled = true;
    const VEZIMarkerImportMetrics metrics = row->_applyEmbeddedMarkersFromClipOID(clip, &cancelled);
    drain();
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(metrics.found, 3);
    EXPECT_EQ(metrics.omitted, 1) << "the one past the clip's end";
    DVDTrackInterface tracks(*project);
    DVDMarkerInterface markers(*project);
    const uint64_t end = DVDClipInterface(*project).getClipEndTime(clip);
    for (const DVDOID marker : tracks.getTrackMarkerArray(track)) {
        SCOPED_TRACE(markers.getMarkerName(marker).toStdString());
        EXPECT_LT(markers.getMarkerPos(marker), end) << "no chapter past the clip";
        EXPECT_NE(markers.getMarkerName(marker), QStringLiteral("Late"));
    }
    const int32_t one = tracks.getTrackMarkerIndexAtTime(track, 27027000, 0);
    ASSERT_GE(one, 0);
    EXPECT_EQ(markers.getMarkerName(tracks.getTrackMarkerID(track, uint32_t(one))), QStringLiteral("One"));
    EXPECT_NEAR(double(markers.getMarkerPos(tracks.getTrackMarkerID(track, uint32_t(one)))), 27027000.0, 15 * 900900.0)
        << "on a group of pictures near 1 s";
}

} // namespace
