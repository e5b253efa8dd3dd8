#include "DataObjects/AVC/AVCAccessUnit.h"

int32_t AVCAccessUnit::frameTypeForAUType(uint8_t auType)
{
    switch (auType) {
    case 2: case 4: case 7: case 9:
        return 1;
    case 0: case 3: case 5: case 8:
        return 2;
    case 1: case 6:
        return 3;
    default:
        return 0;
    }
}

uint32_t AVCAccessUnit::genericUserData() const
{
    return uint32_t(_auDesc.isEOSFrame) | uint32_t(_auDesc.isGOVUStartableAU) << 8 | uint32_t(_auDesc.nal_ref_idc_value) << 16;
}
