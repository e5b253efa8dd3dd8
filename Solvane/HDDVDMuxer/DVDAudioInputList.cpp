#include "HDDVDMuxer/DVDInputStreamList.h"

#include "HDDVDMuxer/HDMuxerDefs.h"

// ---- CDVDAudioInputList ----

CDVDAudioInput* CDVDAudioInputList::GetStream(uint16_t index) const
{
    return dynamic_cast<CDVDAudioInput*>(CDVDInputStreamList::GetStream(index));
}

int32_t CDVDAudioInputList::FillupPCMParameters(uint16_t index, uint32_t payload, PES_PRIVATE_PCM_DATA* header)
{
    auto lock = Lock();
    CDVDAudioInput* s = GetStream(index);
    return s ? s->FillupPCMParameters(payload, header) : INVALID_STREAM_ID_ERR;
}

int32_t CDVDAudioInputList::FillupHDPCMParameters(uint16_t index, uint32_t payload, HD_PES_PRIVATE_PCM_DATA* header)
{
    auto lock = Lock();
    CDVDAudioInput* s = GetStream(index);
    return s ? s->FillupHDPCMParameters(payload, header) : INVALID_STREAM_ID_ERR;
}

bool CDVDAudioInputList::IsMpegAudio(uint16_t index)
{
    CDVDAudioInput* s = GetStream(index);
    return s && s->GetAssetFileFormat() == CDVDAudioInput::kMPEG;
}
bool CDVDAudioInputList::IsAC3Audio(uint16_t index)
{
    CDVDAudioInput* s = GetStream(index);
    return s && s->GetAssetFileFormat() == CDVDAudioInput::kAC3;
}
bool CDVDAudioInputList::IsPCMAudio(uint16_t index)
{
    CDVDAudioInput* s = GetStream(index);
    return s && s->GetAssetFileFormat() == CDVDAudioInput::kPCM;
}

void CDVDAudioInputList::AddToVOBUPayloadSizeDQ(uint16_t index, uint32_t n)
{
    auto lock = Lock();
    if (CDVDAudioInput* s = GetStream(index))
        if (CReaderSpecificInfo* main = s->GetReader(0))
            main->QueueTotalAudioPayloadSize(n);
}

// Calls the statement for every audio input present, under the lock.
#define HDMUX_EACH_AUDIO(statement)                                                                                \
    auto lock = Lock();                                                                                            \
    for (CDVDInputStream * stream : *this)                                                                         \
        if (auto* s = dynamic_cast<CDVDAudioInput*>(stream))                                                       \
    statement

void CDVDAudioInputList::SetCurrVOBUMaxPTS(double pts) { HDMUX_EACH_AUDIO(s->GetReaderInfoObj()->SetCurrVOBUMaxPTS(pts)); }
void CDVDAudioInputList::SetNextChapterMaxPTS(double pts) { HDMUX_EACH_AUDIO(s->SetNextChapterMaxPTS(pts)); }
void CDVDAudioInputList::SetSequentialReadOption(bool on) { HDMUX_EACH_AUDIO(s->SetSequentialReadOption(on)); }
void CDVDAudioInputList::TransferTotalAudioPayloadSizeForAngleVOBUs()
{
    HDMUX_EACH_AUDIO(s->TransferTotalAudioPayloadSizeForAngleVOBUs());
}
void CDVDAudioInputList::ResetVOBUPayloadSizeDQ(bool mainOnly) { HDMUX_EACH_AUDIO(s->ResetVOBUPayloadSizeDQ(mainOnly)); }
uint64_t CDVDAudioInputList::GetTotalStreamBitRate()
{
    uint64_t total = 0;
    HDMUX_EACH_AUDIO(total += uint32_t(s->Attributes().bitRate));
    return total;
}
#undef HDMUX_EACH_AUDIO
