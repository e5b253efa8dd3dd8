// The headers above the inspector's tabs: a small pane per category that names the inspected object
// and shows a few of its key facts (size, asset file, button number, jump target, command count).
// The name can be edited in place: an empty name puts the stored one back. Every header keeps itself
// current from its object's property-changed messages; edits go through the adapters, one undo step
// each.
//
//   VEZIInspectorNameHeaderModule        name only (languages, groups, drop zones)
//     VEZIInspectorMarkerHeaderModule    + the jump when the chapter is finished
//     VEZIInspectorAssetHeaderModule     + file name and size of an asset
//     VEZIInspectorClipHeaderModule      + file name of the clip's asset and the clip's size
//     VEZIInspectorScriptHeaderModule    + commands used and free (124 at most)
//   VEZIInspectorButtonHeaderModule      name, number in its menu, jump target
//   VEZIInspectorMenuHeaderModule        name, estimated size, background asset
//   VEZIInspectorLayeredMenuHeaderModule name, estimated size
//   VEZIInspectorProjectHeaderModule     disc name (capitals and digits), size, first play
//   VEZIInspectorTrackHeaderModule       name, size (tracks and slideshows), jump when finished
//   VEZIInspectorTextButtonHeaderModule  a text object's text and drop shadow
//   VEZIInspectorSubtitleClipHeaderModule a subtitle's text, locked with its stream
//   VEZIInspectorScriptEditorHeaderModule the command type of a script command
#pragma once

#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"
#include "Runtime/NotificationCenter.h"

#include <QString>

class DVDPopupButton;
class QCheckBox;
class QFormLayout;
class QLabel;
class QPlainTextEdit;
namespace Glaze {
class TextField;
}

class VEZIInspectorNameHeaderModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kMaxNameLength = 128;

    VEZIInspectorNameHeaderModule() = default;
    // With the layout of another category (a language header names the language).
    explicit VEZIInspectorNameHeaderModule(QString nibName) : m_nibName(std::move(nibName)) {}
    ~VEZIInspectorNameHeaderModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return 55; }
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;
    // The name field's action: an empty name shows the stored one again.
    virtual void setName(const QString& name);
    QWidget* firstKeyView() const;
    QWidget* lastKeyView() const { return firstKeyView(); }
    Glaze::TextField* nameTextField() const { return m_NameText; }
    QString nibName() const { return m_nibName; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;
    // Rows below the name.
    virtual void addRows(QFormLayout*) {}
    // Stores the name inside one undo step.
    bool storeName(const QString& name);

    Glaze::TextField* m_NameText = nullptr;
    QString m_nibName;
};

class VEZIInspectorMarkerHeaderModule : public VEZIInspectorNameHeaderModule {
public:
    int32_t getSubCategoryID() const override { return 21; }
    void setOID(DVDOID oid) override;
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;
    // Binds the pop-up to the end jump. A marker that is no chapter has none: its pop-up is
    // disabled, and what it stores is left alone.
    void refreshJumpPopup();
    DVDPopupButton* jumpWhenFinishedPopUp() const { return m_JumpWhenFinishedPopUp; }
    bool isStoryEntry() const { return m_IsStoryEntry; }

protected:
    void addRows(QFormLayout* form) override;

private:
    DVDPopupButton* m_JumpWhenFinishedPopUp = nullptr;
    bool m_IsStoryEntry = false;
};

class VEZIInspectorAssetHeaderModule : public VEZIInspectorNameHeaderModule {
public:
    int32_t getSubCategoryID() const override { return 21; }
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshSize();
    void refreshAssetFilename();
    QLabel* assetFilenameText() const { return m_AssetFilenameText; }
    QLabel* sizeText() const { return m_SizeText; }

protected:
    void addRows(QFormLayout* form) override;
    QLabel* m_AssetFilenameText = nullptr;
    QLabel* m_SizeText = nullptr;
};

class VEZIInspectorClipHeaderModule : public VEZIInspectorAssetHeaderModule {
public:
    VEZIInspectorClipHeaderModule() = default;
    explicit VEZIInspectorClipHeaderModule(QString nibName) { m_nibName = std::move(nibName); }
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshClipSize();
    void refreshClipAssetFilename();

private:
    [[maybe_unused]] uint64_t m_StreamID = 0; // the layout's; not used
};

class VEZIInspectorScriptHeaderModule : public VEZIInspectorNameHeaderModule {
public:
    static constexpr int kMaxScriptCommands = 124;
    int32_t getSubCategoryID() const override { return 41; }
    void refreshAllControls() override;
    QLabel* commandsUsedText() const { return m_CommandsUsedText; }
    QLabel* commandsFreeText() const { return m_CommandsFreeText; }

protected:
    void addRows(QFormLayout* form) override;

private:
    QLabel* m_CommandsUsedText = nullptr;
    QLabel* m_CommandsFreeText = nullptr;
};

// The panes below have a name field of their own (not the name header's behaviour throughout).
class VEZIInspectorButtonHeaderModule : public VEZIInspectorSubCategoryViewModule {
public:
    ~VEZIInspectorButtonHeaderModule() override;
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return 16; }
    void setOID(DVDOID oid) override;
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshName();
    void refreshButtonNumber();
    void setName(const QString& name);
    Glaze::TextField* nameTextField() const { return m_NameText; }
    QLabel* buttonNumberText() const { return m_ButtonNumberText; }
    DVDPopupButton* jumpTargetPopup() const { return m_JumpTargetPopup; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void observeMenu(DVDOID menu);
    void _handleButtonConverted(const Platform::Notification& note);
    void _handleButtonMoved(const Platform::Notification& note);

    Glaze::TextField* m_NameText = nullptr;
    QLabel* m_ButtonNumberText = nullptr;
    DVDPopupButton* m_JumpTargetPopup = nullptr;
    DVDOID m_observedMenu = 0;
    Platform::ObserverGroup m_observers{this};
};

class VEZIInspectorMenuHeaderModule : public VEZIInspectorSubCategoryViewModule {
public:
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return 9; }
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshName();
    void setName(const QString& name);
    Glaze::TextField* nameTextField() const { return m_NameText; }
    QLabel* estimatedSizeText() const { return m_EstimatedSizeText; }
    DVDPopupButton* backgroundPopup() const { return m_BackgroundPopup; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    Glaze::TextField* m_NameText = nullptr;
    QLabel* m_EstimatedSizeText = nullptr;
    DVDPopupButton* m_BackgroundPopup = nullptr;
};

class VEZIInspectorLayeredMenuHeaderModule : public VEZIInspectorSubCategoryViewModule {
public:
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return 45; }
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void setName(const QString& name);
    Glaze::TextField* nameTextField() const { return m_NameText; }
    QLabel* estimatedSizeText() const { return m_EstimatedSizeText; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    Glaze::TextField* m_NameText = nullptr;
    QLabel* m_EstimatedSizeText = nullptr;
};

class VEZIInspectorProjectHeaderModule : public VEZIInspectorSubCategoryViewModule {
public:
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return 0; }
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void setName(const QString& name);
    // Keeps only capitals and digits, in their order.
    static QString _postOrthogonalizeVolumeText(const QString& text);
    Glaze::TextField* nameTextField() const { return m_NameText; }
    QLabel* sizeText() const { return m_SizeText; }
    DVDPopupButton* firstPlayPopup() const { return m_FirstPlayPopup; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void _refreshName();
    void controlTextDidChange();

    Glaze::TextField* m_NameText = nullptr;
    QLabel* m_SizeText = nullptr;
    DVDPopupButton* m_FirstPlayPopup = nullptr;
};

class VEZIInspectorTrackHeaderModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kTrackSubCategory = 5;
    static constexpr int32_t kStorySubCategory = 33;

    VEZIInspectorTrackHeaderModule(int32_t subCategoryID, QString nibName)
        : m_SubCategoryID(subCategoryID), m_nibName(std::move(nibName))
    {
    }
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return m_SubCategoryID; }
    void setOID(DVDOID oid) override;
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshName();
    void refreshJumpPopup();
    void refreshTrackSize();
    void setName(const QString& name);
    Glaze::TextField* nameTextField() const { return m_NameText; }
    QLabel* sizeText() const { return m_SizeText; }
    DVDPopupButton* jumpWhenFinishedPopUp() const { return m_JumpWhenFinishedPopUp; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    Glaze::TextField* m_NameText = nullptr;
    QLabel* m_SizeText = nullptr;
    DVDPopupButton* m_JumpWhenFinishedPopUp = nullptr;
    int32_t m_SubCategoryID;
    QString m_nibName;
};

class VEZIInspectorTextButtonHeaderModule : public VEZIInspectorSubCategoryViewModule {
public:
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return 55; }
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshButtonText();
    void refreshDropShadowCheckbox();
    void setDropShadowState(bool on);
    QPlainTextEdit* buttonTextField() const { return m_ButtonTextField; }
    QCheckBox* dropShadowCheckbox() const { return m_DropShadowCheckbox; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void controlTextDidChange();

    QPlainTextEdit* m_ButtonTextField = nullptr;
    QCheckBox* m_DropShadowCheckbox = nullptr;
    bool m_refreshing = false;
};

class VEZIInspectorSubtitleClipHeaderModule : public VEZIInspectorSubCategoryViewModule {
public:
    ~VEZIInspectorSubtitleClipHeaderModule() override;
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return 26; }
    void setOID(DVDOID oid) override;
    void refreshAllControls() override;
    void refreshName();
    void refreshLockedState();
    QPlainTextEdit* subtitleText() const { return m_SubtitleText; }
    QWidget* firstKeyView() const;

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void controlTextDidChange();
    void stopObservingSubtitle();
    DVDOID subtitleStream() const;

    DVDOID m_SubtitlePropID = 0;
    DVDOID m_observedStream = 0;
    QPlainTextEdit* m_SubtitleText = nullptr;
    bool m_refreshing = false;
    Platform::ObserverGroup m_observers{this};
};

class VEZIInspectorScriptEditorHeaderModule : public VEZIInspectorSubCategoryViewModule {
public:
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return 55; }
    void refreshAllControls() override;
    DVDPopupButton* commandPopup() const { return m_CommandPopup; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    DVDPopupButton* m_CommandPopup = nullptr;
};

// The header classes, for the inspector's pane registry.
void VEZIRegisterInspectorHeaderClasses();

// An object's name field as the headers have it, for a tab that also renames its object: at most
// VEZIInspectorNameHeaderModule::kMaxNameLength characters; the stored name shown; a typed name
// stored as one undo step (an unchanged name writes nothing; true when it was stored).
void VEZIInspectorLimitNameLength(Glaze::TextField* field);
void VEZIInspectorShowStoredName(VEZIProject* project, DVDOID object, Glaze::TextField* field);
bool VEZIInspectorStoreName(VEZIProject* project, DVDOID object, const QString& name);
