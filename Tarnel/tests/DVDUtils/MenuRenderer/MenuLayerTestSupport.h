// A headless layer-engine stack drawn by the real video-output plug-in into an EGL framebuffer, for the
// menu renderer's layer tests; frames come back top row first (the stack's y runs down).
#pragma once

#include "../Compositing/ZephronStackFixture.h"

class MenuLayerStack : public ZephronStackFixture {
protected:
    static std::vector<uint32_t> solid(int width, int height, uint32_t color)
    {
        return std::vector<uint32_t>(size_t(width) * size_t(height), color);
    }

    const QColor background = QColor(0, 0, 128);
};
