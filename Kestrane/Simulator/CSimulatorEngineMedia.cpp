// What the simulated player shows besides jumps: still cells, buttons over the video and their
// tracking areas, web links, the jacket picture of the stop state, single steps and a change of the
// output's resolution.
#include "Simulator/CSimulatorEngine.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Thumbnails/QAVThumbnailExporters.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLintrelInterface.h"
#include "Simulator/SimulatorLog.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {
// 0.1 s in DVD time: a still cell's picture is looked for this far after the cell's start.
constexpr uint64_t kSimulatorMediaStillLookAhead = 2700000;
// The clip search that finds the clip under a time.
constexpr int32_t kSimulatorMediaClipAtTime = 2;
// The asset type of a picture.
constexpr int32_t kSimulatorMediaPictureAsset = 3;
// What a web link to a file on the disc begins with.
const QString kSimulatorMediaFileScheme = QStringLiteral("file:///");

bool SimulatorMediaValid(DVDOID oid)
{
    return oid && isValidOID(oid) && oid != ~DVDOID(0);
}

void SimulatorMediaAssertion(const char* function, const char* text)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, function, __FILE__, 0, QStringLiteral("Assertion failed: %s"), text);
}
} // namespace

void CSimulatorEngineDelegate::openWebLink(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

// ---- Still cells ----

void CSimulatorEngine::UpdatePauseAfterVobu()
{
    mPauseAfterVobuPending = false;
    mVobuStillTime = 0;
    if (!mProject || !mCompileSource || !SimulatorMediaValid(mCurrMarkerID) ||
        !DVDMarkerInterface(*mProject).isMarkerVobuStill(mCurrMarkerID))
        return;
    const DVDTrackInterface tracks(*mProject);
    const int32_t angle = int32_t(GetSPRM(3) & 0xF) - 1;
    const DVDOID stream = tracks.getTrackVideoStreamID(mCurrTrackID, uint32_t(angle < 0 ? 0 : angle));
    // A title without a video stream for the angle has no still cells.
    if (!SimulatorMediaValid(stream))
        return;
    const int32_t index = tracks.getTrackMarkerIndex(mCurrTrackID, mCurrMarkerID);
    const uint64_t p = mCompileSource->getMarkerPos(mCurrMarkerID);
    const uint64_t l = index >= 0 ? mCompileSource->getTrackMarkerLength(mCurrTrackID, uint32_t(index)) : 0;
    // The clip 0.1 s after the present position, in track time.
    const bool story = IsCurStory();
    const DVDStoryInterface stories(*mProject);
    const uint64_t entryPosition = story ? stories.getEntryMarkerPosition(mCurrChapterID) : 0;
    const DVDOID entryMarker = story ? stories.getEntryMarkerRef(mCurrChapterID) : 0;
    uint64_t at = mCurrentTime;
    if (story)
        at = mCurrentTime - entryPosition + p;
    const DVDStreamInterface streams(*mProject);
    const int32_t clipIndex = streams.getStreamClipIndexAtTime(stream, at + kSimulatorMediaStillLookAhead,
                                                               kSimulatorMediaClipAtTime);
    const DVDOID clip = clipIndex >= 0 ? streams.getStreamClipID(stream, uint32_t(clipIndex)) : 0;
    if (!SimulatorMediaValid(clip))
        return;
    const DVDClipInterface clips(*mProject);
    const DVDOID asset = clips.getClipAssetID(clip);
    const uint64_t e = clips.getClipEndTime(clip);
    if (!SimulatorMediaValid(asset) || DVDAssetInterface(*mProject).getAssetType(asset) != kSimulatorMediaPictureAsset ||
        p + l < e)
        return;
    if (!story)
        mVobuStillTime = e;
    else if (entryMarker == mCurrMarkerID)
        mVobuStillTime = e - p + entryPosition;
    else
        mVobuStillTime = e + entryPosition - mCompileSource->getMarkerPos(entryMarker);
    mPauseAfterVobuPending = true;
    // The picture holds one frame before its clip ends, unless a marker's wait holds earlier.
    const uint64_t q = mVobuStillTime > mFrameDuration ? mVobuStillTime - mFrameDuration : 0;
    if (q && (!mPauseTime || q < mPauseTime)) {
        mPauseTime = q;
        if (mVideoView)
            mVideoView->setFinishTime(q);
    }
}

// ---- Buttons over the video ----

void CSimulatorEngine::UpdateMarkerButtonHighlight(DVDOID marker)
{
    mMarkerButtonsActive = false;
    mMarkerButtonID = 0;
    if (mVideoView)
        mVideoView->removeTrackingRects();
    if (!mProject || !SimulatorMediaValid(marker))
        return;
    const DVDMarkerInterface markers(*mProject);
    if (!markers.isMarkerButtonHighlight(marker))
        return;
    mMarkerButtonsActive = true;
    if (!markers.getNumMarkerButtons(marker))
        return;
    DVDOID button = markers.getMarkerDefaultButton(marker);
    if (!SimulatorMediaValid(button))
        button = markers.getMarkerButtonID(marker, 0);
    mMarkerButtonID = button;
    if (mVideoView)
        mVideoView->setButtonSelect(button);
    InitButtonTracking(marker);
}

bool CSimulatorEngine::IsCurMarkerButtonHighlight() const
{
    return (IsCurTrack() || IsCurStory()) && mMarkerButtonsActive;
}

void CSimulatorEngine::InitButtonTracking(DVDOID object)
{
    if (!mProject || !mCompileSource)
        return;
    const DVDButtonInterface buttons(*mProject);
    if (IsCurTrack() || IsCurStory()) {
        if (!IsClass(object, {eDVDMarker_CLASSID}))
            SimulatorMediaAssertion(__PRETTY_FUNCTION__, "[mProject getClassID: oid] == eDVDMarker_CLASSID");
        if (!mVideoView)
            return;
        const DVDMarkerInterface markers(*mProject);
        for (uint32_t i = 0, n = markers.getNumMarkerButtons(object); i < n; ++i) {
            const DVDOID button = markers.getMarkerButtonID(object, i);
            mVideoView->addTrackingRect(mVideoView->boundsRectFromDvd(buttons.getButtonRect(button)), button);
        }
    } else if (IsCurMenu()) {
        if (!IsClass(object, {eDVDMenu_CLASSID}))
            SimulatorMediaAssertion(__PRETTY_FUNCTION__, "[mProject getClassID: oid] == eDVDMenu_CLASSID");
        if (!mMenuView)
            return;
        for (uint32_t i = 0, n = mCompileSource->getNumMenuDVDButtons(object); i < n; ++i) {
            const DVDOID button = mCompileSource->getMenuDVDButtonID(object, i);
            mMenuView->addTrackingRect(mMenuView->boundsRectFromDvd(buttons.getButtonBounds(button)), button);
        }
    }
}

// ---- Web links ----

void CSimulatorEngine::HandleLintrel(DVDOID object)
{
    if (!mProject || !mDelegate || !mWebAccessEnabled || !IsClass(object, {eDVDMarker_CLASSID, eDVDMenu_CLASSID}))
        return;
    const DVDLintrelInterface links(*mProject);
    if (!links.isLintrelEnabled(object))
        return;
    const QString url = links.getLintrelURL(object);
    if (url.isEmpty())
        return;
    if (url.size() < kSimulatorMediaFileScheme.size() ||
        url.left(kSimulatorMediaFileScheme.size()).compare(kSimulatorMediaFileScheme, Qt::CaseInsensitive) != 0) {
        // Anything but a file of the disc goes to the browser, when it is a web address: the
        // project file is outside input, and another scheme could start any program.
        const QUrl link(url, QUrl::StrictMode);
        if (!link.isValid())
            return;
        if (link.scheme() != QLatin1String("http") && link.scheme() != QLatin1String("https")) {
            if (mLog)
                mLog->sendWebLinkRefused(url);
            return;
        }
        mDelegate->openWebLink(link);
        return;
    }
    // file:///<disc name>/<path below the disc's DVD-ROM content>
    const QStringList components = url.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.size() < 3)
        return;
    const DVDDiskInterface disc(*mProject);
    const QString discName = MethodsFromInterfaceLayer(*mProject).getPropertyName(disc.getDiskID());
    if (components[1].compare(discName, Qt::CaseInsensitive) != 0)
        return;
    const QString content = disc.getDVDROMContentPath();
    if (content.isEmpty())
        return;
    QString path = content;
    for (qsizetype i = 2; i < components.size(); ++i)
        path += QLatin1Char('/') + components[i];
    // The file must lie inside the content folder once ".." and "." are resolved.
    const QString folder = QDir::cleanPath(content);
    path = QDir::cleanPath(path);
    if (!path.startsWith(folder + QLatin1Char('/'))) {
        if (mLog)
            mLog->sendWebLinkRefused(url);
        return;
    }
    if (!QFileInfo::exists(path))
        return;
    mDelegate->openWebLink(QUrl::fromLocalFile(path));
}

// ---- Jacket picture ----

void CSimulatorEngine::SetJacketPictureImage()
{
    if (!mProject || !mDelegate)
        return;
    const DVDDiskInterface disc(*mProject);
    const DVDOID picture = disc.getJacketPicture();
    if (!SimulatorMediaValid(picture))
        return;
    const int32_t mode = mDelegate->simulatorDisplayMode();
    QColor background(Qt::black);
    if (const std::optional<VEZIColor> c = VEZIUserPreferences().getMenuDefaultBackgroundColor())
        background = QColor::fromRgbF(float(c->red), float(c->green), float(c->blue), float(c->alpha));
    const QRectF canvas = mMenuView ? mMenuView->canvasFrame() : QRectF(0, 0, 720, 480);
    QRectF place(QPointF(0, 0), canvas.size());
    if (mode == 2) {
        // A 4:3 picture in the middle of a wide display.
        const float width = float(canvas.height() * 1.3333333333333333);
        place = QRectF((canvas.width() - width) * 0.5, 0, width, canvas.height());
    }
    const DVDResolutionSpecPtr spec = DVDVisualContentInterface(*mProject).getDefaultResolutionSpec();
    const auto image =
        DVDAssetInterface(*mProject).getPictureAssetScaleImage(picture, place.size(), background, true, false, spec.get());
    mDelegate->setJacketPictureImage(QAVThumbnailExportHelper::fixupImage(image, canvas.size(), place.size()));
}

// ---- Steps and the output ----

void CSimulatorEngine::OnStep(bool forward)
{
    if (!mVideoView || mVideoView->isStopped())
        return;
    if (mVideoView->isPlaying())
        mVideoView->pause();
    if (forward)
        mVideoView->stepForward();
    else
        mVideoView->stepBackward();
}

void CSimulatorEngine::OnResolutionChange()
{
    DVDOID object = 0;
    if (IsCurTrack() || IsCurStory()) {
        if (mVideoView)
            mVideoView->removeTrackingRects();
        object = mCurrMarkerID;
    } else if (IsCurMenu()) {
        if (mMenuView)
            mMenuView->removeTrackingRects();
        object = mCurrMenuID;
    }
    if (SimulatorMediaValid(object))
        InitButtonTracking(object);
    SetJacketPictureImage();
}

// ---- Angles ----

void CSimulatorEngine::UpdateTrackAngleIntegrity(DVDOID track)
{
    if (!mCompileSource || !SimulatorMediaValid(track))
        return;
    if (mCompileSource->CheckTrackAngleIntegrity(track)) {
        mAnglesValid = false;
        if (mDelegate)
            mDelegate->simulatorTrackAngleError();
    } else {
        mAnglesValid = true;
    }
}
