// The menu renderer's face towards its decoder (the frame target the decoder calls on its thread and
// the client of the background's stream) and its refresh-suspension guard. Private to the renderer's
// own files.
#pragma once

#include "VEZIMenuRenderer.h"
#include "VEZIMenuRendererStreamingClient.h"

#include "DVDUtils/DecoderUtils/MSDPipelineAdapter.h"

class VEZIMenuRenderer::MotionTarget : public MSDFrameTarget, public VEZIMenuRendererStreamClient {
public:
    explicit MotionTarget(VEZIMenuRenderer* renderer) : m_renderer(renderer) {}
    void processFrame(uint64_t scr) override { m_renderer->processFrame(scr); }
    void streamReady(const _StreamConfig& config) override { m_renderer->_backgroundStreamReady(config); }
    void refresh() override;

private:
    VEZIMenuRenderer* m_renderer;
};

