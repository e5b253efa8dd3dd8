#include "HDCompiler/CHDDVDMotionMenuCompiler.h"

#include "Compiler/CDVDMotionMenuCompiler.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

namespace {
constexpr uint64_t kHDMotionMenuNoEnd = 0x7FFFFFFFFFFFFFFFull;
constexpr int32_t kHDMotionMenuPictureAsset = 3;
} // namespace

CHDDVDMotionMenuCompiler::CHDDVDMotionMenuCompiler(DVDCompileProject* project, CHDDVDMapper& mapper,
                                                   unsigned long muxRefCon, const GeneralCallStruct* call)
    : CHDDVDMenuCompiler(project, mapper, muxRefCon, call)
{
}

CHDDVDMotionMenuCompiler::~CHDDVDMotionMenuCompiler() = default;

uint32_t CHDDVDMotionMenuCompiler::AttachMenuVideoAsset(DVDOID assetID, CHDDVDMuxer* muxer, const QString& folder)
{
    // The last language's background goes first: a still it holds removes its file when released, and
    // the next still is written under the same name.
    mMenuVideo.reset();
    ReleaseMenuStill();
    mMenuStill.reset();
    auto background = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(true, mProject->isNTSC() ? 2 : 1);
    if (!background) {
        TSAssert(false && "virtVideoAsset");
        return COMP_INTERNAL_ERR;
    }
    if (assetID && mProject->getAssetType(assetID) != kHDMotionMenuPictureAsset) {
        auto video = std::dynamic_pointer_cast<DVDVideoAsset>(mProject->getObjectPtr(assetID));
        if (!video) {
            TSAssert(false && "videoAsset");
            return COMP_INTERNAL_ERR;
        }
        if (const uint32_t status = LayMotionMenuClip(*mProject, mMenuID, *video, *background, *this))
            return status;
    } else {
        if (const uint32_t status = CreateTempEncodedMenuStillAsset(folder, assetID, mMenuStill))
            return status;
        if (!mMenuStill)
            return COMP_MENU_STILL_ERR;
        if (const uint32_t status =
                HoldMotionMenuStill(*mMenuStill, mProject->getMenuMotionDuration(mMenuID), *background))
            return status;
    }
    mMenuVideo = std::move(background);
    if (!muxer)
        return 0;
    return uint32_t(muxer->AttachVideoInput(mMenuVideo, 0, 0, kHDMotionMenuNoEnd, 0));
}

void CHDDVDMotionMenuCompiler::AddMenuCells(CHDDVDMuxer& muxer, std::optional<uint32_t> loopFrame) const
{
    muxer.m_ChapterFrameList.push_back(0);
    muxer.m_ChapterSubtitleFlagList.push_back(0);
    muxer.SetAPSType(0, 0);
    muxer.m_UOPArray[0] = mProject->getMenuUOPs(mMenuID) & 0x10;
    if (loopFrame) {
        muxer.m_ChapterFrameList.push_back(*loopFrame);
        muxer.m_ChapterSubtitleFlagList.push_back(0);
        muxer.SetAPSType(0, 1);
    }
}

uint32_t CHDDVDMotionMenuCompiler::Mux(const QString& folder, CHDVobuTable& table, unsigned char languageIndex)
{
    const QString path = MakeVTSMenuFileName(folder, mInfo->vtsIndex);
    mMenuAudio.reset();
    mAudioAttached = false;
    try {
        CHDDVDMuxer muxer;
        TSAssert(mProject->isMenuMotion(mMenuID, languageIndex) && "DO(isMenuMotion:menuID languageIndex:languageIndex)");
        const DVDOID background = MotionMenuBackground(*mProject, mMenuID, languageIndex);
        mMenuAudioSource = MotionMenuAudio(*mProject, mMenuID, languageIndex);
        if (const uint32_t status = AttachMenuVideoAsset(background, &muxer, folder))
            return status;
        if (auto* sound = dynamic_cast<DVDAudioAsset*>(mMenuAudioSource.get()))
            if (const uint32_t status = AttachMenuAudioAsset(sound, &muxer))
                return status;

        // With a loop point the loop cell from its picture.
        AddMenuCells(muxer, mProject->isMenu2Cell(mMenuID, languageIndex)
                                ? std::optional(MotionMenuLoopFrame(*mProject, mMenuID, mMenuVideo.get()))
                                : std::nullopt);
        if (const uint32_t status = FeedMenuStreamRecords(&muxer, languageIndex))
            return status;
        muxer.AttachVobuTable(&table);
        muxer.SetSplit1GBVobFile(0);
        return RunMux(muxer, path, languageIndex);
    } catch (CStdException& e) {
        return uint32_t(e.ErrorCode());
    }
}
