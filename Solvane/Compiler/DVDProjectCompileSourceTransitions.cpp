// The open project's answers about menu transitions, read on the main thread.
#include "Compiler/DVDProjectCompileSource.h"

#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDChecksumInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"

DVDOID DVDProjectCompileSource::getButtonTransitionID(DVDOID button) const
{
    const DVDOID transition = ask<DVDButtonInterface>(&DVDButtonInterface::getButtonTransitionID, button);
    return isValidOID(transition) ? transition : 0;
}

DVDOID DVDProjectCompileSource::getMenuTransitionID(DVDOID menu) const
{
    const DVDOID transition = ask<DVDMenuInterface>(&DVDMenuInterface::getMenuTransitionID, menu);
    return isValidOID(transition) ? transition : 0;
}

uint64_t DVDProjectCompileSource::generateTransitionCheckSum(DVDOID transition, uint8_t languageIndex) const
{
    return ask<DVDChecksumInterface>(&DVDChecksumInterface::generateTransitionCheckSum, transition, languageIndex);
}

DVDOID DVDProjectCompileSource::getActualTransitionAudioAssetID(DVDOID transition) const
{
    const DVDOID asset = ask<DVDTransitionInterface>(&DVDTransitionInterface::getActualTransitionAudioAssetID, transition);
    return isValidOID(asset) ? asset : 0;
}

bool DVDProjectCompileSource::isActualIncompleteTransition(DVDOID transition) const
{
    return ask<DVDTransitionInterface>(&DVDTransitionInterface::isActualIncompleteTransition, transition);
}

uint64_t DVDProjectCompileSource::getActualTransitionDuration(DVDOID transition) const
{
    return ask<DVDTransitionInterface>(&DVDTransitionInterface::getActualTransitionDuration, transition);
}
