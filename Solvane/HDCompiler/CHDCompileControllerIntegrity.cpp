// The checks an HD DVD project passes before anything of it is compiled: the DVD-Video ones
// (Compiler/CompileIntegrity.h) over the HD map, with the HD transition generator for the slide
// transitions a movie keeps.
#include "HDCompiler/CHDCompileController.h"

#include "Compiler/CompileIntegrity.h"
#include "Compiler/DVDCompileProject.h"
#include "DataObjects/DVDAudioAsset.h"
#include "HDCompiler/CHDDVDTransitionGenerator.h"
#include "HDCompiler/CHDVtsiMat.h"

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
    // Every sound of the menu, in every disc language, must suit the menu audio stream of a title-set
    // table as the menu compile starts it: a fresh one, which holds no menu audio yet.
    const auto audioFits = [this](DVDOID menu) {
        const CHDVtsiMat fresh;
        for (uint32_t language = 0, languages = mProject->getNumDiskLanguages(); language < languages; ++language)
            for (uint32_t i = 0, n = mProject->getNumMenuAudioAssets(menu, language); i < n; ++i) {
                const DVDOID id = mProject->getMenuAudioAssetID(menu, i, language);
                if (!id)
                    continue;
                const std::shared_ptr<DVDAsset> asset = mProject->getObjectPtr(id);
                const auto* sound = dynamic_cast<const DVDAudioAsset*>(asset.get());
                if (!fresh.CheckVTSMAudioMatch(0, sound ? sound->getAudioSpec().get() : nullptr))
                    return false;
            }
        return true;
    };
    return Integrity().CheckMenuCompileIntegrity(audioFits);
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
