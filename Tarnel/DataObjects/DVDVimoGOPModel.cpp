#include "DataObjects/DVDVimoGOPModel.h"

#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"

#include <algorithm>

namespace {

// Decode position → temporal reference of a full GOP.
constexpr uint16_t NTSC_FNUMBERS[15] = {0, 3, 1, 2, 6, 4, 5, 9, 7, 8, 12, 10, 11, 14, 13};
constexpr uint16_t PAL_FNUMBERS[12] = {0, 3, 1, 2, 6, 4, 5, 9, 7, 8, 11, 10};
// Display position → decode position of a full GOP.
constexpr uint16_t DTS_NUMBERS_NTSC[15] = {0, 2, 3, 1, 5, 6, 4, 8, 9, 7, 11, 12, 10, 14, 13};
constexpr uint16_t DTS_NUMBERS_PAL[12] = {0, 2, 3, 1, 5, 6, 4, 8, 9, 7, 11, 10};

uint16_t gopLengthOf(bool ntsc) { return ntsc ? 15 : 12; }

// A short GOP of 2, 5, 8, ... pictures ends in a P picture shown last; one of 3, 6, 9, ... ends in
// a P picture then the B picture before it. Full GOPs follow the tables.
bool endsOnP(uint16_t size, bool ntsc) { return size % 3 == 2 && size <= (ntsc ? 14 : 11); }
bool endsOnPB(uint16_t size, bool ntsc) { return size % 3 == 0 && size <= (ntsc ? 12 : 9); }

} // namespace

DVDVimoGOPModel::DVDVimoGOPModel(uint64_t totalFrames, bool ntsc, uint64_t frameTime)
    : m_TotalFrames(totalFrames), m_FrameTime(frameTime ? frameTime : 1), m_StartDelay(3 * m_FrameTime),
      m_GopLength(gopLengthOf(ntsc)), m_NTSC(ntsc)
{
}

DVDVimoGOPModel DVDVimoGOPModel::film(uint64_t pictures, uint64_t discFrameTime, uint16_t gopPictures)
{
    // A film frame lasts 1001 / 24000 s: five fields of 29.97, five frames of 59.94 for two of them.
    constexpr uint64_t kFilmFrameTime = 1126125;
    DVDVimoGOPModel model(pictures, false, kFilmFrameTime);
    model.m_Film = true;
    // GOPs of 12 pictures or fewer follow the 12-picture tables (a reference every third picture).
    model.m_GopLength = std::clamp<uint16_t>(gopPictures, 1, 12);
    // The coded stream runs at the disc's rate (the cadence repeats fields or frames), so it starts
    // three disc frames in, as the encoder's index and any parse of the stream say, not three film frames.
    model.m_StartDelay = 3 * (discFrameTime ? discFrameTime : 1);
    return model;
}

void DVDVimoGOPModel::setMarkerTimes(const std::vector<uint64_t>& markerTimes)
{
    m_MarkerTimes.clear();
    m_MarkerAUIDs.clear();
    m_MarkerGOPIDs.clear();
    uint64_t p = 0, q = 1;
    for (const uint64_t s : markerTimes) {
        // Out of order or past the last frame, a marker cannot start a GOP.
        if (s < p * m_FrameTime)
            continue;
        // A film's marker is where the encoder puts it: the frame whose first field is nearest.
        const uint64_t id = m_Film ? FilmFrameOfNTSCTime(double(s) / 27000000.0)
                                   : p + (s - p * m_FrameTime) / m_FrameTime;
        if (id < p)
            continue;
        if (id >= m_TotalFrames && m_TotalFrames != 0)
            break;
        const uint64_t gops = (id - p + m_GopLength - 1) / m_GopLength;
        m_MarkerTimes.push_back(s);
        m_MarkerAUIDs.push_back(id);
        m_MarkerGOPIDs.push_back(q + gops);
        p = id;
        q += gops;
    }
}

DVDVimoGOPModel::Span DVDVimoGOPModel::spanOf(const std::vector<uint64_t>& keys, uint64_t value,
                                              uint64_t* markerTime) const
{
    Span span{0, 1, m_TotalFrames};
    if (markerTime)
        *markerTime = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] > value) {
            span.end = m_MarkerAUIDs[i];
            break;
        }
        span.first = m_MarkerAUIDs[i];
        span.gopID = m_MarkerGOPIDs[i];
        if (markerTime)
            *markerTime = m_MarkerTimes[i];
    }
    return span;
}

uint64_t DVDVimoGOPModel::differentialAUID(uint64_t a, uint16_t* currentGopSize, uint64_t* baseGOPID) const
{
    const uint64_t g = m_GopLength;
    const Span span = spanOf(m_MarkerAUIDs, a);
    const uint64_t L = span.first, N = std::max(span.end, a + 1);
    uint64_t B = span.gopID;
    const uint64_t d = a - L, n = N - L;
    uint64_t c = g, result = d;
    if (n % g != 0) {
        if (n <= g) {
            c = n;
        } else {
            const uint64_t h = g + n % g, start = N - h;
            if (N - a <= h / 2) {
                c = h / 2;
                B += (start - L) / g + 1;
                result = (a - start - (h + 1) / 2) % g;
            } else if (N - a <= h) {
                c = (h + 1) / 2;
                B += (start - L) / g;
                result = (a - start) % g;
            }
        }
    }
    if (currentGopSize)
        *currentGopSize = uint16_t(c);
    if (baseGOPID)
        *baseGOPID = B;
    return result;
}

void DVDVimoGOPModel::describe(uint64_t a, _VideoAccessUnitDescriptor* desc) const
{
    if (!desc)
        return;
    const uint64_t T = m_FrameTime, g = m_GopLength;
    uint16_t c = 0;
    uint64_t B = 1;
    const uint64_t diff = differentialAUID(a, &c, &B);
    uint16_t k = 0;
    const int32_t type = frameTypeFromAUID(diff, m_GopLength, &k);
    const uint16_t t = temporalReference(k, m_NTSC, c);
    const uint64_t f = a - k;
    const uint64_t gopStart = m_StartDelay + f * T;

    desc->size = 0;
    desc->duration = T;
    desc->numberOfFields = 2;
    desc->FrameType = type;
    desc->auID = a;
    desc->temporalRef = t;
    desc->offset = 0;
    desc->prevOffset = 0;
    desc->picHeaderOffset = 0;
    desc->repeatField = 0;
    desc->tempRefZeroID = f;
    desc->pictureStructure = 3;
    desc->userData = 0;

    desc->pts = gopStart + t * T;
    desc->timeCode = desc->pts;
    desc->dts = m_StartDelay + a * T - T;
    desc->prevDTS = desc->dts - T;
    if (k > 0)
        desc->prevPTS = gopStart + temporalReference(uint16_t(k - 1), m_NTSC, c) * T;
    else
        desc->prevPTS = gopStart >= 2 * T ? gopStart - 2 * T : 0;

    _GOPInfo& gop = desc->gopInfo;
    gop.gopSize = c;
    gop.gopDuration = c * T;
    gop.gopStartPTS = gopStart;
    gop.gopEndPTS = gopStart + c * T;
    gop.gopBitRate = m_BitRate;
    gop.seqHeaderOffset = 0;
    gop.seqHeaderSize = 0;
    gop.gopHeaderOffset = 0;
    gop.prevGOPHeaderOffset = 0;
    gop.seqHeaderID = gop.gopHeaderID = B + (diff - k) / g;
    gop.gopHeaderFirstPicID = f;
}

uint64_t DVDVimoGOPModel::closestAUID(uint64_t s) const
{
    if (m_TotalFrames == 0)
        return 0;
    const uint64_t T = m_FrameTime, g = m_GopLength;
    uint64_t S0 = 0;
    const Span span = spanOf(m_MarkerTimes, s, &S0);
    const uint64_t A0 = span.first, N = span.end;
    const uint64_t e = (s - S0) / T;
    // A marker between frames can leave the last frame before the next marker one short.
    const uint64_t x = std::min(A0 + e, N - 1);
    uint64_t j = (x - A0) % g;
    uint64_t gopStart = A0 + ((x - A0) / g) * g;
    uint64_t c = g;
    const uint64_t n = N - A0, r = n % g;
    if (r != 0) {
        if (n <= g) {
            c = r;
        } else {
            const uint64_t h = g + r;
            if (N - x <= h / 2) {
                c = h / 2;
                gopStart = N - h + (h + 1) / 2;
                j = (x - gopStart) % g;
            } else if (N - x <= h) {
                c = (h + 1) / 2;
                gopStart = N - h;
                j = (x - gopStart) % g;
            }
        }
    }
    return gopStart + decodePosition(uint16_t(j), m_NTSC, uint16_t(c));
}

uint64_t DVDVimoGOPModel::firstAUIDOfGOP(uint64_t G) const
{
    const int64_t g = m_GopLength;
    const Span span = spanOf(m_MarkerGOPIDs, G);
    const int64_t L = int64_t(span.first), N = int64_t(span.end), B = int64_t(span.gopID);
    const int64_t candidate = L + g * (int64_t(G) - B);
    const int64_t r = (N - L) % g;
    if (r == 0 || N - L <= g)
        return uint64_t(std::max<int64_t>(candidate, 0));
    const int64_t h = g + r;
    if (h / 2 >= N - candidate)
        return uint64_t(N - h / 2);
    if (N - candidate > h)
        return uint64_t(std::max<int64_t>(candidate, 0));
    return uint64_t(N - h);
}

uint64_t DVDVimoGOPModel::gopCount() const
{
    if (m_TotalFrames == 0)
        return 0;
    _VideoAccessUnitDescriptor last;
    describe(m_TotalFrames - 1, &last);
    return last.gopInfo.gopHeaderID;
}

int32_t DVDVimoGOPModel::frameTypeFromAUID(uint64_t differentialID, uint16_t gopLength, uint16_t* position)
{
    const uint16_t k = uint16_t(differentialID % std::max<uint16_t>(gopLength, 1));
    if (position)
        *position = k;
    if (k == 0)
        return 1;
    if ((0x2492u >> k) & 1u)
        return 2;
    if ((0x5B6Cu >> k) & 1u)
        return 3;
    return 0;
}

uint16_t DVDVimoGOPModel::temporalReference(uint16_t i, bool ntsc, uint16_t c)
{
    if (i >= c || c > gopLengthOf(ntsc))
        return 0;
    if ((i == c - 1 && endsOnP(c, ntsc)) || (i + 2 == c && endsOnPB(c, ntsc)))
        return uint16_t(c - 1);
    return ntsc ? NTSC_FNUMBERS[i] : PAL_FNUMBERS[i];
}

uint16_t DVDVimoGOPModel::decodePosition(uint16_t j, bool ntsc, uint16_t c)
{
    if (j >= c || c > gopLengthOf(ntsc))
        return 0;
    if (j == c - 1 && endsOnP(c, ntsc))
        return uint16_t(c - 1);
    if (j == c - 1 && endsOnPB(c, ntsc))
        return uint16_t(c - 2);
    return ntsc ? DTS_NUMBERS_NTSC[j] : DTS_NUMBERS_PAL[j];
}
