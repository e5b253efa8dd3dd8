// The fixed children that the menus' small objects make in their initialisers and find by name.
#pragma once

#include "DataObjects/Tarnelobject.h"

// Makes a child of class T (its init(project, name, parent)), inserts it and answers it; none when
// it could not be made or inserted.
template <typename T>
T* DVDAddFixedChild(Tarnelobject& parent, const QString& name)
{
    auto child = std::make_shared<T>();
    if (!child->init(parent.getProject(), name, &parent))
        return nullptr;
    return parent.createAndAddChildProperty(child) == Tarnelobject::kNotFound ? nullptr : child.get();
}

// The child of that name when it is a T; none otherwise.
template <typename T>
T* DVDFixedChildNamed(const Tarnelobject& parent, const QString& name)
{
    const uint32_t pos = parent.findChildByName(name);
    return pos == Tarnelobject::kNotFound ? nullptr : dynamic_cast<T*>(parent.getChildObj(pos));
}
