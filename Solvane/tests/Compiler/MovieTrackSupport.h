// Placing a movie the way the window does: a new track of its own, the movie's sound on its first audio
// row. Shared by the tests and the benches that build such a project (no test framework here).
#pragma once

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"

#include <QString>

namespace CompilerTest {

inline void endTurn()
{
    Platform::EndOfTurnQueue::instance().drain();
}

// A new track of the disc named `name` whose streams the video asset fills (its sound too, where it
// has some); the track's id.
inline DVDOID newMovieTrack(DVDProject& project, const QString& name, DVDOID video)
{
    DVDDiskInterface disc(project);
    DVDTrackInterface tracks(project);
    const DVDOID track = disc.createTrack();
    tracks.createEmptyStreamsForTrack(track);
    disc.addCreatedTrack(track, ~0u);
    if (!name.isEmpty())
        tracks.setTrackName(track, name);
    tracks.PopulateTrackWithVideoAsset(track, video, true, false);
    endTurn();
    return track;
}

// A movie file imported as its movie and sound assets, both parsed, on a new track of its own; its sound
// goes on the track's first audio row when placing the movie gave the row none.
struct PlacedMovie {
    DVDOID video = 0;
    DVDOID sound = 0;
    DVDOID track = 0;
};
inline PlacedMovie placeMovieOnNewTrack(DVDProject& project, const QString& path)
{
    PlacedMovie m;
    DVDAssetFolderInterface(project).newAssetInMainFolder(path, &m.video, &m.sound, 0, 0, false);
    for (const DVDOID id : {m.video, m.sound})
        if (auto* parsed = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(id)))
            for (int i = 0; i < 4 && parsed->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
                parsed->doParse();
    endTurn();
    m.track = newMovieTrack(project, QString(), m.video);
    DVDTrackInterface tracks(project);
    if (!isValidOID(tracks.getTrackFirstAudioAsset(m.track)) && isValidOID(m.sound)) {
        DVDStreamInterface(project).newStreamClipAt(tracks.getTrackAudioStreamID(m.track, 0), m.sound, 0);
        endTurn();
    }
    return m;
}

} // namespace CompilerTest
