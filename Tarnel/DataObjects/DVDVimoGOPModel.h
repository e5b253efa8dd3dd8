// DVDVimoGOPModel: the stream that the encoder will write for a movie, described before it exists.
// The encoder writes closed GOPs of 15 pictures (NTSC) or 12 (PAL), a reference picture every third
// picture, and starts a new GOP at every chapter marker. Frames are cut into segments at the markers;
// a segment whose length is not a whole number of GOPs ends in two GOPs that share the remainder
// (the first one gets the larger half), so no GOP is ever shorter than half a GOP.
//
// Access-unit ids count frames in decode order from 0, GOP ids count GOPs from 1, times are 27 MHz
// ticks; frame e of the movie is shown at (e + 3) × T.
//
// A film on an NTSC disc is coded one picture for each film frame with 3:2 soft pulldown (see
// Vimo2MPEGBridge): its model counts the film's pictures, in GOPs of 12 at 29.97 (30 fields, never more
// than a disc's 36 with the repeated ones) or 6 at 59.94 progressive (15 frames, as the disc's own
// GOPs), each lasting the cadence's average of two and a half fields (or frames), and a marker starts
// a GOP at the film frame whose first field (or frame) the cadence shows nearest its time.
#pragma once

#include "DataObjects/AccessUnit.h"

#include <cstdint>
#include <vector>

class DVDVimoGOPModel {
public:
    // ntsc: GOPs of 15 pictures, else 12; frameTime: ticks per frame (900900, 1080000).
    DVDVimoGOPModel(uint64_t totalFrames, bool ntsc, uint64_t frameTime);
    // The stream of a film of `pictures` frames coded at its cadence on a disc of the frame time (900900
    // at 29.97, 450450 at 59.94) in GOPs of gopPictures (12 at most).
    static DVDVimoGOPModel film(uint64_t pictures, uint64_t discFrameTime, uint16_t gopPictures = 12);

    // Places the markers (their movie times in ticks, in order) on GOP starts.
    void setMarkerTimes(const std::vector<uint64_t>& markerTimes);
    const std::vector<uint64_t>& markerAUIDs() const { return m_MarkerAUIDs; }
    const std::vector<uint64_t>& markerGOPIDs() const { return m_MarkerGOPIDs; }
    void setBitRate(uint64_t bitRate) { m_BitRate = bitRate; }

    uint64_t totalFrames() const { return m_TotalFrames; }
    uint64_t frameTime() const { return m_FrameTime; }
    uint16_t gopLength() const { return m_GopLength; }
    // 15-picture GOPs (an NTSC disc's stream at the disc's rate), else 12.
    bool isNTSC() const { return m_NTSC; }
    bool isFilm() const { return m_Film; }

    // The id counted from the start of the unit's GOP layout (its decode position is the value mod
    // the GOP length), with the size of the unit's GOP and the GOP id the value's GOP count adds to.
    uint64_t differentialAUID(uint64_t auID, uint16_t* currentGopSize, uint64_t* baseGOPID) const;
    // Fills the descriptor of a unit (fields the model does not know are left as they were).
    void describe(uint64_t auID, _VideoAccessUnitDescriptor* desc) const;
    // The unit shown at the movie time (beyond the end: the last one shown).
    uint64_t closestAUID(uint64_t time) const;
    // The first unit of a GOP.
    uint64_t firstAUIDOfGOP(uint64_t gopID) const;
    uint64_t gopCount() const;

    // Picture type (1 I, 2 P, 3 B) of a differential id in GOPs of the length; *position receives its
    // decode position.
    static int32_t frameTypeFromAUID(uint64_t differentialID, uint16_t gopLength, uint16_t* position);
    // Temporal reference of a decode position in a GOP of the given size.
    static uint16_t temporalReference(uint16_t position, bool ntsc, uint16_t gopSize);
    // Decode position of a display position in a GOP of the given size.
    static uint16_t decodePosition(uint16_t displayPosition, bool ntsc, uint16_t gopSize);

private:
    struct Span {
        uint64_t first = 0;   // the marker's unit (0 before any marker)
        uint64_t gopID = 1;   // its GOP id
        uint64_t end = 0;     // the next marker's unit, or the total
    };
    // The markers' segment holding the value, the value compared with keys (ids, GOP ids or times,
    // one per marker); *markerTime receives the segment's marker time.
    Span spanOf(const std::vector<uint64_t>& keys, uint64_t value, uint64_t* markerTime = nullptr) const;

    uint64_t m_TotalFrames;
    uint64_t m_FrameTime;
    uint64_t m_StartDelay; // the stream's first presentation time: three frames of the disc
    uint64_t m_BitRate = 0;
    uint16_t m_GopLength;
    bool m_NTSC;
    bool m_Film = false;
    std::vector<uint64_t> m_MarkerTimes;
    std::vector<uint64_t> m_MarkerAUIDs;
    std::vector<uint64_t> m_MarkerGOPIDs;
};
