// The disc's "General" tab and a language's "General" tab.
//  - VEZIInspectorProjectViewModule: the DVD standard (standard definition, or HD DVD after the author
//    confirms that there is no way back), the video standard, the streams that play first, the
//    targets of the remote control's title, menu and return keys, the menu display mode of wide
//    menus, and the DVD-ROM content folder copied beside the video, with its size.
//  - VEZIInspectorLanguageViewModule: the language's name and code.
// Both edit through the adapters, one undo step per action, and follow the model's change messages.
#pragma once

#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"

class DVDPopupButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
namespace Glaze {
class TextField;
}

class VEZIInspectorProjectViewModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 1;
    // Re-reading a control the model refused comes after the turn's other work.
    static constexpr int kRereadOrder = 300;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;

    void refreshStreamsSelections();
    void refreshDVDStandard();
    void refreshVideoStandard();
    void refreshSubtitleStreamState();
    void refreshDVDROMContentPath();
    void refreshDVDROMContentSize();
    void refreshDVDLayout();
    void refreshAllowUnicode();

    // ---- Actions ----
    void setDVDStandard(int tag);
    void setVideoStandard(int tag);
    void setSubtitleStreamState();
    void chooseDVDROMContentPath();
    void setDVDROMContentPath();
    void setDVDROMLayout();
    void setAllowUnicode();

    // The size line: "<size on disc> (<bytes> bytes)".
    static QString sizeText(uint64_t estimatedOnDisc, uint64_t bytes);

    // ---- Controls (for tests) ----
    QButtonGroup* dvdStandardMatrix() const { return m_DVDStandardMatrix; }
    QButtonGroup* videoStandardMatrix() const { return m_VideoStandardMatrix; }
    QWidget* dvdStandardBox() const { return m_DVDStandardBox; }
    QCheckBox* initialSubtitleCheckBox() const { return m_InitialSubtitleCheckBox; }
    QCheckBox* dvdROMContentCheckbox() const { return m_DVDROMContentCheckbox; }
    QCheckBox* allowUnicodeButton() const { return m_AllowUnicodeButton; }
    Glaze::TextField* dvdROMContentPathTextField() const { return m_DVDROMContentPathTextField; }
    QLabel* dvdROMContentSizeTextField() const { return m_DVDROMContentSizeTextField; }
    QPushButton* chooseDVDROMPathButton() const { return m_ChooseDVDROMPathButton; }
    DVDPopupButton* titlePopUp() const { return m_TitlePopUp; }
    DVDPopupButton* wideMenuDisplayPopUp() const { return m_16x9MenuDisplayPopUp; }
    QLabel* wideMenuDisplayNote() const { return m_16x9MenuDisplayNote; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void bindPopUps();
    void rereadLater(void (VEZIInspectorProjectViewModule::*reread)());

    DVDPopupButton* m_16x9MenuDisplayPopUp = nullptr;
    QLabel* m_16x9MenuDisplayNote = nullptr;
    DVDPopupButton* m_InitialAudioPopUp = nullptr;
    DVDPopupButton* m_InitialSubtitlePopUp = nullptr;
    DVDPopupButton* m_InitialAnglePopUp = nullptr;
    QCheckBox* m_InitialSubtitleCheckBox = nullptr;
    QButtonGroup* m_DVDStandardMatrix = nullptr;
    QWidget* m_DVDStandardBox = nullptr;
    QButtonGroup* m_VideoStandardMatrix = nullptr;
    DVDPopupButton* m_TitlePopUp = nullptr;
    DVDPopupButton* m_MenuPopUp = nullptr;
    DVDPopupButton* m_ReturnPopUp = nullptr;
    QCheckBox* m_DVDROMContentCheckbox = nullptr;
    QCheckBox* m_AllowUnicodeButton = nullptr;
    Glaze::TextField* m_DVDROMContentPathTextField = nullptr;
    QLabel* m_DVDROMContentSizeTextField = nullptr;
    QPushButton* m_ChooseDVDROMPathButton = nullptr;
    DVDOID m_boundOID = 0;
    bool m_refreshing = false;
};

class VEZIInspectorLanguageViewModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 43;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void refreshAllControls() override;
    void refreshLanguageName();
    void refreshLanguageCodePopup();
    void handleOIDChanged(const Platform::Notification& note) override;
    void setLanguageName();

    Glaze::TextField* languageName() const { return m_LanguageName; }
    DVDPopupButton* languageCodePopup() const { return m_LanguageCodePopup; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    Glaze::TextField* m_LanguageName = nullptr;
    DVDPopupButton* m_LanguageCodePopup = nullptr;
};

void VEZIRegisterInspectorProjectViewPaneClasses();
