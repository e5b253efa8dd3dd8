// The record through which every producer of auxiliary data hands an item to a running multiplexer
// engine: subpicture and graphic units from the subpicture feeder, highlight, PCI and GCI records
// from the HD DVD compiler. The engine copies the record and its payload while the feed call runs,
// so the producer may keep the record on its stack and free or reuse the payload once the call
// returns.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct HDAUX_DATA_FEED_STRUCT {
    uint8_t streamID = 0;      // subtitle stream of the track, 0-based; 0 for highlight, PCI, GCI, graphic units
    uint64_t startPTS = 0;     // 27 MHz on the movie's time line
    uint32_t dataSize = 0;     // payload bytes
    uint8_t* dataPtr = nullptr; // the payload, owned by the producer
    uint32_t reserved1 = 0;
    uint8_t reserved2 = 0;
    uint32_t cellID = 0;       // 1-based cell; the engine keys records by the low 16 bits
    uint32_t reserved3 = 0;
};
#pragma pack(pop)
static_assert(sizeof(HDAUX_DATA_FEED_STRUCT) == 26 + sizeof(void*), "the feed record is packed");

// Payload sizes of the fixed records.
constexpr uint32_t kHDPCIStructSize = 976;  // HD_PCI_STRUCT
constexpr uint32_t kSDPCIStructSize = 979;  // the DVD-Video PCI record
constexpr uint32_t kHDGCIStructSize = 256;  // HD_GCI_STRUCT
constexpr uint32_t kHDHLIStructSize = 9780; // HD_HLI_STRUCT

// What a fed item carries, by the feed operation that takes it.
enum class EHDAuxDataKind {
    SubPicture,  // one serialised subpicture unit, any size
    Highlight,   // one HD_HLI_STRUCT
    PCI,         // one PCI record of the output's kind
    GCI,         // one HD_GCI_STRUCT
    GraphicUnit, // one graphic unit, any size
};

// Checks a fed record before the engine takes it: 0, or INVALID_PARAMETER_ERR (after logging the
// failed condition) for a null record, a payload size that does not fit the kind (PCI 976 for HD
// output or 979 for DVD-Video output, GCI 256, highlight 9780), or a payload size without payload.
int32_t CheckHDAuxDataFeed(const HDAUX_DATA_FEED_STRUCT* feed, EHDAuxDataKind kind, bool hdOutput);
