// The track editor's commands: the play cursor and the viewer, playback, keys and key equivalents,
// markers, subtitle clips at the play cursor, the time scale, locking all streams, and the enabling
// of the menu items.
#include "Timeline/VEZIProjectTimelineEditorModule.h"

#include "Commands/VEZIDocumentCommands.h"
#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshController.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "NorvSupport/NorvInterface/NorvActionTargets.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Runtime/Bundle.h"
#include "Timeline/QAVStreamScrollView.h"
#include "Timeline/QAVXHIMetricsHelper.h"
#include "Timeline/VEZIAudioStreamView.h"
#include "Timeline/VEZISubViewContainer.h"
#include "Timeline/VEZITimeBaseHelper.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "Utilities/QAVViewAdditions.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <cmath>
#include <optional>

namespace {

// The characters of a key event without its modifiers, lower-cased.
QString timelineCommandCharacters(const QKeyEvent* event)
{
    return QAVAdditions::charactersIgnoringModifiers(*event);
}

bool timelineCommandMatches(const QString& characters, const QString& shortcut)
{
    return !shortcut.isEmpty() && characters.startsWith(shortcut);
}

} // namespace

// ---- Play cursor ----

uint64_t VEZIProjectTimelineEditorModule::_setTimelineWithPlayCursorDVDTime(uint64_t time, bool movePlayHead)
{
    if (!m_VideoStreamView)
        return time;
    const float old = m_VideoStreamView->setPlayCursorDVDTime(time, movePlayHead);
    const float now = m_VideoStreamView->playCursorLocation();
    if (old != now) {
        if (m_ScrubbingPlayCursor || isPlaying()) {
            for (VEZISubViewContainer* column : {_videoStreamColumn, _audioStreamColumn, _subtitleStreamColumn})
                if (column->orderedIn() && column->playCursorView())
                    column->playCursorView()->movePlayCursorFrom(old, now);
        } else if (movePlayHead) {
            movePlayCursorFromOldPosition(old, now);
        }
    }
    const uint64_t result = m_VideoStreamView->playCursorDVDTime();
    updatePlayCursorTimeCodeViewWithDVDTime(result);
    return result;
}

uint64_t VEZIProjectTimelineEditorModule::_updateTimelineAndPreviewWithPlayCursorDVDTime(uint64_t time, bool movePlayHead)
{
    if (!m_VideoStreamView || time == m_VideoStreamView->playCursorDVDTime())
        return time;
    const uint64_t result = _setTimelineWithPlayCursorDVDTime(time, movePlayHead);
    _setupPreviewWithDVDTime(result);
    return result;
}

uint64_t VEZIProjectTimelineEditorModule::_acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(uint64_t time)
{
    VEZIPreviewViewer* viewer = currentPreviewModule();
    if (!viewer || viewer->shownObject() != m_TrackOID)
        acquirePreviewModule();
    return _updateTimelineAndPreviewWithPlayCursorDVDTime(time, true);
}

void VEZIProjectTimelineEditorModule::_initTimelineAndPreviewWithPlayCursorDVDTime(uint64_t time)
{
    if (VEZIPreviewViewer* viewer = currentPreviewModule())
        viewer->previewObject(m_TrackOID, static_cast<const QAVPreviewableModule*>(this));
    const uint64_t result = _setTimelineWithPlayCursorDVDTime(time, true);
    _setupPreviewWithDVDTime(result);
}

void VEZIProjectTimelineEditorModule::_setupPreviewWithDVDTime(uint64_t time)
{
    VEZIPreviewViewer* viewer = currentPreviewModule();
    if (!viewer)
        return;
    if (viewer->isPlaying()) {
        viewer->setStopAction(0);
        viewer->stop();
        viewer->setStopAction(1);
    }
    viewer->setCurrentTime(qint64(VEZITimeBaseHelper::floorDVDTimeToFrameBoundary(time, m_TrackTCFormat)));
}

void VEZIProjectTimelineEditorModule::movePlayCursorFromOldPosition(float oldX, float newX)
{
    if (!m_VideoStreamView)
        return;
    const bool caching = m_VideoStreamView->cachingToSpeedPreview();
    const bool tracking = m_VideoStreamView->isRulerTracking();
    if (oldX != -1 && !caching)
        _invalidatePlayCursorLocation(oldX);
    for (VEZISubViewContainer* column : {_videoStreamColumn, _audioStreamColumn, _subtitleStreamColumn})
        for (unsigned i = 0; i < column->numberOfStreams(); ++i)
            if (auto* row = dynamic_cast<VEZIStreamView*>(column->rowAtIndex(i)))
                row->setPlayCursorAtLocation(newX, caching || tracking);
    m_VideoStreamView->setPlayCursorAtLocation(newX, caching || tracking);
}

void VEZIProjectTimelineEditorModule::_invalidatePlayCursorLocation(float x)
{
    if (!m_VideoStreamView)
        return;
    m_VideoStreamView->invalidatePlayCursorLocation(x);
    for (VEZISubViewContainer* column : {_videoStreamColumn, _audioStreamColumn, _subtitleStreamColumn})
        for (unsigned i = 0; i < column->numberOfStreams(); ++i)
            if (auto* row = dynamic_cast<VEZIStreamView*>(column->rowAtIndex(i)))
                row->invalidatePlayCursorLocation(x);
}

void VEZIProjectTimelineEditorModule::setOrderForPlayCursorWindow(bool on)
{
    if (!m_VideoStreamView)
        return;
    m_VideoStreamView->setOverlayingToSpeedPreview(on);
    for (VEZISubViewContainer* column : {_videoStreamColumn, _audioStreamColumn, _subtitleStreamColumn}) {
        for (unsigned i = 0; i < column->numberOfStreams(); ++i)
            if (auto* row = dynamic_cast<VEZIStreamView*>(column->rowAtIndex(i)))
                row->setOverlayingToSpeedPreview(on);
        if (on)
            column->showPlayCursorWindow();
        else
            column->hidePlayCursorWindow();
    }
}

void VEZIProjectTimelineEditorModule::handlePlayCursorChanged(const Platform::Notification& note)
{
    if (!project() || !m_VideoStreamView || note.userInfo.isEmpty() || !isValidOID(m_TrackOID))
        return;
    // Only the rows and the ruler of this editor move its play cursor.
    if (!isOwnTimelineView(note.object))
        return;
    std::optional<uint64_t> time;
    float old = -1;
    if (note.userInfo.contains(kDVDPlayCursorLocationKey)) {
        const float x = note.userInfo.value(kDVDPlayCursorLocationKey).toFloat();
        if (x != -1)
            time = m_VideoStreamView->convertPixelToDVDTime(x);
    }
    if (note.userInfo.contains(kDVDOldPlayCursorLocationKey))
        old = note.userInfo.value(kDVDOldPlayCursorLocationKey).toFloat();
    if (note.userInfo.contains(kDVDPlayCursorDVDTimeKey)) {
        time = note.userInfo.value(kDVDPlayCursorDVDTimeKey).toULongLong();
        old = m_VideoStreamView->playCursorLocation();
    }
    const bool move = note.userInfo.value(kDVDMovePlayHeadLocationKey).toBool();
    if (note.userInfo.value(kDVDAcquirePreviewModuleKey).toBool())
        acquirePreviewModule();
    if (time) {
        if (*time == m_VideoStreamView->playCursorDVDTime()) {
            // The row already stands there (it moved itself): the other rows, the field and the viewer follow.
            if (old != -1 && old != m_VideoStreamView->playCursorLocation())
                movePlayCursorFromOldPosition(old, m_VideoStreamView->playCursorLocation());
            updatePlayCursorTimeCodeViewWithDVDTime(*time);
            _setupPreviewWithDVDTime(*time);
            return;
        }
        _updateTimelineAndPreviewWithPlayCursorDVDTime(*time, move);
        return;
    }
    _setupPreviewWithDVDTime(m_VideoStreamView->playCursorDVDTime());
    if (old != -1)
        _invalidatePlayCursorLocation(old);
}

bool VEZIProjectTimelineEditorModule::isOwnTimelineView(const void* object) const
{
    if (!object)
        return false;
    if (object == static_cast<const QWidget*>(m_Ruler) || object == static_cast<const QWidget*>(m_VideoStreamView))
        return true;
    for (VEZISubViewContainer* column : {_videoStreamColumn, _audioStreamColumn, _subtitleStreamColumn})
        for (unsigned i = 0; i < column->numberOfStreams(); ++i)
            if (object == static_cast<const QWidget*>(column->rowAtIndex(i)))
                return true;
    return false;
}

DVDOID VEZIProjectTimelineEditorModule::_getMarkerOIDAtPoint(const VEZITimescaleView* ruler, QPointF point) const
{
    if (!ruler || !project())
        return 0;
    // The markers stand at x coordinates of the primary row.
    const QPointF inRow(ruler->clientXForRulerX(float(point.x())), point.y());
    for (const auto& m : ruler->markers())
        if (m->isPointInside(inRow)) {
            const DVDOID marker = ruler->itemOIDForMarker(m.get());
            return isValidOID(marker) && isValidObject(marker) ? marker : 0;
        }
    return 0;
}

void VEZIProjectTimelineEditorModule::setPlayCursorToHere(VEZITimescaleView* ruler, QPointF point)
{
    if (!ruler || !m_VideoStreamView || !project())
        return;
    uint64_t time = 0;
    const DVDOID marker = _getMarkerOIDAtPoint(ruler, point);
    if (isValidOID(marker)) {
        time = DVDMarkerInterface(*project()).getMarkerPos(marker);
    } else {
        const float x = ruler->clientXForRulerX(float(point.x()));
        time = VEZITimeBaseHelper::floorDVDTimeToFrameBoundary(m_VideoStreamView->convertPixelToDVDTime(x), m_TrackTCFormat);
    }
    VEZIPreviewViewer* viewer = currentPreviewModule();
    if (!viewer || viewer->shownObject() != m_TrackOID)
        acquirePreviewModule();
    if (time == m_VideoStreamView->playCursorDVDTime())
        return;
    const uint64_t result = _setTimelineWithPlayCursorDVDTime(time, true);
    // The viewer decodes its still here on the GUI thread, from the head of the group of pictures:
    // seconds for a long group. The play cursor and the time field show the click first.
    QAVAdditions::drawPendingWindowUpdates();
    _setupPreviewWithDVDTime(result);
}

void VEZIProjectTimelineEditorModule::handleScrubbing(const Platform::Notification& note, bool begin)
{
    if (!m_VideoStreamView)
        return;
    const quintptr initiator = note.userInfo.value(kDVDScrubbingInitiatorKey).value<quintptr>();
    if (initiator != quintptr(static_cast<QWidget*>(m_VideoStreamView)))
        return;
    if (begin) {
        m_ScrubbingPlayCursor = true;
        _invalidatePlayCursorLocation(m_VideoStreamView->playCursorLocation());
        acquirePreviewModule();
        setOrderForPlayCursorWindow(true);
    } else {
        setOrderForPlayCursorWindow(false);
        _invalidatePlayCursorLocation(m_VideoStreamView->playCursorLocation());
        m_ScrubbingPlayCursor = false;
    }
}

void VEZIProjectTimelineEditorModule::playFromStartOfMediaClip(DVDOID clip, int playAction)
{
    VEZIProject* proj = project();
    if (proj && isValidOID(clip) && proj->getObjectByID(clip)) {
        const DVDOID track = MethodsFromInterfaceLayer(*proj).getParentIDOfType(clip, eDVDTrack_CLASSID);
        if (isValidOID(track) && track != m_TrackOID)
            setOID(track);
        if (m_VideoStreamView && isValidOID(track) && track == m_TrackOID)
            _acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(DVDClipInterface(*proj).getClipStartTime(clip));
    }
    switch (playAction) {
    case 1:
        play();
        break;
    case 2:
        stop();
        break;
    case 3:
        if (VEZIPreviewViewer* viewer = currentPreviewModule())
            viewer->pause();
        break;
    case 4:
        stepForward();
        break;
    case 5:
        stepBackward();
        break;
    default:
        break;
    }
}

void VEZIProjectTimelineEditorModule::playPauseOrStop()
{
    playPause();
}

// ---- Keys ----

float VEZIProjectTimelineEditorModule::zoomStepValue(float knob, bool zoomIn)
{
    const float steps = std::nearbyint(10.0f * knob) + (zoomIn ? -1.0f : 1.0f);
    return std::clamp(steps / 10.0f, QAVTimelineMinZoomValue, QAVTimelineMaxZoomValue);
}

bool VEZIProjectTimelineEditorModule::performKeyEquivalent(QKeyEvent* event)
{
    // Only a press acts: the viewer's key handling hands releases on to this too.
    if (event->type() != QEvent::KeyPress || !(event->modifiers() & Qt::ControlModifier))
        return QAVEditorModule::performKeyEquivalent(event);
    VEZIProject* proj = project();
    if (proj && m_VideoStreamView && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        if (!isValidOID(m_LastSelectedClipOID) || !proj->getObjectByID(m_LastSelectedClipOID))
            return QAVEditorModule::performKeyEquivalent(event);
        const uint64_t target = event->key() == Qt::Key_Left ? DVDClipInterface(*proj).getClipStartTime(m_LastSelectedClipOID)
                                                             : DVDClipInterface(*proj).getClipEndTime(m_LastSelectedClipOID);
        if (target != m_VideoStreamView->playCursorDVDTime())
            _acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(target);
        return true;
    }
    const QString characters = timelineCommandCharacters(event);
    const bool zoomIn = timelineCommandMatches(characters, m_ZoomInShortCutKey) || characters.startsWith(QLatin1Char('+')) ||
                        event->key() == Qt::Key_Plus;
    const bool zoomOut = !zoomIn && (timelineCommandMatches(characters, m_ZoomOutShortCutKey) ||
                                     characters.startsWith(QLatin1Char('_')) || event->key() == Qt::Key_Underscore);
    if (zoomIn || zoomOut) {
        // The screen's settling after the step is timed when the performance settings ask for it.
        if (PMRScreenRefreshController* pmr = PMRScreenRefreshController::sharedInstance())
            pmr->startWatchingForInstrument(QStringLiteral("CrestaCommon"), QStringLiteral("Zoom Timeline"),
                                            zoomIn ? QStringLiteral("seconds to zoom in timeline one step")
                                                   : QStringLiteral("seconds to zoom out timeline one step"));
        setZoomValue(zoomStepValue(knobProportion(), zoomIn), this);
        return true;
    }
    return QAVEditorModule::performKeyEquivalent(event);
}

DVDOID VEZIProjectTimelineEditorModule::markerBefore(uint64_t time) const
{
    VEZIProject* proj = project();
    return proj ? DVDTrackInterface(*proj).previousMarkerForTrack(m_TrackOID, time) : 0;
}

DVDOID VEZIProjectTimelineEditorModule::markerAfter(uint64_t time) const
{
    VEZIProject* proj = project();
    return proj ? DVDTrackInterface(*proj).nextMarkerForTrack(m_TrackOID, time) : 0;
}

bool VEZIProjectTimelineEditorModule::keyDown(QKeyEvent* event)
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID))
        return false;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool option = event->modifiers() & Qt::AltModifier;
    const QString characters = timelineCommandCharacters(event);
    const int key = event->key();
    DVDTrackInterface tracks(*proj);
    // Moves the play cursor to the target; true when it ended there.
    const auto moveTo = [&](uint64_t target) {
        return _acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(target) == target;
    };

    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        deleteSelection();
        return true;
    }
    if (timelineCommandMatches(characters, m_FitTimelineShortCutKey)) {
        if (shift && m_VideoStreamView) {
            if (option)
                zoomToSelection();
            else if (m_VideoStreamView->zoomToFit())
                _synchronizeStreamViewsWithView(m_VideoStreamView);
            return true;
        }
        if (option)
            return false;
    }
    if (timelineCommandMatches(characters, m_GotoClipStartEndShortCutKey) && (shift || option)) {
        if (!isValidOID(m_LastSelectedClipOID) || !proj->getObjectByID(m_LastSelectedClipOID) || !m_VideoStreamView)
            return false;
        DVDClipInterface clips(*proj);
        const uint64_t target = option ? clips.getClipStartTime(m_LastSelectedClipOID) : clips.getClipEndTime(m_LastSelectedClipOID);
        if (target != m_VideoStreamView->playCursorDVDTime())
            _acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(target);
        return true;
    }
    if (timelineCommandMatches(characters, m_CreateMarkerShortCutKey)) {
        if (!m_VideoStreamView)
            return false;
        const uint64_t cursor = m_VideoStreamView->playCursorDVDTime();
        if (option || shift) {
            const DVDOID marker = option ? markerBefore(cursor) : markerAfter(cursor);
            const uint64_t target = isValidOID(marker) ? DVDMarkerInterface(*proj).getMarkerPos(marker) : cursor;
            if (target == cursor)
                return false;
            return moveTo(target);
        }
        if (m_VideoStreamView->spaceForMinChapterDurationAtTime(cursor)) {
            addChapterToPlayCursorGOP();
            return true;
        }
        VEZIShellPanels::shared().beep();
        return false;
    }
    if (timelineCommandMatches(characters, m_CreateSubtitleShortCutKey)) {
        if (!m_VideoStreamView)
            return false;
        addSubtitleClipAtPlayCursor();
        return true;
    }
    if (timelineCommandMatches(characters, m_ChangeStreamSizeShortCutKey)) {
        if (!shift)
            return false;
        const int level = m_StreamHeightSelector->value();
        const int index = level + 1 > 4 ? 0 : level;
        setStreamHeightByIndex(index);
        setTimelineExtProp_StreamHeightSelectedIndex(index);
        return true;
    }
    if (!m_VideoStreamView)
        return false;
    const uint64_t cursor = m_VideoStreamView->playCursorDVDTime();
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const uint64_t target = key == Qt::Key_Up ? tracks.getPreviousPOI(m_TrackOID, cursor, false)
                                                  : tracks.getNextPOI(m_TrackOID, cursor, false);
        if (target == ~uint64_t(0) || target == cursor)
            return false;
        return moveTo(target);
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        const uint64_t target = key == Qt::Key_Home ? 0 : tracks.getPrimaryStreamLength(m_TrackOID);
        if (target == cursor)
            return false;
        return moveTo(target);
    }
    case Qt::Key_F4:
        if (shift)
            lockAllStreams();
        return true;
    default:
        return false;
    }
}

// ---- Markers ----

void VEZIProjectTimelineEditorModule::addChapterToPlayCursorGOP()
{
    if (!m_VideoStreamView || !project())
        return;
    // One named undo step, as when the chapter is added with the mouse.
    const uint32_t frame = m_VideoStreamView->openNamedUndoFrame(QStringLiteral("Add Chapter Marker"));
    m_VideoStreamView->addMarkerOfType(1, m_VideoStreamView->playCursorDVDTime());
    m_VideoStreamView->closeUndoFrame(frame);
}

bool VEZIProjectTimelineEditorModule::deleteMarker(DVDOID marker)
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(marker))
        return false;
    DVDMarkerInterface markers(*proj);
    if (markers.getClassID(marker) != eDVDMarker_CLASSID)
        return false;
    if (markers.getMarkerPos(marker) == 0) {
        VEZIShellPanels::shared().beep();
        return false;
    }
    const uint32_t frame = m_VideoStreamView ? m_VideoStreamView->openNamedUndoFrame(QStringLiteral("Delete Marker")) : 0;
    const bool deleted = DVDTrackInterface(*proj).deleteTrackMarker(m_TrackOID, marker);
    if (m_VideoStreamView)
        m_VideoStreamView->closeUndoFrame(frame);
    return deleted;
}

void VEZIProjectTimelineEditorModule::deleteAllMarkers()
{
    VEZIProject* proj = project();
    if (!proj || !m_VideoStreamView || !m_VideoStreamView->isEditable())
        return;
    DVDTrackInterface tracks(*proj);
    if (tracks.getNumTrackMarkers(m_TrackOID) == 0)
        return;
    // One undo step brings them all back.
    const uint32_t frame = m_VideoStreamView->openNamedUndoFrame(QStringLiteral("Delete All Markers"));
    tracks.deleteAllTrackMarkers(m_TrackOID, true);
    m_VideoStreamView->closeUndoFrame(frame);
}

void VEZIProjectTimelineEditorModule::setMarkerButtonHighlight(DVDOID marker)
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(marker) || !m_VideoStreamView)
        return;
    DVDMarkerInterface markers(*proj);
    const uint32_t frame = m_VideoStreamView->openNamedUndoFrame(QStringLiteral("Change Marker Button HighLight"));
    markers.setMarkerButtonHighlight(marker, !markers.isMarkerButtonHighlight(marker));
    m_VideoStreamView->closeUndoFrame(frame);
}

void VEZIProjectTimelineEditorModule::deleteSelection()
{
    VEZIProject* proj = project();
    VEZIProjectDocument* document = projectDocument();
    if (!proj || !isValidOID(m_TrackOID))
        return;
    DVDTrackInterface tracks(*proj);
    if (document && isValidOID(document->lastSelectedItem()) &&
        tracks.getClassID(document->lastSelectedItem()) == eDVDMarker_CLASSID &&
        tracks.getParentIDOfType(document->lastSelectedItem(), {eDVDTrack_CLASSID}) == m_TrackOID) {
        deleteMarker(document->lastSelectedItem());
        return;
    }
    if (!tracks.isSelectedTrackClips(m_TrackOID)) {
        VEZIShellPanels::shared().beep();
        return;
    }
    const uint32_t frame = m_VideoStreamView ? m_VideoStreamView->openNamedUndoFrame(QStringLiteral("Delete Selected Media Clips")) : 0;
    DVDStreamInterface streams(*proj);
    for (int32_t cls : {eDVDVideoStream_CLASSID, eDVDAudioStream_CLASSID, eDVDSubtitleStream_CLASSID}) {
        for (unsigned i = 0; i < maxStreamsOfClass(cls); ++i) {
            const DVDOID stream = trackStreamID(cls, i);
            if (!isValidOID(stream) || streams.getNumStreamClips(stream) == 0)
                continue;
            streams.deleteSelectedClips(stream);
            if (i > 0 && streams.isSelected(stream) && streams.getNumStreamClips(stream) == 0)
                streams.setSelected(trackStreamID(cls, 0), true);
        }
    }
    if (m_VideoStreamView)
        m_VideoStreamView->closeUndoFrame(frame);
}

// ---- Subtitle clips ----

VEZISubtitleStreamView* VEZIProjectTimelineEditorModule::_subtitleStreamViewForOID(DVDOID stream) const
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(stream))
        return nullptr;
    DVDTrackInterface tracks(*proj);
    for (unsigned i = 0; i < kMaxNumDVDSubtitleStreams; ++i)
        if (tracks.getTrackSubtitleStreamID(m_TrackOID, i) == stream)
            return dynamic_cast<VEZISubtitleStreamView*>(subtitleRow(i));
    return nullptr;
}

DVDOID VEZIProjectTimelineEditorModule::_selectedSubtitleStreamOIDVetoIfLocked(bool veto) const
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID))
        return 0;
    if (QWidget* focus = QApplication::focusWidget())
        if (auto* row = dynamic_cast<VEZISubtitleStreamView*>(focus); row && row->ownerTrackID() == m_TrackOID)
            return row->streamID();
    DVDTrackInterface tracks(*proj);
    DVDStreamInterface streams(*proj);
    DVDOID chosen = 0;
    for (unsigned i = 0; i < kMaxNumDVDSubtitleStreams; ++i) {
        const DVDOID stream = tracks.getTrackSubtitleStreamID(m_TrackOID, i);
        if (isValidOID(stream) && streams.isSelected(stream)) {
            chosen = stream;
            break;
        }
    }
    if (veto && isValidOID(chosen) && streams.isStreamLocked(chosen))
        chosen = 0;
    if (!isValidOID(chosen)) {
        chosen = tracks.getTrackSubtitleStreamID(m_TrackOID, 0);
        if (veto && isValidOID(chosen) && streams.isStreamLocked(chosen))
            chosen = 0;
    }
    return chosen;
}

DVDOID VEZIProjectTimelineEditorModule::_selectedSubtitleStreamOID() const
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID))
        return 0;
    if (QWidget* focus = QApplication::focusWidget())
        if (auto* row = dynamic_cast<VEZISubtitleStreamView*>(focus); row && row->ownerTrackID() == m_TrackOID)
            return row->streamID();
    DVDTrackInterface tracks(*proj);
    DVDStreamInterface streams(*proj);
    for (unsigned i = 0; i < kMaxNumDVDSubtitleStreams; ++i) {
        const DVDOID stream = tracks.getTrackSubtitleStreamID(m_TrackOID, i);
        if (isValidOID(stream) && streams.isSelected(stream))
            return stream;
    }
    return 0;
}

DVDOID VEZIProjectTimelineEditorModule::_clipNextToPlayCursorForStream(DVDOID stream, bool after) const
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(stream) || !m_VideoStreamView)
        return 0;
    DVDStreamInterface streams(*proj);
    const uint32_t count = streams.getNumStreamClips(stream);
    if (count == 0)
        return 0;
    // From the edge of the clip under the play cursor, so that the clip itself is not found again.
    uint64_t t = m_VideoStreamView->playCursorDVDTime();
    const int32_t containing = streams.getStreamClipIndexAtTime(stream, t, 2);
    if (containing >= 0 && uint32_t(containing) < count) {
        DVDClipInterface clips(*proj);
        const DVDOID clip = streams.getStreamClipID(stream, uint32_t(containing));
        t = after ? clips.getClipEndTime(clip) : clips.getClipStartTime(clip);
    }
    const int32_t found = streams.getStreamClipIndexAtTime(stream, t, after ? 1 : -1);
    return found >= 0 && uint32_t(found) < count ? streams.getStreamClipID(stream, uint32_t(found)) : 0;
}

bool VEZIProjectTimelineEditorModule::canGoToSubtitle(bool next) const
{
    return isValidOID(_clipNextToPlayCursorForStream(_selectedSubtitleStreamOID(), next));
}

bool VEZIProjectTimelineEditorModule::goToSubtitle(bool next)
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID)) {
        VEZIShellPanels::shared().beep();
        return false;
    }
    const DVDOID stream = _selectedSubtitleStreamOID();
    VEZISubtitleStreamView* row = _subtitleStreamViewForOID(stream);
    const DVDOID clip = _clipNextToPlayCursorForStream(stream, next);
    if (!row || !isValidOID(clip))
        return false;
    DVDStreamInterface streams(*proj);
    streams.setSelectedAllStreamClips(stream, false);
    if (!row->showClipInViewer(clip))
        return false;
    streams.setSelected(clip, true);
    orderFront();
    return true;
}

bool VEZIProjectTimelineEditorModule::canAddSubtitleClipAtPlayCursor() const
{
    VEZIProject* proj = project();
    const DVDOID stream = _selectedSubtitleStreamOIDVetoIfLocked(true);
    if (!proj || !isValidOID(stream) || !m_VideoStreamView)
        return false;
    DVDStreamInterface streams(*proj);
    if (streams.isStreamLocked(stream))
        return false;
    const uint64_t t = m_VideoStreamView->playCursorDVDTime();
    const uint64_t frame = VEZITimeBaseHelper::convertFramesToDVDTime(1, m_TrackTCFormat);
    if (streams.getStreamClipIndexAtTime(stream, t, 0) != -1)
        return false;
    const uint64_t length = DVDTrackInterface(*proj).getPrimaryStreamLength(m_TrackOID);
    if (!(length > frame && t < length - frame))
        return false;
    const int32_t next = streams.getStreamClipIndexAtTime(stream, t, 1);
    if (next < 0 || uint32_t(next) >= streams.getNumStreamClips(stream))
        return true;
    const uint64_t nextStart = DVDClipInterface(*proj).getClipStartTime(streams.getStreamClipID(stream, uint32_t(next)));
    return nextStart > frame && t < nextStart - frame;
}

void VEZIProjectTimelineEditorModule::addSubtitleClipAtPlayCursor()
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID)) {
        VEZIShellPanels::shared().beep();
        return;
    }
    const DVDOID stream = _selectedSubtitleStreamOIDVetoIfLocked(true);
    if (!isValidOID(stream) || DVDStreamInterface(*proj).isStreamLocked(stream))
        return;
    VEZISubtitleStreamView* row = _subtitleStreamViewForOID(stream);
    if (!row || !row->isEditable() || !m_VideoStreamView)
        return;
    if (const DVDOID clip = row->addSubtitleClipAtTime(m_VideoStreamView->playCursorDVDTime()); isValidOID(clip))
        row->showClipInViewer(clip);
}

// ---- Time scale and locks ----

bool VEZIProjectTimelineEditorModule::isTapeTimeScale() const
{
    VEZIProject* proj = project();
    return proj && isValidOID(m_TrackOID) && DVDTrackInterface(*proj).getTrackTimescaleType(m_TrackOID) == 1;
}

uint64_t VEZIProjectTimelineEditorModule::_trackOffsetSCR() const
{
    VEZIProject* proj = project();
    return isTapeTimeScale() ? DVDTrackInterface(*proj).getTrackRelativeStartSCR(m_TrackOID) : 0;
}

void VEZIProjectTimelineEditorModule::setTimescaleType(int32_t type)
{
    if (m_Ruler)
        m_Ruler->setTimescaleType(type);
    _updateTimecodeFieldOffsets();
    updateCursorTimeCodeViewWithDVDTime(_trackOffsetSCR());
}

bool VEZIProjectTimelineEditorModule::_isAllStreamsViewLockedState() const
{
    VEZIProject* proj = project();
    if (!proj)
        return true;
    DVDTrackInterface tracks(*proj);
    DVDStreamInterface streams(*proj);
    const auto locked = [&](DVDOID s) { return !isValidOID(s) || streams.isStreamLocked(s); };
    for (unsigned i = 0; i < kMaxNumDVDVideoStreams; ++i)
        if (!locked(tracks.getTrackVideoStreamID(m_TrackOID, i)))
            return false;
    for (unsigned i = 0; i < kMaxNumDVDAudioStreams; ++i)
        if (!locked(tracks.getTrackAudioStreamID(m_TrackOID, i)))
            return false;
    for (unsigned i = 0; i < kMaxNumDVDSubtitleStreams; ++i)
        if (!locked(tracks.getTrackSubtitleStreamID(m_TrackOID, i)))
            return false;
    return true;
}

void VEZIProjectTimelineEditorModule::_setAllStreamsViewLockedState(bool locked)
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID))
        return;
    DVDTrackInterface tracks(*proj);
    DVDStreamInterface streams(*proj);
    const auto apply = [&](DVDOID s, VEZIStreamView* row) {
        if (!isValidOID(s) || streams.isStreamLocked(s) == locked)
            return;
        streams.setStreamLocked(s, locked);
        if (row)
            row->update();
    };
    apply(tracks.getTrackVideoStreamID(m_TrackOID, 0), m_VideoStreamView);
    for (unsigned i = 1; i < kMaxNumDVDVideoStreams; ++i)
        apply(tracks.getTrackVideoStreamID(m_TrackOID, i), videoRow(i - 1));
    for (unsigned i = 0; i < kMaxNumDVDAudioStreams; ++i)
        apply(tracks.getTrackAudioStreamID(m_TrackOID, i), audioRow(i));
    for (unsigned i = 0; i < kMaxNumDVDSubtitleStreams; ++i)
        apply(tracks.getTrackSubtitleStreamID(m_TrackOID, i), subtitleRow(i));
    _setupLockingButtonControls();
}

void VEZIProjectTimelineEditorModule::lockAllStreams()
{
    _setAllStreamsViewLockedState(!_isAllStreamsViewLockedState());
}

// ---- Context menus of the ruler ----

QMenu* VEZIProjectTimelineEditorModule::contextMenuOf(VEZIContextSensitiveMenuHandler& handler, QPoint point)
{
    m_contextMenuPoint = QPointF(point);
    QMenu* menu = handler.menu();
    if (!menu || menu->property("timelineTargetsSet").toBool())
        return menu;
    menu->setProperty("timelineTargetsSet", true);
    // The items act on this editor, wherever the keyboard is in the window, and each is enabled
    // as the menu shows by the editor's own validation.
    for (QAction* item : menu->actions())
        if (!item->isSeparator())
            NorvSetActionTarget(item, this);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* item : menu->actions())
            if (!item->isSeparator())
                item->setEnabled(NorvValidateAction(item));
    });
    return menu;
}

QMenu* VEZIProjectTimelineEditorModule::menuForTimescaleView(VEZITimescaleView*, QPoint point)
{
    if (!m_VEZITimescaleViewContextMenu)
        m_VEZITimescaleViewContextMenu = std::make_unique<VEZITimescaleViewContextMenu>();
    return contextMenuOf(*m_VEZITimescaleViewContextMenu, point);
}

QMenu* VEZIProjectTimelineEditorModule::menuForMarkerClickedInView(VEZITimescaleView*, QPoint point)
{
    if (!m_VEZIMarkerContextMenu)
        m_VEZIMarkerContextMenu = std::make_unique<VEZIMarkerContextMenu>();
    return contextMenuOf(*m_VEZIMarkerContextMenu, point);
}

QMenu* VEZIProjectTimelineEditorModule::menuForMarkerView(VEZITimescaleView*, QPoint point)
{
    if (!m_VEZIMarkerViewContextMenu)
        m_VEZIMarkerViewContextMenu = std::make_unique<VEZIMarkerViewContextMenu>();
    return contextMenuOf(*m_VEZIMarkerViewContextMenu, point);
}

DVDOID VEZIProjectTimelineEditorModule::contextMenuMarkerOID() const
{
    return m_contextMenuPoint ? _getMarkerOIDAtPoint(m_Ruler, *m_contextMenuPoint) : 0;
}

void VEZIProjectTimelineEditorModule::simulateTrack()
{
    VEZIProject* proj = project();
    VEZIProjectDocument* document = projectDocument();
    if (!proj || !document || !isValidOID(m_TrackOID)) {
        VEZIShellPanels::shared().beep();
        return;
    }
    // The track plays from its first marker, the one at its start.
    VEZIDocumentCommands(*document, workspaceModule()).simulateItem(DVDTrackInterface(*proj).getTrackMarkerID(m_TrackOID, 0));
}

void VEZIProjectTimelineEditorModule::simulateMarker()
{
    VEZIProjectDocument* document = projectDocument();
    const DVDOID marker = contextMenuMarkerOID();
    if (!document || !isValidOID(marker)) {
        VEZIShellPanels::shared().beep();
        return;
    }
    VEZIDocumentCommands(*document, workspaceModule()).simulateItem(marker);
}

// ---- Menu items ----

bool VEZIProjectTimelineEditorModule::validateLocalUserInterfaceItem(QAction* item)
{
    VEZIProject* proj = project();
    const QString action = NorvActionName(item);
    if (!proj)
        return QAVEditorModule::validateLocalUserInterfaceItem(item);
    DVDTrackInterface tracks(*proj);
    const bool track = isValidOID(m_TrackOID) && isValidObject(m_TrackOID);
    if (action == QLatin1String("importLine21File:") || action == QLatin1String("importMarkers:"))
        return track;
    if (action == QLatin1String("lockAllStreams:")) {
        item->setCheckable(true);
        item->setChecked(_isAllStreamsViewLockedState());
        return true;
    }
    if (action == QLatin1String("addChapterToPlayCursorGOP:"))
        return m_VideoStreamView && m_VideoStreamView->spaceForMinChapterDurationAtTime(m_VideoStreamView->playCursorDVDTime());
    if (action == QLatin1String("setTapeTimescale:") || action == QLatin1String("setAbsoluteTimescale:")) {
        item->setCheckable(true);
        item->setChecked(isTapeTimeScale() == (action == QLatin1String("setTapeTimescale:")));
        return m_Ruler && m_Ruler->isEnabled();
    }
    if (action == QLatin1String("deleteAllMarkers:"))
        return track && tracks.getNumTrackMarkers(m_TrackOID) > 0;
    if (action == QLatin1String("setMarkerButtonHighlight:")) {
        const DVDOID marker = contextMenuMarkerOID();
        item->setCheckable(true);
        item->setChecked(isValidOID(marker) && DVDMarkerInterface(*proj).isMarkerButtonHighlight(marker));
        return isValidOID(marker);
    }
    if (action == QLatin1String("clear:")) {
        const DVDOID marker = contextMenuMarkerOID();
        return isValidOID(marker) && DVDMarkerInterface(*proj).getMarkerPos(marker) != 0;
    }
    // From a marker to the marker's time; in the time scale to the time under the click.
    if (action == QLatin1String("setPlayCursorToHere:"))
        return m_contextMenuPoint && m_Ruler && m_Ruler->isEnabled() &&
               (isValidOID(contextMenuMarkerOID()) || m_Ruler->timescaleAreaRect().contains(*m_contextMenuPoint));
    if (action == QLatin1String("simulateTrack:"))
        return track && tracks.getTrackLength(m_TrackOID) != 0;
    if (action == QLatin1String("simulateMarker:"))
        return track && tracks.getTrackLength(m_TrackOID) != 0 && isValidOID(contextMenuMarkerOID());
    if (action == QLatin1String("changeSplitterConfiguration:"))
        return true;
    if (action == QLatin1String("addSubtitleClipAtPlayCursor:"))
        return canAddSubtitleClipAtPlayCursor();
    if (action == QLatin1String("nextSubtitle:") || action == QLatin1String("prevSubtitle:"))
        return canGoToSubtitle(action == QLatin1String("nextSubtitle:"));
    if (action == QLatin1String("zoomToSelection:")) {
        uint64_t start = 0, end = 0;
        return track && m_VideoStreamView && tracks.getSelectedRangeOfTrack(m_TrackOID, &start, &end) && end > start;
    }
    if (action == QLatin1String("playPause:") && (!track || tracks.getTrackLength(m_TrackOID) == 0))
        return false;
    if (action == QLatin1String("zoom:"))
        return track && tracks.getTrackLengthIncludingMarkers(m_TrackOID) != 0;
    if (action == QLatin1String("delete:")) {
        VEZIProjectDocument* document = projectDocument();
        return (track && tracks.isSelectedTrackClips(m_TrackOID)) ||
               (document && tracks.getClassID(document->lastSelectedItem()) == eDVDMarker_CLASSID);
    }
    return QAVEditorModule::validateLocalUserInterfaceItem(item);
}
