// Processor time of what each process of the movie road reads of the movie before it decodes it, next to
// the one open and probe the common open-source road makes (ffmpeg's avformat_open_input and
// avformat_find_stream_info), in the same run:
//   - the audio server as it was: a full description, then the export's own open and probe of the sound;
//   - the audio server now: a description for the sound, then the export's open from its probe;
//   - the application's import: a full description and the sound reader's open (its own probe, or the
//     description's);
//   - the whole sound export (description and conversion to AIFF) both ways.
// Usage: MovieOpenBench MOVIE [--rounds N]   (MOVIE unchanged for two seconds, so that it is kept)
#include "Media/MovieFile.h"
#include "Media/SoundConversion.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Row {
    const char* name;
    std::function<bool()> run;
    std::vector<double> seconds;
    double bytes = 0; // read in one round
};

// Bytes this process has read so far (read and pread, from the page cache or the disc).
double bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toDouble();
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int soundStreamOf(const Platform::MovieDescription& d)
{
    for (const Platform::MovieTrack& t : d.tracks)
        if (t.mediaType == Platform::fourCC("soun") && t.enabled)
            return t.streamIndex;
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MOVIE [--rounds N]\n", argv[0]);
        return 2;
    }
    const QString movie = QString::fromLocal8Bit(argv[1]);
    int rounds = 10;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
    QTemporaryDir scratch;
    const QString aiff = scratch.filePath(QStringLiteral("sound.aif"));
    const QByteArray local = QFile::encodeName(movie);

    auto describe = [&](Platform::MovieFacts facts, Platform::MovieDescription* out) {
        Platform::forgetMovieDescriptions();
        return Platform::describeMovieFile(movie, *out, nullptr, facts) == 0;
    };
    auto openSound = [&](const Platform::MovieDescription& d) {
        std::unique_ptr<Platform::SoundReader> reader;
        return Platform::SoundReader::open(movie, soundStreamOf(d), &reader) == 0;
    };
    Platform::MovieDescription probe;
    if (!describe(Platform::MovieFacts::All, &probe) || soundStreamOf(probe) < 0) {
        std::fprintf(stderr, "%s: not a movie with sound\n", argv[1]);
        return 1;
    }
    std::vector<Row> rows;
    rows.push_back({"peer: open and probe", [&] {
                        AVFormatContext* context = nullptr;
                        if (avformat_open_input(&context, local.constData(), nullptr, nullptr) < 0)
                            return false;
                        const bool ok = avformat_find_stream_info(context, nullptr) >= 0;
                        avformat_close_input(&context);
                        return ok;
                    }});
    rows.push_back({"full description", [&] {
                        Platform::MovieDescription d;
                        return describe(Platform::MovieFacts::All, &d);
                    }});
    rows.push_back({"description for the sound", [&] {
                        Platform::MovieDescription d;
                        return describe(Platform::MovieFacts::Sound, &d);
                    }});
    rows.push_back({"import: full + sound reader probing", [&] {
                        Platform::MovieDescription d;
                        const bool ok = describe(Platform::MovieFacts::All, &d);
                        Platform::forgetMovieDescriptions();
                        return ok && openSound(d);
                    }});
    rows.push_back({"import: full + sound reader from it", [&] {
                        Platform::MovieDescription d;
                        return describe(Platform::MovieFacts::All, &d) && openSound(d);
                    }});
    rows.push_back({"sound export, full + own probe", [&] {
                        Platform::MovieDescription d;
                        const bool ok = describe(Platform::MovieFacts::All, &d);
                        Platform::forgetMovieDescriptions();
                        return ok && Platform::exportMovieSoundToAiff(d, 0, d.duration, aiff, nullptr) == 0;
                    }});
    rows.push_back({"sound export, for the sound", [&] {
                        Platform::MovieDescription d;
                        return describe(Platform::MovieFacts::Sound, &d)
                               && Platform::exportMovieSoundToAiff(d, 0, d.duration, aiff, nullptr) == 0;
                    }});
    // Rounds interleave the rows, so that a change of the machine's load reaches them all alike.
    for (int r = 0; r < rounds; ++r)
        for (Row& row : rows) {
            const double read = bytesRead();
            const double start = processSeconds();
            if (!row.run()) {
                std::fprintf(stderr, "%s failed\n", row.name);
                return 1;
            }
            row.seconds.push_back(processSeconds() - start);
            row.bytes = bytesRead() - read;
        }
    const double peer = median(rows.front().seconds);
    std::printf("%d rounds, processor time (median / least), ratio to the peer's open and probe, MB read\n", rounds);
    for (const Row& row : rows)
        std::printf("  %-38s %8.2f ms %8.2f ms   x%.2f %8.1f MB\n", row.name, median(row.seconds) * 1e3,
                    *std::min_element(row.seconds.begin(), row.seconds.end()) * 1e3, median(row.seconds) / peer,
                    row.bytes / 1e6);
    return 0;
}
