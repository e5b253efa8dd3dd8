// The open project's answers about layered menus: the layer sets of the menu and its buttons and
// the background picture composited from chosen layers.
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"

#include <QColor>

namespace {

// The build thread gets its own copy: the model's set may change after the question.
std::shared_ptr<DVDBitset> Copy(const std::shared_ptr<DVDBitset>& set)
{
    return set ? set->clone() : nullptr;
}

} // namespace

std::shared_ptr<DVDBitset> DVDProjectCompileSource::getSelectedBackgroundLayers(DVDOID menu) const
{
    return onMainThread(
        [=](DVDProject& project) { return Copy(DVDMenuInterface(project).getSelectedBackgroundLayers(menu)); });
}

std::shared_ptr<DVDBitset> DVDProjectCompileSource::getSelectedButtonLayersInNormalMode(DVDOID button) const
{
    return onMainThread(
        [=](DVDProject& project) { return Copy(DVDButtonInterface(project).getSelectedButtonLayersInNormalMode(button)); });
}

std::shared_ptr<DVDBitset> DVDProjectCompileSource::getSelectedButtonLayersInSelectedMode(DVDOID button) const
{
    return onMainThread([=](DVDProject& project) {
        return Copy(DVDButtonInterface(project).getSelectedButtonLayersInSelectedMode(button));
    });
}

std::shared_ptr<DVDBitset> DVDProjectCompileSource::getSelectedButtonLayersInActivatedMode(DVDOID button) const
{
    return onMainThread([=](DVDProject& project) {
        return Copy(DVDButtonInterface(project).getSelectedButtonLayersInActivatedMode(button));
    });
}

uint32_t DVDProjectCompileSource::getSelectedOverlayLayer(DVDOID menu) const
{
    return ask<DVDMenuInterface>(&DVDMenuInterface::getSelectedOverlayLayer, menu);
}

std::shared_ptr<Platform::Image> DVDProjectCompileSource::getLayeredPictureScaleImage(
    DVDOID menu, DVDOID picture, const DVDBitset& layers, int32_t width, int32_t height, uint32_t background,
    bool squarePixels, bool aspectRatio) const
{
    // The picture reader takes the first 64 layers as a mask.
    const uint64_t mask = uint64_t(layers.word(0)) | uint64_t(layers.word(1)) << 32;
    return onMainThread([=](DVDProject& project) -> std::shared_ptr<Platform::Image> {
        if (!picture)
            return nullptr;
        const DVDResolutionSpecPtr spec = DVDMenuInterface(project).getMenuResolutionSpec(menu);
        return DVDAssetInterface(project).getPictureAssetScaleImage(picture, mask, QSizeF(width, height),
                                                                   QColor::fromRgba(background), squarePixels,
                                                                   aspectRatio, spec.get());
    });
}

QString DVDProjectCompileSource::getPictureAssetFileName(DVDOID picture) const
{
    return ask<DVDAssetInterface>(&DVDAssetInterface::getAssetFileName, picture);
}
