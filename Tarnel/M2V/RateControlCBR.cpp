#include "M2V/RateControlCBR.h"

#include "M2V/Encoder.h"
#include "M2V/Gop.h"
#include "M2V/MacroblockControl.h"
#include "M2V/Picture.h"
#include "M2V/Sequence.h"
#include "M2V/SourceBuffer.h"

#include <algorithm>
#include <cmath>

namespace M2V {

SequenceRC_CBR::SequenceRC_CBR(const Sequence& s, size_t records)
    : RateControl(s), frame_infos(std::max<size_t>(1, records))
{
    const auto& st = s.settings;
    size_ = double(s.header.vbvBufferSize) * 16384.0;
    gop_length = std::max(1, st.gopLength);
    ref_distance = std::max(1, int(st.gopSpacing));
    bit_rate = double(std::max(1L, st.bitRate));
    const float fps = frames_per_second(st.pulldownSource ? st.pulldownSource : st.frameRate);
    pic_rate = fps > 0 ? fps : 29.97;
    bits_per_picture = bit_rate / pic_rate;
    min_target = bits_per_picture * 0.125;
    vbv_low = std::floor(0.1 * size_ + 0.5);
    vbv_high = std::floor(0.9 * size_ + 0.5);
    vbv_fullness = std::floor(0.8 * size_ + 0.5);
    complexity_est[0] = float(24 * bits_per_picture);
    complexity_est[1] = 0.6f * complexity_est[0];
    complexity_est[2] = 0.2f * complexity_est[0];
    complexity_est[3] = 0.5f * complexity_est[0];
    for (auto& w : weights)
        w[0] = w[1] = 0.5f;
    gop_pictures = gop_length;
    hdv_ = st.streamType == kSonyHDVElementary || st.streamType == kSonyHDVTransport;
    vbvStart_ = vbv_fullness / size_;
}

void SequenceRC_CBR::begin_gop(Gop& gop)
{
    has_leading_b = gop.type == kGopClosedBBI;
    gop_pictures = std::max(1, gop.count);
    leading_b_left = gop.backwardOnlyBCount;
    p_left = gop.pCount;
    b_left = gop.bCount - gop.backwardOnlyBCount;
    gop_pic_counter = 0;
    vbvStart_ = vbv_fullness / size_;
}

bool SequenceRC_CBR::end_gop(Gop&)
{
    vbvEnd_ = vbv_fullness / size_;
    return false;
}

int SequenceRC_CBR::calc_vbv_delay(const Picture& picture)
{
    const int h = picture.headerBytes;
    // The delay is carried unrounded from picture to picture: chaining the truncated field values
    // would drift by up to a tick per picture.
    if (picture.codedNumber == 0)
        exactDelay_ = std::ceil((vbv_fullness - 8.0 * h - 32) * 90000.0 / bit_rate);
    else
        exactDelay_ += (picture.vbvDuration - 8.0 * (h + prev_bytes - prev_header_bytes) / bit_rate) * 90000.0;
    const double D = std::floor(exactDelay_);
    if (D < 0)
        return 0;
    if (D > 0xFFFF)
        return 0xFFFF;
    vbv_fullness = 8.0 * h + 32 + std::floor(bit_rate * exactDelay_ / 90000.0);
    return int(D);
}

CBRFrameInfo& SequenceRC_CBR::init_pict(Picture& picture)
{
    stuffing_bits = 0;
    fallback_quant = false;
    int pc = picture.codingType;
    if (!has_leading_b)
        last_[3] = last_[2];
    else if (pc == kPictureB && gop_pic_counter <= 1)
        pc = 4;
    else
        ++gop_pic_counter;
    picture_class = pc;
    CBRFrameInfo& rec = record(picture.codedNumber);
    rec.index = int(picture.codedNumber);
    rec.fade = int8_t(picture.fade & 0xFF);
    rec.scene_change = picture.sceneChange;
    rec.still = picture.still;
    rec.pclass = int8_t(pc);
    rec.activity = picture.source ? float(picture.source->stats.mean_activity) * 0.25f : 0.f;
    cur_ = &rec;
    return rec;
}

float SequenceRC_CBR::begin_picture(Picture& picture)
{
    if (picture.retries > 0) {
        set_scale(picture, retry_quant);
        return retry_quant;
    }
    CBRFrameInfo& rec = init_pict(picture);
    const int pc = picture_class;
    target_bits = alloc_frame_bits(rec, rec.activity, picture);
    double q;
    if (fallback_quant) {
        static const float table[5] = {0, 8, 10, 16, 12};
        q = table[pc];
        retry_quant = float(q);
    } else {
        double T = std::max(target_bits, min_target);
        if (vbv_fullness - T < vbv_low)
            T *= vbv_fullness < vbv_low ? 0.8 : 0.9;
        if (picture.codedNumber > 0 && havePrevious_) {
            const double excess = vbv_fullness + bit_rate * prevDuration_ - T - vbv_high;
            if (excess > 0)
                T += 1.2 * excess;
        }
        target_bits = T;
        q = predict_quant(rec, T);
        // Keep the buffer near its middle: coarser when it is low, finer when it is high.
        const double H = double(int64_t(size_) / 2), Q3 = double(int64_t(size_) * 3 / 4), Q1 = double(int64_t(size_) / 4);
        const double F = vbv_fullness, A = avg_quant[pc - 1];
        if (A > 0) {
            if (pc == 1) {
                if (F <= H)
                    q = std::max(q, (F > 0 && F < Q1 ? 1.2 : 1.1) * A);
                else if (F > Q3)
                    q = std::min(q, 0.9 * A);
            } else if (pc == 2 || pc == 4) {
                if (F <= H)
                    q = std::max(q, (F > 0 && F < Q1 ? 1.1 : 1.0) * A);
                else if (F > Q3)
                    q = std::min(q, 0.9 * A);
            } else {
                if (F > H)
                    q = std::min(q, (F > Q3 ? 0.8 : 1.0) * A);
                else if (F > 0 && F < Q1)
                    q = std::max(q, 1.1 * A);
            }
            q = std::clamp(q, 0.5 * A, 1.5 * A);
        }
        retry_quant = finish_quant(q);
        bits_targeted += int64_t(target_bits);
    }
    set_scale(picture, retry_quant);
    return retry_quant;
}

float SequenceRC_CBR::finish_quant(double q) const
{
    const double A = avg_quant[picture_class - 1];
    // An unusable model (no bits left to target) must not reach the integer conversion.
    if (!std::isfinite(q) || q <= 0)
        q = A > 0 ? A : 8.0;
    q = std::min(q, 112.0);
    int u = int(q + 0.5);
    if (allClasses() && last_[0].index >= 1) {
        const int v = int(last_[picture_class - 1].quant + 0.5);
        if (u <= v / 2)
            u = (u + v) / 2 == u ? v : (u + v) / 2;
    }
    return float(std::clamp(double(u), 1.0, 112.0));
}

int SequenceRC_CBR::begin_macroblock(const Picture& picture, int, int meanActivity, int activity)
{
    if (picture.featureFlags & kFeatureNoVisualMasking)
        return map_to_legal_quant(picture.qScaleType, picture.quant);
    return map_to_legal_quant(picture.qScaleType,
                              float(MacroblockControl::activity_factor(meanActivity, activity) * picture.quant));
}

bool SequenceRC_CBR::end_picture_check(Picture& picture, int& stuffingBits)
{
    const double B = picture.codedBytes * 8.0;
    const int n = picture.retries;
    float q = std::ceil(picture.quant);
    double stuffing = 0;
    bool again = false;
    if (n == 0)
        vbv_state = 0;
    if (vbv_fullness - B < vbv_low) {
        vbv_state = 3;
        vbv_violation -= int(vbv_low - (vbv_fullness - B));
        const int top = picture.qScaleType ? 112 : 62;
        const bool coarsest = map_to_legal_quant(picture.qScaleType, q) >= top && !(autoScale() && !picture.qScaleType);
        if (!coarsest) {
            retry_quant = q + (n <= 9 ? 2 : n <= 19 ? 4 : 8);
            stuffingBits = 0;
            return true;
        }
    } else {
        const double N = vbv_fullness - B + std::floor(bit_rate * picture.vbvDuration);
        if (N > vbv_high) {
            vbv_state = 4;
            vbv_violation += int(N - vbv_high);
            stuffing = std::min(vbv_fullness - B, N - vbv_high);
        } else if (target_bits > 0) {
            const double dev = (B - target_bits) / target_bits;
            if (!fallback_quant) {
                if (dev > 0.2 && n > 0) {
                    q += 2;
                    again = n <= 28;
                }
            } else if (std::fabs(dev) > 0.2) {
                q += B < target_bits ? -2.f : 2.f;
                again = n <= 28;
            }
            if (again && allClasses() && last_[0].index > 0) {
                const float lq = last_[picture_class - 1].quant;
                if (q > 2 * lq || q < 0.5f * lq)
                    again = false;
            }
            if (q <= 1)
                again = false;
        }
        // HDV players expect at least 153600 bits in every three consecutive pictures.
        if (hdv_ && picture.codedNumber > 1 && (stuffing + B + 7) / 8 + prev_bytes + prev_prev_bytes <= 19199) {
            const double R = 153600.0 - 8.0 * (prev_bytes + prev_prev_bytes);
            if (R < vbv_fullness && vbv_fullness - R + bit_rate * picture.vbvDuration < size_)
                stuffing = std::max(stuffing, R - B);
        }
    }
    stuffing_bits = int(stuffing);
    stuffingBits = stuffing_bits;
    if (again)
        retry_quant = q;
    return again;
}

void SequenceRC_CBR::end_picture_commit(Picture& picture)
{
    const double B = picture.codedBytes * 8.0;
    prev_header_bytes = picture.headerBytes;
    prev_prev_bytes = prev_bytes;
    prev_bytes = picture.codedBytes;
    vbv_fullness = vbv_fullness - B + std::floor(bit_rate * picture.vbvDuration);
    if (vbv_state == 0) {
        if (vbv_fullness > 0.9 * size_)
            vbv_state = 2;
        if (0.2 * size_ > vbv_fullness)
            vbv_state = 1;
    }
    bits_spent += int64_t(B);
    const int pc = picture_class, k = pc - 1;
    const float g = picture.meanQuant * float(picture.coefficientBits);
    const bool have = last_[k].index >= 0;
    float& wn = weights[k][0];
    float& wo = weights[k][1];
    if (have) {
        // Trust whichever of the running estimate and the last record predicted this picture better;
        // a cut or a fade teaches that as much as any other picture does.
        const bool nearerEstimate = std::fabs(g - complexity_est[k]) < std::fabs(g - last_[k].complexity);
        const float d = nearerEstimate ? 0.1f : -0.1f;
        wo = std::clamp(wo + d, 0.f, 1.f);
        wn = std::clamp(wn - d, 0.f, 1.f);
    }
    // After a new scene, or within a fade, the estimate starts again from this picture.
    const bool fresh = !have || scene_change_in_range(last_[k].index, cur_->index) || picture.fade || picture.sceneChange;
    complexity_est[k] = fresh ? g : g * wn + wo * complexity_est[k];
    if (pc == 2 && p_left > 0)
        --p_left;
    if (pc == 3 && b_left > 0)
        --b_left;
    if (pc == 4 && leading_b_left > 0)
        --leading_b_left;
    avg_quant[k] += (picture.meanQuant - avg_quant[k]) / (pc == 3 ? 8 : 4);
    CBRFrameInfo& r = *cur_;
    r.pclass = int8_t(pc);
    r.quant = picture.meanQuant;
    r.duration = float(picture.vbvDuration);
    r.activity_done = r.activity;
    r.bits = int(B);
    r.overhead_bits = int(B) - picture.coefficientBits - stuffing_bits;
    r.complexity = g;
    r.vbv_retry = vbv_state == 3 || vbv_state == 4;
    r.alloc_error = target_bits > 0 ? float((target_bits - B) / target_bits) : 0.f;
    last_[k] = r;
    prevDuration_ = r.duration;
    havePrevious_ = true;
}

bool SequenceRC_CBR::autoScale() const
{
    return sequence_.settings.quantScaleMode == kQuantAuto && !sequence_.isMpeg1();
}

void SequenceRC_CBR::set_scale(Picture& picture, float q) const
{
    if (autoScale())
        picture.qScaleType = q > 62 ? 1 : 0;
}

bool SequenceRC_CBR::allClasses() const
{
    return last_[0].index >= 0 && last_[1].index >= 0 && last_[2].index >= 0 && last_[3].index >= 0;
}

bool SequenceRC_CBR::usable(const CBRFrameInfo& r)
{
    return r.overhead_bits > 0 ? float(r.bits - r.overhead_bits) / float(r.overhead_bits) >= 0.2f : true;
}

// A picture after the record `from` (up to, not including, `to`) starts a new scene.
bool SequenceRC_CBR::scene_change_in_range(int from, int to) const
{
    if (from < 0 || from == to)
        return false;
    for (int i = std::max(from, to - int(frame_infos.size()) + 1); i < to; ++i) {
        const CBRFrameInfo& r = frame_infos[size_t(i) % frame_infos.size()];
        if (r.index == i && r.scene_change)
            return true;
    }
    return false;
}

double SequenceRC_CBR::model_x(int k) const
{
    const CBRFrameInfo& L = last_[k];
    return usable(L) ? weights[k][0] * L.complexity + weights[k][1] * complexity_est[k] : complexity_est[k];
}

double SequenceRC_CBR::model_q(int k, double T) const
{
    const double room = T - last_[k].overhead_bits;
    return room != 0 ? model_x(k) / room : -1;
}

double SequenceRC_CBR::predict_quant(const CBRFrameInfo& rec, double T)
{
    if (!allClasses())
        return init_pict_first(rec, T);
    const double b0 = last_[0].quant, d0 = last_[1].quant, c0 = last_[2].quant, e0 = last_[3].quant;
    if (rec.still)
        return init_pict_still(rec, b0, c0, d0, e0);
    if (rec.fade)
        return init_pict_fade(rec, T, b0, c0, d0, e0);
    double b = b0, d = d0, c = c0, e = e0;
    if (vbv_state <= 2) {
        // A class that came in over its target is predicted coarser, one that came in under finer.
        auto corr = [](double v, double err, double k) { const double x = v - k * err; return x < 0 ? v : x; };
        b = corr(b0, last_[0].alloc_error, 4);
        d = corr(d0, last_[1].alloc_error, 5);
        c = corr(c0, last_[2].alloc_error, 5);
        e = corr(e0, last_[3].alloc_error, 5);
    }
    return init_pict_normal(rec, T, b, c, d, e);
}

double SequenceRC_CBR::init_pict_first(const CBRFrameInfo& rec, double T)
{
    const int pc = rec.pclass;
    double q;
    if (pc == 1) {
        const double room = T - rec.overhead_bits;
        q = room > 0 ? std::min(8.0, complexity_est[0] / room) : 8.0;
    } else {
        const double b = last_[0].index >= 0 ? last_[0].quant : 8.0;
        q = (pc == 3 ? 1.5 : 1.1) * b;
    }
    avg_quant[pc - 1] = float(q);
    return q;
}

double SequenceRC_CBR::init_pict_still(const CBRFrameInfo& rec, double b0, double c0, double d0, double e0) const
{
    const int pc = rec.pclass;
    if (pc == 1)
        return 0.5 * b0;
    if (pc == 3)
        return std::max(2 * b0, c0);
    const double r = pc == 2 ? d0 : e0;
    double s = 1.5 * b0;
    if (s < 0.5 * r)
        s = 0.8 * r;
    return s > 1.5 * r ? 1.2 * r : s;
}

SequenceRC_CBR::ClassModel SequenceRC_CBR::class_model(const CBRFrameInfo& rec, double T) const
{
    const int k = rec.pclass - 1;
    return {scene_change_in_range(last_[k].index, rec.index) || rec.scene_change, !usable(last_[k]),
            double(last_[k].overhead_bits), model_q(k, T)};
}

double SequenceRC_CBR::activity_ratio(const CBRFrameInfo& rec) const
{
    return std::clamp(last_[0].activity > 0 ? double(rec.activity) / last_[0].activity : 1.0, 0.8, 1.5);
}

double SequenceRC_CBR::init_pict_normal(const CBRFrameInfo& rec, double T, double b, double c, double d, double e)
{
    const int pc = rec.pclass;
    const auto [S, U, O, M] = class_model(rec, T);
    auto R = [&](int cl) { return last_[cl - 1].vbv_retry; };
    double q;
    switch (pc) {
    case 1: {
        const double g = activity_ratio(rec);
        if (S || U) {
            const double m = T - O != 0 ? g * model_x(0) / (T - O) : -1;
            q = T >= 1.2 * O ? b : (m < 0 ? b : m);
        } else {
            q = (T >= 1.2 * O || M < 0) ? g * b : M;
        }
        if (!R(1) && !S && last_[0].index >= 1) {
            q = std::min(q, 1.1 * b);
            q = std::max(q, 0.9 * b);
        }
        break;
    }
    case 2:
        q = (S || U) ? 0.8 * d : T >= 1.2 * O ? d : (M < 0 ? d : M);
        if (!R(2)) {
            q = std::clamp(q, 0.9 * d, 1.1 * d);
            if (c < q && !R(3))
                q = 0.9 * c;
            if (last_[0].index >= 1) {
                if (b > q && !R(1))
                    q = b;
                if (q > 1.2 * b && !R(1))
                    q = 1.2 * b;
            }
        }
        break;
    case 3:
        q = (S || U || T >= 1.2 * O) ? c : (M < 0 ? c : M);
        if (!R(3)) {
            q = std::clamp(q, 0.9 * c, 1.1 * c);
            // At least 1.2 x the I and 1.1 x the P quantiser (1.2 x P starved the B pictures).
            if (q < 1.2 * b && !R(1))
                q = 1.2 * b;
            if (q < 1.1 * d && !R(2))
                q = 1.1 * d;
        }
        break;
    default:
        q = (S || U) ? 0.8 * e : T >= 1.2 * O ? e : (M < 0 ? e : M);
        if (!R(2)) {
            q = std::clamp(q, 0.9 * e, 1.1 * e);
            if (c < q && !R(3))
                q = 0.9 * c;
            if (d > q && !R(2))
                q = d;
            if (q > 1.2 * d && !R(2))
                q = 1.2 * d;
        }
        break;
    }
    return q;
}

double SequenceRC_CBR::init_pict_fade(const CBRFrameInfo& rec, double T, double b, double c, double d, double e)
{
    const int pc = rec.pclass;
    // Plain locals, not a structured binding: the lambdas below capture them, which Clang 14 refuses for bindings.
    const ClassModel model = class_model(rec, T);
    const bool S = model.sceneChange, U = model.unusable;
    const double O = model.overhead, M = model.quant;
    auto R = [&](int cl) { return last_[cl - 1].vbv_retry; };
    auto Fd = [&](int cl) { return last_[cl - 1].fade != 0; };
    // P and leading B pictures: their own last quantiser r, and that of the next reference class up
    // (I for P, P for leading B), which a fading picture should not fall below.
    auto fade_reference = [&](int own, double r, int up, double u) {
        double v = (S || U) ? (1.1 * u > r ? 1.1 * u : r) : (T < 1.2 * O && M >= 0) ? M : r;
        if (!R(own) && Fd(own)) {
            v = std::clamp(v, 0.8 * r, 1.2 * r);
            if (c < v && Fd(3) && !R(3))
                v = 0.8 * c;
            if (u > v && Fd(up) && !R(up))
                v = 0.9 * u;
        }
        return v;
    };
    double q;
    switch (pc) {
    case 1: {
        const double g = activity_ratio(rec);
        q = (S || U || T >= 1.2 * O || M < 0) ? g * b : M;
        if (!R(1) && last_[0].index >= 1) {
            q = std::min(q, 1.2 * b);
            if (Fd(1) && q < 0.8 * b)
                q = 0.8 * b;
        }
        break;
    }
    case 2:
        q = fade_reference(2, d, 1, b);
        break;
    case 3:
        q = (S || U || T >= 1.2 * O || M < 0) ? c : M;
        if (!R(3) && Fd(3)) {
            q = std::clamp(q, 0.8 * c, 1.2 * c);
            if (b > q && !R(1))
                q = b;
            if (d > q && !R(2))
                q = d;
        }
        break;
    default:
        q = fade_reference(4, e, 2, d);
        break;
    }
    return q;
}

double SequenceRC_CBR::alloc_frame_bits(const CBRFrameInfo& rec, float x, const Picture& picture)
{
    const int pc = rec.pclass;
    double a = last_[0].index > 0 ? last_[0].complexity : complexity_est[0];
    double p = last_[1].index >= 0 ? last_[1].complexity : 0.5 * a;
    double bb = last_[2].index >= 0 ? last_[2].complexity : 0.2 * a;
    double l = last_[3].index >= 0 ? last_[3].complexity : 0.3 * a;
    if (last_[2].index >= 0) {
        // B pictures weighted 0.8 (0.5 left them 1.3 dB below ffmpeg's B pictures at the same rate).
        bb *= 0.8;
        p *= 0.9;
        l *= 0.7;
        bb = std::max(bb, a / 20);
    }
    static const double stillScale[5] = {1, 1.2, 0.7, 0.5, 0.7};
    double* mine = pc == 1 ? &a : pc == 2 ? &p : pc == 3 ? &bb : &l;
    if (!rec.still) {
        if (a < 1 || p < 1 || bb < 1 || l < 1) {
            fallback_quant = true;
            static const double share[5] = {0, 8, 4, 1, 2};
            return 0.5 * bits_per_picture * share[pc];
        }
    } else {
        *mine *= stillScale[pc];
    }
    const double nI = pic_rate / gop_pictures;
    const double nP = (gop_pictures / ref_distance - 1) * nI;
    const double nL = has_leading_b && ref_distance > 1 ? (ref_distance - 1) * nI : 0;
    const double nB = pic_rate - nI - nP - nL;
    const double oI = last_[0].index > 0 ? last_[0].overhead_bits : 0.1 * bits_per_picture;
    const double oP = last_[1].index >= 0 ? last_[1].overhead_bits : 0.15 * bits_per_picture;
    const double oB = last_[2].index >= 0 ? last_[2].overhead_bits : 0.15 * bits_per_picture;
    const double oL = last_[3].index >= 0 ? last_[3].overhead_bits : 0.15 * bits_per_picture;
    const double W = bit_rate - (oI * nI + oP * nP + oB * nB + oL * nL);
    double C = double(bits_targeted - bits_spent) * pic_rate / (gop_length * 10.0);
    C = std::clamp(C, -0.2 * std::fabs(W), 0.2 * std::fabs(W));
    if ((C < 0 && (vbv_state == 2 || vbv_state == 4)) || (C > 0 && (vbv_state == 1 || vbv_state == 3)))
        C = 0;
    const double den = nI * a + nP * p + nB * bb + nL * l;
    const double k = den > 0 ? std::max(0.0, W + C) / den : 0;
    const bool fade = picture.fade != 0, scene = picture.sceneChange;
    if (pc == 1 && last_[0].index > 0 && scene && x > 1.5 * last_[0].activity)
        a *= 1.5;
    if (pc == 2) {
        if (fade && last_[1].index >= 0 && x > 2 * last_[1].activity_done)
            p *= 1.2;
        if (scene)
            p = a;
    }
    if (pc == 3 && fade && last_[2].index >= 0 && x > 2 * last_[2].activity_done)
        bb *= 1.2;
    if (pc == 4) {
        if (fade && last_[3].index >= 0 && x > 2 * last_[3].activity_done)
            l *= 1.2;
        if (scene)
            l *= 1.2;
    }
    if (rec.still)
        *mine *= stillScale[pc];
    double t[5] = {0, a * k + oI, p * k + oP, bb * k + oB, l * k + oL};
    // Leave room in the buffer for the next I picture.
    for (int i = 0; i < (pc <= 2 ? 5 : 10); ++i) {
        const double E = vbv_fullness - (pc == 1 ? t[1] : 0) - p_left * t[2] - b_left * t[3] - leading_b_left * t[4] +
                         (p_left + b_left + leading_b_left) * bits_per_picture;
        if (1.5 * t[1] <= E)
            break;
        t[pc] *= 0.9;
    }
    return t[pc];
}

} // namespace M2V
