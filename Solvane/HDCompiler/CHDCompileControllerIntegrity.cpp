// The checks an HD DVD project passes before anything of it is compiled: the DVD-Video ones
// (Compiler/CompileIntegrity.h) over the HD map, with the HD transition generator for the slide
// transitions a movie keeps.
#include "HDCompiler/CHDCompileController.h"

#include "Compiler/CompileIntegrity.h"
#include "HDCompiler/CHDDVDTransitionGenerator.h"

CCompileIntegrity CHDCompileController::Integrity()
{
    return CCompileIntegrity(mProject, mMapper, *this, mFixMarkers);
}

uint32_t CHDCompileController::CheckPlayerIntegrity()
{
    return Integrity().CheckPlayerIntegrity();
}

uint32_t CHDCompileController::CheckLanguageIntegrity()
{
    return Integrity().CheckLanguageIntegrity();
}

uint32_t CHDCompileController::CheckMenuCompileIntegrity()
{
    // The menu audio test against a fresh title-set table accepts every stream (a table without menu
    // audio matches any), so compatibility with the title set is what decides.
    return Integrity().CheckMenuCompileIntegrity();
}

uint32_t CHDCompileController::CheckMovieClipAssets(unsigned long vts)
{
    return Integrity().CheckMovieClipAssets(vts);
}

uint32_t CHDCompileController::AdjustMovieCompileIntegrity(unsigned long vts)
{
    return Integrity().AdjustMovieCompileIntegrity(vts);
}

uint32_t CHDCompileController::CheckMovieCompileIntegrity(unsigned long vts)
{
    return Integrity().CheckMovieCompileIntegrity(vts);
}

uint32_t CHDCompileController::CheckMovieMinimumMarkerDistance(unsigned long vts)
{
    return Integrity().CheckMovieMinimumMarkerDistance(vts);
}

uint32_t CHDCompileController::CheckMovieAudioIntegrity(unsigned long vts)
{
    return Integrity().CheckMovieAudioIntegrity(vts);
}

uint32_t CHDCompileController::ExemptTransitionEncodedFiles(unsigned long vts)
{
    CHDDVDTransitionGenerator generator(mProject, &mMapper, mTransitionCheckSums.get(), false, nullptr, nullptr,
                                        nullptr);
    return Integrity().ExemptTransitionEncodedFiles(vts, generator, mHDVideoFolder);
}
