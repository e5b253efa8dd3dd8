// The audio kinds whose frames all have one size and duration, read once at association and then
// answered by arithmetic: AC-3 (format 7, with an optional 16-byte timecode header before every
// sync frame), DTS core frames (format 9, only the 1006- and 2013-byte frames of 512 samples) and
// PCM in AIFF or RIFF WAVE (format 6, a frame being 1/600 s; 24-bit reads are regrouped into the
// disc's sample order).
#pragma once

#include "DataObjects/DVDAudioAsset.h"

#include <vector>

class DVDAC3AudioAsset : public DVDAudioAsset {
public:
    QString archiveClassName() const override { return QStringLiteral("DVDAC3AudioAsset"); }
    static constexpr int32_t kFormat = eASSETFORMAT_AUDIO_AC3;
    static std::shared_ptr<DVDAsset> createAsset(DVDProject* project, Tarnelobject* parent, const QString& path);
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standard);
    static bool quickFileTypeValidation(const QString& path);
    static bool quickBufferTypeValidation(const uint8_t* bytes, uint64_t length);
    // 0, 0x8000100B (complete but outside the disc's limits) or 0x80001001.
    static int32_t getAudioAttributesFromFile(const QString& path, _AudioAttributes* attributes,
                                              int32_t* timeCodeFormat = nullptr);

    int32_t getAudioAUDescAtScr(uint64_t scr, _AudioAccessUnitDescriptor* desc) override;
    int32_t getAudioAUDescAtauID(uint64_t auID, _AudioAccessUnitDescriptor* desc) override;
    int32_t getTimecodeFormat() const override;
    uint64_t frameHeaderSize() const { return m_FrameHeaderSize; }

    // A run of consecutive sync frames that do not begin with the sync word or whose checksums
    // (the first five eighths of the frame, and all of it) are wrong.
    struct DamagedFrames {
        uint64_t first = 0;
        uint64_t count = 0;
    };
    // The runs of damaged frames of a file of equal frames: frame n's bytes at n × stride + header
    // (stride the frame with its header), the words byte-swapped when wordSwap. Reads the file
    // through; none when it cannot be read.
    static std::vector<DamagedFrames> findDamagedFrames(const QString& path, uint64_t stride, uint64_t header,
                                                        bool wordSwap);
    // Those of the asset's own file.
    std::vector<DamagedFrames> findDamagedFrames() const;
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    bool associateWithFile(const QString& path) override;

private:
    uint64_t m_FrameHeaderSize = 0;
    int32_t m_TimeCodeFormat = 11;
};

class DVDDTSAudioAsset : public DVDAudioAsset {
public:
    QString archiveClassName() const override { return QStringLiteral("DVDDTSAudioAsset"); }
    static constexpr int32_t kFormat = eASSETFORMAT_AUDIO_DTS;
    static std::shared_ptr<DVDAsset> createAsset(DVDProject* project, Tarnelobject* parent, const QString& path);
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standard);
    static bool quickFileTypeValidation(const QString& path);
    static bool quickBufferTypeValidation(const uint8_t* bytes, uint64_t length);
    // 0, 0x80001004 or 0x80001023.
    static int32_t getAudioAttributesFromFile(const QString& path, _AudioAttributes* attributes);

    int32_t getAudioAUDescAtScr(uint64_t scr, _AudioAccessUnitDescriptor* desc) override;
    int32_t getAudioAUDescAtauID(uint64_t auID, _AudioAccessUnitDescriptor* desc) override;

protected:
    bool associateWithFile(const QString& path) override;
};

// What the PCM container reader finds.
struct DVDPCMContainerInfo {
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bitsPerSample = 0;
    uint64_t dataStart = 0;      // first sample, from the start of the file
    uint64_t dataSize = 0;       // from the first sample to the end of the file
    uint64_t containerStart = 0; // 0, or 16 for a container after a 16-byte prefix
    bool littleEndian = false;   // RIFF WAVE
};

class DVDPCMAudioAsset : public DVDAudioAsset {
public:
    QString archiveClassName() const override { return QStringLiteral("DVDPCMAudioAsset"); }
    static constexpr int32_t kFormat = eASSETFORMAT_AUDIO_PCM;
    static std::shared_ptr<DVDAsset> createAsset(DVDProject* project, Tarnelobject* parent, const QString& path);
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standard);
    // 0 or 0x80001000.
    static int32_t getAudioAttributesFromFile(const QString& path, _AudioAttributes* attributes);
    // The container at the file's current position: 0 or 0xFFFF.
    static uint16_t fiGetAudioPCMInfo(DVDPCMContainerInfo* info, QIODevice& file, uint64_t fileSize);
    // The audio bytes of one PES packet: the largest whole number of two-sample groups of all
    // channels within 2010 bytes; 0 for combinations the disc does not take.
    static uint64_t getPCMPacketDataSize(uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample);
    // Whether the disc takes the combination.
    static bool isAcceptableCombination(uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample);
    // Regroups whole groups of two 24-bit sample periods in place: the two high bytes of every
    // sample, then the low bytes. Answers the bytes in whole groups.
    static uint64_t regroup24BitSamples(uint8_t* bytes, uint64_t count, uint64_t channels);

    int32_t getAudioAUDescAtScr(uint64_t scr, _AudioAccessUnitDescriptor* desc) override;
    int32_t getAudioAUDescAtauID(uint64_t auID, _AudioAccessUnitDescriptor* desc) override;
    // 24-bit audio comes regrouped unless raw; a part group at the end is cut off (0x80001020).
    int32_t read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead,
                 bool rawMode = false) override;

protected:
    bool associateWithFile(const QString& path) override;
};
