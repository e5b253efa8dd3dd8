// The one rule for the transition a still plays over its end: its own, or the one of its track or
// slideshow that it follows, when that is active and has some length. Where the cell marker at a
// slide's transition lies, where the stream puts the transition's first picture (its snap points)
// and what the build renders all go by it.
#pragma once

#include <cstdint>
#include <optional>

class DVDClip;
class DVDTransition;

// None for a clip that is not a still or plays no transition.
DVDTransition* DVDPlayedSlideTransition(const DVDClip* clip);
// Where that transition starts: the clip's end minus the transition's length.
std::optional<uint64_t> DVDPlayedSlideTransitionStart(const DVDClip* clip);
