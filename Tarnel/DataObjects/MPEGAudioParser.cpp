#include "DataObjects/MPEGAudioParser.h"

#include "DataObjects/AudioInfoRecord.h"
#include "DataObjects/Tools/BitStream.h"

MPEGAudioFrameHeader MPEGAudioFrameHeader::fromBytes(const uint8_t b[4])
{
    MPEGAudioFrameHeader h;
    h.sync = (uint32_t(b[0]) << 4) | (b[1] >> 4);
    h.id = (b[1] >> 3) & 1;
    h.layer = (b[1] >> 1) & 3;
    h.protection = b[1] & 1;
    h.bitRateIndex = b[2] >> 4;
    h.sampleRateIndex = (b[2] >> 2) & 3;
    h.padding = (b[2] >> 1) & 1;
    h.mode = b[3] >> 6;
    return h;
}

uint32_t MPEGAudioFrameHeader::layerIIBitRate(uint32_t index)
{
    static constexpr uint32_t kKbits[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
    return index < 16 ? kKbits[index] * 1000 : 0;
}

uint32_t MPEGAudioFrameHeader::sampleRate(uint32_t index)
{
    static constexpr uint32_t kRates[4] = {44100, 48000, 32000, 0};
    return index < 4 ? kRates[index] : 0;
}

bool MPEGAudioFrameHeader::isLayerII48k() const
{
    return sync == 0xFFF && id == 1 && layer == 2 && layerIIBitRate(bitRateIndex) != 0 && sampleRateIndex == 1;
}

MPEGAudioParser::MPEGAudioParser(std::shared_ptr<BitStream> bs, std::shared_ptr<AudioInfoRecord> record)
    : BaseParser(std::move(bs)), m_Record(std::move(record))
{
}

std::shared_ptr<MPEGAudioParser> MPEGAudioParser::parserFromBitStreamWithInfoRecord(std::shared_ptr<BitStream> bs,
                                                                                    std::shared_ptr<AudioInfoRecord> record)
{
    if (!record || !bs)
        return nullptr;
    return std::make_shared<MPEGAudioParser>(std::move(bs), std::move(record));
}

int32_t MPEGAudioParser::parseAU()
{
    if (m_Parsed)
        return 0;
    const uint64_t streamSize = uint64_t(std::max<int64_t>(m_BS->getByteSize(), 0));
    uint8_t head[4];
    auto readHead = [&](uint64_t at) {
        m_BS->setBytePosition(int64_t(at));
        return m_BS->read(head, 4) == 4;
    };
    if (!m_FoundStart) {
        // The first frame may follow leading bytes: the first byte-aligned 12-bit sync.
        bool found = false;
        for (uint64_t at = 0; at + 4 <= streamSize; ++at) {
            if (!readHead(at))
                break;
            if (head[0] == 0xFF && (head[1] & 0xF0) == 0xF0) {
                m_Position = m_StartOffset = at;
                found = true;
                break;
            }
        }
        if (!found || !MPEGAudioFrameHeader::fromBytes(head).isLayerII48k()) {
            m_Parsed = true;
            return kMPEGAudioNotLayerII48k;
        }
        m_FoundStart = true;
    } else if (m_Position + 4 > streamSize || !readHead(m_Position) ||
               !MPEGAudioFrameHeader::fromBytes(head).isLayerII48k()) {
        m_Parsed = true;
        return kMPEGAudioBadLaterFrame;
    }

    const MPEGAudioFrameHeader h = MPEGAudioFrameHeader::fromBytes(head);
    const uint64_t bitRate = MPEGAudioFrameHeader::layerIIBitRate(h.bitRateIndex);
    const uint64_t rate = MPEGAudioFrameHeader::sampleRate(h.sampleRateIndex);
    const uint64_t length = 1152 * bitRate / (8 * rate) + h.padding;
    const uint64_t end = m_Position + length;
    if (end > streamSize) {
        m_Parsed = true;
        return kMPEGAudioBadLaterFrame;
    }

    AudioAccessUnit unit;
    _AudioAccessUnitDescriptor& d = *unit.getAudioAUDesc();
    d.size = length;
    d.duration = 27000000ull * 1152 / rate;
    d.auID = m_NumFrames;
    d.pts = d.auID * d.duration;
    d.offset = m_Position;
    d.actualOffset = m_Position - m_StartOffset;
    d.prevOffset = m_PrevOffset;
    d.prevPTS = m_PrevPTS;
    if (const int32_t err = m_Record->addAUToRecord(unit)) {
        m_Parsed = true;
        return err;
    }
    ++m_NumFrames;
    m_PrevOffset = d.offset;
    m_PrevPTS = d.pts;
    m_Position = end;
    m_EncodedFilePosition = end;
    if (end == streamSize) {
        m_Parsed = true;
        return kMPEGAudioStreamFinished;
    }
    m_BS->setBytePosition(int64_t(end));
    return 0;
}
