#include "Utilities/QAVAdditionsModel.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoAudioAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/Tarnelobject.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Runtime/Log.h"
#include "Utilities/QAVAdditionsAssets.h"

#include <QFileInfo>
#include <cmath>
#include <numeric>

namespace {

QString assetBin(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(""), QStringLiteral("AssetBin"));
}

} // namespace

namespace QAVAdditions {

QString sizeValue(uint64_t bytes)
{
    if (bytes < 1024)
        return QString::number(bytes);
    const double size = double(bytes);
    const char* unit = "KBString";
    double scaled = size / 1024.0;
    if (bytes >= (uint64_t(1) << 30)) {
        unit = "GBString";
        scaled = size / double(uint64_t(1) << 30);
    } else if (bytes >= (uint64_t(1) << 20)) {
        unit = "MBString";
        scaled = size / double(uint64_t(1) << 20);
    }
    return QString::number(scaled, 'f', 2) + u' ' + assetBin(QString::fromLatin1(unit));
}

QString aspectStringForFrameSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QString();
    const int d = std::gcd(width, height);
    return QStringLiteral("%1:%2").arg(width / d).arg(height / d);
}

QString frameSizeString(int width, int height)
{
    return QStringLiteral("%1 %2 %3").arg(width).arg(QChar(0x00D7)).arg(height);
}

QString bitDepthString(int colourMode, int bitDepth)
{
    const char* key = "Unknown";
    switch (colourMode) {
    case 1: key = "Grayscale"; break;
    case 2: key = "Indexed"; break;
    case 3: key = "RGB"; break;
    case 4: key = "CMYK"; break;
    case 7: key = "Multichannel"; break;
    case 8: key = "Duotone"; break;
    case 9: key = "Lab"; break;
    default: break;
    }
    return Platform::stringWithFormat(assetBin(QString::fromLatin1(key)), bitDepth);
}

QString broadcastEncodingString(int tvSystem)
{
    if (tvSystem == 1)
        return assetBin(QStringLiteral("PAL TV System"));
    if (tvSystem == 2)
        return assetBin(QStringLiteral("NTSC TV System"));
    return assetBin(QStringLiteral("Unknown TV System"));
}

double percentEncodedValue(DVDAsset& asset)
{
    if (auto* movie = dynamic_cast<DVDVimoVideoAsset*>(&asset)) {
        if (movie->ofTypeThatMustBeEncoded()) {
            if (movie->getIsAssetEncodingInProgress())
                return double(movie->getPercentEncoded());
            return movie->getAssetIsEncoded() ? 100.0 : 0.0;
        }
        return movie->ofTypeThatMustBeParsed() ? double(movie->getParseProgress()) : 0.0;
    }
    if (auto* sound = dynamic_cast<DVDVimoAudioAsset*>(&asset))
        return progressValueForEncoding(*sound);
    if (dynamic_cast<DVDMPEGVideoAsset*>(&asset))
        return double(asset.getParseProgress());
    return 100.0;
}

int32_t usabilityStatus(DVDAsset& asset)
{
    const QString file = asset.getFileName();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return kStatusUnusable;
    if (auto* movie = dynamic_cast<DVDVimoVideoAsset*>(&asset)) {
        if (!movie->ofTypeThatMustBeEncoded())
            return !movie->ofTypeThatMustBeParsed() || movie->getParseProgress() > 99 ? kStatusReady : kStatusInProgress;
        if (movie->getAssetIsEncoded())
            return kStatusReady;
        if (!movie->isAcceptableDVDAssetError())
            return kStatusUnusable;
        if (!movie->backEncodingAllowed())
            return kStatusNotNow;
        return movie->getIsAssetEncodingInProgress() ? kStatusInProgress : kStatusWaiting;
    }
    if (auto* sound = dynamic_cast<DVDVimoAudioAsset*>(&asset)) {
        if (sound->getAssetIsEncoded() && !sound->getIsAssetEncodingInProgress())
            return kStatusReady;
        if (sound->ofTypeThatMustBeEncoded()) {
            if (sound->getDVDAssetError() != 0)
                return kStatusUnusable;
            if (VEZIUserPreferences().getEncodingMode() != VEZIUserPreferences::kEncodeInTheBackground)
                return kStatusNotNow;
        }
        return sound->getIsAssetEncodingInProgress() ? kStatusInProgress : kStatusWaiting;
    }
    return percentEncodedValue(asset) >= 100.0 ? kStatusReady : kStatusInProgress;
}

double statusSortValue(int32_t status, double percent)
{
    if (status == kStatusInProgress)
        return -(percent + 1.0);
    return 4.0 - status;
}

int32_t clipSliceForAudioFormat(int32_t format)
{
    if (format == 8)
        return 4;
    if (format == 7 || format == 9 || format == 11)
        return 5;
    return 3;
}

std::optional<int32_t> clipSlice(DVDAsset& asset)
{
    if (dynamic_cast<DVDPictureAsset*>(&asset))
        return 1;
    if (dynamic_cast<DVDVideoAsset*>(&asset))
        return 2;
    if (dynamic_cast<DVDAudioAsset*>(&asset))
        return clipSliceForAudioFormat(asset.getFormat());
    Platform::systemLog(QStringLiteral("clipSlice asked of an asset of class %1, which has none").arg(asset.getClassName()));
    return std::nullopt;
}

QVariant valueForKey(const Tarnelobject& object, const QString& key)
{
    const DVDProperty* property = key.isEmpty() ? nullptr : object.getPropertyByNameNS(Tarnelobject::kInspectList, key);
    if (!property) {
        Platform::systemLog(QStringLiteral("valueForKey: %1 has no property \"%2\"").arg(object.getClassName(), key));
        return QVariant();
    }
    // Texts as they read; numbers and the other kinds in their stored form.
    const QVariant stored = property->getDictValueRepresentation();
    if (stored.typeId() == QMetaType::QString)
        return property->getNSStringValue();
    return stored;
}

uint64_t stepTime(uint64_t time, uint64_t step, bool forward, uint64_t endTime)
{
    if (!forward)
        return time > step ? time - step : 0;
    const uint64_t next = time + step < time ? ~uint64_t(0) : time + step;
    return std::min(next, std::max(endTime, time));
}

uint64_t videoAssetStep(int amount, uint64_t timePerFrame, double framesPerSecond)
{
    if (amount == kStepSecond && framesPerSecond > 0)
        return uint64_t(std::ceil(framesPerSecond)) * timePerFrame;
    return timePerFrame;
}

uint64_t endTimeForStepping(uint64_t duration, uint64_t timePerFrame)
{
    return duration > timePerFrame ? duration - timePerFrame : 0;
}

bool isArgumentOneUnpartitioned(int32_t commandType, int32_t argument2Type)
{
    return (commandType == 2 && (argument2Type == 3 || argument2Type == 4)) || commandType == 6 || commandType == 9;
}

QVariant validatedScriptCommandValue(const QString& key, const QVariant& value, const QStringList& cellNames,
                                     bool argumentOneUnpartitioned)
{
    const bool checked = (key == QLatin1String("Argument1") && argumentOneUnpartitioned) ||
                         key == QLatin1String("AudioGPRM") || key == QLatin1String("AngleGPRM") ||
                         key == QLatin1String("SubtitleGPRM");
    if (checked && !cellNames.contains(value.toString()))
        return QString("");
    return value;
}

} // namespace QAVAdditions
