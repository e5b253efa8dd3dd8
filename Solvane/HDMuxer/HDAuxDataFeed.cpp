#include "HDMuxer/HDAuxDataFeed.h"

#include "HDDVDMuxer/HDMuxerDefs.h"

int32_t CheckHDAuxDataFeed(const HDAUX_DATA_FEED_STRUCT* pStruct, EHDAuxDataKind kind, bool hdOutput)
{
    if (!pStruct) {
        HDMuxAssertText("pStruct");
        return INVALID_PARAMETER_ERR;
    }
    const uint32_t dataSize = pStruct->dataSize;
    bool fits = true;
    switch (kind) {
    case EHDAuxDataKind::PCI: {
        const uint32_t nPCIStructSize = hdOutput ? kHDPCIStructSize : kSDPCIStructSize;
        fits = dataSize == nPCIStructSize;
        if (!fits)
            HDMuxAssertText("pStruct->dataSize == nPCIStructSize");
        break;
    }
    case EHDAuxDataKind::GCI:
        fits = dataSize == kHDGCIStructSize;
        if (!fits)
            HDMuxAssertText("pStruct->dataSize == sizeof(HD_GCI_STRUCT)");
        break;
    case EHDAuxDataKind::Highlight:
        fits = dataSize == kHDHLIStructSize;
        if (!fits)
            HDMuxAssertText("pStruct->dataSize == sizeof(HD_HLI_STRUCT)");
        break;
    case EHDAuxDataKind::SubPicture:
    case EHDAuxDataKind::GraphicUnit:
        break;
    }
    if (!fits)
        return INVALID_PARAMETER_ERR;
    const uint8_t* data = pStruct->dataPtr;
    if (dataSize && !data) {
        HDMuxAssertText("pStruct->dataPtr");
        return INVALID_PARAMETER_ERR;
    }
    return 0;
}
