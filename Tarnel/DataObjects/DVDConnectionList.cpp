#include "DataObjects/DVDConnectionList.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tarnelobject.h"

#include <QSet>
#include <algorithm>

DVDConnectionList::~DVDConnectionList()
{
    for (auto it = m_key.cbegin(); it != m_key.cend(); ++it)
        const_cast<DVDConnectionProperty*>(it.key())->_forgetProject();
}

void DVDConnectionList::file(DVDConnectionProperty* c)
{
    const DVDOID target = c->getSelItemValue();
    const Key key{target != 0, target != 0 ? target : c->getObjectID()};
    (key.hasTarget ? m_byTarget : m_noTarget)[key.id].push_back(c);
    m_key.insert(c, key);
}

void DVDConnectionList::unfile(DVDConnectionProperty* c)
{
    const auto it = m_key.constFind(c);
    if (it == m_key.cend())
        return;
    auto& table = it->hasTarget ? m_byTarget : m_noTarget;
    auto bucket = table.find(it->id);
    if (bucket != table.end()) {
        auto& v = bucket.value();
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
        if (v.empty())
            table.erase(bucket);
    }
    m_key.remove(c);
}

void DVDConnectionList::addConnection(DVDConnectionProperty* c)
{
    if (!c || m_key.contains(c))
        return;
    file(c);
}

void DVDConnectionList::removeConnection(DVDConnectionProperty* c)
{
    unfile(c);
}

void DVDConnectionList::connectionHasChanged(DVDConnectionProperty* c, uint64_t)
{
    if (!c)
        return;
    unfile(c);
    file(c);
}

std::vector<DVDConnectionProperty*> DVDConnectionList::getConnectionsToTarget(DVDOID target) const
{
    return m_byTarget.value(target);
}

std::vector<DVDConnectionProperty*> DVDConnectionList::getUnconnected(DVDOID owner) const
{
    return m_noTarget.value(owner);
}

bool DVDConnectionList::existConnectionWithTarget(DVDOID target) const
{
    return target ? m_byTarget.contains(target) : m_noTarget.isEmpty();
}

std::vector<DVDOID> DVDConnectionList::getAllConnectionsWithTargetOID(DVDOID target) const
{
    std::vector<DVDOID> owners;
    for (const DVDConnectionProperty* c : getAllConnectionsWithTarget(target))
        owners.push_back(c->getObjectID());
    return owners;
}

std::vector<Tarnelobject*> DVDConnectionList::getAllConnectionsWithTargetObj(const Tarnelobject* object) const
{
    std::vector<Tarnelobject*> owners;
    if (!object || !object->getProject())
        return owners;
    for (DVDOID oid : getAllConnectionsWithTargetOID(object->getID()))
        if (Tarnelobject* owner = object->getProject()->getObjectByID(oid))
            if (std::find(owners.begin(), owners.end(), owner) == owners.end())
                owners.push_back(owner);
    return owners;
}

void DVDConnectionList::getAllConnectionsWithTarget(DVDOID target, std::vector<DVDConnectionProperty*>& list,
                                                    const std::vector<DVDOID>* except) const
{
    for (DVDConnectionProperty* c : getAllConnectionsWithTarget(target))
        if (!except || std::find(except->begin(), except->end(), c->getObjectID()) == except->end())
            list.push_back(c);
}

void DVDConnectionList::getAllConnectionsWithTargets(const std::vector<DVDOID>& targets,
                                                     std::vector<DVDConnectionProperty*>& list,
                                                     const std::vector<DVDOID>* except) const
{
    for (DVDOID target : targets)
        getAllConnectionsWithTarget(target, list, except);
}

void DVDConnectionList::announce(DVDConnectionProperty* c, DVDOID oldValue, DVDOID newValue)
{
    Tarnelobject* owner = m_project ? m_project->getObjectByID(c->getObjectID()) : nullptr;
    auto held = std::static_pointer_cast<DVDPropertyP>(c->weak_from_this().lock());
    if (!owner || !held)
        return;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, owner->getID(),
                                          DVDMakeBroadcastOID(0, kDVDModelBroadcastGroupMask));
    m->appendPropertyValue(held);
    m->appendUInt64Value(oldValue);
    m->appendUInt64Value(newValue);
    owner->sendMessage(m.get());
}

void DVDConnectionList::targetNameChanged(DVDOID oid)
{
    if (!oid)
        return;
    // A copy: announcing may re-file connections.
    for (DVDConnectionProperty* c : m_byTarget.value(oid))
        if (m_key.contains(c) && c->getSelItemValue() == oid)
            announce(c, oid, oid);
}

void DVDConnectionList::validityCheck(DVDOID oid)
{
    for (DVDConnectionProperty* c : m_byTarget.value(oid))
        if (m_key.contains(c) && c->getSelItemValue() != oid)
            announce(c, oid, c->getSelItemValue());
}

uint32_t DVDConnectionList::dumpAllConnections() const
{
    uint32_t misfiled = 0;
    for (auto it = m_byTarget.cbegin(); it != m_byTarget.cend(); ++it)
        for (const DVDConnectionProperty* c : it.value())
            if (it.key() != c->getSelItemValue()) {
                DVDModelAssertText("key == [connection getSelectedItemValue]", "DataObjects/DVDConnectionList");
                ++misfiled;
            }
    return misfiled;
}

void DVDConnectionList::disconnectTargetsInSubtree(Tarnelobject* root)
{
    if (!root)
        return;
    std::vector<DVDOID> ids;
    root->collectOIDs(&ids);
    const QSet<DVDOID> inside(ids.begin(), ids.end());
    std::vector<DVDConnectionProperty*> outsiders;
    for (DVDOID id : ids)
        for (DVDConnectionProperty* c : m_byTarget.value(id))
            if (!inside.contains(c->getObjectID()))
                outsiders.push_back(c);
    for (DVDConnectionProperty* c : outsiders) {
        if (!m_key.contains(c)) // gone while an earlier change ran
            continue;
        if (m_project && m_project->getDataDispatcher()) {
            auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, c->getObjectID());
            m->appendUInt32Value(c->getPropertyID());
            m->appendUInt64Value(0);
            m_project->getDataDispatcher()->sendMessage(m.get());
        }
        // An owner that is not reachable or refuses (not user-changeable) is reset directly.
        if (m_key.contains(c) && c->getSelItemValue() != 0)
            c->setSelectedValue(0);
    }
}
