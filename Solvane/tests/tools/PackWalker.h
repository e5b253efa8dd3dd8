// A pack walker for the multiplexer tests: reads a program-stream file pack by pack (2048 bytes) and
// records each pack in a CPacketDump as a demultiplexer sees it: type, VOBU (counted at navigation
// packs), SCR (27 MHz), PTS and DTS (90 kHz), P-STD extension, stream and sub-stream ids, payload
// offset and size, stuffing and padding. It reads the bytes alone, not the multiplexer's state.
#pragma once

#include "HDDVDMuxer/PacketDump.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace PackWalker {

inline uint32_t BE16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }

inline uint64_t TimeStamp(const uint8_t* f)
{
    return (uint64_t(f[0] & 0x0E) << 29) | (uint64_t(f[1]) << 22) | (uint64_t(f[2] & 0xFE) << 14) |
           (uint64_t(f[3]) << 7) | (f[4] >> 1);
}

inline uint64_t SCR27(const uint8_t* s)
{
    const uint64_t base = (uint64_t(s[0] & 0x38) << 27) | (uint64_t(s[0] & 0x03) << 28) | (uint64_t(s[1]) << 20) |
                          (uint64_t(s[2] & 0xF8) << 12) | (uint64_t(s[2] & 0x03) << 13) | (uint64_t(s[3]) << 5) |
                          (s[4] >> 3);
    const uint64_t ext = (uint64_t(s[4] & 0x03) << 7) | (s[5] >> 1);
    return base * 300 + ext;
}

// Private-stream 1 header bytes by sub-stream id (DVD-Video numbering; `hd` for the 9-byte LPCM header).
inline uint16_t PrivateHeaderSize(uint8_t sub, bool hd)
{
    if (sub >= 0x20 && sub <= 0x3F)
        return 1; // subpicture
    if ((sub >= 0x80 && sub <= 0x8F) || (sub >= 0xC0 && sub <= 0xCF))
        return 4; // AC-3, DTS
    if (sub >= 0xA0 && sub <= 0xA7)
        return hd ? 9 : 7; // LPCM
    return 1;
}

inline uint32_t TypeOf(uint8_t id, uint8_t sub)
{
    if (id == 0xE0)
        return CPacketDumpElement::kMPEGVideo;
    if (id == 0xE2)
        return CPacketDumpElement::kAVCVideo;
    if (id == 0xFD)
        return CPacketDumpElement::kVC9Video;
    if (id >= 0xC0 && id <= 0xDF)
        return CPacketDumpElement::kMPEGAudio;
    if (id == 0xBE)
        return CPacketDumpElement::kPadding;
    if (id == 0xBF)
        return CPacketDumpElement::kGraphics;
    if (id == 0xBD) {
        if (sub >= 0x20 && sub <= 0x3F)
            return CPacketDumpElement::kSubPicture;
        if ((sub >= 0x80 && sub <= 0x87) || (sub >= 0xC0 && sub <= 0xC7))
            return CPacketDumpElement::kAC3Audio;
        if (sub >= 0x88 && sub <= 0x8F)
            return CPacketDumpElement::kDTSAudio;
        if (sub >= 0xA0 && sub <= 0xA7)
            return CPacketDumpElement::kPCMAudio;
    }
    return CPacketDumpElement::kUnknown;
}

// Records one pack; `vobu` counts navigation packs (the first VOBU is 0). False for a pack that does
// not start with a pack header.
inline bool RecordPack(const uint8_t* p, uint32_t& vobu, bool& sawNav, bool hd, CPacketDump& dump)
{
    if (!(p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA))
        return false;
    CPacketDumpElement* e = dump.CurrentElement();
    e->Reset();
    e->m_nSCR = SCR27(p + 4);
    const uint32_t stuffingInHeader = p[13] & 0x07;
    const uint8_t* pes = p + 14 + stuffingInHeader;
    if (pes[3] == 0xBB) { // system header: a navigation pack
        if (sawNav)
            ++vobu;
        sawNav = true;
        e->m_ePacketType = CPacketDumpElement::kNavPack;
        e->m_nVOBUIndex = vobu;
        e->m_nStreamID = 0xBB;
        dump.PacketComplete(false);
        return true;
    }
    const uint8_t id = pes[3];
    const uint32_t length = BE16(pes + 4);
    const uint32_t end = uint32_t(pes - p) + 6 + length;
    e->m_nVOBUIndex = vobu;
    e->m_nStreamID = id;
    uint32_t payload = uint32_t(pes - p) + 6;
    if (id == 0xBF) {
        e->m_nSubStreamID = pes[6];
        payload += 1;
    } else if (id != 0xBE) {
        const uint8_t flags = pes[7];
        const uint32_t headerLength = pes[8];
        e->m_bPTSExists = (flags & 0x80) ? 1 : 0;
        e->m_bDTSExists = (flags & 0xC0) == 0xC0 ? 1 : 0;
        e->m_bPESExtension = flags & 0x01;
        const uint8_t* opt = pes + 9;
        if (e->m_bPTSExists)
            e->m_nPTS = TimeStamp(opt);
        if (e->m_bDTSExists)
            e->m_nDTS = TimeStamp(opt + 5);
        const uint32_t fields = (e->m_bPTSExists ? 5 : 0) + (e->m_bDTSExists ? 5 : 0) + (e->m_bPESExtension ? 3 : 0);
        e->m_nStuffingSize = uint16_t(headerLength > fields ? headerLength - fields : 0);
        payload = uint32_t(opt - p) + headerLength;
        if (id == 0xBD) {
            e->m_nSubStreamID = p[payload];
            payload += PrivateHeaderSize(p[payload], hd);
        }
    }
    e->m_ePacketType = TypeOf(id, uint8_t(e->m_nSubStreamID));
    e->m_nPayloadOffset = uint16_t(payload);
    e->m_nPayloadSize = uint16_t(end > payload ? end - payload : 0);
    e->m_nPaddingSize = uint16_t(end < 2048 ? 2048 - end : 0);
    dump.PacketComplete(false);
    return true;
}

// Every pack of the file; false when the file cannot be read or holds something else.
inline bool WalkFile(const std::string& path, bool hd, CPacketDump& dump)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> pack(2048);
    uint32_t vobu = 0;
    bool sawNav = false;
    while (in.read(reinterpret_cast<char*>(pack.data()), std::streamsize(pack.size())))
        if (!RecordPack(pack.data(), vobu, sawNav, hd, dump))
            return false;
    return in.gcount() == 0;
}

} // namespace PackWalker
