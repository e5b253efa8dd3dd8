#include "HDCompiler/CHDDVDCompileMessenger.h"

CHDDVDCompileMessenger::CHDDVDCompileMessenger(DVDCompileProject* project, const GeneralCallStruct* call)
    : CDVDCompileMessenger(project, call)
{
    mCutFreeText = false;
}

CHDDVDCompileMessenger::~CHDDVDCompileMessenger() = default;
