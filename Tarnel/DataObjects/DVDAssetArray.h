// DVDAssetArray: the folder that holds a project's assets and further asset folders. Every project
// has one super folder ("Assets", made by the disc) holding exactly seven special folders: the
// project assets, the core, user and project shapes, and the stock, user and project patches. The
// core/user shape and patch folders are filled from disk each time they are made and save no
// children; the other folders save theirs ("Sub" under the super folder, "Children" below).
//
// The per-kind counters are answered from the child list itself (direct children, or the whole
// subtree for the sums), so they can never drift from the tree after moves, undo or loading.
#pragma once

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetHierarchicalChoiceLists.h"
#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/Serialize/DVDDataObjectTreeBuilder.h"

#include <array>
#include <optional>
#include <vector>

class DVDAssetArray : public TarnelobjectArray,
                      public DVDAssetArrayP,
                      public DVDAssetFolderP,
                      public DVDShapeFoldersP,
                      public DVDBuildableAssetFolderP {
public:
    enum Type : int32_t {
        kSuperFolder = 0,
        kProjectAssetsFolder = 1,
        kCoreShapesFolder = 2,
        kUserShapesFolder = 3,
        kProjectShapesFolder = 4,
        kStockPatchesFolder = 5,
        kUserPatchesFolder = 6,
        kProjectPatchesFolder = 7,
    };
    static constexpr int32_t kSpecialFolderCount = 7;
    // The counter key of folders; kinds 1 to 5 key the asset counters.
    static constexpr int32_t kFolderCounterKey = 99;

    // ---- Creation ----
    static std::shared_ptr<DVDAssetArray> createMainAssetsFolder(DVDProject* project, const QString& name,
                                                                 Tarnelobject* parent);
    static std::shared_ptr<DVDAssetArray> createSubAssetsFolder(DVDProject* project, const QString& name,
                                                                Tarnelobject* parent);
    static std::shared_ptr<DVDAssetArray> createSpecialAssetsFolder(DVDProject* project, const QString& name,
                                                                    Tarnelobject* parent, int32_t folderType);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, bool mainAssetArray,
              int32_t folderType);

    // ---- Identity and naming ----
    int32_t getClassID() const override { return eDVDAssetFolder_CLASSID; }
    QString getBaseName() const override;
    // Empty unless this folder and its parent are both project-asset folders; then "name of parent…".
    QString getRelRefName() const override;
    QString archiveClassName() const override { return QStringLiteral("DVDAssetArray"); }

    // ---- Tree access ----
    int32_t getFolderType() const override { return m_folderType; }
    bool isSuperArray() const { return m_isSuperArray; }
    // The special folder of a type (1 to 7) when this is the super folder; none otherwise.
    DVDAssetArray* getSpecialFolder(int32_t folderType) const;
    Tarnelobject* getMainAssetArray() const override { return getSpecialFolder(kProjectAssetsFolder); }
    DVDAssetArray* getCoreShapeAssetArray() const { return getSpecialFolder(kCoreShapesFolder); }
    DVDAssetArray* getUserShapeAssetArray() const { return getSpecialFolder(kUserShapesFolder); }
    DVDAssetArray* getProjectShapeAssetArray() const { return getSpecialFolder(kProjectShapesFolder); }
    DVDAssetArray* getCorePatchAssetArray() const { return getSpecialFolder(kStockPatchesFolder); }
    DVDAssetArray* getUserPatchAssetArray() const { return getSpecialFolder(kUserPatchesFolder); }
    DVDAssetArray* getProjectPatchAssetArray() const { return getSpecialFolder(kProjectPatchesFolder); }
    // Shape types 0 to 5: core, user and project shapes, then stock, user and project patches.
    Tarnelobject* getShapeAssetArray(int32_t shapeType) const override
    {
        return shapeType >= 0 && shapeType <= 5 ? getSpecialFolder(shapeType + kCoreShapesFolder) : nullptr;
    }
    // The position among the super folder's children recorded for a special folder; all ones.
    uint32_t getSpecialFolderChildID(int32_t folderType) const;
    // The folder itself when it is a super folder, else its parent's answer; none outside a tree.
    DVDAssetArray* getSuperAssetArray() const;
    Tarnelobject* getChildAsset(uint32_t pos) const { return getChildObj(pos); }

    // ---- Counters ----
    // Direct children of a kind (1 to 5) or folders (99).
    uint32_t getNumOfChildType(int32_t kind) const;
    // The same over this folder and all folders below.
    uint32_t getSumOfChildType(int32_t kind) const;

    // ---- Services ----
    void updateSchedulerPriority(DVDAsset* asset) override;

    // ---- Children ----
    // A request without values makes a new project-asset folder with the default name; the super
    // folder and requests that name a file make nothing.
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
    using TarnelobjectArray::createChildOfClass;
    std::shared_ptr<Tarnelobject> createChildOfClass(const QString& className, const QString& flavour,
                                                     const QString& name) override;
    // An asset restored from a project file by its format code; none for formats not restored here.
    std::shared_ptr<DVDAsset> createChildAssetWithFormat(int32_t format, const QString& name);
    // The project reader's makers: by the format key, and new project-asset folders.
    std::shared_ptr<Tarnelobject> createChildAssetWithFormat(const QString& assetFileType,
                                                             const QString& name) override;
    std::shared_ptr<Tarnelobject> createSubFolder(const QString& name) override;

    // ---- Finding ----
    // An asset passes the kind filter when ofType is 0 or its kind is ofType or orType.
    static bool passesTypeFilter(const DVDAsset& asset, int32_t ofType, int32_t orType);
    // The first asset in folder order (sub-folders searched where they stand) whose file is path.
    DVDAsset* findAsset(const QString& path, int32_t ofType = 0, int32_t orType = 0) const;
    // The same, comparing only the last path component of each asset's file.
    DVDAsset* findAssetByFilename(const QString& fileName, int32_t ofType = 0, int32_t orType = 0) const;
    // Every asset whose file lies in the directory or below it.
    std::vector<DVDOID> collectAllAssetsInPathAndBelow(const QString& directory) const;
    // Every asset of this folder and below, each once, in folder order.
    std::vector<DVDAsset*> collectAllAssets() const;
    // The assets whose file's stem is rootName (and, with a directory, that lie directly in it).
    std::vector<DVDAsset*> findAssetsWithRootName(const QString& rootName, const QString& directory, int32_t ofType,
                                                  int32_t orType, bool recursive) const;
    // The file's stem, cut before "_PAL_" or else before "_NTSC_".
    static QString shortNameForAssetPath(const QString& path);
    // The audio asset of a video asset: the one of the same file, else the first of the same stem.
    DVDAsset* findMatchingAudioAsset(const DVDAsset& video) const;

    // ---- Moving ----
    // Within this folder, or into another asset folder at toPos (all ones appends); the child keeps
    // its id and subtree, and a move never touches its files. False when nothing moved.
    bool moveAssetAtPos(uint32_t pos, DVDAssetArray* folder, uint32_t toPos = kNotFound);

    // ---- Messages ----
    // 1405 adds a folder (named by value 0, or the default name without values), 1404 adds one
    // unless a folder of that name exists; both append the folder's id, all ones on failure.
    bool handleDirectMessages(DVDMessage* message) override;
    // The text of value 0 when it is a string of any form; none otherwise.
    static std::optional<QString> nameFromMessage(const DVDMessage& message);

    // ---- Folders ----
    // The child folder named name, made when the name is free; when an asset bears the name,
    // "name 2", "name 3", … up to 9999. None for an empty name or when every name is taken.
    DVDAssetArray* addFolderIfNotExist(const QString& name);

protected:
    bool saveChildrenToDictionary(QVariantMap& dict) const override;
    bool loadChildrenFromDictionary(const QVariantMap& dict, int depth) override;

private:
    // Types 2, 3, 5 and 6: their contents come from disk, never from a project file.
    bool contentsFromDisk() const;
    void createAssetsFromDirectories();

    bool m_isSuperArray = false;
    int32_t m_folderType = kProjectAssetsFolder;
    std::array<std::shared_ptr<DVDAssetArray>, kSpecialFolderCount> m_specialFolders{};
    std::array<uint32_t, kSpecialFolderCount> m_specialFolderChildID{};
};
