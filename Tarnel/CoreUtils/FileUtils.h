// FileUtils: where paths become file references and where alias files are followed. This file
// system has no alias files; their place is taken by symbolic links, so "resolving an alias"
// follows one level of link.
//
// A file reference keeps the path and the file's identity (device, inode, size, modification
// time), enough to find a file again that was renamed or moved within its folder (locateFile).
// Status values: 0 success, -50 parameter error (no path), -43 file not found, -120 folder not
// found, -54 permission denied, -36 other input/output errors.
#pragma once

#include <QString>
#include <cstdint>

class FileUtils {
public:
    static constexpr int16_t noErr = 0;
    static constexpr int16_t paramErr = -50;
    static constexpr int16_t fnfErr = -43;
    static constexpr int16_t dirNFErr = -120;
    static constexpr int16_t permErr = -54;
    static constexpr int16_t ioErr = -36;

    // A file by path and identity; it may name a file that does not exist (exists is then false).
    struct FSSpec {
        QString path;
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modificationTimeNs = 0;
        bool exists = false;
        bool isAlias = false; // a symbolic link
    };
    // A reference to a file that exists: its path with every link resolved, and its identity.
    using FSRef = FSSpec;

    // The FSSpec record of the file at path (a link is named itself, not followed). No path: -50,
    // the record untouched. A missing file: -43, the record names it. With resolveAlias, one level
    // of link is followed (resolveAlias's status).
    static int16_t getFSSpec(FSSpec* spec, const QString& path, bool resolveAlias);
    // The same, then turned into a reference to an existing file.
    static int16_t getFSRef(FSRef* ref, const QString& path, bool resolveAlias);
    // Follows one level of link: a file that is no link, or a link that cannot be read, resolves to
    // itself (0). A link whose target cannot be examined answers that failure and leaves out alone.
    // in and out may be the same spec.
    static int16_t resolveAlias(const FSSpec& in, FSSpec* out);
    // The path with every link resolved (for a file that exists); the path unchanged otherwise.
    static QString resolveAliasPath(const QString& path);

    // Finds the file of a reference again: its path when something is there; otherwise the entry
    // of the same device and inode in its original folder (a renamed file), or one of the same
    // size and modification time there (a file moved back from another device). -43 when none is
    // found.
    static int16_t locateFile(const FSRef& ref, QString* foundPath);

private:
    static int16_t statusForErrno(int error);
    static int16_t fillSpec(FSSpec* spec, const QString& path);
};
