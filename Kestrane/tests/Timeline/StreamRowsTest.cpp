// The track editor's stream rows without a window: time and pixels, zoom, the metrics, the columns
// made from a prototype, the timeline marker's value and state, what a row draws (merged clips,
// labels, the play cursor) and the notifications it posts for its stream.
#include "Runtime/NotificationCenter.h"
#include "TimelineTestSupport.h"

#include "Timeline/QAVStreamColumn.h"
#include "Timeline/QAVXHIMetricsHelper.h"
#include "Timeline/VEZISubViewContainer.h"
#include "../../../Tarnel/tests/support/RecordingAssertionHandler.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIProjectDocument.h"

#include <QFile>
#include <QLabel>
#include <cmath>

namespace {

// ---- Time and pixels ----

class StreamRowGeometry : public TimelineFixture {
protected:
    // A row of an NTSC track at the scale of an unzoomable (empty) track: a thirtieth of a frame.
    HostedRow ntscRow(int width = 200)
    {
        DVDDiskInterface disc(*project);
        if (!disc.isNTSC())
            disc.setNTSC(1);
        drain();
        auto view = row(video, width);
        view->zoomToWidth(100);
        return view;
    }
};

TEST_F(StreamRowGeometry, TimesRoundToPixelsAndPixelsTruncateToTimes)
{
    auto view = ntscRow();
    ASSERT_EQ(view->scrPerFrame(), 900900u);
    ASSERT_EQ(view->scrPerPixel(), 30030.0);
    const struct {
        uint64_t time;
        double pixel;
    } toPixel[] = {{0, 0}, {30030, 1}, {45045, 2} /* 1.5, ties to even */, {75075, 2} /* 2.5 */, {60059, 2}};
    for (const auto& c : toPixel)
        EXPECT_EQ(view->convertDVDTimeToPixel(c.time), c.pixel) << c.time;

    const struct {
        double pixel;
        uint64_t time;
    } toTime[] = {{-3, 0}, {0, 0}, {std::nan(""), 0}, {1, 30030}, {1.99, uint64_t(1.99 * 30030.0)}, {1e20, ~0ull}};
    for (const auto& c : toTime)
        EXPECT_EQ(view->convertPixelToDVDTime(c.pixel), c.time) << c.pixel;

    // Ranges: a rectangle at x = 0.3 starts at time 0; an open duration reaches the right edge;
    // an empty clip stays empty, a one-unit clip gets its last pixel column.
    EXPECT_EQ(view->convertRectToDVDRange(QRectF(0.3, 0, 10, 5)).location, 0u);
    EXPECT_EQ(view->convertRectToDVDRange(QRectF(2, 0, 3, 5)), (VEZIDVDRange{45045, 90090}));
    EXPECT_EQ(view->convertDVDRangeToRect({30030, ~0ull}), QRectF(1, 0, 199, 38));
    EXPECT_EQ(view->getMediaClipRectFromStartTime(60060, 60060).width(), 0);
    EXPECT_EQ(view->getMediaClipRectFromStartTime(60060, 60061).width(), 1);
    // Adjacent clips meet at a common pixel.
    EXPECT_EQ(view->convertDVDRangeToRect({0, 45045}).right(), view->convertDVDRangeToRect({45045, 45045}).left());
}

TEST_F(StreamRowGeometry, ShortTracksCannotZoomAndLongOnesZoomBetweenFrameAndHalfWidth)
{
    auto view = ntscRow(2000);
    const DVDOID picture = importPicture(QStringLiteral("still"));
    ASSERT_TRUE(isValidOID(picture));
    // A second is 30 frames, 900 pixels fully zoomed in: it fits in half of 2000 pixels, no zoom.
    ASSERT_TRUE(isValidOID(clipAt(video, picture, 0, second)));
    float smallest = 0, largest = 0;
    uint64_t length = 0;
    view->getTrackMinWidth(&smallest, &largest, &length);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(smallest, largest);
    EXPECT_FALSE(view->canZoom());
    view->zoomToValue(0.3f);
    EXPECT_EQ(view->zoomValue(), 1.0f);
    EXPECT_EQ(view->scrPerPixel(), 30030.0);

    // A minute is 1800 frames: fully zoomed in is 30 pixels a frame, fit is the half width.
    ASSERT_TRUE(isValidOID(clipAt(video, picture, second, 60 * second)));
    setVisibleWidth(view, 200);
    view->getTrackMinWidth(&smallest, &largest, &length);
    EXPECT_EQ(largest, std::ceil(double(length) / 30030.0));
    EXPECT_EQ(smallest, 100);
    EXPECT_TRUE(view->canZoom());
    view->zoomToWidth(0);
    EXPECT_EQ(view->zoomValue(), 0.0f);
    EXPECT_EQ(view->trackWidth(), largest);
    view->zoomToFit();
    EXPECT_EQ(view->zoomValue(), 1.0f);
    EXPECT_EQ(view->trackWidth(), 100);
    EXPECT_NEAR(view->convertDVDTimeToPixel(length), 100, 1) << "the whole track in half the width";
    EXPECT_EQ(view->width(), 200) << "half a visible width follows the last clip";
    view->zoomToValue(0.5f);
    EXPECT_FLOAT_EQ(view->zoomValue(), 0.5f);
    EXPECT_EQ(view->trackWidth(), std::rint((100 - largest) * 0.5f + largest));
}

TEST_F(StreamRowGeometry, PlayCursorPropertyIsClampedAndTheCapturedClipForgetsDeletedClips)
{
    auto view = row(video);
    const DVDOID picture = importPicture(QStringLiteral("still"));
    const DVDOID clip = clipAt(video, picture, 0, 4 * second);
    ASSERT_TRUE(isValidOID(clip));
    const uint64_t primary = DVDTrackInterface(*project).getPrimaryStreamLength(track);
    ASSERT_GT(primary, 0u);

    // Stored persistent, not undoable, beyond the primary stream: the stream's length.
    view->setTimelineExtProp_PlayCursor(primary + 10 * second, false);
    drain();
    EXPECT_EQ(gCachedPlayCursor, 0u) << "writing the property leaves the cached time";
    EXPECT_EQ(view->getTimelineExtProp_PlayCursorCached(false), primary);
    EXPECT_EQ(gCachedPlayCursor, primary);
    view->setTimelineExtProp_PlayCursor(second);
    EXPECT_EQ(view->playCursorDVDTime(), second);

    view->setCapturedMediaClipOID(clip);
    EXPECT_EQ(view->capturedMediaClipOID(), clip);
    ASSERT_TRUE(DVDStreamInterface(*project).deleteStreamClip(video, clip));
    drain();
    EXPECT_EQ(view->capturedMediaClipOID(), 0u);
    EXPECT_EQ(view->mediaClipOIDAtDVDTime(second), 0u);
}

// ---- Metrics ----

TEST(QAVXHIMetricsHelper, HeightsThumbnailsColoursAndMarkerValues)
{
    const struct {
        int32_t index;
        float height;
    } heights[] = {{0, 18}, {1, 28}, {2, 38}, {3, 58}, {-1, 28}, {7, 28}};
    for (const auto& c : heights)
        EXPECT_EQ(QAVXHIMetricsHelper::streamHeightFromIndex(c.index), c.height) << c.index;
    EXPECT_EQ(QAVXHIMetricsHelper::reducedStreamHeight(), 0);

    const struct {
        float height;
        bool wide;
        QSizeF size;
    } thumbnails[] = {{38, true, {53, 30}}, {38, false, {40, 30}}, {18, true, {0, 0}},     {58, true, {85, 48}},
                      {58, false, {64, 48}}, {28, true, {36, 20}}, {40, false, {27, 20}}};
    for (const auto& c : thumbnails)
        EXPECT_EQ(QAVXHIMetricsHelper::thumbnailSizeForStreamHeight(c.height, c.wide), c.size) << c.height;

    const struct {
        uint32_t typeBits, themeValue;
    } markers[] = {{8, 1}, {9, 5}, {4, 3}, {0, 0}, {3, 2}, {1, 2}};
    for (const auto& c : markers)
        EXPECT_EQ(QAVXHIMetricsHelper::themeValueForMarkerTypeBits(c.typeBits), c.themeValue) << c.typeBits;
    const struct {
        uint32_t typeBits;
        int32_t markerType;
    } types[] = {{2, 2}, {1, 1}, {3, 1}, {4, 3}, {6, 3}, {0, 0}, {7, 0}};
    for (const auto& c : types)
        EXPECT_EQ(QAVXHIMetricsHelper::markerTypeFromTypeBits(c.typeBits), c.markerType) << c.typeBits;

    // Labels: white when selected or moved; fainter when disabled or a ghost.
    EXPECT_EQ(QAVXHIMetricsHelper::textColorForClipIndex(2, 0, true), QColor(255, 255, 255));
    EXPECT_EQ(QAVXHIMetricsHelper::textColorForClipIndex(2, 2, false), QColor(255, 255, 255));
    EXPECT_EQ(QAVXHIMetricsHelper::textColorForClipIndex(2, 0, false), QColor(8, 31, 77));
    EXPECT_NEAR(QAVXHIMetricsHelper::textColorForClipIndex(2, 4, false).alphaF(), 0.5, 1e-3);
    EXPECT_NEAR(QAVXHIMetricsHelper::textColorForClipIndex(2, 5, false).alphaF(), 0.6, 1e-3);
    EXPECT_NEAR(QAVXHIMetricsHelper::colorForMarkerType(4).alphaF(), 0.75, 1e-3);
    // Out of range: logged and drawn in a colour of the table instead of failing the paint.
    EXPECT_EQ(QAVXHIMetricsHelper::colorForMarkerType(9).rgb(), QAVXHIMetricsHelper::colorForMarkerType(0).rgb());
}

// ---- Columns and timeline markers ----

class CountingDelegate : public QAVStreamColumnDelegate {
public:
    void streamColumnWillAddView(QAVStreamColumn*, QWidget* view, unsigned row) override
    {
        rows.push_back(row);
        view->setObjectName(QStringLiteral("row %1").arg(row));
    }
    std::vector<unsigned> rows;
};

TEST(QAVStreamColumn, RowsFromThePrototypeAndTheirLayout)
{
    QWidget window;
    auto* column = new QAVStreamColumn(&window);
    column->resize(300, 10);
    EXPECT_EQ(column->streamHeight(), 22) << "no prototype, no height";
    column->setNumberOfStreams(3);
    EXPECT_EQ(column->numberOfStreams(), 0u) << "nothing to copy";

    CountingDelegate delegate;
    column->setDelegate(&delegate);
    auto* prototype = new QLabel(QStringLiteral("Stream"));
    prototype->resize(120, 30);
    int made = 0;
    column->setStreamPrototype(
        prototype, [&] { ++made; return new QLabel(QStringLiteral("copy")); }, kQAVWidthSizable | kQAVHeightSizable);
    EXPECT_EQ(column->streamHeight(), 30);
    column->setNumberOfStreams(2);
    column->setNumberOfStreams(4);
    EXPECT_EQ(delegate.rows, (std::vector<unsigned>{0, 1, 2, 3})) << "2 to 4 asks for rows 2 and 3 only";
    EXPECT_EQ(made, 4);
    column->setNumberOfStreams(2);
    EXPECT_EQ(column->numberOfStreams(), 2u);
    EXPECT_EQ(column->rowAtIndex(1)->objectName(), QStringLiteral("row 1")) << "the last rows go";

    // 3 rows of 30 with overlap 1 and separators: rows 29 high from 0, 89 points; 90 with the edge.
    column->setNumberOfStreams(3);
    column->setDisplaysSeparator(true);
    column->setDividerOverlap(1);
    column->setStreamHeight(30);
    column->layoutSubviews();
    EXPECT_EQ(column->height(), 89);
    EXPECT_EQ(column->rowAtIndex(0)->geometry(), QRect(0, 0, 299, 29));
    EXPECT_EQ(column->rowAtIndex(2)->geometry(), QRect(0, 60, 299, 29));
    column->setDisplaysBottomEdge(true, QColor());
    column->layoutSubviewsIfNeeded();
    EXPECT_EQ(column->height(), 90);
}

// An editor opened while parked in a floating window and then placed in the project window moves the
// rows' container with an ancestor: it hears of its new window when it shows there, follows that
// window's size, takes its play-cursor overlay along, and the old window's resizes are no longer its.
TEST(VEZISubViewContainer, RowsMovedWithAnAncestorFollowTheirNewWindow)
{
    ScopedRecordingAssertionHandler assertions;
    auto parked = std::make_unique<QWidget>();
    parked->resize(300, 200);
    auto* editor = new QWidget(parked.get());
    auto* container = new VEZISubViewContainer;
    container->setParent(editor); // as a layout adopts it
    container->resize(200, 100);
    parked->show();
    container->showPlayCursorWindow();
    ASSERT_EQ(container->playCursorView()->parentWidget(), parked.get());

    QWidget project;
    project.resize(500, 400);
    editor->setParent(&project);
    editor->show();
    project.show();
    EXPECT_EQ(container->playCursorView()->parentWidget(), &project) << "the overlay came along";
    EXPECT_TRUE(container->orderedIn());
    parked->resize(320, 240);
    project.resize(520, 420);
    QCoreApplication::processEvents();
    EXPECT_TRUE(assertions.messages().isEmpty()) << assertions.messages().join(u'\n').toStdString();
    parked.reset(); // the old window going away leaves the overlay alone
    EXPECT_EQ(container->playCursorView()->parentWidget(), &project);
}

TEST(QAVTimelineMarker, ValueKeepsFourBitsAndPressedStateFollowsSelectionOrDrag)
{
    QWidget ruler;
    ruler.resize(400, 24);
    QAVThemeImageSource source{[](int32_t state, uint32_t) {
        QImage image(9, 9 + state, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    }};
    QAVTimelineMarker marker(&ruler, 100, source, QPointF(4, 2));
    EXPECT_TRUE(marker.setValue(18));
    EXPECT_EQ(marker.value(), 2u);
    EXPECT_FALSE(marker.setValue(2));
    EXPECT_EQ(marker.themeState(), 0);
    marker.setSelected(true);
    EXPECT_EQ(marker.themeState(), 2);
    marker.setSelected(false);
    marker.setDragging(true);
    EXPECT_EQ(marker.themeState(), 2);
    EXPECT_EQ(marker.image().height(), 11) << "the pressed image";
    EXPECT_EQ(marker.imageRect(), QRectF(96, 2, 9, 11));
    EXPECT_EQ(marker.imageRectInRuler(), QRectF(96, 2, 9, 22)) << "stretched to the ruler's bottom";
    auto copy = marker.copy();
    EXPECT_EQ(copy->value(), 2u);
    EXPECT_EQ(copy->themeState(), 0) << "a copy is not being dragged";

    VEZIMarkerContextMenu menu;
    EXPECT_NE(menu.menu(), nullptr);
}

// ---- Drawing ----

using StreamRowDrawing = TimelineFixture;

TEST_F(StreamRowDrawing, NarrowClipsMergeAndLabelsNeedSeventeenPixels)
{
    const DVDOID picture = importPicture(QStringLiteral("still"));
    ASSERT_TRUE(isValidOID(picture));
    // Forty back-to-back seconds at ten seconds a pixel: one block of 4 + 1 pixels, no label.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(isValidOID(DVDStreamInterface(*project).newStreamClipAt(video, picture, i * second, second))) << i;
    drain();
    auto view = row(video, 8);
    view->zoomToWidth(8);
    // The scale is worked out in single precision: within a unit of its last place.
    ASSERT_NEAR(view->scrPerPixel(), double(10 * second), 32);
    view->paintRow();
    ASSERT_EQ(view->drawn.size(), 1u);
    EXPECT_EQ(view->drawn[0].rect.x(), 0);
    EXPECT_EQ(view->drawn[0].rect.width(), 5);
    EXPECT_EQ(view->drawn[0].clip, DVDStreamInterface(*project).getStreamClipID(video, 0)) << "drawn as its first clip";
    EXPECT_TRUE(view->labelled.empty());

    // At a second a pixel: 15 seconds are 16 pixels wide (no label), 16 seconds 17 pixels (the
    // primary stream's clips follow each other without gaps).
    ASSERT_TRUE(DVDStreamInterface(*project).deleteAllStreamClips(video));
    const DVDOID narrow = clipAt(video, picture, 0, 15 * second);
    const DVDOID wide = clipAt(video, picture, 15 * second, 16 * second);
    ASSERT_TRUE(isValidOID(narrow) && isValidOID(wide));
    setVisibleWidth(view, 62);
    view->zoomToWidth(62);
    ASSERT_NEAR(view->scrPerPixel(), double(second), 2);
    view->paintRow();
    ASSERT_EQ(view->drawn.size(), 2u);
    EXPECT_EQ(view->drawn[0].rect.width(), 16);
    EXPECT_EQ(view->drawn[1].rect.width(), 17);
    EXPECT_EQ(view->labelled, std::vector<DVDOID>{wide});
}

TEST_F(StreamRowDrawing, PlayCursorIsDrawnInATrackWithoutMarkers)
{
    DVDTrackInterface tracks(*project);
    tracks.deleteAllTrackMarkers(track, false);
    drain();
    ASSERT_EQ(tracks.getNumTrackMarkers(track), 0u);
    const DVDOID picture = importPicture(QStringLiteral("still"));
    ASSERT_TRUE(isValidOID(clipAt(video, picture, 0, 20 * second)));
    auto view = row(video, 64);
    view->zoomToWidth(64); // 20 seconds in 32 pixels
    const auto column = [&](uint64_t cursor, int x) {
        gCachedPlayCursor = cursor;
        return view->paintRow().pixel(x, 20);
    };
    const int x = int(view->convertDVDTimeToPixel(5 * second));
    const QRgb with = column(5 * second, x);
    const QRgb without = column(15 * second, x);
    EXPECT_NE(with, without) << "the play-cursor line at its pixel";
    EXPECT_EQ(column(15 * second, int(view->convertDVDTimeToPixel(15 * second))), with);

    // An overlay draws it instead: the row leaves it out.
    view->setOverlayingToSpeedPreview(true);
    EXPECT_EQ(column(5 * second, x), without);
}

// ---- Notifications ----

class StreamRowNotifications : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        picture = importPicture(QStringLiteral("still"));
        ASSERT_TRUE(isValidOID(picture));
        for (int i = 0; i < 10; ++i)
            clips.push_back(clipAt(video, picture, uint64_t(i) * 2 * second, second));
        view = row(video, 400);
        m_observers.add(VEZIStreamContentDidChangeNotification, view.get(), [this](const Platform::Notification& note) {
            ++contentChanges;
            lastUserInfo = note.userInfo;
        });
    }
    void TearDown() override
    {
        m_observers.clear();
        view.reset();
        TimelineFixture::TearDown();
    }
    void renameAllClipsInOneTurn(const QString& prefix)
    {
        MethodsFromInterfaceLayer ui(*project);
        for (size_t i = 0; i < clips.size(); ++i)
            ui.setPropertyName(clips[i], prefix + QString::number(i));
    }
    DVDOID picture = 0;
    std::vector<DVDOID> clips;
    HostedRow view;
    int contentChanges = 0;
    QVariantMap lastUserInfo;
    Platform::ObserverGroup m_observers{this};
};

TEST_F(StreamRowNotifications, TenChangesInOneTurnOfASelectedStreamPostOneContentChange)
{
    view->takeInvalidatedRect();
    renameAllClipsInOneTurn(QStringLiteral("unselected "));
    EXPECT_EQ(view->takeInvalidatedRect(), view->getMediaClipRect(clips.front()) | view->getMediaClipRect(clips.back()))
        << "each renamed clip is redrawn";
    drain();
    EXPECT_EQ(contentChanges, 0) << "an unselected stream announces nothing";

    view->setSelected(true);
    drain();
    contentChanges = 0;
    renameAllClipsInOneTurn(QStringLiteral("selected "));
    EXPECT_EQ(contentChanges, 0) << "not before the end of the turn";
    drain();
    EXPECT_EQ(contentChanges, 1);
    const auto items = VEZIProjectItem::arrayFromPropertyListRepresentation(
        lastUserInfo.value(VEZISelectionArrayKey).toMap(), *project);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].itemOID(), video);
}

TEST_F(StreamRowNotifications, DeletingAClipSelectsItsTrackAndALanguageChangeIsAnnounced)
{
    Platform::ObserverGroup observers(this);
    document->selectItem(clips[3]);
    drain();
    ASSERT_TRUE(DVDStreamInterface(*project).deleteStreamClip(video, clips[3]));
    drain();
    EXPECT_EQ(document->lastSelectedItem(), track);

    // The rows follow their own stream only.
    int languages = 0;
    observers.add(VEZILanguageChangedNotification, view.get(), [&](const Platform::Notification&) { ++languages; });
    DVDStreamInterface streams(*project);
    const DVDOID audio = DVDTrackInterface(*project).getTrackAudioStreamID(track, 0);
    ASSERT_TRUE(isValidOID(audio));
    streams.setStreamLanguage(audio, 'f' << 8 | 'r');
    drain();
    EXPECT_EQ(languages, 0);
    view->initWithTrackOwnerID(track, audio);
    streams.setStreamLanguage(audio, 'd' << 8 | 'e');
    drain();
    EXPECT_EQ(languages, 1);
    // Unbound, the row hears nothing more.
    view->setProject(nullptr);
    streams.setStreamLanguage(audio, 'e' << 8 | 'n');
    drain();
    EXPECT_EQ(languages, 1);
    EXPECT_FALSE(view->isEnabled());
}

} // namespace
