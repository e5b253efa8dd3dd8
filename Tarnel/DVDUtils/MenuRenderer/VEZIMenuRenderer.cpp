#include "VEZIMenuRenderer.h"
#include "VEZIMenuAlignment.h"
#include "VEZIMenuRendererAssert.h"

#include "QAVMenuExportState.h"
#include "QAVMenuRendererPerformanceMonitor.h"
#include "QAVMenuTextureFilteringStrategy.h"
#include "SXStackHandleClass.h"
#include "VEZIMenuRefreshSuspension.h"
#include "VEZIMenuRendererButton.h"
#include "VEZIMenuRendererCursors.h"
#include "VEZIMenuRendererLayer.h"
#include "VEZIMenuRendererMotionTarget.h"
#include "VEZIMenuRendererStreamingClient.h"
#include "VEZISubpictureOverlayManager.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Compositing/VEZICompositeManager.h"
#include "DVDUtils/Rendering/QAVPlaybackStateController.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/HeadlessGLContext.h"
#include "Graphics/ImageRep.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/UserDefaults.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include <GL/gl.h>

#include <cmath>
#include <mutex>
#include <cstring>

bool gEnableButtonAlphaChannel = true;

namespace {

const char* const kSourceFile = "Tarnel/DVDUtils/MenuRenderer/VEZIMenuRenderer";


// The renderer's drawing lock for a scope (it comes before the view's context: see lock()).
class DrawingHold {
public:
    explicit DrawingHold(VEZIMenuRenderer* renderer) : m_renderer(renderer) { m_renderer->lock(); }
    ~DrawingHold() { m_renderer->unlock(); }
    DrawingHold(const DrawingHold&) = delete;
    DrawingHold& operator=(const DrawingHold&) = delete;

private:
    VEZIMenuRenderer* m_renderer;
};

// The stack's output context over a render canvas: the canvas makes its own context current.
class CanvasGLContext : public Platform::GLContextInterface {
public:
    explicit CanvasGLContext(QAVRenderCanvas* canvas) : m_canvas(canvas) {}
    bool makeCurrent() override
    {
        // A view that has not made its context yet has none to lend.
        if (!m_canvas || !m_canvas->isReadyToDraw())
            return false;
        if (!m_canvas->hasCurrentContext())
            m_canvas->makeCurrent();
        return m_canvas->hasCurrentContext();
    }
    void flush() override { glFlush(); }

private:
    QAVRenderCanvas* m_canvas;
};

// Every menu renderer uses the one layer engine: the first opens it and the last to go closes it, so
// that no renderer's stack outlives the engine under it.
std::mutex gEngineUsersMutex;
int gEngineUsers = 0;

bool retainLayerEngine()
{
    const std::lock_guard<std::mutex> lock(gEngineUsersMutex);
    if (gEngineUsers == 0 && !SXEngine_Open(nullptr))
        return false;
    ++gEngineUsers;
    return true;
}

void releaseLayerEngine()
{
    const std::lock_guard<std::mutex> lock(gEngineUsersMutex);
    if (gEngineUsers > 0 && --gEngineUsers == 0)
        SXEngine_Close();
}

void setParams(MR_EntityParams& params, uint64_t menuOID, DVDProject* project)
{
    std::shared_ptr<DVDResolutionSpec> spec;
    if (project) {
        const DVDVisualContentInterface content(*project);
        if (menuOID != 0) {
            spec = content.getResolutionSpec(menuOID);
            MRAssert(spec);
        }
        if (!spec)
            spec = content.getDefaultResolutionSpec();
    }
    MRAssert(project);
    if (!spec) {
        params = {};
        return;
    }
    params.mSize = {float(spec->width()), float(spec->height())};
    params.mFrameDuration = spec->frameRate() > 0 ? uint64_t((1.0 / spec->frameRate()) * 27000000.0) : 0;
}

void clearParams(MR_EntityParams& params) { params = {}; }

QAVRect toQAVRect(const VEZISize& size) { return QAVRect{{0, 0}, size}; }

SXRect toSXRect(const QAVRect& r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }

} // namespace

// Takes the renderer's lock while the output context follows the canvas, then draws unless playing.
void reshape(VEZIMenuRenderer* renderer, bool render)
{
    MRAssert(renderer);
    if (!renderer)
        return;
    renderer->lock();
    try {
        if (renderer->mStackHandle)
            renderer->_setDisplayAndClipRects();
        if (renderer->m_CompositeManager)
            renderer->m_CompositeManager->reshape();
    } catch (...) {
        renderer->unlock();
        throw;
    }
    renderer->unlock();
    if (render && !renderer->isPlaying())
        renderer->render();
}

// ---- Construction ---------------------------------------------------------------------------------------

VEZIMenuRenderer::VEZIMenuRenderer() { _setInitialState(); }

VEZIMenuRenderer::VEZIMenuRenderer(QAVRenderCanvas* canvas)
{
    _setInitialState();
    setCanvas(canvas);
}

VEZIMenuRenderer::VEZIMenuRenderer(ExportTag)
{
    (void)QAVMenuRendererPerformanceMonitor::getTheMonitor();
    m_renderingState = kRenderingExport;
    m_menuDisplayState = kDisplayBackgroundOnly;
    m_BackgroundVisible = true;
    m_IsButtonOutlineVisible = false;
    m_UseField = false;
    gEnableButtonAlphaChannel = Platform::UserDefaults::standard().hasValue(QStringLiteral("VEZIEnableButtonAlphaChannel"))
                                    ? Platform::UserDefaults::standard().boolForKey(QStringLiteral("VEZIEnableButtonAlphaChannel"))
                                    : true;
    mEngineOpened = retainLayerEngine();
    MRAssert(!m_PlaybackStateController);
    m_PlaybackStateController = std::make_unique<QAVPlaybackStateController>();
    mExportState = std::make_unique<QAVMenuExportState>();
}

std::unique_ptr<VEZIMenuRenderer> VEZIMenuRenderer::initWithForExport()
{
    return std::unique_ptr<VEZIMenuRenderer>(new VEZIMenuRenderer(ExportTag{}));
}

void VEZIMenuRenderer::_setInitialState()
{
    // The performance monitor is made here, on the thread that makes renderers, before any feed from
    // a drawing thread asks for it.
    (void)QAVMenuRendererPerformanceMonitor::getTheMonitor();
    clearParams(mMenuParams);
    const Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    gEnableButtonAlphaChannel = defaults.hasValue(QStringLiteral("VEZIEnableButtonAlphaChannel"))
                                    ? defaults.boolForKey(QStringLiteral("VEZIEnableButtonAlphaChannel"))
                                    : true;
    m_canvas = nullptr;
    m_renderingState = kRenderingNormal;
    m_IsButtonOutlineVisible = true;
    m_UseField = VEZIUserPreferences().getShowSingleFieldPreview();
    mEngineOpened = retainLayerEngine();
    m_KeyButtonOID = 0;
    m_PlaybackStateController = std::make_unique<QAVPlaybackStateController>();
}

VEZIMenuRenderer::~VEZIMenuRenderer()
{
    RefreshSuspension suspension(this, true);
    _stopTime();
    _removeObservers();
    // No frame may arrive once the layers start going.
    if (m_MultiStreamDecoder) {
        _stopDecoderThread();
        m_MultiStreamDecoder->setCallbackTarget(nullptr);
    }
    m_DrawingFromSeperateThread = false;
    _releaseBackgroundAudio();
    // The layers' textures live in the view's context; a view that never made one holds none.
    if (m_canvas && m_canvas->isReadyToDraw())
        m_canvas->makeCurrent();
    _releaseButtons();
    _deleteOverlayLayers();
    // The alignment controller's drawings leave the overlay before the compositor goes.
    showDropHighlight(false);
    if (m_AlignmentController)
        m_AlignmentController->setRenderer(nullptr);
    _deleteBackgroundStreamingLayer();
    _deleteBackgroundLayers();
    _closeAllStreamingClients();
    deactivate();
    setDecoder(std::shared_ptr<MSDPipelineAdapter>());
    if (m_canvas)
        m_canvas->setRenderer(nullptr);
    mStackHandle.reset();
    m_CompositeManager.reset();
    m_CanvasContext.reset();
    mExportContext.reset();
    mThumbnailContext.reset();
    if (m_canvas) {
        m_canvas->doneCurrent();
        m_canvas->release();
        m_canvas = nullptr;
    }
    if (mEngineOpened)
        releaseLayerEngine();
}

// ---- Canvas ---------------------------------------------------------------------------------------------

void VEZIMenuRenderer::setCanvas(QAVRenderCanvas* canvas)
{
    MRAssert(!isPlaying());
    if (canvas)
        canvas->retain();
    if (m_canvas) {
        m_canvas->setRenderer(nullptr);
        m_canvas->release();
    }
    m_canvas = canvas;
    m_CompositeManager.reset();
    m_CanvasContext.reset();
    _updateCursorTracker();
    if (!m_canvas)
        return;
    m_canvas->setRenderer(this);
    m_CanvasContext = std::make_unique<CanvasGLContext>(m_canvas);
    m_CompositeManager =
        VEZICompositeManager::initWithCanvas(m_canvas, this, VEZICompositeManager::kCompositeEngineOpenGL);
    if (m_SuspendRefresh)
        _setupCanvasAndRender(true);
    if (mStackHandle) {
        SXStack_SetFlipVertical(mStackHandle->getStackHandle(), outputOrientation() == QAVRenderCanvas::kOrientationOffscreen);
        _setDisplayAndClipRects();
        activate();
    }
}

Platform::GLContextInterface* VEZIMenuRenderer::outputContext()
{
    // A thumbnail is drawn into a context of its own, whatever the renderer draws into otherwise.
    if (mThumbnailContext)
        return mThumbnailContext.get();
    if (m_canvas)
        return m_CanvasContext.get();
    return mExportContext.get();
}

int32_t VEZIMenuRenderer::outputOrientation() const
{
    if (mThumbnailContext)
        return QAVRenderCanvas::kOrientationBase;
    if (m_canvas)
        return m_canvas->orientation();
    // The export renderer's own context is read back top row first: the stack is not flipped for it.
    return QAVRenderCanvas::kOrientationBase;
}

// ---- Loading --------------------------------------------------------------------------------------------

void VEZIMenuRenderer::setMenu(uint64_t menuOID, DVDProject* project)
{
    const uint32_t language = project ? DVDDiskInterface(*project).getCurrentLanguageIndex() : 0;
    setMenu(menuOID, project, language);
}

void VEZIMenuRenderer::setMenu(uint64_t menuOID, DVDProject* project, uint32_t languageIndex)
{
    setMenu(menuOID, project, languageIndex, 0);
}

void VEZIMenuRenderer::setMenu(uint64_t menuOID, DVDProject* project, uint32_t languageIndex, uint64_t defaultButton)
{
    _preLoadMenu();
    if (menuOID != m_MenuOID || project != m_Project) {
        RefreshSuspension suspension(this, true);
        _unloadMenu();
        m_PlaybackStateController->setPlaybackState(2);
        _loadMenu(menuOID, project, languageIndex, defaultButton);
    } else {
        _loadStartPoint();
    }
    _postLoadMenu();
}

void VEZIMenuRenderer::_preLoadMenu()
{
    // The menu's drop highlight belongs to the menu shown until now.
    showDropHighlight(false);
}

void VEZIMenuRenderer::_postLoadMenu()
{
    RefreshSuspension suspension(this, false);
    if (m_IsLayeredMenu)
        refreshPhotoShopLayer();
    compositeOverlay();
    if (m_canvas && m_Project && m_MenuOID != 0) {
        if (QAVViewingTransform* transform = m_canvas->viewingTransform())
            transform->configureWithScreenRect(m_canvas->frame(), m_MenuOID, m_Project);
    }
}

void VEZIMenuRenderer::_loadMenu(uint64_t menuOID, DVDProject* project, uint32_t languageIndex,
                                 uint64_t defaultButton)
{
    m_MenuOID = menuOID;
    m_Project = project;
    m_CurrentLanguageIndex = languageIndex;
    if (menuOID == 0 || !project) {
        m_MenuOID = 0;
        clearParams(mMenuParams);
        render();
        return;
    }
    setParams(mMenuParams, menuOID, project);
    m_MenuArrayOID = project->getDVDMenuArray() ? project->getDVDMenuArray()->getID() : 0;
    _readMenuFromDO();
    if (m_renderingState != kRenderingExport)
        _installObservers();
    _setupCanvasAndRender(false);
    if (defaultButton != 0 && defaultButton != ~uint64_t(0))
        setButtonSelect(defaultButton);
    // A menu switched to while the last one played goes on playing; its highlights wait for the loop point.
    const bool restart = m_RestartPlayback;
    m_RestartPlayback = false;
    if (restart && m_MenuDuration > m_LoopDuration) {
        setOverlayVisible(false);
        m_DisplayOverlayOnLoopPoint = m_menuDisplayState != kDisplayBackgroundOnly;
    }
    compositeOverlay();
    if (m_IsLayeredMenu)
        refreshPhotoShopLayer();
    if (restart) {
        startPlayback();
    } else {
        _loadStartPoint();
        render();
    }
}

void VEZIMenuRenderer::_readMenuFromDO()
{
    deactivate();
    _createLayerStack();
    const DVDMenuInterface menus(*m_Project);
    const uint64_t menu = m_MenuOID;
    m_IsLayeredMenu = menus.isLayeredMenu(menu);
    m_Is16X9OutputSize = menus.isMenuAspectRatio16x9(menu);
    const uint64_t start = menus.getMenuMotionStart(menu);
    const uint64_t loop = menus.getMenuLoopPoint(menu);
    const uint64_t duration = menus.getMenuMotionDuration(menu);
    m_MenuDuration = duration;
    m_PlaybackStateController->setCurrentTime(0);
    m_PlaybackStateController->setEndTime(duration);
    m_LoopDuration = duration + start - loop;

    const std::optional<VEZIColor> shadow = menus.getShadowColor(menu);
    m_ShadowInfo.color = shadow ? QColor::fromRgbF(float(shadow->red), float(shadow->green), float(shadow->blue),
                                                   float(shadow->alpha))
                                : QColor();
    m_ShadowInfo.angle = menus.getShadowAngle(menu);
    m_ShadowInfo.opacity = menus.getShadowOpacity(menu);
    m_ShadowInfo.offset = menus.getShadowOffset(menu);
    const float radius = menus.getShadowRadius(menu);
    m_ShadowInfo.radius = std::isfinite(radius) ? int32_t(radius) : 0;

    m_ColorPaletteOID = menus.getMenuColorPaletteID(menu);
    m_HighlightInfoOID = menus.getMenuHighlightInfoID(menu);
    if (m_SubpictureOverlayManager)
        m_SubpictureOverlayManager->setColorTables(m_Project, m_ColorPaletteOID, menus.getMenuColorInfoID(menu),
                                                   m_HighlightInfoOID);

    uint64_t videoAsset, overlayAsset;
    const uint8_t language = uint8_t(m_CurrentLanguageIndex & 0xFF);
    if (m_renderingState <= kRenderingActivated) {
        videoAsset = menus.getMenuVideoAssetID(menu);
        overlayAsset = menus.getMenuSubpictureAssetID(menu);
    } else {
        videoAsset = menus.getMenuVideoAssetID(menu, language);
        overlayAsset = menus.getMenuSubpictureAssetID(menu, language);
    }
    _setBackground(videoAsset);
    _setBackgroundAudio(_menuAudioStream());

    const uint32_t count = menus.getNumMenuButtons(menu);
    m_MenuButtons.reserve(36);
    for (uint32_t i = 0; i < count; ++i) {
        auto button = VEZIMenuRendererButton::initWithOID(menus.getMenuButtonID(menu, i), m_Project, this, m_ShadowInfo);
        if (!button)
            continue;
        button->setOutlineVisible(m_IsButtonOutlineVisible);
        button->setMenuRenderingState(m_renderingState);
        button->setBackgroundLayersVisible(m_BackgroundVisible);
        m_MenuButtons.push_back(std::move(button));
    }
    _setOverlayImageOID(overlayAsset);
    // Display state 1 (the export renderer's) shows the background alone.
    if (m_menuDisplayState == kDisplayBackgroundOnly)
        setOverlayVisible(false);
    compositeOverlay();
    if (m_OnScreenRenderingEnabled) {
        activate();
        render();
    }
}

// ---- The stack ------------------------------------------------------------------------------------------

void VEZIMenuRenderer::_createLayerStack()
{
    MRAssert(mMenuParams.mSize.width != 0 && mMenuParams.mSize.height != 0);
    _deleteLayerStack();
    _newLayerStack();
}

void VEZIMenuRenderer::_newLayerStack()
{
    MRAssert(!isPlaying());
    const float width = mMenuParams.mSize.width;
    const float height = mMenuParams.mSize.height;
    // The export renderer draws into its own context, there before the stack starts performing.
    if (!m_canvas && m_renderingState == kRenderingExport &&
        (!mExportContext || mExportContext->width() != int(width) || mExportContext->height() != int(height)))
        mExportContext = std::make_unique<Platform::HeadlessGLContext>(int(width), int(height));
    m_colorBytesPerRow = 4 * ((int32_t(width) + 15) / 16 * 16);
    mStackHandle.reset(SXStackHandleClass::initWithStackHandle(SXStack_Create(kSXStackCoordinatesEngine, {width, height})));
    SXOpaqueStack stack = mStackHandle->getStackHandle();
    SXStack_SetFlipVertical(stack, outputOrientation() == QAVRenderCanvas::kOrientationOffscreen);
    SXStack_SetCalculationSize(stack, width, height);
    _setupLayerStackBackgroundColor();
    _createOverlayLayers();
    setOverlayVisible(true);
    _setDisplayAndClipRects();
    m_MenuButtons.reserve(36);
    _stopTime();
}

uint32_t VEZIMenuRenderer::packedMenuBackgroundColor()
{
    const std::optional<VEZIColor> color = VEZIUserPreferences().getMenuDefaultBackgroundColor();
    const VEZIColor c = color.value_or(VEZIColor{0, 0, 0, 1});
    const auto byte = [](double component) {
        const double value = std::clamp(component, 0.0, 1.0) * 255.0;
        return uint32_t(value);
    };
    return byte(c.alpha) << 24 | byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
}

void VEZIMenuRenderer::_setupLayerStackBackgroundColor()
{
    if (mStackHandle)
        SXStack_SetBackgroundColor(mStackHandle->getStackHandle(), packedMenuBackgroundColor());
}

void VEZIMenuRenderer::_createOverlayLayers()
{
    MRAssert(mMenuParams.mSize.width != 0 && mMenuParams.mSize.height != 0);
    const int32_t width = int32_t(mMenuParams.mSize.width);
    const int32_t height = int32_t(mMenuParams.mSize.height);
    if (width <= 0 || height <= 0 || !mStackHandle)
        return;
    m_SubpictureOverlayLayerMemory.assign(size_t(height) * size_t(m_colorBytesPerRow / 4), 0);
    m_SubpictureOverlayLayer.reset(VEZIMenuRendererLayer::initWithImage(
        m_SubpictureOverlayLayerMemory.data(), width, height, m_colorBytesPerRow, -1, mStackHandle->getStackHandle(),
        toQAVRect(mMenuParams.mSize)));
    if (m_SubpictureOverlayLayer) {
        m_SubpictureOverlayLayer->setUseClientStorage(false);
        m_SubpictureOverlayLayer->setLayerPremultiplied(true);
    }
    m_SubpictureOverlayManager = std::make_unique<VEZISubpictureOverlayManager>(m_MenuOID, m_Project);
    m_SubpictureOverlayManager->configureWithOutputContext(m_SubpictureOverlayLayerMemory.data(), uint32_t(width),
                                                           uint32_t(height), uint32_t(m_colorBytesPerRow), this);
}

void VEZIMenuRenderer::_deleteOverlayLayers()
{
    m_SubpictureOverlayManager.reset();
    m_SubpictureOverlayLayer.reset();
    m_SubpictureOverlayLayerMemory.clear();
}

void VEZIMenuRenderer::_setOverlayImageOID(uint64_t assetOID)
{
    if (!m_SubpictureOverlayManager)
        return;
    QImage image;
    bool keepAspect = true;
    if (assetOID != 0 && m_Project) {
        const DVDAssetInterface assets(*m_Project);
        std::optional<uint64_t> layers;
        if (assets.getAssetFormat(assetOID) == 15)
            layers = uint64_t(1) << (DVDMenuInterface(*m_Project).getSelectedOverlayLayer(m_MenuOID) & 63);
        const std::shared_ptr<DVDResolutionSpec> spec = _resolutionSpec();
        const auto picture = assets.getPictureAssetScaleImage(
            assetOID, layers, QSizeF(mMenuParams.mSize.width, mMenuParams.mSize.height), Qt::white, false,
            m_Is16X9OutputSize, spec.get());
        if (picture) {
            image = QImage(int(mMenuParams.mSize.width), int(mMenuParams.mSize.height),
                           QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            VEZIMenuRendererButton::drawImageInto(image, picture, QRectF(0, 0, image.width(), image.height()),
                                                  Platform::CompositingOperation::SourceOver);
        }
        keepAspect = false;
    }
    const int32_t encoding = m_Project ? DVDMenuInterface(*m_Project).getMenuOverlayEncoding(m_MenuOID) : 0;
    m_SubpictureOverlayManager->setUserImage(image, encoding, keepAspect, m_Is16X9OutputSize);
}

std::shared_ptr<DVDResolutionSpec> VEZIMenuRenderer::_resolutionSpec() const
{
    if (!m_Project)
        return nullptr;
    const DVDVisualContentInterface content(*m_Project);
    if (m_MenuOID != 0) {
        if (auto spec = content.getResolutionSpec(m_MenuOID))
            return spec;
        MRAssert(false && "the menu has a resolution");
    }
    return content.getDefaultResolutionSpec();
}

void VEZIMenuRenderer::_deleteBackgroundLayers()
{
    m_BackgroundMediaLayer.reset();
    m_ThumbnailImage = QImage();
}

void VEZIMenuRenderer::_releaseButtons()
{
    // Gestures and the edit session refer to buttons: they go first. The menu's floating field goes
    // with them, without making a text object.
    m_Gesture.reset();
    m_CurTextEditingButton = nullptr;
    _closeMenuTextField();
    m_RendererTextEditing = false;
    m_RetiredButtons.clear();
    m_MenuButtons.clear();
}

void VEZIMenuRenderer::_deleteLayerStack()
{
    _stopTime();
    _deleteBackgroundStreamingLayer();
    _deleteBackgroundLayers();
    _releaseButtons();
    _deleteOverlayLayers();
    mActive = false;
    mStackHandle.reset();
    if (m_canvas)
        m_canvas->onEndOfStream(this);
}

void VEZIMenuRenderer::_unloadMenu()
{
    m_KeyButtonOID = 0;
    if (m_MenuOID != 0) {
        m_ComplexNotificationInProgress = false;
        m_RestartPlayback = isPlaying();
        _stopTime();
        _removeObservers();
        _stopPipeline();
        _releaseBackgroundAudio();
        m_IsInScrubbingSession = false;
        m_NeedsCompositeOverlay = false;
        {
            // The layers' textures live in the view's context: it is taken, as every drawing takes it,
            // under the renderer's lock, and let go with it.
            const DrawingHold hold(this);
            if (m_canvas && m_canvas->isReadyToDraw())
                m_canvas->makeCurrent();
            _deleteBackgroundStreamingLayer();
            _deleteBackgroundLayers();
            m_BackgroundAssetID = 0;
            m_BackgroundAssetTime = 0;
            _releaseButtons();
            _deleteOverlayLayers();
        }
        const uint64_t menu = m_MenuOID;
        m_MenuOID = 0;
        if (m_AlignmentController)
            m_AlignmentController->deleteOverlayLayersForEditorObject(menu, m_Project);
    }
    MRAssert(!m_SubpictureOverlayLayer && !m_BackgroundMediaLayer && !m_SubpictureOverlayManager);
}

int32_t VEZIMenuRenderer::getMaxLayerIndex() const
{
    return m_SubpictureOverlayLayer ? m_SubpictureOverlayLayer->getLayerIndex() : -1;
}

void VEZIMenuRenderer::setButtonSelect(uint64_t buttonOID)
{
    for (const auto& button : m_MenuButtons) {
        if (button->getOID() == buttonOID) {
            button->forceSelected();
            m_KeyButtonOID = buttonOID;
        } else {
            button->forceOff();
        }
    }
    // As for an activation: the overlay shows the new highlight at once, and a layered picture the
    // layers of the state each button is now forced into.
    compositeOverlay();
    if (m_IsLayeredMenu)
        refreshPhotoShopLayer();
    render();
}

uint64_t VEZIMenuRenderer::currentTime() const
{
    return m_PlaybackStateController ? m_PlaybackStateController->currentTime() : 0;
}

// ---- Output context -------------------------------------------------------------------------------------

void VEZIMenuRenderer::_setDisplayAndClipRects()
{
    if (!mStackHandle)
        return;
    const QAVRect view = toQAVRect(mMenuParams.mSize);
    QAVRect viewport = view;
    // The canvas's view of the menu, unless a thumbnail is being drawn: that shows the whole menu.
    QAVRenderCanvas* canvas = mThumbnailContext ? nullptr : m_canvas;
    QAVViewingTransform* transform = canvas ? canvas->viewingTransform() : nullptr;
    // The view's context is taken under the renderer's lock and let go with it: a hold taken outside
    // it stays with this thread, and a render thread that takes the lock then waits for the context
    // while this thread waits for the lock.
    const DrawingHold hold(this);
    if (canvas) {
        // A view that has not made its context yet is given the stack's output when it has one.
        if (canvas->isReadyToDraw())
            canvas->makeCurrent();
        if (transform)
            viewport = transform->viewport();
    }
    if (m_BackgroundMediaLayer && m_Project) {
        QAVMenuTextureFilteringStrategy strategy(m_BackgroundMediaLayer.get());
        m_BackgroundMediaLayer->useSmoothing(strategy.useSmoothing(m_BackgroundAssetID, m_MenuOID, m_Project, transform));
    }
    SXOpaqueStack stack = mStackHandle->getStackHandle();
    SXStack_SetOutputContext(stack, outputContext(), toSXRect(view), toSXRect(viewport), 1.0f, 1, 1);
    SXStack_UpdateOutputContext(stack, toSXRect(view), toSXRect(viewport), 0);
}

void VEZIMenuRenderer::_setupCanvasAndRender(bool render)
{
    if (!m_canvas)
        return;
    if (m_Project)
        m_canvas->setNTSC(DVDDiskInterface(*m_Project).isNTSC());
    m_canvas->resizeViewToSettings();
    ::reshape(this, render);
}

void VEZIMenuRenderer::reshape() { ::reshape(this, true); }

// ---- Starting and stopping ------------------------------------------------------------------------------

void VEZIMenuRenderer::activate()
{
    if (mActive)
        return;
    if (mStackHandle) {
        if (SXStack_PerformStart(mStackHandle->getStackHandle()))
            mActive = true;
        mStackHandle->stopTime(false);
    }
    if (!isPlaying())
        _stopTime();
}

void VEZIMenuRenderer::deactivate()
{
    if (mActive && mStackHandle) {
        // The stop frees the layers' pictures in the drawing context. A motion menu's frame takes the
        // drawing lock (and with it the context) before the engine's, so the stop takes them in that
        // order too: a frame arriving during a stop would otherwise hold the context and wait for the
        // engine, while the stop holds the engine and waits for the context.
        lock();
        SXStack_PerformStop(mStackHandle->getStackHandle());
        unlock();
    }
    mActive = false;
}

void VEZIMenuRenderer::_stopTime()
{
    mTimeRunning = false;
    if (!m_DrawingFromSeperateThread && m_DrawFrameTimer)
        m_DrawFrameTimer->stop();
    m_FrameCount = 0;
    if (mStackHandle)
        mStackHandle->stopTime(true);
}

void VEZIMenuRenderer::_loadStartPoint()
{
    if (m_PlaybackStateController)
        m_PlaybackStateController->setCurrentTime(0);
    _stopTime();
    if (m_renderingState < kRenderingSimulation || !m_Project || m_MenuOID == 0)
        return;
    _refreshThumbnailImageFromAsset(_menuVideoAsset(), DVDMenuInterface(*m_Project).getMenuMotionStart(m_MenuOID),
                                    false);
    // The highlights of a menu whose loop point lies after its start wait for the loop point.
    if (m_MenuDuration > m_LoopDuration && m_SubpictureOverlayLayer)
        m_SubpictureOverlayLayer->setVisible(false);
}

void VEZIMenuRenderer::enableOnScreenRendering(bool enable)
{
    if (enable == m_OnScreenRenderingEnabled)
        return;
    m_OnScreenRenderingEnabled = enable;
    if (enable) {
        activate();
        if (m_CompositeManager)
            m_CompositeManager->movedToWindow();
    } else {
        mTimeRunning = false;
        deactivate();
    }
}

// ---- Views and visibility -------------------------------------------------------------------------------

void VEZIMenuRenderer::setDisplayState(int32_t state)
{
    m_menuDisplayState = state;
    if (state == kDisplayBackgroundOnly) {
        setBackgroundLayersVisible(true);
        setOverlayVisible(false);
    } else if (state == kDisplayOverlayOnly) {
        _stopTime();
        setBackgroundLayersVisible(false);
        setOverlayVisible(true);
    } else {
        setBackgroundLayersVisible(true);
        setOverlayVisible(true);
    }
}

void VEZIMenuRenderer::setRenderingState(int32_t state)
{
    m_renderingState = state;
    for (const auto& button : m_MenuButtons)
        button->setMenuRenderingState(state);
    // A layered menu's picture shows the layers the buttons name for the state they are seen in.
    if (m_IsLayeredMenu && m_MenuOID != 0)
        refreshPhotoShopLayer();
    compositeOverlay();
    render();
}

void VEZIMenuRenderer::setButtonOutlinesVisible(bool visible)
{
    m_IsButtonOutlineVisible = visible;
    for (const auto& button : m_MenuButtons)
        button->setOutlineVisible(visible);
    render();
}

void VEZIMenuRenderer::setOverlayVisible(bool visible)
{
    m_SubpictureOverlayLayerVisible = visible;
    if (m_SubpictureOverlayLayer)
        m_SubpictureOverlayLayer->setVisible(visible);
    render();
}

void VEZIMenuRenderer::setBackgroundLayersVisible(bool visible)
{
    // While the motion plays its streaming layer stands for the still.
    if (m_BackgroundMediaLayer)
        m_BackgroundMediaLayer->setVisible(visible && !(isPlaying() && m_BackgroundStreamingLayer));
    if (m_BackgroundStreamingLayer && isPlaying())
        m_BackgroundStreamingLayer->setVisible(visible);
    m_BackgroundVisible = visible;
    for (const auto& button : m_MenuButtons)
        button->setBackgroundLayersVisible(visible);
    render();
}

// ---- Drawing --------------------------------------------------------------------------------------------

void VEZIMenuRenderer::render()
{
    // While the decoder's thread draws the frames, the main thread's draws would only race them.
    if (m_ComplexNotificationInProgress || m_SuspendRefresh || !m_OnScreenRenderingEnabled || m_DrawingFromSeperateThread)
        return;
    // The editor's outlines, knobs and safe areas follow the objects before they are drawn.
    if (m_AlignmentController)
        m_AlignmentController->updateCanvasOverlays();
    _doRender();
}

void VEZIMenuRenderer::process()
{
    if (m_ComplexNotificationInProgress || m_SuspendRefresh || !m_OnScreenRenderingEnabled || !mStackHandle)
        return;
    _doRender();
}

void VEZIMenuRenderer::_doRender()
{
    if (!m_CompositeManager)
        return;
    QElapsedTimer timer;
    timer.start();
    m_RefreshCount.fetch_add(1);
    TSLog(QStringLiteral("VEZI_MenuRenderer"), 3, QStringLiteral("Menu refresh at %llu"),
          static_cast<unsigned long long>(currentTime()));
    m_CompositeManager->flushOverlay();
    auto& recorder = QAVMenuRendererPerformanceMonitor::getTheMonitor()->getRecorder();
    recorder.frameRendered(currentTime());
    recorder.recordRenderTime(double(timer.nsecsElapsed()) / 1e9);
}

void VEZIMenuRenderer::_clearBackground()
{
    const QColor color = m_canvas ? m_canvas->videoBackgroundColor() : QColor();
    if (color.isValid())
        glClearColor(color.redF(), color.greenF(), color.blueF(), 1.0f);
    else
        glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void VEZIMenuRenderer::redraw()
{
    if (!m_canvas || !m_canvas->hasCurrentContext())
        return;
    _clearBackground();
    if (m_MenuOID != 0 && mStackHandle) {
        QAVRect viewport = toQAVRect(mMenuParams.mSize);
        if (QAVViewingTransform* transform = m_canvas->viewingTransform())
            viewport = transform->viewport();
        glViewport(GLint(viewport.origin.x), GLint(viewport.origin.y), GLsizei(viewport.size.width),
                   GLsizei(viewport.size.height));
        mStackHandle->enableScissoringToRect(viewport);
        mStackHandle->render();
        // The engine leaves its own state; the compositor's drawings follow over the whole frame.
        m_canvas->makeCurrent();
    } else {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

QImage VEZIMenuRenderer::readFrameBuffer()
{
    MRAssert(m_CompositeManager);
    return m_CompositeManager ? m_CompositeManager->readFrameBuffer() : QImage();
}

void VEZIMenuRenderer::lock()
{
    if (m_CompositeManager)
        m_CompositeManager->lock();
}

void VEZIMenuRenderer::unlock()
{
    if (m_CompositeManager)
        m_CompositeManager->unlock();
}

void VEZIMenuRenderer::lockAndFinish()
{
    if (!m_CompositeManager)
        return;
    if (isPlaying())
        m_CompositeManager->lockAndFinish();
    else
        m_CompositeManager->lock();
}

void VEZIMenuRenderer::drawButtonsIntoContext(QPainter* context, bool ignoreSelectSetting,
                                              VEZISubpictureOverlayManager* overlayManager)
{
    for (const auto& button : m_MenuButtons)
        button->renderIntoOverlayContext(context, ignoreSelectSetting, overlayManager);
}

// ---- Export ---------------------------------------------------------------------------------------------

QImage VEZIMenuRenderer::exportStillImage(uint64_t atTime)
{
    if (m_MenuOID == 0 || !mStackHandle)
        return {};
    const int width = int(mMenuParams.mSize.width);
    const int height = int(mMenuParams.mSize.height);
    if (m_canvas || !mExportContext || !mExportContext->valid())
        return {};
    activate();
    if (m_PlaybackStateController)
        m_PlaybackStateController->setCurrentTime(atTime);
    mStackHandle->setTime(double(atTime) * 3.7037037037037036e-8);
    mStackHandle->render();
    if (!mExportContext->makeCurrent())
        return {};
    const std::vector<uint32_t> pixels = mExportContext->readPixels();
    if (pixels.size() != size_t(width) * size_t(height))
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels.data() + size_t(y) * size_t(width), size_t(width) * 4);
    mExportContext->doneCurrent();
    return image;
}

