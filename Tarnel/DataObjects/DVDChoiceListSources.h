// What the choice lists of project objects need of the objects they list: tracks with their marker
// and story folders, stories, menus, button folders, assets and layered pictures. The classes of
// those objects take on these roles (beside Tarnelobject); a list finds a role with dynamic_cast and
// answers as for a missing source (no items) when the object does not have it.
//
// The lists never copy their source: every call reads the folders again, so a list always shows
// the project as it is. A role that keeps lists makes each on first request and keeps it for the
// object's life; the list refers back to the object without owning it.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

namespace Platform {
class LayeredPicture;
}

class DVDChoiceList;
class DVDChapterMarkerCL;
class DVDLayerCL;
class DVDMarkerCL;
class DVDMenuActualLayerCL;
class DVDMenuOverlayCL;
class DVDSingleMenuHCL;
class DVDSingleStoryHCL;
class DVDSingleTrackHCL;
class DVDStoryEntriesCL;
class Tarnelobject;

// The object that takes on a role, as a data object; none when it is not one.
template <typename Role>
const Tarnelobject* DVDObjectOfRole(const Role* role)
{
    return dynamic_cast<const Tarnelobject*>(role);
}

// A track or slideshow: its marker and story folders, and the lists made over them.
class DVDTrackP {
public:
    virtual ~DVDTrackP();
    virtual Tarnelobject* getMarkerFolder() const = 0;
    virtual Tarnelobject* getStoryFolder() const = 0;
    virtual bool isSlideshow() const = 0;

    // The list of the track and all its markers (flag clear) or of the track and its chapter
    // markers (flag set, default list number 10007), and the matching single-track node.
    std::shared_ptr<DVDMarkerCL> getMarkerCL(bool chapterMarkersOnly);
    std::shared_ptr<DVDSingleTrackHCL> getMarkerHCL(bool chapterMarkersOnly);
    std::shared_ptr<DVDMarkerCL> getChapterMarkerCL() { return getMarkerCL(true); }
    std::shared_ptr<DVDSingleTrackHCL> getChapterMarkerHCL() { return getMarkerHCL(true); }
    // The chapter markers without the track (default list number 10008).
    std::shared_ptr<DVDChapterMarkerCL> getChapterMarkersOnlyCL();

private:
    std::array<std::shared_ptr<DVDMarkerCL>, 2> m_markerCL;
    std::array<std::shared_ptr<DVDSingleTrackHCL>, 2> m_markerHCL;
    std::shared_ptr<DVDChapterMarkerCL> m_chapterMarkersOnlyCL;
};

// The marker folder of a track.
class DVDMarkerFolderP {
public:
    virtual ~DVDMarkerFolderP() = default;
    virtual uint32_t numOfChapterMarker() const = 0;
    // The n-th chapter marker in folder order; none beyond the last.
    virtual Tarnelobject* getNthChapterMarker(uint32_t n) const = 0;
    virtual bool isParentSlideshow() const = 0;
};

// The track folder (or slideshow folder): which stream numbers its tracks use.
class DVDTrackFolderP {
public:
    virtual ~DVDTrackFolderP() = default;
    // The largest 1-based stream number whose stream holds clips in any track; 0 when none.
    virtual uint32_t getMaxAudioStream() const = 0;
    virtual uint32_t getMaxSubtitleStream() const = 0;
    virtual uint32_t getMaxAngle() const = 0;
    // Whether any track has clips in the stream at this 0-based position.
    virtual bool isAudioStreamSet(uint32_t position) const = 0;
    virtual bool isSubtitleStreamSet(uint32_t position) const = 0;
    virtual bool isAngleSet(uint32_t position) const = 0;
};

// A story: its entry folder and the lists over it.
class DVDStoryP {
public:
    virtual ~DVDStoryP();
    virtual Tarnelobject* getStoryEntryFolder() const = 0;
    std::shared_ptr<DVDStoryEntriesCL> getStoryEntryCL();
    std::shared_ptr<DVDSingleStoryHCL> getStoryEntryHCL();

private:
    std::shared_ptr<DVDStoryEntriesCL> m_entryCL;
    std::shared_ptr<DVDSingleStoryHCL> m_entryHCL;
};

// A menu: its kind, its pictures, its buttons and the lists over them.
class DVDMenuP {
public:
    virtual ~DVDMenuP();
    virtual bool isLayeredMenu() const = 0;
    // The object ids selected as background and overlay picture; 0 for none.
    virtual uint64_t getActualPictureAsset() const = 0;
    virtual uint64_t getOverlayPictureAsset() const = 0;
    // The button list of the menu's button folder; none without one.
    virtual std::shared_ptr<DVDChoiceList> getButtonChoiceList() const = 0;

    // The menu and its buttons as one node; the layers of its background (default list number
    // 10004) and of its overlay picture (10005).
    std::shared_ptr<DVDSingleMenuHCL> getSingleMenuHCL();
    std::shared_ptr<DVDMenuActualLayerCL> getActualLayerCL();
    std::shared_ptr<DVDMenuOverlayCL> getOverlayLayerCL();

private:
    std::shared_ptr<DVDSingleMenuHCL> m_singleMenuHCL;
    std::shared_ptr<DVDMenuActualLayerCL> m_actualLayerCL;
    std::shared_ptr<DVDMenuOverlayCL> m_overlayLayerCL;
};

// The button folder of a menu: its real buttons (not text objects or drop zones).
class DVDButtonFolderP {
public:
    virtual ~DVDButtonFolderP() = default;
    virtual uint32_t numOfRealButtons() const = 0;
    virtual Tarnelobject* getNthRealButtons(uint32_t n) const = 0;
};

// The top asset folder, which holds the main asset folder beside the shape and patch folders.
class DVDAssetFolderP {
public:
    virtual ~DVDAssetFolderP() = default;
    virtual Tarnelobject* getMainAssetArray() const = 0;
};

// An asset: its kind (1 video, 2 audio, 3 still picture, 4 patch, 5 subtitle).
class DVDAssetP {
public:
    virtual ~DVDAssetP() = default;
    virtual int32_t getAssetType() const = 0;
};

// Asset kinds; folders count as kind 99.
enum DVDAssetType : int32_t {
    kDVDAssetTypeVideo = 1,
    kDVDAssetTypeAudio = 2,
    kDVDAssetTypePicture = 3,
    kDVDAssetTypePatch = 4,
    kDVDAssetTypeSubtitle = 5,
    kDVDAssetTypeFolder = 99,
};
// The kind of an object of an asset folder: the asset's own answer, else by class id (99 for an
// asset folder); 0 for anything else.
int32_t DVDAssetTypeOfObject(const Tarnelobject* object);

// A picture with layers. A data object that takes this role names both getLayerChoiceList forms
// (its own and Tarnelobject's numbered one) with using-declarations.
class DVDLayeredPictureP {
public:
    virtual ~DVDLayeredPictureP();
    virtual uint32_t getNumLayers() const = 0;
    // The layer's name; none unless the picture is layered and has the layer.
    virtual QString getLayerName(uint32_t index) const = 0;
    // Its layer list, made on first request.
    std::shared_ptr<DVDLayerCL> getLayerChoiceList();

protected:
    // Forgets the list: the next request makes it anew (the picture's file was read again).
    void releaseLayerChoiceList() { m_layerCL.reset(); }

private:
    std::shared_ptr<DVDLayerCL> m_layerCL;
};

