// One entry of a choice list's hierarchical view, as the Connections tab's target tree and target
// menu show it: its name ("::" shown as ":"), its value, the object it stands for, its sub-list,
// a stable identifier ("DVDMarkerCL.4294967301", "nil.4294967041" for the return entry) under
// which the tab saves expansion and selection, and whether it is hidden for who asks. A value:
// it keeps only the list, the project and the index.
#pragma once

#include "ConnectionModule/Hierarchy.h"
#include "GraphView/TarnelobjectConnectionModule.h"

#include <QString>
#include <cstdint>
#include <memory>

class DVDChoiceList;
class Tarnelobject;
class VEZIProject;

class DVDChoiceListItem : public HierarchyObject {
public:
    DVDChoiceListItem(VEZIProject& project, std::shared_ptr<DVDChoiceList> list, int32_t index);

    // The sub-list of a hierarchical entry; none otherwise.
    std::shared_ptr<DVDChoiceList> choiceList() const;
    // A composite sub-list's first value; else the parent list's value for the entry.
    uint64_t value() const;
    // What the entry stands for: none for the value 0 and for fixed values (return, stop ...);
    // the sub-list when there is one (objectList); else the project's object of that id.
    std::shared_ptr<DVDChoiceList> objectList() const;
    Tarnelobject* objectInProject() const;
    bool hasObject() const { return objectList() || objectInProject(); }
    QString name() const;
    // "<class of the object>.<value>", "nil.<value>" without one; built once.
    const QString& identifier() const;
    // Separators, the not-set entry, and entries whose object declines to be listed for the asker.
    bool isSuppressedForObject(ConnectionAnswers::ChoiceListAsker asker) const;
    int32_t index() const { return m_index; }
    const std::shared_ptr<DVDChoiceList>& parentChoiceList() const { return m_parentChoiceList; }
    QString debugIdentifier() const;

    // The class name the identifier uses for a list (a cached list by the list it wraps).
    static QString identifierClassName(const DVDChoiceList& list);

private:
    VEZIProject* m_project;
    std::shared_ptr<DVDChoiceList> m_parentChoiceList;
    mutable QString m_identifier;
    int32_t m_index;
};
