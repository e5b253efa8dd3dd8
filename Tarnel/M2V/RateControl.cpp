#include "M2V/RateControl.h"
#include "M2V/RateControlCCBR.h"

#include "M2V/Picture.h"
#include "M2V/Sequence.h"

#include "M2V/Encoder.h"
#include "M2V/Gop.h"
#include "M2V/SourceBuffer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace M2V {

namespace {

constexpr int kNonLinear[31] = {1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20, 22, 24,
                                28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

// Codes every picture with the third constant quantiser. A still picture with a byte limit is coded
// again, more coarsely, while it is larger than the limit.
class FixedQuantRateControl : public RateControl {
public:
    explicit FixedQuantRateControl(const Sequence& s) : RateControl(s) {}

    float begin_picture(Picture& picture) override
    {
        if (picture.retries == 0)
            quant_ = float(sequence_.settings.constantQuant3);
        return quant_;
    }

    bool end_picture_check(Picture& picture, int& stuffingBits) override
    {
        const unsigned long limit = sequence_.settings.stillMaxBytes;
        if (limit == 0 || unsigned(picture.codedBytes) <= limit)
            return false;
        const int legal = map_to_legal_quant(picture.qScaleType, quant_);
        const int top = picture.qScaleType ? 112 : 62;
        if (legal >= top)
            return false;
        quant_ = float(map_to_legal_quant(picture.qScaleType, std::max(quant_ * 1.25f, float(legal + 2))));
        return true;
    }

    int begin_macroblock(const Picture& picture, int, int, int) override
    {
        return map_to_legal_quant(picture.qScaleType, picture.quant);
    }

private:
    float quant_ = 2;
};


double buffer_bits(const Sequence& s) { return double(s.header.vbvBufferSize) * 16384.0; }

// Constant bit rate with an exact model of the decoder's buffer: the buffer fills at the bit rate, each
// picture leaves it at its decode time. A picture that would drain it below 10 % is coded again more
// coarsely; one that would leave it above 90 % is followed by zero stuffing.
class SequenceRC_CBR : public RateControl {
public:
    explicit SequenceRC_CBR(const Sequence& s) : RateControl(s)
    {
        size_ = buffer_bits(s);
        rate_ = double(s.settings.bitRate);
        const float fps = frames_per_second(s.settings.pulldownSource ? s.settings.pulldownSource : s.settings.frameRate);
        picRate_ = fps > 0 ? fps : 29.97;
        bpp_ = rate_ / picRate_;
        low_ = std::floor(0.1 * size_ + 0.5);
        high_ = std::floor(0.9 * size_ + 0.5);
        fullness_ = std::floor(0.8 * size_ + 0.5);
        est_[0] = float(24 * bpp_);
        est_[1] = 0.6f * est_[0];
        est_[2] = 0.2f * est_[0];
        over_[0] = 0.1 * bpp_;
        over_[1] = over_[2] = 0.15 * bpp_;
        vbvStart_ = fullness_ / size_;
    }

    void begin_gop(Gop& gop) override
    {
        gopPictures_ = gop.count;
        pLeft_ = gop.pCount;
        bLeft_ = gop.bCount;
        vbvStart_ = fullness_ / size_;
    }

    bool end_gop(Gop&) override
    {
        vbvEnd_ = fullness_ / size_;
        return false;
    }

    int calc_vbv_delay(const Picture& picture) override
    {
        const int h = picture.headerBytes;
        // The delay is carried unrounded from picture to picture: chaining the truncated field values
        // would drift by up to a tick per picture.
        if (first_)
            exactDelay_ = std::ceil((fullness_ - 8.0 * h - 32) * 90000.0 / rate_);
        else
            exactDelay_ += (picture.vbvDuration - 8.0 * (h + prevBytes_ - prevHeaderBytes_) / rate_) * 90000.0;
        first_ = false;
        const double D = std::floor(exactDelay_);
        if (D < 0)
            return 0;
        if (D > 0xFFFF)
            return 0xFFFF;
        fullness_ = 8.0 * h + 32 + std::floor(rate_ * exactDelay_ / 90000.0);
        return int(D);
    }

    float begin_picture(Picture& picture) override
    {
        if (picture.retries > 0)
            return retry_q_;
        cls_ = picture.codingType == kPictureI ? 0 : picture.codingType == kPictureP ? 1 : 2;
        target_ = alloc_target(picture);
        double q;
        const double room = target_ - over_[cls_];
        if (!have_[cls_])
            q = room > 0 ? std::min(8.0 * (cls_ == 2 ? 1.5 : cls_ == 1 ? 1.1 : 1.0), blended(cls_) / room)
                         : (cls_ == 0 ? 8.0 : cls_ == 1 ? 10.0 : 16.0);
        else
            q = room > 0 ? blended(cls_) / room : lastQ_[cls_] * 1.5;
        if (avgQ_[cls_] > 0) {
            const double A = avgQ_[cls_];
            const double H = size_ / 2, Q3 = size_ * 0.75, Q1 = size_ * 0.25;
            if (fullness_ <= H)
                q = std::max(q, (fullness_ < Q1 ? 1.2 : 1.0) * A);
            else if (fullness_ > Q3)
                q = std::min(q, 0.9 * A);
            q = std::clamp(q, 0.5 * A, 1.5 * A);
        }
        q = std::clamp(q, 1.0, 112.0);
        targeted_ += int64_t(target_);
        retry_q_ = float(std::floor(q + 0.5));
        set_scale(picture, retry_q_);
        return retry_q_;
    }

    int begin_macroblock(const Picture& picture, int, int meanActivity, int activity) override
    {
        if (picture.featureFlags & kFeatureNoVisualMasking)
            return map_to_legal_quant(picture.qScaleType, picture.quant);
        const double A = activity, P = meanActivity;
        const double d = A + 32.0 * P;
        const double f = d > 0 ? (1.25 * A + 28.0 * P) / d : 1.0;
        return map_to_legal_quant(picture.qScaleType, float(f * picture.quant));
    }

    bool end_picture_check(Picture& picture, int& stuffingBits) override
    {
        const double B = picture.codedBytes * 8.0;
        const int n = picture.retries;
        float q = std::ceil(picture.quant);
        stuffingBits = 0;
        if (fullness_ - B < low_) {
            const int top = picture.qScaleType ? 112 : 62;
            if (map_to_legal_quant(picture.qScaleType, q) >= top && !(autoScale() && !picture.qScaleType))
                return false; // nothing coarser exists
            retry_q_ = q + (n <= 9 ? 2 : n <= 19 ? 4 : 8);
            set_scale(picture, retry_q_);
            return true;
        }
        const double N = fullness_ - B + std::floor(rate_ * picture.vbvDuration);
        if (N > high_)
            stuffingBits = int(std::min(fullness_ - B, N - high_));
        return false;
    }

    void end_picture_commit(Picture& picture) override
    {
        const double B = picture.codedBytes * 8.0;
        prevHeaderBytes_ = picture.headerBytes;
        prevBytes_ = picture.codedBytes;
        prevDelay_ = picture.vbvDelay;
        fullness_ = fullness_ - B + std::floor(rate_ * picture.vbvDuration);
        spent_ += int64_t(B);
        const double g = double(picture.meanQuant) * picture.coefficientBits;
        const int c = cls_;
        if (have_[c] && !picture.sceneChange && !picture.fade)
            est_[c] = float(0.5 * g + 0.5 * est_[c]);
        else
            est_[c] = float(g);
        over_[c] = std::max(0.0, B - picture.coefficientBits);
        lastComplexity_[c] = g;
        lastQ_[c] = picture.meanQuant;
        avgQ_[c] = avgQ_[c] > 0 ? avgQ_[c] + (picture.meanQuant - avgQ_[c]) / (c == 2 ? 8 : 4) : picture.meanQuant;
        have_[c] = true;
        if (c == 1 && pLeft_ > 0)
            --pLeft_;
        if (c == 2 && bLeft_ > 0)
            --bLeft_;
    }

    double fullness() const { return fullness_; }

private:
    bool autoScale() const { return sequence_.settings.quantScaleMode == kQuantAuto && !sequence_.isMpeg1(); }
    void set_scale(Picture& picture, float q) const
    {
        if (autoScale())
            picture.qScaleType = q > 62 ? 1 : 0;
    }
    double blended(int c) const { return have_[c] ? 0.5 * lastComplexity_[c] + 0.5 * est_[c] : est_[c]; }

    double alloc_target(const Picture& picture)
    {
        const double a = std::max(1.0, blended(0)), p = have_[1] ? blended(1) : 0.5 * a,
                     b = have_[2] ? std::max(blended(2), a / 20) : 0.2 * a;
        const int N = std::max(1, gopPictures_);
        int pc = 0, bc = 0;
        if (N > 1) {
            // Shares of the GOP from the pattern: one I, then P every M pictures.
            const int M = std::max(1, sequence_.settings.gopSpacing);
            pc = std::max(0, (N + M - 1) / M - 1);
            bc = N - 1 - pc;
        }
        const double nI = picRate_ / N, nP = pc * nI, nB = bc * nI;
        const double W = rate_ - (over_[0] * nI + over_[1] * nP + over_[2] * nB);
        const double C = std::clamp(double(targeted_ - spent_) * picRate_ / (N * 10.0), -0.2 * std::fabs(W), 0.2 * std::fabs(W));
        const double k = std::max(0.0, W + C) / (nI * a + nP * p + nB * b);
        double t[3] = {a * k + over_[0], p * k + over_[1], b * k + over_[2]};
        if (picture.sceneChange && cls_ == 1)
            t[1] = a * k + over_[1];
        // Leave room for the next I picture.
        for (int i = 0; i < (cls_ == 2 ? 10 : 5); ++i) {
            const double E = fullness_ - (cls_ == 0 ? t[0] : 0) - pLeft_ * t[1] - bLeft_ * t[2] + (pLeft_ + bLeft_) * bpp_;
            if (1.5 * t[0] <= E)
                break;
            t[cls_] *= 0.9;
        }
        double T = std::max(t[cls_], bpp_ * 0.125);
        if (fullness_ - T < low_)
            T *= fullness_ < low_ ? 0.8 : 0.9;
        if (spent_ > 0) {
            const double excess = fullness_ + rate_ / picRate_ - T - high_;
            if (excess > 0)
                T += 1.2 * excess;
        }
        return T;
    }

    double size_, rate_, picRate_, bpp_, low_, high_, fullness_;
    double est_[3] = {}, over_[3] = {}, lastComplexity_[3] = {}, avgQ_[3] = {}, lastQ_[3] = {};
    bool have_[3] = {};
    int gopPictures_ = 15, pLeft_ = 0, bLeft_ = 0, cls_ = 0;
    double target_ = 0;
    float retry_q_ = 8;
    int64_t spent_ = 0, targeted_ = 0;
    bool first_ = true;
    int prevHeaderBytes_ = 0, prevBytes_ = 0, prevDelay_ = 0;
    double exactDelay_ = 0;
};

// One-pass variable bit rate: GOP targets split by picture complexity, a per-class bank of the bits spent
// beyond the targets that steers a reference quantiser, and a buffer model filled at the maximum rate
// (full buffer stays full) that codes again, coarser, any picture that would drain it below its floor.
class SequenceRC_VBR1 : public RateControl {
public:
    explicit SequenceRC_VBR1(const Sequence& s) : RateControl(s)
    {
        const auto& st = s.settings;
        avg_ = double(st.bitRate);
        max_ = std::max(avg_, double(st.maxBitRate));
        const float fps = frames_per_second(st.pulldownSource ? st.pulldownSource : st.frameRate);
        picRate_ = fps > 0 ? fps : 29.97;
        size_ = buffer_bits(s);
        const double start = std::floor(size_ * st.vbvBufferStart + 0.5);
        fullness_ = start > 0 ? start : size_;
        lower_ = st.vbvLowerBound > 0 ? std::floor(st.vbvLowerBound * size_ + 0.5) : 18350.0;
        lower_ = std::min(lower_, 0.5 * size_);
        xInit_[0] = std::floor(160 * avg_ / 115);
        xInit_[1] = std::floor(60 * avg_ / 115);
        xInit_[2] = std::floor(42 * avg_ / 115);
        for (int c = 0; c < 3; ++c)
            x_[c] = xInit_[c];
        qRef_[0] = qRef_[1] = float(2 * 27200000 / avg_);
        qRef_[2] = float(2 * 72250000 / avg_);
        frameCount_ = s.expectedFrames;
        vbvStart_ = vbvEnd_ = fullness_ / size_;
    }

    void begin_gop(Gop& gop) override
    {
        vbvStart_ = fullness_ / size_;
        const int N = std::max(1, gop.count);
        const int np = gop.pCount, nb = gop.bCount;
        const double B = std::floor(N * avg_ / picRate_ + 0.5);
        const double kp = 1.0, kb = 2.0;
        t_[0] = std::floor(B / (1 + np * x_[1] / (x_[0] * kp) + nb * x_[2] / (x_[0] * kb)) + 0.5);
        t_[1] = np > 0 ? std::floor((B - t_[0]) / (np + nb * kp * x_[2] / (kb * x_[1])) + 0.5) : t_[0];
        t_[2] = nb > 0 ? std::floor((B - t_[0] - np * t_[1]) / nb + 0.5) : t_[1];
        for (auto& t : t_)
            t = std::max(t, 0.125 * avg_ / picRate_);
        const double bankSize = std::max(25000000.0, std::floor(0.05 * frameCount_ * avg_ / picRate_));
        const double C = np + 1, D = 3 * C + nb;
        cap_[0] = cap_[1] = std::floor(3 * C * bankSize / D);
        cap_[2] = std::max(1.0, std::floor(nb * bankSize / D));
        for (int c = 0; c < 3; ++c)
            if (bank_[c] < 0)
                bank_[c] = std::floor(0.2 * cap_[c]);
        double S = bank_[0] + bank_[2] + carry_;
        carry_ = 0;
        if (S > bankSize) {
            carry_ = S - bankSize;
            S = bankSize;
        } else if (S < 0) {
            carry_ = S;
            S = 0;
        }
        bank_[0] = bank_[1] = std::floor(3 * C * S / D);
        bank_[2] = std::floor(S * nb / D);
        const double L = 0.1 * (C + nb);
        react_[0] = react_[1] = float(L / C);
        react_[2] = nb > 0 ? float(L / nb) : 0.f;
    }

    bool end_gop(Gop&) override
    {
        vbvEnd_ = fullness_ / size_;
        return false;
    }

    float begin_picture(Picture& picture) override
    {
        cls_ = picture.codingType == kPictureI ? 0 : picture.codingType == kPictureP ? 1 : 2;
        if (picture.retries > 0) {
            set_scale(picture, qRetry_, picture.retries);
            return qCur_ = qRetry_;
        }
        const int c = cls_;
        const double cap = cap_[c];
        const double bank = std::max(0.0, bank_[c]);
        const double Dd = bank - cap / 5;
        const double H = (hist_[c][0] + hist_[c][1] + hist_[c][2]) / (c == 2 ? 2800000.0 : 5200000.0);
        double m, d;
        if (Dd >= 0) {
            m = 5 / (4 * cap) * Dd;
            d = 2 * (31 * std::pow(m, 5) + 256 * H * H * H);
        } else {
            m = 5 / cap * Dd;
            d = 2 * (31 * m * m * m + 256 * H * H * H);
        }
        if (m < -0.01 && hist_[c][0] < 0 && hist_[c][1] < 0 && hist_[c][2] < 0)
            d *= 16;
        d = std::clamp(d, -double(qRef_[c]), double(qRef_[c]));
        d = std::clamp(d, -4.0, 4.0);
        double q = qRef_[c] + d;
        // A target that would drain the buffer starts coarser than the bank asks.
        if (t_[c] > fullness_ - lower_ && bitsLast_[c] > 0) {
            const double L = bitsLim_[c], Q = qLast_[c], B = bitsLast_[c];
            const double qv = L + (fullness_ - B) > 0 ? std::floor(L * Q / (L + (fullness_ - B)) + 0.5) : 3 * Q;
            q = std::max(q, std::clamp(qv, Q, 3 * Q));
        }
        qRef_[c] += float((q - qRef_[c]) * react_[c]);
        const double qMax = nonLinear() ? 112 : 62;
        q = std::clamp(q, 2.0, qMax);
        qRef_[c] = std::clamp(qRef_[c], 2.0f, float(qMax));
        qCur_ = qRetry_ = float(q);
        set_scale(picture, qCur_, 0);
        return qCur_;
    }

    bool end_picture_check(Picture& picture, int& stuffingBits) override
    {
        stuffingBits = 0;
        const double bits = picture.codedBytes * 8.0;
        const int c = cls_;
        bitsLast_[c] = float(bits);
        qLast_[c] = qCur_;
        bitsLim_[c] = c == 0 ? float(std::floor(bits * 0.98))
                             : float(std::min(bits, std::floor((c == 1 ? 0.85 / 35 : 0.6 / 10) * avg_ / 3500000 * bits)));
        if (bits + lower_ <= fullness_)
            return false;
        const int top = picture.qScaleType ? 112 : 62;
        if (map_to_legal_quant(picture.qScaleType, qCur_) >= top && !(autoScale() && !picture.qScaleType))
            return false; // nothing coarser exists
        const double L = bitsLim_[c], Q = qLast_[c], B = bitsLast_[c];
        double qv = L + (fullness_ - B) > 0 ? std::floor(L * Q / (L + (fullness_ - B)) + 0.5) : 3 * qRetry_;
        if (qv <= qRetry_ + 1)
            qv = qRetry_ + 1 + picture.retries;
        else
            qv = std::min(qv, 3.0 * qRetry_);
        qRetry_ = float(std::min(qv, 112.0));
        return true;
    }

    void end_picture_commit(Picture& picture) override
    {
        const double bits = picture.codedBytes * 8.0;
        const int c = cls_;
        fullness_ = std::max(0.0, fullness_ - bits);
        fullness_ = std::min(size_, fullness_ + std::floor(picture.vbvDuration * max_ + 0.5));
        const double xCur = std::floor(bits * picture.meanQuant + 0.5);
        double bank = std::max(0.0, bank_[c]) + bits - t_[c] + carry_;
        carry_ = 0;
        if (bank < 0) {
            carry_ = bank;
            bank = 0;
        } else if (bank > cap_[c]) {
            carry_ = bank - cap_[c];
            bank = cap_[c];
        }
        for (int i = 7; i > 0; --i)
            hist_[c][i] = hist_[c][i - 1];
        hist_[c][0] = bits - t_[c];
        x_[c] = std::max(xCur, 0.05 * xInit_[c]);
        if (c == 2) {
            bank_[2] = bank;
        } else {
            bank_[0] = bank_[1] = bank;
            std::copy(std::begin(hist_[c]), std::end(hist_[c]), std::begin(hist_[1 - c]));
            qRef_[1 - c] = qRef_[c];
        }
    }

private:
    bool autoScale() const { return sequence_.settings.quantScaleMode == kQuantAuto && !sequence_.isMpeg1(); }
    bool nonLinear() const { return sequence_.settings.quantScaleMode != kQuantLinear && !sequence_.isMpeg1(); }
    void set_scale(Picture& picture, float q, int retries) const
    {
        if (autoScale())
            picture.qScaleType = retries < 6 ? (q < 8 ? 1 : 0) : (q > 62 ? 1 : 0);
    }

    double avg_, max_, picRate_, size_, fullness_, lower_;
    double xInit_[3] = {}, x_[3] = {}, t_[3] = {}, cap_[3] = {1, 1, 1};
    double bank_[3] = {-1, -1, -1}, hist_[3][8] = {}, carry_ = 0;
    float qRef_[3] = {}, react_[3] = {}, qLast_[3] = {}, bitsLast_[3] = {}, bitsLim_[3] = {};
    float qCur_ = 2, qRetry_ = 2;
    int cls_ = 0, frameCount_ = 0;
};

} // namespace

int map_to_legal_quant(int qScaleType, float quant)
{
    if (!qScaleType) {
        const int q = int(std::clamp(quant, 0.0f, 1000.0f) + 0.5f) & ~1;
        return std::clamp(q, 2, 62);
    }
    // Nearest table entry to the rounded value; halfway goes to the smaller entry.
    const int v = std::clamp(int(std::clamp(quant, 0.0f, 1000.0f) + 0.5f), 1, 112);
    int best = kNonLinear[0];
    for (int e : kNonLinear)
        if (std::abs(e - v) < std::abs(best - v))
            best = e;
    return best;
}

double RateControl::calc_vbv_duration(const Picture& picture)
{
    const double fps = frames_per_second(sequence_.settings.frameRate);
    return fps > 0 ? picture.fieldCount / (2.0 * fps) : 0.0;
}

int RateControl::begin_macroblock(const Picture& picture, int, int, int)
{
    return map_to_legal_quant(picture.qScaleType, picture.quant);
}

static std::unique_ptr<RateControl> make_vbr1(const Sequence& sequence)
{
    return std::make_unique<SequenceRC_VBR1>(sequence);
}

std::unique_ptr<RateControl> RateControl::create(const Sequence& sequence)
{
    switch (sequence.settings.rateControlMode) {
    case kRCFixedQuant:
        return std::make_unique<FixedQuantRateControl>(sequence);
    case kRCCBR:
        return std::make_unique<SequenceRC_CBR>(sequence);
    case kRCCCBR:
        return std::make_unique<SequenceRC_CCBR>(sequence);
    case kRC1PassVBR:
        return make_vbr1(sequence);
    case kRC2PassVBR:
        if (sequence.pass != kFirstPass && sequence.pass != kSecondPass)
            throw Exception("Unsupported VBR pass");
        return make_vbr1(sequence);
    default:
        throw Exception("Unsupported rate control mode");
    }
}

} // namespace M2V
