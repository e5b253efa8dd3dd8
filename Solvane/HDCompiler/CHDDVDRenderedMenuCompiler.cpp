#include "HDCompiler/CHDDVDRenderedMenuCompiler.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDMainThread.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "Support/CDVDProgressManager.h"

#include <algorithm>

namespace {
constexpr uint64_t kHDRenderedMenuNoEnd = 0x7FFFFFFFFFFFFFFFull;
} // namespace

CHDDVDRenderedMenuCompiler::CHDDVDRenderedMenuCompiler(DVDCompileProject* project, CHDDVDMapper& mapper,
                                                       unsigned long muxRefCon, CHDEncodeCheckSumTable* table,
                                                       const GeneralCallStruct* call, unsigned char rebuildAll)
    : CHDDVDMotionMenuCompiler(project, mapper, muxRefCon, call),
      mRender(
          CRenderedMenuEncoder::Host{
              project, this, [this](long done, long total) { return ProgressUpdateCallback(done, total); },
              [this](uint8_t languageIndex) {
                  if (mInfo)
                      CDVDProgressManager::EncodeProgressCallStruct(&mInfo->callStruct, mMenuID,
                                                                    uint32_t(languageIndex) + 1,
                                                                    eProgressPhaseRendering, 0);
              },
              [this](const QString& folder) { return DiskFreeBytes(folder); },
              [this](const std::shared_ptr<Platform::Image>& image, const QString& path, uint16_t width,
                     uint16_t height, double rate, uint8_t wide) {
                  return DoStillEncode(image, path, width, height, rate, wide);
              }},
          CRenderedMenuEncoder::kHDDVDRates, table, rebuildAll != 0)
{
}

CHDDVDRenderedMenuCompiler::~CHDDVDRenderedMenuCompiler() = default;

bool CHDDVDRenderedMenuCompiler::IsStillMenu(unsigned char languageIndex) const
{
    return !mProject->isMenuMotion(mMenuID, languageIndex);
}

std::shared_ptr<Platform::Image> CHDDVDRenderedMenuCompiler::GetSubPicImage(unsigned char)
{
    return mRender.Overlay().isNull() ? nullptr : DVDThumbnailImages::fromQImage(mRender.Overlay());
}

uint32_t CHDDVDRenderedMenuCompiler::Mux(const QString& folder, CHDVobuTable& table, unsigned char languageIndex)
{
    const QString path = MakeVTSMenuFileName(folder, mInfo->vtsIndex);
    if (const uint32_t status =
            mRender.GenerateMenuAssets(folder, mMenuID, mMapper->IsMenu16x9(mMenuIndex), languageIndex))
        return status;
    mMenuAudio.reset();
    mAudioAttached = false;
    const bool motion = !IsStillMenu(languageIndex);
    uint32_t result = 0;
    try {
        // The engine reads its inputs on its own thread: they outlive it.
        CHDDVDMuxer muxer;
        const std::shared_ptr<DVDMPEG2VideoAsset> rendered = mRender.RenderedAsset();
        mMenuAudioSource.reset();
        if (const DVDOID stream = mProject->getMenuAudioStream(mMenuID, languageIndex))
            mMenuAudioSource = mProject->createStreamVirtualAudioAsset(stream);
        auto* sound = dynamic_cast<DVDAudioAsset*>(mMenuAudioSource.get());
        const auto multiplex = [&]() -> uint32_t {
            if (const int32_t attached = muxer.AttachVideoInput(rendered, 0, 0, kHDRenderedMenuNoEnd, 0))
                return uint32_t(attached);
            if (sound)
                if (const uint32_t status = AttachMenuAudioAsset(sound, &muxer))
                    return status;

            // The intro cell from the first picture; a two-cell menu's loop cell from the picture at which
            // the renderer began the loop (the loop duration before the end of the motion).
            muxer.m_ChapterFrameList.push_back(0);
            muxer.m_ChapterSubtitleFlagList.push_back(0);
            muxer.SetAPSType(0, 0);
            muxer.m_UOPArray[0] = mProject->getMenuUOPs(mMenuID) & 0x10;
            uint64_t subDuration = 0;
            if (motion) {
                if (mProject->isMenu2Cell(mMenuID, languageIndex)) {
                    const uint64_t menuDuration = mProject->getMenuMotionDuration(mMenuID);
                    const DVDOID menu = mMenuID;
                    DVDProject* model = mProject->dvdProject();
                    const uint64_t loop = model ? DVDMainThread::invokeMethodOnTarget(model).invoke([&](DVDProject& p) {
                        return DVDMenuInterface(p).getMenuLoopDuration(menu);
                    }) : 0;
                    const int32_t frame = rendered->getFrameNumAtScr(menuDuration > loop ? menuDuration - loop : 0);
                    muxer.m_ChapterFrameList.push_back(uint32_t(std::max(frame, 0)));
                    muxer.m_ChapterSubtitleFlagList.push_back(0);
                    muxer.SetAPSType(0, 1);
                }
                subDuration = rendered->getAssetDuration();
            }
            if (sound && sound->getDuration() >= subDuration)
                subDuration = sound->getDuration();
            if (const uint32_t status = SetMenuPCI(&muxer))
                return status;
            if (const uint32_t status = SetMenuSubPicture(&muxer, subDuration, languageIndex))
                return status;
            if (const uint32_t status = GenerateGRU(&muxer))
                return status;
            muxer.AttachVobuTable(&table);
            muxer.SetSplit1GBVobFile(0);
            CDVDProgressManager::EncodeProgressCallStruct(&mInfo->callStruct, mMenuID, uint32_t(languageIndex) + 1,
                                                          eProgressPhaseMuxing, 0);
            return RunHDMenuMux(muxer, path, *mInfo, mMuxRefCon, motion ? 1 : 0, *this);
        };
        result = multiplex();
    } catch (CStdException& e) {
        result = uint32_t(e.ErrorCode());
    }
    mRender.ReleaseRenderedAsset();
    return result;
}
