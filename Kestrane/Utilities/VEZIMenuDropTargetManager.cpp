#include "VEZIMenuDropTargetManager.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "Runtime/Log.h"
#include "VEZIRecordedErrors.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "MenuEditor/VEZIDropTargetManager.h"
#include "Application/VEZIAppDelegate.h"
#include "VEZIVideoAudioPair.h"
#include "VEZISlideShowDropTargetManager.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "Runtime/Bundle.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "VEZIShellPanels.h"
#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "QAVAdditionsObjects.h"
#include "VEZITableTexts.h"
#include "VEZISelectionCollector.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <QTimer>

std::shared_ptr<VEZIMenuDropTargetManager>
VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(DVDOID target, VEZIProject& project)
{
    return std::shared_ptr<VEZIMenuDropTargetManager>(new VEZIMenuDropTargetManager(target, project));
}

bool VEZIMenuDropTargetManager::takesOnLayeredMenu(int32_t dragType)
{
    static constexpr int32_t kLayered[] = {eDT_VIDEO,     eDT_GRAPHIC,  eDT_LAYEREDGRAPHIC, eDT_TRACK,
                                           eDT_MENU,      eDT_SLIDESHOW, eDT_GRAPHICS,      eDT_VIDEOAUDIOPAIR,
                                           eDT_SCRIPT,    eDT_STORY,    eDT_DIRECTORY};
    return std::find(std::begin(kLayered), std::end(kLayered), dragType) != std::end(kLayered);
}

int VEZIMenuDropTargetManager::validateDrop(int32_t dragType, DVDOID proposedTarget, bool layered)
{
    if (dragType == eDT_NONE || !isValidOID(proposedTarget))
        return 0;
    MethodsFromInterfaceLayer ui(*m_Project);
    bool accept = false;
    switch (ui.getClassID(proposedTarget)) {
    case eDVDMenu_CLASSID: accept = !layered || takesOnLayeredMenu(dragType); break;
    case eDVDButton_CLASSID: {
        DVDButtonInterface buttons(*m_Project);
        if (layered)
            accept = takesOnLayeredMenu(dragType);
        else if (buttons.getButtonIsTextOnly(proposedTarget))
            accept = dragType == eDT_TEXTSTYLE;
        else if (buttons.getButtonIsDropZone(proposedTarget))
            accept = dragType == eDT_VIDEO || dragType == eDT_GRAPHIC || dragType == eDT_SHAPE ||
                     dragType == eDT_LAYEREDGRAPHIC || dragType == eDT_DROPZONESTYLE;
        else if (buttons.getButtonIsDVDButton(proposedTarget))
            accept = dragType != eDT_AUDIO && dragType != eDT_VIDEOS && dragType != eDT_AUDIOS &&
                     dragType != eDT_STYLE && dragType != eDT_DROPZONESTYLE;
        break;
    }
    default: break;
    }
    return accept ? Qt::CopyAction : 0;
}

bool VEZIMenuDropTargetManager::makeMultipleMenus(const QMimeData& drag)
{
    setDraggedItemsArrayAndPayloadType(drag);
    m_DragType = determineDragTypeFromSender(drag, *m_Project);
    if (!hasDraggedItems())
        return false;
    if (m_PayloadType == eFILES) {
        QTimer::singleShot(kDelayedMakeMilliseconds, QCoreApplication::instance(),
                           [self = std::static_pointer_cast<VEZIMenuDropTargetManager>(shared_from_this())] {
                               self->_performDelayedMakeMultipleMenus();
                           });
        return true;
    }
    return m_PayloadType == ePROJECT_ITEMS && _makeMultipleMenus();
}

void VEZIMenuDropTargetManager::_performDelayedMakeMultipleMenus()
{
    if (!projectIsAlive())
        return;
    // The import and the menus are one undo step of their own.
    const uint32_t frame = openUndoFrame(QStringLiteral("Create Menus"));
    if (_importDraggedFilesAndReportErrors())
        _makeMultipleMenus();
    closeUndoFrame(frame);
}

bool VEZIMenuDropTargetManager::_makeMultipleMenus()
{
    TSAssert(m_PayloadType == ePROJECT_ITEMS);
    const QList<VEZIProjectItem>& items = draggedProjectItems();
    TSAssert(items.size() >= 1);
    postWillAddItems();
    bool made = true;
    for (const VEZIProjectItem& item : items)
        if (!(made = createMenuFromProjectItem(item)))
            break;
    postDidAddItems();
    return made;
}

bool VEZIMenuDropTargetManager::createMenuFromProjectItem(const VEZIProjectItem& item)
{
    TSAssert(m_Project);
    const int32_t classID = DVDMenuInterface(*m_Project).getClassID(item.itemOID());
    if (classID != eDVDPictureAsset_CLASSID && classID != eDVDVideoAsset_CLASSID)
        return false;
    return addMenuWithBackground(item.itemOID());
}

bool VEZIMenuDropTargetManager::createMenuFromPath(const QString& path)
{
    TSAssert(m_Project && !path.isEmpty());
    int32_t kind = DVDAsset::eASSETTYPE_UNKNOWN;
    if (VEZIDroppedFile::isPicture(path, *m_Project))
        kind = DVDAsset::eASSETTYPE_PICTURE;
    else if (VEZIDroppedFile::isVideo(path, *m_Project))
        kind = DVDAsset::eASSETTYPE_VIDEO;
    const DVDOID asset = kind ? VEZIDroppedFile::importAsset(path, *m_Project, kind, false) : kDVDInvalidChildOID;
    if (!isValidOID(asset)) {
        // The author learns which file could not become a menu.
        Platform::systemLog(QStringLiteral("VEZIMenuDropTargetManager: bad asset: %1").arg(path));
        DVDDialogManagerInterface::showError(QFileInfo(path).fileName(), dropTargetText(QStringLiteral("CreateMenuError")));
        return false;
    }
    return addMenuWithBackground(asset);
}

bool VEZIMenuDropTargetManager::addMenuWithBackground(DVDOID asset)
{
    DVDMenuInterface menus(*m_Project);
    const DVDOID menu = menus.createMenu();
    if (!isValidOID(menu))
        return false;
    menus.setMenuVideoAssetID(menu, asset);
    menus.addCreatedMenu(menu, ~0u);
    oidWasAdded(menu);
    return true;
}

void VEZIMenuDropTargetManager::showAllBackgroundLayers(DVDMenuInterface& menus, DVDOID menu, bool visible)
{
    const auto list = menus.getBackgroundLayerList(menu);
    const auto current = menus.getSelectedBackgroundLayers(menu);
    const auto bits = current ? current->clone() : DVDBitset::createDVDBitset();
    for (uint32_t i = 0, count = list ? list->getNumItems() : 0; i < count; ++i)
        bits->set(i, visible);
    menus.setSelectedBackgroundLayers(menu, bits);
}

// ---- Target kinds, default actions and the palette's choices ----

VEZIMenuDropTargetKind VEZIMenuDropTargetManager::targetKind(DVDOID subTarget) const
{
    if (!m_Project || !isValidOID(m_TargetOID))
        return VEZIMenuDropTargetKind::none;
    DVDMenuInterface menus(*m_Project);
    const bool layered = menus.isLayeredMenu(m_TargetOID);
    if (!isValidOID(subTarget))
        return layered ? VEZIMenuDropTargetKind::layeredMenu : VEZIMenuDropTargetKind::standardMenu;
    if (layered)
        return VEZIMenuDropTargetKind::layeredButton;
    DVDButtonInterface buttons(*m_Project);
    if (buttons.getButtonIsTextOnly(subTarget))
        return VEZIMenuDropTargetKind::textObject;
    if (buttons.getButtonIsDropZone(subTarget))
        return VEZIMenuDropTargetKind::dropZone;
    if (buttons.getButtonIsDVDButton(subTarget))
        return VEZIMenuDropTargetKind::standardButton;
    return VEZIMenuDropTargetKind::none;
}

VEZIMenuDropAction VEZIMenuDropTargetManager::defaultAction(VEZIMenuDropTargetKind kind, int32_t t)
{
    using A = VEZIMenuDropAction;
    using K = VEZIMenuDropTargetKind;
    // Columns: standard menu, standard button, text object, drop zone, layered menu, layered button.
    struct Row { std::initializer_list<int32_t> types; A actions[6]; };
    static const Row kRows[] = {
        {{eDT_VIDEO}, {A::setBackground, A::setGraphic, A::none, A::setGraphic, A::createButtonWithLink, A::setLink}},
        {{eDT_GRAPHIC}, {A::setBackground, A::setGraphic, A::none, A::setGraphic, A::setOverlay, A::setLink}},
        {{eDT_SHAPE}, {A::createButtonWithShape, A::setShape, A::none, A::setShape, A::none, A::none}},
        {{eDT_LAYEREDGRAPHIC},
         {A::setBackgroundAllLayers, A::setGraphic, A::none, A::setGraphic, A::setBackgroundAllLayers, A::setLink}},
        {{eDT_TRACK, eDT_MENU, eDT_SLIDESHOW, eDT_GRAPHICS, eDT_DIRECTORY, eDT_STORY},
         {A::createButtonWithLink, A::setGraphicWithLink, A::none, A::none, A::createButtonWithLink, A::setLink}},
        {{eDT_AUDIO, eDT_AUDIOS}, {A::setAudio, A::none, A::none, A::none, A::none, A::none}},
        {{eDT_VIDEOS, eDT_TRACKS, eDT_MENUS, eDT_SLIDESHOWS, eDT_STORIES},
         {A::createButtonsWithLink, A::none, A::none, A::none, A::none, A::none}},
        {{eDT_VIDEOAUDIOPAIR},
         {A::setVideoAndAudio, A::setGraphicWithLink, A::none, A::none, A::createButtonWithLink, A::setLink}},
        {{eDT_THEME}, {A::applyTheme, A::setLink, A::applyTheme, A::applyTheme, A::none, A::none}},
        {{eDT_STYLE}, {A::applyStyle, A::applyStyle, A::applyStyle, A::applyStyle, A::none, A::none}},
        {{eDT_BUTTONSTYLE},
         {A::createButtonWithStyle, A::applyStyleToButton, A::createButtonWithStyle, A::createButtonWithStyle, A::none,
          A::none}},
        {{eDT_TEXTSTYLE},
         {A::createButtonWithStyle, A::applyStyleToButton, A::applyStyleToButton, A::createButtonWithStyle, A::none,
          A::none}},
        {{eDT_DROPZONESTYLE},
         {A::createButtonWithStyle, A::createButtonWithStyle, A::createButtonWithStyle, A::applyStyleToButton, A::none,
          A::none}},
        {{eDT_SCRIPT}, {A::createButtonWithLink, A::setLink, A::none, A::none, A::createButtonWithLink, A::setLink}},
    };
    int column = -1;
    switch (kind) {
    case K::standardMenu: column = 0; break;
    case K::standardButton: column = 1; break;
    case K::textObject: column = 2; break;
    case K::dropZone: column = 3; break;
    case K::layeredMenu: column = 4; break;
    case K::layeredButton: column = 5; break;
    case K::none: return A::none;
    }
    for (const Row& row : kRows)
        if (std::find(row.types.begin(), row.types.end(), t) != row.types.end())
            return row.actions[column];
    return A::none;
}

VEZIMenuDropAction VEZIMenuDropTargetManager::moduleAction(bool layeredMenu, int32_t t)
{
    using A = VEZIMenuDropAction;
    if (layeredMenu)
        return t == eDT_GRAPHIC ? A::setOverlay : t == eDT_LAYEREDGRAPHIC ? A::setBackgroundAllLayers : A::none;
    switch (t) {
    case eDT_VIDEO:
    case eDT_GRAPHIC: return A::setBackground;
    case eDT_SHAPE: return A::createButtonWithShape;
    case eDT_LAYEREDGRAPHIC: return A::setBackgroundAllLayers;
    case eDT_AUDIO:
    case eDT_AUDIOS: return A::setAudio;
    case eDT_VIDEOAUDIOPAIR: return A::setVideoAndAudio;
    case eDT_THEME: return A::applyTheme;
    default: return A::none;
    }
}

VEZIMenuDropTargetKind VEZIMenuDropTargetManager::paletteKind(VEZIMenuDropTargetKind kind, int32_t t)
{
    using K = VEZIMenuDropTargetKind;
    const auto in = [t](std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), t) != set.end(); };
    switch (kind) {
    case K::layeredButton:
    case K::layeredMenu:
        if (kind == K::layeredButton && in({1, 3, 5, 6, 8, 10, 12, 17, 25, 26}))
            return K::layeredButton;
        return in({4, 9, 11, 13, 14, 15, 16, 20, 21, 22, 23, 24, 27}) ? K::none : K::layeredMenu;
    case K::standardMenu: return K::standardMenu;
    case K::textObject: return t == eDT_TEXTSTYLE ? K::textObject : K::none;
    case K::dropZone: return in({1, 3, 4, 5, 24}) ? K::dropZone : K::none;
    case K::standardButton:
        return in({1, 3, 4, 5, 6, 8, 10, 12, 17, 20, 22, 23, 25, 26, 28}) ? K::standardButton : K::none;
    case K::none: break;
    }
    return K::none;
}

std::vector<VEZIMenuDropChoice> VEZIMenuDropTargetManager::paletteChoices(VEZIMenuDropTargetKind kind, int32_t t,
                                                                          bool menuHasButtons, bool menuHasAudio)
{
    using A = VEZIMenuDropAction;
    using K = VEZIMenuDropTargetKind;
    const char* const chapterIndex = menuHasButtons ? "Create Button and Chapter Index" : "CreateChapterIndex";
    switch (kind) {
    case K::standardMenu:
        switch (t) {
        case eDT_VIDEO:
            return {{A::setBackground, "Set Background", ""},
                    {A::createButtonWithLink, "Create Button and Track", "Connect to Track"},
                    {A::createButton, "Create Button", ""},
                    {A::createDropZone, "Create Drop Zone", ""},
                    {A::createSceneIndex, chapterIndex, "Make Connections"}};
        case eDT_GRAPHIC:
            return {{A::setBackground, "Set Background", ""},
                    {A::setOverlay, "Set Overlay", ""},
                    {A::createButton, "Create Button", ""},
                    {A::createDropZone, "Create Drop Zone", ""},
                    {A::createButtonWithLink, "Create Button and Menu", ""}};
        case eDT_SHAPE:
            return {{A::createButtonWithShape, "Create Button", "Set Shape"},
                    {A::createDropZoneWithShape, "Create Drop Zone", "Set Shape"}};
        case eDT_LAYEREDGRAPHIC:
            return {{A::setBackgroundAllLayers, "Set Background", "All Layers Visible"},
                    {A::setBackgroundNoLayers, "Set Background", "No Layers Visible"},
                    {A::setOverlay, "Set Overlay", ""},
                    {A::createButton, "Create Button", ""},
                    {A::createButtonWithLink, "Create Button and Standard Menu", ""},
                    {A::createLayeredMenu, "Create Button and Layered Menu", ""}};
        case eDT_TRACK:
            return {{A::createButtonWithLink, "Create Button", "Connect to Track"},
                    {A::createSceneIndex, chapterIndex, "Make Connections"}};
        case eDT_MENU: return {{A::createButtonWithLink, "Create Button", "Connect to Menu"}};
        case eDT_AUDIO:
        case eDT_AUDIOS:
            if (menuHasAudio)
                return {{A::setAudio, "Set Audio", ""}, {A::addAudio, "AddAudioKey", ""}};
            return {{A::setAudio, "Set Audio", ""}};
        case eDT_SLIDESHOW:
            return {{A::createButtonWithLink, "Create Button", "Connect to Slideshow"},
                    {A::createSceneIndex, chapterIndex, "Make Connections"}};
        case eDT_VIDEOS:
            return {{A::createButtonsWithLink, "Create Buttons and Tracks", "Connect to Tracks"},
                    {A::createButtons, "Create Buttons", ""}};
        case eDT_GRAPHICS:
            return {{A::createButtonWithLink, "Create Button and Slideshow", "Connect to Slideshow"},
                    {A::createButtons, "Create Buttons", ""},
                    {A::createButtonsWithLink, "Create Buttons and Menus", ""}};
        case eDT_TRACKS: return {{A::createButtonsWithLink, "Create Buttons", "Connect to Tracks"}};
        case eDT_MENUS: return {{A::createButtonsWithLink, "Create Buttons", "Connect to Menus"}};
        case eDT_SLIDESHOWS: return {{A::createButtonsWithLink, "Create Buttons", "Connect to Slideshows"}};
        case eDT_VIDEOAUDIOPAIR:
            return {{A::setVideoAndAudio, "Set Background and Audio", ""},
                    {A::createButtonWithLink, "Create Button and Track", "Connect to Track"},
                    {A::createSceneIndex, chapterIndex, "Make Connections"}};
        case eDT_THEME:
            return {{A::applyTheme, "Apply to Menu", ""},
                    {A::applyThemeAddButtons, "Apply to Menu", "AddButtonsString"},
                    {A::createButtonWithLink, "Create Button and Menu", ""}};
        case eDT_STYLE:
            return {{A::applyStyle, "Apply to Menu", ""}, {A::applyStyleAddButtons, "Apply to Menu", "AddButtonsString"}};
        case eDT_BUTTONSTYLE:
            return {{A::createButtonWithStyle, "Create Button", "Set Style"},
                    {A::createButtonAndSetDefaultStyle, "Create Button", "Set Default Button Style in Menu"},
                    {A::setDefaultStyle, "Set Default Button Style", ""}};
        case eDT_TEXTSTYLE:
            return {{A::createButtonWithStyle, "Create Text Object", "Set Style"},
                    {A::createButtonAndSetDefaultStyle, "Create Text Object", "Set Default Text Style in Menu"},
                    {A::setDefaultStyle, "Set Default Text Style", ""}};
        case eDT_DROPZONESTYLE: return {{A::createButtonWithStyle, "Create Zone", "Set Style"}};
        case eDT_SCRIPT: return {{A::createButtonWithLink, "Create Button", "Connect to Script"}};
        case eDT_STORY: return {{A::createButtonWithLink, "Create Button", "Connect to Story"}};
        case eDT_STORIES: return {{A::createButtonsWithLink, "Create Buttons", "Connect to Stories"}};
        case eDT_DIRECTORY: return {{A::createButtonWithLink, "Create Button and Slideshow", "Connect to Slideshow"}};
        default: return {};
        }
    case K::standardButton: {
        const std::vector<VEZIMenuDropChoice> chapterChoices{
            {A::createSceneIndex, "Create Chapter Index Set Asset", "Make Connections"},
            {A::createSceneIndexWithoutThumbnail, "Create Chapter Index", "Make Connections"}};
        std::vector<VEZIMenuDropChoice> choices;
        switch (t) {
        case eDT_VIDEO:
            choices = {{A::setGraphic, "Set Asset", ""},
                       {A::setGraphicWithLink, "Set Asset and Create Track", "Connect to Track"},
                       {A::setLink, "Create Track", "Connect to Track"}};
            break;
        case eDT_GRAPHIC:
        case eDT_LAYEREDGRAPHIC:
            return {{A::setGraphic, "Set Asset", ""},
                    {A::setGraphicWithLink, "Set Asset and Create Menu", ""},
                    {A::setLink, "Create Menu", ""}};
        case eDT_SHAPE: return {{A::setShape, "Set Shape", ""}};
        case eDT_TRACK:
            choices = {{A::setGraphicWithLink, "Set Asset", "Connect to Track"}, {A::setLink, "Connect to Track", ""}};
            break;
        case eDT_MENU:
            return {{A::setGraphicWithLink, "Set Asset", "Connect to Menu"}, {A::setLink, "Connect to Menu", ""}};
        case eDT_SLIDESHOW:
            choices = {{A::setGraphicWithLink, "Set Asset", "Connect to Slideshow"},
                       {A::setLink, "Connect to Slideshow", "Connect to Slideshow"}};
            break;
        case eDT_GRAPHICS:
        case eDT_DIRECTORY:
            return {{A::setGraphicWithLink, "Set Asset and Create Slideshow", "Connect to Slideshow"},
                    {A::setLink, "Create Slideshow", "Connect to Slideshow"}};
        case eDT_VIDEOAUDIOPAIR:
            choices = {{A::setGraphicWithLink, "Set Asset and Create Track", "Connect to Track"},
                       {A::setLink, "Create Track", "Connect to Track"}};
            break;
        case eDT_THEME: return {{A::setLink, "Create Menu and Apply Theme", ""}};
        case eDT_BUTTONSTYLE:
        case eDT_TEXTSTYLE: return {{A::applyStyleToButton, "Apply to Button", ""}};
        case eDT_SCRIPT: return {{A::setLink, "Connect to Script", ""}};
        case eDT_STORY:
            return {{A::setGraphicWithLink, "Set Asset", "Connect to Story"}, {A::setLink, "Connect to Story", ""}};
        default: return {};
        }
        choices.insert(choices.end(), chapterChoices.begin(), chapterChoices.end());
        return choices;
    }
    case K::textObject:
        if (t == eDT_TEXTSTYLE)
            return {{A::applyStyleToButton, "Apply to Text Object", ""}};
        return {};
    case K::dropZone:
        switch (t) {
        case eDT_VIDEO:
            return {{A::setGraphic, "Set Asset", ""},
                    {A::createButtonWithLink, "Create Button and Track", "Connect to Track"}};
        case eDT_GRAPHIC:
        case eDT_LAYEREDGRAPHIC: return {{A::setGraphic, "Set Asset", ""}, {A::createButton, "Create Button", ""}};
        case eDT_SHAPE:
            return {{A::setShape, "Set Shape", ""}, {A::createButtonWithShape, "Create Button", "Set Shape"}};
        case eDT_DROPZONESTYLE: return {{A::applyStyleToButton, "Apply to Zone", ""}};
        default: return {};
        }
    case K::layeredMenu:
        switch (t) {
        case eDT_VIDEO:
        case eDT_VIDEOAUDIOPAIR:
            return {{A::createButtonWithLink, "Create Button and Track", "Connect to Track"},
                    {A::createSceneIndex, "Create Button and Chapter Index", "Make Connections"}};
        case eDT_GRAPHIC:
            return {{A::setOverlay, "Set Overlay", ""},
                    {A::createButtonWithLink, "Create Button and Standard Menu", "Connect to Menu"}};
        case eDT_LAYEREDGRAPHIC:
            return {{A::setBackgroundAllLayers, "Set Background", "All Layers Visible"},
                    {A::setBackgroundNoLayers, "Set Background", "No Layers Visible"},
                    {A::setOverlay, "Set Overlay", ""},
                    {A::createButtonWithLink, "Create Button and Standard Menu", ""},
                    {A::createLayeredMenu, "Create Button and Layered Menu", ""}};
        case eDT_TRACK:
            return {{A::createButtonWithLink, "Create Button", "Connect to Track"},
                    {A::createSceneIndex, "Create Button and Chapter Index", "Make Connections"}};
        case eDT_MENU: return {{A::createButtonWithLink, "Create Button", "Connect to Menu"}};
        case eDT_SLIDESHOW:
            return {{A::createButtonWithLink, "Create Button", "Connect to Slideshow"},
                    {A::createSceneIndex, "Create Button and Chapter Index", "Make Connections"}};
        case eDT_GRAPHICS:
        case eDT_DIRECTORY: return {{A::createButtonWithLink, "Create Button and Slideshow", "Connect to Slideshow"}};
        case eDT_SCRIPT: return {{A::createButtonWithLink, "Create Button", "Connect to Script"}};
        case eDT_STORY: return {{A::createButtonWithLink, "Create Button", "Connect to Story"}};
        default: return {};
        }
    case K::layeredButton:
        switch (t) {
        case eDT_VIDEO:
        case eDT_VIDEOAUDIOPAIR:
            return {{A::setLink, "Create Track", "Connect to Track"},
                    {A::createSceneIndex, "Create Chapter Index", "Make Connections"}};
        case eDT_GRAPHIC: return {{A::setLink, "Create Standard Menu", ""}};
        case eDT_LAYEREDGRAPHIC:
            return {{A::setLink, "Create Standard Menu", ""}, {A::setLinkToLayeredMenu, "Create Layered Menu", ""}};
        case eDT_TRACK:
            return {{A::setLink, "Connect to Track", ""},
                    {A::createSceneIndex, "Create Chapter Index", "Make Connections"}};
        case eDT_MENU: return {{A::setLink, "Connect to Menu", ""}};
        case eDT_SLIDESHOW:
            return {{A::setLink, "Connect to Slideshow", ""},
                    {A::createSceneIndex, "Create Chapter Index", "Make Connections"}};
        case eDT_GRAPHICS:
        case eDT_DIRECTORY: return {{A::setLink, "Create Slideshow", "Connect to Slideshow"}};
        case eDT_SCRIPT: return {{A::setLink, "Connect to Script", ""}};
        case eDT_STORY: return {{A::setLink, "Connect to Story", ""}};
        default: return {};
        }
    case K::none: break;
    }
    return {};
}

// ---- Drops ----

bool VEZIMenuDropTargetManager::performDefaultDragOperation(const QMimeData& drag, DVDOID subTarget, QPointF dropPoint,
                                                            QAVModule* module)
{
    postWillAddItems();
    const bool scheduled = _performDefaultDragOperation(drag, subTarget, dropPoint, module);
    postDidAddItems();
    return scheduled;
}

bool VEZIMenuDropTargetManager::_performDefaultDragOperation(const QMimeData& drag, DVDOID subTarget,
                                                             QPointF dropPoint, QAVModule* module)
{
    TSAssert(m_Project);
    if (!m_Project)
        return false;
    m_DragType = determineDragTypeFromSender(drag, *m_Project, true);
    if (m_DragType == eDT_NONE)
        return false;
    setDraggedItemsArrayAndPayloadType(drag);
    m_SubTargetOID = subTarget;
    m_DropPoint = dropPoint.isNull() ? QPointF(100, 100) : dropPoint;

    // A drop without a menu makes one, but only for a drag that a new standard menu takes.
    const bool needsMenu = !isValidOID(m_TargetOID);
    VEZIMenuDropAction action = VEZIMenuDropAction::none;
    if (needsMenu)
        action = module ? moduleAction(false, m_DragType)
                        : defaultAction(VEZIMenuDropTargetKind::standardMenu, m_DragType);
    else if (module)
        action = moduleAction(DVDMenuInterface(*m_Project).isLayeredMenu(m_TargetOID), m_DragType);
    else
        action = defaultAction(targetKind(subTarget), m_DragType);
    if (action == VEZIMenuDropAction::none)
        return false;
    if (needsMenu) {
        const DVDOID menu = DVDDiskInterface(*m_Project).newMenu(~0u);
        if (!isValidOID(menu)) {
            Platform::systemLog(QStringLiteral("VEZIMenuDropTargetManager: no new menu for the drop"));
            return false;
        }
        m_TargetOID = menu;
    }
    setupDelayedDefaultAction([action](VEZIDragNDropManager& manager) {
        static_cast<VEZIMenuDropTargetManager&>(manager).performDropAction(action);
    });
    oidWasAdded(m_TargetOID);
    return true;
}

void VEZIMenuDropTargetManager::createDropTargetWindow(const QMimeData& drag, const QPoint& screenPoint,
                                                       DVDOID subTarget, QPointF dropPoint)
{
    createDropTargetWindow(drag, screenPoint, subTarget, dropPoint, nullptr);
}

void VEZIMenuDropTargetManager::createDropTargetWindow(const QMimeData& drag, const QPoint& screenPoint,
                                                       DVDOID subTarget, QPointF dropPoint,
                                                       VEZIDropTargetManager* palette)
{
    TSAssert(m_Project && isValidOID(m_TargetOID));
    if (!m_Project || !isValidOID(m_TargetOID))
        return;
    if (!palette)
        if (VEZIAppDelegate* delegate = VEZIAppDelegate::shared())
            palette = delegate->dropTargetManager();
    if (!palette)
        return;
    m_SubTargetOID = subTarget;
    m_DropPoint = dropPoint;
    m_DragType = determineDragTypeFromSender(drag, *m_Project, true);
    if (m_DragType == eDT_NONE)
        return;
    setDraggedItemsArrayAndPayloadType(drag);
    DVDMenuInterface menus(*m_Project);
    const VEZIMenuDropTargetKind kind = paletteKind(targetKind(subTarget), m_DragType);
    const std::vector<VEZIMenuDropChoice> choices =
        paletteChoices(kind, m_DragType, menus.getNumMenuButtons(m_TargetOID) > 0,
                       menus.getNumMenuAudioAssets(m_TargetOID) > 0);
    if (choices.empty())
        return;
    std::vector<VEZIDropTargetChoice> shown;
    shown.reserve(choices.size());
    const std::weak_ptr<VEZIDragNDropManager> self = weak_from_this();
    for (const VEZIMenuDropChoice& choice : choices) {
        const VEZIMenuDropAction action = choice.action;
        shown.push_back({{[action](VEZIDragNDropManager& manager) {
                              static_cast<VEZIMenuDropTargetManager&>(manager).performDropAction(action);
                          }},
                         self, dropTargetText(QString::fromLatin1(choice.mainKey)),
                         *choice.subKey ? dropTargetText(QString::fromLatin1(choice.subKey)) : QString()});
    }
    palette->showDropTargetWindowWithLocation(screenPoint, shown);
}

// ---- Drop actions ----

QString VEZIMenuDropTargetManager::actionName(VEZIMenuDropAction action)
{
    using A = VEZIMenuDropAction;
    switch (action) {
    case A::none: return QStringLiteral("none");
    case A::createButton: return QStringLiteral("createButton");
    case A::createDropZone: return QStringLiteral("createDropZone");
    case A::createButtonWithLink: return QStringLiteral("createButtonWithLink");
    case A::setLink: return QStringLiteral("setLink");
    case A::setGraphic: return QStringLiteral("setGraphic");
    case A::setGraphicWithLink: return QStringLiteral("setGraphicWithLink");
    case A::setShape: return QStringLiteral("setShape");
    case A::createButtonWithShape: return QStringLiteral("createButtonWithShape");
    case A::createDropZoneWithShape: return QStringLiteral("createDropZoneWithShape");
    case A::createButtons: return QStringLiteral("createButtons");
    case A::createButtonsWithLink: return QStringLiteral("createButtonsWithLink");
    case A::createSceneIndex: return QStringLiteral("createSceneIndex");
    case A::createSceneIndexWithoutThumbnail: return QStringLiteral("createSceneIndexWithoutThumbnail");
    case A::setBackground: return QStringLiteral("setBackground");
    case A::setBackgroundAllLayers: return QStringLiteral("setBackgroundAllLayers");
    case A::setBackgroundNoLayers: return QStringLiteral("setBackgroundNoLayers");
    case A::setOverlay: return QStringLiteral("setOverlay");
    case A::createLayeredMenu: return QStringLiteral("createLayeredMenu");
    case A::setLinkToLayeredMenu: return QStringLiteral("setLinkToLayeredMenu");
    case A::applyTheme: return QStringLiteral("applyTheme");
    case A::applyThemeAddButtons: return QStringLiteral("applyThemeAddButtons");
    case A::applyStyle: return QStringLiteral("applyStyle");
    case A::applyStyleAddButtons: return QStringLiteral("applyStyleAddButtons");
    case A::applyStyleToButton: return QStringLiteral("applyStyleToButton");
    case A::createButtonWithStyle: return QStringLiteral("createButtonWithStyle");
    case A::createButtonAndSetDefaultStyle: return QStringLiteral("createButtonAndSetDefaultStyle");
    case A::setDefaultStyle: return QStringLiteral("setDefaultStyle");
    case A::setAudio: return QStringLiteral("setAudio");
    case A::addAudio: return QStringLiteral("addAudio");
    case A::setVideoAndAudio: return QStringLiteral("setVideoAndAudio");
    }
    return QString();
}

void VEZIMenuDropTargetManager::performDropAction(VEZIMenuDropAction action)
{
    using A = VEZIMenuDropAction;
    switch (action) {
    case A::setBackground: _setBackgroundMulti(false, false); return;
    case A::setBackgroundAllLayers: _setBackgroundMulti(true, true); return;
    case A::setBackgroundNoLayers: _setBackgroundMulti(true, false); return;
    case A::createButton: _createButtonIsDropZone(false); return;
    case A::createDropZone: _createButtonIsDropZone(true); return;
    case A::createButtonWithLink: createButtonWithLink(); return;
    case A::setLink: {
        const uint32_t frame = openUndoFrame(QStringLiteral("Connect to Item"));
        setLink();
        closeUndoFrame(frame);
        return;
    }
    case A::setGraphic: setGraphic(); return;
    case A::setGraphicWithLink: {
        const uint32_t frame = openUndoFrame(QStringLiteral("Set Asset"));
        setLink();
        setGraphic();
        closeUndoFrame(frame);
        return;
    }
    case A::setShape: setShape(); return;
    case A::createButtonWithShape: _createButtonWithShape(false); return;
    case A::createDropZoneWithShape: _createButtonWithShape(true); return;
    case A::setOverlay: setOverlay(); return;
    case A::setAudio: setOrAddAudioAction(false); return;
    case A::addAudio: setOrAddAudioAction(true); return;
    case A::setVideoAndAudio: setVideoAndAudio(); return;
    case A::createLayeredMenu: createLayeredMenu(); return;
    case A::setLinkToLayeredMenu: setLinkToLayeredMenu(); return;
    case A::applyTheme: applyThemeAction(false); return;
    case A::applyThemeAddButtons: applyThemeAction(true); return;
    case A::applyStyle: applyStyleAction(false); return;
    case A::applyStyleAddButtons: applyStyleAction(true); return;
    case A::applyStyleToButton: applyStyleToButton(); return;
    case A::createButtonWithStyle: _createButtonWithStyle(true, false); return;
    case A::createButtonAndSetDefaultStyle: _createButtonWithStyle(true, true); return;
    case A::setDefaultStyle: _createButtonWithStyle(false, true); return;
    case A::createSceneIndex: createSceneIndex(); return;
    case A::createSceneIndexWithoutThumbnail: createSceneIndexWithoutThumbnail(); return;
    case A::createButtons:
    case A::createButtonsWithLink: {
        const VEZIProjectDocument::NotificationsPause pause(m_Project);
        _createButtonsWithLinks(action == A::createButtonsWithLink);
        return;
    }
    default:
        Platform::systemLog(QStringLiteral("VEZIMenuDropTargetManager: the drop action %1 is not available")
                                .arg(actionName(action)));
        return;
    }
}

bool VEZIMenuDropTargetManager::importForAction()
{
    if (!hasDraggedItems())
        return false;
    if (m_PayloadType == eFILES && !_importDraggedFilesAndReportErrors())
        return false;
    return m_PayloadType == ePROJECT_ITEMS && !draggedProjectItems().isEmpty();
}

void VEZIMenuDropTargetManager::_setBackgroundMulti(bool changeLayers, bool layersOn)
{
    if (!hasDraggedItems() || !isValidOID(m_TargetOID))
        return;
    const uint32_t frame = openUndoFrame(QStringLiteral("Set Background"));
    if (importForAction()) {
        DVDMenuInterface menus(*m_Project);
        const VEZIProjectItem& item = draggedProjectItems().first();
        const int32_t classID = menus.getClassID(item.itemOID());
        if (isValidOID(item.audioOID())) {
            // A video with its audio: the audio joins a menu that has none yet.
            if (isValidOID(item.itemOID())) {
                menus.setMenuVideoAssetID(m_TargetOID, item.itemOID());
                menus.setMenuLoopFromBackgroundAsset(m_TargetOID);
            }
            if (menus.getNumMenuAudioAssets(m_TargetOID) == 0)
                menus.addMenuAudioAsset(m_TargetOID, item.audioOID());
        } else if (classID == eDVDTrack_CLASSID || classID == eDVDSlideShow_CLASSID) {
            const DVDOID clip = DVDTrackInterface(*m_Project).getTrackFirstVideoClip(item.itemOID());
            if (isValidOID(clip))
                menus.setMenuVideoAssetID(m_TargetOID, DVDClipInterface(*m_Project).getClipAssetID(clip));
        } else if (classID == eDVDPictureAsset_CLASSID || classID == eDVDVideoAsset_CLASSID) {
            menus.setMenuVideoAssetID(m_TargetOID, item.itemOID());
            menus.setMenuLoopFromBackgroundAsset(m_TargetOID);
        } else if (classID == eDVDMenu_CLASSID) {
            const DVDOID asset = menus.getMenuVideoAssetID(item.itemOID());
            if (isValidOID(asset))
                menus.setMenuVideoAssetID(m_TargetOID, asset);
        }
        if (changeLayers)
            showAllBackgroundLayers(menus, m_TargetOID, layersOn);
    }
    closeUndoFrame(frame);
}

// ---- Buttons and links ----

QRectF VEZIMenuDropTargetManager::fittedIntoMenu(QRectF rect) const
{
    // Only the right and bottom edges are kept inside the menu.
    if (const auto spec = DVDVisualContentInterface(*m_Project).getResolutionSpec(m_TargetOID)) {
        if (rect.right() > spec->width())
            rect.moveLeft(spec->width() - rect.width());
        if (rect.bottom() > spec->height())
            rect.moveTop(spec->height() - rect.height());
    }
    return rect;
}

void VEZIMenuDropTargetManager::_setButtonText(DVDOID button, const QString& text)
{
    DVDButtonInterface buttons(*m_Project);
    const DVDStyledText old = buttons.getButtonText(button);
    // A button without text stays without; otherwise the new text takes the look of the old one's start.
    if (old.isEmpty() || text.isEmpty())
        return;
    buttons.setButtonText(button, DVDStyledText(text, old.attributesAt(0)));
}

void VEZIMenuDropTargetManager::_setButtonNameAndTarget(DVDOID button, DVDOID target)
{
    TSAssert(isValidOID(target));
    DVDButtonInterface buttons(*m_Project);
    buttons.setButtonTarget(button, target);
    const QString name = MethodsFromInterfaceLayer(*m_Project).getPropertyName(target);
    if (!name.isEmpty())
        buttons.setButtonName(button, name);
}

void VEZIMenuDropTargetManager::showItemOnButton(DVDOID button, DVDOID item)
{
    MethodsFromInterfaceLayer ui(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    switch (ui.getClassID(item)) {
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID: {
        const DVDOID clip = DVDTrackInterface(*m_Project).getTrackFirstVideoClip(item);
        if (!isValidOID(clip))
            return;
        DVDClipInterface clips(*m_Project);
        const DVDOID asset = clips.getClipAssetID(clip);
        buttons.setButtonContentAsset(button, asset);
        if (ui.getClassID(item) != eDVDTrack_CLASSID || DVDAssetInterface(*m_Project).getAssetType(asset) != 1)
            return;
        const float seconds = VEZIUserPreferences().getVideoThumbnailOffset();
        const auto offset =
            uint64_t(seconds * float(DVDDiskInterface(*m_Project).getDVDTimePerSecond()));
        if (offset < clips.getClipDuration(clip))
            buttons.setButtonStartFrame(button, std::max(offset, clips.getClipAssetOffset(clip)));
        return;
    }
    case eDVDMenu_CLASSID: {
        const DVDOID background = DVDMenuInterface(*m_Project).getMenuVideoAssetID(item);
        if (isValidOID(background))
            buttons.setButtonContentAsset(button, background);
        return;
    }
    case eDVDStory_CLASSID: {
        // The story shows where its first entry starts.
        DVDStoryInterface stories(*m_Project);
        const DVDOID entry = stories.getStoryEntryID(item, 0);
        if (!isValidOID(entry))
            return;
        uint64_t offset = 0;
        const DVDOID asset = DVDTrackInterface(*m_Project).GetTrackMarkerClipAssetIDAndOffset(
            stories.getStoryParentTrack(item), stories.getEntryMarkerRef(entry), &offset);
        if (isValidOID(asset)) {
            buttons.setButtonContentAsset(button, asset);
            buttons.setButtonStartFrame(button, offset);
        }
        return;
    }
    case eDVDPictureAsset_CLASSID:
    case eDVDVideoAsset_CLASSID: buttons.setButtonContentAsset(button, item); return;
    default: return;
    }
}

DVDOID VEZIMenuDropTargetManager::_createButton(bool create, bool link, QRectF rect, bool showItem, DVDOID shape,
                                                bool dropZone)
{
    // A failed precondition is logged; the creation then stops, as it would have nothing to work on.
    TSAssert(m_Project);
    TSAssert(m_PayloadType == ePROJECT_ITEMS);
    TSAssert(!draggedProjectItems().isEmpty());
    TSAssert(isValidOID(m_TargetOID));
    if (!m_Project || m_PayloadType != ePROJECT_ITEMS || draggedProjectItems().isEmpty() || !isValidOID(m_TargetOID))
        return 0;
    MethodsFromInterfaceLayer ui(*m_Project);
    const bool targetIsMenu = ui.getClassID(m_TargetOID) == eDVDMenu_CLASSID;
    TSAssert(targetIsMenu);
    if (!targetIsMenu)
        return 0;
    DVDMenuInterface menus(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    const VEZIProjectItem& first = draggedProjectItems().first();
    const QRectF fitted = fittedIntoMenu(rect);
    if (const QAVThemePtr theme = first.theme()) {
        // A theme leads to a new menu in it; a single style or a drop zone makes nothing.
        if (!link || first.isStyle() || dropZone)
            return 0;
        return linkButtonToNewThemeMenu(create, fitted, *theme);
    }
    const DVDOID item = first.itemOID();
    const int32_t itemClass = ui.getClassID(item);
    // Only items a button can show or lead to make a button: nothing is left behind for any other.
    const bool linkable = itemClass == eDVDTrack_CLASSID || itemClass == eDVDSlideShow_CLASSID ||
                          itemClass == eDVDScript_CLASSID || itemClass == eDVDMenu_CLASSID ||
                          itemClass == eDVDStory_CLASSID;
    const bool showable = !link && (itemClass == eDVDPictureAsset_CLASSID || itemClass == eDVDVideoAsset_CLASSID);
    if (!isValidOID(item) || (!linkable && !showable))
        return 0;
    if (itemClass == eDVDStory_CLASSID && !isValidOID(DVDStoryInterface(*m_Project).getStoryEntryID(item, 0))) {
        // A story without an entry has nowhere to start: no link, and no new button.
        _runBadStoriesAlertPanel();
        return 0;
    }
    DVDOID button = m_SubTargetOID;
    if (create) {
        button = dropZone ? menus.createMenuDropZone(m_TargetOID) : menus.createMenuButton(m_TargetOID);
        if (!isValidOID(button))
            return 0;
        // A new button comes in the menu's button style, its size included; a drop zone fills the place.
        if (dropZone)
            buttons.setButtonRect(button, fitted);
        if (isValidOID(shape))
            buttons.setButtonShapeAsset(button, shape);
        buttons.setButtonRect(button, QRectF(fitted.topLeft(), buttons.getButtonRect(button).size()));
    }
    if (!isValidOID(button) || ui.getClassID(button) != eDVDButton_CLASSID)
        return 0;
    if (showItem)
        showItemOnButton(button, item);
    if (create)
        menus.addCreatedMenuButton(m_TargetOID, button, -1);
    if (linkable) {
        if (create)
            _setButtonText(button, ui.getPropertyName(item));
        linkButtonToItem(button, item);
    }
    return button;
}

void VEZIMenuDropTargetManager::linkButtonToItem(DVDOID button, DVDOID item)
{
    _setButtonNameAndTarget(button, item);
    // The disc comes back to the button after a track, slideshow or story, unless it already goes elsewhere.
    switch (MethodsFromInterfaceLayer(*m_Project).getClassID(item)) {
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID: {
        DVDTrackInterface tracks(*m_Project);
        if (!isValidOID(tracks.getTrackEndTarget(item)))
            tracks.setTrackEndTarget(item, button);
        if (!isValidOID(tracks.getTrackMenuTarget(item, true)))
            tracks.setTrackMenuTarget(item, button);
        return;
    }
    case eDVDStory_CLASSID: {
        DVDStoryInterface stories(*m_Project);
        if (!isValidOID(stories.getStoryEndTarget(item, true)))
            stories.setStoryEndTarget(item, button);
        if (!isValidOID(stories.getStoryMenuTarget(item, true)))
            stories.setStoryMenuTarget(item, button);
        return;
    }
    default: return;
    }
}

DVDOID VEZIMenuDropTargetManager::linkButtonToNewThemeMenu(bool create, QRectF fitted, const QAVTheme& theme)
{
    DVDMenuInterface menus(*m_Project);
    VEZIPreventSelectionChangeNotifier selection;
    selection.sendPreventSelectionChanges(true);
    DVDOID button = m_SubTargetOID;
    const DVDOID menu = menus.createMenu();
    if (isValidOID(menu) && create)
        button = newStyledButton(fitted);
    if (!isValidOID(menu) || !isValidOID(button) ||
        MethodsFromInterfaceLayer(*m_Project).getClassID(button) != eDVDButton_CLASSID) {
        selection.sendPreventSelectionChanges(false);
        return 0;
    }
    DVDThemeInterface(*m_Project).applyTheme(menu, theme);
    menus.addCreatedMenu(menu, ~0u);
    if (create) {
        menus.addCreatedMenuButton(m_TargetOID, button, -1);
        _setButtonText(button, menus.getPropertyName(menu));
    }
    _setButtonNameAndTarget(button, menu);
    // The theme's way back from the new menu leads to this one.
    const DVDOID up = _getSpecialButtonOID(menu, QStringLiteral("_UP_"));
    if (isValidOID(up))
        _setButtonNameAndTarget(up, m_TargetOID);
    selection.sendPreventSelectionChanges(false);
    return button;
}

DVDOID VEZIMenuDropTargetManager::newStyledButton(QRectF rect)
{
    DVDOID button = DVDMenuInterface(*m_Project).createMenuButton(m_TargetOID);
    if (!isValidOID(button))
        return button;
    // The button comes in the menu's button style, its size included.
    DVDButtonInterface buttons(*m_Project);
    buttons.setButtonRect(button, QRectF(rect.topLeft(), buttons.getButtonRect(button).size()));
    return button;
}

DVDOID VEZIMenuDropTargetManager::_getSpecialButtonOID(DVDOID menu, const QString& name) const
{
    if (!isValidOID(menu))
        return kDVDInvalidChildOID;
    DVDMenuInterface menus(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    for (uint32_t i = 0, count = menus.getNumMenuDVDButtons(menu); i < count; ++i) {
        const DVDOID button = menus.getMenuDVDButtonID(menu, i);
        if (buttons.getButtonName(button) == name)
            return button;
    }
    return kDVDInvalidChildOID;
}

void VEZIMenuDropTargetManager::_runBadStoriesAlertPanel()
{
    VEZIShellPanels::shared().runAlert(VEZIAlert{tableText("DropTarget", "Connection failed."),
                                                 tableText("DropTarget", "A story must have at least one entry before a "
                                                                         "button can connect to the story."),
                                                 {tableText("AppGeneral", "OK")}});
}

DVDOID VEZIMenuDropTargetManager::firstDraggedShape() const
{
    if (m_PayloadType != ePROJECT_ITEMS || draggedProjectItems().isEmpty())
        return 0;
    const DVDOID shape = draggedProjectItems().first().itemOID();
    const int32_t classID = MethodsFromInterfaceLayer(*m_Project).getClassID(shape);
    return classID == eDVDShape_CLASSID || classID == eDVDPatchAsset_CLASSID ? shape : 0;
}

void VEZIMenuDropTargetManager::_createButtonIsDropZone(bool dropZone)
{
    const DVDOID shape = DVDDiskInterface(*m_Project).getDefaultShape();
    if (!hasDraggedItems())
        return;
    const uint32_t frame = openUndoFrame(dropZone ? QStringLiteral("Create Zone") : QStringLiteral("Create Button"));
    const QSizeF size = isValidOID(shape) ? DVDAssetInterface(*m_Project).getButtonShapeBounds(shape) : QSizeF(180, 120);
    if (importForAction() && !isValidOID(_createButton(true, false, QRectF(m_DropPoint, size), true, shape, dropZone)))
        VEZIShowRecordedErrors(dropTargetText(QStringLiteral("CreateButtonError")));
    closeUndoFrame(frame);
}

void VEZIMenuDropTargetManager::replaceDraggedItemsBy(DVDOID element, int32_t dragType)
{
    if (const auto item = VEZIProjectItem::projectItemFromOID(element, *m_Project))
        setDraggedProjectItems({*item});
    m_DragType = dragType;
}

void VEZIMenuDropTargetManager::replaceDraggedItemsBy(const QList<DVDOID>& elements, int32_t dragType)
{
    QList<VEZIProjectItem> items;
    for (DVDOID element : elements)
        if (const auto item = VEZIProjectItem::projectItemFromOID(element, *m_Project))
            items << *item;
    setDraggedProjectItems(items);
    m_DragType = dragType;
}

bool VEZIMenuDropTargetManager::_convertAssetsIntoElementsAndReportErrors(bool several)
{
    if (!importForAction())
        return false;
    switch (m_DragType) {
    case eDT_VIDEO:
    case eDT_AUDIO:
    case eDT_VIDEOAUDIOPAIR: {
        const DVDOID track = _createTrackFromProjectItem(0);
        if (!isValidOID(track)) {
            VEZIShowRecordedErrors(dropTargetText(QStringLiteral("CreateTrackError")));
            return false;
        }
        replaceDraggedItemsBy(track, eDT_TRACK);
        return true;
    }
    case eDT_DIRECTORY:
        if (_makeGraphicsArrayFromDirectory() <= 0)
            return false;
        [[fallthrough]];
    case eDT_GRAPHICS: {
        if (several) {
            QList<DVDOID> made;
            for (int i = 0; i < draggedProjectItems().size(); ++i) {
                const DVDOID menu = _createMenuFromGraphicAtIndex(i);
                if (isValidOID(menu))
                    made << menu;
            }
            if (made.isEmpty())
                return false;
            replaceDraggedItemsBy(made, eDT_MENUS);
            return true;
        }
        const DVDOID slideshow = _createSlideShowFromGraphics();
        if (!isValidOID(slideshow)) {
            VEZIShowRecordedErrors(dropTargetText(QStringLiteral("CreateSlideshowError")));
            return false;
        }
        replaceDraggedItemsBy(slideshow, eDT_SLIDESHOW);
        return true;
    }
    case eDT_GRAPHIC:
    case eDT_LAYEREDGRAPHIC: {
        const DVDOID menu = _createMenuFromGraphicAtIndex(0);
        if (!isValidOID(menu))
            return false;
        replaceDraggedItemsBy(menu, eDT_MENU);
        return true;
    }
    case eDT_VIDEOS: {
        if (!several)
            return true;
        DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
        const DVDErrorPtr noted = errors.currentError();
        QList<DVDOID> made;
        bool failed = false;
        for (int i = 0; i < draggedProjectItems().size(); ++i) {
            const DVDOID track = _createTrackFromProjectItem(i);
            if (isValidOID(track))
                made << track;
            else
                failed = true;
        }
        if (failed) {
            // One error names what did not become a track; the tracks made keep their buttons.
            errors.coalesceErrorsSinceError(noted.get(), DVDError::errorWithFormat(QStringLiteral("%@"),
                                                                                 dropTargetText(QStringLiteral("CreateTracksError"))));
            if (const DVDErrorPtr combined = errors.currentError()) {
                QStringList lines{combined->message()};
                for (const DVDErrorPtr& error : combined->coalescedErrors())
                    if (error)
                        lines << error->message();
                DVDDialogManagerInterface::showError(lines.join(u'\n'));
            }
            errors.clear();
        }
        if (made.isEmpty())
            return false;
        replaceDraggedItemsBy(made, eDT_TRACKS);
        return true;
    }
    default: return true;
    }
}

DVDOID VEZIMenuDropTargetManager::_getFirstTrackIfEmpty()
{
    DVDTrackInterface tracks(*m_Project);
    if (tracks.getNumDiskTracks() == 0 || !isValidOID(tracks.getDiskTrackID(0)))
        return kDVDInvalidChildOID;
    const DVDOID track = tracks.getDiskTrackID(0);
    DVDStreamInterface streams(*m_Project);
    const DVDOID video = tracks.getTrackVideoStreamID(track, 0), audio = tracks.getTrackAudioStreamID(track, 0);
    const bool empty = (!isValidOID(video) || streams.getNumStreamClips(video) == 0) &&
                       (!isValidOID(audio) || streams.getNumStreamClips(audio) == 0);
    return empty ? track : kDVDInvalidChildOID;
}

DVDOID VEZIMenuDropTargetManager::_createTrackFromProjectItem(int index)
{
    if (m_PayloadType != ePROJECT_ITEMS || index >= draggedProjectItems().size())
        return kDVDInvalidChildOID;
    DVDTrackInterface tracks(*m_Project);
    DVDOID track = _getFirstTrackIfEmpty();
    const bool isNew = !isValidOID(track);
    if (isNew)
        track = DVDDiskInterface(*m_Project).createTrack();
    if (!isValidOID(track)) {
        VEZIShowRecordedErrors(Platform::Bundle::named(QStringLiteral("Kestrane"))
                                   .localizedString(QStringLiteral("ErrorAddTrack"), QStringLiteral("ErrorAddTrack"),
                                                    QStringLiteral("ErrorMessages")));
        return kDVDInvalidChildOID;
    }
    // A new project's first track may not have its streams yet.
    if (isNew || tracks.getNumTrackVideoStreams(track, false) == 0)
        tracks.createEmptyStreamsForTrack(track);
    const VEZIProjectItem& item = draggedProjectItems()[index];
    DVDOID video = 0, audio = 0;
    if (item.dataTypeMask() == kDVDVideoAudioPair_ProjectItem) {
        video = item.itemOID();
        audio = item.audioOID();
    } else if (m_DragType == eDT_VIDEOAUDIOPAIR) {
        if (const auto pair = VEZIVideoAudioPair::pairWithProjectItemArray(draggedProjectItems(), *m_Project)) {
            video = pair->videoID();
            audio = pair->audioID();
        }
    } else {
        const int32_t classID = MethodsFromInterfaceLayer(*m_Project).getClassID(item.itemOID());
        if (classID == eDVDVideoAsset_CLASSID) {
            const VEZIVideoAudioPair pair = VEZIVideoAudioPair::pairWithVideoID(item.itemOID(), *m_Project);
            video = pair.videoID();
            audio = pair.audioID();
        } else if (classID == eDVDAudioAsset_CLASSID) {
            audio = item.itemOID();
        }
    }
    MethodsFromInterfaceLayer ui(*m_Project);
    if (isValidOID(video)) {
        const DVDOID clip = tracks.PopulateTrackWithVideoAsset(track, video, true, true);
        if (isValidOID(clip))
            ui.setPropertyName(clip, ui.getPropertyName(video));
        tracks.setTrackName(track, VEZIVideoAudioPair::shortNameForAssetID(video, *m_Project));
    }
    const DVDOID audioStream = tracks.getTrackAudioStreamID(track, 0);
    if (isValidOID(audio) && isValidOID(audioStream)) {
        const DVDOID clip = DVDStreamInterface(*m_Project).newStreamClipAt(audioStream, audio, 0);
        if (isValidOID(clip))
            ui.setPropertyName(clip, ui.getPropertyName(audio));
        if (!ui.isSelected(audioStream))
            ui.setSelected(audioStream, true);
    }
    if (isNew)
        DVDDiskInterface(*m_Project).addCreatedTrack(track, ~0u);
    tracks.setTrackEndTarget(track, m_TargetOID);
    return track;
}

DVDOID VEZIMenuDropTargetManager::_createSlideShowFromGraphics()
{
    if (m_PayloadType != ePROJECT_ITEMS || draggedProjectItems().isEmpty())
        return kDVDInvalidChildOID;
    DVDDiskInterface disc(*m_Project);
    const uint64_t slideLength = defaultSlideDuration(*m_Project);
    // The cut to 99 slides is asked before anything is made: declining leaves nothing behind.
    if (draggedProjectItems().size() >= 100) {
        if (!VEZISlideShowDropTargetManager::runTooManySlidesAlertPanel())
            return kDVDInvalidChildOID;
        keepFirstDraggedItems(99);
    }
    const DVDOID slideshow = disc.createSlideShow();
    if (!isValidOID(slideshow)) {
        VEZIShowRecordedErrors(Platform::Bundle::named(QStringLiteral("Kestrane"))
                                   .localizedString(QStringLiteral("ErrorAddSlideshow"),
                                                    QStringLiteral("ErrorAddSlideshow"), QStringLiteral("ErrorMessages")));
        return kDVDInvalidChildOID;
    }
    DVDTrackInterface tracks(*m_Project);
    tracks.createEmptyStreamsForTrack(slideshow);
    const DVDOID stream = tracks.getTrackVideoStreamID(slideshow, 0);
    DVDStreamInterface streams(*m_Project);
    MethodsFromInterfaceLayer ui(*m_Project);
    for (const VEZIProjectItem& item : draggedProjectItems()) {
        if (ui.getClassID(item.itemOID()) != eDVDPictureAsset_CLASSID)
            continue;
        const DVDOID clip = tracks.newSlideshowClip(slideshow, item.itemOID(), streams.getStreamLength(stream));
        if (isValidOID(clip))
            DVDClipInterface(*m_Project).setClipDuration(clip, slideLength);
    }
    disc.addCreatedSlideShow(slideshow, ~0u);
    return slideshow;
}

DVDOID VEZIMenuDropTargetManager::_createMenuFromGraphicAtIndex(int index)
{
    if (m_PayloadType != ePROJECT_ITEMS || index >= draggedProjectItems().size())
        return kDVDInvalidChildOID;
    DVDMenuInterface menus(*m_Project);
    // Outlines keep their selection while the menu is made.
    VEZIPreventSelectionChangeNotifier selection;
    selection.sendPreventSelectionChanges(true);
    const DVDOID menu = menus.createMenu();
    if (!isValidOID(menu)) {
        selection.sendPreventSelectionChanges(false);
        return menu;
    }
    const DVDOID picture = draggedProjectItems()[index].itemOID();
    if (menus.getClassID(picture) == eDVDPictureAsset_CLASSID) {
        menus.setMenuVideoAssetID(menu, picture);
        // A layered picture shows every layer.
        if (DVDAssetInterface(*m_Project).getLayerCountOfPictureAsset(picture) > 1)
            showAllBackgroundLayers(menus, menu, true);
    }
    menus.addCreatedMenu(menu, ~0u);
    selection.sendPreventSelectionChanges(false);
    return menu;
}

void VEZIMenuDropTargetManager::createButtonWithLink()
{
    if (!hasDraggedItems())
        return;
    const VEZIProjectDocument::NotificationsPause pause(m_Project);
    const DVDOID shape = DVDDiskInterface(*m_Project).getDefaultShape();
    const uint32_t frame = openUndoFrame(QStringLiteral("Create Button"));
    const QSizeF size = isValidOID(shape) ? DVDAssetInterface(*m_Project).getButtonShapeBounds(shape) : QSizeF(180, 120);
    if (_convertAssetsIntoElementsAndReportErrors()) {
        const bool show = !DVDMenuInterface(*m_Project).isLayeredMenu(m_TargetOID);
        if (!isValidOID(_createButton(true, true, QRectF(m_DropPoint, size), show, shape, false)))
            VEZIShowRecordedErrors(dropTargetText(QStringLiteral("CreateButtonError")));
    }
    closeUndoFrame(frame);
}

void VEZIMenuDropTargetManager::setLink()
{
    const VEZIProjectDocument::NotificationsPause pause(m_Project);
    if (hasDraggedItems() && _convertAssetsIntoElementsAndReportErrors())
        _createButton(false, true, QRectF(), false, 0, false);
}

void VEZIMenuDropTargetManager::setGraphic()
{
    if (!hasDraggedItems() || !isValidOID(m_SubTargetOID))
        return;
    const uint32_t frame = openUndoFrame(QStringLiteral("Set Asset"));
    if (importForAction())
        showItemOnButton(m_SubTargetOID, draggedProjectItems().first().itemOID());
    else
        VEZIShowRecordedErrors(dropTargetText(QStringLiteral("SetAssetError")));
    closeUndoFrame(frame);
}

void VEZIMenuDropTargetManager::setShape()
{
    const DVDOID shape = hasDraggedItems() ? firstDraggedShape() : 0;
    if (!isValidOID(shape) || !isValidOID(m_SubTargetOID))
        return;
    const uint32_t frame = openUndoFrame(QStringLiteral("Set Shape"));
    DVDButtonInterface(*m_Project).setButtonShapeAsset(m_SubTargetOID, shape);
    closeUndoFrame(frame);
}

void VEZIMenuDropTargetManager::_createButtonWithShape(bool dropZone)
{
    const DVDOID shape = hasDraggedItems() ? firstDraggedShape() : 0;
    if (!isValidOID(shape))
        return;
    const uint32_t frame = openUndoFrame(dropZone ? QStringLiteral("Create Zone") : QStringLiteral("Create Button"));
    DVDMenuInterface menus(*m_Project);
    const DVDOID button = dropZone ? menus.createMenuDropZone(m_TargetOID) : menus.createMenuButton(m_TargetOID);
    if (!isValidOID(button)) {
        VEZIShowRecordedErrors(dropTargetText(QStringLiteral("CreateButtonError")));
    } else {
        const QSizeF size = menus.correctMenuSize(m_TargetOID, DVDAssetInterface(*m_Project).getButtonShapeBounds(shape));
        DVDButtonInterface buttons(*m_Project);
        buttons.setButtonRect(button, fittedIntoMenu(QRectF(m_DropPoint, size)));
        buttons.setButtonShapeAsset(button, shape);
        menus.addCreatedMenuButton(m_TargetOID, button, -1);
    }
    closeUndoFrame(frame);
}

// ---- Several buttons ----

bool VEZIMenuDropTargetManager::_runTooManyTracksAlertPanel()
{
    return VEZIShellPanels::shared().runAlert(
               VEZIAlert{tableText("DropTarget", "TooManyTracks"), tableText("DropTarget", "GoAheadAndMakeTracks"),
                         {tableText("DropTarget", "ContinueKey"), tableText("AppGeneral", "Cancel")}}) == 0;
}

bool VEZIMenuDropTargetManager::_runTooManyButtonsAlertPanel()
{
    return VEZIShellPanels::shared().runAlert(
               VEZIAlert{tableText("DropTarget", "TooManyButtons"), tableText("DropTarget", "GoAheadAndMakeButtons"),
                         {tableText("DropTarget", "ContinueKey"), tableText("AppGeneral", "Cancel")}}) == 0;
}

void VEZIMenuDropTargetManager::_createButtonsWithLinks(bool link)
{
    if (!hasDraggedItems() || !isValidOID(m_TargetOID))
        return;
    int count = draggedItemCount();
    // Each video will become a track: the disc holds only so many tracks, stories and slideshows.
    if (link && m_DragType == eDT_VIDEOS) {
        const int onDisc = int(DVDDiskInterface(*m_Project).getNumDiskTracksStoriesAndSlideshows());
        if (count + onDisc > 99) {
            if (!_runTooManyTracksAlertPanel())
                return;
            count = std::max(0, 99 - onDisc);
            keepFirstDraggedItems(count);
        }
    }
    DVDMenuInterface menus(*m_Project);
    const DVDMenuSpecPtr spec = menus.getMenuSpec(m_TargetOID);
    const int maxButtons = spec ? int(spec->maxButtonCount()) : 0;
    const int onMenu = int(menus.getNumMenuDVDButtons(m_TargetOID));
    if (maxButtons < count + onMenu) {
        if (!_runTooManyButtonsAlertPanel())
            return;
        count = std::max(0, maxButtons - onMenu);
        keepFirstDraggedItems(count);
    }
    if (count == 0)
        return;
    if (link) {
        TSAssert(m_DragType == eDT_VIDEOS || m_DragType == eDT_GRAPHICS || m_DragType == eDT_TRACKS ||
                 m_DragType == eDT_MENUS || m_DragType == eDT_SLIDESHOWS || m_DragType == eDT_STORIES);
        const uint32_t frame = openUndoFrame(QStringLiteral("Create Buttons and Items"));
        const bool convert = m_DragType == eDT_VIDEOS || m_DragType == eDT_GRAPHICS;
        if (!convert || _convertAssetsIntoElementsAndReportErrors(true))
            _createMultipleButtons(count, true);
        closeUndoFrame(frame);
    } else {
        TSAssert(m_DragType == eDT_VIDEOS || m_DragType == eDT_GRAPHICS);
        const uint32_t frame = openUndoFrame(QStringLiteral("Create Buttons"));
        if (importForAction())
            _createMultipleButtons(count, false);
        closeUndoFrame(frame);
    }
}

DVDOID VEZIMenuDropTargetManager::_createNewButtonOnTargetMenu(QPointF point)
{
    QSizeF size(120, 80);
    if (const QAVThemePtr theme = DVDThemeInterface(*m_Project).getTheme(m_TargetOID, 103))
        if (const auto style = std::dynamic_pointer_cast<QAVButtonStyle>(theme->getButtonStyle()))
            size = style->getSize();
    return newStyledButton(QRectF(point, size));
}

void VEZIMenuDropTargetManager::_createMultipleButtons(int count, bool link)
{
    const VEZIUserPreferences preferences;
    const int32_t reading = preferences.getMenuAutoAssignButtonReading();
    const bool navigation = preferences.getMenuAutoAssignNavigation();
    if (!hasDraggedItems() || m_PayloadType != ePROJECT_ITEMS)
        return;
    DVDMenuInterface menus(*m_Project);
    MethodsFromInterfaceLayer ui(*m_Project);
    bool badStory = false;
    const QList<VEZIProjectItem> items = draggedProjectItems();
    for (int i = 0; i < std::min(count, int(items.size())); ++i) {
        const DVDOID item = items[i].itemOID();
        const int32_t itemClass = ui.getClassID(item);
        const bool story = itemClass == eDVDStory_CLASSID;
        // Only what a button can lead to (or, unlinked, show) gets one.
        const bool usable = link ? (itemClass == eDVDTrack_CLASSID || itemClass == eDVDSlideShow_CLASSID ||
                                    itemClass == eDVDMenu_CLASSID || story)
                                 : (itemClass == eDVDVideoAsset_CLASSID || itemClass == eDVDPictureAsset_CLASSID);
        if (!isValidOID(item) || !usable)
            continue;
        const DVDOID button = _createNewButtonOnTargetMenu(m_DropPoint + QPointF(10.0 * (i + 1), 10.0 * (i + 1)));
        if (!isValidOID(button))
            continue;
        menus.addCreatedMenuButton(m_TargetOID, button, -1);
        showItemOnButton(button, item);
        if (!link)
            continue;
        _setButtonText(button, ui.getPropertyName(item));
        // A story without an entry gets a button that leads nowhere, and the author is told once.
        if (story && !isValidOID(DVDStoryInterface(*m_Project).getStoryEntryID(item, 0)))
            badStory = true;
        else
            linkButtonToItem(button, item);
    }
    if (navigation)
        menus.autoAssignButtonNavigation(m_TargetOID, reading, reading);
    if (badStory)
        _runBadStoriesAlertPanel();
}
