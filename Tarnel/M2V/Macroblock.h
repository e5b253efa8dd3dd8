// The working record of the macroblock being coded: prediction, residual, coding and reconstruction.
#pragma once

#include "M2V/EncoderParams.h"
#include "M2V/MotionVectors.h"
#include "M2V/Picture.h"
#include "M2V/Quantizer.h"

#include <cstdint>

namespace M2V {

class Picture;
class MacroblockWriter;

// The weight of a bit against squared error in the rate-distortion optimised quantisation of a
// macroblock at quantiser scale quant; 0 where the plain quantiser serves.
int trellis_lambda(const Picture& picture, int quant);
// The picture's weight for the rate-distortion quantiser of its every macroblock, or 0 (each macroblock's own).
int masked_trellis_lambda(RateControlMode mode, unsigned featureFlags, int pictureLambda);

// Macroblock type flags.
constexpr int kMBIntra = 0x01, kMBPattern = 0x02, kMBBackward = 0x04, kMBForward = 0x08, kMBQuant = 0x10,
              kMBSkipped = 0x20, kMBFieldMotion = 0x80;

struct MacroblockContext {
    int32_t quant = 0;
    int32_t prev_mb_type = 0;
    int32_t dc_pred[3] = {0, 0, 0};
    int32_t pmv[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t address_increment = 1;

    void beginSlice(int q)
    {
        *this = MacroblockContext{};
        quant = q;
    }
};

class Macroblock {
public:
    int mb_type = 0;
    int dct_type = 0;
    int quant = 0;
    int cbp = 0;
    FrameMVInfo* fwd_frame_mv = nullptr;
    FrameMVInfo* bwd_frame_mv = nullptr;
    FieldMVInfo* fwd_field_mv = nullptr;
    FieldMVInfo* bwd_field_mv = nullptr;
    alignas(16) uint8_t predictors[4][384];
    bool skip_available = false;
    const uint8_t* skip_prediction_fwd = nullptr;
    const uint8_t* skip_prediction_bwd = nullptr;
    const Picture* picture = nullptr;
    alignas(16) int16_t residual[6][64];
    unsigned residual_key = ~0u;
    // A close second choice of the fast decision (-1: none), which the rate-distortion step then prices
    // against the first.
    int alt_type = -1;
    int alt_dct = 0;

    // Pixel operations (picture-pitch pointers use the picture's line pitch).
    void get_intra_mb(const uint8_t* source, int16_t blocks[6][64], int dctType) const;
    void sub_prediction(const uint8_t* source, const uint8_t* prediction, int predictionPitch, int16_t blocks[6][64], int dctType) const;
    void sub_b_predictor(const uint8_t* source, const uint8_t* a, const uint8_t* b, int16_t blocks[6][64], int dctType) const;
    void put_intra_mb(const int16_t blocks[6][64], uint8_t* destination, int dctType) const;
    void add_prediction(const int16_t blocks[6][64], const uint8_t* prediction, int predictionPitch, uint8_t* destination, int dctType) const;
    void add_b_predictor(const int16_t blocks[6][64], const uint8_t* a, const uint8_t* b, uint8_t* destination, int dctType) const;
    void copy_prediction(const uint8_t* prediction, int predictionPitch, uint8_t* destination) const;
    void copy_b_predictor(const uint8_t* a, const uint8_t* b, uint8_t* destination) const;

    void compute_residual(const uint8_t* source, int16_t blocks[6][64]);
    // Codes the macroblock through writer and, given a destination, reconstructs it there. A trial of the
    // rate-distortion decision passes the counter behind writer as countedBits: when it holds bitLimit bits
    // or more after the macroblock's codes, the reconstruction is left out (the trial cannot win) and encode
    // returns false.
    bool encode(const Quantizer& quantizer, MacroblockContext& context, const uint8_t* source, MacroblockWriter& writer,
                uint8_t* reconstruction, const int* countedBits = nullptr, int bitLimit = 0);
    // masks: the blocks' non-zero levels (BlockMask::bits()); blocks with a DC level alone skip the inverse
    // quantiser and transform.
    void reconstruct(int16_t levels[6][64], const BlockMask masks[6], const Quantizer& quantizer, uint8_t* destination) const;
    void reconstruct_skipped(const MacroblockContext& context, uint8_t* destination) const;
    bool check_for_skip(const MacroblockContext& context) const;

    // Chooses the prediction mode and DCT type (fast decision from the statistics and the motion search
    // costs). average is a 384-byte scratch buffer; fieldMotion tells whether field vectors were searched.
    void decide(const MacroblockContext& context, const uint8_t* source, const struct MacroblockStats& stats,
                uint8_t* average, bool fieldMotion);

    // Rate-distortion refinement of the decision, run when the picture's rate-distortion flags ask for it
    // (wantsRdopt): codes each candidate mode with a bit counter into scratch (picture pitch, 24 lines of
    // one macroblock) and keeps the lowest distortion + lambda x bits. intraDct is the DCT type the
    // statistics prefer. The context is unchanged on return.
    void rdopt(const Quantizer& quantizer, const MacroblockContext& context, const uint8_t* source, uint8_t* scratch,
               int intraDct, bool fieldMotion);
    // Distortion estimate of the current mode from the luma blocks' quantisation error; leaves the bits in
    // the counter's output. Stops early (no bits) once the distortion exceeds bestCost.
    int64_t estimate_rd(const Quantizer& quantizer, MacroblockContext& context, const uint8_t* source,
                        MacroblockWriter& counter, int64_t bestCost);
    // Squared error of the prediction a skipped macroblock would get.
    int64_t estimate_skip_distortion(const MacroblockContext& context, const uint8_t* source) const;
    static bool wantsRdopt(unsigned rdFlags) { return rdFlags & (kRDDct | kRDQuant | kRDFullSearch); }
    static constexpr unsigned kRDEstimate = 1u << 25, kRDDct = 1u << 26, kRDQuant = 1u << 27, kRDFullSearch = 1u << 28;

    // The prediction of the current non-intra mode: one or two 384-byte buffers (pitch 16), or the
    // co-located reference macroblock (picture pitch).
    struct Prediction {
        const uint8_t* a = nullptr;
        const uint8_t* b = nullptr;
        int pitch = 16;
    };
    Prediction prediction() const;

    int pitch() const { return 16 * picture->mbWidth; }
};

} // namespace M2V
