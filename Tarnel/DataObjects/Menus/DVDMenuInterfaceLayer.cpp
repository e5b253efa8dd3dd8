// The operations through which the adapter layer, the editors and the compilers read and change a
// menu: property reads and writes through the project (undoable, notified), the buttons, text
// objects and drop zones of its button folder, its size estimate and rendered state.
#include "DataObjects/Menus/DVDMenu.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "Runtime/NotificationCenter.h"

#include <cmath>

namespace {
const char* const kDVDMenuInterfaceLayerSource = "DataObjects/DVDMenu";
// "NumPadEnabled" values other than button ids.
constexpr uint64_t kNumPadAll = 0;
constexpr uint64_t kNumPadNone = 1;

uint32_t packed(const std::optional<VEZIColor>& color)
{
    if (!color)
        return 0;
    auto byte = [](double c) { return uint32_t(std::clamp(c, 0.0, 1.0) * 255.0) & 0xFFu; };
    return byte(color->alpha) << 24 | byte(color->red) << 16 | byte(color->green) << 8 | byte(color->blue);
}

VEZIColor unpacked(uint32_t word)
{
    return {double((word >> 16) & 0xFFu) / 255.0, double((word >> 8) & 0xFFu) / 255.0, double(word & 0xFFu) / 255.0,
            double(word >> 24) / 255.0};
}
} // namespace

// ---- Pictures, layers and display ----

DVDOID DVDMenu::getVideoAsset() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("Asset"));
}

bool DVDMenu::setVideoAsset(DVDOID asset)
{
    DVDProperty* actual = getProperty(kInspectList, m_ActualAssetPropertyID);
    if (!actual) {
        DVDModelAssertText("[self getPropertyByName:\"Asset\"]", kDVDMenuInterfaceLayerSource);
        return false;
    }
    if (mPropertyChangeDelegates)
        return setChoice("Asset", asset);
    // A menu without trackers yet (not attached, not post-processed) still takes its resolution from
    // its first background.
    DVDPropertyTracker_ResolutionFromAsset tracker(this, getProject());
    DVDProperty* remapped = _hackHackHackRemapProperty(actual);
    tracker.propertyWillChange(remapped);
    const bool ok = setChoice("Asset", asset);
    tracker.propertyDidChange(remapped);
    return ok;
}

DVDOID DVDMenu::getSubpictureAsset() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("OverlayPicture"));
}

bool DVDMenu::setSubpictureAsset(DVDOID asset)
{
    return setChoice("OverlayPicture", asset);
}

DVDOID DVDMenu::getVideoAssetWithLanguageIndex(uint8_t language) const
{
    return adapter().getSingleChoiceProperty(getID(), getPropertyStringWithNumber(kFirstAssetNr + language));
}

bool DVDMenu::setVideoAsset(DVDOID asset, uint8_t language)
{
    return adapter().setSingleChoiceProperty(getID(), getPropertyStringWithNumber(kFirstAssetNr + language), asset);
}

DVDOID DVDMenu::getSubpictureAssetWithLanguageIndex(uint8_t language) const
{
    return adapter().getSingleChoiceProperty(getID(), getPropertyStringWithNumber(kFirstOverlayAssetNr + language));
}

bool DVDMenu::setSubpictureAsset(DVDOID asset, uint8_t language)
{
    return adapter().setSingleChoiceProperty(getID(), getPropertyStringWithNumber(kFirstOverlayAssetNr + language),
                                             asset);
}

std::shared_ptr<DVDBitset> DVDMenu::getSelectedBackgroundLayers() const
{
    return adapter().getMultiChoiceProperty(getID(), QStringLiteral("Layers(AlwaysVisible)"));
}

bool DVDMenu::setSelectedBackgroundLayersWithValue(const std::shared_ptr<DVDBitset>& layers)
{
    return adapter().setMultiChoiceProperty(getID(), QStringLiteral("Layers(AlwaysVisible)"), layers);
}

std::shared_ptr<DVDChoiceList> DVDMenu::getBackgroundLayerList() const
{
    return adapter().getChoiceListOfMultiChoiceProperty(getID(), QStringLiteral("Layers(AlwaysVisible)"));
}

uint64_t DVDMenu::getSelectedOverlayLayer() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("Layer"));
}

bool DVDMenu::setSelectedOverlayLayerWithValue(uint64_t layer)
{
    return setChoice("Layer", layer);
}

std::shared_ptr<DVDChoiceList> DVDMenu::getOverlayLayerList() const
{
    return adapter().getChoiceListOfSingleChoiceProperty(getID(), QStringLiteral("Layer"));
}

bool DVDMenu::setLayered(bool on)
{
    return setChoice("isLayeredMenu", on ? 1 : 0);
}

bool DVDMenu::getBackgroundSingleField() const
{
    return value("isSingleFieldBG") != 0;
}

bool DVDMenu::setBackgroundSingleFieldWithValue(bool on)
{
    return setChoice("isSingleFieldBG", on ? 1 : 0);
}

uint32_t DVDMenu::getOverlayEncoding() const
{
    return uint32_t(value("OverlayEncoding"));
}

bool DVDMenu::setOverlayEncoding(uint32_t encoding)
{
    return setChoice("OverlayEncoding", encoding);
}

std::optional<VEZIColor> DVDMenu::getBackgroundColor() const
{
    return unpacked(adapter().getUInt32Property(getID(), QStringLiteral("MenuBackgroundColor")));
}

bool DVDMenu::setBackgroundColor(const std::optional<VEZIColor>& color)
{
    return setUInt32("MenuBackgroundColor", packed(color));
}

bool DVDMenu::isSimpleColorMapping() const
{
    return value("SimpleColorMapping") != 0;
}

bool DVDMenu::setSimpleColorMappingWithEnable(bool on)
{
    VEZIUserPreferences().setMenuDefaultSimpleColorMapMode(on);
    return setChoice("SimpleColorMapping", on ? 1 : 0);
}

uint64_t DVDMenu::getTransitionMode() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("TransitionMode"));
}

bool DVDMenu::setTransitionMode(uint64_t mode)
{
    return setChoice("TransitionMode", mode);
}

QString DVDMenu::getLastAppliedTheme() const
{
    const DVDProperty* p = getPropertyByNameC(kInspectList, "LastAppliedTemplate");
    return p && p->getPropertyType() == PROPERTYTYPE_STRING ? p->getNSStringValue() : QString();
}

float DVDMenu::getShadowValue(const char* pname) const
{
    return adapter().getFloatProperty(getID(), QString::fromLatin1(pname));
}

bool DVDMenu::setShadowValue(const char* pname, float v)
{
    return adapter().setFloatProperty(getID(), QString::fromLatin1(pname), v);
}

std::optional<VEZIColor> DVDMenu::getShadowColor() const
{
    return unpacked(adapter().getUInt32Property(getID(), QStringLiteral("ShadowColor")));
}

bool DVDMenu::setShadowColorWithValue(const std::optional<VEZIColor>& color)
{
    return setUInt32("ShadowColor", packed(color));
}

// ---- Navigation, targets and disc settings ----

uint64_t DVDMenu::getGoUpTargetAsInteger() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("Return"));
}

bool DVDMenu::setGoUpTargetAsInteger(uint64_t target)
{
    return setChoice("Return", target);
}

DVDOID DVDMenu::getPreScript() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("PreScript"));
}

bool DVDMenu::setPreScript(DVDOID script)
{
    return setChoice("PreScript", script);
}

uint32_t DVDMenu::getTitleSet() const
{
    return adapter().getUInt32Property(getID(), QStringLiteral("MenuTitleSetID"));
}

bool DVDMenu::setTitleSetWithTitle(uint32_t titleSet)
{
    return setUInt32("MenuTitleSetID", titleSet);
}

std::shared_ptr<DVDBitset> DVDMenu::getUOPs() const
{
    if (!getPropertyByNameC(kInspectList, "UserOperations")) {
        DVDModelAssertText("[self getPropertyByName:\"UserOperations\"]", kDVDMenuInterfaceLayerSource);
        return nullptr;
    }
    return adapter().getMultiChoiceProperty(getID(), QStringLiteral("UserOperations"));
}

bool DVDMenu::setUOPs(const std::shared_ptr<DVDBitset>& bits)
{
    return adapter().setMultiChoiceProperty(getID(), QStringLiteral("UserOperations"), bits);
}

uint32_t DVDMenu::getPreSelectSource() const
{
    return uint32_t(adapter().getSingleChoiceProperty(getID(), QStringLiteral("ButtonPreselectSource")));
}

bool DVDMenu::setPreSelectSource(uint32_t source)
{
    return setChoice("ButtonPreselectSource", source);
}

QString DVDMenu::getAccessName() const
{
    return adapter().getNSStringProperty(getID(), QStringLiteral("AccessName"));
}

bool DVDMenu::setAccessName(const QString& name)
{
    return adapter().setNSStringProperty(getID(), QStringLiteral("AccessName"), name);
}

QString DVDMenu::getAccessURL() const
{
    return adapter().getNSStringProperty(getID(), QStringLiteral("AccessURL"));
}

bool DVDMenu::setAccessURLWithName(const QString& url)
{
    return adapter().setNSStringProperty(getID(), QStringLiteral("AccessURL"), url);
}

bool DVDMenu::getAccessEnabled() const
{
    return value("AccessEnabled") != 0;
}

bool DVDMenu::setAccessEnabledWithValue(bool on)
{
    return setChoice("AccessEnabled", on ? 1 : 0);
}

DVDOID DVDMenu::getDefaultButton() const
{
    const DVDButtonArray* folder = getButtonArray();
    return folder ? adapter().getSingleChoiceProperty(folder->getID(), QStringLiteral("ArrayDefaultButton")) : 0;
}

bool DVDMenu::setDefaultButton(DVDOID button)
{
    const DVDButtonArray* folder = getButtonArray();
    return folder && adapter().setSingleChoiceProperty(folder->getID(), QStringLiteral("ArrayDefaultButton"), button);
}

uint8_t DVDMenu::getNumPadEnabledButtons() const
{
    const DVDButtonArray* folder = getButtonArray();
    if (!folder)
        return 0;
    const uint64_t v = adapter().getSingleChoiceProperty(folder->getID(), QStringLiteral("NumPadEnabled"));
    if (v == kNumPadAll)
        return uint8_t(folder->getNumChildren());
    if (v == kNumPadNone)
        return 0;
    uint32_t position = 0;
    if (adapter().getNumAndPosOfSiblings(v, &position) == 0)
        return 0;
    return uint8_t(position + 1);
}

bool DVDMenu::setNumPadEnabledButtonsWithNumButtons(uint8_t count)
{
    // A number of buttons written in the form the getter reads back: none is "None", all of the
    // folder's children are "All", any other n the id of the folder's n-th child (getNumPadEnabled-
    // Buttons answers that child's position plus one, n again). A number past the folder is "All".
    const DVDButtonArray* folder = getButtonArray();
    if (!folder)
        return false;
    uint64_t stored = kNumPadAll;
    if (count == 0)
        stored = kNumPadNone;
    else if (count < folder->getNumChildren())
        if (const Tarnelobject* nth = folder->getChildObj(uint32_t(count) - 1))
            stored = nth->getID();
    return adapter().setSingleChoiceProperty(folder->getID(), QStringLiteral("NumPadEnabled"), stored);
}

uint32_t DVDMenu::getButtonOffset() const
{
    const DVDButtonArray* folder = getButtonArray();
    return folder ? adapter().getUInt32Property(folder->getID(), QStringLiteral("ButtonOffset")) & 0xFFu : 0;
}

bool DVDMenu::setButtonOffset(uint32_t offset)
{
    const DVDButtonArray* folder = getButtonArray();
    return folder && adapter().setUInt32Property(folder->getID(), QStringLiteral("ButtonOffset"), offset & 0xFFu);
}

// ---- Buttons, text objects and drop zones ----

std::vector<DVDOID> DVDMenu::getListOfSelectedButtons() const
{
    const DVDButtonArray* folder = getButtonArray();
    return folder ? folder->getListOfSelectedButtons() : std::vector<DVDOID>();
}

uint32_t DVDMenu::getNumButtons() const
{
    const DVDButtonArray* folder = getButtonArray();
    return folder ? folder->getNumChildren() : 0;
}

DVDButton* DVDMenu::getButton(uint32_t index) const
{
    const DVDButtonArray* folder = getButtonArray();
    Tarnelobject* child = folder && index < folder->getNumChildren() ? folder->getChildObj(index) : nullptr;
    auto* b = dynamic_cast<DVDButton*>(child);
    if (child && !b)
        DVDModelAssertText("[child isKindOfClass:[DVDButton class]]", kDVDMenuInterfaceLayerSource);
    return b;
}

int32_t DVDMenu::getButtonIndex(const Tarnelobject* button) const
{
    const DVDButtonArray* folder = getButtonArray();
    const uint32_t pos = folder && button ? folder->findChild(button) : kNotFound;
    return pos == kNotFound ? -1 : int32_t(pos);
}

namespace {
// The n-th child of the kind, its position among those of its kind, their count.
template <typename Kind>
DVDButton* nthOfKind(const DVDButtonArray* folder, uint32_t n, Kind kind)
{
    for (uint32_t i = 0; folder && i < folder->getNumChildren(); ++i)
        if (auto* b = dynamic_cast<DVDButton*>(folder->getChildObj(i)); b && kind(*b) && n-- == 0)
            return b;
    return nullptr;
}

template <typename Kind>
int32_t indexOfKind(const DVDButtonArray* folder, const Tarnelobject* button, Kind kind)
{
    int32_t k = 0;
    for (uint32_t i = 0; folder && i < folder->getNumChildren(); ++i) {
        auto* b = dynamic_cast<DVDButton*>(folder->getChildObj(i));
        if (!b || !kind(*b))
            continue;
        if (b == button)
            return k;
        ++k;
    }
    return -1;
}

template <typename Kind>
uint32_t countOfKind(const DVDButtonArray* folder, Kind kind)
{
    uint32_t k = 0;
    for (uint32_t i = 0; folder && i < folder->getNumChildren(); ++i)
        if (auto* b = dynamic_cast<DVDButton*>(folder->getChildObj(i)); b && kind(*b))
            ++k;
    return k;
}

const auto kRealButton = [](const DVDButton& b) { return b.isDVDButton(); };
const auto kTextObject = [](const DVDButton& b) { return b.isTextOnlyButton(); };
const auto kDropZone = [](const DVDButton& b) { return b.isDropZone(); };
} // namespace

uint32_t DVDMenu::getNumDVDButtons() const
{
    const DVDButtonArray* folder = getButtonArray();
    return folder ? folder->getNumDVDButtons() : 0;
}

DVDButton* DVDMenu::getDVDButton(uint32_t index) const
{
    return nthOfKind(getButtonArray(), index, kRealButton);
}

int32_t DVDMenu::getDVDButtonIndex(const Tarnelobject* button) const
{
    return indexOfKind(getButtonArray(), button, kRealButton);
}

uint32_t DVDMenu::getNumTextObjects() const
{
    return countOfKind(getButtonArray(), kTextObject);
}

DVDButton* DVDMenu::getTextObject(uint32_t index) const
{
    return nthOfKind(getButtonArray(), index, kTextObject);
}

int32_t DVDMenu::getTextObjectIndexWithButton(const Tarnelobject* button) const
{
    return indexOfKind(getButtonArray(), button, kTextObject);
}

uint32_t DVDMenu::getNumDropZones() const
{
    return countOfKind(getButtonArray(), kDropZone);
}

DVDButton* DVDMenu::getDropZone(uint32_t index) const
{
    return nthOfKind(getButtonArray(), index, kDropZone);
}

int32_t DVDMenu::getDropZoneIndex(const Tarnelobject* button) const
{
    return indexOfKind(getButtonArray(), button, kDropZone);
}

bool DVDMenu::sendButtonFolderMessage(uint32_t type, std::optional<DVDOID> reference)
{
    DVDButtonArray* folder = getButtonArray();
    if (!folder || !getProject())
        return false;
    auto m = DVDMessage::createDVDMessage(int32_t(type), getID(), folder->getID());
    if (reference)
        m->appendUInt64Value(*reference);
    return getProject()->sendMessage(m.get());
}

namespace {
DVDOID answeredID(const DVDMessage& m)
{
    const uint16_t n = m.getCountValues();
    return n > 0 && m.getValueType(uint16_t(n - 1)) == eDATATYPE_UINT64 ? m.getUInt64Value(uint16_t(n - 1)) : 0;
}
} // namespace

DVDOID DVDMenu::createButton()
{
    DVDButtonArray* folder = getButtonArray();
    if (!folder || !getProject())
        return 0;
    auto m = DVDMessage::createDVDMessage(int32_t(DVDButtonArray::kNewButtonMessage), getID(), folder->getID());
    getProject()->sendMessage(m.get());
    return answeredID(*m);
}

DVDOID DVDMenu::createTextObject()
{
    DVDButtonArray* folder = getButtonArray();
    if (!folder || !getProject())
        return 0;
    auto m = DVDMessage::createDVDMessage(int32_t(DVDButtonArray::kNewTextMessage), getID(), folder->getID());
    getProject()->sendMessage(m.get());
    return answeredID(*m);
}

DVDOID DVDMenu::createDropZone()
{
    DVDButtonArray* folder = getButtonArray();
    if (!folder || !getProject())
        return 0;
    auto m = DVDMessage::createDVDMessage(int32_t(DVDButtonArray::kNewDropZoneMessage), getID(), folder->getID());
    getProject()->sendMessage(m.get());
    return answeredID(*m);
}

void DVDMenu::addCreatedButton(DVDOID element, int32_t index)
{
    DVDButtonArray* folder = getButtonArray();
    if (!folder || !isValidOID(element))
        return;
    MethodsFromInterfaceLayer ui = adapter();
    // The folder's creation messages already insert what they make; an element made elsewhere is added.
    if (folder->findChildByOID(element) == kNotFound)
        ui.sendAddCreatedChild(element, folder->getID());
    const uint32_t position = folder->findChildByOID(element);
    if (position != kNotFound && index >= 0 && uint32_t(index) < folder->getNumChildren() && uint32_t(index) != position)
        ui.sendMoveChild(folder->getID(), position, uint32_t(index));
    const auto* b = dynamic_cast<const DVDButton*>(objectOf(element));
    if (b && b->isDVDButton() && getNumDVDButtons() == 1)
        setDefaultButton(element);
}

DVDOID DVDMenu::newButtonWithIndex(int32_t index)
{
    DVDButtonArray* folder = getButtonArray();
    if (!folder)
        return 0;
    MethodsFromInterfaceLayer ui = adapter();
    const DVDOID b = ui.sendAddChild(folder->getID());
    const uint32_t position = isValidOID(b) ? folder->findChildByOID(b) : kNotFound;
    if (position != kNotFound && index >= 0 && uint32_t(index) < folder->getNumChildren() && uint32_t(index) != position)
        ui.sendMoveChild(folder->getID(), position, uint32_t(index));
    return b;
}

DVDOID DVDMenu::newTextObjectWithIndex(int32_t index)
{
    const DVDOID t = createTextObject();
    addCreatedButton(t, index);
    return t;
}

DVDOID DVDMenu::newDropZoneWithIndex(int32_t index)
{
    const DVDOID z = createDropZone();
    addCreatedButton(z, index);
    return z;
}

void DVDMenu::moveButtonToIndex(int32_t index, DVDOID button)
{
    DVDButtonArray* folder = getButtonArray();
    const uint32_t position = folder ? folder->findChildByOID(button) : kNotFound;
    if (position == kNotFound || index < 0 || uint32_t(index) >= folder->getNumChildren() || uint32_t(index) == position)
        return;
    adapter().sendMoveChild(folder->getID(), position, uint32_t(index));
}

bool DVDMenu::menuHasMotionButtons() const
{
    const DVDButtonArray* folder = getButtonArray();
    for (uint32_t i = 0; folder && i < folder->getNumChildren(); ++i) {
        const auto* b = dynamic_cast<const DVDButton*>(folder->getChildObj(i));
        const DVDAsset* content = b ? assetOf(b->getContentAsset()) : nullptr;
        if (content && content->getAssetType() == DVDAsset::eASSETTYPE_VIDEO && b->getMotion())
            return true;
    }
    return false;
}

bool DVDMenu::isRenderedButtonWithLanguageIndex(uint32_t language) const
{
    const DVDButtonArray* folder = getButtonArray();
    for (uint32_t i = 0; folder && i < folder->getNumChildren(); ++i)
        if (const auto* b = dynamic_cast<const DVDButton*>(folder->getChildObj(i));
            b && b->isRenderedWithLanguageIndex(uint8_t(language)))
            return true;
    return false;
}

bool DVDMenu::isRenderedButton() const
{
    return isRenderedButtonWithLanguageIndex(getProject() ? DVDDiskInterface(*getProject()).getCurrentLanguageIndex() : 0);
}

bool DVDMenu::autoAssignButtonNavigationWithHorzPattern(uint32_t horizontal, uint32_t vertical)
{
    DVDButtonArray* folder = getButtonArray();
    if (!folder || !getProject())
        return false;
    auto m = DVDMessage::createDVDMessage(int32_t(DVDButtonArray::kAutoNavigationMessage), getID(), folder->getID());
    m->appendUInt32Value(horizontal);
    m->appendUInt32Value(vertical);
    return getProject()->sendMessage(m.get());
}

bool DVDMenu::canAlign() const
{
    const DVDButtonArray* folder = getButtonArray();
    return folder && folder->canAlign(true);
}

bool DVDMenu::canSpaceEqual() const
{
    const DVDButtonArray* folder = getButtonArray();
    return folder && folder->canSpaceEqual(true);
}

// ---- Size ----

uint64_t DVDMenu::getSizeForInterface() const
{
    uint64_t total = 0;
    const uint32_t languages = getProject() && getProject()->getDisk() ? DVDDiskInterface(*getProject()).getNumDiskLanguages() : 0;
    for (uint32_t i = 0; i < languages; ++i)
        total += _backgroundSizeForLanguage(i) + _audioSizeForLanguage(i) + 10000;
    if (isValidTimeout())
        if (const DVDMenuTransition* transition = getTransition())
            total += transition->getSize();
    if (const DVDButtonArray* folder = getButtonArray())
        total += folder->getSize();
    return total + total / 33;
}

uint64_t DVDMenu::_backgroundSizeForLanguage(uint32_t language) const
{
    const uint64_t d = getDuration();
    const DVDResolutionSpecPtr spec = getResolutionSpec();
    const bool hd = spec && spec->isHD();
    if (d != 0 && isRenderedWithLanguageIndex(language)) {
        const uint64_t rate = hd ? 20000000 : 7000000;
        return rate * (d / 27000000) / 8;
    }
    DVDAsset* background =
        m_FirstAssetPropertyID != kNotFound && language < uint32_t(kMaxLanguages)
            ? assetOf(valueAt(m_FirstAssetPropertyID + language))
            : nullptr;
    if (d != 0 && background && background->getType() == DVDAsset::eASSETTYPE_VIDEO) {
        const uint64_t length = background->getDurationForInterface();
        return length == 0 ? 0 : uint64_t(double(background->getSizeForInterface()) * double(d) / double(length));
    }
    return hd ? 307200 : 153600;
}

uint64_t DVDMenu::_audioSizeForLanguage(uint32_t language) const
{
    const uint32_t n = getNumAudioAssetsForLanguage(language);
    if (n == 0)
        return 0;
    double size = 0, length = 0;
    for (uint32_t i = 0; i < n; ++i) {
        DVDAsset* a = assetOf(getAudioAssetIDAtIndex(i, language));
        if (!a) {
            DVDModelAssertText("[asset isKindOfClass:[DVDAsset class]]", kDVDMenuInterfaceLayerSource);
            continue;
        }
        size += double(a->getSizeForInterface());
        length += double(a->getDurationForInterface());
    }
    if (size <= 0)
        return uint64_t(size);
    if (length <= 0) {
        DVDModelAssertText("duration > 0", kDVDMenuInterfaceLayerSource);
        return uint64_t(size);
    }
    return uint64_t(double(getDuration()) * size / length);
}

// ---- Rendered state ----

bool DVDMenu::isRenderedWithLanguageIndex(uint32_t language) const
{
    if (isRenderedButtonWithLanguageIndex(language))
        return true;
    DVDAsset* background = m_FirstAssetPropertyID != kNotFound && language < uint32_t(kMaxLanguages)
                               ? assetOf(valueAt(m_FirstAssetPropertyID + language))
                               : nullptr;
    if (!background)
        return false;
    if (background->getAssetType() == DVDAsset::eASSETTYPE_VIDEO) {
        if (getDuration() == 0)
            return true;
        const auto* video = dynamic_cast<const DVDVideoAsset*>(background);
        const auto* movie = dynamic_cast<const DVDVimoVideoAsset*>(background);
        const DVDResolutionSpecPtr mine = getResolutionSpec();
        const DVDResolutionSpecPtr target =
            movie ? movie->getTargetResolutionSpec() : video ? video->getResolutionSpec() : nullptr;
        if (!mine || !target || !mine->equals(target.get()))
            return true;
        return DVDAsset::isVimoVideoContainingAssetFormat(background->getAssetFormat()) && movie && movie->isMovieAlpha();
    }
    if (!isMotion())
        return false;
    if (getNumAudioAssets() == 0)
        return true;
    return getLoopPoint() > getMotionStart();
}

bool DVDMenu::isRendered() const
{
    return isRenderedWithLanguageIndex(getProject() ? DVDDiskInterface(*getProject()).getCurrentLanguageIndex() : 0);
}

bool DVDMenu::isRenderedInAnyLanguage() const
{
    for (uint32_t i = 0, n = languageCount(); i < n; ++i)
        if (isRenderedWithLanguageIndex(i))
            return true;
    return false;
}

void DVDMenu::_initializeRenderedState()
{
    m_IsRenderedInAnyLanguage = isRenderedInAnyLanguage();
}

void DVDMenu::evaluateRenderedState()
{
    const bool rendered = isRenderedInAnyLanguage();
    if (rendered == m_IsRenderedInAnyLanguage)
        return;
    m_IsRenderedInAnyLanguage = rendered;
    if (!isAttached())
        return;
    recalcSize();
    Platform::NotificationCenter::defaultCenter().postNotification(DVDMenuRenderedStateDidChangeNotification,
                                                                   static_cast<const DVDMessageClient*>(this));
}

bool DVDMenu::_isRelatedToRenderedState(int32_t nr)
{
    return nr == kMotionDurationNr || nr == kResolutionNr || (nr >= kFirstAssetNr && nr < kFirstAssetNr + kMaxLanguages);
}

// ---- Pixels ----

QSizeF DVDMenu::correctSize(QSizeF size) const
{
    const DVDResolutionSpecPtr spec = getResolutionSpec();
    if (!spec || !getProject())
        return size;
    const bool wide = isAspectRatio16x9();
    auto round = [](double v) { return std::round(v); };
    if (spec->width() == 720) {
        if (DVDDiskInterface(*getProject()).isNTSC()) {
            if (wide)
                size.setWidth(round(size.width() * 0.8333333333333334));
            else
                size.setHeight(round(size.height() * 0.898876404494382));
        } else {
            size.setWidth(round(size.width() * (wide ? 0.703125 : 0.9375)));
        }
    } else if (spec->width() == 1440 && wide) {
        size.setWidth(round(size.width() * 0.75));
    }
    return size;
}

// ---- Themes ----

void DVDMenu::_didApplyTheme(bool appliedObjectIsTheme)
{
    DVDProject* project = getProject();
    if (!appliedObjectIsTheme || !project || project->isUndoingRedoingOrLoading() ||
        !VEZIUserPreferences().getMenuAutoAssignNavigation())
        return;
    if (DVDButtonArray* folder = getButtonArray())
        folder->autoAssignNavigation();
}

// ---- Audio in object form ----

bool DVDMenu::addAudioAssetWithAsset(const DVDAsset* asset, int32_t index)
{
    return addAudioAssetWithAsset(asset, index, m_ActualLanguage);
}

bool DVDMenu::addAudioAssetWithAsset(const DVDAsset* asset, int32_t index, uint32_t language)
{
    auto* self = dynamic_cast<DVDMenu*>(objectOf(getID()));
    return self && self->addAudioAsset(asset ? asset->getID() : 0, index, language);
}

DVDAsset* DVDMenu::getAudioAssetAtIndex(uint32_t index) const
{
    return assetOf(getAudioAssetIDAtIndex(index));
}

DVDAsset* DVDMenu::getAudioAssetAtIndex(uint32_t index, uint32_t language) const
{
    return assetOf(getAudioAssetIDAtIndex(index, language));
}

DVDMenuAudioStream* DVDMenu::getAudioStream_ReadOnlyForLanguage(uint32_t language) const
{
    return dynamic_cast<DVDMenuAudioStream*>(objectOf(_getLanguageAtIndex(language)));
}

DVDMenuAudioStream* DVDMenu::getAudioStreamForCurrentLanguage_ReadOnly() const
{
    return getAudioStream_ReadOnlyForLanguage(getProject() ? DVDDiskInterface(*getProject()).getCurrentLanguageIndex() : 0);
}

bool DVDMenu::hasValidAudio() const
{
    for (uint32_t n = 0; n < uint32_t(kMaxLanguages); ++n) {
        DVDAsset* a = assetOf(getAudioAssetIDAtIndex(0, n));
        if (a && const_cast<DVDAsset*>(a)->isLocalValid())
            return true;
    }
    return false;
}
