// The video track of a movie file as one continuous byte stream: the track's samples in decode order,
// one after the other. The window holds exactly one sample; the next one is loaded when a reader
// reaches the window's end, and any other position is found by walking the sample sizes (no sample
// data is read on the way). Subclasses may rewrite each sample as it is loaded and say how long each
// sample is in the delivered stream; the base delivers every sample unchanged.
#pragma once

#include "DataObjects/Tools/FileStream.h"
#include "DataObjects/VimoVideoSampleInfo.h"
#include "Pellador/VimoSamples.h"

#include <QString>
#include <cstdint>
#include <memory>


class VimoVideoFileReadStream : public FileStream {
public:
    static constexpr int32_t kDefaultBufferSize = 800000;

    explicit VimoVideoFileReadStream(int64_t bufferSize = kDefaultBufferSize);
    ~VimoVideoFileReadStream() override;

    // A stream opened read-only (mode 0) on the videoTrackIndex-th visual track (from 1); answered
    // whatever the opening answered.
    static std::shared_ptr<VimoVideoFileReadStream> vimoVideoFileReadStreamWithFilePath(
        const QString& path, int32_t bufferSize = kDefaultBufferSize, int32_t videoTrackIndex = 1,
        int64_t firstDecodeTime = 0, int64_t maxDecodeTime = 0);

    // 0, -50 for any mode but 0, -43 no file, -2009 no such video track, -2008 no media, or the media
    // framework's status. maxDecodeTime 0: the end of the media. The movie made here stays until
    // closeFile, also when a later step failed.
    int32_t openFile(const QString& path, int32_t mode, int32_t videoTrackIndex = 1, int64_t firstDecodeTime = 0,
                     int64_t maxDecodeTime = 0);
    void closeFile();

    int64_t getBytePosition() const override;
    void setBytePosition(int64_t position) override;
    int64_t read(void* destination, int64_t count) override;
    int64_t write(const void*, int64_t) override { return 0; }
    const uint8_t* directBytes(int64_t& count) override;
    void skipDirect(int64_t count) override;
    // A forward search across samples; a value that straddles two samples is not found.
    bool findBytes(int count, uint32_t value) override;
    // Makes the window hold position (count is 1 for every caller).
    void checkBuffer(int64_t position, int64_t count);
    bool isBytePositionInCurrentWindow(int64_t position) const;
    // Grows the window buffer (never shrinks the allocation).
    virtual void setBufferSize(int64_t size);
    int64_t bufferCapacity() const { return mMaxBufferSize; }

    static double getPreciseTimeScale(int32_t timeScale, uint32_t mediaType);
    // Samples are taken to last d each: the sample at the first decode time is access unit 0.
    uint64_t auIDAtSampleDecodeTime(int64_t decodeTime, QAVVimoMedia media, int64_t decodeDurationPerSample) const;
    // The MPEG video parser asks after a picture header; the base skips the rest of the sample.
    virtual bool shouldSkipAfterPictureHeaderToBytePosition(int64_t* position);

    QAVVimoMedia media() const { return _media; }
    uint64_t sampleCount() const { return _sampleCount; }
    int64_t displayDuration() const { return _displayDuration; }
    int32_t timeScale() const { return _timeScale; }
    double preciseTimeScale() const { return _preciseTimeScale; }
    uint32_t currentSampleDescriptionIndex() const { return _curSampleDescriptionIndex; }

protected:
    // Hooks, called by the base only.
    virtual void didOpenFileWithMedia(QAVVimoMedia, uint32_t /*sourceType*/) {}
    // Where each raw sample is written (the window buffer).
    virtual uint8_t* getInputBuffer();
    // After a sample was read into the window; answers the delivered length minus the raw length.
    virtual int32_t didFillBufferWithMediaSample(const _VimoVideoSampleInfo&, uint32_t /*bytesRead*/) { return 0; }
    // For every sample passed while seeking; answers its delivered length minus its raw length.
    virtual int32_t didSeekToAUID(uint64_t /*auID*/, uint64_t /*totalBytesRead*/) { return 0; }
    // The window's memory, for subclasses that write the delivered form there.
    uint8_t* windowBuffer() { return mWindow.data(); }

private:
    int64_t toScr(int64_t value) const;
    // Finds the sample holding target from startTime on (running position starting at mBytePosition);
    // reads no sample data.
    int16_t seekFromDecodeTime(int64_t startTime, int64_t target, int64_t* outDecodeTime, int64_t* outByteOffset);
    int32_t didFillBufferAtDecodeTime(int64_t t, int64_t d, uint32_t flags, int64_t displayOffset, uint32_t bytesRead);

    QString _filePath;
    QAVVimoMovie _movie = nullptr;
    QAVVimoTrack _track = nullptr;
    QAVVimoMedia _media = nullptr;
    uint64_t _sampleCount = 0;
    double _preciseTimeScale = 0;
    int32_t _timeScale = 0;
    int64_t _displayDuration = 0;
    int64_t _maxDecodeTime = 0;
    int64_t _curDecodeTime = 0;
    int64_t _initialDecodeTime = 0;
    int64_t _prevBytePosition = 0;
    uint32_t _curSampleDescriptionIndex = 1;
};
