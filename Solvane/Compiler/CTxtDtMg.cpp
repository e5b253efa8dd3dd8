#include "Compiler/CTxtDtMg.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <cstring>
#include <new>

namespace {
constexpr uint8_t kTextEnd = 0x09;
} // namespace

// ---- Items ----

void CTxtDtTextUnit::SetText(const char* text)
{
    if (text)
        mText = std::make_unique<std::string>(text);
    else
        mText.reset();
}

uint32_t CTxtDtTextUnit::WriteTxtSrp(CStdFile& file, uint16_t address) const
{
    if (mGroupHeader) {
        const uint8_t header[4] = {mCategory, 0, 0, 0};
        if (const uint32_t result = WriteBytes(file, header, 4))
            return result;
    }
    const uint8_t pointer[4] = {mCode, 0, uint8_t(address >> 8), uint8_t(address)};
    return WriteBytes(file, pointer, 4);
}

uint32_t CTxtDtTextUnit::WriteText(CStdFile& file) const
{
    if (!mText)
        return 0;
    if (!mText->empty())
        if (const uint32_t result = WriteBytes(file, mText->data(), uint32_t(mText->size())))
            return result;
    return WriteBytes(file, &kTextEnd, 1);
}

// ---- Title units ----

uint32_t CTxtDtTitleUnit::AddTextUnit(uint8_t category, uint8_t code, const std::string& text)
{
    if (text.size() > CTxtDtTextUnit::kMaxTextLength)
        return kTextTooLong;
    try {
        auto item = std::make_unique<CTxtDtTextUnit>(category, code);
        item->SetText(text);
        mItems.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return 0;
}

uint32_t CTxtDtTitleUnit::SetNumTextUnits(uint16_t n)
{
    try {
        mItems.clear();
        for (uint16_t i = 0; i < n; ++i)
            mItems.push_back(std::make_unique<CTxtDtTextUnit>());
    } catch (const std::bad_alloc&) {
        mItems.clear();
        return kOutOfMemory;
    }
    return 0;
}

uint32_t CTxtDtTitleUnit::PreCompile()
{
    const CTxtDtTextUnit* previous = nullptr;
    for (const auto& item : mItems) {
        item->mGroupHeader = !previous || item->mCategory != previous->mCategory ||
                             (previous->mCode >= 0x30 && previous->mCode <= 0x37);
        previous = item.get();
    }
    return 0;
}

uint32_t CTxtDtTitleUnit::WriteTxtSrp(CStdFile& file, uint32_t& address) const
{
    for (const auto& item : mItems) {
        if (const uint32_t result = item->WriteTxtSrp(file, uint16_t(address)))
            return result;
        address += item->FullTextSize();
    }
    return 0;
}

uint32_t CTxtDtTitleUnit::WriteText(CStdFile& file) const
{
    for (const auto& item : mItems)
        if (const uint32_t result = item->WriteText(file))
            return result;
    return 0;
}

uint32_t CTxtDtTitleUnit::TextSrpSize() const
{
    uint32_t size = 0;
    for (const auto& item : mItems)
        size += item->TextSrpSize();
    return size;
}

uint32_t CTxtDtTitleUnit::GetNumTextSrps() const
{
    uint32_t count = 0;
    for (const auto& item : mItems)
        count += item->GetNumTextSrps();
    return count;
}

uint32_t CTxtDtTitleUnit::FullTextSize() const
{
    uint32_t size = 0;
    for (const auto& item : mItems)
        size += item->FullTextSize();
    return size;
}

// ---- Language units ----

uint32_t CTxtDtLu::SetNumTitles(uint8_t n)
{
    TSAssert(n <= kMaxTitles && "n<=99");
    mTitles.clear();
    std::memset(mHeader + 6, 0, 2 * kMaxTitles);
    try {
        for (uint8_t t = 0; t < n && t < kMaxTitles; ++t)
            mTitles.push_back(std::make_unique<CTxtDtTitleUnit>());
    } catch (const std::bad_alloc&) {
        mTitles.clear();
        return kOutOfMemory;
    }
    return 0;
}

uint64_t CTxtDtLu::FullSize() const
{
    uint64_t size = kHeaderSize + uint64_t(mDisc.TextSrpSize()) + mDisc.FullTextSize();
    for (const auto& title : mTitles)
        size += uint64_t(title->TextSrpSize()) + title->FullTextSize();
    return size;
}

uint32_t CTxtDtLu::PreCompile()
{
    mDisc.PreCompile();
    for (const auto& title : mTitles)
        title->PreCompile();
    const uint64_t size = FullSize();
    if (size > kMaxUnitSize)
        return kUnitTooLarge;

    IfoBytes::Put16(mHeader + 4, uint16_t(kHeaderSize));
    std::memset(mHeader + 6, 0, 2 * kMaxTitles);
    uint32_t offset = kHeaderSize + mDisc.TextSrpSize();
    uint32_t pointers = mDisc.GetNumTextSrps();
    for (size_t t = 0; t < mTitles.size(); ++t) {
        IfoBytes::Put16(mHeader + 6 + 2 * t, uint16_t(offset));
        offset += mTitles[t]->TextSrpSize();
        pointers += mTitles[t]->GetNumTextSrps();
    }
    IfoBytes::Put16(mHeader + kAddressBase, uint16_t(pointers));
    IfoBytes::Put16(mHeader + 2, uint16_t(size - 1));
    return 0;
}

uint32_t CTxtDtLu::Size()
{
    return uint32_t(std::min<uint64_t>(FullSize(), UINT32_MAX));
}

uint32_t CTxtDtLu::WriteTo(CStdFile& file)
{
    // Wrapped 16-bit addresses would point players at the wrong texts: such a unit is never written.
    if (FullSize() > kMaxUnitSize)
        return kUnitTooLarge;
    if (const uint32_t result = WriteBytes(file, mHeader, kHeaderSize))
        return result;
    uint32_t pointersEnd = kHeaderSize + mDisc.TextSrpSize();
    for (const auto& title : mTitles)
        pointersEnd += title->TextSrpSize();
    uint32_t address = pointersEnd - kAddressBase;
    if (const uint32_t result = mDisc.WriteTxtSrp(file, address))
        return result;
    for (const auto& title : mTitles)
        if (const uint32_t result = title->WriteTxtSrp(file, address))
            return result;
    if (const uint32_t result = mDisc.WriteText(file))
        return result;
    for (const auto& title : mTitles)
        if (const uint32_t result = title->WriteText(file))
            return result;
    return 0;
}

// ---- Manager ----

CTxtDtMg::CTxtDtMg(const char* tag)
{
    std::memcpy(mTxtDtMgi, tag, 4);
    std::memcpy(mTxtDtMgi + 4, "_DATA", 5);
}

uint32_t CTxtDtMg::SetNumLUs(uint8_t n)
{
    mUnits.clear();
    mSearchPointers.assign(size_t(n) * kSearchPointerSize, 0);
    try {
        for (uint8_t i = 0; i < n; ++i)
            mUnits.push_back(std::make_unique<CTxtDtLu>());
    } catch (const std::bad_alloc&) {
        mUnits.clear();
        mSearchPointers.clear();
        return kOutOfMemory;
    }
    IfoBytes::Put16(mTxtDtMgi + 14, n);
    return 0;
}

void CTxtDtMg::SetLUCode(uint8_t lu, char letter1, char letter2)
{
    TSAssert(lu < mUnits.size() && "lu<numLUs");
    if (lu >= mUnits.size())
        return;
    mSearchPointers[lu * kSearchPointerSize] = uint8_t(letter1);
    mSearchPointers[lu * kSearchPointerSize + 1] = uint8_t(letter2);
}

void CTxtDtMg::SetCharSet(uint8_t lu, uint8_t code)
{
    TSAssert(lu < mUnits.size() && "lu<numLUs");
    if (lu < mUnits.size())
        mSearchPointers[lu * kSearchPointerSize + 3] = code;
}

uint32_t CTxtDtMg::PreCompile()
{
    uint32_t status = 0;
    uint64_t offset = kHeaderSize + kSearchPointerSize * uint64_t(mUnits.size());
    for (size_t i = 0; i < mUnits.size(); ++i) {
        if (const uint32_t result = mUnits[i]->PreCompile(); result && !status)
            status = result;
        IfoBytes::Put32(&mSearchPointers[i * kSearchPointerSize + 4], uint32_t(offset));
        offset += mUnits[i]->Size();
    }
    IfoBytes::Put16(mTxtDtMgi + 14, uint16_t(mUnits.size()));
    IfoBytes::Put32(mTxtDtMgi + 16, uint32_t(offset - 1));
    return status;
}

uint32_t CTxtDtMg::Size()
{
    if (mUnits.empty())
        return 0;
    uint64_t size = kHeaderSize + kSearchPointerSize * uint64_t(mUnits.size());
    for (const auto& unit : mUnits)
        size += unit->Size();
    return RoundRlbn(uint32_t(std::min<uint64_t>(size, UINT32_MAX - kSectorSize)));
}

uint32_t CTxtDtMg::WriteTo(CStdFile& file)
{
    if (mUnits.empty())
        return 0;
    // A unit that cannot be written whole keeps the whole table out of the file.
    for (const auto& unit : mUnits)
        if (unit->Size() > CTxtDtLu::kMaxUnitSize)
            return CTxtDtLu::kUnitTooLarge;
    if (const uint32_t result = WriteBytes(file, mTxtDtMgi, kHeaderSize))
        return result;
    if (const uint32_t result = WriteBytes(file, mSearchPointers.data(), uint32_t(mSearchPointers.size())))
        return result;
    for (const auto& unit : mUnits)
        if (const uint32_t result = unit->WriteTo(file))
            return result;
    return WriteFillRlbn(file);
}

uint32_t CTxtDtMg::ReadFrom(CStdFile&)
{
    // Text data is written, never read back by the compile.
    return 0;
}
