#include "DVDUtils/EncoderClient/DVDEncodedAudio.h"

#include "DVDUtils/ServerAccess/ServerManager.h"
#include "DVDUtils/ServerAccess/ServerMessages.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetImportError.h"
#include "ErrorManagement/DVDErrorContext.h"

#include <QFileInfo>

std::shared_ptr<DVDEncodedRequest> DVDEncodedAudio::copyRequest() const
{
    auto copy = std::make_shared<DVDEncodedAudio>(*this);
    copy->m_IsDone = false;
    return copy;
}

QByteArray DVDEncodedAudio::buildServerRequest() const
{
    return ServerMessages::buildAudioExportRequest(ServerMessages::AudioExportRequest{m_AssetId, m_InPath, m_OutPath});
}

int16_t DVDEncodedAudio::getEncodedInfo(SAudioEncodedInfo* info)
{
    if (m_IsDone) {
        if (info)
            info->isDone = 1;
        return 0;
    }
    QByteArray message = buildServerRequest();
    const int16_t status = sendEncodeRequest(message, ServerMessages::kAudioEncoderServerPortName);
    if (status == 0) {
        m_IsDone = true;
        if (info)
            info->isDone = 1;
        return 0;
    }
    constexpr int16_t kProgressAborted = -2019;
    if (status != -128 && status != kProgressAborted) {
        performWithAsset([status](DVDAsset& asset) {
            asset.setValidFlag(false);
            asset.setDVDAssetError(status);
            DVDErrorContext::currentErrorContext().recordError(
                DVDAssetImportError::withFilename<DVDIncompleteEncodeError>(QFileInfo(asset.getAssetFileName()).fileName()));
        });
    }
    const int32_t code = status;
    logToProject(encoderLogLine(QStringLiteral("EncodingFailed"), m_InPath, &code), 2);
    return status;
}
