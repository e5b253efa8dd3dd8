#include "Compiler/CDVDTargetManager.h"

uint16_t CDVDTargetManager::AddTarget(uint16_t type, uint16_t title, uint16_t kind, uint16_t number,
                                      uint16_t element, uint16_t systemSetting)
{
    if (kind == 1 && number == title)
        return 0;
    for (const Target& t : mTargets)
        if (t.systemSetting == systemSetting && t.kind == kind && t.number == number && t.element == element)
            return t.offset;
    Target t{type, title, kind, number, element, systemSetting, mNextOffset++};
    mTargets.push_back(t);
    if (type == 0)
        ++mNumEndTargets;
    else
        ++mNumButtonTargets;
    return t.offset;
}

uint16_t CDVDTargetManager::GetTargetPGCOffset(uint16_t, uint16_t kind, uint16_t number, uint16_t element,
                                               uint16_t systemSetting) const
{
    for (const Target& t : mTargets)
        if (t.systemSetting == systemSetting && t.kind == kind && t.number == number && t.element == element)
            return t.offset;
    return 0;
}

void CDVDTargetManager::Reset()
{
    mTargets.clear();
    mNumEndTargets = 0;
    mNumButtonTargets = 0;
    mNextOffset = 0;
}
