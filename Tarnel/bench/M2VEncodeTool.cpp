// Encodes a movie file into an MPEG-2 elementary stream through the encoding bridge, as a movie asset's
// encode does: the stream, its side-file resources and its parse-info record. Running it again on the
// same source and settings continues an encode that was cancelled or killed.
#include "ToolArguments.h"

#include "DVDUtils/EncodingBridge/OutputFileWrapper.h"
#include "VimoAccess/VimoAccess.h"
#include "VimoAccess/VimoDisplayShape.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "m2v-encode [options] [--] INPUT OUTPUT.m2v\n"
                 "  --pal          720x576 at 25 fps (default 720x480 at 29.97 fps)\n"
                 "  -s WxH         frame size\n"
                 "  -b BPS         bit rate (default 6000000)\n"
                 "  -B BPS         peak bit rate with --vbr (default 8000000)\n"
                 "  --vbr          variable bit rate\n"
                 "  --two-pass     two passes\n"
                 "  --field F      top, bottom or detect (default top)\n"
                 "  --wide         16:9 (default: the movie's own shape, 4:3 or 16:9)\n"
                 "  --narrow       4:3 (a wider movie is letterboxed)\n"
                 "  --drop         drop-frame start timecode\n"
                 "  --par FILE     parse-info record here (default PAR/<output>.par beside the output)\n"
                 "  --stop-at N    cancel once N frames are done (the next run continues)\n"
                 "  -q             no progress lines\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    EncodingParams params = StandardMovieEncodingParams(true);
    QString parPath;
    long stopAt = -1;
    bool quiet = false;
    bool aspectGiven = false;
    bool peakGiven = false;
    std::string input, output;
    bool optionsEnded = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            operands.push_back(a);
            continue;
        }
        // An option's value is the next argument; an option without one is refused.
        bool missing = false;
        auto next = [&]() -> std::string {
            if (i + 1 < argc)
                return argv[++i];
            missing = true;
            return "";
        };
        if (a == "--") {
            optionsEnded = true;
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (a == "--pal") {
            const EncodingParams pal = StandardMovieEncodingParams(false);
            params.isNTSC = pal.isNTSC;
            params.height = pal.height;
            params.frameRate = pal.frameRate;
            params.gopSize = pal.gopSize;
        } else if (a == "-s") {
            const std::string size = next();
            const size_t x = size.find('x');
            const auto w = ToolArguments::number("m2v-encode", "-s width", size.substr(0, x).c_str(), 1, 65535);
            const auto h = x == std::string::npos
                               ? std::nullopt
                               : ToolArguments::number("m2v-encode", "-s height", size.substr(x + 1).c_str(), 1, 65535);
            if (!w || !h)
                return usage(), 2;
            params.width = uint32_t(*w);
            params.height = uint32_t(*h);
        } else if (a == "-b" || a == "-B") {
            const auto rate = ToolArguments::number("m2v-encode", a.c_str(), next().c_str(), 1, INT32_MAX);
            if (!rate)
                return 2;
            (a == "-b" ? params.bitRate : params.maxBitRate) = int32_t(*rate);
            peakGiven = peakGiven || a == "-B";
        } else if (a == "--vbr") {
            params.isVBR = 1;
        } else if (a == "--two-pass") {
            params.isTwoPass = 1;
        } else if (a == "--field") {
            const std::string f = next();
            if (f != "top" && f != "bottom" && f != "detect" && !missing) {
                std::fprintf(stderr, "m2v-encode: --field \"%s\" is not top, bottom or detect\n", f.c_str());
                return 2;
            }
            params.fieldOrderMode = f == "detect" ? 1 : f == "bottom" ? 3 : 2;
        } else if (a == "--wide" || a == "--narrow") {
            params.is4x3 = a == "--narrow";
            aspectGiven = true;
        } else if (a == "--drop") {
            params.isDropFrame = 1;
        } else if (a == "--par") {
            parPath = QString::fromStdString(next());
        } else if (a == "--stop-at") {
            const auto frames = ToolArguments::number("m2v-encode", "--stop-at", next().c_str(), 0, INT32_MAX);
            if (!frames)
                return 2;
            stopAt = long(*frames);
        } else if (a == "-q") {
            quiet = true;
        } else {
            std::fprintf(stderr, "m2v-encode: unknown option %s\n", a.c_str());
            usage();
            return 2;
        }
        if (missing) {
            std::fprintf(stderr, "m2v-encode: %s needs a value\n", a.c_str());
            return 2;
        }
    }
    if (operands.size() != 2) {
        if (operands.size() > 2)
            std::fprintf(stderr, "m2v-encode: one input and one output, not %zu names\n", operands.size());
        usage();
        return 2;
    }
    input = operands[0];
    output = operands[1];
    const QString in = QFileInfo(QString::fromStdString(input)).absoluteFilePath();
    const QString out = QFileInfo(QString::fromStdString(output)).absoluteFilePath();
    if (!aspectGiven) {
        // As a movie asset does by default: the movie's own shape.
        VimoMovieInfo info{};
        if (VimoAccess::getVimoMovieInfo(&info, nullptr, in) == 0)
            params.is4x3 = VimoIsWideDisplayAspect(VimoDisplayAspect(info)) ? 0 : 1;
    }
    // The settings are checked before anything is read or written.
    if (params.isVBR && peakGiven && params.maxBitRate < params.bitRate) {
        std::fprintf(stderr, "m2v-encode: the peak bit rate -B %d is below the bit rate -b %d\n", params.maxBitRate,
                     params.bitRate);
        return 2;
    }
    if (const QString problem = EncodingParamsProblem(params); !problem.isEmpty()) {
        std::fprintf(stderr, "m2v-encode: %s\n", qPrintable(problem));
        return 2;
    }
    if (ToolArguments::refusesOutputs("m2v-encode", {in}, {out, parPath}))
        return 2;
    if (!COutputFileWrapper::movieNeedsEncoding(in, out, &params)) {
        std::printf("%s is complete\n", output.c_str());
        return 0;
    }
    const uint32_t percentBefore = COutputFileWrapper::getPercentEncoded(in, out, &params);
    COutputFileWrapper wrapper(in, out, parPath, &params);
    if (!wrapper.isValid()) {
        std::fprintf(stderr, "%s: cannot prepare the output\n", output.c_str());
        return 1;
    }
    if (wrapper.continuesEncoding())
        std::printf("continuing at %u%%\n", percentBefore);
    const int16_t status = wrapper.encodeMPEG(
        [&](int32_t, int32_t done, int32_t total) -> int16_t {
            if (!quiet && total > 0)
                std::printf("\rframe %d of %d", done, total), std::fflush(stdout);
            return stopAt >= 0 && done >= stopAt ? int16_t(-128) : int16_t(0);
        },
        nullptr, 0, true);
    if (!quiet)
        std::printf("\n");
    if (status == -128) {
        std::printf("cancelled at %u%%; run again to continue\n", COutputFileWrapper::getPercentEncoded(in, out, &params));
        return 3;
    }
    if (status != 0) {
        // The codes of a failed write say so (the disc full, or the file larger than it may grow).
        const char* why = status == -34 ? ": the disc is full"
                          : status == -36 ? ": the output could not be written (the disc may be full)"
                                          : "";
        std::fprintf(stderr, "m2v-encode: encoding %s failed (%d)%s\n", output.c_str(), int(status), why);
        return 1;
    }
    std::printf("%s complete\n", output.c_str());
    return 0;
}
