// The menu renderer's exports for the compilers and the thumbnails: stills per language, the overlay in
// its four export colours, the motion background rendered frame by frame into an MPEG-2 stream, and
// thumbnails of the menu and of one button. Everything is drawn into the export renderer's own headless
// context on the caller's thread; during a background export the decoder's callback thread is held in
// lock step through the export state's frame monitor.
#include "VEZIMenuRenderer.h"
#include "VEZIMenuRendererAssert.h"

#include "QAVMenuExportState.h"
#include "SXStackHandleClass.h"
#include "VEZIMenuRendererButton.h"
#include "VEZIMenuRendererLayer.h"
#include "VEZISubpictureOverlayManager.h"

#include "CoreUtils/ImageUtils/PixelConversions.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/EncodingBridge/DVDEncoderDefaults.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "Graphics/HeadlessGLContext.h"
#include "DVDUtils/Rendering/QAVPlaybackStateController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

namespace {

const char* const kSourceFile = "Tarnel/DVDUtils/MenuRenderer/VEZIMenuRendererExport";
constexpr int16_t kDirectoryNotFound = -120;

// Host-order ARGB words with the alpha byte forced to 255: the exported pictures skip alpha.
QImage opaqueImage(const uint8_t* pixels, int width, int height, int rowBytes)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const auto* source = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(rowBytes));
        auto* target = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            target[x] = source[x] | 0xFF000000u;
    }
    return image;
}

} // namespace

bool QAVMenuRendererExportPlayback::decodingInSeparateThread() const { return m_renderer.streamCount() != 0; }

void QAVMenuRendererExportPlayback::startPlaybackWithTime(uint64_t time)
{
    if (decodingInSeparateThread())
        m_renderer.startPlaybackWithTime(time);
}

void QAVMenuRendererExportPlayback::stopPlayback()
{
    if (decodingInSeparateThread())
        m_renderer.stopPlayback();
}

// ---- Geometry and timing --------------------------------------------------------------------------------

int32_t VEZIMenuRenderer::thumbnailRowBytes(int32_t width) { return 4 * ((std::max(width, 0) + 7) / 8 * 8); }

int32_t VEZIMenuRenderer::conversionBandRows(int32_t sourceRowBytes)
{
    if (sourceRowBytes <= 0)
        return 1;
    return std::max(1, 8192 / sourceRowBytes);
}

double VEZIMenuRenderer::exportStackTime(long frameNumber, uint64_t frameDuration)
{
    return double(uint64_t(frameNumber) * frameDuration) / 27000000.0 + double(frameDuration) / 270000000.0;
}

QRect VEZIMenuRenderer::clippedButtonBounds(const QRectF& bounds, int32_t menuWidth, int32_t menuHeight)
{
    const QRect whole(int(bounds.x()), int(bounds.y()), int(bounds.width()), int(bounds.height()));
    return whole.intersected(QRect(0, 0, std::max(menuWidth, 0), std::max(menuHeight, 0)));
}

// ---- Language and overlay -------------------------------------------------------------------------------

void VEZIMenuRenderer::_setLanguage(uint32_t languageIndex)
{
    if (languageIndex == m_CurrentLanguageIndex)
        return;
    m_CurrentLanguageIndex = languageIndex;
    if (!m_Project || m_MenuOID == 0)
        return;
    _setBackground(_menuVideoAsset());
    _setBackgroundAudio(_menuAudioStream());
    _setOverlayImageOID(DVDMenuInterface(*m_Project).getMenuSubpictureAssetID(m_MenuOID, uint8_t(languageIndex & 0xFF)));
    for (auto it = m_MenuButtons.rbegin(); it != m_MenuButtons.rend(); ++it)
        (*it)->switchToLanguage(languageIndex);
}

void VEZIMenuRenderer::_tintOverlayForExport()
{
    if (!m_SubpictureOverlayManager || !m_Project)
        return;
    m_SubpictureOverlayManager->renderOverlayForExport(DVDMenuInterface(*m_Project).getMenuOverlayEncoding(m_MenuOID));
}

QImage VEZIMenuRenderer::exportOverlayImage(uint8_t languageIndex)
{
    const int width = int(mMenuParams.mSize.width);
    const int height = int(mMenuParams.mSize.height);
    if (m_MenuOID == 0 || width <= 0 || height <= 0 || m_SubpictureOverlayLayerMemory.empty())
        return {};
    _setLanguage(languageIndex);
    _tintOverlayForExport();
    if (size_t(m_colorBytesPerRow / 4) * size_t(height) > m_SubpictureOverlayLayerMemory.size())
        return {};
    return opaqueImage(reinterpret_cast<const uint8_t*>(m_SubpictureOverlayLayerMemory.data()), width, height,
                       m_colorBytesPerRow);
}

// ---- The offscreen context ------------------------------------------------------------------------------

void VEZIMenuRenderer::_tearDownCanvasIfNecessary()
{
    if (mExportContext && (mExportContext->width() != int(mMenuParams.mSize.width) ||
                           mExportContext->height() != int(mMenuParams.mSize.height)))
        mExportContext.reset();
}

bool VEZIMenuRenderer::_setupCanvas()
{
    // An editor's renderer draws into its canvas, not into an export context.
    if (m_canvas || m_MenuOID == 0 || !mStackHandle)
        return false;
    const int width = int(mMenuParams.mSize.width);
    const int height = int(mMenuParams.mSize.height);
    if (width <= 0 || height <= 0)
        return false;
    _tearDownCanvasIfNecessary();
    if (!mExportContext) {
        mExportContext = std::make_unique<Platform::HeadlessGLContext>(width, height);
        // The stack draws into the new context from now on.
        _setDisplayAndClipRects();
    }
    if (!mExportContext->valid() || !mExportContext->makeCurrent())
        return false;
    m_OnScreenRenderingEnabled = true;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

bool VEZIMenuRenderer::_setupThumbnailContext()
{
    if (m_renderingState == kRenderingExport)
        return _setupCanvas();
    if (m_MenuOID == 0 || !mStackHandle)
        return false;
    const int width = int(mMenuParams.mSize.width);
    const int height = int(mMenuParams.mSize.height);
    if (width <= 0 || height <= 0)
        return false;
    mThumbnailContext = std::make_unique<Platform::HeadlessGLContext>(width, height);
    if (!mThumbnailContext->valid() || !mThumbnailContext->makeCurrent()) {
        mThumbnailContext.reset();
        return false;
    }
    // The stack draws into the thumbnail's context, read back top row first, until it is torn down.
    SXStack_SetFlipVertical(mStackHandle->getStackHandle(), outputOrientation() == QAVRenderCanvas::kOrientationOffscreen);
    _setDisplayAndClipRects();
    // The stack's output takes its context when it starts: started again, it draws into this one.
    deactivate();
    activate();
    mThumbnailContext->makeCurrent();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

void VEZIMenuRenderer::_tearDownThumbnailContext()
{
    if (!mThumbnailContext)
        return;
    // Back to the canvas (or to no output at all) as before the thumbnail. The stack lets go of what it
    // made in the thumbnail's context while that still exists, then starts again on the canvas.
    const std::unique_ptr<Platform::HeadlessGLContext> context = std::move(mThumbnailContext);
    if (mStackHandle) {
        const bool active = mActive;
        context->makeCurrent();
        deactivate();
        SXStack_SetFlipVertical(mStackHandle->getStackHandle(),
                                outputOrientation() == QAVRenderCanvas::kOrientationOffscreen);
        _setDisplayAndClipRects();
        if (active)
            activate();
    }
}

Platform::HeadlessGLContext* VEZIMenuRenderer::_pictureContext() const
{
    return mThumbnailContext ? mThumbnailContext.get() : mExportContext.get();
}

bool VEZIMenuRenderer::_drawExportPicture(double stackSeconds, bool restart, bool hideOverlay, uint8_t* into,
                                          int32_t pitch)
{
    const int width = int(mMenuParams.mSize.width);
    const int height = int(mMenuParams.mSize.height);
    Platform::HeadlessGLContext* context = _pictureContext();
    if (!context || !mStackHandle)
        return false;
    SXOpaqueStack stack = mStackHandle->getStackHandle();
    _setDisplayAndClipRects();
    const SXRect view{0, 0, float(width), float(height)};
    SXStack_UpdateOutputContext(stack, view, view, restart ? 1 : 0);
    activate();
    mStackHandle->setTime(stackSeconds);
    mStackHandle->render();
    if (hideOverlay && m_SubpictureOverlayLayer)
        m_SubpictureOverlayLayer->setVisible(false);
    if (!context->makeCurrent())
        return false;
    glFinish();
    const std::vector<uint32_t> pixels = context->readPixels();
    if (pixels.size() != size_t(width) * size_t(height))
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(into + size_t(y) * size_t(pitch), pixels.data() + size_t(y) * size_t(width), size_t(width) * 4);
    return true;
}

// ---- Stills ---------------------------------------------------------------------------------------------

QImage VEZIMenuRenderer::exportStillImage(uint8_t languageIndex, uint64_t atTime)
{
    const int width = int(mMenuParams.mSize.width);
    const int height = int(mMenuParams.mSize.height);
    if (!_setupCanvas() || !mExportState)
        return {};
    setOverlayVisible(false);
    _setLanguage(languageIndex);
    _showFrameAtTime(atTime);
    mExportState->allocateContextMemoryWith(mMenuParams.mSize);
    QImage image;
    if (uint8_t* memory = mExportState->contextPixels()) {
        const int32_t rowBytes = int32_t(mExportState->contextRowBytes());
        if (_drawExportPicture(0.0, false, false, memory, rowBytes))
            image = opaqueImage(memory, width, height, rowBytes);
    }
    mExportState->clear();
    if (mExportContext)
        mExportContext->doneCurrent();
    return image;
}

QImage VEZIMenuRenderer::exportStillImage(uint8_t languageIndex, bool useSingleField, uint64_t atTime)
{
    if (useSingleField != m_UseField) {
        // Another language than the asked one, so that the background, audio, overlay and buttons load
        // again under the new setting.
        m_CurrentLanguageIndex = languageIndex == 0 ? 1 : 0;
        _setBackground(0);
    }
    const bool previous = m_UseField;
    m_UseField = useSingleField;
    QImage image = exportStillImage(languageIndex, atTime);
    m_UseField = previous;
    return image;
}

// ---- Thumbnails -----------------------------------------------------------------------------------------

QImage VEZIMenuRenderer::_exportThumbnail(const QSize& size, const QRectF* buttonBounds)
{
    const int width = int(mMenuParams.mSize.width);
    const int height = int(mMenuParams.mSize.height);
    if (size.isEmpty())
        return {};
    const uint64_t time = currentTime();
    m_RestartPlayback = isPlaying();
    if (m_RestartPlayback)
        stopPlayback();
    QImage result;
    // The overlay is left out of the picture and shown again as it was: an editor's view keeps its
    // highlights after a thumbnail, of the menu or of a button alike.
    const bool overlayVisible = m_SubpictureOverlayLayer && m_SubpictureOverlayLayer->isVisible();
    if (_setupThumbnailContext()) {
        const int32_t pitch = thumbnailRowBytes(width);
        std::vector<uint8_t> buffer(size_t(height) * size_t(pitch), 0);
        if (_drawExportPicture(0.0, true, true, buffer.data(), pitch)) {
            QRect area(0, 0, width, height);
            // A button reaching past the menu's edge shows only its part on the menu.
            if (buttonBounds)
                area = clippedButtonBounds(*buttonBounds, width, height);
            result = QImage(size, QImage::Format_ARGB32_Premultiplied);
            result.fill(Qt::transparent);
            if (!area.isEmpty()) {
                const QImage source(buffer.data() + size_t(pitch) * size_t(area.y()) + size_t(4) * size_t(area.x()),
                                    area.width(), area.height(), pitch, QImage::Format_RGB32);
                QPainter painter(&result);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRectF(0, 0, size.width(), size.height()), source);
            }
        }
        if (overlayVisible) {
            m_SubpictureOverlayLayer->setVisible(true);
            mStackHandle->render();
        }
        if (Platform::HeadlessGLContext* context = _pictureContext())
            context->doneCurrent();
        _tearDownThumbnailContext();
    }
    if (m_RestartPlayback)
        startPlaybackWithTime(time);
    return result;
}

QImage VEZIMenuRenderer::exportThumbnailImageWithSize(const QSize& size) { return _exportThumbnail(size, nullptr); }

QImage VEZIMenuRenderer::exportButtonThumbnailImage(uint64_t buttonOID, const QSize& size)
{
    if (!m_Project || m_MenuOID == 0)
        return {};
    const QRectF bounds = DVDButtonInterface(*m_Project).getButtonBounds(buttonOID);
    return _exportThumbnail(size, &bounds);
}

// ---- Background video -----------------------------------------------------------------------------------

int16_t VEZIMenuRenderer::exportBackgroundVideoWithParams(EncodingParams& params, const QString& filePath,
                                                          const MPEGProgressProc& progress, uint8_t languageIndex)
{
    const int width = int(mMenuParams.mSize.width);
    const int height = int(mMenuParams.mSize.height);
    if (!_setupCanvas() || !mExportState)
        return -1;
    // A file that does not exist yet is expected; a folder that does not exist is not.
    if (filePath.isEmpty() || !QFileInfo(filePath).absoluteDir().exists())
        return kDirectoryNotFound;
    setOverlayVisible(false);
    _setLanguage(languageIndex);
    const uint64_t frame = mMenuParams.mFrameDuration;
    mExportState->allocateContextMemoryWith(mMenuParams.mSize);
    _setDisplayAndClipRects();
    activate();
    mStackHandle->setTime(0.0);
    mExportState->createGWorldWith(mMenuParams.mSize);
    QAVMenuRendererExportPlayback playback(*this);
    mExportState->setFrameNumber(0);
    m_ExportDecoderRestarts = 0;
    mExportState->startPlaybackOfRenderer(&playback, 0);
    SXStack_StopTime(mStackHandle->getStackHandle());

    const bool embed = DVDEncoderDefaults::encoderDefaults()->embedVersionInUserData();
    const uint64_t total = frame ? m_MenuDuration / frame : 0;
    const uint64_t loopStart = m_MenuDuration > m_LoopDuration ? m_MenuDuration - m_LoopDuration : 0;
    const uint64_t marker = frame ? loopStart / frame : 0;
    const int16_t status = MPEGEncodeFramesWithSize(params, filePath, uint32_t(total), progress,
                                                    menuRendererGetFrameProc, this, uint32_t(width), uint32_t(height),
                                                    uint32_t(marker), embed);
    mExportState->stopPlaybackOfRenderer(&playback);
    mExportState->clear();
    if (mExportContext)
        mExportContext->doneCurrent();
    // A partial stream named like a finished one would be taken up by the next build.
    if (status != 0)
        QFile::remove(filePath);
    return status;
}

void VEZIMenuRenderer::_restartDecoderAt(long frameNumber)
{
    ++m_ExportDecoderRestarts;
    QAVMenuRendererExportPlayback playback(*this);
    mExportState->stopPlaybackOfRenderer(&playback);
    mExportState->startPlaybackOfRenderer(&playback, uint64_t(frameNumber) * mMenuParams.mFrameDuration);
}

void VEZIMenuRenderer::renderFrame(long frameNumber)
{
    MRAssert(mMenuParams.mSize.width && mMenuParams.mSize.height);
    MRAssert(mExportState);
    MRAssert(mExportContext);
    if (!mExportState)
        return;
    if (frameNumber != mExportState->frameNumber()) {
        _restartDecoderAt(frameNumber);
        mExportState->setFrameNumber(frameNumber);
    }
    mExportState->waitForFrame();
    if (mExportContext && mStackHandle && mExportContext->makeCurrent()) {
        if (m_PlaybackStateController)
            m_PlaybackStateController->setCurrentTime(uint64_t(frameNumber) * mMenuParams.mFrameDuration);
        mStackHandle->setTime(exportStackTime(frameNumber, mMenuParams.mFrameDuration));
        mStackHandle->render();
        glFlush();
        QAVVimoPixMap* map = mExportState->exportGWorldPixMap();
        uint8_t* memory = mExportState->contextPixels();
        if (map && memory) {
            const int width = int(map->bounds.right - map->bounds.left);
            const int height = int(map->bounds.bottom - map->bounds.top);
            const std::vector<uint32_t> pixels = mExportContext->readPixels();
            const size_t rowBytes = mExportState->contextRowBytes();
            if (pixels.size() == size_t(width) * size_t(height) && rowBytes >= size_t(width) * 4) {
                for (int y = 0; y < height; ++y)
                    std::memcpy(memory + size_t(y) * rowBytes, pixels.data() + size_t(y) * size_t(width),
                                size_t(width) * 4);
                _convertOffScreenToYUV(map->baseAddress, map->rowBytes, width, height, true);
            }
        }
    }
    mExportState->onRenderDone();
    mExportState->incrementFrameNumber();
}

void VEZIMenuRenderer::_convertOffScreenToYUV(uint8_t* baseAddress, int32_t rowBytes, int32_t width, int32_t height,
                                              bool firstElementIsUpperLeft)
{
    uint8_t* source = mExportState ? mExportState->contextPixels() : nullptr;
    if (!source || !baseAddress || width <= 0 || height <= 0)
        return;
    const int32_t sourceRowBytes = int32_t(mExportState->contextRowBytes());
    uint8_t* destination = baseAddress;
    int32_t destinationRowBytes = rowBytes;
    if (!firstElementIsUpperLeft) {
        destination = baseAddress + ptrdiff_t(height - 1) * rowBytes;
        destinationRowBytes = -rowBytes;
    }
    // The rendering is in the display's gamma, which is video's (sRGB): no gamma step on the way. It
    // goes to Y'CbCr in the coefficients the encoder declares for the frame (BT.709 past 720 columns).
    const int32_t band = conversionBandRows(sourceRowBytes);
    for (int32_t first = 0; first < height; first += band) {
        const int32_t end = std::min(height, first + band);
        ARGBtoYUV422ForFrame(width, source, sourceRowBytes, destination, destinationRowBytes, width, first, end);
    }
}

int16_t menuRendererGetFrameProc(uint32_t frameNumber, YUVFrameWorld* world, void* context)
{
    auto* renderer = static_cast<VEZIMenuRenderer*>(context);
    renderer->renderFrame(long(frameNumber));
    QAVMenuExportState* state = renderer->exportState();
    const QAVVimoPixMap* map = state ? state->exportGWorldPixMap() : nullptr;
    if (world && map) {
        world->baseAddress = map->baseAddress;
        world->rowBytes = uint32_t(map->rowBytes);
        world->rows = uint32_t(map->bounds.bottom - map->bounds.top);
    }
    return 0;
}
