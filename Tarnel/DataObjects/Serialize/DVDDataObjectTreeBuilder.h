// DVDDataObjectTreeBuilder: turns a stored disc record (the "Disk" entry of a project file) into a
// new object tree under the project's data dispatcher. It walks the records top-down: folders
// create the children they are given (a folder's createChild decides every class; a stored
// "Class" never does), objects fill the fixed children their initialiser made, and each object's
// stored properties pass through the converters before they are applied. Progress goes to the
// load dialog: 0-200 for the asset folder, 200-800 shared by the disc's other fixed children; a
// cancel answer stops the build after the current child. Nothing in a record stops the build:
// damaged parts are logged and leave defaults.
//
// Classes with a build of their own take on DVDBuilderAdditions; the asset folders, registers,
// pictures and stream folders answer the small roles below, which the builder's steps need.
#pragma once

#include "DataObjects/Serialize/Converters/DVDDataObjectConverting.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DVDDataObjectTreeBuilder;
class DVDProject;
class Tarnelobject;
class TarnelobjectArray;

// A class's own build (the per-class build methods); the builder's steps are public to call back.
class DVDBuilderAdditions {
public:
    virtual ~DVDBuilderAdditions() = default;
    virtual void builderBuildObject(DVDDataObjectTreeBuilder& builder, const QVariantMap* record) = 0;
    // For folders: a new child from its record, added; none when nothing was made.
    virtual std::shared_ptr<Tarnelobject> builderBuildChildForParent(DVDDataObjectTreeBuilder& builder,
                                                                     const QVariantMap* record);
};

// What the builder needs of an asset folder.
class DVDBuildableAssetFolderP {
public:
    virtual ~DVDBuildableAssetFolderP() = default;
    // 0 the top folder (fixed sub-folders), 1 main, 4 and 7 the project's shape and patch folders;
    // the others (stock and user folders) keep only their properties.
    virtual int32_t getFolderType() const = 0;
    // A new sub-folder (not inserted).
    virtual std::shared_ptr<Tarnelobject> createSubFolder(const QString& name) = 0;
    // A new asset of the format that the asset file-type key names; none for an unknown key.
    virtual std::shared_ptr<Tarnelobject> createChildAssetWithFormat(const QString& assetFileType,
                                                                     const QString& name) = 0;
};

// What the builder needs of a register: its cell size, and rebuilding its cells when it changed.
class DVDBuildableRegisterP {
public:
    virtual ~DVDBuildableRegisterP() = default;
    virtual uint32_t getCellSize() const = 0;
    virtual void _cellSizeHasChanged() = 0;
};

// A picture asset keeps the layer names of a layered picture.
class DVDBuildablePictureP {
public:
    virtual ~DVDBuildablePictureP() = default;
    virtual void setLayerNames(const QStringList& names) = 0;
};

// A folder whose children must sit in it while their properties are applied (video streams).
class DVDBuildAddsChildFirstP {
public:
    virtual ~DVDBuildAddsChildFirstP() = default;
};

class DVDDataObjectTreeBuilder {
public:
    explicit DVDDataObjectTreeBuilder(uint32_t version);
    virtual ~DVDDataObjectTreeBuilder();
    DVDDataObjectTreeBuilder(const DVDDataObjectTreeBuilder&) = delete;
    DVDDataObjectTreeBuilder& operator=(const DVDDataObjectTreeBuilder&) = delete;

    // ---- Converters (the builder owns them) ----
    void _initConverters() { _clearConverters(); }
    void _clearConverters();
    void _addConverterDelegate(std::unique_ptr<DVDDataObjectConverting> converter);
    size_t numberOfConverters() const { return m_converters.size(); }
    DVDDataObjectConverting* converterAt(size_t i) const { return m_converters.at(i).get(); }
    // The converters of this version that are not available (their names); a builder that misses
    // any must not build (the file would come out half-converted).
    const QStringList& missingConverters() const { return m_missing; }

    bool isCanceled() const { return m_canceled; }
    void cancel() { m_canceled = true; }
    uint32_t version() const { return m_version; }

    void preBuild();
    void postBuild();
    // The chain of the converters that handle the object, in list order.
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties);
    void postApplyProperties(Tarnelobject* object);

    // ---- Building ----
    // A new disc (made without a language) built from the disc record; also when cancelled.
    std::shared_ptr<Tarnelobject> buildIntoProject(const QVariantMap& diskRecord, DVDProject* project);
    // One new child of the folder from its record, added to the folder (item-description import).
    std::shared_ptr<Tarnelobject> buildIntoArray(const QVariantMap& record, Tarnelobject* folder);
    void buildObject(Tarnelobject* object, const QVariantMap* record);
    std::shared_ptr<Tarnelobject> buildChildForParent(Tarnelobject* folder, const QVariantMap* record);

    // ---- The steps (for classes with a build of their own) ----
    void buildProperties(Tarnelobject* object, const QVariantMap* record);
    void buildTarnelobject(Tarnelobject* object, const QVariantMap* record);
    void buildTarnelobjectArray(Tarnelobject* folder, const QVariantMap* record);
    std::shared_ptr<Tarnelobject> buildChildForTarnelobjectArray(TarnelobjectArray* folder, const QVariantMap* record,
                                                                 bool addFirst);
    void buildDVDAssetArray(Tarnelobject* folder, const QVariantMap* record);
    std::shared_ptr<Tarnelobject> buildChildForDVDAssetArray(Tarnelobject* folder, const QVariantMap* record);
    void buildDVDPictureAsset(Tarnelobject* asset, const QVariantMap* record);
    void buildDVDDisk(Tarnelobject* disk, const QVariantMap* record);
    void buildDVDRegister(Tarnelobject* reg, const QVariantMap* record);
    void _setProgressTextForObject(const Tarnelobject* object);

    // The disc the builds of this builder report their progress band to (set by buildDVDDisk).
    uint32_t getMinProgress() const;
    uint32_t getMaxProgress() const;
    void setProgressBand(uint32_t min, uint32_t max);

    // How buildIntoProject makes the disc; none (the default): DVDDisk without a language.
    using DiskMaker = std::function<std::shared_ptr<Tarnelobject>(DVDProject* project)>;
    static void setDiskMaker(DiskMaker maker);

protected:
    // Subclasses register their converters by name, in order; a name that no converter is
    // registered under is remembered as missing.
    void addRegisteredConverters(const QStringList& names);

private:
    bool reportProgress(uint32_t value);
    bool reportText(const QString& key);
    Tarnelobject* progressDisk() const { return m_disk; }

    std::vector<std::unique_ptr<DVDDataObjectConverting>> m_converters;
    uint32_t m_version;
    bool m_canceled = false;
    QStringList m_missing;
    Tarnelobject* m_disk = nullptr;
    uint32_t m_minProgress = 0; // used when the disc keeps no band of its own
    uint32_t m_maxProgress = 0;
    int m_depth = 0;
};

// The builders of older formats: they add nothing but their converters.
class DVDDataObject200TreeBuilder : public DVDDataObjectTreeBuilder {
public:
    explicit DVDDataObject200TreeBuilder(uint32_t version);
    static const QStringList& converterNames();
};
class DVDDataObject201TreeBuilder : public DVDDataObjectTreeBuilder {
public:
    DVDDataObject201TreeBuilder();
    static const QStringList& converterNames();
};
class DVDDataObject202TreeBuilder : public DVDDataObjectTreeBuilder {
public:
    DVDDataObject202TreeBuilder();
    static const QStringList& converterNames();
};

// Converters by class name, for the builders of older formats (the converters register themselves).
class DVDDataObjectConverterRegistry {
public:
    using Maker = std::function<std::unique_ptr<DVDDataObjectConverting>()>;
    static void registerConverter(const QString& name, Maker maker);
    static void unregisterConverter(const QString& name);
    // None when no converter of that name is registered.
    static std::unique_ptr<DVDDataObjectConverting> make(const QString& name);
};
