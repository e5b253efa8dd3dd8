#include "DataObjects/DVDVirtualAudioAsset.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DataObjects/DVDFixedFrameAudioAssets.h"
#include "DataObjects/DVDMPEG1L2AudioAsset.h"
#include "DataObjects/DVDVimoAudioAsset.h"
#include "DataObjects/DVDVirtualSegments.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

constexpr std::initializer_list<int> kAC3Rates = {64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448};

struct AC3Layout {
    int32_t mode;
    const char* name;
    int lowestRate;
};
constexpr AC3Layout kAC3Layouts[] = {{1, "1_0", 64},      {4, "2_0", 96},      {7, "3_0_lfe", 128},
                                     {8, "3_0", 128},     {9, "2_1_lfe", 128}, {10, "2_1", 128},
                                     {11, "3_1_lfe", 192}, {12, "3_1", 192},    {13, "2_2_lfe", 192},
                                     {14, "2_2", 192},    {15, "3_2_lfe", 224}, {16, "3_2", 224}};

constexpr std::initializer_list<int> kMonoL2Rates = {64, 80, 96, 112, 128, 160, 192};
constexpr std::initializer_list<int> kStereoL2Rates = {64, 96, 112, 128, 160, 192, 224, 256, 320, 384};

struct DTSLayout {
    int32_t mode;
    const char* name;
};
constexpr DTSLayout kDTSLayouts[] = {{1, "1_0"},     {2, "1_0_lfe"}, {4, "2_0"},     {5, "2_0_lfe"},
                                     {7, "3_0_lfe"}, {8, "3_0"},     {9, "2_1_lfe"}, {10, "2_1"},
                                     {13, "2_2_lfe"}, {14, "2_2"},   {15, "3_2_lfe"}, {16, "3_2"}};

bool contains(std::initializer_list<int> list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

Platform::Bundle& tarnelBundle()
{
    return Platform::Bundle::named(QStringLiteral("Tarnel"));
}

QString silencePath(const QString& file)
{
    return QDir(tarnelBundle().resourcePath()).filePath(QStringLiteral("Silence/") + file);
}

// How long the silence file of layer II may take to parse.
constexpr auto kSilenceParseTimeout = std::chrono::seconds(10);

} // namespace

DVDVirtualAudioAsset::DVDVirtualAudioAsset(DVDProject* project) : m_Project(project)
{
    m_SegmentList.emplace_back(); // the leading segment
    _AudioAttributes a{};
    a.bytesPerFrame = 1;
    a.durationPerFrame = 1;
    _audioSpec->setAttributes(a);
    m_AssetType = eASSETTYPE_AUDIO;
    m_AssetFormat = 0;
    m_PauseParse = true;
    m_ParsingInProgress = false;
    m_ParserNotActive = true;
    m_ParsingLevel = ePARSELEVEL_NONE;
    m_ParsingState = ePARSESTATE_PARSED;
    m_ParsingPriority = kDefaultParsingPriority;
    m_IsValid = false;
}

DVDVirtualAudioAsset::~DVDVirtualAudioAsset()
{
    if (m_CurrentSegmentAU_ID_Offset >= 0)
        StopAudioConverter();
}

std::shared_ptr<DVDVirtualAudioAsset> DVDVirtualAudioAsset::createDVDVirtualAudioAsset(DVDProject* project)
{
    return std::make_shared<DVDVirtualAudioAsset>(project);
}

std::shared_ptr<DVDVirtualAudioAsset> DVDVirtualAudioAsset::createDVDSilenceOnlyVirtualAudioAsset(DVDProject* project,
                                                                                                 uint64_t* length)
{
    auto asset = std::make_shared<DVDVirtualAudioAsset>(project);
    return asset->initPureSilence(length) ? asset : nullptr;
}

bool DVDVirtualAudioAsset::initPureSilence(uint64_t* length)
{
    if (!length)
        return false;
    const QString path = silencePath(QStringLiteral("ac3_64_1_0.bin"));
    if (!QFileInfo::exists(path))
        return false;
    auto silence = std::dynamic_pointer_cast<DVDAudioAsset>(DVDAC3AudioAsset::createAsset(m_Project, nullptr, path));
    _AudioAccessUnitDescriptor first;
    if (!silence || silence->getAudioAUDescAtauID(0, &first) != 0)
        return false;
    m_SilenceBytesPerFrame = first.size;
    m_SilenceAsset = silence;
    const _AudioAttributes& a = silence->attributes();
    const uint64_t D = a.duration, N = a.totalFrames, d = a.durationPerFrame;
    if (d == 0 || N == 0)
        return false;
    uint64_t at = 0;
    int32_t status = 0;
    if (*length >= D) {
        uint64_t expansion = *length - D;
        status = appendDVDAudioAsset(silence.get(), 0, N, &at, &expansion);
    } else {
        const uint64_t units = *length / d;
        uint64_t expansion = 0;
        status = units ? appendDVDAudioAsset(silence.get(), 0, units, &at, &expansion) : 0;
        *length = units * d;
    }
    if (status != 0)
        return false;
    m_IsValid = true;
    return true;
}

// ===================================================================================== building

bool DVDVirtualAudioAsset::headeredAC3(DVDAudioAsset* asset)
{
    if (!asset || asset->getAssetFormat() != eASSETFORMAT_AUDIO_AC3)
        return false;
    _AudioAccessUnitDescriptor d;
    return asset->getAudioAUDescAtauID(0, &d) == 0 && d.size != asset->getAudioBytesPerFrame();
}

int32_t DVDVirtualAudioAsset::getAdjustedSilenceInterval(uint64_t* length) const
{
    const uint64_t d = getAudioDurationPerFrame();
    TSAssert(d != 0); // durationPerFrame
    if (length && d != 0)
        *length = *length / d * d;
    return 0;
}

int32_t DVDVirtualAudioAsset::appendSilenceAt(uint64_t expansion)
{
    uint64_t at = m_LastSegmentEndPTS;
    return appendDVDAudioAsset(nullptr, 0, 0, &at, &expansion);
}

int32_t DVDVirtualAudioAsset::appendDVDAudioAsset(DVDAudioAsset* asset, uint64_t fromAU, uint64_t toAU, uint64_t at,
                                                  uint64_t silence)
{
    if (asset && fromAU <= toAU) {
        // Placed at the end when the silence before it came out shorter in whole frames.
        uint64_t place = std::max(at, m_LastSegmentEndPTS), none = 0;
        if (const int32_t status = appendDVDAudioAsset(asset, fromAU, toAU + 1, &place, &none); status != 0)
            return status;
        return silence ? appendSilenceAt(silence) : 0;
    }
    uint64_t place = at, expansion = silence;
    return appendDVDAudioAsset(nullptr, 0, 0, &place, &expansion);
}

int32_t DVDVirtualAudioAsset::appendDVDAudioAsset(DVDAudioAsset* asset, uint64_t from, uint64_t end, uint64_t* at,
                                                  uint64_t* silenceExpansion)
{
    if (!at || !silenceExpansion || (asset && from >= end))
        return kVirtualAudioBadRequest;
    uint64_t t = *at;
    uint64_t X = *silenceExpansion;
    if (t < m_LastSegmentEndPTS)
        return kVirtualAudioBadRequest;
    // The asset's units are looked up before anything changes: a refused append changes nothing.
    _AudioAccessUnitDescriptor first, last;
    if (asset) {
        if (const int32_t status = asset->getAudioAUDescAtauID(from, &first); status != 0)
            return status;
        if (const int32_t status = asset->getAudioAUDescAtauID(end - 1, &last); status != 0)
            return status;
    }
    if (t > m_LastSegmentEndPTS) {
        if (const int32_t status = appendSilenceAt(t - m_LastSegmentEndPTS); status != 0)
            return status;
        t = m_LastSegmentEndPTS;
        *at = t;
    }

    if (_audioSpec->type() == 0) {
        _VirtualAudioSegment& P = m_SegmentList.back();
        if (!asset) {
            // Format unknown: the leading silence grows as it is, and becomes frames later.
            P = _VirtualAudioSegment{};
            P.assetEndTime = P.endTime = m_LastSegmentEndPTS + X;
            m_LastSegmentEndPTS = P.endTime;
            return 0;
        }
        _AudioAttributes source;
        asset->getAudioAttributes(&source);
        // Without a silence file for the layout the silence reads as zeros; the clip still goes in.
        createSilenceAssetByAttributes(source);
        const uint64_t d = source.durationPerFrame;
        if (d == 0)
            return kVirtualAudioNoAttributes;
        const uint64_t length = P.assetEndTime / d * d;
        P = _VirtualAudioSegment{};
        P.assetEndTime = P.endTime = length;
        P.endUnit = length / d;
        P.endOffset = P.endUnit * m_SilenceBytesPerFrame;
        m_LastSegmentEndPTS = length;
        t = length;
        *at = t;
        // The format is the asset's from here on (silence frames are counted in its frames).
        _AudioAttributes own = *_audioSpec->attributes(nullptr);
        own.durationPerFrame = d;
        _audioSpec->setAttributes(own);
    }

    getAdjustedSilenceInterval(&X);
    const _VirtualAudioSegment P = m_SegmentList.back();
    _VirtualAudioSegment s;
    if (asset) {
        std::shared_ptr<DVDMessageClient> owner = asset->weak_from_this().lock();
        s.asset = owner ? std::static_pointer_cast<DVDAudioAsset>(owner)
                        : std::shared_ptr<DVDAudioAsset>(std::shared_ptr<DVDAudioAsset>(), asset);
        s.assetStartTime = first.pts;
        s.assetEndTime = last.pts + last.duration;
        s.assetStartUnit = from;
        s.assetStartOffset = first.offset;
        uint64_t bytesEnd = last.offset + last.size;
        if (headeredAC3(asset)) {
            // Frame headers stay out of the virtual byte stream.
            s.assetStartOffset = from * first.size;
            bytesEnd = s.assetStartOffset + (end - from) * first.size;
        }
        s.startTime = P.endTime;
        s.endTime = s.startTime + (s.assetEndTime - s.assetStartTime);
        s.startUnit = P.endUnit;
        s.endUnit = s.startUnit + (end - from);
        s.startOffset = P.endOffset;
        s.endOffset = s.startOffset + (bytesEnd - s.assetStartOffset);
    } else {
        if (X == 0)
            return 0;
        const uint64_t d = getAudioDurationPerFrame();
        if (!P.asset) {
            // Silence after silence: the last segment grows.
            _VirtualAudioSegment& grown = m_SegmentList.back();
            grown.assetEndTime += X;
            grown.endTime += X;
            grown.endUnit += X / d;
            grown.endOffset += X / d * m_SilenceBytesPerFrame;
            m_LastSegmentEndPTS = grown.endTime;
            updateAudioAttributes();
            return 0;
        }
        s.assetEndTime = X;
        s.startTime = P.endTime;
        s.endTime = s.startTime + X;
        s.startUnit = P.endUnit;
        s.endUnit = s.startUnit + X / d;
        s.startOffset = P.endOffset;
        s.endOffset = s.startOffset + X / d * m_SilenceBytesPerFrame;
    }
    m_SegmentList.push_back(std::move(s));
    m_LastSegmentEndPTS = m_SegmentList.back().endTime;
    updateAudioAttributes();
    if (asset && X > 0)
        return appendSilenceAt(X);
    return 0;
}

void DVDVirtualAudioAsset::updateAudioAttributes()
{
    const _VirtualAudioSegment& P = m_SegmentList.back();
    _AudioAttributes own = *_audioSpec->attributes(nullptr);
    if (P.asset) {
        const _AudioAttributes& a = P.asset->attributes();
        if (own.type != 0) {
            own.bytesPerFrame = std::max(own.bytesPerFrame, a.bytesPerFrame);
        } else {
            if (!m_SilenceAsset && P.startTime > 0)
                createSilenceAssetByAttributes(a);
            own.type = a.type == eASSETFORMAT_AUDIO_VIMO ? eASSETFORMAT_AUDIO_PCM : a.type;
            own.sampleRate = a.sampleRate;
            own.samplePerFrame = a.samplePerFrame;
            own.samplePerPESPacket = a.samplePerPESPacket;
            own.channels = a.channels;
            own.mode = a.mode;
            own.bitsPerSample = a.bitsPerSample;
            own.bitRate = a.bitRate;
            own.bytesPerFrame = a.bytesPerFrame;
            own.durationPerFrame = a.durationPerFrame;
            own.startTimeCode = a.startTimeCode;
            own.wordSwap = a.wordSwap;
            own.startOffset = 0;
            m_AssetFormat = own.type;
        }
    } else if (own.type != 0) {
        if (!m_SilenceAsset)
            createSilenceAssetByAttributes(own);
        own.originalFileSize = own.encodedFileSize;
    }
    own.duration = P.endTime;
    own.encodedFileSize = P.endOffset;
    own.totalFrames = P.endUnit;
    _audioSpec->setAttributes(own);
}

int32_t DVDVirtualAudioAsset::createSilenceAssetByAttributes(const _AudioAttributes& r)
{
    if (tarnelBundle().resourcePath().isEmpty() || !QFileInfo(tarnelBundle().resourcePath()).isDir())
        return kVirtualAudioNoBundle;
    if (m_SilenceAsset)
        return 0;
    QString file;
    int32_t kind = r.type;
    const int rate = int(r.bitRate / 1000);
    switch (r.type) {
    case eASSETFORMAT_AUDIO_PCM:
    case eASSETFORMAT_AUDIO_VIMO:
    case eASSETFORMAT_VIDEOAUDIO_VIMO:
        m_SilenceBytesPerFrame = std::max<uint64_t>(1, r.bitsPerSample / 8 * r.samplePerFrame * r.channels);
        return 0;
    case eASSETFORMAT_AUDIO_AC3: {
        if (r.mode == 3)
            return kVirtualAudioNoSilenceFile;
        const auto* layout = std::find_if(std::begin(kAC3Layouts), std::end(kAC3Layouts),
                                          [&](const AC3Layout& l) { return l.mode == r.mode; });
        if (layout == std::end(kAC3Layouts))
            return 0;
        if (!contains(kAC3Rates, rate) || rate < layout->lowestRate)
            return kVirtualAudioNoSilenceFile;
        file = QStringLiteral("ac3_%1_%2.bin").arg(rate).arg(QLatin1String(layout->name));
        break;
    }
    case eASSETFORMAT_AUDIO_MPEG1L2: {
        const char* name = r.mode == 1 ? "mono" : r.mode == 4 ? "stereo" : r.mode == 6 ? "joint_stereo" : nullptr;
        if (!name)
            return kVirtualAudioNoSilenceFile;
        if (!contains(r.mode == 1 ? kMonoL2Rates : kStereoL2Rates, rate))
            return 0;
        file = QStringLiteral("%1_%2k.m1a").arg(QLatin1String(name)).arg(rate);
        break;
    }
    case eASSETFORMAT_AUDIO_DTS: {
        if (r.mode == 3 || (r.bitRate != 754500 && r.bitRate != 1509750))
            return kVirtualAudioNoDTSSilence;
        const auto* layout = std::find_if(std::begin(kDTSLayouts), std::end(kDTSLayouts),
                                          [&](const DTSLayout& l) { return l.mode == r.mode; });
        if (layout == std::end(kDTSLayouts))
            return 0;
        file = QStringLiteral("dts_%1_%2.bin").arg(r.bitRate == 754500 ? 754 : 1509).arg(QLatin1String(layout->name));
        break;
    }
    default:
        return kVirtualAudioNoSilenceForFormat;
    }

    const QString path = silencePath(file);
    if (!QFileInfo::exists(path))
        return 0; // no such file: silence reads as zeros
    std::shared_ptr<DVDAsset> made;
    if (kind == eASSETFORMAT_AUDIO_AC3)
        made = DVDAC3AudioAsset::createAsset(m_Project, nullptr, path);
    else if (kind == eASSETFORMAT_AUDIO_DTS)
        made = DVDDTSAudioAsset::createAsset(m_Project, nullptr, path);
    else
        made = DVDMPEG1L2AudioAsset::createAsset(m_Project, nullptr, path);
    auto silence = std::dynamic_pointer_cast<DVDAudioAsset>(made);
    if (!silence)
        return 0;
    if (kind == eASSETFORMAT_AUDIO_MPEG1L2) {
        // Parsed in place, within a bounded time.
        DVDAudioAsset* a = silence.get();
        if (DVDWaitUntilParsed([a] { return a->getParsingState(); }, [a] { a->doParse(); }, kSilenceParseTimeout) != 0)
            return 0;
    }
    _AudioAccessUnitDescriptor first;
    if (silence->getAudioAUDescAtauID(0, &first) != 0 || first.size == 0)
        return 0;
    m_SilenceBytesPerFrame = first.size;
    m_SilenceAsset = std::move(silence);
    return 0;
}

// ===================================================================================== segments

int32_t DVDVirtualAudioAsset::getAudioSegmentAtIndex(size_t index, _VirtualAudioSegment* segment) const
{
    if (!segment)
        return kVirtualAudioBadRequest;
    if (index >= m_SegmentList.size())
        return kVirtualAudioNoSegment;
    *segment = m_SegmentList[index];
    return 0;
}

int32_t DVDVirtualAudioAsset::getLastAudioSegment(_VirtualAudioSegment* segment) const
{
    return getAudioSegmentAtIndex(m_SegmentList.size() - 1, segment);
}

int32_t DVDVirtualAudioAsset::findSegmentAtSCR(uint64_t time, _VirtualAudioSegment* segment) const
{
    return DVDFindSegment(m_SegmentList, &_VirtualAudioSegment::endTime, time, segment, kVirtualAudioBadRequest,
                          kVirtualAudioNoSegment);
}

int32_t DVDVirtualAudioAsset::findSegmentAtauID(uint64_t auID, _VirtualAudioSegment* segment) const
{
    return DVDFindSegment(m_SegmentList, &_VirtualAudioSegment::endUnit, auID, segment, kVirtualAudioBadRequest,
                          kVirtualAudioNoSegment);
}

int32_t DVDVirtualAudioAsset::findSegmentAtFileOffset(uint64_t offset, _VirtualAudioSegment* segment) const
{
    return DVDFindSegment(m_SegmentList, &_VirtualAudioSegment::endOffset, offset, segment, kVirtualAudioBadRequest,
                          kVirtualAudioNoSegment);
}

// ===================================================================================== access units

int32_t DVDVirtualAudioAsset::getSilenceAUDescAtAUID(uint64_t k, _AudioAccessUnitDescriptor* desc) const
{
    if (!desc)
        return kVirtualAudioBadRequest;
    const uint64_t d = getAudioDurationPerFrame();
    desc->size = m_SilenceBytesPerFrame;
    desc->duration = d;
    desc->auID = k;
    desc->pts = k * d;
    desc->offset = desc->actualOffset = k * m_SilenceBytesPerFrame;
    desc->prevOffset = k == 0 ? 0 : (k - 1) * m_SilenceBytesPerFrame;
    desc->prevPTS = k == 0 ? 0 : (k - 1) * d;
    return k == 0 ? kVirtualAudioFirstSilenceUnit : 0;
}

int32_t DVDVirtualAudioAsset::getSilenceAUDescAtSCR(uint64_t time, _AudioAccessUnitDescriptor* desc) const
{
    const uint64_t d = getAudioDurationPerFrame();
    return getSilenceAUDescAtAUID(d ? time / d : 0, desc);
}

void DVDVirtualAudioAsset::patchAudioAUDesc(_AudioAccessUnitDescriptor* desc, const _VirtualAudioSegment& g)
{
    if (!desc)
        return;
    const uint64_t sourceID = desc->auID;
    if (g.asset && headeredAC3(g.asset.get())) {
        desc->offset = sourceID * desc->size;
        desc->prevOffset = desc->offset >= desc->size ? desc->offset - desc->size : 0;
    }
    const uint64_t sourcePTS = desc->pts;
    desc->auID = sourceID + g.startUnit - g.assetStartUnit;
    desc->pts = sourcePTS + g.startTime - g.assetStartTime;
    desc->offset = desc->offset + g.startOffset - g.assetStartOffset;
    desc->actualOffset = desc->actualOffset + g.startOffset - g.assetStartOffset;
    if (desc->auID != g.startUnit) {
        desc->prevOffset = desc->prevOffset + g.startOffset - g.assetStartOffset;
        desc->prevPTS = desc->prevPTS + g.startTime - g.assetStartTime;
    } else if (desc->auID != 0) {
        _AudioAccessUnitDescriptor before;
        if (getAudioAUDescAtauID(desc->auID - 1, &before) == 0) {
            desc->prevOffset = before.offset;
            desc->prevPTS = before.pts;
        }
    } else {
        desc->prevOffset = desc->prevPTS = 0;
    }
}

int32_t DVDVirtualAudioAsset::describeUnit(bool byTime, uint64_t value, _AudioAccessUnitDescriptor* desc)
{
    if (!desc)
        return kVirtualAudioBadRequest;
    _VirtualAudioSegment g;
    if (const int32_t status = byTime ? findSegmentAtSCR(value, &g) : findSegmentAtauID(value, &g); status != 0)
        return status;
    _AudioAccessUnitDescriptor d;
    if (g.asset) {
        const int32_t status =
            byTime ? g.asset->getAudioAUDescAtScr(value - g.startTime + g.assetStartTime, &d)
                   : g.asset->getAudioAUDescAtauID(value - g.startUnit + g.assetStartUnit, &d);
        if (status != 0)
            return status;
    } else {
        // The first silence unit of a segment takes its previous-unit fields from the patch.
        const int32_t status = byTime ? getSilenceAUDescAtSCR(value - g.startTime, &d)
                                      : getSilenceAUDescAtAUID(value - g.startUnit, &d);
        if (status != 0 && status != kVirtualAudioFirstSilenceUnit)
            return status;
    }
    patchAudioAUDesc(&d, g);
    *desc = d;
    return 0;
}

int32_t DVDVirtualAudioAsset::getAudioAUDescAtauID(uint64_t n, _AudioAccessUnitDescriptor* desc)
{
    return describeUnit(false, n, desc);
}

int32_t DVDVirtualAudioAsset::getAudioAUDescAtScr(uint64_t t, _AudioAccessUnitDescriptor* desc)
{
    return describeUnit(true, t, desc);
}

// ===================================================================================== reading

int32_t DVDVirtualAudioAsset::readSilence(uint8_t* out, uint64_t count, uint64_t relative)
{
    if (!m_SilenceAsset) {
        std::memset(out, 0, count);
        return 0;
    }
    _AudioAccessUnitDescriptor frame;
    if (const int32_t status = m_SilenceAsset->getAudioAUDescAtauID(0, &frame); status != 0)
        return status;
    const uint64_t z = frame.size, o = frame.offset;
    if (z == 0)
        return kVirtualAudioNoAttributes;
    // The silence frame once, then copied: the stream is that frame repeated.
    std::vector<uint8_t> bytes(z);
    uint64_t got = 0;
    if (const int32_t status = m_SilenceAsset->read(bytes.data(), z, o, &got); status != 0)
        return status;
    if (got != z)
        return kVirtualAudioNoAttributes;
    uint64_t r = relative % z;
    while (count > 0) {
        const uint64_t part = std::min(count, z - r);
        std::memcpy(out, bytes.data() + r, part);
        out += part;
        count -= part;
        r = 0;
    }
    return 0;
}

QString DVDVirtualAudioAsset::sourceFileAt(uint64_t filePos) const
{
    _VirtualAudioSegment s;
    if (findSegmentAtFileOffset(filePos, &s) != 0 || !s.asset)
        return QString();
    return s.asset->sourceFileAt(filePos - s.startOffset + s.assetStartOffset);
}

int32_t DVDVirtualAudioAsset::read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead,
                                   bool rawMode)
{
    QElapsedTimer timer;
    timer.start();
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    int32_t status = 0;
    // Segment by segment (a loop, not a recursion, however many segments the range crosses).
    while (numBytes > 0) {
        _VirtualAudioSegment s;
        if ((status = findSegmentAtFileOffset(filePos, &s)) != 0)
            break;
        const uint64_t part = std::min(numBytes, s.endOffset - filePos);
        if (s.asset) {
            if (m_CurrentSegmentAU_ID_Offset != int64_t(s.startUnit)) {
                if (m_CurrentSegmentAU_ID_Offset >= 0)
                    StopAudioConverter();
                uint64_t start = s.startTime;
                startAudioConverter(uint32_t(kConverterBufferSize), &start);
                m_CurrentSegmentAU_ID_Offset = int64_t(s.startUnit);
            }
            _AudioAccessUnitDescriptor first;
            if (s.asset->attributes().durationPerFrame == 0) {
                status = kVirtualAudioNoAttributes;
                break;
            }
            if ((status = s.asset->getAudioAUDescAtauID(s.assetStartUnit, &first)) != 0)
                break;
            if (headeredAC3(s.asset.get())) {
                const uint64_t size = first.size;
                uint64_t at = filePos - s.startOffset, left = part;
                uint8_t* to = out + done;
                while (left > 0 && status == 0) {
                    const uint64_t i = at / size, r = at % size;
                    _AudioAccessUnitDescriptor unit;
                    if ((status = s.asset->getAudioAUDescAtauID(s.assetStartUnit + i, &unit)) != 0)
                        break;
                    const uint64_t n = std::min(size - r, left);
                    uint64_t got = 0;
                    status = s.asset->read(to, n, unit.offset + r, &got, rawMode);
                    if (status == 0 && got != n)
                        status = kVirtualAudioNoAttributes;
                    to += n;
                    at += n;
                    left -= n;
                }
                if (status != 0)
                    break;
            } else {
                uint64_t got = 0;
                status = s.asset->read(out + done, part, filePos - s.startOffset + s.assetStartOffset, &got, rawMode);
                if (status != 0)
                    break;
                if (got < part) {
                    done += got;
                    break;
                }
            }
        } else if ((status = readSilence(out + done, part, filePos - s.startOffset)) != 0) {
            break;
        }
        done += part;
        filePos += part;
        numBytes -= part;
    }
    if (pBytesRead)
        *pBytesRead = done;
    QAVAssetPerformanceRecorder::shared().recordTime(performanceRegistration(QStringLiteral("Read Access Unit")),
                                                     QStringLiteral("DVDVirtualAudioAsset"), QString(),
                                                     double(timer.nsecsElapsed()) / 1e9);
    return status;
}

int32_t DVDVirtualAudioAsset::startAudioConverter(uint32_t bufferSize, uint64_t* time)
{
    const uint64_t t = time ? *time : 0;
    _VirtualAudioSegment s;
    if (const int32_t status = findSegmentAtSCR(t, &s); status != 0)
        return status;
    if (!s.asset)
        return 0;
    auto* movie = dynamic_cast<DVDVimoAudioAsset*>(s.asset.get());
    if (!movie)
        return 0; // the file kinds read directly
    uint64_t assetTime = t + s.assetStartTime >= s.startTime ? t - s.startTime + s.assetStartTime : 0;
    const int32_t status = movie->startAudioConverter(bufferSize, &assetTime);
    if (time) {
        const int64_t moved = int64_t(s.startTime) + int64_t(assetTime) - int64_t(s.assetStartTime);
        *time = moved > 0 ? uint64_t(moved) : 0;
    }
    return status;
}

void DVDVirtualAudioAsset::StopAudioConverter()
{
    for (const _VirtualAudioSegment& s : m_SegmentList)
        if (s.asset)
            s.asset->StopAudioConverter();
    m_CurrentSegmentAU_ID_Offset = -1;
}

int32_t DVDVirtualAudioAsset::startSequentialReadAtSCRTime(uint64_t time)
{
    uint64_t t = time;
    return startAudioConverter(uint32_t(kConverterBufferSize), &t);
}

// ===================================================================================== state

int32_t DVDVirtualAudioAsset::getTimecodeFormat() const
{
    const _VirtualAudioSegment& last = m_SegmentList.back();
    return last.asset ? last.asset->getTimecodeFormat() : DVDAsset::getTimecodeFormat();
}

int32_t DVDVirtualAudioAsset::getParsingLevel() const
{
    const int32_t level = DVDCombinedParsingLevel(m_SegmentList);
    const_cast<DVDVirtualAudioAsset*>(this)->m_ParsingLevel = level;
    return level;
}

int32_t DVDVirtualAudioAsset::getParsingState() const
{
    const int32_t state = DVDCombinedParsingState(m_SegmentList);
    const_cast<DVDVirtualAudioAsset*>(this)->m_ParsingState = state;
    return state;
}

bool DVDVirtualAudioAsset::checkAssetValidity()
{
    const bool valid = DVDAllSourcesValid(m_SegmentList);
    m_IsValid = valid;
    setLocalValid(valid);
    return valid;
}

bool DVDVirtualAudioAsset::isValid()
{
    checkAssetValidity();
    TSAssert(m_IsValid == isLocalValid());
    return m_IsValid;
}

bool DVDVirtualAudioAsset::isReadyForUse()
{
    bool any = false;
    for (const _VirtualAudioSegment& s : m_SegmentList) {
        if (!s.asset)
            continue;
        any = true;
        if (s.asset != m_SilenceAsset && !s.asset->isReadyForUse())
            return false;
    }
    return any;
}

QString DVDVirtualAudioAsset::description() const
{
    const int32_t format = DVDAsset::getTimecodeFormat();
    auto timecode = [format](uint64_t t) { return DVDTimecode::createTimecode(format, t)->description(); };
    QString text = QStringLiteral("VirtualAudioAsset\nNumber Of Seqments:%1\tDuration:%2\n")
                       .arg(m_SegmentList.size())
                       .arg(timecode(attributes().duration));
    for (size_t i = 0; i < m_SegmentList.size(); ++i) {
        const _VirtualAudioSegment& s = m_SegmentList[i];
        text += QStringLiteral("%1\tStart:%2\tDuration:%3\t%4\n")
                    .arg(i)
                    .arg(timecode(s.startTime))
                    .arg(timecode(s.assetEndTime - s.assetStartTime))
                    .arg(s.asset ? s.asset->nameString() : QString());
    }
    return text;
}
