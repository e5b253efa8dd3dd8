#include "M2V/SourceBuffer.h"

#include "M2V/BandRunner.h"
#include "M2V/Encoder.h"
#include "M2V/Kernels.h"
#include "M2V/MotionSearch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace M2V {

double FrameStats::value(int index) const
{
    if (index == 0) return mean_luma;
    if (index == 1) return mean_activity;
    if (index == 2) return mean_variance;
    if (index == 3) return field_fraction;
    if (index < 20) return region_luma[index - 4];
    if (index < 36) return region_activity[index - 20];
    if (index < 52) return region_variance[index - 36];
    return 0;
}

namespace {

// Block variance value of an 8x8 block: sum of squares minus (sum / 8) squared.
struct BlockMeasure {
    int sum = 0;
    int value = 0;
};

// rows: pointers to the block's 8 luma rows, starting at column x0.
[[maybe_unused]] BlockMeasure measureBlock(const uint8_t* const rows[8], int x0)
{
    int s = 0, q = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero, squares = zero;
    for (int r = 0; r < 8; ++r) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[r] + x0));
        const __m128i w = _mm_unpacklo_epi8(v, zero);
        sums = _mm_add_epi64(sums, _mm_sad_epu8(v, zero));
        squares = _mm_add_epi32(squares, _mm_madd_epi16(w, w));
    }
    squares = _mm_add_epi32(squares, _mm_srli_si128(squares, 8));
    squares = _mm_add_epi32(squares, _mm_srli_si128(squares, 4));
    s = _mm_cvtsi128_si32(sums);
    q = _mm_cvtsi128_si32(squares);
#else
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            int v = rows[r][x0 + c];
            s += v;
            q += v * v;
        }
#endif
    int s8 = s >> 3;
    return {s, q - s8 * s8};
}

void lumaRows(const uint8_t* luma, long pitch, const uint8_t* rows[16])
{
    for (int y = 0; y < 16; ++y)
        rows[y] = luma + (3 * (y >> 1) + 2 * (y & 1)) * pitch;
}

// The two side-by-side blocks of 8 rows at columns 0 and 8 (out[0], out[1]): as measureBlock on each,
// from whole 16-byte rows.
void measurePair(const uint8_t* const rows[8], BlockMeasure out[2])
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero, left = zero, right = zero;
    for (int r = 0; r < 8; ++r) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r]));
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        sums = _mm_add_epi64(sums, _mm_sad_epu8(v, zero)); // the left half's sum low, the right's high
        left = _mm_add_epi32(left, _mm_madd_epi16(lo, lo));
        right = _mm_add_epi32(right, _mm_madd_epi16(hi, hi));
    }
    // Both square sums at once: lanes 0 and 1 the left block's halves, 2 and 3 the right's.
    __m128i q = _mm_add_epi32(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
    q = _mm_add_epi32(q, _mm_srli_epi64(q, 32));
    const int s0 = _mm_cvtsi128_si32(sums), s1 = _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    const int q0 = _mm_cvtsi128_si32(q), q1 = _mm_cvtsi128_si32(_mm_srli_si128(q, 8));
    out[0] = {s0, q0 - (s0 >> 3) * (s0 >> 3)};
    out[1] = {s1, q1 - (s1 >> 3) * (s1 >> 3)};
#else
    out[0] = measureBlock(rows, 0);
    out[1] = measureBlock(rows, 8);
#endif
}

void frameBlocks(const uint8_t* const rows[16], BlockMeasure out[4])
{
    measurePair(rows, out);
    measurePair(rows + 8, out + 2);
}

void fieldBlocks(const uint8_t* const rows[16], BlockMeasure out[4])
{
    const uint8_t* top[8];
    const uint8_t* bottom[8];
    for (int r = 0; r < 8; ++r) {
        top[r] = rows[2 * r];
        bottom[r] = rows[2 * r + 1];
    }
    measurePair(top, out);
    measurePair(bottom, out + 2);
}

void fillFromBlocks(MacroblockStats& s, const BlockMeasure b[4])
{
    s.luma_sum8 = 0;
    int smallest = b[0].value;
    s.variance_sum = 0;
    for (int i = 0; i < 4; ++i) {
        s.luma_sum8 += b[i].sum >> 3;
        smallest = std::min(smallest, b[i].value);
        s.variance_sum += b[i].value;
    }
    s.activity = 64 + smallest;
}

inline uint8_t avg(uint8_t a, uint8_t b) { return uint8_t((a + b + 1) >> 1); }

// Reads one source line of 16 pixels into luma and 8 Cb/Cr pairs (of the even pixels for 4:4:4 input).
struct LineReader {
    uint32_t format;
    void read(const uint8_t* line, int x0, uint8_t luma[16], uint8_t chroma[16]) const
    {
        if (format == kPixelFormat_2vuy) {
            const uint8_t* p = line + 2 * x0;
#if defined(__SSE2__)
            // Cb Y Cr Y: the even bytes are chroma, the odd ones luma.
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            const __m128i low = _mm_set1_epi16(0xFF);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(luma),
                             _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(chroma),
                             _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
#else
            for (int i = 0; i < 8; ++i) {
                chroma[2 * i] = p[4 * i];
                luma[2 * i] = p[4 * i + 1];
                chroma[2 * i + 1] = p[4 * i + 2];
                luma[2 * i + 1] = p[4 * i + 3];
            }
#endif
        } else { // r408: A, Y (zero-based), Cb, Cr
            const uint8_t* p = line + 4 * x0;
            for (int i = 0; i < 16; ++i)
                luma[i] = uint8_t(std::min(255, p[4 * i + 1] + 16));
            for (int i = 0; i < 8; ++i) {
                chroma[2 * i] = p[8 * i + 2];
                chroma[2 * i + 1] = p[8 * i + 3];
            }
        }
    }
};

// A macroblock's share of the picture's sums (m its index, G the macroblocks of a region).
inline void addMacroblockSums(FrameStats& stats, int& fieldBlocks, const MacroblockStats& s, int m, int G)
{
    stats.mean_luma += s.luma_sum8 >> 3;
    stats.mean_activity += s.activity >> 4;
    stats.mean_variance += s.variance_sum >> 6;
    fieldBlocks += s.field_dct;
    // The first group of macroblocks has no region of its own; its sums are left out.
    const int group = G > 0 ? m / G : 0;
    if (group >= 1 && group <= 16) {
        stats.region_luma[group - 1] += s.luma_sum8 >> 3;
        stats.region_activity[group - 1] += s.activity >> 4;
        stats.region_variance[group - 1] += s.variance_sum >> 6;
    }
}

} // namespace

void compute_mb_stats_progressive(MacroblockStats& stats, const uint8_t* luma, long pitch)
{
    const uint8_t* rows[16];
    lumaRows(luma, pitch, rows);
    BlockMeasure frame[4];
    frameBlocks(rows, frame);
    fillFromBlocks(stats, frame);
    stats.field_dct = 0;
}

void compute_mb_stats_interlaced(MacroblockStats& stats, const uint8_t* luma, long pitch)
{
    const uint8_t* rows[16];
    lumaRows(luma, pitch, rows);
    BlockMeasure frame[4], field[4];
    frameBlocks(rows, frame);
    fieldBlocks(rows, field);
    int tf = 0, td = 0;
    for (int i = 0; i < 4; ++i) {
        tf += frame[i].value;
        td += field[i].value;
    }
    if (td < tf + (td >> 4)) {
        fillFromBlocks(stats, field);
        stats.variance_sum = td;
        stats.field_dct = 1;
    } else {
        fillFromBlocks(stats, frame);
        stats.variance_sum = tf + (td >> 4);
        stats.field_dct = 0;
    }
}

SourceBuffer::SourceBuffer(int mbWidth, int mbHeight, int bytesPerMacroblock, bool progressive_)
    : PictureBuffer(mbWidth, mbHeight, bytesPerMacroblock, true), progressive(progressive_),
      mb_stats(new MacroblockStats[size_t(mbWidth) * mbHeight]), l2_frame(std::make_unique<L2Buffer>(mbWidth, mbHeight))
{
    if (!progressive)
        l2_field = std::make_unique<L2Buffer>(mbWidth, mbHeight);
}

SourceBuffer::~SourceBuffer() = default;

// A band's share of the picture's sums.
struct SourceBuffer::BandSums {
    FrameStats stats;
    int fieldBlocks = 0;
};

namespace {
constexpr int kImportBands = 8;
} // namespace

void SourceBuffer::import(const SourceFrame& frame, int height, BandRunner* runner)
{
    const uint32_t format = frame.pixelFormat;
    if (format != kPixelFormat_2vuy && format != kPixelFormat_r408 && format != kPixelFormat_Y420)
        return;
    top_field_first = progressive ? false : frame.topFieldFirst;
    frame_top_field_first = frame.topFieldFirst;
    const int bands = runner ? std::max(1, std::min(kImportBands, mbHeight())) : 1;
    BandSums sums[kImportBands];
    struct Context {
        SourceBuffer* buffer;
        const SourceFrame* frame;
        int height, bands;
        BandSums* sums;
    } context{this, &frame, height, bands, sums};
    auto band = [](void* c, int k) {
        const Context& x = *static_cast<const Context*>(c);
        const int H = x.buffer->mbHeight();
        x.buffer->import_rows(*x.frame, x.height, k * H / x.bands, (k + 1) * H / x.bands, x.sums[k]);
    };
    if (bands > 1)
        runner->run_bands(bands, band, &context);
    else
        band(&context, 0);

    stats = FrameStats{};
    int fieldBlocks = 0;
    for (int k = 0; k < bands; ++k) {
        const FrameStats& b = sums[k].stats;
        stats.mean_luma += b.mean_luma;
        stats.mean_activity += b.mean_activity;
        stats.mean_variance += b.mean_variance;
        for (int g = 0; g < 16; ++g) {
            stats.region_luma[g] += b.region_luma[g];
            stats.region_activity[g] += b.region_activity[g];
            stats.region_variance[g] += b.region_variance[g];
        }
        fieldBlocks += sums[k].fieldBlocks;
    }
    const int n = mbWidth() * mbHeight();
    stats.mean_luma /= n;
    stats.mean_activity /= n;
    stats.mean_variance /= n;
    stats.field_fraction = float(double(fieldBlocks) / n);
}

void SourceBuffer::import_rows(const SourceFrame& frame, int height, int firstRow, int endRow, BandSums& sums)
{
    const uint32_t format = frame.pixelFormat;
    const int P = pitch();
    const auto* base = static_cast<const uint8_t*>(frame.baseAddress);
    const long rowBytes = frame.rowBytes;
    const int n = mbWidth() * mbHeight();
    const int G = n / 16;
    FrameStats& stats = sums.stats;
    LineReader reader{format};

    const Kernels& k = kernels();
    thread_local std::vector<int32_t> measures;
    for (int r = firstRow; r < endRow; ++r) {
        const int V = std::max(0, 16 - std::max(0, 16 * (r + 1) - height));
        if (format == kPixelFormat_Y420 && V == 16) {
            // A whole row of macroblocks of the planes (all but a partial last one): copied with the frame
            // blocks' measures and the reduced frame copy in one pass.
            const uint8_t* cbPlane = base + height * rowBytes;
            const uint8_t* crPlane = cbPlane + height * rowBytes / 4;
            const size_t off = size_t(8 * r) * size_t(rowBytes / 2);
            measures.resize(size_t(8) * mbWidth());
            k.import_planar_row(macroblock(0, r), P, base + size_t(16 * r) * size_t(rowBytes), rowBytes, cbPlane + off,
                                crPlane + off, rowBytes / 2, mbWidth(), measures.data(), l2_frame->row(4 * r),
                                l2_frame->stride());
            for (int c = 0; c < mbWidth(); ++c) {
                MacroblockStats& s = mb_stats[size_t(r) * mbWidth() + c];
                if (progressive) {
                    const int32_t* m = measures.data() + 8 * c;
                    BlockMeasure frame[4];
                    for (int b = 0; b < 4; ++b)
                        frame[b] = {m[2 * b], m[2 * b + 1] - (m[2 * b] >> 3) * (m[2 * b] >> 3)};
                    fillFromBlocks(s, frame);
                    s.field_dct = 0;
                } else {
                    compute_mb_stats_interlaced(s, macroblock(c, r), P);
                }
                addMacroblockSums(stats, sums.fieldBlocks, s, r * mbWidth() + c, G);
            }
            continue;
        }
        for (int c = 0; c < mbWidth(); ++c) {
            uint8_t* mb = macroblock(c, r);
            auto lumaLine = [&](int y) { return mb + (3 * (y >> 1) + 2 * (y & 1)) * P; };
            auto chromaLine = [&](int k) { return mb + (3 * k + 1) * P; };
            if (format == kPixelFormat_Y420) {
                const uint8_t* cbPlane = base + height * rowBytes;
                const uint8_t* crPlane = cbPlane + height * rowBytes / 4;
                for (int k = 0; 2 * k < V; ++k) {
                    for (int y = 2 * k; y < 2 * k + 2 && y < V; ++y)
                        std::memcpy(lumaLine(y), base + (16 * r + y) * rowBytes + 16 * c, 16);
                    size_t off = size_t(8 * r + k) * size_t(rowBytes / 2) + size_t(8 * c);
                    uint8_t* dst = chromaLine(k);
#if defined(__SSE2__)
                    const __m128i cb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cbPlane + off));
                    const __m128i cr = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(crPlane + off));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(cb, cr));
#else
                    for (int i = 0; i < 8; ++i) {
                        dst[2 * i] = cbPlane[off + i];
                        dst[2 * i + 1] = crPlane[off + i];
                    }
#endif
                }
                // Rows below the picture: black, as for the packed formats.
                for (int y = V + (V & 1); y < 16; y += 2) {
                    std::memset(lumaLine(y), 16, 16);
                    std::memset(lumaLine(y + 1), 16, 16);
                    std::memset(chromaLine(y / 2), 128, 16);
                }
            } else {
                uint8_t luma[4][16], chroma[4][16];
                if (progressive) {
                    for (int k = 0; k < 8; ++k) {
                        if (2 * k < V) {
                            const int y0 = 16 * r + 2 * k;
                            const int y1 = std::min(y0 + 1, 16 * r + V - 1);
                            reader.read(base + y0 * rowBytes, 16 * c, luma[0], chroma[0]);
                            reader.read(base + y1 * rowBytes, 16 * c, luma[1], chroma[1]);
                            std::memcpy(lumaLine(2 * k), luma[0], 16);
                            std::memcpy(lumaLine(2 * k + 1), luma[1], 16);
                            for (int i = 0; i < 16; ++i)
                                chromaLine(k)[i] = avg(chroma[0][i], chroma[1][i]);
                        } else {
                            std::memset(lumaLine(2 * k), 16, 16);
                            std::memset(lumaLine(2 * k + 1), 16, 16);
                            std::memset(chromaLine(k), 128, 16);
                        }
                    }
                } else {
                    for (int m = 0; m < 4; ++m) {
                        if (4 * m < V) {
                            // A partial group of four at the picture's end repeats the last line of each field.
                            for (int j = 0; j < 4; ++j) {
                                int line = 4 * m + j;
                                while (line >= V)
                                    line -= 2;
                                line = std::max(line, 0);
                                reader.read(base + (16 * r + line) * rowBytes, 16 * c, luma[j], chroma[j]);
                                std::memcpy(lumaLine(4 * m + j), luma[j], 16);
                            }
                            for (int i = 0; i < 16; ++i) {
                                chromaLine(2 * m)[i] = avg(chroma[0][i], chroma[2][i]);
                                chromaLine(2 * m + 1)[i] = avg(chroma[1][i], chroma[3][i]);
                            }
                        } else {
                            for (int j = 0; j < 4; ++j)
                                std::memset(lumaLine(4 * m + j), 16, 16);
                            std::memset(chromaLine(2 * m), 128, 16);
                            std::memset(chromaLine(2 * m + 1), 128, 16);
                        }
                    }
                }
            }

            MacroblockStats& s = mb_stats[size_t(r) * mbWidth() + c];
            if (progressive)
                compute_mb_stats_progressive(s, mb, P);
            else
                compute_mb_stats_interlaced(s, mb, P);
            addMacroblockSums(stats, sums.fieldBlocks, s, r * mbWidth() + c, G);
        }
    }
    // The rows the row import did not reduce: every row of other formats, the partial rows of the planes.
    const int reducedFrom = format == kPixelFormat_Y420 ? std::max(firstRow, height / 16) : firstRow;
    if (reducedFrom < endRow)
        downsample_frame(*this, *l2_frame, reducedFrom, endRow);
    if (l2_field)
        downsample_field(*this, *l2_field, firstRow, endRow);
}

} // namespace M2V
