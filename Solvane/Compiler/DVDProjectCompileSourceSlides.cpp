// The open project's answers about pictures placed in tracks: the slide background of the user's
// preferences, a clip's expansion duration, and the picture as an MPEG-2 still made by the still
// converter (which keeps it in the asset's encode folder for later builds).
#include "Compiler/DVDProjectCompileSource.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/StillEncoding/ImageToMpegConverter.h"
#include "DVDUtils/StillEncoding/MpegStillEncoder.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QColor>

uint32_t DVDProjectCompileSource::getSlideShowDefaultBackgroundColor() const
{
    return onMainThread([](DVDProject&) {
        const std::optional<VEZIColor> color = VEZIUserPreferences().getSlideShowDefaultBackgroundColor();
        if (!color)
            return 0xFF000000u;
        return QColor::fromRgbF(float(color->red), float(color->green), float(color->blue), float(color->alpha)).rgba();
    });
}

uint64_t DVDProjectCompileSource::getClipExpansionDuration(DVDOID clip) const
{
    return ask<DVDClipInterface>(&DVDClipInterface::getClipExpansionDuration, clip);
}

std::shared_ptr<DVDAsset> DVDProjectCompileSource::convertPictureToMpegStill(DVDOID track, DVDOID picture,
                                                                            uint32_t background, bool wide,
                                                                            bool panScan, int32_t& status) const
{
    struct Made {
        int32_t status = StillStatus::kGeneralErr;
        std::shared_ptr<DVDAsset> asset;
    };
    const Made made = onMainThread([=](DVDProject& project) {
        Made result;
        DVDAssetInterface assets(project);
        const DVDResolutionSpecPtr spec = DVDTrackInterface(project).getTrackResolutionSpec(track);
        CImageToMpegConverter converter(&assets, picture, QColor::fromRgba(background),
                                        int32_t(DVDTrackInterface(project).getTrackTimeCodeFormat(track)), spec.get(),
                                        wide, panScan);
        result.status = converter.status();
        const QString path = converter.GetVideoFileName();
        if (result.status != 0 || path.isEmpty()) {
            if (result.status == 0)
                result.status = StillStatus::kGeneralErr;
            return result;
        }
        result.asset = DVDMPEG2VideoAsset::createAsset(&project, nullptr, path);
        if (!result.asset)
            result.status = StillStatus::kGeneralErr;
        return result;
    });
    status = made.status;
    return made.asset;
}
