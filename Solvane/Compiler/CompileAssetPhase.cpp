#include "Compiler/CompileAssetPhase.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/DVDCompileProject.h"
#include "Compiler/DVDInterThreadMessenger.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDFixedFrameAudioAssets.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/MPEGVideoParser.h"
#include "Runtime/Bundle.h"
#include "Support/AssetParseWait.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace CompileAssetPhase {

void SendBeginning(DVDCompileProject& project, CDVDCompileMessenger& messenger)
{
    messenger.SendMessageCode(COMP_INIT_LOG_MSG);
    const Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Solvane"));
    const QString beginning = bundle.localizedString(QStringLiteral("Beginning_Precompile_Project_Named"),
                                                     QStringLiteral(""), QStringLiteral("CompilerNonLegacyErrors"));
    if (!beginning.isEmpty())
        DVDInterThreadMessenger::SendMessageStringWithArgsForProject(&project, beginning, project.getDiskName());
}

namespace {
// Logs each file with the text of key ("The file … of …"), the first path as the supplemental string.
void LogUsedFiles(DVDCompileProject& project, CDVDCompileMessenger& messenger, const char* key,
                  const std::vector<DVDCompileProject::UsedFile>& files)
{
    const QString format = Platform::Bundle::named(QStringLiteral("Solvane"))
                               .localizedString(QString::fromLatin1(key), QStringLiteral(""),
                                                QStringLiteral("CompilerNonLegacyErrors"));
    for (const DVDCompileProject::UsedFile& file : files) {
        const Platform::FormatArgList args{Platform::FormatArg(file.path), Platform::FormatArg(file.user)};
        DVDInterThreadMessenger::SendMessageStringForProject(&project, format, &args, eCompilerErrorMessage);
    }
    if (!files.empty())
        messenger.SetSupplementalErrorString(files.front().path);
}
} // namespace

uint32_t RefuseMissingFiles(DVDCompileProject& project, CDVDCompileMessenger& messenger)
{
    const std::vector<DVDCompileProject::UsedFile> missing = project.missingUsedFiles();
    if (missing.empty())
        return 0;
    LogUsedFiles(project, messenger, "Used_File_Missing", missing);
    return COMP_MISSING_ASSETS;
}

uint32_t ParseUsedAssets(DVDCompileProject& project, CDVDCompileMessenger& messenger, ProgressCallback callback)
{
    if (project.parseUsedAssets(callback))
        return 0;
    if (project.checkUsedAssetsForParserError() != 1)
        return COMP_BUILD_CANCELLED_LOG_MSG;
    LogUsedFiles(project, messenger, "Used_File_Not_Parsed", project.unparsedUsedFiles());
    return PARSING_ERR;
}

uint32_t EncodeStatus(int32_t result, const std::function<uint32_t(int32_t)>& extraCode)
{
    if (result == kEncodeCancelled)
        return COMP_BUILD_CANCELLED_LOG_MSG;
    if (result == kEncodeDiskFull)
        return ENCODER_DISK_FULL_ERROR;
    if (extraCode)
        if (const uint32_t code = extraCode(result))
            return code;
    return ENCODER_GENERAL_ERROR;
}

uint32_t EncodeAndParse(DVDCompileProject& project, CDVDCompileMessenger& messenger, bool needsEncode,
                        ProgressCallback callback, const std::function<void(EProgressPhaseType)>& reportPhase,
                        const std::function<uint32_t(int32_t)>& extraCode)
{
    if (needsEncode) {
        reportPhase(eProgressPhaseEncoding);
        messenger.SendMessageCode(COMP_ENCODING_LOG_MSG);
        QString failedFile;
        if (const int32_t result = project.encodeUsedAssetsWithCallback(callback, &failedFile)) {
            if (!failedFile.isEmpty())
                messenger.SetSupplementalErrorString(failedFile);
            return EncodeStatus(result, extraCode);
        }
    }
    if (project.isUsedAssetParseFinished())
        return 0;
    reportPhase(eProgressPhaseParsing);
    messenger.SendMessageCode(COMP_PARSING_LOG_MSG);
    return ParseUsedAssets(project, messenger, nullptr);
}

namespace {
constexpr uint64_t kDamageTicksPerSecond = 27000000;

// "h:mm:ss.mmm" of a time in 27 MHz ticks.
QString damageTime(uint64_t ticks)
{
    const uint64_t ms = ticks / (kDamageTicksPerSecond / 1000);
    return QString::asprintf("%llu:%02llu:%02llu.%03llu", static_cast<unsigned long long>(ms / 3600000),
                             static_cast<unsigned long long>(ms / 60000 % 60),
                             static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
}

// A message of the compiler's own table.
QString compilerText(const char* name)
{
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(QString::fromLatin1(name), QStringLiteral(""), QStringLiteral("CompilerNonLegacyErrors"));
}

// One warning a run (its start in ticks from the asset's start, its length in units), the first
// kDamageLinesPerAsset of them, then how many more there are.
void WarnOfRuns(DVDCompileProject& project, const char* key, const QString& asset,
                const std::vector<std::pair<uint64_t, uint64_t>>& runs)
{
    const auto text = compilerText;
    const QString format = text(key);
    for (size_t i = 0; i < runs.size() && i < size_t(kDamageLinesPerAsset); ++i) {
        const Platform::FormatArgList args{Platform::FormatArg(asset), Platform::FormatArg(damageTime(runs[i].first)),
                                           Platform::FormatArg(QString::number(runs[i].second))};
        DVDInterThreadMessenger::SendMessageStringForProject(&project, format, &args, eCompilerWarningMessage);
    }
    if (runs.size() > size_t(kDamageLinesPerAsset)) {
        const Platform::FormatArgList args{Platform::FormatArg(asset),
                                           Platform::FormatArg(QString::number(runs.size() - kDamageLinesPerAsset))};
        DVDInterThreadMessenger::SendMessageStringForProject(&project, text("Media_Damaged_Elsewhere"), &args,
                                                             eCompilerWarningMessage);
    }
}
} // namespace

void ReportShortSourceRead(DVDCompileProject& project, CDVDCompileMessenger& messenger, const QString& file,
                           uint64_t time)
{
    const QString format = Platform::Bundle::named(QStringLiteral("Solvane"))
                               .localizedString(QStringLiteral("Source_Read_Short"), QStringLiteral(""),
                                                QStringLiteral("CompilerNonLegacyErrors"));
    const Platform::FormatArgList args{Platform::FormatArg(file), Platform::FormatArg(damageTime(time))};
    DVDInterThreadMessenger::SendMessageStringForProject(&project, format, &args, eCompilerErrorMessage);
    messenger.SetSupplementalErrorString(file);
}

void ReportMuxerFailure(DVDCompileProject& project, const QString& what, const QString& file, const QString& why)
{
    if (why.isEmpty())
        return;
    const QString format = Platform::Bundle::named(QStringLiteral("Solvane"))
                               .localizedString(QStringLiteral("Multiplexing_Failed"), QStringLiteral(""),
                                                QStringLiteral("CompilerNonLegacyErrors"));
    const Platform::FormatArgList args{Platform::FormatArg(what), Platform::FormatArg(file), Platform::FormatArg(why)};
    DVDInterThreadMessenger::SendMessageStringForProject(&project, format, &args, eCompilerErrorMessage);
}

void WarnOfVideoDamage(DVDCompileProject& project, DVDOID assetID, DVDAsset& asset)
{
    auto* video = dynamic_cast<DVDVideoAsset*>(&asset);
    if (!video || video->getVideoParamHeader()->damagedUnits == 0)
        return;
    const uint64_t units = video->getVideoParamHeader()->videoAttributes.totalFrames;
    const uint64_t start = video->getInitialDelay();
    std::vector<std::pair<uint64_t, uint64_t>> runs;
    uint64_t lastDamaged = UINT64_MAX;
    _VideoAccessUnitDescriptor d;
    for (uint64_t id = 0; id < units && video->getVideoAUDescAtauID(id, &d) == 0; ++id) {
        if (!(d.userData & kMPEGVideoUnitDamaged))
            continue;
        if (lastDamaged != UINT64_MAX && lastDamaged + 1 == id)
            ++runs.back().second;
        else
            runs.push_back({d.pts > start ? d.pts - start : 0, 1});
        lastDamaged = id;
    }
    if (!runs.empty())
        WarnOfRuns(project, "Video_Damaged_At", project.getAssetName(assetID), runs);
}

void ReportLateSubPicture(DVDCompileProject& project, CDVDCompileMessenger& messenger, const QString& title,
                          uint32_t stream, uint64_t time90, uint32_t cause)
{
    messenger.SetSupplementalErrorString(QString());
    messenger.SetSupplementalErrorString2(QString());
    const auto text = compilerText;
    static constexpr const char* kCauses[] = {"Subtitle_Late_Rate", "Subtitle_Late_Rate", "Subtitle_Late_Cell_Start",
                                              "Subtitle_Late_Buffer"};
    const Platform::FormatArgList args{Platform::FormatArg(title), Platform::FormatArg(QString::number(stream)),
                                       Platform::FormatArg(damageTime(time90 * 300)),
                                       Platform::FormatArg(text(kCauses[cause < 4 ? cause : 1]))};
    DVDInterThreadMessenger::SendMessageStringForProject(&project, text("Subtitle_Late"), &args, eCompilerErrorMessage);
}

void ReportLateVideo(DVDCompileProject& project, CDVDCompileMessenger& messenger, const QString& title,
                     uint32_t angle, uint64_t time, uint64_t oversizeBytes)
{
    messenger.SetSupplementalErrorString(QString());
    messenger.SetSupplementalErrorString2(QString());
    const auto text = compilerText;
    const QString why = oversizeBytes ? Platform::stringWithFormat(text("Video_Late_Picture"),
                                                                   QString::number((oversizeBytes + 512) / 1024))
                                      : text("Video_Late_Rate");
    const Platform::FormatArgList args{Platform::FormatArg(title), Platform::FormatArg(QString::number(angle)),
                                       Platform::FormatArg(damageTime(time)), Platform::FormatArg(why)};
    DVDInterThreadMessenger::SendMessageStringForProject(&project, text("Video_Late"), &args, eCompilerErrorMessage);
}

void ReportShortTitleRate(DVDCompileProject& project, CDVDCompileMessenger& messenger, const QString& title,
                          const TitleRates& rates, const TitleRateCheck::Verdict& verdict)
{
    messenger.SetSupplementalErrorString(QString());
    messenger.SetSupplementalErrorString2(QString());
    const auto text = compilerText;
    const auto megabits = [](double rate, int decimals) { return QString::number(rate / 1e6, 'f', decimals); };
    const QString share = rates.angles > 1 ? Platform::stringWithFormat(text("Title_Rate_Angles"), QString::number(rates.angles))
                                           : text("Title_Rate_No_Angles");
    const QString remedy = verdict.fittingVideoBitRate > 0
                               ? Platform::stringWithFormat(text("Title_Rate_Fits"), megabits(verdict.fittingVideoBitRate, 1))
                               : text("Title_Rate_None");
    const Platform::FormatArgList args{
        Platform::FormatArg(title),
        Platform::FormatArg(QString::number(verdict.units)),
        Platform::FormatArg(QString::number(verdict.streams)),
        Platform::FormatArg(damageTime(verdict.time90 * 300)),
        Platform::FormatArg(QString::number((verdict.subtitleBytes + 512) / 1024)),
        Platform::FormatArg(megabits(rates.videoBitRate, 2)),
        Platform::FormatArg(QString::number(rates.audioStreams)),
        Platform::FormatArg(megabits(rates.audioBitRate, 2)),
        Platform::FormatArg(megabits(verdict.neededBitRate, 2)),
        Platform::FormatArg(share),
        Platform::FormatArg(megabits(verdict.muxBitRate, 2)),
        Platform::FormatArg(remedy)};
    DVDInterThreadMessenger::SendMessageStringForProject(&project, text("Title_Rate_Short"), &args, eCompilerErrorMessage);
}

void ReportDelayedSubPicture(DVDCompileProject& project, const QString& title, uint32_t stream, uint64_t time90,
                             uint64_t delay90, uint32_t frameTicks90)
{
    const Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Solvane"));
    const QString text = bundle.localizedString(QStringLiteral("Subtitle_Delayed"), QStringLiteral(""),
                                                QStringLiteral("CompilerNonLegacyErrors"));
    const uint64_t pictures = frameTicks90 ? (delay90 + frameTicks90 / 2) / frameTicks90 : 0;
    const Platform::FormatArgList args{Platform::FormatArg(title), Platform::FormatArg(QString::number(stream)),
                                       Platform::FormatArg(damageTime(time90 * 300)),
                                       Platform::FormatArg(QString::number(pictures)),
                                       Platform::FormatArg(damageTime((time90 + delay90) * 300))};
    DVDInterThreadMessenger::SendMessageStringForProject(&project, text, &args, eCompilerWarningMessage);
}

void ReportRepeatedSubPicture(DVDCompileProject& project, const QString& title, uint32_t stream, uint64_t time90,
                              uint64_t delay90, uint32_t frameTicks90)
{
    const Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Solvane"));
    const QString text = bundle.localizedString(delay90 ? QStringLiteral("Subtitle_Chapter_Repeat") : QStringLiteral("Subtitle_Chapter_Missing"),
                                                QStringLiteral(""), QStringLiteral("CompilerNonLegacyErrors"));
    const uint64_t pictures = frameTicks90 ? (delay90 + frameTicks90 / 2) / frameTicks90 : 0;
    Platform::FormatArgList args{Platform::FormatArg(title), Platform::FormatArg(QString::number(stream)),
                                 Platform::FormatArg(damageTime(time90 * 300))};
    if (delay90) {
        args.push_back(Platform::FormatArg(QString::number(pictures)));
        args.push_back(Platform::FormatArg(damageTime((time90 + delay90) * 300)));
    }
    // A subtitle shown a few pictures late only when a player starts at its chapter is common on any disc
    // with subtitles at chapter starts: a note; one not shown at all then is a warning.
    DVDInterThreadMessenger::SendMessageStringForProject(&project, text, &args,
                                                         delay90 ? eCompilerInformationMessage : eCompilerWarningMessage);
}

void ReportUnmadeSubPicture(const DVDCompileProject& project, const QString& title, uint32_t stream,
                            uint64_t time, const QString& file, bool noLinesLeft)
{
    const auto text = compilerText;
    const QString what = file.isEmpty() ? text("Subtitle_Not_Made_Text")
                                        : Platform::stringWithFormat(text("Subtitle_Not_Made_Picture"), file);
    const Platform::FormatArgList args{Platform::FormatArg(title), Platform::FormatArg(QString::number(stream)),
                                       Platform::FormatArg(damageTime(time)), Platform::FormatArg(what),
                                       Platform::FormatArg(text(noLinesLeft ? "Subtitle_Not_Made_No_Lines"
                                                                            : "Subtitle_Not_Made_Unit"))};
    DVDInterThreadMessenger::SendMessageStringForProject(&project, text("Subtitle_Not_Made"), &args,
                                                         eCompilerErrorMessage);
}

void WarnOfAudioDamage(DVDCompileProject& project, DVDOID stream)
{
    // A stream often places one asset many times (a loop, a tone): its frames are read once.
    std::unordered_map<DVDOID, std::vector<std::pair<uint64_t, uint64_t>>> damageOf;
    for (uint32_t c = 0, n = project.getNumStreamClips(stream); c < n; ++c) {
        const DVDOID assetID = project.getClipAssetID(project.getStreamClipID(stream, c));
        auto known = damageOf.find(assetID);
        if (known == damageOf.end()) {
            const std::shared_ptr<DVDAsset> asset = assetID ? project.getObjectPtr(assetID) : nullptr;
            const auto* ac3 = dynamic_cast<const DVDAC3AudioAsset*>(asset.get());
            std::vector<std::pair<uint64_t, uint64_t>> runs;
            if (ac3)
                for (const DVDAC3AudioAsset::DamagedFrames& frames : ac3->findDamagedFrames())
                    runs.push_back({frames.first * ac3->getAudioDurationPerFrame(), frames.count});
            known = damageOf.emplace(assetID, std::move(runs)).first;
        }
        if (!known->second.empty())
            WarnOfRuns(project, "Audio_Damaged_At", project.getAssetName(assetID), known->second);
    }
}

uint32_t WaitForParse(const DVDAsset& asset, CDVDCompileMessenger& messenger,
                      const std::function<bool()>& stopRequested, std::chrono::milliseconds limit)
{
    switch (AssetParseWait::Wait(asset, {.limit = limit, .period = std::chrono::milliseconds(50),
                                         .stopRequested = stopRequested})) {
    case AssetParseWait::End::Parsed:
        return 0;
    case AssetParseWait::End::Stopped:
        return COMP_BUILD_CANCELLED_LOG_MSG;
    case AssetParseWait::End::TimedOut:
        break;
    }
    messenger.SetSupplementalErrorString(asset.getAssetFileName());
    return PARSING_ERR;
}

uint32_t RefuseVideoOfAnotherForm(DVDCompileProject& project, CDVDCompileMessenger& messenger, DVDOID track,
                                  DVDOID assetID, const DVDVideoAsset& video, const StatedPictures& stated)
{
    const auto refuse = [&](uint32_t code, const QString& video, const QString& title) {
        messenger.SetSupplementalErrorString(project.getAssetName(assetID));
        messenger.SetSupplementalErrorString2(
            QStringLiteral("the video is %1, the track \"%2\" %3").arg(video, project.getTrackName(track), title));
        return code;
    };
    const int32_t width = video.getVideoEncodedFrameWidth(), height = video.getVideoEncodedFrameHeight();
    if (width != stated.width || height != stated.height) {
        const auto size = [](int32_t w, int32_t h) { return QStringLiteral("%1 × %2").arg(w).arg(h); };
        return refuse(COMP_VIDEO_FORMAT_MISMATCH, size(width, height), size(stated.width, stated.height));
    }
    // An MPEG stream states its own shape (4:3 or 16:9); other kinds take the track's.
    if (dynamic_cast<const DVDMPEGVideoAsset*>(&video)) {
        const bool wide = video.getVideoAspectRatio() == 3;
        const auto shape = [](bool w) { return w ? QStringLiteral("16:9") : QStringLiteral("4:3"); };
        if (wide != stated.wide)
            return refuse(COMP_VIDEO_SHAPE_MISMATCH, shape(wide), shape(stated.wide));
    }
    return 0;
}

bool AngleStreams::take(uint32_t continuity, uint64_t length)
{
    if (m_first) {
        m_first = false;
        if (continuity == 1)
            throw CStdException(int32_t(COMP_NO_VIDEO_IN_1ST_TRACK_ERR));
        if (continuity == 2 || continuity == 3)
            throw CStdException(int32_t(COMP_VIDEO_NOT_CONTIGUOUS));
        m_mainLength = length;
        return true;
    }
    if (continuity == 3)
        throw CStdException(int32_t(COMP_VIDEO_NOT_CONTIGUOUS));
    if (continuity == 1)
        return false;
    if (continuity == 2 || length != m_mainLength)
        m_mixed = true;
    return true;
}

void AngleStreams::holdToMainLength(DVDVirtualVideoAsset& angle, uint64_t length) const
{
    if (length >= m_mainLength)
        return;
    const uint64_t at = std::max(length, angle.getDuration());
    if (angle.appendDVDVideoAsset(nullptr, 0, 0, at, m_mainLength - length) != 0)
        throw CStdException(int32_t(COMP_INVALID_VIDEO_ASSET));
}

} // namespace CompileAssetPhase
