#include "Compiler/CSubPictureFeeder.h"

#include "DVDUtils/Compositing/ImageConverters.h"
#include "DVDUtils/RLEncoder/CSPUnit.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "DataObjects/DVDModelAssert.h"
#include "Muxer/DVDMuxer.h"

#include <cmath>
#include <vector>

namespace {

constexpr const char* kCSubPictureFeederSource = "CSubPictureFeeder";

// A failed model question: logged as an assertion, answered with the feeder's model error.
int32_t ModelFault(const char* text)
{
    DVDModelAssertText(text, kCSubPictureFeederSource);
    return CSubPictureFeeder::kModelErr;
}

} // namespace

CSubPictureFeeder::CSubPictureFeeder(CTarnelMuxer* muxer, const DVDCompileProject* project, DVDOID track,
                                     long selector)
    : mMuxer(muxer), mProject(project), mTrack(track)
{
    if (!mMuxer)
        DVDModelAssertText("mMuxer", kCSubPictureFeederSource);
    Init(selector);
}

void CSubPictureFeeder::Init(long selector)
{
    mAllFed = false;
    mRealTime = false;
    mStopRequest = false;
    mLastStartTime = 0;
    if (selector == -1) {
        mSingleStream = 0;
        mForcedOnly = false;
        for (uint32_t& next : mNextClip)
            next = 0;
    } else {
        mSingleIndex = uint32_t(selector) & 0x1F;
        mSingleStream = mProject ? mProject->getTrackSubtitleStreamID(mTrack, mSingleIndex) : 0;
        mForcedOnly = (selector & 0x40) == 0;
        mNextClip[mSingleIndex] = 0;
    }
    if (mMuxer)
        mMuxer->SetSubtitleQThreshold(uint16_t(mSingleStream ? 5 : 5 * UsedStreamCount()));
}

uint32_t CSubPictureFeeder::UsedStreamCount() const
{
    return mProject ? std::min<uint32_t>(mProject->getNumTrackSubtitleStreams(mTrack, true), kMaxStreams) : 0;
}

DVDOID CSubPictureFeeder::StreamID(unsigned long index) const
{
    if (mSingleStream)
        return mSingleStream;
    return mProject->getTrackSubtitleStreamID(mTrack, uint32_t(index));
}

uint32_t CSubPictureFeeder::FramesOf(uint64_t duration) const
{
    const double rate = mProject->isNTSC() ? 30000.0 / 1001.0 : 25.0;
    return uint32_t(std::floor(rate * double(duration) / 27000000.0 + 0.49));
}

uint32_t CSubPictureFeeder::ScaleContrast(uint32_t colorInfo, uint32_t num, uint32_t den)
{
    if (den == 0)
        return colorInfo;
    uint32_t word = colorInfo & 0xFFFF;
    for (int shift = 16; shift < 32; shift += 4) {
        const uint32_t nibble = (colorInfo >> shift) & 0xF;
        uint32_t scaled = 0;
        if (nibble != 0)
            scaled = std::min<uint32_t>(15, (2 * nibble * num + den) / (2 * den)); // half up
        word |= scaled << shift;
    }
    return word;
}

int32_t CSubPictureFeeder::MarkerAt(uint64_t time) const
{
    const std::vector<DVDOID> markers = mProject->getTrackMarkerArray(mTrack);
    int32_t found = -1;
    for (size_t i = 0; i < markers.size(); ++i)
        if (mProject->getMarkerPos(markers[i]) <= time)
            found = int32_t(i);
    return found;
}

uint64_t CSubPictureFeeder::GetLastPossibleSPUTime(uint64_t time) const
{
    const int32_t m = MarkerAt(time);
    if (m < 0)
        return mProject->getPrimaryStreamLength(mTrack);
    const std::vector<DVDOID> markers = mProject->getTrackMarkerArray(mTrack);
    return mProject->getMarkerPos(markers[size_t(m)]) + mProject->getTrackMarkerLength(mTrack, uint32_t(m));
}

bool CSubPictureFeeder::IsButtonHighlight(uint64_t time) const
{
    const int32_t m = MarkerAt(time);
    return m >= 0 && mProject->isMarkerButtonHighlight(mProject->getTrackMarkerArray(mTrack)[size_t(m)]);
}

bool CSubPictureFeeder::IsCellStill(uint64_t time) const
{
    const int32_t m = MarkerAt(time);
    return m >= 0 && mProject->getMarkerStillTime(mProject->getTrackMarkerArray(mTrack)[size_t(m)]) != 0;
}

long CSubPictureFeeder::FindNextSPIndex()
{
    uint32_t first = 0, end = UsedStreamCount();
    if (mSingleStream) {
        first = mSingleIndex;
        end = mSingleIndex + 1;
    }
    long best = -1;
    uint64_t bestDistance = 0;
    for (uint32_t k = first; k < end; ++k) {
        const DVDOID stream = StreamID(k);
        if (stream == 0) {
            DVDModelAssertText("streamID", kCSubPictureFeederSource);
            continue;
        }
        if (mNextClip[k] >= mProject->getNumStreamClips(stream))
            continue;
        const DVDOID clip = mProject->getStreamClipID(stream, mNextClip[k]);
        // Unsigned on purpose: a clip before the last fed start sorts behind every later one.
        const uint64_t distance = mProject->getClipStart(clip) - mLastStartTime;
        if (best < 0 || distance < bestDistance) {
            best = long(k);
            bestDistance = distance;
        }
    }
    return best;
}

int32_t CSubPictureFeeder::DoFeed(unsigned long keep)
{
    if (mAllFed)
        return 0;
    if (!mMuxer || !mProject)
        return kInvalidPtrErr;
    uint32_t queued = mMuxer->QuerySubPicDataFeedQSize();
    for (uint32_t clips = 0;;) {
        if (queued >= keep &&
            (mMuxer->GetStatus() == kModuleStatusRunning || queued > kQueueCeiling || mRealTime))
            break;
        const long k = FindNextSPIndex();
        if (k < 0) {
            mMuxer->PauseAt(kAllSupplied);
            mAllFed = true;
            break;
        }
        if (const int32_t err = FeedAtSPIndex(unsigned(k)))
            return err;
        queued = mMuxer->QuerySubPicDataFeedQSize();
        if (++clips >= kClipsPerCall)
            break;
        if (mStopRequest) {
            mMuxer->PauseAt(kAllSupplied);
            break;
        }
    }
    return 0;
}

int32_t CSubPictureFeeder::FeedAtSPIndex(unsigned long k)
{
    if (k >= kMaxStreams)
        return ModelFault("k < kMaxStreams");
    const DVDOID stream = StreamID(k);
    if (stream == 0)
        return ModelFault("streamID");
    const uint32_t c = mNextClip[k];
    const DVDOID clip = mProject->getStreamClipID(stream, c);
    if (clip == 0)
        return ModelFault("clipID");
    const uint64_t t = mProject->getClipStart(clip);
    mLastStartTime = t;
    const DVDOID prop = mProject->getClipSubtitlePropID(clip);
    if (prop == 0)
        return ModelFault("clipPropID");

    if (!mForcedOnly || mProject->getSubPropForcedDisplay(prop)) {
        mMuxer->PauseAt(t);
        uint64_t duration = mProject->getClipDuration(clip);
        const uint32_t frames = FramesOf(duration);

        uint64_t next = 0;
        bool contiguous = false;
        if (c + 1 < mProject->getNumStreamClips(stream)) {
            next = mProject->getClipStart(mProject->getStreamClipID(stream, c + 1));
            if (next == t + duration) {
                contiguous = true;
            } else if (frames == 1) {
                // A one-frame subtitle shows for two frames (the doubling stays when the gap is wider).
                duration *= 2;
                contiguous = next == t + duration;
            }
        } else if (frames == 1 && GetLastPossibleSPUTime(t) > t + 2 * duration) {
            duration *= 2;
        }

        const uint64_t length = mProject->getPrimaryStreamLength(mTrack);
        const bool highlight = IsButtonHighlight(t);
        const bool still = IsCellStill(t);
        if (duration > 0) {
            uint64_t cur = t, rest = duration;
            bool firstPiece = true;
            do {
                uint32_t fadeIn = highlight ? 0 : mProject->getSubPropFadeIn(prop);
                uint32_t fadeOut = highlight ? 0 : mProject->getSubPropFadeOut(prop);
                const uint64_t end = GetLastPossibleSPUTime(cur);
                const uint64_t room = end > cur ? end - cur : 0;
                const bool cut = rest > room;
                const uint64_t piece = cut ? room : rest;
                if (piece == 0)
                    break; // no marker room left: nothing more to show
                if (!firstPiece)
                    fadeIn = 0;
                if (cut)
                    fadeOut = 0;
                const uint8_t noStop = uint8_t(still || cut || (!cut && contiguous));
                rest -= piece;
                if (const int32_t err =
                        GenerateSubpictureUnit(prop, cur, FramesOf(piece), next, k, fadeIn, fadeOut, noStop))
                    return err;
                cur += piece;
                firstPiece = false;
            } while (cur < length && rest > 0);
        }
    }
    mNextClip[k] = c + 1;
    return 0;
}

int32_t CSubPictureFeeder::GenerateSubpictureUnit(uint64_t prop, uint64_t start, unsigned long frames,
                                                  uint64_t /*nextStart*/, unsigned long k, unsigned long fadeIn,
                                                  unsigned long fadeOut, uint8_t noStop)
{
    if (StreamID(k) == 0)
        return ModelFault("streamID");
    const int32_t m = mProject->getTrackMarkerIndexAtTime(mTrack, start, 2);
    if (m < 0)
        return ModelFault("markerIndex >=0");
    const std::vector<DVDOID> cells = mProject->getTrackCellMarkerArray(mTrack);
    const DVDOID marker = size_t(m) < cells.size() ? cells[size_t(m)] : 0;
    if (marker == 0)
        return ModelFault("markerID");

    // Run-length code the picture.
    const bool ntsc = mProject->isNTSC();
    CSubPicRLEncoder coder(ntsc ? 480 : 576);
    int32_t x = 0, y = 0;
    const std::shared_ptr<Platform::Image> image = mProject->getSubPropImage(prop, x, y);
    if (!image || image->size().isEmpty())
        return ModelFault("imageInfo");
    CNSImage2RGBConverter converter(image);
    const uint32_t w = uint32_t(image->size().width()), h = uint32_t(image->size().height());
    const RGBImageInfo& info = converter.GetRGBImageInfo(w, h, 32, 0, 0, h, w);
    if (!info.pixels)
        return ModelFault("imageInfo");
    if (const int32_t err = coder.ImportImage(info, mProject->getSubPropIsChromaConversion(prop)))
        return err;
    if (const int32_t err =
            coder.DoEncode(mProject->getSubPropScanStart(prop), uint32_t(std::max(0, x)), uint32_t(std::max(0, y))))
        return err;

    CSPUnit unit{uint8_t(ntsc ? 1 : 0)};
    unit.SetPixelData(coder.encodedData(), coder.encodedSize());
    const uint32_t word = mProject->getSubPropColorInfo(prop);

    uint32_t status = unit.AddColorContrastCmd(0, fadeIn > 0 ? ScaleContrast(word, 1, uint32_t(fadeIn)) : word);
    const _RECT area{int32_t(coder.areaXStart()), int32_t(coder.areaYStart()), int32_t(coder.areaXEnd()),
                     int32_t(coder.areaYEnd())};
    status |= unit.AddSetAreaCmd(0, area);
    status |= unit.AddDisplayAddressCmd(0, uint16_t(coder.topFieldOffset()), uint16_t(coder.bottomFieldOffset()));
    if (mProject->getSubPropForcedDisplay(prop) || mProject->isMarkerButtonHighlight(marker))
        status |= unit.AddForcedStartCmd(0);
    else
        status |= unit.AddStartCmd(0);

    if (fadeIn + fadeOut < frames) {
        for (unsigned long i = 1; i < fadeIn; ++i)
            status |= unit.AddColorContrastCmd(uint32_t(i), ScaleContrast(word, uint32_t(i + 1), uint32_t(fadeIn)));
        for (unsigned long j = frames - fadeOut; j < frames; ++j)
            status |= unit.AddColorContrastCmd(uint32_t(j), ScaleContrast(word, uint32_t(frames - 1 - j),
                                                                          uint32_t(fadeOut)));
    }
    if (!noStop) {
        if (frames < 2)
            return 0;
        status |= unit.AddStopCmd(uint32_t(frames - 1));
    }
    if (status != 0)
        return int32_t(SPUnit::kSubPicErr);

    if (unit.PreCompile() != 0)
        return int32_t(SPUnit::kSubPicErr);
    std::vector<uint8_t> buffer(unit.Size());
    if (buffer.empty() || unit.FillStruct(buffer.data(), 0) == 0)
        return int32_t(SPUnit::kSubPicErr);

    AUX_DATA_FEED_STRUCT record;
    record.streamNum = uint32_t(k);
    record.time = start;
    record.dataSize = uint32_t(buffer.size());
    record.data = buffer.data();
    record.programNum = uint32_t(m) + mCellNumberOffset + 1;
    return mMuxer->FeedSubPicData(&record);
}
