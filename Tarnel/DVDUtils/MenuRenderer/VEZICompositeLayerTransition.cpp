#include "VEZICompositeLayerTransition.h"

#include "CoreUtils/QAVThemes/QAVTransitionManager.h"
#include "DVDUtils/Rendering/QAVProjector.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "Graphics/GraphicsContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QPainter>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

namespace {

VEZITransitionPictureSource* gPictureSource = nullptr;

// Rows of whole groups of 16 pixels, 4 bytes each.
int32_t rowBytesFor(int32_t width)
{
    return ((width + 15) & ~15) * 4;
}

DVDTransition* transitionObject(DVDOID oid, DVDProject* project)
{
    if (!project || oid == 0)
        return nullptr;
    return dynamic_cast<DVDTransition*>(MethodsFromInterfaceLayer(*project).getDataObject(oid));
}

// Without an installed source the pictures are the transition adapter's.
class AdapterTransitionPictures : public VEZITransitionPictureSource {
public:
    QImage getTransitionStartImage(DVDProject& project, DVDOID transition, uint8_t languageIndex, QSizeF size,
                                   bool squarePixels, bool aspect16x9, bool doFullRender) override
    {
        return picture(DVDTransitionInterface(project).getTransitionStartImage(transition, languageIndex, size,
                                                                               squarePixels, aspect16x9,
                                                                               doFullRender));
    }
    QImage getTransitionEndImage(DVDProject& project, DVDOID transition, uint8_t languageIndex, QSizeF size,
                                 bool squarePixels, bool aspect16x9, bool doFullRender) override
    {
        return picture(DVDTransitionInterface(project).getTransitionEndImage(transition, languageIndex, size,
                                                                             squarePixels, aspect16x9, doFullRender));
    }

private:
    static QImage picture(const std::shared_ptr<Platform::Image>& image)
    {
        return image ? DVDThumbnailImages::toQImage(*image) : QImage();
    }
};

// Draws through the bitmap's own GUI context, its state saved and restored around the drawing.
void drawPicture(const QImage& picture, const std::shared_ptr<Platform::GraphicsContext>& context, QSizeF size)
{
    QPainter* painter = context ? context->drellworkPort() : nullptr;
    if (picture.isNull() || !painter)
        return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(QRectF(QPointF(0, 0), size), picture);
    painter->restore();
}

// Clears a pending error so that the answer after an upload is the upload's own.
void clearGLErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

constexpr GLenum kStorageHint = 0x85BC;       // texture storage hint
constexpr GLint kStorageShared = 0x85BE;      // shared storage
constexpr GLenum kUnpackClientStorage = 0x85B2;

} // namespace

VEZITransitionPictureSource* VEZITransitionPictureSource::shared() { return gPictureSource; }

void VEZITransitionPictureSource::setShared(VEZITransitionPictureSource* source) { gPictureSource = source; }

int32_t powerOf2(float x)
{
    if (!(x > 0)) {
        TSAssert(x > 0);
        return 0;
    }
    return int32_t(std::ceil(std::log2(double(x))));
}

DVDResolutionSpecPtr SizeManager::resolutionSpecFrom(DVDOID oid, DVDProject* project)
{
    if (!project)
        return nullptr;
    DVDVisualContentInterface ui(*project);
    const DVDOID visual = ui.visualObjectIDFor(oid);
    DVDResolutionSpecPtr spec = visual != 0 ? ui.getResolutionSpec(visual) : nullptr;
    return spec ? spec : ui.getDefaultResolutionSpec();
}

QSizeF SizeManager::sizeFrom(DVDOID oid, DVDProject* project)
{
    TSAssert(oid != 0);
    const DVDResolutionSpecPtr spec = SizeManager::resolutionSpecFrom(oid, project);
    TSAssert(spec != nullptr);
    if (!spec)
        return QSizeF(0, 0);
    return QSizeF(spec->width(), spec->height());
}

QSizeF SizeManager::textureSizeFrom(DVDOID oid, DVDProject* project, bool isPowerOfTwo)
{
    TSAssert(oid != 0);
    QSizeF size = sizeFrom(oid, project);
    if (isPowerOfTwo && size.width() > 0 && size.height() > 0)
        size = QSizeF(std::ldexp(1.0, powerOf2(float(size.width()))), std::ldexp(1.0, powerOf2(float(size.height()))));
    return size;
}

bool SizeManager::textureSizeEqualsTextureSizeOfTransition(QSizeF size, DVDOID oid, DVDProject* project,
                                                           bool isPowerOfTwo)
{
    return size == textureSizeFrom(oid, project, isPowerOfTwo);
}

// ---- VEZICompositeLayerTransition ----

VEZICompositeLayerTransition::VEZICompositeLayerTransition(DVDOID transition, DVDProject* project,
                                                           bool isPowerOfTwoLayer)
    : m_IsPowerOfTwoLayer(isPowerOfTwoLayer)
{
    setOID(transition, project);
}

VEZICompositeLayerTransition::~VEZICompositeLayerTransition() { _destroyTextures(); }

void VEZICompositeLayerTransition::setOID(DVDOID transition, DVDProject* project)
{
    const uint8_t language = project ? uint8_t(DVDDiskInterface(*project).getCurrentLanguageIndex()) : 0;
    setOIDWithLanguage(transition, project, language);
}

void VEZICompositeLayerTransition::setOIDWithLanguage(DVDOID transition, DVDProject* project, uint8_t languageIndex)
{
    mTransitionOID = transition;
    m_Project = project;
    m_LanguageIndex = languageIndex;
    uint64_t duration = 0;
    uint64_t frame = 0;
    if (project && transition != 0) {
        duration = DVDVisualContentInterface(*project).getActualEffectiveTransitionDuration(transition);
        if (const DVDResolutionSpecPtr spec = SizeManager::resolutionSpecFrom(transition, project))
            frame = spec->dvdTimePerFrame();
    }
    // The last frame of the transition reaches advance 1. A transition of at most one frame keeps a
    // duration of one frame, so that its advance stays a number.
    mDuration = duration - std::min(frame, duration);
    if (mDuration == 0)
        mDuration = frame;
    m_CurrentTime = std::min(m_CurrentTime, mDuration);
    _refreshTextures();
    for (const auto& info : mStackInfoArray)
        info->reloadParameters();
}

void VEZICompositeLayerTransition::setLanguageIndex(uint8_t languageIndex)
{
    m_LanguageIndex = languageIndex;
    _refreshTextures();
}

QVariantMap VEZICompositeLayerTransition::getTransitionParameter() const
{
    const DVDTransition* transition = transitionObject(mTransitionOID, m_Project);
    if (!transition)
        return {};
    return QAVTransitionManager::sharedInstance().zephroDictionaryWithAbsolutePathsFromDictionary(
        transition->getActualParameters());
}

void VEZICompositeLayerTransition::setCurrentTime(uint64_t time)
{
    TSAssert(time >= m_StartOffset);
    const uint64_t within = time >= m_StartOffset ? time - m_StartOffset : 0;
    m_CurrentTime = TimeCorrector::correctTime(within, mDuration);
}

float VEZICompositeLayerTransition::getTransitionAdvance() const
{
    // Only a layer without a transition or a resolution has no duration.
    if (mDuration == 0)
        return 0.0f;
    return float(double(m_CurrentTime) / double(mDuration));
}

bool VEZICompositeLayerTransition::_texturesNeedRefresh() const
{
    if (!m_TexturesCreated)
        return true;
    return !SizeManager::textureSizeEqualsTextureSizeOfTransition(_textureSize(), mTransitionOID, m_Project,
                                                                  m_IsPowerOfTwoLayer);
}

void VEZICompositeLayerTransition::_createTextures()
{
    TSAssert(mTransitionOID != 0);
    if (!m_Project || mTransitionOID == 0)
        return;
    const QSizeF texture = SizeManager::textureSizeFrom(mTransitionOID, m_Project, m_IsPowerOfTwoLayer);
    mSourceSize = SizeManager::sizeFrom(mTransitionOID, m_Project);
    _setArea(0, 0, int32_t(texture.width()), int32_t(texture.height()));
    mTargetSize = mSourceSize;

    // The target bitmap: the same layout as the base's.
    releaseTarget();
    const int32_t width = int32_t(texture.width());
    const int32_t height = int32_t(texture.height());
    mTargetContext.mWidth = width;
    mTargetContext.mHeight = height;
    mTargetContext.mColorBytesPerRow = rowBytesFor(width);
    if (width > 0 && height > 0) {
        mTargetMemory.reset(new (std::nothrow) uint8_t[size_t(mTargetContext.mColorBytesPerRow) * size_t(height)]());
        mTargetContext.mMemory = mTargetMemory.get();
    }
    if (mTargetContext.mMemory) {
        mTargetContext.mImage =
            QImage(mTargetContext.mMemory, width, height, mTargetContext.mColorBytesPerRow, QImage::Format_ARGB32);
        mTargetContext.mContext = QImage(mTargetContext.mMemory, width, height, mTargetContext.mColorBytesPerRow,
                                         QImage::Format_ARGB32_Premultiplied);
        mTargetPainter = std::make_shared<QPainter>(&mTargetContext.mContext);
        mTargetContext.mNSContext = Platform::GraphicsContext::initWithDrellworkContext(mTargetPainter);
    }
    m_TexturesCreated = true;
}

void VEZICompositeLayerTransition::releaseTarget()
{
    // The painter lets go of the bitmap before the memory goes, even when someone holds the context.
    if (mTargetPainter && mTargetPainter->isActive())
        mTargetPainter->end();
    mTargetContext = CLB_ComposedContext();
    mTargetPainter.reset();
    mTargetMemory.reset();
}

void VEZICompositeLayerTransition::_destroyTextures()
{
    releaseTarget();
    _setArea(0, 0, 0, 0);
    m_TexturesCreated = false;
}

void VEZICompositeLayerTransition::_refreshTextures()
{
    if (mTransitionOID == 0)
        return;
    if (_texturesNeedRefresh())
        _createTextures();
    m_StartPictureMissing = false;
    m_EndPictureMissing = false;
    if (m_Project && mTransitionOID != 0) {
        if (getComposedMemory())
            std::fill_n(getComposedMemory(), size_t(getColorBytesPerRow()) * size_t(getPixelHeight()), uint8_t(0));
        if (mTargetContext.mMemory)
            std::fill_n(mTargetContext.mMemory, size_t(mTargetContext.mColorBytesPerRow) * size_t(mTargetContext.mHeight),
                        uint8_t(0));
        static AdapterTransitionPictures adapterPictures;
        VEZITransitionPictureSource* installed = VEZITransitionPictureSource::shared();
        if (VEZITransitionPictureSource* source = installed ? installed : &adapterPictures) {
            const DVDTransition* transition = transitionObject(mTransitionOID, m_Project);
            const bool aspect16x9 = transition && transition->isActualAspect16x9();
            const QImage start = source->getTransitionStartImage(*m_Project, mTransitionOID, m_LanguageIndex,
                                                                 mSourceSize, false, aspect16x9, true);
            const QImage end = source->getTransitionEndImage(*m_Project, mTransitionOID, m_LanguageIndex, mTargetSize,
                                                             false, aspect16x9, true);
            m_StartPictureMissing = start.isNull();
            m_EndPictureMissing = end.isNull();
            drawPicture(start, getNSGraphicsContext(), mSourceSize);
            drawPicture(end, mTargetContext.mNSContext, mTargetSize);
        }
    }
    for (auto it = mStackInfoArray.rbegin(); it != mStackInfoArray.rend(); ++it)
        (*it)->setDirty(true);
}

// ---- TransitionTexture ----

void TransitionTexture::create(float pictureWidth, float pictureHeight, int32_t pixelWidth, int32_t pixelHeight,
                               int32_t bytesPerRow, const void* pixels, bool isPowerOfTwo)
{
    clear();
    mTextureCount = 1;
    mTextureInternalFormat = GL_RGB;
    mTextureBytesPerPixel = 4;
    mTextureFormat = GL_BGRA;
    // The bitmaps hold host-order 0xAARRGGBB words: BGRA with the reversed packed type.
    mTextureType = GL_UNSIGNED_INT_8_8_8_8_REV;
    if (isPowerOfTwo) {
        mRecord.target = GL_TEXTURE_2D;
        mRecord.width = pixelWidth > 0 ? pictureWidth / float(pixelWidth) : 0;
        mRecord.height = pixelHeight > 0 ? pictureHeight / float(pixelHeight) : 0;
    } else {
        mRecord.target = GL_TEXTURE_RECTANGLE;
        mRecord.width = pictureWidth;
        mRecord.height = pictureHeight;
    }
    mTextureBytesPerRow = uint32_t(std::max(bytesPerRow, 0));
    mTexturePixels = pixels;
    mTextureRowLength = mTextureBytesPerRow / 4;
    mTextureRect = QRectF(0, 0, pictureWidth, pictureHeight);
    if (!pixels || pixelWidth <= 0 || pixelHeight <= 0)
        return;

    const GLenum target = mRecord.target;
    glEnable(target);
    GLuint name = 0;
    glGenTextures(1, &name);
    mRecord.name = name;
    glBindTexture(target, name);
    glTexParameteri(target, kStorageHint, kStorageShared);
    glPixelStorei(kUnpackClientStorage, 1);
    clearGLErrors(); // neither hint is known to every OpenGL; both are hints only
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(mTextureRowLength));
    glTexImage2D(target, 0, GLint(mTextureInternalFormat), pixelWidth, pixelHeight, 0, mTextureFormat, mTextureType,
                 pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glDisable(target);
}

void TransitionTexture::refresh(int32_t pixelWidth, int32_t pixelHeight)
{
    if (mRecord.name == 0 || !mTexturePixels)
        return;
    const GLenum target = mRecord.target;
    glEnable(target);
    glBindTexture(target, mRecord.name);
    glTexParameteri(target, kStorageHint, kStorageShared);
    glPixelStorei(kUnpackClientStorage, 1);
    clearGLErrors();
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(mTextureRowLength));
    glTexSubImage2D(target, 0, 0, 0, pixelWidth, pixelHeight, mTextureFormat, mTextureType, mTexturePixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glDisable(target);
}

void TransitionTexture::clear()
{
    if (mRecord.name != 0) {
        const GLuint name = mRecord.name;
        glDeleteTextures(1, &name);
    }
    mRecord = ZTTextureRecord {};
}

// ---- QAVTransitionTextures ----

uint32_t QAVTransitionTextures::create(const VEZICompositeLayerTransition& layer, bool isPowerOfTwo)
{
    clear();
    clearGLErrors();
    mSource.create(float(layer.getSourceImageWidth()), float(layer.getSourceImageHeight()), layer.getSourcePixelWidth(),
                   layer.getSourcePixelHeight(), layer.getSourceColorBytesPerRow(), layer.getSourceComposedMemory(),
                   isPowerOfTwo);
    mTarget.create(float(layer.getTargetImageWidth()), float(layer.getTargetImageHeight()), layer.getTargetPixelWidth(),
                   layer.getTargetPixelHeight(), layer.getTargetColorBytesPerRow(), layer.getTargetComposedMemory(),
                   isPowerOfTwo);
    const GLenum error = glGetError();
    mGenerated = error == GL_NO_ERROR;
    return error;
}

void QAVTransitionTextures::refresh(int32_t sourcePixelWidth, int32_t sourcePixelHeight, int32_t targetPixelWidth,
                                    int32_t targetPixelHeight)
{
    if (!mGenerated)
        return;
    mSource.refresh(sourcePixelWidth, sourcePixelHeight);
    mTarget.refresh(targetPixelWidth, targetPixelHeight);
}

void QAVTransitionTextures::clear()
{
    mSource.clear();
    mTarget.clear();
    mGenerated = false;
}

// ---- VEZIOpenGLTransitionStackInfo ----

std::shared_ptr<VEZIOpenGLTransitionStackInfo>
VEZIOpenGLTransitionStackInfo::createStackInfo(VEZICompositeLayerTransition* layer)
{
    return std::make_shared<VEZIOpenGLTransitionStackInfo>(layer);
}

VEZIOpenGLTransitionStackInfo::VEZIOpenGLTransitionStackInfo(VEZICompositeLayerTransition* layer)
    : mTextures(std::make_unique<QAVTransitionTextures>())
{
    mPremultiplied = true;
    mCompositeLayer = layer;
    mDirty = false;
}

VEZIOpenGLTransitionStackInfo::~VEZIOpenGLTransitionStackInfo()
{
    TSAssert(!mTextures || !mTextures->generated());
    if (mTransitionHandle)
        ZTTransition_Delete(mTransitionHandle);
}

VEZICompositeLayerTransition* VEZIOpenGLTransitionStackInfo::transitionLayer() const
{
    return static_cast<VEZICompositeLayerTransition*>(mCompositeLayer);
}

bool VEZIOpenGLTransitionStackInfo::prepare()
{
    TSAssert(mTextures != nullptr);
    VEZICompositeLayerTransition* layer = transitionLayer();
    if (!mTextures || !layer || !getVisible())
        return false;
    if (!mTextures->generated())
        mTextures->create(*layer, layer->isPowerOfTwoLayer());
    else if (mDirty)
        refresh();
    if (!mTransitionHandle) {
        const QVariantMap parameters = layer->getTransitionParameter();
        mTransitionHandle = ZTTransition_Create(&parameters);
    }
    return true;
}

void VEZIOpenGLTransitionStackInfo::render()
{
    ZTTransition_Render(mTransitionHandle, mTextures->sourceTransition(), mTextures->targetTransition(),
                        transitionLayer()->getTransitionAdvance(), 1.0f);
}

void VEZIOpenGLTransitionStackInfo::redraw()
{
    if (prepare())
        render();
}

void VEZIOpenGLTransitionStackInfo::redrawOnCanvas(QAVRenderCanvas*) { redraw(); }

void VEZIOpenGLTransitionStackInfo::redrawWithViewport(QAVRenderCanvas*)
{
    if (!prepare())
        return;
    const QAVProjector projector;
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    projector.project(0, 0, 0, &x0, &y0, &z0);
    projector.project(mOutputRect.size.width, mOutputRect.size.height, 0, &x1, &y1, &z1);
    const GLint x = GLint(x0);
    const GLint y = GLint(std::min(y0, y1));
    const GLsizei width = GLsizei(std::fabs(x1 - x0));
    const GLsizei height = GLsizei(std::fabs(y1 - y0));

    GLint saved[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, saved);
    glViewport(x, y, width, height);
    glScissor(x, y, width, height);
    glEnable(GL_SCISSOR_TEST);
    try {
        render();
    } catch (...) {
        glDisable(GL_SCISSOR_TEST);
        glViewport(saved[0], saved[1], saved[2], saved[3]);
        throw;
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(saved[0], saved[1], saved[2], saved[3]);
}

void VEZIOpenGLTransitionStackInfo::refresh()
{
    TSAssert(mTextures != nullptr);
    VEZICompositorStackInfo::refresh();
    VEZICompositeLayerTransition* layer = transitionLayer();
    if (!mTextures || !layer || !mDirty || !mTextures->generated())
        return;
    clearGLErrors();
    mTextures->refresh(layer->getSourcePixelWidth(), layer->getSourcePixelHeight(), layer->getTargetPixelWidth(),
                       layer->getTargetPixelHeight());
    if (glGetError() == GL_NO_ERROR)
        mDirty = false;
}

void VEZIOpenGLTransitionStackInfo::reloadParameters()
{
    if (mTransitionHandle)
        ZTTransition_Delete(mTransitionHandle);
    mTransitionHandle = nullptr;
    if (VEZICompositeLayerTransition* layer = transitionLayer()) {
        const QVariantMap parameters = layer->getTransitionParameter();
        mTransitionHandle = ZTTransition_Create(&parameters);
    }
}

void VEZIOpenGLTransitionStackInfo::removeTexture()
{
    if (mTransitionHandle)
        ZTTransition_Delete(mTransitionHandle);
    mTransitionHandle = nullptr;
    if (mTextures)
        mTextures->clear();
}

void VEZIOpenGLTransitionStackInfo::moveBy(float dx, float dy)
{
    mOutputRect.origin.x += dx;
    mOutputRect.origin.y += dy;
}

void VEZIOpenGLTransitionStackInfo::moveTo(float x, float y) { mOutputRect.origin = VEZIPoint {x, y}; }

void VEZIOpenGLTransitionStackInfo::setOutputRect(const QAVRect& rect) { mOutputRect = rect; }
