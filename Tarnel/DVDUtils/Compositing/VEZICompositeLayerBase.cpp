#include "VEZICompositeLayerBase.h"

#include "DVDUtils/Rendering/QAVLayerFactory.h"
#include "Graphics/GraphicsContext.h"
#include "VEZICompositorStackInfo.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Rows of whole multiples of 16 pixels.
int32_t rowBytesForWidth(int32_t width) { return ((width + 15) & ~15) * 4; }

constexpr uint64_t kDVDTimeScale = 27000000;

} // namespace

VEZICompositeLayerBase::VEZICompositeLayerBase() = default;

VEZICompositeLayerBase::VEZICompositeLayerBase(int32_t width, int32_t height) { _setArea(0, 0, width, height); }

std::shared_ptr<VEZICompositeLayerBase> VEZICompositeLayerBase::initWithMovie(QAVVimoMovie movie, int32_t width,
                                                                              int32_t height, bool scaleMovie)
{
    auto layer = std::make_shared<VEZICompositeLayerBase>();
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX)
        return nullptr;
    layer->mContext.mWidth = width;
    layer->mContext.mHeight = height;
    layer->m_MovieBounds = QAVVimoRect{0, 0, int16_t(height), int16_t(width)};
    const int32_t rowBytes = rowBytesForWidth(width);
    layer->mOwnedMemory.reset(new (std::nothrow) uint8_t[size_t(rowBytes) * size_t(height)]());
    if (!layer->mOwnedMemory)
        return nullptr;
    if (QAVVimoNewGWorldFromPtr(&layer->m_MovieGWorld, kQAVVimo32ARGBPixelFormat, layer->m_MovieBounds,
                                layer->mOwnedMemory.get(), rowBytes, 0) != 0)
        return nullptr;
    const QAVVimoPixMap* pixMap = QAVVimoGetGWorldPixMap(layer->m_MovieGWorld);
    layer->mContext.mColorBytesPerRow = pixMap->rowBytes;
    layer->mVisible = true;
    layer->mContext.mMemory = pixMap->baseAddress;
    layer->makeContexts();
    layer->setMovie(movie, scaleMovie);
    layer->_redrawLayer();
    return layer;
}

VEZICompositeLayerBase::~VEZICompositeLayerBase()
{
    // A movie left pointing at the world would draw into freed memory.
    if (m_Movie && m_MovieGWorld && QAVVimoGetMovieGWorld(m_Movie) == m_MovieGWorld)
        QAVVimoSetMovieGWorld(m_Movie, nullptr);
    releaseContexts();
    if (m_MovieGWorld)
        QAVVimoDisposeGWorld(m_MovieGWorld);
}

void VEZICompositeLayerBase::makeContexts()
{
    CLB_ComposedContext& c = mContext;
    if (!c.mMemory || c.mWidth <= 0 || c.mHeight <= 0)
        return;
    c.mImage = QImage(c.mMemory, c.mWidth, c.mHeight, c.mColorBytesPerRow, QImage::Format_ARGB32);
    c.mContext = QImage(c.mMemory, c.mWidth, c.mHeight, c.mColorBytesPerRow, QImage::Format_ARGB32_Premultiplied);
    mPainter = std::make_shared<QPainter>(&c.mContext);
    c.mNSContext = Platform::GraphicsContext::initWithDrellworkContext(mPainter);
}

void VEZICompositeLayerBase::releaseContexts()
{
    // The painter must let go of the bitmap before the bitmap or its memory goes, even when someone
    // still holds the graphics context.
    if (mPainter && mPainter->isActive())
        mPainter->end();
    mContext.mNSContext.reset();
    mPainter.reset();
    mContext.mContext = QImage();
    mContext.mImage = QImage();
}

void VEZICompositeLayerBase::_setArea(int32_t, int32_t, int32_t width, int32_t height)
{
    releaseContexts();
    if (m_Movie && m_MovieGWorld && QAVVimoGetMovieGWorld(m_Movie) == m_MovieGWorld)
        QAVVimoSetMovieGWorld(m_Movie, nullptr);
    if (m_MovieGWorld) {
        QAVVimoDisposeGWorld(m_MovieGWorld);
        m_MovieGWorld = nullptr;
    }
    mOwnedMemory.reset();
    mContext.mMemory = nullptr;
    mContext.mWidth = std::max(width, 0);
    mContext.mHeight = std::max(height, 0);
    mContext.mColorBytesPerRow = rowBytesForWidth(mContext.mWidth);
    if (mContext.mWidth == 0 || mContext.mHeight == 0)
        return;
    mOwnedMemory.reset(new (std::nothrow) uint8_t[size_t(mContext.mColorBytesPerRow) * size_t(mContext.mHeight)]());
    mContext.mMemory = mOwnedMemory.get();
    makeContexts();
}

void VEZICompositeLayerBase::eraseWithWhite() { eraseWithColor(Qt::white); }

void VEZICompositeLayerBase::eraseWithBlack() { eraseWithColor(Qt::black); }

void VEZICompositeLayerBase::eraseWithColor(const QColor& color)
{
    if (!mPainter || !mPainter->isActive())
        return;
    QColor opaque = color.toRgb();
    opaque.setAlphaF(1.0f);
    mPainter->save();
    mPainter->setCompositionMode(QPainter::CompositionMode_Source);
    mPainter->fillRect(QRect(0, 0, mContext.mWidth, mContext.mHeight), opaque);
    mPainter->restore();
}

void VEZICompositeLayerBase::moveBy(float dx, float dy)
{
    for (auto it = mStackInfoArray.rbegin(); it != mStackInfoArray.rend(); ++it)
        (*it)->moveBy(dx, dy);
}

void VEZICompositeLayerBase::moveTo(float x, float y)
{
    for (auto it = mStackInfoArray.rbegin(); it != mStackInfoArray.rend(); ++it)
        (*it)->moveTo(x, y);
}

void VEZICompositeLayerBase::setFade(float fade)
{
    for (const auto& stackInfo : mStackInfoArray)
        stackInfo->setFade(fade);
}

int32_t VEZICompositeLayerBase::getTextureFormat() const { return kLayerTextureFormatCompositeBitmap; }

void VEZICompositeLayerBase::setMovie(QAVVimoMovie movie, bool scaleMovie)
{
    m_Movie = movie;
    if (mContext.mMemory)
        std::memset(mContext.mMemory, 0, size_t(mContext.mColorBytesPerRow) * size_t(mContext.mHeight));
    if (!movie)
        return;
    QAVVimoSetMovieGWorld(movie, m_MovieGWorld);
    QAVVimoRect box = m_MovieBounds;
    if (!scaleMovie) {
        const QAVVimoRect own = QAVVimoGetMovieBox(movie);
        const int32_t layerWidth = mContext.mWidth;
        const int32_t layerHeight = mContext.mHeight;
        int32_t a = own.right - own.left;
        int32_t b = own.bottom - own.top;
        int32_t top = 0;
        if (layerWidth < a && a > 0) {
            b = b * layerWidth / a;
            a = layerWidth;
        }
        if (layerHeight < b && b > 0) {
            a = layerHeight * a / b;
            b = layerHeight;
            top = 0;
        } else {
            top = (layerHeight - b) / 2;
        }
        const int32_t left = (layerWidth - a) / 2;
        box = QAVVimoRect{int16_t(top), int16_t(left), int16_t(top + b), int16_t(left + a)};
    }
    QAVVimoSetMovieBox(movie, box);
    QAVVimoSetMovieActive(movie, true);
    m_MovieScale = uint64_t(std::max(QAVVimoGetMovieTimeScale(movie), 0));
}

QAVVimoRect VEZICompositeLayerBase::movieBox() const { return m_Movie ? QAVVimoGetMovieBox(m_Movie) : QAVVimoRect{}; }

void VEZICompositeLayerBase::setCurrentTime(uint64_t time)
{
    m_CurrentFrame = int32_t(((time + m_StartOffset) * m_MovieScale) / kDVDTimeScale);
    _redrawLayer();
}

void VEZICompositeLayerBase::_redrawLayer()
{
    if (!m_Movie)
        return;
    QAVVimoSetMovieTimeValue(m_Movie, m_CurrentFrame);
    QAVVimoMoviesTask(m_Movie, 0);
}

void VEZICompositeLayerBase::addStackInfo(const std::shared_ptr<VEZICompositorStackInfo>& stackInfo)
{
    if (stackInfo)
        mStackInfoArray.push_back(stackInfo);
}

void VEZICompositeLayerBase::removeStackInfo(const VEZICompositorStackInfo* stackInfo)
{
    std::erase_if(mStackInfoArray, [stackInfo](const auto& entry) { return entry.get() == stackInfo; });
}
