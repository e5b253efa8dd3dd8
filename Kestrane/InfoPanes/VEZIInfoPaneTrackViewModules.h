// The track's "General" and "Other" tabs, and the display-condition group that tracks, stories and
// menus share.
//  - VEZIInspectorDisplayConditionModule: whether the object plays only when a condition holds (a
//    player setting or a register compared with a value) and where playback goes otherwise; with the
//    wait after playback of its base.
//  - VEZIInspectorTrackViewModule1 ("General"): the condition, the prescript, the remote control's
//    keys, the resolution and display mode, the web link and whether the condition also applies to
//    the track's stories.
//  - VEZIInspectorTrackViewModule3 ("Other"): the Line 21 caption file and its field switches, the
//    analogue protection level, the source tape's start and the track offset.
// Every edit is one undo step through the adapters; the controls follow the model's messages.
#pragma once

#include "InfoPanes/VEZIInfoPanePaneObservations.h"
#include "InfoPanes/VEZIInfoPaneWaitAfterPlaybackModule.h"

#include "Glaze/Glaze.h"

#include <functional>

class DVDPopupButton;
class DVDTimecodeTextField;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QStackedWidget;

// Whole numbers within a range: digits only while typing; outside the range the text is refused.
class VEZIInspectorIntegerFormatter : public Glaze::Formatter {
public:
    VEZIInspectorIntegerFormatter(qint64 minimum, qint64 maximum) : m_minimum(minimum), m_maximum(maximum) {}
    qint64 minimum() const { return m_minimum; }
    qint64 maximum() const { return m_maximum; }
    QString stringForObjectValue(const QVariant& value) override;
    bool getObjectValue(QVariant* value, const QString& string, QString* error) override;
    bool isPartialStringValid(const QString& partial, QString* newEditingString, QString* error) override;
    using Glaze::Formatter::isPartialStringValid;

private:
    qint64 m_minimum;
    qint64 m_maximum;
};

class VEZIInspectorDisplayConditionModule : public VEZIInspectorWaitAfterPlaybackModule {
public:
    // Left operands that are not registers.
    static constexpr uint64_t kAspectRatioCondition = 5;
    static constexpr uint64_t kLastTrackCondition = 6;
    static constexpr uint64_t kLastChapterCondition = 7;

    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override { refreshDisplayCondition(); }
    virtual void refreshDisplayCondition();
    void refreshRParamText();
    void setDisplayConditionState();
    void setRParamText();

    QCheckBox* displayConditionCheckBox() const { return m_DisplayConditionCheckBox; }
    DVDPopupButton* lParamPopUp() const { return m_LParamPopUp; }
    DVDPopupButton* relationPopUp() const { return m_RelationPopUp; }
    DVDPopupButton* rParamPopUp() const { return m_RParamPopUp; }
    DVDPopupButton* elsePopUp() const { return m_ElsePopUp; }
    Glaze::TextField* rParamText() const { return m_RParamText; }
    QStackedWidget* rParamTabView() const { return m_RParamTabView; }

protected:
    // The group's box, for the subclass's view.
    QWidget* makeDisplayConditionControls(QWidget* parent);
    void viewDidLoad() override;

    bool m_refreshing = false;

private:
    DVDPopupButton* m_LParamPopUp = nullptr;
    DVDPopupButton* m_RelationPopUp = nullptr;
    QStackedWidget* m_RParamTabView = nullptr;
    DVDPopupButton* m_RParamPopUp = nullptr;
    Glaze::TextField* m_RParamText = nullptr;
    DVDPopupButton* m_ElsePopUp = nullptr;
    QLabel* m_ElseText = nullptr;
    QCheckBox* m_DisplayConditionCheckBox = nullptr;
};

// A web link's box: the check box and the name and URL fields, each sending its action when the
// author changes it (a field: when an edit that changed it ends) and quiet() does not hold.
struct VEZIInspectorWebLinkControls {
    QCheckBox* checkbox = nullptr;
    Glaze::TextField* name = nullptr;
    Glaze::TextField* url = nullptr;
};
QWidget* VEZIInspectorMakeWebLinkBox(QWidget* parent, VEZIInspectorWebLinkControls& controls, std::function<bool()> quiet,
                                     std::function<void()> onState, std::function<void()> onName, std::function<void()> onURL);

// The resolution, display mode and web link of a track or a slideshow, as their "General" tabs show
// them: the resolution as a pop-up (HD DVD) or a text (DVD-Video), the display modes with 4:3 off where
// the disc's standard cannot show the resolution as 4:3, and the web link's check box and fields (on,
// the disc's text information goes on too). Each edit is one undo step named undoName; a refused
// display mode shows the model's error and the pop-up goes back.
class VEZIInspectorTrackLookControls {
public:
    VEZIInspectorTrackLookControls(VEZIInspectorSubCategoryViewModule& pane, QString undoName)
        : m_pane(pane), m_undoName(std::move(undoName))
    {
    }

    // The resolution and display-mode rows, into form.
    void addResolutionRows(QWidget* parent, QFormLayout* form);
    // The web link's box.
    QWidget* makeWebLinkBox(QWidget* parent);

    void adjustControlsForStandardVersion();
    void refreshResolution();
    void refreshDisplayModePopup();
    void refreshLintrelState();
    void refreshLintrelName();
    void refreshLintrelURL();
    bool isResolutionMenuItemValid(int index) const;
    void updateResolutionSelectorItems();
    void rebuildResolutionPopup();

    void setLintrelState();
    void setLintrelName();
    void setLintrelURL();
    void setAspectRatioMode(int index);
    void setResolution(int index);

    QComboBox* resolutionPopUp() const { return m_ResolutionPopUp; }
    QLabel* resolutionTextField() const { return m_ResolutionTextField; }
    QComboBox* aspectRatioPopUp() const { return m_AspectRatioPopUp; }
    QCheckBox* lintrelCheckbox() const { return m_LintrelCheckbox; }
    Glaze::TextField* lintrelNameText() const { return m_LintrelNameText; }
    Glaze::TextField* lintrelURLText() const { return m_LintrelURLText; }

private:
    VEZIInspectorSubCategoryViewModule& m_pane;
    QString m_undoName;
    QComboBox* m_ResolutionPopUp = nullptr;
    QLabel* m_ResolutionTextField = nullptr;
    QComboBox* m_AspectRatioPopUp = nullptr;
    QCheckBox* m_LintrelCheckbox = nullptr;
    Glaze::TextField* m_LintrelNameText = nullptr;
    Glaze::TextField* m_LintrelURLText = nullptr;
    bool m_refreshing = false;
};

class VEZIInspectorTrackViewModule1 : public VEZIInspectorDisplayConditionModule {
public:
    static constexpr int32_t kSubCategoryID = 6;
    VEZIInspectorTrackViewModule1();
    ~VEZIInspectorTrackViewModule1() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void refreshDisplayCondition() override;
    void refreshLintrelState();
    void refreshLintrelName();
    void refreshLintrelURL();
    void refreshApplyToStories();
    void refreshPopUpButtons();
    void _refreshResolution();
    void _refreshDisplayModePopup();
    void _adjustControlsForStandardVersion();
    bool _isResolutionMenuItemValid(int index) const;
    void _updateResolutionSelectorItems();

    // ---- Actions ----
    void setLintrelState();
    void setLintrelName();
    void setLintrelURL();
    void setApplyToStories();
    void setAspectRatioMode(int index);
    void setResolution(int index);

    QComboBox* resolutionPopUp() const { return m_look.resolutionPopUp(); }
    QLabel* resolutionTextField() const { return m_look.resolutionTextField(); }
    QComboBox* aspectRatioPopUp() const { return m_look.aspectRatioPopUp(); }
    QCheckBox* lintrelCheckbox() const { return m_look.lintrelCheckbox(); }
    QCheckBox* applyToStoriesCheckbox() const { return m_ApplyToStoriesCheckbox; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void bindPopUps();
    void handleDiskChanged(const Platform::Notification& note);

    VEZIInspectorTrackLookControls m_look;
    DVDPopupButton* m_PrescriptPopUp = nullptr;
    QCheckBox* m_ApplyToStoriesCheckbox = nullptr;
    DVDPopupButton* m_RCMenuPopUp = nullptr;
    DVDPopupButton* m_RCTrackPopUp = nullptr;
    DVDPopupButton* m_RCChapterPopUp = nullptr;
    DVDPopupButton* m_RCAudioPopUp = nullptr;
    DVDPopupButton* m_RCSubtitlePopUp = nullptr;
    VEZIInspectorPaneObservations m_diskObservation;
};

class VEZIInspectorTrackViewModule3 : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 8;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void refreshLine21File();
    void refreshField1Switch();
    void refreshField2Switch();
    void refreshPopups();
    void refreshTimestamps();

    // ---- Actions ----
    void setField1Switch();
    void setField2Switch();
    void setLine21File();
    void chooseLine21File();
    void setTrackOffset(QObject* sender);
    void resetTrackOffset();

    QCheckBox* field1Switch() const { return m_Field1Switch; }
    QCheckBox* field2Switch() const { return m_Field2Switch; }
    Glaze::TextField* line21FileTextField() const { return m_Line21FileTextField; }
    DVDPopupButton* macrovisionLevelPopUp() const { return m_MacrovisionLevelPopUp; }
    DVDTimecodeTextField* assetTapeStartTime() const { return m_AssetTapeStartTime; }
    DVDTimecodeTextField* trackOffset() const { return m_TrackOffset; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void bindAndHide(DVDOID track);

    QCheckBox* m_Field1Switch = nullptr;
    QCheckBox* m_Field2Switch = nullptr;
    Glaze::TextField* m_Line21FileTextField = nullptr;
    QPushButton* m_Line21FileChooseButton = nullptr;
    DVDPopupButton* m_MacrovisionLevelPopUp = nullptr;
    DVDTimecodeTextField* m_AssetTapeStartTime = nullptr;
    DVDTimecodeTextField* m_TrackOffset = nullptr;
    QPushButton* m_ResetOffsetButton = nullptr;
    bool m_refreshing = false;
};

// Binds the analogue protection pop-up to property `propertyID` of `oid` and shows it, enabled when
// the disc has protection on. On a disc other than NTSC, where level 3 does not exist, a stored 3 is
// first lowered to 1 through `setLevel` (an undoable step) and 3 is kept out of the choices.
void VEZIInspectorShowMacrovisionLevel(DVDPopupButton* popUp, VEZIProject& project, DVDOID oid, uint32_t propertyID,
    int32_t storedLevel, const std::function<void(int32_t)>& setLevel);

void VEZIRegisterInspectorTrackPaneClasses();
