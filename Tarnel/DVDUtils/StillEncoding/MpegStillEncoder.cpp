#include "DVDUtils/StillEncoding/MpegStillEncoder.h"

#include "CoreUtils/ImageUtils/PixelConversions.h"
#include "DVDUtils/EncodingBridge/DVDEncoderDefaults.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DVDUtils/StillEncoding/MpegSoftEnc.h"
#include "DVDUtils/StillEncoding/Rgb2Yuv.h"
#include "NorvSupport/NorvCore/NorvFileManager.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Pellador/ResourceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Removes a temporary file with its resource side file.
void RemoveTemporary(const QString& temporary)
{
    QFile::remove(temporary);
    QFile::remove(QAVVimoResourceSidePath(temporary));
}

// Moves a finished temporary file, and its resource side file when it has one, over the target
// (atomically on one volume); the temporary file is removed when that fails.
bool MoveIntoPlace(const QString& temporary, const QString& path)
{
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        RemoveTemporary(temporary);
        return false;
    }
    const QString side = QAVVimoResourceSidePath(temporary);
    const QString targetSide = QAVVimoResourceSidePath(path);
    if (QFileInfo::exists(side))
        std::rename(QFile::encodeName(side).constData(), QFile::encodeName(targetSide).constData());
    else
        QFile::remove(targetSide); // an earlier still's resources do not describe this one
    return true;
}

bool EmbedVersion()
{
    const auto defaults = DVDEncoderDefaults::encoderDefaults();
    return defaults && defaults->embedVersionInUserData();
}

} // namespace

void StillAssertionToLog(const char* function, const char* file, int line, const char* what)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, function, file, line, QStringLiteral("Assertion failed: %s"), what);
}

QString MpegStillEncoder::UniqueTemporaryPath(const QString& path, mode_t mode)
{
    QTemporaryFile file(QFileInfo(path).absolutePath() + QStringLiteral("/TempStill_XXXXXX.M2V"));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    // Made private (0600) for the name's sake; the still it becomes is a data file of mode less the
    // umask, read and written by its owner (the encoder writing it again keeps it no wider).
    const mode_t permissions = (mode & 0666 & ~static_cast<mode_t>(NorvFileManager::currentUmask())) | 0600;
    ::fchmod(file.handle(), permissions);
    return file.fileName();
}

EncodingParams MpegStillEncoder::StillEncodingParams(int32_t width, int32_t height, double frameRate, bool isNTSC,
                                                     bool is16x9)
{
    const bool highDefinition = width > 720 || frameRate > 30;
    EncodingParams params;
    params.isNTSC = isNTSC;
    params.isDropFrame = 0;
    params.is4x3 = !is16x9;
    params.bitRate = 7000000;
    params.fieldOrderMode = 2;
    params.reserved3 = 2;
    params.reserved4 = 4;
    params.startTimeCode = 0;
    params.isProgressive = 1; // one frame: the encoder's single progressive frame path
    params.singleFrameMaxBytes = highDefinition ? 300000 : 150000;
    params.appendOutput = 0;
    params.isVBR = 0;
    params.maxBitRate = 8000000;
    params.isTwoPass = 0;
    params.motionEstQuality = 1;
    params.gopType = 1;
    params.gopSize = 1;
    params.gopSpacing = 3;
    params.wantIndexInfo = 0;
    params.firstSegment = 0;
    params.width = uint32_t(std::max(width, 0));
    params.height = uint32_t(std::max(height, 0));
    params.frameRate = frameRate;
    return params;
}

void MpegStillEncoder::_CopyNSImageToYUVGWorld(const ImagePtr& image, std::vector<uint8_t>& world, int32_t width,
                                               int32_t height)
{
    const int rowBytes = width * 2;
    world.assign(size_t(rowBytes) * size_t(height), 0);
    CNSImage2RGBConverter converter(image);
    RGBImageInfo& info = converter.GetRGBImageInfo(uint32_t(width), uint32_t(height), 32, 0, 0, 0, 0);
    if (!info.pixels || world.empty())
        return;
    // The picture is in the display's gamma, which is video's (sRGB): it goes to Y'CbCr as it is, so
    // that the still looks on the disc as it looks in the program, in the coefficients the encoder
    // says the frame has (BT.709 past 720 columns).
    const int band = std::max(1, 8192 / (4 * width));
    for (int first = 0; first < height; first += band) {
        const int end = std::min(height, first + band);
        ARGBtoYUV422ForFrame(width, info.pixels, int(info.rowBytes), world.data(), rowBytes, width, first, end);
    }
}

int16_t MpegStillEncoder::stillEncoderGetFrameProc(uint32_t, YUVFrameWorld* world, void* reference)
{
    if (!world || !reference)
        return -50;
    *world = *static_cast<const YUVFrameWorld*>(reference);
    return 0;
}

int32_t MpegStillEncoder::doEncode(const ImagePtr& image, const QString& path, int32_t width, int32_t height,
                                   double frameRate, bool isNTSC, bool is16x9, bool, mode_t mode)
{
    if (path.isEmpty()) {
        StillAssertionToLog(__PRETTY_FUNCTION__, __FILE__, __LINE__, "path");
        return StillStatus::kGeneralErr;
    }
    if (width <= 0 || height <= 0)
        return StillStatus::kGeneralErr;
    std::vector<uint8_t> pixels;
    _CopyNSImageToYUVGWorld(image, pixels, width, height);
    YUVFrameWorld world;
    world.baseAddress = pixels.data();
    world.rowBytes = uint32_t(width) * 2;
    world.rows = uint32_t(height);

    // A name of its own per encode: two build threads may make stills in one folder at once.
    const QString temporary = UniqueTemporaryPath(path, mode);
    if (temporary.isEmpty())
        return StillStatus::kEofErr;
    EncodingParams params = StillEncodingParams(width, height, frameRate, isNTSC, is16x9);
    const int16_t status =
        MPEGEncodeFramesWithSize(params, temporary, 1, nullptr, &MpegStillEncoder::stillEncoderGetFrameProc, &world,
                                 uint32_t(width), uint32_t(height), 0, EmbedVersion());
    if (status != 0) {
        RemoveTemporary(temporary);
        return StillStatus::kEofErr;
    }
    return MoveIntoPlace(temporary, path) ? 0 : StillStatus::kEofErr;
}

int32_t MpegStillEncoder::doEncodeWithKolvarVariant(const ImagePtr& image, const QString& path, int32_t width,
                                                    int32_t height, bool isNTSC, bool is16x9, bool isPanScan,
                                                    int* encodesMade, uint64_t maxBytes)
{
    if (encodesMade)
        *encodesMade = 0;
    if (path.isEmpty()) {
        StillAssertionToLog(__PRETTY_FUNCTION__, __FILE__, __LINE__, "path");
        return StillStatus::kGeneralErr;
    }
    if (width <= 0 || height <= 0 || width % 16 || height % 16)
        return StillStatus::kGeneralErr;
    CNSImage2RGBConverter converter(image);
    RGBImageInfo& info = converter.GetRGBImageInfo(uint32_t(width), uint32_t(height), 32, 0, 0, 0, 0);
    if (!info.pixels) {
        StillAssertionToLog(__PRETTY_FUNCTION__, __FILE__, __LINE__, "pixels");
        return StillStatus::kGeneralErr;
    }
    CRgb2Yuv yuv(info.pixels, uint16_t(width), uint16_t(height), int16_t(info.bitsPerPixel));
    uint8_t *y = nullptr, *cb = nullptr, *cr = nullptr;
    // Without planes (no memory) the encoder must not run.
    if (!yuv.ConvertTo420YUV() || !yuv.GetYUVPointers(&y, &cb, &cr))
        return StillStatus::kGeneralErr;

    MPEG_SOFT_ENC_PARAM_STRUCT params;
    params.width = uint32_t(width);
    params.height = uint32_t(height);
    params.aspectRatioCode = is16x9 ? 3 : 2;
    params.frameRateCode = isNTSC ? 4 : 3;
    params.bitRate = 8000000.0;
    params.vbvBufferSize = 112;
    params.displayWidth = uint32_t(width);
    params.displayHeight = uint32_t(height);
    params.reserved = 1;
    params.videoFormat = isNTSC ? 2 : 1;
    params.profile = 4;
    params.y = y;
    params.cb = cb;
    params.cr = cr;
    if (isPanScan && is16x9) {
        params.aspectRatioCode = 2;
        params.displayWidth = uint32_t(width / 4) * 3;
    }

    const QString temporary = UniqueTemporaryPath(path);
    if (temporary.isEmpty())
        return StillStatus::kCompFileErr;
    for (int scale = 8; scale <= 30; scale += 2) {
        FILE* file = std::fopen(QFile::encodeName(temporary).constData(), "wb");
        if (!file) {
            QFile::remove(temporary);
            return StillStatus::kCompFileErr;
        }
        params.outputFile = file;
        bool written = false;
        {
            CMpegSoftEnc encoder(scale);
            encoder.SetEncParams(&params);
            written = encoder.I_FrameOnlyEncode();
        }
        written = std::fclose(file) == 0 && written;
        if (encodesMade)
            ++*encodesMade;
        if (!written) {
            QFile::remove(temporary);
            return StillStatus::kCompFileErr;
        }
        if (uint64_t(QFileInfo(temporary).size()) <= maxBytes)
            return MoveIntoPlace(temporary, path) ? 0 : StillStatus::kCompFileErr;
    }
    // Even the coarsest quantiser leaves the still too large: a failure of its own, and no file.
    QFile::remove(temporary);
    return StillStatus::kCompMenuStillErr;
}
