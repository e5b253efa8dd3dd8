// A stream row and the model: the messages of its stream that it follows, and the notifications it
// posts for the rest of the track editor, the viewer and the inspector.
#include "Timeline/VEZIStreamView.h"

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "Runtime/MainThread.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

namespace {

constexpr int32_t kChildAdded = 206;
constexpr int32_t kChildDeleted = 209;
constexpr int32_t kChildChanged = 207;
constexpr int32_t kChildMoved = 208;
constexpr int32_t kPropertyChanged = 4;

bool isClipClass(int32_t c)
{
    return c >= eDVDClip_CLASSID && c <= eDVDSubtitleClip_CLASSID;
}
bool isStreamClass(int32_t c)
{
    return c >= eDVDStream_CLASSID && c <= eDVDSubtitleStream_CLASSID;
}

} // namespace

void VEZIStreamView::addDVDObserversForProject(VEZIProject* project)
{
    if (!project || !m_StreamOID)
        return;
    MethodsFromInterfaceLayer ui(*project);
    const std::pair<int32_t, void (VEZIStreamView::*)(const Platform::Notification&)> observed[] = {
        {kChildAdded, &VEZIStreamView::handleClipAdditions},  {kChildDeleted, &VEZIStreamView::handleClipDeletions},
        {kChildChanged, &VEZIStreamView::handleClipChanges},  {kChildMoved, &VEZIStreamView::handleClipMoves},
        {kPropertyChanged, &VEZIStreamView::handlePropertyChanges}};
    for (const auto& [type, handler] : observed) {
        ui.addDVDObserver(
            m_streamObservers, [this, h = handler](const Platform::Notification& note) { (this->*h)(note); }, type,
            m_StreamOID);
    }
}

void VEZIStreamView::removeDVDObserversForProject(VEZIProject*)
{
    m_streamObservers.clear();
}

DVDOID VEZIStreamView::clipOIDFromDVDNotification(const Platform::Notification& note) const
{
    if (!m_Project)
        return 0;
    MethodsFromInterfaceLayer ui(*m_Project);
    DVDOID oid = DVDMessageHelper::getSourceInNotification(note);
    if (ui.getClassID(oid) == eDVDClipFolder_CLASSID) {
        oid = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
        if (!oid)
            return 0;
    }
    return isClipClass(ui.getClassID(oid)) ? oid : 0;
}

void VEZIStreamView::handleClipAdditions(const Platform::Notification& note)
{
    const DVDOID clip = clipOIDFromDVDNotification(note);
    updateViewerIfPlayCursorFallsWithinMediaClip(clip);
    invalidateStreamClip(clip);
}

void VEZIStreamView::handleClipChanges(const Platform::Notification& note)
{
    invalidateStreamClip(clipOIDFromDVDNotification(note));
}

void VEZIStreamView::handleClipMoves(const Platform::Notification& note)
{
    invalidateStreamClip(clipOIDFromDVDNotification(note));
}

void VEZIStreamView::handleClipDeletions(const Platform::Notification&)
{
    // The deleted clip's selection passes to its track.
    postProjectSelectionNotificationForOID(m_OwnerTrackOID);
    invalidatePreviewVirtualAssets();
    invalidate(rect());
}

void VEZIStreamView::handlePropertyChanges(const Platform::Notification& note)
{
    if (!m_Project)
        return;
    MethodsFromInterfaceLayer ui(*m_Project);
    const DVDOID source = DVDMessageHelper::getSourceInNotification(note);
    const int32_t sourceClass = ui.getClassID(source);
    const bool isClip = isClipClass(sourceClass);
    const bool isStream = isStreamClass(sourceClass);
    const auto property = std::dynamic_pointer_cast<DVDProperty>(DVDMessageHelper::getPropertyInNotification(note));
    if (!property)
        return;
    const QString name = property->getPersistenceNameNS();
    const auto newBool = [&] { return property->currentValueForMessage().toBool(); };

    if (name == QLatin1String("Asset") && isClip) {
        const DVDOID asset = DVDClipInterface(*m_Project).getClipAssetID(source);
        if (isValidOID(asset))
            ui.setPropertyName(source, ui.getPropertyName(asset));
        invalidateStreamClip(source);
    } else if (name == QLatin1String("ClipLength") && isClip) {
        invalidateResizedStreamClip(source, DVDMessageHelper::getOldValueFromULIntegerPropertyInNotification(note));
    } else if (name == QLatin1String("Duration") && isClip) {
        // The object duration a clip works out from its length after every change of it: its notice
        // carries the property alone (no old value), and the length's own notice, which came first,
        // already named the span the clip left.
        invalidateStreamClip(source);
    } else if (name == QLatin1String("Language")) {
        Platform::NotificationCenter::defaultCenter().postNotification(
            VEZILanguageChangedNotification, this, {{VEZISelectionArrayKey, selectionArrayFor(m_StreamOID)}});
    } else if (name == QLatin1String("Name") && isClip && sourceClass != eDVDSubtitleClip_CLASSID) {
        invalidateStreamClip(source);
    } else if (name == QLatin1String("SelectedState") && isClip) {
        invalidate(getMediaClipRect(source));
        if (newBool() && !DVDStreamInterface(*m_Project).multiClipsAreSelected(m_StreamOID))
            postProjectSelectionNotificationForOID(source);
    } else if (name == QLatin1String("SelectedState") && isStream) {
        postStreamSelectionNotificationForOID(source);
        if (newBool() && source == m_StreamOID)
            if (const DVDOID clip = mediaClipOIDAtDVDTime(playCursorDVDTime()))
                updateViewerIfPlayCursorFallsWithinMediaClip(clip);
    } else if ((name == QLatin1String("TimePosition") || name == QLatin1String("ClipPosition")) && isClip) {
        invalidateMovedStreamClip(source, DVDMessageHelper::getOldValueFromULIntegerPropertyInNotification(note));
        updateViewerIfPlayCursorFallsWithinMediaClip(source);
    } else if (name == QLatin1String("ClipOffset") && isClip) {
        invalidateStreamClip(source);
        updateViewerIfPlayCursorFallsWithinMediaClip(source);
    } else if (name == QLatin1String("StreamAttribute") && isStream) {
        invalidate(rect());
        if (VEZITimelineEditorHost* editor = timelineEditor())
            editor->setLockedStateForStream(source);
    } else if (name == QLatin1String("String") && sourceClass == eDVDSubtitleClip_CLASSID) {
        invalidateStreamClip(source);
    } else if (name.startsWith(QLatin1String("Transition")) &&
               (name == QLatin1String("TransitionType") || name == QLatin1String("TransitionDuration") ||
                name == QLatin1String("TransitionParameters") || name == QLatin1String("TransitionMode"))) {
        DVDOID clip = 0;
        if (isClip)
            clip = source;
        else if (sourceClass == eDVDSlideTransition_CLASSID)
            clip = ui.getParentIDOfType(source, eDVDVideoClip_CLASSID);
        if (isValidOID(clip)) {
            invalidateStreamClip(clip);
            updateViewerIfPlayCursorFallsWithinMediaClip(clip);
        }
    }
}

// ---- The viewer ----

void VEZIStreamView::updateViewerIfPlayCursorFallsWithinMediaClip(DVDOID clip)
{
    VEZITimelineEditorHost* editor = timelineEditor();
    if (!editor || !editor->isPreviewModuleVisible() || !editor->hasCurrentPreviewModule() || !isSelected() ||
        !m_Project || !isValidOID(clip))
        return;
    DVDClipInterface clips(*m_Project);
    const uint64_t start = clips.getClipStartTime(clip);
    const uint64_t t = playCursorDVDTime();
    if (start <= t && t <= start + clips.getClipDuration(clip))
        updateViewerWithDVDTime(t);
}

void VEZIStreamView::updateViewerWithDVDTime(uint64_t time)
{
    const QVariant t = QVariant::fromValue<qulonglong>(time);
    Platform::NotificationCenter::defaultCenter().postNotification(
        VEZICursorChangedNotification, this, {{kDVDCursorLocationChangedKey, t}, {kDVDPreviewUpdateNeededKey, t}});
}

bool VEZIStreamView::showClipInViewer(DVDOID clip)
{
    if (!isValidOID(clip) || !m_Project)
        return false;
    setSelected(true);
    postPlayCursorDVDTimeChangedNotification(DVDClipInterface(*m_Project).getClipStartTime(clip), true);
    return true;
}

// ---- Posting ----

void VEZIStreamView::postPlayCursorDVDTimeChangedNotification(uint64_t time, bool acquirePreviewModule)
{
    Platform::NotificationCenter::defaultCenter().postNotification(
        VEZIPlayCursorLocationChangedNotification, this,
        {{kDVDPlayCursorDVDTimeKey, QVariant::fromValue<qulonglong>(time)},
         {kDVDMovePlayHeadLocationKey, true},
         {kDVDAcquirePreviewModuleKey, acquirePreviewModule}});
}

void VEZIStreamView::postPlayCursorChangedNotification(float newLocation, float oldLocation)
{
    if (newLocation == oldLocation)
        return;
    Platform::NotificationCenter::defaultCenter().postNotification(VEZIPlayCursorLocationChangedNotification, this,
                                                                   {{kDVDPlayCursorLocationKey, newLocation},
                                                                    {kDVDOldPlayCursorLocationKey, oldLocation},
                                                                    {kDVDMovePlayHeadLocationKey, true}});
}

QVariantMap VEZIStreamView::selectionArrayFor(DVDOID oid) const
{
    QList<VEZIProjectItem> items;
    if (m_Project)
        if (auto item = VEZIProjectItem::projectItemFromOID(oid, *m_Project))
            items.append(*item);
    return VEZIProjectItem::propertyListRepresentationFromArray(items);
}

void VEZIStreamView::postStreamUpdateNotificationForOID(DVDOID oid)
{
    if (!m_Project)
        return;
    Platform::NotificationCenter::defaultCenter().postNotification(
        VEZIStreamContentDidChangeNotification, this, {{VEZISelectionArrayKey, selectionArrayFor(oid)}});
}

void VEZIStreamView::postStreamUpdateNotification()
{
    postStreamUpdateNotificationForOID(m_StreamOID);
    m_VirtualAssetNeedsUpdate = false;
}

void VEZIStreamView::postStreamSelectionNotificationForOID(DVDOID oid)
{
    if (!m_Project)
        return;
    Platform::NotificationCenter::defaultCenter().postNotification(
        VEZIStreamSelectionDidChangeNotification, this, {{VEZISelectionArrayKey, selectionArrayFor(oid)}});
}

void VEZIStreamView::postProjectSelectionNotificationForOID(DVDOID oid)
{
    if (!m_Project)
        return;
    if (VEZIProjectDocument* document = VEZIDocumentController::sharedDocumentController().projectDocumentForProject(m_Project))
        document->selectItem(oid);
}

void VEZIStreamView::invalidatePreviewVirtualAssets()
{
    if (isSelected())
        _performDelayedVirtualAssetUpdate();
}

void VEZIStreamView::_performDelayedVirtualAssetUpdate()
{
    if (m_VirtualAssetNeedsUpdate)
        return;
    m_VirtualAssetNeedsUpdate = true;
    // Once per turn of the event loop, however many clips the turn changed (also during a drag).
    Platform::EndOfTurnQueue::instance().perform([this] { postStreamUpdateNotification(); }, 0, this,
                                                 QStringLiteral("postStreamUpdateNotification:"));
}

void VEZIStreamView::_updateStartOrEndFieldWithDVDTime(uint64_t time, const QString& notificationName)
{
    Platform::NotificationCenter::defaultCenter().postNotification(notificationName, this,
                                                                   {{kNewDVDTimeKey, QVariant::fromValue<qulonglong>(time)}});
}

// ---- Mouse tracking ----

void VEZIStreamView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (QApplication::applicationState() == Qt::ApplicationActive)
        m_mouseInside = true;
}

void VEZIStreamView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_mouseInside = false;
    Platform::NotificationCenter::defaultCenter().postNotification(
        VEZICursorChangedNotification, this, {{kDVDCursorLocationChangedKey, QVariant::fromValue<qulonglong>(0)}});
}

void VEZIStreamView::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    const QPointF p = event->position();
    switch (m_press.mode) {
    case PressMode::RubberBand: trackRubberBand(p); break;
    case PressMode::Move: trackMove(p, event->modifiers(), false); break;
    case PressMode::TrimHead:
    case PressMode::TrimTail: trackTrim(p); break;
    case PressMode::None: updateHoverCursor(p); break;
    }
    if (visibleRect().contains(p) && p.x() >= 0)
        Platform::NotificationCenter::defaultCenter().postNotification(
            VEZICursorChangedNotification, this,
            {{kDVDCursorLocationChangedKey, QVariant::fromValue<qulonglong>(convertPixelToDVDTime(p.x()))}});
}
