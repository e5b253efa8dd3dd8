// Variable-length coding of macroblocks and blocks, writing bits or only counting them.
#pragma once

#include "M2V/Bitstream.h"
#include "M2V/Quantizer.h"

namespace M2V {

class Picture;
class Macroblock;
struct MacroblockContext;
struct RunTable;
struct CoefficientCodeTable;

class MacroblockWriter {
public:
    virtual ~MacroblockWriter() {}
    // Codes one macroblock that is not skipped; returns the bits of its blocks.
    virtual int put_macroblock(MacroblockContext& context, const Macroblock& mb, const int16_t levels[6][64],
                               const BlockMask masks[6], int blockCount) = 0;
};

template <typename Mode> class VLC;

template <typename Mode> struct VLCOutput;
template <> struct VLCOutput<WriteBits> { using type = Bitstream<WriteBits>; };
template <> struct VLCOutput<CountBits> { using type = int; };

template <typename Mode> class VLC : public MacroblockWriter {
public:
    using Output = typename VLCOutput<Mode>::type;
    VLC(Output& output, const Picture& picture);
    ~VLC() override {}

    int put_macroblock(MacroblockContext& context, const Macroblock& mb, const int16_t levels[6][64],
                       const BlockMask masks[6], int blockCount) override;
    int put_intra_blocks(const int16_t levels[6][64], int blockCount, const BlockMask masks[6], int32_t dcPred[3]);
    int put_non_intra_blocks(const int16_t levels[6][64], int blockCount, const BlockMask masks[6], int cbp);

    int block_bits = 0;

private:
    template <typename Bits> [[gnu::always_inline]] int macroblockTo(Bits& out, MacroblockContext& context, const Macroblock& mb,
                                              const int16_t levels[6][64], const BlockMask masks[6], int blockCount);
    template <typename Bits> [[gnu::always_inline]] int intraBlocksTo(Bits& out, const int16_t levels[6][64], int blockCount,
                                               const BlockMask masks[6], int32_t dcPred[3]);
    template <typename Bits> [[gnu::always_inline]] int nonIntraBlocksTo(Bits& out, const int16_t levels[6][64], int blockCount,
                                                  const BlockMask masks[6], int cbp);
    template <typename F> int withBits(F&& code);
    // put_macroblock built for processors with lzcnt and BMI2 (the same codes).
#if defined(__x86_64__) || defined(__i386__)
    __attribute__((target("lzcnt,bmi,bmi2")))
#endif
    int putMacroblockWithBitInstructions(MacroblockContext& context, const Macroblock& mb, const int16_t levels[6][64],
                                         const BlockMask masks[6], int blockCount);

    Output* output;
    const Picture* picture;
    bool mpeg1;
    bool intraTable1;
    const RunTable* intra_run_tables;
    const CoefficientCodeTable* intra_codes;
    const CoefficientCodeTable* non_intra_codes;
    const RunTable* non_intra_run_tables;
    const uint8_t* scan;
    bool bitInstructions;
};

extern template class VLC<WriteBits>;
extern template class VLC<CountBits>;

} // namespace M2V
