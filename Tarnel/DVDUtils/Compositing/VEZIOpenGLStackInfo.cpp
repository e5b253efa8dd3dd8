#include "VEZIOpenGLStackInfo.h"

#include "CoreUtils/ImageUtils/PixelConversions.h"
#include "DVDUtils/Rendering/QAVLayerFactory.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "VEZICompositeLayerBase.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <utility>

std::shared_ptr<VEZIOpenGLStackInfo> VEZIOpenGLStackInfo::createStackInfo(VEZICompositeLayerBase* layer,
                                                                          bool clientStorage, bool useAlpha)
{
    return std::make_shared<VEZIOpenGLStackInfo>(layer, clientStorage, useAlpha);
}

VEZIOpenGLStackInfo::VEZIOpenGLStackInfo(VEZICompositeLayerBase* layer, bool clientStorage, bool useAlpha)
{
    mPremultiplied = true;
    mCompositeLayer = layer;
    mClientStorage = clientStorage ? 1 : 0;
    mIsYUVTexture = layer && layer->isYUVLayer();
    mEnvMode = GL_MODULATE;
    mTextureCount = 1;
    if (mIsYUVTexture) {
        mTextureInternalFormat = GL_RGB;
        mTextureBytesPerPixel = 2;
        mTextureFormat = kYCbCr422Format;
        mTextureType = layer->getTextureFormat() == kLayerTextureFormat2VUY ? kUnsigned88Type : kUnsigned88ReversedType;
    } else {
        mTextureInternalFormat = useAlpha ? GL_RGBA : GL_RGB;
        mTextureBytesPerPixel = 4;
        // Host-order 0xAARRGGBB words.
        mTextureFormat = GL_BGRA;
        mTextureType = GL_UNSIGNED_INT_8_8_8_8_REV;
    }
    if (layer) {
        mTextureWidth = uint32_t(std::max(layer->getPixelWidth(), 0));
        mTextureHeight = uint32_t(std::max(layer->getPixelHeight(), 0));
        mTextureBytesPerRow = uint32_t(std::max(layer->getColorBytesPerRow(), 0));
        mTexturePixels = layer->getComposedMemory();
    }
    mTextureRowLength = mTextureBytesPerRow / mTextureBytesPerPixel;
    mTextureRect = QAVRect{{0, 0}, {float(mTextureWidth), float(mTextureHeight)}};
    VEZIOpenGLStackInfo::setOutputRect(mTextureRect);
    mDirty = false;
}

VEZIOpenGLStackInfo::~VEZIOpenGLStackInfo()
{
    if (mTextureName != 0)
        _TSAssertionToLog(this, "dealloc", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "mTextureName == 0");
}

void VEZIOpenGLStackInfo::moveBy(float dx, float dy)
{
    mOutputRect.origin.x += dx;
    mOutputRect.origin.y += dy;
}

void VEZIOpenGLStackInfo::moveTo(float x, float y) { mOutputRect.origin = VEZIPoint{x, y}; }

void VEZIOpenGLStackInfo::setOutputRect(const QAVRect& rect) { mOutputRect = rect; }

QAVRect VEZIOpenGLStackInfo::drawnRect(const QAVRect& r)
{
    return QAVRect{{float(int32_t(r.origin.x)), float(int32_t(r.origin.y))},
                   {float(int32_t(r.size.width)), float(int32_t(r.size.height))}};
}

const void* VEZIOpenGLStackInfo::pixelsForUpload()
{
    if (!mCompositeLayer)
        return nullptr;
    // The layer's memory as it is now; a layer that changed size since is not read with the old sizes.
    const uint8_t* memory = mCompositeLayer->getComposedMemory();
    if (!memory || uint32_t(mCompositeLayer->getPixelWidth()) != mTextureWidth ||
        uint32_t(mCompositeLayer->getPixelHeight()) != mTextureHeight ||
        uint32_t(mCompositeLayer->getColorBytesPerRow()) != mTextureBytesPerRow || mTextureRowLength < mTextureWidth ||
        mTextureWidth == 0 || mTextureHeight == 0)
        return nullptr;
    mTexturePixels = memory;
    if (!mIsYUVTexture) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(mTextureRowLength));
        return memory;
    }
    const int width = int(mTextureWidth), height = int(mTextureHeight);
    mConverted.resize(size_t(width) * size_t(height));
    const void* source = memory;
    std::vector<uint8_t> swapped;
    if (mTextureType == kUnsigned88ReversedType) {
        // Y0 Cb Y1 Cr to Cb Y0 Cr Y1.
        swapped.assign(memory, memory + size_t(mTextureBytesPerRow) * size_t(height));
        for (size_t i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        source = swapped.data();
    }
    TwoVUYtoYUV444(source, int(mTextureBytesPerRow), mConverted.data(), width * 4, width, height);
    YUV444toARGB(mConverted.data(), width * 4, width, 0, height);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    return mConverted.data();
}

void VEZIOpenGLStackInfo::createTexture()
{
    glDisable(GL_TEXTURE_2D);
    const GLenum pending = glGetError();
    if (mTextureName != 0 || mTextureCount != 1 || pending != GL_NO_ERROR)
        _TSAssertionToLog(this, "_createTexture", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "no texture, one texture, no pending error");
    const void* pixels = pixelsForUpload();
    if (!pixels) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    glEnable(GL_TEXTURE_RECTANGLE);
    GLuint name = 0;
    glGenTextures(1, &name);
    mTextureName = name;
    glBindTexture(GL_TEXTURE_RECTANGLE, name);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLenum format = mIsYUVTexture ? GL_BGRA : GLenum(mTextureFormat);
    const GLenum type = mIsYUVTexture ? GL_UNSIGNED_INT_8_8_8_8_REV : GLenum(mTextureType);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GLint(mTextureInternalFormat), GLsizei(mTextureWidth),
                 GLsizei(mTextureHeight), 0, format, type, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
    mTextureCreated = true;
}

void VEZIOpenGLStackInfo::refresh()
{
    VEZICompositorStackInfo::refresh();
    if (mTextureName == 0)
        return;
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, mTextureName);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(mEnvMode));
    const void* pixels = pixelsForUpload();
    if (pixels) {
        const GLenum format = mIsYUVTexture ? GL_BGRA : GLenum(mTextureFormat);
        const GLenum type = mIsYUVTexture ? GL_UNSIGNED_INT_8_8_8_8_REV : GLenum(mTextureType);
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, GLsizei(mTextureWidth), GLsizei(mTextureHeight), format, type,
                        pixels);
        if (glGetError() == GL_NO_ERROR)
            mDirty = false;
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void VEZIOpenGLStackInfo::removeTexture()
{
    if (mTextureName != 0) {
        const GLuint name = mTextureName;
        glDeleteTextures(1, &name);
    }
    mTextureName = 0;
    mTextureCreated = false;
}

void VEZIOpenGLStackInfo::redraw()
{
    if (!mVisible)
        return;
    if (mTextureName == 0)
        createTexture();
    else if (mDirty)
        refresh();
    if (mTextureName == 0)
        return;
    if (mPremultiplied && mFade > 0.99f)
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, mTextureName);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(mEnvMode));
    const GLint filter = m_DoNotInterpolate ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const QAVRect r = drawnRect(mOutputRect);
    const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    const float tw = float(mTextureWidth), th = float(mTextureHeight);
    glColor4f(1, 1, 1, mFade);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x, y);
    glTexCoord2f(tw, 0);
    glVertex2f(x + w, y);
    glTexCoord2f(tw, th);
    glVertex2f(x + w, y + h);
    glTexCoord2f(0, th);
    glVertex2f(x, y + h);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
}

void VEZIOpenGLStackInfo::redrawOnCanvas(QAVRenderCanvas*) { redraw(); }

void VEZIOpenGLStackInfo::redrawWithViewport(QAVRenderCanvas*) { redraw(); }
