// DVDDisk: the root of a project's data tree. It owns the ten top-level children (assets,
// languages, scripts, menus, tracks, slideshows, groups, register set, view info, title sets) in
// that order for its whole life, carries every disc-wide setting as an inspect property and
// answers what depends on them: the DVD standard, the video system, the bit rate, the current
// language. Switching the standard version or the video system passes the change on to what
// follows it; a switch that an asset forbids is refused with one recorded error.
#pragma once

#include "DataObjects/DVDCachedChoiceList.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDDiskAndProjectControlling.h"
#include "DataObjects/DVDStandardVersionFollower.h"
#include "DataObjects/Tarnelobject.h"

#include <QImage>
#include <QSizeF>
#include <filesystem>
#include <optional>
#include <vector>

class DSLDisk;
class DVDBitset;
class DVDChildProperty;
class DVDObjectLocator;
class DVDFileReferenceSet;
struct VEZIColor;
class DVDResolutionSpec;
class DVDStandard;

// Folders that follow a change of the video system (title sets, tracks, slideshows).
class DVDVideoStandardFollowerP {
public:
    virtual ~DVDVideoStandardFollowerP() = default;
    virtual void handleVideoStandardChange() = 0;
};

// Bytes of a DVD-ROM content folder and what it takes on the disc.
struct DVDContentFolderSize {
    uint64_t bytes = 0;
    uint64_t bytesOnDisk = 0; // whole 2048-byte blocks per file
};

class DVDDisk : public Tarnelobject, public DVDDiskAndProjectControlling, public DVDVideoStandardP {
public:
    // The ten children in child-list order.
    enum ChildIndex : uint32_t {
        kAssetFolder = 0,
        kLanguageFolder,
        kScriptFolder,
        kMenuFolder,
        kTrackFolder,
        kSlideShowFolder,
        kGroupFolder,
        kRegisterSet,
        kViewInfo,
        kVTSFolder,
        kChildCount,
    };
    // Property-name numbers the disc reacts to.
    static constexpr int32_t kVideoStandardNr = 174;
    static constexpr int32_t kDualLayerBreakNr = 378;
    static constexpr int32_t kDVDROMContentPathNr = 469;
    static constexpr int32_t kDVDLayoutNr = 372;
    static constexpr int32_t kDVDStandardVersionNr = 554;
    static constexpr int32_t kResolutionListNr = 126;
    // Marker-type bit of the marker chosen as dual-layer break.
    static constexpr uint32_t kMarkerLayerBreakBit = 3;

    // A disc named "DefaultDiscName" (table "ObjectName") with one language.
    static std::shared_ptr<DVDDisk> createDVDDisk(DVDProject* project);
    static std::shared_ptr<DVDDisk> createDVDDisk(DVDProject* project, const QString& name);
    // Empty language folder: for discs filled from a file.
    static std::shared_ptr<DVDDisk> createDVDDiskNoLanguage(DVDProject* project, const QString& name);
    bool init(DVDProject* project, const QString& name, bool defLanguage);

    int32_t getClassID() const override { return eDVDDisk_CLASSID; }
    QString getBaseName() const override;
    QString archiveClassName() const override { return QStringLiteral("DVDDisk"); }
    Tarnelobject* getDVDDisk() const override { return const_cast<DVDDisk*>(this); }

    // ---- Children ----
    Tarnelobject* getChild(ChildIndex index) const { return getChildObj(m_childPos[index]); }
    DVDChildProperty* getChildAsProperty(ChildIndex index) const { return getChildProperty(m_childPos[index]); }
    DVDChildProperty* getVTSFolderAsProperty() const override { return getChildAsProperty(kVTSFolder); }
    DVDChildProperty* getRegisterFolderAsProperty() const override { return getChildAsProperty(kRegisterSet); }
    DVDChildProperty* getGroupFolderAsProperty() const override { return getChildAsProperty(kGroupFolder); }
    DVDChildProperty* getAssetFolderAsProperty() const override { return getChildAsProperty(kAssetFolder); }
    DVDChildProperty* getTrackFolderAsProperty() const override { return getChildAsProperty(kTrackFolder); }
    DVDChildProperty* getScriptFolderAsProperty() const override { return getChildAsProperty(kScriptFolder); }
    DVDChildProperty* getLanguageFolderAsProperty() const override { return getChildAsProperty(kLanguageFolder); }
    DVDChildProperty* getMenuFolderAsProperty() const { return getChildAsProperty(kMenuFolder); }
    DVDChildProperty* getSlideShowFolderAsProperty() const { return getChildAsProperty(kSlideShowFolder); }
    Tarnelobject* getDVDAssetArray() const { return getChild(kAssetFolder); }
    Tarnelobject* getDVDLanguageArray() const { return getChild(kLanguageFolder); }
    Tarnelobject* getDVDScriptArray() const { return getChild(kScriptFolder); }
    Tarnelobject* getDVDMenuArray() const { return getChild(kMenuFolder); }
    Tarnelobject* getDVDTrackArray() const { return getChild(kTrackFolder); }
    Tarnelobject* getDVDSlideShowArray() const { return getChild(kSlideShowFolder); }
    Tarnelobject* getDVDGroupArray() const { return getChild(kGroupFolder); }
    Tarnelobject* getDVDRegisterSet() const { return getChild(kRegisterSet); }
    Tarnelobject* getDVDViewInfo() const { return getChild(kViewInfo); }
    Tarnelobject* getDVDVideoTitleSetArray() const { return getChild(kVTSFolder); }
    // 2 languages, 3 tracks, 4 slideshows, 5 scripts, 6 assets, 36 menus; none otherwise.
    Tarnelobject* getArrayForObjectType(int32_t classID) const;

    // ---- Settings ----
    const DVDStandard* getDVDStandard() const;
    int32_t getDVDStandardVersion() const;
    // Sent as a change message (undoable) unless an asset forbids the version: then one error naming
    // the asset (to DVD-Video: every asset that forbids it) is recorded, nothing changes and the
    // answer is false.
    bool setDVDStandardVersion(int32_t version);
    // The first asset that forbids the version; 0 when none.
    DVDOID _illegalAssetForVersion(int32_t version) const;
    // Every asset a disc of that version cannot carry, in folder order: for HD the MPEG-1 video, for
    // DVD-Video the HD-only video (H.264 and HDV movies, MPEG-2 of a size or rate beyond DVD-Video).
    std::vector<DVDOID> _illegalAssetsForVersion(int32_t version) const;
    bool isNTSC() const override;
    bool setNTSC(bool ntsc);
    bool seamlessLayerBreak() const;
    uint32_t getBitRate() const;
    DVDOID getCurrentLanguage() const;
    uint32_t getNumLanguages() const;
    // The default resolution spec of the disc's standard (logged when there is none).
    std::shared_ptr<DVDResolutionSpec> getDefaultResolutionSpec() const;
    // The item name at index of the general-register list (60).
    QString getVariableName(uint32_t index) const;
    // The initial streams, read and written as change messages through the project.
    uint16_t getSetAudioStreamTo() const;
    uint16_t getSetSubtitleStreamTo() const;
    uint16_t getSetAngleTo() const;
    bool getSetSubtitleOnOff() const;
    bool setSetAudioStreamTo(uint16_t stream);
    bool setSetSubtitleStreamTo(uint16_t stream);
    bool setSetAngleToWithAngleStream(uint16_t stream);
    bool setSetSubtitleOnOffWithValue(bool on);
    // The disc of any message client: a data object's project's disc, or a project's own.
    static DVDDisk* diskObj(const DVDMessageClient* client);
    // A new language at the end; none (one error recorded) beyond 16.
    std::shared_ptr<Tarnelobject> newLanguage();

    // ---- Size ----
    void recalcSize_recalcParent(bool recalcParent) override;
    void recalcDuration_recalcParent(bool) override {}
    uint64_t getDVDROMContentSize() const { return m_DVDROMContentSize; }
    uint64_t getDVDROMContentEstimatedSizeOnDisk() const { return m_DVDROMContentEstimatedSizeOnDisk; }
    void _refreshDVDRomContentSize();
    // Walks the folder without leaving it: links are followed only to places inside it, each
    // folder is visited once (link loops end), each file counts its whole 2048-byte blocks.
    static DVDContentFolderSize measureContentFolder(const std::filesystem::path& folder);

    // ---- Life cycle ----
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
    bool postProcess() override;
    bool getUsedAssets(DVDFileReferenceSet* references) const override;
    bool handleDirectMessages(DVDMessage* message) override;
    // Also tells the project that the disc is clean (message 601 with false).
    void clearAllDirtyFlags() override;

    // ---- Title-set allocation ----
    ~DVDDisk() override;
    // The layer goes before the tree: items detached while the tree is taken down are not allocated.
    void deleteRecursive() override;
    // The disc-structure layer that keeps items in title sets; none once the tree is being deleted.
    DSLDisk* getDVDSpecificationLayerDisk() const { return m_StructureDisk.get(); }
    void stopVideoTitleSetAllocation();
    void startVideoTitleSetAllocation();
    void buildVideoTitleSetHierarchy();

    // ---- Accessors for the adapter layer (DVDDiskInterfaceLayer.cpp) ----
    // Reads and changes travel through the project as messages (undoable, announced).
    uint64_t getDVDTimePerSecond() const; // 27,027,000 NTSC, 27,000,000 PAL
    uint64_t getDVDMinVOBUTime() const;   // 15 NTSC or 12 PAL frames
    uint16_t getVertStillImageSize() const; // 480 NTSC, 576 PAL
    uint32_t getFileVersion() const { return 0; }
    bool isAccessTextData() const { return false; }
    // Any single-choice setting by persistent name: its selected value; 0 (and a logged assertion)
    // for a name the disc has no such setting for. Writing such a name changes nothing: false.
    uint64_t getSettingByPersistentName(const QString& pname) const;
    bool setSettingByPersistentName(const QString& pname, uint64_t value);
    // Jump targets by persistent name: the object of the stored id; written as the object's id
    // (none: 0). The adapter answers "stop" and "resume" itself.
    Tarnelobject* getTargetByPersistentName(const QString& pname) const;
    bool setTargetByPersistentName(const QString& pname, const Tarnelobject* target);
    // Names the disc has no property for: reads answer none or 0 and writes answer false, each
    // after a logged assertion.
    Tarnelobject* getOkTarget() const { return missingTarget("Ok"); }
    bool setOkTarget(const Tarnelobject*) { return refuseMissingSetting("Ok"); }
    Tarnelobject* getUpTarget() const { return missingTarget("NavigationUp"); }
    bool setUpTarget(const Tarnelobject*) { return refuseMissingSetting("NavigationUp"); }
    Tarnelobject* getDownTarget() const { return missingTarget("NavigationDown"); }
    bool setDownTarget(const Tarnelobject*) { return refuseMissingSetting("NavigationDown"); }
    Tarnelobject* getLeftTarget() const { return missingTarget("NavigationLeft"); }
    bool setLeftTarget(const Tarnelobject*) { return refuseMissingSetting("NavigationLeft"); }
    Tarnelobject* getRightTarget() const { return missingTarget("NavigationRight"); }
    bool setRightTarget(const Tarnelobject*) { return refuseMissingSetting("NavigationRight"); }
    int32_t getAspectRatio() const;
    bool setAspectRatio(int32_t) { return refuseMissingSetting("AspectRatio"); }
    // CSS on and copy generation 2 (no copy permitted).
    bool isMacrovisionEnabled() const;
    bool isTempParentalCheck() const;
    // Titles are the tracks followed by the slideshows.
    uint32_t getNumTitles() const;
    Tarnelobject* getGlobalTrack(uint32_t titleIndex) const;
    uint32_t getTitleIndex(const Tarnelobject* title) const;
    // The locator of a jump target (a new record each time).
    std::shared_ptr<DVDObjectLocator> locateObject(const Tarnelobject* object) const;
    // The 64-bit key of a thumbnail: every input that changes the picture, folded in order.
    uint64_t getObjectImageChecksum(const Tarnelobject* object, uint32_t languageIndex, QSizeF size,
                                    bool squarePixels, bool aspectRatio, uint64_t offset,
                                    const std::optional<VEZIColor>& backgroundColor,
                                    const DVDBitset* layers) const;
    // The drawn thumbnail of the object: what stands for it (DVDDiskPictures, DVDDiskThumbnails.h)
    // drawn over its background colour, or the colour alone; with the local cache kept under what
    // stands for it. A menu drawn in full is never looked up in the cache.
    QImage getObjectThumbnailWithOffset(const Tarnelobject* object, uint32_t languageIndex, QSizeF size,
                                        bool squarePixels, bool aspectRatio, uint64_t offset, bool async,
                                        bool doFullRender, bool useLocalCache) const;

    // ---- Links to missing assets (DVDDiskMissingAssets.cpp) ----
    // For a menu, track, slideshow or story (which stands for its track): deletes the clips under
    // the item that use assets whose files are missing and, for a menu, clears every link of the
    // menu's objects to them; then rechecks the item's validity. Other items: nothing.
    void deleteConnectionsToMissingAssetsForItem(Tarnelobject* item);

private:
    void deleteClipsReferencingMissingAssets(const DVDFileReferenceSet& missing, Tarnelobject* item);
    DVDProperty* inspect(uint32_t index) const { return getProperty(kInspectList, index); }
    void setMarkerLayerBreak(DVDOID marker, bool on);
    Tarnelobject* missingTarget(const char* pname) const;
    bool refuseMissingSetting(const char* pname) const;
    void addSettings(bool ntsc);
    uint64_t initialStream(const char* pname) const;
    bool setInitialStream(const char* pname, uint64_t value);

    uint32_t m_childPos[kChildCount] = {};
    uint32_t m_BitRateID = kNotFound;
    uint32_t m_CurrentLanguageID = kNotFound;
    uint32_t m_NTSC_ID = kNotFound;
    uint32_t m_DVDStandardVersionID = kNotFound;
    uint32_t m_Seamless_ID = kNotFound;
    uint32_t m_LayoutID = kNotFound;
    uint32_t m_ContentPathID = kNotFound;
    uint64_t m_DVDROMContentSize = 0;
    uint64_t m_DVDROMContentEstimatedSizeOnDisk = 0;
    std::unique_ptr<DSLDisk> m_StructureDisk;
};
