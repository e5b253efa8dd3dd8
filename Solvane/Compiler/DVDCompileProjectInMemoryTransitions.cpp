// The in-memory project's answers about menu transitions.
#include "Compiler/DVDCompileProjectInMemory.h"

#include <algorithm>

namespace {

DVDOID lookUp(const std::map<DVDOID, DVDOID>& map, DVDOID key)
{
    const auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

} // namespace

DVDOID DVDCompileProjectInMemory::getButtonTransitionID(DVDOID button) const
{
    return lookUp(sourceTransitions, button);
}

DVDOID DVDCompileProjectInMemory::getMenuTransitionID(DVDOID menu) const
{
    return lookUp(sourceTransitions, menu);
}

uint64_t DVDCompileProjectInMemory::generateTransitionCheckSum(DVDOID transition, uint8_t languageIndex) const
{
    const auto it = transitionCheckSums.find({transition, languageIndex});
    return it == transitionCheckSums.end() ? uint64_t(transition) : it->second;
}

DVDOID DVDCompileProjectInMemory::getActualTransitionAudioAssetID(DVDOID transition) const
{
    return lookUp(transitionAudioAssets, transition);
}

bool DVDCompileProjectInMemory::isActualIncompleteTransition(DVDOID transition) const
{
    return std::find(incompleteTransitions.begin(), incompleteTransitions.end(), transition) !=
           incompleteTransitions.end();
}

uint64_t DVDCompileProjectInMemory::getActualTransitionDuration(DVDOID transition) const
{
    const Object* o = find(transition);
    return o ? o->duration : 0;
}
