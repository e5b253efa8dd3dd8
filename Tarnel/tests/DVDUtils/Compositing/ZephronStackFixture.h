// A headless layer-engine stack drawn by the real video-output plug-in into an EGL framebuffer of
// 720x480 over a navy background; frames come back top row first (the stack's y runs down).
#pragma once

#include "CompositingTestSupport.h"

#include "Stratel.h"

#include <algorithm>

class ZephronStackFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!context.valid())
            GTEST_SKIP() << "no headless OpenGL context";
        qputenv("ZEPHRON_MODULES_DIR", LUMIVANE_MODULES);
        ASSERT_TRUE(SXEngine_Open(nullptr));
        opened = true;
        stack = SXStack_Create(kSXStackCoordinatesFlipped, {720, 480});
        ASSERT_NE(stack, nullptr);
        SXStack_SetOutputContext(stack, &context, {0, 0, 720, 480}, {0, 0, 720, 480}, 1.0f, 0, 0);
        SXStack_SetBackgroundColor(stack, 0xFF000080u);
    }
    void TearDown() override
    {
        if (stack) {
            SXStack_PerformStop(stack);
            SXStack_Delete(stack);
        }
        if (opened)
            SXEngine_Close();
        qunsetenv("ZEPHRON_MODULES_DIR");
    }
    QImage frame()
    {
        SXStack_PerformIdle(stack, 1);
        if (!context.makeCurrent())
            return {};
        std::vector<uint32_t> pixels = context.readPixels();
        QImage image(720, 480, QImage::Format_ARGB32_Premultiplied);
        std::copy(pixels.begin(), pixels.end(), reinterpret_cast<uint32_t*>(image.bits()));
        // Unflipped, the stack's y runs up the framebuffer (the offscreen canvases' orientation).
        return image.mirrored();
    }

    Platform::HeadlessGLContext context{720, 480};
    SXOpaqueStack stack = nullptr;
    bool opened = false;
};
