// DVDChildNames: a folder's set of its children's names, kept from one name check to the next
// instead of made again at each. It holds while its folder's list of children keeps its stamp and
// no object's "Name" has changed since it was read (DVDTextProperty::nameChanges); anything else
// reads every child's name again. An insertion into a set that was current just before it adds
// the child's name alone, which is what keeps adding children one by one from reading them all.
//
// Beside the counts of names, it keeps for a numbered name's stem how far the numbers are known to
// be taken, so that the next free number is not searched from 1 up every time. Those facts hold
// while no name leaves the set, which only a fresh reading does (it drops them).
//
// Belongs to the main thread, like its folder.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>

class Tarnelobject;

class DVDChildNames {
public:
    // Brings the set up to the folder's children, reading them all only when it is stale.
    void refresh(const Tarnelobject& folder);
    // Whether the set still holds the folder's children as they are.
    bool isCurrent(const Tarnelobject& folder) const;
    // Called with the set current (isCurrent) just before child went into the folder's list, that
    // one insertion being the list's only change since: adds its name alone.
    void childInserted(const Tarnelobject& folder, const Tarnelobject& child);

    // Whether a child other than child has exactly this name (empty names are never taken), as
    // of the last refresh.
    bool isTakenByAnother(const QString& name, const Tarnelobject* child) const;
    // Whether child was one of the folder's children at the last refresh.
    bool holds(const Tarnelobject* child) const { return m_names.contains(child); }
    // The first number from `from` whose "<stem><number>" is not known to be taken.
    long firstNumberNotKnownTaken(const QString& stem, long from) const;
    // The names "<stem><from>" to "<stem><to - 1>" are all taken.
    void noteNumbersTaken(const QString& stem, long from, long to);

    // How many times the set read the whole folder (for the checks of its tests).
    uint64_t readings() const { return m_readings; }

private:
    void add(const Tarnelobject* child, const QString& name);

    const void* m_list = nullptr;
    uint64_t m_listStamp = 0;
    uint64_t m_nameChanges = 0;
    uint64_t m_readings = 0;
    QHash<QString, uint32_t> m_counts;
    QHash<const Tarnelobject*, QString> m_names; // the keys only compared, never followed
    struct Taken {
        long from = 0;
        long to = 0;
    };
    QHash<QString, Taken> m_taken;
};
