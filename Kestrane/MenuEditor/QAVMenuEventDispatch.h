// What the menu canvas does with mouse events that mean more than the renderer's own editing: the
// renderer registers a hit (the object and the event) with its canvas, and once the renderer is done
// with the event the canvas turns every hit into an abstract menu event and looks up its handler in a
// table keyed by the hit object's class id and the event's type. Today one handler is registered: a
// double click on a button (class id 7, event type 1) opens the button's target.
//
//   QAVEventDispatchTable table;
//   table.registerSelector([](const MEVHitInfo& hit) { ... }, 7, QAVMenuLeftMouseDoubleClick::type());
//
// Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class QInputEvent;

// One registered hit: the object and a copy of the event that hit it.
class MEVHitInfo {
public:
    MEVHitInfo(DVDOID oid, const QInputEvent* event);
    ~MEVHitInfo();
    MEVHitInfo(const MEVHitInfo&) = delete;
    MEVHitInfo& operator=(const MEVHitInfo&) = delete;

    DVDOID oid() const { return m_oid; }
    // None when the hit came without an event.
    const QInputEvent* event() const { return m_event.get(); }

private:
    DVDOID m_oid;
    std::unique_ptr<QInputEvent> m_event;
};

// The abstract events; each class answers its type (0 for the base).
class QAVMenuEvent {
public:
    virtual ~QAVMenuEvent() = default;
    static int32_t type() { return 0; }
    virtual int32_t eventType() const { return type(); }
};

class QAVMenuLeftMouseDoubleClick : public QAVMenuEvent {
public:
    static int32_t type() { return 1; }
    int32_t eventType() const override { return type(); }
};

class QAVMenuEventFactory {
public:
    // A double click for a left-button press whose click count is exactly 2 (Qt gives the second
    // press as a double-click event); none for anything else.
    static std::unique_ptr<QAVMenuEvent> newEventFrom(const QInputEvent* event);
};

class QAVEventDispatchTable {
public:
    using Selector = std::function<void(const MEVHitInfo&)>;

    // Inserts the entry, or replaces the selector of an existing key.
    void registerSelector(Selector selector, int32_t objectType, int32_t eventType);
    // The registered selector, or none.
    Selector selectorForObjectType(int32_t objectType, int32_t eventType) const;
    void _clear() { mImpl.clear(); }
    size_t size() const { return mImpl.size(); }

private:
    std::map<std::pair<int32_t, int32_t>, Selector> mImpl;
};
