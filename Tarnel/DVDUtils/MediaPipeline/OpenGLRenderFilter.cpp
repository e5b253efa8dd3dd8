#include "OpenGLRenderFilter.h"

#include "CoreUtils/ImageUtils/PixelConversions.h"
#include "Graphics/OpenGLContext.h"
#include "MPLFilterFactory.h"
#include "MPLOpenGLTexture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <utility>

static MPLFilterRegistration<OpenGLRenderFilter> myOpenGLRenderRegistration("OpenGLRenderFilter");

namespace {
constexpr uint32_t kARGB = 32;
constexpr uint32_t kRGB = 24;
constexpr uint32_t k2vuy = mplFourCC('2', 'v', 'u', 'y');
constexpr uint32_t kYuvs = mplFourCC('y', 'u', 'v', 's');
} // namespace

OpenGLRenderFilter::OpenGLRenderFilter() { m_latency = MPLTimeValue(33000); }

MPLVideoRenderInputPin* OpenGLRenderFilter::createInputPin() { return new OpenGLRenderInputPin(this); }

OpenGLRenderInputPin::OpenGLRenderInputPin(MPLVideoRenderFilter* owner) : MPLVideoRenderInputPin(owner) {}

OpenGLRenderInputPin::~OpenGLRenderInputPin()
{
    if (m_context)
        m_context->release();
}

bool OpenGLRenderInputPin::convertsToARGB() const { return pixelFormat() == k2vuy || pixelFormat() == kYuvs; }

// Words 0xAARRGGBB in host order are BGRA bytes on a little-endian machine: GL_BGRA with the
// reversed packed type reads them right on any host.
uint32_t OpenGLRenderInputPin::getTextureInternalFormat() const
{
    switch (pixelFormat()) {
    case kRGB: return GL_RGB;
    case kARGB:
    case k2vuy:
    case kYuvs: return GL_RGBA;
    default: return 0;
    }
}

uint32_t OpenGLRenderInputPin::getTextureFormat() const
{
    switch (pixelFormat()) {
    case kRGB: return GL_RGB;
    case kARGB:
    case k2vuy:
    case kYuvs: return GL_BGRA;
    default: return 0;
    }
}

uint32_t OpenGLRenderInputPin::getTextureType() const
{
    switch (pixelFormat()) {
    case kRGB: return GL_UNSIGNED_BYTE;
    case kARGB:
    case k2vuy:
    case kYuvs: return GL_UNSIGNED_INT_8_8_8_8_REV;
    default: return 0;
    }
}

int OpenGLRenderInputPin::initConfiguration()
{
    void* pointer = nullptr;
    auto* filter = dynamic_cast<MPLFilter*>(getOwningFilter());
    if (!filter || !filter->getConfig().getPointer("openGLContext", pointer) || !pointer)
        return -1;
    auto* context = static_cast<Platform::OpenGLContext*>(pointer);
    context->retain();
    if (m_context)
        m_context->release();
    m_context = context;
    makeContextCurrent();
    setSwapInterval(1);
    m_left = 0;
    m_right = float(width());
    m_top = 0;
    m_bottom = float(height());
    return 0;
}

void OpenGLRenderInputPin::makeContextCurrent()
{
    if (m_context)
        m_context->makeCurrent();
}

void OpenGLRenderInputPin::setSwapInterval(long interval)
{
    if (m_context)
        m_context->setSwapInterval(int(interval));
}

void OpenGLRenderInputPin::applyGLOrtho() { glOrtho(m_left, m_right, m_bottom, m_top, -1, 1); }

void OpenGLRenderInputPin::processEnter()
{
    const int bytesPerPixel = convertsToARGB() ? 4 : int(getBytesPerPixel());
    m_texture = std::make_unique<MPLOpenGLTexture>(getTextureInternalFormat(), getTextureFormat(), getTextureType(),
                                                   bytesPerPixel);
}

void OpenGLRenderInputPin::beginRender(int, uint64_t) { makeContextCurrent(); }

void OpenGLRenderInputPin::render(int)
{
    MPLiMediaSample* sample = currentSample();
    if (!sample || !m_texture)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    applyGLOrtho();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    sample->lockData();
    const int w = int(width()), h = int(height());
    const unsigned char* data = sample->getDataPtr();
    int stride = int(rowBytes());
    // A sample shorter than the frame it claims to be would be read past its end.
    const bool complete = data && w > 0 && h > 0 && uint64_t(stride) * uint64_t(h) <= sample->getLength();
    if (complete && convertsToARGB()) {
        m_converted.resize(size_t(w) * size_t(h));
        std::vector<unsigned char> swapped;
        if (pixelFormat() == kYuvs) {
            // Y0 Cb Y1 Cr to Cb Y0 Cr Y1.
            swapped.assign(data, data + size_t(stride) * size_t(h));
            for (size_t i = 0; i + 1 < swapped.size(); i += 2)
                std::swap(swapped[i], swapped[i + 1]);
            data = swapped.data();
        }
        TwoVUYtoYUV444(data, stride, m_converted.data(), w * 4, w, h);
        YUV444toARGB(m_converted.data(), w * 4, w, 0, h);
        data = reinterpret_cast<const unsigned char*>(m_converted.data());
        stride = w * 4;
    }
    if (complete) {
        m_texture->update(MPLFrameData(w, h, data, stride));
        m_texture->draw();
    }
    glFinish();
    sample->unlockData();
}

void OpenGLRenderInputPin::endRender(int)
{
    if (m_context)
        m_context->flush();
}

void OpenGLRenderInputPin::processExit()
{
    m_texture.reset();
    // The owner may draw into its context between our runs (on pause, for instance).
    if (m_context)
        m_context->doneCurrent();
}
