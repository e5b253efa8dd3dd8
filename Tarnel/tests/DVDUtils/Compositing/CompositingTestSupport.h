// What the compositor's tests share: a canvas over a headless context whose frame the test sets and
// which notes the times its frames begin with, a content delegate that clears to a colour, and the
// region check that compares a read-back frame with expected colours (the frame is saved as a PNG
// when a region differs).
#pragma once

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Rendering/QAVRendererImpl.h"
#include "Graphics/HeadlessGLContext.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QRect>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <vector>

class CompositingTestCanvas : public QAVRenderCanvas {
public:
    CompositingTestCanvas(int width, int height)
        : m_context(new Platform::HeadlessGLContext(width, height)), m_frame{{0, 0}, {float(width), float(height)}}
    {
    }
    QAVRect frame() const override { return m_frame; }
    void setFrame(const QAVRect& frame) { m_frame = frame; }
    void makeCurrent() override { m_current = m_context->valid() && m_context->makeCurrent(); }
    void doneCurrent() override
    {
        m_context->doneCurrent();
        m_current = false;
    }
    void beginFrame(uint64_t time) override
    {
        beginTimes.push_back(time);
        makeCurrent();
    }
    bool hasCurrentContext() const override { return m_current; }
    bool valid() const { return m_context->valid(); }

    std::vector<uint64_t> beginTimes;

protected:
    ~CompositingTestCanvas() override { m_context->release(); }

private:
    Platform::HeadlessGLContext* m_context;
    QAVRect m_frame;
    bool m_current = false;
};

// The renderer's own content: the canvas cleared to one colour.
class ClearingDelegate : public QAVRendererImpl {
public:
    uint64_t currentTime() const override { return time; }
    void redraw() override
    {
        ++redraws;
        if (throwing)
            throw std::runtime_error("content failed");
        glClearColor(background.redF(), background.greenF(), background.blueF(), 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    QColor background = QColor(0, 0, 64);
    uint64_t time = 0;
    bool throwing = false;
    std::atomic<int> redraws{0};
};

// Every pixel of the region has the colour (alpha left out) within the tolerance per component. The
// components are compared as the frame holds them (premultiplied for the read-back frames).
inline ::testing::AssertionResult regionIs(const QImage& frame, const QRect& region, const QColor& expected,
                                           int tolerance, const char* name)
{
    const QImage words = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb p = words.pixel(x, y);
            if (std::abs(qRed(p) - expected.red()) > tolerance || std::abs(qGreen(p) - expected.green()) > tolerance ||
                std::abs(qBlue(p) - expected.blue()) > tolerance) {
                const QString saved = QDir::temp().filePath(QStringLiteral("compositor-%1.png").arg(name));
                frame.save(saved);
                return ::testing::AssertionFailure()
                       << name << ": pixel (" << x << ", " << y << ") is " << qRed(p) << " " << qGreen(p) << " "
                       << qBlue(p) << ", expected " << expected.red() << " " << expected.green() << " "
                       << expected.blue() << "; frame saved as " << saved.toStdString();
            }
        }
    return ::testing::AssertionSuccess();
}
