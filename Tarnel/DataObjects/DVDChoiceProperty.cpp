#include "DataObjects/DVDChoiceProperty.h"

#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDLoadDamage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDPropertyCoding.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tools/DVDString.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/SequentialArchive.h"

#include <QRegularExpression>

namespace {
constexpr const char* kDVDChoicePropertySource = "DataObjects/DVDChoiceProperty";

bool hasValueAt(const DVDMessage* msg, uint16_t index)
{
    return index < msg->getCountValues();
}

// The text of a string-like message value; none for other value types.
std::optional<QString> textValue(const DVDMessage* msg, uint16_t i)
{
    switch (msg->getValueType(i)) {
    case eDATATYPE_NSSTRING: return msg->getNSStringValue(i);
    case eDATATYPE_STRING: {
        const auto s = msg->getStringValue(i);
        return s ? s->getStringValueNS() : QString();
    }
    case eDATATYPE_CHARP: return DVDStringFromEightBit(msg->getCharPointerValue(i));
    default: return std::nullopt;
    }
}

void postInvalidSelection(const DVDProperty* property, const QString& name)
{
    Platform::NotificationCenter::defaultCenter().postNotification(
        kPropertyInvalidSelectionNotification, static_cast<const void*>(property),
        QVariantMap{{QStringLiteral("InvalidSelection"), name}});
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Single choice

DVDSingleChoiceProperty::DVDSingleChoiceProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange,
                                                 const QString& propName, const QString& persName,
                                                 std::shared_ptr<DVDChoiceList> list, uint32_t initialSel,
                                                 bool undoable, bool persistent, bool extended)
    : DVDProperty(type, oid, pid, userChange, propName, persName, undoable, persistent, extended),
      mChoiceList(std::move(list))
{
    if (!mChoiceList) {
        DVDModelAssertText("choiceList!=nil", kDVDChoicePropertySource);
        return;
    }
    // The first item is the selection already, whether the list has it or not: no count of a list
    // that may offer every marker of the disc (a new marker's target list) is needed for it.
    if (initialSel != 0)
        singleSetSelectedIndex(initialSel);
}

bool DVDSingleChoiceProperty::singleSetSelectedIndex(uint32_t index)
{
    if (index >= getNumItems())
        return false;
    mSelIndex = index;
    return true;
}

bool DVDSingleChoiceProperty::setSelectedIndex(uint32_t index)
{
    return singleSetSelectedIndex(index);
}

bool DVDSingleChoiceProperty::setSelectedValue(uint64_t value)
{
    if (!mChoiceList)
        return false;
    const uint32_t index = mChoiceList->findValue(value);
    if (index == DVDChoiceList::POS_NOTFOUND)
        return false;
    return setSelectedIndex(index);
}

bool DVDSingleChoiceProperty::singleSetSelectedNSString(const QString& pname)
{
    if (!mChoiceList)
        return false;
    const uint32_t index = mChoiceList->findPName(pname, false);
    if (index == DVDChoiceList::POS_NOTFOUND)
        return false;
    return setSelectedIndex(index);
}

bool DVDSingleChoiceProperty::setSelectedNSString(const QString& pname)
{
    return singleSetSelectedNSString(pname);
}

QString DVDSingleChoiceProperty::getSelectedItemName() const
{
    return mChoiceList ? mChoiceList->getItemName(getSelectionIndex()) : QString();
}

QString DVDSingleChoiceProperty::getSelectedItemPName() const
{
    return mChoiceList ? mChoiceList->getPName(getSelectionIndex()) : QString();
}

uint64_t DVDSingleChoiceProperty::getSelectedItemValue() const
{
    return mChoiceList ? mChoiceList->getItemValue(getSelectionIndex()) : 0;
}

uint32_t DVDSingleChoiceProperty::getSelectedItemIcon() const
{
    return mChoiceList ? mChoiceList->getItemIcon(getSelectionIndex()) : 0;
}

uint32_t DVDSingleChoiceProperty::getNumItems() const
{
    return mChoiceList ? mChoiceList->getNumItems() : 0;
}

void DVDSingleChoiceProperty::setChoiceList(std::shared_ptr<DVDChoiceList> list, uint32_t initialSel)
{
    mSelIndex = 0;
    mChoiceList = std::move(list);
    if (mChoiceList)
        setSelectedIndex(initialSel);
}

bool DVDSingleChoiceProperty::setWithStringRepresentation(const QString& text)
{
    // A name that is not in the list leaves the selection as it was, and is reported.
    if (!setSelectedNSString(text))
        postInvalidSelection(this, text);
    return true;
}

bool DVDSingleChoiceProperty::setWithDictValueRepresentation(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return false;
    return setWithStringRepresentation(value.toString());
}

DVDDataRepresentation DVDSingleChoiceProperty::getDataRepresentation() const
{
    return {kDVDDataKindUTF8, getSelectedItemPName().toUtf8()};
}

bool DVDSingleChoiceProperty::setWithDataRepresentation(const DVDDataRepresentation& rep)
{
    const auto text = DVDTextFromDataRepresentation(rep);
    if (!text)
        return false;
    return setWithStringRepresentation(*text);
}

const QString& DVDSingleChoiceProperty::pendingSelectionName() const
{
    static const QString none;
    return mTempSelectItem ? *mTempSelectItem : none;
}

void DVDSingleChoiceProperty::setPendingName(const QString& name)
{
    if (name.isEmpty())
        mTempSelectItem.reset();
    else
        mTempSelectItem = std::make_unique<QString>(name);
}

QString DVDSingleChoiceProperty::takePendingName()
{
    QString name = mTempSelectItem ? std::move(*mTempSelectItem) : QString();
    mTempSelectItem.reset();
    return name;
}

bool DVDSingleChoiceProperty::postProcess()
{
    if (pendingSelectionName().isEmpty())
        return true;
    const QString name = pendingSelectionName();
    if (!setSelectedNSString(name))
        postInvalidSelection(this, name);
    mTempSelectItem.reset();
    return true;
}

void DVDSingleChoiceProperty::msg_appendIndex(DVDMessage& msg, uint32_t index)
{
    msg.appendUInt32Value(index);
}

uint32_t DVDSingleChoiceProperty::applyIndex(uint32_t index, DVDMessage* ret)
{
    const uint32_t old = getSelectionIndex();
    if (index == old)
        return kDVDPropertyUnchanged;
    if (index >= getNumItems())
        return kDVDPropertyRefused;
    if (ret) {
        ret->appendUInt32Value(old);
        ret->appendUInt32Value(index);
    }
    setSelectedIndex(index);
    return kDVDPropertyChanged;
}

uint32_t DVDSingleChoiceProperty::applyName(const QString& name, DVDMessage* ret)
{
    const QString old = getSelectedItemPName();
    if (name == old)
        return kDVDPropertyUnchanged;
    // A name the list does not have changes nothing; answering a change would record an undo
    // step and tell observers of a selection that never happened (and the dynamic kind would
    // drop its selection for the default one).
    if (!mChoiceList || mChoiceList->findPName(name, false) == DVDChoiceList::POS_NOTFOUND)
        return kDVDPropertyRefused;
    if (!setSelectedNSString(name))
        return kDVDPropertyRefused;
    if (ret) {
        ret->appendNSStringValue(old);
        ret->appendNSStringValue(name);
    }
    return kDVDPropertyChanged;
}

uint32_t DVDSingleChoiceProperty::applyValue(uint64_t value, DVDMessage* ret)
{
    const uint64_t old = getSelectedItemValue();
    if (value == old)
        return kDVDPropertyUnchanged;
    // The single choice refuses a value its list does not have (the selection stays); the
    // dynamic kind stores any value.
    if (!setSelectedValue(value))
        return kDVDPropertyRefused;
    if (ret) {
        ret->appendUInt64Value(old);
        ret->appendUInt64Value(value);
    }
    return kDVDPropertyChanged;
}

uint32_t DVDSingleChoiceProperty::propertyValue(const std::shared_ptr<DVDPropertyP>& p, DVDMessage* ret)
{
    const auto other = std::dynamic_pointer_cast<DVDSingleChoiceProperty>(p);
    if (!other || other->getPropertyType() != PROPERTYTYPE_SINGLECHOICE)
        return kDVDPropertyRefused;
    return applyIndex(other->getSelectionIndex(), ret);
}

uint32_t DVDSingleChoiceProperty::dispatchMessageValue(DVDMessage* msg, DVDMessage* ret)
{
    const uint16_t i = getMessageDataOffset(msg->getMessageType());
    if (!hasValueAt(msg, i))
        return kDVDPropertyRefused;
    switch (msg->getValueType(i)) {
    case eDATATYPE_PROPERTY: return propertyValue(msg->getPropertyValue(i), ret);
    case eDATATYPE_STRING:
    case eDATATYPE_NSSTRING:
    case eDATATYPE_CHARP: return applyName(*textValue(msg, i), ret);
    case eDATATYPE_UINT16: return applyIndex(msg->getUInt16Value(i), ret);
    case eDATATYPE_UINT32: return applyIndex(msg->getUInt32Value(i), ret);
    case eDATATYPE_SINT16: {
        const int16_t v = msg->getSInt16Value(i);
        return v < 0 ? uint32_t(kDVDPropertyRefused) : applyIndex(uint32_t(v), ret);
    }
    case eDATATYPE_SINT32: {
        const int32_t v = msg->getSInt32Value(i);
        return v < 0 ? uint32_t(kDVDPropertyRefused) : applyIndex(uint32_t(v), ret);
    }
    case eDATATYPE_UINT64: return applyValue(msg->getUInt64Value(i), ret);
    case eDATATYPE_SINT64: {
        const int64_t v = msg->getSInt64Value(i);
        return applyValue(v < 0 ? 0 : uint64_t(v), ret);
    }
    default: return kDVDPropertyRefused;
    }
}

uint32_t DVDSingleChoiceProperty::setValueByMessage(DVDMessage* msg, DVDMessage* ret)
{
    if (ret && ret->getCountValues() == 0)
        ret->appendPropertyValue(shared_from_this());
    if (!isUserChangeable())
        return kDVDPropertyRefused;
    if (!checkChangeMessage(msg, "DVDSingleChoiceProperty::setValueByMessage"))
        return kDVDPropertyRefused;
    return dispatchMessageValue(msg, ret);
}

std::shared_ptr<DVDProperty> DVDSingleChoiceProperty::clone() const
{
    return std::make_shared<DVDSingleChoiceProperty>(getPropertyType(), getObjectID(), getPropertyID(),
                                                     isUserChangeable(), keptPropertyName(), keptPersistenceName(),
                                                     mChoiceList, mSelIndex);
}

QString DVDSingleChoiceProperty::descriptionWithPending() const
{
    QString text = description();
    if (!pendingSelectionName().isEmpty())
        text += QStringLiteral(" pending: ") + pendingSelectionName();
    return text;
}

void DVDSingleChoiceProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDProperty::encodeWithCoder(coder);
    coder.encodeUnsignedInt(mChoiceList ? mChoiceList->getDefaultListNr() : DVDChoiceList::kNoListNumber);
    if (DVDPropertyCoderContext::current().forUndo)
        coder.encodeUnsignedInt(mSelIndex);
    else
        coder.encodeString(getSelectedItemPName());
}

void DVDSingleChoiceProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDProperty::initWithCoder(coder);
    if (!hasArchivedRecord(coder))
        return;
    const DVDPropertyCoderContext& context = DVDPropertyCoderContext::current();
    const uint32_t listNr = coder.decodeUnsignedInt();
    if (auto list = context.choiceList(listNr))
        mChoiceList = std::move(list);
    mSelIndex = 0;
    if (context.forUndo) {
        const uint32_t index = coder.decodeUnsignedInt();
        if (!singleSetSelectedIndex(index))
            mSelIndex = index < getNumItems() ? index : 0;
    } else {
        singleSetSelectedNSString(coder.decodeString());
    }
}

// ---------------------------------------------------------------------------------------------
// Dynamic single choice

DVDDynSingleChoiceProperty::DVDDynSingleChoiceProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange,
                                                       const QString& propName, const QString& persName,
                                                       std::shared_ptr<DVDChoiceList> list, uint64_t initialValue,
                                                       uint32_t defaultPos, bool undoable, bool persistent,
                                                       bool extended)
    : DVDSingleChoiceProperty(type, oid, pid, userChange, propName, persName, std::move(list), defaultPos, undoable,
                              persistent, extended),
      mSelItemValue(initialValue), mDefaultPos(defaultPos)
{
    updateFastCheck();
    // A virtual call from a constructor reaches this class's override, not a subclass's.
    DVDDynSingleChoiceProperty::setSelectedValue(initialValue);
}

void DVDDynSingleChoiceProperty::updateFastCheck()
{
    mFastCheck = !mChoiceList || !(mChoiceList->isJumpList() || mChoiceList->isButtonList() ||
                                   mChoiceList->isAssetList() || mChoiceList->isLayerList());
}

uint32_t DVDDynSingleChoiceProperty::getSelectionIndex() const
{
    if (!mChoiceList)
        return mSelIndex;
    if (mChoiceList->getItemValue(mSelIndex) == mSelItemValue &&
        (mSelItemValue != 0 || mSelIndex < mChoiceList->getNumItems()))
        return mSelIndex;
    const uint32_t found = mChoiceList->findValue(mSelItemValue);
    const_cast<DVDDynSingleChoiceProperty*>(this)->mSelIndex = found == DVDChoiceList::POS_NOTFOUND ? mDefaultPos : found;
    return mSelIndex;
}

uint64_t DVDDynSingleChoiceProperty::getSelectedItemValue() const
{
    if (mFastCheck || !mChoiceList || !mChoiceList->isAssetList() || mChoiceList->valueIsInList(mSelItemValue))
        return mSelItemValue;
    // An asset that has left the project: the default position takes over for good.
    auto* self = const_cast<DVDDynSingleChoiceProperty*>(this);
    self->mSelIndex = mDefaultPos;
    self->mSelItemValue = mChoiceList->getItemValue(mDefaultPos);
    return mSelItemValue;
}

bool DVDDynSingleChoiceProperty::setSelectedIndex(uint32_t index)
{
    bool ok = singleSetSelectedIndex(index);
    if (!ok)
        singleSetSelectedIndex(mDefaultPos);
    if (mChoiceList && mSelIndex < mChoiceList->getNumItems())
        mSelItemValue = mChoiceList->getItemValue(mSelIndex);
    return ok;
}

bool DVDDynSingleChoiceProperty::setSelectedNSString(const QString& pname)
{
    const uint32_t index = mChoiceList ? mChoiceList->findPName(pname, false) : DVDChoiceList::POS_NOTFOUND;
    if (index != DVDChoiceList::POS_NOTFOUND)
        return setSelectedIndex(index);
    setSelectedIndex(mDefaultPos);
    return false;
}

bool DVDDynSingleChoiceProperty::setSelectedValue(uint64_t value)
{
    mSelItemValue = value;
    return true;
}

void DVDDynSingleChoiceProperty::setChoiceList(std::shared_ptr<DVDChoiceList> list, uint32_t initialSel)
{
    DVDSingleChoiceProperty::setChoiceList(std::move(list), initialSel);
    mDefaultPos = 0;
    updateFastCheck();
    mSelItemValue = getSelectedItemValue();
}

bool DVDDynSingleChoiceProperty::setWithStringRepresentation(const QString& text)
{
    // Applied by postProcess, once the objects the list offers exist.
    setPendingName(text);
    return true;
}

bool DVDDynSingleChoiceProperty::postProcess()
{
    if (pendingSelectionName().isEmpty())
        return true;
    const QString name = takePendingName();
    if (setSelectedNSString(name))
        return true;
    postInvalidSelection(this, name);
    // A bare class name ("VideoAsset") stands for the first asset of that kind.
    if (getSelectedItemValue() == 0 && mChoiceList && mChoiceList->isAssetList() && name != QStringLiteral("notSet") &&
        (name.startsWith(QStringLiteral("PhotoshopAsset")) || name.startsWith(QStringLiteral("VideoAsset")) ||
         name.startsWith(QStringLiteral("AudioAsset")))) {
        const uint32_t n = mChoiceList->getNumItems();
        for (uint32_t i = 0; i < n; ++i) {
            const QString p = mChoiceList->getPName(i);
            if (!p.isNull() && p.startsWith(name)) {
                setSelectedValue(mChoiceList->getItemValue(i));
                return true;
            }
        }
    }
    // A link to an object the project does not hold is damage: the author is told, and the file,
    // which still names the object, is not replaced by a plain save that would store the link as
    // not set. An empty name ("" as stored) names nothing.
    if (DVDLoadDamage::isCollecting() && name != QStringLiteral("\"\"") && name != QStringLiteral("notSet")) {
        const auto* owner = dynamic_cast<const Tarnelobject*>(
            DVDMessageDispatcher::sharedInstance()->getObjectPtr(getObjectID()));
        DVDLoadDamage::note(owner, getPersistenceNameNS(),
                            QStringLiteral("names %1, which the project does not hold; the link is not set").arg(name));
    }
    return true;
}

void DVDDynSingleChoiceProperty::appendValueToMessage(DVDMessage& msg) const
{
    msg.appendUInt64Value(getSelectedItemValue());
}

uint32_t DVDDynSingleChoiceProperty::propertyValue(const std::shared_ptr<DVDPropertyP>& p, DVDMessage* ret)
{
    const auto other = std::dynamic_pointer_cast<DVDSingleChoiceProperty>(p);
    if (!other || other->getPropertyType() != PROPERTYTYPE_SINGLECHOICE)
        return kDVDPropertyRefused;
    const uint64_t next = other->getSelectedItemValue();
    const uint64_t old = getSelectedItemValue();
    if (next == old)
        return kDVDPropertyUnchanged;
    if (ret) {
        ret->appendUInt64Value(old);
        ret->appendUInt64Value(next);
    }
    setSelectedValue(next);
    return kDVDPropertyChanged;
}

uint32_t DVDDynSingleChoiceProperty::setValueByMessage(DVDMessage* msg, DVDMessage* ret)
{
    if (ret)
        ret->appendPropertyValue(shared_from_this());
    if (!isUserChangeable())
        return kDVDPropertyRefused;
    if (!checkChangeMessage(msg, "DVDDynSingleChoiceProperty::setValueByMessage"))
        return kDVDPropertyRefused;
    return dispatchMessageValue(msg, ret);
}

std::shared_ptr<DVDProperty> DVDDynSingleChoiceProperty::clone() const
{
    auto copy = std::make_shared<DVDDynSingleChoiceProperty>(getPropertyType(), getObjectID(), getPropertyID(),
                                                             isUserChangeable(), keptPropertyName(),
                                                             keptPersistenceName(), mChoiceList, mSelItemValue,
                                                             mDefaultPos);
    copy->setStoredValue(mSelItemValue, mDefaultPos);
    return copy;
}

void DVDDynSingleChoiceProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDSingleChoiceProperty::encodeWithCoder(coder);
    const DVDPropertyCoderContext& context = DVDPropertyCoderContext::current();
    if (context.forClipBoardWithRef && context.addAsset && mChoiceList && mChoiceList->isAssetList())
        context.addAsset(mSelItemValue);
    coder.encodeUnsignedLongLong(mSelItemValue);
}

void DVDDynSingleChoiceProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDSingleChoiceProperty::initWithCoder(coder);
    if (!hasArchivedRecord(coder))
        return;
    const DVDPropertyCoderContext& context = DVDPropertyCoderContext::current();
    uint64_t value = coder.decodeUnsignedLongLong();
    if (context.forClipBoardWithRef && mChoiceList) {
        if (mChoiceList->isAssetList() && context.translateAsset)
            value = context.translateAsset(value);
        else if ((mChoiceList->isJumpList() || mChoiceList->isButtonList()) && context.translateJump)
            value = context.translateJump(value);
    }
    // The stored value decides; the name the single-choice part read is dropped.
    mTempSelectItem.reset();
    updateFastCheck();
    mSelItemValue = value;
}

// ---------------------------------------------------------------------------------------------
// Multiple choice

DVDMultipleChoiceProperty::DVDMultipleChoiceProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange,
                                                     const QString& propName, const QString& persName,
                                                     std::shared_ptr<DVDChoiceList> list, const DVDBitset* initialSel)
    : DVDProperty(type, oid, pid, userChange, propName, persName), mChoiceList(std::move(list))
{
    if (!mChoiceList)
        DVDModelAssertText("choiceList!=nil", kDVDChoicePropertySource);
    mBitset = initialSel ? initialSel->clone() : DVDBitset::createDVDBitset(getNumItems());
}

DVDMultipleChoiceProperty::~DVDMultipleChoiceProperty() = default;

std::shared_ptr<DVDBitset> DVDMultipleChoiceProperty::getSelection() const
{
    return mBitset->clone();
}

bool DVDMultipleChoiceProperty::setSelection(const DVDBitset& bits)
{
    mBitset = bits.clone();
    return true;
}

bool DVDMultipleChoiceProperty::isBitSetInSelection(uint32_t index) const
{
    return mBitset->get(index);
}

uint32_t DVDMultipleChoiceProperty::getSelectionBitsetType() const
{
    return mBitset->get32BitValue();
}

uint32_t DVDMultipleChoiceProperty::getNumItems() const
{
    return mChoiceList ? mChoiceList->getNumItems() : 0;
}

QString DVDMultipleChoiceProperty::getItemName(uint32_t index) const
{
    return mChoiceList ? mChoiceList->getItemName(index) : QString();
}

uint64_t DVDMultipleChoiceProperty::getItemValue(uint32_t index) const
{
    return mChoiceList ? mChoiceList->getItemValue(index) : 0;
}

uint32_t DVDMultipleChoiceProperty::getItemIcon(uint32_t index) const
{
    return mChoiceList ? mChoiceList->getItemIcon(index) : 0;
}

QVariant DVDMultipleChoiceProperty::currentValueForMessage() const
{
    return QVariant::fromValue(getSelection());
}

QString DVDMultipleChoiceProperty::getStringRepresentation() const
{
    const QByteArray data = mBitset->getNSData();
    QString text = QStringLiteral("(size:%1 Data:").arg(data.size());
    qsizetype i = 0;
    for (; i + 1 < data.size(); i += 2)
        text += QString::asprintf("%04hx ", uint16_t((uint8_t(data[i]) << 8) | uint8_t(data[i + 1])));
    if (i < data.size())
        text += QString::asprintf("%02hx ", uint16_t(uint8_t(data[i])));
    return text + QLatin1Char(')');
}

bool DVDMultipleChoiceProperty::setWithStringRepresentation(const QString& text)
{
    // Tokens as a text scanner sees them: white space between any two pieces.
    static const QRegularExpression head(QStringLiteral("^\\s*\\(\\s*size:\\s*(\\d+)\\s*Data:"));
    const QRegularExpressionMatch m = head.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const qulonglong count = m.captured(1).toULongLong(&ok);
    if (!ok || count > 0x10000000ull)
        return false;
    qsizetype pos = m.capturedEnd(0);
    static const QRegularExpression hex(QStringLiteral("\\G\\s*(?:0[xX])?([0-9a-fA-F]+)"));
    QByteArray bytes;
    qulonglong remaining = count;
    while (remaining > 0) {
        const QRegularExpressionMatch h = hex.match(text, pos);
        if (!h.hasMatch())
            return false;
        const qulonglong v = h.captured(1).right(8).toULongLong(nullptr, 16);
        pos = h.capturedEnd(0);
        if (remaining >= 2) {
            bytes.append(char((v >> 8) & 0xFF));
            bytes.append(char(v & 0xFF));
            remaining -= 2;
        } else {
            bytes.append(char(v & 0xFF));
            remaining -= 1;
        }
    }
    static const QRegularExpression tail(QStringLiteral("\\G\\s*\\)"));
    if (!tail.match(text, pos).hasMatch())
        return false;
    // The bytes replace the contents: a set of exactly their words.
    auto next = DVDBitset::createDVDBitset(0);
    next->setWithNSData(bytes);
    mBitset = next;
    return true;
}

QVariant DVDMultipleChoiceProperty::getDictValueRepresentation() const
{
    return mBitset->saveToDictionary();
}

bool DVDMultipleChoiceProperty::setWithDictValueRepresentation(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    auto next = mBitset->clone();
    next->loadFromDictionary(value);
    mBitset = next;
    return true;
}

DVDDataRepresentation DVDMultipleChoiceProperty::getDataRepresentation() const
{
    return {kDVDDataKindBitset, mBitset->getNSData()};
}

bool DVDMultipleChoiceProperty::setWithDataRepresentation(const DVDDataRepresentation& rep)
{
    if (rep.kind != kDVDDataKindBitset)
        return false;
    auto next = DVDBitset::createDVDBitset(0);
    next->setWithNSData(rep.data);
    mBitset = next;
    return true;
}

void DVDMultipleChoiceProperty::appendValueToMessage(DVDMessage& msg) const
{
    msg.appendBitsetValue(getSelection());
}

uint32_t DVDMultipleChoiceProperty::setValueByMessage(DVDMessage* msg, DVDMessage* ret)
{
    if (ret)
        ret->appendPropertyValue(shared_from_this());
    if (!isUserChangeable())
        return kDVDPropertyRefused;
    if (!checkChangeMessage(msg, "DVDMultipleChoiceProperty::setValueByMessage"))
        return kDVDPropertyRefused;
    const uint16_t i = getMessageDataOffset(msg->getMessageType());
    if (!hasValueAt(msg, i))
        return kDVDPropertyRefused;
    std::shared_ptr<DVDBitset> next;
    switch (msg->getValueType(i)) {
    case eDATATYPE_PROPERTY: {
        const auto p = std::dynamic_pointer_cast<DVDMultipleChoiceProperty>(msg->getPropertyValue(i));
        if (!p || p->getPropertyType() != PROPERTYTYPE_MULTIPLECHOICE)
            return kDVDPropertyRefused;
        next = p->getSelection();
        break;
    }
    case eDATATYPE_BITSET: next = msg->getBitsetValue(i); break;
    default: return kDVDPropertyRefused;
    }
    if (!next)
        return kDVDPropertyRefused;
    if (mBitset->isEqual(next.get()))
        return kDVDPropertyUnchanged;
    if (ret) {
        ret->appendBitsetValue(getSelection());
        ret->appendBitsetValue(next->clone());
    }
    setSelection(*next);
    return kDVDPropertyChanged;
}

bool DVDMultipleChoiceProperty::holdsTheSameAs(const DVDProperty& other) const
{
    const auto* o = dynamic_cast<const DVDMultipleChoiceProperty*>(&other);
    return o && sameBaseAs(other) && mChoiceList == o->mChoiceList && mBitset && o->mBitset &&
           mBitset->isEqual(o->mBitset.get());
}

std::shared_ptr<DVDProperty> DVDMultipleChoiceProperty::clone() const
{
    return std::make_shared<DVDMultipleChoiceProperty>(getPropertyType(), getObjectID(), getPropertyID(),
                                                       isUserChangeable(), keptPropertyName(), keptPersistenceName(),
                                                       mChoiceList, mBitset.get());
}

void DVDMultipleChoiceProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDProperty::encodeWithCoder(coder);
    coder.encodeUnsignedInt(mChoiceList ? mChoiceList->getDefaultListNr() : DVDChoiceList::kNoListNumber);
    coder.encodeObject(mBitset.get());
}

void DVDMultipleChoiceProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDProperty::initWithCoder(coder);
    if (!hasArchivedRecord(coder))
        return;
    if (auto list = DVDPropertyCoderContext::current().choiceList(coder.decodeUnsignedInt()))
        mChoiceList = std::move(list);
    const auto bits = std::dynamic_pointer_cast<DVDBitset>(coder.decodeObject());
    mBitset = bits ? bits->clone() : DVDBitset::createDVDBitset(getNumItems());
}

// ---- Asset use ----

DVDOID DVDSingleChoiceProperty::getUsedAssetOID() const
{
    if (!mChoiceList || !mChoiceList->isAssetList())
        return 0;
    const uint64_t value = getSelectedItemValue();
    return isValidOID(value) ? value : 0;
}

DVDOID DVDDynSingleChoiceProperty::getUsedAssetOID() const
{
    if (!mChoiceList || !mChoiceList->isAssetList())
        return 0;
    return isValidOID(mSelItemValue) ? mSelItemValue : 0;
}

// ---- Factories ----

std::shared_ptr<DVDSingleChoiceProperty> DVDProperty::createDVDSingleChoiceProperty(
    DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
    std::shared_ptr<DVDChoiceList> list, uint32_t initialSel)
{
    return std::make_shared<DVDSingleChoiceProperty>(PROPERTYTYPE_SINGLECHOICE, oid, pid, userChange, propName,
                                                     persName, std::move(list), initialSel);
}

std::shared_ptr<DVDSingleChoiceProperty> DVDProperty::createDVDSingleChoicePropertyWithValue(
    DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
    std::shared_ptr<DVDChoiceList> list, uint64_t initialValue)
{
    const uint32_t index = list ? list->findValue(initialValue) : DVDChoiceList::POS_NOTFOUND;
    return createDVDSingleChoiceProperty(oid, pid, userChange, propName, persName, std::move(list), index);
}

std::shared_ptr<DVDDynSingleChoiceProperty> DVDProperty::createDVDDynSingleChoiceProperty(
    DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
    std::shared_ptr<DVDChoiceList> list, uint64_t initialValue, uint32_t defaultPos)
{
    return std::make_shared<DVDDynSingleChoiceProperty>(PROPERTYTYPE_SINGLECHOICE, oid, pid, userChange, propName,
                                                        persName, std::move(list), initialValue, defaultPos);
}

std::shared_ptr<DVDMultipleChoiceProperty> DVDProperty::createDVDMultipleChoiceProperty(
    DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
    std::shared_ptr<DVDChoiceList> list, const DVDBitset* initialSel)
{
    return std::make_shared<DVDMultipleChoiceProperty>(PROPERTYTYPE_MULTIPLECHOICE, oid, pid, userChange, propName,
                                                       persName, std::move(list), initialSel);
}
