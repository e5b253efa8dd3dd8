#include "Muxer/MuxerClockRules.h"

#include "CoreUtils/MSEvent.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/MuxerDefs.h"
#include "Support/AssetParseWait.h"

#include <algorithm>
#include <cmath>

namespace MuxerClockRules {

namespace {
// A time or size in floating point as an unsigned count (truncated; 0 below 1).
uint64_t MuxerClockRulesToU64(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= 18446744073709549568.0)
        return ~uint64_t(0);
    return uint64_t(value);
}
} // namespace

FrameTicks FrameTicksOf(double frameRate)
{
    FrameTicks ticks;
    if (frameRate > 29.9 && frameRate < 30.0) {
        ticks.ticks27 = 900900;
        ticks.ticks90 = 3003;
        return ticks;
    }
    // A rate of 0 (or one above 90,000) would give no frame duration to round times to.
    if (!(frameRate > 0) || 27000000.0 / frameRate < 300.0)
        throw CStdException(INVALID_FRAME_RATE);
    ticks.ticks27 = uint32_t(std::min(27000000.0 / frameRate, 4294967295.0));
    ticks.ticks90 = ticks.ticks27 / 300;
    return ticks;
}

FrameTicks FrameTicksOfVideo(DVDAsset* asset)
{
    if (!asset)
        throw CStdException(VIDEO_INPUTFILE_READ_ERR);
    auto* video = dynamic_cast<DVDVideoAsset*>(asset);
    _VideoAttributes attributes;
    if (!video || video->validateParseInfo() != 0 || !video->getVideoAttributes(&attributes))
        throw CStdException(INVALID_PARAMFILE_ERR);
    return FrameTicksOf(attributes.frameRate);
}

FirstPicturePacks FirstPicturePacksOf(uint64_t bytes)
{
    FirstPicturePacks result;
    if (bytes <= 2012)
        return result;
    const uint64_t s = bytes - 2012;
    result.packs = (s + 2024) / 2025 + 1;
    result.rest = s % 2025;
    return result;
}

uint64_t FirstPictureDeliveryTime(uint64_t bytes, double muxRate)
{
    const FirstPicturePacks p = FirstPicturePacksOf(bytes);
    return MuxerClockRulesToU64(double(p.packs * 2048 + p.rest + 4115) * 27000000.0 / muxRate);
}

uint64_t InitialDelay(uint64_t audioStreams, uint64_t videoPacks, double muxRate, uint32_t frameTicks)
{
    double delay = std::ceil(double((audioStreams + videoPacks) * 2048 + 2048) * 27000000.0 / muxRate);
    if (frameTicks) {
        const double frame = double(frameTicks);
        delay = std::max(std::ceil(delay / frame) * frame, 6.0 * frame);
    }
    return MuxerClockRulesToU64(delay);
}

bool BitRatesFit(uint64_t totalAudioBitRate, uint64_t maxVideoBitRate, double muxRate)
{
    return double(totalAudioBitRate) + double(maxVideoBitRate) + 200000.0 <= 8.0 * muxRate;
}

AudioSlotSetup AudioSlotSetupOf(const _AudioAttributes& attributes)
{
    AudioSlotSetup s;
    switch (attributes.type) {
    case DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2:
        s.streamCode = 0x1C0;
        s.packetSize = 2020;
        s.payloadMax = 2020;
        s.privateBytes = 0;
        s.setsSamplesPerFrame = true;
        s.samplesPerFrame = uint32_t(attributes.samplePerFrame);
        s.counter = 0;
        break;
    case DVDAsset::eASSETFORMAT_AUDIO_AC3:
        s.streamCode = 0x180;
        s.packetSize = 2016;
        s.payloadMax = 2020;
        s.privateBytes = 4;
        s.setsSamplesPerFrame = true;
        s.samplesPerFrame = uint32_t(attributes.samplePerFrame);
        s.counter = 1;
        s.setsWordSwap = true;
        break;
    case DVDAsset::eASSETFORMAT_AUDIO_PCM:
    case DVDAsset::eASSETFORMAT_AUDIO_VIMO:
    case 13:
    case DVDAsset::eASSETFORMAT_VIDEOAUDIO_VIMO:
        s.streamCode = 0x1A0;
        s.packetSize = uint32_t(attributes.samplePerPESPacket);
        s.payloadMax = uint32_t(attributes.samplePerPESPacket) + 7;
        s.privateBytes = 7;
        s.setsSamplesPerFrame = true;
        s.samplesPerFrame = uint32_t(attributes.bytesPerFrame);
        s.counter = 2;
        s.setsWordSwap = true;
        s.pcm = true;
        s.pcm96k = attributes.sampleRate == 96000;
        break;
    case DVDAsset::eASSETFORMAT_AUDIO_DTS:
        // The samples per frame follow from the first unit's size (the initial delay sets them).
        s.streamCode = 0x188;
        s.packetSize = 2020;
        s.payloadMax = 2024;
        s.privateBytes = 4;
        s.counter = 3;
        s.setsWordSwap = true;
        break;
    case DVDAsset::eASSETFORMAT_AUDIO_SDDS:
        s.known = true;
        s.buffered = true;
        s.streamCode = 0x190;
        return s;
    default:
        return s;
    }
    s.known = true;
    s.packed = true;
    s.buffered = true;
    s.wordSwap = s.setsWordSwap && attributes.wordSwap;
    return s;
}

bool ReadFirstAudioUnits(DVDAudioAsset& audio, FirstAudioUnits& units, const char* source)
{
    units = FirstAudioUnits{};
    if (audio.getAudioAUDescAtauID(0, &units.first) != 0)
        return false;
    const _AudioAccessUnitDescriptor& first = units.first;
    _AudioAccessUnitDescriptor second{};
    const bool hasSecond = audio.getAudioAUDescAtauID(1, &second) == 0;
    units.contiguous = !((first.offset != 0 && audio.getAssetFormat() == DVDAsset::eASSETFORMAT_AUDIO_AC3) ||
                         (hasSecond && second.offset != first.offset + first.size));
    const double dAUPTSInterval = hasSecond ? double(second.pts) - double(first.pts) : 0.0;
    MuxerAssertOrThrow(dAUPTSInterval > 0, source);
    units.auDuration = uint32_t(dAUPTSInterval);
    return true;
}

uint32_t DTSPacketSizeOf(uint32_t unitSize)
{
    return unitSize ? 2016 / unitSize * unitSize : 0;
}

uint32_t PacksInLevel(uint32_t level, uint32_t payloadMax)
{
    uint32_t count = 0;
    while (payloadMax != 0 && payloadMax < level) {
        ++count;
        level -= payloadMax;
    }
    return count;
}

bool AudioPushableBefore(const AudioUnitAtVOBUEnd& unit, uint64_t vobuEnd)
{
    if (unit.pts + 3 * uint64_t(unit.auDuration) < vobuEnd)
        return true;
    if (unit.pts >= vobuEnd)
        return false;
    if (unit.size >= unit.packetSize)
        return true;
    if (unit.auSize == 0)
        return false;
    const uint64_t following = (unit.packetSize - unit.size + unit.auSize - 1) / unit.auSize;
    return unit.pts + (following + 1) * uint64_t(unit.auDuration) < vobuEnd;
}

uint32_t EndOfVOBAudioPayload(const AudioUnitAtVOBUEnd& unit, double limit)
{
    uint64_t t = unit.pts + unit.auDuration;
    if (unit.auDuration == 0 || limit < double(t))
        return unit.size == unit.auSize ? 0 : uint32_t(unit.size);
    uint64_t payload = unit.size;
    while (double(t) <= limit) {
        payload += unit.auSize;
        t += unit.auDuration;
    }
    return uint32_t(payload);
}

uint64_t ClockJumpTarget(uint64_t clock, uint64_t target, bool lessThan)
{
    if (lessThan ? target < clock + 4096 : target <= clock + 4096)
        return clock;
    const uint64_t moved = target / 2048 * 2048 - 2048;
    return moved > clock ? moved : clock;
}

uint64_t LastAudioPacksClock(uint64_t clock, uint64_t target, uint32_t packs)
{
    const uint64_t room = (uint64_t(packs) + 1) * 2048;
    if (target <= room)
        return clock;
    const uint64_t moved = (target - room) / 2048 * 2048;
    return moved > clock ? moved : clock;
}

uint32_t SubPicFeedTime90(uint64_t time27, uint32_t ticks90)
{
    // 90 kHz first, then 32 bits: a time past 2^32 ticks of 27 MHz (159 s) keeps its place.
    const uint64_t t90 = time27 / 300;
    if (ticks90 == 0)
        return uint32_t(t90);
    return uint32_t((t90 + ticks90 - 1) / ticks90 * ticks90);
}

uint32_t WatchQueue::Front() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Marks.empty())
        return 0;
    const auto& [time, value] = *m_Marks.begin();
    if (value >= 16)
        return time;
    return time > 5770 ? time - 5770 : 0;
}

void WatchQueue::Add(double time90, uint32_t value)
{
    const uint32_t key = time90 > 0 ? uint32_t(MuxerClockRulesToU64(time90)) : 0u;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Marks.emplace(key, value);
}

void WatchQueue::DropUpTo(uint64_t time90)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (time90 >= 0xFFFFFFFFull) {
        m_Marks.clear();
        return;
    }
    m_Marks.erase(m_Marks.begin(), m_Marks.upper_bound(uint32_t(time90)));
}

bool WaitForParse(DVDAsset& asset, MSEvent& stop, std::chrono::milliseconds limit)
{
    // The pauses wait on the stop event, so a Stop ends the wait at once.
    return AssetParseWait::Wait(asset, {.limit = limit,
                                        .period = std::chrono::seconds(1),
                                        .stopRequested = [&stop] { return stop.isSet(); },
                                        .pause = [&stop](std::chrono::milliseconds pause) {
                                            stop.wait(std::chrono::duration<double>(pause).count());
                                        }}) == AssetParseWait::End::Parsed;
}

} // namespace MuxerClockRules
