// Which track, slideshow or menu shows an object, decided by the object's class: a button or a
// transition belongs to the menu (else the slideshow, else the track) above it, an audio stream or
// clip to its track (else slideshow, else menu), video and subtitle streams, markers and clips to
// their track or slideshow, stories and subtitle clips to their track; anything else to nothing.
//
//   DVDVisualInterface visual(*project);
//   const DVDOID owner = visual.visualObjectIDFor(buttonID);
//   const int32_t aspect = visual.getAspectRatio(owner);
#pragma once

#include "DataObjects/adapter/DVDDiskInterface.h"

class DVDVisualInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;

    // 0 for an invalid id, a class outside the table or an object outside any owner of its kinds.
    DVDOID visualObjectIDFor(DVDOID oid) const;
    // The display aspect of a track, slideshow or menu (the renderers' codes); 0 for anything else,
    // after an assertion when the object exists.
    int32_t getAspectRatio(DVDOID oid) const;
};
