// DVDGroupArray: the disc's folder of groups (children of class DVDGroup). It keeps the groups'
// member lists in step with the view infos' group properties: a group property tells it of every
// change of its value (DVDGroupFolderP), and the folder moves the member.
#pragma once

#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/TarnelobjectArray.h"

class DVDGroup;

class DVDGroupArray : public TarnelobjectArray, public DVDGroupFolderP {
public:
    ~DVDGroupArray() override;

    // Not name-editable, with size. A folder made under the disc becomes the project's group folder.
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    static std::shared_ptr<DVDGroupArray> createGroupFolder(DVDProject* project, const QString& name,
                                                            Tarnelobject* parent);

    int32_t getClassID() const override { return eDVDGroupArray_CLASSID; }
    QString getBaseName() const override { return QStringLiteral("Groups"); }
    // A new group with the default group name.
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;

    // The child whose id the property selects; none.
    DVDGroup* findChildFromGroupProperty(const DVDProperty* groupProperty) const;
    DVDGroup* groupWithID(DVDOID oid) const;
    // The group named by the property's value adds (removes) the property's owner.
    void addObjectToGroup(const DVDGroupProperty* property);
    void removeObjectFromGroup(const DVDGroupProperty* property) override;
    // The member leaves the current group when that exists and differs from the new one, then joins
    // the new one when it exists.
    void updateGroup(DVDOID newGroup, DVDOID currGroup, DVDOID objectID) override;

    void unRegister() override;
    QString archiveClassName() const override { return QStringLiteral("DVDGroupArray"); }
};

// Makes groups, group folders and view infos readable from undo and clipboard archives.
void DVDRegisterGroupArchiveClasses();
