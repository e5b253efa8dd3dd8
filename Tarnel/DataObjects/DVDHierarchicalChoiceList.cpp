#include "DataObjects/DVDHierarchicalChoiceList.h"

#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDMarkerChoiceLists.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tarnelobject.h"

// ---- DVDHierarchicalChoiceList ----

DVDHierarchicalChoiceList::DVDHierarchicalChoiceList(const QString& name, const QString& pname,
                                                     std::shared_ptr<DVDChoiceList> subChoiceList)
    : mSubChoiceListName(name), mSubChoiceListPName(pname), mSubChoiceList(std::move(subChoiceList))
{
}

#define DVD_NODE_FORWARD(expr, fallback) return mSubChoiceList ? mSubChoiceList->expr : fallback;

uint32_t DVDHierarchicalChoiceList::getNumItems() const
{
    DVD_NODE_FORWARD(getNumItems(), 0u)
}

bool DVDHierarchicalChoiceList::hasMoreItemsThan(uint32_t count) const
{
    DVD_NODE_FORWARD(hasMoreItemsThan(count), false)
}

QString DVDHierarchicalChoiceList::getItemName(uint32_t index) const
{
    DVD_NODE_FORWARD(getItemName(index), QString())
}

QByteArray DVDHierarchicalChoiceList::getItemNameC(uint32_t index) const
{
    DVD_NODE_FORWARD(getItemNameC(index), QByteArray())
}

QString DVDHierarchicalChoiceList::getPName(uint32_t index) const
{
    DVD_NODE_FORWARD(getPName(index), QString())
}

QByteArray DVDHierarchicalChoiceList::getPNameC(uint32_t index) const
{
    DVD_NODE_FORWARD(getPNameC(index), QByteArray())
}

uint64_t DVDHierarchicalChoiceList::getItemValue(uint32_t index) const
{
    DVD_NODE_FORWARD(getItemValue(index), uint64_t(0))
}

uint32_t DVDHierarchicalChoiceList::getItemIcon(uint32_t index) const
{
    DVD_NODE_FORWARD(getItemIcon(index), 0u)
}

bool DVDHierarchicalChoiceList::isSeparator(uint32_t index) const
{
    DVD_NODE_FORWARD(isSeparator(index), true)
}

bool DVDHierarchicalChoiceList::isJumpList() const
{
    DVD_NODE_FORWARD(isJumpList(), false)
}

bool DVDHierarchicalChoiceList::isAssetList() const
{
    DVD_NODE_FORWARD(isAssetList(), false)
}

bool DVDHierarchicalChoiceList::isLayerList() const
{
    DVD_NODE_FORWARD(isLayerList(), false)
}

bool DVDHierarchicalChoiceList::isButtonList() const
{
    DVD_NODE_FORWARD(isButtonList(), false)
}

uint32_t DVDHierarchicalChoiceList::findValue(uint64_t value, uint32_t start) const
{
    DVD_NODE_FORWARD(findValue(value, start), POS_NOTFOUND)
}

uint32_t DVDHierarchicalChoiceList::findPName(const QString& name, uint32_t start, bool ignoringCase) const
{
    DVD_NODE_FORWARD(findPName(name, start, ignoringCase), POS_NOTFOUND)
}

bool DVDHierarchicalChoiceList::valueIsInList(uint64_t value) const
{
    DVD_NODE_FORWARD(valueIsInList(value), false)
}

void DVDHierarchicalChoiceList::setDefaultListNr(uint32_t nr)
{
    DVDChoiceList::setDefaultListNr(nr);
    if (mSubChoiceList)
        mSubChoiceList->setDefaultListNr(nr);
}

uint32_t DVDHierarchicalChoiceList::getDefaultListNr() const
{
    DVD_NODE_FORWARD(getDefaultListNr(), DVDChoiceList::getDefaultListNr())
}

#undef DVD_NODE_FORWARD

std::shared_ptr<DVDChoiceList> DVDHierarchicalChoiceList::getAnchorList(uint32_t) const
{
    return std::const_pointer_cast<DVDChoiceList>(weak_from_this().lock());
}

QStringList DVDHierarchicalChoiceList::getPathAtPosH(uint32_t index) const
{
    QStringList path{getItemNameH(0)};
    if (mSubChoiceList)
        path += mSubChoiceList->getPathAtPosH(index);
    return path;
}

// ---- DVDMenuMainHCL ----

const Tarnelobject* DVDMenuMainHCL::menuObject(uint32_t index) const
{
    return index == 0 && mMenu ? DVDObjectOfRole(mMenu) : nullptr;
}

uint32_t DVDMenuMainHCL::getNumItems() const
{
    return menuObject(0) ? 1 : 0;
}

QString DVDMenuMainHCL::getItemName(uint32_t index) const
{
    const Tarnelobject* menu = menuObject(index);
    return menu ? menu->getName() : QString();
}

QString DVDMenuMainHCL::getPName(uint32_t index) const
{
    const Tarnelobject* menu = menuObject(index);
    return menu ? menu->getRefName() : QString();
}

uint64_t DVDMenuMainHCL::getItemValue(uint32_t index) const
{
    const Tarnelobject* menu = menuObject(index);
    return menu ? menu->getID() : 0;
}

uint32_t DVDMenuMainHCL::getItemIcon(uint32_t index) const
{
    if (!menuObject(index))
        return 0;
    return mMenu->isLayeredMenu() ? 14 : 13;
}

QString DVDMenuMainHCL::getItemNameH(uint32_t index) const
{
    return menuObject(index) ? localizedItemName("[Menu]") : QString();
}

// ---- DVDSingleMenuHCL, DVDSingleTrackHCL, DVDSingleStoryHCL ----

namespace {
std::shared_ptr<DVDChoiceList> menuTargets(DVDMenuP* menu)
{
    std::vector<DVDChoiceListPtr> parts{std::make_shared<DVDMenuMainHCL>(menu)};
    if (auto buttons = menu ? menu->getButtonChoiceList() : nullptr)
        parts.push_back(std::move(buttons));
    return DVDCompChoiceList::create(parts, false, DVDCompChoiceList::kPolicyYes, DVDCompChoiceList::kPolicyNo,
                                     DVDCompChoiceList::kPolicyNo, DVDCompChoiceList::kPolicyFromParts);
}

template <typename Role>
QString roleName(const Role* role, QString (Tarnelobject::*name)() const)
{
    const Tarnelobject* o = role ? DVDObjectOfRole(role) : nullptr;
    return o ? (o->*name)() : QString();
}
} // namespace

DVDSingleMenuHCL::DVDSingleMenuHCL(DVDMenuP* menu)
    : DVDHierarchicalChoiceList(QString(), QString(), menuTargets(menu)), mMenu(menu)
{
}

QString DVDSingleMenuHCL::getItemNameH(uint32_t) const
{
    return roleName(mMenu, &Tarnelobject::getName);
}

QString DVDSingleMenuHCL::getPNameH(uint32_t) const
{
    return roleName(mMenu, &Tarnelobject::getRefName);
}

DVDSingleTrackHCL::DVDSingleTrackHCL(DVDTrackP* track, bool chapterMarker)
    : DVDHierarchicalChoiceList(QString(), QString(), std::make_shared<DVDMarkerCL>(track, chapterMarker)),
      mTrack(track)
{
}

QString DVDSingleTrackHCL::getItemNameH(uint32_t) const
{
    return roleName(mTrack, qOverload<>(&Tarnelobject::getShortRelRefName));
}

QString DVDSingleTrackHCL::getPNameH(uint32_t) const
{
    return roleName(mTrack, &Tarnelobject::getRefName);
}

DVDSingleStoryHCL::DVDSingleStoryHCL(DVDStoryP* story)
    : DVDHierarchicalChoiceList(QString(), QString(),
                                std::make_shared<DVDStoryEntriesCL>(story ? story->getStoryEntryFolder() : nullptr)),
      mStory(story)
{
}

QString DVDSingleStoryHCL::getItemNameH(uint32_t) const
{
    return roleName(mStory, qOverload<>(&Tarnelobject::getShortRelRefName));
}

QString DVDSingleStoryHCL::getPNameH(uint32_t) const
{
    return roleName(mStory, &Tarnelobject::getRefName);
}

// ---- DVDMenuHCL ----

std::vector<DVDMenuP*> DVDMenuHCL::menus() const
{
    std::vector<DVDMenuP*> out;
    const Tarnelobject* folder = m_Project ? m_Project->getDVDMenuArray() : nullptr;
    for (uint32_t i = 0; folder && i < folder->getNumChildren(); ++i)
        if (auto* menu = dynamic_cast<DVDMenuP*>(folder->getChildObj(i)))
            out.push_back(menu);
    return out;
}

std::shared_ptr<DVDChoiceList> DVDMenuHCL::menuList(uint32_t menu) const
{
    const auto all = menus();
    return menu < all.size() ? all[menu]->getSingleMenuHCL() : nullptr;
}

bool DVDMenuHCL::getIndices(uint32_t index, uint32_t* menu, uint32_t* subIndex) const
{
    uint64_t start = 0;
    const auto all = menus();
    for (uint32_t m = 0; m < all.size(); ++m) {
        const uint32_t width = all[m]->getSingleMenuHCL()->getNumItems();
        if (index < start + width) {
            *menu = m;
            *subIndex = uint32_t(index - start);
            return true;
        }
        start += width;
    }
    return false;
}

uint32_t DVDMenuHCL::getNumItems() const
{
    uint64_t n = 0;
    for (DVDMenuP* menu : menus())
        n += menu->getSingleMenuHCL()->getNumItems();
    return uint32_t(qMin<uint64_t>(n, POS_NOTFOUND - 1));
}

bool DVDMenuHCL::hasMoreItemsThan(uint32_t count) const
{
    uint64_t n = 0;
    for (DVDMenuP* menu : menus()) {
        n += menu->getSingleMenuHCL()->getNumItems();
        if (n > count)
            return true;
    }
    return false;
}

#define DVD_MENU_FORWARD(expr, missing)                                                                                \
    uint32_t menu, sub;                                                                                                \
    if (!getIndices(index, &menu, &sub))                                                                               \
        return missing;                                                                                                \
    return menuList(menu)->expr;

QString DVDMenuHCL::getItemName(uint32_t index) const
{
    DVD_MENU_FORWARD(getItemName(sub), QString())
}

QByteArray DVDMenuHCL::getItemNameC(uint32_t index) const
{
    DVD_MENU_FORWARD(getItemNameC(sub), QByteArray())
}

QString DVDMenuHCL::getPName(uint32_t index) const
{
    DVD_MENU_FORWARD(getPName(sub), QString())
}

QByteArray DVDMenuHCL::getPNameC(uint32_t index) const
{
    DVD_MENU_FORWARD(getPNameC(sub), QByteArray())
}

uint64_t DVDMenuHCL::getItemValue(uint32_t index) const
{
    DVD_MENU_FORWARD(getItemValue(sub), uint64_t(0))
}

uint32_t DVDMenuHCL::getItemIcon(uint32_t index) const
{
    DVD_MENU_FORWARD(getItemIcon(sub), 0u)
}

#undef DVD_MENU_FORWARD

uint32_t DVDMenuHCL::getNumItemsH() const
{
    return uint32_t(menus().size());
}

std::shared_ptr<DVDChoiceList> DVDMenuHCL::getAnchorList(uint32_t index) const
{
    return menuList(index);
}

std::shared_ptr<DVDChoiceList> DVDMenuHCL::getSubChoiceList(uint32_t index) const
{
    const auto node = menuList(index);
    return node ? node->getSubChoiceList(0) : nullptr;
}

QString DVDMenuHCL::getItemNameH(uint32_t index) const
{
    const auto node = menuList(index);
    return node ? node->getItemNameH(0) : QString();
}

QString DVDMenuHCL::getPNameH(uint32_t index) const
{
    const auto node = menuList(index);
    return node ? node->getPNameH(0) : QString();
}

uint64_t DVDMenuHCL::getItemValueH(uint32_t index) const
{
    const auto node = menuList(index);
    return node ? node->getItemValueH(0) : 0;
}

uint32_t DVDMenuHCL::getItemIconH(uint32_t index) const
{
    const auto node = menuList(index);
    return node ? node->getItemIconH(0) : 0;
}

QStringList DVDMenuHCL::getPathAtPosH(uint32_t index) const
{
    uint32_t menu, sub;
    if (!getIndices(index, &menu, &sub))
        return {};
    return menuList(menu)->getPathAtPosH(sub);
}

// ---- DVDTrackAndStoryHCL ----

namespace {
Tarnelobject* trackAt(const Tarnelobject* tracks, uint32_t t)
{
    return t < tracks->getNumChildren() ? tracks->getChildObj(t) : nullptr;
}
} // namespace

template <typename Visit>
bool DVDTrackAndStoryHCL::forEachList(Visit visit) const
{
    const Tarnelobject* tracks = m_Project ? m_Project->getDVDTrackArray() : nullptr;
    for (uint32_t t = 0; tracks && t < tracks->getNumChildren(); ++t) {
        auto* track = dynamic_cast<DVDTrackP*>(trackAt(tracks, t));
        if (!track)
            continue;
        if (visit(std::shared_ptr<DVDChoiceList>(track->getChapterMarkerCL())))
            return true;
        const Tarnelobject* stories = track->getStoryFolder();
        for (uint32_t s = 0; stories && s < stories->getNumChildren(); ++s)
            if (auto* story = dynamic_cast<DVDStoryP*>(stories->getChildObj(s)))
                if (visit(std::shared_ptr<DVDChoiceList>(story->getStoryEntryCL())))
                    return true;
    }
    return false;
}

std::shared_ptr<DVDChoiceList> DVDTrackAndStoryHCL::findChoiceList(uint32_t index, uint32_t* subIndex) const
{
    std::shared_ptr<DVDChoiceList> found;
    uint64_t start = 0;
    forEachList([&](const std::shared_ptr<DVDChoiceList>& list) {
        const uint32_t width = list->getNumItems();
        if (index < start + width) {
            found = list;
            if (subIndex)
                *subIndex = uint32_t(index - start);
            return true;
        }
        start += width;
        return false;
    });
    return found;
}

uint32_t DVDTrackAndStoryHCL::getNumItems() const
{
    uint64_t n = 0;
    forEachList([&n](const std::shared_ptr<DVDChoiceList>& list) {
        n += list->getNumItems();
        return false;
    });
    return uint32_t(qMin<uint64_t>(n, POS_NOTFOUND - 1));
}

#define DVD_LISTS_FORWARD(expr, missing)                                                                               \
    uint32_t sub = 0;                                                                                                  \
    const auto list = findChoiceList(index, &sub);                                                                     \
    return list ? list->expr : missing;

QString DVDListOfListsCL::getItemName(uint32_t index) const
{
    DVD_LISTS_FORWARD(getItemName(sub), QString())
}

QByteArray DVDListOfListsCL::getItemNameC(uint32_t index) const
{
    DVD_LISTS_FORWARD(getItemNameC(sub), QByteArray())
}

QString DVDListOfListsCL::getPName(uint32_t index) const
{
    DVD_LISTS_FORWARD(getPName(sub), QString())
}

uint64_t DVDListOfListsCL::getItemValue(uint32_t index) const
{
    DVD_LISTS_FORWARD(getItemValue(sub), uint64_t(0))
}

uint32_t DVDListOfListsCL::getItemIcon(uint32_t index) const
{
    DVD_LISTS_FORWARD(getItemIcon(sub), 0u)
}

QStringList DVDTrackAndStoryHCL::getPathAtPosH(uint32_t index) const
{
    DVD_LISTS_FORWARD(getPathAtPosH(sub), QStringList())
}

#undef DVD_LISTS_FORWARD

Tarnelobject* DVDTrackAndStoryHCL::findItemObjectH(uint32_t index) const
{
    const Tarnelobject* tracks = m_Project ? m_Project->getDVDTrackArray() : nullptr;
    uint32_t counter = 0;
    for (uint32_t t = 0; tracks && t < tracks->getNumChildren(); ++t) {
        Tarnelobject* object = trackAt(tracks, t);
        auto* track = dynamic_cast<DVDTrackP*>(object);
        if (!track)
            continue;
        if (counter++ == index)
            return object;
        const Tarnelobject* stories = track->getStoryFolder();
        const uint32_t n = stories ? stories->getNumChildren() : 0;
        if (index < counter + n)
            return stories->getChildObj(index - counter);
        counter += n;
    }
    return nullptr;
}

uint32_t DVDTrackAndStoryHCL::getNumItemsH() const
{
    const Tarnelobject* tracks = m_Project ? m_Project->getDVDTrackArray() : nullptr;
    uint32_t n = 0;
    for (uint32_t t = 0; tracks && t < tracks->getNumChildren(); ++t)
        if (auto* track = dynamic_cast<DVDTrackP*>(trackAt(tracks, t))) {
            const Tarnelobject* stories = track->getStoryFolder();
            n += 1 + (stories ? stories->getNumChildren() : 0);
        }
    return n;
}

std::shared_ptr<DVDChoiceList> DVDTrackAndStoryHCL::getAnchorList(uint32_t index) const
{
    Tarnelobject* o = findItemObjectH(index);
    if (auto* track = dynamic_cast<DVDTrackP*>(o))
        return track->getChapterMarkerHCL();
    if (auto* story = dynamic_cast<DVDStoryP*>(o))
        return story->getStoryEntryHCL();
    return nullptr;
}

std::shared_ptr<DVDChoiceList> DVDTrackAndStoryHCL::getSubChoiceList(uint32_t index) const
{
    Tarnelobject* o = findItemObjectH(index);
    if (auto* track = dynamic_cast<DVDTrackP*>(o))
        return track->getChapterMarkerCL();
    if (auto* story = dynamic_cast<DVDStoryP*>(o))
        return story->getStoryEntryCL();
    return nullptr;
}

QString DVDTrackAndStoryHCL::getItemNameH(uint32_t index) const
{
    const Tarnelobject* o = findItemObjectH(index);
    if (!o)
        return QString();
    return dynamic_cast<const DVDTrackP*>(o) ? o->getName() : o->getShortRelRefName();
}

QString DVDTrackAndStoryHCL::getPNameH(uint32_t index) const
{
    const Tarnelobject* o = findItemObjectH(index);
    return o ? o->getRefName() : QString();
}

uint64_t DVDTrackAndStoryHCL::getItemValueH(uint32_t index) const
{
    const Tarnelobject* o = findItemObjectH(index);
    return o ? o->getID() : 0;
}

uint32_t DVDTrackAndStoryHCL::getItemIconH(uint32_t index) const
{
    return findItemObjectH(index) ? 9 : 0;
}
