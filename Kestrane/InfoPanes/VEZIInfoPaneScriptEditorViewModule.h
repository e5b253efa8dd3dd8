// The inspector pane of one navigation script command: the section of the command's kind (jump
// target, register set, go-to line, system streams, register mode, indirect jump), the compare
// and the comment. Every control writes one property of the command through the script-command
// adapter or a bound pop-up (one undo step each); every change of the command refreshes the whole
// pane from the model.
//
// Operands follow the register partitioning: a register box lists every cell by name, or only
// whole registers where a cell cannot stand (system streams, register mode, indirect jumps, and
// the first operand when the second is a jump target or a special value); a cell narrower than 16
// bits can only be compared with or set from registers and immediate values. Immediate values are
// clamped to 16 bits and shown in hexadecimal when "VEZIScriptEditorHexValues" is on; a go-to line
// past the script's end becomes its last command.
#pragma once

#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"
#include "Runtime/NotificationCenter.h"
#include "Simulator/SimulatorRegisterCell.h"

#include <QList>
#include <QStringList>

class DVDPopupButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

class VEZIInspectorScriptEditorViewModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 40;

    VEZIInspectorScriptEditorViewModule();
    ~VEZIInspectorScriptEditorViewModule() override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    QString getLabel() const override;
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;

    // ---- Actions ----
    void handleCompareCheckBox(bool on);
    void handle_Compare_TextField();
    void handle_ImmediateTextInput();
    void handle_SetGPRM_Popup();
    void handle_Goto_TextInput();
    void handle_Jump_GPRM_Check(bool on);
    void handle_Jump_Loop_Check(bool on);
    void handle_SysParam_Radio(int tag);
    void handle_SetGPRMMode_Radio(int tag);
    // A register box's choice (by name); a name not in its list changes nothing.
    void chooseRegisterName(QComboBox* box, const QString& name);
    void fillJumpTarget();

    // ---- What the boxes list ----
    QStringList namesForBox(const QComboBox* box) const;

    // ---- Controls (for tests and the window) ----
    QStackedWidget* compareTabView() const { return m_CompareTabView; }
    QStackedWidget* subMenuTabView() const { return m_SubMenuTabView; }
    // The jump's register page: 0 nothing (a jump to the target itself), 1 the register box.
    QStackedWidget* jumpGPRMTabView() const { return m_JumpGPRMTabView; }
    QComboBox* jumpGPRMComboBox() const { return m_JumpGPRM_ComboBox; }
    QCheckBox* jumpGPRMCheck() const { return m_Jump_GPRM_Check; }
    QString currentKindTab() const;
    QString currentCompareTab() const;
    QCheckBox* compareCheckbox() const { return m_CompareCheckbox; }
    QComboBox* compareArgument1ComboBox() const { return m_CompareArgument1ComboBox; }
    DVDPopupButton* compareOperatorPopup() const { return m_CompareOperatorPopup; }
    DVDPopupButton* compareTypePopup() const { return m_CompareTypePopup; }
    QLineEdit* compareImmediateField() const { return m_CompareArgument2ImmediateTextField; }
    QComboBox* setTargetComboBox() const { return m_SetGPRM_Command1ComboBox; }
    DVDPopupButton* setOperatorPopup() const { return m_SetGPRM_Popup; }
    DVDPopupButton* setSourceTypePopup() const { return m_SetGPRM_SelectPopup; }
    QLineEdit* setImmediateField() const { return m_SetGPRM_CommandImmediateTextField; }
    QComboBox* setSourceComboBox() const { return m_SetGPRM_Source_ComboBox; }
    DVDPopupButton* jumpTargetPopup() const { return m_JumpCommand1_Popup; }
    QLineEdit* gotoField() const { return m_GOTOInput; }
    QComboBox* jumpIndirectComboBox() const { return m_JumpIndirect_ComboBox; }
    QPlainTextEdit* commentView() const { return m_CommentInputField; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void _resetUserInterface();
    void initAllPopups();
    void _updateHexadecimalFormatters();
    void _restrictTypesInPopup(DVDPopupButton* popup, DVDOID cell);
    void _refreshSetGPRMSourceTypePopup();
    bool _shouldAllowPartitionedRegistersForComboBox(const QComboBox* box) const;
    void _refreshValueForGPRMComboBox(QComboBox* box);
    void _reduceMenuSelectionOfJumpPopup();
    DVDOID registerValueOf(const QComboBox* box) const;
    void setRegisterValueOf(const QComboBox* box, DVDOID cell);
    void edit(const std::function<void()>& change);
    QString immediateText(uint16_t value) const;
    bool readImmediate(const QLineEdit* field, long long* value) const;

    QStackedWidget* m_CompareTabView = nullptr;
    QCheckBox* m_CompareCheckbox = nullptr;
    QComboBox* m_CompareArgument1ComboBox = nullptr;
    DVDPopupButton* m_CompareOperatorPopup = nullptr;
    DVDPopupButton* m_CompareTypePopup = nullptr;
    QStackedWidget* m_CompareArgument2TabView = nullptr;
    QComboBox* m_CompareArgument2GPRMComboBox = nullptr;
    DVDPopupButton* m_CompareArgument2SPRMPopup = nullptr;
    QLineEdit* m_CompareArgument2ImmediateTextField = nullptr;
    DVDPopupButton* m_CompareArgument2JumpToPopup = nullptr;
    DVDPopupButton* m_CompareArgument2SpecialPopup = nullptr;
    QWidget* m_CompareSettings = nullptr;
    QStackedWidget* m_SubMenuTabView = nullptr;
    DVDPopupButton* m_JumpCommand1_Popup = nullptr;
    QCheckBox* m_Jump_GPRM_Check = nullptr;
    QComboBox* m_JumpGPRM_ComboBox = nullptr;
    QStackedWidget* m_JumpGPRMTabView = nullptr;
    QCheckBox* m_Jump_Loop_Check = nullptr;
    QComboBox* m_SetGPRM_Command1ComboBox = nullptr;
    DVDPopupButton* m_SetGPRM_Popup = nullptr;
    DVDPopupButton* m_SetGPRM_SelectPopup = nullptr;
    QStackedWidget* m_ButtonSwitchTabView = nullptr;
    QComboBox* m_SetGPRM_Source_ComboBox = nullptr;
    DVDPopupButton* m_SetGPRM_CommandSPRMPopup = nullptr;
    QLineEdit* m_SetGPRM_CommandImmediateTextField = nullptr;
    DVDPopupButton* m_SetGPRM_CommandItemIDPopup = nullptr;
    DVDPopupButton* m_SetGPRM_CommandSpecialPopup = nullptr;
    QLineEdit* m_GOTOInput = nullptr;
    QButtonGroup* m_SysParam_Radio = nullptr;
    QStackedWidget* m_SysParam_SwitchTabView = nullptr;
    QCheckBox* m_SysParam_Audio_Check = nullptr;
    QCheckBox* m_SysParam_ST_Check = nullptr;
    QCheckBox* m_SysParam_Angle_Check = nullptr;
    QComboBox* m_SysParam_Audio_ComboBox = nullptr;
    QComboBox* m_SysParam_ST_ComboBox = nullptr;
    QComboBox* m_SysParam_Angle_ComboBox = nullptr;
    DVDPopupButton* m_SysParam_Audio_Immediate_Popup = nullptr;
    DVDPopupButton* m_SysParam_ST_Immediate_Popup = nullptr;
    DVDPopupButton* m_SysParam_Angle_Immediate_Popup = nullptr;
    QCheckBox* m_SysParam_ST_Immediate_On_Check = nullptr;
    QButtonGroup* m_SetGPRMMode_Radio = nullptr;
    QComboBox* m_GPRMMode_ComboBox = nullptr;
    QComboBox* m_JumpIndirect_ComboBox = nullptr;
    QPlainTextEdit* m_CommentInputField = nullptr;
    QList<QComboBox*> m_registerBoxes;
    QAVHexadecimalFormatter m_formatter;
    bool m_refreshing = false;
    Platform::ObserverGroup m_observers{this};
};
