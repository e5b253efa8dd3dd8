#include "InfoPanes/VEZIInfoPaneVideoTitleSetModules.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/VEZIInfoPaneAssetViewModules.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Utilities/VEZIInfoPaneUtilities.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int32_t kTitleSetPanePropertyChanged = 4;
constexpr int32_t kTitleSetPaneChildAdded = 206;
constexpr int32_t kTitleSetPaneChildMoved = 208;
constexpr int32_t kTitleSetPaneChildDeleted = 209;
constexpr int32_t kVTSSpecAttributesProperty = 560;
constexpr int32_t kVTSMenuDomainSizeProperty = 563;
constexpr int32_t kDisplayModeChoiceList = 17;

QString titleSetPaneText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("InfoPanes"));
}

DVDMenuSpecPtr titleSetMenuSpec(VEZIProject& project, DVDOID vts)
{
    if (!isValidOID(vts))
        return nullptr;
    const std::shared_ptr<DVDVTSSpec> titleSet = DVDVideoTitleSetInterface(project).videoTitleSetSpec(vts);
    return titleSet ? titleSet->menuSpec() : nullptr;
}

std::shared_ptr<DVDAudioSpec> titleSetAudioSpec(VEZIProject& project, DVDOID vts)
{
    const DVDMenuSpecPtr menu = titleSetMenuSpec(project, vts);
    return menu ? menu->audioSpec() : nullptr;
}

} // namespace

// ==== Format texts ====

namespace QAVVideoTitleSetAdditions {

QString displayName(VEZIProject& project, DVDOID vts)
{
    DVDVideoTitleSetInterface sets(project);
    for (uint32_t i = 0, n = sets.numVideoTitleSets(); i < n; ++i)
        if (sets.videoTitleSetAtIndex(i) == vts)
            return QStringLiteral("VTS %1").arg(i + 1);
    return QString("");
}

QString displayAspectRatioString(VEZIProject& project, DVDOID vts)
{
    const DVDMenuSpecPtr menu = titleSetMenuSpec(project, vts);
    const std::shared_ptr<DVDChoiceList> modes = project.getChoiceList(kDisplayModeChoiceList);
    if (!menu || !modes)
        return QString("");
    uint32_t index = 0;
    switch (menu->displayAspectRatio()) {
    case 1: index = 2; break;
    case 2: index = 1; break;
    case 3: index = 3; break;
    default: index = 0; break;
    }
    return index < modes->getNumItems() ? modes->getItemName(index) : QString("");
}

QString resolutionString(VEZIProject& project, DVDOID vts)
{
    const DVDMenuSpecPtr menu = titleSetMenuSpec(project, vts);
    const DVDStandard* standard = DVDDiskInterface(project).getDVDStandard();
    if (!menu || !standard)
        return QString("");
    return DVDResolutionCL::localizedName(standard->validResolutionNearestWidth(menu->width(), menu->height(), menu->frameRate()));
}

QString frameRateString(VEZIProject& project, DVDOID vts)
{
    const DVDMenuSpecPtr menu = titleSetMenuSpec(project, vts);
    return menu ? QString::asprintf("%2.2f", menu->frameRate()) : QString("");
}

QString codecString(VEZIProject& project, DVDOID vts)
{
    const DVDMenuSpecPtr menu = titleSetMenuSpec(project, vts);
    return menu && menu->videoCodecSpec() ? menu->videoCodecSpec()->displayName() : QString("");
}

QString audioFormatString(VEZIProject& project, DVDOID vts)
{
    const auto audio = titleSetAudioSpec(project, vts);
    return audio ? VEZIAssetFormatName(project, audio->type()) : QString("");
}

QString audioSampleRateString(VEZIProject& project, DVDOID vts)
{
    const auto audio = titleSetAudioSpec(project, vts);
    return audio ? QString::number(audio->sampleRate()) : QString("");
}

QString audioBitRateString(VEZIProject& project, DVDOID vts)
{
    const auto audio = titleSetAudioSpec(project, vts);
    return audio ? QString::number(qlonglong(audio->bitRate())) : QString("");
}

QString audioSampleSizeString(VEZIProject& project, DVDOID vts)
{
    const auto audio = titleSetAudioSpec(project, vts);
    return audio ? QString::number(qlonglong(audio->bitsPerSample())) : QString("");
}

QString audioChannelsString(VEZIProject& project, DVDOID vts)
{
    const auto audio = titleSetAudioSpec(project, vts);
    if (!audio)
        return QString("");
    // Coded audio (AC-3 and DTS) names its channel layout; the others count channels.
    if (audio->type() == 7 || audio->type() == 9)
        return VEZIInspectorUtilities::stringForAudioCodingMode(audio->codingMode());
    return QString::number(qlonglong(audio->channels()));
}

} // namespace QAVVideoTitleSetAdditions

// ==== Header ====

VEZIInspectorVideoTitleSetHeaderModule::~VEZIInspectorVideoTitleSetHeaderModule()
{
    m_folderObservations.clear();
}

void VEZIInspectorVideoTitleSetHeaderModule::addRows(QFormLayout* form)
{
    _menuDomainSizeText = new QLabel(form->parentWidget());
    _menuDomainSizeText->setObjectName(QStringLiteral("_menuDomainSizeText"));
    form->addRow(titleSetPaneText("MenuDomainSizeLabel"), _menuDomainSizeText);
}

void VEZIInspectorVideoTitleSetHeaderModule::setOID(DVDOID newOID)
{
    const bool changed = newOID != oid();
    VEZIInspectorNameHeaderModule::setOID(newOID);
    if (!changed)
        return;
    // The set's number changes when sets are added, moved or deleted.
    m_folderObservations.clear();
    if (!isValidOID(newOID) || !project())
        return;
    constexpr int32_t kTitleSetFolderClass = 67;
    const DVDOID folder = MethodsFromInterfaceLayer(*project()).getParentIDOfType(newOID, kTitleSetFolderClass);
    for (const int32_t message : {kTitleSetPaneChildAdded, kTitleSetPaneChildMoved, kTitleSetPaneChildDeleted})
        m_folderObservations.observe(project(), this, message, folder, [this](const Platform::Notification&) { _vtsArrayChanged(); });
}

void VEZIInspectorVideoTitleSetHeaderModule::_vtsArrayChanged()
{
    refreshNameField();
}

void VEZIInspectorVideoTitleSetHeaderModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    VEZIInspectorNameHeaderModule::handleOIDChanged(note);
    if (DVDMessageHelper::getPropertyNameNrInNotification(note) == kVTSMenuDomainSizeProperty)
        refreshAllControls();
    else
        refreshNameField(); // the stored name never shows: the set's number does
}

void VEZIInspectorVideoTitleSetHeaderModule::refreshAllControls()
{
    if (!isValidOID(oid()) || !project())
        return;
    VEZIInspectorNameHeaderModule::refreshAllControls();
    refreshNameField();
    if (_menuDomainSizeText)
        _menuDomainSizeText->setText(
            VEZIInspectorUtilities::formatSize(DVDVideoTitleSetInterface(*project()).getMenuDomainSize(oid())));
}

void VEZIInspectorVideoTitleSetHeaderModule::refreshNameField()
{
    if (oid() && project() && nameTextField())
        nameTextField()->setText(QAVVideoTitleSetAdditions::displayName(*project(), oid()));
}

// ==== General tab ====

namespace {

struct TitleSetText {
    const char* name;
    const char* labelKey;
    QString (*text)(VEZIProject&, DVDOID);
};

const TitleSetText kTitleSetVideoTexts[] = {
    {"resolution", "ResolutionLabel", &QAVVideoTitleSetAdditions::resolutionString},
    {"displayAspectRatio", "DisplayModeLabel", &QAVVideoTitleSetAdditions::displayAspectRatioString},
    {"frameRate", "FrameRateLabel", &QAVVideoTitleSetAdditions::frameRateString},
    {"codec", "CodecLabel", &QAVVideoTitleSetAdditions::codecString},
};
const TitleSetText kTitleSetAudioTexts[] = {
    {"audioFormat", "AudioFormatLabel", &QAVVideoTitleSetAdditions::audioFormatString},
    {"audioSampleRate", "SampleRateLabel", &QAVVideoTitleSetAdditions::audioSampleRateString},
    {"audioBitRate", "BitRateLabel", &QAVVideoTitleSetAdditions::audioBitRateString},
    {"audioSampleSize", "SampleSizeLabel", &QAVVideoTitleSetAdditions::audioSampleSizeString},
    {"audioChannels", "ChannelsLabel", &QAVVideoTitleSetAdditions::audioChannelsString},
};

} // namespace

QAVVideoTitleSetInspector::~QAVVideoTitleSetInspector()
{
    Platform::EndOfTurnQueue::instance().cancel(&_coalescingRefreshUpdate);
}

QString QAVVideoTitleSetInspector::getLabel() const
{
    return titleSetPaneText("General");
}

QWidget* QAVVideoTitleSetInspector::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("QAVVideoTitleSetInspector"));
    auto* outer = new QVBoxLayout(view);
    const auto group = [&](const char* titleKey, const auto& texts) {
        auto* box = new QGroupBox(titleSetPaneText(titleKey), view);
        auto* form = new QFormLayout(box);
        for (const TitleSetText& t : texts) {
            auto* value = new QLabel(box);
            value->setObjectName(QString::fromLatin1(t.name));
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            form->addRow(titleSetPaneText(t.labelKey), value);
        }
        outer->addWidget(box);
        return box;
    };
    _titleSetVideoFormat = group("VideoFormatBox", kTitleSetVideoTexts);
    _titleSetAudioFormat = group("AudioFormatBox", kTitleSetAudioTexts);
    outer->addStretch(1);
    view->resize(300, 300);
    return view;
}

void QAVVideoTitleSetInspector::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid())
        refreshAllControls();
}

void QAVVideoTitleSetInspector::setOID(DVDOID newOID)
{
    if (newOID == oid())
        return;
    _videoTitleSet = isValidOID(newOID) && project() && MethodsFromInterfaceLayer(*project()).getObjectPtr(newOID) ? newOID : 0;
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    refreshAllControls();
}

void QAVVideoTitleSetInspector::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid() || (project() && DVDMessageHelper::getSourceInNotification(note) != oid()))
        return;
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    if (DVDMessageHelper::getPropertyNameNrInNotification(note) == kVTSSpecAttributesProperty)
        _scheduleDelayedRefresh();
}

void QAVVideoTitleSetInspector::_scheduleDelayedRefresh()
{
    if (_coalescingRefreshUpdate)
        return;
    _coalescingRefreshUpdate = true;
    Platform::EndOfTurnQueue::instance().perform(
        [this] {
            _coalescingRefreshUpdate = false;
            refreshAllControls();
        },
        0, &_coalescingRefreshUpdate);
}

void QAVVideoTitleSetInspector::refreshAllControls()
{
    if (!isViewLoaded() || !project())
        return;
    ++m_refreshCount;
    const auto fill = [&](QWidget* box, const auto& texts) {
        for (const TitleSetText& t : texts)
            if (auto* label = box->findChild<QLabel*>(QString::fromLatin1(t.name)))
                label->setText(_videoTitleSet ? t.text(*project(), _videoTitleSet) : QString());
    };
    fill(_titleSetVideoFormat, kTitleSetVideoTexts);
    fill(_titleSetAudioFormat, kTitleSetAudioTexts);
}

QString QAVVideoTitleSetInspector::shownText(const QString& name) const
{
    for (const QWidget* box : {_titleSetVideoFormat, _titleSetAudioFormat})
        if (const QLabel* label = box ? box->findChild<QLabel*>(name) : nullptr)
            return label->text();
    return QString();
}

void VEZIRegisterInspectorVideoTitleSetPaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorVideoTitleSetHeaderModule"), [](const VEZIInspectorPaneEntry& entry) {
        return new VEZIInspectorVideoTitleSetHeaderModule(entry.viewName);
    });
    VEZIRegisterInspectorPaneClass(QStringLiteral("QAVVideoTitleSetInspector"), [](const VEZIInspectorPaneEntry& entry) {
        return new QAVVideoTitleSetInspector(entry.subCategoryID.value_or(65));
    });
}
