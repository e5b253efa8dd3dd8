#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "InfoPanes/VEZIInfoPanePropertyNumbers.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDConstantStrings.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DVDUtils/Subtitles/DVDSubTitleImporter.h"
#include "Utilities/VEZISubtitleImport.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "Glaze/Glaze.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "InfoPanes/QAVStringFormatter.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Utilities/KestraneTheme.h"
#include "VEZIShellPanels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int32_t kSubtitlePanePropertyChanged = 4;
constexpr int32_t kSubtitlePaneChildAdded = 206;
constexpr int32_t kSubtitlePaneChildDeleted = 209;

constexpr int32_t kMarkerClass = 12;

// Property numbers the panes follow.
constexpr int32_t kArrayNumPadProperty = 28;
constexpr int32_t kArrayDefaultButtonProperty = 29;
constexpr int32_t kNavigationDownProperty = 65;
constexpr int32_t kNavigationLeftProperty = 96;
constexpr int32_t kButtonNameProperty = 101;
constexpr int32_t kNavigationRightProperty = 113;
constexpr int32_t kSelectedStateProperty = 116;
constexpr int32_t kSetAudioStreamProperty = 120;
constexpr int32_t kSetSubtitleStreamProperty = 121;
constexpr int32_t kSetAngleProperty = 122;
constexpr int32_t kDiscSizeProperty = 124;
constexpr int32_t kNavigationUpProperty = 156;
constexpr int32_t kInvisibleButtonProperty = 265;
constexpr int32_t kButtonRectProperty = 269;
constexpr int32_t kBitmapFilenameProperty = 275;
constexpr int32_t kFadeInProperty = 279;
constexpr int32_t kFadeOutProperty = 280;
constexpr int32_t kTextOffsetProperty = 285;
constexpr int32_t kVertAlignmentProperty = 287;
constexpr int32_t kImageOffsetProperty = 528;

// The horizontal alignments as the model stores them (left, centre, right) and the vertical ones.
constexpr std::array<int, 3> kHorizAlignmentTags{0, 2, 1};
constexpr std::array<int, 3> kVertAlignmentTags{0, 1, 2};

QString subtitlePaneText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("InfoPanes"));
}

QString subtitlePaneAppText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("AppGeneral"));
}

QString subtitlePaneMenuText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("MenuProperties"));
}

int32_t subtitlePaneChangedProperty(const Platform::Notification& note)
{
    return DVDMessageHelper::getPropertyNameNrInNotification(note);
}

QSpinBox* subtitlePaneScrubber(QWidget* parent, const QString& name, int minimum, int maximum)
{
    auto* scrubber = new QSpinBox(parent);
    scrubber->setObjectName(name);
    scrubber->setRange(minimum, maximum);
    scrubber->setKeyboardTracking(false);
    return scrubber;
}

QCheckBox* subtitlePaneCheckBox(QWidget* parent, const char* key, const QString& name)
{
    auto* box = new QCheckBox(subtitlePaneText(key), parent);
    box->setObjectName(name);
    return box;
}

DVDPopupButton* subtitlePanePopUp(QWidget* parent, const QString& name)
{
    auto* popUp = new DVDPopupButton(parent);
    popUp->setObjectName(name);
    return popUp;
}

// A row of three toggles, one chosen at a time, each carrying its tag.
QButtonGroup* subtitlePaneMatrix(QWidget* parent, QHBoxLayout* row, const QString& name, const QStringList& titles,
                                 const std::array<int, 3>& tags)
{
    auto* matrix = new QButtonGroup(parent);
    matrix->setObjectName(name);
    for (size_t i = 0; i < 3; ++i) {
        auto* cell = new QToolButton(parent);
        cell->setObjectName(QStringLiteral("%1%2").arg(name).arg(i));
        cell->setText(titles.value(qsizetype(i)));
        cell->setCheckable(true);
        cell->setAutoRaise(false);
        matrix->addButton(cell, tags[i]);
        row->addWidget(cell);
    }
    return matrix;
}

void subtitlePaneSelectTag(QButtonGroup* matrix, int tag)
{
    if (!matrix)
        return;
    if (QAbstractButton* cell = matrix->button(tag))
        cell->setChecked(true);
}

void subtitlePaneShowNumber(QSpinBox* box, int value)
{
    if (box && box->value() != value)
        box->setValue(value);
}

void subtitlePaneShowText(QLineEdit* field, const QString& value)
{
    if (field && field->text() != value)
        field->setText(value);
    if (field)
        field->setModified(false);
}

// The one font panel of the inspector, a tool window of the inspector's window (made again when that
// window goes); its choices go to the pane that opened it last.
QFontDialog* subtitlePaneSharedFontPanel(QWidget* owner)
{
    static QPointer<QFontDialog> panel;
    if (!panel) {
        panel = new QFontDialog(owner);
        panel->setWindowFlag(Qt::Tool, true);
        panel->setOption(QFontDialog::NoButtons, true);
        panel->setOption(QFontDialog::DontUseNativeDialog, true);
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return panel;
}

} // namespace

// ---- Stepper ----

void VEZIMakeStepperOfSpinBox(QAbstractSpinBox* box)
{
    box->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    box->setKeyboardTracking(false);
    box->setFocusPolicy(Qt::NoFocus);
    box->setFixedWidth(box->sizeHint().height());
    if (auto* field = box->findChild<QLineEdit*>())
        field->hide();
}

VEZIInspectorStepper::VEZIInspectorStepper(QWidget* parent) : QDoubleSpinBox(parent)
{
    setDecimals(0);
    setRange(0, 1e15);
    VEZIMakeStepperOfSpinBox(this);
}

// ==== Subtitle clip pane ====

VEZIInspectorSubtitleClipViewModule::~VEZIInspectorSubtitleClipViewModule()
{
    m_observations.clear();
    delete m_OpenPanel;
}

QString VEZIInspectorSubtitleClipViewModule::getLabel() const
{
    return subtitlePaneText("General");
}

template <class Change>
void VEZIInspectorSubtitleClipViewModule::edit(Change&& change)
{
    VEZIInspectorUndoStep(project(), subtitlePaneText("UndoSubtitleChange"), std::forward<Change>(change));
}

QWidget* VEZIInspectorSubtitleClipViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorSubtitleClipViewModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    outer->addLayout(form);
    const auto row = [&] {
        auto* layout = new QHBoxLayout;
        layout->setSpacing(4);
        return layout;
    };

    // Timing: a timecode field and its stepper per row.
    const auto timeRow = [&](const char* key, const QString& name, DVDTimecodeTextField*& field, VEZIInspectorStepper*& stepper) {
        field = new DVDTimecodeTextField(view);
        field->setObjectName(name);
        stepper = new VEZIInspectorStepper(view);
        stepper->setObjectName(name + QStringLiteral("Stepper"));
        QHBoxLayout* line = row();
        line->addWidget(field, 1);
        line->addWidget(stepper);
        form->addRow(subtitlePaneText(key), line);
    };
    timeRow("StartLabel", QStringLiteral("m_StartTimecodeText"), m_StartTimecodeText, m_StartTimecodeTextStepper);
    timeRow("StopLabel", QStringLiteral("m_StopTimecodeText"), m_StopTimecodeText, m_StopTimecodeTextStepper);
    timeRow("DurationLabel", QStringLiteral("m_DurationTimecodeText"), m_DurationTimecodeText, m_DurationTimecodeTextStepper);

    // The stream's number and language.
    m_StreamNumberText = new QLineEdit(view);
    m_StreamNumberText->setObjectName(QStringLiteral("m_StreamNumberText"));
    m_StreamNumberText->setReadOnly(true);
    m_StreamNumberText->setMaximumWidth(32);
    m_LanguageCodePopup = subtitlePanePopUp(view, QStringLiteral("m_LanguageCodePopup"));
    QHBoxLayout* streamRow = row();
    streamRow->addWidget(m_StreamNumberText);
    streamRow->addWidget(m_LanguageCodePopup, 1);
    form->addRow(subtitlePaneText("StreamLabel"), streamRow);

    // Text, font and fades.
    m_SubtitleText = new Glaze::TextField(view);
    m_SubtitleText->setObjectName(QStringLiteral("m_SubtitleText"));
    form->addRow(subtitlePaneText("TextLabel"), m_SubtitleText);
    m_FontButton = new QPushButton(subtitlePaneText("Font..."), view);
    m_FontButton->setObjectName(QStringLiteral("setFont"));
    m_ApplyFontSettingsButton = new QPushButton(subtitlePaneText("ApplyFontSettings"), view);
    m_ApplyFontSettingsButton->setObjectName(QStringLiteral("m_ApplyFontSettingsButton"));
    QHBoxLayout* fontRow = row();
    fontRow->addWidget(m_FontButton);
    fontRow->addStretch(1);
    fontRow->addWidget(m_ApplyFontSettingsButton);
    form->addRow(QString(), fontRow);
    const auto fade = [&](QHBoxLayout* line, const QString& name, QLineEdit*& field, QSpinBox*& stepper) {
        field = new QLineEdit(view);
        field->setObjectName(name);
        field->setMaximumWidth(44);
        field->setAlignment(Qt::AlignRight);
        stepper = new QSpinBox(view);
        stepper->setObjectName(name + QStringLiteral("Stepper"));
        stepper->setRange(0, 9999);
        VEZIMakeStepperOfSpinBox(stepper);
        line->addWidget(field);
        line->addWidget(stepper);
    };
    QHBoxLayout* fadeRow = row();
    fade(fadeRow, QStringLiteral("m_FadeInText"), m_FadeInText, m_FadeInTextStepper);
    fadeRow->addSpacing(8);
    fadeRow->addWidget(new QLabel(subtitlePaneText("FadeOutLabel"), view));
    fade(fadeRow, QStringLiteral("m_FadeOutText"), m_FadeOutText, m_FadeOutTextStepper);
    fadeRow->addStretch(1);
    form->addRow(subtitlePaneText("FadeInLabel"), fadeRow);
    m_ApplyFadeSettingsButton = new QPushButton(subtitlePaneText("ApplyFadeSettings"), view);
    m_ApplyFadeSettingsButton->setObjectName(QStringLiteral("m_ApplyFadeSettingsButton"));
    QHBoxLayout* applyFadeRow = row();
    applyFadeRow->addStretch(1);
    applyFadeRow->addWidget(m_ApplyFadeSettingsButton);
    form->addRow(QString(), applyFadeRow);

    // Picture file.
    m_GraphicFileText = new Glaze::TextField(view);
    m_GraphicFileText->setObjectName(QStringLiteral("m_GraphicFileText"));
    m_ChooseButton = new QPushButton(subtitlePaneText("ChooseGraphic..."), view);
    m_ChooseButton->setObjectName(QStringLiteral("m_ChooseButton"));
    QHBoxLayout* graphicRow = row();
    graphicRow->addWidget(m_GraphicFileText, 1);
    graphicRow->addWidget(m_ChooseButton);
    form->addRow(subtitlePaneText("GraphicLabel"), graphicRow);

    // Alignment and offsets.
    QHBoxLayout* horizRow = row();
    m_HorizAlignmentMatrix = subtitlePaneMatrix(view, horizRow, QStringLiteral("m_HorizAlignmentMatrix"),
                                                {subtitlePaneText("AlignLeft"), subtitlePaneText("AlignCenter"), subtitlePaneText("AlignRight")},
                                                kHorizAlignmentTags);
    KestraneTheme::setButtonImages(m_HorizAlignmentMatrix->buttons(), KestraneTheme::kSubtitleHorizAlignmentImages);
    horizRow->addStretch(1);
    form->addRow(subtitlePaneText("AlignmentLabel"), horizRow);
    QHBoxLayout* vertRow = row();
    m_VertAlignmentMatrix = subtitlePaneMatrix(view, vertRow, QStringLiteral("m_VertAlignmentMatrix"),
                                               {subtitlePaneText("AlignTop"), subtitlePaneText("AlignMiddle"), subtitlePaneText("AlignBottom")},
                                               kVertAlignmentTags);
    KestraneTheme::setButtonImages(m_VertAlignmentMatrix->buttons(), KestraneTheme::kSubtitleVertAlignmentImages);
    vertRow->addStretch(1);
    form->addRow(QString(), vertRow);
    const auto pair = [&](const char* key, QSpinBox*& x, const QString& xName, QSpinBox*& y, const QString& yName) {
        x = subtitlePaneScrubber(view, xName, -4096, 4096);
        y = subtitlePaneScrubber(view, yName, -4096, 4096);
        QHBoxLayout* line = row();
        line->addWidget(x);
        line->addWidget(y);
        line->addStretch(1);
        form->addRow(subtitlePaneText(key), line);
    };
    pair("TextOffsetLabel", m_HorizOffsetScrubber, QStringLiteral("m_HorizOffsetScrubber"), m_VertOffsetScrubber,
         QStringLiteral("m_VertOffsetScrubber"));
    pair("GraphicOffsetLabel", m_GraphicXOffsetScrubber, QStringLiteral("m_GraphicXOffsetScrubber"),
         m_GraphicYOffsetScrubber, QStringLiteral("m_GraphicYOffsetScrubber"));

    QHBoxLayout* bottomRow = row();
    m_ForceDisplayButton = subtitlePaneCheckBox(view, "ForcedDisplay", QStringLiteral("m_ForceDisplayButton"));
    m_ImportButton = new QPushButton(subtitlePaneText("Import..."), view);
    m_ImportButton->setObjectName(QStringLiteral("m_ImportButton"));
    bottomRow->addWidget(m_ForceDisplayButton);
    bottomRow->addStretch(1);
    bottomRow->addWidget(m_ImportButton);
    outer->addLayout(bottomRow);
    outer->addStretch(1);

    // Actions.
    const auto onEdited = [&](QLineEdit* field, auto action) {
        QObject::connect(field, &QLineEdit::editingFinished, view, [this, field, action] {
            if (!m_refreshing && field->isModified())
                action(field);
        });
    };
    onEdited(m_StartTimecodeText, [this](QObject* s) { setStartTime(s); });
    onEdited(m_StopTimecodeText, [this](QObject* s) { setStopTime(s); });
    onEdited(m_DurationTimecodeText, [this](QObject* s) { setDuration(s); });
    onEdited(m_SubtitleText, [this](QObject*) { setSubtitleText(); });
    onEdited(m_FadeInText, [this](QObject* s) { setFadeIn(s); });
    onEdited(m_FadeOutText, [this](QObject* s) { setFadeOut(s); });
    onEdited(m_GraphicFileText, [this](QObject*) { setGraphicFile(); });
    const auto onStep = [&](VEZIInspectorStepper* stepper, auto action) {
        QObject::connect(stepper, &QDoubleSpinBox::valueChanged, view, [this, stepper, action] {
            if (!m_refreshing)
                action(stepper);
        });
    };
    onStep(m_StartTimecodeTextStepper, [this](QObject* s) { setStartTime(s); });
    onStep(m_StopTimecodeTextStepper, [this](QObject* s) { setStopTime(s); });
    onStep(m_DurationTimecodeTextStepper, [this](QObject* s) { setDuration(s); });
    const auto onNumber = [&](QSpinBox* box, auto action) {
        QObject::connect(box, &QSpinBox::valueChanged, view, [this, box, action] {
            if (!m_refreshing)
                action(box);
        });
    };
    onNumber(m_FadeInTextStepper, [this](QObject* s) { setFadeIn(s); });
    onNumber(m_FadeOutTextStepper, [this](QObject* s) { setFadeOut(s); });
    onNumber(m_HorizOffsetScrubber, [this](QObject*) { setHorizOffset(); });
    onNumber(m_VertOffsetScrubber, [this](QObject*) { setVertOffset(); });
    onNumber(m_GraphicXOffsetScrubber, [this](QObject*) { setGraphicXOffset(); });
    onNumber(m_GraphicYOffsetScrubber, [this](QObject*) { setGraphicYOffset(); });
    QObject::connect(m_HorizAlignmentMatrix, &QButtonGroup::idClicked, view, [this](int tag) { setHorizAlignment(tag); });
    QObject::connect(m_VertAlignmentMatrix, &QButtonGroup::idClicked, view, [this](int tag) { setVertAlignment(tag); });
    QObject::connect(m_ForceDisplayButton, &QCheckBox::clicked, view, [this] { setForceDisplay(); });
    QObject::connect(m_FontButton, &QPushButton::clicked, view, [this] { setFont(); });
    QObject::connect(m_ChooseButton, &QPushButton::clicked, view, [this] { chooseGraphicFile(); });
    QObject::connect(m_ImportButton, &QPushButton::clicked, view, [this] { importSubtitleFile(); });
    QObject::connect(m_ApplyFadeSettingsButton, &QPushButton::clicked, view,
                     [this] { applyToStream(m_ApplyFadeSettingsButton); });
    QObject::connect(m_ApplyFontSettingsButton, &QPushButton::clicked, view,
                     [this] { applyToStream(m_ApplyFontSettingsButton); });
    return view;
}

void VEZIInspectorSubtitleClipViewModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid())
        refreshAllControls();
}

QList<QWidget*> VEZIInspectorSubtitleClipViewModule::editingControls() const
{
    QList<QWidget*> controls{m_StartTimecodeText, m_StopTimecodeText, m_DurationTimecodeText,
                             m_StartTimecodeTextStepper, m_StopTimecodeTextStepper, m_DurationTimecodeTextStepper,
                             m_SubtitleText, m_FadeInText, m_FadeOutText, m_FadeInTextStepper, m_FadeOutTextStepper,
                             m_GraphicFileText, m_HorizOffsetScrubber, m_VertOffsetScrubber, m_GraphicXOffsetScrubber,
                             m_GraphicYOffsetScrubber, m_LanguageCodePopup};
    for (QButtonGroup* matrix : {m_HorizAlignmentMatrix, m_VertAlignmentMatrix})
        if (matrix)
            for (QAbstractButton* cell : matrix->buttons())
                controls << cell;
    controls << m_ForceDisplayButton << m_FontButton;
    controls.removeAll(nullptr);
    return controls;
}

DVDOID VEZIInspectorSubtitleClipViewModule::subtitleStream() const
{
    return ancestorOfClass(eDVDSubtitleStream_CLASSID);
}

DVDOID VEZIInspectorSubtitleClipViewModule::clipTrack() const
{
    return ancestorOfClass(eDVDTrack_CLASSID);
}

void VEZIInspectorSubtitleClipViewModule::setOID(DVDOID newOID)
{
    if (newOID == oid())
        return;
    m_observations.clear();
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    m_SubtitleOID = 0;
    m_MarkerOID = 0;
    m_IsButtonMarker = false;
    if (!newOID || !project())
        return;
    DVDClipInterface clips(*project());
    m_SubtitleOID = clips.getClipSubtitlePropID(newOID);
    m_observations.observe(project(), this, kSubtitlePanePropertyChanged, m_SubtitleOID,
                           [this](const Platform::Notification& note) { handleSubtitleChanged(note); });
    const DVDOID track = clipTrack();
    const auto trackChild = [this](const Platform::Notification& note) { handleTrackChildAddedOrDeleted(note); };
    m_observations.observe(project(), this, kSubtitlePaneChildAdded, track, trackChild);
    m_observations.observe(project(), this, kSubtitlePaneChildDeleted, track, trackChild);
    m_MarkerOID = clips.getClipParentMarker(newOID);
    m_observations.observe(project(), this, kSubtitlePanePropertyChanged, m_MarkerOID,
                           [this](const Platform::Notification& note) { handleMarkerChanged(note); });
    m_observations.observe(project(), this, kSubtitlePanePropertyChanged, subtitleStream(),
                           [this](const Platform::Notification& note) { handleStreamChanged(note); });
    refreshAllControls();
}

void VEZIInspectorSubtitleClipViewModule::refreshAllControls()
{
    if (!project() || !isValidOID(oid()) || !isViewLoaded())
        return;
    const double frame = double(timePerFrame());
    for (VEZIInspectorStepper* stepper : {m_StartTimecodeTextStepper, m_StopTimecodeTextStepper, m_DurationTimecodeTextStepper})
        if (stepper && frame > 0)
            stepper->setSingleStep(frame);
    refreshSubtitleText();
    refreshStartTime();
    refreshDuration();
    refreshStopTime();
    refreshFadeIn();
    refreshFadeOut();
    refreshGraphicFile();
    refreshHorizAlignment();
    refreshVertAlignment();
    refreshHorizOffset();
    refreshVertOffset();
    refreshImageXOffset();
    refreshImageYOffset();
    refreshForceDisplay();
    refreshStreamNumber();
    refreshLanguageCodePopup();
    refreshButtonDependentControls();
    refreshLockedState();
}

// ---- Refreshes ----

void VEZIInspectorSubtitleClipViewModule::showTime(DVDTimecodeTextField* field, VEZIInspectorStepper* stepper, uint64_t time)
{
    const bool was = std::exchange(m_refreshing, true);
    if (field) {
        if (const DVDOID track = clipTrack())
            field->setTimecodeFormat(DVDTrackInterface(*project()).getTrackTimeCodeFormat(track));
        field->setFromSCR(time);
        field->setModified(false);
    }
    if (stepper)
        stepper->setValue(double(time));
    m_refreshing = was;
}

void VEZIInspectorSubtitleClipViewModule::refreshStartTime()
{
    if (!oid() || !project())
        return;
    DVDClipInterface clips(*project());
    showTime(m_StartTimecodeText, m_StartTimecodeTextStepper, clips.getClipStartTime(oid()));
    const DVDOID marker = clips.getClipParentMarker(oid());
    if (marker != m_MarkerOID) {
        m_MarkerOID = marker;
        refreshButtonDependentControls();
    }
}

void VEZIInspectorSubtitleClipViewModule::refreshDuration()
{
    if (oid() && project())
        showTime(m_DurationTimecodeText, m_DurationTimecodeTextStepper, DVDClipInterface(*project()).getClipDuration(oid()));
}

void VEZIInspectorSubtitleClipViewModule::refreshStopTime()
{
    if (oid() && project())
        showTime(m_StopTimecodeText, m_StopTimecodeTextStepper, DVDClipInterface(*project()).getClipEndTime(oid()));
}

void VEZIInspectorSubtitleClipViewModule::refreshSubtitleText()
{
    if (m_SubtitleOID && project())
        subtitlePaneShowText(m_SubtitleText, DVDSubtitlePropInterface(*project()).getSubPropAttribString(m_SubtitleOID).string());
}

void VEZIInspectorSubtitleClipViewModule::showFade(QLineEdit* field, QSpinBox* stepper, bool fadeOut)
{
    if (!m_SubtitleOID || !project())
        return;
    DVDSubtitlePropInterface subtitles(*project());
    const uint32_t fade = fadeOut ? subtitles.getSubPropFadeOut(m_SubtitleOID) : subtitles.getSubPropFadeIn(m_SubtitleOID);
    const bool was = std::exchange(m_refreshing, true);
    subtitlePaneShowText(field, QString::number(fade));
    subtitlePaneShowNumber(stepper, int(std::min<uint32_t>(fade, 9999)));
    m_refreshing = was;
}

void VEZIInspectorSubtitleClipViewModule::refreshFadeIn()
{
    showFade(m_FadeInText, m_FadeInTextStepper, false);
}

void VEZIInspectorSubtitleClipViewModule::refreshFadeOut()
{
    showFade(m_FadeOutText, m_FadeOutTextStepper, true);
}

void VEZIInspectorSubtitleClipViewModule::refreshGraphicFile()
{
    if (m_SubtitleOID && project())
        subtitlePaneShowText(m_GraphicFileText, DVDSubtitlePropInterface(*project()).getSubPropBitmapFileName(m_SubtitleOID));
}

void VEZIInspectorSubtitleClipViewModule::refreshHorizAlignment()
{
    if (m_SubtitleOID && project())
        subtitlePaneSelectTag(m_HorizAlignmentMatrix, DVDSubtitlePropInterface(*project()).getSubPropTextAlignment(m_SubtitleOID));
}

void VEZIInspectorSubtitleClipViewModule::refreshVertAlignment()
{
    if (m_SubtitleOID && project())
        subtitlePaneSelectTag(m_VertAlignmentMatrix, DVDSubtitlePropInterface(*project()).getSubPropVertTextAlignment(m_SubtitleOID));
}

void VEZIInspectorSubtitleClipViewModule::showOffset(QSpinBox* scrubber, bool image, bool y)
{
    if (!m_SubtitleOID || !project())
        return;
    DVDSubtitlePropInterface subtitles(*project());
    const QPointF offset = image ? subtitles.getSubPropImageOffset(m_SubtitleOID) : subtitles.getSubPropTextOffset(m_SubtitleOID);
    const bool was = std::exchange(m_refreshing, true);
    subtitlePaneShowNumber(scrubber, int(y ? offset.y() : offset.x())); // truncated towards zero
    m_refreshing = was;
}

void VEZIInspectorSubtitleClipViewModule::refreshHorizOffset()
{
    showOffset(m_HorizOffsetScrubber, false, false);
}

void VEZIInspectorSubtitleClipViewModule::refreshVertOffset()
{
    showOffset(m_VertOffsetScrubber, false, true);
}

void VEZIInspectorSubtitleClipViewModule::refreshImageXOffset()
{
    showOffset(m_GraphicXOffsetScrubber, true, false);
}

void VEZIInspectorSubtitleClipViewModule::refreshImageYOffset()
{
    showOffset(m_GraphicYOffsetScrubber, true, true);
}

void VEZIInspectorSubtitleClipViewModule::refreshForceDisplay()
{
    if (m_SubtitleOID && project() && m_ForceDisplayButton)
        m_ForceDisplayButton->setChecked(DVDSubtitlePropInterface(*project()).getSubPropForcedDisplay(m_SubtitleOID));
}

void VEZIInspectorSubtitleClipViewModule::refreshStreamNumber()
{
    const DVDOID track = clipTrack();
    if (!track || !m_StreamNumberText)
        return;
    const int32_t index = DVDTrackInterface(*project()).getTrackSubtitleStreamIndex(track, subtitleStream());
    m_StreamNumberText->setText(index >= 0 ? QString::number(index + 1) : QString());
}

void VEZIInspectorSubtitleClipViewModule::refreshLanguageCodePopup()
{
    if (oid() && project() && m_LanguageCodePopup)
        m_LanguageCodePopup->setParentID(subtitleStream(), kLanguageProperty, project());
}

void VEZIInspectorSubtitleClipViewModule::refreshButtonDependentControls()
{
    if (!project())
        return;
    m_IsButtonMarker = isValidOID(m_MarkerOID) && DVDMarkerInterface(*project()).isMarkerButtonHighlight(m_MarkerOID);
    for (QWidget* control : std::initializer_list<QWidget*>{m_StartTimecodeText, m_StopTimecodeText, m_DurationTimecodeText,
                                                            m_FadeInText, m_FadeOutText, m_StartTimecodeTextStepper,
                                                            m_StopTimecodeTextStepper, m_DurationTimecodeTextStepper,
                                                            m_FadeInTextStepper, m_FadeOutTextStepper})
        if (control)
            control->setEnabled(!m_IsButtonMarker);
}

void VEZIInspectorSubtitleClipViewModule::refreshLockedState()
{
    if (!project() || !isViewLoaded())
        return;
    const DVDOID stream = subtitleStream();
    const bool locked = stream && DVDStreamInterface(*project()).isStreamLocked(stream);
    for (QWidget* control : editingControls())
        control->setEnabled(!locked);
    for (QWidget* button : std::initializer_list<QWidget*>{m_ApplyFadeSettingsButton, m_ApplyFontSettingsButton,
                                                           m_ImportButton, m_ChooseButton})
        if (button)
            button->setEnabled(!locked);
    if (!locked)
        refreshButtonDependentControls();
}

// ---- Actions ----

uint64_t VEZIInspectorSubtitleClipViewModule::timeFromSender(QObject* sender, DVDTimecodeTextField* field,
                                                             VEZIInspectorStepper* stepper) const
{
    if (sender && sender == stepper) {
        const double value = stepper->value();
        return value > 0 ? uint64_t(value) : 0; // truncated
    }
    if (!field)
        return 0;
    const auto timecode = field->getTimecode();
    return timecode ? timecode->getSCR() : field->scrTime();
}

void VEZIInspectorSubtitleClipViewModule::setStartTime(QObject* sender)
{
    if (!oid() || !project())
        return;
    const uint64_t start = timeFromSender(sender, m_StartTimecodeText, m_StartTimecodeTextStepper);
    edit([&] { DVDClipInterface(*project()).moveClip(oid(), start); });
    // The model may have placed the clip elsewhere; the fields show where it stands.
    refreshStartTime();
    refreshStopTime();
}

void VEZIInspectorSubtitleClipViewModule::setDuration(QObject* sender)
{
    if (!oid() || !project())
        return;
    const uint64_t duration = timeFromSender(sender, m_DurationTimecodeText, m_DurationTimecodeTextStepper);
    edit([&] { DVDClipInterface(*project()).setClipDuration(oid(), duration); });
    refreshDuration();
    refreshStopTime();
}

void VEZIInspectorSubtitleClipViewModule::setStopTime(QObject* sender)
{
    if (!oid() || !project())
        return;
    const uint64_t end = timeFromSender(sender, m_StopTimecodeText, m_StopTimecodeTextStepper);
    DVDClipInterface clips(*project());
    if (end > clips.getClipStartTime(oid())) {
        edit([&] { clips.trimClipEnd(oid(), end); });
    } else {
        Glaze::beep();
    }
    refreshStopTime();
}

void VEZIInspectorSubtitleClipViewModule::setSubtitleText()
{
    if (!m_SubtitleOID || !project() || !m_SubtitleText)
        return;
    const QString value = m_SubtitleText->text();
    DVDSubtitlePropInterface subtitles(*project());
    if (subtitles.getSubPropAttribString(m_SubtitleOID).string() != value)
        edit([&] { subtitles.setSubPropString(m_SubtitleOID, value); });
}

void VEZIInspectorSubtitleClipViewModule::storeFade(QObject* sender, QLineEdit* field, QSpinBox* stepper, bool fadeOut)
{
    if (!m_SubtitleOID || !project() || !field || !stepper)
        return;
    const uint32_t fade = uint32_t(std::max(sender == stepper ? stepper->value() : field->text().trimmed().toInt(), 0));
    DVDSubtitlePropInterface subtitles(*project());
    edit([&] { fadeOut ? subtitles.setSubPropFadeOut(m_SubtitleOID, fade) : subtitles.setSubPropFadeIn(m_SubtitleOID, fade); });
    showFade(field, stepper, fadeOut);
}

void VEZIInspectorSubtitleClipViewModule::setFadeIn(QObject* sender)
{
    storeFade(sender, m_FadeInText, m_FadeInTextStepper, false);
}

void VEZIInspectorSubtitleClipViewModule::setFadeOut(QObject* sender)
{
    storeFade(sender, m_FadeOutText, m_FadeOutTextStepper, true);
}

void VEZIInspectorSubtitleClipViewModule::setFont()
{
    if (!m_SubtitleOID || !project() || !isViewLoaded())
        return;
    QFontDialog* panel = subtitlePaneSharedFontPanel(isViewLoaded() ? view()->window() : nullptr);
    QObject::disconnect(panel, &QFontDialog::currentFontChanged, nullptr, nullptr);
    {
        const QSignalBlocker quiet(panel);
        panel->setCurrentFont(DVDSubtitlePropInterface(*project()).getSubPropNSFont(m_SubtitleOID));
    }
    QObject::connect(panel, &QFontDialog::currentFontChanged, view(), [this](const QFont& font) { changeFont(font); });
    panel->show();
    panel->raise();
}

void VEZIInspectorSubtitleClipViewModule::changeFont(const QFont& font)
{
    if (!m_SubtitleOID || !project())
        return;
    edit([&] { DVDSubtitlePropInterface(*project()).setSubPropNSFont(m_SubtitleOID, font); });
}

void VEZIInspectorSubtitleClipViewModule::setGraphicFile()
{
    if (m_SubtitleOID && project() && m_GraphicFileText)
        edit([&] { DVDSubtitlePropInterface(*project()).setSubPropBitmapFileName(m_SubtitleOID, m_GraphicFileText->text()); });
}

void VEZIInspectorSubtitleClipViewModule::setHorizAlignment(int tag)
{
    if (m_SubtitleOID && project())
        edit([&] { DVDSubtitlePropInterface(*project()).setSubPropTextAlignment(m_SubtitleOID, tag); });
}

void VEZIInspectorSubtitleClipViewModule::setVertAlignment(int tag)
{
    if (m_SubtitleOID && project())
        edit([&] { DVDSubtitlePropInterface(*project()).setSubPropVertTextAlignment(m_SubtitleOID, tag); });
}

void VEZIInspectorSubtitleClipViewModule::storeOffset(QSpinBox* scrubber, bool image, bool y)
{
    if (!m_SubtitleOID || !project() || !scrubber)
        return;
    // The other coordinate stays as stored.
    DVDSubtitlePropInterface subtitles(*project());
    QPointF offset = image ? subtitles.getSubPropImageOffset(m_SubtitleOID) : subtitles.getSubPropTextOffset(m_SubtitleOID);
    const float value = float(scrubber->value());
    y ? offset.setY(value) : offset.setX(value);
    edit([&] {
        image ? subtitles.setSubPropImageOffset(m_SubtitleOID, offset) : subtitles.setSubPropTextOffset(m_SubtitleOID, offset);
    });
}

void VEZIInspectorSubtitleClipViewModule::setHorizOffset()
{
    storeOffset(m_HorizOffsetScrubber, false, false);
}

void VEZIInspectorSubtitleClipViewModule::setVertOffset()
{
    storeOffset(m_VertOffsetScrubber, false, true);
}

void VEZIInspectorSubtitleClipViewModule::setGraphicXOffset()
{
    storeOffset(m_GraphicXOffsetScrubber, true, false);
}

void VEZIInspectorSubtitleClipViewModule::setGraphicYOffset()
{
    storeOffset(m_GraphicYOffsetScrubber, true, true);
}

void VEZIInspectorSubtitleClipViewModule::setForceDisplay()
{
    if (m_SubtitleOID && project() && m_ForceDisplayButton)
        edit([&] { DVDSubtitlePropInterface(*project()).setSubPropForcedDisplay(m_SubtitleOID, m_ForceDisplayButton->isChecked()); });
}

void VEZIInspectorSubtitleClipViewModule::applyToStream(QObject* sender)
{
    if (!sender || !oid() || !project())
        return;
    const bool fades = sender == m_ApplyFadeSettingsButton;
    if (!fades && sender != m_ApplyFontSettingsButton)
        return;
    VEZIInspectorUndoStep(project(), subtitlePaneText(fades ? "UndoApplyFadeSettings" : "UndoApplyFontSettings"), [&] {
        const DVDOID stream = subtitleStream();
        if (!stream)
            return;
        DVDStreamInterface streams(*project());
        DVDClipInterface clips(*project());
        DVDSubtitlePropInterface subtitles(*project());
        const uint32_t fadeIn = subtitles.getSubPropFadeIn(m_SubtitleOID);
        const uint32_t fadeOut = subtitles.getSubPropFadeOut(m_SubtitleOID);
        const bool forced = subtitles.getSubPropForcedDisplay(m_SubtitleOID);
        const QVariantMap attributes = subtitles.getSubPropTextAttributes(m_SubtitleOID);
        const int32_t horizontal = subtitles.getSubPropTextAlignment(m_SubtitleOID);
        const int32_t vertical = subtitles.getSubPropVertTextAlignment(m_SubtitleOID);
        const QPointF offset = subtitles.getSubPropTextOffset(m_SubtitleOID);
        const uint32_t count = streams.getNumStreamClips(stream);
        for (uint32_t i = 0; i < count; ++i) {
            const DVDOID other = clips.getClipSubtitlePropID(streams.getStreamClipID(stream, i));
            if (!isValidOID(other) || other == m_SubtitleOID)
                continue;
            if (fades) {
                subtitles.setSubPropFadeIn(other, fadeIn);
                subtitles.setSubPropFadeOut(other, fadeOut);
                subtitles.setSubPropForcedDisplay(other, forced);
            } else {
                DVDStyledText text(subtitles.getSubPropAttribString(other).string(), attributes);
                subtitles.setSubPropAttribString(other, text);
                subtitles.setSubPropTextAttributes(other, attributes);
                subtitles.setSubPropTextAlignment(other, horizontal);
                subtitles.setSubPropVertTextAlignment(other, vertical);
                subtitles.setSubPropTextOffset(other, offset);
            }
        }
    });
}

void VEZIInspectorSubtitleClipViewModule::runOpenPanel(
    const QString& title, const QStringList& nameFilters, const QString& directory, bool allowsFolders,
    void (VEZIInspectorSubtitleClipViewModule::*didEnd)(int, const QString&, const QString&))
{
    if (m_OpenPanel)
        return;
    QWidget* parent = isViewLoaded() ? view()->window() : nullptr;
    auto* panel = new QFileDialog(parent, title, directory);
    m_OpenPanel = panel;
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setLabelText(QFileDialog::Accept, subtitlePaneAppText("Choose"));
    panel->setNameFilters(nameFilters);
    if (allowsFolders)
        panel->setOption(QFileDialog::ShowDirsOnly, false);
    panel->setWindowModality(Qt::WindowModal);
    QObject::connect(panel, &QDialog::finished, panel, [this, panel, didEnd](int result) {
        const QStringList chosen = panel->selectedFiles();
        const QString folder = panel->directory().absolutePath();
        panel->hide();
        panel->deleteLater();
        m_OpenPanel = nullptr;
        (this->*didEnd)(result == QDialog::Accepted && !chosen.isEmpty() ? 1 : 0,
                        chosen.isEmpty() ? QString() : chosen.first(), folder);
    });
    panel->open();
}

void VEZIInspectorSubtitleClipViewModule::chooseGraphicFile()
{
    if (!oid() || !project())
        return;
    // The pictures the import reads (the same table the import panels offer), in either case.
    QStringList patterns;
    for (const QString& type : DVDAsset::importablePictureFileExtensions())
        patterns << QStringLiteral("*.") + type << QStringLiteral("*.") + type.toUpper();
    runOpenPanel(subtitlePaneAppText("ChooseSubtitleClipGraphicFile"), {patterns.join(u' ')},
                 VEZIUserPreferences().getDefaultAssetImportFolder(), true,
                 &VEZIInspectorSubtitleClipViewModule::_openGraphicFilePanelDidEnd);
}

void VEZIInspectorSubtitleClipViewModule::_openGraphicFilePanelDidEnd(int returnCode, const QString& path,
                                                                      const QString& directory)
{
    if (returnCode != 1 || path.isEmpty() || !m_SubtitleOID || !project())
        return;
    VEZIUserPreferences().setDefaultAssetImportFolder(directory);
    edit([&] { DVDSubtitlePropInterface(*project()).setSubPropBitmapFileName(m_SubtitleOID, path); });
}

void VEZIInspectorSubtitleClipViewModule::importSubtitleFile()
{
    if (!oid() || !project())
        return;
    runOpenPanel(subtitlePaneAppText("ChooseSubtitleFile"), DVDSubTitleImporter::nameFilters(),
                 VEZIUserPreferences().getDefaultSubtitleImportFolder(), false,
                 &VEZIInspectorSubtitleClipViewModule::_openSubtitleFilePanelDidEnd);
}

void VEZIInspectorSubtitleClipViewModule::_openSubtitleFilePanelDidEnd(int returnCode, const QString& path,
                                                                       const QString& directory)
{
    if (returnCode != 1 || path.isEmpty() || !oid() || !project())
        return;
    VEZIUserPreferences().setDefaultSubtitleImportFolder(directory);
    const DVDOID stream = subtitleStream();
    // The import replaces the stream's clips, this one included: the inspector lets go of the pane
    // (its object and project) while the import runs, so nothing below may ask the pane for them.
    importSubtitleFileAndReport(*project(), stream, path);
}

// ---- Notifications ----

void VEZIInspectorSubtitleClipViewModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    const int32_t property = subtitlePaneChangedProperty(note);
    if (property == kClipPositionProperty) {
        refreshStartTime();
        refreshStopTime();
    } else if (property == kClipLengthProperty) {
        refreshDuration();
        refreshStopTime();
    }
}

void VEZIInspectorSubtitleClipViewModule::handleSubtitleChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    switch (subtitlePaneChangedProperty(note)) {
    case kBitmapFilenameProperty: refreshGraphicFile(); break;
    case kSubtitleStringProperty:
        refreshSubtitleText();
        refreshHorizAlignment();
        updateTrackExtSubtitleTextAttributes();
        break;
    case kFadeInProperty: refreshFadeIn(); break;
    case kFadeOutProperty: refreshFadeOut(); break;
    case kTextOffsetProperty:
        refreshHorizOffset();
        updateTrackExtSubtitleXOffset();
        refreshVertOffset();
        updateTrackExtSubtitleYOffset();
        break;
    case kVertAlignmentProperty:
        refreshVertAlignment();
        updateTrackExtSubtitleVertAlignment();
        break;
    case kImageOffsetProperty:
        refreshImageXOffset();
        refreshImageYOffset();
        break;
    default: break;
    }
}

void VEZIInspectorSubtitleClipViewModule::handleMarkerChanged(const Platform::Notification& note)
{
    if (!oid() || !project())
        return;
    const DVDOID owner = DVDMessageHelper::getSourceInNotification(note);
    if (owner != m_MarkerOID || owner != DVDClipInterface(*project()).getClipParentMarker(oid()))
        return;
    if (subtitlePaneChangedProperty(note) == kMarkerTypeProperty)
        refreshButtonDependentControls();
}

void VEZIInspectorSubtitleClipViewModule::handleTrackChildAddedOrDeleted(const Platform::Notification& note)
{
    if (!oid() || !project())
        return;
    if (DVDMessageHelper::getClassIDFromChildPropertyInNotification(note) != kMarkerClass)
        return;
    const DVDOID marker = DVDClipInterface(*project()).getClipParentMarker(oid());
    if (marker == m_MarkerOID)
        return;
    m_MarkerOID = marker;
    refreshButtonDependentControls();
}

void VEZIInspectorSubtitleClipViewModule::handleStreamChanged(const Platform::Notification& note)
{
    if (oid() && subtitlePaneChangedProperty(note) == kStreamAttributeProperty)
        refreshLockedState();
}

void VEZIInspectorSubtitleClipViewModule::updateTrackExtSubtitleTextAttributes()
{
    if (const DVDOID track = clipTrack(); track && m_SubtitleOID) {
        DVDSubtitlePropInterface subtitles(*project());
        subtitles.setTrackExtSubtitleTextAttributes(track, subtitles.getSubPropTextAttributes(m_SubtitleOID));
    }
}

void VEZIInspectorSubtitleClipViewModule::updateTrackExtSubtitleVertAlignment()
{
    if (const DVDOID track = clipTrack(); track && m_SubtitleOID) {
        DVDSubtitlePropInterface subtitles(*project());
        subtitles.setTrackExtSubtitleVertAlignment(track, subtitles.getSubPropVertTextAlignment(m_SubtitleOID));
    }
}

void VEZIInspectorSubtitleClipViewModule::updateTrackExtSubtitleXOffset()
{
    if (const DVDOID track = clipTrack(); track && m_SubtitleOID) {
        DVDSubtitlePropInterface subtitles(*project());
        subtitles.setTrackExtSubtitleXOffset(track, int16_t(int(subtitles.getSubPropTextOffset(m_SubtitleOID).x())));
    }
}

void VEZIInspectorSubtitleClipViewModule::updateTrackExtSubtitleYOffset()
{
    if (const DVDOID track = clipTrack(); track && m_SubtitleOID) {
        DVDSubtitlePropInterface subtitles(*project());
        subtitles.setTrackExtSubtitleYOffset(track, int16_t(int(subtitles.getSubPropTextOffset(m_SubtitleOID).y())));
    }
}

// ==== Subtitle button pane ====

VEZIInspectorSubtitleButtonViewModule::~VEZIInspectorSubtitleButtonViewModule()
{
    endRegistrations();
}

QString VEZIInspectorSubtitleButtonViewModule::getLabel() const
{
    return subtitlePaneMenuText("Button");
}

template <class Change>
void VEZIInspectorSubtitleButtonViewModule::edit(Change&& change)
{
    VEZIInspectorUndoStep(project(), subtitlePaneText("UndoSubtitleButtonChange"), std::forward<Change>(change));
}

QWidget* VEZIInspectorSubtitleButtonViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorSubtitleButtonViewModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);
    m_CloakingTabView = new QStackedWidget(view);
    m_CloakingTabView->setObjectName(QStringLiteral("m_CloakingTabView"));
    outer->addWidget(m_CloakingTabView);

    // Page 0: the clip has no button-highlight marker.
    auto* cloak = new QLabel(subtitlePaneText("NoButtonHighlightMarker"));
    cloak->setAlignment(Qt::AlignCenter);
    cloak->setWordWrap(true);
    m_CloakingTabView->addWidget(cloak);

    // Page 1: the button and its marker, scrolled when the inspector is shorter than the controls.
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    scroller->setWidget(page);
    m_CloakingTabView->addWidget(scroller);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_ButtonNameTextField = new Glaze::TextField(page);
    m_ButtonNameTextField->setObjectName(QStringLiteral("m_ButtonNameTextField"));
    form->addRow(subtitlePaneText("NameLabel"), m_ButtonNameTextField);
    m_JumpTargetPopUp = subtitlePanePopUp(page, QStringLiteral("m_JumpTargetPopUp"));
    form->addRow(subtitlePaneText("JumpTargetLabel"), m_JumpTargetPopUp);
    m_AudioStreamPopUp = subtitlePanePopUp(page, QStringLiteral("m_AudioStreamPopUp"));
    form->addRow(subtitlePaneText("AudioStreamLabel"), m_AudioStreamPopUp);
    auto* subtitleRow = new QHBoxLayout;
    m_SubtitleStreamPopUp = subtitlePanePopUp(page, QStringLiteral("m_SubtitleStreamPopUp"));
    m_SubtitleStreamCheckBox = subtitlePaneCheckBox(page, "SubtitleOn", QStringLiteral("m_SubtitleStreamCheckBox"));
    subtitleRow->addWidget(m_SubtitleStreamPopUp, 1);
    subtitleRow->addWidget(m_SubtitleStreamCheckBox);
    form->addRow(subtitlePaneText("SubtitleStreamLabel"), subtitleRow);
    m_AngleStreamPopUp = subtitlePanePopUp(page, QStringLiteral("m_AngleStreamPopUp"));
    form->addRow(subtitlePaneText("AngleLabel"), m_AngleStreamPopUp);
    auto* setRow = new QHBoxLayout;
    m_HighlightSetBox = page;
    m_HighlightSetMatrix = subtitlePaneMatrix(page, setRow, QStringLiteral("m_HighlightSetMatrix"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, {0, 1, 2});
    setRow->addStretch(1);
    form->addRow(subtitlePaneText("HighlightSetLabel"), setRow);

    auto* navigation = new QGridLayout;
    layout->addLayout(navigation);
    m_NavUpPopUp = subtitlePanePopUp(page, QStringLiteral("m_NavUpPopUp"));
    m_NavDownPopUp = subtitlePanePopUp(page, QStringLiteral("m_NavDownPopUp"));
    m_NavLeftPopUp = subtitlePanePopUp(page, QStringLiteral("m_NavLeftPopUp"));
    m_NavRightPopUp = subtitlePanePopUp(page, QStringLiteral("m_NavRightPopUp"));
    navigation->addWidget(new QLabel(subtitlePaneText("UpLabel"), page), 0, 0);
    navigation->addWidget(m_NavUpPopUp, 0, 1);
    navigation->addWidget(new QLabel(subtitlePaneText("DownLabel"), page), 0, 2);
    navigation->addWidget(m_NavDownPopUp, 0, 3);
    navigation->addWidget(new QLabel(subtitlePaneText("LeftLabel"), page), 1, 0);
    navigation->addWidget(m_NavLeftPopUp, 1, 1);
    navigation->addWidget(new QLabel(subtitlePaneText("RightLabel"), page), 1, 2);
    navigation->addWidget(m_NavRightPopUp, 1, 3);
    m_AutoAssignButton = new QPushButton(subtitlePaneText("AutoAssign"), page);
    m_AutoAssignButton->setObjectName(QStringLiteral("m_AutoAssignButton"));
    navigation->addWidget(m_AutoAssignButton, 2, 3);

    auto* checks = new QHBoxLayout;
    layout->addLayout(checks);
    m_AutoActionCheckBox = subtitlePaneCheckBox(page, "AutoAction", QStringLiteral("m_AutoActionCheckBox"));
    m_InvisibleCheckBox = subtitlePaneCheckBox(page, "Invisible", QStringLiteral("m_InvisibleCheckBox"));
    checks->addWidget(m_AutoActionCheckBox);
    checks->addWidget(m_InvisibleCheckBox);
    checks->addStretch(1);

    auto* coordinates = new QGridLayout;
    layout->addLayout(coordinates);
    static const std::array<const char*, 6> names{"m_LeftCoord", "m_RightCoord", "m_TopCoord", "m_BottomCoord", "m_Width", "m_Height"};
    static const std::array<const char*, 6> labels{"LeftLabel", "RightLabel", "TopLabel", "BottomLabel", "WidthLabel", "HeightLabel"};
    for (size_t i = 0; i < 6; ++i) {
        m_Coords[i] = subtitlePaneScrubber(page, QString::fromLatin1(names[i]), -8192, 8192);
        coordinates->addWidget(new QLabel(subtitlePaneText(labels[i]), page), int(i / 2), int(i % 2) * 2);
        coordinates->addWidget(m_Coords[i], int(i / 2), int(i % 2) * 2 + 1);
    }

    auto* markerBox = new QGroupBox(subtitlePaneText("MarkerButtons"), page);
    auto* markerForm = new QFormLayout(markerBox);
    m_DefaultButtonPopUp = subtitlePanePopUp(markerBox, QStringLiteral("m_DefaultButtonPopUp"));
    markerForm->addRow(subtitlePaneText("DefaultButtonLabel"), m_DefaultButtonPopUp);
    m_NumberPadPopUp = subtitlePanePopUp(markerBox, QStringLiteral("m_NumberPadPopUp"));
    markerForm->addRow(subtitlePaneText("NumberPadLabel"), m_NumberPadPopUp);
    m_ButtonOffset = new QLineEdit(markerBox);
    m_ButtonOffset->setObjectName(QStringLiteral("m_ButtonOffset"));
    m_ButtonOffset->setMaximumWidth(50);
    markerForm->addRow(subtitlePaneText("ButtonOffsetLabel"), m_ButtonOffset);
    layout->addWidget(markerBox);
    layout->addStretch(1);

    QObject::connect(m_ButtonNameTextField, &QLineEdit::editingFinished, view, [this] {
        if (!m_refreshing && m_ButtonNameTextField->isModified())
            buttonNameTextDidChange();
    });
    for (size_t i = 0; i < 6; ++i)
        QObject::connect(m_Coords[i], &QSpinBox::valueChanged, view, [this, i](int value) {
            if (!m_refreshing)
                coordinateDidChange(VEZIButtonRectEditing::Edge(i), double(value));
        });
    QObject::connect(m_SubtitleStreamCheckBox, &QCheckBox::clicked, view, [this] { setSubtitleStreamState(); });
    QObject::connect(m_AutoActionCheckBox, &QCheckBox::clicked, view, [this] { setAutoAction(); });
    QObject::connect(m_InvisibleCheckBox, &QCheckBox::clicked, view, [this] { setInvisible(); });
    QObject::connect(m_HighlightSetMatrix, &QButtonGroup::idClicked, view, [this](int tag) { setHighlightSet(tag); });
    QObject::connect(m_ButtonOffset, &QLineEdit::editingFinished, view, [this] {
        if (!m_refreshing && m_ButtonOffset->isModified())
            setButtonOffset();
    });
    QObject::connect(m_AutoAssignButton, &QPushButton::clicked, view, [this] { doAutoAssign(); });
    return view;
}

void VEZIInspectorSubtitleButtonViewModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    auto formatter = std::make_unique<QAVStringFormatter>();
    formatter->setMaxLength(kMaxButtonNameLength);
    m_ButtonNameTextField->setFormatter(std::move(formatter));
    if (!project() || !oid()) {
        showControls(false);
        return;
    }
    if (isValidOID(m_MarkerOID) && DVDMarkerInterface(*project()).isMarkerButtonHighlight(m_MarkerOID)) {
        showControls(true);
        setControlsEnabled(markerHasButtons());
    } else {
        showControls(false);
    }
    refreshAllControls();
}

QList<QWidget*> VEZIInspectorSubtitleButtonViewModule::buttonControls() const
{
    QList<QWidget*> controls{m_ButtonNameTextField, m_JumpTargetPopUp, m_AudioStreamPopUp, m_SubtitleStreamPopUp,
                             m_AngleStreamPopUp};
    if (m_HighlightSetMatrix)
        for (QAbstractButton* cell : m_HighlightSetMatrix->buttons())
            controls << cell;
    controls << m_NavUpPopUp << m_NavDownPopUp << m_NavLeftPopUp << m_NavRightPopUp << m_SubtitleStreamCheckBox
             << m_AutoActionCheckBox << m_InvisibleCheckBox;
    for (QSpinBox* scrubber : m_Coords)
        controls << scrubber;
    controls << m_NumberPadPopUp << m_ButtonOffset;
    controls.removeAll(nullptr);
    return controls;
}

void VEZIInspectorSubtitleButtonViewModule::setControlsEnabled(bool enabled)
{
    for (QWidget* control : buttonControls())
        control->setEnabled(enabled);
}

void VEZIInspectorSubtitleButtonViewModule::showControls(bool show)
{
    if (!m_CloakingTabView)
        return;
    m_CloakingTabView->setCurrentIndex(show ? 1 : 0);
    if (!show) {
        setControlsEnabled(false);
        if (m_DefaultButtonPopUp)
            m_DefaultButtonPopUp->setEnabled(false);
    }
}

void VEZIInspectorSubtitleButtonViewModule::clearAllProperties()
{
    if (!isViewLoaded())
        return;
    const bool was = std::exchange(m_refreshing, true);
    subtitlePaneShowText(m_ButtonNameTextField, QString());
    for (QSpinBox* scrubber : m_Coords)
        scrubber->setValue(0);
    for (DVDPopupButton* popUp : {m_JumpTargetPopUp, m_NavUpPopUp, m_NavDownPopUp, m_NavLeftPopUp, m_NavRightPopUp}) {
        popUp->setParentID(0, popUp->propertyID(), project());
        popUp->clear();
    }
    for (QCheckBox* box : {m_SubtitleStreamCheckBox, m_AutoActionCheckBox, m_InvisibleCheckBox})
        box->setChecked(false);
    m_refreshing = was;
}

void VEZIInspectorSubtitleButtonViewModule::observeDisk(bool observe)
{
    if (!project())
        return;
    m_diskObservation.clear();
    m_observedDisk = 0;
    const DVDOID disc = DVDDiskInterface(*project()).getDiskID();
    if (!observe || !isValidOID(disc))
        return;
    m_observedDisk = disc;
    m_diskObservation.observe(project(), this, kSubtitlePanePropertyChanged, disc,
                              [this](const Platform::Notification& note) { handleDiskPropertyChanged(note); });
}

DVDOID VEZIInspectorSubtitleButtonViewModule::subtitleStream() const
{
    return ancestorOfClass(eDVDSubtitleStream_CLASSID);
}

DVDOID VEZIInspectorSubtitleButtonViewModule::buttonFolder() const
{
    if (!project() || !isValidOID(m_MarkerOID))
        return 0;
    const DVDOID folder = DVDMarkerInterface(*project()).getMarkerButtonFolderID(m_MarkerOID);
    return isValidOID(folder) ? folder : 0;
}

bool VEZIInspectorSubtitleButtonViewModule::markerHasButtons() const
{
    return project() && isValidOID(m_MarkerOID) && DVDMarkerInterface(*project()).getNumMarkerButtons(m_MarkerOID) > 0;
}

void VEZIInspectorSubtitleButtonViewModule::endRegistrations()
{
    m_observations.clear();
    m_buttonObservations.clear();
    m_diskObservation.clear();
    m_observedDisk = 0;
}

void VEZIInspectorSubtitleButtonViewModule::observeButton(DVDOID button)
{
    m_buttonObservations.observe(project(), this, kSubtitlePanePropertyChanged, button,
                                 [this](const Platform::Notification& note) { handleButtonChanged(note); });
}

void VEZIInspectorSubtitleButtonViewModule::dropHeldButton()
{
    if (m_SelectedButtonOID)
        m_buttonObservations.stopObserving(kSubtitlePanePropertyChanged, m_SelectedButtonOID);
    m_SelectedButtonOID = 0;
}

void VEZIInspectorSubtitleButtonViewModule::setOID(DVDOID newOID)
{
    if (newOID == oid())
        return;
    endRegistrations();
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    m_MarkerOID = 0;
    m_SelectedButtonOID = 0;
    m_IsButtonMarker = false;
    if (!newOID || !project())
        return;
    MethodsFromInterfaceLayer layer(*project());
    m_MarkerOID = DVDClipInterface(*project()).getClipParentMarker(newOID);
    m_observations.observe(project(), this, kSubtitlePanePropertyChanged, m_MarkerOID,
                           [this](const Platform::Notification& note) { handleMarkerChanged(note); });
    const DVDOID folder = buttonFolder();
    m_observations.observe(project(), this, kSubtitlePaneChildAdded, folder,
                           [this](const Platform::Notification& note) { handleMarkerButtonAdded(note); });
    m_observations.observe(project(), this, kSubtitlePaneChildDeleted, folder,
                           [this](const Platform::Notification& note) { handleMarkerButtonDeleted(note); });
    const DVDOID track = layer.getParentIDOfType(newOID, eDVDTrack_CLASSID);
    const auto trackChild = [this](const Platform::Notification& note) { handleTrackChildAddedOrDeleted(note); };
    m_observations.observe(project(), this, kSubtitlePaneChildAdded, track, trackChild);
    m_observations.observe(project(), this, kSubtitlePaneChildDeleted, track, trackChild);
    m_observations.observe(project(), this, kSubtitlePanePropertyChanged, subtitleStream(),
                           [this](const Platform::Notification& note) { handleStreamChanged(note); });
    clipHasNewParentMarker();
    setControlsEnabled(m_IsButtonMarker && m_SelectedButtonOID);
    refreshAllControls();
    observeDisk(true);
}

void VEZIInspectorSubtitleButtonViewModule::clipHasNewParentMarker()
{
    if (!project())
        return;
    DVDMarkerInterface markers(*project());
    m_IsButtonMarker = isValidOID(m_MarkerOID) && markers.isMarkerButtonHighlight(m_MarkerOID);
    m_buttonObservations.clear();
    m_SelectedButtonOID = 0;
    if (m_IsButtonMarker) {
        const uint32_t count = markers.getNumMarkerButtons(m_MarkerOID);
        for (uint32_t i = 0; i < count; ++i) {
            const DVDOID button = markers.getMarkerButtonID(m_MarkerOID, i);
            observeButton(button);
            if (markers.isSelected(button))
                m_SelectedButtonOID = button; // the last selected one
        }
        showControls(true);
        if (isViewLoaded())
            refreshAllControls();
    } else {
        showControls(false);
    }
}

void VEZIInspectorSubtitleButtonViewModule::handleMarkerTypeChanged()
{
    // The same walk as for a new marker: the selected button is held and every button followed.
    clipHasNewParentMarker();
    setControlsEnabled(m_IsButtonMarker && m_SelectedButtonOID);
    // A marker that is no longer a button marker leaves nothing to choose as its default button.
    refreshAllControls();
}

void VEZIInspectorSubtitleButtonViewModule::refreshAllControls()
{
    TSAssert(project() != nullptr);
    if (!project())
        return;
    if (!isViewLoaded())
        return;
    if (!oid()) {
        clearAllProperties();
        return;
    }
    refreshButtonName();
    refreshJumpTarget();
    refreshStreamSettings();
    refreshSubtitleStreamCheckBox();
    refreshHighlightSet();
    refreshAutoAction();
    refreshInvisible();
    refreshNavLeft();
    refreshNavRight();
    refreshNavUp();
    refreshNavDown();
    refreshButtonCoordinates();
    refreshDefaultButton();
    refreshNumberPadButton();
    refreshButtonOffset();
    refreshLockedState();
}

// ---- Refreshes ----

void VEZIInspectorSubtitleButtonViewModule::refreshButtonName()
{
    if (!project() || !m_ButtonNameTextField)
        return;
    const bool was = std::exchange(m_refreshing, true);
    subtitlePaneShowText(m_ButtonNameTextField,
                         m_SelectedButtonOID ? DVDButtonInterface(*project()).getButtonName(m_SelectedButtonOID) : QString());
    m_ButtonNameTextField->validateEditing();
    m_refreshing = was;
}

void VEZIInspectorSubtitleButtonViewModule::refreshJumpTarget()
{
    if (project() && m_JumpTargetPopUp)
        m_JumpTargetPopUp->setParentID(m_SelectedButtonOID, kJumpWhenActivatedProperty, project());
}

void VEZIInspectorSubtitleButtonViewModule::refreshStreamSettings()
{
    if (!project() || !m_SelectedButtonOID || !m_AudioStreamPopUp)
        return;
    MethodsFromInterfaceLayer layer(*project());
    const DVDOID track = layer.getParentIDOfType(oid(), eDVDTrack_CLASSID);
    const DVDOID target = DVDButtonInterface(*project()).getButtonTarget(m_SelectedButtonOID);
    bool apply = !isValidOID(target);
    if (!apply) {
        const DVDOID targetTrack = layer.getParentOrClassIDOfType(target, eDVDTrack_CLASSID);
        apply = isValidOID(targetTrack) && targetTrack == track;
    }
    refreshStreamPopUps();
    for (QWidget* popUp : std::initializer_list<QWidget*>{m_AngleStreamPopUp, m_AudioStreamPopUp, m_SubtitleStreamPopUp})
        popUp->setEnabled(apply);
    if (!apply)
        m_SubtitleStreamCheckBox->setEnabled(false);
}

void VEZIInspectorSubtitleButtonViewModule::refreshStreamPopUps()
{
    if (!project() || !m_AudioStreamPopUp)
        return;
    m_AngleStreamPopUp->setParentID(m_SelectedButtonOID, kSetAngleProperty, project());
    m_AudioStreamPopUp->setParentID(m_SelectedButtonOID, kSetAudioStreamProperty, project());
    m_SubtitleStreamPopUp->setParentID(m_SelectedButtonOID, kSetSubtitleStreamProperty, project());
    for (DVDPopupButton* popUp : {m_AngleStreamPopUp, m_AudioStreamPopUp, m_SubtitleStreamPopUp})
        popUp->refreshButton();
    m_SubtitleStreamCheckBox->setEnabled(
        !(isValidOID(m_SelectedButtonOID) && DVDButtonInterface(*project()).getSetSubtitleStreamTo(m_SelectedButtonOID) == 0));
}

void VEZIInspectorSubtitleButtonViewModule::refreshSubtitleStreamCheckBox()
{
    if (project() && m_SubtitleStreamCheckBox)
        m_SubtitleStreamCheckBox->setChecked(m_SelectedButtonOID &&
                                             DVDButtonInterface(*project()).getSetSubtitleOnOff(m_SelectedButtonOID));
}

void VEZIInspectorSubtitleButtonViewModule::refreshHighlightSet()
{
    if (project() && m_SelectedButtonOID)
        subtitlePaneSelectTag(m_HighlightSetMatrix, DVDButtonInterface(*project()).getButtonGroup(m_SelectedButtonOID));
}

void VEZIInspectorSubtitleButtonViewModule::refreshAutoAction()
{
    if (project() && m_AutoActionCheckBox)
        m_AutoActionCheckBox->setChecked(m_SelectedButtonOID && DVDButtonInterface(*project()).isButtonAutoAction(m_SelectedButtonOID));
}

void VEZIInspectorSubtitleButtonViewModule::refreshInvisible()
{
    if (project() && m_InvisibleCheckBox)
        m_InvisibleCheckBox->setChecked(m_SelectedButtonOID && DVDButtonInterface(*project()).isButtonInvisible(m_SelectedButtonOID));
}

void VEZIInspectorSubtitleButtonViewModule::refreshNavLeft()
{
    if (project() && m_NavLeftPopUp)
        m_NavLeftPopUp->setParentID(m_SelectedButtonOID, kNavigationLeftProperty, project());
}

void VEZIInspectorSubtitleButtonViewModule::refreshNavRight()
{
    if (project() && m_NavRightPopUp)
        m_NavRightPopUp->setParentID(m_SelectedButtonOID, kNavigationRightProperty, project());
}

void VEZIInspectorSubtitleButtonViewModule::refreshNavUp()
{
    if (project() && m_NavUpPopUp)
        m_NavUpPopUp->setParentID(m_SelectedButtonOID, kNavigationUpProperty, project());
}

void VEZIInspectorSubtitleButtonViewModule::refreshNavDown()
{
    if (project() && m_NavDownPopUp)
        m_NavDownPopUp->setParentID(m_SelectedButtonOID, kNavigationDownProperty, project());
}

void VEZIInspectorSubtitleButtonViewModule::refreshButtonCoordinates()
{
    if (!project() || !m_Coords[0])
        return;
    const VEZIButtonEdges edges = m_SelectedButtonOID
                                      ? VEZIButtonEdges::fromRect(DVDButtonInterface(*project()).getButtonRect(m_SelectedButtonOID))
                                      : VEZIButtonEdges{};
    showEdges(edges);
}

void VEZIInspectorSubtitleButtonViewModule::showEdges(const VEZIButtonEdges& edges)
{
    const bool was = std::exchange(m_refreshing, true);
    const std::array<double, 6> values{edges.left, edges.right, edges.top, edges.bottom, edges.width, edges.height};
    for (size_t i = 0; i < 6; ++i)
        subtitlePaneShowNumber(m_Coords[i], int(values[i]));
    m_refreshing = was;
}

void VEZIInspectorSubtitleButtonViewModule::refreshDefaultButton()
{
    if (!project() || !oid() || !m_DefaultButtonPopUp)
        return;
    const bool buttonMarker = isValidOID(m_MarkerOID) && DVDMarkerInterface(*project()).isMarkerButtonHighlight(m_MarkerOID);
    if (buttonMarker && markerHasButtons()) {
        m_IsButtonMarker = true;
        m_DefaultButtonPopUp->setEnabled(true);
        m_DefaultButtonPopUp->setParentID(buttonFolder(), kArrayDefaultButtonProperty, project());
    } else {
        m_IsButtonMarker = buttonMarker;
        m_DefaultButtonPopUp->setParentID(0, kArrayDefaultButtonProperty, project());
        m_DefaultButtonPopUp->clear();
        m_DefaultButtonPopUp->setEnabled(false);
    }
}

void VEZIInspectorSubtitleButtonViewModule::refreshNumberPadButton()
{
    if (!project() || !oid() || !m_NumberPadPopUp)
        return;
    const bool bind = m_SelectedButtonOID && m_IsButtonMarker;
    m_NumberPadPopUp->setParentID(bind ? buttonFolder() : 0, kArrayNumPadProperty, project());
}

void VEZIInspectorSubtitleButtonViewModule::refreshButtonOffset()
{
    if (!project() || !oid() || !m_ButtonOffset)
        return;
    const bool was = std::exchange(m_refreshing, true);
    if (m_SelectedButtonOID && m_IsButtonMarker)
        subtitlePaneShowText(m_ButtonOffset, QString::number(DVDMarkerInterface(*project()).getMarkerButtonOffset(m_MarkerOID)));
    m_refreshing = was;
}

void VEZIInspectorSubtitleButtonViewModule::refreshLockedState()
{
    if (!project() || !isViewLoaded())
        return;
    const DVDOID stream = subtitleStream();
    if (stream && DVDStreamInterface(*project()).isStreamLocked(stream)) {
        setControlsEnabled(false);
        m_DefaultButtonPopUp->setEnabled(false);
        m_SubtitleStreamCheckBox->setEnabled(false);
        m_AutoAssignButton->setEnabled(false);
    } else {
        m_AutoAssignButton->setEnabled(m_IsButtonMarker);
        if (m_SelectedButtonOID) {
            setControlsEnabled(true);
            refreshStreamSettings();
            refreshDefaultButton();
        }
    }
}

// ---- Actions ----

void VEZIInspectorSubtitleButtonViewModule::buttonNameTextDidChange()
{
    if (!project() || !m_SelectedButtonOID)
        return;
    const QString name = m_ButtonNameTextField->text();
    if (name.isEmpty()) {
        refreshButtonName();
        return;
    }
    DVDButtonInterface buttons(*project());
    if (buttons.getButtonName(m_SelectedButtonOID) != name)
        edit([&] { buttons.setButtonName(m_SelectedButtonOID, name.left(int(kMaxButtonNameLength))); });
}

void VEZIInspectorSubtitleButtonViewModule::coordinateDidChange(VEZIButtonRectEditing::Edge edge, double value)
{
    if (!project() || !m_SelectedButtonOID)
        return;
    DVDVisualContentInterface visuals(*project());
    const DVDResolutionSpecPtr spec = visuals.getResolutionSpec(visuals.visualObjectIDFor(oid()));
    if (!spec)
        return;
    VEZIButtonEdges edges{double(m_Coords[0]->value()), double(m_Coords[2]->value()), double(m_Coords[1]->value()),
                          double(m_Coords[3]->value()), double(m_Coords[4]->value()), double(m_Coords[5]->value())};
    showEdges(VEZIButtonRectEditing::edit(edges, edge, value, double(spec->width()), double(spec->height())));
    setButtonRect();
}

void VEZIInspectorSubtitleButtonViewModule::setButtonRect()
{
    if (!project() || !m_SelectedButtonOID)
        return;
    const QRectF rect(m_Coords[0]->value(), m_Coords[2]->value(), m_Coords[4]->value(), m_Coords[5]->value());
    edit([&] { DVDButtonInterface(*project()).setButtonRect(m_SelectedButtonOID, rect); });
}

void VEZIInspectorSubtitleButtonViewModule::setSubtitleStreamState()
{
    if (project() && m_SelectedButtonOID)
        edit([&] { DVDButtonInterface(*project()).setSetSubtitleOnOff(m_SelectedButtonOID, m_SubtitleStreamCheckBox->isChecked()); });
}

void VEZIInspectorSubtitleButtonViewModule::setAutoAction()
{
    if (project() && m_SelectedButtonOID)
        edit([&] { DVDButtonInterface(*project()).setButtonAutoAction(m_SelectedButtonOID, m_AutoActionCheckBox->isChecked()); });
}

void VEZIInspectorSubtitleButtonViewModule::setInvisible()
{
    if (project() && m_SelectedButtonOID)
        edit([&] { DVDButtonInterface(*project()).setButtonInvisible(m_SelectedButtonOID, m_InvisibleCheckBox->isChecked()); });
}

void VEZIInspectorSubtitleButtonViewModule::setHighlightSet(int tag)
{
    if (project() && m_SelectedButtonOID)
        edit([&] { DVDButtonInterface(*project()).setButtonGroup(m_SelectedButtonOID, uint8_t(tag)); });
}

void VEZIInspectorSubtitleButtonViewModule::setButtonOffset()
{
    if (!project() || !oid() || !isValidOID(m_MarkerOID))
        return;
    const int value = std::clamp(m_ButtonOffset->text().trimmed().toInt(), 0, 255);
    edit([&] { DVDMarkerInterface(*project()).setMarkerButtonOffset(m_MarkerOID, uint8_t(value)); });
    const bool was = std::exchange(m_refreshing, true);
    subtitlePaneShowText(m_ButtonOffset, QString::number(DVDMarkerInterface(*project()).getMarkerButtonOffset(m_MarkerOID)));
    m_refreshing = was;
}

void VEZIInspectorSubtitleButtonViewModule::doAutoAssign()
{
    if (project() && oid() && isValidOID(m_MarkerOID))
        edit([&] { DVDMarkerInterface(*project()).autoAssignMarkerButtonNavigation(m_MarkerOID, 0, 0); });
}

// ---- Notifications ----

void VEZIInspectorSubtitleButtonViewModule::handleButtonChanged(const Platform::Notification& note)
{
    if (!oid() || !project())
        return;
    const DVDOID button = DVDMessageHelper::getSourceInNotification(note);
    switch (subtitlePaneChangedProperty(note)) {
    case kJumpWhenActivatedProperty: refreshStreamSettings(); break;
    case kButtonNameProperty: refreshButtonName(); break;
    case kSelectedStateProperty: {
        const bool selected = MethodsFromInterfaceLayer(*project()).isSelected(button);
        if (selected && !m_SelectedButtonOID) {
            m_SelectedButtonOID = button;
            setControlsEnabled(true);
        } else if (!selected && m_SelectedButtonOID == button) {
            m_SelectedButtonOID = 0;
            setControlsEnabled(false);
        }
        refreshAllControls();
        break;
    }
    case kSetSubtitleStreamProperty:
    case kSetSubtitleProperty: refreshStreamPopUps(); break;
    case kInvisibleButtonProperty: refreshInvisible(); break;
    case kButtonRectProperty: refreshButtonCoordinates(); break;
    case kButtonGroupProperty: refreshHighlightSet(); break;
    default: break;
    }
}

void VEZIInspectorSubtitleButtonViewModule::handleMarkerChanged(const Platform::Notification& note)
{
    if (!oid() || !project())
        return;
    const DVDOID owner = DVDMessageHelper::getSourceInNotification(note);
    if (owner != m_MarkerOID || owner != DVDClipInterface(*project()).getClipParentMarker(oid()))
        return;
    if (subtitlePaneChangedProperty(note) == kMarkerTypeProperty)
        handleMarkerTypeChanged();
}

void VEZIInspectorSubtitleButtonViewModule::handleMarkerButtonAdded(const Platform::Notification& note)
{
    if (!oid() || !project())
        return;
    const DVDOID button = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    observeButton(button);
    if (isValidOID(button) && MethodsFromInterfaceLayer(*project()).isSelected(button))
        m_SelectedButtonOID = button;
    setControlsEnabled(true);
    refreshAllControls();
}

void VEZIInspectorSubtitleButtonViewModule::handleMarkerButtonDeleted(const Platform::Notification& note)
{
    if (!oid() || !project())
        return;
    const DVDOID button = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    m_buttonObservations.stopObserving(kSubtitlePanePropertyChanged, button);
    if (button == m_SelectedButtonOID)
        m_SelectedButtonOID = 0;
    if (!(markerHasButtons() && m_SelectedButtonOID)) {
        setControlsEnabled(false);
        refreshAllControls();
    }
}

void VEZIInspectorSubtitleButtonViewModule::handleTrackChildAddedOrDeleted(const Platform::Notification& note)
{
    if (!oid() || !project())
        return;
    if (DVDMessageHelper::getClassIDFromChildPropertyInNotification(note) != kMarkerClass)
        return;
    const DVDOID marker = DVDClipInterface(*project()).getClipParentMarker(oid());
    if (marker == m_MarkerOID)
        return;
    // Another marker now stands over the clip: follow it and its buttons.
    const DVDOID clip = oid();
    setOID(0);
    setOID(clip);
}

void VEZIInspectorSubtitleButtonViewModule::handleStreamChanged(const Platform::Notification& note)
{
    if (oid() && subtitlePaneChangedProperty(note) == kStreamAttributeProperty)
        refreshLockedState();
}

void VEZIInspectorSubtitleButtonViewModule::handleDiskPropertyChanged(const Platform::Notification& note)
{
    if (oid() && subtitlePaneChangedProperty(note) == kDiscSizeProperty)
        refreshStreamPopUps();
}

// ---- Registration ----

void VEZIRegisterInspectorSubtitlePaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorSubtitleClipViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorSubtitleClipViewModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorSubtitleButtonViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorSubtitleButtonViewModule; });
}
