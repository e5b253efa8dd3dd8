// The track editor's zoom, scrolling of the four tables together, row heights, the split view of
// the angle, audio and subtitle tables, and the view state kept with each track.
#include "Timeline/VEZIProjectTimelineEditorModule.h"

#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Runtime/UserDefaults.h"
#include "Timeline/QAVStreamScrollView.h"
#include "Timeline/QAVXHIMetricsHelper.h"
#include "Timeline/VEZISubViewContainer.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QScrollBar>
#include <QSplitter>
#include <cmath>

// ---- Zoom ----

float VEZIProjectTimelineEditorModule::knobProportion() const
{
    return m_VideoStreamView ? m_VideoStreamView->zoomValue() : 1.0f;
}

void VEZIProjectTimelineEditorModule::setZoomValue(float value, const void* sender)
{
    if (!m_VideoStreamView || _streamScrollViews.size() < 4)
        return;
    value = std::clamp(value, QAVTimelineMinZoomValue, QAVTimelineMaxZoomValue);
    const QRectF visible = m_VideoStreamView->visibleRect();
    const float x = m_VideoStreamView->playCursorLocation();
    float offset = 0;
    if (x >= visible.left() && x <= visible.right())
        offset = std::rint(float(x - (visible.x() + visible.width() * 0.5)));
    _disableZoomSliderUpdate = sender == m_TrackZoomSlider;
    // The primary row takes the value itself (the rows' zoom value is the knob proportion); the
    // other rows follow its zoom notification.
    const bool zoomed = m_VideoStreamView->zoomToValue(value);
    if (zoomed)
        _synchronizeStreamViewsWithView(m_VideoStreamView);
    if (zoomed && !(QApplication::keyboardModifiers() & Qt::ShiftModifier))
        m_VideoStreamView->scrollPlayCursorToCenterWithOffset(offset);
    _disableZoomSliderUpdate = false;
}

void VEZIProjectTimelineEditorModule::handleTrackZoomChanged(const Platform::Notification& note)
{
    static bool inside = false;
    if (inside || !isOwnTimelineView(note.object) || note.object == static_cast<const QWidget*>(m_Ruler))
        return;
    auto* row = const_cast<VEZIStreamView*>(static_cast<const VEZIStreamView*>(static_cast<const QWidget*>(note.object)));
    inside = true;
    setTimelineExtProp_ZoomLevel(row->zoomValue());
    _synchronizeStreamViewsWithView(row);
    _updateZoomSliderValue();
    inside = false;
}

void VEZIProjectTimelineEditorModule::_synchronizeStreamViewsWithView(VEZIStreamView* row)
{
    if (!row)
        return;
    for (auto it = _streamScrollViews.rbegin(); it != _streamScrollViews.rend(); ++it)
        if (auto* column = dynamic_cast<VEZISubViewContainer*>((*it)->widget())) {
            column->peerZoomChanged(row);
            column->resize(int(std::ceil(row->width())), column->height());
            column->layoutSubviews();
        }
    _updateZoomSliderValue();
    if (m_VideoStreamView) {
        m_VideoStreamView->updateRulerConversionFactor();
        if (m_Ruler)
            m_Ruler->update();
    }
}

void VEZIProjectTimelineEditorModule::_updateZoomEnabled()
{
    if (!m_TrackZoomSlider)
        return;
    const bool can = m_enabled && m_VideoStreamView && m_VideoStreamView->project() && m_VideoStreamView->canZoom();
    m_TrackZoomSlider->setEnabled(can);
    if (!can)
        m_TrackZoomSlider->setZoomValue(1.0f);
    else
        _updateZoomSliderValue();
}

void VEZIProjectTimelineEditorModule::_updateZoomSliderValue()
{
    if (!_disableZoomSliderUpdate && m_TrackZoomSlider)
        m_TrackZoomSlider->setZoomValue(knobProportion());
}

void VEZIProjectTimelineEditorModule::zoomToSelection()
{
    VEZIProject* proj = project();
    uint64_t start = 0, end = 0;
    if (!proj || !m_VideoStreamView || !DVDTrackInterface(*proj).getSelectedRangeOfTrack(m_TrackOID, &start, &end) ||
        end <= start) {
        VEZIShellPanels::shared().beep();
        return;
    }
    m_VideoStreamView->zoomToDVDRange({start, end - start});
}

void VEZIProjectTimelineEditorModule::sizeToFit()
{
    if (!m_VideoStreamView)
        return;
    const QSize before = m_VideoStreamView->size();
    m_VideoStreamView->sizeToFit();
    if (m_VideoStreamView->size() != before)
        _synchronizeStreamViewsWithView(m_VideoStreamView);
}

void VEZIProjectTimelineEditorModule::_streamClipViewBoundsChanged(int table)
{
    static bool inside = false;
    if (inside || size_t(table) >= _streamScrollViews.size())
        return;
    inside = true;
    const bool caching = m_VideoStreamView && m_VideoStreamView->cachingToSpeedPreview();
    if (caching)
        m_VideoStreamView->setSpeedupPreviewByCachingViewContents(false);
    const int x = _streamScrollViews[size_t(table)]->horizontalScrollBar()->value();
    for (size_t i = 0; i < _streamScrollViews.size(); ++i)
        if (int(i) != table) {
            _streamScrollViews[i]->horizontalScrollBar()->setValue(x);
        }
    if (m_VideoStreamView && m_VideoStreamView->project() && isValidOID(m_TrackOID))
        setTimelineExtProp_ScrolledXPosition(float(m_VideoStreamView->visibleRect().x()));
    // The ruler stands outside the scrolled tables and draws the primary row's visible span.
    if (m_Ruler)
        m_Ruler->update();
    if (caching)
        m_VideoStreamView->setSpeedupPreviewByCachingViewContents(true);
    if (m_VideoStreamView && m_VideoStreamView->overlayingToSpeedPreview())
        for (VEZISubViewContainer* column : {_videoStreamColumn, _audioStreamColumn, _subtitleStreamColumn})
            if (column->orderedIn())
                column->resizePlayCursorWindow();
    inside = false;
}

// ---- Row heights ----

int VEZIProjectTimelineEditorModule::streamHeightIndex() const
{
    return m_StreamHeightSelector ? m_StreamHeightSelector->value() - 1 : 1;
}

void VEZIProjectTimelineEditorModule::setStreamHeightByIndex(int index)
{
    m_updatingControls = true;
    m_StreamHeightSelector->setValue(std::clamp(index + 1, 1, 4));
    m_updatingControls = false;
    m_heightIndex = index;
    const int64_t mode = Platform::UserDefaults::standard().objectForKey(QStringLiteral("VEZIShouldSetStreamHeights")).isValid()
                             ? Platform::UserDefaults::standard().integerForKey(QStringLiteral("VEZIShouldSetStreamHeights"))
                             : 3;
    if (mode == 0)
        return;
    const float height = QAVXHIMetricsHelper::streamHeightFromIndex(index);
    if (mode == 2 || mode == 3)
        for (size_t i = 0; i < _streamScrollViews.size(); ++i)
            if (mode == 3 || i < 2)
                _streamScrollViews[i]->setStreamHeight(height);
    if (!m_VideoStreamView)
        return;
    _streamScrollViews[0]->sizeToHeight();
    layoutPrimaryArea();
    if (isViewLoaded())
        view()->update();
}

void VEZIProjectTimelineEditorModule::changeStreamHeight()
{
    const int index = m_StreamHeightSelector->value() - 1;
    setStreamHeightByIndex(index);
    setTimelineExtProp_StreamHeightSelectedIndex(index);
}

// ---- Split view ----

std::array<float, 3> VEZIProjectTimelineEditorModule::splitHeightsForMask(int mask)
{
    if ((mask & 7) == 0)
        return {0, 2 * QAVXHIMetricsHelper::streamHeightFromIndex(-1), -1};
    return {(mask & 1) ? -1.0f : 0.0f, (mask & 2) ? -1.0f : 0.0f, (mask & 4) ? -1.0f : 0.0f};
}

int VEZIProjectTimelineEditorModule::_bitMaskStateForSplitVisibilityMatrixButtons() const
{
    int mask = 0;
    for (int i = 0; i < 3; ++i)
        if (m_SplitVisibilityButtons[i] && m_SplitVisibilityButtons[i]->isChecked())
            mask |= 1 << i;
    return mask;
}

void VEZIProjectTimelineEditorModule::_setStateForSplitVisibilityMatrixButtonsFromBitMask(int mask)
{
    for (int i = 0; i < 3; ++i)
        if (m_SplitVisibilityButtons[i])
            m_SplitVisibilityButtons[i]->setChecked(mask & (1 << i));
}

void VEZIProjectTimelineEditorModule::changeSplitterConfiguration()
{
    const std::array<float, 3> heights = splitHeightsForMask(_bitMaskStateForSplitVisibilityMatrixButtons());
    setViewHeightForVideo(heights[0], heights[1], heights[2], true);
}

float VEZIProjectTimelineEditorModule::minHeightOfSplitView() const
{
    const float scroller = _streamScrollViews.size() > 3 ? float(_streamScrollViews[3]->horizontalScrollBar()->sizeHint().height()) : 0;
    return 2.0f * float(m_SplitterView ? m_SplitterView->handleWidth() : 0) + scroller;
}

float VEZIProjectTimelineEditorModule::minHeight() const
{
    return VEZITimescaleView::kRulerHeight + kLargeStreamHeight + float(_primarySeparator ? _primarySeparator->height() : 0) +
           minHeightOfSplitView();
}

void VEZIProjectTimelineEditorModule::applySplitSizes(const std::array<int, 3>& sizes)
{
    m_applyingSplit = true;
    m_SplitterView->setSizes({sizes[0], sizes[1], sizes[2]});
    m_applyingSplit = false;
}

void VEZIProjectTimelineEditorModule::setViewHeightForVideo(float video, float audio, float subtitle, bool save)
{
    if (!m_SplitterView || _streamScrollViews.size() < 4)
        return;
    const float total = float(m_SplitterView->height());
    const float divider = float(m_SplitterView->handleWidth());
    const float scroller = float(_streamScrollViews[3]->horizontalScrollBar()->sizeHint().height());
    float available = total - 2 * divider - scroller;
    if (!(available > 0)) {
        // Not laid out yet: the heights are applied once the split view has its size.
        m_pendingSplit = std::array<float, 3>{video, audio, subtitle};
        return;
    }
    m_pendingSplit.reset();
    const int shares = int(video == -1) + int(audio == -1) + int(subtitle == -1);
    const float share = shares > 0 ? std::floor(available / float(shares)) : 0;
    std::array<int, 3> sizes{0, 0, 0};
    const float wanted[2] = {video, audio};
    for (int i = 0; i < 2; ++i) {
        QAVStreamScrollView* table = _streamScrollViews[size_t(i + 1)];
        const float most = float(table->widget() ? table->widget()->height() : 0) + 2;
        float h = wanted[i] == -1 ? share : std::min(wanted[i], available);
        h = std::max(0.0f, std::min(h, most));
        sizes[size_t(i)] = int(h);
        available -= h;
    }
    sizes[2] = int(scroller + std::max(0.0f, available));
    applySplitSizes(sizes);
    if (save)
        _setExtendedPropertiesFromResizedSplitterSubViews();
    m_SplitterView->update();
}

// ---- Saved state ----

float VEZIProjectTimelineEditorModule::getTimelineExtProp_FloatForKey(const QString& key) const
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID))
        return -1;
    const QVariantMap stored = MethodsFromInterfaceLayer(*proj).getExtendedProperty(m_TrackOID, VEZITimelineExtPropName(key), {});
    const QVariant value = stored.value(key);
    return value.isValid() ? value.toFloat() : -1.0f;
}

void VEZIProjectTimelineEditorModule::setTimelineExtProp_Float(float value, const QString& key)
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID))
        return;
    // View state: kept with the project, outside the undo history, and no edit of the document.
    const int previous = beginDocumentNonModifierOperation();
    MethodsFromInterfaceLayer(*proj).setExtendedProperty(m_TrackOID, VEZITimelineExtPropName(key), {{key, double(value)}},
                                                         true, false);
    endDocumentNonModifierOperation(previous);
}

int VEZIProjectTimelineEditorModule::getTimelineExtProp_StreamHeightSelectedIndex() const
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID))
        return 1;
    const QVariantMap stored = MethodsFromInterfaceLayer(*proj).getExtendedProperty(
        m_TrackOID, VEZITimelineExtPropName(kTimelineStreamHeightSelectedIndexKey), {});
    const QVariant value = stored.value(kTimelineStreamHeightSelectedIndexKey);
    return value.isValid() ? value.toInt() : 1;
}

void VEZIProjectTimelineEditorModule::setTimelineExtProp_StreamHeightSelectedIndex(int index)
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID))
        return;
    const int previous = beginDocumentNonModifierOperation();
    MethodsFromInterfaceLayer(*proj).setExtendedProperty(m_TrackOID,
                                                         VEZITimelineExtPropName(kTimelineStreamHeightSelectedIndexKey),
                                                         {{kTimelineStreamHeightSelectedIndexKey, index}}, true, false);
    endDocumentNonModifierOperation(previous);
}

float VEZIProjectTimelineEditorModule::getTimelineExtProp_ZoomLevel() const
{
    VEZIProject* proj = project();
    if (!proj || !isValidOID(m_TrackOID))
        return QAVTimelineMaxZoomValue;
    const QVariantMap stored =
        MethodsFromInterfaceLayer(*proj).getExtendedProperty(m_TrackOID, VEZITimelineExtPropName(kTimelineZoomLevelKey), {});
    const QVariant value = stored.value(kTimelineZoomLevelKey);
    return value.isValid() ? value.toFloat() : QAVTimelineMaxZoomValue;
}

void VEZIProjectTimelineEditorModule::setTimelineExtProp_ZoomLevel(float zoom)
{
    setTimelineExtProp_Float(zoom, kTimelineZoomLevelKey);
}

float VEZIProjectTimelineEditorModule::getTimelineExtProp_ScrolledXPosition() const
{
    return getTimelineExtProp_FloatForKey(kTimelineScrolledXPositionKey);
}

void VEZIProjectTimelineEditorModule::setTimelineExtProp_ScrolledXPosition(float x)
{
    setTimelineExtProp_Float(x, kTimelineScrolledXPositionKey);
}

namespace {
const QString& timelineLayoutSplitterKey(int index)
{
    static const QString none;
    switch (index) {
    case 0:
        return kTimelineVideoSplitterHeightKey;
    case 1:
        return kTimelineAudioSplitterHeightKey;
    case 2:
        return kTimelineSubtitleSplitterHeightKey;
    default:
        return none;
    }
}
} // namespace

float VEZIProjectTimelineEditorModule::getTimelineExtProp_SplitterHeightForSubViewIndex(int index) const
{
    const QString& key = timelineLayoutSplitterKey(index);
    return key.isEmpty() ? -1.0f : getTimelineExtProp_FloatForKey(key);
}

void VEZIProjectTimelineEditorModule::setTimelineExtProp_SplitterHeight(float height, int index)
{
    const QString& key = timelineLayoutSplitterKey(index);
    if (!key.isEmpty())
        setTimelineExtProp_Float(height, key);
}

void VEZIProjectTimelineEditorModule::_setExtendedPropertiesFromResizedSplitterSubViews()
{
    if (!m_SplitterView)
        return;
    const QList<int> sizes = m_SplitterView->sizes();
    for (int i = 0; i < 3 && i < sizes.size(); ++i) {
        const float height = float(sizes[i]);
        if (height != -1 && height != getTimelineExtProp_SplitterHeightForSubViewIndex(i))
            setTimelineExtProp_SplitterHeight(height, i);
    }
}

void VEZIProjectTimelineEditorModule::_setExtendedPropertiesFromSubViewInfo()
{
    VEZIProject* proj = project();
    if (!m_VideoStreamView || !proj || !isValidOID(m_TrackOID) || m_VideoStreamView->ownerTrackID() != m_TrackOID)
        return;
    setTimelineExtProp_StreamHeightSelectedIndex(streamHeightIndex());
    setTimelineExtProp_ScrolledXPosition(float(m_VideoStreamView->visibleRect().x()));
    _setExtendedPropertiesFromResizedSplitterSubViews();
    setTimelineExtProp_ZoomLevel(m_VideoStreamView->zoomValue());
    const int previous = beginDocumentNonModifierOperation();
    m_VideoStreamView->setTimelineExtProp_PlayCursor(m_VideoStreamView->playCursorDVDTime(), false);
    endDocumentNonModifierOperation(previous);
}

void VEZIProjectTimelineEditorModule::_setSubViewHeightInfoFromExtendedProperties()
{
    if (!project() || !isValidOID(m_TrackOID))
        return;
    setStreamHeightByIndex(getTimelineExtProp_StreamHeightSelectedIndex());
    float video = getTimelineExtProp_SplitterHeightForSubViewIndex(0);
    float audio = getTimelineExtProp_SplitterHeightForSubViewIndex(1);
    const float subtitle = getTimelineExtProp_SplitterHeightForSubViewIndex(2);
    if (video == -1)
        video = 0;
    if (audio == -1)
        audio = 2 * QAVXHIMetricsHelper::streamHeightFromIndex(-1);
    setViewHeightForVideo(video, audio, subtitle, false);
}

void VEZIProjectTimelineEditorModule::_applyPendingLayout()
{
    if (m_pendingSplit && m_SplitterView && m_SplitterView->height() > minHeightOfSplitView()) {
        const std::array<float, 3> heights = *m_pendingSplit;
        m_pendingSplit.reset();
        setViewHeightForVideo(heights[0], heights[1], heights[2], false);
    }
    if (!m_zoomPending || !m_VideoStreamView || !m_VideoStreamView->project() || _streamScrollViews.empty() ||
        _streamScrollViews[0]->viewport()->width() <= 1 || !_streamScrollViews[0]->isVisible())
        return;
    m_zoomPending = false;
    if (m_pendingX != -1) {
        m_VideoStreamView->zoomToValue(m_pendingZoom);
        _synchronizeStreamViewsWithView(m_VideoStreamView);
        m_VideoStreamView->scrollToLocation(m_pendingX);
    } else if (m_pendingZoom == 1) {
        m_VideoStreamView->zoomToFit();
        _synchronizeStreamViewsWithView(m_VideoStreamView);
    } else {
        // A zoom saved without a scroll position: zoom there and start at the beginning.
        m_VideoStreamView->zoomToValue(m_pendingZoom);
        _synchronizeStreamViewsWithView(m_VideoStreamView);
        m_VideoStreamView->scrollToLocation(0);
    }
    _updateZoomEnabled();
}

void VEZIProjectTimelineEditorModule::_setSubViewInfoFromExtendedProperties()
{
    VEZIProject* proj = project();
    float zoom = getTimelineExtProp_ZoomLevel();
    if (zoom < 0 || zoom > 1)
        zoom = 1;
    const float x = getTimelineExtProp_ScrolledXPosition();
    initSubViewsWithTrackID(m_TrackOID);
    if (!proj || !m_VideoStreamView)
        return;
    _setStateForSplitVisibilityMatrixButtonsFromBitMask(0);
    _setSubViewHeightInfoFromExtendedProperties();
    DVDTrackInterface tracks(*proj);
    if (tracks.getTrackSelectedVideoStreamIndex(m_TrackOID) == -1) {
        const int previous = beginDocumentNonModifierOperation();
        tracks.setSelected(tracks.getTrackVideoStreamID(m_TrackOID, 0), true);
        endDocumentNonModifierOperation(previous);
        _setupSelectionButtonControls();
    }
    m_pendingZoom = zoom;
    m_pendingX = x;
    m_zoomPending = true;
    _applyPendingLayout();
    _initTimelineAndPreviewWithPlayCursorDVDTime(m_VideoStreamView->getTimelineExtProp_PlayCursorCached(false));
    if (m_Ruler) {
        const int previous = beginDocumentNonModifierOperation();
        m_Ruler->setTimescaleType(tracks.getTrackTimescaleType(m_TrackOID));
        endDocumentNonModifierOperation(previous);
    }
}

// ---- Workspace configuration ----

QVariantMap VEZIProjectTimelineEditorModule::contentConfigurationDictionary()
{
    QVariantMap dictionary = QAVEditorModule::contentConfigurationDictionary();
    VEZIProjectDocument* document = projectDocument();
    if (!isViewLoaded() || !isValidOID(m_TrackOID) || !document || document->isClosing())
        return dictionary;
    if (document->isWritingConfiguration()) {
        // A save gathers the configuration just before it writes the project: the track's view state
        // (play cursor, row height, split heights) goes into the file with it.
        _setExtendedPropertiesFromSubViewInfo();
        const QList<int> sizes = m_SplitterView->sizes();
        dictionary.insert(QStringLiteral("defaultStreamHeightIndexKey"), getTimelineExtProp_StreamHeightSelectedIndex());
        dictionary.insert(QStringLiteral("defaultTimelineVideoHeightKey"), double(sizes.value(0)));
        dictionary.insert(QStringLiteral("defaultTimelineAudioHeightKey"), double(sizes.value(1)));
    } else {
        _setExtendedPropertiesFromSubViewInfo();
    }
    return dictionary;
}

void VEZIProjectTimelineEditorModule::takeContentConfigurationFromDictionary(const QVariantMap& dictionary)
{
    QAVEditorModule::takeContentConfigurationFromDictionary(dictionary);
    if (!isViewLoaded())
        return;
    if (dictionary.contains(QStringLiteral("defaultStreamHeightIndexKey")))
        setTimelineExtProp_StreamHeightSelectedIndex(dictionary.value(QStringLiteral("defaultStreamHeightIndexKey")).toInt());
    const bool video = dictionary.contains(QStringLiteral("defaultTimelineVideoHeightKey"));
    const bool audio = dictionary.contains(QStringLiteral("defaultTimelineAudioHeightKey"));
    if (video)
        setTimelineExtProp_SplitterHeight(dictionary.value(QStringLiteral("defaultTimelineVideoHeightKey")).toFloat(), 0);
    if (audio)
        setTimelineExtProp_SplitterHeight(dictionary.value(QStringLiteral("defaultTimelineAudioHeightKey")).toFloat(), 1);
    if (video && audio)
        _setSubViewHeightInfoFromExtendedProperties();
}
