#include "Muxer/AudioGapList.h"

#include "DataObjects/DVDAsset.h"
#include "Muxer/MuxerAssert.h"

void ReadAudioThroughGapList(std::deque<OffsetSizePair*>& queue, DVDAsset* asset, uint64_t& srcPos,
                             uint8_t* destination, uint32_t count, bool allowEmpty, const char* sourceName)
{
    MuxerAssertOrThrow(asset && destination, sourceName);
    MuxerAssertOrThrow(queue.size(), sourceName);
    OffsetSizePair* pair = queue.front();
    const uint32_t nCurrAUSize = pair->size;
    MuxerAssertOrThrow(nCurrAUSize, sourceName);
    uint64_t nActualFileOffset = pair->offset;
    MuxerAssertOrThrow(nActualFileOffset >= srcPos, sourceName);

    const auto readExactly = [&](uint8_t* to, uint64_t at, uint32_t size) {
        uint64_t got = 0;
        if (size && (asset->read(to, size, at, &got) != 0 || got != size))
            throw CStdException(AUDIO_INPUTFILE_READ_ERR);
    };
    uint32_t left = count;
    while (left > queue.front()->size) {
        pair = queue.front();
        readExactly(destination, pair->offset, pair->size);
        left -= pair->size;
        destination += pair->size;
        const uint64_t nReadFileOffset = pair->offset + pair->size;
        delete pair;
        queue.pop_front();
        MuxerAssertOrThrow(queue.size(), sourceName);
        nActualFileOffset = queue.front()->offset;
        MuxerAssertOrThrow(nReadFileOffset <= nActualFileOffset, sourceName);
    }
    pair = queue.front();
    readExactly(destination, pair->offset, left);
    uint64_t position = pair->offset + left;
    if (left == pair->size) {
        delete pair;
        queue.pop_front();
        if (queue.empty()) {
            if (!allowEmpty)
                throw CStdException(AUDIO_INPUTFILE_READ_ERR);
        } else {
            position = queue.front()->offset;
        }
    } else {
        pair->offset += left;
        pair->size -= left;
    }
    srcPos = position;
}
