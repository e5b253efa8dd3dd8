// The staleness rule of encoded material kept beside an asset (audio converted for the disc, encoded
// pictures): the encoded file with a side file that stamps the source it was made from.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class DVDAsset;
struct DVDSourceCatalogInfo;

namespace DVDEncodedMaterial {

using StampCheck = std::function<bool(const QByteArray& stamp, const DVDSourceCatalogInfo& source)>;

// NO when the encoded file exists, the asset is marked encoded and `matches` accepts the side file's
// first recordSize bytes for the source's catalogue information. Otherwise the stale encoded file and
// side file are removed, the asset is marked not encoded, and YES; the caller then makes a new path.
bool needsEncoding(DVDAsset& asset, int recordSize, const StampCheck& matches);
// Gives an asset without an encoded path a new empty file in folder, named prefix and six random
// characters; true when it did (the caller marks the new path as not yet saved).
bool giveEncodedPath(DVDAsset& asset, const QString& folder, const QString& prefix);

} // namespace DVDEncodedMaterial
