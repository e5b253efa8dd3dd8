#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"

#include "DVDUtils/EncodingBridge/FieldOrder.h"
#include "DVDUtils/EncodingBridge/MPEGParInfo.h"
#include "DVDUtils/EncodingBridge/OutputFileWrapper.h"
#include "DVDUtils/EncodingBridge/OutputFiles.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "M2V/EncoderParams.h"
#include "Runtime/Log.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr double k2997 = 30000.0 / 1001.0;
constexpr double k5994 = 60000.0 / 1001.0;
constexpr double kFilmRate = 24000.0 / 1001.0;

M2V::FrameRate FrameRateCode(double rate)
{
    if (rate == 24000.0 / 1001.0)
        return M2V::kFrameRate23_976;
    if (rate == 24.0)
        return M2V::kFrameRate24;
    if (rate == 25.0)
        return M2V::kFrameRate25;
    if (rate == k2997)
        return M2V::kFrameRate29_97;
    if (rate == 30.0)
        return M2V::kFrameRate30;
    if (rate == 50.0)
        return M2V::kFrameRate50;
    if (rate == 60000.0 / 1001.0)
        return M2V::kFrameRate59_94;
    if (rate == 60.0)
        return M2V::kFrameRate60;
    return M2V::kFrameRate29_97;
}

bool IsProgressiveRate(M2V::FrameRate code)
{
    return code == M2V::kFrameRate23_976 || code == M2V::kFrameRate24 || code == M2V::kFrameRate50 ||
           code == M2V::kFrameRate59_94 || code == M2V::kFrameRate60;
}

uint32_t Rate100(double frameRate) { return frameRate > 0 ? uint32_t(frameRate * 100) : 0; }

struct EncodingTaskParams {
    uint32_t frameCount = 0;
    M2V::Encoder* encoder = nullptr;
    Vimo2MPEGClient* client = nullptr;
    Vimo2MPEGProgress* progress = nullptr;
    bool singleFrame = false;
    uint32_t singleFrameMaxBytes = 0;
    bool isTwoPass = false;
};

void EncodePass(EncodingTaskParams* p, M2V::WhichPass pass)
{
    p->encoder->beginPass(pass, long(p->frameCount));
    for (uint32_t i = 0; i < p->frameCount; ++i) {
        M2V::SourceFrame frame;
        p->client->getVideoYUV(i, &frame);
        p->encoder->encodeFrame(frame);
    }
    p->encoder->endPass();
}

int16_t MPEGEncodingTask(EncodingTaskParams* p)
{
    int16_t result = 0;
    try {
        if (p->singleFrame) {
            M2V::SourceFrame frame;
            p->client->getVideoYUV(0, &frame);
            p->encoder->encodeSingleProgressiveFrame(frame, p->singleFrameMaxBytes ? p->singleFrameMaxBytes : 230000);
        } else if (p->isTwoPass) {
            EncodePass(p, M2V::kFirstPass);
            p->progress->SetSecondPass();
            EncodePass(p, M2V::kSecondPass);
        } else {
            EncodePass(p, M2V::kSinglePass);
        }
    } catch (const M2V::Exception& e) {
        result = e.string() == "User Canceled" ? int16_t(-128) : int16_t(kBridgeEncoderFailed);
    } catch (const std::bad_alloc&) {
        result = -108;
    } catch (...) {
        result = kBridgeEncoderFailed;
    }
    return result;
}

// Parts of an encode that both roads make and tear down together.
struct EncodeObjects {
    CommunicationQueuesRec queues;
    std::unique_ptr<Vimo2MPEGClient> client;
    std::unique_ptr<M2V::EncoderParams> encoderParams;
    std::unique_ptr<M2V::Encoder> encoder;
};

// The encoder over the client; -12345 when the settings are refused.
int16_t MakeEncoder(EncodeObjects& objects)
{
    try {
        objects.encoder = std::make_unique<M2V::Encoder>(*objects.client, *objects.encoderParams);
    } catch (const M2V::Exception&) {
        return kBridgeEncoderFailed;
    } catch (const std::bad_alloc&) {
        return -108;
    }
    return 0;
}

} // namespace

// ---- client ----

int16_t Vimo2MPEGClient::Communicate(uint32_t code, intptr_t p1, intptr_t p2)
{
    if (m_Queues->failure != 0)
        return m_Queues->failure;
    if (!m_Queues->serve)
        return kBridgeNoBridgeChannel;
    const int16_t status = m_Queues->serve(BridgeMessage{p1, p2, code});
    if (status != 0)
        m_Queues->failure = status;
    return status;
}

void Vimo2MPEGClient::checked(int16_t status)
{
    if (status != 0)
        throw M2V::Exception("Client Exception");
}

int Vimo2MPEGClient::sendProgress(int codedIndex, int frameCount)
{
    if (Communicate(kMsgPROG, codedIndex, frameCount) != 0)
        throw M2V::Exception("User Canceled");
    return 0;
}

int Vimo2MPEGClient::getVideoYUV(uint32_t frame, M2V::SourceFrame* source)
{
    source->rowBytes = int32_t(m_RowBytes);
    source->pixelFormat = m_PixelFormat;
    source->topFieldFirst = m_TopFieldFirst;
    checked(Communicate(kMsgWAIT, intptr_t(frame), reinterpret_cast<intptr_t>(source)));
    return 0;
}

int Vimo2MPEGClient::requestVideoYUV(uint32_t frame)
{
    checked(Communicate(kMsgREQU, intptr_t(frame), 0));
    return 0;
}

int Vimo2MPEGClient::releaseVideoYUV(uint32_t frame)
{
    checked(Communicate(kMsgRELE, intptr_t(frame), 0));
    return 0;
}

int Vimo2MPEGClient::writeEncodedData(const M2V::EncodedData& data)
{
    checked(Communicate(kMsgWRIT, reinterpret_cast<intptr_t>(&data), 0));
    return 0;
}

void Vimo2MPEGClient::writeSequenceIndexInfo(unsigned long size, unsigned char* bytes)
{
    checked(Communicate(kMsgSEQI, intptr_t(size), reinterpret_cast<intptr_t>(bytes)));
}

void Vimo2MPEGClient::writeEachGOPIndexInfo(const M2V::GOPIndexInfo* gop, const M2V::FrameIndexInfo* frames)
{
    checked(Communicate(kMsgPARS, reinterpret_cast<intptr_t>(gop), reinterpret_cast<intptr_t>(frames)));
}

// ---- progress objects ----

Vimo2MPEGProgress::~Vimo2MPEGProgress()
{
    if (m_OwnsStateDict)
        delete m_StateDict;
}

int16_t Vimo2MPEGProgress::ProgressCallbackMPEG(int32_t, int32_t) { return 0; }

int16_t Vimo2MPEGProgress::SaveEncoderStateForRestore(M2V::Encoder* encoder)
{
    if (m_StateActive && encoder && m_StateDict) {
        m_StateDict->clear();
        // The encoder keeps nothing in the dictionary; the call stays so that a future state has its place.
        encoder->saveState(nullptr);
    }
    return 0;
}

int16_t Vimo2MPEGProgress::RestoreEncoderState(M2V::Encoder* encoder)
{
    if (m_StateActive && m_RestoreState && encoder)
        encoder->restoreState(nullptr);
    return 0;
}

int16_t Vimo2MPEGProgress::ProcessWrite(M2V::Encoder*, const M2V::EncodedData&, bool) { return 0; }

void Vimo2MPEGProgress::ActivateEncoderState()
{
    if (m_StateDict)
        return;
    m_StateDict = new (std::nothrow) QVariantMap;
    if (m_StateDict)
        m_StateActive = m_OwnsStateDict = true;
}

int16_t Vimo2MPEGProgress::ProcessParse(const uint8_t*, const uint8_t*) { return 0; }

MPEGProgressFrames::MPEGProgressFrames(MPEGProgressProc callback) : m_Callback(std::move(callback))
{
    m_RestoreState = true;
}

int16_t MPEGProgressFrames::ProgressCallbackMPEG(int32_t done, int32_t total)
{
    if (m_Canceled)
        return -128;
    if (!m_Callback || done <= m_LastReported)
        return 0;
    const int16_t status = m_Callback(0, done, total);
    m_LastReported = done;
    return status;
}

Vimo2MPEGProgressCont::Vimo2MPEGProgressCont(TimecodeRecord* record, QVariantMap* dictionary,
                                             MPEGProgressProc callback, bool continueEncode, bool isTwoPass)
    : m_Record(record), m_Callback(std::move(callback)), m_IsTwoPass(isTwoPass)
{
    m_StateDict = dictionary;
    m_StateActive = dictionary != nullptr;
    m_RestoreState = continueEncode;
    m_BaseFrames = record ? int32_t(record->framesEncoded) : 0;
}

int16_t Vimo2MPEGProgressCont::ProgressCallbackMPEG(int32_t done, int32_t total)
{
    if (m_Canceled)
        return -128;
    int32_t c = done + m_BaseFrames;
    int32_t t = total;
    if (m_Record)
        t = int32_t(m_Record->totalFrames);
    if (m_IsTwoPass) {
        t *= 2;
        if (m_SecondPass)
            c += total;
    }
    if (done < 0) {
        c = -1;
    } else if (c <= m_LastReported) {
        return 0;
    }
    if (!m_Callback)
        return 0;
    const int16_t status = m_Callback(0, c, t);
    m_LastReported = c;
    return status;
}

int16_t Vimo2MPEGProgressCont::ProcessWrite(M2V::Encoder*, const M2V::EncodedData&, bool)
{
    if (m_Record)
        m_Record->startTimeCode = 0;
    return 0;
}

void Vimo2MPEGProgressCont::PicturesWritten(int32_t pictures)
{
    // The record counts what reached the file, not what the encoder has coded: a continued encode
    // starts after the last picture written, so no coded-but-unwritten picture is lost.
    m_WrittenFrames += pictures;
    if (m_Record)
        m_Record->framesEncoded = uint32_t(m_BaseFrames + m_WrittenFrames);
}

int16_t Vimo2MPEGProgressCont::ProcessParse(const uint8_t* gopWord, const uint8_t* frameWords)
{
    int16_t status = 0;
    if (m_ParFile) {
        status = m_ParFile->addParseInfoFromEncoder(gopWord, frameWords);
        if (status != 0)
            return status;
    }
    if (m_Collector) {
        status = m_Collector->AddGOP(gopWord, frameWords);
        // A GOP is complete in the file and in the index: a killed one-pass encode may resume here.
        if (status == 0 && m_Record && !m_IsTwoPass)
            m_Collector->Checkpoint(*m_Record);
    }
    return status;
}

// ---- settings ----

EncodingParams StandardMovieEncodingParams(bool ntsc)
{
    EncodingParams p;
    p.isNTSC = ntsc;
    p.is4x3 = 1;
    p.bitRate = 6000000;
    p.maxBitRate = 8000000;
    p.fieldOrderMode = 2;
    p.gopType = M2V::kGopClosedIBB;
    p.gopSize = ntsc ? 15 : 12;
    p.gopSpacing = 3;
    p.wantIndexInfo = 1;
    p.firstSegment = 1;
    p.width = 720;
    p.height = ntsc ? 480 : 576;
    p.frameRate = ntsc ? k2997 : 25.0;
    return p;
}

QString EncodingParamsProblem(const EncodingParams& p)
{
    struct FrameSize {
        uint32_t width, height;
    };
    static constexpr FrameSize kStandardSizes[] = {{720, 480}, {704, 480}, {352, 480}, {352, 240}, {720, 576},
                                                   {704, 576}, {352, 576}, {352, 288}, {1280, 720}, {1440, 1080},
                                                   {1920, 1080}};
    bool standardSize = false;
    for (const FrameSize& size : kStandardSizes)
        standardSize = standardSize || (size.width == p.width && size.height == p.height);
    if (!standardSize)
        return QStringLiteral("the frame size %1x%2 is not one a disc's MPEG-2 video may have (720x480, 704x480, "
                              "352x480, 352x240, 720x576, 704x576, 352x576, 352x288, 1280x720, 1440x1080, 1920x1080)")
            .arg(p.width)
            .arg(p.height);
    bool standardRate = false;
    for (double rate : {24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 50.0, 60000.0 / 1001.0})
        standardRate = standardRate || std::fabs(p.frameRate - rate) < 0.005;
    if (!standardRate)
        return QStringLiteral("the frame rate %1 is not one of a disc's (23.976, 24, 25, 29.97, 50, 59.94)")
            .arg(p.frameRate);
    // Standard-definition frames may take up to the high-definition disc's limit for them.
    const bool high = p.height > 576;
    const int64_t least = high ? MPEG2HDCodecSpec::kMinBitrate : MPEG2SDCodecSpec::kMinBitrate;
    const int64_t most = high ? MPEG2HDCodecSpec::kMaxBitrate : MPEG2SDContentInHDCodecSpec::kMaxBitrate;
    const QString definition = high ? QStringLiteral("high") : QStringLiteral("standard");
    if (p.bitRate < least || p.bitRate > most)
        return QStringLiteral("the bit rate %1 is outside the %2 to %3 bits per second of %4-definition MPEG-2 video")
            .arg(p.bitRate)
            .arg(least)
            .arg(most)
            .arg(definition);
    // A peak below the rate is the rate (the encoder's own rule); the asset's settings may hold one.
    if (p.isVBR && (p.maxBitRate <= 0 || p.maxBitRate > most))
        return QStringLiteral("the peak bit rate %1 is outside the 1 to %2 bits per second of %3-definition MPEG-2 video")
            .arg(p.maxBitRate)
            .arg(most)
            .arg(definition);
    return QString();
}

uint32_t EncodedFrameCount(double frameRate, int64_t duration, int32_t timeScale)
{
    if (timeScale <= 0 || frameRate <= 0)
        return 0;
    const double frames = double(duration) * 27000000.0 / double(timeScale) / (27000000.0 / frameRate);
    const double rounded = std::round(frames);
    return rounded <= 0 ? 0 : uint32_t(rounded);
}

int64_t VideoEncodeDuration(QAVVimoMovie movie)
{
    const int64_t whole = QAVVimoGetMovieDuration(movie);
    if (QAVVimoTrack video = QAVVimoGetMovieIndTrackType(movie, 1, Platform::fourCC("vfrr")))
        if (const int64_t end = QAVVimoGetTrackDuration(video); end > 0)
            return std::min(end, whole);
    return whole;
}

// The movie's first enabled video track (null for none), and its media.
static QAVVimoTrack EnabledVideoTrack(QAVVimoMovie movie)
{
    for (int32_t i = 1;; ++i) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrackType(movie, i, Platform::fourCC("vfrr"));
        if (!track || QAVVimoGetTrackEnabled(movie, track))
            return track;
    }
}

static QAVVimoMedia EnabledVideoMedia(QAVVimoMovie movie)
{
    QAVVimoTrack track = EnabledVideoTrack(movie);
    return track ? QAVVimoGetTrackMedia(track) : nullptr;
}

double MovieFrameRate(QAVVimoMovie movie)
{
    QAVVimoMedia media = EnabledVideoMedia(movie);
    const int64_t samples = media ? QAVVimoGetMediaSampleCount(media) : 0;
    const int64_t shown = media ? QAVVimoGetMediaDisplayDuration(media) : 0;
    return samples > 0 && shown > 0 ? double(samples) * double(QAVVimoGetMediaTimeScale(media)) / double(shown) : 0;
}

// The rate the enabled video track declares (0 for none).
static double MovieDeclaredFrameRate(QAVVimoMovie movie)
{
    QAVVimoMedia media = EnabledVideoMedia(movie);
    return media ? QAVVimoGetMediaDeclaredFrameRate(media) : 0;
}

double SourceFrameRate(double measured, double declared)
{
    // The length cannot tell a declared rate apart: an .avi's dropped frame (an empty chunk: ffmpeg's
    // muxer leaves one where an MP3's delay shifts the frames) is a frame time more for the same frames
    // (a second of film counts 23.0 frames a second, a minute 23.96), and Matroska's stamps, rounded to
    // the millisecond, make a second of film 24 frames over 1.000 s and two seconds 48 over 2.001 s.
    return declared > 0 && std::fabs(measured - declared) < 0.05 * declared ? declared : measured;
}

double MovieSourceFrameRate(QAVVimoMovie movie)
{
    return SourceFrameRate(MovieFrameRate(movie), MovieDeclaredFrameRate(movie));
}

int64_t MovieDeclaredFrameCount(QAVVimoMovie movie)
{
    QAVVimoMedia media = EnabledVideoMedia(movie);
    return media ? QAVVimoGetMediaDeclaredFrameCount(media) : 0;
}

DeclaredFrames MovieDeclaredFramesFrom(QAVVimoMovie movie, double from)
{
    DeclaredFrames out;
    QAVVimoTrack track = EnabledVideoTrack(movie);
    QAVVimoMedia media = track ? QAVVimoGetTrackMedia(track) : nullptr;
    const int64_t declared = media ? QAVVimoGetMediaDeclaredFrameCount(media) : 0;
    if (declared <= 0)
        return out;
    out.allHeld = QAVVimoGetMediaSampleCount(media) >= declared;
    const double rate = MovieSourceFrameRate(movie);
    int64_t first = 0;
    if (from > 0 && rate > 0) {
        const int32_t T = QAVVimoGetMovieTimeScale(movie);
        const double offset = T > 0 ? double(QAVVimoGetTrackOffset(track)) / T : 0;
        first = std::clamp<int64_t>(std::llround((from - offset) * rate), 0, declared);
        out.firstTime = int64_t(first * 27000000.0 / rate);
        out.countedFrom = std::max<int64_t>(0, int64_t((first - 0.5) * 27000000.0 / rate));
    }
    out.count = declared - first;
    return out;
}

int64_t MissingFramesAllowed(double sourceFrameRate)
{
    return std::max<int64_t>(1, int64_t(std::ceil(0.2 * sourceFrameRate - 1e-9)));
}

bool IsFilmOnNTSC(const EncodingParams& params, QAVVimoMovie movie, bool progressiveMovie)
{
    // An NTSC disc's rates: 29.97 (fields repeated 3:2) and 59.94 progressive frames (frames repeated 3:2).
    const bool ntscRate = std::fabs(params.frameRate - k2997) < 1e-6 || std::fabs(params.frameRate - k5994) < 1e-6;
    if (!progressiveMovie || !params.isNTSC || !ntscRate)
        return false;
    // 24.000 is not film here: it would have to be slowed by a thousandth, its sound with it. A stream
    // that declares its rate is film when it declares film's and its frames over its length keep to it.
    const double measured = MovieFrameRate(movie);
    const double declared = MovieDeclaredFrameRate(movie);
    if (declared > 0)
        return std::fabs(declared - kFilmRate) < 1e-4 && SourceFrameRate(measured, declared) == declared;
    return std::fabs(measured - kFilmRate) < 0.01;
}

double EncodedPictureRate(const EncodingParams& params, QAVVimoMovie movie)
{
    return movie && IsFilmOnNTSC(params, movie, MovieIsProgressive(movie)) ? kFilmRate : params.frameRate;
}

int32_t FilmGOPPictures(double discRate)
{
    // A disc's GOP is 15 frames: 30 fields at 29.97 (12 film pictures of two and a half fields), 15
    // frames at 59.94 (6 film pictures of two and a half frames).
    return std::fabs(discRate - k5994) < 1e-6 ? 6 : 12;
}

uint32_t FilmFrameOfNTSCTime(double seconds)
{
    // Film frame k is shown from field ceil(5k / 2) of the 3:2 cadence (the encoder's, three fields
    // first): the one whose first field is nearest the time's, the later one of two as near.
    const int64_t field = std::llround(std::max(seconds, 0.0) * 2.0 * k2997);
    const auto firstField = [](int64_t k) { return (k * 5 + 1) / 2; };
    const int64_t before = field * 2 / 5; // the last film frame shown by then
    const int64_t after = before + 1;
    const int64_t beforeField = firstField(before), afterField = firstField(after);
    return uint32_t(field - beforeField < afterField - field ? before : after);
}

bool MovieIsProgressive(QAVVimoMovie movie)
{
    const QAVVimoMedia media = EnabledVideoMedia(movie);
    return media && QAVVimoMediaIsProgressive(media);
}

bool MovieIsVideoRange420(QAVVimoMovie movie)
{
    const QAVVimoMedia media = EnabledVideoMedia(movie);
    return media && QAVVimoMediaIsVideoRange420(media);
}

int32_t MovieFieldOrderShown(QAVVimoMovie movie)
{
    const QAVVimoMedia media = EnabledVideoMedia(movie);
    return media ? QAVVimoMediaFieldOrderShown(media) : 0;
}

void BuildEncoderParams(M2V::EncoderParams& e, const EncodingParams& p, bool movieRoad, uint32_t frameCount,
                        bool embedVersion, const M2V::MarkerInfo* markers, uint32_t markerCount, uint32_t markerFrame,
                        bool progressiveMovie, bool film)
{
    const M2V::FrameRate rate = FrameRateCode(p.frameRate);
    e.setFrameDimensions(int(p.width), int(p.height));
    // 25 fps material is PAL; other rates outside NTSC's are left unspecified.
    M2V::VideoFormat format = M2V::kVideoUnspecified;
    if (p.width > 720)
        format = M2V::kVideo709;
    else if ((!movieRoad || p.isNTSC) && (p.frameRate == k2997 || p.frameRate == 30.0))
        format = M2V::kVideoNTSC;
    else if ((!movieRoad || !p.isNTSC) && p.frameRate == 25.0)
        format = M2V::kVideoPAL;
    e.setVideoFormat(format);
    // The movie road codes a DVD's pictures as I and P pictures only. Its sources come already coded (noise,
    // blocks and ringing of their codec, scaled), and there B pictures came out worse than P pictures at their
    // share of the bits: without them a noisy MPEG-4 part 2 .avi gained 0.3 dB and the H.264 sources lost
    // nothing once the masking below was off. High definition keeps the asset's spacing (not measured there).
    // docs/m2v.md, "The movie road on a noisy .avi".
    const bool progressiveFrames = movieRoad && progressiveMovie;
    // A progressive movie on a disc of an interlaced rate: progressive frames, never field coding. A
    // film's frames at its own cadence: at 29.97 each a progressive frame of an interlaced sequence,
    // shown for two and three fields in turn (the encoder's 3:2 pulldown sets repeat_first_field and
    // top_field_first over each four); at 59.94 each a frame of a progressive sequence shown three and
    // two times in turn (repeat_first_field on every picture, top_field_first on every other one). A
    // film keeps its B pictures: its times and chapters are those measured with them.
    const bool pulldown = movieRoad && film && progressiveFrames &&
                          (rate == M2V::kFrameRate29_97 || rate == M2V::kFrameRate59_94);
    const bool referencesOnly = movieRoad && p.width <= 720 && !pulldown;
    // A GOP is a count of pictures: 15 film pictures would be shown for 37 or 38 fields, more than a
    // disc's 36. A film's GOPs last as the disc's own GOPs of 15 frames (FilmGOPPictures).
    e.setGopPattern(pulldown ? std::min(p.gopSize, FilmGOPPictures(p.frameRate)) : p.gopSize,
                    referencesOnly ? 1 : p.gopSpacing, M2V::GopType(p.gopType));
    e.setProgressive(IsProgressiveRate(rate) || progressiveFrames || (!movieRoad && frameCount == 1));
    e.setInterlacedSequence(progressiveFrames && !IsProgressiveRate(rate) && !pulldown);
    e.setFrameRate(rate);
    if (movieRoad)
        e.setPulldownMode(pulldown ? M2V::kFrameRate23_976 : rate, 0);
    e.setAspectRatio(p.is4x3 ? M2V::kAspect4x3 : M2V::kAspect16x9);
    const bool drop = movieRoad ? (p.isNTSC && p.isDropFrame) : (p.isDropFrame && rate == M2V::kFrameRate29_97);
    e.setStartTimeCode(int(p.startTimeCode >> 24 & 0xFF), int(p.startTimeCode >> 16 & 0xFF),
                       int(p.startTimeCode >> 8 & 0xFF), int(p.startTimeCode & 0xFF), drop);
    if (p.firstSegment)
        e.setSegmentType(M2V::kSegmentFirst);
    if (p.isVBR)
        e.setBitRate(p.bitRate, std::max(p.maxBitRate, p.bitRate));
    else
        e.setBitRate(p.bitRate, movieRoad ? long(p.bitRate) + 1000000 : long(p.bitRate));
    if (movieRoad) {
        if (markers && markerCount != 0)
            e.setMarkers(markers, markerCount);
    } else if (markerFrame != 0) {
        M2V::MarkerInfo marker;
        marker.kind = 1;
        marker.frame = markerFrame;
        marker.flags = 1;
        marker.time = 0;
        e.setMarkers(&marker, 1);
    }
    if (p.isTwoPass)
        e.setRateControlMode(M2V::kRC2PassVBR);
    else if (movieRoad || p.isVBR)
        e.setRateControlMode(M2V::kRC1PassVBR);
    else
        e.setRateControlMode(M2V::kRCCBR);
    if (p.motionEstQuality >= 0 && p.motionEstQuality <= 2)
        e.setMotionEstMode(p.motionEstQuality + 1);
    if (p.motionEstQuality == 2 && (p.isTwoPass || p.isVBR))
        e.setRDOptMode(3);
    unsigned flags = embedVersion ? 0 : 1;
    if (movieRoad && p.wantIndexInfo)
        flags |= p.firstSegment ? M2V::kFeatureGOPIndex : M2V::kFeatureSequenceIndex;
    if (movieRoad) {
        // Every macroblock of a picture at the picture's quantiser, and the rising non-intra matrix at half
        // its slope: the activity masking and the full slope each moved bits to where they bought less
        // PSNR on the road's coded sources (0.5 dB of luma on the .avi, 0.4 on an H.264 .mp4). Intra
        // macroblocks of P pictures take the plain quantiser's levels: the search there cost about 2 % of the
        // encode for 0.03 dB of chroma on the .avi, and the H.264 sources came out finer in every plane
        // without it (docs/m2v.md).
        flags |= M2V::kFeatureNoVisualMasking | M2V::kFeaturePlainIntraInP;
        e.setNonIntraQuantMatrix(2);
    }
    e.setFeatureFlags(flags);
    // One coding thread for each processor this process may run on: more would only take turns on them
    // (the stream is the same for any number).
    e.setMultiprocessorUsage(std::max(1, QThread::idealThreadCount()));
}

// ---- the loop ----

int16_t MPEncodingLoop(CYUVPictureBuffer* buffer, CommunicationQueuesRec* queues, COutputFile* output,
                       Vimo2MPEGProgress* progress, M2V::Encoder* encoder, Vimo2MPEGClient* client,
                       uint32_t frameCount, bool singleFrame, uint32_t singleFrameMaxBytes, bool isTwoPass)
{
    if (int16_t status = progress->RestoreEncoderState(encoder); status != 0)
        return status;
    // Each request of the encoder is served here, on this thread, as it is made; a failure ends the
    // encode with its status (the encoder's requests after it are answered with it unserved).
    queues->failure = 0;
    queues->serve = [&](const BridgeMessage& m) -> int16_t {
        switch (m.code) {
        case kMsgREQU: {
            const auto f = uint32_t(m.p1);
            if (!buffer->PictureInStock(f) && !buffer->GetYUVPicture(f))
                return kBridgeNoPictureForRequest;
            buffer->ReadNewYUVPicture();
            return 0;
        }
        case kMsgWAIT: {
            uint8_t* picture = buffer->GetYUVPicture(uint32_t(m.p1));
            if (!picture)
                return kBridgeNoPictureForWait;
            reinterpret_cast<M2V::SourceFrame*>(m.p2)->baseAddress = picture;
            return 0;
        }
        case kMsgRELE:
            buffer->DeleteYUVPicture(uint32_t(m.p1));
            return 0;
        case kMsgPROG:
            return progress->ProgressCallbackMPEG(int32_t(m.p1), int32_t(m.p2));
        case kMsgWRIT: {
            const auto* data = reinterpret_cast<const M2V::EncodedData*>(m.p1);
            int16_t status = progress->ProcessWrite(encoder, *data, data->startsAtMarker);
            if (status == 0)
                status = output->WriteToOutputFile(data->data, data->size);
            if (status == 0)
                progress->PicturesWritten(data->pictureCount);
            return status;
        }
        case kMsgSEQI:
            return output->WriteToOutputFile(reinterpret_cast<const void*>(m.p2), int64_t(m.p1));
        case kMsgPARS:
            return progress->ProcessParse(reinterpret_cast<const uint8_t*>(m.p1), reinterpret_cast<const uint8_t*>(m.p2));
        default:
            return 0;
        }
    };
    EncodingTaskParams task{frameCount, encoder, client, progress, singleFrame, singleFrameMaxBytes, isTwoPass};
    const int16_t taskResult = MPEGEncodingTask(&task);
    queues->serve = nullptr;
    // A request's failure is the encode's status; the encoder's own outcome otherwise.
    const int16_t status = queues->failure != 0 ? queues->failure : taskResult;
    if ((status == 0 || status == -128) && !singleFrame)
        progress->SaveEncoderStateForRestore(encoder);
    return status;
}

// ---- movie road ----

// A frame the movie could not give is coded black: an encode that got too many of those is not the
// movie and fails (more than a tenth of its frames, or any where the encoder then found no picture).
static int16_t JudgeUnreadFrames(const CYUVPictureBuffer& buffer, uint32_t frameCount, QAVVimoMovie movie, int16_t status)
{
    const uint32_t unread = buffer.GetUnreadFrameCount();
    if (unread == 0 || status == -128)
        return status;
    const bool noPicture = status == kBridgeNoPictureForWait || status == kBridgeNoPictureForRequest;
    QString reason = QAVVimoGetMovieDrawFailure(movie);
    if (reason.isEmpty())
        reason = QStringLiteral("status %1").arg(buffer.GetFirstReadFailure());
    const QString counted = QStringLiteral("%1 of the %2 frames of %3 could not be decoded (%4)")
                                .arg(unread)
                                .arg(frameCount)
                                .arg(QAVVimoGetMoviePath(movie), reason);
    if (noPicture || (status == 0 && uint64_t(unread) * 10 > frameCount)) {
        Platform::systemLog(QStringLiteral("MPEG encode failed: %1.").arg(counted));
        return kBridgePicturesNotDecoded;
    }
    Platform::systemLog(QStringLiteral("MPEG encode: %1; they are black.").arg(counted));
    return status;
}

int16_t Vimo2MPEGBridge(const QString& outPath, QAVVimoMovie movie, EncodingParams& params, int64_t start,
                        int64_t duration, Vimo2MPEGProgress* progress, int64_t outputStart, int64_t* outputPosition,
                        const QString&, const M2V::MarkerInfo* markers, uint32_t markerCount, bool embedVersion)
{
    if (!movie || !progress)
        return -50;
    uint64_t freeBytes = 0;
    if (int16_t status = GetFreeDiscSpace(outPath, &freeBytes); status != 0)
        return status;
    if (GetMaxMPEG2FileSize(movie, duration, params.bitRate) > freeBytes)
        return -34;

    bool topFieldFirst = true;
    // A film coded at its own cadence takes the field order of every picture from its 3:2 pulldown
    // (top_field_first and repeat_first_field over each four pictures): a field order found or chosen
    // would change no byte of it, and voting for one decodes the movie once more.
    const bool filmCadence = IsFilmOnNTSC(params, movie, MovieIsProgressive(movie));
    if (params.fieldOrderMode == 1 && filmCadence) {
        params.fieldDominance = 1;
        params.fieldOrderDetection = kFieldOrderFilmCadence;
    } else if (params.fieldOrderMode == 1) {
        int32_t detection = kFieldOrderUndecided;
        if (int16_t status = IsTopFieldFirst(params.isNTSC, int16_t(params.width), int16_t(params.height), movie, start,
                                             duration, &topFieldFirst, &detection);
            status != 0)
            return status;
        params.fieldDominance = topFieldFirst ? 1 : 2;
        params.fieldOrderDetection = int16_t(detection);
    } else {
        topFieldFirst = params.fieldOrderMode == 2;
        params.fieldDominance = topFieldFirst ? 1 : 2;
        params.fieldOrderDetection = kFieldOrderChosenByUser;
    }

    // Movies cannot be cut into spans here: the copy is the whole movie and the picture cache starts
    // reading at the span's start.
    QAVVimoMovie copy = MakeMovieCopy(movie, 0, 0);
    if (!copy)
        return -2010;
    const int32_t timeScale = QAVVimoGetMovieTimeScale(movie);
    // Progressive frames travel as the encoder's 4:2:0 planes, scaled once from the decoder's pictures;
    // interlaced ones as '2vuy', whose chroma the encoder takes field by field.
    const bool progressiveMovie = MovieIsProgressive(copy);
    // A film on an NTSC disc is coded one picture for each of its frames, not at the disc's rate.
    const bool film = IsFilmOnNTSC(params, copy, progressiveMovie);
    const double pictureRate = film ? kFilmRate : params.frameRate;
    uint32_t n = EncodedFrameCount(pictureRate, duration, timeScale);
    if (n == 0 && duration >= 1)
        n = 1;
    const bool singleFrame = params.isProgressive && n == 1;

    int16_t status = 0;
    {
        const int32_t gamma = params.height > 576 || params.frameRate > 29.98 ? 145636 : 144179;
        CMovieToYUV converter(copy, int16_t(params.width), int16_t(params.height), gamma,
                              params.is4x3 ? 4.0 / 3.0 : 16.0 / 9.0,
                              progressiveMovie ? kQAVVimoY420PixelFormat : kQAVVimo2vuyPixelFormat);
        const bool planar = converter.GetPixelFormat() == kQAVVimoY420PixelFormat;
        // The encoder reads the planes in the rows the movie draws them in: no copy of each frame.
        const int32_t rowBytes = planar ? converter.UseWorldRows() : params.width * 2;
        EncodeObjects objects;
        objects.client = std::make_unique<Vimo2MPEGClient>(
            topFieldFirst, rowBytes, params.isProgressive, &objects.queues,
            planar ? M2V::kPixelFormat_Y420 : M2V::kPixelFormat_2vuy);
        objects.encoderParams = std::make_unique<M2V::EncoderParams>();
        BuildEncoderParams(*objects.encoderParams, params, true, n, embedVersion, markers, markerCount, 0,
                           progressiveMovie, film);
        status = MakeEncoder(objects);
        if (status == 0) {
            if (!converter.IsValid()) {
                status = -2010;
            } else {
                COutputFile output(outPath, EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG,
                                   params.appendOutput != 0, outputStart, outputPosition, 0);
                if (!output.IsOutputFileValid()) {
                    status = -36;
                } else {
                    CYUVPictureBuffer buffer(&converter, Rate100(pictureRate), start, int16_t(params.width),
                                             int16_t(params.height), n, 0);
                    // The encoder takes two GOPs before it codes one, then a GOP at a time: that many
                    // frames read ahead keep decoding and scaling beside the coding (64 MB at most). On
                    // one processor nothing runs beside the coding: the frames are read on this thread
                    // as the encoder asks for them (one at a time), without a thread's wake-ups and
                    // hand-offs, and taken in by the encoder right after their conversion.
                    const size_t frameBytes = std::max<size_t>(buffer.GetYUVDataSize(), 1);
                    if (QThread::idealThreadCount() > 1)
                        buffer.ReadAheadOnThread(std::clamp<size_t>((size_t(64) << 20) / frameBytes, 4,
                                                                    size_t(std::max(params.gopSize, 1)) * 2));
                    else
                        buffer.ReadOneAtATime();
                    status = MPEncodingLoop(&buffer, &objects.queues, &output, progress, objects.encoder.get(),
                                            objects.client.get(), n, singleFrame, params.singleFrameMaxBytes,
                                            params.isTwoPass != 0);
                    status = JudgeUnreadFrames(buffer, n, copy, status);
                }
            }
        }
    }
    QAVVimoDisposeMovie(copy);
    return status;
}

int16_t MPEGEncodeCont(EncodingParams& params, const QString& outPath, QAVVimoMovie movie, int64_t,
                       int64_t duration, const MPEGProgressProc& progress, bool continueEncode, TimecodeRecord* record,
                       QVariantMap* stateDictionary, const QString& veoPath, const MovieMarkerEntry* markers,
                       uint32_t markerCount, bool embedVersion)
{
    if (!movie)
        return -50;
    if (const QString problem = EncodingParamsProblem(params); !problem.isEmpty()) {
        Platform::systemLog(QStringLiteral("MPEG encode of %1 refused: %2").arg(outPath, problem));
        return kBridgeSettingsRefused;
    }
    const uint32_t savedStartTimeCode = params.startTimeCode;
    TimecodeRecord ownRecord;
    QVariantMap ownDictionary;
    if (!record) {
        ownRecord.startTimeCode = params.startTimeCode;
        record = &ownRecord;
    }
    if (!stateDictionary)
        stateDictionary = &ownDictionary;

    const int32_t T = QAVVimoGetMovieTimeScale(movie);
    params.appendOutput = 1;
    params.reserved1 = 0;
    DisableMarkerTracks(movie);

    // The pictures' rate: the film's own where it is coded at its cadence.
    const double pictureRate = EncodedPictureRate(params, movie);
    const bool film = pictureRate != params.frameRate;
    int64_t start = 0;
    int64_t length = duration;
    if (continueEncode) {
        start = pictureRate > 0 ? int64_t(double(T) * record->framesEncoded / pictureRate) : 0;
        length = duration - start;
        params.startTimeCode = record->startTimeCode;
    } else {
        record->totalFrames = EncodedFrameCount(pictureRate, duration, T);
        if (record->totalFrames == 0)
            record->totalFrames = duration > 0 ? 1 : 0;
    }

    int16_t status = 0;
    {
        Vimo2MPEGProgressCont progressObject(record, stateDictionary, progress, continueEncode, params.isTwoPass != 0);
        MPEGParInfoCollector collector(outPath);
        progressObject.SetCollector(&collector);

        std::vector<M2V::MarkerInfo> markerInfo;
        if (markers && markerCount != 0 && T > 0) {
            int64_t previous = start;
            for (uint32_t i = 0; i < markerCount; ++i) {
                const int64_t time = markers[i].time;
                if (!(previous < time && time < duration))
                    continue;
                previous = time;
                M2V::MarkerInfo info;
                // A marker on a frame's start is that frame, whatever the rounding of its time; in a
                // film, the frame the cadence shows nearest its time.
                info.frame = film ? FilmFrameOfNTSCTime(double(time - start) / T)
                                  : uint32_t(double(time - start) * params.frameRate / T + 1e-3);
                info.flags = 1;
                if (continueEncode) {
                    info.kind = 1;
                    info.time = 0;
                } else {
                    info.kind = 0;
                    info.name = std::make_shared<const std::string>(markers[i].name.toStdString());
                }
                markerInfo.push_back(std::move(info));
            }
        }
        params.startTimeCode = record->startTimeCode;
        int64_t position = 0;
        status = Vimo2MPEGBridge(outPath, movie, params, start, length, &progressObject, 0, &position, veoPath,
                                 markerInfo.empty() ? nullptr : markerInfo.data(), uint32_t(markerInfo.size()),
                                 embedVersion);
    }
    if (status == -128 && record->framesEncoded == record->totalFrames)
        status = 0;
    if (status == 0) {
        record->framesEncoded = record->totalFrames;
        record->completed = 1;
        status = WriteEndOfSequence(outPath);
    }
    params.startTimeCode = savedStartTimeCode;
    return status;
}

int16_t MPEGEncode(EncodingParams& params, const QString& outPath, QAVVimoMovie movie, int64_t startTime,
                   int64_t duration, const MPEGProgressProc& progress, bool embedVersion)
{
    return MPEGEncodeCont(params, outPath, movie, startTime, duration, progress, false, nullptr, nullptr, QString(),
                          nullptr, 0, embedVersion);
}

// ---- frames road ----

int16_t MPEGEncodeFramesWithSize(EncodingParams& params, const QString& outPath, uint32_t frameCount,
                                 const MPEGProgressProc& progress, YUVFrameCallback frameCallback, void* refcon,
                                 uint32_t width, uint32_t height, uint32_t markerFrame, bool embedVersion)
{
    uint64_t freeBytes = 0;
    if (int16_t status = GetFreeDiscSpace(outPath, &freeBytes); status != 0)
        return status;
    const uint32_t rate100 = Rate100(params.frameRate);
    if (rate100 == 0)
        return -50;
    const uint64_t needed = uint64_t(frameCount) * uint64_t(std::max(params.bitRate, 0)) * 100 / rate100 / 8;
    if (needed > freeBytes)
        return -34;

    params.fieldDominance = params.fieldOrderMode == 3 ? 2 : 1;
    params.fieldOrderDetection = kFieldOrderChosenByUser;
    EncodeObjects objects;
    objects.client = std::make_unique<Vimo2MPEGClient>(params.fieldOrderMode != 3, width * 2, params.isProgressive,
                                                       &objects.queues);
    objects.encoderParams = std::make_unique<M2V::EncoderParams>();
    EncodingParams sized = params;
    sized.width = width;
    sized.height = height;
    BuildEncoderParams(*objects.encoderParams, sized, false, frameCount, embedVersion, nullptr, 0, markerFrame);
    const bool singleFrame = params.isProgressive && frameCount == 1;

    MPEGProgressFrames progressObject(progress);
    COutputFile output(outPath, EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG, false, 0, nullptr, 0);
    if (!output.IsOutputFileValid())
        return -36;
    CYUVPictureBuffer buffer(frameCallback, refcon, rate100, int16_t(width), int16_t(height), frameCount);
    if (int16_t status = MakeEncoder(objects); status != 0)
        return status;
    return MPEncodingLoop(&buffer, &objects.queues, &output, &progressObject, objects.encoder.get(),
                          objects.client.get(), frameCount, singleFrame, params.singleFrameMaxBytes,
                          params.isTwoPass != 0);
}

int16_t MPEGEncodeFrames(EncodingParams& params, const QString& outPath, uint32_t frameCount,
                         const MPEGProgressProc& progress, YUVFrameCallback frameCallback, void* refcon,
                         uint32_t markerFrame, bool embedVersion)
{
    return MPEGEncodeFramesWithSize(params, outPath, frameCount, progress, frameCallback, refcon, params.width,
                                    params.height, markerFrame, embedVersion);
}
