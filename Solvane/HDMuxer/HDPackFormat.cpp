#include "HDMuxer/HDPackFormat.h"

#include "Muxer/MuxerAssert.h"

#include <cstring>

namespace {
constexpr const char* kHDPackFormatSource = "HDMuxer/HDVOBFile";
constexpr uint8_t kHDPackFormatPCIHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
constexpr uint8_t kHDPackFormatDSIHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};
} // namespace

void CHDPackFormat::SetVOBOffset(uint64_t byteOffset)
{
    m_nVOBOffset = byteOffset;
    m_nPTSOffset = uint64_t(double(byteOffset) * 27000000.0 / m_dMuxRate / 300.0);
}

double CHDPackFormat::MakePackHeader(uint8_t* out, uint16_t angle, uint64_t bytesAccounted)
{
    MuxerAssertOrThrow(angle < HD_MAX_NUM_ANGLES, kHDPackFormatSource);
    uint64_t base = 0;
    uint32_t extension = 0;
    const double t = PackLayout::ClockToSCR(bytesAccounted, m_nVOBOffset, m_dMuxRate, base, extension, kHDPackFormatSource);
    if (m_nVOBOffset == 0 && base != 0) {
        // The SCR of an angle must grow from pack to pack.
        if (base <= m_nLastSCRBase[angle])
            throw CStdException(MCA_INCOMPATABLE_VOBU_ERR);
        m_nLastSCRBase[angle] = base;
    }
    std::memcpy(out, PackLayout::kPackHeaderTemplate, PackLayout::kPackHeaderSize);
    PackLayout::FillSCRBytes(out + 4, base, extension);
    return t;
}

void CHDPackFormat::ModifySCRField(uint64_t bytesAccounted, uint8_t* pack) const
{
    MuxerAssertOrThrow(pack, kHDPackFormatSource);
    uint64_t base = 0;
    uint32_t extension = 0;
    PackLayout::ClockToSCR(bytesAccounted, m_nVOBOffset, m_dMuxRate, base, extension, kHDPackFormatSource);
    PackLayout::FillSCRBytes(pack + 4, base, extension);
}

void CHDPackFormat::MakeSystemHeader(uint8_t* out) const
{
    std::memcpy(out, kNavPackSystemHeaderSD, PackLayout::kSystemHeaderSize);
    out[9] = uint8_t(m_nAudioBound << 2);
}

uint64_t CHDPackFormat::LessPTSOffset(uint64_t v90) const
{
    if (!m_nPTSOffset)
        return v90;
    if (v90 <= m_nPTSOffset)
        throw CStdException(MCA_INCOMPATABLE_VOBU_ERR);
    return v90 - m_nPTSOffset;
}

uint32_t CHDPackFormat::MakePESHeader(uint8_t* out, uint8_t streamID, uint8_t tsCode, uint64_t pts90,
                                      uint64_t dts90, const uint8_t* extension, uint32_t shortBy,
                                      uint32_t& paddingOut) const
{
    paddingOut = 0;
    uint32_t stuffing = 0;
    uint32_t packetLength = PackLayout::kFullPESPacketLength;
    if (shortBy >= 8) {
        MuxerAssertOrThrow(shortBy <= PackLayout::kFullPESPacketLength, kHDPackFormatSource);
        paddingOut = shortBy;
        packetLength -= shortBy;
    } else {
        stuffing = shortBy;
    }
    out[0] = 0x00;
    out[1] = 0x00;
    out[2] = 0x01;
    out[3] = streamID;
    out[4] = uint8_t(packetLength >> 8);
    out[5] = uint8_t(packetLength);
    out[6] = 0x81;
    uint8_t flags = 0;
    uint32_t n = 9;
    if (tsCode == kPTSOnly || tsCode == kPTSAndDTS) {
        flags = tsCode == kPTSOnly ? 0x80 : 0xC0;
        out[n] = tsCode == kPTSOnly ? 0x21 : 0x31;
        PackLayout::FillTimeStamp(out + n, LessPTSOffset(pts90));
        n += 5;
        if (tsCode == kPTSAndDTS) {
            out[n] = 0x11;
            PackLayout::FillTimeStamp(out + n, LessPTSOffset(dts90));
            n += 5;
        }
    }
    if (extension) {
        flags |= 0x01;
        std::memcpy(out + n, extension, 3);
        n += 3;
    }
    std::memset(out + n, 0xFF, stuffing);
    n += stuffing;
    out[7] = flags;
    out[8] = uint8_t(n - 9);
    return n;
}

uint32_t CHDPackFormat::MakeAudioPESHeader(uint8_t* out, uint8_t streamID, bool frameStarts, uint64_t pts90,
                                           const uint8_t* extension, uint32_t shortBy, uint32_t& paddingOut) const
{
    if (frameStarts)
        return MakePESHeader(out, streamID, kPTSOnly, pts90, 0, extension, shortBy, paddingOut);
    return MakePESHeader(out, streamID, 0, 0, 0, extension, shortBy + 5, paddingOut);
}

void CHDPackFormat::MakePESExtension(uint8_t* out, PackLayout::StreamKind kind, int32_t videoType)
{
    if (!PackLayout::FillPESExtension(out, kind, videoType))
        throw CStdException(INVALID_PARAMFILE_ERR);
}

void CHDPackFormat::MakePack(uint8_t* pack, uint16_t angle, uint64_t bytesAccounted, uint8_t streamID,
                             uint8_t tsCode, uint64_t pts90, uint64_t dts90, const uint8_t* extension,
                             const uint8_t* payload, uint32_t payloadSize)
{
    uint32_t headerBytes = 9 + (extension ? 3 : 0);
    if (tsCode == kPTSOnly)
        headerBytes += 5;
    else if (tsCode == kPTSAndDTS)
        headerBytes += 10;
    const uint32_t room = HD_SIZE_DVD_PACK - PackLayout::kPackHeaderSize;
    if (headerBytes + payloadSize > room)
        throw CStdException(INVALID_PACK_PACKET_SIZE_ERR);
    const uint32_t shortBy = room - headerBytes - payloadSize;
    MakePackHeader(pack, angle, bytesAccounted);
    uint32_t n = PackLayout::kPackHeaderSize;
    uint32_t padding = 0;
    n += MakePESHeader(pack + n, streamID, tsCode, pts90, dts90, extension, shortBy, padding);
    if (payloadSize)
        std::memcpy(pack + n, payload, payloadSize);
    n += payloadSize;
    if (padding) {
        PackLayout::FillPaddingPacket(pack + n, padding);
        n += padding;
    }
    if (n != HD_SIZE_DVD_PACK)
        throw CStdException(INVALID_PACK_PACKET_SIZE_ERR);
}

void CHDPackFormat::MakePaddingPack(uint8_t* pack, uint16_t angle, uint64_t bytesAccounted)
{
    MakePackHeader(pack, angle, bytesAccounted);
    PackLayout::FillPaddingPacket(pack + PackLayout::kPackHeaderSize, HD_SIZE_DVD_PACK - PackLayout::kPackHeaderSize);
}

void CHDPackFormat::MakeNavPack(uint8_t* pack, uint16_t angle, uint64_t bytesAccounted, const uint8_t* pci)
{
    MakePackHeader(pack, angle, bytesAccounted);
    MakeNavPackBody(pack, pci);
}

void CHDPackFormat::MakeNavPackBody(uint8_t* pack, const uint8_t* pci) const
{
    uint32_t n = PackLayout::kPackHeaderSize;
    MakeSystemHeader(pack + n);
    n += PackLayout::kSystemHeaderSize;
    std::memcpy(pack + n, kHDPackFormatPCIHeader, sizeof(kHDPackFormatPCIHeader));
    n += sizeof(kHDPackFormatPCIHeader);
    if (pci)
        std::memcpy(pack + n, pci, kPCISize);
    else
        std::memset(pack + n, 0, kPCISize);
    n += kPCISize;
    std::memcpy(pack + n, kHDPackFormatDSIHeader, sizeof(kHDPackFormatDSIHeader));
    n += sizeof(kHDPackFormatDSIHeader);
    std::memset(pack + n, 0, kDSISize);
}
