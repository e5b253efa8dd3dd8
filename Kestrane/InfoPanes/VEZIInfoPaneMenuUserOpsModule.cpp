#include "InfoPanes/VEZIInfoPaneMenuUserOpsModule.h"

#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "InfoPanes/QAVStringFormatter.h"
#include "InfoPanes/QAVXUOPList.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPanePaneObservations.h"
#include "InfoPanes/VEZIInfoPanePropertyNumbers.h"
#include "Utilities/VEZIOutlineViewForPanels.h"
#include "Utilities/VEZITableTexts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kMenuUserOpsPreScriptNr = 108;
constexpr int32_t kMenuUserOpsUOPNr = 160;

void menuUserOpsShowText(QLineEdit* field, const QString& value)
{
    if (field->text() != value)
        field->setText(value);
    field->setModified(false);
}

} // namespace

VEZIMenuUserOpsPIModule::VEZIMenuUserOpsPIModule(int32_t subCategoryID, QString viewName)
    : _uopList(std::make_unique<QAVXUOPList>(QAVXUOPList::kMenuList)), _subCategoryID(subCategoryID), _viewName(std::move(viewName))
{
}

VEZIMenuUserOpsPIModule::~VEZIMenuUserOpsPIModule() = default;

QString VEZIMenuUserOpsPIModule::getLabel() const
{
    // Named apart from the menu's other "Advanced" tab, as the user operations of tracks and stories.
    return infoPaneText("User Operations");
}

template <class Change>
void VEZIMenuUserOpsPIModule::menuChange(Change&& change)
{
    if (oid() && project())
        VEZIInspectorUndoStep(project(), infoPaneText("MenuChangeUndo"), std::forward<Change>(change));
}

QWidget* VEZIMenuUserOpsPIModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(_viewName.isEmpty() ? QStringLiteral("VEZIMenuEditorUserOpsTabModule") : _viewName);
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(makeDisplayConditionControls(view));

    auto* form = new QFormLayout;
    _prescriptPopUp = new DVDPopupButton(view);
    _prescriptPopUp->setObjectName(QStringLiteral("_prescriptPopUp"));
    form->addRow(infoPaneText("PrescriptLabel"), _prescriptPopUp);
    layout->addLayout(form);

    const VEZIInspectorUOPOutline outline = VEZIInspectorMakeUOPOutline(
        view, layout, _uopList.get(), [this] { return getMenuUOPs(); },
        [this](const std::shared_ptr<DVDBitset>& uops) { setMenuUOPs(uops); }, [this] { selectAll(); }, [this] { deselectAll(); });
    _userOpsOutlineView = outline.outline;
    _userOpsModel = outline.model;
    _disableAllButton = outline.disableAll;
    _enableAllButton = outline.enableAll;

    auto* link = new QGroupBox(infoPaneText("WebLinkBox"), view);
    auto* linkForm = new QFormLayout(link);
    _lintrelCheckbox = new QCheckBox(infoPaneText("WebLinkEnabled"), link);
    _lintrelCheckbox->setObjectName(QStringLiteral("_lintrelCheckbox"));
    linkForm->addRow(QString(), _lintrelCheckbox);
    _lintrelNameText = new Glaze::TextField(link);
    _lintrelNameText->setObjectName(QStringLiteral("_lintrelNameText"));
    linkForm->addRow(infoPaneText("WebLinkNameLabel"), _lintrelNameText);
    _lintrelURLText = new Glaze::TextField(link);
    _lintrelURLText->setObjectName(QStringLiteral("_lintrelURLText"));
    linkForm->addRow(infoPaneText("WebLinkURLLabel"), _lintrelURLText);
    layout->addWidget(link);

    QObject::connect(_lintrelCheckbox, &QCheckBox::clicked, view, [this] {
        if (!m_refreshing)
            setLintrelState();
    });
    QObject::connect(_lintrelNameText, &QLineEdit::editingFinished, view, [this] {
        if (!m_refreshing && _lintrelNameText->isModified())
            setLintrelName();
    });
    QObject::connect(_lintrelURLText, &QLineEdit::editingFinished, view, [this] {
        if (!m_refreshing && _lintrelURLText->isModified())
            setLintrelURL();
    });
    view->resize(320, 640);
    return scrollingView(view);
}

void VEZIMenuUserOpsPIModule::viewDidLoad()
{
    VEZIInspectorDisplayConditionModule::viewDidLoad();
    auto formatter = std::make_unique<QAVStringFormatter>();
    formatter->setMaxLength(kMaxLintrelNameLength);
    _lintrelNameText->setFormatter(std::move(formatter));
    refreshAllControls();
}

void VEZIMenuUserOpsPIModule::setOID(DVDOID newOID)
{
    const bool changed = newOID != oid();
    VEZIInspectorDisplayConditionModule::setOID(newOID);
    // Without a menu the outline shows no values.
    if (changed && _userOpsModel)
        _userOpsModel->refresh();
}

void VEZIMenuUserOpsPIModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    refreshDisplayCondition();
    _userOpsModel->refresh();
    _prescriptPopUp->setParentID(oid(), kMenuUserOpsPreScriptNr, project());
    _prescriptPopUp->refreshButton();
    refreshLintrelState();
}

void VEZIMenuUserOpsPIModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorDisplayConditionModule::handleOIDChanged(note);
    if (!oid() || !isViewLoaded())
        return;
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case kMenuUserOpsUOPNr: _userOpsModel->refresh(); break;
    case kAccessURLProperty: refreshLintrelURL(); break;
    case kAccessNameProperty: refreshLintrelName(); break;
    case kAccessEnabledProperty: refreshLintrelState(); break;
    default: break;
    }
}

std::shared_ptr<DVDBitset> VEZIMenuUserOpsPIModule::getMenuUOPs() const
{
    if (!oid() || !project())
        return nullptr;
    return DVDMenuInterface(*project()).getMenuUOPs(oid());
}

void VEZIMenuUserOpsPIModule::setMenuUOPs(const std::shared_ptr<DVDBitset>& uops)
{
    if (!uops || !oid() || !project())
        return;
    if (const std::shared_ptr<DVDBitset> stored = getMenuUOPs(); stored && stored->isEqual(uops.get()))
        return;
    VEZIInspectorUndoStep(project(), infoPaneText("UserOperationsUndo"), [&] { DVDMenuInterface(*project()).setMenuUOPs(oid(), uops); });
}

void VEZIMenuUserOpsPIModule::_toggleItem(const QModelIndex& row)
{
    if (_userOpsModel && oid() && project())
        _userOpsModel->toggleRow(row);
}

void VEZIMenuUserOpsPIModule::selectAll()
{
    if (oid() && project())
        setMenuUOPs(QAVXUOPList::everyOperation());
}

void VEZIMenuUserOpsPIModule::deselectAll()
{
    if (oid() && project())
        setMenuUOPs(std::make_shared<DVDBitset>());
}

void VEZIMenuUserOpsPIModule::setLintrelState()
{
    const bool on = _lintrelCheckbox->isChecked();
    menuChange([&] {
        DVDMenuInterface(*project()).setMenuAccessEnabled(oid(), on);
        // A web link needs the disc's text information; turning the link off leaves it on.
        DVDDiskInterface disc(*project());
        if (on && !disc.isDiskTextInfo())
            disc.setDiskTextInfo(true);
    });
}

void VEZIMenuUserOpsPIModule::setLintrelName()
{
    const QString name = _lintrelNameText->text();
    menuChange([&] { DVDMenuInterface(*project()).setMenuAccessName(oid(), name); });
}

void VEZIMenuUserOpsPIModule::setLintrelURL()
{
    const QString url = _lintrelURLText->text();
    menuChange([&] { DVDMenuInterface(*project()).setMenuAccessURL(oid(), url); });
}

void VEZIMenuUserOpsPIModule::refreshLintrelState()
{
    if (!oid() || !project() || !_lintrelCheckbox)
        return;
    const bool on = DVDMenuInterface(*project()).getMenuAccessEnabled(oid());
    const bool was = std::exchange(m_refreshing, true);
    _lintrelCheckbox->setChecked(on);
    m_refreshing = was;
    // Off, the fields keep showing what is stored.
    _lintrelNameText->setEnabled(on);
    _lintrelURLText->setEnabled(on);
    refreshLintrelName();
    refreshLintrelURL();
}

void VEZIMenuUserOpsPIModule::refreshLintrelName()
{
    if (oid() && project() && _lintrelNameText)
        menuUserOpsShowText(_lintrelNameText, DVDMenuInterface(*project()).getMenuAccessName(oid()));
}

void VEZIMenuUserOpsPIModule::refreshLintrelURL()
{
    if (oid() && project() && _lintrelURLText)
        menuUserOpsShowText(_lintrelURLText, DVDMenuInterface(*project()).getMenuAccessURL(oid()));
}

// ---- The menu editor's User Ops tab ----

VEZIMenuEditorUserOpsTabModule::VEZIMenuEditorUserOpsTabModule()
    : VEZIMenuUserOpsPIModule(kSubCategoryID, QStringLiteral("VEZIMenuEditorUserOpsTabModule"))
{
}

QString VEZIMenuEditorUserOpsTabModule::getLabel() const
{
    return menuPropertiesText("User Ops");
}

void VEZIRegisterInspectorMenuUserOpsPaneClass()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIMenuEditorUserOpsTabModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIMenuEditorUserOpsTabModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIMenuUserOpsPIModule"), [](const VEZIInspectorPaneEntry& entry) {
        return new VEZIMenuUserOpsPIModule(entry.subCategoryID.value_or(VEZIMenuUserOpsPIModule::kMenuSubCategory), entry.viewName);
    });
}
