#include "DVDUtils/RLEncoder/CSPUnit.h"
#include "DVDUtils/RLEncoder/BigEndianBytes.h"
#include "DVDUtils/RLEncoder/SPUnitParameters.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cstring>
#include <new>

// ---- CSP_DCCMD ----

int CSP_DCCMD::ParameterSize(tDCCmd code)
{
    switch (code) {
    case eCMD_FSTA_DSP:
    case eCMD_STA_DSP:
    case eCMD_STP_DSP:
    case eCMD_END: return 0;
    case eCMD_SET_COLOR:
    case eCMD_SET_CONTR: return 2;
    case eCMD_SET_DAREA: return 6;
    case eCMD_SET_DSPXA: return 4;
    case eCMD_86: return 8;
    default: return -1;
    }
}

uint32_t CSP_DCCMD::SetCmd(tDCCmd code, const uint8_t* parameters)
{
    if (code == eCMD_CHG_COLCON) {
        if (!parameters)
            return SPUnit::kSubPicErr;
        uint16_t size = 0;
        std::memcpy(&size, parameters, 2);
        if (size < 2)
            return SPUnit::kSubPicErr;
        mData.assign(parameters + 2, parameters + size);
        mDataSize = size;
        mCode = code;
        return 0;
    }
    const int count = ParameterSize(code);
    if (count < 0 || (count > 0 && !parameters))
        return SPUnit::kSubPicErr;
    mCode = code;
    if (count > 0)
        std::memcpy(mParameters, parameters, size_t(count));
    return 0;
}

uint32_t CSP_DCCMD::Size() const
{
    if (mCode == eCMD_CHG_COLCON)
        return 1 + uint32_t(mDataSize);
    return 1 + uint32_t(std::max(ParameterSize(mCode), 0));
}

uint32_t CSP_DCCMD::Write(uint8_t* out) const
{
    out[0] = mCode;
    if (mCode == eCMD_CHG_COLCON) {
        Put16(out + 1, mDataSize);
        if (!mData.empty())
            std::memcpy(out + 3, mData.data(), mData.size());
    } else if (const int count = ParameterSize(mCode); count > 0) {
        std::memcpy(out + 1, mParameters, size_t(count));
    }
    return Size();
}

// ---- CDCSQ ----

uint32_t CDCSQ::AddCmd(tDCCmd code, const uint8_t* parameters)
{
    if (mCommands.empty()) {
        CSP_DCCMD end;
        end.SetCmd(eCMD_END, nullptr);
        mCommands.push_back(end);
    }
    if (code == eCMD_END)
        return 0;
    TSAssert(mCommands.back().GetCmdType() == eCMD_END);
    CSP_DCCMD command;
    if (const uint32_t status = command.SetCmd(code, parameters); status != 0)
        return status;
    mCommands.insert(mCommands.end() - 1, std::move(command));
    return 0;
}

uint32_t CDCSQ::Size() const
{
    uint32_t size = 4;
    for (const CSP_DCCMD& command : mCommands)
        size += command.Size();
    return size;
}

uint32_t CDCSQ::Write(uint8_t* out) const
{
    Put16(out, mStartTime);
    Put16(out + 2, mNextAddress);
    uint32_t at = 4;
    for (const CSP_DCCMD& command : mCommands)
        at += command.Write(out + at);
    return at;
}

// ---- CSPUnit ----

CSPUnit::CSPUnit(uint8_t isNTSC) : mIsNTSC(isNTSC) {}

CSPUnit::~CSPUnit() = default;

uint32_t CSPUnit::SetPixelData(const void* data, uint32_t length)
{
    if (length == 0 || !data) {
        mPixelData.clear();
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    mPixelData.assign(bytes, bytes + length);
    return 0;
}

uint64_t CSPUnit::FrameToStartTime(uint32_t frame) const
{
    // One frame is 3003 (NTSC) or 3600 (PAL) ticks of 90 kHz; a start time counts 1024 ticks.
    return mIsNTSC ? uint64_t(frame) * 3003 / 1024 : uint64_t(frame) * 225 / 64;
}

int32_t CSPUnit::FindSequenceIndex(uint16_t startTime, uint8_t create)
{
    for (size_t i = 0; i < mSequences.size(); ++i) {
        if (mSequences[i].GetStartTime() == startTime)
            return int32_t(i);
        if (mSequences[i].GetStartTime() > startTime)
            break;
    }
    if (!create || AddSequence(startTime) != 0)
        return -1;
    return FindSequenceIndex(startTime, 0);
}

uint32_t CSPUnit::AddSequence(uint16_t startTime)
{
    auto at = std::find_if(mSequences.begin(), mSequences.end(),
                           [&](const CDCSQ& s) { return s.GetStartTime() >= startTime; });
    if (at != mSequences.end() && at->GetStartTime() == startTime)
        return 0;
    try {
        CDCSQ sequence(startTime);
        sequence.AddCmd(eCMD_END, nullptr);
        mSequences.insert(at, std::move(sequence));
    } catch (const std::bad_alloc&) {
        return SPUnit::kOutOfMemory;
    }
    return 0;
}

uint32_t CSPUnit::AddCmdAtFrame(uint32_t frame, tDCCmd code, const uint8_t* parameters)
{
    const uint64_t time = FrameToStartTime(frame);
    if (time > 0xFFFF)
        return SPUnit::kSubPicErr;
    const int32_t index = FindSequenceIndex(uint16_t(time), 1);
    TSAssert(index >= 0);
    if (index < 0)
        return SPUnit::kOutOfMemory;
    return mSequences[size_t(index)].AddCmd(code, parameters);
}

uint32_t CSPUnit::AddForcedStartCmd(uint32_t frame)
{
    return AddCmdAtFrame(frame, eCMD_FSTA_DSP, nullptr);
}

uint32_t CSPUnit::AddStartCmd(uint32_t frame)
{
    return AddCmdAtFrame(frame, eCMD_STA_DSP, nullptr);
}

uint32_t CSPUnit::AddStopCmd(uint32_t frame)
{
    return AddCmdAtFrame(frame, eCMD_STP_DSP, nullptr);
}

uint32_t CSPUnit::AddColorContrastCmd(uint32_t frame, BColorInfo colors)
{
    if (FrameToStartTime(frame) > 0xFFFF)
        return SPUnit::kSubPicErr;
    uint8_t color[2], contrast[2];
    SPUnitParameters::colorAndContrast(colors, color, contrast);
    if (const uint32_t status = AddCmdAtFrame(frame, eCMD_SET_COLOR, color); status != 0)
        return status;
    return AddCmdAtFrame(frame, eCMD_SET_CONTR, contrast);
}

uint32_t CSPUnit::AddSetAreaCmd(uint32_t frame, const _RECT& area)
{
    uint8_t parameters[6];
    if (!SPUnitParameters::area(area, parameters))
        return SPUnit::kSubPicErr;
    return AddCmdAtFrame(frame, eCMD_SET_DAREA, parameters);
}

uint32_t CSPUnit::AddDisplayAddressCmd(uint32_t frame, uint16_t topFieldOffset, uint16_t bottomFieldOffset)
{
    // The unit's 4 header bytes come before the pixel data.
    uint8_t parameters[4];
    Put16(parameters, uint32_t(topFieldOffset) + 4);
    Put16(parameters + 2, uint32_t(bottomFieldOffset) + 4);
    return AddCmdAtFrame(frame, eCMD_SET_DSPXA, parameters);
}

uint32_t CSPUnit::Size() const
{
    uint64_t size = 4 + uint64_t(mPixelData.size());
    for (const CDCSQ& sequence : mSequences)
        size += sequence.Size();
    size += size & 1;
    return uint32_t(std::min<uint64_t>(size, UINT32_MAX));
}

uint32_t CSPUnit::PreCompile()
{
    const uint32_t size = Size();
    if (size > SPUnit::kMaxUnitSize)
        return SPUnit::kSubPicErr;
    mDCSQTA = uint16_t(4 + mPixelData.size());
    mSPDSZ = uint16_t(size);
    uint32_t offset = mDCSQTA;
    for (size_t i = 0; i < mSequences.size(); ++i) {
        if (i + 1 < mSequences.size())
            offset += mSequences[i].Size();
        mSequences[i].SetNextAddress(uint16_t(offset));
    }
    return 0;
}

uint32_t CSPUnit::FillStruct(uint8_t* buffer, uint32_t offset)
{
    if (!buffer || PreCompile() != 0)
        return 0;
    uint8_t* out = buffer + offset;
    Put16(out, mSPDSZ);
    Put16(out + 2, mDCSQTA);
    uint32_t at = 4;
    if (!mPixelData.empty())
        std::memcpy(out + at, mPixelData.data(), mPixelData.size());
    at += uint32_t(mPixelData.size());
    for (const CDCSQ& sequence : mSequences)
        at += sequence.Write(out + at);
    if (at & 1)
        out[at] = 0xFF;
    return offset + at;
}

std::vector<uint8_t> CSPUnit::Bytes()
{
    if (PreCompile() != 0)
        return {};
    std::vector<uint8_t> unit(Size());
    if (FillStruct(unit.data(), 0) == 0)
        return {};
    return unit;
}
