#include "InfoPanes/VEZIInfoPaneButtonModules.h"

#include "Controls/VEZISmallControls.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPaneHeaderModules.h"
#include "InfoPanes/VEZIInfoPanePropertyNumbers.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Runtime/Bundle.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/MainThread.h"
#include "Utilities/KestraneTheme.h"
#include "Utilities/VEZIColorUtilities.h"
#include "Utilities/VEZIColorWell.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int32_t kButtonPanesPropertyChanged = 4;
constexpr int32_t kButtonPanesMenuClass = 36;
// Button properties by number.
constexpr int32_t kAutoActionNr = 18;
constexpr int32_t kShapeNr = 26;
constexpr int32_t kNavDownNr = 65;
constexpr int32_t kNavLeftNr = 96;
constexpr int32_t kNavRightNr = 113;
constexpr int32_t kAudioStreamNr = 120;
constexpr int32_t kSubtitleStreamNr = 121;
constexpr int32_t kAngleStreamNr = 122;
constexpr int32_t kSubtitleOnNr = 123;
constexpr int32_t kDiscSizeNr = 124;
constexpr int32_t kNavUpNr = 156;
constexpr int32_t kMotionNr = 197;
constexpr int32_t kInvisibleNr = 265;
constexpr int32_t kButtonRectNr = 269;
constexpr int32_t kButtonGroupNr = 270;
constexpr int32_t kTextNr = 352;
constexpr int32_t kTextPositionNr = 354;
constexpr int32_t kTextAlignmentNr = 355;
constexpr int32_t kIsButtonNr = 466;
constexpr int32_t kTextInHighlightNr = 484;
constexpr int32_t kContentAssetNr = 487;
constexpr int32_t kStartFrameNr = 488;
constexpr int32_t kHasShadowNr = 495;
constexpr int32_t kRotationNr = 504;
constexpr int32_t kHasTextShadowNr = 519;

QString buttonPanesText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("InfoPanes"));
}

// The tab labels of the menu and button tables.
QString buttonPanesMenuText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(""), QStringLiteral("MenuProperties"));
}

QString buttonPanesButtonText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(""), QStringLiteral("ButtonProperties"));
}

int32_t buttonPanesProperty(const Platform::Notification& note)
{
    return DVDMessageHelper::getPropertyNameNrInNotification(note);
}

DVDPopupButton* buttonPanesPopUp(QWidget* parent, const char* name)
{
    auto* popUp = new DVDPopupButton(parent);
    popUp->setObjectName(QString::fromLatin1(name));
    return popUp;
}

QCheckBox* buttonPanesCheckBox(QWidget* parent, const char* key, const char* name)
{
    auto* box = new QCheckBox(buttonPanesText(key), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QSpinBox* buttonPanesScrubber(QWidget* parent, const char* name)
{
    auto* scrubber = new QSpinBox(parent);
    scrubber->setObjectName(QString::fromLatin1(name));
    scrubber->setRange(-4096, 4096);
    scrubber->setKeyboardTracking(false);
    return scrubber;
}

QPixmap buttonPanesPixmap(const std::shared_ptr<Platform::Image>& image)
{
    return image ? QPixmap::fromImage(DVDThumbnailImages::toQImage(*image)) : QPixmap();
}

void buttonPanesShowImage(QLabel* view, const QPixmap& pixmap)
{
    if (pixmap.isNull())
        view->clear();
    else
        view->setPixmap(pixmap);
}

QLabel* buttonPanesImageView(QWidget* parent, const char* name)
{
    auto* view = new QLabel(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setFixedSize(48, 36);
    view->setFrameShape(QFrame::Box);
    view->setAlignment(Qt::AlignCenter);
    return view;
}

// The shape pop-up of a button: disabled with no picture for a text object; otherwise bound and
// showing the shape's thumbnail.
void buttonPanesShowShape(VEZIProject& project, DVDOID button, DVDPopupButton* popUp, QLabel* view)
{
    DVDButtonInterface buttons(project);
    if (buttons.getButtonIsTextOnly(button)) {
        popUp->setEnabled(false);
        view->clear();
        return;
    }
    popUp->setParentID(button, uint32_t(kShapeNr), &project);
    popUp->setEnabled(true);
    buttonPanesShowImage(view, buttonPanesPixmap(DVDAssetInterface(project).getButtonShapeThumbnail(buttons.getButtonShapeAsset(button),
                                                                                                      QSizeF(view->size()))));
}

// One undo step of the pane's object; nothing without an object or a project.
template <class Change>
void buttonPanesEdit(VEZIInspectorSubCategoryViewModule* pane, Change&& change)
{
    if (pane->project() && pane->oid())
        VEZIInspectorUndoStep(pane->project(), VEZIButtonPaneUndoName(), std::forward<Change>(change));
}

// The look box of a button or drop zone: shape pop-up with its picture, content asset and the loop point.
QGroupBox* buttonPanesLookBox(QWidget* parent, VEZIButtonLoopPointGroup& loop, DVDPopupButton*& shape, QLabel*& shapeView,
                              DVDPopupButton*& asset)
{
    auto* look = new QGroupBox(buttonPanesText("ButtonLookBox"), parent);
    auto* form = new QFormLayout(look);
    shape = buttonPanesPopUp(look, "m_ShapePopup");
    shapeView = buttonPanesImageView(look, "m_ShapeImageView");
    auto* shapeRow = new QHBoxLayout;
    shapeRow->addWidget(shape, 1);
    shapeRow->addWidget(shapeView);
    form->addRow(buttonPanesText("ShapeLabel"), shapeRow);
    asset = buttonPanesPopUp(look, "m_AssetPopup");
    form->addRow(buttonPanesText("AssetLabel"), asset);
    form->addRow(loop.makeControls(look));
    return look;
}

void buttonPanesApplyTextAttribute(VEZIInspectorSubCategoryViewModule* pane, const QString& key, const QVariant& value)
{
    VEZIProject* project = pane->project();
    if (!project || !pane->oid())
        return;
    DVDButtonInterface buttons(*project);
    QVariantMap attributes = buttons.getButtonTextAttributes(pane->oid());
    if (attributes.value(key) == value)
        return;
    attributes.insert(key, value);
    VEZIInspectorUndoStep(project, VEZIButtonPaneUndoName(), [&] { buttons.setButtonTextAttributes(pane->oid(), attributes); });
}

} // namespace

void VEZIButtonPaneShowFontPanel(VEZIInspectorSubCategoryViewModule* pane)
{
    if (!pane->isViewLoaded())
        return;
    QWidget* view = pane->view();
    QFontDialog* panel = VEZIColorWell::sharedFontPanel(view->window());
    if (pane->project() && pane->oid()) {
        const QVariant font = DVDButtonInterface(*pane->project()).getButtonTextAttributes(pane->oid()).value(kDVDFontAttribute);
        if (font.canConvert<QFont>()) {
            const QSignalBlocker quiet(panel);
            panel->setCurrentFont(font.value<QFont>());
        }
    }
    VEZIColorWell::takeSharedPanels(view);
    QObject::disconnect(panel, &QFontDialog::currentFontChanged, view, nullptr);
    QObject::connect(panel, &QFontDialog::currentFontChanged, view,
                     [pane](const QFont& font) { buttonPanesApplyTextAttribute(pane, kDVDFontAttribute, QVariant::fromValue(font)); });
    panel->show();
    panel->raise();
}

void VEZIButtonPaneShowColorPanel(VEZIInspectorSubCategoryViewModule* pane)
{
    QColorDialog* panel = VEZIColorWell::sharedColorPanel();
    // The panel now serves the text, not a well.
    if (VEZIColorWell* well = VEZIColorWell::activeWell())
        well->deactivate();
    panel->setOption(QColorDialog::ShowAlphaChannel, true);
    if (pane->isViewLoaded()) {
        QWidget* view = pane->view();
        if (pane->project() && pane->oid()) {
            const QVariant color = DVDButtonInterface(*pane->project()).getButtonTextAttributes(pane->oid()).value(kDVDForegroundColorAttribute);
            if (color.canConvert<QColor>()) {
                const QSignalBlocker quiet(panel);
                panel->setCurrentColor(color.value<QColor>());
            }
        }
        VEZIColorWell::takeSharedPanels(view);
        QObject::disconnect(panel, &QColorDialog::currentColorChanged, view, nullptr);
        QObject::connect(panel, &QColorDialog::currentColorChanged, view, [pane](const QColor& color) {
            if (!VEZIColorWell::activeWell())
                buttonPanesApplyTextAttribute(pane, kDVDForegroundColorAttribute, QVariant::fromValue(color));
        });
    }
    panel->show();
    panel->raise();
}

// ==== Style ====

VEZIButtonStylePIModule::VEZIButtonStylePIModule() : m_loopPoint(this), m_highlight(this) {}

VEZIButtonStylePIModule::~VEZIButtonStylePIModule() = default;

QString VEZIButtonStylePIModule::getLabel() const
{
    return buttonPanesMenuText("Style");
}

QWidget* VEZIButtonStylePIModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIButtonStylePIModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);

    outer->addWidget(buttonPanesLookBox(view, m_loopPoint, m_ShapePopup, m_ShapeImageView, m_AssetPopup));

    auto* text = new QGroupBox(buttonPanesText("ButtonTextBox"), view);
    auto* textForm = new QFormLayout(text);
    m_ButtonTextField = new QPlainTextEdit(text);
    m_ButtonTextField->setObjectName(QStringLiteral("m_ButtonTextField"));
    m_ButtonTextField->setFixedHeight(48);
    // Tab moves on to the next control, as in every other field of the pane; a label has no tab stops.
    m_ButtonTextField->setTabChangesFocus(true);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(m_ButtonTextField, 1);
    m_FontButton = new QPushButton(buttonPanesText("FontButton"), text);
    m_FontButton->setObjectName(QStringLiteral("m_FontButton"));
    m_TextColorButton = new QPushButton(buttonPanesText("ColorButton"), text);
    m_TextColorButton->setObjectName(QStringLiteral("m_TextColorButton"));
    auto* panelButtons = new QVBoxLayout;
    panelButtons->addWidget(m_FontButton);
    panelButtons->addWidget(m_TextColorButton);
    textRow->addLayout(panelButtons);
    textForm->addRow(textRow);
    m_TextPositionPopup = buttonPanesPopUp(text, "m_TextPositionPopup");
    textForm->addRow(buttonPanesText("TextPositionLabel"), m_TextPositionPopup);
    m_XOffsetText = buttonPanesScrubber(text, "m_XOffsetText");
    m_YOffsetText = buttonPanesScrubber(text, "m_YOffsetText");
    auto* offsets = new QHBoxLayout;
    offsets->addWidget(new QLabel(QStringLiteral("X"), text));
    offsets->addWidget(m_XOffsetText);
    offsets->addWidget(new QLabel(QStringLiteral("Y"), text));
    offsets->addWidget(m_YOffsetText);
    offsets->addStretch(1);
    textForm->addRow(buttonPanesText("TextOffsetLabel"), offsets);
    outer->addWidget(text);

    auto* flags = new QGridLayout;
    m_ActiveCheckbox = buttonPanesCheckBox(view, "ActiveButton", "m_ActiveCheckbox");
    m_HighlightTextCheckbox = buttonPanesCheckBox(view, "TextInHighlight", "m_HighlightTextCheckbox");
    m_DropShadowCheckbox = buttonPanesCheckBox(view, "DropShadow", "m_DropShadowCheckbox");
    m_TextDropShadowCheckbox = buttonPanesCheckBox(view, "TextDropShadow", "m_TextDropShadowCheckbox");
    flags->addWidget(m_ActiveCheckbox, 0, 0);
    flags->addWidget(m_HighlightTextCheckbox, 0, 1);
    flags->addWidget(m_DropShadowCheckbox, 1, 0);
    flags->addWidget(m_TextDropShadowCheckbox, 1, 1);
    outer->addLayout(flags);

    outer->addWidget(m_highlight.makeControls(view));
    outer->addStretch(1);

    const auto onClick = [&](QAbstractButton* button, void (VEZIButtonStylePIModule::*action)()) {
        QObject::connect(button, &QAbstractButton::clicked, view, [this, action] {
            if (!m_refreshing)
                (this->*action)();
        });
    };
    onClick(m_ActiveCheckbox, &VEZIButtonStylePIModule::setActiveState);
    onClick(m_HighlightTextCheckbox, &VEZIButtonStylePIModule::setHighlightTextState);
    onClick(m_DropShadowCheckbox, &VEZIButtonStylePIModule::setDropShadowState);
    onClick(m_TextDropShadowCheckbox, &VEZIButtonStylePIModule::setTextDropShadowState);
    QObject::connect(m_FontButton, &QPushButton::clicked, view, [this] { VEZIButtonPaneShowFontPanel(this); });
    QObject::connect(m_TextColorButton, &QPushButton::clicked, view, [this] { VEZIButtonPaneShowColorPanel(this); });
    // Every keystroke is stored; Return starts a new line of the text.
    QObject::connect(m_ButtonTextField, &QPlainTextEdit::textChanged, view, [this] {
        if (!m_refreshing)
            buttonTextDidChange();
    });
    QObject::connect(m_XOffsetText, &QSpinBox::valueChanged, view, [this] {
        if (!m_refreshing)
            textXOffsetDidChange();
    });
    QObject::connect(m_YOffsetText, &QSpinBox::valueChanged, view, [this] {
        if (!m_refreshing)
            textYOffsetDidChange();
    });
    view->resize(340, 720);
    return scrollingView(view);
}

void VEZIButtonStylePIModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid() && project()) {
        configureHighlightColorPopUp();
        refreshAllControls();
    }
}

void VEZIButtonStylePIModule::setOID(DVDOID newOID)
{
    if (newOID == oid())
        return;
    m_highlight.attach(newOID);
    // The base observes the button and refreshes at the end of the turn.
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

void VEZIButtonStylePIModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded())
        return;
    switch (buttonPanesProperty(note)) {
    case kShapeNr: refreshButtonShape(); break;
    case kMotionNr: m_loopPoint.refreshMotionCheckbox(); break;
    case kButtonGroupNr:
        refreshHighlightSet();
        refreshHighlightColor(false);
        refreshHighlightOpacity();
        break;
    case kTextNr: refreshButtonText(); break;
    case kTextPositionNr:
        refreshXOffset();
        refreshYOffset();
        break;
    case kIsButtonNr: refreshActiveCheckbox(); break;
    case kTextInHighlightNr: refreshHighlightTextCheckbox(); break;
    case kContentAssetNr:
        refreshButtonAsset();
        m_loopPoint.refreshLoopControls();
        break;
    case kStartFrameNr: m_loopPoint.refreshLoopControls(); break;
    case kHasShadowNr: refreshDropShadowCheckbox(); break;
    case kHasTextShadowNr: refreshTextDropShadowCheckbox(); break;
    default: break;
    }
}

void VEZIButtonStylePIModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    refreshButtonText();
    refreshTextPosition();
    refreshButtonAsset();
    refreshXOffset();
    refreshYOffset();
    m_loopPoint.refreshLoopControls();
    m_loopPoint.refreshMotionCheckbox();
    refreshActiveCheckbox();
    refreshHighlightTextCheckbox();
    refreshDropShadowCheckbox();
    refreshTextDropShadowCheckbox();
    refreshShapeAsset();
    refreshHighlightSet();
    refreshHighlightColor(false);
    refreshHighlightOpacity();
}

void VEZIButtonStylePIModule::setCheck(QCheckBox* box, bool on, bool enabled)
{
    const bool was = std::exchange(m_refreshing, true);
    box->setChecked(on);
    box->setEnabled(enabled);
    m_refreshing = was;
}

void VEZIButtonStylePIModule::refreshButtonText()
{
    if (!oid() || !project() || !m_ButtonTextField)
        return;
    const QString text = DVDButtonInterface(*project()).getButtonText(oid()).string();
    if (m_ButtonTextField->toPlainText() == text)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_ButtonTextField->setPlainText(text);
    m_ButtonTextField->moveCursor(QTextCursor::End);
    m_refreshing = was;
}

void VEZIButtonStylePIModule::refreshTextPosition()
{
    if (oid() && project() && m_TextPositionPopup)
        m_TextPositionPopup->setParentID(oid(), uint32_t(kTextAlignmentNr), project());
}

void VEZIButtonStylePIModule::refreshButtonAsset()
{
    if (oid() && project() && m_AssetPopup)
        m_AssetPopup->setParentID(oid(), uint32_t(kContentAssetNr), project());
}

void VEZIButtonStylePIModule::refreshXOffset()
{
    if (!oid() || !project() || !m_XOffsetText)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_XOffsetText->setValue(int(std::lround(DVDButtonInterface(*project()).getButtonTextPosition(oid()).x())));
    m_refreshing = was;
}

void VEZIButtonStylePIModule::refreshYOffset()
{
    if (!oid() || !project() || !m_YOffsetText)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_YOffsetText->setValue(int(std::lround(DVDButtonInterface(*project()).getButtonTextPosition(oid()).y())));
    m_refreshing = was;
}

void VEZIButtonStylePIModule::refreshActiveCheckbox()
{
    if (!oid() || !project() || !m_ActiveCheckbox)
        return;
    DVDButtonInterface buttons(*project());
    setCheck(m_ActiveCheckbox, buttons.getIsButton(oid()), !buttons.getButtonIsTextOnly(oid()));
}

void VEZIButtonStylePIModule::refreshHighlightTextCheckbox()
{
    if (!oid() || !project() || !m_HighlightTextCheckbox)
        return;
    DVDButtonInterface buttons(*project());
    if (buttons.getButtonIsTextOnly(oid()))
        setCheck(m_HighlightTextCheckbox, false, false);
    else
        setCheck(m_HighlightTextCheckbox, buttons.getIsTextPartOfHighlight(oid()));
}

void VEZIButtonStylePIModule::refreshDropShadowCheckbox()
{
    if (oid() && project() && m_DropShadowCheckbox)
        setCheck(m_DropShadowCheckbox, DVDButtonInterface(*project()).getButtonHasShadow(oid()));
}

void VEZIButtonStylePIModule::refreshTextDropShadowCheckbox()
{
    if (oid() && project() && m_TextDropShadowCheckbox)
        setCheck(m_TextDropShadowCheckbox, DVDButtonInterface(*project()).getButtonHasTextShadow(oid()));
}

void VEZIButtonStylePIModule::refreshButtonShape()
{
    if (oid() && project() && m_ShapePopup)
        buttonPanesShowShape(*project(), oid(), m_ShapePopup, m_ShapeImageView);
}

void VEZIButtonStylePIModule::refreshShapeAsset()
{
    if (!oid() || !project() || !m_ShapePopup)
        return;
    const DVDOID shape = DVDButtonInterface(*project()).getButtonShapeAsset(oid());
    buttonPanesShowImage(m_ShapeImageView,
                         buttonPanesPixmap(DVDAssetInterface(*project()).getAssetThumbnail(shape, 0, QSizeF(m_ShapeImageView->size()))));
    m_ShapePopup->setParentID(oid(), uint32_t(kShapeNr), project());
    m_ShapePopup->refreshButton();
}

void VEZIButtonStylePIModule::setActiveState()
{
    buttonPanesEdit(this, [&] { DVDButtonInterface(*project()).setIsButton(oid(), m_ActiveCheckbox->isChecked()); });
}

void VEZIButtonStylePIModule::setHighlightTextState()
{
    buttonPanesEdit(this, [&] { DVDButtonInterface(*project()).setIsTextPartOfHighlight(oid(), m_HighlightTextCheckbox->isChecked()); });
}

void VEZIButtonStylePIModule::setDropShadowState()
{
    buttonPanesEdit(this, [&] { DVDButtonInterface(*project()).setButtonHasShadow(oid(), m_DropShadowCheckbox->isChecked()); });
}

void VEZIButtonStylePIModule::setTextDropShadowState()
{
    buttonPanesEdit(this, [&] { DVDButtonInterface(*project()).setButtonHasTextShadow(oid(), m_TextDropShadowCheckbox->isChecked()); });
}

void VEZIButtonStylePIModule::buttonTextDidChange()
{
    if (!oid() || !project() || !m_ButtonTextField)
        return;
    const QString text = m_ButtonTextField->toPlainText();
    buttonPanesEdit(this, [&] { DVDButtonInterface(*project()).setButtonText(oid(), text); });
}

void VEZIButtonStylePIModule::textXOffsetDidChange()
{
    if (!oid() || !project())
        return;
    DVDButtonInterface buttons(*project());
    const QPointF stored = buttons.getButtonTextPosition(oid());
    buttonPanesEdit(this, [&] { buttons.setButtonTextPosition(oid(), QPointF(m_XOffsetText->value(), stored.y())); });
}

void VEZIButtonStylePIModule::textYOffsetDidChange()
{
    if (!oid() || !project())
        return;
    DVDButtonInterface buttons(*project());
    const QPointF stored = buttons.getButtonTextPosition(oid());
    buttonPanesEdit(this, [&] { buttons.setButtonTextPosition(oid(), QPointF(stored.x(), m_YOffsetText->value())); });
}

// ==== Advanced ====

VEZIButtonAdvancedPIModule::VEZIButtonAdvancedPIModule() : m_geometry(this) {}

VEZIButtonAdvancedPIModule::~VEZIButtonAdvancedPIModule()
{
    m_diskObservation.clear();
}

QString VEZIButtonAdvancedPIModule::getLabel() const
{
    return buttonPanesMenuText("AdvancedLabel");
}

QWidget* VEZIButtonAdvancedPIModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIButtonAdvancedPIModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);

    auto* streams = new QGroupBox(buttonPanesText("SetStreamsBox"), view);
    auto* streamsForm = new QFormLayout(streams);
    m_AudioStreamPopUp = buttonPanesPopUp(streams, "m_AudioStreamPopUp");
    streamsForm->addRow(buttonPanesText("AudioLabel"), m_AudioStreamPopUp);
    m_SubtitleStreamPopUp = buttonPanesPopUp(streams, "m_SubtitleStreamPopUp");
    m_SubtitleStreamCheckBox = buttonPanesCheckBox(streams, "SubtitleOn", "m_SubtitleStreamCheckBox");
    auto* subtitleRow = new QHBoxLayout;
    subtitleRow->addWidget(m_SubtitleStreamPopUp, 1);
    subtitleRow->addWidget(m_SubtitleStreamCheckBox);
    streamsForm->addRow(buttonPanesText("SubtitleLabel"), subtitleRow);
    m_AngleStreamPopUp = buttonPanesPopUp(streams, "m_AngleStreamPopUp");
    streamsForm->addRow(buttonPanesText("AngleLabel"), m_AngleStreamPopUp);
    outer->addWidget(streams);

    auto* navigation = new QGroupBox(buttonPanesText("NavigationBox"), view);
    auto* navGrid = new QGridLayout(navigation);
    static const std::array<const char*, 4> names{"m_NavUpPopUp", "m_NavDownPopUp", "m_NavLeftPopUp", "m_NavRightPopUp"};
    static const std::array<const char*, 4> labels{"UpLabel", "DownLabel", "LeftLabel", "RightLabel"};
    for (size_t i = 0; i < 4; ++i) {
        m_Nav[i] = buttonPanesPopUp(navigation, names[i]);
        navGrid->addWidget(new QLabel(buttonPanesText(labels[i]), navigation), int(i / 2), int(i % 2) * 2);
        navGrid->addWidget(m_Nav[i], int(i / 2), int(i % 2) * 2 + 1);
    }
    m_AutoAssignButton = new QPushButton(buttonPanesText("AutoAssign"), navigation);
    m_AutoAssignButton->setObjectName(QStringLiteral("m_AutoAssignButton"));
    navGrid->addWidget(m_AutoAssignButton, 2, 3);
    outer->addWidget(navigation);

    auto* checks = new QHBoxLayout;
    m_AutoActionCheckBox = buttonPanesCheckBox(view, "AutoAction", "m_AutoActionCheckBox");
    m_InvisibleCheckBox = buttonPanesCheckBox(view, "Invisible", "m_InvisibleCheckBox");
    checks->addWidget(m_AutoActionCheckBox);
    checks->addWidget(m_InvisibleCheckBox);
    checks->addStretch(1);
    outer->addLayout(checks);
    addControlsAboveRectangle(view, outer);

    auto* position = new QGroupBox(buttonPanesText("PositionBox"), view);
    auto* positionLayout = new QVBoxLayout(position);
    positionLayout->addWidget(m_geometry.makeControls(position));
    outer->addWidget(position);
    outer->addStretch(1);

    QObject::connect(m_SubtitleStreamCheckBox, &QCheckBox::clicked, view, [this] {
        if (!m_refreshing)
            setSubtitleStreamState();
    });
    QObject::connect(m_AutoActionCheckBox, &QCheckBox::clicked, view, [this] {
        if (!m_refreshing)
            setAutoAction();
    });
    QObject::connect(m_InvisibleCheckBox, &QCheckBox::clicked, view, [this] {
        if (!m_refreshing)
            setInvisible();
    });
    QObject::connect(m_AutoAssignButton, &QPushButton::clicked, view, [this] { doAutoAssign(); });
    view->resize(340, 560);
    return scrollingView(view);
}

void VEZIButtonAdvancedPIModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid() && project())
        Platform::EndOfTurnQueue::instance().perform([this] { refreshAllControls(); }, 100, this);
}

void VEZIButtonAdvancedPIModule::setOID(DVDOID newOID)
{
    if (project() && newOID != oid()) {
        m_diskObservation.clear();
        if (newOID) {
            MethodsFromInterfaceLayer ui(*project());
            const DVDOID menu = ui.getParentID(ui.getParentID(newOID));
            m_MenuOID = isValidOID(menu) ? menu : 0;
            m_diskObservation.observe(project(), this, kButtonPanesPropertyChanged, DVDDiskInterface(*project()).getDiskID(),
                                      [this](const Platform::Notification& note) { handleDiskPropertyChanged(note); });
        } else {
            m_MenuOID = 0;
        }
    }
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

void VEZIButtonAdvancedPIModule::handleDiskPropertyChanged(const Platform::Notification& note)
{
    if (oid() && isViewLoaded() && buttonPanesProperty(note) == kDiscSizeNr)
        refreshStreamPopups();
}

void VEZIButtonAdvancedPIModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded())
        return;
    switch (buttonPanesProperty(note)) {
    case kAutoActionNr: refreshAutoAction(); break;
    case kNavDownNr:
    case kNavLeftNr:
    case kNavRightNr:
    case kNavUpNr: refreshNavigation(); break;
    case kAudioStreamNr:
    case kAngleStreamNr:
    case kSubtitleStreamNr: refreshStreamPopups(); break;
    case kSubtitleOnNr: refreshSubtitleStreamCheckBox(); break;
    case kInvisibleNr: refreshInvisible(); break;
    case kButtonRectNr: m_geometry.refreshButtonCoordinates(); break;
    default: break;
    }
}

void VEZIButtonAdvancedPIModule::refreshAllControls()
{
    if (!isViewLoaded())
        return;
    if (!project() || !oid()) {
        clearAllProperties();
        return;
    }
    refreshStreamPopups();
    refreshAutoAction();
    refreshInvisible();
    refreshNavigation();
    m_geometry.refreshButtonCoordinates();
}

void VEZIButtonAdvancedPIModule::refreshStreamPopups()
{
    if (!oid() || !project() || !m_AudioStreamPopUp)
        return;
    m_AudioStreamPopUp->setParentID(oid(), uint32_t(kAudioStreamNr), project());
    m_AudioStreamPopUp->refreshButton();
    m_SubtitleStreamPopUp->setParentID(oid(), uint32_t(kSubtitleStreamNr), project());
    m_SubtitleStreamPopUp->refreshButton();
    m_AngleStreamPopUp->setParentID(oid(), uint32_t(kAngleStreamNr), project());
    m_AngleStreamPopUp->refreshButton();
    refreshSubtitleStreamCheckBox();
}

void VEZIButtonAdvancedPIModule::refreshSubtitleStreamCheckBox()
{
    if (!oid() || !project() || !m_SubtitleStreamCheckBox)
        return;
    DVDButtonInterface buttons(*project());
    const bool was = std::exchange(m_refreshing, true);
    m_SubtitleStreamCheckBox->setChecked(buttons.getSetSubtitleOnOff(oid()));
    m_SubtitleStreamCheckBox->setEnabled(buttons.getSetSubtitleStreamTo(oid()) != 0);
    m_refreshing = was;
}

void VEZIButtonAdvancedPIModule::refreshAutoAction()
{
    if (!oid() || !project() || !m_AutoActionCheckBox)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_AutoActionCheckBox->setChecked(DVDButtonInterface(*project()).isButtonAutoAction(oid()));
    m_refreshing = was;
}

void VEZIButtonAdvancedPIModule::refreshInvisible()
{
    if (!oid() || !project() || !m_InvisibleCheckBox)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_InvisibleCheckBox->setChecked(DVDButtonInterface(*project()).isButtonInvisible(oid()));
    m_refreshing = was;
}

void VEZIButtonAdvancedPIModule::refreshNavigation()
{
    if (!oid() || !project() || !m_Nav[0])
        return;
    static const std::array<int32_t, 4> properties{kNavUpNr, kNavDownNr, kNavLeftNr, kNavRightNr};
    for (size_t i = 0; i < 4; ++i)
        m_Nav[i]->setParentID(oid(), uint32_t(properties[i]), project());
}

void VEZIButtonAdvancedPIModule::clearAllProperties()
{
    if (!m_SubtitleStreamCheckBox)
        return;
    m_geometry.clear();
    const bool was = std::exchange(m_refreshing, true);
    for (QCheckBox* box : {m_SubtitleStreamCheckBox, m_AutoActionCheckBox, m_InvisibleCheckBox})
        box->setChecked(false);
    m_refreshing = was;
}

void VEZIButtonAdvancedPIModule::setControlsEnabled(bool on)
{
    if (!m_SubtitleStreamCheckBox)
        return;
    for (QWidget* control : std::initializer_list<QWidget*>{m_AudioStreamPopUp, m_SubtitleStreamPopUp, m_AngleStreamPopUp, m_Nav[0], m_Nav[1],
                                                           m_Nav[2], m_Nav[3], m_SubtitleStreamCheckBox, m_AutoActionCheckBox,
                                                           m_InvisibleCheckBox})
        control->setEnabled(on);
    m_geometry.setEnabled(on);
}

void VEZIButtonAdvancedPIModule::setAutoAction()
{
    buttonPanesEdit(this, [&] { DVDButtonInterface(*project()).setButtonAutoAction(oid(), m_AutoActionCheckBox->isChecked()); });
}

void VEZIButtonAdvancedPIModule::setInvisible()
{
    buttonPanesEdit(this, [&] { DVDButtonInterface(*project()).setButtonInvisible(oid(), m_InvisibleCheckBox->isChecked()); });
}

void VEZIButtonAdvancedPIModule::setSubtitleStreamState()
{
    buttonPanesEdit(this, [&] { DVDButtonInterface(*project()).setSetSubtitleOnOff(oid(), m_SubtitleStreamCheckBox->isChecked()); });
}

void VEZIButtonAdvancedPIModule::doAutoAssign()
{
    if (project() && oid() && m_MenuOID)
        buttonPanesEdit(this, [&] { DVDMenuInterface(*project()).autoAssignButtonNavigation(m_MenuOID, 0, 0); });
}

void VEZIButtonAdvancedPIModule::addControlsAboveRectangle(QWidget*, QVBoxLayout*) {}

// ==== Layered menu's button ====

VEZIButtonPIModule::VEZIButtonPIModule() : m_highlight(this) {}

void VEZIButtonPIModule::addControlsAboveRectangle(QWidget* view, QVBoxLayout* layout)
{
    autoAssignButton()->hide();
    layout->addWidget(m_highlight.makeControls(view));
}

void VEZIButtonPIModule::setOID(DVDOID newOID)
{
    if (newOID != oid())
        m_highlight.attach(newOID);
    VEZIButtonAdvancedPIModule::setOID(newOID);
}

void VEZIButtonPIModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIButtonAdvancedPIModule::handleOIDChanged(note);
    if (oid() && isViewLoaded() && buttonPanesProperty(note) == kButtonGroupNr)
        m_highlight.refreshAll();
}

void VEZIButtonPIModule::refreshAllControls()
{
    VEZIButtonAdvancedPIModule::refreshAllControls();
    if (oid() && project() && isViewLoaded())
        m_highlight.refreshAll();
}

QString VEZIInspectorLayeredButtonViewModule::getLabel() const
{
    return buttonPanesMenuText("Button");
}

// ==== Drop zone ====

VEZIDropZonePIModule::VEZIDropZonePIModule() : m_geometry(this), m_loopPoint(this), m_rotation(this) {}

VEZIDropZonePIModule::~VEZIDropZonePIModule()
{
    m_menuObservations.clear();
}

QString VEZIDropZonePIModule::getLabel() const
{
    return QStringLiteral("Drop Zone");
}

QWidget* VEZIDropZonePIModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIDropZonePIModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);
    QGroupBox* look = buttonPanesLookBox(view, m_loopPoint, m_ShapePopup, m_ShapeImageView, m_AssetPopup);
    m_ActiveCheckbox = buttonPanesCheckBox(look, "ActiveButton", "m_ActiveCheckbox");
    look->layout()->addWidget(m_ActiveCheckbox);
    m_DropShadowCheckbox = buttonPanesCheckBox(look, "DropShadow", "m_DropShadowCheckbox");
    look->layout()->addWidget(m_DropShadowCheckbox);
    outer->addWidget(look);
    auto* position = new QGroupBox(buttonPanesText("PositionBox"), view);
    auto* positionLayout = new QVBoxLayout(position);
    positionLayout->addWidget(m_geometry.makeControls(position));
    positionLayout->addWidget(m_rotation.makeControls(position));
    outer->addWidget(position);
    outer->addStretch(1);
    QObject::connect(m_DropShadowCheckbox, &QCheckBox::clicked, view, [this] {
        if (!m_refreshing)
            setDropShadowState();
    });
    QObject::connect(m_ActiveCheckbox, &QCheckBox::clicked, view, [this] {
        if (!m_refreshing)
            setActiveState();
    });
    view->resize(340, 540);
    return scrollingView(view);
}

void VEZIDropZonePIModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid() && project())
        refreshAllControls();
}

void VEZIDropZonePIModule::setOID(DVDOID newOID)
{
    if (newOID && newOID != oid() && project()) {
        const DVDOID menu = MethodsFromInterfaceLayer(*project()).getParentIDOfType(newOID, kButtonPanesMenuClass);
        if (isValidOID(menu) && std::find(m_watchedMenus.begin(), m_watchedMenus.end(), menu) == m_watchedMenus.end()) {
            m_watchedMenus.push_back(menu);
            m_menuObservations.observe(project(), this, eMESSAGE_CHILD_ADDED, menu,
                                       [this](const Platform::Notification& note) { handleButtonConverted(note); });
        }
    }
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

void VEZIDropZonePIModule::handleButtonConverted(const Platform::Notification& note)
{
    if (oid() || !project() || !getBaseViewModule())
        return;
    const DVDOID child = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    if (isValidOID(child) && MethodsFromInterfaceLayer(*project()).isSelected(child))
        getBaseViewModule()->loadCategory(child);
}

void VEZIDropZonePIModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded())
        return;
    switch (buttonPanesProperty(note)) {
    case kShapeNr: refreshButtonShape(); break;
    case kMotionNr: m_loopPoint.refreshMotionCheckbox(); break;
    case kButtonRectNr: m_geometry.refreshButtonCoordinates(); break;
    case kContentAssetNr:
        refreshButtonAsset();
        m_loopPoint.refreshLoopControls();
        break;
    case kStartFrameNr: m_loopPoint.refreshLoopControls(); break;
    case kHasShadowNr: refreshDropShadowCheckbox(); break;
    case kIsButtonNr: refreshActiveCheckbox(); break;
    case kRotationNr: m_rotation.refreshRotation(); break;
    default: break;
    }
}

void VEZIDropZonePIModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    m_loopPoint.refreshLoopControls();
    m_loopPoint.refreshMotionCheckbox();
    refreshDropShadowCheckbox();
    refreshActiveCheckbox();
    m_geometry.refreshButtonCoordinates();
    refreshButtonShape();
    refreshButtonAsset();
    m_rotation.refreshRotation();
}

void VEZIDropZonePIModule::refreshDropShadowCheckbox()
{
    if (!oid() || !project() || !m_DropShadowCheckbox)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_DropShadowCheckbox->setChecked(DVDButtonInterface(*project()).getButtonHasShadow(oid()));
    m_refreshing = was;
}

// The box shows whether the drop zone is active, so that a click never flips a state the author
// cannot see.
void VEZIDropZonePIModule::refreshActiveCheckbox()
{
    if (!oid() || !project() || !m_ActiveCheckbox)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_ActiveCheckbox->setChecked(DVDButtonInterface(*project()).getIsButton(oid()));
    m_refreshing = was;
}

void VEZIDropZonePIModule::refreshButtonShape()
{
    if (oid() && project() && m_ShapePopup)
        buttonPanesShowShape(*project(), oid(), m_ShapePopup, m_ShapeImageView);
}

void VEZIDropZonePIModule::refreshButtonAsset()
{
    if (oid() && project() && m_AssetPopup)
        m_AssetPopup->setParentID(oid(), uint32_t(kContentAssetNr), project());
}

void VEZIDropZonePIModule::setDropShadowState()
{
    if (project() && oid())
        VEZIInspectorUndoStep(project(), VEZIButtonPaneUndoName(),
                              [&] { DVDButtonInterface(*project()).setButtonHasShadow(oid(), m_DropShadowCheckbox->isChecked()); });
}

void VEZIDropZonePIModule::setActiveState()
{
    buttonPanesEdit(this, [&] { DVDButtonInterface(*project()).setIsButton(oid(), m_ActiveCheckbox->isChecked()); });
}

// ==== Text object ====

VEZITextObjectPIModule::VEZITextObjectPIModule() : m_rotation(this) {}

QString VEZITextObjectPIModule::getLabel() const
{
    return buttonPanesButtonText("Text Object");
}

QWidget* VEZITextObjectPIModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZITextObjectPIModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);
    auto* form = new QFormLayout;
    m_NameField = new Glaze::TextField(view);
    m_NameField->setObjectName(QStringLiteral("m_NameField"));
    form->addRow(buttonPanesText("NameLabel"), m_NameField);
    m_AlignmentMatrix = new QButtonGroup(view);
    auto* cells = new QHBoxLayout;
    // Cells in their order: Right, Left, Center.
    static const std::array<std::pair<int, const char*>, 3> alignments{{{2, "AlignRight"}, {3, "AlignLeft"}, {4, "AlignCenter"}}};
    for (const auto& [tag, key] : alignments) {
        auto* cell = new QToolButton(view);
        cell->setObjectName(QStringLiteral("m_AlignmentMatrix%1").arg(tag));
        cell->setText(buttonPanesText(key));
        cell->setCheckable(true);
        m_AlignmentMatrix->addButton(cell, tag);
        cells->addWidget(cell);
    }
    KestraneTheme::setButtonImages(m_AlignmentMatrix->buttons(), KestraneTheme::kTextObjectAlignmentImages);
    cells->addStretch(1);
    form->addRow(buttonPanesText("AlignmentLabel"), cells);
    m_FontButton = new QPushButton(buttonPanesText("FontButton"), view);
    m_FontButton->setObjectName(QStringLiteral("m_FontButton"));
    m_ColorButton = new QPushButton(buttonPanesText("ColorButton"), view);
    m_ColorButton->setObjectName(QStringLiteral("m_ColorButton"));
    auto* panels = new QHBoxLayout;
    panels->addWidget(m_FontButton);
    panels->addWidget(m_ColorButton);
    panels->addStretch(1);
    form->addRow(buttonPanesText("TextStyleLabel"), panels);
    outer->addLayout(form);
    outer->addWidget(m_rotation.makeControls(view));
    outer->addStretch(1);
    QObject::connect(m_AlignmentMatrix, &QButtonGroup::idClicked, view, [this](int tag) {
        if (!m_refreshing)
            setAlignment(tag);
    });
    QObject::connect(m_FontButton, &QPushButton::clicked, view, [this] { VEZIButtonPaneShowFontPanel(this); });
    QObject::connect(m_ColorButton, &QPushButton::clicked, view, [this] { VEZIButtonPaneShowColorPanel(this); });
    QObject::connect(m_NameField, &QLineEdit::editingFinished, view, [this] {
        if (!m_refreshing)
            setButtonName();
    });
    VEZIInspectorLimitNameLength(m_NameField);
    view->resize(300, 230);
    return view;
}

void VEZITextObjectPIModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (project() && oid())
        refreshAllControls();
    else
        refreshRotation();
}

void VEZITextObjectPIModule::setOID(DVDOID newOID)
{
    if (newOID == oid())
        return;
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    if (newOID && isViewLoaded())
        refreshAllControls();
}

void VEZITextObjectPIModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded())
        return;
    switch (buttonPanesProperty(note)) {
    case kTextNr:
    case kRotationNr: refreshRotation(); break;
    // An alignment or a name changed elsewhere shows at once.
    case kTextAlignmentNr: refreshTextAlignment(); break;
    case kNameProperty: refreshButtonName(); break;
    default: break;
    }
}

void VEZITextObjectPIModule::refreshAllControls()
{
    TSAssert(project() != nullptr);
    if (!isViewLoaded())
        return;
    refreshButtonName();
    refreshTextAlignment();
    refreshRotation();
}

void VEZITextObjectPIModule::refreshButtonName()
{
    if (!m_NameField)
        return;
    const bool was = std::exchange(m_refreshing, true);
    if (oid() && project())
        VEZIInspectorShowStoredName(project(), oid(), m_NameField);
    else
        m_NameField->clear();
    m_refreshing = was;
}

void VEZITextObjectPIModule::setButtonName()
{
    if (!project() || !oid())
        return;
    const QString name = m_NameField->text();
    if (name.isEmpty())
        refreshButtonName();
    else
        VEZIInspectorStoreName(project(), oid(), name);
}

void VEZITextObjectPIModule::refreshTextAlignment()
{
    if (!oid() || !project() || !m_AlignmentMatrix)
        return;
    const int32_t position = DVDButtonInterface(*project()).getTextPosition(oid());
    const bool was = std::exchange(m_refreshing, true);
    m_AlignmentMatrix->button(position == 2 || position == 3 ? position : 4)->setChecked(true);
    m_refreshing = was;
}

void VEZITextObjectPIModule::refreshRotation()
{
    const bool hasText = oid() && project() && !DVDButtonInterface(*project()).getButtonText(oid()).string().isEmpty();
    m_rotation.setEnabled(hasText);
    m_rotation.refreshRotation();
}

void VEZITextObjectPIModule::setAlignment(int tag)
{
    if (project() && oid() && tag >= 2 && tag <= 4)
        VEZIInspectorUndoStep(project(), VEZIButtonPaneUndoName(), [&] { DVDButtonInterface(*project()).setTextPosition(oid(), tag); });
}

void VEZIRegisterInspectorButtonPaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIButtonStylePIModule"), [](const VEZIInspectorPaneEntry&) { return new VEZIButtonStylePIModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIButtonAdvancedPIModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIButtonAdvancedPIModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorLayeredButtonViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorLayeredButtonViewModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIDropZonePIModule"), [](const VEZIInspectorPaneEntry&) { return new VEZIDropZonePIModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZITextObjectPIModule"), [](const VEZIInspectorPaneEntry&) { return new VEZITextObjectPIModule; });
}
