// The still menu's VOB: the background encoded as an MPEG-2 still ("TEMP.VBS"), its audio repeated
// over the menu's duration, the highlight record and the overlay, multiplexed on the multiplexer's
// thread into VTS_nn_0.VOB at the info record's file position while this thread polls it.
#include "Compiler/CDVDMapper.h"
#include "Compiler/CDVDMenuCompiler.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/EnginePoll.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DVDUtils/StillEncoding/MpegStillEncoder.h"
#include "Media/PictureFile.h"
#include "Muxer/DVDMuxer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Support/CDVDProgressManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <chrono>
#include <thread>

namespace {
constexpr uint64_t kCDVDMenuCompilerStillNoEnd = 0x7FFFFFFFFFFFFFFFull;
} // namespace

uint64_t CDVDMenuCompiler::DiskFreeBytes(const QString& folder) const
{
    return CStdFile::GetDiskFree(QFile::encodeName(folder).constData());
}

uint32_t CDVDMenuCompiler::DoStillEncode(const std::shared_ptr<Platform::Image>& image, const QString& path,
                                         unsigned short width, unsigned short height, double frameRate,
                                         unsigned char is16x9)
{
    if (DiskFreeBytes(QFileInfo(path).absolutePath()) < kStillEncodeMinFreeBytes)
        return COMP_NO_ENCODING_DISK_SPACE;
    return uint32_t(MpegStillEncoder::doEncode(image, path, width, height, frameRate, mProject->isNTSC(), is16x9 != 0,
                                               mProject->isDiskMenuAspectPanScan()));
}

std::shared_ptr<Platform::Image> MenuBackgroundPicture(DVDCompileProject& project, DVDOID assetID, int32_t width,
                                                       int32_t height, bool wide)
{
    const uint32_t background = project.getMenuDefaultBackgroundColor();
    std::shared_ptr<Platform::Image> image =
        assetID ? project.getPictureAssetScaleImage(assetID, width, height, background, false, wide) : nullptr;
    if (!image) {
        // No picture: the menu shows the background colour.
        QImage plain(width, height, QImage::Format_ARGB32_Premultiplied);
        plain.fill(QColor::fromRgba(background));
        image = DVDThumbnailImages::fromQImage(plain);
    }
    return image;
}

bool WarnIfMenuBackgroundUnreadable(CDVDCompileMessenger& messenger, DVDCompileProject& project, DVDOID menu,
                                    uint8_t languageIndex)
{
    // Picture assets only: a movie under the menu is read by the multiplexer, which reports its own errors.
    constexpr int32_t kPictureAssetType = 3;
    const DVDOID background = project.getMenuVideoAssetID(menu, languageIndex);
    if (background == 0 || project.getAssetType(background) != kPictureAssetType)
        return false;
    // The file is read as the menu renderer reads it (the asset's own picture may be one it kept from
    // before the file changed); without a file, the asset's picture answers.
    QString file = project.getPictureAssetFileName(background);
    if (file.isEmpty()) {
        if (project.getPictureAssetScaleImage(background, 16, 16, 0xFF000000u, false, false))
            return false;
        file = project.getAssetName(background);
    } else {
        QString reason;
        if (Platform::PictureFile::open(file, &reason))
            return false;
    }
    QString text = CDVDCompileMessenger::GetLocString(QStringLiteral("Menu Background Unreadable"));
    if (text.isEmpty())
        text = QStringLiteral("The background picture %2$@ of the menu \"%1$@\" (language %3$@) could not be read: the "
                              "menu shows its background colour instead.");
    messenger.SendMessageString(text, Platform::FormatArgList{Platform::FormatArg(project.getMenuName(menu)),
                                                              Platform::FormatArg(QDir::toNativeSeparators(file)),
                                                              Platform::FormatArg(QString::number(uint32_t(languageIndex) + 1))});
    return true;
}

uint32_t CDVDMenuCompiler::CreateTempEncodedMenuStillAsset(const QString& folder, DVDOID assetID,
                                                           std::shared_ptr<DVDVideoAsset>& out)
{
    out.reset();
    return EncodeMenuBackgroundStill(
        *mProject, mMenuID, mMapper->IsMenu16x9(mMenuIndex), folder, assetID,
        [this](const std::shared_ptr<Platform::Image>& image, const QString& path, uint16_t width, uint16_t height,
               double rate, uint8_t wide) { return DoStillEncode(image, path, width, height, rate, wide); },
        [this, &out](const QString& path) { return OpenTempStillAsset(path, out); });
}

uint32_t EncodeMenuBackgroundStill(DVDCompileProject& project, DVDOID menu, bool wide, const QString& folder,
                                   DVDOID assetID, const MenuStillEncoder& encode,
                                   const std::function<uint32_t(const QString&)>& open)
{
    const QString path = QDir(folder).filePath(QStringLiteral("TEMP.VBS"));
    int32_t width = 0, height = 0;
    double rate = 0;
    project.getMenuSpec(menu, width, height, rate);
    const std::shared_ptr<Platform::Image> image = MenuBackgroundPicture(project, assetID, width, height, wide);
    if (const uint32_t status = encode(image, path, uint16_t(width), uint16_t(height), rate, uint8_t(wide ? 1 : 0))) {
        QFile::remove(path);
        return status;
    }
    return open(path);
}

DVDProject* MenuAssetProject(DVDCompileProject* project, std::shared_ptr<DVDProject>& lent)
{
    // The asset needs a project to live in; a build without an open project lends it one.
    if (DVDProject* open = project ? project->dvdProject() : nullptr)
        return open;
    if (!lent)
        lent = DVDProject::createProject();
    return lent.get();
}

uint32_t OpenParsedMenuStill(DVDProject* project, const QString& path, uint32_t limitMs, GeneralCallStruct* call,
                             CDVDCompileMessenger& messenger, std::shared_ptr<DVDVideoAsset>& out)
{
    out.reset();
    auto asset = std::dynamic_pointer_cast<DVDVideoAsset>(DVDAsset::createAsset(project, nullptr, path));
    if (!asset) {
        QFile::remove(path);
        return 0;
    }
    asset->removeFilesOnRelease(true);
    // The parse is polled; a still that never parses ends the menu with a message naming the file,
    // and a cancel (the progress callback's answer, asked every 1000 polls) ends it at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (uint32_t poll = 1; asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++poll) {
        if (asset->getParsingLevel() == 0 || std::chrono::steady_clock::now() > until) {
            messenger.SetSupplementalErrorString(path);
            return CDVDMenuCompiler::COMP_MENU_STILL_ERR;
        }
        if (poll % 1000 == 0 && call && call->callback)
            if (const uint32_t result = call->callback(call))
                return result;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        asset->doParse();
    }
    // The still belongs to this menu alone: no project list keeps it (and its file) alive.
    asset->unRegister();
    out = std::move(asset);
    return 0;
}

uint32_t CDVDMenuCompiler::OpenTempStillAsset(const QString& path, std::shared_ptr<DVDVideoAsset>& out)
{
    return OpenParsedMenuStill(MenuAssetProject(mProject, mAssetProject), path, mStillParseLimitMs,
                               mInfo ? &mInfo->progressCall : nullptr, *this, out);
}

std::shared_ptr<DVDVirtualAudioAsset> MakeRepeatedMenuAudio(DVDProject* project, DVDAudioAsset* asset, uint64_t start,
                                                            uint64_t duration)
{
    // The sound's own length (a virtual sound, the whole of a menu's audio of several, has no duration
    // property of its own).
    const uint64_t length = asset ? asset->getAssetDuration() : 0;
    if (!asset || length <= start)
        return nullptr;
    std::shared_ptr<DVDVirtualAudioAsset> virtualAsset = DVDVirtualAudioAsset::createDVDVirtualAudioAsset(project);
    if (!virtualAsset) {
        TSAssert(false && "virtAudioAsset");
        return nullptr;
    }
    _AudioAccessUnitDescriptor first;
    if (asset->getAudioAUDescAtScr(start, &first) != 0)
        return nullptr;
    // The audio from the motion start to its end, again and again until the duration is filled.
    uint64_t filled = 0;
    while (filled < duration) {
        const uint64_t to = std::min(length, start + duration - filled);
        _AudioAccessUnitDescriptor last;
        if (to == 0 || asset->getAudioAUDescAtScr(to - 1, &last) != 0 || last.auID < first.auID)
            return nullptr;
        if (virtualAsset->appendDVDAudioAsset(asset, first.auID, last.auID, filled, 0) != 0)
            return nullptr;
        if (virtualAsset->getDuration() <= filled)
            break; // nothing was added: going on would never end
        filled = virtualAsset->getDuration();
        if (to < length)
            break;
    }
    // A menu without duration (a still) gets no audio: an empty stream would be claimed by the
    // menu's attributes while its VOB carries none.
    if (virtualAsset->getDuration() == 0)
        return nullptr;
    return virtualAsset;
}

uint32_t CDVDMenuCompiler::AttachMenuAudioAsset(DVDAudioAsset* asset, CDVDMuxer* muxer)
{
    if (!muxer)
        return 0;
    std::shared_ptr<DVDVirtualAudioAsset> virtualAsset =
        MakeRepeatedMenuAudio(MenuAssetProject(mProject, mAssetProject), asset, mProject->getMenuMotionStart(mMenuID),
                              mProject->getMenuMotionDuration(mMenuID));
    if (!virtualAsset)
        return 0;
    if (const int32_t attached = muxer->AttachAudioInput(virtualAsset.get(), 0, 0, kCDVDMenuCompilerStillNoEnd, 0))
        return uint32_t(attached);
    mMenuAudio = std::move(virtualAsset);
    if (mInfo)
        mInfo->audioMuxed = true;
    return 0;
}

uint32_t WaitForMenuMuxer(CDVDMuxer& muxer, MenuCompilerInfoStruct* info)
{
    return PollEngineRun(muxer, {.period = std::chrono::milliseconds(10), .failedCode = CDVDMenuCompiler::COMP_INTERNAL_ERR},
                         ReportToCallback(info ? &info->progressCall : nullptr), nullptr, nullptr)
        .code;
}

uint32_t MuxMenuVOBFile(CDVDMuxer& muxer, std::unique_ptr<CStdFile>& out, const QString& path,
                        MenuCompilerInfoStruct& info, uint32_t muxOption, int32_t mode,
                        CDVDCompileMessenger& messenger)
{
    out = std::make_unique<CStdFile>(QFile::encodeName(path).constData(),
                                     info.vobFilePos == 0 ? CStdFile::kModeCreateTruncate : CStdFile::kModeReadWrite);
    if (!out->IsOpen()) {
        messenger.SetSupplementalErrorString(path);
        return CDVDMenuCompiler::COMP_FILE_ERR;
    }
    muxer.m_nFirstVOBIDNum = uint16_t(info.vobIndex + 1);
    muxer.AttachOutputFile(out.get(), info.vobFilePos);
    if (const int32_t started = muxer.Mux(nullptr, muxOption, mode))
        return uint32_t(started);
    if (const uint32_t status = WaitForMenuMuxer(muxer, &info))
        return status;
    info.vobFilePos = out->Size();
    out->Close();
    return 0;
}

uint32_t CDVDMenuCompiler::WaitUntilMuxerFinished(CDVDMuxer* muxer) { return WaitForMenuMuxer(*muxer, mInfo); }

uint32_t CDVDMenuCompiler::Mux(const QString& videoTsFolder, CVobuTable& table, unsigned char languageIndex)
{
    // The inputs and the output outlive the multiplexer, which reads them on its own thread.
    std::shared_ptr<DVDVideoAsset> still;
    std::shared_ptr<DVDAsset> audio;
    std::unique_ptr<CStdFile> out;
    const QString path = MakeVTSMenuFileName(videoTsFolder, mInfo->vtsIndex);
    try {
        CDVDMuxer muxer;
        const DVDOID background = mProject->getMenuVideoAssetID(mMenuID, languageIndex);
        if (background == 0)
            SendMessageCodeWithArgs(COMP_NO_BACKGROUND_IMAGE_LOG_MSG, eCompilerWarningMessage,
                                    mProject->getMenuName(mMenuID));
        else
            WarnIfMenuBackgroundUnreadable(*this, *mProject, mMenuID, languageIndex);
        if (const uint32_t status = CreateTempEncodedMenuStillAsset(videoTsFolder, background, still))
            return status;
        if (!still)
            return COMP_MENU_STILL_ERR;
        if (const int32_t attached = muxer.AttachVideoInput(still.get(), 0, 0, kCDVDMenuCompilerStillNoEnd, 0))
            return uint32_t(attached);

        if (const DVDOID stream = mProject->getMenuAudioStream(mMenuID, languageIndex)) {
            audio = mProject->createStreamVirtualAudioAsset(stream);
            if (auto* sound = dynamic_cast<DVDAudioAsset*>(audio.get()))
                if (const uint32_t status = AttachMenuAudioAsset(sound, &muxer))
                    return status;
        }

        if (const uint32_t status = SetMenuPCI(&muxer))
            return status;
        muxer.SetAPSType(kMacrovisionOff, 0);
        muxer.SetUOPs(mProject->getMenuUOPs(mMenuID) & 0x10, 0);
        muxer.AttachVobuTable(&table);
        if (const uint32_t status = SetMenuSubPicture(&muxer, mProject->getMenuMotionDuration(mMenuID), languageIndex))
            return status;
        muxer.SetSplit1GBVobFile(0);

        CDVDProgressManager::EncodeProgressCallStruct(&mInfo->progressCall, mMenuID, uint32_t(languageIndex) + 1,
                                                   eProgressPhaseMuxing, 0);
        return MuxMenuVOBFile(muxer, out, path, *mInfo, mMuxPassValue, 0, *this);
    } catch (CStdException& e) {
        return uint32_t(e.ErrorCode());
    }
}
