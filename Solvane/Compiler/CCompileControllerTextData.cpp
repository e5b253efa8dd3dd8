// The disc's text data (TextDataFill, shared with the HD DVD build) and its DVD-Video web-link item.
#include "Compiler/CCompileController.h"

#include "Compiler/CTxtDtMg.h"
#include "Compiler/TextDataFill.h"
#include "Compiler/DVDCompileProject.h"
#include "Compiler/DVDInterThreadMessenger.h"
#include "DataObjects/DVDConstantStrings.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

uint32_t CCompileController::AddLintrelItemURL(CTxtDtTitleUnit* unit, const char* url, bool isMenu, unsigned short a,
                                               unsigned short b, unsigned short c)
{
    if (!unit || !url || b == 0)
        return 0;
    const size_t length = std::strlen(url);
    const unsigned second = isMenu ? (a >= 2 ? 1u : 0u) : unsigned(a);
    const char* const format = "000200%02d%02d%d%03d%03d%04d%s";
    const int needed = std::snprintf(nullptr, 0, format, unsigned(a), second, isMenu ? 1 : 0, unsigned(b), unsigned(c),
                                     unsigned(length), url);
    if (needed < 0)
        return COMP_GENERAL_ERR;
    std::vector<char> record(size_t(needed) + 1);
    std::snprintf(record.data(), record.size(), format, unsigned(a), second, isMenu ? 1 : 0, unsigned(b), unsigned(c),
                  unsigned(length), url);
    return unit->AddTextUnit(CTxtDtTextUnit::kCategoryTag, CTxtDtTextUnit::kCodeLink,
                             std::string(CTxtDtMg::kTag) + record.data());
}

uint32_t CCompileController::RefuseTextData(const char* key, const QString& name)
{
    return TextDataFill::LogRefusal(*this, mProject)(key, name);
}

uint32_t CCompileController::SetupDVDTextData(CTxtDtMg& txtDtMg)
{
    const auto addLink = [this](CTxtDtTitleUnit& unit, const std::string& link, bool isMenu, uint16_t vts,
                                uint16_t number, uint16_t chapter) {
        return AddLintrelItemURL(&unit, link.c_str(), isMenu, vts, number, chapter);
    };
    const auto refuse = [this](const char* key, const QString& name) { return RefuseTextData(key, name); };
    return TextDataFill::Fill(txtDtMg, *mProject, mDVDMapper, addLink, refuse, TextDataFill::MenuOrder::kSortedMenus);
}
