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
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class DVDAssetGenerator;
class DVDAssetScheduler;
class DVDFileReference;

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
    // The super folder's own scheduler and factory; every other folder borrows them.
    DVDAssetScheduler* getAssetScheduler() const;
    DVDAssetGenerator* getAssetGenerator() const;
    DVDAsset* getCurrentAssetProcessedByScheduler() const;
    void startAssetProcessing() override;
    // The super folder stops its parse worker before the tree is taken apart: the worker reads the
    // properties of the asset it parses, which the deletion frees.
    void deleteRecursive() override;
    void unRegister() override;
    // Re-sorts the scheduler's list by the assets' parse priorities.
    void updateSchedulerPriority();
    void updateSchedulerPriority(DVDAsset*) override { updateSchedulerPriority(); }

    // ---- Asking the user for a file ----
    // The user interface installs the open panel: it answers the chosen path, or none when the
    // user cancelled. Without one an add request that names no file fails with a recorded error.
    using OpenPanel = std::function<QString()>;
    static void setOpenPanel(OpenPanel panel);
    QString getSingleFileOpenDialog();

    // ---- What an MPEG video probe says of a file ----
    // Status 0 with the TV system (2 NTSC) for an MPEG video stream that suits a disc,
    // kNotMPEGVideo for a stream that does not; any other status gives no verdict. The program's
    // own probe (the MPEG and movie video kinds' readers) is used unless another is set; setting an
    // empty probe puts it back.
    static constexpr int32_t kNotMPEGVideo = int32_t(0x8000100C);
    struct VideoProbe {
        std::function<int32_t(const QString& path, int32_t standard, int32_t* tvSystem)> mpegAttributes;
        std::function<bool(const QString& path)> isMovieFileWithVideo;
        std::function<bool(const QString& path)> isIncompleteEncode;
    };
    static void setVideoProbe(VideoProbe probe);

    // ---- Adding and replacing assets ----
    // The asset of the file (value 0 of the request, or asked of the user when the request has no
    // values) in the whole project, made here when none exists; with a kind given its companion
    // kind is made too when missing. The id, all ones on failure.
    DVDOID addChildIfNotExist(DVDMessage* request, int32_t ofType = 0, int32_t orType = 0, bool synchParse = false);
    // Always makes a new asset. The id, all ones on failure.
    DVDOID addAssetChild(DVDMessage* request);
    // The interface layer's import: the TV-system and encode checks, then message 1400 (1401 with
    // synchParse) through the project. first gets the first asset made or found (all ones on
    // failure, with the reason recorded), second the second one (0 when none).
    void newAssetWithFileName(const QString& path, int32_t ofType, int32_t orType, DVDOID* first, DVDOID* second,
                              bool synchParse = false);
    // The child at pos replaced by the asset of path: every link to it follows and it leaves the
    // folder. The new asset's id; all ones on failure; 0 for a position without a child.
    DVDOID replaceAssetWithFile(uint32_t pos, const QString& path);
    DVDOID replaceAssetWithEncodedFile(uint32_t pos);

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
    // Those that at least one link of the project targets.
    std::vector<DVDAsset*> collectAllUsedAssets() const;
    // The first asset whose file is path (P1), and for a video asset found without a kind asked
    // for, the audio asset of the same file when there is one (P2). False when none was found.
    bool findAllAssets(const QString& path, int32_t ofType, int32_t orType, DVDAsset** first, DVDAsset** second) const;
    // The assets whose file's stem is rootName (and, with a directory, that lie directly in it).
    std::vector<DVDAsset*> findAssetsWithRootName(const QString& rootName, const QString& directory, int32_t ofType,
                                                  int32_t orType, bool recursive) const;
    // The file's stem, cut before "_PAL_" or else before "_NTSC_".
    static QString shortNameForAssetPath(const QString& path);
    // The audio asset of a video asset: the one of the same file, else the first of the same stem.
    DVDAsset* findMatchingAudioAsset(const DVDAsset& video) const;

    // ---- Work over all assets ----
    // Empties the encoders' queues, then forces the encoding of every asset in use that is not
    // fully parsed (video and audio always, other kinds unless encoded or encoding).
    void forceEncodeForAllAssetsInUse();
    // Ends the build's forced encoding (finished, failed or cancelled): the encodes the build started
    // for itself stop, and the encoding preference decides again what runs. Encoding only when
    // building, nothing of the project goes on encoding; encoding in the background, the assets that
    // the build's emptied queues dropped are asked for again and a running encode goes on.
    void resetForcedEncodeForAllAssetsInUse();
    // True when the asset's encoded file exists; otherwise the asset counts as not encoded again.
    bool validateEncodedAssetExistence(DVDAsset* asset);
    // The asset error of an encode the encoder manager did not take.
    static constexpr int32_t kEncodeNotTaken = -1;
    // Weighted work left (duration × percent left / 100; audio a twentieth, HD video three times),
    // the first asset error and its file. True when nothing is left. An encode the build forced that
    // nothing runs is asked for again; one not taken is an error.
    bool getEncodeProgressForAllAssets(uint64_t* remaining, bool onlyUsedAssets, int32_t* error = nullptr,
                                       QString* errorPath = nullptr);
    // Bytes × percent left / 100 of what valid assets must still parse. True when nothing is left.
    bool getParseProgressForAllAssets(uint64_t* remaining, bool onlyUsedAssets);
    void parseAllAssetsToMuxLevel();
    void parseAllAssetsInUseToMuxLevel();
    // The used assets that must be parsed and are not usable: invalid, of an invalid format, or not
    // parsed with no parse left to run.
    std::vector<DVDAsset*> usedAssetsWithParserError();
    bool checkUsedAssetsForParserError() { return !usedAssetsWithParserError().empty(); }
    // Every child asked; true when all are valid.
    bool checkAssetValidity();
    void setIsAssetEncodingInProgress(bool on, const std::function<bool(const DVDAsset&)>& ofClass);
    void startBackEncoding();
    // Invalid assets as file references into set (when given); true when any exists.
    bool getInvalidAssets(std::vector<std::shared_ptr<DVDFileReference>>* set);
    // Removes the invalid assets nothing uses; true when one was removed.
    bool removeAllMissingAssetsNotInUse();
    bool containsMissingAssetsInUse();
    // Deletes the files of the project's own temporary folder that no asset needs (names, or every
    // entry of that folder when none are given). Only plain files that lie inside that folder go.
    void checkIfEncodedMaterialNeeded(std::optional<QStringList> names = std::nullopt);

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

    // ---- Attach and take-out hooks ----
    uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child) override;
    uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                            QPointF offset) override;
    // An asset taken out of the user's shape or patch folder has its file moved to the desktop
    // trash; putting it back (undo) restores the file.
    std::shared_ptr<Tarnelobject> takeOutChildAtPos(uint32_t pos) override;
    // The cached choice lists of the project told which target kinds changed (child none: all).
    void _triggerTargetChangeForChild(const Tarnelobject* child);
    bool _isEncodedMaterialInsideProjectBundleForAsset(const DVDAsset& asset) const;

protected:
    bool saveChildrenToDictionary(QVariantMap& dict) const override;
    bool loadChildrenFromDictionary(const QVariantMap& dict, int depth) override;

private:
    // Types 2, 3, 5 and 6: their contents come from disk, never from a project file.
    bool contentsFromDisk() const;
    void createAssetsFromDirectories();

    // What arriving and leaving children do to the scheduler and the project's lists; deleting
    // also removes encoded material inside the bundle and trashes the user's shape/patch files.
    void childArrives(Tarnelobject* child);
    void childLeaves(Tarnelobject* child, bool deleting);
    void trashUserFile(DVDAsset& asset);
    void restoreTrashedFile(DVDAsset& asset);
    bool isUserElementFolder() const { return m_folderType == kUserShapesFolder || m_folderType == kUserPatchesFolder; }
    std::optional<QString> pathFromRequest(DVDMessage& request);
    bool handleAssetMessage(DVDMessage& message);

    std::shared_ptr<DVDAssetScheduler> m_assetScheduler;
    std::shared_ptr<DVDAssetGenerator> m_assetGenerator;
    // Trashed user files by their original path, so that undo can put them back.
    std::map<QString, QString> m_trashedFiles;
    bool m_isSuperArray = false;
    int32_t m_folderType = kProjectAssetsFolder;
    std::array<std::shared_ptr<DVDAssetArray>, kSpecialFolderCount> m_specialFolders{};
    std::array<uint32_t, kSpecialFolderCount> m_specialFolderChildID{};
};
