// Files the encoding bridge writes: the coded MPEG stream, its sequence end code and its repair, and
// the AIFF export of a movie's sound; with the small movie utilities these share (free space, expected
// file sizes, track tests). Statuses are 16-bit platform codes.
#pragma once

#include <sys/types.h>

#include "Pellador/Vimo.h"

#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

namespace EncodingBridge {

inline constexpr uint32_t kCreatorZIDO = 0x5A49444F; // 'ZIDO'
inline constexpr uint32_t kTypeMPEG = 0x4D504547;    // 'MPEG'
inline constexpr uint32_t kTypeAIFF = 0x41494646;    // 'AIFF'

// Movie progress: (movie, message, operation, fixed-point fraction, reference) -> non-zero cancels.
using MovieProgressProc = std::function<int16_t(QAVVimoMovie, int16_t message, int16_t operation, int32_t percent,
                                                intptr_t refcon)>;

} // namespace EncodingBridge

class COutputFile {
public:
    // Opens the file at once (IsOutputFileValid tells whether it worked). Without append the file is
    // made anew, type and creator recorded; with append writing continues at its end.
    COutputFile(const QString& path, uint32_t creator, uint32_t fileType, bool append, int64_t startPosition,
                int64_t* positionOut, int16_t unused = 0);
    virtual ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    virtual int16_t WriteToOutputFile(const void* bytes, int64_t length);
    virtual bool IsOutputFileValid() const { return mValid; }
    virtual int16_t Initialize(int64_t position);
    virtual int16_t OpenOutputFile(int64_t position);
    virtual void CloseOutputFile();

private:
    bool mValid = false;
    uint32_t mCreator;
    uint32_t mFileType;
    QString mPath;
    bool mAppend;
    int mFd = -1;
    int64_t* mPositionOut;
};

// Deletes the file when it exists and creates it again, with the type and creator recorded. The new
// file's permissions are mode less the umask, and never wider than those of a regular file it
// replaces (the owner's reading and writing aside): a copy made no more readable than its source
// stays so through every writer that remakes it. The new file carries no resources of the old one.
// A link under the name is removed as a name (what it leads to is untouched); a folder, device, FIFO
// or socket there refuses the call (-50, logged).
int16_t DeleteOldCreateNewFile(const QString& path, uint32_t creator, uint32_t fileType, mode_t mode = 0666);
// The permission bits for files derived from source: read and write for the owner, for the group and
// others no more than the source grants them; 0600 when the source cannot be looked at.
mode_t SourceLimitedFileMode(const QString& source);
// While it lives, every file the process makes is no more readable than source (the umask widened by
// what the source denies the group and others). For the encoder servers, which serve one encode at a
// time and make nothing else meanwhile; the umask is the process's.
class SourceLimitedUmask {
public:
    explicit SourceLimitedUmask(const QString& source);
    ~SourceLimitedUmask();
    SourceLimitedUmask(const SourceLimitedUmask&) = delete;
    SourceLimitedUmask& operator=(const SourceLimitedUmask&) = delete;

private:
    mode_t mOld;
};
int16_t SetNewDataForkSize(const QString& path, int64_t size);
// Appends 00 00 01 B7.
int16_t WriteEndOfSequence(const QString& path);
int16_t FindLastSequenceEndInMPEGStream(const QString& path, int64_t* endPosition, bool* found, int64_t end,
                                        int64_t* distance);
// Cuts what follows the last sequence end code (the zeros a padded write leaves).
int16_t CutOffZerosAfterEndSequence(const QString& path, int64_t end);

// Items named by a file URL: its last component inside the folder the rest names. -50 without a URL,
// -108 for a URL that is not a local file or has no last component, -43 when the folder is missing.
// Creating an item that exists gives -48. The path of the item goes to *ref.
int16_t FURLCreateFileWithCFURL(const QUrl& url, uint32_t fileType, uint32_t creator, QString* ref);
int16_t FURLCreateDirectoryWithCFURL(const QUrl& url, QString* ref);
int16_t FURLMakeFSRefWithCFURL(const QUrl& url, QString* ref);

inline constexpr int coreutils_version = 10;
inline constexpr int dvdutils_version = 10;
struct CoreUtilsFactory {
    static int coreUtilsVersion() { return coreutils_version; }
};
struct DVDUtilsFactory {
    static int DVDUtilsVersion() { return dvdutils_version; }
};

// Free bytes of the volume that holds path (or would hold it), read with statvfs.
int16_t GetFreeDiscSpace(const QString& path, uint64_t* freeBytes);
uint64_t GetMaxMPEG2FileSize(QAVVimoMovie movie, int64_t duration, int64_t bitRate);
uint64_t GetAIFFFileSize(QAVVimoMovie movie, int64_t duration);
bool MovieHasSound(QAVVimoMovie movie);
bool MovieHasVideo(QAVVimoMovie movie);
// A 'vide' track, enabled or not, whose data format is one of the DV formats.
bool MovieIsDV(QAVVimoMovie movie);
// An enabled video track whose frames come from the movie's file (every track of a movie file does):
// the frames need no rendering of their own.
bool IsMovieRendered(QAVVimoMovie movie);
// A new movie of the whole source (duration < 1 or a span covering all of it), or null. The caller
// disposes of it.
QAVVimoMovie MakeMovieCopy(QAVVimoMovie movie, int64_t start, int64_t duration);
// Disables every text track (chapter and marker tracks); always 0.
int16_t DisableMarkerTracks(QAVVimoMovie movie);
int16_t MyMovieProgressProc(QAVVimoMovie, int16_t, int16_t, int32_t, intptr_t);

class CAIFFExportToFile {
public:
    // Prepares the output: -2048 without a movie, -2055 for a movie without sound (no file is made).
    // With replaceExtension the output is the target's name with the extension "aif".
    CAIFFExportToFile(QAVVimoMovie movie, const QString& target, bool replaceExtension);
    virtual ~CAIFFExportToFile() = default;
    // Exports the sound (start and duration in movie time) through the AIFF exporter: -2010 when
    // there is no movie or the exporter finds it invalid, -2071 without an exporter. The flag false
    // asks for the conversion flag kConvertFlag. A failure deletes the output.
    virtual int16_t Convert(int64_t start, int64_t duration, bool flag, const EncodingBridge::MovieProgressProc& progress);
    // The output path, empty when preparation failed.
    virtual QString GetSpec() const { return mPrepareStatus == 0 ? mOutput : QString(); }
    // The AIFF movie exporter, or null; the caller closes it.
    virtual QAVVimoMovieExporter OpenExportComp();
    int16_t prepareStatus() const { return mPrepareStatus; }
    static constexpr uint32_t kConvertFlag = 0x800;

private:
    // A missing target is created first (and removed again when it only named an output with the
    // extension replaced, or when preparation fails); the output is then made anew with type 'AIFF'
    // and creator 'ZIDO'. An output file this call created is removed again when that fails.
    virtual int16_t PrepareOutputFile();

    QAVVimoMovie mMovie;
    QString mTarget;
    QString mOutput;
    bool mReplaceExtension;
    int16_t mPrepareStatus = 0;
};

// Free-space check, then the export. On success outPath becomes the file actually written.
int16_t MPEGVimo2AIFF(QString& outPath, QAVVimoMovie movie, int64_t start, int64_t duration, bool appendAifExtension,
                      const EncodingBridge::MovieProgressProc& progress, bool exporterFlag);

// The sound of one source movie as an AIFF file, redone only when the source changed: the output
// carries an 'AnER' record of the source's dates and size.
class CAiffFileWrapper {
public:
    CAiffFileWrapper(const QString& inPath, const QString& outPath) : mInPath(inPath), mOutPath(outPath) {}
    int16_t encodeAiff(const EncodingBridge::MovieProgressProc& progress);
    static bool movieNeedsEncoding(const QString& inPath, const QString& outPath);
    // The 28-byte record for the source as it is now; empty when it cannot be read.
    static QByteArray sourceRecord(const QString& inPath);

private:
    QString mInPath;
    QString mOutPath;
};
