// Inputs for the multiplexer tests: video and audio assets with the attributes the multiplexer reads
// and nothing behind them, and a multiplexer whose angle 0 has its mux record (the byte clock).
#pragma once

#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "Muxer/DVDMuxer.h"

#include <memory>

namespace MuxerTest {

inline std::shared_ptr<DVDVideoAsset> makeVideo(double frameRate = 29.97, int32_t timeCodeFormat = 0,
                                                int32_t parseState = DVDAsset::ePARSESTATE_PARSED)
{
    auto asset = std::make_shared<DVDVideoAsset>();
    asset->setAssetType(DVDAsset::eASSETTYPE_VIDEO);
    asset->_setParsingState(parseState);
    _VideoAttributes attributes;
    attributes.type = 2;
    attributes.frameRate = frameRate;
    attributes.timeCodeFormat = timeCodeFormat;
    attributes.bitRate = 8000000;
    asset->getVideoSpec()->setAttributes(attributes);
    return asset;
}

inline std::shared_ptr<DVDAudioAsset> makeAudio(int32_t kind, uint64_t bitRate = 448000, uint32_t sampleRate = 48000)
{
    auto asset = std::make_shared<DVDAudioAsset>();
    asset->setAssetType(DVDAsset::eASSETTYPE_AUDIO);
    asset->_setParsingState(DVDAsset::ePARSESTATE_PARSED);
    _AudioAttributes attributes;
    attributes.type = kind;
    attributes.bitRate = bitRate;
    attributes.sampleRate = sampleRate;
    attributes.samplePerFrame = 1536;
    attributes.samplePerPESPacket = 2000;
    attributes.bytesPerFrame = 4;
    attributes.wordSwap = true;
    asset->getAudioSpec()->setAttributes(attributes);
    return asset;
}

} // namespace MuxerTest
