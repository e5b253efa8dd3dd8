// Encoder bench: reads raw 4:2:0 or YUV4MPEG2 frames (or makes a moving test pattern with ffmpeg), drives
// M2V::Encoder through its client callbacks, writes an .m2v elementary stream and, with --compare, codes the
// same frames with ffmpeg's mpeg2video and reports speed and PSNR of both.
#include "M2V/Encoder.h"
#include "M2V/EncoderImpl.h"
#include "M2V/EncoderParams.h"

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
    std::string input, output = "out.m2v", pattern = "moving";
    int width = 720, height = 480, frames = 300, rate = 4, gop = 15, spacing = 3, quant = 6, threads = 0;
    int rc = 0;
    int matrix = 1;
    long bitRate = 6000000, maxRate = 9800000;
    int ccbrFirst = -1, ccbrLast = -1;
    bool progressive = false, compare = false, mpeg1 = false, verbose = false, rcTable = false, noMasking = false;
    bool goals = false;
    bool sweep = false;
    int rd = 0;
    long rdFlags = -1; // the whole rate-distortion word, when given
    int repeat = 1;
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
                 "  --pattern P    moving (testsrc2), pan (zooming, panning test card), zoom (a detailed\n"
                 "                 fractal zooming in while the view pans) or cut (moving pattern that fades\n"
                 "                 out, a cut to a zooming fractal, a white flash frame)\n"
                 "  --rc-table     with --compare: CBR, one-pass and two-pass VBR at 4, 6 and 8 Mbit/s against\n"
                 "                 ffmpeg at the same rates: achieved rate, buffer extremes, luma PSNR\n"
                 "  --goals        with --compare: CBR, one-pass and two-pass VBR at -b/-B (visual masking off) on a\n"
                 "                 progressive and an interlaced source, at 1 thread and at -t (0: all processors),\n"
                 "                 against ffmpeg's defaults and its rate-distortion settings: fps, rate, luma\n"
                 "                 PSNR and SSIM, and the ratios of speed and of processor time\n"
                 "  --qscale-sweep with --compare: fixed quantisers 4..16 against ffmpeg -qscale:v 2..8 (the same\n"
                 "                 quantiser_scale_code, closed GOPs of -g/-m, no scene cuts): size and luma PSNR,\n"
                 "                 and our size over ffmpeg's at equal PSNR (log size against PSNR, interpolated\n"
                 "                 linearly, averaged over the PSNR range both curves cover)\n"
                 "  --repeat N     with --goals: time every encode N times, ours and ffmpeg's in turn, and keep\n"
                 "                 each one's fastest run (the streams are the same every time)\n"
                 "  --no-masking   quantise every macroblock of a picture alike (feature flag 0x10000)\n"
                 "  --matrix N     non-intra matrix setting (1 the encoder's rising matrix, 0 the flat default)\n"
                 "  --rd N         rate-distortion setting 0..3\n"
                 "  --rd-flags W   the rate-distortion flags word itself (overrides --rd)\n"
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
        else if (a == "--rc-table") o.rcTable = true;
        else if (a == "--goals") o.goals = true;
        else if (a == "--qscale-sweep") o.sweep = true;
        else if (a == "--repeat") o.repeat = std::max(1, std::atoi(next().c_str()));
        else if (a == "--no-masking") o.noMasking = true;
        else if (a == "--matrix") o.matrix = std::atoi(next().c_str());
        else if (a == "--rd") o.rd = std::atoi(next().c_str());
        else if (a == "--rd-flags") o.rdFlags = std::strtol(next().c_str(), nullptr, 0);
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

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Luma PSNR from the mean squared error over all frames (the figure ffmpeg's psnr filter reports).
double lumaPsnr(const std::vector<std::vector<uint8_t>>& source, const std::string& decodedPath, int w, int h)
{
    const auto decoded = readAll(decodedPath);
    const size_t frameSize = size_t(w) * h * 3 / 2, luma = size_t(w) * h;
    double mse = 0;
    size_t n = 0;
    for (size_t f = 0; f < source.size() && (f + 1) * frameSize <= decoded.size(); ++f, ++n) {
        double sse = 0;
        for (size_t i = 0; i < luma; ++i) {
            const double d = double(source[f][i]) - decoded[f * frameSize + i];
            sse += d * d;
        }
        mse += sse / double(luma);
    }
    if (n == 0)
        return 0;
    mse /= double(n);
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// What a decoder's buffer does with a stream, from the stream alone: pictures are cut at their start codes
// (headers before a picture belong to it). With vbv_delay values the buffer fills at the header's rate and
// the first picture is decoded vbv_delay after its start code arrives; with 0xFFFF it fills at the header's
// rate until full and decoding starts full.
struct BufferStats {
    double headerRate = 0, bufferBits = 0, bits = 0, minFullness = 0, maxFullness = 0, peakGopRate = 0;
    int underflows = 0, overflows = 0;
    bool constantRate = false;
    size_t pictures = 0;
};

BufferStats analyse(const std::vector<uint8_t>& s, double fps)
{
    struct Pic {
        size_t start, code, end;
        int delay;
    };
    std::vector<Pic> pics;
    std::vector<size_t> gops;
    BufferStats r;
    size_t pending = SIZE_MAX;
    for (size_t i = 0; i + 8 < s.size(); ++i) {
        if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1)
            continue;
        const uint8_t code = s[i + 3];
        if (code == 0xB3 && i + 12 <= s.size()) {
            const uint32_t v = uint32_t(s[i + 8]) << 24 | uint32_t(s[i + 9]) << 16 | uint32_t(s[i + 10]) << 8 | s[i + 11];
            r.headerRate = double(v >> 14) * 400.0;
            r.bufferBits = double((v >> 3) & 0x3FF) * 16384.0;
        }
        if ((code == 0xB3 || code == 0xB8) && pending == SIZE_MAX)
            pending = i;
        if (code == 0xB8)
            gops.push_back(pics.size());
        if (code == 0xB7 && !pics.empty() && pics.back().end == 0)
            pics.back().end = i;
        if (code == 0x00) {
            const size_t start = pending == SIZE_MAX ? i : pending;
            if (!pics.empty() && pics.back().end == 0)
                pics.back().end = start;
            const uint32_t v = uint32_t(s[i + 4]) << 24 | uint32_t(s[i + 5]) << 16 | uint32_t(s[i + 6]) << 8 | s[i + 7];
            pics.push_back({start, i, 0, int((v >> 3) & 0xFFFF)});
            pending = SIZE_MAX;
        }
    }
    if (pics.empty() || r.headerRate <= 0)
        return r;
    if (pics.back().end == 0)
        pics.back().end = s.size();
    r.pictures = pics.size();
    r.bits = s.size() * 8.0;
    r.constantRate = pics[0].delay != 0xFFFF;
    const double R = r.headerRate;
    r.minFullness = 1e18;
    if (r.constantRate) {
        const double t0 = (pics[0].code + 4) * 8.0 / R + pics[0].delay / 90000.0;
        const double total = pics.back().end * 8.0;
        for (size_t n = 0; n < pics.size(); ++n) {
            const double t = t0 + double(n) / fps;
            const double before = std::min(R * t, total) - pics[n].start * 8.0;
            const double after = before - (pics[n].end - pics[n].start) * 8.0;
            r.maxFullness = std::max(r.maxFullness, before);
            // After the last picture no data follows, so the buffer empties by definition.
            if (n + 1 < pics.size())
                r.minFullness = std::min(r.minFullness, after);
            r.underflows += after < -8;
            r.overflows += before > r.bufferBits + 8;
        }
    } else {
        double F = r.bufferBits;
        r.maxFullness = F;
        for (const auto& p : pics) {
            F -= (p.end - p.start) * 8.0;
            r.minFullness = std::min(r.minFullness, F);
            r.underflows += F < 0;
            F = std::min(r.bufferBits, F + R / fps);
        }
    }
    for (size_t g = 0; g < gops.size(); ++g) {
        const size_t a = gops[g], b = g + 1 < gops.size() ? gops[g + 1] : pics.size();
        if (b > a)
            r.peakGopRate = std::max(r.peakGopRate, (pics[b - 1].end - pics[a].start) * 8.0 * fps / double(b - a));
    }
    return r;
}

// Codes the frames with the encoder, two passes for two-pass VBR; false when the encoder refused.
bool encodeOurs(const Options& o, M2V::EncoderParamsInternal& params, const std::vector<std::vector<uint8_t>>& frames, int w,
                const std::string& path, size_t& bytes, int& threads)
{
    std::ofstream out(path, std::ios::binary);
    BenchClient client(out, o.verbose);
    try {
        M2V::Encoder encoder(client, params);
        threads = encoder.impl().threadCount();
        const bool twoPass = params.impl().rateControlMode == M2V::kRC2PassVBR;
        for (M2V::WhichPass pass : twoPass ? std::vector<M2V::WhichPass>{M2V::kFirstPass, M2V::kSecondPass}
                                           : std::vector<M2V::WhichPass>{M2V::kSinglePass}) {
            encoder.beginPass(pass, long(frames.size()));
            for (const auto& fr : frames)
                encoder.encodeFrame(M2V::SourceFrame{fr.data(), w, M2V::kPixelFormat_Y420, true});
            encoder.endPass();
        }
    } catch (const M2V::Exception& e) {
        std::fprintf(stderr, "encoder: %s\n", e.what());
        return false;
    }
    bytes = client.bytes;
    return true;
}

std::string decodeTo(const std::string& stream, const std::string& yuv)
{
    return "ffmpeg -v error -y -i '" + stream + "' -fps_mode passthrough -f rawvideo -pix_fmt yuv420p '" + yuv + "'";
}

// CBR, one-pass and two-pass VBR at 4, 6 and 8 Mbit/s, each against ffmpeg's mpeg2video at the same rates.
int rateControlTable(const Options& o, const std::vector<std::vector<uint8_t>>& frames, int w, int h, const std::string& raw,
                     const std::filesystem::path& tmp)
{
    const double fps = M2V::frames_per_second(o.rate);
    const double duration = frames.size() / fps;
    std::printf("| mode | target | encoder | achieved Mbit/s | error | buffer min..max (of %s) | peak GOP Mbit/s | luma PSNR |\n"
                "|---|---|---|---|---|---|---|---|\n",
                "1835 kbit");
    struct Mode {
        int rc;
        const char* name;
    };
    const Mode modes[] = {{4, "CBR"}, {2, "1-pass VBR"}, {3, "2-pass VBR"}};
    for (const Mode& m : modes) {
        for (long rate : {4000000L, 6000000L, 8000000L}) {
            const long maxRate = m.rc == 4 ? rate : 9800000L;
            M2V::EncoderParamsInternal params;
            params.setFrameDimensions(w, h);
            params.setFrameRate(M2V::FrameRate(o.rate));
            params.setProgressive(o.progressive);
            params.setGopPattern(o.gop, o.spacing, M2V::kGopClosedIBB);
            params.setRateControlMode(M2V::RateControlMode(m.rc));
            params.setBitRate(rate, maxRate);
            params.setMultiprocessorUsage(o.threads);
            params.setNonIntraQuantMatrix(o.matrix);
            if (o.noMasking)
                params.setFeatureFlags(0x10000);
            const std::string ours = (tmp / "ours.m2v").string(), theirs = (tmp / "ffmpeg.m2v").string();
            size_t bytes = 0;
            int threads = 0;
            if (!encodeOurs(o, params, frames, w, ours, bytes, threads))
                return 1;
            const std::string r = std::to_string(rate), common = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s " +
                                                                 std::to_string(w) + "x" + std::to_string(h) + " -r " +
                                                                 rateString(o.rate) + " -i '" + raw + "' -c:v mpeg2video -g " +
                                                                 std::to_string(o.gop) + " -bf " + std::to_string(o.spacing - 1);
            const std::string log = (tmp / "ff2pass").string();
            std::string cmd;
            if (m.rc == 4)
                cmd = common + " -b:v " + r + " -minrate " + r + " -maxrate " + r + " -bufsize 1835k -f mpeg2video '" + theirs + "'";
            else if (m.rc == 2)
                cmd = common + " -b:v " + r + " -maxrate 9.8M -bufsize 1835k -f mpeg2video '" + theirs + "'";
            else
                cmd = common + " -b:v " + r + " -maxrate 9.8M -bufsize 1835k -pass 1 -passlogfile '" + log +
                      "' -f mpeg2video /dev/null && " + common + " -b:v " + r +
                      " -maxrate 9.8M -bufsize 1835k -pass 2 -passlogfile '" + log + "' -f mpeg2video '" + theirs + "'";
            if (std::system(cmd.c_str()) != 0) {
                std::fprintf(stderr, "ffmpeg failed: %s\n", cmd.c_str());
                return 1;
            }
            for (int k = 0; k < 2; ++k) {
                const std::string& path = k == 0 ? ours : theirs;
                const BufferStats b = analyse(readAll(path), fps);
                const std::string yuv = (tmp / "decoded.yuv").string();
                const double p = std::system(decodeTo(path, yuv).c_str()) == 0 ? lumaPsnr(frames, yuv, w, h) : 0;
                const double achieved = b.bits / duration;
                std::printf("| %s | %ld | %s | %.3f | %+.1f %% | %.0f..%.0f kbit (%.0f..%.0f %%)%s | %.2f | %.2f dB |\n", m.name,
                            rate / 1000000, k == 0 ? "m2v" : "ffmpeg", achieved / 1e6, 100.0 * (achieved / rate - 1),
                            b.minFullness / 1000, b.maxFullness / 1000, 100 * b.minFullness / b.bufferBits,
                            100 * b.maxFullness / b.bufferBits,
                            b.underflows || b.overflows ? (" " + std::to_string(b.underflows) + " under/" +
                                                           std::to_string(b.overflows) + " over").c_str()
                                                        : "",
                            b.peakGopRate / 1e6, p);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}


// Our fixed quantiser against ffmpeg's -qscale:v at the same quantiser_scale_code (linear scale, so our
// quantiser 2c is ffmpeg's c), both with closed GOPs of the same length and spacing, ffmpeg's scene-cut
// detection off (it would insert I pictures ours does not), luma PSNR of every frame by index. The figure
// is our size over ffmpeg's at equal PSNR, as a BD-rate: log size as a function of PSNR on each curve,
// linear between points, the difference averaged over 100 steps of the PSNR range both curves cover.
int qscaleSweep(const Options& o, const std::vector<std::vector<uint8_t>>& frames, int w, int h, const std::string& raw,
                const std::filesystem::path& tmp)
{
    struct Point {
        double bytes, psnr;
    };
    std::vector<Point> ours, theirs;
    const double fps = M2V::frames_per_second(o.rate);
    std::printf("%zu frames %dx%d, %s coding, GOP %d/%d closed, non-intra matrix setting %d against ffmpeg's flat default\n"
                "| quantiser_scale (code) | m2v Mbit/s | luma PSNR | ffmpeg Mbit/s | luma PSNR | size | dPSNR |\n"
                "|---|---|---|---|---|---|---|\n",
                frames.size(), w, h, o.progressive ? "progressive" : "interlaced", o.gop, o.spacing, o.matrix);
    for (int code : {2, 3, 4, 5, 6, 8}) {
        M2V::EncoderParamsInternal params;
        params.setFrameDimensions(w, h);
        params.setFrameRate(M2V::FrameRate(o.rate));
        params.setProgressive(o.progressive);
        params.setGopPattern(o.gop, o.spacing, M2V::kGopClosedIBB);
        params.setRateControlMode(M2V::kRCFixedQuant);
        params.setConstantQuant(2 * code, 2 * code, 2 * code);
        params.setQuantScaleMode(M2V::kQuantLinear);
        params.setMultiprocessorUsage(o.threads);
        params.setNonIntraQuantMatrix(o.matrix);
        params.setRDOptMode(M2V::RDOptMode(o.rd));
        if (o.rdFlags >= 0)
            params.setCustomRDOptMode(unsigned(o.rdFlags));
        const std::string mine = (tmp / "sweep-ours.m2v").string(), other = (tmp / "sweep-ffmpeg.m2v").string();
        size_t bytes = 0;
        int threads = 0;
        if (!encodeOurs(o, params, frames, w, mine, bytes, threads))
            return 1;
        const std::string cmd = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s " + std::to_string(w) + "x" + std::to_string(h) +
                                " -r " + rateString(o.rate) + " -i '" + raw + "' -c:v mpeg2video -qscale:v " + std::to_string(code) +
                                " -g " + std::to_string(o.gop) + " -bf " + std::to_string(o.spacing - 1) +
                                " -sc_threshold 1000000000 -flags +cgop" + (o.progressive ? "" : "+ildct+ilme -top 1") +
                                (o.threads ? " -threads " + std::to_string(o.threads) : "") + " -f mpeg2video '" + other + "'";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "ffmpeg failed: %s\n", cmd.c_str());
            return 1;
        }
        const std::string yuv = (tmp / "sweep.yuv").string();
        Point a{double(std::filesystem::file_size(mine)), 0}, b{double(std::filesystem::file_size(other)), 0};
        if (std::system(decodeTo(mine, yuv).c_str()) != 0)
            return 1;
        a.psnr = lumaPsnr(frames, yuv, w, h);
        if (std::system(decodeTo(other, yuv).c_str()) != 0)
            return 1;
        b.psnr = lumaPsnr(frames, yuv, w, h);
        ours.push_back(a);
        theirs.push_back(b);
        auto rate = [&](double n) { return n * 8 * fps / double(frames.size()) / 1e6; };
        std::printf("| %d (%d) | %.3f | %.2f | %.3f | %.2f | x%.3f | %+.2f |\n", 2 * code, code, rate(a.bytes), a.psnr,
                    rate(b.bytes), b.psnr, a.bytes / b.bytes, a.psnr - b.psnr);
        std::fflush(stdout);
    }
    // log size at a PSNR, linear between the curve's points; false outside the curve
    auto logSizeAt = [](std::vector<Point> c, double p, double& out) {
        std::sort(c.begin(), c.end(), [](const Point& x, const Point& y) { return x.psnr < y.psnr; });
        for (size_t i = 0; i + 1 < c.size(); ++i)
            if (c[i].psnr <= p && p <= c[i + 1].psnr) {
                const double t = c[i + 1].psnr > c[i].psnr ? (p - c[i].psnr) / (c[i + 1].psnr - c[i].psnr) : 0;
                out = std::log(c[i].bytes) + t * (std::log(c[i + 1].bytes) - std::log(c[i].bytes));
                return true;
            }
        return false;
    };
    auto range = [](const std::vector<Point>& c, bool low) {
        double v = low ? 1e9 : -1e9;
        for (const Point& x : c)
            v = low ? std::min(v, x.psnr) : std::max(v, x.psnr);
        return v;
    };
    const double lo = std::max(range(ours, true), range(theirs, true)), hi = std::min(range(ours, false), range(theirs, false));
    double sum = 0;
    int n = 0;
    for (int i = 0; i <= 100 && hi > lo; ++i) {
        const double p = lo + (hi - lo) * i / 100;
        double a = 0, b = 0;
        if (logSizeAt(ours, p, a) && logSizeAt(theirs, p, b)) {
            sum += a - b;
            ++n;
        }
    }
    if (n == 0) {
        std::printf("the curves share no PSNR range\n");
        return 0;
    }
    std::printf("size at equal PSNR (%.2f..%.2f dB): x%.3f of ffmpeg's\n", lo, hi, std::exp(sum / n));
    return 0;
}

// Luma SSIM over 8x8 windows on a 4-sample grid (sums of 4x4 blocks, 2x2 of them per window), averaged
// over the windows of every frame.
double lumaSsim(const std::vector<std::vector<uint8_t>>& source, const std::string& decodedPath, int w, int h)
{
    const auto decoded = readAll(decodedPath);
    const size_t frameSize = size_t(w) * h * 3 / 2;
    const int bw = w / 4, bh = h / 4;
    const double c1 = 0.01 * 255 * 0.01 * 255 * 64, c2 = 0.03 * 255 * 0.03 * 255 * 64 * 63;
    struct Sums {
        int64_t a, b, aa, bb, ab;
    };
    std::vector<Sums> sums(size_t(bw) * bh);
    double total = 0;
    size_t windows = 0;
    for (size_t f = 0; f < source.size() && (f + 1) * frameSize <= decoded.size(); ++f) {
        const uint8_t* x = source[f].data();
        const uint8_t* y = decoded.data() + f * frameSize;
        for (int by = 0; by < bh; ++by)
            for (int bx = 0; bx < bw; ++bx) {
                Sums t{0, 0, 0, 0, 0};
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i) {
                        const int a = x[(by * 4 + j) * w + bx * 4 + i], b = y[(by * 4 + j) * w + bx * 4 + i];
                        t.a += a;
                        t.b += b;
                        t.aa += a * a;
                        t.bb += b * b;
                        t.ab += a * b;
                    }
                sums[size_t(by) * bw + bx] = t;
            }
        for (int by = 0; by + 1 < bh; ++by)
            for (int bx = 0; bx + 1 < bw; ++bx) {
                Sums t{0, 0, 0, 0, 0};
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i) {
                        const Sums& u = sums[size_t(by + j) * bw + bx + i];
                        t.a += u.a;
                        t.b += u.b;
                        t.aa += u.aa;
                        t.bb += u.bb;
                        t.ab += u.ab;
                    }
                const double sa = double(t.a), sb = double(t.b);
                const double vars = 64.0 * double(t.aa + t.bb) - sa * sa - sb * sb;
                const double cov = 64.0 * double(t.ab) - sa * sb;
                total += (2 * sa * sb + c1) * (2 * cov + c2) / ((sa * sa + sb * sb + c1) * (vars + c2));
                ++windows;
            }
    }
    return windows ? total / double(windows) : 0;
}

struct Measured {
    double fps = 0, rate = 0, psnr = 0, ssim = 0;
    double cpu = 0; // processor seconds of the encode, all threads (ffmpeg: its processes)
    bool ok = false;
};

// Processor seconds used so far by this process, or by the children it has waited for.
double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

Measured measure(const std::vector<std::vector<uint8_t>>& frames, const std::string& stream, double seconds, double fps, int w,
                 int h, const std::filesystem::path& tmp)
{
    Measured m;
    const std::string yuv = (tmp / "decoded.yuv").string();
    if (std::system(decodeTo(stream, yuv).c_str()) != 0)
        return m;
    m.ok = true;
    m.fps = frames.size() / seconds;
    m.rate = double(std::filesystem::file_size(stream)) * 8.0 * fps / double(frames.size()) / 1e6;
    m.psnr = lumaPsnr(frames, yuv, w, h);
    m.ssim = lumaSsim(frames, yuv, w, h);
    return m;
}

// The goals in one run: per source, mode and thread count our encoder (visual masking off, and with
// the rate-distortion setting) against ffmpeg's mpeg2video defaults and its high-quality settings.
int goalsTable(const Options& o, const std::filesystem::path& tmp)
{
    const double fps = M2V::frames_per_second(o.rate);
    const int w = o.width, h = o.height;
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::string rateText = rateString(o.rate);
    // A detailed fractal zooming in while the view pans, blended with a moving test card. The interlaced
    // source is the same scene at twice the rate, two successive frames woven into one (top field first).
    auto scene = [&](const std::string& r) {
        return "mandelbrot=size=" + std::to_string(w + w / 3) + "x" + std::to_string(h + h / 3) + ":rate=" + r +
               ":maxiter=256:start_scale=1.5:end_scale=0.3,crop=w=" + std::to_string(w) + ":h=" + std::to_string(h) +
               ":x=mod(n*2\\," + std::to_string(w / 3) + "):y=mod(n\\," + std::to_string(h / 3) + ")[a];testsrc2=size=" +
               size + ":rate=" + r + "[b];[a][b]blend=all_mode=average";
    };
    const int threadsAll = o.threads > 0 ? o.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("%zu frames %s at %s, GOP %d/%d, %.1f / %.1f Mbit/s, non-intra matrix setting %d; ours with visual "
                "masking off, RD = rate-distortion setting 2; ffHQ = ffmpeg -mbd rd -trellis 2 -cmp 2 -subcmp 2; "
                "speeds the fastest of %d runs each\n",
                size_t(o.frames), size.c_str(), rateText.c_str(), o.gop, o.spacing, o.bitRate / 1e6, o.maxRate / 1e6,
                o.matrix, o.repeat);
    std::printf("| source | coding | mode | threads | m2v fps | Mbit/s | PSNR | SSIM | ffmpeg fps | Mbit/s | PSNR | SSIM | "
                "speed | CPU | dPSNR | m2v RD fps | PSNR | SSIM | ffHQ fps | PSNR | SSIM | RD - HQ |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    struct Source {
        const char* name;
        bool interlacedSource, progressiveCoding;
    };
    const Source sources[] = {{"progressive", false, true}, {"progressive", false, false}, {"interlaced", true, false}};
    std::string madeFor;
    std::vector<std::vector<uint8_t>> frames;
    const std::string raw = (tmp / "goals.yuv").string();
    for (const Source& src : sources) {
        const std::string kind = src.interlacedSource ? "i" : "p";
        if (madeFor != kind) {
            const std::string lavfi = src.interlacedSource
                                          ? scene(std::string(o.rate == 3 ? "50" : "60000/1001")) + ",tinterlace=mode=interleave_top"
                                          : scene(rateText);
            const std::string cmd = "ffmpeg -v error -y -f lavfi -i \"" + lavfi + "\" -frames:v " + std::to_string(o.frames) +
                                    " -pix_fmt yuv420p -f rawvideo '" + raw + "'";
            if (std::system(cmd.c_str()) != 0) {
                std::fprintf(stderr, "could not make the source: %s\n", cmd.c_str());
                return 1;
            }
            frames.clear();
            int fw = w, fh = h;
            if (!loadFrames(o, raw, frames, fw, fh))
                return 1;
            madeFor = kind;
        }
        struct Mode {
            int rc;
            const char* name;
        };
        for (const Mode& m : {Mode{4, "CBR"}, Mode{2, "1-pass VBR"}, Mode{3, "2-pass VBR"}}) {
            // Interlaced coding of the progressive source is there to compare the two coding paths: one
            // thread count, CBR only.
            if (!src.progressiveCoding && !src.interlacedSource && m.rc != 4)
                continue;
            // -t 1 asks for one thread count only.
            for (int threads : threadsAll == 1 ? std::vector<int>{1} : std::vector<int>{1, threadsAll}) {
                if (!src.progressiveCoding && !src.interlacedSource && threads == 1)
                    continue;
                const bool full = threads == threadsAll; // the rate-distortion runs only at all cores
                // again = true: a repeat of an encode already measured; only its time counts (the fastest run's).
                auto keepFastest = [&](Measured& out, double secs, double cpu) {
                    out.fps = std::max(out.fps, double(frames.size()) / secs);
                    out.cpu = std::min(out.cpu, cpu);
                };
                auto ours = [&](int rd, Measured& out, bool again = false) {
                    M2V::EncoderParamsInternal params;
                    params.setFrameDimensions(w, h);
                    params.setFrameRate(M2V::FrameRate(o.rate));
                    params.setProgressive(src.progressiveCoding);
                    params.setGopPattern(o.gop, o.spacing, M2V::kGopClosedIBB);
                    params.setRateControlMode(M2V::RateControlMode(m.rc));
                    params.setBitRate(o.bitRate, m.rc == 4 ? o.bitRate : o.maxRate);
                    params.setMultiprocessorUsage(threads);
                    params.setNonIntraQuantMatrix(o.matrix);
                    params.setFeatureFlags(0x10000);
                    params.setRDOptMode(M2V::RDOptMode(rd));
                    const std::string path = (tmp / "ours.m2v").string();
                    size_t bytes = 0;
                    int running = 0;
                    const auto t0 = std::chrono::steady_clock::now();
                    const double c0 = cpuSeconds(RUSAGE_SELF);
                    if (!encodeOurs(o, params, frames, w, path, bytes, running))
                        return false;
                    const double cpu = cpuSeconds(RUSAGE_SELF) - c0;
                    const double secs = seconds(t0, std::chrono::steady_clock::now());
                    if (again) {
                        keepFastest(out, secs, cpu);
                        return true;
                    }
                    out = measure(frames, path, secs, fps, w, h, tmp);
                    out.cpu = cpu;
                    return out.ok;
                };
                auto theirs = [&](bool hq, Measured& out, bool again = false) {
                    const std::string r = std::to_string(o.bitRate);
                    const std::string rc = m.rc == 4 ? " -b:v " + r + " -minrate " + r + " -maxrate " + r + " -bufsize 1835k"
                                                     : " -b:v " + r + " -maxrate " + std::to_string(o.maxRate) + " -bufsize 1835k";
                    const std::string common =
                        "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s " + size + " -r " + rateText + " -i '" + raw +
                        "' -c:v mpeg2video -threads " + std::to_string(threads) + " -g " + std::to_string(o.gop) + " -bf " +
                        std::to_string(o.spacing - 1) + rc + (src.progressiveCoding ? "" : " -flags +ildct+ilme -top 1") +
                        (hq ? " -mbd rd -trellis 2 -cmp 2 -subcmp 2" : "");
                    const std::string path = (tmp / "ffmpeg.m2v").string(), log = (tmp / "ff2pass").string();
                    const std::string cmd = m.rc == 3 ? common + " -pass 1 -passlogfile '" + log + "' -f mpeg2video /dev/null && " +
                                                            common + " -pass 2 -passlogfile '" + log + "' -f mpeg2video '" +
                                                            path + "'"
                                                      : common + " -f mpeg2video '" + path + "'";
                    const auto t0 = std::chrono::steady_clock::now();
                    const double c0 = cpuSeconds(RUSAGE_CHILDREN);
                    if (std::system(cmd.c_str()) != 0) {
                        std::fprintf(stderr, "ffmpeg failed: %s\n", cmd.c_str());
                        return false;
                    }
                    const double cpu = cpuSeconds(RUSAGE_CHILDREN) - c0;
                    const double secs = seconds(t0, std::chrono::steady_clock::now());
                    if (again) {
                        keepFastest(out, secs, cpu);
                        return true;
                    }
                    out = measure(frames, path, secs, fps, w, h, tmp);
                    out.cpu = cpu;
                    return out.ok;
                };
                Measured a, b, c, d;
                if (!ours(0, a) || !theirs(false, b))
                    return 1;
                if (full && (!ours(2, c) || !theirs(true, d)))
                    return 1;
                // Ours and ffmpeg's in turn, so a change in the machine's load falls on both.
                for (int k = 1; k < o.repeat; ++k) {
                    if (!ours(0, a, true) || !theirs(false, b, true))
                        return 1;
                    if (full && (!ours(2, c, true) || !theirs(true, d, true)))
                        return 1;
                }
                std::printf("| %s | %s | %s | %d | %.1f | %.2f | %.2f | %.4f | %.1f | %.2f | %.2f | %.4f | x%.2f | x%.2f | %+.2f |",
                            src.name, src.progressiveCoding ? "frames" : "interlaced", m.name, threads, a.fps, a.rate,
                            a.psnr, a.ssim, b.fps, b.rate, b.psnr, b.ssim, a.fps / b.fps, a.cpu > 0 ? b.cpu / a.cpu : 0.0,
                            a.psnr - b.psnr);
                if (full)
                    std::printf(" %.1f | %.2f | %.4f | %.1f | %.2f | %.4f | %+.2f |\n", c.fps, c.psnr, c.ssim, d.fps, d.psnr,
                                d.ssim, c.psnr - d.psnr);
                else
                    std::printf(" | | | | | | |\n");
                std::fflush(stdout);
            }
        }
    }
    // ffmpeg's figures above include its process start (loading and linking its libraries); one frame
    // shows how much of a row's time that is.
    double start = 0;
    for (int k = 0; k < std::max(3, o.repeat); ++k) {
        const std::string cmd = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s " + size + " -r " + rateText + " -i '" + raw +
                                "' -frames:v 1 -c:v mpeg2video -threads 1 -f mpeg2video '" + (tmp / "one.m2v").string() + "'";
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0)
            return 1;
        const double secs = seconds(t0, std::chrono::steady_clock::now());
        start = k == 0 ? secs : std::min(start, secs);
    }
    std::printf("ffmpeg's process start with one frame (one thread): %.0f ms, fastest of %d runs\n", start * 1000,
                std::max(3, o.repeat));
    return 0;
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
    if (o.compare && o.goals) {
        const int status = goalsTable(o, tmp);
        std::filesystem::remove_all(tmp);
        return status;
    }
    std::string source = o.input;
    if (source.empty()) {
        source = (tmp / "source.yuv").string();
        const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
        const std::string rateText = rateString(o.rate);
        std::string lavfi = "testsrc2=size=" + size + ":rate=" + rateText;
        if (o.pattern == "pan")
            lavfi = "testsrc2=size=1440x960:rate=" + rateText +
                    ",crop=w=" + std::to_string(o.width) + "+mod(n*2\\,200):h=" + std::to_string(o.height) +
                    "+mod(n*4\\,120)*2/3:x=100+n*3:y=80+n,scale=" + size;
        if (o.pattern == "zoom")
            lavfi = "mandelbrot=size=" + std::to_string(o.width + o.width / 3) + "x" +
                    std::to_string(o.height + o.height / 3) + ":rate=" + rateText +
                    ":maxiter=256:start_scale=1.5:end_scale=0.3,crop=w=" + std::to_string(o.width) +
                    ":h=" + std::to_string(o.height) + ":x=mod(n*2\\," + std::to_string(o.width / 3) +
                    "):y=mod(n\\," + std::to_string(o.height / 3) + ")";
        std::string cmd = "ffmpeg -v error -y -f lavfi -i \"" + lavfi + "\" -frames:v " + std::to_string(o.frames) +
                          " -pix_fmt yuv420p -f rawvideo '" + source + "'";
        if (o.pattern == "cut") {
            // First half: the moving pattern, fading to black over its last 15 frames; second half: a
            // zooming fractal (a scene cut), with one white frame 20 frames after the cut.
            const int half = o.frames / 2;
            const std::string a = (tmp / "a.yuv").string(), b = (tmp / "b.yuv").string();
            cmd = "ffmpeg -v error -y -f lavfi -i \"testsrc2=size=" + size + ":rate=" + rateText + ",fade=t=out:s=" +
                  std::to_string(std::max(0, half - 15)) + ":n=15\" -frames:v " + std::to_string(half) +
                  " -pix_fmt yuv420p -f rawvideo '" + a + "' && ffmpeg -v error -y -f lavfi -i \"mandelbrot=size=" + size +
                  ":rate=" + rateText + "\" -frames:v " + std::to_string(o.frames - half) + " -pix_fmt yuv420p -f rawvideo '" +
                  b + "' && cat '" + a + "' '" + b + "' > '" + source + "'";
        }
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
    if (o.input.empty() && o.pattern == "cut" && frames.size() > size_t(o.frames / 2 + 20)) {
        auto& flash = frames[size_t(o.frames / 2 + 20)];
        std::fill(flash.begin(), flash.begin() + long(w) * h, uint8_t(235));
    }
    const std::string raw = (tmp / "frames.yuv").string();
    {
        std::ofstream f(raw, std::ios::binary);
        for (const auto& fr : frames)
            f.write(reinterpret_cast<const char*>(fr.data()), long(fr.size()));
    }
    if (o.compare && o.sweep) {
        const int status = qscaleSweep(o, frames, w, h, raw, tmp);
        std::filesystem::remove_all(tmp);
        return status;
    }
    if (o.compare && o.rcTable) {
        const int status = rateControlTable(o, frames, w, h, raw, tmp);
        std::filesystem::remove_all(tmp);
        return status;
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
    if (o.noMasking)
        params.setFeatureFlags(0x10000);
    params.setRDOptMode(M2V::RDOptMode(o.rd));
    if (o.rdFlags >= 0)
        params.setCustomRDOptMode(unsigned(o.rdFlags));
    int threads = 0;
    size_t ourBytes = 0;
    // The encode's processor time besides its wall time: on a shared processor the wall time holds the waits.
    timespec c0{}, c1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
    const auto t0 = std::chrono::steady_clock::now();
    if (!encodeOurs(o, params, frames, w, o.output, ourBytes, threads))
        return 1;
    const auto t1 = std::chrono::steady_clock::now();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
    const double ours = seconds(t0, t1);
    const double oursProcessor = double(c1.tv_sec - c0.tv_sec) + 1e-9 * double(c1.tv_nsec - c0.tv_nsec);
    const bool decodedOurs = std::system(decodeTo(o.output, (tmp / "ours.yuv").string()).c_str()) == 0;
    const double oursPsnr = decodedOurs ? psnrOf(frames, (tmp / "ours.yuv").string()) : 0;
    const double oursLuma = decodedOurs ? lumaPsnr(frames, (tmp / "ours.yuv").string(), w, h) : 0;
    std::printf("m2v:    %zu frames %dx%d, %d threads: %.1f fps, %zu bytes (%.2f Mbit/s), PSNR %.2f dB (luma %.2f dB)\n"
                "        encode %.3f s wall, %.3f s processor time\n",
                frames.size(), w, h, threads, frames.size() / ours, ourBytes,
                ourBytes * 8.0 * M2V::frames_per_second(o.rate) / frames.size() / 1e6, oursPsnr, oursLuma, ours,
                oursProcessor);
    if (o.rc != 0) {
        const BufferStats b = analyse(readAll(o.output), M2V::frames_per_second(o.rate));
        std::printf("        buffer %.0f..%.0f of %.0f bits, %d underflows, %d overflows, peak GOP %.2f Mbit/s\n",
                    b.minFullness, b.maxFullness, b.bufferBits, b.underflows, b.overflows, b.peakGopRate / 1e6);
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
            const double p = std::system(decodeTo(theirs, (tmp / "theirs.yuv").string()).c_str()) == 0
                                 ? psnrOf(frames, (tmp / "theirs.yuv").string())
                                 : 0;
            const auto bytes = std::filesystem::file_size(theirs);
            std::printf("ffmpeg: %s: %.1f fps, %ju bytes (%.2f Mbit/s), PSNR %.2f dB\n", rc.c_str(), frames.size() / t,
                        uintmax_t(bytes), bytes * 8.0 * M2V::frames_per_second(o.rate) / frames.size() / 1e6, p);
            std::printf("ratio:  speed x%.2f, size x%.2f, PSNR %+.2f dB\n", t / ours, double(ourBytes) / double(bytes),
                        oursPsnr - p);
        }
    }
    std::filesystem::remove_all(tmp);
    return 0;
}
