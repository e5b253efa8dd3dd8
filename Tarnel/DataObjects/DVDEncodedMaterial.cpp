#include "DataObjects/DVDEncodedMaterial.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/EncodingBridge/MPEGParInfo.h"
#include "DVDUtils/EncodingBridge/OutputFileWrapper.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DVDUtils/EncoderClient/DVDMovieEncodingSource.h"
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "DVDUtils/ServerAccess/ServerManager.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDSourceStamp.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include "Runtime/FileAccess.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace {

// Temporary files of MPEG parameter files.
constexpr int32_t kParamFileKind = 2;

QString plugInsFolder()
{
    if (!QCoreApplication::instance())
        return QString();
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../PlugIns"));
    return QFileInfo(folder).isDir() ? QDir::cleanPath(folder) : QString();
}

} // namespace

DVDEncodedMaterial::DVDEncodedMaterial(const QString& inPath, const QString& outPath, DVDOID assetID,
                                       DVDProject* project, int32_t priority)
    : DVDEncodedMaterial(inPath, outPath, QString(), assetID, project, priority)
{
}

DVDEncodedMaterial::DVDEncodedMaterial(const QString& inPath, const QString& outPath, const QString& parPath,
                                       DVDOID assetID, DVDProject* project, int32_t priority)
    : DVDEncodedRequest(inPath, outPath, assetID, project, priority)
{
    if (!parPath.isEmpty()) {
        m_EMaterialParPath = parPath;
    } else {
        m_EMaterialParPath =
            DVDVimoAssetUtils::createTempPathForFile(outPath, kParamFileKind, QString(), QStringLiteral("par"), project);
        // The empty file reserves the name until the encode writes the record.
        QFile file(m_EMaterialParPath);
        if (!m_EMaterialParPath.isEmpty())
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    const QString plugIns = plugInsFolder();
    if (!plugIns.isEmpty())
        m_EMaterialVEOPath = plugIns + QStringLiteral("/ZNT_M2V_Encode.bundle");
    takeSettingsFromAsset(project);
}

DVDEncodedMaterial::~DVDEncodedMaterial()
{
    // A parameter file that the encode never wrote to is not left behind.
    if (!m_EMaterialParPath.isEmpty()) {
        const QFileInfo info(m_EMaterialParPath);
        if (info.isFile() && info.size() == 0)
            QFile::remove(m_EMaterialParPath);
    }
}

std::shared_ptr<DVDEncodedMaterial> DVDEncodedMaterial::initWithEMaterial(const DVDEncodedMaterial* other)
{
    if (!other)
        return nullptr;
    std::shared_ptr<DVDEncodedMaterial> copy(new DVDEncodedMaterial(*other));
    copy->m_IsDone = false;
    return copy;
}

void DVDEncodedMaterial::takeSettingsFromAsset(DVDProject* project)
{
    if (!project || !isValidOID(m_AssetId))
        return;
    Tarnelobject* object = project->getObjectByID(m_AssetId);
    auto* source = dynamic_cast<DVDMovieEncodingSource*>(object);
    if (!source || !object || object->getClassID() != DVDVideoAsset::kClassID)
        return;
    EncodingParams params;
    source->getEncodingParamsFromProperties(&params);
    std::vector<ServerMessages::RequestMarker> markers = requestMarkersOfAsset(*project, object);
    if (auto* movie = dynamic_cast<DVDVimoVideoAsset*>(object))
        movie->noteRequestedChapterFrames(movie->chapterFramesOfRequest(markers, params));
    setEncodeSettings(params, std::move(markers));
}

int32_t DVDEncodedMaterial::movieTime(uint64_t at, int32_t timeScale)
{
    // Rounded up: the encode counts the frame shown at a time, and a time rounded down from a
    // frame's start in a coarse time scale (600 or 1000 units at 29.97 frames a second) shows the
    // frame before it.
    return int32_t(std::ceil(double(at) * timeScale / double(kDVDTimeUnitsPerSecond) - 1e-6));
}

std::vector<ServerMessages::RequestMarker> DVDEncodedMaterial::requestMarkersOfAsset(DVDProject& project,
                                                                                     Tarnelobject* object)
{
    auto* source = dynamic_cast<DVDMovieEncodingSource*>(object);
    if (!source || object->getClassID() != DVDVideoAsset::kClassID)
        return {};
    std::vector<ServerMessages::RequestMarker> markers = requestMarkers(source->getVimoMovieMarkers());
    addTrackMarkers(project, dynamic_cast<DVDVimoVideoAsset*>(object), &markers);
    return markers;
}

std::vector<uint32_t> DVDEncodedMaterial::chapterFrames(const std::vector<ServerMessages::RequestMarker>& markers,
                                                        int32_t duration, int32_t timeScale, double frameRate,
                                                        bool film)
{
    std::vector<uint32_t> frames;
    if (timeScale <= 0 || frameRate <= 0)
        return frames;
    int64_t previous = 0;
    for (const ServerMessages::RequestMarker& m : markers) {
        if (!m.isChapter || m.name.isEmpty() || !(previous < m.time && m.time < duration))
            continue;
        previous = m.time;
        // As the encode counts it: a marker on a frame's start is that frame.
        const auto frame = film ? FilmFrameOfNTSCTime(double(m.time) / timeScale)
                                : uint32_t(double(m.time) * frameRate / timeScale + 1e-3);
        if (frame != 0 && (frames.empty() || frames.back() != frame))
            frames.push_back(frame);
    }
    return frames;
}

DVDEncodedGOPs DVDEncodedMaterial::readEncodedGOPs(const QString& path)
{
    DVDEncodedGOPs gops;
    const QFileInfo file(path);
    if (!file.exists())
        return gops;
    gops.indexed = file.size() == 0; // holds nothing yet
    for (const bool finished : {true, false}) {
        if (gops.indexed)
            break;
        MPEGParInfoReader reader(path, finished);
        if (!reader.IsValid())
            continue;
        const uint8_t* gop = nullptr;
        const uint8_t* words = nullptr;
        while (reader.GetNextGOP(&gop, &words)) {
            gops.starts.push_back(gops.frames);
            gops.frames += gop[0] >> 3; // the GOP's picture count
        }
        gops.indexed = gops.frames != 0;
        if (!gops.indexed)
            gops.starts.clear();
    }
    return gops;
}

bool DVDEncodedMaterial::startsGOPsAt(const DVDEncodedGOPs& gops, const std::vector<uint32_t>& frames)
{
    if (frames.empty())
        return true;
    return gops.indexed && std::all_of(frames.begin(), frames.end(), [&](uint32_t frame) {
               return frame >= gops.frames || std::binary_search(gops.starts.begin(), gops.starts.end(), frame);
           });
}

void DVDEncodedMaterial::addTrackMarkers(const DVDProject& project, DVDVimoVideoAsset* asset,
                                         std::vector<ServerMessages::RequestMarker>* markers)
{
    int32_t duration = 0, timeScale = 0;
    if (!asset || !markers || asset->getMovieDuration(&duration, &timeScale) != 0 || timeScale <= 0)
        return;
    // The track's chapters and cells start GOPs in the encoded stream, so each plays from the frame
    // where the author put it.
    for (const uint64_t at : DVDTrack::markerTimesInAsset(project, asset->getID())) {
        const int32_t time = movieTime(at, timeScale);
        const auto same = [time](const ServerMessages::RequestMarker& m) { return m.time == time; };
        if (time <= 0 || std::any_of(markers->begin(), markers->end(), same))
            continue;
        ServerMessages::RequestMarker m;
        m.time = time;
        m.isChapter = true;
        // The request carries a marker as a chapter only with a name.
        m.name = QStringLiteral("Chapter %1").arg(markers->size() + 1);
        markers->push_back(m);
    }
    std::stable_sort(markers->begin(), markers->end(),
                     [](const ServerMessages::RequestMarker& a, const ServerMessages::RequestMarker& b) {
                         return a.time < b.time;
                     });
}

void DVDEncodedMaterial::setEncodeSettings(const EncodingParams& params,
                                           std::vector<ServerMessages::RequestMarker> markers)
{
    m_Params = params;
    m_Markers = std::move(markers);
    m_HasSettings = true;
}

std::vector<ServerMessages::RequestMarker> DVDEncodedMaterial::requestMarkers(const VimoMovieMarkerArray* markers)
{
    std::vector<ServerMessages::RequestMarker> out;
    if (!markers)
        return out;
    for (int i = 0; i < markers->count(); ++i) {
        ServerMessages::RequestMarker m;
        m.time = markers->timeOfMarkerAtIndex(i);
        m.isChapter = markers->isChapterMarkerAtIndex(i);
        m.name = markers->nameOfMarkerAtIndex(i);
        out.push_back(m);
    }
    return out;
}

QByteArray DVDEncodedMaterial::buildServerRequest() const
{
    if (!m_HasSettings)
        return QByteArray();
    ServerMessages::MovieEncodeRequest request;
    request.assetID = m_AssetId;
    request.params = m_Params;
    request.inPath = m_InPath;
    request.outPath = m_OutPath;
    request.parPath = m_EMaterialParPath;
    request.plugInPath = m_EMaterialVEOPath;
    request.markers = m_Markers;
    return ServerMessages::buildMovieEncodeRequest(request);
}

int16_t DVDEncodedMaterial::getEncodedInfo(SEncodedInfo* info)
{
    if (m_IsDone) {
        if (info)
            info->isDone = 1;
        return 0;
    }
    performWithAsset([](DVDAsset& asset) { asset.setDVDAssetError(0); });
    QByteArray message = buildServerRequest();
    logToProject(encoderLogLine(QStringLiteral("EncodingFile"), m_InPath), 0);
    Platform::DecodeDamage damage;
    const int16_t status = sendEncodeRequest(message, ServerMessages::kEncoderServerPortName, &damage);
    if (status == 0 || status == kSourceVideoTooDamaged || status == kSourceVideoFramesMissing)
        logDecodeDamage(damage, status);
    if (status == 0) {
        m_IsDone = true;
        if (info)
            info->isDone = 1;
    }
    if (status != -128)
        performWithAsset([status](DVDAsset& asset) { asset.setDVDAssetError(status); });
    if (status == 0) {
        logToProject(encoderLogLine(QStringLiteral("EncodingCompleted"), m_InPath), 0);
    } else if (status == -128) {
        // What of the encode the next one can continue from: a one-pass encode's complete groups of
        // pictures with their record; a two-pass encode writes its stream only in its second pass and
        // keeps nothing, nor does a cancelled one (its output removed). The log and the asset's share
        // say which, and the next build continues or starts over accordingly.
        const int32_t kept = m_HasSettings && QFileInfo::exists(m_OutPath)
                                 ? int32_t(std::min<uint32_t>(COutputFileWrapper::getPercentEncoded(m_InPath, m_OutPath, &m_Params), 99))
                                 : 0;
        performWithAsset([kept](DVDAsset& asset) {
            if (asset.getPercentEncoded() > uint32_t(kept))
                asset.setPercentEncoded(uint32_t(kept));
        });
        logToProject(encoderLogLine(kept > 0 ? QStringLiteral("EncodingStoppedKept") : QStringLiteral("EncodingStoppedNothingKept"),
                                    m_InPath, &kept),
                     1);
    } else {
        const int32_t code = status;
        logToProject(encoderLogLine(QStringLiteral("EncodingFailed"), m_InPath, &code), 2);
    }
    return status;
}

// ===================================================================================== staleness

bool DVDEncodedMaterial::needsEncoding(DVDAsset& asset, int recordSize, const StampCheck& matches)
{
    if (!asset.getAssetEncodedFileName().isEmpty()) {
        const QString encoded = asset.getAssetEncodedPath();
        if (!QFileInfo::exists(encoded)) {
            asset.setAssetEncodedFileName(QString());
        } else {
            if (asset.getAssetIsEncoded()) {
                const QString source = asset.getAssetFileName();
                const auto catalog = DVDSourceStamp::readCatalogInfo(source);
                if (!catalog && QFileInfo::exists(source)) {
                    const int32_t err = -43, noErr = 0; // the source's information cannot be read
                    TSAssert(err == noErr);
                }
                if (catalog && matches(DVDSourceStamp::readSideFile(encoded, recordSize), *catalog)) {
                    asset.setAssetIsEncoded(true);
                    return false;
                }
            }
            // Stale material: the encoded file and its side file go.
            if (DVDVimoAssetUtils::removeEncodedFile(encoded))
                QFile::remove(DVDSourceStamp::sideFilePath(encoded));
            asset.setAssetEncodedFileName(QString());
        }
    }
    asset.setAssetIsEncoded(false);
    return true;
}

bool DVDEncodedMaterial::giveEncodedPath(DVDAsset& asset, const QString& folder, const QString& prefix)
{
    if (!asset.getAssetEncodedPath().isEmpty() || folder.isEmpty() || !Platform::isRegularFile(asset.getAssetFileName()))
        return false;
    QTemporaryFile file(QDir(folder).filePath(prefix + QStringLiteral("XXXXXX")));
    file.setAutoRemove(false);
    if (!file.open())
        return false;
    asset.setAssetEncodedPath(file.fileName());
    return true;
}
