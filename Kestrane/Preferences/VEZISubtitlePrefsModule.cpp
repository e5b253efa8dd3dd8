#include "Preferences/VEZISubtitlePrefsModule.h"
#include "Utilities/VEZITableTexts.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Rendering/VEZITextAttributes.h"
#include "Runtime/Bundle.h"

#include <QButtonGroup>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont subtitlePrefsFont(const VEZIFont& font)
{
    QFont f(font.name);
    if (font.pointSize > 0)
        f.setPointSizeF(font.pointSize);
    return f;
}

} // namespace

VEZISubtitlePrefsModule::VEZISubtitlePrefsModule() : VEZIColorMappingBaseModule(1) {}

VEZISubtitlePrefsModule::~VEZISubtitlePrefsModule()
{
    delete m_fontPanel.data();
}

QLineEdit* VEZISubtitlePrefsModule::numberField(QWidget* parent, const QString& name, int32_t* copy, int minimum, int maximum)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setValidator(new QIntValidator(minimum, maximum, field));
    field->setMaximumWidth(70);
    QObject::connect(field, &QLineEdit::textEdited, parent, [this, field, copy] {
        *copy = field->text().toInt();
        didChange();
    });
    return field;
}

QWidget* VEZISubtitlePrefsModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(identifier());
    auto* outer = new QVBoxLayout(view);
    auto* textBox = new QGroupBox(preferencesText("Text"), view);
    auto* form = new QFormLayout(textBox);

    auto* fontRow = new QHBoxLayout;
    m_FontDescriptionTextField = new QLineEdit(textBox);
    m_FontDescriptionTextField->setObjectName(QStringLiteral("m_FontDescriptionTextField"));
    m_FontDescriptionTextField->setReadOnly(true);
    m_SetFontButton = new QPushButton(preferencesText("Set Font..."), textBox);
    m_SetFontButton->setObjectName(QStringLiteral("m_SetFontButton"));
    fontRow->addWidget(m_FontDescriptionTextField, 1);
    fontRow->addWidget(m_SetFontButton);
    form->addRow(preferencesText("Font:"), fontRow);

    m_TextLengthTextField = numberField(textBox, QStringLiteral("m_TextLengthTextField"), &m_subtitleLength, 1, 99999);
    form->addRow(preferencesText("Length (seconds):"), m_TextLengthTextField);
    auto* fades = new QHBoxLayout;
    m_TextFadeInTextField = numberField(textBox, QStringLiteral("m_TextFadeInTextField"), &m_subtitleFadeIn, 0, 9999);
    m_TextFadeOutTextField = numberField(textBox, QStringLiteral("m_TextFadeOutTextField"), &m_subtitleFadeOut, 0, 9999);
    fades->addWidget(new QLabel(preferencesText("In"), textBox));
    fades->addWidget(m_TextFadeInTextField);
    fades->addWidget(new QLabel(preferencesText("Out"), textBox));
    fades->addWidget(m_TextFadeOutTextField);
    fades->addStretch(1);
    form->addRow(preferencesText("Fades (frames):"), fades);
    auto* offsets = new QHBoxLayout;
    m_TextXOffsetTextField = numberField(textBox, QStringLiteral("m_TextXOffsetTextField"), &m_subtitleXOffset, -9999, 9999);
    m_TextYOffsetTextField = numberField(textBox, QStringLiteral("m_TextYOffsetTextField"), &m_subtitleYOffset, -9999, 9999);
    offsets->addWidget(new QLabel(preferencesText("X"), textBox));
    offsets->addWidget(m_TextXOffsetTextField);
    offsets->addWidget(new QLabel(preferencesText("Y"), textBox));
    offsets->addWidget(m_TextYOffsetTextField);
    offsets->addStretch(1);
    form->addRow(preferencesText("Offset:"), offsets);
    // Cell tags are the alignment codes the subtitles keep: horizontal 0 left, 2 centre, 1 right;
    // vertical 0 top, 1 centre, 2 bottom.
    auto* horizontal = new QHBoxLayout;
    m_HorizAlignmentMatrix = radioMatrix(textBox, horizontal, QStringLiteral("m_HorizAlignmentMatrix"),
                                         {{preferencesText("Left"), 0}, {preferencesText("Center"), 2}, {preferencesText("Right"), 1}});
    horizontal->addStretch(1);
    form->addRow(preferencesText("Horizontal alignment:"), horizontal);
    auto* vertical = new QHBoxLayout;
    m_VertAlignmentMatrix = radioMatrix(textBox, vertical, QStringLiteral("m_VertAlignmentMatrix"),
                                        {{preferencesText("Top"), 0}, {preferencesText("Middle"), 1}, {preferencesText("Bottom"), 2}});
    vertical->addStretch(1);
    form->addRow(preferencesText("Vertical alignment:"), vertical);
    outer->addWidget(textBox);

    auto* colorBox = new QGroupBox(preferencesText("Colors"), view);
    auto* colorLayout = new QVBoxLayout(colorBox);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    colorLayout->addWidget(makeColorMappingView());
    outer->addWidget(colorBox, 1);

    QObject::connect(m_SetFontButton, &QPushButton::clicked, view, [this] { setFontAction(); });
    QObject::connect(m_HorizAlignmentMatrix, &QButtonGroup::idClicked, view, [this](int tag) {
        m_subtitleHorizAlign = tag;
        didChange();
    });
    QObject::connect(m_VertAlignmentMatrix, &QButtonGroup::idClicked, view, [this](int tag) {
        m_subtitleVertAlign = tag;
        didChange();
    });
    return view;
}

void VEZISubtitlePrefsModule::initializeFromDefaults()
{
    const VEZIUserPreferences preferences;
    m_fontAttributes = std::make_unique<VEZITextAttributes>();
    m_fontAttributes->setDefaultsKeyPrefixString(VEZIUserPreferences::getSubtitleDefaultFontPreferencesName());
    m_fontAttributes->retreiveFromDefaultsWithDefaultSubtitleFont(subtitlePrefsFont(preferences.getSubtitleDefaultFont()),
                                                                  QColor(Qt::white));
    m_subtitleFadeIn = preferences.getSubtitleDefaultFadeInFrames();
    m_subtitleFadeOut = preferences.getSubtitleDefaultFadeOutFrames();
    m_subtitleLength = preferences.getSubtitleDefaultLength();
    m_subtitleXOffset = preferences.getSubtitleDefaultXOffset();
    m_subtitleYOffset = preferences.getSubtitleDefaultYOffset();
    m_subtitleHorizAlign = preferences.getSubtitleDefaultHorizAlignment();
    m_subtitleVertAlign = preferences.getSubtitleDefaultVertAlignment();
    refreshControls();
    VEZIColorMappingBaseModule::initializeFromDefaults();
}

void VEZISubtitlePrefsModule::saveChanges()
{
    if (m_fontAttributes)
        m_fontAttributes->saveAttributesToDefaults();
    VEZIUserPreferences preferences;
    preferences.setSubtitleDefaultLength(m_subtitleLength);
    preferences.setSubtitleDefaultFadeInFrames(m_subtitleFadeIn);
    preferences.setSubtitleDefaultFadeOutFrames(m_subtitleFadeOut);
    preferences.setSubtitleDefaultXOffset(m_subtitleXOffset);
    preferences.setSubtitleDefaultYOffset(m_subtitleYOffset);
    preferences.setSubtitleDefaultHorizAlignment(m_subtitleHorizAlign);
    preferences.setSubtitleDefaultVertAlignment(m_subtitleVertAlign);
    VEZIColorMappingBaseModule::saveChanges();
}

void VEZISubtitlePrefsModule::setFontAction()
{
    if (!m_fontPanel) {
        m_fontPanel = new QFontDialog(m_SetFontButton ? m_SetFontButton->window() : nullptr);
        m_fontPanel->setObjectName(QStringLiteral("VEZISubtitleFontPanel"));
        m_fontPanel->setOption(QFontDialog::DontUseNativeDialog, true);
        QObject::connect(m_fontPanel, &QFontDialog::fontSelected, m_fontPanel, [this](const QFont& font) { changeFont(font); });
    }
    if (m_fontAttributes && m_fontAttributes->font())
        m_fontPanel->setCurrentFont(*m_fontAttributes->font());
    m_fontPanel->show();
    m_fontPanel->raise();
    m_fontPanel->activateWindow();
}

void VEZISubtitlePrefsModule::changeFont(const QFont& font)
{
    if (!m_fontAttributes)
        return;
    m_fontAttributes->setFont(font);
    VEZIUserPreferences().setSubtitleDefaultFont(VEZIFont{font.family(), font.pointSizeF()});
    updateFontDescriptionString();
}

void VEZISubtitlePrefsModule::updateFontDescriptionString()
{
    if (!m_FontDescriptionTextField || !m_fontAttributes || !m_fontAttributes->font())
        return;
    const QFont& font = *m_fontAttributes->font();
    m_FontDescriptionTextField->setText(QStringLiteral("%1 - %2").arg(font.family()).arg(font.pointSizeF(), 0, 'f', 1));
    QFont shown = font;
    // The description is shown in the font, at a size the field can hold.
    shown.setPointSizeF(std::min(font.pointSizeF() > 0 ? font.pointSizeF() : 13.0, 13.0));
    m_FontDescriptionTextField->setFont(shown);
    if (m_fontAttributes->color()) {
        QPalette palette = m_FontDescriptionTextField->palette();
        palette.setColor(QPalette::Text, *m_fontAttributes->color());
        m_FontDescriptionTextField->setPalette(palette);
    }
}

void VEZISubtitlePrefsModule::refreshControls()
{
    updateFontDescriptionString();
    const auto show = [](QLineEdit* field, int32_t value) {
        if (field)
            field->setText(QString::number(value));
    };
    show(m_TextLengthTextField, m_subtitleLength);
    show(m_TextFadeInTextField, m_subtitleFadeIn);
    show(m_TextFadeOutTextField, m_subtitleFadeOut);
    show(m_TextXOffsetTextField, m_subtitleXOffset);
    show(m_TextYOffsetTextField, m_subtitleYOffset);
    selectCellWithTag(m_HorizAlignmentMatrix, m_subtitleHorizAlign);
    selectCellWithTag(m_VertAlignmentMatrix, m_subtitleVertAlign);
}
