#include "M2V/RateControlCCBR.h"

#include "M2V/Encoder.h"
#include "M2V/Gop.h"
#include "M2V/Picture.h"
#include "M2V/Quantizer.h"
#include "M2V/Sequence.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace M2V {

int estimate_bytes_through_first_picture_start_code(const Sequence& s)
{
    int h = 12;
    if (s.header.intraMatrix && std::memcmp(s.header.intraMatrix, Quantizer::default_intra_quantizer_matrix, 64) != 0)
        h += 64;
    if (s.header.nonIntraMatrix &&
        std::memcmp(s.header.nonIntraMatrix, Quantizer::default_non_intra_quantizer_matrix, 64) != 0)
        h += 64;
    if (s.isMpeg1())
        return h + 12; // GOP header and picture start code
    if (s.settings.videoFormat == kVideoUnspecified)
        return h + 22; // sequence extension too
    return h + (s.display.colourDescription ? 34 : 31); // and the display extension
}

SequenceRC_CCBR::SequenceRC_CCBR(const Sequence& s)
    : SequenceRC_CBR(s, size_t(std::max(1, s.expectedFrames))), planned_frames(s.expectedFrames),
      long_sequence(float(s.expectedFrames) / pic_rate > 5.0f),
      mbControl_(std::make_unique<MacroblockControl>(s.mbWidth * s.mbHeight, s.mbWidth))
{
    if (planned_frames <= 0)
        throw Exception("SequenceRC_CCBR: need sequence length");
    const auto& st = s.settings;
    const int H = estimate_bytes_through_first_picture_start_code(s);
    const int32_t vbv_buffer_size = bufferSize();
    vbv_fullness = int32_t(0.75 * vbv_buffer_size + 0.5);
    if (st.ccbrConstraintLow > 0) {
        const int64_t v = int64_t(double(bit_rate) * (st.ccbrConstraintLow / 90000.0)) + 8 * H;
        if (v <= vbv_buffer_size)
            vbv_fullness = int32_t(v);
    }
    end_fullness = vbv_buffer_size / 2;
    if (st.ccbrConstraintHigh > 0) {
        const int64_t w = int64_t(double(bit_rate) * (st.ccbrConstraintHigh / 90000.0) - bits_per_picture) + 8 * H;
        if (w > 0 && w <= vbv_buffer_size) {
            end_fullness = int32_t(w);
            end_constrained = true;
        }
    }
    const int32_t lower = std::min(end_fullness, int32_t(vbv_fullness));
    if (lower < vbv_low)
        vbv_low = lower / 2;
    const int32_t upper = std::max(end_fullness + int32_t(bits_per_picture), int32_t(vbv_fullness));
    if (upper > vbv_high)
        vbv_high = (upper + vbv_buffer_size) / 2;
    vbvStart_ = vbvEnd_ = vbv_buffer_size > 0 ? double(vbv_fullness) / vbv_buffer_size : 0.0;

    const bool jvc = st.streamType == kJVCHDVElementary || st.streamType == kJVCHDVTransport;
    standard_ratios = !jvc;
    const double factors[2][4] = {{3.18, 1.59, 0.53, 1.59}, {2.4, 1.2, 0.6, 0.8999999999999999}};
    for (int c = 0; c < 4; ++c)
        class_weights[c] = float(int64_t(double(bits_per_picture) * factors[jvc ? 1 : 0][c]));
    if (!long_sequence)
        ccbr_init();
}

SequenceRC_CCBR::~SequenceRC_CCBR() = default;

void SequenceRC_CCBR::ccbr_init()
{
    const int R = planned_frames - sequence_.codedFrames;
    if (R < 1)
        throw Exception("SequenceRC_CCBR: invalid sequence length");
    clips_.clear();
    clips_.reserve(size_t(R / std::max(1, gop_length) + 2));
    plan_low = int32_t(vbv_low);
    plan_high = int32_t(vbv_high);
    seq_frame_info_init();
}

void SequenceRC_CCBR::seq_frame_info_init()
{
    std::fill(std::begin(planned_count), std::end(planned_count), 0);
    const auto& st = sequence_.settings;
    const int F = planned_frames, N = std::max(1, st.gopLength), M = std::max(1, int(st.gopSpacing));
    for (int a = sequence_.codedFrames; a < F;) {
        int count = N;
        if (F < a + N)
            count = F - a;
        if (a + N < F && F < a + 2 * N)
            count = (F - a + 1) / 2;
        const int type = a == 0 && st.gopType == kGopOpen ? kGopClosedBBI : st.gopType;
        seq_frame_info_init_one_gop(count, M, type, a);
        a += count;
    }
}

void SequenceRC_CCBR::seq_frame_info_init_one_gop(int count, int M, int type, int a)
{
    CBRFrameInfo& first = frame_infos[size_t(a) % frame_infos.size()];
    first.pclass = 1;
    first.duration = 1.f / pic_rate;
    ++planned_count[0];
    bool seenP = false;
    int d = type == kGopClosedIBB ? 0 : 1;
    for (int i = a + 1; i < a + count; ++i, ++d) {
        CBRFrameInfo& r = frame_infos[size_t(i) % frame_infos.size()];
        int c;
        if (d % M == 0) {
            c = 2;
            seenP = true;
        } else {
            c = type == kGopClosedBBI && !seenP ? 4 : 3;
        }
        r.pclass = int8_t(c);
        r.duration = 1.f / pic_rate;
        ++planned_count[c - 1];
    }
}

void SequenceRC_CCBR::begin_gop(Gop& gop)
{
    SequenceRC_CBR::begin_gop(gop);
    gop_first = int32_t(gop.pictures.front()->codedNumber);
    if (long_sequence && 2 * pic_rate > float(planned_frames - gop_first)) {
        ccbr_init();
        long_sequence = false;
    }
    if (!long_sequence)
        bit_alloc();
}

bool SequenceRC_CCBR::clip_vbv_simulation(size_t index)
{
    const CBRClipInfo& clip = clips_[index];
    int64_t b = clip.start_fullness;
    for (int i = clip.first; i <= clip.last; ++i) {
        CBRFrameInfo& r = frame_infos[size_t(i)];
        r.planned_fullness = int32_t(b);
        b -= int64_t(std::ceil(r.planned_bits));
        if (b < plan_low)
            return false;
        b += int64_t(float(bit_rate) * r.duration);
        if (b > plan_high && i < planned_frames - 1)
            return false;
    }
    return true;
}

void SequenceRC_CCBR::bit_alloc()
{
    const int F = planned_frames;
    const int k0 = gop_first;
    if (k0 >= F)
        return; // pictures beyond the announced count have no plan
    const int n = F - k0 - 1;
    const double s = k0 == 0 ? n : 0.5 * n;
    double u = vbv_fullness - s * bit_rate / 90000.0;
    double v = n * double(bits_per_picture) + u - end_fullness;
    int local[4];
    std::copy(std::begin(planned_count), std::end(planned_count), local);
    auto share = [&]() {
        const int sum = local[0] + local[1] + local[2] + local[3];
        // Planned classes can run out before the pictures do when markers moved the GOPs.
        const int pictures = std::max(1, sum > 0 ? sum : F - k0);
        return v / pictures;
    };
    double J = share();

    // Too little in the buffer for the average share: the first pictures take less until it suffices.
    int k = k0;
    while (J > u && k < F - 1) {
        vbv_low = plan_low = 0;
        CBRFrameInfo& r = frame_infos[size_t(k)];
        const double amount = 0.8 * std::min(u, double(bits_per_picture));
        r.planned_bits = float(amount);
        u += bit_rate * double(r.duration) - amount;
        if (r.pclass >= 1 && r.pclass <= 4 && local[r.pclass - 1] > 0)
            --local[r.pclass - 1];
        v -= amount;
        J = share();
        ++k;
    }

    // Clips: runs of pictures that begin at I pictures.
    clips_.clear();
    for (int i = k; i < F; ++i) {
        CBRFrameInfo& r = frame_infos[size_t(i)];
        if (i == k || r.pclass == 1)
            clips_.push_back(CBRClipInfo{i, i, 0.f, 0});
        CBRClipInfo& clip = clips_.back();
        r.planned_bits = float(J);
        clip.budget += float(J);
        clip.last = i;
    }
    if (clips_.empty())
        return;
    clips_[0].start_fullness = int32_t(u);

    // Class weights relative to B: measured from the last pictures when there are some.
    float M, N, O;
    const CBRFrameInfo &lI = last_[0], &lP = last_[1], &lB = last_[2];
    if (lI.index >= 1 && lP.index >= 0 && lB.index >= 0) {
        if (lB.complexity > 0) {
            M = std::clamp(lI.complexity / lB.complexity, 4.f, 6.f);
            N = std::clamp(lP.complexity / lB.complexity, 2.f, 4.f);
            O = 1.75f;
        } else if (standard_ratios) {
            M = 6, N = 3, O = 1.75f;
        } else {
            M = 4, N = 2, O = 1.5f;
        }
        if (M <= N)
            M = 2 * N;
    } else {
        M = class_weights[0] / class_weights[2];
        N = class_weights[1] / class_weights[2];
        O = class_weights[3] / class_weights[2];
    }

    for (size_t ci = 0; ci < clips_.size(); ++ci) {
        CBRClipInfo& clip = clips_[ci];
        int nI = 0, nP = 0, nB = 0, nL = 0;
        for (int i = clip.first; i <= clip.last; ++i) {
            switch (frame_infos[size_t(i)].pclass) {
            case 1: ++nI; break;
            case 2: ++nP; break;
            case 4: ++nL; break;
            default: ++nB; break;
            }
        }
        auto plan = [&](float aa, float z, float ac, float g) {
            for (int i = clip.first; i <= clip.last; ++i) {
                CBRFrameInfo& r = frame_infos[size_t(i)];
                const float w = r.pclass == 1 ? aa : r.pclass == 2 ? z : r.pclass == 4 ? ac : 1.f;
                r.planned_bits = w * g;
            }
        };
        float U = M, V = N, W = O;
        float Y = clip.budget / (M * nI + N * nP + O * nL + nB);
        if (M > 0.95f) {
            // The weights nearest to the measured ones that keep the simulated buffer inside its bounds.
            double best = std::numeric_limits<double>::infinity();
            for (float aa = M; aa > 0.95f; aa = float(double(aa) - 0.1))
                for (float z = N; z > 0.95f; z = float(double(z) - 0.1))
                    for (float ac = O; ac > 0.95f; ac = float(double(ac) - 0.1)) {
                        if (!(aa >= z && z >= ac))
                            continue;
                        const float g = clip.budget / (aa * nI + z * nP + ac * nL + nB);
                        const double dist = double(M - aa) * (M - aa) + double(N - z) * (N - z) + double(O - ac) * (O - ac);
                        if (dist >= best)
                            continue;
                        plan(aa, z, ac, g);
                        if (clip_vbv_simulation(ci)) {
                            best = dist;
                            U = aa, V = z, W = ac, Y = g;
                        }
                    }
        }
        plan(U, V, W, Y);
        clip_vbv_simulation(ci);
        if (ci + 1 < clips_.size()) {
            const CBRFrameInfo& last = frame_infos[size_t(clip.last)];
            clips_[ci + 1].start_fullness =
                int32_t(float(float(last.planned_fullness) + float(bit_rate) / pic_rate - last.planned_bits));
        }
    }
}

long SequenceRC_CCBR::start_check_vbv(long bits, float duration) const
{
    long h = (bits + 7) / 8 * 8;
    if (vbv_fullness - h < vbv_low) {
        h = long(vbv_fullness - vbv_low);
    } else {
        const long e = long(float(double(vbv_fullness - h) + double(bit_rate) * duration));
        if (e > vbv_high)
            h += e - long(vbv_high);
    }
    return h;
}

bool SequenceRC_CCBR::online_alloc(int a, float x)
{
    const int F = planned_frames;
    const CBRFrameInfo& cur = frame_infos[size_t(a)];
    const double Rp = double(remaining_budget) - (double(cur.planned_bits) + x);
    if (Rp < 1)
        return false;
    if (a + 1 > F - 1)
        return true;
    double S = 0;
    for (int i = a + 1; i < F; ++i)
        S += frame_infos[size_t(i)].planned_bits;
    if (S <= 0)
        return false;
    for (int run = 0; run < 2; ++run) {
        double d = vbv_fullness - (double(cur.planned_bits) + x) + double(bit_rate) * cur.duration;
        for (int i = a + 1; i < F; ++i) {
            CBRFrameInfo& r = frame_infos[size_t(i)];
            const float e = float(double(r.planned_bits) * Rp / S);
            if (d - e < vbv_low)
                return false;
            d = d - e + double(bit_rate) * r.duration;
            if (d > vbv_high)
                return false;
            if (run == 1)
                r.planned_bits = e;
        }
    }
    return true;
}

void SequenceRC_CCBR::set_pict(Picture& picture)
{
    const int F = planned_frames;
    const int a = int(picture.codedNumber);
    CBRFrameInfo& r = frame_infos[size_t(a)];
    const double m = F - a - 1;
    remaining_budget = float(vbv_fullness - end_fullness + m * bits_per_picture - m * 0.5 * bit_rate / 90000.0);
    const float t = r.planned_bits;
    float t2 = t;
    if (r.scene_change)
        t2 = picture_class == 2 ? 1.25f * t : 1.15f * t;
    const long h = start_check_vbv(long(t2), r.duration);
    if (online_alloc(a, float(h) - t))
        r.planned_bits = float(h);
    if (a == F - 1 && end_constrained && r.planned_bits > remaining_budget) {
        r.planned_bits = remaining_budget;
        target_bits = remaining_budget;
    }
}

float SequenceRC_CCBR::init_pict_get_quant(Picture& picture)
{
    CBRFrameInfo& r = record(picture.codedNumber);
    target_bits = r.planned_bits;
    vbv_violation = int32_t(target_bits);
    return finish_quant(predict_quant(r, target_bits));
}

float SequenceRC_CCBR::begin_picture(Picture& picture)
{
    mbControl_->begin_attempt();
    if (long_sequence)
        return SequenceRC_CBR::begin_picture(picture);
    const int F = planned_frames;
    const int a = int(picture.codedNumber);
    float q;
    if (picture.retries == 0) {
        CBRFrameInfo& r = init_pict(picture);
        if (a >= F - 1) {
            // The last picture may use the whole buffer; the end target is met by stuffing.
            vbv_low = 0;
            vbv_high = size_;
        }
        if (a < F)
            set_pict(picture);
        else
            r.planned_bits = bits_per_picture; // beyond the announced count: a plain share
        q = init_pict_get_quant(picture);
        retry_quant = q;
    } else {
        if (a < F - 1)
            set_pict(picture);
        q = retry_quant;
    }
    set_scale(picture, q);
    mbControl_->setup(vbv_violation, picture.codingType == kPictureI, picture.headerBytes, picture.qScaleType != 0, q,
                      picture.retries == 0);
    return q;
}

int SequenceRC_CCBR::begin_macroblock(const Picture& picture, int mbIndex, int meanActivity, int activity)
{
    if (long_sequence)
        return SequenceRC_CBR::begin_macroblock(picture, mbIndex, meanActivity, activity);
    return mbControl_->begin_macroblock(mbIndex, picture.quant, picture.qScaleType != 0, meanActivity, activity);
}

void SequenceRC_CCBR::end_macroblock(const Picture&, int mbIndex, int bits, int coefficientBits, int quant)
{
    mbControl_->end_macroblock(mbIndex, bits, coefficientBits, quant);
}

bool SequenceRC_CCBR::end_picture_check(Picture& picture, int& stuffingBits)
{
    const int64_t B = int64_t(picture.codedBytes) * 8;
    picture.complexity = int(std::min<int64_t>(mbControl_->pictureComplexity(), std::numeric_limits<int>::max()));
    picture.overheadBits = int(mbControl_->pictureOverhead());
    if (!long_sequence && mbControl_->decide(long(B), picture.meanQuant, vbv_violation, tolerance_mode)) {
        stuffingBits = 0;
        return true;
    }
    if (SequenceRC_CBR::end_picture_check(picture, stuffingBits)) {
        if (mbControl_->doubleRetryQuant() || int(picture.meanQuant + 0.5f) > 2 * retry_quant)
            retry_quant *= 2;
        mbControl_->setAttempt(0);
        return true;
    }
    if (int(picture.codedNumber) == planned_frames - 1 && end_constrained && vbv_fullness - B > end_fullness)
        stuffingBits = stuffing_bits = int(vbv_fullness - B - end_fullness);
    return false;
}

void SequenceRC_CCBR::end_picture_commit(Picture& picture)
{
    SequenceRC_CBR::end_picture_commit(picture);
    if (long_sequence)
        return;
    int& count = planned_count[picture_class - 1];
    if (count > 0)
        --count;
    const int64_t B = int64_t(picture.codedBytes) * 8;
    tolerance_mode = int64_t(picture.codedNumber) > int64_t(planned_frames) - gop_pictures - 1
                         ? -1
                         : int32_t(int64_t(target_bits) - B);
}

} // namespace M2V
