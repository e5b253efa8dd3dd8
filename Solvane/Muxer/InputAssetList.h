// The multiplexer's register of attached video inputs: each input is filed under its angle (0-8)
// and its start time; when multiplexing starts the list names the angles of the program: angle 0
// and every following angle up to the first one without input, each with its earliest input.
#pragma once

#include "Muxer/MuxerDefs.h"

#include <cstdint>
#include <deque>
#include <map>

class DVDAsset;

struct TRACK_INPUT_DESC {
    uint16_t trackID = 0;           // angle 0-8
    uint64_t startSCR = 0;          // 27 MHz; the key under which the input is filed
    uint64_t relStartOffsetSCR = 0; // must be 0
    uint64_t endSCR = 0;            // 27 MHz; 0x7FFFFFFFFFFFFFFF: to the asset's end
    uint32_t words[4] = {0, 0, 0, 0};
    DVDAsset* pAsset = nullptr;     // not retained
};

class CInputAssetList {
public:
    CInputAssetList() = default;
    virtual ~CInputAssetList();
    CInputAssetList(const CInputAssetList&) = delete;
    CInputAssetList& operator=(const CInputAssetList&) = delete;

    // 0; EOF_ERR for an angle above 8 (nothing filed); throws MUXER_INTERNAL_ERROR for a nonzero
    // relative start offset. An input whose angle already holds one at the same start is dropped.
    int32_t Add(DVDAsset* asset, uint64_t startSCR, uint64_t nRelStartOffsetSCR, uint64_t endSCR, uint16_t trackID);
    // Files a copy of the record, with the same checks (a null record is refused with EOF_ERR).
    int32_t Add(const TRACK_INPUT_DESC* pDesc);

    void UpdateNumAnglesInCurrProgram();
    uint16_t GetNumAnglesInCurrProgram();
    DVDAsset* GetCurrVideoInputAsset(uint16_t nTrackID);
    // All ones when the angle is not in the current program.
    uint64_t GetStartSCR(uint16_t nTrackID) const;
    const TRACK_INPUT_DESC* GetAngleVideoDesc(uint16_t nTrackID) const;
    bool IsInputFileReplaced(uint16_t nTrackID) const;

protected:
    // For a copy of the list under another name: the source name and the texts of its track checks
    // (argument form, record form) as the assertion log shows them.
    struct CheckNames {
        const char* sourceName;
        const char* trackCheck;
        const char* descTrackCheck;
    };
    explicit CInputAssetList(const CheckNames& names) : m_Names(names) {}

private:
    bool FileDesc(TRACK_INPUT_DESC* desc);
    bool IsAngleInProgram(uint16_t nTrackID) const;

    std::map<uint64_t, TRACK_INPUT_DESC*> m_InputMaps[MAX_NUM_ANGLES];
    bool m_bCurrProgramReady = false;
    std::deque<TRACK_INPUT_DESC*> m_AngleDQForCurrCell;
    bool m_bInputFileReplaced[MAX_NUM_ANGLES] = {};
    CheckNames m_Names{"InputAssetList", "nTrackID < MAX_NUM_ANGLES", "pDesc->trackID < MAX_NUM_ANGLES"};
};
