#include "M2VTestSupport.h"

#include "M2V/EncoderImpl.h"
#include "M2V/Picture.h"
#include "M2V/ReferenceBuffer.h"

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace M2VTest {

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "m2vtest-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    path = made ? made : templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

int run(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string runCapture(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

bool haveFFmpeg() { return run("ffmpeg -version >/dev/null 2>&1") == 0 && run("ffprobe -version >/dev/null 2>&1") == 0; }

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    // One read: a character at a time through a stream iterator is slow in the sanitizer build.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
    std::vector<uint8_t> bytes(size_t(size > 0 ? size : 0));
    if (size > 0) {
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        bytes.resize(size_t(in.gcount()));
    }
    return bytes;
}

std::vector<std::vector<uint8_t>> makeFrames(const TempDir& dir, const std::string& source, int width, int height, int count)
{
    const auto out = dir.path / "source.yuv";
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i '" + source + "' -frames:v " + std::to_string(count) +
                            " -pix_fmt yuv420p -f rawvideo '" + out.string() + "'";
    std::vector<std::vector<uint8_t>> frames;
    if (run(cmd) != 0)
        return frames;
    const auto bytes = readFile(out);
    const size_t frameSize = size_t(width) * height * 3 / 2;
    for (size_t off = 0; off + frameSize <= bytes.size(); off += frameSize)
        frames.emplace_back(bytes.begin() + long(off), bytes.begin() + long(off + frameSize));
    return frames;
}

int CapturingClient::writeEncodedData(const M2V::EncodedData& data)
{
    stream.insert(stream.end(), data.data, data.data + data.size);
    gops.push_back(data);
    gopBytes.emplace_back(data.data, data.data + data.size);
    if (encoder && encoder->impl().currentGop()) {
        for (const auto& picture : encoder->impl().currentGop()->pictures) {
            pictureTypes[picture->displayNumber] = picture->codingType;
            if (!picture->reconstruction)
                continue;
            std::vector<uint8_t> planar(size_t(width) * height * 3 / 2);
            picture->reconstruction->exportPlanar(planar.data(), planar.data() + width * height,
                                                  planar.data() + width * height * 5 / 4, width, height);
            reconstructions[picture->displayNumber] = std::move(planar);
        }
    }
    return 0;
}

void CapturingClient::logMessage(int, const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    log += buffer;
}

void encodeFrames(CapturingClient& client, const M2V::EncoderParams& params, const std::vector<std::vector<uint8_t>>& frames,
                  long announcedCount)
{
    client.width = params.impl().width;
    client.height = params.impl().height;
    M2V::Encoder encoder(client, params);
    client.encoder = &encoder;
    encoder.beginPass(M2V::kSinglePass, announcedCount);
    for (const auto& frame : frames) {
        M2V::SourceFrame f;
        f.baseAddress = frame.data();
        f.rowBytes = client.width;
        f.pixelFormat = M2V::kPixelFormat_Y420;
        f.topFieldFirst = true;
        encoder.encodeFrame(f);
    }
    encoder.endPass();
    client.encoder = nullptr;
}

void encodeTwoPass(CapturingClient& client, const M2V::EncoderParams& params, const std::vector<std::vector<uint8_t>>& frames)
{
    client.width = params.impl().width;
    client.height = params.impl().height;
    M2V::Encoder encoder(client, params);
    client.encoder = &encoder;
    for (M2V::WhichPass pass : {M2V::kFirstPass, M2V::kSecondPass}) {
        encoder.beginPass(pass, long(frames.size()));
        for (const auto& frame : frames)
            encoder.encodeFrame(M2V::SourceFrame{frame.data(), client.width, M2V::kPixelFormat_Y420, true});
        encoder.endPass();
    }
    client.encoder = nullptr;
}

std::vector<std::vector<uint8_t>> decode(const TempDir& dir, const std::vector<uint8_t>& stream, int width, int height,
                                         const std::string& extraOptions, std::string* stderrText)
{
    const auto in = dir.path / "stream.m2v";
    const auto out = dir.path / "decoded.yuv";
    const auto err = dir.path / "decode.log";
    {
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(stream.data()), long(stream.size()));
    }
    // One decoding thread: ffmpeg's automatic count (one more than the processors) is more than a small
    // picture has slices on a machine of many processors, and it says so on stderr.
    const std::string cmd = "ffmpeg -v warning -y -threads 1 " + extraOptions + " -i '" + in.string() +
                            "' -fps_mode passthrough -f rawvideo -pix_fmt yuv420p '" + out.string() + "' 2>'" + err.string() + "'";
    std::vector<std::vector<uint8_t>> frames;
    run(cmd);
    if (stderrText) {
        // The raw-stream reader's note about estimating the duration is not about the stream's coding.
        const auto e = readFile(err);
        std::string text(e.begin(), e.end()), kept;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            if (!line.empty() && line.find("Estimating duration from bitrate") == std::string::npos)
                kept += line + "\n";
            start = end + 1;
        }
        *stderrText = kept;
    }
    const auto bytes = readFile(out);
    const size_t frameSize = size_t(width) * height * 3 / 2;
    for (size_t off = 0; off + frameSize <= bytes.size(); off += frameSize)
        frames.emplace_back(bytes.begin() + long(off), bytes.begin() + long(off + frameSize));
    return frames;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sse = 0;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const double d = double(a[i]) - double(b[i]);
        sse += d * d;
    }
    if (sse == 0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * double(n) / sse);
}

ParsedStream parse(const std::vector<uint8_t>& s)
{
    ParsedStream out;
    size_t pendingHeader = SIZE_MAX;
    for (size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1)
            continue;
        const uint8_t code = s[i + 3];
        if (code == 0xB3 && i + 12 <= s.size()) {
            const uint32_t w = uint32_t(s[i + 8]) << 24 | uint32_t(s[i + 9]) << 16 | uint32_t(s[i + 10]) << 8 | s[i + 11];
            out.bitRate = double(w >> 14) * 400.0;
            out.bufferBits = double((w >> 3) & 0x3FF) * 16384.0;
        }
        if ((code == 0xB3 || code == 0xB8) && pendingHeader == SIZE_MAX)
            pendingHeader = i;
        if (code == 0xB8)
            out.gopFirstPicture.push_back(out.pictures.size());
        if (code == 0xB7 && !out.pictures.empty() && out.pictures.back().chunkEnd == 0)
            out.pictures.back().chunkEnd = i;
        if (code == 0x00 && i + 8 <= s.size()) {
            const size_t start = pendingHeader == SIZE_MAX ? i : pendingHeader;
            if (!out.pictures.empty())
                out.pictures.back().chunkEnd = start;
            StreamPicture p;
            p.chunkStart = start;
            p.pictureCode = i;
            // temporal_reference (10), picture_coding_type (3), vbv_delay (16)
            const uint32_t w = uint32_t(s[i + 4]) << 24 | uint32_t(s[i + 5]) << 16 | uint32_t(s[i + 6]) << 8 | s[i + 7];
            p.vbvDelay = int((w >> 3) & 0xFFFF);
            out.pictures.push_back(p);
            pendingHeader = SIZE_MAX;
        }
    }
    if (!out.pictures.empty() && out.pictures.back().chunkEnd == 0)
        out.pictures.back().chunkEnd = s.size();
    return out;
}

double peakGopRate(const ParsedStream& st, double fps)
{
    double peak = 0;
    for (size_t g = 0; g < st.gopFirstPicture.size(); ++g) {
        const size_t a = st.gopFirstPicture[g];
        const size_t b = g + 1 < st.gopFirstPicture.size() ? st.gopFirstPicture[g + 1] : st.pictures.size();
        if (b <= a)
            continue;
        const double bits = double(st.pictures[b - 1].chunkEnd - st.pictures[a].chunkStart) * 8.0;
        peak = std::max(peak, bits * fps / double(b - a));
    }
    return peak;
}

// Constant-rate delivery: picture n is decoded vbv_delay after its start code arrives; later pictures
// follow one frame period apart (no repeated fields in these tests).
BufferReport simulateCbr(const ParsedStream& st, double fps)
{
    BufferReport r;
    const double R = st.bitRate;
    const double t0 = (st.pictures[0].pictureCode + 4) * 8.0 / R + st.pictures[0].vbvDelay / 90000.0;
    double totalBits = st.pictures.back().chunkEnd * 8.0;
    for (size_t n = 0; n < st.pictures.size(); ++n) {
        const auto& p = st.pictures[n];
        const double t = t0 + double(n) / fps;
        const double arrived = std::min(R * t, totalBits);
        const double before = arrived - p.chunkStart * 8.0; // bits in the buffer at decode time
        const double after = before - (p.chunkEnd - p.chunkStart) * 8.0;
        r.maxFullness = std::max(r.maxFullness, before);
        // After the last picture no data follows, so the buffer empties by definition.
        if (n + 1 < st.pictures.size())
            r.minFullness = std::min(r.minFullness, after);
        if (after < -8)
            ++r.underflows;
        if (before > st.bufferBits + 8)
            ++r.overflows;
        const double expected = (t - (p.pictureCode + 4) * 8.0 / R) * 90000.0;
        if (std::fabs(expected - p.vbvDelay) > 3) {
            ++r.delayMismatches;
            std::printf("picture %zu: vbv_delay %d, buffer says %.1f\n", n, p.vbvDelay, expected);
        }
    }
    r.peakGopRate = peakGopRate(st, fps);
    return r;
}

// Variable rate (vbv_delay 0xFFFF): the buffer fills at the maximum rate until full; decoding starts full.
BufferReport simulateVbr(const ParsedStream& st, double fps)
{
    BufferReport r;
    double F = st.bufferBits;
    for (const auto& p : st.pictures) {
        if (p.vbvDelay != 0xFFFF)
            ++r.delayMismatches;
        F -= (p.chunkEnd - p.chunkStart) * 8.0;
        r.minFullness = std::min(r.minFullness, F);
        if (F < 0)
            ++r.underflows;
        F = std::min(st.bufferBits, F + st.bitRate / fps);
        r.maxFullness = std::max(r.maxFullness, F);
    }
    r.peakGopRate = peakGopRate(st, fps);
    return r;
}

} // namespace M2VTest
