// Hand-made MPEG video elementary streams (headers and a token slice per macroblock row), for the parser
// and asset tests that need exact temporal references, field flags and group layouts.
#pragma once

#include "DataObjects/DVDAsset.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace MPEGVideoTest {

struct Pic {
    int type = 1; // 1 I, 2 P, 3 B
    int temporalRef = 0;
    int repeatFirstField = 0;
    int topFieldFirst = 1;
    int structure = 3;
    int progressiveFrame = 0;
};

struct StreamShape {
    int width = 720, height = 480, aspect = 2, rateCode = 4;
    uint32_t bitRate = 6000000;
    uint32_t bitRateExtension = 0; // the rate's upper 12 bits, in the sequence extension
    bool mpeg2 = true;
    bool progressiveSequence = false;
    bool endCode = true;
    bool closedGops = true;
    std::vector<std::vector<Pic>> gops;
    std::vector<uint8_t> userData; // a user-data packet payload after the first sequence header
};

class BitWriter {
public:
    void put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            cur = uint8_t((cur << 1) | ((value >> i) & 1));
            if (++n == 8) {
                out.push_back(cur);
                cur = 0;
                n = 0;
            }
        }
    }
    void align()
    {
        while (n != 0)
            put(0, 1);
    }
    void startCode(uint8_t code)
    {
        align();
        put(0x000001, 24);
        put(code, 8);
    }
    std::vector<uint8_t> out;

private:
    uint8_t cur = 0;
    int n = 0;
};

inline void sequenceHeader(BitWriter& w, const StreamShape& s)
{
    w.startCode(0xB3);
    w.put(uint32_t(s.width), 12);
    w.put(uint32_t(s.height), 12);
    w.put(uint32_t(s.aspect), 4);
    w.put(uint32_t(s.rateCode), 4);
    w.put(s.bitRate / 400, 18);
    w.put(1, 1);
    w.put(112, 10);
    w.put(0, 3);
    if (s.mpeg2) {
        w.startCode(0xB5);
        w.put(1, 4);
        w.put(0x48, 8);
        w.put(s.progressiveSequence ? 1 : 0, 1);
        w.put(1, 2);
        w.put(0, 4);
        w.put(s.bitRateExtension, 12);
        w.put(1, 1);
        w.put(0, 8);
        w.put(0, 8);
    }
}

inline std::vector<uint8_t> makeStream(const StreamShape& s)
{
    BitWriter w;
    bool first = true;
    for (const auto& gop : s.gops) {
        sequenceHeader(w, s);
        if (first && !s.userData.empty()) {
            w.startCode(0xB2);
            for (uint8_t b : s.userData)
                w.put(b, 8);
        }
        first = false;
        w.startCode(0xB8);
        w.put(0, 1);
        w.put(0, 5 + 6);
        w.put(1, 1);
        w.put(0, 12);
        w.put(s.closedGops ? 1 : 0, 1);
        w.put(0, 6);
        for (const Pic& p : gop) {
            w.startCode(0x00);
            w.put(uint32_t(p.temporalRef), 10);
            w.put(uint32_t(p.type), 3);
            w.put(0xFFFF, 16);
            if (p.type >= 2)
                w.put(7, 4);
            if (p.type == 3)
                w.put(7, 4);
            w.put(0, 1);
            if (s.mpeg2) {
                w.startCode(0xB5);
                w.put(8, 4);
                w.put(0xFFFF, 16);
                w.put(0, 2);
                w.put(uint32_t(p.structure), 2);
                w.put(uint32_t(p.topFieldFirst), 1);
                w.put(0x10, 5);
                w.put(uint32_t(p.repeatFirstField), 1);
                w.put(uint32_t(p.progressiveFrame), 1);
                w.put(uint32_t(p.progressiveFrame), 1);
                w.put(0, 1);
            }
            // A token slice in every macroblock row, so that the picture is whole.
            const int frameRows = s.progressiveSequence || !s.mpeg2 ? (s.height + 15) / 16 : 2 * ((s.height + 31) / 32);
            const int rows = p.structure == 3 ? frameRows : frameRows / 2;
            for (int row = 1; row <= rows; ++row) {
                w.startCode(uint8_t(row));
                for (int i = 0; i < (row == 1 ? 40 : 2); ++i)
                    w.put(0x5A, 8);
            }
        }
    }
    if (s.endCode)
        w.startCode(0xB7);
    w.align();
    return w.out;
}

// Groups of `size` pictures in the usual I B B P … order (the I with temporal reference 2).
inline std::vector<std::vector<Pic>> ibbpGroups(int count, int size)
{
    std::vector<std::vector<Pic>> gops;
    for (int g = 0; g < count; ++g) {
        std::vector<Pic> pics;
        pics.push_back({1, 2});
        pics.push_back({3, 0});
        pics.push_back({3, 1});
        for (int tr = 5; tr - 2 < size; tr += 3) {
            pics.push_back({2, tr});
            pics.push_back({3, tr - 2});
            if (tr - 1 < size)
                pics.push_back({3, tr - 1});
        }
        pics.resize(size_t(size));
        gops.push_back(pics);
    }
    return gops;
}

} // namespace MPEGVideoTest

// Parses an imported asset to the end (a few passes at most).
inline void parseFully(DVDAsset& asset)
{
    for (int i = 0; i < 4 && asset.getParsingState() != DVDAsset::ePARSESTATE_PARSED && asset.getParsingLevel() != 0; ++i)
        asset.doParse();
}

// Writes a stream file: the bytes of a, then those of b.
inline void writeStreamFile(const std::filesystem::path& path, const std::vector<uint8_t>& a,
                            const std::vector<uint8_t>& b = {})
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(a.data()), std::streamsize(a.size()));
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
