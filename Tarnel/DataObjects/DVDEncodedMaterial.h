// Encoded material of an asset. The class is one background video encode request (a movie's video to
// an MPEG-2 stream through the video encoder server); its static functions are the staleness rule of
// encoded material kept beside an asset (audio converted for the disc, encoded pictures): the encoded
// file with a side file that stamps the source it was made from.
#pragma once

#include "DVDUtils/EncoderClient/DVDEncodedRequest.h"
#include "DVDUtils/ServerAccess/ServerMessages.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DVDAsset;
class DVDProject;
struct DVDSourceCatalogInfo;
class VimoMovieMarkerArray;
class DVDVimoVideoAsset;
class Tarnelobject;

// The GOPs of an encoded stream: the first frame of each and the frames it holds. An empty file is
// indexed and holds none; a stream without an index, or no file, is not indexed.
struct DVDEncodedGOPs {
    std::vector<uint32_t> starts;
    uint32_t frames = 0;
    bool indexed = false;
};

class DVDEncodedMaterial : public DVDEncodedRequest {
public:
    // Main thread. Without a par path a temporary one is made beside the output's temporary files,
    // with an empty file there (removed again with the request while it stays empty). The asset's
    // settings and markers are taken now, when the asset is a movie-file video asset.
    DVDEncodedMaterial(const QString& inPath, const QString& outPath, DVDOID assetID, DVDProject* project,
                       int32_t priority);
    DVDEncodedMaterial(const QString& inPath, const QString& outPath, const QString& parPath, DVDOID assetID,
                       DVDProject* project, int32_t priority);
    ~DVDEncodedMaterial() override;
    // A copy naming the same files; none for no source.
    static std::shared_ptr<DVDEncodedMaterial> initWithEMaterial(const DVDEncodedMaterial* other);

    const QString& getParPath() const { return m_EMaterialParPath; }
    const QString& getVEOPath() const { return m_EMaterialVEOPath; }
    bool hasEncodeSettings() const { return m_HasSettings; }
    const EncodingParams& encodeSettings() const { return m_Params; }
    // Sets the settings and markers the request carries (what the asset gives when it is made).
    void setEncodeSettings(const EncodingParams& params, std::vector<ServerMessages::RequestMarker> markers);

    std::shared_ptr<DVDEncodedRequest> copyRequest() const override { return initWithEMaterial(this); }
    int16_t getEncodedInfo(SEncodedInfo* info) override;
    // The message 4 this request sends (header zeroed); empty without settings.
    QByteArray buildServerRequest() const;

    // The chapter markers of a movie as an encode request carries them.
    static std::vector<ServerMessages::RequestMarker> requestMarkers(const VimoMovieMarkerArray* markers);
    // Adds the chapter and cell markers that the project's tracks place on the asset (times in the
    // movie's time scale), kept in time order.
    static void addTrackMarkers(const DVDProject& project, DVDVimoVideoAsset* asset,
                                std::vector<ServerMessages::RequestMarker>* markers);
    // A time within the asset (DVD time units) in the movie's time scale, as the request carries a
    // track's marker: the encode counts it as the frame that starts at the time.
    static int32_t movieTime(uint64_t at, int32_t timeScale);
    // The markers an encode request of the movie-file video asset carries now: the movie's own and
    // those the tracks place on it. Empty for any other object.
    static std::vector<ServerMessages::RequestMarker> requestMarkersOfAsset(DVDProject& project, Tarnelobject* asset);
    // The frames at which the encode of such a request starts a GOP for a chapter, in order: the
    // chapter markers the encoder server takes from it (a chapter travels with its name), each
    // after the one before and inside the movie (times in its time scale), counted as the encode
    // counts frames at the rate (a film's frames, where film, as its 3:2 cadence shows them).
    static std::vector<uint32_t> chapterFrames(const std::vector<ServerMessages::RequestMarker>& markers,
                                               int32_t duration, int32_t timeScale, double frameRate,
                                               bool film = false);
    // Where the GOPs of an encoded stream start, by the index of its GOPs (the footer of a finished
    // encode, the "tePI" record of one that can be continued).
    static DVDEncodedGOPs readEncodedGOPs(const QString& path);
    // True when a GOP starts at every one of the frames that the stream holds (frames past them
    // are started by a continued encode); never for a stream that is not indexed, unless no frame
    // is asked for.
    static bool startsGOPsAt(const DVDEncodedGOPs& gops, const std::vector<uint32_t>& frames);

    // ---- The staleness rule of encoded material ----
    using StampCheck = std::function<bool(const QByteArray& stamp, const DVDSourceCatalogInfo& source)>;
    // NO when the encoded file exists, the asset is marked encoded and `matches` accepts the side file's
    // first recordSize bytes for the source's catalogue information. Otherwise the stale encoded file and
    // side file are removed, the asset is marked not encoded, and YES; the caller then makes a new path.
    static bool needsEncoding(DVDAsset& asset, int recordSize, const StampCheck& matches);
    // Gives an asset without an encoded path a new empty file in folder, named prefix and six random
    // characters; true when it did (the caller marks the new path as not yet saved).
    static bool giveEncodedPath(DVDAsset& asset, const QString& folder, const QString& prefix);

private:
    DVDEncodedMaterial(const DVDEncodedMaterial& other) = default;
    void takeSettingsFromAsset(DVDProject* project);

    QString m_EMaterialParPath;
    QString m_EMaterialVEOPath;
    bool m_HasSettings = false;
    EncodingParams m_Params;
    std::vector<ServerMessages::RequestMarker> m_Markers;
};
