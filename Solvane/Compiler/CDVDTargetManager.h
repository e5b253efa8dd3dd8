// The jump targets that need a program chain of their own in the video manager menu: the end
// actions of chapters, story entries and titles, and the targets of buttons shown during a movie.
// Equal targets share one PGC; a target's offset is its position in the list.
#pragma once

#include <cstdint>
#include <vector>

class CDVDTargetManager {
public:
    struct Target {
        uint16_t type = 0;          // 0 an end target, 1 the target of a button shown in a movie
        uint16_t title = 0;         // global title index of the title it belongs to
        uint16_t kind = 0;
        uint16_t number = 0;
        uint16_t element = 0;
        uint16_t systemSetting = 0; // a button's DVDStreamSettingWord, set by the target's PGC; 0 for end targets
        uint16_t offset = 0;
    };

    // Answers the target's offset; a title target pointing at its own title needs no PGC (0).
    uint16_t AddTarget(uint16_t type, uint16_t title, uint16_t kind, uint16_t number, uint16_t element,
                       uint16_t systemSetting);
    // The offset of the first equal target (title not compared), 0 when none.
    uint16_t GetTargetPGCOffset(uint16_t title, uint16_t kind, uint16_t number, uint16_t element,
                                uint16_t systemSetting) const;
    uint16_t GetNumTargetPGCs() const { return uint16_t(mNumEndTargets + mNumButtonTargets); }
    uint16_t GetNumEndTargets() const { return mNumEndTargets; }
    uint16_t GetNumButtonTargets() const { return mNumButtonTargets; }
    // The target at that offset, null beyond the last.
    const Target* GetTarget(uint16_t offset) const { return offset < mTargets.size() ? &mTargets[offset] : nullptr; }
    void Reset();

private:
    std::vector<Target> mTargets;
    uint16_t mNumEndTargets = 0;
    uint16_t mNumButtonTargets = 0;
    uint16_t mNextOffset = 0;
};
