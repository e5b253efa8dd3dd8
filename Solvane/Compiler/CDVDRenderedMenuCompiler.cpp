#include "Compiler/CDVDRenderedMenuCompiler.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDMainThread.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "Muxer/DVDMuxer.h"
#include "Support/CDVDProgressManager.h"

#include <algorithm>

namespace {
constexpr uint64_t kCDVDRenderedMenuCompilerNoEnd = 0x7FFFFFFFFFFFFFFFull;
} // namespace

CDVDRenderedMenuCompiler::CDVDRenderedMenuCompiler(DVDCompileProject* project, CDVDMapper& mapper,
                                                   unsigned long muxPassValue, CEncodeCheckSumTable* table,
                                                   const GeneralCallStruct* call, unsigned char rebuildAll)
    : CDVDMotionMenuCompiler(project, mapper, muxPassValue, call),
      mRender(
          CRenderedMenuEncoder::Host{
              project, this, [this](long done, long total) { return ProgressUpdateCallback(done, total); },
              [this](uint8_t languageIndex) {
                  if (mInfo)
                      CDVDProgressManager::EncodeProgressCallStruct(&mInfo->progressCall, mMenuID,
                                                                    uint32_t(languageIndex) + 1,
                                                                    eProgressPhaseRendering, 0);
              },
              [this](const QString& folder) { return DiskFreeBytes(folder); },
              [this](const std::shared_ptr<Platform::Image>& image, const QString& path, uint16_t width,
                     uint16_t height, double rate, uint8_t wide) {
                  return DoStillEncode(image, path, width, height, rate, wide);
              }},
          CRenderedMenuEncoder::kDVDVideoRates, table, rebuildAll != 0)
{
}

CDVDRenderedMenuCompiler::~CDVDRenderedMenuCompiler() = default;

bool CDVDRenderedMenuCompiler::IsStillMenu(unsigned char languageIndex) const
{
    return !mProject->isMenuMotion(mMenuID, languageIndex);
}

// ---- The menu VOB ---------------------------------------------------------------------------------------

uint32_t CDVDRenderedMenuCompiler::SetMenuSubPicture(CDVDMuxer* muxer, uint64_t duration, unsigned char)
{
    const std::shared_ptr<Platform::Image> overlay =
        mRender.Overlay().isNull() ? nullptr : DVDThumbnailImages::fromQImage(mRender.Overlay());
    for (uint32_t k = 0; k < mNumAspectReps; ++k)
        if (const uint32_t status = InstallMenuSubPicture(k, muxer, overlay, duration, mAspectReps[k]))
            return status;
    return 0;
}

uint32_t CDVDRenderedMenuCompiler::Mux(const QString& videoTsFolder, CVobuTable& table, unsigned char languageIndex)
{
    if (const uint32_t status =
            mRender.GenerateMenuAssets(videoTsFolder, mMenuID, mMapper->IsMenu16x9(mMenuIndex), languageIndex))
        return status;
    DVDMPEG2VideoAsset* rendered = mRender.RenderedAsset().get();
    const QString path = MakeVTSMenuFileName(videoTsFolder, mInfo->vtsIndex);
    const bool motion = !IsStillMenu(languageIndex);
    // The inputs and the output outlive the multiplexer, which reads them on its own thread.
    const auto multiplex = [&]() -> uint32_t {
        std::unique_ptr<CStdFile> out;
        CDVDMuxer muxer;
        mMenuAudioSource.reset();
        if (const DVDOID stream = mProject->getMenuAudioStream(mMenuID, languageIndex))
            mMenuAudioSource = mProject->createStreamVirtualAudioAsset(stream);
        if (const int32_t attached = muxer.AttachVideoInput(rendered, 0, 0, kCDVDRenderedMenuCompilerNoEnd, 0))
            return uint32_t(attached);
        auto* sound = dynamic_cast<DVDAudioAsset*>(mMenuAudioSource.get());
        if (sound)
            if (const uint32_t status = AttachMenuAudioAsset(sound, &muxer))
                return status;

        muxer.m_rCellBoundInfoTable.push_back(0);
        muxer.m_rVideoExistIn2ndAngleDQ.push_back(0);
        muxer.SetAPSType(kMacrovisionOff, 0);
        muxer.SetUOPs(mProject->getMenuUOPs(mMenuID) & 0x10, 0);
        uint64_t duration = 0;
        if (motion) {
            if (mProject->isMenu2Cell(mMenuID, languageIndex)) {
                // The renderer marks the loop where the loop duration before the menu's end begins.
                const uint64_t menuDuration = mProject->getMenuMotionDuration(mMenuID);
                const DVDOID menu = mMenuID;
                DVDProject* model = mProject->dvdProject();
                const uint64_t loop = model ? DVDMainThread::invokeMethodOnTarget(model).invoke([&](DVDProject& p) {
                    return DVDMenuInterface(p).getMenuLoopDuration(menu);
                }) : 0;
                const int32_t frame = rendered->getFrameNumAtScr(menuDuration > loop ? menuDuration - loop : 0);
                muxer.m_rCellBoundInfoTable.push_back(uint32_t(std::max(frame, 0)));
                muxer.m_rVideoExistIn2ndAngleDQ.push_back(0);
                muxer.SetAPSType(kMacrovisionOff, 1);
            }
            duration = rendered->getAssetDuration();
            if (sound && sound->getDuration() >= duration)
                duration = sound->getDuration();
        }

        if (const uint32_t status = SetMenuPCI(&muxer))
            return status;
        if (const uint32_t status = SetMenuSubPicture(&muxer, duration, languageIndex))
            return status;
        muxer.AttachVobuTable(&table);
        muxer.SetSplit1GBVobFile(0);
        CDVDProgressManager::EncodeProgressCallStruct(&mInfo->progressCall, mMenuID, uint32_t(languageIndex) + 1,
                                                      eProgressPhaseMuxing, 0);
        return MuxMenuVOBFile(muxer, out, path, *mInfo, mMuxPassValue, motion ? 1 : 0, *this);
    };
    uint32_t result = 0;
    try {
        result = multiplex();
    } catch (CStdException& e) {
        result = uint32_t(e.ErrorCode());
    }
    mRender.ReleaseRenderedAsset();
    return result;
}
