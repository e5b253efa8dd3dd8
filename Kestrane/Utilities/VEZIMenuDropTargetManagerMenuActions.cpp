// The drop actions that change the dropped-on menu itself: its overlay, its audio, background and
// audio together, themes and styles for the menu or the object under the drop point, new objects in
// a dropped style, and layered menus made from a layered picture.
#include "VEZIMenuDropTargetManager.h"

#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "Runtime/Bundle.h"
#include "VEZIRecordedErrors.h"
#include "VEZISelectionCollector.h"
#include "VEZIProjectDocument.h"
#include "VEZIVideoAudioPair.h"

namespace {

// Outlines keep their selection while the layered menu is made.
class MenuActionsSelectionHold {
public:
    MenuActionsSelectionHold() { m_Notifier.sendPreventSelectionChanges(true); }
    ~MenuActionsSelectionHold() { m_Notifier.sendPreventSelectionChanges(false); }
    MenuActionsSelectionHold(const MenuActionsSelectionHold&) = delete;
    MenuActionsSelectionHold& operator=(const MenuActionsSelectionHold&) = delete;

private:
    VEZIPreventSelectionChangeNotifier m_Notifier;
};

} // namespace

// ---- Overlay and audio ----

void VEZIMenuDropTargetManager::setOverlay()
{
    if (!hasDraggedItems())
        return;
    const uint32_t frame = openUndoFrame(QStringLiteral("Set Overlay"));
    DVDMenuInterface menus(*m_Project);
    if (m_PayloadType == eFILES && !draggedPaths().isEmpty() && isValidOID(m_TargetOID)) {
        const QString& path = draggedPaths().first();
        // A file that is no picture for this disc changes nothing.
        if (VEZIDroppedFile::isPicture(path, *m_Project)) {
            const DVDOID picture = VEZIDroppedFile::importAsset(path, *m_Project, DVDAsset::eASSETTYPE_PICTURE, false);
            if (isValidOID(picture))
                menus.setMenuSubpictureAssetID(m_TargetOID, picture);
            else
                VEZIShowRecordedErrors(dropTargetText(QStringLiteral("SetOverlayError")));
        }
    } else if (m_PayloadType == ePROJECT_ITEMS && !draggedProjectItems().isEmpty()) {
        const DVDOID picture = draggedProjectItems().first().itemOID();
        if (menus.getClassID(picture) == eDVDPictureAsset_CLASSID)
            menus.setMenuSubpictureAssetID(m_TargetOID, picture);
    }
    closeUndoFrame(frame);
}

void VEZIMenuDropTargetManager::setOrAddAudioAction(bool add)
{
    if (!hasDraggedItems() || !isValidOID(m_TargetOID))
        return;
    const uint32_t frame = openUndoFrame(add ? QStringLiteral("AddAudioKey") : QStringLiteral("Set Audio"));
    _setOrAddAudio(add);
    closeUndoFrame(frame);
}

void VEZIMenuDropTargetManager::_setOrAddAudio(bool add)
{
    TSAssert(m_DragType == eDT_AUDIO || m_DragType == eDT_AUDIOS);
    if (m_PayloadType == eFILES) {
        QList<VEZIProjectItem> imported;
        for (const QString& path : draggedPaths()) {
            if (!VEZIDroppedFile::isAudio(path, *m_Project))
                continue;
            const DVDOID audio = VEZIDroppedFile::importAsset(path, *m_Project, DVDAsset::eASSETTYPE_AUDIO, true);
            const auto item = isValidOID(audio) ? VEZIProjectItem::projectItemFromOID(audio, *m_Project) : std::nullopt;
            if (!item) {
                // The menu's audio stays as it was.
                VEZIShowRecordedErrors(dropTargetText(QStringLiteral("SetAudioError")));
                return;
            }
            imported << *item;
        }
        setDraggedProjectItems(imported);
    }
    if (m_PayloadType != ePROJECT_ITEMS || draggedProjectItems().isEmpty())
        return;
    DVDMenuInterface menus(*m_Project);
    if (!add)
        while (menus.getNumMenuAudioAssets(m_TargetOID) != 0)
            if (!menus.removeMenuAudioAsset(m_TargetOID, 0))
                break;
    // The same words as the menu's playback tab, which refuses audio the same way.
    const QString refused = Platform::Bundle::named(QStringLiteral("Kestrane"))
                                .localizedString(QStringLiteral("AddAudioErrorKeyMenu"),
                                                 QStringLiteral("AddAudioErrorKeyMenu"),
                                                 QStringLiteral("MenuPlaybackTab"));
    for (const VEZIProjectItem& item : draggedProjectItems())
        if (menus.getClassID(item.itemOID()) == eDVDAudioAsset_CLASSID &&
            !menus.addMenuAudioAsset(m_TargetOID, item.itemOID()))
            VEZIShowRecordedErrors(refused);
}

void VEZIMenuDropTargetManager::setVideoAndAudio()
{
    if (!hasDraggedItems())
        return;
    const uint32_t frame = openUndoFrame(QStringLiteral("Set Background and Audio"));
    TSAssert(draggedItemCount() == 2);
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    std::optional<VEZIVideoAudioPair> pair;
    if (m_PayloadType == eFILES)
        pair = VEZIVideoAudioPair::pairWithPathArray(draggedPaths(), *m_Project);
    else if (m_PayloadType == ePROJECT_ITEMS)
        pair = VEZIVideoAudioPair::pairWithProjectItemArray(draggedProjectItems(), *m_Project);
    if (pair) {
        setDraggedProjectItems({VEZIProjectItem::projectItemFromVideoAudioPair(pair->videoID(), pair->audioID())});
        m_DragType = eDT_VIDEOAUDIOPAIR;
        DVDMenuInterface menus(*m_Project);
        if (isValidOID(pair->videoID())) {
            menus.setMenuVideoAssetID(m_TargetOID, pair->videoID());
            menus.setMenuLoopFromBackgroundAsset(m_TargetOID);
        }
        // The dropped audio is the menu's only audio.
        while (menus.getNumMenuAudioAssets(m_TargetOID) != 0)
            if (!menus.removeMenuAudioAsset(m_TargetOID, 0))
                break;
        if (isValidOID(pair->audioID()))
            menus.addMenuAudioAsset(m_TargetOID, pair->audioID());
    } else if (errors.currentError() && !std::dynamic_pointer_cast<DVDParsingCanceledError>(errors.currentError())) {
        VEZIShowRecordedErrors(dropTargetText(QStringLiteral("SetBackgroundVideoAudioError")));
    } else {
        errors.clear();
    }
    closeUndoFrame(frame);
}

// ---- Layered menus ----

DVDOID VEZIMenuDropTargetManager::newLayeredMenuWithPicture(DVDOID picture)
{
    DVDMenuInterface menus(*m_Project);
    const DVDOID layered = menus.createMenu();
    if (!isValidOID(layered))
        return layered;
    menus.setLayeredMenu(layered, true);
    menus.setMenuVideoAssetID(layered, picture);
    showAllBackgroundLayers(menus, layered, true);
    menus.addCreatedMenu(layered, ~0u);
    return layered;
}

void VEZIMenuDropTargetManager::_setButtonRectAndDefaultStyle(DVDOID button)
{
    // The button came in the menu's button style, its size included.
    DVDButtonInterface buttons(*m_Project);
    buttons.setButtonRect(button, QRectF(m_DropPoint, buttons.getButtonRect(button).size()));
}

void VEZIMenuDropTargetManager::createLayeredMenu()
{
    const VEZIProjectDocument::NotificationsPause pause(m_Project);
    if (!isValidOID(m_TargetOID) || !hasDraggedItems() || draggedItemCount() != 1)
        return;
    const uint32_t frame = openUndoFrame(QStringLiteral("Create Button and Layered Menu"));
    if (importForAction()) {
        const DVDOID picture = draggedProjectItems().first().itemOID();
        DVDMenuInterface menus(*m_Project);
        if (isValidOID(picture) && menus.getClassID(picture) == eDVDPictureAsset_CLASSID) {
            const MenuActionsSelectionHold hold;
            const DVDOID layered = newLayeredMenuWithPicture(picture);
            if (isValidOID(layered)) {
                const DVDOID button = menus.createMenuButton(m_TargetOID);
                if (!isValidOID(button)) {
                    VEZIShowRecordedErrors(dropTargetText(QStringLiteral("CreateButtonError")));
                } else {
                    _setButtonRectAndDefaultStyle(button);
                    DVDButtonInterface(*m_Project).setButtonContentAsset(button, picture);
                    menus.addCreatedMenuButton(m_TargetOID, button, -1);
                    _setButtonNameAndTarget(button, layered);
                }
            }
        }
    }
    closeUndoFrame(frame);
}

void VEZIMenuDropTargetManager::setLinkToLayeredMenu()
{
    const VEZIProjectDocument::NotificationsPause pause(m_Project);
    TSAssert(m_DragType == eDT_LAYEREDGRAPHIC && isValidOID(m_SubTargetOID));
    if (!hasDraggedItems() || !isValidOID(m_SubTargetOID))
        return;
    const uint32_t frame = openUndoFrame(QStringLiteral("Create Layered Menu"));
    DVDOID picture = 0;
    if (m_PayloadType == eFILES && !draggedPaths().isEmpty()) {
        if (VEZIDroppedFile::isPicture(draggedPaths().first(), *m_Project))
            picture = VEZIDroppedFile::importAsset(draggedPaths().first(), *m_Project, DVDAsset::eASSETTYPE_PICTURE, false);
    } else if (m_PayloadType == ePROJECT_ITEMS && !draggedProjectItems().isEmpty()) {
        picture = draggedProjectItems().first().itemOID();
    }
    DVDMenuInterface menus(*m_Project);
    if (isValidOID(picture) && menus.getClassID(picture) == eDVDPictureAsset_CLASSID) {
        const MenuActionsSelectionHold hold;
        const DVDOID layered = newLayeredMenuWithPicture(picture);
        if (isValidOID(layered)) {
            if (!menus.isLayeredMenu(m_TargetOID))
                _setButtonText(m_SubTargetOID, menus.getPropertyName(layered));
            _setButtonNameAndTarget(m_SubTargetOID, layered);
        }
    } else {
        VEZIShowRecordedErrors(dropTargetText(QStringLiteral("CreateLayeredMenuError")));
    }
    closeUndoFrame(frame);
}

// ---- Themes and styles ----

QAVThemePtr VEZIMenuDropTargetManager::droppedTheme() const
{
    if (!m_Project || !hasDraggedItems() || m_PayloadType != ePROJECT_ITEMS || draggedProjectItems().isEmpty())
        return nullptr;
    return draggedProjectItems().first().theme();
}

void VEZIMenuDropTargetManager::applyThemeAction(bool addButtons)
{
    const QAVThemePtr theme = droppedTheme();
    if (!theme)
        return;
    const uint32_t frame = openUndoFrame(QStringLiteral("Apply Theme"));
    if (isValidOID(m_TargetOID)) {
        if (addButtons)
            DVDThemeInterface(*m_Project).applyThemeAddNonMatching(m_TargetOID, *theme, true);
        else if (VEZIMenuEditorModule* editor = VEZIMenuEditorModule::currentMenuEditorModule())
            editor->applyQAVTheme(theme, m_TargetOID);
        else
            DVDThemeInterface(*m_Project).applyTheme(m_TargetOID, *theme);
    }
    closeUndoFrame(frame);
}

void VEZIMenuDropTargetManager::applyStyleAction(bool addButtons)
{
    const QAVThemePtr theme = droppedTheme();
    const QAVStylePtr style = theme ? theme->getNthStyle(0) : nullptr;
    if (!style)
        return;
    const uint32_t frame = openUndoFrame(QStringLiteral("Apply Style"));
    if (addButtons) {
        TSAssert(theme->getStyleType() == kQAVStyleLayout);
        if (isValidOID(m_TargetOID))
            DVDThemeInterface(*m_Project).applyStyleAddNonMatching(m_TargetOID, *style, true);
    } else if (VEZIMenuEditorModule* editor = VEZIMenuEditorModule::currentMenuEditorModule()) {
        editor->applyQAVStyle(theme);
    }
    closeUndoFrame(frame);
}

void VEZIMenuDropTargetManager::applyStyleToButton()
{
    const QAVThemePtr theme = droppedTheme();
    const QAVStylePtr style = theme ? theme->getNthStyle(0) : nullptr;
    if (!style || !isValidOID(m_SubTargetOID))
        return;
    DVDButtonInterface buttons(*m_Project);
    const int32_t kind = style->getType();
    const bool takes = (kind == kQAVStyleText && buttons.getButtonIsTextOnly(m_SubTargetOID)) ||
                       kind == kQAVStyleDropZone || buttons.getButtonIsDropZone(m_SubTargetOID) ||
                       ((kind == kQAVStyleButton || kind == kQAVStyleText) && buttons.getButtonIsDVDButton(m_SubTargetOID));
    if (!takes)
        return;
    const uint32_t frame = openUndoFrame(QStringLiteral("Apply Style"));
    DVDThemeInterface(*m_Project).applyStyle(m_SubTargetOID, *style);
    closeUndoFrame(frame);
}

void VEZIMenuDropTargetManager::_createButtonWithStyle(bool create, bool makeDefault)
{
    const QAVThemePtr theme = droppedTheme();
    if (!theme || !isValidOID(m_TargetOID))
        return;
    DVDMenuInterface menus(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    DVDThemeInterface looks(*m_Project);
    const auto placeAtDropPoint = [&](DVDOID object) {
        buttons.setButtonRect(object, QRectF(m_DropPoint, buttons.getButtonRect(object).size()));
    };
    if (!create) {
        // Button and text styles become the menu's default; other drops have no default to set.
        if (makeDefault && (m_DragType == eDT_BUTTONSTYLE || m_DragType == eDT_TEXTSTYLE)) {
            const uint32_t frame = openUndoFrame(QStringLiteral("Set Default Button Style"));
            looks.applyTheme(m_TargetOID, *theme);
            closeUndoFrame(frame);
        }
        return;
    }
    switch (m_DragType) {
    case eDT_BUTTONSTYLE: {
        const uint32_t frame = openUndoFrame(QStringLiteral("Create Button"));
        const DVDOID button = menus.createMenuButton(m_TargetOID);
        if (!isValidOID(button)) {
            VEZIShowRecordedErrors(dropTargetText(QStringLiteral("CreateButtonError")));
        } else {
            placeAtDropPoint(button);
            menus.addCreatedMenuButton(m_TargetOID, button, -1);
            looks.applyTheme(makeDefault ? m_TargetOID : button, *theme);
        }
        closeUndoFrame(frame);
        return;
    }
    case eDT_TEXTSTYLE: {
        const uint32_t frame = openUndoFrame(QStringLiteral("Create Text Object"));
        // The new text object is made in the dropped style; the menu's own default comes back after,
        // unless the dropped style is to be the default.
        const QAVThemePtr previous = looks.getTheme(m_TargetOID, kQAVStyleText);
        looks.applyTheme(m_TargetOID, *theme);
        const DVDOID text = menus.createMenuTextObject(m_TargetOID);
        if (isValidOID(text)) {
            placeAtDropPoint(text);
            looks.applyTheme(text, *theme);
            menus.addCreatedMenuButton(m_TargetOID, text, -1);
        }
        if (!makeDefault && previous)
            looks.applyTheme(m_TargetOID, *previous);
        closeUndoFrame(frame);
        return;
    }
    case eDT_DROPZONESTYLE: {
        const uint32_t frame = openUndoFrame(QStringLiteral("Create Zone"));
        const DVDOID zone = menus.createMenuDropZone(m_TargetOID);
        const QAVStylePtr style = theme->getNthStyle(0);
        if (isValidOID(zone)) {
            buttons.setButtonRect(zone, QRectF(m_DropPoint, QSizeF(120, 80)));
            if (style)
                looks.applyStyle(zone, *style);
            menus.addCreatedMenuButton(m_TargetOID, zone, -1);
        }
        closeUndoFrame(frame);
        return;
    }
    default: return;
    }
}
