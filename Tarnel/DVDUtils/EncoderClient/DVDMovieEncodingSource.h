// What the MPEG encoder manager asks of a movie-file video asset it encodes in the background: the
// encode settings, the movie's markers and the outcome. The movie-file video asset implements it.
#pragma once

#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"

#include <QVariantMap>

class VimoMovieMarkerArray;

class DVDMovieEncodingSource {
public:
    virtual ~DVDMovieEncodingSource() = default;
    // Clears params and fills them from the asset's encoding properties and its disc.
    virtual void getEncodingParamsFromProperties(EncodingParams* params) = 0;
    // The movie's marker array, kept by the asset; none when the movie cannot be read.
    virtual const VimoMovieMarkerArray* getVimoMovieMarkers() = 0;
    // "inProgress" (when present) sets the in-progress mark, "isEncoded" the encoded state.
    virtual void encoderDidFinishEncoding(const QVariantMap& info) = 0;
};
