#include "DataObjects/DVDPixelScaleTransform.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDModelAssert.h"

namespace {
const char* const kDVDPixelScaleTransformSource = "DVDPixelScaleTransform";

// Aspect ratios are compared exactly with these floats.
constexpr float k4x3 = 4.0f / 3.0f;
constexpr float k16x9 = 16.0f / 9.0f;
} // namespace

VEZISize DVDPixelScaleTransform::remove(const VisualAssetContainer& container, bool isNTSC, VEZISize scale)
{
    if (container.width == 720.0f) {
        if (isNTSC && container.aspectRatio == k16x9)
            scale.width *= 0.8333333f;
        else if (isNTSC && container.aspectRatio == k4x3)
            scale.height *= 0.8988764f;
        else if (!isNTSC && container.aspectRatio == k16x9)
            scale.width *= 0.703125f;
        else if (!isNTSC && container.aspectRatio == k4x3)
            scale.width *= 0.9375f;
    } else if (container.width == 1440.0f && container.aspectRatio == k16x9) {
        scale.width *= 0.75f;
    }
    return scale;
}

VEZISize DVDPixelScaleTransform::apply(const VisualAsset& object, const VisualAssetContainer& container, bool isNTSC,
                                       VEZISize scale)
{
    if (object.width == 720.0f) {
        if (isNTSC && object.aspectRatio == k16x9)
            scale.width *= 1.2f;
        else if (isNTSC && object.aspectRatio == k4x3)
            scale.height *= 1.1125f;
        else if (!isNTSC && object.aspectRatio == k16x9)
            scale.width *= 1.4222223f;
        else if (!isNTSC && object.aspectRatio == k4x3)
            scale.width *= 1.0666667f;
    } else if (object.isVideo) {
        // A video of another size fills its display aspect ratio.
        if (object.width != 0.0f)
            scale.width *= object.height * object.aspectRatio / object.width;
    } else if (object.width == 1280.0f && object.height == 1080.0f) {
        scale.width *= 1.5f;
    } else if (object.width == 1440.0f && object.height == 1080.0f && container.aspectRatio == k16x9) {
        scale.width *= 1.3333334f;
    }
    return scale;
}

VEZISize DVDPixelScaleTransform::scalingForObject(DVDOID objectID, DVDOID containerID,
                                                  const DVDPixelScaleSource* project)
{
    DVDModelAssert(isValidOID(objectID), kDVDPixelScaleTransformSource);
    DVDModelAssert(isValidOID(containerID), kDVDPixelScaleTransformSource);
    const VEZISize unit{1.0f, 1.0f};
    if (!project) {
        DVDModelAssert(project, kDVDPixelScaleTransformSource);
        return unit;
    }

    VisualAsset object;
    const VEZISize objectSize = project->getAssetEncodedImageSize(objectID);
    object.width = objectSize.width;
    object.height = objectSize.height;
    if (project->getClassID(objectID) == eDVDVideoAsset_CLASSID) {
        object.isVideo = true;
        if (const std::optional<_VideoAttributes> attributes = project->getAssetVideoAttributes(objectID)) {
            if (attributes->aspectRatio == 2)
                object.aspectRatio = k4x3;
            else if (attributes->aspectRatio == 3)
                object.aspectRatio = k16x9;
        }
    }

    // A still picture made for the disc (or at the common 720 x 486 scan size) is shown as it is.
    if (!object.isVideo) {
        if (object.width == 720.0f && object.height == 486.0f)
            return unit;
        if (const DVDStandard* standard = project->getDVDStandard()) {
            for (int32_t i = 0; i < standard->resolutionCount(); ++i)
                if (standard->sizeOfResolution(standard->resolutionAtIndex(i)) == objectSize)
                    return unit;
        }
    }

    const DVDOID visualOid = project->visualObjectIDFor(containerID);
    DVDModelAssert(visualOid == containerID, kDVDPixelScaleTransformSource);
    VisualAssetContainer container;
    if (const DVDResolutionSpecPtr spec = project->getResolutionSpec(visualOid)) {
        container.width = float(spec->width());
        container.height = float(spec->height());
    }
    const int32_t containerClass = project->getClassID(visualOid);
    if (containerClass == eDVDTrack_CLASSID || containerClass == eDVDSlideShow_CLASSID ||
        containerClass == eDVDMenu_CLASSID) {
        const int32_t aspect = project->getAspectRatio(visualOid);
        if (aspect == 0)
            container.aspectRatio = k4x3;
        else if (aspect >= 1 && aspect <= 3)
            container.aspectRatio = k16x9;
    }

    if (container.width == object.width && container.height == object.height &&
        container.aspectRatio == object.aspectRatio)
        return unit;
    const bool ntsc = project->isNTSC();
    return apply(object, container, ntsc, remove(container, ntsc, unit));
}
