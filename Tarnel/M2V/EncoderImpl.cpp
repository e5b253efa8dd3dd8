#include "M2V/EncoderImpl.h"

#include "M2V/IndexInfo.h"
#include "M2V/Picture.h"
#include "M2V/PictureEncoder.h"
#include "M2V/RateControl.h"
#include "M2V/RateControlVBR.h"
#include "M2V/SourceQueue.h"

#include <algorithm>
#include <cmath>

namespace M2V {

namespace {

size_t bufferSize(const EncoderParamsImpl& s)
{
    if (s.rateControlMode == kRCFixedQuant)
        return 16777216;
    const int F = std::max(1, nominal_frame_rate(s.pulldownSource ? s.pulldownSource : s.frameRate));
    const long perGop = 4L * (long(s.gopLength) * (s.maxBitRate / 8) / F);
    return size_t(s.width) * s.height * 2 + size_t(std::max(1048576L, perGop));
}


} // namespace

EncoderImpl::EncoderImpl(EncoderClient& client, const EncoderParamsImpl& settings)
    : client_(client), sequence_(settings)
{
    if (settings.gopLength < 1 || settings.gopLength > 30)
        throw Exception("GOP length must be between 1 and 30");
    // Rows are read 16 pixels per macroblock, so the width must be a whole number of macroblocks; the
    // header fields hold 12 bits.
    if (settings.width < 16 || settings.height < 16 || settings.width > 4080 || settings.height > 4095 ||
        settings.width % 16 != 0)
        throw Exception("Frame dimensions out of range");
    bitstream_.allocate(bufferSize(settings));
    queue_ = std::make_unique<SourceQueue>(sequence_);
    pictureEncoder_ = std::make_unique<PictureEncoder>(sequence_);
    log_settings(client_, sequence_.settings);
    if (settings.isMpeg1() && !settings.progressive)
        throw Exception("MPEG-1 requires progressive setting");
    // The encoder is idle until beginPass: a two-pass rate control cannot exist outside its passes.
}

EncoderImpl::~EncoderImpl()
{
    const int frames = sequence_.codedFrames;
    client_.logMessage(2, "Total retries = %ld (%.2f%%)\n", long(sequence_.retries),
                       double(frames ? 100.0f * float(sequence_.retries) / float(frames) : 0.0f));
}

int EncoderImpl::threadCount() const { return pictureEncoder_->threadCount(); }

void EncoderImpl::begin_pass(WhichPass pass, long expectedFrames)
{
    markerCursor_ = 0;
    sequence_.begin_pass(pass, expectedFrames);
    pictureEncoder_->beginPass();
    collector_.reset();
    const auto& s = sequence_.settings;
    if (s.featureFlags & kFeatureSequenceIndex)
        collector_ = std::make_unique<IndexInfoCollector>(
            unsigned(std::max(0L, expectedFrames)),
            unsigned(std::max(0L, expectedFrames) / s.gopLength + long(s.markers.size()) + 1), false);
    else if (s.featureFlags & kFeatureGOPIndex)
        collector_ = std::make_unique<IndexInfoCollector>(unsigned(s.gopLength), 1, true);
}

void EncoderImpl::enqueue_frame(const SourceFrame& frame)
{
    const int width = sequence_.settings.width;
    const int bytesPerPixel = frame.pixelFormat == kPixelFormat_r408 ? 4 : frame.pixelFormat == kPixelFormat_2vuy ? 2 : 1;
    if (!frame.baseAddress || frame.rowBytes < width * bytesPerPixel)
        throw Exception("Invalid source frame");
    if (!sequence_.rateControl)
        throw Exception("No pass has begun");
    queue_->push_back(frame, pictureEncoder_.get());
    if (queue_->count() >= 2 * sequence_.settings.gopLength)
        encode_gop();
}

int EncoderImpl::flush_frames()
{
    while (queue_->count() > 0)
        encode_gop();
    return 0;
}

GopPattern EncoderImpl::decide_gop_pattern(bool& markerHit)
{
    const auto& s = sequence_.settings;
    const int N = s.gopLength;
    const int coded = sequence_.codedFrames;
    const int expected = sequence_.expectedFrames;
    markerHit = false;
    if (expected != 0 && coded >= expected)
        throw Exception("Frame count exceeds expected length of sequence");
    GopPattern g;
    g.type = s.gopType;
    g.spacing = s.gopSpacing;
    g.count = std::min(N, queue_->count());
    const auto& markers = s.markers;
    if (markerCursor_ < markers.size() && int(markers[markerCursor_].frame) == coded) {
        markerHit = true;
        g.type = kGopClosedIBB;
    }
    while (markerCursor_ < markers.size() && int(markers[markerCursor_].frame) <= coded)
        ++markerCursor_;
    const bool markerLeft = markerCursor_ < markers.size();
    if (markerLeft && int(markers[markerCursor_].frame) < coded + g.count) {
        g.count = int(markers[markerCursor_].frame) - coded;
    } else {
        long limit = -1;
        if (markerLeft)
            limit = markers[markerCursor_].frame;
        if (expected != 0)
            limit = limit < 0 ? expected : std::min<long>(limit, expected);
        if (limit >= 0 && coded + g.count < limit && limit < coded + g.count + N)
            g.count = int((limit - coded + 1) / 2);
    }
    if (coded == 0 && g.type == kGopOpen)
        g.type = kGopClosedBBI;
    g.count = std::max(1, g.count);
    return g;
}

void EncoderImpl::encode_gop()
{
    bool markerHit = false;
    const GopPattern pattern = decide_gop_pattern(markerHit);
    Gop gop(sequence_, pattern, *queue_);
    if (sequence_.pass != kSecondPass)
        gop.detect_transitions(fadeCarry_, &statsCarry_);

    const auto& s = sequence_.settings;
    const bool mpeg2 = !s.isMpeg1();
    if (collector_)
        collector_->start_gop(unsigned(gop.count));
    bitstream_.reset();
    put_sequence_header(bitstream_, sequence_.header);
    const size_t sequenceHeaderBytes = bitstream_.byteOffset();
    const int sizeCode = sequenceHeaderBytes == 12 ? 1 : sequenceHeaderBytes == 76 ? 2 : sequenceHeaderBytes == 140 ? 3 : 0;
    if (mpeg2)
        put_sequence_extension(bitstream_, sequence_.extension);
    if (sequence_.codedFrames == 0 && s.hasNamedMarkers) {
        // Chapter names for the reader of the stream.
        const std::string text = construct_kavro_marker_info_string(s);
        put_user_data(bitstream_, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    if (mpeg2 && s.videoFormat != kVideoUnspecified)
        put_sequence_display_extension(bitstream_, sequence_.display);
    if (collector_)
        collector_->setGopHeader(sizeCode, unsigned(bitstream_.byteOffset()), gop.type != kGopOpen);
    put_gop_header(bitstream_, sequence_.timeCode.to_mpeg_25bit_format(), gop.type != kGopOpen);
    bitstream_.align();
    gop.pictures.front()->headerBytes = int(bitstream_.byteOffset());

    gop_retry_loop(gop);

    int fields = 0;
    for (const auto& p : gop.pictures)
        fields += p->fieldCount;
    sequence_.codedFrames += gop.count;
    sequence_.timeCode.advance(fields);
    sequence_.lastReference = gop.lastReference;

    if (s.segmentType == kSegmentLast && sequence_.expectedFrames != 0 &&
        sequence_.codedFrames == sequence_.expectedFrames) {
        bitstream_.align();
        bitstream_.put(0x000001B7, 32);
        gop.byteCount += 4;
    }
    if (bitstream_.overflowed())
        throw Exception("Insufficient space in bitstream buffer to proceed");
    if (collector_) {
        collector_->setLastPictureSize(unsigned(gop.byteCount));
        collector_->addStreamBytes(uint64_t(gop.byteCount));
    }

    if (sequence_.pass != kFirstPass) {
        bitstream_.flush();
        EncodedData data;
        data.data = bitstream_.start();
        data.size = uint32_t(bitstream_.byteOffset());
        const double fps = frames_per_second(s.frameRate);
        const double duration = fps > 0 ? fields / 2.0 / fps : 0;
        data.bitRate = duration > 0 ? int32_t(data.size * 8.0 / duration + 0.5) : 0;
        data.pictureCount = gop.count;
        data.startsAtMarker = markerHit;
        data.vbvStartFullness = sequence_.rateControl->vbvStartFullness();
        data.vbvEndFullness = sequence_.rateControl->vbvEndFullness();
        data.timeCode = sequence_.timeCode.to_mpeg_25bit_format();
        const bool perGop = collector_ && (s.featureFlags & kFeatureGOPIndex);
        if (perGop) {
            data.gopIndexInfo = reinterpret_cast<const GOPIndexInfo*>(collector_->gopWord());
            data.frameIndexInfo = reinterpret_cast<const FrameIndexInfo*>(collector_->firstPictureWord());
        }
        currentGop_ = &gop;
        client_.writeEncodedData(data);
        if (perGop)
            client_.writeEachGOPIndexInfo(data.gopIndexInfo, data.frameIndexInfo);
        currentGop_ = nullptr;
    }
    queue_->pop_front(unsigned(gop.count));
}

void EncoderImpl::gop_retry_loop(Gop& gop)
{
    const auto start = bitstream_.position();
    const size_t reserve = size_t(sequence_.settings.width) * sequence_.settings.height * 2;
    const size_t headerBytes = bitstream_.byteOffset();
    const size_t indexRestart = collector_ ? collector_->restartPosition() : 0;
    // The GOP being coded, cleared on every way out (an exception's too).
    codingGop_ = &gop;
    struct ClearOnExit {
        const Gop*& slot;
        ~ClearOnExit() { slot = nullptr; }
    } clear{codingGop_};
    for (;;) {
        gop.byteCount = int(headerBytes);
        sequence_.rateControl->begin_gop(gop);
        unsigned codingPosition = 0;
        for (const auto& picture : gop.pictures) {
            if (bitstream_.capacity() < size_t(gop.byteCount) + reserve)
                throw Exception("Insufficient space in bitstream buffer to proceed");
            const size_t before = bitstream_.byteOffset();
            if (collector_)
                collector_->start_picture(unsigned(before), codingPosition, *picture);
            ++codingPosition;
            pictureEncoder_->encode(*picture, bitstream_);
            if (collector_)
                collector_->setPictureSize(unsigned(bitstream_.byteOffset() - before));
            gop.byteCount += int(bitstream_.byteOffset() - before);
            sequence_.retries += picture->retries;
            client_.sendProgress(int(picture->codedNumber), sequence_.expectedFrames);
        }
        if (!sequence_.rateControl->end_gop(gop))
            break;
        if (++gop.attempt > 9)
            break;
        sequence_.retries += gop.count;
        bitstream_.restore(start);
        if (collector_)
            collector_->rewind(indexRestart);
    }
}

void EncoderImpl::end_pass()
{
    if (!sequence_.rateControl)
        return;
    flush_frames();
    if (sequence_.pass == kFirstPass) {
        if (sequence_.profile)
            sequence_.profile->VBRBitAllocation();
        return;
    }
    if (sequence_.expectedFrames == 0 && sequence_.settings.segmentType == kSegmentLast) {
        static const uint8_t endCode[4] = {0x00, 0x00, 0x01, 0xB7};
        EncodedData data;
        data.data = endCode;
        data.size = 4;
        client_.writeEncodedData(data);
        if (collector_)
            collector_->addStreamBytes(4);
    }
    if (collector_) {
        collector_->write_footer();
        if (sequence_.settings.featureFlags & kFeatureSequenceIndex)
            client_.writeSequenceIndexInfo(collector_->size(), const_cast<unsigned char*>(collector_->data()));
    }
}

int EncoderImpl::encode_single_progressive_frame(const SourceFrame& frame, unsigned long maxBytes)
{
    sequence_.settings.rateControlMode = kRCFixedQuant;
    sequence_.settings.stillMaxBytes = maxBytes;
    sequence_.settings.featureFlags |= kFeatureNoVisualMasking;
    begin_pass(kSinglePass, 1);
    enqueue_frame(frame);
    end_pass();
    return 0;
}

} // namespace M2V
