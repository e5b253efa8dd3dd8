#include "DVDUtils/StillEncoding/ImageToMpegConverter.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/StillEncoding/MpegStillEncoder.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/MainThread.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr int32_t kPictureAssetType = 3;

} // namespace

CImageToMpegConverter::CImageToMpegConverter(DVDAssetInterface* client, DVDOID pictureAsset,
                                             const QColor& background, int32_t, const DVDResolutionSpec* resolution,
                                             bool is16x9, bool isPanScan)
    : m_Client(client), m_PictureAsset(pictureAsset), m_Is16x9(is16x9), m_IsPanScan(isPanScan),
      m_Background(background.isValid() ? background.toRgb() : QColor()), m_Resolution(resolution)
{
    if (!m_Client || m_Client->getAssetType(m_PictureAsset) != kPictureAssetType)
        StillAssertionToLog("CImageToMpegConverter", __FILE__, __LINE__, "client && asset type 3");
    _Validate();
}

DVDProject* CImageToMpegConverter::Project() const { return m_Client ? m_Client->getProjectObject() : nullptr; }

DVDAsset* CImageToMpegConverter::Asset() const { return m_Client ? m_Client->assetObj(m_PictureAsset) : nullptr; }

QString CImageToMpegConverter::NameAppendix() const
{
    if (!m_Resolution)
        return QString();
    QString appendix = QStringLiteral("_%1x%2").arg(m_Resolution->width()).arg(m_Resolution->height());
    appendix += m_Resolution->isProgressive() ? QStringLiteral("p") : QStringLiteral("i");
    appendix += QString::number(int(std::floor(m_Resolution->frameRate() + 0.5)));
    if (m_Is16x9)
        appendix += m_IsPanScan ? QStringLiteral("_16x9_PS") : QStringLiteral("_16x9_LB");
    else
        appendix += QStringLiteral("_4x3");
    // The bars show, and so change the picture, only when the picture keeps its aspect ratio.
    if (m_Background.isValid() && m_Client && m_Client->shouldPictureAssetMaintainAspectRatio(m_PictureAsset)) {
        appendix += QString::asprintf("_%02X%02X%02X", int(m_Background.redF() * 255),
                                      int(m_Background.greenF() * 255), int(m_Background.blueF() * 255));
    }
    appendix += QStringLiteral("_2");
    return appendix;
}

int32_t CImageToMpegConverter::_GetMpegVideoFileName(QString& path, bool create)
{
    m_Status = 0;
    path.clear();
    DVDAsset* asset = Asset();
    if (!asset || !m_Resolution) {
        m_Status = kNoPathStatus;
        return m_Status;
    }
    const QString appendix = NameAppendix();
    const QString extension = QStringLiteral("m2v");
    bool fullyProcessed = true;
    const QString existing = DVDVimoAssetUtils::checkMatchingTempFilesForAsset(asset, kImageEncodingKind, appendix,
                                                                               extension, Project(), &fullyProcessed);
    if (!existing.isEmpty()) {
        path = existing;
        return m_Status;
    }
    if (!create)
        return m_Status;
    const QString created =
        DVDVimoAssetUtils::createTempPathForAsset(asset, kImageEncodingKind, appendix, extension, Project());
    if (created.isEmpty())
        m_Status = kNoPathStatus;
    else
        path = created;
    return m_Status;
}

int32_t CImageToMpegConverter::_UpdateMpegVideoFileName(bool create)
{
    if (!m_MpegFilePath.isEmpty())
        return 0;
    QString path;
    const int32_t status = _GetMpegVideoFileName(path, create);
    if (status == 0)
        m_MpegFilePath = path;
    return status;
}

QString CImageToMpegConverter::GetVideoFileName()
{
    _UpdateMpegVideoFileName(false);
    return m_MpegFilePath;
}

bool CImageToMpegConverter::_IsValidMpegFile()
{
    return _UpdateMpegVideoFileName(false) == 0 && !m_MpegFilePath.isEmpty() && QFileInfo::exists(m_MpegFilePath);
}

int32_t CImageToMpegConverter::_Validate()
{
    if (_IsValidMpegFile())
        m_Status = _LoadMpegVideoFile();
    else
        m_Status = _CreateMpegVideoFile();
    return m_Status;
}

int32_t CImageToMpegConverter::_LoadMpegVideoFile()
{
    int32_t status = _UpdateMpegVideoFileName(false);
    if (status != 0 || m_MpegFilePath.isEmpty() || !QFileInfo::exists(m_MpegFilePath))
        return status;
    DVDProject* project = Project();
    const auto asset = DVDMPEG2VideoAsset::createAsset(project, nullptr, QString(m_MpegFilePath));
    if (!asset) {
        StillAssertionToLog("_LoadMpegVideoFile", __FILE__, __LINE__, "asset");
        return StillStatus::kGeneralErr;
    }
    // Bounded: a stream the parser never finishes must not hang the build thread.
    for (int tries = 0; tries < 100000 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++tries) {
        asset->doParse();
        if (asset->getParsingState() == DVDAsset::ePARSESTATE_PARSED)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return status;
}

int32_t CImageToMpegConverter::_CreateMpegVideoFile()
{
    if (_UpdateMpegVideoFileName(true) != 0 || m_MpegFilePath.isEmpty()) {
        m_Status = StillStatus::kGeneralErr;
        return m_Status;
    }
    // A picture that cannot be read would render as the error image: refuse it, naming the picture.
    DVDAsset* asset = Asset();
    const auto image = asset && asset->checkAssetValidity()
                           ? m_Client->getPictureAssetScaleImage(m_PictureAsset,
                                                                 QSizeF(m_Resolution->width(), m_Resolution->height()),
                                                                 m_Background, false, m_Is16x9, m_Resolution)
                           : nullptr;
    if (!image) {
        DVDErrorContext::ConvenienceClassCovers::recordError(DVDAssetImportError::withFilename<DVDBadAssetError>(
            asset ? asset->getAssetFileName() : QString()));
        m_Status = StillStatus::kGeneralErr;
        return m_Status;
    }
    m_Status = _DoStillEncode(image, m_MpegFilePath);
    if (m_Status != 0)
        return m_Status;
    m_Status = _LoadMpegVideoFile();
    return m_Status;
}

int32_t CImageToMpegConverter::_DoStillEncode(const std::shared_ptr<Platform::Image>& image, const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (CStdFile::GetDiskFree(QFile::encodeName(folder).constData()) < StillStatus::kMinimumFreeBytes)
        return StillStatus::kCompNoEncodingDiskSpace;
    // The still is a copy of the user's picture: no more readable than the picture file.
    DVDAsset* asset = Asset();
    const mode_t mode = asset ? DVDVimoAssetUtils::derivedFileMode(asset->getAssetFileName()) : mode_t(0600);
    return MpegStillEncoder::doEncode(image, path, int32_t(m_Resolution->width()), int32_t(m_Resolution->height()),
                                      m_Resolution->frameRate(), m_Resolution->isNTSC(), m_Is16x9, m_IsPanScan, mode);
}

int32_t ImageToMpeg::doConvert(DVDAssetInterface* client, DVDOID pictureAsset, const QColor& background,
                               int32_t timeCodeFormat, const DVDResolutionSpec* resolution, bool is16x9,
                               bool isPanScan, QString* outFileName)
{
    CImageToMpegConverter converter(client, pictureAsset, background, timeCodeFormat, resolution, is16x9, isPanScan);
    if (converter.status() == 0 && outFileName)
        *outFileName = converter.GetVideoFileName();
    return converter.status();
}

std::shared_ptr<DVDVideoAsset> ImageToMpegStillEncoder::encodeStill(const Request& request)
{
    if (!request.project || !request.picture)
        return nullptr;
    // The still file and its asset are made where the model is changed: on the main thread.
    std::shared_ptr<DVDVideoAsset> made;
    Platform::performOnMainThread(
        [&] {
            DVDAssetInterface assets(*request.project);
            const VEZIColor& c = request.background;
            QString path;
            if (ImageToMpeg::doConvert(&assets, request.picture->getID(),
                                       QColor::fromRgbF(c.red, c.green, c.blue, c.alpha), request.timeCodeFormat,
                                       request.resolution.get(), request.is16x9, request.isPanScan, &path) == 0 &&
                !path.isEmpty())
                made = DVDMPEG2VideoAsset::createAsset(request.project, nullptr, path);
        },
        true);
    return made;
}
