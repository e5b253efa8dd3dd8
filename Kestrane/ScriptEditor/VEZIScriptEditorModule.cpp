#include "ScriptEditor/VEZIScriptEditorModule.h"
#include "ScriptEditor/VEZIScriptCommandCount.h"

#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Utilities/VEZIUndoStep.h"
#include "Runtime/Format.h"
#include "Runtime/PropertyList.h"
#include "Runtime/UserDefaults.h"
#include "Utilities/QAVAdditions.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"
#include "Commands/VEZIDocumentCommands.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int32_t kScriptEditorPropertyChanged = 4;
constexpr int32_t kScriptEditorChildAdded = 206;
constexpr int32_t kScriptEditorChildMoved = 208;
constexpr int32_t kScriptEditorChildRemoved = 209;
constexpr int32_t kScriptEditorCommandClassID = 51;

QString scriptEditorText(const QString& key, const QString& table)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(""), table);
}

} // namespace

// ---- The table's model: rows are read from the project every time ----

class VEZIScriptEditorTableModel : public QAbstractTableModel {
public:
    explicit VEZIScriptEditorTableModel(VEZIScriptEditorModule& module) : m_module(module) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_module.numberOfRows(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const DVDOID command = m_module.commandAtRow(index.row());
        switch (index.column()) {
        case 0: return Platform::stringWithFormat(QStringLiteral("%ld"), long(index.row() + 1));
        case 1: return m_module.getStringForCommand(command);
        case 2: return m_module.project() ? DVDScriptCmdInterface(*m_module.project()).getScriptCmdComment(command) : QString();
        default: return QString();
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || index.column() != 2 || !m_module.project())
            return false;
        const DVDOID command = m_module.commandAtRow(index.row());
        if (!isValidOID(command))
            return false;
        DVDScriptCmdInterface(*m_module.project()).setScriptCmdComment(command, value.toString());
        return true;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const keys[] = {"ScriptNumberColumn", "ScriptCommandColumn", "ScriptCommentColumn"};
        return section >= 0 && section < 3 ? scriptEditorText(QString::fromLatin1(keys[section]), QStringLiteral("ScriptEditor"))
                                           : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
        if (index.isValid() && index.column() == 2)
            f |= Qt::ItemIsEditable;
        return f;
    }
    // The rows read again. With as many rows as before their texts are redrawn in place, so that the
    // selection, the current row and a press under way (a click, a drag) stay with the table.
    void reload()
    {
        const int rows = m_module.numberOfRows();
        if (rows == m_rowsShown && rows > 0) {
            emit dataChanged(index(0, 0), index(rows - 1, 2));
            return;
        }
        beginResetModel();
        m_rowsShown = rows;
        endResetModel();
    }
    void reloadRow(int row)
    {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, 2));
    }

private:
    VEZIScriptEditorModule& m_module;
    int m_rowsShown = -1;
};

// The table: drags of rows and drops of rows and script files go to the module, and so do the
// keys that the editor gives a meaning of its own.
class VEZIScriptEditorTableView : public QTableView {
public:
    explicit VEZIScriptEditorTableView(VEZIScriptEditorModule& module, QWidget* parent) : QTableView(parent), m_module(module)
    {
        setAcceptDrops(true);
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDropIndicatorShown(true);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        setTextElideMode(Qt::ElideRight);
        setWordWrap(false);
        verticalHeader()->hide();
        horizontalHeader()->setStretchLastSection(true);
    }

    // The row a drop at pos goes above; -1 below the last row.
    int proposedRowAt(const QPoint& pos) const
    {
        const int row = rowAt(pos.y());
        if (row < 0)
            return -1;
        const QRect r = visualRect(model()->index(row, 0));
        return pos.y() > r.center().y() ? (row + 1 < model()->rowCount() ? row + 1 : -1) : row;
    }

protected:
    void startDrag(Qt::DropActions) override
    {
        QList<int> rows = m_module.selectedRows();
        if (rows.isEmpty())
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(m_module.mimeDataForRows(rows));
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        const Qt::DropAction a = m_module.validateDrop(*event->mimeData(), proposedRowAt(event->position().toPoint()));
        if (a == Qt::IgnoreAction) {
            event->ignore();
            return;
        }
        event->setDropAction(a);
        event->accept();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        const Qt::DropAction a = m_module.validateDrop(*event->mimeData(), proposedRowAt(event->position().toPoint()));
        if (a == Qt::IgnoreAction) {
            event->ignore();
            return;
        }
        event->setDropAction(a);
        event->accept();
    }
    void dropEvent(QDropEvent* event) override
    {
        const Qt::DropAction a = m_module.validateDrop(*event->mimeData(), proposedRowAt(event->position().toPoint()));
        if (a != Qt::IgnoreAction && m_module.acceptDrop(*event->mimeData())) {
            event->setDropAction(a);
            event->accept();
        } else {
            event->ignore();
        }
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (state() != QAbstractItemView::EditingState && m_module.handleKey(event->key(), event->modifiers(), event->text())) {
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    VEZIScriptEditorModule& m_module;
};

// The script selector: its items are the disc's scripts as they are when it opens.
class VEZIScriptEditorSelector : public QComboBox {
public:
    VEZIScriptEditorSelector(VEZIScriptEditorModule& module, QWidget* parent) : QComboBox(parent), m_module(module) {}
    void showPopup() override
    {
        m_module.rebuildScriptSelector();
        QComboBox::showPopup();
    }

private:
    VEZIScriptEditorModule& m_module;
};

// ---- The module ----

VEZIScriptEditorModule::VEZIScriptEditorModule() : QAVEditorModule(kClassName)
{
    m_AddLineShortCutKey = scriptEditorText(QStringLiteral("AddLineShortCutKey"), QStringLiteral("ShortCutKeys"));
    m_InsertLineShortCutKey = scriptEditorText(QStringLiteral("InsertLineShortCutKey"), QStringLiteral("ShortCutKeys"));
    m_RemoveSelectedLinesShortCutKey =
        scriptEditorText(QStringLiteral("RemoveSelectedLinesShortCutKey"), QStringLiteral("ShortCutKeys"));
    m_lastNumCommands = kMaxNavigationCommands;
    setLabel(name());
    registerAction(QStringLiteral("copy:"), [this](QObject*) { copy(); });
    registerAction(QStringLiteral("cut:"), [this](QObject*) { cut(); });
    registerAction(QStringLiteral("paste:"), [this](QObject*) { paste(); });
    registerAction(QStringLiteral("delete:"), [this](QObject*) { deleteSelection(); });
    registerAction(QStringLiteral("deleteForward:"), [this](QObject*) { deleteSelection(); });
    registerAction(QStringLiteral("deleteBackward:"), [this](QObject*) { deleteSelection(); });
    registerAction(QStringLiteral("exportScript:"), [this](QObject*) { exportScript(); });
}

VEZIScriptEditorModule::~VEZIScriptEditorModule()
{
    registerAsObserver(false);
    m_observers.clear();
    // The tab header holds the strip, not the editor's view.
    delete m_ScriptEditorTopTile.data();
}

void VEZIScriptEditorModule::registerModuleClass()
{
    QAVModuleClassInfo info;
    info.editableTypes = {kScriptClassID};
    info.reuseInstances = true;
    QAVModule::registerModuleClass(kClassName, [] { return new VEZIScriptEditorModule; }, info);
}

QString VEZIScriptEditorModule::mimeTypeFor(const QString& pboardType)
{
    return QStringLiteral("application/x-vantaro-") + pboardType;
}

QString VEZIScriptEditorModule::name() const
{
    return VEZIProjectDocument::appGeneral(QStringLiteral("Script Editor Label"));
}

bool VEZIScriptEditorModule::hexValues()
{
    return Platform::UserDefaults::standard().boolForKey(VEZIScriptEditorHexValuesKey);
}

bool VEZIScriptEditorModule::loadView()
{
    if (!editorView())
        setEditorView(makeEditorView());
    return QAVEditorModule::loadView();
}

void VEZIScriptEditorModule::moduleViewWasInstalled(NorvModule* module)
{
    QAVEditorModule::moduleViewWasInstalled(module);
    // Changes made while the editor was out of sight show now.
    if (module == this)
        refreshAllControls();
}

QWidget* VEZIScriptEditorModule::tabAccessoryView()
{
    view();
    return m_ScriptEditorTopTile;
}

QTableView* VEZIScriptEditorModule::commandTableView() const
{
    return m_CommandTableView;
}

QWidget* VEZIScriptEditorModule::makeEditorView()
{
    auto* view = new QWidget;
    view->setObjectName(kClassName);
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(4, 4, 4, 4);

    // The top strip goes into the tab header (tabAccessoryView), which parents it.
    m_ScriptEditorTopTile = new QWidget;
    m_ScriptEditorTopTile->setObjectName(QStringLiteral("ScriptEditorTopTile"));
    auto* top = new QHBoxLayout(m_ScriptEditorTopTile);
    top->setContentsMargins(0, 0, 0, 0);
    m_ScriptSelectorPopup = new VEZIScriptEditorSelector(*this, m_ScriptEditorTopTile);
    m_ScriptSelectorPopup->setObjectName(QStringLiteral("ScriptSelector"));
    m_ScriptSelectorPopup->setMinimumWidth(160);
    m_HexValueCheckBox = new QCheckBox(scriptEditorText(QStringLiteral("HexValues"), QStringLiteral("ScriptEditor")),
                                       m_ScriptEditorTopTile);
    m_HexValueCheckBox->setObjectName(QStringLiteral("HexValues"));
    top->addWidget(m_ScriptSelectorPopup);
    top->addStretch(1);
    top->addWidget(m_HexValueCheckBox);

    m_model = new VEZIScriptEditorTableModel(*this);
    m_CommandTableView = new VEZIScriptEditorTableView(*this, view);
    m_CommandTableView->setObjectName(QStringLiteral("CommandTable"));
    m_model->setParent(m_CommandTableView);
    m_CommandTableView->setModel(m_model);
    m_CommandTableView->setColumnWidth(0, 40);
    m_CommandTableView->setColumnWidth(1, 300);
    outer->addWidget(m_CommandTableView, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& field, const char* key, const char* name, auto handler) {
        field = new QPushButton(scriptEditorText(QString::fromLatin1(key), QStringLiteral("ScriptEditor")), view);
        field->setObjectName(QString::fromLatin1(name));
        field->setAutoDefault(false);
        QObject::connect(field, &QPushButton::clicked, view, [this, handler] { (this->*handler)(); });
        buttons->addWidget(field);
    };
    button(m_AddButton, "AddButton", "Add", &VEZIScriptEditorModule::handleCommandAdded);
    button(m_InsertButton, "InsertButton", "Insert", &VEZIScriptEditorModule::handleInsertButton);
    button(m_DeleteButton, "DeleteButton", "Delete", &VEZIScriptEditorModule::deleteSelection);
    buttons->addSpacing(12);
    button(m_MoveTopButton, "TopButton", "Top", &VEZIScriptEditorModule::handleMoveToTopButton);
    button(m_MoveUpButton, "UpButton", "Up", &VEZIScriptEditorModule::handleMoveUpButton);
    button(m_MoveDownButton, "DownButton", "Down", &VEZIScriptEditorModule::handleMoveDownButton);
    button(m_MoveBottomButton, "BottomButton", "Bottom", &VEZIScriptEditorModule::handleMoveToBottomButton);
    buttons->addStretch(1);
    button(m_ClipboardButton, "CopyAsTextButton", "CopyAsText", &VEZIScriptEditorModule::handleClipboardButton);
    button(m_ExportButton, "ExportButton", "Export", &VEZIScriptEditorModule::exportScript);
    outer->addLayout(buttons);

    QObject::connect(m_HexValueCheckBox, &QCheckBox::clicked, view, [this] { handleHexValueButton(); });
    QObject::connect(m_ScriptSelectorPopup, QOverload<int>::of(&QComboBox::activated), view,
                     [this](int index) { changeScript(index); });
    QObject::connect(m_CommandTableView->selectionModel(), &QItemSelectionModel::selectionChanged, view, [this] {
        if (m_refreshing)
            return;
        refreshAllControls();
        postSelectionNotification();
    });
    // A click on a row, also one already selected, brings the inspector back to its command.
    QObject::connect(m_CommandTableView, &QAbstractItemView::clicked, view, [this] { postSelectionNotification(); });
    view->setMinimumSize(viewMinSize());
    return view;
}

// ---- The edited script ----

void VEZIScriptEditorModule::setOID(DVDOID oid)
{
    if (oid == m_ScriptOID && m_observedProject == project())
        return;
    registerAsObserver(false);
    QAVEditorModule::setOID(oid);
    m_ScriptOID = oid;
    // The count seen last carries over: switching between two long scripts is no new crossing.
    registerAsObserver(true);
    if (m_ScriptSelectorPopup)
        rebuildScriptSelector();
    refreshAllControls();
}

void VEZIScriptEditorModule::projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document)
{
    QAVEditorModule::projectDocumentDidChange(previous, document);
    registerAsObserver(false);
    registerAsObserver(true);
    rebuildScriptSelector();
    refreshAllControls();
}

void VEZIScriptEditorModule::registerAsObserver(bool on)
{
    if (!on) {
        if (m_observedProject)
            m_observers.clear();
        m_observedProject = nullptr;
        m_observedScript = m_observedCommandFolder = m_observedScriptFolder = 0;
        return;
    }
    VEZIProject* proj = project();
    if (!proj)
        return;
    m_observedProject = proj;
    DVDScriptInterface scripts(*proj);
    DVDDiskInterface disc(*proj);
    m_observedScriptFolder = disc.getScriptFolder(disc.getDiskID());
    if (isValidOID(m_observedScriptFolder)) {
        scripts.addDVDObserver(
            m_observers,
            [this](const Platform::Notification&) {
                // A script added anywhere on the disc: edit the disc's first script.
                if (VEZIProject* p = project())
                    if (const DVDOID first = DVDDiskInterface(*p).getDiskScriptID(0))
                        setOID(first);
            },
            kScriptEditorChildAdded, m_observedScriptFolder);
        scripts.addDVDObserver(
            m_observers, [this](const Platform::Notification&) { refreshAllControls(); }, kScriptEditorChildRemoved,
            m_observedScriptFolder);
    }
    if (!isValidOID(m_ScriptOID) || scripts.getClassID(m_ScriptOID) != kScriptClassID)
        return;
    m_observedScript = m_ScriptOID;
    scripts.addDVDObserver(
        m_observers, [this](const Platform::Notification&) { refreshAllControls(); }, kScriptEditorPropertyChanged,
        m_ScriptOID);
    m_observedCommandFolder = scripts.getScriptCommandFolderID(m_ScriptOID);
    if (isValidOID(m_observedCommandFolder))
        for (int32_t type : {kScriptEditorChildAdded, kScriptEditorChildRemoved, kScriptEditorChildMoved})
            scripts.addDVDObserver(
                m_observers,
                [this](const Platform::Notification&) {
                    refreshAllControls();
                    // Only while the keyboard works in this editor: with the bin or the outline of the
                    // window at work the inspector stays with what the user picked there.
                    if (isKeyModule())
                        postSelectionNotification();
                },
                type, m_observedCommandFolder);
    scripts.addDVDClassObserver(
        m_observers,
        [this](const Platform::Notification& note) {
            VEZIProject* p = project();
            if (!p || !m_model)
                return;
            const DVDOID changed = note.userInfo.value(QLatin1String(kDVDNotificationSrcKey)).toULongLong();
            const int32_t row = DVDScriptInterface(*p).getScriptCommandIndex(m_ScriptOID, changed);
            if (row >= 0)
                m_model->reloadRow(row);
            else
                m_model->reload();
        },
        kScriptEditorPropertyChanged, kScriptEditorCommandClassID);
}

int VEZIScriptEditorModule::numberOfRows() const
{
    VEZIProject* proj = project();
    return proj && isValidOID(m_ScriptOID) ? int(DVDScriptInterface(*proj).getNumScriptCommands(m_ScriptOID)) : 0;
}

DVDOID VEZIScriptEditorModule::commandAtRow(int row) const
{
    VEZIProject* proj = project();
    return proj && row >= 0 ? DVDScriptInterface(*proj).getScriptCommandID(m_ScriptOID, uint32_t(row)) : 0;
}

QString VEZIScriptEditorModule::getStringForCommand(DVDOID command) const
{
    VEZIProject* proj = project();
    return proj ? DVDScriptCmdInterface(*proj).getStringForCommand(command, hexValues()) : QString();
}

QString VEZIScriptEditorModule::getCompareString(DVDOID command) const
{
    VEZIProject* proj = project();
    return proj ? DVDScriptCmdInterface(*proj).getCompareString(command, hexValues()) : QString();
}

QList<int> VEZIScriptEditorModule::selectedRows() const
{
    QList<int> rows;
    if (!m_CommandTableView || !m_CommandTableView->selectionModel())
        return rows;
    for (const QModelIndex& index : m_CommandTableView->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void VEZIScriptEditorModule::selectRow(int row)
{
    if (!m_CommandTableView)
        return;
    m_CommandTableView->clearSelection();
    if (row >= 0 && row < numberOfRows()) {
        m_CommandTableView->selectRow(row);
        QAVAdditions::scrollRowToCenter(m_CommandTableView, row);
    }
}

// ---- Refreshing ----

void VEZIScriptEditorModule::refreshAllControls()
{
    // An editor out of sight (its tab not chosen, its window closed) catches up when it is shown again.
    if (!isViewInstalled() || !m_CommandTableView || !m_model)
        return;
    const QList<int> keep = selectedRows();
    m_refreshing = true;
    m_model->reload();
    // The rows that are still there stay selected.
    for (int row : keep)
        if (row < numberOfRows())
            m_CommandTableView->selectionModel()->select(m_model->index(row, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_refreshing = false;
    updateButtonStates();
    VEZIProject* proj = project();
    // The selector lists the disc's scripts as they are now, titled with their current names.
    if (proj)
        rebuildScriptSelector();
    m_HexValueCheckBox->setChecked(hexValues());
    _testScriptMaxCommands();
}

void VEZIScriptEditorModule::updateButtonStates()
{
    if (!m_CommandTableView)
        return;
    VEZIProject* proj = project();
    const bool valid = proj && isValidObject(m_ScriptOID);
    m_CommandTableView->parentWidget()->setEnabled(valid);
    if (!valid)
        return;
    const int rows = numberOfRows();
    const QList<int> selection = selectedRows();
    const int sel = selection.isEmpty() ? -1 : selection.first();
    const bool multi = selection.size() > 1;
    m_ScriptSelectorPopup->setEnabled(DVDDiskInterface(*proj).getNumDiskScripts() > 0);
    m_HexValueCheckBox->setEnabled(true);
    m_AddButton->setEnabled(true);
    m_InsertButton->setEnabled(rows > 0 && sel != -1);
    m_DeleteButton->setEnabled(rows > 0 && sel != -1);
    m_MoveTopButton->setEnabled(!multi && rows > 0 && sel > 0);
    m_MoveUpButton->setEnabled(!multi && rows > 1 && sel > 0);
    m_MoveDownButton->setEnabled(!multi && rows > 1 && sel != -1 && sel < rows - 1);
    m_MoveBottomButton->setEnabled(!multi && rows > 1 && sel != -1 && sel < rows - 1);
    m_ExportButton->setEnabled(true);
    m_ClipboardButton->setEnabled(rows > 0);
}

bool VEZIScriptEditorModule::_testScriptMaxCommands()
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_ScriptOID))
        return true;
    const int n = int(VEZIScriptCommandCount(*proj, m_ScriptOID));
    bool ok = true;
    if (n > kMaxNavigationCommands && m_lastNumCommands <= kMaxNavigationCommands) {
        // Remember the count first: the alert runs its own event loop.
        m_lastNumCommands = n;
        VEZIShellPanels::shared().runAlert(
            {scriptEditorText(QStringLiteral("ToManyCommandsTitle"), QStringLiteral("ScriptEditor")),
             scriptEditorText(QStringLiteral("ToManyCommands"), QStringLiteral("ScriptEditor")),
             {VEZIProjectDocument::appGeneral(QStringLiteral("ErrorOK"))}});
        ok = false;
    }
    m_lastNumCommands = n;
    return ok;
}

void VEZIScriptEditorModule::postSelectionNotification()
{
    VEZIProject* proj = project();
    VEZIProjectDocument* document = projectDocument();
    if (!proj || !document || !m_ScriptOID)
        return;
    DVDOID item = m_ScriptOID;
    const QList<int> rows = selectedRows();
    if (!rows.isEmpty()) {
        item = commandAtRow(rows.first());
        if (!item)
            return;
    }
    const QVariantMap form = VEZIProjectItem::propertyListRepresentationFromOIDs({item}, *proj);
    document->postProjectNotificationName(VEZISelectionDidChangeNotification, {{VEZISelectionArrayKey, form}});
}

// ---- Switching scripts ----

void VEZIScriptEditorModule::rebuildScriptSelector()
{
    if (!m_ScriptSelectorPopup)
        return;
    m_ScriptSelectorPopup->clear();
    m_scriptSelectorIDs.clear();
    VEZIProject* proj = project();
    if (!proj)
        return;
    DVDDiskInterface disc(*proj);
    for (uint32_t i = 0; i < disc.getNumDiskScripts(); ++i) {
        const DVDOID script = disc.getDiskScriptID(i);
        if (!script)
            continue;
        m_scriptSelectorIDs << script;
        m_ScriptSelectorPopup->addItem(disc.getPropertyName(script));
    }
    m_ScriptSelectorPopup->setCurrentIndex(int(m_scriptSelectorIDs.indexOf(m_ScriptOID)));
}

void VEZIScriptEditorModule::changeScript(int index)
{
    VEZIProject* proj = project();
    if (!proj || index < 0 || index >= m_scriptSelectorIDs.size())
        return;
    const DVDOID script = m_scriptSelectorIDs.at(index);
    if (!script || script == m_ScriptOID)
        return;
    VEZIProjectDocument* document = projectDocument();
    if (!document) {
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("VEZIScriptEditorModule: aProjectDoc"));
        setOID(script);
        return;
    }
    // The workspace opens the chosen script in the editor.
    const QVariantMap form = VEZIProjectItem::propertyListRepresentationFromOIDs({script}, *proj);
    document->postProjectNotificationName(VEZISelectionDidChangeNotification, {{VEZISelectionArrayKey, form}});
    if (m_ScriptOID != script)
        setOID(script);
}

// ---- Editing ----

void VEZIScriptEditorModule::edit(const QString& name, const std::function<void()>& change)
{
    VEZIUndoStep step(project(), name);
    change();
}

void VEZIScriptEditorModule::insertCommandAt(int index, bool selectIt)
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_ScriptOID))
        return;
    edit(scriptEditorText(QStringLiteral("UndoAddCommand"), QStringLiteral("ScriptEditor")), [&] {
        const DVDOID command = DVDScriptInterface(*proj).newScriptCommand(m_ScriptOID, index);
        if (command)
            DVDScriptCmdInterface(*proj).setScriptCmdType(command, 0);
    });
    refreshAllControls();
    if (selectIt)
        selectRow(index);
    else if (m_CommandTableView)
        QAVAdditions::scrollRowToCenter(m_CommandTableView, index);
}

void VEZIScriptEditorModule::handleCommandAdded()
{
    insertCommandAt(numberOfRows(), true);
}

void VEZIScriptEditorModule::handleInsertButton()
{
    const QList<int> rows = selectedRows();
    const int last = rows.isEmpty() ? -1 : rows.last();
    insertCommandAt(last + 1, !rows.isEmpty());
}

void VEZIScriptEditorModule::doDeleteWithDirection(bool forward)
{
    VEZIProject* proj = project();
    const QList<int> rows = selectedRows();
    if (!proj || rows.isEmpty())
        return;
    QList<DVDOID> commands;
    for (int row : rows)
        commands << commandAtRow(row);
    edit(scriptEditorText(QStringLiteral("UndoDeleteCommands"), QStringLiteral("ScriptEditor")), [&] {
        DVDScriptInterface scripts(*proj);
        for (DVDOID command : commands)
            scripts.deleteScriptCommand(m_ScriptOID, command);
    });
    int r = forward ? rows.last() - int(rows.size()) + 1 : rows.first() - 1;
    refreshAllControls();
    const int remaining = numberOfRows();
    m_CommandTableView->clearSelection();
    if (remaining > 0) {
        if (r >= remaining)
            r = r - 1;
        if (r < 0)
            r = 0;
        selectRow(r);
    }
    if (isKeyModule())
        postSelectionNotification();
}

void VEZIScriptEditorModule::deleteSelection()
{
    doDeleteWithDirection(true);
}

void VEZIScriptEditorModule::moveCommand(DVDOID command, int index)
{
    VEZIProject* proj = project();
    if (!proj)
        return;
    edit(scriptEditorText(QStringLiteral("UndoMoveCommand"), QStringLiteral("ScriptEditor")),
         [&] { DVDScriptInterface(*proj).moveScriptCommand(m_ScriptOID, command, index); });
    refreshAllControls();
    selectRow(index);
}

void VEZIScriptEditorModule::handleMoveToTopButton()
{
    const QList<int> rows = selectedRows();
    if (rows.size() == 1 && rows.first() > 0)
        moveCommand(commandAtRow(rows.first()), 0);
}

void VEZIScriptEditorModule::handleMoveUpButton()
{
    const QList<int> rows = selectedRows();
    if (rows.size() == 1 && rows.first() > 0)
        moveCommand(commandAtRow(rows.first()), rows.first() - 1);
}

void VEZIScriptEditorModule::handleMoveDownButton()
{
    const QList<int> rows = selectedRows();
    if (rows.size() == 1 && rows.first() < numberOfRows() - 1)
        moveCommand(commandAtRow(rows.first()), rows.first() + 1);
}

void VEZIScriptEditorModule::handleMoveToBottomButton()
{
    const QList<int> rows = selectedRows();
    if (rows.size() == 1 && rows.first() < numberOfRows() - 1)
        moveCommand(commandAtRow(rows.first()), numberOfRows() - 1);
}

void VEZIScriptEditorModule::handleHexValueButton()
{
    Platform::UserDefaults::standard().setBool(m_HexValueCheckBox->isChecked(), VEZIScriptEditorHexValuesKey);
    refreshAllControls();
}

// ---- Clipboard ----

namespace {

QMimeData* scriptEditorBlocksMimeData(const QList<QByteArray>& blocks)
{
    QVariantList list;
    for (const QByteArray& block : blocks)
        list << block;
    auto* data = new QMimeData;
    if (const std::optional<QByteArray> bytes = Platform::dataFromPropertyList(list, Platform::PropertyListFormat::Binary))
        data->setData(VEZIScriptEditorModule::mimeTypeFor(VEZIScriptModuleCopyPastePboardType), *bytes);
    return data;
}

// The copied commands on the clipboard; none when what is there does not read as our list of blocks.
std::optional<QList<QByteArray>> scriptEditorClipboardBlocks()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const QString type = VEZIScriptEditorModule::mimeTypeFor(VEZIScriptModuleCopyPastePboardType);
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    const std::optional<QVariant> plist = Platform::propertyListFromData(data->data(type));
    if (!plist || plist->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<QByteArray> blocks;
    for (const QVariant& v : plist->toList()) {
        if (v.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        blocks << v.toByteArray();
    }
    return blocks;
}

} // namespace

void VEZIScriptEditorModule::copy()
{
    VEZIProject* proj = project();
    const QList<int> rows = selectedRows();
    if (!proj || rows.isEmpty())
        return;
    std::vector<DVDOID> commands;
    for (int row : rows)
        commands.push_back(commandAtRow(row));
    const QList<QByteArray> blocks = MethodsFromInterfaceLayer(*proj).copyChildren(commands);
    QApplication::clipboard()->setMimeData(scriptEditorBlocksMimeData(blocks));
}

void VEZIScriptEditorModule::cut()
{
    VEZIProject* proj = project();
    if (!proj)
        return;
    const QList<int> rows = selectedRows();
    if (!rows.isEmpty()) {
        std::vector<DVDOID> commands;
        for (int row : rows)
            commands.push_back(commandAtRow(row));
        // The adapter cuts inside a complex change and one undo step.
        MethodsFromInterfaceLayer ui(*proj);
        const QList<QByteArray> blocks = ui.cutChildren(commands);
        QApplication::clipboard()->setMimeData(scriptEditorBlocksMimeData(blocks));
    }
    refreshAllControls();
    m_CommandTableView->clearSelection();
    VEZIProjectItem::postProjectSelectionDidChange(m_ScriptOID, *proj);
}

void VEZIScriptEditorModule::paste()
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_ScriptOID))
        return;
    const std::optional<QList<QByteArray>> blocks = scriptEditorClipboardBlocks();
    if (!blocks || blocks->isEmpty())
        return;
    const QList<int> rows = selectedRows();
    const int p = rows.isEmpty() ? numberOfRows() : rows.last() + 1;
    // The adapter pastes inside a complex change and one undo step.
    MethodsFromInterfaceLayer ui(*proj);
    const int before = numberOfRows();
    ui.pasteChildArray(*blocks, DVDScriptInterface(*proj).getScriptCommandFolderID(m_ScriptOID), QPointF(), uint32_t(p));
    refreshAllControls();
    const int n = numberOfRows() - before;
    m_CommandTableView->clearSelection();
    for (int row = p; row < p + n; ++row)
        m_CommandTableView->selectionModel()->select(m_model->index(row, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (n > 0)
        QAVAdditions::scrollRowToCenter(m_CommandTableView, p + n - 1);
}

void VEZIScriptEditorModule::handleClipboardButton()
{
    QString text;
    const int rows = numberOfRows();
    for (int i = 0; i < rows; ++i)
        text += Platform::stringWithFormat(QStringLiteral("%d\t"), i + 1) + getStringForCommand(commandAtRow(i)) + QLatin1Char('\n');
    QApplication::clipboard()->setText(text);
}

void VEZIScriptEditorModule::exportScript()
{
    VEZIProjectDocument* document = projectDocument();
    if (!document || !isValidObject(m_ScriptOID)) {
        VEZIShellPanels::shared().beep();
        return;
    }
    VEZIDocumentCommands(*document).saveScriptWithOID(m_ScriptOID);
}

bool VEZIScriptEditorModule::validateLocalUserInterfaceItem(QAction* item)
{
    const QString action = item ? item->objectName() : QString();
    if (action == QLatin1String("cut:") || action == QLatin1String("copy:"))
        return !selectedRows().isEmpty();
    if (action == QLatin1String("paste:")) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data && data->hasFormat(mimeTypeFor(VEZIScriptModuleCopyPastePboardType));
    }
    if (action == QLatin1String("exportScript:"))
        return isValidObject(m_ScriptOID);
    return QAVEditorModule::validateLocalUserInterfaceItem(item);
}

// ---- Drag and drop ----

QMimeData* VEZIScriptEditorModule::mimeDataForRows(const QList<int>& rows) const
{
    // The dragged rows, with the editor and script they come from: only this table takes them.
    QVariantList list;
    for (int row : rows)
        list << row;
    const QVariantMap payload{{QStringLiteral("Rows"), list},
                              {QStringLiteral("Source"), QString::number(quintptr(this))},
                              {QStringLiteral("Script"), QString::number(m_ScriptOID)}};
    auto* data = new QMimeData;
    if (const std::optional<QByteArray> bytes = Platform::dataFromPropertyList(payload, Platform::PropertyListFormat::Binary))
        data->setData(mimeTypeFor(VEZIScriptModuleDragDropPboardType), *bytes);
    const_cast<VEZIScriptEditorModule*>(this)->m_SelectedRow = rows.isEmpty() ? -1 : rows.first();
    return data;
}

namespace {

// The dragged rows when the drag is an internal one of this editor; none otherwise.
std::optional<QList<int>> scriptEditorDraggedRows(const QMimeData& data, const VEZIScriptEditorModule* module, DVDOID script)
{
    const QString type = VEZIScriptEditorModule::mimeTypeFor(VEZIScriptModuleDragDropPboardType);
    if (!data.hasFormat(type))
        return std::nullopt;
    const std::optional<QVariant> plist = Platform::propertyListFromData(data.data(type));
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = plist->toMap();
    if (map.value(QStringLiteral("Source")).toString() != QString::number(quintptr(module)) ||
        map.value(QStringLiteral("Script")).toString() != QString::number(script))
        return std::nullopt;
    QList<int> rows;
    for (const QVariant& v : map.value(QStringLiteral("Rows")).toList())
        rows << v.toInt();
    return rows;
}

QString scriptEditorDroppedScriptFile(const QMimeData& data)
{
    if (!data.hasUrls() || data.urls().isEmpty() || !data.urls().first().isLocalFile())
        return QString();
    const QString path = data.urls().first().toLocalFile();
    // Export writes "qavScript"; a file is taken back whatever the case of its extension.
    return QFileInfo(path).suffix().compare(QLatin1String("qavScript"), Qt::CaseInsensitive) == 0 ? path : QString();
}

} // namespace

Qt::DropAction VEZIScriptEditorModule::validateDrop(const QMimeData& data, int proposedRow)
{
    if (!project() || !isValidOID(m_ScriptOID))
        return Qt::IgnoreAction;
    if (const std::optional<QList<int>> rows = scriptEditorDraggedRows(data, this, m_ScriptOID)) {
        if (rows->size() != 1 || selectedRows().size() != 1)
            return Qt::IgnoreAction;
        m_SelectedRow = rows->first();
        m_ProposedRow = proposedRow < 0 ? numberOfRows() : proposedRow;
        return Qt::MoveAction;
    }
    return scriptEditorDroppedScriptFile(data).isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
}

bool VEZIScriptEditorModule::acceptDrop(const QMimeData& data)
{
    VEZIProject* proj = project();
    if (!proj)
        return false;
    if (scriptEditorDraggedRows(data, this, m_ScriptOID)) {
        if (m_SelectedRow < 0 || m_SelectedRow >= numberOfRows())
            return false;
        int target = m_SelectedRow < m_ProposedRow ? m_ProposedRow - 1 : m_ProposedRow;
        if (target < 0 || target >= numberOfRows())
            target = numberOfRows() - 1;
        const DVDOID folder = DVDScriptInterface(*proj).getScriptCommandFolderID(m_ScriptOID);
        if (target != m_SelectedRow)
            edit(scriptEditorText(QStringLiteral("UndoMoveCommand"), QStringLiteral("ScriptEditor")), [&] {
                MethodsFromInterfaceLayer(*proj).sendMoveChild(folder, uint32_t(m_SelectedRow), uint32_t(target));
            });
        m_SelectedRow = -1;
        refreshAllControls();
        selectRow(target);
        postSelectionNotification();
        return true;
    }
    const QString path = scriptEditorDroppedScriptFile(data);
    if (path.isEmpty())
        return false;
    DVDDiskInterface disc(*proj);
    QString error;
    const DVDOID script = disc.loadItemdescriptionFromFile(disc.getScriptFolder(disc.getDiskID()), path, &error);
    if (!script) {
        VEZIShellPanels::shared().runAlert({VEZIProjectDocument::appGeneral(QStringLiteral("ImportScriptTitle")), error,
                                            {VEZIProjectDocument::appGeneral(QStringLiteral("ErrorOK"))}});
        return false;
    }
    disc.setSelected(script, true);
    rebuildScriptSelector();
    changeScript(int(m_scriptSelectorIDs.indexOf(script)));
    return true;
}

// ---- Keys ----

bool VEZIScriptEditorModule::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (modifiers & Qt::ControlModifier) {
        const QString typed = text.isEmpty() ? QKeySequence(key).toString().toLower() : text;
        const std::pair<const QString*, QPushButton*> shortcuts[] = {
            {&m_AddLineShortCutKey, m_AddButton},
            {&m_InsertLineShortCutKey, m_InsertButton},
            {&m_RemoveSelectedLinesShortCutKey, m_DeleteButton}};
        for (const auto& [shortcut, button] : shortcuts)
            if (!shortcut->isEmpty() && typed.startsWith(*shortcut, Qt::CaseInsensitive)) {
                if (button && button->isEnabled())
                    button->click();
                return true;
            }
        return false;
    }
    const int rows = numberOfRows();
    switch (key) {
    case Qt::Key_Down:
        if (m_MoveDownButton->isEnabled())
            m_MoveDownButton->click();
        return true;
    case Qt::Key_Up:
        if (m_MoveUpButton->isEnabled())
            m_MoveUpButton->click();
        return true;
    case Qt::Key_PageDown:
        m_CommandTableView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_PageUp:
        m_CommandTableView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_Home:
        if (rows > 0)
            selectRow(0);
        return true;
    case Qt::Key_End:
        if (rows > 0)
            selectRow(rows - 1);
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        deleteSelection();
        return true;
    default:
        return false;
    }
}
