#include "MenuEditor/VEZIMenuEditorView.h"

#include "Application/VEZIAppDelegate.h"
#include "Commands/VEZIDocumentCommands.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDUtils/MenuRenderer/QAVXNSTextView.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "MenuEditor/ScrollView.h"
#include "MenuEditor/VEZIDropTargetManager.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "MenuEditor/VEZIMenuGuideTracker.h"
#include "Modules/QAVEditorModule.h"
#include "Modules/QAVPreviewableModule.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"
#include "Timeline/VEZIProjectTimelineEditorModule.h"
#include "Timeline/VEZIStreamView.h"
#include "Utilities/VEZIColorWell.h"
#include "Utilities/VEZIMenuDropTargetManager.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIProjectDocument.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QCursor>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSurfaceFormat>

#include <algorithm>
#include <cmath>

namespace {

void menuEditorViewAssert(const char* text, int line)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, "VEZIMenuEditorView", __FILE__, line, QStringLiteral("%@"),
                      QString::fromLatin1(text));
}

QString menuEditorViewShortCutKey(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QStringLiteral(""), QStringLiteral("ShortCutKeys"));
}

// The modifier keys held once a key event is over: the window system reports the keys held before a
// modifier key went down or up, so the key of the event itself is added or taken away.
Qt::KeyboardModifiers menuEditorViewModifiersAfter(const QKeyEvent* event)
{
    Qt::KeyboardModifiers modifier;
    switch (event->key()) {
    case Qt::Key_Shift: modifier = Qt::ShiftModifier; break;
    case Qt::Key_Control: modifier = Qt::ControlModifier; break;
    case Qt::Key_Alt: modifier = Qt::AltModifier; break;
    case Qt::Key_Meta: modifier = Qt::MetaModifier; break;
    default: return event->modifiers();
    }
    return event->type() == QEvent::KeyPress ? event->modifiers() | modifier : event->modifiers() & ~modifier;
}

} // namespace

VEZIMenuEditorView::VEZIMenuEditorView(QWidget* parent) : QAVOpenGLView(parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    m_DropTargetPaletteDelay = VEZIUserPreferences().getDropTargetPaletteDelay();
    // 24-bit colour.
    QSurfaceFormat surface = format();
    surface.setRedBufferSize(8);
    surface.setGreenBufferSize(8);
    surface.setBlueBufferSize(8);
    setFormat(surface);
    _aligner = std::make_shared<Aligner>();
    m_GuideTracker = std::make_unique<VEZIMenuGuideTracker>(this);

    m_observers.add(VEZIPreferenceNotifications::AlignmentGuidesVisibilityPrefChanged, nullptr,
                    [this](const Platform::Notification&) { guideVisibilityPrefChanged(); });

    m_ButtonDisplayShortCutKey = menuEditorViewShortCutKey("ButtonDisplayShortCutKey");
    m_MenuDisplayShortCutKey = menuEditorViewShortCutKey("ViewDisplayShortCutKey");
    m_PixelDisplayShortCutKey = menuEditorViewShortCutKey("PixelDisplayShortCutKey");

    mViewingTransform = QAVViewingTransformFactory::createUsingClassName(className());
    if (mViewingTransform)
        mViewingTransform->initWithFrame(viewFrame());
    _setupMouseDispatching();
}

VEZIMenuEditorView::~VEZIMenuEditorView()
{
    // The renderer's field leaves the overlay window before the window goes with this view.
    removeOverlayWindow();
    // The editor's renderer lets go of this view now, while the widget's context still exists.
    if (m_EditorModule)
        m_EditorModule->canvasViewWillBeDestroyed();
    m_EditorModule = nullptr;
    if (auto handler = std::move(m_WillBeDestroyed))
        handler();
    m_OwnerModule = nullptr;
    _teardownMouseDispatching();
    m_observers.clear();
    m_MenuDropTargetManager.reset();
    if (m_Renderer)
        m_Renderer->setAlignmentController(nullptr);
    if (m_SubtitleCompositor) {
        m_SubtitleCompositor->setAlignmentController(nullptr);
        _aligner->setRenderer(nullptr);
    }
}

// ---- Binding ----

void VEZIMenuEditorView::setEditorModule(VEZIMenuEditorModule* module)
{
    m_EditorModule = module;
    m_OwnerModule = module;
}

void VEZIMenuEditorView::setSubtitleEditorModule(QAVEditorModule* module)
{
    m_EditorModule = nullptr;
    m_OwnerModule = module;
}

void VEZIMenuEditorView::setSubtitle(DVDOID subtitleInfo, VEZIProject* project)
{
    // A subtitle shows full size at the track's raster; there are no menu drop targets on it.
    m_MenuOID = subtitleInfo;
    m_Project = project;
    m_IsLayered = false;
    _needsRender = true;
    resizeViewToSettings();
}

void VEZIMenuEditorView::setRenderer(QAVRendererImpl* renderer)
{
    // A subtitle compositor letting go of the view takes its objects and drawings off the aligner
    // first (it calls this while it still exists).
    if (m_SubtitleCompositor && renderer != m_RendererImpl) {
        m_SubtitleCompositor->setAlignmentController(nullptr);
        _aligner->setRenderer(nullptr);
    }
    m_RendererImpl = renderer;
    m_SubtitleCompositor = dynamic_cast<VEZISubtitleEditorCompositor*>(renderer);
    m_Renderer = dynamic_cast<VEZIMenuRenderer*>(renderer);
    if (m_Renderer)
        m_Renderer->setAlignmentController(_aligner);
    if (m_SubtitleCompositor) {
        // The subtitle's buttons snap, answer their handles and are outlined as menu objects are: the
        // aligner draws into the compositor's overlay, in the view's pixels.
        _aligner->setRenderer(m_SubtitleCompositor);
        _aligner->setCanvasBounds(QRectF(0, 0, m_SubtitleCompositor->size().width, m_SubtitleCompositor->size().height));
        m_SubtitleCompositor->setAlignmentController(_aligner);
    }
}

void VEZIMenuEditorView::setMenu(DVDOID menu, VEZIProject* project)
{
    if (menu == m_MenuOID && project == m_Project)
        return;
    m_MenuOID = menu;
    m_Project = project;
    _needsRender = true;
    if (project) {
        if (m_MenuDropTargetManager)
            m_MenuDropTargetManager->setTargetOID(menu, *project);
        else
            m_MenuDropTargetManager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(menu, *project);
    }
    m_IsLayered = isDisplayingLayeredMenu();
    _setupFontManagerFromSelection();
    resizeViewToSettings();
}

bool VEZIMenuEditorView::isDisplayingLayeredMenu() const
{
    return m_Project && isValidOID(m_MenuOID) && DVDMenuInterface(*m_Project).isLayeredMenu(m_MenuOID);
}

void VEZIMenuEditorView::setNTSC(bool)
{
    configureViewingTransform();
}

QColor VEZIMenuEditorView::videoBackgroundColor() const
{
    return QColor(0x26, 0x26, 0x26);
}

// ---- Selection ----

void VEZIMenuEditorView::selectionChanged(const QVariantList& selection)
{
    if (!m_Project)
        return;
    QList<DVDOID> items;
    MethodsFromInterfaceLayer ui(*m_Project);
    if (selection.isEmpty() && isValidOID(m_MenuOID)) {
        if (ui.getClassID(m_MenuOID) == eDVDSubtitleInfo_CLASSID) {
            const DVDOID clip = ui.getParentID(m_MenuOID);
            items << clip;
            Platform::NotificationCenter::defaultCenter().postNotification(
                VEZIPlayCursorLocationChangedNotification, this,
                {{kDVDPlayCursorDVDTimeKey, QVariant::fromValue<qulonglong>(DVDClipInterface(*m_Project).getClipStartTime(clip))},
                 {kDVDMovePlayHeadLocationKey, true}});
        } else {
            items << m_MenuOID;
            _setupFontManagerFromSelection();
        }
    }
    for (auto it = selection.crbegin(); it != selection.crend(); ++it)
        items << DVDOID(it->toULongLong());
    if (items.isEmpty() || !m_OwnerModule)
        return;
    VEZIProjectDocument* document = m_OwnerModule->projectDocument();
    if (!document)
        return;
    document->postProjectNotificationName(
        VEZISelectionDidChangeNotification,
        {{VEZISelectionArrayKey, VEZIProjectItem::propertyListRepresentationFromOIDs(items, *m_Project)}});
}

// ---- Sizes ----

QSizeF VEZIMenuEditorView::_viewSize() const
{
    if (!m_Project)
        return QSizeF(width(), height());
    DVDVisualContentInterface ui(*m_Project);
    const DVDOID visual = isValidOID(m_MenuOID) ? ui.visualObjectIDFor(m_MenuOID) : 0;
    DVDResolutionSpecPtr resolution = isValidOID(visual) ? ui.getResolutionSpec(visual) : ui.getDefaultResolutionSpec();
    if (!resolution) {
        menuEditorViewAssert("resSpec", __LINE__);
        return QSizeF(width(), height());
    }
    if (const DVDDisk* disk = m_Project->getDisk())
        if (const DVDStandard* standard = disk->getDVDStandard())
            if (DVDResolutionSpecPtr d1 = standard->resolutionSpecWithD1LowerBounds(resolution))
                resolution = d1;
    return QSizeF(float(uint32_t(resolution->width())), float(uint32_t(resolution->height())));
}

QRect VEZIMenuEditorView::confineRectToMaximumVideoRect(const QRectF& rect) const
{
    float x = float(rect.x()), y = float(rect.y()), w = float(rect.width()), h = float(rect.height());
    const float r = w / h;
    const QSizeF raster = _viewSize();
    const float VW = float(raster.width()), VH = float(raster.height());
    if (m_SquarePixelDisplay) {
        const float a = VW / VH;
        if (r > a)
            w = a * h;
        else
            h = w / a;
        if (w > VW || h > VH) {
            w = VW;
            h = VH;
        }
    } else {
        bool wide = false;
        if (!m_Project) {
            wide = VEZIUserPreferences().getDefaultDisplayModeForStandardVersion(0) != 0;
        } else if (!isValidOID(m_MenuOID)) {
            wide = VEZIUserPreferences().getDefaultDisplayModeForStandardVersion(
                       DVDDiskInterface(*m_Project).getDVDStandardVersion()) != 0;
        } else if (MethodsFromInterfaceLayer(*m_Project).getClassID(m_MenuOID) == eDVDMenu_CLASSID) {
            wide = DVDMenuInterface(*m_Project).isMenuAspectRatio16x9(m_MenuOID);
        } else {
            const DVDOID track = MethodsFromInterfaceLayer(*m_Project).getParentIDOfType(m_MenuOID, eDVDTrack_CLASSID);
            if (!isValidOID(track))
                menuEditorViewAssert("IS_VALID_OID(trackParent)", __LINE__);
            wide = isValidOID(track) && DVDTrackInterface(*m_Project).getTrackAspectRatio(track) != 0;
        }
        const float k = wide ? 16.0f / 9.0f : 4.0f / 3.0f;
        if (r > k)
            w = h * k;
        else
            h = w / k;
        if (wide && h > VH) {
            w = VH * k;
            h = VH;
        } else if (!wide && w > VW) {
            h = VW / k;
            w = VW;
        }
    }
    const int left = int(std::floor(x)), top = int(std::floor(y));
    const int right = int(std::ceil(x + w)), bottom = int(std::ceil(y + h));
    return QRect(left, top, right - left, bottom - top);
}

QPointF VEZIMenuEditorView::menuPointFromViewPoint(const QPointF& point) const
{
    if (!mViewingTransform || width() <= 0 || height() <= 0)
        return point;
    const QAVRect b = mViewingTransform->bounds();
    if (b.size.width <= 0 || b.size.height <= 0)
        return point;
    return QPointF(b.origin.x + point.x() * b.size.width / width(), b.origin.y + point.y() * b.size.height / height());
}

void VEZIMenuEditorView::configureViewingTransform()
{
    if (!mViewingTransform)
        return;
    mViewingTransform->configureWithScreenRect(viewFrame(), m_MenuOID, m_Project);
    const QAVRect b = mViewingTransform->bounds();
    if (m_SubtitleCompositor) {
        // A subtitle's buttons snap and are kept inside its track's picture.
        const VEZISize picture = m_SubtitleCompositor->size();
        _aligner->setCanvasBounds(QRectF(0, 0, picture.width, picture.height));
    }
    if (b.size.width > 0 && b.size.height > 0 && width() > 0 && height() > 0)
        _aligner->setViewScale(width() / b.size.width, height() / b.size.height);
    updateCanvasOverlays();
}

void VEZIMenuEditorView::updateCanvasOverlays()
{
    // The outlines, knobs and the author's guide lines at the current zoom, for the menu shown.
    if (m_Renderer && m_Project && isValidOID(m_MenuOID) && m_Renderer->menu() == m_MenuOID)
        _aligner->updateOverlayForEditorObject(m_MenuOID, m_Project);
    else if (m_SubtitleCompositor)
        _aligner->updateCanvasOverlays();
}

void VEZIMenuEditorView::resizeViewToSettings()
{
    auto* scroll = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
    if (!scroll)
        for (QWidget* w = parentWidget(); w && !scroll; w = w->parentWidget())
            scroll = qobject_cast<QScrollArea*>(w);
    // The scroll view with rulers fits itself to its parent first.
    if (auto* rulers = dynamic_cast<ScrollView*>(scroll))
        rulers->resizeViewToSettings();
    if (scroll) {
        const QSize available = scroll->viewport()->size();
        if (available.width() > 0 && available.height() > 0) {
            const QRect fitted = confineRectToMaximumVideoRect(QRectF(QPointF(0, 0), QSizeF(available)));
            if (QWidget* holder = scroll->widget(); holder && holder != this)
                holder->resize(available);
            setFixedSize(fitted.size().boundedTo(available).expandedTo(QSize(1, 1)));
        }
    }
    configureViewingTransform();
    _needsRender = true;
    if (m_RenderingEnabled && !m_DrawQueued) {
        m_DrawQueued = true;
        QMetaObject::invokeMethod(this, [this] { drawPending(); }, Qt::QueuedConnection);
    }
}

// ---- Drawing ----

void VEZIMenuEditorView::drawPending()
{
    m_DrawQueued = false;
    // The menu renderer, or the subtitle compositor of the subtitle editor.
    QAVRendererImpl* renderer = m_RendererImpl;
    if (!isVisible() || !isValid() || !renderer)
        return;
    if (m_NeedRenderingEnabled) {
        m_NeedRenderingEnabled = false;
        m_RenderingEnabled = true;
        renderer->enableOnScreenRendering(true);
        if (m_Renderer && m_EditorModule && m_EditorModule->isPlaying())
            m_Renderer->startPlayback();
    }
    if (!_needsRender)
        return;
    _needsRender = false;
    configureViewingTransform();
    renderer->reshape();
    placeOverlayWindow();
}

void VEZIMenuEditorView::initializeGL()
{
    QAVOpenGLView::initializeGL();
    // Pictures the renderer uploaded before this context existed (the first menu is loaded while the
    // editor is still hidden) or into the context of an earlier window are not in this one: the
    // editor loads the menu again once the widget has finished making its context.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_EditorModule)
                m_EditorModule->canvasContextWasCreated();
        },
        Qt::QueuedConnection);
}

void VEZIMenuEditorView::paintEvent(QPaintEvent* event)
{
    QAVOpenGLView::paintEvent(event);
    if ((m_NeedRenderingEnabled || _needsRender) && !m_DrawQueued && m_RendererImpl) {
        m_DrawQueued = true;
        QMetaObject::invokeMethod(this, [this] { drawPending(); }, Qt::QueuedConnection);
    }
}

void VEZIMenuEditorView::resizeEvent(QResizeEvent* event)
{
    // A resize of the window (the author dragging its edge) closes a text being edited, keeping what
    // was typed, so the field is never left over a place the resize has moved. A canvas sized anew for
    // its settings (the zoom, square pixels) in a window of the same size keeps the edit open.
    const QSize windowSize = window() ? window()->size() : QSize();
    if (m_Renderer && m_LastWindowSize.isValid() && windowSize != m_LastWindowSize)
        m_Renderer->endCurrentTextEditSession();
    m_LastWindowSize = windowSize;
    QAVOpenGLView::resizeEvent(event);
    _needsRender = true;
    configureViewingTransform();
    placeOverlayWindow();
    update();
}

void VEZIMenuEditorView::showEvent(QShowEvent* event)
{
    QAVOpenGLView::showEvent(event);
    m_NeedRenderingEnabled = true;
    _needsRender = true;
    update();
}

void VEZIMenuEditorView::hideEvent(QHideEvent* event)
{
    // Leaving the window: playback (whose frames come from the decoder's thread) stops before the
    // widget's context can go, and nothing draws until the view is shown again.
    if (m_EditorModule && m_EditorModule->isPlaying())
        m_EditorModule->toggleMenuPlayback(nullptr);
    if (m_RendererImpl && m_RenderingEnabled)
        m_RendererImpl->enableOnScreenRendering(false);
    m_RenderingEnabled = false;
    QAVOpenGLView::hideEvent(event);
}

void VEZIMenuEditorView::guideVisibilityPrefChanged()
{
    if (!isValidOID(m_MenuOID) || !m_Project || !m_Renderer)
        return;
    if (!VEZIUserPreferences().getShowGuidesFlag())
        _aligner->deleteOverlayLayersForEditorObject(m_MenuOID, m_Project);
    else
        _aligner->createOverlayLayersForEditorObject(m_MenuOID, m_Project);
    unsetCursor();
}

// ---- Mouse ----

void VEZIMenuEditorView::_setupMouseDispatching()
{
    mHitList.clear();
    mMouseHandlerTable._clear();
    mMouseHandlerTable.registerSelector([this](const MEVHitInfo& hit) { _processDoubleClickWithHit(hit); },
                                        eDVDButton_CLASSID, QAVMenuLeftMouseDoubleClick::type());
}

void VEZIMenuEditorView::_teardownMouseDispatching()
{
    mMouseHandlerTable._clear();
    mHitList.clear();
}

void VEZIMenuEditorView::registerHitFor(uint64_t oid, QInputEvent* event)
{
    // The renderer registers its hits without the event, on the press or on the release that ends
    // the click: the press of that click is meant.
    const QInputEvent* hitEvent = event ? event : m_LastPress ? m_LastPress.get() : m_CurrentEvent;
    mHitList.push_back(std::make_unique<MEVHitInfo>(DVDOID(oid), hitEvent));
}

void VEZIMenuEditorView::_postProcessMouseEvents()
{
    for (size_t i = 0; i < mHitList.size(); ++i) {
        const MEVHitInfo& hit = *mHitList[i];
        const std::unique_ptr<QAVMenuEvent> event = QAVMenuEventFactory::newEventFrom(hit.event());
        const int32_t eventType = event ? event->eventType() : QAVMenuEvent::type();
        const int32_t objectType = m_Project ? MethodsFromInterfaceLayer(*m_Project).getClassID(hit.oid()) : 0;
        if (const QAVEventDispatchTable::Selector selector = mMouseHandlerTable.selectorForObjectType(objectType, eventType))
            selector(hit);
        else
            menuEditorViewAssert("sel", __LINE__);
    }
    mHitList.clear();
}

void VEZIMenuEditorView::_processDoubleClickWithHit(const MEVHitInfo& hit)
{
    if (!m_Project)
        return;
    _handleDoubleClickOnObject(DVDButtonInterface(*m_Project).getButtonTarget(hit.oid()));
}

std::optional<uint64_t> VEZIMenuEditorView::previewTimeForObject(DVDOID oid, VEZIProject& project)
{
    switch (MethodsFromInterfaceLayer(project).getClassID(oid)) {
    case eDVDTrack_CLASSID:
        return 0;
    case eDVDMarker_CLASSID:
        return DVDMarkerInterface(project).getMarkerPos(oid);
    case eDVDStory_CLASSID: {
        DVDStoryInterface stories(project);
        if (stories.getNumStoryEntries(oid) == 0)
            return std::nullopt;
        const DVDOID entry = stories.getStoryEntryID(oid, 0);
        if (!isValidOID(entry))
            return std::nullopt;
        return DVDMarkerInterface(project).getMarkerPos(stories.getEntryMarkerRef(entry));
    }
    case eDVDStoryEntry_CLASSID:
        return DVDStoryInterface(project).getEntryMarkerPosition(oid);
    default:
        return std::nullopt;
    }
}

void VEZIMenuEditorView::_handleDoubleClickOnObject(DVDOID oid)
{
    // The editor that owns the canvas: the menu editor, or the subtitle editor for a subtitle's buttons.
    VEZIProjectDocument* document = m_OwnerModule ? m_OwnerModule->projectDocument() : nullptr;
    if (!document || !m_Project || !isValidOID(oid))
        return;
    NorvModule* editor = VEZIDocumentCommands(*document, m_OwnerModule->workspaceModule()).editOID(oid);
    document->selectItem(oid);
    const std::optional<uint64_t> time = previewTimeForObject(oid, *m_Project);
    if (!time)
        return;
    auto* previewable = dynamic_cast<QAVPreviewableModule*>(editor);
    if (!previewable)
        return;
    if (VEZIPreviewViewer* viewer = previewable->currentPreviewModule()) {
        viewer->setCurrentTime(qint64(*time));
        // The viewer's delegate follows it: the track editor moves its play cursor there.
        if (auto* timeline = dynamic_cast<VEZIProjectTimelineEditorModule*>(editor))
            timeline->_setTimelineWithPlayCursorDVDTime(*time, true);
    }
}

void VEZIMenuEditorView::routeMouse(QMouseEvent* event)
{
    event->accept();
    if (m_SubtitleCompositor) {
        const QPointF point = menuPointFromViewPoint(event->position());
        // A subtitle button registers its double click on the release that ends it: the press is meant.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_LastPress.reset(static_cast<QMouseEvent*>(event->clone()));
        m_CurrentEvent = event;
        if (event->type() == QEvent::MouseMove)
            m_SubtitleCompositor->mouseDragged(point, event->modifiers());
        else
            m_SubtitleCompositor->processMouse(point, event->type() != QEvent::MouseButtonRelease, event->modifiers(),
                                               event->type() == QEvent::MouseButtonDblClick ? 2 : 1, event);
        m_CurrentEvent = nullptr;
        _postProcessMouseEvents();
        return;
    }
    if (m_Renderer) {
        const QPointF point = menuPointFromViewPoint(event->position());
        QMouseEvent translated(event->type(), point, point, event->globalPosition(), event->button(),
                               event->buttons(), event->modifiers(), event->pointingDevice());
        translated.setTimestamp(event->timestamp());
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_LastPress.reset(static_cast<QMouseEvent*>(translated.clone()));
        m_CurrentEvent = &translated;
        m_Renderer->handleMouseEvent(&translated);
        m_CurrentEvent = nullptr;
    }
    _postProcessMouseEvents();
}

void VEZIMenuEditorView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // A right click opens the context menu, which selects what it hit.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // A press on one of the author's guides drags the guide; the renderer never sees it.
    if (event->button() == Qt::LeftButton &&
        m_GuideTracker->canvasMousePress(menuPointFromViewPoint(event->position()), event->globalPosition())) {
        event->accept();
        return;
    }
    routeMouse(event);
}

void VEZIMenuEditorView::mouseDoubleClickEvent(QMouseEvent* event) { routeMouse(event); }

void VEZIMenuEditorView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_GuideTracker->isDragging()) {
        event->accept();
        m_GuideTracker->mouseDragged(menuPointFromViewPoint(event->position()), event->globalPosition());
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        routeMouse(event);
        return;
    }
    // Over a guide or a knob the cursor areas' cursor replaces the renderer's.
    navigationModifiersChanged(event->modifiers());
    if (const std::optional<QCursor> cursor = m_GuideTracker->cursorAt(menuPointFromViewPoint(event->position())))
        setCursor(*cursor);
}

void VEZIMenuEditorView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    if (m_GuideTracker->isDragging()) {
        event->accept();
        m_GuideTracker->mouseReleased(menuPointFromViewPoint(event->position()), event->globalPosition());
        return;
    }
    routeMouse(event);
}

void VEZIMenuEditorView::navigationModifiersChanged(Qt::KeyboardModifiers modifiers)
{
    // Alt held: the editor's buttons offer their navigation links (its cursor rectangles follow).
    if (m_SubtitleCompositor)
        m_SubtitleCompositor->flagsChanged(modifiers);
    else if (m_Renderer)
        m_Renderer->flagsChanged(modifiers);
    // Ctrl and Alt held together: the arrows over a selected button's edge knobs.
    const bool navigation = (modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier);
    if (m_GuideTracker->setShowNavigationCursor(navigation) && underMouse())
        if (const std::optional<QCursor> cursor = m_GuideTracker->cursorAt(menuPointFromViewPoint(mapFromGlobal(QCursor::pos()))))
            setCursor(*cursor);
}

// ---- Keys ----

void VEZIMenuEditorView::keyPressEvent(QKeyEvent* event)
{
    navigationModifiersChanged(menuEditorViewModifiersAfter(event));
    // Key equivalents (Ctrl held) are the editor module's first, as the window would offer them
    // (the auto-assign shortcut); the canvas takes every key, so they would not reach the window.
    if ((event->modifiers() & Qt::ControlModifier) && m_OwnerModule && m_OwnerModule->performKeyEquivalent(event)) {
        event->accept();
        return;
    }
    const QString characters = event->text().toLower();
    const auto matches = [&](const QString& key) { return !key.isEmpty() && characters.startsWith(key); };
    if (characters.startsWith(QLatin1Char(' '))) {
        // The menu editor plays its menu; the subtitle editor plays the track from its clip.
        if (m_EditorModule)
            m_EditorModule->toggleMenuPlayback(nullptr);
        else if (m_OwnerModule)
            m_OwnerModule->performAction(QStringLiteral("toggleMenuPlayback:"), this);
    } else if (matches(m_ButtonDisplayShortCutKey)) {
        VEZIMenuEditorModule::toggleButtonDisplayState();
    } else if (matches(m_MenuDisplayShortCutKey)) {
        VEZIMenuEditorModule::toggleViewDisplayState();
    } else if (matches(m_PixelDisplayShortCutKey)) {
        // The default both editors follow.
        VEZIMenuEditorModule::togglePixelDisplayState();
    } else if (m_SubtitleCompositor) {
        m_SubtitleCompositor->keyDown(event);
    } else if (m_Renderer) {
        m_Renderer->keyDown(event);
    }
    event->accept();
}

void VEZIMenuEditorView::keyReleaseEvent(QKeyEvent* event)
{
    navigationModifiersChanged(menuEditorViewModifiersAfter(event));
    if (m_Renderer)
        m_Renderer->keyUp(event);
    event->accept();
}

void VEZIMenuEditorView::focusInEvent(QFocusEvent* event)
{
    _setupFontManagerFromSelection();
    takeFontAndColorPanels();
    QAVOpenGLView::focusInEvent(event);
}

// ---- The font and colour panels ----

void VEZIMenuEditorView::takeFontAndColorPanels()
{
    if (!m_Renderer && !m_SubtitleCompositor)
        return;
    VEZIColorWell::takeSharedPanels(this);
    if (QFontDialog* fonts = QAVXNSTextView::fontPanel()) {
        disconnect(fonts, &QFontDialog::currentFontChanged, this, nullptr);
        connect(fonts, &QFontDialog::currentFontChanged, this, [this](const QFont& font) { changeFont(font); });
    }
    QColorDialog* colors = VEZIColorWell::sharedColorPanel();
    disconnect(colors, &QColorDialog::currentColorChanged, this, nullptr);
    connect(colors, &QColorDialog::currentColorChanged, this, [this](const QColor& color) {
        // A colour well that took the panel keeps its colours to itself.
        if (!VEZIColorWell::activeWell())
            changeColor(color);
    });
}

void VEZIMenuEditorView::_setupFontManagerFromSelection()
{
    if (!m_Project || !isValidOID(m_MenuOID) || DVDMenuInterface(*m_Project).getClassID(m_MenuOID) != eDVDMenu_CLASSID)
        return;
    std::optional<QFont> font;
    const DVDOID key = m_Renderer ? DVDOID(m_Renderer->keyButtonOID()) : 0;
    if (isValidOID(key)) {
        const DVDStyledText text = DVDButtonInterface(*m_Project).getButtonText(key);
        if (text.isEmpty())
            return;
        const QVariant attribute = text.attributesAt(0).value(kDVDFontAttribute);
        if (!attribute.canConvert<QFont>())
            return;
        font = attribute.value<QFont>();
    } else if (const std::optional<VEZIFont> menuFont = DVDMenuInterface(*m_Project).getTextObjectDefaultFont(m_MenuOID)) {
        font = QFont(menuFont->name);
        font->setPointSizeF(menuFont->pointSize > 0 ? menuFont->pointSize : font->pointSizeF());
    }
    QFontDialog* panel = QAVXNSTextView::fontPanel();
    if (!font || !panel)
        return;
    const QSignalBlocker showing(panel);
    panel->setCurrentFont(*font);
}

void VEZIMenuEditorView::changeFont(const QFont& font)
{
    // The menu's renderer, or a subtitle's compositor (the text it edits in place).
    if (m_Renderer)
        m_Renderer->setFont(font);
    else if (m_SubtitleCompositor)
        m_SubtitleCompositor->setFont(font);
}

void VEZIMenuEditorView::changeColor(const QColor& color)
{
    if (m_Renderer)
        m_Renderer->setColor(color);
    else if (m_SubtitleCompositor)
        m_SubtitleCompositor->setColor(color);
}

void VEZIMenuEditorView::focusOutEvent(QFocusEvent* event)
{
    // The keyboard leaving for the canvas's own edit field (the renderer giving it the keyboard as the
    // session starts) does not end the session; leaving for anything else does.
    const QWidget* next = QApplication::focusWidget();
    if (m_Renderer && !(next && isAncestorOf(next)))
        m_Renderer->endCurrentTextEditSession();
    // Without the keyboard the canvas hears no more of the modifier keys (the menu bar takes an Alt
    // pressed alone as it comes up): what it shows for them goes, until the mouse moves in with some.
    if (!(next && isAncestorOf(next)))
        navigationModifiersChanged({});
    QAVOpenGLView::focusOutEvent(event);
}

// ---- Drags ----

uint64_t VEZIMenuEditorView::microsecondClock()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return uint64_t(clock.nsecsElapsed() / 1000);
}

void VEZIMenuEditorView::startDragRest(const QPointF& location, uint64_t now)
{
    m_DropTargetPaletteDelay = std::max(VEZIUserPreferences().getDropTargetPaletteDelay(), kMinimumDropTargetPaletteDelay);
    m_StartTime = now;
    m_SavedDragPoint = location;
}

bool VEZIMenuEditorView::dragRestedAt(const QPointF& location, uint64_t now)
{
    if (location != m_SavedDragPoint) {
        m_StartTime = now;
        m_SavedDragPoint = location;
        return false;
    }
    return now - m_StartTime > uint64_t(m_DropTargetPaletteDelay);
}

void VEZIMenuEditorView::openDropPaletteIfRested(const QMimeData& drag, const QPointF& viewPoint)
{
    if (!dragRestedAt(viewPoint, microsecondClock()) || refusesDrags())
        return;
    VEZIDropTargetManager* palette = dropPalette();
    if (!palette || palette->windowIsShowing())
        return;
    // The drop managers' hover hook; the menu's opens the application's palette.
    VEZIDragNDropManager& manager = *m_MenuDropTargetManager;
    manager.createDropTargetWindow(drag, mapToGlobal(viewPoint.toPoint()), m_OnButton ? m_CurButtonOID : 0,
                                   menuPointFromViewPoint(viewPoint));
}

void VEZIMenuEditorView::restartDragRestTimer(const QMimeData& drag)
{
    m_DragData = &drag;
    if (!m_DragRestTimer) {
        m_DragRestTimer = new QTimer(this);
        m_DragRestTimer->setSingleShot(true);
        m_DragRestTimer->setTimerType(Qt::PreciseTimer);
        connect(m_DragRestTimer, &QTimer::timeout, this, [this] {
            if (!m_DragData)
                return;
            // Fired before the pointer has rested for the whole delay (a timer may come a little
            // early): wait for the rest of it, or the palette would never open for a still pointer.
            const uint64_t rested = microsecondClock() - m_StartTime;
            if (rested <= uint64_t(m_DropTargetPaletteDelay)) {
                m_DragRestTimer->start(int((uint64_t(m_DropTargetPaletteDelay) - rested) / 1000) + 1);
                return;
            }
            openDropPaletteIfRested(*m_DragData, m_SavedDragPoint);
        });
    }
    m_DragRestTimer->start(m_DropTargetPaletteDelay / 1000 + 1);
}

void VEZIMenuEditorView::stopDragRestTimer()
{
    m_DragData = nullptr;
    if (m_DragRestTimer)
        m_DragRestTimer->stop();
}

bool VEZIMenuEditorView::refusesDrags() const
{
    return QApplication::activeModalWidget() != nullptr || !m_Project || !m_MenuDropTargetManager ||
           (isValidOID(m_MenuOID) && MethodsFromInterfaceLayer(*m_Project).getClassID(m_MenuOID) == eDVDSubtitleInfo_CLASSID);
}

void VEZIMenuEditorView::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
    if (refusesDrags() || !event->mimeData())
        return;
    m_DragType = VEZIDragNDropManager::determineDragTypeFromSender(*event->mimeData(), *m_Project, true);
    const int operation = m_MenuDropTargetManager->validateDrop(m_DragType, m_MenuOID, m_IsLayered);
    if (operation == 0)
        return;
    startDragRest(event->position(), microsecondClock());
    restartDragRestTimer(*event->mimeData());
    m_OnButton = false;
    m_CurButtonOID = 0;
    if (m_Renderer)
        m_Renderer->showDropHighlightByOID(m_MenuOID, true);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

VEZIDropTargetManager* VEZIMenuEditorView::dropPalette()
{
    VEZIAppDelegate* delegate = VEZIAppDelegate::shared();
    return delegate ? delegate->dropTargetManager() : nullptr;
}

void VEZIMenuEditorView::closeDropPaletteOutside(const QPoint& globalPoint)
{
    VEZIDropTargetManager* palette = dropPalette();
    if (palette && palette->windowIsShowing() && !palette->dropTargetWindowFrame().contains(globalPoint))
        palette->destroyTargetWindow();
}

void VEZIMenuEditorView::dragMoveEvent(QDragMoveEvent* event)
{
    event->ignore();
    if (refusesDrags())
        return;
    closeDropPaletteOutside(mapToGlobal(event->position().toPoint()));
    const QPointF point = menuPointFromViewPoint(event->position());
    const DVDOID button = m_Renderer ? DVDOID(m_Renderer->buttonHit(point)) : 0;
    const int operation = m_MenuDropTargetManager->validateDrop(m_DragType, m_MenuOID, m_IsLayered);
    if (isValidOID(button) && m_MenuDropTargetManager->validateDrop(m_DragType, button, m_IsLayered) != 0) {
        // The object under the pointer takes the drop: it is highlighted instead of the menu.
        if (!m_OnButton || button != m_CurButtonOID) {
            m_OnButton = true;
            m_CurButtonOID = button;
            if (m_Renderer) {
                m_Renderer->dropHighlightReset();
                m_Renderer->showDropHighlightByOID(button, true);
            }
        }
    } else {
        if (operation == 0)
            return;
        if (m_OnButton) {
            m_OnButton = false;
            m_CurButtonOID = 0;
            if (m_Renderer) {
                m_Renderer->dropHighlightReset();
                m_Renderer->showDropHighlightByOID(m_MenuOID, true);
            }
        }
    }
    openDropPaletteIfRested(*event->mimeData(), event->position());
    restartDragRestTimer(*event->mimeData());
    if (operation == 0 && !m_OnButton)
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void VEZIMenuEditorView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // The pointer may have gone onto the palette, which then stays.
    closeDropPaletteOutside(QCursor::pos());
    stopDragRestTimer();
    m_OnButton = false;
    m_CurButtonOID = 0;
    if (m_Renderer)
        m_Renderer->dropHighlightReset();
    event->accept();
}

void VEZIMenuEditorView::dropEvent(QDropEvent* event)
{
    event->ignore();
    stopDragRestTimer();
    if (refusesDrags() || !event->mimeData())
        return;
    if (VEZIDropTargetManager* palette = dropPalette())
        palette->destroyTargetWindow();
    const QPointF point = menuPointFromViewPoint(event->position());
    const DVDOID button = m_Renderer ? DVDOID(m_Renderer->buttonHit(point)) : 0;
    m_OnButton = false;
    m_CurButtonOID = 0;
    if (m_Renderer)
        m_Renderer->dropHighlightReset();
    if (m_MenuDropTargetManager->performDefaultDragOperation(*event->mimeData(), button, point))
        event->acceptProposedAction();
}
