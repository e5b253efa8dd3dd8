// The time map table VTS_TMAPT of a title set: one map per title-domain playlist, each a list of VOBU
// start sectors at fixed time steps so that a player can start playback at a given time.
//
//     CVtsTmapt& maps = vtsi.TimeMaps();
//     maps.SetNumMaps(1);
//     maps.SetTMU(0, 2);
//     maps.SetNumMapEntries(0, 1799);
//     maps.SetMapEntry(0, 0, 0x1234, 1);     // written 80 00 12 34: bit 31 flags a discontinuity
//
// Map and entry numbers out of range are callers' faults: they are refused (nothing written, 0 read)
// rather than written past the arrays.
#pragma once

#include "Compiler/CDVDClass.h"

#include <cstdint>
#include <memory>
#include <vector>

class CVtsTmap : public CDVDClass {
public:
    static constexpr uint32_t kHeaderSize = 4;
    static constexpr uint32_t kDiscontinuity = 0x80000000u;

    CVtsTmap();

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override { return 0; }
    uint32_t Size() override { return kHeaderSize + 4u * GetNumMapEntries(); }

    void SetTMU(uint8_t seconds) { mVtsTmapi[0] = seconds; }
    uint8_t GetTMU() const { return mVtsTmapi[0]; }
    // Recreates the entries, all zero.
    uint32_t SetNumMapEntries(uint16_t count);
    uint16_t GetNumMapEntries() const { return IfoBytes::Get16(mVtsTmapi + 2); }
    void SetMapEntry(uint16_t entry, uint32_t sector, uint8_t discontinuity);
    // The entry's sector (its top five bits cleared).
    uint32_t GetMapEntry(uint16_t entry) const;
    // The entry as stored, flag included.
    uint32_t GetRawMapEntry(uint16_t entry) const;

    uint8_t mVtsTmapi[kHeaderSize] = {};

private:
    std::vector<uint8_t> mEntries;
};

class CVtsTmapt : public CDVDClass {
public:
    static constexpr uint32_t kHeaderSize = 8;

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    // Replaces every map by count fresh ones (time unit 1, no entries), start addresses 0.
    uint32_t SetNumMaps(uint16_t count);
    uint16_t GetNumMaps() const { return IfoBytes::Get16(mHeader); }
    CVtsTmap* GetMap(uint16_t map) { return map < mMaps.size() ? mMaps[map].get() : nullptr; }
    uint32_t EndAddress() const { return IfoBytes::Get32(mHeader + 4); }
    uint32_t MapStartAddress(uint16_t map) const
    {
        return map < mMaps.size() ? IfoBytes::Get32(mStartAddresses.data() + 4u * map) : 0;
    }

    void SetTMU(uint16_t map, uint8_t seconds);
    uint32_t SetNumMapEntries(uint16_t map, uint16_t count);
    uint16_t GetNumMapEntries(uint16_t map) const;
    void SetMapEntry(uint16_t map, uint16_t entry, uint32_t sector, uint8_t discontinuity);
    uint32_t GetMapEntry(uint16_t map, uint16_t entry) const;

private:
    uint32_t ContentSize() const;

    uint8_t mHeader[kHeaderSize] = {};
    std::vector<uint8_t> mStartAddresses;
    std::vector<std::unique_ptr<CVtsTmap>> mMaps;
};

// The time unit and entry count of a playlist's map: a unit of seconds / 2048 + 1 keeps every map
// below 2048 entries; a playlist of one second or less, or a title set without a track, gets no
// entries and unit 0. With partSecond (the playlist lasts a part of a second longer; the HD DVD
// maps), one entry more.
struct TmapGeometry {
    uint8_t timeUnit = 0;
    uint16_t entries = 0;
};
TmapGeometry TmapGeometryForSeconds(uint64_t seconds, bool hasTrack = true, bool partSecond = false);
