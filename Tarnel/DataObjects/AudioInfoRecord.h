// The parse-info record of an audio elementary stream: the general header, a 172-byte audio
// parameter header at 1068 and one 64-byte descriptor per audio frame from 1240 (frame n at
// 1240 + 64 × n), all big-endian. Its stored layout is in docs/formats.md.
#pragma once

#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/AssetInfoRecord.h"

constexpr uint32_t AUDIOPARAMHEADER_SIZE = 172;
constexpr uint32_t AUDIOACCESSUNITDESCRIPTOR_SIZE = 64;

// The attributes inside the parameter header are the record the audio spec keeps.
struct _AudioParamHeader {
    uint64_t startPTS = 0;
    uint64_t endPTS = 0;
    uint64_t scrLength = 0;
    uint32_t reserved = 0;
    uint32_t SMPTE_StartTime = 0;
    uint32_t SMPTE_EndTime = 0;
    uint64_t totalPTS = 0;
    uint16_t concatInfo = 0;
    uint16_t continuousTC = 0;
    _AudioAttributes audioAttributes;
};

// The size-query protocol of the video serialisers: null buffer or a size below 172 sets the size
// and answers 0. type and mode travel as their low eight bits.
uint32_t writeAudioParamHeaderToBuffer(const _AudioParamHeader* header, uint8_t* buffer, uint32_t* pSize);
uint32_t readAudioParamHeaderFromBuffer(_AudioParamHeader* header, const uint8_t* buffer, uint32_t size);
void writeAudioAUDescriptorToBuffer(const _AudioAccessUnitDescriptor& desc, uint8_t* buffer);
void readAudioAUDescriptorFromBuffer(_AudioAccessUnitDescriptor* desc, const uint8_t* buffer);

class AudioInfoRecord : public AssetInfoRecord {
public:
    // The record layout carries no version of its own; the general header holds the MPEG one.
    static constexpr uint32_t kVersion = 31;
    static constexpr uint64_t kFirstDescriptor = GENERALPARAMHEADER_SIZE + AUDIOPARAMHEADER_SIZE;

    static std::shared_ptr<AudioInfoRecord> createWithPath(const QString& path);
    static std::shared_ptr<AudioInfoRecord> createForAsset(const QString& mediaPath);

    uint32_t recordTag() const override { return kParseInfoAudioTag; }
    uint32_t recordVersion() const override { return kVersion; }
    uint64_t firstDescriptorOffset() const override { return kFirstDescriptor; }
    uint32_t descriptorSize() const override { return AUDIOACCESSUNITDESCRIPTOR_SIZE; }
    uint32_t descriptorAUIDOffset() const override { return 16; }

    int32_t writeAudioInfoHeader(const _AudioParamHeader& header, uint64_t offset);
    int32_t addAudioInfoHeader(const _AudioParamHeader& header)
    {
        return writeAudioInfoHeader(header, GENERALPARAMHEADER_SIZE);
    }
    bool readAudioInfoHeader(_AudioParamHeader* header, uint64_t offset);
    bool getAudioInfoHeader(_AudioParamHeader* header) { return readAudioInfoHeader(header, GENERALPARAMHEADER_SIZE); }
    int32_t completeRecord(const _GeneralParamHeader& general, const _AudioParamHeader& audio);

    int32_t writeAudioAUDescriptor(const _AudioAccessUnitDescriptor& desc, uint64_t offset);
    int32_t readAudioAUDescriptor(_AudioAccessUnitDescriptor* desc, uint64_t offset);
    int32_t addAUToRecord(const AudioAccessUnit& unit);
    int32_t getAUDescFromRecord(uint64_t auID, _AudioAccessUnitDescriptor* desc);
    std::shared_ptr<AudioAccessUnit> getAUFromRecord(uint64_t auID);
    int32_t getLastAUDescFromRecord(uint64_t* auID, _AudioAccessUnitDescriptor* desc);
    uint64_t getLastAuID();
    uint64_t getStartPTS();
    uint64_t getduration();
};
