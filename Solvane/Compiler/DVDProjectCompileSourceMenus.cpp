// The open project's answers for the menu compile: a menu's background and overlay pictures and its
// audio in each language unit, its frame size and rate, the button numbering and number-pad range,
// the highlight colours and the overlay's colour word and pixel coding, and the disc's pan-scan
// setting for 16:9 menus. Each is read on the main thread; an id that names no menu answers what a
// project without the menu would (no picture, the disc standard's full frame, every button).
#include "Compiler/DVDProjectCompileSource.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"

#include <algorithm>
#include <limits>

namespace {
// The model numbers a menu's language units with one byte.
bool isLanguageUnit(uint32_t languageIndex)
{
    return languageIndex <= std::numeric_limits<uint8_t>::max();
}
} // namespace

DVDOID DVDProjectCompileSource::getMenuVideoAssetID(DVDOID menu, uint32_t languageIndex) const
{
    if (!isLanguageUnit(languageIndex))
        return 0;
    return onMainThread([=](DVDProject& p) -> DVDOID {
        return isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuVideoAssetID(menu, uint8_t(languageIndex))
                                                  : DVDOID(0);
    });
}

DVDOID DVDProjectCompileSource::getMenuSubpictureAssetID(DVDOID menu, uint32_t languageIndex) const
{
    if (!isLanguageUnit(languageIndex))
        return 0;
    return onMainThread([=](DVDProject& p) -> DVDOID {
        return isOfClass(p, menu, {kMenuClassID})
                   ? DVDMenuInterface(p).getMenuSubpictureAssetID(menu, uint8_t(languageIndex))
                   : DVDOID(0);
    });
}

void DVDProjectCompileSource::getMenuSpec(DVDOID menu, int32_t& width, int32_t& height, double& frameRate) const
{
    DVDCompileProject::getMenuSpec(menu, width, height, frameRate);
    const DVDMenuSpecPtr spec = onMainThread([menu](DVDProject& p) -> DVDMenuSpecPtr {
        return isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuSpec(menu) : nullptr;
    });
    // A spec without a resolution keeps the disc standard's frame.
    if (!spec || spec->width() == 0 || spec->height() == 0 ||
        spec->width() > uint32_t(std::numeric_limits<int32_t>::max()) ||
        spec->height() > uint32_t(std::numeric_limits<int32_t>::max()))
        return;
    width = int32_t(spec->width());
    height = int32_t(spec->height());
    if (spec->frameRate() > 0.0)
        frameRate = spec->frameRate();
}

std::shared_ptr<DVDResolutionSpec> DVDProjectCompileSource::getMenuResolutionSpec(DVDOID menu) const
{
    DVDResolutionSpecPtr spec = onMainThread([menu](DVDProject& p) -> DVDResolutionSpecPtr {
        return isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuResolutionSpec(menu) : nullptr;
    });
    if (!spec || spec->width() == 0 || spec->height() == 0)
        return DVDCompileProject::getMenuResolutionSpec(menu);
    return spec;
}

uint8_t DVDProjectCompileSource::getMenuButtonOffset(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) -> uint8_t {
        return isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuButtonOffset(menu) : uint8_t(0);
    });
}

int8_t DVDProjectCompileSource::getMenuNumPadEnabledButtons(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) -> int8_t {
        return isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuNumPadEnabledButtons(menu)
                                                  : int8_t(-1);
    });
}

DVDOID DVDProjectCompileSource::getMenuHighlightInfoID(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) -> DVDOID {
        return isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuHighlightInfoID(menu) : DVDOID(0);
    });
}

uint32_t DVDProjectCompileSource::getMenuColorInfo(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) -> uint32_t {
        BColorInfo word = 0;
        if (!isOfClass(p, menu, {kMenuClassID}) || !DVDMenuInterface(p).getMenuColorInfo(menu, &word))
            return 0;
        // The model's word already holds the colour command in bytes 0-1 and the contrast command
        // in bytes 2-3, which is the compiler's layout.
        return word;
    });
}

int32_t DVDProjectCompileSource::getMenuOverlayEncoding(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) -> int32_t {
        return isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuOverlayEncoding(menu) : 0;
    });
}

DVDOID DVDProjectCompileSource::getMenuAudioStream(DVDOID menu, uint32_t languageIndex) const
{
    if (!isLanguageUnit(languageIndex))
        return 0;
    return onMainThread([=](DVDProject& p) -> DVDOID {
        return isOfClass(p, menu, {kMenuClassID})
                   ? DVDMenuInterface(p).getMenuAudioStream_ReadOnly(menu, uint8_t(languageIndex))
                   : DVDOID(0);
    });
}

bool DVDProjectCompileSource::isDiskMenuAspectPanScan() const
{
    return onMainThread([](DVDProject& p) { return DVDDiskInterface(p).isDiskMenuAspectPanScan(); });
}

// ---- Entry, buttons, timing, time-out, palette and audio ----
// A menu's aspect, pre-selection, default button and button numbering, its two cells, user
// operations, time-out and loop, its palette and audio assets, each read on the main thread; an id
// that names no menu answers the compile project's defaults.

namespace {
// The longest still a time-out menu can wait: a player holds a still of 255 seconds for ever.
constexpr uint8_t kLongestTimeout = 254;
} // namespace

uint32_t DVDProjectCompileSource::getMenuAspectRatio(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) -> uint32_t {
        const int32_t aspect = isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuAspectRatio(menu) : 0;
        // 0 4:3, 1 16:9 letterbox, 2 16:9 pan-scan, 3 both; anything else is taken as 4:3.
        return aspect >= 0 && aspect <= 3 ? uint32_t(aspect) : 0;
    });
}

int32_t DVDProjectCompileSource::getMenuPreSelectSource(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) -> int32_t {
        return isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuPreSelectSource(menu) : 0;
    });
}

DVDOID DVDProjectCompileSource::getMenuDefaultButton(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) -> DVDOID {
        const DVDOID button = isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuDefaultButton(menu) : 0;
        return isValidOID(button) ? button : DVDOID(0);
    });
}

int32_t DVDProjectCompileSource::getMenuDVDButtonIndex(DVDOID menu, DVDOID button) const
{
    // The model answers 0 for an id that names no menu; here that is "none of its buttons".
    return onMainThread([=](DVDProject& p) -> int32_t {
        if (!isOfClass(p, menu, {kMenuClassID}) || !isValidOID(button))
            return -1;
        const int32_t index = DVDMenuInterface(p).getMenuDVDButtonIndex(menu, button);
        return index < 0 ? -1 : index;
    });
}

bool DVDProjectCompileSource::isMenu2Cell(DVDOID menu, uint32_t languageIndex) const
{
    if (!isLanguageUnit(languageIndex))
        return false;
    return onMainThread([=](DVDProject& p) {
        return isOfClass(p, menu, {kMenuClassID}) && DVDMenuInterface(p).isMenu2Cell(menu, uint8_t(languageIndex));
    });
}

uint32_t DVDProjectCompileSource::getMenuUOPs(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) -> uint32_t {
        if (!isOfClass(p, menu, {kMenuClassID}))
            return 0;
        const std::shared_ptr<DVDBitset> bits = DVDMenuInterface(p).getMenuUOPs(menu);
        return bits ? bits->get32BitValue() : 0;
    });
}

bool DVDProjectCompileSource::isMenuValidTimeout(DVDOID menu) const
{
    return onMainThread(
        [menu](DVDProject& p) { return isOfClass(p, menu, {kMenuClassID}) && DVDMenuInterface(p).isMenuValidTimeout(menu); });
}

uint8_t DVDProjectCompileSource::getMenuTimeoutValue(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) -> uint8_t {
        if (!isOfClass(p, menu, {kMenuClassID}))
            return 0;
        // A stored 255 would make the menu's still endless and its time-out never come.
        return std::min(DVDMenuInterface(p).getMenuTimeoutValue(menu), kLongestTimeout);
    });
}

bool DVDProjectCompileSource::isMenuValidLoop(DVDOID menu) const
{
    return onMainThread(
        [menu](DVDProject& p) { return isOfClass(p, menu, {kMenuClassID}) && DVDMenuInterface(p).isMenuValidLoop(menu); });
}

uint64_t DVDProjectCompileSource::getMenuLoopPoint(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) -> uint64_t {
        return isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuLoopPoint(menu) : 0;
    });
}

uint64_t DVDProjectCompileSource::getMenuMotionStart(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) -> uint64_t {
        return isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuMotionStart(menu) : 0;
    });
}

DVDOID DVDProjectCompileSource::getMenuColorPaletteID(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) -> DVDOID {
        const DVDOID palette = isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuColorPaletteID(menu) : 0;
        return isValidOID(palette) ? palette : DVDOID(0);
    });
}

DVDOID DVDProjectCompileSource::getMenuAudioAssetID(DVDOID menu, uint32_t index, uint32_t languageIndex) const
{
    if (!isLanguageUnit(languageIndex))
        return 0;
    return onMainThread([=](DVDProject& p) -> DVDOID {
        const DVDOID asset = isOfClass(p, menu, {kMenuClassID})
                                 ? DVDMenuInterface(p).getMenuAudioAssetID(menu, index, uint8_t(languageIndex))
                                 : 0;
        return isValidOID(asset) ? asset : DVDOID(0);
    });
}

uint32_t DVDProjectCompileSource::getNumMenuAudioAssets(DVDOID menu, uint32_t languageIndex) const
{
    if (!isLanguageUnit(languageIndex))
        return 0;
    return onMainThread([=](DVDProject& p) -> uint32_t {
        return isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getNumMenuAudioAssets(menu, uint8_t(languageIndex))
                                                  : 0u;
    });
}
