// Two-pass VBR. The first pass codes with the one-pass control and records what every frame cost; the
// allocation then gives each frame a target from a common quantiser, splitting the sequence into clips
// wherever a buffer filled at the maximum rate would run dry and coding those clips coarser; the second
// pass codes each picture near its target and corrects for what the pictures before it really took.
#include "M2V/RateControlVBR.h"

#include "M2V/Encoder.h"
#include "M2V/Gop.h"
#include "M2V/Picture.h"
#include "M2V/Sequence.h"
#include "M2V/SourceBuffer.h"

#include <algorithm>
#include <cmath>

namespace M2V {

namespace {

double rnd(double x) { return std::floor(x + 0.5); }

constexpr float kUnsetEstimate = -1234.5677f;
// A B picture is coded at least this much coarser than the last I and P pictures (1.5 left B pictures
// 2-3 dB below the reference pictures at the same rate).
constexpr double kBOverReference = 1.2;

double pictureRateOf(const EncoderParamsImpl& st)
{
    const float fps = frames_per_second(st.pulldownSource ? st.pulldownSource : st.frameRate);
    return fps > 0 ? fps : 29.97;
}

int classOf(int ptype) { return ptype == kPictureI ? 0 : ptype == kPictureP ? 1 : 2; }

} // namespace

// ---- profile ----

RCProfile::RCProfile(int frameCount, float picRate, int avgRate, int maxRate, int vbvSize, int scaleMode)
    : frames(size_t(std::max(0, frameCount))), clips(size_t(std::max(1, frameCount))), frame_count(frameCount),
      pic_rate(picRate), avg_rate(avgRate), max_rate(std::max(avgRate, maxRate)), scale_mode(scaleMode), vbv_size(vbvSize),
      vbv_start(0), bytes_per_frame(float(avgRate / (8.0 * picRate)))
{
    if (frameCount <= 0)
        throw Exception("Two-pass VBR needs the frame count");
}

RCProfile::RCProfile(const Sequence& s)
    : RCProfile(s.expectedFrames, float(pictureRateOf(s.settings)), int(s.settings.bitRate),
                int(std::max(s.settings.bitRate, s.settings.maxBitRate)), s.header.vbvBufferSize * 16384,
                s.settings.quantScaleMode == kQuantLinear || s.isMpeg1() ? 0 : 1)
{
    vbv_start = int(rnd(vbv_size * s.settings.vbvBufferStart));
}

void RCProfile::record_frame_info(const Picture& p, int pass)
{
    const int i = int(p.codedNumber);
    if (i < 0 || i >= frame_count)
        return;
    VBRFrameInfo& f = frames[size_t(i)];
    if (pass == 1) {
        f.tref = p.temporalReference;
        f.ptype = p.codingType;
        f.duration = p.vbvDuration;
        f.is_i = p.codingType == kPictureI;
        f.fade = int8_t(p.fade & 0xFF);
        f.scene_change = p.sceneChange;
        f.still = p.still;
        f.activity = p.source ? float(p.source->stats.mean_activity) * 0.25f : 0.f;
        // The mean factor by which the activity masking scales the picture quantiser of this frame.
        f.act_factor = 1.0f;
        if (p.source && p.source->mb_stats && !(p.featureFlags & kFeatureNoVisualMasking)) {
            const double P = p.source->stats.mean_activity;
            const int n = p.mbWidth * p.mbHeight;
            double sum = 0;
            for (int m = 0; m < n; ++m) {
                const double A = p.source->mb_stats[size_t(m)].activity;
                const double d = A + 32.0 * P;
                sum += d > 0 ? (2.0 * A + 16.0 * P) / d : 1.0;
            }
            if (n > 0 && sum > 0)
                f.act_factor = float(sum / n);
        }
    }
    f.quant = p.meanQuant;
    f.bits = float(p.codedBytes * 8.0);
    f.overhead = float(p.codedBytes * 8.0 - p.coefficientBits);
    f.complexity = float(double(p.coefficientBits) * p.meanQuant);
}

void RCProfile::VBRCollectStat()
{
    overhead_total = 0;
    weighted_x = 0;
    for (const auto& f : frames) {
        overhead_total += f.overhead;
        weighted_x += f.ptype == kPictureI ? f.complexity : f.ptype == kPictureP ? f.complexity / k_p : f.complexity / k_b;
    }
}

int RCProfile::GetModelR(VBRFrameInfo* f)
{
    const float bLimit = scale_mode != 0 ? 112.f : 62.f;
    float q;
    if (f->ptype == kPictureB) {
        q = f->target_q * k_b;
        if (q > bLimit || q < 0)
            q = bLimit;
        else if (q < 1)
            q = 2;
    } else {
        q = f->ptype == kPictureP ? f->target_q * k_p : f->target_q;
        if (q >= 56 || q < 0)
            q = 56;
        else if (q < 1)
            q = 1;
    }
    f->target_q = q;
    double R = std::trunc(f->complexity / q + f->overhead + 0.5);
    if (f->ptype == kPictureI && f->still)
        R *= 1.2;
    if ((f->fade || f->scene_change) && R < f->bits) {
        R *= 1.5;
        if (R > f->overhead)
            f->target_q = float(f->complexity / (R - f->overhead));
    }
    const double floorBits = (f->ptype == kPictureI ? 8 : f->ptype == kPictureP ? 4 : 1) * double(bytes_per_frame);
    if (R < floorBits) {
        R = floorBits;
        f->target_q = floorBits > f->overhead ? float(f->complexity / (floorBits - f->overhead)) : 112.f;
    }
    return int(rnd(R));
}

int RCProfile::BoundQuant(VBRFrameInfo* f)
{
    const float bLimit = scale_mode != 0 ? 112.f : 62.f;
    if (f->ptype == kPictureB)
        f->target_q = std::clamp(f->target_q, 2.f, bLimit);
    else
        f->target_q = std::clamp(f->target_q, 1.f, 56.f);
    return int(std::trunc(f->complexity / f->target_q + f->overhead + 0.5));
}

int RCProfile::VBRSimulateVBV(VBRClipInfo* clip, VBRFrameInfo** fr)
{
    VBRFrameInfo* F0 = *fr;
    long F;
    switch (clip->start_mode) {
    case 0: F = vbv_size; break;
    case 1: F = long(max_rate * F0[std::max(0, clip->first - 1)].duration); break;
    case 2: F = vbv_size / 2; break;
    default: F = vbv_start > 0 ? vbv_start : vbv_size; break;
    }
    int flags = 0;
    double sum = 0;
    for (int i = clip->first; i <= clip->last; ++i) {
        VBRFrameInfo& f = F0[i];
        f.violation = 0;
        f.fullness = int(F);
        const long D = F - long(f.target);
        const long fill = long(max_rate * f.duration);
        if (D < vbv_floor) {
            f.violation = int(D - vbv_floor);
            f.target = float(std::max(0L, F - vbv_floor));
            F = fill + vbv_floor;
            flags |= 1;
        } else {
            F = D + fill;
            if (F > vbv_size) {
                f.violation = int(F - vbv_size);
                F = vbv_size;
                flags |= 2;
            }
        }
        sum += f.target;
    }
    const double lastFill = max_rate * F0[clip->last].duration;
    const bool end = clip->end_mode == 0 ? F == vbv_size : clip->end_mode == 1 ? F >= lastFill : true;
    if (end)
        flags |= 4;
    if (sum <= clip->budget)
        flags |= 8;
    return flags;
}

int RCProfile::VBRClassifyClip(VBRClipInfo** cl, VBRFrameInfo** fr, int a, int b)
{
    VBRClipInfo* C = *cl;
    const VBRFrameInfo* F = *fr;
    const VBRClipInfo parent = C[a];
    const int limit = int(clips.size());
    int n = 0;          // clips written
    int cur = -1;       // index of the current clip
    bool lastUnder = parent.start_mode != 0;
    int events = 0;
    int O = parent.first - 1, U = parent.first - 1;
    auto open = [&](int first, int start, int kind, int endMode) -> bool {
        if (b + n >= limit)
            return false;
        cur = b + n++;
        C[cur] = VBRClipInfo{};
        C[cur].first = first;
        C[cur].last = first;
        C[cur].start_mode = start;
        C[cur].kind = kind;
        C[cur].end_mode = endMode;
        return true;
    };
    for (int i = parent.first; i <= parent.last; ++i) {
        const int v = F[i].violation;
        if (v > 0) {
            if (events == 0 || !lastUnder) {
                if (cur < 0 && !open(parent.first, parent.start_mode, 0, 0))
                    return -1;
            } else if (!open(U + 1, 1, 0, 0)) {
                return -1;
            }
            C[cur].last = i;
            C[cur].end_mode = 0;
            O = i;
            lastUnder = false;
            ++events;
        } else if (v < 0) {
            if (events == 0 || lastUnder) {
                if (cur < 0 && !open(parent.first, parent.start_mode, 1, 1))
                    return -1;
            } else if (!open(O + 1, 0, 1, 1)) {
                return -1;
            }
            C[cur].last = i;
            C[cur].kind = 1;
            C[cur].end_mode = 1;
            U = i;
            lastUnder = true;
            ++events;
        } else if (i == parent.last) {
            if (events == 0) {
                if (!open(parent.first, parent.start_mode, 0, 0))
                    return -1;
                C[cur].last = i;
            } else if (!lastUnder) {
                C[cur].last = i;
                C[cur].end_mode = 2;
            } else {
                if (!open(U + 1, 1, 0, 2))
                    return -1;
                C[cur].last = i;
            }
        }
    }
    return n;
}

void RCProfile::VBRAllocFixedQuant(int first, int end, float q)
{
    for (int c = first; c <= end; ++c)
        for (int i = clips[size_t(c)].first; i <= clips[size_t(c)].last; ++i) {
            frames[size_t(i)].target_q = q;
            frames[size_t(i)].target = float(GetModelR(&frames[size_t(i)]));
        }
}

double RCProfile::freeTargetSum(int first, int end) const
{
    double s = 0;
    for (int c = first; c <= end; ++c)
        if (clips[size_t(c)].kind == 0)
            for (int i = clips[size_t(c)].first; i <= clips[size_t(c)].last; ++i)
                s += frames[size_t(i)].target;
    return s;
}

// Searches the common quantiser of the free clips that spends the budget. The step starts at 0.1 and is
// halved whenever the search crosses the budget, so it settles instead of swinging between two values.
float RCProfile::budgetSearch(int first, int end, double budget, float q)
{
    float step = 0.1f;
    int lastDir = 0;
    for (int round = 0; round < 31; ++round) {
        for (int c = first; c <= end; ++c)
            if (clips[size_t(c)].kind == 0)
                VBRAllocFixedQuant(c, c, q);
        const double sum = freeTargetSum(first, end);
        if (sum <= 0)
            break;
        const double r = budget / sum;
        if (std::fabs(r - 1) <= 0.001)
            break;
        const int dir = r < 1 ? 1 : -1;
        if (lastDir != 0 && dir != lastDir)
            step *= 0.5f;
        lastDir = dir;
        q += float(dir) * step;
        if (q < 0)
            q = 0.1f;
    }
    return q;
}

float RCProfile::VBRAllocFixedBudget(int first, int end, float budget, float q) { return budgetSearch(first, end, budget, q); }

void RCProfile::rescaleFree(int first, int end, double budget)
{
    const float bLimit = scale_mode != 0 ? 112.f : 62.f;
    double sum = freeTargetSum(first, end);
    double r = sum > 0 ? budget / sum : 1;
    for (int round = 0; round < 31 && std::fabs(r - 1) > 0.001; ++round) {
        double newSum = 0, qSum = 0;
        int n = 0;
        for (int c = first; c <= end; ++c) {
            if (clips[size_t(c)].kind != 0)
                continue;
            for (int i = clips[size_t(c)].first; i <= clips[size_t(c)].last; ++i) {
                VBRFrameInfo& f = frames[size_t(i)];
                const double t = f.target * r;
                float q = t > f.overhead ? float(f.complexity / (t - f.overhead)) : 112.f;
                q = f.ptype == kPictureB ? std::clamp(q, 2.f, bLimit) : std::clamp(q, 1.f, 56.f);
                f.target_q = q;
                f.target = float(std::trunc(f.complexity / q + f.overhead + 0.5));
                f.violation = 0;
                newSum += f.target;
                qSum += q;
                ++n;
            }
        }
        r = newSum > 0 ? budget / newSum : 1;
        if (newSum < budget && n > 0 && qSum / n < 1)
            break;
    }
}

float RCProfile::VBRMoveBitsAround(int first, int end)
{
    double freeX = 0, freeO = 0;
    for (int c = first; c <= end; ++c) {
        VBRClipInfo& clip = clips[size_t(c)];
        clip.budget = clip.weighted_x = clip.overhead = 0;
        for (int i = clip.first; i <= clip.last; ++i) {
            VBRFrameInfo& f = frames[size_t(i)];
            clip.budget += f.target;
            clip.overhead += f.overhead;
            clip.weighted_x += f.ptype == kPictureP ? f.complexity / k_p : f.ptype == kPictureB ? f.complexity / k_b : f.complexity;
            if (clip.kind == 1 && f.violation < 0)
                f.violation = 0;
        }
        if (clip.kind == 0) {
            freeX += clip.weighted_x;
            freeO += clip.overhead;
        }
    }
    const float qTop = scale_mode != 0 ? 100.f : 60.f;
    for (int c = first; c <= end; ++c) {
        VBRClipInfo& clip = clips[size_t(c)];
        if (clip.kind != 1)
            continue;
        float q = cur_quant + 0.1f;
        for (;;) {
            VBRAllocFixedQuant(c, c, q);
            VBRFrameInfo* fp = frames.data();
            const int flags = VBRSimulateVBV(&clip, &fp);
            q += 0.1f;
            if ((!(flags & 1) && (flags & 4)) || q >= qTop)
                break;
        }
        double sum = 0;
        for (int i = clip.first; i <= clip.last; ++i) {
            frames[size_t(i)].violation = 1;
            sum += frames[size_t(i)].target;
        }
        clip.budget = float(sum);
        clip.kind = 2;
        clips[0].budget -= float(sum);
    }
    const double qEst = freeX / (clips[0].budget - freeO);
    if (qEst < 1)
        return float(qEst);
    if (qEst < cur_quant)
        return budgetSearch(first, end, clips[0].budget, float(qEst));
    rescaleFree(first, end, clips[0].budget);
    return 0;
}

float RCProfile::VBRAllocOverflowBits(int first, int end, float extra)
{
    double O = 0, X = 0, T = 0;
    for (int c = first; c <= end; ++c) {
        if (clips[size_t(c)].kind != 0)
            continue;
        for (int i = clips[size_t(c)].first; i <= clips[size_t(c)].last; ++i) {
            O += frames[size_t(i)].overhead;
            X += frames[size_t(i)].complexity;
            T += frames[size_t(i)].target;
        }
    }
    const double x = extra + T;
    const double qEst = X / (x - O);
    if (qEst < 1)
        return float(qEst);
    if (qEst < cur_quant)
        return budgetSearch(first, end, x, float(qEst));
    rescaleFree(first, end, x);
    return 0;
}

void RCProfile::ScaleBitAllocation()
{
    double T = 0;
    for (const auto& f : frames)
        T += f.target;
    const double B = frame_count * double(avg_rate) / pic_rate;
    // Too few bits planned: spread the rest. Too many (the quantiser limits of the search) are taken
    // back as well, which can only leave the simulated buffer fuller.
    if (T > 0 && std::fabs(B - T) / B > 0.01)
        for (auto& f : frames)
            f.target = float(f.target * B / T);
}

void RCProfile::VBRBitAllocation()
{
    VBRCollectStat();
    VBRClipInfo& c0 = clips[0];
    c0 = VBRClipInfo{};
    c0.kind = 0;
    c0.first = 0;
    c0.last = frame_count - 1;
    c0.start_mode = 0;
    c0.end_mode = 2;
    c0.budget = float(frame_count * double(avg_rate) / pic_rate);
    const double room = c0.budget - overhead_total;
    const float q0 = room > 0 ? float(weighted_x / room) : 31.f;
    cur_quant = budgetSearch(0, 0, c0.budget, std::max(0.1f, q0));

    int first = 0, end = 0, used = 0;
    VBRFrameInfo* fp = frames.data();
    VBRClipInfo* cp = clips.data();
    rounds = 0;
    for (int round = 0; round < 100; ++round) {
        ++rounds;
        bool under = false;
        for (int c = first; c <= end; ++c)
            if (clips[size_t(c)].kind == 0 && (VBRSimulateVBV(&clips[size_t(c)], &fp) & 1))
                under = true;
        if (under) {
            const int newFirst = used + 1;
            int next = newFirst;
            bool full = false;
            for (int c = first; c <= end && !full; ++c) {
                if (clips[size_t(c)].kind != 0)
                    continue;
                const int n = VBRClassifyClip(&cp, &fp, c, next);
                if (n < 0)
                    full = true;
                else
                    next += n;
            }
            if (full || next == newFirst)
                break;
            first = newFirst;
            end = next - 1;
            used = end;
            const float q = VBRMoveBitsAround(first, end);
            if (q > 0)
                cur_quant = q;
            continue;
        }
        const double S = freeTargetSum(first, end);
        const double B = clips[0].budget;
        if (B > 0 && std::fabs(S / B - 1) > 0.005 && S < B) {
            const float q = VBRAllocOverflowBits(first, end, float(B - S));
            if ((q <= 0 || std::fabs(q - cur_quant) >= 0.2f) && cur_quant >= 1) {
                if (q > 0)
                    cur_quant = q;
                continue;
            }
        }
        break;
    }
    ScaleBitAllocation();
}

// ---- first pass ----

SequenceRC_VBR2_Pass1::SequenceRC_VBR2_Pass1(const Sequence& s) : SequenceRC_VBR1(s), profile(s.profile.get()) {}

void SequenceRC_VBR2_Pass1::end_picture_commit(Picture& picture)
{
    SequenceRC_VBR1::end_picture_commit(picture);
    if (profile)
        profile->record_frame_info(picture, 1);
}

// ---- second pass ----

SequenceRC_VBR2_Pass2::SequenceRC_VBR2_Pass2(const Sequence& s) : RateControl(s), profile(s.profile.get())
{
    if (!profile)
        throw Exception("Unsupported VBR pass");
    const auto& st = s.settings;
    gop_rate_check = !(st.featureFlags & kFeatureNoGopRateCheck);
    avg_bit_rate = double(std::max(1L, st.bitRate));
    max_bit_rate = std::max(avg_bit_rate, double(st.maxBitRate));
    picture_rate = pictureRateOf(st);
    vbv_buffer_size = s.header.vbvBufferSize * 16384;
    const int start = int(rnd(vbv_buffer_size * st.vbvBufferStart));
    vbv_fullness = start > 0 ? start : vbv_buffer_size;
    const int N = std::max(1, st.gopLength), M = std::max(1, int(st.gopSpacing));
    n_p = N / M - (st.gopType == kGopClosedIBB ? 1 : 0);
    n_p = std::max(0, n_p);
    n_b = std::max(0, N - n_p - 1);
    const double C0 = std::max(std::floor(0.05 * profile->frame_count * avg_bit_rate / picture_rate), 2.0 * vbv_buffer_size);
    const double g = 3.0 * n_p + 4 + n_b;
    bank_cap[0] = C0;
    bank_cap[1] = 4 * C0 / g;
    bank_cap[2] = 3 * n_p * C0 / g;
    bank_cap[3] = n_b * C0 / g;
    for (int k = 0; k < 4; ++k)
        bank[k] = bank_cap[k] / 4;
    for (int c = 0; c < 3; ++c)
        w_a[c][0] = w_a[c][1] = w_b[c][0] = w_b[c][1] = 0.5f;
    vbvStart_ = vbvEnd_ = double(vbv_fullness) / vbv_buffer_size;
}

int SequenceRC_VBR2_Pass2::gopPosition(const Picture& picture) const
{
    const int k = int(picture.codedNumber) - int(gopFirst_);
    return std::clamp(k, 0, std::max(0, int(storedTarget_.size()) - 1));
}

void SequenceRC_VBR2_Pass2::save_p2state_frame(P2FrameRec& r) const
{
    r.vbv_fullness = vbv_fullness;
    r.last_ref_duration = lastRefDuration_;
}

void SequenceRC_VBR2_Pass2::restore_p2state_frame(const P2FrameRec& r)
{
    vbv_fullness = r.vbv_fullness;
    lastRefDuration_ = r.last_ref_duration;
}

void SequenceRC_VBR2_Pass2::save_p2state_gop(P2GOPRec& r) const
{
    r.vbv_fullness = vbv_fullness;
    r.last_ref_duration = lastRefDuration_;
    r.planned_sum = planned_sum;
    r.bits_sum = bits_sum;
    std::copy(std::begin(bank), std::end(bank), r.bank);
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 2; ++k) {
            r.w_a[c][k] = w_a[c][k];
            r.w_b[c][k] = w_b[c][k];
        }
        r.x_est[c] = x_est[c];
        r.x_est2[c] = x_est2[c];
        r.q_avg[c] = q_avg[c];
        r.last_idx[c] = last_idx[c];
        r.have_last[c] = have_last[c];
    }
    r.below_floor = below_floor;
    r.vbv_rising = vbv_rising;
}

void SequenceRC_VBR2_Pass2::restore_p2state_gop(const P2GOPRec& r)
{
    vbv_fullness = r.vbv_fullness;
    lastRefDuration_ = r.last_ref_duration;
    planned_sum = r.planned_sum;
    bits_sum = r.bits_sum;
    std::copy(std::begin(r.bank), std::end(r.bank), bank);
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 2; ++k) {
            w_a[c][k] = r.w_a[c][k];
            w_b[c][k] = r.w_b[c][k];
        }
        x_est[c] = r.x_est[c];
        x_est2[c] = r.x_est2[c];
        q_avg[c] = r.q_avg[c];
        last_idx[c] = r.last_idx[c];
        have_last[c] = r.have_last[c];
    }
    below_floor = r.below_floor;
    vbv_rising = r.vbv_rising;
}

bool SequenceRC_VBR2_Pass2::VBRModelTest(const VBRFrameInfo& f) const
{
    // Usable when the coefficient bits are at least a fifth of the overhead.
    return f.overhead <= 0 || float((f.bits - f.overhead) / f.overhead) >= 0.2f;
}

bool SequenceRC_VBR2_Pass2::VBRSceneChange(int c, int index) const
{
    const int from = have_last[c] ? last_idx[c] + 1 : 0;
    for (int i = std::max(0, from); i <= index && i < profile->frame_count; ++i)
        if (profile->frames[size_t(i)].scene_change)
            return true;
    return false;
}

float SequenceRC_VBR2_Pass2::VBRGetModelQ(float X, double T, float O, int c) const
{
    if (T > O)
        return float(X / (T - O));
    return have_last[c] ? profile->frames[size_t(last_idx[c])].quant : q_avg[c];
}

void SequenceRC_VBR2_Pass2::begin_gop(Gop& gop)
{
    gop_attempt = gop.attempt;
    gopFirst_ = gop.pictures.empty() ? 0 : gop.pictures.front()->codedNumber;
    if (gop_attempt == 0) {
        save_p2state_gop(gop_save);
        vbvStart_ = double(vbv_fullness) / vbv_buffer_size;
        storedTarget_.assign(size_t(std::max(1, gop.count)), 0.0);
        storedQuant_.assign(size_t(std::max(1, gop.count)), 0.f);
        if (gop_rate_check) {
            double sum = 0;
            for (int k = 0; k < gop.count; ++k) {
                const size_t i = size_t(gopFirst_) + size_t(k);
                if (i < profile->frames.size())
                    sum += profile->frames[i].target;
            }
            const double C = rnd(std::max(1, gop.count) * max_bit_rate / picture_rate);
            gop_ratio = std::max(0.1f, float(rnd(sum) / C));
            if (gop_ratio >= 1)
                for (int k = 0; k < gop.count; ++k) {
                    const size_t i = size_t(gopFirst_) + size_t(k);
                    if (i < profile->frames.size())
                        profile->frames[i].target_q *= 1.1f * gop_ratio;
                }
        }
    } else {
        restore_p2state_gop(gop_save);
    }
}

float SequenceRC_VBR2_Pass2::begin_picture(Picture& picture)
{
    const int idx = std::clamp(int(picture.codedNumber), 0, profile->frame_count - 1);
    VBRFrameInfo& f = profile->frames[size_t(idx)];
    const VBRFrameInfo* next = idx + 1 < profile->frame_count ? &profile->frames[size_t(idx + 1)] : nullptr;
    const int c = classOf(picture.codingType);
    const int pos = gopPosition(picture);
    const bool marked = f.fade != 0 || f.scene_change != 0;
    double q = 0;
    if (picture.retries > 0) {
        restore_p2state_frame(frame_save);
        q = q_cur + 2;
    } else {
        save_p2state_frame(frame_save);
        if (gop_attempt > 0 && gop_rate_check) {
            q = storedQuant_[size_t(pos)];
            planned_sum += rnd(f.target);
        } else {
            const double C0 = bank_cap[0];
            double T = f.target;
            if (gop_ratio >= 1)
                T /= 1.1 * gop_ratio;
            const double nextTarget = next ? next->target : 0;
            const bool fits = nextTarget <= vbv_fullness + max_bit_rate * f.duration - T;
            const bool tight = vbv_fullness < 3 * T;
            // A fifth of the bank is kept in reserve against pictures that overshoot, but never more than 2 %
            // of the whole budget (the bank is at least two buffers, which is much of a short sequence);
            // over the last quarter of the sequence it is released, or the pass would end short by that much.
            const int left = profile->frame_count - idx;
            const double budget = profile->frame_count * avg_bit_rate / picture_rate;
            const double reserve = std::min(0.2 * C0, 0.02 * budget) *
                                   std::min(1.0, left / std::max(1.0, 0.25 * profile->frame_count));
            const double s = planned_sum - (reserve + bits_sum);
            planned_sum += rnd(f.target);
            const double a = std::clamp(s / C0, -0.25, 0.25);
            if (s < 0 && !marked) {
                T += std::max(a * T, 0.5 * s);
            } else if (s > 0 && vbv_rising && fits && !(c == 2 && tight) && 1.1 * gop_ratio < 1) {
                // Room under the maximum rate: the share of the GOP's budget its plan leaves free.
                const double h = 1 - 1.1 * gop_ratio;
                T += std::min(std::min(a, h) * T, (c == 2 ? 0.25 : 0.5) * s);
            }
            if (vbv_fullness - T < vbv_floor)
                T = 0.9 * (vbv_fullness - vbv_floor);
            if (below_floor || tight)
                T *= 0.9;
            if (!fits)
                T *= 0.9;
            if (!vbv_rising && c == 2)
                T *= 0.95;
            stored_target_cur = std::floor(T + 0.5);
            storedTarget_[size_t(pos)] = stored_target_cur;

            const bool U = !VBRModelTest(f);
            const float X = f.complexity, O = f.overhead;
            const bool S = VBRSceneChange(c, idx);
            auto lastQ = [&](int k) { return profile->frames[size_t(last_idx[k])].quant; };
            auto lastErr = [&](int k) { return profile->frames[size_t(last_idx[k])].error; };
            if (!have_last[c]) {
                q = (U && c != 0) ? f.target_q : VBRGetModelQ(X, T, O, c);
                x_est2[c] = (U && c != 0) ? kUnsetEstimate : X;
                q_avg[c] = float(q);
            } else if (T <= O) {
                q = lastQ(c);
            } else {
                const double qI = have_last[0] ? lastQ(0) - 4 * lastErr(0) : 0;
                const double qP = have_last[1] ? lastQ(1) - 2 * lastErr(1) : 0;
                const double qB = have_last[2] ? lastQ(2) - 2 * lastErr(2) : 0;
                const VBRFrameInfo& L = profile->frames[size_t(last_idx[c])];
                const float E = VBRModelTest(L) ? w_a[c][0] * L.complexity + w_a[c][1] * x_est[c] : x_est[c];
                const float Xb = w_b[c][0] * X + w_b[c][1] * E;
                const bool fade = f.fade != 0;
                // P and B pictures: without a usable model, a scene change starts from a multiple of the I
                // quantiser and anything else keeps the last quantiser of the class; with one, the model
                // predicts from this frame's complexity (blended with the history unless a cut or fade).
                auto modelOrFallback = [&](double sceneFactor, double lastOfClass) {
                    double r;
                    if (U) {
                        r = S ? std::max(double(f.target_q), sceneFactor * qI) : lastOfClass;
                        x_est2[c] = S ? kUnsetEstimate : E;
                    } else {
                        const float x = (S || fade) ? X : Xb;
                        r = VBRGetModelQ(x, T, O, c);
                        x_est2[c] = x;
                    }
                    return r;
                };
                if (c == 1) {
                    q = modelOrFallback(1.2, qP);
                    if (!marked) {
                        if (have_last[2])
                            q = std::min(q, qB);
                        if (have_last[0])
                            q = std::max(q, 1.1 * qI);
                    } else {
                        q = std::max(q, double(f.target_q));
                    }
                } else if (c == 0) {
                    if (U)
                        q = S ? f.target_q : qI;
                    else
                        q = VBRGetModelQ(S || fade ? X : Xb, T, O, c);
                    if (!S)
                        q = std::min(q, 1.2 * qI);
                    if (!fade && !(s >= 2 * T))
                        q = std::max(q, 0.8 * qI);
                    if (std::fabs(s) < T) {
                        if (have_last[1] && !profile->frames[size_t(last_idx[1])].fade)
                            q = std::min(q, qP);
                        if (have_last[2] && !profile->frames[size_t(last_idx[2])].fade)
                            q = std::min(q, qB);
                    }
                    if (marked)
                        q = std::max(q, double(f.target_q));
                    x_est2[c] = E;
                } else {
                    q = modelOrFallback(2.0, qB);
                    if (!fade) {
                        if (have_last[0])
                            q = std::max(q, kBOverReference * qI);
                        if (have_last[1])
                            q = std::max(q, kBOverReference * qP);
                        q = std::max(q, 0.9 * qB);
                    } else {
                        q = std::max(q, double(f.target_q));
                    }
                    if (f.still)
                        q = std::max({q, 2 * qP, 2 * qI});
                }
                if (s < 0)
                    q *= 1.05;
                if (!marked) {
                    const double r = bank[c + 1] / std::max(1.0, bank_cap[c + 1]);
                    const double Lq = q_avg[c];
                    double lo, hi;
                    const double lows[3][3] = {{0.7, 0.8, 0.9}, {0.6, 0.7, 0.8}, {0.5, 0.6, 0.7}};
                    if (r <= 0.25 && (vbv_fullness <= int(rnd(vbv_buffer_size / 4.0)) || gop_ratio >= 0.9)) {
                        lo = 0.9;
                        hi = 1.2;
                    } else if (r >= 0 && r <= 0.25) {
                        lo = lows[0][c];
                        hi = 1.0;
                    } else if (r >= -0.25 && r < 0) {
                        lo = lows[1][c];
                        hi = 1.0;
                    } else if (r < -0.25) {
                        lo = lows[2][c];
                        hi = 1.0;
                    } else if (r <= 0.5) {
                        lo = 1.0;
                        hi = 1.25;
                    } else if (r <= 0.75) {
                        lo = 1.05;
                        hi = 1.5;
                    } else {
                        lo = 1.1;
                        hi = 2.0;
                    }
                    if (Lq > 0)
                        q = std::clamp(q, lo * Lq, hi * Lq);
                }
            }
            if (!std::isfinite(q) || q <= 0)
                q = q_avg[c] > 0 ? q_avg[c] : 8;
        }
    }
    // Scale and limits.
    const auto& st = sequence_.settings;
    float lo = 2, hi = 62;
    if (!sequence_.isMpeg1() && st.quantScaleMode != kQuantLinear) {
        lo = 1;
        hi = 112;
    }
    // Everything above speaks of the mean macroblock quantiser; the picture quantiser is that divided by
    // the mean factor of the activity masking measured in the first pass.
    const double mask = f.act_factor > 0.2f ? f.act_factor : 1.0;
    q_cur = float(std::clamp(q, double(lo), double(hi) * mask));
    storedQuant_[size_t(pos)] = q_cur;
    double pq = q_cur / mask;
    if (!sequence_.isMpeg1() && st.quantScaleMode == kQuantAuto) {
        picture.qScaleType = (pq < 8 || pq > 62) ? 1 : 0;
        lo = picture.qScaleType ? 1 : 2;
        hi = picture.qScaleType ? 112 : 62;
    }
    return float(std::clamp(pq, double(lo), double(hi)));
}

bool SequenceRC_VBR2_Pass2::end_picture_check(Picture& picture, int& stuffingBits)
{
    stuffingBits = 0;
    const double B = picture.codedBytes * 8.0;
    const double F = vbv_fullness;
    const bool coarsest = q_cur >= 112 || (q_cur >= 62 && !picture.qScaleType &&
                                            !(sequence_.settings.quantScaleMode == kQuantAuto && !sequence_.isMpeg1()));
    if (F < B + 512 && picture.retries < 29 && !coarsest) {
        underflow = 1;
        ++vbv_retries;
        return true;
    }
    // The last attempt stands; the model then follows what is really written.
    underflow = 0;
    below_floor = F - B < 18350;
    const double after = std::min(double(vbv_buffer_size), std::max(0.0, F - B) + std::floor(picture.vbvDuration * max_bit_rate));
    vbv_rising = after >= F;
    vbv_fullness = int(after);
    return false;
}

void SequenceRC_VBR2_Pass2::end_picture_commit(Picture& picture)
{
    const int idx = std::clamp(int(picture.codedNumber), 0, profile->frame_count - 1);
    VBRFrameInfo& f = profile->frames[size_t(idx)];
    const int c = classOf(picture.codingType);
    const double B = picture.codedBytes * 8.0;
    bits_sum += B;
    const float X = float(double(picture.coefficientBits) * picture.meanQuant);
    if (have_last[c]) {
        const VBRFrameInfo& L = profile->frames[size_t(last_idx[c])];
        auto move = [](float (&w)[2], bool towardsEstimate) {
            const float d = towardsEstimate ? 0.1f : -0.1f;
            w[1] = std::clamp(w[1] + d, 0.f, 1.f);
            w[0] = std::clamp(w[0] - d, 0.f, 1.f);
        };
        move(w_a[c], std::fabs(X - L.complexity) > std::fabs(X - x_est[c]));
        move(w_b[c], std::fabs(X - f.complexity) > std::fabs(X - x_est2[c]));
        x_est[c] = X * w_a[c][0] + w_a[c][1] * x_est[c];
    } else {
        x_est[c] = X;
    }
    if (VBRSceneChange(c, idx) || f.fade || f.scene_change)
        x_est[c] = x_est2[c] = X;
    last_idx[c] = idx;
    have_last[c] = true;
    q_avg[c] += (q_cur - q_avg[c]) / (c == 2 ? 8 : 4);
    bank[c + 1] += B - f.target;
    bank[0] += B - f.target;
    const double stored = stored_target_cur > 0 ? stored_target_cur : f.target;
    f.error = stored > 0 ? float((stored - B) / stored) : 0.f;
    profile->record_frame_info(picture, 2);
}

bool SequenceRC_VBR2_Pass2::end_gop(Gop& gop)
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
    const double a = bank[1] + bank[2] + bank[3];
    const double g = 3.0 * n_p + 4 + n_b;
    bank[1] = 4 * a / g;
    bank[2] = 3 * n_p * a / g;
    bank[3] = n_b * a / g;
    return false;
}

} // namespace M2V
