// What the renderers, canvases and viewing transforms ask of one piece of project content: which
// track, slideshow or menu shows it, its resolution and display mode, the picture size and video
// attributes of an asset, and how long tracks, stories, transitions and assets run.
//
//   DVDVisualContentInterface ui(*project);
//   const DVDOID visual = ui.visualObjectIDFor(buttonID);
//   const int32_t aspect = ui.getAspectRatio(visual);
//
// Tracks, slideshows and menus are read by their persistent properties ("Resolution",
// "DisplayMode"); an asset answers through the role DVDVisualAssetP, which the asset classes take
// on. Lengths are read from the object's "Duration". Every getter answers its neutral value (0, none,
// the zero size) for an invalid id silently and, after a logged assertion, for an id that names
// nothing or an object of a kind it does not read.
#pragma once

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <initializer_list>

// The picture of an asset as the renderers need it. Video and picture assets take this role.
class DVDAsset;

class DVDVisualAssetP {
public:
    virtual ~DVDVisualAssetP() = default;
    // The picture's own size and the size it is encoded at (pixels).
    virtual VEZISize getOriginalImageSize() const = 0;
    virtual VEZISize getEncodedImageSize() const = 0;
    // The video attribute record; none for an asset that is not video.
    virtual const _VideoAttributes* getVideoAttributes() const { return nullptr; }
    // The asset's own resolution; none when it has none the disc's standard knows.
    virtual DVDResolutionSpecPtr getResolutionSpec() const { return nullptr; }
};

class DVDVisualContentInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;

    // Display-mode codes as the renderers use them (the "DisplayMode" choice numbers them otherwise:
    // 1 pan-and-scan, 2 letterbox).
    enum AspectRatio : int32_t {
        kAspect4x3 = 0,
        kAspect16x9LetterBox = 1,
        kAspect16x9PanScan = 2,
        kAspect16x9Either = 3,
    };
    // The aspect code of a "DisplayMode" value; any unknown value counts as 4:3.
    static int32_t aspectRatioFromDisplayMode(uint64_t displayMode);

    // The track, slideshow or menu that is the object or owns it; 0 for an invalid id or an object
    // outside any of them.
    DVDOID visualObjectIDFor(DVDOID oid) const;

    // The disc's default resolution; none without a disc (after an assertion when the disc has no
    // standard).
    DVDResolutionSpecPtr getDefaultResolutionSpec() const;
    // Of a track, slideshow or menu: the standard's spec of its selected "Resolution". Of a video
    // or picture asset: its own. None, after an assertion, for anything else or a resolution the
    // standard does not list.
    DVDResolutionSpecPtr getResolutionSpec(DVDOID oid) const;
    // Of a track, slideshow or menu: its "DisplayMode" as an aspect code; 0 after an assertion for
    // anything else.
    int32_t getAspectRatio(DVDOID oid) const;

    // ---- Assets ----
    // The asset's video attributes, copied into destination when one is given; none for an asset
    // without them.
    const _VideoAttributes* getAssetVideoAttributes(DVDOID oid, _VideoAttributes* destination) const;
    VEZISize getAssetOriginalImageSize(DVDOID oid) const;
    VEZISize getAssetEncodedImageSize(DVDOID oid) const;
    uint64_t getAssetDuration(DVDOID oid) const;

    // ---- Lengths of tracks, stories and transitions (27 MHz) ----
    uint64_t getPrimaryStreamLength(DVDOID track) const;
    uint64_t getStoryLength(DVDOID story) const;
    // The track that holds the story; 0 when none.
    DVDOID getStoryParentTrack(DVDOID story) const;
    uint64_t getActualEffectiveTransitionDuration(DVDOID transition) const;

private:
    // The data object when it is of one of the classes (an assertion for a valid id of another
    // class or naming nothing); none otherwise.
    Tarnelobject* contentOfClass(DVDOID oid, std::initializer_list<int32_t> classIDs, const char* accessor) const;
    const DVDVisualAssetP* visualAsset(DVDOID oid, const char* accessor) const;
    // A video or picture asset of the project (the asset classes proper); none otherwise.
    const DVDAsset* projectAsset(DVDOID oid) const;
    uint64_t lengthOf(DVDOID oid, std::initializer_list<int32_t> classIDs, const char* accessor) const;
};
