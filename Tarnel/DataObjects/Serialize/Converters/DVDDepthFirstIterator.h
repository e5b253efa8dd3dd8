// DVD::DepthFirstIterator: walks a data-object tree in pre-order (a parent before its children,
// children in order, each subtree finished before the next sibling).
//
//   for (auto it = DVD::DepthFirstIterator::begin(root); it != DVD::DepthFirstIterator::end(); ++it)
//       visit(*it);
#pragma once

#include "DataObjects/Tarnelobject.h"

#include <deque>

namespace DVD {

class DepthFirstIterator {
public:
    static DepthFirstIterator begin(Tarnelobject* root) { return DepthFirstIterator(root); }
    static DepthFirstIterator end() { return DepthFirstIterator(nullptr); }

    Tarnelobject* operator*() const { return current(); }
    Tarnelobject* current() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    // Pops the current object and pushes its children, last first, so the first child is next.
    void substituteChildren()
    {
        if (m_stack.empty())
            return;
        Tarnelobject* object = m_stack.back();
        m_stack.pop_back();
        if (!object)
            return;
        for (uint32_t i = object->getNumChildren(); i-- > 0;)
            if (Tarnelobject* child = object->getChildObj(i))
                m_stack.push_back(child);
    }
    DepthFirstIterator& operator++()
    {
        substituteChildren();
        return *this;
    }
    bool operator==(const DepthFirstIterator& other) const { return current() == other.current(); }

private:
    explicit DepthFirstIterator(Tarnelobject* root) { m_stack.push_back(root); }
    std::deque<Tarnelobject*> m_stack;
};

} // namespace DVD
