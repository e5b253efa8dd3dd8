#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/DVDChoiceListNumbers.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDMarkerChoiceLists.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DataObjects/DVDViewInfo.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Menus/DVDFixedChildren.h"
#include "DataObjects/Menus/DVDGuide.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Scripts/DVDGPRMTrackers.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/TitleSets/DVDTitleSetTrackers.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/Tracks/DVDTrackUndoFrame.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/SequentialArchive.h"

namespace {
const char* const kDVDMenuSource = "DataObjects/DVDMenu";

// Project lists.
constexpr int32_t kTimeoutTargetList = 35;
constexpr int32_t kGoUpTargetList = 36;
constexpr int32_t kOverlayAssetList = 45;
constexpr int32_t kBackgroundAssetList = 46;
constexpr int32_t kMenuTransitionModeList = 48;
constexpr int32_t kPreselectSourceList = 74;
constexpr int32_t kEndStateList = 75;
// The target list of menus in the project's cache of jump targets.
constexpr int32_t kMenuTargetChangeType = 0;
// "Previous Program", "Next Program", "Forward Scan", "Backward Scan", "Still Off", "Pause On / Off".
constexpr uint32_t kDefaultUserOperations = 0xC03C0;

const QString kPaletteName = QStringLiteral("ColorPalette");
const QString kColorInfoName = QStringLiteral("MenuColorInfo");
const QString kHighlightInfoName = QStringLiteral("MenuHighlightInfo");
const QString kPreconditionName = QStringLiteral("Precondition");
const QString kViewInfoName = QStringLiteral("ViewInfo");
const QString kButtonFolderName = QStringLiteral("ButtonFolder");
const QString kGuideFolderName = QStringLiteral("GuideFolder");
const QString kTransitionName = QStringLiteral("Transition");
const QString kAudioFolderName = QStringLiteral("AudioStreamArray");

uint32_t packedColor(const std::optional<VEZIColor>& color)
{
    if (!color)
        return 0;
    auto byte = [](double c) { return uint32_t(std::clamp(c, 0.0, 1.0) * 255.0) & 0xFFu; };
    return byte(color->alpha) << 24 | byte(color->red) << 16 | byte(color->green) << 8 | byte(color->blue);
}
} // namespace

const QString DVDMenuRenderedStateDidChangeNotification = QStringLiteral("DVDMenuRenderedStateDidChangeNotification");
const QString DVDMenuAudioChangedNotification = QStringLiteral("MenuAudioChanged");
const QString DVDVTSMenuAudioChangedNotification = QStringLiteral("VTSMenuAudioChangedNotification");
const QString DVDMenuAudioObjectKey = QStringLiteral("MenuAudioObjectKey");

// ---- Menu audio stream folder ----

std::shared_ptr<DVDMenuAudioStreamArray> DVDMenuAudioStreamArray::createMenuAudioStreamFolder(DVDProject* project,
                                                                                            const QString& name,
                                                                                            Tarnelobject* parent)
{
    auto folder = std::make_shared<DVDMenuAudioStreamArray>();
    return folder->init(project, name, parent) ? folder : nullptr;
}

bool DVDMenuAudioStreamArray::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!initWithChildType(project, name, parent, eDVDMenuAudioStream_CLASSID))
        return false;
    enableBroadcastMessagesRecursive(false);
    return true;
}

std::shared_ptr<DVDStream> DVDMenuAudioStreamArray::makeStream()
{
    return DVDMenuAudioStream::createMenuAudioStream(getProject(), DVDObjectNameText("DefaultAudioStreamName"), this);
}

void DVDMenuAudioStreamArray::recalcDuration_recalcParent(bool recalcParent)
{
    DVDStreamArray::recalcDuration_recalcParent(recalcParent);
    if (Tarnelobject* menu = getParent())
        menu->recalcDuration_recalcParent(recalcParent);
}

// ---- Creation ----

std::shared_ptr<DVDMenu> DVDMenu::createMenu(DVDProject* project, const QString& name, Tarnelobject* parent,
                                             bool defButton)
{
    auto menu = std::make_shared<DVDMenu>();
    return menu->init(project, name, parent, defButton) ? menu : nullptr;
}

bool DVDMenu::init(DVDProject* project, const QString& name, Tarnelobject* parent, bool defButton)
{
    (void)defButton;
    if (!Tarnelobject::init(project, name, parent, true, true))
        return false;
    disableBroadcastMessagesRecursive(false);
    mfreezeActualLanguage = false;
    auto cl = [this](int32_t nr) { return getChoiceList(nr); };
    m_TransitionModeID = addDynSCInspPropertyNr(kTransitionModeNr, 0, cl(kMenuTransitionModeList)); // "TransitionMode"

    // Children 1-7, in child order.
    const VEZIUserPreferences preferences;
    if (auto palette = DVDColorPalette::createColorPalette(project, kPaletteName, this)) {
        DVDColorDefaults::fillMenuPalette(*palette, preferences);
        m_PaletteChildID = createAndAddChildProperty(palette);
    }
    if (auto info = DVDColorInfo::createColorInfo(project, kColorInfoName, this)) {
        DVDColorDefaults::fillMenuNormalColorInfo(*info, preferences);
        m_ColorInfoChildID = createAndAddChildProperty(info);
    }
    if (auto highlight = DVDHighlightInfo::createHighlightInfo(project, kHighlightInfoName, this)) {
        DVDColorDefaults::fillMenuHighlightInfo(*highlight, preferences);
        m_HighlightInfoChildID = createAndAddChildProperty(highlight);
    }
    if (auto precondition = DVDPrecondition::createPrecondition(project, kPreconditionName, this))
        m_PreconditionChildID = createAndAddChildProperty(precondition);
    if (auto viewInfo = DVDViewInfo::createViewInfo(project, kViewInfoName, this))
        m_ViewInfoChildID = createAndAddChildProperty(viewInfo);
    if (auto buttons = DVDButtonArray::createButtonFolder(project, kButtonFolderName, this))
        m_ButtonFolderChildID = createAndAddChildProperty(buttons);
    if (auto guides = DVDGuideArray::createGuideFolder(project, kGuideFolderName, this))
        m_GuidesChildID = createAndAddChildProperty(guides);

    // Step 5: the first menu of its folder is the main menu.
    const Tarnelobject* folder = getParent();
    m_IsMainMenu = !folder || folder->getNumChildren() == 0 || folder->getChildObj(0) == this;
    m_IsMotionMenu = false;

    const DVDDisk* disk = project ? project->getDisk() : nullptr;
    const int32_t version = disk ? disk->getDVDStandardVersion() : 1;
    auto yesNo = [&](int32_t nr, uint64_t value) { return addDynSCInspPropertyNr(nr, value, cl(kYesNoList)); };
    addConnectionInspPropertyNr(108, 0, cl(kScriptList), 2);                           // "PreScript"
    addConnectionInspPropertyNr(321, 0, cl(kTimeoutTargetList), 2);                    // "MenuTimeoutTarget"
    m_DurationPropertyID = addUIntegerInspPropertyNr(320, 1, 0, 254);                  // "MenuTimeout"
    m_LayersAVPropertyID = addMultiChoiceInspPropertyNr(95, DVDBitset::createDVDBitset(),
                                                        cl(kBackgroundLayerListNr));   // "Layers(AlwaysVisible)"
    m_ActualOverlayPropertyID = addDynSCInspPropertyNr(kOverlayPictureNr, 0, cl(kOverlayAssetList)); // "OverlayPicture"
    m_LayerPropertyID = addDynSCInspPropertyNr(93, 0, cl(kOverlayLayerListNr));        // "Layer"
    yesNo(190, m_IsMainMenu ? 1 : 0);                                                  // "IsMainMenu"
    yesNo(191, 0);                                                                     // "IsMotionMenu"
    m_ActualAssetPropertyID = addDynSCInspPropertyNr(kAssetNr, 0, cl(kBackgroundAssetList)); // "Asset"
    m_EncodedMenuFilenameId = addStringInspPropertyNr(69, false, QString());           // "EncodedMenuFile"
    m_IsMenuEncodedId = yesNo(71, 0);                                                  // "IsMenuEncoded"
    m_EncodedOverlayFilenameId = addStringInspPropertyNr(70, false, QString());        // "EncodedOverlayFile"
    m_IsOverlayEncodedId = yesNo(72, 0);                                               // "IsOverlayEncoded"
    m_MenuMotionDurationID = addEditableDurationInspPropertyNr(kMotionDurationNr, 0);  // "MotionDuration"
    addULIntegerInspPropertyNr(475, 0);                                                // "MotionStart"
    addULIntegerInspPropertyNr(241, 0);                                                // "LoopPoint"
    addULIntegerInspPropertyNr(552, kDefaultMaxDuration);                              // "MenuMaxDuration"
    yesNo(183, 1);                                                                     // "BackgrondMotion"
    m_DisplayModeID = addDynSCInspPropertyNr(
        kDisplayModeNr, uint64_t(preferences.getDefaultDisplayModeForStandardVersion(version)),
        cl(kDisplayModeList));                                                         // "DisplayMode"
    addDynSCInspPropertyNr(262, 0, cl(kPreselectSourceList));                          // "ButtonPreselectSource"
    addConnectionInspPropertyNr(371, 0, cl(kGoUpTargetList), 3);                       // "Return"
    addDynSCInspPropertyNr(264, kEndStill, cl(kEndStateList));                         // "MenuEndState"
    addUIntegerInspPropertyNr(319, 0);                                                 // "MenuTitleSetID"
    addMultiChoiceInspPropertyNr(160, DVDBitset::createDVDBitsetWithBits(kDefaultUserOperations),
                                 cl(kUserOperationsList));                             // "UserOperations"
    // The subpicture mapping a new menu starts with: the user's menu default, chroma (1) or grayscale (0).
    addSingleChoiceInspPropertyNr(369, preferences.getMenuDefaultColorMapType() != 0 ? 1 : 0,
                                  cl(kOverlayEncodingList));                          // "OverlayEncoding"
    addStringInspPropertyNr(259, true, QString());                                     // "AccessURL"
    addStringInspPropertyNr(260, true, QString());                                     // "AccessName"
    yesNo(261, 0);                                                                     // "AccessEnabled"
    yesNo(474, 0);                                                                     // "isLayeredMenu"
    yesNo(530, 0);                                                                     // "isSingleFieldBG"
    yesNo(506, 1);                                                                     // "SimpleColorMapping"
    addStringInspPropertyNr(529, true, QString());                                     // "LastAppliedTemplate"

    // The transition and the audio folder come after the settings above.
    if ((m_Transition = DVDAddFixedChild<DVDMenuTransition>(*this, kTransitionName)))
        m_TransitionID = findChild(m_Transition);
    if (auto audio = DVDMenuAudioStreamArray::createMenuAudioStreamFolder(project, kAudioFolderName, this))
        if (createAndAddChildProperty(audio) != kNotFound)
            m_AudioStreamLanguageArray = audio.get();
    const auto resolutions = std::dynamic_pointer_cast<DVDResolutionCL>(cl(kResolutionList));
    m_ResolutionID = addDynSCInspPropertyNr(
        kResolutionNr, resolutions ? resolutions->getItemValue(resolutions->defaultIndex()) : 0,
        cl(kResolutionList)); // "Resolution"

    addUIntegerInspPropertyNr(499, packedColor(preferences.getMenuDefaultBackgroundColor())); // "MenuBackgroundColor"
    addFloatInspPropertyNr(478, 4.0f);    // "ShadowHeight"
    addFloatInspPropertyNr(480, 90.0f);   // "ShadowAzimuth"
    addFloatInspPropertyNr(481, 0.4f);    // "ShadowKa"
    addFloatInspPropertyNr(482, 60.0f);   // "ShadowElevation"
    addFloatInspPropertyNr(483, 3.0f);    // "ShadowSaturate"
    addFloatInspPropertyNr(479, 6.0f);    // "ShadowRadius"
    addFloatInspPropertyNr(520, 0.5f);    // "ShadowOpacity"
    addFloatInspPropertyNr(521, 0.3333f); // "ShadowAngle"
    addFloatInspPropertyNr(522, 5.0f);    // "ShadowOffset"
    addUIntegerInspPropertyNr(523, 0xFF000000u); // "ShadowColor"
    addDictionaryPropertyNr(517, QVariantMap()); // "TextDefault"
    addDictionaryPropertyNr(518, QVariantMap()); // "ButtonDefault"
    addDisplayConditionProperties();
    yesNo(561, 0); // "VTSItemLocked"
    for (int32_t n = 0; n < kMaxLanguages; ++n) {
        const uint32_t index = addDynSCInspPropertyNr(kFirstAssetNr + n, 0, cl(kBackgroundAssetList));
        if (n == 0)
            m_FirstAssetPropertyID = index;
    }
    for (int32_t n = 0; n < kMaxLanguages; ++n) {
        const uint32_t index = addDynSCInspPropertyNr(kFirstOverlayAssetNr + n, 0, cl(kOverlayAssetList));
        if (n == 0)
            m_FirstOverlayPropertyID = index;
    }

    if (project && disk) {
        uint32_t index = 0;
        m_ActualLanguageOID = DVDDiskInterface(*project).getCurrentLanguageAndIndex(&index);
        m_ActualLanguage = index;
    }
    enableBroadcastMessagesRecursive(false);
    recalcSize();
    initLanguageObserver();
    _initCompositeObjects();
    return true;
}

DVDMenu::~DVDMenu()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    m_modelObservers.clear();
}

QString DVDMenu::getBaseName() const
{
    return DVDObjectNameText("DefaultMenuName");
}

// ---- Children and lists ----

Tarnelobject* DVDMenu::childAt(uint32_t index) const
{
    return index == kNotFound ? nullptr : getChildObj(index);
}

DVDButtonArray* DVDMenu::getButtonArray() const
{
    return dynamic_cast<DVDButtonArray*>(childAt(m_ButtonFolderChildID));
}

DVDGuideArray* DVDMenu::getGuideArray() const
{
    return dynamic_cast<DVDGuideArray*>(childAt(m_GuidesChildID));
}

DVDColorPalette* DVDMenu::getPalette() const
{
    return dynamic_cast<DVDColorPalette*>(childAt(m_PaletteChildID));
}

DVDHighlightInfo* DVDMenu::getHighlightInfo() const
{
    return dynamic_cast<DVDHighlightInfo*>(childAt(m_HighlightInfoChildID));
}

DVDColorInfo* DVDMenu::getColorInfo() const
{
    return dynamic_cast<DVDColorInfo*>(childAt(m_ColorInfoChildID));
}

DVDMenuTransition* DVDMenu::getTransition() const
{
    return dynamic_cast<DVDMenuTransition*>(childAt(m_TransitionID));
}

std::shared_ptr<DVDChoiceList> DVDMenu::getButtonChoiceList() const
{
    const DVDButtonArray* folder = getButtonArray();
    return folder ? folder->getButtonChoiceList() : nullptr;
}

std::shared_ptr<DVDChoiceList> DVDMenu::getActualPictureLayerChoiceList() const
{
    return const_cast<DVDMenu*>(this)->getActualLayerCL();
}

std::shared_ptr<DVDChoiceList> DVDMenu::getOverlayPictureLayerChoiceList() const
{
    return const_cast<DVDMenu*>(this)->getOverlayLayerCL();
}

std::shared_ptr<DVDChoiceList> DVDMenu::getChoiceList(int32_t nr) const
{
    if (nr == kBackgroundLayerListNr)
        return getActualPictureLayerChoiceList();
    if (nr == kOverlayLayerListNr)
        return getOverlayPictureLayerChoiceList();
    return Tarnelobject::getChoiceList(nr);
}

// ---- Current pictures and display ----

uint64_t DVDMenu::valueAt(uint32_t index) const
{
    const DVDProperty* p = index == kNotFound ? nullptr : getProperty(kInspectList, index);
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

uint64_t DVDMenu::value(const char* pname) const
{
    const DVDProperty* p = getPropertyByNameC(kInspectList, pname);
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

uint64_t DVDMenu::getActualPictureAsset() const
{
    return valueAt(m_ActualAssetPropertyID);
}

uint64_t DVDMenu::getOverlayPictureAsset() const
{
    return valueAt(m_ActualOverlayPropertyID);
}

uint64_t DVDMenu::getDuration() const
{
    const DVDProperty* p = getPropertyByNameNr(kInspectList, kMotionDurationNr);
    return p && p->getPropertyType() == PROPERTYTYPE_DURATION ? p->currentValueForMessage().toULongLong() : 0;
}

bool DVDMenu::isLayeredMenu() const
{
    return value("isLayeredMenu") != 0;
}

bool DVDMenu::hasTransition(bool includeButtons) const
{
    if (valueAt(m_TransitionModeID) != 0)
        return true;
    if (!includeButtons)
        return false;
    const DVDButtonArray* folder = getButtonArray();
    for (uint32_t i = folder ? folder->getNumChildren() : 0; i-- > 0;) {
        const auto* b = dynamic_cast<const DVDButton*>(folder->getChildObj(i));
        const uint64_t mode = b ? b->getTransitionMode() : 0;
        if (mode != 0 && mode != 0xFFFFFF08u)
            return true;
    }
    return false;
}

uint32_t DVDMenu::numberOfBackgroundAssets() const
{
    uint32_t n = 0;
    for (int32_t i = 0; m_FirstAssetPropertyID != kNotFound && i < kMaxLanguages; ++i)
        if (isValidOID(valueAt(m_FirstAssetPropertyID + uint32_t(i))))
            ++n;
    return n;
}

Tarnelobject* DVDMenu::objectOf(DVDOID oid) const
{
    return isValidOID(oid) && getProject() ? getProject()->getObjectByID(oid) : nullptr;
}

DVDAsset* DVDMenu::assetOf(DVDOID oid) const
{
    return dynamic_cast<DVDAsset*>(objectOf(oid));
}

// ---- Validity ----

void DVDMenu::updateLocalValidity()
{
    setLocalValid(!getUsedMissingAssets(nullptr));
}

// ---- Messages ----

bool DVDMenu::handleDirectMessages(DVDMessage* message)
{
    if (!message)
        return false;
    const int32_t type = message->getMessageType();
    if (type != int32_t(kApplyThemeMessage) && type != int32_t(kApplyStyleMessage))
        return Tarnelobject::handleDirectMessages(message);
    // A theme: dictionary, policy, add new, delete old. A style: kind, dictionary, policy, add new,
    // delete old. The policy and the two flags may be left out (policy 2, add new, keep the old);
    // one undo step for the whole application; a message without its required values is consumed
    // without effect.
    auto valueIs = [message](uint16_t index, int32_t valueType) {
        return message->getCountValues() > index && message->getValueType(index) == valueType;
    };
    auto policyAt = [&](uint16_t index) { return valueIs(index, eDATATYPE_UINT32) ? message->getUInt32Value(index) : 2u; };
    auto flagAt = [&](uint16_t index, bool fallback) {
        return valueIs(index, eDATATYPE_BOOLEAN) ? message->getBoolValue(index) : fallback;
    };
    const DVDTrackUndoFrame frame(*this);
    if (type == int32_t(kApplyThemeMessage)) {
        if (valueIs(0, eDATATYPE_NSDICTIONARY))
            applyTheme(message->getNSDictionaryValue(0), policyAt(1), flagAt(2, true), flagAt(3, false));
    } else if (valueIs(0, eDATATYPE_UINT32) && valueIs(1, eDATATYPE_NSDICTIONARY)) {
        applyStyle(message->getNSDictionaryValue(1), int32_t(message->getUInt32Value(0)), policyAt(2), flagAt(3, true),
                   flagAt(4, false));
    }
    return true;
}

// ---- Property changes ----

bool DVDMenu::changeProperty(DVDProperty* property, DVDMessage* message)
{
    if (!property || !message)
        return false;
    DVDProject* project = getProject();
    const int32_t nr = property->getPropertyNameNumber();

    // A motion shorter than one VOBU is raised to one; zero stays a still menu.
    DVDMessagePtr raised;
    if (nr == kMotionDurationNr && project && message->getCountValues() >= 2 &&
        message->getValueType(1) == eDATATYPE_UINT64) {
        const uint64_t requested = message->getUInt64Value(1);
        const uint64_t minimum = DVDDiskInterface(*project).getDVDMinVOBUTime();
        if (requested != 0 && requested < minimum) {
            raised = DVDMessage::createDVDMessage(message->getMessageType(), message->getMessageSource(),
                                                  message->getMessageTarget(), message->getCauseMessage());
            raised->appendNSStringValue(QStringLiteral("MotionDuration"));
            raised->appendUInt64Value(minimum);
            message = raised.get();
        }
    }

    DVDProperty* remapped = _hackHackHackRemapProperty(property);
    if (mPropertyChangeDelegates)
        mPropertyChangeDelegates->propertyWillChange(remapped);
    const bool changed = Tarnelobject::changeProperty(property, message);

    // Mirroring between the actual language's properties and its slots.
    const bool replaying = !project || project->isUndoingRedoingOrLoading();
    if (m_ActualLanguage < uint32_t(kMaxLanguages) && !replaying && !mfreezeActualLanguage &&
        m_FirstAssetPropertyID != kNotFound && m_FirstOverlayPropertyID != kNotFound) {
        const uint32_t index = property->getPropertyID();
        const uint32_t assetSlot = m_FirstAssetPropertyID + m_ActualLanguage;
        const uint32_t overlaySlot = m_FirstOverlayPropertyID + m_ActualLanguage;
        if (getProperty(kInspectList, index) == property) {
            if (index == m_ActualAssetPropertyID)
                setChoicePropertyValueDirect(assetSlot, valueAt(index), true);
            else if (index == m_ActualOverlayPropertyID)
                setChoicePropertyValueDirect(overlaySlot, valueAt(index), true);
            else if (index == assetSlot)
                setChoicePropertyValueDirect(m_ActualAssetPropertyID, valueAt(index), true);
            else if (index == overlaySlot)
                setChoicePropertyValueDirect(m_ActualOverlayPropertyID, valueAt(index), true);
        }
    }

    if (!project || !project->isPostProcessing()) {
        if (nr == kTransitionModeNr)
            recalcSize_recalcChildren(true);
        else
            recalcSize();
    }
    if (!changed)
        return false;
    if (mPropertyChangeDelegates)
        mPropertyChangeDelegates->propertyDidChange(remapped);
    if (property->getPropertyID() == getNameId() && getProperty(kInspectList, getNameId()) == property)
        nameHasChanged();

    if (nr == kAssetNr && !replaying && !isLayeredMenu() && !project->isApplyingTemplate())
        _adjustDuration(assetOf(getActualPictureAsset()));
    if (project && !project->isLoading() && !project->isPostProcessing() && _isRelatedToRenderedState(nr))
        evaluateRenderedState();
    return true;
}

DVDProperty* DVDMenu::_hackHackHackRemapProperty(DVDProperty* property) const
{
    if (!property || m_ActualLanguage >= uint32_t(kMaxLanguages))
        return property;
    const int32_t nr = property->getPropertyNameNumber();
    if (nr == kAssetNr && m_FirstAssetPropertyID != kNotFound)
        return getProperty(kInspectList, m_FirstAssetPropertyID + m_ActualLanguage);
    if (nr == kOverlayPictureNr && m_FirstOverlayPropertyID != kNotFound)
        return getProperty(kInspectList, m_FirstOverlayPropertyID + m_ActualLanguage);
    return property;
}

void DVDMenu::nameHasChanged()
{
    DVDConnectionList* connections = getProject() ? getProject()->getDVDConnectionList() : nullptr;
    const DVDButtonArray* folder = getButtonArray();
    if (!connections || !folder)
        return;
    for (uint32_t i = 0; i < folder->getNumChildren(); ++i)
        if (const Tarnelobject* b = folder->getChildObj(i))
            connections->targetNameChanged(b->getID());
}

void DVDMenu::recalcSize_recalcParent(bool recalcParent)
{
    if (getIsBroadcastDisabled())
        return;
    // The title set holding the menu hears the size broadcast and recounts its menu domain.
    const uint64_t size = getSizeForInterface();
    if (size != getSize())
        setSize(size, recalcParent);
}

void DVDMenu::recalcDuration_recalcParent(bool recalcParent)
{
    Tarnelobject::recalcDuration_recalcParent(recalcParent);
    recalcMaxDuration();
}

// ---- Life cycle ----

void DVDMenu::_initPropertyChangeDelegates()
{
    if (mPropertyChangeDelegates)
        return;
    mPropertyChangeDelegates = std::make_unique<DVDPropertyChangeDelegates>();
    DVDProject* project = getProject();
    for (int32_t n = 0; n < kMaxLanguages; ++n) {
        mPropertyChangeDelegates->addDelegate(
            std::make_shared<DVDPropertyTracker_NotifyAssetModified>(this, project, kFirstAssetNr + n));
        mPropertyChangeDelegates->addDelegate(std::make_shared<DVDAdjustMenuDuration>(this, project, kFirstAssetNr + n));
        mPropertyChangeDelegates->addDelegate(
            std::make_shared<DVDPropertyTracker_NotifyAssetModified>(this, project, kFirstOverlayAssetNr + n));
    }
    mPropertyChangeDelegates->addDelegate(std::make_shared<DVDPropertyTracker_VideoTitleSet>(this, project));
    mPropertyChangeDelegates->addDelegate(std::make_shared<DVDPropertyTracker_Resolution>(this, project));
    mPropertyChangeDelegates->addDelegate(std::make_shared<DVDPropertyTracker_GPRMUsage>(this, project));
    mPropertyChangeDelegates->addDelegate(std::make_shared<DVDPropertyTracker_EnableBackgroundLayers>(this, project));
    mPropertyChangeDelegates->addDelegate(std::make_shared<DVDPropertyTracker_ResolutionFromAsset>(this, project));
}

void DVDMenu::_lockGPRMUsage()
{
    DVDPropertyTracker_GPRMUsage(this, getProject())._lockGPRMUsage();
}

void DVDMenu::_releaseGPRMUsage()
{
    DVDPropertyTracker_GPRMUsage(this, getProject())._releaseGPRMUsage();
}

void DVDMenu::_postAttach(Tarnelobject* parent)
{
    Tarnelobject::_postAttach(parent);
    initLanguageObserver();
    if (getProject() && !getProject()->isLoadingOrImporting())
        _initPropertyChangeDelegates();
    _observeAllLanguageStreams();
    _lockGPRMUsage();
    DVDVideoTitleSetArray::assignToVTS(this);
}

void DVDMenu::_preDetach(Tarnelobject* parent)
{
    _releaseGPRMUsage();
    DVDVideoTitleSetArray::dismissFromVTS(this);
    Tarnelobject::_preDetach(parent);
}

void DVDMenu::unRegister()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    m_modelObservers.clear();
    m_ObservedStreams.clear();
    m_LanguageObserversRegistered = false;
    Tarnelobject::unRegister();
}

bool DVDMenu::postProcess()
{
    const bool ok = Tarnelobject::postProcess();
    // A menu read from a file was made while its disc was being built: observe that disc's
    // languages and take its current language.
    initLanguageObserver();
    if (getProject() && getProject()->getDisk()) {
        uint32_t index = 0;
        m_ActualLanguageOID = DVDDiskInterface(*getProject()).getCurrentLanguageAndIndex(&index);
        m_ActualLanguage = index;
    }
    _postProcess_EnsureLanguagesExist();
    _initPropertyChangeDelegates();
    if (m_Transition)
        m_Transition->fixInvalidTransition();
    _lockGPRMUsage();
    _initializeRenderedState();
    return ok;
}

// ---- Saving and archiving ----

bool DVDMenu::skipProperty(const DVDProperty* property) const
{
    if (!property)
        return Tarnelobject::skipProperty(property);
    const int32_t nr = property->getPropertyNameNumber();
    int32_t slot = -1;
    if (nr >= kFirstAssetNr && nr < kFirstAssetNr + kMaxLanguages)
        slot = nr - kFirstAssetNr;
    else if (nr >= kFirstOverlayAssetNr && nr < kFirstOverlayAssetNr + kMaxLanguages)
        slot = nr - kFirstOverlayAssetNr;
    if (slot >= 0)
        return uint32_t(slot) >= languageCount();
    return Tarnelobject::skipProperty(property);
}

void DVDMenu::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    // The children travel in the base record and are found again by name.
    Tarnelobject::encodeWithCoder(coder);
    m_MenuEncodingPathSavedFlag = true;
}

void DVDMenu::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    disableBroadcastMessagesRecursive(false);
    Tarnelobject::initWithCoder(coder);
    if (getProject() && getProject()->getDisk()) {
        initLanguageObserver();
        uint32_t index = 0;
        m_ActualLanguageOID = DVDDiskInterface(*getProject()).getCurrentLanguageAndIndex(&index);
        m_ActualLanguage = index;
    }
    mNowApplyingThisTheme = nullptr;
    initMembers();
    _initCompositeObjects();
    m_MenuEncodingPathSavedFlag = true;
    enableBroadcastMessagesRecursive(false);
    recalcSize();
}

void DVDMenu::initMembers()
{
    auto byName = [this](const char* pname) { return findPropertyByNameNS(kInspectList, QString::fromLatin1(pname)); };
    m_DurationPropertyID = byName("MenuTimeout");
    m_LayersAVPropertyID = byName("Layers(AlwaysVisible)");
    m_LayerPropertyID = byName("Layer");
    m_ActualAssetPropertyID = byName("Asset");
    m_FirstAssetPropertyID = byName("Asset0");
    m_ActualOverlayPropertyID = byName("OverlayPicture");
    m_FirstOverlayPropertyID = byName("OverlayAsset0");
    m_TransitionModeID = byName("TransitionMode");
    m_EncodedMenuFilenameId = byName("EncodedMenuFile");
    m_IsMenuEncodedId = byName("IsMenuEncoded");
    m_EncodedOverlayFilenameId = byName("EncodedOverlayFile");
    m_IsOverlayEncodedId = byName("IsOverlayEncoded");
    m_MenuMotionDurationID = byName("MotionDuration");
    m_ResolutionID = byName("Resolution");
    m_DisplayModeID = byName("DisplayMode");
    m_PaletteChildID = findChildByName(kPaletteName);
    m_ColorInfoChildID = findChildByName(kColorInfoName);
    m_HighlightInfoChildID = findChildByName(kHighlightInfoName);
    m_PreconditionChildID = findChildByName(kPreconditionName);
    m_ViewInfoChildID = findChildByName(kViewInfoName);
    m_ButtonFolderChildID = findChildByName(kButtonFolderName);
    m_GuidesChildID = findChildByName(kGuideFolderName);
    m_TransitionID = findChildByName(kTransitionName);
    m_Transition = getTransition();
    m_AudioStreamLanguageArray = DVDFixedChildNamed<DVDMenuAudioStreamArray>(*this, kAudioFolderName);
    if (!m_AudioStreamLanguageArray)
        DVDModelAssertText("[audioFolder isKindOfClass:[DVDMenuAudioStreamArray class]]", kDVDMenuSource);
}

// ---- Menu folder ----

std::shared_ptr<DVDMenuArray> DVDMenuArray::createMenusFolder(DVDProject* project, const QString& name,
                                                              Tarnelobject* parent)
{
    auto folder = std::make_shared<DVDMenuArray>();
    return folder->init(project, name, parent) ? folder : nullptr;
}

bool DVDMenuArray::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!TarnelobjectArray::init(project, name, parent, eDVDMenu_CLASSID, getClassNameOfClassWithID(eDVDMenu_CLASSID),
                                 false, true))
        return false;
    enableBroadcastMessagesRecursive(false);
    return true;
}

DVDMenu* DVDMenuArray::getChildMenu(uint32_t index) const
{
    return index < getNumChildren() ? dynamic_cast<DVDMenu*>(getChildObj(index)) : nullptr;
}

bool DVDMenuArray::roomForMenus(uint32_t adding) const
{
    const auto* disk = dynamic_cast<const DVDDisk*>(getParentOfType(eDVDDisk_CLASSID));
    if (!disk || disk->getDVDMenuArray() != this)
        return true;
    const bool hd = disk->getDVDStandardVersion() == 2;
    return DVDRoomWithin(getNumChildren() + adding, hd ? kMaxMenusHD : kMaxMenusDVDVideo,
                         hd ? "MaxNumberMenusHD" : "MaxNumberMenusDVDVideo");
}

std::shared_ptr<Tarnelobject> DVDMenuArray::createChild(DVDMessage*)
{
    if (!roomForMenus(1))
        return nullptr;
    return DVDMenu::createMenu(getProject(), DVDObjectNameText("DefaultMenuName"), this, false);
}

uint32_t DVDMenuArray::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                                      QPointF offset)
{
    // Undo and redo put back what was there; a new, duplicated or pasted menu must fit.
    if (!child || (!(getProject() && (getProject()->isUndoingOrRedoing() || getProject()->isLoading())) &&
                   !roomForMenus(1)))
        return kNotFound;
    if (getProject())
        getProject()->triggerTargetChange(kMenuTargetChangeType);
    return TarnelobjectArray::createAndAddChildPropertyAtPos(pos, child, offset);
}

void DVDMenuArray::childChanged(int32_t classID)
{
    if (getProject())
        getProject()->triggerTargetChange(kMenuTargetChangeType);
    TarnelobjectArray::childChanged(classID);
}

void DVDMenuArray::deleteEncodedMaterialForNotSavedMenus()
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (DVDMenu* menu = getChildMenu(i); menu && (menu->isLocalDirty() || !menu->isEncodingPathSaved()))
            menu->deleteEncodedMaterial();
}

void DVDRegisterMenuArchiveClasses()
{
    DVDRegisterDataObjectArchiveClass<DVDMenu>(QStringLiteral("DVDMenu"));
    DVDRegisterDataObjectArchiveClass<DVDMenuArray>(QStringLiteral("DVDMenuArray"));
    DVDRegisterDataObjectArchiveClass<DVDMenuAudioStreamArray>(QStringLiteral("DVDMenuAudioStreamArray"));
    DVDRegisterGuideArchiveClasses();
}
