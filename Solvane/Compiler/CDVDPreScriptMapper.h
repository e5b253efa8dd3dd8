// The pre-scripts of a project, per title set: a menu, track or story with a pre-script gets a
// command sequence of its own in its title set, and jumps to the item go to that sequence first.
// Within a title set the menus' entries come first (menu order), then the track's, then its
// stories' in story order.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <array>
#include <cstdint>
#include <vector>

class CDVDMapper;
class DVDCompileProject;

struct PreScriptEntry {
    uint8_t vts = 0;
    DVDOID owner = 0;  // the menu, track or story that carries the pre-script
    DVDOID script = 0; // the pre-script
};

class CDVDPreScriptMapper {
public:
    static constexpr uint32_t kMaxVTS = 99;

    CDVDPreScriptMapper() = default;
    virtual ~CDVDPreScriptMapper() = default;

    virtual void Init();
    // Collects the pre-scripts of every title set; answers 0.
    virtual uint32_t BuildMap(const DVDCompileProject* dvdObjects, CDVDMapper* mapper);

    // The pre-script of an owner, 0 when it has none. Every title set's list is searched.
    DVDOID FindPreScript(DVDOID objectID) const;
    // Files (vts, owner, pre-script) when preScript is not 0 and vts is a title set the lists
    // hold; answers whether it did.
    bool AddIfPreScript(DVDOID preScript, DVDOID objectID, uint8_t vts);
    uint32_t GetNumEntries() const { return mNumEntries; }
    const std::vector<PreScriptEntry>& GetEntries(uint32_t vts) const;

private:
    const DVDCompileProject* mDVDObjects = nullptr;
    std::array<std::vector<PreScriptEntry>, kMaxVTS> mEntries;
    uint32_t mNumEntries = 0;
};
