// Item descriptions: one object of a project (a menu, a track, a script, a slideshow ...) written on
// its own as an XML property list, with the assets it uses and the standards of the disc it came
// from, and read back into a folder of another project:
//
//   {"ItemDescriptionSchemaVersion": 4, "FileFormatVersion": 203, "Items": [record],
//    "References": {"Assets": [{"Parent", "ReferencedAs", "ReferencedObject"}],
//                   "Disc": {"VideoStandard": "NTSC"|"PAL", "DVDStandardVersion": "SD"|"HD"},
//                   "Languages": [{"ReferencedObject": language record}]}}   (menus only)
//
// The reading rebuilds the records with the versioned tree builder; the folders decide every class
// that is made, file names stay data, and assets that the target already has (same file) are
// reused. A file that can't be read, or whose standards don't fit the target disc, is refused
// before anything is built. Main thread only.
#pragma once

#include "DataObjects/Serialize/Converters/DVDDataObjectConverting.h"
#include "DataObjects/Serialize/Converters/DVDAccumulatingConverter.h"

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

class DSLDisk;
class DVDAsset;
class DVDAssetArray;
class DVDDataObjectTreeBuilder;
class DVDDisk;
class DVDProject;
class Tarnelobject;
class TarnelobjectArray;

namespace ItemDescription {
inline const QString kCurrentSchemeVersionKey = QStringLiteral("ItemDescriptionSchemaVersion");
inline const QString kFileFormatVersionKey = QStringLiteral("FileFormatVersion");
inline const QString kItemsKey = QStringLiteral("Items");
inline const QString kReferencesKey = QStringLiteral("References");
inline const QString kAssetsKey = QStringLiteral("Assets");
inline const QString kDiscKey = QStringLiteral("Disc");
inline const QString kLanguagesKey = QStringLiteral("Languages");
inline const QString kParentKey = QStringLiteral("Parent");
inline const QString kReferencedAsKey = QStringLiteral("ReferencedAs");
inline const QString kReferencedObjectKey = QStringLiteral("ReferencedObject");
inline const QString kVideoStandardKey = QStringLiteral("VideoStandard");
inline const QString kDVDStandardVersionKey = QStringLiteral("DVDStandardVersion");
constexpr int kCurrentSchemeVersion = 4;

// Imported menus, tracks and scripts arrive unlocked from their title set.
class AllocateToVTS : public DVDAccumulatingConverter {
public:
    explicit AllocateToVTS(DSLDisk* layer) : m_layer(layer) {}
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
    void postApplyProperties(Tarnelobject*) override {}

private:
    DSLDisk* m_layer;
};

// Title-set allocation waits until every imported object exists, then places them in order.
class DVDVideoTitleSet_DeferAllocation : public DVDDataObjectConverting {
public:
    explicit DVDVideoTitleSet_DeferAllocation(DSLDisk* layer) : m_layer(layer) {}
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
    void postApplyProperties(Tarnelobject*) override {}
    void preBuild() override;
    void postBuild() override;

private:
    DSLDisk* m_layer;
    DVDProject* m_project = nullptr;
    std::vector<uint64_t> m_objects;
};
} // namespace ItemDescription

// Stored references to assets that the target project holds under another name are rewritten to
// that name. Only values of properties that select an asset are touched.
class DVDAssetRemap_Converter : public DVDDataObjectConverting {
public:
    bool handlesObject(Tarnelobject*) override { return true; }
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
    void postApplyProperties(Tarnelobject*) override {}
    void preBuild() override {}
    void postBuild() override {}
    void addMapping(const QString& storedReference, DVDAsset* asset);
    size_t numberOfMappings() const { return size_t(m_mapping.size()); }

private:
    QHash<QString, QString> m_mapping; // stored reference -> the asset's reference name now
};

class DVDSerializeItemdescription {
public:
    // Writes root as an item-description file; false (error filled) when it could not.
    static bool serializeRootObject(const Tarnelobject* root, const QString& path, QString* error = nullptr);
    // Reads an item-description file into folder; the first object built, none (the error
    // recorded and filled) when it could not.
    static std::shared_ptr<Tarnelobject> deserializeRootObjectFromFile(const QString& path, TarnelobjectArray* folder,
                                                                       QString* error = nullptr);

    explicit DVDSerializeItemdescription(DVDProject* project) : mProject(project) {}

    bool serializeRootObjectToFile(const Tarnelobject* root, const QString& path, QString* error);
    std::shared_ptr<Tarnelobject> deserializeRootObjectFromFile(const QString& path, TarnelobjectArray* folder,
                                                                bool checkCompatibility, QString* error);

    // ---- Writing ----
    static bool _needsReferences(const Tarnelobject* object);
    QVariantMap _serializeToDictionary(const Tarnelobject* root);
    void _serializeReferencesFor(const Tarnelobject* object, QVariantMap& dict);
    void _serializeAssetsFor(const Tarnelobject* object, QVariantMap& references);
    void _serializeDiscFor(const Tarnelobject* object, QVariantMap& references);
    void _serializeLanguagesFor(const Tarnelobject* object, QVariantMap& references);
    static void _insertCompatibilityInfoFrom(const DVDDisk* disk, QVariantMap& dict);
    static QString _encodeParentToString(const DVDAsset* asset);

    // ---- Reading ----
    static QVariantMap _getCompatibilityInfoFrom(const QVariantMap& top);
    static bool _is(const QVariantMap& compatibility, const DVDDisk* disk);
    // The explanation of a mismatch; empty when there is none.
    static QString _createMismatchErrorFor(const QVariantMap& compatibility, const DVDDisk* disk);
    DVDAssetArray* _decodeParentFromString(const QString& parent) const;
    static int32_t _differentiateQTAssetType(const QString& className);
    void _deserializeAssetsFrom(const QVariantList& assets, DVDDataObjectTreeBuilder& builder);
    void _fixupBaseobject(Tarnelobject* object);

    // The refusal texts (table "ErrorMessages").
    static QString cannotBeReadText(const QString& path);
    static QString mismatchText(const QString& path, const QString& explanation);

private:
    DVDProject* mProject; // not held
    DVDAssetRemap_Converter* mRemap = nullptr; // owned by the builder
};
