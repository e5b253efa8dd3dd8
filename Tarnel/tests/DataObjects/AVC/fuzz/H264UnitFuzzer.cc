// libFuzzer target for the H.264 unit parsers alone, many times faster than the movie fuzzer: the input
// is that fuzzer's (a flag byte, then an Annex B stream) and every unit goes to the parser the read
// stream gives its kind: an SPS to the rewrite (its result read and written again), a PPS to the copy,
// an SEI to the buffering-period reader and the read stream's own message walks (picture structure under
// the last SPS, timing messages), a slice to the slice-type reader; a picture-timing SEI is then generated
// for the last SPS. The flag byte's bits 3-4 choose the picture size the SPS rewrite is told.
#include "DataObjects/AVC/SEINALUnits.h"
#include "DataObjects/AVC/SPSNALUnit.h"
#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/BufferStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const int16_t kSizes[4][2] = {{1920, 1080}, {1280, 720}, {352, 240}, {720, 480}};
    AVCImageDescription image;
    image.width = kSizes[(data[0] >> 3) & 3][0];
    image.height = kSizes[(data[0] >> 3) & 3][1];
    const _SeqTimingInfo timing{27000000, NALUnit::numUnitsInTickFromFrameRate(30000.0 / 1001.0)};
    ++data, --size;
    std::vector<std::pair<size_t, size_t>> units;
    size_t start = SIZE_MAX;
    for (size_t i = 0; i + 3 <= size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (start != SIZE_MAX && i > start)
                units.emplace_back(start, i - start);
            start = i + 3;
            i += 2;
        }
    if (start != SIZE_MAX && start < size)
        units.emplace_back(start, size - start);

    std::shared_ptr<SPSNALUnit> sps;
    std::shared_ptr<SEIBufferingPeriodNALUnit> bufferingPeriod;
    _VimoVideoSampleInfo sample;
    for (const auto& [at, length] : units) {
        // A copy of its own, so that a read past the unit is a read past its block.
        std::vector<uint8_t> unit(data + at, data + at + length);
        const int32_t type = unit[0] & 0x1F;
        const uint8_t refIdc = uint8_t((unit[0] >> 5) & 3);
        if (type == kNALTypeSPS) {
            uint32_t made = 0;
            auto parsed = std::make_shared<SPSNALUnit>();
            if (parsed->init(made, 0, timing, unit.data(), uint16_t(std::min<size_t>(length, 0xFFFF)), image) == 0) {
                parsed->_verifyReadWrite();
                parsed->view();
                sps = parsed;
            }
            continue;
        }
        if (type == kNALTypePPS) {
            uint32_t made = 0;
            PPSNALUnit::createPPSNALU(made, sample, timing, unit.data(), uint16_t(std::min<size_t>(length, 0xFFFF)));
            continue;
        }
        auto buffer = std::make_shared<BufferStream>(unit.data(), int64_t(unit.size()));
        auto nal = NALUnit::initWithInputBitStream(std::make_shared<BitStream>(buffer));
        if (!nal)
            continue;
        nal->setLength(uint32_t(length));
        if (type == kNALTypeSEI) {
            bool isBufferingPeriod = false;
            uint32_t delay = 0, offset = 0;
            if (nal->parseNALUForBufSEIType(isBufferingPeriod, delay, offset) == 0 && isBufferingPeriod) {
                uint32_t made = 0;
                bufferingPeriod = SEIBufferingPeriodNALUnit::createSEIBufferingPeriodNALU(made, delay, offset);
                if (bufferingPeriod && sps)
                    bufferingPeriod->setSeqParameterSetID(sps->seqParameterSetID());
            }
            h264SEICarriesTimingMessage(unit.data(), uint32_t(length));
            if (sps)
                h264SEIPicStruct(unit.data(), uint32_t(length), sps->sourcePictureTiming());
        } else if (type == kNALTypeSliceNonIDR || type == kNALTypeSliceDataA || type == kNALTypeSliceIDR) {
            int32_t sliceType = -1;
            uint8_t ref = refIdc;
            nal->parseNALUForSliceType(sliceType, ref);
            ++sample.auID;
        }
    }
    if (sps) {
        uint32_t made = 0;
        _GOVUStartInfo govu;
        SEIPictureTimingNALUnit::createSEIPictureTimingNALU(made, sample, govu, true, sps, bufferingPeriod, uint8_t(data[0] % 9));
    }
    return 0;
}
