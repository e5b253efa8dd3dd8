#include "InfoPanes/VEZIInfoPaneMenuPlaybackModule.h"

#include "Controls/VEZISmallControls.h"
#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeFormatter.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DVDUtils/Thumbnails/QAVThumbnailExporters.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/NorvInterface/NorvExtendedTableView.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "Runtime/Bundle.h"
#include "SlideShow/DVDSlideShowTableView.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIProjectItem.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int32_t kPlaybackVideoAssetClass = 26;
constexpr int32_t kPlaybackAudioAssetClass = 23;
constexpr int32_t kPlaybackAudioAssetType = 2;
constexpr int32_t kPlaybackPropertyChanged = 4;
constexpr int32_t kPlaybackChildAdded = 206;
constexpr int32_t kPlaybackChildDeleted = 209;
constexpr uint32_t kPlaybackAssetNr = 7;
constexpr int32_t kPlaybackButtonShapeNr = 26;
constexpr int32_t kPlaybackNameNr = 101;
constexpr uint32_t kPlaybackOverlayPictureNr = 105;
constexpr int32_t kPlaybackMotionDurationNr = 184;
constexpr int32_t kPlaybackAudioAssetNr = 196;
constexpr int32_t kPlaybackLoopPointNr = 241;
constexpr int32_t kPlaybackEndStateNr = 264;
constexpr int32_t kPlaybackTimeoutNr = 320;
constexpr uint32_t kPlaybackTimeoutTargetNr = 321;
constexpr int32_t kPlaybackTextNr = 352;
constexpr int32_t kPlaybackMotionStartNr = 475;
constexpr int32_t kPlaybackButtonContentAssetNr = 487;
constexpr int32_t kPlaybackSingleFieldNr = 530;
constexpr int32_t kPlaybackMaxDurationNr = 552;
constexpr int32_t kPlaybackResolutionNr = 555;
constexpr int kPlaybackTimeoutEndState = 1;
constexpr int kPlaybackLoopEndState = 2;
constexpr int kPlaybackLongestTimeout = 254;

const QString& playbackAudioChanged()
{
    static const QString name = QStringLiteral("MenuAudioChanged");
    return name;
}

const QString& playbackAssetModified()
{
    static const QString name = QStringLiteral("QAVAssociatedAssetWasModifiedNotification");
    return name;
}

QString playbackText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("MenuPlaybackTab"));
}

QString playbackAppText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("AppGeneral"));
}

QString playbackTabText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("MenuProperties"));
}

QPixmap playbackPixmap(const std::shared_ptr<Platform::Image>& image)
{
    return image ? QPixmap::fromImage(DVDThumbnailImages::toQImage(*image)) : QPixmap();
}

} // namespace

// The menu's audio clips of the current language: "File" and "Duration" (a DVD time the column's
// cell shows as a timecode). Rows drag as project items; drops go between rows only.
class VEZIMenuPlaybackAudioModel : public QAbstractTableModel, public NorvTableViewDataSource, public NorvTableRowDeleter {
public:
    explicit VEZIMenuPlaybackAudioModel(VEZIMenuEditorPlaybackTabModule* pane, QObject* parent)
        : QAbstractTableModel(parent), m_pane(pane)
    {
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_pane->numberOfAudioRows();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || !m_pane->project() || !m_pane->oid())
            return QVariant();
        VEZIProject& project = *m_pane->project();
        const DVDOID asset = DVDMenuInterface(project).getMenuAudioAssetID(m_pane->oid(), uint32_t(index.row()));
        if (!isValidOID(asset))
            return QVariant();
        if (index.column() == 0)
            return QFileInfo(DVDAssetInterface(project).getAssetFileName(asset)).fileName();
        return QVariant::fromValue<qulonglong>(DVDAssetInterface(project).getAssetDuration(asset));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1)
            return QVariant();
        return playbackText(section == 0 ? "AudioFileColumn" : "AudioDurationColumn");
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // A drop lands between rows, never on one.
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::LinkAction | Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::LinkAction | Qt::CopyAction | Qt::MoveAction; }
    QStringList mimeTypes() const override { return {VEZIDragDropProjectItemsPboardType, QStringLiteral("text/uri-list")}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        QList<int> rows;
        for (const QModelIndex& index : indexes)
            if (index.isValid() && !rows.contains(index.row()))
                rows << index.row();
        std::sort(rows.begin(), rows.end());
        return m_pane->audioRowsMimeData(rows);
    }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) const override
    {
        return data && m_pane->validateAudioDrop(*data, dropRow(row, parent), parent.isValid()) != Qt::IgnoreAction;
    }
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override
    {
        if (!canDropMimeData(data, action, row, column, parent))
            return false;
        // After a move the view asks to remove the dragged rows, which this model refuses: the pane
        // moved the clips itself.
        return m_pane->acceptAudioDrop(*data, dropRow(row, parent));
    }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    // The delete key and the Delete command.
    void tableViewDeleteRows(NorvExtendedTableView*, const QList<int>& rows) override { m_pane->removeAudioRows(rows); }

private:
    int dropRow(int row, const QModelIndex& parent) const { return parent.isValid() ? parent.row() : (row < 0 ? rowCount() : row); }
    VEZIMenuEditorPlaybackTabModule* m_pane;
};

// ==== The tab ====

VEZIMenuEditorPlaybackTabModule::VEZIMenuEditorPlaybackTabModule() = default;

VEZIMenuEditorPlaybackTabModule::~VEZIMenuEditorPlaybackTabModule()
{
    m_menuObservations.clear();
    removeAudioObservers();
    delete m_OpenPanel;
}

QString VEZIMenuEditorPlaybackTabModule::getLabel() const
{
    return playbackTabText("General");
}

template <class Change>
void VEZIMenuEditorPlaybackTabModule::edit(Change&& change)
{
    if (project() && oid())
        VEZIInspectorUndoStep(project(), playbackText("MenuChangeUndo"), std::forward<Change>(change));
}

QWidget* VEZIMenuEditorPlaybackTabModule::makeView()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("VEZIMenuEditorPlaybackTabModule"));
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(8, 6, 8, 6);

    auto* top = new QFormLayout;
    m_MenuNameText = new QLineEdit(content);
    m_MenuNameText->setObjectName(QStringLiteral("m_MenuNameText"));
    top->addRow(playbackText("MenuNameLabel"), m_MenuNameText);
    m_BackgroundAssetPopUp = new DVDPopupButton(content);
    m_BackgroundAssetPopUp->setObjectName(QStringLiteral("m_BackgroundAssetPopUp"));
    top->addRow(playbackText("BackgroundLabel"), m_BackgroundAssetPopUp);
    m_OverlayAssetPopUp = new DVDPopupButton(content);
    m_OverlayAssetPopUp->setObjectName(QStringLiteral("m_OverlayAssetPopUp"));
    top->addRow(playbackText("OverlayLabel"), m_OverlayAssetPopUp);
    m_OverlayLayerPopUp = new QComboBox(content);
    m_OverlayLayerPopUp->setObjectName(QStringLiteral("m_OverlayLayerPopUp"));
    top->addRow(playbackText("OverlayLayerLabel"), m_OverlayLayerPopUp);
    m_SingleFieldCheckbox = new QCheckBox(playbackText("SingleFieldLabel"), content);
    m_SingleFieldCheckbox->setObjectName(QStringLiteral("m_SingleFieldCheckbox"));
    top->addRow(QString(), m_SingleFieldCheckbox);
    outer->addLayout(top);

    // Start, loop and end: thumbnail, field with stepper, slider; the duration: field with stepper.
    auto* motion = new QGroupBox(playbackText("MotionBox"), content);
    auto* grid = new QGridLayout(motion);
    const auto timeGroup = [&](int column, const char* label, const char* name, DVDTimecodeTextField*& field,
                               VEZIScrubbingProSlider*& slider, VEZIInspectorStepper*& stepper, QLabel*& thumbnail) {
        thumbnail = new QLabel(motion);
        thumbnail->setObjectName(QStringLiteral("m_%1ThumbnailImage").arg(QLatin1String(name)));
        thumbnail->setFixedSize(kThumbnailWidth + 2, kThumbnailHeight + 2);
        thumbnail->setFrameShape(QFrame::Box);
        thumbnail->setAlignment(Qt::AlignCenter);
        grid->addWidget(thumbnail, 0, column, Qt::AlignHCenter);
        grid->addWidget(new QLabel(playbackText(label), motion), 1, column, Qt::AlignHCenter);
        auto* row = new QHBoxLayout;
        field = new DVDTimecodeTextField(motion);
        field->setObjectName(QStringLiteral("m_%1TimecodeText").arg(QLatin1String(name)));
        stepper = new VEZIInspectorStepper(motion);
        stepper->setObjectName(QStringLiteral("m_%1Stepper").arg(QLatin1String(name)));
        row->addWidget(field, 1);
        row->addWidget(stepper);
        grid->addLayout(row, 2, column);
        slider = new VEZIScrubbingProSlider(Qt::Horizontal, motion);
        slider->setObjectName(QStringLiteral("m_%1Slider").arg(QLatin1String(name)));
        slider->setRange(0, kSliderSteps);
        grid->addWidget(slider, 3, column);
    };
    timeGroup(0, "MotionStartLabel", "Start", m_StartTimecodeText, m_StartSlider, m_StartStepper, m_StartThumbnailImage);
    timeGroup(1, "LoopPointLabel", "Loop", m_LoopTimecodeText, m_LoopSlider, m_LoopStepper, m_LoopThumbnailImage);
    timeGroup(2, "MotionEndLabel", "End", m_EndTimecodeText, m_EndSlider, m_EndStepper, m_EndThumbnailImage);
    auto* durationRow = new QHBoxLayout;
    durationRow->addWidget(new QLabel(playbackText("DurationLabel"), motion));
    m_DurationTimecodeText = new DVDTimecodeTextField(motion);
    m_DurationTimecodeText->setObjectName(QStringLiteral("m_DurationTimecodeText"));
    m_DurationStepper = new VEZIInspectorStepper(motion);
    m_DurationStepper->setObjectName(QStringLiteral("m_DurationStepper"));
    durationRow->addWidget(m_DurationTimecodeText, 1);
    durationRow->addWidget(m_DurationStepper);
    durationRow->addStretch(1);
    grid->addLayout(durationRow, 4, 0, 1, 3);
    outer->addWidget(motion);

    auto* end = new QFormLayout;
    m_EndStatePopUp = new QComboBox(content);
    m_EndStatePopUp->setObjectName(QStringLiteral("m_EndStatePopUp"));
    const std::pair<const char*, int> states[] = {{"EndStateStill", 0}, {"EndStateTimeout", 1}, {"EndStateLoop", 2}};
    for (const auto& [key, code] : states)
        m_EndStatePopUp->addItem(playbackText(key), code);
    end->addRow(playbackText("EndStateLabel"), m_EndStatePopUp);
    m_SecondsText = new QLineEdit(content);
    m_SecondsText->setObjectName(QStringLiteral("m_SecondsText"));
    m_SecondsText->setMaximumWidth(60);
    end->addRow(playbackText("TimeoutLabel"), m_SecondsText);
    m_TimeoutTargetPopUp = new DVDPopupButton(content);
    m_TimeoutTargetPopUp->setObjectName(QStringLiteral("m_TimeoutTargetPopUp"));
    end->addRow(playbackText("TimeoutTargetLabel"), m_TimeoutTargetPopUp);
    outer->addLayout(end);

    auto* audio = new QGroupBox(playbackText("AudioBox"), content);
    auto* audioLayout = new QVBoxLayout(audio);
    m_AudioTable = new VEZITableViewForPanels(audio);
    m_AudioTable->setObjectName(QStringLiteral("m_AudioTable"));
    m_audioModel = new VEZIMenuPlaybackAudioModel(this, m_AudioTable);
    m_AudioTable->setModel(m_audioModel);
    m_AudioTable->verticalHeader()->hide();
    m_AudioTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_AudioTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_AudioTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_AudioTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_AudioTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_AudioTable->setDragEnabled(true);
    m_AudioTable->setAcceptDrops(true);
    m_AudioTable->setDropIndicatorShown(true);
    m_AudioTable->setDragDropMode(QAbstractItemView::DragDrop);
    m_AudioTable->setDefaultDropAction(Qt::LinkAction);
    m_AudioTable->setMinimumHeight(90);
    audioLayout->addWidget(m_AudioTable, 1);
    auto* audioRow = new QHBoxLayout;
    m_AddAudioButton = new QPushButton(QStringLiteral("+"), audio);
    m_AddAudioButton->setObjectName(QStringLiteral("m_AddAudioButton"));
    m_RemoveAudioButton = new QPushButton(QStringLiteral("-"), audio);
    m_RemoveAudioButton->setObjectName(QStringLiteral("m_RemoveAudioButton"));
    for (QPushButton* b : {m_AddAudioButton, m_RemoveAudioButton})
        b->setFixedWidth(28);
    audioRow->addWidget(m_AddAudioButton);
    audioRow->addWidget(m_RemoveAudioButton);
    audioRow->addStretch(1);
    audioRow->addWidget(new QLabel(playbackText("TotalAudioDurationLabel"), audio));
    m_TotalAudioDurationText = new DVDTimecodeTextField(audio);
    m_TotalAudioDurationText->setObjectName(QStringLiteral("m_TotalAudioDurationText"));
    m_TotalAudioDurationText->setReadOnly(true);
    m_TotalAudioDurationText->setMaximumWidth(110);
    audioRow->addWidget(m_TotalAudioDurationText);
    audioLayout->addLayout(audioRow);
    outer->addWidget(audio, 1);

    connectTimeGroup(m_StartTimecodeText, m_StartSlider, m_StartStepper, &VEZIMenuEditorPlaybackTabModule::setStartTimecode);
    connectTimeGroup(m_LoopTimecodeText, m_LoopSlider, m_LoopStepper, &VEZIMenuEditorPlaybackTabModule::setLoopTimecode);
    connectTimeGroup(m_EndTimecodeText, m_EndSlider, m_EndStepper, &VEZIMenuEditorPlaybackTabModule::setEndTimecode);
    connectTimeGroup(m_DurationTimecodeText, nullptr, m_DurationStepper, &VEZIMenuEditorPlaybackTabModule::setDurationTimecode);
    QObject::connect(m_EndStatePopUp, &QComboBox::activated, content, [this](int index) {
        if (!m_refreshing)
            setEndState(index);
    });
    QObject::connect(m_SecondsText, &QLineEdit::editingFinished, content, [this] {
        if (!m_refreshing && m_SecondsText->isModified())
            setSeconds();
    });
    QObject::connect(m_OverlayLayerPopUp, &QComboBox::activated, content, [this](int index) {
        if (!m_refreshing)
            setOverlayLayer(index);
    });
    QObject::connect(m_SingleFieldCheckbox, &QCheckBox::clicked, content, [this] {
        if (!m_refreshing)
            setSingleField();
    });
    QObject::connect(m_MenuNameText, &QLineEdit::editingFinished, content, [this] {
        if (!m_refreshing && m_MenuNameText->isModified())
            setMenuName();
    });
    QObject::connect(m_AddAudioButton, &QPushButton::clicked, content, [this] { addAudioFile(); });
    QObject::connect(m_RemoveAudioButton, &QPushButton::clicked, content, [this] { removeAudioFile(); });
    m_AudioTable->setDataSource(m_audioModel);
    m_AudioTable->setAllowsItemDeletionByKeystroke(true);
    return scrollingView(content);
}

void VEZIMenuEditorPlaybackTabModule::connectTimeGroup(DVDTimecodeTextField* field, VEZIScrubbingProSlider* slider,
                                                       VEZIInspectorStepper* stepper,
                                                       void (VEZIMenuEditorPlaybackTabModule::*action)(QObject*))
{
    QWidget* owner = field->parentWidget();
    QObject::connect(field, &QLineEdit::editingFinished, owner, [this, field, action] {
        if (!m_refreshing && field->isModified())
            (this->*action)(field);
    });
    QObject::connect(stepper, &QDoubleSpinBox::valueChanged, owner, [this, stepper, action] {
        if (!m_refreshing)
            (this->*action)(stepper);
    });
    if (!slider)
        return;
    // Dragging scrubs the menu in the editor; the time is stored where the slider is let go (a
    // keyboard move stores at once).
    QObject::connect(slider, &QSlider::sliderPressed, owner, [slider] {
        Platform::NotificationCenter::defaultCenter().postNotification(QStringLiteral("VEZIBeginScrubbingNotification"), nullptr,
                                                                      {{QStringLiteral("sender"), QVariant::fromValue<QObject*>(slider)}});
    });
    QObject::connect(slider, &QSlider::sliderReleased, owner, [this, slider, action] {
        if (!m_refreshing)
            (this->*action)(slider);
        Platform::NotificationCenter::defaultCenter().postNotification(QStringLiteral("VEZIEndScrubbingNotification"), nullptr,
                                                                      {{QStringLiteral("sender"), QVariant::fromValue<QObject*>(slider)}});
    });
    QObject::connect(slider, &QSlider::actionTriggered, owner, [this, slider, action](int) {
        if (!m_refreshing && !slider->isSliderDown())
            QMetaObject::invokeMethod(slider, [this, slider, action] { (this->*action)(slider); }, Qt::QueuedConnection);
    });
}

void VEZIMenuEditorPlaybackTabModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    const bool ntsc = project() && DVDDiskInterface(*project()).isNTSC();
    // The duration column and the total show timecodes of the disc's rate.
    auto* cell = new TextCellCenterClass(m_AudioTable);
    cell->setFormatter(std::make_unique<DVDTimecodeFormatter>(ntsc ? 0 : 4));
    cell->setFontSize(10);
    m_AudioTable->setItemDelegateForColumn(1, cell);
    // Room for a whole timecode.
    m_AudioTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    m_AudioTable->horizontalHeader()->resizeSection(
        1, m_AudioTable->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00:00")) + 24);
    m_TotalAudioDurationText->setTimecodeFormat(ntsc ? 0 : 4);
    refreshAllControls();
}

// ---- Menu and observation ----

void VEZIMenuEditorPlaybackTabModule::setOID(DVDOID newOID)
{
    const bool changed = newOID != oid();
    if (changed) {
        m_menuObservations.clear();
        removeAudioObservers();
    }
    if (newOID && changed && project()) {
        m_OverlayLayerList = DVDMenuInterface(*project()).getOverlayLayerList(newOID);
    } else if (!isValidOID(newOID)) {
        m_OverlayLayerList = nullptr;
    }
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    if (changed && newOID && project()) {
        determineAssetCondition();
        setControlsEnabled(true);
        observeMenu();
        refreshTimeCodeFormat();
    }
}

void VEZIMenuEditorPlaybackTabModule::removeAudioObservers()
{
    m_observers.remove(playbackAudioChanged());
    m_observers.remove(playbackAssetModified());
}

void VEZIMenuEditorPlaybackTabModule::observeMenu()
{
    VEZIProject* p = project();
    m_menuObservations.observe(p, this, kPlaybackChildAdded, oid(), [this](const auto& note) { handleChildAdded(note, true); });
    m_menuObservations.observe(p, this, kPlaybackChildDeleted, oid(), [this](const auto& note) { handleChildAdded(note, false); });
    DVDMenuInterface menus(*p);
    for (uint32_t i = 0; i < menus.getNumMenuButtons(oid()); ++i)
        m_menuObservations.observe(p, this, kPlaybackPropertyChanged, menus.getMenuButtonID(oid(), i),
                                   [this](const auto& note) { handleButtonChanged(note); });
    // The audio list and the motion controls follow the menu's audio and its background file.
    m_observers.add(MethodsFromInterfaceLayer::getProjectNotificationCenter(), playbackAudioChanged(), nullptr,
                    [this](const Platform::Notification&) {
                        reloadAudio();
                        if (oid())
                            refreshMotionControls();
                    });
    if (const void* menu = MethodsFromInterfaceLayer(*p).getObjectPtr(oid()))
        m_observers.add(playbackAssetModified(), menu, [this](const Platform::Notification&) {
            reloadAudio();
            if (oid())
                refreshMotionControls();
        });
}

void VEZIMenuEditorPlaybackTabModule::handleButtonChanged(const Platform::Notification& note)
{
    if (!oid() || !project())
        return;
    const int32_t nr = DVDMessageHelper::getPropertyNameNrInNotification(note);
    if ((nr == kPlaybackButtonShapeNr || nr == kPlaybackTextNr || nr == kPlaybackButtonContentAssetNr) && determineAssetCondition())
        refreshAllControls();
}

void VEZIMenuEditorPlaybackTabModule::handleChildAdded(const Platform::Notification& note, bool added)
{
    if (!oid() || !project())
        return;
    const DVDOID child = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    // A new button is watched from now on; a deleted one's registration ends with the menu's.
    if (added)
        m_menuObservations.observe(project(), this, kPlaybackPropertyChanged, child,
                                   [this](const auto& n) { handleButtonChanged(n); });
    if (determineAssetCondition())
        refreshAllControls();
}

void VEZIMenuEditorPlaybackTabModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case int32_t(kPlaybackAssetNr):
    case kPlaybackAudioAssetNr:
        determineAssetCondition();
        refreshAllControls();
        break;
    case kPlaybackNameNr: refreshMenuName(); break;
    case int32_t(kPlaybackOverlayPictureNr):
        m_OverlayLayerList = DVDMenuInterface(*project()).getOverlayLayerList(oid());
        refreshOverlayLayerPopup();
        break;
    case kPlaybackMotionDurationNr:
        determineAssetCondition();
        [[fallthrough]];
    case kPlaybackMaxDurationNr:
        if (!m_IgnoreMotionDOUpdates) {
            refreshEndControls();
            refreshDurationControls();
        }
        break;
    case kPlaybackLoopPointNr:
        if (!m_IgnoreMotionDOUpdates)
            refreshLoopControls();
        break;
    case kPlaybackEndStateNr: refreshEndState(); break;
    case kPlaybackTimeoutNr: refreshSeconds(); break;
    case kPlaybackMotionStartNr:
        if (!m_IgnoreMotionDOUpdates) {
            refreshStartControls();
            refreshDurationControls();
        }
        break;
    case kPlaybackSingleFieldNr:
    case kPlaybackResolutionNr:
        refreshSingleField();
        refreshTimeCodeFormat();
        refreshMotionControls();
        break;
    default: break;
    }
}

bool VEZIMenuEditorPlaybackTabModule::determineAssetCondition()
{
    if (!oid() || !project())
        return true;
    DVDMenuInterface menus(*project());
    const DVDOID video = menus.getMenuVideoAssetID(oid());
    const bool isVideo = isValidOID(video) && MethodsFromInterfaceLayer(*project()).getClassID(video) == kPlaybackVideoAssetClass;
    const bool hasAudio = menus.getNumMenuAudioAssets(oid()) > 0;
    const bool rendered = menus.isRenderedButtonMenu(oid());
    if (isVideo == mBGIsVideo && hasAudio == mHasAudio && rendered == mHasRenderedButtons)
        return false;
    mBGIsVideo = isVideo;
    mHasAudio = hasAudio;
    mHasRenderedButtons = rendered;
    return true;
}

void VEZIMenuEditorPlaybackTabModule::refreshTimeCodeFormat()
{
    if (const auto resolution = menuResolution())
        m_TimeCodeFormat = DVDTimecode::formatFromFrameRate(resolution->frameRate());
}

std::shared_ptr<DVDResolutionSpec> VEZIMenuEditorPlaybackTabModule::menuResolution() const
{
    return visualResolutionSpec();
}

// ---- Full refresh ----

void VEZIMenuEditorPlaybackTabModule::refreshAllControls()
{
    if (!isViewLoaded() || !m_StartTimecodeText)
        return;
    if (!project())
        qWarning("m_project");
    if (!oid() || !project()) {
        clearAllControls();
        return;
    }
    m_ThumbnailNeedsRefresh = true;
    determineAssetCondition();
    refreshTimeCodeFormat();
    refreshMenuName();
    m_BackgroundAssetPopUp->setParentID(oid(), kPlaybackAssetNr, project());
    m_OverlayAssetPopUp->setParentID(oid(), kPlaybackOverlayPictureNr, project());
    refreshEndState();
    refreshSeconds();
    m_TimeoutTargetPopUp->setParentID(oid(), kPlaybackTimeoutTargetNr, project());
    m_TimeoutTargetPopUp->refreshButton();
    refreshSingleField();
    refreshOverlayLayerPopup();
    reloadAudio();
    m_ThumbnailNeedsRefresh = mBGIsVideo;
}

void VEZIMenuEditorPlaybackTabModule::clearAllControls()
{
    if (!m_StartTimecodeText)
        return;
    const bool was = std::exchange(m_refreshing, true);
    for (QLineEdit* field : {static_cast<QLineEdit*>(m_SecondsText), static_cast<QLineEdit*>(m_StartTimecodeText),
                             static_cast<QLineEdit*>(m_LoopTimecodeText), static_cast<QLineEdit*>(m_EndTimecodeText),
                             static_cast<QLineEdit*>(m_DurationTimecodeText)})
        field->setText(QString());
    m_LoopSlider->setValue(0);
    for (QLabel* view : {m_StartThumbnailImage, m_LoopThumbnailImage, m_EndThumbnailImage})
        view->clear();
    m_refreshing = was;
}

void VEZIMenuEditorPlaybackTabModule::refreshMenuName()
{
    if (!oid() || !project() || !m_MenuNameText)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_MenuNameText->setText(DVDMenuInterface(*project()).getMenuName(oid()));
    m_MenuNameText->setModified(false);
    m_refreshing = was;
}

void VEZIMenuEditorPlaybackTabModule::refreshEndState()
{
    if (!project())
        qWarning("m_project");
    if (!oid() || !project() || !m_EndStatePopUp)
        return;
    const int endState = DVDMenuInterface(*project()).getMenuPlaybackEndState(oid());
    const bool was = std::exchange(m_refreshing, true);
    setTimeoutControlsEnabled(endState == kPlaybackTimeoutEndState);
    refreshMotionControls();
    m_EndStatePopUp->setCurrentIndex(m_EndStatePopUp->findData(endState));
    m_refreshing = was;
}

void VEZIMenuEditorPlaybackTabModule::refreshSeconds()
{
    if (!oid() || !project() || !m_SecondsText)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_SecondsText->setText(QString::number(DVDMenuInterface(*project()).getMenuTimeoutValue(oid())));
    m_SecondsText->setModified(false);
    m_refreshing = was;
}

void VEZIMenuEditorPlaybackTabModule::refreshSingleField()
{
    if (!oid() || !project() || !m_SingleFieldCheckbox)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_SingleFieldCheckbox->setChecked(DVDMenuInterface(*project()).getMenuBackgroundSingleField(oid()));
    const auto resolution = menuResolution();
    m_SingleFieldCheckbox->setEnabled(!(resolution && resolution->isProgressive()));
    m_refreshing = was;
}

void VEZIMenuEditorPlaybackTabModule::refreshOverlayLayerPopup()
{
    if (!oid() || !project() || !m_OverlayLayerPopUp)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_OverlayLayerList = DVDMenuInterface(*project()).getOverlayLayerList(oid());
    m_OverlayLayerPopUp->clear();
    const int n = m_OverlayLayerList ? int(m_OverlayLayerList->getNumItems()) : 0;
    m_OverlayLayerPopUp->setEnabled(n > 0);
    if (n > 0) {
        // The top layer first.
        for (int i = 0; i < n; ++i) {
            const QString name = m_OverlayLayerList->getItemName(uint32_t(n - 1 - i));
            if (name == QStringLiteral("-"))
                m_OverlayLayerPopUp->insertSeparator(i);
            else
                m_OverlayLayerPopUp->addItem(name);
        }
        const int s = int(DVDMenuInterface(*project()).getSelectedOverlayLayer(oid()));
        m_OverlayLayerPopUp->setCurrentIndex(s >= n ? n - 1 : n - 1 - s);
    }
    m_refreshing = was;
}

void VEZIMenuEditorPlaybackTabModule::refreshTotalDuration()
{
    if (!oid() || !project() || !m_TotalAudioDurationText)
        return;
    const DVDOID stream = audioStream();
    m_TotalAudioDurationText->setFromSCR(isValidOID(stream) ? MethodsFromInterfaceLayer(*project()).getPropertyDuration(stream) : 0);
}

DVDOID VEZIMenuEditorPlaybackTabModule::audioStream() const
{
    return project() && oid() ? DVDMenuInterface(*project()).getMenuAudioStreamForCurrentLanguage_ReadOnly(oid()) : 0;
}

void VEZIMenuEditorPlaybackTabModule::reloadAudio()
{
    if (m_audioModel)
        m_audioModel->reload();
    refreshTotalDuration();
}

// ---- Enabling ----

void VEZIMenuEditorPlaybackTabModule::setTimeoutControlsEnabled(bool on)
{
    if (!m_SecondsText)
        return;
    m_SecondsText->setEnabled(on);
    m_TimeoutTargetPopUp->setEnabled(on);
}

void VEZIMenuEditorPlaybackTabModule::setMotionControlsEnabled(bool on)
{
    if (!m_StartTimecodeText)
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{m_LoopTimecodeText, m_LoopSlider, m_LoopStepper, m_StartTimecodeText,
                                                      m_StartSlider, m_StartStepper, m_StartThumbnailImage, m_EndTimecodeText,
                                                      m_EndSlider, m_EndStepper, m_EndThumbnailImage, m_DurationTimecodeText,
                                                      m_DurationStepper})
        w->setEnabled(on);
}

void VEZIMenuEditorPlaybackTabModule::setControlsEnabled(bool on)
{
    if (on && oid() && project()) {
        const int endState = DVDMenuInterface(*project()).getMenuPlaybackEndState(oid());
        if (endState == kPlaybackTimeoutEndState)
            setTimeoutControlsEnabled(true);
        else if (endState == kPlaybackLoopEndState)
            setMotionControlsEnabled(true);
        return;
    }
    setTimeoutControlsEnabled(on);
    setMotionControlsEnabled(on);
}

// ---- Motion values ----

uint64_t VEZIMenuEditorPlaybackTabModule::startSCR() const
{
    return project() && oid() ? DVDMenuInterface(*project()).getMenuMotionStart(oid()) : 0;
}

uint64_t VEZIMenuEditorPlaybackTabModule::durationSCR() const
{
    return project() && oid() ? DVDMenuInterface(*project()).getMenuMotionDuration(oid()) : 0;
}

uint64_t VEZIMenuEditorPlaybackTabModule::loopSCR() const
{
    return project() && oid() ? DVDMenuInterface(*project()).getMenuLoopPoint(oid()) : 0;
}

uint64_t VEZIMenuEditorPlaybackTabModule::maxDuration() const
{
    return project() && oid() ? DVDMenuInterface(*project()).getMenuMaxDuration(oid()) : 0;
}

uint64_t VEZIMenuEditorPlaybackTabModule::frameTime() const
{
    const auto resolution = menuResolution();
    return resolution ? resolution->dvdTimePerFrame() : 0;
}

uint64_t VEZIMenuEditorPlaybackTabModule::minVOBUTime() const
{
    return project() ? DVDDiskInterface(*project()).getDVDMinVOBUTime() : 0;
}

DVDOID VEZIMenuEditorPlaybackTabModule::menuVideoAsset() const
{
    if (!project() || !oid())
        return 0;
    const DVDOID asset = DVDMenuInterface(*project()).getMenuVideoAssetID(oid());
    return isValidOID(asset) ? asset : 0;
}

bool VEZIMenuEditorPlaybackTabModule::getGOPAdjustedSCR(DVDOID asset, uint64_t* time, int snap) const
{
    if (!oid() || !project() || !time)
        return false;
    if (mBGIsVideo)
        return DVDAssetInterface(*project()).getAssetGOPAdjustedSCR(asset, time, snap, snap == 1);
    const uint64_t frame = frameTime();
    if (frame)
        *time -= *time % frame;
    return true;
}

uint64_t VEZIMenuEditorPlaybackTabModule::getControlTimeCode(QObject* control, uint64_t org, uint64_t max) const
{
    if (!oid() || !project())
        return 0;
    const DVDOID asset = menuVideoAsset();
    if (auto* field = dynamic_cast<DVDTimecodeTextField*>(control)) {
        uint64_t t = field->scrTime();
        getGOPAdjustedSCR(asset, &t, 0);
        return t;
    }
    if (auto* stepper = dynamic_cast<QDoubleSpinBox*>(control)) {
        uint64_t t = uint64_t(std::max(0.0, stepper->value()));
        if (t > max)
            return max;
        if (t <= org) {
            getGOPAdjustedSCR(asset, &t, -1);
            return t;
        }
        return getGOPAdjustedSCR(asset, &t, 1) ? t : max;
    }
    if (auto* slider = dynamic_cast<QSlider*>(control)) {
        const float fraction = float(slider->value() - slider->minimum()) / float(std::max(1, slider->maximum() - slider->minimum()));
        uint64_t t = uint64_t(float(max) * fraction);
        const uint64_t distance = t > max ? t - max : max - t;
        if (distance <= kSliderMaximumSnap)
            return max;
        getGOPAdjustedSCR(asset, &t, 0);
        return t;
    }
    return 0;
}

float VEZIMenuEditorPlaybackTabModule::normalizeSCRTime(uint64_t time, uint64_t endTime)
{
    if (endTime == 0)
        return 0;
    if (time > endTime)
        qWarning("scrTime <= endTime");
    return float(time) / float(endTime);
}

// ---- Motion actions ----

void VEZIMenuEditorPlaybackTabModule::setLoopTimecode(QObject* sender)
{
    if (!oid() || !project())
        return;
    const uint64_t L0 = loopSCR(), S = startSCR(), E = endSCR(), M = maxDuration(), V = minVOBUTime();
    const uint64_t max = std::min(E, M);
    uint64_t t = getControlTimeCode(sender, L0, max);
    if (S == E)
        t = S;
    if (S < E && E >= V) {
        if (S > E - V)
            qWarning("startSCR <= endSCR - minVOBUTime");
        t = std::min(t, E - V);
    }
    const auto resolution = menuResolution();
    const uint64_t r = DVDAssetInterface(*project()).getPreviousGOPWithMinVobuDistance(menuVideoAsset(), t, max, false, resolution.get());
    const uint64_t loop = std::max(S, r);
    if (loop == L0) {
        refreshLoopControls();
        return;
    }
    edit([&] { DVDMenuInterface(*project()).setMenuLoopPoint(oid(), loop); });
    refreshLoopControls();
}

void VEZIMenuEditorPlaybackTabModule::setStartTimecode(QObject* sender)
{
    if (!oid() || !project())
        return;
    const uint64_t S0 = startSCR(), E = endSCR(), L0 = loopSCR(), M = maxDuration(), V = minVOBUTime();
    const uint64_t max = std::min(E, M);
    uint64_t t = getControlTimeCode(sender, S0, max);
    if ((S0 < E && t > S0) || (S0 == E && t < S0))
        t = E >= V ? std::min(t, E - V) : S0;
    const auto resolution = menuResolution();
    const uint64_t r = DVDAssetInterface(*project()).getPreviousGOPWithMinVobuDistance(menuVideoAsset(), t, max, false, resolution.get());
    if (r == S0) {
        refreshStartControls();
        return;
    }
    DVDMenuInterface menus(*project());
    bool loopStored = false;
    m_IgnoreMotionDOUpdates = true;
    edit([&] {
        // The loop point goes with a start it sat on, and is pushed along by a later start.
        if (L0 == S0 || (r > S0 && L0 < r)) {
            if (menus.getMenuLoopPoint(oid()) != r) {
                menus.setMenuLoopPoint(oid(), r);
                loopStored = true;
            }
        }
        menus.setMenuMotionStart(oid(), r);
        menus.setMenuMotionDuration(oid(), E >= r ? E - r : 0);
    });
    m_IgnoreMotionDOUpdates = false;
    refreshStartControls();
    refreshDurationControls();
    if (loopStored)
        refreshLoopControls();
}

void VEZIMenuEditorPlaybackTabModule::setEndTimecode(QObject* sender)
{
    if (!oid() || !project())
        return;
    const uint64_t E0 = endSCR(), M = maxDuration(), S = startSCR(), L = loopSCR(), V = minVOBUTime();
    const DVDOID asset = menuVideoAsset();
    uint64_t e = 0;
    auto* field = dynamic_cast<DVDTimecodeTextField*>(sender);
    auto* stepper = sender == m_EndStepper ? m_EndStepper : nullptr;
    if (field || stepper) {
        const uint64_t v = field ? field->scrTime() : uint64_t(std::max(0.0, stepper->value()));
        if (v < M) {
            e = std::max(getControlTimeCode(sender, E0, M), L);
        } else if (field || M == 0) {
            // A typed end may lie beyond the maximum; it is not snapped.
            e = std::max(v, L);
        } else {
            // Beyond the maximum the part over whole multiples of it lands on a GOP start.
            const int snap = E0 > v ? -1 : 1;
            const uint64_t r = v % M;
            uint64_t snapped = r;
            if (!getGOPAdjustedSCR(asset, &snapped, snap))
                e = (v / M + 1) * M;
            else if (snapped > r)
                e = v + (snapped - r);
            else
                e = v >= r - snapped ? v - (r - snapped) : v;
            e = std::max(e, L);
        }
    } else if (sender == m_EndSlider) {
        e = std::max(std::min(getControlTimeCode(sender, E0, M), M), L);
    }
    if (L > S)
        e = std::max(e, L + V);
    e = std::max(e, S);
    if (e - S != 0 && e - S < V)
        e = e > E0 ? S + V : S;
    const auto resolution = menuResolution();
    const uint64_t r = DVDAssetInterface(*project()).getNextGOPWithMinVobuDistance(asset, e, L, L == S, resolution.get());
    if (r == E0 || r < S) {
        refreshEndControls();
        return;
    }
    edit([&] { DVDMenuInterface(*project()).setMenuMotionDuration(oid(), r - S); });
    refreshEndControls();
    refreshDurationControls();
}

void VEZIMenuEditorPlaybackTabModule::setDurationTimecode(QObject* sender)
{
    if (!oid() || !project())
        return;
    const uint64_t S = startSCR(), L = loopSCR(), M = maxDuration(), D0 = durationSCR(), V = minVOBUTime();
    const DVDOID asset = menuVideoAsset();
    uint64_t d = 0;
    if (auto* field = dynamic_cast<DVDTimecodeTextField*>(sender)) {
        d = field->scrTime();
    } else if (auto* stepper = dynamic_cast<QDoubleSpinBox*>(sender)) {
        const uint64_t v = uint64_t(std::max(0.0, stepper->value()));
        const int snap = D0 > v ? -1 : 1;
        uint64_t e = S + v;
        if (e < M) {
            if (!getGOPAdjustedSCR(asset, &e, snap))
                d = M - S;
            else
                d = e >= S ? e - S : 0;
        } else if (M == 0) {
            d = v;
        } else {
            const uint64_t r = (e - M) % M;
            uint64_t snapped = r;
            const bool ok = getGOPAdjustedSCR(asset, &snapped, snap);
            d = ok ? v : (v / M + 1) * M;
            if (snapped > r)
                d += snapped - r;
            else if (d >= r - snapped)
                d -= r - snapped;
        }
    }
    if (S + d <= M) {
        const auto resolution = menuResolution();
        const uint64_t next = DVDAssetInterface(*project()).getNextGOPWithMinVobuDistance(asset, S + d, L, S == L, resolution.get());
        d = next >= S ? next - S : 0;
    }
    if (d != 0 && d < V)
        d = d > D0 ? V : 0;
    if (S < L)
        d = std::max(d, (L - S) + V);
    if (d == D0) {
        refreshDurationControls();
        return;
    }
    edit([&] { DVDMenuInterface(*project()).setMenuMotionDuration(oid(), d); });
    if (durationSCR() == D0)
        refreshDurationControls();
}

// ---- Showing times ----

void VEZIMenuEditorPlaybackTabModule::refreshMotionControls()
{
    refreshStartControls();
    refreshLoopControls();
    refreshEndControls();
    refreshDurationControls();
}

void VEZIMenuEditorPlaybackTabModule::refreshStartControls()
{
    if (!oid() || !project() || !m_StartTimecodeText)
        return;
    m_StartTimecodeText->setMaxTimecode(maxDuration());
    setTimeControlValues(startSCR(), m_StartTimecodeText, m_StartSlider, m_StartStepper, m_StartThumbnailImage);
}

void VEZIMenuEditorPlaybackTabModule::refreshLoopControls()
{
    if (!oid() || !project() || !m_LoopTimecodeText)
        return;
    const uint64_t M = maxDuration();
    m_LoopTimecodeText->setMaxTimecode(M);
    for (QWidget* w : std::initializer_list<QWidget*>{m_LoopTimecodeText, m_LoopSlider, m_LoopStepper})
        w->setEnabled(M != 0);
    setTimeControlValues(loopSCR(), m_LoopTimecodeText, m_LoopSlider, m_LoopStepper, m_LoopThumbnailImage);
}

void VEZIMenuEditorPlaybackTabModule::refreshEndControls()
{
    if (!oid() || !project() || !m_EndTimecodeText)
        return;
    setTimeControlValues(endSCR(), m_EndTimecodeText, m_EndSlider, m_EndStepper, m_EndThumbnailImage);
}

void VEZIMenuEditorPlaybackTabModule::refreshDurationControls()
{
    if (!oid() || !project() || !m_DurationTimecodeText)
        return;
    setDurationControlValues(durationSCR());
}

void VEZIMenuEditorPlaybackTabModule::setDurationControlValues(uint64_t time)
{
    const bool was = std::exchange(m_refreshing, true);
    m_DurationTimecodeText->setTimecodeFormat(m_TimeCodeFormat);
    m_DurationTimecodeText->setFromSCR(time);
    m_DurationTimecodeText->setModified(false);
    m_DurationStepper->setSingleStep(double(frameTime()));
    m_DurationStepper->setValue(double(time));
    m_refreshing = was;
}

void VEZIMenuEditorPlaybackTabModule::setTimeControlValues(uint64_t t, DVDTimecodeTextField* field, VEZIScrubbingProSlider* slider,
                                                           VEZIInspectorStepper* stepper, QLabel* view)
{
    if (!oid() || !project())
        return;
    const bool was = std::exchange(m_refreshing, true);
    field->setTimecodeFormat(m_TimeCodeFormat);
    field->setFromSCR(t);
    field->setModified(false);
    const uint64_t M = maxDuration();
    const DVDOID asset = menuVideoAsset();
    uint64_t u = t;
    if (field == m_LoopTimecodeText) {
        if (asset && t >= DVDAssetInterface(*project()).getAssetDuration(asset))
            getGOPAdjustedSCR(asset, &u, -1);
    } else if (field == m_EndTimecodeText) {
        // The last frame inside the motion range.
        u = std::min(t, M);
        if (u > startSCR())
            u -= std::min(u, frameTime());
    }
    if (m_ThumbnailNeedsRefresh) {
        QPixmap picture;
        if (asset) {
            const std::optional<VEZIColor> c = VEZIUserPreferences().getMenuDefaultBackgroundColor();
            const QColor background = c ? QColor::fromRgbF(float(c->red), float(c->green), float(c->blue), float(c->alpha)) : QColor(Qt::black);
            if (const auto exporter = QAVMenuThumbnailExporter::createExporterForAsset(asset, oid(), project()))
                picture = playbackPixmap(exporter->getThumbnailWith(QSizeF(kThumbnailWidth, kThumbnailHeight), u,
                                                                    DVDMenuInterface(*project()).getSelectedBackgroundLayers(oid()),
                                                                    background));
        }
        if (picture.isNull())
            view->clear();
        else
            view->setPixmap(picture);
    }
    const float fraction = t > M ? 1.0f : normalizeSCRTime(t, M);
    slider->setValue(int(std::lround(double(fraction) * kSliderSteps)));
    stepper->setSingleStep(double(frameTime()));
    stepper->setValue(double(t));
    m_refreshing = was;
}

// ---- Life-cycle actions ----

void VEZIMenuEditorPlaybackTabModule::setEndState(int index)
{
    if (!oid() || !project() || !m_EndStatePopUp || index < 0)
        return;
    const int tag = m_EndStatePopUp->itemData(index).toInt();
    const int endState = tag == 1 || tag == 2 ? tag : 0;
    if (DVDMenuInterface(*project()).getMenuPlaybackEndState(oid()) != endState)
        edit([&] { DVDMenuInterface(*project()).setMenuPlaybackEndState(oid(), endState); });
    refreshEndState();
}

void VEZIMenuEditorPlaybackTabModule::setSeconds()
{
    if (!oid() || !project() || !m_SecondsText)
        return;
    bool number = false;
    const qlonglong typed = m_SecondsText->text().trimmed().toLongLong(&number);
    if (number) {
        const auto seconds = uint8_t(std::clamp<qlonglong>(typed, 0, kPlaybackLongestTimeout));
        if (DVDMenuInterface(*project()).getMenuTimeoutValue(oid()) != seconds)
            edit([&] { DVDMenuInterface(*project()).setMenuTimeoutValue(oid(), seconds); });
    }
    refreshSeconds();
}

void VEZIMenuEditorPlaybackTabModule::setOverlayLayer(int index)
{
    if (!oid() || !project() || index < 0 || !m_OverlayLayerList)
        return;
    const int n = int(m_OverlayLayerList->getNumItems());
    if (index >= n)
        return;
    const auto layer = uint32_t(n - 1 - index);
    if (DVDMenuInterface(*project()).getSelectedOverlayLayer(oid()) != layer)
        edit([&] { DVDMenuInterface(*project()).setSelectedOverlayLayer(oid(), layer); });
    refreshOverlayLayerPopup();
}

void VEZIMenuEditorPlaybackTabModule::setSingleField()
{
    if (!oid() || !project() || !m_SingleFieldCheckbox)
        return;
    const bool on = m_SingleFieldCheckbox->isChecked();
    if (DVDMenuInterface(*project()).getMenuBackgroundSingleField(oid()) != on)
        edit([&] { DVDMenuInterface(*project()).setMenuBackgroundSingleField(oid(), on); });
    refreshSingleField();
}

void VEZIMenuEditorPlaybackTabModule::setMenuName()
{
    if (!oid() || !project() || !m_MenuNameText)
        return;
    const QString name = m_MenuNameText->text();
    if (!name.isEmpty() && name != DVDMenuInterface(*project()).getMenuName(oid()))
        edit([&] { DVDMenuInterface(*project()).setMenuName(oid(), name); });
    refreshMenuName();
}

// ---- Audio list ----

int VEZIMenuEditorPlaybackTabModule::numberOfAudioRows() const
{
    return project() && oid() ? int(DVDMenuInterface(*project()).getNumMenuAudioAssets(oid())) : 0;
}

void VEZIMenuEditorPlaybackTabModule::addAudioFile()
{
    if (!oid() || !project() || m_OpenPanel)
        return;
    QWidget* parent = isViewLoaded() ? view()->window() : nullptr;
    auto* panel = new QFileDialog(parent, playbackText("ChooseAudioFileKey"), VEZIUserPreferences().getDefaultAssetImportFolder());
    m_OpenPanel = panel;
    panel->setObjectName(QStringLiteral("AudioOpenPanel"));
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setLabelText(QFileDialog::Accept, playbackAppText("Choose"));
    // The sounds the import reads.
    QStringList patterns;
    for (const QString& type : DVDAsset::importableSoundFileExtensions())
        patterns << QStringLiteral("*.") + type << QStringLiteral("*.") + type.toUpper();
    panel->setNameFilter(patterns.join(u' '));
    panel->setWindowModality(Qt::WindowModal);
    QObject::connect(panel, &QDialog::finished, panel, [this, panel](int result) {
        const QStringList chosen = panel->selectedFiles();
        const QString folder = panel->directory().absolutePath();
        panel->hide();
        panel->deleteLater();
        m_OpenPanel = nullptr;
        openPanelDidEnd(result == QDialog::Accepted && !chosen.isEmpty() ? 1 : 0, chosen, folder);
    });
    panel->open();
}

void VEZIMenuEditorPlaybackTabModule::openPanelDidEnd(int returnCode, const QStringList& paths, const QString& folder)
{
    if (returnCode != 1 || !oid() || !project())
        return;
    VEZIUserPreferences().setDefaultAssetImportFolder(folder);
    edit([&] {
        for (const QString& path : paths) {
            DVDOID first = 0, second = 0;
            DVDAssetFolderInterface(*project()).newAssetInMainFolder(path, &first, &second, kPlaybackAudioAssetType);
            if (!newAudioClipFromAsset(first, -1))
                break;
        }
    });
}

bool VEZIMenuEditorPlaybackTabModule::newAudioClipFromAsset(DVDOID asset, int32_t index)
{
    if (!oid() || !project() || !isValidOID(asset) || MethodsFromInterfaceLayer(*project()).getClassID(asset) != kPlaybackAudioAssetClass)
        return false;
    if (DVDMenuInterface(*project()).addMenuAudioAssetAtIndex(oid(), asset, index))
        return true;
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    if (const DVDErrorPtr error = errors.currentError()) {
        DVDDialogManagerInterface::showError(error->message(), playbackText("AddAudioErrorKeyMenu"));
        errors.clear();
    }
    return false;
}

void VEZIMenuEditorPlaybackTabModule::removeAudioFile()
{
    if (!m_AudioTable || !m_AudioTable->selectionModel())
        return;
    QList<int> rows;
    for (const QModelIndex& index : m_AudioTable->selectionModel()->selectedRows())
        rows << index.row();
    removeAudioRows(rows);
}

void VEZIMenuEditorPlaybackTabModule::removeAudioRows(QList<int> rows)
{
    if (!oid() || !project() || rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    edit([&] {
        for (const int row : rows)
            if (row >= 0)
                DVDMenuInterface(*project()).removeMenuAudioAsset(oid(), uint32_t(row));
    });
    if (m_AudioTable && m_AudioTable->selectionModel())
        m_AudioTable->selectionModel()->clear();
}

QMimeData* VEZIMenuEditorPlaybackTabModule::audioRowsMimeData(const QList<int>& rows) const
{
    if (!oid() || !project())
        return nullptr;
    const DVDOID stream = audioStream();
    DVDStreamInterface streams(*project());
    QList<DVDOID> clips;
    for (const int row : rows) {
        const DVDOID clip = isValidOID(stream) && row >= 0 ? streams.getStreamClipID(stream, uint32_t(row)) : 0;
        if (isValidOID(clip))
            clips << clip;
    }
    auto* data = new QMimeData;
    const QVariantMap representation = VEZIProjectItem::propertyListRepresentationFromOIDs(clips, *project());
    if (const auto items = VEZIProjectItem::arrayFromPropertyListRepresentation(representation))
        VEZIProjectItem::writeToMimeData(*data, *items);
    // Marks the drag as coming from this list.
    data->setData(QStringLiteral("application/x-vantaro-menu-audio-rows"), QByteArray::number(qulonglong(oid())));
    return data;
}

Qt::DropAction VEZIMenuEditorPlaybackTabModule::validateAudioDrop(const QMimeData& drag, int, bool onItem) const
{
    if (onItem || !project() || !oid())
        return Qt::IgnoreAction;
    const int32_t type = VEZIDragNDropManager::determineDragTypeFromSender(drag, *project(), true);
    return type == eDT_AUDIO || type == eDT_AUDIOS ? Qt::LinkAction : Qt::IgnoreAction;
}

bool VEZIMenuEditorPlaybackTabModule::acceptAudioDrop(const QMimeData& drag, int row)
{
    if (!oid() || !project())
        return false;
    DVDMenuInterface menus(*project());
    if (VEZIProjectItem::mimeDataHasProjectItems(drag)) {
        const auto read = VEZIProjectItem::readFromMimeData(drag, *project());
        const QList<VEZIProjectItem> items = read ? *read : QList<VEZIProjectItem>();
        const bool fromHere = drag.data(QStringLiteral("application/x-vantaro-menu-audio-rows")) == QByteArray::number(qulonglong(oid()));
        if (fromHere) {
            if (items.isEmpty())
                return true;
            const DVDOID stream = audioStream();
            DVDStreamInterface streams(*project());
            const int first = streams.getStreamClipIndex(stream, items.first().itemOID());
            if (row > first && row > 0)
                --row;
            if (m_AudioTable && m_AudioTable->selectionModel())
                m_AudioTable->selectionModel()->clear();
            const bool down = row > first;
            edit([&] {
                if (down) {
                    for (const VEZIProjectItem& item : items) {
                        const int from = streams.getStreamClipIndex(stream, item.itemOID());
                        if (from >= 0 && from != row)
                            menus.moveMenuAudioAsset(oid(), uint32_t(from), uint32_t(row));
                    }
                } else {
                    for (auto it = items.rbegin(); it != items.rend(); ++it) {
                        const int from = streams.getStreamClipIndex(stream, it->itemOID());
                        if (from >= 0 && from != row)
                            menus.moveMenuAudioAsset(oid(), uint32_t(from), uint32_t(row));
                    }
                }
            });
            reloadAudio();
            if (m_AudioTable && m_AudioTable->selectionModel())
                for (const VEZIProjectItem& item : items) {
                    const int at = streams.getStreamClipIndex(stream, item.itemOID());
                    if (at >= 0)
                        m_AudioTable->selectionModel()->select(m_audioModel->index(at, 0),
                                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
                }
            return true;
        }
        int added = 0;
        edit([&] {
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                if (!newAudioClipFromAsset(it->itemOID(), row))
                    break;
                ++added;
            }
        });
        return added > 0;
    }
    const QStringList paths = VEZIDragNDropManager::pathsFromDrag(drag);
    if (paths.isEmpty())
        return false;
    int added = 0;
    edit([&] {
        for (const QString& path : paths) {
            DVDOID first = 0, second = 0;
            DVDAssetFolderInterface(*project()).newAssetInMainFolder(path, &first, &second);
            if (!newAudioClipFromAsset(first, -1))
                break;
            ++added;
        }
    });
    return added > 0;
}

void VEZIRegisterInspectorMenuPlaybackPaneClass()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIMenuEditorPlaybackTabModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIMenuEditorPlaybackTabModule; });
}
