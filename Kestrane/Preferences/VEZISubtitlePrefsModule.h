// The subtitle defaults pane: font (stored at once when chosen in the font panel), length in seconds,
// fade-in and fade-out in frames, text offset, horizontal and vertical alignment, and below them the
// default subtitle colour mapping of its base. Everything but the font waits for the window's Apply.
#pragma once

#include "Preferences/VEZIColorMappingBaseModule.h"

#include <QFontDialog>
#include <QPointer>
#include <memory>

class QPushButton;
class VEZITextAttributes;

class VEZISubtitlePrefsModule : public VEZIColorMappingBaseModule {
public:
    VEZISubtitlePrefsModule();
    ~VEZISubtitlePrefsModule() override;

    QString identifier() const override { return QStringLiteral("VEZISubtitlePrefsModule"); }

    void initializeFromDefaults() override;
    void saveChanges() override;

    // ---- Actions ----
    // Opens the font panel on the current font.
    void setFontAction();
    // A font chosen in the font panel: kept and stored as the subtitle default at once.
    void changeFont(const QFont& font);
    void updateFontDescriptionString();
    void refreshControls();

    VEZITextAttributes* fontAttributes() const { return m_fontAttributes.get(); }
    QFontDialog* fontPanel() const { return m_fontPanel; }
    QLineEdit* fontDescriptionTextField() const { return m_FontDescriptionTextField; }
    QPushButton* setFontButton() const { return m_SetFontButton; }
    QLineEdit* lengthTextField() const { return m_TextLengthTextField; }
    QLineEdit* fadeInTextField() const { return m_TextFadeInTextField; }
    QLineEdit* fadeOutTextField() const { return m_TextFadeOutTextField; }
    QLineEdit* xOffsetTextField() const { return m_TextXOffsetTextField; }
    QLineEdit* yOffsetTextField() const { return m_TextYOffsetTextField; }
    QButtonGroup* horizAlignmentMatrix() const { return m_HorizAlignmentMatrix; }
    QButtonGroup* vertAlignmentMatrix() const { return m_VertAlignmentMatrix; }

protected:
    QWidget* makeView() override;

private:
    QLineEdit* numberField(QWidget* parent, const QString& name, int32_t* copy, int minimum, int maximum);

    QLineEdit* m_FontDescriptionTextField = nullptr;
    QPushButton* m_SetFontButton = nullptr;
    QLineEdit* m_TextLengthTextField = nullptr;
    QLineEdit* m_TextFadeInTextField = nullptr;
    QLineEdit* m_TextFadeOutTextField = nullptr;
    QLineEdit* m_TextXOffsetTextField = nullptr;
    QLineEdit* m_TextYOffsetTextField = nullptr;
    QButtonGroup* m_HorizAlignmentMatrix = nullptr;
    QButtonGroup* m_VertAlignmentMatrix = nullptr;
    std::unique_ptr<VEZITextAttributes> m_fontAttributes;
    QPointer<QFontDialog> m_fontPanel;
    int32_t m_subtitleFadeIn = 0;
    int32_t m_subtitleFadeOut = 0;
    int32_t m_subtitleLength = 5;
    int32_t m_subtitleXOffset = 0;
    int32_t m_subtitleYOffset = 0;
    int32_t m_subtitleHorizAlign = 2;
    int32_t m_subtitleVertAlign = 2;
};
