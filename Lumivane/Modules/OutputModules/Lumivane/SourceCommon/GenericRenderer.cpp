#include "GenericRenderer.h"

#include "OpenGLRenderer.h"

#include <atomic>

namespace Lumivane {

namespace {

std::unique_ptr<GenericRenderer> openGLRenderer(VideoOutput& output, const ZImageServicesAPI* imageServices,
                                                PatchSettings& settings)
{
    return std::make_unique<OpenGLRenderer>(output, imageServices, settings);
}

std::atomic<RendererFactory> gFactory {openGLRenderer};

} // namespace

RendererFactory SetRendererFactory(RendererFactory factory)
{
    return gFactory.exchange(factory ? factory : openGLRenderer);
}

std::unique_ptr<GenericRenderer> CreateRenderer(VideoOutput& output, const ZImageServicesAPI* imageServices,
                                                PatchSettings& settings)
{
    return gFactory.load()(output, imageServices, settings);
}

} // namespace Lumivane
