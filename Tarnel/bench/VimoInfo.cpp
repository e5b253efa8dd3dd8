// vimo-info: prints what the encoding bridge reads from a movie (its information record and its
// chapter markers) and, with --aiff, exports its sound as the AIFF the disc build would use.
//   vimo-info [--ntsc] [--aiff out.aif] movie
#include "DVDUtils/EncodingBridge/OutputFiles.h"
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "VimoAccess/VimoAccess.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

QString fourCCText(uint32_t code)
{
    if (!code)
        return QStringLiteral("none");
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += QChar(char(code >> shift & 0xFF));
    return text;
}

int usage()
{
    std::fprintf(stderr, "usage: vimo-info [--ntsc] [--aiff out.aif] movie\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    bool ntsc = false;
    QString aiff;
    QString movie;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QStringLiteral("--ntsc"))
            ntsc = true;
        else if (argument == QStringLiteral("--aiff") && !arguments.isEmpty())
            aiff = arguments.takeFirst();
        else if (!argument.startsWith(QStringLiteral("--")) && movie.isEmpty())
            movie = argument;
        else
            return usage();
    }
    if (movie.isEmpty())
        return usage();
    if (VimoAccess::vimoInit() != 0)
        return 1;

    VimoMovieInfo info;
    const int16_t status = VimoAccess::getVimoMovieInfo(&info, nullptr, movie);
    if (status != 0) {
        std::fprintf(stderr, "%s: no movie information (status %d)\n", qPrintable(movie), status);
        VimoAccess::vimoRelease();
        return 1;
    }
    std::printf("width %u\nheight %u\nframeRate %.9f\nduration %.0f\naudioStart %.0f\naudioDuration %.0f\n"
                "kind %d\ncodec %s\ndepth %u\nvideoDataSize %lld\naudioDataSize %lld\nvideoDecodeStart %lld\n"
                "videoDecodeEnd %lld\nhasDisplayOffsets %u\ncan2vuy %u\n",
                info.width, info.height, info.frameRate, info.duration, info.audioStart, info.audioDuration, info.kind,
                qPrintable(fourCCText(info.videoCodecType)), info.depth, (long long)info.videoDataSize,
                (long long)info.audioDataSize, (long long)info.videoDecodeStart, (long long)info.videoDecodeEnd,
                info.hasDisplayOffsets, info.can2vuy);

    QAVVimoMovie handle = nullptr;
    int result = 0;
    if (QAVVimoNewMovieFromFile(movie, &handle) == 0) {
        auto markers = VimoMovieMarkerArray::initWithMovie(handle, ntsc, false);
        const int count = markers ? markers->count() : 0;
        std::printf("markers %d\n", count);
        for (int i = 0; i < count; ++i)
            std::printf("marker %d %llu %s\n", i, (unsigned long long)markers->scrtimeOfMarkerAtIndex(i),
                        markers->nameOfMarkerAtIndex(i).toUtf8().constData());
        QAVVimoDisposeMovie(handle);
    }
    if (!aiff.isEmpty()) {
        CAiffFileWrapper wrapper(movie, aiff);
        const int16_t exported = wrapper.encodeAiff(nullptr);
        std::printf("aiff %s status %d\n", qPrintable(aiff), exported);
        result = exported == 0 ? 0 : 1;
    }
    VimoAccess::vimoRelease();
    return result;
}
