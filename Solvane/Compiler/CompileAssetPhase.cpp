#include "Compiler/CompileAssetPhase.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/DVDCompileProject.h"
#include "Compiler/DVDInterThreadMessenger.h"
#include "DataObjects/DVDAsset.h"
#include "Runtime/Bundle.h"
#include "Support/AssetParseWait.h"

namespace CompileAssetPhase {

void SendBeginning(DVDCompileProject& project, CDVDCompileMessenger& messenger)
{
    messenger.SendMessageCode(COMP_INIT_LOG_MSG);
    const Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Solvane"));
    const QString beginning = bundle.localizedString(QStringLiteral("Beginning_Precompile_Project_Named"),
                                                     QStringLiteral(""), QStringLiteral("CompilerNonLegacyErrors"));
    if (!beginning.isEmpty())
        DVDInterThreadMessenger::SendMessageStringWithArgsForProject(&project, beginning, project.getDiskName());
}

namespace {
// Logs each file with the text of key ("The file … of …"), the first path as the supplemental string.
void LogUsedFiles(DVDCompileProject& project, CDVDCompileMessenger& messenger, const char* key,
                  const std::vector<DVDCompileProject::UsedFile>& files)
{
    const QString format = Platform::Bundle::named(QStringLiteral("Solvane"))
                               .localizedString(QString::fromLatin1(key), QStringLiteral(""),
                                                QStringLiteral("CompilerNonLegacyErrors"));
    for (const DVDCompileProject::UsedFile& file : files) {
        const Platform::FormatArgList args{Platform::FormatArg(file.path), Platform::FormatArg(file.user)};
        DVDInterThreadMessenger::SendMessageStringForProject(&project, format, &args, eCompilerErrorMessage);
    }
    if (!files.empty())
        messenger.SetSupplementalErrorString(files.front().path);
}
} // namespace

uint32_t RefuseMissingFiles(DVDCompileProject& project, CDVDCompileMessenger& messenger)
{
    const std::vector<DVDCompileProject::UsedFile> missing = project.missingUsedFiles();
    if (missing.empty())
        return 0;
    LogUsedFiles(project, messenger, "Used_File_Missing", missing);
    return COMP_MISSING_ASSETS;
}

uint32_t ParseUsedAssets(DVDCompileProject& project, CDVDCompileMessenger& messenger, ProgressCallback callback)
{
    if (project.parseUsedAssets(callback))
        return 0;
    if (project.checkUsedAssetsForParserError() != 1)
        return COMP_BUILD_CANCELLED_LOG_MSG;
    LogUsedFiles(project, messenger, "Used_File_Not_Parsed", project.unparsedUsedFiles());
    return PARSING_ERR;
}

uint32_t EncodeStatus(int32_t result, const std::function<uint32_t(int32_t)>& extraCode)
{
    if (result == kEncodeCancelled)
        return COMP_BUILD_CANCELLED_LOG_MSG;
    if (result == kEncodeDiskFull)
        return ENCODER_DISK_FULL_ERROR;
    if (extraCode)
        if (const uint32_t code = extraCode(result))
            return code;
    return ENCODER_GENERAL_ERROR;
}

uint32_t EncodeAndParse(DVDCompileProject& project, CDVDCompileMessenger& messenger, bool needsEncode,
                        ProgressCallback callback, const std::function<void(EProgressPhaseType)>& reportPhase,
                        const std::function<uint32_t(int32_t)>& extraCode)
{
    if (needsEncode) {
        reportPhase(eProgressPhaseEncoding);
        messenger.SendMessageCode(COMP_ENCODING_LOG_MSG);
        QString failedFile;
        if (const int32_t result = project.encodeUsedAssetsWithCallback(callback, &failedFile)) {
            if (!failedFile.isEmpty())
                messenger.SetSupplementalErrorString(failedFile);
            return EncodeStatus(result, extraCode);
        }
    }
    if (project.isUsedAssetParseFinished())
        return 0;
    reportPhase(eProgressPhaseParsing);
    messenger.SendMessageCode(COMP_PARSING_LOG_MSG);
    return ParseUsedAssets(project, messenger, nullptr);
}

uint32_t WaitForParse(const DVDAsset& asset, CDVDCompileMessenger& messenger,
                      const std::function<bool()>& stopRequested, std::chrono::milliseconds limit)
{
    switch (AssetParseWait::Wait(asset, {.limit = limit, .period = std::chrono::milliseconds(50),
                                         .stopRequested = stopRequested})) {
    case AssetParseWait::End::Parsed:
        return 0;
    case AssetParseWait::End::Stopped:
        return COMP_BUILD_CANCELLED_LOG_MSG;
    case AssetParseWait::End::TimedOut:
        break;
    }
    messenger.SetSupplementalErrorString(asset.getAssetFileName());
    return PARSING_ERR;
}

} // namespace CompileAssetPhase
