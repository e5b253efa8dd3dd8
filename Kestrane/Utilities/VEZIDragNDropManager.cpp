#include "VEZIDragNDropManager.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "VEZIMenuDropTargetManager.h"
#include "VEZIShellPanels.h"
#include "VEZISlideShowDropTargetManager.h"
#include "VEZITrackDropTargetManager.h"
#include "VEZIVideoAudioPair.h"
#include "CoreUtils/VEZIUserPreferences.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {

// The kind of one of several dropped paths: pictures first, then video, then audio.
int32_t severalPathsType(const QString& path, VEZIProject& project, bool quickCheck)
{
    if (VEZIDroppedFile::isPicture(path, project, quickCheck))
        return eDT_GRAPHICS;
    if (VEZIDroppedFile::isVideo(path, project, quickCheck))
        return eDT_VIDEOS;
    if (VEZIDroppedFile::isAudio(path, project, quickCheck))
        return eDT_AUDIOS;
    return eDT_NONE;
}

bool isFolder(const QFileInfo& info)
{
    return info.isDir() && !info.isBundle();
}

} // namespace

VEZIDragNDropManager::VEZIDragNDropManager(DVDOID target, VEZIProject& project)
    : m_Project(&project), m_TargetOID(target), m_ProjectGuard(project.weak_from_this()),
      m_ProjectWasShared(!m_ProjectGuard.expired())
{
}

bool VEZIDragNDropManager::projectIsAlive() const
{
    return !m_ProjectWasShared || !m_ProjectGuard.expired();
}

QString VEZIDragNDropManager::dropTargetText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, QStringLiteral("DropTarget"));
}

void VEZIDragNDropManager::setTargetOID(DVDOID target, VEZIProject& project)
{
    m_TargetOID = target;
    m_Project = &project;
    m_ProjectGuard = project.weak_from_this();
    m_ProjectWasShared = !m_ProjectGuard.expired();
    m_SubTargetOID = 0;
}

uint32_t VEZIDragNDropManager::openUndoFrame(const QString& nameKey)
{
    DVDUndoManager* undo = m_Project ? m_Project->getUndoManager() : nullptr;
    return undo ? undo->openUndoFrame(dropTargetText(nameKey)) : 0;
}

void VEZIDragNDropManager::closeUndoFrame(uint32_t frame)
{
    if (DVDUndoManager* undo = m_Project ? m_Project->getUndoManager() : nullptr)
        undo->closeUndoFrame(frame);
}

uint64_t VEZIDragNDropManager::defaultSlideDuration(VEZIProject& project)
{
    const int32_t seconds = VEZIUserPreferences().getSlideLength();
    return uint64_t(seconds > 0 ? seconds : 5) * DVDDiskInterface(project).getDVDTimePerSecond();
}

// ---- Choosing a manager ----

std::shared_ptr<VEZIDragNDropManager> VEZIDragNDropManager::dragAndDropManagerForTargetOID(DVDOID target,
                                                                                         int32_t dragType,
                                                                                         VEZIProject* project)
{
    if (!project)
        return nullptr;
    if (isValidOID(target)) {
        switch (MethodsFromInterfaceLayer(*project).getClassID(target)) {
        case eDVDTrack_CLASSID: return VEZITrackDropTargetManager::trackDropTargetManagerWithTargetOID(target, *project);
        case eDVDSlideShow_CLASSID:
            return VEZISlideShowDropTargetManager::slideShowDropTargetManagerWithTargetOID(target, *project);
        case eDVDMenu_CLASSID: return VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(target, *project);
        case eDVDTrackFolder_CLASSID: return VEZITrackDropTargetManager::trackDropTargetManagerWithTargetOID(0, *project);
        case eDVDSlideShowFolder_CLASSID:
            return VEZISlideShowDropTargetManager::slideShowDropTargetManagerWithTargetOID(0, *project);
        case eDVDMenuContainer_CLASSID: return VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(0, *project);
        case eDVDDisk_CLASSID: break;
        default: return nullptr;
        }
    }
    if (dragType < 0 || dragType > eDT_DIRECTORY)
        return nullptr;
    const uint32_t bit = 1u << dragType;
    if (bit & kTrackDragTypesMask)
        return VEZITrackDropTargetManager::trackDropTargetManagerWithTargetOID(0, *project);
    if (bit & kMenuDragTypesMask)
        return VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(0, *project);
    if (bit & kSlideShowDragTypesMask)
        return VEZISlideShowDropTargetManager::slideShowDropTargetManagerWithTargetOID(0, *project);
    return nullptr;
}

// ---- The delayed action and the hooks ----

void VEZIDragNDropManager::setupDelayedDefaultAction(DragSelector selector)
{
    TSAssert(m_HasDraggedItems);
    m_DragSelector = std::move(selector);
    _setupDelayedAction();
}

void VEZIDragNDropManager::setupDelayedAction(const VEZISelector& holder)
{
    setupDelayedDefaultAction(holder.selector);
}

void VEZIDragNDropManager::_setupDelayedAction()
{
    if (!m_HasDraggedItems || !m_DragSelector)
        return;
    QTimer::singleShot(kDelayedActionMilliseconds, QCoreApplication::instance(),
                       [self = shared_from_this()] { self->performDragSelector(); });
}

void VEZIDragNDropManager::performDragSelector()
{
    // The work of a drop whose project was closed in the meantime is dropped with it.
    if (m_DragSelector && projectIsAlive()) {
        const DragSelector selector = std::move(m_DragSelector);
        m_DragSelector = nullptr;
        selector(*this);
    }
    m_DragSelector = nullptr;
    m_HasDraggedItems = false;
    m_DraggedPaths.clear();
    m_DraggedProjectItems.clear();
}

int VEZIDragNDropManager::validateDrop(int32_t, DVDOID, bool)
{
    return 0;
}

bool VEZIDragNDropManager::performDefaultDragOperation(const QMimeData&, DVDOID, QPointF, QAVModule*)
{
    return false;
}

void VEZIDragNDropManager::createDropTargetWindow(const QMimeData&, const QPoint&, DVDOID, QPointF)
{
}

// ---- Classification ----

bool VEZIDragNDropManager::dragMaskMatchesItems(uint64_t mask, const QList<VEZIProjectItem>& items)
{
    return mask == VEZIProjectItem::maskFromArray(items);
}

QStringList VEZIDragNDropManager::pathsFromDrag(const QMimeData& drag)
{
    QStringList paths;
    for (const QUrl& url : drag.urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

int32_t VEZIDragNDropManager::determineDragTypeFromSender(const QMimeData& drag, VEZIProject& project, bool quickCheck,
                                                          bool explicitCheckForVideoAudioPair)
{
    if (VEZIProjectItem::mimeDataHasProjectItems(drag)) {
        uint64_t mask = 0;
        const std::optional<QList<VEZIProjectItem>> items = VEZIProjectItem::readFromMimeData(drag, project, &mask);
        if (!items || items->isEmpty() || !dragMaskMatchesItems(mask, *items))
            return eDT_NONE;
        return determineDragTypeFromProjectItemArray(*items, mask, project);
    }
    const QStringList paths = pathsFromDrag(drag);
    if (paths.isEmpty())
        return eDT_NONE;
    return determineDragTypeFromPathArray(paths, project, quickCheck, explicitCheckForVideoAudioPair);
}

int32_t VEZIDragNDropManager::determineDragTypeFromPathArray(const QStringList& paths, VEZIProject& project,
                                                             bool quickCheck, bool explicitCheckForVideoAudioPair)
{
    TSAssert(!paths.isEmpty());
    if (paths.isEmpty())
        return eDT_NONE;
    const QFileInfo first(paths.first());
    if (paths.size() == 1) {
        const QString& path = paths.first();
        if (!isFolder(first)) {
            const bool video = VEZIDroppedFile::isVideo(path, project, quickCheck);
            const bool audio = VEZIDroppedFile::isAudio(path, project, quickCheck);
            if (explicitCheckForVideoAudioPair && video && audio)
                return eDT_VIDEOAUDIOPAIR;
            if (video)
                return eDT_VIDEO;
            if (audio)
                return eDT_AUDIO;
            if (VEZIDroppedFile::isPicture(path, project, quickCheck)) {
                int32_t layers = 0;
                DVDPictureAsset::getQuickPSDFileLayerCountForPath(path, &layers);
                return layers < 2 ? eDT_GRAPHIC : eDT_LAYEREDGRAPHIC;
            }
            return eDT_NONE;
        }
        if (quickCheck)
            return eDT_DIRECTORY;
        // Only the first visible entry of the folder is looked at.
        const QFileInfoList entries =
            QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.fileName().startsWith(u'.'))
                continue;
            return entry.exists() && !entry.isDir() && VEZIDroppedFile::isPicture(entry.absoluteFilePath(), project)
                       ? eDT_DIRECTORY
                       : eDT_NONE;
        }
        return eDT_NONE;
    }
    if (first.isDir())
        return eDT_NONE;
    const int32_t running = severalPathsType(paths.first(), project, quickCheck);
    if (paths.size() == 2) {
        const auto videoOnly = [&](const QString& p) {
            return VEZIDroppedFile::isVideo(p, project, quickCheck) && !VEZIDroppedFile::isAudio(p, project, quickCheck);
        };
        const auto audioOnly = [&](const QString& p) {
            return VEZIDroppedFile::isAudio(p, project, quickCheck) && !VEZIDroppedFile::isVideo(p, project, quickCheck);
        };
        if ((videoOnly(paths[0]) && audioOnly(paths[1])) || (audioOnly(paths[0]) && videoOnly(paths[1])))
            return eDT_VIDEOAUDIOPAIR;
    }
    for (qsizetype i = 1; i < paths.size(); ++i) {
        const int32_t type = severalPathsType(paths[i], project, quickCheck);
        if (type != eDT_NONE && type != running)
            return eDT_NONE;
    }
    return running;
}

int32_t VEZIDragNDropManager::determineDragTypeFromProjectItemArray(const QList<VEZIProjectItem>& items, uint64_t mask,
                                                                    VEZIProject& project)
{
    TSAssert(!items.isEmpty());
    if (items.isEmpty())
        return eDT_NONE;
    if (items.size() > 1) {
        if (items.size() == 2 && (mask & kDVDVideoAsset_ProjectItem) && (mask & kDVDAudioAsset_ProjectItem))
            return eDT_VIDEOAUDIOPAIR;
        switch (mask) {
        case kDVDMenu_ProjectItem: return eDT_MENUS;
        case kDVDTrack_ProjectItem: return eDT_TRACKS;
        case kDVDSlideShow_ProjectItem: return eDT_SLIDESHOWS;
        case kDVDVideoAsset_ProjectItem: return eDT_VIDEOS;
        case kDVDAudioAsset_ProjectItem: return eDT_AUDIOS;
        case kDVDPictureAsset_ProjectItem: return eDT_GRAPHICS;
        case kDVDStory_ProjectItem: return eDT_STORIES;
        default: return eDT_NONE;
        }
    }
    const DVDOID oid = items.first().itemOID();
    DVDAssetInterface ui(project);
    if (mask & kDVDMenu_ProjectItem)
        return eDT_MENU;
    if (mask & kDVDTrack_ProjectItem)
        return eDT_TRACK;
    if (mask & kDVDSlideShow_ProjectItem)
        return eDT_SLIDESHOW;
    if (mask & kDVDVideoAsset_ProjectItem)
        return eDT_VIDEO;
    if (mask & kDVDPictureAsset_ProjectItem) {
        if (oid == 0)
            return eDT_NONE;
        return ui.getLayerCountOfPictureAsset(oid) > 0 ? eDT_LAYEREDGRAPHIC : eDT_GRAPHIC;
    }
    if (mask & kDVDShapeAsset_ProjectItem)
        return eDT_SHAPE;
    if (mask & kDVDAudioAsset_ProjectItem)
        return eDT_AUDIO;
    if (mask & kDVDVideoClip_ProjectItem)
        return eDT_VIDEO;
    if (mask & kDVDAudioClip_ProjectItem)
        return eDT_AUDIO;
    if (mask & kDVDSubtitleClip_ProjectItem)
        return eDT_SUBTITLECLIP;
    if (mask & kQAVTheme_ProjectItem)
        return eDT_THEME;
    if (mask & kQAVStyle_ProjectItem)
        return eDT_STYLE;
    if (mask & kQAVButtonStyle_ProjectItem)
        return eDT_BUTTONSTYLE;
    if (mask & kQAVTextStyle_ProjectItem)
        return eDT_TEXTSTYLE;
    if (mask & kQAVDropZoneStyle_ProjectItem)
        return eDT_DROPZONESTYLE;
    if (mask & kDVDAssetFolder_ProjectItem) {
        TSAssert(ui.isArray(oid));
        if (ui.getNumChildren(oid) == 0)
            return eDT_NONE;
        const DVDOID child = ui.getNthChildID(oid, 0);
        if (ui.isArray(child))
            return eDT_NONE;
        return VEZIDroppedFile::isAssetOfType(child, project, DVDAsset::eASSETTYPE_PICTURE) ? eDT_DIRECTORY : eDT_NONE;
    }
    if (mask & kDVDStory_ProjectItem)
        return eDT_STORY;
    if (mask & kDVDScript_ProjectItem)
        return eDT_SCRIPT;
    return eDT_NONE;
}

// ---- Dragged items ----

void VEZIDragNDropManager::setDraggedItemsArrayAndPayloadType(const QMimeData& drag)
{
    m_HasDraggedItems = false;
    m_DraggedPaths.clear();
    m_DraggedProjectItems.clear();
    if (VEZIProjectItem::mimeDataHasProjectItems(drag)) {
        // A payload that does not read is no drag of ours: nothing is held.
        const std::optional<QList<VEZIProjectItem>> items = VEZIProjectItem::readFromMimeData(drag, *m_Project);
        if (!items)
            return;
        setDraggedProjectItems(*items);
    } else {
        const QStringList paths = pathsFromDrag(drag);
        if (paths.isEmpty())
            return;
        m_DraggedPaths = paths;
        m_PayloadType = eFILES;
        m_HasDraggedItems = true;
    }
    const int32_t type = determineDragTypeFromSender(drag, *m_Project);
    if (m_PayloadType == ePROJECT_ITEMS && (type == eDT_VIDEO || type == eDT_VIDEOS)) {
        TSAssert(!m_DraggedProjectItems.isEmpty());
        const QList<VEZIProjectItem> pairs =
            convertVideoProjectItemsToVideoAudioPairProjectItems(m_DraggedProjectItems, *m_Project);
        if (!pairs.isEmpty())
            m_DraggedProjectItems = pairs;
    }
}

void VEZIDragNDropManager::setDraggedProjectItems(const QList<VEZIProjectItem>& items)
{
    m_DraggedPaths.clear();
    m_DraggedProjectItems = items;
    m_PayloadType = ePROJECT_ITEMS;
    m_HasDraggedItems = true;
}

int VEZIDragNDropManager::draggedItemCount() const
{
    return int(m_PayloadType == eFILES ? m_DraggedPaths.size() : m_DraggedProjectItems.size());
}

void VEZIDragNDropManager::keepFirstDraggedItems(int count)
{
    m_DraggedPaths = m_DraggedPaths.mid(0, count);
    m_DraggedProjectItems = m_DraggedProjectItems.mid(0, count);
}

QList<VEZIProjectItem> VEZIDragNDropManager::convertVideoProjectItemsToVideoAudioPairProjectItems(
    const QList<VEZIProjectItem>& items, VEZIProject& project)
{
    QList<VEZIProjectItem> pairs;
    if (items.isEmpty())
        return pairs;
    const int32_t type = determineDragTypeFromProjectItemArray(items, VEZIProjectItem::maskFromArray(items), project);
    if (type == eDT_VIDEO || type == eDT_VIDEOS) {
        for (const VEZIProjectItem& item : items) {
            if (item.dataTypeMask() != kDVDVideoAsset_ProjectItem)
                continue;
            const VEZIVideoAudioPair pair = VEZIVideoAudioPair::pairWithVideoID(item.itemOID(), project);
            pairs << VEZIProjectItem::projectItemFromVideoAudioPair(pair.videoID(), pair.audioID());
        }
    } else if (type == eDT_VIDEOAUDIOPAIR) {
        TSAssert(items.size() == 2);
        if (const auto pair = VEZIVideoAudioPair::pairWithProjectItemArray(items, project))
            pairs << VEZIProjectItem::projectItemFromVideoAudioPair(pair->videoID(), pair->audioID());
    }
    return pairs;
}

void VEZIDragNDropManager::postWillAddItems()
{
    Platform::NotificationCenter::defaultCenter().postNotification(QAVDropManagerWillAddItemsNotification, this);
}

void VEZIDragNDropManager::postDidAddItems()
{
    Platform::NotificationCenter::defaultCenter().postNotification(QAVDropManagerDidAddItemsNotification, this);
}

// ---- Importing dropped files ----

bool VEZIDragNDropManager::_importDraggedFilesAndReportErrors()
{
    TSAssert(m_HasDraggedItems && m_Project && m_PayloadType == eFILES);
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    const DVDErrorPtr noted = errors.currentError();
    bool success = true;
    const bool result = _convertPathArrayToProjectItemArray(&success);
    if (success)
        return result;
    if (!std::dynamic_pointer_cast<DVDParsingCanceledError>(errors.currentError())) {
        errors.coalesceErrorsSinceError(noted.get(), DVDError::errorWithFormat(QStringLiteral("%@"),
                                                                               dropTargetText("ImportFilesError")));
        if (const DVDErrorPtr shown = errors.currentError()) {
            QStringList lines{shown->message()};
            for (const DVDErrorPtr& each : shown->coalescedErrors())
                if (each)
                    lines << each->message();
            DVDDialogManagerInterface::showError(lines.join(u'\n'), dropTargetText("ImportError"));
        }
    }
    errors.clear();
    return result;
}

bool VEZIDragNDropManager::_convertPathArrayToProjectItemArray(bool* success)
{
    TSAssert(m_HasDraggedItems && m_Project && m_PayloadType == eFILES && !m_DraggedPaths.isEmpty());
    *success = true;
    std::optional<QList<VEZIProjectItem>> items;
    switch (m_DragType) {
    case eDT_VIDEO:
    case eDT_AUDIO:
    case eDT_VIDEOAUDIOPAIR: {
        const auto pair = VEZIVideoAudioPair::pairWithPathArray(m_DraggedPaths, *m_Project);
        if (!pair) {
            *success = false;
            return false;
        }
        if (isValidOID(pair->videoID()))
            items = QList<VEZIProjectItem>{VEZIProjectItem::projectItemFromVideoAudioPair(pair->videoID(), pair->audioID())};
        else if (const auto audio = VEZIProjectItem::projectItemFromOID(pair->audioID(), *m_Project))
            items = QList<VEZIProjectItem>{*audio};
        break;
    }
    case eDT_GRAPHIC:
    case eDT_LAYEREDGRAPHIC:
    case eDT_GRAPHICS:
        items = _convertPathsToGraphicsArray(success);
        break;
    case eDT_VIDEOS:
        items = _convertPathsToVideoAudioPairArray(success);
        break;
    case eDT_AUDIOS:
        items = _convertPathsToAudioArray(success);
        break;
    case eDT_DIRECTORY:
        // The folder import holds its pictures itself.
        return _makeGraphicsArrayFromDirectory() > 0;
    default:
        return false;
    }
    if (!items || items->isEmpty())
        return false;
    setDraggedProjectItems(*items);
    return true;
}

std::optional<QList<VEZIProjectItem>> VEZIDragNDropManager::convertPathsToAssetItems(int32_t assetType,
                                                                                    bool synchParse, bool* success)
{
    *success = true;
    QList<VEZIProjectItem> items;
    for (const QString& path : m_DraggedPaths) {
        const bool accepted = assetType == DVDAsset::eASSETTYPE_PICTURE ? VEZIDroppedFile::isPicture(path, *m_Project)
                                                                        : VEZIDroppedFile::isAudio(path, *m_Project);
        if (!accepted)
            continue;
        const DVDOID asset = VEZIDroppedFile::importAsset(path, *m_Project, assetType, synchParse);
        const auto item = VEZIProjectItem::projectItemFromOID(asset, *m_Project);
        if (item)
            items << *item;
        else
            *success = false;
    }
    return items.isEmpty() ? std::nullopt : std::optional(items);
}

std::optional<QList<VEZIProjectItem>> VEZIDragNDropManager::_convertPathsToGraphicsArray(bool* success)
{
    TSAssert(m_DragType == eDT_GRAPHICS || m_DragType == eDT_GRAPHIC || m_DragType == eDT_LAYEREDGRAPHIC);
    return convertPathsToAssetItems(DVDAsset::eASSETTYPE_PICTURE, false, success);
}

std::optional<QList<VEZIProjectItem>> VEZIDragNDropManager::_convertPathsToAudioArray(bool* success)
{
    TSAssert(m_DragType == eDT_AUDIOS);
    return convertPathsToAssetItems(DVDAsset::eASSETTYPE_AUDIO, true, success);
}

std::optional<QList<VEZIProjectItem>> VEZIDragNDropManager::_convertPathsToVideoAudioPairArray(bool* success)
{
    TSAssert(m_DragType == eDT_VIDEOS);
    *success = true;
    QList<VEZIProjectItem> items;
    for (const QString& path : m_DraggedPaths) {
        if (!VEZIDroppedFile::isVideo(path, *m_Project))
            continue;
        if (const auto pair = VEZIVideoAudioPair::pairWithVideoPath(path, *m_Project))
            items << VEZIProjectItem::projectItemFromVideoAudioPair(pair->videoID(), pair->audioID());
        else
            *success = false;
    }
    return items.isEmpty() ? std::nullopt : std::optional(items);
}

// ---- A dropped folder of pictures ----

int VEZIDragNDropManager::_makeGraphicsArrayFromDirectory()
{
    TSAssert(m_DragType == eDT_DIRECTORY && draggedItemCount() == 1);
    if (m_DragType != eDT_DIRECTORY || draggedItemCount() != 1)
        return 0;
    DVDAssetFolderInterface bin(*m_Project);
    QList<VEZIProjectItem> items;
    if (m_PayloadType == eFILES) {
        const QString folderPath = m_DraggedPaths.first();
        // Hidden entries and folders are no slides.
        const QFileInfoList entries = QDir(folderPath).entryInfoList(QDir::Files, QDir::Name);
        const auto usable = [&](const QFileInfo& entry) {
            return !entry.fileName().startsWith(u'.') && !entry.isDir() &&
                   VEZIDroppedFile::isPicture(entry.absoluteFilePath(), *m_Project);
        };
        if (std::none_of(entries.begin(), entries.end(), usable)) {
            _runNoPicturesAlertPanel();
            return 0;
        }
        const DVDOID folder = bin.newAssetFolder(bin.getMainAssetFolderID(), QFileInfo(folderPath).fileName());
        if (!isValidOID(folder))
            return 0;
        for (const QFileInfo& entry : entries) {
            if (entry.fileName().startsWith(u'.') || entry.isDir())
                continue;
            DVDOID asset = kDVDInvalidChildOID;
            if (_newPictureAssetFromPath(entry.absoluteFilePath(), folder, &asset))
                if (const auto item = VEZIProjectItem::projectItemFromOID(asset, *m_Project))
                    items << *item;
        }
        if (items.isEmpty()) {
            _runNoPicturesAlertPanel();
            return 0;
        }
        setDraggedProjectItems(items);
        m_DragType = eDT_GRAPHICS;
        return int(items.size());
    }
    if (m_PayloadType == ePROJECT_ITEMS) {
        const DVDOID folder = m_DraggedProjectItems.first().itemOID();
        TSAssert(bin.isArray(folder));
        const uint32_t count = bin.isArray(folder) ? bin.getNumChildren(folder) : 0;
        if (count == 0)
            return 0;
        for (uint32_t i = 0; i < count; ++i) {
            const DVDOID child = bin.getNthChildID(folder, i);
            if (bin.isArray(child) || !VEZIDroppedFile::isAssetOfType(child, *m_Project, DVDAsset::eASSETTYPE_PICTURE))
                continue;
            if (const auto item = VEZIProjectItem::projectItemFromOID(child, *m_Project))
                items << *item;
        }
        if (items.isEmpty())
            _runNoPicturesAlertPanel();
        setDraggedProjectItems(items);
        m_DragType = eDT_GRAPHICS;
        return int(items.size());
    }
    return 0;
}

bool VEZIDragNDropManager::_newPictureAssetFromPath(const QString& path, DVDOID folder, DVDOID* asset)
{
    *asset = kDVDInvalidChildOID;
    if (!VEZIDroppedFile::isPicture(path, *m_Project))
        return false;
    DVDOID unused = kDVDInvalidChildOID;
    DVDAssetFolderInterface(*m_Project).newAsset(folder, path, asset, &unused, DVDAsset::eASSETTYPE_PICTURE);
    return VEZIDroppedFile::isAssetOfType(*asset, *m_Project, DVDAsset::eASSETTYPE_PICTURE);
}

void VEZIDragNDropManager::_runNoPicturesAlertPanel()
{
    Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Kestrane"));
    const auto general = [&](const QString& key) { return bundle.localizedString(key, key, QStringLiteral("AppGeneral")); };
    VEZIShellPanels::shared().runAlert(
        VEZIAlert{general(QStringLiteral("No valid picture files in folder. Can't create slideshow.")), QString(),
                  {general(QStringLiteral("OK"))}});
}
