#include "InfoPanes/VEZIInfoPaneStoryViewModules.h"

#include "Controls/VEZISmallControls.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDGroupInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPanePanelTableModel.h"
#include "Runtime/Bundle.h"
#include "SlideShow/SlideShowTableViewCells.h"

#include <QAbstractTableModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kStoryPaneMenuProperty = 99;
constexpr uint32_t kStoryPaneNameProperty = 101;
constexpr uint32_t kStoryPanePrescriptProperty = 337;
constexpr uint32_t kStoryPaneEnabledSubtitlesProperty = 525;
constexpr uint32_t kStoryPaneEnabledAudioProperty = 526;
constexpr uint32_t kStoryEntryPaneMenuKeyProperty = 250;
constexpr uint32_t kStoryEntryPaneMarkerProperty = 251;
constexpr uint32_t kStoryEntryPaneTimePositionProperty = 139;
constexpr uint32_t kGroupPaneOIDArrayProperty = 348;
constexpr uint32_t kGroupPaneOIDArraySizeProperty = 349;
constexpr int32_t kStoryPanesPropertyChanged = 4;

QString storyPaneText(const char* key, const char* fallback)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(fallback), QStringLiteral("InfoPanes"));
}

uint32_t storyPaneProperty(const Platform::Notification& note)
{
    return uint32_t(DVDMessageHelper::getPropertyNameNrInNotification(note));
}

DVDPopupButton* storyPanePopUp(QWidget* parent, QFormLayout* form, const QString& label, const char* name)
{
    auto* popUp = new DVDPopupButton(parent);
    popUp->setObjectName(QString::fromLatin1(name));
    form->addRow(label, popUp);
    return popUp;
}

} // namespace

// ---- Story ----

VEZIInspectorStoryViewModule::~VEZIInspectorStoryViewModule() = default;

QString VEZIInspectorStoryViewModule::getLabel() const
{
    return storyPaneText("General", "General");
}

QWidget* VEZIInspectorStoryViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorStoryViewModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);
    auto* nameForm = new QFormLayout;
    m_StoryNameField = new QLineEdit(view);
    m_StoryNameField->setObjectName(QStringLiteral("m_StoryNameField"));
    nameForm->addRow(storyPaneText("NameLabel", "Name:"), m_StoryNameField);
    outer->addLayout(nameForm);
    // Return or leaving the field sends the action; an unchanged field renames nothing.
    QObject::connect(m_StoryNameField, &QLineEdit::editingFinished, view, [this] {
        if (m_StoryNameField->isModified())
            setStoryName();
    });
    outer->addWidget(makeDisplayConditionControls(view));
    outer->addWidget(makeWaitControls(view));
    auto* playback = new QGroupBox(view);
    auto* form = new QFormLayout(playback);
    m_PrescriptPopUp = storyPanePopUp(playback, form, storyPaneText("PrescriptLabel", "Prescript:"), "m_PrescriptPopUp");
    m_RCMenuPopUp = storyPanePopUp(playback, form, storyPaneText("MenuKeyLabel", "Menu key:"), "m_RCMenuPopUp");
    outer->addWidget(playback);

    m_EnabledStreamsTableView = new VEZITableViewForPanels(view);
    m_EnabledStreamsTableView->setObjectName(QStringLiteral("m_EnabledStreamsTableView"));
    auto* model = new VEZIInspectorPanelTableModel(
        {QStringLiteral("Stream"), QStringLiteral("Enabled")}, [this] { return numberOfRows(); },
        [this](const QString& column, int row) { return objectValue(column, row); }, m_EnabledStreamsTableView);
    model->checkColumns = {QStringLiteral("Enabled")};
    model->toggle = [this](const QString& column, int row) { setObjectValue(column, row); };
    m_streamsModel = model;
    m_EnabledStreamsTableView->setModel(model);
    m_EnabledStreamsTableView->verticalHeader()->hide();
    m_EnabledStreamsTableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_EnabledStreamsTableView->setMinimumHeight(110);
    outer->addWidget(m_EnabledStreamsTableView, 1);
    view->resize(300, 420);
    return view;
}

void VEZIInspectorStoryViewModule::viewDidLoad()
{
    VEZIInspectorDisplayConditionModule::viewDidLoad();
    // The "Enabled" column: a check box without a title.
    if (m_EnabledStreamsTableView)
        m_EnabledStreamsTableView->setItemDelegateForColumn(1, new SlideShowTableViewButtonCell(m_EnabledStreamsTableView));
    if (oid() && project()) {
        m_PrescriptPopUp->setParentID(oid(), kStoryPanePrescriptProperty, project());
        m_RCMenuPopUp->setParentID(oid(), kStoryPaneMenuProperty, project());
    }
    refreshAllControls();
}

void VEZIInspectorStoryViewModule::fetchStreamLists()
{
    m_EnabledAudioStreamsCL.reset();
    m_EnabledSubtitleStreamsCL.reset();
    if (!oid() || !project())
        return;
    DVDStoryInterface stories(*project());
    m_EnabledAudioStreamsCL = stories.getStoryAudioStreamsEnabledList(oid());
    m_EnabledSubtitleStreamsCL = stories.getStorySubtitleStreamsEnabledList(oid());
}

void VEZIInspectorStoryViewModule::setOID(DVDOID newOID)
{
    if (newOID == 0) {
        m_EnabledAudioStreamsCL.reset();
        m_EnabledSubtitleStreamsCL.reset();
    } else if (newOID != oid()) {
        VEZIInspectorDisplayConditionModule::setOID(newOID);
        fetchStreamLists();
        if (m_PrescriptPopUp && project()) {
            m_PrescriptPopUp->setParentID(newOID, kStoryPanePrescriptProperty, project());
            m_RCMenuPopUp->setParentID(newOID, kStoryPaneMenuProperty, project());
        }
        return;
    }
    VEZIInspectorDisplayConditionModule::setOID(newOID);
}

void VEZIInspectorStoryViewModule::refreshPopUpButtons()
{
    if (m_PrescriptPopUp)
        m_PrescriptPopUp->refreshButton();
    if (m_RCMenuPopUp)
        m_RCMenuPopUp->refreshButton();
}

void VEZIInspectorStoryViewModule::refreshStoryName()
{
    if (!m_StoryNameField || !project() || !oid())
        return;
    m_StoryNameField->setText(DVDStoryInterface(*project()).getStoryName(oid()));
    m_StoryNameField->setModified(false);
}

void VEZIInspectorStoryViewModule::setStoryName()
{
    if (!m_StoryNameField || !project() || !oid())
        return;
    m_StoryNameField->setModified(false);
    DVDStoryInterface(*project()).setStoryName(oid(), m_StoryNameField->text());
    // A name the model refused or changed shows as the model keeps it.
    refreshStoryName();
}

void VEZIInspectorStoryViewModule::reloadStreams()
{
    if (m_streamsModel)
        static_cast<VEZIInspectorPanelTableModel*>(m_streamsModel)->reload();
}

void VEZIInspectorStoryViewModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    if (!m_EnabledAudioStreamsCL || !m_EnabledSubtitleStreamsCL)
        fetchStreamLists();
    refreshWaitAfterPlayback();
    VEZIInspectorDisplayConditionModule::refreshAllControls();
    refreshStoryName();
    refreshPopUpButtons();
    reloadStreams();
}

void VEZIInspectorStoryViewModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorDisplayConditionModule::handleOIDChanged(note);
    if (!oid() || !isViewLoaded())
        return;
    switch (storyPaneProperty(note)) {
    case kStoryPaneNameProperty: refreshStoryName(); break;
    case kStoryPaneMenuProperty:
    case kStoryPanePrescriptProperty: refreshPopUpButtons(); break;
    case kStoryPaneEnabledSubtitlesProperty:
    case kStoryPaneEnabledAudioProperty:
        fetchStreamLists();
        reloadStreams();
        break;
    default: break;
    }
}

int VEZIInspectorStoryViewModule::numberOfRows() const
{
    if (!m_EnabledAudioStreamsCL || !m_EnabledSubtitleStreamsCL)
        return 0;
    return int(uint16_t(m_EnabledAudioStreamsCL->getNumItems() + m_EnabledSubtitleStreamsCL->getNumItems()));
}

QVariant VEZIInspectorStoryViewModule::objectValue(const QString& column, int row) const
{
    if (row < 0 || row >= numberOfRows() || !project())
        return QVariant();
    const int audioCount = int(m_EnabledAudioStreamsCL->getNumItems());
    const bool audio = row < audioCount;
    const uint32_t index = uint32_t(audio ? row : row - audioCount);
    if (column == QLatin1String("Stream"))
        return (audio ? m_EnabledAudioStreamsCL : m_EnabledSubtitleStreamsCL)->getItemName(index);
    if (column == QLatin1String("Enabled")) {
        DVDStoryInterface stories(*project());
        const std::shared_ptr<DVDBitset> flags = audio ? stories.getStoryAudioFlags(oid()) : stories.getStorySubtitleFlags(oid());
        return flags && flags->get(index);
    }
    return QVariant();
}

void VEZIInspectorStoryViewModule::setObjectValue(const QString& column, int row)
{
    if (column != QLatin1String("Enabled") || row < 0 || row >= numberOfRows() || !project() || !oid())
        return;
    const int audioCount = int(m_EnabledAudioStreamsCL->getNumItems());
    const bool audio = row < audioCount;
    const uint32_t index = uint32_t(audio ? row : row - audioCount);
    DVDStoryInterface stories(*project());
    const std::shared_ptr<DVDBitset> stored = audio ? stories.getStoryAudioFlags(oid()) : stories.getStorySubtitleFlags(oid());
    std::shared_ptr<DVDBitset> flags = stored ? stored->clone() : DVDBitset::createDVDBitsetWithBits(0);
    flags->toggle(index);
    if (audio)
        stories.setStoryAudioFlags(oid(), flags);
    else
        stories.setStorySubtitleFlags(oid(), flags);
    reloadStreams();
}

// ---- Story entry ----

VEZIInspectorStoryMarkerViewModule::~VEZIInspectorStoryMarkerViewModule() = default;

QString VEZIInspectorStoryMarkerViewModule::getLabel() const
{
    return storyPaneText("General", "General");
}

QWidget* VEZIInspectorStoryMarkerViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorStoryMarkerViewModule"));
    auto* form = new QFormLayout(view);
    m_AbsoluteTimecode = new DVDTimecodeTextField(view);
    m_AbsoluteTimecode->setObjectName(QStringLiteral("m_AbsoluteTimecode"));
    m_AbsoluteTimecode->setReadOnly(true);
    form->addRow(QObject::tr("Position:"), m_AbsoluteTimecode);
    m_RelativeTimecode = new DVDTimecodeTextField(view);
    m_RelativeTimecode->setObjectName(QStringLiteral("m_RelativeTimecode"));
    m_RelativeTimecode->setReadOnly(true);
    form->addRow(QObject::tr("In story:"), m_RelativeTimecode);
    m_MenuPopUp = storyPanePopUp(view, form, storyPaneText("MenuKeyLabel", "Menu key:"), "m_MenuPopUp");
    m_TrackMarkerPopUp = storyPanePopUp(view, form, QObject::tr("Marker:"), "m_TrackMarkerPopUp");
    view->resize(300, 140);
    return view;
}

void VEZIInspectorStoryMarkerViewModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid())
        refreshAllControls();
}

void VEZIInspectorStoryMarkerViewModule::setOID(DVDOID newOID)
{
    if (newOID != 0) {
        for (DVDTimecodeTextField* field : {m_AbsoluteTimecode, m_RelativeTimecode})
            if (field)
                field->setReadOnly(true);
    } else {
        m_markerObservation.clear();
        if (m_MenuPopUp)
            m_MenuPopUp->setParentID(0, 0, nullptr);
        if (m_TrackMarkerPopUp)
            m_TrackMarkerPopUp->setParentID(0, 0, nullptr);
    }
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

void VEZIInspectorStoryMarkerViewModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    refreshAbsoluteTimecode();
    refreshPopUpButtons();
}

void VEZIInspectorStoryMarkerViewModule::refreshAbsoluteTimecode()
{
    if (!oid() || !project() || !m_AbsoluteTimecode)
        return;
    DVDTrackInterface tracks(*project());
    const DVDOID marker = DVDStoryInterface(*project()).getEntryMarkerRef(oid());
    m_markerObservation.clear();
    m_markerObservation.observe(project(), this, kStoryPanesPropertyChanged, marker,
                                [this](const Platform::Notification& note) {
                                    if (storyPaneProperty(note) == kStoryEntryPaneTimePositionProperty)
                                        refreshAbsoluteTimecode();
                                });
    const DVDOID owner = tracks.getParentTrackOrSlideShowID(marker);
    m_AbsoluteTimecode->setTimecodeFormat(tracks.getTrackTimeCodeFormat(owner));
    m_AbsoluteTimecode->setFromSCR(DVDMarkerInterface(*project()).getMarkerPos(marker));
}

void VEZIInspectorStoryMarkerViewModule::refreshPopUpButtons()
{
    if (!oid() || !project() || !m_MenuPopUp)
        return;
    m_MenuPopUp->setParentID(oid(), kStoryEntryPaneMenuKeyProperty, project());
    // The entry's own track is never its marker.
    const DVDOID track = MethodsFromInterfaceLayer(*project()).getParentIDOfType(oid(), eDVDTrack_CLASSID);
    m_TrackMarkerPopUp->clearExcludedValues();
    if (isValidOID(track))
        m_TrackMarkerPopUp->excludeItemValue(track);
    m_TrackMarkerPopUp->setParentID(oid(), kStoryEntryPaneMarkerProperty, project());
    m_TrackMarkerPopUp->refreshButton();
}

void VEZIInspectorStoryMarkerViewModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    if (!oid() || !isViewLoaded())
        return;
    switch (storyPaneProperty(note)) {
    case kStoryEntryPaneMenuKeyProperty: m_MenuPopUp->refreshButton(); break;
    case kStoryEntryPaneMarkerProperty:
        m_TrackMarkerPopUp->refreshButton();
        refreshAbsoluteTimecode();
        break;
    case kStoryEntryPaneTimePositionProperty: refreshAbsoluteTimecode(); break;
    default: break;
    }
}

// ---- Group ----

VEZIInspectorGroupViewModule::~VEZIInspectorGroupViewModule() = default;

QString VEZIInspectorGroupViewModule::getLabel() const
{
    return storyPaneText("General", "General");
}

QWidget* VEZIInspectorGroupViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorGroupViewModule"));
    auto* layout = new QVBoxLayout(view);
    m_GroupMembersTable = new QTableView(view);
    m_GroupMembersTable->setObjectName(QStringLiteral("m_GroupMembersTable"));
    auto* model = new VEZIInspectorPanelTableModel(
        {QStringLiteral("object name"), QStringLiteral("object type")}, [this] { return numberOfRows(); },
        [this](const QString& column, int row) { return objectValue(column, row); }, m_GroupMembersTable);
    m_membersModel = model;
    m_GroupMembersTable->setModel(model);
    m_GroupMembersTable->verticalHeader()->hide();
    m_GroupMembersTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(m_GroupMembersTable);
    view->resize(300, 200);
    return view;
}

void VEZIInspectorGroupViewModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid())
        refreshAllControls();
}

void VEZIInspectorGroupViewModule::refreshAllControls()
{
    if (m_membersModel)
        static_cast<VEZIInspectorPanelTableModel*>(m_membersModel)->reload();
}

void VEZIInspectorGroupViewModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    if (!oid())
        return;
    const uint32_t property = storyPaneProperty(note);
    if (property == kGroupPaneOIDArrayProperty || property == kGroupPaneOIDArraySizeProperty)
        refreshAllControls();
}

int VEZIInspectorGroupViewModule::numberOfRows() const
{
    return oid() && project() ? int(DVDGroupInterface(*project()).getNumGroupObjects(oid())) : 0;
}

QVariant VEZIInspectorGroupViewModule::objectValue(const QString& column, int row) const
{
    if (!oid() || !project() || row < 0)
        return QVariant();
    DVDGroupInterface groups(*project());
    const DVDOID shown = groups.getParentID(groups.getGroupObjectID(oid(), uint32_t(row)));
    if (column == QLatin1String("object name"))
        return groups.getPropertyName(shown);
    if (column == QLatin1String("object type"))
        return classNameForClassID(groups.getClassID(shown));
    return QVariant();
}

void VEZIRegisterInspectorStoryPaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorStoryViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorStoryViewModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorStoryMarkerViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorStoryMarkerViewModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorGroupViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorGroupViewModule; });
}
