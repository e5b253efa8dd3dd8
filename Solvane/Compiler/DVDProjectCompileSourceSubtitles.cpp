// The open project's answers about a track's subtitles (for the subpicture feeder), the buttons
// shown over its video, and the disc's jacket picture, each read on the main thread.
#include "Compiler/DVDProjectCompileSource.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"

#include <QColor>
#include <cmath>
#include <optional>

namespace {

// The still time of the model (whole seconds, 255 for an endless still) in DVD time.
constexpr uint8_t kEndlessStill = 0xFF;

} // namespace

uint32_t DVDProjectCompileSource::getNumTrackSubtitleStreams(DVDOID track, bool onlyUsed) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getNumTrackSubtitleStreams, track, onlyUsed);
}

DVDOID DVDProjectCompileSource::getTrackSubtitleStreamID(DVDOID track, uint32_t index) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackSubtitleStreamID, track, index);
}

uint64_t DVDProjectCompileSource::getClipStart(DVDOID clip) const
{
    return ask<DVDClipInterface>(&DVDClipInterface::getClipStartTime, clip);
}

uint64_t DVDProjectCompileSource::getClipDuration(DVDOID clip) const
{
    return ask<DVDClipInterface>(&DVDClipInterface::getClipDuration, clip);
}

DVDOID DVDProjectCompileSource::getClipSubtitlePropID(DVDOID clip) const
{
    return ask<DVDClipInterface>(&DVDClipInterface::getClipSubtitlePropID, clip);
}

bool DVDProjectCompileSource::getSubPropForcedDisplay(DVDOID prop) const
{
    return ask<DVDSubtitlePropInterface>(&DVDSubtitlePropInterface::getSubPropForcedDisplay, prop);
}

uint32_t DVDProjectCompileSource::getSubPropFadeIn(DVDOID prop) const
{
    return ask<DVDSubtitlePropInterface>(&DVDSubtitlePropInterface::getSubPropFadeIn, prop);
}

uint32_t DVDProjectCompileSource::getSubPropFadeOut(DVDOID prop) const
{
    return ask<DVDSubtitlePropInterface>(&DVDSubtitlePropInterface::getSubPropFadeOut, prop);
}

std::shared_ptr<Platform::Image> DVDProjectCompileSource::getSubPropImage(DVDOID prop, int32_t& xOffset,
                                                                          int32_t& yOffset) const
{
    struct Read {
        QImage picture;
        int16_t x = 0, y = 0;
    };
    const Read read = onMainThread([prop](DVDProject& project) {
        Read r;
        r.picture = DVDSubtitlePropInterface(project).getSubPropImage(prop, &r.x, &r.y, false);
        return r;
    });
    xOffset = read.x;
    yOffset = read.y;
    return DVDThumbnailImages::fromQImage(read.picture);
}

bool DVDProjectCompileSource::getSubPropIsChromaConversion(DVDOID prop) const
{
    return ask<DVDSubtitlePropInterface>(&DVDSubtitlePropInterface::getSubPropIsChromaConversion, prop);
}

uint32_t DVDProjectCompileSource::getSubPropScanStart(DVDOID prop) const
{
    return ask<DVDSubtitlePropInterface>(&DVDSubtitlePropInterface::getSubPropScanStart, prop);
}

QString DVDProjectCompileSource::getSubPropPictureFileName(DVDOID prop) const
{
    return onMainThread([prop](DVDProject& project) {
        DVDSubtitlePropInterface subtitles(project);
        return subtitles.getSubPropIsBitmap(prop) ? subtitles.getSubPropBitmapFileName(prop) : QString();
    });
}

uint32_t DVDProjectCompileSource::getSubPropColorInfo(DVDOID prop) const
{
    return onMainThread([prop](DVDProject& project) {
        BColorInfo word = 0;
        const BColorInfo* read = DVDSubtitlePropInterface(project).getSubPropColorInfo(prop, &word);
        return read ? uint32_t(*read) : 0u;
    });
}

std::vector<SubtitlePictureSource>
DVDProjectCompileSource::getSubtitlePictureSources(const std::vector<SubtitleClipRange>& ranges) const
{
    // One turn of the main thread for all of them; the pictures are drawn from the copies, on
    // whichever thread asks for them.
    return onMainThread([&ranges](DVDProject& project) {
        std::vector<SubtitlePictureSource> sources;
        DVDStreamInterface streams(project);
        DVDClipInterface clips(project);
        DVDSubtitlePropInterface subtitles(project);
        for (const SubtitleClipRange& range : ranges) {
            const uint32_t count = streams.getNumStreamClips(range.stream);
            for (uint32_t i = range.first; i < range.first + range.count; ++i) {
                SubtitlePictureSource& source = sources.emplace_back();
                const DVDOID clip = i < count ? streams.getStreamClipID(range.stream, i) : 0;
                source.prop = clip ? clips.getClipSubtitlePropID(clip) : 0;
                if (!source.prop)
                    continue;
                source.clip = clip;
                source.start = clips.getClipStartTime(clip);
                source.duration = clips.getClipDuration(clip);
                source.forced = subtitles.getSubPropForcedDisplay(source.prop);
                source.fadeIn = subtitles.getSubPropFadeIn(source.prop);
                source.fadeOut = subtitles.getSubPropFadeOut(source.prop);
                BColorInfo word = 0;
                const BColorInfo* read = subtitles.getSubPropColorInfo(source.prop, &word);
                source.colorInfo = read ? uint32_t(*read) : 0u;
                source.chromaConversion = subtitles.getSubPropIsChromaConversion(source.prop);
                source.scanStart = subtitles.getSubPropScanStart(source.prop);
                const DVDSubtitlePictureSource from = subtitles.getSubPropPictureSource(source.prop);
                if (from.valid && from.text && !from.graphic)
                    source.textLayer = [from](QPoint& at, QSize& frame) {
                        frame = from.frame;
                        return DVDSubtitlePropInterface::getSubPropTextLayer(from, &at);
                    };
                source.drawn = [drawn = from](int32_t& xOffset, int32_t& yOffset) {
                    int16_t x = 0, y = 0;
                    QImage picture = DVDSubtitlePropInterface::getSubPropImage(drawn, &x, &y, false);
                    xOffset = x;
                    yOffset = y;
                    return picture;
                };
                source.picture = [draw = source.drawn](int32_t& xOffset, int32_t& yOffset) {
                    return DVDThumbnailImages::fromQImage(draw(xOffset, yOffset));
                };
            }
        }
        return sources;
    });
}

uint64_t DVDProjectCompileSource::getMarkerStillTime(DVDOID marker) const
{
    const uint8_t seconds = ask<DVDMarkerInterface>(&DVDMarkerInterface::getMarkerStillTime, marker);
    if (seconds == kEndlessStill)
        return UINT64_MAX;
    return uint64_t(seconds) * getDVDTimePerSecond();
}

int32_t DVDProjectCompileSource::getTrackMarkerIndexAtTime(DVDOID track, uint64_t time, int32_t searchAttrib) const
{
    // The cell markers' own order, read in one turn of the main thread.
    return onMainThread([=](DVDProject& project) {
        DVDTrackInterface tracks(project);
        DVDMarkerInterface markers(project);
        const std::vector<DVDOID> list =
            searchAttrib == 2 ? tracks.getTrackCellMarkerArray(track, false) : tracks.getTrackMarkerArray(track);
        int32_t found = -1;
        for (size_t i = 0; i < list.size(); ++i)
            if (markers.getMarkerPos(list[i]) <= time)
                found = int32_t(i);
        return found;
    });
}

DVDOID DVDProjectCompileSource::getJacketPicture() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::getJacketPicture);
}

std::shared_ptr<Platform::Image> DVDProjectCompileSource::getPictureAssetScaleImage(DVDOID picture, int32_t width,
                                                                                    int32_t height,
                                                                                    uint32_t background,
                                                                                    bool squarePixels,
                                                                                    bool aspectRatio) const
{
    return onMainThread([=](DVDProject& project) -> std::shared_ptr<Platform::Image> {
        const DVDResolutionSpecPtr spec = DVDVisualContentInterface(project).getDefaultResolutionSpec();
        return DVDAssetInterface(project).getPictureAssetScaleImage(picture, QSizeF(width, height),
                                                                   QColor::fromRgba(background), squarePixels,
                                                                   aspectRatio, spec.get());
    });
}

uint32_t DVDProjectCompileSource::getMenuDefaultBackgroundColor() const
{
    return onMainThread([](DVDProject&) {
        const std::optional<VEZIColor> color = VEZIUserPreferences().getMenuDefaultBackgroundColor();
        if (!color)
            return 0xFF000000u;
        return QColor::fromRgbF(float(color->red), float(color->green), float(color->blue), float(color->alpha)).rgba();
    });
}

// ---- Buttons over a track's video ----

DVDOID DVDProjectCompileSource::getMarkerHighlightInfoID(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::getMarkerHighlightInfoID, marker);
}

bool DVDProjectCompileSource::getHighlightColorSet(DVDOID info, uint32_t set, uint8_t* bytes) const
{
    if (!bytes || set > 2)
        return false;
    const std::optional<BColorSet> read = onMainThread([=](DVDProject& project) -> std::optional<BColorSet> {
        BColorSet colors;
        if (!isValidOID(info) || !DVDThemeInterface(project).getHighlightColorSet(info, int32_t(set), &colors))
            return std::nullopt;
        return colors;
    });
    if (!read)
        return false;
    // Each state as its colour command bytes, then its contrast command bytes.
    const BColorInfo words[2] = {read->selection, read->action};
    for (int state = 0; state < 2; ++state) {
        const auto colour = DVDColorCommandBytes(words[state]);
        const auto contrast = DVDContrastCommandBytes(words[state]);
        bytes[4 * state + 0] = colour[0];
        bytes[4 * state + 1] = colour[1];
        bytes[4 * state + 2] = contrast[0];
        bytes[4 * state + 3] = contrast[1];
    }
    return true;
}

uint8_t DVDProjectCompileSource::getMarkerButtonOffset(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::getMarkerButtonOffset, marker);
}

int8_t DVDProjectCompileSource::getMarkerNumPadEnabledButtons(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::getMarkerNumPadEnabledButtons, marker);
}

DVDOID DVDProjectCompileSource::getMarkerDefaultButton(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::getMarkerDefaultButton, marker);
}

int32_t DVDProjectCompileSource::getMarkerButtonIndex(DVDOID marker, DVDOID button) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::getMarkerButtonIndex, marker, button);
}

bool DVDProjectCompileSource::getButtonBounds(DVDOID button, double* bounds) const
{
    if (!bounds || !isValidOID(button))
        return false;
    const QRectF rect = ask<DVDButtonInterface>(&DVDButtonInterface::getButtonBounds, button);
    bounds[0] = rect.x();
    bounds[1] = rect.y();
    bounds[2] = rect.width();
    bounds[3] = rect.height();
    return true;
}

bool DVDProjectCompileSource::isButtonInvisible(DVDOID button) const
{
    return ask<DVDButtonInterface>(&DVDButtonInterface::isButtonInvisible, button);
}

uint32_t DVDProjectCompileSource::getButtonGroup(DVDOID button) const
{
    return ask<DVDButtonInterface>(&DVDButtonInterface::getButtonGroup, button);
}

bool DVDProjectCompileSource::isButtonAutoAction(DVDOID button) const
{
    return ask<DVDButtonInterface>(&DVDButtonInterface::isButtonAutoAction, button);
}

int32_t DVDProjectCompileSource::getButtonLayoutID(DVDOID button) const
{
    if (!isValidOID(button))
        return -1;
    const uint8_t id = ask<DVDButtonInterface>(&DVDButtonInterface::getButtonLayoutID, button);
    return id == 255 ? -1 : int32_t(id);
}

DVDOID DVDProjectCompileSource::getButtonUp(DVDOID button) const
{
    return ask<DVDButtonInterface>(&DVDButtonInterface::getButtonUp, button);
}

DVDOID DVDProjectCompileSource::getButtonDown(DVDOID button) const
{
    return ask<DVDButtonInterface>(&DVDButtonInterface::getButtonDown, button);
}

DVDOID DVDProjectCompileSource::getButtonLeft(DVDOID button) const
{
    return ask<DVDButtonInterface>(&DVDButtonInterface::getButtonLeft, button);
}

DVDOID DVDProjectCompileSource::getButtonRight(DVDOID button) const
{
    return ask<DVDButtonInterface>(&DVDButtonInterface::getButtonRight, button);
}
