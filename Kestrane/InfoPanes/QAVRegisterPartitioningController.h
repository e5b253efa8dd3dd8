// The partitioning of the disc's general registers: an outline with one row per register (its
// label and a pop-up of cell widths, 16, 8, 4, 2 or 1 bits, disabled while a script uses the
// register) and one child row per cell (its number within the register and its editable name).
// Buttons set every register back to one 16-bit cell and export or import the partitioning as a
// partition-map file ("qavPartition": an XML property list {"Version": 1.0, "Registers": [[cell
// names] per register]}), starting in the folder of the user default "PartitionMapImportFolder".
//
// Every change is a write through the register adapter (one undo step). An import that stops at a
// malformed entry keeps what it applied to the registers before it, and says so; registers in use
// are never repartitioned and are reported in the in-use alert.
//
// The script inspector's "General" tab (VEZIInspectorScriptViewModule) and the disc's "Advanced"
// tab show the view.
#pragma once

#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"
#include "Runtime/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class QAVRegisterPartitioningController {
public:
    static inline const QString kImportFolderKey = QStringLiteral("PartitionMapImportFolder");
    static inline const QString kFileType = QStringLiteral("qavPartition");

    QAVRegisterPartitioningController();
    ~QAVRegisterPartitioningController();
    QAVRegisterPartitioningController(const QAVRegisterPartitioningController&) = delete;
    QAVRegisterPartitioningController& operator=(const QAVRegisterPartitioningController&) = delete;

    QWidget* view();
    void setProject(VEZIProject* project);
    VEZIProject* project() const { return _project; }

    // ---- The three buttons ----
    void exportRegisterPartitioning();
    void importRegisterPartitioning();
    void resetRegisterPartitioning();
    // The work of the panels' OK, for a chosen file.
    bool exportToPath(const QString& path);
    void importFromPath(const QString& path);

    // The outline: register rows with their cells as children.
    QTreeWidget* registerOutlineView() const { return _registerOutlineView; }
    // The register's cell width as the outline shows it; chosen as the author does.
    void chooseCellWidth(uint32_t registerNumber, uint32_t width);
    void renameCell(uint32_t registerNumber, uint32_t cellNumber, const QString& name);
    static QString defaultImportExportFolder();

private:
    void _resetUserInterface();
    void reloadOutline();
    // The outline is rebuilt once the event that changed the registers is over (its rows and
    // pop-ups may be what sent it).
    void scheduleReload();
    void observe(bool on);
    void _showCouldNotRepartitionSheet();
    void showAlert(const QString& titleKey, const QString& messageKey);

    VEZIProject* _project = nullptr;
    VEZIProject* _observedProject = nullptr;
    QPointer<QWidget> _view;
    QTreeWidget* _registerOutlineView = nullptr;
    bool _reloading = false;
    bool _reloadPending = false;
    std::unique_ptr<QObject> _reloadContext;
    Platform::ObserverGroup m_observers{this};
};

// The script inspector's "General" tab: the register partitioning of the script's disc.
class VEZIInspectorScriptViewModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 42;

    VEZIInspectorScriptViewModule();
    ~VEZIInspectorScriptViewModule() override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    QString getLabel() const override;
    void setOID(DVDOID oid) override;
    QAVRegisterPartitioningController* partitioningController() const { return _partitioningController.get(); }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    std::unique_ptr<QAVRegisterPartitioningController> _partitioningController;
};
