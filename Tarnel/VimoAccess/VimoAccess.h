// Access to the media framework: codec classes, exact time scales and the information record that
// tells the assets what a movie file holds.
#pragma once

#include "Pellador/Vimo.h"

#include <QString>
#include <cstdint>

struct VimoMovieInfo {
    uint32_t width;
    uint32_t height;
    int16_t left;
    int16_t top;
    double frameRate;         // the video's frames over its length
    double declaredFrameRate; // the rate its stream declares (0 for none)
    double duration;      // 27 MHz units
    double audioDuration; // 27 MHz units
    int32_t kind;         // 3 video, 4 HDV, 5 H.264, 12 sound only, 14 video and sound
    uint8_t hasDisplayOffsets;
    uint8_t readFlag;
    uint32_t videoCodecType;
    double audioStart; // 27 MHz units
    int64_t videoDataSize;
    int64_t audioDataSize;
    uint8_t depth;
    int64_t videoDecodeStart;
    int64_t videoDecodeEnd;
    uint8_t can2vuy;
    // The shape of the video's pixels, horizontal to vertical; 0 or 1 each when square.
    int32_t pixelAspectH;
    int32_t pixelAspectV;
    // The quarter turn clockwise (0, 90, 180, 270) the video is shown at; width and height are the
    // turned picture's. A turned H.264 movie is encoded rather than used as it is.
    int16_t displayTurn;
    // A decoder reads the video's stream (0 for a codec none here knows: nothing of it can be shown or
    // encoded).
    uint8_t videoDecodable;
};

// Flags of getMediaDataDurationAndSize.
enum : uint32_t {
    kMediaDataOpenGOP = 1,
    kMediaDataDisplayTimes = 2,
    kMediaDataSound = 4,
    kMediaDataTrackMode = 8,
};

class VimoAccess {
public:
    static int32_t vimoVersion();
    static int16_t vimoInit();
    static void vimoRelease();

    static bool isOpenGOPMediaType(uint32_t codecType);
    static bool isHDVMediaType(uint32_t codecType);
    static bool isH264MediaType(uint32_t codecType);
    static bool isGenericHDMediaType(uint32_t codecType);
    static uint32_t getSourceTypeFromVideoMedia(QAVVimoMedia media);
    static double preciseTimeScale(int32_t rate);
    static double preciseTimeScaleForVimoH264(int32_t rate);

    // The record of the movie file at path. finderInfo (16 bytes, may be null) gets the file's type
    // and creator when the system recorded them. Statuses: -43 missing file, -2048 not a movie.
    static int16_t getVimoMovieInfo(VimoMovieInfo* info, uint8_t* finderInfo, const QString& path);
    static int16_t getVimoMovieInfo(VimoMovieInfo* info, QAVVimoMovie movie);
};

// Fills the record from an open movie; the caller holds the movie lock (or owns the movie alone).
int16_t VimoAccessReadInfo(VimoMovieInfo* info, QAVVimoMovie movie);
int16_t getMediaDataDurationAndSize(QAVVimoMedia media, QAVVimoTrack track, uint32_t flags, int64_t* decodeStart,
                                    int64_t* decodeEnd, int64_t* duration, int64_t* dataSize);
