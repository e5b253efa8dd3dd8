// Reading files that come from outside, and writing files whole.
//
// Reading: only a regular file (or a link to one) is opened. A FIFO, socket, device or folder
// under a file's name is refused at once: opening a FIFO for reading waits for a writer that may
// never come, and a device can answer forever.
//
//     QFile file(path);
//     QString why;
//     if (!Platform::openRegularFileForReading(file, &why)) ... // why: "not a regular file", ...
//
// Writing: writeFileAtomically writes a temporary file in the destination's folder, checks every
// write, flushes it to the disk, and renames it over the destination; on any failure the
// temporary file is removed and the destination is as it was. A full disk is named as such
// (diskFullText) so that callers can tell the author what to do.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace Platform {

// Opens file (its name already set) read-only when it names a regular file; never blocks on a
// FIFO. False with error filled otherwise (the file stays closed).
bool openRegularFileForReading(QFile& file, QString* error = nullptr);
// The whole file when it is a regular file of at most maxSize bytes (no limit when negative).
std::optional<QByteArray> readRegularFile(const QString& path, QString* error = nullptr, qint64 maxSize = -1);
// Whether path names a regular file (links followed). Does not open it.
bool isRegularFile(const QString& path);

// The text for a failed write's errno: diskFullText() for ENOSPC and EDQUOT, the system's
// text otherwise.
QString writeErrorText(int error);
QString diskFullText();
// Whether errno stands for a full disk or an exhausted quota.
bool isDiskFullError(int error);

// Writes data to path atomically (see above), with the failed write's errno. The temporary file
// gets the destination's permissions when it exists, the usual ones for a new file otherwise. (The
// same without the errno: writeFileAtomically in PropertyList.h.)
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error, int* errorNumber);

// The errno of the latest failed file write that a writer noted (0 when none since the last
// take), and clears it. A build asks this to tell a full disk from other write failures.
void noteWriteFailure(int error);
int takeLastWriteFailure();

// A failure to write, for tests of what a full disk does: once armed, every write made through
// writeFileAtomically (and the other writers that ask failWrite) fails with the errno given after
// `allowedBytes` more bytes have been written in total. Disarmed by disarm() or by a scope's end.
class WriteFailureInjection {
public:
    WriteFailureInjection(int error, qint64 allowedBytes);
    ~WriteFailureInjection();
    WriteFailureInjection(const WriteFailureInjection&) = delete;
    WriteFailureInjection& operator=(const WriteFailureInjection&) = delete;
};
// For writers: how many of `length` bytes may be written now; sets *error (and answers fewer
// bytes than asked) when an armed injection stops the write.
qint64 writeAllowance(qint64 length, int* error);

} // namespace Platform
