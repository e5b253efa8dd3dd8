#include "M2V/Kernels.h"

#include "M2V/Dct.h"
#include "M2V/Quantizer.h"
#ifdef M2V_X86_KERNELS
#include "M2V/x86/X86Kernels.h"

#include <cpuid.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace M2V {

namespace {

// The loops below run over 16 bytes, so that g++ -O3 turns each into byte-vector code (psadbw, pavgb on
// x86) without help. The 16-byte loops are kept as loops ("unroll 1"): fully unrolled ones reach the
// vectoriser as straight-line code, where it no longer recognises the SAD and average patterns.

void sseMbBidirectionalRef(const uint8_t* source, int pitch, const uint8_t* a, const uint8_t* b, uint8_t* average,
                           int* errors)
{
    int sums[3] = {0, 0, 0};
    for (int line = 0; line < 24; ++line) {
        const uint8_t* s = source + line * pitch;
        for (int i = 16 * line; i < 16 * line + 16; ++i) {
            const int m = (a[i] + b[i] + 1) >> 1;
            average[i] = uint8_t(m);
            const int v = s[i - 16 * line];
            sums[0] += (v - m) * (v - m);
            sums[1] += (v - a[i]) * (v - a[i]);
            sums[2] += (v - b[i]) * (v - b[i]);
        }
    }
    std::copy(sums, sums + 3, errors);
}

int sseMbRef(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB)
{
    int sum = 0;
    for (int line = 0; line < 24; ++line) {
        const uint8_t* pa = a + line * pitchA;
        const uint8_t* pb = b + line * pitchB;
        for (int i = 0; i < 16; ++i) {
            const int d = pa[i] - pb[i];
            sum += d * d;
        }
    }
    return sum;
}

inline int sadRow(const uint8_t* a, const uint8_t* b)
{
    int sum = 0;
#pragma GCC unroll 1
    for (int i = 0; i < 16; ++i)
        sum += std::abs(a[i] - b[i]);
    return sum;
}

inline int sseRow(const uint8_t* a, const uint8_t* b)
{
    int sum = 0;
#pragma GCC unroll 1
    for (int i = 0; i < 16; ++i) {
        const int d = a[i] - b[i];
        sum += d * d;
    }
    return sum;
}

template <int Rows>
int sadBlock(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB)
{
    int sum = 0;
    for (int r = 0; r < Rows; ++r)
        sum += sadRow(a + r * strideA, b + r * strideB);
    return sum;
}

template <int Rows>
int sseBlock(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB)
{
    int sum = 0;
    for (int r = 0; r < Rows; ++r)
        sum += sseRow(a + r * strideA, b + r * strideB);
    return sum;
}

int sadMbLumaRef(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB)
{
    // Luma lines 3k and 3k + 2: two blocks of 8 rows, three lines apart.
    return sadBlock<8>(a, 3 * ptrdiff_t(pitchA), b, 3 * ptrdiff_t(pitchB)) +
           sadBlock<8>(a + 2 * pitchA, 3 * ptrdiff_t(pitchA), b + 2 * pitchB, 3 * ptrdiff_t(pitchB));
}

int sumSq16x8Ref(const uint8_t* a, ptrdiff_t stride, int* sumOut)
{
    int sum = 0, sq = 0;
    for (int r = 0; r < 8; ++r) {
        const uint8_t* p = a + r * stride;
        for (int i = 0; i < 16; ++i) {
            sum += p[i];
            sq += p[i] * p[i];
        }
    }
    *sumOut = sum;
    return sq;
}

// One interpolated row: a is the row, b the row `below`.
template <int HX, int HY>
inline void interpolateRow(uint8_t* out, const uint8_t* a, const uint8_t* b)
{
#pragma GCC unroll 1
    for (int i = 0; i < 16; ++i) {
        if constexpr (!HX && !HY)
            out[i] = a[i];
        else if constexpr (HX && !HY)
            out[i] = uint8_t((a[i] + a[i + 1] + 1) >> 1);
        else if constexpr (!HX && HY)
            out[i] = uint8_t((a[i] + b[i] + 1) >> 1);
        else
            out[i] = uint8_t((a[i] + a[i + 1] + b[i] + b[i + 1] + 2) >> 2);
    }
}

template <int HX, int HY>
void interpolateRows(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* ref, ptrdiff_t refStride, ptrdiff_t below,
                     int rows)
{
    for (int r = 0; r < rows; ++r) {
        const uint8_t* a = ref + r * refStride;
        interpolateRow<HX, HY>(dst + r * dstStride, a, HY ? a + below : a);
    }
}

void interpolate16Ref(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* ref, ptrdiff_t refStride, ptrdiff_t below,
                      int rows, int halfX, int halfY)
{
    switch ((halfX ? 1 : 0) | (halfY ? 2 : 0)) {
    case 0: interpolateRows<0, 0>(dst, dstStride, ref, refStride, below, rows); break;
    case 1: interpolateRows<1, 0>(dst, dstStride, ref, refStride, below, rows); break;
    case 2: interpolateRows<0, 1>(dst, dstStride, ref, refStride, below, rows); break;
    default: interpolateRows<1, 1>(dst, dstStride, ref, refStride, below, rows); break;
    }
}

// One prediction row of 16 bytes from row a and the row below it, b: a sample's horizontal partner `h`
// bytes on; mode bit 0 half x, bit 1 half y.
inline void predictRowRef(uint8_t* out, const uint8_t* a, const uint8_t* b, int h, int mode)
{
    for (int i = 0; i < 16; ++i) {
        switch (mode) {
        case 0: out[i] = a[i]; break;
        case 1: out[i] = uint8_t((a[i] + a[i + h] + 1) >> 1); break;
        case 2: out[i] = uint8_t((a[i] + b[i] + 1) >> 1); break;
        default: out[i] = uint8_t((a[i] + a[i + h] + b[i] + b[i + h] + 2) >> 2); break;
        }
    }
}

void predictFrameMbRef(uint8_t* dst, const uint8_t* luma, ptrdiff_t next, const uint8_t* chroma, ptrdiff_t pitch,
                       int lumaMode, int chromaMode)
{
    // Only the rows the modes read are formed as addresses.
    auto lumaRow = [&](int y) { return luma + 3 * pitch * (y >> 1) + ((y & 1) ? next : 0); };
    for (int y = 0; y < 16; ++y)
        predictRowRef(dst + 16 * (3 * (y >> 1) + 2 * (y & 1)), lumaRow(y), lumaMode & 2 ? lumaRow(y + 1) : nullptr, 1,
                      lumaMode);
    for (int k = 0; k < 8; ++k)
        predictRowRef(dst + 16 * (3 * k + 1), chroma + 3 * pitch * k,
                      chromaMode & 2 ? chroma + 3 * pitch * (k + 1) : nullptr, 2, chromaMode);
}

void importPlanarRowRef(uint8_t* layout, ptrdiff_t pitch, const uint8_t* y, ptrdiff_t yStride, const uint8_t* cb,
                        const uint8_t* cr, ptrdiff_t cStride, int mbWidth, int32_t* measures, uint8_t* reduced,
                        ptrdiff_t reducedStride)
{
    for (int m = 0; m < mbWidth; ++m) {
        uint8_t* mb = layout + 16 * m;
        const uint8_t* luma = y + 16 * m;
        int32_t* out = measures + 8 * m;
        std::fill(out, out + 8, 0);
        for (int r = 0; r < 16; ++r) {
            const uint8_t* row = luma + r * yStride;
            std::memcpy(mb + (3 * (r >> 1) + 2 * (r & 1)) * pitch, row, 16);
            for (int i = 0; i < 16; ++i) {
                const int b = 2 * (r >> 3) + (i >> 3);
                out[2 * b] += row[i];
                out[2 * b + 1] += row[i] * row[i];
            }
        }
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < 8; ++i) {
                mb[(3 * k + 1) * pitch + 2 * i] = cb[k * cStride + 8 * m + i];
                mb[(3 * k + 1) * pitch + 2 * i + 1] = cr[k * cStride + 8 * m + i];
            }
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                int sum = 8;
                for (int r = 4 * j; r < 4 * j + 4; ++r)
                    for (int c = 4 * i; c < 4 * i + 4; ++c)
                        sum += luma[r * yStride + c];
                reduced[j * reducedStride + 4 * m + i] = uint8_t(sum >> 4);
            }
    }
}

template <int HX, int HY>
int sadInterpolated(const uint8_t* src, ptrdiff_t srcStride, const uint8_t* ref, ptrdiff_t refStride, ptrdiff_t below,
                    int rows)
{
    int sum = 0;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* a = ref + r * refStride;
        if constexpr (!HX && !HY) {
            sum += sadRow(src + r * srcStride, a);
        } else {
            uint8_t row[16];
            interpolateRow<HX, HY>(row, a, HY ? a + below : a);
            sum += sadRow(src + r * srcStride, row);
        }
    }
    return sum;
}

int sadHpel16Ref(const uint8_t* src, ptrdiff_t srcStride, const uint8_t* ref, ptrdiff_t refStride, ptrdiff_t below,
                 int rows, int halfX, int halfY)
{
    switch ((halfX ? 1 : 0) | (halfY ? 2 : 0)) {
    case 0: return sadInterpolated<0, 0>(src, srcStride, ref, refStride, below, rows);
    case 1: return sadInterpolated<1, 0>(src, srcStride, ref, refStride, below, rows);
    case 2: return sadInterpolated<0, 1>(src, srcStride, ref, refStride, below, rows);
    default: return sadInterpolated<1, 1>(src, srcStride, ref, refStride, below, rows);
    }
}

template <int Rows>
void sweepRef(const uint8_t* cur, ptrdiff_t curStride, const uint8_t* ref, ptrdiff_t refStride, int count,
              uint16_t* out)
{
    for (int k = 0; k < count; ++k)
        out[k] = 0;
    // Pixel by pixel over the block, each against all displacements: the inner loop runs over
    // contiguous reference bytes.
    for (int j = 0; j < Rows; ++j)
        for (int i = 0; i < 4; ++i) {
            const int v = cur[j * curStride + i];
            const uint8_t* b = ref + j * refStride + i;
            for (int k = 0; k < count; ++k)
                out[k] = uint16_t(out[k] + std::abs(v - b[k]));
        }
}

int sadDiagonalRef(const uint8_t* src, ptrdiff_t srcStride, const uint8_t* ref, ptrdiff_t refStride, ptrdiff_t other,
                   int rows)
{
    int sum = 0;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = src + r * srcStride;
        const uint8_t* F = ref + r * refStride;
        const uint8_t* G = F + other;
        for (int i = 0; i < 16; ++i) {
            const int hf = (F[i] + F[i + 1] + 1) >> 1, hg = (G[i] + G[i + 1] + 1) >> 1;
            sum += std::abs(s[i] - ((std::max(hg - 1, 0) + hf + 1) >> 1));
        }
    }
    return sum;
}

void sadHalfPel8Ref(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int rows, int* out)
{
    for (int k = 0; k < 8; ++k)
        out[k] = 0;
    auto mean = [](int a, int b) { return (a + b + 1) >> 1; };
    auto diagonal = [&](int g, int f) { return mean(std::max(g - 1, 0), f); };
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = src[r];
        const uint8_t* A = ref[r] + col;
        const uint8_t* F = ref[r + 1] + col;
        const uint8_t* B = ref[r + 2] + col;
        for (int i = 0; i < 16; ++i) {
            const int fl = mean(F[i - 1], F[i]), fr = mean(F[i], F[i + 1]);
            const int al = mean(A[i - 1], A[i]), ar = mean(A[i], A[i + 1]);
            const int bl = mean(B[i - 1], B[i]), br = mean(B[i], B[i + 1]);
            const int p[8] = {diagonal(al, fl), mean(A[i], F[i]), diagonal(ar, fr), fl, fr,
                              diagonal(bl, fl), mean(F[i], B[i]), diagonal(br, fr)};
            for (int k = 0; k < 8; ++k)
                out[k] += std::abs(s[i] - p[k]);
        }
    }
}

template <int Rows, int Heights>
void sadWindowRef(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int* out)
{
    for (int dy = 0; dy < Heights; ++dy)
        for (int dx = 0; dx < 5; ++dx) {
            int sum = 0;
            for (int r = 0; r < Rows; ++r)
                sum += sadRow(src[r], ref[r + dy] + col + dx - 2);
            out[5 * dy + dx] = sum;
        }
}

void fdctPairRef(int16_t* a, int16_t* b)
{
    fdct_vec(a);
    fdct_vec(b);
}

int quantNonIntraRef(const int16_t* c, int16_t* l, const int16_t* step, const int16_t* limit)
{
    int any = 0;
    for (int i = 0; i < 64; ++i) {
        const int a = c[i] == -32768 ? 32767 : std::abs(int(c[i]));
        const int L = std::min<int>((a * step[i]) >> 11, limit[i]);
        l[i] = int16_t(c[i] < 0 ? -L : L);
        any |= L;
    }
    return any != 0;
}

void trellisErrorsRef(const int16_t* c, const int16_t* l, const int16_t* W, int q, int intra, int32_t* keep,
                      int32_t* lower, uint8_t* levels)
{
    for (int i = 0; i < 64; ++i)
        trellis_error_at(c, l, W, q, intra != 0, i, keep, lower, levels);
}

void inverseQuantRef(const int16_t* levels, int16_t* out, const int16_t* W, int q, int nonIntra)
{
    for (int i = 0; i < 64; ++i) {
        const int L = levels[i];
        const int m = std::abs(L);
        const int F = nonIntra ? (L ? ((2 * m + 1) * W[i] * q) >> 5 : 0) : (m * W[i] * q) >> 4;
        out[i] = int16_t(L < 0 ? -std::min(F, 2048) : std::min(F, 2047));
    }
}

void quantIntraRef(const int16_t* c, int16_t* l, const int16_t* W, const int16_t* T, const int16_t* limit, int q,
                   int d)
{
    for (int i = 0; i < 64; ++i) {
        const int a = c[i] == -32768 ? 32767 : std::abs(int(c[i]));
        const int N = 16 * a + W[i] * d;
        int L = std::min(32767, int((int64_t(N) * T[i] + 16384) >> 15));
        if (L * q * W[i] > N)
            --L;
        L = std::min<int>(L, limit[i]);
        l[i] = int16_t(c[i] < 0 ? -L : L);
    }
}

const Kernels kPortable = {
    "portable",     fdct_vec,       idct_vec,        sseMbRef,     sadMbLumaRef,     sadBlock<16>,  sadBlock<8>,
    sseBlock<16>,   sseBlock<8>,    sumSq16x8Ref,    interpolate16Ref, sadHpel16Ref, sweepRef<4>,
    sweepRef<2>,    sadDiagonalRef, sadHalfPel8Ref, sadWindowRef<16, 5>, sadWindowRef<8, 3>, fdctPairRef,
    coarse_best_by_sweep<sweepRef<4>>, coarse_best_pair_by<coarse_best_by_sweep<sweepRef<2>>>,
    quantNonIntraRef,
    trellisErrorsRef, inverseQuantRef, quantIntraRef, sseMbBidirectionalRef, predictFrameMbRef, importPlanarRowRef, nullptr,
    window_least_by<sadWindowRef<16, 5>>, half_pel_least_by<sadHalfPel8Ref>,
    nullptr,
    Quantizer::trellis_non_intra_search, Quantizer::trellis_intra_search,
    nullptr,
};

const Kernels& chooseKernels()
{
    const std::vector<const Kernels*> all = available_kernels();
    if (const char* wanted = std::getenv("M2V_KERNELS")) {
        for (const Kernels* k : all)
            if (std::strcmp(k->name, wanted) == 0)
                return *k;
    }
    return *all.back();
}

} // namespace

const Kernels& reference_kernels() { return kPortable; }

std::vector<const Kernels*> available_kernels()
{
    std::vector<const Kernels*> all{&kPortable};
#ifdef M2V_X86_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse2"))
        all.push_back(&sse2_kernels());
    // The AVX2 variant's rate-distortion search is built for lzcnt and popcnt too (every processor with
    // AVX2 has both; lzcnt is bit 5 of leaf 0x80000001's ECX).
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool lzcnt = __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 5));
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && lzcnt)
        all.push_back(&avx2_kernels());
#endif
    return all;
}

const Kernels& choose_kernels() { return chooseKernels(); }

const Kernels* chosen_kernels = &kPortable;

namespace {
[[gnu::constructor]] void chooseKernelsAtLoad() { chosen_kernels = &chooseKernels(); }
} // namespace

} // namespace M2V
