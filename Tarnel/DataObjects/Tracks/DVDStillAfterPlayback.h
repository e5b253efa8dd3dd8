// The still after playback that tracks, markers and stories carry alike: "WaitAfterPlayback",
// "InfiniteWaitAfterPlayback" (yes/no) and "WaitAfterPlaybackTime" (1 to 254 seconds), read and
// written as change messages from the object to itself, so they are undoable.
#pragma once

#include <cstdint>

class Tarnelobject;

namespace DVDStillAfterPlayback {
// 0 without a wait, 255 for an endless one, else the seconds.
uint8_t stillTime(const Tarnelobject& object);
// Writes the seconds only.
bool setStillTime(Tarnelobject& object, uint8_t seconds);
bool isWait(const Tarnelobject& object);
bool setWait(Tarnelobject& object, bool on);
bool isInfinite(const Tarnelobject& object);
bool setInfinite(Tarnelobject& object, bool on);
} // namespace DVDStillAfterPlayback

// The operations for a class that has the three properties (tracks, markers, stories).
template <class Owner>
class DVDHasStillAfterPlayback {
public:
    uint8_t getStillTime() const { return DVDStillAfterPlayback::stillTime(owner()); }
    bool setStillTime(uint8_t seconds) { return DVDStillAfterPlayback::setStillTime(owner(), seconds); }
    bool isWaitAfterPlayback() const { return DVDStillAfterPlayback::isWait(owner()); }
    bool setWaitAfterPlayback(bool on) { return DVDStillAfterPlayback::setWait(owner(), on); }
    bool isWaitAfterPlaybackInfinite() const { return DVDStillAfterPlayback::isInfinite(owner()); }
    bool setWaitAfterPlaybackInfinite(bool on) { return DVDStillAfterPlayback::setInfinite(owner(), on); }

private:
    Owner& owner() const { return const_cast<Owner&>(static_cast<const Owner&>(*this)); }
};
