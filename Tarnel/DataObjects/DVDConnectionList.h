// DVDConnectionList: the project's index of connection properties by target. A connection with a
// target is filed under the target's id, one without under its owner's id. Before an object and
// its subtree leave the project, every connection that points into the subtree from outside is
// reset to "no target" by a change message to its owner (so undo sees it), and directly when the
// owner refuses; no deleted target leaves a dangling link.
//
// Connections register while they live and unregister in their clean-up and destructor; the list
// does not own them. When the list goes first, its connections forget the project.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QHash>
#include <cstdint>
#include <vector>

class DVDConnectionProperty;
class DVDProject;
class Tarnelobject;

class DVDConnectionList {
public:
    explicit DVDConnectionList(DVDProject* project) : m_project(project) {}
    ~DVDConnectionList();
    DVDConnectionList(const DVDConnectionList&) = delete;
    DVDConnectionList& operator=(const DVDConnectionList&) = delete;

    void addConnection(DVDConnectionProperty* connection);
    void removeConnection(DVDConnectionProperty* connection);
    // Re-files the connection under its current target.
    void connectionHasChanged(DVDConnectionProperty* connection, uint64_t oldTarget);

    std::vector<DVDConnectionProperty*> getConnectionsToTarget(DVDOID target) const;
    // For a non-zero id: whether a connection targets it. For 0: whether no connection lacks a
    // target.
    bool existConnectionWithTarget(DVDOID target) const;
    std::vector<DVDConnectionProperty*> getAllConnectionsWithTarget(DVDOID target) const
    {
        return target ? getConnectionsToTarget(target) : std::vector<DVDConnectionProperty*>{};
    }
    // The owners' ids of the connections to target (one per connection).
    std::vector<DVDOID> getAllConnectionsWithTargetOID(DVDOID target) const;
    // The owner objects (each once) of the connections to object.
    std::vector<Tarnelobject*> getAllConnectionsWithTargetObj(const Tarnelobject* object) const;
    // Appends the connections to target whose owner is not in except.
    void getAllConnectionsWithTarget(DVDOID target, std::vector<DVDConnectionProperty*>& list,
                                     const std::vector<DVDOID>* except) const;
    void getAllConnectionsWithTargets(const std::vector<DVDOID>& targets, std::vector<DVDConnectionProperty*>& list,
                                      const std::vector<DVDOID>* except) const;
    // Every connection to oid announces itself (message 4 from its owner, old and new value
    // oid), so views showing the target's name refresh.
    void targetNameChanged(DVDOID oid);
    // Connections filed under oid that point elsewhere now announce their current target.
    void validityCheck(DVDOID oid);
    // Logs every connection filed under a key other than its target; answers how many.
    uint32_t dumpAllConnections() const;
    // The connections of owner that have no target.
    std::vector<DVDConnectionProperty*> getUnconnected(DVDOID owner) const;
    bool contains(const DVDConnectionProperty* connection) const { return m_key.contains(connection); }
    uint32_t count() const { return uint32_t(m_key.size()); }

    // Resets every connection into root's subtree whose owner lies outside it.
    void disconnectTargetsInSubtree(Tarnelobject* root);

private:
    struct Key {
        bool hasTarget;
        DVDOID id;
    };
    void file(DVDConnectionProperty* connection);
    void announce(DVDConnectionProperty* connection, DVDOID oldValue, DVDOID newValue);
    void unfile(DVDConnectionProperty* connection);

    DVDProject* m_project;
    QHash<DVDOID, std::vector<DVDConnectionProperty*>> m_byTarget;
    QHash<DVDOID, std::vector<DVDConnectionProperty*>> m_noTarget;
    QHash<const DVDConnectionProperty*, Key> m_key;
};
