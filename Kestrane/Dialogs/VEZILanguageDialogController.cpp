#include "VEZILanguageDialogController.h"
#include "DataObjects/DVDMessage.h"

#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Utilities/QAVViewAdditions.h"
#include "VEZIShellPanels.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int32_t kVEZILanguageDialogControllerPropertyChangedMessage = 4;

QString languageAppText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, QStringLiteral("AppGeneral"));
}

} // namespace

VEZILanguageDialogController::VEZILanguageDialogController(VEZIProject* project, QWidget* parent)
    : QDialog(parent), m_Project(project)
{
    setWindowTitle(languageAppText(QStringLiteral("VEZILanguageDialogTitle")));
    auto* layout = new QVBoxLayout(this);
    m_LanguageTable = new QTableWidget(0, 1, this);
    m_LanguageTable->setObjectName(QStringLiteral("Languages"));
    m_LanguageTable->setHorizontalHeaderLabels({languageAppText(QStringLiteral("VEZILanguageDialogLanguages"))});
    m_LanguageTable->horizontalHeader()->setStretchLastSection(true);
    m_LanguageTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_LanguageTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_LanguageTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    layout->addWidget(m_LanguageTable);
    m_LanguageCodePopup = new DVDPopupButton(this);
    layout->addWidget(m_LanguageCodePopup);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(languageAppText(QStringLiteral("VEZILanguageDialogAdd")), this);
    auto* remove = new QPushButton(languageAppText(QStringLiteral("VEZILanguageDialogRemove")), this);
    auto* cancel = new QPushButton(languageAppText(QStringLiteral("Cancel")), this);
    auto* ok = new QPushButton(languageAppText(QStringLiteral("OK")), this);
    ok->setDefault(true);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { addLanguage(); });
    connect(remove, &QPushButton::clicked, this, [this] { removeLanguage(); });
    connect(ok, &QPushButton::clicked, this, [this] { OK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    // The application's Edit menu is out of reach while the dialog runs: the dialog answers its keys.
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, this, [this] { QAVAdditions::takeUndoStep(windowWillReturnUndoManager(), false); });
    auto* redo = new QShortcut(QKeySequence::Redo, this);
    connect(redo, &QShortcut::activated, this, [this] { QAVAdditions::takeUndoStep(windowWillReturnUndoManager(), true); });

    if (!m_Project) {
        _TSAssertionToLog(TSAssertionObject(this), "initWithProject:", __func__, __FILE__, __LINE__,
                          QStringLiteral("no project"));
        return;
    }
    DVDDiskInterface disc(*m_Project);
    m_CurrentLanguageOID = disc.getCurrentLanguage();
    // A change may arrive while the table is handing out an edit: the table is reloaded after it.
    auto reload = [this](const Platform::Notification&) {
        Platform::EndOfTurnQueue::instance().perform([this] { reloadTable(); }, 0, this, QStringLiteral("reload"));
    };
    Tarnelobject* languages = m_Project->getDVDLanguageArray();
    if (const DVDOID folder = languages ? languages->getID() : 0; isValidOID(folder)) {
        disc.addDVDObserver(m_observers, reload, eMESSAGE_CHILD_ADDED, folder);
        disc.addDVDObserver(m_observers, reload, eMESSAGE_CHILD_DELETED, folder);
    }
    for (uint32_t i = 0; i < disc.getNumDiskLanguages(); ++i)
        disc.addDVDObserver(m_observers, reload, kVEZILanguageDialogControllerPropertyChangedMessage,
                            disc.getDiskLanguageID(i));

    reloadTable();
    m_SelectedLanguageIndex = int(disc.getDiskLanguageIndex(m_CurrentLanguageOID));
    if (m_SelectedLanguageIndex >= 0 && m_SelectedLanguageIndex < m_LanguageTable->rowCount())
        m_LanguageTable->selectRow(m_SelectedLanguageIndex);
    _refreshLanguageCodePopup();
    connect(m_LanguageTable, &QTableWidget::itemSelectionChanged, this, [this] { handleSelectionChanged(); });
    connect(m_LanguageTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_reloading)
            languageNameEdited(item->row(), item->text());
    });
}

KorrelUndoManager* VEZILanguageDialogController::windowWillReturnUndoManager() const
{
    DVDUndoManager* undo = m_Project ? m_Project->getUndoManager() : nullptr;
    return undo ? undo->getKorrelUndoManager() : nullptr;
}

VEZILanguageDialogController::~VEZILanguageDialogController()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    m_observers.clear();
}

void VEZILanguageDialogController::reloadTable()
{
    if (!m_Project)
        return;
    DVDDiskInterface disc(*m_Project);
    DVDLanguageInterface language(*m_Project);
    const int selected = m_LanguageTable->currentRow();
    m_reloading = true;
    const int rows = int(disc.getNumDiskLanguages());
    m_LanguageTable->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        QString name = language.getLanguageName(disc.getDiskLanguageID(uint32_t(row)));
        if (name.isEmpty())
            name = languageAppText(QStringLiteral("Undefined Language"));
        auto* item = new QTableWidgetItem(name);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_LanguageTable->setItem(row, 0, item);
    }
    if (selected >= 0 && selected < rows)
        m_LanguageTable->selectRow(selected);
    m_reloading = false;
}

void VEZILanguageDialogController::handleSelectionChanged()
{
    m_SelectedLanguageIndex = m_LanguageTable->currentRow();
    _refreshLanguageCodePopup();
}

void VEZILanguageDialogController::_refreshLanguageCodePopup()
{
    if (!m_Project)
        return;
    DVDDiskInterface disc(*m_Project);
    if (m_SelectedLanguageIndex < 0 || uint32_t(m_SelectedLanguageIndex) >= disc.getNumDiskLanguages())
        return;
    m_LanguageCodePopup->setParentID(disc.getDiskLanguageID(uint32_t(m_SelectedLanguageIndex)), kLanguageCodePropertyID,
                                     m_Project);
}

void VEZILanguageDialogController::languageNameEdited(int row, const QString& name)
{
    if (!m_Project)
        return;
    DVDDiskInterface disc(*m_Project);
    if (row < 0 || uint32_t(row) >= disc.getNumDiskLanguages())
        return;
    DVDLanguageInterface(*m_Project).setLanguageName(disc.getDiskLanguageID(uint32_t(row)), name);
}

void VEZILanguageDialogController::addLanguage()
{
    if (!m_Project)
        return;
    DVDDiskInterface disc(*m_Project);
    if (disc.getNumDiskLanguages() >= kMaxLanguages) {
        VEZIShellPanels::shared().runAlert(VEZIAlert{
            languageAppText(QStringLiteral("Max. languages exceeded")),
            languageAppText(QStringLiteral("Can't add language")) + QString::number(kMaxLanguages), {languageAppText(QStringLiteral("OK"))}});
        return;
    }
    const DVDOID language = disc.createLanguage();
    if (isValidOID(language)) {
        disc.addCreatedLanguage(language, ~0u);
        disc.addDVDObserver(
            m_observers,
            [this](const Platform::Notification&) {
                Platform::EndOfTurnQueue::instance().perform([this] { reloadTable(); }, 0, this, QStringLiteral("reload"));
            },
            kVEZILanguageDialogControllerPropertyChangedMessage, language);
    }
    reloadTable();
}

void VEZILanguageDialogController::removeLanguage()
{
    if (!m_Project)
        return;
    const int row = m_LanguageTable->currentRow();
    DVDDiskInterface disc(*m_Project);
    if (row < 0 || uint32_t(row) >= disc.getNumDiskLanguages())
        return;
    disc.deleteLanguage(disc.getDiskLanguageID(uint32_t(row)));
    reloadTable();
}

void VEZILanguageDialogController::OK()
{
    // Ends an edit in progress first.
    if (QWidget* editor = m_LanguageTable->focusWidget(); editor && editor != m_LanguageTable)
        m_LanguageTable->setFocus();
    m_LanguageTable->clearSelection();
    done(1);
}

void VEZILanguageDialogController::Cancel()
{
    done(0);
}

void VEZILanguageDialogController::closeEvent(QCloseEvent* event)
{
    setResult(0);
    QDialog::closeEvent(event);
}
