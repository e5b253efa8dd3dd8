#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPaneHeaderModules.h"
#include "InfoPanes/VEZIInfoPaneMarkerViewModules.h"
#include "InfoPanes/VEZIInfoPaneProjectViewModules.h"
#include "InfoPanes/VEZIInfoPaneClipViewModules.h"
#include "InfoPanes/VEZIInfoPaneTrackViewModules.h"
#include "InfoPanes/VEZIInfoPaneVideoTitleSetModules.h"
#include "InfoPanes/VEZIInfoPaneStoryViewModules.h"
#include "InfoPanes/VEZIInfoPaneWaitAfterPlaybackModule.h"
#include "InfoPanes/VEZIInfoPaneAssetViewModules.h"
#include "InfoPanes/VEZIInfoPaneButtonModules.h"
#include "InfoPanes/VEZIInfoPaneMenuModules.h"
#include "InfoPanes/VEZIInfoPaneMenuUserOpsModule.h"
#include "InfoPanes/VEZIInfoPaneMenuPlaybackModule.h"
#include "InfoPanes/VEZIInfoPaneLayersModules.h"

#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "InfoPanes/VEZIButtonColorMappingPIModule.h"
#include "InfoPanes/QAVRegisterPartitioningController.h"
#include "InfoPanes/VEZIInfoPaneSlideshowViewModules.h"
#include "InfoPanes/VEZIInfoPaneTransitionModules.h"
#include "InfoPanes/VEZIInfoPaneProjectAdvancedModules.h"
#include "InfoPanes/VEZIInfoPaneProjectViewReplicationModule.h"
#include "InfoPanes/VEZIInfoPaneScriptEditorViewModule.h"
#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"
#include "InfoPanes/VEZIInfoPaneSubtitleColorViewModule.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Runtime/Bundle.h"

#include <QHash>

namespace {

// Category titles come from the inspector's own table.
QString categoryTitle(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(key, QString(""), QStringLiteral("PaneTitles"));
}

QHash<QString, VEZIInspectorPaneFactory>& paneRegistry()
{
    static QHash<QString, VEZIInspectorPaneFactory> registry;
    return registry;
}

VEZIInspectorPaneEntry pane(const char* cls, std::optional<int32_t> id = std::nullopt, const char* viewName = nullptr)
{
    return VEZIInspectorPaneEntry{QString::fromLatin1(cls), id, viewName ? QString::fromLatin1(viewName) : QString()};
}

std::unique_ptr<VEZIInspectorSubCategoryViewModule> makePane(const VEZIInspectorPaneEntry& entry)
{
    const auto it = paneRegistry().constFind(entry.className);
    if (it == paneRegistry().constEnd()) {
        // The category shows without it; the log says which pane is missing.
        TSLog(QStringLiteral("VEZIInspectorCategoryInfo"), 0,
              QStringLiteral("VEZIInspectorCategoryInfo: no pane class \"%@\" is registered; its category shows without it"),
              entry.className);
        return nullptr;
    }
    return std::unique_ptr<VEZIInspectorSubCategoryViewModule>((*it)(entry));
}

} // namespace

void VEZIRegisterInspectorPaneClass(const QString& className, VEZIInspectorPaneFactory factory)
{
    paneRegistry().insert(className, std::move(factory));
}

void VEZIUnregisterInspectorPaneClass(const QString& className)
{
    paneRegistry().remove(className);
}

void VEZIRegisterInspectorPaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorProjectViewReplicationModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorProjectViewReplicationModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIButtonColorMappingPIModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIButtonColorMappingPIModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIMenuEditorColorMappingTabModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIMenuEditorColorMappingTabModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIMenuEditorButtonColorMappingTabModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIMenuEditorButtonColorMappingTabModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorTrackViewModule2"), [](const VEZIInspectorPaneEntry& entry) {
        return new VEZIInspectorTrackViewModule2(entry.subCategoryID.value_or(VEZIInspectorTrackViewModule2::kTrackSubCategory));
    });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorScriptViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorScriptViewModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorScriptEditorViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorScriptEditorViewModule; });
    VEZIRegisterInspectorHeaderClasses();
    VEZIRegisterInspectorAssetPaneClasses();
    VEZIRegisterInspectorSubtitlePaneClasses();
    VEZIRegisterInspectorSubtitleColorPaneClass();
    VEZIRegisterInspectorProjectAdvancedPaneClasses();
    VEZIRegisterInspectorMarkerPaneClasses();
    VEZIRegisterInspectorProjectViewPaneClasses();
    VEZIRegisterInspectorVideoTitleSetPaneClasses();
    VEZIRegisterInspectorTrackPaneClasses();
    VEZIRegisterInspectorClipPaneClasses();
    VEZIRegisterInspectorStoryPaneClasses();
    VEZIRegisterInspectorSlideshowPaneClasses();
    VEZIRegisterInspectorTransitionPaneClasses();
    VEZIRegisterInspectorMenuPaneClasses();
    VEZIRegisterInspectorButtonPaneClasses();
    VEZIRegisterInspectorMenuUserOpsPaneClass();
    VEZIRegisterInspectorMenuPlaybackPaneClass();
    VEZIRegisterInspectorLayerPaneClasses();
}

const VEZIInspectorCategoryEntry& VEZIInspectorCategoryTable(int32_t categoryID)
{
    static const QList<VEZIInspectorCategoryEntry> table{
        /* 0 */ {"Disc", pane("VEZIInspectorProjectHeaderModule"),
                 {pane("VEZIInspectorProjectViewModule"), pane("VEZIInspectorProjectViewReplicationModule"),
                  pane("VEZIInspectorProjectRegionCopyrightModule"), pane("VEZIInspectorProjectAdvancedModule")},
                 1},
        /* 1 */ {"Track", pane("VEZIInspectorTrackHeaderModule", 5, "VEZIInspectorTrackHeaderModule"),
                 {pane("VEZIInspectorTrackViewModule1"), pane("VEZIInspectorTrackViewModule3"),
                  pane("VEZIInspectorTrackViewModule2", 7), pane("VEZIInspectorSlideshowTransitionModule")},
                 6},
        /* 2 */ {"Menu", pane("VEZIInspectorMenuHeaderModule"),
                 {pane("VEZIMenuEditorPlaybackTabModule"), pane("VEZIMenuEditorMenuTabModule"),
                  pane("VEZIInspectorMenuTransitionModule", 12), pane("VEZIMenuEditorColorMappingTabModule"),
                  pane("VEZIMenuEditorUserOpsTabModule")},
                 10},
        /* 3 */ {"Button", pane("VEZIInspectorButtonHeaderModule"),
                 {pane("VEZIButtonStylePIModule"), pane("VEZIButtonAdvancedPIModule"), pane("VEZIButtonColorMappingPIModule"),
                  pane("VEZIInspectorMenuTransitionModule", 20)},
                 17},
        /* 4 */ {"Marker", pane("VEZIInspectorMarkerHeaderModule"),
                 {pane("VEZIInspectorMarkerViewModule"), pane("VEZIInspectorMarkerViewUserOpsModule")}, 22},
        /* 5 */ {"Video Clip", pane("VEZIInspectorClipHeaderModule", std::nullopt, "VEZIInspectorClipHeaderModule"),
                 {pane("VEZIInspectorVideoClipViewModule")}, 24},
        /* 6 */ {"Audio Clip", pane("VEZIInspectorClipHeaderModule", std::nullopt, "VEZIInspectorClipHeaderModule"),
                 {pane("VEZIInspectorAudioClipViewModule")}, 25},
        /* 7 */ {QString(), std::nullopt, {}, 0},
        /* 8 */ {"Subtitle", pane("VEZIInspectorSubtitleClipHeaderModule"),
                 {pane("VEZIInspectorSubtitleClipViewModule"), pane("VEZIInspectorSubtitleButtonViewModule"),
                  pane("VEZIInspectorSubtitleColorViewModule")},
                 27},
        /* 9 */ {"Video Asset", pane("VEZIInspectorAssetHeaderModule"), {pane("VEZIInspectorVideoAssetViewModule")}, 30},
        /* 10 */ {"Audio Asset", pane("VEZIInspectorAssetHeaderModule"), {pane("VEZIInspectorAudioAssetViewModule")}, 31},
        /* 11 */ {"Picture Asset", pane("VEZIInspectorAssetHeaderModule"), {pane("VEZIInspectorGraphicAssetViewModule")}, 32},
        /* 12 */ {"Story", pane("VEZIInspectorTrackHeaderModule", 33, "VEZIInspectorStoryViewHeaderModule"),
                  {pane("VEZIInspectorStoryViewModule"), pane("VEZIInspectorTrackViewModule2", 35)}, 34},
        /* 13 */ {"Story Marker", pane("VEZIInspectorMarkerHeaderModule"), {pane("VEZIInspectorStoryMarkerViewModule")}, 36},
        /* 14 */ {"Slideshow", pane("VEZIInspectorTrackHeaderModule", 5, "VEZIInspectorTrackHeaderModule"),
                  {pane("VEZIInspectorSlideshowViewModule"), pane("VEZIInspectorSlideshowAdvancedModule", 63),
                   pane("VEZIInspectorSlideshowTransitionModule", 61)},
                  37},
        /* 15 */ {"Slide", pane("VEZIInspectorClipHeaderModule", std::nullopt, "VEZIInspectorSlideHeaderModule"),
                  {pane("VEZIInspectorSlideViewModule"), pane("VEZIInspectorSlideshowTransitionModule", 62)}, 38},
        /* 16 */ {"Script", pane("VEZIInspectorScriptHeaderModule"), {pane("VEZIInspectorScriptViewModule")}, 42},
        /* 17 */ {"Script Command", pane("VEZIInspectorScriptEditorHeaderModule"), {pane("VEZIInspectorScriptEditorViewModule")}, 40},
        /* 18 */ {"Language", pane("VEZIInspectorNameHeaderModule", std::nullopt, "VEZIInspectorLanguageHeaderModule"),
                  {pane("VEZIInspectorLanguageViewModule")}, 43},
        /* 19 */ {QString(), std::nullopt, {}, 67},
        /* 20 */ {"Group", pane("VEZIInspectorNameHeaderModule"), {pane("VEZIInspectorGroupViewModule")}, 44},
        /* 21 */ {"Layered Menu", pane("VEZIInspectorLayeredMenuHeaderModule"),
                  {pane("VEZIInspectorLayeredMenuLayersViewModule"), pane("VEZIMenuPIModule", std::nullopt, "VEZILayeredMenuAdvancedPIModule"),
                   pane("VEZIInspectorMenuTransitionModule", 48), pane("VEZIMenuEditorColorMappingTabModule"),
                   pane("VEZIMenuUserOpsPIModule", 50, "VEZIMenuEditorUserOpsTabModule")},
                  46},
        /* 22 */ {"Layered Button", pane("VEZIInspectorButtonHeaderModule"),
                  {pane("VEZIInspectorLayeredButtonViewModule"), pane("VEZIInspectorLayeredButtonLayersViewModule"),
                   pane("VEZIButtonColorMappingPIModule"), pane("VEZIInspectorMenuTransitionModule", 54)},
                  51},
        /* 23 */ {"Drop Zone", pane("VEZIInspectorNameHeaderModule"), {pane("VEZIDropZonePIModule")}, 56},
        /* 24 */ {"Text Object", pane("VEZIInspectorTextButtonHeaderModule"), {pane("VEZITextObjectPIModule")}, 58},
        /* 25 */ {"Video Clip", pane("VEZIInspectorClipHeaderModule", std::nullopt, "VEZIInspectorClipHeaderModule"),
                  {pane("VEZIInspectorVideoClipViewModule"), pane("VEZIInspectorSlideshowTransitionModule")}, 24},
        /* 26 */ {"VideoTitleSet", pane("VEZIInspectorVideoTitleSetHeaderModule", std::nullopt, "QAVVideoTitleSetInspectorHeaderModule"),
                  {pane("QAVVideoTitleSetInspector", 65)}, 65},
    };
    static const VEZIInspectorCategoryEntry none{QString(), std::nullopt, {}, 0};
    return categoryID >= 0 && categoryID < table.size() ? table.at(categoryID) : none;
}

int32_t getCategoryIDFromOID(VEZIProject& project, DVDOID oid)
{
    DVDButtonInterface buttons(project);
    switch (buttons.getClassID(oid)) {
    case 1: return 0;
    case 2: return 18;
    case 3: return 1;
    case 4: return 14;
    case 5: return 16;
    case 7: {
        if (buttons.getButtonIsDropZone(oid))
            return 23;
        if (buttons.getButtonIsTextOnly(oid))
            return 24;
        const DVDOID menu = buttons.getParentIDOfType(oid, 36);
        return isValidOID(menu) && DVDMenuInterface(project).isLayeredMenu(menu) ? 22 : 3;
    }
    case 12: return 4;
    case 13: return 12;
    case 16: return 6;
    case 17: {
        const DVDOID parent = buttons.getParentIDOfType(oid, {3, 4});
        if (isValidOID(parent) && DVDTrackInterface(project).isTrackSlideshow(parent))
            return 15;
        const DVDOID asset = DVDClipInterface(project).getClipAssetID(oid);
        if (isValidOID(asset) && DVDAssetInterface(project).getAssetType(asset) == 3)
            return 25;
        return 5;
    }
    case 18: return 8;
    case 23: return 10;
    case 24: return 11;
    case 26: return 9;
    case 36: return DVDMenuInterface(project).isLayeredMenu(oid) ? 21 : 2;
    case 49: return 13;
    case 51: return 17;
    case 55: return 20;
    case 68: return 26;
    default: return kVEZIInspectorNoCategory;
    }
}

int32_t getCategoryID(uint32_t id)
{
    if (id == 1 || id == 2)
        return 0;
    if (id >= 6 && id <= 8)
        return 1;
    if (id >= 10 && id <= 15)
        return 2;
    if (id >= 17 && id <= 20)
        return 3;
    if (id == 22 || id == 23)
        return 4;
    if (id >= 27 && id <= 29)
        return 8;
    if (id >= 46 && id <= 49)
        return 21;
    if (id >= 51 && id <= 53)
        return 22;
    switch (id) {
    case 24: return 5;
    case 25: return 6;
    case 30: return 9;
    case 31: return 10;
    case 32: return 11;
    case 34: return 12;
    case 36: return 13;
    case 37:
    case 63: return 14;
    case 38: return 15;
    case 40: return 17;
    case 42: return 16;
    case 43: return 18;
    case 44: return 20;
    case 56: return 23;
    case 58: return 24;
    case 64:
    case 65: return 26;
    default: return kVEZIInspectorNoCategory;
    }
}

// ---- Categories ----

VEZIInspectorCategoryInfo::VEZIInspectorCategoryInfo(int32_t categoryID) : m_category(categoryID)
{
    if (categoryID < 0 || categoryID >= kVEZIInspectorCategoryCount)
        return;
    const VEZIInspectorCategoryEntry& entry = VEZIInspectorCategoryTable(categoryID);
    if (!entry.titleKey.isEmpty())
        m_Title = categoryTitle(entry.titleKey);
    if (entry.header)
        m_HeaderSubCategory = makePane(*entry.header);
    for (const VEZIInspectorPaneEntry& tab : entry.tabs)
        if (std::unique_ptr<VEZIInspectorSubCategoryViewModule> p = makePane(tab))
            m_SubCategoryViewArray << p.release();
    m_CurrSubCategoryID = entry.firstSelected;
}

VEZIInspectorCategoryInfo::~VEZIInspectorCategoryInfo()
{
    qDeleteAll(m_SubCategoryViewArray);
}

VEZIInspectorSubCategoryViewModule* VEZIInspectorCategoryInfo::getSubCategoryModuleAtIndex(int index) const
{
    if (index < 0 || index >= m_SubCategoryViewArray.size()) {
        TSAssert(index < m_SubCategoryViewArray.size());
        return nullptr;
    }
    return m_SubCategoryViewArray.at(index);
}

VEZIInspectorSubCategoryViewModule* VEZIInspectorCategoryInfo::getSubCategoryModule(int32_t subCategoryID) const
{
    const int index = indexOfSubCategoryModule(subCategoryID);
    return index < 0 ? nullptr : m_SubCategoryViewArray.at(index);
}

int VEZIInspectorCategoryInfo::indexOfSubCategoryModule(int32_t subCategoryID) const
{
    for (int i = 0; i < m_SubCategoryViewArray.size(); ++i)
        if (m_SubCategoryViewArray.at(i)->getSubCategoryID() == subCategoryID)
            return i;
    return -1;
}

void VEZIInspectorCategoryInfo::insertSubCategoryModule(std::unique_ptr<VEZIInspectorSubCategoryViewModule> pane, int index)
{
    if (!pane)
        return;
    if (index < 0 || index > m_SubCategoryViewArray.size()) {
        TSAssert(index <= m_SubCategoryViewArray.size());
        return; // the pane goes with the unique pointer
    }
    m_SubCategoryViewArray.insert(index, pane.release());
}

std::unique_ptr<VEZIInspectorSubCategoryViewModule> VEZIInspectorCategoryInfo::removeSubCategoryModuleAtIndex(int index)
{
    if (index < 0 || index >= m_SubCategoryViewArray.size()) {
        TSAssert(index < m_SubCategoryViewArray.size());
        return nullptr;
    }
    return std::unique_ptr<VEZIInspectorSubCategoryViewModule>(m_SubCategoryViewArray.takeAt(index));
}

void VEZIInspectorCategoryInfo::setOID(DVDOID oid, VEZIProject* project)
{
    for (VEZIInspectorSubCategoryViewModule* p : m_SubCategoryViewArray)
        p->setOID(oid, project, m_viewModule);
}

VEZIInspectorCategoryInfo* VEZIInspectorCategoryManager::getCategory(int32_t id)
{
    if (!inRange(id))
        return nullptr;
    return m_slots[size_t(id)] ? m_slots[size_t(id)].get() : initializeCategory(id);
}

VEZIInspectorCategoryInfo* VEZIInspectorCategoryManager::initializeCategory(int32_t id)
{
    if (!inRange(id))
        return nullptr;
    m_slots[size_t(id)] = std::make_unique<VEZIInspectorCategoryInfo>(id);
    return m_slots[size_t(id)].get();
}

bool VEZIInspectorCategoryManager::categoryExists(int32_t id) const
{
    return inRange(id) && m_slots[size_t(id)] != nullptr;
}

VEZIInspectorCategoryInfo* VEZIInspectorCategoryManager::getCategoryIfExists(int32_t id) const
{
    return inRange(id) ? m_slots[size_t(id)].get() : nullptr;
}

void VEZIInspectorCategoryManager::addCategory(std::unique_ptr<VEZIInspectorCategoryInfo> category)
{
    if (category && inRange(category->getCategory()) && !m_slots[size_t(category->getCategory())])
        m_slots[size_t(category->getCategory())] = std::move(category);
}

std::unique_ptr<VEZIInspectorCategoryInfo> VEZIInspectorCategoryManager::removeCategory(int32_t id)
{
    return inRange(id) ? std::move(m_slots[size_t(id)]) : nullptr;
}

void VEZIInspectorCategoryManager::addSubCategoryModule(std::unique_ptr<VEZIInspectorSubCategoryViewModule> pane)
{
    if (!pane)
        return;
    const int32_t id = pane->getSubCategoryID();
    VEZIInspectorCategoryInfo* category = getCategory(getCategoryID(uint32_t(id)));
    if (!category)
        return;
    int index = 0;
    while (index < category->getNumSubCategories() && category->getSubCategoryModuleAtIndex(index)->getSubCategoryID() <= id)
        ++index;
    category->insertSubCategoryModule(std::move(pane), index);
}

std::unique_ptr<VEZIInspectorSubCategoryViewModule> VEZIInspectorCategoryManager::removeSubCategoryModule(int32_t id)
{
    VEZIInspectorCategoryInfo* category = getCategoryIfExists(getCategoryID(uint32_t(id)));
    if (!category)
        return nullptr;
    const int index = category->indexOfSubCategoryModule(id);
    return index < 0 ? nullptr : category->removeSubCategoryModuleAtIndex(index);
}

void VEZIInspectorSubCategoryManager::addSubCategoryModule(std::unique_ptr<VEZIInspectorSubCategoryViewModule> pane)
{
    if (!pane)
        return;
    const int32_t id = pane->getSubCategoryID();
    if (id >= 0 && id < kVEZIInspectorSubCategorySlots && !m_slots[size_t(id)])
        m_slots[size_t(id)] = std::move(pane);
}

std::unique_ptr<VEZIInspectorSubCategoryViewModule> VEZIInspectorSubCategoryManager::removeSubCategoryModule(int32_t id)
{
    return id >= 0 && id < kVEZIInspectorSubCategorySlots ? std::move(m_slots[size_t(id)]) : nullptr;
}

VEZIInspectorSubCategoryViewModule* VEZIInspectorSubCategoryManager::getSubCategoryModule(int32_t id) const
{
    return id >= 0 && id < kVEZIInspectorSubCategorySlots ? m_slots[size_t(id)].get() : nullptr;
}

// ---- The controller ----

VEZIInspectorCategoryInfo* VEZIInspectorCategoryController::getCategoryInfo(int32_t id)
{
    if (VEZIInspectorCategoryInfo* torn = m_staticCategoryManager.getCategoryIfExists(id))
        return torn;
    return m_baseCategoryManager.getCategory(id);
}

std::unique_ptr<VEZIInspectorStaticCategoryViewModule> VEZIInspectorCategoryController::createCategoryModule(
    VEZIInspectorBaseViewModule* baseView)
{
    TSAssert(baseView != nullptr);
    if (!baseView)
        return nullptr;
    const int32_t id = baseView->getCategoryID();
    if (std::unique_ptr<VEZIInspectorCategoryInfo> category = m_baseCategoryManager.removeCategory(id))
        m_staticCategoryManager.addCategory(std::move(category));
    return std::make_unique<VEZIInspectorStaticCategoryViewModule>(this, id);
}

std::unique_ptr<VEZIInspectorStaticSubCategoryViewModule> VEZIInspectorCategoryController::createSubCategoryModule(
    VEZIInspectorSubCategoryViewModule* pane)
{
    const int32_t id = pane->getSubCategoryID();
    std::unique_ptr<VEZIInspectorSubCategoryViewModule> owned = removeSubCategoryModule(id);
    if (!owned)
        return nullptr; // not a tab of a category: it cannot live on its own
    if (owned.get() != pane) {
        TSAssert(owned.get() == pane);
        m_baseCategoryManager.addSubCategoryModule(std::move(owned));
        return nullptr;
    }
    m_staticSubCategoryManager.addSubCategoryModule(std::move(owned));
    auto window = std::make_unique<VEZIInspectorStaticSubCategoryViewModule>(this, id);
    pane->setBaseViewModule(window.get());
    return window;
}

std::unique_ptr<VEZIInspectorSubCategoryViewModule> VEZIInspectorCategoryController::removeSubCategoryModule(int32_t id)
{
    const int32_t category = getCategoryID(uint32_t(id));
    if (m_baseCategoryManager.categoryExists(category))
        return m_baseCategoryManager.removeSubCategoryModule(id);
    if (m_staticCategoryManager.categoryExists(category))
        return m_staticCategoryManager.removeSubCategoryModule(id);
    return nullptr;
}

void VEZIInspectorCategoryController::closeCategoryModule(VEZIInspectorStaticCategoryViewModule* view)
{
    if (std::unique_ptr<VEZIInspectorCategoryInfo> category = m_staticCategoryManager.removeCategory(view->getCategoryID()))
        m_baseCategoryManager.addCategory(std::move(category));
}

void VEZIInspectorCategoryController::closeSubCategoryModule(VEZIInspectorStaticSubCategoryViewModule* view)
{
    const int32_t id = view->getSubCategoryID();
    const int32_t category = getCategoryID(uint32_t(id));
    VEZIInspectorCategoryManager* manager = m_staticCategoryManager.categoryExists(category) ? &m_staticCategoryManager
                                            : m_baseCategoryManager.categoryExists(category) ? &m_baseCategoryManager
                                                                                              : nullptr;
    if (!manager) {
        TSAssert(0);
        return; // the pane stays in the registry until the inspector goes
    }
    std::unique_ptr<VEZIInspectorSubCategoryViewModule> pane = m_staticSubCategoryManager.removeSubCategoryModule(id);
    if (pane)
        pane->setOID(0, nullptr, nullptr);
    manager->addSubCategoryModule(std::move(pane));
}

bool VEZIInspectorCategoryManager::holdsPane(const void* pane) const
{
    for (const auto& category : m_slots) {
        if (!category)
            continue;
        if (category->getHeaderModule() == pane)
            return true;
        for (int i = 0; i < category->getNumSubCategories(); ++i)
            if (category->getSubCategoryModuleAtIndex(i) == pane)
                return true;
    }
    return false;
}

bool VEZIInspectorCategoryController::knowsPane(const void* pane) const
{
    if (!pane)
        return false;
    for (int32_t id = 0; id < kVEZIInspectorSubCategorySlots; ++id)
        if (m_staticSubCategoryManager.getSubCategoryModule(id) == pane)
            return true;
    return m_baseCategoryManager.holdsPane(pane) || m_staticCategoryManager.holdsPane(pane);
}
