// The last table steps of an HD build: the link step lays every information table out on sectors; the
// write step stores the VOB data cache, clears the render folders of what this build no longer uses,
// and writes every title set's "HV%03dI01.IFO" with its backup, then "HV000I01.IFO" with its backup.
// Each file goes through a temporary file renamed into place (Compiler/InformationFileWriter.h); the
// first one that cannot be written ends the step, naming the file.
#include "HDCompiler/CHDCompileController.h"

#include "Compiler/InformationFileWriter.h"
#include "HDCompiler/CHDVmgi.h"
#include "HDCompiler/CHDVobDataCache.h"
#include "HDCompiler/CHDVtsi.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDir>

namespace {

constexpr uint32_t kHDLinkingVMGLogMsg = 0x41030017u;
constexpr uint32_t kHDLinkingVTSNLogMsg = 0x41030018u;
constexpr uint32_t kHDWritingVTSNLogMsg = 0x41030019u;
constexpr uint32_t kHDWritingVMGLogMsg = 0x4103001Au;

} // namespace

uint32_t CHDCompileController::DoLink()
{
    SendMessageCode(kHDLinkingVMGLogMsg);
    TSAssert(mIsPrecompiled && "mIsPrecompiled");
    for (uint32_t v = 0; v < mVtsi.size(); ++v) {
        SendMessageCodeWithArgs(kHDLinkingVTSNLogMsg, eCompilerInformationMessage, int(v + 1));
        mVtsi[v]->PreCompile();
    }
    return mVmgi->PreCompile();
}

uint32_t CHDCompileController::WriteInformationFiles(const QString& ifoName, const QString& bupName,
                                                     CDVDClass& table)
{
    const QDir folder(mHDVideoFolder);
    for (const QString& name : {ifoName, bupName})
        if (const uint32_t status = InformationFile::Write(folder.filePath(name), table)) {
            SetSupplementalErrorString(folder.filePath(name));
            return status;
        }
    return 0;
}

uint32_t CHDCompileController::DoWrite()
{
    TSAssert(mIsPrecompiled && "mIsPrecompiled");
    // A cache that cannot be written only costs the next build its reuse.
    mVobDataCache->SetNumVobs(uint8_t(mMapper.GetNumVTS()));
    mVobDataCache->Write();
    RemoveUnusedIntermediateFiles();

    for (uint32_t v = 0; v < mVtsi.size(); ++v) {
        SendMessageCodeWithArgs(kHDWritingVTSNLogMsg, eCompilerInformationMessage, int(v + 1));
        if (const uint32_t status = WriteInformationFiles(CHDVtsi::IfoName(v + 1), CHDVtsi::BupName(v + 1), *mVtsi[v]))
            return status;
    }
    SendMessageCode(kHDWritingVMGLogMsg);
    return WriteInformationFiles(QLatin1String(CHDVmgi::kIfoName), QLatin1String(CHDVmgi::kBupName), *mVmgi);
}
