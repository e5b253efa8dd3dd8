#include "DVDUtils/Thumbnails/MovieUtilsClass.h"

#include "DVDUtils/EncodingBridge/OutputFiles.h"
#include "Media/MovieFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <initializer_list>

namespace {

bool isOneOf(uint32_t code, std::initializer_list<uint32_t> codes)
{
    for (uint32_t c : codes)
        if (code == c)
            return true;
    return false;
}

using Platform::fourCC;

// The first enabled track with media of one of the kinds: its duration is stored.
bool firstEnabledTrackOfKinds(QAVVimoMovie movie, std::initializer_list<uint32_t> kinds, uint64_t* duration)
{
    const int32_t count = movie ? QAVVimoGetMovieTrackCount(movie) : 0;
    for (int32_t i = 1; i <= count; ++i) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrack(movie, i);
        QAVVimoMedia media = track ? QAVVimoGetTrackMedia(track) : nullptr;
        if (!media || !isOneOf(QAVVimoGetMediaHandlerType(media), kinds) || !QAVVimoGetTrackEnabled(movie, track))
            continue;
        const int64_t length = QAVVimoGetTrackDuration(track);
        if (duration)
            *duration = uint64_t(length); // sign-extended
        return length != 0;
    }
    return false;
}

} // namespace

bool MovieUtilsClass::muMovieHasSound(QAVVimoMovie movie, uint64_t* duration)
{
    return firstEnabledTrackOfKinds(movie, {fourCC("soun")}, duration);
}

bool MovieUtilsClass::muMovieHasVideo(QAVVimoMovie movie, uint64_t* duration)
{
    return firstEnabledTrackOfKinds(movie, {fourCC("vide"), fourCC("m1v "), fourCC("m2v "), fourCC("flsh")}, duration);
}

uint8_t MovieUtilsClass::muMovieColorDepth(QAVVimoMovie movie)
{
    const int32_t count = movie ? QAVVimoGetMovieTrackCount(movie) : 0;
    for (int32_t i = 1; i <= count; ++i) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrack(movie, i);
        QAVVimoMedia media = track ? QAVVimoGetTrackMedia(track) : nullptr;
        if (!media || QAVVimoGetMediaHandlerType(media) != Platform::fourCC("vide") ||
            !QAVVimoGetTrackEnabled(movie, track))
            continue;
        // Only a description that was fetched, and that has a depth, is read.
        uint32_t format = 0;
        int16_t depth = 0;
        if (QAVVimoGetMediaSampleDescription(media, &format, &depth) != 0 || depth <= 0)
            return 32;
        return uint8_t(depth);
    }
    return 32;
}

bool MovieUtilsClass::muMovieIsDV(QAVVimoMovie movie)
{
    const int32_t count = movie ? QAVVimoGetMovieTrackCount(movie) : 0;
    for (int32_t i = 1; i <= count; ++i) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrack(movie, i);
        QAVVimoMedia media = track ? QAVVimoGetTrackMedia(track) : nullptr;
        if (!media || QAVVimoGetMediaHandlerType(media) != Platform::fourCC("vide"))
            continue;
        uint32_t format = 0;
        if (QAVVimoGetMediaSampleDescription(media, &format, nullptr) == 0 &&
            isOneOf(format, {fourCC("dvc "), fourCC("dvcp"), fourCC("dvpp"), fourCC("dvcn")}))
            return true;
    }
    return false;
}

bool MovieUtilsClass::muIsMovieRendered(QAVVimoMovie movie)
{
    // Every track here refers to its media in the movie's own file, as an alias does, and no movie
    // carries render-effect tracks: the bridge's answer is the same.
    return movie && QAVVimoGetMovieTrackCount(movie) > 0 && IsMovieRendered(movie);
}

QAVVimoMovie MovieUtilsClass::muMakeMovieCopy(QAVVimoMovie movie, int32_t duration)
{
    return MakeMovieCopy(movie, 0, duration);
}

QString MovieUtilsClass::aiffOutputPath(const QString& outputSpec, const QString& movieSpec)
{
    return QFileInfo(movieSpec).dir().filePath(QFileInfo(outputSpec).fileName());
}

int16_t MovieUtilsClass::extractAIFFFromVimoMovie(const QString& outputSpec, const QString& movieSpec,
                                                  QAVVimoMovie movie)
{
    uint64_t duration = 0;
    if (movieSpec.isEmpty() || outputSpec.isEmpty() || !muMovieHasSound(movie, &duration))
        return 0;
    const QString output = aiffOutputPath(outputSpec, movieSpec);
    // An earlier output that stays would be taken for this one.
    if (QFileInfo::exists(output) && !QFile::remove(output))
        return kCannotRemoveOldOutput;
    QAVVimoSetMoviePlayHints(movie, kQAVVimoHintHighQuality, kQAVVimoHintHighQuality);
    CAIFFExportToFile exporter(movie, output, false);
    if (exporter.prepareStatus() != 0)
        return exporter.prepareStatus() == -2055 ? kMovieRefusedByExporter : exporter.prepareStatus();
    const int16_t status = exporter.Convert(0, QAVVimoGetMovieDuration(movie), true, [](QAVVimoMovie, int16_t, int16_t, int32_t, intptr_t) {
        return int16_t(0);
    });
    if (status != 0)
        return status;
    if (QFileInfo(output).size() <= 0)
        return kNothingWritten;
    return 0;
}
