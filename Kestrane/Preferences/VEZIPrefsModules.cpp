#include "Preferences/VEZIPrefsModules.h"
#include "Utilities/VEZITableTexts.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "Preferences/QAVXMPEGSettingsModule.h"
#include "Preferences/VEZIPreferencesHelper.h"
#include "Preferences/VEZIUserDefaultsController.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/VEZIColorWell.h"
#include "VEZIShellPanels.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString appGeneralText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("AppGeneral"));
}

// The slide-length pop-up's items, in seconds.
constexpr int kPrefsModulesSlideLengths[4] = {1, 3, 5, 10};

} // namespace

// ---- Build folder ----

QString VEZIBuildFormatPrefsModule::label() const
{
    return preferencesText("Build");
}

QWidget* VEZIBuildFormatPrefsModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(identifier());
    auto* outer = new QVBoxLayout(view);
    outer->addWidget(new QLabel(preferencesText("Build Files:Key"), view));
    auto* row = new QHBoxLayout;
    m_buildPathTextField = new QLineEdit(view);
    m_buildPathTextField->setObjectName(QStringLiteral("buildPathTextField"));
    // The folder is chosen with the button, so what is stored is always a folder that existed.
    m_buildPathTextField->setReadOnly(true);
    m_chooseButton = new QPushButton(appGeneralText("Choose"), view);
    m_chooseButton->setObjectName(QStringLiteral("chooseButton"));
    row->addWidget(m_buildPathTextField, 1);
    row->addWidget(m_chooseButton);
    outer->addLayout(row);
    auto* form = new QFormLayout;
    auto* format = new QHBoxLayout;
    m_discFormatMatrix = radioMatrix(view, format, QStringLiteral("m_discFormatMatrix"),
                                     {{preferencesText("DVD-Video"), 0}, {preferencesText("HD DVD"), 1}});
    format->addStretch(1);
    form->addRow(preferencesText("New projects are:"), format);
    auto* standard = new QHBoxLayout;
    m_videoStandardMatrix = radioMatrix(view, standard, QStringLiteral("m_videoStandardMatrix"),
                                        {{QStringLiteral("NTSC"), 0}, {QStringLiteral("PAL"), 1}});
    standard->addStretch(1);
    form->addRow(preferencesText("Video standard of new projects:"), standard);
    auto* shape = new QHBoxLayout;
    m_pictureShapeMatrix = radioMatrix(view, shape, QStringLiteral("m_pictureShapeMatrix"),
                                       {{preferencesText("4:3 (standard)"), 0}, {preferencesText("16:9 (widescreen)"), 1}});
    shape->addStretch(1);
    form->addRow(preferencesText("Shape of new menus and tracks (movies keep their own)"), shape);
    outer->addLayout(form);
    outer->addStretch(1);
    QObject::connect(m_chooseButton, &QPushButton::clicked, view, [this] { setBuildPathAction(); });
    QObject::connect(m_discFormatMatrix, &QButtonGroup::idClicked, view, [this] { didChange(); });
    QObject::connect(m_videoStandardMatrix, &QButtonGroup::idClicked, view, [this] { didChange(); });
    QObject::connect(m_discFormatMatrix, &QButtonGroup::idToggled, view, [this](int, bool on) {
        if (on)
            showPictureShapeForFormat();
    });
    QObject::connect(m_pictureShapeMatrix, &QButtonGroup::idClicked, view, [this](int id) {
        m_dvdPictureShape = id;
        didChange();
    });
    return view;
}

void VEZIBuildFormatPrefsModule::showPictureShapeForFormat()
{
    if (!m_pictureShapeMatrix || !m_discFormatMatrix)
        return;
    const bool hd = m_discFormatMatrix->checkedId() == 1;
    selectCellWithTag(m_pictureShapeMatrix, hd ? 1 : m_dvdPictureShape);
    for (QAbstractButton* cell : m_pictureShapeMatrix->buttons())
        cell->setEnabled(!hd);
}

void VEZIBuildFormatPrefsModule::initializeFromDefaults()
{
    VEZIUserPreferences prefs;
    const QString path = prefs.getCompilerDirectory();
    VEZIPreferencesPane::initializeFromDefaults();
    if (m_buildPathTextField)
        m_buildPathTextField->setText(path);
    selectCellWithTag(m_discFormatMatrix, prefs.getDefaultDVDStandardVersion() == 2 ? 1 : 0);
    selectCellWithTag(m_videoStandardMatrix, prefs.isNTSC() ? 0 : 1);
    m_dvdPictureShape = prefs.getDefaultDisplayModeForStandardVersion(1) != 0 ? 1 : 0;
    showPictureShapeForFormat();
}

void VEZIBuildFormatPrefsModule::saveChanges()
{
    VEZIUserPreferences prefs;
    if (m_buildPathTextField)
        prefs.setCompilerDirectory(m_buildPathTextField->text());
    // Only a changed choice is stored, so that applying another pane's edits writes no new defaults.
    if (m_discFormatMatrix && m_discFormatMatrix->checkedId() >= 0) {
        const int32_t version = m_discFormatMatrix->checkedId() == 1 ? 2 : 1;
        if (version != prefs.getDefaultDVDStandardVersion())
            prefs.setDefaultDVDStandardVersion(version);
    }
    if (m_videoStandardMatrix && m_videoStandardMatrix->checkedId() >= 0) {
        const bool ntsc = m_videoStandardMatrix->checkedId() == 0;
        if (ntsc != prefs.isNTSC())
            prefs.setNTSC(ntsc);
    }
    // The DVD's shape: 16:9 letterbox (mode 2) or 4:3 (mode 0); an HD DVD's is 16:9 in any case.
    if (m_pictureShapeMatrix) {
        const int32_t mode = m_dvdPictureShape == 1 ? 2 : 0;
        if (mode != prefs.getDefaultDisplayModeForStandardVersion(1))
            prefs.setDefaultDisplayMode(mode, 1);
    }
    VEZIPreferencesPane::saveChanges();
}

void VEZIBuildFormatPrefsModule::setBuildPathAction()
{
    const std::optional<QString> folder = _askUserForExistingFolderLocationWithTitle(
        preferencesText("Build Files:Key"), m_buildPathTextField ? m_buildPathTextField->text() : QString());
    if (!folder)
        return;
    if (m_buildPathTextField)
        m_buildPathTextField->setText(*folder);
    didChange();
}

std::optional<QString> VEZIBuildFormatPrefsModule::_askUserForExistingFolderLocationWithTitle(const QString& title,
                                                                                             const QString& startingFolder)
{
    VEZIFilePanel panel;
    panel.kind = VEZIFilePanel::kFolder;
    panel.title = title;
    panel.prompt = appGeneralText("Choose");
    if (!startingFolder.isEmpty() && QDir(startingFolder).exists())
        panel.directory = startingFolder;
    const VEZIFilePanelResult result = VEZIShellPanels::shared().runFilePanel(panel);
    if (result.paths.isEmpty() || result.paths.first().isEmpty())
        return std::nullopt;
    return QDir::cleanPath(result.paths.first());
}

// ---- Encoding ----

VEZIEncodingPrefsModule::VEZIEncodingPrefsModule() = default;
VEZIEncodingPrefsModule::~VEZIEncodingPrefsModule() = default;

QString VEZIEncodingPrefsModule::label() const
{
    return preferencesText("Encoding");
}

QWidget* VEZIEncodingPrefsModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(identifier());
    auto* outer = new QVBoxLayout(view);
    m_encodingModeMatrix = radioMatrix(view, outer, QStringLiteral("m_encodingModeMatrix"),
                                       {{preferencesText("Encode in the background"), VEZIUserPreferences::kEncodeInTheBackground},
                                        {preferencesText("Encode when building"), VEZIUserPreferences::kEncodeWhenBuilt}});
    // Until the stored mode is shown: the factory mode.
    m_encodingModeMatrix->button(VEZIUserPreferences::kEncodeWhenBuilt)->setChecked(true);
    m_EncoderTabView = new QTabWidget(view);
    m_EncoderTabView->setObjectName(QStringLiteral("m_EncoderTabView"));
    const struct {
        const QString* identifier;
        const char* title;
    } tabs[2] = {{&VEZI_SDMPEG_TAB_IDENTIFIER, "Standard Definition"}, {&VEZI_HDMPEG_TAB_IDENTIFIER, "High Definition"}};
    for (const auto& tab : tabs) {
        auto* page = new QWidget;
        page->setObjectName(*tab.identifier);
        new QVBoxLayout(page);
        m_EncoderTabView->addTab(page, preferencesText(tab.title));
    }
    outer->addWidget(m_EncoderTabView, 1);
    QObject::connect(m_encodingModeMatrix, &QButtonGroup::idClicked, view, [this] { changeEncodingModeAction(); });
    return view;
}

int VEZIEncodingPrefsModule::tabWithIdentifier(const QString& identifier) const
{
    if (!m_EncoderTabView)
        return -1;
    for (int i = 0; i < m_EncoderTabView->count(); ++i)
        if (m_EncoderTabView->widget(i)->objectName() == identifier)
            return i;
    return -1;
}

void VEZIEncodingPrefsModule::_addSettingViewToSelectedTabItem()
{
    const VEZIUserPreferences preferences;
    const auto place = [this](QWidget* settings, const QString& identifier) {
        const int tab = tabWithIdentifier(identifier);
        if (tab < 0 || !settings)
            return;
        QWidget* page = m_EncoderTabView->widget(tab);
        page->layout()->addWidget(settings);
    };
    m_MPEGSDEncodeSettings.reset();
    const VEZICodecSpecInfo sd = preferences.getDefaultVideoCodecSpecForStandardVersion(1).value_or(
        VEZICodecSpecInfo::forKind(VEZICodecKind::MPEG2SD));
    m_MPEGSDEncodeSettings = std::make_unique<QAVXMPEGSDSettingsModule>(sd, this);
    if (m_MPEGSDEncodeSettings->loadInterface())
        place(m_MPEGSDEncodeSettings->view(), VEZI_SDMPEG_TAB_IDENTIFIER);
    m_MPEGHDEncodeSettings.reset();
    const VEZICodecSpecInfo hd = preferences.getDefaultVideoCodecSpecForStandardVersion(2).value_or(
        VEZICodecSpecInfo::forKind(VEZICodecKind::MPEG2HD));
    m_MPEGHDEncodeSettings = std::make_unique<QAVXMPEGHDSettingsModule>(hd, this);
    if (m_MPEGHDEncodeSettings->loadInterface())
        place(m_MPEGHDEncodeSettings->view(), VEZI_HDMPEG_TAB_IDENTIFIER);
}

void VEZIEncodingPrefsModule::initializeFromDefaults()
{
    if (m_MPEGSDEncodeSettings)
        m_MPEGSDEncodeSettings->initializeFromDefaults();
    if (m_MPEGHDEncodeSettings)
        m_MPEGHDEncodeSettings->initializeFromDefaults();
    const int32_t mode = VEZIUserPreferences().getEncodingMode();
    if (mode == VEZIUserPreferences::kEncodeInTheBackground || mode == VEZIUserPreferences::kEncodeWhenBuilt)
        selectCellWithTag(m_encodingModeMatrix, mode);
    VEZIPreferencesPane::initializeFromDefaults();
}

void VEZIEncodingPrefsModule::saveChanges()
{
    VEZIUserDefaultsController::shared().save();
    if (m_MPEGSDEncodeSettings)
        m_MPEGSDEncodeSettings->saveChanges();
    if (m_MPEGHDEncodeSettings)
        m_MPEGHDEncodeSettings->saveChanges();
    if (m_encodingModeMatrix && m_encodingModeMatrix->checkedId() >= 0)
        VEZIUserPreferences().setEncodingMode(m_encodingModeMatrix->checkedId());
    VEZIPreferencesPane::saveChanges();
}

void VEZIEncodingPrefsModule::cancelChanges()
{
    VEZIUserDefaultsController::shared().revert();
    VEZIPreferencesPane::cancelChanges();
}

// ---- Slideshow ----

QString VEZISlideShowPrefsModule::label() const
{
    return preferencesText("Slideshow");
}

QWidget* VEZISlideShowPrefsModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(identifier());
    auto* form = new QFormLayout(view);
    m_SlideDurationPopup = new QComboBox(view);
    m_SlideDurationPopup->setObjectName(QStringLiteral("m_SlideDurationPopup"));
    for (int seconds : kPrefsModulesSlideLengths)
        m_SlideDurationPopup->addItem(seconds == 1 ? preferencesText("1 second") : preferencesText("%1 seconds").arg(seconds));
    form->addRow(preferencesText("Default slide duration:"), m_SlideDurationPopup);
    QObject::connect(m_SlideDurationPopup, &QComboBox::activated, view, [this] { setSlideLength(); });
    return view;
}

void VEZISlideShowPrefsModule::initializeFromDefaults()
{
    const int32_t length = VEZIUserPreferences().getSlideLength();
    VEZIPreferencesPane::initializeFromDefaults();
    if (m_SlideDurationPopup)
        m_SlideDurationPopup->setCurrentIndex(length == 1 ? 0 : length == 3 ? 1 : length == 10 ? 3 : 2);
}

void VEZISlideShowPrefsModule::saveChanges()
{
    const int item = m_SlideDurationPopup ? m_SlideDurationPopup->currentIndex() : 2;
    VEZIUserPreferences().setSlideLength(item == 0 ? 1 : item == 1 ? 3 : item == 3 ? 10 : 5);
    VEZIPreferencesPane::saveChanges();
}

// ---- Alignment aids ----

namespace {

constexpr const char* kAlignmentRulerUnits[4] = {"Pixels", "Centimeters", "Inches", "Percentage"};

VEZIColor alignmentGuideColor()
{
    return VEZIUserPreferences().getGuideColor().value_or(VEZIColor::fromRGB255(238, 240, 5));
}

} // namespace

QString VEZIAlignmentPrefsModule::label() const
{
    return preferencesText("Alignment");
}

QWidget* VEZIAlignmentPrefsModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(identifier());
    auto* form = new QFormLayout(view);
    const auto checkBox = [&](const char* name, const char* title) {
        auto* box = new QCheckBox(preferencesText(title), view);
        box->setObjectName(QString::fromLatin1(name));
        QObject::connect(box, &QCheckBox::clicked, view, [this] { didChange(); });
        return box;
    };
    const auto popUp = [&](const char* name) {
        auto* box = new QComboBox(view);
        box->setObjectName(QString::fromLatin1(name));
        QObject::connect(box, &QComboBox::activated, view, [this] { didChange(); });
        return box;
    };

    m_ShowRulersCheckBox = checkBox("m_ShowRulersCheckBox", "Show rulers");
    form->addRow(preferencesText("Rulers:"), m_ShowRulersCheckBox);
    m_RulerUnitPopup = popUp("m_RulerUnitPopup");
    for (const char* unit : kAlignmentRulerUnits)
        m_RulerUnitPopup->addItem(preferencesText(unit), QString::fromLatin1(unit));
    form->addRow(preferencesText("Ruler units:"), m_RulerUnitPopup);
    m_CenterOriginCheckBox = checkBox("m_CenterOriginCheckBox", "Measure from the center of the menu");
    form->addRow(QString(), m_CenterOriginCheckBox);

    m_ShowGuidesCheckBox = checkBox("m_ShowGuidesCheckBox", "Show guides");
    form->addRow(preferencesText("Guides:"), m_ShowGuidesCheckBox);
    m_GuideColorWell = new VEZIColorWell(view);
    m_GuideColorWell->setObjectName(QStringLiteral("m_GuideColorWell"));
    m_GuideColorWell->setFixedSize(m_GuideColorWell->sizeHint());
    m_GuideColorWell->setAction([this](VEZIColorWell*) { didChange(); });
    form->addRow(preferencesText("Guide color:"), m_GuideColorWell);

    m_SnapCheckBox = checkBox("m_SnapCheckBox", "Snap to guides and objects");
    form->addRow(preferencesText("Snapping:"), m_SnapCheckBox);
    m_SnapTypePopup = popUp("m_SnapTypePopup");
    for (const char* type : {"Edges and centers", "Centers", "Edges"})
        m_SnapTypePopup->addItem(preferencesText(type));
    form->addRow(preferencesText("Snap to:"), m_SnapTypePopup);

    m_ShowHelpTagsCheckBox = checkBox("m_ShowHelpTagsCheckBox", "Show the position while dragging");
    form->addRow(preferencesText("Tips:"), m_ShowHelpTagsCheckBox);
    return view;
}

void VEZIAlignmentPrefsModule::initializeFromDefaults()
{
    VEZIPreferencesPane::initializeFromDefaults();
    const VEZIUserPreferences prefs;
    const VEZIColor c = alignmentGuideColor();
    // A stored snap type outside the three (nothing snaps) shows as the first until another is chosen.
    const int32_t type = prefs.getSnapType();
    m_loaded = Loaded{prefs.getShowRulersFlag(),
                      prefs.getDefaultRulerUnit(),
                      prefs.getCenterRulerOriginFlag(),
                      prefs.getShowGuidesFlag(),
                      QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)),
                      prefs.getEnableSnapFlag(),
                      type >= 0 && type <= 2 ? type : 0,
                      prefs.getShowHelpTagsFlag()};
    m_ShowRulersCheckBox->setChecked(m_loaded.showRulers);
    m_RulerUnitPopup->setCurrentIndex(std::max(0, m_RulerUnitPopup->findData(m_loaded.unit)));
    m_CenterOriginCheckBox->setChecked(m_loaded.centerOrigin);
    m_ShowGuidesCheckBox->setChecked(m_loaded.showGuides);
    m_GuideColorWell->setColor(m_loaded.guideColor);
    m_GuideColorWell->deactivate();
    m_SnapCheckBox->setChecked(m_loaded.snap);
    m_SnapTypePopup->setCurrentIndex(m_loaded.snapType);
    m_ShowHelpTagsCheckBox->setChecked(m_loaded.showHelpTags);
}

void VEZIAlignmentPrefsModule::saveChanges()
{
    VEZIUserPreferences prefs;
    // Each setter tells the canvases, which redraw for it: the batch is drawn once.
    Platform::NotificationCenter& centre = Platform::NotificationCenter::defaultCenter();
    centre.postNotification(MenuRenderHoldOffFlushNotification, nullptr);
    if (m_ShowRulersCheckBox->isChecked() != m_loaded.showRulers)
        prefs.setShowRulersFlag(m_ShowRulersCheckBox->isChecked());
    const QString unit = m_RulerUnitPopup->currentData().toString();
    if (!unit.isEmpty() && unit != m_loaded.unit)
        prefs.setDefaultRulerUnit(unit);
    if (m_CenterOriginCheckBox->isChecked() != m_loaded.centerOrigin)
        prefs.setCenterRulerOriginFlag(m_CenterOriginCheckBox->isChecked());
    if (m_ShowGuidesCheckBox->isChecked() != m_loaded.showGuides)
        prefs.setShowGuidesFlag(m_ShowGuidesCheckBox->isChecked());
    const QColor chosen = m_GuideColorWell->color().toRgb();
    if (chosen != m_loaded.guideColor.toRgb())
        prefs.setGuideColor(VEZIColor{chosen.redF(), chosen.greenF(), chosen.blueF(), chosen.alphaF()});
    if (m_SnapCheckBox->isChecked() != m_loaded.snap)
        prefs.setEnableSnapFlag(m_SnapCheckBox->isChecked());
    const int32_t type = std::max(0, m_SnapTypePopup->currentIndex());
    if (type != m_loaded.snapType)
        prefs.setSnapType(type);
    if (m_ShowHelpTagsCheckBox->isChecked() != m_loaded.showHelpTags)
        prefs.setShowHelpTagsFlag(m_ShowHelpTagsCheckBox->isChecked());
    centre.postNotification(MenuRenderAllowFlushNotification, nullptr);
    VEZIPreferencesPane::saveChanges();
    // What is stored now is what the pane shows.
    initializeFromDefaults();
}

// ---- Simulator ----

QString VEZISimulatorPrefsModule::label() const
{
    return preferencesText("Simulator");
}

QWidget* VEZISimulatorPrefsModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(identifier());
    auto* form = new QFormLayout(view);
    m_VideoDevicePopup = new QComboBox(view);
    m_VideoDevicePopup->setObjectName(QStringLiteral("m_VideoDevicePopup"));
    QObject::connect(m_VideoDevicePopup, &QComboBox::activated, view, [this] { didChange(); });
    form->addRow(preferencesText("Video output:"), m_VideoDevicePopup);
    return view;
}

void VEZISimulatorPrefsModule::initializeFromDefaults()
{
    VEZIPreferencesPane::initializeFromDefaults();
    const QSignalBlocker quiet(m_VideoDevicePopup);
    m_VideoDevicePopup->clear();
    for (const QVariant& entry : VEZIPreferencesHelper::videoOutDeviceList()) {
        const QVariantMap device = entry.toMap();
        const QString unlocalized = device.value(QStringLiteral("unlocalizedName")).toString();
        if (unlocalized.isEmpty())
            continue;
        const QString name = device.value(QStringLiteral("name")).toString();
        m_VideoDevicePopup->addItem(name.isEmpty() ? unlocalized : name, unlocalized);
    }
    const QString stored = VEZIUserPreferences().getDefaultSimulationVideoDevice();
    const int index = stored.isEmpty() ? -1 : m_VideoDevicePopup->findData(stored);
    m_VideoDevicePopup->setCurrentIndex(index < 0 ? 0 : index);
    m_loadedIndex = m_VideoDevicePopup->currentIndex();
}

void VEZISimulatorPrefsModule::saveChanges()
{
    if (m_VideoDevicePopup->currentIndex() >= 0 && m_VideoDevicePopup->currentIndex() != m_loadedIndex)
        VEZIUserPreferences().setDefaultSimulationVideoDevice(m_VideoDevicePopup->currentData().toString());
    VEZIPreferencesPane::saveChanges();
    initializeFromDefaults();
}
