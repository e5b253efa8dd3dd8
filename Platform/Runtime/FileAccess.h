// Reading files that come from outside, and writing files whole.
//
// Opening: only a regular file (or a link to one) is opened. A FIFO, socket, device or folder
// under a file's name is refused at once: opening a FIFO waits for the other end, which may never
// come, and a device can answer forever. Every open of a file that comes from outside goes through
// openRegularFile (or one of the forms over it):
//
//     QFile file(path);
//     QString why;
//     if (!Platform::openRegularFileForReading(file, &why)) ... // why: "not a regular file", ...
//
//     const int fd = Platform::openRegularFile(QFile::encodeName(path), O_RDWR | O_CREAT, 0666);
//     FILE* f = Platform::openRegularFileStream(localPath, "rb");
//
// Writing: writeFileAtomically writes a temporary file in the destination's folder, checks every
// write, flushes it to the disk, and renames it over the destination; on any failure the
// temporary file is removed and the destination is as it was. A full disk is named as such
// (diskFullText) so that callers can tell the author what to do. Only a regular file is ever
// written over: a device, FIFO, socket or folder under the name is refused with the reason.
//
// Two kinds of destination:
//   - a path the user chose (a tool's output, an export, a settings file): writeFileAtomically. A
//     link to a regular file is written through (the file it leads to is replaced, the link stays),
//     as the user named the link to have that file written.
//   - a file inside a folder the program owns (a project bundle): writeFileInsideFolder. Nothing
//     below that folder is followed: each folder on the way is entered without following a link (a
//     link there refuses the write, naming it), and a link, FIFO or device under the file's name is
//     replaced by the new regular file, never written through.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

#include <cstdio>
#include <sys/types.h>

namespace Platform {

// open(2) of a regular file: flags and mode as open takes them (O_CLOEXEC and O_NOCTTY are added),
// so O_CREAT makes a missing file. A name that stands for anything but a regular file is refused
// without waiting: -1 with errno EINVAL (EISDIR for a folder). Otherwise as open(2). With
// foldersToo a folder opens as open(2) opens it (it never waits either), for the general file
// layers whose callers ask whether a folder is there.
int openRegularFile(const QByteArray& localPath, int flags, mode_t mode = 0666, bool foldersToo = false);
// The same as fopen(3) takes its mode ("r", "rb", "w+", "a", with "x" and "e").
std::FILE* openRegularFileStream(const QByteArray& localPath, const char* mode);
// The text for a failed open's errno ("not a regular file" for EINVAL).
QString openErrorText(int error);

// Opens file (its name already set) read-only when it names a regular file; never blocks on a
// FIFO. False with error filled otherwise (the file stays closed).
bool openRegularFileForReading(QFile& file, QString* error = nullptr);
// The whole file when it is a regular file of at most maxSize bytes (no limit when negative).
std::optional<QByteArray> readRegularFile(const QString& path, QString* error = nullptr, qint64 maxSize = -1);
// Whether path names a regular file (links followed). Does not open it.
bool isRegularFile(const QString& path);
// Whether the two names stand for one existing file (the same device and inode, so links and other
// spellings count). A writer checks it before touching its output, so that it never writes over its
// own input.
bool isSameFile(const QString& a, const QString& b);
// Whether path names something that is neither a regular file nor a folder: a FIFO, socket or
// device (links followed). Does not open it.
bool isSpecialFile(const QString& path);

// Names derived from other names. A file the program makes beside another (a side file, an encode, a
// temporary) is named by adding to that file's name, which may already be as long as the file system
// takes (NAME_MAX, 255 bytes on the usual ones). A derived name that would be too long is shortened
// the same way every time, so that it is found again: as much of the base name's beginning (whole
// characters) as fits, "~", the first 16 hexadecimal digits of the SHA-1 of the whole base name's
// bytes, then the addition. A derived name that fits is the plain concatenation.
//
// The longest name in bytes that folder's file system takes (255 where it does not say).
qsizetype fileNameLimit(const QString& folder);
// base + addition when it fits limit bytes (in the file-name encoding), else shortened as above.
QString fittedFileName(const QString& base, const QString& addition, qsizetype limit);
// path with addition appended to its file name, shortened as above to fit its folder's file system
// ("…/clip.m2v" + ".rsrc").
QString derivedFilePath(const QString& path, const QString& addition);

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
// Writes data atomically to the file `relative` ("Contents/Resources/ObjectDataB") inside root, which
// itself may be reached through links; missing folders on the way are made. See above for what is
// followed (nothing below root). After the write, temporaries of the same name that an earlier write
// left behind (".<name>.XXXXXXXX.tmp", XXXXXXXX eight hexadecimal digits; <name> shortened as
// fittedFileName does where the whole would pass the folder's name limit, so that any name the file
// system takes can be written) are removed, except those a running write holds: each write holds its
// temporary locked (flock) until the rename.
//
// What the write waits for: every kind replaces the file by a rename, so that a reader finds the old
// file or the new one whole; they differ in what is on the disk when the call returns.
enum class WriteSync {
    File,          // the data, before the rename makes the name point at it
    FileAndFolder, // the data before the rename, and the rename itself (the folder) after it
    None,          // nothing waited for: what can be made again (a cache, the openers marker) or a record
                   // of work in progress that its reader checks (an encode's side file before its end),
                   // which a crash of the system may take back to its old form, or leave out
};
bool writeFileInsideFolder(const QString& root, const QString& relative, const QByteArray& data,
                           QString* error = nullptr, int* errorNumber = nullptr, WriteSync sync = WriteSync::File);
// Makes the folder `relative` names inside `root` (and those on its way), entering each without
// following a link: a link on the way refuses, naming it, so that nothing is made where it leads.
bool makeFolderInsideFolder(const QString& root, const QString& relative, QString* error = nullptr);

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
