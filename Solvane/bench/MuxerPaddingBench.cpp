// Padding in the VOBs of a title: MPEG-2 video and AC-3 made by ffmpeg are multiplexed by a whole
// title session, and the same streams are authored by dvdauthor (from ffmpeg's DVD program stream
// of them) in the same run. For each VOB the bench counts the bytes that carry nothing: padding
// packets and the stuffing bytes of PES headers.
// Usage: SolvaneMuxerPaddingBench WORK-FOLDER [SECONDS [VIDEO-BITRATE]]
//   SECONDS is the title's length (600 by default), VIDEO-BITRATE ffmpeg's -b:v (3M by default); the
//   fixtures are kept in WORK-FOLDER and made again only when missing.
#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "Muxer/DVDMuxer.h"

#include "ToolRunner.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Padding {
    uint64_t packs = 0;
    uint64_t videoPacks = 0;
    uint64_t paddingPacketBytes = 0;
    uint64_t stuffingBytes = 0;
    uint64_t total() const { return paddingPacketBytes + stuffingBytes; }
};

// Adds the padding of one program-stream file, read pack by pack.
bool Count(const fs::path& path, Padding& p)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> pack(2048);
    while (in.read(reinterpret_cast<char*>(pack.data()), 2048)) {
        ++p.packs;
        if (!(pack[0] == 0 && pack[1] == 0 && pack[2] == 1 && pack[3] == 0xBA))
            return false;
        size_t i = 14 + (pack[13] & 7);
        p.stuffingBytes += pack[13] & 7;
        while (i + 6 <= 2048 && pack[i] == 0 && pack[i + 1] == 0 && pack[i + 2] == 1) {
            const uint8_t id = pack[i + 3];
            const size_t length = size_t(pack[i + 4]) << 8 | pack[i + 5];
            if (id == 0xBE) {
                p.paddingPacketBytes += 6 + length;
            } else if (id == 0xE0 || id == 0xBD || (id >= 0xC0 && id <= 0xDF)) {
                // MPEG-2 PES header: stuffing is what the header data holds beyond its fields.
                const uint8_t flags = pack[i + 7];
                const size_t header = pack[i + 8];
                size_t fields = (flags & 0xC0) == 0xC0 ? 10 : (flags & 0xC0) == 0x80 ? 5 : 0;
                if (flags & 0x01) {
                    const uint8_t ext = pack[i + 9 + fields];
                    fields += 1 + ((ext & 0x80) ? 16 : 0) + ((ext & 0x40) ? 1 : 0) + ((ext & 0x20) ? 2 : 0) +
                              ((ext & 0x10) ? 2 : 0);
                }
                if (id == 0xE0)
                    ++p.videoPacks;
                if (header > fields)
                    p.stuffingBytes += header - fields;
            }
            i += 6 + length;
        }
    }
    return true;
}

Padding CountVOBs(const fs::path& folder, const std::string& prefix)
{
    Padding p;
    for (int n = 1; n < 10; ++n) {
        const fs::path vob = folder / (prefix + std::to_string(n) + ".VOB");
        if (!fs::exists(vob))
            break;
        Count(vob, p);
    }
    return p;
}

void Print(const char* name, const Padding& p)
{
    const double bytes = double(p.packs) * 2048.0;
    std::printf("%-32s %9llu packs (%llu video), padding %11llu bytes = %5.2f %% (padding packets %llu, stuffing %llu)\n",
                name, (unsigned long long)p.packs, (unsigned long long)p.videoPacks, (unsigned long long)p.total(),
                bytes > 0 ? 100.0 * double(p.total()) / bytes : 0.0, (unsigned long long)p.paddingPacketBytes,
                (unsigned long long)p.stuffingBytes);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORK-FOLDER [SECONDS [VIDEO-BITRATE]]\n", argv[0]);
        return 2;
    }
    const fs::path work = argv[1];
    const long seconds = argc > 2 ? std::max(1L, std::atol(argv[2])) : 600;
    const std::string rate = argc > 3 ? argv[3] : "3M";
    fs::create_directories(work);
    const std::string tag = std::to_string(seconds) + "s-" + rate;
    const std::string m2v = (work / ("title-" + tag + ".m2v")).string();
    const std::string ac3 = (work / ("title-" + tag + ".ac3")).string();
    if (!fs::exists(m2v) &&
        DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=size=720x480:rate=30000/1001:duration=" + std::to_string(seconds), "-c:v",
                           "mpeg2video", "-g", "15", "-bf", "2", "-b:v", rate, "-maxrate", "8M", "-bufsize", "1835k",
                           "-aspect", "4:3", m2v}) != 0)
        return 1;
    // The audio ends a second before the video, so that the title's end cuts no audio frame.
    if (!fs::exists(ac3) &&
        DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds - 1), "-ac", "2",
                           "-c:a", "ac3", "-b:a", "192k", ac3}) != 0)
        return 1;

    // Our title session.
    auto project = DVDProject::createProject();
    auto video = std::dynamic_pointer_cast<DVDVideoAsset>(DVDAsset::createAsset(project.get(), nullptr, QString::fromStdString(m2v)));
    auto audio = std::dynamic_pointer_cast<DVDAudioAsset>(DVDAsset::createAsset(project.get(), nullptr, QString::fromStdString(ac3)));
    if (!video || !audio)
        return 1;
    for (DVDAsset* asset : {static_cast<DVDAsset*>(video.get()), static_cast<DVDAsset*>(audio.get())})
        for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            asset->doParse();
    const fs::path ours = work / "ours";
    fs::remove_all(ours);
    fs::create_directories(ours);
    {
        CVobuTable table(kTimeCode2997);
        CStdFile out((ours / "VTS_01_1.VOB").string().c_str(), CStdFile::kModeCreateTruncate);
        CDVDMuxer muxer;
        muxer.SetSplit1GBVobFile(1);
        muxer.AttachVideoInput(video.get(), 0, 0, 0, 0);
        muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0);
        muxer.AttachVobuTable(&table);
        muxer.AttachOutputFile(&out, 0);
        muxer.Mux(nullptr, 0, 1);
        while (muxer.GetStatus() != kModuleStatusFinished && muxer.GetStatus() != kModuleStatusFailed)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (muxer.GetStatus() != kModuleStatusFinished) {
            std::fprintf(stderr, "mux session failed: %08X\n", unsigned(muxer.m_nLastError));
            return 1;
        }
    }

    // The peer: dvdauthor over ffmpeg's DVD program stream of the same streams.
    const std::string mpg = (work / ("title-" + tag + ".mpg")).string();
    const fs::path theirs = work / "dvdauthor";
    fs::remove_all(theirs);
    bool peer = DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-i", m2v, "-i", ac3, "-c", "copy", "-f", "dvd", mpg}) == 0;
    if (peer) {
        setenv("VIDEO_FORMAT", "NTSC", 1);
        peer = DiscTest::RunTool({"dvdauthor", "-o", theirs.string(), "-t", mpg}, nullptr, true) == 0 &&
               DiscTest::RunTool({"dvdauthor", "-o", theirs.string(), "-T"}, nullptr, true) == 0;
    }

    std::printf("title of %ld s, video %s (GOPs of 15, two B pictures), AC-3 192 kbit/s\n", seconds, rate.c_str());
    Print("mux session", CountVOBs(ours, "VTS_01_"));
    if (peer) {
        Padding input;
        Count(mpg, input);
        Print("ffmpeg -f dvd (dvdauthor's input)", input);
        Print("dvdauthor", CountVOBs(theirs / "VIDEO_TS", "VTS_01_"));
    } else {
        std::printf("dvdauthor: not run\n");
    }
    return 0;
}
