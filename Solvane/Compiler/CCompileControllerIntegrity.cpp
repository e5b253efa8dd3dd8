// The checks a project passes before anything is compiled, and the repair of chapter markers.
#include "Compiler/CCompileController.h"

#include "Compiler/CompileIntegrity.h"
#include "Compiler/DVDCompileProject.h"
#include "Compiler/DVDInterThreadMessenger.h"
#include "DataObjects/DVDConstantStrings.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"

CCompileIntegrity CCompileController::Integrity()
{
    return CCompileIntegrity(mProject, mDVDMapper, *this, mFixMarkers);
}

uint32_t CCompileController::CheckPlayerIntegrity()
{
    return Integrity().CheckPlayerIntegrity();
}

uint32_t CCompileController::CheckJumpTargetIntegrity()
{
    const auto refuse = [&](const char* key, const QString& name, int32_t index, uint32_t code) {
        const QString format = Platform::Bundle::named(QStringLiteral("Solvane"))
                                   .localizedString(QString::fromLatin1(key), QStringLiteral(""),
                                                    QStringLiteral("CompilerNonLegacyErrors"));
        const Platform::FormatArgList args{Platform::FormatArg(name), Platform::FormatArg(QString::number(index + 1))};
        DVDInterThreadMessenger::SendMessageStringForProject(mProject, format, &args, eCompilerErrorMessage);
        SetSupplementalErrorString(name);
        return code;
    };
    if (const CDVDMapper::JumpReachRefusal refusal = mDVDMapper.CheckJumpReach(); refusal.code)
        return refuse(refusal.messageKey, refusal.name, refusal.index, refusal.code);
    return 0;
}

uint32_t CCompileController::CheckLanguageIntegrity()
{
    return Integrity().CheckLanguageIntegrity();
}

uint32_t CCompileController::CheckMenuCompileIntegrity()
{
    return Integrity().CheckMenuCompileIntegrity();
}

uint32_t CCompileController::CheckMovieClipAssets(unsigned long vts)
{
    return Integrity().CheckMovieClipAssets(vts);
}

uint32_t CCompileController::AdjustMovieCompileIntegrity(unsigned long vts)
{
    return Integrity().AdjustMovieCompileIntegrity(vts);
}

uint32_t CCompileController::CheckMovieCompileIntegrity(unsigned long vts)
{
    return Integrity().CheckMovieCompileIntegrity(vts);
}

uint32_t CCompileController::CheckMovieMinimumMarkerDistance(unsigned long vts)
{
    return Integrity().CheckMovieMinimumMarkerDistance(vts);
}

uint32_t CCompileController::CheckMovieAudioIntegrity(unsigned long vts)
{
    return Integrity().CheckMovieAudioIntegrity(vts);
}

uint32_t CCompileController::CheckTitleSetIntegrity()
{
    return Integrity().CheckTitleSetIntegrity();
}
