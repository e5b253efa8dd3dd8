// The HD copy multiplexer's VOBUs: how many pictures a VOBU takes before a cell start, an expanded
// still or the end (tables over GOP layouts), stills and single pictures, audio-only VOBUs, the
// interleaved-unit size before a cell start, and the shared split rule itself.
#include "HDMuxer/HD_DVDMuxer.h"

#include "../Muxer/MuxerFakeAssets.h"
#include "HDMuxerTestProgram.h"
#include "Muxer/MuxerVOBURules.h"
#include "../tools/PackWalker.h"
#include "HDDVDMuxer/PacketDump.h"

#include "Runtime/Log.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace MuxerTest;

namespace {

constexpr uint64_t kHDVOBUFrame = 900900; // 29.97 frames per second (27 MHz)

// A multiplexer over a GOP-structured video (and optional AC-3 frames of 32 ms), set up as a run
// is, with a second cell starting at the first picture of GOP cellGOP (0: one cell).
struct HDVOBUProgram : HDMuxerTestProgram {
    std::shared_ptr<FakeGOPVideo> gopVideo;
    explicit HDVOBUProgram(const std::string& name, const std::vector<uint32_t>& gops, uint32_t cellGOP = 0,
                           uint32_t audioFrames = 0, uint64_t stillGOP = 0)
        : HDMuxerTestProgram(name)
    {
        gopVideo = std::make_shared<FakeGOPVideo>(gops, stillGOP);
        EXPECT_EQ(muxer->AttachVideoInput(gopVideo.get(), 0, 0, 100 * 27000000ull, 0), 0);
        videos.push_back(gopVideo);
        if (audioFrames) {
            auto audio = std::make_shared<FakeAudioAsset>(DVDAsset::eASSETFORMAT_AUDIO_AC3);
            audio->addFrames(audioFrames, 768, 864000);
            audio->bytes.assign(size_t(audioFrames) * 768, 0);
            EXPECT_EQ(muxer->AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
            audios.push_back(audio);
        }
        if (cellGOP)
            muxer->SetCellBoundaries({0, uint32_t(gopVideo->gopFirst[cellGOP])}, {0, 0});
    }
    // The current picture becomes picture `at` (on the multiplex time line), `done` pictures sent.
    void placeAt(uint32_t at, uint32_t done)
    {
        const uint64_t offset = muxer->GetAngleSCROffset(0);
        _VideoAccessUnitDescriptor d = gopVideo->units[at];
        d.dts += offset;
        d.pts += offset;
        d.gopInfo.gopStartPTS += offset;
        d.gopInfo.gopEndPTS += offset;
        main().rCurrVUDesc = d;
        main().nVOBUStartAUID = done;
    }
    long length(int32_t& status, uint8_t& audioOnly)
    {
        unsigned long stream = 0;
        long count = -1;
        audioOnly = 9;
        status = muxer->DetermineVOBULength(stream, count, audioOnly);
        return count;
    }
    long length()
    {
        int32_t status = -1;
        uint8_t audioOnly = 9;
        const long count = length(status, audioOnly);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(audioOnly, 0);
        return count;
    }
};

// GOP picture counts at 29.97: 3 = 0.1 s, 6 = 0.2 s, 9 = 0.3 s, 12 = 0.4 s, 15 = 0.5 s.
struct HDVOBULengthCase {
    const char* name;
    std::vector<uint32_t> gops;
    uint32_t cellGOP;
    uint32_t expandedStill; // a picture id, 0: none
    std::vector<long> vobus;
};

} // namespace

TEST(HD_DVDMuxerVOBU, PicturesPerVOBUBeforeBoundaries)
{
    const std::vector<HDVOBULengthCase> cases = {
        {"cell 0.3 s ahead: whole GOPs up to it", {3, 3, 3, 15, 15}, 3, 0, {9}},
        {"0.9 s ahead in GOPs of 0.5 and 0.4 s: the first group", {15, 12, 15, 15}, 2, 0, {15, 12}},
        {"0.7 s ahead: a 0.2 s remainder is folded in", {15, 6, 15, 15}, 2, 0, {21}},
        {"1.0 s ahead in GOPs of 0.5, 0.3, 0.2 s", {15, 9, 6, 15, 15}, 3, 0, {15, 15}},
        {"far from any boundary: GOPs until 0.4 s", {6, 6, 6, 15, 15, 15, 15}, 0, 0, {12, 21}},
        {"a GOP straddles the still: the VOBU runs to it", {15, 15, 15, 15}, 0, 25, {30}},
    };
    for (const HDVOBULengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        HDVOBUProgram p("HD_DVDMuxerVOBU_len.EVO", c.gops, c.cellGOP);
        if (c.expandedStill)
            p.muxer->AddExpandedStillInfo(c.expandedStill);
        ASSERT_EQ(p.setUp(), 0);
        uint32_t at = 0;
        for (long expected : c.vobus) {
            p.placeAt(at, at);
            ASSERT_EQ(p.length(), expected) << "VOBU at picture " << at;
            at += uint32_t(expected);
            // The VOBU ends where the next one's first GOP begins.
            if (at < p.gopVideo->units.size())
                EXPECT_EQ(p.main().nVOBUEndSCR, p.gopVideo->units[at].pts + p.muxer->GetAngleSCROffset(0));
            EXPECT_EQ(p.main().nVOBUDuration, uint64_t(expected) * kHDVOBUFrame);
        }
    }
}

TEST(HD_DVDMuxerVOBU, LaterGOPsFirstPicturesCarryTheirHeaders)
{
    HDVOBUProgram p("HD_DVDMuxerVOBU_headers.EVO", {6, 6, 6, 15});
    ASSERT_EQ(p.setUp(), 0);
    p.placeAt(0, 0);
    ASSERT_EQ(p.length(), 12);
    // The second GOP's first picture: its own size and the GOP header in front of it (no new
    // sequence header); the first GOP's picture has the writer's VOBU-start header.
    const auto& sizes = p.main().rGOPFirstAUSizeList;
    ASSERT_EQ(sizes.count(6), 1u);
    const _VideoAccessUnitDescriptor& d = p.gopVideo->units[6];
    EXPECT_EQ(sizes.at(6), d.picHeaderOffset - d.gopInfo.gopHeaderOffset + d.size);
    EXPECT_EQ(sizes.count(0), 0u);
}

TEST(HD_DVDMuxerVOBU, SinglePictureWithAudioLastsHalfASecond)
{
    struct Row {
        uint32_t timeCode;
        uint64_t duration;
    };
    for (const Row& row : {Row{0, 13513500}, Row{4, 13500000}}) {
        HDVOBUProgram p("HD_DVDMuxerVOBU_single.EVO", {1}, 0, 40);
        ASSERT_EQ(p.setUp(), 0);
        p.muxer->SetTimeCodeFormat(row.timeCode);
        p.placeAt(0, 0);
        EXPECT_EQ(p.length(), 1);
        EXPECT_EQ(p.main().nVOBUDuration, row.duration) << row.timeCode;
        EXPECT_EQ(p.main().nVOBUEndSCR, p.main().rCurrVUDesc.pts + row.duration);
    }
}

TEST(HD_DVDMuxerVOBU, StillEndsAtItsGOPEndWithinNineTenthsOfASecond)
{
    struct Row {
        uint32_t stillPictures;
        bool endsAtGOP;
    };
    for (const Row& row : {Row{3, true}, Row{26, true}, Row{27, false}, Row{30, false}}) {
        SCOPED_TRACE(row.stillPictures);
        HDVOBUProgram p("HD_DVDMuxerVOBU_still.EVO", {row.stillPictures, 15}, 0, 0, 1);
        ASSERT_EQ(p.setUp(), 0);
        p.placeAt(0, 0);
        p.length();
        const _VideoAccessUnitDescriptor& d = p.main().rCurrVUDesc;
        if (row.endsAtGOP) {
            EXPECT_EQ(p.main().nVOBUEndSCR, d.gopInfo.gopEndPTS);
            EXPECT_EQ(p.main().nVOBUDuration, d.gopInfo.gopEndPTS - d.pts);
        } else {
            EXPECT_EQ(p.main().nVOBUEndSCR, d.pts + 13513500);
            EXPECT_EQ(p.main().nVOBUDuration, 13513500u);
        }
    }
}

TEST(HD_DVDMuxerVOBU, AudioOnlyVOBUsTakeHalfASecondUntilASecondIsLeft)
{
    // 32 ms frames: half a second is 16 frames, a second 32.
    struct Row {
        uint32_t left;
        long count;
        bool last;
        uint64_t duration; // whole 29.97 frames of the VOBU's audio
    };
    const std::vector<Row> rows = {
        {60, 16, false, 15 * 900900ull}, // 0.512 s
        {33, 16, false, 15 * 900900ull},
        {32, 33, true, 31 * 900900ull}, // 1.056 s
        {5, 6, true, 5 * 900900ull},    // 0.192 s
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.left);
        HDVOBUProgram p("HD_DVDMuxerVOBU_audio.EVO", {15, 15}, 0, 100);
        ASSERT_EQ(p.setUp(), 0);
        // Frames are read until `left` are still to be read.
        for (int guard = 0; guard < 200 && 100 - p.muxer->GetNextAudioUnitID(0) > row.left; ++guard)
            ASSERT_EQ(p.muxer->ReadNextAUDescriptor(1), 0);
        ASSERT_EQ(100 - p.muxer->GetNextAudioUnitID(0), row.left);
        p.main().bAudioOnlyVOBU = true;
        int32_t status = -1;
        uint8_t audioOnly = 0;
        const long count = p.length(status, audioOnly);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(audioOnly, 1);
        EXPECT_EQ(count, row.count);
        EXPECT_EQ(p.muxer->IsLastAudioOnlyVOBU(), row.last);
        EXPECT_EQ(p.main().nVOBUDuration, row.duration);
    }
}

TEST(HD_DVDMuxerVOBU, AudioOnlyAngleWithoutAudioHasNoLength)
{
    HDVOBUProgram p("HD_DVDMuxerVOBU_noaudio.EVO", {15, 15});
    ASSERT_EQ(p.setUp(), 0);
    p.main().bAudioOnlyVOBU = true;
    int32_t status = 0;
    uint8_t audioOnly = 0;
    p.length(status, audioOnly);
    EXPECT_EQ(status, CAN_T_DETERMINE_VOBU_LENGTH_ERR);
}

TEST(HD_DVDMuxerVOBU, InterleavedUnitEndsOnTheCellBoundary)
{
    // GOPs of 0.5 s: every VOBU is one GOP, so a cell starting at GOP k ends after k VOBUs.
    struct Row {
        uint32_t cellGOP;
        bool changed;
        uint16_t size;
    };
    for (const Row& row : {Row{1, true, 1}, Row{2, true, 2}, Row{3, false, 3}, Row{4, true, 4}, Row{6, false, 3}}) {
        SCOPED_TRACE(row.cellGOP);
        HDVOBUProgram p("HD_DVDMuxerVOBU_ilvu.EVO", {15, 15, 15, 15, 15, 15, 15, 15}, row.cellGOP);
        ASSERT_EQ(p.setUp(), 0);
        EXPECT_EQ(p.muxer->DetermineCurrILVUSize(), row.changed);
        EXPECT_EQ(p.muxer->GetILVUSize(), row.size);
    }
}

TEST(HD_DVDMuxerVOBU, SharedSplitRule)
{
    // GOPs as (pictures, duration in units of 0.1 s); minimum 0.4 s.
    struct Row {
        const char* name;
        std::vector<std::pair<uint64_t, uint64_t>> gops;
        uint64_t remaining;
        uint32_t first;
    };
    const std::vector<Row> rows = {
        {"groups of at least the minimum", {{15, 5}, {12, 4}, {15, 5}}, 42, 15},
        {"short GOPs gather into one group", {{3, 1}, {3, 1}, {6, 2}, {15, 5}}, 27, 12},
        {"a short remainder joins the group before it", {{15, 5}, {6, 2}}, 21, 21},
        {"a GOP straddles the boundary", {{15, 5}, {15, 5}}, 20, 0},
        {"no group reaches the minimum", {{3, 1}, {3, 1}}, 6, 0},
        {"the stream ends first", {{15, 5}}, 40, 15},
    };
    for (const Row& row : rows) {
        const uint32_t first = MuxerVOBURules::FirstMinimalVOBU(
            1, row.remaining, 4, [&](uint64_t g, MuxerVOBURules::GOPExtent& gop) {
                if (g - 1 >= row.gops.size())
                    return false;
                gop.pictures = row.gops[g - 1].first;
                gop.duration = row.gops[g - 1].second;
                return true;
            });
        EXPECT_EQ(first, row.first) << row.name;
    }
    EXPECT_EQ(MuxerVOBURules::ShortenedILVUSize(0, 3), 0);
    EXPECT_EQ(MuxerVOBURules::ShortenedILVUSize(3, 3), 0);
    EXPECT_EQ(MuxerVOBURules::ShortenedILVUSize(2, 3), 2);
    EXPECT_EQ(MuxerVOBURules::ShortenedILVUSize(5, 3), 0);
    const MuxerVOBURules::AudioOnlyUnits unknown = MuxerVOBURules::AudioOnlyVOBUUnits(-1, -1, 7);
    EXPECT_TRUE(unknown.last);
    EXPECT_EQ(unknown.units, 8);
}

TEST(HD_DVDMuxerVOBU, EmptyAngleZeroPictureAtItsGOPStartBecomesAStill)
{
    HDVOBUProgram p("HD_DVDMuxerVOBU_empty.EVO", {15, 15});
    ASSERT_EQ(p.setUp(), 0);
    _VideoAccessUnitDescriptor& d = p.main().rCurrVUDesc;
    // At its GOP start it is held like a still and gets a navigation pack; later it has none.
    struct Row {
        bool atGOPStart;
        uint64_t userData;
        uint32_t startAUID;
        int32_t result;
    };
    for (const Row& row : {Row{false, 0xE0000000, 0, int32_t(HD_EMPTY_IMG_PRESENTATION_TYPE)},
                           Row{true, 0x40000000, 1, 0}}) {
        p.placeAt(0, 0);
        d.userData = 0xE0000000; // type 7: no picture
        d.pts = row.atGOPStart ? d.gopInfo.gopStartPTS : d.gopInfo.gopStartPTS + kHDVOBUFrame;
        EXPECT_EQ(p.muxer->CreateNAVPack(), row.result);
        EXPECT_EQ(d.userData, row.userData) << row.atGOPStart;
        EXPECT_EQ(p.main().nVOBUStartAUID, row.startAUID) << row.atGOPStart;
    }
}

TEST(HD_DVDMuxerVOBU, PictureWaitsForRoomAndIdlePassesMoveTheClock)
{
    // The video buffer holds an earlier picture that leaves it only at its DTS, 0.2 s after the
    // clock: until then nothing may go, and every idle pass moves the clock one pack on.
    HDVOBUProgram p("HD_DVDMuxerVOBU_wait.EVO", {12, 12, 12});
    ASSERT_EQ(p.setUp(), 0);
    HD_VIDEO_MUXINFO_STRUCT& m = p.main();
    const double clock = double(m.nNumBytesWritten) * 27000000.0 / p.muxer->GetMuxRate();
    const uint64_t leaves = uint64_t(clock) + 6 * kHDVOBUFrame;
    m.rVAUSizeList.clear();
    m.rVAUSizeList[leaves] = kHDVideoBufferSize - 1000;
    m.nVidStdBufFull = 1000;
    const uint32_t skippedBefore = m.nNumSkippedPacks;
    long count = 0;
    ASSERT_EQ(codeOf([&] { EXPECT_EQ(p.muxer->GenerateVOBU(count), 0); }), 0);
    EXPECT_EQ(count, 12);
    // The VOBU went on past its byte budget until its pictures were sent.
    EXPECT_EQ(m.rCurrVUDesc.auID, 12u);
    const uint64_t packTicks = uint64_t(2048 * 27000000.0 / p.muxer->GetMuxRate());
    EXPECT_GE(m.nNumSkippedPacks - skippedBefore, uint32_t(6 * kHDVOBUFrame / packTicks) - 1);
    // No video pack before the earlier picture left: the first one's SCR is at or after its DTS.
    CPacketDump dump;
    ASSERT_TRUE(PackWalker::WalkFile(p.path, false, dump));
    bool found = false;
    for (const CPacketDumpElement* element : dump.Elements()) {
        if (element->m_ePacketType != CPacketDumpElement::kMPEGVideo)
            continue;
        EXPECT_GE(double(element->m_nSCR) + 2048 * 27000000.0 / p.muxer->GetMuxRate(), double(leaves));
        found = true;
        break;
    }
    EXPECT_TRUE(found);
}

TEST(HD_DVDMuxerVOBU, EachBrokenGOPCheckFailsTheVOBUAndReportsItsOwnPlace)
{
    struct Row {
        const char* name;
        std::vector<uint32_t> gops;
        std::function<void(FakeGOPVideo&)> spoil;
    };
    const Row rows[] = {
        // The next GOP is one picture longer than this one, and the picture after its first
        // cannot be read.
        {"an unreadable picture after the next GOP's first", {5, 6},
         [](FakeGOPVideo& v) {
             v.units.resize(6);
         }},
        // The second GOP names a sequence header that neither repeats nor follows the first.
        {"a sequence header out of order", {6, 6, 6, 15},
         [](FakeGOPVideo& v) {
             for (uint32_t i = 6; i < 12; ++i)
                 v.units[i].gopInfo.seqHeaderID = 3;
         }},
    };
    std::set<QString> places;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HDVOBUProgram p("HD_DVDMuxerVOBU_broken.EVO", row.gops);
        ASSERT_EQ(p.setUp(), 0);
        row.spoil(*p.gopVideo);
        p.placeAt(0, 0);
        QString log;
        {
            Platform::LogSink previous = Platform::setLogSink([&log](const QString& line) { log += line; });
            EXPECT_EQ(codeOf([&] { p.length(); }), int32_t(MUXER_INTERNAL_ERROR));
            Platform::setLogSink(previous);
        }
        const QRegularExpressionMatch line = QRegularExpression(QStringLiteral("Line: (\\d+)")).match(log);
        ASSERT_TRUE(line.hasMatch()) << qPrintable(log);
        places.insert(line.captured(1));
    }
    // Each check reports where it failed, not one place for all.
    EXPECT_EQ(places.size(), std::size(rows));
}
