// The text data of the HD DVD video manager information: per language the disc name, the marker
// text, the web-link items and the title and chapter names. The layout is the DVD-Video TXTDT_MG's
// (Compiler/CTxtDtMg.h) byte for byte: a 20-byte header and 8-byte language pointers, 208-byte unit
// headers, item-start and text entries with 16-bit text offsets from byte 0xCC, texts ending with
// 0x09. Only the tag differs: the identifier is "Vylk_DATA" and a web-link item starts "VYLK000300".
// Texts are 8-bit; a text over 1023 bytes or a language unit of 64 KiB is refused, never wrapped.
#pragma once

#include "Compiler/CTxtDtMg.h"
#include "Compiler/TextDataFill.h"

#include <cstdint>
#include <string>

using CHDTxtDtTextUnit = CTxtDtTextUnit;
using CHDTxtDtTitleUnit = CTxtDtTitleUnit;
using CHDTxtDtLu = CTxtDtLu;

class CHDDVDMapper;

class CHDTxtDtMg : public CTxtDtMg {
public:
    static constexpr const char* kHDTag = "Vylk";
    CHDTxtDtMg() : CTxtDtMg(kHDTag) {}

    // Fills the table from the project (the DVD-Video fill, TextDataFill, with the HD web-link items
    // and the disc's menus in the disc's order). 0, or refuse's answer for a text or unit the 16-bit
    // offsets cannot carry.
    uint32_t SetupDVDTextData(const DVDCompileProject& project, const CHDDVDMapper& mapper,
                              const TextDataFill::Refuse& refuse);

    // One web-link item: title set (1-based), kind (a menu or a title and chapter), the title's
    // number in its set or the menu's PGC number, the chapter (0 for a whole title or a menu) and the
    // link. Nothing for number 0 or no link; CTxtDtTitleUnit::kTextTooLong (nothing added) when the
    // item would pass 1023 bytes.
    static uint32_t AddLintrelItemURL(CHDTxtDtTitleUnit* unit, const std::string* link, bool isMenu, uint16_t vts,
                                      uint16_t number, uint16_t chapter);
};
