// The HD copy multiplexer's register of attached video inputs. It files and picks inputs exactly as
// the DVD-Video multiplexer's list does (angle 0 and each following angle up to the first without
// input, each with its earliest input), so it is that list under the HD names: only the names its
// failed checks report differ.
#pragma once

#include "Muxer/InputAssetList.h"

constexpr uint16_t HD_MAX_NUM_ANGLES = MAX_NUM_ANGLES;

// One video input: the track (angle), its start, relative start offset (must be 0) and stop times
// (27 MHz), four further words that the list copies but never reads, and the asset (pAsset).
using HD_TRACK_INPUT_DESC = TRACK_INPUT_DESC;

class CHDInputAssetList : public CInputAssetList {
public:
    CHDInputAssetList()
        : CInputAssetList(CheckNames{"HDMuxer/HDInputAssetList", "nTrackID < HD_MAX_NUM_ANGLES",
                                     "pDesc->trackID < HD_MAX_NUM_ANGLES"})
    {
    }
};
