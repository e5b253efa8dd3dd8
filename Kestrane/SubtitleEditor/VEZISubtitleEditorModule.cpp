#include "SubtitleEditor/VEZISubtitleEditorModule.h"

#include "CoreUtils/DVDRTFReader.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DVDUtils/Preview/QAVPreviewRenderer.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Tools/DVDRangeList.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "MenuEditor/VEZIMenuEditorView.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Runtime/Bundle.h"
#include "Runtime/UserDefaults.h"
#include "Timeline/VEZIProjectTimelineEditorModule.h"
#include "Utilities/VEZIPasteboard.h"
#include "Utilities/VEZIProjectItem.h"
#include "Utilities/VEZIRecordedErrors.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"
#include "Viewer/VEZIProjectPreviewModule.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr uint64_t kSubtitleClipboardButtonBit = 0x40000000000ull;
constexpr uint64_t kSubtitleClipboardTextObjectBit = 0x100000000000ull;
constexpr int32_t kSubtitleChildDeleted = 209;
constexpr int32_t kSubtitlePropertyChanged = 4;
// The track properties that change the canvas's shape: "AspectRatio", "DisplayMode", "MaintainAspectRatio".
constexpr int32_t kSubtitleTrackShapeProperties[] = {6, 53, 467};
constexpr uint32_t kSubtitleMaxMarkers = 255;
constexpr uint32_t kSubtitleMaxChapters = 98;
constexpr uint32_t kSubtitleCellMarkerType = 2;                  // {cell}
constexpr uint32_t kSubtitleButtonHighlightMarkerType = 2 | 4; // {cell, button highlight}

// Fits the canvas to its scroll area whenever the area's viewport changes size.
class SubtitleEditorViewportWatcher : public QObject {
public:
    SubtitleEditorViewportWatcher(QWidget* viewport, VEZIMenuEditorView* canvas) : QObject(viewport), m_canvas(canvas)
    {
        viewport->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && m_canvas)
            m_canvas->resizeViewToSettings();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<VEZIMenuEditorView> m_canvas;
};

QString subtitleEditorText(const QString& key, const QString& table)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QStringLiteral(""), table);
}

} // namespace

QList<int32_t> VEZISubtitleEditorModule::editableTypes()
{
    return {eDVDSubtitleClip_CLASSID};
}

void VEZISubtitleEditorModule::registerModuleClass()
{
    QAVModule::registerModuleClass(className(), [] { return new VEZISubtitleEditorModule; }, {editableTypes(), true});
    // The viewer shows a previewed subtitle clip in a subtitle editor of its own.
    VEZIProjectPreviewModule::registerSubmoduleClass(eDVDSubtitleClip_CLASSID, className(),
                                                     [] { return new VEZISubtitleEditorModule; });
}

uint64_t VEZISubtitleEditorModule::endMarkerReach(uint64_t dvdTimePerSecond)
{
    // 0.4 s of DVD time, truncated: 10810800 for 27027000.
    return dvdTimePerSecond * 2 / 5;
}

VEZISubtitleEditorModule::VEZISubtitleEditorModule() : QAVEditorModule(className())
{
    setLabel(name());
    registerAction(QStringLiteral("copy:"), [this](QObject*) { copy(); });
    registerAction(QStringLiteral("cut:"), [this](QObject*) { cut(); });
    registerAction(QStringLiteral("paste:"), [this](QObject*) { paste(); });
    registerAction(QStringLiteral("nextSubtitle:"), [this](QObject*) { nextSubtitle(); });
    registerAction(QStringLiteral("prevSubtitle:"), [this](QObject*) { prevSubtitle(); });
    registerAction(QStringLiteral("doAutoAssign:"), [this](QObject*) { doAutoAssign(); });
    // The viewer's commands play the clip's track from the clip's start (the editor shows no video).
    for (const char* action : {"play:", "stop:", "stepForward:", "stepBackward:", "toggleMenuPlayback:"})
        registerAction(QString::fromLatin1(action),
                       [this, play = transportPlayAction(QString::fromLatin1(action))](QObject*) { playFromClipStart(play); });
    registerAction(QStringLiteral("playPause:"), [this](QObject*) {
        auto* tracks = dynamic_cast<VEZIProjectTimelineEditorModule*>(
            projectDocument() ? QAVModule::editorForDocument(VEZIProjectTimelineEditorModule::className(), projectDocument(), false)
                              : nullptr);
        playFromClipStart(tracks && tracks->isPlaying() ? 3 : 1);
    });
    m_AutoAssignShortCutKey = subtitleEditorText(QStringLiteral("AutoAssignDisplayShortCutKey"), QStringLiteral("ShortCutKeys")).toLower();
    // The compositor edits the subtitle; through a canvas on the view it becomes the view's renderer.
    m_SubtitleCompositor = std::make_unique<QAVPreviewRenderer>();
    buildEditorView();
    m_canvas = QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVOpenGLViewCanvas"),
        {{QStringLiteral("view"), QVariant::fromValue<QAVCanvasHostView*>(m_SubtitleView.data())}});
    m_SubtitleCompositor->setCanvas(m_canvas);
    observeNotifications();
    m_DisplaySquarePixels = Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey);
    m_SubtitleView->setSquarePixelDisplay(m_DisplaySquarePixels);
    reflectDisplayOptions();
    reflectOutlineOption();
}

VEZISubtitleEditorModule::~VEZISubtitleEditorModule()
{
    observeDeletions(false);
    observeTrack(0);
    stopObservingNotifications();
    m_observers.clear();
    // The view stays a little longer than the compositor (it goes with the module's view tree).
    if (m_SubtitleView)
        m_SubtitleView->setRenderer(nullptr);
    m_SubtitleCompositor.reset();
    if (m_canvas)
        m_canvas->release();
    m_canvas = nullptr;
    if (m_SubtitleView) {
        m_SubtitleView->setWillBeDestroyedHandler({});
        m_SubtitleView->setSubtitleEditorModule(nullptr);
    }
    delete m_TabHeaderBox.data();
}

void VEZISubtitleEditorModule::canvasViewWillBeDestroyed()
{
    // The bar's controls go with the view.
    stopObservingNotifications();
    m_ButtonStateMatrix.clear();
    if (m_SubtitleCompositor) {
        m_SubtitleCompositor->endTextEditSession();
        m_SubtitleCompositor->setCanvas(nullptr);
    }
    if (m_canvas)
        m_canvas->release();
    m_canvas = nullptr;
    m_SubtitleView = nullptr;
}

QString VEZISubtitleEditorModule::name() const
{
    return subtitleEditorText(QStringLiteral("Subtitle Editor Label"), QStringLiteral("AppGeneral"));
}

QStringList VEZISubtitleEditorModule::localModuleActions() const
{
    return {QStringLiteral("copy:"), QStringLiteral("cut:"), QStringLiteral("paste:"), QStringLiteral("nextSubtitle:"),
            QStringLiteral("prevSubtitle:"), QStringLiteral("doAutoAssign:")};
}

QWidget* VEZISubtitleEditorModule::tabAccessoryView()
{
    return m_TabHeaderBox;
}

VEZIMenuEditorView* VEZISubtitleEditorModule::canvasView() const
{
    return m_SubtitleView;
}

QWidget* VEZISubtitleEditorModule::canvasWidget() const
{
    return m_SubtitleView;
}

void VEZISubtitleEditorModule::buildEditorView()
{
    auto* editor = new QWidget;
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_ScrollArea = new QScrollArea(editor);
    m_ScrollArea->setAlignment(Qt::AlignCenter);
    m_ScrollArea->setWidgetResizable(false);
    m_ScrollArea->setFrameShape(QFrame::NoFrame);
    m_ScrollArea->setBackgroundRole(QPalette::Dark);
    m_SubtitleView = new VEZIMenuEditorView;
    m_SubtitleView->setSubtitleEditorModule(this);
    m_SubtitleView->setWillBeDestroyedHandler([this] { canvasViewWillBeDestroyed(); });
    m_ScrollArea->setWidget(m_SubtitleView);
    new SubtitleEditorViewportWatcher(m_ScrollArea->viewport(), m_SubtitleView);
    column->addWidget(m_ScrollArea, 1);

    auto* bar = new QWidget(editor);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    const auto tool = [&](const char* title, std::function<void()> action) {
        auto* button = new QToolButton(bar);
        button->setText(QString::fromLatin1(title));
        QObject::connect(button, &QToolButton::clicked, bar, [action] { action(); });
        row->addWidget(button);
        return button;
    };
    const char* stateTitles[] = {"Normal", "Selected", "Activated"};
    for (int tag = 0; tag < 3; ++tag) {
        QToolButton* cell = tool(stateTitles[tag], [tag] { VEZIMenuEditorModule::setButtonDisplayState(tag); });
        cell->setProperty("tag", tag);
        cell->setCheckable(true);
        m_ButtonStateMatrix.push_back(cell);
    }
    tool("Previous", [this] { prevSubtitle(); });
    tool("Next", [this] { nextSubtitle(); });
    tool("Auto Assign", [this] { doAutoAssign(); });
    tool("Play", [this] { playFromClipStart(transportPlayAction(QStringLiteral("start:"))); });
    tool("Stop", [this] { playFromClipStart(transportPlayAction(QStringLiteral("stopAndReset:"))); });
    row->addStretch(1);
    column->addWidget(bar);
    setEditorView(editor);
    setFirstKeyView(m_SubtitleView);

    // The tab header: the display settings, as in the menu editor.
    m_TabHeaderBox = new QWidget;
    auto* header = new QHBoxLayout(m_TabHeaderBox);
    header->setContentsMargins(0, 0, 0, 0);
    auto* settings = new QToolButton(m_TabHeaderBox);
    settings->setText(QStringLiteral("Settings"));
    settings->setPopupMode(QToolButton::InstantPopup);
    m_SettingsMenu = new QMenu(settings);
    settings->setMenu(m_SettingsMenu);
    header->addWidget(settings);
    VEZIMenuEditorModule::addDisplaySettingsItems(
        m_SettingsMenu, [this](QAction* a) { setSquarePixel(a); },
        [this](QAction* a) { toggleContinuousAutoAssign(!a->isChecked()); });
    QAction* autoAssign = m_SettingsMenu->addAction(QStringLiteral("Auto Assign Buttons"));
    NorvSetActionName(autoAssign, QStringLiteral("doAutoAssign:"));
    QObject::connect(autoAssign, &QAction::triggered, autoAssign, [this] { doAutoAssign(); });
    QObject::connect(m_SettingsMenu, &QMenu::aboutToShow, m_SettingsMenu, [this, autoAssign] {
        autoAssign->setEnabled(canAutoAssign());
    });
}

QAction* VEZISubtitleEditorModule::settingsItem(int tag) const
{
    return VEZIMenuEditorModule::displaySettingsItem(m_SettingsMenu, tag);
}

QToolButton* VEZISubtitleEditorModule::buttonStateButton(int tag) const
{
    return tag >= 0 && size_t(tag) < m_ButtonStateMatrix.size() ? m_ButtonStateMatrix[size_t(tag)] : nullptr;
}

// ---- Display options ----

void VEZISubtitleEditorModule::observeNotifications()
{
    const auto observe = [&](const QString& name, std::function<void()> handler) {
        m_notificationObservers.add(name, nullptr,
                                    [handler = std::move(handler)](const Platform::Notification&) { handler(); });
    };
    observe(VEZIPreferenceNotifications::PreviewPrefChanged, [this] { reflectDisplayOptions(); });
    observe(VEZIPreferenceNotifications::ButtonOutlineVisibilityPrefChanged, [this] { reflectOutlineOption(); });
    observe(Platform::kUserDefaultsDidChangeNotification, [this] { defaultsDidChange(); });
}

void VEZISubtitleEditorModule::stopObservingNotifications()
{
    m_notificationObservers.clear();
}

void VEZISubtitleEditorModule::reflectDisplayOptions()
{
    const VEZIUserPreferences prefs;
    const int32_t buttons = prefs.getRenderingState();
    const int32_t display = prefs.getDisplayState();
    if (buttons >= 0 && buttons <= 2)
        VEZIMenuEditorModule::checkDisplaySettingsItems(m_SettingsMenu, kMenuEditorButtonNormalTag, kMenuEditorButtonActivatedTag,
                                                        kMenuEditorButtonNormalTag + buttons);
    for (QToolButton* cell : m_ButtonStateMatrix) {
        const QSignalBlocker block(cell);
        cell->setChecked(cell->property("tag").toInt() == buttons);
    }
    static constexpr int kDisplayTags[] = {kMenuEditorMenuCompositeTag, kMenuEditorMenuBackgroundTag, kMenuEditorMenuOverlayTag};
    if (display >= 0 && display <= 2)
        VEZIMenuEditorModule::checkDisplaySettingsItems(m_SettingsMenu, kMenuEditorMenuBackgroundTag, kMenuEditorMenuCompositeTag,
                                                        kDisplayTags[display]);
    const std::pair<int, bool> flags[] = {{kMenuEditorTitleSafeTag, prefs.getShowTVSafeArea()},
                                          {kMenuEditorActionSafeTag, prefs.getShowActionSafeArea()},
                                          {kMenuEditorContinuousAutoAssignTag, prefs.getMenuAutoAssignNavigation()},
                                          {kMenuEditorSquarePixelsTag, m_DisplaySquarePixels},
                                          {kMenuEditorNonSquarePixelsTag, !m_DisplaySquarePixels}};
    for (const auto& [tag, on] : flags)
        if (QAction* item = settingsItem(tag))
            item->setChecked(on);
    if (Aligner* aligner = m_SubtitleView ? m_SubtitleView->aligner() : nullptr) {
        aligner->setSafeAreaHighlightVisible(prefs.getShowTVSafeArea(), false);
        aligner->setSafeAreaHighlightVisible(prefs.getShowActionSafeArea(), true);
    }
    if (m_SubtitleCompositor) {
        m_SubtitleCompositor->setDisplayState(display);
        m_SubtitleCompositor->setRenderingState(buttons);
    }
    if (m_SubtitleView)
        m_SubtitleView->update();
}

void VEZISubtitleEditorModule::reflectOutlineOption()
{
    if (m_SubtitleCompositor)
        m_SubtitleCompositor->setButtonOutlinesVisible(VEZIUserPreferences().getShowButtonOutlinesFlag());
    if (m_SubtitleView)
        m_SubtitleView->update();
}

void VEZISubtitleEditorModule::setSquarePixel(QAction* item)
{
    if (!item)
        return;
    const int tag = item->property("tag").toInt();
    if (tag != kMenuEditorSquarePixelsTag && tag != kMenuEditorNonSquarePixelsTag)
        return;
    m_DisplaySquarePixels = tag == kMenuEditorSquarePixelsTag ? item->isChecked() : !item->isChecked();
    if (m_SubtitleView) {
        m_SubtitleView->setSquarePixelDisplay(m_DisplaySquarePixels);
        m_SubtitleView->resizeViewToSettings();
    }
    reflectDisplayOptions();
    Platform::UserDefaults::standard().setBool(m_DisplaySquarePixels, QAVDisplaySquarePixelsKey);
}

void VEZISubtitleEditorModule::defaultsDidChange()
{
    const bool square = Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey);
    if (square == m_DisplaySquarePixels)
        return;
    m_DisplaySquarePixels = square;
    if (m_SubtitleView) {
        m_SubtitleView->setSquarePixelDisplay(square);
        m_SubtitleView->resizeViewToSettings();
    }
    reflectDisplayOptions();
}

void VEZISubtitleEditorModule::_setupViewAspectRatio()
{
    if (!m_SubtitleView || !m_Project)
        return;
    m_SubtitleView->setNTSC(DVDDiskInterface(*m_Project).isNTSC());
    m_SubtitleView->resizeViewToSettings();
}

void VEZISubtitleEditorModule::observeTrack(DVDOID track)
{
    if (track == m_ObservedTrack)
        return;
    if (m_Project && isValidOID(m_ObservedTrack))
        MethodsFromInterfaceLayer(*m_Project).removeDVDObserver(m_observers, kSubtitlePropertyChanged, m_ObservedTrack);
    m_ObservedTrack = m_Project && isValidOID(track) ? track : 0;
    if (isValidOID(m_ObservedTrack))
        MethodsFromInterfaceLayer(*m_Project)
            .addDVDObserver(
                m_observers, [this](const Platform::Notification& note) { trackDidChange(note); },
                kSubtitlePropertyChanged, m_ObservedTrack);
}

void VEZISubtitleEditorModule::trackDidChange(const Platform::Notification& note)
{
    const int32_t property = DVDMessageHelper::getPropertyNameNrInNotification(note);
    for (int32_t shape : kSubtitleTrackShapeProperties)
        if (property == shape) {
            _setupViewAspectRatio();
            return;
        }
}

// ---- Transport ----

int VEZISubtitleEditorModule::transportPlayAction(const QString& action)
{
    static const QHash<QString, int> actions{
        {QStringLiteral("start:"), 1},       {QStringLiteral("play:"), 1},        {QStringLiteral("toggleMenuPlayback:"), 1},
        {QStringLiteral("stop:"), 2},        {QStringLiteral("stopAndReset:"), 2}, {QStringLiteral("pause:"), 3},
        {QStringLiteral("stepForward:"), 4}, {QStringLiteral("stepBackward:"), 5},
    };
    return actions.value(action, 0);
}

void VEZISubtitleEditorModule::playFromClipStart(int playAction)
{
    VEZIProjectDocument* document = projectDocument();
    if (!document || playAction == 0)
        return;
    if (auto* tracks = dynamic_cast<VEZIProjectTimelineEditorModule*>(
            QAVModule::editorForDocument(VEZIProjectTimelineEditorModule::className(), document, true)))
        tracks->playFromStartOfMediaClip(m_SubtitleClipID, playAction);
}

void VEZISubtitleEditorModule::projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document)
{
    if (previous != document) {
        observeDeletions(false);
        observeTrack(0);
        m_Project = document ? document->project() : nullptr;
        if (m_SubtitleCompositor)
            m_SubtitleCompositor->setProject(m_Project);
    }
    QAVEditorModule::projectDocumentDidChange(previous, document);
}

// ---- The edited clip ----

void VEZISubtitleEditorModule::setOID(DVDOID clip)
{
    QAVEditorModule::setOID(clip);
    _setSubtitleClip(clip, false);
    observeTrack(m_Project && isValidOID(clip) ? MethodsFromInterfaceLayer(*m_Project).getParentIDOfType(clip, eDVDTrack_CLASSID) : 0);
    _setupViewAspectRatio();
}

void VEZISubtitleEditorModule::_setSubtitleClip(DVDOID clip, bool wasDeleted)
{
    m_SubtitleClipID = clip;
    const DVDOID info = m_Project && isValidOID(clip) ? DVDClipInterface(*m_Project).getClipSubtitlePropID(clip) : 0;
    observeDeletions(false);
    m_SubtitlePropID = info;
    if (!wasDeleted && m_SubtitleCompositor)
        m_SubtitleCompositor->setSubtitleProperty(info);
    if (m_SubtitleView)
        m_SubtitleView->setSubtitle(info, m_Project);
    if (isValidOID(info))
        observeDeletions(true);
    else if (m_SubtitleView)
        m_SubtitleView->update();
    if (m_SubtitleView && isValidOID(info))
        m_SubtitleView->selectionChanged({});
}

void VEZISubtitleEditorModule::observeDeletions(bool on)
{
    if (!m_Project) {
        m_ObservedClipParent = m_ObservedTrackFolder = 0;
        return;
    }
    MethodsFromInterfaceLayer ui(*m_Project);
    if (!on) {
        if (isValidOID(m_ObservedClipParent))
            ui.removeDVDObserver(m_observers, kSubtitleChildDeleted, m_ObservedClipParent);
        if (isValidOID(m_ObservedTrackFolder))
            ui.removeDVDObserver(m_observers, kSubtitleChildDeleted, m_ObservedTrackFolder);
        m_ObservedClipParent = m_ObservedTrackFolder = 0;
        return;
    }
    const auto handler = [this](const Platform::Notification& note) { handleChildDeleted(note); };
    // The clip's own folder (its stream) and the folder of its track.
    m_ObservedClipParent = ui.getParentID(m_SubtitleClipID);
    m_ObservedTrackFolder = ui.getParentIDOfType(m_SubtitleClipID, eDVDTrackFolder_CLASSID);
    if (isValidOID(m_ObservedClipParent))
        ui.addDVDObserver(m_observers, handler, kSubtitleChildDeleted, m_ObservedClipParent);
    if (isValidOID(m_ObservedTrackFolder))
        ui.addDVDObserver(m_observers, handler, kSubtitleChildDeleted, m_ObservedTrackFolder);
}

void VEZISubtitleEditorModule::handleChildDeleted(const Platform::Notification& note)
{
    if (!m_Project || !isValidOID(m_SubtitleClipID))
        return;
    const DVDOID deleted = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    const DVDOID track = MethodsFromInterfaceLayer(*m_Project).getParentIDOfType(m_SubtitleClipID, eDVDTrack_CLASSID);
    // The editor lets go of the clip and of its subtitle information: neither exists any more.
    if (deleted == m_SubtitleClipID || (isValidOID(track) && deleted == track))
        _setSubtitleClip(0, true);
}

DVDOID VEZISubtitleEditorModule::clipMarker() const
{
    return m_Project && isValidOID(m_SubtitleClipID) ? DVDClipInterface(*m_Project).getClipParentMarker(m_SubtitleClipID) : 0;
}

// ---- Commands ----

bool VEZISubtitleEditorModule::validateLocalUserInterfaceItem(QAction* item)
{
    const QString action = item ? NorvActionName(item) : QString();
    if (action == QLatin1String("copy:") || action == QLatin1String("cut:") || action == QLatin1String("paste:"))
        return validateClipboardItem(action);
    if (action == QLatin1String("doAutoAssign:"))
        return canAutoAssign();
    if (transportPlayAction(action) != 0 || action == QLatin1String("playPause:"))
        return m_Project != nullptr;
    return QAVEditorModule::validateLocalUserInterfaceItem(item);
}

bool VEZISubtitleEditorModule::validateClipboardItem(const QString& action) const
{
    if (!m_Project || !isValidOID(m_SubtitleClipID))
        return false;
    if (action == QLatin1String("copy:") || action == QLatin1String("cut:")) {
        const DVDOID marker = clipMarker();
        return isValidOID(marker) && !DVDMarkerInterface(*m_Project).getListOfSelectedMarkerButtons(marker).empty();
    }
    VEZIPasteboard& pasteboard = VEZIPasteboard::generalPasteboard();
    switch (pasteboard.availableContent()) {
    case VEZIPasteboard::Content::Copy: {
        const uint64_t mask = pasteboard.dataTypeBitMask();
        return (mask & kSubtitleClipboardButtonBit) || mask == kSubtitleClipboardTextObjectBit;
    }
    case VEZIPasteboard::Content::RichText:
    case VEZIPasteboard::Content::PlainText:
        return true;
    case VEZIPasteboard::Content::Nothing:
        break;
    }
    return false;
}

void VEZISubtitleEditorModule::copy()
{
    const DVDOID marker = clipMarker();
    if (!isValidOID(marker) || !DVDMarkerInterface(*m_Project).isMarkerButtonHighlight(marker))
        return;
    const std::vector<DVDOID> selected = DVDMarkerInterface(*m_Project).getListOfSelectedMarkerButtons(marker);
    if (selected.empty())
        return;
    VEZIPasteboard& pasteboard = VEZIPasteboard::generalPasteboard();
    MethodsFromInterfaceLayer ui(*m_Project);
    if (!pasteboard.copyObjects(ui, selected,
                                VEZIProjectItem::maskFromOidTypeList(QList<DVDOID>(selected.begin(), selected.end()), *m_Project)))
        return;
    pasteboard.setReferenceOrigin(DVDButtonInterface(*m_Project).getBoundingRectOfButtons(selected).topLeft());
}

void VEZISubtitleEditorModule::cut()
{
    const DVDOID marker = clipMarker();
    if (!isValidOID(marker) || !DVDMarkerInterface(*m_Project).isMarkerButtonHighlight(marker))
        return;
    const std::vector<DVDOID> selected = DVDMarkerInterface(*m_Project).getListOfSelectedMarkerButtons(marker);
    if (!selected.empty()) {
        MethodsFromInterfaceLayer ui(*m_Project);
        ui.sendComplexChangeNotification();
        const uint64_t mask = VEZIProjectItem::maskFromOidTypeList(QList<DVDOID>(selected.begin(), selected.end()), *m_Project);
        const QPointF origin = DVDButtonInterface(*m_Project).getBoundingRectOfButtons(selected).topLeft();
        QVariantList array;
        for (const QByteArray& block : ui.cutChildren(selected))
            array << block;
        VEZIPasteboard& pasteboard = VEZIPasteboard::generalPasteboard();
        pasteboard.setDataTypeBitMask(mask, array);
        pasteboard.setReferenceOrigin(origin);
    }
    VEZIProjectItem::postProjectSelectionDidChange(m_SubtitleClipID, *m_Project);
}

void VEZISubtitleEditorModule::selectMarkerButtons(const std::vector<DVDOID>& buttons)
{
    if (!m_Project)
        return;
    MethodsFromInterfaceLayer ui(*m_Project);
    for (DVDOID button : buttons)
        ui.setSelected(button, true);
}

void VEZISubtitleEditorModule::paste()
{
    if (!m_Project || !isValidOID(m_SubtitleClipID))
        return;
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(subtitleEditorText(QStringLiteral("PasteUndoKey"), QStringLiteral("AppGeneral"))) : 0;
    VEZIPasteboard& pasteboard = VEZIPasteboard::generalPasteboard();
    const VEZIPasteboard::Content content = pasteboard.availableContent();
    const uint64_t mask = content == VEZIPasteboard::Content::Copy ? pasteboard.dataTypeBitMask() : 0;
    DVDSubtitlePropInterface subtitles(*m_Project);
    if (content == VEZIPasteboard::Content::Copy && (mask & kSubtitleClipboardButtonBit)) {
        pasteButtons();
    } else if ((content == VEZIPasteboard::Content::Copy && mask == kSubtitleClipboardTextObjectBit) ||
               content == VEZIPasteboard::Content::RichText) {
        if (const std::optional<DVDStyledText> text = DVDStyledTextFromRTF(pasteboard.rtfData()); text && isValidOID(m_SubtitlePropID))
            subtitles.setSubPropAttribString(m_SubtitlePropID, *text);
    } else if (content == VEZIPasteboard::Content::PlainText) {
        if (isValidOID(m_SubtitlePropID))
            subtitles.setSubPropString(m_SubtitlePropID, pasteboard.plainText());
    }
    if (undo)
        undo->closeUndoFrame(frame);
}

void VEZISubtitleEditorModule::pasteButtons()
{
    if (!_validatePasteAndAdjustMarkers())
        return;
    DVDMarkerInterface markers(*m_Project);
    const DVDOID marker = clipMarker();
    if (!isValidOID(marker) || !markers.isMarkerButtonHighlight(marker))
        return;
    VEZIPasteboard& pasteboard = VEZIPasteboard::generalPasteboard();
    MethodsFromInterfaceLayer ui(*m_Project);
    const std::vector<DVDOID> selected = markers.getListOfSelectedMarkerButtons(marker);
    QPointF offset(0, 0);
    if (!selected.empty())
        offset = DVDButtonInterface(*m_Project).getBoundingRectOfButtons(selected).topLeft() - pasteboard.referenceOrigin() +
                 QPointF(10, 10);
    ui.sendComplexChangeNotification();
    for (DVDOID button : selected)
        ui.setSelected(button, false);
    if (DVDUndoManager* undo = m_Project->getUndoManager())
        if (KorrelUndoManager* korrel = undo->getKorrelUndoManager()) {
            std::weak_ptr<int> alive = m_UndoToken;
            korrel->registerUndo([this, alive, selected] {
                if (!alive.expired())
                    selectMarkerButtons(selected);
            });
        }
    QString why;
    const bool pasted = pasteboard.pasteObjects(ui, markers.getMarkerButtonFolderID(marker), ~0u, offset, &why);
    const std::vector<DVDOID> after = markers.getListOfSelectedMarkerButtons(marker);
    if (m_SubtitleCompositor)
        m_SubtitleCompositor->setKeyButtonOID(after.empty() ? 0 : after.front());
    if (m_NeedToReshowClip) {
        reshowClip();
        if (m_SubtitleCompositor)
            m_SubtitleCompositor->endTextEditSession();
        m_NeedToReshowClip = false;
    }
    VEZIProjectItem::postProjectSelectionDidChange(m_SubtitleClipID, *m_Project);
    if (!pasted)
        VEZIShowRecordedErrors(subtitleEditorText(QStringLiteral("PasteErrorKey"), QStringLiteral("AppGeneral")));
}

void VEZISubtitleEditorModule::reshowClip()
{
    // The clip now belongs to the new button-highlight marker: the compositor reads the clip again
    // (it keeps the marker and button folder it read until its subtitle changes), and the editor
    // comes to the front of its quadrant, where the viewer would show the clip.
    if (m_SubtitleCompositor) {
        m_SubtitleCompositor->setSubtitleProperty(0);
        m_SubtitleCompositor->setSubtitleProperty(m_SubtitlePropID);
    }
    if (m_SubtitleView) {
        m_SubtitleView->setSubtitle(m_SubtitlePropID, m_Project);
        m_SubtitleView->update();
    }
    orderFront();
}

int VEZISubtitleEditorModule::runAlert(const VEZIAlert& alert)
{
    ++m_AlertsShown;
    if (m_AlertAnswer)
        return *m_AlertAnswer;
    return VEZIShellPanels::shared().runAlert(alert);
}

bool VEZISubtitleEditorModule::_validatePasteAndAdjustMarkers()
{
    const DVDOID marker = clipMarker();
    if (!isValidOID(marker))
        return false;
    DVDMarkerInterface markers(*m_Project);
    if (markers.isMarkerButtonHighlight(marker))
        return true;
    MethodsFromInterfaceLayer ui(*m_Project);
    DVDClipInterface clips(*m_Project);
    DVDTrackInterface tracks(*m_Project);
    DVDStreamInterface streams(*m_Project);
    ui.sendComplexChangeNotification();
    const uint64_t start = clips.getClipStartTime(m_SubtitleClipID);
    const uint64_t end = clips.getClipEndTime(m_SubtitleClipID);
    const DVDOID track = ui.getParentIDOfType(m_SubtitleClipID, eDVDTrack_CLASSID);
    const DVDOID stream = ui.getParentIDOfType(m_SubtitleClipID, eDVDSubtitleStream_CLASSID);
    const QStringList continueCancel{subtitleEditorText(QStringLiteral("ContinueKey"), QStringLiteral("DropTarget")),
                                     subtitleEditorText(QStringLiteral("Cancel"), QStringLiteral("AppGeneral"))};

    // Clips of the other used subtitle streams that overlap this clip change with the markers.
    bool affected = false;
    const uint32_t used = tracks.getNumTrackSubtitleStreams(track, true);
    for (uint32_t u = 0; u < used && !affected; ++u) {
        const int32_t index = tracks.getTrackSubtitleStreamByUsedIndex(track, u);
        const DVDOID other = index >= 0 ? tracks.getTrackSubtitleStreamID(track, uint32_t(index)) : 0;
        if (!isValidOID(other) || other == stream)
            continue;
        const DVDRangeListPtr ranges = streams.getRangeListOfStream(other);
        for (uint32_t r = 0; ranges && r < ranges->numRanges() && !affected; ++r)
            affected = ranges->endOfNthRange(r) > start && ranges->startposOfNthRange(r) < end;
    }
    if (affected &&
        runAlert({subtitleEditorText(QStringLiteral("PastingSubtitleButtonsWillAffectClips"), QStringLiteral("ErrorMessages")),
                  subtitleEditorText(QStringLiteral("GoAheadAndPasteSubtitleButtons"), QStringLiteral("ErrorMessages")),
                  continueCancel}) != 0)
        return false;

    // The start marker's time: the clip's start on a GOP boundary of the track's first video
    // stream, never after the clip's start.
    uint64_t T = start;
    const int32_t videoIndex = tracks.getTrackVideoStreamByUsedIndex(track, 0);
    const DVDOID video = videoIndex >= 0 ? tracks.getTrackVideoStreamID(track, uint32_t(videoIndex)) : 0;
    if (isValidOID(video)) {
        streams.getStreamGOPAdjustedSCR(video, &T, 0, false);
        if (T > start) {
            T = start;
            streams.getStreamGOPAdjustedSCR(video, &T, -1, false);
        }
    }
    const uint64_t markerPos = markers.getMarkerPos(marker);
    const bool needStart = markerPos != T;
    const int32_t nextIndex = tracks.getTrackMarkerIndex(track, marker) + 1;
    const DVDOID next = nextIndex > 0 && uint32_t(nextIndex) < tracks.getNumTrackMarkers(track)
                            ? tracks.getTrackMarkerID(track, uint32_t(nextIndex))
                            : 0;
    const bool needEnd = !(isValidOID(next) && markers.getMarkerPos(next) < end + endMarkerReach(tracks.getDVDTimePerSecond()));
    const uint32_t needed = uint32_t(needStart) + uint32_t(needEnd);
    if (needed > 0) {
        if (tracks.getNumTrackMarkers(track) + needed > kSubtitleMaxMarkers || tracks.getNumTrackChapters(track) > kSubtitleMaxChapters) {
            // Refused: nothing has been changed yet.
            runAlert({subtitleEditorText(QStringLiteral("CantPasteSubtitleButtons"), QStringLiteral("ErrorMessages")),
                      subtitleEditorText(QStringLiteral("CantCreateMarkers"), QStringLiteral("ErrorMessages")), continueCancel});
            return false;
        }
        m_NeedToReshowClip = true;
    }
    if (!needStart)
        clips.setClipStartTime(m_SubtitleClipID, markerPos);
    if (needEnd)
        tracks.newTrackMarkerAt(track, end, kSubtitleCellMarkerType);
    if (needStart)
        tracks.newTrackMarkerAt(track, T, kSubtitleButtonHighlightMarkerType);
    else
        markers.setMarkerButtonHighlight(marker, true);
    return true;
}

bool VEZISubtitleEditorModule::canAutoAssign() const
{
    if (!m_Project || !isValidOID(m_SubtitleClipID))
        return false;
    const DVDOID marker = clipMarker();
    DVDMarkerInterface markers(*m_Project);
    return isValidOID(marker) && markers.isMarkerButtonHighlight(marker) && markers.getNumMarkerButtons(marker) > 0;
}

void VEZISubtitleEditorModule::doAutoAssign()
{
    if (!canAutoAssign())
        return;
    const int32_t pattern = VEZIUserPreferences().getMenuAutoAssignButtonReading();
    DVDMarkerInterface(*m_Project).autoAssignMarkerButtonNavigation(clipMarker(), pattern, pattern);
}

void VEZISubtitleEditorModule::toggleContinuousAutoAssign(bool wasOn)
{
    if (!wasOn)
        doAutoAssign();
    VEZIUserPreferences().setMenuAutoAssignNavigation(!wasOn);
    if (QAction* item = settingsItem(kMenuEditorContinuousAutoAssignTag))
        item->setChecked(!wasOn);
}

bool VEZISubtitleEditorModule::performKeyEquivalent(QKeyEvent* event)
{
    if (VEZIMenuEditorModule::isAutoAssignShortcut(event, m_AutoAssignShortCutKey)) {
        doAutoAssign();
        return true;
    }
    return QAVEditorModule::performKeyEquivalent(event);
}

void VEZISubtitleEditorModule::nextSubtitle()
{
    if (m_SubtitleView)
        m_SubtitleView->selectAdjacentSubtitleClip(true);
}

void VEZISubtitleEditorModule::prevSubtitle()
{
    if (m_SubtitleView)
        m_SubtitleView->selectAdjacentSubtitleClip(false);
}
