// The check before the encode that every title's subtitles can reach the player in time beside its
// video and audio (Compiler/TitleRateCheck.h): the rates are those the encode is set to make (a movie's
// encoding rate) or the parse measured (an MPEG-2 stream's data over its length), the subtitles' units
// are measured by coding their pictures as the feed will.
#include "Compiler/CCompileController.h"
#include "Compiler/CSubPictureClipFeeder.h"
#include "Compiler/CompileAssetPhase.h"
#include "Compiler/TitleRateCheck.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "Muxer/MuxerDefs.h"
#include "Muxer/MuxerPackRules.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Every unit's size, the pictures coded on a few threads (each picture is drawn from a copy of what
// it is made of, so any thread may draw it).
void MeasureUnits(const std::vector<SubtitlePictureSource>& sources, bool ntsc, std::vector<uint32_t>& sizes)
{
    sizes.assign(sources.size(), 0);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < sources.size(); i = next++) {
            const SubtitlePictureSource& source = sources[i];
            if (!source.prop || !source.clip)
                continue;
            sizes[i] = CSubPictureClipFeeder::MeasureUnit(source, ntsc, CSubPictureClipFeeder::FramesAt(ntsc, source.duration));
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads && t < sources.size(); ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
}

} // namespace

uint32_t CCompileController::CheckTitleDataRates()
{
    const bool ntsc = mProject->isNTSC();
    for (uint32_t v = 0, n = mDVDMapper.GetNumVTS(); v < n; ++v) {
        const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(v));
        if (!track)
            continue;
        // The subtitle clips.
        std::vector<SubtitleClipRange> ranges;
        std::vector<uint32_t> rangeStreams;
        for (uint32_t k = 0; k < CSubPictureClipFeeder::kMaxStreams; ++k) {
            const DVDOID stream = mProject->getTrackSubtitleStreamID(track, k);
            const uint32_t clips = stream ? mProject->getNumStreamClips(stream) : 0;
            if (clips) {
                ranges.push_back({stream, 0, clips});
                rangeStreams.push_back(k);
            }
        }
        if (ranges.empty())
            continue;

        const auto clipAsset = [&](DVDOID stream, uint32_t clip) {
            return mProject->getObjectPtr(mProject->getClipAssetID(mProject->getStreamClipID(stream, clip)));
        };
        TitleRateCheck::Title title;
        CompileAssetPhase::TitleRates rates;
        title.frameTicks90 = ntsc ? 3003 : 3600;
        rates.angles = 0;
        // The angles as the player counts them, and the largest of their video rates.
        for (uint32_t i = 0, streams = mProject->getNumTrackVideoStreams(track, true); i < streams; ++i) {
            const DVDOID stream =
                mProject->getTrackVideoStreamID(track, mProject->getTrackVideoStreamByUsedIndex(track, i));
            if (!stream || (i > 0 && mProject->getStreamContinuity(stream) == 1))
                continue;
            ++rates.angles;
            for (uint32_t c = 0, clips = mProject->getNumStreamClips(stream); c < clips; ++c) {
                const std::shared_ptr<DVDAsset> asset = clipAsset(stream, c);
                if (const auto* video = dynamic_cast<const DVDVideoAsset*>(asset.get()))
                    title.videoBitRate = std::max(title.videoBitRate, double(video->getVideoAttributes()->bitRate));
            }
        }
        rates.angles = std::max<uint32_t>(rates.angles, 1);
        title.angles = rates.angles;
        // Each audio stream at the highest rate among its clips.
        for (uint32_t i = 0, streams = mProject->getNumTrackAudioStreams(track, true); i < streams; ++i) {
            const DVDOID stream =
                mProject->getTrackAudioStreamID(track, mProject->getTrackAudioStreamByUsedIndex(track, i));
            double rate = 0;
            for (uint32_t c = 0, clips = stream ? mProject->getNumStreamClips(stream) : 0; c < clips; ++c) {
                const std::shared_ptr<DVDAsset> asset = clipAsset(stream, c);
                if (const auto* audio = dynamic_cast<const DVDAudioAsset*>(asset.get()))
                    rate = std::max(rate, double(audio->getAudioBitRate()));
            }
            if (rate > 0) {
                title.audioBitRates.push_back(rate);
                rates.audioBitRate += rate;
                ++rates.audioStreams;
            }
        }
        rates.videoBitRate = title.videoBitRate;

        // The title's first cell ends at the first cell marker after its start.
        uint64_t firstCellEnd = UINT64_MAX;
        for (const DVDOID marker : mProject->getTrackCellMarkerArray(track))
            if (const uint64_t at = mProject->getMarkerPos(marker); at > 0)
                firstCellEnd = std::min(firstCellEnd, at);

        std::vector<SubtitlePictureSource> sources = mProject->getSubtitlePictureSources(ranges);
        std::vector<uint32_t> streamOf;
        for (size_t r = 0; r < ranges.size(); ++r)
            streamOf.insert(streamOf.end(), ranges[r].count, rangeStreams[r]);
        streamOf.resize(sources.size(), 0);
        const auto judge = [&](const std::vector<uint32_t>& sizes) {
            title.units.clear();
            for (size_t i = 0; i < sources.size(); ++i)
                if (sources[i].clip && sizes[i])
                    title.units.push_back(
                        {streamOf[i], sources[i].start / 300, sizes[i], sources[i].start < firstCellEnd});
            return TitleRateCheck::Judge(title);
        };
        // Units as large as a stream's buffer allows seldom fill the disc's rate: only a title they
        // could fill has its pictures coded to be measured.
        if (judge(std::vector<uint32_t>(sources.size(), MuxerPackRules::kSubPicBufferBytes)).fits)
            continue;
        std::vector<uint32_t> sizes;
        MeasureUnits(sources, ntsc, sizes);
        if (StopRequested())
            return CompileAssetPhase::COMP_BUILD_CANCELLED_LOG_MSG;
        const TitleRateCheck::Verdict verdict = judge(sizes);
        if (verdict.fits)
            continue;
        CompileAssetPhase::ReportShortTitleRate(*mProject, *this, mProject->getTrackName(track), rates, verdict);
        return uint32_t(rates.angles > 1 ? MCA_MUX_BITRATE_TOO_HIGH : MUX_BITRATE_TOO_HIGH);
    }
    return 0;
}
