// The packs that the first angle of an interleaved block writes and the other angles repeat: audio
// and subpicture packs kept as 2048-byte copies, and each navigation pack of the first angle filed
// as a marker without bytes, all in the order of the byte clock the pack was written at. Each later
// angle walks the map and marks what it has written or passed over. The DVD-Video writer and its HD
// copy both keep one; each names its own source in the assertion log.
#pragma once

#include <cstdint>
#include <map>

// Kinds of the packs the main angle keeps for the other angles of an interleaved unit.
enum ENonVideoPackType : uint16_t {
    NV_NAV_PACK = 0,
    NV_AUDIO_PACK = 1,
    NV_SUBPIC_PACK = 2,
};

// One pack of the main angle kept for the other angles.
struct NONVIDEO_PACK_DESC {
    uint32_t vobuID = 0;          // angle 0's VOBU when the pack was written
    uint16_t packType = NV_NAV_PACK;
    uint8_t streamID = 0;
    uint8_t* data = nullptr;      // 2048 bytes (C allocator); stays empty for a navigation pack
    uint16_t processedAngleID = 0; // the highest angle that has written or skipped the pack
    uint64_t firstTime = 0;       // audio: PTS / 300; subpicture: the unit's time as fed
    uint64_t secondTime = 0;
};
using NonVideoPackMap = std::multimap<uint64_t, NONVIDEO_PACK_DESC*>;

class CSavedPackMap {
public:
    explicit CSavedPackMap(const char* sourceName) : m_pSourceName(sourceName) {}
    ~CSavedPackMap() { Clean(); }
    CSavedPackMap(const CSavedPackMap&) = delete;
    CSavedPackMap& operator=(const CSavedPackMap&) = delete;

    // A record with the VOBU number, kind, stream, two values and a zeroed 2048-byte buffer (C
    // allocator); OBJECT_CREATION_ERR without memory (out stays null).
    static int32_t CreateElement(NONVIDEO_PACK_DESC** out, uint32_t vobuID, uint16_t packType, uint8_t stream,
                                 uint64_t firstTime, uint64_t secondTime);
    // Files a copy of a whole 2048-byte pack under the byte clock it was written at; a record that
    // cannot be made throws OBJECT_CREATION_ERR.
    void KeepPack(uint64_t clock, uint32_t vobuID, uint16_t packType, uint8_t stream, uint64_t firstTime,
                  uint64_t secondTime, const uint8_t* pack);
    // Files a record (owned from now on) under the byte clock of its pack.
    void Insert(uint64_t clock, NONVIDEO_PACK_DESC* desc) { m_Map.emplace(clock, desc); }
    // For an angle other than 0, the first record not yet written or passed over by it, or end();
    // angle 0 or an empty map log the failed check and throw MUXER_INTERNAL_ERROR.
    NonVideoPackMap::iterator GetNext(uint16_t angle);
    bool IsEnd(NonVideoPackMap::iterator it) const { return it == m_Map.end(); }
    // The angle passes over the next VOBU of the previous angle without writing it: from its next
    // record, which must be a navigation marker, up to the following marker each record must have
    // been handled by angle − 1 and is marked for the angle.
    void ProcessUnused(uint16_t newAngle);
    // Kept for the writers' interface: nothing to do for angle 0, refused for any other.
    void RemoveUsed(uint16_t angle);
    void Clean();
    const NonVideoPackMap& Map() const { return m_Map; }

private:
    const char* m_pSourceName;
    NonVideoPackMap m_Map;
};
