#include "Timeline/VEZIAudioStreamView.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Subtitles/DVDSubTitleImporter.h"
#include "Utilities/VEZISubtitleImport.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "Viewer/VEZIProjectPreviewModule.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

QString subtitleRowText(const char* key, const char* table)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(), QString::fromLatin1(table));
}

void subtitleRowAssert(const char* condition, const char* function)
{
    _TSAssertionToLog(TSAssertionObject(), "VEZISubtitleStreamView", function, __FILE__, __LINE__,
                      QString::fromLatin1(condition));
}

// The stream (of the class) above an object; 0 when none.
DVDOID subtitleRowAncestorOfClass(VEZIProject& project, DVDOID oid, int32_t classID)
{
    MethodsFromInterfaceLayer ui(project);
    for (DVDOID at = oid; isValidOID(at); at = ui.getParentID(at))
        if (ui.getClassID(at) == classID)
            return at;
    return 0;
}

constexpr int32_t kSubtitleRowPropertyChanged = 4;

} // namespace

// ---- Audio ----

VEZIAudioStreamView::VEZIAudioStreamView(QWidget* parent) : VEZIStreamView(parent) {}

bool VEZIAudioStreamView::canHandleDragType(int32_t type) const
{
    return type == eDT_AUDIO || type == eDT_AUDIOS || type == 31;
}

bool VEZIAudioStreamView::projectItemHasCompatibleAsset(const VEZIProjectItem& item) const
{
    return project() && MethodsFromInterfaceLayer(*project()).getClassID(item.itemOID()) == eDVDAudioAsset_CLASSID;
}

bool VEZIAudioStreamView::projectItemHasCompatibleMediaClip(const VEZIProjectItem& item) const
{
    return project() && MethodsFromInterfaceLayer(*project()).getClassID(item.itemOID()) == eDVDAudioClip_CLASSID;
}

DVDOID VEZIAudioStreamView::addClipForAsset(DVDOID asset, uint64_t time)
{
    if (!isValidOID(asset) || !project())
        return 0;
    VEZIProject& p = *project();
    DVDStreamInterface streams(p);
    const uint32_t frame = openNamedUndoFrame(QStringLiteral("Add Audio Clip"));
    uint64_t start = 0, duration = 0;
    DVDOID clip = 0;
    if (streams.validate_addClip(streamID(), asset, time, DVDAssetInterface(p).getAssetDuration(asset), &start,
                                 &duration)) {
        const bool trackWasEmpty = DVDTrackInterface(p).getTrackLength(ownerTrackID()) == 0;
        clip = streams.newStreamClipAt(streamID(), asset, start, duration);
        if (isValidOID(clip)) {
            if (clip != streams.getStreamClipID(streamID(), uint32_t(streams.getStreamClipIndex(streamID(), clip))))
                subtitleRowAssert("newClipOID == [m_Project getStreamClipID: m_StreamOID clip: [m_Project getStreamClipIndex: m_StreamOID clip:newClipOID]]", __func__);
            MethodsFromInterfaceLayer ui(p);
            ui.setPropertyName(clip, ui.getPropertyName(asset));
            if (trackWasEmpty)
                zoomToFit();
            setSelected(true);
        }
    }
    closeUndoFrame(frame);
    return isValidOID(clip) ? clip : 0;
}

bool VEZIAudioStreamView::checkIfClipIsLegal(DVDOID asset, uint64_t time)
{
    return project() && DVDStreamInterface(*project()).checkIfAudioAssetIsLegalForStream(streamID(), asset, time);
}

bool VEZIAudioStreamView::checkIfClipMatchesExistingClips(DVDOID clip, uint64_t time)
{
    if (!project())
        return false;
    // A clip moving within its own stream always matches it.
    if (subtitleRowAncestorOfClass(*project(), clip, eDVDAudioStream_CLASSID) == streamID())
        return true;
    return checkIfClipIsLegal(DVDClipInterface(*project()).getClipAssetID(clip), time);
}

uint64_t VEZIAudioStreamView::dropTimeForPoint(QPointF point) const
{
    // The first sound of an empty row starts with the track.
    if (project() && DVDStreamInterface(*project()).getNumStreamClips(streamID()) == 0)
        return 0;
    return VEZIStreamView::dropTimeForPoint(point);
}

uint64_t VEZIAudioStreamView::constrainAssetToSMPTETime(DVDOID asset, uint64_t defaultTime) const
{
    if (!project() || MethodsFromInterfaceLayer(*project()).getClassID(asset) != eDVDAudioAsset_CLASSID)
        return defaultTime;
    DVDTrackInterface tracks(*project());
    const uint64_t recorded = DVDAssetInterface(*project()).getAudioAssetStartTimeCode(asset);
    const uint64_t primaryLength = tracks.getPrimaryStreamLength(ownerTrackID());
    if (recorded == 0 || primaryLength == 0)
        return defaultTime;
    const uint64_t t = recorded - tracks.getTrackRelativeStartSCR(ownerTrackID());
    return t <= primaryLength ? t : defaultTime;
}

// ---- Subtitles ----

VEZISubtitleStreamView::VEZISubtitleStreamView(QWidget* parent) : VEZIStreamView(parent) {}

VEZISubtitleStreamView::~VEZISubtitleStreamView() = default;

void VEZISubtitleStreamView::initWithTrackOwnerID(DVDOID track, DVDOID stream)
{
    VEZIStreamView::initWithTrackOwnerID(track, stream);
    m_infoObservers.clear();
    if (project() && isValidOID(stream))
        MethodsFromInterfaceLayer(*project())
            .addDVDClassObserver(
                m_infoObservers, [this](const Platform::Notification& note) { handleSubtitleInfoChanged(note); },
                kSubtitleRowPropertyChanged, eDVDSubtitleInfo_CLASSID);
}

bool VEZISubtitleStreamView::canHandleDragType(int32_t type) const
{
    return type == eDT_GRAPHIC || type == eDT_LAYEREDGRAPHIC || type == eDT_SUBTITLECLIP;
}

bool VEZISubtitleStreamView::projectItemHasCompatibleAsset(const VEZIProjectItem& item) const
{
    if (!project())
        return false;
    const int32_t c = MethodsFromInterfaceLayer(*project()).getClassID(item.itemOID());
    return c == eDVDPictureAsset_CLASSID || c == eDVDSubtitleAsset_CLASSID;
}

bool VEZISubtitleStreamView::projectItemHasCompatibleMediaClip(const VEZIProjectItem& item) const
{
    return project() && MethodsFromInterfaceLayer(*project()).getClassID(item.itemOID()) == eDVDSubtitleClip_CLASSID;
}

bool VEZISubtitleStreamView::supportsDroppingAssetOntoMediaClipAtDVDTime(DVDOID asset, uint64_t time) const
{
    return project() && MethodsFromInterfaceLayer(*project()).getClassID(asset) == eDVDPictureAsset_CLASSID &&
           isValidOID(mediaClipOIDAtDVDTime(time));
}

DVDOID VEZISubtitleStreamView::addClipForAsset(DVDOID asset, uint64_t time)
{
    if (!project())
        return 0;
    if (asset && MethodsFromInterfaceLayer(*project()).getClassID(asset) != eDVDPictureAsset_CLASSID)
        subtitleRowAssert("[m_Project getClassID:assetOID] == eDVDPictureAsset_CLASSID", __func__);
    DVDStreamInterface streams(*project());
    const bool trackWasEmpty = DVDTrackInterface(*project()).getTrackLength(ownerTrackID()) == 0;
    const int32_t index = streams.getStreamClipIndexAtTime(streamID(), time, 2);
    uint32_t frame = 0;
    DVDOID clip = 0;
    if (index < 0) {
        frame = openNamedUndoFrame(QStringLiteral("Add Subtitle Clip"));
        clip = addSubtitleClipAtTime(time);
    } else {
        // A picture dropped on a subtitle clip becomes its image.
        frame = openNamedUndoFrame(QStringLiteral("Set Subtitle Image"));
        clip = streams.getStreamClipID(streamID(), uint32_t(index));
    }
    if (trackWasEmpty && isValidOID(clip))
        zoomToFit();
    if (isValidOID(clip))
        updateClipWithAsset(clip, asset);
    closeUndoFrame(frame);
    return isValidOID(clip) ? clip : 0;
}

DVDOID VEZISubtitleStreamView::addSubtitleClipAtTime(uint64_t time)
{
    if (!project() || !isEditable())
        return 0;
    VEZIProject& p = *project();
    int32_t seconds = VEZIUserPreferences().getSubtitleDefaultLength();
    if (seconds <= 0)
        seconds = 5;
    const uint64_t length = uint64_t(seconds) * DVDDiskInterface(p).getDVDTimePerSecond();
    DVDStreamInterface streams(p);
    uint64_t start = 0, duration = 0;
    if (!streams.validate_addClip(streamID(), 0, time, length, &start, &duration))
        return 0;
    const uint32_t frame = openNamedUndoFrame(QStringLiteral("Add Subtitle Clip"));
    const DVDOID clip = streams.createStreamClip(streamID(), true);
    if (!isValidOID(clip)) {
        subtitleRowAssert("subtitleClipOID", __func__);
    } else {
        DVDClipInterface clips(p);
        clips.setClipStartTime(clip, start);
        clips.setClipDuration(clip, duration);
        streams.addCreatedStreamClip(streamID(), clip);
        MethodsFromInterfaceLayer(p).setSelected(clip, true);
    }
    closeUndoFrame(frame);
    return isValidOID(clip) ? clip : 0;
}

DVDOID VEZISubtitleStreamView::_addSubtitleClipAtTime(uint64_t time, bool showInEditor)
{
    const DVDOID clip = addSubtitleClipAtTime(time);
    if (showInEditor && isValidOID(clip) && project()) {
        const int32_t index = DVDStreamInterface(*project()).getStreamClipIndex(streamID(), clip);
        if (index >= 0)
            _showSubtitleClipInEditor(index);
    }
    return clip;
}

bool VEZISubtitleStreamView::updateClipWithAsset(DVDOID clip, DVDOID asset)
{
    if (!project() || !isValidOID(asset))
        return false;
    VEZIProject& p = *project();
    if (MethodsFromInterfaceLayer(p).getClassID(asset) != eDVDPictureAsset_CLASSID)
        return false;
    const QString file = DVDAssetInterface(p).getAssetFileName(asset);
    if (file.isEmpty())
        return false;
    DVDSubtitlePropInterface(p).setSubPropBitmapFileName(DVDClipInterface(p).getClipSubtitlePropID(clip), file);
    DVDStreamInterface(p).setSelectedAllStreamClips(streamID(), false, clip);
    MethodsFromInterfaceLayer(p).setSelected(clip, true);
    postProjectSelectionNotificationForOID(clip);
    const int32_t index = DVDStreamInterface(p).getStreamClipIndex(streamID(), clip);
    if (index >= 0)
        _showSubtitleClipInEditor(index);
    return true;
}

QString VEZISubtitleStreamView::getMediaClipLabel(DVDOID clip) const
{
    if (clip && project()) {
        const DVDOID info = DVDClipInterface(*project()).getClipSubtitlePropID(clip);
        if (isValidOID(info))
            return DVDSubtitlePropInterface(*project()).getSubPropAttribString(info).string();
    }
    return VEZIStreamView::getMediaClipLabel(clip);
}

void VEZISubtitleStreamView::handleSubtitleInfoChanged(const Platform::Notification& note)
{
    if (!project())
        return;
    MethodsFromInterfaceLayer ui(*project());
    const DVDOID source = DVDMessageHelper::getSourceInNotification(note);
    if (ui.getClassID(source) != eDVDSubtitleInfo_CLASSID ||
        subtitleRowAncestorOfClass(*project(), source, eDVDSubtitleStream_CLASSID) != streamID())
        return;
    const auto property = std::dynamic_pointer_cast<DVDProperty>(DVDMessageHelper::getPropertyInNotification(note));
    if (!property || property->getPersistenceNameNS() != QLatin1String("String"))
        return;
    const DVDOID clip = ui.getParentID(source);
    if (isValidOID(clip))
        setNeedsDisplayInRect(invalidClipRectForOID(clip), true);
}

void VEZISubtitleStreamView::resizeMediaClipHead(DVDOID clip, int64_t time)
{
    if (!project())
        return;
    if ((uint64_t(time) >> 32) & 0x80000000u)
        time = 0;
    DVDClipInterface(*project()).trimClipStart(clip, time);
    updateViewerWithDVDTime(uint64_t(time));
}

bool VEZISubtitleStreamView::showClipInViewer(DVDOID clip)
{
    if (!project())
        return false;
    const int32_t index = DVDStreamInterface(*project()).getStreamClipIndex(streamID(), clip);
    return index >= 0 && isValidOID(_showSubtitleClipInEditor(index));
}

DVDOID VEZISubtitleStreamView::_showSubtitleClipInEditor(int32_t index)
{
    if (index < 0 || !project())
        return 0;
    const DVDOID clip = DVDStreamInterface(*project()).getStreamClipID(streamID(), uint32_t(index));
    if (!isValidOID(clip))
        return 0;
    if (VEZIProjectDocument* document = VEZIDocumentController::sharedDocumentController().projectDocumentForProject(project()))
        if (auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(
                QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, true)))
            if (QAVModule* submodule = viewer->previewModuleForOID(clip, this)) {
                viewer->setCurrentModule(submodule);
                submodule->orderFront();
            }
    setSelected(true);
    postPlayCursorDVDTimeChangedNotification(DVDClipInterface(*project()).getClipStartTime(clip), false);
    return clip;
}

void VEZISubtitleStreamView::doubleClickAtPoint(QPointF point, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    if (!project())
        return;
    const uint64_t time = convertPixelToDVDTime(point.x());
    DVDStreamInterface streams(*project());
    const int32_t index = streams.getStreamClipIndexAtTime(streamID(), time, 2);
    if (index < 0)
        _addSubtitleClipAtTime(time, true);
    else
        _showSubtitleClipInEditor(index);
}

void VEZISubtitleStreamView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    doubleClickAtPoint(event->position(), event->modifiers());
    event->accept();
}

uint16_t VEZISubtitleStreamView::importSubtitleFileAtPath(const QString& path, int32_t* status, QStringList* lines)
{
    if (!project())
        return 0;
    const VEZISubtitleImportResult result = importSubtitleFileIntoStream(*project(), streamID(), path);
    if (status)
        *status = result.status;
    if (lines)
        *lines = result.lines;
    return result.count;
}

void VEZISubtitleStreamView::importSubtitleFile()
{
    if (!project() || !isEditable())
        return;
    VEZIUserPreferences prefs;
    const QString path = QFileDialog::getOpenFileName(window(), subtitleRowText("ChooseSubtitleFile", "AppGeneral"),
                                                      prefs.getDefaultSubtitleImportFolder(),
                                                      DVDSubTitleImporter::nameFilters().join(QStringLiteral(";;")));
    if (path.isEmpty())
        return;
    prefs.setDefaultSubtitleImportFolder(QFileInfo(path).absolutePath());
    importSubtitleFileAndReport(*project(), streamID(), path);
}

void VEZISubtitleStreamView::keyPressEvent(QKeyEvent* event)
{
    if ((event->modifiers() & Qt::ControlModifier) && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        event->accept();
        return;
    }
    VEZIStreamView::keyPressEvent(event);
}

void VEZISubtitleStreamView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!isEditable())
        return;
    m_scrtimeClick = convertPixelToDVDTime(event->pos().x());
    prepareSelectionForContextMenu(event->pos());
    QMenu menu(this);
    QAction* add = menu.addAction(subtitleRowText("Add Subtitle Clip", "Timeline"));
    QAction* import = menu.addAction(subtitleRowText("Import Subtitle File", "Timeline"));
    add->setEnabled(!isValidOID(mediaClipOIDAtDVDTime(m_scrtimeClick)));
    menu.addSeparator();
    addClipCommandsToMenu(menu, event->pos());
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == add)
        addSubtitleClipAtTime(m_scrtimeClick);
    else if (chosen == import)
        importSubtitleFile();
}
