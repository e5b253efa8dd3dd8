// The video renderer that draws each presented frame into an OpenGL context its owner hands it
// under "openGLContext" (a Platform::OpenGLContext): the frame goes into one rectangle texture and
// is drawn pixel for pixel, (0, 0) at the top left. ARGB and RGB frames are uploaded as they are;
// 4:2:2 Y'CbCr frames are turned into ARGB on the way.
#pragma once

#include "MPLVideoRenderFilter.h"

#include <memory>
#include <vector>

class MPLOpenGLTexture;
namespace Platform {
class OpenGLContext;
}

class OpenGLRenderInputPin : public MPLVideoRenderInputPin {
public:
    explicit OpenGLRenderInputPin(MPLVideoRenderFilter* owner);
    ~OpenGLRenderInputPin() override;

    uint32_t getTextureInternalFormat() const;
    uint32_t getTextureFormat() const;
    uint32_t getTextureType() const;
    const MPLOpenGLTexture* texture() const { return m_texture.get(); }

protected:
    int initConfiguration() override;
    void processEnter() override;
    void beginRender(int command, uint64_t compositionTime) override;
    void render(int command) override;
    void endRender(int command) override;
    void processExit() override;

    virtual void makeContextCurrent();
    virtual void applyGLOrtho();
    virtual void setSwapInterval(long interval);

    Platform::OpenGLContext* context() const { return m_context; }

private:
    bool convertsToARGB() const;

    Platform::OpenGLContext* m_context = nullptr;
    float m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
    std::unique_ptr<MPLOpenGLTexture> m_texture;
    // The ARGB picture of a 4:2:2 frame.
    std::vector<uint32_t> m_converted;
};

class OpenGLRenderFilter : public MPLVideoRenderFilter {
public:
    OpenGLRenderFilter();
    MPLVideoRenderInputPin* createInputPin() override;
};
