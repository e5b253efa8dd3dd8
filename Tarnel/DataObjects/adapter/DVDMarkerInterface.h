// Markers by id, for the track and slideshow editors, the inspectors and the compilers: position,
// kind (chapter, cell, button highlight), still and wait, targets, web link, copy protection, user
// operations and the marker's buttons. The still-and-wait operations serve any object that has a
// still after playback (markers, stories and tracks).
//
//   DVDMarkerInterface markers(*project);
//   markers.setMarkerPos(markerID, 12 * markers.getDVDTimePerSecond());
//   if (!markers.setMarkerChapter(markerID, true)) { /* the error context says why */ }
//
// Every change is a message (undoable, announced). A first id that names no marker answers 0,
// false or none and changes nothing; an object of another class is reported as a failed assertion
// first. Refusals of the model (a 100th chapter, clearing a chapter a story names) answer false and
// record one error in the thread's error context. Main thread only.
#pragma once

#include "DataObjects/adapter/DVDDiskInterface.h"

#include <QRectF>
#include <vector>

class DVDMarker;

class DVDMarkerInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;

    QString getMarkerName(DVDOID marker) const;
    void setMarkerName(DVDOID marker, const QString& name);
    uint64_t getMarkerPos(DVDOID marker) const;
    // Ignored outside a marker folder, and for a track's first marker unless the time is 0.
    void setMarkerPos(DVDOID marker, uint64_t pos);
    bool getMarkerAccessibility(DVDOID marker) const;
    void setMarkerAccessibility(DVDOID marker, bool flag);
    bool isMarkerVobuStill(DVDOID marker) const;
    void setMarkerVobuStill(DVDOID marker, bool flag);

    // ---- Still and wait of a marker, a story or a track ----
    uint8_t getMarkerStillTime(DVDOID oid) const;
    void setMarkerStillTime(DVDOID oid, uint8_t stillTime);
    bool isMarkerWaitAfterPlayback(DVDOID oid) const;
    void setMarkerWaitAfterPlayback(DVDOID oid, bool wait);
    bool isMarkerWaitAfterPlaybackInfinite(DVDOID oid) const;
    void setMarkerWaitAfterPlaybackInfinite(DVDOID oid, bool waitInfinite);

    // ---- Targets ----
    DVDOID getMarkerDefaultButton(DVDOID marker) const;
    void setMarkerDefaultButton(DVDOID marker, DVDOID def);
    DVDOID getMarkerEndTarget(DVDOID marker) const;
    void setMarkerEndTarget(DVDOID marker, DVDOID target);
    DVDOID getMarkerMenuKeyTarget(DVDOID marker) const;
    void setMarkerMenuKeyTarget(DVDOID marker, DVDOID target);

    // ---- Kind (bit 0 chapter, 1 cell, 2 button highlight) ----
    std::shared_ptr<DVDBitset> getMarkerType(DVDOID marker) const;
    void setMarkerType(DVDOID marker, const std::shared_ptr<DVDBitset>& type);
    bool isMarkerChapter(DVDOID marker) const;
    bool isMarkerCell(DVDOID marker) const;
    bool isMarkerButtonHighlight(DVDOID marker) const;
    bool isMarkerLayerBreak(DVDOID marker) const;
    bool setMarkerChapter(DVDOID marker, bool value);
    bool setMarkerCell(DVDOID marker, bool value);
    bool setMarkerButtonHighlight(DVDOID marker, bool value);
    bool toggleMarkerChapter(DVDOID marker);
    bool toggleMarkerCell(DVDOID marker);
    bool toggleMarkerButtonHighlight(DVDOID marker);

    // ---- Web link, protection, user operations ----
    QString getMarkerAccessName(DVDOID marker) const;
    void setMarkerAccessName(DVDOID marker, const QString& name);
    QString getMarkerAccessURL(DVDOID marker) const;
    void setMarkerAccessURL(DVDOID marker, const QString& name);
    bool getMarkerAccessEnabled(DVDOID marker) const;
    void setMarkerAccessEnabled(DVDOID marker, bool value);
    int32_t getMarkerMacrovisionLevel(DVDOID marker) const;
    void setMarkerMacrovisionLevel(DVDOID marker, int32_t level);
    int32_t getActualMarkerMacrovisionLevel(DVDOID marker) const;
    bool isMarkerUserOperationsSameAsTrack(DVDOID marker) const;
    void setMarkerUserOperationsSameAsTrack(DVDOID marker, bool set);
    std::shared_ptr<DVDBitset> getMarkerUOPs(DVDOID marker) const;
    void setMarkerUOPs(DVDOID marker, const std::shared_ptr<DVDBitset>& uops);

    // ---- Buttons ----
    int8_t getMarkerNumPadEnabledButtons(DVDOID marker) const;
    void setMarkerNumPadEnabledButtons(DVDOID marker, int8_t numButtons);
    uint8_t getMarkerButtonOffset(DVDOID marker) const;
    void setMarkerButtonOffset(DVDOID marker, uint8_t buttonOffset);
    DVDOID newMarkerButton(DVDOID marker, int32_t index);
    DVDOID createMarkerButton(DVDOID marker);
    void addCreatedMarkerButton(DVDOID marker, DVDOID button, int32_t index);
    bool deleteMarkerButton(DVDOID marker, DVDOID buttonID);
    uint32_t getNumMarkerButtons(DVDOID marker) const;
    DVDOID getMarkerButtonID(DVDOID marker, uint32_t button) const;
    int32_t getMarkerButtonIndex(DVDOID marker, DVDOID button) const;
    DVDOID getMarkerButtonFolderID(DVDOID marker) const;
    DVDOID getMarkerHighlightInfoID(DVDOID marker) const;
    std::vector<DVDOID> getListOfSelectedMarkerButtons(DVDOID marker) const;
    // False unless the marker is a button highlight and the button exists.
    bool getMarkerButtonHighlightInfo(DVDOID marker, uint32_t buttonIndex, bool getActionColor, uint32_t* colorInfo,
                                      QRectF* rect) const;
    void autoAssignMarkerButtonNavigation(DVDOID marker, int32_t horzPattern, int32_t vertPattern);
    void allignMarkerButtonLeft(DVDOID marker, DVDOID relativToButton);
    void allignMarkerButtonRight(DVDOID marker, DVDOID relativToButton);
    void allignMarkerButtonTop(DVDOID marker, DVDOID relativToButton);
    void allignMarkerButtonBottom(DVDOID marker, DVDOID relativToButton);
    void allignMarkerButtonVerticalCenter(DVDOID marker, DVDOID relativToButton);
    void allignMarkerButtonHorizontalCenter(DVDOID marker, DVDOID relativToButton);
    void resizeMarkerButtonEqual(DVDOID marker, DVDOID relativToButton);
    void spaceEquallyMarkerButtonHorizontal(DVDOID marker);
    void spaceEquallyMarkerButtonVertical(DVDOID marker);

    // ---- Marker utility ----
    // Deletes a marker button knowing only its id (its folder's parent is the marker).
    bool deleteMarkerButton(DVDOID buttonID);

protected:
    DVDMarker* markerObj(DVDOID marker) const;
};
