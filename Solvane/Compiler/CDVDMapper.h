// The numbering of a project for the compiler: title sets in order, the track each one plays (its
// title) and its menus in their sorted order. This is the part of the mapper that the build's
// limits and progress need; command sequences, PGCs, cells and jump targets come with the rest of
// the mapper.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <cstdint>
#include <vector>

class DVDCompileProject;

class CDVDMapper {
public:
    CDVDMapper() = default;
    virtual ~CDVDMapper() = default;

    // Numbers the project's title sets. Returns 0 (a status code).
    uint32_t BuildMap(const DVDCompileProject* project, uint8_t forCompile, uint8_t forSimulator);
    void Reset();

    uint32_t GetNumVTS() const { return uint32_t(mTitleSets.size()); }
    // Titles of the whole disc: one per track of every title set.
    uint32_t GetNumTitles() const;
    uint32_t GetNumMenus() const;
    // The title set's track (the first one), 0 when it has none.
    DVDOID GetTrackIDForVTS(uint32_t vts) const;
    uint32_t GetNumVTSTracks(uint32_t vts) const;
    uint32_t GetNumVTSMenus(uint32_t vts) const;
    DVDOID GetSortedMenuID(uint32_t vts, uint32_t index) const;
    uint32_t GetNumVTSCmdSeqs(uint32_t vts) const;

private:
    struct TitleSet {
        std::vector<DVDOID> tracks;
        std::vector<DVDOID> menus;
        uint32_t commandSequences = 0;
    };
    std::vector<TitleSet> mTitleSets;
};
