#include "InfoPanes/VEZIInfoPaneProjectViewModules.h"
#include "InfoPanes/VEZIInfoPanePropertyNumbers.h"

#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/QAVStringFormatter.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPanePaneObservations.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Utilities/QAVAdditions.h"
#include "Utilities/VEZIInfoPaneUtilities.h"
#include "VEZIShellPanels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kMenuAspectRatioPanScanProperty = 61;
constexpr uint32_t kSetAudioStreamToProperty = 120;
constexpr uint32_t kSetSubtitleStreamToProperty = 121;
constexpr uint32_t kSetAngleToProperty = 122;
constexpr uint32_t kTitleProperty = 141;
constexpr uint32_t kReturnProperty = 371;
constexpr uint32_t kDVDLayoutProperty = 372;
constexpr uint32_t kAllowUnicodeProperty = 377;
constexpr uint32_t kDVDROMContentPathProperty = 469;

constexpr int kStandardDefinitionTag = 0;
constexpr int kHDDVDTag = 1;
constexpr int kNTSCTag = 1;
constexpr int kPALTag = 0;

QString projectPaneText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("InfoPanes"));
}

DVDPopupButton* projectPanePopUp(QWidget* parent, QFormLayout* form, const char* labelKey, const char* name)
{
    auto* popUp = new DVDPopupButton(parent);
    popUp->setObjectName(QString::fromLatin1(name));
    form->addRow(projectPaneText(labelKey), popUp);
    return popUp;
}

// Two radio cells in a row, each with its tag.
QButtonGroup* projectPaneMatrix(QWidget* parent, QFormLayout* form, const char* labelKey, const char* name,
                                std::initializer_list<std::pair<const char*, int>> cells)
{
    auto* matrix = new QButtonGroup(parent);
    matrix->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout;
    for (const auto& [key, tag] : cells) {
        auto* cell = new QRadioButton(projectPaneText(key), parent);
        cell->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(name)).arg(tag));
        matrix->addButton(cell, tag);
        row->addWidget(cell);
    }
    row->addStretch(1);
    form->addRow(projectPaneText(labelKey), row);
    return matrix;
}

void projectPaneShowError(const char* titleKey)
{
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    if (const DVDErrorPtr error = errors.currentError())
        DVDDialogManagerInterface::showError(error->message(), projectPaneText(titleKey));
    errors.clear();
}

} // namespace

// ==== Disc pane ====

QString VEZIInspectorProjectViewModule::getLabel() const
{
    return projectPaneText("General");
}

QWidget* VEZIInspectorProjectViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorProjectViewModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);

    auto* standards = new QGroupBox(projectPaneText("DiscStandardsBox"), view);
    m_DVDStandardBox = standards;
    auto* standardsForm = new QFormLayout(standards);
    m_DVDStandardMatrix = projectPaneMatrix(standards, standardsForm, "DVDStandardLabel", "m_DVDStandardMatrix",
                                            {{"StandardDefinition", kStandardDefinitionTag}, {"HDDVD", kHDDVDTag}});
    m_VideoStandardMatrix = projectPaneMatrix(standards, standardsForm, "VideoStandardLabel", "m_VideoStandardMatrix",
                                              {{"NTSC", kNTSCTag}, {"PAL", kPALTag}});
    outer->addWidget(standards);

    auto* firstPlay = new QGroupBox(projectPaneText("StartupStreamsBox"), view);
    auto* firstForm = new QFormLayout(firstPlay);
    m_InitialAudioPopUp = projectPanePopUp(firstPlay, firstForm, "AudioKeyLabel", "m_InitialAudioPopUp");
    m_InitialSubtitlePopUp = new DVDPopupButton(firstPlay);
    m_InitialSubtitlePopUp->setObjectName(QStringLiteral("m_InitialSubtitlePopUp"));
    m_InitialSubtitleCheckBox = new QCheckBox(projectPaneText("SubtitleOnLabel"), firstPlay);
    m_InitialSubtitleCheckBox->setObjectName(QStringLiteral("m_InitialSubtitleCheckBox"));
    auto* subtitleRow = new QHBoxLayout;
    subtitleRow->addWidget(m_InitialSubtitlePopUp, 1);
    subtitleRow->addWidget(m_InitialSubtitleCheckBox);
    firstForm->addRow(projectPaneText("SubtitleKeyLabel"), subtitleRow);
    m_InitialAnglePopUp = projectPanePopUp(firstPlay, firstForm, "AngleKeyLabel", "m_InitialAnglePopUp");
    outer->addWidget(firstPlay);

    auto* keys = new QGroupBox(projectPaneText("RemoteKeysBox"), view);
    auto* keysForm = new QFormLayout(keys);
    m_TitlePopUp = projectPanePopUp(keys, keysForm, "TitleKeyLabel", "m_TitlePopUp");
    m_MenuPopUp = projectPanePopUp(keys, keysForm, "MenuKeyLabel", "m_MenuPopUp");
    m_ReturnPopUp = projectPanePopUp(keys, keysForm, "ReturnKeyLabel", "m_ReturnPopUp");
    m_16x9MenuDisplayPopUp = projectPanePopUp(keys, keysForm, "WideMenuDisplayLabel", "m_16x9MenuDisplayPopUp");
    // The choice reaches no part of the disc: the information files state each 16:9 menu's own display
    // mode (letterbox, pan & scan or either on a 4:3 screen), and the simulator shows that.
    m_16x9MenuDisplayNote = new QLabel(projectPaneText("WideMenuDisplayNote"), keys);
    m_16x9MenuDisplayNote->setObjectName(QStringLiteral("m_16x9MenuDisplayNote"));
    m_16x9MenuDisplayNote->setWordWrap(true);
    m_16x9MenuDisplayPopUp->setToolTip(m_16x9MenuDisplayNote->text());
    keysForm->addRow(m_16x9MenuDisplayNote);
    outer->addWidget(keys);

    auto* rom = new QGroupBox(projectPaneText("DVDROMBox"), view);
    auto* romForm = new QFormLayout(rom);
    m_DVDROMContentCheckbox = new QCheckBox(projectPaneText("DVDROMContent"), rom);
    m_DVDROMContentCheckbox->setObjectName(QStringLiteral("m_DVDROMContentCheckbox"));
    m_AllowUnicodeButton = new QCheckBox(projectPaneText("AllowUnicode"), rom);
    m_AllowUnicodeButton->setObjectName(QStringLiteral("m_AllowUnicodeButton"));
    auto* romChecks = new QHBoxLayout;
    romChecks->addWidget(m_DVDROMContentCheckbox);
    romChecks->addWidget(m_AllowUnicodeButton);
    romChecks->addStretch(1);
    romForm->addRow(romChecks);
    m_DVDROMContentPathTextField = new Glaze::TextField(rom);
    m_DVDROMContentPathTextField->setObjectName(QStringLiteral("m_DVDROMContentPathTextField"));
    m_ChooseDVDROMPathButton = new QPushButton(projectPaneText("Choose..."), rom);
    m_ChooseDVDROMPathButton->setObjectName(QStringLiteral("m_ChooseDVDROMPathButton"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_DVDROMContentPathTextField, 1);
    pathRow->addWidget(m_ChooseDVDROMPathButton);
    romForm->addRow(projectPaneText("DVDROMFolderLabel"), pathRow);
    m_DVDROMContentSizeTextField = new QLabel(rom);
    m_DVDROMContentSizeTextField->setObjectName(QStringLiteral("m_DVDROMContentSizeTextField"));
    romForm->addRow(projectPaneText("DVDROMSizeLabel"), m_DVDROMContentSizeTextField);
    outer->addWidget(rom);
    outer->addStretch(1);

    QObject::connect(m_DVDStandardMatrix, &QButtonGroup::idClicked, view, [this](int tag) {
        if (!m_refreshing)
            setDVDStandard(tag);
    });
    QObject::connect(m_VideoStandardMatrix, &QButtonGroup::idClicked, view, [this](int tag) {
        if (!m_refreshing)
            setVideoStandard(tag);
    });
    const auto onClick = [&](QAbstractButton* button, void (VEZIInspectorProjectViewModule::*action)()) {
        QObject::connect(button, &QAbstractButton::clicked, view, [this, action] {
            if (!m_refreshing)
                (this->*action)();
        });
    };
    onClick(m_InitialSubtitleCheckBox, &VEZIInspectorProjectViewModule::setSubtitleStreamState);
    onClick(m_DVDROMContentCheckbox, &VEZIInspectorProjectViewModule::setDVDROMLayout);
    onClick(m_AllowUnicodeButton, &VEZIInspectorProjectViewModule::setAllowUnicode);
    onClick(m_ChooseDVDROMPathButton, &VEZIInspectorProjectViewModule::chooseDVDROMContentPath);
    QObject::connect(m_DVDROMContentPathTextField, &QLineEdit::editingFinished, view, [this] {
        if (!m_refreshing && m_DVDROMContentPathTextField->isModified())
            setDVDROMContentPath();
    });
    view->resize(340, 560);
    return scrollingView(view);
}

void VEZIInspectorProjectViewModule::bindPopUps()
{
    if (!oid() || !project() || !m_TitlePopUp)
        return;
    m_boundOID = oid();
    const std::pair<DVDPopupButton*, uint32_t> bindings[] = {
        {m_16x9MenuDisplayPopUp, kMenuAspectRatioPanScanProperty}, {m_InitialAudioPopUp, kSetAudioStreamToProperty},
        {m_InitialSubtitlePopUp, kSetSubtitleStreamToProperty},   {m_InitialAnglePopUp, kSetAngleToProperty},
        {m_TitlePopUp, kTitleProperty},                           {m_MenuPopUp, kMenuProperty},
        {m_ReturnPopUp, kReturnProperty}};
    for (const auto& [popUp, property] : bindings) {
        popUp->setUndoName(projectPaneText("DiscChangeUndo"));
        popUp->setParentID(oid(), property, project());
    }
}

void VEZIInspectorProjectViewModule::setOID(DVDOID newOID)
{
    const bool changed = newOID && newOID != oid();
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    if (changed && isViewLoaded())
        bindPopUps();
}

void VEZIInspectorProjectViewModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid() && project()) {
        bindPopUps();
        refreshAllControls();
    }
}

void VEZIInspectorProjectViewModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    if (m_boundOID != oid())
        bindPopUps();
    refreshStreamsSelections();
    refreshDVDStandard();
    refreshVideoStandard();
    refreshSubtitleStreamState();
    refreshDVDROMContentPath();
    refreshDVDLayout();
    refreshAllowUnicode();
}

void VEZIInspectorProjectViewModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded())
        return;
    switch (uint32_t(DVDMessageHelper::getPropertyNameNrInNotification(note))) {
    case kSetSubtitleStreamToProperty:
    case kSetSubtitleProperty: refreshSubtitleStreamState(); break;
    case kSizeProperty: refreshStreamsSelections(); break;
    case kVideoStandardProperty: refreshVideoStandard(); break;
    case kDVDLayoutProperty: refreshDVDLayout(); break;
    case kAllowUnicodeProperty: refreshAllowUnicode(); break;
    case kDVDROMContentPathProperty: refreshDVDROMContentPath(); break;
    case kDVDStandardVersionProperty: refreshDVDStandard(); break;
    default: break;
    }
}

// ---- Refreshes ----

void VEZIInspectorProjectViewModule::refreshStreamsSelections()
{
    for (DVDPopupButton* popUp : {m_InitialAudioPopUp, m_InitialAnglePopUp, m_InitialSubtitlePopUp})
        if (popUp)
            popUp->refreshButton();
}

void VEZIInspectorProjectViewModule::refreshDVDStandard()
{
    if (!project() || !m_DVDStandardMatrix)
        return;
    const int32_t version = DVDDiskInterface(*project()).getDVDStandardVersion();
    const bool was = std::exchange(m_refreshing, true);
    for (QAbstractButton* cell : m_DVDStandardMatrix->buttons())
        cell->setEnabled(true);
    if (version == 1) {
        m_DVDStandardMatrix->button(kStandardDefinitionTag)->setChecked(true);
    } else if (version == 2) {
        // An HD DVD project cannot go back.
        m_DVDStandardMatrix->button(kHDDVDTag)->setChecked(true);
        for (QAbstractButton* cell : m_DVDStandardMatrix->buttons())
            cell->setEnabled(false);
    }
    m_refreshing = was;
}

void VEZIInspectorProjectViewModule::refreshVideoStandard()
{
    if (!project() || !m_VideoStandardMatrix)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_VideoStandardMatrix->button(DVDDiskInterface(*project()).isNTSC() ? kNTSCTag : kPALTag)->setChecked(true);
    m_refreshing = was;
}

void VEZIInspectorProjectViewModule::refreshSubtitleStreamState()
{
    DVDDisk* disc = project() ? DVDDiskInterface(*project()).diskObj() : nullptr;
    if (!disc || !m_InitialSubtitleCheckBox)
        return;
    const bool hasStream = disc->getSetSubtitleStreamTo() != 0;
    m_InitialSubtitleCheckBox->setEnabled(hasStream);
    if (hasStream) {
        const bool was = std::exchange(m_refreshing, true);
        m_InitialSubtitleCheckBox->setChecked(disc->getSetSubtitleOnOff());
        m_refreshing = was;
    }
}

void VEZIInspectorProjectViewModule::refreshDVDROMContentPath()
{
    if (!project() || !m_DVDROMContentPathTextField)
        return;
    const QString folder = DVDDiskInterface(*project()).getDVDROMContentPath();
    const bool was = std::exchange(m_refreshing, true);
    m_DVDROMContentPathTextField->setText(folder);
    m_DVDROMContentPathTextField->setModified(false);
    m_refreshing = was;
    QPalette palette = m_DVDROMContentPathTextField->palette();
    const QFileInfo info(folder);
    palette.setColor(QPalette::Text, info.exists() && info.isDir() ? QColor(Qt::black) : QAVAdditions::invalidTextColor());
    m_DVDROMContentPathTextField->setPalette(palette);
    refreshDVDROMContentSize();
}

QString VEZIInspectorProjectViewModule::sizeText(uint64_t estimatedOnDisc, uint64_t bytes)
{
    return QStringLiteral("%1 (%2 %3)")
        .arg(VEZIInspectorUtilities::formatSize(estimatedOnDisc), VEZIInspectorUtilities::formatByteCount(bytes),
             projectPaneText("bytes"));
}

void VEZIInspectorProjectViewModule::refreshDVDROMContentSize()
{
    if (!project() || !m_DVDROMContentSizeTextField)
        return;
    DVDDiskInterface disc(*project());
    m_DVDROMContentSizeTextField->setText(sizeText(disc.getDVDROMContentEstimatedSizeOnDisk(), disc.getDVDROMContentSize()));
}

void VEZIInspectorProjectViewModule::refreshDVDLayout()
{
    if (!project() || !m_DVDROMContentCheckbox)
        return;
    const bool rom = DVDDiskInterface(*project()).getDiskDVDLayout() == 1;
    const bool was = std::exchange(m_refreshing, true);
    m_DVDROMContentCheckbox->setChecked(rom);
    m_refreshing = was;
    for (QWidget* control : std::initializer_list<QWidget*>{m_ChooseDVDROMPathButton, m_AllowUnicodeButton,
                                                            m_DVDROMContentPathTextField, m_DVDROMContentSizeTextField})
        control->setEnabled(rom);
}

void VEZIInspectorProjectViewModule::refreshAllowUnicode()
{
    if (!project() || !m_AllowUnicodeButton)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_AllowUnicodeButton->setChecked(DVDDiskInterface(*project()).isDiskUnicodeEnabled());
    m_refreshing = was;
}

// ---- Actions ----

void VEZIInspectorProjectViewModule::rereadLater(void (VEZIInspectorProjectViewModule::*reread)())
{
    if (isViewLoaded())
        Platform::EndOfTurnQueue::instance().perform([this, reread] { (this->*reread)(); }, kRereadOrder, this);
}

void VEZIInspectorProjectViewModule::setDVDStandard(int tag)
{
    if (!oid() || !project())
        return;
    if (tag == kHDDVDTag) {
        const VEZIAlert alert{projectPaneText("CannotSwitchBack"), projectPaneText("UnableToSwitchBackToSD"),
                              {projectPaneText("OKKey"), projectPaneText("CancelKey")}};
        if (VEZIShellPanels::shared().runAlert(alert) != 0) {
            rereadLater(&VEZIInspectorProjectViewModule::refreshDVDStandard);
            return;
        }
    }
    bool done = false;
    VEZIInspectorUndoStep(project(), projectPaneText("DVDStandardUndo"),
                          [&] { done = DVDDiskInterface(*project()).setDVDStandardVersion(tag == kHDDVDTag ? 2 : 1); });
    if (!done && DVDErrorContext::currentErrorContext().currentError()) {
        projectPaneShowError("VideoStandardSwitchFailed");
        rereadLater(&VEZIInspectorProjectViewModule::refreshDVDStandard);
    }
}

void VEZIInspectorProjectViewModule::setVideoStandard(int tag)
{
    if (!oid() || !project())
        return;
    bool done = false;
    VEZIInspectorUndoStep(project(), projectPaneText("VideoStandardUndo"),
                          [&] { done = DVDDiskInterface(*project()).setNTSC(tag != kPALTag ? 1 : 0); });
    if (!done && DVDErrorContext::currentErrorContext().currentError()) {
        projectPaneShowError("Can't Change Video StandardKey");
        rereadLater(&VEZIInspectorProjectViewModule::refreshVideoStandard);
    }
}

void VEZIInspectorProjectViewModule::setSubtitleStreamState()
{
    DVDDisk* disc = oid() && project() ? DVDDiskInterface(*project()).diskObj() : nullptr;
    if (!disc)
        return;
    const bool on = m_InitialSubtitleCheckBox->isChecked();
    VEZIInspectorUndoStep(project(), projectPaneText("DiscChangeUndo"), [&] { disc->setSetSubtitleOnOffWithValue(on); });
}

void VEZIInspectorProjectViewModule::chooseDVDROMContentPath()
{
    if (!oid() || !project())
        return;
    VEZIFilePanel panel;
    panel.kind = VEZIFilePanel::kFolder;
    panel.title = projectPaneText("DVDROMFolder");
    panel.prompt = projectPaneText("Choose");
    panel.directory = m_DVDROMContentPathTextField->text();
    const VEZIFilePanelResult result = VEZIShellPanels::shared().runFilePanel(panel);
    if (result.paths.isEmpty())
        return;
    const QString folder = result.paths.first();
    VEZIInspectorUndoStep(project(), projectPaneText("DiscChangeUndo"), [&] { DVDDiskInterface(*project()).setDVDROMContentPath(folder); });
    refreshDVDROMContentPath();
}

void VEZIInspectorProjectViewModule::setDVDROMContentPath()
{
    if (!oid() || !project())
        return;
    const QString folder = m_DVDROMContentPathTextField->text();
    VEZIInspectorUndoStep(project(), projectPaneText("DiscChangeUndo"), [&] { DVDDiskInterface(*project()).setDVDROMContentPath(folder); });
    refreshDVDROMContentPath();
}

void VEZIInspectorProjectViewModule::setDVDROMLayout()
{
    if (!oid() || !project())
        return;
    const bool on = m_DVDROMContentCheckbox->isChecked();
    VEZIInspectorUndoStep(project(), projectPaneText("DiscChangeUndo"), [&] { DVDDiskInterface(*project()).setDiskDVDLayout(on ? 1 : 0); });
}

void VEZIInspectorProjectViewModule::setAllowUnicode()
{
    if (!oid() || !project())
        return;
    const bool on = m_AllowUnicodeButton->isChecked();
    VEZIInspectorUndoStep(project(), projectPaneText("DiscChangeUndo"), [&] { DVDDiskInterface(*project()).setDiskUnicodeEnabled(on); });
}

// ==== Language pane ====

QString VEZIInspectorLanguageViewModule::getLabel() const
{
    return projectPaneText("General");
}

QWidget* VEZIInspectorLanguageViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorLanguageViewModule"));
    auto* form = new QFormLayout(view);
    m_LanguageName = new Glaze::TextField(view);
    m_LanguageName->setObjectName(QStringLiteral("m_LanguageName"));
    auto formatter = std::make_unique<QAVStringFormatter>();
    formatter->setMaxLength(128);
    m_LanguageName->setFormatter(std::move(formatter));
    form->addRow(projectPaneText("LanguageNameLabel"), m_LanguageName);
    m_LanguageCodePopup = new DVDPopupButton(view);
    m_LanguageCodePopup->setObjectName(QStringLiteral("m_LanguageCodePopup"));
    form->addRow(projectPaneText("LanguageCodeLabel"), m_LanguageCodePopup);
    QObject::connect(m_LanguageName, &QLineEdit::editingFinished, view, [this] {
        if (m_LanguageName->isModified())
            setLanguageName();
    });
    view->resize(300, 120);
    return view;
}

void VEZIInspectorLanguageViewModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid())
        refreshAllControls();
}

void VEZIInspectorLanguageViewModule::refreshAllControls()
{
    refreshLanguageName();
    refreshLanguageCodePopup();
}

void VEZIInspectorLanguageViewModule::refreshLanguageName()
{
    if (!oid() || !project() || !m_LanguageName)
        return;
    m_LanguageName->setText(DVDLanguageInterface(*project()).getLanguageName(oid()));
    m_LanguageName->setModified(false);
}

void VEZIInspectorLanguageViewModule::refreshLanguageCodePopup()
{
    if (oid() && project() && m_LanguageCodePopup)
        m_LanguageCodePopup->setParentID(oid(), kLanguageProperty, project());
}

void VEZIInspectorLanguageViewModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    if (oid() && uint32_t(DVDMessageHelper::getPropertyNameNrInNotification(note)) == kNameProperty)
        refreshLanguageName();
}

void VEZIInspectorLanguageViewModule::setLanguageName()
{
    if (!oid() || !project() || !m_LanguageName)
        return;
    const QString name = m_LanguageName->text();
    VEZIInspectorUndoStep(project(), projectPaneText("LanguageNameUndo"),
                          [&] { DVDLanguageInterface(*project()).setLanguageName(oid(), name); });
}

void VEZIRegisterInspectorProjectViewPaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorProjectViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorProjectViewModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorLanguageViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorLanguageViewModule; });
}
