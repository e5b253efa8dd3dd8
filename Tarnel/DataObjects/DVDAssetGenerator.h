// DVDAssetGenerator: the project's asset factory, owned by the super asset folder. It guesses a
// file's asset format from its extension and, where that does not settle it, from its first 1024
// bytes; makes the asset of that format (for a movie file also the asset of its other medium, when
// asked); falls back to offering the file to every kind in turn; and, bound to a folder, adds the new
// assets to it, parses them when asked and appends their ids to the request's answer. It never
// throws: what went wrong is recorded in the thread's error context. A subtitle file is never
// recognised by its content: it is made when the caller asks for the subtitle kind.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class DVDAsset;
class DVDAssetArray;
class DVDMessage;
class DVDProject;
class Tarnelobject;
struct VimoMovieInfo;

class DVDAssetGenerator {
public:
    // Format code of a file that is not imported (parse-info records, VOB files, program streams,
    // unreadable files).
    static constexpr int32_t kNotImported = 21;

    static std::shared_ptr<DVDAssetGenerator> createWithAssetArray(Tarnelobject* superFolder);

    // The format code that an extension (any case) stands for; 0 when the content decides.
    static int32_t guessAssetFileFormatFromExtension(const QString& extension);
    // The format code of a file by its extension and then its first bytes.
    static int32_t guessAssetFileFormat(const QString& path);

    // Movie video whose media the movie information names as another kind (4 HDV, 5 H.264) is
    // made by the maker registered for that kind; without one the plain movie-video asset is asked.
    using MovieVideoMaker = std::function<std::shared_ptr<DVDAsset>(DVDProject*, Tarnelobject* parent,
                                                                    const QString& path, const VimoMovieInfo& info)>;
    static void registerMovieVideoKind(int32_t format, MovieVideoMaker maker);

    // The asset for the file, made but not added; none when no kind (of the requested one, 0 any)
    // takes it. With secondary (and kind 0) a movie with video and sound also gives the asset of
    // its other medium there.
    static std::shared_ptr<DVDAsset> createNewAssetFromFile(const QString& path, int32_t kind, DVDProject* project,
                                                            DVDAssetArray* folder,
                                                            std::shared_ptr<DVDAsset>* secondary = nullptr);
    // Makes the asset (kind 0: and its companion of the other medium), appends it to the folder and
    // its id (UINT64) to answer (when given); with synchParse the asset's parse is waited for (a
    // cancel or a parse error removes it again). Answers the companion when one was made. None
    // after recording an error in the thread's error context.
    DVDAsset* createNewAsset(DVDMessage* answer, const QString& path, DVDAssetArray* folder, int32_t kind,
                             bool synchParse);
    DVDAsset* createNewAsset(DVDMessage* answer, const QString& path, DVDAssetArray* folder, bool synchParse)
    {
        return createNewAsset(answer, path, folder, 0, synchParse);
    }

private:
    // Adds one made asset (parsing it when asked); false after recording why.
    static bool addToFolder(const std::shared_ptr<DVDAsset>& asset, DVDMessage* answer, const QString& path,
                            DVDAssetArray* folder, bool synchParse);

    Tarnelobject* m_superFolder = nullptr;
};
