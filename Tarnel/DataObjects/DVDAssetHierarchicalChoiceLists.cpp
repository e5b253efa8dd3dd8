#include "DataObjects/DVDAssetHierarchicalChoiceLists.h"

#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDMarkerChoiceLists.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tarnelobject.h"
#include "Runtime/Bundle.h"

namespace {

// Columns: asset types 1 to 5.
constexpr bool cAssetHCLTypeTable[kAssetFilterCount][5] = {
    {true, false, false, false, false}, // video
    {false, true, false, false, false}, // audio
    {false, false, true, false, false}, // still pictures
    {false, false, false, true, false}, // patches
    {true, false, true, false, false},  // video and still pictures
    {true, true, true, true, true},     // all
    {false, false, false, false, true}, // subtitles
};

bool isFolder(const Tarnelobject* o)
{
    return DVDAssetTypeOfObject(o) == kDVDAssetTypeFolder;
}

bool isReady(const Tarnelobject* asset)
{
    // Readiness is a question the asset answers from its parse state and validity.
    auto* readiness = dynamic_cast<DVDAssetReadinessP*>(const_cast<Tarnelobject*>(asset));
    return !readiness || readiness->isReadyForUse();
}

} // namespace

bool DVDAssetFilterAccepts(int32_t filter, int32_t type)
{
    if (filter < 0 || filter >= kAssetFilterCount || type < 1 || type > 5)
        return false;
    return cAssetHCLTypeTable[filter][type - 1];
}

uint32_t DVDAssetIconForType(int32_t type)
{
    switch (type) {
    case kDVDAssetTypeVideo: return 17;
    case kDVDAssetTypeAudio: return 18;
    case kDVDAssetTypePicture:
    case kDVDAssetTypePatch: return 19;
    case kDVDAssetTypeSubtitle: return 20;
    case kDVDAssetTypeFolder: return 21;
    default: return 0;
    }
}

QString DVDAssetDisplayName(const Tarnelobject* object)
{
    if (!object)
        return QString();
    const auto* folder = dynamic_cast<const DVDAssetArrayP*>(object->getParent());
    const int32_t type = folder ? folder->getFolderType() : 0;
    if (type != DVDAssetArrayP::kFolderTypeStockShapes && type != DVDAssetArrayP::kFolderTypeStockPatches)
        return object->getName();
    static Platform::Bundle& app = Platform::Bundle::named(QStringLiteral("Vantaro"));
    const QString stock = app.localizedString(object->getName(), QStringLiteral(""), QStringLiteral("StockShapeNames"));
    // A stock item without a translation keeps its stored name rather than showing none.
    return stock.isEmpty() ? object->getName() : stock;
}

// ---- DVDAssetArrayP ----

DVDAssetArrayP::~DVDAssetArrayP() = default;

std::shared_ptr<DVDAssetHCL> DVDAssetArrayP::getLocalAssetChoiceList(int32_t filter)
{
    if (filter < 0 || filter >= int32_t(m_lists.size()))
        return nullptr;
    auto& list = m_lists[size_t(filter)];
    if (!list)
        if (Tarnelobject* self = const_cast<Tarnelobject*>(DVDObjectOfRole(this)))
            list = std::make_shared<DVDAssetHCL>(self, filter);
    return list;
}

std::shared_ptr<DVDSingleAssetFolderHCL> DVDAssetArrayP::getLocalAssetChoiceListAnchor(int32_t filter)
{
    if (filter < 0 || filter >= int32_t(m_anchors.size()))
        return nullptr;
    auto& anchor = m_anchors[size_t(filter)];
    if (!anchor)
        if (Tarnelobject* self = const_cast<Tarnelobject*>(DVDObjectOfRole(this)))
            anchor = std::make_shared<DVDSingleAssetFolderHCL>(self, filter);
    return anchor;
}

// ---- DVDButtonHCL ----

QString DVDButtonHCL::getItemName(uint32_t index) const
{
    const Tarnelobject* button = objectAt(index);
    return button ? button->getShortRelRefName() : QString();
}

QString DVDButtonHCL::getItemNameH(uint32_t index) const
{
    const Tarnelobject* button = objectAt(index);
    return button ? button->getName() : QString();
}

// ---- DVDTrackHCL ----

Tarnelobject* DVDTrackHCL::getArray() const
{
    if (!m_Project)
        return nullptr;
    return m_SlideShows ? m_Project->getDVDSlideShowArray() : m_Project->getDVDTrackArray();
}

namespace {
DVDTrackP* trackRole(Tarnelobject* o)
{
    return dynamic_cast<DVDTrackP*>(o);
}
} // namespace

std::shared_ptr<DVDChoiceList> DVDTrackHCL::findTrackList(uint32_t index, uint32_t* subIndex,
                                                          Tarnelobject** trackOut) const
{
    const Tarnelobject* folder = getArray();
    if (!folder)
        return nullptr;
    uint64_t total = 0;
    for (uint32_t t = 0; t < folder->getNumChildren(); ++t) {
        Tarnelobject* track = folder->getChildObj(t);
        DVDTrackP* role = trackRole(track);
        if (!role)
            continue;
        auto list = role->getMarkerCL(m_Chaptermarker);
        const uint32_t n = list ? list->getNumItems() : 0;
        if (index < total + n) {
            *subIndex = uint32_t(index - total);
            if (trackOut)
                *trackOut = track;
            return list;
        }
        total += n;
    }
    return nullptr;
}

Tarnelobject* DVDTrackHCL::findItemObjectH(uint32_t index) const
{
    const Tarnelobject* folder = getArray();
    return folder && index < folder->getNumChildren() ? folder->getChildObj(index) : nullptr;
}

uint32_t DVDTrackHCL::getNumItems() const
{
    const Tarnelobject* folder = getArray();
    if (!folder)
        return 0;
    uint64_t total = 0;
    for (uint32_t t = 0; t < folder->getNumChildren(); ++t)
        if (DVDTrackP* role = trackRole(folder->getChildObj(t)))
            if (auto list = role->getMarkerCL(m_Chaptermarker))
                total += list->getNumItems();
    return uint32_t(qMin<uint64_t>(total, POS_NOTFOUND - 1));
}

uint32_t DVDTrackHCL::getNumItemsH() const
{
    const Tarnelobject* folder = getArray();
    return folder ? folder->getNumChildren() : 0;
}

std::shared_ptr<DVDChoiceList> DVDTrackHCL::getSubChoiceList(uint32_t index) const
{
    DVDTrackP* role = trackRole(findItemObjectH(index));
    return role ? role->getMarkerCL(m_Chaptermarker) : nullptr;
}

std::shared_ptr<DVDChoiceList> DVDTrackHCL::getAnchorList(uint32_t index) const
{
    DVDTrackP* role = trackRole(findItemObjectH(index));
    return role ? role->getMarkerHCL(m_Chaptermarker) : nullptr;
}

QString DVDTrackHCL::getItemNameH(uint32_t index) const
{
    const Tarnelobject* track = findItemObjectH(index);
    return track ? track->getName() : QString();
}

QString DVDTrackHCL::getPNameH(uint32_t index) const
{
    const Tarnelobject* track = findItemObjectH(index);
    return track ? track->getRefName() : QString();
}

uint64_t DVDTrackHCL::getItemValueH(uint32_t index) const
{
    const Tarnelobject* track = findItemObjectH(index);
    return track ? track->getID() : 0;
}

QStringList DVDTrackHCL::getPathAtPosH(uint32_t index) const
{
    uint32_t sub = 0;
    Tarnelobject* track = nullptr;
    const auto list = findTrackList(index, &sub, &track);
    if (!list || !track)
        return {};
    return QStringList{track->getName()} << list->getItemNameH(sub);
}

// ---- DVDAssetHCL ----

DVDAssetHCL::DVDAssetHCL(Tarnelobject* folder, int32_t filter)
    : m_Project(folder ? folder->getProject() : nullptr), m_AssetArray(folder), m_AssetTypes(filter)
{
}

Tarnelobject* DVDAssetHCL::getAssetArray() const
{
    if (m_AssetArray)
        return m_AssetArray;
    return m_Project ? m_Project->getMainAssetArray() : nullptr;
}

uint32_t DVDAssetHCL::recursiveCount(const Tarnelobject* folder) const
{
    if (!folder)
        return 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < folder->getNumChildren(); ++i) {
        const Tarnelobject* child = folder->getChildObj(i);
        const int32_t type = DVDAssetTypeOfObject(child);
        if (type == kDVDAssetTypeFolder)
            n += recursiveCount(child);
        else if (checkType(type))
            ++n;
    }
    return n;
}

std::shared_ptr<DVDAssetHCL> DVDAssetHCL::subList(Tarnelobject* folder) const
{
    auto* role = dynamic_cast<DVDAssetArrayP*>(folder);
    return role ? role->getLocalAssetChoiceList(m_AssetTypes) : nullptr;
}

bool DVDAssetHCL::findSubItem(uint32_t index, Item* item) const
{
    const Tarnelobject* folder = getAssetArray();
    if (!folder)
        return false;
    uint64_t count = 0;
    for (uint32_t i = 0; i < folder->getNumChildren(); ++i) {
        Tarnelobject* child = folder->getChildObj(i);
        const int32_t type = DVDAssetTypeOfObject(child);
        if (type == kDVDAssetTypeFolder) {
            const uint32_t inside = recursiveCount(child);
            if (index < count + inside) {
                item->subFolder = child;
                item->localIndex = uint32_t(index - count);
                return true;
            }
            count += inside;
        } else if (checkType(type)) {
            if (count == index) {
                item->asset = child;
                return true;
            }
            ++count;
        }
    }
    return false;
}

uint32_t DVDAssetHCL::getNumItems() const
{
    return recursiveCount(getAssetArray());
}

// An item of this folder answers itself; one inside a sub-folder is asked of that folder's list,
// and without such a list it has no name, value, icon or persistent name and is not valid.
#define DVD_ASSETHCL_ITEM(assetExpr, subExpr, missing)                                                                 \
    Item item;                                                                                                         \
    if (!findSubItem(index, &item))                                                                                    \
        return missing;                                                                                                \
    if (const Tarnelobject* asset = item.asset)                                                                        \
        return assetExpr;                                                                                              \
    const auto sub = subList(item.subFolder);                                                                          \
    return sub ? sub->subExpr : missing;

QString DVDAssetHCL::getItemName(uint32_t index) const
{
    DVD_ASSETHCL_ITEM(DVDAssetDisplayName(asset), getItemName(item.localIndex), QString())
}

QString DVDAssetHCL::getPName(uint32_t index) const
{
    DVD_ASSETHCL_ITEM(asset->getRelRefName(), getPName(item.localIndex), QString())
}

uint64_t DVDAssetHCL::getItemValue(uint32_t index) const
{
    DVD_ASSETHCL_ITEM(asset->getID(), getItemValue(item.localIndex), uint64_t(0))
}

uint32_t DVDAssetHCL::getItemIcon(uint32_t index) const
{
    DVD_ASSETHCL_ITEM(DVDAssetIconForType(DVDAssetTypeOfObject(asset)), getItemIcon(item.localIndex), 0u)
}

bool DVDAssetHCL::isValid(uint32_t index) const
{
    DVD_ASSETHCL_ITEM(asset->isValid() && isReady(asset), isValid(item.localIndex), false)
}

#undef DVD_ASSETHCL_ITEM

Tarnelobject* DVDAssetHCL::findSubItemH(uint32_t index) const
{
    const Tarnelobject* folder = getAssetArray();
    if (!folder)
        return nullptr;
    uint32_t count = 0;
    for (uint32_t i = 0; i < folder->getNumChildren(); ++i) {
        Tarnelobject* child = folder->getChildObj(i);
        const int32_t type = DVDAssetTypeOfObject(child);
        if (type == kDVDAssetTypeFolder || checkType(type)) {
            if (count == index)
                return child;
            ++count;
        }
    }
    return nullptr;
}

uint32_t DVDAssetHCL::getNumItemsH() const
{
    const Tarnelobject* folder = getAssetArray();
    if (!folder)
        return 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < folder->getNumChildren(); ++i) {
        const int32_t type = DVDAssetTypeOfObject(folder->getChildObj(i));
        n += type == kDVDAssetTypeFolder || checkType(type);
    }
    return n;
}

bool DVDAssetHCL::isHierarchItem(uint32_t index) const
{
    return isFolder(findSubItemH(index));
}

std::shared_ptr<DVDChoiceList> DVDAssetHCL::getSubChoiceList(uint32_t index) const
{
    Tarnelobject* entry = findSubItemH(index);
    return isFolder(entry) ? subList(entry) : nullptr;
}

std::shared_ptr<DVDChoiceList> DVDAssetHCL::getAnchorList(uint32_t index) const
{
    Tarnelobject* entry = findSubItemH(index);
    auto* role = isFolder(entry) ? dynamic_cast<DVDAssetArrayP*>(entry) : nullptr;
    return role ? role->getLocalAssetChoiceListAnchor(m_AssetTypes) : nullptr;
}

QString DVDAssetHCL::getItemNameH(uint32_t index) const
{
    return DVDAssetDisplayName(findSubItemH(index));
}

QString DVDAssetHCL::getPNameH(uint32_t index) const
{
    const Tarnelobject* entry = findSubItemH(index);
    return entry ? entry->getRelRefName() : QString();
}

uint64_t DVDAssetHCL::getItemValueH(uint32_t index) const
{
    const Tarnelobject* entry = findSubItemH(index);
    return entry ? entry->getID() : 0;
}

uint32_t DVDAssetHCL::getItemIconH(uint32_t index) const
{
    const Tarnelobject* entry = findSubItemH(index);
    return entry ? DVDAssetIconForType(DVDAssetTypeOfObject(entry)) : 0;
}

bool DVDAssetHCL::isValidH(uint32_t index) const
{
    const Tarnelobject* entry = findSubItemH(index);
    if (!entry)
        return false;
    return isFolder(entry) || (entry->isValid() && isReady(entry));
}

QStringList DVDAssetHCL::getPathAtPosH(uint32_t index) const
{
    Item item;
    if (!findSubItem(index, &item))
        return {};
    // Paths name the stored names, not the stock names shown in menus.
    if (item.asset)
        return {item.asset->getName()};
    QStringList path{item.subFolder->getName()};
    if (const auto sub = subList(item.subFolder))
        path << sub->getPathAtPosH(item.localIndex);
    return path;
}

// ---- Shapes and folder nodes ----

Tarnelobject* DVDShapeAssetHCL::getAssetArray() const
{
    const auto* folders = dynamic_cast<const DVDShapeFoldersP*>(m_Project ? m_Project->getDVDAssetArray() : nullptr);
    return folders && mShapeType >= 0 && mShapeType <= 5 ? folders->getShapeAssetArray(mShapeType) : nullptr;
}

namespace {
std::shared_ptr<DVDChoiceList> folderList(Tarnelobject* folder, int32_t filter)
{
    auto* role = dynamic_cast<DVDAssetArrayP*>(folder);
    return role ? role->getLocalAssetChoiceList(filter) : nullptr;
}
} // namespace

DVDSingleAssetFolderHCL::DVDSingleAssetFolderHCL(Tarnelobject* folder, int32_t filter)
    : DVDHierarchicalChoiceList(QString(), QString(), folderList(folder, filter)), m_AssetArray(folder)
{
}

QString DVDSingleAssetFolderHCL::getItemNameH(uint32_t) const
{
    return m_AssetArray ? m_AssetArray->getShortRelRefName() : QString();
}

QString DVDSingleAssetFolderHCL::getPNameH(uint32_t) const
{
    return m_AssetArray ? m_AssetArray->getRefName() : QString();
}
