// File references: one file the project depends on, named by where its path lives — an asset's
// source file (DVDFileReferenceForAsset) or a file-name property of any object
// (DVDFileReferenceForProperty). They are short-lived values collected into sets so missing files
// can be found, reported and re-linked together; the target is resolved by id on every call, so a
// reference whose target has gone answers instead of failing. Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class DVDProject;

// What file references need of an asset; the asset classes implement it.
class DVDAssetFileP {
public:
    virtual ~DVDAssetFileP() = default;
    virtual QString getAssetFileName() const = 0;
    // The validity last recorded, without looking at the file.
    virtual bool isValid() const = 0;
    // Checks the file now, records the result and answers it.
    virtual bool checkAssetValidity() = 0;
};

class DVDFileReference {
public:
    explicit DVDFileReference(DVDProject* project) : mProject(project) {}
    virtual ~DVDFileReference() = default;

    DVDProject* project() const { return mProject; }
    bool allowsDirectory() const { return mAllowsDirectory; }
    void setAllowsDirectory(bool on) { mAllowsDirectory = on; }

    // The path; null when it cannot be found.
    virtual QString filename() const { return QString(); }
    // Changes the path where it lives, by a property-change message (undoable, notified).
    virtual void setFilename(const QString&) {}
    // A fresh check of the file.
    virtual bool checkValidity() { return false; }
    // The validity as known now.
    virtual bool valid() const { return false; }
    virtual DVDOID oid() const { return 0; }
    virtual QString description() const;

    // Same class, same file in the same place.
    virtual bool isEqual(const DVDFileReference& other) const;
    size_t hash() const;

    struct Hash {
        size_t operator()(const std::shared_ptr<DVDFileReference>& r) const { return r ? r->hash() : 0; }
    };
    struct Equal {
        bool operator()(const std::shared_ptr<DVDFileReference>& a, const std::shared_ptr<DVDFileReference>& b) const
        {
            return a == b || (a && b && a->isEqual(*b));
        }
    };
    using Set = std::unordered_set<std::shared_ptr<DVDFileReference>, Hash, Equal>;

    // Those whose checkValidity answers NO; none when all are valid.
    static std::optional<Set> invalidSubsetOf(const std::vector<std::shared_ptr<DVDFileReference>>& references);
    static std::optional<Set> invalidSubsetOf(const Set& references);

private:
    DVDProject* mProject;
    bool mAllowsDirectory = false;
};

class DVDFileReferenceForAsset : public DVDFileReference {
public:
    DVDFileReferenceForAsset(DVDProject* project, DVDOID assetOID) : DVDFileReference(project), mAssetOID(assetOID) {}
    static std::shared_ptr<DVDFileReferenceForAsset> fileReferenceForAsset(DVDOID assetOID, DVDProject* project)
    {
        return std::make_shared<DVDFileReferenceForAsset>(project, assetOID);
    }

    QString filename() const override;
    // Sets the asset's "File" property.
    void setFilename(const QString& path) override;
    bool checkValidity() override;
    // YES when the asset has gone (nothing to re-link); else its recorded validity.
    bool valid() const override;
    DVDOID oid() const override { return mAssetOID; }
    QString description() const override;
    bool isEqual(const DVDFileReference& other) const override;

private:
    DVDAssetFileP* asset() const;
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
                                                                              DVDProject* project)
    {
        return std::make_shared<DVDFileReferenceForProperty>(project, objectOID, propertyName);
    }

    const QString& propertyName() const { return mPropertyName; }
    QString filename() const override;
    void setFilename(const QString& path) override;
    bool checkValidity() override { return valid(); }
    // YES when a file or a folder exists at the path (links followed).
    bool valid() const override;
    DVDOID oid() const override { return mObjectOID; }
    QString description() const override;
    bool isEqual(const DVDFileReference& other) const override;

private:
    DVDOID mObjectOID;
    QString mPropertyName;
};
