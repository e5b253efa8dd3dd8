// The slideshow editor's timing: slide durations typed in seconds, the pause after a slide, how
// the slides and the overall audio go together (fit the slides to the audio, loop the audio, keep
// the slides' durations; without overall audio the slides may carry their own), and the overall
// audio file the well holds. The model lays the slides and the audio out; the editor chooses the
// mode, passes durations in DVD time and keeps its controls in step.
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "SlideShow/DVDSlide.h"
#include "Timeline/VEZITimeBaseHelper.h"
#include "VEZIShellPanels.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

constexpr int32_t kSlideShowTimingFitToAudio = 2;
constexpr int32_t kSlideShowTimingClipPerSlide = 3;
constexpr int32_t kSlideShowTimingLoop = 1;

QString slideShowTimingText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(), QStringLiteral("SlideShowUndo"));
}

// The seconds at the start of the duration box's text ("3.5 seconds", "3"); 0 when there are none.
float slideShowTimingSecondsOfText(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([0-9]*[.,]?[0-9]+)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    QString digits = match.captured(1);
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
    return digits.toFloat();
}

// Deletes the audio stream's clips from the last down to index first (the fabricated loop clips
// follow the real ones).
void slideShowTimingDeleteClipsFrom(VEZIProject& project, DVDOID stream, uint32_t first)
{
    if (stream == 0 || stream == ~DVDOID(0))
        return;
    DVDStreamInterface streams(project);
    for (uint32_t i = streams.getNumStreamClips(stream); i > first; --i)
        streams.deleteStreamClipAtIndex(stream, i - 1);
}

} // namespace

void VEZIProjectSlideShowEditorModule::buildTimingControls(QWidget* bottom, QHBoxLayout* bottomRow)
{
    // Two lines beside the well: the selected slides' duration and pause; how slides and audio go together.
    auto* parent = new QWidget(bottom);
    auto* lines = new QVBoxLayout(parent);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto* row = new QHBoxLayout;
    auto* modes = new QHBoxLayout;
    lines->addLayout(row);
    lines->addLayout(modes);
    bottomRow->addWidget(parent);
    m_SlideDurationLabel = new QLabel(QObject::tr("Duration:"), parent);
    row->addWidget(m_SlideDurationLabel);
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("SlideDuration"));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is the value: no completion to a listed duration.
    box->setCompleter(nullptr);
    box->setMinimumWidth(110);
    for (float seconds : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 7.0f, 10.0f})
        box->addItem(slideDurationText(seconds), seconds);
    box->setCurrentIndex(-1);
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, [this] { durationBoxDidEndEditing(); });
    QObject::connect(box, qOverload<int>(&QComboBox::activated), box, [this, box](int index) {
        // A chosen item's value goes to the selection at once.
        m_SlideDurationSeconds = box->itemData(index).toFloat();
        box->setEditText(slideDurationText(m_SlideDurationSeconds));
        setSlideDuration();
    });
    m_SlideDurationComboBox = box;
    row->addWidget(box);

    auto* pause = new QCheckBox(QObject::tr("Pause after slide"), parent);
    pause->setObjectName(QStringLiteral("SlidePause"));
    QObject::connect(pause, &QCheckBox::clicked, pause, [this, pause] { setManualAdvance(pause); });
    m_DefaultPauseSwitchButton = pause;
    row->addWidget(pause);
    row->addStretch(1);

    auto* fit = new QRadioButton(QObject::tr("Fit slides to audio"), parent);
    auto* keep = new QRadioButton(QObject::tr("Keep slide durations"), parent);
    m_SlideShowDurationOptionsRadioButtons = new QButtonGroup(parent);
    m_SlideShowDurationOptionsRadioButtons->addButton(fit, 0);
    m_SlideShowDurationOptionsRadioButtons->addButton(keep, 1);
    QObject::connect(m_SlideShowDurationOptionsRadioButtons, &QButtonGroup::idClicked, parent, [this](int id) {
        setSlideShowDurationOption(id == 1 ? 0 : kSlideShowTimingFitToAudio);
    });
    modes->addWidget(fit);
    modes->addWidget(keep);
    m_SlideShowLoopAudioCheckbox = new QCheckBox(QObject::tr("Loop audio"), parent);
    QObject::connect(m_SlideShowLoopAudioCheckbox, &QCheckBox::clicked, parent,
                     [this](bool on) { setSlideShowLoopAudio(on); });
    modes->addWidget(m_SlideShowLoopAudioCheckbox);
    modes->addStretch(1);
}

void VEZIProjectSlideShowEditorModule::buildSettingsPopup(QWidget* parent, QHBoxLayout* row)
{
    // The settings pop-up: the selected slides' pause and the duration options, checked as they stand.
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("SlideShowSettings"));
    button->setText(QStringLiteral("\u2699"));
    button->setToolTip(QObject::tr("Slideshow settings"));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    QAction* pause = menu->addAction(QObject::tr("Pause After Slide"));
    pause->setObjectName(QStringLiteral("setManualAdvance:"));
    pause->setCheckable(true);
    QObject::connect(pause, &QAction::triggered, menu, [this, pause] { setManualAdvance(pause); });
    menu->addSeparator();
    const std::pair<int, const char*> options[] = {
        {101, "Fit Slides to Audio"}, {103, "Loop Audio"}, {102, "Keep Slide Durations"}};
    for (const auto& [tag, title] : options) {
        QAction* item = menu->addAction(QObject::tr(title));
        item->setObjectName(QStringLiteral("setSlideShowDurationOptions:"));
        item->setProperty("tag", tag);
        item->setCheckable(true);
        QObject::connect(item, &QAction::triggered, menu, [this, item] { setSlideShowDurationOptions(item); });
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        for (QAction* item : menu->actions())
            if (!item->isSeparator())
                item->setEnabled(validateLocalUserInterfaceItem(item));
    });
    button->setMenu(menu);
    m_SettingsPopup = button;
    m_SettingsMenu = menu;
    row->addWidget(button);
}

std::optional<bool> VEZIProjectSlideShowEditorModule::validateTimingItem(QAction* item)
{
    const QString action = NorvActionName(item);
    if (action == QLatin1String("setManualAdvance:")) {
        const int selected = m_TableView ? int(m_TableView->selectedRows().size()) : 0;
        if (item->parent() == m_SettingsMenu) {
            // A mixed selection shows unchecked: choosing the item then pauses them all.
            item->setChecked(selected > 0 && numberOfSelectedRowsPaused() == selected);
        }
        return selected > 0;
    }
    if (action != QLatin1String("setSlideShowDurationOptions:"))
        return std::nullopt;
    if (!m_Project || !isValidOID(m_StreamID) || !isValidOID(m_TrackOID))
        return false;
    DVDSlideshowInterface slideshows(*m_Project);
    const int32_t mode = slideshows.getSlideShowAudioMode(m_TrackOID);
    const int tag = item->property("tag").toInt();
    if (mode == 0)
        item->setChecked(tag == 102);
    else if (mode == kSlideShowTimingLoop)
        item->setChecked(tag == 103);
    else if (mode == kSlideShowTimingFitToAudio)
        item->setChecked(tag == 101);
    return isValidOID(slideshows.getSlideShowOverallAudioAssetInTrack(m_TrackOID)) && mode != 3;
}

void VEZIProjectSlideShowEditorModule::setSlideShowDurationOptions(QAction* item)
{
    const int tag = item ? item->property("tag").toInt() : 0;
    setSlideShowDurationOption(tag == 101 ? kSlideShowTimingFitToAudio : tag == 103 ? kSlideShowTimingLoop : 0);
}

// ---- Durations ----

uint64_t VEZIProjectSlideShowEditorModule::calculateSCRForSlideDuration(float seconds) const
{
    if (!m_Project || !(seconds > 0))
        return 0;
    // Single precision, as the durations were always reckoned; the snapping absorbs its error.
    const float product = float(DVDDiskInterface(*m_Project).getDVDTimePerSecond()) * seconds;
    return VEZITimeBaseHelper::gridDVDTimeToFrameBoundary(uint64_t(product), timecodeFormat());
}

float VEZIProjectSlideShowEditorModule::calculateSlideDurationFromSCR(uint64_t time) const
{
    if (!m_Project)
        return 0;
    return float(time) / float(DVDDiskInterface(*m_Project).getDVDTimePerSecond());
}

QString VEZIProjectSlideShowEditorModule::slideDurationText(float seconds)
{
    const QString unit = slideShowTimingText(seconds == 1.0f ? QStringLiteral("SecString") : QStringLiteral("SecsString"));
    return QString::asprintf("%.1f ", double(seconds)) + unit;
}

bool VEZIProjectSlideShowEditorModule::slideDurationIsApplicable() const
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return true;
    DVDSlideshowInterface slideshows(*m_Project);
    return !(isValidOID(slideshows.getSlideShowOverallAudioAssetInTrack(m_TrackOID)) &&
             slideshows.getSlideShowAudioMode(m_TrackOID) == kSlideShowTimingFitToAudio);
}

void VEZIProjectSlideShowEditorModule::updateSelectionDependentUIElements()
{
    if (!m_SlideDurationComboBox || !m_TableView)
        return;
    const QList<int> rows = m_TableView->selectedRows();
    const std::shared_ptr<DVDSlide> first = selectedSlide();
    const auto showPause = [&](bool enabled) {
        m_DefaultPauseSwitchButton->setEnabled(enabled);
        m_DefaultPauseSwitchButton->setChecked(enabled && first && first->getPause());
    };
    const auto setBox = [&](bool enabled, float seconds) {
        m_SlideDurationLabel->setEnabled(enabled);
        m_SlideDurationComboBox->setEnabled(enabled);
        m_SlideDurationSeconds = seconds;
        m_SlideDurationComboBox->setEditText(seconds > 0 ? slideDurationText(seconds) : QString());
    };
    if (!first || !m_Project) {
        showPause(false);
        setBox(false, 0);
        return;
    }
    if (!slideDurationIsApplicable()) {
        showPause(true);
        setBox(false, 0);
        return;
    }
    // Under a clip per slide only the slides without audio of their own take a duration.
    const bool perSlide = DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackOID) == kSlideShowTimingClipPerSlide;
    DVDTrackInterface tracks(*m_Project);
    bool enabled = !perSlide;
    bool common = true;
    const uint64_t duration = first->getDuration();
    for (int row : rows) {
        if (row < 0 || row >= numberOfRows())
            continue;
        const DVDSlide& slide = *m_ContentObjects[size_t(row)];
        if (!enabled && !tracks.hasAudioAssetAtSlideshowClip(m_TrackOID, slide.getClipID()))
            enabled = true;
        if (slide.getDuration() != duration)
            common = false;
        if (enabled && !common)
            break;
    }
    showPause(true);
    setBox(enabled, common ? calculateSlideDurationFromSCR(duration) : 0);
}

void VEZIProjectSlideShowEditorModule::durationBoxDidEndEditing()
{
    if (!m_SlideDurationComboBox)
        return;
    const QString text = m_SlideDurationComboBox->currentText();
    if (text.trimmed().isEmpty())
        return;
    // The text shows one decimal; the value keeps what was typed. The box's own rendering of its
    // value (the end of editing is reported again once the text is rewritten) keeps the value.
    if (text != slideDurationText(m_SlideDurationSeconds))
        m_SlideDurationSeconds = slideShowTimingSecondsOfText(text);
    m_SlideDurationComboBox->setEditText(slideDurationText(m_SlideDurationSeconds));
    setSlideDuration();
    updateSelectionDependentUIElements();
}

void VEZIProjectSlideShowEditorModule::setSlideDuration()
{
    if (!m_Project || !m_TableView || m_TableView->selectedRows().isEmpty() || !m_SlideDurationComboBox)
        return;
    const float seconds = m_SlideDurationSeconds;
    if (!(seconds > 0))
        return;
    DVDNotificationInterface(*m_Project).sendComplexChangeNotification();
    applySlideDurationToSelection(seconds);
}

void VEZIProjectSlideShowEditorModule::applySlideDurationToSelection(float seconds)
{
    if (!m_Project || !m_TableView)
        return;
    const QList<int> rows = m_TableView->selectedRows();
    const uint64_t duration = calculateSCRForSlideDuration(seconds);
    if (rows.isEmpty() || duration == 0)
        return;
    // Typing the duration the slides already have is no edit.
    const bool changes = std::any_of(rows.begin(), rows.end(), [&](int row) {
        return row >= 0 && row < numberOfRows() && m_ContentObjects[size_t(row)]->getDuration() != duration;
    });
    if (!changes)
        return;
    QList<uint32_t> indexes;
    for (int row : rows)
        if (row >= 0)
            indexes << uint32_t(row);
    std::sort(indexes.begin(), indexes.end());
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowTimingText(QStringLiteral("DefaultDuration"))) : 0;
    const bool applied = DVDSlideshowInterface(*m_Project).applySlideDurations(duration, indexes, m_StreamID, m_TrackOID);
    if (undo)
        undo->closeUndoFrame(frame);
    if (!applied)
        VEZIShellPanels::shared().beep();
}

void VEZIProjectSlideShowEditorModule::setAllSlidesToDefaultDuration()
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return;
    const float seconds = float(VEZIUserPreferences().getSlideLength());
    const uint64_t duration = calculateSCRForSlideDuration(seconds);
    if (duration == 0)
        return;
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowTimingText(QStringLiteral("DefaultDuration"))) : 0;
    DVDSlideshowInterface(*m_Project).setAllSlidesToDuration(duration, m_StreamID, m_TrackOID);
    if (undo)
        undo->closeUndoFrame(frame);
    m_SlideDurationSeconds = seconds;
    if (m_SlideDurationComboBox)
        m_SlideDurationComboBox->setEditText(slideDurationText(seconds));
}

// ---- Pause ----

void VEZIProjectSlideShowEditorModule::setManualAdvance(QObject* sender)
{
    if (!m_Project || !m_TableView)
        return;
    const QList<int> rows = m_TableView->selectedRows();
    if (rows.isEmpty())
        return;
    bool pause = false;
    if (qobject_cast<QAction*>(sender))
        pause = numberOfSelectedRowsPaused() < rows.size(); // the item shows off or mixed: pause them all
    else if (auto* button = qobject_cast<QAbstractButton*>(sender))
        pause = button->isChecked();
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowTimingText(QStringLiteral("SlidePause"))) : 0;
    DVDNotificationInterface(*m_Project).sendComplexChangeNotification();
    for (int row : rows)
        if (row >= 0 && row < numberOfRows() && m_ContentObjects[size_t(row)]->getPause() != pause)
            m_ContentObjects[size_t(row)]->setPause(pause);
    if (undo)
        undo->closeUndoFrame(frame);
    refreshTableView();
}

int VEZIProjectSlideShowEditorModule::numberOfSelectedRowsPaused() const
{
    if (!m_TableView)
        return 0;
    int paused = 0;
    for (int row : m_TableView->selectedRows())
        if (row >= 0 && row < numberOfRows() && m_ContentObjects[size_t(row)]->getPause())
            ++paused;
    return paused;
}

// ---- Duration options and the audio mode ----

void VEZIProjectSlideShowEditorModule::setDurationOptionsFromSlideShowAudioMode()
{
    if (!m_SlideShowDurationOptionsRadioButtons)
        return;
    const int32_t mode =
        m_Project && isValidOID(m_TrackOID) ? DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackOID) : 0;
    QAbstractButton* fit = m_SlideShowDurationOptionsRadioButtons->button(0);
    QAbstractButton* keep = m_SlideShowDurationOptionsRadioButtons->button(1);
    switch (mode) {
    case kSlideShowTimingFitToAudio:
        m_LastSlideShowDurationOption = kSlideShowTimingFitToAudio;
        fit->setChecked(true);
        fit->setEnabled(true), keep->setEnabled(true);
        m_SlideShowLoopAudioCheckbox->setEnabled(false);
        break;
    case kSlideShowTimingClipPerSlide:
        keep->setChecked(true);
        fit->setEnabled(false), keep->setEnabled(false);
        m_SlideShowLoopAudioCheckbox->setEnabled(false);
        break;
    default:
        m_LastSlideShowDurationOption = mode == kSlideShowTimingLoop ? kSlideShowTimingLoop : 0;
        keep->setChecked(true);
        fit->setEnabled(true), keep->setEnabled(true);
        m_SlideShowLoopAudioCheckbox->setChecked(mode == kSlideShowTimingLoop);
        m_SlideShowLoopAudioCheckbox->setEnabled(true);
        break;
    }
    updateSelectionDependentUIElements();
}

void VEZIProjectSlideShowEditorModule::setSlideShowDurationOption(int32_t option)
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return;
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowTimingText(QStringLiteral("OverallAudioMode"))) : 0;
    DVDNotificationInterface(*m_Project).sendComplexChangeNotification();
    if (option == kSlideShowTimingFitToAudio &&
        DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackOID) == kSlideShowTimingLoop)
        slideShowTimingDeleteClipsFrom(*m_Project, m_AudioStreamID,
                                       DVDTrackInterface(*m_Project).numSlideshowAudioClips(m_TrackOID));
    setSlideShowAudioModeFromDurationOptions(option);
    if (undo)
        undo->closeUndoFrame(frame);
    setDurationOptionsFromSlideShowAudioMode();
}

void VEZIProjectSlideShowEditorModule::setSlideShowLoopAudio(bool loop)
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return;
    const int32_t mode = DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackOID);
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowTimingText(QStringLiteral("OverallAudioMode"))) : 0;
    DVDNotificationInterface(*m_Project).sendComplexChangeNotification();
    // The loop's clips are the model's copies after the real ones: only those go.
    if (!loop && mode == kSlideShowTimingLoop)
        slideShowTimingDeleteClipsFrom(*m_Project, m_AudioStreamID,
                                       DVDTrackInterface(*m_Project).numSlideshowAudioClips(m_TrackOID));
    setSlideShowAudioModeFromDurationOptions(loop ? kSlideShowTimingLoop : 0);
    if (undo)
        undo->closeUndoFrame(frame);
    setDurationOptionsFromSlideShowAudioMode();
}

void VEZIProjectSlideShowEditorModule::setSlideShowAudioModeFromDurationOptions(int32_t option)
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return;
    DVDSlideshowInterface(*m_Project).setSlideShowAudioModeFromDurationOptions(m_TrackOID, option, m_StreamID);
}

void VEZIProjectSlideShowEditorModule::setSlideShowAudioModeFromDurationOptionsWithOverallAudioFile(const QString& path)
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return;
    DVDSlideshowInterface(*m_Project).setSlideShowAudioModeFromDurationOptions(m_TrackOID, m_LastSlideShowDurationOption,
                                                                               path, m_StreamID);
}

// ---- The overall audio file ----

DVDOID VEZIProjectSlideShowEditorModule::_makeSlideshowOverallAudioFromAsset(DVDOID asset)
{
    if (!m_Project || !isValidOID(m_TrackOID) || !isValidOID(asset))
        return 0;
    const DVDOID stream = DVDTrackInterface(*m_Project).getTrackAudioStreamID(m_TrackOID, 0);
    if (stream == 0 || stream == ~DVDOID(0))
        return 0;
    slideShowTimingDeleteClipsFrom(*m_Project, stream, 0);
    const DVDOID clip = DVDStreamInterface(*m_Project).newStreamClipAt(stream, asset, 0);
    if (!isValidOID(clip))
        return 0;
    MethodsFromInterfaceLayer ui(*m_Project);
    ui.setPropertyName(clip, ui.getPropertyName(asset));
    _performDelayedVirtualAssetUpdate();
    return clip;
}

void VEZIProjectSlideShowEditorModule::setBackgroundAudio(BackgroundWell* well)
{
    if (!m_Project || !well)
        return;
    const QString path = well->getFile();
    DVDNotificationInterface(*m_Project).sendComplexChangeNotification();
    DVDOID asset = 0;
    if (!path.isEmpty()) {
        DVDAssetFolderInterface folders(*m_Project);
        DVDOID first = 0, second = 0;
        folders.newAssetInMainFolder(path, &first, &second, 2);
        const auto isAudio = [&](DVDOID id) { return isValidOID(id) && folders.getClassID(id) == eDVDAudioAsset_CLASSID; };
        asset = isAudio(second) ? second : isAudio(first) ? first : 0;
    }
    if (!asset) {
        _removeOverallAudio();
        return;
    }
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowTimingText(QStringLiteral("AddOverallAudio"))) : 0;
    _makeSlideshowOverallAudioFromAsset(asset);
    setSlideShowAudioModeFromDurationOptionsWithOverallAudioFile(path);
    setOverallAudioUIElementsForPath(path);
    if (undo)
        undo->closeUndoFrame(frame);
}

// ---- Moving through the durations with Tab ----

void VEZIProjectSlideShowEditorModule::tableViewEditEndedWithTab(bool)
{
    _performDelayedDurationEditOnSelectedRow();
}

void VEZIProjectSlideShowEditorModule::_performDelayedDurationEditOnSelectedRow()
{
    // After the key event that ended the edit, which would otherwise take the new editor's focus.
    Platform::EndOfTurnQueue::instance().cancel(this, QStringLiteral("editSelectedRow:"));
    Platform::EndOfTurnQueue::instance().perform([this] { editSelectedRow(QStringLiteral("duration")); }, 0, this,
                                                 QStringLiteral("editSelectedRow:"));
}

void VEZIProjectSlideShowEditorModule::editSelectedRow(const QString& column)
{
    if (!m_TableView || column.isEmpty())
        return;
    const int row = m_TableView->selectedRow();
    const int c = m_TableView->columnWithIdentifier(column);
    if (row < 0 || c < 0)
        return;
    const QModelIndex index = m_TableView->model()->index(row, c);
    m_TableView->setFocus();
    // The selection stays: a typed duration goes to every selected slide.
    m_TableView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_TableView->edit(index);
}
