// Archives of data objects with their whole subtrees, for undo and for the clipboard.
//
// DVDArchiver writes and DVDUnarchiver reads the project's sequential archive
// (Runtime/SequentialArchive.h); the data objects and properties read the flags below while they
// write and read themselves (docs/formats.md, "Data-object archives"):
// - undo: the root is written without its parent and read back under the folder that re-inserts
//   it; every object keeps its old id;
// - clipboard: every object id is handed to the clipboard while writing; reading asks the
//   clipboard for the new id of every object (translateJump), so a paste makes new objects;
// - plain: the root's parent is written as well; reading gives every object a fresh id.
// Reading never throws: damaged data or an unknown class gives none.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Runtime/SequentialArchive.h"

#include <QByteArray>
#include <QString>
#include <memory>

class DVDProject;
class Tarnelobject;

// What archives need of the clipboard: it lists the ids written and translates them on reading.
class DVDArchiveCustomData {
public:
    virtual ~DVDArchiveCustomData() = default;
    virtual void addOldOID(DVDOID oid) = 0;
    // The new id for an old one; the old one itself when it has none.
    virtual DVDOID translateJump(DVDOID oid) = 0;
    // Assets that copied properties select, reported while writing; their ids in the target
    // project while reading (by default translated like any other link).
    virtual void addAsset(DVDOID) {}
    virtual DVDOID translateAsset(DVDOID oid) { return translateJump(oid); }
};

class DVDArchiver : public Platform::SequentialArchiver {
public:
    // A plain archive.
    DVDArchiver();
    DVDArchiver(bool forUndo, const Tarnelobject* root);
    DVDArchiver(bool forClipBoardWithRef, const Tarnelobject* root, DVDArchiveCustomData* customData);

    // The archive of root and its subtree; forUndo false makes a plain archive.
    static QByteArray archivedDataWithRootObject(const Tarnelobject* root, bool forUndo);
    static QByteArray archivedDataWithRootObjectForClipBoard(const Tarnelobject* root, bool withRef,
                                                             DVDArchiveCustomData* customData);
    // archivedDataWithRootObject written to path in one atomic step; false when it failed.
    static bool archiveRootObjectToFile(const Tarnelobject* root, const QString& path, bool forUndo);

    bool isForUndo() const { return mForUndo; }
    bool isForClipBoardWithRef() const { return mForClipBoardWithRef; }
    bool isRootObject() const { return mIsRootObject; }
    void setIsRootObject(bool on) { mIsRootObject = on; }
    const Tarnelobject* rootObject() const { return mRootObject; }
    DVDArchiveCustomData* getCustomData() const { return mCustomData; }

private:
    bool mForUndo = false;
    bool mForClipBoardWithRef = false;
    bool mIsRootObject = true;
    const Tarnelobject* mRootObject = nullptr;
    DVDArchiveCustomData* mCustomData = nullptr;
};

class DVDUnarchiver : public Platform::SequentialUnarchiver {
public:
    // Throws Platform::Exception on data that is no archive; the class operations catch it.
    DVDUnarchiver(const QByteArray& data, DVDProject* project, Tarnelobject* parent, bool forUndo, bool withRef,
                  DVDArchiveCustomData* customData);

    // Each answers the root object read (with its subtree), none when there is none or the data is
    // damaged (logged).
    static std::shared_ptr<Tarnelobject> unarchiveObjectWithData(const QByteArray& data, DVDProject* project);
    static std::shared_ptr<Tarnelobject> unarchiveObjectWithDataForUndo(const QByteArray& data, DVDProject* project,
                                                                         Tarnelobject* parent);
    static std::shared_ptr<Tarnelobject> unarchiveObjectWithDataForClipboard(const QByteArray& data,
                                                                              DVDProject* project,
                                                                              Tarnelobject* parent, bool withRef,
                                                                              DVDArchiveCustomData* customData);
    static std::shared_ptr<Tarnelobject> unarchiveObjectWithFile(const QString& path, DVDProject* project);

    DVDProject* getProject() const { return m_project; }
    Tarnelobject* getParent() const { return m_parent; }
    bool isForUndo() const { return mForUndo; }
    bool isForClipBoardWithRef() const { return mForClipBoardWithRef; }
    bool isRootObject() const { return mIsRootObject; }
    void setIsRootObject(bool on) { mIsRootObject = on; }
    DVDArchiveCustomData* getCustomData() const { return mCustomData; }

private:
    static std::shared_ptr<Tarnelobject> read(const QByteArray& data, DVDProject* project, Tarnelobject* parent,
                                              bool forUndo, bool withRef, DVDArchiveCustomData* customData);

    DVDProject* m_project;
    std::shared_ptr<void> m_projectHold; // the project stays alive while it is read into
    Tarnelobject* m_parent;              // not held
    bool mForUndo;
    bool mForClipBoardWithRef;
    bool mIsRootObject = true;
    DVDArchiveCustomData* mCustomData; // not held
};

// Makes the model's classes readable from archives (idempotent; the archivers call it).
void DVDRegisterModelArchiveClasses();

// Makes a data-object class readable from archives under its archiveClassName(): T must be
// default-constructible; initWithCoder fills the new object.
template <class T>
void DVDRegisterDataObjectArchiveClass(const QString& className)
{
    Platform::registerSequentialClass(className, [](Platform::SequentialUnarchiver& coder) {
        auto object = std::make_shared<T>();
        object->initWithCoder(coder);
        return std::static_pointer_cast<Platform::SequentialCodable>(object);
    });
}
