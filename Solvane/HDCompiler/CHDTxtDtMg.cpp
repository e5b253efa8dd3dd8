#include "HDCompiler/CHDTxtDtMg.h"

#include "HDCompiler/CHDDVDMapper.h"

#include <cstdio>
#include <vector>

uint32_t CHDTxtDtMg::AddLintrelItemURL(CHDTxtDtTitleUnit* unit, const std::string* link, bool isMenu, uint16_t vts,
                                       uint16_t number, uint16_t chapter)
{
    if (!unit || !link || number == 0)
        return 0;
    const char* const format = "VYLK000300%04u%u%05u%03u%04u%s";
    const int needed = std::snprintf(nullptr, 0, format, unsigned(vts), isMenu ? 1u : 0u, unsigned(number),
                                     unsigned(chapter), unsigned(link->size()), link->c_str());
    if (needed < 0)
        return CTxtDtTitleUnit::kTextTooLong;
    std::vector<char> item(size_t(needed) + 1);
    std::snprintf(item.data(), item.size(), format, unsigned(vts), isMenu ? 1u : 0u, unsigned(number),
                  unsigned(chapter), unsigned(link->size()), link->c_str());
    return unit->AddTextUnit(CTxtDtTextUnit::kCategoryTag, CTxtDtTextUnit::kCodeLink,
                             std::string(item.data(), size_t(needed)));
}

uint32_t CHDTxtDtMg::SetupDVDTextData(const DVDCompileProject& project, const CHDDVDMapper& mapper,
                                      const TextDataFill::Refuse& refuse)
{
    const auto addLink = [](CTxtDtTitleUnit& unit, const std::string& link, bool isMenu, uint16_t vts, uint16_t number,
                            uint16_t chapter) { return AddLintrelItemURL(&unit, &link, isMenu, vts, number, chapter); };
    return TextDataFill::Fill(*this, project, mapper, addLink, refuse, TextDataFill::MenuOrder::kDiscMenus);
}
