// The asset-folder adapter: the project's asset folders by object id. Importing files as assets,
// making folders, finding assets by file, replacing an asset's file, deleting, and the two long
// operations a build runs first: encoding every asset in use and parsing every asset in use, each
// polled to completion with a progress callback. Making folders, replacing, counting and listing the
// assets in use are messages from the folder to itself sent through the project, so that undo and
// the dispatcher's listener see them; finding, matching audio and the long operations are typed
// messages to the disc's main asset folder. Each is answered in place. Importing asks the folder,
// which sends its own message the same way; the directory listing and the missing-asset check read
// the folder directly.
//
//   DVDAssetFolderInterface ui(*project);
//   const bool parsed = ui.parseUsedAssets([](int32_t phase, float percent) -> int16_t { return 0; });
#pragma once

#include "DataObjects/adapter/DVDAssetInterface.h"

#include <QStringList>
#include <chrono>
#include <functional>
#include <vector>

class DVDAssetArray;

class DVDAssetFolderInterface : public DVDAssetInterface {
public:
    using DVDAssetInterface::DVDAssetInterface;

    // Phases of the progress callback; a non-zero answer asks to cancel.
    enum Phase : int32_t { kEncoding = 0, kEncodingDone = 1, kParsing = 2, kParsingDone = 3 };
    using ProgressCallback = std::function<int16_t(int32_t phase, float percent)>;
    static constexpr int32_t kCancelled = -128;
    // The polling intervals of the long operations (tests shorten them).
    static std::chrono::microseconds encodePollInterval;
    static std::chrono::microseconds parsePollInterval;
    // An encode's outcome has reached its asset (any thread): a build waiting for the encode asks at
    // once rather than at the end of its turn.
    static void encodeOutcomeArrived();

    DVDAssetArray* assetArrayObj(DVDOID oid) const;
    // The project-assets folder of the client's project; 0 / none without one.
    DVDOID getMainAssetFolderID() const;
    DVDAssetArray* mainAssetFolder() const;

    // ---- Importing and folders ----
    // The ids of the asset(s) the folder makes of the file (all ones on failure, 0 when none).
    void newAsset(DVDOID folder, const QString& path, DVDOID* first, DVDOID* second, int32_t ofType = 0,
                  int32_t orType = 0, bool synchParse = false) const;
    void newAssetInMainFolder(const QString& path, DVDOID* first, DVDOID* second, int32_t ofType = 0,
                              int32_t orType = 0, bool synchParse = false) const;
    // The new (or existing) folder's id, 0 when none.
    DVDOID newAssetFolder(DVDOID folder, const QString& name) const;
    DVDOID newAssetFolderIfNotExists(DVDOID folder, const QString& name) const;
    DVDOID getOrAddThemeFolder() const;
    bool containsMissingAssetsInUse(DVDOID folder) const;
    std::vector<DVDOID> getListOffAssetsInOrBelowDirectory(const QString& directory, DVDOID folder) const;
    std::vector<DVDOID> getListOfAssetsInUse(DVDOID folder) const;
    // The replacing asset's id, 0 when none.
    DVDOID replaceAssetWithEncodedFile(DVDOID folder, DVDOID asset) const;
    DVDOID replaceAssetWithFile(DVDOID folder, DVDOID asset, const QString& path) const;
    uint32_t assetFolderContainsNumAssetsOfType(DVDOID folder, int32_t kind) const;
    bool assetFolderContainsAssetOfType(DVDOID folder, int32_t kind) const;
    bool projectHasVideoAsset() const;

    // ---- Finding (message 1406 to the main folder) ----
    bool findAssetInMainFolder(const QString& path, DVDOID* first, DVDOID* second, int32_t ofType = 0,
                               int32_t orType = 0) const;
    // The audio asset that goes with a video asset (1418); all ones when none.
    DVDOID findMatchingAudio(DVDOID asset, DVDOID folder) const;
    DVDOID findMatchingAudio(DVDOID asset) const { return findMatchingAudio(asset, getParentID(asset)); }
    bool deleteAssetOrFolder(DVDOID oid);
    bool isObjectAFolder(DVDOID oid) const { return isArray(oid); }

    // ---- The long operations of a build ----
    // How the polling loops of the long operations reach the model: none asks in place; a thread
    // other than the model's passes a hop that runs each question where the model lives and waits
    // for it. The loop itself (its waits and the callback) stays on the calling thread, so the
    // model's thread is never held by the loop and can serve others, a user's Stop among them.
    using ModelHop = std::function<void(const std::function<void()>&)>;
    bool checkUsedAssetsForParserError() const;
    // 0 when every asset in use is encoded, kCancelled when the callback cancelled, else the
    // encoder's error (its file in errorPath).
    int32_t encodeUsedAssetsWithCallback(const ProgressCallback& callback, QString* errorPath,
                                         const ModelHop& hop = {}) const;
    // True when every asset in use is parsed without a parser error; false when cancelled.
    bool parseUsedAssets(const ProgressCallback& callback, const ModelHop& hop = {}) const;
    uint64_t getUsedAssetEncodeDataLeft(int32_t* error, QString* errorPath) const;
    bool isUsedAssetEncodeFinished() const;
    uint64_t getUsedAssetParseDataLeft() const;
    bool isUsedAssetParseFinished() const;

private:
    std::shared_ptr<DVDMessage> sendToFolder(int32_t type, DVDOID folder,
                                             const std::function<void(DVDMessage&)>& append = nullptr) const;
};
