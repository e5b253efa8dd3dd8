// One-pass VBR: GOP targets split by picture complexity, a per-class bank of the bits spent beyond the
// targets that steers a reference quantiser, and a buffer model filled at the maximum rate (a full buffer
// stays full) that codes again, coarser, any picture that would drain it below its floor. GOPs above the
// maximum rate are coded again with smaller targets.
#include "M2V/RateControlVBR.h"

#include "M2V/Encoder.h"
#include "M2V/Gop.h"
#include "M2V/Picture.h"
#include "M2V/Sequence.h"

#include <algorithm>
#include <cmath>

namespace M2V {

namespace {

double rnd(double x) { return std::floor(x + 0.5); }


double pictureRateOf(const EncoderParamsImpl& st)
{
    const float fps = frames_per_second(st.pulldownSource ? st.pulldownSource : st.frameRate);
    return fps > 0 ? fps : 29.97;
}

} // namespace

SequenceRC_VBR1::SequenceRC_VBR1(const Sequence& s) : RateControl(s)
{
    const auto& st = s.settings;
    gop_rate_check = !(st.featureFlags & kFeatureNoGopRateCheck);
    avg_bit_rate = double(std::max(1L, st.bitRate));
    max_bit_rate = std::max(avg_bit_rate, double(st.maxBitRate));
    picture_rate = pictureRateOf(st);
    frame_count = std::max(0, s.expectedFrames);
    vbv_buffer_size = s.header.vbvBufferSize * 16384;
    const int start = int(rnd(vbv_buffer_size * st.vbvBufferStart));
    vbv_fullness = start > 0 ? start : vbv_buffer_size;
    vbv_lower = st.vbvLowerBound > 0 ? int(rnd(st.vbvLowerBound * vbv_buffer_size)) : 18350;
    vbv_lower = std::min(vbv_lower, vbv_buffer_size / 2);
    const double R = avg_bit_rate;
    x_init[0] = float(std::floor(160 * R / 115));
    x_init[1] = float(std::floor(60 * R / 115));
    x_init[2] = float(std::floor(42 * R / 115));
    // The rate-distortion settings and the levels weighed under visual masking (masked_trellis_lambda) code
    // fewer bits at a quantiser, so the references start finer: from the plain start a three-second clip
    // came out at 70 % of its rate under masking.
    const bool masked = !(st.featureFlags & kFeatureNoVisualMasking);
    const float finer = st.rdFlags || masked ? 0.8f : 1.0f;
    q_ref_class[0] = q_ref_class[1] = float(2 * 27200000 / R) * finer;
    q_ref_class[2] = float(2 * 72250000 / R) * finer;
    for (int c = 0; c < 3; ++c) {
        x_class[c] = x_init[c];
        q_last[c] = q_ref_class[c];
    }
    q_max = autoScale() || (st.quantScaleMode == kQuantNonLinear && !s.isMpeg1()) ? 112.f : 62.f;
    vbvStart_ = vbvEnd_ = double(vbv_fullness) / vbv_buffer_size;
}

int SequenceRC_VBR1::cls(const Picture& picture)
{
    return picture.codingType == kPictureI ? 0 : picture.codingType == kPictureP ? 1 : 2;
}

int SequenceRC_VBR1::gopPosition(const Picture& picture) const
{
    const int k = int(picture.codedNumber) - int(gopFirst_);
    return std::clamp(k, 0, std::max(0, int(storedTarget_.size()) - 1));
}

bool SequenceRC_VBR1::autoScale() const
{
    return sequence_.settings.quantScaleMode == kQuantAuto && !sequence_.isMpeg1();
}

bool SequenceRC_VBR1::vbv_check_buffer(unsigned long bits, double duration)
{
    const long F = vbv_fullness;
    long Fp = 0;
    bool under = true;
    if (long(bits) < F) {
        Fp = F - long(bits);
        under = false;
    }
    vbv_fullness = int(std::min<long>(vbv_buffer_size, Fp + long(std::floor(duration * max_bit_rate + 0.5))));
    return under || Fp < vbv_lower;
}

void SequenceRC_VBR1::save_state_frame(RCStateFrameRec& r) const
{
    r.vbv_fullness = vbv_fullness;
    r.last_ref_duration = lastRefDuration_;
    std::copy(std::begin(bank), std::end(bank), r.bank);
    r.carry = carry;
}

void SequenceRC_VBR1::restore_state_frame(const RCStateFrameRec& r)
{
    vbv_fullness = r.vbv_fullness;
    lastRefDuration_ = r.last_ref_duration;
    std::copy(std::begin(r.bank), std::end(r.bank), bank);
    carry = r.carry;
}

void SequenceRC_VBR1::save_state_gop(RCStateGOPRec& r) const
{
    save_state_frame(r.frame);
    r.vbv_retries = vbv_retries;
    for (int c = 0; c < 3; ++c) {
        r.x_class[c] = x_class[c];
        r.q_ref_class[c] = q_ref_class[c];
        r.q_last[c] = q_last[c];
        r.bits_last[c] = bits_last[c];
        r.bits_lim[c] = bits_lim[c];
    }
}

void SequenceRC_VBR1::restore_state_gop(const RCStateGOPRec& r)
{
    restore_state_frame(r.frame);
    vbv_retries = r.vbv_retries;
    for (int c = 0; c < 3; ++c) {
        x_class[c] = r.x_class[c];
        q_ref_class[c] = r.q_ref_class[c];
        q_last[c] = r.q_last[c];
        bits_last[c] = r.bits_last[c];
        bits_lim[c] = r.bits_lim[c];
    }
}

void SequenceRC_VBR1::begin_gop(Gop& gop)
{
    gop_attempt = gop.attempt;
    gopFirst_ = gop.pictures.empty() ? 0 : gop.pictures.front()->codedNumber;
    if (gop_attempt == 0) {
        save_state_gop(gop_save);
        vbvStart_ = double(vbv_fullness) / vbv_buffer_size;
        storedTarget_.assign(size_t(std::max(1, gop.count)), 0.0);
        storedQuant_.assign(size_t(std::max(1, gop.count)), 0.f);
    } else {
        restore_state_gop(gop_save);
    }
    n_p = gop.pCount;
    n_b = gop.bCount;
    const int N = std::max(1, gop.count);
    double B = rnd(N * avg_bit_rate / picture_rate);
    if (gop_rate_check)
        B = std::min(B, rnd(N * max_bit_rate / picture_rate));
    const double XI = x_class[0], XP = x_class[1], XB = x_class[2];
    t_class[0] = int(rnd(B / (1 + n_p * XP / (XI * k_p) + n_b * XB / (XI * k_b))));
    // A GOP without P or B pictures never reads the targets of those classes.
    const double dP = n_p + n_b * k_p * XB / (k_b * XP);
    t_class[1] = dP > 0 ? int(rnd((B - t_class[0]) / dP)) : t_class[0];
    t_class[2] = n_b > 0 ? int(rnd((B - t_class[0] - n_p * double(t_class[1])) / n_b)) : t_class[1];

    // The bank absorbs what the pictures spend beyond their targets. It is a twentieth of the sequence,
    // but never less than two buffers: a larger floor would leave short encodes without any correction.
    bank_size = float(std::max(std::floor(0.05 * frame_count * avg_bit_rate / picture_rate), 2.0 * vbv_buffer_size));
    const double C = n_p + 1, D = 3 * C + n_b;
    bank_cap[0] = bank_cap[1] = float(std::floor(3 * C * bank_size / D));
    bank_cap[2] = float(std::max(1.0, std::floor(n_b * double(bank_size) / D)));
    for (int c = 0; c < 3; ++c)
        if (bank[c] == -1)
            bank[c] = std::floor(0.2 * bank_cap[c]);
    double S = bank[0] + bank[2] + carry;
    carry = 0;
    if (S > bank_size) {
        carry = S - bank_size;
        S = bank_size;
    } else if (S < 0) {
        carry = S;
        S = 0;
    }
    bank[0] = bank[1] = std::floor(3 * C * S / D);
    bank[2] = std::floor(S * n_b / D);
    const double L = 0.1 * (C + n_b);
    react[0] = react[1] = float(L / C);
    react[2] = n_b > 0 ? float(L / n_b) : 0.f;
}

float SequenceRC_VBR1::begin_picture(Picture& picture)
{
    if (picture.retries == 0)
        save_state_frame(frame_save);
    else
        restore_state_frame(frame_save);
    const int c = class_ = cls(picture);
    const int pos = gopPosition(picture);
    t_cur = t_class[c];
    x_cur = x_class[c];
    q_ref = q_ref_class[c];
    bank_cap_cur = bank_cap[c];
    const float w = react[c];
    bank_cur = bank[c];
    std::copy(std::begin(hist[c]), std::end(hist[c]), hist_cur);
    const float qRefLoaded = q_ref;

    if (picture.retries == 0) {
        const int F = vbv_fullness;
        if (vbv_check_buffer((unsigned long)std::max(0.0, t_cur), picture.vbvDuration)) {
            const double L = bits_lim[c], Q = q_last[c], Bl = bits_last[c];
            const double den = L + (F - Bl);
            double qv = den > 0 ? std::floor(L * Q / den + 0.5) : 3 * Q;
            qv = std::clamp(qv, Q, 3 * Q);
            q_retry = float(qv);
            q_from_vbv = true;
        }
        vbv_fullness = F;
    }
    const bool repeatGop = gop_attempt > 0 && gop_rate_check;
    if (repeatGop)
        t_cur = std::min(t_cur, storedTarget_[size_t(pos)]);
    storedTarget_[size_t(pos)] = rnd(t_cur);

    if (bank_cur < 0)
        bank_cur = 0;
    if (!retrying) {
        q_ref_saved = q_ref;
        std::copy(std::begin(hist_cur), std::end(hist_cur), hist_saved);
    } else {
        q_ref = q_ref_saved;
        std::copy(std::begin(hist_saved), std::end(hist_saved), hist_cur);
    }

    // How far the bank is from a fifth of its capacity, and the recent deviations, move the quantiser.
    const double cap = std::max(1.0f, bank_cap_cur);
    const double Dd = bank_cur - cap / 5;
    const double H = (hist_cur[0] + hist_cur[1] + hist_cur[2]) / (c == 2 ? 2800000.0 : 5200000.0);
    double m, d;
    if (Dd >= 0) {
        m = 5 / (4 * cap) * Dd;
        d = 2 * (31 * std::pow(m, 5) + 256 * H * H * H);
    } else {
        m = 5 / cap * Dd;
        d = 2 * (31 * m * m * m + 256 * H * H * H);
    }
    if (m < -0.01 && hist_cur[0] < 0 && hist_cur[1] < 0 && hist_cur[2] < 0)
        d *= 16;
    d = std::clamp(d, -double(q_ref), double(q_ref));
    d = std::clamp(d, -4.0, 4.0);
    double q = q_ref + d;

    // Fades code cheaply at a finer quantiser than the bank would give.
    if (q > 2 && picture.fade != 0) {
        auto g = [](double v) { return v < 2 ? 2.0 : v <= 12 ? 2 + (v - 2) * 0.5 : 6 + (v - 6) * 0.25; };
        if (c == 1) {
            const double r = q_ref_class[0] / q_ref_class[1];
            if (r < 1)
                q *= r;
            q = g(q);
        } else if (c == 0) {
            q = g(q);
        } else if (q > 4 && fade_run > 0) {
            q *= std::min(q_ref_class[0], q_ref_class[1]) / q_ref_class[2];
            q = q < 4 ? 4 : q <= 12 ? q : 12 + (q - 12) * 0.5;
        }
    }
    if (retrying || q_from_vbv)
        q = q_retry;
    else if (repeatGop)
        q = storedQuant_[size_t(pos)];
    q_ref += float((q - qRefLoaded) * w);

    if (autoScale())
        picture.qScaleType = picture.retries < 6 ? (q < 8 ? 1 : 0) : (q > 62 ? 1 : 0);
    q_min = 2;
    q_max = picture.qScaleType ? 112.f : 62.f;
    q = std::clamp(q, double(q_min), double(q_max));
    q_ref = std::clamp(q_ref, q_min, q_max);
    q_cur = float(q);
    if (!retrying) {
        bank_cur_saved = bank_cur;
        carry_saved = carry;
        q_retry = q_cur;
    } else {
        bank_cur = bank_cur_saved;
        carry = carry_saved;
        x_class[c] = x_cur;
    }
    storedQuant_[size_t(pos)] = q_cur;
    return q_cur;
}

bool SequenceRC_VBR1::end_picture_check(Picture& picture, int& stuffingBits)
{
    stuffingBits = 0;
    const double bits = picture.codedBytes * 8.0;
    const int c = class_;
    bits_last[c] = float(bits);
    q_last[c] = q_cur;
    if (c == 0) {
        bits_lim[c] = float(std::floor(bits * 0.98));
    } else {
        const double a = c == 1 ? 0.85 : 0.6, b = c == 1 ? 35 : 10;
        bits_lim[c] = float(std::trunc(std::floor(a * avg_bit_rate / 3500000 / b * bits)));
        if (bits < bits_lim[c])
            bits_lim[c] = float(bits);
    }
    const int F = vbv_fullness;
    if (!vbv_check_buffer((unsigned long)bits, picture.vbvDuration))
        return false;
    // The last attempt stands, and so does one already at the coarsest quantiser: the model then
    // follows what is really written (an empty buffer at worst).
    const bool coarsest = q_cur >= q_max && !(autoScale() && !picture.qScaleType);
    if (picture.retries >= 29 || coarsest) {
        retrying = false;
        return false;
    }
    x_cur = float(std::floor(bits * picture.meanQuant + 0.5));
    retrying = true;
    vbv_fullness = F;
    const double L = bits_lim[c], Q = q_last[c], Bl = bits_last[c];
    const double den = L + (F - Bl);
    double qv = den > 0 ? std::floor(L * Q / den + 0.5) : 3.0 * q_retry;
    if (qv <= q_retry + 1)
        qv = q_retry + 1 + picture.retries;
    else
        qv = std::min(qv, 3.0 * q_retry);
    q_retry = float(std::min(qv, 112.0));
    ++vbv_retries;
    return true;
}

void SequenceRC_VBR1::end_picture_commit(Picture& picture)
{
    const double bits = picture.codedBytes * 8.0;
    const int c = class_;
    x_cur = float(std::floor(bits * picture.meanQuant + 0.5));
    bank_cur += bits - t_cur + carry;
    carry = 0;
    if (bank_cur < 0) {
        carry = bank_cur;
        bank_cur = 0;
    } else if (bank_cur > bank_cap_cur) {
        carry = bank_cur - bank_cap_cur;
        bank_cur = bank_cap_cur;
    }
    for (int i = 7; i > 0; --i)
        hist_cur[i] = hist_cur[i - 1];
    hist_cur[0] = bits - t_cur;
    x_class[c] = std::max(x_cur, 0.05f * x_init[c]);
    auto keep = [&](int k) {
        bank[k] = bank_cur;
        std::copy(std::begin(hist_cur), std::end(hist_cur), hist[k]);
        q_ref_class[k] = q_ref;
    };
    if (c == 2) {
        keep(2);
    } else {
        keep(0);
        keep(1);
    }
    // The corrections move every class's reference by similar steps, so a B reference that starts far above
    // the I/P one would drift to many times it while I and P sink to the finest quantiser. B pictures are
    // held to a band above the I/P reference instead (the ratio of a well-balanced GOP).
    // 1.2 times at most: with 1.5 the B pictures came out 2.5 dB below the P pictures.
    q_ref_class[2] = std::clamp(q_ref_class[2], q_ref_class[0], 1.2f * q_ref_class[0]);
    fade_run = picture.fade != 0 ? fade_run + 1 : 0;
    retrying = q_from_vbv = false;
}

bool SequenceRC_VBR1::end_gop(Gop& gop)
{
    if (gop_rate_check) {
        const double C = rnd(std::max(1, gop.count) * max_bit_rate / picture_rate);
        const double bits = gop.byteCount * 8.0;
        if (C < bits) {
            const double r = 1.1 * bits / C;
            for (size_t k = 0; k < storedTarget_.size(); ++k) {
                storedTarget_[k] = rnd(storedTarget_[k] / r);
                storedQuant_[k] = float(std::max(r * storedQuant_[k], storedQuant_[k] + 0.5));
            }
            return true;
        }
    }
    vbvEnd_ = double(vbv_fullness) / vbv_buffer_size;
    return false;
}

} // namespace M2V
