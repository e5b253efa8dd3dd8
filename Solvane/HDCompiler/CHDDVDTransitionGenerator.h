// The HD DVD transition generator: the DVD-Video one (Compiler/CDVDTransitionGenerator.h: the render
// or the taken-up "TX_%llX.M2V" in "Transition Data", the build's transition table, the clean-up)
// over the HD mapper, with HD rates: a transition wider than 720 pixels or progressive is encoded at
// three times the "TransitionBitrate" preference, and at most three times that plus 3,000,000. A new
// export is reported done twice: once when it ends and once more before its file is opened as an asset.
#pragma once

#include "Compiler/CDVDTransitionGenerator.h"
#include "HDCompiler/CHDDVDMapper.h"

class CHDDVDTransitionGenerator : public CDVDTransitionGenerator {
public:
    CHDDVDTransitionGenerator(DVDCompileProject* project, CHDDVDMapper* mapper, CEncodeCheckSumTable* table,
                              bool reEncode, const GeneralCallStruct* messengerCall, GeneralCallStruct* progressCall,
                              const QString* logText)
        : CDVDTransitionGenerator(project, mapper, table, reEncode, messengerCall, progressCall, logText)
    {
        mHDRates = true;
        mReportsExportEnd = true;
    }
};
