#include "DVDUtils/EncodingBridge/OutputFileWrapper.h"

#include "DVDUtils/EncodingBridge/OutputFiles.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DataObjects/DVDSourceStamp.h"
#include "Pellador/ResourceFile.h"
#include "Pellador/Vimo.h"
#include "Runtime/Log.h"
#include "Runtime/PropertyList.h"
#include "Runtime/FileAccess.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using EncodingBridge::GlobalMutexLocker;

namespace {

template <class T>
void put(QByteArray& bytes, int offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

template <class T>
T get(const QByteArray& bytes, int offset)
{
    T value{};
    if (offset >= 0 && qsizetype(offset + sizeof(T)) <= bytes.size())
        std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return value;
}

void putDate(QByteArray& bytes, int offset, const DVDCatalogDate& date)
{
    put(bytes, offset, date.highSeconds);
    put(bytes, offset + 2, date.lowSeconds);
    put(bytes, offset + 6, date.fraction);
}

int16_t addResource(const QString& path, uint32_t type, const QByteArray& data,
                    Platform::WriteSync sync = Platform::WriteSync::File)
{
    return QAVVimoAddResource(path, type, data, EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG, sync);
}

// The "in work" mark: an encode is under way and the stream is not to be continued from.
QByteArray inWorkMark()
{
    QByteArray mark(2, '\0');
    mark[0] = 1;
    return mark;
}

// A new empty file, read and write for everybody the umask allows.
bool createEmptyFile(const QString& path)
{
    const int fd = Platform::openRegularFile(QFile::encodeName(path), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

constexpr char kDataLengthKey[] = "dataLength";

bool writesOverInput(const QString& inPath, const QString& outPath, const QString& parPath, const QString& veoPath)
{
    for (const QString& written : {outPath, parPath, veoPath, QAVVimoResourceSidePath(outPath)})
        if (Platform::isSameFile(inPath, written)) {
            Platform::systemLog(QStringLiteral("The encode of %1 would write over it (as %2); refused.").arg(inPath, written));
            return true;
        }
    return false;
}
std::atomic<int> checkpointInterval{1000};

int64_t fileLength(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

// The stream length an "enSt" belongs to; -1 when it records none.
int64_t recordedDataLength(const QString& outPath)
{
    QByteArray bytes;
    if (QAVVimoGet1Resource(outPath, EncodingBridge::kResTypeEnSt, &bytes) != 0)
        return -1;
    const auto list = Platform::propertyListFromData(bytes);
    if (!list || list->typeId() != QMetaType::QVariantMap)
        return -1;
    const QVariant length = list->toMap().value(QString::fromLatin1(kDataLengthKey));
    return length.isValid() ? length.toLongLong() : -1;
}

QByteArray recordBytes(const TimecodeRecord& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof(record));
}

} // namespace

QByteArray EncoderStateResource(const QVariantMap& state, int64_t dataLength)
{
    QVariantMap stored = state;
    stored.insert(QString::fromLatin1(kDataLengthKey), qlonglong(dataLength));
    return Platform::dataFromPropertyList(stored, Platform::PropertyListFormat::XML).value_or(QByteArray());
}

QByteArray COutputFileWrapper::encodeInformation(const DVDSourceCatalogInfo& source, const EncodingParams& p)
{
    QByteArray bytes(kEncodeInformationSize, '\0');
    putDate(bytes, 0, source.creationDate);
    putDate(bytes, 8, source.contentModDate);
    put<uint64_t>(bytes, 16, source.dataSize);
    put<uint8_t>(bytes, 24, p.isNTSC);
    put<uint8_t>(bytes, 25, p.isNTSC ? p.isDropFrame : 0);
    put<uint8_t>(bytes, 26, p.is4x3);
    put<int32_t>(bytes, 28, p.bitRate);
    put<int16_t>(bytes, 32, p.fieldOrderMode);
    put<uint32_t>(bytes, 34, p.startTimeCode);
    put<uint8_t>(bytes, 38, p.isVBR);
    put<int32_t>(bytes, 40, p.maxBitRate);
    put<int16_t>(bytes, 44, p.motionEstQuality);
    put<uint8_t>(bytes, 46, p.isProgressive);
    put<uint32_t>(bytes, 48, p.width);
    put<uint32_t>(bytes, 52, p.height);
    put<double>(bytes, 56, p.frameRate);
    return bytes;
}

COutputFileWrapper::COutputFileWrapper(const QString& inPath, const QString& outPath, const QString& parPath,
                                       EncodingParams* params)
    : COutputFileWrapper(inPath, outPath, parPath, QString(), params)
{
}

COutputFileWrapper::COutputFileWrapper(const QString& inPath, const QString& outPath, const QString& parPath,
                                       const QString& veoPath, EncodingParams* params)
    : mInPath(inPath), mOutPath(outPath), mParPath(parPath), mVEOPath(veoPath), mEncodingParams(params)
{
    initializeResFork();
}

void COutputFileWrapper::removeOutput()
{
    QFile::remove(QAVVimoResourceSidePath(mOutPath));
    QFile::remove(mOutPath);
}

void COutputFileWrapper::initializeResFork()
{
    GlobalMutexLocker lock;
    mIsValid = mContinueEncoding = false;
    if (!mEncodingParams || mOutPath.isEmpty() || !QFileInfo::exists(mInPath))
        return;
    // Nothing is written over the movie being encoded: not the stream, its record or its VEO file.
    if (writesOverInput(mInPath, mOutPath, mParPath, mVEOPath))
        return;
    if (QFileInfo::exists(mOutPath)) {
        if (canContMovieEncoding(mInPath, mOutPath, mEncodingParams)) {
            // What was written after the last checkpoint of an encode that was killed goes.
            const int64_t recorded = recordedDataLength(mOutPath);
            if (recorded >= 0 && fileLength(mOutPath) > recorded && SetNewDataForkSize(mOutPath, recorded) != 0)
                return;
            mContinueEncoding = true;
            mIsValid = initInWorkRes();
            return;
        }
        removeOutput();
        if (QFileInfo::exists(mOutPath))
            return;
    }
    if (createEmptyFile(mOutPath))
        mIsValid = initNewStreamRes();
}

// The records written while an encode is in work mark it so (or are checkpoints a killed encode goes
// on from): none of them is waited for on the disk. A crash of the system may take the side file back
// to an earlier one of them or leave it out, and a stream without its record, or marked in work, is
// never taken as encoded. The record of the finished encode is waited for.
bool COutputFileWrapper::initInWorkRes()
{
    GlobalMutexLocker lock;
    return addResource(mOutPath, kResTypeInWo, inWorkMark(), Platform::WriteSync::None) == 0;
}

bool COutputFileWrapper::initNewStreamRes()
{
    GlobalMutexLocker lock;
    const auto source = DVDSourceStamp::readCatalogInfo(mInPath);
    if (!source)
        return false;
    TimecodeRecord record;
    record.startTimeCode = mEncodingParams->startTimeCode;
    return QAVVimoAddResources(mOutPath,
                               {{kResTypeInRe, encodeInformation(*source, *mEncodingParams)},
                                {kResTypeTiCo, recordBytes(record)},
                                {kResTypeInWo, inWorkMark()}},
                               EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG, Platform::WriteSync::None) == 0;
}

bool COutputFileWrapper::canContMovieEncoding(const QString& inPath, const QString& outPath,
                                              const EncodingParams* p)
{
    if (inPath.isEmpty() || outPath.isEmpty() || !p)
        return false;
    GlobalMutexLocker lock;
    const auto source = DVDSourceStamp::readCatalogInfo(inPath);
    if (!source || !QFileInfo::exists(outPath))
        return false;
    QByteArray inWork, info;
    if (QAVVimoGet1Resource(outPath, kResTypeInWo, &inWork) != 0 || inWork.isEmpty() || inWork[0] != 0)
        return false;
    if (QAVVimoGet1Resource(outPath, kResTypeInRe, &info) != 0)
        return false;
    if (info.size() == kOldEncodeInformationSize) {
        // The older record ends before the picture settings: standard-definition interlaced material.
        const bool ntsc = info[24] != 0;
        info.resize(kEncodeInformationSize, '\0');
        put<uint8_t>(info, 46, 0);
        put<uint32_t>(info, 48, 720);
        put<uint32_t>(info, 52, ntsc ? 480 : 576);
        put<double>(info, 56, ntsc ? 30000.0 / 1001.0 : 25.0);
    } else if (info.size() != kEncodeInformationSize) {
        return false;
    }
    const QByteArray current = encodeInformation(*source, *p);
    // Byte 25 (drop frame) only counts for NTSC material; reserved bytes are not compared.
    static constexpr int kCompared[][2] = {{0, 25}, {26, 1}, {28, 10}, {38, 1}, {40, 7}, {48, 16}};
    for (const auto& range : kCompared)
        if (std::memcmp(info.constData() + range[0], current.constData() + range[0], size_t(range[1])) != 0)
            return false;
    if (info[24] != 0 && info[25] != current[25])
        return false;
    // A stream shorter than its resources say has lost data: it cannot be continued.
    const int64_t recorded = recordedDataLength(outPath);
    return recorded < 0 || fileLength(outPath) >= recorded;
}

uint32_t COutputFileWrapper::getPercentEncoded(const QString& inPath, const QString& outPath,
                                               const EncodingParams* params)
{
    GlobalMutexLocker lock;
    if (!canContMovieEncoding(inPath, outPath, params))
        return 0;
    QByteArray bytes;
    if (QAVVimoGet1Resource(outPath, kResTypeTiCo, &bytes) != 0 || bytes.size() < int(sizeof(TimecodeRecord)))
        return 0;
    TimecodeRecord record;
    std::memcpy(&record, bytes.constData(), sizeof(record));
    if (record.completed)
        return 100;
    if (record.framesEncoded == 0 || record.totalFrames == 0)
        return 0;
    if (record.framesEncoded == record.totalFrames)
        return 100;
    return uint32_t(uint64_t(record.framesEncoded) * 100 / record.totalFrames);
}

bool COutputFileWrapper::movieNeedsEncoding(const QString& inPath, const QString& outPath,
                                            const EncodingParams* params)
{
    return getPercentEncoded(inPath, outPath, params) != 100;
}

bool COutputFileWrapper::fileHasInternalEncodeResourceSignature(const QString& path, bool* completed)
{
    GlobalMutexLocker lock;
    QByteArray bytes;
    if (QAVVimoGet1Resource(path, kResTypeTiCo, &bytes) != 0)
        return false;
    if (completed)
        *completed = bytes.size() > 12 && bytes[12] != 0;
    return true;
}

void COutputFileWrapper::getFromResTimecode(TimecodeRecord* record, QVariantMap* state)
{
    GlobalMutexLocker lock;
    QByteArray bytes;
    if (QAVVimoGet1Resource(mOutPath, kResTypeTiCo, &bytes) == 0 && bytes.size() >= int(sizeof(TimecodeRecord)))
        std::memcpy(record, bytes.constData(), sizeof(TimecodeRecord));
    if (mContinueEncoding && state && QAVVimoGet1Resource(mOutPath, EncodingBridge::kResTypeEnSt, &bytes) == 0) {
        const auto list = Platform::propertyListFromData(bytes);
        if (list && list->typeId() == QMetaType::QVariantMap) {
            *state = list->toMap();
            state->remove(QString::fromLatin1(kDataLengthKey));
        }
    }
}

void COutputFileWrapper::encodingClosed(const TimecodeRecord& record, const QVariantMap& state)
{
    GlobalMutexLocker lock;
    if (!QFileInfo::exists(mOutPath))
        return;
    std::vector<std::pair<uint32_t, QByteArray>> resources{{kResTypeInWo, QByteArray(2, '\0')},
                                                           {kResTypeTiCo, recordBytes(record)}};
    // The encoder's state serves a continued encode only: a finished stream's record goes without it
    // (the checkpoints' one is taken away in this write, not by the parse-info step in one more).
    std::vector<uint32_t> removed;
    if (record.completed) {
        removed.push_back(EncodingBridge::kResTypeEnSt);
    } else if (const QByteArray stateBytes = EncoderStateResource(state, fileLength(mOutPath)); !stateBytes.isEmpty()) {
        resources.emplace_back(EncodingBridge::kResTypeEnSt, stateBytes);
    }
    QAVVimoUpdateResources(mOutPath, resources, removed, EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG);
}

int16_t COutputFileWrapper::encodeMPEG(const MPEGProgressProc& progress, const MovieMarkerEntry* markers,
                                       uint32_t markerCount, bool embedVersion)
{
    if (!mIsValid)
        return -43;
    TimecodeRecord record;
    QVariantMap state;
    record.startTimeCode = mEncodingParams->startTimeCode;
    getFromResTimecode(&record, &state);

    if (mContinueEncoding && record.completed) {
        // Finished earlier: only the parse-info record may be missing. What follows the stream's end
        // code (zeros a volume left after an interrupted write) is no part of it and goes first.
        if (const int16_t repaired = CutOffZerosAfterEndSequence(mOutPath, 0); repaired != 0)
            return repaired;
        encodingClosed(record, state);
        return processParsingInfo();
    }

    QAVVimoMovie movie = nullptr;
    bool keepsNothing = false;
    mDamage = {};
    // Every reader of the source in this process (the encoder's own movie among them) reports the
    // frames it decodes to the watch.
    const Platform::DecodeDamageWatch watch(mInPath);
    int16_t status = QAVVimoNewMovieFromFile(mInPath, &movie);
    int64_t duration = 0;
    if (status == 0 && movie) {
        duration = VideoEncodeDuration(movie);
        // A continued encode decodes the movie from the first picture it codes: the frames judged are
        // those the file declares from the one shown there on.
        const double partStart = mContinueEncoding && record.framesEncoded > 0
                                     ? record.framesEncoded / EncodedPictureRate(*mEncodingParams, movie)
                                     : 0;
        // Whether the caller asked for a stop: the encoder may meet it only after another failure (the
        // end of a file cut short, a picture not decoded) or not at all (asked after its last report).
        bool stopAsked = false;
        MPEGProgressProc watched;
        if (progress)
            watched = [&](int32_t reserved, int32_t done, int32_t total) -> int16_t {
                const int16_t answer = progress(reserved, done, total);
                stopAsked = stopAsked || answer == -128;
                return answer;
            };
        status = MPEGEncodeCont(*mEncodingParams, mOutPath, movie, 0, duration, watched, mContinueEncoding, &record,
                                &state, mVEOPath, markers, markerCount, embedVersion);
        const DeclaredFrames declared = MovieDeclaredFramesFrom(movie, partStart);
        mDamage = watch.damage(declared.countedFrom);
        mDamage.framesExpected = declared.count;
        mDamage.expectedFrom = declared.firstTime;
        // A source that does not stand for its movie is no stream to build with; what is seen of it
        // stays for the caller's report.
        const auto refuse = [&](int16_t why, const QString& what) {
            Platform::systemLog(QStringLiteral("The encode of %1: %2; refused.").arg(mInPath, what));
            record.completed = 0;
            status = why;
        };
        // A movie cut short, or one whose frames the decoder refused, gives fewer frames than its file
        // declares: its title would hold the last good picture over the frames missing. Frames whose
        // packets lie past the end of a file cut short are missing, though the encoder met them unread.
        const bool framesMissing = mDamage.framesMissing() > MissingFramesAllowed(MovieSourceFrameRate(movie));
        const QString missing = QStringLiteral("%1 of the %2 frames its file declares decoded")
                                    .arg(mDamage.framesSeen)
                                    .arg(mDamage.framesExpected);
        // An encode that ran out of pictures (the end of a file cut short) while a stop was asked was
        // stopped, and what it decoded is judged by the next encode, not by this part of it. (A
        // failure of its own, a full disc say, stays what it is.) One that failed keeps its complete
        // groups of pictures for the next to continue; one that got to its end holds pictures made
        // up for the frames missing, and keeps nothing.
        const bool outOfPictures = status == kBridgePicturesNotDecoded || status == kBridgeNoPictureForWait ||
                                   status == kBridgeNoPictureForRequest || (status == 0 && framesMissing);
        if (outOfPictures && progress && !stopAsked)
            stopAsked = progress(0, 0, 0) == -128;
        if (outOfPictures && stopAsked) {
            keepsNothing = status == 0;
            record.completed = 0;
            status = -128;
        }
        if (status == kBridgePicturesNotDecoded && framesMissing && !declared.allHeld)
            refuse(kSourceVideoFramesMissing, missing);
        if (status == 0 && mDamage.exceeds(kDamagedFramesAllowedPercent))
            refuse(kSourceVideoTooDamaged,
                   QStringLiteral("%1 of %2 frames damaged").arg(mDamage.framesDamaged).arg(mDamage.framesSeen));
        if (status == 0 && framesMissing)
            refuse(kSourceVideoFramesMissing, missing);
        encodingClosed(record, state);
    } else if (status == 0) {
        status = -2010;
    }
    if (status != 0 && (status != -128 || mEncodingParams->isTwoPass || keepsNothing))
        removeOutput();
    if (status == 0) {
        status = processParsingInfo();
        if (status == -43 && movie) {
            const int64_t T = QAVVimoGetMovieTimeScale(movie);
            const uint64_t f = T > 0 ? uint64_t(duration) * (mEncodingParams->isNTSC ? 2997 : 2500) / uint64_t(T) / 100 : 0;
            if (f == 1 || (f == 0 && duration >= 1)) {
                if (!mParPath.isEmpty())
                    QFile::remove(mParPath);
                status = 0;
            }
        }
    }
    if (movie)
        QAVVimoDisposeMovie(movie);
    return status;
}

int16_t COutputFileWrapper::processParsingInfo()
{
    if (!QFileInfo::exists(mOutPath))
        return -43;
    Par::EncoderSettings settings;
    settings.isNTSC = mEncodingParams->isNTSC;
    settings.isDropFrame = mEncodingParams->isDropFrame;
    settings.is4x3 = mEncodingParams->is4x3;
    settings.isProgressive = mEncodingParams->isProgressive;
    settings.width = mEncodingParams->width;
    settings.height = mEncodingParams->height;
    settings.frameRate = mEncodingParams->frameRate;
    settings.startTimeCode = mEncodingParams->startTimeCode;
    QString parPath;
    if (!mParPath.isEmpty()) {
        if (QFileInfo::exists(mParPath) && !QFile::remove(mParPath))
            return -61;
        if (createEmptyFile(mParPath))
            parPath = mParPath;
    }
    return MPEGParInfoInterface(mOutPath, parPath, settings, false, nullptr, nullptr);
}

// ---- index collector ----

MPEGParInfoCollector::MPEGParInfoCollector(const QString& outPath) : mOutPath(outPath)
{
    mIsValid = OpenResFork();
}

MPEGParInfoCollector::~MPEGParInfoCollector()
{
    if (mIsValid) {
        put<uint32_t>(mIndex, 0, mUsedLength);
        put<uint32_t>(mIndex, 4, mGOPCount);
        put<uint32_t>(mIndex, 8, mFrameCount);
        mIndex.resize(mUsedLength);
        GlobalMutexLocker lock;
        // Still in work: the record of the encode's end follows.
        addResource(mOutPath, EncodingBridge::kResTypeTePI, mIndex, Platform::WriteSync::None);
    }
    CloseResFork();
}

bool MPEGParInfoCollector::OpenResFork()
{
    GlobalMutexLocker lock;
    if (!QFileInfo::exists(mOutPath))
        return false;
    QByteArray existing;
    if (QAVVimoGet1Resource(mOutPath, EncodingBridge::kResTypeTePI, &existing) == 0 && existing.size() >= 12) {
        const uint32_t used = get<uint32_t>(existing, 0);
        if (used < 12 || used > uint32_t(existing.size()))
            return false;
        mIndex = existing.left(qsizetype(used));
        mUsedLength = used;
        mGOPCount = get<uint32_t>(existing, 4);
        mFrameCount = get<uint32_t>(existing, 8);
        return true;
    }
    mIndex = QByteArray(12, '\0');
    mUsedLength = 12;
    mGOPCount = mFrameCount = 0;
    return true;
}

void MPEGParInfoCollector::CloseResFork() { mIndex.clear(); }

void MPEGParInfoCollector::setCheckpointInterval(int milliseconds) { checkpointInterval = milliseconds; }

void MPEGParInfoCollector::Checkpoint(const TimecodeRecord& record)
{
    if (!mIsValid)
        return;
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (mLastCheckpoint != 0 && now - mLastCheckpoint < checkpointInterval.load())
        return;
    mLastCheckpoint = now;
    QByteArray index = mIndex;
    put<uint32_t>(index, 0, mUsedLength);
    put<uint32_t>(index, 4, mGOPCount);
    put<uint32_t>(index, 8, mFrameCount);
    GlobalMutexLocker lock;
    // A failed checkpoint only means a kill would start over; the encode goes on.
    QAVVimoAddResources(mOutPath,
                        {{EncodingBridge::kResTypeTePI, index},
                         {kResTypeTiCo, recordBytes(record)},
                         {EncodingBridge::kResTypeEnSt, EncoderStateResource({}, fileLength(mOutPath))},
                         {kResTypeInWo, QByteArray(2, '\0')}},
                        EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG, Platform::WriteSync::None);
}

int16_t MPEGParInfoCollector::AddGOP(const uint8_t* gopWord, const uint8_t* frameWords)
{
    if (!mIsValid || !gopWord || !frameWords)
        return -43;
    const uint32_t n = gopWord[0] >> 3;
    mIndex.append(reinterpret_cast<const char*>(gopWord), 4);
    mIndex.append(reinterpret_cast<const char*>(frameWords), qsizetype(4) * n);
    mUsedLength += 4 + 4 * n;
    ++mGOPCount;
    mFrameCount += n;
    return 0;
}
