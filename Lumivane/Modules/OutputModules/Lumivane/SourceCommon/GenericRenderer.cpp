#include "GenericRenderer.h"

#include <atomic>

namespace Lumivane {

namespace {

// No drawing renderer is built into the bundle yet: without one a video output draws nothing.
std::unique_ptr<GenericRenderer> noRenderer(VideoOutput&, const ZImageServicesAPI*, PatchSettings&)
{
    return nullptr;
}

std::atomic<RendererFactory> gFactory {noRenderer};

} // namespace

RendererFactory SetRendererFactory(RendererFactory factory)
{
    return gFactory.exchange(factory ? factory : noRenderer);
}

std::unique_ptr<GenericRenderer> CreateRenderer(VideoOutput& output, const ZImageServicesAPI* imageServices,
                                                PatchSettings& settings)
{
    return gFactory.load()(output, imageServices, settings);
}

} // namespace Lumivane
