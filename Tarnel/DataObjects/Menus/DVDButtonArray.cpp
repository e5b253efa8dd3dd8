#include "DataObjects/Menus/DVDButtonArray.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetHierarchicalChoiceLists.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDObjectChoiceLists.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Tracks/DVDClipRoles.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/MainThread.h"

namespace {
const char* const kDVDButtonArraySource = "DataObjects/DVDButtonArray";
constexpr int32_t kDVDButtonArrayNotSetList = 1;
constexpr int32_t kNumPadList = 113;
constexpr int32_t kDefaultButtonNr = 29;
constexpr int32_t kButtonsChangedTargetType = 1;
// Menus and tracks keep their shape as a display mode; the limits go by aspect code.
constexpr int32_t kAspectOfDisplayMode[4] = {0, 2, 1, 3};
const char* const kAspectNames[4] = {"4:3", "16:9Letterbox", "16:9PanScan", "16:9PanScanLetterbox"};
} // namespace

std::shared_ptr<DVDButtonArray> DVDButtonArray::createButtonFolder(DVDProject* project, const QString& name,
                                                                   Tarnelobject* parent)
{
    auto folder = std::make_shared<DVDButtonArray>();
    return folder->init(project, name, parent) ? folder : nullptr;
}

bool DVDButtonArray::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!TarnelobjectArray::init(project, name, parent, eDVDButton_CLASSID,
                                 getClassNameOfClassWithID(eDVDButton_CLASSID), false, true))
        return false;
    disableBroadcastMessagesRecursive(false);
    m_NumButtons = -1;
    m_RealButtons.clear();
    addUIntegerInspPropertyNr(27, 0); // "ButtonOffset"
    addDynSCInspPropertyNr(28, 0, getButtonNumberChoiceList()); // "NumPadEnabled"
    m_DefaultButtonID = addDynSCInspPropertyNr(kDefaultButtonNr, 0, getButtonChoiceListNS()); // "ArrayDefaultButton"
    enableBroadcastMessagesRecursive(false);
    return true;
}

DVDButtonArray::~DVDButtonArray()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
}

void DVDButtonArray::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    TarnelobjectArray::initWithCoder(coder);
    m_ButtonChoiceList.reset();
    m_ButtonCompChoiceList.reset();
    m_NumPadEnabledButtonsChoiceList.reset();
    m_DefaultButtonID = findPropertyByNameNr(kInspectList, kDefaultButtonNr);
    clearRealButtonCache();
}

void DVDButtonArray::performInUndoGroupAtEndOfTurn(DVDProject* project, std::function<void()> work,
                                                   const void* target)
{
    auto& queue = Platform::EndOfTurnQueue::instance();
    queue.perform(std::move(work), DVDButton::kNavigationOrder, target);
    DVDUndoManager* undo = project ? project->getUndoManager() : nullptr;
    KorrelUndoManager* korrel = undo ? undo->getKorrelUndoManager() : nullptr;
    if (!korrel)
        return;
    korrel->beginUndoGrouping();
    // The end belongs to the undo manager, not to the object that scheduled it: it runs even when that
    // object is gone by then.
    queue.perform(
        [owner = std::weak_ptr<DVDUndoManager>(undo->weak_from_this()), korrel] {
            if (auto alive = owner.lock(); alive && korrel->groupingLevel() > 0)
                korrel->endUndoGrouping();
        },
        DVDButton::kCloseUndoGroupOrder);
}

// ---- Children ----

std::shared_ptr<Tarnelobject> DVDButtonArray::createChild(DVDMessage*)
{
    return DVDButton::createButton(getProject(), DVDObjectNameText("DefaultButtonName"), this);
}

std::shared_ptr<DVDButton> DVDButtonArray::createDVDButtonChild()
{
    return _okToAddButton() ? std::static_pointer_cast<DVDButton>(createChild(nullptr)) : nullptr;
}

std::shared_ptr<DVDButton> DVDButtonArray::createTextChild()
{
    return DVDButton::createTextField(getProject(), DVDObjectNameText("DefaultTextName"), this);
}

std::shared_ptr<DVDButton> DVDButtonArray::createDropZoneChild()
{
    return DVDButton::createDropZone(getProject(), DVDObjectNameText("DefaultDropZoneName"), this);
}

bool DVDButtonArray::autoNavigationWanted() const
{
    return VEZIUserPreferences().getMenuAutoAssignNavigation();
}

uint32_t DVDButtonArray::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                                        QPointF offset)
{
    if (auto* button = dynamic_cast<DVDButton*>(child.get()))
        button->moveButtonOriginByOffset(offset);
    return createAndAddChildPropertyAtPos(pos, child);
}

uint32_t DVDButtonArray::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child)
{
    clearRealButtonCache();
    DVDProject* project = getProject();
    if (project)
        project->triggerTargetChange(kButtonsChangedTargetType);
    const auto* button = dynamic_cast<const DVDButton*>(child.get());
    const bool real = button && button->isDVDButton();
    if (real && project && !project->isLoading() && !_okToAddButton())
        return kNotFound;
    // A marker's buttons are highlights over the video: nothing else belongs there.
    if (!real && getParent() && getParent()->getClassID() == eDVDMarker_CLASSID)
        return kNotFound;
    const uint32_t result = Tarnelobject::createAndAddChildPropertyAtPos(pos, child);
    if (project && !project->isUndoingRedoingOrLoading() && !project->isDuplicating() &&
        !project->isApplyingTemplate() && autoNavigationWanted())
        autoAssignNavigation();
    return result;
}

void DVDButtonArray::childChanged(int32_t classID)
{
    clearRealButtonCache();
    if (DVDProject* project = getProject())
        project->triggerTargetChange(kButtonsChangedTargetType);
    TarnelobjectArray::childChanged(classID);
    const DVDProject* project = getProject();
    if (project && !project->isUndoingRedoingOrLoading() && autoNavigationWanted())
        autoAssignNavigation();
    // A removed button may have been what made its menu rendered.
    if (auto* menu = dynamic_cast<DVDMenu*>(getParent()))
        menu->evaluateRenderedState();
}

bool DVDButtonArray::postProcess()
{
    const bool ok = TarnelobjectArray::postProcess();
    clearRealButtonCache();
    return ok;
}

void DVDButtonArray::duplicateChildrenToObject(Tarnelobject* copy)
{
    TarnelobjectArray::duplicateChildrenToObject(copy);
    if (!copy)
        return;
    // Links are copied once every target exists in the copy.
    if (auto* copyFolder = dynamic_cast<DVDButtonArray*>(copy))
        copyFolder->clearRealButtonCache();
    for (uint32_t i = 0; i < copy->getNumChildren() && i < getNumChildren(); ++i)
        if (const auto* button = dynamic_cast<const DVDButton*>(getChildObj(i)))
            button->copyNavigationPropertyValuesToObject(copy->getChildObj(i));
}

void DVDButtonArray::copyPropertyValuesToObject(Tarnelobject* target, int recursion)
{
    if (!target || !getInspectProperties())
        return;
    copyInspectValuesTo(target, kDefaultButtonNr);
    if (recursion > 0)
        copyPropertyValuesOfChildren(target, recursion);
}

// ---- Counting, limit and cache ----

std::vector<DVDButton*> DVDButtonArray::buttons() const
{
    std::vector<DVDButton*> all;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (auto* b = dynamic_cast<DVDButton*>(getChildObj(i)))
            all.push_back(b);
    return all;
}

uint32_t DVDButtonArray::getNumDVDButtons() const
{
    uint32_t n = 0;
    for (const DVDButton* b : buttons())
        n += b->isDVDButton() ? 1 : 0;
    return n;
}

std::optional<uint16_t> DVDButtonArray::buttonLimit(int32_t* aspectCode) const
{
    const Tarnelobject* owner = getParent();
    if (!owner || !getProject() || !getProject()->getDisk())
        return std::nullopt;
    int32_t aspect = 0;
    if (owner->getClassID() == eDVDMenu_CLASSID) {
        const DVDProperty* mode = owner->getPropertyByNameC(kInspectList, "DisplayMode");
        const uint64_t m = mode ? mode->currentValueForMessage().toULongLong() : 0;
        aspect = m < 4 ? kAspectOfDisplayMode[m] : 0;
    } else if (owner->getClassID() == eDVDMarker_CLASSID) {
        const auto* track = dynamic_cast<const DVDClipTrackP*>(owner->getParentOfType(eDVDTrack_CLASSID));
        if (!track) {
            DVDModelAssertText("spec", kDVDButtonArraySource);
            return uint16_t(0);
        }
        aspect = track->getDisplayAspectRatio();
    } else {
        return std::nullopt;
    }
    if (aspectCode)
        *aspectCode = aspect;
    const DVDStandard* standard = DVDDiskInterface(*getProject()).getDVDStandard();
    return standard ? standard->maxButtonCountForAspectRatio(aspect) : uint16_t(0);
}

bool DVDButtonArray::_okToAddButton() const
{
    int32_t aspect = -1;
    const std::optional<uint16_t> limit = buttonLimit(&aspect);
    if (!limit || getNumDVDButtons() < *limit)
        return true;
    const bool menu = getParent() && getParent()->getClassID() == eDVDMenu_CLASSID;
    const QString format = DVDErrorMessageText(menu ? "TooManyMenuButtons" : "TooManyMarkerButtons");
    const QString aspectName = aspect >= 0 && aspect < 4 ? DVDErrorMessageText(kAspectNames[aspect]) : QString();
    DVDErrorContext::currentErrorContext().recordError(DVDError::errorWithFormat(format, aspectName, int(*limit)));
    return false;
}

uint32_t DVDButtonArray::numOfRealButtons() const
{
    if (m_NumButtons >= 0 && size_t(m_NumButtons) == m_RealButtons.size())
        return uint32_t(m_NumButtons);
    m_RealButtons.clear();
    for (DVDButton* b : buttons())
        if (b->isDVDButton())
            m_RealButtons.push_back(b);
    m_NumButtons = int32_t(m_RealButtons.size());
    return uint32_t(m_NumButtons);
}

Tarnelobject* DVDButtonArray::getNthRealButtons(uint32_t n) const
{
    if (n >= numOfRealButtons())
        return nullptr;
    // A cache that missed a change of the children is rebuilt rather than trusted.
    if (findChild(m_RealButtons[n]) == kNotFound) {
        clearRealButtonCache();
        return n < numOfRealButtons() ? m_RealButtons[n] : nullptr;
    }
    return m_RealButtons[n];
}

void DVDButtonArray::clearRealButtonCache() const
{
    m_NumButtons = -1;
    m_RealButtons.clear();
}

std::vector<DVDOID> DVDButtonArray::getListOfSelectedButtons() const
{
    std::vector<DVDOID> ids;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const Tarnelobject* child = getChildObj(i); child && child->isSelected())
            ids.push_back(child->getID());
    return ids;
}

DVDOID DVDButtonArray::getDefaultButton() const
{
    return getChoicePropertyValue(m_DefaultButtonID);
}

// ---- Choice lists ----

std::shared_ptr<DVDChoiceList> DVDButtonArray::getButtonChoiceList() const
{
    if (!m_ButtonChoiceList) {
        m_ButtonChoiceList = std::make_shared<DVDButtonHCL>(const_cast<DVDButtonArray*>(this));
        m_ButtonChoiceList->setDefaultListNr(kButtonListNr);
    }
    return m_ButtonChoiceList;
}

std::shared_ptr<DVDChoiceList> DVDButtonArray::getButtonChoiceListNS() const
{
    if (!m_ButtonCompChoiceList) {
        auto buttons = std::make_shared<DVDButtonCL>(const_cast<DVDButtonArray*>(this));
        buttons->setDefaultListNr(10000);
        m_ButtonCompChoiceList = DVDCompChoiceList::create({Tarnelobject::getChoiceList(kDVDButtonArrayNotSetList), buttons}, true);
        m_ButtonCompChoiceList->setDefaultListNr(kNavigationListNr);
    }
    return m_ButtonCompChoiceList;
}

std::shared_ptr<DVDChoiceList> DVDButtonArray::getButtonNumberChoiceList() const
{
    if (!m_NumPadEnabledButtonsChoiceList) {
        auto buttons = std::make_shared<DVDButtonCL>(const_cast<DVDButtonArray*>(this));
        buttons->setUseShortNames(true);
        buttons->setDefaultListNr(10009);
        m_NumPadEnabledButtonsChoiceList =
            DVDCompChoiceList::create({Tarnelobject::getChoiceList(kNumPadList), buttons}, true);
        m_NumPadEnabledButtonsChoiceList->setDefaultListNr(kNumPadListNr);
    }
    return m_NumPadEnabledButtonsChoiceList;
}

std::shared_ptr<DVDChoiceList> DVDButtonArray::getChoiceList(int32_t nr) const
{
    switch (nr) {
    case kNavigationListNr: return getButtonChoiceListNS();
    case kNumPadListNr: return getButtonNumberChoiceList();
    default: return TarnelobjectArray::getChoiceList(nr);
    }
}

std::shared_ptr<DVDChoiceList> DVDButtonArray::createRelativeButtonChoiceList(DVDButton* button) const
{
    return std::make_shared<DVDRelativeButtonCL>(const_cast<DVDButtonArray*>(this), button);
}

// ---- Durations ----

uint64_t DVDButtonArray::getLongestButtonAssetDuration() const
{
    uint64_t longest = 0;
    for (const DVDButton* b : buttons()) {
        const DVDOID asset = b->getContentAsset();
        if (!isValidOID(asset) || !getProject())
            continue;
        if (auto* a = dynamic_cast<DVDAsset*>(getProject()->getObjectByID(asset)))
            longest = std::max(longest, a->getAssetDuration());
    }
    return longest;
}

void DVDButtonArray::recalcDuration_recalcParent(bool recalcParent)
{
    setDuration(getLongestButtonAssetDuration());
    if (recalcParent && getParent())
        getParent()->recalcDuration_recalcParent(true);
}

// ---- Messages ----

std::shared_ptr<DVDButton> DVDButtonArray::createKind(bool text, bool dropZone)
{
    return text ? createTextChild() : dropZone ? createDropZoneChild() : createDVDButtonChild();
}

bool DVDButtonArray::handleDirectMessages(DVDMessage* m)
{
    if (!m || m->isBroadcastMessage())
        return TarnelobjectArray::handleDirectMessages(m);
    switch (m->getMessageType()) {
    case kAutoNavigationMessage: {
        if (m->getCountValues() < 2)
            return false;
        auto pattern = [m](uint16_t i) { return m->getValueType(i) == eDATATYPE_UINT32 ? int32_t(m->getUInt32Value(i)) : 0; };
        autoAssignNavigationWithHorzPattern(pattern(0), pattern(1));
        m->setReceived();
        m->setProcessed();
        return true;
    }
    case kNewDropZoneMessage:
    case kNewTextMessage:
    case kNewButtonMessage: {
        auto child = createKind(m->getMessageType() == kNewTextMessage, m->getMessageType() == kNewDropZoneMessage);
        if (child && addCreatedChild(child) != kNotFound)
            m->appendUInt64Value(child->getID());
        return true;
    }
    case kSpaceEqualVerticalMessage: alignSpaceEqualVertical(true); return true;
    case kSpaceEqualHorizontalMessage: alignSpaceEqualHorizontal(true); return true;
    default:
        if (const auto type = uint32_t(m->getMessageType()); type >= kAlignLeftMessage && type <= kMakeSameSizeMessage)
            return handleAlignmentMessage(m);
        return TarnelobjectArray::handleDirectMessages(m);
    }
}

bool DVDButtonArray::handleAlignmentMessage(DVDMessage* m)
{
    if (m->getCountValues() < 1)
        return false;
    uint32_t pos = kNotFound;
    if (m->getValueType(0) == eDATATYPE_UINT32)
        pos = m->getUInt32Value(0);
    else if (m->getValueType(0) == eDATATYPE_UINT64)
        pos = findChildByOID(m->getUInt64Value(0));
    if (pos == kNotFound || pos >= getNumChildren())
        return false;
    switch (m->getMessageType()) {
    case kAlignLeftMessage: alignLeft_ToButton(pos, true); break;
    case kAlignRightMessage: alignRight_ToButton(pos, true); break;
    case kAlignVertCenterMessage: alignVertCenter_ToButton(pos, true); break;
    case kAlignTopMessage: alignTop_ToButton(pos, true); break;
    case kAlignBottomMessage: alignBottom_ToButton(pos, true); break;
    case kAlignHorzCenterMessage: alignHorzCenter_ToButton(pos, true); break;
    case kMakeSameSizeMessage: makeSameSize_likeButton(pos, true); break;
    default: return false;
    }
    return true;
}

void DVDRegisterButtonArchiveClasses()
{
    DVDRegisterDataObjectArchiveClass<DVDButton>(QStringLiteral("DVDButton"));
    DVDRegisterDataObjectArchiveClass<DVDButtonArray>(QStringLiteral("DVDButtonArray"));
}
