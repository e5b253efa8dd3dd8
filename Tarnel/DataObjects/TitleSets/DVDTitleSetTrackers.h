// Trackers of menus (and tracks) that serve the title sets.
//
// DVDPropertyTracker_VideoTitleSet (every menu) watches the display mode, the background assets and
// the resolution: when a change makes a menu that is locked to its title set incompatible with the
// set, it asks the author (DVDVideoTitleSetQuestions); a cancel sets the old value back through an
// ordinary change message (so the restore is undoable and broadcast), an update resets the set's
// values from the menu, an unlock unlocks the menu. It posts "VTSMenuPropertyChangeNotification"
// after each such change and after changes of "MotionDuration" and "VTSItemLocked".
//
// DVDPropertyTracker_Resolution (menus and tracks): a resolution that cannot be shown as 4:3 moves a
// "4:3" display mode to "16:9 Letterbox".
#pragma once

#include "DataObjects/DVDPropertyTracker.h"

class DVDPropertyTracker_VideoTitleSet : public DVDPropertyTracker {
public:
    static constexpr int32_t kDisplayModeNr = 53;
    static constexpr int32_t kMotionDurationNr = 184;
    static constexpr int32_t kFirstAssetNr = 398;
    static constexpr int32_t kLastAssetNr = 413;
    static constexpr int32_t kResolutionNr = 555;
    static constexpr int32_t kLockedNr = 561;

    using DVDPropertyTracker::DVDPropertyTracker;
    void propertyWillChange(DVDProperty* property) override;
    void propertyDidChange(DVDProperty* property) override;

private:
    static bool isWatched(int32_t nr);
    void post(int32_t nr) const;

    uint64_t _oldValue = 0;
};

class DVDPropertyTracker_Resolution : public DVDPropertyTracker {
public:
    using DVDPropertyTracker::DVDPropertyTracker;
    void propertyDidChange(DVDProperty* property) override;
};
