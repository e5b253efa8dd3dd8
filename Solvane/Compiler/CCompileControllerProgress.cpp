// The build's progress: the weighted items of the whole build and the reports that move the bar.
#include "Compiler/CCompileController.h"

uint32_t CCompileController::SetupProgressManager()
{
    mProgress->Plan(*mProject, mDVDMapper);
    return 0;
}

uint32_t CCompileController::UpdateProgessDlg(EProgressPhaseType phase, DVDOID objectID, uint32_t progress,
                                              uint32_t index)
{
    mProgress->Report(phase, objectID, progress, index);
    return StopRequested() ? COMP_BUILD_CANCELLED_LOG_MSG : 0;
}

uint32_t CCompileController::ExtProgessUpdate(GeneralCallStruct* call)
{
    return ForwardProgressCall<CCompileController>(call);
}

int16_t CCompileController::ExtEncodeProgressUpdate(_EAssetProcessState state, float percent)
{
    return ForwardAssetProgress(compileControllerPtr(), state, percent);
}

GeneralCallStruct CCompileController::ProgressCallStruct()
{
    GeneralCallStruct call;
    call.callback = &CCompileController::ExtProgessUpdate;
    call.context = this;
    return call;
}
