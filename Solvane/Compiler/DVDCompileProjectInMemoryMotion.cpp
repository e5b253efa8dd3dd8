// The in-memory project's answers about motion menus.
#include "Compiler/DVDCompileProjectInMemory.h"

uint32_t DVDCompileProjectInMemory::getNumMenuAudioAssets(DVDOID menu, uint32_t languageIndex) const
{
    const auto it = menuAudioAssetCounts.find(menu);
    return it != menuAudioAssetCounts.end() ? it->second : DVDCompileProject::getNumMenuAudioAssets(menu, languageIndex);
}
