// The alert that tells the author a preview could not start playing: its decoding could not be
// started (most often the system had no thread or memory to give). The viewer, the simulator and the
// menu editor show it where they would otherwise wait for frames that never come.
#pragma once

class QString;

void VEZIShowPlaybackStartFailure();
// The alert's texts, for tests.
QString VEZIPlaybackStartFailureTitle();
QString VEZIPlaybackStartFailureMessage();
