#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDObjectIDs.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDGuide.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDChecksumInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "Graphics/ImageRep.h"

#include <QColor>

// The menu's own operations do the work; these only resolve ids and answer ids.

#define MENU_OR(menu, fallback)                                                                                        \
    DVDMenu* m = menuObj(menu);                                                                                        \
    if (!m)                                                                                                            \
        return fallback;

namespace {
const char* const kDVDMenuInterfaceSource = "DVDMenuInterface";

DVDMenuInterface::StillRendererProvider& stillRendererProvider()
{
    static DVDMenuInterface::StillRendererProvider provider;
    return provider;
}
} // namespace

DVDMenuInterface::StillRendererProvider DVDMenuInterface::setStillRendererProvider(StillRendererProvider provider)
{
    StillRendererProvider old = std::move(stillRendererProvider());
    stillRendererProvider() = std::move(provider);
    return old;
}

DVDMenu* DVDMenuInterface::menuObj(DVDOID menu) const
{
    return objectOfClass<DVDMenu>(menu, "menuObj");
}

// A second object named by id: the id when it names an object, else 0 (clears the reference).
#define RESOLVED(oid) (getDataObject(oid) ? (oid) : DVDOID(0))

#define MENU_VALUE(Type, getter, fallback, forward)                                                                    \
    Type DVDMenuInterface::getter(DVDOID menu) const                                                                   \
    {                                                                                                                  \
        MENU_OR(menu, fallback);                                                                                       \
        return Type(m->forward());                                                                                     \
    }
#define MENU_CHANGE(Type, setter, forward)                                                                             \
    void DVDMenuInterface::setter(DVDOID menu, Type value)                                                             \
    {                                                                                                                  \
        MENU_OR(menu, );                                                                                               \
        m->forward(value);                                                                                             \
    }
#define MENU_CHILD(getter, forward)                                                                                    \
    DVDOID DVDMenuInterface::getter(DVDOID menu) const                                                                 \
    {                                                                                                                  \
        MENU_OR(menu, 0);                                                                                              \
        return idOf(m->forward());                                                                                     \
    }
#define MENU_SHADOW(name, pname)                                                                                       \
    float DVDMenuInterface::get##name(DVDOID menu) const                                                               \
    {                                                                                                                  \
        MENU_OR(menu, 0.0f);                                                                                           \
        return m->getShadowValue(pname);                                                                               \
    }                                                                                                                  \
    void DVDMenuInterface::set##name(DVDOID menu, float value)                                                         \
    {                                                                                                                  \
        MENU_OR(menu, );                                                                                               \
        m->setShadowValue(pname, value);                                                                               \
    }

// ==== Names, sizes and plain values ====

QString DVDMenuInterface::getMenuName(DVDOID menu) const
{
    MENU_OR(menu, QString());
    return getPropertyName(m->getID());
}

void DVDMenuInterface::setMenuName(DVDOID menu, const QString& name)
{
    MENU_OR(menu, );
    setPropertyName(m->getID(), name);
}

MENU_VALUE(uint64_t, getMenuSize, 0, getSizeForInterface)
MENU_VALUE(uint64_t, getMenuLoopPoint, 0, getLoopPoint)
MENU_CHANGE(uint64_t, setMenuLoopPoint, setLoopPointWithTime)
MENU_VALUE(uint64_t, getMenuLoopDuration, 0, getLoopDuration)
MENU_VALUE(uint64_t, getMenuMotionStart, 0, getMotionStart)
MENU_CHANGE(uint64_t, setMenuMotionStart, setMotionStartWithTime)
MENU_VALUE(uint64_t, getMenuMotionDuration, 0, getMotionDuration)
MENU_CHANGE(uint64_t, setMenuMotionDuration, setMotionDurationWithTime)
MENU_VALUE(uint64_t, getMenuMaxDuration, 0, getMaxDuration)
MENU_CHANGE(uint64_t, setMenuMaxDuration, setMaxDuration)
MENU_VALUE(bool, getMenuBackgroundMotion, false, getBackgroundMotion)
MENU_CHANGE(bool, setMenuBackgroundMotion, setBackgroundMotion)
MENU_VALUE(int32_t, getMenuPreSelectSource, 0, getPreSelectSource)
MENU_CHANGE(int32_t, setMenuPreSelectSource, setPreSelectSource)
MENU_CHANGE(bool, setMenuMotion, setMotionWithValue)
MENU_VALUE(int8_t, getMenuNumPadEnabledButtons, 0, getNumPadEnabledButtons)
MENU_CHANGE(int8_t, setMenuNumPadEnabledButtons, setNumPadEnabledButtonsWithNumButtons)
MENU_VALUE(uint8_t, getMenuButtonOffset, 0, getButtonOffset)
MENU_CHANGE(uint8_t, setMenuButtonOffset, setButtonOffset)
MENU_VALUE(uint32_t, getMenuTitleSetID, 0, getTitleSet)
MENU_CHANGE(uint32_t, setMenuTitleSetID, setTitleSetWithTitle)
MENU_VALUE(uint64_t, getMenuGoUpTarget, 0, getGoUpTargetAsInteger)
MENU_CHANGE(uint64_t, setMenuGoUpTarget, setGoUpTargetAsInteger)
MENU_VALUE(bool, isMenuSimpleColorMapping, false, isSimpleColorMapping)
MENU_CHANGE(bool, setMenuSimpleColorMapping, setSimpleColorMappingWithEnable)
MENU_VALUE(uint8_t, getMenuTimeoutValue, 0, getTimeoutValue)
MENU_CHANGE(uint8_t, setMenuTimeoutValue, setTimeoutValue)
MENU_VALUE(std::shared_ptr<DVDBitset>, getMenuUOPs, nullptr, getUOPs)
MENU_CHANGE(const std::shared_ptr<DVDBitset>&, setMenuUOPs, setUOPs)
MENU_VALUE(uint64_t, getMenuTransitionMode, 0, getTransitionMode)
MENU_CHANGE(uint64_t, setMenuTransitionMode, setTransitionMode)
MENU_VALUE(int32_t, getMenuPlaybackEndState, 0, getPlaybackEndState)
MENU_CHANGE(int32_t, setMenuPlaybackEndState, setPlaybackEndState)
MENU_VALUE(QString, getMenuAccessName, QString(), getAccessName)
MENU_CHANGE(const QString&, setMenuAccessName, setAccessName)
MENU_VALUE(QString, getMenuAccessURL, QString(), getAccessURL)
MENU_CHANGE(const QString&, setMenuAccessURL, setAccessURLWithName)
MENU_VALUE(bool, getMenuAccessEnabled, false, getAccessEnabled)
MENU_CHANGE(bool, setMenuAccessEnabled, setAccessEnabledWithValue)
MENU_VALUE(bool, getMenuBackgroundSingleField, false, getBackgroundSingleField)
MENU_CHANGE(bool, setMenuBackgroundSingleField, setBackgroundSingleFieldWithValue)
MENU_VALUE(int32_t, getMenuAspectRatio, 0, getAspectRatio)
MENU_VALUE(int32_t, getDisplayMode, 0, getDisplayMode)
MENU_VALUE(int32_t, getMenuOverlayEncoding, 0, getOverlayEncoding)
MENU_CHANGE(int32_t, setMenuOverlayEncoding, setOverlayEncoding)
MENU_VALUE(bool, isLayeredMenu, false, isLayered)
MENU_CHANGE(bool, setLayeredMenu, setLayered)
MENU_VALUE(std::optional<VEZIColor>, getMenuBackgroundColor, std::nullopt, getBackgroundColor)
MENU_CHANGE(const std::optional<VEZIColor>&, setMenuBackgroundColor, setBackgroundColor)
MENU_VALUE(std::optional<VEZIColor>, getShadowColor, std::nullopt, getShadowColor)
MENU_CHANGE(const std::optional<VEZIColor>&, setShadowColor, setShadowColorWithValue)
MENU_VALUE(std::shared_ptr<DVDBitset>, getSelectedBackgroundLayers, nullptr, getSelectedBackgroundLayers)
MENU_CHANGE(const std::shared_ptr<DVDBitset>&, setSelectedBackgroundLayers, setSelectedBackgroundLayersWithValue)
MENU_VALUE(std::shared_ptr<DVDChoiceList>, getBackgroundLayerList, nullptr, getBackgroundLayerList)
MENU_VALUE(uint32_t, getSelectedOverlayLayer, 0, getSelectedOverlayLayer)
MENU_CHANGE(uint32_t, setSelectedOverlayLayer, setSelectedOverlayLayerWithValue)
MENU_VALUE(std::shared_ptr<DVDChoiceList>, getOverlayLayerList, nullptr, getOverlayLayerList)
MENU_VALUE(QString, getMenuLastAppliedThemeID, QString(), getLastAppliedTheme)

// The menu's text style answers the user's defaults for what it does not set itself.
std::optional<VEZIFont> DVDMenuInterface::getTextObjectDefaultFont(DVDOID menu) const
{
    MENU_OR(menu, std::nullopt);
    if (const auto style = std::dynamic_pointer_cast<QAVTextStyle>(m->getTextStyle())) {
        const QFont font = style->getFont();
        return VEZIFont{font.family(), font.pointSizeF()};
    }
    return VEZIUserPreferences().getMenuTextDefaultFont();
}

std::optional<VEZIColor> DVDMenuInterface::getTextObjectDefaultColor(DVDOID menu) const
{
    MENU_OR(menu, std::nullopt);
    if (const auto style = std::dynamic_pointer_cast<QAVTextStyle>(m->getTextStyle())) {
        const QColor color = style->getFontColor();
        return VEZIColor{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
    }
    return VEZIUserPreferences().getMenuTextDefaultFontColor();
}

bool DVDMenuInterface::setMenuAspectRatio(DVDOID menu, int32_t aspect)
{
    MENU_OR(menu, false);
    return m->setAspectRatio(aspect);
}

BColorInfo* DVDMenuInterface::getMenuColorInfo(DVDOID menu, BColorInfo* colorInfo) const
{
    MENU_OR(menu, nullptr);
    const DVDColorInfo* info = m->getColorInfo();
    if (!info || !colorInfo)
        return nullptr;
    return info->get(colorInfo);
}

void DVDMenuInterface::setMenuColorInfo(DVDOID menu, const BColorInfo* colorInfo)
{
    MENU_OR(menu, );
    if (DVDColorInfo* info = m->getColorInfo(); info && colorInfo)
        info->set(colorInfo);
}

// ==== Shadow ====

MENU_SHADOW(ShadowHeight, "ShadowHeight")
MENU_SHADOW(ShadowRadius, "ShadowRadius")
MENU_SHADOW(ShadowAzimuth, "ShadowAzimuth")
MENU_SHADOW(ShadowKa, "ShadowKa")
MENU_SHADOW(ShadowElevation, "ShadowElevation")
MENU_SHADOW(ShadowSaturate, "ShadowSaturate")
MENU_SHADOW(ShadowAngle, "ShadowAngle")
MENU_SHADOW(ShadowOpacity, "ShadowOpacity")
MENU_SHADOW(ShadowOffset, "ShadowOffset")

// ==== References ====

MENU_VALUE(DVDOID, getMenuDefaultButton, 0, getDefaultButton)
MENU_VALUE(DVDOID, getMenuVideoAssetID, 0, getVideoAsset)
MENU_VALUE(DVDOID, getMenuSubpictureAssetID, 0, getSubpictureAsset)
MENU_VALUE(DVDOID, getMenuTimeoutTarget, 0, getTimeoutTarget)
MENU_VALUE(DVDOID, getMenuPreScript, 0, getPreScript)
MENU_CHILD(getMenuColorPaletteID, getColorPalette)
MENU_CHILD(getMenuHighlightInfoID, getHighlightInfo)
MENU_CHILD(getMenuColorInfoID, getColorInfo)
MENU_CHILD(getMenuButtonFolder, getButtonFolder)
MENU_CHILD(getMenuGuideFolder, guideFolder)
MENU_CHILD(getMenuPreConditionID, getPreCondition)
MENU_CHILD(getMenuTransitionID, getTransition)
MENU_CHILD(getMenuAudioStreamForCurrentLanguage_ReadOnly, getAudioStreamForCurrentLanguage_ReadOnly)

void DVDMenuInterface::setMenuDefaultButton(DVDOID menu, DVDOID defaultButtonID)
{
    MENU_OR(menu, );
    m->setDefaultButton(RESOLVED(defaultButtonID));
}

void DVDMenuInterface::setMenuVideoAssetID(DVDOID menu, DVDOID asset)
{
    MENU_OR(menu, );
    m->setVideoAsset(RESOLVED(asset));
}

DVDOID DVDMenuInterface::getMenuVideoAssetID(DVDOID menu, uint8_t languageIndex) const
{
    MENU_OR(menu, 0);
    return m->getVideoAssetWithLanguageIndex(languageIndex);
}

void DVDMenuInterface::setMenuVideoAssetID(DVDOID menu, DVDOID asset, uint8_t languageIndex)
{
    MENU_OR(menu, );
    m->setVideoAsset(RESOLVED(asset), languageIndex);
}

void DVDMenuInterface::setMenuSubpictureAssetID(DVDOID menu, DVDOID asset)
{
    MENU_OR(menu, );
    m->setSubpictureAsset(RESOLVED(asset));
}

DVDOID DVDMenuInterface::getMenuSubpictureAssetID(DVDOID menu, uint8_t languageIndex) const
{
    MENU_OR(menu, 0);
    return m->getSubpictureAssetWithLanguageIndex(languageIndex);
}

void DVDMenuInterface::setMenuSubpictureAssetID(DVDOID menu, DVDOID asset, uint8_t languageIndex)
{
    MENU_OR(menu, );
    m->setSubpictureAsset(RESOLVED(asset), languageIndex);
}

void DVDMenuInterface::setMenuTimeoutTarget(DVDOID menu, DVDOID target)
{
    MENU_OR(menu, );
    m->setTimeoutTarget(RESOLVED(target));
}

void DVDMenuInterface::setMenuPreScript(DVDOID menu, DVDOID script)
{
    MENU_OR(menu, );
    m->setPreScript(RESOLVED(script));
}

DVDOID DVDMenuInterface::getMenuAudioStream_ReadOnly(DVDOID menu, uint8_t forLanguage) const
{
    MENU_OR(menu, 0);
    return idOf(m->getAudioStream_ReadOnlyForLanguage(forLanguage));
}

bool DVDMenuInterface::setMenuLoopFromBackgroundAsset(DVDOID menu)
{
    MENU_OR(menu, false);
    return m->setLoopPointFromAssetMarker(dynamic_cast<DVDAsset*>(getDataObject(m->getVideoAsset())));
}

bool DVDMenuInterface::setMenuLoopFromBackgroundAsset(DVDOID menu, uint8_t languageIndex)
{
    MENU_OR(menu, false);
    return m->setLoopPointFromAssetMarker(
        dynamic_cast<DVDAsset*>(getDataObject(m->getVideoAssetWithLanguageIndex(languageIndex))));
}

// ==== Audio per language ====

bool DVDMenuInterface::addMenuAudioAsset(DVDOID menu, DVDOID assetID)
{
    return addMenuAudioAssetAtIndex(menu, assetID, -1);
}

bool DVDMenuInterface::addMenuAudioAsset(DVDOID menu, DVDOID assetID, uint8_t forLanguage)
{
    return addMenuAudioAssetAtIndex(menu, assetID, -1, forLanguage);
}

bool DVDMenuInterface::addMenuAudioAssetAtIndex(DVDOID menu, DVDOID assetID, int32_t atIndex)
{
    MENU_OR(menu, false);
    return m->addAudioAssetWithAsset(dynamic_cast<DVDAsset*>(getDataObject(assetID)), atIndex);
}

bool DVDMenuInterface::addMenuAudioAssetAtIndex(DVDOID menu, DVDOID assetID, int32_t atIndex, uint8_t forLanguage)
{
    MENU_OR(menu, false);
    return m->addAudioAssetWithAsset(dynamic_cast<DVDAsset*>(getDataObject(assetID)), atIndex, forLanguage);
}

bool DVDMenuInterface::removeMenuAudioAsset(DVDOID menu, uint32_t atIndex)
{
    MENU_OR(menu, false);
    return m->removeAudioAssetAtIndex(atIndex);
}

bool DVDMenuInterface::removeMenuAudioAsset(DVDOID menu, uint32_t atIndex, uint8_t forLanguage)
{
    MENU_OR(menu, false);
    return m->removeAudioAssetAtIndex(atIndex, forLanguage);
}

bool DVDMenuInterface::moveMenuAudioAsset(DVDOID menu, uint32_t fromIndex, uint32_t toIndex)
{
    MENU_OR(menu, false);
    return m->moveAudioAssetFromIndex(fromIndex, toIndex);
}

bool DVDMenuInterface::moveMenuAudioAsset(DVDOID menu, uint32_t fromIndex, uint32_t toIndex, uint8_t forLanguage)
{
    MENU_OR(menu, false);
    return m->moveAudioAssetFromIndex(fromIndex, toIndex, forLanguage);
}

MENU_VALUE(uint32_t, getNumMenuAudioAssets, 0, getNumAudioAssets)

uint32_t DVDMenuInterface::getNumMenuAudioAssets(DVDOID menu, uint8_t forLanguage) const
{
    MENU_OR(menu, 0);
    return m->getNumAudioAssetsForLanguage(forLanguage);
}

DVDOID DVDMenuInterface::getMenuAudioAssetID(DVDOID menu, uint32_t atIndex) const
{
    MENU_OR(menu, 0);
    return m->getAudioAssetIDAtIndex(atIndex);
}

DVDOID DVDMenuInterface::getMenuAudioAssetID(DVDOID menu, uint32_t atIndex, uint8_t forLanguage) const
{
    MENU_OR(menu, 0);
    return m->getAudioAssetIDAtIndex(atIndex, forLanguage);
}

// ==== Elements ====

DVDOID DVDMenuInterface::newMenuButton(DVDOID menu, int32_t index)
{
    MENU_OR(menu, 0);
    return m->newButtonWithIndex(index);
}

MENU_VALUE(uint32_t, getNumMenuButtons, 0, getNumButtons)

DVDOID DVDMenuInterface::getMenuButtonID(DVDOID menu, uint32_t button) const
{
    MENU_OR(menu, 0);
    return idOf(m->getButton(button));
}

int32_t DVDMenuInterface::getMenuButtonIndex(DVDOID menu, DVDOID button) const
{
    MENU_OR(menu, 0);
    return m->getButtonIndex(getDataObject(button));
}

DVDOID DVDMenuInterface::createMenuButton(DVDOID menu)
{
    MENU_OR(menu, 0);
    return m->createButton();
}

MENU_VALUE(uint32_t, getNumMenuDVDButtons, 0, getNumDVDButtons)

DVDOID DVDMenuInterface::getMenuDVDButtonID(DVDOID menu, uint32_t button) const
{
    MENU_OR(menu, 0);
    return idOf(m->getDVDButton(button));
}

int32_t DVDMenuInterface::getMenuDVDButtonIndex(DVDOID menu, DVDOID button) const
{
    MENU_OR(menu, 0);
    return m->getDVDButtonIndex(getDataObject(button));
}

DVDOID DVDMenuInterface::newMenuDropZone(DVDOID menu, int32_t index)
{
    MENU_OR(menu, 0);
    return m->newDropZoneWithIndex(index);
}

MENU_VALUE(uint32_t, getNumMenuDropZones, 0, getNumDropZones)

DVDOID DVDMenuInterface::getMenuDropZoneID(DVDOID menu, uint32_t button) const
{
    MENU_OR(menu, 0);
    return idOf(m->getDropZone(button));
}

int32_t DVDMenuInterface::getMenuDropZoneIndex(DVDOID menu, DVDOID button) const
{
    MENU_OR(menu, 0);
    return m->getDropZoneIndex(getDataObject(button));
}

DVDOID DVDMenuInterface::createMenuDropZone(DVDOID menu)
{
    MENU_OR(menu, 0);
    return m->createDropZone();
}

DVDOID DVDMenuInterface::newMenuTextObject(DVDOID menu, int32_t index)
{
    MENU_OR(menu, 0);
    return m->newTextObjectWithIndex(index);
}

MENU_VALUE(uint32_t, getNumMenuTextObjects, 0, getNumTextObjects)

DVDOID DVDMenuInterface::getMenuTextObjectID(DVDOID menu, uint32_t button) const
{
    MENU_OR(menu, 0);
    return idOf(m->getTextObject(button));
}

int32_t DVDMenuInterface::getMenuTextObjectIndex(DVDOID menu, DVDOID button) const
{
    MENU_OR(menu, 0);
    return m->getTextObjectIndexWithButton(getDataObject(button));
}

DVDOID DVDMenuInterface::createMenuTextObject(DVDOID menu)
{
    MENU_OR(menu, 0);
    return m->createTextObject();
}

DVDOID DVDMenuInterface::newMenuGuide(DVDOID menu, int32_t index)
{
    MENU_OR(menu, 0);
    return idOf(m->newGuideWithIndex(index));
}

MENU_VALUE(uint32_t, getNumMenuGuides, 0, numGuides)

DVDOID DVDMenuInterface::getMenuGuideID(DVDOID menu, uint32_t guide) const
{
    MENU_OR(menu, 0);
    return idOf(m->guideAtIndex(guide));
}

int32_t DVDMenuInterface::getMenuGuideIndex(DVDOID menu, DVDOID guide) const
{
    MENU_OR(menu, 0);
    return m->guideIndex(dynamic_cast<const DVDGuide*>(getDataObject(guide)));
}

DVDOID DVDMenuInterface::createMenuGuide(DVDOID menu)
{
    MENU_OR(menu, 0);
    return m->createGuide();
}

bool DVDMenuInterface::moveMenuButton(DVDOID menu, int32_t toIndex, DVDOID button)
{
    MENU_OR(menu, false);
    // Moving something that is not one of the menu's buttons would move another child.
    if (m->getButtonIndex(getDataObject(button)) < 0)
        return false;
    m->moveButtonToIndex(toIndex, button);
    return true;
}

void DVDMenuInterface::addCreatedMenuButton(DVDOID menu, DVDOID button, int32_t index)
{
    MENU_OR(menu, );
    m->addCreatedButton(button, index);
}

std::vector<DVDOID> DVDMenuInterface::getListOfSelectedMenuButtons(DVDOID menu) const
{
    MENU_OR(menu, {});
    return m->getListOfSelectedButtons();
}

// ==== Arrangement ====

bool DVDMenuInterface::arrange(DVDOID menu, uint32_t type, std::optional<DVDOID> reference)
{
    MENU_OR(menu, false);
    if (reference)
        reference = RESOLVED(*reference);
    return m->sendButtonFolderMessage(type, reference);
}

void DVDMenuInterface::allignMenuButtonLeft(DVDOID menu, DVDOID relativToButton)
{
    arrange(menu, DVDButtonArray::kAlignLeftMessage, relativToButton);
}

void DVDMenuInterface::allignMenuButtonRight(DVDOID menu, DVDOID relativToButton)
{
    arrange(menu, DVDButtonArray::kAlignRightMessage, relativToButton);
}

void DVDMenuInterface::allignMenuButtonVerticalCenter(DVDOID menu, DVDOID relativToButton)
{
    arrange(menu, DVDButtonArray::kAlignVertCenterMessage, relativToButton);
}

void DVDMenuInterface::allignMenuButtonTop(DVDOID menu, DVDOID relativToButton)
{
    arrange(menu, DVDButtonArray::kAlignTopMessage, relativToButton);
}

void DVDMenuInterface::allignMenuButtonBottom(DVDOID menu, DVDOID relativToButton)
{
    arrange(menu, DVDButtonArray::kAlignBottomMessage, relativToButton);
}

void DVDMenuInterface::allignMenuButtonHorizontalCenter(DVDOID menu, DVDOID relativToButton)
{
    arrange(menu, DVDButtonArray::kAlignHorzCenterMessage, relativToButton);
}

void DVDMenuInterface::resizeMenuButtonEqual(DVDOID menu, DVDOID relativToButton)
{
    arrange(menu, DVDButtonArray::kMakeSameSizeMessage, relativToButton);
}

void DVDMenuInterface::spaceEquallyMenuButtonHorizontal(DVDOID menu)
{
    arrange(menu, DVDButtonArray::kSpaceEqualHorizontalMessage, std::nullopt);
}

void DVDMenuInterface::spaceEquallyMenuButtonVertical(DVDOID menu)
{
    arrange(menu, DVDButtonArray::kSpaceEqualVerticalMessage, std::nullopt);
}

MENU_VALUE(bool, canAlign, false, canAlign)
MENU_VALUE(bool, canSpaceEqual, false, canSpaceEqual)

void DVDMenuInterface::autoAssignButtonNavigation(DVDOID menu, int32_t horzPattern, int32_t vertPattern)
{
    MENU_OR(menu, );
    m->autoAssignButtonNavigationWithHorzPattern(uint32_t(horzPattern), uint32_t(vertPattern));
}

QSizeF DVDMenuInterface::correctMenuSize(DVDOID menu, QSizeF size) const
{
    MENU_OR(menu, QSizeF(0, 0));
    return m->correctSize(size);
}

// ==== Predicates ====

MENU_VALUE(bool, isMenuValidLoop, false, isValidLoop)
MENU_VALUE(bool, isMenuValidTimeout, false, isValidTimeout)
MENU_VALUE(bool, isMenu2Cell, false, is2Cell)
MENU_VALUE(bool, isMenuAspectRatio4x3, false, isAspectRatio4x3)
MENU_VALUE(bool, isMenuAspectRatio16x9, false, isAspectRatio16x9)
MENU_VALUE(bool, isRenderedButtonMenu, false, isRenderedButton)
MENU_VALUE(bool, isMenuRendered, false, isRendered)
MENU_VALUE(bool, isMenuRenderedInAnyLanguage, false, isRenderedInAnyLanguage)
MENU_VALUE(bool, isMenuMotion, false, isMotion)
MENU_VALUE(bool, menuHasMotionButtons, false, menuHasMotionButtons)

bool DVDMenuInterface::isMenu2Cell(DVDOID menu, uint8_t languageIndex) const
{
    MENU_OR(menu, false);
    return m->is2CellWithLanguageIndex(languageIndex);
}

bool DVDMenuInterface::isMenuMotion(DVDOID menu, uint8_t languageIndex) const
{
    MENU_OR(menu, false);
    return m->isMotionWithLanguageIndex(languageIndex);
}

// ==== Spec records (resolved without the class check) ====

DVDMenuSpecPtr DVDMenuInterface::getMenuSpec(DVDOID menu) const
{
    DVDMenuSpecPtr spec;
    if (const auto* m = dynamic_cast<const DVDMenu*>(getDataObject(menu))) {
        spec = m->getMenuSpec();
    } else if (const DVDStandard* standard = getDVDStandard()) {
        spec = standard->menuSpecWithResolution(isNTSC() ? QStringLiteral("DVDResolution720x480at2997i")
                                                         : QStringLiteral("DVDResolution720x576at25i"),
                                                0, nullptr, nullptr);
    }
    DVDModelAssert(spec, kDVDMenuInterfaceSource);
    return spec;
}

#define MENU_SPEC(Type, getter, forward)                                                                               \
    Type DVDMenuInterface::getter(DVDOID menu) const                                                                   \
    {                                                                                                                  \
        const auto* m = dynamic_cast<const DVDMenu*>(getDataObject(menu));                                             \
        DVDModelAssert(m, kDVDMenuInterfaceSource);                                                                    \
        return m ? m->forward() : Type();                                                                              \
    }

MENU_SPEC(DVDResolutionSpecPtr, getMenuResolutionSpec, getResolutionSpec)
MENU_SPEC(std::shared_ptr<DVDAudioSpec>, getMenuAudioSpec, getAudioSpec)
MENU_SPEC(DVDVideoCodecSpecPtr, getMenuVideoCodecSpec, getVideoCodecSpec)
MENU_SPEC(QString, getMenuResolutionString, getResolution)

void DVDMenuInterface::setMenuResolution(DVDOID menu, const QString& string)
{
    auto* m = dynamic_cast<DVDMenu*>(getDataObject(menu));
    DVDModelAssert(m, kDVDMenuInterfaceSource);
    if (m)
        m->setResolution(string);
}

// ==== Utilities ====

bool DVDMenuInterface::deleteFromFolder(DVDOID element, bool guide)
{
    const DVDOID folder = getParentID(element);
    const DVDOID menu = getParentID(folder);
    const int32_t index = guide ? getMenuGuideIndex(menu, element) : getMenuButtonIndex(menu, element);
    // An element that is not in its menu's folder names no position: nothing is deleted.
    if (!folder || !menu || index < 0)
        return false;
    if (getNthChildID(folder, uint32_t(index)) != element)
        return false;
    return sendDeleteChild(folder, uint32_t(index));
}

bool DVDMenuInterface::deleteMenuButton(DVDOID button)
{
    return deleteFromFolder(button, false);
}

bool DVDMenuInterface::deleteMenuGuide(DVDOID guide)
{
    return deleteFromFolder(guide, true);
}

DVDOID DVDMenuInterface::getParentMenuID(DVDOID oid) const
{
    return getParentIDOfType(oid, eDVDMenu_CLASSID);
}

std::optional<DVDStyledText> DVDMenuInterface::stringFromTextObjectOidList(const std::vector<DVDOID>& list) const
{
    DVDButtonInterface buttons(client());
    std::optional<DVDStyledText> result;
    const DVDStyledText separator(QStringLiteral("\n"));
    for (const DVDOID oid : list) {
        if (!buttons.getButtonIsTextOnly(oid))
            continue;
        const DVDStyledText text = buttons.getButtonText(oid);
        if (text.isEmpty())
            continue;
        if (!result) {
            result = text;
            continue;
        }
        // Appended run by run, so each text keeps its own look.
        DVDStyledText joined(result->string() + separator.string() + text.string());
        qsizetype at = 0;
        for (const auto& run : result->runs())
            joined.setAttributes(run.start, run.length, run.attributes);
        at = result->length() + separator.length();
        for (const auto& run : text.runs())
            joined.setAttributes(at + run.start, run.length, run.attributes);
        result = joined;
    }
    return result;
}

DVDMenuInterface::ImagePtr DVDMenuInterface::getMenuThumbnail(DVDOID menu, uint64_t at, QSizeF size) const
{
    return getMenuThumbnail(menu, uint8_t(getCurrentLanguageIndex()), at, size);
}

DVDMenuInterface::ImagePtr DVDMenuInterface::getMenuThumbnail(DVDOID menu, uint8_t languageIndex, uint64_t at,
                                                              QSizeF size) const
{
    return getMenuThumbnail(menu, languageIndex, at, size, true, false, false);
}

DVDMenuInterface::ImagePtr DVDMenuInterface::getMenuThumbnail(DVDOID menu, uint8_t languageIndex, uint64_t at,
                                                              QSizeF size, bool useCache, bool async,
                                                              bool doFullRender) const
{
    // Never made smaller than the menu's own resolution; drawn down at the end.
    const DVDMenuSpecPtr spec = getMenuSpec(menu);
    QSizeF renderSize = size;
    if (spec)
        renderSize = QSizeF(std::max(double(spec->width()), size.width()), std::max(double(spec->height()), size.height()));

    ImagePtr image;
    if (doFullRender && isRenderedButtonMenu(menu)) {
        if (useCache) {
            auto self = std::make_shared<DVDMenuInterface>(client());
            const ThumbnailCache::CreationCallback create = [self, menu, languageIndex, at, renderSize, async,
                                                             doFullRender]() {
                return self->getMenuThumbnail(menu, languageIndex, at, renderSize, false, async, doFullRender);
            };
            const uint64_t checksum = DVDChecksumInterface(client()).generateMenuCheckSum(menu, languageIndex);
            image = ThumbnailCache::defaultHiResPictureCache()->getThumbnail(
                QString(), at, menu, checksum, renderSize, create, async ? menu : 0, getProjectObject());
        } else {
            std::shared_ptr<StillRenderer> renderer;
            if (stillRendererProvider())
                renderer = stillRendererProvider()(client());
            DVDModelAssert(renderer, kDVDMenuInterfaceSource);
            if (renderer) {
                renderer->setMenu(0, client());
                renderer->setMenu(menu, client());
                image = renderer->exportStillImage(languageIndex, true, at);
            }
            ThumbnailCache::removeFromAllCachesWithOID(menu);
        }
    } else {
        DVDAssetInterface assets(client());
        const DVDOID asset = getMenuVideoAssetID(menu, languageIndex);
        const std::optional<VEZIColor> bg = VEZIUserPreferences().getMenuDefaultBackgroundColor();
        const QColor background =
            bg ? QColor::fromRgbF(float(bg->red), float(bg->green), float(bg->blue), float(bg->alpha)) : QColor(Qt::black);
        if (getClassID(asset) == eDVDVideoAsset_CLASSID) {
            image = assets.getAssetThumbnail(asset, getMenuMotionStart(menu) + at, true, renderSize, true);
        } else {
            const std::shared_ptr<DVDBitset> layers = getSelectedBackgroundLayers(menu);
            std::optional<uint64_t> layerBits;
            if (layers)
                layerBits = layers->get32BitValue();
            const DVDResolutionSpecPtr resolution = DVDVisualContentInterface(client()).getResolutionSpec(menu);
            image = assets.getPictureAssetScaleImage(asset, layerBits, renderSize, background, false,
                                                     isMenuAspectRatio16x9(menu), resolution.get(), false);
        }
    }

    if (!image)
        return nullptr;
    if (image->size() == size)
        return image;
    auto scaled = std::make_shared<Platform::Image>(size);
    QAVImageRepExtensions::lockFocusOnQAVImageRep(*scaled);
    image->drawInRect(QRectF(0, 0, size.width(), size.height()), QRectF(), Platform::CompositingOperation::SourceOver,
                      1.0);
    QAVImageRepExtensions::unlockFocusFromQAVImageRep(*scaled);
    return scaled;
}
