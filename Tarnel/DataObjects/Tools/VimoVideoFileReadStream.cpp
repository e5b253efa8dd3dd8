#include "DataObjects/Tools/VimoVideoFileReadStream.h"

#include "CoreUtils/FileUtils.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "VimoAccess/VimoAccess.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr size_t kMaxFilePath = 1023;
const QString kStreamLog = QStringLiteral("VEZI_VimoStreamLog");
} // namespace

VimoVideoFileReadStream::VimoVideoFileReadStream(int64_t bufferSize) : FileStream(bufferSize)
{
    // The stream's log detail follows the user default of the same name.
    TSSetLogDetailLevelFromDefault(kStreamLog, kStreamLog);
}

VimoVideoFileReadStream::~VimoVideoFileReadStream() { closeFile(); }

std::shared_ptr<VimoVideoFileReadStream> VimoVideoFileReadStream::vimoVideoFileReadStreamWithFilePath(
    const QString& path, int32_t bufferSize, int32_t videoTrackIndex, int64_t firstDecodeTime, int64_t maxDecodeTime)
{
    auto stream = std::make_shared<VimoVideoFileReadStream>(bufferSize);
    stream->openFile(path, 0, videoTrackIndex, firstDecodeTime, maxDecodeTime);
    return stream;
}

int32_t VimoVideoFileReadStream::openFile(const QString& path, int32_t mode, int32_t videoTrackIndex,
                                          int64_t firstDecodeTime, int64_t maxDecodeTime)
{
    if (mode != 0)
        return -50;
    closeFile();
    FileUtils::FSSpec spec;
    if (int16_t status = FileUtils::getFSSpec(&spec, path, true); status != 0)
        return status;
    QAVVimoMovieFileRef file = nullptr;
    if (int16_t status = QAVVimoOpenMovieFile(spec.path, &file, kQAVVimoReadPermission); status != 0)
        return status;
    const int16_t made = QAVVimoNewMovieFromFile(&_movie, file, nullptr, nullptr,
                                                 kQAVVimoNewMovieActive | kQAVVimoNewMovieDontResolveDataRefs, nullptr);
    QAVVimoCloseMovieFile(file);
    if (made != 0)
        return made;
    _track = QAVVimoGetMovieIndTrackType(_movie, videoTrackIndex, Platform::fourCC("vfrr"));
    if (!_track)
        return -2009;
    _media = QAVVimoGetTrackMedia(_track);
    if (!_media)
        return -2008;
    _sampleCount = uint64_t(std::max<int64_t>(QAVVimoGetMediaSampleCount(_media), 0));
    _displayDuration = QAVVimoGetMediaDisplayDuration(_media);
    const int64_t maxTime = maxDecodeTime != 0 ? maxDecodeTime : QAVVimoGetMediaDecodeDuration(_media);
    const uint32_t sourceType = VimoAccess::getSourceTypeFromVideoMedia(_media);
    _timeScale = QAVVimoGetMediaTimeScale(_media);
    _preciseTimeScale = getPreciseTimeScale(_timeScale, sourceType);
    didOpenFileWithMedia(_media, sourceType);
    _filePath = path;
    mFilePath = path.toStdString().substr(0, kMaxFilePath);
    _prevBytePosition = mBytePosition = 0;
    _curDecodeTime = _initialDecodeTime = firstDecodeTime;
    _maxDecodeTime = maxTime;
    _curSampleDescriptionIndex = 1;
    mBufferStream.setByteSize(0);
    mByteSize = 0;
    checkBuffer(0, 1);
    mByteSize = mBufferStream.getByteSize();
    return 0;
}

void VimoVideoFileReadStream::closeFile()
{
    if (_movie)
        QAVVimoDisposeMovie(_movie);
    _movie = nullptr;
    _track = nullptr;
    _media = nullptr;
    mByteSize = _prevBytePosition = mBytePosition = _maxDecodeTime = _curDecodeTime = 0;
    mBufferStream.setByteSize(0);
    mFilePath.clear();
    _filePath.clear();
}

int64_t VimoVideoFileReadStream::getBytePosition() const
{
    return _prevBytePosition + mBufferStream.getBytePosition();
}

void VimoVideoFileReadStream::setBytePosition(int64_t position)
{
    checkBuffer(position, 1);
}

bool VimoVideoFileReadStream::isBytePositionInCurrentWindow(int64_t position) const
{
    return _prevBytePosition <= position && position < mBytePosition;
}

void VimoVideoFileReadStream::checkBuffer(int64_t position, int64_t count)
{
    if (!_media || position < 0)
        return;
    const int64_t last = position + std::max<int64_t>(count, 1) - 1;
    if (_prevBytePosition <= position && last < _prevBytePosition + mBufferStream.getByteSize() && last < mBytePosition) {
        mBufferStream.setBytePosition(position - _prevBytePosition);
        return;
    }
    if (position != mBytePosition) {
        int64_t start = _curDecodeTime;
        if (position < _prevBytePosition) {
            _prevBytePosition = mBytePosition = 0;
            start = _curDecodeTime = _initialDecodeTime;
        }
        int64_t decodeTime = 0, offset = 0;
        if (seekFromDecodeTime(start, position, &decodeTime, &offset) == 0) {
            _curDecodeTime = decodeTime;
            mBytePosition = position - offset;
        }
    }
    if (_curDecodeTime > _maxDecodeTime)
        return;
    QAVVimoMediaSample sample;
    if (QAVVimoGetMediaSample2(_media, nullptr, 0, _curDecodeTime, 1, &sample) != 0 || sample.size < 0)
        return;
    if (sample.size > mMaxBufferSize)
        setBufferSize(sample.size);
    // A subclass may refuse to grow for a size the file cannot hold; nothing is read then.
    if (sample.size > mMaxBufferSize)
        return;
    // The size asked first is the most that is read.
    if (QAVVimoGetMediaSample2(_media, getInputBuffer(), sample.size, _curDecodeTime, 1, &sample) != 0)
        return;
    _curSampleDescriptionIndex = sample.descriptionIndex;
    const int64_t raw = sample.size;
    _prevBytePosition = mBytePosition;
    mBytePosition += raw;
    _curDecodeTime = sample.decodeTime + sample.decodeDuration;
    const int64_t inside = std::clamp<int64_t>(position - _prevBytePosition, 0, raw);
    mBufferStream.setByteSize(raw);
    mBufferStream.setBytePosition(inside);
    mByteSize = _prevBytePosition + raw;
    const int32_t extra = didFillBufferAtDecodeTime(sample.decodeTime, sample.decodeDuration, sample.flags,
                                                    sample.displayOffset, uint32_t(raw));
    if (extra != 0) {
        // A subclass that grows a sample must have made room for it.
        const int64_t delivered = std::clamp<int64_t>(raw + extra, 0, int64_t(mWindow.size()));
        mBytePosition = _prevBytePosition + delivered;
        mBufferStream.setByteSize(delivered);
        // A position past the raw sample's end lies inside the grown one.
        mBufferStream.setBytePosition(std::clamp<int64_t>(position - _prevBytePosition, 0, delivered));
        mByteSize = _prevBytePosition + delivered;
    }
}

int16_t VimoVideoFileReadStream::seekFromDecodeTime(int64_t startTime, int64_t target, int64_t* outDecodeTime,
                                                    int64_t* outByteOffset)
{
    int64_t position = mBytePosition;
    int64_t time = startTime;
    if (position > target || time > _maxDecodeTime) {
        *outDecodeTime = time;
        *outByteOffset = target - position;
        return 0;
    }
    for (;;) {
        QAVVimoMediaSample sample;
        if (int16_t status = QAVVimoGetMediaSample2(_media, nullptr, 0, time, 1, &sample); status != 0)
            return status;
        const uint64_t id = auIDAtSampleDecodeTime(sample.decodeTime, _media, sample.decodeDuration);
        const int32_t extra = didSeekToAUID(id, uint64_t(position + sample.size));
        const int64_t nextPosition = position + sample.size + extra;
        const int64_t nextTime = sample.decodeTime + sample.decodeDuration;
        if (target < nextPosition || nextTime > _maxDecodeTime || nextPosition <= position) {
            *outDecodeTime = time;
            *outByteOffset = target - position;
            return 0;
        }
        time = nextTime;
        position = nextPosition;
    }
}

int64_t VimoVideoFileReadStream::toScr(int64_t value) const
{
    if (_preciseTimeScale <= 0)
        return 0;
    return int64_t(std::nearbyint(double(value * 27000000) / _preciseTimeScale));
}

int32_t VimoVideoFileReadStream::didFillBufferAtDecodeTime(int64_t t, int64_t d, uint32_t flags, int64_t displayOffset,
                                                           uint32_t bytesRead)
{
    _VimoVideoSampleInfo info;
    info.auID = auIDAtSampleDecodeTime(t, _media, d);
    info.sampleFlags = flags;
    info.decodeTimeScr = toScr(t);
    info.decodeDurationScr = toScr(d);
    info.displayOffsetScr = toScr(displayOffset);
    return didFillBufferWithMediaSample(info, bytesRead);
}

uint64_t VimoVideoFileReadStream::auIDAtSampleDecodeTime(int64_t decodeTime, QAVVimoMedia media,
                                                         int64_t decodeDurationPerSample) const
{
    const int64_t n = QAVVimoMediaDecodeTimeToSampleNum(media, decodeTime, nullptr, nullptr);
    if (decodeDurationPerSample == 0) {
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "decodeDurationPerSample");
        decodeDurationPerSample = 1;
    }
    const int64_t first = _initialDecodeTime / decodeDurationPerSample + 1;
    if (n < first)
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "sampleNum >= firstSampleNum");
    return uint64_t(n - first);
}

double VimoVideoFileReadStream::getPreciseTimeScale(int32_t timeScale, uint32_t mediaType)
{
    return VimoAccess::isH264MediaType(mediaType) ? VimoAccess::preciseTimeScaleForVimoH264(timeScale)
                                                  : VimoAccess::preciseTimeScale(timeScale);
}

bool VimoVideoFileReadStream::shouldSkipAfterPictureHeaderToBytePosition(int64_t* position)
{
    if (position)
        *position = mBytePosition;
    return true;
}

uint8_t* VimoVideoFileReadStream::getInputBuffer()
{
    return mWindow.data();
}

void VimoVideoFileReadStream::setBufferSize(int64_t size)
{
    if (mWindow.empty()) {
        mMaxBufferSize = size;
        return;
    }
    if (size > int64_t(mWindow.size())) {
        mByteSize = 0;
        mWindow.assign(size_t(size), 0);
        mWindow.shrink_to_fit();
        mBufferStream.setBuffer(mWindow.data(), 0);
    }
    mMaxBufferSize = size;
}

int64_t VimoVideoFileReadStream::read(void* destination, int64_t count)
{
    if (count <= 0 || !destination)
        return 0;
    auto* out = static_cast<uint8_t*>(destination);
    int64_t total = 0;
    while (total < count) {
        const int64_t position = getBytePosition();
        checkBuffer(position, 1);
        if (position >= mByteSize || getBytePosition() != position)
            break;
        const int64_t n = mBufferStream.read(out + total, count - total);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

const uint8_t* VimoVideoFileReadStream::directBytes(int64_t& count)
{
    count = 0;
    const int64_t position = getBytePosition();
    checkBuffer(position, 1);
    if (position >= mByteSize || getBytePosition() != position)
        return nullptr;
    return mBufferStream.directBytes(count);
}

void VimoVideoFileReadStream::skipDirect(int64_t count)
{
    mBufferStream.skipDirect(count);
}

bool VimoVideoFileReadStream::findBytes(int count, uint32_t value)
{
    for (;;) {
        if (mBufferStream.findBytes(count, value))
            return true;
        const int64_t position = getBytePosition();
        if (position + count < mByteSize)
            return false;
        const int64_t before = mByteSize;
        checkBuffer(position + count, 1);
        if (mByteSize == before)
            return false;
    }
}
