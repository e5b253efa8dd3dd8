#include "Compiler/EnginePoll.h"

#include "Muxer/DVDMuxer.h"

int32_t EngineRunTraits<CDVDMuxer>::LastError(CDVDMuxer& engine)
{
    return engine.m_nLastError;
}

void EngineRunTraits<CDVDMuxer>::StopAndWait(CDVDMuxer& engine)
{
    engine.Stop();
    // Without limit: the wait also lets go of the started session.
    engine.WaitForFinishMux(0xFFFFFFFFu);
}
