// Files beside the regular title and menu VOBs: the stand-in still VOB of a domain with nothing to
// show, and the jacket picture in three sizes as one-picture program streams in "JACKET_P".
#include "Compiler/CAddressTables.h"
#include "Compiler/CCompileController.h"
#include "Compiler/CVmgi.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/DVDCompileProject.h"
#include "Compiler/DummyVob.h"
#include "Compiler/EnginePoll.h"
#include "Compiler/JacketPictures.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDVideoAsset.h"
#include "Muxer/DVDMuxer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

uint32_t CCompileController::GenerateDummyVOB(const QString& folder, unsigned long titleSetIndex, uint32_t domain)
{
    const auto navDomain = DummyVob::E_NavDomain(domain);
    const QString name = DummyVob::FileName(navDomain, uint32_t(titleSetIndex));
    SendMessageCodeWithArgs(COMP_WRITING_N_LOG_MSG, eCompilerInformationMessage, name);
    const bool ntsc = mProject->isNTSC();
    const QString resource = DummyVob::ResourcePath(ntsc);
    TSAssert(QFileInfo::exists(resource) && "resource file exists");
    // The tables around the VOB state the resource's blocks: a VOB that is not there, or shorter,
    // would leave them pointing past the file, so this fails the build instead.
    const int32_t status = DummyVob::Write(resource, folder, navDomain, uint32_t(titleSetIndex), ntsc);
    if (status != 0) {
        SetSupplementalErrorString(name);
        return COMP_FILE_ERR;
    }
    return 0;
}

uint32_t CCompileController::GenerateDummyVMGMVideo(CVmgi& vmgi)
{
    if (const uint32_t status = GenerateDummyVOB(mVideoTSPath, 0, DummyVob::kVMGMDomain))
        return status;
    const uint32_t blocks = DummyVob::Blocks(mProject->isNTSC());
    IfoBytes::Put16(vmgi.mVmgiMat.mMat + CVmgiMat::kVMGMNumSubpictures, 1);
    const suint32 firstVobu = suint32::From(0);
    if (const uint32_t status = vmgi.mVmgmVobuAdmap.SetVobuMap(&firstVobu, 1))
        return status;
    const suint32 start = suint32::From(0), last = suint32::From(blocks - 1);
    vmgi.mVmgmCAdt.SetCellMap(&start, &last, nullptr, 1);
    vmgi.mVmgmCAdt.SetNumVobIDs(1);
    vmgi.SetVOBBlockLength(blocks);
    return 0;
}

JacketPictures::Host CCompileController::JacketHost()
{
    return {mProject, this, mTargetDir, [this] { return StopRequested(); }};
}

uint32_t CCompileController::CreateJacketPictures()
{
    return JacketPictures::CreateAll(JacketHost(), [this](auto&&... run) { return MuxJacketStill(run...); });
}

uint32_t CCompileController::MuxJacketPicture(DVDOID picture, const QString& fileName, unsigned short width,
                                              unsigned short height)
{
    return JacketPictures::MuxOne(JacketHost(), picture, fileName, width, height,
                                  [this](auto&&... run) { return MuxJacketStill(run...); });
}

uint32_t CCompileController::MuxJacketStill(const std::shared_ptr<DVDVideoAsset>& still, CStdFile& file, bool& stopped)
{
    CVobuTable table(mProject->isNTSC() ? kTimeCode2997 : kTimeCode25);
    CDVDMuxer muxer;
    muxer.AttachVobuTable(&table);
    muxer.SetSplit1GBVobFile(0);
    if (const int32_t attached = muxer.AttachVideoInput(still.get(), 0, 0, 0x7FFFFFFFFFFFFFFFull, 0))
        return uint32_t(attached);
    muxer.m_nFirstVOBIDNum = 1;
    muxer.AttachOutputFile(&file, 0);
    if (const int32_t started = muxer.Mux(nullptr, mBuildOption, 1))
        return uint32_t(started);
    // A still's run is short: the build thread only yields between two looks.
    const EngineRunEnd run = PollEngineRun(muxer, {}, nullptr, [this] { return StopRequested(); }, nullptr);
    if (run.stopped)
        stopped = true;
    return run.code;
}
