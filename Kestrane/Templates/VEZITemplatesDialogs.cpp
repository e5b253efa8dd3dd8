#include "Templates/VEZITemplatesDialogs.h"

#include "Runtime/Format.h"
#include "VEZIShellPanels.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
QString functionKeyCharacter(int index)
{
    return index <= 0 ? QString() : QString(QChar(char16_t(0xF703 + index)));
}
} // namespace

// ---- Templates dialog ----

TemplatesDialogController::TemplatesDialogController(VEZIWorkspaceTemplateManager& manager,
                                                     VEZICurrentConfiguration current, QWidget* parent)
    : QDialog(parent), m_manager(manager), m_current(std::move(current))
{
    setObjectName(QStringLiteral("TemplatesDialog"));
    setWindowTitle(manager.text(QStringLiteral("TemplatesDialogTitle")));
    auto* layout = new QVBoxLayout(this);
    m_TemplateTable = new QTableWidget(0, 5, this);
    m_TemplateTable->setHorizontalHeaderLabels({manager.text(QStringLiteral("NameColumn")),
                                                manager.text(QStringLiteral("ShortcutColumn")),
                                                manager.text(QStringLiteral("TypeColumn")),
                                                manager.text(QStringLiteral("AutoLayoutColumn")),
                                                manager.text(QStringLiteral("BoundsColumn"))});
    m_TemplateTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_TemplateTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_TemplateTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_TemplateTable->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    layout->addWidget(m_TemplateTable);
    auto* row = new QHBoxLayout;
    auto button = [&](const char* key) {
        auto* b = new QPushButton(manager.text(QString::fromLatin1(key)), this);
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    m_AddButton = button("AddLabel");
    m_RemoveButton = button("RemoveLabel");
    m_ModifyButton = button("ModifyLabel");
    m_DuplicateButton = button("DuplicateLabel");
    m_ApplyButton = button("ApplyLabel");
    row->addStretch();
    QPushButton* cancelButton = button("CancelLabel");
    QPushButton* okButton = button("OKLabel");
    okButton->setDefault(true);
    layout->addLayout(row);
    _autosizesButton = new QCheckBox(manager.text(QStringLiteral("AutosizeLabel")), this);
    _autosizesButton->setChecked(manager.autosizesTemplates());
    layout->addWidget(_autosizesButton);
    resize(640, 360);

    connect(m_AddButton, &QPushButton::clicked, this, [this] { addTemplate(); });
    connect(m_RemoveButton, &QPushButton::clicked, this, [this] { removeTemplate(); });
    connect(m_ModifyButton, &QPushButton::clicked, this, [this] { updateTemplate(); });
    connect(m_DuplicateButton, &QPushButton::clicked, this, [this] { duplicateTemplate(); });
    connect(m_ApplyButton, &QPushButton::clicked, this, [this] { applyTemplate(); });
    connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(_autosizesButton, &QCheckBox::toggled, this, [this](bool on) { m_manager.setAutosizesTemplates(on); });
    connect(m_TemplateTable, &QTableWidget::itemSelectionChanged, this, [this] { tableViewSelectionDidChange(); });
    connect(m_TemplateTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_reloading || !item)
            return;
        const int r = item->row();
        auto t = templateAtRow(r);
        if (!t)
            return;
        if (item->column() == kNameColumn) {
            renameTemplate(r, item->text());
        } else if (item->column() == kAutoLayoutColumn) {
            t->setAutolayout(item->checkState() == Qt::Checked);
            m_manager.workspaceTemplateDidChange(t.get());
        }
    });
    setAdvancedMode(false);
}

void TemplatesDialogController::setAdvancedMode(bool on)
{
    _advancedMode = on;
    m_TemplateTable->setColumnHidden(kTypeColumn, !on);
    m_TemplateTable->setColumnHidden(kAutoLayoutColumn, !on);
    _autosizesButton->setVisible(on);
    m_TemplateTable->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

int TemplatesDialogController::beginSheet()
{
    reloadTable();
    setWindowModality(Qt::ApplicationModal);
    return exec() == QDialog::Accepted ? 1 : 0;
}

VEZIWorkspaceTemplateRef TemplatesDialogController::templateAtRow(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)] : nullptr;
}

void TemplatesDialogController::fillRow(int row)
{
    const auto& t = m_rows[size_t(row)];
    const bool editable = t->canBeDeleted();
    auto* name = new QTableWidgetItem(t->displayName());
    name->setFlags(editable ? name->flags() | Qt::ItemIsEditable : name->flags() & ~Qt::ItemIsEditable);
    m_TemplateTable->setItem(row, kNameColumn, name);

    auto* shortcut = new QComboBox;
    shortcut->addItem(m_manager.text(QStringLiteral("NoEquivalentLabel")), QString());
    for (int n = 1; n <= 15; ++n)
        shortcut->addItem(QStringLiteral("F%1").arg(n), functionKeyCharacter(n));
    shortcut->setCurrentIndex(menuItemIndexForKeyEquivalent(t->keyEquivalent()));
    connect(shortcut, QOverload<int>::of(&QComboBox::activated), this, [this, t](int index) {
        const auto it = std::find(m_rows.begin(), m_rows.end(), t);
        if (it != m_rows.end())
            setShortcut(int(it - m_rows.begin()), index);
    });
    m_TemplateTable->setCellWidget(row, kShortcutColumn, shortcut);

    auto* kind = new QComboBox;
    for (const char* k : {"UserKind", "BasicLayout", "ExtendedLayout", "AdvancedLayout", "DefaultKind"})
        kind->addItem(m_manager.text(QString::fromLatin1(k)));
    kind->setCurrentIndex(std::max(0, t->type() - 1));
    kind->setEnabled(editable);
    connect(kind, QOverload<int>::of(&QComboBox::activated), this, [this, t](int index) {
        t->setType(index + 1);
        m_manager.workspaceTemplateDidChange(t.get());
    });
    m_TemplateTable->setCellWidget(row, kTypeColumn, kind);

    auto* autolayout = new QTableWidgetItem;
    autolayout->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable
                                  : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    autolayout->setCheckState(t->isAutolayout() ? Qt::Checked : Qt::Unchecked);
    m_TemplateTable->setItem(row, kAutoLayoutColumn, autolayout);
    auto* bounds = new QTableWidgetItem(VEZIStringFromRect(t->bounds()));
    bounds->setFlags(bounds->flags() & ~Qt::ItemIsEditable);
    m_TemplateTable->setItem(row, kBoundsColumn, bounds);
}

void TemplatesDialogController::reloadTable()
{
    m_reloading = true;
    m_rows = m_manager.workspaceTemplates();
    m_TemplateTable->clearContents();
    m_TemplateTable->setRowCount(int(m_rows.size()));
    for (int row = 0; row < int(m_rows.size()); ++row)
        fillRow(row);
    validateShortcutPopUps();
    m_reloading = false;
    tableViewSelectionDidChange();
}

// A shortcut used by another template cannot be chosen.
void TemplatesDialogController::validateShortcutPopUps()
{
    for (int row = 0; row < int(m_rows.size()); ++row) {
        auto* popUp = qobject_cast<QComboBox*>(m_TemplateTable->cellWidget(row, kShortcutColumn));
        auto* model = popUp ? qobject_cast<QStandardItemModel*>(popUp->model()) : nullptr;
        if (!model)
            continue;
        for (int index = 1; index <= 15; ++index) {
            const QString key = functionKeyCharacter(index);
            const bool taken = std::any_of(m_rows.begin(), m_rows.end(), [&](const auto& t) {
                return t != m_rows[size_t(row)] && t->keyEquivalent() == key;
            });
            model->item(index)->setEnabled(!taken);
        }
    }
}

void TemplatesDialogController::setShortcut(int row, int index)
{
    auto t = templateAtRow(row);
    if (!t || index < 0 || index > 15)
        return;
    const QString key = functionKeyCharacter(index);
    const bool taken = !key.isEmpty() && std::any_of(m_rows.begin(), m_rows.end(), [&](const auto& other) {
        return other != t && other->keyEquivalent() == key;
    });
    if (!taken) {
        t->setKeyEquivalent(key);
        m_manager.workspaceTemplateDidChange(t.get());
    }
    if (auto* popUp = qobject_cast<QComboBox*>(m_TemplateTable->cellWidget(row, kShortcutColumn)))
        popUp->setCurrentIndex(menuItemIndexForKeyEquivalent(t->keyEquivalent()));
    validateShortcutPopUps();
}

bool TemplatesDialogController::renameTemplate(int row, const QString& name)
{
    auto t = templateAtRow(row);
    if (!t)
        return false;
    if (name == t->name() || name == t->displayName())
        return true;
    if (!t->canBeDeleted() || !VEZIWorkspaceTemplate::isUsableName(name) || m_manager.workspaceTemplateWithName(name) ||
        name == m_manager.text(QStringLiteral("DefaultName"))) {
        VEZIShellPanels::shared().runAlert(VEZIAlert{m_manager.text(QStringLiteral("CannotRenameConfiguration")),
                                                     Platform::stringWithFormat(m_manager.text(QStringLiteral("CannotRenameMessage")), name),
                                                     {m_manager.text(QStringLiteral("OKLabel"))}});
        m_reloading = true;
        if (QTableWidgetItem* item = m_TemplateTable->item(row, kNameColumn)) {
            item->setText(t->displayName());
            m_reloading = false;
            m_TemplateTable->editItem(item);
        }
        m_reloading = false;
        return false;
    }
    const QString original = t->name();
    t->setName(name);
    m_manager.workspaceTemplateDidChangeName(t.get(), original);
    reloadTable();
    return true;
}

QList<int> TemplatesDialogController::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_TemplateTable->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TemplatesDialogController::selectRows(const QList<int>& rows)
{
    m_TemplateTable->clearSelection();
    for (int row : rows)
        m_TemplateTable->selectionModel()->select(m_TemplateTable->model()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool TemplatesDialogController::canDeleteSelection() const
{
    for (int row : selectedRows())
        if (auto t = templateAtRow(row); t && t->canBeDeleted())
            return true;
    return false;
}

void TemplatesDialogController::tableViewSelectionDidChange()
{
    const QList<int> rows = selectedRows();
    m_RemoveButton->setEnabled(!rows.isEmpty() && canDeleteSelection());
    m_DuplicateButton->setEnabled(!rows.isEmpty());
    m_ModifyButton->setEnabled(rows.size() == 1);
    m_ApplyButton->setEnabled(rows.size() == 1);
}

void TemplatesDialogController::addTemplate()
{
    auto t = std::make_shared<VEZIWorkspaceTemplate>(m_manager.uniqueTemplateName(m_manager.text(QStringLiteral("UntitledName"))));
    t->setManager(&m_manager);
    if (!m_manager.addWorkspaceTemplate(t))
        return;
    if (m_current)
        t->setConfigurationArray(m_current());
    reloadTable();
    const auto it = std::find(m_rows.begin(), m_rows.end(), t);
    if (it == m_rows.end())
        return;
    const int row = int(it - m_rows.begin());
    selectRows({row});
    m_TemplateTable->scrollToItem(m_TemplateTable->item(row, kNameColumn));
    m_TemplateTable->editItem(m_TemplateTable->item(row, kNameColumn));
}

void TemplatesDialogController::updateTemplate()
{
    const QList<int> rows = selectedRows();
    if (rows.size() != 1 || !m_current)
        return;
    if (auto t = templateAtRow(rows.first()))
        t->setConfigurationArray(m_current());
    reloadTable();
    selectRows(rows);
}

void TemplatesDialogController::duplicateTemplate()
{
    QList<int> rows = selectedRows();
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
        auto original = templateAtRow(row);
        if (!original)
            continue;
        // A copy is the user's own, named after the original.
        auto copy = original->copy();
        copy->setName(m_manager.uniqueTemplateName(original->displayName()));
        copy->setCategory(VEZIWorkspaceTemplate::kUserCategory);
        if (copy->type() == VEZIWorkspaceTemplate::kDefaultType)
            copy->setType(VEZIWorkspaceTemplate::kUserType);
        copy->setKeyEquivalent(QString());
        m_manager.addWorkspaceTemplate(copy);
    }
    reloadTable();
}

void TemplatesDialogController::removeTemplate()
{
    QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const int lowest = rows.first();
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        m_manager.removeWorkspaceTemplate(templateAtRow(row));
    reloadTable();
    if (!m_rows.empty())
        selectRows({std::min(lowest, int(m_rows.size()) - 1)});
}

void TemplatesDialogController::applyTemplate()
{
    const QList<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    auto t = templateAtRow(rows.first());
    ok();
    if (t)
        m_manager.applyTemplate(t);
}

void TemplatesDialogController::ok()
{
    m_manager.saveChangedTemplates();
    done(QDialog::Accepted);
}

void TemplatesDialogController::cancel()
{
    m_manager.discardChanges();
    done(QDialog::Rejected);
}

// ---- Create-template dialog ----

CreateTemplateDialogController::CreateTemplateDialogController(VEZIWorkspaceTemplateManager& manager,
                                                               VEZICurrentConfiguration current, QWidget* parent)
    : QDialog(parent), m_manager(manager), m_current(std::move(current))
{
    setObjectName(QStringLiteral("CreateTemplateDialog"));
    setWindowTitle(manager.text(QStringLiteral("CreateTemplateTitle")));
    auto* layout = new QVBoxLayout(this);
    _templateName = new QLineEdit(manager.uniqueTemplateName(manager.text(QStringLiteral("UntitledName"))), this);
    layout->addWidget(_templateName);
    auto* row = new QHBoxLayout;
    row->addStretch();
    _cancelButton = new QPushButton(manager.text(QStringLiteral("CancelLabel")), this);
    _saveButton = new QPushButton(manager.text(QStringLiteral("SaveLabel")), this);
    _saveButton->setDefault(true);
    row->addWidget(_cancelButton);
    row->addWidget(_saveButton);
    layout->addLayout(row);
    connect(_templateName, &QLineEdit::textChanged, this, [this](const QString& text) { _saveButton->setEnabled(!text.isEmpty()); });
    connect(_saveButton, &QPushButton::clicked, this, [this] {
        if (save())
            done(QDialog::Accepted);
    });
    connect(_cancelButton, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    setWindowModality(Qt::ApplicationModal);
}

bool CreateTemplateDialogController::save()
{
    const QString name = _templateName->text();
    if (name.isEmpty()) {
        _templateName->setText(m_manager.uniqueTemplateName(m_manager.text(QStringLiteral("UntitledName"))));
        _templateName->selectAll();
        VEZIShellPanels::shared().beep();
        return false;
    }
    const auto existing = m_manager.workspaceTemplateWithName(name);
    if (name == m_manager.text(QStringLiteral("DefaultName")) || !VEZIWorkspaceTemplate::isUsableName(name) ||
        (existing && !existing->canBeDeleted())) {
        VEZIShellPanels::shared().runAlert(VEZIAlert{m_manager.text(QStringLiteral("CannotSaveConfigurationTitle")),
                                                     Platform::stringWithFormat(m_manager.text(QStringLiteral("CannotSaveConfigurationMessage")), name),
                                                     {m_manager.text(QStringLiteral("OKLabel"))}});
        _templateName->selectAll();
        return false;
    }
    QString shortcut;
    if (existing) {
        const int answer = VEZIShellPanels::shared().runAlert(
            VEZIAlert{m_manager.text(QStringLiteral("SaveConfigurationTitle")),
                      Platform::stringWithFormat(m_manager.text(QStringLiteral("ConfigurationExistsMessage")), name),
                      {m_manager.text(QStringLiteral("ReplaceLabel")), m_manager.text(QStringLiteral("CancelLabel"))}});
        if (answer != 0) {
            _templateName->selectAll();
            return false;
        }
        shortcut = existing->keyEquivalent();
        m_manager.removeWorkspaceTemplate(existing);
    }
    auto made = std::make_shared<VEZIWorkspaceTemplate>(name);
    made->setManager(&m_manager);
    made->setKeyEquivalent(shortcut);
    m_manager.addWorkspaceTemplate(made);
    if (m_current)
        made->setConfigurationArray(m_current());
    m_manager.saveChangedTemplates();
    return true;
}
