// The packs of the HD copy's VOB files: pack headers whose SCR comes from each angle's byte clock,
// the navigation pack's system header, PES packet headers with stuffing or a trailing padding
// packet, padding packs and the navigation pack skeleton. The layouts are the DVD-Video writer's
// (PackLayout); this class holds the HD writer's values: its mux rate (3,780,000 bytes per second
// unless set), the VOB's byte and time-stamp offsets, the audio bound and each angle's last SCR.
#pragma once

#include "HDMuxer/HDInputAssetList.h"
#include "Muxer/PackLayout.h"

#include <cstdint>

constexpr uint32_t HD_SIZE_DVD_PACK = PackLayout::kPackSize;

class CHDPackFormat {
public:
    static constexpr uint32_t kPCISize = 979;  // the navigation pack's PCI data
    static constexpr uint32_t kDSISize = 1017; // the navigation pack's DSI data
    static constexpr uint32_t kPCIDataStart = 45;
    static constexpr uint32_t kDSIDataStart = 1031;
    static constexpr uint32_t kVOBUSRIOffset = 1265; // the VOBU search information in the pack

    // Time-stamp codes of a packet.
    static constexpr uint8_t kPTSOnly = 16;
    static constexpr uint8_t kPTSAndDTS = 17;

    CHDPackFormat() = default;

    void SetMuxRate(double bytesPerSecond) { m_dMuxRate = bytesPerSecond; }
    double GetMuxRate() const { return m_dMuxRate; }
    // The VOB's byte offset (0 until a new VOB starts) and with it the 90 kHz time-stamp offset.
    void SetVOBOffset(uint64_t byteOffset);
    uint64_t GetPTSOffset() const { return m_nPTSOffset; }
    void SetAudioBound(uint8_t numAudio) { m_nAudioBound = numAudio; }

    // The 14-byte pack header for a pack of an angle whose clock stands at bytesAccounted. While
    // the VOB offset is 0 the SCR base must grow from pack to pack of the angle (0 excepted), else
    // MCA_INCOMPATABLE_VOBU_ERR. Returns the SCR (27 MHz).
    double MakePackHeader(uint8_t* out, uint16_t angle, uint64_t bytesAccounted);
    // Rewrites the six SCR bytes of a built pack for another byte clock (no per-angle check).
    void ModifySCRField(uint64_t bytesAccounted, uint8_t* pack) const;
    // The 24-byte system header of a navigation pack.
    void MakeSystemHeader(uint8_t* out) const;

    // A PES packet header. tsCode: kPTSOnly, kPTSAndDTS or none; pts/dts in 90 kHz before the VOB's
    // offset is taken off; extension: the 3 P-STD bytes or null; shortBy: how many bytes the
    // packet's data leave the pack short. 1-7 become stuffing bytes in the header; 8 or more shorten
    // the packet and come back in paddingOut as the length of the padding packet that must follow.
    // Returns the header's length (the payload follows it).
    uint32_t MakePESHeader(uint8_t* out, uint8_t streamID, uint8_t tsCode, uint64_t pts90, uint64_t dts90,
                           const uint8_t* extension, uint32_t shortBy, uint32_t& paddingOut) const;
    // An audio packet's header: without a frame start in the packet there is no PTS, and its five
    // bytes count as stuffing so that the packet carries as much audio as one with a PTS.
    uint32_t MakeAudioPESHeader(uint8_t* out, uint8_t streamID, bool frameStarts, uint64_t pts90,
                                const uint8_t* extension, uint32_t shortBy, uint32_t& paddingOut) const;
    // The P-STD extension of a stream's first packet; INVALID_PARAMFILE_ERR for a video type that
    // has no buffer size.
    static void MakePESExtension(uint8_t* out, PackLayout::StreamKind kind, int32_t videoType);

    // A whole pack: pack header, PES header, payload (private header included) and any padding
    // packet. INVALID_PACK_PACKET_SIZE_ERR unless the pieces add up to 2048 bytes.
    void MakePack(uint8_t* pack, uint16_t angle, uint64_t bytesAccounted, uint8_t streamID, uint8_t tsCode,
                  uint64_t pts90, uint64_t dts90, const uint8_t* extension, const uint8_t* payload,
                  uint32_t payloadSize);
    // A padding pack: the pack header and a padding packet of 2034 bytes.
    void MakePaddingPack(uint8_t* pack, uint16_t angle, uint64_t bytesAccounted);
    // A navigation pack: pack header, system header, the PCI packet with the angle's PCI image
    // (979 bytes, zero when null) and the DSI packet written as zeros (patched later).
    void MakeNavPack(uint8_t* pack, uint16_t angle, uint64_t bytesAccounted, const uint8_t* pci);
    // The navigation pack behind a pack header that is already in place (bytes 14 to 2047).
    void MakeNavPackBody(uint8_t* pack, const uint8_t* pci) const;

private:
    uint64_t LessPTSOffset(uint64_t v90) const;

    double m_dMuxRate = 3780000.0;
    uint64_t m_nVOBOffset = 0;
    uint64_t m_nPTSOffset = 0;
    uint8_t m_nAudioBound = 0;
    uint64_t m_nLastSCRBase[HD_MAX_NUM_ANGLES] = {};
};
