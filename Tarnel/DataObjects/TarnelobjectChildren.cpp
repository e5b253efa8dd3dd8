// The child list of every data object: lookups by position, id and name, the child properties,
// copying property values between objects, and duplicating subtrees into folders.
#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/TarnelobjectArray.h"

#include <algorithm>

namespace {
constexpr const char* kTarnelobjectChildrenSource = "DataObjects/Tarnelobject";

// The children of two objects in their order, as far as both have children, where they are of one class.
template <typename Visit>
void forEachChildOfTheSameClass(const Tarnelobject* from, const Tarnelobject* to, Visit&& visit)
{
    const uint32_t n = std::min(from->getNumChildren(), to->getNumChildren());
    for (uint32_t i = 0; i < n; ++i) {
        Tarnelobject* mine = from->getChildObj(i);
        Tarnelobject* theirs = to->getChildObj(i);
        if (mine && theirs && mine->getClassID() == theirs->getClassID())
            visit(mine, theirs);
    }
}
} // namespace

void Tarnelobject::nameOfChildChanged(DVDOID childOID)
{
    // Searched from the end: a child named as it is added (every clip of an imported script, every
    // object of a loaded folder) is usually the last one, and a search from the front made adding n
    // children cost n squared.
    uint32_t pos = kNotFound;
    for (uint32_t i = getNumChildren(); i-- > 0;)
        if (const Tarnelobject* c = getChildObj(i); c && c->getID() == childOID) {
            pos = i;
            break;
        }
    if (pos == kNotFound)
        return;
    const Tarnelobject* child = getChildObj(pos);
    if (DVDChildProperty* entry = getChildProperty(pos); entry && child)
        entry->setNSStringValue(child->getName());
}

DVDChildProperty* Tarnelobject::getChildProperty(uint32_t pos) const
{
    DVDProperty* p = getProperty(kChildList, pos);
    if (!p)
        return nullptr;
    auto* entry = dynamic_cast<DVDChildProperty*>(p);
    DVDModelAssert(entry != nullptr && p->getPropertyType() == PROPERTYTYPE_CHILD, kTarnelobjectChildrenSource);
    if (!entry)
        return nullptr;
    entry->setPropertyID(pos);
    return entry;
}

Tarnelobject* Tarnelobject::getChildObjByOID(DVDOID oid) const
{
    const uint32_t pos = findChildByOID(oid);
    return pos == kNotFound ? nullptr : getChildObj(pos);
}

uint32_t Tarnelobject::findChildByName(const QString& name) const
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const DVDChildProperty* entry = getChildProperty(i);
            entry && entry->getNSStringValue().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return kNotFound;
}

uint32_t Tarnelobject::findChildByName(const QString& name, uint32_t afterPos) const
{
    for (uint32_t i = afterPos == kNotFound ? 0 : afterPos + 1; i < getNumChildren(); ++i)
        if (const DVDChildProperty* entry = getChildProperty(i);
            entry && entry->getNSStringValue().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return kNotFound;
}

uint32_t Tarnelobject::findChildByNameC(const char* name) const
{
    return name ? findChildByName(QString::fromUtf8(name)) : kNotFound;
}

void Tarnelobject::getAllParentIDsAndTypes(DVDMessage* message, bool ids, bool types) const
{
    if (!message || (!ids && !types))
        return;
    std::vector<const Tarnelobject*> chain;
    for (const Tarnelobject* o = this; o; o = o->m_Parent)
        chain.push_back(o);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (ids)
            message->appendUInt64Value((*it)->getID());
        if (types)
            message->appendUInt32Value(uint32_t((*it)->getClassID()));
    }
}

void Tarnelobject::getAllChildrenRecursive(std::vector<DVDOID>* list) const
{
    if (!list)
        return;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const Tarnelobject* child = getChildObj(i)) {
            list->push_back(child->getID());
            child->getAllChildrenRecursive(list);
        }
}

bool Tarnelobject::areYouReferenced() const
{
    return m_Project && !m_Project->getAllConnectionsWithTargets({getID()}, {}).empty();
}

std::vector<std::shared_ptr<DVDProperty>> Tarnelobject::getAllYourAndChildsReferences() const
{
    if (!m_Project)
        return {};
    std::vector<DVDOID> descendants;
    getAllChildrenRecursive(&descendants);
    return m_Project->getAllConnectionsWithTargets(descendants, descendants);
}

void Tarnelobject::sendAllChildren(DVDMessage* request)
{
    if (!request)
        return;
    auto answer = request->createResponseDVDMessage(eMESSAGE_SEND_CHILD, getID());
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        DVDChildProperty* entry = getChildProperty(i);
        if (!entry)
            continue;
        answer->reset();
        answer->setMessageType(eMESSAGE_SEND_CHILD);
        answer->setMessageSource(getID());
        answer->setMessageTarget(request->getMessageSource());
        answer->appendPropertyValue(entry->shared_from_this());
        sendMessage(answer.get());
    }
}

// ---- Copying values ----

bool Tarnelobject::copyInspectValueTo(Tarnelobject* target, DVDMessage& request, uint32_t i,
                                      bool bySelectionIndex) const
{
    const std::shared_ptr<DVDProperty> source = m_inspectProperties ? m_inspectProperties->getItem(i) : nullptr;
    if (!target || !source)
        return false;
    DVDProperty* into = target->getProperty(kInspectList, i);
    if (into && into->getPropertyNameNumber() != source->getPropertyNameNumber())
        into = target->getPropertyByNameNr(kInspectList, source->getPropertyNameNumber());
    request.appendUInt32Value(i);
    const auto* choice = bySelectionIndex ? dynamic_cast<const DVDSingleChoiceProperty*>(source.get()) : nullptr;
    if (choice)
        request.appendUInt32Value(choice->getSelectionIndex());
    else
        request.appendPropertyValue(source);
    const bool changed = target->changeProperty(into, &request);
    request.reset();
    request.setMessageType(eMESSAGE_CHANGE_PROPERTY_BY_ID);
    request.setMessageSource(getID());
    request.setMessageTarget(target->getID());
    return changed;
}

void Tarnelobject::copyInspectValuesTo(Tarnelobject* target, int32_t bySelectionNameNr) const
{
    if (!target || !m_inspectProperties)
        return;
    auto request = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, getID(), target->getID());
    for (uint32_t i = 0; i < m_inspectProperties->count(); ++i) {
        const std::shared_ptr<DVDProperty>& source = m_inspectProperties->getItem(i);
        copyInspectValueTo(target, *request, i,
                           bySelectionNameNr >= 0 && source && source->getPropertyNameNumber() == bySelectionNameNr);
    }
}

void Tarnelobject::copyPropertyValuesToObject(Tarnelobject* target, int recursion)
{
    if (!target || !m_inspectProperties)
        return;
    copyInspectValuesTo(target, -1);
    if (recursion > 0)
        copyPropertyValuesOfChildren(target, recursion);
}

void Tarnelobject::copyPropertyValuesToObject(Tarnelobject* target, int recursion, CopyPlan& plan)
{
    size_t visit = 0;
    copyPropertyValuesByPlan(target, recursion, plan, visit);
    plan.recorded = true;
}

// The first copy lends its target's properties as they are now; a later target takes each one it
// holds the same as (shareProperty checks), and keeps its own where it differs.
static void lendOrShareByPlan(Tarnelobject& target, Tarnelobject::CopyPlan& plan, size_t at, bool follow)
{
    const auto& properties = target.getInspectProperties();
    if (!properties)
        return;
    if (!follow) {
        if (plan.recorded)
            return; // a target off the plan's shape lends nothing
        if (plan.lent.size() <= at)
            plan.lent.resize(at + 1);
        auto& lent = plan.lent[at];
        lent.assign(properties->count(), nullptr);
        for (uint32_t i = 0; i < properties->count(); ++i)
            if (const auto& p = properties->getItem(i); p && p->canBeShared()) {
                p->markShared();
                lent[i] = p;
            }
        return;
    }
    if (at >= plan.lent.size())
        return;
    const auto& lent = plan.lent[at];
    for (uint32_t i = 0; i < lent.size() && i < properties->count(); ++i)
        if (lent[i])
            target.shareProperty(Tarnelobject::kInspectList, i, lent[i]);
}

void Tarnelobject::copyPropertyValuesByPlan(Tarnelobject* target, int recursion, CopyPlan& plan, size_t& visit)
{
    if (!target || !m_inspectProperties)
        return;
    const size_t at = visit++;
    // A target that does not match the plan's shape gets the plain copy of this object.
    const bool follow = plan.recorded && at < plan.changed.size();
    if (!plan.recorded && plan.changed.size() <= at)
        plan.changed.resize(at + 1);
    auto request = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, getID(), target->getID());
    auto copyOne = [&](uint32_t i) { return copyInspectValueTo(target, *request, i); };
    if (follow) {
        const auto& changed = plan.changed[at];
        const auto* before = at < plan.before.size() ? &plan.before[at] : nullptr;
        const auto* lent = at < plan.lent.size() ? &plan.lent[at] : nullptr;
        PropertyList* into = target->list(kInspectList);
        const bool direct = before && lent && into && target->changeReachesOnlyTheProperty();
        for (size_t k = 0; k < changed.size(); ++k) {
            const uint32_t i = changed[k];
            // The change would turn what the first target held before into what it lent: the
            // lent property is held at once. The name is left to the request (it tells the project).
            if (direct && i != target->m_nameId && k < before->size() && i < lent->size()) {
                const std::shared_ptr<DVDProperty>& was = (*before)[k];
                const std::shared_ptr<DVDProperty>& now = (*lent)[i];
                const std::shared_ptr<DVDProperty>& held = into->getItem(i);
                const std::shared_ptr<DVDProperty>& source = m_inspectProperties->getItem(i);
                if (was && now && held && source && !held->isShared() &&
                    held->getPropertyNameNumber() == source->getPropertyNameNumber() &&
                    held->getPropertyID() == now->getPropertyID() && held->holdsTheSameAs(*was)) {
                    into->setItem(i, now);
                    continue;
                }
            }
            copyOne(i);
        }
    } else {
        if (!plan.recorded && plan.before.size() <= at)
            plan.before.resize(at + 1);
        for (uint32_t i = 0; i < m_inspectProperties->count(); ++i) {
            std::shared_ptr<DVDProperty> was;
            if (!plan.recorded)
                if (const DVDProperty* held = target->getProperty(kInspectList, i); held && held->canBeShared())
                    was = held->copyForOwner(target->getID(), i);
            if (copyOne(i) && !plan.recorded) {
                plan.changed[at].push_back(i);
                plan.before[at].push_back(std::move(was));
            }
        }
    }
    lendOrShareByPlan(*target, plan, at, follow);
    // As copyPropertyValuesOfChildren: a folder's children only at a recursion of two.
    if (recursion <= 0 || (isArray() && recursion < 2))
        return;
    forEachChildOfTheSameClass(this, target, [&](Tarnelobject* mine, Tarnelobject* theirs) {
        mine->copyPropertyValuesByPlan(theirs, recursion, plan, visit);
    });
}

void Tarnelobject::copyPropertyValuesToObjectWithOID(DVDOID oid, int recursion)
{
    if (!m_Project)
        return;
    if (Tarnelobject* target = m_Project->getObjectByID(oid))
        copyPropertyValuesToObject(target, recursion);
}

void Tarnelobject::copyPropertyValuesOfChildren(Tarnelobject* target, int recursion)
{
    if (!target)
        return;
    forEachChildOfTheSameClass(this, target, [&](Tarnelobject* mine, Tarnelobject* theirs) {
        mine->copyPropertyValuesToObject(theirs, recursion);
    });
}

// ---- Duplicating ----

std::shared_ptr<Tarnelobject> Tarnelobject::duplicateToArray(Tarnelobject* folder)
{
    auto* array = dynamic_cast<TarnelobjectArray*>(folder);
    if (!array || !m_Parent || m_Parent->getClassID() != folder->getClassID())
        return nullptr;
    std::shared_ptr<Tarnelobject> copy = array->createChild(nullptr);
    if (!copy)
        return nullptr;
    copy->disableBroadcastMessagesRecursive(true);
    copyPropertyValuesToObject(copy.get(), 1);
    duplicateChildrenToObject(copy.get());
    // Again, now that the copy's children exist.
    copyPropertyValuesToObject(copy.get(), 1);
    copy->enableBroadcastMessagesRecursive(true);
    copy->recalcSize();
    copy->recalcDuration();
    if (array->addCreatedChild(copy) == kNotFound)
        return nullptr;
    return copy;
}

void Tarnelobject::duplicateChildrenToObject(Tarnelobject* copy)
{
    if (!copy)
        return;
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        Tarnelobject* child = getChildObj(i);
        Tarnelobject* counterpart = copy->getChildObj(i);
        if (child && counterpart)
            child->duplicateChildrenToObject(counterpart);
    }
}

bool Tarnelobject::handleCopyMessages(DVDMessage* m)
{
    switch (m->getMessageType()) {
    case eMESSAGE_COPYPROPERTIES_OBJECT_ONLY:
    case eMESSAGE_COPYPROPERTIES_ALL_RECURSIV:
        if (m->getValueType(0) == eDATATYPE_UINT64)
            copyPropertyValuesToObjectWithOID(m->getUInt64Value(0),
                                              m->getMessageType() == eMESSAGE_COPYPROPERTIES_OBJECT_ONLY ? 0 : 2);
        return true;
    case eMESSAGE_DUPLICATE_OBJECT:
        if (const auto copy = duplicate())
            m->appendUInt64Value(copy->getID());
        return true;
    case eMESSAGE_COPY_OBJECT_TO_ARRAY:
        if (m->getValueType(0) == eDATATYPE_UINT64 && m_Project)
            if (Tarnelobject* folder = m_Project->getObjectByID(m->getUInt64Value(0)))
                if (const auto copy = duplicateToArray(folder))
                    m->appendUInt64Value(copy->getID());
        return true;
    default: return false;
    }
}
