// TarnelobjectArray: a folder, a data object whose children are all of one class (the disc's track,
// menu, script, asset and language folders, a track's stream and marker folders, a menu's buttons).
// Editors change folders by the folder messages (201-220); every structural change is announced
// by a broadcast from the folder — 206 child added, 208 child moved, 209 child deleted (with an
// undo archive of the child) — whose values carry what the undo manager needs for the inverse:
// 212 for 206, 204 with the positions exchanged for 208, 202 with the archive for 209.
//
// Concrete folders override createChild; the base folder makes no children.
//
// OptimizedMultiDelete: while one exists, children taken out of its folder do not recalculate the
// folder's size and duration; its destruction recalculates them once.
#pragma once

#include "DataObjects/DVDChildNames.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/Tarnelobject.h"

#include <QPointF>

class DVDBitset;

class TarnelobjectArray : public Tarnelobject {
public:
    // Property-name number of "ChildObjectType".
    static constexpr int32_t kChildObjectTypeNr = 32;
    // Folder requests without a name of their own: cut a child (answered like eMESSAGE_COPY_CHILD,
    // and the child is removed) and paste clipboard blocks.
    static constexpr int32_t kCutChildMessage = 1552;
    static constexpr int32_t kPasteChildrenMessage = 1555;

    // The base initialiser with hasDuration = hasSize; then the folder flag, the child class and
    // the "ChildObjectType" string property holding childName.
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, uint32_t childType,
              const QString& childName, bool nameEditable, bool hasSize);

    int32_t getClassID() const override { return eTarnelobjectArray_CLASSID; }
    uint32_t getChildObjectType() const { return m_typeOfChilds; }
    QString getChildObjectName() const;

    // ---- Creating and inserting ----
    // A new child for a request (parent set to this folder, not inserted); the base folder reports
    // a failed assertion and answers none.
    virtual std::shared_ptr<Tarnelobject> createChild(DVDMessage* request);
    // Why a child read from a project file cannot stand in this folder (empty: it is kept). The
    // loader leaves such a child out and notes the reason as damage.
    virtual QString reasonToLeaveOutLoadedChild(const Tarnelobject& child) const
    {
        (void)child;
        return {};
    }
    // createChild, then addCreatedChild; the new child's id, all ones on failure.
    DVDOID addChild(DVDMessage* request);
    // createChild without a request; a name that is not empty goes straight into the child's
    // "Name" property (no message, no uniqueness check: the reader restores saved names). Class
    // and flavour are for folders that hold children of several kinds.
    using Tarnelobject::createChildOfClass;
    std::shared_ptr<Tarnelobject> createChildOfClass(const QString& className, const QString& flavour,
                                                     const QString& name) override;
    // Item-description files: none (error filled) until their reader exists.
    std::shared_ptr<Tarnelobject> loadItemDescriptionFrom(const QString& path, QString* error = nullptr);
    uint32_t addCreatedChild(const std::shared_ptr<Tarnelobject>& child) { return insertCreatedChild(child, kNotFound); }
    uint32_t insertCreatedChild(const std::shared_ptr<Tarnelobject>& child, uint32_t pos);
    uint32_t appendChild(const std::shared_ptr<Tarnelobject>& child) { return insertChild(child, kNotFound); }
    uint32_t insertChild(const std::shared_ptr<Tarnelobject>& child, uint32_t pos)
    {
        return createAndAddChildPropertyAtPos(pos, child, QPointF());
    }
    uint32_t insertChild(const std::shared_ptr<Tarnelobject>& child, QPointF offset, uint32_t pos)
    {
        return createAndAddChildPropertyAtPos(pos, child, offset);
    }
    using Tarnelobject::createAndAddChildPropertyAtPos;
    // The offset is for folders that place their children in space; the base ignores it.
    virtual uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                                    QPointF offset);
    // Re-inserts a child from its undo archive with its old ids; the position or all ones.
    uint32_t insertChildWithData(const QByteArray& archive, uint32_t pos);

    // ---- Taking out, removing, moving ----
    // Removes the child from the lists (archived for undo, message 209) without deleting it; the
    // child is free and kept alive until the end of this turn. None for a position without child.
    // Folders that keep books on their children extend it.
    virtual std::shared_ptr<Tarnelobject> takeOutChildAtPos(uint32_t pos);
    bool takeOutChild(Tarnelobject* child);
    // takeOutChildAtPos, then deletes the child's subtree. Always true.
    bool removeChildAtPos(uint32_t pos);
    bool removeChild(Tarnelobject* child);
    // Within the folder (message 208 with four values); false for equal or outside positions.
    bool moveChildFrom(uint32_t from, uint32_t to);
    // Into another folder at to (all ones appends); one message 208 with five values from this
    // folder; the child keeps its id and subtree.
    bool moveChildFromPos(uint32_t from, uint32_t to, Tarnelobject* destination);
    // Clears every link from outside the child's subtree into it (through change requests), then
    // answers true; false for an invalid id or position.
    virtual bool isAllowedToDeleteChild(DVDOID childOID, uint32_t pos, DVDMessage* request, bool quiet,
                                        bool withRef);
    // setDirty unless classID is 0.
    virtual void childChanged(int32_t classID);

    // ---- Sums ----
    void recalcSize_recalcParent(bool recalcParent) override;
    void recalcDuration_recalcParent(bool recalcParent) override;

    // ---- Selection ----
    void changeSelectedChildrenProperty(DVDMessage* request);
    void deleteSelectedChildren();
    uint32_t numSelectedChildren() const;
    uint32_t getNumberOfChildrenSelected() const { return numSelectedChildren(); }
    bool hasAtLeastNSelectedChildren(uint32_t n) const;
    bool getHasAtLeastNumberOfChildrenSelected(uint32_t n) const { return hasAtLeastNSelectedChildren(n); }
    bool childIsSelected() const { return hasAtLeastNSelectedChildren(1); }
    std::vector<DVDOID> getOidListOfSelectedChildren() const;
    std::shared_ptr<DVDBitset> getBitsetOfSelectedChildren() const;

    // ---- Messages, copies, archives ----
    bool handleDirectMessages(DVDMessage* message) override;
    void copyPropertyValuesOfChildren(Tarnelobject* target, int recursion) override;
    void duplicateChildrenToObject(Tarnelobject* copy) override;

    // Made at the first name check that asks for it.
    DVDChildNames* keptChildNames(bool make) const override;

    QString archiveClassName() const override { return QStringLiteral("TarnelobjectArray"); }
    // After the base record: the child class id and the index of "ChildObjectType".
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    // "Children": the children's dictionaries in child order; a stored list makes one child per
    // dictionary through createChild (the stored class name is never used to pick a class).
    bool saveChildrenToDictionary(QVariantMap& dict) const override;
    bool loadChildrenFromDictionary(const QVariantMap& dict, int depth) override;

private:
    // The position named by value 0 of a folder request (UINT32 position or UINT64 child id).
    bool childPositionFromRequest(const DVDMessage* m, uint32_t& pos, DVDOID& oid) const;

    uint32_t m_typeOfChilds = 0;
    uint32_t m_childObjectTypeId = kNotFound;
    mutable std::unique_ptr<DVDChildNames> m_childNames;
};

class OptimizedMultiDelete {
public:
    OptimizedMultiDelete(DVDProject* project, TarnelobjectArray* array);
    ~OptimizedMultiDelete();
    OptimizedMultiDelete(const OptimizedMultiDelete&) = delete;
    OptimizedMultiDelete& operator=(const OptimizedMultiDelete&) = delete;

    // The current optimizer, none when there is none.
    static OptimizedMultiDelete* theOptimizer();
    TarnelobjectArray* array() const { return mArray; }

private:
    void _delayedRecalcs();

    DVDProject* mProject;
    TarnelobjectArray* mArray;
};
