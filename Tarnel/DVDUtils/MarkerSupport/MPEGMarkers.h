// Chapter markers that source media bring with them: from a movie's chapter text tracks
// (VimoMovieMarkerArray), and from MPEG files: the encoder's marker user data, a 'maIn' resource,
// or a marker list text file (CMPEGMarkerArray). Both answer count, countChapterMarkers,
// isChapterMarkerAtIndex, scrtimeOfMarkerAtIndex and nameOfMarkerAtIndex.
#pragma once

#include "Pellador/Vimo.h"
#include "Runtime/SequentialArchive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class CMarker {
public:
    CMarker(int32_t timeScale, int32_t time, bool compression) : mTimeScale(timeScale), mTime(time), mCompression(compression) {}
    virtual ~CMarker() = default;
    int32_t GetMTime() const { return mTime; }
    int32_t GetMarkerTimeScale() const { return mTimeScale; }
    int32_t GetMDuration() const { return mDuration; }
    void SetMDuration(int32_t duration) { mDuration = duration; }
    uint64_t GetTicksTime() const { return mTimeScale > 0 ? uint64_t(mTime) * 90000u / uint64_t(mTimeScale) : 0; }
    // From a text sample: a 16-bit big-endian length, then the text.
    void SetName(const QByteArray& sample);
    void SetName(const QString& name) { mName = name; }
    QString GetName() const { return mName; }
    bool IsCompressionMarker() const { return mCompression; }
    void SetIsCompressionMarker(bool value) { mCompression = value; }

private:
    int32_t mTimeScale;
    int32_t mTime;
    int32_t mDuration = 0;
    QString mName;
    bool mCompression;
};

class CMarkerArray {
public:
    static constexpr int kMaxMarkers = 1999;
    explicit CMarkerArray(QAVVimoMovie movie) : mMovie(movie) {}
    virtual ~CMarkerArray() = default;
    void ReadMovieMarker(bool useNonQAVMarkers);
    void ReadMarker(bool asCompression, bool allTextTracks);
    int GetMarkerCount() const { return int(mMarkerList.size()); }
    int GetChapterMarkerCount() const;
    const CMarker* GetMarkerByIndex(int index) const;
    int32_t GetMarkerTime(int index) const;
    void AddMarker(std::unique_ptr<CMarker> marker);
    void DeleteNotUserCompressionMarkers();
    // Index of the last chapter marker of the result, or -1.
    int FindLastChapterMarkerIndex() const;
    // Two chapter markers less than a second apart (neither at 0), or the last one within a second of
    // the movie's end: true with the later marker's index.
    bool MarkersAreToClose(int* index) const;
    // Turns such markers into compression markers until none is too close.
    void DeleteToCloseMarkers();
    // Keeps the first 98 chapter markers as chapters; later ones become compression markers.
    void DeleteToManyChapterMarkers();
    CMarker* GetMarkerByIndex(int index);

private:
    QAVVimoMovie mMovie;
    std::vector<std::unique_ptr<CMarker>> mChapterList;
    std::vector<std::unique_ptr<CMarker>> mMarkerList;
};

class VimoMovieMarkerArray {
public:
    // Null without a movie.
    static std::unique_ptr<VimoMovieMarkerArray> initWithMovie(QAVVimoMovie movie, bool isNTSC, bool useNonQAVMarkers);
    int count() const { return m_Markers.GetMarkerCount(); }
    int countChapterMarkers() const { return m_Markers.GetChapterMarkerCount(); }
    bool isChapterMarkerAtIndex(int index) const;
    int32_t timeOfMarkerAtIndex(int index) const { return m_Markers.GetMarkerTime(index); }
    uint64_t scrtimeFromTimeValue(int64_t time, bool isNTSC) const;
    uint64_t scrtimeOfMarkerAtIndex(int index) const { return scrtimeFromTimeValue(timeOfMarkerAtIndex(index), m_IsNTSC); }
    QString nameOfMarkerAtIndex(int index) const;
    bool isNTSC() const { return m_IsNTSC; }

private:
    VimoMovieMarkerArray(QAVVimoMovie movie, bool isNTSC) : m_Markers(movie), m_IsNTSC(isNTSC) {}
    CMarkerArray m_Markers;
    int32_t m_MovieScale = 0;
    bool m_IsNTSC;
};

// One marker of an MPEG file. Archived (sequential form, class version 0) as the offset ("q"), the
// packed timecode ("L") and the name ("$").
struct CMPEGMarker : Platform::SequentialCodable {
    int64_t mOffset = 0;
    uint32_t mTimeCode = 0; // hours << 24 | minutes << 16 | seconds << 8 | frames
    QString mName;

    QString archiveClassName() const override { return QStringLiteral("CMPEGMarker"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    static std::shared_ptr<CMPEGMarker> initWithCoder(Platform::SequentialUnarchiver& coder);
};

// The markers of an array, archived as one object (class version 0): the count ("L"), then each marker
// ("@").
struct CMPEGMarkerList : Platform::SequentialCodable {
    std::vector<CMPEGMarker> markers;

    QString archiveClassName() const override { return QStringLiteral("CMPEGMarkerList"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    static std::shared_ptr<CMPEGMarkerList> initWithCoder(Platform::SequentialUnarchiver& coder);
};

class CMPEGMarkerArray : public Platform::SequentialCodable {
public:
    static constexpr int32_t eTimeCodeFormat_Unknown = 11;

    // From the file's 'maIn' resource.
    static std::unique_ptr<CMPEGMarkerArray> initWithPath(const QString& path, int32_t timeCodeFormat);
    // From the encoder's marker user data.
    static std::unique_ptr<CMPEGMarkerArray> initWithUserData(const void* bytes, int64_t length, int32_t timeCodeFormat);
    // From a marker list text file.
    static std::unique_ptr<CMPEGMarkerArray> initWithImportFile(const QString& path);

    // The status of the last read: 0, or -1 for damaged data (a log line names the file and line).
    int16_t status() const { return mStatus; }
    // What reading a marker list skipped or refused, for the author: "<file name>, line <n>: <what>"
    // for each skipped line, "<file name>: <why>" for a refused list.
    const QStringList& messages() const { return mMessages; }
    bool isValid() const { return mIsValid; }
    int count() const { return mIsValid ? int(mMarkers.markers.size()) : 0; }
    int countChapterMarkers() const { return count(); }
    bool isChapterMarkerAtIndex(int) const { return true; }
    uint64_t scrtimeOfMarkerAtIndex(int index, int32_t format) const;
    uint64_t scrtimeOfMarkerAtIndex(int index) const { return scrtimeOfMarkerAtIndex(index, mTimeCodeFormat); }
    QString nameOfMarkerAtIndex(int index) const;
    const CMPEGMarker* markerAtIndex(int index) const;
    bool isTapeTimeCode() const { return mIsTapeTimeCode; }
    void setTimeCodeFormat(int32_t format) { mTimeCodeFormat = format; }
    int32_t timeCodeFormat() const { return mTimeCodeFormat; }

    // Sequential archive form, class version 2: the markers ("@"), the file's path ("$", empty for
    // none), the valid flag ("c") and the tape flag ("c"). The timecode format is not kept: an array
    // read back has format 0 until its owner sets the format.
    static constexpr int32_t kArchiveVersion = 2;
    QString archiveClassName() const override { return QStringLiteral("CMPEGMarkerArray"); }
    int32_t archiveClassVersion() const override { return kArchiveVersion; }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    static std::shared_ptr<CMPEGMarkerArray> initWithCoder(Platform::SequentialUnarchiver& coder);
    // Lets archives create marker arrays and markers. Idempotent.
    static void registerArchiveClasses();
    const QString& inPath() const { return mInPath; }

    // The longest line of a marker list: 1023 bytes and its terminating NUL.
    static constexpr int kLineBufferSize = 1024;

private:
    int16_t readMarkersFromResFork();
    int16_t readMarkersFromUserData(const uint8_t* bytes, int64_t length);
    int16_t readMarkersFromImportFile();
    // False for a time code whose hours, minutes, seconds or frames are out of range.
    bool parseAndAddMarker(const QByteArray& line);

    // Adds a message (line 0: of the whole file); skipped lines are noted up to a limit.
    void note(int line, const QString& what, bool skippedLine);

    CMPEGMarkerList mMarkers;
    QStringList mMessages;
    QString mInPath;
    int32_t mTimeCodeFormat = eTimeCodeFormat_Unknown;
    bool mIsValid = false;
    bool mIsTapeTimeCode = false;
    int16_t mStatus = 0;
};
