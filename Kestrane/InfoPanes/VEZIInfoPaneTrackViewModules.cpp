#include "InfoPanes/VEZIInfoPaneTrackViewModules.h"
#include "DataObjects/DVDUndoManager.h"
#include "InfoPanes/VEZIInfoPanePropertyNumbers.h"

#include "Controls/VEZIRefillingPopUpButton.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDPreConditionInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "Runtime/Bundle.h"
#include "VEZIShellPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

constexpr int32_t kTrackPanePropertyChanged = 4;
constexpr uint32_t kAudioKeyProperty = 9;
constexpr uint32_t kDisplayModeProperty = 53;
constexpr uint32_t kMenuDisplayModeProperty = 63;
constexpr uint32_t kTrackMacrovisionProperty = 98;
constexpr uint32_t kTrackMenuKeyProperty = 99;
constexpr uint32_t kPreScriptProperty = 108;
constexpr uint32_t kSubtitleKeyProperty = 126;
constexpr uint32_t kChapterKeyProperty = 129;
constexpr uint32_t kAngleKeyProperty = 151;
constexpr uint32_t kLine21TopProperty = 154;
constexpr uint32_t kLine21BottomProperty = 155;
constexpr uint32_t kLine21FileProperty = 240;
constexpr uint32_t kDisplayConditionProperty = 380;
constexpr uint32_t kCompareOperatorProperty = 395;
constexpr uint32_t kOtherwiseGoToProperty = 396;
constexpr uint32_t kDisplayConditionEnabledProperty = 524;
constexpr uint32_t kStreamOffsetProperty = 527;
constexpr uint32_t kResolutionProperty = 555;

QString trackPaneText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("InfoPanes"));
}

QString trackPaneTextOf(const char* key, const char* table)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QString::fromLatin1(table));
}

uint32_t trackPaneProperty(const Platform::Notification& note)
{
    return uint32_t(DVDMessageHelper::getPropertyNameNrInNotification(note));
}

DVDPopupButton* trackPaneBarePopUp(QWidget* parent, const char* name)
{
    auto* popUp = new DVDPopupButton(parent);
    popUp->setObjectName(QString::fromLatin1(name));
    return popUp;
}

DVDPopupButton* trackPanePopUp(QWidget* parent, QFormLayout* form, const char* labelKey, const char* name)
{
    DVDPopupButton* popUp = trackPaneBarePopUp(parent, name);
    form->addRow(trackPaneText(labelKey), popUp);
    return popUp;
}

QCheckBox* trackPaneCheckBox(QWidget* parent, const char* key, const char* name)
{
    auto* box = new QCheckBox(trackPaneText(key), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

void trackPaneShowText(QLineEdit* field, const QString& value)
{
    if (field->text() != value)
        field->setText(value);
    field->setModified(false);
}

} // namespace

void VEZIInspectorShowMacrovisionLevel(DVDPopupButton* popUp, VEZIProject& project, DVDOID oid, uint32_t propertyID,
    int32_t storedLevel, const std::function<void(int32_t)>& setLevel)
{
    DVDDiskInterface discs(project);
    const bool ntsc = discs.isNTSC();
    // "Type 3" exists on NTSC only: an object that holds it on another system (a project that came
    // with it) is lowered to "Type 1" here, so that what the pane shows is what the disc gets. The
    // lowering is not recorded for undo: undoing it would bring back a level this disc cannot have,
    // the next refresh would lower it again as a new step, and the author could never undo past it.
    if (!ntsc && storedLevel == 3) {
        DVDUndoManager* undo = project.getUndoManager();
        if (undo)
            undo->stopUndoRecording();
        setLevel(1);
        if (undo)
            undo->resumeUndoRecording();
    }
    DVDDisk* disc = discs.diskObj();
    popUp->setEnabled(disc && disc->isMacrovisionEnabled());
    popUp->setParentID(oid, propertyID, &project);
    popUp->refreshButton();
    popUp->clearExcludedValues();
    if (!ntsc)
        popUp->excludeItemValue(3);
}

// ==== Integer formatter ====

QString VEZIInspectorIntegerFormatter::stringForObjectValue(const QVariant& value)
{
    return value.isValid() ? QString::number(value.toLongLong()) : QString();
}

bool VEZIInspectorIntegerFormatter::getObjectValue(QVariant* value, const QString& string, QString*)
{
    bool ok = false;
    const qint64 number = string.trimmed().toLongLong(&ok);
    if (!ok || number < m_minimum || number > m_maximum)
        return false;
    if (value)
        *value = number;
    return true;
}

bool VEZIInspectorIntegerFormatter::isPartialStringValid(const QString& partial, QString*, QString*)
{
    for (const QChar c : partial)
        if (!c.isDigit() && !(c == u'-' && m_minimum < 0))
            return false;
    return true;
}

// ==== Display condition ====

QWidget* VEZIInspectorDisplayConditionModule::makeDisplayConditionControls(QWidget* parent)
{
    auto* box = new QGroupBox(trackPaneText("DisplayConditionBox"), parent);
    box->setObjectName(QStringLiteral("DisplayCondition"));
    auto* layout = new QVBoxLayout(box);
    m_DisplayConditionCheckBox = trackPaneCheckBox(box, "DisplayConditionEnabled", "m_DisplayConditionCheckBox");
    layout->addWidget(m_DisplayConditionCheckBox);
    auto* row = new QHBoxLayout;
    m_LParamPopUp = trackPaneBarePopUp(box, "m_LParamPopUp");
    m_RelationPopUp = trackPaneBarePopUp(box, "m_RelationPopUp");
    m_RParamTabView = new QStackedWidget(box);
    m_RParamTabView->setObjectName(QStringLiteral("m_RParamTabView"));
    m_RParamPopUp = trackPaneBarePopUp(m_RParamTabView, "m_RParamPopUp");
    m_RParamText = new Glaze::TextField(m_RParamTabView);
    m_RParamText->setObjectName(QStringLiteral("m_RParamText"));
    m_RParamTabView->addWidget(m_RParamPopUp);
    m_RParamTabView->addWidget(m_RParamText);
    m_RParamTabView->setFixedHeight(m_RParamPopUp->sizeHint().height());
    row->addWidget(m_LParamPopUp, 2);
    row->addWidget(m_RelationPopUp, 1);
    row->addWidget(m_RParamTabView, 2);
    layout->addLayout(row);
    auto* elseRow = new QHBoxLayout;
    m_ElseText = new QLabel(trackPaneText("OtherwiseLabel"), box);
    m_ElseText->setObjectName(QStringLiteral("m_ElseText"));
    m_ElsePopUp = trackPaneBarePopUp(box, "m_ElsePopUp");
    elseRow->addWidget(m_ElseText);
    elseRow->addWidget(m_ElsePopUp, 1);
    layout->addLayout(elseRow);
    QObject::connect(m_DisplayConditionCheckBox, &QCheckBox::clicked, box, [this] {
        if (!m_refreshing)
            setDisplayConditionState();
    });
    QObject::connect(m_RParamText, &QLineEdit::editingFinished, box, [this] {
        if (!m_refreshing && m_RParamText->isModified())
            setRParamText();
    });
    // A new left operand changes what the right one is.
    m_LParamPopUp->setAction([this](DVDPopupButton*) { refreshDisplayCondition(); });
    return box;
}

void VEZIInspectorDisplayConditionModule::viewDidLoad()
{
    VEZIInspectorWaitAfterPlaybackModule::viewDidLoad();
    if (oid() && project())
        refreshDisplayCondition();
}

void VEZIInspectorDisplayConditionModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorWaitAfterPlaybackModule::handleOIDChanged(note);
    if (!oid() || !isViewLoaded())
        return;
    const uint32_t property = trackPaneProperty(note);
    if (property == kDisplayConditionProperty || property == kDisplayConditionEnabledProperty)
        refreshDisplayCondition();
}

void VEZIInspectorDisplayConditionModule::refreshDisplayCondition()
{
    if (!oid() || !project() || !m_LParamPopUp)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_LParamPopUp->setParentID(oid(), kDisplayConditionProperty, project());
    m_RelationPopUp->setParentID(oid(), kCompareOperatorProperty, project());
    m_ElsePopUp->setParentID(oid(), kOtherwiseGoToProperty, project());
    m_LParamPopUp->refreshButton();
    DVDPreConditionInterface conditions(*project());
    const bool enabled = conditions.isPreConditionEnabled(oid());
    m_DisplayConditionCheckBox->setChecked(enabled);
    for (QWidget* control : std::initializer_list<QWidget*>{m_LParamPopUp, m_RelationPopUp, m_ElsePopUp, m_ElseText, m_RParamText})
        control->setEnabled(enabled);
    if (!enabled) {
        m_RParamTabView->setCurrentIndex(0);
        m_RParamPopUp->setEnabled(false);
        m_refreshing = was;
        return;
    }
    const uint64_t left = conditions.getPreCondition(oid());
    if (left <= 4 || (left >= 8 && left <= 10)) {
        m_RParamTabView->setCurrentIndex(0);
        m_RParamPopUp->setEnabled(true);
        m_RParamText->setEnabled(false);
        m_RParamPopUp->setParentID(oid(), conditions.getPreConditionPropertyNumber(oid()), project());
        m_RParamPopUp->refreshButton();
    } else if (left == kAspectRatioCondition) {
        // Only "is 16:9" can be asked of the aspect ratio.
        m_RParamText->setEnabled(false);
        m_RParamText->setFormatter(nullptr);
        m_RParamText->setText(QStringLiteral("16:9"));
        if (conditions.getPreConditionCompareOperator(oid()) != 1)
            VEZIInspectorUndoStep(project(), trackPaneText("DisplayConditionUndo"),
                                  [&] { conditions.setPreConditionCompareOperator(oid(), 1); });
        m_RelationPopUp->refreshButton();
        m_RelationPopUp->setEnabled(false);
        m_RParamPopUp->setEnabled(false);
        m_RParamTabView->setCurrentIndex(1);
    } else {
        const bool played = left == kLastTrackCondition || left == kLastChapterCondition;
        const DVDStandard* standard = DVDDiskInterface(*project()).getDVDStandard();
        const qint64 maximum = played ? qint64(standard ? standard->maxTrackStorySlideshowCount() : 99) : 65535;
        m_RParamText->setFormatter(std::make_unique<VEZIInspectorIntegerFormatter>(played ? 1 : 0, maximum));
        m_RParamPopUp->setEnabled(false);
        m_RParamText->setEnabled(true);
        m_RParamTabView->setCurrentIndex(1);
        refreshRParamText();
    }
    m_refreshing = was;
}

void VEZIInspectorDisplayConditionModule::refreshRParamText()
{
    if (!oid() || !project() || !m_RParamText)
        return;
    const bool was = std::exchange(m_refreshing, true);
    trackPaneShowText(m_RParamText, QString::number(qlonglong(DVDPreConditionInterface(*project()).getPreConditionRightValue(oid()))));
    m_refreshing = was;
}

void VEZIInspectorDisplayConditionModule::setRParamText()
{
    if (!oid() || !project())
        return;
    // Text the formatter refuses (outside the operand's range) is not stored.
    auto* formatter = dynamic_cast<VEZIInspectorIntegerFormatter*>(m_RParamText->formatter());
    QVariant value;
    if (!formatter || !formatter->getObjectValue(&value, m_RParamText->text(), nullptr)) {
        Glaze::beep();
        refreshRParamText();
        return;
    }
    DVDPreConditionInterface conditions(*project());
    const DVDOID condition = conditions.getPreConditionID(oid());
    const uint64_t right = uint64_t(int64_t(int32_t(value.toLongLong())));
    VEZIInspectorUndoStep(project(), trackPaneText("DisplayConditionUndo"),
                          [&] { conditions.setPreConditionRightValue(condition, right); });
    refreshRParamText();
}

void VEZIInspectorDisplayConditionModule::setDisplayConditionState()
{
    if (!oid() || !project())
        return;
    const bool on = m_DisplayConditionCheckBox->isChecked();
    VEZIInspectorUndoStep(project(), trackPaneText("DisplayConditionUndo"),
                          [&] { DVDPreConditionInterface(*project()).setPreConditionEnabled(oid(), on); });
    refreshDisplayCondition();
}

// ==== Track "General" ====

VEZIInspectorTrackViewModule1::VEZIInspectorTrackViewModule1() : m_look(*this, trackPaneText("TrackChangeUndo")) {}

VEZIInspectorTrackViewModule1::~VEZIInspectorTrackViewModule1()
{
    m_diskObservation.clear();
}

QString VEZIInspectorTrackViewModule1::getLabel() const
{
    return trackPaneText("General");
}

QWidget* VEZIInspectorTrackViewModule1::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorTrackViewModule1"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);
    outer->addWidget(makeDisplayConditionControls(view));
    m_ApplyToStoriesCheckbox = trackPaneCheckBox(view, "ApplyToStories", "m_ApplyToStoriesCheckbox");
    outer->addWidget(m_ApplyToStoriesCheckbox);
    outer->addWidget(makeWaitControls(view));

    auto* playback = new QGroupBox(trackPaneText("TrackPlaybackBox"), view);
    auto* form = new QFormLayout(playback);
    m_PrescriptPopUp = trackPanePopUp(playback, form, "PrescriptLabel", "m_PrescriptPopUp");
    m_look.addResolutionRows(playback, form);
    outer->addWidget(playback);

    auto* keys = new QGroupBox(trackPaneText("RemoteKeysBox"), view);
    auto* keysForm = new QFormLayout(keys);
    m_RCMenuPopUp = trackPanePopUp(keys, keysForm, "MenuKeyLabel", "m_RCMenuPopUp");
    m_RCTrackPopUp = trackPanePopUp(keys, keysForm, "AngleKeyLabel", "m_RCTrackPopUp");
    m_RCChapterPopUp = trackPanePopUp(keys, keysForm, "ChapterKeyLabel", "m_RCChapterPopUp");
    m_RCAudioPopUp = trackPanePopUp(keys, keysForm, "AudioKeyLabel", "m_RCAudioPopUp");
    m_RCSubtitlePopUp = trackPanePopUp(keys, keysForm, "SubtitleKeyLabel", "m_RCSubtitlePopUp");
    outer->addWidget(keys);

    outer->addWidget(m_look.makeWebLinkBox(view));
    outer->addStretch(1);

    const auto onClick = [&](QAbstractButton* button, void (VEZIInspectorTrackViewModule1::*action)()) {
        QObject::connect(button, &QAbstractButton::clicked, view, [this, action] {
            if (!m_refreshing)
                (this->*action)();
        });
    };
    onClick(m_ApplyToStoriesCheckbox, &VEZIInspectorTrackViewModule1::setApplyToStories);
    view->resize(340, 760);
    return scrollingView(view);
}

void VEZIInspectorTrackViewModule1::bindPopUps()
{
    if (!oid() || !project() || !m_PrescriptPopUp)
        return;
    const std::pair<DVDPopupButton*, uint32_t> bindings[] = {{m_PrescriptPopUp, kPreScriptProperty}, {m_RCMenuPopUp, kTrackMenuKeyProperty},
                                                             {m_RCTrackPopUp, kAngleKeyProperty},   {m_RCChapterPopUp, kChapterKeyProperty},
                                                             {m_RCAudioPopUp, kAudioKeyProperty},   {m_RCSubtitlePopUp, kSubtitleKeyProperty}};
    for (const auto& [popUp, property] : bindings)
        popUp->setParentID(oid(), property, project());
}

void VEZIInspectorTrackViewModule1::viewDidLoad()
{
    VEZIInspectorDisplayConditionModule::viewDidLoad();
    if (oid() && project()) {
        bindPopUps();
        m_look.rebuildResolutionPopup();
        refreshAllControls();
    }
}

void VEZIInspectorTrackViewModule1::setOID(DVDOID newOID)
{
    const bool changed = newOID && newOID != oid();
    if (newOID != oid())
        m_diskObservation.clear();
    if (changed && project())
        m_diskObservation.observe(project(), this, kTrackPanePropertyChanged, DVDDiskInterface(*project()).getDiskID(),
                                  [this](const Platform::Notification& note) { handleDiskChanged(note); });
    VEZIInspectorDisplayConditionModule::setOID(newOID);
    if (changed && isViewLoaded()) {
        bindPopUps();
        m_look.rebuildResolutionPopup();
    }
}

void VEZIInspectorTrackViewModule1::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    refreshWaitAfterPlayback();
    refreshDisplayCondition();
    _adjustControlsForStandardVersion();
    refreshLintrelState();
    refreshPopUpButtons();
    refreshApplyToStories();
}

void VEZIInspectorTrackViewModule1::refreshDisplayCondition()
{
    VEZIInspectorDisplayConditionModule::refreshDisplayCondition();
    refreshApplyToStories();
}

void VEZIInspectorTrackViewModule1::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorDisplayConditionModule::handleOIDChanged(note);
    if (!oid() || !isViewLoaded())
        return;
    switch (trackPaneProperty(note)) {
    case kDisplayModeProperty:
    case kMenuDisplayModeProperty:
    case kTrackMenuKeyProperty:
    case kPreScriptProperty: refreshPopUpButtons(); break;
    case kAccessURLProperty:
    case kAccessNameProperty:
    case kAccessEnabledProperty: refreshLintrelState(); break;
    case kResolutionProperty: _refreshResolution(); break;
    default: break;
    }
}

void VEZIInspectorTrackViewModule1::handleDiskChanged(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded() || trackPaneProperty(note) != kDVDStandardVersionProperty)
        return;
    _adjustControlsForStandardVersion();
    m_look.rebuildResolutionPopup();
    _refreshResolution();
}

void VEZIInspectorTrackViewModule1::_adjustControlsForStandardVersion()
{
    m_look.adjustControlsForStandardVersion();
}

bool VEZIInspectorTrackViewModule1::_isResolutionMenuItemValid(int index) const
{
    return m_look.isResolutionMenuItemValid(index);
}

void VEZIInspectorTrackViewModule1::_updateResolutionSelectorItems()
{
    m_look.updateResolutionSelectorItems();
}

void VEZIInspectorTrackViewModule1::_refreshResolution()
{
    m_look.refreshResolution();
}

void VEZIInspectorTrackViewModule1::_refreshDisplayModePopup()
{
    m_look.refreshDisplayModePopup();
}

void VEZIInspectorTrackViewModule1::refreshPopUpButtons()
{
    if (!oid() || !project() || !m_PrescriptPopUp)
        return;
    m_PrescriptPopUp->refreshButton();
    m_RCMenuPopUp->refreshButton();
    m_RCTrackPopUp->setParentID(oid(), kAngleKeyProperty, project());
    m_RCChapterPopUp->setParentID(oid(), kChapterKeyProperty, project());
    m_RCAudioPopUp->setParentID(oid(), kAudioKeyProperty, project());
    m_RCSubtitlePopUp->setParentID(oid(), kSubtitleKeyProperty, project());
    _refreshResolution();
}

void VEZIInspectorTrackViewModule1::refreshLintrelState()
{
    m_look.refreshLintrelState();
}

void VEZIInspectorTrackViewModule1::refreshLintrelName()
{
    m_look.refreshLintrelName();
}

void VEZIInspectorTrackViewModule1::refreshLintrelURL()
{
    m_look.refreshLintrelURL();
}

void VEZIInspectorTrackViewModule1::refreshApplyToStories()
{
    if (!oid() || !project() || !m_ApplyToStoriesCheckbox)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_ApplyToStoriesCheckbox->setEnabled(DVDPreConditionInterface(*project()).isPreConditionEnabled(oid()));
    m_ApplyToStoriesCheckbox->setChecked(DVDTrackInterface(*project()).isTrackPreConditionAppliedToStories(oid()));
    m_refreshing = was;
}

void VEZIInspectorTrackViewModule1::setLintrelState()
{
    m_look.setLintrelState();
}

void VEZIInspectorTrackViewModule1::setLintrelName()
{
    m_look.setLintrelName();
}

void VEZIInspectorTrackViewModule1::setLintrelURL()
{
    m_look.setLintrelURL();
}

void VEZIInspectorTrackViewModule1::setApplyToStories()
{
    if (!oid() || !project())
        return;
    const bool on = m_ApplyToStoriesCheckbox->isChecked();
    VEZIInspectorUndoStep(project(), trackPaneText("TrackChangeUndo"),
                          [&] { DVDTrackInterface(*project()).setTrackPreConditionAppliedToStories(oid(), on); });
}

void VEZIInspectorTrackViewModule1::setAspectRatioMode(int index)
{
    m_look.setAspectRatioMode(index);
    refreshPopUpButtons();
}

void VEZIInspectorTrackViewModule1::setResolution(int index)
{
    m_look.setResolution(index);
}

// ==== Resolution, display mode and web link of a track or slideshow ====

void VEZIInspectorTrackLookControls::addResolutionRows(QWidget* parent, QFormLayout* form)
{
    // A clip added to the track since the pane last read it may have fixed its resolution: the
    // items are checked again each time the pop-up opens.
    auto* resolutionPopUp = new VEZIRefillingPopUpButton(parent);
    resolutionPopUp->willPopUp = [this] { updateResolutionSelectorItems(); };
    m_ResolutionPopUp = resolutionPopUp;
    m_ResolutionPopUp->setObjectName(QStringLiteral("m_ResolutionPopUp"));
    m_ResolutionTextField = new QLabel(parent);
    m_ResolutionTextField->setObjectName(QStringLiteral("m_ResolutionTextField"));
    auto* resolutionRow = new QHBoxLayout;
    resolutionRow->addWidget(m_ResolutionPopUp, 1);
    resolutionRow->addWidget(m_ResolutionTextField, 1);
    form->addRow(trackPaneText("ResolutionLabel"), resolutionRow);
    m_AspectRatioPopUp = new QComboBox(parent);
    m_AspectRatioPopUp->setObjectName(QStringLiteral("m_AspectRatioPopUp"));
    form->addRow(trackPaneText("DisplayModeLabel"), m_AspectRatioPopUp);
    QObject::connect(m_ResolutionPopUp, &QComboBox::activated, parent, [this](int index) { setResolution(index); });
    QObject::connect(m_AspectRatioPopUp, &QComboBox::activated, parent, [this](int index) {
        setAspectRatioMode(index);
        refreshResolution();
    });
}

QWidget* VEZIInspectorMakeWebLinkBox(QWidget* parent, VEZIInspectorWebLinkControls& controls, std::function<bool()> quiet,
                                     std::function<void()> onState, std::function<void()> onName, std::function<void()> onURL)
{
    auto* link = new QGroupBox(trackPaneText("WebLinkBox"), parent);
    auto* linkForm = new QFormLayout(link);
    controls.checkbox = trackPaneCheckBox(link, "WebLinkEnabled", "m_LintrelCheckbox");
    linkForm->addRow(QString(), controls.checkbox);
    controls.name = new Glaze::TextField(link);
    controls.name->setObjectName(QStringLiteral("m_LintrelNameText"));
    linkForm->addRow(trackPaneText("WebLinkNameLabel"), controls.name);
    controls.url = new Glaze::TextField(link);
    controls.url->setObjectName(QStringLiteral("m_LintrelURLText"));
    linkForm->addRow(trackPaneText("WebLinkURLLabel"), controls.url);
    QObject::connect(controls.checkbox, &QAbstractButton::clicked, link, [quiet, onState] {
        if (!quiet())
            onState();
    });
    for (const auto& [field, action] : {std::pair{controls.name, onName}, std::pair{controls.url, onURL}})
        QObject::connect(field, &QLineEdit::editingFinished, link, [quiet, field = field, action = action] {
            if (!quiet() && field->isModified())
                action();
        });
    return link;
}

QWidget* VEZIInspectorTrackLookControls::makeWebLinkBox(QWidget* parent)
{
    VEZIInspectorWebLinkControls controls;
    QWidget* link = VEZIInspectorMakeWebLinkBox(
        parent, controls, [this] { return m_refreshing; }, [this] { setLintrelState(); }, [this] { setLintrelName(); },
        [this] { setLintrelURL(); });
    m_LintrelCheckbox = controls.checkbox;
    m_LintrelNameText = controls.name;
    m_LintrelURLText = controls.url;
    return link;
}

void VEZIInspectorTrackLookControls::rebuildResolutionPopup()
{
    if (m_ResolutionPopUp)
        m_pane.rebuildResolutionPopup(m_ResolutionPopUp);
}

void VEZIInspectorTrackLookControls::adjustControlsForStandardVersion()
{
    if (!m_pane.project() || !m_ResolutionPopUp)
        return;
    // A standard-definition disc has one resolution: shown, not chosen.
    const bool sd = DVDDiskInterface(*m_pane.project()).getDVDStandardVersion() == 1;
    m_ResolutionPopUp->setHidden(sd);
    m_ResolutionTextField->setHidden(!sd);
}

bool VEZIInspectorTrackLookControls::isResolutionMenuItemValid(int index) const
{
    if (!m_pane.oid() || !m_pane.project() || !m_ResolutionPopUp)
        return false;
    DVDTrackInterface tracks(*m_pane.project());
    return tracks.canChangeResolutionOfTrack(m_pane.oid(), 0) ||
           m_ResolutionPopUp->itemData(index).toString() == tracks.getTrackResolutionString(m_pane.oid());
}

void VEZIInspectorTrackLookControls::updateResolutionSelectorItems()
{
    auto* model = m_ResolutionPopUp ? qobject_cast<QStandardItemModel*>(m_ResolutionPopUp->model()) : nullptr;
    for (int i = 0; model && i < m_ResolutionPopUp->count(); ++i)
        if (QStandardItem* item = model->item(i))
            item->setEnabled(isResolutionMenuItemValid(i));
}

void VEZIInspectorTrackLookControls::refreshResolution()
{
    if (!m_pane.oid() || !m_pane.project() || !m_ResolutionPopUp)
        return;
    const QString resolution = DVDTrackInterface(*m_pane.project()).getTrackResolutionString(m_pane.oid());
    int index = m_ResolutionPopUp->findData(resolution);
    if (index < 0) {
        rebuildResolutionPopup();
        index = m_ResolutionPopUp->findData(resolution);
    }
    if (index < 0)
        qWarning("the track's resolution is not offered");
    const QSignalBlocker quiet(m_ResolutionPopUp);
    m_ResolutionPopUp->setCurrentIndex(index);
    updateResolutionSelectorItems();
    m_ResolutionTextField->setText(index >= 0 ? m_ResolutionPopUp->itemText(index) : QString());
    refreshDisplayModePopup();
}

void VEZIInspectorTrackLookControls::refreshDisplayModePopup()
{
    if (!m_pane.oid() || !m_pane.project() || !m_AspectRatioPopUp)
        return;
    DVDTrackInterface tracks(*m_pane.project());
    const DVDStandard* standard = DVDDiskInterface(*m_pane.project()).getDVDStandard();
    const QString resolution = tracks.getTrackResolutionString(m_pane.oid());
    const bool can4x3 = !standard || resolution.isEmpty() || standard->canResolutionBe4x3(resolution);
    m_pane.showDisplayModes(m_AspectRatioPopUp, can4x3, tracks.getTrackAspectRatio(m_pane.oid()));
}

void VEZIInspectorTrackLookControls::refreshLintrelState()
{
    if (!m_pane.oid() || !m_pane.project() || !m_LintrelCheckbox)
        return;
    const bool on = DVDTrackInterface(*m_pane.project()).getTrackAccessEnabled(m_pane.oid());
    const bool was = std::exchange(m_refreshing, true);
    m_LintrelCheckbox->setChecked(on);
    m_refreshing = was;
    m_LintrelNameText->setEnabled(on);
    m_LintrelURLText->setEnabled(on);
    refreshLintrelName();
    refreshLintrelURL();
}

void VEZIInspectorTrackLookControls::refreshLintrelName()
{
    if (m_pane.oid() && m_pane.project() && m_LintrelNameText)
        trackPaneShowText(m_LintrelNameText, DVDTrackInterface(*m_pane.project()).getTrackAccessName(m_pane.oid()));
}

void VEZIInspectorTrackLookControls::refreshLintrelURL()
{
    if (m_pane.oid() && m_pane.project() && m_LintrelURLText)
        trackPaneShowText(m_LintrelURLText, DVDTrackInterface(*m_pane.project()).getTrackAccessURL(m_pane.oid()));
}

void VEZIInspectorTrackLookControls::setLintrelState()
{
    VEZIProject* project = m_pane.project();
    if (!m_pane.oid() || !project)
        return;
    const bool on = m_LintrelCheckbox->isChecked();
    DVDDiskInterface disc(*project);
    VEZIInspectorUndoStep(project, m_undoName, [&] {
        DVDTrackInterface(*project).setTrackAccessEnabled(m_pane.oid(), on);
        // A web link needs the disc's text information.
        if (on && !disc.isDiskTextInfo())
            disc.setDiskTextInfo(true);
    });
    refreshLintrelState();
}

void VEZIInspectorTrackLookControls::setLintrelName()
{
    VEZIProject* project = m_pane.project();
    if (!m_pane.oid() || !project)
        return;
    const QString name = m_LintrelNameText->text();
    VEZIInspectorUndoStep(project, m_undoName, [&] { DVDTrackInterface(*project).setTrackAccessName(m_pane.oid(), name); });
}

void VEZIInspectorTrackLookControls::setLintrelURL()
{
    VEZIProject* project = m_pane.project();
    if (!m_pane.oid() || !project)
        return;
    const QString url = m_LintrelURLText->text();
    VEZIInspectorUndoStep(project, m_undoName, [&] { DVDTrackInterface(*project).setTrackAccessURL(m_pane.oid(), url); });
}

void VEZIInspectorTrackLookControls::setAspectRatioMode(int index)
{
    VEZIProject* project = m_pane.project();
    if (!m_pane.oid() || !project || index < 0)
        return;
    const int32_t aspect = int32_t(m_AspectRatioPopUp->itemData(index).toULongLong());
    bool done = true;
    VEZIInspectorUndoStep(project, m_undoName, [&] { done = DVDTrackInterface(*project).setTrackAspectRatio(m_pane.oid(), aspect); });
    if (!done) {
        DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
        if (const DVDErrorPtr error = errors.currentError()) {
            DVDDialogManagerInterface::showError(error->message(), trackPaneTextOf("ErrorChangeTrackAspectRatio", "ErrorMessages"));
            errors.clear();
        }
    }
    // A refused ratio: the pop-up shows the stored one again.
    refreshDisplayModePopup();
}

void VEZIInspectorTrackLookControls::setResolution(int index)
{
    VEZIProject* project = m_pane.project();
    if (!m_pane.oid() || !project || index < 0)
        return;
    const QString resolution = m_ResolutionPopUp->itemData(index).toString();
    if (!isResolutionMenuItemValid(index)) {
        refreshResolution();
        return;
    }
    VEZIInspectorUndoStep(project, m_undoName, [&] { DVDTrackInterface(*project).setTrackResolution(m_pane.oid(), resolution); });
    refreshResolution();
}

// ==== Track "Other" ====

QString VEZIInspectorTrackViewModule3::getLabel() const
{
    return trackPaneText("Other");
}

QWidget* VEZIInspectorTrackViewModule3::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorTrackViewModule3"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);

    auto* captions = new QGroupBox(trackPaneText("Line21Box"), view);
    auto* captionForm = new QFormLayout(captions);
    m_Line21FileTextField = new Glaze::TextField(captions);
    m_Line21FileTextField->setObjectName(QStringLiteral("m_Line21FileTextField"));
    m_Line21FileChooseButton = new QPushButton(trackPaneText("Choose..."), captions);
    m_Line21FileChooseButton->setObjectName(QStringLiteral("m_Line21FileChooseButton"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_Line21FileTextField, 1);
    fileRow->addWidget(m_Line21FileChooseButton);
    captionForm->addRow(trackPaneText("Line21FileLabel"), fileRow);
    m_Field1Switch = trackPaneCheckBox(captions, "Line21Field1", "m_Field1Switch");
    m_Field2Switch = trackPaneCheckBox(captions, "Line21Field2", "m_Field2Switch");
    auto* switches = new QHBoxLayout;
    switches->addWidget(m_Field1Switch);
    switches->addWidget(m_Field2Switch);
    switches->addStretch(1);
    captionForm->addRow(QString(), switches);
    outer->addWidget(captions);

    QGroupBox* hdBox = conditionalHideBox(view);
    auto* hdForm = new QFormLayout(hdBox);
    m_MacrovisionLevelPopUp = trackPanePopUp(hdBox, hdForm, "MacrovisionLabel", "m_MacrovisionLevelPopUp");
    outer->addWidget(hdBox);

    auto* times = new QGroupBox(trackPaneText("TrackTimesBox"), view);
    auto* timeForm = new QFormLayout(times);
    m_AssetTapeStartTime = new DVDTimecodeTextField(times);
    m_AssetTapeStartTime->setObjectName(QStringLiteral("m_AssetTapeStartTime"));
    m_AssetTapeStartTime->setReadOnly(true);
    timeForm->addRow(trackPaneText("TapeStartLabel"), m_AssetTapeStartTime);
    m_TrackOffset = new DVDTimecodeTextField(times);
    m_TrackOffset->setObjectName(QStringLiteral("m_TrackOffset"));
    m_ResetOffsetButton = new QPushButton(trackPaneText("ResetOffset"), times);
    m_ResetOffsetButton->setObjectName(QStringLiteral("resetTrackOffset"));
    auto* offsetRow = new QHBoxLayout;
    offsetRow->addWidget(m_TrackOffset, 1);
    offsetRow->addWidget(m_ResetOffsetButton);
    timeForm->addRow(trackPaneText("TrackOffsetLabel"), offsetRow);
    outer->addWidget(times);
    outer->addStretch(1);

    QObject::connect(m_Field1Switch, &QCheckBox::clicked, view, [this] {
        if (!m_refreshing)
            setField1Switch();
    });
    QObject::connect(m_Field2Switch, &QCheckBox::clicked, view, [this] {
        if (!m_refreshing)
            setField2Switch();
    });
    QObject::connect(m_Line21FileTextField, &QLineEdit::editingFinished, view, [this] {
        if (!m_refreshing && m_Line21FileTextField->isModified())
            setLine21File();
    });
    QObject::connect(m_Line21FileChooseButton, &QPushButton::clicked, view, [this] { chooseLine21File(); });
    QObject::connect(m_TrackOffset, &QLineEdit::editingFinished, view, [this] {
        if (!m_refreshing && m_TrackOffset->isModified())
            setTrackOffset(m_TrackOffset);
    });
    QObject::connect(m_ResetOffsetButton, &QPushButton::clicked, view, [this] { resetTrackOffset(); });
    view->resize(340, 360);
    return view;
}

void VEZIInspectorTrackViewModule3::bindAndHide(DVDOID track)
{
    if (!project() || !m_MacrovisionLevelPopUp)
        return;
    _subviewsBoxesWithTitle(VEZI_CONDITIONAL_HIDE_BOX_TAG, DVDDiskInterface(*project()).getDVDStandardVersion() == 2);
    m_MacrovisionLevelPopUp->setParentID(track, kTrackMacrovisionProperty, project());
}

void VEZIInspectorTrackViewModule3::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    m_TrackOffset->setMinTimecode(0);
    if (oid() && project()) {
        bindAndHide(oid());
        refreshAllControls();
    }
}

void VEZIInspectorTrackViewModule3::setOID(DVDOID newOID)
{
    if (newOID && newOID != oid() && isViewLoaded())
        bindAndHide(newOID);
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

void VEZIInspectorTrackViewModule3::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    refreshLine21File();
    refreshField1Switch();
    refreshField2Switch();
    refreshPopups();
    refreshTimestamps();
}

void VEZIInspectorTrackViewModule3::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded())
        return;
    switch (trackPaneProperty(note)) {
    case kTrackMacrovisionProperty: m_MacrovisionLevelPopUp->refreshButton(); break;
    case kLine21TopProperty: refreshField1Switch(); break;
    case kLine21FileProperty: refreshLine21File(); break;
    case kLine21BottomProperty: refreshField2Switch(); break;
    case kStreamOffsetProperty: refreshTimestamps(); break;
    default: break;
    }
}

void VEZIInspectorTrackViewModule3::refreshLine21File()
{
    if (!oid() || !project() || !m_Line21FileTextField)
        return;
    const QString file = DVDTrackInterface(*project()).getLine21File(oid());
    const bool was = std::exchange(m_refreshing, true);
    trackPaneShowText(m_Line21FileTextField, file);
    m_refreshing = was;
    // The switches belong to captions typed in; a file brings its own.
    m_Field1Switch->setEnabled(file.isEmpty());
    m_Field2Switch->setEnabled(file.isEmpty());
}

void VEZIInspectorTrackViewModule3::refreshField1Switch()
{
    if (!oid() || !project() || !m_Field1Switch)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_Field1Switch->setChecked(DVDTrackInterface(*project()).getLine21TopFieldSwitch(oid()));
    m_refreshing = was;
}

void VEZIInspectorTrackViewModule3::refreshField2Switch()
{
    if (!oid() || !project() || !m_Field2Switch)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_Field2Switch->setChecked(DVDTrackInterface(*project()).getLine21BottomFieldSwitch(oid()));
    m_refreshing = was;
}

void VEZIInspectorTrackViewModule3::refreshPopups()
{
    if (!oid() || !project() || !m_MacrovisionLevelPopUp)
        return;
    DVDTrackInterface tracks(*project());
    const DVDOID track = oid();
    VEZIInspectorShowMacrovisionLevel(m_MacrovisionLevelPopUp, *project(), track, kTrackMacrovisionProperty,
        tracks.getTrackMacrovisionLevel(track), [&](int32_t level) { tracks.setTrackMacrovisionLevel(track, level); });
}

void VEZIInspectorTrackViewModule3::refreshTimestamps()
{
    if (!oid() || !project() || !m_TrackOffset)
        return;
    DVDTrackInterface tracks(*project());
    const int32_t format = tracks.getTrackTimeCodeFormat(oid());
    const bool was = std::exchange(m_refreshing, true);
    for (DVDTimecodeTextField* field : {m_AssetTapeStartTime, m_TrackOffset})
        field->setTimecodeFormat(format);
    m_AssetTapeStartTime->setFromSCR(tracks.getTrackTapeOffsetSCR(oid()));
    m_TrackOffset->setFromSCR(tracks.getTrackOffset(oid()));
    m_TrackOffset->setModified(false);
    m_refreshing = was;
}

void VEZIInspectorTrackViewModule3::setField1Switch()
{
    if (!oid() || !project())
        return;
    const bool on = m_Field1Switch->isChecked();
    VEZIInspectorUndoStep(project(), trackPaneText("TrackChangeUndo"), [&] { DVDTrackInterface(*project()).setLine21TopFieldSwitch(oid(), on); });
}

void VEZIInspectorTrackViewModule3::setField2Switch()
{
    if (!oid() || !project())
        return;
    const bool on = m_Field2Switch->isChecked();
    VEZIInspectorUndoStep(project(), trackPaneText("TrackChangeUndo"), [&] { DVDTrackInterface(*project()).setLine21BottomFieldSwitch(oid(), on); });
}

void VEZIInspectorTrackViewModule3::setLine21File()
{
    if (!oid() || !project())
        return;
    const QString file = m_Line21FileTextField->text();
    VEZIInspectorUndoStep(project(), trackPaneText("TrackChangeUndo"), [&] { DVDTrackInterface(*project()).setLine21File(oid(), file); });
}

void VEZIInspectorTrackViewModule3::chooseLine21File()
{
    if (!oid() || !project())
        return;
    VEZIUserPreferences preferences;
    VEZIFilePanel panel;
    panel.kind = VEZIFilePanel::kOpen;
    panel.title = trackPaneText("Line21Key");
    panel.prompt = trackPaneTextOf("Choose", "AppGeneral");
    panel.directory = preferences.getDefaultCCFileImportFolder();
    panel.types = {QStringLiteral("scc"), QStringLiteral("SCC"), QStringLiteral("cc"), QStringLiteral("CC")};
    const VEZIFilePanelResult result = VEZIShellPanels::shared().runFilePanel(panel);
    // The folder is remembered also when the author cancels.
    preferences.setDefaultCCFileImportFolder(result.directory);
    if (result.paths.isEmpty())
        return;
    const QString file = result.paths.first();
    VEZIInspectorUndoStep(project(), trackPaneText("TrackChangeUndo"), [&] { DVDTrackInterface(*project()).setLine21File(oid(), file); });
}

void VEZIInspectorTrackViewModule3::setTrackOffset(QObject* sender)
{
    auto* field = dynamic_cast<DVDTimecodeTextField*>(sender);
    if (!field) {
        qWarning("the track offset comes from a timecode field");
        return;
    }
    if (!oid() || !project())
        return;
    field->validateEditing();
    const uint64_t offset = field->scrTime();
    VEZIInspectorUndoStep(project(), trackPaneText("TrackChangeUndo"), [&] { DVDTrackInterface(*project()).setTrackOffset(oid(), offset); });
    refreshTimestamps();
}

void VEZIInspectorTrackViewModule3::resetTrackOffset()
{
    if (!oid() || !project())
        return;
    VEZIInspectorUndoStep(project(), trackPaneText("TrackChangeUndo"), [&] { DVDTrackInterface(*project()).setTrackOffset(oid(), 0); });
    refreshTimestamps();
}

void VEZIRegisterInspectorTrackPaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorTrackViewModule1"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorTrackViewModule1; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorTrackViewModule3"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorTrackViewModule3; });
}
