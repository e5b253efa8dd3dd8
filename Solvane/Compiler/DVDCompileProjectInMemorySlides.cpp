// Slides of an in-memory project: its pictures encoded as one-picture MPEG-2 stills of the track's
// picture size and frame rate, kept in a folder so that a later build of the same project finds them.
#include "Compiler/DVDCompileProjectInMemory.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/StillEncoding/MpegStillEncoder.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDProject.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

int32_t DVDCompileProjectInMemory::getAssetType(DVDOID asset) const
{
    // A picture placed in a track is a slide; every other clip asset is video.
    return pictures.count(asset) ? 3 : DVDCompileProject::getAssetType(asset);
}

uint32_t DVDCompileProjectInMemory::getTrackTimeCodeFormat(DVDOID track) const
{
    const std::shared_ptr<DVDTrackSpec> spec = getTrackSpec(track);
    if (spec && spec->frameRate() > 30)
        return ntsc ? 6 : 10; // 59.94 or 50 frames a second
    return DVDCompileProject::getTrackTimeCodeFormat(track);
}

uint64_t DVDCompileProjectInMemory::getClipExpansionDuration(DVDOID clip) const
{
    const auto it = slideDurations.find(clip);
    return it != slideDurations.end() ? it->second : getClipDuration(clip);
}

std::shared_ptr<DVDAsset> DVDCompileProjectInMemory::convertPictureToMpegStill(DVDOID track, DVDOID picture,
                                                                              uint32_t background, bool wide,
                                                                              bool panScan, int32_t& status) const
{
    status = StillStatus::kEofErr;
    const auto found = pictures.find(picture);
    if (found == pictures.end() || found->second.isNull())
        return nullptr;
    QString folder = stillFolder;
    if (folder.isEmpty()) {
        if (!mOwnStillFolder)
            mOwnStillFolder = std::make_shared<QTemporaryDir>();
        if (!mOwnStillFolder->isValid())
            return nullptr;
        folder = mOwnStillFolder->path();
    }
    // The still has the track's picture size and rate; full D1 at the TV system's rate when the track
    // states none.
    const std::shared_ptr<DVDTrackSpec> spec = getTrackSpec(track);
    const bool sized = spec && spec->width() > 0 && spec->height() > 0;
    const int32_t width = sized ? int32_t(spec->width()) : 720;
    const int32_t height = sized ? int32_t(spec->height()) : (ntsc ? 480 : 576);
    const double frameRate = sized && spec->frameRate() > 0 ? spec->frameRate() : (ntsc ? 30000.0 / 1001.0 : 25.0);
    // The name tells the picture and everything it was made for; an unchanged picture keeps its key.
    const QString name = QString::asprintf("picture_%llu_%llx_%dx%d_%.3f_%s_%08X.m2v", (unsigned long long)picture,
                                           (unsigned long long)found->second.cacheKey(), width, height, frameRate,
                                           wide ? (panScan ? "16x9_PS" : "16x9_LB") : "4x3", background);
    const QString path = QDir(folder).filePath(name);
    if (!QFileInfo::exists(path)) {
        const auto image = getPictureAssetScaleImage(picture, width, height, background, false, true);
        if (!image)
            return nullptr;
        if (const int32_t encoded =
                MpegStillEncoder::doEncode(image, path, width, height, frameRate, ntsc, wide, panScan)) {
            status = encoded;
            return nullptr;
        }
    }
    std::shared_ptr<DVDAsset> still = DVDAsset::createAsset(AssetOwner(), nullptr, path);
    if (!still)
        return nullptr;
    status = 0;
    return still;
}
