// The slideshow editor's transitions: the menus of transition types (the slideshow's pop-up and the
// table's context menu), applying a type or a mode to the selected slides or to the whole
// slideshow, the short-slides question, the "transition" column's text, the thumbnails' badges and
// the slideshow's cell markers at the slides with transitions.
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"

#include "CoreUtils/QAVThemes/QAVTransitionManager.h"
#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "Runtime/Bundle.h"
#include "SlideShow/DVDSlide.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIShellPanels.h"

#include <QComboBox>
#include <QMenu>

namespace {

constexpr int32_t kSlideShowTransitionsFitToAudio = 2;
// The inspector's pane of a slide's transition.
constexpr int32_t kSlideShowTransitionPane = 62;
const char* const kSlideShowTransitionKeyProperty = "transitionTypeKey";

QString slideShowTransitionText(const char* table, const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(), QString::fromLatin1(table));
}

} // namespace

// ---- Menus ----

QMenu* VEZIProjectSlideShowEditorModule::_contextMenuFromTransitionDictionaryWithSameAsParentMenuItem(bool sameAsParent)
{
    auto* menu = new QMenu(m_TableView);
    const auto addItem = [&](const QString& title, int tag, const QString& key) {
        QAction* item = menu->addAction(title);
        item->setData(tag);
        if (!key.isEmpty())
            item->setProperty(kSlideShowTransitionKeyProperty, key);
        QObject::connect(item, &QAction::triggered, menu, [this, item] { setTransitionType(item); });
    };
    addItem(slideShowTransitionText("AppGeneral", "NoTransition"), 0, QString());
    if (sameAsParent) {
        menu->addSeparator();
        addItem(slideShowTransitionText("SlideShowUndo", "SameAsSlideshow"), -1, QString());
        menu->addSeparator();
    }
    const bool ntsc = m_Project && DVDDiskInterface(*m_Project).isNTSC();
    int tag = 0;
    for (const QString& key : QAVTransitionManager::sharedInstance().arrayOfTransitionKeys(ntsc)) {
        ++tag; // a key without a name keeps its number
        const QString name = _nameForTransitionTypeKey(key);
        if (!name.isEmpty())
            addItem(name, tag, key);
    }
    return menu;
}

QMenu* VEZIProjectSlideShowEditorModule::transitionContextMenu()
{
    if (!m_TransitionContextMenu)
        m_TransitionContextMenu = _contextMenuFromTransitionDictionaryWithSameAsParentMenuItem(true);
    return m_TransitionContextMenu;
}

void VEZIProjectSlideShowEditorModule::_setupTransitionPopupMenu(bool selectCurrent)
{
    if (!m_TransitionPopup)
        return;
    if (!m_TransitionPopupMenu) {
        // The pop-up shows the items of a menu without "Same as Slideshow"; a choice triggers its item.
        m_TransitionPopupMenu = _contextMenuFromTransitionDictionaryWithSameAsParentMenuItem(false);
        QObject::connect(m_TransitionPopup, qOverload<int>(&QComboBox::activated), m_TransitionPopup, [this](int index) {
            const QList<QAction*> items = m_TransitionPopupMenu ? m_TransitionPopupMenu->actions() : QList<QAction*>();
            if (index >= 0 && index < items.size())
                items[index]->trigger();
        });
    }
    if (m_TransitionPopup->count() <= 1) {
        const QSignalBlocker quiet(m_TransitionPopup);
        m_TransitionPopup->clear();
        for (QAction* item : m_TransitionPopupMenu->actions())
            m_TransitionPopup->addItem(item->text(), item->data());
    }
    if (!selectCurrent)
        return;
    const QString title = _localizedTitleOfTransitionForOID(m_TrackOID);
    const int index = title.isEmpty() ? -1 : m_TransitionPopup->findText(title);
    if (index >= 0) {
        const QSignalBlocker quiet(m_TransitionPopup);
        m_TransitionPopup->setCurrentIndex(index);
    }
}

QString VEZIProjectSlideShowEditorModule::_nameForTransitionTypeKey(const QString& key) const
{
    if (key.isEmpty())
        return QString();
    const QVariantMap info = QAVTransitionManager::sharedInstance().transitionInfoDictionaryForKey(key);
    const QString name = info.value(QStringLiteral("LocalizedName")).toString();
    return name.isEmpty() ? info.value(QStringLiteral("InternalName")).toString() : name;
}

QString VEZIProjectSlideShowEditorModule::_localizedTitleOfTransitionForOID(DVDOID oid) const
{
    if (!m_Project || oid == 0 || !isValidOID(oid))
        return QString();
    MethodsFromInterfaceLayer ui(*m_Project);
    DVDTransitionInterface transitions(*m_Project);
    switch (ui.getClassID(oid)) {
    case eDVDSlideShow_CLASSID: {
        DVDTrackInterface tracks(*m_Project);
        if (tracks.getTrackTransitionMode(oid) == kTransitionNone)
            return slideShowTransitionText("AppGeneral", "NoTransition");
        return _nameForTransitionTypeKey(transitions.getTransitionTypeKey(tracks.getTrackTransitionID(oid)));
    }
    case eDVDVideoClip_CLASSID: {
        DVDClipInterface clips(*m_Project);
        switch (clips.getSlideTransitionMode(oid)) {
        case kTransitionSameAsParent:
            return slideShowTransitionText("SlideShowUndo", "SameAsSlideshow");
        case kTransitionNone:
            return slideShowTransitionText("AppGeneral", "None");
        case kTransitionOwnType:
            return _nameForTransitionTypeKey(transitions.getTransitionTypeKey(clips.getSlideTransitionID(oid)));
        default:
            return QString();
        }
    }
    default:
        return QString();
    }
}

// ---- Choosing ----

void VEZIProjectSlideShowEditorModule::setTransitionType(QAction* item)
{
    if (!item)
        return;
    const int tag = item->data().toInt();
    const QString key = item->property(kSlideShowTransitionKeyProperty).toString();
    const bool fromPopup = m_TransitionPopupMenu && item->parent() == m_TransitionPopupMenu;
    if (tag == -1)
        applyTransitionModeToSelectedSlides(kTransitionSameAsParent);
    else if (fromPopup && tag == 0)
        applyTransitionModeToSlideShow(kTransitionNone);
    else if (fromPopup)
        applyTransitionToSlideShow(key);
    else if (tag == 0)
        applyTransitionModeToSelectedSlides(kTransitionNone);
    else
        applyTransitionToSelectedSlides(key);
}

bool VEZIProjectSlideShowEditorModule::applyTransitionToSelectedSlides(const QString& key)
{
    if (!m_Project || !m_TableView)
        return false;
    const QList<int> rows = m_TableView->selectedRows();
    if (rows.isEmpty())
        return false;
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowTransitionText("SlideShowUndo", "ApplyTransition")) : 0;
    const bool applied = _applySlideTransitionTypeKey(key, rows);
    refreshSlideshowMarkers();
    if (undo)
        undo->closeUndoFrame(frame);
    return applied;
}

bool VEZIProjectSlideShowEditorModule::_applySlideTransitionTypeKey(const QString& key, const QList<int>& rows)
{
    if (!m_Project)
        return false;
    if (DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackOID) != kSlideShowTransitionsFitToAudio) {
        QList<uint32_t> indexes;
        for (int row : rows)
            if (row >= 0)
                indexes << uint32_t(row);
        const int32_t shortSlides = DVDTrackInterface(*m_Project).getNumTrackClips(m_TrackOID, indexes, key);
        if (shortSlides > 0 && !_runShortSlidesAlertPanel(shortSlides))
            return false;
    }
    bool all = true;
    for (int row : rows)
        if (row >= 0 && row < numberOfRows() && !_applySlideTransitionTypeKey(key, m_ContentObjects[size_t(row)].get()))
            all = false;
    return all;
}

bool VEZIProjectSlideShowEditorModule::_applySlideTransitionTypeKey(const QString& key, const DVDSlide* slide)
{
    if (!slide || !m_Project)
        return true;
    DVDClipInterface clips(*m_Project);
    DVDTransitionInterface transitions(*m_Project);
    MethodsFromInterfaceLayer ui(*m_Project);
    const DVDOID clip = slide->getClipID();
    const DVDOID transition = clips.getSlideTransitionID(clip);
    if (!isValidOID(transition))
        return true;
    const DVDOID parent = ui.getParentID(transition);
    if (!isValidOID(parent) || ui.getClassID(parent) != eDVDVideoClip_CLASSID)
        return true;
    // A slide that followed the slideshow keeps the length it showed.
    if (transitions.getActualTransitionMode(transition) != kTransitionNone &&
        clips.getSlideTransitionMode(clip) == kTransitionSameAsParent)
        transitions.setTransitionDuration(transition, transitions.getActualTransitionDuration(transition));
    clips.setSlideTransitionMode(clip, kTransitionOwnType);
    transitions.setTransitionTypeKey(transition, key, false);
    return true;
}

void VEZIProjectSlideShowEditorModule::applyTransitionModeToSelectedSlides(uint64_t mode)
{
    if (!m_Project || !m_TableView)
        return;
    const QList<int> rows = m_TableView->selectedRows();
    if (rows.isEmpty())
        return;
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowTransitionText("SlideShowUndo", "ApplyTransition")) : 0;
    _applySlideTransitionMode(mode, rows);
    refreshSlideshowMarkers();
    if (undo)
        undo->closeUndoFrame(frame);
}

void VEZIProjectSlideShowEditorModule::_applySlideTransitionMode(uint64_t mode, const QList<int>& rows)
{
    if (!m_Project)
        return;
    DVDClipInterface clips(*m_Project);
    for (int row : rows) {
        if (row < 0 || row >= numberOfRows())
            continue;
        const DVDOID clip = m_ContentObjects[size_t(row)]->getClipID();
        if (isValidOID(clip))
            clips.setSlideTransitionMode(clip, mode);
    }
}

void VEZIProjectSlideShowEditorModule::applyTransitionToSlideShow(const QString& key)
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return;
    DVDTrackInterface tracks(*m_Project);
    if (DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackOID) != kSlideShowTransitionsFitToAudio) {
        const int32_t shortSlides = tracks.getNumTrackClips(m_TrackOID, key, true);
        if (shortSlides > 0 && !_runShortSlidesAlertPanel(shortSlides)) {
            _setupTransitionPopupMenu(true);
            return;
        }
    }
    const DVDOID transition = tracks.getTrackTransitionID(m_TrackOID);
    if (!isValidOID(transition))
        return;
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowTransitionText("SlideShowUndo", "ApplyTransition")) : 0;
    if (tracks.getTrackTransitionMode(m_TrackOID) == kTransitionNone)
        applyTransitionModeToSlideShow(kTransitionOwnType);
    DVDTransitionInterface(*m_Project).setTransitionTypeKey(transition, key, false);
    refreshSlideshowMarkers();
    if (undo)
        undo->closeUndoFrame(frame);
}

void VEZIProjectSlideShowEditorModule::applyTransitionModeToSlideShow(uint64_t mode)
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return;
    DVDTrackInterface tracks(*m_Project);
    const DVDOID transition = tracks.getTrackTransitionID(m_TrackOID);
    if (transition == 0 || !isValidOID(transition) || tracks.getTrackTransitionMode(m_TrackOID) == mode)
        return;
    tracks.setTrackTransitionMode(m_TrackOID, mode);
}

bool VEZIProjectSlideShowEditorModule::_runShortSlidesAlertPanel(int count)
{
    const int answer = VEZIShellPanels::shared().runAlert(VEZIAlert{
        slideShowTransitionText("Timeline", "DurationAdjustmentNeededWarning"),
        slideShowTransitionText("Timeline", count < 2 ? "MakeOneSlideLonger" : "MakeSomeSlidesLonger"),
        {slideShowTransitionText("Timeline", "OK"), slideShowTransitionText("AppGeneral", "Cancel")}});
    return answer == 0;
}

// ---- Display ----

QString VEZIProjectSlideShowEditorModule::transitionColumnText(int row) const
{
    if (!m_Project || row < 0 || row >= numberOfRows())
        return QString();
    DVDClipInterface clips(*m_Project);
    const DVDOID clip = m_ContentObjects[size_t(row)]->getClipID();
    switch (clips.getSlideTransitionMode(clip)) {
    case kTransitionSameAsParent:
        return slideShowTransitionText("SlideShowUndo", "SameAsSlideshow");
    case kTransitionNone:
        return slideShowTransitionText("AppGeneral", "None");
    default:
        break;
    }
    DVDTransitionInterface transitions(*m_Project);
    const DVDOID transition = clips.getSlideTransitionID(clip);
    const QString name = _nameForTransitionTypeKey(transitions.getActualTransitionTypeKey(transition));
    const DVDTimecode length(timecodeFormat(), transitions.getActualEffectiveTransitionDuration(transition));
    const QString duration = QString::asprintf("%02d:%02d:%02d:%02d", length.getHours(), length.getMinutes(),
                                               length.getSeconds(), length.getFrames());
    return QStringLiteral("%1 - %2").arg(name, duration);
}

bool VEZIProjectSlideShowEditorModule::transitionInCellFrame(const QString& frame)
{
    const std::optional<QRect> rect = NorvRectFromString(frame);
    if (!rect || !m_TableView || !m_Project)
        return false;
    const int row = m_TableView->rowAt(rect->center().y());
    if (row < 0 || row >= numberOfRows())
        return false;
    const DVDOID clip = m_ContentObjects[size_t(row)]->getClipID();
    if (!isValidOID(clip))
        return false;
    DVDClipInterface clips(*m_Project);
    if (clips.clipHasTransition(clip))
        return true;
    return clips.getSlideTransitionMode(clip) == kTransitionSameAsParent &&
           DVDTrackInterface(*m_Project).getTrackTransitionMode(m_TrackOID) != kTransitionNone;
}

bool VEZIProjectSlideShowEditorModule::_slideTransitionIsSameAsParent(int row) const
{
    return m_Project && row >= 0 && row < numberOfRows() &&
           DVDClipInterface(*m_Project).getSlideTransitionMode(m_ContentObjects[size_t(row)]->getClipID()) ==
               kTransitionSameAsParent;
}

void VEZIProjectSlideShowEditorModule::_updateTransitionBadgeForSlides()
{
    for (int row = 0; row < numberOfRows(); ++row)
        if (_slideTransitionIsSameAsParent(row)) {
            redrawCell(QStringLiteral("image"), row);
            redrawCell(QStringLiteral("transition"), row);
        }
}

void VEZIProjectSlideShowEditorModule::postBadgeClickedNotificationForSlideAt(int row)
{
    if (!m_Project || row < 0 || row >= numberOfRows())
        return;
    const DVDOID clip = m_ContentObjects[size_t(row)]->getClipID();
    if (clip != 0)
        VEZIProjectItem::postProjectSelectionDidChange(clip, kSlideShowTransitionPane, *m_Project);
}

int VEZIProjectSlideShowEditorModule::_numSlidesWithActiveTransitions() const
{
    if (!m_Project || !isValidOID(m_StreamID))
        return 0;
    DVDStreamInterface streams(*m_Project);
    DVDClipInterface clips(*m_Project);
    int count = 0;
    for (uint32_t i = 0, n = streams.getNumStreamClips(m_StreamID); i < n; ++i) {
        const DVDOID clip = streams.getStreamClipID(m_StreamID, i);
        if (isValidOID(clip) && clips.clipHasTransition(clip))
            ++count;
    }
    return count;
}

void VEZIProjectSlideShowEditorModule::refreshSlideshowMarkers()
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return;
    const int markers = int(DVDTrackInterface(*m_Project).getTrackCellMarkerArray(m_TrackOID, true).size());
    if (markers != _numSlidesWithActiveTransitions())
        DVDSlideshowInterface(*m_Project).reassignMarkersForSlideShow(m_TrackOID);
}
