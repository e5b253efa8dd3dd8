// One-frame MPEG-2 still files from pictures: through the full encoder (the bridge's frames entry) or
// through the small I-frame encoder, retried with coarser quantisers until the file fits.
#pragma once

#include "DVDUtils/Compositing/ImageConverters.h"
#include "DVDUtils/EncodingBridge/MovieToYUV.h"

#include <QString>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace StillStatus {
constexpr int32_t kEofErr = int32_t(0xC1010001);                  // EOF_ERR
constexpr int32_t kCompFileErr = int32_t(0xC1030005);             // COMP_FILE_ERR
constexpr int32_t kCompMenuStillErr = int32_t(0xC103000E);        // COMP_MENU_STILL_ERR: a still that never fits
constexpr int32_t kCompNoEncodingDiskSpace = int32_t(0xC103002E); // COMP_NO_ENCODING_DISK_SPACE
constexpr int32_t kGeneralErr = int32_t(0xC10C0003);              // GENERAL_ERR
constexpr uint64_t kMinimumFreeBytes = 1000000;
constexpr uint64_t kIFrameStillMaxBytes = 0x3A000 - 1; // 237,567
} // namespace StillStatus

// Logs a failed assertion of the still code under the function's name; the caller carries on.
void StillAssertionToLog(const char* function, const char* file, int line, const char* what);

class MpegStillEncoder {
public:
    // The full encoder (frame rate, scan form and HD sizes honoured; isPanScan is not used). The still's
    // permissions are mode less the umask (the owner's reading and writing always): a still of a
    // user's picture passes the picture's derived mode, so that it is no more readable than it.
    static int32_t doEncode(const ImagePtr& image, const QString& path, int32_t width, int32_t height, double frameRate,
                            bool isNTSC, bool is16x9, bool isPanScan, mode_t mode = 0666);
    // The I-frame encoder, quantiser scale 8, 10, ... 30 until the file is at most 237,567 bytes.
    // quantisersTried (optional) receives the number of encodes made.
    static int32_t doEncodeWithKolvarVariant(const ImagePtr& image, const QString& path, int32_t width,
                                             int32_t height, bool isNTSC, bool is16x9, bool isPanScan,
                                             int* encodesMade = nullptr, uint64_t maxBytes = StillStatus::kIFrameStillMaxBytes);
    // Draws the image into '2vuy' rows of width × 2 bytes (gamma 1.8 to 2.2 on the way).
    static void _CopyNSImageToYUVGWorld(const ImagePtr& image, std::vector<uint8_t>& world, int32_t width,
                                        int32_t height);
    // Every frame request gets the same picture: the world passed as reference.
    static int16_t stillEncoderGetFrameProc(uint32_t frame, YUVFrameWorld* world, void* reference);

    // The settings the full encoder codes a still with.
    static struct EncodingParams StillEncodingParams(int32_t width, int32_t height, double frameRate, bool isNTSC,
                                                     bool is16x9);
    // A new empty file of a unique name in the folder of path, for the encode before it is renamed into place.
    // Its permissions are mode less the umask, with the owner's reading and writing.
    static QString UniqueTemporaryPath(const QString& path, mode_t mode = 0666);
};
