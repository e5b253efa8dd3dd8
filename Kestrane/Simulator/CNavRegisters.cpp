#include "Simulator/CNavRegisters.h"

#include <cstring>

CNavRegisters::CNavRegisters()
{
    Reset();
}

CNavRegisters::~CNavRegisters() = default;

void CNavRegisters::ResetGPRMs()
{
    std::memset(mGPRM, 0, sizeof mGPRM);
    std::memset(mGPRMCounterMode, 0, sizeof mGPRMCounterMode);
}

void CNavRegisters::ResetSPRMs()
{
    std::memcpy(mSPRM, kInitialSPRMs, sizeof mSPRM);
}

void CNavRegisters::Reset()
{
    ResetGPRMs();
    ResetSPRMs();
    mLastItemID = 0;
    mLastTrackID = 0;
    mCurrentItemID = 0;
}

bool CNavRegisters::IsValidCell(VirtualRegID reg)
{
    const uint32_t width = VirtualRegWidth(reg);
    if (!IsValidGPRM(VirtualRegNumber(reg)) || width == 0)
        return false;
    return width >= 16 || VirtualRegPosition(reg) + width <= 32;
}

uint32_t CNavRegisters::GetGPRM(VirtualRegID reg) const
{
    if (!IsValidCell(reg))
        return 0;
    const uint32_t word = mGPRM[VirtualRegNumber(reg)];
    const uint32_t width = VirtualRegWidth(reg);
    if (width >= 16)
        return word;
    return (word >> VirtualRegPosition(reg)) & ((1u << width) - 1);
}

uint32_t CNavRegisters::SetGPRM(VirtualRegID reg, uint32_t value)
{
    if (!IsValidCell(reg))
        return GetGPRMWord(VirtualRegNumber(reg));
    uint32_t& word = mGPRM[VirtualRegNumber(reg)];
    const uint32_t width = VirtualRegWidth(reg);
    if (width >= 16) {
        word = value;
    } else {
        const uint32_t mask = (1u << width) - 1;
        const uint32_t position = VirtualRegPosition(reg);
        word = ((value & mask) << position) | (word & ~(mask << position));
    }
    return word;
}
