// By which horizontal and vertical factors the pixels of a picture or movie asset must be
// multiplied to look right inside a track, slideshow or menu whose pixels have another shape: the
// container's pixel shape is removed from the unit scale, then the object's is applied. Pixel shapes
// depend on the frame size, the TV system and the display aspect ratio.
#pragma once

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDObjectID.h"

#include <optional>

class DVDStandard;

// What the transform reads of a project, through the adapter layer's calls of these names.
class DVDPixelScaleSource {
public:
    virtual ~DVDPixelScaleSource() = default;
    virtual int32_t getClassID(DVDOID oid) const = 0;
    // The encoded picture size of an asset.
    virtual VEZISize getAssetEncodedImageSize(DVDOID oid) const = 0;
    // The attribute record of a video asset; none for other objects.
    virtual std::optional<_VideoAttributes> getAssetVideoAttributes(DVDOID oid) const = 0;
    virtual const DVDStandard* getDVDStandard() const = 0;
    // The track, slideshow or menu that is the object or its nearest such ancestor.
    virtual DVDOID visualObjectIDFor(DVDOID oid) const = 0;
    virtual DVDResolutionSpecPtr getResolutionSpec(DVDOID oid) const = 0;
    // 0 for 4:3, 1 to 3 for the 16:9 modes.
    virtual int32_t getAspectRatio(DVDOID oid) const = 0;
    virtual bool isNTSC() const = 0;
};

class DVDPixelScaleTransform {
public:
    // Two single-precision factors, width then height; (1, 1) when nothing must change. Without a
    // project the answer is (1, 1) after a logged assertion.
    static VEZISize scalingForObject(DVDOID objectID, DVDOID containerID, const DVDPixelScaleSource* project);

    // The object's and the container's geometry, as the two steps see them.
    struct VisualAsset {
        float width = 0, height = 0;
        float aspectRatio = 1.0f;
        bool isVideo = false;
    };
    struct VisualAssetContainer {
        float width = 0, height = 0;
        float aspectRatio = 1.0f;
    };
    static VEZISize remove(const VisualAssetContainer& container, bool isNTSC, VEZISize scale);
    static VEZISize apply(const VisualAsset& object, const VisualAssetContainer& container, bool isNTSC,
                          VEZISize scale);
};
