// Drops that make tracks. makeMultipleTracks makes one new track at the end of the disc per
// dragged video (with its audio) or audio item, stopping at the first item that fails: tracks made
// so far stay. Dropped files are imported first, at the end of the turn (order 500 of the
// end-of-turn queue). The disc standard's limit of tracks, stories and slideshows together holds:
// at the limit nothing happens; near it the author may go on with as many as fit.
#pragma once

#include "VEZIDragNDropManager.h"

class VEZITrackDropTargetManager : public VEZIDragNDropManager {
public:
    // Target 0: no track yet (a drop then makes one).
    static std::shared_ptr<VEZITrackDropTargetManager> trackDropTargetManagerWithTargetOID(DVDOID target,
                                                                                           VEZIProject& project);
    static constexpr int kDelayedMakeOrder = 500;

    // True when the tracks were made, or when dropped files are to be made into tracks later.
    bool makeMultipleTracks(const QMimeData& drag);
    bool createTrackFromProjectItem(const VEZIProjectItem& item);

protected:
    using VEZIDragNDropManager::VEZIDragNDropManager;
    // The too-many-tracks question: true for Continue.
    virtual bool _runTooManyTracksAlertPanel();

private:
    void _performDelayedMakeMultipleTracks();
    bool _makeMultipleTracks();
    // A new, empty track appended to the disc's tracks; its id (invalid after a failure, shown).
    DVDOID _dropMakesNewTrack();
    bool _dropAddsVideoAssetOID(DVDOID video, DVDOID audio, bool clearStream);
    // The clip takes the asset's name, its stream is selected; for a video clip the track gets the
    // asset's markers while it has fewer than two, and its first video stream's first clip names it.
    void takeNewClip(DVDOID stream, DVDOID clip, DVDOID asset, bool video);
};
