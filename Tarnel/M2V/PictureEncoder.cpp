#include "M2V/PictureEncoder.h"

#include "M2V/Encoder.h"
#include "M2V/Macroblock.h"
#include "M2V/MotionSearch.h"
#include "M2V/Picture.h"
#include "M2V/Quantizer.h"
#include "M2V/RateControl.h"
#include "M2V/ReferenceBuffer.h"
#include "M2V/Sequence.h"
#include "M2V/SliceEncoder.h"
#include "M2V/ThreadPool.h"

#include <algorithm>
#include <thread>

namespace M2V {

struct PictureEncoder::Pool : ThreadPool<SliceEncoder, SliceEncoder::Job, SliceEncoder::Factory> {
    explicit Pool(const PictureEncoder& owner) : ThreadPool(owner) {}
};

namespace {
constexpr size_t kExtraWriterBytes = 1048576;
// Alternate scan when at least this share of the recently coded macroblocks took field DCT (see
// scanFollowsCoding).
constexpr float kAltScanCodedShare = 0.25f;
// The rows are split into this many bands whatever the number of threads: the motion search's neighbour
// memory restarts at a band, so a split that followed the thread count would make the stream depend on it.
constexpr int kSliceJobs = 8;
int job_count(const Sequence& sequence) { return std::max(1, std::min(kSliceJobs, sequence.mbHeight)); }
} // namespace

PictureEncoder::PictureEncoder(const Sequence& sequence)
    : sequence_(sequence), motionEstimator_(MotionEstimator::create(sequence))
{
    int n = sequence.settings.multiprocessorUsage;
    if (n == 0)
        n = int(std::thread::hardware_concurrency());
    if (n > 1) {
        pool_ = std::make_unique<Pool>(*this);
        pool_->startup(n);
    }
    if (!pool_ || pool_->running() == 0)
        ownSliceEncoder_ = std::make_unique<SliceEncoder>(*this);
    for (int i = 1; i < job_count(sequence); ++i)
        extraWriters_.push_back(std::make_unique<Bitstream<WriteBits>>(kExtraWriterBytes));
}

PictureEncoder::~PictureEncoder()
{
    if (pool_)
        pool_->shutdown();
}

bool PictureEncoder::scanFollowsCoding(const Picture& picture) const
{
    const auto& s = sequence_.settings;
    // The DCT flag has the decision try both DCT types (and brings the decision in).
    return s.coefScanMode == kScanAuto && !picture.isMpeg1 && !picture.framePredFrameDct && (picture.rdFlags & kRDDct);
}

void PictureEncoder::beginPass() { fieldDctRecent_ = codedRecent_ = 0; }

int PictureEncoder::threadCount() const { return pool_ ? std::max(1, pool_->running()) : 1; }

const Quantizer& PictureEncoder::quantizerFor(const Picture& picture)
{
    std::vector<uint8_t> key{uint8_t(picture.isMpeg1), uint8_t(picture.intraDcPrecision), uint8_t(picture.alternateScan)};
    for (const uint8_t* matrix : {sequence_.header.intraMatrix, sequence_.header.nonIntraMatrix}) {
        key.push_back(matrix != nullptr);
        if (matrix)
            key.insert(key.end(), matrix, matrix + 64);
    }
    if (!quantizer_ || key != quantizerKey_) {
        quantizer_ = std::make_unique<Quantizer>(picture.isMpeg1, sequence_.header.intraMatrix,
                                                 sequence_.header.nonIntraMatrix, picture.intraDcPrecision,
                                                 picture.alternateScan);
        quantizerKey_ = std::move(key);
    }
    return *quantizer_;
}

void PictureEncoder::run_bands(int count, void (*body)(void* context, int k), void* context)
{
    if (!pool_ || pool_->running() == 0) {
        for (int k = 0; k < count; ++k)
            body(context, k);
        return;
    }
    std::vector<SliceEncoder::Job> jobs(size_t(std::max(0, count)));
    for (int k = 0; k < count; ++k) {
        jobs[size_t(k)].task = body;
        jobs[size_t(k)].taskContext = context;
        jobs[size_t(k)].firstRow = k;
    }
    pool_->runJobs(jobs.data(), count);
}

void PictureEncoder::encode(Picture& picture, Bitstream<WriteBits>& bs)
{
    const auto start = bs.position();
    const size_t startOffset = bs.byteOffset();
    RateControl& rc = *sequence_.rateControl;
    // Picture-level motion search (does nothing when the slice jobs do all of it). A GOP coded again keeps
    // the vectors of its first attempt: against the references' new reconstructions they differ little,
    // and the search is about a third of a picture's coding.
    if (!picture.vectorsSearched)
        motionEstimator_->search(picture);
    if (scanFollowsCoding(picture) && codedRecent_ > 0)
        picture.alternateScan = fieldDctRecent_ >= kAltScanCodedShare * codedRecent_;

    picture.vbvDuration = rc.calc_vbv_duration(picture);
    picture.vbvDelay = rc.calc_vbv_delay(picture);
    const Quantizer& quantizer = quantizerFor(picture);

    const bool pooled = pool_ && pool_->running() > 0;
    const int J = int(extraWriters_.size()) + 1;
    std::vector<SliceEncoder::Job> jobs(static_cast<size_t>(J));
    for (int k = 0; k < J; ++k) {
        SliceEncoder::Job& job = jobs[size_t(k)];
        job.picture = &picture;
        job.quantizer = &quantizer;
        job.rateControl = &rc;
        job.bitstream = k == 0 ? &bs : extraWriters_[size_t(k - 1)].get();
        job.firstRow = k * picture.mbHeight / J;
        job.rowCount = (k + 1) * picture.mbHeight / J - job.firstRow;
    }

    picture.retries = 0;
    int stuffing = 0;
    for (;;) {
        picture.quant = rc.begin_picture(picture);
        const int q = map_to_legal_quant(picture.qScaleType, picture.quant);
        picture.lambda = get_lambda(q);
        picture.trellisLambda = masked_trellis_lambda(sequence_.settings.rateControlMode, picture.featureFlags, picture.lambda);
        put_picture_header(bs, picture);
        if (!picture.isMpeg1)
            put_picture_coding_extension(bs, picture);
        for (size_t k = 1; k < jobs.size(); ++k)
            jobs[k].bitstream->reset();
        for (auto& job : jobs)
            job.results = {};
        if (pooled) {
            pool_->runJobs(jobs.data(), J);
        } else {
            for (auto& job : jobs)
                ownSliceEncoder_->runJob(&job);
        }
        picture.vectorsSearched = true;

        int coded = int(bs.byteOffset() - startOffset) + picture.headerBytes;
        long sumQuant = 0;
        picture.coefficientBits = picture.complexity = picture.overheadBits = picture.fieldMotionMacroblocks = 0;
        picture.intraMacroblocks = picture.skippedMacroblocks = picture.codedMacroblocks = picture.fieldDctMacroblocks = 0;
        for (size_t k = 0; k < jobs.size(); ++k) {
            if (k > 0)
                coded += int(jobs[k].bitstream->byteOffset());
            sumQuant += jobs[k].results.sumQuant;
            picture.coefficientBits += jobs[k].results.coefficientBits;
            picture.complexity += jobs[k].results.complexity;
            picture.overheadBits += jobs[k].results.overheadBits;
            picture.fieldMotionMacroblocks += jobs[k].results.fieldMotionMacroblocks;
            picture.intraMacroblocks += jobs[k].results.intraMacroblocks;
            picture.skippedMacroblocks += jobs[k].results.skippedMacroblocks;
            picture.codedMacroblocks += jobs[k].results.codedMacroblocks;
            picture.fieldDctMacroblocks += jobs[k].results.fieldDctMacroblocks;
        }
        picture.codedBytes = coded;
        picture.meanQuant = float(double(sumQuant) / (double(picture.mbWidth) * picture.mbHeight));
        stuffing = 0;
        if (!rc.end_picture_check(picture, stuffing))
            break;
        if (++picture.retries > 29)
            break;
        bs.restore(start);
    }
    for (size_t k = 1; k < jobs.size(); ++k) {
        Bitstream<WriteBits>& extra = *jobs[k].bitstream;
        if (extra.overflowed())
            throw Exception("Insufficient space in bitstream buffer to proceed");
        bs.putBytes(extra.start(), extra.byteOffset());
    }
    if (stuffing > 0) {
        // Zero bytes before the next start code keep the decoder's buffer from overflowing.
        const int bytes = (stuffing + 7) / 8;
        static const uint8_t zeros[256] = {};
        for (int left = bytes; left > 0; left -= 256)
            bs.putBytes(zeros, size_t(std::min(left, 256)));
        picture.codedBytes += bytes;
    }
    rc.end_picture_commit(picture);
    fieldDctRecent_ = fieldDctRecent_ / 2 + picture.fieldDctMacroblocks;
    codedRecent_ = codedRecent_ / 2 + picture.codedMacroblocks;
    // Reduced copies of the final reconstruction for the coarse search of the pictures predicted from it.
    if (picture.reconstruction && !(motionEstimator_->flags & kMEL2Orig))
        picture.reconstruction->downsample();
    if (bs.overflowed())
        throw Exception("Insufficient space in bitstream buffer to proceed");
    bs.flush();
}

} // namespace M2V
