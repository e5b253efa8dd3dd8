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
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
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
    const std::string cmd = "ffmpeg -v warning -y " + extraOptions + " -i '" + in.string() +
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

} // namespace M2VTest
