#include "InfoPanes/VEZIInfoPaneScriptEditorViewModule.h"

#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Utilities/VEZIUndoStep.h"
#include "Runtime/UserDefaults.h"
#include "ScriptEditor/VEZIScriptEditorModule.h"
#include "Utilities/QAVAdditionsObjects.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

enum ScriptCommandPaneArgType { kPaneArgGPRM = 0, kPaneArgSPRM = 1, kPaneArgImmediate = 2, kPaneArgJumpTarget = 3, kPaneArgSpecial = 4 };
constexpr int kScriptCommandPaneKinds = 10;
constexpr int32_t kScriptCommandPaneScriptClass = 5;

QString scriptCommandPaneText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(""), QStringLiteral("InfoPanes"));
}

// The register-based jump's check box titles, shared with the script editor.
QString scriptCommandPaneEditorText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(""), QStringLiteral("ScriptEditor"));
}

DVDPopupButton* scriptCommandPanePopup(QWidget* parent, const char* name)
{
    auto* popup = new DVDPopupButton(parent);
    popup->setObjectName(QString::fromLatin1(name));
    return popup;
}

} // namespace

VEZIInspectorScriptEditorViewModule::VEZIInspectorScriptEditorViewModule() = default;

VEZIInspectorScriptEditorViewModule::~VEZIInspectorScriptEditorViewModule()
{
    m_observers.clear();
}

QString VEZIInspectorScriptEditorViewModule::getLabel() const
{
    return scriptCommandPaneText("Script Editor");
}

QString VEZIInspectorScriptEditorViewModule::currentKindTab() const
{
    return m_SubMenuTabView && m_SubMenuTabView->currentWidget() ? m_SubMenuTabView->currentWidget()->objectName() : QString();
}

QString VEZIInspectorScriptEditorViewModule::currentCompareTab() const
{
    return m_CompareTabView && m_CompareTabView->currentWidget() ? m_CompareTabView->currentWidget()->objectName() : QString();
}

QWidget* VEZIInspectorScriptEditorViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorScriptEditorViewModule"));
    auto* outer = new QVBoxLayout(view);
    auto registerBox = [&](QWidget* parent, const char* name) {
        auto* box = new QComboBox(parent);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(120);
        m_registerBoxes << box;
        QObject::connect(box, QOverload<int>::of(&QComboBox::activated), view,
                         [this, box](int index) { chooseRegisterName(box, box->itemText(index)); });
        // Typing: a name of the list is stored, anything else reverts.
        QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, view,
                         [this, box] { chooseRegisterName(box, box->currentText()); });
        return box;
    };
    auto immediateField = [&](QWidget* parent, const char* name, void (VEZIInspectorScriptEditorViewModule::*handler)()) {
        auto* field = new QLineEdit(parent);
        field->setObjectName(QString::fromLatin1(name));
        QObject::connect(field, &QLineEdit::editingFinished, view, [this, handler] { (this->*handler)(); });
        return field;
    };

    // The kind's section.
    m_SubMenuTabView = new QStackedWidget(view);
    m_SubMenuTabView->setObjectName(QStringLiteral("SubMenuTabView"));
    QWidget* kinds[kScriptCommandPaneKinds];
    for (int k = 0; k < kScriptCommandPaneKinds; ++k) {
        kinds[k] = new QWidget(m_SubMenuTabView);
        kinds[k]->setObjectName(QString::number(k));
        m_SubMenuTabView->addWidget(kinds[k]);
    }
    {   // 1 jump
        auto* form = new QFormLayout(kinds[1]);
        m_JumpCommand1_Popup = scriptCommandPanePopup(kinds[1], "JumpTarget");
        form->addRow(scriptCommandPaneText("JumpTargetLabel"), m_JumpCommand1_Popup);
        m_Jump_GPRM_Check = new QCheckBox(scriptCommandPaneEditorText("CheckBoxNameMarker"), kinds[1]);
        m_Jump_GPRM_Check->setObjectName(QStringLiteral("JumpGPRMCheck"));
        // The register box is a page of its own, shown only for a register-based jump; the target
        // pop-up stays above it either way (it names the track or menu the register picks in).
        m_JumpGPRMTabView = new QStackedWidget(kinds[1]);
        m_JumpGPRMTabView->setObjectName(QStringLiteral("JumpGPRMTabView"));
        m_JumpGPRMTabView->addWidget(new QWidget(m_JumpGPRMTabView));
        m_JumpGPRM_ComboBox = registerBox(m_JumpGPRMTabView, "JumpGPRM");
        m_JumpGPRMTabView->addWidget(m_JumpGPRM_ComboBox);
        form->addRow(m_Jump_GPRM_Check, m_JumpGPRMTabView);
        m_Jump_Loop_Check = new QCheckBox(scriptCommandPaneText("LoopLabel"), kinds[1]);
        m_Jump_Loop_Check->setObjectName(QStringLiteral("JumpLoop"));
        form->addRow(QString(), m_Jump_Loop_Check);
        QObject::connect(m_Jump_GPRM_Check, &QCheckBox::clicked, view, [this](bool on) { handle_Jump_GPRM_Check(on); });
        QObject::connect(m_Jump_Loop_Check, &QCheckBox::clicked, view, [this](bool on) { handle_Jump_Loop_Check(on); });
        m_JumpCommand1_Popup->setAction([this](DVDPopupButton*) { fillJumpTarget(); });
    }
    {   // 2 set
        auto* form = new QFormLayout(kinds[2]);
        m_SetGPRM_Command1ComboBox = registerBox(kinds[2], "SetTarget");
        form->addRow(scriptCommandPaneText("SetTargetLabel"), m_SetGPRM_Command1ComboBox);
        m_SetGPRM_Popup = scriptCommandPanePopup(kinds[2], "SetOperator");
        form->addRow(scriptCommandPaneText("OperatorLabel"), m_SetGPRM_Popup);
        m_SetGPRM_SelectPopup = scriptCommandPanePopup(kinds[2], "SetSourceType");
        form->addRow(scriptCommandPaneText("SourceTypeLabel"), m_SetGPRM_SelectPopup);
        m_ButtonSwitchTabView = new QStackedWidget(kinds[2]);
        m_SetGPRM_Source_ComboBox = registerBox(m_ButtonSwitchTabView, "SetSourceGPRM");
        m_SetGPRM_CommandSPRMPopup = scriptCommandPanePopup(m_ButtonSwitchTabView, "SetSourceSPRM");
        m_SetGPRM_CommandImmediateTextField =
            immediateField(m_ButtonSwitchTabView, "SetImmediate", &VEZIInspectorScriptEditorViewModule::handle_ImmediateTextInput);
        m_SetGPRM_CommandItemIDPopup = scriptCommandPanePopup(m_ButtonSwitchTabView, "SetSourceItem");
        m_SetGPRM_CommandSpecialPopup = scriptCommandPanePopup(m_ButtonSwitchTabView, "SetSourceSpecial");
        for (QWidget* w : {static_cast<QWidget*>(m_SetGPRM_Source_ComboBox), static_cast<QWidget*>(m_SetGPRM_CommandSPRMPopup),
                           static_cast<QWidget*>(m_SetGPRM_CommandImmediateTextField),
                           static_cast<QWidget*>(m_SetGPRM_CommandItemIDPopup), static_cast<QWidget*>(m_SetGPRM_CommandSpecialPopup)})
            m_ButtonSwitchTabView->addWidget(w);
        m_ButtonSwitchTabView->setMaximumHeight(m_SetGPRM_Source_ComboBox->sizeHint().height());
        form->addRow(scriptCommandPaneText("SourceLabel"), m_ButtonSwitchTabView);
        m_SetGPRM_Popup->setAction([this](DVDPopupButton*) { handle_SetGPRM_Popup(); });
    }
    {   // 3 go to
        auto* form = new QFormLayout(kinds[3]);
        m_GOTOInput = immediateField(kinds[3], "GotoLine", &VEZIInspectorScriptEditorViewModule::handle_Goto_TextInput);
        form->addRow(scriptCommandPaneText("GotoLabel"), m_GOTOInput);
    }
    {   // 4 system streams
        auto* layout = new QVBoxLayout(kinds[4]);
        auto* radios = new QHBoxLayout;
        m_SysParam_Radio = new QButtonGroup(kinds[4]);
        int tag = 0;
        for (const char* key : {"SysParamRegisters", "SysParamImmediate"}) {
            auto* b = new QRadioButton(scriptCommandPaneText(key), kinds[4]);
            b->setObjectName(QString::fromLatin1(key));
            m_SysParam_Radio->addButton(b, tag++);
            radios->addWidget(b);
        }
        layout->addLayout(radios);
        auto* checks = new QFormLayout;
        m_SysParam_Audio_Check = new QCheckBox(scriptCommandPaneText("AudioLabel"), kinds[4]);
        m_SysParam_ST_Check = new QCheckBox(scriptCommandPaneText("SubtitleLabel"), kinds[4]);
        m_SysParam_Angle_Check = new QCheckBox(scriptCommandPaneText("AngleCheckLabel"), kinds[4]);
        m_SysParam_SwitchTabView = new QStackedWidget(kinds[4]);
        auto* gprm = new QWidget(m_SysParam_SwitchTabView);
        gprm->setObjectName(QStringLiteral("GPRM"));
        auto* gprmLayout = new QVBoxLayout(gprm);
        m_SysParam_Audio_ComboBox = registerBox(gprm, "AudioGPRM");
        m_SysParam_ST_ComboBox = registerBox(gprm, "SubtitleGPRM");
        m_SysParam_Angle_ComboBox = registerBox(gprm, "AngleGPRM");
        for (QComboBox* b : {m_SysParam_Audio_ComboBox, m_SysParam_ST_ComboBox, m_SysParam_Angle_ComboBox})
            gprmLayout->addWidget(b);
        auto* immediate = new QWidget(m_SysParam_SwitchTabView);
        immediate->setObjectName(QStringLiteral("Immediate"));
        auto* immLayout = new QVBoxLayout(immediate);
        m_SysParam_Audio_Immediate_Popup = scriptCommandPanePopup(immediate, "AudioValue");
        m_SysParam_ST_Immediate_Popup = scriptCommandPanePopup(immediate, "SubtitleValue");
        m_SysParam_Angle_Immediate_Popup = scriptCommandPanePopup(immediate, "AngleValue");
        m_SysParam_ST_Immediate_On_Check = new QCheckBox(scriptCommandPaneText("SubtitleOnLabel"), immediate);
        for (QWidget* w : {static_cast<QWidget*>(m_SysParam_Audio_Immediate_Popup), static_cast<QWidget*>(m_SysParam_ST_Immediate_Popup),
                           static_cast<QWidget*>(m_SysParam_Angle_Immediate_Popup), static_cast<QWidget*>(m_SysParam_ST_Immediate_On_Check)})
            immLayout->addWidget(w);
        m_SysParam_SwitchTabView->addWidget(gprm);
        m_SysParam_SwitchTabView->addWidget(immediate);
        checks->addRow(m_SysParam_Audio_Check);
        checks->addRow(m_SysParam_ST_Check);
        checks->addRow(m_SysParam_Angle_Check);
        auto* row = new QHBoxLayout;
        row->addLayout(checks);
        row->addWidget(m_SysParam_SwitchTabView, 1);
        layout->addLayout(row);
        QObject::connect(m_SysParam_Radio, &QButtonGroup::idClicked, view, [this](int t) { handle_SysParam_Radio(t); });
        auto flag = [this, view](QCheckBox* box, void (DVDScriptCmdInterface::*set)(DVDOID, bool)) {
            QObject::connect(box, &QCheckBox::clicked, view, [this, set](bool on) {
                if (!m_refreshing && project() && oid())
                    edit([&] { (DVDScriptCmdInterface(*project()).*set)(oid(), on); });
            });
        };
        flag(m_SysParam_Audio_Check, &DVDScriptCmdInterface::setScriptCmdAudioEnabled);
        flag(m_SysParam_ST_Check, &DVDScriptCmdInterface::setScriptCmdSubtitleEnabled);
        flag(m_SysParam_Angle_Check, &DVDScriptCmdInterface::setScriptCmdAngleEnabled);
        flag(m_SysParam_ST_Immediate_On_Check, &DVDScriptCmdInterface::setScriptCmdSubtitleVisible);
    }
    {   // 6 register mode
        auto* layout = new QVBoxLayout(kinds[6]);
        m_GPRMMode_ComboBox = registerBox(kinds[6], "GPRMMode");
        layout->addWidget(m_GPRMMode_ComboBox);
        m_SetGPRMMode_Radio = new QButtonGroup(kinds[6]);
        int tag = 0;
        for (const char* key : {"RegisterMode", "CounterMode"}) {
            auto* b = new QRadioButton(scriptCommandPaneText(key), kinds[6]);
            b->setObjectName(QString::fromLatin1(key));
            m_SetGPRMMode_Radio->addButton(b, tag++);
            layout->addWidget(b);
        }
        layout->addStretch(1);
        QObject::connect(m_SetGPRMMode_Radio, &QButtonGroup::idClicked, view, [this](int t) { handle_SetGPRMMode_Radio(t); });
    }
    {   // 9 indirect jump
        auto* form = new QFormLayout(kinds[9]);
        m_JumpIndirect_ComboBox = registerBox(kinds[9], "JumpIndirect");
        form->addRow(scriptCommandPaneText("RegisterLabel"), m_JumpIndirect_ComboBox);
    }
    outer->addWidget(m_SubMenuTabView);

    // The compare.
    auto* compareBox = new QGroupBox(scriptCommandPaneText("CompareBox"), view);
    auto* compareLayout = new QVBoxLayout(compareBox);
    m_CompareTabView = new QStackedWidget(compareBox);
    m_CompareSettings = new QWidget(m_CompareTabView);
    m_CompareSettings->setObjectName(QStringLiteral("CompareSettings"));
    auto* na = new QLabel(scriptCommandPaneText("CompareNotApplicable"), m_CompareTabView);
    na->setObjectName(QStringLiteral("CompareNotApplicable"));
    m_CompareTabView->addWidget(m_CompareSettings);
    m_CompareTabView->addWidget(na);
    m_CompareCheckbox = new QCheckBox(scriptCommandPaneText("CompareCheck"), compareBox);
    m_CompareCheckbox->setObjectName(QStringLiteral("Compare"));
    auto* row = new QHBoxLayout(m_CompareSettings);
    row->setContentsMargins(0, 0, 0, 0);
    m_CompareArgument1ComboBox = registerBox(m_CompareSettings, "CompareArgument1");
    m_CompareOperatorPopup = scriptCommandPanePopup(m_CompareSettings, "CompareOperator");
    m_CompareTypePopup = scriptCommandPanePopup(m_CompareSettings, "CompareType");
    m_CompareArgument2TabView = new QStackedWidget(m_CompareSettings);
    m_CompareArgument2GPRMComboBox = registerBox(m_CompareArgument2TabView, "CompareGPRM");
    m_CompareArgument2SPRMPopup = scriptCommandPanePopup(m_CompareArgument2TabView, "CompareSPRM");
    m_CompareArgument2ImmediateTextField =
        immediateField(m_CompareArgument2TabView, "CompareImmediate", &VEZIInspectorScriptEditorViewModule::handle_Compare_TextField);
    m_CompareArgument2JumpToPopup = scriptCommandPanePopup(m_CompareArgument2TabView, "CompareItem");
    m_CompareArgument2SpecialPopup = scriptCommandPanePopup(m_CompareArgument2TabView, "CompareSpecial");
    for (QWidget* w : {static_cast<QWidget*>(m_CompareArgument2GPRMComboBox), static_cast<QWidget*>(m_CompareArgument2SPRMPopup),
                       static_cast<QWidget*>(m_CompareArgument2ImmediateTextField),
                       static_cast<QWidget*>(m_CompareArgument2JumpToPopup), static_cast<QWidget*>(m_CompareArgument2SpecialPopup)})
        m_CompareArgument2TabView->addWidget(w);
    row->addWidget(m_CompareArgument1ComboBox);
    row->addWidget(m_CompareOperatorPopup);
    row->addWidget(m_CompareTypePopup);
    row->addWidget(m_CompareArgument2TabView, 1);
    compareLayout->addWidget(m_CompareCheckbox);
    compareLayout->addWidget(m_CompareTabView);
    outer->addWidget(compareBox);
    QObject::connect(m_CompareCheckbox, &QCheckBox::clicked, view, [this](bool on) { handleCompareCheckBox(on); });

    // The comment, stored with every keystroke.
    outer->addWidget(new QLabel(scriptCommandPaneText("CommentLabel"), view));
    m_CommentInputField = new QPlainTextEdit(view);
    m_CommentInputField->setObjectName(QStringLiteral("Comment"));
    m_CommentInputField->setMaximumHeight(60);
    outer->addWidget(m_CommentInputField);
    QObject::connect(m_CommentInputField, &QPlainTextEdit::textChanged, view, [this] {
        if (m_refreshing || !project() || !oid())
            return;
        DVDScriptCmdInterface commands(*project());
        const QString text = m_CommentInputField->toPlainText();
        if (commands.getScriptCmdComment(oid()) != text)
            edit([&] { commands.setScriptCmdComment(oid(), text); });
    });
    outer->addStretch(1);
    return view;
}

void VEZIInspectorScriptEditorViewModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    m_observers.add(Platform::kUserDefaultsDidChangeNotification, nullptr, [this](const Platform::Notification&) {
        if (m_formatter.displaysHexadecimal() != VEZIScriptEditorModule::hexValues())
            _updateHexadecimalFormatters();
    });
    _resetUserInterface();
}

void VEZIInspectorScriptEditorViewModule::setOID(DVDOID newOID)
{
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    _resetUserInterface();
}

void VEZIInspectorScriptEditorViewModule::_resetUserInterface()
{
    if (!isValidOID(oid()) || !project() || !isViewLoaded())
        return;
    initAllPopups();
    refreshAllControls();
    _updateHexadecimalFormatters();
}

void VEZIInspectorScriptEditorViewModule::initAllPopups()
{
    VEZIProject* p = project();
    const std::pair<DVDPopupButton*, uint32_t> bindings[] = {
        {m_CompareTypePopup, 364}, {m_CompareOperatorPopup, 296}, {m_CompareArgument2SPRMPopup, 365},
        {m_CompareArgument2JumpToPopup, 491}, {m_CompareArgument2SpecialPopup, 368}, {m_JumpCommand1_Popup, 299},
        {m_SetGPRM_Popup, 294}, {m_SetGPRM_CommandSPRMPopup, 360}, {m_SetGPRM_CommandSpecialPopup, 363},
        {m_SetGPRM_CommandItemIDPopup, 490}, {m_SetGPRM_SelectPopup, 359}, {m_SysParam_Audio_Immediate_Popup, 304},
        {m_SysParam_ST_Immediate_Popup, 301}, {m_SysParam_Angle_Immediate_Popup, 307}};
    for (const auto& [popup, property] : bindings)
        popup->setParentID(oid(), property, p);
    m_SetGPRM_SelectPopup->clearExcludedValues();
    m_JumpCommand1_Popup->clearExcludedValues();
}

void VEZIInspectorScriptEditorViewModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    // After the event that changed the command: the control that sent it may be rebuilt.
    if (isViewLoaded())
        Platform::EndOfTurnQueue::instance().perform([this] { refreshAllControls(); }, kRefreshOrder, this,
                                                     QStringLiteral("ScriptCommandRefresh"));
}

void VEZIInspectorScriptEditorViewModule::edit(const std::function<void()>& change)
{
    VEZIUndoStep step(project(), getLabel());
    change();
}

QString VEZIInspectorScriptEditorViewModule::immediateText(uint16_t value) const
{
    return m_formatter.stringForObjectValue(QVariant(uint(value)));
}

bool VEZIInspectorScriptEditorViewModule::readImmediate(const QLineEdit* field, long long* value) const
{
    QString text = field->text().trimmed();
    bool ok = false;
    if (m_formatter.displaysHexadecimal()) {
        if (text.startsWith(QLatin1Char('$')))
            text.remove(0, 1);
        *value = text.toLongLong(&ok, 16);
    } else {
        *value = text.toLongLong(&ok, 10);
    }
    return ok;
}

void VEZIInspectorScriptEditorViewModule::_updateHexadecimalFormatters()
{
    m_formatter.setDisplaysHexadecimal(VEZIScriptEditorModule::hexValues());
    if (project() && oid() && isViewLoaded()) {
        DVDScriptCmdInterface commands(*project());
        m_CompareArgument2ImmediateTextField->setText(immediateText(commands.getScriptCmdCompArg2ImmediateValue(oid())));
        m_SetGPRM_CommandImmediateTextField->setText(immediateText(commands.getScriptCmdArg2ImmediateValue(oid())));
    }
}

// ---- Register boxes ----

bool VEZIInspectorScriptEditorViewModule::_shouldAllowPartitionedRegistersForComboBox(const QComboBox* box) const
{
    DVDScriptCmdInterface commands(*project());
    if (box == m_CompareArgument1ComboBox) {
        const int32_t t = commands.getScriptCmdCompArg2Type(oid());
        return t != kPaneArgJumpTarget && t != kPaneArgSpecial;
    }
    if (box == m_SetGPRM_Command1ComboBox) {
        const int32_t t = commands.getScriptCmdArg2Type(oid());
        return t != kPaneArgJumpTarget && t != kPaneArgSpecial;
    }
    return box == m_CompareArgument2GPRMComboBox || box == m_SetGPRM_Source_ComboBox || box == m_JumpGPRM_ComboBox;
}

QStringList VEZIInspectorScriptEditorViewModule::namesForBox(const QComboBox* box) const
{
    if (!project() || !oid())
        return {};
    return _shouldAllowPartitionedRegistersForComboBox(box) ? QAVAdditions::registerCellDisplayNames(*project())
                                                            : QAVAdditions::sixteenBitRegisterCellDisplayNames(*project());
}

DVDOID VEZIInspectorScriptEditorViewModule::registerValueOf(const QComboBox* box) const
{
    DVDScriptCmdInterface c(*project());
    const DVDOID cmd = oid();
    if (box == m_CompareArgument1ComboBox)
        return c.getScriptCmdCompArg1(cmd);
    if (box == m_CompareArgument2GPRMComboBox)
        return c.getScriptCmdCompArg2GPRMValue(cmd);
    if (box == m_SetGPRM_Source_ComboBox)
        return c.getScriptCmdArg2GPRMValue(cmd);
    if (box == m_SysParam_Audio_ComboBox)
        return c.getScriptCmdAudioGPRMValue(cmd);
    if (box == m_SysParam_ST_ComboBox)
        return c.getScriptCmdSubtitleGPRMValue(cmd);
    if (box == m_SysParam_Angle_ComboBox)
        return c.getScriptCmdAngleGPRMValue(cmd);
    return c.getScriptCmdArg1(cmd); // the set target, jump register, register mode and indirect jump
}

void VEZIInspectorScriptEditorViewModule::setRegisterValueOf(const QComboBox* box, DVDOID cell)
{
    DVDScriptCmdInterface c(*project());
    const DVDOID cmd = oid();
    if (box == m_CompareArgument1ComboBox)
        c.setScriptCmdCompArg1(cmd, cell);
    else if (box == m_CompareArgument2GPRMComboBox)
        c.setScriptCmdCompArg2GPRMValue(cmd, cell);
    else if (box == m_SetGPRM_Source_ComboBox)
        c.setScriptCmdArg2GPRMValue(cmd, cell);
    else if (box == m_SysParam_Audio_ComboBox)
        c.setScriptCmdAudioGPRMValue(cmd, cell);
    else if (box == m_SysParam_ST_ComboBox)
        c.setScriptCmdSubtitleGPRMValue(cmd, cell);
    else if (box == m_SysParam_Angle_ComboBox)
        c.setScriptCmdAngleGPRMValue(cmd, cell);
    else
        c.setScriptCmdArg1(cmd, cell);
}

void VEZIInspectorScriptEditorViewModule::_refreshValueForGPRMComboBox(QComboBox* box)
{
    const bool was = m_refreshing;
    m_refreshing = true;
    const QStringList names = namesForBox(box);
    box->clear();
    box->addItems(names);
    const QString current = DVDRegisterInterface(*project()).getRegisterCellName_OID(registerValueOf(box));
    // A value outside the list shows the list's last name; an empty list shows nothing.
    const int index = int(names.indexOf(current));
    box->setCurrentIndex(index >= 0 ? index : int(names.size()) - 1);
    if (names.isEmpty())
        box->setEditText(QString());
    m_refreshing = was;
}

void VEZIInspectorScriptEditorViewModule::chooseRegisterName(QComboBox* box, const QString& name)
{
    if (m_refreshing || !project() || !oid())
        return;
    if (!namesForBox(box).contains(name)) {
        _refreshValueForGPRMComboBox(box);
        return;
    }
    DVDRegisterInterface registers(*project());
    DVDOID cell = 0;
    for (uint32_t r = 0; r < registers.getNumOfRegisters() && !cell; ++r)
        for (uint32_t c = 0; c < registers.getNumOfRegistersCells(r); ++c) {
            const DVDOID candidate = registers.getOIDofRegisterCell(r, c);
            if (registers.getRegisterCellName_OID(candidate) == name) {
                cell = candidate;
                break;
            }
        }
    if (cell && cell != registerValueOf(box))
        edit([&] { setRegisterValueOf(box, cell); });
}

// ---- Type restrictions ----

void VEZIInspectorScriptEditorViewModule::_restrictTypesInPopup(DVDPopupButton* popup, DVDOID cell)
{
    if (isValidOID(cell) && DVDRegisterInterface(*project()).getRegisterCellCellBits_OID(cell) <= 15) {
        popup->excludeItemValue(kPaneArgJumpTarget);
        popup->excludeItemValue(kPaneArgSpecial);
    }
}

void VEZIInspectorScriptEditorViewModule::_refreshSetGPRMSourceTypePopup()
{
    DVDScriptCmdInterface commands(*project());
    m_SetGPRM_SelectPopup->clearExcludedValues();
    _restrictTypesInPopup(m_SetGPRM_SelectPopup, commands.getScriptCmdArg1(oid()));
    const int32_t op = commands.getScriptCmdOPType(oid());
    if (op == 1) {
        for (uint64_t t : {1, 2, 3, 4})
            m_SetGPRM_SelectPopup->excludeItemValue(t);
    } else if (op >= 2 && op <= 7) {
        m_SetGPRM_SelectPopup->excludeItemValue(kPaneArgSPRM);
    }
    m_SetGPRM_SelectPopup->refreshButton();
}

void VEZIInspectorScriptEditorViewModule::handle_SetGPRM_Popup()
{
    if (!project() || !oid())
        return;
    DVDScriptCmdInterface commands(*project());
    const int32_t op = commands.getScriptCmdOPType(oid());
    const int32_t t = commands.getScriptCmdArg2Type(oid());
    if ((op == 1 && t != kPaneArgGPRM) || (op >= 2 && op <= 7 && t == kPaneArgSPRM))
        edit([&] { commands.setScriptCmdArg2Type(oid(), kPaneArgGPRM); });
    _refreshSetGPRMSourceTypePopup();
}

// ---- Refresh ----

void VEZIInspectorScriptEditorViewModule::refreshAllControls()
{
    if (!project() || !oid() || !isViewLoaded())
        return;
    m_refreshing = true;
    DVDScriptCmdInterface c(*project());
    const DVDOID cmd = oid();
    const int32_t k = c.getScriptCmdType(cmd);

    // The compare.
    m_CompareTabView->setCurrentWidget(k != 0 ? m_CompareSettings : m_CompareTabView->widget(1));
    const bool compare = c.getScriptCmdIsCompare(cmd);
    m_CompareSettings->setEnabled(compare);
    m_CompareCheckbox->setChecked(compare);
    m_CompareCheckbox->setEnabled(k != 0);
    const int32_t t2 = c.getScriptCmdCompArg2Type(cmd);
    m_CompareArgument2TabView->setCurrentIndex(std::clamp(t2, 0, 4));
    m_CompareArgument2ImmediateTextField->setText(immediateText(c.getScriptCmdCompArg2ImmediateValue(cmd)));
    _refreshValueForGPRMComboBox(m_CompareArgument1ComboBox);
    if (t2 == kPaneArgGPRM)
        _refreshValueForGPRMComboBox(m_CompareArgument2GPRMComboBox);
    m_CompareTypePopup->clearExcludedValues();
    _restrictTypesInPopup(m_CompareTypePopup, c.getScriptCmdCompArg1(cmd));
    for (DVDPopupButton* p : {m_CompareOperatorPopup, m_CompareTypePopup, m_CompareArgument2SPRMPopup,
                              m_CompareArgument2SpecialPopup, m_CompareArgument2JumpToPopup})
        p->refreshButton();

    // The kind's section.
    switch (k) {
    case 1: {
        const bool gprm = c.getScriptCmdTargetGPRMBased(cmd);
        if (gprm)
            _reduceMenuSelectionOfJumpPopup();
        else
            m_JumpCommand1_Popup->clearExcludedValues();
        m_JumpCommand1_Popup->refreshButton();
        m_JumpGPRM_ComboBox->setEnabled(gprm);
        _refreshValueForGPRMComboBox(m_JumpGPRM_ComboBox);
        fillJumpTarget();
        break;
    }
    case 2: {
        const int32_t t = c.getScriptCmdArg2Type(cmd);
        m_SetGPRM_Popup->setEnabled(t != kPaneArgJumpTarget && t != kPaneArgSpecial);
        m_SetGPRM_Popup->refreshButton();
        _refreshSetGPRMSourceTypePopup();
        _refreshValueForGPRMComboBox(m_SetGPRM_Command1ComboBox);
        if (t == kPaneArgGPRM)
            _refreshValueForGPRMComboBox(m_SetGPRM_Source_ComboBox);
        for (DVDPopupButton* p : {m_SetGPRM_CommandSPRMPopup, m_SetGPRM_CommandSpecialPopup, m_SetGPRM_CommandItemIDPopup})
            p->refreshButton();
        m_SetGPRM_CommandImmediateTextField->setText(immediateText(c.getScriptCmdArg2ImmediateValue(cmd)));
        m_ButtonSwitchTabView->setCurrentIndex(std::clamp(t, 0, 4));
        break;
    }
    case 3: m_GOTOInput->setText(QString::number(c.getScriptCmdGotoTarget(cmd))); break;
    case 4: {
        const bool immediate = c.getScriptCmdSytemImmediate(cmd);
        const bool audio = c.getScriptCmdAudioEnabled(cmd), st = c.getScriptCmdSubtitleEnabled(cmd),
                   angle = c.getScriptCmdAngleEnabled(cmd);
        m_SysParam_Radio->button(immediate ? 1 : 0)->setChecked(true);
        m_SysParam_Audio_ComboBox->setEnabled(audio);
        m_SysParam_ST_ComboBox->setEnabled(st);
        m_SysParam_Angle_ComboBox->setEnabled(angle);
        m_SysParam_Audio_Immediate_Popup->setEnabled(audio);
        m_SysParam_ST_Immediate_Popup->setEnabled(st);
        m_SysParam_Angle_Immediate_Popup->setEnabled(angle);
        for (QComboBox* b : {m_SysParam_Audio_ComboBox, m_SysParam_ST_ComboBox, m_SysParam_Angle_ComboBox})
            _refreshValueForGPRMComboBox(b);
        for (DVDPopupButton* p : {m_SysParam_Audio_Immediate_Popup, m_SysParam_ST_Immediate_Popup, m_SysParam_Angle_Immediate_Popup})
            p->refreshButton();
        m_SysParam_ST_Immediate_On_Check->setChecked(c.getScriptCmdSubtitleVisible(cmd) && st);
        m_SysParam_ST_Immediate_On_Check->setEnabled(st);
        m_SysParam_Audio_Check->setChecked(audio);
        m_SysParam_ST_Check->setChecked(st);
        m_SysParam_Angle_Check->setChecked(angle);
        m_SysParam_SwitchTabView->setCurrentIndex(immediate ? 1 : 0);
        break;
    }
    case 6:
        m_SetGPRMMode_Radio->button(c.getScriptCmdCounterMode(cmd) ? 1 : 0)->setChecked(true);
        _refreshValueForGPRMComboBox(m_GPRMMode_ComboBox);
        break;
    case 9: _refreshValueForGPRMComboBox(m_JumpIndirect_ComboBox); break;
    default: break;
    }
    if (k >= 0 && k < kScriptCommandPaneKinds)
        m_SubMenuTabView->setCurrentIndex(k);
    const QString comment = c.getScriptCmdComment(cmd);
    if (m_CommentInputField->toPlainText() != comment)
        m_CommentInputField->setPlainText(comment);
    m_refreshing = false;
}

// ---- Jumps ----

void VEZIInspectorScriptEditorViewModule::fillJumpTarget()
{
    if (!project() || !oid())
        return;
    const bool was = m_refreshing;
    m_refreshing = true;
    DVDScriptCmdInterface c(*project());
    const int32_t cls = c.getClassID(c.getScriptCmdJumpTarget(oid()));
    bool enable = false;
    switch (cls) {
    case 3:
    case 4:
    case 13:
        enable = true;
        m_Jump_GPRM_Check->setText(scriptCommandPaneEditorText("CheckBoxNameMarker"));
        break;
    case 36:
        enable = true;
        m_Jump_GPRM_Check->setText(scriptCommandPaneEditorText("CheckBoxNameButton"));
        break;
    case 5:
    case 7:
    case 12:
    case 49:
        if (c.getScriptCmdTargetGPRMBased(oid()))
            edit([&] { c.setScriptCmdTargetGPRMBased(oid(), false); });
        break;
    default: break;
    }
    const bool gprm = c.getScriptCmdTargetGPRMBased(oid());
    m_Jump_GPRM_Check->setEnabled(enable);
    m_Jump_GPRM_Check->setChecked(gprm);
    m_JumpGPRM_ComboBox->setEnabled(enable && gprm);
    // The register page while the jump is register based and its script has commands; otherwise the
    // empty page (a flag cleared here, or by an undo, takes the box away again).
    const DVDOID script = c.getParentIDOfType(oid(), kScriptCommandPaneScriptClass);
    const bool hasCommands = isValidOID(script) && DVDScriptInterface(*project()).getNumScriptCommands(script) > 0;
    m_JumpGPRMTabView->setCurrentIndex(gprm && hasCommands ? 1 : 0);
    const bool loopable = cls == 7 || cls == 36;
    m_Jump_Loop_Check->setEnabled(loopable);
    m_Jump_Loop_Check->setChecked(loopable && c.getScriptCmdTargetIsLoop(oid()));
    _refreshValueForGPRMComboBox(m_JumpGPRM_ComboBox);
    m_refreshing = was;
}

void VEZIInspectorScriptEditorViewModule::_reduceMenuSelectionOfJumpPopup()
{
    DVDScriptCmdInterface c(*project());
    m_JumpCommand1_Popup->clearExcludedValues();
    const DVDOID target = c.getScriptCmdJumpTarget(oid());
    const int32_t cls = c.getClassID(target);
    if (cls == 12 || cls == 7) {
        // A marker or button stands for its track, slideshow or menu while a register picks the chapter or button.
        const DVDOID holder = c.getParentIDOfType(target, cls == 12 ? std::initializer_list<int32_t>{3, 4} : std::initializer_list<int32_t>{36});
        if (isValidOID(holder))
            edit([&] { c.setScriptCmdJumpTarget(oid(), holder); });
    }
    DVDDiskInterface disc(*project());
    DVDMenuInterface menus(*project());
    DVDTrackInterface tracks(*project());
    for (uint32_t i = 0; i < disc.getNumDiskMenus(); ++i) {
        const DVDOID menu = disc.getDiskMenuID(i);
        for (uint32_t b = 0; b < menus.getNumMenuButtons(menu); ++b)
            m_JumpCommand1_Popup->excludeItemValue(menus.getMenuButtonID(menu, b));
    }
    QList<DVDOID> titles;
    for (uint32_t i = 0; i < disc.getNumDiskTracks(); ++i)
        titles << disc.getDiskTrackID(i);
    for (uint32_t i = 0; i < disc.getNumDiskSlideShows(); ++i)
        titles << disc.getDiskSlideShowID(i);
    for (DVDOID title : titles)
        for (uint32_t m = 0; m < tracks.getNumTrackMarkers(title); ++m)
            m_JumpCommand1_Popup->excludeItemValue(tracks.getTrackMarkerID(title, m));
}

// ---- Actions ----

void VEZIInspectorScriptEditorViewModule::handleCompareCheckBox(bool on)
{
    if (!m_refreshing && project() && oid())
        edit([&] { DVDScriptCmdInterface(*project()).setScriptCmdIsCompare(oid(), on); });
}

void VEZIInspectorScriptEditorViewModule::handle_Compare_TextField()
{
    if (m_refreshing || !project() || !oid())
        return;
    long long value = 0;
    if (!readImmediate(m_CompareArgument2ImmediateTextField, &value))
        value = 0;
    // Stored as 16 bits: a value of 65536 or more (or negative, taken as unsigned) becomes 65535.
    const uint16_t stored = (unsigned long long)value < 65536 ? uint16_t(value) : uint16_t(65535);
    DVDScriptCmdInterface c(*project());
    if (c.getScriptCmdCompArg2ImmediateValue(oid()) != stored)
        edit([&] { c.setScriptCmdCompArg2ImmediateValue(oid(), stored); });
    m_CompareArgument2ImmediateTextField->setText(immediateText(stored));
}

void VEZIInspectorScriptEditorViewModule::handle_ImmediateTextInput()
{
    if (m_refreshing || !project() || !oid())
        return;
    long long value = 0;
    if (!readImmediate(m_SetGPRM_CommandImmediateTextField, &value))
        value = 0;
    const uint16_t stored = value < 0 ? 0 : (value >= 65536 ? 65535 : uint16_t(value));
    DVDScriptCmdInterface c(*project());
    if (c.getScriptCmdArg2ImmediateValue(oid()) != stored)
        edit([&] { c.setScriptCmdArg2ImmediateValue(oid(), stored); });
    m_SetGPRM_CommandImmediateTextField->setText(immediateText(stored));
}

void VEZIInspectorScriptEditorViewModule::handle_Goto_TextInput()
{
    if (m_refreshing || !project() || !oid())
        return;
    DVDScriptCmdInterface c(*project());
    const DVDOID script = c.getParentIDOfType(oid(), kScriptCommandPaneScriptClass);
    const unsigned long long count = DVDScriptInterface(*project()).getNumScriptCommands(script);
    unsigned long long n = m_GOTOInput->text().trimmed().toULongLong();
    if (count < n)
        n = count;
    m_GOTOInput->setText(QString::number(n));
    const uint8_t stored = uint8_t(n & 0xFF);
    if (c.getScriptCmdGotoTarget(oid()) != stored)
        edit([&] { c.setScriptCmdGotoTarget(oid(), stored); });
}

void VEZIInspectorScriptEditorViewModule::handle_Jump_GPRM_Check(bool on)
{
    if (!m_refreshing && project() && oid())
        edit([&] { DVDScriptCmdInterface(*project()).setScriptCmdTargetGPRMBased(oid(), on); });
}

void VEZIInspectorScriptEditorViewModule::handle_Jump_Loop_Check(bool on)
{
    if (!m_refreshing && project() && oid())
        edit([&] { DVDScriptCmdInterface(*project()).setScriptCmdTargetIsLoop(oid(), on); });
}

void VEZIInspectorScriptEditorViewModule::handle_SysParam_Radio(int tag)
{
    if (!m_refreshing && project() && oid())
        edit([&] { DVDScriptCmdInterface(*project()).setScriptCmdSytemImmediate(oid(), tag == 1); });
}

void VEZIInspectorScriptEditorViewModule::handle_SetGPRMMode_Radio(int tag)
{
    if (!m_refreshing && project() && oid())
        edit([&] { DVDScriptCmdInterface(*project()).setScriptCmdCounterMode(oid(), tag == 1); });
}
