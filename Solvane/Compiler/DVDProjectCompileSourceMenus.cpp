// The open project's answers for the menu compile: a menu's background and overlay pictures and its
// audio in each language unit, its frame size and rate, the button numbering and number-pad range,
// the highlight colours and the overlay's colour word and pixel coding, and the disc's pan-scan
// setting for 16:9 menus. Each is read on the main thread; an id that names no menu answers what a
// project without the menu would (no picture, the disc standard's full frame, every button).
#include "Compiler/DVDProjectCompileSource.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"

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
