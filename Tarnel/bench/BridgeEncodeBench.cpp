// The cost of the encoding bridge: a 720x480 movie that ffmpeg makes is encoded through the bridge
// (movie frames converted to the encoder's form, every request through the worker's channels), and
// the same frames, decoded to raw 4:2:0 by ffmpeg, are given to m2v-bench directly; both at the same
// rate control and bit rate. Prints frames per second of both and their ratio.
#include "BenchSupport.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "Pellador/Vimo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    if (frames <= 0)
        frames = 300;
    QTemporaryDir dir;
    const std::string movie = dir.filePath("source.mp4").toStdString();
    const std::string raw = dir.filePath("source.yuv").toStdString();
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=s=720x480:r=30000/1001 -frames:v " +
                             std::to_string(frames) + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p " + movie +
                             " && ffmpeg -v error -y -i " + movie + " -f rawvideo -pix_fmt yuv420p " + raw +
                             " && echo ok";
    if (captureCommand(make).find("ok") == std::string::npos) {
        std::fprintf(stderr, "could not make the source with ffmpeg\n");
        return 1;
    }

    QAVVimoMovie source = nullptr;
    if (QAVVimoNewMovieFromFile(QString::fromStdString(movie), &source) != 0 || !source) {
        std::fprintf(stderr, "the movie does not open\n");
        return 1;
    }
    EncodingParams params = StandardMovieEncodingParams(true);
    params.wantIndexInfo = 0;
    params.motionEstQuality = 1; // the motion search m2v-bench uses (field vectors included)
    const QString out = dir.filePath("bridge.m2v");
    {
        // The movie road appends to its output, as the output wrapper has made it.
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(out));
            return 1;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const int16_t status = MPEGEncode(params, out, source, 0, QAVVimoGetMovieDuration(source),
                                      [](int32_t, int32_t, int32_t) -> int16_t { return 0; }, true);
    const double bridgeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QAVVimoDisposeMovie(source);
    if (status != 0) {
        std::fprintf(stderr, "bridge encode failed: %d\n", int(status));
        return 1;
    }
    const double bridgeFps = frames / bridgeSeconds;

    // m2v-bench lies beside this program; one-pass VBR at the same rates, as the bridge's movie road.
    const std::string tool = (QFileInfo(QCoreApplication::applicationDirPath() + "/m2v-bench")).absoluteFilePath().toStdString();
    const std::string direct = captureCommand(tool + " -i " + raw + " -s 720x480 -n " + std::to_string(frames) +
                                              " -r 4 --rc 2 -b 6000000 -B 7000000 -o " +
                                              dir.filePath("direct.m2v").toStdString() + " 2>&1");
    const size_t at = direct.find("threads: ");
    if (at == std::string::npos) {
        std::fprintf(stderr, "m2v-bench gave no figure:\n%s\n", direct.c_str());
        return 1;
    }
    const double directFps = std::atof(direct.c_str() + at + 9);
    std::printf("%d frames 720x480 29.97, one-pass VBR 6 Mbit/s\n", frames);
    std::printf("| road | fps |\n|---|---|\n| bridge (movie -> 2vuy -> encoder thread) | %.1f |\n"
                "| m2v-bench (raw 4:2:0 in memory) | %.1f |\n",
                bridgeFps, directFps);
    std::printf("ratio bridge / direct: x%.2f\n", bridgeFps / directFps);
    return 0;
}
