// The jacket picture in three sizes in "JACKET_P" (Compiler/JacketPictures.h), each still multiplexed
// by its own run of the HD engine.
#include "HDCompiler/CHDCompileController.h"

#include "Compiler/DVDCompileProject.h"
#include "Compiler/EnginePoll.h"
#include "Compiler/JacketPictures.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDVideoAsset.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/HDVobuTable.h"

#include <chrono>

namespace {

// Between two looks at the engine's status.
constexpr auto kHDJacketPoll = std::chrono::milliseconds(10);

} // namespace

uint32_t CHDCompileController::CreateJacketPictures()
{
    return JacketPictures::CreateAll({mProject, this, mTargetDir, [this] { return StopRequested(); }},
                                     [this](auto&&... run) { return MuxJacketStill(run...); });
}

uint32_t CHDCompileController::MuxJacketPicture(DVDOID picture, const QString& fileName, uint16_t width,
                                                uint16_t height)
{
    return JacketPictures::MuxOne({mProject, this, mTargetDir, [this] { return StopRequested(); }}, picture,
                                  fileName, width, height,
                                  [this](auto&&... run) { return MuxJacketStill(run...); });
}

uint32_t CHDCompileController::MuxJacketStill(const std::shared_ptr<DVDVideoAsset>& still, CStdFile& file, bool& stopped)
{
    // The table is only filled by the engine; it outlives the engine, which writes into it.
    CHDVobuTable table(mProject->isNTSC() ? kTimeCode2997 : kTimeCode25);
    CHDDVDMuxer muxer;
    muxer.AttachVobuTable(&table);
    muxer.SetSplit1GBVobFile(0);
    if (const int32_t attached = muxer.AttachVideoInput(still, 0, 0, 0x7FFFFFFFFFFFFFFFull, 0))
        return uint32_t(attached);
    muxer.m_nFirstVOBID = 1;
    muxer.AttachOutputFile(&file, 0);
    if (const int32_t started = muxer.Mux(nullptr, mMuxRefCon, 1))
        return uint32_t(started);
    const EngineRunEnd run =
        PollEngineRun(muxer, {.period = kHDJacketPoll}, nullptr, [this] { return StopRequested(); }, nullptr);
    if (run.stopped)
        stopped = true;
    return run.code;
}
