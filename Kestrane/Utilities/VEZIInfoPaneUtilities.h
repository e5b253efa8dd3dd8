// Texts the information panes show for sizes and audio attributes.
//
//   VEZIInspectorUtilities::formatSize(3500000000);         // "3.5 GB"
//   VEZIInspectorUtilities::stringForAudioCodingMode(16);   // "3/2"
#pragma once

#include <QString>
#include <cstdint>

namespace VEZIInspectorUtilities {
// A byte count in decimal units (1 MB is 1,000,000 bytes, 1 GB 1,000 MB): from 1000 MB "GBSizeKey"
// with the gigabytes, from 1 MB "MBSizeKey" with the megabytes, below that "KBSizeKey" with the whole
// kilobytes. The count is taken in single precision, so 999,999,999 bytes are already 1.0 GB.
QString formatSize(uint64_t bytes);
// The name of an audio coding mode (1 mono ... 16 3/2, 19 to 24 PCM of 3 to 8 channels); empty for
// a code without a name.
QString stringForAudioCodingMode(int32_t mode);
} // namespace VEZIInspectorUtilities
