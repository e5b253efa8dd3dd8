// The pictures of a transition: where it starts and ends, the objects the renderer blends, and its
// frames as thumbnails.
#include "DataObjects/Menus/DVDTransitionPreview.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Menus/DVDTransitionOwnerRoles.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDDiskPictureInterface.h"
#include "Runtime/Bundle.h"

#include <QHash>

#include <algorithm>
#include <mutex>

namespace {
const char* const kDVDTransitionPreviewSource = "DataObjects/DVDTransition";

DVDTransitionPreviewStandIn& standIn()
{
    static DVDTransitionPreviewStandIn services;
    return services;
}
DVDTransitionPreviewServices* gServices = nullptr;

using ImagePtr = DVDTransitionPreviewServices::ImagePtr;

QColor qColor(const std::optional<VEZIColor>& color)
{
    if (!color)
        return QColor(Qt::black);
    return QColor::fromRgbF(float(color->red), float(color->green), float(color->blue), float(color->alpha));
}

Tarnelobject* previewObjectOf(const Tarnelobject& from, DVDOID oid)
{
    if (!isValidOID(oid) || !from.getProject())
        return nullptr;
    return dynamic_cast<Tarnelobject*>(from.getProject()->getObjectPtr(oid));
}

Tarnelobject* ancestor(const Tarnelobject& from, std::initializer_list<int32_t> classIDs)
{
    const DVDOID id = from.getParentOfTypeAsID(std::vector<int32_t>(classIDs));
    return previewObjectOf(from, id);
}

// The still medium of the master for the start or the end, when it shows one.
const DVDTransitionMedia* stillMedium(const DVDTransition& transition, bool start)
{
    const DVDTransition* master = transition.getMaster();
    if (!master || master->getMode() != DVDTransition::kModeStill)
        return nullptr;
    return start ? master->getMenuStartMedia() : master->getMenuEndMedia();
}

// The clip after the transition's clip in its stream, and the track's end target after the last.
struct SlideEnd {
    DVDClip* nextClip = nullptr;
    DVDOID endTarget = 0;
    bool known = false; // both the clip and its stream were found
};
SlideEnd slideEndOf(const DVDTransition& transition)
{
    auto* clip = dynamic_cast<DVDClip*>(ancestor(transition, {eDVDVideoClip_CLASSID}));
    auto* stream = dynamic_cast<DVDStream*>(ancestor(transition, {eDVDVideoStream_CLASSID}));
    if (!clip || !stream)
        return {};
    SlideEnd end;
    end.known = true;
    const int32_t index = stream->getClipIndex(clip);
    if (index >= 0)
        end.nextClip = stream->getClip(uint32_t(index + 1));
    if (!end.nextClip)
        if (const auto* track =
                dynamic_cast<const DVDTransitionTrackP*>(ancestor(transition, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID})))
            end.endTarget = track->getTrackEndTarget();
    return end;
}

ImagePtr filledImage(QSizeF size, const QColor& color)
{
    Platform::Image empty(size);
    return QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(empty, size, color);
}
} // namespace

DVDTransitionPreviewServices& DVDTransitionPreviewServices::shared()
{
    return gServices ? *gServices : standIn();
}

void DVDTransitionPreviewServices::setShared(DVDTransitionPreviewServices* services)
{
    gServices = services;
}

ImagePtr DVDTransitionPreviewStandIn::pictureAssetScaleImage(DVDProject& project, DVDOID asset, QSizeF size,
                                                             const QColor& background, bool squarePixels,
                                                             bool aspectRatio, const DVDResolutionSpec* spec)
{
    return DVDAssetInterface(project).getPictureAssetScaleImage(asset, size, background, squarePixels, aspectRatio, spec);
}

ImagePtr DVDTransitionPreviewStandIn::diskObjectThumbnailWithOffset(DVDProject& project, DVDOID object,
                                                                    uint8_t language, QSizeF size, bool squarePixels,
                                                                    bool aspectRatio, uint64_t offset,
                                                                    bool doFullRender)
{
    if (!project.getDisk() || !project.getObjectByID(object) || !(size.width() > 0 && size.height() > 0))
        return nullptr;
    const QImage drawn = DVDDiskPictureInterface(project).getDiskObjectThumbnailWithOffset(
        object, language, size, squarePixels, aspectRatio, offset, false, doFullRender, true);
    return drawn.isNull() ? nullptr : DVDThumbnailImages::fromQImage(drawn);
}

ImagePtr DVDTransitionPreviewStandIn::diskObjectThumbnail(DVDProject& project, DVDOID object, uint8_t language,
                                                          QSizeF size, bool squarePixels, bool aspectRatio,
                                                          bool doFullRender)
{
    return diskObjectThumbnailWithOffset(project, object, language, size, squarePixels, aspectRatio, 0, doFullRender);
}

Tarnelobject* DVDTransitionPreviewStandIn::diskObjectPrimitive(DVDProject& project, DVDOID object, uint64_t* offset,
                                                              uint8_t language, int32_t level)
{
    const DVDDiskPictureInterface disc(project);
    const DVDOID primitive =
        disc.getDiskObjectPrimitive(object, offset, nullptr, nullptr, language, uint8_t(std::clamp(level, 0, 255)));
    return primitive ? disc.getDataObject(primitive) : nullptr;
}

DVDTransitionPreviewServices::ImagePtr DVDTransitionPreviewStandIn::fallbackPicture(const QString& resourceName,
                                                                                   QSizeF size)
{
    if (size.isEmpty())
        return nullptr;
    // The bundle's pictures never change: each is read once and only scaled per request.
    // The lock also covers drawing from the shared picture.
    static std::mutex lock;
    static QHash<QString, ImagePtr> read;
    std::lock_guard<std::mutex> guard(lock);
    auto it = read.find(resourceName);
    if (it == read.end()) {
        const QString path =
            Platform::Bundle::named(QStringLiteral("Tarnel")).pathForResource(resourceName, QStringLiteral("tiff"));
        ImagePtr loaded = path.isEmpty() ? nullptr : QAVImageRepExtensions::imageWithQAVImageRepForFile(path);
        if (loaded && !QAVImageRepExtensions::qavImageRep(*loaded))
            loaded = nullptr;
        it = read.insert(resourceName, loaded);
    }
    return it.value() ? QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*it.value(), size) : nullptr;
}

// ---- Start and end pictures ----

DVDTransition::ImagePtr DVDTransition::getStartImage(QSizeF size, bool squarePixels, bool aspectRatio,
                                                     bool doFullRender) const
{
    const uint8_t language = getProject() ? uint8_t(DVDDiskInterface(*getProject()).getCurrentLanguageIndex()) : 0;
    return getStartImageWithLanguageIndex(language, size, squarePixels, aspectRatio, doFullRender);
}

DVDTransition::ImagePtr DVDTransition::getEndImage(QSizeF size, bool squarePixels, bool aspectRatio,
                                                   bool doFullRender) const
{
    const uint8_t language = getProject() ? uint8_t(DVDDiskInterface(*getProject()).getCurrentLanguageIndex()) : 0;
    return getEndImageWithLanguageIndex(language, size, squarePixels, aspectRatio, doFullRender);
}

DVDTransition::ImagePtr DVDTransition::getStartImageWithLanguageIndex(uint8_t language, QSizeF size,
                                                                      bool squarePixels, bool aspectRatio,
                                                                      bool doFullRender) const
{
    DVDTransitionPreviewServices& services = DVDTransitionPreviewServices::shared();
    DVDProject* project = getProject();
    if (!project)
        return nullptr;
    if (const DVDTransitionMedia* medium = stillMedium(*this, true); medium && medium->getAssetID() != 0)
        return medium->getImage(size, squarePixels, aspectRatio, _resolutionSpec().get());
    if (isMenu()) {
        if (Tarnelobject* menu = ancestor(*this, {eDVDMenu_CLASSID})) {
            const auto* role = dynamic_cast<const DVDTransitionMenuP*>(menu);
            return services.diskObjectThumbnailWithOffset(*project, menu->getID(), language, size, squarePixels,
                                                          aspectRatio, role ? role->getMenuLoopPoint() : 0,
                                                          doFullRender);
        }
    } else if (isSlide()) {
        if (Tarnelobject* clip = ancestor(*this, {eDVDVideoClip_CLASSID}))
            return services.diskObjectThumbnail(*project, clip->getID(), language, size, squarePixels, aspectRatio,
                                                doFullRender);
    }
    return services.fallbackPicture(QStringLiteral("DefaultStartTransition"), size);
}

DVDTransition::ImagePtr DVDTransition::getEndImageWithLanguageIndex(uint8_t language, QSizeF size, bool squarePixels,
                                                                    bool aspectRatio, bool doFullRender) const
{
    DVDTransitionPreviewServices& services = DVDTransitionPreviewServices::shared();
    DVDProject* project = getProject();
    if (!project)
        return nullptr;
    const QString fallback = QStringLiteral("DefaultEndTransition");
    const auto targetPicture = [&](DVDOID target) {
        return services.diskObjectThumbnailWithOffset(*project, target, language, size, squarePixels, aspectRatio, 0,
                                                      doFullRender);
    };
    if (const DVDTransitionMedia* medium = stillMedium(*this, false); medium && medium->getAssetID() != 0)
        return medium->getImage(size, squarePixels, aspectRatio, _resolutionSpec().get());
    if (isMenu()) {
        Tarnelobject* menuObject = ancestor(*this, {eDVDMenu_CLASSID});
        const auto* menu = dynamic_cast<const DVDTransitionMenuP*>(menuObject);
        DVDModelAssert(!menuObject || menu, kDVDTransitionPreviewSource);
        if (Tarnelobject* buttonObject = ancestor(*this, {eDVDButton_CLASSID})) {
            const auto* button = dynamic_cast<const DVDTransitionButtonP*>(buttonObject);
            DVDModelAssert(button, kDVDTransitionPreviewSource);
            const DVDOID target = button ? button->getTarget() : 0;
            return isValidOID(target) ? targetPicture(target) : services.fallbackPicture(fallback, size);
        }
        if (menu && menu->isValidTimeout())
            return targetPicture(menu->getTimeoutTarget());
        return services.fallbackPicture(fallback, size);
    }
    if (isSlide()) {
        const SlideEnd end = slideEndOf(*this);
        if (end.known) {
            if (end.nextClip)
                return services.diskObjectThumbnail(*project, end.nextClip->getID(), language, size, squarePixels,
                                                    aspectRatio, doFullRender);
            if (isValidOID(end.endTarget))
                return targetPicture(end.endTarget);
            return filledImage(size, qColor(VEZIUserPreferences().getSlideShowDefaultBackgroundColor()));
        }
    }
    return services.fallbackPicture(fallback, size);
}

// ---- Objects the renderer blends ----

Tarnelobject* DVDTransition::getStartObjectPrimitiveWithOffset(uint64_t* offset) const
{
    DVDProject* project = getProject();
    if (!project)
        return nullptr;
    if (const DVDTransitionMedia* medium = stillMedium(*this, true))
        if (DVDAsset* asset = medium->getAsset()) {
            if (offset)
                *offset = medium->getOffset();
            return asset;
        }
    if (isMenu())
        return ancestor(*this, {eDVDMenu_CLASSID});
    if (isSlide()) {
        Tarnelobject* clip = ancestor(*this, {eDVDVideoClip_CLASSID});
        return clip ? DVDTransitionPreviewServices::shared().diskObjectPrimitive(*project, clip->getID(), offset, 0, 0)
                    : nullptr;
    }
    return nullptr;
}

Tarnelobject* DVDTransition::getEndObjectPrimitiveWithOffset(uint64_t* offset) const
{
    DVDProject* project = getProject();
    if (!project)
        return nullptr;
    if (const DVDTransitionMedia* medium = stillMedium(*this, false))
        if (DVDAsset* asset = medium->getAsset()) {
            if (offset)
                *offset = medium->getOffset();
            return asset;
        }
    DVDOID target = 0;
    if (isMenu()) {
        if (Tarnelobject* buttonObject = ancestor(*this, {eDVDButton_CLASSID})) {
            const auto* button = dynamic_cast<const DVDTransitionButtonP*>(buttonObject);
            target = button ? button->getTarget() : 0;
        } else if (const auto* menu = dynamic_cast<const DVDTransitionMenuP*>(ancestor(*this, {eDVDMenu_CLASSID}))) {
            if (menu->isValidTimeout())
                target = menu->getTimeoutTarget();
        }
    } else if (isSlide()) {
        const SlideEnd end = slideEndOf(*this);
        target = end.nextClip ? end.nextClip->getID() : isValidOID(end.endTarget) ? end.endTarget : 0;
    }
    if (!isValidOID(target))
        return nullptr;
    return DVDTransitionPreviewServices::shared().diskObjectPrimitive(*project, target, offset, 0, 0);
}

// ---- Frames ----

DVDTransition::ImagePtr DVDTransition::getThumbnailWithLanguageIndex(uint8_t language, uint64_t time, QSizeF size,
                                                                     bool useCache) const
{
    DVDProject* project = getProject();
    if (!project)
        return nullptr;
    DVDTransitionPreviewServices& services = DVDTransitionPreviewServices::shared();
    const uint64_t checksum = services.transitionChecksum(*project, getID(), language);
    ImagePtr picture;
    if (useCache) {
        const DVDResolutionSpecPtr spec = _resolutionSpec();
        DVDModelAssert(spec, kDVDTransitionPreviewSource);
        // Rendered at no less than the full resolution, so one rendering serves smaller requests.
        const QSizeF render(std::max(size.width(), spec ? double(spec->width()) : 0.0),
                            std::max(size.height(), spec ? double(spec->height()) : 0.0));
        picture = services.cachedThumbnail(getID(), time, checksum, size, [this, language, time, render] {
            return getThumbnailWithLanguageIndex(language, time, render, false);
        });
        if (picture && picture->size() != size)
            return QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*picture, size, Qt::transparent);
        return picture;
    }
    picture = services.renderTransitionStill(*project, getID(), checksum, language, time);
    if (picture && picture->size() != size)
        return QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*picture, size, Qt::transparent);
    return picture;
}

// ---- The picture of a start or end medium ----

DVDTransition::ImagePtr DVDTransitionMedia::getImage(QSizeF size, bool squarePixels, bool aspectRatio,
                                                     const DVDResolutionSpec* spec) const
{
    DVDProject* project = getProject();
    if (!project)
        return nullptr;
    DVDTransitionPreviewServices& services = DVDTransitionPreviewServices::shared();
    const QColor background =
        isColorAsset() ? getColor() : qColor(VEZIUserPreferences().getMenuDefaultBackgroundColor());
    if (isVideoAsset())
        return services.videoAssetThumbnail(*getAsset(), getOffset(), 1, size, true);
    const DVDAsset* asset = getAsset();
    return services.pictureAssetScaleImage(*project, asset ? asset->getID() : 0, size, background, squarePixels,
                                           aspectRatio, spec);
}
