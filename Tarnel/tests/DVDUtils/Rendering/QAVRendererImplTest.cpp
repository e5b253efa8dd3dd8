// An implementation that overrides nothing: every query neutral, every command ignored, so a
// facade may forward anything to either implementation.
#include "DVDUtils/Rendering/QAVRendererImpl.h"

#include <QColor>
#include <QFont>
#include <gtest/gtest.h>

namespace {

class BareRenderer : public QAVRendererImpl {
public:
    using QAVRendererImpl::QAVRendererImpl;
};

TEST(QAVRendererImpl, TheBaseAnswersNeutrallyAndIgnoresCommands)
{
    auto* fakeCanvas = reinterpret_cast<QAVRenderCanvas*>(0x10);
    auto* fakeDecoder = reinterpret_cast<MSDPipelineAdapter*>(0x20);
    auto* fakeHandle = reinterpret_cast<QAVRenderer*>(0x30);
    BareRenderer made[] = {BareRenderer(), BareRenderer(fakeCanvas), BareRenderer(fakeCanvas, fakeDecoder)};
    for (BareRenderer& r : made) {
        r.setHandle(fakeHandle);
        EXPECT_EQ(r.handle(), fakeHandle);
        // Commands with every kind of argument.
        r.setCanvas(fakeCanvas);
        r.setProject(reinterpret_cast<DVDProject*>(0x40));
        r.setDecoder(fakeDecoder);
        r.streamReady(nullptr);
        r.setDisplayState(2);
        r.setRenderingState(3);
        r.setButtonOutlinesVisible(true);
        r.setOverlayVisible(true);
        r.setBackgroundLayersVisible(true);
        r.enableOnScreenRendering(true);
        r.setSuspendRefresh(true);
        r.setButtonActive(5);
        r.setButtonSelect(6);
        r.setFont(QFont());
        r.setColor(QColor(Qt::red));
        r.selectAdjacentSubtitleClip(true);
        r.reshape();
        r.correctLoopPointIfNecessary();
        r.process();
        r.render();
        r.redraw();
        r.lock();
        r.lockAndFinish();
        r.unlock();
        r.beginScrubbing();
        r.endScrubbing();
        r.compositeOverlay();
        r.tintOverlay();
        r.removeOverlayLayerByHandler(nullptr);
        r.insertOverlayDrawing(nullptr, nullptr);
        r.removeOverlayDrawing(nullptr);
        r.refreshDrawing();
        r.flushOverlay();
        r.drawButtonsIntoContext(nullptr, false, nullptr);
        r.handleEnterKey();

        EXPECT_EQ(r.canvas(), nullptr);
        EXPECT_EQ(r.project(), nullptr);
        EXPECT_EQ(r.size(), VEZISize{});
        EXPECT_EQ(r.loopDuration(), 0u);
        EXPECT_EQ(r.duration(), 0u);
        EXPECT_EQ(r.currentTime(), 0u);
        EXPECT_FALSE(r.isAtEndOfStream());
        EXPECT_EQ(r.getDisplayState(), 0);
        EXPECT_EQ(r.getRenderingState(), 0);
        EXPECT_FALSE(r.getButtonOutlinesVisible());
        EXPECT_FALSE(r.getBackgroundLayersVisible());
        EXPECT_FALSE(r.suspendRefresh());
        EXPECT_TRUE(r.readFrameBuffer().isNull());
        EXPECT_EQ(r.insertOverlayLayer(nullptr, nullptr), nullptr);
    }
}

} // namespace
