// The byte layouts that the DVD-Video VOB writer and its HD copy share: the pack header with its SCR
// computed from a byte clock, the 5-byte time stamps, PES packet headers with their stuffing or a
// trailing padding packet, padding packets and the P-STD buffer extension per stream kind. Both
// writers give their own values (mux rate, VOB offsets, the assertion log's source name); the
// layouts are those of an MPEG-2 program stream laid out as DVD-Video lays it out.
#pragma once

#include <cstdint>

namespace PackLayout {

constexpr uint32_t kPackSize = 2048;
constexpr uint32_t kPackHeaderSize = 14;
constexpr uint32_t kSystemHeaderSize = 24;
constexpr uint32_t kFullPESPacketLength = 2028; // a packet that fills the pack after the pack header

// 00 00 01 BA, an SCR of 0, program_mux_rate 25200 (01 89 C3), no pack stuffing (F8).
inline constexpr uint8_t kPackHeaderTemplate[kPackHeaderSize] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04,
                                                                 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};

// The SCR of a byte clock: t = (clock - offset) × 27,000,000 / rate; base = t / 300, extension =
// the remainder rounded, 0 when the base is 0. A nonzero offset above the clock logs the failed
// check under sourceName and throws MCA_INCOMPATABLE_VOBU_ERR. Returns t.
double ClockToSCR(uint64_t clock, uint64_t offset, double rate, uint64_t& base, uint32_t& extension,
                  const char* sourceName);
// The six SCR bytes of a pack header (offset 4).
void FillSCRBytes(uint8_t* scr, uint64_t base, uint32_t extension);
// The SCR (27 MHz) those six bytes hold.
uint64_t ReadSCR(const uint8_t* scr);
// Whether a kept subpicture pack given a later SCR for another angle (the pack header at pack) would
// leave after its unit is due at due90 (90 kHz, on the pack clock's time line).
inline bool LeavesAfter(const uint8_t* pack, uint64_t due90) { return ReadSCR(pack + 4) > due90 * 300; }
// A 90 kHz value into a 5-byte time-stamp field, keeping the field's prefix nibble and markers.
void FillTimeStamp(uint8_t* field, uint64_t v90);
// A padding packet of length bytes (at least 6): 00 00 01 BE, length − 6, then FF bytes.
void FillPaddingPacket(uint8_t* out, uint32_t length);

// P-STD scale and buffer size (the two bytes after 1E) per stream kind.
inline constexpr uint8_t kVideoBufferField[2] = {0x60, 0xE8};     // scale 1, 232 × 1024 bytes
inline constexpr uint8_t kVideoBufferFieldH[2] = {0x60, 0x2E};    // scale 1, 46 × 1024 bytes (video type 8)
inline constexpr uint8_t kPrivateBufferField[2] = {0x60, 0x3A};   // scale 1, 58 × 1024 bytes
inline constexpr uint8_t kMPEGAudioBufferField[2] = {0x40, 0x20}; // scale 0, 32 × 128 bytes

// Kinds of packet whose first packet in a stream carries the P-STD buffer extension.
enum class StreamKind { Video, MPEGAudio, PrivateStream1 };
// The three extension bytes (1E, then scale and size); false for a video type without a buffer
// size (types 1-3: 232 × 1024 bytes, type 8: 46 × 1024 bytes).
bool FillPESExtension(uint8_t* out, StreamKind kind, int32_t videoType);

} // namespace PackLayout
