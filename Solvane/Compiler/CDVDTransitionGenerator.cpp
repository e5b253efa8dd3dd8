#include "Compiler/CDVDTransitionGenerator.h"

#include "Compiler/DVDCompileProject.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DVDUtils/MenuRenderer/VEZICompositeLayerTransition.h"
#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDChecksumInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "DataObjects/adapter/DVDVisualInterface.h"
#include "Runtime/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

VEZITransitionRenderer* CDVDTransitionGenerator::globalTransitionRenderer = nullptr;
CDVDTransitionGenerator* CDVDTransitionGenerator::transitionGeneratorPtr = nullptr;

namespace {

const QString kCDVDTransitionGeneratorRenderFolderName = QStringLiteral("Transition Data");
const QString kCheckSumPrefix = QStringLiteral("TX_");
const QString kCDVDTransitionGeneratorCheckSumSuffix = QStringLiteral(".M2V");
constexpr int kParseAttempts = 100000; // 100 µs apart: ten seconds at most

bool isDirectory(const QString& path) { return QFileInfo(path).isDir(); }

} // namespace

// ---- The shared renderer --------------------------------------------------------------------------------

uint32_t CDVDTransitionGenerator::InitializeGlobalRenderer()
{
    if (globalTransitionRenderer)
        return 0;
    globalTransitionRenderer = new (std::nothrow) VEZITransitionRenderer(VEZITransitionRenderer::kForExport);
    return globalTransitionRenderer ? 0 : kCompInternalErr;
}

void CDVDTransitionGenerator::ReleaseGlobalRenderer()
{
    delete globalTransitionRenderer;
    globalTransitionRenderer = nullptr;
}

// ---- Construction ---------------------------------------------------------------------------------------

CDVDTransitionGenerator::CDVDTransitionGenerator(DVDCompileProject* project, CDVDMapper* mapper,
                                                 CEncodeCheckSumTable* table, bool reEncode,
                                                 const GeneralCallStruct* messengerCall,
                                                 GeneralCallStruct* progressCall, const QString* logText)
    : CDVDCompileMessenger(project, messengerCall), mMapper(mapper), mTable(table), mReEncode(reEncode),
      mProgressCall(progressCall), mLogText(logText)
{
}

CDVDTransitionGenerator::~CDVDTransitionGenerator()
{
    if (transitionGeneratorPtr == this)
        transitionGeneratorPtr = nullptr;
}

DVDProject* CDVDTransitionGenerator::dvd() const { return mProject ? mProject->dvdProject() : nullptr; }

// ---- Names and folders ----------------------------------------------------------------------------------

QString CDVDTransitionGenerator::GetRenderPath(DVDProject* project, const QString& folder)
{
    const auto* shell = dynamic_cast<const VEZIProject*>(project);
    const QString bundle = shell ? shell->path() : QString();
    if (!bundle.isEmpty()) {
        const QString resources = DVDProjectBundle::resourcePath(bundle);
        const QFileInfo info(resources);
        if (info.isDir() && info.isWritable())
            return QDir(resources).filePath(kCDVDTransitionGeneratorRenderFolderName);
    }
    return QDir(folder).filePath(kCDVDTransitionGeneratorRenderFolderName);
}

QString CDVDTransitionGenerator::GetParamFolder(DVDProject* project, const QString& renderPath)
{
    return DVDVimoAssetUtils::getTempDirectoryForFile(QDir(renderPath).filePath(QStringLiteral("foo")),
                                                      DVDVimoAssetUtils::kParamFile, project);
}

QString CDVDTransitionGenerator::EncodedFileName(uint64_t checkSum)
{
    return kCheckSumPrefix + QString::number(qulonglong(checkSum), 16).toUpper() + kCDVDTransitionGeneratorCheckSumSuffix;
}

void CDVDTransitionGenerator::EncodeRates(int32_t preference, uint32_t width, bool progressive, int32_t& average,
                                          int32_t& maximum) const
{
    average = preference;
    maximum = preference + 1000000;
    // An HD DVD transition of HD size (or progressive) has three times the rates.
    if (mHDRates && (width > 720 || progressive)) {
        average *= 3;
        maximum *= 3;
    }
}

uint64_t CDVDTransitionGenerator::RequiredEncodeSpace(uint64_t bitRate, uint64_t seconds)
{
    const uint64_t bytes = bitRate * seconds / 8;
    return bytes + bytes / 10;
}

QString CDVDTransitionGenerator::ProjectKey(DVDProject* project, const QString& folder)
{
    const auto* shell = dynamic_cast<const VEZIProject*>(project);
    const QString path = shell ? shell->path() : QString();
    return QFileInfo(path.isEmpty() ? folder : path).absoluteFilePath();
}

uint32_t CDVDTransitionGenerator::CreateEncodeDirectory(const QString& renderPath)
{
    if (!mTable || !mTable->IsEmpty() || isDirectory(renderPath))
        return 0;
    return QDir().mkpath(renderPath) ? 0 : kCompFileErr;
}

void CDVDTransitionGenerator::MakeTransitionCheckSum(const QString& folder, DVDOID transition, uint8_t languageIndex)
{
    DVDProject* project = dvd();
    const uint64_t checkSum = project ? DVDChecksumInterface(*project).generateTransitionCheckSum(transition, languageIndex) : 0;
    const QString renderPath = GetRenderPath(project, folder);
    const QString name = EncodedFileName(checkSum);
    mCurrent = std::make_unique<CEncodeCheckSum>();
    mCurrent->SetCheckSum(checkSum);
    mCurrent->SetEncodedFileName(QFileInfo(QDir(renderPath).filePath(name)).absoluteFilePath());
    const QString params = GetParamFolder(project, renderPath);
    if (!params.isEmpty())
        mCurrent->SetEncodedPrmFileName(QFileInfo(QDir(params).filePath(name + QStringLiteral(".par"))).absoluteFilePath());
    if (project)
        mCurrent->SetName(DVDTransitionInterface(*project).getPropertyName(transition));
}

// ---- Generating -----------------------------------------------------------------------------------------

uint32_t CDVDTransitionGenerator::GenerateTransitionAsset(const QString& folder, DVDOID transition,
                                                          uint8_t languageIndex, bool wide,
                                                          std::shared_ptr<DVDVideoAsset>* out)
{
    mDidEncode = false;
    DVDProject* project = dvd();
    if (!project)
        return kCompInternalErr;
    const DVDTransitionInterface transitions(*project);
    if (out && transitions.isActualTransitionMotion(transition)) {
        DVDVideoAsset* asset = DVDAssetInterface(*project).videoAssetObj(transitions.getActualTransitionMotionAsset(transition));
        *out = asset ? std::dynamic_pointer_cast<DVDVideoAsset>(asset->shared_from_this()) : nullptr;
        return 0;
    }
    if (const uint32_t status = CreateEncodeDirectory(GetRenderPath(project, folder)))
        return status;
    MakeTransitionCheckSum(folder, transition, languageIndex);
    if (const uint32_t status = EncodeTransitionAsset(folder, transition, languageIndex, wide, out))
        return status;
    if (mTable)
        mTable->Add(std::move(mCurrent));
    mCurrent.reset();
    return 0;
}

uint32_t CDVDTransitionGenerator::UpdateEncodeTable(const QString& folder, DVDOID transition, uint8_t languageIndex)
{
    MakeTransitionCheckSum(folder, transition, languageIndex);
    if (mTable)
        mTable->Add(std::move(mCurrent));
    mCurrent.reset();
    return 0;
}

uint32_t CDVDTransitionGenerator::ReportProgress(DVDOID transition, uint8_t languageIndex, uint32_t percent)
{
    if (!mProgressCall || !mProgressCall->callback)
        return 0;
    CDVDProgressManager::EncodeProgressCallStruct(mProgressCall, transition, languageIndex, eProgressPhaseRendering,
                                                  percent);
    return mProgressCall->callback(mProgressCall);
}

uint32_t CDVDTransitionGenerator::EncodeTransitionAsset(const QString& folder, DVDOID transition,
                                                        uint8_t languageIndex, bool wide,
                                                        std::shared_ptr<DVDVideoAsset>* out)
{
    if (!out || !mCurrent)
        return kCompInternalErr;
    DVDProject* project = dvd();
    std::unique_ptr<VEZITransitionRenderer> own;
    VEZITransitionRenderer* renderer = globalTransitionRenderer;
    if (!renderer) {
        own = std::make_unique<VEZITransitionRenderer>(VEZITransitionRenderer::kForExport);
        renderer = own.get();
    }
    ReportProgress(transition, languageIndex, 0);
    renderer->setOIDWithLanguage(transition, project, languageIndex);

    const QString encoded = mCurrent->GetEncodedFileName();
    const QString renderPath = GetRenderPath(project, folder);
    // Transitions of the same content share one file: one this build already made (or took up) is
    // in use by an earlier title part and is never made again under it, even when everything is.
    const bool inUse = mTable && mTable->FindEncodedFileName(encoded) >= 0;
    if ((mReEncode && !inUse) || !QFileInfo::exists(encoded)) {
        if (mLogText)
            SendMessageCodeWithArgs(kCompTransitionLogMsg, eCompilerInformationMessage, *mLogText);
        const int32_t bitRate = VEZIUserPreferences().getTransitionBitrate();
        QFile::remove(encoded);

        const DVDDiskInterface disk(*project);
        const bool ntsc = disk.isNTSC();
        EncodingParams params = StandardMovieEncodingParams(ntsc);
        params.isNTSC = ntsc ? 1 : 0;
        params.isDropFrame = 0;
        params.is4x3 = wide ? 0 : 1;
        params.bitRate = bitRate;
        params.fieldOrderMode = 2;
        params.fieldOrderDetection = 3;
        params.startTimeCode = 0;
        params.isProgressive = 0;
        params.isVBR = 1;
        params.maxBitRate = bitRate + 1000000;
        params.isTwoPass = 0;
        params.motionEstQuality = 1;
        params.gopType = 1;
        params.gopSize = ntsc ? 15 : 12;
        params.gopSpacing = 3;
        params.firstSegment = 1;
        const DVDOID visual = DVDVisualInterface(*project).visualObjectIDFor(transition);
        if (const DVDResolutionSpecPtr spec = DVDVisualContentInterface(*project).getResolutionSpec(visual)) {
            params.width = spec->width();
            params.height = spec->height();
            params.frameRate = spec->frameRate();
            EncodeRates(bitRate, spec->width(), spec->isProgressive(), params.bitRate, params.maxBitRate);
        }

        const uint64_t perSecond = disk.getDVDTimePerSecond();
        const uint64_t seconds = perSecond ? DVDTransitionInterface(*project).getActualTransitionDuration(transition) / perSecond : 0;
        const QByteArray where = QFile::encodeName(renderPath);
        if (CStdFile::GetDiskFree(where.constData()) < RequiredEncodeSpace(uint64_t(std::max<int64_t>(params.bitRate, 0)), seconds))
            return kCompNoEncodingDiskSpace;

        // Under its checksum name only once complete: a stopped or broken export is never taken up.
        transitionGeneratorPtr = this;
        const int32_t exported = EncodeToCompleteFile(
            encoded,
            [&](const QString& partial) -> int32_t {
                int16_t status = renderer->exportVideoWithParams(params, partial, EncoderCallback, languageIndex);
                if (status == -1)
                    status = renderer->exportVideoWithParams(params, partial, EncoderCallback, languageIndex);
                return status;
            },
            int32_t(kCompFileErr));
        transitionGeneratorPtr = nullptr;
        // Never a transition from or to black in place of a picture the disc cannot give.
        if (exported == VEZITransitionRenderer::kPictureMissing) {
            const VEZICompositeLayerTransition* layer = renderer->transitionLayer();
            ReportMissingPicture(!layer || layer->startPictureMissing());
            return kCompTransitionPictureMissing;
        }
        mDidEncode = true;
        // Ours from now on, whether the encode finished or not: a later clean-up may take it away.
        if (QFileInfo::exists(encoded))
            CEncodeWrittenRecord(renderPath, ProjectKey(project, folder)).Add(encoded);
        if (mReportsExportEnd && ReportProgress(transition, languageIndex, 100) == kCompBuildCancelled)
            return kCompBuildCancelled;
    }

    if (ReportProgress(transition, languageIndex, 100) == kCompBuildCancelled)
        return kCompBuildCancelled;

    std::shared_ptr<DVDMPEG2VideoAsset> asset = QFileInfo::exists(encoded)
                                                    ? DVDMPEG2VideoAsset::createAsset(project, nullptr, encoded)
                                                    : nullptr;
    if (!asset) {
        InvalidateEncodedFile();
        return kCompInternalErr;
    }
    // A parse that never completes is a failed encode, not a hung build.
    int attempts = 0;
    while (asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED && attempts++ < kParseAttempts) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        asset->doParse();
    }
    if (asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED) {
        InvalidateEncodedFile();
        return kCompInternalErr;
    }
    asset->unRegister();
    if (QFileInfo::exists(mCurrent->GetEncodedPrmFileName()))
        CEncodeWrittenRecord(renderPath, ProjectKey(project, folder)).Add(mCurrent->GetEncodedPrmFileName());
    *out = asset;
    return 0;
}

void CDVDTransitionGenerator::ReportMissingPicture(bool start)
{
    QString name = mLogText ? *mLogText : QString();
    if (name.isEmpty() && mCurrent)
        name = mCurrent->GetName();
    const QString format = Platform::Bundle::named(QStringLiteral("Solvane"))
                               .localizedString(start ? QStringLiteral("Transition_Start_Picture_Missing")
                                                      : QStringLiteral("Transition_End_Picture_Missing"),
                                                QStringLiteral(""), QStringLiteral("CompilerNonLegacyErrors"));
    const Platform::FormatArgList args{Platform::FormatArg(name)};
    DVDInterThreadMessenger::SendMessageStringForProject(Project(), format, &args, eCompilerErrorMessage);
    SetSupplementalErrorString(name);
}

void CDVDTransitionGenerator::InvalidateEncodedFile()
{
    if (mCurrent)
        QFile::remove(mCurrent->GetEncodedFileName());
}

int16_t CDVDTransitionGenerator::EncoderCallback(int32_t, int32_t done, int32_t total)
{
    CDVDTransitionGenerator* generator = transitionGeneratorPtr;
    if (!generator || !generator->mProgressCall || !generator->mProgressCall->callback)
        return 0;
    generator->mProgressCall->progress = total > 0 ? uint32_t(int64_t(done) * 100 / total) : 0;
    return generator->mProgressCall->callback(generator->mProgressCall) == kCompBuildCancelled ? 1 : 0;
}

// ---- Clearing out -----------------------------------------------------------------------------------------

uint32_t CDVDTransitionGenerator::RemoveUnusedIntermediateFiles(DVDProject* project, const QString& folder,
                                                                const CEncodeCheckSumTable& table)
{
    const QString renderPath = GetRenderPath(project, folder);
    if (!isDirectory(renderPath))
        return 0;
    CEncodeWrittenRecord::RemoveUnnamedFiles(
        renderPath, GetParamFolder(project, renderPath),
        DVDVimoAssetUtils::getDefaultTempFileLocationPref(DVDVimoAssetUtils::kParamFile) == 0,
        ProjectKey(project, folder), table, kCheckSumPrefix);
    return 0;
}
