// The disc's text data from the project and the mapper, for both disc kinds: per language the disc
// name, the marker text and the web links of chapters, tracks and menus, then the title and chapter
// names. Texts become 8-bit here, and only here: characters outside Latin-1 turn into '?'. The disc
// kinds differ in the form of a web-link item (addLink) and in the order the menus' links are
// visited: the DVD-Video build walks the mapper's sorted menus, the HD DVD build the disc's menus
// in the disc's order.
#pragma once

#include "Compiler/CTxtDtMg.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class CDVDCompileMessenger;
class CDVDMapper;
class DVDCompileProject;

namespace TextDataFill {
// A web-link item into unit: title set (1-based), kind, the title's number in its set or the menu's
// PGC number, the chapter (0 for a whole title or a menu) and the link's bytes; 0, or
// CTxtDtTitleUnit::kTextTooLong when the item would pass 1023 bytes.
using AddLink = std::function<uint32_t(CTxtDtTitleUnit& unit, const std::string& link, bool isMenu, uint16_t vts,
                                       uint16_t number, uint16_t chapter)>;
// Stops the build with the message key, naming what holds the text; answers the status to return.
using Refuse = std::function<uint32_t(const char* key, const QString& name)>;

// The build's refusal: the key's text of the "CompilerNonLegacyErrors" table as an error in the build
// log, the name as the supplemental string; answers 0xC1030002.
Refuse LogRefusal(CDVDCompileMessenger& messenger, DVDCompileProject* project);

enum class MenuOrder { kSortedMenus, kDiscMenus };

// 0, the status of an allocation failure, or refuse's answer for an item over 1023 bytes
// ("Text_Data_Item_Too_Long") or a language unit of 64 KiB ("Text_Data_Too_Large").
uint32_t Fill(CTxtDtMg& txtDtMg, const DVDCompileProject& project, const CDVDMapper& mapper, const AddLink& addLink,
              const Refuse& refuse, MenuOrder menuOrder);
} // namespace TextDataFill
