#include "Compiler/CDVDMotionMenuCompiler.h"

#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "Muxer/DVDMuxer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Support/CDVDProgressManager.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {
constexpr uint64_t kCDVDMotionMenuCompilerNoEnd = 0x7FFFFFFFFFFFFFFFull;
constexpr int32_t kPictureAssetType = 3;
} // namespace

CDVDMotionMenuCompiler::CDVDMotionMenuCompiler(DVDCompileProject* project, CDVDMapper& mapper,
                                               unsigned long muxPassValue, const GeneralCallStruct* call)
    : CDVDMenuCompiler(project, mapper, muxPassValue, call)
{
}

CDVDMotionMenuCompiler::~CDVDMotionMenuCompiler() = default;

DVDOID MotionMenuBackground(const DVDCompileProject& project, DVDOID menu, unsigned char languageIndex)
{
    const DVDOID own = project.getMenuVideoAssetID(menu, languageIndex);
    if (languageIndex != 0 && project.getAssetType(own) != 1)
        return project.getMenuVideoAssetID(menu, 0);
    return own;
}

std::shared_ptr<DVDAsset> MotionMenuAudio(const DVDCompileProject& project, DVDOID menu, unsigned char languageIndex)
{
    const DVDOID stream = project.getMenuAudioStream(menu, languageIndex);
    if (!stream)
        return nullptr;
    // One asset plays as itself; several as the stream's whole audio, as does a stream whose asset
    // the project does not name.
    if (project.getNumMenuAudioAssets(menu, languageIndex) < 2)
        if (const DVDOID asset = project.getMenuAudioAssetID(menu, 0, languageIndex))
            return project.getObjectPtr(asset);
    return project.createStreamVirtualAudioAsset(stream);
}

uint32_t MotionMenuLoopFrame(const DVDCompileProject& project, DVDOID menu, DVDVirtualVideoAsset* background)
{
    // Counted in the stream the multiplexer reads, which starts at the motion start and may repeat
    // the clip: a loop point past the clip's end still finds its picture.
    const uint64_t loop = project.getMenuLoopPoint(menu);
    const uint64_t start = project.getMenuMotionStart(menu);
    if (!background || loop <= start)
        return 0;
    return uint32_t(std::max(background->getFrameNumAtScr(loop - start), 0));
}

uint32_t LayMotionMenuClip(const DVDCompileProject& project, DVDOID menu, DVDVideoAsset& video,
                           DVDVirtualVideoAsset& out, CDVDCompileMessenger& messenger)
{
    const uint64_t start = project.getMenuMotionStart(menu);
    const uint64_t duration = project.getMenuMotionDuration(menu);
    const uint64_t length = video.getAssetDuration();
    if (start >= length) {
        // Nothing of the clip lies after the motion start.
        messenger.SetSupplementalErrorString(project.getMenuName(menu));
        return CDVDMenuCompiler::COMP_MENU_STILL_ERR;
    }
    int32_t width = 0, height = 0;
    double rate = 0;
    project.getMenuSpec(menu, width, height, rate);
    const uint64_t frame = rate > 0 ? uint64_t(std::llround(27000000.0 / rate)) : 900900;
    // From the motion start to the clip's end, again and again, until the duration is filled.
    const uint64_t from = video.getVideoGopIDAt(start);
    uint64_t filled = 0;
    for (;;) {
        const uint64_t end = start + duration - filled;
        const uint64_t to = std::min(length, end);
        const uint64_t toGop = video.getVideoGopIDAt(to);
        // Whole GOPs end the last span short of the duration: its last picture is held for the
        // rest and one picture more, so that the video outlasts the audio repeated over the
        // duration (whose last frame may reach past it) and no VOBU holds audio alone.
        uint64_t hold = 0;
        _VideoAccessUnitDescriptor first{}, next{};
        if (end <= length && video.getNthGOPDescriptor(from, &first) == 0 &&
            video.getNthGOPDescriptor(toGop, &next) == 0 && next.gopInfo.gopStartPTS > first.gopInfo.gopStartPTS) {
            const uint64_t span = next.gopInfo.gopStartPTS - first.gopInfo.gopStartPTS;
            hold = filled + span < duration ? duration - filled - span + frame : 0;
        }
        if (const int32_t status = out.appendDVDVideoAsset(&video, from, toGop, filled, hold))
            return uint32_t(status);
        if (out.getDuration() <= filled)
            break; // nothing was added: going on would never end
        filled = out.getDuration();
        if (end <= length || filled >= duration)
            break;
    }
    return 0;
}

uint32_t HoldMotionMenuStill(DVDVideoAsset& still, uint64_t duration, DVDVirtualVideoAsset& out)
{
    // The one picture, held for the motion duration.
    const _VideoParamHeader* header = still.getVideoParamHeader();
    const uint64_t shown = header ? header->scrLength : 0;
    const uint64_t gops = header ? header->numGOPHeaders : 1;
    if (const int32_t status = out.appendDVDVideoAsset(&still, 1, gops + 1, 0, duration > shown ? duration - shown : 0))
        return uint32_t(status);
    return 0;
}

uint32_t CDVDMotionMenuCompiler::AttachMenuVideoAsset(DVDOID backgroundID, CDVDMuxer* muxer,
                                                      const QString& videoTsFolder)
{
    // The last language's background goes first: a still it holds removes its file when released,
    // and the next still is written under the same name.
    mMenuVideo.reset();
    mMenuStill.reset();
    auto virtualAsset = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(true, mProject->isNTSC() ? 2 : 1);
    if (!virtualAsset) {
        TSAssert(false && "virtVideoAsset");
        return COMP_INTERNAL_ERR;
    }

    if (backgroundID && mProject->getAssetType(backgroundID) != kPictureAssetType) {
        auto video = std::dynamic_pointer_cast<DVDVideoAsset>(mProject->getObjectPtr(backgroundID));
        if (!video) {
            TSAssert(false && "videoAsset");
            return COMP_INTERNAL_ERR;
        }
        if (const uint32_t status = LayMotionMenuClip(*mProject, mMenuID, *video, *virtualAsset, *this))
            return status;
    } else {
        if (const uint32_t status = CreateTempEncodedMenuStillAsset(videoTsFolder, backgroundID, mMenuStill))
            return status;
        if (!mMenuStill)
            return COMP_MENU_STILL_ERR;
        if (const uint32_t status =
                HoldMotionMenuStill(*mMenuStill, mProject->getMenuMotionDuration(mMenuID), *virtualAsset))
            return status;
    }
    mMenuVideo = std::move(virtualAsset);
    if (const int32_t attached = muxer->AttachVideoInput(mMenuVideo.get(), 0, 0, kCDVDMotionMenuCompilerNoEnd, 0))
        return uint32_t(attached);
    return 0;
}

uint32_t CDVDMotionMenuCompiler::Mux(const QString& videoTsFolder, CVobuTable& table, unsigned char languageIndex)
{
    std::unique_ptr<CStdFile> out;
    const QString path = MakeVTSMenuFileName(videoTsFolder, mInfo->vtsIndex);
    try {
        CDVDMuxer muxer;
        TSAssert(mProject->isMenuMotion(mMenuID, languageIndex) && "DO(isMenuMotion:menuID languageIndex:languageIndex)");
        const DVDOID background = MotionMenuBackground(*mProject, mMenuID, languageIndex);
        mMenuAudioSource = MotionMenuAudio(*mProject, mMenuID, languageIndex);

        if (const uint32_t status = AttachMenuVideoAsset(background, &muxer, videoTsFolder))
            return status;
        if (auto* sound = dynamic_cast<DVDAudioAsset*>(mMenuAudioSource.get()))
            if (const uint32_t status = AttachMenuAudioAsset(sound, &muxer))
                return status;

        // The intro cell from the first picture; with a loop point the loop cell from its picture.
        muxer.m_rCellBoundInfoTable.push_back(0);
        muxer.m_rVideoExistIn2ndAngleDQ.push_back(0);
        muxer.SetAPSType(kMacrovisionOff, 0);
        muxer.SetUOPs(mProject->getMenuUOPs(mMenuID) & 0x10, 0);
        if (mProject->isMenu2Cell(mMenuID, languageIndex)) {
            muxer.m_rCellBoundInfoTable.push_back(MotionMenuLoopFrame(*mProject, mMenuID, mMenuVideo.get()));
            muxer.m_rVideoExistIn2ndAngleDQ.push_back(0);
            muxer.SetAPSType(kMacrovisionOff, 1);
        }

        if (const uint32_t status = SetMenuPCI(&muxer))
            return status;
        if (const uint32_t status = SetMenuSubPicture(&muxer, mProject->getMenuMotionDuration(mMenuID), languageIndex))
            return status;
        muxer.AttachVobuTable(&table);
        muxer.SetSplit1GBVobFile(0);

        CDVDProgressManager::EncodeProgressCallStruct(&mInfo->progressCall, mMenuID, uint32_t(languageIndex) + 1,
                                                      eProgressPhaseMuxing, 0);
        if (const uint32_t status = MuxMenuVOBFile(muxer, out, path, *mInfo, mMuxPassValue, 0, *this))
            return status;
        // Audio that ends after the last picture leaves last VOBUs without video, whose navigation packs
        // end with the audio (or give the table no end time): the menu, its cells and the next
        // language's VOB on the table's time line still end with its video.
        const uint64_t videoEnd = mMenuVideo->getDuration();
        if (table.GetNumVobus() > 0 && (table.GetEndSCR() == 0 || table.GetEndSCR() > videoEnd))
            table.SetEndSCR(videoEnd);
        return 0;
    } catch (CStdException& e) {
        return uint32_t(e.ErrorCode());
    }
}
