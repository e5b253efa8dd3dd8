// The H.264 video track of a movie file as the Annex B byte stream an HD DVD multiplexer takes: every
// movie sample (one access unit of length-prefixed NAL units) becomes one access unit with 4-byte start
// codes, led by an access unit delimiter, with the rewritten SPS and a buffering-period SEI at every
// GOVU start, the PPS and a generated picture-timing SEI in every unit, and filler data closing every
// GOVU (and the stream). Byte positions are positions in this converted stream.
//
// Created for parsing, the stream reports every converted access unit to a GOVU collector that fills
// the asset's parse-info record; created for reading, it uses that record to find where each sample
// starts in the converted stream.
//
// Everything the movie file says about sizes is checked before it is used: the 'avcC' record's counts
// and lengths, every NAL length prefix against the bytes left in its sample, and every sample size
// against the file. A stream that breaks them stops with kH264StreamMalformed and a text naming the file.
#pragma once

#include "DataObjects/AVC/AVCVideoAUDescCollector.h"
#include "DataObjects/AVC/SEINALUnits.h"
#include "DataObjects/AVC/SPSNALUnit.h"
#include "DataObjects/Tools/VimoVideoFileReadStream.h"
#include "Media/SampleTable.h"

#include <memory>
#include <string>
#include <vector>

class AVCVideoInfoRecord;
class AVCAccessUnit;

enum : int32_t {
    kH264StreamMalformed = int32_t(0x80001006),  // sizes in the file contradict each other
    kH264StreamUnsuitable = int32_t(0x8000100C), // no SPS that can be made HD DVD-compliant
    kH264GOVUTooLong = int32_t(0x80001108),
    kH264ParseComplete = int32_t(0x80001107),
};

// The parsed decoder configuration record ('avcC') of the current sample description.
struct AVCDecoderConfigurationRecord {
    uint8_t configurationVersion = 0;
    uint8_t AVCProfileIndication = 0;
    uint8_t profile_compatibility = 0;
    uint8_t AVCLevelIndication = 0;
    uint8_t lengthSizeMinusOne = 0;
    uint8_t numOfSequenceParameterSets = 0;
};
struct AVCDecoderConfigInfo {
    AVCDecoderConfigurationRecord baseInfo;
    uint8_t numOfPictureParameterSets = 0;
    uint16_t firstSPSLength = 0;
    const uint8_t* firstSPS = nullptr;
    uint16_t firstPPSLength = 0;
    const uint8_t* firstPPS = nullptr;
};

class VimoH264FileReadStream : public VimoVideoFileReadStream {
public:
    // The longest GOVU (27 MHz ticks of presentation time) a parse accepts.
    static constexpr int64_t kMaxGOVUDuration = 13545000;

    explicit VimoH264FileReadStream(int32_t bufferSize = kDefaultBufferSize, bool forParsing = false,
                                    std::shared_ptr<AVCVideoInfoRecord> infoRecord = nullptr);
    ~VimoH264FileReadStream() override;

    // The base's opening; a track without a usable 'avcC' opens but reports streamError().
    int32_t openFile(const QString& path, int32_t mode, int32_t videoTrackIndex = 1, int64_t firstDecodeTime = 0,
                     int64_t maxDecodeTime = 0);
    void closeFile();

    // The window holds size + 50000 bytes (converted units are larger than raw ones). A size larger
    // than the movie file cannot be a sample: it is refused and the stream stops.
    void setBufferSize(int64_t size) override;

    // ---- Parsing ----
    bool isParsing() const { return bool(_parserDelegate); }
    AVCVideoAUDescCollector* parserDelegate() const { return _parserDelegate.get(); }
    void startParsing();
    // Converts the next sample: 0, kH264ParseComplete (percent 100) after the last one, or the first
    // error (a GOVU too long, a malformed or unsuitable stream).
    int32_t parseNextSample(uint32_t* percent);
    // Closes the last access unit and ends the parse; both outputs optional.
    void stopParsing(uint64_t* bytes, uint64_t* govuCount);

    // ---- Units of the current sample description ----
    std::shared_ptr<SPSNALUnit> spsNALU(uint32_t* length, uint64_t auID);
    std::shared_ptr<PPSNALUnit> ppsNALU(uint32_t* length, const _VimoVideoSampleInfo& sample);
    std::shared_ptr<SEIBufferingPeriodNALUnit> seiBufNALU(uint32_t* length, uint64_t auID, uint32_t seqParameterSetID);
    void setSEIBufNALU(uint32_t* length, uint32_t initialCpbRemovalDelay, uint32_t initialCpbRemovalDelayOffset);
    void disposePreExistingNALU();
    const AVCDecoderConfigInfo& decoderConfigInfo() const { return _avcDecoderConfigInfo; }
    const _SeqTimingInfo& seqTimingInfo() const { return _seqTimingInfo; }
    // Why the SPS of the description was refused (SPSRefusal::None when it was not).
    SPSRefusal spsRefusal() const { return _spsRefusal; }
    const std::string& spsRefusedField() const { return _spsRefusedField; }

    // ---- GOVUs ----
    // Not-sync clear, or partial sync, or does-not-depend-on-others.
    static bool canStartGOVUWithSampleFlags(uint32_t flags);
    bool determineStartOfGOVU(uint64_t auID, uint32_t sampleFlags) const;
    // The access unit that starts auID's GOVU, or none.
    std::shared_ptr<AVCAccessUnit> govu1stAUForAUID(uint64_t auID, AVCVideoInfoRecord* record) const;
    bool isValidDescriptionIndex(uint32_t index) const { return index >= 1 && index <= _numSampleDescriptionCount; }
    bool updateToCurrentMediaSampleDescription(uint32_t index);

    // 0, or the first status that stopped the conversion (kH264StreamMalformed, kH264StreamUnsuitable).
    int32_t streamError() const { return _streamError; }
    // What was wrong, with the file's path.
    const QString& streamErrorText() const { return _streamErrorText; }

    // Slice type to primary_pic_type (Table 7-5): I 0, P 1, B 2, SI 3, SP 4; -1 for other values.
    static int32_t primaryPictureTypeFromSliceType(int32_t sliceType);

protected:
    void didOpenFileWithMedia(QAVVimoMedia media, uint32_t sourceType) override;
    uint8_t* getInputBuffer() override { return _inputBuffer.data(); }
    int32_t didFillBufferWithMediaSample(const _VimoVideoSampleInfo& info, uint32_t bytesRead) override;
    int32_t didSeekToAUID(uint64_t auID, uint64_t totalBytesRead) override;

private:
    // One NAL unit of the current sample, inside the input buffer.
    struct InputNAL {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        int32_t type = 0;
        uint8_t refIdc = 0;
    };
    bool getNextNALU(InputNAL* unit);
    // primary_pic_type of the first slice of the rest of the sample (input position kept); -1 without slice.
    int32_t primaryPictureTypeByScanningAllSlices(int32_t* sliceType, uint8_t* nalRefIdc);
    int32_t primaryPictureTypeFromSlice(const InputNAL& unit, int32_t* sliceType, uint8_t* nalRefIdc);
    void putNALUData(const uint8_t* data, uint32_t length);
    void putNALU(const NALUnit* unit);
    void putFiller();
    void fail(int32_t status, const QString& why);
    // The converted bytes become the window's contents; answers converted − raw.
    int32_t deliver(uint32_t rawBytes);

    std::vector<uint8_t> _inputBuffer;
    size_t _inputSize = 0;
    size_t _inputPos = 0;
    std::vector<uint8_t> _output;
    _SeqTimingInfo _seqTimingInfo;
    Platform::MediaSampleDescription _imageDesc;
    bool _haveImageDesc = false;
    AVCDecoderConfigInfo _avcDecoderConfigInfo;
    uint64_t _sampleDataToBeParsed = 0;
    uint64_t _samplesConverted = 0;
    std::shared_ptr<AVCVideoInfoRecord> _infoRecord;
    std::unique_ptr<AVCVideoAUDescCollector> _parserDelegate;
    std::shared_ptr<SPSNALUnit> _spsNALU;
    std::shared_ptr<PPSNALUnit> _ppsNALU;
    std::shared_ptr<SEIBufferingPeriodNALUnit> _seiBufNALU;
    std::unique_ptr<NALUnit> _fillerDataNALU;
    uint32_t _numSampleDescriptionCount = 0;
    uint32_t _cachedSampleDescriptionIndex = 0;
    SPSRefusal _spsRefusal = SPSRefusal::None;
    std::string _spsRefusedField;
    int64_t _fileSize = 0;
    QString _path;
    int32_t _streamError = 0;
    QString _streamErrorText;
};
