#include "DataObjects/DVDAssetGenerator.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDSubtitleAsset.h"
#include "ErrorManagement/DVDErrorContext.h"

#include <QFileInfo>

std::shared_ptr<DVDAssetGenerator> DVDAssetGenerator::createWithAssetArray(Tarnelobject* superFolder)
{
    auto generator = std::make_shared<DVDAssetGenerator>();
    generator->m_superFolder = superFolder;
    return generator;
}

int32_t DVDAssetGenerator::guessAssetFileFormatFromExtension(const QString& extension)
{
    const QString upper = extension.toUpper();
    // In this order: AIF, AIFF and PCM mean PCM audio, AVI movie video.
    const std::pair<const QStringList&, int32_t> table[] = {
        {DVDAsset::pictureFileExtensions(), DVDAsset::eASSETFORMAT_PICTURE_VIMO},
        {DVDAsset::mpegFileExtensions(), DVDAsset::eASSETFORMAT_UNKNOWN},
        {DVDAsset::vimoVideoFileExtensions(), DVDAsset::eASSETFORMAT_VIDEO_VIMO},
        {DVDAsset::pcmAudioFileExtensions(), DVDAsset::eASSETFORMAT_AUDIO_PCM},
        {DVDAsset::ac3FileExtensions(), DVDAsset::eASSETFORMAT_AUDIO_AC3},
        {DVDAsset::mpeg1AudioFileExtensions(), DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2},
        {DVDAsset::dtsFileExtensions(), DVDAsset::eASSETFORMAT_AUDIO_DTS},
        {DVDAsset::vimoAudioFileExtensions(), DVDAsset::eASSETFORMAT_AUDIO_VIMO},
        {DVDAsset::patchFileExtensions(), DVDAsset::eASSETFORMAT_PATCHFILE},
        {DVDAsset::parFileExtensions(), 21},
        {DVDAsset::vobFileExtensions(), 21},
    };
    if (upper.isEmpty())
        return 0;
    for (const auto& [list, format] : table)
        if (list.contains(upper))
            return format;
    return 0;
}

std::shared_ptr<DVDAsset> DVDAssetGenerator::createNewAssetFromFile(const QString& path, int32_t kind,
                                                                    DVDProject* project, DVDAssetArray* folder)
{
    if (!project || path.isEmpty())
        return nullptr;
    if (kind == DVDAsset::eASSETTYPE_SUBTITLE)
        return DVDSubtitleAsset::createAsset(project, folder, path);
    std::shared_ptr<DVDAsset> asset = DVDAsset::createAsset(project, folder, path);
    if (asset && kind != 0 && asset->getAssetType() != kind) {
        asset->unRegister();
        return nullptr;
    }
    return asset;
}

DVDAsset* DVDAssetGenerator::createNewAsset(DVDMessage* answer, const QString& path, DVDAssetArray* folder,
                                            int32_t kind, bool synchParse)
{
    if (!folder)
        return nullptr;
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    const std::shared_ptr<DVDAsset> asset = createNewAssetFromFile(path, kind, folder->getProject(), folder);
    if (!asset) {
        const QFileInfo info(path);
        if (info.exists()) {
            if (!errors.currentError())
                errors.recordError(DVDAssetImportError::withFilename<DVDBadAssetError>(path));
        } else {
            errors.recordError(DVDError::errorWithFormat<DVDError>(
                DVDAssetImportError::localizedText(QStringLiteral("CantFindAssetAtPath")), info.fileName(),
                info.path()));
        }
        return nullptr;
    }
    if (folder->addCreatedChild(asset) == Tarnelobject::kNotFound)
        return nullptr;
    if (synchParse && asset->ofTypeThatMustBeParsed()) {
        const int32_t status = asset->doSynchronousParse();
        if (status != 0) {
            // doSynchronousParse recorded the cancel itself.
            if (status != kAssetSynchronousParseCancelled)
                errors.recordError(DVDAssetImportError::withFilename<DVDBadAssetError>(path));
            folder->removeChild(asset.get());
            return nullptr;
        }
    }
    if (answer)
        answer->appendUInt64Value(asset->getID());
    return asset.get();
}
