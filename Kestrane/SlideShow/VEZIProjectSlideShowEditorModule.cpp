// The slideshow editor module: its views, the binding of its slide wrappers to the slideshow's
// video stream, what it follows of the model, the table's data, the selection and the viewer, the
// thumbnails and the audio well.
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"

#include "Controls/VEZIRefillingPopUpButton.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUI/DVDTimecodeFormatter.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "SlideShow/DVDSlide.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIMissingAssetsAlert.h"
#include "VEZIProjectDocument.h"
#include "Viewer/QAVPreviewSubmodule.h"
#include "Viewer/VEZIPreviewView.h"
#include "Viewer/VEZIProjectPreviewModule.h"

#include <QAbstractTableModel>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int32_t kSlideShowEditorPropertyChanged = 4;
constexpr int32_t kSlideShowEditorChildAdded = 206;
constexpr int32_t kSlideShowEditorChildMoved = 208;
constexpr int32_t kSlideShowEditorChildDeleted = 209;
constexpr int32_t kSlideShowEditorUInt32 = 513;
constexpr int32_t kSlideShowEditorUInt64 = 514;
constexpr int32_t kSlideShowFitToAudioMode = 2;
constexpr int32_t kSlideShowClipPerSlideMode = 3;
const QString kSlideShowEditorLogAspect = QStringLiteral("SlideShowEditor");
const QString kSlideShowComplexEndSelector = QStringLiteral("receiveComplexTaskEnd:");

QString slideShowEditorText(const QString& table, const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(), table);
}

// The column identifiers in table order; "transition" only with the user default.
QStringList slideShowEditorColumns(bool transition)
{
    QStringList columns{QStringLiteral("number"), QStringLiteral("image"), QStringLiteral("file"), QStringLiteral("audio")};
    if (transition)
        columns << QStringLiteral("transition");
    columns << QStringLiteral("time") << QStringLiteral("duration") << QStringLiteral("pause") << QStringLiteral("last");
    return columns;
}

QString slideShowEditorColumnTitle(const QString& column)
{
    static const QHash<QString, const char*> titles{
        {QStringLiteral("number"), "#"},         {QStringLiteral("image"), "Slide"},
        {QStringLiteral("file"), "File"},        {QStringLiteral("audio"), "Audio"},
        {QStringLiteral("transition"), "Transition"}, {QStringLiteral("time"), "Start"},
        {QStringLiteral("duration"), "Duration"}, {QStringLiteral("pause"), "Pause"}};
    const auto it = titles.constFind(column);
    return it == titles.cend() ? QString() : QObject::tr(it.value());
}

// Values of a model notification: at least count values of the types, in order.
bool slideShowNoteHas(const Platform::Notification& note, std::initializer_list<int32_t> types)
{
    if (DVDMessageHelper::countValuesInNotification(note) < types.size())
        return false;
    uint16_t i = 0;
    for (int32_t type : types)
        if (DVDMessageHelper::getValueType(i++, note) != type)
            return false;
    return true;
}

} // namespace

// ---- The table's model: the module answers as the data source ----

class VEZISlideShowTableModel : public QAbstractTableModel {
public:
    VEZISlideShowTableModel(VEZIProjectSlideShowEditorModule* module, QObject* parent)
        : QAbstractTableModel(parent), m_module(module)
    {
    }
    QStringList columns;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_module->numberOfRows();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.column() >= columns.size())
            return QVariant();
        const QString& column = columns[index.column()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (column == QLatin1String("image") || column == QLatin1String("pause"))
                return QVariant();
            return m_module->objectValue(column, index.row());
        case Qt::DecorationRole:
            return column == QLatin1String("image") ? m_module->objectValue(column, index.row()) : QVariant();
        case Qt::UserRole:
            return m_module->objectValue(column, index.row());
        default:
            return QVariant();
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole || index.column() >= columns.size())
            return false;
        m_module->setObjectValue(value, columns[index.column()], index.row());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Rows drag (the table starts the drag itself and refuses it while the audio column is selected).
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
        if (index.column() < columns.size() && m_module->shouldEditColumn(columns[index.column()], index.row()))
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columns.size())
            return QVariant();
        if (role == kSlideShowColumnIdentifierRole)
            return columns[section];
        if (role == Qt::DisplayRole)
            return slideShowEditorColumnTitle(columns[section]);
        return QVariant();
    }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    void redraw(int row, int column) { emit dataChanged(index(row, column), index(row, column)); }

private:
    VEZIProjectSlideShowEditorModule* m_module;
};

// ---- Module ----

QList<int32_t> VEZIProjectSlideShowEditorModule::editableTypes()
{
    return {eDVDSlideShow_CLASSID};
}

VEZIProjectSlideShowEditorModule::VEZIProjectSlideShowEditorModule() : QAVEditorModule(className())
{
    bool ok = false;
    const int level = qEnvironmentVariableIntValue("QuenvelLogLevel", &ok);
    TSSetLogDetailLevelForAspect(kSlideShowEditorLogAspect, ok ? level : 1);
    m_UseSmallThumbnails = VEZIUserPreferences().getSlideshowThumbnailImageSize() != 1;
    m_LastSlideShowDurationOption = 0;
    m_ContentObjects.reserve(10);
    m_LargeThumbnailShortCutKey = slideShowEditorText(QStringLiteral("ShortCutKeys"), QStringLiteral("LargeThumbnailShortCutKey"));
    m_SmallThumbnailShortCutKey = slideShowEditorText(QStringLiteral("ShortCutKeys"), QStringLiteral("SmallThumbnailShortCutKey"));
    setLabel(name());
    // The viewer's commands start and stop at the selected slide. The header's buttons, the table's
    // double click and the thumbnail keys call the editor directly.
    registerAction(QStringLiteral("playPause:"), [this](QObject*) { togglePlayStop(true); });
    registerAction(QStringLiteral("playPauseOrStop:"), [this](QObject*) { togglePlayStop(false); });
    buildEditorView();
}

VEZIProjectSlideShowEditorModule::~VEZIProjectSlideShowEditorModule()
{
    // The viewer's video view must not call a module that is gone.
    if (m_delegatingView && m_delegatingView->delegate() == this)
        m_delegatingView->setDelegate(nullptr);
    Platform::EndOfTurnQueue::instance().cancel(this);
    if (m_observedProject)
        DVDNotificationInterface(*m_observedProject).cancelAllRequests(this);
    m_observers.clear();
    m_slideshowObservations.clear();
    m_discObservations.clear();
    if (m_PauseColumn)
        m_PauseColumn->removeAllCells();
    delete m_TabHeaderBox.data();
}

QString VEZIProjectSlideShowEditorModule::name() const
{
    return slideShowEditorText(QStringLiteral("AppGeneral"), QStringLiteral("Slideshow Editor Label"));
}

// ---- Views ----

void VEZIProjectSlideShowEditorModule::buildEditorView()
{
    m_ShowsTransitionColumn = false;
    const Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    if (defaults.objectForKey(kSlideShowTransitionColumnDefaultsKey).isValid())
        m_ShowsTransitionColumn = defaults.integerForKey(kSlideShowTransitionColumnDefaultsKey) != 0;

    auto* editor = new QWidget;
    editor->setObjectName(className());
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: the slideshow pop-up, the thumbnail size and the inspector.
    m_TabHeaderBox = new QWidget(editor);
    auto* header = new QHBoxLayout(m_TabHeaderBox);
    header->setContentsMargins(4, 2, 4, 2);
    auto* selector = new VEZIRefillingPopUpButton(m_TabHeaderBox);
    selector->willPopUp = [this] { _updateSlideShowSelectorItems(); };
    m_SlideShowSelectorPopup = selector;
    m_SlideShowSelectorPopup->setMinimumWidth(160);
    m_SlideShowSelectorPopup->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_SlideShowSelectorPopup, qOverload<int>(&QComboBox::activated), m_SlideShowSelectorPopup,
                     [this](int index) { changeSlideShow(index); });
    header->addWidget(m_SlideShowSelectorPopup);
    header->addStretch(1);
    auto* size = new QToolButton(m_TabHeaderBox);
    size->setAutoRaise(true);
    size->setFocusPolicy(Qt::NoFocus);
    QObject::connect(size, &QToolButton::clicked, size, [this] { toggleThumbnailSize(); });
    m_ThumbnailSizeButton = size;
    header->addWidget(size);
    auto* inspector = new QToolButton(m_TabHeaderBox);
    inspector->setText(QStringLiteral("i"));
    inspector->setToolTip(QObject::tr("Show the slideshow in the inspector"));
    inspector->setAutoRaise(true);
    inspector->setFocusPolicy(Qt::NoFocus);
    QObject::connect(inspector, &QToolButton::clicked, inspector, [this] { showPropertyInspectorForSlideshow(); });
    m_ShowPropertyInspectorButton = inspector;
    header->addWidget(inspector);
    buildSettingsPopup(m_TabHeaderBox, header);
    auto* transitionLabel = new QLabel(QObject::tr("Transition:"), m_TabHeaderBox);
    header->addWidget(transitionLabel);
    auto* transitions = new VEZIRefillingPopUpButton(m_TabHeaderBox);
    transitions->setObjectName(QStringLiteral("SlideShowTransition"));
    transitions->willPopUp = [this] { _setupTransitionPopupMenu(false); };
    transitions->setFocusPolicy(Qt::NoFocus);
    transitions->setMinimumWidth(120);
    m_TransitionPopup = transitions;
    header->addWidget(transitions);
    column->addWidget(m_TabHeaderBox);

    // The table of slides.
    m_TableView = new DVDSlideShowTableView(editor);
    m_TableModel = new VEZISlideShowTableModel(this, m_TableView);
    m_TableModel->columns = slideShowEditorColumns(m_ShowsTransitionColumn);
    m_TableView->setModel(m_TableModel);
    m_TableView->setSlideShowDelegate(this);
    m_TableView->setTableDelegate(this);
    m_TableView->setDataSource(this);
    m_TableMenu = new QMenu(m_TableView);
    {
        QAction* transition = m_TableMenu->addAction(QObject::tr("Transition"));
        transition->setData(99);
        transition->setMenu(new QMenu(m_TableMenu));
        QAction* pause = m_TableMenu->addAction(QObject::tr("Pause After Slide"));
        pause->setObjectName(QStringLiteral("setManualAdvance:"));
        QObject::connect(pause, &QAction::triggered, m_TableMenu, [this, pause] { setManualAdvance(pause); });
        m_TableMenu->addSeparator();
        QAction* remove = m_TableMenu->addAction(QObject::tr("Delete"));
        remove->setObjectName(QStringLiteral("delete:"));
        QObject::connect(remove, &QAction::triggered, m_TableMenu, [this] { m_TableView->deleteRows(); });
        QAction* convert = m_TableMenu->addAction(QObject::tr("Convert to Track"));
        convert->setObjectName(QStringLiteral("convertToTrack:"));
        QObject::connect(convert, &QAction::triggered, m_TableMenu, [this] { convertToTrack(); });
    }
    m_TableView->setMenu(m_TableMenu);
    m_TableView->setFrameShape(QFrame::NoFrame);
    m_TableView->setAllowsItemDeletionByKeystroke(true);
    m_TableView->setFocusPolicy(Qt::StrongFocus);
    m_TableView->horizontalHeader()->setStretchLastSection(true);
    const auto textCell = [this](const QString& id, bool tail) {
        auto* cell = new TextCellCenterClass(m_TableView);
        cell->setFontSize(10);
        cell->setTruncatesTail(tail);
        m_TableView->setItemDelegateForColumn(m_TableView->columnWithIdentifier(id), cell);
        return cell;
    };
    textCell(QStringLiteral("number"), false);
    m_TableView->setItemDelegateForColumn(m_TableView->columnWithIdentifier(QStringLiteral("image")),
                                          new SlideShowTableViewImageCell(m_TableView));
    textCell(QStringLiteral("file"), true);
    textCell(QStringLiteral("audio"), true)->setRepresentedObject(QStringLiteral("audio"));
    if (m_ShowsTransitionColumn)
        textCell(QStringLiteral("transition"), true);
    m_PauseColumn = new SlideShowSwitchButtonColumn(m_TableView);
    m_TableView->setItemDelegateForColumn(m_TableView->columnWithIdentifier(QStringLiteral("pause")), m_PauseColumn);
    textCell(QStringLiteral("last"), false);
    for (const auto& [id, width] : {std::pair{"number", 34}, {"file", 150}, {"audio", 120}, {"transition", 130},
                                    {"time", 96}, {"duration", 96}, {"pause", 50}})
        if (const int c = m_TableView->columnWithIdentifier(QString::fromLatin1(id)); c >= 0)
            m_TableView->setColumnWidth(c, width);
    QObject::connect(m_TableView, &QAbstractItemView::doubleClicked, m_TableView, [this](const QModelIndex& index) {
        if (!(m_TableModel->flags(index) & Qt::ItemIsEditable))
            displaySelectedItem();
    });
    QObject::connect(m_TableView->selectionModel(), &QItemSelectionModel::selectionChanged, m_TableView,
                     [this] {
                         _selectedSlideChangedInTableView();
                         updateSelectionDependentUIElements();
                     });
    column->addWidget(m_TableView, 1);

    // The overall audio: the well and its label.
    auto* bottom = new QWidget(editor);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(6, 4, 6, 4);
    m_AudioWellLabel = new QLabel(QObject::tr("Audio:"), bottom);
    bottomLayout->addWidget(m_AudioWellLabel);
    m_AudioWell = new BackgroundWell(bottom);
    m_AudioWell->setFixedSize(96, 40);
    m_AudioWell->setDelegate(this);
    m_AudioWell->setAction([this](BackgroundWell* well) { setBackgroundAudio(well); });
    m_AudioWellMenu = new QMenu(m_AudioWell);
    QAction* removeAudio = m_AudioWellMenu->addAction(QObject::tr("Remove Audio"));
    removeAudio->setObjectName(QStringLiteral("removeOverallAudio:"));
    QObject::connect(removeAudio, &QAction::triggered, m_AudioWellMenu, [this] { removeOverallAudio(); });
    QObject::connect(m_AudioWellMenu, &QMenu::aboutToShow, m_AudioWellMenu, [this] {
        for (QAction* item : m_AudioWellMenu->actions())
            item->setEnabled(validateLocalUserInterfaceItem(item));
    });
    bottomLayout->addWidget(m_AudioWell);
    bottomLayout->addSpacing(8);
    buildTimingControls(bottom, bottomLayout);
    column->addWidget(bottom);

    _setupTimecodeTableCells();
    _reflectThumbnailSizePreference();
    setFirstKeyView(m_TableView);
    setEditorView(editor);
    registerModuleForGenericNotifications();
    updateUIElements();
}

bool VEZIProjectSlideShowEditorModule::loadView()
{
    if (!QAVEditorModule::loadView())
        return false;
    // The keys with Ctrl go to the editor first (the thumbnail sizes); what it leaves goes on.
    class KeyFilter : public QObject {
    public:
        KeyFilter(VEZIProjectSlideShowEditorModule* module, QObject* parent) : QObject(parent), m_module(module) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::KeyPress)
                return false;
            auto* key = static_cast<QKeyEvent*>(event);
            return (key->modifiers() & Qt::ControlModifier) && m_module->performKeyEquivalent(key);
        }

    private:
        VEZIProjectSlideShowEditorModule* m_module;
    };
    view()->installEventFilter(new KeyFilter(this, view()));
    setEnabled(isValidOID(m_TrackOID));
    return true;
}

void VEZIProjectSlideShowEditorModule::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_TabHeaderBox)
        m_TabHeaderBox->setEnabled(enabled);
    if (m_AudioWell)
        m_AudioWell->setEnabled(enabled);
    if (m_SlideShowDurationOptionsRadioButtons && !enabled)
        for (QAbstractButton* option : m_SlideShowDurationOptionsRadioButtons->buttons())
            option->setEnabled(false);
    if (m_SlideShowLoopAudioCheckbox && !enabled)
        m_SlideShowLoopAudioCheckbox->setEnabled(false);
    // The table stays usable in every case.
    if (m_TableView)
        m_TableView->setEnabled(true);
}

void VEZIProjectSlideShowEditorModule::registerModuleForGenericNotifications()
{
    m_observers.clear();
    m_observers.add(VEZIPreferenceNotifications::SlideshowThumbnailSizeChanged, nullptr,
                    [this](const Platform::Notification&) { handleThumbnailSizeChanged(); });
    m_observers.add(kAsynchronousImageIsNowAvailableNotification, nullptr,
                    [this](const Platform::Notification& note) { receiveAsynchImage(note); });
    m_observers.add(NorvWindowDidChangeFirstResponderNotification, nullptr, [this](const Platform::Notification& note) {
        if (m_TableView && note.object == m_TableView->window() && m_TableView->window()->focusWidget() == m_TableView)
            _updateViewerWithCurrentSelection(true);
    });
}

// ---- Document and slideshow ----

void VEZIProjectSlideShowEditorModule::projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document)
{
    if (previous != document) {
        // The slideshow shown is left while its own project is still the one read; the base class then
        // opens the new project's slideshow, whose slides must be read from the new project.
        if (isValidOID(m_TrackOID))
            setOID(0);
        m_Project = document ? document->project() : nullptr;
    }
    QAVEditorModule::projectDocumentDidChange(previous, document);
    if (previous == document)
        return;
    if (previous && !document)
        releasePreviewModule();
    m_discObservations.clear();
    if (m_observedProject && m_RegisteredForNewSlideshows)
        observeNewSlideshows(false);
    m_Project = document ? document->project() : nullptr;
    m_observedProject = m_Project;
    _setupTimecodeTableCells();
    if (VEZIProject* proj = m_Project) {
        MethodsFromInterfaceLayer(*proj).addDVDObserver(
            m_discObservations,
            [this](const Platform::Notification& note) {
                if (m_Project && DVDMessageHelper::getPropertyNameNrInNotification(note) == 174) // "VideoStandard"
                    _updateTimecodeFieldFormats();
            },
            kSlideShowEditorPropertyChanged, DVDDiskInterface(*proj).getDiskID());
        if (!isValidOID(m_TrackOID))
            observeNewSlideshows(true);
    }
    updateUIElements();
}

void VEZIProjectSlideShowEditorModule::observeNewSlideshows(bool on)
{
    VEZIProject* proj = on ? m_Project : m_observedProject;
    m_RegisteredForNewSlideshows = false;
    if (!proj)
        return;
    MethodsFromInterfaceLayer ui(*proj);
    const DVDOID folder = ui.getSlideshowFolder(DVDDiskInterface(*proj).getDiskID());
    if (!isValidOID(folder))
        return;
    if (!on) {
        ui.removeDVDObserver(m_discObservations, kSlideShowEditorChildAdded, folder);
        return;
    }
    ui.addDVDObserver(
        m_discObservations, [this](const Platform::Notification& note) { receiveSlideshowAdded(note); },
        kSlideShowEditorChildAdded, folder);
    m_RegisteredForNewSlideshows = true;
}

void VEZIProjectSlideShowEditorModule::removeAllWrappers()
{
    m_ContentObjects.clear();
    if (m_PauseColumn)
        m_PauseColumn->removeAllCells();
}

void VEZIProjectSlideShowEditorModule::setOID(DVDOID oid)
{
    if (isValidOID(oid)) {
        if (!isValidOID(m_TrackOID) && m_RegisteredForNewSlideshows)
            observeNewSlideshows(false);
    } else if (!m_RegisteredForNewSlideshows) {
        observeNewSlideshows(true);
    }
    if (oid == m_TrackOID && oid == QAVEditorModule::oid())
        return;
    VEZIProject* proj = m_Project;
    if (isValidOID(m_TrackOID)) {
        if (proj) {
            // How the editor was left is no edit of the document.
            const int previous = beginDocumentNonModifierOperation();
            setSlideShowExtProp_LastAudioMode(m_LastSlideShowDurationOption);
            endDocumentNonModifierOperation(previous);
        }
        if (m_ComplexTaskInProgress) {
            if (proj)
                DVDNotificationInterface(*proj).cancelRequestForEndOfComplexChangeNotification(
                    this, kSlideShowComplexEndSelector, nullptr);
            m_ComplexTaskInProgress = false;
        }
        m_slideshowObservations.clear();
        registerModuleForGenericNotifications();
        m_StreamID = 0;
        m_AudioStreamID = 0;
    }
    removeAllWrappers();
    QAVEditorModule::setOID(oid);
    m_TrackOID = oid;
    _setupTimecodeTableCells();

    if (isValidOID(oid) && proj) {
        DVDTrackInterface tracks(*proj);
        MethodsFromInterfaceLayer ui(*proj);
        // The viewer that shows something else for this editor shows the slideshow.
        if (VEZIPreviewViewer* viewer = currentPreviewModule(); viewer && viewer->shownObject() != oid) {
            viewer->previewObject(oid, static_cast<QAVPreviewableModule*>(this));
            m_delegatingView = previewViewOfViewer();
            _performDelayedPreviewViewRefresh();
        }
        m_LastSlideShowDurationOption = getSlideShowExtProp_LastAudioMode();
        ui.addDVDObserver(
            m_slideshowObservations, [this](const Platform::Notification& n) { receiveTrackPropertyChanged(n); },
            kSlideShowEditorPropertyChanged, oid);
        const DVDOID video = tracks.getNumTrackVideoStreams(oid, false) > 0 ? tracks.getTrackVideoStreamID(oid, 0) : 0;
        if (isValidOID(video)) {
            _importClipsFromVideoStream(video);
            _registerChildMessagesForVideoStream(video);
        } else {
            ui.addDVDObserver(
                m_slideshowObservations, [this](const Platform::Notification& n) { receiveStreamAdded(n, true); },
                kSlideShowEditorChildAdded, ui.getChildIDByPersname(oid, QStringLiteral("VideoStreamArray")));
        }
        const DVDOID audio = tracks.getNumTrackAudioStreams(oid, false) > 0 ? tracks.getTrackAudioStreamID(oid, 0) : 0;
        if (isValidOID(audio))
            _registerChildMessagesForAudioStream(audio);
        else
            ui.addDVDObserver(
                m_slideshowObservations, [this](const Platform::Notification& n) { receiveStreamAdded(n, false); },
                kSlideShowEditorChildAdded, ui.getChildIDByPersname(oid, QStringLiteral("AudioStreamArray")));
        const DVDOID markers = ui.getChildIDByPersname(oid, QStringLiteral("MarkerArray"));
        if (isValidOID(markers)) {
            ui.addDVDObserver(
                m_slideshowObservations, [this](const Platform::Notification& n) { receiveMarkerAdded(n); },
                kSlideShowEditorChildAdded, markers);
            ui.addDVDObserver(
                m_slideshowObservations,
                [this](const Platform::Notification& n) { receiveMarkerArrayPropertyChanged(n); },
                kSlideShowEditorPropertyChanged, markers);
        }
        DVDNotificationInterface(*proj).addObserverForComplexChangeNotification(
            m_slideshowObservations, [this](const Platform::Notification&) { _complexTaskStarted(); });
        // Opened while the project imports into itself, the editor holds its refreshes as inside a grouped change.
        if (proj->isImportingIntoProject())
            _complexTaskStarted();
    }
    updateUIElements();
}

DVDOID VEZIProjectSlideShowEditorModule::previewOID() const
{
    if (!m_Project || !isValidOID(m_TrackOID) || !isValidOID(m_StreamID))
        return 0;
    return DVDStreamInterface(*m_Project).getNumStreamClips(m_StreamID) > 0 ? m_TrackOID : 0;
}

void VEZIProjectSlideShowEditorModule::updateUIElements()
{
    const bool valid = m_Project && isValidOID(m_TrackOID);
    if (valid) {
        setEnabled(true);
        setOverallAudioUIElementsForPath(
            MethodsFromInterfaceLayer(*m_Project).getAssetFileName(
                DVDSlideshowInterface(*m_Project).getSlideShowOverallAudioAssetInTrack(m_TrackOID)));
        refreshTableView();
        if (m_SlideShowSelectorPopup) {
            _updateSlideShowSelectorItems();
            m_SlideShowSelectorPopup->setEnabled(true);
        }
        _refreshAudioWellTooltip();
        setDurationOptionsFromSlideShowAudioMode();
        _setupTransitionPopupMenu(true);
    } else {
        setOverallAudioUIElementsForPath(QString());
        if (m_TransitionPopup)
            m_TransitionPopup->clear();
        updateSelectionDependentUIElements();
        if (m_SlideShowSelectorPopup) {
            m_SlideShowSelectorPopup->clear();
            m_SlideShowSelectorPopup->setEnabled(false);
        }
        if (m_TableModel)
            m_TableModel->reload();
        setEnabled(false);
    }
}

void VEZIProjectSlideShowEditorModule::refreshTableView()
{
    if (m_ComplexTaskInProgress || !m_TableView)
        return;
    _performDelayedVirtualAssetUpdate();
    _performDelayedPreviewViewRefresh();
    // A reload keeps the selection and the current cell (where the keys go on) where the rows still are.
    const QList<int> selected = m_TableView->selectedRows();
    const QModelIndex current = m_TableView->currentIndex();
    const int currentRow = current.row();
    const int currentColumn = current.column();
    {
        const QSignalBlocker quiet(m_TableView->selectionModel());
        m_TableModel->reload();
        if (currentRow >= 0 && currentRow < numberOfRows())
            m_TableView->selectionModel()->setCurrentIndex(m_TableModel->index(currentRow, currentColumn),
                                                           QItemSelectionModel::NoUpdate);
        for (int row : selected)
            if (row < numberOfRows())
                m_TableView->selectionModel()->select(m_TableModel->index(row, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    m_PauseColumn->recreateCells(m_TableView, this);
    m_TableView->viewport()->update();
}

// ---- Slide wrappers and model notifications ----

void VEZIProjectSlideShowEditorModule::_importClipsFromVideoStream(DVDOID stream)
{
    if (!m_Project)
        return;
    DVDStreamInterface streams(*m_Project);
    DVDClipInterface clips(*m_Project);
    const uint32_t count = streams.getNumStreamClips(stream);
    for (uint32_t i = 0; i < count; ++i) {
        const DVDOID clip = streams.getStreamClipID(stream, i);
        const DVDOID asset = clip == ~DVDOID(0) ? ~DVDOID(0) : clips.getClipAssetID(clip);
        if (clip == ~DVDOID(0) || asset == ~DVDOID(0))
            continue;
        m_ContentObjects.push_back(std::make_shared<DVDSlide>(asset, clip, m_Project, m_TrackOID));
    }
    refreshTableView();
}

void VEZIProjectSlideShowEditorModule::_registerChildMessagesForVideoStream(DVDOID stream)
{
    if (!m_Project)
        return;
    m_StreamID = stream;
    MethodsFromInterfaceLayer ui(*m_Project);
    ui.addDVDObserver(
        m_slideshowObservations, [this](const Platform::Notification& n) { receiveSlideAdded(n); },
        kSlideShowEditorChildAdded, stream);
    ui.addDVDObserver(
        m_slideshowObservations, [this](const Platform::Notification& n) { receiveSlideDeleted(n); },
        kSlideShowEditorChildDeleted, stream);
    ui.addDVDObserver(
        m_slideshowObservations, [this](const Platform::Notification& n) { receiveSlideMoved(n); },
        kSlideShowEditorChildMoved, stream);
    ui.addDVDObserver(
        m_slideshowObservations, [this](const Platform::Notification& n) { receiveVideoStreamPropertyChanged(n); },
        kSlideShowEditorPropertyChanged, stream);
}

void VEZIProjectSlideShowEditorModule::_registerChildMessagesForAudioStream(DVDOID stream)
{
    if (!m_Project)
        return;
    m_AudioStreamID = stream;
    MethodsFromInterfaceLayer ui(*m_Project);
    ui.addDVDObserver(
        m_slideshowObservations, [this](const Platform::Notification& n) { receiveAudioAdded(n); },
        kSlideShowEditorChildAdded, stream);
    ui.addDVDObserver(
        m_slideshowObservations, [this](const Platform::Notification& n) { receiveAudioDeleted(n); },
        kSlideShowEditorChildDeleted, stream);
    ui.addDVDObserver(
        m_slideshowObservations,
        [this](const Platform::Notification& n) { handleAudioPropertyChanges(n); }, kSlideShowEditorPropertyChanged, stream);
}

// A slide's own audio clip that takes another asset (or loses it) changes whether the slide's
// length may be edited: the duration box follows the selection at once.
void VEZIProjectSlideShowEditorModule::handleAudioPropertyChanges(const Platform::Notification& note)
{
    if (m_Project && m_TableView && isValidOID(m_TrackOID)) {
        const DVDOID source = DVDMessageHelper::getSourceInNotification(note);
        DVDStreamInterface streams(*m_Project);
        if (streams.getNumStreamClips(m_AudioStreamID) > 0 &&
            DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackOID) == kSlideShowClipPerSlideMode &&
            DVDMessageHelper::getPropertyNameNrInNotification(note) == 7 && // "Asset"
            MethodsFromInterfaceLayer(*m_Project).getClassID(source) == eDVDAudioClip_CLASSID) {
            const DVDOID slide = streams.getClipAtTime(m_StreamID, DVDClipInterface(*m_Project).getClipStartTime(source));
            if (const int row = rowOfClip(slide); row >= 0)
                redrawCell(QStringLiteral("audio"), row);
            if (!m_TableView->selectedRows().isEmpty())
                updateSelectionDependentUIElements();
        }
    }
    _refreshAudioWellTooltip();
}

void VEZIProjectSlideShowEditorModule::receiveSlideshowAdded(const Platform::Notification& note)
{
    if (isValidOID(m_TrackOID) || !slideShowNoteHas(note, {kSlideShowEditorUInt32, kSlideShowEditorUInt64}))
        return;
    const DVDOID added = DVDMessageHelper::getUInt64Value(1, note);
    if (added == ~DVDOID(0))
        return;
    setOID(added);
}

void VEZIProjectSlideShowEditorModule::receiveStreamAdded(const Platform::Notification& note, bool video)
{
    if (!m_Project || !slideShowNoteHas(note, {kSlideShowEditorUInt32, kSlideShowEditorUInt64}))
        return;
    if (DVDMessageHelper::getUInt32Value(0, note) != 0)
        return;
    const DVDOID stream = DVDMessageHelper::getUInt64Value(1, note);
    if (stream == ~DVDOID(0))
        return;
    const DVDOID folder = MethodsFromInterfaceLayer(*m_Project).getChildIDByPersname(
        m_TrackOID, video ? QStringLiteral("VideoStreamArray") : QStringLiteral("AudioStreamArray"));
    MethodsFromInterfaceLayer(*m_Project)
        .removeDVDObserver(m_slideshowObservations, kSlideShowEditorChildAdded, folder);
    if (video) {
        _importClipsFromVideoStream(stream);
        _registerChildMessagesForVideoStream(stream);
    } else {
        _registerChildMessagesForAudioStream(stream);
    }
}

void VEZIProjectSlideShowEditorModule::receiveSlideAdded(const Platform::Notification& note)
{
    if (!m_Project || !slideShowNoteHas(note, {kSlideShowEditorUInt32, kSlideShowEditorUInt64}))
        return;
    const uint32_t index = DVDMessageHelper::getUInt32Value(0, note);
    const DVDOID clip = DVDMessageHelper::getUInt64Value(1, note);
    const DVDOID asset = DVDClipInterface(*m_Project).getClipAssetID(clip);
    if (clip == ~DVDOID(0) || !isValidOID(asset))
        return;
    const size_t at = std::min<size_t>(index, m_ContentObjects.size());
    m_ContentObjects.insert(m_ContentObjects.begin() + long(at), std::make_shared<DVDSlide>(asset, clip, m_Project, m_TrackOID));
    refreshTableView();
}

void VEZIProjectSlideShowEditorModule::receiveSlideDeleted(const Platform::Notification& note)
{
    if (!slideShowNoteHas(note, {kSlideShowEditorUInt32, kSlideShowEditorUInt64}))
        return;
    const uint32_t index = DVDMessageHelper::getUInt32Value(0, note);
    if (index >= m_ContentObjects.size())
        return;
    m_ContentObjects.erase(m_ContentObjects.begin() + long(index));
    refreshTableView();
}

void VEZIProjectSlideShowEditorModule::receiveSlideMoved(const Platform::Notification& note)
{
    if (!slideShowNoteHas(note, {kSlideShowEditorUInt32, kSlideShowEditorUInt32}))
        return;
    const uint32_t from = DVDMessageHelper::getUInt32Value(0, note);
    const uint32_t to = DVDMessageHelper::getUInt32Value(1, note);
    if (from != to && from < m_ContentObjects.size() && to < m_ContentObjects.size()) {
        std::shared_ptr<DVDSlide> moved = m_ContentObjects[from];
        m_ContentObjects.erase(m_ContentObjects.begin() + long(from));
        m_ContentObjects.insert(m_ContentObjects.begin() + long(to), std::move(moved));
    }
    refreshTableView();
}

int VEZIProjectSlideShowEditorModule::rowOfClip(DVDOID clip) const
{
    for (size_t i = 0; i < m_ContentObjects.size(); ++i)
        if (m_ContentObjects[i]->getClipID() == clip)
            return int(i);
    return -1;
}

void VEZIProjectSlideShowEditorModule::redrawCell(const QString& column, int row)
{
    const int c = m_TableView ? m_TableView->columnWithIdentifier(column) : -1;
    if (c >= 0 && row >= 0 && row < numberOfRows())
        m_TableModel->redraw(row, c);
}

void VEZIProjectSlideShowEditorModule::receiveVideoStreamPropertyChanged(const Platform::Notification& note)
{
    if (!m_Project)
        return;
    const int32_t property = DVDMessageHelper::getPropertyNameNrInNotification(note);
    const DVDOID source = DVDMessageHelper::getSourceInNotification(note);
    MethodsFromInterfaceLayer ui(*m_Project);
    switch (property) {
    case 7: // "Asset"
        if (const int row = rowOfClip(source); row >= 0) {
            m_ContentObjects[size_t(row)]->setImageOID(DVDClipInterface(*m_Project).getClipAssetID(source));
            m_ContentObjects[size_t(row)]->setThumbnail(QPixmap());
            redrawCell(QStringLiteral("image"), row);
            redrawCell(QStringLiteral("file"), row);
            _performDelayedVirtualAssetUpdate();
            _performDelayedPreviewViewRefresh();
        }
        break;
    case 201: // "ClipPosition"
        refreshTableView();
        break;
    case 202: // "ClipLength"
        if (const int row = rowOfClip(source); row >= 0) {
            redrawCell(QStringLiteral("duration"), row);
            _performDelayedVirtualAssetUpdate();
            _performDelayedPreviewViewRefresh();
        }
        break;
    case 535: case 537: case 544: case 536: { // the slide transition's type, parameters, mode, duration
        const DVDOID slide = ui.getClassID(source) == eDVDSlideTransition_CLASSID ? ui.getParentID(source) : source;
        if (const int row = rowOfClip(slide); row >= 0) {
            if (m_ShowsTransitionColumn)
                redrawCell(QStringLiteral("transition"), row);
            redrawCell(QStringLiteral("image"), row);
        }
        break;
    }
    default:
        break;
    }
}

void VEZIProjectSlideShowEditorModule::receiveMarkerArrayPropertyChanged(const Platform::Notification& note)
{
    const int32_t property = DVDMessageHelper::getPropertyNameNrInNotification(note);
    if (property == 139) // "TimePosition"
        refreshTableView();
    else if ((property == 463 || property == 464) && m_TableView) // the wait after a slide
        m_TableView->viewport()->update();
}

void VEZIProjectSlideShowEditorModule::receiveMarkerAdded(const Platform::Notification& note)
{
    if (!m_Project || !slideShowNoteHas(note, {kSlideShowEditorUInt32, kSlideShowEditorUInt64}))
        return;
    // A chapter that begins its slide takes the slide's name.
    const DVDOID marker = DVDMessageHelper::getUInt64Value(1, note);
    DVDMarkerInterface markers(*m_Project);
    if (!isValidOID(marker) || !markers.isMarkerChapter(marker))
        return;
    const int32_t chapter = DVDTrackInterface(*m_Project).getTrackChapterIndex(m_TrackOID, marker);
    if (chapter < 0 || size_t(chapter) >= m_ContentObjects.size())
        return;
    const DVDOID clip = m_ContentObjects[size_t(chapter)]->getClipID();
    if (markers.getMarkerPos(marker) != DVDClipInterface(*m_Project).getClipStartTime(clip))
        return;
    markers.setMarkerName(marker, MethodsFromInterfaceLayer(*m_Project).getPropertyName(clip));
}

void VEZIProjectSlideShowEditorModule::receiveTrackPropertyChanged(const Platform::Notification& note)
{
    if (!m_Project)
        return;
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case 101: // "Name"
        _updateSlideShowSelectorItems();
        break;
    case 370: // "SlideshowAudioMode"
        refreshTableView();
        _refreshAudioWellTooltip();
        setDurationOptionsFromSlideShowAudioMode();
        break;
    case 535: case 536: case 537: case 544:
        _setupTransitionPopupMenu(true);
        _updateTransitionBadgeForSlides();
        if (m_TableView)
            m_TableView->viewport()->update();
        break;
    case 555: // "Resolution"
        _updateTimecodeFieldFormats();
        break;
    default:
        break;
    }
}

// ---- Grouped changes and coalesced refreshes ----

void VEZIProjectSlideShowEditorModule::_complexTaskStarted()
{
    if (m_ComplexTaskInProgress || !m_Project)
        return;
    m_ComplexTaskInProgress = true;
    DVDNotificationInterface(*m_Project).requestForEndOfComplexChangeNotification(
        this, kSlideShowComplexEndSelector, nullptr, [this](const void*) { receiveComplexTaskEnd(); });
}

void VEZIProjectSlideShowEditorModule::receiveComplexTaskEnd()
{
    if (!m_ComplexTaskInProgress)
        return;
    m_ComplexTaskInProgress = false;
    _setupTransitionPopupMenu(true);
    refreshTableView();
}

void VEZIProjectSlideShowEditorModule::_performDelayedVirtualAssetUpdate()
{
    VEZIPreviewView* shown = previewViewOfViewer();
    if (m_VirtualAssetNeedsUpdate || !shown || shown->isPlaying())
        return;
    m_VirtualAssetNeedsUpdate = true;
    Platform::EndOfTurnQueue::instance().perform(
        [this] {
            m_VirtualAssetNeedsUpdate = false;
            VEZIPreviewView* view = previewViewOfViewer();
            if (!view || view->oid() != m_TrackOID || !m_Project)
                return;
            // The viewer makes what it plays anew from the slideshow's video stream, and from its
            // audio stream when that holds the overall audio.
            const DVDTrackInterface tracks(*m_Project);
            view->streamChanged(tracks.getTrackVideoStreamID(m_TrackOID, 0));
            const DVDOID audio = tracks.getTrackAudioStreamID(m_TrackOID, 0);
            if (isValidOID(audio) && DVDStreamInterface(*m_Project).getNumStreamClips(audio) > 0)
                view->streamChanged(audio);
            if (isPreviewModuleVisible())
                view->setCurrentTime(uint64_t(currentTime()), true);
        },
        0, this, QStringLiteral("refreshVirtualAssets:"));
}

void VEZIProjectSlideShowEditorModule::_performDelayedPreviewViewRefresh()
{
    VEZIPreviewView* shown = previewViewOfViewer();
    if (m_PreviewViewNeedsUpdate || !shown || shown->isPlaying())
        return;
    m_PreviewViewNeedsUpdate = true;
    Platform::EndOfTurnQueue::instance().perform(
        [this] {
            m_PreviewViewNeedsUpdate = false;
            VEZIPreviewView* view = previewViewOfViewer();
            if (view && view->oid() == m_TrackOID && m_TableView && m_TableView->selectedRow() >= 0 && !view->isPlaying()) {
                view->setStartTime(uint64_t(currentTime()));
                view->setCurrentTime(uint64_t(currentTime()), true);
            }
        },
        0, this, QStringLiteral("refreshViewerWithCurrentSelection:"));
}

VEZIPreviewView* VEZIProjectSlideShowEditorModule::previewViewOfViewer() const
{
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(viewerModule(false));
    auto* submodule = viewer ? dynamic_cast<QAVPreviewSubmodule*>(viewer->currentModule()) : nullptr;
    return submodule && submodule->isViewLoaded() ? submodule->previewView() : nullptr;
}

// ---- Timecode columns ----

int32_t VEZIProjectSlideShowEditorModule::timecodeFormat() const
{
    if (!m_Project)
        return 0;
    if (isValidOID(m_TrackOID))
        return DVDTrackInterface(*m_Project).getTrackTimeCodeFormat(m_TrackOID);
    return DVDDiskInterface(*m_Project).getDVDTimePerSecond() == 27027000 ? 0 : 4;
}

void VEZIProjectSlideShowEditorModule::_setupTimecodeTableCells()
{
    if (!m_TableView)
        return;
    const int32_t format = timecodeFormat();
    for (TextCellCenterClass** cell : {&m_TimeCell, &m_DurationCell}) {
        const QString id = cell == &m_TimeCell ? QStringLiteral("time") : QStringLiteral("duration");
        auto* made = new TextCellCenterClass(m_TableView);
        made->setFormatter(std::make_unique<DVDTimecodeFormatter>(format));
        made->setFontSize(10);
        const int c = m_TableView->columnWithIdentifier(id);
        QAbstractItemDelegate* old = m_TableView->itemDelegateForColumn(c);
        m_TableView->setItemDelegateForColumn(c, made);
        if (old)
            old->deleteLater();
        *cell = made;
    }
}

void VEZIProjectSlideShowEditorModule::_updateTimecodeFieldFormats()
{
    const int32_t format = m_Project && isValidOID(m_TrackOID) ? DVDTrackInterface(*m_Project).getTrackTimeCodeFormat(m_TrackOID) : 1;
    for (TextCellCenterClass* cell : {m_TimeCell, m_DurationCell})
        if (cell && cell->formatter())
            cell->formatter()->setTimecodeFormat(format);
    if (m_TableView)
        m_TableView->viewport()->update();
}

// ---- Table data source ----

QVariant VEZIProjectSlideShowEditorModule::objectValue(const QString& column, int row) const
{
    if (row < 0 || row >= numberOfRows())
        return QVariant();
    DVDSlide& slide = *m_ContentObjects[size_t(row)];
    if (column == QLatin1String("number"))
        return row + 1;
    if (column == QLatin1String("image"))
        return slide.getThumbnailWithSize(QSizeF(thumbnailSize()));
    if (column == QLatin1String("file"))
        return QFileInfo(slide.getImagePath()).fileName();
    if (column == QLatin1String("audio")) {
        const QString path = slide.getAudioPath();
        return path.isEmpty() ? QVariant() : QVariant(QFileInfo(path).fileName());
    }
    if (column == QLatin1String("transition"))
        return transitionColumnText(row);
    if (column == QLatin1String("time"))
        return QVariant::fromValue<qulonglong>(slide.getTime());
    if (column == QLatin1String("duration"))
        return QVariant::fromValue<qulonglong>(slide.getDuration());
    if (column == QLatin1String("pause"))
        return slide.getPause();
    if (column == QLatin1String("last"))
        return QVariant();
    return column;
}

bool VEZIProjectSlideShowEditorModule::shouldEditColumn(const QString& column, int row) const
{
    if (column != QLatin1String("duration") || row < 0 || row >= numberOfRows() || !m_Project)
        return false;
    DVDSlideshowInterface slideshows(*m_Project);
    const int32_t mode = slideshows.getSlideShowAudioMode(m_TrackOID);
    // Fitted to the overall audio, the durations are the model's.
    if (isValidOID(slideshows.getSlideShowOverallAudioAssetInTrack(m_TrackOID)) && mode == kSlideShowFitToAudioMode)
        return false;
    if (mode == kSlideShowClipPerSlideMode &&
        DVDTrackInterface(*m_Project).hasAudioAssetAtSlideshowClip(m_TrackOID, m_ContentObjects[size_t(row)]->getClipID()))
        return false;
    return true;
}

void VEZIProjectSlideShowEditorModule::setObjectValue(const QVariant& value, const QString& column, int row)
{
    if (row < 0 || row >= numberOfRows())
        return;
    DVDSlide& slide = *m_ContentObjects[size_t(row)];
    if (column == QLatin1String("duration")) {
        const uint64_t duration = value.toULongLong();
        if (duration != slide.getDuration())
            slide.setDuration(duration);
    } else if (column == QLatin1String("pause")) {
        slide.setPause(value.toBool());
        if (SwitchButtonCell* cell = m_PauseColumn->dataCellForRow(row))
            cell->setSlideItem(m_ContentObjects[size_t(row)]);
    }
}

std::shared_ptr<DVDSlide> VEZIProjectSlideShowEditorModule::slideItemAtRow(int row)
{
    return row >= 0 && row < numberOfRows() ? m_ContentObjects[size_t(row)] : nullptr;
}

std::shared_ptr<DVDSlide> VEZIProjectSlideShowEditorModule::selectedSlide() const
{
    const int row = m_TableView ? m_TableView->selectedRow() : -1;
    return row >= 0 && row < numberOfRows() ? m_ContentObjects[size_t(row)] : nullptr;
}

DVDOID VEZIProjectSlideShowEditorModule::_firstSelectedSlideOID() const
{
    const std::shared_ptr<DVDSlide> slide = selectedSlide();
    return slide ? slide->getClipID() : 0;
}

qint64 VEZIProjectSlideShowEditorModule::currentTime() const
{
    const std::shared_ptr<DVDSlide> slide = m_Project ? selectedSlide() : nullptr;
    return slide ? qint64(slide->getTime()) : 0;
}

uint64_t VEZIProjectSlideShowEditorModule::getDuration() const
{
    if (m_ContentObjects.empty())
        return 0;
    const DVDSlide& last = *m_ContentObjects.back();
    return last.getTime() + last.getDuration();
}

void VEZIProjectSlideShowEditorModule::tableViewRowWasClicked(NorvExtendedTableView* table, int row)
{
    if (table != m_TableView || row < 0 || row != m_TableView->selectedRow() || isPlaying())
        return;
    postSelectionNotificationForOID(_firstSelectedSlideOID());
}

QMenu* VEZIProjectSlideShowEditorModule::tableViewMenuForTableColumn(NorvExtendedTableView*, int column, int row)
{
    if (row < 0 || !m_TableView)
        return m_TableMenu;
    if (m_TableView->identifierOfColumn(column) == QLatin1String("transition"))
        return transitionContextMenu();
    for (QAction* item : m_TableMenu->actions())
        if (item->data().toInt() == 99 && item->menu() && item->menu()->actions().size() <= 1)
            item->setMenu(transitionContextMenu());
    return m_TableMenu;
}

// ---- Selection ----

void VEZIProjectSlideShowEditorModule::postSelectionNotificationForOID(DVDOID oid)
{
    VEZIProjectDocument* document = projectDocument();
    if (isValidOID(oid) && document && m_Project) {
        document->postProjectNotificationName(
            VEZISelectionDidChangeNotification,
            {{VEZISelectionArrayKey, VEZIProjectItem::propertyListRepresentationFromOIDs({oid}, *m_Project)}});
    } else if (!isValidOID(oid) && m_TrackOID != 0) {
        postProjectSelectionNotificationForOID(m_TrackOID);
    }
}

void VEZIProjectSlideShowEditorModule::postProjectSelectionNotificationForOID(DVDOID oid)
{
    if (!m_Project || !isValidOID(oid))
        return;
    VEZIProjectItem::postProjectSelectionDidChange(oid, *m_Project);
}

int VEZIProjectSlideShowEditorModule::_selectRowAtTime(uint64_t time)
{
    if (m_ContentObjects.empty() || !m_TableView)
        return -1;
    int row = -1;
    for (size_t i = 0; i < m_ContentObjects.size() && row < 0; ++i) {
        const uint64_t start = m_ContentObjects[i]->getTime();
        if (start <= time && time < start + m_ContentObjects[i]->getDuration())
            row = int(i);
    }
    const bool inside = row >= 0;
    if (!inside)
        row = numberOfRows() - 1;
    m_TableView->selectRow(row);
    // The next slide shows as well.
    const int shown = inside && row + 1 < numberOfRows() ? row + 1 : row;
    m_TableView->scrollTo(m_TableModel->index(shown, 0));
    return row;
}

void VEZIProjectSlideShowEditorModule::_selectedSlideChangedInTableView()
{
    if (!m_TableView)
        return;
    const bool tableHasKeys = m_TableView->hasFocus();
    if (!isPlaying() && tableHasKeys)
        postSelectionNotificationForOID(_firstSelectedSlideOID());
    if (isPreviewModuleVisible() && tableHasKeys && m_TableView->selectedRow() >= 0)
        _performDelayedPreviewViewRefresh();
}

void VEZIProjectSlideShowEditorModule::_updateViewerWithCurrentSelection(bool acquire)
{
    if (m_TrackOID == 0 || !isPreviewModuleVisible())
        return;
    if (acquire && !currentPreviewModule() && isValidOID(previewOID()))
        acquirePreviewModule();
    _performDelayedPreviewViewRefresh();
}

void VEZIProjectSlideShowEditorModule::displaySelectedItem()
{
    const std::shared_ptr<DVDSlide> slide = selectedSlide();
    if (!slide) {
        Glaze::beep();
        return;
    }
    VEZIPreviewViewer* viewer = acquirePreviewModule();
    if (!viewer)
        return;
    viewer->setCurrentTime(qint64(slide->getTime()));
    if (QAVModule* module = viewerModule(false))
        module->orderFront();
}

void VEZIProjectSlideShowEditorModule::togglePlayStop(bool pauseOnly)
{
    VEZIPreviewViewer* viewer = acquirePreviewModule();
    if (!viewer)
        return;
    if (viewer->isPlaying()) {
        pauseOnly ? viewer->pause() : viewer->stop();
        return;
    }
    if (VEZIPreviewView* view = previewViewOfViewer())
        view->setStartTime(uint64_t(currentTime()));
    viewer->setCurrentTime(currentTime());
    viewer->play();
}

VEZIPreviewViewer* VEZIProjectSlideShowEditorModule::acquirePreviewModule()
{
    VEZIPreviewViewer* viewer = QAVEditorModule::acquirePreviewModule();
    if (viewer)
        m_delegatingView = previewViewOfViewer();
    return viewer;
}

void VEZIProjectSlideShowEditorModule::previewViewWillStartPlaying(VEZIPreviewView* view)
{
    if (view->playbackState() == VEZIPreviewView::kStopped && m_Project) {
        const bool audio = isValidOID(m_AudioStreamID) && DVDStreamInterface(*m_Project).getNumStreamClips(m_AudioStreamID) > 0;
        view->setVideoIndex(0, audio ? 0 : -1, -1);
    }
    // No refreshes of the picture while it plays.
    m_PreviewViewNeedsUpdate = true;
}

void VEZIProjectSlideShowEditorModule::previewViewDidStopPlaying(VEZIPreviewView*)
{
    m_PreviewViewNeedsUpdate = false;
}

void VEZIProjectSlideShowEditorModule::previewViewDidUpdate(VEZIPreviewView* view, uint64_t time)
{
    // Not while the mouse is held (a scroll or drag in the table stays undisturbed).
    if (view->oid() != m_TrackOID || !isVisible() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    _selectRowAtTime(time);
}

// ---- Slideshow selector ----

void VEZIProjectSlideShowEditorModule::_updateSlideShowSelectorItems()
{
    if (!m_SlideShowSelectorPopup)
        return;
    const QSignalBlocker quiet(m_SlideShowSelectorPopup);
    m_SlideShowSelectorPopup->clear();
    if (!m_Project) {
        m_SlideShowSelectorPopup->setEnabled(false);
        return;
    }
    DVDDiskInterface disc(*m_Project);
    for (uint32_t i = 0; i < disc.getNumDiskSlideShows(); ++i) {
        const DVDOID slideshow = disc.getDiskSlideShowID(i);
        if (slideshow == 0)
            continue;
        m_SlideShowSelectorPopup->addItem(disc.getPropertyName(slideshow), QVariant::fromValue<qulonglong>(slideshow));
        if (slideshow == m_TrackOID)
            m_SlideShowSelectorPopup->setCurrentIndex(m_SlideShowSelectorPopup->count() - 1);
    }
    m_SlideShowSelectorPopup->setEnabled(m_SlideShowSelectorPopup->count() > 0);
}

void VEZIProjectSlideShowEditorModule::changeSlideShow(int index)
{
    if (!m_Project || !m_SlideShowSelectorPopup)
        return;
    const DVDOID chosen = m_SlideShowSelectorPopup->itemData(index).toULongLong();
    if (chosen == 0 || chosen == m_TrackOID)
        return;
    if (!isValidObject(chosen)) {
        (void)VEZIMissingAssetsAlert::runAlertForProject(*m_Project, chosen);
        if (!isValidObject(chosen)) {
            _updateSlideShowSelectorItems();
            return;
        }
    }
    postProjectSelectionNotificationForOID(chosen);
}

// ---- Thumbnails ----

void VEZIProjectSlideShowEditorModule::toggleThumbnailSize()
{
    VEZIUserPreferences prefs;
    const int32_t size = prefs.getSlideshowThumbnailImageSize();
    prefs.setSlideshowThumbnailImageSize(size == 0 ? 1 : size == 1 ? 0 : size);
}

void VEZIProjectSlideShowEditorModule::_reflectThumbnailSizePreference()
{
    if (getSlideShowExtProp_ThumbSize())
        m_UseSmallThumbnails = true;
    else
        setSlideShowExtProp_ThumbSize(false);
    if (!m_TableView)
        return;
    m_TableView->verticalHeader()->setDefaultSectionSize(m_UseSmallThumbnails ? kSmallRowHeight : kLargeRowHeight);
    m_TableView->setColumnWidth(m_TableView->columnWithIdentifier(QStringLiteral("image")),
                                m_UseSmallThumbnails ? kSmallImageColumnWidth : kLargeImageColumnWidth);
    if (m_ThumbnailSizeButton)
        m_ThumbnailSizeButton->setText(
            slideShowEditorText(QStringLiteral("AppGeneral"), m_UseSmallThumbnails ? QStringLiteral("Large Thumbnails")
                                                                                   : QStringLiteral("Small Thumbnails")));
}

void VEZIProjectSlideShowEditorModule::handleThumbnailSizeChanged()
{
    m_UseSmallThumbnails = VEZIUserPreferences().getSlideshowThumbnailImageSize() != 1;
    setSlideShowExtProp_ThumbSize(m_UseSmallThumbnails);
    _reflectThumbnailSizePreference();
    if (m_TableView)
        m_TableView->viewport()->update();
}

void VEZIProjectSlideShowEditorModule::receiveAsynchImage(const Platform::Notification& note)
{
    if (!m_Project || note.userInfo.value(kProjectKey).value<void*>() != static_cast<void*>(static_cast<DVDProject*>(m_Project)))
        return;
    if (!isValidOID(note.userInfo.value(kObjectIDKey).toULongLong()))
        return;
    for (const QVariant& entry : note.userInfo.value(kConnectionDVDIDListKey).toList())
        if (const int row = rowOfClip(entry.toULongLong()); row >= 0) {
            m_ContentObjects[size_t(row)]->regenerateThumbnailWithSize(QSizeF(thumbnailSize()));
            redrawCell(QStringLiteral("image"), row);
        }
}

bool VEZIProjectSlideShowEditorModule::performKeyEquivalent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const QString characters = event->text().isEmpty() ? QKeySequence(event->key()).toString().toLower() : event->text();
        if (!m_LargeThumbnailShortCutKey.isEmpty() && characters.startsWith(m_LargeThumbnailShortCutKey)) {
            VEZIUserPreferences().setSlideshowThumbnailImageSize(1);
            return true;
        }
        if (!m_SmallThumbnailShortCutKey.isEmpty() && characters.startsWith(m_SmallThumbnailShortCutKey)) {
            VEZIUserPreferences().setSlideshowThumbnailImageSize(0);
            return true;
        }
    }
    return QAVEditorModule::performKeyEquivalent(event);
}

bool VEZIProjectSlideShowEditorModule::validateLocalUserInterfaceItem(QAction* item)
{
    if (const std::optional<bool> timing = validateTimingItem(item))
        return *timing;
    const QString action = NorvActionName(item);
    const bool ready = m_Project && isValidOID(m_StreamID);
    if ((action == QLatin1String("playPause:") || action == QLatin1String("playPauseOrStop:")) &&
        !(ready && DVDStreamInterface(*m_Project).getNumStreamClips(m_StreamID) > 0))
        return false;
    if (action == QLatin1String("removeOverallAudio:"))
        return ready && DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackOID) != kSlideShowClipPerSlideMode;
    return QAVEditorModule::validateLocalUserInterfaceItem(item);
}

// ---- Overall audio and the well ----

std::optional<int> VEZIProjectSlideShowEditorModule::numAudiosInWell()
{
    if (!m_Project || !isValidOID(m_TrackOID) ||
        DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackOID) == kSlideShowClipPerSlideMode)
        return 0;
    return int(DVDTrackInterface(*m_Project).numSlideshowAudioClips(m_TrackOID));
}

bool VEZIProjectSlideShowEditorModule::_newAudioClipFromAsset(DVDOID asset, int32_t index)
{
    if (!m_Project || !isValidOID(asset) || MethodsFromInterfaceLayer(*m_Project).getClassID(asset) != eDVDAudioAsset_CLASSID)
        return false;
    DVDSlideshowInterface slideshows(*m_Project);
    DVDStreamInterface streams(*m_Project);
    if (slideshows.getSlideShowAudioMode(m_TrackOID) == kSlideShowClipPerSlideMode) {
        // The slides' own audio gives way to the overall audio.
        const DVDOID stream = DVDTrackInterface(*m_Project).getTrackAudioStreamID(m_TrackOID, 0);
        for (uint32_t i = streams.getNumStreamClips(stream); i > 0; --i)
            streams.deleteStreamClipAtIndex(stream, i - 1);
        slideshows.setSlideShowAudioMode(m_TrackOID, m_LastSlideShowDurationOption);
    }
    if (isValidOID(DVDTrackInterface(*m_Project).newSlideshowAudioClip(m_TrackOID, asset, index)))
        return true;
    // The model's reason, when it gave one (audio that does not suit the stream).
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    if (const DVDErrorPtr error = errors.currentError()) {
        DVDDialogManagerInterface::showError(error->message(), slideShowEditorText(QStringLiteral("InfoPanes"),
                                                                                   QStringLiteral("AddAudioErrorKeySlideshow")));
        errors.clear();
    }
    return false;
}

bool VEZIProjectSlideShowEditorModule::addSlideShowAudioFromWell(const QMimeData& drag, Qt::DropActions sourceActions)
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return false;
    if (!(sourceActions & (Qt::LinkAction | Qt::CopyAction)))
        return false;
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowEditorText(QStringLiteral("SlideShowUndo"), QStringLiteral("AddOverallAudio"))) : 0;
    bool added = true;
    bool any = false;
    if (VEZIProjectItem::mimeDataHasProjectItems(drag)) {
        const std::optional<QList<VEZIProjectItem>> items = VEZIProjectItem::readFromMimeData(drag, *m_Project);
        // In the order they were dragged; the audio of a video-and-audio pair.
        for (const VEZIProjectItem& item : items.value_or(QList<VEZIProjectItem>())) {
            MethodsFromInterfaceLayer ui(*m_Project);
            const DVDOID asset = ui.getClassID(item.itemOID()) == eDVDAudioAsset_CLASSID ? item.itemOID() : item.audioOID();
            any = true;
            if (!(added = _newAudioClipFromAsset(asset, -1)))
                break;
        }
    } else {
        DVDAssetFolderInterface folders(*m_Project);
        for (const QString& path : VEZIDragNDropManager::pathsFromDrag(drag)) {
            DVDOID first = 0, second = 0;
            folders.newAssetInMainFolder(path, &first, &second);
            const DVDOID asset = isValidOID(first) && folders.getClassID(first) == eDVDAudioAsset_CLASSID ? first : second;
            any = true;
            if (!(added = _newAudioClipFromAsset(asset, -1)))
                break;
        }
    }
    if (undo)
        undo->closeUndoFrame(frame);
    return any && added;
}

void VEZIProjectSlideShowEditorModule::setOverallAudioUIElementsForPath(const QString& path)
{
    if (!m_AudioWell)
        return;
    const bool none = path.isEmpty();
    m_AudioWell->setShowsFileIcon(!none);
    m_AudioWell->setPathForFileIcon(none ? QString() : path);
    m_AudioWell->setShowsNoAudioImage(none);
    m_AudioWell->setCanDragOutImage(!none);
}

void VEZIProjectSlideShowEditorModule::_refreshAudioWellTooltip()
{
    if (!m_AudioWell)
        return;
    const std::optional<int> clips = numAudiosInWell();
    if (!m_Project || !clips || *clips == 0) {
        m_AudioWell->setToolTip(slideShowEditorText(QStringLiteral("AppGeneral"), QStringLiteral("AudioWellEmptyTooltip")));
        return;
    }
    // The first real clip's file, where the last real clip ends, how many there are.
    DVDStreamInterface streams(*m_Project);
    DVDClipInterface clipsOf(*m_Project);
    const DVDOID firstClip = streams.getStreamClipID(m_AudioStreamID, 0);
    const DVDOID lastClip = streams.getStreamClipID(m_AudioStreamID, uint32_t(*clips - 1));
    const QString file =
        QFileInfo(MethodsFromInterfaceLayer(*m_Project).getAssetFileName(clipsOf.getClipAssetID(firstClip))).fileName();
    DVDTimecodeFormatter formatter;
    formatter.setTimecodeFormat(timecodeFormat());
    const QString end = formatter.stringForObjectValue(QVariant::fromValue<qulonglong>(clipsOf.getClipEndTime(lastClip)));
    const QString total = slideShowEditorText(QStringLiteral("AppGeneral"), *clips <= 1 ? QStringLiteral("AudioWellSingleFileTotal")
                                                                                         : QStringLiteral("AudioWellPluralFilesTotal"));
    m_AudioWell->setToolTip(Platform::stringWithFormat(
        slideShowEditorText(QStringLiteral("AppGeneral"), QStringLiteral("AudioWellTooltipStringFormat")), file, end, *clips, total));
}

QMenu* VEZIProjectSlideShowEditorModule::menuForWell(BackgroundWell*)
{
    return m_AudioWellMenu;
}

void VEZIProjectSlideShowEditorModule::removeOverallAudio()
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return;
    DVDNotificationInterface(*m_Project).sendComplexChangeNotification();
    _removeOverallAudio();
}

void VEZIProjectSlideShowEditorModule::_removeOverallAudio()
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return;
    DVDSlideshowInterface slideshows(*m_Project);
    const int32_t mode = slideshows.getSlideShowAudioMode(m_TrackOID);
    if (mode == kSlideShowClipPerSlideMode)
        return;
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowEditorText(QStringLiteral("SlideShowUndo"), QStringLiteral("DeleteOverallAudio"))) : 0;
    const DVDOID stream = DVDTrackInterface(*m_Project).getTrackAudioStreamID(m_TrackOID, 0);
    if (stream != 0 && stream != ~DVDOID(0)) {
        DVDStreamInterface streams(*m_Project);
        for (uint32_t i = streams.getNumStreamClips(stream); i > 0; --i)
            streams.deleteStreamClipAtIndex(stream, i - 1);
    }
    slideshows.setSlideShowAudioMode(m_TrackOID, kSlideShowClipPerSlideMode);
    setOverallAudioUIElementsForPath(QString());
    // The fitted lengths went with the audio: the slides take the default length again, and the
    // duration box shows it.
    if (mode == kSlideShowFitToAudioMode)
        setAllSlidesToDefaultDuration();
    if (undo)
        undo->closeUndoFrame(frame);
}

void VEZIProjectSlideShowEditorModule::receiveAudioAdded(const Platform::Notification& note)
{
    if (!m_Project || !slideShowNoteHas(note, {kSlideShowEditorUInt32, kSlideShowEditorUInt64}))
        return;
    DVDStreamInterface streams(*m_Project);
    if (streams.getNumStreamClips(m_AudioStreamID) != 1)
        return;
    const DVDOID clip = DVDMessageHelper::getUInt64Value(1, note);
    const DVDOID asset = clip == ~DVDOID(0) ? ~DVDOID(0) : DVDClipInterface(*m_Project).getClipAssetID(clip);
    if (clip == ~DVDOID(0) || asset == ~DVDOID(0))
        return;
    // After the grouped change that added it is over: the well sees the final count.
    Platform::EndOfTurnQueue::instance().perform(
        [this, asset] {
            if (!m_Project || DVDStreamInterface(*m_Project).getNumStreamClips(m_AudioStreamID) == 0 ||
                DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackOID) == kSlideShowClipPerSlideMode)
                return;
            setOverallAudioUIElementsForPath(MethodsFromInterfaceLayer(*m_Project).getAssetFileName(asset));
            _refreshAudioWellTooltip();
        },
        kSlideShowAudioAddedOrder, this, QStringLiteral("delayedHandlerForAudioAdded:"));
}

void VEZIProjectSlideShowEditorModule::receiveAudioDeleted(const Platform::Notification&)
{
    if (!m_Project || DVDStreamInterface(*m_Project).getNumStreamClips(m_AudioStreamID) != 0)
        return;
    Platform::EndOfTurnQueue::instance().perform(
        [this] {
            if (!m_Project)
                return;
            if (DVDStreamInterface(*m_Project).getNumStreamClips(m_AudioStreamID) == 0 ||
                DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackOID) == kSlideShowClipPerSlideMode)
                setOverallAudioUIElementsForPath(QString());
            _refreshAudioWellTooltip();
        },
        kSlideShowAudioDeletedOrder, this, QStringLiteral("delayedHandlerForAudioDeleted"));
}
