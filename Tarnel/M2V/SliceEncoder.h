// Codes a band of macroblock rows of one picture, one slice per row.
#pragma once

#include "M2V/Bitstream.h"

#include <memory>

namespace M2V {

class Picture;
class PictureEncoder;
class Quantizer;
class RateControl;

class SliceEncoder {
public:
    struct Results {
        int sumQuant = 0;
        int coefficientBits = 0;
        int complexity = 0;
        int overheadBits = 0;
        int fieldMotionMacroblocks = 0; // macroblocks coded with field prediction
        int intraMacroblocks = 0;
        int skippedMacroblocks = 0;
        int codedMacroblocks = 0;    // macroblocks with coded blocks (intra ones included)
        int fieldDctMacroblocks = 0; // of those, the ones coded with field DCT
    };
    struct Job {
        Picture* picture = nullptr;
        const Quantizer* quantizer = nullptr;
        RateControl* rateControl = nullptr;
        Bitstream<WriteBits>* bitstream = nullptr;
        int firstRow = 0;
        int rowCount = 0;
        Results results;
        // Set for work other than coding a band: task(taskContext, firstRow) runs instead.
        void (*task)(void* context, int k) = nullptr;
        void* taskContext = nullptr;
    };
    struct Factory {
        static SliceEncoder* create(const PictureEncoder& owner);
        static void destroy(SliceEncoder* encoder);
    };

    explicit SliceEncoder(const PictureEncoder& owner);
    ~SliceEncoder();

    void runJob(Job* job);

private:
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
    const PictureEncoder& owner_;
};

} // namespace M2V
