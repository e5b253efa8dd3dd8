// Files beside the regular title and menu VOBs: the stand-in still VOB of a domain with nothing to
// show, and the jacket picture in three sizes as one-picture program streams in "JACKET_P".
#include "Compiler/CAddressTables.h"
#include "Compiler/CCompileController.h"
#include "Compiler/CVmgi.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/DVDCompileProject.h"
#include "Compiler/DummyVob.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DVDUtils/StillEncoding/MpegStillEncoder.h"
#include "Muxer/DVDMuxer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <thread>

namespace {

struct JacketSize {
    const char* name;
    unsigned short width, height;
    uint32_t message;
};

constexpr JacketSize kNTSCJackets[3] = {{"J00___5S.MP2", 96, 64, CCompileController::COMP_JACKET_SMALL},
                                        {"J00___5M.MP2", 176, 112, CCompileController::COMP_JACKET_MEDIUM},
                                        {"J00___5L.MP2", 720, 480, CCompileController::COMP_JACKET_LARGE}};
constexpr JacketSize kPALJackets[3] = {{"J00___6S.MP2", 96, 80, CCompileController::COMP_JACKET_SMALL},
                                       {"J00___6M.MP2", 176, 144, CCompileController::COMP_JACKET_MEDIUM},
                                       {"J00___6L.MP2", 720, 576, CCompileController::COMP_JACKET_LARGE}};

// How long the still's parse may take before the picture counts as unreadable.
constexpr auto kParseWaitLimit = std::chrono::seconds(60);

} // namespace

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

uint32_t CCompileController::CreateJacketPictures()
{
    const DVDOID picture = mProject->getJacketPicture();
    if (picture == 0)
        return 0;
    SendMessageCode(COMP_JACKET_FOLDER);
    QDir folder(QDir(mTargetDir).filePath(QStringLiteral("JACKET_P")));
    if (folder.exists() && !folder.removeRecursively())
        return COMP_FILE_ERR;
    if (!QDir().mkpath(folder.path()))
        return COMP_FILE_ERR;
    const JacketSize* sizes = mProject->isNTSC() ? kNTSCJackets : kPALJackets;
    uint32_t status = 0;
    for (int i = 0; i < 3; ++i) {
        SendMessageCode(sizes[i].message);
        status = MuxJacketPicture(picture, QString::fromLatin1(sizes[i].name), sizes[i].width, sizes[i].height);
        if (status != 0)
            return status;
        if (i < 2 && StopRequested())
            return 0;
    }
    return status;
}

uint32_t CCompileController::MuxJacketPicture(DVDOID picture, const QString& fileName, unsigned short width,
                                              unsigned short height)
{
    const QDir folder(QDir(mTargetDir).filePath(QStringLiteral("JACKET_P")));
    const QString still = folder.filePath(QStringLiteral("TEMP.VBS"));
    const QString output = folder.filePath(fileName);
    const bool ntsc = mProject->isNTSC();
    // A picture that is not finished (a failure or a stop) leaves neither the output nor the still.
    bool finished = false;
    struct Cleanup {
        const QString& still;
        const QString& output;
        const bool& finished;
        ~Cleanup()
        {
            QFile::remove(still);
            if (!finished)
                QFile::remove(output);
        }
    } cleanup{still, output, finished};

    // The still's asset needs a project to live in; a build without an open project lends it one.
    std::shared_ptr<DVDProject> ownProject;
    DVDProject* project = mProject->dvdProject();
    if (!project) {
        ownProject = DVDProject::createProject();
        project = ownProject.get();
    }
    try {
        CVobuTable table(ntsc ? kTimeCode2997 : kTimeCode25);
        const std::shared_ptr<Platform::Image> image = mProject->getPictureAssetScaleImage(
            picture, width, height, mProject->getMenuDefaultBackgroundColor(), false, false);
        if (!image)
            throw CStdException(int32_t(COMP_MENU_STILL_ERR));
        if (MpegStillEncoder::doEncodeWithKolvarVariant(image, still, width, height, ntsc, false, false) != 0)
            throw CStdException(int32_t(COMP_MENU_STILL_ERR));
        auto asset = std::dynamic_pointer_cast<DVDVideoAsset>(DVDAsset::createAsset(project, nullptr, still));
        if (!asset)
            throw CStdException(int32_t(COMP_MENU_STILL_ERR));
        asset->removeFilesOnRelease(true);
        const auto parseUntil = std::chrono::steady_clock::now() + kParseWaitLimit;
        while (asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED) {
            if (StopRequested())
                return 0;
            if (asset->getParsingLevel() == 0 || std::chrono::steady_clock::now() > parseUntil) {
                SetSupplementalErrorString(fileName);
                throw CStdException(int32_t(COMP_MENU_STILL_ERR));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            asset->doParse();
        }

        CStdFile file(QFile::encodeName(output).constData(), CStdFile::kModeCreateTruncate);
        if (!file.IsOpen())
            throw CStdException(int32_t(COMP_FILE_ERR));
        bool stopped = false;
        {
            CDVDMuxer muxer;
            muxer.AttachVobuTable(&table);
            muxer.SetSplit1GBVobFile(0);
            if (const int32_t attached = muxer.AttachVideoInput(asset.get(), 0, 0, 0x7FFFFFFFFFFFFFFFull, 0))
                throw CStdException(attached);
            muxer.m_nFirstVOBIDNum = 1;
            muxer.AttachOutputFile(&file, 0);
            if (const int32_t started = muxer.Mux(nullptr, mBuildOption, 1))
                throw CStdException(started);
            for (;;) {
                const tModuleStatus status = muxer.GetStatus();
                if (status == kModuleStatusFinished)
                    break;
                if (status == kModuleStatusFailed)
                    throw CStdException(muxer.m_nLastError);
                if (StopRequested()) {
                    stopped = true;
                    muxer.Stop();
                }
                std::this_thread::yield();
            }
        }
        file.Close();
        finished = !stopped;
    } catch (CStdException& e) {
        return uint32_t(e.ErrorCode());
    }
    return 0;
}
