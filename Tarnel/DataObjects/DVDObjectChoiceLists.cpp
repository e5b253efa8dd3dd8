#include "DataObjects/DVDObjectChoiceLists.h"

#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tarnelobject.h"

const SChoiceList S_CL_RELBUTTONS[] = {
    {0xFFFFFF04ull, "Previus Button", "buttonLink_PreviousButton", 3},
    {0xFFFFFF05ull, "Next Button", "buttonLink_NextButton", 1},
    {0, nullptr, nullptr, 0},
};

// ---- DVDObjectChoiceList ----

uint32_t DVDObjectChoiceList::countObjects() const
{
    const Tarnelobject* folder = sourceFolder();
    return folder ? folder->getNumChildren() : 0;
}

Tarnelobject* DVDObjectChoiceList::objectAt(uint32_t index) const
{
    const Tarnelobject* folder = sourceFolder();
    return folder && index < folder->getNumChildren() ? folder->getChildObj(index) : nullptr;
}

uint32_t DVDObjectChoiceList::getNumItems() const
{
    return countObjects();
}

QString DVDObjectChoiceList::getItemName(uint32_t index) const
{
    const Tarnelobject* o = objectAt(index);
    return o ? o->getName() : QString();
}

QString DVDObjectChoiceList::getPName(uint32_t index) const
{
    const Tarnelobject* o = objectAt(index);
    return o ? o->getRefName() : QString();
}

uint64_t DVDObjectChoiceList::getItemValue(uint32_t index) const
{
    const Tarnelobject* o = objectAt(index);
    return o ? o->getID() : 0;
}

// ---- Scripts, groups, tracks, menus ----

Tarnelobject* DVDScriptCL::sourceFolder() const
{
    return m_Project ? m_Project->getDVDScriptArray() : nullptr;
}

Tarnelobject* DVDGroupCL::sourceFolder() const
{
    return m_Project ? m_Project->getDVDGroupFolder() : nullptr;
}

QByteArray DVDGroupCL::getPNameC(uint32_t index) const
{
    const Tarnelobject* o = objectAt(index);
    return o ? o->getRelRefNameC() : QByteArray();
}

Tarnelobject* DVDTrackCL::sourceFolder() const
{
    if (!m_Project)
        return nullptr;
    return m_SlideShows ? m_Project->getDVDSlideShowArray() : m_Project->getDVDTrackArray();
}

Tarnelobject* DVDMenuCL::sourceFolder() const
{
    return _project ? _project->getDVDMenuArray() : nullptr;
}

// ---- DVDAssetCL ----

Tarnelobject* DVDAssetCL::sourceFolder() const
{
    return m_Project ? m_Project->getMainAssetArray() : nullptr;
}

uint32_t DVDAssetCL::countObjects() const
{
    const Tarnelobject* folder = sourceFolder();
    uint32_t n = 0;
    for (uint32_t i = 0; folder && i < folder->getNumChildren(); ++i)
        n += DVDAssetTypeOfObject(folder->getChildObj(i)) == m_AssetType;
    return n;
}

Tarnelobject* DVDAssetCL::objectAt(uint32_t index) const
{
    const Tarnelobject* folder = sourceFolder();
    uint32_t seen = 0;
    for (uint32_t i = 0; folder && i < folder->getNumChildren(); ++i) {
        Tarnelobject* child = folder->getChildObj(i);
        if (DVDAssetTypeOfObject(child) == m_AssetType && seen++ == index)
            return child;
    }
    return nullptr;
}

uint32_t DVDAssetCL::getItemIcon(uint32_t) const
{
    switch (m_AssetType) {
    case kDVDAssetTypeVideo: return 17;
    case kDVDAssetTypeAudio: return 18;
    case kDVDAssetTypePicture:
    case kDVDAssetTypePatch: return 19;
    case kDVDAssetTypeSubtitle: return 20;
    case kDVDAssetTypeFolder: return 21;
    default: return 0;
    }
}

bool DVDAssetCL::valueIsInList(uint64_t value) const
{
    const Tarnelobject* o = m_Project ? m_Project->getObjectByID(value) : nullptr;
    if (!o)
        return false;
    const int32_t type = DVDAssetTypeOfObject(o);
    return type != kDVDAssetTypeFolder && type == m_AssetType;
}

// ---- DVDButtonCL ----

uint32_t DVDButtonCL::countObjects() const
{
    if (const auto* buttons = dynamic_cast<const DVDButtonFolderP*>(m_ButtonArray))
        return buttons->numOfRealButtons();
    return 0;
}

Tarnelobject* DVDButtonCL::objectAt(uint32_t index) const
{
    if (const auto* buttons = dynamic_cast<const DVDButtonFolderP*>(m_ButtonArray))
        return index < buttons->numOfRealButtons() ? buttons->getNthRealButtons(index) : nullptr;
    return nullptr;
}

QString DVDButtonCL::getItemName(uint32_t index) const
{
    const Tarnelobject* o = objectAt(index);
    if (!o)
        return QString();
    return m_UseShortNames ? QString::number(index + 1) : o->getName();
}

QString DVDButtonCL::getPName(uint32_t index) const
{
    const Tarnelobject* o = objectAt(index);
    return o ? o->getRelRefName() : QString();
}

// ---- DVDRelativeButtonCL ----

uint32_t DVDRelativeButtonCL::getNumItems() const
{
    return 2;
}

QString DVDRelativeButtonCL::getItemName(uint32_t index) const
{
    return index < 2 ? localizedItemName(S_CL_RELBUTTONS[index].name) : QString();
}

QByteArray DVDRelativeButtonCL::getItemNameC(uint32_t index) const
{
    return index < 2 ? QByteArray(S_CL_RELBUTTONS[index].name) : QByteArray();
}

QString DVDRelativeButtonCL::getPName(uint32_t index) const
{
    return index < 2 ? QString::fromLatin1(S_CL_RELBUTTONS[index].pname) : QString();
}

uint64_t DVDRelativeButtonCL::getItemValue(uint32_t index) const
{
    return index < 2 ? S_CL_RELBUTTONS[index].value : 0;
}

uint32_t DVDRelativeButtonCL::getItemIcon(uint32_t index) const
{
    return index < 2 ? S_CL_RELBUTTONS[index].icon : 0;
}
