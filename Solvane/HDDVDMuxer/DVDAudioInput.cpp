#include "HDDVDMuxer/DVDAudioInput.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDFixedFrameAudioAssets.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "Runtime/Log.h"

#include <algorithm>

namespace {
constexpr uint32_t kHDStdBufSize = 32768;
constexpr uint32_t kSDStdBufSize = 4096;
constexpr uint16_t kPayloadArea = 2020; // a packet with a PTS, before the private header
} // namespace

CDVDAudioInput::CDVDAudioInput(std::shared_ptr<DVDAsset> asset) : CDVDInputStream(std::move(asset))
{
    if (auto* audio = dynamic_cast<DVDAudioAsset*>(GetAsset()))
        audio->getAudioAttributes(&m_Attributes);
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    reader->SetNumAUProcessed(0);
    reader->SetPCMFrameCounter(0);
}

QString CDVDAudioInput::AssetName() const
{
    DVDAsset* asset = GetAsset();
    if (!asset)
        return QStringLiteral("(no asset)");
    QString name = asset->getAssetFileName();
    if (name.isEmpty())
        name = asset->getName();
    return name.isEmpty() ? QStringLiteral("(unnamed asset)") : name;
}

void CDVDAudioInput::SetMuxStartTime(const MUX_STARTTIME_DESC* desc)
{
    if (!desc)
        return;
    CDVDInputStream::SetMuxStartTime(desc);
    m_dStartTime = double(desc->start);
}

void CDVDAudioInput::InitAttributes(uint16_t audioInputsBefore, bool hd)
{
    MuxForHD(hd);
    const uint32_t bufSize = hd ? kHDStdBufSize : kSDStdBufSize;
    for (uint32_t i = 0; i < m_nNumReaders; ++i)
        m_rReaderSpecificInfoDQ[i]->StdBuf().SetMaxBufSize(bufSize);
    switch (m_Attributes.type) {
    case kPCM:
    case kMoviePCM:
        m_nPrivHeaderSize = hd ? 9 : 7;
        m_nAvgPayloadSize = uint16_t(m_Attributes.samplePerPESPacket);
        break;
    case kMPEG:
        m_nPrivHeaderSize = 0;
        m_nAvgPayloadSize = kPayloadArea;
        break;
    default: // AC-3, DTS (its average is fixed by the frame size later) and others
        m_nPrivHeaderSize = 4;
        m_nAvgPayloadSize = 2016;
        break;
    }
    m_nPacketPayloadLimit = uint16_t(kPayloadArea - m_nPrivHeaderSize);
    SetAudioPacketStreamID(uint8_t(audioInputsBefore));
    GetReaderInfoObj()->SetPCMFrameCounter(0);
}

void CDVDAudioInput::SetAudioPacketStreamID(uint8_t number)
{
    m_nStreamNum = number;
    switch (m_Attributes.type) {
    case kPCM:
    case kMoviePCM: SetPacketSubStreamID(uint8_t(0xA0 + number)); break;
    case kAC3: SetPacketSubStreamID(uint8_t(0x80 + number)); break;
    case kMPEG: SetPacketSubStreamID(uint8_t(0xC0 + number)); break;
    case kDTS: SetPacketSubStreamID(uint8_t(0x88 + number)); break;
    default: SetPacketSubStreamID(0); break;
    }
}

int32_t CDVDAudioInput::CalculateMuxInitVariables()
{
    _AudioAccessUnitDescriptor first, second;
    const int32_t status = PeekAUDescritor(&first, 0);
    if (status != 0 && status != EOF_ERR) {
        Platform::systemLog(QStringLiteral("HDDVDMuxer: the first audio frame of %1 cannot be read").arg(AssetName()));
        throw CStdException(AUDIO_INPUTFILE_READ_ERR);
    }
    PeekAUDescritor(&second, 1);
    GetReaderInfoObj()->SetNextPacketTime(double(first.size + 4113) * 27000000.0 / m_dMuxRate);
    m_nFirstFrameSize = uint16_t(first.size);
    const double dAUPTSInterval = double(second.pts) - double(first.pts);
    if (!(dAUPTSInterval > 0)) {
        HDMuxAssert(dAUPTSInterval > 0);
        Platform::systemLog(QStringLiteral("HDDVDMuxer: the first two audio frames of %1 are not in time order "
                                           "(PTS %2 and %3)")
                                .arg(AssetName())
                                .arg(first.pts)
                                .arg(second.pts));
        throw CStdException(MUXER_INTERNAL_ERROR);
    }
    SetFramePTSInterval(uint32_t(dAUPTSInterval));
    if (m_Attributes.type == kDTS && m_nFirstFrameSize)
        m_nAvgPayloadSize = uint16_t((2016 / m_nFirstFrameSize) * m_nFirstFrameSize);
    return 0;
}

// ---- Frames ----

int32_t CDVDAudioInput::PeekAUDescritor(_AudioAccessUnitDescriptor* desc, uint32_t id)
{
    if (!desc) {
        HDMuxAssertText("pReadIntoThisAUDesc");
        return INVALID_PTR_ERR;
    }
    auto* audio = dynamic_cast<DVDAudioAsset*>(GetAsset());
    if (!audio || id >= m_Attributes.totalFrames)
        return EOF_ERR;
    _AudioAccessUnitDescriptor d;
    if (audio->getAudioAUDescAtauID(id, &d) != 0)
        return EOF_ERR;
    *desc = d;
    return 0;
}

int32_t CDVDAudioInput::GetAUDescritor(_AudioAccessUnitDescriptor* desc, uint32_t id)
{
    const int32_t status = PeekAUDescritor(desc, id);
    if (status != 0)
        return status;
    return StepPastReadDescriptor(m_Attributes.totalFrames);
}

int32_t CDVDAudioInput::GetNextAUDescritor(_AudioAccessUnitDescriptor* desc)
{
    return GetAUDescritor(desc, GetNextDescIDToRead());
}

int32_t CDVDAudioInput::PeekNextAUDescritor(_AudioAccessUnitDescriptor* desc)
{
    return PeekAUDescritor(desc, GetNextDescIDToRead());
}

int32_t CDVDAudioInput::GetAUDescritor(CAUDesc* desc, uint32_t id)
{
    _AudioAccessUnitDescriptor record;
    const int32_t status = GetAUDescritor(&record, id);
    if (desc && (status == 0 || status == EOF_ERR))
        *desc = record;
    return desc ? status : INVALID_PTR_ERR;
}

int32_t CDVDAudioInput::GetNextAUDescritor(CAUDesc* desc) { return GetAUDescritor(desc, GetNextDescIDToRead()); }

int32_t CDVDAudioInput::PeekAUDescritor(CAUDesc* desc, uint32_t id)
{
    _AudioAccessUnitDescriptor record;
    const int32_t status = PeekAUDescritor(&record, id);
    if (desc && status == 0)
        *desc = record;
    return desc ? status : INVALID_PTR_ERR;
}

int32_t CDVDAudioInput::PeekNextAUDescritor(CAUDesc* desc) { return PeekAUDescritor(desc, GetNextDescIDToRead()); }

CAUDesc* CDVDAudioInput::AddToVobuSequence(const _AudioAccessUnitDescriptor* desc)
{
    if (!IsMainReaderCurrent())
        return nullptr;
    CAUDesc* mainDesc = nullptr;
    for (uint32_t i = 0; i < m_nNumReaders; ++i) {
        CReaderSpecificInfo* reader = m_rReaderSpecificInfoDQ[i];
        if (!reader) {
            HDMuxAssertText("m_rReaderSpecificInfoDQ[i]");
            continue;
        }
        CAUDesc* added = reader->VobuSequence().AddAUDesc(desc);
        if (!added) {
            HDMuxAssertText("pNewAUDesc");
            continue;
        }
        added->SetDelayValues(m_dInitialDelays[0], m_dInitialDelays[1]);
        if (i == 0)
            mainDesc = added;
    }
    return mainDesc;
}

int32_t CDVDAudioInput::ScanFramesForVOBU(CFrameSCRPair* pair, bool, bool)
{
    if (IsMediaProcessingDone())
        return EOF_ERR;
    if (!pair)
        return INVALID_PARAMETER_ERR;
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    if (!IsMainReaderCurrent()) {
        // Its frames are in its sequence already; it carries what the main reader carried.
        GetCurrentAUDescInVOBU(true);
        reader->LoadTotalAudioPayloadSizeForVOBUAtAngleStart();
        return 0;
    }
    const double span = pair->GetDuration() + m_dCarriedDuration;
    m_dCarriedDuration = 0;
    double covered = 0;
    const uint32_t budget = pair->GetFreeBytes();
    uint64_t bytes = uint64_t(reader->VobuSequence().GetTotalSize()) + GetCurrAUSize();
    int32_t status = 0;
    for (;;) {
        _AudioAccessUnitDescriptor next;
        status = PeekNextAUDescritor(&next);
        if (status != 0)
            break;
        covered += double(next.duration);
        status = GetNextAUDescritor(&next);
        AddToVobuSequence(&next);
        if (budget)
            bytes += next.size;
        if (status != 0 || covered >= span)
            break;
        if (budget && bytes >= budget) {
            m_dCarriedDuration = span - covered;
            break;
        }
    }
    GetCurrentAUDescInVOBU(true);
    return status;
}

// ---- Packets ----

uint32_t CDVDAudioInput::GetSizeRemainedInVOBUInBytes()
{
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    if (!IsMainReaderCurrent())
        return reader->GetTotalAudioPayloadSizeForVOBU();
    uint32_t s = GetCurrAUSize();
    if (m_dNextChapterMaxPTS > GetPacketPTS())
        return s + reader->VobuSequence().GetTotalSize();
    // At a chapter point the VOBU takes only what fits one packet.
    const uint32_t limit = IsPCM() ? uint32_t(m_Attributes.samplePerPESPacket)
                                   : uint32_t(m_nPacketPayloadLimit) - (IsPESExtensionExpected() ? 3 : 0);
    for (const CAUDesc* desc : reader->VobuSequence()) {
        if (!desc || s + desc->GetCurrSize() > limit)
            break;
        s += desc->GetCurrSize();
    }
    return s;
}

uint16_t CDVDAudioInput::CalculateNextPacketSize()
{
    return uint16_t(m_nPacketPayloadLimit - (IsPESExtensionExpected() ? 3 : 0));
}

uint16_t CDVDAudioInput::GetNextPayloadSize(uint16_t& unfilled)
{
    const uint32_t limit = CalculateNextPacketSize();
    const uint32_t candidate = (m_Attributes.type == kMPEG || m_Attributes.type == kAC3) ? limit : m_nAvgPayloadSize;
    uint32_t payload = std::min(candidate, GetSizeRemainedInVOBUInBytes());
    // Whole samples only; formats with samples below a byte are not rounded.
    const uint32_t sampleBytes = uint32_t(m_Attributes.bitsPerSample / 8);
    if (sampleBytes > 1)
        payload -= payload % sampleBytes;
    if (payload > limit) {
        HDMuxAssertText("nAudioPacketSize >= nActualPayloadSize");
        unfilled = 0;
    } else {
        unfilled = uint16_t(limit - payload);
    }
    if (!IsPTSRequired())
        unfilled = uint16_t(unfilled + 5);
    return uint16_t(payload);
}

bool CDVDAudioInput::IsPTSRequired()
{
    const CAUDesc* current = GetCurrAUDesc();
    if (!current)
        return false;
    if (!current->IsStarted())
        return true;
    if (IsHDPCM() && current->GetCurrSize() >= current->GetFullSize() / 2)
        return true;
    return current->GetCurrSize() < GetSizeRemainedInVOBUInBytes() && !GetReaderInfoObj()->VobuSequence().empty();
}

uint32_t CDVDAudioInput::GetNumFrameHeadersInPacket(uint32_t payload)
{
    const CAUDesc* current = GetCurrAUDesc();
    if (!current || payload == 0)
        return 0;
    const uint32_t unit = IsHDPCM() ? current->GetFullSize() / 2 : (current->GetFullSize() & 0xFFFF);
    if (unit == 0)
        return CDVDInputStream::GetNumFrameHeadersInPacket(payload);
    uint32_t count = 0;
    uint32_t left = payload;
    auto walk = [&](const CAUDesc* desc) {
        const uint32_t inPayload = std::min(left, desc->GetCurrSize());
        count += inPayload / unit;
        if (inPayload % unit && !desc->IsStarted())
            ++count;
        left -= inPayload;
        return left > 0;
    };
    if (!walk(current))
        return count;
    for (const CAUDesc* desc : GetReaderInfoObj()->VobuSequence())
        if (desc && !walk(desc))
            break;
    return count;
}

uint32_t CDVDAudioInput::GetFirstAUPointer(uint32_t payload)
{
    if (!IsHDPCM())
        return CDVDInputStream::GetFirstAUPointer(payload);
    const CAUDesc* current = GetCurrAUDesc();
    if (!current)
        return 0;
    if (!current->IsStarted())
        return 1;
    const uint32_t half = current->GetFullSize() / 2;
    const uint32_t remaining = current->GetCurrSize();
    const uint32_t r = remaining >= half ? remaining - half : remaining;
    return r < payload ? r + 1 : 0;
}

double CDVDAudioInput::GetCurrFramePTS()
{
    const double base = CDVDInputStream::GetCurrFramePTS();
    if (!IsHDPCM())
        return base;
    const CAUDesc* current = GetCurrAUDesc();
    if (current && current->IsStarted() && current->GetCurrSize() >= current->GetFullSize() / 2)
        return base;
    return base + double(m_Attributes.durationPerFrame) / 2;
}

double CDVDAudioInput::GetPacketPTS()
{
    if (!IsHDPCM())
        return CDVDInputStream::GetPacketPTS();
    const CAUDesc* current = GetCurrAUDesc();
    if (!current)
        return 0.0;
    if (!current->IsStarted())
        return double(current->GetPTS());
    if (current->GetCurrSize() >= current->GetFullSize() / 2)
        return double(current->GetPTS()) + double(m_Attributes.durationPerFrame) / 2;
    for (const CAUDesc* desc : GetReaderInfoObj()->VobuSequence())
        if (desc && !desc->IsStarted())
            return double(desc->GetPTS());
    return 0.0;
}

void CDVDAudioInput::CheckPCMHeaderAudio() const
{
    if (m_Attributes.channels == 0) {
        Platform::systemLog(QStringLiteral("HDDVDMuxer: the PCM audio of %1 has no channels").arg(AssetName()));
        throw CStdException(MEDIA_INVALID_NUM_CHANNEL);
    }
    if (m_Attributes.sampleRate != 48000 && m_Attributes.sampleRate != 96000) {
        Platform::systemLog(QStringLiteral("HDDVDMuxer: the PCM audio of %1 has a sampling rate of %2 Hz; "
                                           "only 48000 and 96000 Hz can be multiplexed")
                                .arg(AssetName())
                                .arg(m_Attributes.sampleRate));
        throw CStdException(MEDIA_INVALID_SAMPRATE);
    }
}

namespace {
// The quantization code of a sample width: 0 for 16, 1 for 20, 2 for 24 bits; -1 for others.
int QuantizationCode(uint64_t bits)
{
    switch (bits) {
    case 16: return 0;
    case 20: return 1;
    case 24: return 2;
    default: return -1;
    }
}
} // namespace

int32_t CDVDAudioInput::FillupPCMParameters(uint32_t payload, PES_PRIVATE_PCM_DATA* header)
{
    if (!header)
        return INVALID_PARAMETER_ERR;
    if (!GetCurrAUDesc())
        HDMuxAssertText("pAUDesc");
    if (IsMuxForHD())
        HDMuxAssertText("!IsMuxForHD()");
    CheckPCMHeaderAudio();
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    const uint32_t frames = GetNumFrameHeadersInPacket(payload);
    uint32_t pointer = GetFirstAUPointer(payload);
    if (pointer)
        pointer += 3;
    const uint16_t counter = reader->GetPCMFrameCounter();
    uint8_t* b = header->bytes;
    b[0] = GetPacketSubStreamID();
    b[1] = uint8_t(frames);
    b[2] = uint8_t(pointer >> 8);
    b[3] = uint8_t(pointer);
    b[4] = uint8_t(frames ? counter % 20 : 31);
    const int quantization = QuantizationCode(m_Attributes.bitsPerSample);
    uint8_t quantBits = quantization < 0 ? uint8_t(b[5] & 0xC0) : uint8_t(quantization << 6);
    b[5] = uint8_t(quantBits | (m_Attributes.sampleRate == 96000 ? 0x10 : 0) | ((m_Attributes.channels - 1) & 7));
    b[6] = 0x80;
    reader->SetPCMFrameCounter(uint16_t(counter % 20 + frames));
    return 0;
}

int32_t CDVDAudioInput::FillupHDPCMParameters(uint32_t payload, HD_PES_PRIVATE_PCM_DATA* header)
{
    if (!header)
        return INVALID_PARAMETER_ERR;
    if (!GetCurrAUDesc())
        HDMuxAssertText("pAUDesc");
    if (!IsMuxForHD())
        HDMuxAssertText("IsMuxForHD()");
    CheckPCMHeaderAudio();
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    const uint32_t frames = GetNumFrameHeadersInPacket(payload);
    uint32_t pointer = GetFirstAUPointer(payload);
    if (pointer)
        pointer += 5;
    const uint16_t counter = reader->GetPCMFrameCounter();
    const int quantization = std::max(QuantizationCode(m_Attributes.bitsPerSample), 0);
    const uint16_t word = uint16_t(((frames ? counter % 20 : 31) & 0x1F) << 9 | (quantization & 3) << 7 |
                                   (m_Attributes.sampleRate == 96000 ? 1 : 0) << 4 |
                                   ((m_Attributes.channels - 1) & 0x0F));
    uint8_t* b = header->bytes;
    b[0] = GetPacketSubStreamID();
    b[1] = uint8_t(frames);
    b[2] = uint8_t(pointer >> 8);
    b[3] = uint8_t(pointer);
    b[4] = uint8_t(word >> 8);
    b[5] = uint8_t(word);
    b[6] = 0x80;
    b[7] = 0x10;
    b[8] = 0x01;
    reader->SetPCMFrameCounter(uint16_t(counter % 20 + frames));
    return 0;
}

// ---- Scheduling and buffer ----

int32_t CDVDAudioInput::UpdateNextPacketCycle(uint64_t bytes, double)
{
    if (IsMediaProcessingDone())
        return EOF_ERR;
    if (!GetCurrAUDesc())
        return NO_AUDESC_ACCESSIBLE_ERR;
    GetReaderInfoObj()->SetNextPacketTime(double(bytes + GetCurrAUSize() + 17 + 2048) * 27000000.0 / m_dMuxRate);
    return 0;
}

double CDVDAudioInput::CalculateDeadline()
{
    const CAUDesc* current = GetCurrAUDesc();
    if (!current || GetSizeRemainedInVOBUInBytes() == 0)
        return kHDMuxNoTime;
    return double(current->GetPTS()) - GetReaderInfoObj()->GetNextPacketTime();
}

double CDVDAudioInput::GetLastUpdatedFrameTime()
{
    const double t = CDVDInputStream::GetLastUpdatedFrameTime();
    const double lag = std::max(1731000.0, 2.0 * double(GetFramePTSInterval()));
    return t > lag ? t - lag : t;
}

void CDVDAudioInput::AddFrameUnitInfo(uint32_t size, double time, uint32_t privSize)
{
    if (size < privSize)
        HDMuxAssertText("nSize >= nPrivDataSize");
    CStdBuf& buf = GetReaderInfoObj()->StdBuf();
    if (!IsHDPCM() || size < privSize) {
        buf.AddFrameUnitInfo(size, time);
        return;
    }
    if ((size - privSize) % 2 != 0)
        HDMuxAssertText("(nSize-nPrivDataSize) % 2 == 0");
    const uint32_t half = (size - privSize) / 2;
    buf.AddFrameUnitInfo(privSize + half, time);
    buf.AddFrameUnitInfo(half, time + double(m_Attributes.durationPerFrame) / 2);
}

void CDVDAudioInput::AddDataToStdBuf(uint32_t n)
{
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    reader->StdBuf().Add(n);
    if (!IsMainReaderCurrent())
        reader->DecreaseAudioPayloadSizeForVOBU(n);
    else if (reader->GetAudioPayloadDQ().empty())
        m_nVOBUAudioPayloadTotal += n;
}

// ---- Angles ----

int32_t CDVDAudioInput::ReadFromAsset(uint8_t* buffer, uint32_t n, uint32_t& got)
{
    got = 0;
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    if (!IsMainReaderCurrent()) {
        const int32_t status = m_AngleCache.Read(buffer, n, reader->GetReadPos(), got);
        reader->SetReadPos(reader->GetReadPos() + got);
        return status;
    }
    // The bytes come from the current frame's own place in the file (the asset's headers, and
    // anything between frames, are never sent); the reader's position counts the audio bytes read,
    // which is also the angle cache's offset.
    const CAUDesc* current = GetCurrAUDesc();
    uint64_t position = reader->GetReadPos();
    if (current && current->IsAudio())
        position = current->Main().audio.offset + (current->GetFullSize() - std::min(current->GetFullSize(), current->GetCurrSize()));
    // 24-bit PCM is regrouped into the disc's sample order after the byte order is right.
    const bool regroup24 = m_Attributes.type == kPCM && m_Attributes.bitsPerSample == 24;
    int32_t status = ReadAssetAt(position, buffer, n, got, regroup24);
    if (status == 0 && m_Attributes.wordSwap && got) {
        // AC-3 and DTS streams with the other byte order are swapped as 16-bit words.
        const uint32_t bits = IsPCM() ? uint32_t(m_Attributes.bitsPerSample) : 16;
        ByteSwap(buffer, got, bits);
    }
    if (regroup24 && got) {
        const uint64_t whole = DVDPCMAudioAsset::regroup24BitSamples(buffer, got, m_Attributes.channels);
        if (whole != got) {
            got = uint32_t(whole);
            status = READ_FROM_ASSET_ERR;
        }
    }
    reader->SetReadPos(reader->GetReadPos() + got);
    int32_t cacheStatus = 0;
    if (m_nNumReaders >= 2 && got) {
        uint32_t stored = 0;
        cacheStatus = m_AngleCache.StoreInCache(buffer, got, stored);
    }
    return status != 0 ? status : cacheStatus;
}

bool CDVDAudioInput::IsCurrVOBUDone()
{
    if (!IsMainReaderCurrent())
        return m_AngleCache.GetNextCachedIndex() >= GetVOBUCacheMark(m_nVOBUIndexInAngleBlock);
    return GetSizeRemainedInVOBUInBytes() == 0;
}

bool CDVDAudioInput::IsCachedDataAvailable()
{
    return !IsMainReaderCurrent() && m_AngleCache.GetNextCachedIndex() < GetVOBUCacheMark(m_nVOBUIndexInAngleBlock);
}

void CDVDAudioInput::TransferTotalAudioPayloadSizeForAngleVOBUs()
{
    if (!IsMainReaderCurrent()) {
        HDMuxAssertText("FALSE");
        m_nVOBUAudioPayloadTotal = 0;
        return;
    }
    CReaderSpecificInfo* main = m_rReaderSpecificInfoDQ[0];
    for (uint32_t i = 1; i < m_nNumReaders; ++i) {
        m_rReaderSpecificInfoDQ[i]->QueueTotalAudioPayloadSize(m_nVOBUAudioPayloadTotal);
        m_rReaderSpecificInfoDQ[i]->CopyAudioPayloadDQ(&main->GetAudioPayloadDQ());
    }
    m_nVOBUAudioPayloadTotal = 0;
    main->SetTotalAudioPayloadSize(0);
    main->ClearAudioPayloadDQ();
}

void CDVDAudioInput::ResetVOBUPayloadSizeDQ(bool mainOnly)
{
    if (mainOnly) {
        m_nVOBUAudioPayloadTotal = 0;
        m_rReaderSpecificInfoDQ[0]->SetTotalAudioPayloadSize(0);
        m_rReaderSpecificInfoDQ[0]->ClearAudioPayloadDQ();
        return;
    }
    for (uint32_t i = 1; i < m_nNumReaders; ++i)
        m_rReaderSpecificInfoDQ[i]->ClearAudioPayloadDQ();
}
