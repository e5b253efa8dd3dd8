// Two tabs of the disc's inspector.
//
// "Region/Copyright": the disc's region codes (one check box per region, bit i of "RegionCode"
// for region i + 1) and its copy protection: copyright management ("CSSProtection"), the copy
// generation ("CGMS"), CSS formatting ("CopyrightProtection", the check box on = 0 "Format for
// CSS") and the analog protection level ("MacrovisionLevel"). Only "No Copy Permitted" with
// copyright management on allows analog protection and CSS formatting; a PAL disc does not offer
// "Type 3".
//
// Showing or refreshing the pane only reads the disc. The settings that depend on others are
// brought in line by the author's action that makes it needed (turning copyright management off,
// choosing a copy generation or level), in the same undo step as that action.
//
// "Advanced": embedded text data and its language, the disc-level targets of the remote
// control's chapter, angle, audio and subtitle keys, the jacket picture, and the general
// registers' partitioning.
#pragma once

#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"

#include <array>
#include <functional>
#include <memory>

class DVDPopupButton;
class QAVRegisterPartitioningController;
class QCheckBox;
class QGroupBox;

class VEZIInspectorProjectRegionCopyrightModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 3;

    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    QString getLabel() const override;
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void refreshRegionCodes();
    void refreshCopyrightManagement();
    void refreshCSS();

    // ---- Actions ----
    void setRegion(int region, bool on); // region 1 to 8
    void setCopyrightManagementState(bool on);
    void setFormatCSSState(bool on);
    // The author's choice in the copy-generation and analog-protection pop-ups, with what follows from it.
    void setCopyGeneration(uint32_t value);
    void setMacrovisionLevel(uint32_t value);

    // ---- Controls (for tests and the window) ----
    QCheckBox* regionCheckBox(int region) const { return region >= 1 && region <= 8 ? m_Region[size_t(region - 1)] : nullptr; }
    QCheckBox* copyrightButton() const { return m_CopyrightButton; }
    QCheckBox* formatCSSButton() const { return m_FormatCSSButton; }
    DVDPopupButton* copyGenerationPopUp() const { return m_CopyGenerationPopUp; }
    DVDPopupButton* macrovisionLevelPopUp() const { return m_MacrovisionLevelPopUp; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    bool canEdit() const { return oid() && project() && !m_refreshing; }
    void edit(const std::function<void()>& change);
    // The dependent settings made consistent after a change of copy generation or copyright management.
    void applyCopyProtectionRules();
    bool _showMacrovisionEnabledWarning();
    bool isMacrovisionEnabledInATrack() const;
    void bindPopups(DVDOID disc);
    void hideConditionalBoxes();

    std::array<QCheckBox*, 8> m_Region{};
    QCheckBox* m_CopyrightButton = nullptr;
    QCheckBox* m_FormatCSSButton = nullptr;
    DVDPopupButton* m_CopyGenerationPopUp = nullptr;
    DVDPopupButton* m_MacrovisionLevelPopUp = nullptr;
    bool m_refreshing = false;
};

class VEZIInspectorProjectAdvancedModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 4;

    VEZIInspectorProjectAdvancedModule();
    ~VEZIInspectorProjectAdvancedModule() override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    QString getLabel() const override;
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void refreshEmbedTextData();
    void refreshTextLanguage();
    void changeEmbedTextDataState(bool on);

    QCheckBox* embedTextDataButton() const { return m_EmbedTextDataButton; }
    DVDPopupButton* textDataLanguagePopUp() const { return m_TextDataLanguagePopUp; }
    // The remote control's chapter, angle, audio and subtitle keys, and the jacket picture.
    DVDPopupButton* chapterPopUp() const { return m_ChapterPopUp; }
    DVDPopupButton* anglePopUp() const { return m_AnglePopUp; }
    DVDPopupButton* audioPopUp() const { return m_AudioPopUp; }
    DVDPopupButton* subtitlePopUp() const { return m_SubtitlePopUp; }
    DVDPopupButton* jacketPicturePopUp() const { return m_JacketPicturePopUp; }
    QAVRegisterPartitioningController* partitioningController() const { return _partitioningController.get(); }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    bool _showLintrelWarning();
    bool isLintrelInUse() const;
    void bindPopups(DVDOID disc);

    QCheckBox* m_EmbedTextDataButton = nullptr;
    DVDPopupButton* m_ChapterPopUp = nullptr;
    DVDPopupButton* m_AnglePopUp = nullptr;
    DVDPopupButton* m_AudioPopUp = nullptr;
    DVDPopupButton* m_SubtitlePopUp = nullptr;
    DVDPopupButton* m_TextDataLanguagePopUp = nullptr;
    DVDPopupButton* m_JacketPicturePopUp = nullptr;
    QGroupBox* _gprmView = nullptr;
    std::unique_ptr<QAVRegisterPartitioningController> _partitioningController;
    bool m_refreshing = false;
};

// The pane classes of this file, for the inspector's pane registry.
void VEZIRegisterInspectorProjectAdvancedPaneClasses();
