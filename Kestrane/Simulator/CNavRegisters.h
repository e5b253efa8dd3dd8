// CNavRegisters: the register file of the simulated player: the 24 system parameter registers
// (SPRM 0-23), the author's general registers (GPRM 0-9, each a 32-bit word of which scripts use the
// low 16 bits) with their counter modes, and the three object ids a script's "Special" operand
// reads. Cells of a general register are addressed by a VirtualRegID (register, width, bit
// position).
//
//   CNavRegisters regs;
//   regs.SetGPRM(MakeVirtualRegIDFromParts(0, 4, 4), 0x1F); // only the cell's 4 bits change
//   const uint32_t v = regs.GetGPRM(MakeVirtualRegIDFromParts(0, 4, 4));
//
// Register and SPRM numbers come from project data: every access is range-checked, and a cell of
// width 0 (no register chosen) reads 0 and is never written. Plain class, main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "DataObjects/adapter/CAbstractScriptCmd.h"

#include <cstdint>

class CNavRegisters {
public:
    static constexpr uint32_t kNumSPRMs = 24;
    static constexpr uint32_t kNumGPRMs = 10;
    // The project's register set has 8 registers; the counter update visits only those.
    static constexpr uint32_t kNumCountedGPRMs = 8;

    CNavRegisters();
    virtual ~CNavRegisters();

    void ResetGPRMs();
    void ResetSPRMs();
    void Reset();

    // The cell's value; the whole word for a width of 16 or more. 0 for a cell outside the file.
    uint32_t GetGPRM(VirtualRegID reg) const;
    // Stores the value cut to the cell's width, the other bits unchanged; answers the register word.
    // A cell outside the file or of width 0 changes nothing.
    uint32_t SetGPRM(VirtualRegID reg, uint32_t value);
    // Whether the cell lies inside the file: a register 0-9 whose width is not 0 and whose bits fit
    // the 32-bit word.
    static bool IsValidCell(VirtualRegID reg);

    static bool IsValidSPRM(uint32_t n) { return n < kNumSPRMs; }
    static bool IsValidGPRM(uint32_t n) { return n < kNumGPRMs; }
    uint16_t GetSPRMValue(uint32_t n) const { return IsValidSPRM(n) ? mSPRM[n] : 0; }
    void SetSPRMValueRaw(uint32_t n, uint16_t value)
    {
        if (IsValidSPRM(n))
            mSPRM[n] = value;
    }
    uint32_t GetGPRMWord(uint32_t n) const { return IsValidGPRM(n) ? mGPRM[n] : 0; }
    void SetGPRMWord(uint32_t n, uint32_t word)
    {
        if (IsValidGPRM(n))
            mGPRM[n] = word;
    }
    uint8_t GetCounterMode(uint32_t n) const { return IsValidGPRM(n) ? mGPRMCounterMode[n] : 0; }
    void SetCounterMode(uint32_t n, uint8_t mode)
    {
        if (IsValidGPRM(n))
            mGPRMCounterMode[n] = mode;
    }

    static constexpr uint16_t kInitialSPRMs[kNumSPRMs] = {0, 15,     62, 1, 1, 1, 0, 1, 1, 0, 0, 0,
                                                          0xFFFF, 15, 0, 0x7000, 0xFFFF, 0, 0xFFFF, 0, 1, 0, 0, 0};

    uint16_t mSPRM[kNumSPRMs];
    uint32_t mGPRM[kNumGPRMs];
    uint8_t mGPRMCounterMode[kNumGPRMs];
    DVDOID mLastItemID = 0;
    DVDOID mLastTrackID = 0;
    DVDOID mCurrentItemID = 0;
};
