// What the parts of the newer multiplexer engine share: its status codes (on top of those of the
// standard-definition multiplexer), the plain results that are not in the status table, and the
// assertion that logs a broken invariant under the engine's log and lets the work go on.
//
// Engine times are 27 MHz counts; sizes are bytes.
#pragma once

#include "DataObjects/DVDModelAssert.h"
#include "Muxer/MuxerDefs.h"

#include <cstdint>

// ---- Status codes of the engine ----
// The low 32 bits of a 64-bit size or value field.
constexpr uint32_t HDMuxLowWord(uint64_t value) { return uint32_t(value & 0xFFFFFFFFu); }

constexpr int32_t NO_AU_AVAILABLE_ERR = int32_t(0xC1070070); // no access unit to read (not in the table)
constexpr int32_t INVALID_PARAMETER_ERR = int32_t(0xC1070071);
constexpr int32_t NO_READ_SEGMENT_EXIST_ERR = int32_t(0xC1070072);
constexpr int32_t READ_FROM_ASSET_ERR = int32_t(0xC1070073);
constexpr int32_t EMPTY_READ_SEGMENT_ERR = int32_t(0xC1070074);
constexpr int32_t NO_AUDESC_ACCESSIBLE_ERR = int32_t(0xC1070077);
constexpr int32_t INVALID_STREAM_ID_ERR = int32_t(0xC1070078);
constexpr int32_t INVALID_OUTPUT_FILE_POOL_ERR = int32_t(0xC1070079);
constexpr int32_t HD_NUM_VTS_VOB_EXCEED_ERR = int32_t(0xC1070086);
constexpr int32_t MCA_NUM_GOPS_DIFF = int32_t(0xC1070028);
constexpr int32_t ANGLE_INCOMPATIBLE_FRAME_RATE_ERR = int32_t(0xC1070080);
constexpr int32_t INITIAL_DELAY_MISMATCH_IN_ANGLE_ERR = int32_t(0xC1070081);
constexpr int32_t MCA_NUM_SEQHEADERS_DIFF = int32_t(0xC1070082);
constexpr int32_t MCA_NO_CACHED_DATA_AVAILABLE_ERR = int32_t(0xC1070083);
constexpr int32_t MEDIA_INVALID_NUM_CHANNEL = int32_t(0xC10B0005);
constexpr int32_t MEDIA_INVALID_SAMPRATE = int32_t(0xC10B000E);

// The plain out-of-memory result that the engine throws (not in the status table).
constexpr int32_t kHDMuxOutOfMemory = 8;
// The plain result for an output file name that cannot be numbered (not in the status table).
constexpr int32_t kHDMuxBadFileName = 123;

// Logs the failed condition and carries on.
#define HDMuxAssert(cond) DVDModelAssert(cond, "HDDVDMuxer")
#define HDMuxAssertText(text) DVDModelAssertText(text, "HDDVDMuxer")
