#include "Graphics/GraphicsContext.h"

#include <vector>

namespace Platform {

namespace {

struct ThreadContexts {
    std::shared_ptr<GraphicsContext> current;
    std::vector<std::shared_ptr<GraphicsContext>> saved;
};

ThreadContexts& threadContexts()
{
    thread_local ThreadContexts contexts;
    return contexts;
}

} // namespace

QPainter::CompositionMode compositionModeFor(CompositingOperation operation)
{
    switch (operation) {
    case CompositingOperation::Clear: return QPainter::CompositionMode_Clear;
    case CompositingOperation::Copy: return QPainter::CompositionMode_Source;
    case CompositingOperation::SourceOver: return QPainter::CompositionMode_SourceOver;
    case CompositingOperation::SourceIn: return QPainter::CompositionMode_SourceIn;
    case CompositingOperation::SourceOut: return QPainter::CompositionMode_SourceOut;
    case CompositingOperation::SourceAtop: return QPainter::CompositionMode_SourceAtop;
    case CompositingOperation::DestinationOver: return QPainter::CompositionMode_DestinationOver;
    case CompositingOperation::DestinationIn: return QPainter::CompositionMode_DestinationIn;
    case CompositingOperation::DestinationOut: return QPainter::CompositionMode_DestinationOut;
    case CompositingOperation::DestinationAtop: return QPainter::CompositionMode_DestinationAtop;
    case CompositingOperation::XOR: return QPainter::CompositionMode_Xor;
    case CompositingOperation::PlusDarker: return QPainter::CompositionMode_Darken;
    case CompositingOperation::PlusLighter: return QPainter::CompositionMode_Plus;
    }
    return QPainter::CompositionMode_SourceOver;
}

GraphicsContext::GraphicsContext(std::shared_ptr<QPainter> painter) : m_painter(std::move(painter)) {}

GraphicsContext::~GraphicsContext() = default;

std::shared_ptr<GraphicsContext> GraphicsContext::initWithDrellworkContext(std::shared_ptr<QPainter> painter)
{
    if (!painter || !painter->isActive())
        return nullptr;
    return std::shared_ptr<GraphicsContext>(new GraphicsContext(std::move(painter)));
}

void GraphicsContext::setImageInterpolation(ImageInterpolation interpolation)
{
    m_interpolation = interpolation;
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform,
                             interpolation != ImageInterpolation::None && interpolation != ImageInterpolation::Low);
}

std::shared_ptr<GraphicsContext> GraphicsContext::currentContext()
{
    return threadContexts().current;
}

void GraphicsContext::setCurrentContext(std::shared_ptr<GraphicsContext> context)
{
    threadContexts().current = std::move(context);
}

void GraphicsContext::saveGraphicsState()
{
    ThreadContexts& contexts = threadContexts();
    if (contexts.current)
        contexts.current->m_painter->save();
    contexts.saved.push_back(contexts.current);
}

void GraphicsContext::restoreGraphicsState()
{
    ThreadContexts& contexts = threadContexts();
    if (contexts.saved.empty())
        return;
    contexts.current = std::move(contexts.saved.back());
    contexts.saved.pop_back();
    if (contexts.current)
        contexts.current->m_painter->restore();
}

} // namespace Platform
