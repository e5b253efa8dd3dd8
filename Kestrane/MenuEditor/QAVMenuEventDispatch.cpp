#include "MenuEditor/QAVMenuEventDispatch.h"

#include <QMouseEvent>

MEVHitInfo::MEVHitInfo(DVDOID oid, const QInputEvent* event)
    : m_oid(oid), m_event(event ? static_cast<QInputEvent*>(event->clone()) : nullptr)
{
}

MEVHitInfo::~MEVHitInfo() = default;

std::unique_ptr<QAVMenuEvent> QAVMenuEventFactory::newEventFrom(const QInputEvent* event)
{
    const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
    if (!mouse || mouse->button() != Qt::LeftButton)
        return nullptr;
    if (mouse->type() == QEvent::MouseButtonDblClick)
        return std::make_unique<QAVMenuLeftMouseDoubleClick>();
    return nullptr;
}

void QAVEventDispatchTable::registerSelector(Selector selector, int32_t objectType, int32_t eventType)
{
    mImpl[{objectType, eventType}] = std::move(selector);
}

QAVEventDispatchTable::Selector QAVEventDispatchTable::selectorForObjectType(int32_t objectType, int32_t eventType) const
{
    const auto it = mImpl.find({objectType, eventType});
    return it == mImpl.end() ? Selector() : it->second;
}
