// File references: one file the project depends on, named by where its path lives — the source
// file of an asset (DVDFileReferenceForAsset) or the text of a file-name property of any object
// (DVDFileReferenceForProperty). A reference holds ids, not objects, and resolves them through the
// project on every call, so a reference whose target has gone answers instead of failing.
//
// References are short-lived values kept in a DVDFileReferenceSet while a check or a dialog runs;
// two references are the same when they are of the same class and name the same file in the same
// place. Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

class DVDProject;

class DVDFileReference {
public:
    explicit DVDFileReference(DVDProject* project) : mProject(project) {}
    virtual ~DVDFileReference() = default;

    DVDProject* project() const { return mProject; }
    bool allowsDirectory() const { return mAllowsDirectory; }
    void setAllowsDirectory(bool on) { mAllowsDirectory = on; }

    virtual QString filename() const { return QString(); }
    virtual void setFilename(const QString&) {}
    // A fresh check of the file.
    virtual bool checkValidity() const { return false; }
    // The validity without a fresh check.
    virtual bool valid() const { return false; }
    virtual DVDOID oid() const { return 0; }
    virtual bool isEqual(const DVDFileReference& other) const;
    size_t hash() const;
    virtual QString description() const;

protected:
    bool sameClass(const DVDFileReference& other) const { return typeid(*this) == typeid(other); }

private:
    DVDProject* mProject; // references live shorter than their project
    bool mAllowsDirectory = false;
};

class DVDFileReferenceForAsset : public DVDFileReference {
public:
    DVDFileReferenceForAsset(DVDProject* project, DVDOID assetOID) : DVDFileReference(project), mAssetOID(assetOID) {}
    static std::shared_ptr<DVDFileReferenceForAsset> fileReferenceForAsset(DVDOID assetOID, DVDProject* project);

    // The asset's source path; none when the project has no such asset.
    QString filename() const override;
    // Sets the asset's "File" by a message, so the change can be undone.
    void setFilename(const QString& path) override;
    // A valid id of an asset in the project whose fresh check of its file succeeds.
    bool checkValidity() const override;
    // True when the asset has left the project (nothing to re-link); else its recorded validity.
    bool valid() const override;
    DVDOID oid() const override { return mAssetOID; }
    bool isEqual(const DVDFileReference& other) const override;
    QString description() const override;

private:
    DVDOID mAssetOID;
};

class DVDFileReferenceForProperty : public DVDFileReference {
public:
    DVDFileReferenceForProperty(DVDProject* project, DVDOID objectOID, const QString& propertyName)
        : DVDFileReference(project), mObjectOID(objectOID), mPropertyName(propertyName)
    {
    }
    static std::shared_ptr<DVDFileReferenceForProperty> fileReferenceOnObject(DVDOID objectOID,
                                                                              const QString& propertyName,
                                                                              DVDProject* project);

    QString filename() const override;
    void setFilename(const QString& path) override;
    bool checkValidity() const override { return valid(); }
    // True when a file or a folder exists at the path (links followed).
    bool valid() const override;
    DVDOID oid() const override { return mObjectOID; }
    const QString& propertyName() const { return mPropertyName; }
    bool isEqual(const DVDFileReference& other) const override;
    QString description() const override;

private:
    DVDOID mObjectOID;
    QString mPropertyName;
};

// A set of references: an equal reference is held once, in the order of first insertion.
class DVDFileReferenceSet {
public:
    using Item = std::shared_ptr<DVDFileReference>;

    // False when an equal reference is already held (or item is none).
    bool insert(Item item);
    bool contains(const DVDFileReference& reference) const;
    size_t size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.empty(); }
    std::vector<Item>::const_iterator begin() const { return m_items.begin(); }
    std::vector<Item>::const_iterator end() const { return m_items.end(); }

    // The references whose checkValidity fails; none when all pass.
    static std::optional<DVDFileReferenceSet> invalidSubsetOf(const DVDFileReferenceSet& references);

private:
    std::vector<Item> m_items;
    std::vector<size_t> m_hashes; // each item's hash when it was inserted
};
