// From pictures to an MPEG-2 elementary stream: movies (resumable, `MPEGEncodeCont`) and frames that a
// caller renders on demand (`MPEGEncodeFramesWithSize`). The encoder runs on the caller's thread; every
// request it makes (a picture, a write, index words, progress) is a call served there at once, in the
// order made, so the picture cache, the output file and the caller's callbacks are only ever touched by
// the caller's thread. (A thread of the encoder's own with a hand-off of each request cost two switches
// of the processor a request, about four a frame.)
#pragma once

#include "DVDUtils/EncodingBridge/MovieToYUV.h"
#include "M2V/Encoder.h"
#include "Pellador/Vimo.h"

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>

class COutputFile;
class MPEGParInfoCollector;
namespace M2V {
class EncoderParams;
}
namespace Par {
class CParInfo;
}

// Statuses of the bridge.
enum : int16_t {
    kBridgeNoPictureForWait = 30077,
    kBridgeNoPictureForRequest = 30078,
    kBridgePicturesNotDecoded = 30079, // no picture, or more than a tenth of the frames, could be read from the movie
    kBridgeNoTaskChannel = 30086,
    kBridgeNoBridgeChannel = 30087,
    kBridgeNoCollector = 30088,
    kBridgeNoProgress = 30089,
    kBridgeNoStateDictionary = 30090,
    kBridgeNoRecord = 30091,
    kBridgeEncoderFailed = -12345,
    kBridgeSettingsRefused = -50, // EncodingParamsProblem has a word for them
};

struct EncodingParams {
    uint8_t isNTSC = 0;
    uint8_t isDropFrame = 0;
    uint8_t is4x3 = 0;
    int32_t bitRate = 0;
    uint8_t reserved1 = 0;
    int16_t fieldOrderMode = 0; // 1 detect, 2 top field first, 3 bottom field first
    int16_t fieldDominance = 0; // written by the bridge: 1 top, 2 bottom
    int16_t fieldOrderDetection = 0;
    uint8_t reserved2 = 0;
    uint16_t reserved3 = 0;
    uint16_t reserved4 = 0;
    uint32_t startTimeCode = 0; // hours << 24 | minutes << 16 | seconds << 8 | frames
    uint8_t isProgressive = 0;
    uint32_t singleFrameMaxBytes = 0;
    uint8_t appendOutput = 0;
    uint8_t isVBR = 0;
    int32_t maxBitRate = 0;
    uint8_t isTwoPass = 0;
    int16_t motionEstQuality = 0;
    uint8_t gopType = 0;
    int32_t gopSize = 0;
    int32_t gopSpacing = 0;
    uint8_t wantIndexInfo = 0;
    uint8_t firstSegment = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    double frameRate = 0;
};

// The settings a standard-definition movie asset encodes with: 720 × 480 at 30000/1001 (NTSC) or 720 × 576
// at 25, 4:3, interlaced top field first, closed GOPs of 15 (12) pictures every third a reference, the
// index handed over per GOP, 6 Mbit/s (peak 8 for variable rates).
EncodingParams StandardMovieEncodingParams(bool ntsc);

// Why a movie encode cannot use the settings, naming the value, or empty when it can: the frame must be
// one of the MPEG-2 frame sizes a disc may carry (720, 704 or 352 by 480 or 576, 352 by 240 or 288,
// 1280 by 720, 1440 or 1920 by 1080) at one of the discs' frame rates, and the bit rate (and, for
// variable rates, the peak) within the MPEG-2 limits of that frame's definition. The movie road refuses settings with a problem (kBridgeSettingsRefused, the reason in
// the log).
QString EncodingParamsProblem(const EncodingParams& params);

// The progress of one movie encode, stored as the output's "tiCo" resource (14 bytes, host order).
#pragma pack(push, 1)
struct TimecodeRecord {
    uint32_t startTimeCode = 0;
    uint32_t totalFrames = 0;
    uint32_t framesEncoded = 0;
    uint8_t completed = 0;
    uint8_t reserved = 0;
};
#pragma pack(pop)
static_assert(sizeof(TimecodeRecord) == 14);

// (reserved, frames done, frame total) -> 0 to go on; anything else ends the encode with that status.
using MPEGProgressProc = std::function<int16_t(int32_t reserved, int32_t done, int32_t total)>;

// A chapter marker of the movie: its time in the movie's time scale and its name.
struct MovieMarkerEntry {
    int64_t time = 0;
    QString name;
};

// Message codes of the encoder's requests (the four characters read big-endian).
enum : uint32_t {
    kMsgPROG = 0x50524F47,
    kMsgWAIT = 0x57414954,
    kMsgREQU = 0x52455155,
    kMsgRELE = 0x52454C45,
    kMsgWRIT = 0x57524954,
    kMsgSEQI = 0x53455149,
    kMsgPARS = 0x50415253,
};

struct BridgeMessage {
    intptr_t p1 = 0;
    intptr_t p2 = 0;
    uint32_t code = 0;
};

// Where the encoder's requests are served while an encode runs: the loop's handler, and the first
// failure, after which every request is answered with it unserved (the encoder then ends).
struct CommunicationQueuesRec {
    std::function<int16_t(const BridgeMessage&)> serve;
    int16_t failure = 0;
};

class Vimo2MPEGClient : public M2V::EncoderClient {
public:
    // pixelFormat: the encoder's format of the pictures ("2vuy", or "Y420" with rowBytes the luma row).
    Vimo2MPEGClient(bool topFieldFirst, uint32_t rowBytes, bool isProgressive, CommunicationQueuesRec* queues,
                    uint32_t pixelFormat = M2V::kPixelFormat_2vuy)
        : m_Queues(queues), m_TopFieldFirst(topFieldFirst), m_IsProgressive(isProgressive), m_RowBytes(rowBytes),
          m_PixelFormat(pixelFormat)
    {
    }
    int sendProgress(int codedIndex, int frameCount) override;
    int writeEncodedData(const M2V::EncodedData& data) override;
    void writeSequenceIndexInfo(unsigned long size, unsigned char* bytes) override;
    void writeEachGOPIndexInfo(const M2V::GOPIndexInfo* gop, const M2V::FrameIndexInfo* frames) override;
    void logMessage(int, const char*, ...) override {}
    virtual int requestVideoYUV(uint32_t frame);
    virtual int releaseVideoYUV(uint32_t frame);
    virtual int getVideoYUV(uint32_t frame, M2V::SourceFrame* source);
    virtual int16_t Communicate(uint32_t code, intptr_t p1, intptr_t p2);

private:
    void checked(int16_t status);

    CommunicationQueuesRec* m_Queues;
    bool m_TopFieldFirst;
    bool m_IsProgressive;
    uint32_t m_RowBytes;
    uint32_t m_PixelFormat;
};

class Vimo2MPEGProgress {
public:
    Vimo2MPEGProgress() = default;
    virtual ~Vimo2MPEGProgress();
    Vimo2MPEGProgress(const Vimo2MPEGProgress&) = delete;
    Vimo2MPEGProgress& operator=(const Vimo2MPEGProgress&) = delete;

    virtual int16_t ProgressCallbackMPEG(int32_t done, int32_t total);
    virtual int16_t SaveEncoderStateForRestore(M2V::Encoder* encoder);
    virtual int16_t RestoreEncoderState(M2V::Encoder* encoder);
    virtual int16_t ProcessWrite(M2V::Encoder* encoder, const M2V::EncodedData& data, bool startsAtMarker);
    virtual void ActivateEncoderState();
    virtual int16_t ProcessParse(const uint8_t* gopWord, const uint8_t* frameWords);
    virtual void SetSecondPass() {}
    // Coded data of that many pictures reached the output file.
    virtual void PicturesWritten(int32_t) {}

protected:
    QVariantMap* m_StateDict = nullptr;
    bool m_StateActive = false;
    bool m_RestoreState = false;
    bool m_OwnsStateDict = false;
};

class MPEGProgressFrames : public Vimo2MPEGProgress {
public:
    explicit MPEGProgressFrames(MPEGProgressProc callback);
    int16_t ProgressCallbackMPEG(int32_t done, int32_t total) override;
    void ActivateEncoderState() override {}
    virtual void SetCanceled() { m_Canceled = true; }

private:
    bool m_Canceled = false;
    MPEGProgressProc m_Callback;
    int32_t m_LastReported = 0;
};

class Vimo2MPEGProgressCont : public Vimo2MPEGProgress {
public:
    Vimo2MPEGProgressCont(TimecodeRecord* record, QVariantMap* dictionary, MPEGProgressProc callback,
                          bool continueEncode, bool isTwoPass);
    int16_t ProgressCallbackMPEG(int32_t done, int32_t total) override;
    int16_t ProcessWrite(M2V::Encoder* encoder, const M2V::EncodedData& data, bool startsAtMarker) override;
    void ActivateEncoderState() override {}
    int16_t ProcessParse(const uint8_t* gopWord, const uint8_t* frameWords) override;
    void SetSecondPass() override { m_SecondPass = true; }
    void PicturesWritten(int32_t pictures) override;
    virtual void SetCanceled() { m_Canceled = true; }
    virtual void SetCollector(MPEGParInfoCollector* collector) { m_Collector = collector; }
    virtual void SetParFile(Par::CParInfo* parFile) { m_ParFile = parFile; }

private:
    bool m_Canceled = false;
    TimecodeRecord* m_Record;
    MPEGProgressProc m_Callback;
    int32_t m_BaseFrames = 0;
    int32_t m_WrittenFrames = 0;
    MPEGParInfoCollector* m_Collector = nullptr;
    Par::CParInfo* m_ParFile = nullptr;
    bool m_IsTwoPass;
    bool m_SecondPass = false;
    int32_t m_LastReported = 0;
};

// Frames of a duration: duration × 27 000 000 ÷ timeScale ÷ (27 000 000 ÷ frameRate), rounded half away
// from zero.
uint32_t EncodedFrameCount(double frameRate, int64_t duration, int32_t timeScale);

// The encoder settings of an encode (the movie road when movieRoad, else the frames road). A
// progressive movie (progressiveMovie) is coded as progressive frames at any rate: in a progressive
// sequence at a progressive rate, else with every picture a progressive frame of an interlaced sequence.
void BuildEncoderParams(M2V::EncoderParams& encoderParams, const EncodingParams& params, bool movieRoad,
                        uint32_t frameCount, bool embedVersion, const M2V::MarkerInfo* markers, uint32_t markerCount,
                        uint32_t markerFrame, bool progressiveMovie = false, bool film = false);

// The movie's first enabled video track says its frames are progressive.
bool MovieIsProgressive(QAVVimoMovie movie);
// The movie's first enabled video track carries 8-bit 4:2:0 pictures in video range.
bool MovieIsVideoRange420(QAVVimoMovie movie);
// How long a movie's video encode runs, in movie units: to the end of its first video track (its offset
// and its pictures), the length the movie's asset and its clip on a track have, not to the end of its
// sound, which may run on past the last picture. Frames encoded past the pictures would be black frames
// the clip never reaches, and the clip's end would fall inside the last group of pictures, which the
// title then loses whole. The pictures an encode codes are counted over this length.
int64_t VideoEncodeDuration(QAVVimoMovie movie);
// The frames a second of the movie's first enabled video track (0 without one).
double MovieFrameRate(QAVVimoMovie movie);
// The rate a movie's frames come at, as its encode takes them: the one its video stream declares
// (declared, 0 for none) where its frames over its length (measured) are within 5 % of it, else those.
double SourceFrameRate(double measured, double declared);
// SourceFrameRate of the movie's first enabled video track.
double MovieSourceFrameRate(QAVVimoMovie movie);
// The frames the container of the movie's first enabled video track says it holds: its count, or what
// its times span (a Matroska segment's length, a program or transport stream's first and last stamps);
// 0 where it says neither (elementary streams, a Matroska file written without its length).
int64_t MovieDeclaredFrameCount(QAVVimoMovie movie);
// Of those, the frames from the one shown at movie time `from` (seconds) on: how many, the first one's
// time from the track's first frame (27 MHz units), and whether the file holds a packet for every frame
// declared (one cut short holds fewer).
struct DeclaredFrames {
    int64_t count = 0;
    int64_t firstTime = 0;
    bool allHeld = true;
    // Half a frame before firstTime: where a reader's frame counts as that one or a later one.
    int64_t countedFrom = 0;
};
DeclaredFrames MovieDeclaredFramesFrom(QAVVimoMovie movie, double from);
// How many of the frames its container declares a movie may lack and still be encoded: a fifth of a
// second's at its rate (6 at 29.97, 5 at 25), at least one. Real files often end a few frames short of
// their header's length; one cut short or damaged lacks far more, and its title would hold its last
// picture for all of them.
int64_t MissingFramesAllowed(double sourceFrameRate);
// A progressive 23.976 film encoded for an NTSC disc (29.97, or 59.94 progressive frames): coded one
// picture for each of its frames with 3:2 soft pulldown, as film discs are.
bool IsFilmOnNTSC(const EncodingParams& params, QAVVimoMovie movie, bool progressiveMovie);
// The rate of the pictures an encode of the movie codes: the film's where IsFilmOnNTSC, else the disc's.
double EncodedPictureRate(const EncodingParams& params, QAVVimoMovie movie);
// The film frame whose first field in the 3:2 cadence is nearest a time of the title (seconds).
uint32_t FilmFrameOfNTSCTime(double seconds);
// The pictures of a film's GOP at its cadence on a disc of the rate, shown as long as the disc's own
// GOPs of 15 frames: 12 at 29.97 (30 fields, a disc's GOP being at most 36), 6 at 59.94 (15 frames).
int32_t FilmGOPPictures(double discRate);
// The field order the enabled video track's pictures show where its file declares none (0 none,
// 1 top field first, 2 bottom field first).
int32_t MovieFieldOrderShown(QAVVimoMovie movie);

int16_t MPEGEncodeCont(EncodingParams& params, const QString& outPath, QAVVimoMovie movie, int64_t startTime,
                       int64_t duration, const MPEGProgressProc& progress, bool continueEncode, TimecodeRecord* record,
                       QVariantMap* stateDictionary, const QString& veoPath, const MovieMarkerEntry* markers,
                       uint32_t markerCount, bool embedVersion);
int16_t MPEGEncode(EncodingParams& params, const QString& outPath, QAVVimoMovie movie, int64_t startTime,
                   int64_t duration, const MPEGProgressProc& progress, bool embedVersion);
int16_t Vimo2MPEGBridge(const QString& outPath, QAVVimoMovie movie, EncodingParams& params, int64_t start,
                        int64_t duration, Vimo2MPEGProgress* progress, int64_t outputStart, int64_t* outputPosition,
                        const QString& veoUrl, const M2V::MarkerInfo* markers, uint32_t markerCount, bool embedVersion);
int16_t MPEGEncodeFramesWithSize(EncodingParams& params, const QString& outPath, uint32_t frameCount,
                                 const MPEGProgressProc& progress, YUVFrameCallback frameCallback, void* refcon,
                                 uint32_t width, uint32_t height, uint32_t markerFrame, bool embedVersion);
int16_t MPEGEncodeFrames(EncodingParams& params, const QString& outPath, uint32_t frameCount,
                         const MPEGProgressProc& progress, YUVFrameCallback frameCallback, void* refcon,
                         uint32_t markerFrame, bool embedVersion);
int16_t MPEncodingLoop(CYUVPictureBuffer* buffer, CommunicationQueuesRec* queues, COutputFile* output,
                       Vimo2MPEGProgress* progress, M2V::Encoder* encoder, Vimo2MPEGClient* client,
                       uint32_t frameCount, bool singleFrame, uint32_t singleFrameMaxBytes, bool isTwoPass);
