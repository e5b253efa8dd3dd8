#include "InfoPanes/QAVRegisterPartitioningController.h"

#include "Controls/VEZICells.h"
#include "DataObjects/DVDRegister.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "Utilities/VEZIUndoStep.h"
#include "VEZIShellPanels.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int32_t kPartitioningPropertyChanged = 4;
constexpr int32_t kPartitioningRegisterClassID = 21;
constexpr int32_t kPartitioningCellClassID = 22;
constexpr int kPartitioningRegisterRole = Qt::UserRole + 1;
constexpr int kPartitioningCellRole = Qt::UserRole + 2;

QString partitioningText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(""), QStringLiteral("GPRMPartitioning"));
}

} // namespace

QAVRegisterPartitioningController::QAVRegisterPartitioningController() : _reloadContext(std::make_unique<QObject>())
{
    // The class's log detail, read once.
    static const bool logLevelSet = (TSSetLogDetailLevelFromDefault(QStringLiteral("QAVRegisterPartitioningController"),
                                                                    QStringLiteral("QAVRegisterPartitioningControllerDebugLevel")),
                                     true);
    (void)logLevelSet;
}

QAVRegisterPartitioningController::~QAVRegisterPartitioningController()
{
    observe(false);
    if (_view && !_view->parentWidget())
        delete _view.data();
}

QString QAVRegisterPartitioningController::defaultImportExportFolder()
{
    const QString stored = Platform::UserDefaults::standard().stringForKey(kImportFolderKey);
    if (!stored.isEmpty())
        return stored;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QWidget* QAVRegisterPartitioningController::view()
{
    if (_view)
        return _view;
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("GPRMPartitioning"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    _registerOutlineView = new QTreeWidget(view);
    _registerOutlineView->setObjectName(QStringLiteral("RegisterOutline"));
    _registerOutlineView->setColumnCount(2);
    _registerOutlineView->setHeaderLabels({partitioningText(QStringLiteral("RegisterColumn")),
                                           partitioningText(QStringLiteral("PartitionColumn"))});
    _registerOutlineView->header()->setStretchLastSection(true);
    _registerOutlineView->setColumnWidth(0, 90);
    // Cell rows name their cell in the plain text cell; register rows carry their width pop-up.
    _registerOutlineView->setItemDelegateForColumn(1, new QAVTextFieldCell(_registerOutlineView));
    _registerOutlineView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::SelectedClicked);
    layout->addWidget(_registerOutlineView, 1);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* key, const char* name, void (QAVRegisterPartitioningController::*handler)()) {
        auto* b = new QPushButton(partitioningText(QString::fromLatin1(key)), view);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, view, [this, handler] { (this->*handler)(); });
        buttons->addWidget(b);
    };
    button("ResetButton", "Reset", &QAVRegisterPartitioningController::resetRegisterPartitioning);
    buttons->addStretch(1);
    button("ImportButton", "Import", &QAVRegisterPartitioningController::importRegisterPartitioning);
    button("ExportButton", "Export", &QAVRegisterPartitioningController::exportRegisterPartitioning);
    layout->addLayout(buttons);
    QObject::connect(_registerOutlineView, &QTreeWidget::itemChanged, view, [this](QTreeWidgetItem* item, int column) {
        if (_reloading || column != 1 || !item->parent())
            return;
        renameCell(item->parent()->data(0, kPartitioningRegisterRole).toUInt(), item->data(0, kPartitioningCellRole).toUInt(),
                   item->text(1));
    });
    _view = view;
    _resetUserInterface();
    return _view;
}

void QAVRegisterPartitioningController::setProject(VEZIProject* project)
{
    if (project == _project)
        return;
    observe(false);
    _project = project;
    _resetUserInterface();
}

void QAVRegisterPartitioningController::_resetUserInterface()
{
    observe(false);
    if (_project && _registerOutlineView)
        observe(true);
    reloadOutline();
}

void QAVRegisterPartitioningController::observe(bool on)
{
    if (!on) {
        m_observers.clear();
        _observedProject = nullptr;
        return;
    }
    _observedProject = _project;
    MethodsFromInterfaceLayer ui(*_project);
    auto reload = [this](const Platform::Notification&) { scheduleReload(); };
    ui.addDVDClassObserver(m_observers, reload, kPartitioningPropertyChanged, kPartitioningRegisterClassID);
    ui.addDVDClassObserver(m_observers, reload, kPartitioningPropertyChanged, kPartitioningCellClassID);
    m_observers.add(DVDRegisterCellWidthDidChangeNotification, nullptr, reload);
    m_observers.add(DVDRegisterCellUsageDidChangeNotification, nullptr, reload);
}

void QAVRegisterPartitioningController::reloadOutline()
{
    if (!_registerOutlineView)
        return;
    _reloading = true;
    _registerOutlineView->clear();
    if (_project) {
        DVDRegisterInterface registers(*_project);
        MethodsFromInterfaceLayer ui(*_project);
        for (uint32_t r = 0; r < registers.getNumOfRegisters(); ++r) {
            auto* item = new QTreeWidgetItem(_registerOutlineView);
            item->setText(0, Platform::stringWithFormat(partitioningText(QStringLiteral("GPRMLabel")), int(r)));
            item->setData(0, kPartitioningRegisterRole, r);
            const uint32_t cells = registers.getNumOfRegistersCells(r);
            for (uint32_t c = 0; c < cells; ++c) {
                auto* cell = new QTreeWidgetItem(item);
                cell->setText(0, Platform::stringWithFormat(QStringLiteral("%d"), int(c + 1)));
                cell->setData(0, kPartitioningCellRole, c);
                cell->setText(1, registers.getRegisterCellName_OID(registers.getOIDofRegisterCell(r, c)));
                cell->setFlags(cell->flags() | Qt::ItemIsEditable);
            }
            auto* widths = new QComboBox;
            widths->setObjectName(QStringLiteral("Widths%1").arg(r));
            static const std::pair<uint32_t, const char*> kWidthItems[] = {
                {16, "Width16"}, {8, "Width8"}, {4, "Width4"}, {2, "Width2"}, {1, "Width1"}};
            for (const auto& [w, key] : kWidthItems)
                widths->addItem(partitioningText(QString::fromLatin1(key)), w);
            widths->setCurrentIndex(widths->findData(16 / std::max<uint32_t>(cells, 1)));
            widths->setEnabled(registers.canPartitionRegisterWithNumber(r));
            _registerOutlineView->setItemWidget(item, 1, widths);
            QObject::connect(widths, QOverload<int>::of(&QComboBox::activated), widths, [this, r, widths](int index) {
                chooseCellWidth(r, widths->itemData(index).toUInt());
            });
            item->setExpanded(cells > 1);
        }
    }
    _reloading = false;
}

void QAVRegisterPartitioningController::scheduleReload()
{
    if (_reloadPending)
        return;
    _reloadPending = true;
    QMetaObject::invokeMethod(_reloadContext.get(), [this] {
        _reloadPending = false;
        reloadOutline();
    }, Qt::QueuedConnection);
}

void QAVRegisterPartitioningController::chooseCellWidth(uint32_t registerNumber, uint32_t width)
{
    if (!_project)
        return;
    DVDRegisterInterface registers(*_project);
    auto* reg = dynamic_cast<DVDRegister*>(registers.getDataObject(registers.getOIDOfRegisterWithNumber(registerNumber)));
    if (!reg)
        return;
    {
        VEZIUndoStep step(_project, partitioningText(QStringLiteral("UndoChangePartitionTitle")));
        reg->setRegisterCellWidth(width);
    }
    // A refused width (register in use) shows the register as it is.
    scheduleReload();
}

void QAVRegisterPartitioningController::renameCell(uint32_t registerNumber, uint32_t cellNumber, const QString& name)
{
    if (!_project)
        return;
    DVDRegisterInterface registers(*_project);
    const DVDOID cell = registers.getOIDofRegisterCell(registerNumber, cellNumber);
    if (!isValidOID(cell))
        return;
    // The model refuses a name that another cell has; the outline then shows the name kept.
    registers.setPropertyName(cell, name);
    scheduleReload();
}

void QAVRegisterPartitioningController::showAlert(const QString& titleKey, const QString& messageKey)
{
    VEZIShellPanels::shared().runAlert(
        {partitioningText(titleKey), partitioningText(messageKey), {partitioningText(QStringLiteral("OKButton"))}});
}

void QAVRegisterPartitioningController::_showCouldNotRepartitionSheet()
{
    int32_t count = 0;
    int32_t first = 0;
    DVDRegisterInterface::getInUseCount(&count, &first);
    const QString title = count == 1
        ? Platform::stringWithFormat(partitioningText(QStringLiteral("CouldNotRepartitionSingularTitle")), int(first))
        : Platform::stringWithFormat(partitioningText(QStringLiteral("CouldNotRepartitionPluralTitle")), int(count));
    const QString message = Platform::stringWithFormat(
        partitioningText(count == 1 ? QStringLiteral("CouldNotRepartitionSingularMessage") : QStringLiteral("CouldNotRepartitionPluralMessage")),
        int(first));
    VEZIShellPanels::shared().runAlert({title, message, {partitioningText(QStringLiteral("OKButton"))}});
}

void QAVRegisterPartitioningController::resetRegisterPartitioning()
{
    if (!_project)
        return;
    int32_t status = 0;
    {
        VEZIUndoStep step(_project, partitioningText(QStringLiteral("ResetButton")));
        status = DVDRegisterInterface(*_project).resetRegisterPartitioning();
    }
    reloadOutline();
    if (status == DVDRegisterInterface::kPartitionRegistersInUse)
        _showCouldNotRepartitionSheet();
}

void QAVRegisterPartitioningController::exportRegisterPartitioning()
{
    if (!_project)
        return;
    VEZIFilePanel panel;
    panel.kind = VEZIFilePanel::kSave;
    panel.title = partitioningText(QStringLiteral("ExportGPRMPartitionsTitle"));
    panel.prompt = partitioningText(QStringLiteral("ExportGPRMPartitionsPrompt"));
    panel.directory = defaultImportExportFolder();
    panel.types = {kFileType};
    const VEZIFilePanelResult chosen = VEZIShellPanels::shared().runFilePanel(panel);
    if (!chosen.directory.isEmpty())
        Platform::UserDefaults::standard().setString(chosen.directory, kImportFolderKey);
    if (!chosen.paths.isEmpty())
        exportToPath(chosen.paths.first());
}

bool QAVRegisterPartitioningController::exportToPath(const QString& path)
{
    if (!_project)
        return false;
    QString target = path;
    if (QFileInfo(target).suffix().compare(kFileType, Qt::CaseInsensitive) != 0)
        target += QLatin1Char('.') + kFileType;
    if (DVDRegisterInterface(*_project).exportRegisterPartitioningToPath(target) == DVDRegisterInterface::kPartitionDone)
        return true;
    showAlert(QStringLiteral("CouldNotExportPartitionsTitle"), QStringLiteral("CouldNotRepartitionFileSystemErrorMessage"));
    return false;
}

void QAVRegisterPartitioningController::importRegisterPartitioning()
{
    if (!_project)
        return;
    VEZIFilePanel panel;
    panel.kind = VEZIFilePanel::kOpen;
    panel.title = partitioningText(QStringLiteral("ImportGPRMPartitionsTitle"));
    panel.prompt = partitioningText(QStringLiteral("ImportGPRMPartitionsPrompt"));
    panel.directory = defaultImportExportFolder();
    panel.types = {kFileType};
    const VEZIFilePanelResult chosen = VEZIShellPanels::shared().runFilePanel(panel);
    if (!chosen.directory.isEmpty())
        Platform::UserDefaults::standard().setString(chosen.directory, kImportFolderKey);
    if (!chosen.paths.isEmpty())
        importFromPath(chosen.paths.first());
}

void QAVRegisterPartitioningController::importFromPath(const QString& path)
{
    if (!_project)
        return;
    const QString undoName = partitioningText(QStringLiteral("UndoImportPartitionsTitle"));
    int32_t status = 0;
    {
        VEZIUndoStep step(_project, undoName);
        status = DVDRegisterInterface(*_project).importRegisterPartitioningFromPath(path);
    }
    reloadOutline();
    switch (status) {
    case DVDRegisterInterface::kPartitionUnreadable:
        showAlert(QStringLiteral("CouldNotImportPartitionsTitle"), QStringLiteral("CouldNotRepartitionFileSystemErrorMessage"));
        break;
    case DVDRegisterInterface::kPartitionTooFewRegisters:
        showAlert(QStringLiteral("CouldNotImportPartitionsTitle"), QStringLiteral("CouldNotRepartitionRegisterCountMessage"));
        break;
    case DVDRegisterInterface::kPartitionMalformedEntry:
        showAlert(QStringLiteral("CouldNotImportPartitionsTitle"), QStringLiteral("CouldNotRepartitionPartitionCountMessage"));
        break;
    case DVDRegisterInterface::kPartitionRegistersInUse: _showCouldNotRepartitionSheet(); break;
    default: break;
    }
}

// ---- The script inspector's "General" tab ----

VEZIInspectorScriptViewModule::VEZIInspectorScriptViewModule() = default;
VEZIInspectorScriptViewModule::~VEZIInspectorScriptViewModule() = default;

QString VEZIInspectorScriptViewModule::getLabel() const
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QStringLiteral("General"), QString(""), QStringLiteral("InfoPanes"));
}

QWidget* VEZIInspectorScriptViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorScriptViewModule"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(4, 4, 4, 4);
    return view;
}

void VEZIInspectorScriptViewModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    _partitioningController = std::make_unique<QAVRegisterPartitioningController>();
    view()->layout()->addWidget(_partitioningController->view());
    _partitioningController->setProject(project());
}

void VEZIInspectorScriptViewModule::setOID(DVDOID oid)
{
    if (_partitioningController)
        _partitioningController->setProject(oid ? project() : nullptr);
    VEZIInspectorSubCategoryViewModule::setOID(oid);
}
