// DVDAssetGenerator: the project's asset factory, owned by the super asset folder. It makes the
// asset for a file through the class cluster of the asset base (the first kind that accepts the
// file), appends it to a folder and its id to the request's answer, and records why when nothing
// could be made. A subtitle file is never recognised by its content: it is made when the caller asks
// for the subtitle kind.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class DVDAsset;
class DVDAssetArray;
class DVDMessage;
class DVDProject;
class Tarnelobject;

class DVDAssetGenerator {
public:
    static std::shared_ptr<DVDAssetGenerator> createWithAssetArray(Tarnelobject* superFolder);

    // The format code that an extension (any case) stands for; 0 when the content decides.
    static int32_t guessAssetFileFormatFromExtension(const QString& extension);
    // The asset for the file, made but not added; none when no kind (of the requested one, 0 any)
    // takes it.
    static std::shared_ptr<DVDAsset> createNewAssetFromFile(const QString& path, int32_t kind, DVDProject* project,
                                                            DVDAssetArray* folder);
    // Makes the asset, appends it to the folder and its id (UINT64) to answer (when given); with
    // synchParse the asset's parse is waited for (a cancel or a parse error removes it again).
    // None after recording an error in the thread's error context.
    DVDAsset* createNewAsset(DVDMessage* answer, const QString& path, DVDAssetArray* folder, int32_t kind,
                             bool synchParse);
    DVDAsset* createNewAsset(DVDMessage* answer, const QString& path, DVDAssetArray* folder, bool synchParse)
    {
        return createNewAsset(answer, path, folder, 0, synchParse);
    }

private:
    Tarnelobject* m_superFolder = nullptr;
};
