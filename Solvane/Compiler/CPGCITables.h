// The PGC information tables: VTS_PGCIT (the title domain's PGCs of a title set) and the menu PGCI
// unit tables VMGM_PGCI_UT and VTSM_PGCI_UT, one language unit per menu language, each unit a PGCIT
// of that language's menu PGCs.
//
//     CVtsmPgciUT& menus = vtsi.menuPGCIs();
//     menus.SetNumLUs(2);
//     menus.SetLUCode(0, 'e', 'n');
//     menus.SetNumPGCs(0, 3, 0, 0);          // three PGCs, the first the root menu
//     menus.GetPGCI(0, 1)->InstallVTSMButtonPGC(...);
//
// Unit and PGC numbers out of range are refused (nothing written, null PGC); they are callers'
// faults, never data.
#pragma once

#include "Compiler/CDVDClass.h"
#include "Compiler/CPGCI.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// How a PGCIT lays out its search pointers and what it holds: the pointer size (the PGC's offset in
// its last 4 bytes), the first two bytes of the entry PGC's pointer and of every other one, whether
// the table is padded to whole sectors, and the program chain class (DVD-Video or HD DVD).
struct PgcitLayout {
    uint8_t srpSize;
    uint8_t entryCategory[2];
    uint8_t otherCategory[2];
    bool padded;
    std::unique_ptr<CDVDClass> (*newPGC)();
};

// One PGCIT: the header (count, end address), the search pointers and the PGCs.
class CPgcitBase : public CDVDClass {
public:
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr uint32_t kSrpSize = 8; // the DVD-Video pointer

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    // Replaces the PGCs by count fresh ones; the entry PGC gets the entry category. False (nothing
    // changed) when the entry is not below the count.
    bool SetNumPGCs(uint16_t count, uint16_t entryPGC, uint16_t parentalMask);
    uint16_t GetNumPGCs() const { return IfoBytes::Get16(mHeader); }
    uint32_t EndAddress() const { return IfoBytes::Get32(mHeader + 4); }
    CPGCI* GetPGCI(uint16_t index) { return static_cast<CPGCI*>(PGC(index)); }
    // The search pointer of a PGC (category bytes, parental mask, start address), null out of range.
    uint8_t* SearchPointer(uint16_t index)
    {
        return index < GetNumPGCs() ? mSrp.data() + size_t(mLayout.srpSize) * index : nullptr;
    }

protected:
    CPgcitBase(uint8_t entryCategory, uint8_t otherCategory, bool padded);
    explicit CPgcitBase(const PgcitLayout& layout) : mLayout(layout) {}
    uint32_t ContentSize();
    CDVDClass* PGC(uint16_t index) { return index < mPGCs.size() ? mPGCs[index].get() : nullptr; }

private:
    uint8_t mHeader[kHeaderSize] = {};
    std::vector<uint8_t> mSrp;
    std::vector<std::unique_ptr<CDVDClass>> mPGCs;
    PgcitLayout mLayout;
};

// A VTSM language unit: entry PGC the root menu.
class CVtsmLu : public CPgcitBase {
public:
    CVtsmLu() : CPgcitBase(0x80 + 3, 0, false) {}
};

// A VMGM language unit: entry PGC the title menu.
class CVmgmLu : public CPgcitBase {
public:
    CVmgmLu() : CPgcitBase(0x80 + 2, 0, false) {}
};

// VTS_PGCIT: every PGC belongs to VTS title 1 until the caller says otherwise; always at least a
// sector long.
class CVtsPgcit : public CPgcitBase {
public:
    CVtsPgcit() : CPgcitBase(0x80 + 1, 0x01, true) {}
};

// A menu PGCI unit table: header, 8-byte language-unit search pointers and the units.
template <class LU>
class CPgciUnitTable : public CDVDClass {
public:
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr uint32_t kLuSrpSize = 8;

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    // Replaces the units by count fresh ones, each coded "en" with the root-menu flag.
    void SetNumLUs(uint16_t count);
    uint16_t GetNumLUs() const { return IfoBytes::Get16(mHeader); }
    bool SetLUCode(uint16_t unit, uint8_t first, uint8_t second);
    bool SetNumPGCs(uint16_t unit, uint16_t count, uint16_t entryPGC, uint16_t parentalMask);
    // The unit's PGC (a CPGCI, or a CHDPGCI in an HD DVD unit), null out of range.
    auto GetPGCI(uint16_t unit, uint16_t index) -> decltype(std::declval<LU&>().GetPGCI(0))
    {
        LU* lu = GetLU(unit);
        return lu ? lu->GetPGCI(index) : nullptr;
    }
    LU* GetLU(uint16_t unit) { return unit < mUnits.size() ? mUnits[unit].get() : nullptr; }
    // The unit's search pointer (language code, extension, menu existence flags, start address).
    uint8_t* SearchPointer(uint16_t unit) { return unit < GetNumLUs() ? mSrp.data() + kLuSrpSize * unit : nullptr; }

private:
    uint32_t ContentSize();

    uint8_t mHeader[kHeaderSize] = {};
    std::vector<uint8_t> mSrp;
    std::vector<std::unique_ptr<LU>> mUnits;
};

class CVtsmPgciUT : public CPgciUnitTable<CVtsmLu> {};
class CVmgmPgciUT : public CPgciUnitTable<CVmgmLu> {};
