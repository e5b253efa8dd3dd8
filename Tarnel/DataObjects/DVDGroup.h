// DVDGroup: a named group of graph-view tiles, a child of the disc's group folder. Its members are
// the view-info objects whose "ViewInfoGroup" names it, kept in "OIDArray" (ids in the order they
// joined; neither stored nor undoable, so it exists only while the project is open) with the count
// in "OIDArraySize" (changed by message, so undo and observers see it). The group has a view info of
// its own for its tile.
#pragma once

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/Tarnelobject.h"

class DVDOIDArrayProperty;
class DVDViewInfo;

class DVDGroup : public Tarnelobject {
public:
    static constexpr int32_t kOIDArrayNr = 348;
    static constexpr int32_t kOIDArraySizeNr = 349;

    // Name-editable, with size; "OIDArray", the "ViewInfo" child, then "OIDArraySize".
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    static std::shared_ptr<DVDGroup> createGroup(DVDProject* project, const QString& name, Tarnelobject* parent);
    // The localised "DefaultGroupName" (table "ObjectName").
    static QString defaultGroupName();

    int32_t getClassID() const override { return eDVDGroup_CLASSID; }
    QString getBaseName() const override { return defaultGroupName(); }
    DVDViewInfo* getViewInfo() const { return m_ViewInfo; }

    // Adds (removes) the member id in "OIDArray" directly, then sends the new count to
    // "OIDArraySize" as a change message from and to the group. Nothing without "OIDArray".
    void addObjectToGroup(DVDOID oid);
    void removeObjectFromGroup(DVDOID oid);

    // ---- Interface layer ----
    // "OIDArraySize", read through the project by name.
    uint32_t getNumObjects() const;
    // The view info of the index-th member; none when there is none.
    Tarnelobject* getObjectWithGroupObjectIndex(uint32_t index) const;
    // Writes the group's id into the object's view info's "ViewInfoGroup" and marks it set.
    void addObjectToWithObject(Tarnelobject* object);
    // When the object's view info is in this group: writes 0 there and marks it set.
    void removeObjectFromWithGroupObject(Tarnelobject* object);

    QString archiveClassName() const override { return QStringLiteral("DVDGroup"); }
    // After the base record (whose child list holds the view info): finds the four fields again.
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    // The child named "ViewInfo" of an object, none when it has none.
    static DVDViewInfo* viewInfoOf(const Tarnelobject* object);

private:
    DVDOIDArrayProperty* oidArray() const;
    void sendCount(uint32_t count);
    void findFields();

    DVDViewInfo* m_ViewInfo = nullptr; // a child: the child list owns it
    uint32_t m_ViewInfoChildID = kNotFound;
    uint32_t m_OIDArrayPropertyID = kNotFound;
    uint32_t m_OIDArraySizePropID = kNotFound;
};
