#include "Compiler/CDVDRenderedMenuCompiler.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DVDUtils/EncodingBridge/FieldOrder.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDMainThread.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDChecksumInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "Muxer/DVDMuxer.h"
#include "Support/CDVDProgressManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QString kRenderFolderName = QStringLiteral("Render Data");
const QString kCheckSumSuffix = QStringLiteral(".M2V");
constexpr uint64_t kCDVDRenderedMenuCompilerNoEnd = 0x7FFFFFFFFFFFFFFFull;
constexpr int32_t kCDVDRenderedMenuCompilerPictureAssetType = 3;
constexpr int32_t kMovieFileAssetFormat = 3;
// How long an encoded background may take to parse; 100 µs between polls.
constexpr auto kParseLimit = std::chrono::seconds(60);

VEZIMenuRenderer* gExportRenderer = nullptr;
// The compiler whose background encoding runs, for the encoder's progress callback.
std::atomic<CDVDRenderedMenuCompiler*> gEncodingCompiler{nullptr};

// The model belongs to the main thread: its reads and the assets made in it go there (at once when
// already there).
template <typename Read>
auto onMainThread(DVDProject* project, Read&& read)
{
    return DVDMainThread::invokeMethodOnTarget(project).invoke(std::forward<Read>(read));
}

} // namespace

// ---- The shared renderer --------------------------------------------------------------------------------

uint32_t CDVDRenderedMenuCompiler::InitializeGlobalRenderer()
{
    if (gExportRenderer)
        return 0;
    gExportRenderer = VEZIMenuRenderer::initWithForExport().release();
    return gExportRenderer ? 0 : COMP_INTERNAL_ERR;
}

void CDVDRenderedMenuCompiler::ReleaseGlobalRenderer()
{
    delete gExportRenderer;
    gExportRenderer = nullptr;
}

VEZIMenuRenderer* CDVDRenderedMenuCompiler::GlobalRenderer() { return gExportRenderer; }

// ---- Construction ---------------------------------------------------------------------------------------

CDVDRenderedMenuCompiler::CDVDRenderedMenuCompiler(DVDCompileProject* project, CDVDMapper& mapper,
                                                   unsigned long muxPassValue, CEncodeCheckSumTable* table,
                                                   const GeneralCallStruct* call, unsigned char rebuildAll)
    : CDVDMotionMenuCompiler(project, mapper, muxPassValue, call), mCheckSumTable(table), mRebuildAll(rebuildAll)
{
}

CDVDRenderedMenuCompiler::~CDVDRenderedMenuCompiler()
{
    CDVDRenderedMenuCompiler* self = this;
    gEncodingCompiler.compare_exchange_strong(self, nullptr);
}

DVDProject* CDVDRenderedMenuCompiler::dvd() const { return mProject ? mProject->dvdProject() : nullptr; }

// ---- Names and folders ----------------------------------------------------------------------------------

QString CDVDRenderedMenuCompiler::GetRenderPath(DVDProject* project, const QString& videoTsFolder)
{
    // Beside the transition renders: the bundle's writable resource folder, else the VIDEO_TS folder.
    const QString transitions = CDVDTransitionGenerator::GetRenderPath(project, videoTsFolder);
    return QDir(QFileInfo(transitions).path()).filePath(kRenderFolderName);
}

QString CDVDRenderedMenuCompiler::EncodedFileName(uint64_t checkSum)
{
    return QString::number(qulonglong(checkSum), 16).toUpper() + kCheckSumSuffix;
}

bool CDVDRenderedMenuCompiler::IsStillMenu(unsigned char languageIndex) const
{
    return !mProject->isMenuMotion(mMenuID, languageIndex);
}

bool CDVDRenderedMenuCompiler::IsPersistentEncodeUpToDate() const
{
    return mCheckSum && QFileInfo::exists(mCheckSum->GetEncodedFileName());
}

void CDVDRenderedMenuCompiler::MakeRenderedMenuCheckSum(const QString& videoTsFolder, unsigned char languageIndex)
{
    DVDProject* project = dvd();
    const DVDOID menu = mMenuID;
    const uint64_t checkSum = project ? onMainThread(project, [&](DVDProject& p) {
        return DVDChecksumInterface(p).generateMenuCheckSum(menu, languageIndex);
    }) : 0;
    const QString renderPath = GetRenderPath(project, videoTsFolder);
    const QString name = EncodedFileName(checkSum);
    mCheckSum = std::make_unique<CEncodeCheckSum>();
    mCheckSum->SetCheckSum(checkSum);
    mCheckSum->SetName(mProject->getMenuName(mMenuID));
    mCheckSum->SetEncodedFileName(QFileInfo(QDir(renderPath).filePath(name)).absoluteFilePath());
    const QString params = CDVDTransitionGenerator::GetParamFolder(project, renderPath);
    if (!params.isEmpty())
        mCheckSum->SetEncodedPrmFileName(
            QFileInfo(QDir(params).filePath(name + QStringLiteral(".par"))).absoluteFilePath());
}

// ---- Rendering ------------------------------------------------------------------------------------------

uint32_t CDVDRenderedMenuCompiler::GenerateMenuAssets(const QString& videoTsFolder, unsigned char languageIndex)
{
    DVDProject* project = dvd();
    if (!project || !mCheckSumTable)
        return COMP_INTERNAL_ERR;
    const QString renderPath = GetRenderPath(project, videoTsFolder);
    if (mCheckSumTable->IsEmpty() && !QFileInfo(renderPath).isDir() && !QDir().mkpath(renderPath)) {
        SetSupplementalErrorString(renderPath);
        return COMP_FILE_ERR;
    }
    MakeRenderedMenuCheckSum(videoTsFolder, languageIndex);
    if (const uint32_t status = GenerateRenderedVideo(languageIndex))
        return status;
    mCheckSumTable->Add(std::move(mCheckSum));
    return 0;
}

int16_t CDVDRenderedMenuCompiler::BackgroundFieldOrder(unsigned char languageIndex) const
{
    DVDProject* project = dvd();
    if (!project)
        return 2;
    const DVDOID background = mProject->getMenuVideoAssetID(mMenuID, languageIndex);
    const uint64_t start = mProject->getMenuMotionStart(mMenuID);
    const uint64_t duration = mProject->getMenuMotionDuration(mMenuID);
    const bool ntsc = mProject->isNTSC();
    const bool picture = mProject->getAssetType(background) == kCDVDRenderedMenuCompilerPictureAssetType;
    return onMainThread(project, [&](DVDProject& p) -> int16_t {
        const DVDAssetInterface assets(p);
        if (assets.getAssetFormat(background) == kMovieFileAssetFormat) {
            if (assets.getNumChildren(background) == 0)
                return 2;
            const DVDOID child = assets.getNthChildID(background, 0);
            if (isValidOID(child))
                return assets.isAssetTopFieldFirstAtSCR(child, start) ? 2 : 3;
            // No parsed child: the movie file decides.
            QAVVimoMovie movie = nullptr;
            if (QAVVimoNewMovieFromFile(assets.getFilenameProperty(background, QStringLiteral("File")), &movie) != 0 ||
                !movie)
                return 2;
            bool top = true;
            int32_t detection = 0;
            IsVimoTopFieldFirst(ntsc, &movie, start, duration, &top, &detection);
            QAVVimoDisposeMovie(movie);
            return top ? 2 : 3;
        }
        if (picture)
            return 2;
        return assets.isAssetTopFieldFirstAtSCR(background, start) ? 2 : 3;
    });
}

uint32_t CDVDRenderedMenuCompiler::RenderMotionBackground(VEZIMenuRenderer& renderer, unsigned char languageIndex)
{
    DVDProject* project = dvd();
    const QString encoded = mCheckSum->GetEncodedFileName();
    QFile::remove(encoded);

    const bool ntsc = mProject->isNTSC();
    int32_t width = 0, height = 0;
    double rate = 0;
    mProject->getMenuSpec(mMenuID, width, height, rate);
    EncodingParams params;
    params.isNTSC = ntsc ? 1 : 0;
    params.is4x3 = mMapper->IsMenu16x9(mMenuIndex) ? 0 : 1;
    params.bitRate = kBackgroundBitRate;
    params.fieldOrderMode = BackgroundFieldOrder(languageIndex);
    params.reserved3 = 2;
    params.reserved4 = 4;
    params.startTimeCode = 0;
    params.isVBR = 1;
    params.maxBitRate = kBackgroundMaxBitRate;
    params.motionEstQuality = 1;
    params.gopType = 1;
    params.gopSize = ntsc ? 15 : 12;
    params.gopSpacing = 3;
    params.firstSegment = 1;
    params.width = uint32_t(width);
    params.height = uint32_t(height);
    params.frameRate = rate;

    // The encode needs its size and a tenth of that again.
    const uint64_t perSecond = mProject->getDVDTimePerSecond();
    const uint64_t seconds = perSecond ? mProject->getMenuMotionDuration(mMenuID) / perSecond : 0;
    if (DiskFreeBytes(QFileInfo(encoded).absolutePath()) <
        CDVDTransitionGenerator::RequiredEncodeSpace(uint64_t(kBackgroundBitRate), seconds))
        return COMP_NO_ENCODING_DISK_SPACE;

    gEncodingCompiler.store(this);
    int16_t status = renderer.exportBackgroundVideoWithParams(params, encoded, EncoderCallback, languageIndex);
    if (status == -1)
        status = renderer.exportBackgroundVideoWithParams(params, encoded, EncoderCallback, languageIndex);
    gEncodingCompiler.store(nullptr);
    // Ours from now on, whether the encode finished or not: a later clean-up may take it away.
    if (QFileInfo::exists(encoded))
        CEncodeWrittenRecord(QFileInfo(encoded).absolutePath(),
                             CDVDTransitionGenerator::ProjectKey(project, QFileInfo(encoded).absolutePath()))
            .Add(encoded);
    if (ProgressUpdateCallback(100, 100) == COMP_BUILD_CANCELLED_LOG_MSG)
        return COMP_BUILD_CANCELLED_LOG_MSG;
    if (status != 0 || !QFileInfo::exists(encoded)) {
        // The renderer leaves no partial file; the build cannot go on without the background.
        SetSupplementalErrorString(mProject->getMenuName(mMenuID));
        return status == 1 ? COMP_BUILD_CANCELLED_LOG_MSG : COMP_MENU_STILL_ERR;
    }
    return 0;
}

uint32_t CDVDRenderedMenuCompiler::RenderStillBackground(VEZIMenuRenderer& renderer, unsigned char languageIndex)
{
    DVDProject* project = dvd();
    const QString encoded = mCheckSum->GetEncodedFileName();
    QImage still = renderer.exportStillImage(languageIndex, uint64_t(0));
    if (still.isNull())
        still = renderer.exportStillImage(languageIndex, uint64_t(0));
    if (still.isNull()) {
        SetSupplementalErrorString(mProject->getMenuName(mMenuID));
        return COMP_MENU_STILL_ERR;
    }
    int32_t width = 0, height = 0;
    double rate = 0;
    mProject->getMenuSpec(mMenuID, width, height, rate);
    QFile::remove(encoded);
    const uint32_t status = DoStillEncode(DVDThumbnailImages::fromQImage(still), encoded, uint16_t(width),
                                          uint16_t(height), rate, mMapper->IsMenu16x9(mMenuIndex) ? 1 : 0);
    if (QFileInfo::exists(encoded))
        CEncodeWrittenRecord(QFileInfo(encoded).absolutePath(),
                             CDVDTransitionGenerator::ProjectKey(project, QFileInfo(encoded).absolutePath()))
            .Add(encoded);
    if (status != 0) {
        QFile::remove(encoded);
        return status;
    }
    return 0;
}

uint32_t CDVDRenderedMenuCompiler::GenerateRenderedVideo(unsigned char languageIndex)
{
    DVDProject* project = dvd();
    if (!project || !mCheckSum)
        return COMP_INTERNAL_ERR;
    if (mInfo)
        CDVDProgressManager::EncodeProgressCallStruct(&mInfo->progressCall, mMenuID, uint32_t(languageIndex) + 1,
                                                      eProgressPhaseRendering, 0);
    std::unique_ptr<VEZIMenuRenderer> own;
    VEZIMenuRenderer* renderer = gExportRenderer;
    if (!renderer) {
        own = VEZIMenuRenderer::initWithForExport();
        renderer = own.get();
    }
    if (!renderer)
        return COMP_INTERNAL_ERR;
    renderer->setMenu(mMenuID, project);

    const QString language = QString::number(uint32_t(languageIndex) + 1);
    const QString name = mProject->getMenuName(mMenuID);
    if (!mRebuildAll && IsPersistentEncodeUpToDate()) {
        SendMessageCodeWithArgs(COMP_MENU_RENDER_SKIP_LOG_MSG, eCompilerInformationMessage, name, language);
    } else {
        SendMessageCodeWithArgs(COMP_MENU_RENDER_LOG_MSG, eCompilerInformationMessage, name, language);
        const uint32_t status = IsStillMenu(languageIndex) ? RenderStillBackground(*renderer, languageIndex)
                                                           : RenderMotionBackground(*renderer, languageIndex);
        if (status)
            return status;
    }
    if (ProgressUpdateCallback(100, 100) == COMP_BUILD_CANCELLED_LOG_MSG)
        return COMP_BUILD_CANCELLED_LOG_MSG;

    // The encoded background as this language's video.
    const QString encoded = mCheckSum->GetEncodedFileName();
    mRenderedAsset.reset();
    if (QFileInfo::exists(encoded))
        mRenderedAsset = onMainThread(project, [&](DVDProject& p) { return DVDMPEG2VideoAsset::createAsset(&p, nullptr, encoded); });
    if (!mRenderedAsset) {
        // A file that is no stream would be taken up again by every build: it goes.
        QFile::remove(encoded);
        SetSupplementalErrorString(encoded);
        return COMP_MENU_STILL_ERR;
    }
    // Kept by this compiler alone, out of the project's lists.
    const auto unregister = [&] {
        onMainThread(project, [&](DVDProject&) { mRenderedAsset->unRegister(); });
    };
    // The parse is polled; a parse that never ends fails the menu with a message naming the file, and a
    // cancel (asked every 1000 polls) ends it at once.
    const auto until = std::chrono::steady_clock::now() + kParseLimit;
    for (uint32_t poll = 1; mRenderedAsset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++poll) {
        if (mRenderedAsset->getParsingLevel() == 0 || std::chrono::steady_clock::now() > until) {
            unregister();
            mRenderedAsset.reset();
            QFile::remove(encoded);
            SetSupplementalErrorString(encoded);
            return COMP_MENU_STILL_ERR;
        }
        if (poll % 1000 == 0 && mInfo && mInfo->progressCall.callback)
            if (const uint32_t result = mInfo->progressCall.callback(&mInfo->progressCall)) {
                unregister();
                mRenderedAsset.reset();
                return result;
            }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        mRenderedAsset->doParse();
    }
    mOverlayImage = renderer->exportOverlayImage(languageIndex);
    unregister();
    const QString params = mCheckSum->GetEncodedPrmFileName();
    if (!params.isEmpty() && QFileInfo::exists(params)) {
        const QString renderPath = QFileInfo(encoded).absolutePath();
        CEncodeWrittenRecord(renderPath, CDVDTransitionGenerator::ProjectKey(project, renderPath)).Add(params);
    }
    return 0;
}

int16_t CDVDRenderedMenuCompiler::EncoderCallback(int32_t, int32_t done, int32_t total)
{
    CDVDRenderedMenuCompiler* compiler = gEncodingCompiler.load();
    if (!compiler)
        return 0;
    return compiler->ProgressUpdateCallback(done, total) == COMP_BUILD_CANCELLED_LOG_MSG ? 1 : 0;
}

// ---- The menu VOB ---------------------------------------------------------------------------------------

uint32_t CDVDRenderedMenuCompiler::SetMenuSubPicture(CDVDMuxer* muxer, uint64_t duration, unsigned char)
{
    const std::shared_ptr<Platform::Image> overlay =
        mOverlayImage.isNull() ? nullptr : DVDThumbnailImages::fromQImage(mOverlayImage);
    for (uint32_t k = 0; k < mNumAspectReps; ++k)
        if (const uint32_t status = InstallMenuSubPicture(k, muxer, overlay, duration, mAspectReps[k]))
            return status;
    return 0;
}

uint32_t CDVDRenderedMenuCompiler::Mux(const QString& videoTsFolder, CVobuTable& table, unsigned char languageIndex)
{
    if (const uint32_t status = GenerateMenuAssets(videoTsFolder, languageIndex))
        return status;
    const QString path = MakeVTSMenuFileName(videoTsFolder, mInfo->vtsIndex);
    const bool motion = !IsStillMenu(languageIndex);
    // The inputs and the output outlive the multiplexer, which reads them on its own thread.
    const auto multiplex = [&]() -> uint32_t {
        std::unique_ptr<CStdFile> out;
        CDVDMuxer muxer;
        mMenuAudioSource.reset();
        if (const DVDOID stream = mProject->getMenuAudioStream(mMenuID, languageIndex))
            mMenuAudioSource = mProject->createStreamVirtualAudioAsset(stream);
        if (const int32_t attached = muxer.AttachVideoInput(mRenderedAsset.get(), 0, 0, kCDVDRenderedMenuCompilerNoEnd, 0))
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
                const uint64_t loop = dvd() ? onMainThread(dvd(), [&](DVDProject& p) {
                    return DVDMenuInterface(p).getMenuLoopDuration(menu);
                }) : 0;
                const int32_t frame = mRenderedAsset->getFrameNumAtScr(menuDuration > loop ? menuDuration - loop : 0);
                muxer.m_rCellBoundInfoTable.push_back(uint32_t(std::max(frame, 0)));
                muxer.m_rVideoExistIn2ndAngleDQ.push_back(0);
                muxer.SetAPSType(kMacrovisionOff, 1);
            }
            duration = mRenderedAsset->getAssetDuration();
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
    mRenderedAsset.reset();
    return result;
}

// ---- Clearing out -----------------------------------------------------------------------------------------

uint32_t CDVDRenderedMenuCompiler::RemoveUnusedIntermediateFiles(DVDProject* project, const QString& videoTsFolder,
                                                                 const CEncodeCheckSumTable* table)
{
    if (!table)
        return 0;
    const QString renderPath = GetRenderPath(project, videoTsFolder);
    if (!QFileInfo(renderPath).isDir())
        return 0;
    CEncodeWrittenRecord::RemoveUnnamedFiles(
        renderPath, CDVDTransitionGenerator::GetParamFolder(project, renderPath),
        DVDVimoAssetUtils::getDefaultTempFileLocationPref(DVDVimoAssetUtils::kParamFile) == 0,
        CDVDTransitionGenerator::ProjectKey(project, renderPath), *table, QString());
    return 0;
}
