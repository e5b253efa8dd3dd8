#include "Compiler/CDVDRenderedMenuCompiler.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/RenderedMenuCompilerSupport.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "Muxer/DVDMuxer.h"

namespace {
constexpr uint64_t kCDVDRenderedMenuCompilerNoEnd = 0x7FFFFFFFFFFFFFFFull;
} // namespace

CDVDRenderedMenuCompiler::CDVDRenderedMenuCompiler(DVDCompileProject* project, CDVDMapper& mapper,
                                                   unsigned long muxPassValue, CEncodeCheckSumTable* table,
                                                   const GeneralCallStruct* call, unsigned char rebuildAll)
    : CDVDMotionMenuCompiler(project, mapper, muxPassValue, call),
      mRender(RenderedMenuHost<&MenuCompilerInfoStruct::progressCall>(*this, project),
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
    const QString path = MakeVTSMenuFileName(videoTsFolder, mInfo->vtsIndex);
    const bool motion = !IsStillMenu(languageIndex);
    // The inputs and the output outlive the multiplexer, which reads them on its own thread.
    return MuxRenderedMenu(*this, videoTsFolder, languageIndex, [&](DVDMPEG2VideoAsset& rendered,
                                                                    DVDAudioAsset* sound) -> uint32_t {
        std::unique_ptr<CStdFile> out;
        CDVDMuxer muxer;
        if (const int32_t attached = muxer.AttachVideoInput(&rendered, 0, 0, kCDVDRenderedMenuCompilerNoEnd, 0))
            return uint32_t(attached);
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
                muxer.m_rCellBoundInfoTable.push_back(mRender.LoopStartFrame(mMenuID));
                muxer.m_rVideoExistIn2ndAngleDQ.push_back(0);
                muxer.SetAPSType(kMacrovisionOff, 1);
            }
            duration = rendered.getAssetDuration();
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
    });
}
