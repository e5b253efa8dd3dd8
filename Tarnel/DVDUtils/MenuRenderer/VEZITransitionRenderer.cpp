#include "VEZITransitionRenderer.h"

#include "CoreUtils/ImageUtils/PixelConversions.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/EncodingBridge/DVDEncoderDefaults.h"
#include "DVDUtils/MenuRenderer/VEZICompositeLayerTransition.h"
#include "DVDUtils/Rendering/QAVContentAdapter.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

namespace {

constexpr int16_t kDirectoryNotFound = -120;

} // namespace

int32_t FrameCountComputer::totalFramesForDuration(uint64_t duration, uint64_t frameDuration)
{
    if (frameDuration == 0)
        return 0;
    return int32_t(std::ceil(double(duration) / double(frameDuration)));
}

VEZITransitionRenderer::VEZITransitionRenderer(Purpose purpose)
    : m_UseHardwareRenderer(purpose == kForThumbnailGeneration || VEZIUserPreferences().getUseHardwareRenderer())
{
}

VEZITransitionRenderer::~VEZITransitionRenderer()
{
    _removeCanvas();
    m_ExportGWorld.clear();
}

bool VEZITransitionRenderer::_needsRebuildFor(DVDOID transition, DVDProject* project) const
{
    if (project != m_Project || !m_canvas)
        return true;
    const DVDResolutionSpecPtr spec = QAVContentAdapter(transition, project).getResolutionSpec();
    const QAVRect frame = m_canvas->frame();
    const uint32_t width = spec ? spec->width() : 0;
    const uint32_t height = spec ? spec->height() : 0;
    return uint32_t(frame.size.width) != width || uint32_t(frame.size.height) != height;
}

void VEZITransitionRenderer::setOIDWithLanguage(DVDOID transition, DVDProject* project, uint8_t languageIndex)
{
    const bool rebuild = _needsRebuildFor(transition, project);
    if (rebuild)
        _removeCanvas();
    m_Project = project;
    if (!project)
        return;
    m_TransitionOID = transition;
    if (isValidOID(transition)) {
        _setupCanvas();
        if (rebuild || !mTransitionObject)
            _createLayers();
        m_TransitionDuration = DVDVisualContentInterface(*project).getActualEffectiveTransitionDuration(transition);
        mTransitionObject->setOIDWithLanguage(transition, project, languageIndex);
        _doneWithCanvas();
    }
    const DVDResolutionSpecPtr spec = SizeManager::resolutionSpecFrom(transition, project);
    m_IsProgressive = spec && spec->isProgressive();
}

void VEZITransitionRenderer::setOID(DVDOID transition, DVDProject* project)
{
    const uint8_t language = project ? uint8_t(DVDDiskInterface(*project).getCurrentLanguageIndex()) : 0;
    setOIDWithLanguage(transition, project, language);
}

void VEZITransitionRenderer::setOID(DVDOID transition, DVDProject* project, uint64_t checksum)
{
    if (checksum == m_TransitionChecksum && project == m_Project && transition == m_TransitionOID)
        return;
    m_TransitionChecksum = checksum;
    setOID(transition, project);
}

void VEZITransitionRenderer::_setupCanvas()
{
    if (!m_canvas) {
        const DVDResolutionSpecPtr spec = QAVContentAdapter(m_TransitionOID, m_Project).getResolutionSpec();
        if (!spec)
            return;
        const QVariantMap config {{QStringLiteral("width"), uint32_t(spec->width())},
                                  {QStringLiteral("height"), uint32_t(spec->height())}};
        m_canvas = QAVRenderCanvasFactory::createCanvas(
            m_UseHardwareRenderer ? QStringLiteral("QAVVideoMemoryCanvas") : QStringLiteral("QAVSystemMemoryCanvas"),
            config);
        // A canvas without its OpenGL context would draw nothing: a black transition reported as done.
        auto* offscreen = dynamic_cast<QAVOffscreenCanvas*>(m_canvas);
        if (m_canvas && (!offscreen || !offscreen->hasContext())) {
            m_canvas->release();
            m_canvas = nullptr;
        }
        if (!m_canvas)
            return;
    }
    m_canvas->makeCurrent();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void VEZITransitionRenderer::_createLayers()
{
    _deleteLayers();
    // System-memory rendering uses power-of-two 2D textures, video memory rectangle textures.
    mTransitionObject = std::make_unique<VEZICompositeLayerTransition>(0, nullptr, !m_UseHardwareRenderer);
    mTransitionObjectStackInfo = VEZIOpenGLTransitionStackInfo::createStackInfo(mTransitionObject.get());
    mTransitionObject->addStackInfo(mTransitionObjectStackInfo);
    mTransitionObjectStackInfo->setVisible(true);
}

void VEZITransitionRenderer::_deleteLayers()
{
    if (m_canvas)
        m_canvas->makeCurrent();
    if (mTransitionObject && mTransitionObjectStackInfo) {
        mTransitionObject->removeStackInfo(mTransitionObjectStackInfo.get());
        mTransitionObjectStackInfo->removeTexture();
    }
    mTransitionObjectStackInfo.reset();
    mTransitionObject.reset();
}

void VEZITransitionRenderer::_doneWithCanvas()
{
    if (auto* offscreen = dynamic_cast<QAVOffscreenCanvas*>(m_canvas); offscreen && offscreen->hasCurrentContext())
        offscreen->doneCurrent();
}

void VEZITransitionRenderer::_removeCanvas()
{
    _deleteLayers();
    _doneWithCanvas();
    if (m_canvas) {
        m_canvas->release();
        m_canvas = nullptr;
    }
    mOddPixels.clear();
    mEvenPixels.clear();
}

void VEZITransitionRenderer::_createExportGWorld()
{
    m_ExportWidth = int32_t(mOddPixels.getWidth());
    m_ExportHeight = int32_t(mOddPixels.getHeight());
    // One row more than the picture, rows of exactly width × 2 bytes.
    m_ExportGWorld.assign(size_t(m_ExportWidth) * 2 * size_t(m_ExportHeight + 1), 0);
}

void VEZITransitionRenderer::fieldTimes(int32_t n, uint64_t* t0, uint64_t* t1) const
{
    *t0 = uint64_t(std::max(n, 0)) * m_FrameDuration;
    *t1 = *t0;
    if (n > 0 && n < m_TotalFrames - 1 && !m_IsProgressive)
        *t1 = *t0 + m_FrameDuration / 2;
}

void VEZITransitionRenderer::renderAt(uint64_t time)
{
    mTransitionObject->setCurrentTime(time);
    mTransitionObjectStackInfo->redraw();
    glFlush();
}

void VEZITransitionRenderer::readBack(QAVPixelArray& pixels, int32_t width, int32_t height)
{
    if (!pixels.getPixels())
        return;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pixels.getRowBytes() / 4));
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // Host-order 0xAARRGGBB words, the bottom row first.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.getPixels());
    glPopClientAttrib();
}

void VEZITransitionRenderer::renderFrame(int32_t n)
{
    if (m_ExportGWorld.empty() || !mTransitionObject)
        return;
    TSAssert(m_canvas != nullptr);
    if (!m_canvas)
        return;
    uint64_t t0 = 0, t1 = 0;
    fieldTimes(n, &t0, &t1);
    m_canvas->beginFrame(t0);
    renderAt(t0);
    readBack(mOddPixels, m_ExportWidth, m_ExportHeight);
    renderAt(t1);
    readBack(mEvenPixels, m_ExportWidth, m_ExportHeight);
    m_canvas->endFrame();
    _doneWithCanvas();
    m_EncoderIsDone = true;
    _convertAndMeshOffScreenToYUV(m_ExportGWorld.data(), m_ExportWidth * 2, m_ExportWidth, m_ExportHeight, false);
}

void VEZITransitionRenderer::_convertAndMeshOffScreenToYUV(uint8_t* destination, int32_t destinationRowBytes,
                                                           int32_t width, int32_t height, bool flipped)
{
    TSAssert(mOddPixels.getRowBytes() == mEvenPixels.getRowBytes());
    if (!destination || !mOddPixels.getPixels() || !mEvenPixels.getPixels() ||
        mOddPixels.getRowBytes() != mEvenPixels.getRowBytes())
        return;
    const int32_t rowBytes = int32_t(mOddPixels.getRowBytes());
    // Never past the arrays' rows (the picture and its spare row) nor the destination's height rows.
    const int32_t rows = std::min<int32_t>(height, int32_t(mOddPixels.getHeight()) + 1);
    width = std::min<int32_t>(width, int32_t(mOddPixels.getWidth()));
    auto meshRow = [&](QAVPixelArray& field, int32_t r) {
        // The rendering is in video's gamma already (sRGB): no gamma step on the way; the coefficients
        // are the ones the encoder declares for the frame (BT.709 past 720 columns).
        uint8_t* source = reinterpret_cast<uint8_t*>(field.getPixels()) + size_t(r) * size_t(rowBytes);
        const int32_t target = flipped ? r : rows - 1 - r;
        ARGBtoYUV422ForFrame(width, source, rowBytes, destination + size_t(target) * size_t(destinationRowBytes),
                             destinationRowBytes, width, 0, 1);
    };
    for (int32_t r = 0; r < rows; r += 2) {
        meshRow(mEvenPixels, r);
        if (r + 1 < rows)
            meshRow(mOddPixels, r + 1);
    }
}

int16_t VEZITransitionRenderer::exportVideoWithParams(EncodingParams& params, const QString& filePath,
                                                      const MPEGProgressProc& progress, uint8_t languageIndex)
{
    _setupCanvas();
    if (!m_canvas || !mTransitionObject) {
        _doneWithCanvas();
        return -1;
    }
    mTransitionObject->setLanguageIndex(languageIndex);
    // A transition from or to a black bitmap in place of a picture would pass for a finished one.
    if (mTransitionObject->startPictureMissing() || mTransitionObject->endPictureMissing()) {
        _doneWithCanvas();
        return kPictureMissing;
    }
    // A file that does not exist yet is expected; a folder that does not exist is not.
    if (filePath.isEmpty() || !QFileInfo(filePath).absoluteDir().exists()) {
        _doneWithCanvas();
        return kDirectoryNotFound;
    }

    const DVDResolutionSpecPtr spec = SizeManager::resolutionSpecFrom(m_TransitionOID, m_Project);
    m_FrameDuration = spec ? spec->dvdTimePerFrame() : 0;
    m_TotalFrames = FrameCountComputer::totalFramesForDuration(m_TransitionDuration, m_FrameDuration);

    mOddPixels.allocate(m_TransitionOID, m_Project);
    mEvenPixels.allocate(m_TransitionOID, m_Project);
    _createExportGWorld();
    mTransitionObjectStackInfo->refresh();
    // Each frame makes the context current again while it draws.
    _doneWithCanvas();

    const bool embedVersion = DVDEncoderDefaults::encoderDefaults()->embedVersionInUserData();
    const int16_t status = MPEGEncodeFramesWithSize(params, filePath, uint32_t(std::max(m_TotalFrames, 0)), progress,
                                                    transitionRendererGetFrameProc, this, uint32_t(m_ExportWidth),
                                                    uint32_t(m_ExportHeight), 0, embedVersion);
    // A partial stream would pass for a finished transition.
    if (status != 0)
        QFile::remove(filePath);

    m_ExportGWorld.clear();
    m_ExportGWorld.shrink_to_fit();
    mOddPixels.clear();
    mEvenPixels.clear();
    return status;
}

int16_t transitionRendererGetFrameProc(uint32_t frameNumber, YUVFrameWorld* world, void* context)
{
    auto* renderer = static_cast<VEZITransitionRenderer*>(context);
    renderer->renderFrame(int32_t(frameNumber));
    const std::vector<uint8_t>& pixels = renderer->getExportGWorld();
    const uint32_t rowBytes = renderer->oddPixels().getWidth() * 2;
    world->baseAddress = pixels.data();
    world->rowBytes = rowBytes;
    world->rows = rowBytes ? uint32_t(pixels.size() / rowBytes) : 0;
    return 0;
}

QImage VEZITransitionRenderer::exportStillImage(uint8_t languageIndex, uint64_t time)
{
    _setupCanvas();
    if (!m_canvas || !mTransitionObject) {
        _doneWithCanvas();
        return {};
    }
    mTransitionObject->setLanguageIndex(languageIndex);
    mOddPixels.allocate(m_TransitionOID, m_Project);
    const int32_t width = int32_t(mOddPixels.getWidth());
    const int32_t height = int32_t(mOddPixels.getHeight());
    if (width == 0 || height == 0) {
        _doneWithCanvas();
        return {};
    }
    m_canvas->beginFrame(time);
    renderAt(time);
    readBack(mOddPixels, width, height);
    m_canvas->endFrame();
    _doneWithCanvas();

    // The read-back runs bottom-up: the image is its mirror.
    const QImage bottomUp(reinterpret_cast<const uchar*>(mOddPixels.getPixels()), width, height,
                          int(mOddPixels.getRowBytes()), QImage::Format_RGB32);
    return bottomUp.mirrored(false, true);
}
