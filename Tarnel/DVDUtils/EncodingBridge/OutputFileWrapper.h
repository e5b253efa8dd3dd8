// The MPEG-2 file a movie is encoded into, and what lets an interrupted encode go on: side-file
// resources of the output ("inWo" encode in work, "tiCo" progress, "enSt" encoder state, "inRe" source
// and settings, "tePI" the GOP index words) and the parse-info record made from them once the stream is
// complete. Layouts in docs/formats.md.
#pragma once

#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DVDUtils/EncodingBridge/MPEGParInfo.h"
#include "Media/DecodeDamage.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <cstdint>

inline constexpr uint32_t kResTypeInWo = 0x696E576F; // 'inWo'
inline constexpr uint32_t kResTypeTiCo = 0x7469436F; // 'tiCo'
inline constexpr uint32_t kResTypeInRe = 0x696E5265; // 'inRe'
inline constexpr int kEncodeInformationSize = 64;
inline constexpr int kOldEncodeInformationSize = 46;

// An encode whose source decoded with more than kDamagedFramesAllowedPercent per cent of its frames
// damaged fails with kSourceVideoTooDamaged (and leaves no output); below that it succeeds, and the
// damage it saw is the caller's to report (decodeDamage). See docs/media-pipeline.md.
inline constexpr int kDamagedFramesAllowedPercent = 5;
inline constexpr int16_t kSourceVideoTooDamaged = -2020;
// An encode from the movie's start that decoded fewer of its frames than its container declares, by
// more than MissingFramesAllowed, fails with kSourceVideoFramesMissing (the file is cut short or its
// frames could not be decoded: the title would hold its last good picture for the rest).
inline constexpr int16_t kSourceVideoFramesMissing = -2021;

struct DVDSourceCatalogInfo;

class COutputFileWrapper {
public:
    // Decides at once whether the output is continued or made anew (see isValid).
    COutputFileWrapper(const QString& inPath, const QString& outPath, const QString& parPath,
                       EncodingParams* params);
    COutputFileWrapper(const QString& inPath, const QString& outPath, const QString& parPath, const QString& veoPath,
                       EncodingParams* params);
    virtual ~COutputFileWrapper() = default;
    COutputFileWrapper(const COutputFileWrapper&) = delete;
    COutputFileWrapper& operator=(const COutputFileWrapper&) = delete;

    // An interrupted encode of this source with these settings into outPath can be continued.
    static bool canContMovieEncoding(const QString& inPath, const QString& outPath, const EncodingParams* params);
    static uint32_t getPercentEncoded(const QString& inPath, const QString& outPath, const EncodingParams* params);
    static bool movieNeedsEncoding(const QString& inPath, const QString& outPath, const EncodingParams* params);
    // The file carries a "tiCo" resource; completed receives its completed flag.
    static bool fileHasInternalEncodeResourceSignature(const QString& path, bool* completed);
    // The 64-byte "inRe" record of a source and settings.
    static QByteArray encodeInformation(const DVDSourceCatalogInfo& source, const EncodingParams& params);

    bool isValid() const { return mIsValid; }
    bool continuesEncoding() const { return mContinueEncoding; }
    // Encodes (or continues) the movie, stores the progress and, once complete, the parse-info record.
    // -43 on an invalid wrapper; -128 when cancelled (a one-pass output stays for continuation): an
    // encode that runs out of the source's pictures while progress answers -128 is cancelled too
    // (progress is asked once more, with a total of 0, when it ran out without having seen a stop);
    // kSourceVideoTooDamaged when too many of the source's frames did not decode cleanly;
    // kSourceVideoFramesMissing when too few of the frames its container declares could be decoded.
    virtual int16_t encodeMPEG(const MPEGProgressProc& progress, const MovieMarkerEntry* markers, uint32_t markerCount,
                               bool embedVersion);
    virtual int16_t processParsingInfo();
    // The frames of the source that did not decode cleanly in the last encodeMPEG (frames decoded in
    // an earlier, interrupted run of a continued encode are not among them).
    const Platform::DecodeDamage& decodeDamage() const { return mDamage; }

protected:
    virtual void initializeResFork();
    virtual bool initInWorkRes();
    // A new stream's first record: its settings, its start time code and the mark of an encode in work.
    virtual bool initNewStreamRes();
    virtual void encodingClosed(const TimecodeRecord& record, const QVariantMap& state);
    virtual void getFromResTimecode(TimecodeRecord* record, QVariantMap* state);

private:
    void removeOutput();

    QString mInPath;
    QString mOutPath;
    QString mParPath;
    QString mVEOPath;
    EncodingParams* mEncodingParams;
    bool mIsValid = false;
    bool mContinueEncoding = false;
    Platform::DecodeDamage mDamage;
};

// Appends the encoder's GOP index words to the output's "tePI" resource. The words are gathered in
// memory and the resource is stored when the collector closes (the side-file store rewrites a file
// whole on every change); an encode that ends without closing is never continued, so nothing is lost.
class MPEGParInfoCollector {
public:
    explicit MPEGParInfoCollector(const QString& outPath);
    virtual ~MPEGParInfoCollector();
    MPEGParInfoCollector(const MPEGParInfoCollector&) = delete;
    MPEGParInfoCollector& operator=(const MPEGParInfoCollector&) = delete;

    virtual int16_t AddGOP(const uint8_t* gopWord, const uint8_t* frameWords);
    bool isValid() const { return mIsValid; }
    // After a GOP has reached the file: stores the words so far, the progress record and the stream's
    // length in one change of the side file and marks the encode as not in work, so an encode that is
    // killed continues from here (the stream is cut back to that length). At most once per interval.
    virtual void Checkpoint(const TimecodeRecord& record);
    // Milliseconds between checkpoints (tests use 0: every GOP).
    static void setCheckpointInterval(int milliseconds);

protected:
    virtual bool OpenResFork();
    virtual void CloseResFork();

private:
    QString mOutPath;
    bool mIsValid = false;
    QByteArray mIndex; // header and words
    uint32_t mUsedLength = 0;
    uint32_t mGOPCount = 0;
    uint32_t mFrameCount = 0;
    int64_t mLastCheckpoint = 0;
};

// The "enSt" bytes: the encoder state with the stream length the resources belong to.
QByteArray EncoderStateResource(const QVariantMap& state, int64_t dataLength);
