// What the inspector panes of a clip share: the model registrations a pane makes for the objects
// around its object (each one ended together when the pane moves on), and one named undo step per
// action.
//
//   VEZIInspectorPaneObservations watch;
//   watch.observe(project, this, 4, markerID, [this](const auto& note) { handleMarkerChanged(note); });
//   ...
//   watch.clear();   // the pane shows another object
//   VEZIInspectorUndoStep(project, name, [&] { ... setters ... });
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <memory>

class VEZIInspectorPaneObservations {
public:
    VEZIInspectorPaneObservations() = default;
    VEZIInspectorPaneObservations(const VEZIInspectorPaneObservations&) = delete;
    VEZIInspectorPaneObservations& operator=(const VEZIInspectorPaneObservations&) = delete;

    // Registers handler (which works on owner, the pane) for messages of type msgType from source;
    // nothing for an invalid id.
    void observe(VEZIProject* project, const void* owner, int32_t msgType, DVDOID source, Platform::NotificationHandler handler)
    {
        if (!project || !isValidOID(source))
            return;
        if (!m_observers || (m_observers->observer() != owner && m_observers->isEmpty()))
            m_observers = std::make_unique<Platform::ObserverGroup>(owner);
        MethodsFromInterfaceLayer(*project).addDVDObserver(*m_observers, std::move(handler), msgType, source);
    }
    // Ends the registration for messages of type msgType from source.
    void stopObserving(int32_t msgType, DVDOID source)
    {
        if (m_observers)
            MethodsFromInterfaceLayer::removeDVDObserver(*m_observers, msgType, source);
    }
    void clear()
    {
        if (m_observers)
            m_observers->clear();
    }
    bool empty() const { return !m_observers || m_observers->isEmpty(); }

private:
    std::unique_ptr<Platform::ObserverGroup> m_observers;
};

// Runs change as one undo step of the project named name.
template <class Change>
void VEZIInspectorUndoStep(VEZIProject* project, const QString& name, Change&& change)
{
    const DVDUndoFrameScope frame(project ? project->getUndoManager() : nullptr, name);
    change();
}
