// The track editor module: its views, the binding of the rows to the track's streams, the row
// headers, the timecode fields, the track pop-up and what it follows of the model and the rows.
#include "Timeline/VEZIProjectTimelineEditorModule.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"

#include "Application/VEZIAppDelegate.h"
#include "Controls/VEZIRefillingPopUpButton.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDConstantStrings.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/VEZIProject.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DVDUtils/Subtitles/VEZISubtitleTextView.h"
#include "Glaze/Glaze.h"
#include "Runtime/Bundle.h"
#include "Runtime/UserDefaults.h"
#include "Timeline/QAVStreamScrollView.h"
#include "Timeline/QAVXHIMetricsHelper.h"
#include "Timeline/VEZIAudioStreamView.h"
#include "Timeline/VEZISubViewContainer.h"
#include "Timeline/VEZITimeBaseHelper.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIMissingAssetsAlert.h"
#include "VEZIProjectDocument.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int32_t kTimelineEditorPropertyChanged = 4;
constexpr int32_t kTimelineEditorChildAdded = 206;
constexpr int32_t kTimelineEditorChildDeleted = 209;
constexpr int32_t kTimelineEditorExtPropertyChanged = 301;
// Kinds of tables.
enum TimelineEditorTableKind : int { kTimelinePrimaryTable = 0, kTimelineVideoTable, kTimelineAudioTable, kTimelineSubtitleTable };

QString timelineEditorText(const QString& table, const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(), table);
}

void timelineEditorSetTag(QWidget* w, int tag)
{
    w->setProperty("tag", tag);
}

// The language pop-up of a row header: bound to the stream's "Language" choice, but showing the
// two-letter code of the current language as its title.
class VEZIStreamLanguageButton : public DVDPopupButton {
public:
    using DVDPopupButton::DVDPopupButton;
    void setTitle(const QString& title)
    {
        m_title = title;
        setProperty("shownTitle", title);
        update();
    }
    QString shownTitle() const { return m_title; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText = m_title;
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

private:
    QString m_title;
};

// A failed invariant goes to the log; the caller carries on.
void TSTimelineAssert(const char* condition, const char* file, int line)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, "VEZIProjectTimelineEditorModule", file, line, QStringLiteral("%@"), QString::fromLatin1(condition));
}

bool timelineEditorIsClipClass(int32_t cls)
{
    return cls == eDVDAudioClip_CLASSID || cls == eDVDVideoClip_CLASSID || cls == eDVDSubtitleClip_CLASSID ||
           cls == eDVDClip_CLASSID;
}

} // namespace

unsigned VEZIProjectTimelineEditorModule::maxStreamsOfClass(int32_t classID)
{
    switch (classID) {
    case eDVDVideoStream_CLASSID:
        return kMaxNumDVDVideoStreams;
    case eDVDAudioStream_CLASSID:
        return kMaxNumDVDAudioStreams;
    case eDVDSubtitleStream_CLASSID:
        return kMaxNumDVDSubtitleStreams;
    default:
        return 0;
    }
}

DVDOID VEZIProjectTimelineEditorModule::trackStreamID(int32_t classID, unsigned index) const
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID))
        return 0;
    DVDTrackInterface tracks(*proj);
    switch (classID) {
    case eDVDVideoStream_CLASSID:
        return tracks.getTrackVideoStreamID(m_TrackOID, index);
    case eDVDAudioStream_CLASSID:
        return tracks.getTrackAudioStreamID(m_TrackOID, index);
    case eDVDSubtitleStream_CLASSID:
        return tracks.getTrackSubtitleStreamID(m_TrackOID, index);
    default:
        return 0;
    }
}

QString VEZITimelineExtPropName(const QString& key)
{
    return QStringLiteral("QAV:Timeline:") + key;
}


// ---- Zoom slider ----

VEZITimelineZoomSlider::VEZITimelineZoomSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, kSteps);
    setPageStep(int(kSteps * QAVTimelineAltZoomIncrement));
    setValue(kSteps);
}

float VEZITimelineZoomSlider::zoomValue() const
{
    const float p = float(value()) / float(kSteps);
    return m_power > 0 ? std::pow(p, m_power) : p;
}

void VEZITimelineZoomSlider::setZoomValue(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    const float p = m_power > 0 ? std::pow(v, 1.0f / m_power) : v;
    const QSignalBlocker block(this);
    setValue(int(std::lround(p * kSteps)));
}

// ---- Module ----

QList<int32_t> VEZIProjectTimelineEditorModule::editableTypes()
{
    return {eDVDTrack_CLASSID};
}

bool VEZIProjectTimelineEditorModule::autoscrollWhenPlaying()
{
    return Platform::UserDefaults::standard().boolForKey(QStringLiteral("ScrollDuringPlayback"));
}

VEZIProjectTimelineEditorModule::VEZIProjectTimelineEditorModule() : QAVEditorModule(className())
{
    static const bool logSet = [] {
        TSSetLogDetailLevelForAspect(QStringLiteral("TimelineEditor"),
                                     int32_t(Platform::UserDefaults::standard().integerForKey(
                                         QStringLiteral("VEZIProjectTimelineEditorModuleDebugLevel"))));
        return true;
    }();
    (void)logSet;
    if (const QByteArray level = qgetenv("QuenvelLogLevel"); !level.isEmpty())
        TSSetLogDetailLevelForAspect(QStringLiteral("TimelineEditor"), level.toInt());
    const auto key = [](const char* name) {
        return timelineEditorText(QStringLiteral("ShortCutKeys"), QString::fromLatin1(name)).toLower();
    };
    m_CreateMarkerShortCutKey = key("CreateMarkerShortCutKey");
    m_CreateSubtitleShortCutKey = key("CreateSubtitleShortCutKey");
    m_ChangeStreamSizeShortCutKey = key("ChangeStreamSizeShortCutKey");
    m_ZoomInShortCutKey = key("ZoomInShortCutKey");
    m_ZoomOutShortCutKey = key("ZoomOutShortCutKey");
    m_GotoClipStartEndShortCutKey = key("GotoClipStartEndShortCutKey");
    m_FitTimelineShortCutKey = key("FitTimelineShortCutKey");
    setLabel(name());

    registerAction(QStringLiteral("importMarkers:"), [this](QObject*) { importMarkers(); });
    registerAction(QStringLiteral("importLine21File:"), [this](QObject*) { importLine21File(); });
    registerAction(QStringLiteral("lockAllStreams:"), [this](QObject*) { lockAllStreams(); });
    registerAction(QStringLiteral("addSubtitleClipAtPlayCursor:"), [this](QObject*) { addSubtitleClipAtPlayCursor(); });
    registerAction(QStringLiteral("nextSubtitle:"), [this](QObject*) { goToSubtitle(true); });
    registerAction(QStringLiteral("prevSubtitle:"), [this](QObject*) { goToSubtitle(false); });
    registerAction(QStringLiteral("setAbsoluteTimescale:"), [this](QObject*) { setTimescaleType(0); });
    registerAction(QStringLiteral("setTapeTimescale:"), [this](QObject*) { setTimescaleType(1); });
    registerAction(QStringLiteral("addChapterToPlayCursorGOP:"), [this](QObject*) { addChapterToPlayCursorGOP(); });
    registerAction(QStringLiteral("deleteAllMarkers:"), [this](QObject*) { deleteAllMarkers(); });
    registerAction(QStringLiteral("delete:"), [this](QObject*) { deleteSelection(); });
    registerAction(QStringLiteral("zoomToSelection:"), [this](QObject*) { zoomToSelection(); });
    // The commands of the ruler's context menus, which act where the menu was opened.
    registerAction(QStringLiteral("setPlayCursorToHere:"), [this](QObject*) {
        if (m_contextMenuPoint)
            setPlayCursorToHere(m_Ruler, *m_contextMenuPoint);
    });
    registerAction(QStringLiteral("setMarkerButtonHighlight:"),
                   [this](QObject*) { setMarkerButtonHighlight(contextMenuMarkerOID()); });
    registerAction(QStringLiteral("clear:"), [this](QObject*) { deleteMarker(contextMenuMarkerOID()); });
    registerAction(QStringLiteral("simulateTrack:"), [this](QObject*) { simulateTrack(); });
    registerAction(QStringLiteral("simulateMarker:"), [this](QObject*) { simulateMarker(); });
    static const bool menusRegistered = (registerContextMenuTemplates(), true);
    (void)menusRegistered;

    buildEditorView();
}

void VEZIProjectTimelineEditorModule::registerContextMenuTemplates()
{
    const auto item = [](QMenu& menu, const char* key, const char* action) {
        return VEZIAppDelegate::addChainItem(&menu, timelineEditorText(QStringLiteral("Timeline"), QString::fromLatin1(key)),
                                             QString::fromLatin1(action));
    };
    // A marker: what the author does to that marker.
    VEZIContextSensitiveMenuHandler::registerMenuTemplate(QStringLiteral("VEZIMarkerMenu"), [item](QMenu& menu) {
        item(menu, "Move Play Cursor to Marker", "setPlayCursorToHere:");
        item(menu, "Button Highlight Marker", "setMarkerButtonHighlight:")->setCheckable(true);
        item(menu, "Delete Marker", "clear:");
        menu.addSeparator();
        item(menu, "Simulate from Marker", "simulateMarker:");
    });
    // The marker band away from the markers: the track's markers as a whole.
    VEZIContextSensitiveMenuHandler::registerMenuTemplate(QStringLiteral("VEZIMarkerViewContextMenu"), [item](QMenu& menu) {
        item(menu, "Add Chapter Marker at Play Cursor", "addChapterToPlayCursorGOP:");
        item(menu, "Import Markers", "importMarkers:");
        item(menu, "Delete All Markers", "deleteAllMarkers:");
        menu.addSeparator();
        item(menu, "Simulate Track", "simulateTrack:");
    });
    // The time scale: the play cursor and how times are counted.
    VEZIContextSensitiveMenuHandler::registerMenuTemplate(QStringLiteral("VEZITimescaleViewContextMenu"), [item](QMenu& menu) {
        item(menu, "Move Play Cursor Here", "setPlayCursorToHere:");
        menu.addSeparator();
        item(menu, "Absolute Time Scale", "setAbsoluteTimescale:")->setCheckable(true);
        item(menu, "Tape Time Scale", "setTapeTimescale:")->setCheckable(true);
        menu.addSeparator();
        item(menu, "Simulate Track", "simulateTrack:");
    });
}

// The document may be going away too: only what the module registered itself ends (its observer groups).
VEZIProjectTimelineEditorModule::~VEZIProjectTimelineEditorModule() = default;

QString VEZIProjectTimelineEditorModule::name() const
{
    return timelineEditorText(QStringLiteral("AppGeneral"), QStringLiteral("Timeline Editor Label"));
}

QStringList VEZIProjectTimelineEditorModule::localModuleActions() const
{
    return {QStringLiteral("importLine21File:"),           QStringLiteral("importMarkers:"),
            QStringLiteral("lockAllStreams:"),             QStringLiteral("addSubtitleClipAtPlayCursor:"),
            QStringLiteral("nextSubtitle:"),               QStringLiteral("prevSubtitle:"),
            QStringLiteral("setAbsoluteTimescale:"),       QStringLiteral("setTapeTimescale:")};
}

qint64 VEZIProjectTimelineEditorModule::currentTime() const
{
    return m_VideoStreamView ? qint64(m_VideoStreamView->playCursorDVDTime()) : 0;
}

QSize VEZIProjectTimelineEditorModule::viewMinSize() const
{
    return QSize(400, int(std::ceil(minHeight())));
}

// ---- Views ----

VEZIContainerView* VEZIProjectTimelineEditorModule::makeRowControls(int kind)
{
    auto* controls = new VEZIContainerView;
    controls->resize(QAVStreamScrollView::kControlColumnWidth, 28);
    auto* layout = new QHBoxLayout(controls);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(3);
    auto* label = new QLabel(kind == kTimelinePrimaryTable || kind == kTimelineVideoTable ? QStringLiteral("V%1")
                             : kind == kTimelineAudioTable                               ? QStringLiteral("A%1")
                                                                                         : QStringLiteral("S%1"),
                             controls);
    timelineEditorSetTag(label, kTimelineRowLabelTag);
    label->setMinimumWidth(26);
    layout->addWidget(label);
    auto* viewer = new QCheckBox(controls);
    timelineEditorSetTag(viewer, kTimelineSelectionToggleTag);
    viewer->setToolTip(timelineEditorText(QStringLiteral("Timeline"), QStringLiteral("StreamViewerToolTip")));
    viewer->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(viewer);
    auto* lock = new QToolButton(controls);
    lock->setCheckable(true);
    lock->setAutoRaise(true);
    lock->setText(QStringLiteral("L"));
    timelineEditorSetTag(lock, kTimelineLockToggleTag);
    lock->setToolTip(timelineEditorText(QStringLiteral("Timeline"), QStringLiteral("StreamLockToolTip")));
    lock->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(lock);
    QObject::connect(viewer, &QAbstractButton::clicked, viewer, [this, viewer] { handleStreamSelectionChanged(viewer); });
    QObject::connect(lock, &QAbstractButton::clicked, lock, [this, lock] { handleLockingSelectionChanged(lock); });
    if (kind == kTimelineAudioTable || kind == kTimelineSubtitleTable) {
        auto* language = new VEZIStreamLanguageButton(controls);
        timelineEditorSetTag(language, kTimelineLanguagePopupTag);
        language->setToolTip(timelineEditorText(QStringLiteral("Timeline"), QStringLiteral("StreamLanguageToolTip")));
        language->setFocusPolicy(Qt::NoFocus);
        language->setMinimumWidth(48);
        language->setAction([this, controls](DVDPopupButton*) {
            int32_t cls = 0;
            streamForControls(controls, &cls);
            _setupLanguageForStream(cls, unsigned(controls->tag()));
        });
        layout->addWidget(language);
    }
    layout->addStretch(1);
    return controls;
}

QAVStreamScrollView* VEZIProjectTimelineEditorModule::makeTable(VEZISubViewContainer* rows, QAVStreamColumn* controls,
                                                                unsigned count, int kind)
{
    controls->setDelegate(this);
    auto* controlPrototype = new VEZIContainerView;
    controlPrototype->resize(QAVStreamScrollView::kControlColumnWidth, 28);
    controls->setStreamPrototype(controlPrototype, [this, kind] { return makeRowControls(kind); },
                                 kQAVWidthSizable | kQAVHeightSizable);
    rows->setDelegate(this);
    QWidget* rowPrototype = nullptr;
    QAVStreamColumn::RowFactory factory;
    switch (kind) {
    case kTimelinePrimaryTable:
    case kTimelineVideoTable:
        rowPrototype = new VEZIVideoStreamView;
        factory = [] { return new VEZIVideoStreamView; };
        break;
    case kTimelineAudioTable:
        rowPrototype = new VEZIAudioStreamView;
        factory = [] { return new VEZIAudioStreamView; };
        break;
    default:
        rowPrototype = new VEZISubtitleStreamView;
        factory = [] { return new VEZISubtitleStreamView; };
        break;
    }
    rowPrototype->resize(600, 28);
    rows->setStreamPrototype(rowPrototype, std::move(factory), kQAVWidthSizable | kQAVHeightSizable);
    auto* table = new QAVStreamScrollView(controls, rows);
    table->setDividerOverlap(1.0f);
    table->setNumberOfStreams(count);
    table->tile();
    table->setHorizontalScrollBarPolicy(kind == kTimelineSubtitleTable ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The split tables always keep room for their vertical scroll bars, so that every table shows
    // the rows at the same width; the primary table has the filler there instead.
    table->setVerticalScrollBarPolicy(kind == kTimelinePrimaryTable ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    // The split view gives a table any height, down to nothing (not the scroll area's own minimum).
    table->setMinimumHeight(1);
    return table;
}

void VEZIProjectTimelineEditorModule::buildEditorView()
{
    auto* editor = new QWidget;
    editor->setObjectName(className());
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The top bar: the track pop-up and the four timecode fields.
    auto* top = new QWidget(editor);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(4, 2, 4, 2);
    auto* trackPopup = new VEZIRefillingPopUpButton(top);
    trackPopup->willPopUp = [this] { updateTrackSelectorItems(); };
    m_TrackSelectorPopup = trackPopup;
    m_TrackSelectorPopup->setMinimumWidth(140);
    m_TrackSelectorPopup->setFocusPolicy(Qt::NoFocus);
    topLayout->addWidget(m_TrackSelectorPopup);
    topLayout->addStretch(1);
    const auto field = [&](DVDTimecodeTextField*& f, const char* name) {
        f = new DVDTimecodeTextField(top);
        f->setObjectName(QString::fromLatin1(name));
        f->setMaximumWidth(110);
        topLayout->addWidget(f);
    };
    field(m_PlayCursorTimeCodeView, "PlayCursorTimeCode");
    field(m_StartTimeCodeView, "StartTimeCode");
    field(m_StopTimeCodeView, "StopTimeCode");
    field(m_CursorTimeCodeView, "CursorTimeCode");
    m_CursorTimeCodeView->setReadOnly(true);
    m_CursorTimeCodeView->setFocusPolicy(Qt::NoFocus);
    for (DVDTimecodeTextField* f : {m_StartTimeCodeView, m_StopTimeCodeView})
        QObject::connect(f, &QLineEdit::editingFinished, f, [this, f] { controlTextDidEndEditing(f); });
    QObject::connect(m_PlayCursorTimeCodeView, &QLineEdit::editingFinished, m_PlayCursorTimeCodeView, [this] {
        const uint64_t time = m_PlayCursorTimeCodeView->scrTime();
        if (m_VideoStreamView && time != m_VideoStreamView->playCursorDVDTime())
            _acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(time);
    });
    m_PlayCursorTimeCodeView->timecodeFormatter()->setRoundsSCRToNearestFrame(false);
    column->addWidget(top);

    // The primary table with the ruler, its filler and the separator under it.
    _primaryStreamColumn = new VEZISubViewContainer;
    _primaryControlColumn = new QAVStreamColumn;
    _videoStreamColumn = new VEZISubViewContainer;
    _videoControlColumn = new QAVStreamColumn;
    _audioStreamColumn = new VEZISubViewContainer;
    _audioControlColumn = new QAVStreamColumn;
    _subtitleStreamColumn = new VEZISubViewContainer;
    _subtitleControlColumn = new QAVStreamColumn;
    _streamScrollViews = {makeTable(_primaryStreamColumn, _primaryControlColumn, 1, kTimelinePrimaryTable),
                          makeTable(_videoStreamColumn, _videoControlColumn, kMaxNumDVDVideoStreams - 1, kTimelineVideoTable),
                          makeTable(_audioStreamColumn, _audioControlColumn, kMaxNumDVDAudioStreams, kTimelineAudioTable),
                          makeTable(_subtitleStreamColumn, _subtitleControlColumn, kMaxNumDVDSubtitleStreams,
                                    kTimelineSubtitleTable)};
    _streamScrollViews[2]->setRefusedDropReason(
        timelineEditorText(QStringLiteral("Timeline"), QStringLiteral("NoAudioRowBelowLast")).arg(kMaxNumDVDAudioStreams));
    _streamScrollViews[3]->setRefusedDropReason(
        timelineEditorText(QStringLiteral("Timeline"), QStringLiteral("NoSubtitleRowBelowLast")).arg(kMaxNumDVDSubtitleStreams));
    m_PrimaryVideoControlsMatrix = dynamic_cast<VEZIContainerView*>(_streamScrollViews[0]->controlViewAtIndex(0));
    m_VideoStreamView = dynamic_cast<VEZIVideoStreamView*>(_streamScrollViews[0]->streamViewAtIndex(0));
    _videoStreamColumn->setPhaseReferenceView(m_VideoStreamView);
    m_VideoStreamView->setFocusPolicy(Qt::StrongFocus);
    setFirstKeyView(m_VideoStreamView);
    m_Ruler = new VEZITimescaleView;
    _streamScrollViews[0]->setHorizontalRuler(m_Ruler);
    m_Ruler->setClientView(m_VideoStreamView);
    m_Ruler->setDelegate(this);

    m_PrimaryArea = new QWidget(editor);
    _streamScrollViews[0]->setParent(m_PrimaryArea);
    _primaryFillerView = new QAVTimelineFillerView(m_PrimaryArea);
    _primaryFillerView->resize(15, 10);
    _primarySeparator = new QAVTimelineSeparator(m_PrimaryArea);
    _primarySeparator->resize(10, 3);
    column->addWidget(m_PrimaryArea);

    m_SplitterView = new QSplitter(Qt::Vertical, editor);
    m_SplitterView->setChildrenCollapsible(true);
    for (int i = 1; i <= 3; ++i)
        m_SplitterView->addWidget(_streamScrollViews[size_t(i)]);
    // When the split view changes size, the angle and audio tables keep their heights and the
    // subtitle table takes the difference.
    m_SplitterView->setStretchFactor(0, 0);
    m_SplitterView->setStretchFactor(1, 0);
    m_SplitterView->setStretchFactor(2, 1);
    QObject::connect(m_SplitterView, &QSplitter::splitterMoved, m_SplitterView, [this](int, int) {
        if (m_applyingSplit)
            return;
        _setStateForSplitVisibilityMatrixButtonsFromBitMask(0);
        _setExtendedPropertiesFromResizedSplitterSubViews();
    });
    column->addWidget(m_SplitterView, 1);

    // The bottom bar: visibility buttons, row heights and the zoom slider.
    auto* bottom = new QWidget(editor);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 1, 4, 1);
    static const char* const glyphs[3] = {"V", "A", "S"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(bottom);
        button->setCheckable(true);
        button->setText(QString::fromLatin1(glyphs[i]));
        button->setFocusPolicy(Qt::NoFocus);
        timelineEditorSetTag(button, i + 1);
        QObject::connect(button, &QAbstractButton::clicked, button, [this] { changeSplitterConfiguration(); });
        m_SplitVisibilityButtons[i] = button;
        bottomLayout->addWidget(button);
    }
    m_StreamHeightSelector = new QSlider(Qt::Horizontal, bottom);
    m_StreamHeightSelector->setRange(1, 4);
    m_StreamHeightSelector->setValue(2);
    m_StreamHeightSelector->setMaximumWidth(60);
    m_StreamHeightSelector->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_StreamHeightSelector, &QSlider::valueChanged, m_StreamHeightSelector, [this](int) {
        if (!m_updatingControls)
            changeStreamHeight();
    });
    bottomLayout->addWidget(m_StreamHeightSelector);
    bottomLayout->addStretch(1);
    m_TrackZoomSlider = new VEZITimelineZoomSlider(bottom);
    m_TrackZoomSlider->setMaximumWidth(160);
    m_TrackZoomSlider->setFocusPolicy(Qt::NoFocus);
    if (const float power = float(Platform::UserDefaults::standard().doubleForKey(QStringLiteral("ZoomSliderExponent")));
        power > 0)
        m_TrackZoomSlider->setPowerValue(power);
    QObject::connect(m_TrackZoomSlider, &QSlider::valueChanged, m_TrackZoomSlider,
                     [this](int) { setZoomValue(m_TrackZoomSlider->zoomValue(), m_TrackZoomSlider); });
    bottomLayout->addWidget(m_TrackZoomSlider);
    column->addWidget(bottom);

    for (size_t i = 0; i < _streamScrollViews.size(); ++i)
        QObject::connect(_streamScrollViews[i]->horizontalScrollBar(), &QScrollBar::valueChanged, _streamScrollViews[i],
                         [this, i](int) { _streamClipViewBoundsChanged(int(i)); });
    QObject::connect(m_TrackSelectorPopup, qOverload<int>(&QComboBox::activated), m_TrackSelectorPopup,
                     [this](int index) { changeTrack(index); });
    setEditorView(editor);
    setStreamHeightByIndex(-1);
}

QAVStreamScrollView* VEZIProjectTimelineEditorModule::streamTable(int index) const
{
    return index >= 0 && size_t(index) < _streamScrollViews.size() ? _streamScrollViews[size_t(index)] : nullptr;
}

VEZIStreamView* VEZIProjectTimelineEditorModule::videoRow(unsigned index) const
{
    return dynamic_cast<VEZIStreamView*>(_videoStreamColumn->rowAtIndex(index));
}

VEZIStreamView* VEZIProjectTimelineEditorModule::audioRow(unsigned index) const
{
    return dynamic_cast<VEZIStreamView*>(_audioStreamColumn->rowAtIndex(index));
}

VEZIStreamView* VEZIProjectTimelineEditorModule::subtitleRow(unsigned index) const
{
    return dynamic_cast<VEZIStreamView*>(_subtitleStreamColumn->rowAtIndex(index));
}

VEZIContainerView* VEZIProjectTimelineEditorModule::controlsForStream(int32_t classID, unsigned index) const
{
    switch (classID) {
    case eDVDVideoStream_CLASSID:
        return index == 0 ? m_PrimaryVideoControlsMatrix
                          : dynamic_cast<VEZIContainerView*>(_videoControlColumn->rowAtIndex(index - 1));
    case eDVDAudioStream_CLASSID:
        return dynamic_cast<VEZIContainerView*>(_audioControlColumn->rowAtIndex(index));
    case eDVDSubtitleStream_CLASSID:
        return dynamic_cast<VEZIContainerView*>(_subtitleControlColumn->rowAtIndex(index));
    default:
        return nullptr;
    }
}

QAbstractButton* VEZIProjectTimelineEditorModule::splitVisibilityButton(int tag) const
{
    return tag >= 1 && tag <= 3 ? m_SplitVisibilityButtons[tag - 1] : nullptr;
}

bool VEZIProjectTimelineEditorModule::loadView()
{
    if (!QAVEditorModule::loadView())
        return false;
    // The rows' own keys come first; what they leave goes on to the base's (Space and the viewer's).
    class KeyFilter : public QObject {
    public:
        explicit KeyFilter(VEZIProjectTimelineEditorModule* module, QObject* parent) : QObject(parent), m_module(module) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::ShortcutOverride) {
                auto* key = static_cast<QKeyEvent*>(event);
                if ((key->modifiers() & Qt::ControlModifier) &&
                    (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Underscore || key->key() == Qt::Key_Equal ||
                     key->key() == Qt::Key_Minus || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
                    event->accept();
                    return true;
                }
                return false;
            }
            if (event->type() != QEvent::KeyPress)
                return false;
            // A press reaches the editor's view once on its way up from the focused widget; two
            // presses in the same millisecond are two presses.
            auto* key = static_cast<QKeyEvent*>(event);
            return (key->modifiers() & Qt::ControlModifier) ? m_module->performKeyEquivalent(key) : m_module->keyDown(key);
        }

    private:
        VEZIProjectTimelineEditorModule* m_module;
    };
    QWidget* root = view();
    root->installEventFilter(new KeyFilter(this, root));
    class LayoutFilter : public QObject {
    public:
        explicit LayoutFilter(VEZIProjectTimelineEditorModule* module, QObject* parent) : QObject(parent), m_module(module) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
                m_module->layoutPrimaryArea();
                m_module->_applyPendingLayout();
            }
            return false;
        }

    private:
        VEZIProjectTimelineEditorModule* m_module;
    };
    m_PrimaryArea->installEventFilter(new LayoutFilter(this, m_PrimaryArea));
    m_SplitterView->installEventFilter(new LayoutFilter(this, m_SplitterView));
    const auto observe = [&](const QString& name, const void* object, Platform::NotificationHandler handler) {
        m_notificationObservers.add(name, object, std::move(handler));
    };
    observe(VEZIStreamSelectionDidChangeNotification, nullptr, [this](const auto& n) { handleSelectionChanged(n); });
    observe(VEZIStreamContentDidChangeNotification, nullptr, [this](const Platform::Notification& n) {
        VEZIProject* proj = project();
        if (!proj)
            return;
        const QList<DVDOID> items =
            VEZIProjectItem::oidsFromPropertyListRepresentation(n.userInfo.value(VEZISelectionArrayKey), *proj);
        if (items.size() == 1)
            invalidatePreviewVirtualAssetsForOID(items.first());
    });
    observe(VEZILanguageChangedNotification, nullptr, [this](const auto& n) { handleLanguageChanged(n); });
    observe(VEZITrackZoomChangedNotification, nullptr, [this](const auto& n) { handleTrackZoomChanged(n); });
    observe(VEZIPlayCursorLocationChangedNotification, nullptr, [this](const auto& n) { handlePlayCursorChanged(n); });
    observe(NorvWindowDidChangeFirstResponderNotification, nullptr,
            [this](const Platform::Notification& n) { windowDidChangeFirstResponder(n); });
    observe(VEZICursorChangedNotification, nullptr, [this](const auto& n) { handleCursorChanged(n); });
    observe(VEZIMarkerChangedNotification, m_VideoStreamView, [this](const auto& n) { handleMarkerChanged(n); });
    observe(VEZIBeginTrackScrubbingNotification, nullptr, [this](const auto& n) { handleScrubbing(n, true); });
    observe(VEZIEndTrackScrubbingNotification, nullptr, [this](const auto& n) { handleScrubbing(n, false); });
    observe(VEZIResizedClipStartNotification, nullptr, [this](const auto& n) { handleResizedClip(n, true); });
    observe(VEZIResizedClipEndNotification, nullptr, [this](const auto& n) { handleResizedClip(n, false); });
    observe(SubtitleEndEditingByEnterKeyNotification, nullptr, [this](const auto&) { handleSubtitleDidEndEditing(); });
    const int previous = beginDocumentNonModifierOperation();
    _resetUserInterface();
    endDocumentNonModifierOperation(previous);
    return true;
}

void VEZIProjectTimelineEditorModule::layoutPrimaryArea()
{
    if (!m_PrimaryArea || _streamScrollViews.empty())
        return;
    QAVStreamScrollView* primary = _streamScrollViews[0];
    const int width = m_PrimaryArea->width();
    const int tableHeight = int(std::ceil(VEZITimescaleView::kRulerHeight + primary->streamHeight())) + 2;
    const int fillerWidth = _streamScrollViews.size() > 3 ? _streamScrollViews[3]->verticalScrollBar()->sizeHint().width()
                                                          : _primaryFillerView->width();
    primary->setGeometry(0, 0, std::max(0, width - fillerWidth), tableHeight);
    _primaryFillerView->setGeometry(std::max(0, width - fillerWidth), 0, fillerWidth, tableHeight);
    _primarySeparator->setGeometry(0, tableHeight, width, _primarySeparator->height());
    const int total = tableHeight + _primarySeparator->height();
    if (m_PrimaryArea->minimumHeight() != total || m_PrimaryArea->maximumHeight() != total)
        m_PrimaryArea->setFixedHeight(total);
}

// ---- Document and track ----

void VEZIProjectTimelineEditorModule::projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document)
{
    QAVEditorModule::projectDocumentDidChange(previous, document);
    if (previous == document)
        return;
    if (previous) {
        releasePreviewModule();
        previous->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
        m_formatObservers.clear();
        _removeTrackObservers();
        _initSubViewsWithProject(nullptr);
    }
    if (!document)
        return;
    VEZIProject* proj = document->project();
    _initSubViewsWithProject(proj);
    for (DVDTimecodeTextField* f : {m_StartTimeCodeView, m_StopTimeCodeView, m_PlayCursorTimeCodeView})
        f->setFromSCR(0);
    _resetUserInterface();
    document->addProjectObserver(m_observers, VEZISelectionDidChangeNotification,
                                 [this](const Platform::Notification& n) { handleSelectionChanged(n); });
    if (proj)
        MethodsFromInterfaceLayer(*proj).addDVDObserver(
            m_formatObservers,
            [this](const Platform::Notification& n) {
                const auto property = std::dynamic_pointer_cast<DVDProperty>(DVDMessageHelper::getPropertyInNotification(n));
                if (property && property->getPersistenceNameNS() == QLatin1String("VideoStandard"))
                    _updateTimecodeFieldFormats();
            },
            kTimelineEditorPropertyChanged, DVDDiskInterface(*proj).getDiskID());
}

void VEZIProjectTimelineEditorModule::_removeTimelineObservers()
{
    if (VEZIProjectDocument* document = projectDocument())
        document->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
    m_formatObservers.clear();
    _removeTrackObservers();
    m_notificationObservers.clear();
}

void VEZIProjectTimelineEditorModule::_initSubViewsWithProject(VEZIProject* proj)
{
    if (!m_VideoStreamView)
        return;
    if (!proj)
        m_VideoStreamView->initWithTrackOwnerID(0, 0);
    m_VideoStreamView->setProject(proj);
    m_VideoStreamView->setTimelineEditorHost(proj ? this : nullptr);
    for (VEZISubViewContainer* column : {_videoStreamColumn, _audioStreamColumn, _subtitleStreamColumn})
        for (unsigned i = 0; i < column->numberOfStreams(); ++i)
            if (auto* row = dynamic_cast<VEZIStreamView*>(column->rowAtIndex(i))) {
                if (!proj)
                    row->initWithTrackOwnerID(0, 0);
                row->setProject(proj);
                row->setTimelineEditorHost(proj ? this : nullptr);
            }
    m_observedProject = proj;
}

void VEZIProjectTimelineEditorModule::receiveAsynchImage(const Platform::Notification& note)
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID) || !m_VideoStreamView ||
        note.userInfo.value(kProjectKey).value<void*>() != static_cast<void*>(static_cast<DVDProject*>(proj)) ||
        !note.userInfo.value(kImageKey).isValid() || !isValidOID(note.userInfo.value(kObjectIDKey).toULongLong()))
        return;
    for (const QVariant& entry : note.userInfo.value(kConnectionDVDIDListKey).toList()) {
        const DVDOID clip = entry.toULongLong();
        const Tarnelobject* object = proj->getObjectByID(clip);
        const Tarnelobject* parent = object ? object->getParent() : nullptr;
        const Tarnelobject* track = parent ? parent->getParentOfType(eDVDTrack_CLASSID) : nullptr;
        const Tarnelobject* stream = parent ? parent->getParentOfType(eDVDVideoStream_CLASSID) : nullptr;
        if (!track || track->getID() != m_TrackOID || !stream)
            continue;
        // The primary row, or the first angle row of that stream.
        VEZIVideoStreamView* row = m_VideoStreamView->streamID() == stream->getID() ? m_VideoStreamView : nullptr;
        for (unsigned i = 0; !row && _videoStreamColumn && i < _videoStreamColumn->numberOfStreams(); ++i)
            if (auto* angle = dynamic_cast<VEZIVideoStreamView*>(videoRow(i)); angle && angle->streamID() == stream->getID())
                row = angle;
        if (row)
            row->invalidateThumbnailForClip(clip);
    }
}

void VEZIProjectTimelineEditorModule::_removeTrackObservers()
{
    m_trackObservers.clear();
    m_clipObservers.clear();
}

void VEZIProjectTimelineEditorModule::_addTrackObservers()
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID))
        return;
    DVDTrackInterface tracks(*proj);
    tracks.addDVDObserver(
        m_trackObservers, [this](const Platform::Notification& n) { handlePropertyChanges(n); },
        kTimelineEditorPropertyChanged, m_TrackOID);
    tracks.addDVDObserver(
        m_trackObservers,
        [this](const Platform::Notification& n) {
            const auto property = DVDMessageHelper::getPropertyInNotification(n);
            _updateTimecodeFieldOffsets();
            updateTimeCodeFieldsForOID(m_LastSelectedClipOID);
            (void)property;
        },
        kTimelineEditorExtPropertyChanged, m_TrackOID);
    // Pictures of the track's clips made in the background, while the track is open.
    m_trackObservers.add(kAsynchronousImageIsNowAvailableNotification, nullptr,
                         [this](const Platform::Notification& n) { receiveAsynchImage(n); });
    const DVDOID primary = tracks.getTrackVideoStreamID(m_TrackOID, 0);
    if (!isValidOID(primary))
        return;
    const auto clipChanged = [this](const Platform::Notification& n) {
        const auto property = std::dynamic_pointer_cast<DVDProperty>(DVDMessageHelper::getPropertyInNotification(n));
        if (property && property->getPersistenceNameNS() == QLatin1String("ClipPosition")) {
            _updateTimecodeFieldFormats();
            if (m_VideoStreamView)
                m_VideoStreamView->updateRulerUnits();
        }
    };
    const auto observeClip = [this, clipChanged](DVDOID clip) {
        if (VEZIProject* p = project(); p && isValidOID(clip))
            MethodsFromInterfaceLayer(*p).addDVDObserver(m_trackObservers, clipChanged, kTimelineEditorPropertyChanged,
                                                         clip);
    };
    tracks.addDVDObserver(
        m_trackObservers,
        [this, observeClip](const Platform::Notification& n) {
            observeClip(DVDMessageHelper::getOIDFromChildPropertyInNotification(n));
            _updateTimecodeFieldFormats();
            _updateTimecodeFieldOffsets();
        },
        kTimelineEditorChildAdded, primary);
    tracks.addDVDObserver(
        m_trackObservers,
        [this](const Platform::Notification& n) {
            if (VEZIProject* p = project())
                MethodsFromInterfaceLayer(*p).removeDVDObserver(
                    m_trackObservers, kTimelineEditorPropertyChanged,
                    DVDMessageHelper::getOIDFromChildPropertyInNotification(n));
            _updateTimecodeFieldFormats();
            _updateTimecodeFieldOffsets();
        },
        kTimelineEditorChildDeleted, primary);
    const uint32_t clips = tracks.getNumChildren(primary);
    for (uint32_t i = 0; i < clips; ++i)
        observeClip(tracks.getNthChildID(primary, i));
}

void VEZIProjectTimelineEditorModule::setOID(DVDOID oid)
{
    if (oid == m_TrackOID && oid == QAVEditorModule::oid())
        return;
    if (isPlaying())
        stop();
    if (isValidOID(m_TrackOID)) {
        _removeTrackObservers();
        _setExtendedPropertiesFromSubViewInfo();
    }
    QAVEditorModule::setOID(oid);
    m_TrackOID = oid;
    VEZIProject* proj = project();
    if (isValidOID(oid) && proj) {
        // Opening a track (its empty streams, its saved view) is no edit of the document.
        const int previous = beginDocumentNonModifierOperation();
        DVDTrackInterface tracks(*proj);
        if (tracks.getNumTrackVideoStreams(oid, false) == 0)
            tracks.createEmptyStreamsForTrack(oid);
        _resetUserInterface();
        endDocumentNonModifierOperation(previous);
        _addTrackObservers();
    } else {
        initSubViewsWithTrackID(0);
    }
    setEnabled(oid != 0);
}

void VEZIProjectTimelineEditorModule::_resetUserInterface()
{
    _setLastSelectedClipOID(0);
    VEZIProject* proj = project();
    if (!proj || !isViewLoaded() || !isValidOID(m_TrackOID) || !m_VideoStreamView) {
        if (proj && m_VideoStreamView && m_VideoStreamView->project() != proj)
            _initSubViewsWithProject(proj);
        setEnabled(false);
        return;
    }
    if (m_VideoStreamView->project() != proj)
        _initSubViewsWithProject(proj);
    updateTrackSelectorItems();
    _updateTimecodeFieldFormats();
    m_StartTimeCodeView->setFromSCR(0);
    m_StopTimeCodeView->setFromSCR(0);
    _updateTimecodeFieldOffsets();
    _setupSelectionButtonControls();
    _setupLanguagePopupControls();
    _setupLockingButtonControls();
    for (VEZISubViewContainer* column : {_videoStreamColumn, _audioStreamColumn, _subtitleStreamColumn})
        column->setClientView(m_VideoStreamView);
    _videoStreamColumn->setIncludeClientViewRect(true);
    _setSubViewInfoFromExtendedProperties();
    _updateZoomEnabled();
    setEnabled(true);
}

void VEZIProjectTimelineEditorModule::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!m_TrackSelectorPopup)
        return;
    if (!enabled)
        m_TrackSelectorPopup->clear();
    const bool clip = enabled && isValidObject(m_LastSelectedClipOID);
    m_StartTimeCodeView->setEnabled(clip);
    m_StopTimeCodeView->setEnabled(clip);
    m_PlayCursorTimeCodeView->setEnabled(enabled);
    _updateZoomEnabled();
}

void VEZIProjectTimelineEditorModule::initSubViewsWithTrackID(DVDOID track)
{
    if (track != m_TrackOID)
        m_TrackOID = track;
    VEZIProject* proj = project();
    if (!proj || !m_VideoStreamView || m_VideoStreamView->project() != proj)
        return;
    DVDTrackInterface tracks(*proj);
    const bool valid = isValidOID(track);
    m_VideoStreamView->initWithTrackOwnerID(track, valid ? tracks.getTrackVideoStreamID(track, 0) : 0);
    if (m_Ruler) {
        m_Ruler->setClientView(m_VideoStreamView);
        m_Ruler->initWithTrackOwnerID(valid ? track : 0, proj);
    }
    m_VideoStreamView->updateRulerUnits();
    m_VideoStreamView->updateRulerConversionFactor();
    for (unsigned i = 0; i < _videoStreamColumn->numberOfStreams(); ++i)
        if (VEZIStreamView* row = videoRow(i))
            row->initWithTrackOwnerID(track, valid ? tracks.getTrackVideoStreamID(track, i + 1) : 0);
    for (unsigned i = 0; i < _audioStreamColumn->numberOfStreams(); ++i)
        if (VEZIStreamView* row = audioRow(i))
            row->initWithTrackOwnerID(track, valid ? tracks.getTrackAudioStreamID(track, i) : 0);
    for (unsigned i = 0; i < _subtitleStreamColumn->numberOfStreams(); ++i)
        if (VEZIStreamView* row = subtitleRow(i))
            row->initWithTrackOwnerID(track, valid ? tracks.getTrackSubtitleStreamID(track, i) : 0);
}

void VEZIProjectTimelineEditorModule::streamColumnWillAddView(QAVStreamColumn* column, QWidget* view, unsigned row)
{
    auto* controls = dynamic_cast<VEZIContainerView*>(view);
    if (!controls)
        return;
    controls->setTag(int(row));
    controls->setFlipped(false);
    if (auto* label = dynamic_cast<QLabel*>(controls->viewWithTag(kTimelineRowLabelTag))) {
        const QString format = label->text();
        if (!format.isNull())
            label->setText(format.arg(column == _videoControlColumn ? row + 2 : row + 1));
    }
}

// ---- Row headers ----

QString VEZIProjectTimelineEditorModule::languageTitleForCode(uint16_t code)
{
    if (code == 0)
        return QStringLiteral("--");
    return QStringLiteral("%1%2").arg(QChar(char16_t(code >> 8)), QChar(char16_t(code & 0xFF)));
}

DVDOID VEZIProjectTimelineEditorModule::streamForControls(const VEZIContainerView* controls, int32_t* classID) const
{
    VEZIProject* proj = project();
    if (!controls || !proj || !isValidOID(m_TrackOID))
        return 0;
    DVDTrackInterface tracks(*proj);
    const unsigned row = unsigned(std::max(0, controls->tag()));
    if (controls == m_PrimaryVideoControlsMatrix) {
        *classID = eDVDVideoStream_CLASSID;
        return tracks.getTrackVideoStreamID(m_TrackOID, 0);
    }
    if (controls->parentWidget() == _videoControlColumn) {
        *classID = eDVDVideoStream_CLASSID;
        return tracks.getTrackVideoStreamID(m_TrackOID, row + 1);
    }
    if (controls->parentWidget() == _audioControlColumn) {
        *classID = eDVDAudioStream_CLASSID;
        return tracks.getTrackAudioStreamID(m_TrackOID, row);
    }
    if (controls->parentWidget() == _subtitleControlColumn) {
        *classID = eDVDSubtitleStream_CLASSID;
        return tracks.getTrackSubtitleStreamID(m_TrackOID, row);
    }
    return 0;
}

bool VEZIProjectTimelineEditorModule::_setupSelectionForStreamOID(DVDOID stream, int32_t classID)
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(stream))
        return false;
    DVDTrackInterface tracks(*proj);
    if (tracks.getParentIDOfType(stream, {eDVDTrack_CLASSID}) != m_TrackOID)
        return false;
    const bool selected = tracks.isSelected(stream);
    for (unsigned i = 0; i < maxStreamsOfClass(classID); ++i) {
        const DVDOID other = trackStreamID(classID, i);
        if (!isValidOID(other))
            continue;
        if (other == stream) {
            if (VEZIContainerView* controls = controlsForStream(classID, i))
                if (auto* toggle = dynamic_cast<QAbstractButton*>(controls->viewWithTag(kTimelineSelectionToggleTag)))
                    toggle->setChecked(selected);
        } else if (selected && tracks.isSelected(other)) {
            tracks.setSelected(other, false);
            if (VEZIContainerView* controls = controlsForStream(classID, i))
                if (auto* toggle = dynamic_cast<QAbstractButton*>(controls->viewWithTag(kTimelineSelectionToggleTag)))
                    toggle->setChecked(false);
        }
    }
    return selected;
}

void VEZIProjectTimelineEditorModule::_setupSelectionButtonControls()
{
    VEZIProject* proj = project();
    for (int32_t cls : {eDVDVideoStream_CLASSID, eDVDAudioStream_CLASSID, eDVDSubtitleStream_CLASSID}) {
        const unsigned count = maxStreamsOfClass(cls);
        for (unsigned i = 0; i < count; ++i)
            if (VEZIContainerView* controls = controlsForStream(cls, i))
                if (auto* toggle = dynamic_cast<QAbstractButton*>(controls->viewWithTag(kTimelineSelectionToggleTag)))
                    toggle->setChecked(false);
        if (!proj || !isValidOID(m_TrackOID))
            continue;
        for (unsigned i = 0; i < count; ++i) {
            const DVDOID stream = trackStreamID(cls, i);
            if (isValidOID(stream))
                _setupSelectionForStreamOID(stream, cls);
        }
    }
}

void VEZIProjectTimelineEditorModule::handleStreamSelectionChanged(QAbstractButton* toggle)
{
    auto* controls = toggle ? dynamic_cast<VEZIContainerView*>(toggle->parentWidget()) : nullptr;
    if (!controls) {
        TSTimelineAssert("superview is a VEZIContainerView", __FILE__, __LINE__);
        return;
    }
    VEZIProject* proj = project();
    int32_t cls = 0;
    const DVDOID stream = streamForControls(controls, &cls);
    if (!proj || !isValidOID(stream))
        return;
    DVDTrackInterface tracks(*proj);
    const bool on = toggle->isChecked();
    tracks.setSelected(stream, on);
    if (on && m_VideoStreamView && m_VideoStreamView->window() &&
        m_VideoStreamView->window()->focusWidget() != m_VideoStreamView)
        m_VideoStreamView->setFocus();
    if (!on && cls == eDVDVideoStream_CLASSID && tracks.numSelectedChildren(tracks.getVideoStreamFolderID(m_TrackOID)) == 0)
        tracks.setSelected(tracks.getTrackVideoStreamID(m_TrackOID, 0), true);
    _setupSelectionForStreamOID(stream, cls);
    if (!on)
        _setupSelectionForStreamOID(tracks.getTrackVideoStreamID(m_TrackOID, 0), eDVDVideoStream_CLASSID);
}

void VEZIProjectTimelineEditorModule::_setupLockingButtonControls()
{
    VEZIProject* proj = project();
    for (int32_t cls : {eDVDVideoStream_CLASSID, eDVDAudioStream_CLASSID, eDVDSubtitleStream_CLASSID}) {
        const unsigned count = maxStreamsOfClass(cls);
        for (unsigned i = 0; i < count; ++i) {
            VEZIContainerView* controls = controlsForStream(cls, i);
            auto* toggle = controls ? dynamic_cast<QAbstractButton*>(controls->viewWithTag(kTimelineLockToggleTag)) : nullptr;
            if (!toggle)
                continue;
            bool locked = false;
            if (proj && isValidOID(m_TrackOID)) {
                const DVDOID stream = trackStreamID(cls, i);
                locked = isValidOID(stream) && DVDStreamInterface(*proj).isStreamLocked(stream);
            }
            toggle->setChecked(locked);
            if (QWidget* language = controls->viewWithTag(kTimelineLanguagePopupBoundTag))
                language->setEnabled(!locked);
        }
    }
}

void VEZIProjectTimelineEditorModule::setLockedStateForStream(DVDOID)
{
    _setupLockingButtonControls();
}

void VEZIProjectTimelineEditorModule::handleLockingSelectionChanged(QAbstractButton* toggle)
{
    auto* controls = toggle ? dynamic_cast<VEZIContainerView*>(toggle->parentWidget()) : nullptr;
    if (!controls) {
        TSTimelineAssert("superview is a VEZIContainerView", __FILE__, __LINE__);
        return;
    }
    VEZIProject* proj = project();
    int32_t cls = 0;
    const DVDOID stream = streamForControls(controls, &cls);
    if (!proj || !isValidOID(stream))
        return;
    DVDStreamInterface streams(*proj);
    const bool locked = toggle->isChecked();
    if (streams.isStreamLocked(stream) != locked)
        streams.setStreamLocked(stream, locked);
    if (QWidget* language = controls->viewWithTag(kTimelineLanguagePopupBoundTag))
        language->setEnabled(!locked);
    const unsigned row = unsigned(std::max(0, controls->tag()));
    VEZIStreamView* view = controls == m_PrimaryVideoControlsMatrix ? m_VideoStreamView
                           : cls == eDVDVideoStream_CLASSID         ? videoRow(row)
                           : cls == eDVDAudioStream_CLASSID         ? audioRow(row)
                                                                    : subtitleRow(row);
    if (view)
        view->update();
}

void VEZIProjectTimelineEditorModule::_setupLanguageForStream(int32_t cls, unsigned index)
{
    VEZIProject* proj = project();
    VEZIContainerView* controls = controlsForStream(cls, index);
    if (!proj || !controls || !isValidOID(m_TrackOID))
        return;
    const DVDOID stream = trackStreamID(cls, index);
    auto* button = dynamic_cast<VEZIStreamLanguageButton*>(controls->viewWithTag(kTimelineLanguagePopupBoundTag));
    if (!button)
        button = dynamic_cast<VEZIStreamLanguageButton*>(controls->viewWithTag(kTimelineLanguagePopupTag));
    if (!button || !isValidOID(stream))
        return;
    button->setTitle(languageTitleForCode(DVDStreamInterface(*proj).getStreamLanguage(stream)));
}

void VEZIProjectTimelineEditorModule::_setupLanguagePopupControls()
{
    VEZIProject* proj = project();
    for (int32_t cls : {eDVDAudioStream_CLASSID, eDVDSubtitleStream_CLASSID}) {
        for (unsigned i = 0; i < maxStreamsOfClass(cls); ++i) {
            VEZIContainerView* controls = controlsForStream(cls, i);
            if (!controls)
                continue;
            QWidget* control = controls->viewWithTag(kTimelineLanguagePopupBoundTag);
            if (!control)
                control = controls->viewWithTag(kTimelineLanguagePopupTag);
            auto* button = dynamic_cast<VEZIStreamLanguageButton*>(control);
            if (!button)
                continue;
            const DVDOID stream = trackStreamID(cls, i);
            if (isValidOID(stream)) {
                timelineEditorSetTag(button, kTimelineLanguagePopupBoundTag);
                button->setParentID(stream, 91, proj);
                _setupLanguageForStream(cls, i);
            } else {
                button->setParentID(0, 91, nullptr);
                button->setTitle(QString());
            }
        }
    }
}

void VEZIProjectTimelineEditorModule::handleLanguageChanged(const Platform::Notification& note)
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID))
        return;
    const QList<DVDOID> items =
        VEZIProjectItem::oidsFromPropertyListRepresentation(note.userInfo.value(VEZISelectionArrayKey), *proj);
    if (items.size() != 1)
        return;
    DVDTrackInterface tracks(*proj);
    const DVDOID stream = items.first();
    const int32_t cls = tracks.getClassID(stream);
    if (cls != eDVDAudioStream_CLASSID && cls != eDVDSubtitleStream_CLASSID)
        return;
    for (unsigned i = 0; i < maxStreamsOfClass(cls); ++i)
        if (trackStreamID(cls, i) == stream)
            _setupLanguageForStream(cls, i);
}

// ---- Track pop-up ----

void VEZIProjectTimelineEditorModule::updateTrackSelectorItems()
{
    VEZIProject* proj = project();
    const QSignalBlocker block(m_TrackSelectorPopup);
    m_TrackSelectorPopup->clear();
    if (!proj)
        return;
    DVDTrackInterface tracks(*proj);
    const uint32_t count = tracks.getNumDiskTracks();
    for (uint32_t i = 0; i < count; ++i) {
        const DVDOID track = tracks.getDiskTrackID(i);
        if (!isValidOID(track))
            continue;
        m_TrackSelectorPopup->addItem(tracks.getPropertyName(track), QVariant::fromValue<qulonglong>(track));
        if (track == m_TrackOID)
            m_TrackSelectorPopup->setCurrentIndex(m_TrackSelectorPopup->count() - 1);
    }
}

bool VEZIProjectTimelineEditorModule::changeTrack(int index)
{
    VEZIProject* proj = project();
    if (!proj || index < 0 || index >= m_TrackSelectorPopup->count())
        return false;
    const DVDOID track = m_TrackSelectorPopup->itemData(index).toULongLong();
    if (!isValidOID(track) || track == m_TrackOID)
        return false;
    if (!MethodsFromInterfaceLayer(*proj).isValid(track)) {
        VEZIMissingAssetsAlert::runAlertForProject(*proj, track);
        if (!MethodsFromInterfaceLayer(*proj).isValid(track)) {
            updateTrackSelectorItems();
            return false;
        }
    }
    VEZIProjectDocument* document = projectDocument();
    if (!document) {
        TSTimelineAssert("projectDocument != nil", __FILE__, __LINE__);
        return false;
    }
    document->postProjectNotificationName(
        VEZISelectionDidChangeNotification,
        {{VEZISelectionArrayKey, VEZIProjectItem::propertyListRepresentationFromOIDs({track}, *proj)}});
    return true;
}

// ---- Timecode fields ----

void VEZIProjectTimelineEditorModule::_updateTimecodeFieldFormats()
{
    VEZIProject* proj = project();
    m_TrackTCFormat = proj && isValidObject(m_TrackOID) ? DVDTrackInterface(*proj).getTrackTimeCodeFormat(m_TrackOID) : 1;
    for (DVDTimecodeTextField* f :
         {m_StartTimeCodeView, m_StopTimeCodeView, m_PlayCursorTimeCodeView, m_CursorTimeCodeView})
        f->setTimecodeFormat(m_TrackTCFormat);
}

void VEZIProjectTimelineEditorModule::_updateTimecodeFieldOffsets()
{
    const uint64_t offset = _trackOffsetSCR();
    for (DVDTimecodeTextField* f : {m_StartTimeCodeView, m_StopTimeCodeView, m_PlayCursorTimeCodeView})
        f->setOffsetSCR(offset);
}

void VEZIProjectTimelineEditorModule::updateTimeCodeFieldsForOID(DVDOID clip)
{
    VEZIProject* proj = project();
    const bool exists = proj && isValidOID(clip) && proj->getObjectByID(clip);
    if (exists) {
        DVDClipInterface clips(*proj);
        m_StartTimeCodeView->setFromSCR(clips.getClipStartTime(clip));
        m_StopTimeCodeView->setFromSCR(clips.getClipEndTime(clip));
    } else {
        m_StartTimeCodeView->setFromSCR(0);
        m_StopTimeCodeView->setFromSCR(0);
    }
    m_StartTimeCodeView->setEnabled(exists);
    m_StopTimeCodeView->setEnabled(exists);
}

void VEZIProjectTimelineEditorModule::_setLastSelectedClipOID(DVDOID clip)
{
    VEZIProject* proj = project();
    if (isValidOID(clip) && proj && proj->getObjectByID(clip) &&
        MethodsFromInterfaceLayer(*proj).getParentIDOfType(clip, {eDVDTrack_CLASSID}) != m_TrackOID)
        return;
    m_LastSelectedClipOID = clip;
    updateTimeCodeFieldsForOID(clip);
}

void VEZIProjectTimelineEditorModule::updateCursorTimeCodeViewWithDVDTime(uint64_t time)
{
    if (isValidOID(m_TrackOID))
        time = VEZITimeBaseHelper::floorDVDTimeToFrameBoundary(time, m_TrackTCFormat);
    m_CursorTimeCodeView->setFromSCR(time);
}

void VEZIProjectTimelineEditorModule::updatePlayCursorTimeCodeViewWithDVDTime(uint64_t time)
{
    m_PlayCursorTimeCodeView->setFromSCR(time);
}

void VEZIProjectTimelineEditorModule::controlTextDidEndEditing(DVDTimecodeTextField* field)
{
    VEZIProject* proj = project();
    const DVDOID clip = m_LastSelectedClipOID;
    if (!proj || !isValidOID(clip) || !proj->getObjectByID(clip)) {
        _setLastSelectedClipOID(0);
        return;
    }
    DVDClipInterface clips(*proj);
    if (!timelineEditorIsClipClass(clips.getClassID(clip))) {
        TSTimelineAssert("the last selected object is a clip", __FILE__, __LINE__);
        return;
    }
    if (field != m_StartTimeCodeView && field != m_StopTimeCodeView)
        return;
    const DVDOID stream = clips.getParentID(clips.getParentID(clip));
    DVDStreamInterface streams(*proj);
    if (streams.getStreamClipIndex(stream, clip) == -1)
        return;
    const uint64_t time = field->scrTime();
    if (field == m_StartTimeCodeView) {
        if (time != clips.getClipStartTime(clip))
            clips.moveClip(clip, time);
    } else if (time != clips.getClipEndTime(clip)) {
        clips.trimClipEnd(clip, clips.validate_resizeEnd(clip, time));
    }
    updateTimeCodeFieldsForOID(clip);
}

// ---- What the rows and the model tell ----

void VEZIProjectTimelineEditorModule::handleSelectionChanged(const Platform::Notification& note)
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID))
        return;
    const QList<DVDOID> items =
        VEZIProjectItem::oidsFromPropertyListRepresentation(note.userInfo.value(VEZISelectionArrayKey), *proj);
    if (items.size() != 1 || !isValidOID(items.first()))
        return;
    MethodsFromInterfaceLayer ui(*proj);
    const DVDOID oid = items.first();
    const int32_t cls = ui.getClassID(oid);
    if (timelineEditorIsClipClass(cls)) {
        if (ui.getParentIDOfType(oid, {eDVDTrack_CLASSID}) != m_TrackOID)
            return;
        m_clipObservers.clear();
        _setLastSelectedClipOID(oid);
        ui.addDVDObserver(
            m_clipObservers,
            [this](const Platform::Notification& n) {
                const auto property =
                    std::dynamic_pointer_cast<DVDProperty>(DVDMessageHelper::getPropertyInNotification(n));
                if (!property)
                    return;
                const QString name = property->getPersistenceNameNS();
                if (name == QLatin1String("Duration") || name == QLatin1String("ClipPosition") ||
                    name == QLatin1String("ClipLength") || name == QLatin1String("ClipOffset"))
                    updateTimeCodeFieldsForOID(m_LastSelectedClipOID);
            },
            kTimelineEditorPropertyChanged, oid);
        m_StartTimeCodeView->setEnabled(true);
        m_StopTimeCodeView->setEnabled(true);
    } else if (oid == m_TrackOID) {
        m_clipObservers.clear();
        _setLastSelectedClipOID(0);
        updateTrackSelectorItems();
    } else if ((cls == eDVDVideoStream_CLASSID || cls == eDVDAudioStream_CLASSID || cls == eDVDSubtitleStream_CLASSID) &&
               ui.getParentIDOfType(oid, {eDVDTrack_CLASSID}) == m_TrackOID) {
        _setupSelectionForStreamOID(oid, cls);
    }
}

void VEZIProjectTimelineEditorModule::handleCursorChanged(const Platform::Notification& note)
{
    if (note.userInfo.contains(kDVDCursorLocationChangedKey))
        updateCursorTimeCodeViewWithDVDTime(note.userInfo.value(kDVDCursorLocationChangedKey).toULongLong() +
                                            _trackOffsetSCR());
    if (note.userInfo.contains(kDVDPreviewUpdateNeededKey))
        updateViewerWithDVDTime(qint64(note.userInfo.value(kDVDPreviewUpdateNeededKey).toULongLong()));
}

void VEZIProjectTimelineEditorModule::handleMarkerChanged(const Platform::Notification& note)
{
    const float x = note.userInfo.value(kDVDMarkerLocationChangedKey).toFloat();
    for (VEZISubViewContainer* column : {_videoStreamColumn, _audioStreamColumn, _subtitleStreamColumn})
        for (unsigned i = 0; i < column->numberOfStreams(); ++i)
            if (auto* row = dynamic_cast<VEZIStreamView*>(column->rowAtIndex(i)))
                row->invalidateMarkerLineLocation(x);
}

// A subtitle typed in place over the viewer and ended with Enter hands the keyboard back to the track's
// primary row, so the arrow and editing keys act on the track again.
void VEZIProjectTimelineEditorModule::handleSubtitleDidEndEditing()
{
    if (m_VideoStreamView && m_VideoStreamView->isVisible() && QApplication::focusWidget() != m_VideoStreamView)
        m_VideoStreamView->setFocus(Qt::OtherFocusReason);
}

void VEZIProjectTimelineEditorModule::handleResizedClip(const Platform::Notification& note, bool start)
{
    if (!note.userInfo.contains(kNewDVDTimeKey))
        return;
    (start ? m_StartTimeCodeView : m_StopTimeCodeView)->setFromSCR(note.userInfo.value(kNewDVDTimeKey).toULongLong());
}

void VEZIProjectTimelineEditorModule::invalidatePreviewVirtualAssetsForOID(DVDOID stream)
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(stream))
        return;
    const int32_t cls = MethodsFromInterfaceLayer(*proj).getClassID(stream);
    const int bit = cls == eDVDVideoStream_CLASSID ? 22 : cls == eDVDAudioStream_CLASSID ? 23 : cls == eDVDSubtitleStream_CLASSID ? 24 : -1;
    if (bit < 0)
        return;
    if (VEZIPreviewViewer* viewer = currentPreviewModule()) {
        viewer->streamChanged(stream);
        m_StreamProjectItemAssetsNeedsUpdate &= ~(uint64_t(1) << bit);
        if (isPreviewModuleVisible())
            updateViewerWithDVDTime(currentTime());
    } else {
        m_StreamProjectItemAssetsNeedsUpdate |= uint64_t(1) << bit;
    }
}

void VEZIProjectTimelineEditorModule::previewViewWillStartPlaying(VEZIPreviewView* view)
{
    VEZIProject* proj = project();
    VEZIPreviewViewer* viewer = currentPreviewModule();
    if (!view || !viewer || !proj || !m_StreamProjectItemAssetsNeedsUpdate || !isViewLoaded() || !this->view()->isVisible())
        return;
    DVDTrackInterface tracks(*proj);
    if (tracks.getTrackSelectedVideoStreamIndex(m_TrackOID) == -1)
        return;
    const struct {
        int bit;
        int32_t index;
        DVDOID (DVDTrackInterface::*stream)(DVDOID, uint32_t) const;
    } kinds[] = {{22, tracks.getTrackSelectedVideoStreamIndex(m_TrackOID), &DVDTrackInterface::getTrackVideoStreamID},
                 {23, tracks.getTrackSelectedAudioStreamIndex(m_TrackOID), &DVDTrackInterface::getTrackAudioStreamID},
                 {24, tracks.getTrackSelectedSubtitleStreamIndex(m_TrackOID), &DVDTrackInterface::getTrackSubtitleStreamID}};
    for (const auto& kind : kinds)
        if ((m_StreamProjectItemAssetsNeedsUpdate & (uint64_t(1) << kind.bit)) && kind.index >= 0)
            if (const DVDOID stream = (tracks.*kind.stream)(m_TrackOID, uint32_t(kind.index)); isValidOID(stream))
                viewer->streamChanged(stream);
    m_StreamProjectItemAssetsNeedsUpdate = 0;
}

void VEZIProjectTimelineEditorModule::windowDidChangeFirstResponder(const Platform::Notification& note)
{
    // The keyboard came to the track's video row: the viewer shows the track at the play cursor.
    // Playback (the viewer's own, or this track's) is left alone.
    VEZIProject* proj = project();
    if (!proj || !m_VideoStreamView || !isActive() || note.object != m_VideoStreamView->window() ||
        m_VideoStreamView->window()->focusWidget() != m_VideoStreamView || isPlaying())
        return;
    if (isValidOID(m_TrackOID) && DVDTrackInterface(*proj).getPrimaryStreamLength(m_TrackOID) > 0 &&
        isPreviewModuleVisible())
        updateViewerWithDVDTime(currentTime());
}

void VEZIProjectTimelineEditorModule::handlePropertyChanges(const Platform::Notification& note)
{
    VEZIProject* proj = project();
    const auto property = std::dynamic_pointer_cast<DVDProperty>(DVDMessageHelper::getPropertyInNotification(note));
    if (!proj || !property)
        return;
    const QString name = property->getPersistenceNameNS();
    if (name == QLatin1String("Duration")) {
        sizeToFit();
        _updateZoomEnabled();
        if (proj->getObjectByID(m_LastSelectedClipOID))
            updateTimeCodeFieldsForOID(m_LastSelectedClipOID);
        else
            _setLastSelectedClipOID(0);
    } else if (name == QLatin1String("Name")) {
        const int index = m_TrackSelectorPopup->findData(QVariant::fromValue<qulonglong>(m_TrackOID));
        if (index >= 0)
            m_TrackSelectorPopup->setItemText(index, MethodsFromInterfaceLayer(*proj).getPropertyName(m_TrackOID));
    } else if (name == QLatin1String("StreamOffset")) {
        if (m_Ruler && isTapeTimeScale())
            m_Ruler->updateOriginOffset();
    } else if (name == QLatin1String("Resolution")) {
        _updateTimecodeFieldFormats();
    }
}
