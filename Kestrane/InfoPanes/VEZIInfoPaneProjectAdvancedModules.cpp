#include "InfoPanes/VEZIInfoPaneProjectAdvancedModules.h"

#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLintrelInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "InfoPanes/QAVRegisterPartitioningController.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "Runtime/Bundle.h"
#include "Utilities/VEZIUndoStep.h"
#include "VEZIShellPanels.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kAdvancedPanesCGMSProperty = 375;
constexpr uint32_t kAdvancedPanesMacrovisionProperty = 98;
constexpr uint32_t kAdvancedPanesNoCopyPermitted = 2;
constexpr uint32_t kAdvancedPanesDontFormatForCSS = 1;

QString advancedPanesText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(""), QStringLiteral("InfoPanes"));
}

// Asks before a change that turns a feature off; true to go on.
bool advancedPanesAskToContinue(const char* titleKey, const char* messageKey)
{
    return VEZIShellPanels::shared().runAlert({advancedPanesText(titleKey), advancedPanesText(messageKey),
                                               {advancedPanesText("ContinueKey"), advancedPanesText("CancelKey")}}) == 0;
}

DVDPopupButton* advancedPanesPopup(QWidget* parent, QFormLayout* form, const char* labelKey, const char* name)
{
    auto* popup = new DVDPopupButton(parent);
    popup->setObjectName(QString::fromLatin1(name));
    form->addRow(advancedPanesText(labelKey), popup);
    return popup;
}

} // namespace

// ---- Region/Copyright ----

QString VEZIInspectorProjectRegionCopyrightModule::getLabel() const
{
    return advancedPanesText("Region/Copyright");
}

QWidget* VEZIInspectorProjectRegionCopyrightModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorProjectRegionCopyrightModule"));
    auto* outer = new QVBoxLayout(view);

    auto* regions = new QGroupBox(advancedPanesText("RegionCodesBox"), view);
    regions->setObjectName(QStringLiteral("RegionCodes"));
    auto* grid = new QGridLayout(regions);
    for (int i = 0; i < 8; ++i) {
        auto* box = new QCheckBox(QString::number(i + 1), regions);
        box->setObjectName(QStringLiteral("Region%1").arg(i + 1));
        grid->addWidget(box, i / 4, i % 4);
        m_Region[size_t(i)] = box;
        QObject::connect(box, &QCheckBox::clicked, view, [this, i](bool on) { setRegion(i + 1, on); });
    }
    outer->addWidget(regions);

    auto* copyright = new QGroupBox(advancedPanesText("CopyrightBox"), view);
    copyright->setObjectName(QStringLiteral("Copyright"));
    auto* form = new QFormLayout(copyright);
    m_CopyrightButton = new QCheckBox(advancedPanesText("CopyrightManagement"), copyright);
    m_CopyrightButton->setObjectName(QStringLiteral("CopyrightManagement"));
    form->addRow(QString(), m_CopyrightButton);
    m_CopyGenerationPopUp = advancedPanesPopup(copyright, form, "CopyGenerationLabel", "CopyGeneration");
    m_FormatCSSButton = new QCheckBox(advancedPanesText("FormatForCSS"), copyright);
    m_FormatCSSButton->setObjectName(QStringLiteral("FormatCSS"));
    form->addRow(QString(), m_FormatCSSButton);
    m_MacrovisionLevelPopUp = advancedPanesPopup(copyright, form, "MacrovisionLabel", "MacrovisionLevel");
    outer->addWidget(copyright);
    outer->addStretch(1);

    QObject::connect(m_CopyrightButton, &QCheckBox::clicked, view, [this](bool on) { setCopyrightManagementState(on); });
    QObject::connect(m_FormatCSSButton, &QCheckBox::clicked, view, [this](bool on) { setFormatCSSState(on); });
    // The pop-ups store the chosen value themselves; what depends on it follows here.
    m_CopyGenerationPopUp->setAction([this](DVDPopupButton* b) { setCopyGeneration(uint32_t(b->itemValue())); });
    m_MacrovisionLevelPopUp->setAction([this](DVDPopupButton* b) { setMacrovisionLevel(uint32_t(b->itemValue())); });
    return view;
}

void VEZIInspectorProjectRegionCopyrightModule::bindPopups(DVDOID disc)
{
    if (!m_CopyGenerationPopUp || !project())
        return;
    m_CopyGenerationPopUp->setParentID(disc, kAdvancedPanesCGMSProperty, project());
    m_MacrovisionLevelPopUp->setParentID(disc, kAdvancedPanesMacrovisionProperty, project());
}

void VEZIInspectorProjectRegionCopyrightModule::hideConditionalBoxes()
{
    if (project())
        _subviewsBoxesWithTitle(VEZI_CONDITIONAL_HIDE_BOX_TAG, DVDDiskInterface(*project()).getDVDStandardVersion() == 2);
}

void VEZIInspectorProjectRegionCopyrightModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (!oid() || !project())
        return;
    hideConditionalBoxes();
    bindPopups(oid());
    refreshAllControls();
}

void VEZIInspectorProjectRegionCopyrightModule::setOID(DVDOID newOID)
{
    if (newOID && newOID != oid() && project() && isViewLoaded()) {
        hideConditionalBoxes();
        bindPopups(newOID);
    }
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

void VEZIInspectorProjectRegionCopyrightModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    if (!oid() || !project() || !isViewLoaded())
        return;
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case 98:
    case 174:
    case 244:
    case 375: refreshCopyrightManagement(); break;
    case 110: refreshRegionCodes(); break;
    case 376: refreshCSS(); break;
    default: break;
    }
}

void VEZIInspectorProjectRegionCopyrightModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    refreshRegionCodes();
    refreshCopyrightManagement();
}

void VEZIInspectorProjectRegionCopyrightModule::refreshRegionCodes()
{
    if (!project() || !m_Region[0])
        return;
    const std::shared_ptr<DVDBitset> regions = DVDDiskInterface(*project()).getDiskRegionCode();
    for (uint32_t i = 0; i < 8; ++i)
        m_Region[i]->setChecked(regions && regions->get(i));
}

void VEZIInspectorProjectRegionCopyrightModule::refreshCopyrightManagement()
{
    if (!project() || !m_CopyrightButton)
        return;
    m_refreshing = true;
    DVDDiskInterface disc(*project());
    bindPopups(oid());
    const bool managed = disc.getDiskCSSProtection();
    const bool noCopy = disc.getDiskCopyGeneration() == kAdvancedPanesNoCopyPermitted;
    m_CopyrightButton->setChecked(managed);
    m_CopyGenerationPopUp->setEnabled(managed);
    m_MacrovisionLevelPopUp->clearExcludedValues();
    if (!disc.isNTSC())
        m_MacrovisionLevelPopUp->excludeItemValue(DVDDiskInterface::kMacrovisionType3);
    m_MacrovisionLevelPopUp->setEnabled(managed && noCopy);
    m_CopyGenerationPopUp->refreshButton();
    m_MacrovisionLevelPopUp->refreshButton();
    m_FormatCSSButton->setEnabled(managed && noCopy);
    m_refreshing = false;
    refreshCSS();
}

void VEZIInspectorProjectRegionCopyrightModule::refreshCSS()
{
    if (!project() || !m_FormatCSSButton)
        return;
    // Scrambling is formatted only with copyright management on and no copy permitted: otherwise the
    // box cannot be chosen and shows off, whatever an older setting stored.
    DVDDiskInterface disc(*project());
    const bool choosable = disc.getDiskCSSProtection() && disc.getDiskCopyGeneration() == kAdvancedPanesNoCopyPermitted;
    m_FormatCSSButton->setChecked(choosable && !disc.getDiskCopyrightProtection());
}

void VEZIInspectorProjectRegionCopyrightModule::edit(const std::function<void()>& change)
{
    VEZIUndoStep step(project(), getLabel());
    change();
}

void VEZIInspectorProjectRegionCopyrightModule::applyCopyProtectionRules()
{
    DVDDiskInterface disc(*project());
    auto store = [](uint32_t current, uint32_t wanted, const std::function<void(uint32_t)>& set) {
        if (current != wanted)
            set(wanted);
    };
    const bool managed = disc.getDiskCSSProtection();
    if (!managed) {
        store(disc.getDiskCopyrightProtection(), kAdvancedPanesDontFormatForCSS, [&](uint32_t v) { disc.setDiskCopyrightProtection(v); });
        store(disc.getDiskCopyGeneration(), 0, [&](uint32_t v) { disc.setDiskCopyGeneration(v); });
        store(disc.getDiskMacrovisionLevel(), 0, [&](uint32_t v) { disc.setDiskMacrovisionLevel(v); });
        return;
    }
    if (disc.getDiskCopyGeneration() == kAdvancedPanesNoCopyPermitted) {
        if (!disc.isNTSC() && disc.getDiskMacrovisionLevel() == DVDDiskInterface::kMacrovisionType3)
            disc.setDiskMacrovisionLevel(DVDDiskInterface::kMacrovisionType1);
        return;
    }
    store(disc.getDiskMacrovisionLevel(), 0, [&](uint32_t v) { disc.setDiskMacrovisionLevel(v); });
    store(disc.getDiskCopyrightProtection(), kAdvancedPanesDontFormatForCSS, [&](uint32_t v) { disc.setDiskCopyrightProtection(v); });
}

void VEZIInspectorProjectRegionCopyrightModule::setRegion(int region, bool on)
{
    if (!canEdit() || region < 1 || region > 8)
        return;
    edit([&] {
        DVDDiskInterface disc(*project());
        std::shared_ptr<DVDBitset> regions = DVDBitset::createDVDBitset();
        if (const std::shared_ptr<DVDBitset> current = disc.getDiskRegionCode())
            regions->copyFrom(current.get());
        regions->set(uint32_t(region - 1), on);
        disc.setDiskRegionCode(regions);
    });
}

bool VEZIInspectorProjectRegionCopyrightModule::isMacrovisionEnabledInATrack() const
{
    DVDTrackInterface tracks(*project());
    for (uint32_t i = 0; i < tracks.getNumDiskTracks(); ++i)
        if (tracks.isTrackMacrovisionEnabled(tracks.getDiskTrackID(i)))
            return true;
    return false;
}

bool VEZIInspectorProjectRegionCopyrightModule::_showMacrovisionEnabledWarning()
{
    return advancedPanesAskToContinue("Macrovision Currently EnabledKey", "Disabling copyright management message Key");
}

void VEZIInspectorProjectRegionCopyrightModule::setCopyrightManagementState(bool on)
{
    if (!canEdit())
        return;
    if (!on && isMacrovisionEnabledInATrack() && !_showMacrovisionEnabledWarning()) {
        refreshCopyrightManagement();
        return;
    }
    edit([&] {
        DVDDiskInterface(*project()).setDiskCSSProtection(on ? 1 : 0);
        applyCopyProtectionRules();
    });
}

void VEZIInspectorProjectRegionCopyrightModule::setFormatCSSState(bool on)
{
    if (canEdit())
        edit([&] { DVDDiskInterface(*project()).setDiskCopyrightProtection(on ? 0 : kAdvancedPanesDontFormatForCSS); });
}

void VEZIInspectorProjectRegionCopyrightModule::setCopyGeneration(uint32_t value)
{
    if (!canEdit())
        return;
    edit([&] {
        DVDDiskInterface disc(*project());
        if (disc.getDiskCopyGeneration() != value)
            disc.setDiskCopyGeneration(value);
        applyCopyProtectionRules();
    });
}

void VEZIInspectorProjectRegionCopyrightModule::setMacrovisionLevel(uint32_t value)
{
    if (!canEdit())
        return;
    edit([&] {
        DVDDiskInterface disc(*project());
        if (disc.getDiskMacrovisionLevel() != value)
            disc.setDiskMacrovisionLevel(value);
        applyCopyProtectionRules();
    });
}

// ---- Advanced ----

VEZIInspectorProjectAdvancedModule::VEZIInspectorProjectAdvancedModule() = default;
VEZIInspectorProjectAdvancedModule::~VEZIInspectorProjectAdvancedModule() = default;

QString VEZIInspectorProjectAdvancedModule::getLabel() const
{
    return advancedPanesText("Advanced");
}

QWidget* VEZIInspectorProjectAdvancedModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorProjectAdvancedModule"));
    auto* outer = new QVBoxLayout(view);
    auto* text = new QGroupBox(advancedPanesText("TextDataBox"), view);
    auto* textForm = new QFormLayout(text);
    m_EmbedTextDataButton = new QCheckBox(advancedPanesText("EmbedTextData"), text);
    m_EmbedTextDataButton->setObjectName(QStringLiteral("EmbedTextData"));
    textForm->addRow(QString(), m_EmbedTextDataButton);
    m_TextDataLanguagePopUp = advancedPanesPopup(text, textForm, "TextDataLanguageLabel", "TextDataLanguage");
    outer->addWidget(text);

    auto* keys = new QGroupBox(advancedPanesText("RemoteKeysBox"), view);
    auto* keysForm = new QFormLayout(keys);
    m_ChapterPopUp = advancedPanesPopup(keys, keysForm, "ChapterKeyLabel", "Chapter");
    m_AnglePopUp = advancedPanesPopup(keys, keysForm, "AngleKeyLabel", "Angle");
    m_AudioPopUp = advancedPanesPopup(keys, keysForm, "AudioKeyLabel", "Audio");
    m_SubtitlePopUp = advancedPanesPopup(keys, keysForm, "SubtitleKeyLabel", "Subtitle");
    m_JacketPicturePopUp = advancedPanesPopup(keys, keysForm, "JacketPictureLabel", "JacketPicture");
    outer->addWidget(keys);

    _gprmView = new QGroupBox(advancedPanesText("GPRMPartitioningBox"), view);
    _gprmView->setObjectName(QStringLiteral("GPRMPartitioning"));
    new QVBoxLayout(_gprmView);
    outer->addWidget(_gprmView, 1);
    QObject::connect(m_EmbedTextDataButton, &QCheckBox::clicked, view, [this](bool on) { changeEmbedTextDataState(on); });
    return view;
}

void VEZIInspectorProjectAdvancedModule::bindPopups(DVDOID disc)
{
    if (!m_ChapterPopUp || !project())
        return;
    m_ChapterPopUp->setParentID(disc, 129, project());
    m_AnglePopUp->setParentID(disc, 151, project());
    m_AudioPopUp->setParentID(disc, 9, project());
    m_SubtitlePopUp->setParentID(disc, 126, project());
    m_TextDataLanguagePopUp->setParentID(disc, 51, project());
    m_JacketPicturePopUp->setParentID(disc, 548, project());
    for (DVDPopupButton* popUp : {m_ChapterPopUp, m_AnglePopUp, m_AudioPopUp, m_SubtitlePopUp, m_TextDataLanguagePopUp,
                                  m_JacketPicturePopUp})
        popUp->setUndoName(advancedPanesText("DiscChangeUndo"));
}

void VEZIInspectorProjectAdvancedModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    _partitioningController = std::make_unique<QAVRegisterPartitioningController>();
    _gprmView->layout()->addWidget(_partitioningController->view());
    _partitioningController->setProject(project());
    if (!oid() || !project())
        return;
    bindPopups(oid());
    refreshAllControls();
}

void VEZIInspectorProjectAdvancedModule::setOID(DVDOID newOID)
{
    if (newOID && newOID != oid() && project())
        bindPopups(newOID);
    if (_partitioningController)
        _partitioningController->setProject(newOID ? project() : nullptr);
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

void VEZIInspectorProjectAdvancedModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    if (oid() && isViewLoaded())
        refreshAllControls();
}

void VEZIInspectorProjectAdvancedModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    refreshEmbedTextData();
}

void VEZIInspectorProjectAdvancedModule::refreshEmbedTextData()
{
    m_EmbedTextDataButton->setChecked(DVDDiskInterface(*project()).isDiskTextInfo());
    refreshTextLanguage();
}

void VEZIInspectorProjectAdvancedModule::refreshTextLanguage()
{
    m_TextDataLanguagePopUp->setEnabled(DVDDiskInterface(*project()).isDiskTextInfo());
}

bool VEZIInspectorProjectAdvancedModule::isLintrelInUse() const
{
    DVDTrackInterface tracks(*project());
    DVDLintrelInterface lintrel(*project());
    for (uint32_t i = 0; i < tracks.getNumDiskTracks(); ++i) {
        const DVDOID track = tracks.getDiskTrackID(i);
        if (lintrel.isLintrelEnabled(track))
            return true;
        for (uint32_t m = 0; m < tracks.getNumTrackMarkers(track); ++m)
            if (lintrel.isLintrelEnabled(tracks.getTrackMarkerID(track, m)))
                return true;
    }
    return false;
}

bool VEZIInspectorProjectAdvancedModule::_showLintrelWarning()
{
    return advancedPanesAskToContinue("Lintrel Currently EnabledKey",
                                      "Disabling the embedding of text data will prevent Lintrel from working.Key");
}

void VEZIInspectorProjectAdvancedModule::changeEmbedTextDataState(bool on)
{
    if (!oid() || !project())
        return;
    if (!on && isLintrelInUse() && !_showLintrelWarning()) {
        refreshEmbedTextData();
        return;
    }
    {
        VEZIUndoStep step(project(), getLabel());
        DVDDiskInterface(*project()).setDiskTextInfo(on ? 1 : 0);
    }
    m_TextDataLanguagePopUp->setEnabled(on);
}

void VEZIRegisterInspectorProjectAdvancedPaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorProjectRegionCopyrightModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorProjectRegionCopyrightModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorProjectAdvancedModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorProjectAdvancedModule; });
}
