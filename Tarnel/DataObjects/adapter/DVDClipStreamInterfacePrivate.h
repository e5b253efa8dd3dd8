// The upkeep of a track's subtitle clips under its button-highlight markers. A button-highlight
// marker opens a span up to the next marker in which every subtitle stream of the track holds
// exactly one clip, from the marker over the whole span. The marker folder and the marker call
// the _checkSubTitleHighLight_… operations when a marker is added, deleted, moved or switched to
// button highlight; they trim, delete and stretch clips through the clip and stream adapters, so
// every change is a message that undo sees.
//
//   DVDClipStreamInterfacePrivate upkeep(*project);
//   upkeep._checkSubTitleHighLight_MarkerAdded(markerID, trackID);
//
// Main thread only; nothing runs while undo or redo replays or a project loads (the callers check).
#pragma once

#include "DataObjects/Tools/DVDRangeList.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <optional>

// The project of a marker or marker folder when its subtitle clips are to be kept in shape now:
// none outside a track and while undo or redo replays, a project loads or duplicates (the clips'
// own changes are replayed or copied then).
DVDProject* DVDSubtitleUpkeepProject(const Tarnelobject& object);

class DVDClipStreamInterfacePrivate : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;

    // The ranges of a stream's clips; none for an object that keeps no range list.
    DVDRangeListPtr _getRangeListOfStream_noCopy(DVDOID oid) const;
    // A track's highlight spans; none for an object that keeps none.
    DVDRangeListPtr _getHighLightRangeList_noCopy(DVDOID oid) const;
    // The ranges of the stream's clips that reach into the open span (start, end), in time order.
    DVDRangeListPtr __getClipsOfRangeList(DVDOID stream, uint64_t start, uint64_t end) const;
    // Empties the span in every subtitle stream of the track; leftSide keeps what lies before
    // start, otherwise what lies after end.
    void __deleteAndTrimAllClips(DVDOID track, uint64_t start, uint64_t end, bool leftSide);
    // Leaves one clip over the span in every subtitle stream that has one there; without inclLeft
    // a clip that began before start keeps only its part before start.
    void __expandAndTrimAllClips(DVDOID track, uint64_t start, uint64_t end, bool inclLeft);
    // The same over the span of a button-highlight marker.
    void __expandAndTrimAllClips(DVDOID track, DVDOID afterMarker);

    void _checkSubTitleHighLight_MarkerStatusChanged(DVDOID marker, bool highLight);
    void _checkSubTitleHighLight_MarkerAdded(DVDOID marker, DVDOID track);
    // index: the place the deleted marker had; position is not used.
    void _checkSubTitleHighLight_MarkerDeleted(uint32_t index, DVDOID track, uint64_t position);
    void _checkSubTitleHighLight_MarkerMoved(DVDOID marker, uint32_t oldIndex, DVDOID track, uint64_t from);

private:
    // While a marker's change runs the clips' changes join its undo step.
    class MarkerChange {
    public:
        explicit MarkerChange(DVDClipStreamInterfacePrivate& upkeep) : m_upkeep(upkeep), m_was(upkeep.m_inMarkerChange)
        {
            upkeep.m_inMarkerChange = true;
        }
        ~MarkerChange() { m_upkeep.m_inMarkerChange = m_was; }
        MarkerChange(const MarkerChange&) = delete;
        MarkerChange& operator=(const MarkerChange&) = delete;

    private:
        DVDClipStreamInterfacePrivate& m_upkeep;
        bool m_was;
    };

    void placeClip(DVDOID clip, uint64_t start, std::optional<uint64_t> offset, uint64_t duration);
    void trimEnd(DVDOID clip, uint64_t end);
    void trimStart(DVDOID clip, uint64_t start);
    // The clip of the range is deleted when it ends at or before end, else starts at end.
    void deleteOrCutBefore(DVDOID stream, const DVDRangeList& ranges, uint32_t index, uint64_t end);
    // The subtitle streams of the track that hold clips (the walk stops at the first missing one).
    std::vector<DVDOID> subtitleStreamsWithClips(DVDOID track) const;

    bool m_inMarkerChange = false;
};
