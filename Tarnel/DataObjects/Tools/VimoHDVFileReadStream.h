// The MPEG-2 video of an HDV movie file as an elementary stream fit for HD DVD. Four header values are
// rewritten in place (never changing a length, so stream positions are the movie's):
// - 720-line HDV at 30 frames per second ("hdv1") becomes 60 frames per second: repeat_first_field is
//   set in every picture, frame_rate_code becomes the 60 Hz code of the source's rate (29.97 → 59.94,
//   30 → 60), vbv_buffer_size_value 597 and profile_and_level_indication 68;
// - any other HDV keeps its values, except a profile_and_level_indication other than 68, 72 or 88,
//   which becomes 68.
// While the asset is parsed, the MPEG video parser tells the stream each of these fields as it reads
// it and the stream patches it there; afterwards every sample is patched at the positions the parse
// recorded in its access unit's descriptor. A position outside the sample being delivered is never
// written.
#pragma once

#include "DataObjects/MPEGVideoParser.h"
#include "DataObjects/Tools/VimoVideoFileReadStream.h"

class VideoInfoRecord;

class VimoHDVFileReadStream : public VimoVideoFileReadStream, public MPEGVideoStreamNotes {
public:
    static constexpr uint32_t kHDDVDVbvBufferSizeValue = 597;
    static constexpr uint8_t kMainProfileHighLevel = 68;

    explicit VimoHDVFileReadStream(int32_t bufferSize = kDefaultBufferSize,
                                   std::shared_ptr<VideoInfoRecord> infoRecord = nullptr);
    ~VimoHDVFileReadStream() override;

    bool needToConvert30pTo60p() const { return _needToConvert30pTo60p; }
    // The 60 Hz code for a 30 Hz one (4 → 7, 5 → 8); other codes stay.
    static uint32_t sixtyHertzFrameRateCode(uint32_t code);

    // ---- Parser notes (positions as the parser gives them: byte position << 3 | bit position) ----
    bool needsDidParseFrameRateNote() const override { return _needToConvert30pTo60p; }
    uint32_t didParseFrameRate(uint64_t bitPosition, uint32_t originalValue) override;
    bool needsDidParseRepeatFirstFieldNote() const override { return _needToConvert30pTo60p; }
    uint32_t didParseRepeatFirstField(uint64_t bitPosition, uint32_t originalValue) override;
    bool needsDidParseVbvBufferSizeValueNote() const override { return _needToConvert30pTo60p; }
    void didParseVbvBufferSizeValue(uint64_t bitPosition, uint32_t originalValue) override;
    bool needsDidParseProfileAndLevelNote() const override { return _needToConvert30pTo60p; }
    void didParseProfileAndLevelIndication(uint64_t bitPosition, uint32_t originalValue) override;

    // ---- Patchers: the field whose last bit ends the read at (stream position, bit position) ----
    // Each answers the bytes written (0 when the field is not inside the current window).
    int32_t _resetRepeatFirstFieldFlagAtStreamPosition(uint64_t position, int8_t bitPosition);
    int32_t _resetFrameRateValueAtStreamPosition(uint64_t position, int8_t bitPosition);
    int32_t _resetVbvBufferSizeValueAtStreamPosition(uint64_t position, int8_t bitPosition);
    int32_t _setProfileAndLevelIndicationTo(uint8_t value, uint64_t position, int8_t bitPosition);
    // 0 when the field is not inside the current window.
    uint8_t _readProfileAndLevelIndicationFromStreamPosition(uint64_t position, int8_t bitPosition);

protected:
    void didOpenFileWithMedia(QAVVimoMedia media, uint32_t sourceType) override;
    int32_t didFillBufferWithMediaSample(const _VimoVideoSampleInfo& info, uint32_t bytesRead) override;

private:
    // The `width`-bit field ending at bit n of the byte before `position`: its value (read) or replaced by
    // `value`. False when any of its bytes lies outside the current window.
    bool fieldBytes(uint64_t position, int8_t bitPosition, uint32_t width, uint8_t** first, uint32_t* count,
                    uint32_t* shift);
    int32_t replaceField(uint64_t position, int8_t bitPosition, uint32_t width, uint32_t value);
    bool readField(uint64_t position, int8_t bitPosition, uint32_t width, uint32_t* value);

    bool _needToConvert30pTo60p = false;
    uint8_t original_profile_and_level_indication = 0;
    std::shared_ptr<VideoInfoRecord> _infoRecord;
};
