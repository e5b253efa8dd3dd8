// The sample-level movie calls of Pellador: sample tables of visual media (sizes, decode and display
// times, flags, bytes, descriptions), sound media read as decoded samples, and the sound converter
// that turns them into the disc's big-endian 48 kHz stereo PCM.
#pragma once

#include "Media/SampleTable.h"
#include "Pellador/Vimo.h"

#include <QByteArray>
#include <cstdint>
#include <functional>

// Sample flags (visual media).
enum : uint32_t {
    kQAVVimoSampleNotSync = 0x1,
    kQAVVimoSamplePartialSync = 0x10000,
    kQAVVimoSampleIntraOnly = 0x20000000,
};
// A decode time at or past the end of the media.
constexpr int16_t kQAVVimoInvalidTime = -2015;

struct QAVVimoMediaSample {
    int64_t size = 0;           // bytes
    int64_t decodeTime = 0;     // media units
    int64_t decodeDuration = 0; // of one sample
    int64_t displayOffset = 0;
    uint32_t flags = 0;
    uint32_t descriptionIndex = 1;
    int64_t sampleCount = 0;
};

// The decode time after the media's last sample.
int64_t QAVVimoGetMediaDecodeDuration(QAVVimoMedia media);
// Samples at a decode time. Visual media: the one sample whose decode span holds it; without data only
// its size, decode time and duration, with data (at least maxSize bytes) also its bytes, display
// offset, flags and description index. Sound media are read decoded: interleaved host-order 16-bit
// frames at the track's rate and channels, each a sample of duration 1, at most maxSamples and maxSize
// bytes. Statuses: 0; -50 bad arguments or too small a buffer; kQAVVimoInvalidTime at or past the end;
// -2010 the file could not be read.
int16_t QAVVimoGetMediaSample2(QAVVimoMedia media, uint8_t* data, int64_t maxSize, int64_t decodeTime,
                               int64_t maxSamples, QAVVimoMediaSample* sample);
// The number (from 1) of the sample at a decode time, with that sample's decode time and duration;
// -1 outside the media.
int64_t QAVVimoMediaDecodeTimeToSampleNum(QAVVimoMedia media, int64_t decodeTime, int64_t* sampleTime,
                                          int64_t* sampleDuration);
// The index-th (from 1) description of a visual media's samples: codec, size, depth, 'avcC', 'fiel', 'pasp'.
int16_t QAVVimoGetMediaImageDescription(QAVVimoMedia media, uint32_t index, Platform::MediaSampleDescription* out);

struct QAVVimoSoundDescription {
    int16_t version = 0; // 2 above 65535 Hz
    uint32_t dataFormat = 0;
    int16_t numChannels = 0;
    int16_t sampleSize = 16;
    double sampleRate = 0;
    int16_t compressionID = 0;
    QByteArray extensions; // bytes after the first 52 of the description (none)
};
int16_t QAVVimoGetMediaSoundDescription(QAVVimoMedia media, QAVVimoSoundDescription* out);

// The sound converter: decoded sound-media frames in, 'twos' big-endian stereo 16-bit out.
struct QAVVimoSoundConverterRecord;
using QAVVimoSoundConverter = QAVVimoSoundConverterRecord*;
struct QAVVimoSoundFormat {
    uint32_t format = 0;
    int16_t numChannels = 0;
    int16_t sampleSize = 0;
    double sampleRate = 0;
};
// What the input callback gives: `sampleCount` frames of decoded sound at `buffer`, `bufferSize` bytes.
struct QAVVimoSoundSource {
    const void* buffer = nullptr;
    int64_t sampleCount = 0;
    int64_t bufferSize = 0;
};
// Answers whether more source follows; an empty source ends it.
using QAVVimoSoundConverterFillProc = std::function<bool(QAVVimoSoundSource* source)>;
enum : uint32_t {
    kQAVVimoSoundConverterHasLeftOverData = 2,
    kQAVVimoConverterVBR = Platform::fourCC("cvbr"),
    kQAVVimoConverterSampleRate = Platform::fourCC("cprt"),
    kQAVVimoConverterChannels = Platform::fourCC("cpct"),
    kQAVVimoConverterDecompressionConfig = Platform::fourCC("dcfg"),
    kQAVVimoConverterDecompressionParams = Platform::fourCC("wave"),
};
constexpr int16_t kQAVVimoUnknownSetting = -231;

// The output must be 'twos', 2 channels, 16 bits, 48000 Hz (-50 otherwise); input channels and rate from in.
int16_t QAVVimoSoundConverterOpen(const QAVVimoSoundFormat& in, const QAVVimoSoundFormat& out,
                                  QAVVimoSoundConverter* converter);
// 'cvbr', 'cprt' (48000.0) and 'cpct' (2) are taken; 'dcfg' and 'wave' answer kQAVVimoUnknownSetting.
int16_t QAVVimoSoundConverterSetInfo(QAVVimoSoundConverter converter, uint32_t selector, const void* info);
int16_t QAVVimoSoundConverterSetFillProc(QAVVimoSoundConverter converter, QAVVimoSoundConverterFillProc proc);
// Up to `bytes` bytes of output; *flags has kQAVVimoSoundConverterHasLeftOverData while more follows.
int16_t QAVVimoSoundConverterFillBuffer(QAVVimoSoundConverter converter, void* out, uint32_t bytes,
                                        uint32_t* written, uint32_t* flags);
int16_t QAVVimoSoundConverterClose(QAVVimoSoundConverter converter);
