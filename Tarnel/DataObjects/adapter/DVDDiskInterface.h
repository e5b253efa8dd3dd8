// The disc adapter: the disc-wide settings and collections of the client's project, without an id.
// Every operation finds the one disc of the client's project itself (diskObj); reads answer 0,
// false or none without a disc, changes then do nothing. Settings live in the disc's properties
// and change through the core's typed setters, so every change is undoable and announced.
//
//   DVDDiskInterface disc(*project);
//   disc.setDiskRegionCode(regions);
//   const auto where = disc.locateObject(buttonTargetID);
#pragma once

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/adapter/DVDObjectLocator.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

class DVDDisk;
class DVDStandard;

class DVDDiskInterface : public MethodsFromInterfaceLayer {
public:
    using MethodsFromInterfaceLayer::MethodsFromInterfaceLayer;

    // The pseudo-targets that stand where a jump target's id is expected.
    static constexpr DVDOID kStopTarget = 0xFFFFFF00u;
    static constexpr DVDOID kReturnTarget = 0xFFFFFF01u;

    // The disc of the client's project (of a data object's project, or the project's own);
    // another class behind it is logged and answers none.
    DVDDisk* diskObj() const;

    // ---- The disc itself ----
    DVDOID getDiskID() const;
    uint64_t getDiskSize() const;
    bool isNTSC() const;
    // 1 NTSC, 0 PAL: true when the project has that standard or it was changed.
    bool setNTSC(uint64_t standard);
    const DVDStandard* getDVDStandard() const;
    int32_t getDVDStandardVersion() const;
    bool setDVDStandardVersion(int32_t version);
    uint64_t getDVDTimePerSecond() const; // 27027000 NTSC, 27000000 PAL
    uint64_t getDVDMinVOBUTime() const;   // 15 NTSC or 12 PAL frames
    uint32_t getDiskVertStillImageSize() const; // 480 NTSC, 576 PAL
    uint32_t getFileVersion() const { return 0; }
    bool isDiskAccessTextData() const { return false; }
    QString getDiskName() const;
    void setDiskName(const QString& name);
    QString getDiskProviderID() const;
    void setDiskProviderID(const QString& provider);

    // ---- Scalar settings (disc properties by persistent name) ----
    uint32_t getDiskMedia() const { return code("DiscMediaType"); }
    void setDiskMedia(uint32_t v) { setCode("DiscMediaType", v); }
    uint32_t getDiscPhysicalSize() const { return code("PhysicalDiscSize"); }
    void setDiscPhysicalSize(uint32_t v) { setCode("PhysicalDiscSize", v); }
    uint32_t getDiskDVDLayout() const { return code("DVDLayout"); }
    void setDiskDVDLayout(uint32_t v) { setCode("DVDLayout", v); }
    uint32_t getDiskLayerType() const { return code("LayerType"); }
    void setDiskLayerType(uint32_t v) { setCode("LayerType", v); }
    bool getDiskSeamlessLayerBreak() const { return code("SeamlessLayerBreak") != 0; }
    void setDiskSeamlessLayerBreak(uint32_t v) { setCode("SeamlessLayerBreak", v & 0xFFu); }
    bool isTimeSearchPlayPermitted() const { return code("TimeSearch/TimePlay") != 0; }
    void setTimeSearchPlayPermitted(uint32_t v) { setCode("TimeSearch/TimePlay", v & 0xFFu); }
    uint32_t getDiskSide() const { return code("DiscSide"); }
    void setDiskSide(uint32_t v) { setCode("DiscSide", v); }
    uint16_t getNumberOfDiskSides() const { return uint16_t(code("NumberDiscSides")); }
    void setNumberOfDiskSides(uint32_t v) { setCode("NumberDiscSides", v & 0xFFFFu); }
    bool getDiskCSSProtection() const { return code("CSSProtection") != 0; }
    void setDiskCSSProtection(uint32_t v) { setCode("CSSProtection", v & 0xFFu); }
    uint32_t getDiskCopyGeneration() const { return code("CGMS"); }
    void setDiskCopyGeneration(uint32_t v) { setCode("CGMS", v); }
    uint32_t getDiskCopyrightProtection() const { return code("CopyrightProtection"); }
    void setDiskCopyrightProtection(uint32_t v) { setCode("CopyrightProtection", v); }
    // "MacrovisionLevel": 0 off, 1 "Type 1", 2 "Type 2", 3 "Type 3" (NTSC only).
    static constexpr uint32_t kMacrovisionType1 = 1;
    static constexpr uint32_t kMacrovisionType3 = 3;
    uint32_t getDiskMacrovisionLevel() const { return code("MacrovisionLevel"); }
    void setDiskMacrovisionLevel(uint32_t v) { setCode("MacrovisionLevel", v); }
    std::shared_ptr<DVDBitset> getDiskRegionCode() const;
    void setDiskRegionCode(const std::shared_ptr<DVDBitset>& regions);
    // The streams chosen at first play, packed as a button's settings are (DVDStreamSettingWord);
    // the setter takes the low 16 bits.
    uint16_t getDiskInitialStreamSettings() const;
    void setDiskInitialStreamSettings(uint32_t settings);
    uint16_t getDiskTextDataLanguage() const { return uint16_t(code("DiskTextLanguage")); }
    void setDiskTextDataLanguage(uint32_t v) { setCode("DiskTextLanguage", v & 0xFFFFu); }
    bool isDiskAbstractVTSAllocation() const { return code("AbstractVTSAllocation") != 0; }
    void setDiskAbstractVTSAllocation(uint32_t v) { setCode("AbstractVTSAllocation", v & 0xFFu); }
    uint32_t getDiskRatingLevel() const { return code("RatingLevel"); }
    void setDiskRatingLevel(uint32_t v) { setCode("RatingLevel", v); }
    bool isDiskGlobalRating() const { return code("RatingLevelGlobal") != 0; }
    void setDiskGlobalRating(uint32_t v) { setCode("RatingLevelGlobal", v & 0xFFu); }
    bool isDiskMenuAspectPanScan() const { return code("MenuAspectRatioPanScan") != 0; }
    void setDiskMenuAspectPanScan(uint32_t v) { setCode("MenuAspectRatioPanScan", v & 0xFFu); }
    bool isDiskTextInfo() const { return code("TextInfo") != 0; }
    void setDiskTextInfo(uint32_t v) { setCode("TextInfo", v & 0xFFu); }
    bool isDiskUnicodeEnabled() const { return code("AllowUnicode") != 0; }
    void setDiskUnicodeEnabled(uint32_t v) { setCode("AllowUnicode", v & 0xFFu); }
    uint32_t getTrackPathDirection() const { return code("TrackPathDirection"); }
    void setTrackPathDirection(uint32_t v) { setCode("TrackPathDirection", v); }
    QString getDVDROMContentPath() const { return path("DVDROMContentPath"); }
    void setDVDROMContentPath(const QString& v) { setPath("DVDROMContentPath", v); }
    QString getLastBuildPath() const { return path("LastBuildPath"); }
    void setLastBuildPath(const QString& v) { setPath("LastBuildPath", v); }
    uint64_t getDVDROMContentSize() const;
    uint64_t getDVDROMContentEstimatedSizeOnDisk() const;

    // ---- Object-valued settings: ids in and out; an id that names no object clears ----
    DVDOID getDiskStartupAction() const { return code64("StartupAction(JumpTo)"); }
    void setDiskStartupAction(DVDOID oid) { setTarget("StartupAction(JumpTo)", oid); }
    DVDOID getDiskTitleTarget() const { return code64("Title"); }
    void setDiskTitleTarget(DVDOID oid) { setTarget("Title", oid); }
    DVDOID getDiskMenuTarget() const { return code64("Menu"); }
    void setDiskMenuTarget(DVDOID oid) { setTarget("Menu", oid); }
    DVDOID getDiskReturnTarget() const { return code64("Return"); }
    void setDiskReturnTarget(DVDOID oid) { setTarget("Return", oid); }
    DVDOID getDiskSubtitleTarget() const { return code64("Subtitle"); }
    void setDiskSubtitleTarget(DVDOID oid) { setTarget("Subtitle", oid); }
    DVDOID getDiskAudioTarget() const { return code64("Audio"); }
    void setDiskAudioTarget(DVDOID oid) { setTarget("Audio", oid); }
    DVDOID getDiskAngleTarget() const { return code64("Angle"); }
    void setDiskAngleTarget(DVDOID oid) { setTarget("Angle", oid); }
    DVDOID getDiskChapterTarget() const { return code64("Chapter"); }
    void setDiskChapterTarget(DVDOID oid) { setTarget("Chapter", oid); }
    DVDOID getJacketPicture() const { return code64("JacketPicture"); }
    void setJacketPicture(DVDOID oid) { setTarget("JacketPicture", oid); }
    DVDOID getDiskDualLayerBreakMarker() const { return code64("DualLayerBreak"); }
    void setDiskDualLayerBreakMarker(DVDOID oid) { setTarget("DualLayerBreak", oid); }
    DVDOID getDefaultShape() const { return code64("DefaultShape"); }
    void setDefaultShape(DVDOID oid) { setTarget("DefaultShape", oid); }

    // ---- Collections ----
    uint32_t getNumDiskTracks() const { return count(eDVDTrackFolder_CLASSID); }
    uint32_t getNumDiskSlideShows() const { return count(eDVDSlideShowFolder_CLASSID); }
    uint32_t getNumDiskTitles() const { return getNumDiskTracks() + getNumDiskSlideShows(); }
    // Tracks, their stories and slideshows together: what the disc's limit of titles counts.
    uint32_t getNumDiskTracksStoriesAndSlideshows() const;
    uint32_t getNumDiskMenus() const { return count(eDVDMenuContainer_CLASSID); }
    uint32_t getNumDiskScripts() const { return count(eDVDScriptFolder_CLASSID); }
    uint32_t getNumDiskLanguages() const { return count(eDVDLanguageFolder_CLASSID); }
    uint32_t getNumDiskGroups() const { return count(eDVDGroupArray_CLASSID); }
    DVDOID getDiskTrackID(uint32_t i) const { return childAt(eDVDTrackFolder_CLASSID, i); }
    DVDOID getDiskSlideShowID(uint32_t i) const { return childAt(eDVDSlideShowFolder_CLASSID, i); }
    // Titles are the tracks followed by the slideshows.
    DVDOID getDiskGlobalTrackID(uint32_t i) const;
    DVDOID getDiskMenuID(uint32_t i) const { return childAt(eDVDMenuContainer_CLASSID, i); }
    DVDOID getDiskScriptID(uint32_t i) const { return childAt(eDVDScriptFolder_CLASSID, i); }
    DVDOID getDiskLanguageID(uint32_t i) const { return childAt(eDVDLanguageFolder_CLASSID, i); }
    uint32_t getDiskTrackOrSlideShowIndex(DVDOID oid) const;
    uint32_t getDiskTitleIndex(DVDOID oid) const;
    uint32_t getDiskMenuIndex(DVDOID oid) const { return indexIn(eDVDMenuContainer_CLASSID, oid); }
    uint32_t getDiskScriptIndex(DVDOID oid) const { return indexIn(eDVDScriptFolder_CLASSID, oid); }
    uint32_t getDiskLanguageIndex(DVDOID oid) const { return indexIn(eDVDLanguageFolder_CLASSID, oid); }
    uint32_t getDiskGroupIndex(DVDOID oid) const { return indexIn(eDVDGroupArray_CLASSID, oid); }
    // New objects at a position (all ones: the end); their id, 0 when none was made.
    DVDOID newTrack(uint32_t position, bool isSlideShow);
    DVDOID newMenu(uint32_t position) { return newIn(eDVDMenuContainer_CLASSID, position); }
    DVDOID newScript(uint32_t position) { return newIn(eDVDScriptFolder_CLASSID, position); }
    DVDOID newLanguage(uint32_t position) { return newIn(eDVDLanguageFolder_CLASSID, position); }
    DVDOID newGroup(uint32_t position) { return newIn(eDVDGroupArray_CLASSID, position); }
    bool deleteTrack(DVDOID oid) { return deleteIn(eDVDTrackFolder_CLASSID, oid); }
    bool deleteSlideShow(DVDOID oid) { return deleteIn(eDVDSlideShowFolder_CLASSID, oid); }
    bool deleteMenu(DVDOID oid) { return deleteIn(eDVDMenuContainer_CLASSID, oid); }
    bool deleteScript(DVDOID oid) { return deleteIn(eDVDScriptFolder_CLASSID, oid); }
    bool deleteLanguage(DVDOID oid) { return deleteIn(eDVDLanguageFolder_CLASSID, oid); }
    bool deleteGroup(DVDOID oid) { return deleteIn(eDVDGroupArray_CLASSID, oid); }
    // Made but not inserted: the id, 0 when none was made.
    DVDOID createTrack() { return createIn(eDVDTrackFolder_CLASSID); }
    DVDOID createSlideShow() { return createIn(eDVDSlideShowFolder_CLASSID); }
    DVDOID createMenu() { return createIn(eDVDMenuContainer_CLASSID); }
    DVDOID createScript() { return createIn(eDVDScriptFolder_CLASSID); }
    DVDOID createLanguage() { return createIn(eDVDLanguageFolder_CLASSID); }
    void addCreatedTrack(DVDOID oid, uint32_t index) { addCreatedIn(eDVDTrackFolder_CLASSID, oid, index); }
    void addCreatedSlideShow(DVDOID oid, uint32_t index) { addCreatedIn(eDVDSlideShowFolder_CLASSID, oid, index); }
    void addCreatedMenu(DVDOID oid, uint32_t index) { addCreatedIn(eDVDMenuContainer_CLASSID, oid, index); }
    void addCreatedScript(DVDOID oid, uint32_t index) { addCreatedIn(eDVDScriptFolder_CLASSID, oid, index); }
    void addCreatedLanguage(DVDOID oid, uint32_t index) { addCreatedIn(eDVDLanguageFolder_CLASSID, oid, index); }

    // ---- Asset folders: of the disc's id (or the project's); 0 for another id ----
    DVDOID getMainAssetFolder(DVDOID diskOrProject) const;
    DVDOID getCoreShapeAssetFolder(DVDOID diskOrProject) const;
    DVDOID getUserShapeAssetFolder(DVDOID diskOrProject) const;
    DVDOID getProjectShapeAssetFolder(DVDOID diskOrProject) const;
    // The program's own patches.
    DVDOID getPatchShapeAssetFolder(DVDOID diskOrProject) const;
    // Whether an asset in use has lost its file: the project's assets, its own shapes, the
    // program's patches and the user's shapes, in that order.
    bool containsMissingAssetsInUse() const;

    // ---- Current language ----
    DVDOID getCurrentLanguage() const;
    uint32_t getCurrentLanguageIndex() const;
    DVDOID getCurrentLanguageAndIndex(uint32_t* index) const;
    void setCurrentLanguage(DVDOID language);
    void setCurrentLanguageIndex(uint32_t index);

    // ---- Other operations ----
    // Languages through the disc; any other object by message 203 to its parent; false when it has
    // no parent or is not there.
    bool deleteItemWithOID(DVDOID oid);
    // The locator of a jump target: type 1 for "stop", 2 for "return", 0 for id 0, else the disc's
    // answer; none without a disc.
    DVDObjectLocatorPtr locateObject(DVDOID oid) const;
    // Drops the links of a menu, track, slideshow or story to assets whose files are missing.
    void deleteConnectionsToMissingAssetsForItem(DVDOID oid);

private:
    uint32_t code(const char* pname) const { return uint32_t(code64(pname)); }
    uint64_t code64(const char* pname) const;
    void setCode(const char* pname, uint64_t value);
    void setTarget(const char* pname, DVDOID oid);
    QString path(const char* pname) const;
    void setPath(const char* pname, const QString& value);
    Tarnelobject* folder(int32_t classID) const;
    // A folder of the top asset folder by its DVDAssetArray folder type.
    DVDOID assetFolder(DVDOID diskOrProject, int32_t folderType) const;
    uint32_t count(int32_t classID) const;
    DVDOID childAt(int32_t classID, uint32_t index) const;
    uint32_t indexIn(int32_t classID, DVDOID oid) const;
    DVDOID newIn(int32_t classID, uint32_t position);
    bool deleteIn(int32_t classID, DVDOID oid);
    DVDOID createIn(int32_t classID);
    void addCreatedIn(int32_t classID, DVDOID oid, uint32_t index);
};
