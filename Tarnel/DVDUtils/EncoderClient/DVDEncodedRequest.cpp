#include "DVDUtils/EncoderClient/DVDEncodedRequest.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"

#include "DVDUtils/EncodingBridge/OutputFileWrapper.h"
#include "DVDUtils/ServerAccess/ServerManager.h"
#include "DVDUtils/ServerAccess/ServerMessages.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Runtime/MainThread.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

DVDEncodedRequest::DVDEncodedRequest(const QString& inPath, const QString& outPath, DVDOID assetID,
                                     DVDProject* project, int32_t priority)
    : m_InPath(inPath)
    , m_OutPath(outPath)
    , m_AssetId(assetID)
    , m_ProjectNumber(project ? DVDOIDProjectPart(project->getOIDBase()) : 0)
    , m_Priority(priority)
{
}

DVDProject* DVDEncodedRequest::projectWithNumber(uint16_t number)
{
    if (number == 0)
        return nullptr;
    for (DVDProject* project : DVDProject::openProjects())
        if (DVDOIDProjectPart(project->getOIDBase()) == number)
            return project;
    return nullptr;
}

DVDAsset* DVDEncodedRequest::assetInProject(uint16_t projectNumber, DVDOID assetID)
{
    DVDProject* project = projectWithNumber(projectNumber);
    return project ? dynamic_cast<DVDAsset*>(project->getObjectByID(assetID)) : nullptr;
}

DVDAsset* DVDEncodedRequest::assetAwaiting(uint16_t projectNumber, DVDOID assetID, uint64_t serial)
{
    DVDAsset* asset = assetInProject(projectNumber, assetID);
    return asset && asset->getEncodeRequestSerial() == serial ? asset : nullptr;
}

DVDProject* DVDEncodedRequest::getDVDProject() const
{
    return projectWithNumber(m_ProjectNumber);
}

void DVDEncodedRequest::performWithAsset(std::function<void(DVDAsset&)> fn) const
{
    Platform::performOnMainThread([project = m_ProjectNumber, id = m_AssetId, serial = m_Serial, fn = std::move(fn)] {
        if (DVDAsset* asset = assetAwaiting(project, id, serial))
            fn(*asset);
    });
}

void DVDEncodedRequest::logToProject(const QString& text, int32_t flag) const
{
    Platform::performOnMainThread([project = m_ProjectNumber, text, flag] {
        DVDDialogManagerInterface::sendLogStringForProject(text, projectWithNumber(project), 1, flag);
    });
}

void DVDEncodedRequest::logStalledServer(const QString& server, int64_t process, int seconds) const
{
    const Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString format =
        bundle.localizedString(QStringLiteral("EncodingStalled"), QStringLiteral(""), QStringLiteral("EncoderLog"));
    logToProject(Platform::stringWithFormat(format, QFileInfo(m_InPath).fileName(), server, int(process), seconds), 2);
}

int16_t DVDEncodedRequest::sendEncodeRequest(QByteArray& message, const QString& portName,
                                             Platform::DecodeDamage* damage) const
{
    const ServerManager::Timing& timing = ServerManager::Timing::current();
    QByteArray reply;
    bool answered = false;
    const int32_t result = ServerManager::sendDVDServerRequest(message, message.size(), portName, eSERVER_ENCODE,
                                                               timing.sendTimeout, timing.encodeReplyTimeout, &reply,
                                                               &answered, m_EncodeNumber);
    if (result != 0)
        return int16_t(result);
    // Only a reply of the agreed form says how the encode ended.
    const std::optional<int16_t> error = ServerMessages::parseEncodeReply(reply);
    if (answered && error && damage)
        *damage = ServerMessages::parseEncodeReplyDamage(reply);
    return answered && error ? *error : ServerMessages::kBadServerReply;
}

void DVDEncodedRequest::logDecodeDamage(const Platform::DecodeDamage& damage, int16_t status) const
{
    const Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    if (status == kSourceVideoFramesMissing) {
        // A continued encode judges the frames from the first it encodes.
        const bool part = damage.expectedFrom > 0;
        const QString format = bundle.localizedString(part ? QStringLiteral("SourceFramesMissingFrom")
                                                           : QStringLiteral("SourceFramesMissing"),
                                                      QStringLiteral(""), QStringLiteral("EncoderLog"));
        logToProject(Platform::stringWithFormat(format, m_InPath, int(damage.framesSeen), int(damage.framesExpected),
                                                encoderLogTime(damage.expectedFrom)),
                     2);
        return;
    }
    const bool failed = status != 0;
    if (damage.framesDamaged == 0)
        return;
    constexpr size_t kPlacesNamed = 8;
    QStringList places;
    for (size_t i = 0; i < damage.spans.size() && i < kPlacesNamed; ++i) {
        const auto& [first, last] = damage.spans[i];
        places << (first == last ? encoderLogTime(first)
                                 : encoderLogTime(first) + QStringLiteral("-") + encoderLogTime(last));
    }
    QString where = places.join(QStringLiteral(", "));
    if (damage.spans.size() > kPlacesNamed || uint64_t(damage.spans.size()) > uint64_t(damage.framesDamaged))
        where += bundle.localizedString(QStringLiteral("SourceDamagedElsewhere"), QStringLiteral(""),
                                        QStringLiteral("EncoderLog"));
    const QString format = bundle.localizedString(failed ? QStringLiteral("SourceTooDamaged")
                                                         : QStringLiteral("SourceDamaged"),
                                                  QStringLiteral(""), QStringLiteral("EncoderLog"));
    logToProject(Platform::stringWithFormat(format, m_InPath, int(damage.framesDamaged), int(damage.framesSeen), where,
                                            int(kDamagedFramesAllowedPercent)),
                 failed ? 2 : 1);
}

QString encoderLogTime(int64_t ticks)
{
    const int64_t ms = std::max<int64_t>(ticks, 0) / 27000;
    return QString::asprintf("%lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                             static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                             static_cast<long long>(ms % 1000));
}

QString encoderLogLine(const QString& key, const QString& inPath, const int32_t* result)
{
    const Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    QString format = bundle.localizedString(key, QStringLiteral(""), QStringLiteral("EncoderLog"));
    if (result && *result == -34)
        format += u' ' + bundle.localizedString(QStringLiteral("ENCODER_DISK_FULL_ERROR"), QStringLiteral(""),
                                         QStringLiteral("KolvarErrors"));
    if (result && *result == kBridgePicturesNotDecoded)
        format += u' ' + bundle.localizedString(QStringLiteral("ENCODER_PICTURES_NOT_DECODED"), QStringLiteral(""),
                                         QStringLiteral("KolvarErrors"));
    if (result && *result == kSourceVideoFramesMissing)
        format += u' ' + bundle.localizedString(QStringLiteral("ENCODER_FRAMES_MISSING"), QStringLiteral(""),
                                         QStringLiteral("KolvarErrors"));
    const QString name = QFileInfo(inPath).fileName();
    return result ? Platform::stringWithFormat(format, name, int(*result)) : Platform::stringWithFormat(format, name);
}
