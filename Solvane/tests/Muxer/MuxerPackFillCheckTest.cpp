// How a mux session fills its video packs, read back from the VOB with a pack parser of the test's own
// and libdvdread: a picture that ends inside a pack shares it with the next picture, and a pack is
// cut short only where the next pack must begin on its own (a new VOBU, an I picture, the end of
// the stream); the navigation packs' reference-picture end addresses point at the packs in which
// those pictures end; ffmpeg decodes exactly the source's pictures.
#include "Muxer/DVDMuxer.h"

#include "../ToolRunner.h"
#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "MuxerClipFixtures.h"
#include "MuxerFakeAssets.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;

// One pack of the VOB as the test's parser reads it.
struct Pack {
    bool nav = false;
    bool video = false;
    bool stamps = false;      // the video packet carries a PTS
    uint32_t padding = 0;     // PES stuffing bytes plus a whole padding packet
    size_t esStart = 0;       // where the packet's video bytes begin in the elementary stream
    size_t esLength = 0;
};

struct ParsedVOB {
    std::vector<Pack> packs;
    Bytes es; // the video elementary stream, packet after packet
    bool ok = true;
    std::string error;
};

uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

ParsedVOB parseVOB(const std::string& path)
{
    ParsedVOB out;
    std::ifstream in(path, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), {}};
    if (file.size() % 2048) {
        out.ok = false;
        out.error = "not whole packs";
        return out;
    }
    for (size_t at = 0; at < file.size(); at += 2048) {
        const uint8_t* pack = file.data() + at;
        Pack p;
        if (!(pack[0] == 0 && pack[1] == 0 && pack[2] == 1 && pack[3] == 0xBA)) {
            out.ok = false;
            out.error = "no pack header at " + std::to_string(at / 2048);
            return out;
        }
        size_t i = 14 + (pack[13] & 7);
        while (i + 6 <= 2048) {
            if (!(pack[i] == 0 && pack[i + 1] == 0 && pack[i + 2] == 1)) {
                out.ok = false;
                out.error = "no packet start in pack " + std::to_string(at / 2048);
                return out;
            }
            const uint8_t id = pack[i + 3];
            const size_t length = be16(pack + i + 4);
            if (id == 0xBB)
                p.nav = true;
            if (id == 0xBE)
                p.padding += uint32_t(6 + length);
            if (id == 0xE0) {
                p.video = true;
                const uint8_t flags = pack[i + 7];
                const size_t header = pack[i + 8];
                const size_t stamps = (flags & 0xC0) == 0xC0 ? 10 : (flags & 0xC0) == 0x80 ? 5 : 0;
                const size_t extension = (flags & 1) ? 3 : 0; // the P-STD buffer extension
                p.stamps = stamps != 0;
                p.padding += uint32_t(header - stamps - extension);
                p.esStart = out.es.size();
                p.esLength = length - 3 - header;
                out.es.insert(out.es.end(), pack + i + 9 + header, pack + i + 6 + length);
            }
            i += 6 + length;
        }
        out.packs.push_back(p);
    }
    return out;
}

// A start code in the elementary stream: its position and code byte, and for a picture its type.
struct StartCode {
    size_t at;
    uint8_t code;
    int pictureType; // 1 I, 2 P, 3 B; 0 for other codes
};

std::vector<StartCode> startCodes(const Bytes& es)
{
    std::vector<StartCode> codes;
    for (size_t i = 0; i + 5 < es.size(); ++i) {
        if (es[i] || es[i + 1] || es[i + 2] != 1)
            continue;
        const uint8_t code = es[i + 3];
        // Slices, user data and extensions belong to the picture or header before them.
        if ((code >= 0x01 && code <= 0xAF) || code == 0xB2 || code == 0xB5)
            continue;
        codes.push_back({i, code, code == 0 ? (es[i + 5] >> 3) & 7 : 0});
    }
    return codes;
}

// The pack that holds a byte of the elementary stream.
size_t packOf(const ParsedVOB& vob, size_t esByte)
{
    for (size_t k = 0; k < vob.packs.size(); ++k) {
        const Pack& p = vob.packs[k];
        if (p.video && esByte >= p.esStart && esByte < p.esStart + p.esLength)
            return k;
    }
    return SIZE_MAX;
}

std::vector<std::string> frameHashes(const std::string& path)
{
    std::string out;
    std::vector<std::string> hashes;
    if (DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-f", "framemd5", "-"}, &out) != 0)
        return hashes;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        hashes.push_back(line.substr(line.rfind(',') + 1));
    }
    return hashes;
}

struct NavRefs {
    uint32_t block = 0;
    uint32_t ref[3] = {0, 0, 0};
};

std::vector<NavRefs> navRefs(const std::string& vob, std::string& text)
{
    std::vector<NavRefs> navs;
#ifdef SOLVANE_VOBU_WALK_CHECK
    if (DiscTest::RunTool({SOLVANE_VOBU_WALK_CHECK, vob}, &text, true) != 0)
        return navs;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == "nav") {
            navs.emplace_back();
            in >> navs.back().block;
        } else if (word == "ref" && !navs.empty()) {
            in >> navs.back().ref[0] >> navs.back().ref[1] >> navs.back().ref[2];
        }
    }
#else
    (void)vob;
    (void)text;
#endif
    return navs;
}

} // namespace

TEST(MuxerPackFillCheck, PicturesSharePacksAndReferenceAddressesPointAtTheirEnds)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string m2v = dir.filePath("clip.m2v").toStdString();
    const std::string ac3 = dir.filePath("tone.ac3").toStdString();
    const std::string vobPath = dir.filePath("VTS_01_1.VOB").toStdString();
    // A quiet picture at a low rate: B and P pictures of a few hundred bytes, many of which fit one
    // pack. GOPs of 6 pictures (0.2 s) put two GOPs, and so an I picture in the middle, into a VOBU.
    ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc=size=720x480:rate=30000/1001", "-frames:v", "90", "-c:v", "mpeg2video",
                                 "-g", "6", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v",
                                 "1M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", m2v}),
              0);
    ASSERT_EQ(MuxerTest::makeTestTone(ac3, 440, "3", "ac3", {"-b:a", "192k"}), 0);

    auto project = DVDProject::createProject();
    auto video = MuxerTest::parsedAsset<DVDVideoAsset>(project.get(), m2v);
    auto audio = MuxerTest::parsedAsset<DVDAudioAsset>(project.get(), ac3);
    ASSERT_TRUE(video && audio);
    ASSERT_EQ(video->getParsingState(), DVDAsset::ePARSESTATE_PARSED);

    CVobuTable table(kTimeCode2997);
    CStdFile out(vobPath.c_str(), CStdFile::kModeCreateTruncate);
    ASSERT_TRUE(out.IsOpen());
    {
        CDVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachVobuTable(&table), 0);
        muxer.AttachOutputFile(&out, 0);
        ASSERT_EQ(muxer.Mux(nullptr, 0, 1), 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (muxer.GetStatus() != kModuleStatusFinished && muxer.GetStatus() != kModuleStatusFailed &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(muxer.GetStatus(), kModuleStatusFinished) << std::hex << muxer.m_nLastError;
    }
    out.Close();

    // ffmpeg decodes the source's pictures, every one of them, from the VOB.
    const std::vector<std::string> source = frameHashes(m2v);
    ASSERT_EQ(source.size(), 90u);
    EXPECT_EQ(frameHashes(vobPath), source);

    const ParsedVOB vob = parseVOB(vobPath);
    ASSERT_TRUE(vob.ok) << vob.error;
    const std::vector<StartCode> codes = startCodes(vob.es);

    // Where each pack's video begins: a picture start, an I picture's headers, or the middle of a
    // picture.
    const auto opensWithIPicture = [&](const Pack& p) {
        for (const StartCode& c : codes) {
            if (c.at < p.esStart)
                continue;
            if (c.at != p.esStart)
                return false;
            if (c.code == 0xB3 || c.code == 0xB8)
                return true;
            return c.code == 0 && c.pictureType == 1;
        }
        return false;
    };
    const auto holdsCode = [&](const Pack& p, uint8_t code, int type) {
        for (const StartCode& c : codes)
            if (c.at >= p.esStart && c.at < p.esStart + p.esLength && c.code == code && (type == 0 || c.pictureType == type))
                return true;
        return false;
    };

    // A pack is cut short only where the next video pack has to begin on its own.
    size_t videoPacks = 0;
    size_t shortPacks = 0;
    size_t pictures = 0;
    for (const StartCode& c : codes)
        pictures += c.code == 0;
    ASSERT_EQ(pictures, 90u);
    for (size_t k = 0; k < vob.packs.size(); ++k) {
        const Pack& p = vob.packs[k];
        if (!p.video)
            continue;
        ++videoPacks;
        if (p.padding <= 3)
            continue; // three bytes or fewer cannot take the start of a picture
        ++shortPacks;
        size_t next = k + 1;
        bool navBetween = false;
        while (next < vob.packs.size() && !vob.packs[next].video) {
            navBetween = navBetween || vob.packs[next].nav;
            ++next;
        }
        const bool allowed = next == vob.packs.size() || navBetween || opensWithIPicture(vob.packs[next]) ||
                             holdsCode(p, 0, 1) || holdsCode(p, 0xB7, 0);
        EXPECT_TRUE(allowed) << "pack " << k << " carries " << p.padding << " bytes of padding before pack " << next;
    }
    // Most pictures end inside a pack that the next picture fills.
    EXPECT_LT(shortPacks * 2, pictures) << shortPacks << " short packs of " << videoPacks;

    // A packet's time stamps name a picture that begins in it.
    for (size_t k = 0; k < vob.packs.size(); ++k) {
        if (vob.packs[k].video && vob.packs[k].stamps)
            EXPECT_TRUE(holdsCode(vob.packs[k], 0, 0)) << "pack " << k << " has stamps and no picture start";
    }

#ifdef SOLVANE_VOBU_WALK_CHECK
    // Each VOBU's first, second and third reference pictures (the I picture, then the P pictures in
    // coded order) end in the packs the navigation pack names.
    std::string text;
    const std::vector<NavRefs> navs = navRefs(vobPath, text);
    ASSERT_FALSE(navs.empty()) << text;
    for (size_t n = 0; n < navs.size(); ++n) {
        SCOPED_TRACE("navigation pack at block " + std::to_string(navs[n].block));
        const size_t end = n + 1 < navs.size() ? navs[n + 1].block : vob.packs.size();
        std::vector<size_t> refEnds;
        for (size_t c = 0; c < codes.size() && refEnds.size() < 3; ++c) {
            const StartCode& s = codes[c];
            if (s.code != 0 || (s.pictureType != 1 && s.pictureType != 2))
                continue;
            const size_t pack = packOf(vob, s.at);
            if (pack <= navs[n].block || pack >= end)
                continue;
            if (refEnds.empty() && s.pictureType != 1)
                continue; // a P picture before the VOBU's I picture is no reference of its own
            const size_t lastByte = c + 1 < codes.size() ? codes[c + 1].at - 1 : vob.es.size() - 1;
            refEnds.push_back(packOf(vob, lastByte));
        }
        ASSERT_FALSE(refEnds.empty());
        for (size_t r = 0; r < refEnds.size(); ++r) {
            if (refEnds[r] >= end)
                break; // the picture ends in the next VOBU: nothing to compare
            EXPECT_EQ(navs[n].block + navs[n].ref[r], refEnds[r]) << "reference " << r + 1;
        }
    }
#endif
}
