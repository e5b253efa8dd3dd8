// The first two steps of an HD build: the pre-compile (map, checks, limits, title-set tables, progress
// plan, parsing, the output folder made ready) and the encoding and parsing of what still needs it.
// The output folder is cleaned as the DVD-Video build cleans VIDEO_TS, with the HVDVD_TS name table.
#include "HDCompiler/CHDCompileController.h"

#include "Compiler/CompileAssetPhase.h"
#include "Compiler/CompileIntegrity.h"
#include "Compiler/DVDCompileProject.h"
#include "Compiler/OutputFolderCleaning.h"
#include "HDCompiler/CHDVobDataCache.h"
#include "HDCompiler/CHDVtsi.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDir>

uint32_t CHDCompileController::PreCompile()
{
    TSAssert(!mIsPrecompiled && "!mIsPrecompiled");
    CompileAssetPhase::SendBeginning(*mProject, *this);
    if (const uint32_t missing = CompileAssetPhase::RefuseMissingFiles(*mProject, *this))
        return missing;

    mNeedsEncode = !mProject->isUsedAssetEncodeFinished();
    mNeedsParse = !mProject->isUsedAssetParseFinished();

    if (const uint32_t result = mMapper.BuildMap(mProject, 1, 0))
        return result;
    if (const uint32_t result = CheckPlayerIntegrity())
        return result;

    if (mMapper.GetNumTitles() > kMaxTitles)
        return COMP_TOO_MANY_MOVIES_ERR;
    if (mMapper.GetNumDiskMenus() > kMaxDiskMenus)
        return COMP_TOO_MANY_MENUS_ERR;
    if (mMapper.GetNumVTS() == 0)
        return COMP_NEEDS_MOVIE;

    mVtsi.clear();
    MakeTitleSetTables();

    if (const uint32_t result = SetupProgressManager())
        return result;

    if (mNeedsParse) {
        SendMessageCode(CompileAssetPhase::COMP_PARSING_LOG_MSG);
        if (const uint32_t result =
                CompileAssetPhase::ParseUsedAssets(*mProject, *this, &CHDCompileController::ExtEncodeProgressUpdate))
            return result;
    }

    if (const uint32_t result = CheckLanguageIntegrity())
        return result;
    if (const uint32_t result = CheckMenuCompileIntegrity())
        return result;
    if (const uint32_t result = Integrity().CheckTitleSetIntegrity())
        return result;

    // The marker checks may have moved or removed markers.
    if (const uint32_t result = mMapper.BuildMap(mProject, 1, 0))
        return result;

    if (!OutputFolder::RemoveTree(QDir(mTargetDir).filePath(QStringLiteral("JACKET_P"))))
        return COMP_FILE_ERR;
    if (const uint32_t result = CleanVideoTS())
        return result;

    if (!mProject->isDiskTextInfo() && mProject->isDiskAccessTextData())
        SendMessageCode(COMP_URLS_BUT_NO_TEXT_INFO_LOG_MSG, eCompilerWarningMessage);

    mIsPrecompiled = true;
    return 0;
}

uint32_t CHDCompileController::DoEncodeAndParse()
{
    TSAssert(mIsPrecompiled && "mIsPrecompiled");
    return CompileAssetPhase::EncodeAndParse(*mProject, *this, mNeedsEncode,
                                             &CHDCompileController::ExtEncodeProgressUpdate,
                                             [this](EProgressPhaseType phase) { UpdateProgessDlg(phase, 0, 0, 0); });
}

uint32_t CHDCompileController::CleanVideoTS()
{
    // The cache was read when the controller was made, before this cleaning removes its file.
    const bool selective = mVobDataCache->GetNumEntries() != 0 && !mRebuildAll;
    const int titleSets = int(mMapper.GetNumVTS());
    return OutputFolder::Clean(mHDVideoFolder, mRebuildAll, selective, OutputFolder::kHDNames,
                               [this, titleSets](int n) { return n < titleSets && mVobDataCache->IsVOBUpToDate(uint8_t(n)); });
}

uint32_t CHDCompileController::CleanDirectory(const QString& folder, int8_t mode)
{
    return OutputFolder::CleanDirectory(folder, mode, OutputFolder::kHDNames);
}
