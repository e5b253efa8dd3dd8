#include "DVDUtils/RLEncoder/CHDSPUnit.h"
#include "DVDUtils/RLEncoder/BigEndianBytes.h"
#include "DVDUtils/RLEncoder/SPUnitParameters.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cstring>
#include <new>

// ---- CHDSP_DCCMD ----

int CHDSP_DCCMD::ParameterSize(tDCCmd code)
{
    switch (code) {
    case eCMD_FORCED_START:
    case eCMD_START:
    case eCMD_STOP:
    case eCMD_END: return 0;
    case eCMD_SET_COLOR:
    case eCMD_SET_CONTRAST: return 2;
    case eCMD_SET_AREA: return 6;
    case eCMD_SET_ADDRESS: return 4;
    case eCMD_SET_ADDRESS_HD: return 8;
    default: return -1;
    }
}

uint32_t CHDSP_DCCMD::SetCmd(tDCCmd code, const uint8_t* parameters)
{
    if (code == eCMD_CHANGE_COLOR_CONTRAST) {
        if (!parameters)
            return HDSPUnit::kSubPicErr;
        const uint32_t length = Get16(parameters);
        if (length < 2)
            return HDSPUnit::kSubPicErr;
        try {
            mData.assign(parameters + 2, parameters + length);
        } catch (const std::bad_alloc&) {
            return HDSPUnit::kOutOfMemory;
        }
        std::memset(mParameters, 0, sizeof mParameters);
        mParameters[0] = parameters[0];
        mParameters[1] = parameters[1];
        mCode = code;
        return 0;
    }
    const int count = ParameterSize(code);
    if (count < 0 || (count > 0 && !parameters))
        return HDSPUnit::kSubPicErr;
    mCode = code;
    mData.clear();
    std::memset(mParameters, 0, sizeof mParameters);
    if (count > 0)
        std::memcpy(mParameters, parameters, size_t(count));
    return 0;
}

uint32_t CHDSP_DCCMD::Size() const
{
    if (mCode == eCMD_CHANGE_COLOR_CONTRAST)
        return 3 + uint32_t(mData.size());
    return 1 + uint32_t(std::max(ParameterSize(mCode), 0));
}

uint32_t CHDSP_DCCMD::FillStruct(uint8_t* buffer, uint32_t position, int32_t) const
{
    uint8_t* out = buffer + position;
    out[0] = mCode;
    if (mCode == eCMD_CHANGE_COLOR_CONTRAST) {
        out[1] = mParameters[0];
        out[2] = mParameters[1];
        if (!mData.empty())
            std::memcpy(out + 3, mData.data(), mData.size());
    } else if (const int count = ParameterSize(mCode); count > 0) {
        std::memcpy(out + 1, mParameters, size_t(count));
    }
    return position + Size();
}

uint32_t CHDSP_DCCMD::WriteTo(CStdFile& file) const
{
    std::vector<uint8_t> bytes(Size());
    FillStruct(bytes.data(), 0);
    return uint32_t(file.Write(bytes.data(), uint32_t(bytes.size())));
}

// ---- CHDDCSQ ----

uint32_t CHDDCSQ::AddCmd(tDCCmd code, const uint8_t* parameters)
{
    try {
        if (mCommands.empty()) {
            CHDSP_DCCMD end;
            end.SetCmd(eCMD_END, nullptr);
            mCommands.push_back(end);
        }
        if (code == eCMD_END)
            return 0;
        if (mCommands.back().GetCmdType() != eCMD_END) {
            TSAssert(mCommands.back().GetCmdType() == eCMD_END);
            return HDSPUnit::kInvariantErr;
        }
        CHDSP_DCCMD command;
        if (const uint32_t status = command.SetCmd(code, parameters); status != 0)
            return status;
        mCommands.insert(mCommands.end() - 1, std::move(command));
    } catch (const std::bad_alloc&) {
        return HDSPUnit::kOutOfMemory;
    }
    return 0;
}

uint32_t CHDDCSQ::Size() const
{
    uint32_t size = 6;
    for (const CHDSP_DCCMD& command : mCommands)
        size += command.Size();
    return size;
}

uint32_t CHDDCSQ::FillStruct(uint8_t* buffer, uint32_t position, int32_t passOn) const
{
    Put16(buffer + position, mStartTime);
    Put32(buffer + position + 2, mNextAddress);
    position += 6;
    for (const CHDSP_DCCMD& command : mCommands)
        position = command.FillStruct(buffer, position, passOn);
    return position;
}

// ---- CHDChangeColorContrastCommand ----

uint8_t CHDChangeColorContrastCommand::AddLineControlInformation(uint16_t startLine, uint16_t endLine)
{
    try {
        HDSPLineControlInformation line;
        line.startLine = uint16_t(startLine & 0x7FF);
        line.endLine = uint16_t(endLine & 0x7FF);
        mLines.push_back(std::move(line));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return uint8_t(mLines.size());
}

uint8_t CHDChangeColorContrastCommand::AddPixelControlInformation(uint32_t lineIndex, uint16_t startPixel,
                                                                  BColorInfo colors)
{
    if (lineIndex >= mLines.size())
        return 0;
    HDSPLineControlInformation& line = mLines[lineIndex];
    try {
        line.pixels.push_back({uint16_t(startPixel & 0x3FF), colors});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    line.pixelCount = uint8_t((line.pixelCount + 1) & 15);
    return uint8_t(line.pixels.size());
}

uint8_t CHDChangeColorContrastCommand::GetPixelControlInformationCount(uint32_t lineIndex) const
{
    return lineIndex < mLines.size() ? uint8_t(mLines[lineIndex].pixels.size()) : 0;
}

uint32_t CHDChangeColorContrastCommand::Size() const
{
    uint32_t size = 6;
    for (const HDSPLineControlInformation& line : mLines)
        size += 4 + 6 * uint32_t(line.pixels.size());
    return size;
}

uint32_t CHDChangeColorContrastCommand::SetCmdData(uint8_t* out)
{
    Put16(out, Size());
    uint8_t* at = out + 2;
    for (const HDSPLineControlInformation& line : mLines) {
        Put16(at, line.startLine);
        Put16(at + 2, uint32_t(line.pixelCount) << 12 | line.endLine);
        at += 4;
        for (const HDSPPixelControlInformation& pixel : line.pixels) {
            Put16(at, pixel.startPixel);
            at[2] = uint8_t(pixel.colors);
            at[3] = uint8_t(pixel.colors >> 8);
            at[4] = uint8_t(pixel.colors >> 16);
            at[5] = uint8_t(pixel.colors >> 24);
            at += 6;
        }
    }
    const uint8_t end[4] = {0x0F, 0xFF, 0xFF, 0xFF};
    std::memcpy(at, end, 4);
    mLines.clear();
    return 1;
}

// ---- CHDSPUnit ----

CHDSPUnit::CHDSPUnit(uint8_t isNTSC) : mIsNTSC(isNTSC) {}

CHDSPUnit::~CHDSPUnit() = default;

uint32_t CHDSPUnit::SetPixelData(const void* data, uint32_t length)
{
    if (length > 0 && !data)
        return HDSPUnit::kSubPicErr; // nothing to copy: the disc would get undefined bytes
    try {
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (length == 0)
            mPixelData.clear();
        else
            mPixelData.assign(bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        mPixelData.clear();
        return HDSPUnit::kOutOfMemory;
    }
    return 0;
}

uint64_t CHDSPUnit::FrameToStartTime(uint32_t frame) const
{
    // One frame is 3003 (NTSC) or 3600 (PAL) ticks of 90 kHz; a start time counts 1024 ticks.
    return mIsNTSC ? uint64_t(frame) * 3003 >> 10 : uint64_t(frame) * 225 >> 6;
}

int32_t CHDSPUnit::FindSequenceIndex(uint16_t startTime, uint8_t create)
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

uint32_t CHDSPUnit::AddSequence(uint16_t startTime)
{
    auto at = std::find_if(mSequences.begin(), mSequences.end(),
                           [&](const CHDDCSQ& s) { return s.GetStartTime() >= startTime; });
    if (at != mSequences.end() && at->GetStartTime() == startTime)
        return 0;
    try {
        CHDDCSQ sequence(startTime);
        if (const uint32_t status = sequence.AddCmd(eCMD_END, nullptr); status != 0)
            return status;
        mSequences.insert(at, std::move(sequence));
    } catch (const std::bad_alloc&) {
        return HDSPUnit::kOutOfMemory;
    }
    return 0;
}

uint32_t CHDSPUnit::AddCmdAtFrame(uint32_t frame, tDCCmd code, const uint8_t* parameters)
{
    const uint64_t time = FrameToStartTime(frame);
    if (time > 0xFFFF)
        return HDSPUnit::kSubPicErr;
    const int32_t index = FindSequenceIndex(uint16_t(time), 1);
    if (index < 0) {
        TSAssert(index >= 0);
        return HDSPUnit::kOutOfMemory;
    }
    return mSequences[size_t(index)].AddCmd(code, parameters);
}

uint32_t CHDSPUnit::AddForcedStartCmd(uint32_t frame)
{
    return AddCmdAtFrame(frame, eCMD_FORCED_START, nullptr);
}

uint32_t CHDSPUnit::AddStartCmd(uint32_t frame)
{
    return AddCmdAtFrame(frame, eCMD_START, nullptr);
}

uint32_t CHDSPUnit::AddStopCmd(uint32_t frame)
{
    return AddCmdAtFrame(frame, eCMD_STOP, nullptr);
}

uint32_t CHDSPUnit::AddColorContrastCmd(uint32_t frame, BColorInfo colors)
{
    if (FrameToStartTime(frame) > 0xFFFF)
        return HDSPUnit::kSubPicErr;
    uint8_t color[2], contrast[2];
    SPUnitParameters::colorAndContrast(colors, color, contrast);
    if (const uint32_t status = AddCmdAtFrame(frame, eCMD_SET_COLOR, color); status != 0)
        return status;
    return AddCmdAtFrame(frame, eCMD_SET_CONTRAST, contrast);
}

uint32_t CHDSPUnit::AddSetAreaCmd(uint32_t frame, const _RECT& area)
{
    uint8_t parameters[6];
    if (!SPUnitParameters::area(area, parameters))
        return HDSPUnit::kSubPicErr;
    return AddCmdAtFrame(frame, eCMD_SET_AREA, parameters);
}

uint32_t CHDSPUnit::AddDisplayAddressCmd(uint32_t frame, uint32_t topFieldOffset, uint32_t bottomFieldOffset)
{
    // Addresses count from the unit's first byte: the header comes before the pixel data.
    if (uint64_t(std::max(topFieldOffset, bottomFieldOffset)) + HDSPUnit::kHeaderSize > UINT32_MAX)
        return HDSPUnit::kSubPicErr;
    uint8_t parameters[8];
    Put32(parameters, topFieldOffset + HDSPUnit::kHeaderSize);
    Put32(parameters + 4, bottomFieldOffset + HDSPUnit::kHeaderSize);
    return AddCmdAtFrame(frame, eCMD_SET_ADDRESS_HD, parameters);
}

uint32_t CHDSPUnit::AddChangeColorContrastCmd(uint32_t frame, CHDChangeColorContrastCommand& command)
{
    if (FrameToStartTime(frame) > 0xFFFF)
        return HDSPUnit::kSubPicErr;
    std::vector<uint8_t> area;
    try {
        area.resize(command.Size());
    } catch (const std::bad_alloc&) {
        return HDSPUnit::kOutOfMemory;
    }
    command.SetCmdData(area.data());
    return AddCmdAtFrame(frame, eCMD_CHANGE_COLOR_CONTRAST, area.data());
}

uint64_t CHDSPUnit::RawSize() const
{
    uint64_t size = HDSPUnit::kHeaderSize + uint64_t(mPixelData.size());
    for (const CHDDCSQ& sequence : mSequences)
        size += sequence.Size();
    return size + (size & 1);
}

uint32_t CHDSPUnit::Size() const
{
    return uint32_t(std::min<uint64_t>(RawSize(), UINT32_MAX));
}

uint32_t CHDSPUnit::PreCompile()
{
    if (RawSize() > UINT32_MAX - 1)
        return HDSPUnit::kSubPicErr;
    mDCSQTA = uint32_t(HDSPUnit::kHeaderSize + mPixelData.size());
    mUnitSize = Size();
    uint32_t address = mDCSQTA;
    for (size_t i = 0; i < mSequences.size(); ++i) {
        if (i + 1 < mSequences.size())
            address += mSequences[i].Size();
        mSequences[i].SetNextAddress(address);
    }
    return 0;
}

uint32_t CHDSPUnit::FillStruct(uint8_t* buffer, uint32_t offset)
{
    if (!buffer || PreCompile() != 0)
        return 0;
    uint8_t* out = buffer + offset;
    Put16(out, 0);
    Put32(out + 2, mUnitSize);
    Put32(out + 6, mDCSQTA);
    uint32_t at = HDSPUnit::kHeaderSize;
    if (!mPixelData.empty())
        std::memcpy(out + at, mPixelData.data(), mPixelData.size());
    at += uint32_t(mPixelData.size());
    for (const CHDDCSQ& sequence : mSequences)
        at = sequence.FillStruct(out, at);
    if (at & 1)
        out[at] = 0xFF;
    return offset + at;
}

std::vector<uint8_t> CHDSPUnit::Bytes()
{
    if (PreCompile() != 0)
        return {};
    std::vector<uint8_t> unit(Size());
    if (FillStruct(unit.data(), 0) == 0)
        return {};
    return unit;
}

uint32_t CHDSPUnit::ReadFrom(const uint8_t* data, size_t length, size_t* consumed)
{
    mPixelData.clear();
    mSequences.clear();
    mUnitSize = mDCSQTA = 0;
    if (consumed)
        *consumed = 0;
    if (!data || length < HDSPUnit::kHeaderSize)
        return HDSPUnit::kSubPicErr;
    const uint32_t unitSize = Get32(data + 2);
    const uint32_t table = Get32(data + 6);
    // A unit needs its header, pixel data and at least one sequence header inside its stated size,
    // and all of that inside the bytes given.
    if (unitSize > length || table <= HDSPUnit::kHeaderSize || uint64_t(table) + 6 > unitSize)
        return HDSPUnit::kSubPicErr;
    std::vector<CHDDCSQ> sequences;
    try {
        uint32_t position = table;
        for (;;) {
            if (uint64_t(position) + 6 > unitSize)
                return HDSPUnit::kSubPicErr;
            CHDDCSQ sequence(uint16_t(Get16(data + position)));
            const uint32_t next = Get32(data + position + 2);
            sequence.mNextAddress = next;
            uint32_t at = position + 6;
            for (bool ended = false; !ended;) {
                if (at >= unitSize)
                    return HDSPUnit::kSubPicErr;
                const auto code = tDCCmd(data[at]);
                CHDSP_DCCMD command;
                uint32_t size;
                if (code == eCMD_CHANGE_COLOR_CONTRAST) {
                    if (uint64_t(at) + 3 > unitSize)
                        return HDSPUnit::kSubPicErr;
                    size = 1 + Get16(data + at + 1);
                } else {
                    const int parameters = CHDSP_DCCMD::ParameterSize(code);
                    if (parameters < 0)
                        return HDSPUnit::kSubPicErr;
                    size = 1 + uint32_t(parameters);
                }
                if (uint64_t(at) + size > unitSize || command.SetCmd(code, data + at + 1) != 0)
                    return HDSPUnit::kSubPicErr;
                sequence.mCommands.push_back(std::move(command));
                ended = code == eCMD_END;
                at += size;
            }
            sequences.push_back(std::move(sequence));
            if (next == position)
                break;
            // The chain only moves forward, to a sequence after this one's commands.
            if (next < at)
                return HDSPUnit::kSubPicErr;
            position = next;
        }
        mPixelData.assign(data + HDSPUnit::kHeaderSize, data + table);
    } catch (const std::bad_alloc&) {
        return HDSPUnit::kOutOfMemory;
    }
    mSequences = std::move(sequences);
    mUnitSize = unitSize;
    mDCSQTA = table;
    if (consumed)
        *consumed = unitSize;
    return 0;
}

uint32_t CHDSPUnit::ReadFrom(CStdFile& file)
{
    uint8_t header[HDSPUnit::kHeaderSize];
    uint32_t got = 0;
    if (file.Read(header, sizeof header, &got) != 0 || got != sizeof header)
        return HDSPUnit::kSubPicErr;
    const uint32_t unitSize = Get32(header + 2);
    // The stated size must be in the file before anything that large is allocated.
    const uint64_t position = file.GetPos(), end = file.Size();
    if (unitSize < HDSPUnit::kHeaderSize || position > end || unitSize - HDSPUnit::kHeaderSize > end - position)
        return HDSPUnit::kSubPicErr;
    std::vector<uint8_t> unit;
    try {
        unit.resize(unitSize);
    } catch (const std::bad_alloc&) {
        return HDSPUnit::kOutOfMemory;
    }
    std::memcpy(unit.data(), header, sizeof header);
    const uint32_t rest = unitSize - uint32_t(sizeof header);
    if (rest > 0 && (file.Read(unit.data() + sizeof header, rest, &got) != 0 || got != rest))
        return HDSPUnit::kSubPicErr;
    return ReadFrom(unit.data(), unit.size());
}
