// Texts the information panes show for sizes and audio attributes.
//
//   VEZIInspectorUtilities::formatSize(3500000000);         // "3.5 GB"
//   VEZIInspectorUtilities::formatByteCount(1234567);        // "1,234,567"
//   VEZIInspectorUtilities::stringForAudioCodingMode(16);   // "3/2"
// Both read the inspector's string table ("InfoPanes").
#pragma once

#include <QString>
#include <cstdint>

namespace VEZIInspectorUtilities {
// A byte count in decimal units (1 MB is 1,000,000 bytes, 1 GB 1,000 MB): from 1000 MB "GBSizeKey"
// with the gigabytes, from 1 MB "MBSizeKey" with the megabytes, below that "KBSizeKey" with the whole
// kilobytes, in the user's locale. The count is taken in single precision, so 999,999,999 bytes are
// already 1.0 GB.
QString formatSize(uint64_t bytes);
// A byte count with the thousands grouped ("1,234,567"; 0 is "0"), in the user's locale (English
// grouping when the locale is the plain C one).
QString formatByteCount(uint64_t bytes);
// The channel layout of an audio coding mode (0 to 18; 3, 4 and 6 are all two channels); empty for
// any other code.
QString stringForAudioCodingMode(int32_t mode);
} // namespace VEZIInspectorUtilities
