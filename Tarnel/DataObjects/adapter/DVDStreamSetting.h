// Stream settings: the audio stream, the subpicture stream with its display switch and the angle
// that a button, a script command or the disc's first play selects when it runs, each either set
// or left as the player has it; and the packed forms in which such a setting travels from the
// model to a SetSTN command. Whoever packs or unpacks a form does it through these conversions, so
// that a form is always read in the layout it was written in.
//
//   const DVDStreamSelection s = DVDStreamSelection::fromModel(3, 2, true, 0); // audio 2, subtitle 1 shown
//   DVDStreamSettingWord::of(s).bits();   // 0x60A1
//   DVDStreamSetting32::of(s).bits();     // 0xC182
//   s.audioByte(), s.subpictureByte(), s.angleByte(); // 0x82, 0xC1, 0x00: the SetSTN's operands
#pragma once

#include <cstdint>

// The selection, numbered as the player's registers count: audio stream 0-7, subpicture stream
// 0-31, angle 1-9.
struct DVDStreamSelection {
    bool setAudio = false;
    uint8_t audio = 0;
    bool setSubpicture = false;
    uint8_t subpicture = 0;
    bool display = false; // meaningful only with setSubpicture
    bool setAngle = false;
    uint8_t angle = 0;

    // From the model's settings of a button or of the disc: 0 leaves a stream as it is, n selects
    // audio or subtitle stream n − 1 and angle n.
    static constexpr DVDStreamSelection fromModel(uint32_t audio, uint32_t subtitle, bool display, uint32_t angle)
    {
        DVDStreamSelection s;
        if (audio != 0) {
            s.setAudio = true;
            s.audio = uint8_t((audio - 1) & 0x07);
        }
        if (subtitle != 0) {
            s.setSubpicture = true;
            s.subpicture = uint8_t((subtitle - 1) & 0x1F);
            s.display = display;
        }
        if (angle != 0) {
            s.setAngle = true;
            s.angle = uint8_t(angle & 0x0F);
        }
        return s;
    }
    // The model's numbers back (0 for a stream that is not set).
    constexpr uint16_t modelAudio() const { return setAudio ? uint16_t(audio + 1) : 0; }
    constexpr uint16_t modelSubtitle() const { return setSubpicture ? uint16_t(subpicture + 1) : 0; }
    constexpr uint16_t modelAngle() const { return setAngle ? uint16_t(angle) : 0; }

    constexpr bool empty() const { return !setAudio && !setSubpicture && !setAngle; }

    // The three operands of an immediate SetSTN (command bytes 3, 4 and 5): 0x80 marks a stream
    // that is set; the subpicture's 0x40 switches its display on.
    constexpr uint8_t audioByte() const { return setAudio ? uint8_t(0x80 | (audio & 0x07)) : 0; }
    constexpr uint8_t subpictureByte() const
    {
        return setSubpicture ? uint8_t(0x80 | (display ? 0x40 : 0) | (subpicture & 0x1F)) : 0;
    }
    constexpr uint8_t angleByte() const { return setAngle ? uint8_t(0x80 | (angle & 0x0F)) : 0; }

    // A stream that is not set compares equal whatever its number says.
    constexpr bool operator==(const DVDStreamSelection& o) const
    {
        return setAudio == o.setAudio && (!setAudio || audio == o.audio) && setSubpicture == o.setSubpicture &&
               (!setSubpicture || (subpicture == o.subpicture && display == o.display)) && setAngle == o.setAngle &&
               (!setAngle || angle == o.angle);
    }
};

// The 16-bit stream-setting word of a button and of the disc's first play, the form the compiler's
// jumps carry: subpicture stream in bits 0-4 with its display in bit 5, audio stream in bits 6-8,
// angle − 1 in bits 9-12; bits 13, 14 and 15 say that subpicture, audio and angle are set. 0 sets
// nothing.
class DVDStreamSettingWord {
public:
    constexpr DVDStreamSettingWord() = default;
    constexpr explicit DVDStreamSettingWord(uint16_t bits)
        : mBits(bits)
    {
    }
    static constexpr DVDStreamSettingWord of(const DVDStreamSelection& s)
    {
        uint32_t w = 0;
        if (s.setSubpicture)
            w |= 0x2000u | (s.display ? 0x20u : 0u) | (s.subpicture & 0x1Fu);
        if (s.setAudio)
            w |= 0x4000u | (uint32_t(s.audio & 0x07) << 6);
        if (s.setAngle)
            w |= 0x8000u | (uint32_t((s.angle - 1) & 0x0F) << 9);
        return DVDStreamSettingWord(uint16_t(w));
    }
    constexpr uint16_t bits() const { return mBits; }
    constexpr DVDStreamSelection selection() const
    {
        DVDStreamSelection s;
        s.setSubpicture = (mBits & 0x2000) != 0;
        s.subpicture = s.setSubpicture ? uint8_t(mBits & 0x1F) : 0;
        s.display = s.setSubpicture && (mBits & 0x20) != 0;
        s.setAudio = (mBits & 0x4000) != 0;
        s.audio = s.setAudio ? uint8_t((mBits >> 6) & 0x07) : 0;
        s.setAngle = (mBits & 0x8000) != 0;
        s.angle = s.setAngle ? uint8_t(((mBits >> 9) & 0x0F) + 1) : 0;
        return s;
    }
    constexpr explicit operator bool() const { return mBits != 0; }
    constexpr bool operator==(const DVDStreamSettingWord&) const = default;

private:
    uint16_t mBits = 0;
};

// The 32-bit form of a button's settings: the audio byte in bits 0-7, the subtitle byte in bits
// 8-15, the angle byte in bits 16-23. In each byte 0x80 says the stream is set and the low bits
// carry the audio or subpicture stream, or the angle − 1; the subtitle byte's 0x40 is its display.
// The adapter answers it to whoever asks; the compiler works with the 16-bit word.
class DVDStreamSetting32 {
public:
    constexpr DVDStreamSetting32() = default;
    constexpr explicit DVDStreamSetting32(uint32_t bits)
        : mBits(bits)
    {
    }
    static constexpr DVDStreamSetting32 of(const DVDStreamSelection& s)
    {
        uint32_t w = 0;
        if (s.setAudio)
            w |= 0x80u | (s.audio & 0x07u);
        if (s.setSubpicture)
            w |= 0x8000u | (s.display ? 0x4000u : 0u) | (uint32_t(s.subpicture & 0x1F) << 8);
        if (s.setAngle)
            w |= 0x800000u | (uint32_t((s.angle - 1) & 0x0F) << 16);
        return DVDStreamSetting32(w);
    }
    constexpr uint32_t bits() const { return mBits; }
    constexpr DVDStreamSelection selection() const
    {
        const uint32_t audio = mBits & 0xFF, subtitle = (mBits >> 8) & 0xFF, angle = (mBits >> 16) & 0xFF;
        DVDStreamSelection s;
        s.setAudio = (audio & 0x80) != 0;
        s.audio = s.setAudio ? uint8_t(audio & 0x07) : 0;
        s.setSubpicture = (subtitle & 0x80) != 0;
        s.subpicture = s.setSubpicture ? uint8_t(subtitle & 0x1F) : 0;
        s.display = s.setSubpicture && (subtitle & 0x40) != 0;
        s.setAngle = (angle & 0x80) != 0;
        s.angle = s.setAngle ? uint8_t((angle & 0x0F) + 1) : 0;
        return s;
    }
    constexpr bool operator==(const DVDStreamSetting32&) const = default;

private:
    uint32_t mBits = 0;
};
