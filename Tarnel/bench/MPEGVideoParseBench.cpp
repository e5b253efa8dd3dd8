// Parse speed of the MPEG video parser against ffprobe -show_frames on the same stream.
//   mpv-parse-bench [megabytes=1024] [work folder=/tmp]
// Makes a short MPEG-2 stream with ffmpeg, repeats it up to the size asked (the groups are
// independent, so the copies form one long stream), parses it into a parse-info record and times
// ffprobe over the same file. Prints both rates in MB/s and their ratio.
#include "DataObjects/AssetInfoRecord.h"
#include "DataObjects/MPEGVideoParser.h"
#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/FileReadStream.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
} // namespace

int main(int argc, char** argv)
{
    const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const std::filesystem::path work = std::filesystem::path(argc > 2 ? argv[2] : "/tmp") / "mpv-parse-bench";
    std::filesystem::create_directories(work);
    const auto piece = work / "piece.m2v", stream = work / "stream.m2v", par = work / "stream.par";
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 300 "
                             "-c:v mpeg2video -g 15 -bf 2 -b:v 8M -maxrate 9M -bufsize 1835k -flags +cgop -sc_threshold 1000000000 '" +
                             piece.string() + "'";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    std::vector<char> bytes;
    {
        std::ifstream in(piece, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    {
        std::ofstream out(stream, std::ios::binary | std::ios::trunc);
        for (uint64_t written = 0; written < megabytes * 1024 * 1024; written += bytes.size())
            out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    const double size = double(std::filesystem::file_size(stream)) / (1024.0 * 1024.0);

    std::filesystem::remove(par);
    auto start = std::chrono::steady_clock::now();
    auto file = std::make_shared<FileReadStream>();
    if (file->openFile(stream.c_str(), 0) != -1)
        return 1;
    auto record = VideoInfoRecord::createWithPath(QString::fromStdString(par.string()));
    auto parser = MPEGVideoParser::parserFromBitStreamWithInfoRecord(BitStream::bitStreamWithStream(file), record);
    int32_t status = 0;
    while ((status = parser->parseAU()) == 0) {
    }
    const double ours = seconds(start);

    start = std::chrono::steady_clock::now();
    const std::string probe = "ffprobe -v error -show_frames '" + stream.string() + "' > /dev/null";
    const int probeStatus = std::system(probe.c_str());
    const double theirs = seconds(start);

    std::printf("stream %.0f MB, %llu pictures, status 0x%08x\n", size,
                static_cast<unsigned long long>(parser->getNumFrames()), unsigned(status));
    std::printf("MPEGVideoParser: %.2f s, %.0f MB/s\n", ours, size / ours);
    std::printf("ffprobe -show_frames: %.2f s, %.0f MB/s%s\n", theirs, size / theirs, probeStatus ? " (failed)" : "");
    std::printf("ratio: %.1fx\n", theirs / ours);
    std::filesystem::remove_all(work);
    return 0;
}
