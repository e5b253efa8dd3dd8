// TXTDT_MG, the text data of VIDEO_TS.IFO: per language, the disc's name and the names of its titles
// and chapters, for players that show them, plus the disc's web-link records. The manager holds one
// or two language units; a unit holds the disc-level items and one title unit per title; an item is a
// category, a code and an 8-bit text.
//
// Item texts are addressed with 16 bits from byte 204 of their language unit, so an item's text is
// limited to kMaxTextLength bytes and a language unit to kMaxUnitSize bytes: AddTextUnit refuses a
// longer text and PreCompile and WriteTo refuse a larger unit rather than write wrapped addresses.
#pragma once

#include "Compiler/CDVDClass.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTxtDtTextUnit : public CDVDClass {
public:
    // Categories and codes.
    static constexpr uint8_t kCategoryDisc = 1, kCategoryTitle = 2, kCategoryChapter = 4, kCategoryTag = 0x2E;
    static constexpr uint8_t kCodeName = 0x30, kCodeLink = 0xE0;
    static constexpr uint32_t kMaxTextLength = 1023;

    CTxtDtTextUnit(uint8_t category = 0, uint8_t code = 0) : mCategory(category), mCode(code) {}

    uint32_t WriteTo(CStdFile& file) override { return WriteText(file); }
    uint32_t Size() override { return TextSrpSize() + FullTextSize(); }

    void SetText(const char* text);
    void SetText(const std::string& text) { mText = std::make_unique<std::string>(text); }
    const std::string* Text() const { return mText.get(); }
    uint32_t WriteTxtSrp(CStdFile& file, uint16_t address) const;
    uint32_t WriteText(CStdFile& file) const;
    uint32_t TextSrpSize() const { return mGroupHeader ? 8 : 4; }
    uint32_t GetNumTextSrps() const { return mGroupHeader ? 2 : 1; }
    uint32_t FullTextSize() const { return mText ? uint32_t(mText->size()) + 1 : 0; }

    uint8_t mCategory;
    uint8_t mCode;
    bool mGroupHeader = true;

private:
    std::unique_ptr<std::string> mText;
};

class CTxtDtTitleUnit : public CDVDClass {
public:
    static constexpr uint32_t kTextTooLong = 0xC1030002u; // COMP_GENERAL_ERR

    uint32_t PreCompile() override;
    uint32_t Size() override { return TextSrpSize() + FullTextSize(); }
    uint32_t WriteTo(CStdFile& file) override { return WriteText(file); }

    // Appends an item with a copy of text; kTextTooLong (nothing added) for a text over 1023 bytes,
    // 8 when memory runs out.
    uint32_t AddTextUnit(uint8_t category, uint8_t code, const std::string& text);
    uint32_t SetNumTextUnits(uint16_t n);
    uint16_t GetNumTextUnits() const { return uint16_t(mItems.size()); }
    CTxtDtTextUnit* TextUnit(uint16_t i) { return i < mItems.size() ? mItems[i].get() : nullptr; }
    // Writes the items' pointers, their texts addressed from address on; address advances.
    uint32_t WriteTxtSrp(CStdFile& file, uint32_t& address) const;
    uint32_t WriteText(CStdFile& file) const;
    uint32_t TextSrpSize() const;
    uint32_t GetNumTextSrps() const;
    uint32_t FullTextSize() const;
    void FreeSpace() { mItems.clear(); }

private:
    std::vector<std::unique_ptr<CTxtDtTextUnit>> mItems;
};

class CTxtDtLu : public CDVDClass {
public:
    static constexpr uint32_t kHeaderSize = 208, kMaxTitles = 99;
    static constexpr uint32_t kAddressBase = 204;
    static constexpr uint32_t kMaxUnitSize = 0xFFFF;
    static constexpr uint32_t kUnitTooLarge = 0xC1030002u; // COMP_GENERAL_ERR

    uint32_t ReadFrom(CStdFile&) override { return 0; }
    uint32_t WriteTo(CStdFile& file) override;
    // kUnitTooLarge when the unit would reach 64 KiB.
    uint32_t PreCompile() override;
    uint32_t Size() override;

    uint32_t SetNumTitles(uint8_t n);
    uint8_t GetNumTitles() const { return uint8_t(mTitles.size()); }
    CTxtDtTitleUnit& DiscUnit() { return mDisc; }
    CTxtDtTitleUnit* TitleUnit(uint8_t t) { return t < mTitles.size() ? mTitles[t].get() : nullptr; }

    uint8_t mHeader[kHeaderSize] = {};

private:
    uint64_t FullSize() const;

    CTxtDtTitleUnit mDisc;
    std::vector<std::unique_ptr<CTxtDtTitleUnit>> mTitles;
};

class CTxtDtMg : public CDVDClass {
public:
    static constexpr uint32_t kHeaderSize = 20, kSearchPointerSize = 8;
    // The tag that begins the identifier and every web-link record.
    static constexpr const char* kTag = "VNTR";

    CTxtDtMg() : CTxtDtMg(kTag) {}

    uint32_t ReadFrom(CStdFile&) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    uint32_t SetNumLUs(uint8_t n);
    uint8_t GetNumLUs() const { return uint8_t(mUnits.size()); }
    void SetLUCode(uint8_t lu, char letter1, char letter2);
    void SetCharSet(uint8_t lu, uint8_t code);
    CTxtDtLu* LanguageUnit(uint8_t lu) { return lu < mUnits.size() ? mUnits[lu].get() : nullptr; }

    uint8_t mTxtDtMgi[kHeaderSize] = {};

protected:
    // The identifier is the 4-character tag and "_DATA" (the HD DVD table has a tag of its own).
    explicit CTxtDtMg(const char* tag);

private:
    std::vector<uint8_t> mSearchPointers;
    std::vector<std::unique_ptr<CTxtDtLu>> mUnits;
};
