#include "InfoPanes/VEZIInfoPaneTransitionModules.h"
#include "InfoPanes/VEZIInfoPanePropertyNumbers.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DVDUtils/Thumbnails/QAVThumbnailExporters.h"
#include "CoreUtils/QAVThemes/QAVTransitionManager.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DVDUtils/Preview/QAVPreviewRenderer.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Utilities/VEZIColorWell.h"
#include "VEZIShellPanels.h"
#include "Viewer/VEZIPreviewView.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kTransitionPaneAssetProperty = 7;
constexpr int32_t kTransitionPaneAudioAssetProperty = 196;
constexpr int32_t kTransitionPaneModeProperty = 544;
constexpr int32_t kTransitionPaneDurationProperty = 536;
constexpr int32_t kTransitionPaneParametersProperty = 537;
constexpr int32_t kTransitionPaneMediaIDProperty = 540;
constexpr int32_t kTransitionPaneMediaColorProperty = 541;
constexpr int32_t kTransitionPaneMediaOffsetProperty = 542;
constexpr int32_t kTransitionPaneFirstAssetNProperty = 398;
constexpr int32_t kTransitionPaneLastAssetNProperty = 413;
constexpr uint64_t kTransitionPaneColorMedium = 0xFFFFFF06ull;
constexpr int32_t kTransitionPaneTrackClass = 3;
constexpr int32_t kTransitionPaneButtonClass = 7;
constexpr int32_t kTransitionPaneVideoStreamClass = 10;
constexpr int32_t kTransitionPaneMenuClass = 36;
constexpr int kTransitionPaneSliderSteps = 1000;
const QString kTransitionPaneView1 = QStringLiteral("VEZIInspectorTransitionParameterView1");
const QString kTransitionPaneViewVideo = QStringLiteral("VEZIInspectorTransitionParameterViewVideo");
const QString kTransitionPaneViewOff = QStringLiteral("VEZIInspectorTransitionParameterViewOff");

QString transitionPaneTextOf(const char* key, const char* table)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QString::fromLatin1(table));
}

QString transitionPaneText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("SlideshowProperties"));
}

int32_t transitionPaneProperty(const Platform::Notification& note)
{
    return DVDMessageHelper::getPropertyNameNrInNotification(note);
}

QLabel* transitionPaneImageView(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedSize(VEZIInspectorTransitionModule::kThumbnailWidth, VEZIInspectorTransitionModule::kThumbnailHeight);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: black;"));
    return label;
}

} // namespace

// ==== Common tab ====

VEZIInspectorTransitionModule::VEZIInspectorTransitionModule(int32_t subCategoryID) : _subCategoryID(subCategoryID)
{
    // The preview plays from the project: it goes before the project does.
    m_observers.add(DVDProjectWillCloseNotification, nullptr, [this](const Platform::Notification& note) {
        if (project() && note.object == static_cast<const DVDProject*>(project()))
            destroyPreviewView();
    });
}

VEZIInspectorTransitionModule::~VEZIInspectorTransitionModule()
{
    m_observers.clear();
    Platform::EndOfTurnQueue::instance().cancel(this);
    m_transitionObservation.clear();
    destroyPreviewView();
    // The parameter views' contents sit in the tab's box: they go with their views, first.
    m_parameterViews.clear();
}

void VEZIInspectorTransitionModule::destroyPreviewView()
{
    if (!m_preview)
        return;
    m_preview->stop();
    m_preview->setOID(0);
    delete m_preview.data();
}

VEZIPreviewView* VEZIInspectorTransitionModule::previewView() const
{
    return m_preview;
}

QString VEZIInspectorTransitionModule::getLabel() const
{
    return transitionPaneTextOf("Transition", "InfoPanes");
}

QWidget* VEZIInspectorTransitionModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorTransitionModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);
    auto* typeRow = new QFormLayout;
    _transitionTypePopUp = new QComboBox(view);
    _transitionTypePopUp->setObjectName(QStringLiteral("_transitionTypePopUp"));
    typeRow->addRow(transitionPaneText("TransitionTypeLabel"), _transitionTypePopUp);
    outer->addLayout(typeRow);
    _transitionParameterBox = new QGroupBox(view);
    _transitionParameterBox->setObjectName(QStringLiteral("_transitionParameterBox"));
    auto* boxLayout = new QVBoxLayout(_transitionParameterBox);
    boxLayout->setContentsMargins(2, 2, 2, 2);
    outer->addWidget(_transitionParameterBox);

    auto* pictures = new QHBoxLayout;
    _startMediaImageView = transitionPaneImageView(view, "_startMediaImageView");
    _previewImageView = transitionPaneImageView(view, "_previewImageView");
    _endMediaImageView = transitionPaneImageView(view, "_endMediaImageView");
    pictures->addWidget(_startMediaImageView);
    pictures->addWidget(_previewImageView);
    pictures->addWidget(_endMediaImageView);
    pictures->addStretch(1);
    outer->addLayout(pictures);
    _previewButton = new QPushButton(transitionPaneText("PreviewTransition"), view);
    _previewButton->setObjectName(QStringLiteral("_previewButton"));
    outer->addWidget(_previewButton, 0, Qt::AlignLeft);
    if (QWidget* extra = makeVariantControls(view))
        outer->addWidget(extra);
    outer->addStretch(1);

    QObject::connect(_transitionTypePopUp, &QComboBox::activated, view, [this](int index) {
        if (!m_refreshing)
            setTransitionType(index);
    });
    QObject::connect(_previewButton, &QAbstractButton::clicked, view, [this] { preview(); });
    view->resize(320, 560);
    return scrollingView(view);
}

void VEZIInspectorTransitionModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid() && project()) {
        setupTransitionTypePopUp();
        refreshAllControls();
    }
}

void VEZIInspectorTransitionModule::observeTransition()
{
    m_transitionObservation.clear();
    _transitionID = 0;
    if (!oid() || !project())
        return;
    const DVDOID transition = DVDTransitionInterface(*project()).getTransitionID(oid());
    _transitionID = isValidOID(transition) ? transition : 0;
    m_transitionObservation.observe(project(), this, eMESSAGE_PROPERTY_CHANGED, _transitionID,
                                    [this](const Platform::Notification& note) { handleTransitionChanged(note); });
}

void VEZIInspectorTransitionModule::setOID(DVDOID newOID)
{
    if (newOID == oid())
        return;
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    if (newOID && project()) {
        _previousMode = ~0ull;
        observeTransition();
        setupTransitionTypePopUp();
    } else {
        m_transitionObservation.clear();
        _transitionID = 0;
        destroyPreviewView();
    }
}

void VEZIInspectorTransitionModule::setupTransitionTypePopUp()
{
    if (!_transitionTypePopUp || !project())
        return;
    const int32_t number = typeChoiceListNumber();
    if (!number)
        return;
    _transitionCL = project()->getChoiceList(number);
    if (!_transitionCL)
        return;
    const bool was = std::exchange(m_refreshing, true);
    _transitionTypePopUp->clear();
    for (uint32_t i = 0; i < _transitionCL->getNumItems(); ++i) {
        if (_transitionCL->isSeparator(i)) {
            _transitionTypePopUp->insertSeparator(_transitionTypePopUp->count());
            continue;
        }
        _transitionTypePopUp->addItem(_transitionCL->getItemName(i), QVariant::fromValue(uint(i)));
    }
    m_refreshing = was;
}

int VEZIInspectorTransitionModule::popUpIndexOfListItem(uint32_t listIndex) const
{
    if (!_transitionTypePopUp || listIndex == DVDChoiceList::POS_NOTFOUND)
        return -1;
    return _transitionTypePopUp->findData(QVariant::fromValue(uint(listIndex)));
}

void VEZIInspectorTransitionModule::setTransitionType(int popUpIndex)
{
    if (!oid() || !project() || !_transitionID || !_transitionCL || popUpIndex < 0)
        return;
    const QVariant data = _transitionTypePopUp->itemData(popUpIndex);
    if (!data.isValid())
        return;
    const uint32_t listIndex = data.toUInt();
    const uint64_t value = _transitionCL->getItemValue(listIndex);
    const QString key = _transitionCL->getPName(listIndex);
    DVDTransitionInterface transitions(*project());
    VEZIInspectorUndoStep(project(), transitionPaneTextOf("ApplyTransition", "SlideShowUndo"), [&] {
        if (value == kModeSameAs) {
            transitions.setTransitionMode(_transitionID, kModeSameAs);
        } else if (value == kModeVideo) {
            transitions.setTransitionMode(_transitionID, kModeVideo);
        } else if (value == kModeOff || value == kModeNoTransition) {
            transitions.setTransitionMode(_transitionID, kModeOff);
        } else {
            const uint64_t actual = transitions.getActualTransitionMode(_transitionID);
            const bool useDefault = actual == kModeOff || actual == kModeVideo;
            // From the parent's transition: keep the duration that was shown.
            if (!useDefault && transitions.getTransitionMode(_transitionID) == kModeSameAs)
                transitions.setTransitionDuration(_transitionID, transitions.getActualTransitionDuration(_transitionID));
            _disableTypeRefresh = true;
            transitions.setTransitionMode(_transitionID, kModeTyped);
            transitions.setTransitionTypeKey(_transitionID, key, useDefault);
        }
    });
    _disableTypeRefresh = false;
    refreshTransitionType();
    refreshImageViews();
}

void VEZIInspectorTransitionModule::showParameterView(const QString& className, const QVariantMap& params)
{
    if (_parameterView && _parameterView->view())
        _parameterView->view()->hide();
    _parameterView = nullptr;
    if (className.isEmpty() || !VEZIInspectorTransitionParameterBaseView::isRegisteredClass(className))
        return;
    auto found = m_parameterViews.find(className);
    if (found == m_parameterViews.end())
        found = m_parameterViews.emplace(className, VEZIInspectorTransitionParameterBaseView::makeView(className, project())).first;
    VEZIInspectorTransitionParameterBaseView* view = found->second.get();
    if (!view)
        return;
    view->setProject(project());
    view->setInfoDictionary(params);
    _parameterView = view;
    if (view->view() && _transitionParameterBox) {
        if (view->view()->parentWidget() != _transitionParameterBox)
            _transitionParameterBox->layout()->addWidget(view->view());
        view->view()->show();
    }
    view->setDelegate(this);
    view->setTransitionID(_transitionID);
    view->setInfoDictionary(params);
    if (view->view() && view->view()->parentWidget() != _transitionParameterBox && _transitionParameterBox)
        _transitionParameterBox->layout()->addWidget(view->view());
    if (view->view())
        view->view()->show();
    view->refreshParameterSettings();
    view->refreshDuration();
}

void VEZIInspectorTransitionModule::refreshTransitionType()
{
    _disableTypeRefresh = false;
    if (!oid() || !project() || !_transitionTypePopUp)
        return;
    DVDTransitionInterface transitions(*project());
    const uint64_t mode = _transitionID ? transitions.getTransitionMode(_transitionID) : kModeOff;
    const QVariantMap params = _transitionID ? transitions.getActualTransitionParameters(_transitionID) : QVariantMap();
    QString viewClass = params.value(QStringLiteral("ClassName")).toString();
    if (!VEZIInspectorTransitionParameterBaseView::isRegisteredClass(viewClass))
        viewClass.clear();
    int index = 0;
    bool enable = false;
    const auto listIndex = [&](uint64_t value) { return _transitionCL ? popUpIndexOfListItem(_transitionCL->findValue(value)) : -1; };
    if (mode == kModeSameAs) {
        index = listIndex(kModeSameAs);
        const uint64_t actual = transitions.getActualTransitionMode(_transitionID);
        if (actual == kModeOff)
            viewClass = kTransitionPaneViewOff;
        else if (actual == kModeVideo)
            viewClass = kTransitionPaneViewVideo;
    } else if (mode == kModeVideo) {
        index = listIndex(kModeVideo);
        viewClass = kTransitionPaneViewVideo;
        enable = true;
    } else if (mode == kModeTyped) {
        index = -1;
        const QString type = params.value(QStringLiteral("InternalName")).toString();
        for (uint32_t i = 0; _transitionCL && i < _transitionCL->getNumItems(); ++i)
            if (!_transitionCL->isSeparator(i) && _transitionCL->getPName(i) == type)
                index = popUpIndexOfListItem(i);
        enable = true;
    } else if (mode == kModeOff) {
        index = listIndex(kModeOff);
        if (index < 0)
            index = listIndex(kModeNoTransition);
        viewClass = kTransitionPaneViewOff;
    }
    const bool was = std::exchange(m_refreshing, true);
    _transitionTypePopUp->setCurrentIndex(index);
    m_refreshing = was;
    showParameterView(viewClass, params);
    enableTransitionControls(enable);
    if (mode != _previousMode) {
        _previousMode = mode;
        configurePreview();
    }
}

void VEZIInspectorTransitionModule::refreshTransitionMode()
{
    _needsRefreshUpdate = false;
    if (!oid() || !project() || !_transitionID)
        return;
    DVDTransitionInterface transitions(*project());
    const uint64_t mode = transitions.getTransitionMode(_transitionID);
    if (mode != kModeOff && mode != kModeSameAs) {
        enableTransitionControls(true);
    } else {
        enableTransitionControls(false);
        configurePreview();
    }
    if (_previewButton)
        _previewButton->setEnabled(transitions.isActualTransitionActive(_transitionID));
}

void VEZIInspectorTransitionModule::performDelayedRefresh()
{
    if (_needsRefreshUpdate)
        return;
    _needsRefreshUpdate = true;
    Platform::EndOfTurnQueue::instance().perform([this] { refreshTransitionMode(); }, 100, this, QStringLiteral("mode"));
}

void VEZIInspectorTransitionModule::refreshDurationControls()
{
    if (oid() && project() && _parameterView)
        _parameterView->refreshDuration();
}

void VEZIInspectorTransitionModule::enableTransitionControls(bool enable)
{
    if (_parameterView)
        _parameterView->setControlsEnabled(enable);
}

void VEZIInspectorTransitionModule::setParameterSetting(const QVariantMap& info)
{
    if (!_transitionID || !project() || info.isEmpty())
        return;
    VEZIInspectorUndoStep(project(), transitionPaneText("TransitionChangeUndo"),
                          [&] { DVDTransitionInterface(*project()).setTransitionParameters(_transitionID, info); });
}

void VEZIInspectorTransitionModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    refreshTransitionType();
    if (_parameterView) {
        _parameterView->refreshDuration();
        _parameterView->refreshParameterSettings();
    }
    refreshImageViews();
    refreshTransitionMode();
}

void VEZIInspectorTransitionModule::refreshImageViews()
{
    if (!oid() || !_transitionID || !project() || !_startMediaImageView)
        return;
    const auto exporter = QAVTransitionThumbnailExporter::createExporterForTransition(_transitionID, project());
    const QSizeF size(kThumbnailWidth, kThumbnailHeight);
    const QAVThumbnailImagePtr start = exporter ? exporter->getStartThumbnailWith(size) : nullptr;
    const QAVThumbnailImagePtr end = exporter ? exporter->getEndThumbnailWith(size) : nullptr;
    _startMediaImageView->setPixmap(start ? QPixmap::fromImage(DVDThumbnailImages::toQImage(*start)) : QPixmap());
    _endMediaImageView->setPixmap(end ? QPixmap::fromImage(DVDThumbnailImages::toQImage(*end)) : QPixmap());
}

void VEZIInspectorTransitionModule::configurePreview()
{
    if (!m_preview || !oid() || !project())
        return;
    if (m_preview->parentWidget() != _previewImageView)
        m_preview->setParent(_previewImageView);
    if (!_transitionID)
        return;
    DVDTransitionInterface transitions(*project());
    m_preview->setProject(project());
    if (transitions.isActualTransitionActive(_transitionID)) {
        const uint64_t duration = transitions.getActualEffectiveTransitionDuration(_transitionID);
        m_preview->setOID(_transitionID);
        m_preview->setPlaybackRange(0, duration);
        m_preview->setFinishTime(duration);
    } else {
        AvoidFrameFlash_Hack::disableRefreshOnView(m_preview);
        m_preview->setOID(0);
        AvoidFrameFlash_Hack::enableRefreshOnView(m_preview);
        // Without an object the view paints its background, not the last frame it was given.
        m_preview->update();
    }
    m_preview->setCurrentTime(0);
}

void AvoidFrameFlash_Hack::disableRefreshOnView(VEZIPreviewView* view)
{
    if (QAVPreviewRenderer* renderer = view ? view->playbackStreamer() : nullptr)
        renderer->setSuspendRefresh(true);
}

void AvoidFrameFlash_Hack::enableRefreshOnView(VEZIPreviewView* view)
{
    if (QAVPreviewRenderer* renderer = view ? view->playbackStreamer() : nullptr)
        renderer->setSuspendRefresh(false);
}

void VEZIInspectorTransitionModule::preview()
{
    if (!oid() || !project() || !_transitionID || !_previewImageView)
        return;
    if (!DVDTransitionInterface(*project()).isActualTransitionActive(_transitionID))
        return;
    if (!m_preview) {
        // Made on first use: inside the preview frame, three points in on every side.
        m_preview = new VEZIPreviewView(_previewImageView);
        m_preview->setObjectName(QStringLiteral("TransitionPreview"));
        m_preview->setGeometry(3, 3, kThumbnailWidth - 6, kThumbnailHeight - 6);
        m_preview->show();
    }
    if (m_preview->playbackState() == VEZIPreviewView::kPlaying)
        m_preview->stop();
    configurePreview();
    m_preview->setCurrentTime(0);
    m_preview->start();
}

void VEZIInspectorTransitionModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    if (!oid() || !isViewLoaded())
        return;
    const int32_t property = transitionPaneProperty(note);
    if (property == kTransitionPaneAssetProperty || property == kJumpWhenActivatedProperty || property == kTransitionPaneAudioAssetProperty ||
        (property >= kTransitionPaneFirstAssetNProperty && property <= kTransitionPaneLastAssetNProperty)) {
        refreshImageViews();
        configurePreview();
    } else if (property == kSizeProperty) {
        performDelayedRefresh();
    } else if (property == kClipLengthProperty) {
        refreshDurationControls();
    } else if (property == kTransitionPaneModeProperty && !_disableTypeRefresh) {
        refreshTransitionType();
        refreshImageViews();
    }
}

void VEZIInspectorTransitionModule::handleTransitionChanged(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded())
        return;
    switch (transitionPaneProperty(note)) {
    case kTransitionPaneDurationProperty:
        refreshDurationControls();
        if (m_preview && project() && _transitionID) {
            // What the preview plays (its sound, a motion transition's movie) is made at the new length.
            m_preview->streamChanged(0);
            m_preview->setFinishTime(DVDTransitionInterface(*project()).getActualEffectiveTransitionDuration(_transitionID));
        }
        break;
    case kTransitionPaneParametersProperty:
        refreshTransitionType();
        refreshDurationControls();
        if (_parameterView)
            _parameterView->refreshParameterSettings();
        break;
    case kTransitionPaneModeProperty:
        if (!_disableTypeRefresh) {
            refreshTransitionType();
            refreshImageViews();
        }
        break;
    default: break;
    }
}

// ==== Menus and buttons ====

VEZIInspectorMenuTransitionModule::~VEZIInspectorMenuTransitionModule()
{
    m_menuObservations.clear();
}

uint64_t VEZIInspectorMenuTransitionModule::mediaOffset(uint64_t t, uint64_t duration, uint64_t frame)
{
    if (frame == 0)
        return 0;
    // A movie shorter than one frame has only its start.
    const uint64_t room = duration > frame ? duration - frame : 0;
    const uint64_t nudged = t > UINT64_MAX - frame / 2 ? UINT64_MAX : t + frame / 2;
    const uint64_t offset = std::min(room, nudged);
    return offset - offset % frame;
}

QWidget* VEZIInspectorMenuTransitionModule::makeVariantControls(QWidget* parent)
{
    _mediaTabView = new QStackedWidget(parent);
    _mediaTabView->setObjectName(QStringLiteral("_mediaTabView"));
    auto* mediaPage = new QWidget(_mediaTabView);
    mediaPage->setObjectName(QStringLiteral("1"));
    auto* mediaLayout = new QVBoxLayout(mediaPage);
    mediaLayout->setContentsMargins(0, 0, 0, 0);
    for (int which = 0; which < 2; ++which) {
        MediaControls& m = m_media[which];
        auto* box = new QGroupBox(transitionPaneText(which == 0 ? "StartMediaBox" : "EndMediaBox"), mediaPage);
        auto* form = new QFormLayout(box);
        m.popUp = new DVDPopupButton(box);
        m.popUp->setObjectName(QString::fromLatin1(which == 0 ? "_startMediaPopUp" : "_endMediaPopUp"));
        form->addRow(transitionPaneText("MediaLabel"), m.popUp);
        m.tabView = new QStackedWidget(box);
        auto* none = new QWidget(m.tabView);
        none->setObjectName(QStringLiteral("None"));
        auto* color = new QWidget(m.tabView);
        color->setObjectName(QStringLiteral("Color"));
        auto* colorRow = new QHBoxLayout(color);
        m.colorWell = new VEZIColorWell(color);
        colorRow->addWidget(m.colorWell);
        colorRow->addStretch(1);
        auto* asset = new QWidget(m.tabView);
        asset->setObjectName(QStringLiteral("Asset"));
        auto* assetLayout = new QVBoxLayout(asset);
        auto* offsetRow = new QHBoxLayout;
        m.offsetTimecode = new DVDTimecodeTextField(asset);
        m.offsetStepper = new VEZIInspectorStepper(asset);
        offsetRow->addWidget(m.offsetTimecode, 1);
        offsetRow->addWidget(m.offsetStepper);
        assetLayout->addLayout(offsetRow);
        m.offsetSlider = new QSlider(Qt::Horizontal, asset);
        m.offsetSlider->setRange(0, kTransitionPaneSliderSteps);
        assetLayout->addWidget(m.offsetSlider);
        m.tabView->addWidget(none);
        m.tabView->addWidget(color);
        m.tabView->addWidget(asset);
        form->addRow(m.tabView);
        mediaLayout->addWidget(box);

        QObject::connect(m.offsetTimecode, &QLineEdit::editingFinished, parent, [this, which] {
            if (!m_refreshing && m_media[which].offsetTimecode->isModified())
                setMediaOffset(which, m_media[which].offsetTimecode);
        });
        QObject::connect(m.offsetStepper, &QDoubleSpinBox::valueChanged, parent, [this, which] {
            if (!m_refreshing)
                setMediaOffset(which, m_media[which].offsetStepper);
        });
        QObject::connect(m.offsetSlider, &QSlider::sliderReleased, parent, [this, which] { setMediaOffset(which, m_media[which].offsetSlider); });
        QObject::connect(m.offsetSlider, &QSlider::valueChanged, parent, [this, which] {
            if (!m_refreshing && !m_media[which].offsetSlider->isSliderDown())
                setMediaOffset(which, m_media[which].offsetSlider);
        });
        m.colorWell->setAction([this, which](VEZIColorWell*) {
            if (!m_refreshing)
                setMediaColor(which);
        });
        m.popUp->setAction([this, which](DVDPopupButton*) { refreshMedia(which); });
    }
    auto* videoPage = new QWidget(_mediaTabView);
    videoPage->setObjectName(QStringLiteral("2"));
    auto* videoForm = new QFormLayout(videoPage);
    _assetPopUp = new DVDPopupButton(videoPage);
    _assetPopUp->setObjectName(QStringLiteral("_assetPopUp"));
    videoForm->addRow(transitionPaneText("TransitionVideoLabel"), _assetPopUp);
    _mediaTabView->addWidget(mediaPage);
    _mediaTabView->addWidget(videoPage);
    return _mediaTabView;
}

QString VEZIInspectorMenuTransitionModule::mediaTabIdentifier(int which) const
{
    const QStackedWidget* tabs = m_media[which].tabView;
    return tabs && tabs->currentWidget() ? tabs->currentWidget()->objectName() : QString();
}

void VEZIInspectorMenuTransitionModule::bindMedia()
{
    if (!project() || !m_media[0].popUp)
        return;
    for (MediaControls& m : m_media)
        if (m.mediaID)
            m.popUp->setParentID(m.mediaID, kTransitionPaneMediaIDProperty, project());
    if (_transitionID)
        _assetPopUp->setParentID(_transitionID, kTransitionPaneAssetProperty, project());
}

void VEZIInspectorMenuTransitionModule::setOID(DVDOID newOID)
{
    if (newOID == oid())
        return;
    m_menuObservations.clear();
    for (MediaControls& m : m_media)
        m.mediaID = 0;
    _menuID = 0;
    _isButton = false;
    if (newOID && project()) {
        MethodsFromInterfaceLayer layer(*project());
        _isButton = layer.getClassID(newOID) == kTransitionPaneButtonClass;
        _menuID = _isButton ? layer.getParentIDOfType(newOID, kTransitionPaneMenuClass) : newOID;
        if (!isValidOID(_menuID))
            _menuID = 0;
        if (_isButton)
            m_menuObservations.observe(project(), this, eMESSAGE_PROPERTY_CHANGED, _menuID,
                                       [this](const Platform::Notification& note) { handleOIDChanged(note); });
    }
    VEZIInspectorTransitionModule::setOID(newOID);
    if (!newOID || !project())
        return;
    const auto thumbnails = [this](const Platform::Notification&) { refreshImageViews(); };
    m_menuObservations.observe(project(), this, eMESSAGE_CHILD_ADDED, _menuID, thumbnails);
    m_menuObservations.observe(project(), this, eMESSAGE_CHILD_DELETED, _menuID, thumbnails);
    DVDTransitionInterface transitions(*project());
    m_media[0].mediaID = _transitionID ? transitions.getMenuTransitionStartMedia(_transitionID) : 0;
    m_media[1].mediaID = _transitionID ? transitions.getMenuTransitionEndMedia(_transitionID) : 0;
    for (int which = 0; which < 2; ++which)
        m_menuObservations.observe(project(), this, eMESSAGE_PROPERTY_CHANGED, m_media[which].mediaID,
                                   [this, which](const Platform::Notification& note) {
            switch (transitionPaneProperty(note)) {
            case kTransitionPaneAssetProperty:
            case kTransitionPaneAudioAssetProperty:
            case kTransitionPaneMediaIDProperty:
            case kTransitionPaneMediaColorProperty:
            case kTransitionPaneMediaOffsetProperty: refreshMedia(which); break;
            default: break;
            }
            refreshImageViews();
        });
    bindMedia();
}

void VEZIInspectorMenuTransitionModule::handleOIDChanged(const Platform::Notification& note)
{
    if (oid() && isViewLoaded()) {
        const int32_t property = transitionPaneProperty(note);
        if (property == kTransitionPaneAssetProperty)
            refreshStartMedia();
        else if (property == kTransitionPaneModeProperty)
            refreshTransitionMode();
    }
    VEZIInspectorTransitionModule::handleOIDChanged(note);
}

void VEZIInspectorMenuTransitionModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    bindMedia();
    VEZIInspectorTransitionModule::refreshAllControls();
    refreshStartMedia();
    refreshEndMedia();
}

void VEZIInspectorMenuTransitionModule::refreshTransitionMode()
{
    if (!oid() || !project() || !_transitionID) {
        _needsRefreshUpdate = false;
        return;
    }
    VEZIInspectorTransitionModule::refreshTransitionMode();
    const uint64_t mode = DVDTransitionInterface(*project()).getTransitionMode(_transitionID);
    if (_mediaTabView)
        _mediaTabView->setCurrentIndex(mode == kModeVideo ? 1 : 0);
    if (mode == kModeTyped) {
        refreshStartMedia();
        refreshEndMedia();
    }
}

void VEZIInspectorMenuTransitionModule::enableTransitionControls(bool enable)
{
    for (MediaControls& m : m_media)
        for (QWidget* control : std::initializer_list<QWidget*>{m.popUp, m.offsetSlider, m.offsetTimecode, m.offsetStepper, m.colorWell})
            if (control)
                control->setEnabled(enable);
    VEZIInspectorTransitionModule::enableTransitionControls(enable);
}

uint64_t VEZIInspectorMenuTransitionModule::framePerAsset(DVDOID asset) const
{
    if (!project() || !isValidOID(asset))
        return VEZIInspectorTransitionParameterBaseView::kDefaultFrameLength;
    DVDVisualContentInterface visuals(*project());
    DVDResolutionSpecPtr spec = visuals.getResolutionSpec(asset);
    if (!spec)
        spec = visuals.getDefaultResolutionSpec();
    return spec && spec->dvdTimePerFrame() ? spec->dvdTimePerFrame() : VEZIInspectorTransitionParameterBaseView::kDefaultFrameLength;
}

void VEZIInspectorMenuTransitionModule::refreshMedia(int which)
{
    MediaControls& m = m_media[which];
    if (!oid() || !_transitionID || !m.mediaID || !project() || !m.tabView)
        return;
    m.popUp->setParentID(m.mediaID, kTransitionPaneMediaIDProperty, project());
    m.popUp->refreshButton();
    DVDTransitionInterface transitions(*project());
    const uint64_t asset = transitions.getTransitionMediaAssetID(m.mediaID);
    const bool was = std::exchange(m_refreshing, true);
    if (asset == 0) {
        m.tabView->setCurrentIndex(0);
    } else if (asset == kTransitionPaneColorMedium) {
        m.tabView->setCurrentIndex(1);
        m.colorWell->setColor(transitions.getTransitionMediaColor(m.mediaID));
    } else if (transitions.isTransitionMediaVideoAsset(m.mediaID)) {
        DVDAssetInterface assets(*project());
        const uint64_t duration = assets.getAssetDuration(DVDOID(asset));
        const uint64_t offset = transitions.getTransitionMediaOffset(m.mediaID);
        const double position = duration ? double(offset) / double(duration) : 0.0;
        m.offsetSlider->setValue(int(std::lround(std::clamp(position, 0.0, 1.0) * kTransitionPaneSliderSteps)));
        m.offsetTimecode->setMinTimecode(0);
        m.offsetTimecode->setMaxTimecode(duration);
        m.offsetTimecode->setTimecodeFormat(assets.getVideoAssetTimeCodeFormat(DVDOID(asset)));
        m.offsetTimecode->setFromSCR(offset);
        m.offsetTimecode->setModified(false);
        m.offsetStepper->setRange(0, double(duration));
        m.offsetStepper->setSingleStep(double(framePerAsset(DVDOID(asset))));
        m.offsetStepper->setValue(double(offset));
        m.tabView->setCurrentIndex(2);
    } else {
        m.tabView->setCurrentIndex(0);
    }
    m_refreshing = was;
}

void VEZIInspectorMenuTransitionModule::setMediaOffset(int which, QObject* sender)
{
    MediaControls& m = m_media[which];
    if (!oid() || !project() || !m.mediaID)
        return;
    DVDTransitionInterface transitions(*project());
    if (!transitions.isTransitionMediaVideoAsset(m.mediaID))
        return;
    const DVDOID asset = DVDOID(transitions.getTransitionMediaAssetID(m.mediaID));
    const uint64_t frame = framePerAsset(asset);
    const uint64_t duration = DVDAssetInterface(*project()).getAssetDuration(asset);
    const uint64_t room = duration > frame ? duration - frame : 0;
    uint64_t t = 0;
    if (sender == m.offsetTimecode) {
        m.offsetTimecode->validateEditing();
        t = m.offsetTimecode->scrTime();
    } else if (sender == m.offsetStepper) {
        t = m.offsetStepper->value() > 0 ? uint64_t(m.offsetStepper->value()) : 0;
    } else if (sender == m.offsetSlider) {
        t = uint64_t(double(m.offsetSlider->value()) / kTransitionPaneSliderSteps * double(room));
    }
    const uint64_t offset = mediaOffset(t, duration, frame);
    if (offset == transitions.getTransitionMediaOffset(m.mediaID)) {
        refreshMedia(which);
        return;
    }
    VEZIInspectorUndoStep(project(), transitionPaneText("TransitionChangeUndo"),
                          [&] { transitions.setTransitionMediaOffset(m.mediaID, offset); });
    refreshMedia(which);
}

void VEZIInspectorMenuTransitionModule::setMediaColor(int which)
{
    MediaControls& m = m_media[which];
    if (!oid() || !project() || !m.mediaID)
        return;
    const QColor color = m.colorWell->color();
    VEZIInspectorUndoStep(project(), transitionPaneText("TransitionChangeUndo"),
                          [&] { DVDTransitionInterface(*project()).setTransitionMediaColor(m.mediaID, color); });
}

// ==== Tracks, slideshows, slides and clips ====

VEZIInspectorSlideshowTransitionModule::~VEZIInspectorSlideshowTransitionModule()
{
    m_trackTransitionWillChange.reset();
    m_trackObservations.clear();
}

int32_t VEZIInspectorSlideshowTransitionModule::typeChoiceListNumber() const
{
    switch (_classID) {
    case kTransitionPaneTrackClass:
    case eDVDSlideShow_CLASSID: return 119;
    case eDVDVideoClip_CLASSID: return _isSlide ? 120 : 124;
    default: return 0;
    }
}

void VEZIInspectorSlideshowTransitionModule::setOID(DVDOID newOID)
{
    if (newOID == oid())
        return;
    m_trackObservations.clear();
    m_trackTransitionWillChange.reset();
    _isSlide = false;
    _streamID = _trackID = _trackTransitionID = 0;
    _classID = 0;
    if (newOID && project()) {
        MethodsFromInterfaceLayer layer(*project());
        _classID = layer.getClassID(newOID);
        const auto changed = [this](const Platform::Notification& note) {
            handleTransitionChanged(note);
            VEZIInspectorTransitionModule::handleOIDChanged(note);
        };
        if (_classID == eDVDVideoClip_CLASSID) {
            _streamID = layer.getParentIDOfType(newOID, kTransitionPaneVideoStreamClass);
            if (!isValidOID(_streamID))
                _streamID = 0;
            m_trackObservations.observe(project(), this, eMESSAGE_PROPERTY_CHANGED, _streamID, changed);
            _trackID = layer.getParentIDOfType(newOID, {eDVDSlideShow_CLASSID, kTransitionPaneTrackClass});
            if (!isValidOID(_trackID))
                _trackID = 0;
            if (_trackID) {
                DVDTrackInterface tracks(*project());
                _trackTransitionID = tracks.getTrackTransitionID(_trackID);
                if (!isValidOID(_trackTransitionID))
                    _trackTransitionID = 0;
                // The slide shows its slideshow's transition while it is the same as the parent's: its
                // changes (and the parameters' coming change) refresh the type once the turn is over.
                const auto refreshType = [this] {
                    Platform::EndOfTurnQueue::instance().perform([this] { refreshTransitionType(); }, 100, this,
                                                                 QStringLiteral("type"));
                };
                m_trackObservations.observe(project(), this, eMESSAGE_PROPERTY_CHANGED, _trackTransitionID,
                                            [refreshType](const Platform::Notification&) { refreshType(); });
                if (_trackTransitionID)
                    m_trackTransitionWillChange = Platform::NotificationCenter::defaultCenter().addObserver(
                        this, DVDSlideTransitionNotifications::TrackTransitionWillChange, nullptr,
                        [this, refreshType](const Platform::Notification& note) {
                            const auto* change = static_cast<const DVDMessage*>(note.object);
                            if (change && change->getMessageTarget() == _trackTransitionID)
                                refreshType();
                        });
                _isSlide = tracks.isTrackSlideshow(_trackID);
            }
        } else if (_classID == kTransitionPaneTrackClass || _classID == eDVDSlideShow_CLASSID) {
            _trackID = newOID;
            m_trackObservations.observe(project(), this, eMESSAGE_PROPERTY_CHANGED, _trackID, changed);
        }
    }
    VEZIInspectorTransitionModule::setOID(newOID);
}

void VEZIInspectorSlideshowTransitionModule::enableTransitionControls(bool enable)
{
    if (typePopUp())
        typePopUp()->setEnabled(true);
    VEZIInspectorTransitionModule::enableTransitionControls(enable);
}

void VEZIInspectorSlideshowTransitionModule::setTransitionType(int popUpIndex)
{
    if (!oid() || !project() || !typePopUp() || popUpIndex < 0)
        return;
    const QVariant data = typePopUp()->itemData(popUpIndex);
    auto list = project()->getChoiceList(typeChoiceListNumber());
    if (!data.isValid() || !list)
        return;
    const uint64_t value = list->getItemValue(data.toUInt());
    const QString key = list->getPName(data.toUInt());
    DVDTrackInterface tracks(*project());
    const bool fitToAudio = _trackID && tracks.isTrackSlideshow(_trackID) &&
                            DVDSlideshowInterface(*project()).getSlideShowAudioMode(_trackID) == 2;
    if (value != kModeOff && value != kModeNoTransition && value != kModeVideo && !fitToAudio && _trackID) {
        DVDTransitionInterface transitions(*project());
        int32_t shortClips = 0;
        if (_classID == eDVDVideoClip_CLASSID) {
            const uint64_t needed = _isSlide && value == kModeSameAs && _trackTransitionID
                                        ? transitions.getActualEffectiveTransitionDuration(_trackTransitionID)
                                        : transitions.getTransitionMinDurationForType(key);
            shortClips = DVDClipInterface(*project()).getClipDuration(oid()) < transitions.getDVDMinVOBUTime() + needed ? 1 : 0;
        } else if (value != kModeSameAs) {
            shortClips = std::max(0, tracks.getNumTrackClips(_trackID, key, true));
        }
        if (shortClips > 0) {
            const bool slideshow = _isSlide || _classID == eDVDSlideShow_CLASSID;
            const char* message = slideshow ? (shortClips == 1 ? "MakeOneSlideLonger" : "MakeSomeSlidesLonger")
                                            : (shortClips == 1 ? "MakeOneClipLonger" : "MakeSomeClipsLonger");
            VEZIAlert alert;
            alert.title = transitionPaneTextOf("DurationAdjustmentNeededWarning", "Timeline");
            alert.message = transitionPaneTextOf(message, "Timeline");
            alert.buttons = {transitionPaneTextOf("OK", "Timeline"), transitionPaneTextOf("Cancel", "AppGeneral")};
            if (VEZIShellPanels::shared().runAlert(alert) != 0) {
                refreshTransitionType();
                return;
            }
        }
    }
    VEZIInspectorTransitionModule::setTransitionType(popUpIndex);
}

void VEZIRegisterInspectorTransitionPaneClasses()
{
    // Transition definitions may name the parameter views (and no other class).
    for (const char* name : {"VEZIInspectorTransitionParameterView1", "VEZIInspectorTransitionParameterViewTable",
                             "VEZIInspectorTransitionParameterViewVideo", "VEZIInspectorTransitionParameterViewOff"})
        QAVTransitionManager::registerTransitionViewClass(QString::fromLatin1(name));
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorMenuTransitionModule"), [](const VEZIInspectorPaneEntry& entry) {
        return new VEZIInspectorMenuTransitionModule(entry.subCategoryID.value_or(0));
    });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorSlideshowTransitionModule"), [](const VEZIInspectorPaneEntry& entry) {
        return new VEZIInspectorSlideshowTransitionModule(entry.subCategoryID.value_or(0));
    });
}
