#include "Utilities/QAVAdditionsAssets.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoAudioAsset.h"
#include "DataObjects/DVDVimoH264VideoAsset.h"
#include "DataObjects/DVDVimoHDVVideoAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Bundle.h"
#include "Utilities/QAVAdditionsModel.h"
#include "Utilities/TempFilePrefsModule.h"
#include "Utilities/VEZIInfoPaneUtilities.h"

#include <QLocale>
#include <QPainter>

namespace {

constexpr int32_t kBaseTimecodeFormat = 11;
constexpr int32_t kAspectRatioChoiceList = 96;
constexpr int kImageSide = 12;

QString timecodeText(int32_t format, uint64_t time)
{
    const std::unique_ptr<DVDTimecode> timecode = DVDTimecode::createTimecode(format, time);
    return timecode ? timecode->stringValue() : QString("");
}

// The name of the aspect-ratio choice whose value is the video's aspect ratio.
QString aspectStringFromChoiceList(const DVDVideoAsset& video)
{
    const std::shared_ptr<DVDChoiceList> list = video.getChoiceList(kAspectRatioChoiceList);
    if (!list)
        return QString("");
    const uint32_t index = list->findValue(uint64_t(std::max(0, video.getVideoAspectRatio())));
    return index == DVDChoiceList::POS_NOTFOUND ? QString("") : list->getItemName(index);
}

QImage blankImage()
{
    QImage image(kImageSide, kImageSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage dotImage(const QColor& colour)
{
    QImage image = blankImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(140));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(1.5, 1.5, kImageSide - 3, kImageSide - 3));
    return image;
}

} // namespace

namespace QAVAdditions {

QString typeString(const DVDAsset& asset)
{
    return asset.formatString();
}

QString displayPathString(const DVDAsset& asset)
{
    return TempFilePrefsModule::localizedPathFromPath(asset.getFileName());
}

QString sizeValue(DVDAsset& asset)
{
    return sizeValue(asset.getFileSize());
}

uint64_t fileSizeValue(DVDAsset& asset)
{
    return asset.getFileSize();
}

int32_t timeCodeFormat(const DVDAsset& asset)
{
    if (dynamic_cast<const DVDAudioAsset*>(&asset) || dynamic_cast<const DVDVideoAsset*>(&asset))
        return asset.getTimecodeFormat();
    return kBaseTimecodeFormat;
}

uint64_t duration(DVDAsset& asset)
{
    return asset.getAssetDuration();
}

QString durationDVDTimecode(DVDAsset& asset)
{
    if (dynamic_cast<DVDMPEGVideoAsset*>(&asset) && !asset.isReadyForUse())
        return QString("");
    return timecodeText(timeCodeFormat(asset), asset.getAssetDuration());
}

QString startDVDTimecode(DVDAsset& asset)
{
    if (auto* audio = dynamic_cast<DVDAudioAsset*>(&asset))
        return timecodeText(timeCodeFormat(asset), audio->getAudioStartTimeCode());
    if (auto* video = dynamic_cast<DVDVideoAsset*>(&asset))
        return timecodeText(timeCodeFormat(asset), video->getVideoStartTimeCode());
    return QString("");
}

QString aspectString(DVDAsset& asset)
{
    if (dynamic_cast<DVDPictureAsset*>(&asset)) {
        if (!asset.shouldPictureMaintainAspectRatio())
            return QString("");
        return Platform::Bundle::named(QStringLiteral("Kestrane"))
            .localizedString(QStringLiteral("Retain"), QString(""), QStringLiteral("AssetBin"));
    }
    auto* video = dynamic_cast<DVDVideoAsset*>(&asset);
    if (!video)
        return QString("");
    const bool plainMovie = dynamic_cast<DVDVimoVideoAsset*>(video) && !dynamic_cast<DVDVimoHDVVideoAsset*>(video) &&
                            !dynamic_cast<DVDVimoH264VideoAsset*>(video);
    if (plainMovie) {
        // The movie's own frame, not the size it is encoded to.
        const QSizeF size = video->getOriginalImageSize();
        return aspectStringForFrameSize(int(size.width()), int(size.height()));
    }
    return aspectStringFromChoiceList(*video);
}

QSize frameSize(DVDAsset& asset)
{
    if (dynamic_cast<DVDPictureAsset*>(&asset))
        return QSize(int(asset.getPictureWidth()), int(asset.getPictureHeight()));
    if (auto* video = dynamic_cast<DVDVideoAsset*>(&asset))
        return QSize(video->getVideoEncodedFrameWidth(), video->getVideoEncodedFrameHeight());
    return QSize(0, 0);
}

QString frameSizeString(DVDAsset& asset)
{
    if (!dynamic_cast<DVDPictureAsset*>(&asset) && !dynamic_cast<DVDVideoAsset*>(&asset))
        return QString("");
    const QSize size = frameSize(asset);
    return frameSizeString(size.width(), size.height());
}

QVariant frameRateValue(DVDAsset& asset)
{
    if (auto* audio = dynamic_cast<DVDAudioAsset*>(&asset)) {
        const uint32_t own = audio->attributes().originalSampleRate;
        return QVariant(own != 0 ? own : audio->getAudioSampleRate());
    }
    if (auto* video = dynamic_cast<DVDVideoAsset*>(&asset))
        return QVariant(video->getVideoFrameRate());
    return QVariant();
}

namespace {

// The file's own value, and what the disc gets when that differs.
QString convertedForTheDisc(const QString& own, const QString& disc, bool mixedDown)
{
    if (own == disc)
        return own;
    const QString format = Platform::Bundle::named(QStringLiteral("Kestrane"))
                               .localizedString(mixedDown ? QStringLiteral("SoundMixedDownForDisc")
                                                          : QStringLiteral("SoundConvertedForDisc"),
                                                QString(""), QStringLiteral("AssetBin"));
    return format.arg(own, disc);
}

} // namespace

QString sampleRateString(DVDAsset& asset, bool grouped)
{
    auto* audio = dynamic_cast<DVDAudioAsset*>(&asset);
    if (!audio)
        return QString("");
    const auto text = [grouped](uint32_t rate) { return grouped ? QLocale().toString(rate) : QString::number(rate); };
    const uint32_t disc = audio->getAudioSampleRate();
    const uint32_t own = audio->attributes().originalSampleRate;
    return convertedForTheDisc(text(own != 0 ? own : disc), text(disc), false);
}

QString numberChannelsString(DVDAsset& asset)
{
    auto* audio = dynamic_cast<DVDAudioAsset*>(&asset);
    if (!audio)
        return QString("");
    const int32_t mode = audio->getAudioCodingMode();
    if (mode == 7 || mode == 9)
        return VEZIInspectorUtilities::stringForAudioCodingMode(mode);
    const uint32_t disc = uint32_t(audio->getAudioChannels());
    // A movie's or sound file's sound reaches the disc as stereo whatever its file holds.
    const auto* movieSound = dynamic_cast<const DVDVimoAudioAsset*>(audio);
    const uint32_t own = movieSound && movieSound->sourceChannelCount() != 0 ? movieSound->sourceChannelCount() : disc;
    return convertedForTheDisc(QString::number(own), QString::number(disc), own > disc);
}

QString bitDepthString(DVDAsset& asset)
{
    _PictureAttributes attributes;
    if (!dynamic_cast<DVDPictureAsset*>(&asset) || !asset.getPictureAttributes(&attributes))
        return QString("");
    return bitDepthString(attributes.colorSpace, attributes.bitDepth);
}

QVariant numberLayersValue(DVDAsset& asset)
{
    auto* picture = dynamic_cast<DVDPictureAsset*>(&asset);
    if (!picture || picture->getNumLayers() == 0)
        return QVariant();
    return QVariant(picture->getNumLayers());
}

QString broadcastEncodingString(DVDAsset& asset)
{
    auto* video = dynamic_cast<DVDVideoAsset*>(&asset);
    return video ? broadcastEncodingString(video->getTVSystem()) : QString("");
}

QString numberChaptersString(DVDAsset& asset)
{
    if (auto* movie = dynamic_cast<DVDVimoVideoAsset*>(&asset)) {
        const VimoMovieMarkerArray* markers = movie->getVimoMovieMarkers();
        return QString::number(markers ? markers->countChapterMarkers() : 0);
    }
    if (auto* mpeg2 = dynamic_cast<DVDMPEG2VideoAsset*>(&asset)) {
        const std::shared_ptr<CMPEGMarkerArray> markers = mpeg2->markerArray();
        if (markers && markers->count() > 0)
            return QString::number(markers->countChapterMarkers());
    }
    return QString("");
}

int assetIsUsedValue(VEZIProject& project, const DVDAsset& asset)
{
    return MethodsFromInterfaceLayer(project).objectIsReferenced(asset.getID()) ? 0 : 1;
}

QImage usageImage(int index)
{
    return index == 0 ? dotImage(QColor(60, 60, 60)) : blankImage();
}

QImage assetIsUsed(VEZIProject& project, const DVDAsset& asset)
{
    return usageImage(assetIsUsedValue(project, asset));
}

QImage imageForStatus(int32_t status)
{
    switch (status) {
    case kStatusUnusable: return dotImage(QColor(210, 40, 40));
    case kStatusWaiting: return dotImage(QColor(235, 170, 30));
    case kStatusNotNow: return dotImage(QColor(150, 150, 150));
    case kStatusReady: return dotImage(QColor(50, 170, 60));
    default: return QImage();
    }
}

QVariant progressStatusObject(DVDAsset& asset)
{
    const int32_t status = usabilityStatus(asset);
    if (status == kStatusInProgress)
        return QVariant(percentEncodedValue(asset));
    return QVariant(imageForStatus(status));
}

double progressValueForEncoding(const DVDAudioAsset& asset)
{
    if (asset.getIsAssetEncodingInProgress())
        return double(asset.getPercentEncoded());
    return asset.getAssetIsEncoded() ? 100.0 : 0.0;
}

} // namespace QAVAdditions
