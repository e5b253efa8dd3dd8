// The menu transitions of a project, by title set: every button (or menu time-out) whose transition
// plays becomes one entry, and so one transition PGC per disc language in the title set's menu
// domain; every distinct transition video of the title set (by content checksum) becomes one VOB
// entry, and so one VOB in VTS_nn_0.VOB that all entries showing that video share.
//
//     CDVDMenuTransitionMapper transitions;
//     transitions.BuildMap(project, &mapper);
//     const int32_t k = transitions.FindEntryIndexByObjectID(buttonID, vts); // -1: no transition
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <cstdint>
#include <vector>

class CDVDMapper;
class DVDCompileProject;

struct MenuTransitionEntry {
    static constexpr uint32_t kMaxLanguages = 16;
    DVDOID transitionID = 0;
    // The button, or the menu for a time-out transition.
    DVDOID sourceID = 0;
    uint64_t checkSum[kMaxLanguages] = {};
    // Index of the title set's MenuTransitionVOBEntry that holds the video in each language.
    uint16_t vobEntryIndex[kMaxLanguages] = {};
};

struct MenuTransitionVOBEntry {
    uint64_t checkSum = 0;
    // The transition that first brought this checksum, and in which language.
    DVDOID transitionID = 0;
    uint8_t languageIndex = 0;
    // Set when the VOB is multiplexed: the title set's menu VOB counter before this VOB (the VOB's
    // id is vobIndex + 1) and where it lies in the title set's menu VOBU table.
    uint16_t vobIndex = 0;
    uint16_t reserved = 0;
    uint64_t startSCR = 0;
    uint64_t endSCR = 0;
};

class CDVDMenuTransitionMapper {
public:
    static constexpr uint32_t kMaxVTS = 99;
    static constexpr uint32_t COMP_TRANSITION_ERR = 0xC1030029u;

    CDVDMenuTransitionMapper() = default;
    virtual ~CDVDMenuTransitionMapper() = default;
    CDVDMenuTransitionMapper(const CDVDMenuTransitionMapper&) = delete;
    CDVDMenuTransitionMapper& operator=(const CDVDMenuTransitionMapper&) = delete;

    // Forgets the project.
    virtual void Init();
    // Empties every list.
    void Clear();
    // Rebuilds every list from the project's menus in the mapper's sorted menu order; 0, or, when
    // the mapper refuses what its tables cannot hold, COMP_TRANSITION_ERR for a transition in a
    // language past the 16th or in a title set past the 99th.
    virtual uint32_t BuildMap(const DVDCompileProject* dvdObjects, const CDVDMapper* mapper);

    // Whether BuildMap refuses a transition its tables cannot hold (the HD DVD build) or leaves it
    // out (the DVD-Video build, whose later languages show the 16th's video).
    void SetRefuseBeyondTables(bool refuse) { mRefuseBeyondTables = refuse; }
    bool RefusesBeyondTables() const { return mRefuseBeyondTables; }

    // Adds one transition of source (a button or a menu) in a language to title set vts; 1, or 0
    // (nothing added) for a language index past 15 or a title set past 98.
    uint32_t AddTransition(DVDOID transition, uint8_t languageIndex, uint32_t vts, DVDOID source);
    // The index of title set vts's entry for the source, -1 when none (and for the id 0).
    int32_t FindEntryIndexByObjectID(DVDOID source, uint32_t vts) const;
    // The index of title set vts's first entry of that transition, -1 when none (and for the id 0).
    int32_t FindMenuTransition(DVDOID transition, uint32_t vts) const;
    // The index of title set vts's VOB entry with that checksum, -1 when none.
    int32_t FindMenuTransitionByChecksum(uint64_t checkSum, uint32_t vts) const;

    const std::vector<MenuTransitionEntry>& GetEntries(uint32_t vts) const;
    const std::vector<MenuTransitionVOBEntry>& GetVOBEntries(uint32_t vts) const;
    std::vector<MenuTransitionVOBEntry>& GetVOBEntries(uint32_t vts);
    uint32_t GetNumEntries(uint32_t vts) const { return uint32_t(GetEntries(vts).size()); }
    uint32_t GetNumVOBEntries(uint32_t vts) const { return uint32_t(GetVOBEntries(vts).size()); }

private:
    const DVDCompileProject* mDVDObjects = nullptr;
    bool mRefuseBeyondTables = false;
    std::vector<MenuTransitionEntry> mEntries[kMaxVTS];
    std::vector<MenuTransitionVOBEntry> mVOBEntries[kMaxVTS];
};
