// Where an asset's own files go (the MPEG-2 files encoded from movies, the MPEG files of still
// pictures, the parameter files of parsed streams) and how they are found again: by a user
// preference per kind of file, next to the source (in "MPEG" or "PAR"), inside the project bundle
// (Contents/Resources/MPEG) or in a chosen folder, with fallbacks.
//
// The probe that checks that a new file can be made opens it exclusively and removes only what it
// made itself: an earlier file at the candidate path is never emptied or deleted.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <sys/types.h>

class DVDAsset;
class DVDProject;

// NO for an empty path; for an existing path whether it is a writable directory; otherwise, when
// create is set, whether the directory could be made.
bool validateDirectoryPath(const QString& path, bool create);

class DVDVimoAssetUtils {
public:
    enum TempFileKind : int32_t { kEncodedMovie = 0, kEncodedStill = 1, kParamFile = 2 };
    enum LocationType : int32_t { kNextToSource = 0, kProjectBundle = 1, kChosenFolder = 2 };

    // "EncodingLocation", "ImageEncodingLocation", "MPEGParamFileLocation"; other kinds read 0 and
    // write nothing.
    static int32_t getDefaultTempFileLocationPref(int32_t kind);
    static void setDefaultTempFileLocationPref(int32_t type, int32_t kind);
    // "EncodingFolder", "ImageEncodingFolder", "MPEGParamFileFolder" (any other kind reads the
    // encoding folder); unset keys read the scratch folder.
    static QString getDefaultTempFileFolder(int32_t kind);
    static void setDefaultTempFileFolder(const QString& path, int32_t kind);
    static bool tempFilesShouldBeSavedInProjectBundle(int32_t kind);

    // The folder for files derived from source (may be empty) by the kind's location type; empty
    // when no place can take them.
    static QString getTempDirectoryForFile(const QString& source, int32_t kind, DVDProject* project);
    static QString getAssetTempDirectoryForProject(DVDProject* project, int32_t kind);
    // Where such files may lie: the temporary folder, the source's folder, the chosen folder and the
    // bundle's MPEG folder, each once after the first.
    static QStringList listOfSearchFoldersToMatchAssetPath(const QString& source, int32_t kind, DVDProject* project);
    // path.extension, or path_1.extension, path_2.extension … the first where no file lies; the name
    // shortened by fittingStem.
    static QString obtainUniqueFilePath(const QString& pathWithoutExtension, const QString& extension);
    // The stem of a derived file's name in folder, so that stem, a counter "_N" and the extension fit
    // the longest name the folder's file system takes: stem itself when it fits, else as much of its
    // beginning (whole characters) as fits with "~" and 16 hexadecimal digits of stem's hash. The same
    // stem always gives the same name, different stems different ones.
    static QString fittingStem(const QString& folder, const QString& stem, const QString& extension);
    // NO inside a consumer editor's project package ("CadmorProject", any case).
    static bool shouldWriteAssetFolder(const QString& folder);
    static bool pathHasMpegExtension(const QString& path);
    // A file of an MPEG extension that is not a program stream: an elementary video stream, left to
    // the MPEG video kinds unless the factory hands it to the movie road to be encoded. A program
    // stream (.mpg of video and sound) is a movie whatever its extension.
    static bool isMpegElementaryStreamPath(const QString& path);
    // Whether the file starts with an MPEG program stream's pack header (00 00 01 BA).
    static bool isProgramStreamFile(const QString& path);

    // Whether folder (the "MPEG" or "PAR" folder beside a source) may take the files derived from the
    // source: a folder, not a link, of the effective user's, that neither the group nor others may
    // write to. With create, a missing folder is made (mode 0755 under the umask) when its parent is
    // there. Someone else's folder, or a link another user placed, would receive copies of private
    // media or let them be swapped for other files.
    static bool isOwnFolder(const QString& folder, bool create);
    // The permission bits of a file derived from source (an encoded copy, its side files): read and
    // write for the owner, and for the group and others no more than the source grants them (a 0600
    // source gives 0600 copies); 0600 when the source cannot be looked at.
    static mode_t derivedFileMode(const QString& source);
    // The folders in which the program may have made encoded files of source (of the kind): the folder
    // beside the source when it is the user's own (isOwnFolder), the bundle's MPEG folder when no link
    // leads there, the chosen folder and the cache folder. Nothing is made.
    static QStringList ownEncodedFolders(const QString& source, int32_t kind, DVDProject* project);
    // Whether name is one the program derives from sourceName for a file with the extension: the
    // source's name (with anything after it) and the extension, or a name shortened by fittingStem
    // ("~" and 16 hexadecimal digits after a beginning of the name), a counter "_N" allowed.
    static bool isDerivedFileName(const QString& sourceName, const QString& name, const QString& extension);
    // Whether a stored encoded path (one a project file gave) may be followed: a clean absolute path
    // into one of ownEncodedFolders, with nothing but a regular file (or nothing) under its name.
    static bool isInOwnEncodedFolder(const QString& path, const QString& source, int32_t kind, DVDProject* project);
    // Removes an encoded file the program made: a regular file that is empty (the name an encode was
    // given before it wrote) or has a side file of the program's beside it (".rsrc", "Info"). Anything
    // else under the name is left as it is (logged); false then and when nothing was removed.
    static bool removeEncodedFile(const QString& path);

    // A new free path for a file derived from source: a null string on bad input, the empty string
    // when no folder could take the file.
    static QString createTempPathForFile(const QString& source, int32_t kind, const QString& nameAppendix,
                                         const QString& extension, DVDProject* project);
    static QString createTempPathForAsset(DVDAsset* asset, int32_t kind, const QString& nameAppendix,
                                          const QString& extension, DVDProject* project);
    // An existing file the asset accepts (matchesTempFile), exact name first, then names that start
    // with it; a null string when none.
    static QString checkMatchingTempFilesForAsset(DVDAsset* asset, int32_t kind, const QString& nameAppendix,
                                                  const QString& extension, DVDProject* project, bool* fullyProcessed);
    static QString tempFileForAsset(DVDAsset* asset, int32_t kind, const QString& nameAppendix,
                                    const QString& extension, DVDProject* project);
};
