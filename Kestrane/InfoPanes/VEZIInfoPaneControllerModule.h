// The inspector: one floating panel for the whole application that shows the object last selected
// in the current project document, and the windows that categories and tabs were torn off into.
// The application's shell components hand it out as the shared inspector (its window state is kept
// with the workspace under "VEZIInspectorControllerModule"); Window > Inspector toggles it.
#pragma once

#include "NorvSupport/NorvInterface/NorvModule.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "Runtime/NotificationCenter.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellComponents.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class VEZIInspectorBaseViewModule;
class VEZIInspectorMainCategoryViewModule;
class VEZIProjectDocument;

class VEZIInspectorControllerModule : public NorvModule, public VEZIConfigurableModule {
public:
    VEZIInspectorControllerModule();
    ~VEZIInspectorControllerModule() override;

    static VEZIInspectorControllerModule& sharedInstance();
    static bool hasSharedInstance();
    // Ends the shared instance (at termination, and between tests).
    static void destroySharedInstance();

    void toggleWindow();
    void showWindow();
    void updateDocument();
    void setDocument(VEZIProjectDocument* document);
    VEZIProjectDocument* projectDocument() const { return m_document; }
    QWidget* window() const;
    bool isVisible() const;

    VEZIInspectorMainCategoryViewModule* mainView() const { return m_mainCategoryWindowModule.get(); }
    VEZIInspectorCategoryController& categoryController() { return m_categoryController; }
    VEZIInspectorBaseViewModule* getCategoryViewModule(int32_t categoryID) const;
    VEZIInspectorBaseViewModule* getSubCategoryViewModule(int32_t subCategoryID) const;
    QList<VEZIInspectorBaseViewModule*> tornOffWindows() const;

    // ---- Notifications ----
    void createCategoryWindow(const Platform::Notification& note);
    void createSubCategoryWindow(const Platform::Notification& note);
    void closingCategoryWindow(const Platform::Notification& note);
    void closingSubCategoryWindow(const Platform::Notification& note);
    void windowDidBecomeMain(QWidget* window);
    void projectIsClosing(const Platform::Notification& note);

    // ---- Window state (the main window's geometry) ----
    QVariantMap geometryConfigurationDictionary() override;
    void takeGeometryConfigurationFromDictionary(const QVariantMap& dictionary) override;
    QVariantMap configurationDictionary() override;
    void applyConfigurationDictionary(const QVariantMap& dictionary) override;
    void orderOutWindows() override;

protected:
    bool loadView() override { return false; }

private:
    void keepTornOff(std::unique_ptr<VEZIInspectorBaseViewModule> window);
    std::unique_ptr<VEZIInspectorBaseViewModule> takeTornOff(const void* window);
    void retire(std::unique_ptr<VEZIInspectorBaseViewModule> window);
    void placeWindow(VEZIInspectorBaseViewModule* torn, QWidget* from);
    // The main panel and the torn-off windows.
    QList<QWidget*> panelWindows() const;
    // The panels become tool windows of the project window (none: windows of their own).
    void attachToProjectWindow(QWidget* projectWindow);
    // The first time the panel shows without a saved place: beside its project window.
    void placeBesideProjectWindow();
    // A panel was shown: whether its project window was on the screen yet.
    void notePanelShown();

    VEZIInspectorCategoryController m_categoryController;
    std::unique_ptr<VEZIInspectorMainCategoryViewModule> m_mainCategoryWindowModule;
    std::vector<std::unique_ptr<VEZIInspectorBaseViewModule>> m_tornCategoryWindowModuleArray;
    std::vector<std::unique_ptr<VEZIInspectorBaseViewModule>> m_closedWindows;
    QPointer<VEZIProjectDocument> m_document;
    QObject* m_mainWindowObservation = nullptr;
    QPointer<QWidget> m_projectWindow;
    QMetaObject::Connection m_projectWindowGone;
    bool m_placed = false;
    // The panels were shown when their project closed: the next project window to become main shows them.
    bool m_showWithNextProject = false;
    // Panels shown before their project window was on the screen: the window system took them for
    // windows of no window of theirs, stacked below it once it came.
    bool m_shownBeforeProjectWindow = false;
    Platform::ObserverGroup m_observers{this};
};
