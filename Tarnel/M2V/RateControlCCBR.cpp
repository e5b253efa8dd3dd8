#include "M2V/RateControlCCBR.h"

#include "M2V/Encoder.h"
#include "M2V/Gop.h"
#include "M2V/Picture.h"
#include "M2V/Quantizer.h"
#include "M2V/Sequence.h"
#include "M2V/SourceBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace M2V {

namespace ccbr {

namespace {

int32_t rounded(double v) { return int32_t(v + 0.5); }

float activity_of(const Picture& picture) { return picture.source ? float(picture.source->stats.mean_activity) : 0.f; }

} // namespace

CBRModel::CBRModel(const Sequence& s, size_t records) : RateControl(s)
{
    const auto& st = s.settings;
    vbv_buffer_size = int32_t(s.header.vbvBufferSize) * 16384;
    vbv_start = rounded(double(vbv_buffer_size) * st.vbvBufferStart);
    gop_length = st.gopLength;
    ref_distance = std::max(1, int(st.gopSpacing));
    bit_rate = int32_t(st.bitRate);
    const float fps = frames_per_second(st.pulldownSource ? st.pulldownSource : st.frameRate);
    pic_rate = fps > 0 ? fps : 29.97f;
    bits_per_picture = float(bit_rate) / pic_rate;
    min_target = bits_per_picture * 0.125f;
    vbv_low = rounded(0.1 * vbv_buffer_size);
    vbv_high = rounded(0.9 * vbv_buffer_size);
    vbv_fullness = rounded(0.8 * vbv_buffer_size);
    frame_infos.assign(std::max<size_t>(1, records), CBRFrameInfo{});
    for (auto& w : weights)
        w[0] = w[1] = 0.5f;
    complexity_est[0] = 24 * bits_per_picture;
    complexity_est[1] = 0.6f * complexity_est[0];
    complexity_est[2] = 0.2f * complexity_est[0];
    complexity_est[3] = 0.5f * complexity_est[0];
    gop_pictures = gop_length;
    retry_quant = 8;
    vbvStart_ = vbvEnd_ = vbv_buffer_size > 0 ? double(vbv_fullness) / vbv_buffer_size : 0.0;
}

void CBRModel::begin_gop(Gop& gop)
{
    has_leading_b = gop.type == kGopClosedBBI;
    gop_pictures = std::max(1, gop.count);
    leading_b_left = gop.backwardOnlyBCount;
    p_left = gop.pCount;
    b_left = gop.bCount - gop.backwardOnlyBCount;
    gop_pic_counter = 0;
    vbvStart_ = vbv_buffer_size > 0 ? double(vbv_fullness) / vbv_buffer_size : 0.0;
}

bool CBRModel::end_gop(Gop&)
{
    vbvEnd_ = vbv_buffer_size > 0 ? double(vbv_fullness) / vbv_buffer_size : 0.0;
    return false;
}

int CBRModel::calc_vbv_delay(const Picture& picture)
{
    const int h = picture.headerBytes;
    if (first_delay)
        exact_delay = std::ceil((double(vbv_fullness) - 8.0 * h - 32) * 90000.0 / bit_rate);
    else
        exact_delay += (picture.vbvDuration - 8.0 * (h + prev_bytes - prev_header_bytes) / bit_rate) * 90000.0;
    first_delay = false;
    const double D = std::floor(exact_delay);
    if (D < 0)
        return 0;
    if (D > 0xFFFF)
        return 0xFFFF;
    vbv_fullness = int32_t(8 * h + 32 + int64_t(double(bit_rate) * exact_delay / 90000.0));
    return int(D);
}

bool CBRModel::all_classes() const { return last_info[0] && last_info[1] && last_info[2] && last_info[3]; }

void CBRModel::set_scale(Picture& picture, float q) const
{
    if (sequence_.settings.quantScaleMode == kQuantAuto && !sequence_.isMpeg1())
        picture.qScaleType = q > 62 ? 1 : 0;
}

CBRFrameInfo& CBRModel::init_pict(Picture& picture)
{
    stuffing_bits = 0;
    fallback_quant = false;
    int c = int(picture.codingType);
    if (!has_leading_b)
        last_info[3] = last_info[2];
    else if (c == kPictureB && gop_pic_counter <= 1)
        c = 4;
    else
        ++gop_pic_counter;
    picture_class = c;
    CBRFrameInfo& r = record(picture.codedNumber);
    r.index = int32_t(picture.codedNumber);
    r.fade = int8_t(picture.fade & 0xFF);
    r.scene_change = picture.sceneChange;
    r.still = picture.still;
    r.pclass = int8_t(c);
    r.activity = activity_of(picture) * 0.25f;
    return r;
}

float CBRModel::begin_picture(Picture& picture)
{
    if (picture.retries >= 1) {
        set_scale(picture, retry_quant);
        return retry_quant;
    }
    CBRFrameInfo& r = init_pict(picture);
    float T = alloc_frame_bits(r, activity_of(picture) * 0.25f);
    target_bits = T;
    if (fallback_quant) {
        static constexpr float kFallback[4] = {8, 10, 16, 12};
        retry_quant = kFallback[picture_class - 1];
        set_scale(picture, retry_quant);
        return retry_quant;
    }
    if (T < min_target)
        T = min_target;
    if (float(vbv_fullness) - T < float(vbv_low))
        T *= vbv_fullness < vbv_low ? 0.8f : 0.9f;
    if (picture.codedNumber > 0) {
        const CBRFrameInfo& prev = record(picture.codedNumber + uint32_t(frame_infos.size()) - 1);
        const float excess = float(vbv_fullness) + float(bit_rate) * prev.duration - T - float(vbv_high);
        if (excess > 0)
            T += 1.2f * excess;
    }
    target_bits = T;
    float q = predict_quant(r, T);

    // Keep the quantiser near the class's running mean, leaning by how full the buffer is.
    const int32_t H = vbv_buffer_size / 2, Q3 = H * 3 / 2, Q1 = H / 2;
    const int32_t F = vbv_fullness;
    const float A = avg_quant[picture_class - 1];
    if (A > 0) {
        switch (picture_class) {
        case 1:
            if (F <= H)
                q = std::max(q, (F > 0 && F < Q1 ? 1.2f : 1.1f) * A);
            else if (F > Q3)
                q = std::min(q, 0.9f * A);
            break;
        case 2:
        case 4:
            if (F <= H)
                q = std::max(q, (F > 0 && F < Q1 ? 1.1f : 1.0f) * A);
            else if (F > Q3)
                q = std::min(q, 0.9f * A);
            break;
        default:
            if (F > H)
                q = std::min(q, (F > Q3 ? 0.8f : 1.0f) * A);
            else if (F > 0 && F < Q1)
                q = std::max(q, 1.1f * A);
            break;
        }
        q = std::clamp(q, 0.5f * A, 1.5f * A);
    }
    // An unusable model (no bits left to target) must not reach the integer conversion.
    if (!std::isfinite(q))
        q = A > 0 ? A : 8.f;
    q = round_quant(q);
    bits_targeted += int64_t(T);
    retry_quant = q;
    set_scale(picture, q);
    return q;
}

float CBRModel::round_quant(float q) const
{
    const int u = std::max(1, int(q + 0.5f));
    if (all_classes() && last_info[0]->index >= 1) {
        const int v = int(last_info[picture_class - 1]->quant + 0.5f);
        if (u <= v / 2) {
            const int m = (u + v) / 2;
            return float(m == u ? v : m);
        }
    }
    return float(u);
}

bool CBRModel::scene_change_in_range(const CBRFrameInfo* last, const CBRFrameInfo* current) const
{
    if (!last || last == current)
        return false;
    const size_t n = frame_infos.size();
    for (size_t i = slot(last); i != slot(current); i = (i + 1) % n)
        if (frame_infos[i].scene_change)
            return true;
    return false;
}

float CBRModel::model_quant(int c, const CBRFrameInfo& current, float T, bool& usable) const
{
    const CBRFrameInfo* last = last_info[c - 1];
    const float O = last ? float(last->overhead_bits) : 0.f;
    usable = last && last->overhead_bits != 0 && float(last->bits - last->overhead_bits) / O >= 0.2f;
    const float X = usable ? weights[c - 1][0] * last->complexity + weights[c - 1][1] * complexity_est[c - 1]
                           : complexity_est[c - 1];
    const float room = T - O;
    return room != 0 ? X / room : -1.f;
}

float CBRModel::predict_quant(const CBRFrameInfo& r, float T)
{
    if (!all_classes())
        return init_pict_first(r, T);
    float b = last_info[0]->quant, d = last_info[1]->quant, c = last_info[2]->quant, e = last_info[3]->quant;
    if (r.still)
        return init_pict_still(r, b, c, d, e);
    if (r.fade)
        return init_pict_fade(r, T, b, c, d, e);
    if (vbv_state <= 2) {
        // A class that came in over its target is predicted coarser, one that came in under finer.
        auto corrected = [](float v, float k, const CBRFrameInfo* rec) {
            const float x = v - k * rec->alloc_error;
            return x < 0 ? v : x;
        };
        b = corrected(b, 4, last_info[0]);
        d = corrected(d, 5, last_info[1]);
        c = corrected(c, 5, last_info[2]);
        e = corrected(e, 5, last_info[3]);
    }
    return init_pict_normal(r, T, b, c, d, e);
}

float CBRModel::init_pict_first(const CBRFrameInfo& r, float T)
{
    float b = last_info[0] ? last_info[0]->quant : 8.f;
    if (b <= 0)
        b = 8;
    float q;
    switch (picture_class) {
    case 1: {
        const float room = T - float(r.overhead_bits);
        q = room > 0 ? std::min(8.f, complexity_est[0] / room) : 8.f;
        break;
    }
    case 2: q = 1.1f * b; break;
    case 3: q = 1.5f * b; break;
    default: q = 1.1f * b; break;
    }
    avg_quant[picture_class - 1] = q;
    return q;
}

float CBRModel::init_pict_still(const CBRFrameInfo&, float b, float c, float d, float e)
{
    switch (picture_class) {
    case 1: return 0.5f * b;
    case 3: return std::max(2 * b, c);
    default: {
        const float r = picture_class == 2 ? d : e;
        float s = 1.5f * b;
        if (1.5f * b < 0.5f * r)
            s = 0.8f * r;
        return s > 1.5f * r ? 1.2f * r : s;
    }
    }
}

float CBRModel::init_pict_normal(const CBRFrameInfo& r, float T, float b, float c, float d, float e)
{
    const int cls = picture_class;
    const CBRFrameInfo* last = last_info[cls - 1];
    bool usable = false;
    const float M = model_quant(cls, r, T, usable);
    const bool U = !usable;
    const bool S = scene_change_in_range(last, &r);
    const float O = float(last->overhead_bits);
    auto R = [&](int x) { return last_info[x - 1]->vbv_retry; };
    const bool iIndexed = last_info[0]->index >= 1;
    float q;
    switch (cls) {
    case 1: {
        const float ref = last_info[0]->activity;
        const float g = ref > 0 ? std::clamp(r.activity / ref, 0.8f, 1.5f) : 1.f;
        if (S || U) {
            if (T >= 1.2f * O) {
                q = b;
            } else {
                const float X = complexity_est[0];
                q = T - O != 0 ? g * X / (T - O) : b;
                if (q < 0)
                    q = b;
            }
        } else {
            q = (T >= 1.2f * O || M < 0) ? g * b : M;
        }
        if (!R(1) && !S && iIndexed) {
            q = std::min(q, 1.1f * b);
            q = std::max(q, 0.9f * b);
        }
        break;
    }
    case 2:
        q = (S || U) ? 0.8f * d : T >= 1.2f * O ? d : (M < 0 ? d : M);
        if (!R(2))
            q = std::clamp(q, 0.9f * d, 1.1f * d);
        if (c < q && !R(3))
            q = 0.9f * c;
        if (iIndexed) {
            if (b > q && !R(1))
                q = b;
            if (q > 1.2f * b && !R(1))
                q = 1.2f * b;
        }
        break;
    case 3:
        q = (S || U || T >= 1.2f * O) ? c : (M < 0 ? c : M);
        if (!R(3))
            q = std::clamp(q, 0.9f * c, 1.1f * c);
        if (q < 1.2f * b && !R(1))
            q = 1.2f * b;
        if (q < 1.2f * d && !R(2))
            q = 1.2f * d;
        break;
    default:
        q = (S || U) ? 0.8f * e : T >= 1.2f * O ? e : (M < 0 ? e : M);
        if (!R(2))
            q = std::clamp(q, 0.9f * e, 1.1f * e);
        if (c < q && !R(3))
            q = 0.9f * c;
        if (d > q && !R(2))
            q = d;
        if (q > 1.2f * d && !R(2))
            q = 1.2f * d;
        break;
    }
    return q;
}

float CBRModel::init_pict_fade(const CBRFrameInfo& r, float T, float b, float c, float d, float e)
{
    const int cls = picture_class;
    const CBRFrameInfo* last = last_info[cls - 1];
    bool usable = false;
    const float M = model_quant(cls, r, T, usable);
    const bool U = !usable;
    const bool S = scene_change_in_range(last, &r);
    const float O = float(last->overhead_bits);
    auto R = [&](int x) { return last_info[x - 1]->vbv_retry; };
    auto Fd = [&](int x) { return last_info[x - 1]->fade != 0; };
    float q;
    switch (cls) {
    case 1: {
        const float ref = last_info[0]->activity;
        const float g = ref > 0 ? std::clamp(r.activity / ref, 0.8f, 1.5f) : 1.f;
        q = (S || U || T >= 1.2f * O || M < 0) ? g * b : M;
        if (!R(1) && last_info[0]->index >= 1) {
            q = std::min(q, 1.2f * b);
            if (Fd(1) && q < 0.8f * b)
                q = 0.8f * b;
        }
        break;
    }
    case 2:
        if (S || U)
            q = 1.1f * b > d ? 1.1f * b : d;
        else
            q = (T < 1.2f * O && M >= 0) ? M : d;
        if (!R(2) && Fd(2)) {
            q = std::clamp(q, 0.8f * d, 1.2f * d);
            if (c < q && Fd(3) && !R(3))
                q = 0.8f * c;
            if (b > q && Fd(1) && !R(1))
                q = 0.9f * b;
        }
        break;
    case 3:
        q = (S || U || T >= 1.2f * O || M < 0) ? c : M;
        if (!R(3) && Fd(3)) {
            q = std::clamp(q, 0.8f * c, 1.2f * c);
            if (b > q && !R(1))
                q = b;
            if (d > q && !R(2))
                q = d;
        }
        break;
    default:
        if (S || U)
            q = 1.1f * d > e ? 1.1f * d : e;
        else
            q = (T < 1.2f * O && M >= 0) ? M : e;
        if (!R(4) && Fd(4)) {
            q = std::clamp(q, 0.8f * e, 1.2f * e);
            if (c < q && Fd(3) && !R(3))
                q = 0.8f * c;
            if (d > q && Fd(2) && !R(2))
                q = 0.9f * d;
        }
        break;
    }
    return q;
}

float CBRModel::alloc_frame_bits(CBRFrameInfo& r, float x)
{
    const CBRFrameInfo *lI = last_info[0], *lP = last_info[1], *lB = last_info[2], *lL = last_info[3];
    const int cls = picture_class;
    float a = lI && lI->index > 0 ? lI->complexity : complexity_est[0];
    float p = lP ? lP->complexity : 0.5f * a;
    float bb = lB ? lB->complexity : 0.2f * a;
    float l = lL ? lL->complexity : 0.3f * a;
    if (lB) {
        bb *= 0.5f;
        p *= 0.9f;
        l *= 0.7f;
        bb = std::max(bb, a / 20);
    }
    static constexpr float kStill[4] = {1.2f, 0.7f, 0.5f, 0.7f};
    float* values[4] = {&a, &p, &bb, &l};
    if (!r.still) {
        if (a < 1 || p < 1 || bb < 1 || l < 1) {
            static constexpr float kShare[4] = {8, 4, 1, 2};
            fallback_quant = true;
            return 0.5f * bits_per_picture * kShare[cls - 1];
        }
    } else {
        *values[cls - 1] *= kStill[cls - 1];
    }

    const float nI = pic_rate / float(gop_pictures);
    const float nP = float(gop_pictures / ref_distance - 1) * nI;
    const float nL = has_leading_b && ref_distance > 1 ? float(ref_distance - 1) * nI : 0.f;
    const float nB = pic_rate - nI - nP - nL;
    const float oI = lI && lI->index > 0 ? float(lI->overhead_bits) : 0.1f * bits_per_picture;
    const float oP = lP ? float(lP->overhead_bits) : 0.15f * bits_per_picture;
    const float oB = lB ? float(lB->overhead_bits) : 0.15f * bits_per_picture;
    const float oL = lL ? float(lL->overhead_bits) : 0.15f * bits_per_picture;
    const float W = float(bit_rate) - (oI * nI + oP * nP + oB * nB + oL * nL);
    float C = float(double(bits_targeted - bits_spent) * pic_rate / (double(gop_length) * 10));
    C = std::clamp(C, -0.2f * std::fabs(W), 0.2f * std::fabs(W));
    if (C < 0 && (vbv_state == 2 || vbv_state == 4))
        C = 0;
    if (C > 0 && (vbv_state == 1 || vbv_state == 3))
        C = 0;
    const float den = nI * a + nP * p + nB * bb + nL * l;
    const float k = den > 0 ? (W + C) / den : 0.f;

    // Only the current class's value carries the adjustments below.
    float own = *values[cls - 1];
    const bool fade = r.fade != 0;
    switch (cls) {
    case 1:
        if (lI && lI->index > 0 && r.scene_change && x > 1.5f * lI->activity)
            own = a * 1.5f;
        break;
    case 2:
        if (fade && lP && x > 2 * lP->activity_done)
            own *= 1.2f;
        if (r.scene_change)
            own = a;
        break;
    case 3:
        if (fade && lB && x > 2 * lB->activity_done)
            own *= 1.2f;
        break;
    default:
        if (fade && lL && x > 2 * lL->activity_done)
            own *= 1.2f;
        if (r.scene_change)
            own *= 1.2f;
        break;
    }
    if (r.still)
        own *= kStill[cls - 1];
    float t[4] = {a * k + oI, p * k + oP, bb * k + oB, l * k + oL};
    const float o[4] = {oI, oP, oB, oL};
    t[cls - 1] = own * k + o[cls - 1];

    // Leave room for the next I picture at the end of the GOP.
    const int limit = cls <= 2 ? 5 : 10;
    for (int i = 0; i < limit; ++i) {
        const float E = float(vbv_fullness) - (cls == 1 ? t[0] : 0.f) - float(p_left) * t[1] - float(b_left) * t[2] -
                        float(leading_b_left) * t[3] + float(p_left + b_left + leading_b_left) * bits_per_picture;
        if (!(1.5f * t[0] > E))
            break;
        t[cls - 1] *= 0.9f;
    }
    return t[cls - 1];
}

int CBRModel::begin_macroblock(const Picture& picture, int, int meanActivity, int activity)
{
    if (picture.featureFlags & kFeatureNoVisualMasking)
        return map_to_legal_quant(picture.qScaleType, picture.quant);
    return map_to_legal_quant(picture.qScaleType,
                              float(MacroblockControl::activity_factor(meanActivity, activity) * picture.quant));
}

bool CBRModel::end_picture_check(Picture& picture, int& stuffingBits)
{
    const int64_t B = int64_t(picture.codedBytes) * 8;
    const int n = picture.retries;
    float q = std::ceil(picture.quant);
    stuffingBits = 0;
    if (n == 0)
        vbv_state = 0;
    if (vbv_fullness - B < vbv_low) {
        vbv_state = 3;
        vbv_violation -= int32_t(vbv_low - (vbv_fullness - B));
        const int top = picture.qScaleType ? 112 : 62;
        const bool autoScale = sequence_.settings.quantScaleMode == kQuantAuto && !sequence_.isMpeg1();
        if (map_to_legal_quant(picture.qScaleType, q) >= top && !(autoScale && !picture.qScaleType))
            return false; // nothing coarser exists: the attempts left could not change the picture
        retry_quant = q + (n <= 9 ? 2.f : n <= 19 ? 4.f : 8.f);
        return true;
    }
    const double duration = picture.vbvDuration;
    int64_t stuffing = 0;
    bool again = false;
    const int64_t N = vbv_fullness - B + int64_t(double(bit_rate) * duration);
    if (N > vbv_high) {
        vbv_state = 4;
        vbv_violation += int32_t(N - vbv_high);
        stuffing = std::min<int64_t>(vbv_fullness - B, N - vbv_high);
        stuffing_bits = int32_t(stuffing);
    } else {
        const float miss = target_bits > 0 ? (float(B) - target_bits) / target_bits : 0.f;
        if (!fallback_quant) {
            if (miss > 0.2f && n > 0) {
                q += 2;
                again = n <= 28;
            }
        } else if (std::fabs(miss) > 0.2f) {
            q += float(B) < target_bits ? -2.f : 2.f;
            again = n <= 28;
        }
        if (again && all_classes() && last_info[0]->index > 0) {
            const float ref = last_info[picture_class - 1]->quant;
            if (q > 2 * ref || q < 0.5f * ref)
                again = false;
        }
        if (q <= 1)
            again = false;
    }
    const int st = sequence_.settings.streamType;
    if (picture.codedNumber > 1 && (st == kSonyHDVElementary || st == kSonyHDVTransport) &&
        (stuffing + B + 7) / 8 + prev_bytes + prev_prev_bytes <= 19199) {
        // These streams want at least 153600 bits in every three consecutive pictures.
        const int64_t R = 153600 - 8 * int64_t(prev_bytes + prev_prev_bytes);
        if (R < vbv_fullness && double(vbv_fullness - R) + double(bit_rate) * duration < double(vbv_buffer_size) && R > B)
            stuffing = R - B;
    }
    if (again)
        retry_quant = q;
    stuffingBits = int(stuffing);
    return again;
}

void CBRModel::end_picture_commit(Picture& picture)
{
    const int64_t B = int64_t(picture.codedBytes) * 8;
    prev_header_bytes = picture.headerBytes;
    prev_prev_bytes = prev_bytes;
    prev_bytes = picture.codedBytes;
    prev_vbv_delay = picture.vbvDelay;
    vbv_fullness = int32_t(vbv_fullness - B + int64_t(double(bit_rate) * picture.vbvDuration));
    if (vbv_state == 0) {
        if (vbv_fullness > 0.9 * vbv_buffer_size)
            vbv_state = 2;
        if (0.2 * vbv_buffer_size > vbv_fullness)
            vbv_state = 1;
    }
    bits_spent += B;

    const int c = picture_class - 1;
    CBRFrameInfo& r = record(picture.codedNumber);
    const float g = picture.meanQuant * float(picture.coefficientBits);
    CBRFrameInfo* last = last_info[c];
    if (last) {
        // Trust whichever of the running estimate and the last record predicted this picture better.
        const bool nearerEstimate = std::fabs(g - complexity_est[c]) < std::fabs(g - last->complexity);
        const float step = nearerEstimate ? 0.1f : -0.1f;
        weights[c][1] = std::clamp(weights[c][1] + step, 0.f, 1.f);
        weights[c][0] = std::clamp(weights[c][0] - step, 0.f, 1.f);
    }
    if (!last || scene_change_in_range(last, &r) || picture.fade || picture.sceneChange)
        complexity_est[c] = g;
    else
        complexity_est[c] = g * weights[c][0] + weights[c][1] * complexity_est[c];
    last_info[c] = &r;
    if (picture_class == 2 && p_left > 0)
        --p_left;
    if (picture_class == 3 && b_left > 0)
        --b_left;
    if (picture_class == 4 && leading_b_left > 0)
        --leading_b_left;
    float& A = avg_quant[c];
    A = A > 0 ? A + (picture.meanQuant - A) / (picture_class == 3 ? 8.f : 4.f) : picture.meanQuant;

    r.pclass = int8_t(picture_class);
    r.quant = picture.meanQuant;
    r.duration = float(picture.vbvDuration);
    r.fade = int8_t(picture.fade & 0xFF);
    r.scene_change = picture.sceneChange;
    r.still = picture.still;
    r.activity = r.activity_done = activity_of(picture) * 0.25f;
    r.bits = int32_t(B);
    r.overhead_bits = int32_t(B - picture.coefficientBits - stuffing_bits);
    r.complexity = g;
    r.vbv_retry = vbv_state == 3 || vbv_state == 4;
    r.alloc_error = target_bits != 0 ? (target_bits - float(B)) / target_bits : 0.f;
}

} // namespace ccbr

using ccbr::CBRClipInfo;
using ccbr::CBRFrameInfo;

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
    : CBRModel(s, size_t(std::max(1, s.expectedFrames))), planned_frames(s.expectedFrames),
      long_sequence(float(s.expectedFrames) / pic_rate > 5.0f),
      mbControl_(std::make_unique<MacroblockControl>(s.mbWidth * s.mbHeight, s.mbWidth))
{
    if (planned_frames <= 0)
        throw Exception("SequenceRC_CCBR: need sequence length");
    const auto& st = s.settings;
    const int H = estimate_bytes_through_first_picture_start_code(s);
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
    const int32_t lower = std::min(end_fullness, vbv_fullness);
    if (lower < vbv_low)
        vbv_low = lower / 2;
    const int32_t upper = std::max(end_fullness + int32_t(bits_per_picture), vbv_fullness);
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
    plan_low = vbv_low;
    plan_high = vbv_high;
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
    CBRModel::begin_gop(gop);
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
    const CBRFrameInfo *lI = last_info[0], *lP = last_info[1], *lB = last_info[2];
    if (lI && lI->index >= 1 && lP && lB) {
        if (lB->complexity > 0) {
            M = std::clamp(lI->complexity / lB->complexity, 4.f, 6.f);
            N = std::clamp(lP->complexity / lB->complexity, 2.f, 4.f);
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
        h = vbv_fullness - vbv_low;
    } else {
        const long e = long(float(double(vbv_fullness - h) + double(bit_rate) * duration));
        if (e > vbv_high)
            h += e - vbv_high;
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
    if (a == F - 1 && end_constrained && r.planned_bits > remaining_budget)
        r.planned_bits = target_bits = remaining_budget;
}

float SequenceRC_CCBR::init_pict_get_quant(Picture& picture)
{
    CBRFrameInfo& r = record(picture.codedNumber);
    target_bits = std::max(r.planned_bits, min_target);
    vbv_violation = int32_t(target_bits);
    return round_quant(predict_quant(r, target_bits));
}

float SequenceRC_CCBR::begin_picture(Picture& picture)
{
    mbControl_->begin_attempt();
    if (long_sequence)
        return CBRModel::begin_picture(picture);
    const int F = planned_frames;
    const int a = int(picture.codedNumber);
    float q;
    if (picture.retries == 0) {
        CBRFrameInfo& r = init_pict(picture);
        if (a >= F - 1) {
            // The last picture may use the whole buffer; the end target is met by stuffing.
            vbv_low = 0;
            vbv_high = vbv_buffer_size;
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
        return CBRModel::begin_macroblock(picture, mbIndex, meanActivity, activity);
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
    if (CBRModel::end_picture_check(picture, stuffingBits)) {
        if (mbControl_->doubleRetryQuant() || int(picture.meanQuant + 0.5f) > 2 * retry_quant)
            retry_quant *= 2;
        mbControl_->setAttempt(0);
        return true;
    }
    if (int(picture.codedNumber) == planned_frames - 1 && end_constrained && vbv_fullness - B > end_fullness)
        stuffingBits = int(vbv_fullness - B - end_fullness);
    return false;
}

void SequenceRC_CCBR::end_picture_commit(Picture& picture)
{
    CBRModel::end_picture_commit(picture);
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
