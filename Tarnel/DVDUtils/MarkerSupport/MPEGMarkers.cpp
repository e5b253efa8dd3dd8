#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "Runtime/FileAccess.h"

#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "Pellador/ResourceFile.h"
#include "Runtime/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstdlib>
#include <cstring>
#include <mutex>

using Platform::fourCC;

// ---- movie markers ----

void CMarker::SetName(const QByteArray& sample)
{
    if (sample.size() < 2)
        return;
    const int length = int(uint8_t(sample[0])) << 8 | uint8_t(sample[1]);
    if (length == 0)
        return;
    QByteArray text = sample.mid(2, length);
    QString name;
    if (text.size() >= 2 && ((uint8_t(text[0]) == 0xFE && uint8_t(text[1]) == 0xFF) ||
                             (uint8_t(text[0]) == 0xFF && uint8_t(text[1]) == 0xFE))) {
        QStringDecoder decoder(QStringDecoder::Utf16); // honours the byte-order mark
        name = decoder(text);
        if (decoder.hasError())
            name.clear();
    } else {
        if (text.endsWith('\0'))
            text.chop(1);
        QStringDecoder decoder(QStringDecoder::Utf8);
        name = decoder(text);
        if (decoder.hasError())
            name = QString::fromLatin1(text);
    }
    mName = name;
}

void CMarkerArray::AddMarker(std::unique_ptr<CMarker> marker)
{
    auto& list = marker->IsCompressionMarker() ? mMarkerList : mChapterList;
    if (int(list.size()) < kMaxMarkers)
        list.push_back(std::move(marker));
}

void CMarkerArray::ReadMarker(bool asCompression, bool allTextTracks)
{
    const int64_t movieScale = QAVVimoGetMovieTimeScale(mMovie);
    if (movieScale <= 0)
        return;
    for (int32_t i = 1; i <= QAVVimoGetMovieTrackCount(mMovie); ++i) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrack(mMovie, i);
        if (QAVVimoGetMediaHandlerType(track) != fourCC("text"))
            continue;
        if (!allTextTracks && QAVVimoGetTrackKgit(track) != (asCompression ? fourCC("comp") : fourCC("chap")))
            continue;
        QAVVimoSetTrackEnabled(mMovie, track, false);
        QAVVimoMedia media = QAVVimoGetTrackMedia(track);
        const int64_t mediaScale = QAVVimoGetMediaTimeScale(media);
        const int64_t offset = QAVVimoGetTrackOffset(track) * mediaScale / movieScale;
        for (int32_t s = 1; s <= int32_t(QAVVimoGetMediaSampleCount(media)); ++s) {
            QByteArray data;
            int64_t time = 0, duration = 0;
            if (QAVVimoGetMediaTextSample(media, s, &data, &time, &duration) != 0)
                continue;
            auto marker = std::make_unique<CMarker>(int32_t(mediaScale), int32_t(time + offset), asCompression);
            marker->SetName(data);
            marker->SetMDuration(int32_t(duration));
            AddMarker(std::move(marker));
        }
    }
}

void CMarkerArray::DeleteNotUserCompressionMarkers()
{
    std::erase_if(mMarkerList, [](const auto& marker) { return marker->GetName() != QStringLiteral("<USER>"); });
}

void CMarkerArray::ReadMovieMarker(bool useNonQAVMarkers)
{
    if (useNonQAVMarkers) {
        ReadMarker(false, true);
    } else {
        ReadMarker(false, false);
        ReadMarker(true, false);
    }
    DeleteNotUserCompressionMarkers();
    if (!mMarkerList.empty()) {
        size_t i = 0;
        for (auto& marker : mMarkerList) {
            if (i < mChapterList.size() && mChapterList[i]->GetMTime() == marker->GetMTime()) {
                marker->SetIsCompressionMarker(false);
                marker->SetName(mChapterList[i]->GetName());
                ++i;
            }
        }
    } else {
        for (const auto& chapter : mChapterList) {
            auto copy = std::make_unique<CMarker>(chapter->GetMarkerTimeScale(), chapter->GetMTime(), true);
            copy->SetName(chapter->GetName());
            copy->SetMDuration(chapter->GetMDuration());
            CMarker* added = copy.get();
            AddMarker(std::move(copy));
            added->SetIsCompressionMarker(false);
        }
    }
}

int CMarkerArray::GetChapterMarkerCount() const
{
    int chapters = 0;
    for (const auto& marker : mMarkerList)
        chapters += marker->IsCompressionMarker() ? 0 : 1;
    return chapters;
}

const CMarker* CMarkerArray::GetMarkerByIndex(int index) const
{
    return index >= 0 && size_t(index) < mMarkerList.size() ? mMarkerList[size_t(index)].get() : nullptr;
}

CMarker* CMarkerArray::GetMarkerByIndex(int index)
{
    return index >= 0 && size_t(index) < mMarkerList.size() ? mMarkerList[size_t(index)].get() : nullptr;
}

int CMarkerArray::FindLastChapterMarkerIndex() const
{
    for (int i = int(mMarkerList.size()) - 1; i >= 0; --i)
        if (!mMarkerList[size_t(i)]->IsCompressionMarker())
            return i;
    return -1;
}

bool CMarkerArray::MarkersAreToClose(int* index) const
{
    const int last = FindLastChapterMarkerIndex();
    if (last < 0)
        return false;
    int64_t previous = 0;
    for (int k = 0; k < last; ++k) {
        const CMarker& marker = *mMarkerList[size_t(k)];
        if (marker.IsCompressionMarker())
            continue;
        const int64_t ticks = int64_t(marker.GetTicksTime());
        if (ticks != 0 && previous != 0 && ticks - previous >= 0 && ticks - previous < 90000) {
            if (index)
                *index = k;
            return true;
        }
        previous = ticks;
    }
    const int64_t scale = QAVVimoGetMovieTimeScale(mMovie);
    if (scale > 0) {
        const int64_t end = QAVVimoGetMovieDuration(mMovie) * 90000 / scale;
        const int64_t gap = end - int64_t(mMarkerList[size_t(last)]->GetTicksTime());
        if (gap >= 0 && gap < 90000) {
            if (index)
                *index = last;
            return true;
        }
    }
    return false;
}

void CMarkerArray::DeleteToCloseMarkers()
{
    int index = -1;
    while (MarkersAreToClose(&index)) {
        CMarker* marker = GetMarkerByIndex(index);
        if (!marker)
            break;
        marker->SetIsCompressionMarker(true);
    }
}

void CMarkerArray::DeleteToManyChapterMarkers()
{
    if (GetChapterMarkerCount() <= 98)
        return;
    int chapters = 0;
    for (auto& marker : mMarkerList)
        if (!marker->IsCompressionMarker() && ++chapters > 98)
            marker->SetIsCompressionMarker(true);
}

int32_t CMarkerArray::GetMarkerTime(int index) const
{
    const CMarker* marker = GetMarkerByIndex(index);
    return marker ? marker->GetMTime() : 0;
}

std::unique_ptr<VimoMovieMarkerArray> VimoMovieMarkerArray::initWithMovie(QAVVimoMovie movie, bool isNTSC,
                                                                          bool useNonQAVMarkers)
{
    if (!movie)
        return nullptr;
    std::unique_ptr<VimoMovieMarkerArray> array(new VimoMovieMarkerArray(movie, isNTSC));
    array->m_MovieScale = QAVVimoGetMovieTimeScale(movie);
    array->m_Markers.ReadMovieMarker(useNonQAVMarkers);
    return array;
}

bool VimoMovieMarkerArray::isChapterMarkerAtIndex(int index) const
{
    const CMarker* marker = m_Markers.GetMarkerByIndex(index);
    return marker && !marker->IsCompressionMarker();
}

uint64_t VimoMovieMarkerArray::scrtimeFromTimeValue(int64_t time, bool isNTSC) const
{
    if (m_MovieScale <= 0)
        return 0;
    const uint64_t frame = isNTSC ? 900900 : 1080000;
    const uint64_t x = uint64_t(double(time) / double(m_MovieScale) * 27000000.0);
    return x / frame * frame;
}

QString VimoMovieMarkerArray::nameOfMarkerAtIndex(int index) const
{
    const CMarker* marker = m_Markers.GetMarkerByIndex(index);
    return marker ? marker->GetName() : QString();
}

// ---- MPEG markers ----

namespace {

constexpr uint32_t kMaIn = 0x6D61496E; // 'maIn'
constexpr uint32_t kAFRA = 0x41465241;

uint32_t packTimecode(const DVDTimecode& timecode)
{
    return uint32_t(timecode.getHours()) << 24 | uint32_t(timecode.getMinutes()) << 16 |
           uint32_t(timecode.getSeconds()) << 8 | timecode.getFrames();
}

} // namespace

std::unique_ptr<CMPEGMarkerArray> CMPEGMarkerArray::initWithPath(const QString& path, int32_t timeCodeFormat)
{
    auto array = std::make_unique<CMPEGMarkerArray>();
    array->mInPath = path;
    array->mTimeCodeFormat = timeCodeFormat;
    array->mStatus = array->readMarkersFromResFork();
    return array;
}

std::unique_ptr<CMPEGMarkerArray> CMPEGMarkerArray::initWithUserData(const void* bytes, int64_t length,
                                                                     int32_t timeCodeFormat)
{
    auto array = std::make_unique<CMPEGMarkerArray>();
    array->mTimeCodeFormat = timeCodeFormat;
    array->mStatus = array->readMarkersFromUserData(static_cast<const uint8_t*>(bytes), length);
    return array;
}

std::unique_ptr<CMPEGMarkerArray> CMPEGMarkerArray::initWithImportFile(const QString& path)
{
    auto array = std::make_unique<CMPEGMarkerArray>();
    array->mInPath = path;
    array->mStatus = array->readMarkersFromImportFile();
    return array;
}

int16_t CMPEGMarkerArray::readMarkersFromResFork()
{
    if (!QFile::exists(mInPath))
        return -43;
    QByteArray data;
    QAVVimoLockGlobalMutex();
    const int16_t found = QAVVimoGet1Resource(mInPath, kMaIn, &data);
    QAVVimoUnlockGlobalMutex();
    if (found != 0 || data.size() < 12)
        return 0;
    const std::vector<uint8_t> bytes(data.begin(), data.end());
    auto word = [&bytes](size_t at) {
        uint32_t value;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    if (word(0) != kAFRA || word(4) < 0x10000)
        return 0;
    const size_t size = std::min<size_t>(word(8), bytes.size() - 12);
    for (size_t at = 12; at + 44 <= 12 + size; at += 44) {
        CMPEGMarker marker;
        std::memcpy(&marker.mOffset, bytes.data() + at, 8);
        std::memcpy(&marker.mTimeCode, bytes.data() + at + 8, 4);
        const int length = std::min(int(bytes[at + 12]), 31);
        marker.mName = QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()) + at + 13, length);
        mMarkers.markers.push_back(marker);
    }
    mIsValid = true;
    return 0;
}

int16_t CMPEGMarkerArray::readMarkersFromUserData(const uint8_t* bytes, int64_t length)
{
    if (!bytes || length <= 0) {
        mIsValid = true;
        return 0;
    }
    const uint8_t* const end = bytes + length;
    const uint8_t* p = bytes;
    // The next line, line feed included; empty when none is left.
    auto nextLine = [&]() -> QByteArray {
        const void* feed = std::memchr(p, '\n', size_t(end - p));
        if (!feed)
            return QByteArray();
        const uint8_t* stop = static_cast<const uint8_t*>(feed) + 1;
        QByteArray line(reinterpret_cast<const char*>(p), stop - p);
        p = stop;
        return line;
    };
    QByteArray header = nextLine();
    if (header.isEmpty()) {
        mIsValid = true;
        return 0;
    }
    if (header.size() < 2 || header.size() > 256 || header != "KAVRO_MARKER_INFO 1.0\n")
        return -1;
    QByteArray countLine = nextLine();
    if (countLine.isEmpty()) {
        mIsValid = true;
        return 0;
    }
    if (countLine.size() < 2 || countLine.size() > 256)
        return -1;
    const long count = std::atol(countLine.constData());
    for (long n = 0; n < count; ++n) {
        const QByteArray line = nextLine();
        if (line.isEmpty())
            break;
        const QByteArray body = line.chopped(1);
        QList<QByteArray> fields;
        qsizetype from = 0;
        bool complete = true;
        for (int f = 0; f < 3; ++f) {
            const qsizetype space = body.indexOf(' ', from);
            if (space < 0) {
                complete = false;
                break;
            }
            if (space + 1 - from > 256)
                return -1;
            fields.append(body.mid(from, space - from));
            from = space + 1;
        }
        if (!complete)
            continue;
        const QByteArray name = body.mid(from);
        if (name.size() + 1 > 256)
            return -1;
        const long declared = std::atol(fields[2].constData());
        if (name.size() != declared)
            return -1;
        if (name.isEmpty())
            continue;
        CMPEGMarker marker;
        marker.mOffset = std::atoll(fields[0].constData());
        const uint64_t time90k = std::strtoull(fields[1].constData(), nullptr, 10);
        DVDTimecode timecode(mTimeCodeFormat == eTimeCodeFormat_Unknown ? 0 : mTimeCodeFormat, time90k * 300);
        marker.mTimeCode = packTimecode(timecode);
        marker.mName = QString::fromUtf8(name);
        mMarkers.markers.push_back(marker);
    }
    mIsValid = true;
    return 0;
}

void CMPEGMarkerArray::note(int line, const QString& what, bool skippedLine)
{
    // A binary file would give a line for every few bytes: the author reads the first ones.
    constexpr int kMostSkippedLines = 50;
    const QString name = QFileInfo(mInPath).fileName();
    if (skippedLine && mMessages.size() >= kMostSkippedLines) {
        const QString more = QStringLiteral("%1: more lines were skipped").arg(name);
        if (mMessages.last() != more)
            mMessages << more;
        return;
    }
    mMessages << (line > 0 ? QStringLiteral("%1, line %2: %3").arg(name).arg(line).arg(what)
                           : QStringLiteral("%1: %2").arg(name, what));
}

int16_t CMPEGMarkerArray::readMarkersFromImportFile()
{
    const auto refuse = [this](int line, const QString& why) {
        Platform::systemLog(line > 0 ? QStringLiteral("%1: line %2: %3").arg(mInPath).arg(line).arg(why)
                                     : QStringLiteral("%1: %2").arg(mInPath, why));
        note(line, why + QStringLiteral("; no marker was imported"), false);
        mIsValid = false;
        return int16_t(-1);
    };
    QFile file(mInPath);
    QString why;
    if (!Platform::openRegularFileForReading(file, &why)) {
        refuse(0, QStringLiteral("the marker list cannot be read (%1)").arg(why));
        return file.exists() ? int16_t(-1) : int16_t(-43);
    }
    const QByteArray all = file.readAll();
    if (all.isEmpty())
        return refuse(0, QStringLiteral("the marker list is empty"));
    mIsTapeTimeCode = true;
    // Lines end at any run of line feeds, carriage returns and NULs. A line must fit the 1024-byte
    // line buffer with its NUL: a longer one is refused rather than cut or overrun.
    int lineNumber = 0;
    int skipped = 0;
    qsizetype at = 0;
    while (at < all.size()) {
        while (at < all.size() && (all[at] == '\n' || all[at] == '\r' || all[at] == '\0')) {
            if (all[at] == '\n')
                ++lineNumber;
            ++at;
        }
        if (at >= all.size())
            break;
        qsizetype stop = at;
        while (stop < all.size() && all[stop] != '\n' && all[stop] != '\r' && all[stop] != '\0')
            ++stop;
        if (stop - at > kLineBufferSize - 1)
            return refuse(lineNumber + 1, QStringLiteral("the line is longer than %1 bytes").arg(kLineBufferSize - 1));
        const size_t before = mMarkers.markers.size();
        // A time code with a field out of range is a damaged list, not one to guess at.
        if (!parseAndAddMarker(all.mid(at, stop - at)))
            return refuse(lineNumber + 1, QStringLiteral("the time code %1 is out of range")
                                              .arg(QString::fromLatin1(all.mid(at, stop - at).trimmed().left(11))));
        if (mMarkers.markers.size() == before && !all.mid(at, stop - at).trimmed().isEmpty()) {
            ++skipped;
            note(lineNumber + 1,
                 QStringLiteral("not a marker line (a marker line starts with a time code hh:mm:ss:ff); skipped"), true);
        }
        at = stop;
    }
    // A file of which no line is a marker line (another kind of file, or another format) is refused
    // rather than taken as a list without markers.
    if (mMarkers.markers.empty() && skipped > 0)
        return refuse(0, QStringLiteral("no line of the file is a marker line (hh:mm:ss:ff and a name)"));
    mIsValid = true;
    return 0;
}

bool CMPEGMarkerArray::parseAndAddMarker(const QByteArray& raw)
{
    QByteArray line = raw;
    qsizetype lead = 0;
    while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t'))
        ++lead;
    line = line.mid(lead);
    if (line.size() < 11 || !CTimeCode::IsValidTCString(line.constData()))
        return true;
    // Read as 29.97 fps tape time: a day's hours, and frames below 30.
    auto field = [&line](int at) { return (line[at] - '0') * 10 + (line[at + 1] - '0'); };
    if (field(0) > 23 || field(3) > 59 || field(6) > 59 || field(9) > 29)
        return false;
    CTimeCode timecode(kTimeCode2997);
    timecode.SetFromString(line.left(11).constData());
    CMPEGMarker marker;
    marker.mTimeCode = uint32_t(timecode.hours) << 24 | uint32_t(timecode.minutes) << 16 |
                       uint32_t(timecode.seconds) << 8 | timecode.frames;
    qsizetype at = 11;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == ','))
        ++at;
    const QByteArray name = line.mid(at);
    marker.mName = name.isEmpty() ? QStringLiteral("Chapter %1").arg(mMarkers.markers.size() + 1) : QString::fromLocal8Bit(name);
    mMarkers.markers.push_back(marker);
    return true;
}

uint64_t CMPEGMarkerArray::scrtimeOfMarkerAtIndex(int index, int32_t format) const
{
    const CMPEGMarker* marker = markerAtIndex(index);
    if (!marker || format < 0 || format >= eTimeCodeFormat_Unknown)
        return 0;
    DVDTimecode timecode(format, uint8_t(marker->mTimeCode >> 24), uint8_t(marker->mTimeCode >> 16),
                         uint8_t(marker->mTimeCode >> 8), uint8_t(marker->mTimeCode));
    return timecode.getSCR();
}

QString CMPEGMarkerArray::nameOfMarkerAtIndex(int index) const
{
    const CMPEGMarker* marker = markerAtIndex(index);
    return marker ? marker->mName : QString();
}

const CMPEGMarker* CMPEGMarkerArray::markerAtIndex(int index) const
{
    return mIsValid && index >= 0 && size_t(index) < mMarkers.markers.size() ? &mMarkers.markers[size_t(index)] : nullptr;
}

// ---- archiving ----

void CMPEGMarker::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    coder.encodeLongLong(mOffset);
    coder.encodeUnsignedLong(mTimeCode);
    coder.encodeString(mName);
}

std::shared_ptr<CMPEGMarker> CMPEGMarker::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    auto marker = std::make_shared<CMPEGMarker>();
    marker->mOffset = coder.decodeLongLong();
    marker->mTimeCode = coder.decodeUnsignedLong();
    marker->mName = coder.decodeString();
    return marker;
}

void CMPEGMarkerList::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    coder.encodeUnsignedLong(uint32_t(markers.size()));
    for (const CMPEGMarker& marker : markers)
        coder.encodeObject(&marker);
}

std::shared_ptr<CMPEGMarkerList> CMPEGMarkerList::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    auto list = std::make_shared<CMPEGMarkerList>();
    // The count is not trusted: the list grows as markers arrive, and a missing one fails the read.
    const uint32_t count = coder.decodeUnsignedLong();
    for (uint32_t i = 0; i < count; ++i) {
        const auto marker = std::dynamic_pointer_cast<CMPEGMarker>(coder.decodeObject());
        if (marker)
            list->markers.push_back(*marker);
    }
    return list;
}

void CMPEGMarkerArray::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    coder.encodeObject(&mMarkers);
    coder.encodeString(mInPath);
    coder.encodeChar(mIsValid ? 1 : 0);
    coder.encodeChar(mIsTapeTimeCode ? 1 : 0);
}

std::shared_ptr<CMPEGMarkerArray> CMPEGMarkerArray::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    auto array = std::make_shared<CMPEGMarkerArray>();
    if (const auto list = std::dynamic_pointer_cast<CMPEGMarkerList>(coder.decodeObject()))
        array->mMarkers.markers = list->markers;
    array->mInPath = coder.decodeString();
    array->mIsValid = coder.decodeChar() != 0;
    array->mIsTapeTimeCode = coder.decodeChar() != 0;
    array->mTimeCodeFormat = 0;
    return array;
}

void CMPEGMarkerArray::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Platform::registerSequentialClass(QStringLiteral("CMPEGMarkerArray"), [](Platform::SequentialUnarchiver& coder) {
            return std::static_pointer_cast<Platform::SequentialCodable>(CMPEGMarkerArray::initWithCoder(coder));
        });
        Platform::registerSequentialClass(QStringLiteral("CMPEGMarkerList"), [](Platform::SequentialUnarchiver& coder) {
            return std::static_pointer_cast<Platform::SequentialCodable>(CMPEGMarkerList::initWithCoder(coder));
        });
        Platform::registerSequentialClass(QStringLiteral("CMPEGMarker"), [](Platform::SequentialUnarchiver& coder) {
            return std::static_pointer_cast<Platform::SequentialCodable>(CMPEGMarker::initWithCoder(coder));
        });
    });
}
