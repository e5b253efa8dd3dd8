// A menu by its id, for the user interface and the compilers: its name and size, timing, display
// and access settings, shadow, references to assets, scripts and children, audio per language,
// the buttons, text objects, drop zones and guides in it, their arrangement, predicates and spec
// records; and the utilities: deleting buttons and guides, the enclosing menu of an object, the
// text of a list of text objects and menu thumbnails.
//
//   DVDMenuInterface menus(*project);
//   const DVDOID button = menus.newMenuButton(menuID, -1);
//   menus.setMenuDefaultButton(menuID, button);
//   auto thumb = menus.getMenuThumbnail(menuID, 0, QSizeF(90, 60));
//
// Every operation forwards to the menu, which changes its properties (or sends its arrangement and
// creation messages) by message, so undo and notifications see each change. A menu id that names
// no menu answers 0, false, none or the zero size and changes nothing; an object of another class
// is reported as a failed assertion first. Other ids (assets, buttons, targets, scripts) are
// resolved without a class check; one that names nothing clears the reference. Objects are
// answered by their ids (0 for none). Main thread only.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <QSizeF>
#include <functional>
#include <optional>

class DVDButton;
class DVDMenu;
struct VEZIColor;
struct VEZIFont;
namespace Platform {
class Image;
}

class DVDMenuInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;
    using ImagePtr = std::shared_ptr<Platform::Image>;

    // What makes a full still of a menu with its buttons drawn. The menu renderer provides one;
    // until a provider is set, rendered thumbnails answer none.
    class StillRenderer {
    public:
        virtual ~StillRenderer() = default;
        virtual void setMenu(DVDOID menu, DVDMessageClient& project) = 0;
        virtual ImagePtr exportStillImage(uint8_t languageIndex, bool useSingleField, uint64_t atTime) = 0;
    };
    using StillRendererProvider = std::function<std::shared_ptr<StillRenderer>(DVDMessageClient& client)>;
    // The provider the renderer registers; answers the one that was there.
    static StillRendererProvider setStillRendererProvider(StillRendererProvider provider);

    // ==== Names, sizes and plain values ====
    QString getMenuName(DVDOID menu) const;
    void setMenuName(DVDOID menu, const QString& name);
    uint64_t getMenuSize(DVDOID menu) const;
    uint64_t getMenuLoopPoint(DVDOID menu) const;
    void setMenuLoopPoint(DVDOID menu, uint64_t time);
    uint64_t getMenuLoopDuration(DVDOID menu) const;
    uint64_t getMenuMotionStart(DVDOID menu) const;
    void setMenuMotionStart(DVDOID menu, uint64_t time);
    uint64_t getMenuMotionDuration(DVDOID menu) const;
    void setMenuMotionDuration(DVDOID menu, uint64_t time);
    uint64_t getMenuMaxDuration(DVDOID menu) const;
    void setMenuMaxDuration(DVDOID menu, uint64_t duration);
    bool getMenuBackgroundMotion(DVDOID menu) const;
    void setMenuBackgroundMotion(DVDOID menu, bool motion);
    int32_t getMenuPreSelectSource(DVDOID menu) const;
    void setMenuPreSelectSource(DVDOID menu, int32_t preSelect);
    void setMenuMotion(DVDOID menu, bool value);
    int8_t getMenuNumPadEnabledButtons(DVDOID menu) const;
    void setMenuNumPadEnabledButtons(DVDOID menu, int8_t numButtons);
    uint8_t getMenuButtonOffset(DVDOID menu) const;
    void setMenuButtonOffset(DVDOID menu, uint8_t buttonOffset);
    uint32_t getMenuTitleSetID(DVDOID menu) const;
    void setMenuTitleSetID(DVDOID menu, uint32_t titleID);
    uint64_t getMenuGoUpTarget(DVDOID menu) const;
    void setMenuGoUpTarget(DVDOID menu, uint64_t target);
    bool isMenuSimpleColorMapping(DVDOID menu) const;
    void setMenuSimpleColorMapping(DVDOID menu, bool enable);
    uint8_t getMenuTimeoutValue(DVDOID menu) const;
    void setMenuTimeoutValue(DVDOID menu, uint8_t timeout);
    std::shared_ptr<DVDBitset> getMenuUOPs(DVDOID menu) const;
    void setMenuUOPs(DVDOID menu, const std::shared_ptr<DVDBitset>& uop);
    uint64_t getMenuTransitionMode(DVDOID menu) const;
    void setMenuTransitionMode(DVDOID menu, uint64_t mode);
    int32_t getMenuPlaybackEndState(DVDOID menu) const;
    void setMenuPlaybackEndState(DVDOID menu, int32_t endState);
    QString getMenuAccessName(DVDOID menu) const;
    void setMenuAccessName(DVDOID menu, const QString& name);
    QString getMenuAccessURL(DVDOID menu) const;
    void setMenuAccessURL(DVDOID menu, const QString& name);
    bool getMenuAccessEnabled(DVDOID menu) const;
    void setMenuAccessEnabled(DVDOID menu, bool value);
    bool getMenuBackgroundSingleField(DVDOID menu) const;
    void setMenuBackgroundSingleField(DVDOID menu, bool value);
    int32_t getMenuAspectRatio(DVDOID menu) const;
    bool setMenuAspectRatio(DVDOID menu, int32_t aspect);
    int32_t getDisplayMode(DVDOID menu) const;
    int32_t getMenuOverlayEncoding(DVDOID menu) const;
    void setMenuOverlayEncoding(DVDOID menu, int32_t overlayEnc);
    bool isLayeredMenu(DVDOID menu) const;
    void setLayeredMenu(DVDOID menu, bool set);
    std::optional<VEZIColor> getMenuBackgroundColor(DVDOID menu) const;
    void setMenuBackgroundColor(DVDOID menu, const std::optional<VEZIColor>& color);
    std::optional<VEZIColor> getShadowColor(DVDOID menu) const;
    void setShadowColor(DVDOID menu, const std::optional<VEZIColor>& value);
    std::shared_ptr<DVDBitset> getSelectedBackgroundLayers(DVDOID menu) const;
    void setSelectedBackgroundLayers(DVDOID menu, const std::shared_ptr<DVDBitset>& value);
    std::shared_ptr<DVDChoiceList> getBackgroundLayerList(DVDOID menu) const;
    uint32_t getSelectedOverlayLayer(DVDOID menu) const;
    void setSelectedOverlayLayer(DVDOID menu, uint32_t value);
    std::shared_ptr<DVDChoiceList> getOverlayLayerList(DVDOID menu) const;
    QString getMenuLastAppliedThemeID(DVDOID menu) const;
    // The look of new text objects: the user's defaults for menu text (none without a menu).
    std::optional<VEZIFont> getTextObjectDefaultFont(DVDOID menu) const;
    std::optional<VEZIColor> getTextObjectDefaultColor(DVDOID menu) const;
    // Fills the caller's record; none (and the record untouched) without a menu.
    BColorInfo* getMenuColorInfo(DVDOID menu, BColorInfo* colorInfo) const;
    void setMenuColorInfo(DVDOID menu, const BColorInfo* colorInfo);

    // ==== Shadow (0 without a menu) ====
    float getShadowHeight(DVDOID menu) const;
    void setShadowHeight(DVDOID menu, float value);
    float getShadowRadius(DVDOID menu) const;
    void setShadowRadius(DVDOID menu, float value);
    float getShadowAzimuth(DVDOID menu) const;
    void setShadowAzimuth(DVDOID menu, float value);
    float getShadowKa(DVDOID menu) const;
    void setShadowKa(DVDOID menu, float value);
    float getShadowElevation(DVDOID menu) const;
    void setShadowElevation(DVDOID menu, float value);
    float getShadowSaturate(DVDOID menu) const;
    void setShadowSaturate(DVDOID menu, float value);
    float getShadowAngle(DVDOID menu) const;
    void setShadowAngle(DVDOID menu, float value);
    float getShadowOpacity(DVDOID menu) const;
    void setShadowOpacity(DVDOID menu, float value);
    float getShadowOffset(DVDOID menu) const;
    void setShadowOffset(DVDOID menu, float value);

    // ==== References ====
    DVDOID getMenuDefaultButton(DVDOID menu) const;
    void setMenuDefaultButton(DVDOID menu, DVDOID defaultButtonID);
    DVDOID getMenuVideoAssetID(DVDOID menu) const;
    void setMenuVideoAssetID(DVDOID menu, DVDOID asset);
    DVDOID getMenuVideoAssetID(DVDOID menu, uint8_t languageIndex) const;
    void setMenuVideoAssetID(DVDOID menu, DVDOID asset, uint8_t languageIndex);
    DVDOID getMenuSubpictureAssetID(DVDOID menu) const;
    void setMenuSubpictureAssetID(DVDOID menu, DVDOID asset);
    DVDOID getMenuSubpictureAssetID(DVDOID menu, uint8_t languageIndex) const;
    void setMenuSubpictureAssetID(DVDOID menu, DVDOID asset, uint8_t languageIndex);
    DVDOID getMenuTimeoutTarget(DVDOID menu) const;
    void setMenuTimeoutTarget(DVDOID menu, DVDOID target);
    DVDOID getMenuPreScript(DVDOID menu) const;
    void setMenuPreScript(DVDOID menu, DVDOID script);
    DVDOID getMenuColorPaletteID(DVDOID menu) const;
    DVDOID getMenuHighlightInfoID(DVDOID menu) const;
    DVDOID getMenuColorInfoID(DVDOID menu) const;
    DVDOID getMenuButtonFolder(DVDOID menu) const;
    DVDOID getMenuGuideFolder(DVDOID menu) const;
    DVDOID getMenuPreConditionID(DVDOID menu) const;
    DVDOID getMenuTransitionID(DVDOID menu) const;
    DVDOID getMenuAudioStreamForCurrentLanguage_ReadOnly(DVDOID menu) const;
    DVDOID getMenuAudioStream_ReadOnly(DVDOID menu, uint8_t forLanguage) const;
    bool setMenuLoopFromBackgroundAsset(DVDOID menu);
    bool setMenuLoopFromBackgroundAsset(DVDOID menu, uint8_t languageIndex);

    // ==== Audio per language ====
    bool addMenuAudioAsset(DVDOID menu, DVDOID assetID);
    bool addMenuAudioAsset(DVDOID menu, DVDOID assetID, uint8_t forLanguage);
    bool addMenuAudioAssetAtIndex(DVDOID menu, DVDOID assetID, int32_t atIndex);
    bool addMenuAudioAssetAtIndex(DVDOID menu, DVDOID assetID, int32_t atIndex, uint8_t forLanguage);
    bool removeMenuAudioAsset(DVDOID menu, uint32_t atIndex);
    bool removeMenuAudioAsset(DVDOID menu, uint32_t atIndex, uint8_t forLanguage);
    bool moveMenuAudioAsset(DVDOID menu, uint32_t fromIndex, uint32_t toIndex);
    bool moveMenuAudioAsset(DVDOID menu, uint32_t fromIndex, uint32_t toIndex, uint8_t forLanguage);
    uint32_t getNumMenuAudioAssets(DVDOID menu) const;
    uint32_t getNumMenuAudioAssets(DVDOID menu, uint8_t forLanguage) const;
    DVDOID getMenuAudioAssetID(DVDOID menu, uint32_t atIndex) const;
    DVDOID getMenuAudioAssetID(DVDOID menu, uint32_t atIndex, uint8_t forLanguage) const;

    // ==== Elements: buttons, DVD buttons, drop zones, text objects, guides ====
    // Each index counts within its own kind, in folder order. Index-of answers -1 for an element
    // not in the menu, 0 without a menu.
    DVDOID newMenuButton(DVDOID menu, int32_t index);
    uint32_t getNumMenuButtons(DVDOID menu) const;
    DVDOID getMenuButtonID(DVDOID menu, uint32_t button) const;
    int32_t getMenuButtonIndex(DVDOID menu, DVDOID button) const;
    DVDOID createMenuButton(DVDOID menu);
    uint32_t getNumMenuDVDButtons(DVDOID menu) const;
    DVDOID getMenuDVDButtonID(DVDOID menu, uint32_t button) const;
    int32_t getMenuDVDButtonIndex(DVDOID menu, DVDOID button) const;
    DVDOID newMenuDropZone(DVDOID menu, int32_t index);
    uint32_t getNumMenuDropZones(DVDOID menu) const;
    DVDOID getMenuDropZoneID(DVDOID menu, uint32_t button) const;
    int32_t getMenuDropZoneIndex(DVDOID menu, DVDOID button) const;
    DVDOID createMenuDropZone(DVDOID menu);
    DVDOID newMenuTextObject(DVDOID menu, int32_t index);
    uint32_t getNumMenuTextObjects(DVDOID menu) const;
    DVDOID getMenuTextObjectID(DVDOID menu, uint32_t button) const;
    int32_t getMenuTextObjectIndex(DVDOID menu, DVDOID button) const;
    DVDOID createMenuTextObject(DVDOID menu);
    DVDOID newMenuGuide(DVDOID menu, int32_t index);
    uint32_t getNumMenuGuides(DVDOID menu) const;
    DVDOID getMenuGuideID(DVDOID menu, uint32_t guide) const;
    int32_t getMenuGuideIndex(DVDOID menu, DVDOID guide) const;
    DVDOID createMenuGuide(DVDOID menu);
    // False, and nothing sent, when the button is not one of the menu's.
    bool moveMenuButton(DVDOID menu, int32_t toIndex, DVDOID button);
    void addCreatedMenuButton(DVDOID menu, DVDOID button, int32_t index);
    std::vector<DVDOID> getListOfSelectedMenuButtons(DVDOID menu) const;

    // ==== Arrangement (one message to the button folder each) ====
    void allignMenuButtonLeft(DVDOID menu, DVDOID relativToButton);
    void allignMenuButtonRight(DVDOID menu, DVDOID relativToButton);
    void allignMenuButtonVerticalCenter(DVDOID menu, DVDOID relativToButton);
    void allignMenuButtonTop(DVDOID menu, DVDOID relativToButton);
    void allignMenuButtonBottom(DVDOID menu, DVDOID relativToButton);
    void allignMenuButtonHorizontalCenter(DVDOID menu, DVDOID relativToButton);
    void resizeMenuButtonEqual(DVDOID menu, DVDOID relativToButton);
    void spaceEquallyMenuButtonHorizontal(DVDOID menu);
    void spaceEquallyMenuButtonVertical(DVDOID menu);
    bool canAlign(DVDOID menu) const;
    bool canSpaceEqual(DVDOID menu) const;
    void autoAssignButtonNavigation(DVDOID menu, int32_t horzPattern, int32_t vertPattern);
    QSizeF correctMenuSize(DVDOID menu, QSizeF size) const;

    // ==== Predicates (false without a menu) ====
    bool isMenuValidLoop(DVDOID menu) const;
    bool isMenuValidTimeout(DVDOID menu) const;
    bool isMenu2Cell(DVDOID menu) const;
    bool isMenu2Cell(DVDOID menu, uint8_t languageIndex) const;
    bool isMenuAspectRatio4x3(DVDOID menu) const;
    bool isMenuAspectRatio16x9(DVDOID menu) const;
    bool isRenderedButtonMenu(DVDOID menu) const;
    bool isMenuRendered(DVDOID menu) const;
    bool isMenuRenderedInAnyLanguage(DVDOID menu) const;
    bool isMenuMotion(DVDOID menu) const;
    bool isMenuMotion(DVDOID menu, uint8_t languageIndex) const;
    bool menuHasMotionButtons(DVDOID menu) const;

    // ==== Spec records ====
    // Without a menu: the standard's menu spec at 720x480 (NTSC) or 720x576 (PAL).
    DVDMenuSpecPtr getMenuSpec(DVDOID menu) const;
    DVDResolutionSpecPtr getMenuResolutionSpec(DVDOID menu) const;
    std::shared_ptr<DVDAudioSpec> getMenuAudioSpec(DVDOID menu) const;
    DVDVideoCodecSpecPtr getMenuVideoCodecSpec(DVDOID menu) const;
    QString getMenuResolutionString(DVDOID menu) const;
    void setMenuResolution(DVDOID menu, const QString& string);

    // ==== Utilities ====
    // False, and nothing sent, when the element is not in its folder.
    bool deleteMenuButton(DVDOID button);
    bool deleteMenuGuide(DVDOID guide);
    DVDOID getParentMenuID(DVDOID oid) const;
    // The texts of the list's text objects joined by line feeds; none when no text object has text.
    std::optional<DVDStyledText> stringFromTextObjectOidList(const std::vector<DVDOID>& list) const;
    ImagePtr getMenuThumbnail(DVDOID menu, uint64_t at, QSizeF size) const;
    ImagePtr getMenuThumbnail(DVDOID menu, uint8_t languageIndex, uint64_t at, QSizeF size) const;
    ImagePtr getMenuThumbnail(DVDOID menu, uint8_t languageIndex, uint64_t at, QSizeF size, bool useCache,
                              bool async, bool doFullRender) const;

protected:
    DVDMenu* menuObj(DVDOID menu) const;

private:
    bool arrange(DVDOID menu, uint32_t type, std::optional<DVDOID> reference);
    bool deleteFromFolder(DVDOID element, bool guide);
};
