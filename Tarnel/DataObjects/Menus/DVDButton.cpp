#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/DVDChoiceListNumbers.h"
#include "DataObjects/Menus/DVDButtonTheme.h"
#include "DataObjects/Menus/DVDStyleSettingSupport.h"

#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDButtonParent.h"
#include "DataObjects/Menus/DVDFixedChildren.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/MainThread.h"

namespace {
const char* const kDVDButtonSource = "DataObjects/DVDButton";

// Project lists.
constexpr int32_t kNotSetList = 1;
constexpr int32_t kSubtitleOnOffList = 4;
constexpr int32_t kSelectionTypeList = 13;
constexpr int32_t kTargetOrResumeList = 36;
constexpr int32_t kContentAssetList = 46;
constexpr int32_t kButtonTransitionModeList = 49;
constexpr int32_t kAudioStreamList = 57;
constexpr int32_t kSubtitleStreamList = 58;
constexpr int32_t kAngleList = 59;
constexpr int32_t kTextboxAlignmentList = 65;
constexpr int32_t kShapeList = 98;
constexpr int32_t kHighlightColorCodeList = 104;
// The button's own list numbers.
constexpr int32_t kRelativeButtonListNr = 10003;
constexpr int32_t kPictureLayerListNr = 10004;
constexpr int32_t kNavigationListNr = 10006;

constexpr int32_t kRectNr = 269;
constexpr int32_t kJumpNr = 82;
constexpr int32_t kNavUpNr = 156, kNavDownNr = 65, kNavLeftNr = 96, kNavRightNr = 113;
constexpr int32_t kShapeNr = 26;
// The numbers that styles write and capture too.
using DVDStyleSettingSupport::kContentAssetNr;
using DVDStyleSettingSupport::kContentOffsetNr;
using DVDStyleSettingSupport::kStartFrameNr;
using DVDStyleSettingSupport::kTextboxAlignmentNr;
using DVDStyleSettingSupport::kTextInHighlightNr;
using DVDStyleSettingSupport::kTextNr;
using DVDStyleSettingSupport::kTextPositionNr;
constexpr int32_t kTransitionModeNr = 544;
constexpr int32_t kIsTextOnlyNr = 498;
constexpr int32_t kIsDropZoneNr = 505;
constexpr int32_t kFirstTextNr = 446;

constexpr uint64_t kSameAsMenu = 0xFFFFFF08u;
constexpr uint64_t kPatternColorCode = 2;

const char* defaultNameKey(bool dropZone, bool textObject)
{
    return dropZone ? "DefaultDropZoneName" : textObject ? "DefaultTextName" : "DefaultButtonName";
}
} // namespace

// ---- Construction ----

std::shared_ptr<DVDButton> DVDButton::createButton(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    auto b = std::make_shared<DVDButton>();
    return b->initIntern(project, name, parent, 0, QString(), QString(), 0, 0, 100, 100, 0, false, false) ? b : nullptr;
}

std::shared_ptr<DVDButton> DVDButton::createTextField(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    auto b = std::make_shared<DVDButton>();
    return b->initIntern(project, name, parent, 0, QString(), QString(), 0, 0, 8, 8, 0, true, false) ? b : nullptr;
}

std::shared_ptr<DVDButton> DVDButton::createDropZone(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    auto b = std::make_shared<DVDButton>();
    return b->initIntern(project, name, parent, 0, QString(), QString(), 0, 0, 100, 100, 0, false, true) ? b : nullptr;
}

std::shared_ptr<DVDButton> DVDButton::createNimbrelButton(DVDProject* project, Tarnelobject* parent,
                                                          int32_t buttonType, const QString& buttName,
                                                          const QString& shapeName, int32_t top, int32_t left,
                                                          int32_t bottom, int32_t right, int32_t rendererID,
                                                          uint64_t jumpTo)
{
    (void)rendererID;
    auto b = std::make_shared<DVDButton>();
    return b->initIntern(project, QStringLiteral("Button"), parent, buttonType, buttName, shapeName, top, left, bottom,
                         right, jumpTo, false, false)
               ? b
               : nullptr;
}

bool DVDButton::initIntern(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t buttonType,
                           const QString& buttName, const QString& shapeName, int32_t top, int32_t left,
                           int32_t bottom, int32_t right, uint64_t jumpTo, bool textField, bool dropZone)
{
    // Until the kind properties exist their index fields answer the kind.
    m_IsTextOnlyPropertyID = textField ? 1 : 0;
    m_IsDropZonePropertyID = dropZone ? 1 : 0;
    if (!Tarnelobject::init(project, name.isEmpty() ? getBaseName() : name, parent, true, true))
        return false;
    disableBroadcastMessagesRecursive(false);
    mfreezeActualLanguage = false;
    mButtonParent = DVDGetButtonParent(parent);
    // Edges in pixels; width and height are distances, whichever way round the edges come.
    const QRectF pixels(left, top, std::abs(double(right) - left), std::abs(double(top) - bottom));
    addProperties(_unitRectFromPixelRect(pixels), buttonType, buttName, shapeName, jumpTo, textField, dropZone);
    _setAttributedStringAllignment(kTextBottom);
    applyMenuStyle();
    setLanguageFields();
    enableBroadcastMessagesRecursive(false);
    recalcSize();
    return true;
}

void DVDButton::applyMenuStyle()
{
    // A loaded object brings its own look; a drop zone takes no style when it is made.
    auto* menu = dynamic_cast<DVDMenu*>(getButtonParentObject());
    if (!menu || isDropZone() || (getProject() && getProject()->isLoading()))
        return;
    if (const std::shared_ptr<QAVStyle> style = isTextOnlyButton() ? menu->getTextStyle() : menu->getButtonStyle())
        style->applyToButton(this);
}

void DVDButton::addProperties(const QRectF& unitRect, int32_t buttonType, const QString& buttName,
                              const QString& shapeName, uint64_t jumpTo, bool textField, bool dropZone)
{
    auto cl = [this](int32_t nr) { return Tarnelobject::getChoiceList(nr); };
    const auto layers = getChoiceList(kPictureLayerListNr);
    const auto navigation = getChoiceList(kNavigationListNr);
    m_RectPropertyID = addRectInspPropertyNr(kRectNr, unitRect);
    if (DVDProperty* rect = getProperty(kInspectList, m_RectPropertyID))
        rect->setIsCoalescAble(true);
    addMultiChoiceInspPropertyNr(492, DVDBitset::createDVDBitset(), layers); // "ButtonNormalState"
    addMultiChoiceInspPropertyNr(493, DVDBitset::createDVDBitset(), layers); // "ButtonSelectedState"
    addMultiChoiceInspPropertyNr(494, DVDBitset::createDVDBitset(), layers); // "ButtonActivatedState"
    addDynSCInspPropertyNr(157, 1, cl(kYesNoList));                          // "UseHilite"
    addDynSCInspPropertyNr(119, 0, cl(kSelectionTypeList));                  // "SelectionType"
    addDynSCInspPropertyNr(120, 0, cl(kAudioStreamList));                    // "SetAudioStreamTo"
    addDynSCInspPropertyNr(121, 0, cl(kSubtitleStreamList));                 // "SetSubtitleStreamTo"
    addDynSCInspPropertyNr(123, 0, cl(kSubtitleOnOffList));                  // "SetSubtitle"
    addDynSCInspPropertyNr(122, 0, cl(kAngleList));                          // "SetAngleTo"
    m_JumpActionPropertyID =
        addConnectionInspPropertyNr(kJumpNr, jumpTo, cl(buttonParentIsMenu() ? kTargetOrResumeList : kTargetList), 1);
    addDynSCInspPropertyNr(18, 0, cl(kOnOffList)); // "Auto-Action"
    m_NavUpPropID = addDynSCInspPropertyNr(kNavUpNr, 0, navigation);
    m_NavDownPropID = addDynSCInspPropertyNr(kNavDownNr, 0, navigation);
    m_NavLeftPropID = addDynSCInspPropertyNr(kNavLeftNr, 0, navigation);
    m_NavRightPropID = addDynSCInspPropertyNr(kNavRightNr, 0, navigation);
    m_ActualTextPropertyID = addAttributedStringInspPropertyNr(kTextNr, true, QString());
    m_TextPositionPropertyID = addPointInspPropertyNr(kTextPositionNr, QPointF(0, 0));
    m_TextboxAlignmentPropertyID = addSingleChoiceInspPropertyNr(kTextboxAlignmentNr, 0, cl(kTextboxAlignmentList));
    addStringInspPropertyNr(187, true, buttName);             // "ButtonName"
    addUIntegerInspPropertyNr(189, uint32_t(buttonType));     // "ButtonKind"
    addStringInspPropertyNr(188, true, shapeName);            // "ButtonShapeName"
    mButtonShapeID = addDynSCInspPropertyNr(kShapeNr, 0, cl(kShapeList));
    m_ButtonContentOffsetID = addPointInspPropertyNr(kContentOffsetNr, QPointF(0, 0));
    addDynSCInspPropertyNr(197, 1, cl(kYesNoList));           // "Motion"
    addDynSCInspPropertyNr(265, 0, cl(kYesNoList));           // "InvisibleButton"
    addDynSCInspPropertyNr(266, 0, cl(kYesNoList));           // "ComplexButton"
    addDynSCInspPropertyNr(466, 1, cl(kYesNoList));           // "isButton"
    addUIntegerInspPropertyNr(268, 0);                        // "ButtonID"
    addUIntegerInspPropertyNr(270, 0);                        // "ButtonGroup"
    m_Transition = DVDTransition::addTransitionTo<DVDMenuTransition>(*this, kButtonTransitionModeList, kSameAsMenu);
    m_TransitionModeID = findPropertyByNameNr(kInspectList, kTransitionModeNr);
    m_TextInHighlightPropertyID = addDynSCInspPropertyNr(kTextInHighlightNr, 0, cl(kYesNoList));
    addDynSCInspPropertyNr(485, kPatternColorCode, cl(kHighlightColorCodeList)); // "TextHighlightColorCode"
    addDynSCInspPropertyNr(486, kPatternColorCode, cl(kHighlightColorCodeList)); // "ButtonHighlightColorCode"
    mButtonContentAssetID = addDynSCInspPropertyNr(kContentAssetNr, 0, cl(kContentAssetList));
    m_StartFramePropertyID = addULIntegerInspPropertyNr(kStartFrameNr, 0);
    addDynSCInspPropertyNr(495, 0, cl(kYesNoList));  // "HasShadow"
    addDynSCInspPropertyNr(519, 0, cl(kYesNoList));  // "HasTextShadow"
    addFloatInspPropertyNr(504, 0.0f);               // "ButtonRotation"
    const uint32_t textOnly = addSingleChoiceInspPropertyNrWithValue(kIsTextOnlyNr, textField ? 1 : 0, cl(kYesNoList));
    const uint32_t dropZoneID =
        addSingleChoiceInspPropertyNrWithValue(kIsDropZoneNr, dropZone ? 1 : 0, cl(kYesNoList));
    m_IsTextOnlyPropertyID = textOnly;
    m_IsDropZonePropertyID = dropZoneID;
    m_kindPropertiesExist = true;
    m_FirstTextPropertyID = addAttributedStringInspPropertyNr(kFirstTextNr, true, QString());
    for (int32_t i = 1; i < kMaxLanguages; ++i)
        addAttributedStringInspPropertyNr(kFirstTextNr + i, true, QString());
}

DVDButton::~DVDButton()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
}

void DVDButton::initMembers()
{
    mRectangleChanged = false;
    mfreezeActualLanguage = false;
    m_RelButtonChoiceList.reset();
    auto byName = [this](const char* name) { return findPropertyByNameNS(kInspectList, QString::fromLatin1(name)); };
    m_JumpActionPropertyID = byName("JumpWhenActivated");
    m_NavUpPropID = byName("NavigationUp");
    m_NavDownPropID = byName("NavigationDown");
    m_NavLeftPropID = byName("NavigationLeft");
    m_NavRightPropID = byName("NavigationRight");
    m_RectPropertyID = byName("ButtonRect");
    m_ButtonContentOffsetID = byName("ButtonContentAssetOffset");
    mButtonContentAssetID = byName("ButtonContentAsset");
    m_StartFramePropertyID = byName("ButtonStartFrame");
    mButtonShapeID = byName("ButtonShape");
    m_ActualTextPropertyID = byName("Text");
    m_FirstTextPropertyID = byName("Text0");
    m_TransitionModeID = byName("TransitionMode");
    m_IsTextOnlyPropertyID = findPropertyByNameNr(kInspectList, kIsTextOnlyNr);
    m_IsDropZonePropertyID = findPropertyByNameNr(kInspectList, kIsDropZoneNr);
    m_kindPropertiesExist = true;
    m_TextPositionPropertyID = findPropertyByNameNr(kInspectList, kTextPositionNr);
    m_TextboxAlignmentPropertyID = findPropertyByNameNr(kInspectList, kTextboxAlignmentNr);
    m_TextInHighlightPropertyID = findPropertyByNameNr(kInspectList, kTextInHighlightNr);
    m_Transition = DVDFixedChildNamed<DVDMenuTransition>(*this, QStringLiteral("Transition"));
}

void DVDButton::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    disableBroadcastMessagesRecursive(false);
    mButtonParent = nullptr;
    initMembers();
    setLanguageFields();
    enableBroadcastMessagesRecursive(false);
}

QString DVDButton::getBaseName() const
{
    return DVDObjectNameText(defaultNameKey(isDropZone(), isTextOnlyButton()));
}

QString DVDButton::getRelRefName() const
{
    const Tarnelobject* owner = getButtonParentObject();
    return owner ? QStringLiteral("%1 of %2").arg(getRefName(), owner->getRelRefName()) : getRefName();
}

QString DVDButton::getShortRelRefName(uint32_t level) const
{
    const Tarnelobject* owner = getButtonParentObject();
    if (level < 2 || !owner)
        return getName();
    return QStringLiteral("%1::%2").arg(owner->getShortRelRefName(level - 1), getName());
}

// ---- Kind ----

bool DVDButton::kindFlag(uint32_t index) const
{
    if (!m_kindPropertiesExist)
        return index == 1;
    return choiceValue(index) == 1;
}

bool DVDButton::isTextOnlyButton() const
{
    return kindFlag(m_IsTextOnlyPropertyID);
}

bool DVDButton::isDropZone() const
{
    return kindFlag(m_IsDropZonePropertyID);
}

void DVDButton::convertButton_DropZone(bool dropZone, bool textObject)
{
    auto* dropProp = dynamic_cast<DVDSingleChoiceProperty*>(getProperty(kInspectList, m_IsDropZonePropertyID));
    auto* textProp = dynamic_cast<DVDSingleChoiceProperty*>(getProperty(kInspectList, m_IsTextOnlyPropertyID));
    if (!dropProp || !textProp)
        return;
    const bool wasDropZone = dropProp->getSelectedItemValue() == 1;
    const bool wasText = textProp->getSelectedItemValue() == 1;
    if (wasDropZone == dropZone && wasText == textObject)
        return;
    if (dropZone && textObject)
        DVDModelAssertText("(!dropZone) || (!textObject)", kDVDButtonSource);
    if (wasDropZone && wasText)
        DVDModelAssertText("(!wasDropZone) || (!wasTexObject)", kDVDButtonSource);
    const bool wasButton = !wasDropZone && !wasText;
    auto* folder = dynamic_cast<TarnelobjectArray*>(getParent());
    const bool attached = folder && isAttached();
    // The object goes back into its folder, which would refuse a real button beyond the disc's limit
    // and anything but a real button over a track: refuse the conversion instead of losing the object.
    if (auto* buttons = dynamic_cast<DVDButtonArray*>(folder); buttons && attached) {
        const bool becomesButton = !dropZone && !textObject;
        if (becomesButton && !wasButton && !buttons->_okToAddButton())
            return;
        if (!becomesButton && buttons->getParent() && buttons->getParent()->getClassID() == eDVDMarker_CLASSID)
            return;
    }
    // Keep the object alive while it is out of its folder.
    std::shared_ptr<Tarnelobject> self = attached ? folder->takeOutChildAtPos(folder->findChild(this)) : nullptr;
    if (wasDropZone != dropZone)
        dropProp->setSelectedValue(dropZone ? 1 : 0);
    if (wasText != textObject)
        textProp->setSelectedValue(textObject ? 1 : 0);
    setName(DVDObjectNameText(defaultNameKey(dropZone, textObject)));
    if (self) {
        folder->addCreatedChild(self);
        if (wasButton && getProject() && getProject()->getDVDConnectionList())
            getProject()->getDVDConnectionList()->validityCheck(getID());
    }
}

// ---- Property access ----

uint64_t DVDButton::choiceValue(uint32_t index) const
{
    const DVDProperty* p = getProperty(kInspectList, index);
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

uint64_t DVDButton::getJumpAction() const
{
    return choiceValue(m_JumpActionPropertyID);
}

uint64_t DVDButton::getStartFrame() const
{
    return choiceValue(m_StartFramePropertyID);
}

void DVDButton::changeOwnValue(uint32_t index, const std::function<void(DVDMessage&)>& appendValue)
{
    DVDProperty* p = getProperty(kInspectList, index);
    if (!p)
        return;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, getID(), getID());
    m->appendUInt32Value(index);
    appendValue(*m);
    changeProperty(p, m.get());
}

void DVDButton::changeOwnUInt64(uint32_t index, uint64_t value)
{
    changeOwnValue(index, [value](DVDMessage& m) { m.appendUInt64Value(value); });
}

void DVDButton::resetButtonContentOffset()
{
    changeOwnValue(m_ButtonContentOffsetID, [](DVDMessage& m) {
        m.appendSInt32Value(0);
        m.appendSInt32Value(0);
    });
}

void DVDButton::clearLabel()
{
    changeOwnValue(m_ActualTextPropertyID,
                   [](DVDMessage& m) { m.appendNSAttributedStringValue(QVariant::fromValue(DVDStyledText())); });
}

DVDMenuTransition* DVDButton::getTransition() const
{
    return m_Transition;
}

// ---- Structure ----

const DVDButtonParentP* DVDButton::getButtonParent() const
{
    if (!mButtonParent)
        mButtonParent = DVDGetButtonParent(getParent());
    return mButtonParent;
}

Tarnelobject* DVDButton::getButtonParentObject() const
{
    const DVDButtonParentP* owner = getButtonParent();
    return owner ? const_cast<Tarnelobject*>(owner->buttonParentObject()) : nullptr;
}

bool DVDButton::buttonParentIsMenu() const
{
    const DVDButtonParentP* owner = getButtonParent();
    return owner && owner->isMenu();
}

DVDButtonArray* DVDButton::getButtonFolder() const
{
    return dynamic_cast<DVDButtonArray*>(getParent());
}

std::shared_ptr<DVDChoiceList> DVDButton::getChoiceList(int32_t nr) const
{
    switch (nr) {
    case kRelativeButtonListNr: return getRelativeMenuButtonChoiceList();
    case kPictureLayerListNr: {
        const DVDButtonParentP* owner = getButtonParent();
        return owner ? owner->getActualPictureLayerCL() : nullptr;
    }
    case kNavigationListNr: {
        DVDButtonArray* folder = getButtonFolder();
        return folder ? folder->getButtonChoiceListNS() : nullptr;
    }
    default: return Tarnelobject::getChoiceList(nr);
    }
}

std::shared_ptr<DVDChoiceList> DVDButton::getRelativeMenuButtonChoiceList() const
{
    if (m_RelButtonChoiceList)
        return m_RelButtonChoiceList;
    DVDButtonArray* folder = getButtonFolder();
    if (!folder)
        return nullptr;
    auto list = DVDCompChoiceList::create({Tarnelobject::getChoiceList(kNotSetList),
                                           folder->createRelativeButtonChoiceList(const_cast<DVDButton*>(this)),
                                           folder->getButtonChoiceList()},
                                          true, 1, 1, 1, 1);
    list->setDefaultListNr(kRelativeButtonListNr);
    m_RelButtonChoiceList = list;
    return list;
}

void DVDButton::copyNavigationPropertyValuesToObject(Tarnelobject* other) const
{
    if (!other)
        return;
    for (const uint32_t i : {m_NavUpPropID, m_NavDownPropID, m_NavLeftPropID, m_NavRightPropID}) {
        const auto* mine = dynamic_cast<const DVDSingleChoiceProperty*>(getProperty(kInspectList, i));
        if (!mine)
            continue;
        uint32_t target = i;
        DVDProperty* theirs = other->getProperty(kInspectList, i);
        if (!theirs || theirs->getPropertyNameNumber() != mine->getPropertyNameNumber()) {
            target = other->findPropertyByNameNr(kInspectList, mine->getPropertyNameNumber());
            theirs = other->getProperty(kInspectList, target);
        }
        if (!theirs)
            continue;
        auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, getID(), other->getID());
        m->appendUInt32Value(target);
        m->appendUInt32Value(mine->getSelectionIndex());
        other->changeProperty(theirs, m.get());
    }
}

void DVDButton::removeReferencesExcept(DVDOID except)
{
    const uint64_t target = getJumpAction();
    if (target == 0 || target == kStopTarget || target == kResumeTarget || target == except || !getProject())
        return;
    Tarnelobject* object = getProject()->getObjectByID(target);
    if (!object || !object->getParent())
        return;
    // The target goes with the button only when nothing else still jumps to it.
    if (const DVDConnectionList* links = getProject()->getDVDConnectionList())
        for (const Tarnelobject* owner : links->getAllConnectionsWithTargetObj(object))
            if (owner != this)
                return;
    changeOwnUInt64(m_JumpActionPropertyID, 0);
    auto m = DVDMessage::createDVDMessage(eMESSAGE_DELETE_CHILD_WITH_REFERENCE, getID(), object->getParent()->getID());
    m->appendUInt64Value(target);
    m->appendUInt64Value(getParent() ? getParent()->getID() : 0);
    sendMessage(m.get());
}

void DVDButton::attachRectConstraint(std::shared_ptr<DVDButtonRectConstraint> constraint)
{
    mRectConstraint = std::move(constraint);
}

void DVDButton::removeRectConstraint(const DVDButtonRectConstraint* constraint)
{
    if (constraint && constraint == mRectConstraint.get())
        mRectConstraint.reset();
}

// ---- Changes ----

bool DVDButton::projectBusy() const
{
    const DVDProject* p = getProject();
    return !p || p->isUndoingRedoingOrLoading() || p->isDuplicating() || p->isPostProcessing();
}

bool DVDButton::changeProperty(DVDProperty* property, DVDMessage* message)
{
    if (!Tarnelobject::changeProperty(property, message))
        return false;
    const uint32_t index = property->getPropertyID();
    const int32_t nr = property->getPropertyNameNumber();
    const bool busy = projectBusy();
    const bool applyingTemplate = getProject() && getProject()->isApplyingTemplate();

    // The current language's text and "Text" mirror each other.
    if (m_ActualLanguage < uint32_t(kMaxLanguages) && !busy && !mfreezeActualLanguage &&
        m_FirstTextPropertyID != kNotFound) {
        const uint32_t slot = m_FirstTextPropertyID + m_ActualLanguage;
        if (index == m_ActualTextPropertyID)
            copyTextSlot(index, slot);
        else if (index == slot)
            copyTextSlot(index, m_ActualTextPropertyID);
    }
    if ((index == mButtonContentAssetID || index == mButtonShapeID) && !applyingTemplate && !busy)
        resetButtonContentOffset();
    if (index == mButtonContentAssetID) {
        // Only a menu's buttons set its motion (a marker's buttons have none to set).
        if (!busy && !applyingTemplate && dynamic_cast<DVDMenu*>(getParentOfType(eDVDMenu_CLASSID)))
            _adjustDurationAndMotion(getProject()->getObjectByID(getContentAsset()));
        _removeAssetChangedObserver();
        if (isAttached())
            _addAssetChangedObserver();
    }
    if ((index == m_RectPropertyID || index == m_TextInHighlightPropertyID) && !busy && !applyingTemplate)
        scheduleRectangleWork();
    if (nr == kTextboxAlignmentNr && !busy)
        _setAttributedStringAllignment(int32_t(choiceValue(index)));
    if (index == m_TransitionModeID)
        recalcSize_recalcChildren(true);
    const DVDProject* p = getProject();
    if (p && !p->isLoading() && !p->isPostProcessing() && _isRelatedToRenderedState(property))
        if (auto* menu = dynamic_cast<DVDMenu*>(getButtonParentObject()))
            menu->evaluateRenderedState();
    return true;
}

void DVDButton::_adjustDurationAndMotion(const Tarnelobject* asset)
{
    auto* menu = dynamic_cast<DVDMenu*>(getParentOfType(eDVDMenu_CLASSID));
    if (!menu) {
        DVDModelAssertText("[menu isKindOfClass:[DVDMenu class]]", kDVDButtonSource);
        return;
    }
    const uint64_t motion = menu->getMotionDuration();
    const uint64_t limit = uint64_t(VEZIUserPreferences().getMenuMotionDuration()) *
                           DVDDiskInterface(*getProject()).getDVDTimePerSecond();
    const int32_t kind = DVDAssetTypeOfObject(asset);
    if (kind == DVDAsset::eASSETTYPE_VIDEO) {
        setMotion(true);
        const uint64_t d = motion == 0 ? std::min(asset->getDuration(), limit) : 0;
        if (d != 0) {
            menu->setMotionDurationWithTime(d);
            menu->setPlaybackEndState(DVDMenu::kEndLoop);
        }
    } else if (kind == DVDAsset::eASSETTYPE_PATCH && motion == 0 && limit != 0) {
        menu->setMotionDurationWithTime(limit);
    }
    menu->recalcDuration();
    menu->recalcMaxDuration();
}

void DVDButton::scheduleRectangleWork()
{
    // The change and the links that follow from it become one undo step, however often the rectangle
    // changes in this turn (a drag).
    mRectangleChanged = true;
    DVDButtonArray::performInUndoGroupAtEndOfTurn(getProject(), [this] { _processRectangleChanged(); }, this);
}

void DVDButton::_processRectangleChanged()
{
    // This already runs at the end of the turn inside the undo group of the change: assigning now
    // (rather than deferring once more) keeps the links in the same undo step as the move.
    if (mRectangleChanged && VEZIUserPreferences().getMenuAutoAssignNavigation())
        if (DVDButtonArray* folder = getButtonFolder())
            folder->_autoAssignNavigation();
    mRectangleChanged = false;
}

bool DVDButton::handleDirectMessages(DVDMessage* message)
{
    if (!message || message->isBroadcastMessage())
        return Tarnelobject::handleDirectMessages(message);
    switch (message->getMessageType()) {
    case kConvertToButtonMessage: convertToDVDButton(); return true;
    case kConvertToDropZoneMessage: convertToDropZone(); return true;
    case kConvertToTextMessage: convertToTextObject(); return true;
    // A message without the values it needs is consumed without effect.
    case kApplyThemeMessage:
        if (message->getCountValues() > 0 && message->getValueType(0) == eDATATYPE_NSDICTIONARY)
            DVDButtonTheme::applyTheme(*this, message->getNSDictionaryValue(0));
        return true;
    case kApplyStyleMessage:
        if (message->getCountValues() > 1 && message->getValueType(0) == eDATATYPE_UINT32 &&
            message->getValueType(1) == eDATATYPE_NSDICTIONARY)
            DVDButtonTheme::applyStyle(*this, message->getNSDictionaryValue(1), int32_t(message->getUInt32Value(0)));
        return true;
    default: return Tarnelobject::handleDirectMessages(message);
    }
}

void DVDButton::_postAttach(Tarnelobject* parent)
{
    Tarnelobject::_postAttach(parent);
    mButtonParent = nullptr;
    m_RelButtonChoiceList.reset();
    _addObservers();
    if (auto* menu = dynamic_cast<DVDMenu*>(getButtonParentObject()))
        menu->evaluateRenderedState();
}

void DVDButton::_preDetach(Tarnelobject* parent)
{
    _removeAssetChangedObserver();
    Tarnelobject::_preDetach(parent);
}

void DVDButton::unRegister()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    _removeAssetChangedObserver();
    Tarnelobject::unRegister();
}

void DVDButton::_addAssetChangedObserver()
{
    const DVDOID asset = getContentAsset();
    if (!isValidOID(asset) || !getProject() || m_observedAsset == asset)
        return;
    _removeAssetChangedObserver();
    MethodsFromInterfaceLayer(*this).addDVDObserver(
        m_assetObservers, [this](const Platform::Notification&) { _assetChanged(); }, eMESSAGE_PROPERTY_CHANGED, asset);
    m_observedAsset = asset;
}

void DVDButton::_removeAssetChangedObserver()
{
    m_assetObservers.clear();
    m_observedAsset = 0;
}

void DVDButton::_assetChanged()
{
    // A video that became shorter than the start frame starts the button at its beginning. Undo and
    // loading bring the start frame back themselves.
    auto* video = getProject() ? dynamic_cast<DVDAsset*>(getProject()->getObjectByID(m_observedAsset)) : nullptr;
    if (video && video->getAssetType() == DVDAsset::eASSETTYPE_VIDEO && !getProject()->isUndoingRedoingOrLoading() &&
        getStartFrame() != 0 && getStartFrame() >= video->getAssetDuration())
        setStartFrame(0);
    Platform::NotificationCenter::defaultCenter().postNotification(QAVAssociatedAssetWasModifiedNotification,
                                                                   static_cast<const DVDMessageClient*>(this));
}

bool DVDButton::postProcess()
{
    _addObservers();
    // A button read from a project was made before the project's disc was in place: without its
    // languages, saving would leave out the texts of every language.
    if (!m_hasLanguageFolder)
        setLanguageFields();
    const bool ok = Tarnelobject::postProcess();
    if (m_Transition)
        m_Transition->fixInvalidTransition();
    if (auto* menu = dynamic_cast<DVDMenu*>(getButtonParentObject()))
        menu->evaluateRenderedState();
    return ok;
}

void DVDButton::recalcSize_recalcParent(bool recalcParent)
{
    if (hasSize())
        setSize(m_Transition ? m_Transition->getSize() : 0, recalcParent);
}
