#include "Compiler/CSubPictureFeeder.h"

#include "DVDUtils/RLEncoder/CSPUnit.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "DataObjects/DVDModelAssert.h"
#include "Muxer/DVDMuxer.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <vector>

CSubPictureFeeder::CSubPictureFeeder(CTarnelMuxer* muxer, const DVDCompileProject* project, DVDOID track,
                                     long selector)
    : CSubPictureClipFeeder(project, track, "CSubPictureFeeder"), mMuxer(muxer)
{
    if (!mMuxer)
        DVDModelAssertText("mMuxer", mSourceName);
    Init(selector);
}

CSubPictureFeeder::~CSubPictureFeeder()
{
    if (mPool) {
        mPool->clear();
        mPool->waitForDone();
    }
}

uint32_t CSubPictureFeeder::QueuedUnits()
{
    return mMuxer->QuerySubPicDataFeedQSize();
}

bool CSubPictureFeeder::IsMultiplexing()
{
    return mMuxer->GetStatus() == kModuleStatusRunning;
}

void CSubPictureFeeder::PauseMultiplexerAt(uint64_t time)
{
    mMuxer->PauseAt(time);
}

void CSubPictureFeeder::SetQueueThreshold(uint16_t threshold)
{
    mMuxer->SetSubtitleQThreshold(threshold);
}

void CSubPictureFeeder::PrepareAhead()
{
    // Forced-only feeding skips most clips: its few units are coded as the walk reaches them.
    if (!mProject || mForcedOnly)
        return;
    uint32_t first = 0, end = UsedStreamCount();
    if (mSingleStream) {
        first = mSingleIndex;
        end = mSingleIndex + 1;
    }
    std::erase_if(mPrepared, [this](const auto& entry) { return entry.second.clip < mNextClip[entry.second.stream]; });

    std::vector<SubtitleClipRange> ranges;
    std::vector<uint32_t> rangeStreams;
    for (uint32_t k = first; k < end && k < kMaxStreams; ++k) {
        const DVDOID stream = StreamAt(k);
        if (!stream)
            continue;
        const uint32_t from = std::max(mAskedUpTo[k], mNextClip[k]);
        const uint32_t to = std::min(StreamClipCount(k), mNextClip[k] + kClipsAheadPerStream);
        if (from >= to)
            continue;
        ranges.push_back({stream, from, to - from});
        rangeStreams.push_back(k);
        mAskedUpTo[k] = to;
    }
    if (ranges.empty())
        return;
    std::vector<SubtitlePictureSource> sources = mProject->getSubtitlePictureSources(ranges);

    if (!mPool) {
        mPool = std::make_unique<QThreadPool>();
        mPool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, kMaxPictureThreads));
    }
    const uint32_t lines = IsNTSC() ? 480 : 576;
    size_t at = 0;
    for (size_t r = 0; r < ranges.size(); ++r) {
        for (uint32_t i = 0; i < ranges[r].count && at < sources.size(); ++i, ++at) {
            SubtitlePictureSource& source = sources[at];
            const uint32_t clip = ranges[r].first + i;
            if (!source.prop || !source.clip || mPrepared.count(Key(rangeStreams[r], clip)))
                continue;
            Prepared& prepared = mPrepared[Key(rangeStreams[r], clip)];
            prepared.stream = rangeStreams[r];
            prepared.clip = clip;
            prepared.facts = static_cast<const SubtitleClipFacts&>(source);
            prepared.colorInfo = source.colorInfo;
            auto task = std::make_shared<std::packaged_task<CodedPicture()>>(
                [source = std::move(source), lines] { return CodeSource(source, lines); });
            prepared.picture = task->get_future().share();
            mPool->start([task] { (*task)(); });
            ++mPreparedClips;
        }
    }
}

void CSubPictureFeeder::WillFeedClip(uint32_t index, uint32_t clip)
{
    if (!mForcedOnly && clip < StreamClipCount(index) && !mPrepared.count(Key(index, clip)))
        PrepareAhead();
}

uint32_t CSubPictureFeeder::ClipsPerCall() const
{
    return std::max<uint32_t>(kClipsPerCall, kClipsAheadPerStream / 2 * std::max<uint32_t>(1, UsedStreamCount()));
}

const CSubPictureClipFeeder::ClipFacts* CSubPictureFeeder::KnownClip(uint32_t index, uint32_t clip) const
{
    const auto found = mPrepared.find(Key(index, clip));
    return found != mPrepared.end() ? &found->second.facts : nullptr;
}

int32_t CSubPictureFeeder::GenerateSubpictureUnit(uint64_t prop, uint64_t start, unsigned long frames,
                                                  uint64_t /*nextStart*/, unsigned long k, unsigned long fadeIn,
                                                  unsigned long fadeOut, uint8_t noStop)
{
    if (k >= kMaxStreams || StreamAt(uint32_t(k)) == 0)
        return ModelFault("streamID");
    int32_t m = -1;
    DVDOID marker = 0;
    if (const int32_t err = CellMarkerAt(start, m, marker))
        return err;

    const bool ntsc = IsNTSC();
    CSPUnit unit{uint8_t(ntsc ? 1 : 0)};
    bool drop = false;
    uint32_t status = 0;
    const auto found = mPrepared.find(Key(uint32_t(k), mNextClip[k]));
    if (found != mPrepared.end() && found->second.facts.prop == prop) {
        // Prepared ahead: the same picture, coded on a worker from what the project answered then.
        const Prepared& prepared = found->second;
        const CodedPicture& coded = prepared.picture.get();
        if (coded.status)
            return PictureFault(coded);
        const bool forced = prepared.facts.forced || IsCellButtonHighlight(m);
        status = AddUnitCommands(unit, coded, prepared.colorInfo, uint32_t(frames), uint32_t(fadeIn), uint32_t(fadeOut),
                                 forced, noStop != 0, drop);
    } else {
        CSubPicRLEncoder coder(ntsc ? 480 : 576);
        if (const int32_t err = CodePicture(prop, coder))
            return err;
        const bool forced = mProject->getSubPropForcedDisplay(prop) || IsCellButtonHighlight(m);
        status = AddUnitCommands(unit, coder, mProject->getSubPropColorInfo(prop), uint32_t(frames), uint32_t(fadeIn),
                                 uint32_t(fadeOut), forced, noStop != 0, drop);
    }
    if (drop)
        return 0;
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
