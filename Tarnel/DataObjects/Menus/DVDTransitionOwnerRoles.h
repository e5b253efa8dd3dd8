// What a transition asks of the menus, buttons and tracks around it beyond their properties. The
// owner classes take these roles on; a transition finds them among its ancestors with dynamic_cast
// and, where an ancestor lacks the role, goes on as if the answer were "none".
//
// The owner's transition itself is always its child "Transition" and its mode the inspect property
// "TransitionMode", so reading them needs no role.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDObjectID.h"

// A menu (class 36).
class DVDTransitionMenuP {
public:
    virtual ~DVDTransitionMenuP() = default;
    virtual bool isAspectRatio16x9() const = 0;
    virtual DVDResolutionSpecPtr getResolutionSpec() const = 0;
    // The time the menu's motion loops back to (its picture at that time opens a transition).
    virtual uint64_t getMenuLoopPoint() const = 0;
    virtual bool isValidTimeout() const = 0;
    virtual DVDOID getTimeoutTarget() const = 0;
};

// A button (class 7).
class DVDTransitionButtonP {
public:
    virtual ~DVDTransitionButtonP() = default;
    // The jump target; 0 when none is set.
    virtual DVDOID getTarget() const = 0;
};

// A track or slideshow (classes 3, 4), beside DVDClipTrackP.
class DVDTransitionTrackP {
public:
    virtual ~DVDTransitionTrackP() = default;
    // What plays after the last clip; 0 when none is set.
    virtual DVDOID getTrackEndTarget() const = 0;
};
