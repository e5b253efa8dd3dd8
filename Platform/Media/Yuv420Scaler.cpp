#include "Media/Yuv420Scaler.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define YUV420_SCALER_X86 1
#endif

namespace Platform {

namespace {

constexpr int kAcrossOne = 1 << 14; // libswscale's coefficient units across
constexpr int kDownOne = 1 << 12;   // and down, for 8-bit output
constexpr int kSpacing = 32;        // between the impulses that read a filter
constexpr int kWidest = 24;         // the widest window read that way

// One direction of one plane: for each output, the first source sample of its window and the window's
// `taps` coefficients.
struct Axis {
    int taps = 0;
    std::vector<int> start;
    std::vector<int16_t> coefficients; // taps per output

    const int16_t* of(int output) const { return coefficients.data() + std::size_t(output) * std::size_t(taps); }
};

struct ScaleContext {
    SwsContext* context = nullptr;
    ScaleContext(int sourceWidth, int sourceHeight, AVPixelFormat from, int width, int height, AVPixelFormat to)
        : context(sws_getContext(sourceWidth, sourceHeight, from, width, height, to, SWS_BICUBIC, nullptr, nullptr,
                                 nullptr))
    {
    }
    ~ScaleContext() { sws_freeContext(context); }
    ScaleContext(const ScaleContext&) = delete;
    ScaleContext& operator=(const ScaleContext&) = delete;
};

// Reads libswscale's filters of one direction, for the luma (axes[0]) and the chroma (axes[1]). The other
// direction keeps its size (a filter of one tap) and the output has 16-bit samples: a plane of 128 with
// every 32nd sample across (or line down) raised by 64 (by 16 down) comes out as 32768 plus each output's
// coefficient for the raised sample in its window, exactly. A window holds one raised sample at most, the
// one nearest its centre.
bool readFilters(bool across, int sourceWidth, int sourceHeight, int width, int height, Axis axes[2])
{
    const int inWidth = across ? sourceWidth : 2 * kSpacing, inHeight = across ? 8 : sourceHeight;
    const int outWidth = across ? width : 2 * kSpacing, outHeight = across ? 8 : height;
    ScaleContext scaler(inWidth, inHeight, AV_PIX_FMT_YUV420P, outWidth, outHeight, AV_PIX_FMT_YUV420P16LE);
    if (!scaler.context)
        return false;
    const int inChromaWidth = (inWidth + 1) / 2, inChromaHeight = (inHeight + 1) / 2;
    const int outChromaWidth = (outWidth + 1) / 2, outChromaHeight = (outHeight + 1) / 2;
    std::vector<uint8_t> in[3] = {std::vector<uint8_t>(std::size_t(inWidth) * std::size_t(inHeight)),
                                  std::vector<uint8_t>(std::size_t(inChromaWidth) * std::size_t(inChromaHeight)),
                                  std::vector<uint8_t>(std::size_t(inChromaWidth) * std::size_t(inChromaHeight))};
    std::vector<uint16_t> out[3] = {
        std::vector<uint16_t>(std::size_t(outWidth) * std::size_t(outHeight)),
        std::vector<uint16_t>(std::size_t(outChromaWidth) * std::size_t(outChromaHeight)),
        std::vector<uint16_t>(std::size_t(outChromaWidth) * std::size_t(outChromaHeight))};
    const int raise = across ? 64 : 16;
    std::vector<std::map<int, int>> weights[2];
    int sourceLength[2], length[2];
    for (int plane = 0; plane < 2; ++plane) {
        sourceLength[plane] = across ? (plane ? inChromaWidth : inWidth) : (plane ? inChromaHeight : inHeight);
        length[plane] = across ? (plane ? outChromaWidth : outWidth) : (plane ? outChromaHeight : outHeight);
        weights[plane].resize(std::size_t(length[plane]));
    }
    for (int phase = 0; phase < kSpacing; ++phase) {
        for (int plane = 0; plane < 3; ++plane) {
            std::vector<uint8_t>& samples = in[plane];
            std::fill(samples.begin(), samples.end(), uint8_t(128));
            const int w = plane ? inChromaWidth : inWidth, h = plane ? inChromaHeight : inHeight;
            for (int j = phase; j < (across ? w : h); j += kSpacing) {
                if (across)
                    for (int y = 0; y < h; ++y)
                        samples[std::size_t(y) * std::size_t(w) + std::size_t(j)] = uint8_t(128 + raise);
                else
                    std::fill_n(samples.begin() + std::ptrdiff_t(j) * w, w, uint8_t(128 + raise));
            }
        }
        const uint8_t* source[3] = {in[0].data(), in[1].data(), in[2].data()};
        const int sourceStrides[3] = {inWidth, inChromaWidth, inChromaWidth};
        uint8_t* destination[3] = {reinterpret_cast<uint8_t*>(out[0].data()), reinterpret_cast<uint8_t*>(out[1].data()),
                                   reinterpret_cast<uint8_t*>(out[2].data())};
        const int destinationStrides[3] = {2 * outWidth, 2 * outChromaWidth, 2 * outChromaWidth};
        if (sws_scale(scaler.context, source, sourceStrides, 0, inHeight, destination, destinationStrides) != outHeight)
            return false;
        for (int plane = 0; plane < 2; ++plane) {
            const double ratio = double(sourceLength[plane]) / length[plane];
            const int rowLength = plane ? outChromaWidth : outWidth;
            for (int i = 0; i < length[plane]; ++i) {
                const int value = out[plane][across ? std::size_t(i) : std::size_t(i) * std::size_t(rowLength)];
                if (value == 32768)
                    continue;
                const double centre = (i + 0.5) * ratio - 0.5;
                const int j = phase + kSpacing * int(std::lround((centre - phase) / kSpacing));
                if (j < 0 || j >= sourceLength[plane])
                    return false;
                weights[plane][std::size_t(i)][j] = value - 32768;
            }
        }
    }
    const int one = across ? kAcrossOne : kDownOne;
    for (int plane = 0; plane < 2; ++plane) {
        Axis& axis = axes[plane];
        axis = Axis();
        for (const auto& window : weights[plane]) {
            int sum = 0;
            for (const auto& [j, c] : window)
                sum += c;
            if (sum != one)
                return false;
            axis.taps = std::max(axis.taps, window.rbegin()->first - window.begin()->first + 1);
        }
        if (axis.taps > kWidest || axis.taps > sourceLength[plane])
            return false;
        axis.start.resize(std::size_t(length[plane]));
        axis.coefficients.assign(std::size_t(length[plane]) * std::size_t(axis.taps), 0);
        for (int i = 0; i < length[plane]; ++i) {
            const auto& window = weights[plane][std::size_t(i)];
            const int first = std::min(window.begin()->first, sourceLength[plane] - axis.taps);
            axis.start[std::size_t(i)] = first;
            for (const auto& [j, c] : window)
                axis.coefficients[std::size_t(i) * std::size_t(axis.taps) + std::size_t(j - first)] = int16_t(c);
        }
    }
    return true;
}

// Storage on 32-byte boundaries, for aligned vector loads.
template <typename T>
struct AlignedAllocator {
    using value_type = T;
    AlignedAllocator() = default;
    template <typename U>
    AlignedAllocator(const AlignedAllocator<U>&)
    {
    }
    T* allocate(std::size_t n)
    {
        void* p = std::aligned_alloc(32, (n * sizeof(T) + 31) / 32 * 32);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <typename U>
    bool operator==(const AlignedAllocator<U>&) const
    {
        return true;
    }
};

#if YUV420_SCALER_X86

// The exact form down, which libswscale uses for the picture's last lines: the 32-bit sum from a half,
// cut to the sample.
void downExact(const int16_t* const* rows, const int16_t* c, int taps, uint8_t* out, int width)
{
    for (int x = 0; x < width; ++x) {
        int sum = 1 << 18;
        for (int t = 0; t < taps; ++t)
            sum += rows[t][x] * c[t];
        out[x] = uint8_t(std::clamp(sum >> 19, 0, 255));
    }
}

// The vector form across. Eight outputs make a record, and a register holds its outputs in two halves.
// Where neighbouring outputs' windows overlap enough, four of them share one 16-byte window of the row for
// every eight coefficients (a quad in each half of one register); where they do not (a plane shrunk to
// under about a third), two do (a pair of outputs in each half of two registers, "duos"). A shuffle lays
// samples of the window side by side as 16-bit values and a multiply-add takes them by their coefficients,
// so that each 32-bit lane sums one output (quads) or half of one (duos, whose halves one horizontal add
// joins). The last record overlaps the one before where the outputs do not fill whole records.
struct AcrossPlan {
    int chunks = 0;          // eight coefficients each
    int group = 4;           // outputs sharing a window: 4 (quads) or 2 (duos)
    int pairs = 4;           // quads of one chunk: the coefficient pairs that hold any real coefficient
    bool shared = false;     // quads: both halves of a record read one window (the first half's)
    int records = 0;         // eight outputs each
    int lastFirst = 0;       // the last record's first output (the others' is eight times their index)
    std::size_t headBytes = 0, recordBytes = 0;
    // A record: a head with each chunk's windows (the first sample of each half's 16 bytes, two for quads,
    // four for duos), then for each chunk 256 bytes of 32-byte shuffles and rows of 16 coefficients: quads
    // four shuffles then four rows; duos, for each of their two registers, two shuffles then two rows.
    std::vector<uint8_t, AlignedAllocator<uint8_t>> bytes;
    bool complete = false;   // every output is in a record
};

AcrossPlan makeAcrossPlan(const Axis& axis, int source, int group, bool shared = false)
{
    AcrossPlan plan;
    plan.group = group;
    plan.shared = shared && group == 4;
    plan.chunks = (axis.taps + 7) / 8;
    // (A quad's outputs of up to four taps, an enlarging bicubic's, have nothing in the last two pairs.)
    plan.pairs = group == 4 && plan.chunks == 1 ? (axis.taps + 1) / 2 : 4;
    const int registers = 4 / group;   // per record
    const int steps = group;           // multiply-adds per register and chunk
    const int lanesPerOutput = 4 / group;
    plan.headBytes = (std::size_t(plan.chunks) * std::size_t(registers) * 2 * sizeof(int) + 31) / 32 * 32;
    plan.recordBytes = plan.headBytes + std::size_t(plan.chunks) * 256;
    const int outputs = int(axis.start.size());
    if (outputs < 8 || source < 16)
        return plan;
    plan.records = (outputs + 7) / 8;
    plan.lastFirst = outputs - 8;
    plan.bytes.assign(plan.recordBytes * std::size_t(plan.records), 0);
    for (int r = 0; r < plan.records; ++r) {
        const int first = std::min(8 * r, plan.lastFirst);
        uint8_t* record = plan.bytes.data() + plan.recordBytes * std::size_t(r);
        auto* windows = reinterpret_cast<int*>(record);
        for (int chunk = 0; chunk < plan.chunks; ++chunk) {
            // The chunk's samples of each output: its real coefficients' (the rest are zero).
            const int reach = std::min(7, axis.taps - 1 - 8 * chunk);
            for (int reg = 0; reg < registers; ++reg) {
                uint8_t* shuffles = record + plan.headBytes + 256 * std::size_t(chunk) + 128 * std::size_t(reg);
                auto* coefficients = reinterpret_cast<int16_t*>(shuffles + 32 * steps);
                for (int half = 0; half < 2; ++half) {
                    // Quads: the half's four outputs; duos: the register's two of the half's four.
                    const int base = first + 4 * half + group * reg;
                    // The window starts at the group's first sample (a shared one at the record's), or ends
                    // at the row's end.
                    const int window =
                        std::min(axis.start[std::size_t(plan.shared ? first : base)] + 8 * chunk, source - 16);
                    windows[(chunk * registers + reg) * 2 + half] = window;
                    for (int lane = 0; lane < 4; ++lane) {
                        const int output = base + lane / lanesPerOutput;
                        const int offset = axis.start[std::size_t(output)] + 8 * chunk - window;
                        if (offset < 0 || offset + reach > 15)
                            return plan;
                        const int16_t* c = axis.of(output);
                        for (int m = 0; m < steps; ++m) {
                            const int pair = m * lanesPerOutput + lane % lanesPerOutput;
                            for (int b = 0; b < 2; ++b) {
                                const int tap = 8 * chunk + 2 * pair + b;
                                const bool real = tap < axis.taps;
                                const int at = 32 * m + 16 * half + 4 * lane + 2 * b;
                                shuffles[at] = real ? uint8_t(offset + 2 * pair + b) : uint8_t(0x80);
                                shuffles[at + 1] = 0x80;
                                coefficients[at / 2] = real ? c[tap] : int16_t(0);
                            }
                        }
                    }
                }
            }
        }
    }
    plan.complete = true;
    return plan;
}

template <bool Shared = false>
__attribute__((target("avx2"))) inline __m256i windows(const uint8_t* row, const int* window)
{
    if constexpr (Shared)
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + window[0])));
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + window[0]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + window[1])), 1);
}

// One record's eight sums (in order), cut to 7 fractional bits. Quads of Pairs 2 take only the first two
// pairs of their chunk (the others' coefficients are all zero, and so would be their products); Shared
// quads read one window into both halves.
template <int Chunks, int Group, int Pairs = 4, bool Shared = false>
__attribute__((target("avx2"))) inline __m256i acrossRecord(const uint8_t* row, const uint8_t* record, int chunks,
                                                           std::size_t headBytes)
{
    const int* window = reinterpret_cast<const int*>(record);
    const __m256i* v = reinterpret_cast<const __m256i*>(record + headBytes);
    if constexpr (Group == 4) {
        __m256i sum = _mm256_setzero_si256();
        for (int chunk = 0; chunk < (Chunks ? Chunks : chunks); ++chunk, window += 2, v += 8) {
            const __m256i w = windows<Shared>(row, window);
            const __m256i p0 = _mm256_madd_epi16(_mm256_shuffle_epi8(w, v[0]), v[4]);
            const __m256i p1 = _mm256_madd_epi16(_mm256_shuffle_epi8(w, v[1]), v[5]);
            if constexpr (Pairs == 2) {
                sum = _mm256_add_epi32(sum, _mm256_add_epi32(p0, p1));
            } else {
                const __m256i p2 = _mm256_madd_epi16(_mm256_shuffle_epi8(w, v[2]), v[6]);
                const __m256i p3 = _mm256_madd_epi16(_mm256_shuffle_epi8(w, v[3]), v[7]);
                sum = _mm256_add_epi32(sum, _mm256_add_epi32(_mm256_add_epi32(p0, p1), _mm256_add_epi32(p2, p3)));
            }
        }
        return _mm256_srai_epi32(sum, 7);
    } else {
        __m256i x = _mm256_setzero_si256(), y = _mm256_setzero_si256();
        for (int chunk = 0; chunk < (Chunks ? Chunks : chunks); ++chunk, window += 4, v += 8) {
            const __m256i wx = windows(row, window), wy = windows(row, window + 2);
            x = _mm256_add_epi32(x, _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(wx, v[0]), v[2]),
                                                     _mm256_madd_epi16(_mm256_shuffle_epi8(wx, v[1]), v[3])));
            y = _mm256_add_epi32(y, _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(wy, v[4]), v[6]),
                                                     _mm256_madd_epi16(_mm256_shuffle_epi8(wy, v[5]), v[7])));
        }
        // Each lane pair holds one output's two halves: x the first two of each half's four, y the others.
        return _mm256_srai_epi32(_mm256_hadd_epi32(x, y), 7);
    }
}

template <int Chunks, int Group, int Pairs = 4, bool Shared = false>
__attribute__((target("avx2"))) void acrossAvx2(const uint8_t* row, int16_t* out, const AcrossPlan& plan)
{
    const int chunks = plan.chunks;
    const std::size_t head = plan.headBytes;
    const std::size_t bytes = plan.recordBytes;
    const uint8_t* record = plan.bytes.data();
    // Records two at a time into one 32-byte store, while they are side by side.
    const int together = plan.lastFirst == 8 * (plan.records - 1) ? plan.records : plan.records - 1;
    const int doubled = together / 2 * 2;
    for (const uint8_t* const end = record + bytes * std::size_t(doubled); record != end;
         record += 2 * bytes, out += 16) {
        const __m256i a = acrossRecord<Chunks, Group, Pairs, Shared>(row, record, chunks, head);
        const __m256i b = acrossRecord<Chunks, Group, Pairs, Shared>(row, record + bytes, chunks, head);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8));
    }
    for (int r = doubled; r < plan.records; ++r, record += bytes) {
        const __m256i a = acrossRecord<Chunks, Group, Pairs, Shared>(row, record, chunks, head);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, a), 0x08);
        const int first = std::min(8 * r, plan.lastFirst);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (first - 8 * r)), _mm256_castsi256_si128(packed));
        out += 8;
    }
}

using AcrossKernel = void (*)(const uint8_t*, int16_t*, const AcrossPlan&);

AcrossKernel acrossKernel(int chunks, int group, int pairs, bool shared)
{
    if (group == 4)
        switch (chunks) {
        case 1:
            if (pairs <= 2)
                return shared ? acrossAvx2<1, 4, 2, true> : acrossAvx2<1, 4, 2>;
            return acrossAvx2<1, 4>;
        case 2: return acrossAvx2<2, 4>;
        default: return acrossAvx2<0, 4>;
        }
    switch (chunks) {
    case 1: return acrossAvx2<1, 2>;
    case 2: return acrossAvx2<2, 2>;
    case 3: return acrossAvx2<3, 2>;
    default: return acrossAvx2<0, 2>;
    }
}

// Rows down as libswscale's vector form does them: 16-bit products (the high halves, so each one cut)
// summed with wrapping from a start that stands for the half and the cuts, the sum cut by 3 bits to the
// sample; 32 samples a step, the last step overlapping the one before where the row does not fill whole
// steps (so the row must be at least 32 samples wide).
template <int Taps>
__attribute__((target("avx2"))) void downAvx2(const int16_t* const* rows, const int16_t* c, int taps, int16_t start,
                                             uint8_t* out, int width)
{
    constexpr int kMost = kWidest;
    const int n = Taps ? Taps : taps;
    const int16_t* r[kMost];
    __m256i k[kMost];
    for (int t = 0; t < n; ++t) {
        r[t] = rows[t];
        k[t] = _mm256_set1_epi16(c[t]);
    }
    const __m256i first = _mm256_set1_epi16(start);
    for (int x = 0;; x += 32) {
        if (x + 32 > width)
            x = width - 32;
        __m256i s0 = first, s1 = first;
        for (int t = 0; t < n; ++t) {
            s0 = _mm256_add_epi16(
                s0, _mm256_mulhi_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r[t] + x)), k[t]));
            s1 = _mm256_add_epi16(
                s1, _mm256_mulhi_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r[t] + x + 16)), k[t]));
        }
        s0 = _mm256_srai_epi16(s0, 3);
        s1 = _mm256_srai_epi16(s1, 3);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(s0, s1), 0xD8));
        if (x + 32 >= width)
            break;
    }
}

using DownKernel = void (*)(const int16_t* const*, const int16_t*, int, int16_t, uint8_t*, int);

DownKernel downKernel(int taps)
{
    switch (taps) {
    case 1: return downAvx2<1>;
    case 2: return downAvx2<2>;
    case 3: return downAvx2<3>;
    case 4: return downAvx2<4>;
    case 5: return downAvx2<5>;
    case 6: return downAvx2<6>;
    case 7: return downAvx2<7>;
    case 8: return downAvx2<8>;
    case 9: return downAvx2<9>;
    case 10: return downAvx2<10>;
    default: return downAvx2<0>;
    }
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

// One plane's scaling.
struct PlaneScaling {
    int width = 0, height = 0;
    Axis across, down;
    AcrossPlan plan;
    AcrossKernel acrossVectors = nullptr;
    DownKernel downVectors = nullptr;
    int16_t start = 0;  // the sums' start down
    int exactLines = 0; // the last lines, summed exactly
    // Rows filtered across, a slot for each coefficient down; a slot holds the source row whose index
    // modulo the slots is its own.
    std::ptrdiff_t rowStride = 0;
    int16_t* rows = nullptr;
    std::vector<int> rowInSlot;
    std::vector<const int16_t*> window;

    PlaneScaling() = default;
    PlaneScaling(const PlaneScaling&) = delete;
    PlaneScaling& operator=(const PlaneScaling&) = delete;
    ~PlaneScaling() { std::free(rows); }

    bool prepare(int sourceWidth, int w, int h, Axis a, Axis b, int lastLines)
    {
        width = w;
        height = h;
        across = std::move(a);
        down = std::move(b);
        exactLines = std::min(lastLines, h);
        if (width < 32 || down.taps > kWidest)
            return false;
        // Where a plane is enlarged, each record's eight outputs read within one window of 16 samples.
        plan = makeAcrossPlan(across, sourceWidth, 4, true);
        if (!plan.complete || plan.pairs > 2)
            plan = makeAcrossPlan(across, sourceWidth, 4);
        if (!plan.complete)
            plan = makeAcrossPlan(across, sourceWidth, 2);
        if (!plan.complete)
            return false;
        acrossVectors = acrossKernel(plan.chunks, plan.group, plan.pairs, plan.shared);
        downVectors = downKernel(down.taps);
        rowStride = (std::ptrdiff_t(width) + 15) / 16 * 16;
        const std::size_t bytes = std::size_t(rowStride) * sizeof(int16_t) * std::size_t(down.taps);
        rows = static_cast<int16_t*>(std::aligned_alloc(32, bytes));
        if (!rows)
            return false;
        std::memset(rows, 0, bytes);
        rowInSlot.assign(std::size_t(down.taps), -1);
        window.assign(std::size_t(down.taps), nullptr);
        return true;
    }

    void scale(const uint8_t* source, std::ptrdiff_t sourceStride, uint8_t* destination,
               std::ptrdiff_t destinationStride)
    {
        const int taps = down.taps;
        std::fill(rowInSlot.begin(), rowInSlot.end(), -1);
        for (int y = 0; y < height; ++y) {
            const int first = down.start[std::size_t(y)];
            for (int t = 0; t < taps; ++t) {
                const int sourceRow = first + t;
                const int slot = sourceRow % taps;
                int16_t* row = rows + rowStride * slot;
                if (rowInSlot[std::size_t(slot)] != sourceRow) {
                    acrossVectors(source + sourceStride * sourceRow, row, plan);
                    rowInSlot[std::size_t(slot)] = sourceRow;
                }
                window[std::size_t(t)] = row;
            }
            uint8_t* out = destination + destinationStride * y;
            if (y >= height - exactLines)
                downExact(window.data(), down.of(y), taps, out, width);
            else
                downVectors(window.data(), down.of(y), taps, start, out, width);
        }
    }
};

#else

bool haveAvx2() { return false; }

struct PlaneScaling {
    bool prepare(int, int, int, Axis, Axis, int) { return false; }
    void scale(const uint8_t*, std::ptrdiff_t, uint8_t*, std::ptrdiff_t) {}
    int16_t start = 0;
    Axis down;
};

#endif

bool samePlanes(const uint8_t* a, const uint8_t* b, std::ptrdiff_t stride, int width, int height)
{
    for (int y = 0; y < height; ++y, a += stride, b += stride)
        if (std::memcmp(a, b, std::size_t(width)) != 0)
            return false;
    return true;
}

} // namespace

struct Yuv420Scaler::Impl {
    PlaneScaling luma, chroma; // the chroma's for both its planes
};

Yuv420Scaler::Yuv420Scaler(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Yuv420Scaler::~Yuv420Scaler() = default;

std::unique_ptr<Yuv420Scaler> Yuv420Scaler::make(int sourceWidth, int sourceHeight, int width, int height)
{
    if (!haveAvx2() || sourceWidth < 16 || sourceHeight < 2 || width < 64 || height < 4 || width % 2 || height % 2)
        return nullptr;
    Axis across[2], down[2];
    if (!readFilters(true, sourceWidth, sourceHeight, width, height, across)
        || !readFilters(false, sourceWidth, sourceHeight, width, height, down))
        return nullptr;
    auto d = std::make_unique<Impl>();
    const int chromaWidth = (sourceWidth + 1) / 2, chromaHeight = (sourceHeight + 1) / 2;
    // libswscale sums its last two output lines exactly, and the chroma line made with the first of them.
    if (!d->luma.prepare(sourceWidth, width, height, std::move(across[0]), std::move(down[0]), 2)
        || !d->chroma.prepare(chromaWidth, width / 2, height / 2, std::move(across[1]), std::move(down[1]), 1))
        return nullptr;

    // The probe: noise, which leaves no sum unexercised, scaled both ways.
    std::vector<uint8_t> picture(std::size_t(sourceWidth) * std::size_t(sourceHeight)
                                 + 2 * std::size_t(chromaWidth) * std::size_t(chromaHeight));
    uint32_t seed = 0x2545F491u;
    for (uint8_t& sample : picture) {
        seed = seed * 1664525u + 1013904223u;
        sample = uint8_t(seed >> 24);
    }
    const uint8_t* source[3] = {picture.data(), picture.data() + std::size_t(sourceWidth) * std::size_t(sourceHeight),
                                nullptr};
    source[2] = source[1] + std::size_t(chromaWidth) * std::size_t(chromaHeight);
    const int sourceStrides[3] = {sourceWidth, chromaWidth, chromaWidth};
    // Rows on 32-byte boundaries, as a decoder's or an encoder's frames have them (libswscale may take
    // another path for rows that are not).
    const int strides[3] = {(width + 31) / 32 * 32, (width / 2 + 31) / 32 * 32, (width / 2 + 31) / 32 * 32};
    const std::size_t lumaBytes = std::size_t(strides[0]) * std::size_t(height);
    const std::size_t chromaBytes = std::size_t(strides[1]) * std::size_t(height / 2);
    std::vector<uint8_t, AlignedAllocator<uint8_t>> reference(lumaBytes + 2 * chromaBytes), ours(reference.size());
    uint8_t* expected[3] = {reference.data(), reference.data() + lumaBytes, reference.data() + lumaBytes + chromaBytes};
    {
        ScaleContext scaler(sourceWidth, sourceHeight, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_YUV420P);
        if (!scaler.context
            || sws_scale(scaler.context, source, sourceStrides, 0, sourceHeight, expected, strides) != height)
            return nullptr;
    }
    // The sums' start down: the half and libswscale's allowance for the cut products, found by the probe
    // (the form it takes is tried first); the chroma's must give both its planes.
    auto matches = [&](PlaneScaling& plane, int p) {
        uint8_t* out = ours.data() + (expected[p] - reference.data());
        plane.scale(source[p], sourceStrides[p], out, strides[p]);
        return samePlanes(out, expected[p], strides[p], p ? width / 2 : width, p ? height / 2 : height);
    };
    for (PlaneScaling* plane : {&d->luma, &d->chroma}) {
        const bool chroma = plane == &d->chroma;
        const int formula = (64 + 8 * (plane->down.taps - 1)) >> 4;
        bool found = false;
        for (int i = -1; i < 32 && !found; ++i) {
            if (i == formula)
                continue;
            plane->start = int16_t(i < 0 ? formula : i);
            found = chroma ? matches(*plane, 1) && matches(*plane, 2) : matches(*plane, 0);
        }
        if (!found)
            return nullptr;
    }
    return std::unique_ptr<Yuv420Scaler>(new Yuv420Scaler(std::move(d)));
}

void Yuv420Scaler::scale(const uint8_t* const source[3], const std::ptrdiff_t sourceStrides[3],
                         uint8_t* const destination[3], const std::ptrdiff_t destinationStrides[3])
{
    d->luma.scale(source[0], sourceStrides[0], destination[0], destinationStrides[0]);
    d->chroma.scale(source[1], sourceStrides[1], destination[1], destinationStrides[1]);
    d->chroma.scale(source[2], sourceStrides[2], destination[2], destinationStrides[2]);
}

} // namespace Platform
