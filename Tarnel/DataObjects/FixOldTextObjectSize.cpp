#include "DataObjects/FixOldTextObjectSize.h"

bool FixOldTextObjectSize::_isOldVersion(float version) { return version <= 0.6f; }

int32_t FixOldTextObjectSize::correctionDeltaFor(const DVDTextboxAlignmentP& object, float version)
{
    return _isOldVersion(version) ? correctionDeltaFor(object, int32_t(100)) : 0;
}

int32_t FixOldTextObjectSize::correctionDeltaFor(const DVDTextboxAlignmentP& object, int32_t width)
{
    if (width == 8)
        return 0;
    const float d = float(8 - width) * 0.5f;
    switch (object.getTextboxAlignment()) {
    case 2: return int32_t(-d);
    case 3: return int32_t(d);
    default: return 0;
    }
}
