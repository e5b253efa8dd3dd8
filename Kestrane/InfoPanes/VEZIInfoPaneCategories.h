// The inspector's categories: which category an object belongs to, which panes (a header and tabs)
// each category has, and where each category and torn-off tab lives at present.
//
// Panes are made through a closed registry of pane classes: a category builds only the panes whose
// classes are registered (VEZIRegisterInspectorPaneClass), so panes of editors that do not exist
// yet are simply absent, and nothing outside the registry can ever be made. A category's panes are
// made once, the first time it is asked for, and live as long as the controller.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class VEZIInspectorBaseViewModule;
class VEZIInspectorSubCategoryViewModule;
class VEZIInspectorStaticCategoryViewModule;
class VEZIInspectorStaticSubCategoryViewModule;
class VEZIProject;

inline constexpr int32_t kVEZIInspectorNoCategory = 28;
inline constexpr int32_t kVEZIInspectorCategoryCount = 27;
inline constexpr int32_t kVEZIInspectorSubCategorySlots = 66;

// The category of an object (28: none).
int32_t getCategoryIDFromOID(VEZIProject& project, DVDOID oid);
// The category of a sub-category (28: none).
int32_t getCategoryID(uint32_t subCategoryID);

// How a pane of the table is made: the class's plain initialiser, or with a sub-category id and/or
// the name of the view it shows.
struct VEZIInspectorPaneEntry {
    QString className;
    std::optional<int32_t> subCategoryID;
    QString viewName;
};
using VEZIInspectorPaneFactory = std::function<VEZIInspectorSubCategoryViewModule*(const VEZIInspectorPaneEntry&)>;
void VEZIRegisterInspectorPaneClass(const QString& className, VEZIInspectorPaneFactory factory);
void VEZIUnregisterInspectorPaneClass(const QString& className);
// The pane classes of this subsystem that exist (called when the inspector is first made).
void VEZIRegisterInspectorPaneClasses();

// One row of the category table.
struct VEZIInspectorCategoryEntry {
    QString titleKey;
    std::optional<VEZIInspectorPaneEntry> header;
    QList<VEZIInspectorPaneEntry> tabs;
    int32_t firstSelected = 0;
};
const VEZIInspectorCategoryEntry& VEZIInspectorCategoryTable(int32_t categoryID);

class VEZIInspectorCategoryInfo {
public:
    explicit VEZIInspectorCategoryInfo(int32_t categoryID);
    ~VEZIInspectorCategoryInfo();
    VEZIInspectorCategoryInfo(const VEZIInspectorCategoryInfo&) = delete;
    VEZIInspectorCategoryInfo& operator=(const VEZIInspectorCategoryInfo&) = delete;

    int getNumSubCategories() const { return int(m_SubCategoryViewArray.size()); }
    VEZIInspectorSubCategoryViewModule* getHeaderModule() const { return m_HeaderSubCategory.get(); }
    int32_t getCategory() const { return m_category; }
    QString getCategoryName() const { return m_Title; }
    int32_t getSelectedSubCategoryID() const { return m_CurrSubCategoryID; }
    void setSelectedSubCategoryID(int32_t id) { m_CurrSubCategoryID = id; }
    VEZIInspectorSubCategoryViewModule* getSubCategoryModuleAtIndex(int index) const;
    VEZIInspectorSubCategoryViewModule* getSubCategoryModule(int32_t subCategoryID) const;
    int indexOfSubCategoryModule(int32_t subCategoryID) const;
    // Ownership moves into the category.
    void insertSubCategoryModule(std::unique_ptr<VEZIInspectorSubCategoryViewModule> pane, int index);
    // Ownership moves to the caller; none out of range.
    std::unique_ptr<VEZIInspectorSubCategoryViewModule> removeSubCategoryModuleAtIndex(int index);
    void setViewModule(VEZIInspectorBaseViewModule* view) { m_viewModule = view; }
    VEZIInspectorBaseViewModule* viewModule() const { return m_viewModule; }
    void setOID(DVDOID oid, VEZIProject* project);

private:
    int32_t m_category;
    QList<VEZIInspectorSubCategoryViewModule*> m_SubCategoryViewArray; // owned
    std::unique_ptr<VEZIInspectorSubCategoryViewModule> m_HeaderSubCategory;
    VEZIInspectorBaseViewModule* m_viewModule = nullptr;
    int32_t m_CurrSubCategoryID = 0;
    QString m_Title;
};

class VEZIInspectorCategoryManager {
public:
    // None for 28; made on first use otherwise.
    VEZIInspectorCategoryInfo* getCategory(int32_t categoryID);
    VEZIInspectorCategoryInfo* initializeCategory(int32_t categoryID);
    bool categoryExists(int32_t categoryID) const;
    VEZIInspectorCategoryInfo* getCategoryIfExists(int32_t categoryID) const;
    void addCategory(std::unique_ptr<VEZIInspectorCategoryInfo> category);
    std::unique_ptr<VEZIInspectorCategoryInfo> removeCategory(int32_t categoryID);
    // Puts a pane back into its category, before the first tab with a larger id.
    void addSubCategoryModule(std::unique_ptr<VEZIInspectorSubCategoryViewModule> pane);
    std::unique_ptr<VEZIInspectorSubCategoryViewModule> removeSubCategoryModule(int32_t subCategoryID);
    bool holdsPane(const void* pane) const;

private:
    static bool inRange(int32_t id) { return id >= 0 && id < kVEZIInspectorCategoryCount; }
    std::array<std::unique_ptr<VEZIInspectorCategoryInfo>, kVEZIInspectorCategoryCount> m_slots;
};

// The panes torn off into windows of their own, by sub-category id.
class VEZIInspectorSubCategoryManager {
public:
    void addSubCategoryModule(std::unique_ptr<VEZIInspectorSubCategoryViewModule> pane);
    std::unique_ptr<VEZIInspectorSubCategoryViewModule> removeSubCategoryModule(int32_t subCategoryID);
    VEZIInspectorSubCategoryViewModule* getSubCategoryModule(int32_t subCategoryID) const;

private:
    std::array<std::unique_ptr<VEZIInspectorSubCategoryViewModule>, kVEZIInspectorSubCategorySlots> m_slots;
};

class VEZIInspectorCategoryController {
public:
    VEZIInspectorCategoryInfo* getCategoryInfo(int32_t categoryID);
    bool isBaseCategory(int32_t categoryID) const { return m_baseCategoryManager.categoryExists(categoryID); }
    bool isStaticCategory(int32_t categoryID) const { return m_staticCategoryManager.categoryExists(categoryID); }
    VEZIInspectorSubCategoryViewModule* getSubCategoryModule(int32_t subCategoryID) const
    {
        return m_staticSubCategoryManager.getSubCategoryModule(subCategoryID);
    }
    // The category of the view moves to the static manager; its window's module is returned.
    std::unique_ptr<VEZIInspectorStaticCategoryViewModule> createCategoryModule(VEZIInspectorBaseViewModule* baseView);
    // The pane leaves its category for the registry; its window's module is returned.
    std::unique_ptr<VEZIInspectorStaticSubCategoryViewModule> createSubCategoryModule(VEZIInspectorSubCategoryViewModule* pane);
    std::unique_ptr<VEZIInspectorSubCategoryViewModule> removeSubCategoryModule(int32_t subCategoryID);
    void closeCategoryModule(VEZIInspectorStaticCategoryViewModule* view);
    void closeSubCategoryModule(VEZIInspectorStaticSubCategoryViewModule* view);
    // Whether the pointer is one of the panes made so far (notifications name panes by address).
    bool knowsPane(const void* pane) const;

private:
    VEZIInspectorCategoryManager m_baseCategoryManager;
    VEZIInspectorCategoryManager m_staticCategoryManager;
    VEZIInspectorSubCategoryManager m_staticSubCategoryManager;
};
