// Drops that make menus. makeMultipleMenus makes one new menu at the end of the disc per dragged
// picture or video, with that asset as its background, stopping at the first item that is neither:
// menus made so far stay. Dropped files are imported first, 0.01 s later.
#pragma once

#include "VEZIDragNDropManager.h"

#include <vector>

class VEZIDropTargetManager;
class QAVTheme;
class DVDMenuInterface;
class QPoint;

// The drop actions a menu drop can run (one undo step each, 0.01 s after the drop returned).
enum class VEZIMenuDropAction {
    none,
    createButton, createDropZone, createButtonWithLink, setLink, setGraphic, setGraphicWithLink, setShape,
    createButtonWithShape, createDropZoneWithShape, createButtons, createButtonsWithLink, createSceneIndex,
    createSceneIndexWithoutThumbnail, setBackground, setBackgroundAllLayers, setBackgroundNoLayers, setOverlay,
    createLayeredMenu, setLinkToLayeredMenu, applyTheme, applyThemeAddButtons, applyStyle, applyStyleAddButtons,
    applyStyleToButton, createButtonWithStyle, createButtonAndSetDefaultStyle, setDefaultStyle, setAudio, addAudio,
    setVideoAndAudio,
};

// What a drop lands on: the menu itself or one of its objects.
enum class VEZIMenuDropTargetKind { none, standardMenu, standardButton, textObject, dropZone, layeredMenu, layeredButton };

// One choice of the drop palette before its texts are looked up: the keys of the "DropTarget" table.
struct VEZIMenuDropChoice {
    VEZIMenuDropAction action;
    const char* mainKey;
    const char* subKey; // "" for none
};

class VEZIMenuDropTargetManager : public VEZIDragNDropManager {
public:
    // Target 0: no menu.
    static std::shared_ptr<VEZIMenuDropTargetManager> menuDropTargetManagerWithTargetOID(DVDOID target,
                                                                                         VEZIProject& project);
    static constexpr int kDelayedMakeMilliseconds = 10;

    // A drop of the drag type on the menu or on one of its objects: accepted (Qt::CopyAction) or refused (0).
    // A standard menu takes every type, a layered menu and its buttons the layered set; a text object only
    // text styles, a drop zone videos, pictures, shapes and drop-zone styles, a standard button all but
    // audio, several videos, layout and drop-zone styles.
    int validateDrop(int32_t dragType, DVDOID proposedTarget, bool layered) override;
    // The drag types a layered menu or a layered button takes.
    static bool takesOnLayeredMenu(int32_t dragType);

    // The kind of target a drop on the menu (sub-target 0) or on one of its objects is.
    VEZIMenuDropTargetKind targetKind(DVDOID subTarget) const;
    // The action a plain drop of the drag type runs on a target of that kind; none when it has none.
    static VEZIMenuDropAction defaultAction(VEZIMenuDropTargetKind kind, int32_t dragType);
    // The action of a drop on a menu shown in another editor module (outline, graph).
    static VEZIMenuDropAction moduleAction(bool layeredMenu, int32_t dragType);
    // The palette's choices for the drag type over a target of that kind, the default first; the menu's
    // buttons and audio decide two of the standard menu's choices.
    static std::vector<VEZIMenuDropChoice> paletteChoices(VEZIMenuDropTargetKind kind, int32_t dragType,
                                                          bool menuHasButtons, bool menuHasAudio);
    // The kind whose palette opens for the drag over the sub-target (none: nothing opens).
    static VEZIMenuDropTargetKind paletteKind(VEZIMenuDropTargetKind kind, int32_t dragType);

    // A plain drop: classifies the drag, keeps its items, sub-target and drop point (the zero point
    // becomes (100, 100)) and schedules the default action. False when the drop has no action. Without
    // a target menu a new one is made at the end of the disc, only once the drag is known to make one.
    bool performDefaultDragOperation(const QMimeData& drag, DVDOID subTarget, QPointF dropPoint,
                                     QAVModule* module = nullptr) override;
    // The author holds the drag still: opens the application's palette at the screen point with the
    // choices that suit the target and the drag.
    void createDropTargetWindow(const QMimeData& drag, const QPoint& screenPoint, DVDOID subTarget,
                                QPointF dropPoint) override;
    // The same on the palette given (none: the application's).
    void createDropTargetWindow(const QMimeData& drag, const QPoint& screenPoint, DVDOID subTarget, QPointF dropPoint,
                                VEZIDropTargetManager* palette);
    // Runs a drop action now on the held drag (the delayed action calls it).
    void performDropAction(VEZIMenuDropAction action);
    static QString actionName(VEZIMenuDropAction action);

    // True when the menus were made, or when dropped files are to be made into menus later.
    bool makeMultipleMenus(const QMimeData& drag);
    bool createMenuFromProjectItem(const VEZIProjectItem& item);
    // Imports the picture or video file and makes a menu of it.
    bool createMenuFromPath(const QString& path);

protected:
    using VEZIDragNDropManager::VEZIDragNDropManager;

private:
    void _performDelayedMakeMultipleMenus();
    bool _makeMultipleMenus();
    bool addMenuWithBackground(DVDOID asset);
    bool _performDefaultDragOperation(const QMimeData& drag, DVDOID subTarget, QPointF dropPoint, QAVModule* module);
    // Imports dropped files for an action; false when nothing can be done with them.
    bool importForAction();
    void _setBackgroundMulti(bool changeLayers, bool layersOn);
    // The one-button actions.
    void _createButtonIsDropZone(bool dropZone);
    void createButtonWithLink();
    void setLink();
    void setGraphic();
    void setShape();
    void _createButtonWithShape(bool dropZone);
    // Creates a button (or takes the sub-target), fits it into the menu, and links it to the first
    // dropped item and/or shows that item; 0 when no button came of it (nothing is left behind).
    DVDOID _createButton(bool create, bool link, QRectF rect, bool showItem, DVDOID shape, bool dropZone);
    // The button shows the object: an asset, a track's or slideshow's first video (a track's at the
    // thumbnail offset), a menu's background.
    void showItemOnButton(DVDOID button, DVDOID item);
    QRectF fittedIntoMenu(QRectF rect) const;
    void _setButtonText(DVDOID button, const QString& text);
    void _setButtonNameAndTarget(DVDOID button, DVDOID target);
    // Dropped assets become what a button can lead to: a video (with its audio) or an audio a track, a
    // picture a menu, several pictures (or a folder of them) a slideshow. With several, each of several
    // videos becomes a track and each of several pictures a menu. False when the action stops.
    bool _convertAssetsIntoElementsAndReportErrors(bool several = false);
    DVDOID _createTrackFromProjectItem(int index);
    DVDOID _getFirstTrackIfEmpty();
    DVDOID _createSlideShowFromGraphics();
    DVDOID _createMenuFromGraphicAtIndex(int index);
    void replaceDraggedItemsBy(DVDOID element, int32_t dragType);
    void replaceDraggedItemsBy(const QList<DVDOID>& elements, int32_t dragType);
    // The button leads to a new menu in the dropped theme, whose "_UP_" button leads back.
    DVDOID linkButtonToNewThemeMenu(bool create, QRectF fitted, const QAVTheme& theme);
    // A new button, not yet part of the menu, with the menu's default button style and its size.
    DVDOID newStyledButton(QRectF rect);
    // Name and target from the item; a track, slideshow or story without an end or menu target comes back
    // to the button.
    void linkButtonToItem(DVDOID button, DVDOID item);
    DVDOID _getSpecialButtonOID(DVDOID menu, const QString& name) const;
    static void _runBadStoriesAlertPanel();
    // Several buttons at once, one per dropped item, stepping down from the drop point.
    void _createButtonsWithLinks(bool link);
    void _createMultipleButtons(int count, bool link);
    DVDOID _createNewButtonOnTargetMenu(QPointF point);
    static bool _runTooManyTracksAlertPanel();
    static bool _runTooManyButtonsAlertPanel();
    // Actions that change the menu itself.
    static void showAllBackgroundLayers(DVDMenuInterface& menus, DVDOID menu, bool visible);
    void setOverlay();
    void setOrAddAudioAction(bool add);
    void _setOrAddAudio(bool add);
    void setVideoAndAudio();
    // A new layered menu at the end of the disc with the picture as background, every layer shown.
    DVDOID newLayeredMenuWithPicture(DVDOID picture);
    void _setButtonRectAndDefaultStyle(DVDOID button);
    void createLayeredMenu();
    void setLinkToLayeredMenu();
    // The theme (or single style) of the first dropped item; none for other drops.
    std::shared_ptr<QAVTheme> droppedTheme() const;
    void applyThemeAction(bool addButtons);
    void applyStyleAction(bool addButtons);
    void applyStyleToButton();
    // A new button, text object or drop zone in the dropped style, and/or the style as the menu's default.
    void _createButtonWithStyle(bool create, bool makeDefault);
    DVDOID firstDraggedShape() const;
    // Chapter indexes.
    void createSceneIndex();
    void createSceneIndexWithoutThumbnail();
    // Asks for the layout, makes the track of a dropped video and builds the pages, as one undo step.
    void _createSceneIndex(bool setAsset, bool useExistingMenu);
    // The pages (first first), their links and the link button on the dropped-on menu.
    QList<DVDOID> _createSceneIndexWithTheme(const QAVTheme& theme, int32_t itemCount, bool setAsset,
                                            bool useExistingMenu);
    // The menu's buttons whose names do not begin and end with "_", in index order.
    std::vector<DVDOID> _normalButtons(DVDOID menu) const;
};
