// Encoder bench: reads raw 4:2:0 or YUV4MPEG2 frames (or makes a moving test pattern with ffmpeg), drives
// M2V::Encoder through its client callbacks, writes an .m2v elementary stream and, with --compare, codes the
// same frames with ffmpeg's mpeg2video and reports speed and PSNR of both.
#include "M2V/Encoder.h"
#include "M2V/EncoderImpl.h"
#include "M2V/EncoderParams.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string input, output = "out.m2v", pattern = "moving";
    int width = 720, height = 480, frames = 300, rate = 4, gop = 15, spacing = 3, quant = 6, threads = 0;
    int rc = 0;
    int matrix = 1;
    long bitRate = 6000000, maxRate = 9800000;
    int ccbrFirst = -1, ccbrLast = -1;
    bool progressive = false, compare = false, mpeg1 = false, verbose = false;
};

void usage()
{
    std::fprintf(stderr,
                 "m2v-bench [options]\n"
                 "  -i FILE        raw yuv420p or .y4m input (default: a generated moving pattern)\n"
                 "  -o FILE        output elementary stream (default out.m2v)\n"
                 "  -s WxH         frame size of raw input / pattern (default 720x480)\n"
                 "  -n N           frames (default 300)\n"
                 "  -r CODE        frame-rate code 1..8 (default 4, 29.97)\n"
                 "  -g N -m M      GOP length and spacing (default 15 and 3)\n"
                 "  -q Q           fixed quantiser scale (default 6)\n"
                 "  --rc MODE      rate-control mode 0, 2, 3, 4, 5 (default 0)\n"
                 "  -b BPS -B BPS  target and maximum bit rate\n"
                 "  --ccbr A,B     constrained CBR: vbv_delay at the start and the end (90 kHz ticks)\n"
                 "  -t N           slice threads (0: all processors)\n"
                 "  --progressive  code progressive frames\n"
                 "  --pattern P    moving (testsrc2) or pan (zooming, panning picture)\n"
                 "  --matrix N     non-intra matrix setting (1 the encoder's rising matrix, 0 the flat default)\n"
                 "  --compare      also code the frames with ffmpeg -c:v mpeg2video and compare\n");
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "-i") o.input = next();
        else if (a == "-o") o.output = next();
        else if (a == "-s") { std::string s = next(); if (std::sscanf(s.c_str(), "%dx%d", &o.width, &o.height) != 2) return false; }
        else if (a == "-n") o.frames = std::atoi(next().c_str());
        else if (a == "-r") o.rate = std::atoi(next().c_str());
        else if (a == "-g") o.gop = std::atoi(next().c_str());
        else if (a == "-m") o.spacing = std::atoi(next().c_str());
        else if (a == "-q") o.quant = std::atoi(next().c_str());
        else if (a == "--rc") o.rc = std::atoi(next().c_str());
        else if (a == "-b") o.bitRate = std::atol(next().c_str());
        else if (a == "-B") o.maxRate = std::atol(next().c_str());
        else if (a == "-t") o.threads = std::atoi(next().c_str());
        else if (a == "--ccbr") { std::string s = next(); if (std::sscanf(s.c_str(), "%d,%d", &o.ccbrFirst, &o.ccbrLast) != 2) return false; }
        else if (a == "--progressive") o.progressive = true;
        else if (a == "--mpeg1") o.mpeg1 = o.progressive = true;
        else if (a == "--pattern") o.pattern = next();
        else if (a == "--compare") o.compare = true;
        else if (a == "--matrix") o.matrix = std::atoi(next().c_str());
        else if (a == "-v") o.verbose = true;
        else return false;
    }
    return o.width > 0 && o.height > 0 && o.frames > 0;
}

const char* rateString(int code)
{
    static const char* rates[] = {"30000/1001", "24000/1001", "24", "25", "30000/1001", "30", "50", "60000/1001", "60"};
    return rates[code >= 0 && code <= 8 ? code : 0];
}

std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(in ? size_t(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

bool loadFrames(const Options& o, const std::string& path, std::vector<std::vector<uint8_t>>& frames, int& w, int& h)
{
    const auto bytes = readAll(path);
    size_t pos = 0;
    if (bytes.size() > 9 && std::memcmp(bytes.data(), "YUV4MPEG2", 9) == 0) {
        const size_t eol = std::find(bytes.begin(), bytes.end(), '\n') - bytes.begin();
        std::string header(bytes.begin(), bytes.begin() + long(eol));
        for (size_t p = 0; (p = header.find(' ', p)) != std::string::npos; ++p) {
            if (header[p + 1] == 'W') w = std::atoi(header.c_str() + p + 2);
            if (header[p + 1] == 'H') h = std::atoi(header.c_str() + p + 2);
            if (header[p + 1] == 'C' && header.compare(p + 2, 3, "420") != 0) {
                std::fprintf(stderr, "only 4:2:0 y4m input is supported\n");
                return false;
            }
        }
        pos = eol + 1;
        const size_t size = size_t(w) * h * 3 / 2;
        while (pos < bytes.size() && int(frames.size()) < o.frames) {
            const size_t e = std::find(bytes.begin() + long(pos), bytes.end(), '\n') - bytes.begin();
            pos = e + 1;
            if (pos + size > bytes.size())
                break;
            frames.emplace_back(bytes.begin() + long(pos), bytes.begin() + long(pos + size));
            pos += size;
        }
        return !frames.empty();
    }
    const size_t size = size_t(w) * h * 3 / 2;
    for (; pos + size <= bytes.size() && int(frames.size()) < o.frames; pos += size)
        frames.emplace_back(bytes.begin() + long(pos), bytes.begin() + long(pos + size));
    return !frames.empty();
}

class BenchClient : public M2V::EncoderClient {
public:
    explicit BenchClient(std::ofstream& out, bool verbose) : out_(out), verbose_(verbose) {}
    int writeEncodedData(const M2V::EncodedData& data) override
    {
        out_.write(reinterpret_cast<const char*>(data.data), long(data.size));
        bytes += data.size;
        return 0;
    }
    void logMessage(int, const char* format, ...) override
    {
        if (!verbose_)
            return;
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
    }
    size_t bytes = 0;

private:
    std::ofstream& out_;
    bool verbose_;
};

double psnrOf(const std::vector<std::vector<uint8_t>>& source, const std::string& decodedPath)
{
    const auto decoded = readAll(decodedPath);
    if (source.empty())
        return 0;
    const size_t size = source[0].size();
    double sse = 0;
    size_t n = 0;
    for (size_t f = 0; f < source.size() && (f + 1) * size <= decoded.size(); ++f)
        for (size_t i = 0; i < size; ++i) {
            const double d = double(source[f][i]) - decoded[f * size + i];
            sse += d * d;
            ++n;
        }
    return sse > 0 ? 10 * std::log10(255.0 * 255.0 * double(n) / sse) : 99.0;
}

// Constant-rate delivery of a stream through the decoder's buffer, from the stream alone: decoding starts
// at the first picture's vbv_delay and goes on one frame period per picture (no repeated fields).
struct BufferFigures {
    bool valid = false;
    double size = 0, minAfter = 1e18, maxBefore = 0, endFullness = 0;
    int underflows = 0, overflows = 0;
};

BufferFigures simulateBuffer(const std::vector<uint8_t>& s, double fps)
{
    BufferFigures f;
    double rate = 0;
    std::vector<std::pair<size_t, size_t>> pictures; // chunk start (headers before the picture), start code
    std::vector<int> delays;
    size_t pending = SIZE_MAX;
    for (size_t i = 0; i + 8 <= s.size(); ++i) {
        if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1)
            continue;
        const uint8_t code = s[i + 3];
        if (code == 0xB3 && i + 12 <= s.size()) {
            const uint32_t w = uint32_t(s[i + 8]) << 24 | uint32_t(s[i + 9]) << 16 | uint32_t(s[i + 10]) << 8 | s[i + 11];
            rate = double(w >> 14) * 400.0;
            f.size = double((w >> 3) & 0x3FF) * 16384.0;
        }
        if ((code == 0xB3 || code == 0xB8) && pending == SIZE_MAX)
            pending = i;
        if (code == 0x00) {
            pictures.emplace_back(pending == SIZE_MAX ? i : pending, i);
            const uint32_t w = uint32_t(s[i + 4]) << 24 | uint32_t(s[i + 5]) << 16 | uint32_t(s[i + 6]) << 8 | s[i + 7];
            delays.push_back(int((w >> 3) & 0xFFFF));
            pending = SIZE_MAX;
        }
    }
    if (pictures.empty() || rate <= 0 || delays[0] == 0xFFFF)
        return f;
    f.valid = true;
    const double t0 = (pictures[0].second + 4) * 8.0 / rate + delays[0] / 90000.0;
    for (size_t n = 0; n < pictures.size(); ++n) {
        const size_t end = n + 1 < pictures.size() ? pictures[n + 1].first : s.size();
        const double arrived = rate * (t0 + double(n) / fps);
        const double before = arrived - pictures[n].first * 8.0, after = arrived - end * 8.0;
        f.maxBefore = std::max(f.maxBefore, before);
        f.minAfter = std::min(f.minAfter, after);
        f.underflows += after < -8 ? 1 : 0;
        f.overflows += before > f.size + 8 ? 1 : 0;
        f.endFullness = after;
    }
    return f;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    const auto tmp = std::filesystem::temp_directory_path() / ("m2v-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp);
    std::string source = o.input;
    if (source.empty()) {
        source = (tmp / "source.yuv").string();
        const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
        std::string lavfi = "testsrc2=size=" + size + ":rate=" + rateString(o.rate);
        if (o.pattern == "pan")
            lavfi = "testsrc2=size=1440x960:rate=" + std::string(rateString(o.rate)) +
                    ",crop=w=" + std::to_string(o.width) + "+mod(n*2\\,200):h=" + std::to_string(o.height) +
                    "+mod(n*4\\,120)*2/3:x=100+n*3:y=80+n,scale=" + size;
        const std::string cmd = "ffmpeg -v error -y -f lavfi -i \"" + lavfi + "\" -frames:v " + std::to_string(o.frames) +
                                " -pix_fmt yuv420p -f rawvideo '" + source + "'";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "could not make the test pattern with ffmpeg\n");
            return 1;
        }
    }
    std::vector<std::vector<uint8_t>> frames;
    int w = o.width, h = o.height;
    if (!loadFrames(o, source, frames, w, h)) {
        std::fprintf(stderr, "no frames in %s\n", source.c_str());
        return 1;
    }
    const std::string raw = (tmp / "frames.yuv").string();
    {
        std::ofstream f(raw, std::ios::binary);
        for (const auto& fr : frames)
            f.write(reinterpret_cast<const char*>(fr.data()), long(fr.size()));
    }

    M2V::EncoderParamsInternal params;
    params.setFrameDimensions(w, h);
    params.setFrameRate(M2V::FrameRate(o.rate));
    params.setProgressive(o.progressive);
    params.setStreamType(o.mpeg1 ? M2V::kMPEG1Video : M2V::kMPEG2Video);
    params.setGopPattern(o.gop, o.spacing, M2V::kGopClosedIBB);
    params.setRateControlMode(M2V::RateControlMode(o.rc));
    params.setBitRate(o.bitRate, o.maxRate);
    params.setCCBRConstraints(o.ccbrFirst, o.ccbrLast);
    params.setConstantQuant(o.quant, o.quant, o.quant);
    params.setMultiprocessorUsage(o.threads);
    params.setNonIntraQuantMatrix(o.matrix);
    std::ofstream out(o.output, std::ios::binary);
    BenchClient client(out, o.verbose);
    int threads = 0;
    const auto t0 = std::chrono::steady_clock::now();
    try {
        M2V::Encoder encoder(client, params);
        threads = encoder.impl().threadCount();
        encoder.beginPass(M2V::kSinglePass, long(frames.size()));
        for (const auto& fr : frames)
            encoder.encodeFrame(M2V::SourceFrame{fr.data(), w, M2V::kPixelFormat_Y420, true});
        encoder.endPass();
    } catch (const M2V::Exception& e) {
        std::fprintf(stderr, "encoder: %s\n", e.what());
        return 1;
    }
    const auto t1 = std::chrono::steady_clock::now();
    out.close();
    const double ours = seconds(t0, t1);
    const std::string decodeOurs = "ffmpeg -v error -y -i '" + o.output + "' -fps_mode passthrough -f rawvideo -pix_fmt yuv420p '" +
                                   (tmp / "ours.yuv").string() + "'";
    const double oursPsnr = std::system(decodeOurs.c_str()) == 0 ? psnrOf(frames, (tmp / "ours.yuv").string()) : 0;
    std::printf("m2v:    %zu frames %dx%d, %d threads: %.1f fps, %zu bytes (%.2f Mbit/s), PSNR %.2f dB\n", frames.size(), w,
                h, threads, frames.size() / ours, client.bytes,
                client.bytes * 8.0 * M2V::frames_per_second(o.rate) / frames.size() / 1e6, oursPsnr);
    if (o.rc == 4 || o.rc == 5) {
        const double fps = M2V::frames_per_second(o.rate);
        const BufferFigures b = simulateBuffer(readAll(o.output), fps);
        if (b.valid)
            std::printf("        rate %.1f %% of %ld bit/s over the frames; buffer %.1f..%.1f %% of %.0f bits, %.1f %% after "
                        "the last picture; %d underflows, %d overflows\n",
                        100.0 * client.bytes * 8.0 * fps / frames.size() / o.bitRate, o.bitRate, 100 * b.minAfter / b.size,
                        100 * b.maxBefore / b.size, b.size, 100 * b.endFullness / b.size, b.underflows, b.overflows);
    }

    if (o.compare) {
        const std::string theirs = (tmp / "ffmpeg.m2v").string();
        std::string rc = o.rc == 0 ? "-qscale:v " + std::to_string(o.quant / 2 > 0 ? o.quant / 2 : 1)
                                   : "-b:v " + std::to_string(o.bitRate) + " -maxrate " + std::to_string(o.maxRate) + " -bufsize 1835k" +
                                         (o.rc == 5 ? " -minrate " + std::to_string(o.bitRate) : "");
        const std::string cmd = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s " + std::to_string(w) + "x" +
                                std::to_string(h) + " -r " + rateString(o.rate) + " -i '" + raw + "' -c:v mpeg2video " + rc +
                                " -g " + std::to_string(o.gop) + " -bf " + std::to_string(o.spacing - 1) +
                                (o.threads ? " -threads " + std::to_string(o.threads) : "") + " -f mpeg2video '" + theirs + "'";
        const auto f0 = std::chrono::steady_clock::now();
        const int status = std::system(cmd.c_str());
        const auto f1 = std::chrono::steady_clock::now();
        if (status == 0) {
            const double t = seconds(f0, f1);
            const std::string decode = "ffmpeg -v error -y -i '" + theirs + "' -fps_mode passthrough -f rawvideo -pix_fmt yuv420p '" +
                                       (tmp / "theirs.yuv").string() + "'";
            const double p = std::system(decode.c_str()) == 0 ? psnrOf(frames, (tmp / "theirs.yuv").string()) : 0;
            const auto bytes = std::filesystem::file_size(theirs);
            std::printf("ffmpeg: %s: %.1f fps, %ju bytes (%.2f Mbit/s), PSNR %.2f dB\n", rc.c_str(), frames.size() / t,
                        uintmax_t(bytes), bytes * 8.0 * M2V::frames_per_second(o.rate) / frames.size() / 1e6, p);
            std::printf("ratio:  speed x%.2f, size x%.2f, PSNR %+.2f dB\n", t / ours, double(client.bytes) / double(bytes),
                        oursPsnr - p);
        }
    }
    std::filesystem::remove_all(tmp);
    return 0;
}
