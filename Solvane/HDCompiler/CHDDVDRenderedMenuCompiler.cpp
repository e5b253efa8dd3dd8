#include "HDCompiler/CHDDVDRenderedMenuCompiler.h"

#include "Compiler/RenderedMenuCompilerSupport.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDDVDMuxer/DVDMultiplexer.h"

namespace {
constexpr uint64_t kHDRenderedMenuNoEnd = 0x7FFFFFFFFFFFFFFFull;
} // namespace

CHDDVDRenderedMenuCompiler::CHDDVDRenderedMenuCompiler(DVDCompileProject* project, CHDDVDMapper& mapper,
                                                       unsigned long muxRefCon, CHDEncodeCheckSumTable* table,
                                                       const GeneralCallStruct* call, unsigned char rebuildAll)
    : CHDDVDMotionMenuCompiler(project, mapper, muxRefCon, call),
      mRender(RenderedMenuHost<&HDMenuCompilerInfoStruct::callStruct>(*this, project),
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
    mMenuAudio.reset();
    mAudioAttached = false;
    const bool motion = !IsStillMenu(languageIndex);
    // The engine reads its inputs on its own thread: they outlive it.
    return MuxRenderedMenu(*this, folder, languageIndex, [&](DVDMPEG2VideoAsset& rendered,
                                                             DVDAudioAsset* sound) -> uint32_t {
        CHDDVDMuxer muxer;
        if (const int32_t attached = muxer.AttachVideoInput(mRender.RenderedAsset(), 0, 0, kHDRenderedMenuNoEnd, 0))
            return uint32_t(attached);
        if (sound)
            if (const uint32_t status = AttachMenuAudioAsset(sound, &muxer))
                return status;

        // A two-cell menu's loop cell from the picture at which the renderer began the loop.
        const bool loops = motion && mProject->isMenu2Cell(mMenuID, languageIndex);
        AddMenuCells(muxer, loops ? std::optional(mRender.LoopStartFrame(mMenuID)) : std::nullopt);
        const uint64_t subDuration = motion ? rendered.getAssetDuration() : 0;
        const uint64_t duration = sound && sound->getDuration() >= subDuration ? sound->getDuration() : subDuration;
        if (const uint32_t status = SetMenuPCI(&muxer))
            return status;
        if (const uint32_t status = SetMenuSubPicture(&muxer, duration, languageIndex))
            return status;
        if (const uint32_t status = GenerateGRU(&muxer))
            return status;
        muxer.AttachVobuTable(&table);
        muxer.SetSplit1GBVobFile(0);
        CDVDProgressManager::EncodeProgressCallStruct(&mInfo->callStruct, mMenuID, uint32_t(languageIndex) + 1,
                                                      eProgressPhaseMuxing, 0);
        return RunHDMenuMux(muxer, path, *mInfo, mMuxRefCon, motion ? 1 : 0, *this);
    });
}
