#include "Compiler/RenderedMenuEncoder.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CDVDMenuCompiler.h"
#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/DVDCompileProject.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DVDUtils/EncodingBridge/FieldOrder.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DataObjects/DVDMainThread.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDChecksumInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QString kRenderFolderName = QStringLiteral("Render Data");
const QString kRenderedMenuSuffix = QStringLiteral(".M2V");
constexpr int32_t kRenderedMenuPictureAssetType = 3;
constexpr int32_t kRenderedMenuMovieFileFormat = 3;
// How long an encoded background may take to parse; 100 µs between polls.
constexpr auto kRenderedMenuParseLimit = std::chrono::seconds(60);

VEZIMenuRenderer* gMenuExportRenderer = nullptr;
// The rendering whose background encoding runs, for the encoder's progress callback.
std::atomic<CRenderedMenuEncoder*> gEncodingMenu{nullptr};

// The model belongs to the main thread: its reads and the assets made in it go there (at once when
// already there).
template <typename Read>
auto onModelThread(DVDProject* project, Read&& read)
{
    return DVDMainThread::invokeMethodOnTarget(project).invoke(std::forward<Read>(read));
}

} // namespace

// ---- Rates, the shared renderer, names and folders ----------------------------------------------------------

void CRenderedMenuEncoder::EncodeRates(const Rates& rates, uint32_t width, bool progressive, int32_t& average,
                                       int32_t& maximum)
{
    average = rates.average;
    maximum = rates.maximum;
    if (rates.tripleAboveSD && (width > 720 || progressive)) {
        average *= 3;
        maximum *= 3;
    }
}

uint32_t CRenderedMenuEncoder::InitializeGlobalRenderer()
{
    if (gMenuExportRenderer)
        return 0;
    gMenuExportRenderer = VEZIMenuRenderer::initWithForExport().release();
    return gMenuExportRenderer ? 0 : COMP_INTERNAL_ERR;
}

void CRenderedMenuEncoder::ReleaseGlobalRenderer()
{
    delete gMenuExportRenderer;
    gMenuExportRenderer = nullptr;
}

QString CRenderedMenuEncoder::GetRenderPath(DVDProject* project, const QString& folder)
{
    // Beside the transition renders: the bundle's writable resource folder, else the given folder.
    const QString transitions = CDVDTransitionGenerator::GetRenderPath(project, folder);
    return QDir(QFileInfo(transitions).path()).filePath(kRenderFolderName);
}

QString CRenderedMenuEncoder::EncodedFileName(uint64_t checkSum)
{
    return QString::number(qulonglong(checkSum), 16).toUpper() + kRenderedMenuSuffix;
}

uint32_t CRenderedMenuEncoder::RemoveUnusedIntermediateFiles(DVDProject* project, const QString& folder,
                                                             const CEncodeCheckSumTable* table)
{
    if (!table)
        return 0;
    const QString renderPath = GetRenderPath(project, folder);
    if (!QFileInfo(renderPath).isDir())
        return 0;
    CEncodeWrittenRecord::RemoveUnnamedFiles(
        renderPath, CDVDTransitionGenerator::GetParamFolder(project, renderPath),
        DVDVimoAssetUtils::getDefaultTempFileLocationPref(DVDVimoAssetUtils::kParamFile) == 0,
        CDVDTransitionGenerator::ProjectKey(project, renderPath), *table, QString());
    return 0;
}

int16_t CRenderedMenuEncoder::EncoderCallback(int32_t, int32_t done, int32_t total)
{
    CRenderedMenuEncoder* encoder = gEncodingMenu.load();
    if (!encoder || !encoder->mHost.progress)
        return 0;
    return encoder->mHost.progress(done, total) == COMP_BUILD_CANCELLED_LOG_MSG ? 1 : 0;
}

// ---- Construction ---------------------------------------------------------------------------------------

CRenderedMenuEncoder::CRenderedMenuEncoder(Host host, const Rates& rates, CEncodeCheckSumTable* table, bool rebuildAll)
    : mHost(std::move(host)), mRates(rates), mCheckSumTable(table), mRebuildAll(rebuildAll)
{
}

CRenderedMenuEncoder::~CRenderedMenuEncoder()
{
    CRenderedMenuEncoder* self = this;
    gEncodingMenu.compare_exchange_strong(self, nullptr);
}

DVDProject* CRenderedMenuEncoder::dvd() const
{
    return mHost.project ? mHost.project->dvdProject() : nullptr;
}

bool CRenderedMenuEncoder::IsPersistentEncodeUpToDate() const
{
    return mCheckSum && QFileInfo::exists(mCheckSum->GetEncodedFileName());
}

void CRenderedMenuEncoder::RecordWritten(const QString& path) const
{
    const QString folder = QFileInfo(mCheckSum->GetEncodedFileName()).absolutePath();
    CEncodeWrittenRecord(folder, CDVDTransitionGenerator::ProjectKey(dvd(), folder)).Add(path);
}

void CRenderedMenuEncoder::ReportEncodeFailure(DVDOID menu, uint8_t languageIndex, uint32_t status) const
{
    if (!mHost.messenger)
        return;
    QString text = CDVDCompileMessenger::GetLocString(QStringLiteral("Rendered Menu Encode Failed"));
    if (text.isEmpty())
        text = QStringLiteral("The rendered menu \"%1$@\" could not be encoded for language %2$@ (error %3$@).");
    const QString code = QStringLiteral("0x") + QStringLiteral("%1").arg(status, 8, 16, QLatin1Char('0')).toUpper();
    mHost.messenger->SendMessageString(
        text, Platform::FormatArgList{Platform::FormatArg(mHost.project->getMenuName(menu)),
                                      Platform::FormatArg(QString::number(uint32_t(languageIndex) + 1)),
                                      Platform::FormatArg(code)});
    mHost.messenger->SetSupplementalErrorString(mHost.project->getMenuName(menu));
}

void CRenderedMenuEncoder::MakeRenderedMenuCheckSum(const QString& folder, DVDOID menu, uint8_t languageIndex)
{
    DVDProject* project = dvd();
    const uint64_t checkSum = project ? onModelThread(project, [&](DVDProject& p) {
        return DVDChecksumInterface(p).generateMenuCheckSum(menu, languageIndex);
    }) : 0;
    const QString renderPath = GetRenderPath(project, folder);
    const QString name = EncodedFileName(checkSum);
    mCheckSum = std::make_unique<CEncodeCheckSum>();
    mCheckSum->SetCheckSum(checkSum);
    mCheckSum->SetName(mHost.project->getMenuName(menu));
    mCheckSum->SetEncodedFileName(QFileInfo(QDir(renderPath).filePath(name)).absoluteFilePath());
    const QString params = CDVDTransitionGenerator::GetParamFolder(project, renderPath);
    if (!params.isEmpty())
        mCheckSum->SetEncodedPrmFileName(
            QFileInfo(QDir(params).filePath(name + QStringLiteral(".par"))).absoluteFilePath());
}

uint32_t CRenderedMenuEncoder::LoopStartFrame(DVDOID menu) const
{
    if (!mRenderedAsset)
        return 0;
    const uint64_t menuDuration = mHost.project->getMenuMotionDuration(menu);
    DVDProject* project = dvd();
    const uint64_t loop = project ? onModelThread(project, [&](DVDProject& p) {
        return DVDMenuInterface(p).getMenuLoopDuration(menu);
    }) : 0;
    return uint32_t(std::max(mRenderedAsset->getFrameNumAtScr(menuDuration > loop ? menuDuration - loop : 0), 0));
}

// ---- Rendering ------------------------------------------------------------------------------------------

uint32_t CRenderedMenuEncoder::GenerateMenuAssets(const QString& folder, DVDOID menu, bool wide, uint8_t languageIndex)
{
    DVDProject* project = dvd();
    if (!project || !mCheckSumTable)
        return COMP_INTERNAL_ERR;
    const QString renderPath = GetRenderPath(project, folder);
    if (mCheckSumTable->IsEmpty() && !QFileInfo(renderPath).isDir() && !QDir().mkpath(renderPath)) {
        if (mHost.messenger)
            mHost.messenger->SetSupplementalErrorString(renderPath);
        return COMP_FILE_ERR;
    }
    MakeRenderedMenuCheckSum(folder, menu, languageIndex);
    if (const uint32_t status = GenerateRenderedVideo(menu, wide, languageIndex))
        return status;
    mCheckSumTable->Add(std::move(mCheckSum));
    return 0;
}

int16_t CRenderedMenuEncoder::BackgroundFieldOrder(DVDOID menu, uint8_t languageIndex) const
{
    DVDProject* project = dvd();
    if (!project)
        return 2;
    const DVDCompileProject& source = *mHost.project;
    const DVDOID background = source.getMenuVideoAssetID(menu, languageIndex);
    const uint64_t start = source.getMenuMotionStart(menu);
    const uint64_t duration = source.getMenuMotionDuration(menu);
    const bool ntsc = source.isNTSC();
    const bool picture = source.getAssetType(background) == kRenderedMenuPictureAssetType;
    return onModelThread(project, [&](DVDProject& p) -> int16_t {
        const DVDAssetInterface assets(p);
        if (assets.getAssetFormat(background) == kRenderedMenuMovieFileFormat) {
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

uint32_t CRenderedMenuEncoder::RenderMotionBackground(VEZIMenuRenderer& renderer, DVDOID menu, bool wide,
                                                      uint8_t languageIndex)
{
    const DVDCompileProject& source = *mHost.project;
    const QString encoded = mCheckSum->GetEncodedFileName();
    QFile::remove(encoded);

    const bool ntsc = source.isNTSC();
    int32_t width = 0, height = 0;
    double rate = 0;
    source.getMenuSpec(menu, width, height, rate);
    const std::shared_ptr<DVDResolutionSpec> spec = source.getMenuResolutionSpec(menu);
    EncodingParams params;
    params.isNTSC = ntsc ? 1 : 0;
    params.is4x3 = wide ? 0 : 1;
    params.fieldOrderMode = BackgroundFieldOrder(menu, languageIndex);
    params.reserved3 = 2;
    params.reserved4 = 4;
    params.startTimeCode = 0;
    params.isVBR = 1;
    params.motionEstQuality = 1;
    params.gopType = 1;
    params.gopSize = ntsc ? 15 : 12;
    params.gopSpacing = 3;
    params.firstSegment = 1;
    params.width = uint32_t(width);
    params.height = uint32_t(height);
    params.frameRate = rate;
    EncodeRates(mRates, params.width, spec && spec->isProgressive(), params.bitRate, params.maxBitRate);

    // The encode needs its size and a tenth of that again.
    const uint64_t perSecond = source.getDVDTimePerSecond();
    const uint64_t seconds = perSecond ? source.getMenuMotionDuration(menu) / perSecond : 0;
    const uint64_t free = mHost.diskFree ? mHost.diskFree(QFileInfo(encoded).absolutePath()) : UINT64_MAX;
    if (free < CDVDTransitionGenerator::RequiredEncodeSpace(uint64_t(params.bitRate), seconds))
        return COMP_NO_ENCODING_DISK_SPACE;

    // Under its checksum name only once complete: a stopped or broken export is never taken up.
    gEncodingMenu.store(this);
    const int32_t status = EncodeToCompleteFile(
        encoded,
        [&](const QString& partial) -> int32_t {
            int16_t exported = renderer.exportBackgroundVideoWithParams(params, partial, EncoderCallback, languageIndex);
            if (exported == -1)
                exported = renderer.exportBackgroundVideoWithParams(params, partial, EncoderCallback, languageIndex);
            return exported;
        },
        int32_t(COMP_FILE_ERR));
    gEncodingMenu.store(nullptr);
    if (QFileInfo::exists(encoded))
        RecordWritten(encoded);
    if (mHost.progress && mHost.progress(100, 100) == COMP_BUILD_CANCELLED_LOG_MSG)
        return COMP_BUILD_CANCELLED_LOG_MSG;
    if (status == 1)
        return COMP_BUILD_CANCELLED_LOG_MSG;
    if (status != 0 || !QFileInfo::exists(encoded)) {
        // The build cannot go on without the background.
        const uint32_t failure = status != 0 && status != -1 ? uint32_t(status) : COMP_MENU_STILL_ERR;
        ReportEncodeFailure(menu, languageIndex, failure);
        return failure;
    }
    return 0;
}

uint32_t CRenderedMenuEncoder::RenderStillBackground(VEZIMenuRenderer& renderer, DVDOID menu, bool wide,
                                                     uint8_t languageIndex)
{
    const QString encoded = mCheckSum->GetEncodedFileName();
    QImage still = renderer.exportStillImage(languageIndex, uint64_t(0));
    if (mHost.progress && mHost.progress(0, 100) == COMP_BUILD_CANCELLED_LOG_MSG)
        return COMP_BUILD_CANCELLED_LOG_MSG;
    if (still.isNull())
        still = renderer.exportStillImage(languageIndex, uint64_t(0));
    if (still.isNull()) {
        ReportEncodeFailure(menu, languageIndex, COMP_MENU_STILL_ERR);
        return COMP_MENU_STILL_ERR;
    }
    int32_t width = 0, height = 0;
    double rate = 0;
    mHost.project->getMenuSpec(menu, width, height, rate);
    const std::shared_ptr<Platform::Image> image = DVDThumbnailImages::fromQImage(still);
    const int32_t status = EncodeToCompleteFile(
        encoded,
        [&](const QString& partial) -> int32_t {
            return mHost.encodeStill ? int32_t(mHost.encodeStill(image, partial, uint16_t(width), uint16_t(height), rate,
                                                                 wide ? 1 : 0))
                                     : int32_t(COMP_INTERNAL_ERR);
        },
        int32_t(COMP_FILE_ERR));
    if (QFileInfo::exists(encoded))
        RecordWritten(encoded);
    // The encoder's own status, with the menu and the language named.
    if (status != 0 || !QFileInfo::exists(encoded)) {
        const uint32_t failure = status != 0 ? uint32_t(status) : COMP_MENU_STILL_ERR;
        ReportEncodeFailure(menu, languageIndex, failure);
        return failure;
    }
    return 0;
}

uint32_t CRenderedMenuEncoder::GenerateRenderedVideo(DVDOID menu, bool wide, uint8_t languageIndex)
{
    DVDProject* project = dvd();
    if (!project || !mCheckSum)
        return COMP_INTERNAL_ERR;
    // The rendering is named on the sheet as it starts, and a stop is taken before the renderer is
    // made and again once it holds the menu (both take a while for a themed menu).
    if (mHost.reportRendering)
        mHost.reportRendering(languageIndex);
    const auto stopped = [this] { return mHost.progress && mHost.progress(0, 100) == COMP_BUILD_CANCELLED_LOG_MSG; };
    if (stopped())
        return COMP_BUILD_CANCELLED_LOG_MSG;
    std::unique_ptr<VEZIMenuRenderer> own;
    VEZIMenuRenderer* renderer = gMenuExportRenderer;
    if (!renderer) {
        own = VEZIMenuRenderer::initWithForExport();
        renderer = own.get();
    }
    if (!renderer)
        return COMP_INTERNAL_ERR;
    renderer->setMenu(menu, project);
    if (stopped())
        return COMP_BUILD_CANCELLED_LOG_MSG;

    const QString language = QString::number(uint32_t(languageIndex) + 1);
    const QString name = mHost.project->getMenuName(menu);
    if (!mRebuildAll && IsPersistentEncodeUpToDate()) {
        if (mHost.messenger)
            mHost.messenger->SendMessageCodeWithArgs(COMP_MENU_RENDER_SKIP_LOG_MSG, eCompilerInformationMessage, name,
                                                     language);
    } else {
        if (mHost.messenger)
            mHost.messenger->SendMessageCodeWithArgs(COMP_MENU_RENDER_LOG_MSG, eCompilerInformationMessage, name,
                                                     language);
        const bool still = !mHost.project->isMenuMotion(menu, languageIndex);
        if (mHost.messenger)
            WarnIfMenuBackgroundUnreadable(*mHost.messenger, *mHost.project, menu, languageIndex);
        const uint32_t status = still ? RenderStillBackground(*renderer, menu, wide, languageIndex)
                                      : RenderMotionBackground(*renderer, menu, wide, languageIndex);
        if (status)
            return status;
    }
    if (mHost.progress && mHost.progress(100, 100) == COMP_BUILD_CANCELLED_LOG_MSG)
        return COMP_BUILD_CANCELLED_LOG_MSG;

    // The encoded background as this language's video.
    const QString encoded = mCheckSum->GetEncodedFileName();
    mRenderedAsset.reset();
    if (QFileInfo::exists(encoded))
        mRenderedAsset = onModelThread(project, [&](DVDProject& p) { return DVDMPEG2VideoAsset::createAsset(&p, nullptr, encoded); });
    const auto fail = [&] {
        // A file that is no stream would be taken up again by every build: it goes.
        QFile::remove(encoded);
        if (mHost.messenger)
            mHost.messenger->SetSupplementalErrorString(encoded);
        return COMP_MENU_STILL_ERR;
    };
    if (!mRenderedAsset)
        return fail();
    // Kept by the compiler alone, out of the project's lists.
    const auto unregister = [&] {
        onModelThread(project, [&](DVDProject&) { mRenderedAsset->unRegister(); });
    };
    // The parse is polled; a parse that never ends fails the menu with a message naming the file, and a
    // cancel (asked every 1000 polls) ends it at once.
    const auto until = std::chrono::steady_clock::now() + kRenderedMenuParseLimit;
    for (uint32_t poll = 1; mRenderedAsset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++poll) {
        if (mRenderedAsset->getParsingLevel() == 0 || std::chrono::steady_clock::now() > until) {
            unregister();
            mRenderedAsset.reset();
            return fail();
        }
        if (poll % 1000 == 0 && mHost.progress) {
            const uint32_t result = mHost.progress(100, 100);
            if (result == COMP_BUILD_CANCELLED_LOG_MSG) {
                unregister();
                mRenderedAsset.reset();
                return result;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        mRenderedAsset->doParse();
    }
    mOverlayImage = renderer->exportOverlayImage(languageIndex);
    unregister();
    const QString params = mCheckSum->GetEncodedPrmFileName();
    if (!params.isEmpty() && QFileInfo::exists(params))
        RecordWritten(params);
    return 0;
}
