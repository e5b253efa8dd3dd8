#include "VimoMovieUtilities.h"

void disableTracksOfType(QAVVimoMovie movie, uint32_t mediaType)
{
    if (!movie)
        return;
    const int32_t count = QAVVimoGetMovieTrackCount(movie);
    for (int32_t index = 1; index <= count; ++index) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrack(movie, index);
        uint32_t type = 0;
        if (track && QAVVimoGetMediaHandlerDescription(QAVVimoGetTrackMedia(track), &type) == 0 && type == mediaType)
            QAVVimoSetTrackEnabled(movie, track, false);
    }
}
