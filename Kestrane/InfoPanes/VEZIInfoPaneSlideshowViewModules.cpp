#include "InfoPanes/VEZIInfoPaneSlideshowViewModules.h"
#include "InfoPanes/VEZIInfoPanePropertyNumbers.h"

#include "Controls/VEZISmallControls.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeFormatter.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPanePanelTableModel.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Runtime/PropertyList.h"
#include "Timeline/VEZITimeBaseHelper.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIInfoPaneUtilities.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIShellPanels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

constexpr uint32_t kSlideshowPaneAudioKeyProperty = 9;
constexpr uint32_t kSlideshowPaneAssetProperty = 7;
constexpr uint32_t kSlideshowPaneDisplayModeProperty = 53;
constexpr uint32_t kSlideshowPaneMenuKeyProperty = 99;
constexpr uint32_t kSlideshowPanePreScriptProperty = 108;
constexpr uint32_t kSlideshowPaneSubtitleKeyProperty = 126;
constexpr uint32_t kSlideshowPaneChapterKeyProperty = 129;
constexpr uint32_t kSlideshowPaneAngleKeyProperty = 151;
constexpr uint32_t kSlideshowPaneAudioAssetProperty = 196;
constexpr uint32_t kSlideshowPaneAudioModeProperty = 370;
constexpr uint32_t kSlideshowPaneWaitProperty = 463;
constexpr uint32_t kSlideshowPaneInfiniteWaitProperty = 464;
constexpr uint32_t kSlideshowPaneResolutionProperty = 555;
constexpr int32_t kSlideshowPaneNotSetChoices = 1;
constexpr int32_t kSlideshowPaneAudioAssetKind = 2;
// Drag types the audio list takes: audio, audios, a video with its audio.
constexpr uint32_t kSlideshowAudioDragTypes = 0x30200;
constexpr const char* kSlideshowAudioRowsSource = "VEZISlideshowAudioRowsSource";
constexpr DVDOID kSlideshowPaneNoParent = ~DVDOID(0);

QString slideshowPaneText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("SlideshowProperties"));
}

QString slideshowPaneTextOf(const char* key, const char* table)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QString::fromLatin1(table));
}

uint32_t slideshowPaneProperty(const Platform::Notification& note)
{
    return uint32_t(DVDMessageHelper::getPropertyNameNrInNotification(note));
}

void slideshowPaneShowText(QLineEdit* field, const QString& value)
{
    if (field->text() != value)
        field->setText(value);
    field->setModified(false);
}

Glaze::TextField* slideshowPaneField(QWidget* parent, const char* name)
{
    auto* field = new Glaze::TextField(parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

// Shows the error the model left in the context under title, and clears it.
void slideshowPaneShowModelError(const QString& title)
{
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    if (const DVDErrorPtr error = errors.currentError()) {
        DVDDialogManagerInterface::showError(error->message(), title);
        errors.clear();
    }
}

// The audio list: rows drag out (to reorder them) and files or project items drop between rows.
class SlideshowAudioTableModel : public VEZIInspectorPanelTableModel, public NorvTableViewDataSource, public NorvTableRowDeleter {
public:
    SlideshowAudioTableModel(VEZIInspectorSlideshowViewModule* pane, QObject* parent)
        : VEZIInspectorPanelTableModel({QStringLiteral("File"), QStringLiteral("Duration")}, [pane] { return pane->numberOfRows(); },
                                       [pane](const QString& column, int row) { return pane->objectValue(column, row); }, parent),
          m_pane(pane)
    {
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Rows drag; drops land between rows only (never on a row).
        return index.isValid() ? VEZIInspectorPanelTableModel::flags(index) | Qt::ItemIsDragEnabled : Qt::ItemIsDropEnabled;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::LinkAction; }
    QStringList mimeTypes() const override { return {VEZIDragDropProjectItemsPboardType, QStringLiteral("text/uri-list")}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) const override
    {
        return data && m_pane->validateDrop(*data, row, parent.isValid());
    }
    bool dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) override
    {
        if (!data || parent.isValid())
            return false;
        return m_pane->acceptDrop(*data, row < 0 ? rowCount() : row);
    }
    // Backspace, Delete and forward delete remove the selected files.
    void tableViewDeleteRows(NorvExtendedTableView*, const QList<int>&) override { m_pane->removeAudioFile(); }

private:
    VEZIInspectorSlideshowViewModule* m_pane;
};

QMimeData* SlideshowAudioTableModel::mimeData(const QModelIndexList& indexes) const
{
    VEZIProject* project = m_pane->project();
    if (!project)
        return nullptr;
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (!rows.contains(index.row()))
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    DVDTrackInterface tracks(*project);
    QList<VEZIProjectItem> items;
    for (int row : rows)
        if (const auto item = VEZIProjectItem::projectItemFromOID(tracks.getSlideshowAudioClipID(m_pane->oid(), uint32_t(row)), *project))
            items << *item;
    const std::optional<QByteArray> bytes =
        Platform::dataFromPropertyList(VEZIProjectItem::propertyListRepresentationFromArray(items), Platform::PropertyListFormat::Binary);
    if (!bytes)
        return nullptr;
    auto* data = new QMimeData;
    data->setData(VEZIDragDropProjectItemsPboardType, *bytes);
    // Rows dragged inside the list reorder it.
    data->setProperty(kSlideshowAudioRowsSource, QVariant::fromValue(quintptr(m_pane)));
    return data;
}

} // namespace

// ==== Slideshow "General" ====

VEZIInspectorSlideshowViewModule::VEZIInspectorSlideshowViewModule() : m_look(*this, slideshowPaneText("SlideshowChangeUndo")) {}

VEZIInspectorSlideshowViewModule::~VEZIInspectorSlideshowViewModule()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    m_streamObservations.clear();
    m_diskObservation.clear();
}

QString VEZIInspectorSlideshowViewModule::getLabel() const
{
    return slideshowPaneTextOf("General", "InfoPanes");
}

int32_t VEZIInspectorSlideshowViewModule::durationTimecodeFormat(bool ntsc, bool dropFrame)
{
    if (!ntsc)
        return kTimeCode25;
    return dropFrame ? kTimeCode2997Drop : kTimeCode2997;
}

QWidget* VEZIInspectorSlideshowViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorSlideshowViewModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);

    auto* look = new QGroupBox(view);
    auto* lookForm = new QFormLayout(look);
    m_look.addResolutionRows(look, lookForm);
    outer->addWidget(look);

    auto* audio = new QGroupBox(slideshowPaneText("AudioBox"), view);
    auto* audioLayout = new QVBoxLayout(audio);
    m_SlideShowDurationOptionsRadioButtons = new QButtonGroup(audio);
    auto* keep = new QRadioButton(slideshowPaneText("SlideDurationsOption"), audio);
    keep->setObjectName(QStringLiteral("m_SlideDurationsOption"));
    auto* fit = new QRadioButton(slideshowPaneText("FitToAudioOption"), audio);
    fit->setObjectName(QStringLiteral("m_FitToAudioOption"));
    m_SlideShowDurationOptionsRadioButtons->addButton(keep, kSlideDurationsTag);
    m_SlideShowDurationOptionsRadioButtons->addButton(fit, kFitToAudioTag);
    audioLayout->addWidget(keep);
    m_SlideShowLoopAudioCheckbox = new QCheckBox(slideshowPaneText("LoopAudio"), audio);
    m_SlideShowLoopAudioCheckbox->setObjectName(QStringLiteral("m_SlideShowLoopAudioCheckbox"));
    auto* loopRow = new QHBoxLayout;
    loopRow->addSpacing(20);
    loopRow->addWidget(m_SlideShowLoopAudioCheckbox);
    audioLayout->addLayout(loopRow);
    audioLayout->addWidget(fit);

    m_AudioTable = new VEZITableViewForPanels(audio);
    m_AudioTable->setObjectName(QStringLiteral("m_AudioTable"));
    auto* model = new SlideshowAudioTableModel(this, m_AudioTable);
    m_audioModel = model;
    m_AudioTable->setModel(model);
    m_AudioTable->setDataSource(model);
    m_AudioTable->setAllowsItemDeletionByKeystroke(true);
    m_AudioTable->verticalHeader()->hide();
    m_AudioTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_AudioTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_AudioTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_AudioTable->setDragDropMode(QAbstractItemView::DragDrop);
    m_AudioTable->setDragDropOverwriteMode(false);
    m_AudioTable->setDropIndicatorShown(true);
    m_AudioTable->setDefaultDropAction(Qt::LinkAction);
    m_AudioTable->setMinimumHeight(100);
    audioLayout->addWidget(m_AudioTable, 1);
    auto* buttons = new QHBoxLayout;
    m_AddAudioButton = new QPushButton(QStringLiteral("+"), audio);
    m_AddAudioButton->setObjectName(QStringLiteral("m_AddAudioButton"));
    m_RemoveAudioButton = new QPushButton(QStringLiteral("\u2212"), audio);
    m_RemoveAudioButton->setObjectName(QStringLiteral("m_RemoveAudioButton"));
    for (QPushButton* button : {m_AddAudioButton, m_RemoveAudioButton})
        button->setFixedWidth(28);
    buttons->addWidget(m_AddAudioButton);
    buttons->addWidget(m_RemoveAudioButton);
    buttons->addStretch(1);
    audioLayout->addLayout(buttons);
    auto* times = new QFormLayout;
    m_TotalAudioDurationText = slideshowPaneField(audio, "m_TotalAudioDurationText");
    m_RunningTimeDurationField = slideshowPaneField(audio, "m_RunningTimeDurationField");
    for (Glaze::TextField* field : {m_TotalAudioDurationText, m_RunningTimeDurationField}) {
        field->setReadOnly(true);
        field->setFormatter(std::make_unique<DVDTimecodeFormatter>(kTimeCode2997Drop));
    }
    times->addRow(slideshowPaneText("TotalAudioLabel"), m_TotalAudioDurationText);
    times->addRow(slideshowPaneText("RunningTimeLabel"), m_RunningTimeDurationField);
    audioLayout->addLayout(times);
    outer->addWidget(audio, 1);

    outer->addWidget(m_look.makeWebLinkBox(view));

    QObject::connect(m_SlideShowDurationOptionsRadioButtons, &QButtonGroup::idClicked, view, [this](int) {
        if (!m_refreshing)
            setSlideShowDurationOptions(true);
    });
    QObject::connect(m_SlideShowLoopAudioCheckbox, &QAbstractButton::clicked, view, [this] {
        if (!m_refreshing)
            setSlideShowLoopAudio();
    });
    QObject::connect(m_AddAudioButton, &QAbstractButton::clicked, view, [this] { addAudioFile(); });
    QObject::connect(m_RemoveAudioButton, &QAbstractButton::clicked, view, [this] { removeAudioFile(); });
    view->resize(320, 640);
    return scrollingView(view);
}

void VEZIInspectorSlideshowViewModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (!m_durationColumnFormatter)
        m_durationColumnFormatter = std::make_unique<DVDTimecodeFormatter>(kTimeCode2997Drop);
    if (oid() && project()) {
        m_look.rebuildResolutionPopup();
        _updateTimecodeFormatters();
        selectSlideDurationsWhenEachSlideHasItsAudio();
        refreshAllControls();
    }
}

DVDOID VEZIInspectorSlideshowViewModule::audioStream() const
{
    if (!oid() || !project())
        return 0;
    const DVDOID stream = DVDTrackInterface(*project()).getTrackAudioStreamID(oid(), 0);
    return isValidOID(stream) ? stream : 0;
}

void VEZIInspectorSlideshowViewModule::selectSlideDurationsWhenEachSlideHasItsAudio()
{
    // The options are off then; the slides' own durations are what holds.
    if (audioMode() != kSlideshowAudioClipPerSlide || !m_SlideShowDurationOptionsRadioButtons)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_SlideShowDurationOptionsRadioButtons->button(kSlideDurationsTag)->setChecked(true);
    m_refreshing = was;
}

int32_t VEZIInspectorSlideshowViewModule::audioMode() const
{
    return oid() && project() ? DVDSlideshowInterface(*project()).getSlideShowAudioMode(oid()) : kSlideshowNormalAudio;
}

void VEZIInspectorSlideshowViewModule::addStreamObservers()
{
    m_streamObservations.clear();
    if (!oid() || !project())
        return;
    if (const DVDOID stream = audioStream()) {
        const auto changed = [this](const Platform::Notification&) {
            reloadAudioTable();
            refreshTotalDuration();
        };
        m_streamObservations.observe(project(), this, eMESSAGE_CHILD_ADDED, stream, changed);
        m_streamObservations.observe(project(), this, eMESSAGE_CHILD_MOVED, stream, changed);
        m_streamObservations.observe(project(), this, eMESSAGE_CHILD_DELETED, stream,
                                     [this](const Platform::Notification&) { handleAudioClipDeleted(); });
        return;
    }
    // No audio stream yet: wait for the first one.
    const DVDOID folder = MethodsFromInterfaceLayer(*project()).getChildIDByPersname(oid(), QStringLiteral("AudioStreamArray"));
    m_streamObservations.observe(project(), this, eMESSAGE_CHILD_ADDED, folder, [this](const Platform::Notification&) {
        if (audioStream())
            addStreamObservers();
    });
}

void VEZIInspectorSlideshowViewModule::setOID(DVDOID newOID)
{
    const bool changed = newOID != oid();
    if (changed) {
        m_streamObservations.clear();
        m_diskObservation.clear();
        m_assetObservation.reset();
    }
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    if (changed && newOID && project()) {
        addStreamObservers();
        _updateTimecodeFormatters();
        selectSlideDurationsWhenEachSlideHasItsAudio();
        // The slideshow posts it once it has laid itself out again after its overall audio changed
        // length (the file read again, a clip trimmed): the list and the durations follow.
        if (const void* slideshow = MethodsFromInterfaceLayer(*project()).getObjectPtr(newOID))
            m_assetObservation = Platform::NotificationCenter::defaultCenter().addObserver(
                this, QAVAssociatedAssetWasModifiedNotification, slideshow,
                [this](const Platform::Notification&) { refreshAllControls(); });
        m_diskObservation.observe(project(), this, eMESSAGE_PROPERTY_CHANGED, DVDDiskInterface(*project()).getDiskID(),
                                  [this](const Platform::Notification& note) { handleDiskChanged(note); });
    }
    if (changed && newOID && project())
        m_look.rebuildResolutionPopup();
}

void VEZIInspectorSlideshowViewModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    m_look.adjustControlsForStandardVersion();
    m_look.refreshLintrelState();
    refreshPopUpButtons();
    refreshTotalDuration();
    refreshSlideShowAudioOptions();
    reloadAudioTable();
}

void VEZIInspectorSlideshowViewModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    if (!oid() || !isViewLoaded())
        return;
    switch (slideshowPaneProperty(note)) {
    case kSlideshowPaneDisplayModeProperty: refreshPopUpButtons(); break;
    case kDurationProperty: refreshTotalDuration(); break;
    case kAccessURLProperty:
    case kAccessNameProperty:
    case kAccessEnabledProperty: m_look.refreshLintrelState(); break;
    case kSlideshowPaneAudioModeProperty:
        setDurationOptionsFromSlideShowAudioMode();
        reloadAudioTable();
        refreshTotalDuration();
        break;
    case kSlideshowPaneResolutionProperty: m_look.refreshResolution(); break;
    default: break;
    }
}

void VEZIInspectorSlideshowViewModule::handleDiskChanged(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded())
        return;
    const uint32_t property = slideshowPaneProperty(note);
    if (property == uint32_t(kVideoStandardProperty))
        _updateTimecodeFormatters();
    if (property != uint32_t(kDVDStandardVersionProperty))
        return;
    m_look.adjustControlsForStandardVersion();
    m_look.rebuildResolutionPopup();
    m_look.refreshResolution();
}

void VEZIInspectorSlideshowViewModule::refreshPopUpButtons()
{
    m_look.refreshResolution();
}

// ---- Audio mode ----

void VEZIInspectorSlideshowViewModule::refreshSlideShowAudioOptions()
{
    setDurationOptionsFromSlideShowAudioMode();
}

void VEZIInspectorSlideshowViewModule::setDurationOptionsFromSlideShowAudioMode()
{
    if (!m_SlideShowDurationOptionsRadioButtons)
        return;
    const int32_t mode = oid() && project() ? audioMode() : kSlideshowNormalAudio;
    const bool was = std::exchange(m_refreshing, true);
    QAbstractButton* keep = m_SlideShowDurationOptionsRadioButtons->button(kSlideDurationsTag);
    QAbstractButton* fit = m_SlideShowDurationOptionsRadioButtons->button(kFitToAudioTag);
    switch (mode) {
    case kSlideshowLoopAudio:
    case kSlideshowNormalAudio:
    default:
        keep->setChecked(true);
        keep->setEnabled(true);
        fit->setEnabled(true);
        m_SlideShowLoopAudioCheckbox->setChecked(mode == kSlideshowLoopAudio);
        m_SlideShowLoopAudioCheckbox->setEnabled(true);
        break;
    case kSlideshowFitToAudio:
        fit->setChecked(true);
        keep->setEnabled(true);
        fit->setEnabled(true);
        m_SlideShowLoopAudioCheckbox->setEnabled(false);
        break;
    case kSlideshowAudioClipPerSlide:
        keep->setEnabled(false);
        fit->setEnabled(false);
        m_SlideShowLoopAudioCheckbox->setEnabled(false);
        break;
    }
    m_refreshing = was;
}

void VEZIInspectorSlideshowViewModule::deleteLoopRepetitions()
{
    const DVDOID stream = audioStream();
    if (!stream)
        return;
    const uint32_t own = DVDTrackInterface(*project()).numSlideshowAudioClips(oid());
    DVDStreamInterface streams(*project());
    const uint32_t count = streams.getNumStreamClips(stream);
    for (uint32_t index = count; index > own; --index)
        streams.deleteStreamClipAtIndex(stream, index - 1);
}

void VEZIInspectorSlideshowViewModule::setSlideShowDurationOptions(bool fromOptions)
{
    if (!oid() || !project())
        return;
    VEZIInspectorUndoStep(project(), slideshowPaneTextOf("OverallAudioMode", "SlideShowUndo"), [&] {
        int32_t mode = kSlideshowNormalAudio;
        if (fromOptions && m_SlideShowDurationOptionsRadioButtons->checkedId() == kSlideDurationsTag) {
            mode = m_SlideShowLoopAudioCheckbox->isChecked() ? kSlideshowLoopAudio : kSlideshowNormalAudio;
        } else if (fromOptions) {
            if (audioMode() == kSlideshowLoopAudio)
                deleteLoopRepetitions();
            mode = kSlideshowFitToAudio;
        }
        DVDTrackInterface tracks(*project());
        DVDSlideshowInterface(*project()).setSlideShowAudioModeFromDurationOptions(oid(), mode, tracks.getTrackVideoStreamID(oid(), 0));
    });
    setDurationOptionsFromSlideShowAudioMode();
}

void VEZIInspectorSlideshowViewModule::setSlideShowLoopAudio(bool fromMenu)
{
    if (!oid() || !project())
        return;
    VEZIInspectorUndoStep(project(), slideshowPaneTextOf("OverallAudioMode", "SlideShowUndo"), [&] {
        const int32_t current = audioMode();
        const bool wanted = fromMenu ? current != kSlideshowLoopAudio : m_SlideShowLoopAudioCheckbox->isChecked();
        if (!wanted && current == kSlideshowLoopAudio)
            deleteLoopRepetitions();
        DVDTrackInterface tracks(*project());
        DVDSlideshowInterface(*project()).setSlideShowAudioModeFromDurationOptions(
            oid(), wanted ? kSlideshowLoopAudio : kSlideshowNormalAudio, tracks.getTrackVideoStreamID(oid(), 0));
    });
    setDurationOptionsFromSlideShowAudioMode();
}

int32_t VEZIInspectorSlideshowViewModule::audioModeFromLastUserSelection() const
{
    const int checked = m_SlideShowDurationOptionsRadioButtons ? m_SlideShowDurationOptionsRadioButtons->checkedId() : kSlideDurationsTag;
    if (checked == kSlideDurationsTag && m_SlideShowLoopAudioCheckbox->isChecked())
        return kSlideshowLoopAudio;
    return checked == kFitToAudioTag ? kSlideshowFitToAudio : kSlideshowNormalAudio;
}

// ---- Durations ----

void VEZIInspectorSlideshowViewModule::_updateTimecodeFormatters()
{
    if (!project())
        return;
    const int32_t format = durationTimecodeFormat(DVDDiskInterface(*project()).isNTSC(), VEZIUserPreferences().isEncodingDropFrame());
    for (Glaze::TextField* field : {m_TotalAudioDurationText, m_RunningTimeDurationField})
        if (auto* formatter = field ? dynamic_cast<DVDTimecodeFormatter*>(field->formatter()) : nullptr; formatter && formatter->timecodeFormat() != format) {
            formatter->setTimecodeFormat(format);
            field->setObjectValue(field->objectValue());
        }
    if (m_durationColumnFormatter && m_durationColumnFormatter->timecodeFormat() != format) {
        m_durationColumnFormatter->setTimecodeFormat(format);
        if (m_AudioTable)
            m_AudioTable->viewport()->update();
    }
}

void VEZIInspectorSlideshowViewModule::refreshTotalDuration()
{
    // The total waits for the end of the turn, after the model has finished the change.
    if (!Platform::EndOfTurnQueue::instance().isPending(this, QStringLiteral("total")))
        Platform::EndOfTurnQueue::instance().perform([this] { _refreshTotalDuration(); }, 100, this, QStringLiteral("total"));
    _refreshStreamDuration();
}

void VEZIInspectorSlideshowViewModule::_refreshTotalDuration()
{
    if (!oid() || !project() || !m_TotalAudioDurationText)
        return;
    uint64_t total = 0;
    DVDTrackInterface tracks(*project());
    if (audioMode() != kSlideshowAudioClipPerSlide)
        if (const uint32_t count = tracks.numSlideshowAudioClips(oid()))
            total = DVDClipInterface(*project()).getClipEndTime(tracks.getSlideshowAudioClipID(oid(), count - 1));
    m_TotalAudioDurationText->setObjectValue(QVariant::fromValue(qulonglong(total)));
}

void VEZIInspectorSlideshowViewModule::_refreshStreamDuration()
{
    if (!oid() || !project() || !m_RunningTimeDurationField)
        return;
    m_RunningTimeDurationField->setObjectValue(QVariant::fromValue(qulonglong(DVDTrackInterface(*project()).getPrimaryStreamLength(oid()))));
}

// ---- The audio list ----

int VEZIInspectorSlideshowViewModule::numberOfRows() const
{
    if (!oid() || !project() || audioMode() == kSlideshowAudioClipPerSlide)
        return 0;
    return int(DVDTrackInterface(*project()).numSlideshowAudioClips(oid()));
}

QVariant VEZIInspectorSlideshowViewModule::objectValue(const QString& column, int row) const
{
    if (!oid() || !project() || row < 0)
        return QVariant();
    const DVDOID clip = DVDTrackInterface(*project()).getSlideshowAudioClipID(oid(), uint32_t(row));
    const DVDOID asset = DVDClipInterface(*project()).getClipAssetID(clip);
    DVDAssetInterface assets(*project());
    if (column == QLatin1String("File"))
        return QFileInfo(assets.getAssetFileName(asset)).fileName();
    if (column == QLatin1String("Duration")) {
        const QVariant duration = QVariant::fromValue(qulonglong(assets.getAssetDuration(asset)));
        return m_durationColumnFormatter ? m_durationColumnFormatter->stringForObjectValue(duration) : duration;
    }
    return QVariant();
}

void VEZIInspectorSlideshowViewModule::reloadAudioTable()
{
    if (m_audioModel)
        static_cast<SlideshowAudioTableModel*>(m_audioModel)->reload();
}

bool VEZIInspectorSlideshowViewModule::newAudioClipFromAsset(DVDOID asset, int32_t index)
{
    if (!oid() || !project() || !isValidOID(asset) || MethodsFromInterfaceLayer(*project()).getClassID(asset) != eDVDAudioAsset_CLASSID)
        return false;
    DVDTrackInterface tracks(*project());
    if (audioMode() == kSlideshowAudioClipPerSlide) {
        // The slides' own clips give way to the overall audio.
        if (const DVDOID stream = audioStream())
            DVDStreamInterface(*project()).deleteAllStreamClips(stream);
        DVDSlideshowInterface(*project()).setSlideShowAudioMode(oid(), audioModeFromLastUserSelection());
    }
    if (isValidOID(tracks.newSlideshowAudioClip(oid(), asset, index)))
        return true;
    slideshowPaneShowModelError(slideshowPaneText("AddAudioErrorKeySlideshow"));
    return false;
}

void VEZIInspectorSlideshowViewModule::addAudioFile()
{
    if (!oid() || !project())
        return;
    VEZIFilePanel panel;
    panel.title = slideshowPaneText("ChooseAudioFileKey");
    panel.prompt = slideshowPaneTextOf("Choose", "AppGeneral");
    panel.directory = VEZIUserPreferences().getDefaultAssetImportFolder();
    panel.multiple = true;
    // The sounds the import reads.
    for (const QString& type : DVDAsset::importableSoundFileExtensions())
        panel.types << type << type.toUpper();
    const VEZIFilePanelResult result = VEZIShellPanels::shared().runFilePanel(panel);
    if (result.paths.isEmpty())
        return;
    if (!result.directory.isEmpty())
        VEZIUserPreferences().setDefaultAssetImportFolder(result.directory);
    VEZIInspectorUndoStep(project(), slideshowPaneTextOf("AddOverallAudio", "SlideShowUndo"), [&] {
        for (const QString& path : result.paths) {
            DVDOID first = 0, second = 0;
            DVDAssetFolderInterface(*project()).newAssetInMainFolder(path, &first, &second, kSlideshowPaneAudioAssetKind);
            if (!newAudioClipFromAsset(first, -1))
                break;
        }
    });
}

void VEZIInspectorSlideshowViewModule::removeAudioFile()
{
    if (!oid() || !project() || !m_AudioTable)
        return;
    QList<uint32_t> rows;
    for (const QModelIndex& index : m_AudioTable->selectionModel()->selectedRows())
        rows << uint32_t(index.row());
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    VEZIInspectorUndoStep(project(), slideshowPaneTextOf("DeleteOverallAudio", "SlideShowUndo"),
                          [&] { DVDTrackInterface(*project()).deleteSlideshowAudioClips(oid(), rows); });
}

void VEZIInspectorSlideshowViewModule::handleAudioClipDeleted()
{
    reloadAudioTable();
    refreshTotalDuration();
    if (!oid() || !project())
        return;
    const int32_t mode = audioMode();
    if (mode == kSlideshowAudioClipPerSlide || numberOfRows() > 0)
        return;
    // Without overall audio each slide may carry its own again; fitted slides go back to the
    // default length.
    DVDSlideshowInterface slideshows(*project());
    slideshows.setSlideShowAudioMode(oid(), kSlideshowAudioClipPerSlide);
    if (mode == kSlideshowFitToAudio)
        slideshows.setAllSlidesToDefaultDurationForStream(DVDTrackInterface(*project()).getTrackVideoStreamID(oid(), 0), oid());
}

bool VEZIInspectorSlideshowViewModule::validateDrop(const QMimeData& data, int, bool onItem) const
{
    if (onItem || !oid() || !project())
        return false;
    if (data.property(kSlideshowAudioRowsSource).value<quintptr>() == quintptr(this))
        return true;
    const int32_t type = VEZIDragNDropManager::determineDragTypeFromSender(data, *project(), true, true);
    return type >= 0 && type <= 17 && (kSlideshowAudioDragTypes & (1u << type)) != 0;
}

bool VEZIInspectorSlideshowViewModule::acceptDrop(const QMimeData& data, int row)
{
    if (!oid() || !project())
        return false;
    DVDTrackInterface tracks(*project());
    const bool ownRows = data.property(kSlideshowAudioRowsSource).value<quintptr>() == quintptr(this);
    std::optional<QList<VEZIProjectItem>> items;
    if (data.hasFormat(VEZIDragDropProjectItemsPboardType))
        if (const std::optional<QVariant> plist = Platform::propertyListFromData(data.data(VEZIDragDropProjectItemsPboardType));
            plist && plist->typeId() == QMetaType::QVariantMap)
            items = VEZIProjectItem::arrayFromPropertyListRepresentation(plist->toMap());
    if (ownRows && items) {
        // Reordering: the dragged clips keep their order at the drop row.
        QList<DVDOID> clips;
        for (const VEZIProjectItem& item : *items)
            clips << item.itemOID();
        if (clips.isEmpty())
            return false;
        VEZIInspectorUndoStep(project(), slideshowPaneTextOf("MoveOverallAudio", "SlideShowUndo"), [&] {
            if (int32_t(tracks.getSlideshowAudioClipIndex(oid(), clips.first())) < row && row > 0) {
                for (const DVDOID clip : clips)
                    tracks.moveSlideshowAudioClip(oid(), clip, uint32_t(row - 1));
            } else {
                for (auto it = clips.rbegin(); it != clips.rend(); ++it)
                    tracks.moveSlideshowAudioClip(oid(), *it, uint32_t(row));
            }
        });
        if (m_AudioTable) {
            m_AudioTable->clearSelection();
            for (const DVDOID clip : clips)
                m_AudioTable->selectionModel()->select(m_audioModel->index(int(tracks.getSlideshowAudioClipIndex(oid(), clip)), 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        return true;
    }
    int added = 0;
    VEZIInspectorUndoStep(project(), slideshowPaneTextOf("AddOverallAudio", "SlideShowUndo"), [&] {
        if (items && !items->isEmpty()) {
            // Walked last to first, each at the drop row: they land in drag order.
            for (auto it = items->rbegin(); it != items->rend(); ++it) {
                if (!newAudioClipFromAsset(it->itemOID(), row))
                    break;
                ++added;
            }
            return;
        }
        for (const QString& path : VEZIDragNDropManager::pathsFromDrag(data)) {
            DVDOID first = 0, second = 0;
            DVDAssetFolderInterface(*project()).newAssetInMainFolder(path, &first, &second);
            DVDOID asset = first;
            if (MethodsFromInterfaceLayer(*project()).getClassID(first) != eDVDAudioAsset_CLASSID && second)
                asset = second;
            if (!newAudioClipFromAsset(asset, -1))
                break;
            ++added;
        }
    });
    return added > 0;
}

// ==== Slideshow "Advanced" ====

QString VEZIInspectorSlideshowAdvancedModule::getLabel() const
{
    return slideshowPaneTextOf("Advanced", "InfoPanes");
}

QWidget* VEZIInspectorSlideshowAdvancedModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorSlideshowAdvancedModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);
    auto* box = new QGroupBox(slideshowPaneText("PlaybackBox"), view);
    auto* form = new QFormLayout(box);
    const auto popUp = [&](const char* label, const char* name) {
        auto* p = new DVDPopupButton(box);
        p->setObjectName(QString::fromLatin1(name));
        form->addRow(slideshowPaneText(label), p);
        return p;
    };
    m_PrescriptPopUp = popUp("PrescriptLabel", "m_PrescriptPopUp");
    m_RCMenuPopUp = popUp("MenuKeyLabel", "m_RCMenuPopUp");
    m_RCTrackPopUp = popUp("AngleKeyLabel", "m_RCTrackPopUp");
    m_RCChapterPopUp = popUp("ChapterKeyLabel", "m_RCChapterPopUp");
    m_RCAudioPopUp = popUp("AudioKeyLabel", "m_RCAudioPopUp");
    m_RCSubtitlePopUp = popUp("SubtitleKeyLabel", "m_RCSubtitlePopUp");
    outer->addWidget(box);
    outer->addStretch(1);
    view->resize(320, 260);
    return view;
}

void VEZIInspectorSlideshowAdvancedModule::bindPopUps(DVDOID slideshow)
{
    if (!m_PrescriptPopUp || !project())
        return;
    const std::pair<DVDPopupButton*, uint32_t> bindings[] = {
        {m_PrescriptPopUp, kSlideshowPanePreScriptProperty}, {m_RCMenuPopUp, kSlideshowPaneMenuKeyProperty},
        {m_RCTrackPopUp, kSlideshowPaneAngleKeyProperty},   {m_RCChapterPopUp, kSlideshowPaneChapterKeyProperty},
        {m_RCAudioPopUp, kSlideshowPaneAudioKeyProperty},   {m_RCSubtitlePopUp, kSlideshowPaneSubtitleKeyProperty}};
    for (const auto& [popUp, property] : bindings)
        popUp->setParentID(slideshow, property, project());
}

void VEZIInspectorSlideshowAdvancedModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid() && project()) {
        bindPopUps(oid());
        refreshAllControls();
    }
}

void VEZIInspectorSlideshowAdvancedModule::setOID(DVDOID newOID)
{
    if (newOID && newOID != oid())
        bindPopUps(newOID);
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

void VEZIInspectorSlideshowAdvancedModule::refreshAllControls()
{
    for (DVDPopupButton* popUp : {m_PrescriptPopUp, m_RCMenuPopUp, m_RCTrackPopUp, m_RCChapterPopUp, m_RCAudioPopUp, m_RCSubtitlePopUp})
        if (popUp)
            popUp->refreshButton();
}

void VEZIInspectorSlideshowAdvancedModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    switch (slideshowPaneProperty(note)) {
    case kSlideshowPaneAudioKeyProperty:
    case kSlideshowPaneMenuKeyProperty:
    case kSlideshowPanePreScriptProperty:
    case kSlideshowPaneSubtitleKeyProperty:
    case kSlideshowPaneChapterKeyProperty:
    case kSlideshowPaneAngleKeyProperty: refreshAllControls(); break;
    default: break;
    }
}

// ==== Slide "General" ====

namespace {

// The slide's audio pop-up: a slide without a clip of its own gets an empty one just before the
// menu opens, so that the choice has somewhere to go.
class SlideAudioPopUp : public DVDPopupButton {
public:
    using DVDPopupButton::DVDPopupButton;
    // Answers whether it made the clip.
    std::function<bool()> willPopUp;
    // Binds the pop-up to the clip the model has placed by then.
    std::function<void()> rebind;

protected:
    void showPopup() override
    {
        // A clip made just now opens its menu once the model has finished placing it.
        if (willPopUp && willPopUp()) {
            QTimer::singleShot(0, this, [this] {
                if (rebind)
                    rebind();
                DVDPopupButton::showPopup();
            });
            return;
        }
        DVDPopupButton::showPopup();
    }
};

} // namespace

VEZIInspectorSlideViewModule::~VEZIInspectorSlideViewModule()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    m_trackObservations.clear();
    m_diskObservation.clear();
}

QString VEZIInspectorSlideViewModule::getLabel() const
{
    return slideshowPaneTextOf("General", "InfoPanes");
}

uint64_t VEZIInspectorSlideViewModule::slideDurationFromValue(double value)
{
    if (std::isnan(value) || value <= 0)
        return 0;
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    return uint64_t(value);
}

QWidget* VEZIInspectorSlideViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorSlideViewModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);
    auto* slide = new QGroupBox(slideshowPaneText("SlideBox"), view);
    auto* form = new QFormLayout(slide);
    m_ClipDurationText = new DVDTimecodeTextField(slide);
    m_ClipDurationText->setObjectName(QStringLiteral("m_ClipDurationText"));
    m_ClipDurationTextStepper = new VEZIInspectorStepper(slide);
    m_ClipDurationTextStepper->setObjectName(QStringLiteral("m_ClipDurationTextStepper"));
    auto* durationRow = new QHBoxLayout;
    durationRow->addWidget(m_ClipDurationText, 1);
    durationRow->addWidget(m_ClipDurationTextStepper);
    form->addRow(slideshowPaneText("SlideDurationLabel"), durationRow);
    m_DefaultPauseSwitchButton = new QCheckBox(slideshowPaneText("ManualAdvance"), slide);
    m_DefaultPauseSwitchButton->setObjectName(QStringLiteral("m_DefaultPauseSwitchButton"));
    form->addRow(QString(), m_DefaultPauseSwitchButton);
    auto* audioPopUp = new SlideAudioPopUp(slide);
    audioPopUp->setObjectName(QStringLiteral("m_AudioAssetPopUp"));
    audioPopUp->willPopUp = [this] { return audioPopupWillPopup(); };
    audioPopUp->rebind = [this] {
        if (const DVDOID clip = slideAudioClip()) {
            m_AudioClipID = clip;
            m_AudioAssetPopUp->setParentID(clip, kSlideshowPaneAssetProperty, project());
        }
    };
    audioPopUp->setAction([this](DVDPopupButton*) { audioPopupMenuWasDismissed(); });
    m_AudioAssetPopUp = audioPopUp;
    form->addRow(slideshowPaneText("SlideAudioLabel"), m_AudioAssetPopUp);
    outer->addWidget(slide);
    outer->addWidget(makeWaitControls(view));

    VEZIInspectorWebLinkControls link;
    outer->addWidget(VEZIInspectorMakeWebLinkBox(
        view, link, [this] { return m_refreshing; }, [this] { setLintrelState(); }, [this] { setLintrelName(); },
        [this] { setLintrelURL(); }));
    m_LintrelCheckbox = link.checkbox;
    m_LintrelNameText = link.name;
    m_LintrelURLText = link.url;
    outer->addStretch(1);

    QObject::connect(m_DefaultPauseSwitchButton, &QAbstractButton::clicked, view, [this] {
        if (!m_refreshing)
            setManualAdvance();
    });
    QObject::connect(m_ClipDurationText, &QLineEdit::editingFinished, view, [this] {
        if (m_refreshing || !m_ClipDurationText->isModified())
            return;
        m_ClipDurationText->validateEditing();
        setClipLength(double(m_ClipDurationText->scrTime()));
    });
    QObject::connect(m_ClipDurationTextStepper, &QDoubleSpinBox::valueChanged, view, [this](double value) {
        if (!m_refreshing)
            setClipLength(value);
    });
    view->resize(320, 480);
    return view;
}

void VEZIInspectorSlideViewModule::viewDidLoad()
{
    VEZIInspectorWaitAfterPlaybackModule::viewDidLoad();
    setStepIncrement();
    if (oid())
        refreshAllControls();
}

bool VEZIInspectorSlideViewModule::slideIsOnSlideshow() const
{
    if (!oid() || !project() || !m_TrackID)
        return false;
    const DVDOID stream = DVDTrackInterface(*project()).getTrackVideoStreamID(m_TrackID, 0);
    return isValidOID(stream) && DVDStreamInterface(*project()).getStreamClipIndex(stream, oid()) != -1;
}

int32_t VEZIInspectorSlideViewModule::audioMode() const
{
    return m_TrackID && project() ? DVDSlideshowInterface(*project()).getSlideShowAudioMode(m_TrackID) : kSlideshowNormalAudio;
}

DVDOID VEZIInspectorSlideViewModule::audioStream() const
{
    if (!m_TrackID || !project())
        return 0;
    const DVDOID stream = DVDTrackInterface(*project()).getTrackAudioStreamID(m_TrackID, 0);
    return isValidOID(stream) ? stream : 0;
}

DVDOID VEZIInspectorSlideViewModule::slideAudioClip() const
{
    const DVDOID stream = audioStream();
    if (!stream || !oid())
        return 0;
    const DVDOID clip = DVDStreamInterface(*project()).getClipAtTime(stream, DVDClipInterface(*project()).getClipStartTime(oid()));
    return isValidOID(clip) ? clip : 0;
}

bool VEZIInspectorSlideViewModule::canEditDuration() const
{
    switch (audioMode()) {
    case kSlideshowFitToAudio: return false;
    case kSlideshowAudioClipPerSlide: return !DVDTrackInterface(*project()).hasAudioAssetAtSlideshowClip(m_TrackID, oid());
    default: return true;
    }
}

void VEZIInspectorSlideViewModule::setOID(DVDOID newOID)
{
    if (newOID && newOID != oid() && project()) {
        MethodsFromInterfaceLayer layer(*project());
        DVDOID slideshow = layer.getParentIDOfType(newOID, eDVDSlideShow_CLASSID);
        if (!isValidOID(slideshow) || slideshow == kSlideshowPaneNoParent)
            slideshow = 0;
        if (slideshow != m_TrackID) {
            m_trackObservations.clear();
            m_TrackID = slideshow;
            m_AudioClipID = 0;
            if (slideshow) {
                m_trackObservations.observe(project(), this, eMESSAGE_PROPERTY_CHANGED, slideshow,
                                            [this](const Platform::Notification& note) { handleTrackChanged(note); });
                if (const DVDOID stream = audioStream()) {
                    m_trackObservations.observe(project(), this, eMESSAGE_PROPERTY_CHANGED, stream,
                                                [this](const Platform::Notification& note) { handleAudioPropertyChanges(note); });
                    m_trackObservations.observe(project(), this, eMESSAGE_CHILD_DELETED, stream,
                                                [this](const Platform::Notification&) { performDelayedRefresh(); });
                }
            }
        }
        m_MarkerID = 0;
        if (m_TrackID) {
            DVDTrackInterface tracks(*project());
            const int32_t index = tracks.getTrackMarkerIndexAtTime(m_TrackID, DVDClipInterface(*project()).getClipStartTime(newOID), 2);
            if (index >= 0)
                m_MarkerID = tracks.getTrackMarkerID(m_TrackID, uint32_t(index));
        }
        if (!m_diskObservation.empty())
            m_diskObservation.clear();
        m_diskObservation.observe(project(), this, eMESSAGE_PROPERTY_CHANGED, DVDDiskInterface(*project()).getDiskID(),
                                  [this](const Platform::Notification& note) { handleTimecodeFormatChanged(note); });
    } else if (!newOID) {
        m_trackObservations.clear();
        m_diskObservation.clear();
        m_TrackID = m_MarkerID = m_AudioClipID = 0;
    }
    VEZIInspectorWaitAfterPlaybackModule::setOID(newOID);
    if (newOID)
        m_AudioClipID = slideAudioClip();
    setStepIncrement();
}

void VEZIInspectorSlideViewModule::setStepIncrement()
{
    if (m_ClipDurationTextStepper && project() && oid())
        if (const uint64_t frame = timePerFrame())
            m_ClipDurationTextStepper->setSingleStep(double(frame));
}

void VEZIInspectorSlideViewModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    refreshWaitAfterPlayback();
    refreshLintrelState();
    refreshTimecodeTextFields();
    refreshManualAdvance();
    refreshAudioPopup();
    refreshDurationControlsState();
}

void VEZIInspectorSlideViewModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    VEZIInspectorWaitAfterPlaybackModule::handleOIDChanged(note);
    if (!isViewLoaded())
        return;
    switch (slideshowPaneProperty(note)) {
    case kDurationProperty:
    case kSizeProperty:
    case kSlideshowPaneAudioAssetProperty:
    case kClipLengthProperty:
    case kSlideshowPaneAudioModeProperty: performDelayedRefresh(); break;
    case kSlideshowPaneAssetProperty:
        if (project() && MethodsFromInterfaceLayer(*project()).getClassID(DVDMessageHelper::getSourceInNotification(note)) == eDVDAudioClip_CLASSID)
            performDelayedRefresh();
        break;
    case kAccessURLProperty:
    case kAccessNameProperty:
    case kAccessEnabledProperty: refreshLintrelState(); break;
    case kSlideshowPaneWaitProperty:
    case kSlideshowPaneInfiniteWaitProperty: refreshManualAdvance(); break;
    default: break;
    }
}

void VEZIInspectorSlideViewModule::handleTrackChanged(const Platform::Notification& note)
{
    if (!m_TrackID || !isViewLoaded())
        return;
    switch (slideshowPaneProperty(note)) {
    case kSlideshowPaneAudioModeProperty:
        refreshDurationControlsState();
        refreshAudioPopup();
        break;
    case kSlideshowPaneResolutionProperty: refreshTimecodeTextFields(); break;
    default: break;
    }
}

void VEZIInspectorSlideViewModule::handleTimecodeFormatChanged(const Platform::Notification& note)
{
    if (project() && oid() && m_TrackID && isViewLoaded() && slideshowPaneProperty(note) == uint32_t(kVideoStandardProperty))
        refreshTimecodeTextFields();
}

void VEZIInspectorSlideViewModule::performDelayedRefresh()
{
    if (_needsRefreshUpdate)
        return;
    _needsRefreshUpdate = true;
    Platform::EndOfTurnQueue::instance().perform([this] { refreshDurationModeControls(); }, 100, this, QStringLiteral("duration"));
}

void VEZIInspectorSlideViewModule::refreshDurationModeControls()
{
    _needsRefreshUpdate = false;
    refreshTimecodeTextFields();
    refreshAudioPopup();
    refreshDurationControlsState();
}

void VEZIInspectorSlideViewModule::refreshLintrelState()
{
    if (!oid() || !project() || !m_LintrelCheckbox)
        return;
    DVDMarkerInterface markers(*project());
    const bool on = m_MarkerID && markers.getMarkerAccessEnabled(m_MarkerID);
    const bool was = std::exchange(m_refreshing, true);
    m_LintrelCheckbox->setChecked(on);
    m_refreshing = was;
    m_LintrelCheckbox->setEnabled(m_MarkerID != 0);
    m_LintrelNameText->setEnabled(on);
    m_LintrelURLText->setEnabled(on);
    if (m_MarkerID) {
        slideshowPaneShowText(m_LintrelNameText, markers.getMarkerAccessName(m_MarkerID));
        slideshowPaneShowText(m_LintrelURLText, markers.getMarkerAccessURL(m_MarkerID));
    }
}

void VEZIInspectorSlideViewModule::setLintrelState()
{
    if (!oid() || !project() || !m_MarkerID)
        return;
    const bool on = m_LintrelCheckbox->isChecked();
    DVDDiskInterface disc(*project());
    VEZIInspectorUndoStep(project(), slideshowPaneText("SlideChangeUndo"), [&] {
        DVDMarkerInterface(*project()).setMarkerAccessEnabled(m_MarkerID, on);
        if (on && !disc.isDiskTextInfo())
            disc.setDiskTextInfo(true);
    });
    refreshLintrelState();
}

void VEZIInspectorSlideViewModule::setLintrelName()
{
    if (!oid() || !project() || !m_MarkerID)
        return;
    const QString name = m_LintrelNameText->text();
    VEZIInspectorUndoStep(project(), slideshowPaneText("SlideChangeUndo"),
                          [&] { DVDMarkerInterface(*project()).setMarkerAccessName(m_MarkerID, name); });
}

void VEZIInspectorSlideViewModule::setLintrelURL()
{
    if (!oid() || !project() || !m_MarkerID)
        return;
    const QString url = m_LintrelURLText->text();
    VEZIInspectorUndoStep(project(), slideshowPaneText("SlideChangeUndo"),
                          [&] { DVDMarkerInterface(*project()).setMarkerAccessURL(m_MarkerID, url); });
}

void VEZIInspectorSlideViewModule::refreshManualAdvance()
{
    if (!oid() || !project() || !m_TrackID || !m_DefaultPauseSwitchButton)
        return;
    const bool pause = DVDSlideshowInterface(*project()).getPauseForSlide(m_TrackID, oid());
    if (m_DefaultPauseSwitchButton->isChecked() != pause) {
        const bool was = std::exchange(m_refreshing, true);
        m_DefaultPauseSwitchButton->setChecked(pause);
        m_refreshing = was;
    }
}

void VEZIInspectorSlideViewModule::setManualAdvance()
{
    if (!oid() || !project() || !m_TrackID)
        return;
    const bool wanted = m_DefaultPauseSwitchButton->isChecked();
    DVDSlideshowInterface slideshows(*project());
    if (wanted == slideshows.getPauseForSlide(m_TrackID, oid()))
        return;
    VEZIInspectorUndoStep(project(), slideshowPaneTextOf("SlidePause", "SlideShowUndo"),
                          [&] { slideshows.setPause(m_TrackID, wanted, oid()); });
}

void VEZIInspectorSlideViewModule::refreshTimecodeTextFields()
{
    if (!project() || !m_TrackID || !m_ClipDurationText || !slideIsOnSlideshow())
        return;
    const uint64_t duration = DVDClipInterface(*project()).getClipDuration(oid());
    const bool was = std::exchange(m_refreshing, true);
    m_ClipDurationText->setTimecodeFormat(DVDTrackInterface(*project()).getTrackTimeCodeFormat(m_TrackID));
    m_ClipDurationTextStepper->setValue(double(duration));
    m_ClipDurationText->setFromSCR(duration);
    m_ClipDurationText->setModified(false);
    m_refreshing = was;
}

void VEZIInspectorSlideViewModule::refreshDurationControlsState()
{
    if (!oid() || !m_TrackID || !m_ClipDurationText)
        return;
    const bool editable = canEditDuration();
    m_ClipDurationText->setEnabled(editable);
    m_ClipDurationTextStepper->setEnabled(editable);
}

void VEZIInspectorSlideViewModule::setClipLength(double value)
{
    if (!oid() || !project() || !m_TrackID)
        return;
    const uint64_t duration = slideDurationFromValue(value);
    if (duration == DVDClipInterface(*project()).getClipDuration(oid())) {
        refreshTimecodeTextFields();
        return;
    }
    VEZIInspectorUndoStep(project(), slideshowPaneText("SlideChangeUndo"),
                          [&] { DVDTrackInterface(*project()).changeSlideshowClipDuration(m_TrackID, oid(), duration); });
    refreshTimecodeTextFields();
}

void VEZIInspectorSlideViewModule::refreshAudioPopup()
{
    if (!oid() || !project() || !m_TrackID || !m_AudioAssetPopUp || m_openingAudioPopUp)
        return;
    const bool onSlideshow = slideIsOnSlideshow();
    const bool perSlide = audioMode() == kSlideshowAudioClipPerSlide;
    if (onSlideshow) {
        if (perSlide)
            m_AudioClipID = slideAudioClip();
        m_AudioAssetPopUp->setParentID(perSlide ? m_AudioClipID : 0, kSlideshowPaneAssetProperty, project());
        if (perSlide && m_AudioClipID) {
            m_AudioAssetPopUp->refreshButton();
        } else if (const auto notSet = project()->getChoiceList(kSlideshowPaneNotSetChoices); notSet && notSet->getNumItems() > 0) {
            m_AudioAssetPopUp->clear();
            m_AudioAssetPopUp->addItem(notSet->getItemName(0));
        }
    }
    m_AudioAssetPopUp->setEnabled(onSlideshow && perSlide);
}

bool VEZIInspectorSlideViewModule::audioPopupWillPopup()
{
    if (!project() || !slideIsOnSlideshow() || audioMode() != kSlideshowAudioClipPerSlide || slideAudioClip())
        return false;
    // The model's messages about the new clip must not rebind the pop-up while its menu opens and
    // shows (until it closes).
    m_openingAudioPopUp = true;
    DVDOID answered = 0;
    const bool made = DVDTrackInterface(*project()).associateAudioClipWithSlideshowClip(m_TrackID, oid(), 0, &answered);
    // The clip is taken from the stream: the id the model answers for a clip it made by message is
    // not always the clip's.
    const DVDOID clip = made ? slideAudioClip() : 0;
    if (isValidOID(clip)) {
        m_AudioAssetPopUp->setParentID(clip, kSlideshowPaneAssetProperty, project());
        m_AudioAssetPopUp->refreshMenu();
        m_AudioClipID = clip;
    }
    if (!made)
        m_openingAudioPopUp = false;
    return made;
}

void VEZIInspectorSlideViewModule::audioPopupMenuWasDismissed()
{
    m_openingAudioPopUp = false;
    if (project() && slideIsOnSlideshow() && audioMode() == kSlideshowAudioClipPerSlide) {
        const DVDOID clip = slideAudioClip();
        if (clip && !isValidOID(DVDClipInterface(*project()).getClipAssetID(clip))) {
            DVDTrackInterface(*project()).removeAudioClipFromSlideshowClip(m_TrackID, oid());
            m_AudioAssetPopUp->setParentID(0, kSlideshowPaneAssetProperty, project());
            m_AudioClipID = 0;
        }
    }
    refreshAudioPopup();
}

void VEZIInspectorSlideViewModule::handleAudioPropertyChanges(const Platform::Notification& note)
{
    const DVDOID stream = audioStream();
    if (!project() || !stream || DVDStreamInterface(*project()).getNumStreamClips(stream) == 0 ||
        audioMode() != kSlideshowAudioClipPerSlide || slideshowPaneProperty(note) != kSlideshowPaneAssetProperty)
        return;
    const DVDOID clip = DVDMessageHelper::getSourceInNotification(note);
    MethodsFromInterfaceLayer layer(*project());
    DVDClipInterface clips(*project());
    DVDTrackInterface tracks(*project());
    const DVDOID videoStream = tracks.getTrackVideoStreamID(m_TrackID, 0);
    const bool mine = layer.getClassID(clip) == eDVDAudioClip_CLASSID &&
                      DVDStreamInterface(*project()).getClipAtTime(videoStream, clips.getClipStartTime(clip)) == oid();
    if (mine) {
        const DVDOID asset = clips.getClipAssetID(clip);
        if (isValidOID(asset)) {
            DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
            const DVDErrorPtr before = errors.currentError();
            const bool legal = DVDStreamInterface(*project()).checkIfAudioAssetIsLegalForStream(stream, asset, clips.getClipStartTime(oid()), clip);
            tracks.removeAudioClipFromSlideshowClip(m_TrackID, oid());
            if (legal) {
                tracks.associateAudioClipWithSlideshowClip(m_TrackID, oid(), asset);
                m_AudioClipID = slideAudioClip();
            } else {
                const QString title = slideshowPaneTextOf("DragOperationError", "Timeline");
                if (const DVDErrorPtr error = errors.currentError(); error && error != before)
                    DVDDialogManagerInterface::showError(error->message(), title);
                else
                    DVDDialogManagerInterface::showError(title, title);
                errors.clear();
            }
        } else if (!project()->isUndoingRedoingOrLoading()) {
            // The clip's asset was cleared: the slide takes the default length again.
            const uint64_t length = uint64_t(std::max(0, VEZIUserPreferences().getSlideLength())) * DVDDiskInterface(*project()).getDVDTimePerSecond();
            const uint64_t snapped = VEZITimeBaseHelper::gridDVDTimeToFrameBoundary(length, tracks.getTrackTimeCodeFormat(m_TrackID));
            tracks.changeSlideshowClipDuration(m_TrackID, oid(), snapped);
        }
        refreshAudioPopup();
    }
    performDelayedRefresh();
}

void VEZIRegisterInspectorSlideshowPaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorSlideshowViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorSlideshowViewModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorSlideshowAdvancedModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorSlideshowAdvancedModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorSlideViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorSlideViewModule; });
}
