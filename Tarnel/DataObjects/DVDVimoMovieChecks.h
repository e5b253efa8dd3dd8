// What the movie-file assets share: whether a movie fits the project's disc, and a look at a file's
// first bytes that says whether it is a movie or sound file the media layer can open.
#pragma once

#include "VimoAccess/VimoAccess.h"

#include "DataObjects/DVDVimoAssetUtils.h"

#include <QString>
#include <functional>
#include <memory>

class DVDAsset;
class Tarnelobject;

class DVDProject;

namespace DVDVimoMovieChecks {

// High-definition media (HDV or H.264) need a disc of standard version 2 and, when checkTVSystem,
// a frame rate of the disc's TV system (25 or 50 exactly is PAL, any other NTSC). A TV-system
// mismatch is recorded in the thread's error context when recordWrongTVSystem. *isHD (when given)
// gets the high-definition test. A movie that is encoded (not put onto the disc as it is) fits a
// standard-definition disc whatever its media, like any other movie.
bool fitsProject(DVDProject* project, const QString& path, const VimoMovieInfo& info, bool checkTVSystem,
                 bool recordWrongTVSystem, bool* isHD = nullptr, bool encoded = false);
// fitsProject for the movie at path (its given information, or read): the TV system checked and a
// mismatch recorded; false when the movie cannot be read.
bool movieFitsProject(DVDProject* project, const QString& path, const VimoMovieInfo* given, bool* isHD, bool encoded);
// Whether the project's disc is an HD DVD (standard version 2).
bool isHDDisc(const DVDProject* project);

// The first bytes of a movie or sound container: "ftyp", "moov", "mdat" or "wide" atoms, RIFF
// (WAVE, AVI), FORM (AIFF, AIFC), raw DV, an MP3 frame or ID3 tag, an MPEG program stream, or an MPEG
// transport stream of 188-byte packets or of 192-byte ones (a camcorder's .m2ts and .mts).
bool looksLikeMovieOrSoundFile(const QString& path);

// The movie information of the file at path (links followed): the given record when there is one.
// False when the file cannot be resolved or read as a movie.
bool movieInfo(const QString& path, const VimoMovieInfo* given, VimoMovieInfo* out);

// An asset name from the format under key in table "AssetNames", the file's name in place of "%@".
QString assetName(const QString& key, const QString& path);

// The association of a movie-file asset with a (new or changed) file: with the file's movie
// information, `associate` runs; without it, only `baseOnly`. The outcome (0 or notAssociated) becomes
// the asset's error unless another error is recorded; a failure runs the validity check.
bool associateRecordingOutcome(DVDAsset& asset, const QString& path, int32_t notAssociated,
                               const std::function<void()>& baseOnly,
                               const std::function<bool(const VimoMovieInfo&)>& associate);

// A new movie-file asset of class Asset for the file, or none: MPEG elementary streams (unless the factory
// chose to encode one: elementaryToEncode) and formats the class does not take are left to other kinds,
// then the file must read as a movie that fits the project. A program stream is a movie.
template <class Asset>
std::shared_ptr<Asset> createAsset(bool formatTaken, DVDProject* project, const QString& name, Tarnelobject* parent,
                                   const QString& file, const QString& format, int32_t fType,
                                   const VimoMovieInfo* reusedInfo, bool elementaryToEncode = false)
{
    if ((!elementaryToEncode && DVDVimoAssetUtils::isMpegElementaryStreamPath(file)) || !formatTaken)
        return nullptr;
    VimoMovieInfo info;
    if (!movieInfo(file, reusedInfo, &info) || !Asset::isValidAssetForProject(project, file, &info))
        return nullptr;
    auto asset = std::make_shared<Asset>();
    if (!asset->initWithInfo(project, name, parent, file, format, fType, &info))
        return nullptr;
    return asset;
}

// The asset of class Asset for a movie whose information names that class's own kind (HDV, H.264);
// none for any other movie.
template <class Asset>
std::shared_ptr<Asset> createAssetOfOwnKind(DVDProject* project, Tarnelobject* parent, const QString& path,
                                            const VimoMovieInfo* reusedInfo)
{
    if (path.isEmpty() || !Asset::quickFileTypeValidation(path))
        return nullptr;
    VimoMovieInfo info{};
    if (!movieInfo(path, reusedInfo, &info) || info.kind != Asset::kFormat)
        return nullptr;
    return Asset::createAsset(project, Asset::nameStringForAsset(path), parent, path,
                              Asset::formatStringForAssetType(Asset::kFormat), Asset::kFormat, &info);
}

} // namespace DVDVimoMovieChecks
