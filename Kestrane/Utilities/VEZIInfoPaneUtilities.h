// Texts the inspectors show for audio attributes.
//
//   VEZIInspectorUtilities::stringForAudioCodingMode(16);   // "3/2"
#pragma once

#include <QString>
#include <cstdint>

namespace VEZIInspectorUtilities {
// The name of an audio coding mode (1 mono ... 16 3/2, 19 to 24 PCM of 3 to 8 channels), from the
// table "PropertyInspector"; empty for a code without a name.
QString stringForAudioCodingMode(int32_t mode);
} // namespace VEZIInspectorUtilities
