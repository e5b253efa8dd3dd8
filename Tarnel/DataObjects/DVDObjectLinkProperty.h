// Properties that tie a data object to other objects of its project by object id:
// - DVDChildProperty (DataObjects/DVDChildProperty.h): one child's entry in its parent's child list.
// - DVDConnectionProperty: a link to a jump target or an assigned asset (a dynamic single choice
//   whose value is the target id, 0 for none), filed in the project's connection list under its
//   target so that the target's deletion can reset it.
// - DVDGroupProperty: the group the owner belongs to (value: the group's id); changes move the
//   owner between the groups' member lists.
// - DVDOIDArrayProperty: a set of object ids in insertion order.
#pragma once

#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDStringProperty.h"

#include <vector>

class DVDProject;
class DVDGroupProperty;

// Posted on the process-wide centre when an asset assignment changes; object: the connection
// property (const DVDProperty*).
inline const QString kDVDAssetAssignChangedNotification = QStringLiteral("DVD_NOTIFICATIOM_ASSET_ASSING_CHANGED");

// What group properties need of the disc's group folder.
class DVDGroupFolderP {
public:
    virtual ~DVDGroupFolderP() = default;
    // Removes objectID from currGroup when that group exists and differs from newGroup, and adds
    // it to newGroup when that exists.
    virtual void updateGroup(DVDOID newGroup, DVDOID currGroup, DVDOID objectID) = 0;
    // Removes the property's owner from the group the property names.
    virtual void removeObjectFromGroup(const DVDGroupProperty* property) = 0;
};

class DVDConnectionProperty : public DVDDynSingleChoiceProperty {
public:
    // Levels at which the connections view shows the link.
    enum ConnectionType : int32_t { kNotShown = 0, kBasic = 1, kStandard = 2, kAdvanced = 3 };

    // Registers in the project's connection list (a project may be absent: then it never does).
    DVDConnectionProperty(int32_t type, DVDOID oid, uint32_t pid, DVDProject* project, bool userChange,
                          const QString& propName, const QString& persName, std::shared_ptr<DVDChoiceList> list,
                          uint64_t initialValue, int32_t connectionType = 0, uint32_t defaultPos = 0);
    ~DVDConnectionProperty() override;

    int32_t getConnectionType() const { return mConnectionType; }
    DVDProject* getProject() const { return mProject; }
    bool isInConnectionList() const { return mInConnectionList; }

    bool setSelectedIndex(uint32_t index) override;
    bool setSelectedValue(uint64_t value) override;
    void addToConnectionList();
    void sendAssetAssignChangedNotification() const;
    // Leaves the connection list and forgets the project.
    void cleanup() override;
    // A plain dynamic single choice with the same value (registers nowhere).
    std::shared_ptr<DVDProperty> clone() const override;

    QString archiveClassName() const override { return QStringLiteral("DVDConnectionProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    // The connection list goes before its connections: they forget it.
    void _forgetProject()
    {
        mProject = nullptr;
        mInConnectionList = false;
    }

private:
    void changeSteps(uint64_t old, bool notify);

    DVDProject* mProject;
    bool mInConnectionList = false;
    int32_t mConnectionType;
    bool mConstructing = true;
};

class DVDGroupProperty : public DVDDynSingleChoiceProperty {
public:
    DVDGroupProperty(int32_t type, DVDOID oid, uint32_t pid, DVDProject* project, bool userChange,
                     const QString& propName, const QString& persName, std::shared_ptr<DVDChoiceList> list,
                     uint64_t initialValue, uint32_t defaultPos = 0);

    DVDProject* getProject() const { return mProject; }
    bool setSelectedIndex(uint32_t index) override;
    bool setSelectedValue(uint64_t value) override;
    bool setSelectedNSString(const QString& pname) override;
    // Takes the owner out of its group.
    void cleanup() override;
    std::shared_ptr<DVDProperty> clone() const override;

    QString archiveClassName() const override { return QStringLiteral("DVDGroupProperty"); }
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

private:
    void moveOwner(uint64_t old);

    DVDProject* mProject;
    bool mConstructing = true;
};

class DVDOIDArrayProperty : public DVDProperty {
public:
    DVDOIDArrayProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                        const QString& persName, bool undoable, bool persistent, bool extended);

    // The index of the id; an id already there keeps its index.
    uint32_t addItem(DVDOID oid);
    // The removed id, 0 when absent.
    DVDOID removeItem(DVDOID oid);
    DVDOID removeItemAtIndex(uint32_t index);
    DVDOID getItem(uint32_t index) const { return index < m_oidList.size() ? m_oidList[index] : 0; }
    uint32_t getNumItems() const { return uint32_t(m_oidList.size()); }
    std::shared_ptr<DVDProperty> clone() const override;
    QString archiveClassName() const override { return QStringLiteral("DVDOIDArrayProperty"); }
    // The ids name objects of one session only: no saved form.
    QVariant getDictValueRepresentation() const override { return QVariant(); }
    bool setWithDictValueRepresentation(const QVariant&) override { return false; }

private:
    std::vector<DVDOID> m_oidList;
};
