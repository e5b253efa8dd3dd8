// A picture asset as a cached one-frame MPEG-2 still file: named after the picture and the target
// format, reused when a matching file exists, otherwise rendered at the target size, encoded and made
// a parsed MPEG-2 video asset of the project.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "DataObjects/Tracks/DVDStreamStretch.h"

#include <QColor>
#include <QString>
#include <cstdint>
#include <memory>

namespace Platform {
class Image;
}

class DVDAssetInterface;
class DVDAsset;
class DVDProject;
class DVDResolutionSpec;

class CImageToMpegConverter {
public:
    static constexpr int32_t kNoPathStatus = 110;
    static constexpr int32_t kImageEncodingKind = 1;

    // Does all the work at once; the status tells the outcome. An invalid colour means no background colour.
    CImageToMpegConverter(DVDAssetInterface* client, DVDOID pictureAsset, const QColor& background,
                          int32_t timeCodeFormat, const DVDResolutionSpec* resolution, bool is16x9, bool isPanScan);
    virtual ~CImageToMpegConverter() = default;
    CImageToMpegConverter(const CImageToMpegConverter&) = delete;
    CImageToMpegConverter& operator=(const CImageToMpegConverter&) = delete;

    int32_t status() const { return m_Status; }
    // The still file's path, named (not created) first when it has none.
    QString GetVideoFileName();
    // The name appendix of the target: "_720x480i30_4x3_2" and the like.
    QString NameAppendix() const;

    int32_t _Validate();
    int32_t _GetMpegVideoFileName(QString& path, bool create);
    int32_t _UpdateMpegVideoFileName(bool create = true);
    bool _IsValidMpegFile();
    int32_t _LoadMpegVideoFile();
    int32_t _CreateMpegVideoFile();
    int32_t _DoStillEncode(const std::shared_ptr<Platform::Image>& image, const QString& path);

private:
    DVDProject* Project() const;
    DVDAsset* Asset() const;

    DVDAssetInterface* m_Client;
    DVDOID m_PictureAsset;
    bool m_Is16x9;
    bool m_IsPanScan;
    QColor m_Background;
    const DVDResolutionSpec* m_Resolution;
    int32_t m_Status = 0;
    QString m_MpegFilePath;
};

class ImageToMpeg {
public:
    // Converts the picture; on success and with an out string, the still file's path goes there.
    static int32_t doConvert(DVDAssetInterface* client, DVDOID pictureAsset, const QColor& background,
                             int32_t timeCodeFormat, const DVDResolutionSpec* resolution, bool is16x9, bool isPanScan,
                             QString* outFileName);
};

// The still encoder of the model's stretches and virtual assets: ImageToMpeg's cached still file,
// made an MPEG-2 video asset of the project. The application installs one
// (DVDStillEncoderP::setShared) for as long as it runs.
class ImageToMpegStillEncoder : public DVDStillEncoderP {
public:
    std::shared_ptr<DVDVideoAsset> encodeStill(const Request& request) override;
};
