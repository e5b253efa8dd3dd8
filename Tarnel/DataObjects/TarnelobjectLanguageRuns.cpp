// Runs of per-language values: one slot per disc language, kept in step with the language
// folder's order by inserting, moving and removing slot values. Every slot set is an ordinary
// change request, so undoing a language change puts the slots back through the recorded changes.
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Tarnelobject.h"

#include <functional>

namespace {
const char* const kTarnelobjectLanguageRunsSource = "DataObjects/Tarnelobject";

// The slot operations of one run kind, with its empty value.
template <typename Value>
struct Slots {
    std::function<Value(uint32_t)> get;
    std::function<void(uint32_t, const Value&)> set;
    Value empty;
};

template <typename Value>
void moveUp(const Slots<Value>& run, uint32_t from, uint32_t to)
{
    if (from >= to) {
        DVDModelAssertText("from < to", kTarnelobjectLanguageRunsSource);
        return;
    }
    const Value kept = run.get(from);
    for (uint32_t i = from; i < to; ++i)
        run.set(i, run.get(i + 1));
    run.set(to, kept);
}

template <typename Value>
void moveDown(const Slots<Value>& run, uint32_t from, uint32_t to)
{
    if (from <= to) {
        DVDModelAssertText("from > to", kTarnelobjectLanguageRunsSource);
        return;
    }
    const Value kept = run.get(from);
    for (uint32_t i = from; i > to; --i)
        run.set(i, run.get(i - 1));
    run.set(to, kept);
}

template <typename Value>
void move(const Slots<Value>& run, uint32_t from, uint32_t to)
{
    if (from < to)
        moveUp(run, from, to);
    else if (from > to)
        moveDown(run, from, to);
}

template <typename Value>
void insert(const Slots<Value>& run, uint32_t index, uint32_t oldCount, const Value& value)
{
    if (oldCount < index) {
        DVDModelAssertText("oldCount >= index", kTarnelobjectLanguageRunsSource);
        return;
    }
    for (uint32_t i = oldCount; i > index; --i)
        run.set(i, run.get(i - 1));
    run.set(index, value);
}

template <typename Value>
void remove(const Slots<Value>& run, uint32_t index, uint32_t oldCount)
{
    if (index >= oldCount) {
        DVDModelAssertText("index < oldCount", kTarnelobjectLanguageRunsSource);
        return;
    }
    for (uint32_t i = index; i + 1 < oldCount; ++i)
        run.set(i, run.get(i + 1));
    run.set(oldCount - 1, run.empty);
}

const DVDAttribStringProperty* styledSlot(const DVDProperty* p)
{
    return dynamic_cast<const DVDAttribStringProperty*>(p);
}

// A styled-text value held apart from the slot it came from (the slot changes during a move).
using StyledValue = std::shared_ptr<DVDProperty>;
} // namespace

// ---- Requests ----

namespace {
DVDMessagePtr slotRequest(const Tarnelobject& object, uint32_t index)
{
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, object.getID(), object.getID());
    m->appendUInt32Value(index);
    return m;
}

void appendStyledValue(DVDMessage& m, const DVDProperty* value)
{
    auto held = value ? std::const_pointer_cast<DVDProperty>(value->shared_from_this()) : nullptr;
    if (held)
        m.appendPropertyValue(held);
    else
        m.appendNSStringValue(QStringLiteral(""));
}
} // namespace

// Applies a request to the slot without the change path: no dirty mark, no observers; the
// answer goes out as a broadcast when asked for and the value really changed.
static void applyDirect(Tarnelobject& object, DVDProperty* slot, const DVDMessagePtr& request, bool broadCast)
{
    auto answer = request->createResponseDVDMessage(eMESSAGE_PROPERTY_CHANGED, object.getID());
    if (!broadCast) {
        slot->setValueByMessage(request.get());
        return;
    }
    if (slot->setValueByMessage(request.get(), answer.get()) == kDVDPropertyChanged) {
        answer->setMessageTarget(DVDMakeBroadcastOID(0, kDVDModelBroadcastGroupMask));
        object.sendMessage(answer.get());
    }
}

// ---- Single-choice runs ----

uint64_t Tarnelobject::getChoicePropertyValueDebug(uint32_t index) const
{
    const auto* p = dynamic_cast<const DVDSingleChoiceProperty*>(getProperty(kInspectList, index));
    return p ? p->getSelectedItemValue() : 0;
}

void Tarnelobject::setChoicePropertyValueDebug(uint32_t index, uint64_t value)
{
    auto request = slotRequest(*this, index);
    request->appendUInt64Value(value);
    DVDProperty* p = getProperty(kInspectList, index);
    if (dynamic_cast<DVDSingleChoiceProperty*>(p))
        changeProperty(p, request.get());
}

void Tarnelobject::setChoicePropertyValueDirect(uint32_t index, uint64_t value, bool broadCast)
{
    auto request = slotRequest(*this, index);
    request->appendUInt64Value(value);
    DVDProperty* p = getProperty(kInspectList, index);
    if (dynamic_cast<DVDSingleChoiceProperty*>(p))
        applyDirect(*this, propertyToChange(kInspectList, index), request, broadCast);
}

namespace {
Slots<uint64_t> choiceSlots(Tarnelobject& o)
{
    return {[&o](uint32_t i) { return o.getChoicePropertyValueDebug(i); },
            [&o](uint32_t i, const uint64_t& v) { o.setChoicePropertyValueDebug(i, v); }, 0};
}
} // namespace

void Tarnelobject::movePropertyUP(uint32_t from, uint32_t to)
{
    moveUp(choiceSlots(*this), from, to);
}

void Tarnelobject::movePropertyDOWN(uint32_t from, uint32_t to)
{
    moveDown(choiceSlots(*this), from, to);
}

void Tarnelobject::moveProperty(uint32_t from, uint32_t to)
{
    move(choiceSlots(*this), from, to);
}

void Tarnelobject::insertProperty(uint32_t index, uint32_t oldCount, uint64_t value)
{
    insert(choiceSlots(*this), index, oldCount, value);
}

void Tarnelobject::removeProperty(uint32_t index, uint32_t oldCount)
{
    remove(choiceSlots(*this), index, oldCount);
}

// ---- Styled-text runs ----

void Tarnelobject::setAttribStringPropertyValue(uint32_t index, const DVDProperty* value)
{
    auto request = slotRequest(*this, index);
    appendStyledValue(*request, value);
    DVDProperty* p = getProperty(kInspectList, index);
    if (styledSlot(p))
        changeProperty(p, request.get());
}

void Tarnelobject::setAttribStringPropertyValueDirect(uint32_t index, const DVDProperty* value, bool broadCast)
{
    auto request = slotRequest(*this, index);
    appendStyledValue(*request, value);
    DVDProperty* p = getProperty(kInspectList, index);
    if (styledSlot(p))
        applyDirect(*this, propertyToChange(kInspectList, index), request, broadCast);
}

namespace {
Slots<StyledValue> styledSlots(Tarnelobject& o)
{
    return {[&o](uint32_t i) -> StyledValue {
                const DVDProperty* p = o.getProperty(Tarnelobject::kInspectList, i);
                return styledSlot(p) ? p->clone() : nullptr;
            },
            [&o](uint32_t i, const StyledValue& v) { o.setAttribStringPropertyValue(i, v.get()); }, nullptr};
}
} // namespace

void Tarnelobject::moveASPropertyUP(uint32_t from, uint32_t to)
{
    moveUp(styledSlots(*this), from, to);
}

void Tarnelobject::moveASPropertyDOWN(uint32_t from, uint32_t to)
{
    moveDown(styledSlots(*this), from, to);
}

void Tarnelobject::moveASProperty(uint32_t from, uint32_t to)
{
    move(styledSlots(*this), from, to);
}

void Tarnelobject::insertASProperty(uint32_t index, uint32_t oldCount, const DVDProperty* value)
{
    insert(styledSlots(*this), index, oldCount, value ? value->clone() : StyledValue());
}

void Tarnelobject::removeASProperty(uint32_t index, uint32_t oldCount)
{
    remove(styledSlots(*this), index, oldCount);
}
